/*
 * Checks the arithmetic on sets of eight edge delays and the containers that hold timing arcs.
 * Arcs are gathered per atom and port pair in a TIS_CELL_ARC_TABLE, handed to the delay cache by
 * store_cell_arcs, or passed as ready memory through keep_block and take_cell_arcs, and read back
 * by queries. The tests also fix who owns arc memory, which outputs stay untouched on a miss, and
 * the order in which arcs are visited. Tests mark arcs by small numbers in their delays, so a
 * mix-up shows as a wrong value.
 */
#include "tis_physical_timing_annotator.h"
#include "tis_physical_timing_delay_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "msg_test.h"
#include "tis_test_hard_block.h"

namespace
{
// Marks a delay that does not exist. It is copied and never calculated with, so it can be compared
// exactly.
constexpr float X = DTM_ILLEGAL_FLOAT_DELAY;
enum
{
    MIN_RR,
    MIN_RF,
    MIN_FR,
    MIN_FF,
    MAX_RR,
    MAX_RF,
    MAX_FR,
    MAX_FF
};

// The values go in the order min rr, rf, fr, ff, then max rr, rf, fr, ff. A list must hold no more
// than eight, because the index simply runs along with it.
TAPI_TIMING_EDGE_DELAYS values(std::initializer_list<float> eight)
{
    TAPI_TIMING_EDGE_DELAYS d;
    int i = 0;
    for (float v : eight)
        d.m_delays[i++] = v;
    return d;
}

// A missing value has to match exactly, whereas real delays may differ by float rounding. The
// trace gives the slot that failed.
void expect_delays(const TAPI_TIMING_EDGE_DELAYS& actual, const TAPI_TIMING_EDGE_DELAYS& expected)
{
    for (int i = 0; i < TAPI_DELAY_ENUM_MAX; ++i)
    {
        SCOPED_TRACE(i);
        if (expected.m_delays[i] == X)
            EXPECT_EQ(actual.m_delays[i], X);
        else
            EXPECT_FLOAT_EQ(actual.m_delays[i], expected.m_delays[i]);
    }
}

TEST(TisEdgeDelays, MergeFillsOnlyMissingValuesFromTheSameOutputEdge)
{
    // rr and fr both end in a rising output, rf and ff in a falling one, and minimum and maximum
    // are never mixed. In the third row min_rr takes 3 from min_fr, min_ff takes 2 from min_rf,
    // max_rr takes 7 and max_ff takes 6. A pair with both values missing stays missing.
    const struct
    {
        const char* name;
        TAPI_TIMING_EDGE_DELAYS in;
        TAPI_TIMING_EDGE_DELAYS out;
    } rows[] = {
        {"min_rr from min_fr", values({X, X, 2e-10f, X, X, X, X, X}), values({2e-10f, X, 2e-10f, X, X, X, X, X})},
        {"legal values never change", values({1, 2, 3, 4, 5, 6, 7, 8}), values({1, 2, 3, 4, 5, 6, 7, 8})},
        {"each pair both ways", values({X, 2, 3, X, X, 6, 7, X}), values({3, 2, 3, 2, 7, 6, 7, 6})},
        {"both missing stay missing", values({X, X, X, X, 5, X, X, X}), values({X, X, X, X, 5, X, 5, X})},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        TAPI_TIMING_EDGE_DELAYS d = row.in;
        tis_merge_edge_delays_by_output_edge(&d);
        expect_delays(d, row.out);
    }
}

TEST(TisEdgeDelays, SeriesTakesTheWorstPathThroughTheMiddleEdgeAndMissingOperandsLose)
{
    // A result edge has two candidate paths, one through each edge in the middle, and a path with
    // a missing part is dropped. In the third row rr can only be a.rf + b.fr = 1 + 20 = 21 and ff
    // only a.fr + b.rf = 2 + 10 = 12. Both paths to rf and fr lack a part, so these stay missing.
    const struct
    {
        const char* name;
        TAPI_TIMING_EDGE_DELAYS a;
        TAPI_TIMING_EDGE_DELAYS b;
        TAPI_TIMING_EDGE_DELAYS out;
    } rows[] = {
        {"only max_rr legal", values({X, X, X, X, 1e-10f, X, X, X}), values({X, X, X, X, 2e-10f, X, X, X}),
         values({X, X, X, X, 3e-10f, X, X, X})},
        // max_rr = larger of (1 + 10, 2 + 30); min_rr = smaller of (1 + 10, 2 + 30).
        {"through both middle edges", values({1, 2, X, X, 1, 2, X, X}), values({10, X, 30, X, 10, X, 30, X}),
         values({11, X, X, X, 32, X, X, X})},
        {"negative after negative", values({X, 1, 2, X, X, 1, 2, X}), values({X, 10, 20, X, X, 10, 20, X}),
         values({21, X, X, 12, 21, X, X, 12})},
        {"nothing legal", values({X, X, X, X, X, X, X, X}), values({1, 2, 3, 4, 5, 6, 7, 8}),
         values({X, X, X, X, X, X, X, X})},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        expect_delays(tis_add_edge_delays_in_series(row.a, row.b), row.out);
    }
}

TEST(TisEdgeDelays, DifferenceMinMaxAndIndexes)
{
    // Slots are subtracted one by one, and a value missing on either side makes the result
    // missing. Differences may be negative, as in the last slot: 8 - 9 = -1.
    expect_delays(tis_subtract_edge_delays(values({5, X, 3, 1, 5, 6, 7, 8}), values({1, 1, X, 1, 5, 6, 7, 9})),
                  values({4, X, X, 0, 0, 0, 0, -1}));

    // The minimum looks at the first four slots only and the maximum at the last four. In the
    // second row the minimum is 2 although slot 4 holds 1. If no slot of its half is legal, the
    // answer is the missing value.
    const struct
    {
        TAPI_TIMING_EDGE_DELAYS d;
        float min;
        float max;
    } rows[] = {
        {values({X, 3e-10f, X, X, X, X, X, X}), 3e-10f, X},
        {values({4, 3, 2, 5, 1, 9, 7, 8}), 2, 9},
        {values({X, X, X, X, X, X, X, 2}), X, 2},
    };
    // The missing value is a huge negative float, so a plain minimum would pick it; the first row
    // gives 3e-10 only because missing slots are skipped.
    for (const auto& row : rows)
    {
        EXPECT_EQ(tis_get_min_delay(row.d), row.min);
        EXPECT_EQ(tis_get_max_delay(row.d), row.max);
    }
    // Bit pattern of the missing value: ff61b1e6.
    const float missing = X;
    std::uint32_t bits = 0;
    // Copying the bytes reads the bit pattern without accessing a float through an integer
    // pointer, which the language does not allow.
    std::memcpy(&bits, &missing, sizeof bits);
    EXPECT_EQ(bits, 0xff61b1e6u);

    TAPI_TIMING_EDGE_DELAYS d;
    // Written by name and read back by number, which ties max_ff to slot 7. Index 8 is the first
    // one refused, for reading and for writing.
    tis_set_edge_delay(d, TAPI_DELAY_MAX_FF, 7.0f);
    EXPECT_EQ(tis_get_edge_delay(d, 7), 7.0f);
    EXPECT_FATAL_INTERNAL_ERROR(tis_get_edge_delay(d, 8), "delay_type < TAPI_DELAY_ENUM_MAX", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(tis_set_edge_delay(d, 8, 1.0f), "delay_type < TAPI_DELAY_ENUM_MAX", "TIS");
}

TEST(TisEdgeDelays, ScalingKeepsMissingValuesMissing)
{
    TAPI_TIMING_EDGE_DELAYS d = values({2, X, 4, 6, 2, X, 4, 6});
    // Minimum delays are divided by the factor and maximum delays multiplied by it, so the range
    // widens: 4 becomes 2 as a minimum and 8 as a maximum. Each call leaves the other half alone.
    scale_min_delays_with_odv_eol(d, 2.0f);
    scale_max_delays_with_odv_eol(d, 2.0f);
    expect_delays(d, values({1, X, 2, 3, 4, X, 8, 12}));
}

// --- Arc table and cache -------------------------------------------------------------------

const DB_PORT_ID IN_A = tis_test_port(0, 7, 0);
// Differs from IN_A only in the index, which is enough to make it a separate key.
const DB_PORT_ID IN_B = tis_test_port(0, 7, 1);
const DB_PORT_ID PHYSICAL_TIMING_DELAY_CACHE_OUT = tis_test_port(1, 3, 0);

TEST(TisCellArcTable, ReplaceAnswersFalseAndAbsentKeysLeaveOutputs)
{
    TIS_CELL_ARC_TABLE table;
    EXPECT_TRUE(table.set_delay(4, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, values({1, 1, 1, 1, 1, 1, 1, 1}), 0));
    // The result tells whether the pair is new, not whether the call worked. Here it is false, yet
    // delays and unateness are both replaced, as the lookup below shows.
    EXPECT_FALSE(table.set_delay(4, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, values({2, 2, 2, 2, 2, 2, 2, 2}), 1));
    EXPECT_TRUE(table.set_delay(4, IN_B, PHYSICAL_TIMING_DELAY_CACHE_OUT, values({3, 3, 3, 3, 3, 3, 3, 3}), 0));
    TAPI_TIMING_EDGE_DELAYS d;
    int unateness = -5;
    ASSERT_TRUE(table.get_delay(4, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, &d, &unateness));
    EXPECT_EQ(d.m_delays[0], 2);
    EXPECT_EQ(unateness, 1);

    // Fresh marker values, so that a lookup that writes before it fails would be noticed.
    d = values({9, 9, 9, 9, 9, 9, 9, 9});
    unateness = -5;
    // A pair is keyed by direction: the arc from IN_A to the output is not found when the two
    // ports are exchanged.
    EXPECT_FALSE(table.get_delay(4, PHYSICAL_TIMING_DELAY_CACHE_OUT, IN_A, &d, &unateness));  // arcs, not this pair
    EXPECT_FALSE(table.get_delay(5, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, &d, &unateness));   // no arcs
    EXPECT_EQ(d.m_delays[0], 9);
    EXPECT_EQ(unateness, -5);
}

TEST(TisCellArcTable, GrowthKeepsEveryArc)
{
    TIS_CELL_ARC_TABLE table;
    // This makes 300 atoms with 10 arcs each, at indexes 0, 7 and so on up to 63. Slot 0 carries
    // the atom and slot 1 the index, so an arc that ends up under the wrong key while the table
    // grows is caught below.
    for (int atom = 0; atom < 300; ++atom)
        for (int index = 0; index < 70; index += 7)
            table.set_delay(static_cast<unsigned>(atom), tis_test_port(0, 7, index), PHYSICAL_TIMING_DELAY_CACHE_OUT,
                            values({float(atom), float(index), 0, 0, 0, 0, 0, 0}), 0);
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    cache.store_cell_arcs(table);
    for (int atom = 0; atom < 300; ++atom)
    {
        std::vector<TAPI_TIMING_EDGE_ARC> arcs;
        ASSERT_TRUE(cache.get_cell_arcs(static_cast<unsigned>(atom), arcs));
        ASSERT_EQ(arcs.size(), 10u);
        for (int index = 0; index < 70; index += 7)
        {
            TAPI_TIMING_EDGE_DELAYS d;
            ASSERT_TRUE(cache.get_cell_delay(static_cast<unsigned>(atom), tis_test_port(0, 7, index), PHYSICAL_TIMING_DELAY_CACHE_OUT, &d));
            EXPECT_EQ(d.m_delays[0], float(atom));
            EXPECT_EQ(d.m_delays[1], float(index));
        }
    }
}

// The arcs as the table hands them on: "atom:source index;" in order.
std::string visiting_order(const TIS_CELL_ARC_TABLE& table)
{
    // Atom and source index are enough to identify an arc here, because the tests that use this
    // give all arcs the same port type and the same destination.
    std::string text;
    table.for_each_atom([&text](unsigned atom, const std::vector<TAPI_TIMING_EDGE_ARC>& arcs) {
        for (const TAPI_TIMING_EDGE_ARC& arc : arcs)
            text += std::to_string(atom) + ":" + std::to_string(arc.m_source.m_index) + ";";
    });
    return text;
}

// The arcs go on in the order of light hash tables of atoms and of port pairs filled alike
// (what the saved cache keeps), through their growth and again after clear(); also for few
// atoms whose ids share chains or fill them out of order.
TEST(TisCellArcTable, HandsArcsOnInTheOrderOfLightTablesFilledAlikeAlsoAfterClear)
{
    using PAIRS = QTL_HASH_LITE<TIS_PORT_PAIR_KEY, TAPI_TIMING_EDGE_ARC, TIS_PORT_PAIR_HASH>;
    const struct
    {
        int atoms;
        int arcs;
        unsigned id_step;
    } cases[] = {{1, 2, 97}, {3, 49, 97}, {49, 3, 97}, {200, 120, 97}, {6, 5, 61}, {8, 8, 30}, {9, 2, 61}};
    // Lives across all cases, so it enters each one with whatever capacity the earlier cases left
    // behind, while the fresh table starts from nothing. Both must still visit alike.
    TIS_CELL_ARC_TABLE reused;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.atoms) + " atoms of " + std::to_string(c.arcs) + " arcs, ids " +
                     std::to_string(c.id_step) + " apart");
        // The reference has the same two levels as the real table, atoms outside and port pairs
        // inside. Visiting order depends on how such tables are filled and grown, so it has to see
        // the same insertions in the same sequence.
        QTL_HASH_LITE<unsigned, std::shared_ptr<PAIRS>> expected;
        TIS_CELL_ARC_TABLE fresh;
        reused.clear();
        unsigned seed = 12345;
        for (int n = 0; n < c.atoms * c.arcs; ++n)
        {
            // A fixed start value makes the sequence repeat in each run, and unsigned arithmetic
            // wraps without error. The next line takes the remainder before multiplying: 3 atoms
            // at step 97 give the ids 5, 102 and 199.
            seed = seed * 1103515245u + 12345u;
            // Ids far apart and close together, ports met again (a replacement keeps its place).
            const unsigned atom = (seed >> 8) % static_cast<unsigned>(c.atoms) * c.id_step + 5u;
            const DB_PORT_ID source = tis_test_port(0, 7, static_cast<int>((seed >> 16) % static_cast<unsigned>(c.arcs)));
            for (TIS_CELL_ARC_TABLE* table : {&fresh, &reused})
                table->set_delay(atom, source, PHYSICAL_TIMING_DELAY_CACHE_OUT, values({1, 1, 1, 1, 1, 1, 1, 1}), 0);
            // The pair table is made when an atom is first met. Later rounds get the existing one
            // by reference and add to it.
            std::shared_ptr<PAIRS>& pairs = expected.find_or_insert(atom);
            if (pairs == nullptr)
                pairs = std::make_shared<PAIRS>();
            // A pair met again returns its existing entry, so writing the source once more changes
            // no order. The source is set because the visitor below prints it from the arc, not
            // from the key.
            pairs->find_or_insert(TIS_PORT_PAIR_KEY{source, PHYSICAL_TIMING_DELAY_CACHE_OUT}).m_source = source;
        }
        std::string order;
        expected.for_each([&order](unsigned atom, const std::shared_ptr<PAIRS>& pairs) {
            pairs->for_each([&](const TIS_PORT_PAIR_KEY&, const TAPI_TIMING_EDGE_ARC& arc) {
                order += std::to_string(atom) + ":" + std::to_string(arc.m_source.m_index) + ";";
            });
        });
        EXPECT_EQ(visiting_order(fresh), order);
        EXPECT_EQ(visiting_order(reused), order);
    }
}

