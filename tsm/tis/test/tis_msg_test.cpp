// Messages of the timing service, its load-time switches, the debug channel and the I/O export
// queries.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "cdb_atom_test.h"
#include "cfg.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_common.h"
#include "tis_export_util.h"
#include "tis_msg.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"

// Each row goes through the same steps: compare the id with the registered list, look up its kind,
// build and post the message, then build it again while its id is suppressed. Warnings and infos
// turn into null messages, errors do not.
TEST(TisMsg, IdsKindsTextsAndSuppression)
{
    // Rows must stand in the order of TIS_MSG_REGISTERED_IDS, because the loop compares the two by
    // index. The ids have a gap: 337024 is followed by 337026, so index 25 holds 337026 and an id
    // cannot be computed from its index. A new message needs a row at its registered position.
    const struct
    {
        unsigned id;
        MSG_TEST_KIND kind;
        // A factory rather than a finished message, because the row is built twice and whether the
        // result is a null message is settled when it is made, not when it is posted.
        std::function<MSG_POST*()> make;
        // The full text after the arguments are filled in, compared exactly, including double
        // spaces and quotes.
        std::string text;
        std::string name;
    } cases[] = {
        {337000, MSG_TEST_WARNING, [] { return tis_create_board_delay_too_large_msg(12); },
         "Found board delay larger than 12 ns", "WTIS_BOARD_DELAY_TOO_LARGE"},
        {337001, MSG_TEST_WARNING, [] { return tis_create_output_pin_load_ignored_pins_msg(3); },
         "Following 3 output pins have \"Output Pin Load\" capacitance assignments.  This assignment is obsolete -- "
         "use \"Board Model Far C\" capacitance assignment using the board trace model instead.",
         "WTIS_OUTPUT_PIN_LOAD_ASSINGMENTS_WILL_BE_IGNORED_ONE_OR_MORE_PINS"},
        {337002, MSG_TEST_INFO, [] { return tis_create_output_pin_load_ignored_on_pin_msg("clk"); },
         "Ignored \"Output Pin Load\" capacitance assignment on \"clk\".  Assignment is obsolete.",
         "ITIS_OUTPUT_PIN_LOAD_ASSINGMENTS_WILL_BE_IGNORED_ON_PIN"},
        {337003, MSG_TEST_WARNING, [] { return tis_create_input_transition_time_ignored_pins_msg(2); },
         "Following 2 input pins have illegal \"Input Transition Time\" assignments.  Default values will be used "
         "instead",
         "WTIS_INPUT_TRANSITION_TIME_WILL_BE_IGNORED_ONE_OR_MORE_PINS"},
        {337004, MSG_TEST_INFO,
         [] { return tis_create_input_transition_time_too_small_msg("d[0]", 100, 250, 40, "rise"); },
         "Input Transition Time \"rise\" assignment of \"40\" ps on \"d[0]\" is ignored because the value is too "
         "small. The minimum value of input transition time for the current I/O standard is \"100\" ps. Using the "
         "default input transition time, \"250\" ps, for this I/O standard.",
         "ITIS_INPUT_TRANSITION_TIME_IS_TOO_SMALL"},
        {337005, MSG_TEST_INFO, [] { return tis_create_unsupported_io_std_for_transition_time_msg("q", "LVDS", 70); },
         "Ignored \"Input Transition Time\" assignment of \"70\" ps on \"q\" for IO standard, \"LVDS\". Input "
         "transition time dependent input buffer delays are not supported for differential I/O standards.",
         "ITIS_UNSUPPORTED_IO_STD_FOR_INPUT_TRANSITION_TIME_DEPENDENT_DELAYS"},
        {337006, MSG_TEST_WARNING, [] { return tis_create_ignored_switch_value_msg("tis_num_re_pdat_iterations", -2); },
         "Ignored INI setting tis_num_re_pdat_iterations=-2: the value is not valid; the timing model's value is used "
         "instead",
         "WTIS_IGNORED_INI_SETTING"},
        {337007, MSG_TEST_ERROR, [] { return tis_create_atom_without_timing_model_msg("u1", "FOREIGN", "F1"); },
         "Atom u1 of type FOREIGN has no timing model in device family F1: its delays are not computed",
         "ETIS_ATOM_WITHOUT_TIMING_MODEL"},
        {337008, MSG_TEST_INFO, [] { return tis_create_store_not_valid_on_disk_msg("p/top.tiscmp.slow_nominal"); },
         "Timing store p/top.tiscmp.slow_nominal is not read: it was saved before the store was marked valid, or "
         "invalidated since",
         "ITIS_STORE_NOT_VALID_ON_DISK"},
        {337009, MSG_TEST_ERROR,
         [] { return tis_create_store_not_saved_msg("p/top.tiscmp.slow_nominal", "p/top.tis_db_list", "full"); },
         "Timing store p/top.tiscmp.slow_nominal is not saved: p/top.tis_db_list cannot be used: full",
         "ETIS_STORE_NOT_SAVED"},
        {337010, MSG_TEST_ERROR, [] { return tis_create_store_not_read_msg("p/top.tiscmp.slow_nominal", "cut"); },
         "Timing store p/top.tiscmp.slow_nominal is not read: cut", "ETIS_STORE_NOT_READ"},
        {337011, MSG_TEST_ERROR, [] { return tis_create_store_list_not_saved_msg("p/top.tis_db_list", "full"); },
         "List of saved timing stores p/top.tis_db_list is not saved: full", "ETIS_STORE_LIST_NOT_SAVED"},
        {337012, MSG_TEST_ERROR, [] { return tis_create_store_list_not_read_msg("p/top.tis_db_list", "cut"); },
         "List of saved timing stores p/top.tis_db_list is not read: cut; no saved timing store is read",
         "ETIS_STORE_LIST_NOT_READ"},
        {337013, MSG_TEST_ERROR, [] { return tis_create_routing_element_not_on_device_msg(2147483905u, "top|q"); },
         "Routing element 2147483905 of the net driven by top|q is not on the device: the design's delays are not "
         "computed",
         "ETIS_ROUTING_ELEMENT_NOT_ON_DEVICE"},
        {337014, MSG_TEST_ERROR, [] { return tis_create_routing_element_reached_twice_msg(2147483905u, "top|q"); },
         "Routing element 2147483905 of the net driven by top|q is reached more than once: the net's routing loops "
         "or rejoins itself, and the design's delays are not computed",
         "ETIS_ROUTING_ELEMENT_REACHED_TWICE"},
        {337015, MSG_TEST_ERROR,
         [] { return tis_create_routing_element_without_one_output_msg(2147483905u, "top|q"); },
         "Routing element 2147483905 of the net driven by top|q does not have exactly one output: the design's "
         "delays are not computed",
         "ETIS_ROUTING_ELEMENT_WITHOUT_ONE_OUTPUT"},
        {337016, MSG_TEST_ERROR,
         [] { return tis_create_routing_element_without_atom_input_msg(2147483905u, "top|q"); },
         "Routing element 2147483905 of the net driven by top|q ends the net without the atom input it enters: the "
         "design's delays are not computed",
         "ETIS_ROUTING_ELEMENT_WITHOUT_ATOM_INPUT"},
        {337017, MSG_TEST_ERROR, [] { return tis_create_rc_simulation_refused_msg("annotate_delay_tree"); },
         "The RC simulation of the routing was refused when it was made, because the design's routing leaves the "
         "device: annotate_delay_tree is not done",
         "ETIS_RC_SIMULATION_REFUSED"},
        {337018, MSG_TEST_ERROR, [] { return tis_create_design_of_other_family_msg("F1", "F2"); },
         "Timing models of device family F1 cannot time a design of device family F2: the design's delays are not "
         "computed",
         "ETIS_DESIGN_OF_OTHER_FAMILY"},
        {337019, MSG_TEST_ERROR, [] { return tis_create_atom_setting_refused_msg("top|ram", "feed mode", 3); },
         "Atom top|ram has feed mode 3, which is not a value of that setting: its delays are not computed",
         "ETIS_ATOM_SETTING_REFUSED"},
        {337020, MSG_TEST_ERROR, [] { return tis_create_timing_corner_refused_msg(125, "set_valid_in_memory"); },
         "Timing corner 125 is not a corner of the timing models: set_valid_in_memory is refused",
         "ETIS_TIMING_CORNER_REFUSED"},
        {337021, MSG_TEST_ERROR, [] { return tis_create_store_list_entry_skipped_msg("p/top.tis_db_list", 0, -1); },
         "List of saved timing stores p/top.tis_db_list has an entry of timing model 0 and corner -1, which names no "
         "timing store: the entry is skipped",
         "ETIS_STORE_LIST_ENTRY_SKIPPED"},
        {337022, MSG_TEST_INFO,
         [] { return tis_create_store_list_locked_msg("p/top.tis_db_list", "p/top.tis_db_list.lock"); },
         "List of saved timing stores p/top.tis_db_list is being written by another process: waiting for its lock "
         "p/top.tis_db_list.lock",
         "ITIS_STORE_LIST_LOCKED"},
        {337023, MSG_TEST_ERROR, [] { return tis_create_slow_store_needed_msg("fastest_slow"); },
         "The delays of timing model fastest_slow are not computed: while the timing store of timing model "
         "fastest_slow is in memory they take its PLL delay chain settings from the timing store of timing model "
         "slow, which is not in memory; create or read that store first",
         "ETIS_SLOW_STORE_NEEDED"},
        {337024, MSG_TEST_INFO, [] { return tis_create_store_saved_not_valid_msg("p/top.tiscmp.slow_nominal"); },
         "Timing store p/top.tiscmp.slow_nominal is saved as not valid: it was declared valid before its last "
         "computation, or it was computed or read for no design",
         "ITIS_STORE_SAVED_NOT_VALID"},
        {337026, MSG_TEST_ERROR, [] { return tis_create_slow_store_without_root_msg("fastest_slow"); },
         "The delays of timing model fastest_slow are not computed: while the timing store of timing model "
         "fastest_slow is in memory they take its PLL delay chain settings from the timing store of timing model "
         "slow, which has no timing root node yet; prepare that store (set_dat_run) or compute it first",
         "ETIS_SLOW_STORE_WITHOUT_ROOT"},
        {337027, MSG_TEST_ERROR, [] { return tis_create_incremental_base_not_last_run_msg(0); },
         "The incremental computation of the routing delays of timing model 0 is refused: the delay trees its "
         "timing store keeps are not those the store's last routing-delay computation ran on; keep each run's "
         "trees in the store (set_tis_re_delay_tree_netlist) before the next incremental run, or compute the "
         "delays in full",
         "ETIS_INCREMENTAL_BASE_NOT_LAST_RUN"},
        {337028, MSG_TEST_ERROR, [] { return tis_create_store_not_used_msg("p/top.tiscmp.slow_nominal", "gone"); },
         "Timing store p/top.tiscmp.slow_nominal is not used: gone", "ETIS_STORE_NOT_USED"},
        {337029, MSG_TEST_ERROR, [] { return tis_create_hard_block_arcs_without_port_msg(2, "M10K"); },
         "2 timing arcs of hard block type M10K have ports with no logical equivalent in the block: they are not "
         "used",
         "ETIS_HARD_BLOCK_ARCS_WITHOUT_PORT"},
    };
    // Stops the test before the loop, which would otherwise index past the end of the table if
    // more ids were registered than there are rows.
    ASSERT_EQ(TIS_MSG_REGISTERED_COUNT, std::size(cases));
    for (std::size_t i = 0; i < TIS_MSG_REGISTERED_COUNT; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(TIS_MSG_REGISTERED_IDS[i], c.id);
        MSG_POST_TYPE kind;
        // An assertion, not an expectation: kind has no value of its own and is only worth
        // comparing once the lookup has succeeded.
        ASSERT_TRUE(MSG_INDEX::get_default_index()->is_registered(c.id, &kind));
        // Translates the test's kind to the registry's type. Whatever is neither warning nor info
        // is compared as an error.
        EXPECT_EQ(kind, c.kind == MSG_TEST_WARNING ? MSG_POST_TYPE_WARNING
                        : c.kind == MSG_TEST_INFO  ? MSG_POST_TYPE_INFO
                                                   : MSG_POST_TYPE_ERROR);

        // Created anew for each row and before anything is posted, so the messages looked at below
        // are this row's.
        MSG_TEST_CAPTURE capture;
        // The factory hands over a raw pointer and the test takes ownership of it; posting does
        // not delete the message, since msg is still read further down.
        std::unique_ptr<MSG_POST> msg(c.make());
        ASSERT_NE(msg, nullptr);
        EXPECT_FALSE(msg->is_null());
        EXPECT_EQ(msg->get_id(), c.id);
        EXPECT_EQ(msg->get_name(), c.name);
        msg->post();
        // Asserted so that back() is not called on an empty list when the post went nowhere.
        ASSERT_EQ(msg_test_count(c.kind, c.id), 1u);
        EXPECT_EQ(capture.messages().back().text, c.text);

        // Suppressed: a null message of the same kind, never a null pointer, posting nothing.  An
        // error is never suppressed.
        msg_test_suppress_id(c.id);
        // Suppressing an error's id has no effect on the factory: it still returns a real message.
        // That message is not posted, and the row ends here because the null-message checks below
        // do not apply to it.
        if (c.kind == MSG_TEST_ERROR)
        {
            std::unique_ptr<MSG_POST> again(c.make());
            EXPECT_FALSE(again->is_null());
            // Lifted here as well, because the continue skips the line at the end of the loop that
            // does it for the other kinds.
            msg_test_suppress_id(c.id, false);
            continue;
        }
        // Has to be built after the suppression. The message made earlier for this row stays a
        // real one.
        std::unique_ptr<MSG_POST> null_msg(c.make());
        ASSERT_NE(null_msg, nullptr);
        EXPECT_TRUE(null_msg->is_null());
        EXPECT_EQ(null_msg->get_text(), "");
        // The null message keeps the type of the real one, so a caller that branches on the type
        // behaves the same whether or not the id is suppressed.
        EXPECT_EQ(null_msg->get_type(), msg->get_type());
        null_msg->post();
        // Still 1, which is the first message; posting the null one added nothing.
        EXPECT_EQ(msg_test_count(c.kind, c.id), 1u);
        // Suppression is set by id and not through the capture, so it is undone explicitly before
        // the next row.
        msg_test_suppress_id(c.id, false);
    }
}

