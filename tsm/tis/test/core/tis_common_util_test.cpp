// Common atom-state helpers: pin delays, locations and die sides, chain crossings, routed
// sources, pad walks, project assignments and the transition-node helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_common_util.h"
#include "tis_util.h"
#include "tis_test_enums.h"

namespace
{
// Family 14 is the default for the fixture's device and for most netlists. Tests that need another
// family pass its number to both install and the netlist builder, so that device and atoms agree.
constexpr DEV_FAMILY_ENUM FAMILY = static_cast<DEV_FAMILY_ENUM>(14);
// PLAIN is the type of nearly all the atoms here. What an atom counts as, such as a pad, a buffer
// or a register, is set by the kinds that atom_of attaches, not by this type. OTHER exists so that
// a type comparison has something to fail against.
constexpr CDB_ATOM_TYPE PLAIN = static_cast<CDB_ATOM_TYPE>(500);
constexpr CDB_ATOM_TYPE OTHER = static_cast<CDB_ATOM_TYPE>(501);

// The tables keep transitions and node kinds as plain ints, while get_node takes the enum.
DTM_NODE_ENUM common_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// Adds an atom of type PLAIN and attaches each kind in the list. An atom may carry several kinds
// at once, such as FF together with IO_REG for an I/O register. The name matters only where a
// message quotes it.
CDB_ATOM_NODE* atom_of(CDB_TEST_NETLIST_BUILDER& netlist, std::initializer_list<CDB_ATOM_KIND> kinds,
                       const std::string& name = "")
{
    CDB_ATOM_NODE* atom = netlist.add_atom(PLAIN, name);
    for (CDB_ATOM_KIND kind : kinds)
        CDB_TEST_NETLIST_BUILDER::add_kind(atom, kind);
    return atom;
}

// A 10 x 10 die whose locations are made on demand; column 4 is bottom-half skippable at row 2,
// column 5 top-half skippable, column 6 both.
class CommonUtil : public ::testing::Test
{
protected:
    // Starts each test from a default device and die with an empty location list. Tests that place
    // atoms on the die first call location() and then install() again.
    void SetUp() override
    {
        msg_test_start_capture();
        install(FAMILY, true);
    }
    // The device, the die and the project assignments are global state shared by all tests in the
    // process, so each is reset here. Otherwise the next test would begin with leftovers from this
    // one.
    void TearDown() override
    {
        dygr_test_reset();
        dmgr_test_reset();
        acf_test_reset();
        msg_test_stop_capture();
    }

    // Builds device and die; `locations` are (x, y, sub) of the location indexes 0, 1, ...
    void install(DEV_FAMILY_ENUM family, bool sub_component, int trace_delay = 1234, bool parasitic = false)
    {
        // May be called many times in one test: each call builds a fresh device and die and makes
        // them current. Nothing carries over from the previous call except m_locations, which the
        // fixture owns.
        DEV_TEST_DEVICE_BUILDER d;
        d.create_basic_info(family, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        if (sub_component)
            d.set_basic_int(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT, 1);
        d.create_pad_info();
        d.add_pad(0);
        // Pad 0 answers to global id 7, which is how an I/O atom placed at PAD_LOCATION is
        // resolved to this pad.
        d.set_pad_int(0, DEV_PAD_INT_GLOBAL_ID, PAD_LOCATION);
        d.set_pad_int(0, static_cast<DEV_PAD_INT_DATA_ENUM>(1), 0);
        d.set_pad_string(0, static_cast<DEV_PAD_STRING_DATA_ENUM>(0), "PAD_A");
        // For standard 9 the pad describes only a minimum strength, 12, and the device default
        // below only a maximum, 20. TranslatedCurrentStrengths relies on each description lacking
        // what the other has, so don't complete either one.
        d.set_pad_io_standard_int(0, static_cast<DEV_IO_STANDARD_ENUM>(9), DEV_IO_STANDARD_DESC_INT_MIN_CURRENT_STRENGTH, 12);
        d.set_default_io_standard_int(static_cast<DEV_IO_STANDARD_ENUM>(9), DEV_IO_STANDARD_DESC_INT_MAX_CURRENT_STRENGTH,
                                      20);
        d.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        d.add_pin({0});
        // A trace delay of 0 means that the datum is not set at all, which is a different case
        // from a stored zero. PinDelays uses this to reach the error for a missing delay.
        if (trace_delay != 0)
            d.set_pin_int(0, DEV_PIN_INT_TRACE_DELAY, trace_delay);
        // The parasitic is keyed by the pad's name, so the string must stay equal to the one given
        // to pad 0 above.
        if (parasitic)
            d.set_parasitic("TRACE_D", "PAD_A", 456.7);
        d.create_die_info();
        // These four sites serve PllNumbersFromElementNames, which looks them up by the ids 70 to
        // 73. Id 74 must stay unused because that test expects 0 for an id without a site.
        d.add_die_site(70, static_cast<DEV_ELEMENT_ENUM>(300), "PLL_12", {});
        d.add_die_site(71, static_cast<DEV_ELEMENT_ENUM>(300), "XPLL_3", {});
        d.add_die_site(72, static_cast<DEV_ELEMENT_ENUM>(300), "AB", {});
        d.add_die_site(73, static_cast<DEV_ELEMENT_ENUM>(300), "ABC42", {});
        dmgr_test_set_current_device(d.build());

        DYGR_TEST_DIE_BUILDER b;
        // The order of insertion fixes the index: the first entry of m_locations becomes location
        // index 0, the next one 1, and so on. This must match the numbers that location() hands
        // out.
        for (const auto& [x, y, sub] : m_locations)
            b.add_location(x, y, sub);
        b.set_grid(10, 10);
        // Property 0 marks the bottom half as skippable and property 1 the top half. They are set
        // at row 2 alone, which is the row of the source atom throughout ChainCrossings, so moving
        // those sources to another row would lose the property.
        b.set_property(0, 4, 2);
        b.set_property(1, 5, 2);
        b.set_property(0, 6, 2);
        b.set_property(1, 6, 2);
        std::string error;
        auto description = b.build(&error);
        // ASSERT_TRUE can only be used in a function that returns void, so install cannot be
        // changed to return a value while this check stays. The builder's error text is printed on
        // failure.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
    }

    // A location index at (x, y, sub); call install again to make the die know it.
    int location(int x, int y, int sub = 0)
    {
        // Entries are appended without looking for duplicates, so two calls with the same
        // coordinates give two indexes. The index is the position in the list: the first call
        // returns 0 and the third returns 2.
        m_locations.push_back({x, y, sub});
        return static_cast<int>(m_locations.size()) - 1;
    }

    // This is a pad's global id and not an index into m_locations. The pad tests use it while that
    // list is empty.
    static constexpr int PAD_LOCATION = 7;
    struct XYS
    {
        int x, y, sub;
    };
    // Kept across calls to install, so indexes obtained earlier stay valid after a reinstall.
    // Clearing the list makes numbering start at 0 again.
    std::vector<XYS> m_locations;
};

// Stored delays are cut to a multiple of ten toward zero, for either sign: 1234 gives 1230, 27
// gives 20 and -27 gives -20, not -30. A value below ten in size, such as 9, becomes 0.
TEST_F(CommonUtil, PinDelays)
{
    CDB_TEST_NETLIST_BUILDER netlist(FAMILY);
    CDB_ATOM_NODE* pin = atom_of(netlist, {CDB_ATOM_KIND_IO_PAD}, "top|data_in");
    CDB_TEST_NETLIST_BUILDER::set_location(pin, PAD_LOCATION, static_cast<DEV_ELEMENT_ENUM>(1));
    const struct
    {
        int stored;
        int expected;
    } rows[] = {{1234, 1230}, {-27, -20}, {27, 20}, {9, 0}, {-2147483646, -2147483640}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stored);
        // The delay is part of the device, so each row needs a new one. The atom is reused,
        // because its location still names the pad with id 7.
        install(FAMILY, true, row.stored);
        EXPECT_EQ(TIS_COMMON_UTIL::get_pin_delay(pin), row.expected);
    }
    // 0x80000001 is -2147483647 as an int, just one below the last row of the table above. That
    // row, -2147483646, is still a legal delay, so the two cases together pin down the boundary.
    for (int stored : {static_cast<int>(0x80000001u), 0})  // illegal, and no datum at all
    {
        install(FAMILY, true, stored);
        EXPECT_FATAL_INTERNAL_ERROR_IN(TIS_COMMON_UTIL::get_pin_delay(pin), "Illegal trace delay for pin top|data_in (PAD_A)",
                                       "TIS", "tsm/tis/core/tis_common_util.cpp");
    }
    // Family 61 reads the package's parasitics, truncated, then rounded like the datum.
    install(static_cast<DEV_FAMILY_ENUM>(61), true, 0, true);
    // A netlist gets its family when it is built, so the atom for family 61 needs a builder of its
    // own.
    CDB_TEST_NETLIST_BUILDER netlist_61(static_cast<DEV_FAMILY_ENUM>(61));
    CDB_ATOM_NODE* pin_61 = atom_of(netlist_61, {CDB_ATOM_KIND_IO_OBUF});
    CDB_TEST_NETLIST_BUILDER::set_location(pin_61, PAD_LOCATION, static_cast<DEV_ELEMENT_ENUM>(1));
    // 456.7 is first truncated to 456 and then cut to the multiple of ten, 450. The device was
    // installed with a trace delay of 0, so the value can only come from the parasitics. An output
    // buffer is accepted here as well as a pad.
    EXPECT_EQ(TIS_COMMON_UTIL::get_pin_delay(pin_61), 450);

