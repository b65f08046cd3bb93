// The plug-in's post-fit checks of logic cells on a placed netlist of 200,000 logic cells: the
// logic-cell pair check and the LAB control-signal check together, beside one plain pass over
// the same atoms that reads each atom's location (through the die) and its input terms (the
// baseline; the goal is both checks within 3 times its time).
#include <benchmark/benchmark.h>

#include <vector>

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "fhulm_main_lcell_legality.h"
#include "fhulm_main_post_fit_checker.h"
#include "halvardt_test.h"

namespace
{

// The LAB count is this times 2 over 32 positions, 6,250 with no remainder; a value that does not
// divide evenly would leave fewer atoms than the items the benchmarks report.
constexpr int LCELL_LOCATIONS = 100000;  // a combinational atom and a register each
constexpr int LAB_POSITIONS = 32;
// With 80 LABs to a column, the 6,250 LABs take columns 0 to 78, the last of them holding only 10.
constexpr int LABS_PER_COLUMN = 80;

// Every logic-cell location holds a cell feeding its own register; the registers of a LAB share
// one of two clocks.
struct PELLORY_BENCH_FIT
{
    PELLORY_BENCH_FIT() : netlist(static_cast<DEV_FAMILY_ENUM>(14))
    {
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(1), 1);
        device.create_die_info();
        CDB_ATOM_NODE* clocks[2] = {netlist.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM, "clk0"),
                                    netlist.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM, "clk1")};
        // Each clock needs its output term of type 1 before the loop below, which connects
        // registers to that port.
        for (CDB_ATOM_NODE* clock : clocks)
            CDB_TEST_NETLIST_BUILDER::add_oterm(clock, static_cast<DB_OUTPUT_PORT_TYPE>(1));
        FITCC_DEVICE& grid = env.device();
        const int labs = LCELL_LOCATIONS * 2 / LAB_POSITIONS;
        for (int lab = 0; lab < labs; ++lab) {
            const int x = lab / LABS_PER_COLUMN;
            const int y = lab % LABS_PER_COLUMN;
            for (int z = 0; z < LAB_POSITIONS; ++z) {
                const auto element = static_cast<DEV_ELEMENT_ENUM>(z % 2 == 0 ? 516 : 517);
                // The grid's index for the position doubles as the die site's number and as the
                // atom's stored location, so the grid and the die must be filled together; an
                // atom's index then leads to the same X, Y and Z in both.
                const int index = grid.add_location(x, y, z, element);
                device.add_die_site(static_cast<unsigned>(index), element, "LE",
                                    {{static_cast<DEV_LOCATION_ENUM>(13), x},
                                     {static_cast<DEV_LOCATION_ENUM>(14), y},
                                     {static_cast<DEV_LOCATION_ENUM>(15), z}});
                // Even positions come first in each pair, so previous_comb is the cell at Z - 1
                // when the register is made: the register at Z 5 is fed by the cell at Z 4.
                if (z % 2 == 0) {
                    grid.allow(CDB_ATOM_HULM_LCELL_COMB_ENUM, -1, x, y, z);
                    CDB_ATOM_NODE* comb = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
                    CDB_TEST_NETLIST_BUILDER::set_location(comb, index, element);
                    previous_comb = comb;
                } else {
                    grid.allow(CDB_ATOM_HULM_FF_ENUM, 392, x, y, z);
                    CDB_ATOM_NODE* reg = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
                    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(reg, static_cast<DEV_PHYS_IMPL_ENUM>(392));
                    CDB_TEST_NETLIST_BUILDER::set_location(reg, index, element);
                    CDB_TEST_NETLIST_BUILDER::connect(previous_comb, static_cast<DB_OUTPUT_PORT_TYPE>(9), reg,
                                                      static_cast<DB_INPUT_PORT_TYPE>(20));
                    // The clock follows the parity of the LAB number, so the 16 registers within a
                    // LAB agree and neighbouring LABs differ.
                    CDB_TEST_NETLIST_BUILDER::connect(clocks[lab % 2], static_cast<DB_OUTPUT_PORT_TYPE>(1), reg,
                                                      static_cast<DB_INPUT_PORT_TYPE>(7));
                }
            }
        }
        // The baseline finds its die through the current device, so the built device is put in
        // place here and not only kept in the fixture.
        dmgr_test_set_current_device(device.build());
        env.set_family(static_cast<DEV_FAMILY_ENUM>(14)).set_netlist(netlist.get_netlist());
        installed = env.install();
    }

    CDB_TEST_NETLIST_BUILDER netlist;
    FITCC_TEST_ENV_BUILDER env;
    DEV_TEST_DEVICE_BUILDER device;
    CDB_ATOM_NODE* previous_comb = nullptr;
    FITCC_ENV* installed = nullptr;
};

PELLORY_BENCH_FIT& pellory_bench_fit()
{
    // Built on the first call and kept until the process ends, so both benchmarks measure the same
    // netlist and the build is paid once. Neither benchmark may change it, or the other's figures
    // would depend on the order of the runs.
    static PELLORY_BENCH_FIT fit;
    return fit;
}

void BM_PostfitLcellAndLabChecks(benchmark::State& state)
{
    FITCC_ENV* env = pellory_bench_fit().installed;
    for (auto _ : state) {
        // Both checkers are made anew in each iteration, so their construction counts in the
        // measured time.
        FHULM_CHECK_LCELL_LEGALITY_OP lcells(env);
        benchmark::DoNotOptimize(lcells.check_netlist_lcells_postfit());
        FHULM_POST_FIT_CHECKER checker(env);
        benchmark::DoNotOptimize(checker.check_labs_are_legal());
    }
    state.SetItemsProcessed(state.iterations() * LCELL_LOCATIONS * 2);
}
BENCHMARK(BM_PostfitLcellAndLabChecks)->Unit(benchmark::kMillisecond);


// The baseline: each atom's location through the die, and every input term's source.
void BM_PlainPassOverTheAtoms(benchmark::State& state)
{
    // Fetched ahead of the loop: if this is the first use of the fixture, its build stays outside
    // the timing.
    FITCC_ENV* env = pellory_bench_fit().installed;
    const FITCC_DESIGN* design = env->get_design();
    const DEV_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    for (auto _ : state) {
        long sum = 0;
        for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
            const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(id);
            DEV_LOCATION location;
            // The sign is tested before the cast because a negative index would turn into a huge
            // unsigned one; the two clock buffers, for instance, are given no location by the
            // fixture.
            if (atom->get_location_index() >= 0 && die->get_location(static_cast<unsigned>(atom->get_location_index()), location))
                sum += location.get_data(static_cast<DEV_LOCATION_ENUM>(15));
            for (const auto& iterm : atom->get_iterms())
                sum += iterm->get_source() != nullptr ? iterm->get_source()->get_my_node()->get_id() : 0;
        }
        // Without this use of the sum the compiler could drop the whole pass.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * LCELL_LOCATIONS * 2);
}
BENCHMARK(BM_PlainPassOverTheAtoms)->Unit(benchmark::kMillisecond);

}  // namespace
