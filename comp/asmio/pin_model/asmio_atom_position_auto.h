// Generated from the position table of the atom phase; do not edit by hand.
// The positions of an I/O atom, in the order they are tried: the framework's index static,
// the block type whose pin list the position marks USED (0: none), and the block types whose
// usage masks receive the atom at that index (none listed for the DQS position, which is
// converted).
#pragma once

#include "asm_model.h"

struct ASMIO_ATOM_POSITION
{
    long* index;
    int pin_list;
    int mask_count;
    int mask_block_types[29];
};

inline const ASMIO_ATOM_POSITION asmio_atom_positions[] = {
    {&ASM_MODEL::s_hio_index, 5, 1, {5}},
    {&ASM_MODEL::s_hio_ddr_index, 504, 1, {504}},
    {&ASM_MODEL::s_hio_ddr_clk_div_index, 505, 1, {505}},
    {&ASM_MODEL::s_hack_io_index, 509, 1, {509}},
    {&ASM_MODEL::s_vio_index, 6, 1, {6}},
    {&ASM_MODEL::s_clk_index, 60, 1, {60}},
    {&ASM_MODEL::s_clka_index, 61, 1, {61}},
    {&ASM_MODEL::s_jtag_pad_index, 9, 1, {9}},
    {&ASM_MODEL::s_dqs_index, 0, 0, {}},
    {&ASM_MODEL::s_hsio_index, 132, 29, {132, 139, 142, 146, 189, 190, 141, 143, 200, 208, 188, 185, 184, 196, 197, 198, 199, 149, 194, 205, 180, 181, 177, 176, 163, 167, 170, 171, 55}},
    {&ASM_MODEL::s_miio_index, 60, 9, {138, 144, 140, 182, 186, 192, 203, 178, 166}},
    {&ASM_MODEL::s_clkn_index, 61, 9, {136, 145, 137, 187, 183, 193, 204, 179, 165}},
    {&ASM_MODEL::s_gpio_index, 132, 1, {132}},
};