    // No pad at the atom's location: 0.
    CDB_ATOM_NODE* padless = atom_of(netlist, {CDB_ATOM_KIND_IO_IBUF});
    // No pad of the device has the global id 99. The missing pad gives 0 quietly, unlike a pad
    // whose delay is missing, which is fatal.
    CDB_TEST_NETLIST_BUILDER::set_location(padless, 99, static_cast<DEV_ELEMENT_ENUM>(1));
    EXPECT_EQ(TIS_COMMON_UTIL::get_pin_delay(padless), 0);

    // A register is neither pad nor buffer, so the call is refused on the kind of the atom. It has
    // no location either, but the message shows that the kind is what gets reported.
    CDB_ATOM_NODE* not_io = atom_of(netlist, {CDB_ATOM_KIND_FF});
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_pin_delay(not_io), "Incorrect IO atom type", "TIS");
}

TEST_F(CommonUtil, PinDelayIsZeroWithTheSwitchOn)
{
    // The device below has no delay datum, which ends in an internal error in PinDelays. Getting 0
    // here shows that the switch is honoured before the delay is looked at.
    cfg_set_on("tis_ignore_per_pin_delay");
    install(FAMILY, true, 0);  // an illegal delay is never read
    CDB_TEST_NETLIST_BUILDER netlist(FAMILY);
    CDB_ATOM_NODE* pin = atom_of(netlist, {CDB_ATOM_KIND_IO_PAD});
    CDB_TEST_NETLIST_BUILDER::set_location(pin, PAD_LOCATION, static_cast<DEV_ELEMENT_ENUM>(1));
    EXPECT_EQ(TIS_COMMON_UTIL::get_pin_delay(pin), 0);
}

TEST_F(CommonUtil, IoStandardOctAndPad)
{
    CDB_TEST_NETLIST_BUILDER netlist(FAMILY);
    CDB_ATOM_NODE* obuf = atom_of(netlist, {CDB_ATOM_KIND_IO_OBUF});
    CDB_TEST_NETLIST_BUILDER::set_location(obuf, PAD_LOCATION, static_cast<DEV_ELEMENT_ENUM>(1));
    // Compares pointers: get_pad returns the device's own pad object and not a copy.
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad(obuf), DMGR_UTILITY::get_current_device()->get_pad_info()->get_pad(0));
    // An output buffer without the setting reads as 1, so a missing OCT setting is not an error.
    // Once setting 19 is stored, its value is returned unchanged.
    EXPECT_EQ(TIS_COMMON_UTIL::get_oct_impedance_matching(obuf), 1);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, 19, 4);
    EXPECT_EQ(TIS_COMMON_UTIL::get_oct_impedance_matching(obuf), 4);
    // Must come before setting 15 is stored. Unlike OCT, a missing I/O standard has no default and
    // is fatal.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_io_standard(obuf), "Invalid IO standard query", "TIS");
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, 15, 9);
    EXPECT_EQ(TIS_COMMON_UTIL::get_io_standard(obuf), 9);

    CDB_ATOM_NODE* reg = atom_of(netlist, {CDB_ATOM_KIND_FF});
    // The register fails on its kind, with a message different from the one for a buffer that
    // merely lacks the setting. The OCT query is stricter about its argument: its message asks for
    // an OBUF.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_io_standard(reg), "Invalid IO pin atom.", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_oct_impedance_matching(reg),
                                "Should only get OCT by passing in an OBUF", "TIS");
    // Comes last because the earlier checks need a current device. The buffer is still placed at
    // the pad, so the failure is due to the missing device alone.
    dmgr_test_set_current_device(nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_pad(obuf), "device != 0", "TIS");
}

