/*
 * Checks the device-name lookups against expectations worked out from the row arrays, with sample
 * devices picked by the shape of their rows. ROWS holds the rows as ordered maps, and expected
 * values follow the chain from ordering code to package name, programming name and record. Most
 * lookups rewrite the string they are given, so the tests pass a named string and set it again
 * before a call that needs the raw text.
 */
#include "fandle_device_grammar_mgr.h"
#include "fandle_device_grammar_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
typedef FANDLE_DEVICE_GRAMMAR_MGR GM;

// The rows as plain maps, to pick examples by their shape and to state expectations.
struct ROWS
{
    std::map<std::string, std::string> package;
    std::map<std::string, std::string> pgm;
    std::map<std::string, std::pair<std::string, std::string>> pgm_pcf;
    std::map<std::string, std::pair<std::string, std::string>> dev_pcf;
    std::map<std::string, std::string> family;

    ROWS()
    {
        package = fandle_build_name_map(FANDLE_PACKAGE_NAME_ROWS, FANDLE_PACKAGE_NAME_ROW_COUNT);
        pgm = fandle_build_name_map(FANDLE_PGM_NAME_ROWS, FANDLE_PGM_NAME_ROW_COUNT);
        pgm_pcf = fandle_build_pcf_map(FANDLE_PGM_PCF_ROWS, FANDLE_PGM_PCF_ROW_COUNT);
        dev_pcf = fandle_build_pcf_map(FANDLE_DEV_PCF_ROWS, FANDLE_DEV_PCF_ROW_COUNT);
        family = fandle_build_name_map(FANDLE_PCF_FAMILY_ROWS, FANDLE_PCF_FAMILY_ROW_COUNT);
    }

    // The first code that differs from its package name, whose package name is no code.
    std::string plain_code() const
    {
        // Passes over a code whose package name is itself a code, since that package name, when
        // looked up in turn, could lead to another one. The map is ordered, so the choice is the
        // first fit in byte order and does not vary between runs.
        for (const auto& [code, pkg] : package)
            if (code != pkg && !package.count(pkg) && code.find('-') == std::string::npos)
                return code;
        return std::string();
    }
    std::string identity_code() const
    {
        for (const auto& [code, pkg] : package)
            if (code == pkg)
                return code;
        return std::string();
    }
    std::string package_that_leads_elsewhere() const
    {
        // With rows A to B and B to C this gives B, a package name that as a code leads on to C.
        // With B to B instead, B is passed over.
        for (const auto& [code, pkg] : package)
            if (package.count(pkg) && package.at(pkg) != pkg)
                return pkg;
        return std::string();
    }
};

const ROWS& rows()
{
    // Built on the first call and then shared by the tests. It is const, so they read it with at()
    // and cannot insert a key by accident.
    static const ROWS r;
    return r;
}

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(DeviceGrammar, PackageAndProgrammingNamesOfEveryForm)
{
    const ROWS& r = rows();
    const std::string code = r.plain_code();
    const std::string pkg = r.package.at(code);
    const std::string ident = r.identity_code();
    const std::string elsewhere = r.package_that_leads_elsewhere();
    ASSERT_FALSE(code.empty());
    ASSERT_FALSE(ident.empty());
    ASSERT_FALSE(elsewhere.empty());

    struct CASE
    {
        std::string what;
        std::string name;
        std::string standardized;  // the caller's string afterwards
        std::string package;       // get_package_name(name, false)
        std::string package_or_empty;
        std::string pgm;           // get_pgm_name(name, false, false)
    };
    const CASE cases[] = {
        {"full ordering code", code, code, pkg, pkg, r.pgm.at(pkg)},
        {"package name", pkg, pkg, pkg, "", r.pgm.at(pkg)},
        {"code that is its own package name", ident, ident, ident, ident, r.pgm.at(ident)},
        {"lower case with white space", " \t" + lower(code) + "  \n", code, pkg, pkg, r.pgm.at(pkg)},
        {"package name that is the code of another package", elsewhere, elsewhere, r.package.at(elsewhere),
         r.package.at(elsewhere), r.pgm.at(r.package.at(elsewhere))},
        {"unknown name", " no such device ", "NO SUCH DEVICE", "NO SUCH DEVICE", "", "NO SUCH DEVICE"},
        {"blank inside a code", code.substr(0, 3) + " " + code.substr(3), code.substr(0, 3) + " " + code.substr(3),
         code.substr(0, 3) + " " + code.substr(3), "", code.substr(0, 3) + " " + code.substr(3)},
        {"empty name", "   ", "", "", "", ""},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what + ": '" + c.name + "'");
        // Set again before each call that needs the raw text, or the second call would get a
        // string the first has already trimmed and upper-cased.
        std::string name = c.name;
        EXPECT_EQ(GM::get_package_name(name, false), c.package);
        EXPECT_EQ(name, c.standardized);
        name = c.name;
        EXPECT_EQ(GM::get_package_name(name, true), c.package_or_empty);
        name = c.name;
        EXPECT_EQ(GM::get_pgm_name(name, false, false), c.pgm);
        EXPECT_EQ(name, c.standardized);
        name = c.name;
        // The flag blanks a programming name only when the package name has no row. The "package
        // name" case shows the difference: its package lookup with the flag gives nothing, as it
        // is no code, but its programming name is still found here.
        const bool known = r.pgm.count(c.package) != 0;
        EXPECT_EQ(GM::get_pgm_name(name, false, true), known ? c.pgm : "");
    }
}

