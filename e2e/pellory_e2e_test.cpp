// The fitter plug-in end to end, as the suite's fitter runs it: a generated design of each
// family of the plug-in's group, its compile installed, the plug-in loaded and fhulm_execute
// run through the whole flow; then the placement and the messages are those of a legal fit.
// Designs the fitter refuses end with the plug-in's messages and a failed result.  Each fit
// leaves its placement and the placement director's dumps in e2e/out/pellory/<case>/.
#include "cdb_atom_netlist_builder.h"
#include "e2e_fit_design.h"

#include "msg_test.h"

#include "fitcc_env.h"
#include "fmain_constraint.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string pellory_e2e_out = std::string(E2E_OUTPUT_DIR) + "/pellory/";

// The posted messages (no debug traces, no sub-messages): "<kind><name>".
std::vector<std::string> pellory_e2e_posted(const MSG_TEST_CAPTURE& capture)
{
    std::vector<std::string> names;
    for (const MSG_TEST_RECORD& record : capture.messages())
        if (record.kind != MSG_TEST_DEBUG && record.depth == 0)
            names.push_back(record.name);
    return names;
}

std::vector<std::string> pellory_e2e_errors(const MSG_TEST_CAPTURE& capture)
{
    std::vector<std::string> errors;
    for (const MSG_TEST_RECORD& record : capture.messages())
        if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR)
            errors.push_back(record.name + ": " + record.text);
    return errors;
}

// Every message posted, sub-messages too, has its id.
void pellory_e2e_expect_ids(const MSG_TEST_CAPTURE& capture)
{
    for (const MSG_TEST_RECORD& record : capture.messages()) {
        const bool posted =
            record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_WARNING || record.kind == MSG_TEST_INFO;
        EXPECT_TRUE(!posted || record.id != 0) << record.name << ": " << record.text;
    }
}

// Every DQS pin on a device group's DQS pad of its width, each device group used once, and
// every DQ pin on a DQ pad of that same group.
void pellory_e2e_expect_dq_groups_in_their_bins(const DESIGN_GEN_FIT& design)
{
    std::set<int> used;
    for (const DESIGN_GEN_FIT_DQ_GROUP& group : design.dq_groups()) {
        SCOPED_TRACE(design.name_of(group.dqs_atom));
        const int dqs_gid = design.location_of(group.dqs_atom).gid;
        const DESIGN_GEN_FIT_DEVICE_GROUP* bin = nullptr;
        for (const DESIGN_GEN_FIT_DEVICE_GROUP& device_group : design.device_groups())
            if (device_group.width == group.width && device_group.dqs_gid == dqs_gid)
                bin = &device_group;
        ASSERT_NE(bin, nullptr) << "DQS pin at gid " << dqs_gid << " is on no x" << group.width << " DQS pad";
        EXPECT_TRUE(used.insert(dqs_gid).second) << "two groups on one device group";
        for (const int dq : group.dq_atoms) {
            const int gid = design.location_of(dq).gid;
            EXPECT_NE(std::find(bin->dq_gids.begin(), bin->dq_gids.end(), gid), bin->dq_gids.end())
                << design.name_of(dq) << " at gid " << gid;
        }
    }
}

// Carry chains in consecutive logic-cell positions, down to the LAB below after Z 30.
void pellory_e2e_expect_chain_in_order(const DESIGN_GEN_FIT& design)
{
    const std::vector<int>& chain = design.carry_chain();
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const DESIGN_GEN_FIT_LOCATION a = design.location_of(chain[i - 1]);
        const DESIGN_GEN_FIT_LOCATION b = design.location_of(chain[i]);
        const bool next = a.z < 30 ? b.x == a.x && b.y == a.y && b.z == a.z + 2
                                   : b.x == a.x && b.y == a.y - 1 && b.z == 0;
        EXPECT_TRUE(next) << design.name_of(chain[i]) << " at " << b.x << "," << b.y << "," << b.z << " after "
                          << a.x << "," << a.y << "," << a.z;
    }
}

// No LAB has registers on more than two clocks.
void pellory_e2e_expect_labs_within_limits(const DESIGN_GEN_FIT& design)
{
    std::map<std::pair<int, int>, std::set<const CDB_ATOM_OTERM*>> clocks;
    const CDB_ATOM_NETLIST* netlist = design.netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(false); ++id) {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom == nullptr || !atom->is_ff())
            continue;
        const DESIGN_GEN_FIT_LOCATION at = design.location_of(id);
        const CDB_ATOM_ITERM* clock = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7));
        if (at.gid >= 0 && clock != nullptr && clock->is_connected(1))
            clocks[{at.x, at.y}].insert(clock->get_source(1));
    }
    for (const auto& [lab, sources] : clocks)
        EXPECT_LE(sources.size(), 2u) << "LAB X" << lab.first << " Y" << lab.second;
}

// Each DDIO register in a LAB beside its pin's pad.
void pellory_e2e_expect_ddio_beside_pins(const DESIGN_GEN_FIT& design)
{
    for (const auto& [reg, pin] : design.ddio_registers()) {
        const DESIGN_GEN_FIT_LOCATION r = design.location_of(reg);
        const DESIGN_GEN_FIT_LOCATION p = design.location_of(pin);
        ASSERT_GE(r.gid, 0) << design.name_of(reg);
        ASSERT_GE(p.gid, 0) << design.name_of(pin);
        EXPECT_EQ(std::abs(r.x - p.x) + std::abs(r.y - p.y), 1) << design.name_of(reg);
    }
}

// The LAB beside the last DDIO input pin where a fit placed it, where the DDIO placement puts
// the pin's registers.
std::pair<int, int> pellory_e2e_ddio_lab(const DESIGN_GEN_FIT& design)
{
    const DESIGN_GEN_FIT_LOCATION pin = design.location_of(design.ddio_registers().back().second);
    const int nx = design.env()->get_device()->get_nx();
    if (pin.x == 0)
        return {1, pin.y};
    if (pin.y == 0)
        return {pin.x, 1};
    if (pin.x == nx - 1)
        return {pin.x - 1, pin.y};
    return {pin.x, pin.y - 1};
}

// Each DDIO register beside its pin, the registers of one pin in one LAB.
void pellory_e2e_expect_ddio_groups_whole_beside_their_pins(const DESIGN_GEN_FIT& design)
{
    pellory_e2e_expect_ddio_beside_pins(design);
    std::map<int, std::set<std::pair<int, int>>> labs;  // by pin
    for (const auto& [reg, pin] : design.ddio_registers()) {
        const DESIGN_GEN_FIT_LOCATION r = design.location_of(reg);
        labs[pin].insert({r.x, r.y});
    }
    for (const auto& [pin, used] : labs)
        EXPECT_EQ(used.size(), 1u) << design.name_of(pin);
}

// Each RAM's enables became clock enables: logic named after the RAM feeds it, all placed.
void pellory_e2e_expect_rams_converted(const DESIGN_GEN_FIT& design)
{
    const CDB_ATOM_NETLIST* netlist = design.netlist();
    for (const int ram : design.rams()) {
        const std::string prefix = design.name_of(ram) + "~";
        int added = 0;
        for (int id = 0; id <= netlist->get_max_atom_id(false); ++id) {
            if (design.name_of(id).rfind(prefix, 0) != 0)
                continue;
            ++added;
            EXPECT_GE(design.location_of(id).gid, 0) << design.name_of(id) << " not placed";
        }
        EXPECT_GT(added, 0) << design.name_of(ram) << " kept its enables";
    }
}

// The atom of that name, -1 for none.
int pellory_e2e_atom(const DESIGN_GEN_FIT& design, const std::string& name)
{
    for (int id = 0; id <= design.netlist()->get_max_atom_id(false); ++id)
        if (design.name_of(id) == name)
            return id;
    return -1;
}

// A LAB of plain logic-element sites (or, with `top`, of any register sites, as the ring's LABs
// near the I/O have) that no atom's constraint or location names, with `below` LABs under it as
// free, in row `top` or the highest row below it: its X and Y.
std::pair<int, int> pellory_e2e_free_lab(const DESIGN_GEN_FIT& design, int below, int top = INT_MAX)
{
    const FITCC_DESIGN* fit = design.env()->get_design();
    const FITCC_DEVICE* device = design.env()->get_device();
    std::set<std::pair<int, int>> named;
    for (int id = 0; id <= fit->get_max_atom_id(false); ++id) {
        if (const FMAIN_LOCKED_CONSTRAINT* at = fit->get_atom_location_constraint(id)->get_effective_locked_constraint())
            named.insert({at->get_x(), at->get_y()});
        const DESIGN_GEN_FIT_LOCATION placed = design.location_of(id);
        if (placed.gid >= 0)
            named.insert({placed.x, placed.y});
    }
    const auto free_lab = [&](int x, int y) {
        return static_cast<int>(device->get_sub_location_type(x, y, 0)) == 516 &&
               (top != INT_MAX || static_cast<int>(device->get_sub_location_type(x, y, 1)) == 517) &&
               named.count({x, y}) == 0;
    };
    for (int x = device->get_nx() - 1; x >= 0; --x)
        for (int y = std::min(device->get_ny() - 1, top); y >= below; --y) {
            bool all = true;
            for (int b = 0; b <= below && all; ++b)
                all = free_lab(x, y - b);
            if (all)
                return {x, y};
        }
    return {-1, -1};
}

// The user's location assignment of an atom, made through the fitter environment's design.
void pellory_e2e_assign(const DESIGN_GEN_FIT& design, int atom, const FMAIN_LOCKED_CONSTRAINT& locked,
                        unsigned source_kind = FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT)
{
    const FMAIN_CONSTRAINT_SOURCE source(source_kind);
    const FMAIN_LOCATION_CONSTRAINT constraint(locked, source);
    ASSERT_TRUE(design.env()->get_design()->add_atom_location_constraint(atom, &constraint, &source)) << atom;
}

// The exact user location the builder gave an atom (the generator's place of it).
FMAIN_LOCKED_CONSTRAINT pellory_e2e_builder_location(const DESIGN_GEN_FIT& design, int atom)
{
    const FMAIN_LOCKED_CONSTRAINT* at = design.env()->get_design()->get_atom_location_constraint(atom)->get_locked_constraint(
        FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
    EXPECT_TRUE(at != nullptr && at->is_specified_exactly()) << design.name_of(atom);
    return at != nullptr && at->is_specified_exactly() ? *at : FMAIN_LOCKED_CONSTRAINT(0, 0, 0);
}

// Removes an atom's user location the way the design offers: its constraint set without it.
void pellory_e2e_remove_user_location(const DESIGN_GEN_FIT& design, int atom)
{
    FITCC_DESIGN* fit = design.env()->get_design();
    FMAIN_LOCATION_CONSTRAINT without = *fit->get_atom_location_constraint(atom);
    without.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
    fit->set_atom_location_constraint(atom, without);
}

// Every register fed by a logic cell sits beside it: same LAB, the next sub-location.
void pellory_e2e_expect_logic_elements_whole(const DESIGN_GEN_FIT& design)
{
    const CDB_ATOM_NETLIST* netlist = design.netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(false); ++id) {
        const CDB_ATOM_NODE* reg = netlist->get_atom_node(id);
        if (reg == nullptr || !reg->is_ff())
            continue;
        const CDB_ATOM_ITERM* data = reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20));
        const CDB_ATOM_OTERM* source = data == nullptr ? nullptr : data->get_source(1);
        if (source == nullptr || !source->get_my_node()->is_lcell_comb())
            continue;
        const DESIGN_GEN_FIT_LOCATION r = design.location_of(id);
        const DESIGN_GEN_FIT_LOCATION c = design.location_of(source->get_my_node()->get_id());
        EXPECT_TRUE(r.x == c.x && r.y == c.y && r.z == c.z + 1)
            << design.name_of(id) << " at " << r.x << "," << r.y << "," << r.z << ", its cell at " << c.x << ","
            << c.y << "," << c.z;
    }
}