// Strength 2 asks for the minimum and 3 for the maximum of the I/O standard. When the description
// in use has no such value, the code 2 or 3 comes back unchanged.
TEST_F(CommonUtil, TranslatedCurrentStrengths)
{
    CDB_TEST_NETLIST_BUILDER netlist(FAMILY);
    // The test owns the utility and lends a raw pointer to each call, so it must outlive the loop.
    std::unique_ptr<CUT_ATOM_IO> io_util(CUT_ATOM_IO::create_util(FAMILY));
    const struct
    {
        bool on_pad;
        int standard;  // 0: no setting
        int strength;
        // For (pad, 9, 2) the pad's minimum 12 is returned. For (pad, 9, 3) the pad has no maximum
        // and 3 is returned, not the device's 20, so a pad with a description never falls back to
        // the device default. Without a pad the same strength 3 does give 20.
        int expected;
    } rows[] = {
        {true, 9, 2, 12},   // the pad's own description
        {true, 9, 3, 3},    // ... which lacks the maximum
        {false, 9, 3, 20},  // no pad: the device's default description
        {false, 9, 2, 2},
        {false, 4, 3, 3},   // no description of the standard
        {true, 9, 0, 0},    // 0 and 4 are never translated
        {true, 9, 4, 4},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.on_pad) + " " + std::to_string(row.standard) + " " + std::to_string(row.strength));
        // A new atom for each row, so settings from one row cannot leak into the next.
        CDB_ATOM_NODE* obuf = atom_of(netlist, {CDB_ATOM_KIND_IO_OBUF});
        CDB_TEST_NETLIST_BUILDER::set_location(obuf, row.on_pad ? PAD_LOCATION : 99, static_cast<DEV_ELEMENT_ENUM>(1));
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, CGA_ENUM_IO_STANDARD, row.standard);
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(obuf, CGA_ENUM_CURRENT_STRENGTH, row.strength);
        EXPECT_EQ(TIS_COMMON_UTIL::get_translated_current_strength(obuf, io_util.get()), row.expected);
    }
}

// Columns 0 and 9 give 46, rows 0 and 9 give 47, and the interior gives 0. The corners (0, 9) and
// (0, 0) give 46, so the column is decided before the row. (1, 8) lies one step inside both edges
// and already counts as interior.
TEST_F(CommonUtil, LocationsAndSidesOnATenByTenDie)
{
    const struct
    {
        int x, y;
        int side;
    } rows[] = {{0, 9, 46}, {0, 0, 46}, {9, 5, 46}, {5, 0, 47}, {5, 9, 47}, {5, 5, 0}, {1, 8, 0}};
    // Holds the location index for each row of the table, in the same order. The install after the
    // loop is needed because the die built in SetUp knows none of these locations.
    std::vector<int> indexes;
    for (const auto& row : rows)
        indexes.push_back(location(row.x, row.y, 3));
    install(FAMILY, true);
    CDB_TEST_NETLIST_BUILDER netlist(FAMILY);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(std::to_string(rows[i].x) + ", " + std::to_string(rows[i].y));
        CDB_ATOM_NODE* atom = netlist.add_atom(PLAIN);
        CDB_TEST_NETLIST_BUILDER::set_location(atom, indexes[i], DEV_ELEMENT_LAB);
        EXPECT_EQ(TIS_COMMON_UTIL::get_side_dtm_enum(atom), rows[i].side);
        int x = 0, y = 0, sub = 0, nx = 0, ny = 0;
        EXPECT_TRUE(TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &sub, &nx, &ny));
        EXPECT_EQ(x, rows[i].x);
        EXPECT_EQ(y, rows[i].y);
        EXPECT_EQ(sub, 3);
        // The last two outputs are the size of the grid, not a position, so they are 10 for each
        // atom.
        EXPECT_EQ(nx, 10);
        EXPECT_EQ(ny, 10);
    }

    CDB_ATOM_NODE* unplaced = netlist.add_atom(PLAIN);
    // The variables start at 0 so that the -1 checks below prove that the call wrote to all five
    // outputs although it failed.
    int x = 0, y = 0, sub = 0, nx = 0, ny = 0;
    EXPECT_FALSE(TIS_COMMON_UTIL::get_atom_location(unplaced, &x, &y, &sub, &nx, &ny));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(sub, -1);
    EXPECT_EQ(nx, -1);
    EXPECT_EQ(ny, -1);
    // The two grid outputs are optional, and leaving them out does not change the result.
    EXPECT_FALSE(TIS_COMMON_UTIL::get_atom_location(unplaced, &x, &y, &sub));
    // An atom without a location is reported as 46, the same value as an edge column. A caller
    // cannot tell the two apart from this result and has to ask get_atom_location.
    EXPECT_EQ(TIS_COMMON_UTIL::get_side_dtm_enum(unplaced), 46);

    // A device that does not name the sub-location's component reads it as -1.
    install(FAMILY, false);
    CDB_ATOM_NODE* placed = netlist.add_atom(PLAIN);
    // Index 5 is the location (5, 5, 3). It is still valid after the reinstall because m_locations
    // was not changed. The call still succeeds and gives x as 5; only the sub-location 3 is lost.
    CDB_TEST_NETLIST_BUILDER::set_location(placed, indexes[5], DEV_ELEMENT_LAB);
    EXPECT_TRUE(TIS_COMMON_UTIL::get_atom_location(placed, &x, &y, &sub));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(sub, -1);
}

// For family 14 the sub-locations decide the case: 18 to 20 passes between the halves of one LAB,
// 38 to 0 enters the next LAB, 38 to 20 enters it late, and 18 to 0 leaves the first one early. A
// step such as 5 to 6 inside a half gives 638 in any column.
TEST_F(CommonUtil, ChainCrossings)
{
    // Both texts are shared by several rows. They are kept here so that the table shows which
    // cases fail for the same reason.
    const std::string neither = "Column is neither bottom or top half skippable";
    const std::string across = "Unsupported chain across LAB";
    const struct
    {
        int family;
        int x;  // 4: bottom skippable, 5: top, 6: both, 7: neither
        int source_y, source_sub;
        int destination_y, destination_sub;
        // Meaningful only when fatal is empty. Rows that end in an internal error carry 0 here,
        // and it is not compared. In column 6, where both halves are skippable, the bottom-half
        // result wins: 799 rather than 800, and 803 rather than 804.
        int expected;
        std::string fatal;
    } rows[] = {
        {14, 7, 2, 5, 2, 6, 638, ""},
        {14, 4, 2, 18, 2, 20, 799, ""},
        {14, 5, 2, 18, 2, 20, 800, ""},
        {14, 6, 2, 18, 2, 20, 799, ""},
        {14, 7, 2, 18, 2, 20, 0, neither},
        {14, 6, 2, 38, 3, 0, 803, ""},
        {14, 5, 2, 38, 3, 0, 804, ""},
        {14, 7, 2, 38, 3, 0, 0, neither},
        {14, 5, 2, 38, 3, 20, 808, ""},
        {14, 4, 2, 38, 3, 20, 0, "Late entry chain in non top half skippable column"},
        {14, 6, 2, 38, 3, 5, 0, across},
        {14, 4, 2, 18, 3, 0, 807, ""},
        {14, 5, 2, 18, 3, 0, 0, "Early exit chain in non bottom half skippable column"},
        {14, 4, 2, 18, 3, 20, 0, across},
        {14, 6, 2, 5, 3, 0, 0, across},
        {8, 6, 2, 5, 3, 0, 638, ""},
        {51, 7, 2, 10, 1, 3, 638, ""},
    };
    // The table ends with two rows showing that the half rules do not apply to each family: 5 to 0
    // across a LAB is refused for 14 but gives 638 for 8, and family 51 gives 638 even with the
    // destination one row below the source.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + ": (" + std::to_string(row.x) + ", " + std::to_string(row.source_y) +
                     ", " + std::to_string(row.source_sub) + ") -> (" + std::to_string(row.destination_y) + ", " +
                     std::to_string(row.destination_sub) + ")");
        // Without this the list would grow with each row and the die would be built with the
        // locations of all earlier rows too. After it, the source is index 0 and the destination
        // index 1.
        m_locations.clear();
        const int source_location = location(row.x, row.source_y, row.source_sub);
        const int destination_location = location(row.x, row.destination_y, row.destination_sub);
        // The locations must be added before this call and the atoms placed after it, and the
        // family must match the netlist built next.
        install(static_cast<DEV_FAMILY_ENUM>(row.family), true);
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(row.family));
        CDB_ATOM_NODE* source = netlist.add_atom(PLAIN);
        CDB_ATOM_NODE* destination = netlist.add_atom(PLAIN);
        CDB_TEST_NETLIST_BUILDER::set_location(source, source_location, DEV_ELEMENT_LAB);
        // Source and destination use different element types on purpose of coverage: both count as
        // logic cells that may take part in a chain.
        CDB_TEST_NETLIST_BUILDER::set_location(destination, destination_location, DEV_ELEMENT_MP_LAB_COMB);
        // Output 0 to input 7 is the chain connection. The fan-out variant below is given only the
        // source and finds the destination through this link.
        CDB_TEST_NETLIST_BUILDER::connect(source, out(0), destination, in(7));
        if (row.fatal.empty())
        {
            EXPECT_EQ(TIS_COMMON_UTIL::get_chain_crossing_enum(source, destination), row.expected);
            EXPECT_EQ(TIS_COMMON_UTIL::get_chain_crossing_enum_of_fanout(source, true), row.expected);
        }
        else
        {
            EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_chain_crossing_enum(source, destination), row.fatal, "TIS");
        }
        // With false as the second argument the result is 0 for each row, including those whose
        // crossing is an internal error when asked for directly.
        EXPECT_EQ(TIS_COMMON_UTIL::get_chain_crossing_enum_of_fanout(source, false), 0);
    }
}

