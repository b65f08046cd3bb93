/*
 * Tests the checks that run on DQ groups before placement, and the manager and model build that
 * use them. A fixture installs a small fit, adds pads with their output and input registers, and
 * hands out a checker; the tests fill a map from a DQS pin to its DQ pins and their group values
 * and pass it in. Checks given a messenger leave their messages in its queue, while the check
 * groups and the model build post theirs, which are read back from the message record. That record
 * carries over from step to step until it is cleared.
 */
#include "fhulm_qx_dq_placement_op.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acf_test.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "fhulm_test_fit.h"
#include "fitcc_msgr.h"
#include "msg_test.h"

namespace
{
// Shared by the atom I/O and the fit, so that both are set up for the same family.
constexpr int QXK_FAMILY = 61;

// Pins with I/O standards, directions and DDIO registers, and a checker over them.
class QxkCheckFit
{
public:
    // The atom I/O is made first because the environment builder takes a plain pointer to it
    // before install() yields the environment. The util and the messenger are then built on that
    // environment, and the clock buffer the tests share is added last.
    QxkCheckFit() : m_atom_io(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(QXK_FAMILY)))
    {
        m_fit.env_builder().set_cut_atom_io(m_atom_io.get());
        m_env = m_fit.install();
        m_util = std::make_unique<FHULM_QX_DQ_PLACEMENT_UTIL>(m_env);
        m_msgr = std::make_unique<FITCC_MSGR>(m_env);
        clkbuf = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "clkbuf");
    }
    // Drops configuration overrides, including one set before the fixture was built, so a setting
    // lasts no longer than the scope that holds the fixture.
    ~QxkCheckFit() { cfg_test_clear_overrides(); }

    // Reached through the fixture's util, so the reference is to be used only while the fixture
    // lives.
    FHULM_QX_DQ_PLACEMENT_CHECKER& checker() { return *m_util->get_checker(); }
    FITCC_MSGR* msgr() { return m_msgr.get(); }
    FHULM_TEST_FIT& fit() { return m_fit; }

    // A pad with an output term and an I/O standard.
    CDB_ATOM_NODE* pin(const std::string& name, int standard = 34)
    {
        CDB_ATOM_NODE* pad = m_fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        // The term at port 116 is the one from which ddio_in() takes the pad's signal.
        CDB_TEST_NETLIST_BUILDER::add_oterm(pad, static_cast<DB_OUTPUT_PORT_TYPE>(116));
        // The standard is a plain number, which lets a test give a pad an unsupported value such
        // as 999 or -3.
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_IO_STANDARD, standard);
        return pad;
    }
    // The pad's DDIO output, clocked at port 581 by `clock` (none: unclocked).
    CDB_ATOM_NODE* ddio_out(CDB_ATOM_NODE* pad, CDB_ATOM_NODE* clock)
    {
        // Built from the pad backwards: the register's port 3 feeds the buffer's port 9, and the
        // buffer's port 114 feeds the pad's port 25. connect() takes the source and its output
        // port first, then the sink and its input port. Names derive from the pad's path, so a
        // second call for the same pad would repeat them.
        CDB_ATOM_NODE* obuf = m_fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, pad->get_string_hpath() + "_obuf");
        FHULM_TEST_FIT::connect(obuf, 114, pad, 25);
        CDB_ATOM_NODE* ddio = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, pad->get_string_hpath() + "_out");
        FHULM_TEST_FIT::connect(ddio, 3, obuf, 9);
        if (clock != nullptr)
            FHULM_TEST_FIT::connect(clock, 22, ddio, 581);
        return ddio;
    }
    // The pad's DDIO input, clocked at port 7 by `clock` and by the divider at port 578.
    CDB_ATOM_NODE* ddio_in(CDB_ATOM_NODE* pad, CDB_ATOM_NODE* clock, CDB_ATOM_NODE* divider = nullptr)
    {
        // The mirror of ddio_out(): pad port 116 to buffer port 10, then buffer port 114 to
        // register port 20. Without a divider, port 578 stays unconnected, which is how a group
        // gets a pin that has none.
        CDB_ATOM_NODE* ibuf = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, pad->get_string_hpath() + "_ibuf");
        FHULM_TEST_FIT::connect(pad, 116, ibuf, 10);
        CDB_ATOM_NODE* ddio = m_fit.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, pad->get_string_hpath() + "_in");
        FHULM_TEST_FIT::connect(ibuf, 114, ddio, 20);
        if (clock != nullptr)
            FHULM_TEST_FIT::connect(clock, 22, ddio, 7);
        if (divider != nullptr)
            FHULM_TEST_FIT::connect(divider, 384, ddio, 578);
        return ddio;
    }

    // The names of the queued top messages and their sub-message counts.
    std::vector<std::pair<std::string, std::size_t>> queued() const
    {
        // Counts direct children only, so a test that needs a deeper level has to walk
        // get_messages() itself.
        std::vector<std::pair<std::string, std::size_t>> summary;
        for (const MSG_POST* message : m_msgr->get_messages())
            summary.emplace_back(message->get_name(), message->get_sub_msgs().size());
        return summary;
    }

    // The clock buffer that good groups use; a register on another buffer makes its group fail.
    CDB_ATOM_NODE* clkbuf = nullptr;

