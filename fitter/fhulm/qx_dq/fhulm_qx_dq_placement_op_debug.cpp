// Debug aids of the QX memory-pin placement: the dumps of both trees, the netlist dump before
// placement and the general debug output after it.  Every file is written whole, in place of
// an earlier one of the same name.
#include <string>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "fhulm_main_module.h"
#include "fhulm_main_netlist_dump.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_env.h"
#include "fitcc_placement_director.h"
#include "pellory_internal_error.h"
#include "stl.h"
#include "suite_file_replace.h"
#include "tst.h"

namespace
{
constexpr const char* BINS_DUMP_FILE = "fhulm_qx_dq_placement_bins_debug.out";
constexpr const char* CELLS_DUMP_FILE = "fhulm_qx_dq_placement_cells_debug.out";
constexpr const char* DEBUG_OUTPUT_FILE = "fhulm_qx_dq_placement_debug.txt";
// Section and key serve in two directions: generate_debug_output reads the key as a switch that
// has to equal ON, and set_test_value stores the finished text under the same pair.
constexpr const char* TEST_SECTION = "General Section";
constexpr const char* TEST_KEY = "FHULM_QX_DQ_PLACEMENT_OP";
// Constraint sources that dump_cells hands to dump_location. The user source is asked first for
// both atoms of an edge group; after it the buffer atom is looked up under PLACER_SOURCE and the
// PLL atom under PLL_PLACER_SOURCE, so a lock made under another source is not shown.
constexpr unsigned USER_SOURCE = 0x2000;
constexpr unsigned PLACER_SOURCE = 0x20000000;
constexpr unsigned PLL_PLACER_SOURCE = 0x400;

// The two dump headers differ in their middle line.
std::string fhulm_qx_dump_header(const char* title)
{
    return std::string("-------------------------------------------------\n") + title +
           "-------------------------------------------------\n\n";
}

// Writes the text as the whole new content of the file; false when it could not.
bool fhulm_qx_write_file(const char* name, const std::string& text, std::string* failure)
{
    SUITE_FILE_REPLACE file(name);
    // The chain stops at the first step that fails, so commit is reached only after a complete
    // write. The failure text is optional: the two tree dumps pass nullptr and drop the result,
    // while generate_debug_output prints it.
    if (file.open() && file.write(text.data(), text.size()) && file.commit())
        return true;
    if (failure != nullptr)
        *failure = file.failure_text();
    return false;
}

// Formats one piece and adds it at the end of the text. The arguments travel by value to a
// printf-style formatter, so strings are passed as c_str(); a temporary string behind such a
// pointer lives until the end of the calling statement, which is long enough.
template <typename... ARGS>
void fhulm_qx_append(std::string& text, const char* format, ARGS... args)
{
    std::string line;
    stl_sprintf(&line, format, args...);
    text += line;
}

// "Atom[id=%d]:%s" lines and the line that tells where a pin cell was placed.
void fhulm_qx_dump_io_cell(std::string& text, const char* kind, const FHULM_QX_IO_CELL* cell)
{
    std::string line;
    stl_sprintf(&line, "\t%s[id=%d], Atom[id=%d]:%s\n", kind, cell->get_id(), cell->get_atom()->get_id(),
                cell->get_atom()->get_string_hpath().c_str());
    text += line;
    text += "\t   loc=(";
    // A cell without a bin prints as loc=(), so the cell tree can be dumped before placement as
    // well as after it.
    if (cell->get_placed_bin() != nullptr)
        text += cell->get_placed_bin()->get_pin_name();
    text += ")\n\n";
}

void fhulm_qx_dump_io_bin(std::string& text, const char* kind, const FHULM_QX_IO_BIN* bin)
{
    std::string line;
    stl_sprintf(&line, "\t%s\t[id=%d, gid=%d]\t[%s]\t[%s]\n", kind, bin->get_id(), bin->get_gid(),
                bin->get_pin_name().c_str(), bin->get_location().get_descriptive_location_string().c_str());
    text += line;
}

// Unlike fhulm_qx_dump_io_cell, this insists on a placed bin, so the output built with it can only
// be made once the cells it covers have been placed.
template <typename BIN>
std::string fhulm_qx_placed_location(const BIN* bin)
{
    FHULM_ASSERT(bin != NULL);
    return bin->get_location().get_descriptive_location_string();
}
}  // namespace

