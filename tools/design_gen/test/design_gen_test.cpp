// The design generator: the same bytes twice, every kind of the family present, every route on
// the die's graph from the driver to its sinks, the sizes, the changes and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cdb_re_netlist.h"
#include "design_gen.h"
#include "dev_part_manager.h"
#include "dygr_die_builder.h"

namespace
{
DESIGN_GEN_REQUEST request_of(int part, std::int64_t atoms)
{
    DESIGN_GEN_REQUEST request;
    std::string error;
    EXPECT_TRUE(design_gen_request_for_size(part, atoms, &request, &error)) << error;
    return request;
}

std::unique_ptr<DESIGN_GEN_DESIGN> build(const DESIGN_GEN_REQUEST& request)
{
    std::string error;
    auto design = design_gen_build(request, &error);
    EXPECT_TRUE(design != nullptr) << error;
    return design;
}

// Every part the generator takes, one per family.
TEST(DesignGenParts, OnePartPerFamilyOfTheThreeGroups)
{
    const std::vector<int> parts = design_gen_parts();
    std::set<int> families;
    for (int part : parts)
        families.insert(DEV_PART_MANAGER::get_family_of(DEV_PART_MANAGER::get_device_of(part)));
    EXPECT_EQ(families, (std::set<int>{7, 8, 9, 12, 14, 15, 17, 18, 45, 47, 51, 53, 54, 55, 61}));
}

TEST(DesignGenBuild, SameRequestGivesTheSameBytesAndAnotherSeedOthers)
{
    const int part = design_gen_parts().front();
    DESIGN_GEN_REQUEST request = request_of(part, 3000);
    auto first = build(request);
    auto second = build(request);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->serialize(), second->serialize());
    request.seed = 2;
    auto third = build(request);
    ASSERT_TRUE(third);
    EXPECT_NE(first->serialize(), third->serialize());
}

// For every part: each kind the family has is present in the asked number, each kind it lacks
// absent, and every net's route is a tree on the die's fan-out graph from the driver's output
// pin to one input pin per sink.
TEST(DesignGenBuild, EveryKindPresentAndEveryRouteOnTheDie)
{
    for (int part : design_gen_parts())
    {
        SCOPED_TRACE("part " + std::to_string(part));
        const DESIGN_GEN_REQUEST request = request_of(part, 2000);
        auto design = build(request);
        ASSERT_TRUE(design);
        std::int64_t total = 0;
        for (int k = 0; k < DESIGN_GEN_KIND_COUNT; ++k)
        {
            const auto kind = static_cast<DESIGN_GEN_KIND>(k);
            EXPECT_EQ(design->get_atom_count(kind), request.counts[static_cast<std::size_t>(k)]) << design_gen_kind_name(kind);
            total += request.counts[static_cast<std::size_t>(k)];
        }
        EXPECT_EQ(design->get_atom_count(), total);
        EXPECT_GT(design->get_atom_count(DESIGN_GEN_LOGIC), 0);
        EXPECT_GT(design->get_atom_count(DESIGN_GEN_PLL), 0);
        EXPECT_GT(design->get_atom_count(DESIGN_GEN_IO_INPUT), 0);

        const auto die = design->get_die();
        ASSERT_TRUE(die);
        const std::size_t elements = die->elements.size();
        std::set<unsigned> used;
        ASSERT_GT(design->get_net_count(), 0);
        for (std::int64_t n = 0; n < design->get_net_count(); ++n)
        {
            const DESIGN_GEN_NET net = design->get_net(n);
            ASSERT_FALSE(net.elements.empty());
            ASSERT_TRUE(net.driver != nullptr);
            const CDB_RE_NODE* root = design->get_re_netlist()->get_re_node(net.elements.front().gid);
            ASSERT_TRUE(root != nullptr);
            EXPECT_EQ(root->get_atom_node(), net.driver->get_my_node());
            std::size_t sinks = 0;
            for (std::size_t e = 0; e < net.elements.size(); ++e)
            {
                const DESIGN_GEN_RC_ELEMENT& element = net.elements[e];
                ASSERT_LT(element.gid, elements);
                EXPECT_TRUE(used.insert(element.gid).second) << "gid " << element.gid << " in two nets";
                if (e == 0)
                {
                    EXPECT_EQ(element.parent, -1);
                    continue;
                }
                ASSERT_GE(element.parent, 0);
                ASSERT_LT(static_cast<std::size_t>(element.parent), e);
                const DYGR_ROUTE_ELEMENT& from = die->elements[net.elements[static_cast<std::size_t>(element.parent)].gid];
                EXPECT_GE(from.find_fanout_index(element.gid), 0)
                    << "no edge " << net.elements[static_cast<std::size_t>(element.parent)].gid << " -> " << element.gid;
                if (element.sink != nullptr)
                {
                    ++sinks;
                    EXPECT_EQ(element.sink->get_source(), net.driver);
                    const CDB_RE_NODE* pin = design->get_re_netlist()->get_re_node(element.gid);
                    ASSERT_TRUE(pin != nullptr);
                    EXPECT_TRUE(pin->is_sink());
                    EXPECT_EQ(pin->get_atom_node(), element.sink->get_my_node());
                }
            }
            EXPECT_EQ(sinks, net.sinks.size());
            EXPECT_FALSE(net.sinks.empty());
        }
        // Every placed atom has its output pin as routing element, also one whose output
        // drives nothing.
        const CDB_ATOM_NETLIST* atoms = design->get_atom_netlist();
        for (int id = 0; id <= atoms->get_max_atom_id(); ++id)
        {
            const CDB_ATOM_NODE* atom = atoms->get_atom_node(id);
            if (atom == nullptr)
                continue;
            const CDB_RE_NODE* element = atom->get_routing_element();
            ASSERT_TRUE(element != nullptr) << "atom " << id << " has no routing element";
            EXPECT_EQ(element->get_atom_node(), atom) << "atom " << id;
            EXPECT_EQ(design->get_re_netlist()->get_re_node(element->get_global_id()), element) << "atom " << id;
        }
    }
}
}  // namespace

