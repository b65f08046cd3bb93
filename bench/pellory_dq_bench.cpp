// The post-placement check pass of the main families' DQ placement over 32 placed x9 groups of
// four DQ pins, beside one build of the list of I/O settings that the timing model supports
// (124 standards by 19 strengths, two path kinds each: the lookups that the pass makes once).
// The goal is the whole pass within 2 times that build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dmgr_utility.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "fhulm_dq_placement_op.h"
#include "fitcc_msgr.h"
#include "fitcc_placement_director.h"
#include "halvardt_test.h"

namespace
{

constexpr int DQ_BENCH_GROUPS = 32;
constexpr int DQ_BENCH_PINS = 4;
// A group uses five of its eight gids, the first for its dqs pad and the next four for its DQ
// pads; the last three stay without an atom.
constexpr int DQ_BENCH_STRIDE = 8;  // gids per device group
constexpr int DQ_BENCH_GIDS = DQ_BENCH_GROUPS * DQ_BENCH_STRIDE;
constexpr auto DQ_BENCH_PAD = static_cast<DEV_ELEMENT_ENUM>(1);
constexpr int DQ_BENCH_STANDARD = 28;
constexpr int DQ_BENCH_STRENGTH = 11;

// Turns the plain node numbers of the lookups below into the enum that get_node_delay takes.
DTM_NODE_ENUM dq_bench_node(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

struct DQ_BENCH_FIT
{
    // The order matters: assignments, locations and pads are made first, then the device, die and
    // timing tree are installed, and only then are the groups built from them. The constructor
    // writes process-wide test state, which the destructor resets, so two of these fixtures must
    // not be alive at once.
    DQ_BENCH_FIT()
    {
        acf_test_reset();
        acf_test_set_project_open(true);
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(1), 1);
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        device.create_die_info();
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(54), 0);
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(55), 3);
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(DQ_BENCH_GIDS, 3);
        // A gid is also its pad's X, with Y 1 and Z 0, in the grid, the die and the pad list
        // alike; the locked locations below rely on this when they pass a gid as X.
        for (int gid = 0; gid < DQ_BENCH_GIDS; ++gid)
        {
            die.add_block(DQ_BENCH_PAD, gid, 1, 0);
            device.add_die_site(static_cast<unsigned>(gid), DQ_BENCH_PAD, "PIN",
                                {{static_cast<DEV_LOCATION_ENUM>(13), gid},
                                 {static_cast<DEV_LOCATION_ENUM>(14), 1},
                                 {static_cast<DEV_LOCATION_ENUM>(15), 0}});
            device.add_pad(gid);
            device.set_pad_int(gid, static_cast<DEV_PAD_INT_DATA_ENUM>(0), gid);
            device.set_pad_bool(gid, static_cast<DEV_PAD_BOOL_DATA_ENUM>(0), true);
        }

        for (int k = 0; k < DQ_BENCH_GROUPS; ++k)
        {
            // Group 3, for example, has its dqs pad at gid 24 and its DQ pads at 25 to 28.
            const int dqs_gid = k * DQ_BENCH_STRIDE;
            const std::string dqs = "dqs" + std::to_string(k);
            env.assign_location(pin(dqs)->get_id(), FMAIN_LOCKED_CONSTRAINT(dqs_gid, 1, 0));
            acf_test_add_assignment(354, dqs, "200 MHz");
            for (int i = 1; i <= DQ_BENCH_PINS; ++i)
            {
                // Package pins are made for the DQ gids alone, and each one records the gid of its
                // group's dqs pad.
                const int pin_index = device.add_pin("PIN_" + std::to_string(dqs_gid + i), {dqs_gid + i});
                device.set_pin_bool(pin_index, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
                device.set_pin_int(pin_index, static_cast<DEV_PIN_INT_DATA_ENUM>(5), dqs_gid);
                const std::string dq = dqs + "_dq" + std::to_string(i);
                env.assign_location(pin(dq)->get_id(), FMAIN_LOCKED_CONSTRAINT(dqs_gid + i, 1, 0));
                // The assignment runs from the dqs name to the dq name, so both must match the
                // names given to pin() exactly.
                acf_test_add_assignment_from(949, dqs, dq, "9");
            }
        }

        DTM_TEST_TREE_BUILDER timing;
        // Standard 28 with strength 11 is the one setting given delays here, and it is the setting
        // that the pads receive below. Of the two paths that the lookup benchmark asks for, 47 and
        // 46, only 46 has an entry.
        for (const int path : {46, 207})
            timing.value(DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(DQ_BENCH_STANDARD)),
                         {DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(
                              static_cast<DEV_CURRENT_STRENGTH_ENUM>(DQ_BENCH_STRENGTH)),
                          8, path, 208},
                         400);
        // Settings 0 to 3 get the values 0, 100, 200 and 300.
        for (int setting = 0; setting <= 3; ++setting)
            timing.value(103, {setting, 111}, 100 * setting);