// Collects the whole tree in one string and writes it in a single call at the end. With debug mode
// off or no edge groups it returns before touching the file, so an earlier dump stays as it was.
void FHULM_QX_DQ_PLACEMENT_UTIL::dump_bins() const
{
    if (!m_debug_mode || m_edge_groups_bin_vec.empty())
        return;
    std::string text = fhulm_qx_dump_header("--            DQS/DQ bin groups       -----------\n");
    for (const FHULM_QX_EDGE_GROUPS_BIN* edge_groups_bin : m_edge_groups_bin_vec)
    {
        fhulm_qx_append(text, "PLL Edge Group[id=%d]\n", edge_groups_bin->get_id());
        const FHULM_QX_PHY_CLKBUF_BIN* phy_clkbuf_bin = edge_groups_bin->get_phy_clkbuf_bin();
        fhulm_qx_append(text, "PHY_CLKBUF_BIN\t[id=%d, gid=%d]\t[%s]\t[%s]\n", phy_clkbuf_bin->get_id(),
                        phy_clkbuf_bin->get_gid(), phy_clkbuf_bin->get_name().c_str(),
                        phy_clkbuf_bin->get_location().get_descriptive_location_string().c_str());
        for (const FHULM_QX_DQS_GROUP_BIN* dqs_group_bin : edge_groups_bin->get_dqs_group_bins())
        {
            fhulm_qx_append(text, "\tDQS_GROUP[id=%d]\n", dqs_group_bin->get_id());
            // The DQS bin is required, since a group is made around it. The DQSB bin is optional:
            // get_or_create_dqs_group_bin leaves it out when the pad has no complement or the
            // complement is not usable.
            const FHULM_QX_IO_BIN* dqs_bin = dqs_group_bin->get_dqs_bin();
            FHULM_ASSERT(dqs_bin != NULL);
            fhulm_qx_dump_io_bin(text, "DQS_BIN", dqs_bin);
            if (dqs_group_bin->get_dqsb_bin() != nullptr)
                fhulm_qx_dump_io_bin(text, "DQSB_BIN", dqs_group_bin->get_dqsb_bin());
            for (const FHULM_QX_IO_BIN* dq_bin : dqs_group_bin->get_dq_bins())
                fhulm_qx_dump_io_bin(text, "DQ_BIN", dq_bin);
            for (const FHULM_QX_IO_BIN* dm_bin : dqs_group_bin->get_dm_bins())
                fhulm_qx_dump_io_bin(text, "DM_BIN", dm_bin);
            // adj_to_dqs is true for a divider first found beside a DQSB bin and false for one
            // first found beside a DM bin; build_io_clkdiv_bins sets it once, at creation.
            for (const FHULM_QX_IO_CLKDIV_BIN* io_clkdiv_bin : dqs_group_bin->get_io_clkdiv_bins())
            {
                fhulm_qx_append(text, "\tIO_CLKDIV_BIN\t[id=%d, gid=%d, adj_to_dqs=%s]\t[%s]\n", io_clkdiv_bin->get_id(),
                                io_clkdiv_bin->get_gid(), io_clkdiv_bin->is_adj_to_dqs() ? "true" : "false",
                                io_clkdiv_bin->get_location().get_descriptive_location_string().c_str());
            }
            text += "\n";
        }
    }
    fhulm_qx_write_file(BINS_DUMP_FILE, text, nullptr);
}

