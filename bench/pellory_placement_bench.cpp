// The fitter framework's placement of a design of 100,000 logic atoms (50,000 LUT/register pairs
// and carry chains), one whole default-flow fit per iteration:
//   - without any location (the general placer places everything);
//   - with the design's builder giving every LUT and register a location, as the design
//     generator does;
//   - with that and 600 units constrained by user locations added through the design: LABs each
//     filled by seven pairs with a partial location on it and a chain whose first cell has one
//     too (so that the chain runs on into the LAB below), pairs with exact locations, and pairs
//     with one-LAB regions;
//   - with the builder's locations and 200 pairs each with a region of 640 LABs (ten columns),
//     every unit with some 10,000 places to choose from;
//   - with the builder's locations and a set no layout holds, which the placement must refuse
//     at once rather than try every way to fill the places: 257 pairs on a region of 16 LABs
//     (256 places), and 33 pairs on two LABs (13 on one, 8 on the other, 12 on both);
//   - with the builder's locations and 1,000 pairs located by the user on the spare LABs (exact
//     register locations, partial locations and regions of two LABs), a set that fits;
// beside one plain pass over the same atoms that reads each atom's constraint and unplaces it,
// as every fit starts by doing (the baseline).
//
// And whole fits of the plug-in (loaded as the suite's fitter loads it) of generated designs
// (design_gen_fitter.h) with sets that no layout holds, one refit per iteration: LUT/register
// pairs with partial locations filling a LAB (16) and nearly filling the one above it (13), and a
// carry chain whose middle cell has a region over both, so that every start puts too many cells
// in the upper LAB; beside them pairs, each on a LAB of its own in the next column, that share no
// LAB with the conflict:
//   - 16 + 13 pairs, an eight-cell chain and 15 such pairs, on families 14 and 53;
//   - 45 pairs (16 + 13 and 16 on the LAB beside the lower one) and an eight-cell chain, on 2 x 2
//     LABs of family 53;
//   - 41 pairs (16 + 13 and 12 such) and a sixteen-cell chain, on family 15.
// Each fit must end refused with an error that names units.
//
// And whole fits of the plug-in of generated designs with sets that a layout holds, where the
// family's LAB rule counts every register: 1,024 pairs on one clock, every LUT with a region of
// 8 x 8 LABs that they fill, beside its baseline, the same design fitted with no region (each
// pair where the generator's locations prefer it); 32 pairs whose registers take three clocks in
// turn, every LUT with a region of the two LABs they fill.  Each fit must succeed.  The baseline
// of the 1,000 located pairs above is BM_PlaceWithBuilderLocations, the same design without them.
//
// And 1,000 random sets of the callers' shape on the six families, each decided by a whole fit
// of the plug-in (BM_DecideAThousandRandomSets: the worst fit's time and the count of abandoned
// searches, 298006; with PELLORY_PLACEMENT_BENCH_SAY set, the slow sets and the refusals that
// name no node go to the standard error).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "e2e_fit_design.h"
#include "halvardt_test.h"
#include "msg_test.h"

