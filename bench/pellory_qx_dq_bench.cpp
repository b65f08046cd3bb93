// The QX memory-pin placement's fan-out walk (collect_fanout_element_gids) from 64 PHY clock
// buffers to the I/O elements beside the DQS clock lines they reach, on a routing graph whose
// elements fan out to 6 elements of the next level, five levels deep; beside a breadth-first
// walk with a visited bitmap over the same graph that finds the same elements (the baseline; the
// goal is within 2 times its time).
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "cdb_atom_test.h"
#include "dev_die_info.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "dygr_test.h"
#include "fhulm_qx_dq_placement_op.h"
#include "fitcc_placement_director.h"
#include "halvardt_test.h"

namespace
{

constexpr int PHY_CLKBUFS = 64;
constexpr int FANOUT = 6;
// Equals PHY_CLKBUFS * FANOUT (64 * 6), so the first targets of the buffers, 0, 6, ... 378, cross
// level 1 exactly once without wrapping.
constexpr int WIDTH = 384;  // elements per level
constexpr int LEVELS = 5;   // wire levels 1 to 4, DQS clock lines at level 5
constexpr auto WIRE = static_cast<DEV_ELEMENT_ENUM>(1);
constexpr auto IO = static_cast<DEV_ELEMENT_ENUM>(163);
constexpr auto DQS_CLK = static_cast<DEV_ELEMENT_ENUM>(692);
constexpr auto PHY_CLKBUF = static_cast<DEV_ELEMENT_ENUM>(1063);

// The same elements are described twice, to the die builder for routing and placement and to the
// device builder for kinds and locations, and joined by global id. Setup installs the results as
// the current test state and the destructor takes them down, so each benchmark keeps its fixture
// as a local that ends before the next one starts.
struct QX_DQ_BENCH_FIT
{
    QX_DQ_BENCH_FIT()
    {
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(LEVELS + 2, WIDTH + PHY_CLKBUFS);
        // Each element's global id, kind and x, y, kept until the device builder exists and can
        // register the same sites.
        std::vector<std::pair<unsigned, std::pair<DEV_ELEMENT_ENUM, std::pair<int, int>>>> sites;
        auto add = [&](DEV_ELEMENT_ENUM kind, int x, int y) {
            const unsigned gid = die.add_element(kind, x, y, 0, 0);
            sites.push_back({gid, {kind, {x, y}}});
            return gid;
        };
        for (int c = 0; c < PHY_CLKBUFS; ++c)
            clkbufs.push_back(add(PHY_CLKBUF, 0, c));
        // Indexed by level from 1, so entry 0 stays empty; x on the grid is the level and y the
        // position in it.
        std::vector<std::vector<unsigned>> levels(LEVELS + 1);
        for (int level = 1; level <= LEVELS; ++level)
            for (int i = 0; i < WIDTH; ++i)
                levels[level].push_back(add(level == LEVELS ? DQS_CLK : WIRE, level, i));
        // Element i feeds positions (6i + 7k) % 384 for k from 0 to 5. For i = 63 these are 378,
        // 1, 8, 15, 22 and 29. The six are always distinct, but i and i + 64 share all of theirs,
        // so paths reconverge and a walk must recognise elements it has already met.
        auto fanouts_of = [](const std::vector<unsigned>& next, int i) {
            std::vector<unsigned> out;
            for (int k = 0; k < FANOUT; ++k)
                out.push_back(next[(i * FANOUT + k * 7) % WIDTH]);
            return out;
        };
        for (int c = 0; c < PHY_CLKBUFS; ++c)
            die.set_fanouts(clkbufs[c], fanouts_of(levels[1], c));
        // Stops before the last level, so the DQS clock lines get no fan-outs.
        for (int level = 1; level < LEVELS; ++level)
            for (int i = 0; i < WIDTH; ++i)
                die.set_fanouts(levels[level][i], fanouts_of(levels[level + 1], i));
        // Each I/O block takes the x, y and sub-location 0 of one DQS clock line, which is how a
        // line's location leads to its I/O element.
        for (int i = 0; i < WIDTH; ++i)
        {
            const int io = die.add_block(IO, LEVELS, i, 0, "io");
            sites.push_back({static_cast<unsigned>(io), {IO, {LEVELS, i}}});
        }
        std::string error;
        dygr = dygr_test_install_die(die.build(&error));
        dygr->load_data(DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE | DYGR_DATA_PLACE, nullptr);

        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(61), static_cast<DEV_DEVICE_ENUM>(1), DEV_PART_GENERIC);
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        device.create_die_info();
        // Enums 13, 14 and 15 carry x, y and the sub-location; the breadth-first walk reads them
        // back to look up the I/O element.
        for (const auto& [gid, site] : sites)
            device.add_die_site(gid, site.first, "site",
                                {{static_cast<DEV_LOCATION_ENUM>(13), site.second.first},
                                 {static_cast<DEV_LOCATION_ENUM>(14), site.second.second},
                                 {static_cast<DEV_LOCATION_ENUM>(15), 0}});
        for (DEV_ELEMENT_ENUM kind : {WIRE, IO, DQS_CLK, PHY_CLKBUF})
            device.set_element_desc_int(kind, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
        dev_test_set_dygr_die_info(dygr);
        dmgr_test_set_current_device(device.build());
        env.set_netlist(netlist.get_netlist());
        FITCC_PLACEMENT_DIRECTOR::create_director(env.install());
        die_info = DMGR_UTILITY::get_current_device()->get_die_info();
    }
    ~QX_DQ_BENCH_FIT()
    {
        // Handles and director go first, while the device and die they were set up against are
        // still installed; the die info is detached before the die itself is reset.
        FHULM_QX_DQ_PLACEMENT_UTIL::clear_device_handles();
        FITCC_PLACEMENT_DIRECTOR::destroy_director();
        dev_test_set_dygr_die_info(nullptr);
        dygr_test_reset();
        dmgr_test_set_current_device(nullptr);
    }

