// Delay-chain settings of PLLs: the integer form (recompute switch, compensation branches,
// transceiver and M-counter tables, write-back) and the time form (fixed times, LVDS
// compensation, the M-counter override switch).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "acf_test.h"
#include "astr_names.h"
#include "big_time.h"
#include "cdb_atom_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "cut_attributes.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_pll_util.h"

// Declared by hand so that the last test can call the free function directly. The parameter list
// has to agree with the definition; a mismatch shows up when linking, not when compiling.
int tis_override_lvds_m_counter_delay(int pll_column, int pll_row, int table_delay);

namespace
{
using INT_MAP = std::map<CGA_INT_DATA_ENUM, int>;
using TIME_MAP = std::map<CGA_TIME_DATA_ENUM, BIG_TIME>;

// This and the next two helpers cast without a range check, which lets the case tables hold plain
// integers.
TIS_PLL_BLOCK_TYPE_ENUM bt(int v)
{
    return static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(v);
}
TIS_PLL_MODE_ENUM md(int v)
{
    return static_cast<TIS_PLL_MODE_ENUM>(v);
}
CGA_INT_DATA_ENUM ik(int v)
{
    return static_cast<CGA_INT_DATA_ENUM>(v);
}
// Atoms are created with this type and get their role afterwards through add_kind(); without that
// call the PLL functions refuse them.
CDB_ATOM_TYPE plain()
{
    return static_cast<CDB_ATOM_TYPE>(500);
}

// A part of the catalogue with that speed grade.
int part_with_speed(int speed)
{
    // Takes the first match in part order. If there is none, a failure is recorded but the test
    // goes on with the generic part.
    for (int part = 1; part < DEV_PART_GENERIC; ++part)
        if (static_cast<int>(DEV_PART_MANAGER::get_speed_of(part)) == speed)
            return part;
    ADD_FAILURE() << "no part of speed " << speed;
    return DEV_PART_GENERIC;
}

// Plain integer keys let the expected maps be written as {{146, 0}, ...} without casts.
std::map<int, int> as_ints(const INT_MAP& map)
{
    std::map<int, int> out;
    for (const auto& [key, value] : map)
        out[static_cast<int>(key)] = value;
    return out;
}

std::vector<std::string> traces_starting(const std::string& prefix)
{
    std::vector<std::string> out;
    // rfind() with position 0 can match at the very start alone, so this is a prefix test. Records
    // keep the order in which they were captured, which the write-back test relies on.
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_DEBUG && record.text.rfind(prefix, 0) == 0)
            out.push_back(record.text);
    return out;
}

// Compensation comes out as `m_comp` for a PLL fed by an input buffer in modes 1 and 5 (every
// other part is 0); the closest-setting searches are recorded and answered from `m_answers`.
class CHAIN_INFO : public TIS_PLL_INFO
{
public:
    using TIS_PLL_INFO::TIS_PLL_INFO;
    int get_atom_input_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, bool) override { return m_comp; }
    int get_input_routing_delay(CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE, bool, TIS_PLL_BLOCK_TYPE_ENUM) override { return 0; }
    int get_estimated_data_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, bool) override { return 0; }
    int find_closest_setting(TIS_PLL_BLOCK_TYPE_ENUM, DTM_ENUM kind, bool not_above, int target, int* diff) override
    {
        // Recorded before the answer is looked up, so a search that finds nothing still appears in
        // the list.
        m_calls.push_back({static_cast<int>(kind), not_above, target});
        // A kind without an entry answers setting -1 with an illegal delay, which stands for "no
        // setting qualifies". Testing count() first keeps operator[] from inserting an empty
        // entry.
        const auto answer = m_answers.count(kind) != 0 ? m_answers[kind] : std::pair{-1, int(DTM_ILLEGAL_DELAY)};
        if (diff != nullptr)
            *diff = answer.second;
        return answer.first;
    }
    struct CALL
    {
        int kind;
        bool not_above;
        int target;
        // Compares all three fields, so that whole call lists can be checked for content and order
        // with one EXPECT_EQ.
        bool operator==(const CALL&) const = default;
    };
    int m_comp = 0;
    // Maps the searched kind to the setting found and the difference that remains. {911, {5, 7}}
    // means setting 5 with 7 still to be made up.
    std::map<int, std::pair<int, int>> m_answers;
    std::vector<CALL> m_calls;
};

