/*
 * Checks the finished placement: that each carry chain runs through the positions the LAB rule
 * lays out, and that the registers of a LAB need no more control signals than the LAB can supply.
 * A register's control inputs are reduced to comparable signal values, a tracker counts the
 * distinct ones, and FHULM_LAB_RULE turns an excess into a refusal text. The checker turns a
 * refusal into a trace, a netlist dump and a fatal internal error. The chain check asks the same
 * rule for the next position, so placement and check share one definition. One configuration
 * switch turns both checks off.
 */
#include "fhulm_main_post_fit_checker.h"
#include "fhulm_main_lcell_legality.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "fhulm_main_module.h"
#include "fhulm_main_netlist_dump.h"
#include "fitcc_env.h"
#include "fmain_constraint.h"
#include "pellory_internal_error.h"

namespace
{

constexpr DB_INPUT_PORT_TYPE CARRY_IN = static_cast<DB_INPUT_PORT_TYPE>(2);
constexpr DB_OUTPUT_PORT_TYPE CARRY_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
constexpr DB_INPUT_PORT_TYPE LAB_ACLR = static_cast<DB_INPUT_PORT_TYPE>(6);
constexpr DB_INPUT_PORT_TYPE LAB_CLK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr DB_INPUT_PORT_TYPE LAB_ENA = static_cast<DB_INPUT_PORT_TYPE>(8);
constexpr DB_INPUT_PORT_TYPE LAB_SCLR = static_cast<DB_INPUT_PORT_TYPE>(30);
constexpr DB_INPUT_PORT_TYPE LAB_SLOAD = static_cast<DB_INPUT_PORT_TYPE>(33);
constexpr DB_OUTPUT_PORT_TYPE LAB_REG_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(10);
constexpr DEV_ELEMENT_ENUM LAB_LE_COMB = static_cast<DEV_ELEMENT_ENUM>(516);
constexpr DEV_ELEMENT_ENUM LAB_LE_FF = static_cast<DEV_ELEMENT_ENUM>(517);
constexpr unsigned POST_FIT_PLACEMENT_SOURCE = 0x40000000;
constexpr const char* SKIP_POSTFIT_LAB_CHECK = "fhulm_skip_postfit_lab_check";

// The chain start rule shared by the framework's slot 0 and the checker.
bool carry_chain_starts_at(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_lcell_comb())
        return false;
    const CDB_ATOM_OTERM* carry_out = atom->get_output_term_by_type(CARRY_OUT);
    // An atom whose carry out drives nothing starts no chain, so a lone atom is neither walked nor
    // counted.
    if (carry_out == nullptr || !carry_out->has_fanout(1))
        return false;
    const CDB_ATOM_ITERM* carry_in = atom->get_input_term_by_type(CARRY_IN);
    // A carry in that is absent, unconnected or tied to a constant makes the atom a start. One
    // driven by other logic belongs further along a chain and is left to the walk that begins at
    // the start.
    return carry_in == nullptr || !carry_in->is_connected(1) || carry_in->is_vcc_or_gnd();
}

// The atom after `atom` in its chain; null at the end.  A carry out with more than one fan-out
// is no chain of this family.
CDB_ATOM_NODE* next_in_placed_chain(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_OTERM* carry_out = atom->get_output_term_by_type(CARRY_OUT);
    if (carry_out == nullptr || !carry_out->has_fanout(1))
        return nullptr;
    // The walk follows one successor per atom. With two fan-outs the second branch would go
    // unchecked, so any count other than one stops here before the first fan-out is taken.
    if (carry_out->get_number_of_fanout(1) != 1)
        FHULM_INTERNAL_ERROR("cout_oterm->get_number_of_fanout() == 1");
    return carry_out->get_first_fanout(1)->get_my_node();
}

// Whole seconds for the traces, rounded down: 1.9 seconds is shown as 1.
int elapsed_seconds(std::chrono::steady_clock::time_point start)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