namespace
{

constexpr int PAIRS = 50000;
constexpr int LAB_ELEMENTS = 16;    // logic elements of a LAB: Z 0, 2, .. combinational, Z + 1 registers
constexpr int LABS_PER_COLUMN = 64;
constexpr int LABS = PAIRS / LAB_ELEMENTS * 11 / 10;  // a tenth spare
constexpr int CHAINS = 64;
constexpr int CHAIN_LENGTH = 10;

enum PELLORY_PLACEMENT_BENCH_KIND
{
    NO_LOCATIONS,
    BUILDER_LOCATIONS,
    CONSTRAINED_UNITS,
    LARGE_REGIONS,
    OVERFULL_REGION,
    OVERFULL_TWO_LABS,
    THOUSAND_UNITS,
};

struct PELLORY_PLACEMENT_BENCH_FIT
{
    explicit PELLORY_PLACEMENT_BENCH_FIT(PELLORY_PLACEMENT_BENCH_KIND kind) : netlist(static_cast<DEV_FAMILY_ENUM>(14))
    {
        fmain_test_reset();
        FITCC_DEVICE& grid = env.device();
        for (int lab = 0; lab < LABS; ++lab) {
            const int x = 1 + lab / LABS_PER_COLUMN;
            const int y = 1 + lab % LABS_PER_COLUMN;
            for (int z = 0; z < 2 * LAB_ELEMENTS; ++z) {
                grid.add_location(x, y, z, static_cast<DEV_ELEMENT_ENUM>(z % 2 == 0 ? 516 : 517));
                grid.allow(z % 2 == 0 ? CDB_ATOM_HULM_LCELL_COMB_ENUM : CDB_ATOM_HULM_FF_ENUM, -1, x, y, z);
            }
        }
        grid.set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
        grid.set_element_of_type(CDB_ATOM_HULM_FF_ENUM, static_cast<DEV_ELEMENT_ENUM>(517));
        // The chains first, each cell with its register, then the pairs: 100,000 atoms in all.
        for (int chain = 0; chain < CHAINS; ++chain) {
            CDB_ATOM_NODE* previous = nullptr;
            for (int i = 0; i < CHAIN_LENGTH; ++i) {
                CDB_ATOM_NODE* cell = add_pair("chain" + std::to_string(chain) + "_" + std::to_string(i));
                if (previous != nullptr)
                    CDB_ATOM_NETLIST_BUILDER::connect(previous, static_cast<DB_OUTPUT_PORT_TYPE>(0), cell,
                                                      static_cast<DB_INPUT_PORT_TYPE>(2));
                else
                    chain_starts.push_back(cell->get_id());
                previous = cell;
            }
        }
        while (netlist.get_netlist()->get_max_atom_id(false) + 1 < 2 * PAIRS)
            pair_luts.push_back(add_pair("pack" + std::to_string(pair_luts.size()))->get_id());
        if (kind != NO_LOCATIONS) {
            // The builder's locations: every pair and chain in order, LAB after LAB.
            int element = 0;
            for (const int start : chain_starts) {
                element = (element + LAB_ELEMENTS - 1) / LAB_ELEMENTS * LAB_ELEMENTS;
                env.assign_location(start, at(element));
                element += CHAIN_LENGTH;
            }
            for (const int lut : pair_luts) {
                env.assign_location(lut, at(element));
                env.assign_location(lut + 1, at(element, 1));
                ++element;
            }
        }
        env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14));
        installed = env.install();
        FITCC_ENV::set_family_expert(&expert);
        if (kind == CONSTRAINED_UNITS)
            add_user_locations();
        if (kind == LARGE_REGIONS)
            add_large_regions();
        if (kind == OVERFULL_REGION || kind == OVERFULL_TWO_LABS)
            add_overfull_locations(kind);
        if (kind == THOUSAND_UNITS)
            add_thousand_units();
    }
    ~PELLORY_PLACEMENT_BENCH_FIT()
    {
        FITCC_ENV::set_family_expert(nullptr);
        fmain_test_reset();
    }

    // A LUT feeding its register; the LUT is returned (its register is the next atom).
    CDB_ATOM_NODE* add_pair(const std::string& name)
    {
        CDB_ATOM_NODE* lut = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, name + "~lut");
        CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, name + "~reg");
        CDB_ATOM_NETLIST_BUILDER::connect(lut, static_cast<DB_OUTPUT_PORT_TYPE>(9), reg, static_cast<DB_INPUT_PORT_TYPE>(20));
        return lut;
    }
    // The location of logic element `element` counted LAB after LAB (its register's with 1).
    static FMAIN_LOCKED_CONSTRAINT at(int element, int reg = 0)
    {
        const int lab = element / LAB_ELEMENTS;
        return FMAIN_LOCKED_CONSTRAINT(1 + lab / LABS_PER_COLUMN, 1 + lab % LABS_PER_COLUMN,
                                       2 * (element % LAB_ELEMENTS) + reg);
    }
    // The user's locations, added through the design, on LABs of the spare tenth: per LAB
    // seven pairs and a chain start with a partial location on it; then pairs with exact
    // locations and pairs with one-LAB regions.
    void add_user_locations()
    {
        FITCC_DESIGN* design = installed->get_design();
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const auto assign = [&](int atom, const FMAIN_LOCKED_CONSTRAINT& locked) {
            const FMAIN_LOCATION_CONSTRAINT constraint(locked, user);
            design->add_atom_location_constraint(atom, &constraint, &user);
        };
        int pair = 0;
        const int first_spare_lab = PAIRS / LAB_ELEMENTS + 8;
        for (int chain = 0; chain < CHAINS / 2; ++chain) {
            const int lab = first_spare_lab + 2 * chain;  // the LAB below stays free for the chain's end
            const FMAIN_LOCKED_CONSTRAINT column(1 + lab / LABS_PER_COLUMN, 1 + lab % LABS_PER_COLUMN);
            assign(chain_starts[static_cast<std::size_t>(chain)], column);
            for (int i = 0; i < 7; ++i)
                assign(pair_luts[static_cast<std::size_t>(pair++)], column);
        }
        const int exact_from = (first_spare_lab + CHAINS + 8) * LAB_ELEMENTS;
        for (int i = 0; i < 200; ++i)
            assign(pair_luts[static_cast<std::size_t>(pair++)] + 1, at(exact_from + i, 1));
        const int region_lab = exact_from / LAB_ELEMENTS + 16;
        for (int i = 0; i < 160; ++i) {
            const int lab = region_lab + i / LAB_ELEMENTS;
            const int x = 1 + lab / LABS_PER_COLUMN;
            const int y = 1 + lab % LABS_PER_COLUMN;
            assign(pair_luts[static_cast<std::size_t>(pair++)], FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, y));
        }
    }

    // 200 pairs, each with a region of the first ten columns of LABs.
    void add_large_regions()
    {
        FITCC_DESIGN* design = installed->get_design();
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        for (std::size_t pair = 0; pair < 200; ++pair) {
            const FMAIN_LOCATION_CONSTRAINT constraint(FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 10, LABS_PER_COLUMN), user);
            design->add_atom_location_constraint(pair_luts[pair], &constraint, &user);
        }
    }

    // More pairs than places on LABs of the last column (spare): on a region of its first 16
    // LABs, or on its first two LABs.
    void add_overfull_locations(PELLORY_PLACEMENT_BENCH_KIND kind)
    {
        FITCC_DESIGN* design = installed->get_design();
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const int x = 1 + (LABS - 1) / LABS_PER_COLUMN;
        const auto assign = [&](std::size_t pair, const FMAIN_LOCKED_CONSTRAINT& locked) {
            const FMAIN_LOCATION_CONSTRAINT constraint(locked, user);
            design->add_atom_location_constraint(pair_luts[pair], &constraint, &user);
        };
        if (kind == OVERFULL_REGION) {
            for (std::size_t pair = 0; pair < 257; ++pair)
                assign(pair, FMAIN_LOCKED_CONSTRAINT::make_region(x, 1, x, 16));
            return;
        }
        for (std::size_t pair = 0; pair < 33; ++pair)
            assign(pair, pair < 13 ? FMAIN_LOCKED_CONSTRAINT(x, 1) : pair < 21 ? FMAIN_LOCKED_CONSTRAINT(x, 2)
                                                                               : FMAIN_LOCKED_CONSTRAINT::make_region(x, 1, x, 2));
    }

    // 1,000 pairs on LABs of the spare tenth from its third column on, twelve a LAB: in turn an
    // exact location of the register, a partial location of the LUT, a region of the LAB and the
    // one above it on the LUT.
    void add_thousand_units()
    {
        FITCC_DESIGN* design = installed->get_design();
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const int first_lab = (PAIRS / LAB_ELEMENTS / LABS_PER_COLUMN + 2) * LABS_PER_COLUMN;
        for (int i = 0; i < 1000; ++i) {
            const int lab = first_lab + i / 12;
            const int x = 1 + lab / LABS_PER_COLUMN;
            const int y = 1 + lab % LABS_PER_COLUMN;
            const int lut = pair_luts[static_cast<std::size_t>(i)];
            FMAIN_LOCKED_CONSTRAINT where = FMAIN_LOCKED_CONSTRAINT(x, y, 2 * (i % 12) + 1);
            if (i % 3 == 1)
                where = FMAIN_LOCKED_CONSTRAINT(x, y);
            if (i % 3 == 2)
                where = FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, std::min(y + 1, LABS_PER_COLUMN));
            const FMAIN_LOCATION_CONSTRAINT constraint(where, user);
            design->add_atom_location_constraint(i % 3 == 0 ? lut + 1 : lut, &constraint, &user);
        }
    }

    CDB_TEST_NETLIST_BUILDER netlist;
    FITCC_TEST_ENV_BUILDER env;
    FITCC_FAMILY_EXPERT expert;
    std::vector<int> chain_starts;
    std::vector<int> pair_luts;
    FITCC_ENV* installed = nullptr;
};

