// A caller that keeps its design until the process ends: the generated design lives in a global,
// every timing model of the device is annotated, one logic cell is moved and annotated again,
// and main returns with the design, its stores and the report below still alive, so that the
// design and the libraries' state go at exit, in the order the process tears them down.
//
//   ombrel_e2e_exit <part> <atoms> <project folder> <report file>
//
// The report (a buffered stream that only the process's end flushes) gets one line per step
// done; the last reads "done".  Exit status 0 when every step was done, 1 otherwise (with the
// reason on the standard error), 2 for wrong arguments.
#include "cdb_atom_netlist.h"
#include "gen.h"
#include "ombrel_e2e_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<DESIGN_GEN_DESIGN> g_design;
std::FILE* g_report = nullptr;

int fail(const char* program, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s <part> <atoms> <project folder> <report file>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long part = std::strtol(argv[1], &end, 10);
    const long long atoms = *end == '\0' ? std::strtoll(argv[2], &end, 10) : -1;
    if (*end != '\0' || part < 0 || atoms <= 0)
    {
        std::fprintf(stderr, "%s: part and atoms are numbers\n", argv[0]);
        return 2;
    }
    g_report = std::fopen(argv[4], "w");
    if (g_report == nullptr)
        return fail(argv[0], std::string("cannot write ") + argv[4]);
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(static_cast<int>(part), atoms);
    if (made.design == nullptr)
        return fail(argv[0], made.error);
    g_design = std::move(made.design);
    gen_set_project_dir_path(argv[3]);
    std::string error;
    if (!ombrel_e2e_annotate_all(*g_design, false, false, &error))
        return fail(argv[0], error);
    std::fprintf(g_report, "annotated\n");

    CDB_ATOM_NETLIST* netlist = g_design->get_atom_netlist();
    CDB_ATOM_NODE* moved = nullptr;
    std::vector<std::int64_t> changed;
    for (int id = 0; id <= netlist->get_max_atom_id() && moved == nullptr; ++id)
    {
        CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom != nullptr && atom->is_lcell_comb() && !g_design->get_nets_of(atom).empty() &&
            g_design->move_atom(atom, &changed, &error))
            moved = atom;
    }
    if (moved == nullptr)
        return fail(argv[0], "no logic cell could be moved");
    std::fprintf(g_report, "moved\n");
    for (dat_timing_models model : ombrel_e2e_models())
        if (!ombrel_e2e_reannotate(*g_design, model, {moved}, false, &error))
            return fail(argv[0], error);
    std::fprintf(g_report, "annotated again\ndone\n");
    return 0;
}
