// A caller that keeps its design until the process ends: the generated design lives in a global,
// every timing model of the device is annotated, one logic cell is moved and annotated again,
// an RC simulation is made for single nets as the fitter makes one, and main returns with the
// design, its stores, the RC simulation and the report below still alive, so that they and the
// libraries' state go at exit, in the order the process tears them down.
//
//   ombrel_e2e_exit <part> <atoms> <project folder> <report file>
//
// The report (a buffered stream that only the process's end flushes) gets one line per step
// done; the last reads "done".  Exit status 0 when every step was done, 1 otherwise (with the
// reason on the standard error), 2 for wrong arguments.
#include "cdb_atom_netlist.h"
#include "gen.h"
#include "ombrel_e2e_run.h"
#include "tis_advanced_spice_rc_export.h"

#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<DESIGN_GEN_DESIGN> g_design;
std::unique_ptr<TIS_ADVANCED_SPICE_RC> g_rc;
std::FILE* g_report = nullptr;

int fail(const char* program, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    int part = 0;
    std::int64_t atoms = 0;
    if (!ombrel_e2e_design_arguments(argc, argv, "<report file>", &part, &atoms))
        return 2;
    g_report = std::fopen(argv[4], "w");
    if (g_report == nullptr)
        return fail(argv[0], std::string("cannot write ") + argv[4]);
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, atoms);
    if (made.design == nullptr)
        return fail(argv[0], made.error);
    g_design = std::move(made.design);
    gen_set_project_dir_path(argv[3]);
    std::string error;
    if (!ombrel_e2e_annotate_all(*g_design, false, false, &error))
        return fail(argv[0], error);
    std::fprintf(g_report, "annotated\n");

    CDB_ATOM_NETLIST* netlist = g_design->get_atom_netlist();
    std::vector<CDB_ATOM_NODE*> moved;
    if (!ombrel_e2e_move_logic_cells(*g_design, 1, &moved, nullptr, &error))
        return fail(argv[0], error);
    std::fprintf(g_report, "moved\n");
    for (dat_timing_models model : ombrel_e2e_models())
        if (!ombrel_e2e_reannotate(*g_design, model, moved, false, &error))
            return fail(argv[0], error);
    std::fprintf(g_report, "annotated again\n");

    g_rc = std::make_unique<TIS_ADVANCED_SPICE_RC>(g_design->get_family(), 1, netlist->get_chip_db_entry(), nullptr,
                                                   ombrel_e2e_models().front(), true, nullptr);
    if (g_rc->get_info_manager() == nullptr)
        return fail(argv[0], "the RC simulation was refused");
    g_rc->set_fdi_body_info();
    std::fprintf(g_report, "done\n");
    return 0;
}
