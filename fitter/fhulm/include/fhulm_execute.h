// The entry of the fitter plug-in: the suite's fitter loads the plug-in and calls fhulm_execute
// once per fitter run with the compiler facade of the running compile.  The plug-in installs its
// family expert and utilities into the fitter framework, runs the fitter, removes them again
// and answers the fitter's result.  A call without the fitter's environment (FITCC_ENV) or
// without a current device (DMGR_UTILITY) installs nothing, posts a non-fatal internal error
// naming what is missing and answers false.
//
// What the fit reads of a compile that a caller builds by hand (the design generator,
// design_gen_fitter.h, builds all of it); the builders refuse what they can check, the rest
// ends the fit in a fatal internal error naming it:
//   - the current device made for the compile's part (DMGR_UTILITY::create_device): device
//     data installed (DEV_DEVICE_BUILDER::install) under the part's device, package kind and
//     pin count, so a package with another pin count than the part's gives no device; its
//     basic, pad and package information, and a die whose element descriptions include the
//     LAB's (DEV_ELEMENT_LAB, 227);
//   - the fitter environment's device grid (fitcc_env_builder.h): in the two rings of LAB
//     positions inside the I/O ring (X or Y 1, 2, max - 1 and max - 2), every sub-location of a
//     LAB (sub-location 0 of DEV_ELEMENT_LE_COMB, 516) of DEV_ELEMENT_LE_COMB or DEV_ELEMENT_FF
//     (604), each with a global id of the die;
//   - every I/O pad atom with the configuration settings the DQ placement reads
//     (cga_interface.h): CGA_ENUM_IO_STANDARD, CGA_ENUM_CURRENT_STRENGTH,
//     CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN and CGA_UINT_PCI_CLOCK_DELAY_CHAIN.
#pragma once

#include "pellory_export.h"

class CMP_FACADE;

extern "C" PELLORY_EXPORT bool fhulm_execute(CMP_FACADE* facade);
