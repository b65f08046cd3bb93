// The timing service run as a caller runs it over a generated, installed design: the timing
// models of the device loaded from its timing data, a store per model in the store database,
// the family's calculator walked over every atom, the interconnect delay engine with the RC
// simulation over the routed netlist, the hard-block annotation, and the store saved.  Shared
// by the end-to-end test, its reader in a fresh process and the benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dat_timing_models.h"
#include "design_gen.h"

class CDB_ATOM_NODE;
class TIS_MANAGER;

struct OMBREL_E2E_DESIGN
{
    std::unique_ptr<DESIGN_GEN_DESIGN> design;
    std::string error;
};

// The part and the atom count of a program's arguments "<part> <atoms> <project folder> <last>";
// false, with the usage or the fault on the standard error, for another count of arguments, a
// part or atom count that is not a whole number, a negative part or no atom.
bool ombrel_e2e_design_arguments(int argc, char** argv, const char* last, int* part, std::int64_t* atoms);

// The design of `atoms` atoms of the part (seed 1), installed as the stand-ins' world; the
// design is null, with `error`, when it cannot be made.
OMBREL_E2E_DESIGN ombrel_e2e_make_design(int part, std::int64_t atoms);

// The timing models of the installed device, each loaded from its timing data.
std::vector<dat_timing_models> ombrel_e2e_models();

// One model annotated: a new store in the store database (of the open revision, "top" for an
// installed design, else "e2e"; in the project folder that gen_set_project_dir_path named), the
// atoms' cell delays, the routed nets'
// interconnect delays (on the calling thread with `serial`, else on the workers the processor
// budget grants) and, in the families that time hard blocks so, the hard blocks' arcs; the
// store is then marked complete.  False, with `error`, when a step failed or posted an error;
// the store is then deleted.  The factory is of the design's family, or of `factory_family`
// when it is not negative (a caller's mistake).  With `created`, the store is the model's store
// in the database, created earlier (create_tis_manager) and neither prepared nor computed yet.
bool ombrel_e2e_annotate(DESIGN_GEN_DESIGN& design, dat_timing_models model, bool serial, std::string* error,
                         int factory_family = -1, bool created = false);

// After the design moved atoms (and was installed again): the moved atoms visited again, the
// routing delays of the trees that changed simulated again, the moved atoms' hard-block arcs
// annotated again.  False, with `error`, as ombrel_e2e_annotate.
bool ombrel_e2e_reannotate(DESIGN_GEN_DESIGN& design, dat_timing_models model, const std::vector<CDB_ATOM_NODE*>& moved,
                           bool serial, std::string* error);

// Moves the first `count` logic cells with connections that the generator moves, in atom id
// order (every process moves the same cells of the same design); `moved` receives them and
// `changed`, when given, the indexes of the nets routed again.  The design is not installed
// again.  False, with `error`, when fewer could be moved.
bool ombrel_e2e_move_logic_cells(DESIGN_GEN_DESIGN& design, std::size_t count, std::vector<CDB_ATOM_NODE*>* moved,
                                 std::vector<std::int64_t>* changed, std::string* error);

// Every model of the device annotated and, with `save`, saved (false: the first failure).
bool ombrel_e2e_annotate_all(DESIGN_GEN_DESIGN& design, bool serial, bool save, std::string* error,
                             int factory_family = -1);

// Wall seconds the annotations of this process spent in each step, summed over models and
// runs since the last reset: the calculator over the atoms (one thread), the delay trees
// (a parallel for-each over the atoms), the delay engine with the RC simulation (its workers),
// the hard blocks (a parallel job), and the rest of ombrel_e2e_annotate (the store's set-up).
struct OMBREL_E2E_STEP_SECONDS
{
    double cells = 0.0;
    double trees = 0.0;
    double engine = 0.0;
    double hard_blocks = 0.0;
    double other = 0.0;
};
OMBREL_E2E_STEP_SECONDS& ombrel_e2e_step_seconds();

// The store of a model in the database (null when none).
TIS_MANAGER* ombrel_e2e_store(dat_timing_models model);

// What the store answers about the design, as text, one line per answer: per atom its timing
// node (every value and arc) and its hard-block arcs, per connected input its interconnect
// delays (rise, fall, minimum rise, minimum fall of each adder) and its worst delay.
std::string ombrel_e2e_dump(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store);

// The dump of the answers about the connections of a few nets (their sources, sinks and
// delays), for a reader to look at.
std::string ombrel_e2e_paths(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store, int nets);