class PROVIDER : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE* node, TIS_MANAGER_IMPL* manager) override
    {
        last = new CHAIN_INFO(node, manager);
        return last;
    }
    // Points at the info object made most recently and stays null until a TIS_PLL_UTIL has been
    // constructed. Tests therefore build the util first and then fill in m_comp and m_answers;
    // each new util moves the pointer on to a new object with empty answers.
    CHAIN_INFO* last = nullptr;
};

// Shared by the integer and the time form. The provider, current device, die, assignments,
// configuration overrides and message capture are all global, so TearDown() undoes each of them
// for the next test.
class TisPllChainSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        // The tests read debug traces through traces_starting(), so the level is raised along with
        // the capture.
        msg_test_set_debug_level(2);
        tis_register_pll_info_provider(&m_provider);
    }
    void TearDown() override
    {
        // The registration holds a pointer to a member of this fixture, which would dangle once
        // the fixture is destroyed.
        tis_register_pll_info_provider(nullptr);
        dygr_test_reset();
        dmgr_test_reset();
        acf_test_reset();
        cfg_test_clear_overrides();
        msg_test_stop_capture();
    }

    // The current device, with die sites "PLL_<n>" at gids 100 + n, and a 10 x 10 placement grid
    // whose location indexes are those given by place().
    void install(int family, int device, int part, const std::vector<std::pair<int, bool>>& pads = {})
    {
        DEV_TEST_DEVICE_BUILDER d;
        d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(device), part);
        d.create_pad_info();
        // Each pair is a pad's global id and its side flag; the pad number is its index in the
        // list.
        for (std::size_t i = 0; i < pads.size(); ++i)
        {
            const int pad = static_cast<int>(i);
            d.add_pad(pad);
            d.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pads[i].first);
            if (pads[i].second)
                d.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(4), true);
        }
        d.create_die_info();
        // Sites 101 to 104 give PLL numbers 1 to 4, so a test chooses a number by placing its PLL
        // at 100 + n.
        for (int n = 1; n <= 4; ++n)
            d.add_die_site(100 + n, static_cast<DEV_ELEMENT_ENUM>(300), "PLL_" + std::to_string(n), {});
        dmgr_test_set_current_device(d.build());
        DYGR_TEST_DIE_BUILDER b;
        // The grid gets the locations known at this moment, so place() has to be called before
        // install().
        for (const auto& [x, y] : m_locations)
            b.add_location(x, y, 0);
        b.set_grid(10, 10);
        std::string error;
        auto description = b.build(&error);
        // A failed build leaves install() at this point with no die installed, but the calling
        // test carries on.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
    }
    int place(int x, int y)
    {
        m_locations.push_back({x, y});
        // Returns the index of the entry just added: the first call gives 0 and the second 1,
        // matching the order in which install() adds the locations.
        return static_cast<int>(m_locations.size()) - 1;
    }

    // A counter-based PLL (normal type) whose reference clock comes from an input buffer, or from
    // a plain atom; settings 146 and 147 as given (absent when -2).
    CDB_ATOM_NODE* add_pll(CDB_TEST_NETLIST_BUILDER& n, bool fed_by_ibuf, int s146 = -1, int s147 = -1)
    {
        CDB_ATOM_NODE* source = n.add_atom(plain());
        if (fed_by_ibuf)
            CDB_TEST_NETLIST_BUILDER::add_kind(source, CDB_ATOM_KIND_IO_IBUF);
        CDB_ATOM_NODE* pll = n.add_atom(plain(), "pll");
        CDB_TEST_NETLIST_BUILDER::add_kind(pll, CDB_ATOM_KIND_PLL);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, 0);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 12);
        CDB_TEST_NETLIST_BUILDER::connect(source, static_cast<DB_OUTPUT_PORT_TYPE>(114), pll,
                                          static_cast<DB_INPUT_PORT_TYPE>(7));
        // The default -1 is a present setting that still counts as uncomputed and so triggers the
        // calculation. With -2 the setting does not exist on the atom at all, which is an error
        // unless recomputing is switched on.
        if (s146 != -2)
            CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 146, s146);
        if (s147 != -2)
            CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 147, s147);
        return pll;
    }

    PROVIDER m_provider;
    TIS_MANAGER_IMPL m_manager{0};
    DTM_NODE m_root;
    std::vector<std::pair<int, int>> m_locations;
};

// --- Integer form ---------------------------------------------------------------------------------