FHULM_CHAIN_LOC_PROPAGATE_OP::FHULM_CHAIN_LOC_PROPAGATE_OP(FITCC_ENV* env) : FSAC_CHAIN_LOC_PROPAGATE_OP(env) {}

bool FHULM_CHAIN_LOC_PROPAGATE_OP::is_chain_start(CDB_ATOM_NODE* atom) { return carry_chain_starts_at(atom); }

// Gives the successor through the first fan-out of the carry out and null at the end of the chain.
// The number of fan-outs is not tested here; next_in_placed_chain is the variant that insists on
// exactly one.
CDB_ATOM_NODE* FHULM_CHAIN_LOC_PROPAGATE_OP::get_next_chain_atom(CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        FHULM_INTERNAL_ERROR("atom != 0");
    const CDB_ATOM_OTERM* carry_out = atom->get_output_term_by_type(CARRY_OUT);
    if (carry_out == nullptr || !carry_out->has_fanout(1))
        return nullptr;
    return carry_out->get_first_fanout(1)->get_my_node();
}

// Reduces a control input to a value that can be compared between registers: NONE when nothing is
// connected, GND or VCC for a constant, otherwise the id of the driving atom and whether the input
// inverts it. The inversion is part of the value because a signal and its complement are told
// apart, as "12" and "12~" are in the text form.
FHULM_LAB_SIGNAL FHULM_LAB_SIGNAL::of(const CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr || !iterm->is_connected(1))
        return {NONE, false};
    // The constants are tested before the source is read, so a tied input gives GND or VCC and not
    // the id of some driving atom. They carry no inversion, which makes all ties to one level the
    // same value.
    if (iterm->is_gnd())
        return {GND, false};
    if (iterm->is_vcc())
        return {VCC, false};
    const CDB_ATOM_OTERM* source = iterm->get_source(1);
    if (source == nullptr)
        return {NONE, false};
    return {source->get_my_node()->get_id(), iterm->is_inverted()};
}

// The arrays get their full size here and keep it, since count_distinct takes their size as the
// room available. How many leading entries are in use is known only from the counters.
FHULM_LAB_SIGNAL_TRACKER::FHULM_LAB_SIGNAL_TRACKER()
    : m_clock_enable_pairs(CLOCK_ENABLE_LIMIT), m_sload_sclr_pairs(SLOAD_SCLR_LIMIT), m_clears(CLEAR_LIMIT)
{
}

// Counters, arrays and overflow lists must be cleared together. An entry left in an overflow list
// or in m_clocks would be found as already known, so the next register with that signal would not
// be counted.
void FHULM_LAB_SIGNAL_TRACKER::reset()
{
    std::fill(m_clock_enable_pairs.begin(), m_clock_enable_pairs.end(), SIGNAL_PAIR());
    std::fill(m_sload_sclr_pairs.begin(), m_sload_sclr_pairs.end(), SIGNAL_PAIR());
    std::fill(m_clears.begin(), m_clears.end(), FHULM_LAB_SIGNAL());
    m_clock_enable_pair_count = 0;
    m_stored_clock_enable_pairs = 0;
    m_sload_sclr_pair_count = 0;
    m_stored_sload_sclr_pairs = 0;
    m_clock_count = 0;
    m_clear_count = 0;
    m_more_clock_enable_pairs.clear();
    m_more_sload_sclr_pairs.clear();
    m_more_clears.clear();
    m_clocks.clear();
}

