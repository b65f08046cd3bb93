// Devices of the frame-generator flow for the bridge and option-frame tests: a family
// description registered with the option-bit library (an option-bit block of L words of W
// bits with the given records in its group OPTION_BITS and a 32-bit JTAG_ID group, EMODE
// blocks, IOCSR, CRAM and ERAM), and a catalogue device of that family.
#pragma once

#include "newholme_test.h"
#include "npcf.h"
#include "pgmio_f2p_test_world.h"

#include <string>
#include <vector>

struct FBGEN_TEST_RECORD
{
    unsigned type, length, index, offset;
};

// The records most tests use; they fit W * L = 64 option bits.
inline std::vector<FBGEN_TEST_RECORD> fbgen_test_records()
{
    return {{41, 1, 0, 0},  {45, 2, 1, 0},  {46, 1, 3, 0},   {53, 3, 5, 0},  {51, 8, 8, 0},
            {54, 8, 16, 0}, {94, 1, 24, 0}, {216, 1, 25, 0}, {70, 1, 26, 0}, {44, 4, 27, 0},
            {56, 1, 31, 0}, {206, 16, 32, 0}, {60, 2, 48, 0}, {60, 2, 50, 2}};
}

inline void fbgen_test_register_family(const std::string& name, unsigned width, unsigned length,
                                       const std::vector<FBGEN_TEST_RECORD>& records, unsigned cram_frames = 4)
{
    NPCF_DEVICE_INFO family(name, width);
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_CB_HEADER1, 2));
    NPCF_BLOCK options(NPCF_BLOCK_OPTION_BITS, length);
    NPCF_DYN_DATA bits(NPCF_DYN_DATA_TYPE(10), width * length, true);
    for (const FBGEN_TEST_RECORD& r : records)
        bits.add_ob_data(NPCF_OB_DATA(NPCF_OB_DATA_TYPE(r.type), r.length, r.index, r.offset));
    NPCF_DYN_DATA jtag(NPCF_DYN_DATA_TYPE(9), 32, false);
    jtag.add_ob_data(NPCF_OB_DATA(NPCF_OB_DATA_TYPE(33), 32, 0));
    options.add_dyn_data(bits);
    options.add_dyn_data(jtag);
    family.add_block(options);
    for (NPCF_BLOCK_TYPE type : {NPCF_BLOCK_EMODE1, NPCF_BLOCK_EMODE2})
    {
        NPCF_BLOCK emode(type, 2);
        emode.add_dyn_data(NPCF_DYN_DATA(NPCF_DYN_DATA_TYPE(4), 4, false));  // ENCRYPTION_MODE
        emode.add_dyn_data(NPCF_DYN_DATA(NPCF_DYN_DATA_TYPE(5), 8, false));  // ENCRYPTION_KEY
        family.add_block(emode);
    }
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_IOCSR, 1));
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_CRAM, 1));
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_ERAM, 1));
    family.set_const(NPCF_PARAMETER_CRAM_FRAME_COUNT, cram_frames);
    family.set_const(NPCF_PARAMETER_ERAM_COL_COUNT, 2);
    newholme_test_register_family(family);
}

// A device of a registered family; `die` picks the device's debug name.
inline const ZUR_UROICE* fbgen_test_device(F2P_TEST_WORLD& world, const std::string& family_pcf, int die = 1,
                                           int family = 61, bool assembler = false)
{
    F2P_TEST_DEVICE described;
    described.name = "FBDEV" + std::to_string(die) + family_pcf;
    described.die = die;
    described.fbgen = true;
    described.support_ob = true;
    described.support_ba_flow = assembler;
    described.family_pcf = family_pcf;
    described.family = family;
    return world.add(described, pgmio_test_make_fbgen_fpga());
}