TEST_F(TisPllChainSettings, SettingsAlreadyOnTheAtomAreKept)
{
    install(14, 499, DEV_PART_GENERIC);
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    INT_MAP map;
    // Both settings differ from -1, so the function returns early: the map stays empty, no search
    // runs and one trace says so.
    util.get_pll_delay_chain_settings_vector(&map, add_pll(n, true, 3, 4), bt(0), md(0));
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(m_provider.last->m_calls.empty());
    EXPECT_EQ(traces_starting("PLL delay chain bit settings were set.  Calculation code skipeed").size(), 1u);

    // One of them still -1: computed.
    m_provider.last->m_comp = 40;
    m_provider.last->m_answers = {{911, {5, 7}}, {689, {2, 0}}};
    // One uncomputed setting is enough to redo the whole group. The 3 on setting 146 does not
    // survive: compensation 40 is positive, so 147 gets 5 and 146 becomes 0, and the remaining 7
    // is searched in kind 689, giving 2 for setting 162.
    util.get_pll_delay_chain_settings_vector(&map, add_pll(n, true, 3, -1), bt(0), md(0));
    EXPECT_EQ(as_ints(map), (std::map<int, int>{{146, 0}, {147, 5}, {162, 2}, {163, 0}}));

    // In each pair one setting is valid and the other is absent; a single absent one is already
    // fatal.
    for (auto [s146, s147] : {std::pair{-2, 4}, std::pair{3, -2}})
    {
        SCOPED_TRACE(s146);
        EXPECT_FATAL_INTERNAL_ERROR_IN(util.get_pll_delay_chain_settings_vector(&map, add_pll(n, true, s146, s147),
                                                                                bt(0), md(0)),
                                       "Cannot find delay chain int data on atom", "TIS", "tsm/tis/core/tis_pll_util");
    }
}