// Reads a register's control inputs and brings equivalent connections to one form, so that
// registers which can share a LAB signal give equal values. The tracker, the signature and the
// classes all read registers through this method, so a change here reaches all three.
FHULM_LAB_REGISTER_SIGNALS FHULM_LAB_REGISTER_SIGNALS::of(const CDB_ATOM_NODE* reg)
{
    FHULM_LAB_REGISTER_SIGNALS read;
    // Clock and enable.  A register without clock still takes a clock of the LAB when its
    // output is used.
    read.clock = FHULM_LAB_SIGNAL::of(reg->get_input_term_by_type(LAB_CLK));
    read.enable = FHULM_LAB_SIGNAL::of(reg->get_input_term_by_type(LAB_ENA));
    // A register without clock, enable and used output asks for no clock at all. If it has an
    // enable or its output drives something, it is counted with GND as its clock.
    if (read.clock.source_id == FHULM_LAB_SIGNAL::NONE) {
        const CDB_ATOM_OTERM* output = reg->get_output_term_by_type(LAB_REG_OUTPUT);
        if (read.enable.source_id == FHULM_LAB_SIGNAL::NONE && (output == nullptr || !output->has_fanout(1)))
            read.adds_clock = false;
        else
            read.clock = {FHULM_LAB_SIGNAL::GND, false};
    }
    // A missing enable is written as the constant that keeps the register enabled: VCC when the
    // port is active high, GND when it is active low. A register clocked by atom 12 without enable
    // therefore gives the same pair as one clocked by atom 12 whose active-high enable is tied to
    // VCC, and the two take one pair, not two.
    if (read.adds_clock && read.enable.source_id == FHULM_LAB_SIGNAL::NONE)
        read.enable = {reg->is_active_high(LAB_ENA) ? FHULM_LAB_SIGNAL::VCC : FHULM_LAB_SIGNAL::GND, false};
    // Asynchronous clear; one tied to its inactive level is none.
    read.clear = FHULM_LAB_SIGNAL::of(reg->get_input_term_by_type(LAB_ACLR));
    const bool clear_active_high = reg->is_active_high(LAB_ACLR);
    // An active-high clear tied to GND, or an active-low one tied to VCC, can never act and must
    // not use up a clear of the LAB. A clear tied to its active level stays a constant signal and
    // is counted.
    if ((read.clear.source_id == FHULM_LAB_SIGNAL::GND && clear_active_high) ||
        (read.clear.source_id == FHULM_LAB_SIGNAL::VCC && !clear_active_high))
        read.clear = FHULM_LAB_SIGNAL();
    // Synchronous clear and load.
    read.sclr = FHULM_LAB_SIGNAL::of(reg->get_input_term_by_type(LAB_SCLR));
    // Unlike the asynchronous clear, these two are kept as read: a synchronous clear or load tied
    // to a constant stays a value of its own in the pair.
    read.sload = FHULM_LAB_SIGNAL::of(reg->get_input_term_by_type(LAB_SLOAD));
    return read;
}

// Lists clock, enable, clear, synchronous clear and synchronous load in this fixed order after the
// clock flag. A register clocked by atom 12 and enabled by the complement of atom 7 begins "c 12
// 7~". The signature is built on this text, so every field that admits depends on has to appear in
// it.
std::string FHULM_LAB_REGISTER_SIGNALS::text() const
{
    std::string out = adds_clock ? "c" : "-";
    for (const FHULM_LAB_SIGNAL& signal : {clock, enable, clear, sclr, sload})
        out += " " + std::to_string(signal.source_id) + (signal.inverted ? "~" : "");
    return out;
}

namespace
{
// Whether `item` is among the first `stored` of `array` or in `more`; when not, it is kept (in
// the array while it has room, else in `more`) and counted.
template <class ITEM>
void count_distinct(std::vector<ITEM>& array, int& stored, std::vector<ITEM>& more, int& count, const ITEM& item)
{
    // Only the first `stored` entries are searched. The slots behind them hold default values, and
    // a genuine item equal to a default must not be taken for one already kept.
    const auto stored_end = array.begin() + stored;
    if (std::find(array.begin(), stored_end, item) != stored_end || std::find(more.begin(), more.end(), item) != more.end())
        return;
    // The count goes on past the room in the array, so that an excess can be reported with its
    // true size. With an array of two, the third distinct item goes to `more` and the count
    // becomes 3; meeting it again finds it there and leaves the count at 3.
    if (stored < static_cast<int>(array.size()))
        array[static_cast<size_t>(stored++)] = item;
    else
        more.push_back(item);
    ++count;
}
}  // namespace

