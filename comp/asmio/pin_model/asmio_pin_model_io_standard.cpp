// The pin model's I/O-standard look-ups: SSTL/HSTL classes, the plain and single-ended
// substitutes of a standard, and the input-buffer settings of base families 8 and 51.
#include "asmio_pin_model.h"

#include "asmio_io_standard_table_auto.h"
#include "cdb_atom_netlist.h"
#include "quessa_internal_error.h"

#include <algorithm>
#include <iterator>

namespace
{

// The pad's output towards its input buffer, and the input buffer's complementary input.
constexpr auto PAD_OUTPUT_TO_INPUT_BUFFER = static_cast<DB_OUTPUT_PORT_TYPE>(116);
// Whether this input is connected decides in get_correct_io_standard if a standard is kept or
// replaced.
constexpr auto IBUF_COMPLEMENTARY_INPUT = static_cast<DB_INPUT_PORT_TYPE>(11);

// The two block types that get_LVDS_SSTL_input_option_setting distinguishes; each selects a
// different flag of the same settings row.
constexpr int BLOCK_TYPE_SSTL_INPUT_OPTION = 132;
constexpr int BLOCK_TYPE_LVDS_INPUT_OPTION = 180;

// Linear search in a table of plain integers, which is why the enum is cast before comparing. The
// array size is deduced, so a table can grow without a change here.
template <std::size_t N>
bool contains(const int (&set)[N], DEV_IO_STANDARD_ENUM io_standard)
{
    return std::find(std::begin(set), std::end(set), static_cast<int>(io_standard)) != std::end(set);
}

// The pair of `io_standard` in `pairs`; null when there is none.
template <std::size_t N>
const asmio_io_standard::STANDARD_PAIR* find_pair(const asmio_io_standard::STANDARD_PAIR (&pairs)[N],
                                                  DEV_IO_STANDARD_ENUM io_standard)
{
    // The first row whose `from` matches wins, so a later duplicate would have no effect. The
    // returned pointer refers to the table row itself, not to a copy.
    for (const auto& pair : pairs)
        if (pair.from == static_cast<int>(io_standard))
            return &pair;
    return nullptr;
}

// Copies the four settings of the first row that matches the standard. The outputs are written
// together on a match and are not touched otherwise; a standard missing from the table raises the
// error after the loop.
template <std::size_t N>
void read_input_buffer_settings(const asmio_io_standard::INPUT_BUFFER_SETTINGS (&table)[N],
                                DEV_IO_STANDARD_ENUM io_standard, ASM_IOCSR_INB_STD_ENUM& inb_std,
                                bool& pci_switch_control, bool& lvds_input_option, bool& sstl_input_option)
{
    for (const auto& row : table)
    {
        if (row.standard != static_cast<int>(io_standard))
            continue;
        inb_std = static_cast<ASM_IOCSR_INB_STD_ENUM>(row.inb_std);
        pci_switch_control = row.pci_switch_control;
        lvds_input_option = row.lvds_input_option;
        sstl_input_option = row.sstl_input_option;
        return;
    }
    ASMIO_INTERNAL_ERROR("Unknown I/O Standard");
}

}  // namespace

// The standard is taken by reference but not changed; this is a pure membership test against the
// differential table.
bool ASMIO_MODULAR_IO_PIN_MODEL::check_for_diff_xstl_standard(DEV_IO_STANDARD_ENUM& io_standard) const
{
    return contains(asmio_io_standard::DIFF_XSTL_STANDARDS, io_standard);
}

bool ASMIO_MODULAR_IO_PIN_MODEL::check_for_xstl_standard(DEV_IO_STANDARD_ENUM& io_standard) const
{
    return contains(asmio_io_standard::XSTL_STANDARDS, io_standard);
}

// Replaces the caller's standard in place with its partner from LVTTL_STANDARDS. A standard
// without an entry is an error and not a no-op, so callers must pass one the table covers.
void ASMIO_MODULAR_IO_PIN_MODEL::get_lvttl_io_standard(DEV_IO_STANDARD_ENUM& io_standard)
{
    const auto* pair = find_pair(asmio_io_standard::LVTTL_STANDARDS, io_standard);
    if (pair == nullptr)
        ASMIO_INTERNAL_ERROR("UNKNOWN XSTL IOST FOR BOUNDARY SCAN");
    io_standard = static_cast<DEV_IO_STANDARD_ENUM>(pair->to);
}

// Swaps the standard for its single-ended fallback when the pad drives an input buffer whose
// complementary input is unconnected. In the other cases handled here the caller's value is left
// as it is. The argument must be an I/O pad.
void ASMIO_MODULAR_IO_PIN_MODEL::get_correct_io_standard(CDB_ATOM_NODE* io_pad, DEV_IO_STANDARD_ENUM& io_standard)
{
    ASMIO_ASSERT(io_pad->is_io_pad());
    CDB_ATOM_OTERM* to_ibuf = io_pad->get_output_term_by_type(PAD_OUTPUT_TO_INPUT_BUFFER);
    // Without a connected input buffer there is nothing that could contradict the pad's standard,
    // so it is kept.
    if (to_ibuf == nullptr || !to_ibuf->is_connected())
        return;
    CDB_ATOM_NODE* io_ibuf = to_ibuf->get_first_fanout()->get_my_node();
    ASMIO_ASSERT(io_ibuf->is_io_ibuf());
    CDB_ATOM_ITERM* complementary = io_ibuf->get_input_term_by_type(IBUF_COMPLEMENTARY_INPUT);
    // A connected complementary input means the buffer really receives both halves of a pair, so
    // the differential standard still holds.
    if (complementary != nullptr && complementary->is_connected())
        return;
    const auto* pair = find_pair(asmio_io_standard::SINGLE_ENDED_FALLBACKS, io_standard);
    // At this point the buffer is single-ended, so a standard with no fallback entry cannot be
    // resolved and is reported instead of being passed on unchanged.
    if (pair == nullptr)
        ASMIO_INTERNAL_ERROR("UNKNOWN DIFFERENTIAL IOST WITH SINGLE ENDED INPUT BUFFER");
    io_standard = static_cast<DEV_IO_STANDARD_ENUM>(pair->to);
}

