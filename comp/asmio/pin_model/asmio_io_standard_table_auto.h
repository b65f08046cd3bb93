// Maintained by hand (first written out by a one-off script): the I/O-standard value sets of
// the pin model, by DEV_IO_STANDARD_ENUM value, each row named in its comment.  Read only
// through the I/O-standard accessors of ASMIO_MODULAR_IO_PIN_MODEL.
#pragma once

namespace asmio_io_standard
{

struct STANDARD_PAIR
{
    int from;
    int to;
};

struct INPUT_BUFFER_SETTINGS
{
    int standard;
    int inb_std;  // ASM_IOCSR_INB_STD_ENUM
    bool pci_switch_control;
    bool lvds_input_option;
    bool sstl_input_option;
};

// Standards of the SSTL/HSTL class, and of its differential forms.
inline constexpr int XSTL_STANDARDS[] = {
    28,  // DEV_IO_STANDARD_SSTL_2_I
    29,  // DEV_IO_STANDARD_SSTL_2_II
    30,  // DEV_IO_STANDARD_SSTL_18_I
    31,  // DEV_IO_STANDARD_SSTL_18_II
    45,  // DEV_IO_STANDARD_HSTL_I
    46,  // DEV_IO_STANDARD_HSTL_II
    49,  // DEV_IO_STANDARD_HSTL_18_I
    50,  // DEV_IO_STANDARD_HSTL_18_II
    52,  // DEV_IO_STANDARD_HSTL_12_I
    53,  // DEV_IO_STANDARD_HSTL_12_II
    70,  // DEV_IO_STANDARD_DIFF_HSTL
    71,  // DEV_IO_STANDARD_DIFF_HSTL_II
    72,  // DEV_IO_STANDARD_DIFF_HSTL_18_I
    73,  // DEV_IO_STANDARD_DIFF_HSTL_18_II
    75,  // DEV_IO_STANDARD_DIFF_HSTL_12_I
    76,  // DEV_IO_STANDARD_DIFF_HSTL_12_II
    79,  // DEV_IO_STANDARD_DIFF_SSTL_2_I
    80,  // DEV_IO_STANDARD_DIFF_SSTL_2_II
    81,  // DEV_IO_STANDARD_DIFF_SSTL_18_I
    82,  // DEV_IO_STANDARD_DIFF_SSTL_18_II
};
inline constexpr int DIFF_XSTL_STANDARDS[] = {
    70,  // DEV_IO_STANDARD_DIFF_HSTL
    71,  // DEV_IO_STANDARD_DIFF_HSTL_II
    72,  // DEV_IO_STANDARD_DIFF_HSTL_18_I
    73,  // DEV_IO_STANDARD_DIFF_HSTL_18_II
    75,  // DEV_IO_STANDARD_DIFF_HSTL_12_I
    76,  // DEV_IO_STANDARD_DIFF_HSTL_12_II
    79,  // DEV_IO_STANDARD_DIFF_SSTL_2_I
    80,  // DEV_IO_STANDARD_DIFF_SSTL_2_II
    81,  // DEV_IO_STANDARD_DIFF_SSTL_18_I
    82,  // DEV_IO_STANDARD_DIFF_SSTL_18_II
    83,  // DEV_IO_STANDARD_DIFF_SSTL_15_I
    84,  // DEV_IO_STANDARD_DIFF_SSTL_15_II
    85,  // DEV_IO_STANDARD_DIFF_SSTL_15
    86,  // DEV_IO_STANDARD_DIFF_SSTL_135
    89,  // DEV_IO_STANDARD_DIFF_SSTL_125
    92,  // DEV_IO_STANDARD_DIFF_SSTL_12
};

// The plain standard of the same voltage that stands in for an xSTL standard.
inline constexpr STANDARD_PAIR LVTTL_STANDARDS[] = {
    {28, 11},  // DEV_IO_STANDARD_SSTL_2_I -> DEV_IO_STANDARD_2_5
    {29, 11},  // DEV_IO_STANDARD_SSTL_2_II -> DEV_IO_STANDARD_2_5
    {30, 12},  // DEV_IO_STANDARD_SSTL_18_I -> DEV_IO_STANDARD_1_8
    {31, 12},  // DEV_IO_STANDARD_SSTL_18_II -> DEV_IO_STANDARD_1_8
    {45, 13},  // DEV_IO_STANDARD_HSTL_I -> DEV_IO_STANDARD_1_5
    {46, 13},  // DEV_IO_STANDARD_HSTL_II -> DEV_IO_STANDARD_1_5
    {49, 12},  // DEV_IO_STANDARD_HSTL_18_I -> DEV_IO_STANDARD_1_8
    {50, 12},  // DEV_IO_STANDARD_HSTL_18_II -> DEV_IO_STANDARD_1_8
    {52, 14},  // DEV_IO_STANDARD_HSTL_12_I -> DEV_IO_STANDARD_1_2
    {53, 14},  // DEV_IO_STANDARD_HSTL_12_II -> DEV_IO_STANDARD_1_2
    {70, 13},  // DEV_IO_STANDARD_DIFF_HSTL -> DEV_IO_STANDARD_1_5
    {71, 13},  // DEV_IO_STANDARD_DIFF_HSTL_II -> DEV_IO_STANDARD_1_5
    {72, 12},  // DEV_IO_STANDARD_DIFF_HSTL_18_I -> DEV_IO_STANDARD_1_8
    {73, 12},  // DEV_IO_STANDARD_DIFF_HSTL_18_II -> DEV_IO_STANDARD_1_8
    {75, 14},  // DEV_IO_STANDARD_DIFF_HSTL_12_I -> DEV_IO_STANDARD_1_2
    {76, 14},  // DEV_IO_STANDARD_DIFF_HSTL_12_II -> DEV_IO_STANDARD_1_2
    {79, 11},  // DEV_IO_STANDARD_DIFF_SSTL_2_I -> DEV_IO_STANDARD_2_5
    {80, 11},  // DEV_IO_STANDARD_DIFF_SSTL_2_II -> DEV_IO_STANDARD_2_5
    {81, 12},  // DEV_IO_STANDARD_DIFF_SSTL_18_I -> DEV_IO_STANDARD_1_8
    {82, 12},  // DEV_IO_STANDARD_DIFF_SSTL_18_II -> DEV_IO_STANDARD_1_8
};

// The single-ended standard of a differential input whose complementary input is unused.
inline constexpr STANDARD_PAIR SINGLE_ENDED_FALLBACKS[] = {
    {62, 62},  // DEV_IO_STANDARD_BUS_LVDS -> DEV_IO_STANDARD_BUS_LVDS
    {64, 64},  // DEV_IO_STANDARD_SLVS -> DEV_IO_STANDARD_SLVS
    {65, 65},  // DEV_IO_STANDARD_SUB_LVDS -> DEV_IO_STANDARD_SUB_LVDS
    {70, 45},  // DEV_IO_STANDARD_DIFF_HSTL -> DEV_IO_STANDARD_HSTL_I
    {71, 46},  // DEV_IO_STANDARD_DIFF_HSTL_II -> DEV_IO_STANDARD_HSTL_II
    {72, 49},  // DEV_IO_STANDARD_DIFF_HSTL_18_I -> DEV_IO_STANDARD_HSTL_18_I
    {73, 50},  // DEV_IO_STANDARD_DIFF_HSTL_18_II -> DEV_IO_STANDARD_HSTL_18_II
    {75, 52},  // DEV_IO_STANDARD_DIFF_HSTL_12_I -> DEV_IO_STANDARD_HSTL_12_I
    {76, 53},  // DEV_IO_STANDARD_DIFF_HSTL_12_II -> DEV_IO_STANDARD_HSTL_12_II
    {79, 28},  // DEV_IO_STANDARD_DIFF_SSTL_2_I -> DEV_IO_STANDARD_SSTL_2_I
    {80, 29},  // DEV_IO_STANDARD_DIFF_SSTL_2_II -> DEV_IO_STANDARD_SSTL_2_II
    {81, 30},  // DEV_IO_STANDARD_DIFF_SSTL_18_I -> DEV_IO_STANDARD_SSTL_18_I
    {82, 31},  // DEV_IO_STANDARD_DIFF_SSTL_18_II -> DEV_IO_STANDARD_SSTL_18_II
    {83, 32},  // DEV_IO_STANDARD_DIFF_SSTL_15_I -> DEV_IO_STANDARD_SSTL_15_I
    {84, 33},  // DEV_IO_STANDARD_DIFF_SSTL_15_II -> DEV_IO_STANDARD_SSTL_15_II
};

// Input-buffer settings of base family 8: standard, class, PCI switch control, LVDS input
// option, SSTL input option.
inline constexpr INPUT_BUFFER_SETTINGS INPUT_BUFFER_SETTINGS_JEBRO5[] = {
    {4, 0, false, false, false},  // DEV_IO_STANDARD_LVTTL
    {5, 0, false, false, false},  // DEV_IO_STANDARD_LVTTL_30
    {6, 0, false, false, false},  // DEV_IO_STANDARD_LVCMOS
    {7, 0, false, false, false},  // DEV_IO_STANDARD_LVCMOS_30
    {10, 0, false, false, false},  // DEV_IO_STANDARD_3_3
    {11, 0, false, false, false},  // DEV_IO_STANDARD_2_5
    {12, 1, false, false, false},  // DEV_IO_STANDARD_1_8
    {13, 1, false, false, false},  // DEV_IO_STANDARD_1_5
    {14, 1, false, false, false},  // DEV_IO_STANDARD_1_2
    {16, 0, true, false, false},  // DEV_IO_STANDARD_PCI
    {17, 0, true, false, false},  // DEV_IO_STANDARD_PCI_30
    {18, 0, true, false, false},  // DEV_IO_STANDARD_5_0_PCI
    {19, 0, true, false, false},  // DEV_IO_STANDARD_PCI_X
    {20, 0, true, false, false},  // DEV_IO_STANDARD_PCI_X_30
    {21, 0, true, false, false},  // DEV_IO_STANDARD_COMPACT_PCI
    {28, 2, false, false, false},  // DEV_IO_STANDARD_SSTL_2_I
    {29, 2, false, false, false},  // DEV_IO_STANDARD_SSTL_2_II
    {30, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_18_I
    {31, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_18_II
    {32, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_15_I
    {33, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_15_II
    {34, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_15
    {35, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_135
    {38, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_125
    {45, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_I
    {46, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_II
    {49, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_18_I
    {50, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_18_II
    {52, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_12_I
    {53, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_12_II
    {54, 2, false, false, true},  // DEV_IO_STANDARD_HSUL_12
    {55, 3, false, true, true},  // DEV_IO_STANDARD_LVDS
    {57, 3, false, true, true},  // DEV_IO_STANDARD_LVDS_3R
    {58, 2, false, false, true},  // DEV_IO_STANDARD_MINI_LVDS
    {60, 2, false, false, true},  // DEV_IO_STANDARD_MINI_LVDS_3R
    {63, 3, false, true, true},  // DEV_IO_STANDARD_LVPECL
    {64, 3, false, true, true},  // DEV_IO_STANDARD_SLVS
    {65, 3, false, true, true},  // DEV_IO_STANDARD_SUB_LVDS
    {66, 3, false, true, true},  // DEV_IO_STANDARD_HISPI
    {70, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL
    {71, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_II
    {72, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_18_I
    {73, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_18_II
    {75, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_12_I
    {76, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_12_II
    {77, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSUL_12
    {79, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_2_I
    {80, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_2_II
    {81, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_18_I
    {82, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_18_II
    {83, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_15_I
    {84, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_15_II
    {85, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_15
    {86, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_135
    {89, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_125
    {95, 2, false, false, true},  // DEV_IO_STANDARD_RSDS
    {97, 2, false, false, true},  // DEV_IO_STANDARD_RSDS_3R
};

// Input-buffer settings of base family 51: standard, class, PCI switch control, LVDS input
// option, SSTL input option.
inline constexpr INPUT_BUFFER_SETTINGS INPUT_BUFFER_SETTINGS_WOLMERK5[] = {
    {4, 0, false, false, false},  // DEV_IO_STANDARD_LVTTL
    {6, 0, false, false, false},  // DEV_IO_STANDARD_LVCMOS
    {11, 0, false, false, false},  // DEV_IO_STANDARD_2_5
    {12, 1, false, false, false},  // DEV_IO_STANDARD_1_8
    {13, 1, false, false, false},  // DEV_IO_STANDARD_1_5
    {14, 1, false, false, false},  // DEV_IO_STANDARD_1_2
    {28, 2, false, false, false},  // DEV_IO_STANDARD_SSTL_2_I
    {29, 2, false, false, false},  // DEV_IO_STANDARD_SSTL_2_II
    {30, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_18_I
    {31, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_18_II
    {32, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_15_I
    {33, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_15_II
    {34, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_15
    {35, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_135
    {38, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_125
    {41, 2, false, false, true},  // DEV_IO_STANDARD_SSTL_12
    {45, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_I
    {46, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_II
    {49, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_18_I
    {50, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_18_II
    {52, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_12_I
    {53, 2, false, false, true},  // DEV_IO_STANDARD_HSTL_12_II
    {54, 2, false, false, true},  // DEV_IO_STANDARD_HSUL_12
    {55, 3, false, true, true},  // DEV_IO_STANDARD_LVDS
    {57, 3, false, true, true},  // DEV_IO_STANDARD_LVDS_3R
    {58, 2, false, false, true},  // DEV_IO_STANDARD_MINI_LVDS
    {60, 2, false, false, true},  // DEV_IO_STANDARD_MINI_LVDS_3R
    {63, 3, false, true, true},  // DEV_IO_STANDARD_LVPECL
    {70, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL
    {71, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_II
    {72, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_18_I
    {73, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_18_II
    {75, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_12_I
    {76, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSTL_12_II
    {77, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_HSUL_12
    {79, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_2_I
    {80, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_2_II
    {81, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_18_I
    {82, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_18_II
    {83, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_15_I
    {84, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_15_II
    {85, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_15
    {86, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_135
    {89, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_125
    {92, 3, false, true, true},  // DEV_IO_STANDARD_DIFF_SSTL_12
    {95, 2, false, false, true},  // DEV_IO_STANDARD_RSDS
    {97, 2, false, false, true},  // DEV_IO_STANDARD_RSDS_3R
};

}  // namespace asmio_io_standard