TEST(TisDelayCache, StoredListsAreReplacedWholeAndOtherAtomsKeepTheirs)
{
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    TIS_CELL_ARC_TABLE first;
    for (int i = 0; i < 5; ++i)
        first.set_delay(1, tis_test_port(0, 7, i), PHYSICAL_TIMING_DELAY_CACHE_OUT, values({1, 1, 1, 1, 1, 1, 1, 1}), 0);
    first.set_delay(2, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, values({2, 2, 2, 2, 2, 2, 2, 2}), 0);
    cache.store_cell_arcs(first);
    TIS_CELL_ARC_TABLE second;
    // Sources 10 to 12 do not overlap with the 0 to 4 stored before, so an arc left over from the
    // first store would show up below as a count other than 3 or an index below 10.
    for (int i = 10; i < 13; ++i)
        second.set_delay(1, tis_test_port(0, 7, i), PHYSICAL_TIMING_DELAY_CACHE_OUT, values({3, 3, 3, 3, 3, 3, 3, 3}), 0);
    cache.store_cell_arcs(second);

    // Starts with one leftover element to show that a successful query replaces the contents
    // instead of appending.
    std::vector<TAPI_TIMING_EDGE_ARC> arcs(1);
    ASSERT_TRUE(cache.get_cell_arcs(1, arcs));
    ASSERT_EQ(arcs.size(), 3u);
    for (const TAPI_TIMING_EDGE_ARC& arc : arcs)
        EXPECT_GE(arc.m_source.m_index, 10);
    TAPI_TIMING_EDGE_DELAYS d = values({9, 9, 9, 9, 9, 9, 9, 9});
    // Atom 1 has arcs but no longer this one, and atom 3 has no entry at all. Both answer false
    // and leave the output alone.
    EXPECT_FALSE(cache.get_cell_delay(1, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, &d));
    EXPECT_FALSE(cache.get_cell_delay(3, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, &d));
    EXPECT_EQ(d.m_delays[0], 9);
    EXPECT_TRUE(cache.get_cell_delay(2, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, &d));
    EXPECT_EQ(d.m_delays[0], 2);
    // A failed query leaves the caller's vector as it was, so its size says nothing about success;
    // only the returned value does.
    arcs.assign(2, TAPI_TIMING_EDGE_ARC());
    EXPECT_FALSE(cache.get_cell_arcs(3, arcs));
    EXPECT_EQ(arcs.size(), 2u);

    cache.clear();
    EXPECT_FALSE(cache.get_cell_arcs(2, arcs));
    // Storing does not use up the table: the same one was stored before and still supplies its
    // arcs.
    cache.store_cell_arcs(first);  // usable again after clear
    EXPECT_TRUE(cache.get_cell_delay(2, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, &d));
}