// Positive compensation searches the positive chain; 0 and below the negative one with the
// magnitude; the M-counter search gets the remaining difference.  When no compensation setting
// qualifies, both chains are 0 and no M-counter search runs.
TEST_F(TisPllChainSettings, CompensationBranches)
{
    install(14, 499, DEV_PART_GENERIC);
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    using CALL = CHAIN_INFO::CALL;
    // Traced for the first two cases: 40 searches kind 911 and finds 5 with 7 left, then 689 with
    // target 7 finds 2, which goes to setting 162. For -40 kind 910 is searched with 40, finds 6
    // with 3 left, and the M-counter result 1 goes to 163 instead.
    const struct
    {
        bool fed_by_ibuf;
        int comp;
        // The last two cases answer kind 689 with 9 but leave out the first search. The 9 must not
        // turn up in the settings, which shows that the second search was skipped.
        std::map<int, std::pair<int, int>> answers;
        std::vector<CALL> calls;
        std::map<int, int> settings;
    } cases[] = {
        {true, 40, {{911, {5, 7}}, {689, {2, 1}}}, {{911, true, 40}, {689, false, 7}},
         {{146, 0}, {147, 5}, {162, 2}, {163, 0}}},
        {true, -40, {{910, {6, 3}}, {689, {1, 0}}}, {{910, true, 40}, {689, false, 3}},
         {{146, 6}, {147, 0}, {162, 0}, {163, 1}}},
        // Not fed by an input buffer: compensation 0 takes the negative branch.
        {false, 40, {{910, {0, 0}}, {689, {4, 0}}}, {{910, true, 0}, {689, false, 0}},
         {{146, 0}, {147, 0}, {162, 0}, {163, 4}}},
        {true, -40, {{689, {9, 0}}}, {{910, true, 40}}, {{146, 0}, {147, 0}, {162, 0}, {163, 0}}},
        {true, 40, {{689, {9, 0}}}, {{911, true, 40}}, {{146, 0}, {147, 0}, {162, 0}, {163, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.comp) + (c.fed_by_ibuf ? " ibuf" : " plain"));
        // All cases share one util and therefore one info object, so compensation, answers and
        // recorded calls have to be replaced for each of them.
        m_provider.last->m_comp = c.comp;
        m_provider.last->m_answers = c.answers;
        m_provider.last->m_calls.clear();
        INT_MAP map;
        util.get_pll_delay_chain_settings_vector(&map, add_pll(n, c.fed_by_ibuf), bt(0), md(0));
        EXPECT_EQ(m_provider.last->m_calls, c.calls);
        EXPECT_EQ(as_ints(map), c.settings);
    }
    // Counted over all cases: the first is the one whose M-counter setting is 2, so a single trace
    // has to match.
    EXPECT_EQ(traces_starting("PLL_M_CNT_DELAY_SETTING_DEBUG: m-cnt delay chain setting: 2").size(), 1u);
}

// Transceiver PLLs take fixed values by device, speed grade and whether they sit near a corner.
TEST_F(TisPllChainSettings, TransceiverRows)
{
    // On the 10 x 10 grid (1, 1) counts as near a corner and (5, 1) does not. Both are placed
    // before the first install() so that every device built below knows them.
    const int near_corner = place(1, 1);
    const int inner = place(5, 1);
    const struct
    {
        int device, speed;
        bool corner;
        // The first value is expected in setting 147 and the second in 162, with 146 and 163 at 0:
        // device 499 at speed 21 near a corner gives 2 and 16. Device 700 has no values of its own
        // and yields 0 and 0.
        int a, b;
    } rows[] = {
        {499, 21, false, 1, 11}, {499, 21, true, 2, 16}, {502, 12, true, 2, 17}, {499, 54, false, 1, 12},
        {493, 53, true, 1, 21},  {496, 26, true, 2, 9},  {645, 32, true, 2, 2},  {645, 32, false, 2, 0},
        {643, 21, false, 1, 12}, {648, 26, false, 1, 8}, {648, 26, true, 0, 0},  {700, 21, false, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.device) + " speed " + std::to_string(row.speed) +
                     (row.corner ? " corner" : " inner"));
        // The device is replaced first and the util built afterwards, so each row works with an
        // info object made for its own device.
        install(14, row.device, part_with_speed(row.speed));
        TIS_PLL_UTIL util(&m_root, &m_manager);
        CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
        CDB_ATOM_NODE* pll = add_pll(n, true);
        CDB_TEST_NETLIST_BUILDER::set_location(pll, row.corner ? near_corner : inner, static_cast<DEV_ELEMENT_ENUM>(300));
        INT_MAP map;
        util.get_pll_delay_chain_settings_vector(&map, pll, bt(3), md(0));
        EXPECT_EQ(as_ints(map), (std::map<int, int>{{146, 0}, {147, row.a}, {162, row.b}, {163, 0}}));
        // No answers were prepared, and none may be asked for: block type 3 takes its numbers from
        // the tables without any search.
        EXPECT_TRUE(m_provider.last->m_calls.empty());
    }

    // An unplaced PLL counts as inner; a speed grade outside the rows of its device is fatal.
    install(14, 499, part_with_speed(21));
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    INT_MAP map;
    util.get_pll_delay_chain_settings_vector(&map, add_pll(n, true), bt(3), md(0));
    EXPECT_EQ(map[ik(147)], 1);
    EXPECT_EQ(map[ik(162)], 11);
    // Speed 32 is accepted for device 645 above but not for 499. An unlisted grade of a listed
    // device is fatal, whereas the unlisted device 700 just gives zeros.
    install(14, 499, part_with_speed(32));
    TIS_PLL_UTIL other(&m_root, &m_manager);
    EXPECT_FATAL_INTERNAL_ERROR(other.get_pll_delay_chain_settings_vector(&map, add_pll(n, true), bt(3), md(0)),
                                "Unsupported speed grade", "TIS");
}

// Family 61 in source-synchronous mode takes the M-counter setting from its table by device,
// PLL number and speed grade; an unplaced PLL counts as number 1.
TEST_F(TisPllChainSettings, SourceSynchronousMCounterOfFamily61)
{
    const struct
    {
        // The last number is the expected setting 162. PLL 0 means the atom is left unplaced.
        int device, pll, speed, mode, m;
    } rows[] = {
        {720, 2, 32, 5, 19}, {720, 0, 32, 5, 21}, {720, 3, 26, 5, 18}, {720, 4, 32, 5, 15}, {710, 4, 26, 5, 15},
        {713, 3, 32, 5, 14}, {729, 1, 21, 5, 16}, {690, 2, 26, 5, 16}, {600, 1, 26, 5, 14},
        // Another mode keeps the searched setting.
        {720, 2, 32, 1, 8},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.device) + " PLL " + std::to_string(row.pll) + " speed " +
                     std::to_string(row.speed) + " mode " + std::to_string(row.mode));
        install(61, row.device, part_with_speed(row.speed));
        TIS_PLL_UTIL util(&m_root, &m_manager);
        m_provider.last->m_comp = 40;
        // The search would give 8 for the M counter. In mode 5 the table value replaces it, as
        // with 19 for device 720, PLL 2, speed 32; the same row in mode 1 keeps the 8. Setting 147
        // stays at the searched 5 either way, so the table touches the M counter alone.
        m_provider.last->m_answers = {{911, {5, 7}}, {689, {8, 0}}};
        CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(61));
        CDB_ATOM_NODE* pll = add_pll(n, true);
        if (row.pll != 0)
            CDB_TEST_NETLIST_BUILDER::set_location(pll, 100 + row.pll, static_cast<DEV_ELEMENT_ENUM>(300));
        INT_MAP map;
        util.get_pll_delay_chain_settings_vector(&map, pll, bt(1), md(row.mode));
        EXPECT_EQ(map[ik(162)], row.m);
        EXPECT_EQ(map[ik(147)], 5);
        // The trace has to carry the final value after the table has been applied, not the 8 from
        // the search.
        EXPECT_EQ(traces_starting("PLL_M_CNT_DELAY_SETTING_DEBUG: m-cnt delay chain setting: " +
                                  std::to_string(row.m))
                      .size(),
                  1u);
        // Rows share results, for example 15 for PLL 4 of devices 720 and 710, so leftover traces
        // would make the next count 2.
        msg_test_clear_messages();
    }
}

