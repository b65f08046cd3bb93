/*
 * Runs a whole fit through fhulm_execute, once looked up in the loaded module and otherwise called
 * directly, and checks what remains afterwards. The usual path is to install a
 * FHULM_FLOW_TEST_FIT, note the live object count, call the entry with the flow's facade, then
 * require empty slots and the same count again. Slots, call counts and scripted answers are
 * reached through static or free functions, not through the flow object, so a script has to be set
 * before the call it should influence. The last test runs no fit and asks the clock region utility
 * directly about single input ports.
 */
#include "fhulm_execute.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "dmgr_test.h"
#include "fhulm_main_atom_util.h"
#include "fhulm_main_flow_fit.h"
#include "fsac_ops.h"
#include "msg_test.h"
#include "pemberlyn_test.h"
#include "test_outside_tool_skip.h"

extern char** environ;

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The exported functions of a shared object, as the dynamic symbol table lists them.
std::vector<std::string> fhulm_main_test_exported_functions(const std::string& path)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {};
    // In the child, standard output becomes the write end of the pipe, and the read end, which it
    // has no use for, is closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::string program = outside_tool_path(OUTSIDE_TOOL::NM);
    std::vector<std::string> args = {program, "-D", "--defined-only", path};
    // argv holds pointers into the strings of args, so args must stay alive and unchanged until
    // the spawn. The closing null pointer marks the end of the list for posix_spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end before reading: read reports end of file only
    // when no write end is open, so the loop below would otherwise never finish.
    close(pipe_ends[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    // The pipe is drained before waitpid. In the other order a child with more output than the
    // pipe holds would block on writing while the parent waits for it.
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipe_ends[0]);
    // After a failed spawn there is no child to wait for, so the result is empty, as it is when no
    // pipe can be made.
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<std::string> functions;
    size_t start = 0;
    while (start < output.size()) {
        // A last line without a newline ends at the end of the output; start then moves past the
        // size and the loop stops.
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        // "<address> T <name>": text symbols are the functions.
        const size_t kind = line.find(" T ");
        // In "0000000000001139 T fhulm_execute" the match is at 16, so the name starts at 19.
        // Lines with another symbol letter, such as data or weak symbols, are left out.
        if (kind != std::string::npos)
            functions.push_back(line.substr(kind + 3));
    }
    return functions;
}

TEST(FhulmMainModule, ExportsOnlyTheEntryAndFitsWhenLoadedLikeTheFitter)
{
    // Only the symbol listing depends on the outside tool; the load and the fit below run without
    // it too.
    if (outside_tool_installed(OUTSIDE_TOOL::NM, "the module's exported functions are not listed"))
    {
        EXPECT_THAT(fhulm_main_test_exported_functions(PELLORY_MODULE_PATH), ElementsAre("fhulm_execute"));
    }

    FHULM_FLOW_TEST_FIT flow;
    flow.install();
    // Counted after install, so that what the flow itself holds is in both counts and only
    // leftovers of the fit make a difference.
    const auto live_before = fmain_test_live_objects();
    // RTLD_NOW resolves the undefined functions at once, so a missing one fails here and not in
    // the middle of the fit. RTLD_LOCAL keeps the module's own symbols from serving libraries
    // loaded later.
    void* module = dlopen(PELLORY_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using EXECUTE = bool (*)(CMP_FACADE*);
    // The lookup is by unmangled name and the cast is unchecked, so EXECUTE has to be kept in step
    // with the entry's signature by hand.
    const auto execute = reinterpret_cast<EXECUTE>(dlsym(module, "fhulm_execute"));
    ASSERT_NE(execute, nullptr);
    EXPECT_TRUE(execute(flow.facade()));
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    EXPECT_EQ(fmain_test_live_objects(), live_before);
    dlclose(module);
}

TEST(FhulmMainEntry, TrueAndFalseFitsLeaveEverySlotEmpty)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.install();
    const auto live_before = fmain_test_live_objects();
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    EXPECT_EQ(fmain_test_live_objects(), live_before);
    EXPECT_EQ(fmain_test_call_count("FITCC_EXPERT", "invoke_fitter"), 1);

    // A scripted 0 makes this operation fail, which turns the result to false without a fatal
    // error. The slots have to be emptied on this path as well.
    fmain_test_script_results("FSAC_PRE_FIT_NETLIST_ADJUST_OP", "work", {0});
    EXPECT_FALSE(fhulm_execute(flow.facade()));
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    EXPECT_EQ(fmain_test_live_objects(), live_before);
}