// Enters one register into up to four tallies. The clock is counted by itself and again with its
// enable: two registers on clock 12 with enables 5 and 6 make one clock but two clock/enable
// pairs.
void FHULM_LAB_SIGNAL_TRACKER::add_register(const CDB_ATOM_NODE* reg)
{
    const FHULM_LAB_REGISTER_SIGNALS read = FHULM_LAB_REGISTER_SIGNALS::of(reg);
    const FHULM_LAB_SIGNAL clock = read.clock;
    const FHULM_LAB_SIGNAL enable = read.enable;
    if (read.adds_clock) {
        if (clock.source_id != FHULM_LAB_SIGNAL::NONE && std::find(m_clocks.begin(), m_clocks.end(), clock) == m_clocks.end()) {
            m_clocks.push_back(clock);
            ++m_clock_count;
        }
        if (!(clock.source_id == FHULM_LAB_SIGNAL::NONE && enable.source_id == FHULM_LAB_SIGNAL::NONE))
            count_distinct(m_clock_enable_pairs, m_stored_clock_enable_pairs, m_more_clock_enable_pairs,
                           m_clock_enable_pair_count, SIGNAL_PAIR(clock, enable));
    }

    if (read.clear.source_id != FHULM_LAB_SIGNAL::NONE) {
        // The clears have no stored counter of their own. The first CLEAR_LIMIT distinct ones fill
        // the array, so the number in use follows from the count; the local copy that
        // count_distinct raises can be dropped, because m_clear_count rises with it.
        int stored = std::min(m_clear_count, CLEAR_LIMIT);
        count_distinct(m_clears, stored, m_more_clears, m_clear_count, read.clear);
    }

    // Synchronous clear and load.
    const SIGNAL_PAIR sync(read.sclr, read.sload);
    // One connected input is enough to make a pair. A register with only a load gives (NONE,
    // load), which differs from a register that has the same load and also a synchronous clear.
    if (sync.first.source_id != FHULM_LAB_SIGNAL::NONE || sync.second.source_id != FHULM_LAB_SIGNAL::NONE)
        count_distinct(m_sload_sclr_pairs, m_stored_sload_sclr_pairs, m_more_sload_sclr_pairs, m_sload_sclr_pair_count, sync);
}

// Reports the first tally over its limit in the order of the table, even when several are. A LAB
// exactly at a limit passes, and the three outputs are left untouched when the answer is false.
bool FHULM_LAB_SIGNAL_TRACKER::find_excess(const char*& kind, int& count, int& limit) const
{
    const struct
    {
        const char* kind;
        int count;
        int limit;
    } tallies[] = {
        {"clk", m_clock_count, CLOCK_LIMIT},
        {"aclear", m_clear_count, CLEAR_LIMIT},
        {"clk/ena", m_clock_enable_pair_count, CLOCK_ENABLE_LIMIT},
        {"sload/sclr", m_sload_sclr_pair_count, SLOAD_SCLR_LIMIT},
    };
    for (const auto& tally : tallies) {
        if (tally.count > tally.limit) {
            kind = tally.kind;
            count = tally.count;
            limit = tally.limit;
            return true;
        }
    }
    return false;
}

FHULM_POST_FIT_CHECKER::FHULM_POST_FIT_CHECKER(FITCC_ENV* env) : m_env(env)
{
    if (m_env == nullptr)
        FHULM_INTERNAL_ERROR("m_env != 0");
}

