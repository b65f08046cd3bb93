// A module that needs suite_code_fixture_dep, found through its run path (which a test writes
// into a copy of it in place of the placeholder it is built with).
extern "C" int suite_code_fixture_dep_value();

extern "C" __attribute__((visibility("default"))) int suite_code_fixture_entry()
{
    return suite_code_fixture_dep_value();
}