TEST(DeviceGrammar, PackageNameFlagLooksUpTheNameAsPassed)
{
    const std::string pkg = rows().package.at(rows().plain_code());
    // The trailing blank alone makes this text differ from the key, so the lookup must miss even
    // if the name has no letters to lower.
    std::string name = lower(pkg) + " ";
    EXPECT_EQ(GM::get_pgm_name(name, true, false), lower(pkg) + " ");
    EXPECT_EQ(name, lower(pkg) + " ");
    EXPECT_EQ(GM::get_pgm_name(name, true, true), "");
    name = pkg;
    EXPECT_EQ(GM::get_pgm_name(name, true, true), rows().pgm.at(pkg));
    // A code is no package name: the exact lookup misses it.
    name = rows().plain_code();
    EXPECT_EQ(GM::get_pgm_name(name, true, true), "");
}

TEST(DeviceGrammar, RecordsOfProgrammingNamesAndDies)
{
    const ROWS& r = rows();
    const std::string code = r.plain_code();
    const auto& record = r.pgm_pcf.at(r.pgm.at(r.package.at(code)));

    // Preset so that a lookup that leaves its outputs untouched fails the checks below.
    std::string part = "stale";
    std::string family = "stale";
    std::string name = lower(code);
    GM::get_pgm_pcfs(name, part, family);
    EXPECT_EQ(part, record.first);
    EXPECT_EQ(family, record.second);
    EXPECT_EQ(name, code);
    name = code;
    EXPECT_EQ(GM::get_pgm_part_pcf(name), record.first);
    EXPECT_EQ(GM::get_pgm_family_pcf(name), record.second);

    // A programming name is found as itself.
    name = r.pgm.at(r.package.at(code));
    EXPECT_EQ(GM::get_pgm_part_pcf(name), record.first);

    // A miss clears both outputs; a "NONE" record is a hit.
    name = "NO SUCH DEVICE";
    GM::get_pgm_pcfs(name, part, family);
    EXPECT_EQ(part, "");
    EXPECT_EQ(family, "");
    // NONE is text stored in the row and comes back as it is, whereas a miss gives two empty
    // strings.
    for (const auto& [pgm, rec] : r.pgm_pcf)
    {
        if (rec.first == "NONE")
        {
            name = pgm;
            GM::get_pgm_pcfs(name, part, family);
            EXPECT_EQ(part, "NONE");
            EXPECT_EQ(family, "NONE");
            break;
        }
    }

    // Dies.
    const auto& die = *r.dev_pcf.begin();
    name = " " + lower(die.first);
    GM::get_dev_pcfs(name, part, family);
    EXPECT_EQ(part, die.second.first);
    EXPECT_EQ(family, die.second.second);
    name = die.first;
    EXPECT_EQ(GM::get_dev_part_pcf(name), die.second.first);
    EXPECT_EQ(GM::get_dev_family_pcf(name), die.second.second);
    name = "NO SUCH DIE";
    part = family = "stale";
    GM::get_dev_pcfs(name, part, family);
    EXPECT_EQ(part + family, "");
}

