/*
 * Writes the chip's current atom netlist to a file named after the compilation, provided that name
 * passes a path check first.
 */
#include "fhulm_main_netlist_dump.h"

#include <string>

#include "cdb_chip_db_entry.h"
#include "cut_atom_dumper.h"
#include "fhulm_main_module.h"
#include "fitcc_env.h"

namespace
{

// A relative path whose components never climb out of the working folder.
bool fhulm_stays_in_working_folder(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return false;
    std::string::size_type begin = 0;
    // The test admits begin == size, so the empty component after a trailing slash ends the loop
    // normally. "a/../b" splits into "a", ".." and "b" and is refused, while "a..b" is one
    // component and passes.
    while (begin <= path.size()) {
        const std::string::size_type end = path.find('/', begin);
        const std::string component = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (component == "..")
            return false;
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return true;
}

}  // namespace

bool fhulm_dump_atom_netlist(FITCC_ENV* env, const char* suffix)
{
    // A null environment leads to an empty base name, which the check refuses before env is
    // dereferenced below.
    const CMP_FACADE* facade = env == nullptr ? nullptr : env->get_cmp();
    const std::string base_name = facade == nullptr ? std::string() : facade->get_base_name();
    if (!fhulm_stays_in_working_folder(base_name)) {
        fhulm_debug_print("Atom netlist not dumped: the compilation's base name \"%s\" does not name a file in the "
                          "working folder",
                          base_name.c_str());
        return false;
    }
    const CUT_ATOM_DUMPER dumper(env->get_chip_db_entry());
    return dumper.dump_current_atom_netlist(base_name + suffix, true);
}