// Translates the atom's location index into coordinates through the current device's die. The
// caller must pass a placed atom: a missing location, a missing device or an index the die does
// not know is an internal error, so the outputs are set whenever the method returns.
void FHULM_POST_FIT_CHECKER::read_location(const CDB_ATOM_NODE* atom, int& x, int& y, int& z) const
{
    const int dev_id = atom->get_location_index();
    if (dev_id == DEV_ILLEGAL_GLOBAL_ID)
        FHULM_INTERNAL_ERROR("dev_id != DEV_ILLEGAL_GLOBAL_ID");
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die_info = device == nullptr ? nullptr : device->get_die_info();
    if (die_info == nullptr)
        FHULM_INTERNAL_ERROR("die_info != 0");
    DEV_LOCATION location;
    if (!die_info->get_location(static_cast<unsigned>(dev_id), location))
        FHULM_INTERNAL_ERROR("die_info->get_location(dev_id, location)");
    x = location.get_data(static_cast<DEV_LOCATION_ENUM>(13));
    y = location.get_data(static_cast<DEV_LOCATION_ENUM>(14));
    z = location.get_data(static_cast<DEV_LOCATION_ENUM>(15));
}

// Walks every chain from its start and compares the place of each atom with the one the LAB rule
// derives from the atom before it. It has no result to return: the first misplaced atom ends in a
// fatal error.
void FHULM_POST_FIT_CHECKER::check_carry_chains()
{
    if (cfg_is_on(SKIP_POSTFIT_LAB_CHECK, false))
        return;
    const auto start = std::chrono::steady_clock::now();
    fhulm_debug_print("FHULM_POST_FIT_CHECKER::check_carry_chains()");

    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    // A chain never has more links than the netlist has atoms; a carry out that leads back into
    // its own chain is already a misplaced atom, and the bound keeps every walk finite.
    const int max_links = netlist->get_num_atoms();
    int chains = 0;
    for (auto it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it) {
        const CDB_ATOM_NODE* chain_start = *it;
        if (!carry_chain_starts_at(chain_start))
            continue;
        ++chains;
        const CDB_ATOM_NODE* next = next_in_placed_chain(chain_start);
        int x = 0;
        int y = 0;
        int z = 0;
        read_location(chain_start, x, y, z);
        for (int links = 0; next != nullptr && links < max_links; ++links) {
            int next_x = 0;
            int next_y = 0;
            int next_z = 0;
            read_location(next, next_x, next_y, next_z);
            // The layout the placement laid the chain by: the rule's.
            int expected_y = y;
            int expected_z = z;
            // The rule overwrites the y and z it is given, so it works on copies; the previous
            // atom's own position is still needed for the message. A changed y means the chain
            // goes on in another LAB, which selects the longer text.
            FHULM_LAB_RULE::chain_successor(x, expected_y, expected_z);
            const bool lab_below = expected_y != y;
            const bool in_place = next_x == x && next_y == expected_y && next_z == expected_z;
            if (!in_place) {
                char text[512];
                std::snprintf(text, sizeof(text),
                              lab_below ? "Error:  Atom %d was placed in the wrong position for the carry chain it is a "
                                          "part of.  The previous atom was at (%d, %d, %d) but this atom is at (%d, "
                                          "%d, %d).The misplaced atom should be in the LAB below the previous one."
                                        : "Error:  Atom %d was placed in the wrong position for the carry chain it is a "
                                          "part of.  The previous atom was at (%d, %d, %d) but this atom is at (%d, "
                                          "%d, %d).",
                              next->get_id(), x, y, z, next_x, next_y, next_z);
                fhulm_debug_print("%s", text);
                // The dump and the report naming the atom have to come before the fatal error,
                // which ends the compile.
                fhulm_dump_atom_netlist(m_env, ".post_fit_error");
                // The trace goes to a debug channel the user may not have on: the report
                // before the fatal one says the same and names the atom.
                const std::string report = std::string(text) + " Atom " + std::to_string(next->get_id()) + " is \"" +
                                           m_env->get_design()->get_atom_name(next) + "\".";
                FHULM_INTERNAL_ERROR_NON_FATAL(report.c_str());
                FHULM_INTERNAL_ERROR("Problem in function ::check_carry_chains");
            }
            // The atom just checked becomes the reference for the next link, so each step compares
            // two neighbours only.
            x = next_x;
            y = next_y;
            z = next_z;
            next = next_in_placed_chain(next);
        }
    }
    fhulm_debug_print("Number of carry chains checked: %d", chains);
    fhulm_debug_print("End check_carry_chains(): %d seconds", elapsed_seconds(start));
}

