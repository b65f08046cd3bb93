// The small die of the parasitic-data tests, installed as the current device's die with its
// locations, routing and routing timing loaded.
#pragma once

// A 1 x 3 grid.  Block (0, 0) has LAB_A / LEIM_A (10 LEIMs), block (0, 1) no lines, block
// (0, 2) LAB_B / LEIM_B (4 LEIMs); the largest LEIM bit number is 3, so the special starts are
// 0, 30, 30 and there are 42 special bits.
//
//   gid  kind   at      fan-outs (SRAM bits)                regular bits
//   0    OTHER  (0, 1)  1 (1, 0), 3 (1, 0)                  0
//   1    LINE   (0, 0)  3 (1, 2), 0 (1, 0)                  1, 2
//   2    LOCAL  (0, 2)  3 (3, 0); redundant 4 (0, 0)        3 .. 5
//   3    PLAIN  (0, 0)  4 (2, 0)                            6, 7
//   4    PLAIN  (0, 0)  0 (0, 2)                            8, 9
//
// PLAIN kinds carry element-description bool datum 1 (their bits count), OTHER has no
// description.  LAB_A's LAB line 0 connects to LEIM 5 (bit 1), LEIM 2 (bits 3, 1), LEIM 7 (bit 2); its
// local line (sub-location 3) to LEIM 2 (bit 2).  LAB_B's local line 0 to LEIM 1 (bits 1, 2).
struct TIS_TEST_DIE_OPTIONS
{
    bool gap_in_lab_lines = false;  // LAB_A's LAB line moved to slot 1, slot 0 left empty
};

void tis_test_build_die(const TIS_TEST_DIE_OPTIONS& options = {});