// With the recompute switch on, settings already on the atom are computed again and the result
// is written back onto the atom, one trace per setting in key order.
TEST_F(TisPllChainSettings, RecomputeWritesBack)
{
    cfg_set_on("TIS_FORCE_PLL_DELAY_CHAINS_RECOMPUTE");
    install(14, 499, DEV_PART_GENERIC);
    TIS_PLL_UTIL util(&m_root, &m_manager);
    m_provider.last->m_comp = 40;
    m_provider.last->m_answers = {{911, {5, 7}}, {689, {2, 0}}};
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    // The atom already holds 3 and 4, which without the switch would be kept and leave the map
    // empty.
    CDB_ATOM_NODE* pll = add_pll(n, true, 3, 4);
    INT_MAP map;
    util.get_pll_delay_chain_settings_vector(&map, pll, bt(0), md(0));
    // std::map iterates by ascending key, so the traces collected in the loop below come out in
    // the order 146, 147, 162, 163 that the code has to follow.
    const std::map<int, int> expected = {{146, 0}, {147, 5}, {162, 2}, {163, 0}};
    EXPECT_EQ(as_ints(map), expected);
    std::vector<std::string> traces;
    for (const auto& [key, value] : expected)
    {
        // No setting in this test has the value -7, so a read that leaves the variable untouched
        // also fails the comparison. Reading through the interface checks the atom itself rather
        // than the returned map.
        int on_atom = -7;
        EXPECT_TRUE(cga_current_interface()->get_int_data(pll, ik(key), &on_atom));
        EXPECT_EQ(on_atom, value) << key;
        traces.push_back(std::string("Setting ") + astr_get_debug_string(ik(key)) + " of PLL pll to " +
                         std::to_string(value));
    }
    EXPECT_EQ(traces_starting("Setting "), traces);

    // Settings missing on the atom are no error while the switch is on.
    util.get_pll_delay_chain_settings_vector(&map, add_pll(n, true, -2, -2), bt(0), md(0));

    // The atom carries a PLL type attribute but not the PLL kind. The check goes by kind, so the
    // attribute must not be enough.
    CDB_ATOM_NODE* not_a_pll = n.add_atom(plain());
    CDB_TEST_NETLIST_BUILDER::set_attribute(not_a_pll, CUT_ATTR_PLL_TYPE, 0);
    EXPECT_FATAL_INTERNAL_ERROR(util.get_pll_delay_chain_settings_vector(&map, not_a_pll, bt(0), md(0)),
                                "pll_atom != 0 && pll_atom->is_pll()", "TIS");
}

// --- Time form -----------------------------------------------------------------------------------

class TisPllChainTimes : public TisPllChainSettings
{
protected:
    // A fractional PLL named "fpll" with the output term that carries the compensation kind.
    CDB_ATOM_NODE* add_fpll(CDB_TEST_NETLIST_BUILDER& n)
    {
        CDB_ATOM_NODE* fpll = n.add_atom(plain(), "fpll");
        CDB_TEST_NETLIST_BUILDER::add_kind(fpll, CDB_ATOM_KIND_FRACTIONAL_PLL);
        CDB_TEST_NETLIST_BUILDER::add_oterm(fpll, static_cast<DB_OUTPUT_PORT_TYPE>(4516));
        return fpll;
    }
    static std::vector<int> times(const TIME_MAP& map)
    {
        std::vector<int> out;
        // This fixed key order is the column order of the expected lists. A key that was not
        // written shows as -1, which keeps it apart from a written 0.
        for (int key : {14, 15, 12, 10, 11, 20})
        {
            const auto it = map.find(static_cast<CGA_TIME_DATA_ENUM>(key));
            out.push_back(it != map.end() ? it->second.convert_to_tsm_delay() : -1);
        }
        return out;
    }
};