TEST_F(CommonUtil, ChainCrossingEdges)
{
    // The two locations differ in column, 4 against 5. Sub-locations 38 and 0 in neighbouring rows
    // would otherwise be an ordinary step into the next LAB, so the column is what makes the pair
    // fail.
    const int a = location(4, 2, 38);
    const int b = location(5, 3, 0);
    install(FAMILY, true);
    CDB_TEST_NETLIST_BUILDER netlist(FAMILY);
    CDB_ATOM_NODE* source = netlist.add_atom(PLAIN);
    CDB_ATOM_NODE* other_column = netlist.add_atom(PLAIN);
    CDB_ATOM_NODE* unplaced = netlist.add_atom(PLAIN);
    CDB_ATOM_NODE* not_chain = netlist.add_atom(PLAIN);
    CDB_TEST_NETLIST_BUILDER::set_location(source, a, DEV_ELEMENT_MP_MLAB_COMB);
    CDB_TEST_NETLIST_BUILDER::set_location(other_column, b, DEV_ELEMENT_LAB);
    // Location -1 stands for an atom that is not placed. On either end of the chain it gives 0
    // instead of an error.
    CDB_TEST_NETLIST_BUILDER::set_location(unplaced, -1, DEV_ELEMENT_LAB);
    CDB_TEST_NETLIST_BUILDER::set_location(not_chain, b, DEV_ELEMENT_LE_COMB);

    EXPECT_EQ(TIS_COMMON_UTIL::get_chain_crossing_enum(source, unplaced), 0);
    EXPECT_EQ(TIS_COMMON_UTIL::get_chain_crossing_enum(unplaced, source), 0);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_chain_crossing_enum(source, other_column),
                                "Inter column chain is not supported for Gorse", "TIS");
    // Placed atoms must have an accepted element type, and LE_COMB is not one for this function.
    // The two calls swap the arguments because each end has its own message.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_chain_crossing_enum(not_chain, source),
                                "Source atom in chain is not an LCELL_COMB", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_chain_crossing_enum(source, not_chain),
                                "Destination atom in chain is not an LCELL_COMB", "TIS");
    // No chain output, or one without fan-out: 0.
    EXPECT_EQ(TIS_COMMON_UTIL::get_chain_crossing_enum_of_fanout(source, true), 0);
    // Creates the chain output without connecting it, so the next call covers an output that
    // exists but has no fan-out. The call before it covered an atom with no output at all.
    CDB_TEST_NETLIST_BUILDER::add_oterm(source, out(0));
    EXPECT_EQ(TIS_COMMON_UTIL::get_chain_crossing_enum_of_fanout(source, true), 0);

    // The group-A column check: only between two group-A logic cells, and fatal across columns.
    CDB_ATOM_NODE* le_a = netlist.add_atom(PLAIN);
    CDB_ATOM_NODE* le_b = netlist.add_atom(PLAIN);
    CDB_TEST_NETLIST_BUILDER::set_location(le_a, a, DEV_ELEMENT_LE_COMB);
    CDB_TEST_NETLIST_BUILDER::set_location(le_b, b, DEV_ELEMENT_LE_COMB);
    CDB_TEST_NETLIST_BUILDER::connect(le_a, out(0), le_b, in(7));
    // With false the columns are not compared, so the same pair that is fatal one line later
    // passes quietly.
    EXPECT_FALSE(TIS_COMMON_UTIL::check_chain_column_of_fanout(le_a, false));
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::check_chain_column_of_fanout(le_a, true),
                                "Inter column chain is not supported for Hulm", "TIS");
    // The function returns false even when the columns agree, so false does not report a problem;
    // a mismatch is reported only through the internal error. In the second call one atom is not
    // an LE_COMB, and the result is again false.
    EXPECT_FALSE(TIS_COMMON_UTIL::check_chain_column(le_a, le_a));
    EXPECT_FALSE(TIS_COMMON_UTIL::check_chain_column(le_a, source));
}