    // Declared before env, which is given this builder's netlist, so that env is destroyed first.
    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(61)};
    FITCC_TEST_ENV_BUILDER env;
    DYGR_DIE_INFO* dygr = nullptr;
    const DEV_DIE_INFO* die_info = nullptr;
    std::vector<unsigned> clkbufs;
};

void BM_QxCollectFanoutElementGids(benchmark::State& state)
{
    QX_DQ_BENCH_FIT fit;
    for (auto _ : state)
    {
        std::size_t total = 0;
        for (unsigned clkbuf : fit.clkbufs)
        {
            // A fresh vector for each buffer, as in the baseline, so both timings include growing
            // the result.
            std::vector<int> found;
            FHULM_QX_DQ_PLACEMENT_UTIL::collect_fanout_element_gids(found, static_cast<int>(clkbuf), DQS_CLK, IO, 0,
                                                                    LEVELS);
            total += found.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_QxCollectFanoutElementGids)->Unit(benchmark::kMillisecond);

void BM_QxBreadthFirstWalkWithBitmap(benchmark::State& state)
{
    QX_DQ_BENCH_FIT fit;
    const DYGR_ROUTE_INFO* route = fit.dygr->get_route_info();
    const DYGR_PLACE_INFO* place = fit.dygr->get_place_info();
    for (auto _ : state)
    {
        std::size_t total = 0;
        for (unsigned clkbuf : fit.clkbufs)
        {
            // One bit per global id, cleared for each buffer because the walks are independent;
            // this allocation is part of the baseline's time.
            std::vector<bool> visited(fit.dygr->get_num_global_ids());
            std::deque<std::pair<unsigned, int>> queue{{clkbuf, 0}};
            visited[clkbuf] = true;
            std::vector<int> found;
            while (!queue.empty())
            {
                const auto [gid, depth] = queue.front();
                queue.pop_front();
                // Tested before the depth limit, since the lines sit at depth 5, equal to LEVELS,
                // and would otherwise be dropped.
                if (fit.die_info->get_element_enum(gid) == DQS_CLK)
                {
                    DEV_LOCATION location;
                    fit.die_info->get_location(gid, location);
                    found.push_back(place->get_global_id(IO, location.get_data(static_cast<DEV_LOCATION_ENUM>(13)),
                                                         location.get_data(static_cast<DEV_LOCATION_ENUM>(14)),
                                                         location.get_data(static_cast<DEV_LOCATION_ENUM>(15))));
                    continue;
                }
                if (depth >= LEVELS)
                    continue;
                const DYGR_ROUTE_ELEMENT* element = route->get_route_element(gid);
                for (int i = 0; element != nullptr && i < element->get_num_fanouts(); ++i)
                {
                    const unsigned next = element->get_fanout_gid(i);
                    if (!visited[next])
                    {
                        // Marked when queued rather than when taken out, so an element fed by
                        // several others of one level enters the queue once and its I/O element is
                        // found once.
                        visited[next] = true;
                        queue.push_back({next, depth + 1});
                    }
                }
            }
            // Each buffer has 6^5 = 7,776 paths but visits only 1 + 6 + 36 + 216 + 384 + 384 =
            // 1,027 elements. It reaches all 384 lines, so total ends at 64 * 384 = 24,576.
            total += found.size();
        }
        // Keeps the compiler from discarding the walk as unused work.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_QxBreadthFirstWalkWithBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