// Decides whether the atom at a position takes part in the LAB's signal count. Placement and
// post-fit check have to agree on this, or one would count registers the other ignores.
bool FHULM_LAB_RULE::counts(const FITCC_DEVICE& device, const FITCC_DESIGN& design, int atom_id, int x, int y,
                            int z) const
{
    // A location is a LAB when its sub-location 0 is a combinational logic-element position. The
    // number of sub-locations is tested first, so the type is never asked of a location that has
    // none.
    if (device.get_num_sub_locations(x, y) <= 0 || device.get_sub_location_type(x, y, 0) != LAB_LE_COMB)
        return false;
    // Every register of the LAB takes its control signals from the LAB, also one in a register
    // site of another kind (the DDIO register sites next to the I/O ring).
    if (device.get_sub_location_type(x, y, z) == LAB_LE_FF)
        return true;
    const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(atom_id);
    return atom != nullptr && atom->is_ff();
}

// Judges a set of atoms as the register content of one LAB. The tracker is made anew for each call
// and the rule keeps no state, so the answer rests on the arguments alone and any trial set can be
// asked about. The first register that breaks its own rule decides before the signal counts are
// looked at.
bool FHULM_LAB_RULE::admits(const FITCC_DEVICE& device, const FITCC_DESIGN& design, int x, int y,
                            const std::vector<FITCC_LAB_ATOM>& atoms, std::string* refusal) const
{
    FHULM_LAB_SIGNAL_TRACKER tracker;
    for (const FITCC_LAB_ATOM& counted : atoms)
        if (const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(counted.atom_id)) {
            // A register in a logic element's register position keeps the post-fit logic-cell
            // check's rules for a register (whatever the comb beside it).
            std::string why;
            // No combinational atom is passed because the one beside the register may not be known
            // yet; any_comb lets data from any of them pass. Registers in sites of another kind
            // skip this test but still enter the tracker.
            if (atom->is_ff() && device.get_sub_location_type(x, y, counted.z) == LAB_LE_FF &&
                !FHULM_CHECK_LCELL_LEGALITY_OP::register_may_take_a_logic_element(atom, nullptr, true, &why)) {
                if (refusal != nullptr)
                    *refusal = "register \"" + design.get_atom_name(atom) + "\" cannot take a logic element of the LAB at "
                               "location X_" + std::to_string(x) + "_Y_" + std::to_string(y) + ": " + why;
                return false;
            }
            tracker.add_register(atom);
        }
    const char* kind = nullptr;
    int count = 0;
    int limit = 0;
    // `refusal` is written only on a refusal, so after a true answer it still holds whatever the
    // caller had in it.
    if (!tracker.find_excess(kind, count, limit))
        return true;
    if (refusal != nullptr) {
        char text[256];
        std::snprintf(text, sizeof(text), "LAB at location X_%d_Y_%d has %d %s signals, but only %d are allowed.", x,
                      y, count, kind, limit);
        *refusal = text;
    }
    return false;
}

// Atoms with the same text are alike to counts and admits at the same position, except for the
// name that a refusal quotes. Anything new that those two read of an atom has to be added here, or
// different atoms would look the same.
std::string FHULM_LAB_RULE::signature(const FITCC_DESIGN& design, int atom_id) const
{
    // What counts and admits read of an atom: whether it is a register, and the signals the
    // tracker takes from it.
    const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(atom_id);
    if (atom == nullptr)
        return "none";
    return std::string(atom->is_ff() ? "ff " : "other ") +
           (FHULM_CHECK_LCELL_LEGALITY_OP::register_may_take_a_logic_element(atom, nullptr, true) ? "" : "no-le ") +
           FHULM_LAB_REGISTER_SIGNALS::of(atom).text();
}