private:
    // Declared before m_fit so that it is destroyed after it: the fit's environment holds a plain
    // pointer to it.
    std::unique_ptr<CUT_ATOM_IO> m_atom_io;
    FHULM_TEST_FIT m_fit{QXK_FAMILY};
    FITCC_ENV* m_env = nullptr;
    // Declared after m_fit, so the util and the messenger are gone before the fit whose
    // environment they were built on.
    std::unique_ptr<FHULM_QX_DQ_PLACEMENT_UTIL> m_util;
    std::unique_ptr<FITCC_MSGR> m_msgr;
};

// The posted messages' names, a sub-message indented by its depth.
std::vector<std::string> qxk_posted()
{
    // Records of other kinds are skipped. The spaces make nesting visible: a message at depth 1
    // comes out with one space before its name, one at depth 0 with none.
    std::vector<std::string> names;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_WARNING || record.kind == MSG_TEST_INFO)
            names.push_back(std::string(static_cast<std::size_t>(record.depth), ' ') + record.name);
    return names;
}

// The size test must come first: for a text shorter than the end, the unsigned subtraction would
// wrap to a huge offset and compare() would throw. Tests match by suffix because message names may
// have a prefix before the FHULM_ part.
bool qxk_ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

// The table runs one check per case on a single group. A pin shared by two groups does not fit
// that shape, so it follows separately.
TEST(FhulmQxDqChecks, GroupValuesWidthsAndDuplicates)
{
    using CHECK = bool (FHULM_QX_DQ_PLACEMENT_CHECKER::*)(const FHULM_QX_DQ_GROUP_MAP&, FITCC_MSGR*) const;
    // The limits show in pairs: value 9 takes 10 pins and fails at 11, value 18 takes 20 and fails
    // at 21. Forty pins of value 36 pass the width check, yet the value check refuses all 40, so
    // one check passing says nothing about the other.
    const struct
    {
        const char* name;
        std::vector<int> values;  // one DQ pin each
        CHECK check;
        const char* error;        // "": passes
        // The value check lists just the offending pins, two for 9, 8, 8, while the common value
        // check lists the whole group, three for 9, 18, 9.
        std::size_t subs;
    } cases[] = {
        {"x9_of_10", std::vector<int>(10, 9), &FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_bus_width, "", 0},
        {"x9_of_11", std::vector<int>(11, 9), &FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_bus_width,
         "FHULM_DQ_PIN_BUS_WIDTH_ERROR", 11},
        {"x18_of_20", std::vector<int>(20, 18), &FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_bus_width, "", 0},
        {"x18_of_21", std::vector<int>(21, 18), &FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_bus_width,
         "FHULM_DQ_PIN_BUS_WIDTH_ERROR", 21},
        {"x36_of_40_width", std::vector<int>(40, 36), &FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_bus_width, "", 0},
        {"x36_of_40_value", std::vector<int>(40, 36), &FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_values,
         "FHULM_SUPPORTED_DQ_GROUP_ERROR", 40},
        {"value_8_on_two", {9, 8, 8}, &FHULM_QX_DQ_PLACEMENT_CHECKER::check_dq_group_values,
         "FHULM_SUPPORTED_DQ_GROUP_ERROR", 2},
        {"mixed_values", {9, 18, 9}, &FHULM_QX_DQ_PLACEMENT_CHECKER::check_common_dq_group_value,
         "FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_ERROR", 3},
        {"common_value", {18, 18}, &FHULM_QX_DQ_PLACEMENT_CHECKER::check_common_dq_group_value, "", 0},
    };
    for (const auto& c : cases)
    {
        // A new fixture per case starts with an empty queue, so whatever is queued comes from this
        // case's check.
        QxkCheckFit qx;
        FHULM_QX_DQ_GROUP_MAP groups;
        CDB_ATOM_NODE* dqs = qx.pin("dqs");
        for (std::size_t i = 0; i < c.values.size(); ++i)
            groups[dqs].emplace_back(qx.pin("dq" + std::to_string(i)), c.values[i]);
        // An empty error name marks a passing case, so the expected result is derived from it and
        // needs no column of its own.
        EXPECT_EQ((qx.checker().*c.check)(groups, qx.msgr()), std::string(c.error).empty()) << c.name;
        const auto queued = qx.queued();
        if (std::string(c.error).empty())
        {
            EXPECT_TRUE(queued.empty()) << c.name;
            // A pass leaves the queue empty, so the lookups of queued[0] below have to be skipped.
            continue;
        }
        ASSERT_EQ(queued.size(), 1u) << c.name;
        EXPECT_TRUE(qxk_ends_with(queued[0].first, c.error)) << c.name << " " << queued[0].first;
        EXPECT_EQ(queued[0].second, c.subs) << c.name;
    }

    // A DQ pin under two DQS pins: one error, one info per DQS pin.
    QxkCheckFit qx;
    FHULM_QX_DQ_GROUP_MAP groups;
    CDB_ATOM_NODE* shared = qx.pin("shared");
    groups[qx.pin("dqs_a")].emplace_back(shared, 9);
    groups[qx.pin("dqs_b")].emplace_back(shared, 9);
    // Each group is fine by itself; the failure comes from the same pad being listed under two
    // keys of the map.
    EXPECT_FALSE(qx.checker().check_duplicate_dq_group_assignments(groups, qx.msgr()));
    ASSERT_EQ(qx.queued().size(), 1u);
    EXPECT_EQ(qx.queued()[0].second, 2u);
    // The messenger is required: a null one ends in an internal error, not in a failed check.
    EXPECT_FATAL_INTERNAL_ERROR(qx.checker().check_dq_group_values(groups, nullptr), "msgr != NULL", "FHULM");
}