void pellory_placement_bench_fit(benchmark::State& state, PELLORY_PLACEMENT_BENCH_KIND kind)
{
    PELLORY_PLACEMENT_BENCH_FIT fit(kind);
    if (fit.installed == nullptr) {
        state.SkipWithError("the fitter environment was not installed");
        return;
    }
    const bool refused = kind == OVERFULL_REGION || kind == OVERFULL_TWO_LABS;
    bool as_expected = true;
    for (auto _ : state) {
        MSG_TEST_CAPTURE quiet;
        FITCC_EXPERT driver(nullptr, 0);
        as_expected = driver.invoke_fitter() != refused && as_expected;
    }
    if (!as_expected)
        state.SkipWithError(refused ? "a set no layout holds was not refused" : "a fit failed");
    state.SetItemsProcessed(state.iterations() * 2 * PAIRS);
}

void BM_PlaceWithoutLocations(benchmark::State& state) { pellory_placement_bench_fit(state, NO_LOCATIONS); }
BENCHMARK(BM_PlaceWithoutLocations)->Unit(benchmark::kMillisecond);

void BM_PlaceWithBuilderLocations(benchmark::State& state) { pellory_placement_bench_fit(state, BUILDER_LOCATIONS); }
BENCHMARK(BM_PlaceWithBuilderLocations)->Unit(benchmark::kMillisecond);

