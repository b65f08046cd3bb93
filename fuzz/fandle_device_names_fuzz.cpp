// Typed device names through the programmer catalogue's name lookups: ordering code to package
// name to programming name, the constant-database (PCF) records by programming name and by die
// name, the reverse lookup by PCF part name, the family word, the naming checks, and the
// programming type-name checks.  The first byte picks the type-name kind (its value modulo the
// kind count); the rest is the name as typed.  Every lookup must standardise the caller's string
// as it says, and the lookups must agree with one another.
#include "fandle_device_grammar_mgr.h"
#include "fandle_mgr.h"

#include "gen.h"
#include "msg_test.h"
#include "stl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
typedef FANDLE_DEVICE_GRAMMAR_MGR GM;

// Trimmed of white space at both ends, upper case: what the lookups make of a name.
std::string standard(const std::string& name)
{
    std::string out = gen_remove_leading_and_trailing_white_spaces(name);
    stl_toupper(out);
    return out;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void lookups(const std::string& typed)
{
    const std::string name = standard(typed);

    // Each lookup standardises the string it is given in place.
    std::string s = typed;
    const std::string package = GM::get_package_name(s, false);
    check(s == name);
    s = typed;
    check(GM::get_package_name(s, true).empty() || package == GM::get_package_name(name, true));

    s = typed;
    const std::string pgm = GM::get_pgm_name(s, false, false);
    check(s == name);
    s = typed;
    const std::string pgm_or_empty = GM::get_pgm_name(s, false, true);
    check(pgm_or_empty.empty() || pgm_or_empty == pgm);
    // As a package name the string is looked up as it is and left alone.
    s = typed;
    (void)GM::get_pgm_name(s, true, true);
    check(s == typed);

    std::string part;
    std::string family;
    s = typed;
    GM::get_pgm_pcfs(s, part, family);
    check(s == name);
    check(!part.empty() || family.empty());
    check(GM::get_pgm_part_pcf(typed) == part && GM::get_pgm_family_pcf(typed) == family);

    std::string dev_part;
    std::string dev_family;
    s = typed;
    GM::get_dev_pcfs(s, dev_part, dev_family);
    check(s == name);
    check(GM::get_dev_part_pcf(typed) == dev_part && GM::get_dev_family_pcf(typed) == dev_family);

    // The reverse lookup names a die that carries this PCF part name, with that row's family.
    s = typed;
    const std::string die = GM::get_pcf_device(s);
    check(s == name);
    s = typed;
    const std::string die_family = GM::get_pcf_family_pcf(s);
    if (die.empty())
        check(die_family.empty());
    else
        check(GM::get_dev_part_pcf(die) == name && GM::get_dev_family_pcf(die) == die_family);

    s = typed;
    const std::string word = GM::get_family(s);
    check(s == name);
    check(GM::get_family(name) == word);

    s = typed;
    const bool full = GM::use_full_name(s);
    check(!full || (!name.empty() && GM::get_package_name(name, true) == name));
    s = typed;
    (void)GM::use_package_name(s);
}

void type_names(PGM_ENUM_TYPE kind, const std::string& typed)
{
    std::uint32_t value = 0xFFFFFFFFu;
    if (!FANDLE_MGR::pgm_check_type_name_supported(kind, typed, &value))
        return;
    std::string upper = typed;
    stl_toupper(upper);
    if (value == 0)
    {
        check(upper.empty() && !FANDLE_MGR::pgm_check_type_enum_supported(kind, 0, nullptr));
        return;
    }
    std::string back;
    check(FANDLE_MGR::pgm_check_type_enum_supported(kind, value, &back) && back == upper);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool capture = (msg_test_start_capture(), true);
    (void)capture;
    if (size == 0 || size > 4096)
        return 0;
    msg_test_clear_messages();
    const std::string typed(reinterpret_cast<const char*>(data) + 1, size - 1);
    lookups(typed);
    type_names(static_cast<PGM_ENUM_TYPE>(data[0] % PGM_ENUM_TYPE_MAX), typed);
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
