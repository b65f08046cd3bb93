/*
 * Drives the timing service over a generated design and turns the answers of its stores into text.
 * ombrel_e2e_make_design installs the design; ombrel_e2e_annotate then fills one store per timing
 * model with cell delays, interconnect delays and hard-block arcs, in that order.
 * ombrel_e2e_reannotate goes through the same steps for moved atoms and needs a store already in
 * the database and the design installed again after the move. Calls share the store database, the
 * family information managers held inside interconnect and the step seconds.
 */
#include "ombrel_e2e_run.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <list>
#include <map>
#include <sstream>

#include "cdb_atom_netlist.h"
#include "cdb_re_netlist.h"
#include "dev_die_info.h"
#include "dev_operating_conditions.h"
#include "dygr.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "msg.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_atom_calculator_export.h"
#include "tis_db_manager.h"
#include "tis_factory.h"
#include "tis_manager.h"
#include "tis_re_delay_tree_netlist.h"

namespace
{
const char* const REVISION = "e2e";

// Adds the seconds from its making to its end to a step's total.
class STEP_TIMER
{
public:
    // The total is written when the timer is destroyed, so the double must outlive it. Copying is
    // deleted because a copy would add the same span a second time.
    explicit STEP_TIMER(double* total) : m_total(total), m_start(std::chrono::steady_clock::now()) {}
    ~STEP_TIMER() { *m_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    STEP_TIMER(const STEP_TIMER&) = delete;
    STEP_TIMER& operator=(const STEP_TIMER&) = delete;

private:
    double* m_total;
    std::chrono::steady_clock::time_point m_start;
};

std::string internal_error_text(const MSG_FATAL_INTERNAL_ERROR& e)
{
    return "internal error \"" + e.text() + "\" (" + e.tag() + ", " + e.file() + ":" + std::to_string(e.line()) +
           ")";
}

// Nine significant digits tell any two different float values apart, so a printed delay reads back
// as the same float.
std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// The delay engine over fresh delay trees of the netlist: all of them, or with `incremental`
// those that differ from the trees the store kept.  The store keeps the new trees.
bool interconnect(const TIS_FACTORY& factory, CDB_CHIP_DB_ENTRY* chip, CDB_ATOM_NETLIST* netlist,
                  TIS_MANAGER* store, dat_timing_models model, bool serial, bool incremental, std::string* error)
{
    // The trees refer to the information manager they were built with: it lives as long as the
    // store keeps them, and at the process's end the stores' trees go first, then the managers.
    // (Made after the store database, so gone before it.)
    struct HELD
    {
        TIS_FAMILY_INFO_MANAGER* manager = nullptr;
        DEV_FAMILY_ENUM family{};  // of the factory that made it, which deletes it
    };
    // Kept for the whole process, so that a later incremental call finds the manager which the
    // store's trees refer to.
    struct INFO_MANAGERS
    {
        std::map<int, HELD> by_model;
        // The store may have been deleted meanwhile, in which case there are no trees to free. The
        // manager is deleted either way, after the trees that refer to it.
        ~INFO_MANAGERS()
        {
            for (const auto& [held_model, held] : by_model)
            {
                if (TIS_MANAGER* kept = ombrel_e2e_store(static_cast<dat_timing_models>(held_model)))
                    kept->free_tis_re_delay_tree_netlist();
                TIS_FACTORY(held.family).delete_family_info_manager(held.manager);
            }
        }
    };
    static INFO_MANAGERS managers;
    HELD& held = managers.by_model[model];
    TIS_FAMILY_INFO_MANAGER*& info = held.manager;
    // An incremental run keeps the manager, because the kept trees were built with it. A full run
    // replaces it, and so does an incremental run when none is held, as when no full run of the
    // model came before it in this process.
    if (!incremental || info == nullptr)
    {
        store->free_tis_re_delay_tree_netlist();
        // held.family still names the family that made the old manager; it is overwritten after
        // the delete. The families of two calls can differ, since ombrel_e2e_annotate accepts a
        // factory_family.
        if (info != nullptr)
            TIS_FACTORY(held.family).delete_family_info_manager(info);
        info = factory.create_family_info_manager(chip, model);
        held.family = factory.get_family();
    }
    if (info == nullptr)
    {
        *error = "no family information manager";
        return false;
    }
    // The new trees stay out of the store until the engine is done: an incremental run compares
    // them with the kept ones, and on a failure the unique_ptr drops them while the store keeps
    // what it had. On success release() hands them to the store.
    std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> trees;
    {
        const STEP_TIMER timer(&ombrel_e2e_step_seconds().trees);
        trees = std::make_unique<TIS_RE_DELAY_TREE_NETLIST>(netlist, info, false, nullptr);
    }
    {
        const STEP_TIMER timer(&ombrel_e2e_step_seconds().engine);
        std::unique_ptr<TIS_ADVANCED_SPICE_RC_INTERFACE> engine(factory.create_tis_advanced_spice_rc_interface(
            false, chip, nullptr, model, store, false, nullptr, false, false, info));
        if (engine == nullptr)
        {
            *error = "no delay engine for the design";
            return false;
        }
        const bool computed = incremental
                                  ? engine->start_compute_delay_on_netlist_incrementally(trees.get(), netlist, serial)
                                  : engine->start_compute_delay_on_netlist(trees.get(), netlist, serial);
        // The unloading goes through the engine object, so it must come before the reset. The
        // result is tested after both, so that refused nets do not leave the engine loaded.
        engine->unload_nlspc_engine();
        engine.reset();
        if (!computed)
        {
            *error = std::to_string(trees->get_num_refused_nets()) + " nets have no whole delay tree";
            return false;
        }
    }
    store->free_tis_re_delay_tree_netlist();
    store->set_tis_re_delay_tree_netlist(trees.release());
    return true;
}
}  // namespace

// argc counts the program name, so 5 means four arguments. A caller with an optional extra
// argument passes a reduced count, as ombrel_e2e_query.cpp passes 5 when it got 6. The outputs are
// written only on success.
bool ombrel_e2e_design_arguments(int argc, char** argv, const char* last, int* part, std::int64_t* atoms)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s <part> <atoms> <project folder> %s\n", argv[0], last);
        return false;
    }
    char* end = nullptr;
    const long number = std::strtol(argv[1], &end, 10);
    // Worked out before the second parse overwrites end. Part 0 is accepted; a value above INT_MAX
    // is refused because the result goes into an int.
    const bool part_read = *end == '\0' && number >= 0 && number <= INT_MAX;
    const long long count = std::strtoll(argv[2], &end, 10);
    if (!part_read || *end != '\0' || count <= 0)
    {
        std::fprintf(stderr, "%s: part and atoms are numbers\n", argv[0]);
        return false;
    }
    *part = static_cast<int>(number);
    *atoms = count;
    return true;
}