// Builds the same connections twice, as a logical netlist and as a routing graph. The lookups
// under test need both: the flag on the input term and the routing element that drives the input.
TEST_F(CommonUtil, RoutedSources)
{
    CDB_TEST_NETLIST_BUILDER netlist(FAMILY);
    CDB_ATOM_NODE* driver = netlist.add_atom(PLAIN);
    CDB_ATOM_NODE* sink = netlist.add_atom(OTHER);
    CDB_ATOM_NODE* wired = netlist.add_atom(PLAIN);  // reached through a plain wire
    CDB_TEST_NETLIST_BUILDER::connect(driver, out(5), sink, in(7));
    CDB_TEST_NETLIST_BUILDER::connect(driver, out(5), sink, in(20));
    CDB_TEST_NETLIST_BUILDER::connect(wired, out(5), sink, in(9));
    // The flag 0x40 marks an input term as routed. It is set on the three inputs by hand and
    // cleared again further down to show that it is required.
    for (int port : {7, 20, 9})
        CDB_TEST_NETLIST_BUILDER::set_flags(sink->get_input_term_by_type(in(port)), 0x40);

    CDB_TEST_RE_NETLIST_BUILDER routing;
    CDB_RE_NODE* driver_re = routing.add_node(1, static_cast<CDB_RE_TYPE>(5), driver);
    CDB_RE_NODE* wired_re = routing.add_node(2, static_cast<CDB_RE_TYPE>(5), wired);
    // This node is created without an atom, which is what separates input 9 from inputs 7 and 20.
    CDB_RE_NODE* wire = routing.add_node(3, static_cast<CDB_RE_TYPE>(6));
    // The sink has two routing nodes. This one has no connections; the inputs arrive at the second
    // one, so a lookup that starts from the atom still has to reach that node.
    routing.add_node(4, static_cast<CDB_RE_TYPE>(7), sink);
    CDB_RE_NODE* sink_pin = routing.add_node(5, static_cast<CDB_RE_TYPE>(8), sink, true);
    CDB_RE_OBJECT* driver_out = routing.add_single_output(driver_re, out(5));
    // The last argument ties the routed connection to the logical input term. The hop from
    // wired_re to the wire has no such term because it does not end at an input of an atom.
    routing.connect(driver_out, sink_pin, in(7), 0, sink->get_input_term_by_type(in(7)));
    routing.connect(driver_out, sink_pin, in(20), 0, sink->get_input_term_by_type(in(20)));
    routing.connect(routing.add_single_output(wired_re, out(5)), wire, in(1));
    routing.connect(routing.add_single_output(wire, out(1)), sink_pin, in(9), 0, sink->get_input_term_by_type(in(9)));

    // Input 7 is driven directly by the driver's node, so the atom behind that node is returned.
    // The type check compares the type of this source atom and not that of the sink.
    EXPECT_EQ(TIS_COMMON_UTIL::get_routed_source_atom(in(7), sink), driver);
    EXPECT_TRUE(TIS_COMMON_UTIL::is_input_routed_from_atom_type(in(7), sink, PLAIN));
    EXPECT_FALSE(TIS_COMMON_UTIL::is_input_routed_from_atom_type(in(7), sink, OTHER));
    // The wire that drives input 9 belongs to no atom.
    EXPECT_EQ(TIS_COMMON_UTIL::get_routed_source_atom(in(9), sink), nullptr);
    // The logical netlist says that input 9 comes from a PLAIN atom, yet the answer is false. Only
    // the element directly in front of the input is considered; the search does not go back
    // through the wire.
    EXPECT_FALSE(TIS_COMMON_UTIL::is_input_routed_from_atom_type(in(9), sink, PLAIN));
    EXPECT_EQ(TIS_COMMON_UTIL::get_routed_source_atom(in(8), sink), nullptr);  // no such input
    EXPECT_EQ(TIS_COMMON_UTIL::get_datain_source_atom(sink), driver);

    // Only the flags change and the routing graph stays as it was, so the null results below come
    // from the missing flags.
    CDB_TEST_NETLIST_BUILDER::set_flags(sink->get_input_term_by_type(in(7)), 0);
    CDB_TEST_NETLIST_BUILDER::set_flags(sink->get_input_term_by_type(in(20)), 0);
    EXPECT_EQ(TIS_COMMON_UTIL::get_routed_source_atom(in(7), sink), nullptr);
    EXPECT_EQ(TIS_COMMON_UTIL::get_datain_source_atom(sink), nullptr);
    // An atom without a routing element has no routed sources.
    EXPECT_EQ(TIS_COMMON_UTIL::get_routed_source_atom(in(7), driver), nullptr);
    EXPECT_EQ(TIS_COMMON_UTIL::get_datain_source_atom(driver), nullptr);
}