// The switch values expected when the test has set none of them, followed by the objects that must
// already exist and the two small memory and mutex helpers.
TEST(TisModule, LoadSwitchDefaultsAndMutexes)
{
    const TIS_LOAD_SWITCHES& switches = tis_get_load_switches();
    EXPECT_TRUE(switches.enable_new_jv_c2p_delays);
    EXPECT_FALSE(switches.enable_initial_jv_c2p_delays);
    EXPECT_FALSE(switches.verbose_spice_rc);
    EXPECT_FALSE(switches.lump_labclk_delay_to_ff);
    // The value -1 stands apart from real thread counts such as the 4 used in the next test.
    EXPECT_EQ(switches.num_threads_for_parallel_cell_dat, -1);
    EXPECT_EQ(switches.wolmerkv_qfbk_min_delay_adder, 0);
    // Both mutexes and the memory tag are there although this test has created no tree node and no
    // netlist, so they do not depend on a first object being made.
    EXPECT_NE(TIS_RE_DELAY_TREE_NODE::m_mutex, nullptr);
    EXPECT_NE(TIS_RE_DELAY_TREE_NETLIST::m_mutex, nullptr);
    EXPECT_TRUE(MEM_INITIALIZER::is_tag_declared("TIS"));

    THR_MUTEX_OBJ mutex = thr_mutex_create();
    // Takes the address of the handle so that it can set it to null. That is what makes the second
    // call below harmless: it finds null and leaves it so.
    tis_destroy_mutex(&mutex);
    EXPECT_EQ(mutex, nullptr);
    tis_destroy_mutex(&mutex);  // nothing left to destroy

    // Returns raw storage without a type, so it is given back with ::operator delete and not with
    // a delete expression.
    unsigned char* zeroed = static_cast<unsigned char*>(tis_new_zeroed(64));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(zeroed[i], 0);
    ::operator delete(zeroed);
}