void pellory_e2e_expect_at(const DESIGN_GEN_FIT& design, int atom, int x, int y, int z)
{
    const DESIGN_GEN_FIT_LOCATION at = design.location_of(atom);
    EXPECT_TRUE(at.x == x && at.y == y && at.z == z)
        << design.name_of(atom) << " at " << at.x << "," << at.y << "," << at.z << ", not " << x << "," << y << "," << z;
}

// One device of every family the plug-in takes: the generator's part of it.
TEST(PelloryE2e, EveryFamilyFitsAGeneratedDesignLegally)
{
    for (const int family : design_gen_fitter_families()) {
        const std::string name = "family_" + std::to_string(family);
        SCOPED_TRACE(name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = family;
        request.io_logic_atoms = 600;
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + name)) << fitted.error();
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_FALSE(fitted.run().internal_error) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        const DESIGN_GEN_FIT& design = fitted.design();
        // A legal fit's one message: the memory interfaces' placement succeeded (a design
        // without memory interfaces has none, and family 61's DQS group placement says nothing
        // when it succeeds).
        EXPECT_FALSE(design.dq_groups().empty());
        EXPECT_EQ(pellory_e2e_posted(capture), family == 61 ? std::vector<std::string>{}
                                                            : std::vector<std::string>{"IFHULM_DQ_PLACEMENT_OP_INFO"});
        EXPECT_GE(design.io_logic_atom_count(), 600);
        pellory_e2e_expect_dq_groups_in_their_bins(design);
        pellory_e2e_expect_chain_in_order(design);
        pellory_e2e_expect_labs_within_limits(design);
        pellory_e2e_expect_ddio_beside_pins(design);
        pellory_e2e_expect_rams_converted(design);
        for (const auto& [atom, block] : design.hard_blocks())
            EXPECT_EQ(design.location_of(atom).gid, block) << design.name_of(atom);
        EXPECT_EQ(design.hard_blocks().empty(), family != 61);
    }
}

// Sizes at which the core's LABs are full to the last one, with a carry chain in the first
// column and the RAMs' enable logic in the last LABs: the logic the RAM enable conversion adds
// beside that logic must find its registers' sites there, and the fit is legal.
TEST(PelloryE2e, DesignsWhoseCoreIsFullFitLegally)
{
    const std::pair<int, int> sizes[] = {{61, 5316}, {61, 6116}, {14, 70132}};
    for (const auto& [family, atoms] : sizes) {
        const std::string name = "full_core_" + std::to_string(family) + "_" + std::to_string(atoms);
        SCOPED_TRACE(name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = family;
        request.io_logic_atoms = atoms;
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + name)) << fitted.error();
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        EXPECT_GE(fitted.design().io_logic_atom_count(), atoms);
        pellory_e2e_expect_chain_in_order(fitted.design());
        pellory_e2e_expect_rams_converted(fitted.design());
    }
}

// Fitting a fitted project again starts from the user's assignments, not from the first fit's
// placement: the second fit is as legal as the first, with no message the first did not have.
TEST(PelloryE2e, ARefitWorksFromTheUsersAssignments)
{
    for (const int family : {14, 61}) {
        const std::string name = "refit_" + std::to_string(family);
        SCOPED_TRACE(name);
        DESIGN_GEN_FIT_REQUEST request;
        request.family = family;
        E2E_FIT_DESIGN fitted(request);
        std::vector<std::string> first;
        {
            MSG_TEST_CAPTURE capture;
            ASSERT_TRUE(fitted.fit(pellory_e2e_out + name)) << fitted.error();
            ASSERT_TRUE(fitted.run().result) << fitted.run().error;
            first = pellory_e2e_posted(capture);
        }
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(fitted.refit(pellory_e2e_out + name + "_again")) << fitted.error();
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        EXPECT_EQ(pellory_e2e_posted(capture), first);
        pellory_e2e_expect_ids(capture);
        pellory_e2e_expect_dq_groups_in_their_bins(fitted.design());
        pellory_e2e_expect_chain_in_order(fitted.design());
        pellory_e2e_expect_labs_within_limits(fitted.design());
        pellory_e2e_expect_ddio_beside_pins(fitted.design());
    }
}

// A project that holds a DQ pin's assignment to its DQS pin twice still has the pin in one
// group: no duplicate assignment, the fit as without the copy.
TEST(PelloryE2e, ADqPinItsDqsPinAssignsTwiceFits)
{
    for (const int family : {14, 61}) {
        const std::string name = "dq_assigned_twice_" + std::to_string(family);
        SCOPED_TRACE(name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = family;
        request.dq_assigned_twice = true;
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + name)) << fitted.error();
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        pellory_e2e_expect_dq_groups_in_their_bins(fitted.design());
    }
}

// The chain's first cell and cell CELL with a partial location on one LAB, which no layout of a
// chain holds (a LAB has sixteen logic elements), and the error that names that conflict.
template <int CELL>
void pellory_e2e_start_and_cell_in_one_lab(const DESIGN_GEN_FIT& d, int x, int y)
{
    pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y));
    pellory_e2e_assign(d, d.carry_chain()[CELL], FMAIN_LOCKED_CONSTRAINT(x, y));
}
template <int CELL>
std::string pellory_e2e_start_and_cell_in_one_lab_error(const DESIGN_GEN_FIT& d, int x, int y)
{
    const std::string lab = FMAIN_LOCKED_CONSTRAINT(x, y).get_descriptive_string();
    return "Carry chain atom " + d.name_of(d.carry_chain()[CELL]) + " has a location assignment, " + lab +
           ", that no layout of its chain holds together with location " + lab + " of atom " +
           d.name_of(d.carry_chain().front());
}