// Support and matching are separate questions: 85 with 32 passes the first and fails the second,
// while 81 with 81 does the reverse.
TEST(FhulmQxDqChecks, SupportedAndMatchingStandards)
{
    const struct
    {
        const char* name;
        int dqs_standard;
        int dq_standard;
        bool supported;
        bool matching;
    } cases[] = {
        {"diff_sstl15_with_sstl15", 85, 34, true, true},
        {"diff_sstl15_with_sstl15_class1", 85, 32, true, false},
        {"diff_member_same_as_dqs", 81, 81, false, true},
        {"equal_standards", 34, 34, true, true},
        {"hsul_pair", 77, 54, true, true},
        {"unknown_values", 999, -3, false, false},
    };
    for (const auto& c : cases)
    {
        QxkCheckFit qx;
        FHULM_QX_DQ_GROUP_MAP groups;
        groups[qx.pin("dqs", c.dqs_standard)].emplace_back(qx.pin("dq", c.dq_standard), 9);
        EXPECT_EQ(qx.checker().check_supported_io_standards(groups, qx.msgr()), c.supported) << c.name;
        EXPECT_EQ(qx.checker().check_matching_io_standards(groups, qx.msgr()), c.matching) << c.name;
    }

    // An unsupported DQS pin lists the 14 DQS standards; the matching error lists every pin.
    QxkCheckFit qx;
    FHULM_QX_DQ_GROUP_MAP groups;
    CDB_ATOM_NODE* dqs = qx.pin("dqs", 28);
    groups[dqs].emplace_back(qx.pin("dq1", 34), 9);
    groups[dqs].emplace_back(qx.pin("dq2", 34), 9);
    // The order of these two calls fixes the queue: queued[0] comes from the supported check,
    // queued[1] from the matching check.
    EXPECT_FALSE(qx.checker().check_supported_io_standards(groups, qx.msgr()));
    EXPECT_FALSE(qx.checker().check_matching_io_standards(groups, qx.msgr()));
    const auto& queued = qx.msgr()->get_messages();
    ASSERT_EQ(queued.size(), 2u);
    // A single sub-message means that the DQS pin alone is refused, as 34 is accepted for both DQ
    // pins. The list of standards hangs one level below it.
    ASSERT_EQ(queued[0]->get_sub_msgs().size(), 1u);
    EXPECT_EQ(queued[0]->get_sub_msgs()[0]->get_sub_msgs().size(), 14u);
    EXPECT_EQ(queued[1]->get_sub_msgs().size(), 3u);
}

