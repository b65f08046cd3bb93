// The entry of the fitter plug-in: the suite's fitter loads the plug-in and calls fhulm_execute
// once per fitter run with the compiler facade of the running compile.  The plug-in installs its
// family expert and utilities into the fitter framework, runs the fitter, removes them again
// and answers the fitter's result.  A call without the fitter's environment (FITCC_ENV) or
// without a current device (DMGR_UTILITY) installs nothing, posts a non-fatal internal error
// naming what is missing and answers false.
//
// What the fit reads of a compile that a caller builds by hand (the design generator,
// design_gen_fitter.h, builds all of it).  The fit checks these where it first needs them and,
// when one is missing, posts a non-fatal internal error naming it (the pin, the site, the
// setting) and answers false:
//   - the die's element description of the LAB (DEV_ELEMENT_LAB, 227), and, in the two rings of
//     LAB positions inside the I/O ring (X or Y 1, 2, max - 1 and max - 2 of the fitter
//     environment's device grid, fitcc_env_builder.h), every sub-location of a LAB
//     (sub-location 0 of DEV_ELEMENT_LE_COMB, 516) of DEV_ELEMENT_LE_COMB or DEV_ELEMENT_FF
//     (604); the DDIO placement reads them, and with it switched off (fhulm_ddio_place_op_skip)
//     neither is needed;
//   - the configuration settings (cga_interface.h) that the DQ placement reads of the I/O pad
//     atoms: CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN of every pad (not on family 61) and
//     CGA_UINT_PCI_CLOCK_DELAY_CHAIN of every DQS pin's; CGA_ENUM_IO_STANDARD and
//     CGA_ENUM_CURRENT_STRENGTH of every pin of a DQ group (family 61: the I/O standard only)
//     unless disable_dq_group_io_standard_checks is on; CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN0
//     and CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN1 of a DQ input pin on side 3 or 4 whose DDIO
//     input registers' clock also clocks a pin on the other sides;
//   - CGA_ENUM_OCT_TYPE (the on-chip termination) of the output buffer of every pin, when a pin
//     of a DQ group (not on family 61) is located exactly where the device has no pad or on an
//     RUP/RDN pad.
// A user's setting that names no member of its enumeration (an I/O standard outside 1 .. 122, a
// current strength outside 1 .. 17) and a DQ or DQS pin located where the device has no
// location are the user's errors: the fit posts an error naming the pin and answers false.
// The device is the part's: DMGR_UTILITY::create_device makes it from device data installed
// (DEV_DEVICE_BUILDER::install) under the part's device, package kind and pin count; the
// device builder refuses data described for the part with another pin count, naming both.
// The caller must give the device its basic, pad and package information and a die holding the
// grid's sites by global id; a fit on a device without them ends in a fatal internal error
// naming what it looked for.
#pragma once

#include "pellory_export.h"

class CMP_FACADE;

extern "C" PELLORY_EXPORT bool fhulm_execute(CMP_FACADE* facade);