TEST_F(TisPllChainTimes, FixedTimesPerFamily)
{
    const struct
    {
        int family;
        const char* k;  // the assignment's text; null: none
        bool on_companion;
        // An empty list and six zeros are different results: family 12 must leave the map
        // untouched, while a missing or unknown assignment in families 8 and 9 writes zeros under
        // all six keys.
        std::vector<int> times;  // keys 14, 15, 12, 10, 11, 20; empty: nothing written
    } rows[] = {
        {8, "82", false, {1000, 50, 200, 0, 0, 0}},    {8, "134", false, {0, 0, 0, 800, 0, 0}},
        {8, "135", true, {2000, 50, 800, 0, 0, 0}},    {8, "136", false, {3000, 50, 400, 0, 0, 0}},
        {9, "82", false, {0, 100, 800, 0, 0, 0}},      {51, "134", false, {0, 0, 0, 200, 100, 0}},
        {51, "135", false, {2000, 0, 600, 0, 0, 0}},   {9, "136", true, {2000, 150, 600, 0, 0, 0}},
        {18, "82", false, {0, 0, 600, 0, 0, 0}},       {18, "134", false, {0, 0, 0, 800, 0, 0}},
        {18, "135", false, {0, 0, 0, 0, 0, 0}},        {8, nullptr, false, {0, 0, 0, 0, 0, 0}},
        {9, "junk", false, {0, 0, 0, 0, 0, 0}},        {12, "82", false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + " " + (row.k ? row.k : "none") + (row.on_companion ? " companion" : ""));
        // Assignments are global and nearly every row uses the name "fpll", so one left over from
        // the row before would change the result of the next.
        acf_test_reset();
        acf_test_set_project_open(true);
        install(row.family, 1, DEV_PART_GENERIC);
        TIS_PLL_UTIL util(&m_root, &m_manager);
        CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(row.family));
        CDB_ATOM_NODE* fpll = add_fpll(n);
        if (row.on_companion)
        {
            // The assignment sits on the atom driven by the PLL's output term 4516 and none on
            // "fpll" itself, so the time can be found only by following that connection.
            CDB_ATOM_NODE* companion = n.add_atom(plain(), "companion");
            CDB_TEST_NETLIST_BUILDER::add_oterm(companion, static_cast<DB_OUTPUT_PORT_TYPE>(4439));
            CDB_TEST_NETLIST_BUILDER::connect(fpll, static_cast<DB_OUTPUT_PORT_TYPE>(4516), companion,
                                              static_cast<DB_INPUT_PORT_TYPE>(1));
            acf_test_add_assignment(598, "companion", row.k);
        }
        else if (row.k != nullptr)
            acf_test_add_assignment(598, "fpll", row.k);
        // The type of the map selects the overload: a time map leads to the time form, an integer
        // map to the delay-chain bits tested above.
        TIME_MAP map;
        util.get_pll_delay_chain_settings_vector(&map, fpll, bt(0), md(0));
        if (row.times.empty())
            EXPECT_TRUE(map.empty());
        else
            EXPECT_EQ(times(map), row.times);
    }

    // Family 8 supports the time form, as the rows above show, so the refusal here is due to the
    // plain atom.
    install(8, 1, DEV_PART_GENERIC);
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(8));
    TIME_MAP map;
    EXPECT_FATAL_INTERNAL_ERROR(util.get_pll_delay_chain_settings_vector(&map, n.add_atom(plain()), bt(0), md(0)),
                                "Time delay chain settings are only used with fractional plls", "TIS");
}