// Both groups share one fixture and one queue. The good group goes first and must leave the queue
// empty, so the names compared at the end belong to the bad group.
TEST(FhulmQxDqChecks, DdioConnectionsAndDividersOfAGroup)
{
    QxkCheckFit qx;
    CDB_ATOM_NODE* other_buf = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "other_buf");
    CDB_ATOM_NODE* div_a = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div_a");
    CDB_ATOM_NODE* div_b = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div_b");

    // A good group: an input DQS pin without DDIO input (no warning), DQ pins clocked by the
    // buffer, the first input pin without a divider, the others by one.
    FHULM_QX_DQ_GROUP_MAP good;
    CDB_ATOM_NODE* dqs = qx.pin("dqs");
    qx.ddio_out(dqs, qx.clkbuf);
    CDB_ATOM_NODE* dq1 = qx.pin("dq1");
    qx.ddio_in(dq1, qx.clkbuf);
    CDB_ATOM_NODE* dq2 = qx.pin("dq2");
    qx.ddio_in(dq2, qx.clkbuf, div_a);
    good[dqs] = {{dq1, 9}, {dq2, 9}};
    bool connected = true;
    EXPECT_TRUE(qx.checker().check_dq_group_ddio_connections(good, &connected, qx.msgr()));
    EXPECT_TRUE(connected);
    // dq1 has no divider and dq2 has div_a: a missing divider does not count as a second one, so
    // the group passes.
    EXPECT_TRUE(qx.checker().check_single_io_clock_divider_per_group(good, qx.msgr()));
    EXPECT_TRUE(qx.queued().empty());

    // A DQ input without DDIO input warns; a register clocked by another buffer fails once for
    // the group; a divider followed by another marks the group.
    FHULM_QX_DQ_GROUP_MAP bad;
    CDB_ATOM_NODE* dqs_b = qx.pin("dqs_b");
    qx.ddio_out(dqs_b, qx.clkbuf);
    CDB_ATOM_NODE* bare = qx.pin("bare");
    // The pad drives an input buffer that leads nowhere, which makes it the input without a
    // register that draws the warning.
    CDB_ATOM_NODE* bare_ibuf = qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, "bare_ibuf");
    FHULM_TEST_FIT::connect(bare, 116, bare_ibuf, 10);
    CDB_ATOM_NODE* dq3 = qx.pin("dq3");
    // This pin serves both failures: other_buf clashes with the clkbuf on dqs_b, and div_a is the
    // divider that div_b on dq4 then contradicts.
    qx.ddio_in(dq3, other_buf, div_a);
    CDB_ATOM_NODE* dq4 = qx.pin("dq4");
    qx.ddio_in(dq4, qx.clkbuf, div_b);
    bad[dqs_b] = {{bare, 9}, {dq3, 9}, {dq4, 9}};
    // Set again so that the false expected below can come only from the call on the bad group.
    connected = true;
    EXPECT_FALSE(qx.checker().check_dq_group_ddio_connections(bad, &connected, qx.msgr()));
    EXPECT_FALSE(connected);
    EXPECT_FALSE(qx.checker().check_single_io_clock_divider_per_group(bad, qx.msgr()));
    // Names are cut to start at FHULM_ and compared in queue order: the warning and the buffer
    // error come from the connection check, the divider error from the call after it.
    std::vector<std::string> names;
    for (const auto& [name, subs] : qx.queued())
        names.push_back(name.substr(name.find("FHULM_")));
    EXPECT_EQ(names, (std::vector<std::string>{"FHULM_DQ_PIN_NO_CONNECTED_TO_DDIO",
                                               "FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_PHY_CLKBUF",
                                               "FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_IO_CLOCK_DIVIDER"}));
}