// A legal user location on a logic cell moves its whole unit there: a LUT with its register, a
// register with its LUT, a carry chain from its first cell on, the chain's first cell inside a
// region; a region of one LAB for sixteen LUTs fills it, and a region without bounds takes the
// pair anywhere.  The fit is legal by the plug-in's own check and by the rules read here.  A
// user location on a chain cell's register moves the chain (the builder's location of its first
// cell gives way); user locations the unit cannot keep (a LUT and its register apart) fail the
// fit naming both nodes; another source's location on a register does not move its LUT away
// from its user location.
TEST(PelloryE2e, AUserLocationOnALogicCellMovesItsWholeUnit)
{
    struct CASE
    {
        const char* name;
        int family;
        // Assigns what the row moves in the free LAB at (x, y) (chain rows: the LAB below is free
        // too), then, after the fit, checks where it went, or the fit's one error.
        void (*assign)(const DESIGN_GEN_FIT& design, int x, int y);
        void (*check)(const DESIGN_GEN_FIT& design, int x, int y);
        std::string (*error)(const DESIGN_GEN_FIT& design, int x, int y) = nullptr;
        int chain_length = 4;
        int below = 1;    // free LABs needed under the one at (x, y)
        int top = INT_MAX;  // the highest row (x, y) may be in
        std::string error_name = "EFITCC_LOCATION_BREAKS_UNIT";
        void (*request)(DESIGN_GEN_FIT_REQUEST& request) = nullptr;  // what the design has besides
    };

    const CASE cases[] = {
        {"lut_on_a_free_lab_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~lut"), FMAIN_LOCKED_CONSTRAINT(x, y, 4));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|0~lut"), x, y, 4);
             pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|0~reg"), x, y, 5);
         }},
        {"register_on_a_free_lab_47", 47,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|3~reg"), FMAIN_LOCKED_CONSTRAINT(x, y, 7));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|3~lut"), x, y, 6);
         }},
        {"chain_start_at_n30_61", 61,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 30));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 30);
             pellory_e2e_expect_at(d, d.carry_chain()[1], x, y - 1, 0);
         }},
        {"chain_start_at_n0_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) { pellory_e2e_expect_at(d, d.carry_chain().back(), x, y, 6); }},
        {"region_around_the_chain_start_47", 47,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, y));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) { pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 0); }},
        {"sixteen_luts_in_a_one_lab_region_61", 61,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             for (int i = 0; i < 16; ++i)
                 pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|" + std::to_string(i) + "~lut"),
                                    FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, y));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             for (int i = 0; i < 16; ++i) {
                 const DESIGN_GEN_FIT_LOCATION at = d.location_of(pellory_e2e_atom(d, "top|pack|" + std::to_string(i) + "~lut"));
                 EXPECT_TRUE(at.x == x && at.y == y) << i << " at " << at.x << "," << at.y;
             }
         }},
        {"region_anywhere_14", 14,
         [](const DESIGN_GEN_FIT& d, int, int) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|5~lut"), FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1));
         },
         [](const DESIGN_GEN_FIT& d, int, int) { EXPECT_GE(d.location_of(pellory_e2e_atom(d, "top|pack|5~lut")).gid, 0); }},
        {"placer_location_on_the_register_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~reg"), FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1));
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~lut"), FMAIN_LOCKED_CONSTRAINT(x, y, 4));
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~reg"), FMAIN_LOCKED_CONSTRAINT(x, y, 9), 0x100000);
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|0~lut"), x, y, 4);
             pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|0~reg"), x, y, 5);
         }},
        {"lut_and_register_apart_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~lut"), FMAIN_LOCKED_CONSTRAINT(x, y, 4));
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~reg"), FMAIN_LOCKED_CONSTRAINT(x, y, 9));
         },
         nullptr,
         [](const DESIGN_GEN_FIT&, int x, int y) {
             return "Can't place node \"top|pack|0~reg\" at location " + FMAIN_LOCKED_CONSTRAINT(x, y, 9).get_descriptive_string() +
                    ": it must stay with node \"top|pack|0~lut\" of its logic element or carry chain, which is "
                    "placed at location " + FMAIN_LOCKED_CONSTRAINT(x, y, 4).get_descriptive_string();
         }},
        // Locations of two cells of a chain as the chain's layout puts them hold together,
        // across LABs and within one; one that breaks the layout fails the propagation.
        {"chain_start_and_cell_16_a_lab_below_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
             pellory_e2e_assign(d, d.carry_chain()[16], FMAIN_LOCKED_CONSTRAINT(x, y - 1, 0));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, d.carry_chain()[16], x, y - 1, 0);
             pellory_e2e_expect_at(d, d.carry_chain().back(), x, y - 2, 14);
         },
         nullptr, 40, 2},
        {"chain_start_at_n30_and_the_next_cell_a_lab_below_61", 61,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 30));
             pellory_e2e_assign(d, d.carry_chain()[1], FMAIN_LOCKED_CONSTRAINT(x, y - 1, 0));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) { pellory_e2e_expect_at(d, d.carry_chain().back(), x, y - 2, 4); },
         nullptr, 20, 2},
        {"chain_start_and_cell_5_in_one_lab_47", 47,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
             pellory_e2e_assign(d, d.carry_chain()[5], FMAIN_LOCKED_CONSTRAINT(x, y, 10));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) { pellory_e2e_expect_at(d, d.carry_chain()[20], x, y - 1, 8); },
         nullptr, 40, 2},
        {"chain_cell_16_off_the_layout_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
             pellory_e2e_assign(d, d.carry_chain()[16], FMAIN_LOCKED_CONSTRAINT(x, y - 1, 2));
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             return "Carry chain atom " + d.name_of(d.carry_chain()[16]) + " has a location assignment, " +
                    FMAIN_LOCKED_CONSTRAINT(x, y - 1, 2).get_descriptive_string() +
                    ", that differs from the rest of its chain (" + FMAIN_LOCKED_CONSTRAINT(x, y, 0).get_descriptive_string() +
                    " of atom " + d.name_of(d.carry_chain().front()) + ")";
         },
         40, 2, INT_MAX, "EFSAC_CARRY_CHAIN_LOCATION_CONFLICT"},
        // Without an exact location the chain goes where its layout holds every user location:
        // a start in a LAB runs on into the LABs below, a region on a later cell places the chain
        // around it; locations no layout holds fail the propagation.
        {"chain_start_in_a_lab_longer_than_a_lab_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 0);
             pellory_e2e_expect_at(d, d.carry_chain()[16], x, y - 1, 0);
             pellory_e2e_expect_at(d, d.carry_chain().back(), x, y - 2, 14);
         },
         nullptr, 40, 2},
        {"region_on_cell_16_a_lab_below_61", 61,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             // The chain's only location: the start's is removed.
             FITCC_DESIGN* fit = d.env()->get_design();
             FMAIN_LOCATION_CONSTRAINT without = *fit->get_atom_location_constraint(d.carry_chain().front());
             without.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
             fit->set_atom_location_constraint(d.carry_chain().front(), without);
             pellory_e2e_assign(d, d.carry_chain()[16], FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y - 1));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 0);
             pellory_e2e_expect_at(d, d.carry_chain().back(), x, y - 2, 14);
         },
         nullptr, 40, 2},
        {"chain_start_in_a_lab_and_a_region_around_it_on_cell_3_47", 47,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y));
             pellory_e2e_assign(d, d.carry_chain()[3], FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y + 1));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) { pellory_e2e_expect_at(d, d.carry_chain()[3], x, y, 6); }},
        {"chain_start_and_cell_20_in_one_lab_14", 14, pellory_e2e_start_and_cell_in_one_lab<20>, nullptr,
         pellory_e2e_start_and_cell_in_one_lab_error<20>, 40, 2, INT_MAX, "EFSAC_CARRY_CHAIN_LOCATION_CONFLICT"},
        {"chain_cells_0_and_16_in_one_lab_61", 61, pellory_e2e_start_and_cell_in_one_lab<16>, nullptr,
         pellory_e2e_start_and_cell_in_one_lab_error<16>, 40, 2, INT_MAX, "EFSAC_CARRY_CHAIN_LOCATION_CONFLICT"},
        // A chain that runs off the bottom LAB row: the first cell without a site is named.
        {"chain_off_the_bottom_row_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             return "Can't place node \"" + d.name_of(d.carry_chain().front()) + "\" at location " +
                    FMAIN_LOCKED_CONSTRAINT(x, y, 0).get_descriptive_string() + ": node \"" +
                    d.name_of(d.carry_chain()[32]) +
                    "\", which must stay with it in its logic element or carry chain, finds no free location there "
                    "that can take it";
         },
         40, 1, 2},
        // A chain that cannot run on from a start its first cell's location allows names the
        // first cell without a site; a location from which the chain cannot start is refused
        // before the placement, naming the cell that has it.
        {"chain_start_in_a_lab_too_low_for_the_chain_61", 61,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y));
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             return "Can't place node \"" + d.name_of(d.carry_chain().front()) + "\" at location " +
                    FMAIN_LOCKED_CONSTRAINT(x, y).get_descriptive_string() + ": node \"" + d.name_of(d.carry_chain()[32]) +
                    "\", which must stay with it in its logic element or carry chain, finds no free location there "
                    "that can take it";
         },
         40, 1, 2},
        {"chain_start_in_a_region_too_low_for_the_chain_47", 47,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y));
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             return "Can't place node \"" + d.name_of(d.carry_chain().front()) + "\" at location " +
                    FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y).get_descriptive_string() + ": node \"" +
                    d.name_of(d.carry_chain()[32]) +
                    "\", which must stay with it in its logic element or carry chain, finds no free location there "
                    "that can take it";
         },
         40, 1, 2},
        {"chain_end_where_the_chain_would_start_above_the_top_row_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int) {
             FITCC_DESIGN* fit = d.env()->get_design();
             FMAIN_LOCATION_CONSTRAINT without = *fit->get_atom_location_constraint(d.carry_chain().front());
             without.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
             fit->set_atom_location_constraint(d.carry_chain().front(), without);
             pellory_e2e_assign(d, d.carry_chain().back(),
                                FMAIN_LOCKED_CONSTRAINT(x, d.env()->get_device()->get_ny() - 2, 14));
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int x, int) {
             return "Carry chain atom " + d.name_of(d.carry_chain().back()) + " has a location assignment, " +
                    FMAIN_LOCKED_CONSTRAINT(x, d.env()->get_device()->get_ny() - 2, 14).get_descriptive_string() +
                    ", that leaves no location on the device for atom " + d.name_of(d.carry_chain().front()) +
                    ", which starts its chain";
         },
         40, 1, INT_MAX, "EFSAC_CARRY_CHAIN_LOCATION_CONFLICT"},
        // Only -1 bounds leave a region open: a region of other negative bounds holds no location.
        {"region_of_negative_bounds_14", 14,
         [](const DESIGN_GEN_FIT& d, int, int) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|5~lut"), FMAIN_LOCKED_CONSTRAINT::make_region(-5, -5, -2, -2));
         },
         nullptr,
         [](const DESIGN_GEN_FIT&, int, int) {
             return std::string("Can't place node \"top|pack|5~lut\" at location X-5_Y-5_TO_X-2_Y-2, which does not "
                                "exist in the device");
         },
         4, 1, INT_MAX, "EFITCC_LOCATION_DOES_NOT_EXIST"},
        {"region_from_a_lab_to_negative_bounds_61", 61,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|5~lut"), FMAIN_LOCKED_CONSTRAINT::make_region(x, y, -5, -5));
         },
         nullptr,
         [](const DESIGN_GEN_FIT&, int x, int y) {
             return "Can't place node \"top|pack|5~lut\" at location " +
                    FMAIN_LOCKED_CONSTRAINT::make_region(x, y, -5, -5).get_descriptive_string() +
                    ", which does not exist in the device";
         },
         4, 1, INT_MAX, "EFITCC_LOCATION_DOES_NOT_EXIST"},
        // The grid's last column is its edge, beside the last column of LABs: no logic site.
        {"lut_on_the_grid_edge_14", 14,
         [](const DESIGN_GEN_FIT& d, int, int y) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~lut"),
                                FMAIN_LOCKED_CONSTRAINT(d.env()->get_device()->get_nx() - 1, y, 4));
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int, int y) {
             return "Can't place node \"top|pack|0~lut\" at location " +
                    FMAIN_LOCKED_CONSTRAINT(d.env()->get_device()->get_nx() - 1, y, 4).get_descriptive_string() +
                    ", which does not exist in the device";
         },
         4, 1, INT_MAX, "EFITCC_LOCATION_DOES_NOT_EXIST"},
        // A user location set as the atom's whole constraint leads its unit as an added one does.
        {"lut_moved_through_its_whole_constraint_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             const int lut = pellory_e2e_atom(d, "top|pack|0~lut");
             FITCC_DESIGN* fit = d.env()->get_design();
             FMAIN_LOCATION_CONSTRAINT constraint = *fit->get_atom_location_constraint(lut);
             constraint.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(x, y, 4),
                                              FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
             fit->set_atom_location_constraint(lut, constraint);
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|0~lut"), x, y, 4);
             pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|0~reg"), x, y, 5);
         }},
        // Another source's location of a chain's first cell gives way to the user location of
        // another member (a register, which the chain's layout does not carry), as on any other
        // member.
        {"another_sources_location_on_the_chain_start_gives_way_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             d.env()->get_design()->set_atom_location_constraint(
                 d.carry_chain().front(),
                 FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(x, y - 1, 0), FMAIN_CONSTRAINT_SOURCE(0x40)));
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|adder|q1"), FMAIN_LOCKED_CONSTRAINT(x, y, 3));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) { pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 0); }},
        // The user's location removed, another source's at the same place stays behind.
        {"another_sources_location_on_the_chain_start_gives_way_to_the_builders_61", 61,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             FMAIN_LOCATION_CONSTRAINT both;
             both.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(x, y, 0), FMAIN_CONSTRAINT_SOURCE(0x40));
             both.set_locked_constraint(FMAIN_LOCKED_CONSTRAINT(x, y, 0),
                                        FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
             d.env()->get_design()->set_atom_location_constraint(d.carry_chain().front(), both);
             pellory_e2e_remove_user_location(d, d.carry_chain().front());
         },
         [](const DESIGN_GEN_FIT& d, int, int) {
             const DESIGN_GEN_FIT_LOCATION q0 = d.location_of(pellory_e2e_atom(d, "top|adder|q0"));
             const FMAIN_LOCKED_CONSTRAINT* builders =
                 d.env()->get_design()->get_atom_location_constraint(pellory_e2e_atom(d, "top|adder|q0"))->get_locked_constraint(
                     FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
             ASSERT_NE(builders, nullptr);
             EXPECT_TRUE(builders->contains(FMAIN_LOCKED_CONSTRAINT(q0.x, q0.y, q0.z)));
         }},
        // Another source's location kept inside the start's user region gives way, inside the
        // region, to a later cell's user location that needs the chain elsewhere there.
        {"another_sources_location_inside_the_chain_starts_region_gives_way_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y));
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 4), 0x40);
             pellory_e2e_assign(d, d.carry_chain()[34], FMAIN_LOCKED_CONSTRAINT(x, y - 2, 6));
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 2);
             pellory_e2e_expect_at(d, d.carry_chain()[34], x, y - 2, 6);
         },
         nullptr, 40, 2},
        // A chain whose user location lays it over the DDIO registers' LAB beside their pins
        // takes it: the registers go elsewhere in the core.
        {"chain_start_over_the_ddio_registers_14", 14,
         [](const DESIGN_GEN_FIT& d, int, int) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(1, 2, 20));
         },
         [](const DESIGN_GEN_FIT& d, int, int) {
             pellory_e2e_expect_at(d, d.carry_chain().front(), 1, 2, 20);
             for (const auto& [reg, pin] : d.ddio_registers())
                 EXPECT_GE(d.location_of(reg).gid, 0) << d.name_of(reg);
         },
         nullptr, 17},
        {"chain_start_region_above_the_ddio_registers_47", 47,
         [](const DESIGN_GEN_FIT& d, int, int) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT::make_region(1, 3, 1, 3));
         },
         [](const DESIGN_GEN_FIT& d, int, int) {
             const DESIGN_GEN_FIT_LOCATION start = d.location_of(d.carry_chain().front());
             EXPECT_EQ(std::make_pair(start.x, start.y), std::make_pair(1, 3));
             for (const auto& [reg, pin] : d.ddio_registers())
                 EXPECT_GE(d.location_of(reg).gid, 0) << d.name_of(reg);
         },
         nullptr, 40},
        // A partial location or a region on a later cell that runs the chain off the bottom row
        // names the cell that breaks the layout placing the most cells, as an exact one does.
        {"partial_location_on_cell_5_running_off_the_bottom_row_14", 14,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_remove_user_location(d, d.carry_chain().front());
             pellory_e2e_assign(d, d.carry_chain()[5], FMAIN_LOCKED_CONSTRAINT(x, y - 1));
         },
         nullptr,
         [](const DESIGN_GEN_FIT&, int x, int y) {
             return "Can't place node \"top|adder|sum5\" at location " + FMAIN_LOCKED_CONSTRAINT(x, y - 1).get_descriptive_string() +
                    ": node \"top|adder|sum21\", which must stay with it in its logic element or carry chain, finds no "
                    "free location there that can take it";
         },
         40, 1, 2},
        {"region_on_cell_5_running_off_the_bottom_row_47", 47,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_remove_user_location(d, d.carry_chain().front());
             pellory_e2e_assign(d, d.carry_chain()[5], FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y - 1));
         },
         nullptr,
         [](const DESIGN_GEN_FIT&, int x, int y) {
             return "Can't place node \"top|adder|sum5\" at location " +
                    FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y - 1).get_descriptive_string() +
                    ": node \"top|adder|sum21\", which must stay with it in its logic element or carry chain, finds no "
                    "free location there that can take it";
         },
         40, 1, 2},
        // A location with no location of the device is refused on a later chain cell as on any atom.
        {"partial_location_right_of_the_grid_on_cell_3_61", 61,
         [](const DESIGN_GEN_FIT& d, int, int y) {
             pellory_e2e_assign(d, d.carry_chain()[3], FMAIN_LOCKED_CONSTRAINT(d.env()->get_device()->get_nx() + 1, y));
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int, int y) {
             return "Can't place node \"top|adder|sum3\" at location " +
                    FMAIN_LOCKED_CONSTRAINT(d.env()->get_device()->get_nx() + 1, y).get_descriptive_string() +
                    ", which does not exist in the device";
         },
         4, 1, INT_MAX, "EFITCC_LOCATION_DOES_NOT_EXIST"},
    };
    // The register of a chain's first cell moves the chain there, the builder's location of the
    // first cell giving way, in every family.
    std::vector<CASE> rows(std::begin(cases), std::end(cases));
    const std::pair<const char*, int> chain_rows[] = {
        {"chain_register_moves_its_chain_14", 14}, {"chain_register_moves_its_chain_15", 15},
        {"chain_register_moves_its_chain_17", 17}, {"chain_register_moves_its_chain_47", 47},
        {"chain_register_moves_its_chain_53", 53}, {"chain_register_moves_its_chain_61", 61}};
    for (const auto& [name, family] : chain_rows)
        rows.push_back({name, family,
                        [](const DESIGN_GEN_FIT& d, int x, int y) {
                            pellory_e2e_assign(d, pellory_e2e_atom(d, "top|adder|q0"), FMAIN_LOCKED_CONSTRAINT(x, y, 5));
                        },
                        [](const DESIGN_GEN_FIT& d, int x, int y) {
                            pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 4);
                            pellory_e2e_expect_at(d, d.carry_chain().back(), x, y, 10);
                        }});
    // A user location on a pair or a chain at the builder's location of another pair's member
    // takes it: the builder's location there is a preference that gives way, never a refusal.
    const std::pair<const char*, int> over_builder_rows[] = {
        {"lut_at_another_pairs_builder_location_14", 14}, {"lut_at_another_pairs_builder_location_15", 15},
        {"lut_at_another_pairs_builder_location_17", 17}, {"lut_at_another_pairs_builder_location_47", 47},
        {"lut_at_another_pairs_builder_location_53", 53}, {"lut_at_another_pairs_builder_location_61", 61}};
    for (const auto& [name, family] : over_builder_rows)
        rows.push_back({name, family,
                        [](const DESIGN_GEN_FIT& d, int, int) {
                            pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|1~lut"),
                                               pellory_e2e_builder_location(d, pellory_e2e_atom(d, "top|pack|0~lut")));
                        },
                        [](const DESIGN_GEN_FIT& d, int, int) {
                            const FMAIN_LOCKED_CONSTRAINT at = pellory_e2e_builder_location(d, pellory_e2e_atom(d, "top|pack|0~lut"));
                            pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|1~lut"), at.get_x(), at.get_y(), at.get_sub_location());
                        }});
    rows.push_back({"register_set_at_another_pairs_builder_location_47", 47,
                    [](const DESIGN_GEN_FIT& d, int, int) {
                        const int reg = pellory_e2e_atom(d, "top|pack|2~reg");
                        FMAIN_LOCATION_CONSTRAINT constraint = *d.env()->get_design()->get_atom_location_constraint(reg);
                        constraint.set_locked_constraint(pellory_e2e_builder_location(d, pellory_e2e_atom(d, "top|pack|0~reg")),
                                                         FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
                        d.env()->get_design()->set_atom_location_constraint(reg, constraint);
                    },
                    [](const DESIGN_GEN_FIT& d, int, int) {
                        const FMAIN_LOCKED_CONSTRAINT at = pellory_e2e_builder_location(d, pellory_e2e_atom(d, "top|pack|0~reg"));
                        pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|2~reg"), at.get_x(), at.get_y(), at.get_sub_location());
                    }});
    rows.push_back({"chain_start_at_a_pairs_builder_location_14", 14,
                    [](const DESIGN_GEN_FIT& d, int, int) {
                        pellory_e2e_assign(d, d.carry_chain().front(),
                                           pellory_e2e_builder_location(d, pellory_e2e_atom(d, "top|pack|0~lut")));
                    },
                    [](const DESIGN_GEN_FIT& d, int, int) {
                        const FMAIN_LOCKED_CONSTRAINT at = pellory_e2e_builder_location(d, pellory_e2e_atom(d, "top|pack|0~lut"));
                        pellory_e2e_expect_at(d, d.carry_chain().front(), at.get_x(), at.get_y(), at.get_sub_location());
                    }});
    // A chain whose every layout runs into the LAB below, where a DDIO register of a group has
    // its location: the group takes the sites there the chain leaves it.  Also with regions, and
    // with two chain cells in regions as well.
    static const auto ddio_in_lab = [](const DESIGN_GEN_FIT& d, int x, int y) {
        std::set<std::pair<int, int>> labs;
        const int pin = d.ddio_registers().front().second;
        for (const auto& [reg, of] : d.ddio_registers())
            if (of == pin) {
                const DESIGN_GEN_FIT_LOCATION at = d.location_of(reg);
                labs.insert({at.x, at.y});
            }
        EXPECT_EQ(labs, (std::set<std::pair<int, int>>{{x, y}}));
    };
    // The chain starts in LAB (x, y) and the DDIO group is whole in the LAB below it.
    static const auto chain_here_and_ddio_below = [](const DESIGN_GEN_FIT& d, int x, int y) {
        const DESIGN_GEN_FIT_LOCATION start = d.location_of(d.carry_chain().front());
        EXPECT_EQ(std::make_pair(start.x, start.y), std::make_pair(x, y));
        ddio_in_lab(d, x, y - 1);
    };
    rows.push_back({"chain_start_above_a_lab_holding_a_ddio_register_14", 14,
                    [](const DESIGN_GEN_FIT& d, int x, int y) {
                        pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y));
                        pellory_e2e_assign(d, d.ddio_registers().front().first, FMAIN_LOCKED_CONSTRAINT(x, y - 1));
                    },
                    chain_here_and_ddio_below,
                    nullptr, 24});
    rows.push_back({"chain_start_and_a_ddio_register_in_one_lab_regions_61", 61,
                    [](const DESIGN_GEN_FIT& d, int x, int y) {
                        pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, y));
                        pellory_e2e_assign(d, d.ddio_registers().front().first, FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y - 1));
                    },
                    chain_here_and_ddio_below,
                    nullptr, 24});
    rows.push_back({"chain_cells_8_and_19_and_a_ddio_register_in_regions_47", 47,
                    [](const DESIGN_GEN_FIT& d, int x, int y) {
                        pellory_e2e_assign(d, d.carry_chain()[8], FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, y));
                        pellory_e2e_assign(d, d.carry_chain()[19], FMAIN_LOCKED_CONSTRAINT::make_region(x - 1, y - 1, x + 1, y - 1));
                        pellory_e2e_assign(d, d.ddio_registers().front().first, FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y - 1));
                    },
                    [](const DESIGN_GEN_FIT& d, int x, int y) {
                        const DESIGN_GEN_FIT_LOCATION cell = d.location_of(d.carry_chain()[19]);
                        EXPECT_EQ(std::make_pair(cell.x, cell.y), std::make_pair(x, y - 1));
                        ddio_in_lab(d, x, y - 1);
                    },
                    nullptr, 24});
    // A DDIO register on a LAB of the device's edge rows (whose register sites are of their own
    // element): its group goes there whole.
    rows.push_back({"ddio_register_on_an_edge_lab_14", 14,
                    [](const DESIGN_GEN_FIT& d, int x, int) {
                        pellory_e2e_assign(d, d.ddio_registers().front().first, FMAIN_LOCKED_CONSTRAINT(x, 1));
                    },
                    [](const DESIGN_GEN_FIT& d, int x, int) { ddio_in_lab(d, x, 1); }});
    rows.push_back({"ddio_register_in_a_region_of_an_edge_lab_61", 61,
                    [](const DESIGN_GEN_FIT& d, int x, int) {
                        pellory_e2e_assign(d, d.ddio_registers().front().first, FMAIN_LOCKED_CONSTRAINT::make_region(x, 2, x, 2));
                    },
                    [](const DESIGN_GEN_FIT& d, int x, int) { ddio_in_lab(d, x, 2); }});
    // Two exact locations no layout holds together: the node whose unit needs the place is named
    // at its own location.
    rows.push_back({"chain_start_whose_chain_needs_a_pairs_exact_location_14", 14,
                    [](const DESIGN_GEN_FIT& d, int x, int y) {
                        pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
                        pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~lut"), FMAIN_LOCKED_CONSTRAINT(x, y - 1, 0));
                    },
                    nullptr,
                    [](const DESIGN_GEN_FIT&, int x, int y) {
                        return "Can't place node \"top|adder|sum0\" at location " + FMAIN_LOCKED_CONSTRAINT(x, y, 0).get_descriptive_string() +
                               ", which node \"top|pack|0~lut\" at " + FMAIN_LOCKED_CONSTRAINT(x, y - 1, 0).get_descriptive_string() +
                               " takes";
                    },
                    40, 2, INT_MAX, "EFITCC_LOCATION_ASSIGNED_TWICE"});
    // The generator's LAB of three registers on three clocks, each register given one region of
    // two free LABs, one above the other: two go to one LAB, one to the other.
    for (const int family : {14, 61}) {
        CASE row{family == 14 ? "three_clocks_in_a_region_of_two_labs_14" : "three_clocks_in_a_region_of_two_labs_61", family,
                 [](const DESIGN_GEN_FIT& d, int x, int y) {
                     for (int c = 0; c < 3; ++c)
                         pellory_e2e_assign(d, pellory_e2e_atom(d, "top|domain" + std::to_string(c) + "|q"),
                                            FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y));
                 },
                 [](const DESIGN_GEN_FIT& d, int x, int y) {
                     std::map<int, int> per_lab;  // by Y
                     for (int c = 0; c < 3; ++c) {
                         const DESIGN_GEN_FIT_LOCATION at = d.location_of(pellory_e2e_atom(d, "top|domain" + std::to_string(c) + "|q"));
                         EXPECT_TRUE(at.x == x && (at.y == y || at.y == y - 1)) << c << " at " << at.x << "," << at.y << "," << at.z;
                         ++per_lab[at.y];
                     }
                     EXPECT_EQ(per_lab.size(), 2u);
                     pellory_e2e_expect_labs_within_limits(d);
                 }};
        row.request = [](DESIGN_GEN_FIT_REQUEST& request) { request.lab_with_three_clocks = true; };
        rows.push_back(row);
    }
    for (const CASE& c : rows) {
        SCOPED_TRACE(c.name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = c.family;
        request.carry_chain_length = c.chain_length;
        if (c.request != nullptr)
            c.request(request);
        E2E_FIT_DESIGN fitted(request);
        std::pair<int, int> lab(-1, -1);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + c.name, [&](DESIGN_GEN_FIT& design) {
            lab = pellory_e2e_free_lab(design, c.below, c.top);
            if (lab.first >= 0)
                c.assign(design, lab.first, lab.second);
        })) << fitted.error();
        ASSERT_GE(lab.first, 0) << "no free LAB";
        EXPECT_FALSE(fitted.run().internal_error) << fitted.run().error;
        if (c.error != nullptr) {
            EXPECT_FALSE(fitted.run().result);
            EXPECT_EQ(pellory_e2e_errors(capture),
                      std::vector<std::string>{c.error_name + ": " + c.error(fitted.design(), lab.first, lab.second)});
            continue;
        }
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        c.check(fitted.design(), lab.first, lab.second);
        pellory_e2e_expect_logic_elements_whole(fitted.design());
        pellory_e2e_expect_chain_in_order(fitted.design());
    }
    // A user pair, or a short chain, added between two fits in the LAB beside a DDIO input pin,
    // where the DDIO placement puts the pin's registers: each group of registers stays whole in
    // that LAB, which keeps room for it.
    struct DDIO_CASE
    {
        const char* name;
        int family;
        int chain_length;
        void (*assign)(const DESIGN_GEN_FIT& design, int x, int y);
    };
    // The LUT's location only: its register goes beside it, where the DDIO placement, which sees
    // the LUT's location alone, would put the group's first register.
    const auto pair = [](const DESIGN_GEN_FIT& d, int x, int y) {
        pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~lut"), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
    };
    const DDIO_CASE ddio_cases[] = {
        {"user_pair_beside_a_ddio_pin_14", 14, 4, pair},
        {"user_pair_beside_a_ddio_pin_15", 15, 4, pair},
        {"user_pair_beside_a_ddio_pin_17", 17, 4, pair},
        {"user_pair_beside_a_ddio_pin_47", 47, 4, pair},
        {"user_pair_beside_a_ddio_pin_53", 53, 4, pair},
        {"user_pair_beside_a_ddio_pin_61", 61, 4, pair},
        {"chain_beside_a_ddio_pin_at_n0_14", 14, 2,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y, 0));
         }},
        {"chain_beside_a_ddio_pin_at_n30_61", 61, 2,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_assign(d, d.carry_chain().front(), FMAIN_LOCKED_CONSTRAINT(x, y + 1, 30));
         }},
    };
    for (const DDIO_CASE& c : ddio_cases) {
        SCOPED_TRACE(c.name);
        DESIGN_GEN_FIT_REQUEST request;
        request.family = c.family;
        request.carry_chain_length = c.chain_length;
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + c.name)) << fitted.error();
        ASSERT_TRUE(fitted.run().result) << fitted.run().error;
        const auto [x, y] = pellory_e2e_ddio_lab(fitted.design());
        c.assign(fitted.design(), x, y);
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(fitted.refit(pellory_e2e_out + c.name + "_again")) << fitted.error();
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        const DESIGN_GEN_FIT& d = fitted.design();
        if (c.chain_length == 4)
            pellory_e2e_expect_at(d, pellory_e2e_atom(d, "top|pack|0~reg"), x, y, 1);
        pellory_e2e_expect_ddio_groups_whole_beside_their_pins(d);
        pellory_e2e_expect_logic_elements_whole(d);
        pellory_e2e_expect_chain_in_order(d);
    }
}

