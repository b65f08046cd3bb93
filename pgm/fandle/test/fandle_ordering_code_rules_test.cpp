// The shapes of the ordering-code rows: every row derives its package name from its code by
// the first matching rule of the grammar, except the eighteen listed special rows.
#include "fandle_device_grammar_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
// Checks a table of code and package pairs against a small grammar written as nine functions. Each
// rule takes a code and returns the package name it implies, or nullopt when the code does not
// have its shape; derive tries them in a fixed order and falls back to the code itself. The first
// test derives every row, counts the matches per rule and sorts the mismatches into kinds. The
// second ignores the grammar and checks uniqueness, character sets, lengths, order and totals. The
// two share only the row table, so they can run in any order, but their expected counts depend on
// each other and change together when rows change.
typedef std::string STR;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// strchr also finds the terminating NUL of the set, so without the first test a zero character
// would count as a member.
bool in(const char* set, char c)
{
    return c != 0 && std::strchr(set, c) != nullptr;
}

bool ends_with(const STR& s, const STR& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool ends_in_digit(const STR& s)
{
    return !s.empty() && is_digit(s.back());
}

// Length of the run of digits that ends at position `end` (exclusive).
std::size_t digit_run(const STR& s, std::size_t end)
{
    // Walks backwards from end, which must not exceed the size; the n < end bound stops a text
    // made only of digits. For "AB12F256" and end 8 the answer is 3.
    std::size_t n = 0;
    while (n < end && is_digit(s[end - 1 - n]))
        ++n;
    return n;
}

// The rule number runs from 1 to 9, or is 10 when no rule fitted and the package is the code
// itself.
struct DERIVATION
{
    int rule;
    STR package;
};

// Strips a four-character grade that follows a digit, with an optional ending behind it.
// "AB123E2SGES" splits into "AB123", "E2SG" and "ES" and gives "AB123ES"; with the ending "AB" it
// would give "AB123".
std::optional<STR> rule_1(const STR& c)
{
    static const char* const KEPT[] = {"JW", "JZ", "JA", "JY", "HZ", "ES", "E2", "E3", "S1", "AA"};
    static const char* const DROPPED[] = {"AB", "AD", "BB"};
    std::vector<std::pair<STR, bool>> endings = {{"", false}};
    for (const char* e : KEPT)
        endings.push_back({e, true});
    for (const char* e : DROPPED)
        endings.push_back({e, false});
    for (const auto& [e, kept] : endings)
    {
        // Four characters of grade plus at least one of base must remain, which also keeps the
        // substr positions below from wrapping.
        if (!ends_with(c, e) || c.size() < e.size() + 5)
            continue;
        const STR head = c.substr(0, c.size() - e.size());
        const STR g = head.substr(head.size() - 4);
        const STR b = head.substr(0, head.size() - 4);
        if (in("EIAM", g[0]) && in("123", g[1]) && in("HLMSVX", g[2]) && in("GP", g[3]) && ends_in_digit(b))
            return kept ? b + e : b;
    }
    return std::nullopt;
}

// Like rule_1 with a three-character grade, but only "ES" survives into the package: "AB123C7GES"
// gives "AB123ES", while "AB123C7GDV" gives "AB123".
std::optional<STR> rule_2(const STR& c)
{
    for (const char* e : {"", "ES", "DV", "AA"})
    {
        const STR ending = e;
        if (!ends_with(c, ending) || c.size() < ending.size() + 4)
            continue;
        const STR head = c.substr(0, c.size() - ending.size());
        const STR g = head.substr(head.size() - 3);
        const STR b = head.substr(0, head.size() - 3);
        if (in("ACI", g[0]) && in("678", g[1]) && in("GP", g[2]) && ends_in_digit(b))
            return ending == "ES" ? b + "ES" : b;
    }
    return std::nullopt;
}

// Drops the dash tail and the letter between the package letter and the pin digits: "AB12FC256-7X"
// gives "AB12F256".
std::optional<STR> rule_3(const STR& c)
{
    const std::size_t dash = c.rfind('-');
    if (dash == STR::npos)
        return std::nullopt;
    const STR head = c.substr(0, dash);
    const STR tail = c.substr(dash + 1);
    // Counts the leading digits of the tail. A tail such as "INTERNAL" has none and is refused
    // here, which leaves it to rule_4.
    const std::size_t s = std::find_if(tail.begin(), tail.end(), [](char ch) { return !is_digit(ch); }) - tail.begin();
    const STR x = tail.substr(s);
    if (s < 1 || s > 2 || !(x.empty() || x == "X" || x == "V" || x == "XV" || x == "A" || x == "DM" || x == "EM"))
        return std::nullopt;
    const std::size_t n = digit_run(head, head.size());
    if (n < 2 || n > 3 || head.size() < n + 2)
        return std::nullopt;
    const char t = head[head.size() - n - 1];
    const char l = head[head.size() - n - 2];
    if (!in("CIA", t) || !in("BFGLQRTU", l))
        return std::nullopt;
    const STR b = head.substr(0, head.size() - n - 2);
    return b + l + head.substr(head.size() - n);
}

std::optional<STR> rule_4(const STR& c)
{
    // The 9 is the length of "-INTERNAL"; the 3 is a letter, a digit and at least one character of
    // base.
    if (!ends_with(c, "-INTERNAL") || c.size() < 9 + 3)
        return std::nullopt;
    const STR head = c.substr(0, c.size() - 9);
    const STR b = head.substr(0, head.size() - 2);
    if (in("CIEAM", head[head.size() - 2]) && is_digit(head.back()) && ends_in_digit(b))
        return b;
    return std::nullopt;
}

// Moves the final 'A' in front of the package letter and drops the two characters before it:
// "AB12F256C7A" gives "AB12AF256", and a trailing "ES" is kept.
std::optional<STR> rule_5(const STR& c)
{
    for (const char* e : {"", "ES"})
    {
        const STR ending = e;
        if (!ends_with(c, ending) || c.size() < ending.size() + 8)
            continue;
        const STR head = c.substr(0, c.size() - ending.size());
        // B K N N N T s A
        const std::size_t k = head.size() - 7;
        const STR b = head.substr(0, k);
        // digit_run stops just before position k + 4, so a run of at least 3 proves that the three
        // places after the letter are digits.
        if (head.back() == 'A' && is_digit(head[k + 5]) && in("CI", head[k + 4]) && digit_run(head, k + 4) >= 3 &&
            head[k] >= 'A' && head[k] <= 'Z' && ends_in_digit(b))
            return b + "A" + head.substr(k, 4) + ending;
    }
    return std::nullopt;
}

// Here the 'A' already stands before the package letter and is removed: "AB12AF256C7" gives
// "AB12F256".
std::optional<STR> rule_6(const STR& c)
{
    // B A K N N N T s
    if (c.size() < 8)
        return std::nullopt;
    const std::size_t a = c.size() - 7;
    const STR b = c.substr(0, a);
    if (c[a] == 'A' && in("FQT", c[a + 1]) && digit_run(c, a + 5) >= 3 && in("ACI", c[a + 5]) && is_digit(c[a + 6]) &&
        ends_in_digit(b))
        return b + c.substr(a + 1, 4);
    return std::nullopt;
}

// Accepts a fixed word, a single grade letter, a doubled letter with or without "NAA", or a letter
// and digit followed by an option, which may have an 'L' before it.
bool is_speed_suffix(const STR& g)
{
    static const char* const OPTIONS[] = {"SC", "S",  "_TD", "SE", "_6G", "AA", "SSC", "AB", "CV",
                                          "A",  "AD", "DV",  "DK", "TS",  "SD", "AF",  "_MIN", "AE",
                                          "SH", "NAC", "AC", "DW", "GAC", "NAA", "T"};
    static const char* const WHOLE[] = {"C2X", "CPE", "AM4", "BM4", "_MIN", "CTT0C", "CTT85C", "ISGAA1", "ISGAA2",
                                        "INAA", "TC"};
    for (const char* w : WHOLE)
        if (g == w)
            return true;
    if (g.size() == 1)
        return in("CIMA", g[0]);
    for (const char* two : {"FF", "II", "SS", "TT", "LL"})
        if (g == two || g == STR(two) + "NAA")
            return true;
    if (g.size() >= 2 && in("CIAM", g[0]) && is_digit(g[1]))
    {
        STR rest = g.substr(2);
        if (rest.empty() || rest == "L")
            return true;
        // The "-" equals no option, so the second pass matches only when the rest starts with 'L'.
        // The rest is not empty here, because that case has already returned.
        for (const STR& r : {rest, rest[0] == 'L' ? rest.substr(1) : STR("-")})
            for (const char* o : OPTIONS)
                if (r == o)
                    return true;
    }
    return false;
}

// The longest grade that fits wins: a grade may itself end in "<digit><letter>".
std::optional<STR> rule_8(const STR& c)
{
    // Cuts run from the left, so the longest suffix is tried first: "AB12C7A" gives "AB12" from
    // the grade "C7A", not "AB12C7" from the lone "A".
    for (std::size_t cut = 1; cut < c.size(); ++cut)
    {
        const STR b = c.substr(0, cut);
        if (ends_in_digit(b) && is_speed_suffix(c.substr(cut)))
            return b;
    }
    return std::nullopt;
}

// Sets the ending aside, lets rule_8 find the base and puts the ending back: "AB12C7ES" gives
// "AB12ES".
std::optional<STR> rule_7(const STR& c)
{
    for (const char* e : {"ES1", "ESAA", "ES", "_BLEKFORM_FPGA_PROTOTYPE"})
    {
        if (!ends_with(c, e))
            continue;
        if (const auto p = rule_8(c.substr(0, c.size() - std::strlen(e))))
            return *p + e;
    }
    return std::nullopt;
}

// The form of rule_3 without a dash tail; it also takes a single pin digit and the letter 'P'.
// "AB12FC256" gives "AB12F256".
std::optional<STR> rule_9(const STR& c)
{
    const std::size_t n = digit_run(c, c.size());
    if (n < 1 || n > 3 || c.size() < n + 2)
        return std::nullopt;
    const char t = c[c.size() - n - 1];
    const char l = c[c.size() - n - 2];
    if (!in("CIA", t) || !in("BFGLPQRTU", l))
        return std::nullopt;
    return c.substr(0, c.size() - n - 2) + l + c.substr(c.size() - n);
}

DERIVATION derive(const STR& c)
{
    typedef std::optional<STR> (*RULE)(const STR&);
    // The order matters: rule_8 would also accept "AB12F256C7A" and answer "AB12F256", so rules 5
    // and 6, which handle the 'A', must come before it.
    static const RULE RULES[] = {rule_1, rule_2, rule_3, rule_4, rule_5, rule_6, rule_7, rule_8, rule_9};
    for (int i = 0; i < 9; ++i)
        if (const auto p = RULES[i](c))
            return {i + 1, *p};
    return {10, c};
}

TEST(OrderingCodeRules, EveryRowFollowsTheGrammarOrIsAListedSpecialRow)
{
    std::map<STR, STR> table;
    for (std::size_t i = 0; i < FANDLE_PACKAGE_NAME_ROW_COUNT; ++i)
        table.emplace(FANDLE_PACKAGE_NAME_ROWS[i].key, FANDLE_PACKAGE_NAME_ROWS[i].value);

    // Indexed directly by rule number, 1 to 10, so element 0 stays zero.
    std::array<int, 11> per_rule{};
    std::vector<std::pair<STR, STR>> special;
    for (std::size_t i = 0; i < FANDLE_PACKAGE_NAME_ROW_COUNT; ++i)
    {
        const STR code = FANDLE_PACKAGE_NAME_ROWS[i].key;
        const STR package = FANDLE_PACKAGE_NAME_ROWS[i].value;
        const DERIVATION d = derive(code);
        // A row whose first matching rule gives another name is special, even if a later rule
        // would have given the right one.
        if (d.package == package)
            ++per_rule[d.rule];
        else
            special.push_back({code, package});
    }
    // These counts add up to 12895; with the 18 special rows they make the 12913 rows of the
    // table.
    const std::array<int, 11> expected{0, 5776, 465, 1113, 2, 4, 20, 294, 4643, 433, 145};
    EXPECT_EQ(per_rule, expected);
    // An assertion that ends the test, so the sorting into kinds below runs only on the expected
    // number of rows.
    ASSERT_EQ(special.size(), 18u);

    // Each special row is of one of the listed kinds.
    int self_with_block_aa = 0, gac = 0, bare_c_es = 0, other_family = 0, v_infix = 0, infix_self = 0;
    for (const auto& [code, package] : special)
    {
        SCOPED_TRACE(code + " -> " + package);
        const std::size_t n = digit_run(code, code.size());
        // The package is the whole code, although rule_1 would have cut the grade out of it.
        if (code == package && ends_with(code, "AA") && rule_1(code))
            ++self_with_block_aa;
        else if (code == package && n >= 2 && n <= 3 && code.size() > n + 2 && code[code.size() - n - 1] == 'C' &&
                 in("LQ", code[code.size() - n - 2]))
            ++infix_self;
        else if (code == package + "GAC")
            ++gac;
        else if (ends_with(code, "CES") && package.find('A') != STR::npos &&
                 package.substr(0, package.rfind('A')) + package.substr(package.rfind('A') + 1) + "CES" == code)
            ++bare_c_es;
        else if (table.count(package) && table.at(package) != package && derive(package).package == table.at(package))
            ++other_family;
        else
        {
            // B V K K D D SS -> B K K D D
            const STR g = code.substr(code.size() - 2);
            const STR field = code.substr(code.size() - 6, 4);
            const bool two_letter = g == "FF" || g == "II" || g == "SS" || g == "TT" || g == "LL";
            // More than 8 characters leaves at least two before the 'V'. "AB12VFG34II" has the
            // field "FG34" and the package "AB12FG34".
            const bool shape = code.size() > 8 && code[code.size() - 7] == 'V' && field[0] >= 'A' && field[0] <= 'Z' &&
                               field[1] >= 'A' && field[1] <= 'Z' && is_digit(field[2]) && is_digit(field[3]);
            EXPECT_TRUE(two_letter && shape && package == code.substr(0, code.size() - 7) + field);
            ++v_infix;
        }
    }
    EXPECT_EQ(self_with_block_aa, 1);
    EXPECT_EQ(gac, 1);
    EXPECT_EQ(bare_c_es, 1);
    EXPECT_EQ(other_family, 1);
    EXPECT_EQ(v_infix, 8);
    EXPECT_EQ(infix_self, 6);
}

TEST(OrderingCodeRules, TableShapeAndCounts)
{
    std::map<STR, STR> table;
    std::map<STR, int> codes_per_package;
    int identity = 0;
    int out_of_order = 0;
    for (std::size_t i = 0; i < FANDLE_PACKAGE_NAME_ROW_COUNT; ++i)
    {
        const STR code = FANDLE_PACKAGE_NAME_ROWS[i].key;
        const STR package = FANDLE_PACKAGE_NAME_ROWS[i].value;
        // emplace refuses a key already present, so a repeated code fails here and the first row
        // keeps its place in the map.
        EXPECT_TRUE(table.emplace(code, package).second) << "repeated code " << code;
        ++codes_per_package[package];
        identity += code == package;
        EXPECT_TRUE(code.size() >= 7 && code.size() <= 37) << code;
        EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"), STR::npos) << code;
        EXPECT_TRUE(package.size() >= 6 && package.size() <= 35) << package;
        EXPECT_EQ(package.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), STR::npos) << package;
        if (i > 0 && !(STR(FANDLE_PACKAGE_NAME_ROWS[i - 1].key) < code))
        {
            // The only places out of byte order: a code with a dash tail directly before itself without it.
            const STR before = FANDLE_PACKAGE_NAME_ROWS[i - 1].key;
            EXPECT_EQ(before.substr(0, before.rfind('-')), code);
            ++out_of_order;
        }
    }
    EXPECT_EQ(table.size(), 12913u);
    EXPECT_EQ(codes_per_package.size(), 2654u);
    // Every rule shortens the code, so identity rows are the 145 of the fallback plus the 1 and 6
    // special rows whose package equals the code.
    EXPECT_EQ(identity, 152);
    EXPECT_EQ(out_of_order, 410);
    int packages_as_keys = 0, singles = 0, most = 0;
    for (const auto& [package, count] : codes_per_package)
    {
        packages_as_keys += table.count(package) != 0;
        singles += count == 1;
        most = std::max(most, count);
    }
    // The 152 identity packages, plus the package of the one other_family row, which is a code
    // with a different package of its own.
    EXPECT_EQ(packages_as_keys, 153);
    EXPECT_EQ(singles, 535);
    EXPECT_EQ(most, 22);
}
}  // namespace