TEST(FhulmQxDqChecks, CheckGroupsWrapFailuresAndWarningsAndDropPasses)
{
    QxkCheckFit qx;
    FHULM_QX_DQ_GROUP_MAP groups;
    CDB_ATOM_NODE* dqs = qx.pin("dqs");
    qx.ddio_out(dqs, qx.clkbuf);
    CDB_ATOM_NODE* dq = qx.pin("dq");
    qx.ddio_in(dq, qx.clkbuf);
    groups[dqs] = {{dq, 9}};

    // Without this, messages recorded earlier could make the empty result below fail although the
    // passing checks post nothing.
    msg_test_clear_messages();
    EXPECT_TRUE(qx.checker().check_dq_group_assignments(groups));
    // dq doubles as the DM pin here: being listed under a DQS pin is what lets it pass.
    EXPECT_TRUE(qx.checker().check_dm_pins_in_dq_groups({dq}, groups));
    EXPECT_TRUE(qx.checker().check_phy_clkbuf_exists({qx.clkbuf}));
    EXPECT_TRUE(qx.checker().check_io_clock_divider_without_dq_group({}));
    EXPECT_TRUE(qxk_posted().empty());

    // Only a warning: true, wrapped in the warning.
    CDB_ATOM_NODE* bare = qx.pin("bare");
    FHULM_TEST_FIT::connect(bare, 116, qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_IBUF_ENUM, "bare_ibuf"), 10);
    groups[dqs].emplace_back(bare, 9);
    EXPECT_TRUE(qx.checker().check_dq_group_assignments(groups));
    std::vector<std::string> posted = qxk_posted();
    // The passing calls left the record empty, so no clear was needed; the wrapper and the wrapped
    // warning make two.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_TRUE(qxk_ends_with(posted[0], "FHULM_DQ_PLACEMENT_OP_WARNING")) << posted[0];
    EXPECT_TRUE(qxk_ends_with(posted[1], "FHULM_DQ_PIN_NO_CONNECTED_TO_DDIO")) << posted[1];
    EXPECT_EQ(posted[1][0], ' ');

    // Failures: each check group wraps its messages under the error.
    const struct
    {
        const char* name;
        std::function<bool()> check;
        const char* sub;
    } failing[] = {
        {"dm_outside_groups", [&] { return qx.checker().check_dm_pins_in_dq_groups({qx.pin("dm")}, groups); },
         "FHULM_DM_PIN_NOT_IN_DQ_GROUP_ERROR"},
        {"no_phy_clkbuf", [&] { return qx.checker().check_phy_clkbuf_exists({}); },
         "FHULM_EMIF_PIN_EXIST_PHY_CLKBUF_MISSING"},
        {"orphan_divider",
         [&] {
             // An empty list passed above, and here one divider without a group is enough to fail.
             return qx.checker().check_io_clock_divider_without_dq_group(
                 {qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div")});
         },
         "FHULM_MISSING_DQ_GROUP_ASSIGNMENT"},
    };
    for (const auto& c : failing)
    {
        // The record keeps growing across cases, so without this the count of two would fail.
        msg_test_clear_messages();
        EXPECT_FALSE(c.check()) << c.name;
        posted = qxk_posted();
        ASSERT_EQ(posted.size(), 2u) << c.name;
        EXPECT_TRUE(qxk_ends_with(posted[0], "FHULM_DQ_PLACEMENT_OP_ERROR")) << c.name;
        EXPECT_TRUE(qxk_ends_with(posted[1], c.sub)) << c.name << " " << posted[1];
    }
}

TEST(FhulmQxDqManager, OneManagerPerCompileAndTheModelBehindTheChecks)
{
    QxkCheckFit qx;
    // The fixture has to come first, as it installs the environment fetched here.
    FITCC_ENV* env = FITCC_ENV::get_env();
    FHULM_QX_DQ_PLACEMENT_MANAGER* manager = FHULM_QX_DQ_PLACEMENT_MANAGER::create(env);
    ASSERT_NE(manager, nullptr);
    FHULM_QX_DQ_PLACEMENT_OP* op = manager->get_op();
    // A second create() returns the existing manager instead of replacing it, so pointers taken
    // after the first call stay valid.
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_MANAGER::create(env), manager);
    EXPECT_EQ(manager->get_op(), op);
    // Not a pin: legal without asking the model.
    EXPECT_TRUE(manager->is_legal_location(qx.clkbuf->get_id(), nullptr, nullptr, nullptr));
    // Done while the fixture's environment still exists; `manager` and `op` must not be used after
    // this.
    FHULM_QX_DQ_PLACEMENT_MANAGER::destroy();
    EXPECT_EQ(FHULM_QX_DQ_PLACEMENT_MANAGER::get_manager(), nullptr);
    FHULM_QX_DQ_PLACEMENT_MANAGER::destroy();  // none left: nothing happens
}