void BM_PlaceWithConstrainedUnits(benchmark::State& state) { pellory_placement_bench_fit(state, CONSTRAINED_UNITS); }
BENCHMARK(BM_PlaceWithConstrainedUnits)->Unit(benchmark::kMillisecond);

void BM_PlaceUnitsWithLargeRegions(benchmark::State& state) { pellory_placement_bench_fit(state, LARGE_REGIONS); }
BENCHMARK(BM_PlaceUnitsWithLargeRegions)->Unit(benchmark::kMillisecond);

void BM_RefuseAnOverfullRegion(benchmark::State& state) { pellory_placement_bench_fit(state, OVERFULL_REGION); }
BENCHMARK(BM_RefuseAnOverfullRegion)->Unit(benchmark::kMillisecond);

void BM_RefuseOverfullLabs(benchmark::State& state) { pellory_placement_bench_fit(state, OVERFULL_TWO_LABS); }
BENCHMARK(BM_RefuseOverfullLabs)->Unit(benchmark::kMillisecond);

void BM_PlaceAThousandLocatedUnits(benchmark::State& state) { pellory_placement_bench_fit(state, THOUSAND_UNITS); }
BENCHMARK(BM_PlaceAThousandLocatedUnits)->Unit(benchmark::kMillisecond);

// The sets of generated designs that no layout holds.
enum PELLORY_PLACEMENT_BENCH_SET
{
    CHAIN_OVERFILLING_A_LAB,  // 16 + 13 pairs, an eight-cell chain, 15 pairs beside
    TWO_BY_TWO_LABS,          // 16 + 13 + 16 pairs and an eight-cell chain
    SIXTEEN_CELL_CHAIN,       // 16 + 13 pairs, a sixteen-cell chain, 12 pairs beside
};

// The atom of that name, -1 for none.
int pellory_placement_bench_atom(const DESIGN_GEN_FIT& design, const std::string& name)
{
    for (int id = 0; id <= design.netlist()->get_max_atom_id(false); ++id)
        if (design.name_of(id) == name)
            return id;
    return -1;
}

// Whether (x, y) is a LAB of plain logic-element sites.
bool pellory_placement_bench_is_lab(const FITCC_DEVICE& device, int x, int y)
{
    return static_cast<int>(device.get_sub_location_type(x, y, 0)) == 516 &&
           static_cast<int>(device.get_sub_location_type(x, y, 1)) == 517;
}

// A LAB (x, y) with the LABs above and below it and the LAB left of the one below, none of them
// named by an atom's constraint: its X and Y; -1, -1 when there is none.
std::pair<int, int> pellory_placement_bench_free_labs(const DESIGN_GEN_FIT& design)
{
    const FITCC_DESIGN* fit = design.env()->get_design();
    const FITCC_DEVICE* device = design.env()->get_device();
    std::set<std::pair<int, int>> named;
    for (int id = 0; id <= fit->get_max_atom_id(false); ++id)
        if (const FMAIN_LOCKED_CONSTRAINT* at = fit->get_atom_location_constraint(id)->get_effective_locked_constraint())
            named.insert({at->get_x(), at->get_y()});
    const auto free_lab = [&](int x, int y) { return pellory_placement_bench_is_lab(*device, x, y) && named.count({x, y}) == 0; };
    for (int x = device->get_nx() - 1; x >= 1; --x)
        for (int y = device->get_ny() - 2; y >= 1; --y)
            if (free_lab(x, y + 1) && free_lab(x, y) && free_lab(x, y - 1) && free_lab(x - 1, y - 1))
                return {x, y};
    return {-1, -1};
}