namespace
{
std::string fhulm_lab_signal_key(const FHULM_LAB_SIGNAL& signal)
{
    return std::to_string(signal.source_id) + (signal.inverted ? "~" : "");
}
// Indexed by the limit numbers that classes and limit_capacity use, so all three must keep one
// order. The table in find_excess is ordered differently and is not indexed by these numbers.
constexpr const char* FHULM_LAB_LIMIT_NAMES[] = {"clk", "clk/ena", "aclear", "sload/sclr"};
}  // namespace

// Appends a (limit number, key) pair for each tally the register enters, without clearing `out`. A
// register with only clock 12 and the complement of atom 7 as enable gives (0, "12") and (1, "12
// 7~"). The conditions repeat those of add_register and must change with them, or the keys would
// no longer match what admits counts.
void FHULM_LAB_RULE::classes(const FITCC_DESIGN& design, int atom_id, std::vector<std::pair<int, std::string>>& out) const
{
    // The classes FHULM_LAB_SIGNAL_TRACKER::add_register counts, one limit each.
    const CDB_ATOM_NODE* atom = design.get_cdb_atom_node(atom_id);
    if (atom == nullptr || !atom->is_ff())
        return;
    const FHULM_LAB_REGISTER_SIGNALS read = FHULM_LAB_REGISTER_SIGNALS::of(atom);
    if (read.adds_clock) {
        if (read.clock.source_id != FHULM_LAB_SIGNAL::NONE)
            out.emplace_back(0, fhulm_lab_signal_key(read.clock));
        if (!(read.clock.source_id == FHULM_LAB_SIGNAL::NONE && read.enable.source_id == FHULM_LAB_SIGNAL::NONE))
            out.emplace_back(1, fhulm_lab_signal_key(read.clock) + " " + fhulm_lab_signal_key(read.enable));
    }
    if (read.clear.source_id != FHULM_LAB_SIGNAL::NONE)
        out.emplace_back(2, fhulm_lab_signal_key(read.clear));
    // The space between the two keys keeps pairs apart that would otherwise run together, such as
    // 1 with 23 and 12 with 3.
    if (!(read.sclr.source_id == FHULM_LAB_SIGNAL::NONE && read.sload.source_id == FHULM_LAB_SIGNAL::NONE))
        out.emplace_back(3, fhulm_lab_signal_key(read.sclr) + " " + fhulm_lab_signal_key(read.sload));
}

// Gives how many distinct keys of one limit number the LAB at (x, y) can take. The answer is -1
// where the rule sets no limit: at a location that is no LAB, by the same test as in counts, and
// for an unknown number.
int FHULM_LAB_RULE::limit_capacity(const FITCC_DEVICE& device, int x, int y, int limit) const
{
    if (device.get_num_sub_locations(x, y) <= 0 || device.get_sub_location_type(x, y, 0) != LAB_LE_COMB)
        return -1;
    switch (limit) {
    case 0: return FHULM_LAB_SIGNAL_TRACKER::CLOCK_LIMIT;
    case 1: return FHULM_LAB_SIGNAL_TRACKER::CLOCK_ENABLE_LIMIT;
    case 2: return FHULM_LAB_SIGNAL_TRACKER::CLEAR_LIMIT;
    case 3: return FHULM_LAB_SIGNAL_TRACKER::SLOAD_SCLR_LIMIT;
    default: return -1;
    }
}

std::string FHULM_LAB_RULE::limit_name(int limit) const
{
    // The bound 4 is the length of the name table and has to grow with it. A number outside it
    // still gets a readable name, for example "limit 7".
    return limit >= 0 && limit < 4 ? FHULM_LAB_LIMIT_NAMES[limit] : "limit " + std::to_string(limit);
}

// The one rule object is built on the first call and is constant, so its callers can share it
// freely.
const FHULM_LAB_RULE& FHULM_LAB_RULE::instance()
{
    static const FHULM_LAB_RULE rule;
    return rule;
}

