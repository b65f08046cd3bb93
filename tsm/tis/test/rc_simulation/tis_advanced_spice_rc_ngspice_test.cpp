// An independent check of the RC simulation: the test net's wire, driver and two loads are
// written from the builder's own numbers as a circuit for ngspice, whose transient analysis
// must give the delays that the body stores within 2 %.  Skipped when ngspice is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "msg_test.h"
#include "nlspc.h"
#include "nlspc_test.h"
#include "tis_advanced_spice_rc_body.h"
#include "tis_manager_impl.h"
#include "tis_test_rc.h"
#include "test_outside_tool_skip.h"

// posix_spawn takes the child's environment as an argument; run_batch passes this one on, so
// ngspice sees the test's own variables.
extern char** environ;

namespace
{
const char* find_ngspice()
{
    return outside_tool_info(OUTSIDE_TOOL::NGSPICE).path;
}

// Runs `program -b netlist` and gives what it printed.
std::string run_batch(const char* program, const std::string& netlist, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 goes to a truncated file and descriptor 2 to /dev/null, so the returned text
    // holds standard output without error messages mixed in.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string batch = "-b";
    // The argument array wants mutable char pointers: the flag lives in a string of its own, the
    // other two are cast. The null pointer ends the list.
    char* argv[] = {const_cast<char*>(program), batch.data(), const_cast<char*>(netlist.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number directly. The empty text given here makes measured()
    // return -1, which the caller's assertions catch.
    if (spawned != 0)
        return "";
    int status = 0;
    // The output file is complete only after the child has ended, so the wait must come before the
    // read.
    waitpid(pid, &status, 0);
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

double measured(const std::string& text, const std::string& name)
{
    // Captures the number after the name and an equals sign: with name "dnear", the text "dnear =
    // 1.5e-11" gives 1.5e-11. The word boundary stops a match in the middle of a longer word. A
    // missing result becomes -1, which no delay in this test can be.
    const std::regex pattern("\\b" + name + R"(\s*=\s*([-+0-9.eE]+))");
    std::smatch match;
    if (!std::regex_search(text, match, pattern))
        return -1.0;
    return std::stod(match[1]);
}
}  // namespace

TEST(RcAgainstNgspice, DelaysOfTheTestNetMatchAnIndependentSimulation)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::NGSPICE, "the net is not simulated by an outside simulator"))
        return;
    const char* ngspice = find_ngspice();

    // The builder's numbers: wire, loads, driver, input edge and supply.
    const double length_um = 1000.0, r_per_um = 0.1, c_per_um = 0.2e-15;
    const double near_um = 300.0, far_um = 800.0;
    const NLSPC_TEST_SWITCH_ELECTRICALS switches;  // every switch has the defaults
    const double edge_s = 100e-12;
    const double vdd = TIS_RC_VDD;

    tis_test_rc_setup();
    TIS_TEST_RC_MANAGER manager;
    // Adding 0.5 rounds to the nearest picosecond: if the product came out just below 100, the
    // cast alone would truncate it to 99.
    manager.edge_rate_ps = static_cast<int>(edge_s * 1e12 + 0.5);
    manager.flows[TIS_RC_WIRE_TYPE] = tis_test_flow({1, 2, 5, 8});
    float near_fall = 0.0f, far_fall = 0.0f;
    {
        TIS_ADVANCED_SPICE_RC_BODY body(static_cast<DEV_FAMILY_ENUM>(14), nullptr, 1, nullptr, DAT_TIMING_MODEL_SLOW,
                                        false, &manager);
        TIS_MANAGER_IMPL store(0);
        body.set_tis_manager(&store);
        // Factors of 1 leave the delays unscaled, as the netlist below has no such factors.
        body.set_scaling_factor_for_min_routing(1.0f);
        body.set_scaling_factor_for_min_clock_routing(1.0f);
        body.set_volt_temp_scale_factor(1.0f);
        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(
            new TIS_FPGA_RE_DELAY_TREE_NODE(TIS_RC_WIRE, static_cast<CDB_RE_TYPE>(TIS_RC_WIRE_TYPE), &manager, nullptr));
        for (unsigned gid : {TIS_RC_NEAR_LOAD, TIS_RC_FAR_LOAD})
        {
            auto* load = new TIS_FPGA_RE_DELAY_TREE_NODE(gid, static_cast<CDB_RE_TYPE>(TIS_RC_LOAD_TYPE), &manager,
                                                         nullptr);
            load->set_as_dest();
            root->add_child(load);
        }
        NLSPC_WAVE_POINT_LIST free_list;
        TIS_ADVANCED_LOADING_INFO info;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE pool;
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* own = pool.take(root.get());
        body.annotate_delay_tree(root.get(), nullptr, own, &pool, &free_list, nullptr, &info, nullptr, nullptr);
        // The scratch node taken for the root goes back to the pool it came from, while the pool
        // and the free list are both still alive.
        pool.give_back(own, &free_list);
        float unused = 0.0f;
        const DB_INPUT_PORT_TYPE port = TIS_RE_DELAY_TREE_NODE::get_default_iterm_type();
        // A rising input edge gives the loads' fall delays (the stored pairing).
        store.get_re_delay_value_by_gid(TIS_RC_NEAR_LOAD, port, 0, 0, TIS_BASE_DELAY, &unused, &near_fall, &unused,
                                        &unused);
        store.get_re_delay_value_by_gid(TIS_RC_FAR_LOAD, port, 0, 0, TIS_BASE_DELAY, &unused, &far_fall, &unused,
                                        &unused);
        // The store is declared after the body and so is destroyed first; clearing the pointer
        // keeps the body from holding a dead store in its destructor.
        body.set_tis_manager(nullptr);
    }
    tis_test_rc_reset();
    // A failed ASSERT leaves the test at once, so it stands after the reset.
    ASSERT_GT(near_fall, 0.0f);