// The cell counterpart of dump_bins, with the same early return. The pin cells take their location
// from the bin they were placed on, whereas the buffer and PLL atoms have theirs looked up in the
// constraints through dump_location.
void FHULM_QX_DQ_PLACEMENT_UTIL::dump_cells() const
{
    if (!m_debug_mode || m_edge_groups_cell_vec.empty())
        return;
    std::string text = fhulm_qx_dump_header("--            DQS/DQ cell groups      -----------\n");
    for (const FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell : m_edge_groups_cell_vec)
    {
        fhulm_qx_append(text, "PLL Edge Group[id=%d]\n", edge_groups_cell->get_id());
        const FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell = edge_groups_cell->get_phy_clkbuf_cell();
        const CDB_ATOM_NODE* atom = phy_clkbuf_cell->get_atom();
        fhulm_qx_append(text, "PHY_CLKBUF_CELL[id=%d],\tAtom[id=%d]:%s\n", phy_clkbuf_cell->get_id(), atom->get_id(),
                        atom->get_string_hpath().c_str());
        dump_location(text, atom->get_id(), USER_SOURCE, PLACER_SOURCE);
        const CDB_ATOM_NODE* pll_atom = phy_clkbuf_cell->get_pll_atom();
        fhulm_qx_append(text, "                       \tPLL Atom[id=%d]:%s\n", pll_atom->get_id(),
                        pll_atom->get_string_hpath().c_str());
        dump_location(text, pll_atom->get_id(), USER_SOURCE, PLL_PLACER_SOURCE);
        for (const FHULM_QX_DQS_GROUP_CELL* dqs_group_cell : edge_groups_cell->get_dqs_group_cells())
        {
            fhulm_qx_append(text, "\tDQS_GROUP[id=%d]\n", dqs_group_cell->get_id());
            const FHULM_QX_IO_CELL* dqs_cell = dqs_group_cell->get_dqs_cell();
            FHULM_ASSERT(dqs_cell != NULL);
            fhulm_qx_dump_io_cell(text, "DQS_CELL", dqs_cell);
            if (dqs_group_cell->get_dqsb_cell() != nullptr)
                fhulm_qx_dump_io_cell(text, "DQSB_CELL", dqs_group_cell->get_dqsb_cell());
            for (const FHULM_QX_IO_CELL* dq_cell : dqs_group_cell->get_dq_cells())
                fhulm_qx_dump_io_cell(text, "DQ_CELL", dq_cell);
        }
    }
    fhulm_qx_write_file(CELLS_DUMP_FILE, text, nullptr);
}

// Adds one line with the location of an atom. A user lock in the design wins; the placement
// director is asked only when there is none. Locked by the user at x=3, y=4, sub-location 2, the
// atom gives " loc=(3,4,2) <USER_ASSIGNMENT>"; with no lock under either source the line is "
// loc=(,,)".
void FHULM_QX_DQ_PLACEMENT_UTIL::dump_location(std::string& text, int atom_id, unsigned user_source,
                                               unsigned placer_source) const
{
    const char* suffix = nullptr;
    const FMAIN_LOCATION_CONSTRAINT* constraint = m_design->get_atom_location_constraint(atom_id);
    const FMAIN_LOCKED_CONSTRAINT* locked =
        constraint == nullptr ? nullptr : constraint->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(user_source));
    if (locked != nullptr)
    {
        // A user lock that is not exact has no single x, y and sub-location to print, so the line
        // stays blank. The director is not asked in this case.
        if (!locked->is_specified_exactly())
        {
            text += "\n";
            return;
        }
        suffix = ") <USER_ASSIGNMENT>";
    }
    else
    {
        constraint = get_placement_director()->get_location_constraint(atom_id);
        locked = constraint == nullptr ? nullptr
                                       : constraint->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(placer_source));
        if (locked != nullptr)
            suffix = ") <AUTO_PLACEMENT>";
    }
    if (suffix == nullptr)
    {
        text += " loc=(,,)\n";
        return;
    }
    fhulm_qx_append(text, " loc=(%d,%d,%d%s\n", locked->get_x(), locked->get_y(), locked->get_sub_location(), suffix);
}

void FHULM_QX_DQ_PLACEMENT_UTIL::dump_netlist(const char* suffix) const
{
    if (!m_dump_netlist)
        return;
    fhulm_dump_atom_netlist(m_env, (std::string(".") + suffix).c_str());
}