// Setting names are given here once in lower case and once in upper case, and both reach their
// switch. Values arrive as text: "off" turns a switch that is on by default to false, and "4"
// becomes the number 4.
TEST(TisModule, SwitchesAreReadFromTheSettings)
{
    cfg_set_value("tis_enable_new_jv_c2p_delays", "off");
    cfg_set_value("TIS_NUM_THREADS_FOR_PARALLEL_CELL_DAT", "4");
    // Asked for only after both settings are made, and fetched again for each check instead of
    // through a reference taken earlier.
    EXPECT_FALSE(tis_get_load_switches().enable_new_jv_c2p_delays);
    EXPECT_EQ(tis_get_load_switches().num_threads_for_parallel_cell_dat, 4);
}

// The same call is made at debug level 1 and at level 2. Only the second may reach the capture,
// formatted, under the channel name TIS and with severity 2.
TEST(TisModule, DebugTracesGoToTheTisChannelAtLevelTwo)
{
    // In place before the first trace, so that a trace leaking out at level 1 would be counted
    // too.
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(1);
    tis_debug_printf("hidden %d", 1);
    msg_test_set_debug_level(2);
    tis_debug_printf("shown %d", 2);
    const auto messages = capture.messages();
    // Exactly one message shows that the level 1 call was dropped, and it makes the access to
    // element 0 below valid.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "shown 2");
    EXPECT_EQ(messages[0].name, "TIS");
    EXPECT_EQ(messages[0].severity_level, 2);
}