// A design that was built but could not be installed is dropped, so a design that is not null is
// an installed one.
OMBREL_E2E_DESIGN ombrel_e2e_make_design(int part, std::int64_t atoms)
{
    OMBREL_E2E_DESIGN made;
    DESIGN_GEN_REQUEST request;
    if (!design_gen_request_for_size(part, atoms, &request, &made.error))
        return made;
    made.design = design_gen_build(request, &made.error);
    if (made.design != nullptr && !made.design->install(&made.error))
        made.design.reset();
    return made;
}

// Tries the enum values 0 to 3 in ascending order, which is also the order in which
// ombrel_e2e_annotate_all works. A model is passed over without a load only when it has neither a
// speed nor a root node; one whose timing data does not load is left out too.
std::vector<dat_timing_models> ombrel_e2e_models()
{
    std::vector<dat_timing_models> models;
    for (int m = 0; m < 4; ++m)
    {
        const auto model = static_cast<dat_timing_models>(m);
        if (DMGR_UTILITY::get_speed_enum_for_model(model) == DEV_SPEED_INVALID &&
            DMGR_UTILITY::retrieve_dtm_root_node_for_model(model) == nullptr)
            continue;
        if (DMGR_UTILITY::load_timing_info_for_model(model))
            models.push_back(model);
    }
    return models;
}