// A region on a logic cell holds the locations inside its bounds, -1 bounds open: the cell (a
// chain's first with its chain) goes wherever inside it its unit fits among what else is placed
// (a region over the DDIO registers' LABs included); a region with another negative bound holds
// no location.
TEST(PelloryE2e, ARegionOnALogicCellHoldsWhatItsBoundsSay)
{
    constexpr int GRID_EDGE = INT_MIN;  // the grid's last column or row
    struct CASE
    {
        const char* name;
        int family;
        bool chain_start;  // else the LUT of a LUT/register pair
        int x_min, y_min, x_max, y_max;
        int ddio_inputs = 2;
        bool refused = false;  // 298001
        const char* node = nullptr;  // the atom the region is on, when neither of the above
    };
    const CASE cases[] = {
        {"open_region_on_the_chain_start_14", 14, true, -1, -1, -1, -1},
        {"open_region_on_the_chain_start_47", 47, true, -1, -1, -1, -1},
        {"open_region_on_the_chain_start_61", 61, true, -1, -1, -1, -1},
        {"whole_grid_on_the_chain_start_14", 14, true, 0, 0, GRID_EDGE, GRID_EDGE},
        {"region_over_the_ddio_labs_on_the_chain_start_14", 14, true, 1, 1, 5, 5},
        {"region_over_the_ddio_labs_on_the_chain_start_47", 47, true, 1, 1, 5, 5},
        {"region_over_the_ddio_labs_on_the_chain_start_61", 61, true, 1, 1, 5, 5},
        {"region_open_below_on_the_chain_start_14", 14, true, -1, -1, 5, 5},
        {"column_above_the_ddio_labs_on_the_chain_start_61", 61, true, 1, 4, 1, 8},
        {"negative_y_min_on_a_lut_14", 14, false, -1, -5, -1, -1, 2, true},
        {"negative_lower_bounds_on_a_lut_47", 47, false, -2, -2, 5, 5, 2, true},
        {"negative_x_min_in_a_row_on_a_lut_61", 61, false, -2, 3, -1, 3, 2, true},
        {"negative_y_min_in_a_column_on_a_lut_14", 14, false, 3, -2, 3, 5, 2, true},
        {"negative_lower_bounds_on_the_chain_start_14", 14, true, -2, -2, 5, 5, 0, true},
        {"negative_x_min_on_the_chain_start_47", 47, true, -3, 2, 8, 8, 0, true},
        {"negative_y_min_on_the_chain_start_61", 61, true, 5, -4, 8, 8, 0, true},
        // The same on any other member of a chain.
        {"negative_y_min_in_a_column_on_a_chain_register_14", 14, false, 3, -2, 3, 5, 2, true, "top|adder|q0"},
        {"reversed_region_on_a_later_chain_register_14", 14, false, 10, 7, 5, 3, 2, true, "top|adder|q5"},
        {"region_above_the_grid_on_a_later_chain_cell_47", 47, false, 3, 400, 3, 405, 2, true, "top|adder|sum5"},
        {"negative_x_min_on_a_later_chain_cell_61", 61, false, -2, 3, 5, 5, 2, true, "top|adder|sum5"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = c.family;
        request.ddio_inputs = c.ddio_inputs;
        E2E_FIT_DESIGN fitted(request);
        int atom = -1;
        FMAIN_LOCKED_CONSTRAINT region = FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + c.name, [&](DESIGN_GEN_FIT& design) {
            const FITCC_DEVICE* device = design.env()->get_device();
            const auto bound = [](int value, int edge) { return value == GRID_EDGE ? edge : value; };
            region = FMAIN_LOCKED_CONSTRAINT::make_region(c.x_min, c.y_min, bound(c.x_max, device->get_nx() - 1),
                                                          bound(c.y_max, device->get_ny() - 1));
            atom = c.node != nullptr ? pellory_e2e_atom(design, c.node)
                   : c.chain_start   ? design.carry_chain().front()
                                     : pellory_e2e_atom(design, "top|pack|5~lut");
            pellory_e2e_assign(design, atom, region);
        })) << fitted.error();
        EXPECT_FALSE(fitted.run().internal_error) << fitted.run().error;
        const DESIGN_GEN_FIT& d = fitted.design();
        if (c.refused) {
            EXPECT_FALSE(fitted.run().result);
            EXPECT_EQ(pellory_e2e_errors(capture),
                      std::vector<std::string>{"EFITCC_LOCATION_DOES_NOT_EXIST: Can't place node \"" + d.name_of(atom) +
                                               "\" at location " + region.get_descriptive_string() +
                                               ", which does not exist in the device"});
            continue;
        }
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        const DESIGN_GEN_FIT_LOCATION at = d.location_of(atom);
        EXPECT_TRUE(at.gid >= 0 && region.contains(FMAIN_LOCKED_CONSTRAINT(at.x, at.y, at.z)))
            << "at " << at.x << "," << at.y << "," << at.z;
        pellory_e2e_expect_logic_elements_whole(d);
        pellory_e2e_expect_chain_in_order(d);
        pellory_e2e_expect_ddio_beside_pins(d);
    }
}