// The number must start at the first character. A sign or a space there counts as no number, and
// parsing ends at the first character that is not a digit, so "12abc" gives 12. The failure value
// is -1, which cannot be mistaken for a result because a negative number is never parsed.
TEST(TisExportUtil, MyAtoiReadsLeadingDigitsOnly)
{
    const TIS_EXPORT_UTIL util;
    // The limits of int are covered from both sides: 2147483647 is the largest accepted value and
    // 2147483648 already gives -1. The twenty-digit text does not fit in 64 bits either, so a
    // wrapped intermediate result would show up as something other than -1.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12}, {"0", 0},           {"-5", -1}, {" 5", -1}, {"", -1}, {"2147483647", 2147483647},
        {"2147483648", -1}, {"99999999999999999999", -1}, {"x1", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(util.my_atoi(c.text), c.value);
    }
    // A null pointer is answered like a text without digits, not with a fatal error.
    EXPECT_EQ(util.my_atoi(nullptr), -1);
}

// Strengths 1 to 3 share the value 0, while 4 to 16 each have a value of their own. Those values
// rise with gaps, for example 248 for 6 but 250 for 7, so adding a fixed offset would not do and
// each strength has its own row.
TEST(TisExportUtil, DriveStrengthsMapToModelEnumerations)
{
    const TIS_EXPORT_UTIL util;
    const struct
    {
        int strength;
        int value;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 246}, {5, 247}, {6, 248}, {7, 250}, {8, 251}, {9, 252},
                 {10, 254}, {11, 256}, {12, 258}, {13, 260}, {14, 261}, {15, 262}, {16, 263}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strength);
        EXPECT_EQ(util.get_drive_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(c.strength)),
                  c.value);
    }
    // The values directly outside the range 1 to 16, and a negative one. They end in a fatal error
    // and not in 0, which is a valid answer for the strengths 1 to 3.
    for (int bad : {0, 17, -1})
    {
        SCOPED_TRACE(bad);
        EXPECT_FATAL_INTERNAL_ERROR(
            util.get_drive_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(bad)),
            "Unknown DEV drive strength enum", "TIS");
    }
}