namespace
{
// An extension that adds an atom of its own and connects it to the first logic cell.
class ADD_ONE final : public DESIGN_GEN_EXTENSION
{
public:
    bool extend(DESIGN_GEN_DRAFT& draft, std::string* error) override
    {
        CDB_ATOM_NODE* atom = draft.add_atom(draft.get_atom_type(DESIGN_GEN_IO_OUTPUT), DESIGN_GEN_IO_OUTPUT, "mine", error);
        if (atom == nullptr)
            return false;
        CDB_ATOM_NODE* cell = nullptr;
        for (int id = 0; cell == nullptr; ++id)
            if (CDB_ATOM_NODE* a = draft.get_netlist()->get_atom_node(id); a != nullptr &&
                a->get_atom_type() == draft.get_atom_type(DESIGN_GEN_LOGIC))
                cell = a;
        added = atom;
        return draft.connect(cell, DESIGN_GEN_OUTPUT_PORT, atom, DESIGN_GEN_DATA_PORTS[0], 0, error);
    }
    CDB_ATOM_NODE* added = nullptr;
};

class REFUSE final : public DESIGN_GEN_EXTENSION
{
public:
    bool extend(DESIGN_GEN_DRAFT&, std::string* error) override
    {
        *error = "refused";
        return false;
    }
};

TEST(DesignGenBuild, ExtensionsAddAtomsThatAreRoutedWithTheRest)
{
    DESIGN_GEN_REQUEST request = request_of(design_gen_parts().front(), 500);
    auto extension = std::make_shared<ADD_ONE>();
    request.extensions.push_back(extension);
    request.reserve[DESIGN_GEN_IO_OUTPUT] = 1;
    auto design = build(request);
    ASSERT_TRUE(design && extension->added);
    EXPECT_EQ(design->get_atom_count(DESIGN_GEN_IO_OUTPUT), request.counts[DESIGN_GEN_IO_OUTPUT] + 1);
    const std::vector<std::int64_t> nets = design->get_nets_of(extension->added);
    ASSERT_EQ(nets.size(), 1u);
    const DESIGN_GEN_NET net = design->get_net(nets.front());
    EXPECT_NE(std::find_if(net.sinks.begin(), net.sinks.end(),
                           [&](const CDB_ATOM_ITERM* t) { return t->get_my_node() == extension->added; }),
              net.sinks.end());

    request.extensions = {std::make_shared<REFUSE>()};
    std::string error;
    EXPECT_EQ(design_gen_build(request, &error), nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

TEST(DesignGenBuild, RefusesWhatItCannotMake)
{
    const int part = design_gen_parts().front();
    struct ROW
    {
        const char* what;
        void (*change)(DESIGN_GEN_REQUEST&);
        const char* message;
    };
    const ROW rows[] = {
        {"no part", [](DESIGN_GEN_REQUEST& s) { s.part = 0; }, "no catalogue part"},
        {"a part without timing classes", [](DESIGN_GEN_REQUEST& s) { s.part = DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8"); }, "no catalogue part"},
        {"a negative count", [](DESIGN_GEN_REQUEST& s) { s.counts[DESIGN_GEN_RAM] = -1; }, "negative or oversized"},
        {"too many atoms", [](DESIGN_GEN_REQUEST& s) { s.counts[DESIGN_GEN_LOGIC] = 2000001; }, "at most 2,000,000"},
        {"a chain of one cell", [](DESIGN_GEN_REQUEST& s) { s.carry_chain_length = 1; }, "carry chains"},
        {"no fan-out", [](DESIGN_GEN_REQUEST& s) { s.max_fanout = 0; }, "fan-out"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        DESIGN_GEN_REQUEST request = request_of(part, 300);
        row.change(request);
        std::string error;
        EXPECT_EQ(design_gen_build(request, &error), nullptr);
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
    DESIGN_GEN_REQUEST request;
    std::string error;
    EXPECT_FALSE(design_gen_request_for_size(part, 99, &request, &error));
    EXPECT_FALSE(design_gen_request_for_size(part, 2000001, &request, &error));
}

// A moved atom's nets are routed again, every other net keeps its route.
TEST(DesignGenChanges, MovingAnAtomReroutesOnlyItsNets)
{
    auto design = build(request_of(design_gen_parts().front(), 2000));
    ASSERT_TRUE(design);
    std::vector<std::vector<unsigned>> before;
    for (std::int64_t n = 0; n < design->get_net_count(); ++n)
    {
        std::vector<unsigned> gids;
        for (const auto& e : design->get_net(n).elements)
            gids.push_back(e.gid);
        before.push_back(gids);
    }
    CDB_ATOM_NODE* moved = nullptr;
    for (int id = 0; moved == nullptr; ++id)
        if (CDB_ATOM_NODE* a = design->get_atom_netlist()->get_atom_node(id); a != nullptr && a->is_lcell_comb() &&
            design->get_nets_of(a).size() >= 2)
            moved = a;
    const int location = moved->get_location_index();
    std::vector<std::int64_t> changed;
    std::string error;
    ASSERT_TRUE(design->move_atom(moved, &changed, &error)) << error;
    EXPECT_NE(moved->get_location_index(), location);
    EXPECT_EQ(changed, design->get_nets_of(moved));
    for (std::int64_t n = 0; n < design->get_net_count(); ++n)
    {
        std::vector<unsigned> gids;
        for (const auto& e : design->get_net(n).elements)
            gids.push_back(e.gid);
        const bool was_changed = std::find(changed.begin(), changed.end(), n) != changed.end();
        if (!was_changed)
            EXPECT_EQ(gids, before[static_cast<std::size_t>(n)]) << "net " << n;
        else
            EXPECT_NE(gids, before[static_cast<std::size_t>(n)]) << "net " << n;
    }
    EXPECT_FALSE(design->move_atom(nullptr, nullptr, &error));
}

TEST(DesignGenChanges, BadDesignsAsAsked)
{
    auto design = build(request_of(design_gen_parts().front(), 500));
    ASSERT_TRUE(design);
    std::string error;
    CDB_ATOM_NODE* foreign = design->add_foreign_atom(&error);
    ASSERT_TRUE(foreign != nullptr) << error;
    EXPECT_NE(foreign->get_atom_type(), design->get_atom_netlist()->get_atom_node(0)->get_atom_type());
    ASSERT_TRUE(design->route_net_off_device(0, &error)) << error;
    const DESIGN_GEN_NET net = design->get_net(0);
    bool off = false;
    for (const auto& e : net.elements)
        off = off || e.gid >= design->get_die()->elements.size();
    EXPECT_TRUE(off);
    EXPECT_FALSE(design->route_net_off_device(design->get_net_count(), &error));
}
}  // namespace

namespace
{
// The smallest and a large size: the counts asked for are there, and every connection that is
// not hard-wired is routed.
TEST(DesignGenSizes, FromAFewHundredToAMillionAtoms)
{
    const int part = design_gen_parts().back();
    for (std::int64_t size : {300LL, 1000000LL})
    {
        SCOPED_TRACE(size);
        const DESIGN_GEN_REQUEST request = request_of(part, size);
        auto design = build(request);
        ASSERT_TRUE(design);
        EXPECT_EQ(design->get_atom_count(), size);
        std::int64_t routed_sinks = 0;
        // No element drives more than a row of blocks or a block's sites: the RC simulation of a
        // stage takes at most 4,096 loads, and a clock spine reaching every block would have more.
        std::size_t widest = 0;
        for (std::int64_t n = 0; n < design->get_net_count(); ++n)
        {
            const DESIGN_GEN_NET net = design->get_net(n);
            routed_sinks += static_cast<std::int64_t>(net.sinks.size());
            std::vector<std::size_t> children(net.elements.size(), 0);
            for (const DESIGN_GEN_RC_ELEMENT& element : net.elements)
                if (element.parent >= 0)
                    widest = std::max(widest, ++children[static_cast<std::size_t>(element.parent)]);
        }
        EXPECT_LE(widest, static_cast<std::size_t>(
                              std::max(design->get_grid_width(), design->get_grid_height()) + 64));
        std::int64_t inputs = 0;
        const CDB_ATOM_NETLIST* netlist = design->get_atom_netlist();
        for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
            if (const CDB_ATOM_NODE* atom = netlist->get_atom_node(id))
                for (int t = 0; const CDB_ATOM_ITERM* term = atom->get_input_term(t); ++t)
                    if (term->get_source() != nullptr && term->get_port_type() != DESIGN_GEN_CARRY_IN)
                        ++inputs;
        EXPECT_EQ(routed_sinks, inputs);
        EXPECT_GT(routed_sinks, size);
    }
}

// A large die has more clock buffers than spines: each one still drives something, at every
// size and in every group (the timing of a clock buffer reads its output).
TEST(DesignGenSizes, EveryClockBufferDrivesSomething)
{
    for (int part : design_gen_parts())
        {
            SCOPED_TRACE("part " + std::to_string(part));
            auto design = build(request_of(part, 100000));
            ASSERT_TRUE(design);
            const CDB_ATOM_NETLIST* netlist = design->get_atom_netlist();
            int clocks = 0;
            for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
            {
                const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
                if (atom == nullptr || !atom->is_clkbuf())
                    continue;
                ++clocks;
                std::size_t fanouts = 0;
                for (int t = 0; const CDB_ATOM_OTERM* term = atom->get_output_term(t); ++t)
                    fanouts += term->get_fanouts().size();
                EXPECT_GT(fanouts, 0u) << "clock buffer " << id;
            }
            EXPECT_GT(clocks, 0);
        }
}
}  // namespace

#include "dmgr_utility.h"
#include "dtm.h"
#include "sin.h"

namespace
{
// The delay of the register block (node 97) of a timing-model tree.
int register_delay(const DTM_NODE* root)
{
    return root->get_node(static_cast<DTM_NODE_ENUM>(97))->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(1),
                                                                              static_cast<DB_OUTPUT_PORT_TYPE>(2));
}

// Installed, the design is the device manager's current device with its die and a timing tree
// for every model, the slow model's delays above the fast model's.
TEST(DesignGenInstall, TheDesignBecomesTheCurrentWorld)
{
    const int part = design_gen_parts()[3];
    auto design = build(request_of(part, 400));
    ASSERT_TRUE(design);
    std::string error;
    ASSERT_TRUE(design->install(&error)) << error;
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    ASSERT_TRUE(device != nullptr);
    EXPECT_EQ(device->get_basic_info()->get_part_enum(), part);
    EXPECT_EQ(device->get_pkg_info()->get_number_of_pins(), DEV_PART_MANAGER::get_pin_count_of(part));
    ASSERT_TRUE(device->get_die_info() != nullptr);
    const DYGR_DIE_INFO* die = device->get_die_info()->get_dygr_die_info();
    ASSERT_TRUE(die != nullptr);
    EXPECT_EQ(&die->description(), design->get_die().get());
    for (dat_timing_models model : {DAT_TIMING_MODEL_SLOW, DAT_TIMING_MODEL_FAST})
        ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(model));
    const DTM_NODE* slow = DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_SLOW);
    const DTM_NODE* fast = DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_FAST);
    ASSERT_TRUE(slow && fast);
    const int slow_ff = register_delay(slow);
    const int fast_ff = register_delay(fast);
    EXPECT_GT(slow_ff, fast_ff);
    EXPECT_GT(fast_ff, 0);

    // Every model has its corner, and the I/O process model of that corner simulates there.
    for (int m = DAT_TIMING_MODEL_SLOW; m < DAT_TIMING_MODEL_MAX; ++m)
    {
        const auto model = static_cast<dat_timing_models>(m);
        SCOPED_TRACE(m);
        const DEV_TIMING_MODEL_ENUM corner = DMGR_UTILITY::get_loaded_timing_model_enum(model);
        EXPECT_NE(corner, DEV_TIMING_MODEL_INVALID);
        SIN_PROCESS_MODEL* process = sin_allocate_process_model(model, corner);
        ASSERT_TRUE(process != nullptr);
        EXPECT_TRUE(sin_get_db_manager(nullptr, false)->get_simulation_manager(process) != nullptr);
        SIN_FACTORY::destroy(process);
    }
    // A register sits in a logic block as that block's cell register.
    int registers = 0;
    CDB_ATOM_NETLIST* netlist = design->get_atom_netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
        if (const CDB_ATOM_NODE* atom = netlist->get_atom_node(id); atom != nullptr && atom->is_ff())
        {
            ++registers;
            EXPECT_EQ(static_cast<int>(atom->get_physical_implementation()), 392) << "atom " << id;
        }
    EXPECT_GT(registers, 0);
}
}  // namespace

#include "dmgr_timing_data.h"
#include "gen.h"

namespace
{
// With no tree installed, the device manager reads the family's default timing data, which the
// build wrote into the device database folder.
TEST(DesignGenInstall, WithoutAnInstalledTreeTheDefaultDataIsRead)
{
    const int part = design_gen_parts()[5];
    auto design = build(request_of(part, 300));
    ASSERT_TRUE(design);
    std::string error;
    ASSERT_TRUE(design->install(&error)) << error;
    // The installed tree is loaded (and so taken), then dropped: what loads now is the file.
    ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(DAT_TIMING_MODEL_FAST));
    const DTM_NODE* installed = DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_FAST);
    ASSERT_TRUE(installed != nullptr);
    const int delay = register_delay(installed);
    dmgr_unload_timing_info(DAT_TIMING_MODEL_FAST);
    ASSERT_FALSE(dmgr_timing_data_path(gen_get_device_db_fullpath(), design->get_family(), DAT_TIMING_MODEL_FAST).empty());
    ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(DAT_TIMING_MODEL_FAST));
    const DTM_NODE* read = DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_FAST);
    ASSERT_TRUE(read != nullptr && read != installed);
    EXPECT_EQ(register_delay(read),
              delay);
}
}  // namespace