// pad <- obuf <- (pseudo-differential output | delay chain | DDIO output) <- alignment atoms;
// pad -> ibuf -> (DDIO input | I/O register) -> input alignment -> half-rate input.
TEST_F(CommonUtil, PadWalks)
{
    CDB_TEST_NETLIST_BUILDER n(FAMILY);
    // Completes an output path: the given port drives input 20 of a new buffer, whose output 1
    // drives a new pad. Each call makes its own pad, so the checks can tell the paths apart.
    auto chain_to_pad = [&](CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE port) {
        CDB_ATOM_NODE* obuf = atom_of(n, {CDB_ATOM_KIND_IO_OBUF});
        CDB_ATOM_NODE* pad = atom_of(n, {CDB_ATOM_KIND_IO_PAD});
        CDB_TEST_NETLIST_BUILDER::connect(from, port, obuf, in(20));
        CDB_TEST_NETLIST_BUILDER::connect(obuf, out(1), pad, in(1));
        return pad;
    };
    // Output side.
    CDB_ATOM_NODE* opa = atom_of(n, {CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT});
    // A plain register that leads to no pad. It is connected to the alignment atom before the
    // delay chain is, so the walk has to pass over a fan-out of the wrong kind to find the right
    // one.
    CDB_ATOM_NODE* unrelated = atom_of(n, {CDB_ATOM_KIND_FF});
    CDB_TEST_NETLIST_BUILDER::connect(opa, out(3), unrelated, in(1));
    CDB_ATOM_NODE* chain1 = atom_of(n, {CDB_ATOM_KIND_DELAY_CHAIN});
    CDB_ATOM_NODE* chain2 = atom_of(n, {CDB_ATOM_KIND_DELAY_CHAIN});
    CDB_TEST_NETLIST_BUILDER::connect(opa, out(3), chain1, in(20));
    // Two delay chains in a row show that the walk follows a run of them and does not stop after
    // the first.
    CDB_TEST_NETLIST_BUILDER::connect(chain1, out(3), chain2, in(20));
    CDB_ATOM_NODE* pdo = atom_of(n, {CDB_ATOM_KIND_PSEUDO_DIFF_OUT});
    CDB_TEST_NETLIST_BUILDER::connect(chain2, out(3), pdo, in(20));
    // The pseudo-differential output drives its buffer from port 114, while the DDIO output
    // further down uses port 1.
    CDB_ATOM_NODE* pad_out = chain_to_pad(pdo, out(114));
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_output_phase_alignment(opa), pad_out);
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_output_delay_chain(chain1), pad_out);
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_pseudo_diff_out(pdo), pad_out);

    CDB_ATOM_NODE* oa = atom_of(n, {CDB_ATOM_KIND_OUTPUT_ALIGNMENT});
    CDB_ATOM_NODE* ddio_out = atom_of(n, {CDB_ATOM_KIND_DDIO_OUT});
    CDB_TEST_NETLIST_BUILDER::connect(oa, out(3), ddio_out, in(20));
    CDB_ATOM_NODE* pad_ddio = chain_to_pad(ddio_out, out(1));
    // The same function accepts both kinds of output alignment atom. This path has no delay chain
    // and no pseudo-differential output, so those stages are optional.
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_output_phase_alignment(oa), pad_ddio);

    // Dead ends: no suitable fan-out, a pseudo-differential output feeding no buffer.
    CDB_ATOM_NODE* lonely = atom_of(n, {CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT});
    CDB_TEST_NETLIST_BUILDER::connect(lonely, out(3), unrelated, in(2));
    CDB_ATOM_NODE* odd_pdo = atom_of(n, {CDB_ATOM_KIND_PSEUDO_DIFF_OUT});
    CDB_TEST_NETLIST_BUILDER::connect(odd_pdo, out(114), unrelated, in(3));
    CDB_ATOM_NODE* odd_chain = atom_of(n, {CDB_ATOM_KIND_DELAY_CHAIN});
    CDB_TEST_NETLIST_BUILDER::connect(odd_chain, out(3), unrelated, in(4));
    {
        MSG_TEST_CAPTURE capture;
        // The traces are debug messages, so the level is raised before the walks are run. The
        // three calls below must stay in this order because the traces are checked by position.
        msg_test_set_debug_level(2);
        EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_output_phase_alignment(lonely), nullptr);
        EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_pseudo_diff_out(odd_pdo), nullptr);
        EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_output_delay_chain(odd_chain), nullptr);
        std::vector<std::string> traces;
        for (const MSG_TEST_RECORD& record : capture.messages())
            if (record.kind == MSG_TEST_DEBUG)
                traces.push_back(record.text);
        // ASSERT rather than EXPECT, since the lines below index the vector and would read past
        // its end if a trace were missing.
        ASSERT_EQ(traces.size(), 3u);
        // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
        // The rest of the message is left open.
        EXPECT_EQ(traces[0].rfind("Cannot find an appropriate fanout from CDB_ATOM_TYPE(500) ", 0), 0u) << traces[0];
        EXPECT_NE(traces[1].find("in get_pad_from_pseudo_diff_out()"), std::string::npos) << traces[1];
        EXPECT_NE(traces[2].find("in get_pad_from_output_delay_chain()"), std::string::npos) << traces[2];
    }
    // Here the output has no fan-out whatsoever, in contrast to odd_pdo, which drives an atom of
    // the wrong kind. Both give null.
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_pseudo_diff_out(atom_of(n, {CDB_ATOM_KIND_PSEUDO_DIFF_OUT})), nullptr);

    // Input side.
    CDB_ATOM_NODE* pad_in = atom_of(n, {CDB_ATOM_KIND_IO_PAD});
    CDB_ATOM_NODE* ibuf = atom_of(n, {CDB_ATOM_KIND_IO_IBUF});
    CDB_TEST_NETLIST_BUILDER::connect(pad_in, out(1), ibuf, in(1));
    CDB_ATOM_NODE* ddio_in = atom_of(n, {CDB_ATOM_KIND_DDIO_IN});
    // Carries both kinds, which sets it apart from the plain register used as the unrelated atom.
    // That one has FF alone and is not accepted as a source on the input side.
    CDB_ATOM_NODE* io_reg = atom_of(n, {CDB_ATOM_KIND_FF, CDB_ATOM_KIND_IO_REG});
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(1), ddio_in, in(20));
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(1), io_reg, in(20));
    CDB_ATOM_NODE* ipa_ddio = atom_of(n, {CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT});
    CDB_ATOM_NODE* ipa_reg = atom_of(n, {CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT});
    CDB_ATOM_NODE* ipa_none = atom_of(n, {CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT});
    CDB_TEST_NETLIST_BUILDER::connect(ddio_in, out(2), ipa_ddio, in(20));
    CDB_TEST_NETLIST_BUILDER::connect(io_reg, out(2), ipa_reg, in(20));
    // Driven by a register that is not an I/O register, so the walk back ends with null.
    CDB_TEST_NETLIST_BUILDER::connect(unrelated, out(2), ipa_none, in(20));
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_input_phase_alignment(ipa_ddio), pad_in);
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_input_phase_alignment(ipa_reg), pad_in);
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_input_phase_alignment(ipa_none), nullptr);
    CDB_ATOM_NODE* hri_ipa = atom_of(n, {CDB_ATOM_KIND_HALF_RATE_INPUT});
    CDB_ATOM_NODE* hri_ddio = atom_of(n, {CDB_ATOM_KIND_HALF_RATE_INPUT});
    CDB_ATOM_NODE* hri_reg = atom_of(n, {CDB_ATOM_KIND_HALF_RATE_INPUT});
    // The longest input path: half-rate input, input alignment, I/O register, input buffer, pad.
    // The walk goes from each input to its driver, against the direction of the signal.
    CDB_TEST_NETLIST_BUILDER::connect(ipa_reg, out(3), hri_ipa, in(20));
    CDB_TEST_NETLIST_BUILDER::connect(ddio_in, out(2), hri_ddio, in(20));
    CDB_TEST_NETLIST_BUILDER::connect(io_reg, out(2), hri_reg, in(20));
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_half_rate_input(hri_ipa), pad_in);
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_half_rate_input(hri_ddio), pad_in);
    // An I/O register is accepted in front of an input alignment atom but not directly in front of
    // a half-rate input. The DDIO input is accepted in both places.
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_half_rate_input(hri_reg), nullptr);
    EXPECT_EQ(TIS_COMMON_UTIL::get_pad_from_half_rate_input(atom_of(n, {CDB_ATOM_KIND_HALF_RATE_INPUT})), nullptr);

    const struct
    {
        // The five walks share one signature, which allows a table of function pointers. A walk
        // with other parameters could not be listed here.
        CDB_ATOM_NODE* (*walk)(const CDB_ATOM_NODE*);
        const char* text;
    } refusals[] = {
        {TIS_COMMON_UTIL::get_pad_from_output_phase_alignment,
         "Must be OUTPUT_PHASE_ALIGNMENT or OUTPUT_ALIGNMENT to call this function"},
        {TIS_COMMON_UTIL::get_pad_from_pseudo_diff_out, "Must be PSEUDO_DIFF_OUT to call this function"},
        {TIS_COMMON_UTIL::get_pad_from_output_delay_chain, "Must be DELAY_CHAIN to call this function"},
        {TIS_COMMON_UTIL::get_pad_from_input_phase_alignment, "Must be INPUT_PHASE_ALIGNMENT to call this function"},
        {TIS_COMMON_UTIL::get_pad_from_half_rate_input, "Must be HALF_RATE_INPUT to call this function"},
    };
    // The register has none of the kinds that the walks start from, so each one must refuse it. A
    // wrong starting kind is an internal error, while a dead end on the way is just null.
    for (const auto& refusal : refusals)
        EXPECT_FATAL_INTERNAL_ERROR(refusal.walk(unrelated), refusal.text, "TIS");
}

// Chain a feeds b and b feeds a, with no other fan-out. A walk that simply followed delay chains
// would never finish, so it has to notice the loop and raise the error.
TEST_F(CommonUtil, DelayChainsInALoopAreAnInternalError)
{
    CDB_TEST_NETLIST_BUILDER n(FAMILY);
    CDB_ATOM_NODE* a = atom_of(n, {CDB_ATOM_KIND_DELAY_CHAIN});
    CDB_ATOM_NODE* b = atom_of(n, {CDB_ATOM_KIND_DELAY_CHAIN});
    CDB_TEST_NETLIST_BUILDER::connect(a, out(3), b, in(20));
    CDB_TEST_NETLIST_BUILDER::connect(b, out(3), a, in(20));
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::get_pad_from_output_delay_chain(a), "Delay chains form a loop", "TIS");
}