// The two builds fail at different stages: the first in the checks, with a wrapped message, the
// second after them, with a lone error. Each has its own block, so its fixture, and the setting
// that fixture clears, is gone before the next starts.
TEST(FhulmQxDqManager, BuildModelRunsTheChecksItsDesignNeeds)
{
    {
        // PHY clock buffer, phase detector and a divider, no DQ group: only the divider check,
        // which fails; in debug mode the empty trees give no dump files.
        cfg_set_on("fhulm_qx_dq_placement_debug_mode");
        QxkCheckFit qx;
        qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR_ENUM, "pd");
        qx.fit().add_atom(CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER_ENUM, "div");
        // A separate util, made once the design is complete; the fixture's own was made before the
        // atoms were added.
        FHULM_QX_DQ_PLACEMENT_UTIL util(FITCC_ENV::get_env());
        msg_test_clear_messages();
        EXPECT_FALSE(util.build_model());
        const std::vector<std::string> posted = qxk_posted();
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_TRUE(qxk_ends_with(posted[1], "FHULM_MISSING_DQ_GROUP_ASSIGNMENT")) << posted[1];
        // The failed build leaves no edge groups to place.
        EXPECT_TRUE(util.get_edge_groups_cell_vec().empty());
    }
    {
        // The design passes the checks but forms no cell tree (an input-only DQS pin): the
        // build fails and says so.
        QxkCheckFit qx;
        CDB_ATOM_NODE* dqs = qx.pin("dqs");
        // The pin gets an input register and no ddio_out(), so no output register drives it.
        qx.ddio_in(dqs, qx.clkbuf);
        CDB_ATOM_NODE* dq = qx.pin("dq");
        qx.ddio_in(dq, qx.clkbuf);
        acf_test_reset();
        acf_test_set_project_open(true);
        // The group comes from this project assignment, not from a map: dq belongs to dqs with
        // value 9. The reset and the opening of the project come first, so that no earlier
        // assignment takes part.
        acf_test_add_assignment_from(949, "dqs", "dq", "9");
        FHULM_QX_DQ_PLACEMENT_UTIL util(FITCC_ENV::get_env());
        msg_test_clear_messages();
        EXPECT_FALSE(util.build_model());
        const std::vector<std::string> posted = qxk_posted();
        // One message with nothing beneath it: the checks added none, and the error stands for the
        // failed build itself.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_TRUE(qxk_ends_with(posted[0], "FHULM_DQ_PLACEMENT_OP_ERROR")) << posted[0];
        EXPECT_TRUE(qx.fit().has_trace(
            "Error: DQS pin dqs is not driven by a DDIO output register clocked by a PHY clock buffer"));
        // The fixture's destructor does not drop assignments, so it is done here.
        acf_test_reset();
    }
}