// Describes the finished placement in one text and sends it to the debug print and then to one
// more target: the test value store or the file. It has to run after the cells have their bins,
// since fhulm_qx_placed_location and pin_line assert on a missing one.
void FHULM_QX_DQ_PLACEMENT_UTIL::generate_debug_output() const
{
    if (!cfg_is_on("fhulm_qx_generate_debug_output", false))
        return;
    bool to_value_store = false;
    if (tst_is_regtest_mode())
    {
        // The store is chosen only in regression test mode and only when the value is exactly ON;
        // a missing key or another spelling leads to the file.
        std::string value;
        to_value_store = tst_get_value(TEST_SECTION, TEST_KEY, value) && value == "ON";
    }

    std::string text;
    for (const FHULM_QX_EDGE_GROUPS_CELL* edge_groups_cell : m_edge_groups_cell_vec)
    {
        const FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell = edge_groups_cell->get_phy_clkbuf_cell();
        fhulm_qx_append(text, "\nPHYCLK (%s) [location (%s)]\n", phy_clkbuf_cell->get_atom()->get_string_hpath().c_str(),
                        fhulm_qx_placed_location(phy_clkbuf_cell->get_placed_bin()).c_str());
        if (const FHULM_QX_PHASE_DETECTOR_CELL* phase_detector_cell = edge_groups_cell->get_phase_detector_cell())
        {
            fhulm_qx_append(text, "PHASE_DETECTOR (%s) [location (%s)]\n",
                            phase_detector_cell->get_atom()->get_string_hpath().c_str(),
                            fhulm_qx_placed_location(phase_detector_cell->get_placed_bin()).c_str());
        }
        if (const FHULM_QX_CK_CKN_CELL* ck_ckn_cell = edge_groups_cell->get_ck_ckn_cell())
        {
            text += pin_line("CK", ck_ckn_cell->get_ck_cell());
            text += pin_line("CKn", ck_ckn_cell->get_ckn_cell());
        }
        // A position that restarts at 0 in each edge group, not the group's id, so two edge groups
        // can both print a DQS Group (0).
        int index = 0;
        for (const FHULM_QX_DQS_GROUP_CELL* dqs_group_cell : edge_groups_cell->get_dqs_group_cells())
        {
            fhulm_qx_append(text, "DQS Group (%d)\n=================\n", index++);
            for (const FHULM_QX_IO_CLKDIV_CELL* io_clkdiv_cell : dqs_group_cell->get_io_clkdiv_cells())
            {
                fhulm_qx_append(text, "IO_CLOCK_DIVIDER (%s) [location (%s)]\n",
                                io_clkdiv_cell->get_atom()->get_string_hpath().c_str(),
                                fhulm_qx_placed_location(io_clkdiv_cell->get_placed_bin()).c_str());
            }
            text += pin_line("DQS", dqs_group_cell->get_dqs_cell());
            if (dqs_group_cell->get_dqsb_cell() != nullptr)
                text += pin_line("DQSB", dqs_group_cell->get_dqsb_cell());
            for (const FHULM_QX_IO_CELL* dq_cell : dqs_group_cell->get_dq_cells())
                text += pin_line("DQ", dq_cell);
            for (const FHULM_QX_IO_CELL* dm_cell : dqs_group_cell->get_dm_cells())
                text += pin_line("DM", dm_cell);
        }
    }
    if (text.empty())
        return;

    // Printed through %s because the text holds node names, in which a percent sign would
    // otherwise be read as a format.
    fhulm_debug_print("%s", text.c_str());
    if (to_value_store)
    {
        set_test_value(TEST_KEY, text);
        return;
    }
    // A file that cannot be written is reported and otherwise ignored.
    std::string failure;
    if (!fhulm_qx_write_file(DEBUG_OUTPUT_FILE, text, &failure))
        fhulm_debug_print("Could not write %s: %s", DEBUG_OUTPUT_FILE, failure.c_str());
}

void FHULM_QX_DQ_PLACEMENT_UTIL::set_test_value(const char* key, const std::string& value)
{
    tst_set_value(std::string(TEST_SECTION), std::string(key), value);
}