// Runs in two stages: first without a current device, where the query is fatal, then with a device
// that describes standard 5 but not standard 6, so that described and fallback values can be
// compared.
TEST(TisExportUtil, DefaultOutputLoadsOfStandards)
{
    const TIS_EXPORT_UTIL util;
    const auto standard = static_cast<DEV_IO_STANDARD_ENUM>(5);
    // Clears a device that an earlier test may have left current; with one in place the fatal
    // check below would not fire.
    dmgr_test_reset();
    EXPECT_FATAL_INTERNAL_ERROR(util.get_io_std_reporting_default_output_load(standard), "device != 0", "TIS");

    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(1), 1);
    builder.create_pad_info();
    // The three settings have different values, 15, 7 and 9, so a query that reads the wrong one
    // is noticed.
    builder.set_default_io_standard_int(standard, DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD, 15);
    builder.set_default_io_standard_int(standard, DEV_IO_STANDARD_DESC_INT_MEASUREMENT_OUTPUT_LOAD, 7);
    builder.set_default_io_standard_int(standard, DEV_IO_STANDARD_DESC_INT_MAX_CURRENT_STRENGTH, 9);
    // All settings are made before build(), and the queries see them only once the result is the
    // current device.
    dmgr_test_set_current_device(builder.build());
    EXPECT_EQ(util.get_io_std_reporting_default_output_load(standard), 15);
    EXPECT_EQ(util.get_io_std_measurement_default_output_load(standard), 7);
    // Standard 6 got no description above. The reporting load then falls back to 10 and the
    // measurement load to 0, so the two queries do not share a fallback.
    const auto missing = static_cast<DEV_IO_STANDARD_ENUM>(6);
    EXPECT_EQ(util.get_io_std_reporting_default_output_load(missing), 10);
    EXPECT_EQ(util.get_io_std_measurement_default_output_load(missing), 0);

    // Without a pad the default description translates default, minimum and maximum.
    EXPECT_EQ(util.translate_current_strength_type(standard, static_cast<DEV_CURRENT_STRENGTH_ENUM>(3), nullptr,
                                                   nullptr),
              static_cast<DEV_CURRENT_STRENGTH_ENUM>(9));
    // An actual strength is passed through unchanged, here 8 although the maximum is 9.
    EXPECT_EQ(util.translate_current_strength_type(standard, static_cast<DEV_CURRENT_STRENGTH_ENUM>(8), nullptr,
                                                   nullptr),
              static_cast<DEV_CURRENT_STRENGTH_ENUM>(8));
    // Without a described maximum there is nothing to put in its place, so the placeholder itself
    // comes back. Callers must be ready to receive it.
    EXPECT_EQ(util.translate_current_strength_type(missing, static_cast<DEV_CURRENT_STRENGTH_ENUM>(3), nullptr,
                                                   nullptr),
              static_cast<DEV_CURRENT_STRENGTH_ENUM>(3));
    // The current device is shared between tests, so it is cleared again at the end.
    dmgr_test_reset();
}