// Picks the settings table by base family; the three getters at the end of the file all go through
// here. Supporting another family takes a table, a method that reads it and a case in this switch,
// since any other value ends in the error.
void ASMIO_MODULAR_IO_PIN_MODEL::get_input_buffer_cff_sttings(DEV_IO_STANDARD_ENUM io_standard,
                                                              ASM_IOCSR_INB_STD_ENUM& inb_std,
                                                              bool& pci_switch_control, bool& lvds_input_option,
                                                              bool& sstl_input_option) const
{
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8:
        get_input_buffer_cff_sttings_for_jebro5(io_standard, inb_std, pci_switch_control, lvds_input_option,
                                                sstl_input_option);
        return;
    case 51:
        get_input_buffer_cff_sttings_for_wolmerk5(io_standard, inb_std, pci_switch_control, lvds_input_option,
                                                  sstl_input_option);
        return;
    default:
        ASMIO_INTERNAL_ERROR("unknown family get_input_buffer_cff_sttings");
    }
}

void ASMIO_MODULAR_IO_PIN_MODEL::get_input_buffer_cff_sttings_for_jebro5(DEV_IO_STANDARD_ENUM io_standard,
                                                                         ASM_IOCSR_INB_STD_ENUM& inb_std,
                                                                         bool& pci_switch_control,
                                                                         bool& lvds_input_option,
                                                                         bool& sstl_input_option) const
{
    // The family methods differ in nothing but the table they pass, so the rules for matching and
    // for a missing standard are the same for both families.
    read_input_buffer_settings(asmio_io_standard::INPUT_BUFFER_SETTINGS_JEBRO5, io_standard, inb_std,
                               pci_switch_control, lvds_input_option, sstl_input_option);
}

void ASMIO_MODULAR_IO_PIN_MODEL::get_input_buffer_cff_sttings_for_wolmerk5(DEV_IO_STANDARD_ENUM io_standard,
                                                                           ASM_IOCSR_INB_STD_ENUM& inb_std,
                                                                           bool& pci_switch_control,
                                                                           bool& lvds_input_option,
                                                                           bool& sstl_input_option) const
{
    read_input_buffer_settings(asmio_io_standard::INPUT_BUFFER_SETTINGS_WOLMERK5, io_standard, inb_std,
                               pci_switch_control, lvds_input_option, sstl_input_option);
}

// The look-up fills all four settings at once; this getter and the next keep one of them and drop
// the rest. An unknown standard or family raises the error inside the look-up, so the initial
// values here do not act as a fallback answer.
ASM_IOCSR_INB_STD_ENUM ASMIO_MODULAR_IO_PIN_MODEL::get_io_input_buffer_control_setting(
    DEV_IO_STANDARD_ENUM io_standard) const
{
    ASM_IOCSR_INB_STD_ENUM inb_std{};
    bool pci_switch_control = false, lvds_input_option = false, sstl_input_option = false;
    get_input_buffer_cff_sttings(io_standard, inb_std, pci_switch_control, lvds_input_option, sstl_input_option);
    return inb_std;
}

bool ASMIO_MODULAR_IO_PIN_MODEL::get_PCI_switch_control_setting(DEV_IO_STANDARD_ENUM io_standard) const
{
    ASM_IOCSR_INB_STD_ENUM inb_std{};
    bool pci_switch_control = false, lvds_input_option = false, sstl_input_option = false;
    get_input_buffer_cff_sttings(io_standard, inb_std, pci_switch_control, lvds_input_option, sstl_input_option);
    return pci_switch_control;
}

// Returns one of two flags from the settings row, chosen by block type: 132 gives the SSTL flag,
// 180 the LVDS flag, and any other type gives false.
bool ASMIO_MODULAR_IO_PIN_MODEL::get_LVDS_SSTL_input_option_setting(DEV_IO_STANDARD_ENUM io_standard,
                                                                    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type) const
{
    ASM_IOCSR_INB_STD_ENUM inb_std{};
    bool pci_switch_control = false, lvds_input_option = false, sstl_input_option = false;
    // The look-up runs before the block type is examined, so the standard must be in the family's
    // table even for a block type that will simply get false.
    get_input_buffer_cff_sttings(io_standard, inb_std, pci_switch_control, lvds_input_option, sstl_input_option);
    switch (static_cast<int>(block_type))
    {
    case BLOCK_TYPE_SSTL_INPUT_OPTION:
        return sstl_input_option;
    case BLOCK_TYPE_LVDS_INPUT_OPTION:
        return lvds_input_option;
    default:
        return false;
    }
}