// Any set of user locations on logic cells that some layout holds fits, however the design's
// builder placed the units and whichever order the locations come in: given, reversed, split
// across a refit, or set as the atoms' whole constraints; a set no layout holds is refused naming
// the unit left without a place and the nodes whose units need its LAB.
TEST(PelloryE2e, AUserLocationSetThatALayoutHoldsFitsInAnyOrder)
{
    using LOCATIONS = std::vector<std::pair<std::string, FMAIN_LOCKED_CONSTRAINT>>;
    struct CASE
    {
        const char* name;
        int chain_length;
        int below;  // free LABs needed under the one at (x, y)
        LOCATIONS (*locations)(int x, int y);
        void (*check)(const DESIGN_GEN_FIT& design, int x, int y);
        std::string (*error)(const DESIGN_GEN_FIT& design, int x, int y) = nullptr;
        bool every_order = false;
    };
    static const auto pairs = [](int count, const FMAIN_LOCKED_CONSTRAINT& where) {
        LOCATIONS located;
        for (int i = 0; i < count; ++i)
            located.emplace_back("top|pack|" + std::to_string(i) + "~lut", where);
        return located;
    };
    // `count` pairs' LUTs and the chain's first cell, all at `where`.
    static const auto pairs_and_start = [](int count, const FMAIN_LOCKED_CONSTRAINT& where) {
        LOCATIONS located = pairs(count, where);
        located.emplace_back("top|adder|sum0", where);
        return located;
    };
    static const auto in_lab = [](const DESIGN_GEN_FIT& d, const std::string& name, int x, int y) {
        const DESIGN_GEN_FIT_LOCATION at = d.location_of(pellory_e2e_atom(d, name));
        EXPECT_TRUE(at.x == x && at.y == y) << name << " at " << at.x << "," << at.y << "," << at.z;
    };
    const CASE cases[] = {
        {"chain_cell_3_at_an_exact_location", 10, 1,
         [](int x, int y) { return LOCATIONS{{"top|adder|sum3", FMAIN_LOCKED_CONSTRAINT(x, y, 6)}}; },
         [](const DESIGN_GEN_FIT& d, int x, int y) { pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 0); },
         nullptr, true},
        {"chain_cell_20_at_an_exact_location", 40, 2,
         [](int x, int y) { return LOCATIONS{{"top|adder|sum20", FMAIN_LOCKED_CONSTRAINT(x, y - 1, 8)}}; },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 0);
             pellory_e2e_expect_at(d, d.carry_chain().back(), x, y - 2, 14);
         }},
        {"partial_locations_on_chain_cells_3_5_and_30", 40, 2,
         [](int x, int y) {
             return LOCATIONS{{"top|adder|sum3", FMAIN_LOCKED_CONSTRAINT(x, y)},
                              {"top|adder|sum5", FMAIN_LOCKED_CONSTRAINT(x, y)},
                              {"top|adder|sum30", FMAIN_LOCKED_CONSTRAINT(x, y - 1)}};
         },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             in_lab(d, "top|adder|sum5", x, y);
             in_lab(d, "top|adder|sum30", x, y - 1);
         }},
        // The pairs take seven logic elements of the LAB, the chain runs on into the LAB below.
        {"seven_pairs_and_a_chain_start_in_one_lab", 10, 1,
         [](int x, int y) { return pairs_and_start(7, FMAIN_LOCKED_CONSTRAINT(x, y)); },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             for (int i = 0; i < 7; ++i)
                 in_lab(d, "top|pack|" + std::to_string(i) + "~lut", x, y);
             in_lab(d, "top|adder|sum0", x, y);
             in_lab(d, "top|adder|sum9", x, y - 1);
         },
         nullptr, true},
        {"seven_pairs_and_a_chain_start_in_a_one_lab_region", 10, 1,
         [](int x, int y) { return pairs_and_start(7, FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, y)); },
         [](const DESIGN_GEN_FIT& d, int x, int y) { in_lab(d, "top|adder|sum9", x, y - 1); }},
        {"fifteen_pairs_and_a_two_cell_chain_in_one_lab", 2, 1,
         [](int x, int y) { return pairs_and_start(15, FMAIN_LOCKED_CONSTRAINT(x, y)); },
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             pellory_e2e_expect_at(d, d.carry_chain().front(), x, y, 30);
             pellory_e2e_expect_at(d, d.carry_chain().back(), x, y - 1, 0);
         }},
        // The chain's last cell too in the LAB: it and eight pairs need more than the LAB has.
        {"a_chain_and_eight_pairs_in_one_lab", 10, 1,
         [](int x, int y) {
             LOCATIONS located = pairs_and_start(8, FMAIN_LOCKED_CONSTRAINT(x, y));
             located.emplace_back("top|adder|sum9", FMAIN_LOCKED_CONSTRAINT(x, y));
             return located;
         },
         nullptr,
         [](const DESIGN_GEN_FIT& d, int x, int y) {
             // The last of the eight pairs is left without a place; the chain (with its last
             // cell's location, which keeps it in the LAB) and the others are named in the order
             // of their atoms.
             const std::string lab = FMAIN_LOCKED_CONSTRAINT(x, y).get_descriptive_string();
             std::vector<std::pair<int, std::string>> takers{{d.carry_chain().front(), "top|adder|sum0"}};
             for (int i = 0; i < 7; ++i) {
                 const std::string name = "top|pack|" + std::to_string(i) + "~lut";
                 takers.emplace_back(pellory_e2e_atom(d, name), name);
             }
             std::sort(takers.begin(), takers.end());
             std::string nodes;
             for (std::size_t i = 0; i < takers.size(); ++i)
                 nodes += std::string(i == 0 ? "" : i + 1 == takers.size() ? " and " : ", ") + "\"" + takers[i].second +
                          "\" at " + lab + (takers[i].second == "top|adder|sum0" ? " (with \"top|adder|sum9\" at " + lab + ")" : "");
             return "Can't place node \"top|pack|7~lut\" at location " + lab + ", which nodes " + nodes + " take";
         }},
    };
    enum WAY { GIVEN, REVERSED, SPLIT_ACROSS_A_REFIT, SET_WHOLE };
    const char* const way_names[] = {"given", "reversed", "split_across_a_refit", "set_whole"};
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    for (const CASE& c : cases)
        for (const int family : {14, 61})
            for (const WAY way : {GIVEN, REVERSED, SPLIT_ACROSS_A_REFIT, SET_WHOLE}) {
                if (way != GIVEN && !c.every_order)
                    continue;
                const std::string name = std::string(c.name) + "_" + way_names[way] + "_" + std::to_string(family);
                SCOPED_TRACE(name);
                auto capture = std::make_unique<MSG_TEST_CAPTURE>();
                DESIGN_GEN_FIT_REQUEST request;
                request.family = family;
                request.carry_chain_length = c.chain_length;
                E2E_FIT_DESIGN fitted(request);
                std::pair<int, int> lab(-1, -1);
                LOCATIONS later;
                const auto add = [&](DESIGN_GEN_FIT& design, const LOCATIONS& located) {
                    FITCC_DESIGN* fit = design.env()->get_design();
                    for (const auto& [atom_name, locked] : located) {
                        const int atom = pellory_e2e_atom(design, atom_name);
                        if (way == SET_WHOLE) {
                            FMAIN_LOCATION_CONSTRAINT whole = *fit->get_atom_location_constraint(atom);
                            whole.set_locked_constraint(locked, user);
                            fit->set_atom_location_constraint(atom, whole);
                        } else {
                            pellory_e2e_assign(design, atom, locked);
                        }
                    }
                };
                ASSERT_TRUE(fitted.fit(pellory_e2e_out + name, [&](DESIGN_GEN_FIT& design) {
                    lab = pellory_e2e_free_lab(design, c.below);
                    if (lab.first < 0)
                        return;
                    LOCATIONS located = c.locations(lab.first, lab.second);
                    if (way == REVERSED)
                        std::reverse(located.begin(), located.end());
                    if (way == SPLIT_ACROSS_A_REFIT) {
                        later.assign(located.begin() + static_cast<std::ptrdiff_t>(located.size() / 2), located.end());
                        located.erase(located.begin() + static_cast<std::ptrdiff_t>(located.size() / 2), located.end());
                    }
                    add(design, located);
                })) << fitted.error();
                ASSERT_GE(lab.first, 0) << "no free LAB";
                if (way == SPLIT_ACROSS_A_REFIT) {
                    add(fitted.design(), later);
                    capture.reset();
                    capture = std::make_unique<MSG_TEST_CAPTURE>();
                    ASSERT_TRUE(fitted.refit(pellory_e2e_out + name + "_again")) << fitted.error();
                }
                EXPECT_FALSE(fitted.run().internal_error) << fitted.run().error;
                const DESIGN_GEN_FIT& d = fitted.design();
                if (c.error != nullptr) {
                    EXPECT_FALSE(fitted.run().result);
                    EXPECT_EQ(pellory_e2e_errors(*capture),
                              std::vector<std::string>{"EFITCC_LOCATION_ASSIGNED_TWICE: " + c.error(d, lab.first, lab.second)});
                    continue;
                }
                EXPECT_TRUE(fitted.run().result) << fitted.run().error;
                EXPECT_EQ(pellory_e2e_errors(*capture), std::vector<std::string>{});
                for (const auto& [atom_name, locked] : c.locations(lab.first, lab.second)) {
                    const DESIGN_GEN_FIT_LOCATION at = d.location_of(pellory_e2e_atom(d, atom_name));
                    EXPECT_TRUE(locked.contains(FMAIN_LOCKED_CONSTRAINT(at.x, at.y, at.z))) << atom_name;
                }
                c.check(d, lab.first, lab.second);
                pellory_e2e_expect_logic_elements_whole(d);
                pellory_e2e_expect_chain_in_order(d);
                pellory_e2e_expect_ddio_groups_whole_beside_their_pins(d);
            }
}