// Plain doubles without a lock: the timers here are made and destroyed on the thread that calls
// the annotation, so two annotations must not run at the same time.
OMBREL_E2E_STEP_SECONDS& ombrel_e2e_step_seconds()
{
    static OMBREL_E2E_STEP_SECONDS seconds;
    return seconds;
}

// Prepares the store, runs the three delay steps and marks the store valid last. Without `created`
// a new store is made even if the model has one; with it the existing store is kept, and one is
// made only when there is none.
bool ombrel_e2e_annotate(DESIGN_GEN_DESIGN& design, dat_timing_models model, bool serial, std::string* error,
                         int factory_family, bool created)
{
    OMBREL_E2E_STEP_SECONDS& steps = ombrel_e2e_step_seconds();
    // Taken before the steps so that only this call's share is subtracted. If the four totals are
    // 10 s here and 14 s at the end of a call lasting 5 s, REST takes 4 off `other` and the whole
    // timer adds 5, so `other` grows by 1 s.
    const double before = steps.cells + steps.trees + steps.engine + steps.hard_blocks;
    // Whatever the steps did not take is the rest's.
    const STEP_TIMER whole(&steps.other);
    // A destructor does the subtraction because an early return must account for its finished
    // steps as well.
    struct REST
    {
        OMBREL_E2E_STEP_SECONDS& steps;
        double before;
        ~REST() { steps.other -= steps.cells + steps.trees + steps.engine + steps.hard_blocks - before; }
    } const rest{steps, before};
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance(REVISION);
    const TIS_FACTORY factory(factory_family < 0 ? design.get_family() : static_cast<DEV_FAMILY_ENUM>(factory_family));
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    CDB_CHIP_DB_ENTRY* chip = netlist->get_chip_db_entry();
    try
    {
        // Comes before the store is made, so a model without timing data leaves the database as it
        // was.
        if (!DMGR_UTILITY::load_timing_info_for_model(model))
        {
            *error = "no timing data of model " + std::to_string(model);
            return false;
        }
        DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node_for_model(model);
        const DEV_TIMING_MODEL_ENUM corner = DMGR_UTILITY::get_loaded_timing_model_enum(model);
        if (!created || db->get_tis_manager(model) == nullptr)
            db->create_tis_manager(0, model);
        TIS_MANAGER* store = db->get_tis_manager(model);
        store->set_timing_corner(corner);
        // The corner's junction temperature, which scales the wires' resistance.
        DEV_VOLTAGE_ENUM voltage{};
        int temperature = 0;
        if (DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(corner, &voltage, &temperature))
            store->set_temperature(temperature);
        store->set_device(factory.create_tis_device(16));
        store->set_dat_run(root);

        // Cell delays: the family's calculator visits every atom.
        std::unique_ptr<TIS_ATOM_CALCULATOR> calc(factory.create_atom_calc(model, corner, chip, true));
        if (calc == nullptr)
        {
            *error = "no atom calculator for the design";
            // Deleted so that a later lookup does not find a store with only some of its steps
            // done.
            db->delete_tis_manager(model);
            return false;
        }
        {
            const STEP_TIMER timer(&steps.cells);
            // The bound is inclusive, and an id may have no atom, hence the null test.
            for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
                if (CDB_ATOM_NODE* atom = netlist->get_atom_node(id))
                    atom->accept(calc.get());
            calc->post_all_messages();
        }
        const int unknown = calc->get_unknown_atom_count();
        calc.reset();
        if (unknown != 0)
        {
            *error = std::to_string(unknown) + " atoms have no timing model in the family";
            db->delete_tis_manager(model);
            return false;
        }

        // Interconnect delays: the delay engine over the delay trees of the routed netlist,
        // which the store keeps for the next incremental run.
        if (!interconnect(factory, chip, netlist, store, model, serial, false, error))
        {
            db->delete_tis_manager(model);
            return false;
        }

        // Hard blocks: their physical arcs on the atoms' ports, in the families that time hard
        // blocks so (false: the family does not; a design with blocks of the flow must pass).
        bool hard_blocks = false;
        {
            const STEP_TIMER timer(&steps.hard_blocks);
            hard_blocks = store->annotate_bcm_netlist(chip, true);
        }
        if (!hard_blocks && !design.get_hard_blocks().empty())
        {
            *error = "the hard-block annotation failed";
            db->delete_tis_manager(model);
            return false;
        }
        // Stands behind every failure return above, so a store marked here has had its cells,
        // interconnect and hard blocks done.
        db->set_valid_in_memory(model, corner);
        return true;
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& e)
    {
        *error = internal_error_text(e);
        return false;
    }
}