// An arc told apart by its first delay.
TAPI_TIMING_EDGE_ARC numbered_arc(float number)
{
    // Only slot 0 is set; the other delays keep the defaults of a new arc.
    TAPI_TIMING_EDGE_ARC arc;
    arc.m_source = IN_A;
    arc.m_destination = PHYSICAL_TIMING_DELAY_CACHE_OUT;
    arc.m_delays.m_delays[0] = number;
    return arc;
}

std::vector<float> numbers_of(const TIS_CELL_ARC_LIST& list)
{
    std::vector<float> numbers;
    for (const TAPI_TIMING_EDGE_ARC& arc : list)
        numbers.push_back(arc.m_delays.m_delays[0]);
    return numbers;
}

TEST(TisCellArcList, LentArcsAreNeverWrittenButByTheListsOwnChangesInPlace)
{
    TAPI_TIMING_EDGE_ARC lent[3] = {numbered_arc(1), numbered_arc(2), numbered_arc(3)};
    const auto lent_numbers = [&lent] {
        return std::vector<float>{lent[0].m_delays.m_delays[0], lent[1].m_delays.m_delays[0], lent[2].m_delays.m_delays[0]};
    };
    // The change is a plain function pointer, so its lambdas may capture nothing. This is why
    // s_other is static: a lambda can use it without capturing it.
    struct ROW
    {
        const char* name;
        void (*change)(TIS_CELL_ARC_LIST&);
        std::vector<float> expected;
    };
    static const TAPI_TIMING_EDGE_ARC s_other[2] = {numbered_arc(7), numbered_arc(8)};
    // Two rows read from the list while changing it. Appending l[0] must keep that arc intact
    // while the list leaves the lent memory. Assigning the tail must not shift arcs forward in
    // place, which would turn the lender's 1, 2, 3 into 2, 3, 3. Growing by resize adds a default
    // arc, whose delay is missing.
    const ROW rows[] = {
        {"push_back", [](TIS_CELL_ARC_LIST& l) { l.push_back(numbered_arc(4)); }, {1, 2, 3, 4}},
        {"push_back of its own arc", [](TIS_CELL_ARC_LIST& l) { l.push_back(l[0]); }, {1, 2, 3, 1}},
        {"resize up", [](TIS_CELL_ARC_LIST& l) { l.resize(4); }, {1, 2, 3, X}},
        {"resize down", [](TIS_CELL_ARC_LIST& l) { l.resize(1); }, {1}},
        {"assign shorter", [](TIS_CELL_ARC_LIST& l) { l.assign(s_other, s_other + 2); }, {7, 8}},
        {"assign of its own tail", [](TIS_CELL_ARC_LIST& l) { l.assign(l.begin() + 1, l.end()); }, {2, 3}},
        {"assign nothing", [](TIS_CELL_ARC_LIST& l) { l.assign(s_other, s_other); }, {}},
        {"clear", [](TIS_CELL_ARC_LIST& l) { l.clear(); }, {}},
        {"lend again", [](TIS_CELL_ARC_LIST& l) { l.lend(nullptr, 0); }, {}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        TIS_CELL_ARC_LIST list;
        // Each row borrows the same array again. That works only as long as no earlier row has
        // written to it, which the last check of the loop confirms.
        list.lend(lent, 3);
        EXPECT_TRUE(list.is_lent());
        row.change(list);
        EXPECT_EQ(numbers_of(list), row.expected);
        EXPECT_EQ(lent_numbers(), (std::vector<float>{1, 2, 3}));
    }
    // A change in place reaches the lender's memory; a copy owns its arcs.
    TIS_CELL_ARC_LIST list;
    list.lend(lent, 3);
    // Indexing gives direct access to the borrowed arc, so this write does reach the lender,
    // unlike the changes in the table above.
    list[1].m_delays.m_delays[0] = 20;
    EXPECT_EQ(lent_numbers(), (std::vector<float>{1, 20, 3}));
    TIS_CELL_ARC_LIST copy(list);
    EXPECT_FALSE(copy.is_lent());
    // The copy took 20 with it but has its own memory, so 10 appears in the copy only.
    copy[0].m_delays.m_delays[0] = 10;
    EXPECT_EQ(lent_numbers(), (std::vector<float>{1, 20, 3}));
    EXPECT_EQ(numbers_of(copy), (std::vector<float>{10, 20, 3}));
}

TEST(TisCellArcList, MovesAndSwapsCarryOwnAndLentMemoryAlike)
{
    // Declared before the lists that borrow it, so it outlives them. A lent list refers to this
    // memory and does not keep it alive.
    TAPI_TIMING_EDGE_ARC lent[2] = {numbered_arc(1), numbered_arc(2)};
    TIS_CELL_ARC_LIST own;
    for (int i = 0; i < 40; ++i)  // growth keeps the order
        own.push_back(numbered_arc(static_cast<float>(100 + i)));
    std::vector<float> own_numbers = numbers_of(own);
    ASSERT_EQ(own_numbers.size(), 40u);
    EXPECT_EQ(own_numbers.back(), 139);

    TIS_CELL_ARC_LIST borrowed;
    borrowed.lend(lent, 2);
    // The swap exchanges ownership along with the contents: own now borrows the two arcs, and
    // borrowed is responsible for the 40 it received.
    own.swap(borrowed);
    EXPECT_TRUE(own.is_lent());
    EXPECT_EQ(numbers_of(own), (std::vector<float>{1, 2}));
    EXPECT_EQ(numbers_of(borrowed), own_numbers);

    // The source has to be empty afterwards, otherwise two lists would claim the same 40 arcs.
    TIS_CELL_ARC_LIST moved(std::move(borrowed));
    EXPECT_TRUE(borrowed.empty());
    EXPECT_EQ(numbers_of(moved), own_numbers);
    moved = std::move(own);  // frees the memory moved had
    EXPECT_TRUE(moved.is_lent());
    EXPECT_EQ(numbers_of(moved), (std::vector<float>{1, 2}));
    // The const reference selects copy assignment rather than move. Source and target are the same
    // list, so letting go of its arcs before copying would lose them.
    const TIS_CELL_ARC_LIST& same = moved;
    moved = same;  // a copy onto itself keeps the arcs
    EXPECT_EQ(numbers_of(moved), (std::vector<float>{1, 2}));
}

TEST(TisDelayCache, TakenArcsAreLentToNewEntriesAndCopiedIntoEntriesThatHadArcs)
{
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    std::vector<TAPI_TIMING_EDGE_ARC> arcs;
    TIS_CELL_ARC_TABLE stored;
    // Gives atom 2 an entry beforehand, so that taking arcs for it later follows the copying path
    // while atom 1 follows the lending one.
    stored.set_delay(2, IN_A, PHYSICAL_TIMING_DELAY_CACHE_OUT, values({5, 5, 5, 5, 5, 5, 5, 5}), 0);
    cache.store_cell_arcs(stored);

    // Memory of a pooled block, kept by the cache from here on.
    auto* const block = static_cast<TAPI_TIMING_EDGE_ARC*>(::operator new(4 * sizeof(TAPI_TIMING_EDGE_ARC)));
    // The memory is raw, so each arc is constructed in place. Slot 0 numbers them 0 to 3: the
    // first two go to atom 1 and the last two to atom 2.
    for (int i = 0; i < 4; ++i)
        ::new (static_cast<void*>(block + i)) TAPI_TIMING_EDGE_ARC(numbered_arc(static_cast<float>(i)));
    // Static so that the release function can count without capturing anything. A static keeps its
    // value if the test is repeated in the same process, hence the assignment that follows.
    static int s_given_back = 0;
    s_given_back = 0;
    cache.keep_block(block, [](void* memory) {
        ++s_given_back;
        ::operator delete(memory);
    });
    cache.take_cell_arcs(1, block, 2);      // a new entry: lent
    cache.take_cell_arcs(2, block + 2, 2);  // had arcs: copied
    cache.take_cell_arcs(3, block, 0);      // no arcs, still an entry
    // Writing to the block after handing it over tells lent from copied: atom 1 sees the 50, while
    // atom 2 still has its 2 and not the 70.
    block[0].m_delays.m_delays[0] = 50;
    block[2].m_delays.m_delays[0] = 70;
    ASSERT_TRUE(cache.get_cell_arcs(1, arcs));
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].m_delays.m_delays[0], 50);
    ASSERT_TRUE(cache.get_cell_arcs(2, arcs));
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].m_delays.m_delays[0], 2);
    // An entry without arcs answers true and empties the vector, whereas an unknown atom answers
    // false.
    ASSERT_TRUE(cache.get_cell_arcs(3, arcs));
    EXPECT_TRUE(arcs.empty());

    // The block must stay in place while entries refer to it. It is given back once when the cache
    // is cleared, and the inner scope below shows that destruction gives a block back as well.
    EXPECT_EQ(s_given_back, 0);
    cache.clear();
    EXPECT_EQ(s_given_back, 1);
    EXPECT_FALSE(cache.get_cell_arcs(1, arcs));
    {
        TIS_PHYSICAL_TIMING_DELAY_CACHE destroyed;
        destroyed.keep_block(::operator new(64), [](void* memory) {
            ++s_given_back;
            ::operator delete(memory);
        });
    }
    EXPECT_EQ(s_given_back, 2);
}