// Sets that a legal layout holds at fixed places of the generator's devices, with the registers'
// control signals of the callers' shape: each fits, every atom inside its user location, the
// chain in order, the LABs within their limits.
TEST(PelloryE2e, SetsALayoutHoldsOnTheMiddleLabsFit)
{
    using LOCATIONS = std::vector<std::pair<std::string, FMAIN_LOCKED_CONSTRAINT>>;
    struct CASE
    {
        const char* name;
        DESIGN_GEN_FIT_REQUEST request;
        LOCATIONS (*locations)();
        // Control signals the registers take besides the generator's clock (may be null).
        void (*signals)(DESIGN_GEN_FIT& design);
    };
    const auto request = [](int family, int pairs, int chain, int ddio, bool three_clocks) {
        DESIGN_GEN_FIT_REQUEST r;
        r.family = family;
        r.packed_registers = pairs;
        r.carry_chain_length = chain;
        r.ddio_inputs = ddio;
        r.rams = 0;
        r.device_groups_per_width = 3;  // 52 columns of pads: the core's LABs reach X 52
        r.lab_with_three_clocks = three_clocks;
        return r;
    };
    const CASE cases[] = {
        // 24 pairs, a five-cell chain and a DDIO group in a region of two LABs, one above the other.
        {"pairs_a_chain_and_a_ddio_group_in_a_region_of_two_labs_47", request(47, 24, 5, 1, false),
         [] {
             const FMAIN_LOCKED_CONSTRAINT region = FMAIN_LOCKED_CONSTRAINT::make_region(52, 2, 52, 3);
             LOCATIONS located;
             for (int i = 0; i < 24; ++i)
                 located.emplace_back("top|pack|" + std::to_string(i) + "~lut", region);
             located.emplace_back("top|adder|sum0", region);
             located.emplace_back("top|ddr_in0|hi", region);
             return located;
         },
         nullptr},
        // The middle LABs X27..28 Y5..6: six pairs, a 17-cell chain held in X27 Y6 by its cell 13,
        // a DDIO group and three lone registers each on a clock of its own, the pairs' registers on
        // five profiles of clock, enable and clear.
        {"pairs_a_chain_a_ddio_group_and_three_clock_domains_in_the_middle_labs_14", request(14, 24, 17, 1, true),
         [] {
             const FMAIN_LOCKED_CONSTRAINT region = FMAIN_LOCKED_CONSTRAINT::make_region(27, 5, 28, 6);
             LOCATIONS located;
             for (int i = 0; i < 6; ++i)
                 located.emplace_back("top|pack|" + std::to_string(i) + (i % 2 == 0 ? "~lut" : "~reg"),
                                      i < 2 ? FMAIN_LOCKED_CONSTRAINT(27 + i % 2, 5) : region);
             located.emplace_back("top|adder|sum13", FMAIN_LOCKED_CONSTRAINT(27, 6));
             located.emplace_back("top|ddr_in0|lo", region);
             for (int c = 0; c < 3; ++c)
                 located.emplace_back("top|domain" + std::to_string(c) + "|q", region);
             return located;
         },
         [](DESIGN_GEN_FIT& design) {
             CDB_ATOM_NETLIST* netlist = design.netlist();
             const auto out = [&](const std::string& name) {
                 return netlist->get_atom_node(pellory_e2e_atom(design, name))->get_oterms()[0].get();
             };
             const auto in = [&](const std::string& name, int port) {
                 CDB_ATOM_NODE* atom = netlist->get_atom_node(pellory_e2e_atom(design, name));
                 CDB_ATOM_ITERM* term = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
                 return term != nullptr ? term : CDB_ATOM_NETLIST_BUILDER::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(port));
             };
             // Profiles: the generator's clock alone; with enable a; with enable b; with clear a;
             // with enable a and clear a.
             const std::string a = "top|pack|23~lut";
             const std::string b = "top|pack|22~lut";
             for (int i = 0; i < 6; ++i) {
                 const std::string reg = "top|pack|" + std::to_string(i) + "~reg";
                 const int profile = i % 5;
                 if (profile == 1 || profile == 4)
                     out(a)->insert_fanout(in(reg, 8));
                 if (profile == 2)
                     out(b)->insert_fanout(in(reg, 8));
                 if (profile == 3 || profile == 4)
                     out(a)->insert_fanout(in(reg, 6));
             }
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_TEST_CAPTURE capture;
        E2E_FIT_DESIGN fitted(c.request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + c.name, [&](DESIGN_GEN_FIT& design) {
            if (c.signals != nullptr)
                c.signals(design);
            for (const auto& [atom_name, locked] : c.locations()) {
                const int atom = pellory_e2e_atom(design, atom_name);
                ASSERT_GE(atom, 0) << atom_name;
                FITCC_DESIGN* fit = design.env()->get_design();
                FMAIN_LOCATION_CONSTRAINT whole = *fit->get_atom_location_constraint(atom);
                whole.set_locked_constraint(locked, FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
                fit->set_atom_location_constraint(atom, whole);
            }
        })) << fitted.error();
        EXPECT_FALSE(fitted.run().internal_error) << fitted.run().error;
        EXPECT_TRUE(fitted.run().result) << ::testing::PrintToString(pellory_e2e_errors(capture));
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        if (!fitted.run().result)
            continue;
        const DESIGN_GEN_FIT& d = fitted.design();
        for (const auto& [atom_name, locked] : c.locations()) {
            const DESIGN_GEN_FIT_LOCATION at = d.location_of(pellory_e2e_atom(d, atom_name));
            EXPECT_TRUE(locked.contains(FMAIN_LOCKED_CONSTRAINT(at.x, at.y, at.z))) << atom_name;
        }
        pellory_e2e_expect_logic_elements_whole(d);
        pellory_e2e_expect_chain_in_order(d);
        pellory_e2e_expect_labs_within_limits(d);
        // A DDIO group with a user location in the core: whole, in one LAB.
        std::set<std::pair<int, int>> ddio_labs;
        for (const auto& [reg, pin] : d.ddio_registers())
            ddio_labs.insert({d.location_of(reg).x, d.location_of(reg).y});
        EXPECT_EQ(ddio_labs.size(), 1u);
    }
}

// A user location added through the design between two fits counts in the second: one the
// device lacks fails the refit naming the pin, a legal one moves the LUT and its register.
TEST(PelloryE2e, AUserLocationAddedBetweenFitsCountsInTheRefit)
{
    struct CASE
    {
        const char* name;
        int family;
        bool legal;  // a LUT to a free LAB; else the clock pin to X999 Y999 N0
        // Then fitted, and the location removed through the design before a third fit, which
        // must not see it.
        bool removed = false;
    };
    const CASE cases[] = {{"refit_nowhere_14", 14, false},
                          {"refit_nowhere_61", 61, false},
                          {"refit_lut_moved_14", 14, true},
                          {"refit_lut_moved_61", 61, true},
                          {"refit_nowhere_removed_14", 14, false, true},
                          {"refit_lut_moved_removed_61", 61, true, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        DESIGN_GEN_FIT_REQUEST request;
        request.family = c.family;
        E2E_FIT_DESIGN fitted(request);
        {
            MSG_TEST_CAPTURE capture;
            ASSERT_TRUE(fitted.fit(pellory_e2e_out + c.name)) << fitted.error();
            ASSERT_TRUE(fitted.run().result) << fitted.run().error;
        }
        const DESIGN_GEN_FIT& design = fitted.design();
        const std::pair<int, int> lab = pellory_e2e_free_lab(design, 0);
        ASSERT_GE(lab.first, 0);
        const int lut = pellory_e2e_atom(design, "top|pack|0~lut");
        const int moved = c.legal ? lut : pellory_e2e_atom(design, "top|clk");
        const FMAIN_LOCKED_CONSTRAINT to =
            c.legal ? FMAIN_LOCKED_CONSTRAINT(lab.first, lab.second, 4) : FMAIN_LOCKED_CONSTRAINT(999, 999, 0);
        pellory_e2e_assign(design, moved, to);
        if (c.removed) {
            {
                MSG_TEST_CAPTURE capture;
                ASSERT_TRUE(fitted.refit(pellory_e2e_out + c.name + "_placed")) << fitted.error();
                ASSERT_EQ(fitted.run().result, c.legal) << fitted.run().error;
            }
            // The only removal the design offers: the constraint without the user's location.
            FITCC_DESIGN* fit = design.env()->get_design();
            FMAIN_LOCATION_CONSTRAINT without = *fit->get_atom_location_constraint(moved);
            without.remove_locked_constraint(FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
            fit->set_atom_location_constraint(moved, without);
            MSG_TEST_CAPTURE capture;
            ASSERT_TRUE(fitted.refit(pellory_e2e_out + c.name + "_again")) << fitted.error();
            EXPECT_TRUE(fitted.run().result) << fitted.run().error;
            EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
            const DESIGN_GEN_FIT_LOCATION at = design.location_of(moved);
            EXPECT_FALSE(at.x == to.get_x() && at.y == to.get_y() && at.z == to.get_sub_location());
            EXPECT_EQ(fit->get_atom_location_constraint(moved)->get_locked_constraint(
                          FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT)),
                      nullptr);
            continue;
        }
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(fitted.refit(pellory_e2e_out + c.name + "_again")) << fitted.error();
        EXPECT_EQ(fitted.run().result, c.legal) << fitted.run().error;
        EXPECT_FALSE(fitted.run().internal_error) << fitted.run().error;
        if (!c.legal) {
            EXPECT_EQ(pellory_e2e_errors(capture),
                      std::vector<std::string>{"EFITCC_LOCATION_DOES_NOT_EXIST: Can't place node \"top|clk\" at location "
                                               "X999_Y999_N0, which does not exist in the device"});
            continue;
        }
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        pellory_e2e_expect_at(design, lut, lab.first, lab.second, 4);
        pellory_e2e_expect_at(design, pellory_e2e_atom(design, "top|pack|0~reg"), lab.first, lab.second, 5);
        pellory_e2e_expect_chain_in_order(design);
    }
}

// A DQ group's pin whose input feeds logic-element DDIO registers (the normal DDR case of these
// families) stays on one of its group's DQ pads: the DDIO placement after the DQ placement
// does not move it, and its registers go to the LAB beside it.
TEST(PelloryE2e, ADqPinFeedingDdioRegistersStaysInItsGroup)
{
    for (const int family : {14, 15, 17, 47, 53}) {
        const std::string name = "dq_group_onto_register_pin_" + std::to_string(family);
        SCOPED_TRACE(name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = family;
        request.dq_group_onto_register_pin = true;
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + name)) << fitted.error();
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
        pellory_e2e_expect_dq_groups_in_their_bins(fitted.design());
        pellory_e2e_expect_ddio_beside_pins(fitted.design());
    }
}

TEST(PelloryE2e, RefusedDesignsEndWithTheirMessagesAndNothingCrashes)
{
    struct CASE
    {
        const char* name;
        int family;
        void (*refuse)(DESIGN_GEN_FIT_REQUEST& request);
        bool result;
        bool internal_error;
        std::string message;  // a posted message (top level) or the internal error's text
        std::string detail;   // a message under it: its name and a part of its text
        // A fit refused with one report (`message`, a part of its text), not ended: an error,
        // or, for a compile that lacks what the plug-in needs, a non-fatal internal error
        // naming what is missing.
        bool one_report = false;
    };
    const CASE cases[] = {
        // The placement's summary error, then the device-capacity error under it.
        {"too_many_x9_groups", 14, [](DESIGN_GEN_FIT_REQUEST& request) { request.extra_x9_group = true; }, false,
         false, "EFHULM_DQ_PLACEMENT_OP_ERROR",
         "EFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR: There are 3 x9 DQ groups in the design, but only 2"},
        // Family 61's DQS group placement checks the device's groups the same way.
        {"too_many_x9_groups_61", 61, [](DESIGN_GEN_FIT_REQUEST& request) { request.extra_x9_group = true; }, false,
         false, "EFHULM_DQ_PLACEMENT_OP_ERROR",
         "EFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR: There are 3 x9 DQ groups in the design, but only 2"},
        // Three registers on three clocks at exact locations in one LAB: no placement keeps the
        // LAB's limits, and the placement refuses them naming the registers and the limit.
        {"lab_with_three_clocks", 14, [](DESIGN_GEN_FIT_REQUEST& request) { request.lab_with_three_clocks = true; },
         false, false,
         "Can't place node \"top|domain2|q\" at location X4_Y3_N5: no placement keeps the limits of its LAB together "
         "with nodes \"top|domain0|q\" at X4_Y3_N1 and \"top|domain1|q\" at X4_Y3_N3 (LAB at location X_4_Y_3 has 3 "
         "clk signals, but only 2 are allowed.)",
         "", true},
        // The same LAB beside the I/O ring, its registers in DDIO register sites.
        {"lab_with_three_clocks_beside_io", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) {
             request.lab_with_three_clocks = true;
             request.three_clock_lab_beside_io = true;
         },
         false, false, "LAB at location X_", "", true},
        // The pin check lists the pin as information; the fit itself goes on.
        {"migration_forbids_a_pin", 14, [](DESIGN_GEN_FIT_REQUEST& request) { request.migration_forbidden_pin = true; },
         true, false, "IFHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS", "IFHULM_FHULM_MIGRATION_PIN_NAME_SUB: Pin PIN_"},
        // A DQ group's pin with a current strength or I/O standard outside its enumeration:
        // the pin and the value are named, whatever the family.
        {"dq_strength_18", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) {
             request.mistaken_pin = 1;
             request.mistaken_current_strength = 18;
         },
         false, false, "Pin top|ddr_x9_0_dq0 has current strength 18, which is none of the device's", "", true},
        {"dqs_standard_0", 14, [](DESIGN_GEN_FIT_REQUEST& request) { request.mistaken_io_standard = 0; }, false,
         false, "Pin top|ddr_x9_0_dqs has I/O standard 0, which is none of the device's", "", true},
        {"dqs_strength_0_61", 61, [](DESIGN_GEN_FIT_REQUEST& request) { request.mistaken_current_strength = 0; },
         false, false, "Pin top|ddr_x9_0_dqs has current strength 0, which is none of the device's", "", true},
        {"dq_standard_123_61", 61,
         [](DESIGN_GEN_FIT_REQUEST& request) {
             request.mistaken_pin = 1;
             request.mistaken_io_standard = 123;
         },
         false, false, "Pin top|ddr_x9_0_dq0 has I/O standard 123, which is none of the device's", "", true},
        // A DQ or DQS pin located where the device has no location.
        {"dq_off_the_device", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) {
             request.mistaken_pin = 1;
             request.mistaken_location = true;
         },
         false, false, "EFHULM_DQ_PLACEMENT_OP_ERROR",
         "EFHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR: The assigned location"},
        // The DQS pin's error lists the legal DQS locations, as for any location that is not one.
        {"dqs_off_the_device", 14, [](DESIGN_GEN_FIT_REQUEST& request) { request.mistaken_location = true; }, false,
         false, "EFHULM_DQ_PLACEMENT_OP_ERROR", "IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO: X"},
        {"dqs_off_the_device_47", 47, [](DESIGN_GEN_FIT_REQUEST& request) { request.mistaken_location = true; },
         false, false, "EFHULM_DQ_PLACEMENT_OP_ERROR", "IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO: X"},
        {"dq_off_the_device_61", 61,
         [](DESIGN_GEN_FIT_REQUEST& request) {
             request.mistaken_pin = 1;
             request.mistaken_location = true;
         },
         false, false, "EFHULM_DQ_PLACEMENT_OP_ERROR",
         "EFHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR: The assigned location"},
        {"dqs_off_the_device_61", 61, [](DESIGN_GEN_FIT_REQUEST& request) { request.mistaken_location = true; },
         false, false, "EFHULM_DQ_PLACEMENT_OP_ERROR", "IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO: X"},
        // A DQ_GROUP assignment onto a pin whose input buffer feeds a core register, not a DDIO
        // input register: the pin is named, as any pin of a group without one is, and the fit
        // goes on.
        {"dq_group_onto_register_pin_61", 61,
         [](DESIGN_GEN_FIT_REQUEST& request) { request.dq_group_onto_register_pin = true; }, true, false,
         "WFHULM_DQ_PLACEMENT_OP_WARNING",
         "WFHULM_DQ_PIN_NO_CONNECTED_TO_DDIO: DQS/DQ/DM Pin \"top|ddr_in0\" is a \"input\" pin but is not "
         "connected to any \"DDIO Input node\" node."},
        // Compiles that lack what the plug-in reads of them.
        {"lacks_lab_element", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) { request.lacks = DESIGN_GEN_FIT_LACKS_LAB_ELEMENT; }, false, false,
         "no element description of the LAB (DEV_ELEMENT_LAB)", "", true},
        {"lacks_ddio_register_sites", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) { request.lacks = DESIGN_GEN_FIT_LACKS_DDIO_REGISTER_SITES; }, false,
         false,
         "The LAB at X1 Y1, in the rings beside the I/O ring, has a site of element 517 (LE_FF) at "
         "sub-location 1",
         "", true},
        {"lacks_memory_pin_settings", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) { request.lacks = DESIGN_GEN_FIT_LACKS_MEMORY_PIN_SETTINGS; }, false,
         false, "pin top|ddr_x9_0_dqs has no CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN setting", "", true},
        // Family 61's DQ placement reads the I/O standard of the group's pins.
        {"lacks_memory_pin_settings_61", 61,
         [](DESIGN_GEN_FIT_REQUEST& request) { request.lacks = DESIGN_GEN_FIT_LACKS_MEMORY_PIN_SETTINGS; }, false,
         false, "pin top|ddr_x9_0_dqs has no CGA_ENUM_IO_STANDARD setting", "", true},
        // The main families' DQ placement reads every pin's delay chain setting.
        // A pin fixed where no pad is has the termination of every output buffer looked at.
        {"lacks_output_buffer_settings", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) {
             request.lacks = DESIGN_GEN_FIT_LACKS_OUTPUT_BUFFER_SETTINGS;
             request.mistaken_location = true;
         },
         false, false, "output buffer of pin top|ddr_x9_0_dqs has no CGA_ENUM_OCT_TYPE setting", "", true},
        {"lacks_clock_pin_settings", 14,
         [](DESIGN_GEN_FIT_REQUEST& request) { request.lacks = DESIGN_GEN_FIT_LACKS_CLOCK_PIN_SETTINGS; }, false,
         false, "pin top|clk has no CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN setting", "", true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = c.family;
        c.refuse(request);
        std::filesystem::remove(pellory_e2e_out + c.name + "/top.post_fit_error");
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + c.name)) << fitted.error();
        EXPECT_EQ(fitted.run().result, c.result) << fitted.run().error;
        EXPECT_EQ(fitted.run().internal_error, c.internal_error) << fitted.run().error;
        pellory_e2e_expect_ids(capture);
        if (c.one_report) {
            std::vector<std::string> reports;
            for (const MSG_TEST_RECORD& record : capture.messages())
                if (record.kind == MSG_TEST_INTERNAL_ERROR || record.kind == MSG_TEST_ERROR)
                    reports.push_back(record.text);
            ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
            EXPECT_NE(reports[0].find(c.message), std::string::npos) << reports[0];
            continue;
        }
        if (c.internal_error) {
            EXPECT_NE(fitted.run().error.find(c.message), std::string::npos) << fitted.run().error;
            // The atom netlist of the refused fit, beside the case's other files.
            EXPECT_TRUE(std::filesystem::exists(pellory_e2e_out + c.name + "/top.post_fit_error"));
            continue;
        }
        const std::vector<std::string> posted = pellory_e2e_posted(capture);
        EXPECT_NE(std::find(posted.begin(), posted.end(), c.message), posted.end()) << ::testing::PrintToString(posted);
        bool detailed = false;
        for (const MSG_TEST_RECORD& record : capture.messages()) {
            EXPECT_NE(record.kind, MSG_TEST_INTERNAL_ERROR) << record.text;
            detailed = detailed || (record.kind != MSG_TEST_DEBUG && record.depth > 0 &&
                                    (record.name + ": " + record.text).rfind(c.detail, 0) == 0);
        }
        EXPECT_TRUE(detailed) << c.detail;
    }
}