TEST(DeviceGrammar, ReverseLookupsTakeTheFirstDieInByteOrder)
{
    const ROWS& r = rows();
    // Turns die to part around into part to dies. Several dies can carry one part, and front() is
    // then the one the reverse lookup has to return.
    std::map<std::string, std::vector<std::string>> dies_of;
    for (const auto& [die, rec] : r.dev_pcf)
        dies_of[rec.first].push_back(die);  // in byte order: the map is ordered
    // Ends the test if no die carries NONE: the operator[] below would otherwise insert an empty
    // vector, on which front() is undefined.
    ASSERT_TRUE(dies_of.count("NONE"));

    std::string name = " none ";
    EXPECT_EQ(GM::get_pcf_device(name), dies_of["NONE"].front());
    EXPECT_EQ(name, "NONE");
    name = "none";
    EXPECT_EQ(GM::get_pcf_family_pcf(name), "NONE");

    for (const auto& [part, dies] : dies_of)
    {
        name = part;
        EXPECT_EQ(GM::get_pcf_device(name), dies.front()) << part;
        name = part;
        // The family is expected from the row of that same first die, so the result does not
        // depend on the part's other dies agreeing with it.
        EXPECT_EQ(GM::get_pcf_family_pcf(name), r.dev_pcf.at(dies.front()).second) << part;
    }
    name = "NO SUCH PART";
    EXPECT_EQ(GM::get_pcf_device(name), "");
    EXPECT_EQ(GM::get_pcf_family_pcf(name), "");
}

TEST(DeviceGrammar, FamilyWordsByEveryRoute)
{
    const ROWS& r = rows();
    // A PCF part name directly.
    const auto& [part, word] = *r.family.begin();
    std::string name = lower(part);
    EXPECT_EQ(GM::get_family(name), word);

    // A full ordering code through its programming name's record.
    for (const auto& [code, pkg] : r.package)
    {
        const auto& rec = r.pgm_pcf.at(r.pgm.at(pkg));
        // Picks a code that is neither a part name nor a die name, so the word has to come by way
        // of the programming name. NONE is left out because it need not have a family word.
        if (rec.first != "NONE" && !r.family.count(code) && !r.dev_pcf.count(code))
        {
            name = code;
            EXPECT_EQ(GM::get_family(name), r.family.at(rec.first)) << code;
            break;
        }
    }

    // A die through its record when the programming route gives nothing; "NONE" and records
    // without a family word give nothing.
    int via_die = 0, none_die = 0, no_word = 0;
    for (const auto& [die, rec] : r.dev_pcf)
    {
        // A die that is also a key of another table could get its word by that route; skipping it
        // leaves its own record as the only source.
        if (r.family.count(die) || r.pgm.count(die) || r.package.count(die) || r.pgm_pcf.count(die))
            continue;
        name = die;
        const std::string got = GM::get_family(name);
        if (rec.first == "NONE")
        {
            EXPECT_EQ(got, "") << die;
            ++none_die;
        }
        else if (r.family.count(rec.first))
        {
            EXPECT_EQ(got, r.family.at(rec.first)) << die;
            ++via_die;
        }
        else
        {
            EXPECT_EQ(got, "") << die;
            ++no_word;
        }
    }
    // Without these counts the loop would also pass if one of the three outcomes did not occur in
    // the rows.
    EXPECT_GT(via_die, 0);
    EXPECT_GT(none_die, 0);
    EXPECT_GT(no_word, 0);

    name = "NO SUCH NAME";
    EXPECT_EQ(GM::get_family(name), "");
    int asc = 0;
    for (const auto& [key, w] : r.family)
        if (w == "ASC")
        {
            name = key;
            EXPECT_EQ(GM::get_family(name), "ASC");
            ++asc;
        }
    EXPECT_GT(asc, 0);
}