TEST(FhulmMainEntry, ACallWithoutEnvironmentOrCurrentDeviceIsRefusedWithAMessage)
{
    const struct
    {
        const char* what;
        bool install;  // the environment, and the device current
        bool clear_device;
        const char* said;
    } cases[] = {
        {"no environment", false, false, "FITCC_ENV::has_env()"},
        {"no current device", true, true, "device != nullptr"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FHULM_FLOW_TEST_FIT flow;
        if (c.install)
            flow.install();
        // Has to follow install, which makes the device current.
        if (c.clear_device)
            dmgr_test_set_current_device(nullptr);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(fhulm_execute(flow.facade()));
        EXPECT_EQ(fmain_test_call_count("FITCC_EXPERT", "invoke_fitter"), 0);
        EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
        std::vector<std::string> reports;
        for (const MSG_TEST_RECORD& record : capture.messages())
            if (record.kind == MSG_TEST_INTERNAL_ERROR)
                reports.push_back(record.text);
        // An assertion, because reports[0] is read next; exactly one report also rules out
        // follow-up errors after the refusal.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.said), std::string::npos) << reports[0];
    }
}

TEST(FhulmMainEntry, PostFitSetUpOfTheDirectorAndManagersIsRemovedToo)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.facade_answers().post_fit_setup = true;
    flow.install();
    const auto live_before = fmain_test_live_objects();
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    EXPECT_EQ(fmain_test_live_objects(), live_before);
    // A second fit on the same flow shows that nothing from the first one stands in its way.
    EXPECT_TRUE(fhulm_execute(flow.facade()));
}

TEST(FhulmMainEntry, FatalErrorInTheManagerSetUpLeavesNothingBehindAndTheNextFitRuns)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.install();
    const auto live_before = fmain_test_live_objects();
    // A refresh that leaves messages behind is a broken invariant of the set-up (step 24).
    fmain_test_script_messages("FITCC_PLACEMENT_DIRECTOR", "remove_all_snapshots_and_refresh_constraints_from_netlist",
                               {{MSG_POST_TYPE_INFO, 1, "left over"}});
    EXPECT_FATAL_INTERNAL_ERROR(fhulm_execute(flow.facade()), "msgr.get_msg_count() == 0", "FHULM");
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    EXPECT_EQ(fmain_test_live_objects(), live_before);

    // The scripted message must be gone before the second call, which is expected to succeed with
    // the same flow and facade.
    fmain_test_reset();
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    EXPECT_EQ(fmain_test_live_objects(), live_before);
}

TEST(FhulmMainEntry, DeletesTheUtilitiesTheSlotsHoldAtTheEndAndSkipsAMissingVprFacade)
{
    FHULM_FLOW_TEST_FIT flow;
    flow.install();
    const auto live_before = fmain_test_live_objects();
    // The script swaps two utilities and drops the facade while the fitter is running. Deleting
    // the objects created at the start, and not those in the slots at the end, would upset the
    // live object count.
    fitcc_test_set_invoke_script({{FITCC_TEST_INVOKE_STEP::SLOT, 1},
                                  {FITCC_TEST_INVOKE_STEP::REPLACE_DELAY_CHAIN_UTIL},
                                  {FITCC_TEST_INVOKE_STEP::REPLACE_CLOCK_SKEW_UTIL},
                                  {FITCC_TEST_INVOKE_STEP::DROP_VPR_FACADE},
                                  {FITCC_TEST_INVOKE_STEP::SLOT, 5}});
    EXPECT_TRUE(fhulm_execute(flow.facade()));
    // The script is set through a free function and is not tied to the flow object, so it is
    // emptied here for later tests.
    fitcc_test_set_invoke_script({});
    EXPECT_THAT(FHULM_FLOW_TEST_FIT::filled_slots(), IsEmpty());
    EXPECT_EQ(fmain_test_live_objects(), live_before);
}

TEST(FhulmMainAtomUtil, ClockUsageOfPllAndClockBufferInputs)
{
    FHULM_FLOW_TEST_FIT flow;
    CDB_ATOM_NODE* pll = flow.fit().add_atom(CDB_ATOM_HULM_PLL_ENUM, "top|pll");
    CDB_ATOM_NODE* clkbuf = flow.fit().add_atom(CDB_ATOM_HULM_CLKBUF_ENUM, "top|clkbuf");
    CDB_ATOM_NODE* other = flow.fit().add_comb("top|other");
    const FHULM_CLOCK_REGION_CHECKER_ATOM_UTIL util;
    struct CASE
    {
        const CDB_ATOM_NODE* atom;
        int port;
        bool counts;
    };
    // The two ports answer in opposite ways for the PLL and the clock buffer: 71 counts on the
    // first, 7 on the second. For another atom type both count.
    const CASE cases[] = {{pll, 7, false},    {pll, 71, true},   {clkbuf, 71, false},
                          {clkbuf, 7, true},  {other, 7, true},  {other, 71, true}};
    for (const CASE& c : cases)
        EXPECT_EQ(util.counts_as_clock_usage(c.atom, static_cast<DB_INPUT_PORT_TYPE>(c.port)), c.counts)
            << c.atom->get_id() << " port " << c.port;
}

}  // namespace