// A pin the user assigned where it cannot go fails the fit with one error naming the pin and
// the location, for the main families and family 61 alike; nothing is placed.
TEST(PelloryE2e, AUserLocationThatCannotTakeThePinFailsTheFitNamingBoth)
{
    struct CASE
    {
        const char* name;
        int family;
        DESIGN_GEN_FIT_WRONG_LOCATION wrong;
        std::string error;  // the posted error: "<name>: <text>", a regular expression
        std::string summary = "";  // the error that it is under, when there is one
        void (*assign)(const DESIGN_GEN_FIT& design) = nullptr;  // a user location added after install
    };
    // A DQS pin at sub-location -7 of a DQS pad's column: no location, not the column.
    const auto dqs_below = [](const DESIGN_GEN_FIT& d) {
        pellory_e2e_assign(d, d.dq_groups()[0].dqs_atom, FMAIN_LOCKED_CONSTRAINT(1, 0, -7));
    };
    const std::string below = "EFITCC_LOCATION_DOES_NOT_EXIST: Can't place node \"[^\"]+\" at location X1_Y0, "
                              "sub-location -7, which does not exist in the device";
    const CASE cases[] = {
        {"pin_on_taken_pad", 14, DESIGN_GEN_FIT_LOCATION_TAKEN_PAD,
         "EFITCC_LOCATION_ASSIGNED_TWICE: Can't place node \"top\\|misplaced\" at location X[0-9]+_Y0_N[0-9]+, "
         "which node \"top\\|clk\" takes"},
        {"pin_on_lab_site", 14, DESIGN_GEN_FIT_LOCATION_LAB_SITE,
         "EFITCC_LOCATION_ILLEGAL_FOR_NODE: Can't place node \"top\\|misplaced\" at location X1_Y1_N0, which "
         "cannot hold a node of its kind"},
        {"pin_nowhere", 14, DESIGN_GEN_FIT_LOCATION_NOWHERE,
         "EFITCC_LOCATION_DOES_NOT_EXIST: Can't place node \"top\\|misplaced\" at location X[0-9]+_Y0_N0, which "
         "does not exist in the device"},
        {"pin_on_taken_pad_61", 61, DESIGN_GEN_FIT_LOCATION_TAKEN_PAD,
         "EFITCC_LOCATION_ASSIGNED_TWICE: Can't place node \"top\\|misplaced\" at location X[0-9]+_Y0_N[0-9]+, "
         "which node \"top\\|clk\" takes"},
        // Family 61's memory interface placement finds the PHY clock buffer's one site taken: its
        // summary error says which pin takes which site.
        {"pin_on_the_phy_clock_buffer_61", 61, DESIGN_GEN_FIT_LOCATION_PHY_CLOCK_BUFFER,
         "EFITCC_LOCATION_ASSIGNED_TWICE: Can't place node \"top\\|ddr_phy\\|clkbuf\" at location X0_Y0_N0, which "
         "node \"top\\|misplaced\" takes",
         "EFHULM_DQ_PLACEMENT_OP_ERROR: dovmemphy pin placement was unsuccessful"},
        {"dqs_at_sub_location_minus_7_61", 61, DESIGN_GEN_FIT_LOCATION_RIGHT, below, "", dqs_below},
        // A LUT on the PHY clock buffer's site: the site cannot hold it, whatever else goes there.
        {"lut_on_the_phy_clock_buffer_61", 61, DESIGN_GEN_FIT_LOCATION_RIGHT,
         "EFITCC_LOCATION_ILLEGAL_FOR_NODE: Can't place node \"top\\|pack\\|0~lut\" at location X0_Y0_N0, which "
         "cannot hold a node of its kind",
         "",
         [](const DESIGN_GEN_FIT& d) {
             pellory_e2e_assign(d, pellory_e2e_atom(d, "top|pack|0~lut"), FMAIN_LOCKED_CONSTRAINT(0, 0, 0));
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.family = c.family;
        request.wrong_location = c.wrong;
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(pellory_e2e_out + c.name, [&](DESIGN_GEN_FIT& design) {
            if (c.assign != nullptr)
                c.assign(design);
        })) << fitted.error();
        EXPECT_FALSE(fitted.run().result);
        EXPECT_FALSE(fitted.run().internal_error) << fitted.run().error;
        const std::vector<std::string> errors = pellory_e2e_errors(capture);
        ASSERT_EQ(errors.size(), c.summary.empty() ? 1u : 2u) << ::testing::PrintToString(errors);
        if (!c.summary.empty()) {
            EXPECT_EQ(errors[0], c.summary);
        }
        EXPECT_TRUE(std::regex_match(errors.back(), std::regex(c.error))) << errors.back();
        pellory_e2e_expect_ids(capture);
        for (const int atom : fitted.io_atoms())
            EXPECT_EQ(fitted.design().location_of(atom).gid, -1) << fitted.design().name_of(atom);
    }
}

// Device data of another pin count than the part's is refused as it is installed, with both
// counts named: no device of the part could be made from it.
TEST(PelloryE2e, DeviceDataOfAnotherPinCountThanThePartsIsRefusedWithBothCounts)
{
    DESIGN_GEN_FIT_REQUEST request;
    request.lacks = DESIGN_GEN_FIT_LACKS_PACKAGE_PIN;
    E2E_FIT_DESIGN fitted(request);
    EXPECT_FALSE(fitted.fit(pellory_e2e_out + "lacks_package_pin"));
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(fitted.error(), counts, std::regex("has ([0-9]+) package pins, the part ([0-9]+): "
                                                                     "no device of the part could be made from it")))
        << fitted.error();
    EXPECT_EQ(std::stoi(counts[2]), std::stoi(counts[1]) + 1) << fitted.error();
    EXPECT_FALSE(fitted.run().called);
}

