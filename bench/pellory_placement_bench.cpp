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
// beside one plain pass over the same atoms that reads each atom's constraint and unplaces it,
// as every fit starts by doing (the baseline).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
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