// Rebuilds the register content of each LAB from the final placement and puts it to the rule. The
// answer is true whenever the method returns, also when the check is switched off; an illegal LAB
// ends in the fatal error of report_lab_error instead.
bool FHULM_POST_FIT_CHECKER::check_labs_are_legal()
{
    if (cfg_is_on(SKIP_POSTFIT_LAB_CHECK, false))
        return true;
    const auto start = std::chrono::steady_clock::now();
    fhulm_debug_print("FHULM_POST_FIT_CHECKER::check_labs_are_legal()");

    // The check works on a placement object of its own, which must be loaded with the fitter's
    // result before any position is asked for its atom.
    FITCC_WORKING_PLACEMENT placement(m_env, FMAIN_CONSTRAINT_SOURCE(POST_FIT_PLACEMENT_SOURCE));
    placement.load_post_fitter_placement();
    // The same rule object that the placement asked when it filled the LABs.
    const FHULM_LAB_RULE& rule = FHULM_LAB_RULE::instance();
    std::vector<FITCC_LAB_ATOM> counted;
    // Filled in step with `counted`: the rule needs ids and positions, the error report needs the
    // atoms.
    std::vector<const CDB_ATOM_NODE*> registers;
    std::string refusal;

    const FITCC_DEVICE* device = m_env->get_device();
    const FITCC_DESIGN* design = m_env->get_design();
    int labs = 0;
    for (int x = 0; x < device->get_nx(); ++x) {
        for (int y = 0; y < device->get_ny(); ++y) {
            counted.clear();
            registers.clear();
            const int positions = device->get_num_sub_locations(x, y);
            if (positions <= 0 || device->get_sub_location_type(x, y, 0) != LAB_LE_COMB)
                continue;
            bool used = false;
            // Every sub-location of the LAB, also past gaps: the count of them does not bound Z.
            for (int z = 0, seen = 0; seen < positions && z < (1 << 18); ++z) {
                // Only positions that exist are counted as seen. With three of them at z 0, 1 and
                // 5 the loop ends after 5, where a plain z < 3 would miss the last. The bound of
                // 262144 ends the search if fewer positions turn up than the device announced.
                if (device->get_location_index(x, y, z) < 0)
                    continue;
                ++seen;
                const int atom_id = placement.get_atom_at_loc(x, y, z);
                if (atom_id < 0)
                    continue;
                used = true;
                if (!rule.counts(*device, *design, atom_id, x, y, z))
                    continue;
                const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(atom_id);
                registers.push_back(atom);
                // counts answers true for a register position without looking at the atom, so a
                // null atom can get this far.
                if (atom == nullptr)
                    FHULM_INTERNAL_ERROR("atom != 0");
                counted.push_back({atom_id, z});
            }
            // A LAB without registers is asked about too; an empty list has nothing to refuse and
            // passes.
            if (!rule.admits(*device, *design, x, y, counted, &refusal))
                report_lab_error(refusal, registers);
            // Any atom makes the LAB count as used, not only a register. The number serves the
            // closing trace alone.
            if (used)
                ++labs;
        }
    }
    fhulm_debug_print("Number of LABs checked: %d", labs);
    fhulm_debug_print("End check_labs_are_legal(): %d seconds", elapsed_seconds(start));
    return true;
}

// Lists every register counted in the LAB, not only those that cause the excess, since the rule
// names the kind of signal and not the culprits. Trace and dump come first because the internal
// error at the end stops the compile.
void FHULM_POST_FIT_CHECKER::report_lab_error(const std::string& text, const std::vector<const CDB_ATOM_NODE*>& registers)
{
    fhulm_debug_print("Error: Post-fit check failed: %s", text.c_str());
    for (const CDB_ATOM_NODE* reg : registers) {
        if (reg == nullptr)
            FHULM_INTERNAL_ERROR("atom != 0");
        fhulm_debug_print("    Atom ID: %d", reg->get_id());
    }
    fhulm_dump_atom_netlist(m_env, ".post_fit_error");
    FHULM_INTERNAL_ERROR(text.c_str());
}