// The user's locations of the set: the lower LAB (x, y - 1), the upper one (x, y).
void pellory_placement_bench_locate(const DESIGN_GEN_FIT& design, PELLORY_PLACEMENT_BENCH_SET set, int x, int y)
{
    FITCC_DESIGN* fit = design.env()->get_design();
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    const auto assign = [&](int atom, const FMAIN_LOCKED_CONSTRAINT& locked) {
        const FMAIN_LOCATION_CONSTRAINT constraint(locked, user);
        fit->add_atom_location_constraint(atom, &constraint, &user);
    };
    const auto pair = [&](int i) { return pellory_placement_bench_atom(design, "top|pack|" + std::to_string(i) + "~lut"); };
    for (int i = 0; i < 29; ++i)
        assign(pair(i), FMAIN_LOCKED_CONSTRAINT(x, i < 16 ? y - 1 : y));
    const std::vector<int>& chain = design.carry_chain();
    assign(chain[chain.size() / 2], FMAIN_LOCKED_CONSTRAINT::make_region(x, y - 1, x, y));
    if (set == TWO_BY_TWO_LABS) {
        for (int i = 29; i < 45; ++i)
            assign(pair(i), FMAIN_LOCKED_CONSTRAINT(x - 1, y - 1));
        return;
    }
    // The pairs beside: each on a LAB of its own in column x - 1 (in turn, should it have fewer).
    std::vector<int> rows;
    const FITCC_DEVICE* device = design.env()->get_device();
    for (int row = device->get_ny() - 1; row >= 0; --row)
        if (pellory_placement_bench_is_lab(*device, x - 1, row))
            rows.push_back(row);
    const int beside = set == CHAIN_OVERFILLING_A_LAB ? 15 : 12;
    for (int i = 0; i < beside && !rows.empty(); ++i)
        assign(pair(29 + i), FMAIN_LOCKED_CONSTRAINT(x - 1, rows[static_cast<std::size_t>(i) % rows.size()]));
}

void pellory_placement_bench_generated(benchmark::State& state, PELLORY_PLACEMENT_BENCH_SET set, int family)
{
    DESIGN_GEN_FIT_REQUEST request;
    request.family = family;
    request.carry_chain_length = set == SIXTEEN_CELL_CHAIN ? 16 : 8;
    request.packed_registers = 64;
    const std::string folder = (std::filesystem::temp_directory_path() / "pellory_placement_bench").string();
    E2E_FIT_DESIGN fitted(request);
    std::pair<int, int> lab(-1, -1);
    {
        MSG_TEST_CAPTURE quiet;
        if (!fitted.fit(folder, [&](DESIGN_GEN_FIT& design) {
                lab = pellory_placement_bench_free_labs(design);
                if (lab.first >= 0)
                    pellory_placement_bench_locate(design, set, lab.first, lab.second);
            })) {
            state.SkipWithError(("the design was not fitted: " + fitted.error()).c_str());
            return;
        }
    }
    if (lab.first < 0) {
        state.SkipWithError("the device has no free LABs for the set");
        return;
    }
    MSG_TEST_RECORD refusal{};
    for (auto _ : state) {
        MSG_TEST_CAPTURE capture;
        refusal = MSG_TEST_RECORD{};
        if (fitted.refit(folder) && !fitted.run().result && !fitted.run().internal_error)
            for (const MSG_TEST_RECORD& record : capture.messages())
                if (record.kind == MSG_TEST_ERROR)
                    refusal = record;
    }
    // A refusal that names the chain (by its cell with the region); "abandoned" counts the
    // refusals of a search that ran out of work (298006) rather than showed that no layout exists.
    if (refusal.text.find("\"top|adder|sum") == std::string::npos)
        state.SkipWithError(("the set was not refused naming units: " + refusal.text).c_str());
    state.counters["abandoned"] = refusal.id == 298006 ? 1 : 0;
}

void BM_RefuseAChainOverfillingALab14(benchmark::State& state) { pellory_placement_bench_generated(state, CHAIN_OVERFILLING_A_LAB, 14); }
BENCHMARK(BM_RefuseAChainOverfillingALab14)->Unit(benchmark::kMillisecond);

void BM_RefuseAChainOverfillingALab53(benchmark::State& state) { pellory_placement_bench_generated(state, CHAIN_OVERFILLING_A_LAB, 53); }
BENCHMARK(BM_RefuseAChainOverfillingALab53)->Unit(benchmark::kMillisecond);

void BM_RefuseAChainOnTwoByTwoLabs53(benchmark::State& state) { pellory_placement_bench_generated(state, TWO_BY_TWO_LABS, 53); }
BENCHMARK(BM_RefuseAChainOnTwoByTwoLabs53)->Unit(benchmark::kMillisecond);

void BM_RefuseASixteenCellChain15(benchmark::State& state) { pellory_placement_bench_generated(state, SIXTEEN_CELL_CHAIN, 15); }
BENCHMARK(BM_RefuseASixteenCellChain15)->Unit(benchmark::kMillisecond);