TEST(DeviceGrammar, NamedByFullOrPackageName)
{
    const ROWS& r = rows();
    std::string self_mapped;
    // Looks for a name that stands for itself in both tables: as a code it is its own package
    // name, as a package name its own programming name.
    for (const auto& [pkg, pgm] : r.pgm)
        if (pkg == pgm && r.package.count(pkg) && r.package.at(pkg) == pkg)
        {
            self_mapped = pkg;
            break;
        }
    ASSERT_FALSE(self_mapped.empty());
    std::string name = lower(self_mapped);
    EXPECT_TRUE(GM::use_full_name(name));
    EXPECT_EQ(name, self_mapped);
    name = self_mapped;
    EXPECT_TRUE(GM::use_package_name(name));

    const std::string code = r.plain_code();
    name = code;
    EXPECT_FALSE(GM::use_full_name(name));
    name = code;
    // Worked out instead of fixed: the answer is true just when the programming name equals the
    // package name, which depends on the row the sample came from.
    EXPECT_EQ(GM::use_package_name(name), r.pgm.at(r.package.at(code)) == r.package.at(code));
    name = "NO SUCH DEVICE";
    EXPECT_FALSE(GM::use_full_name(name));
    name = " ";
    EXPECT_FALSE(GM::use_full_name(name));
    name = " ";
    // A blank name shrinks to the empty string, whose package and programming names are empty too
    // and therefore equal, so this is true although the full-name check is false.
    EXPECT_TRUE(GM::use_package_name(name));
}

TEST(DeviceGrammar, EveryRowIsFoundAndEveryCodeReachesARecord)
{
    const ROWS& r = rows();
    // Goes through the row array and not the map, so a repeated key with a different value fails
    // here, as the lookup gives the first row's value. ASSERT ends the test at the first bad row.
    for (std::size_t i = 0; i < FANDLE_PACKAGE_NAME_ROW_COUNT; ++i)
    {
        std::string name = FANDLE_PACKAGE_NAME_ROWS[i].key;
        const std::string pkg = GM::get_package_name(name, true);
        ASSERT_EQ(pkg, FANDLE_PACKAGE_NAME_ROWS[i].value) << name;
        std::string part, family;
        GM::get_pgm_pcfs(name, part, family);
        ASSERT_FALSE(part.empty()) << name;
        ASSERT_EQ(part, r.pgm_pcf.at(r.pgm.at(pkg)).first) << name;
    }
    for (std::size_t i = 0; i < FANDLE_PGM_NAME_ROW_COUNT; ++i)
    {
        std::string name = FANDLE_PGM_NAME_ROWS[i].key;
        ASSERT_EQ(GM::get_pgm_name(name, true, true), FANDLE_PGM_NAME_ROWS[i].value);
    }
    for (std::size_t i = 0; i < FANDLE_DEV_PCF_ROW_COUNT; ++i)
    {
        std::string name = FANDLE_DEV_PCF_ROWS[i].key;
        ASSERT_EQ(GM::get_dev_part_pcf(name), FANDLE_DEV_PCF_ROWS[i].pcf_part);
    }
    // Every record of a programming name other than "NONE" has a family word.
    for (const auto& [pgm, rec] : r.pgm_pcf)
    {
        // EXPECT lets the loop go on, so one run lists each record that lacks a family word.
        EXPECT_TRUE(rec.first == "NONE" || r.family.count(rec.first)) << rec.first;
    }
}

TEST(DeviceGrammar, FirstRowOfARepeatedKeyStays)
{
    const FANDLE_NAME_ROW list[] = {{"A1", "first"}, {"B2", "other"}, {"A1", "second"}};
    const auto map = fandle_build_name_map(list, 3);
    // Three rows make two entries: the second A1 is dropped and does not replace the first.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("A1"), "first");
    const FANDLE_PCF_ROW pcf[] = {{"D1", "P1", "F1"}, {"D1", "P2", "F2"}};
    // Both halves have to come from the first row, P1 with F1; a mix such as P1 with F2 fails.
    EXPECT_EQ(fandle_build_pcf_map(pcf, 2).at("D1"), std::make_pair(std::string("P1"), std::string("F1")));
}
}  // namespace
