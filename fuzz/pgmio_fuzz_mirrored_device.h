// The device of the POF-family fuzz targets: "M14", of a family whose images the reader
// mirrors in memory (MEAB RAM columns), 256 CRAM bits and 32 option bits in frames of 16 bits,
// with the packet tags of every kind of the family's files.
#pragma once

#include "pgmio_pof_test_world.h"

inline POF_TEST_DEVICE pgmio_fuzz_mirrored_device()
{
    POF_TEST_DEVICE d;
    d.name = "M14";
    d.family = 14;
    d.bits = 256;
    d.option_bits = 32;
    d.frame_bits = 16;
    d.meab_entries = {{3, 0, 2, 4, 9, 0, 2}};
    d.tags["sof"] = {1, 2, 3, 17, 18, 19, 21, 22, 23, 25, 31, 36, 41, 42, 47, 51, 52, 53, 56, 59, 8};
    d.tags["pof"] = {1, 2, 17, 44, 19, 29, 30, 35, 8};
    d.tags["msf"] = {1, 2, 32, 33, 34, 37, 38, 48, 49, 50, 57, 8};
    d.tags["pmsf"] = {1, 2, 17, 32, 33, 45, 46, 8};
    d.tags["psm"] = {1, 2, 17, 45, 46, 8};
    d.tags["jic"] = {1, 2, 17, 26, 27, 28, 30, 8};
    return d;
}