#include "b2t_translator.h"
#include "bcm_timing.h"
#include "bcm_timing_data.h"
#include "cdb_chip_db_entry.h"
#include "dev_operating_conditions.h"
#include "u2b_netlist.h"

namespace
{
// The arcs of a netlist type at a model's corner, read as the hard-block timing flow reads them.
std::vector<BCM_TIMING_ARC> corner_arcs(const DESIGN_GEN_DESIGN& design, int netlist_type, dat_timing_models model)
{
    BCM_TIMING_NETLIST_MANAGER manager(design.get_family());
    const DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get_base_device_of(design.get_device());
    DEV_VOLTAGE_ENUM voltage = static_cast<DEV_VOLTAGE_ENUM>(0);
    int temperature = 0;
    DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(DMGR_UTILITY::get_loaded_timing_model_enum(model), &voltage,
                                                            &temperature);
    const auto type = static_cast<TINFO_NETLIST_ENUM>(netlist_type);
    std::vector<BCM_TIMING_ARC> arcs;
    if (!manager.load_timing_db(design.get_family()) ||
        !manager.load_timing_corner(base != 0 ? base : design.get_device(), DMGR_UTILITY::get_speed_enum_for_model(model),
                                    voltage, temperature, DMGR_UTILITY::get_grade_revision_enum_for_model(model), {type}))
        return arcs;
    if (const BCM_TIMING_NETLIST* netlist = manager.generate_netlist(type, false))
        netlist->get_arcs(arcs);
    return arcs;
}

// Installed, a design of a family the hard-block timing flow times has every hard block in the
// chip entry's hard-block netlist, with its netlist type and the type's arcs at every model's
// corner (slower models slower); the other families have a chip entry without hard blocks of the
// flow.  A design that is gone leaves no chip entry naming its netlists.
TEST(DesignGenInstall, HardBlocksOfTheFlowHaveTheirBlockTypeAndArcs)
{
    for (int part : design_gen_parts())
    {
        auto design = build(request_of(part, 300));
        ASSERT_TRUE(design);
        const int family = design->get_family();
        SCOPED_TRACE("family " + std::to_string(family));
        std::string error;
        ASSERT_TRUE(design->install(&error)) << error;
        const CDB_CHIP_DB_ENTRY* chip = design->get_atom_netlist()->get_chip_db_entry();
        ASSERT_TRUE(chip != nullptr);
        EXPECT_EQ(chip->get_atom_netlist(), design->get_atom_netlist());
        EXPECT_EQ(chip->get_re_netlist(), design->get_re_netlist());
        EXPECT_EQ(chip->get_part_enum_for_timing(), part);
        const bool flow = family == 8 || family == 9 || family == 12 || family == 18 || family == 51;
        if (!flow)
        {
            EXPECT_TRUE(design->get_hard_blocks().empty());
            EXPECT_EQ(chip->get_bcm_netlist(), nullptr);
            continue;
        }
        const U2B_BCM_NETLIST* blocks = chip->get_bcm_netlist();
        ASSERT_TRUE(blocks != nullptr);
        ASSERT_EQ(static_cast<std::int64_t>(design->get_hard_blocks().size()),
                  design->get_atom_count(DESIGN_GEN_HARD_BLOCK));
        for (const DESIGN_GEN_TIMED_BLOCK& block : design->get_hard_blocks())
        {
            SCOPED_TRACE("atom " + std::to_string(block.atom->get_id()));
            const int index = blocks->get_index(static_cast<unsigned>(block.atom->get_id()));
            ASSERT_GE(index, 0);
            EXPECT_EQ(blocks->get_bcm_info()[static_cast<std::size_t>(index)]->get_netlist_type(), block.netlist_type);
            EXPECT_EQ(B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager()->get_bcm_ip_type(block.atom),
                      std::vector<TINFO_NETLIST_ENUM>{static_cast<TINFO_NETLIST_ENUM>(block.netlist_type)});
            EXPECT_FALSE(block.arcs.empty());
            std::vector<float> previous;
            for (dat_timing_models model : {DAT_TIMING_MODEL_SLOW, DAT_TIMING_MODEL_FASTEST_SLOW, DAT_TIMING_MODEL_FAST})
            {
                const std::vector<BCM_TIMING_ARC> arcs = corner_arcs(*design, block.netlist_type, model);
                ASSERT_EQ(arcs.size(), block.arcs.size()) << "model " << model;
                std::vector<float> current;
                for (const BCM_TIMING_ARC& arc : arcs)
                {
                    current.push_back(arc.m_delays.m_delays[TAPI_DELAY_MAX_RR]);
                    EXPECT_GT(current.back(), arc.m_delays.m_delays[TAPI_DELAY_MIN_RR]);
                    if (previous.size() == arcs.size())
                    {
                        EXPECT_LT(current.back(), previous[current.size() - 1]) << "model " << model;
                    }
                }
                previous = current;
            }
        }
        std::uint64_t alone[2];
        bcm_get_data_digest(static_cast<DEV_FAMILY_ENUM>(family), alone);
        const auto type = static_cast<TINFO_NETLIST_ENUM>(design->get_hard_blocks().front().netlist_type);
        const BCM_CORNER corner{design->get_device(), DMGR_UTILITY::get_speed_enum_for_model(DAT_TIMING_MODEL_SLOW),
                                static_cast<DEV_VOLTAGE_ENUM>(0), 0,
                                DMGR_UTILITY::get_grade_revision_enum_for_model(DAT_TIMING_MODEL_SLOW)};
        design.reset();
        HDB_NAME_MGR* names = hdb_get_current_name_mgr();
        EXPECT_TRUE(names == nullptr || names->get_cmp_entry()->get_db_entries()->get_chip_db_entry() == nullptr);

        // An arc a caller added to the family while the design was installed is no data of the
        // same design made and installed anew: the install replaces the hard-block timing data
        // whole.
        BCM_TIMING_ARC added{};
        added.m_source = 0x7ff0;
        added.m_destination = 0x7ff1;
        bcm_add_arc(static_cast<DEV_FAMILY_ENUM>(family), type, corner, added);
        auto fresh = build(request_of(part, 300));
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(fresh->install(&error)) << error;
        std::uint64_t again[2];
        bcm_get_data_digest(static_cast<DEV_FAMILY_ENUM>(family), again);
        EXPECT_TRUE(alone[0] == again[0] && alone[1] == again[1]);
    }
}
}  // namespace