// One long carry chain and four pairs of a generated design (family 14), the chain with no user
// location, beside its baseline: the same chain with an exact location on its first cell.  The
// fit finds the chain's start without laying the whole chain out again for each candidate start.
void pellory_placement_bench_long_chain(benchmark::State& state, bool located)
{
    DESIGN_GEN_FIT_REQUEST request;
    request.family = 14;
    request.dq_widths = {};
    request.dq_groups_per_width = 0;
    request.device_groups_per_width = 0;
    request.ddio_inputs = 0;
    request.rams = 0;
    request.carry_chain_length = static_cast<int>(state.range(0));
    request.packed_registers = 4;
    const std::string folder = (std::filesystem::temp_directory_path() / "pellory_placement_bench").string();
    // The place the free fit gives the first cell: the baseline's exact location.
    int x = -1;
    int y = -1;
    int z = -1;
    {
        E2E_FIT_DESIGN fitted(request);
        MSG_TEST_CAPTURE quiet;
        if (!fitted.fit(folder) || !fitted.run().result) {
            state.SkipWithError(("the chain without a location did not fit: " + fitted.error()).c_str());
            return;
        }
        const DESIGN_GEN_FIT& design = fitted.design();
        const int index = design.env()->get_design()->get_cdb_atom_node(design.carry_chain().front())->get_location_index();
        if (index < 0 || !design.env()->get_device()->get_location(index, x, y, z)) {
            state.SkipWithError("the chain's first cell has no place to name");
            return;
        }
    }
    const auto locate = [&](DESIGN_GEN_FIT& design) {
        if (!located)
            return;
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const FMAIN_LOCATION_CONSTRAINT constraint(FMAIN_LOCKED_CONSTRAINT(x, y, z), user);
        design.env()->get_design()->add_atom_location_constraint(design.carry_chain().front(), &constraint, &user);
    };
    // Each fit is of a design generated afresh, so that no place is kept; only the fit is timed.
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        std::unique_ptr<DESIGN_GEN_FIT> design = DESIGN_GEN_FIT::generate(request, &error);
        if (design == nullptr || !design->install(&error)) {
            state.SkipWithError(("the design was not generated: " + error).c_str());
            return;
        }
        locate(*design);
        state.ResumeTiming();
        MSG_TEST_CAPTURE quiet;
        if (!fitcc_run_fitter_plugin(E2E_PELLORY_MODULE, design->facade()).result) {
            state.SkipWithError("the chain did not fit");
            return;
        }
    }
}

void BM_PlaceALongChain14(benchmark::State& state) { pellory_placement_bench_long_chain(state, false); }
BENCHMARK(BM_PlaceALongChain14)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_PlaceALongChainAtItsFirstCell14(benchmark::State& state) { pellory_placement_bench_long_chain(state, true); }
BENCHMARK(BM_PlaceALongChainAtItsFirstCell14)->Arg(4096)->Unit(benchmark::kMillisecond);

// Sets of generated designs that a legal layout holds, where the family's LAB rule counts the
// registers: every LUT with the same region, filled by the pairs.
enum PELLORY_PLACEMENT_BENCH_FILL
{
    ONE_CLOCK_8_BY_8,     // 1,024 pairs on one clock, a region of 8 x 8 LABs
    ONE_CLOCK_NO_REGION,  // the same pairs without the region: the baseline of the row above
    THREE_CLOCKS_2_LABS,  // 32 pairs, their registers on three clocks in turn, a region of two LABs
};

void pellory_placement_bench_fill(benchmark::State& state, PELLORY_PLACEMENT_BENCH_FILL set)
{
    const bool three_clocks = set == THREE_CLOCKS_2_LABS;
    const int pairs = three_clocks ? 32 : 1024;
    const bool region = set != ONE_CLOCK_NO_REGION;
    DESIGN_GEN_FIT_REQUEST request;
    request.family = 14;
    request.packed_registers = pairs;
    request.carry_chain_length = 0;
    request.ddio_inputs = 0;
    request.rams = 0;
    request.dq_groups_per_width = 0;
    request.device_groups_per_width = 0;
    const std::string folder = (std::filesystem::temp_directory_path() / "pellory_placement_bench").string();
    E2E_FIT_DESIGN fitted(request);
    {
        MSG_TEST_CAPTURE quiet;
        if (!fitted.fit(folder, [&](DESIGN_GEN_FIT& design) {
                CDB_ATOM_NETLIST* netlist = design.netlist();
                FITCC_DESIGN* fit = design.env()->get_design();
                const auto atom = [&](int i, const char* part) {
                    return pellory_placement_bench_atom(design, "top|pack|" + std::to_string(i) + "~" + part);
                };
                if (three_clocks) {
                    // The clock input, and the LUTs of the last two pairs, drive the registers in turn.
                    CDB_ATOM_OTERM* clocks[3] = {netlist->get_atom_node(pellory_placement_bench_atom(design, "top|clk~ibuf"))->get_oterms()[0].get(),
                                                 netlist->get_atom_node(atom(pairs - 1, "lut"))->get_oterms()[0].get(),
                                                 netlist->get_atom_node(atom(pairs - 2, "lut"))->get_oterms()[0].get()};
                    for (int i = 0; i < pairs; ++i)
                        clocks[i % 3]->insert_fanout(netlist->get_atom_node(atom(i, "reg"))->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7)));
                }
                const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
                const FMAIN_LOCATION_CONSTRAINT bound(three_clocks ? FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 2, 1)
                                                                    : FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 8, 8),
                                                       user);
                for (int i = 0; i < pairs && region; ++i)
                    fit->add_atom_location_constraint(atom(i, "lut"), &bound, &user);
            })) {
            state.SkipWithError(("the design was not fitted: " + fitted.error()).c_str());
            return;
        }
    }
    bool fits = true;
    for (auto _ : state) {
        MSG_TEST_CAPTURE quiet;
        fits = fitted.refit(folder) && fitted.run().result && fits;
    }
    if (!fits)
        state.SkipWithError("a set a layout holds did not fit");
}