    // mkdtemp replaces the six X characters in place, which needs a writable array rather than a
    // string literal.
    char folder_pattern[] = "/tmp/tis_rc_spice_XXXXXX";
    const std::string folder = mkdtemp(folder_pattern);
    const std::string netlist = folder + "/net.cir";
    {
        // The stream is closed at the end of this block, so the netlist is fully written before
        // ngspice opens it.
        std::ofstream cir(netlist);
        // SPICE takes the first line as the title; without it the source line would be swallowed.
        cir << "RC test net\n";
        // The input ramps from 0 to the supply in 100 ps and then holds until 3 ns, past the end
        // of the 1 ns analysis.
        cir << "Vin in 0 PWL(0 0 " << edge_s << " " << vdd << " 3n " << vdd << ")\n";
        cir << "Rdrv in w0 " << switches.drive_resistance << "\n";
        cir << "Cdrv w0 0 " << switches.output_capacitance << "\n";
        // The wire as 1 um RC sections.
        const int sections = static_cast<int>(length_um);
        // Node w<i> lies i um from the driver, so the load positions 300 and 800 serve directly as
        // node numbers. The 1000 sections add up to 100 ohm and 0.2 pF.
        for (int i = 0; i < sections; ++i)
        {
            cir << "Rw" << i << " w" << i << " w" << i + 1 << " " << r_per_um << "\n";
            cir << "Cw" << i << " w" << i + 1 << " 0 " << c_per_um << "\n";
        }
        cir << "Cnear w" << static_cast<int>(near_um) << " 0 " << switches.input_capacitance_on << "\n";
        cir << "Cfar w" << static_cast<int>(far_um) << " 0 " << switches.input_capacitance_on << "\n";
        cir << ".tran 0.05p 1n\n";
        const double threshold = vdd / 2;
        // The delay runs from the input's half-supply crossing, 50 ps into the 100 ps ramp, to the
        // same crossing at the load's node.
        cir << ".meas tran dnear TRIG v(in) VAL=" << threshold << " RISE=1 TARG v(w" << static_cast<int>(near_um)
            << ") VAL=" << threshold << " RISE=1\n";
        cir << ".meas tran dfar TRIG v(in) VAL=" << threshold << " RISE=1 TARG v(w" << static_cast<int>(far_um)
            << ") VAL=" << threshold << " RISE=1\n";
        cir << ".end\n";
    }
    const std::string text = run_batch(ngspice, netlist, folder + "/out.txt");
    // rmdir removes only an empty folder, so both files have to go first.
    std::remove(netlist.c_str());
    std::remove((folder + "/out.txt").c_str());
    rmdir(folder.c_str());

    const double spice_near = measured(text, "dnear");
    const double spice_far = measured(text, "dfar");
    // A measurement that was not found arrives as -1 and stops here, with the simulator's output
    // as the message.
    ASSERT_GT(spice_near, 0.0) << text;
    ASSERT_GT(spice_far, 0.0) << text;
    EXPECT_NEAR(near_fall, spice_near, 0.02 * spice_near);
    EXPECT_NEAR(far_fall, spice_far, 0.02 * spice_far);
}