TEST_F(CommonUtil, PllNumbersFromElementNames)
{
    const struct
    {
        unsigned gid;
        // Site 71, XPLL_3, gives 3, so the text PLL_ need not be at the start of the name. Id 74
        // has no site and gives 0 rather than an error.
        int number;
    } rows[] = {{70, 12}, {71, 3}, {72, 0}, {73, 42} /* from the fourth character */, {74, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(TIS_COMMON_UTIL::get_pll_number_from_name(row.gid), row.number) << row.gid;
    const struct
    {
        const char* name;
        // Without PLL_ the number is read from the fourth character: ABC9 gives 9, but ABCD9 gives
        // 0 because reading starts at the D. PLL_X1 gives 0 for the same reason, as a digit must
        // follow the prefix at once. Names too short to hold a number also give 0.
        int number;
    } names[] = {{"PLL_12", 12}, {"XPLL_3", 3}, {"AB", 0}, {"ABC", 0}, {"ABCD9", 0}, {"ABC9", 9}, {"PLL_", 0},
                 {"PLL_X1", 0},  {"", 0}};
    for (const auto& row : names)
        EXPECT_EQ(tis_get_pll_number_from_element_name(row.name), row.number) << row.name;
}

TEST_F(CommonUtil, ProjectAssignments)
{
    const ACF_VARIABLE_TYPE_ENUM variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(12);
    ACF_MANAGER* manager = ACF_MANAGER::get_acf_manager();
    ASSERT_NE(manager, nullptr);
    // The variable is already ON while no project is open, so the false result below is due to the
    // closed project and not to the value.
    acf_test_set_variable(variable, "ON");
    EXPECT_FALSE(TIS_COMMON_UTIL::is_acf_variable_on(variable));  // no project

    acf_test_set_project_open(true);
    EXPECT_TRUE(TIS_COMMON_UTIL::is_acf_variable_on(variable));
    // The variable can also be given as a plain number; 12 is the value behind the enum above.
    EXPECT_TRUE(TIS_COMMON_UTIL::is_acf_variable_on(12));
    EXPECT_FALSE(manager->is_read_locked());  // the lock it took is released
    // Checks the lock again for a variable that is off, so that the lock is known to be released
    // on both outcomes. ON and 1 count as on, off does not.
    acf_test_set_variable(variable, "off");
    EXPECT_FALSE(TIS_COMMON_UTIL::is_acf_variable_on(variable));
    EXPECT_FALSE(manager->is_read_locked());

    acf_test_set_variable(variable, "1");
    // The test now holds the read lock itself. The function must work with a lock that is already
    // held and must release only a lock that it took itself.
    ASSERT_TRUE(manager->read_lock());
    EXPECT_TRUE(TIS_COMMON_UTIL::is_acf_variable_on(variable));
    EXPECT_TRUE(manager->is_read_locked());  // the caller's lock stays
    manager->read_unlock();

    // The variable is still 1 from above, so false here means that the value could not be read. A
    // refused lock is treated as off and not as an error.
    acf_test_set_read_lock_refused(true);
    EXPECT_FALSE(TIS_COMMON_UTIL::is_acf_variable_on(variable));
    acf_test_set_read_lock_refused(false);

    // Unlike a closed project or a refused lock, a missing manager is fatal.
    acf_test_set_manager_present(false);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::is_acf_variable_on(variable), "Can't find ACF manager", "TIS");
}

// Stands in for a timing utility and records the transition pairs instead of computing delays. The
// base is built from null pointers and zeros, which is enough because calc_util is the one
// operation the test exercises.
class RECORDING_UTIL : public TIS_UTIL
{
public:
    RECORDING_UTIL() : TIS_UTIL(nullptr, 0, nullptr, 0) {}
    // The enums are stored as ints so that the list can be compared with a plain table.
    void calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output) override { calls.emplace_back(input, output); }
    std::vector<std::pair<int, int>> calls;
};

TEST_F(CommonUtil, CalcUtilRunsTheFiveTransitionPairsInOrder)
{
    RECORDING_UTIL util;
    TIS_COMMON_UTIL::calc_util_all_transitions(&util);
    // Comparing whole vectors checks the number of calls and their order as well as the pairs. The
    // pair (0, 0) comes last, after the four combinations of 61 and 60.
    const std::vector<std::pair<int, int>> expected = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
    EXPECT_EQ(util.calls, expected);
}

// The four transition pairs without the (0, 0) pair. The tests below handle that fifth case
// separately, since its node sits directly under the kind and has no transition keys.
const std::pair<int, int> ROWS[] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}};