// Works in place on the model's present store: none is created, and the timing corner is the one
// the store already carries. The calculator visits only the moved atoms, while interconnect gets
// the whole netlist and finds the changed trees by comparing with the kept ones.
bool ombrel_e2e_reannotate(DESIGN_GEN_DESIGN& design, dat_timing_models model, const std::vector<CDB_ATOM_NODE*>& moved,
                           bool serial, std::string* error)
{
    TIS_MANAGER* store = ombrel_e2e_store(model);
    if (store == nullptr)
    {
        *error = "no store of model " + std::to_string(model);
        return false;
    }
    const TIS_FACTORY factory(design.get_family());
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    CDB_CHIP_DB_ENTRY* chip = netlist->get_chip_db_entry();
    try
    {
        // Installing the design again replaced the device's timing models: the store reads the
        // model loaded anew.
        if (!DMGR_UTILITY::load_timing_info_for_model(model))
        {
            *error = "no timing data of model " + std::to_string(model);
            return false;
        }
        store->set_dat_run(DMGR_UTILITY::retrieve_dtm_root_node_for_model(model));
        std::unique_ptr<TIS_ATOM_CALCULATOR> calc(
            factory.create_atom_calc(model, store->get_timing_corner(), chip, true));
        if (calc == nullptr)
        {
            *error = "no atom calculator for the design";
            return false;
        }
        for (CDB_ATOM_NODE* atom : moved)
            atom->accept(calc.get());
        calc->post_all_messages();
        calc.reset();
        if (!interconnect(factory, chip, netlist, store, model, serial, true, error))
            return false;
        // False only says the family has no hard-block flow, as in ombrel_e2e_annotate.
        const std::list<CDB_ATOM_NODE*> atoms(moved.begin(), moved.end());
        if (!store->incremental_annotate_timing(chip, atoms, true) && !design.get_hard_blocks().empty())
        {
            *error = "the incremental hard-block annotation failed";
            return false;
        }
        return true;
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& e)
    {
        *error = internal_error_text(e);
        return false;
    }
}

// A refused move only means that the next cell is tried, so its reason is dropped. When too few
// cells can be moved, those already moved stay in their new places and in `moved`: the design has
// changed even though the result is false.
bool ombrel_e2e_move_logic_cells(DESIGN_GEN_DESIGN& design, std::size_t count, std::vector<CDB_ATOM_NODE*>* moved,
                                 std::vector<std::int64_t>* changed, std::string* error)
{
    moved->clear();
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    for (int id = 0; id <= netlist->get_max_atom_id() && moved->size() < count; ++id)
    {
        CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        std::string refused;
        if (atom != nullptr && atom->is_lcell_comb() && !design.get_nets_of(atom).empty() &&
            design.move_atom(atom, changed, &refused))
            moved->push_back(atom);
    }
    if (moved->size() == count)
        return true;
    *error = "only " + std::to_string(moved->size()) + " of " + std::to_string(count) + " logic cells could be moved";
    return false;
}

