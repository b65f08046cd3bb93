// A library a module needs: when the loader runs it, it leaves the effective user it ran as in
// SUITE_CODE_FIXTURE_DEP_RAN, so that a test sees whether it ran at all.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
__attribute__((constructor)) void suite_code_fixture_dep_ran()
{
    char user[32];
    std::snprintf(user, sizeof user, "%u", static_cast<unsigned>(::geteuid()));
    ::setenv("SUITE_CODE_FIXTURE_DEP_RAN", user, 1);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int suite_code_fixture_dep_value()
{
    return 1;
}