TEST_F(CommonUtil, TransitionNodeClones)
{
    const int kind = 120;
    DTM_TEST_TREE_BUILDER from;
    for (const auto& [i, o] : ROWS)
    {
        // The delay encodes the row: (61, 60) stores 6160 and (60, 61) stores 6061, so a clone
        // filed with input and output swapped is noticed. The copy under 170, the key read back as
        // DTM_MT_MIN, holds the negated value, so the two subtrees cannot be confused either.
        from.at({i, o, kind}).value(1, {}, i * 100 + o);
        from.at({170, i, o, kind}).value(1, {}, -(i * 100 + o));
    }
    from.at({kind}).value(1, {}, 7);
    from.at({170, kind}).value(1, {}, -7);
    DTM_TEST_TREE_BUILDER to;
    TIS_COMMON_UTIL::clone_link_add_transition_nodes(to.root(), from.root(), common_ne(kind));
    for (const auto& [i, o] : ROWS)
    {
        SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(o));
        const DTM_NODE* clone = to.root()->get_node(common_ne(i), common_ne(o), common_ne(kind));
        ASSERT_NE(clone, nullptr);
        // The clone copies the delay and also links back to the node it was made from. The link is
        // compared as a pointer, so an equal node elsewhere would not do.
        EXPECT_EQ(clone->get_link(), from.root()->get_node(common_ne(i), common_ne(o), common_ne(kind)));
        EXPECT_EQ(clone->get_node_delay(static_cast<DTM_ENUM>(1)), i * 100 + o);
        // The clone flag is not set here, whereas the MAC variant tested further down does set it.
        EXPECT_FALSE(clone->get_clone_flag());
        const DTM_NODE* min_clone = to.root()->get_node(DTM_MT_MIN, common_ne(i), common_ne(o), common_ne(kind));
        ASSERT_NE(min_clone, nullptr);
        EXPECT_EQ(min_clone->get_node_delay(static_cast<DTM_ENUM>(1)), -(i * 100 + o));
    }
    ASSERT_NE(to.root()->get_node(common_ne(kind)), nullptr);
    EXPECT_EQ(to.root()->get_node(common_ne(kind))->get_link(), from.root()->get_node(common_ne(kind)));
    ASSERT_NE(to.root()->get_node(DTM_MT_MIN, common_ne(kind)), nullptr);
    EXPECT_EQ(to.root()->get_node(DTM_MT_MIN, common_ne(kind))->get_node_delay(static_cast<DTM_ENUM>(1)), -7);

    // A MIN subtree without one transition copy.
    DTM_TEST_TREE_BUILDER partial;
    for (const auto& [i, o] : ROWS)
    {
        partial.at({i, o, kind});
        // Leaves out just the MIN copy of (60, 61). Everything else is present, so this one gap
        // must cause the failure.
        if (i != 60 || o != 61)
            partial.at({170, i, o, kind});
    }
    partial.at({kind});
    partial.at({170, kind});
    DTM_TEST_TREE_BUILDER target;
    // A missing source node is fatal in this function. The MAC variant skips such a row instead.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::clone_link_add_transition_nodes(target.root(), partial.root(), common_ne(kind)),
                                "i_from_type_node && i_from_type_node_cloned", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::clone_link_add_transition_nodes(target.root(), nullptr, common_ne(kind)),
                                "From DTM_NODE cannot be 0", "TIS");

    // Failures of the timing-model library.
    const struct
    {
        DTM_TEST_FAILURE failure;
        // The text of the assertion that fails, written as in the source. Rewording that condition
        // there means changing the string here.
        const char* text;
    } failures[] = {
        {DTM_TEST_FAIL_CLONE, "i_from_type_node && i_from_type_node_cloned"},
        {DTM_TEST_FAIL_LINK, "i_from_type_node_cloned->link_clone(i_from_type_node)"},
        {DTM_TEST_FAIL_ADD_NODE,
         "to_node->add_node(i_from_type_node_cloned, input_enum[i_risefall], output_enum[i_risefall])"},
    };
    for (const auto& row : failures)
    {
        // A fresh target for each row, because a run that fails may already have added nodes to
        // the tree.
        DTM_TEST_TREE_BUILDER fresh;
        dtm_test_fail_next(row.failure);
        EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::clone_link_add_transition_nodes(fresh.root(), from.root(), common_ne(kind)),
                                    row.text, "TIS");
        // Clears the injected failure so that it cannot affect the next row.
        dtm_test_clear_failures();
    }
    DTM_TEST_TREE_BUILDER fresh;
    // This time the failure hits the add that files a copy under DTM_MT_MIN. It has an assertion
    // of its own, so the expected text differs from the one in the table.
    dtm_test_fail_next(DTM_TEST_FAIL_ADD_NODE, 5);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::clone_link_add_transition_nodes(fresh.root(), from.root(), common_ne(kind)),
                                "to_node->add_node(i_from_type_node_cloned, DTM_MT_MIN, input_enum[i_risefall], "
                                "output_enum[i_risefall])",
                                "TIS");
    dtm_test_clear_failures();
}

// Unlike the plain variant, this one takes no kind and works on node 50, and it uses three trees:
// delays come from one, links point into a second, and the clones are added to the third.
TEST_F(CommonUtil, MacTransitionNodeClones)
{
    DTM_TEST_TREE_BUILDER from;
    DTM_TEST_TREE_BUILDER link;
    DTM_TEST_TREE_BUILDER to;
    for (const auto& [i, o] : ROWS)
    {
        // The value 999 marks a node that was there before the call. A row where it survives was
        // not touched.
        to.at({i, o, 50}).value(1, {}, 999);  // replaced
        // The MIN branch of the target exists but has no node 50 yet, so a MIN clone found later
        // must have been added by the call.
        to.at({170, i, o});
        link.at({i, o, 50});
        link.at({170, i, o, 50});
        // The target and link nodes for (61, 60) were made above, so only the source is missing,
        // in both the plain and the MIN subtree.
        if (i == 61 && o == 60)
            continue;  // no source: the row is skipped
        from.at({i, o, 50}).value(1, {}, i * 100 + o);
        from.at({170, i, o, 50});
    }
    from.at({50}).value(1, {}, 5);
    link.at({50});
    to.at({50}).value(1, {}, 999);
    // The (0, 0) row has a plain source, 5, but no MIN source, so one half of it is replaced and
    // the other half skipped.
    TIS_COMMON_UTIL::clone_link_add_mac_transition_nodes(to.root(), from.root(), link.root());

    for (const auto& [i, o] : ROWS)
    {
        SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(o));
        const DTM_NODE* clone = to.root()->get_node(common_ne(i), common_ne(o), common_ne(50));
        ASSERT_NE(clone, nullptr);
        if (i == 61 && o == 60)
        {
            EXPECT_EQ(clone->get_node_delay(static_cast<DTM_ENUM>(1)), 999);  // left alone
            EXPECT_EQ(to.root()->get_node(DTM_MT_MIN, common_ne(i), common_ne(o), common_ne(50)), nullptr);
            continue;
        }
        EXPECT_EQ(clone->get_node_delay(static_cast<DTM_ENUM>(1)), i * 100 + o);
        // The link leads into the link tree and not to the node that supplied the delay. In the
        // plain variant those two are the same node.
        EXPECT_EQ(clone->get_link(), link.root()->get_node(common_ne(i), common_ne(o), common_ne(50)));
        EXPECT_TRUE(clone->get_clone_flag());
        const DTM_NODE* min_clone = to.root()->get_node(DTM_MT_MIN, common_ne(i), common_ne(o), common_ne(50));
        ASSERT_NE(min_clone, nullptr);
        EXPECT_EQ(min_clone->get_link(), link.root()->get_node(DTM_MT_MIN, common_ne(i), common_ne(o), common_ne(50)));
    }
    ASSERT_NE(to.root()->get_node(common_ne(50)), nullptr);
    EXPECT_EQ(to.root()->get_node(common_ne(50))->get_node_delay(static_cast<DTM_ENUM>(1)), 5);
    EXPECT_EQ(to.root()->get_node(DTM_MT_MIN, common_ne(50)), nullptr);  // the MIN (0, 0) row had no source

    DTM_TEST_TREE_BUILDER unlinked;
    DTM_TEST_TREE_BUILDER target;
    // The target is empty and so is the link tree, yet the message is about the target, so the
    // target's node is checked before the link.
    EXPECT_FATAL_INTERNAL_ERROR(
        TIS_COMMON_UTIL::clone_link_add_mac_transition_nodes(target.root(), from.root(), unlinked.root()),
        "i_to_node != 0", "TIS");
    DTM_TEST_TREE_BUILDER to2;
    for (const auto& [i, o] : ROWS)
    {
        // The parents now exist in both subtrees, which gets past the target check. The failure
        // that remains is the missing node in the link tree.
        to2.at({i, o});
        to2.at({170, i, o});
    }
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::clone_link_add_mac_transition_nodes(to2.root(), from.root(), unlinked.root()),
                                "i_link_node", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_COMMON_UTIL::clone_link_add_mac_transition_nodes(to2.root(), nullptr, link.root()),
                                "From DTM_NODE cannot be 0", "TIS");
}
}  // namespace