void BM_FillARegionOf64LabsOnOneClock14(benchmark::State& state) { pellory_placement_bench_fill(state, ONE_CLOCK_8_BY_8); }
BENCHMARK(BM_FillARegionOf64LabsOnOneClock14)->Unit(benchmark::kMillisecond);

void BM_FitThe1024PairsWithoutARegion14(benchmark::State& state) { pellory_placement_bench_fill(state, ONE_CLOCK_NO_REGION); }
BENCHMARK(BM_FitThe1024PairsWithoutARegion14)->Unit(benchmark::kMillisecond);

void BM_FillTwoLabsOnThreeClocks14(benchmark::State& state) { pellory_placement_bench_fill(state, THREE_CLOCKS_2_LABS); }
BENCHMARK(BM_FillTwoLabsOnThreeClocks14)->Unit(benchmark::kMillisecond);

// Random sets of the callers' shape on every family, one whole fit of the plug-in each: a
// generated design (LUT/register pairs, a carry chain, DDIO register groups) whose registers take
// one to four clocks and enables from a few sources, some also clears and loads, and user
// locations on pairs, chain cells and DDIO registers (exact, partial and regions) over one to
// sixteen LABs.  Each iteration decides 1,000 sets; the counters: the worst time of one fit, the
// fits, the refusals, those of an abandoned search (298006, the goal: none) and the refusals that
// name no node of the design (the goal: none).
void BM_DecideAThousandRandomSets(benchmark::State& state)
{
    const int families[] = {14, 15, 17, 47, 53, 61};
    const std::string folder = (std::filesystem::temp_directory_path() / "pellory_placement_bench").string();
    double worst = 0;
    int fitted_sets = 0;
    int refused = 0;
    int abandoned = 0;
    int unnamed = 0;
    for (auto _ : state) {
        std::uint64_t seed = 2248;
        const auto next = [&](int n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
        };
        for (int set = 0; set < 1000; ++set) {
            DESIGN_GEN_FIT_REQUEST request;
            request.family = families[set % 6];
            request.packed_registers = 8 + next(40);
            request.carry_chain_length = next(3) == 0 ? 0 : 2 + next(30);
            request.ddio_inputs = next(3);
            request.rams = 0;
            request.dq_groups_per_width = 0;
            request.device_groups_per_width = 0;
            E2E_FIT_DESIGN fitted(request);
            MSG_TEST_CAPTURE capture;
            const auto start = std::chrono::steady_clock::now();
            const bool ran = fitted.fit(folder, [&](DESIGN_GEN_FIT& design) {
                CDB_ATOM_NETLIST* netlist = design.netlist();
                FITCC_DESIGN* fit = design.env()->get_design();
                const FITCC_DEVICE* device = design.env()->get_device();
                std::vector<int> luts;
                std::vector<int> registers;
                for (int i = 0; i < request.packed_registers; ++i) {
                    luts.push_back(pellory_placement_bench_atom(design, "top|pack|" + std::to_string(i) + "~lut"));
                    registers.push_back(pellory_placement_bench_atom(design, "top|pack|" + std::to_string(i) + "~reg"));
                }
                for (const auto& [hi, lo] : design.ddio_registers()) {
                    registers.push_back(hi);
                    registers.push_back(lo);
                }
                // Control signals: one to four sources each for clocks and enables, from the last
                // pairs' LUTs; clears and loads now and then.
                const int sources = 1 + next(4);
                const auto source = [&](int k) { return netlist->get_atom_node(luts[luts.size() - 1 - static_cast<std::size_t>(k)])->get_oterms()[0].get(); };
                for (const int reg : registers) {
                    CDB_ATOM_NODE* atom = netlist->get_atom_node(reg);
                    for (const int port : {7, 8, 6, 30, 33}) {
                        CDB_ATOM_ITERM* term = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
                        if (term != nullptr && ((port == 7 || port == 8) ? next(2) == 0 : next(6) == 0))
                            source(next(sources))->insert_fanout(term);
                    }
                }
                // User locations over one to sixteen LABs: a window of the device's LABs.
                std::vector<std::pair<int, int>> labs;
                for (int x = 1; x < device->get_nx() - 1; ++x)
                    for (int y = 1; y < device->get_ny() - 1; ++y)
                        if (pellory_placement_bench_is_lab(*device, x, y))
                            labs.emplace_back(x, y);
                if (labs.empty())
                    return;
                const int width = 1 + next(4);
                const int height = 1 + next(4);
                const std::pair<int, int> corner = labs[static_cast<std::size_t>(next(static_cast<int>(labs.size())))];
                const int x0 = corner.first;
                const int y0 = corner.second;
                const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
                const auto assign = [&](int atom, bool reg) {
                    const int x = x0 + next(width);
                    const int y = y0 + next(height);
                    FMAIN_LOCKED_CONSTRAINT locked(x, y);
                    switch (next(3)) {
                    case 0: locked = FMAIN_LOCKED_CONSTRAINT(x, y, 2 * next(16) + (reg ? 1 : 0)); break;
                    case 1: break;
                    default: locked = FMAIN_LOCKED_CONSTRAINT::make_region(x0, y0, x0 + width - 1, y0 + height - 1); break;
                    }
                    const FMAIN_LOCATION_CONSTRAINT constraint(locked, user);
                    fit->add_atom_location_constraint(atom, &constraint, &user);
                };
                for (std::size_t i = 0; i < luts.size(); ++i)
                    if (next(3) == 0) {
                        const bool on_the_register = next(2) == 0;
                        assign(on_the_register ? registers[i] : luts[i], on_the_register);
                    }
                const std::vector<int>& chain = design.carry_chain();
                if (!chain.empty() && next(2) == 0)
                    assign(chain[static_cast<std::size_t>(next(static_cast<int>(chain.size())))], false);
                for (const auto& [hi, lo] : design.ddio_registers())
                    if (next(3) == 0)
                        assign(next(2) == 0 ? hi : lo, true);
            });
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, seconds);
            if (std::getenv("PELLORY_PLACEMENT_BENCH_SAY") != nullptr && seconds > 0.5)
                std::fprintf(stderr, "slow set %d family %d: %.2f s %s\n", set, request.family, seconds,
                             capture.messages().empty() ? "" : capture.messages().back().text.substr(0, 200).c_str());
            if (!ran) {
                state.SkipWithError(("the design was not fitted: " + fitted.error()).c_str());
                return;
            }
            if (fitted.run().result) {
                ++fitted_sets;
                continue;
            }
            ++refused;
            bool named = false;
            for (const MSG_TEST_RECORD& record : capture.messages())
                if (record.kind == MSG_TEST_ERROR) {
                    abandoned += record.id == 298006 ? 1 : 0;
                    named = named || record.text.find("\"top|") != std::string::npos;
                }
            unnamed += named ? 0 : 1;
            if (std::getenv("PELLORY_PLACEMENT_BENCH_SAY") != nullptr && (!named || abandoned > 0))
                for (const MSG_TEST_RECORD& record : capture.messages())
                    if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR)
                        std::fprintf(stderr, "set %d family %d: %u %s\n", set, request.family, record.id, record.text.c_str());
        }
    }
    state.counters["worst_s"] = worst;
    state.counters["fitted"] = fitted_sets;
    state.counters["refused"] = refused;
    state.counters["abandoned"] = abandoned;
    state.counters["unnamed"] = unnamed;
}
BENCHMARK(BM_DecideAThousandRandomSets)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline: each atom's constraint read and the atom unplaced, as a fit starts.
void BM_PlainPassOverTheAtoms(benchmark::State& state)
{
    PELLORY_PLACEMENT_BENCH_FIT fit(BUILDER_LOCATIONS);
    const FITCC_DESIGN* design = fit.installed->get_design();
    for (auto _ : state) {
        long sum = 0;
        for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
            CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
            const FMAIN_LOCKED_CONSTRAINT* locked = design->get_atom_location_constraint(id)->get_effective_locked_constraint();
            sum += locked == nullptr ? 0 : locked->get_x();
            atom->set_location(-1, static_cast<DEV_ELEMENT_ENUM>(0));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * PAIRS);
}
BENCHMARK(BM_PlainPassOverTheAtoms)->Unit(benchmark::kMillisecond);

}  // namespace