// LVDS compensation (setting 199 = 2) of a family-18 PLL at column 2, row 3 of a part of speed 26
// (bucket 6): the pads of its LVDS receivers decide the side; mixed sides are an error of the
// netlist.  On the flagged side the location table answers 50 (or the switch 150); elsewhere the
// device table has no entry for device 1 and the family table answers 450.
TEST_F(TisPllChainTimes, LvdsCompensationSide)
{
    // Grid position (9, 8) is what the code reports as PLL column 2 and row 3; the trace text
    // checked below contains both numbers.
    const int top_right = place(9, 8);
    const struct
    {
        // With an empty list there is no receiver pad to decide the side, and the result equals
        // that of pads without the flag.
        std::vector<bool> on_side;  // per receiver pad: has side flag 4
        bool fix_switch;
        const char* fatal;  // null: coarse and fine as given
        // Together these make up the total delay: 450 is split into 400 coarse and 50 fine, while
        // 150 stays entirely in the fine part with coarse 0.
        int coarse, fine;
    } rows[] = {
        {{true, true}, true, nullptr, 0, 150},
        {{true, true}, false, nullptr, 0, 50},
        {{false, false}, true, nullptr, 400, 50},
        {{}, true, nullptr, 400, 50},
        {{true, false}, true, "LVDS channels cannot be placed on VIO and HIO at the same time.", 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.on_side.size()) + " pads, switch " + std::to_string(row.fix_switch));
        // Overrides last until TearDown(), so a row that needs the switch off has to clear what an
        // earlier row set.
        if (row.fix_switch)
            cfg_set_on("tovrik_0T6R_fix_right_side_lvds_compensation");
        else
            cfg_test_clear_override("tovrik_0T6R_fix_right_side_lvds_compensation");
        std::vector<std::pair<int, bool>> pads;
        // Global ids run from 500 upwards. The same ids serve as locations of the pad atoms below,
        // and that is how an atom is matched to the device pad with its side flag.
        for (std::size_t i = 0; i < row.on_side.size(); ++i)
            pads.push_back({500 + static_cast<int>(i), row.on_side[i]});
        install(18, 1, part_with_speed(26), pads);
        TIS_PLL_UTIL util(&m_root, &m_manager);
        CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(18));
        CDB_ATOM_NODE* fpll = add_fpll(n);
        CDB_TEST_NETLIST_BUILDER::set_location(fpll, top_right, static_cast<DEV_ELEMENT_ENUM>(300));
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(fpll, 199, 2);
        // PLL -> output counter -> LVDS output -> one deserialiser per receiver pad.
        CDB_ATOM_NODE* counter = n.add_atom(plain());
        CDB_TEST_NETLIST_BUILDER::add_kind(counter, CDB_ATOM_KIND_PLL_OUTPUT_COUNTER);
        CDB_TEST_NETLIST_BUILDER::connect(fpll, static_cast<DB_OUTPUT_PORT_TYPE>(4350), counter,
                                          static_cast<DB_INPUT_PORT_TYPE>(7007));
        CDB_ATOM_NODE* lvds = n.add_atom(plain());
        CDB_TEST_NETLIST_BUILDER::add_kind(lvds, CDB_ATOM_KIND_PLL_LVDS_OUTPUT);
        CDB_TEST_NETLIST_BUILDER::connect(counter, static_cast<DB_OUTPUT_PORT_TYPE>(4427), lvds,
                                          static_cast<DB_INPUT_PORT_TYPE>(3311));
        // A single output term is shared by all deserialisers, so it is created once and each
        // receiver is attached to it in the loop.
        CDB_ATOM_OTERM* lvds_out = CDB_TEST_NETLIST_BUILDER::add_oterm(lvds, static_cast<DB_OUTPUT_PORT_TYPE>(4359));
        // One deserialiser more than there are pads is built. Its setting 5051 is 1 instead of 2
        // and its pad sits at 600, an id no device pad has, so it must be left out of the side
        // decision. For the empty list it is the sole receiver.
        for (std::size_t i = 0; i < row.on_side.size() + 1; ++i)
        {
            // The last deserialiser is in another FIFO mode and adds no pad.
            const bool counted = i < row.on_side.size();
            CDB_ATOM_NODE* serdes = n.add_atom(plain());
            CDB_TEST_NETLIST_BUILDER::add_kind(serdes, CDB_ATOM_KIND_IR_FIFO_USERDES);
            CDB_TEST_NETLIST_BUILDER::set_enum_setting(serdes, 5051, counted ? 2 : 1);
            CDB_TEST_NETLIST_BUILDER::connect(lvds_out, CDB_TEST_NETLIST_BUILDER::add_iterm(
                                                            serdes, static_cast<DB_INPUT_PORT_TYPE>(6913)));
            // The search goes forward from the PLL to the deserialiser and then back along its
            // data input 6905, through the input buffer, to this pad.
            CDB_ATOM_NODE* pad = n.add_atom(plain());
            CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
            CDB_TEST_NETLIST_BUILDER::set_location(pad, counted ? pads[i].first : 600, static_cast<DEV_ELEMENT_ENUM>(1));
            CDB_ATOM_NODE* ibuf = n.add_atom(plain());
            CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
            CDB_TEST_NETLIST_BUILDER::connect(pad, static_cast<DB_OUTPUT_PORT_TYPE>(1), ibuf,
                                              static_cast<DB_INPUT_PORT_TYPE>(10));
            CDB_TEST_NETLIST_BUILDER::connect(ibuf, static_cast<DB_OUTPUT_PORT_TYPE>(114), serdes,
                                              static_cast<DB_INPUT_PORT_TYPE>(6905));
        }
        TIME_MAP map;
        if (row.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR(util.get_pll_delay_chain_settings_vector(&map, fpll, bt(0), md(0)), row.fatal,
                                        "TIS");
            continue;
        }
        const std::string trace = "FFPLL: LVDS_COMPENSATION: location: pll_column:|2| pll_row:|3| VCO:|0| m_coarse:|" +
                                  std::to_string(row.coarse) + "| m_fine:|" + std::to_string(row.fine) + "|";
        // Two rows expect the same coarse and fine values and thus the same trace, and the capture
        // covers the whole test. Comparing with the count taken before the call shows that this
        // call added exactly one.
        const std::size_t traced = traces_starting(trace).size();
        util.get_pll_delay_chain_settings_vector(&map, fpll, bt(0), md(0));
        // In the column order of times(), the fine part is expected under key 15 and the coarse
        // part under key 12; the other four keys are written as 0.
        EXPECT_EQ(times(map), (std::vector<int>{0, row.fine, row.coarse, 0, 0, 0}));
        EXPECT_EQ(traces_starting(trace).size(), traced + 1);
    }
}