TEST(TisDelayCache, RoutingDelaysWithAndWithoutOverwrite)
{
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    const TAPI_TIMING_EDGE_DELAYS first = values({1, 1, 1, 1, 1, 1, 1, 1});
    const TAPI_TIMING_EDGE_DELAYS second = values({2, 2, 2, 2, 2, 2, 2, 2});
    TAPI_TIMING_EDGE_DELAYS d = values({9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_FALSE(cache.get_re_delay(40, &d));
    // Adding an element only makes room for it. Until a delay is set, a query answers false and
    // leaves the output untouched, just as for an unknown element.
    cache.add_re_gid(40);
    EXPECT_FALSE(cache.get_re_delay(40, &d));  // added, never set
    EXPECT_EQ(d.m_delays[0], 9);
    EXPECT_TRUE(cache.set_re_delay(40, first, false));
    // Without overwrite the first delay wins and false reports that nothing was stored. With
    // overwrite, further down, the value is replaced and the answer is true.
    EXPECT_FALSE(cache.set_re_delay(40, second, false));
    ASSERT_TRUE(cache.get_re_delay(40, &d));
    EXPECT_EQ(d.m_delays[0], 1);
    cache.add_re_gid(40);  // keeps the delays
    EXPECT_TRUE(cache.set_re_delay(40, second, true));
    ASSERT_TRUE(cache.get_re_delay(40, &d));
    EXPECT_EQ(d.m_delays[0], 2);
    // Setting a delay never creates an entry, even with overwrite, so add_re_gid has to come
    // first.
    EXPECT_FATAL_INTERNAL_ERROR(cache.set_re_delay(41, first, true), "it != m_re_delay_db.end()", "TIS");
    // Were the lock still held after the fatal error, this call would wait forever instead of
    // adding the element.
    cache.add_re_gid(41);  // the mutex was given back
    EXPECT_TRUE(cache.set_re_delay(41, first, false));
    cache.clear();
    EXPECT_FALSE(cache.get_re_delay(40, &d));
}
}  // namespace