        std::string error;
        dygr_test_install_die(die.build(&error))->load_data(DYGR_DATA_PLACE, "");
        dmgr_test_set_current_device(device.build());
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, timing.take());
        // The fixture owns this object; the environment is handed the raw pointer.
        cut_atom_io.reset(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14)));
        env.set_family(static_cast<DEV_FAMILY_ENUM>(14));
        env.set_cut_atom_io(cut_atom_io.get());
        env.device().set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, DQ_BENCH_PAD);
        env.set_netlist(netlist.get_netlist());
        FITCC_ENV* fit_env = env.install();
        // The list holds all 160 pads that pin() made, 32 groups of one dqs and four DQ pads, so
        // each gets the same standard and strength.
        for (CDB_ATOM_NODE* pad : pads)
        {
            cga_current_interface()->set_enum_data(pad, CGA_ENUM_IO_STANDARD, DQ_BENCH_STANDARD);
            cga_current_interface()->set_enum_data(pad, CGA_ENUM_CURRENT_STRENGTH, DQ_BENCH_STRENGTH);
            cga_current_interface()->set_bool_data(pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, false);
            cga_current_interface()->set_uint_data(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, 0);
        }
        FITCC_PLACEMENT_DIRECTOR::create_director(fit_env);
        manager = FHULM_DQ_PLACEMENT_MANAGER::create();
        // The groups are built once here, so the benchmark's loop times the check pass without the
        // grouping.
        manager->build_dq_groups();
        msgr = std::make_unique<FITCC_MSGR>(fit_env);
    }
    // Takes things down in the reverse of their creation: the messenger, the manager, the
    // director, then the process-wide test state. The next benchmark builds its own fixture and
    // must not meet leftovers of this one.
    ~DQ_BENCH_FIT()
    {
        msgr.reset();
        FHULM_DQ_PLACEMENT_MANAGER::destroy();
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        dygr_test_reset();
        dmgr_test_reset();
        acf_test_reset();
    }

    // Makes a named I/O pad atom with one output term and adds it to pads. A pad made any other
    // way would miss the I/O settings that the constructor writes from that list.
    CDB_ATOM_NODE* pin(const std::string& name)
    {
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        CDB_TEST_NETLIST_BUILDER::add_oterm(pad, static_cast<DB_OUTPUT_PORT_TYPE>(114));
        pads.push_back(pad);
        return pad;
    }

    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    FITCC_TEST_ENV_BUILDER env;
    std::unique_ptr<CUT_ATOM_IO> cut_atom_io;
    std::vector<CDB_ATOM_NODE*> pads;
    // Not owned through this pointer: create() supplies it and the static destroy() ends it.
    FHULM_DQ_PLACEMENT_MANAGER* manager = nullptr;
    std::unique_ptr<FITCC_MSGR> msgr;
};

void BM_DqPostPlacementCheckPass(benchmark::State& state)
{
    DQ_BENCH_FIT fit;
    for (auto _ : state)
    {
        // The flags start as true in each iteration, so a false one after the call comes from this
        // pass.
        bool no_warnings = true;
        bool no_critical_warnings = true;
        bool error_free = true;
        fit.manager->check_dq_groups(true, &no_warnings, &no_critical_warnings, &error_free, fit.msgr.get());
        // A lowered flag or a single message ends the run as an error, so a reported time covers
        // only passes that found nothing to say. It also keeps the messenger, shared by the
        // iterations, from filling up.
        if (!no_warnings || !no_critical_warnings || !error_free || !fit.msgr->is_empty())
        {
            state.SkipWithError("the check pass found faults in a clean design");
            break;
        }
    }
}
BENCHMARK(BM_DqPostPlacementCheckPass)->Unit(benchmark::kMicrosecond);

void BM_DqSupportedIoSettingsLookups(benchmark::State& state)
{
    // The timing tree read below is installed by the fixture, which therefore has to live as long
    // as the loop, although nothing else here uses it.
    DQ_BENCH_FIT fit;
    const DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node(false);
    for (auto _ : state)
    {
        std::vector<std::pair<int, int>> supported;
        // The loops cover 124 standards by 19 strengths, 2,356 settings, with two lookups each:
        // 4,712 in an iteration.
        for (int standard = 0; standard <= 123; ++standard)
            for (int strength = 0; strength <= 18; ++strength)
            {
                const DTM_NODE_ENUM dtm_strength = DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(
                    static_cast<DEV_CURRENT_STRENGTH_ENUM>(strength));
                int delays[2];
                // The node numbers go in the order in which the fixture entered them: standard,
                // strength, 8, path, 208; the remaining arguments are filled with 0.
                for (int path = 0; path < 2; ++path)
                    delays[path] = root->get_node_delay(static_cast<DEV_IO_STANDARD_ENUM>(standard), dtm_strength,
                                                        dq_bench_node(8), dq_bench_node(path == 0 ? 47 : 46),
                                                        dq_bench_node(208), dq_bench_node(0), dq_bench_node(0),
                                                        dq_bench_node(0), dq_bench_node(0), dq_bench_node(0),
                                                        dq_bench_node(0), dq_bench_node(0));
                // A delay on either path is enough. Standard 28 with strength 11 has 400 under
                // path 46 and no entry under 47, and the one entry suffices.
                if (delays[0] != DTM_ILLEGAL_DELAY || delays[1] != DTM_ILLEGAL_DELAY)
                    supported.emplace_back(standard, strength);
            }
        // The list is built from empty in each iteration, its growth included in the time, and
        // this keeps the compiler from discarding it.
        benchmark::DoNotOptimize(supported.data());
    }
}
BENCHMARK(BM_DqSupportedIoSettingsLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