// With the DDIO placement switched off (in the INI file that TORVANE_INI names), nothing reads
// the LAB's element description or the kinds of the sites beside the I/O ring: a compile
// without them fits.  The switches are read once per process: the case needs a process of its
// own (as each case has under CTest), and says so when an earlier case ran in it.
TEST(PelloryE2e, WithoutTheDdioPlacementACompileNeedsNoLabDescriptionNorDdioRegisterSites)
{
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    for (int suite = 0; suite < tests.total_test_suite_count(); ++suite)
        for (int i = 0; i < tests.GetTestSuite(suite)->total_test_count(); ++i) {
            const ::testing::TestInfo* other = tests.GetTestSuite(suite)->GetTestInfo(i);
            if (other != tests.current_test_info() && other->result()->start_timestamp() != 0)
                GTEST_SKIP() << other->name() << " ran in this process and read the switches; run this case alone";
        }
    const std::string folder = pellory_e2e_out + "ddio_placement_off";
    std::filesystem::create_directories(folder);
    const std::string ini = folder + "/torvane.ini";
    std::ofstream(ini, std::ios::trunc) << "fhulm_ddio_place_op_skip = on\n";
    ASSERT_EQ(setenv("TORVANE_INI", ini.c_str(), 1), 0);
    for (const DESIGN_GEN_FIT_LACK lack :
         {DESIGN_GEN_FIT_LACKS_LAB_ELEMENT, DESIGN_GEN_FIT_LACKS_DDIO_REGISTER_SITES}) {
        SCOPED_TRACE(lack);
        MSG_TEST_CAPTURE capture;
        DESIGN_GEN_FIT_REQUEST request;
        request.lacks = lack;
        E2E_FIT_DESIGN fitted(request);
        ASSERT_TRUE(fitted.fit(folder + "/lack_" + std::to_string(lack))) << fitted.error();
        EXPECT_TRUE(fitted.run().result) << fitted.run().error;
        EXPECT_EQ(pellory_e2e_errors(capture), std::vector<std::string>{});
    }
}

// A run as the superuser loads no plug-in another user controls: a copy of the module in a
// folder of another user is refused with why, and nothing of it is called.
TEST(PelloryE2e, TheSuperuserLoadsNoPluginAnotherUserControls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's module to be refused";
    DESIGN_GEN_FIT_REQUEST request;
    std::string error;
    const std::unique_ptr<DESIGN_GEN_FIT> design = DESIGN_GEN_FIT::generate(request, &error);
    ASSERT_NE(design, nullptr) << error;
    ASSERT_TRUE(design->install(&error)) << error;
    const std::string folder = std::string(E2E_OUTPUT_DIR) + "/pellory/plugin_of_another_user";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
    const std::string module = folder + "/libpellory.so";
    std::filesystem::copy_file(E2E_PELLORY_MODULE, module);
    const FITCC_PLUGIN_RUN run = fitcc_run_fitter_plugin(module, design->facade());
    EXPECT_FALSE(run.called);
    EXPECT_NE(run.error.find("cannot load the fitter plug-in " + module + ": the folder " + folder +
                             " belongs to user 4242"),
              std::string::npos)
        << run.error;
    EXPECT_NE(run.error.find("run as user 4242"), std::string::npos) << run.error;
    std::filesystem::remove_all(folder);
}

}  // namespace

// A fit held at namespace scope is destroyed after the suite's tables that its install and fit
// made; leaving it installed to static destruction must not touch them once gone.
std::unique_ptr<DESIGN_GEN_FIT> pellory_e2e_fit_left_to_exit;

TEST(PelloryE2e, AFitLeftInstalledInAStaticEndsTheProcessCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DESIGN_GEN_FIT_REQUEST request;
            request.family = 14;
            std::string error;
            pellory_e2e_fit_left_to_exit = DESIGN_GEN_FIT::generate(request, &error);
            if (pellory_e2e_fit_left_to_exit == nullptr || !pellory_e2e_fit_left_to_exit->install(&error))
                std::_Exit(2);
            if (!fitcc_run_fitter_plugin(E2E_PELLORY_MODULE, pellory_e2e_fit_left_to_exit->facade()).result)
                std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