// Each model is saved right after its annotation, before the next one starts. A failure at the
// second model therefore leaves the first in the database and, with `save`, on disk.
bool ombrel_e2e_annotate_all(DESIGN_GEN_DESIGN& design, bool serial, bool save, std::string* error,
                             int factory_family)
{
    const std::vector<dat_timing_models> models = ombrel_e2e_models();
    if (models.empty())
    {
        *error = "the device has no timing models";
        return false;
    }
    for (dat_timing_models model : models)
    {
        if (!ombrel_e2e_annotate(design, model, serial, error, factory_family))
            return false;
        if (save)
        {
            TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance(REVISION);
            try
            {
                db->write_tis_manager(model);
            }
            catch (const MSG_FATAL_INTERNAL_ERROR& e)
            {
                *error = internal_error_text(e);
                return false;
            }
            // The save is judged by asking the database about the stored copy, with the corner
            // that the annotation gave the store, and not by the write having returned.
            if (!db->is_tis_manager_valid_on_disk(model, ombrel_e2e_store(model)->get_timing_corner()))
            {
                *error = "the store of model " + std::to_string(model) + " was not saved";
                return false;
            }
        }
    }
    return true;
}

TIS_MANAGER* ombrel_e2e_store(dat_timing_models model)
{
    return TIS_DB_MANAGER::get_instance(REVISION)->get_tis_manager(model);
}

namespace
{
// Prints the delay in the store's own unit, without the conversion to float that ombrel_e2e_paths
// makes.
void dump_iterm(std::ostream& out, TIS_MANAGER* store, const CDB_ATOM_ITERM* iterm)
{
    out << "  in " << iterm->get_port_type() << "." << iterm->get_literal_index();
    out << " worst " << store->get_worst_iterm_delay(iterm);
    out << "\n";
}
}  // namespace

// Atoms come in id order, so processes that made the same design can compare digests of this text.
// An atom without a timing node still gets its heading line, and unconnected inputs are left out.
std::string ombrel_e2e_dump(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store)
{
    std::ostringstream out;
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
    {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom == nullptr)
            continue;
        out << "atom " << id << " " << cdb_get_atom_type_debug_string(atom->get_atom_type()) << "\n";
        if (const DTM_NODE* node = store->get_dtm_node(static_cast<unsigned>(id)))
            node->dump(out, 2, 1.0, 1.0);
        for (const auto& iterm : atom->get_iterms())
            if (iterm->is_connected())
                dump_iterm(out, store, iterm.get());
    }
    return out.str();
}

// Starts at net 0 and stops at `nets` or at the design's last net, whichever comes first, so a
// larger number is no error.
std::string ombrel_e2e_paths(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store, int nets)
{
    std::ostringstream out;
    for (std::int64_t i = 0; i < design.get_net_count() && i < nets; ++i)
    {
        const DESIGN_GEN_NET net = design.get_net(i);
        const CDB_ATOM_NODE* from = net.driver->get_my_node();
        out << "net " << i << " from " << from->get_string_hpath() << " ("
            << cdb_get_atom_type_debug_string(from->get_atom_type()) << ")\n";
        for (const CDB_ATOM_ITERM* sink : net.sinks)
        {
            const CDB_ATOM_NODE* to = sink->get_my_node();
            out << "  to " << to->get_string_hpath() << " input " << sink->get_port_type() << "."
                << sink->get_literal_index() << ": "
                << number(TIS_MANAGER::convert_cdb_tsm_delay_to_float_delay(store->get_worst_iterm_delay(sink)))
                << "\n";
        }
    }
    return out.str();
}