// The override of the M-counter delay at column 0, row 2 is outside input: a value the chain
// cannot take is refused with one warning and the table's delay stands.
TEST(TisPllLvdsOverride, RefusedValuesKeepTheTableDelay)
{
    // The override applies with the fix switch on and at column 0, row 2; elsewhere the table's
    // 650 is returned without a warning. Accepted values include both 0 and 1150, and the default
    // is 500. Of the refused ones, -50 and 1200 lie outside that span. 730 lies inside it, but
    // unlike the accepted values it is no multiple of 50.
    const struct
    {
        bool fix;
        const char* value;  // null: the default
        int column, row;
        int delay;
        bool warned;
    } rows[] = {
        {false, "300", 0, 2, 650, false}, {true, "300", 0, 2, 300, false}, {true, nullptr, 0, 2, 500, false},
        {true, "1150", 0, 2, 1150, false}, {true, "0", 0, 2, 0, false},   {true, "300", 1, 2, 650, false},
        {true, "300", 0, 3, 650, false},  {true, "-50", 0, 2, 650, true}, {true, "1200", 0, 2, 650, true},
        {true, "730", 0, 2, 650, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.value ? row.value : "default") + " at " + std::to_string(row.column) + ", " +
                     std::to_string(row.row));
        // This test does not use the fixture, so it clears the overrides itself. Without this the
        // row with the default value would still see the 300 of the row before.
        cfg_test_clear_overrides();
        if (row.fix)
            cfg_set_on("gimbalo_jv_lvds_m_fix");
        if (row.value != nullptr)
            cfg_set_value("gimbalo_jv_lvds_m_value", row.value);
        // A new capture for each row starts with no messages, so the count below belongs to this
        // call alone.
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(tis_override_lvds_m_counter_delay(row.column, row.row, 650), row.delay);
        const auto messages = capture.messages();
        // Stops the test on a wrong count, which also protects the access to messages[0] below.
        ASSERT_EQ(messages.size(), row.warned ? 1u : 0u);
        if (row.warned)
        {
            EXPECT_EQ(messages[0].kind, MSG_TEST_WARNING);
            // The warning must name the switch together with the refused text, for example
            // "gimbalo_jv_lvds_m_value=730". Rows that expect a warning have a non-null value, so
            // the concatenation is valid.
            EXPECT_NE(messages[0].text.find(std::string("gimbalo_jv_lvds_m_value=") + row.value), std::string::npos)
                << messages[0].text;
        }
    }
    cfg_test_clear_overrides();
}
}  // namespace
