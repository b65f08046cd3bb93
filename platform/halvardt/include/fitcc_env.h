// The fitter framework's environment of one fit: the design (atom netlist and its location
// constraints), the device (what may be placed where), the compiler facade, the family, the
// ECO flags and the family's expert, and the driver FITCC_EXPERT that runs the fit.
//
// In this stand-in the caller builds the environment (fitcc_env_builder.h) before the plug-in
// runs (fitcc_fitter_plugin.h); FITCC_ENV::get_env() is that environment.  The driver's
// invoke_fitter runs a script of family-expert slots (by default slot 1; when it succeeds,
// placement and, when that succeeds, slots 3 and 4; slot 5 in any case) and returns whether
// slot 1 and the placement succeeded.  The default flow starts from the user's location
// assignments, not from the last fit's placement: every fit of the environment, a refit too,
// works from what the user assigned (the builder's assignments and the user-source locations
// added or set through the design outside a fit, less those a constraint set since removed; the
// constraints of the last fit's placements are dropped).
// Placement applies the director's constraints and places the design's units (a LUT with its
// register, a carry chain with its registers, a DDIO register group, each other atom alone),
// each whole or not at all.  A unit's binding constraints are its members' user locations,
// except that on a unit of several atoms only the user locations added or set through the design
// bind; the builder's locations there, and every location of another source, are preferences
// that rank a unit's places and never refuse one.  Besides the sites, each LAB keeps the
// family's LAB-wide limits, the rule the family's plug-in registers for the fit
// (fitcc_lab_rule.h), asked by the placement whenever it puts a unit in a LAB and by the family's
// check after the fit.  Every unit is placed by one complete search (preferences only order a
// unit's places), so that any set of binding locations that some legal layout holds (sites,
// chain layouts, DDIO groups whole, every LAB within the rule's limits, and every other atom
// placed too) fits, whatever order they were given in; units whose places share no LAB are
// searched apart, and the search's work is bounded.  A successful placement places every atom
// whose type the device has an element for, and is checked whole before the fit answers.  The
// placement's contract, with its errors, is fitcc_placement.h (inside the library); in short:
// A user location with a negative coordinate or a sub-location below -1 is refused (298001,
// naming the atom, the location and the sub-location) before the family's flow runs, so that no
// placement takes it for the partial location it resembles; so is an exact user location of an
// atom other than a pin (the family's I/O placements check the pins') that the device lacks
// (298001) or whose site cannot hold the atom (298002), and a partial location or region of any
// atom with no location of the device inside (298001; only a region's bounds of -1 are open).
// The placement refuses a binding location the device does not have (298001), one none of whose
// locations can take the atom in its mode (298002), one from which the rest of the atom's unit
// has no place (298004, naming the member left without one, or the member whose binding location
// the layout does not hold and the one that led the unit there, or the LAB limit the unit alone
// breaks there), and, when no layout holds every binding location, the unit left without a place
// (298003, naming it and its location with the node that takes it at that node's own location,
// or with each node whose unit's places it needs and that node's location, with the unit's other
// binding locations, or with the nodes with which its LAB would break the rule's limit and that
// limit), a search abandoned when its work ran out (298006, naming the units it was searching
// with their binding locations), a unit without a binding location that no layout holds beside
// the others (298008, naming it), and a placement that ran out of memory (298007).  A refused
// placement places nothing and fails the fit.  Warning 298005 names each member of a unit placed
// for a binding location whose location of another source the unit did not keep.
//
// Operations that only have to be called are recorded (pemberlyn_test.h) under their class.
#pragma once

#include "fitcc_msgr.h"
#include "fitcc_placement_director.h"
#include "fmain_constraint.h"
#include "fmain_env.h"

#include "cdb_atom_netlist.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BPM_BOUNDARY_PORT_MANAGER;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class CUT_ATOM_IO;
class FITCC_DESIGN;
class FITCC_DEVICE;
class FITCC_ENV;
class FITCC_FAMILY_EXPERT;
class FSAC_ATOM_DUP_UTILITY;
class FSAC_CLOCK_REGION_CHECKER;
class FSYN_EXPERT_INTERFACE;
class HDB_INSTANCE_NAME;

using FITCC_DEVICE_FACTORY_FN = FITCC_DEVICE* (*)(FITCC_ENV* env);

// The design of the fit: the atom netlist and the location constraint of every atom.
class HALVARDT_EXPORT FITCC_DESIGN
{
public:
    explicit FITCC_DESIGN(CDB_ATOM_NETLIST* netlist);
    ~FITCC_DESIGN();
    FITCC_DESIGN(const FITCC_DESIGN&) = delete;
    FITCC_DESIGN& operator=(const FITCC_DESIGN&) = delete;

    CDB_ATOM_NETLIST* get_netlist() const { return m_netlist; }
    int get_max_atom_id(bool hierarchical) const;
    CDB_ATOM_NODE* get_cdb_atom_node(int atom_id) const;
    // The atom's constraint: floating when it has none (never null).
    const FMAIN_LOCATION_CONSTRAINT* get_atom_location_constraint(int atom_id) const;
    // Sets the locked constraint of that source (the effective one of `constraint`).  Outside a
    // fit, one of the user's source (0x2000) is a user location assignment: every later fit, a
    // refit too, starts from it (fitcc_env.h).  The user's location is never replaced by one of
    // another source: such a location that lies outside the atom's user assignment is refused
    // (false), and a user assignment drops the atom's locations of other sources that lie
    // outside it; either way warning 298005 names the atom and both locations.
    bool add_atom_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                      const FMAIN_CONSTRAINT_SOURCE* source);
    // Whether the atom's user location binds a unit of several atoms: one the user assigned
    // through the design (add_ or set_atom_location_constraint) outside a fit since the
    // environment was installed, and still its user location; not the builder's, nor one a fit
    // carried to it.
    bool user_location_binds(int atom_id) const;
    // By atom id: whether the atom has a user location that binds the placement (a lone atom's
    // always; a member's of a unit of several atoms when user_location_binds).  The other user
    // locations are preferences: checks made before the placement count only the binding ones.
    std::vector<char> get_binding_user_locations() const;
    // The registers of one DDIO register group, which the placement keeps in one LAB (the one
    // its DDIO placement chose when that has room), for the fit that runs; a fit forgets the
    // groups of the one before.
    void add_ddio_register_group(const std::vector<int>& atom_ids);
    const std::vector<std::vector<int>>& get_ddio_register_groups() const { return m_ddio_register_groups; }
    // Notes, before a fit adds it, that the user-source location it gives the atom is carried
    // from the user location of another atom (as along a carry chain): warning 298005 about the
    // atom then names that atom and its location.  It holds until the next fit starts.
    void note_user_location_carried_from(int atom_id, int origin_atom_id);
    // Sets the atom's whole constraint as given, less the locations of other sources that lie
    // outside its locked constraint of the user's source: those are dropped with warning 298005
    // each, as add_atom_location_constraint drops them.  Outside a fit the user's assignment follows it
    // as it follows add_atom_location_constraint: a locked constraint of the user's source is the
    // atom's user location assignment, made now (a new location binds its unit as one added
    // through add_atom_location_constraint does), and a constraint without one removes the
    // atom's user assignment from every later fit.
    void set_atom_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT& constraint);
    // Adds a new atom (owned by the netlist from now on) and returns it.
    CDB_ATOM_NODE* insert_atom(CDB_ATOM_NODE* atom, bool keep_location);
    // Removes the atom, its connections and its constraint.
    void delete_atom(CDB_ATOM_NODE* atom, bool remove_connections);
    // The atom's instance name, "<atom N>" when it has none.
    std::string get_atom_name(const CDB_ATOM_NODE* atom) const;
    // A name "<base>~<suffix>" (with "~<n>" appended until it is unused) that no atom and no
    // earlier such name carries; the caller owns it.  An atom's name counts from the first call
    // after the atom was added (renaming it later is not seen).
    HDB_INSTANCE_NAME* create_unique_synthesized_name(const HDB_INSTANCE_NAME& base, const char* suffix,
                                                      bool synthesized);

    // The family's logic-cell atom utility (not owned).
    void set_lcell_atom_util(class FITCC_LCELL_ATOM_UTIL* util) { m_lcell_atom_util = util; }
    FITCC_LCELL_ATOM_UTIL* get_lcell_atom_util() const { return m_lcell_atom_util; }

private:
    friend class FITCC_ENV;
    friend class FITCC_ENV_BUILDER;
    friend class FITCC_EXPERT;
    // Every atom's constraint is its user assignment again (none: floating), and no DDIO
    // register group is known.
    void restart_from_user_locations();
    void post_user_location_kept(int atom_id, const FMAIN_LOCKED_CONSTRAINT& other, const FMAIN_CONSTRAINT_SOURCE& source,
                                 const FMAIN_LOCKED_CONSTRAINT& user) const;

    CDB_ATOM_NETLIST* m_netlist;
    std::map<int, FMAIN_LOCATION_CONSTRAINT> m_constraints;
    std::uint64_t m_serial = 0;  // counts the user's location assignments
    // The user's location assignments made outside a fit (the last of an atom), with when.
    std::map<int, std::pair<std::uint64_t, FMAIN_LOCKED_CONSTRAINT>> m_user_locations;
    bool m_in_fit = false;
    std::uint64_t m_installed_serial = 0;  // the user locations made up to this one are the builder's
    std::vector<std::vector<int>> m_ddio_register_groups;
    std::map<int, int> m_carried_from;  // by atom: the atom whose user location the fit carried to it
    int m_carrying = -1;                 // the atom noted last, until its user location is added
    std::unordered_set<std::string> m_used_names;  // atoms' names and the names handed out
    int m_named_up_to = -1;                          // atoms up to this id are in m_used_names
    FITCC_LCELL_ATOM_UTIL* m_lcell_atom_util = nullptr;
};

// One location of the device grid.
struct FITCC_DEVICE_LOCATION
{
    int x;
    int y;
    int z;
    DEV_ELEMENT_ENUM element;
};

// The device of the fit: its grid of locations (a location index numbers them in the order
// they were added) and which WYSIWYG types, in which modes, are legal where.
class HALVARDT_EXPORT FITCC_DEVICE
{
public:
    FITCC_DEVICE();
    virtual ~FITCC_DEVICE();
    FITCC_DEVICE(const FITCC_DEVICE&) = delete;
    FITCC_DEVICE& operator=(const FITCC_DEVICE&) = delete;

    bool can_atom_type_be_placed_at_location(CDB_ATOM_TYPE type, int x, int y, int z) const;
    bool can_atom_type_and_mode_be_placed_at_location(CDB_ATOM_TYPE type, DEV_PHYS_IMPL_ENUM mode, int x, int y,
                                                      int z) const;
    // The element that holds atoms of the type; 0 when the device has none.
    DEV_ELEMENT_ENUM get_element_enum(CDB_ATOM_TYPE type) const;
    // The coordinate (a DEV_LOCATION_ENUM value) that numbers sub-locations; 15 unless set.
    int get_third_coordinate_enum() const { return m_third_coordinate; }
    // The placement grid's width and height: the die's grid when the builder gave it
    // (set_grid), and always beyond every location added.
    int get_nx() const { return m_nx; }
    int get_ny() const { return m_ny; }
    int get_num_sub_locations(int x, int y) const;
    // The element at (x, y, z); 0 when there is no such location.
    DEV_ELEMENT_ENUM get_sub_location_type(int x, int y, int z) const;
    // Location index of (x, y, z), -1 when there is none; and back (false for a bad index).
    int get_location_index(int x, int y, int z) const;
    bool get_location(int location_index, int& x, int& y, int& z) const;
    size_t get_location_count() const { return m_locations.size(); }

    // Building (fitcc_env_builder.h).
    int add_location(int x, int y, int z, DEV_ELEMENT_ENUM element);
    // Atoms of the type may go to (x, y, z) in any mode (mode -1) or in that mode.
    void allow(CDB_ATOM_TYPE type, int mode, int x, int y, int z);
    void set_element_of_type(CDB_ATOM_TYPE type, DEV_ELEMENT_ENUM element) { m_elements[type] = element; }
    void set_third_coordinate_enum(int coordinate) { m_third_coordinate = coordinate; }
    // The die's placement grid (x 0 .. nx - 1, y 0 .. ny - 1), whose edge columns and rows may
    // hold no location; false, changing nothing, for a size below 1 or beyond the grid's limit
    // of 2^18.
    bool set_grid(int nx, int ny);

private:
    std::vector<FITCC_DEVICE_LOCATION> m_locations;
    // One site (x, y, z): its location index (-1 when only legality was given for it) and the
    // atom types allowed there with their modes.
    struct SLOT
    {
        int index = -1;
        std::vector<std::pair<int, std::vector<int>>> legal;
    };
    // A column (x, y): its sites by z, and the number of locations among them.
    struct COLUMN
    {
        std::vector<SLOT> slots;
        int location_count = 0;
    };
    const SLOT* find_slot(int x, int y, int z) const;
    const COLUMN* find_column(int x, int y) const;
    SLOT& make_slot(int x, int y, int z);

    // Columns keyed by x and y packed into one number; a grid has far fewer columns than sites,
    // so the look-ups of the checks stay in cache.  Looked up through a table of the grid (x * ny
    // + y) once the grid is built, while the table stays within a few times the columns.
    std::unordered_map<std::uint64_t, COLUMN> m_columns;
    mutable std::vector<const COLUMN*> m_column_table;
    mutable bool m_column_table_current = false;
    std::map<int, DEV_ELEMENT_ENUM> m_elements;
    int m_third_coordinate = 15;
    int m_nx = 0;
    int m_ny = 0;
    FMAIN_LIVE_OBJECT m_live{"FITCC_DEVICE"};
};

// The post-fit placement, read from the atoms' location indexes; every placed atom also
// gets a constraint of the placement's source at its location.
class HALVARDT_EXPORT FITCC_WORKING_PLACEMENT
{
public:
    FITCC_WORKING_PLACEMENT(FITCC_ENV* env, const FMAIN_CONSTRAINT_SOURCE& source);
    ~FITCC_WORKING_PLACEMENT();
    FITCC_WORKING_PLACEMENT(const FITCC_WORKING_PLACEMENT&) = delete;
    FITCC_WORKING_PLACEMENT& operator=(const FITCC_WORKING_PLACEMENT&) = delete;

    // Reads every atom's location; atoms without one (or with an index the device lacks) stay
    // unplaced.
    void load_post_fitter_placement();
    // The id of the atom at (x, y, z); -1 when the location is empty.
    int get_atom_at_loc(int x, int y, int z) const;
    const FMAIN_LOCATION_CONSTRAINT* get_location_constraint(int atom_id) const;

private:
    FITCC_ENV* m_env;
    FMAIN_CONSTRAINT_SOURCE m_source;
    std::vector<int> m_atom_at;       // atom id by location index, -1: empty
    std::vector<int> m_location_of;   // location index by atom id, -1: unplaced
    mutable std::map<int, FMAIN_LOCATION_CONSTRAINT> m_constraints;  // made when asked for
    FMAIN_LIVE_OBJECT m_live{"FITCC_WORKING_PLACEMENT"};
};

class HALVARDT_EXPORT FITCC_ECO
{
public:
    bool is_eco_compile() const { return m_eco_compile; }
    bool eco_skip_vpr() const { return m_skip_vpr; }
    void set(bool eco_compile, bool skip_vpr)
    {
        m_eco_compile = eco_compile;
        m_skip_vpr = skip_vpr;
    }

private:
    bool m_eco_compile = false;
    bool m_skip_vpr = false;
};

// Hints of the register packer for the placer.
class HALVARDT_EXPORT FITCC_REGISTER_PACKING_HINTS_FOR_VPR
{
private:
    FMAIN_LIVE_OBJECT m_live{"FITCC_REGISTER_PACKING_HINTS_FOR_VPR"};
};

// The netlist reuse utility of an incremental compile.
class HALVARDT_EXPORT FITCC_NETLIST_REUSE_UTILITY
{
public:
    bool create_postfit_rcf();  // recorded
    // Whether the compile reuses the whole netlist unchanged (recorded, default false), and
    // the atoms that such a compile hides from the fit (recorded).
    bool is_empty_flow_enabled();
    void determine_hide_set(FITCC_MSGR* msgr);
};

// Logic-cell atoms of the family: made by the family's utility.
class HALVARDT_EXPORT FITCC_LCELL_ATOM_UTIL
{
public:
    FITCC_LCELL_ATOM_UTIL();
    // Slot 1 (slot 0 in the family's order is the destructor).
    virtual ~FITCC_LCELL_ATOM_UTIL();
    // Slot 2: a fresh logic cell, not in any netlist yet.  The base makes none.
    virtual CDB_ATOM_NODE* create_lcell_atom();

    FITCC_LCELL_ATOM_UTIL(const FITCC_LCELL_ATOM_UTIL&) = delete;
    FITCC_LCELL_ATOM_UTIL& operator=(const FITCC_LCELL_ATOM_UTIL&) = delete;

private:
    FMAIN_LIVE_OBJECT m_live{"FITCC_LCELL_ATOM_UTIL"};
};

// What the clock-region checker asks the family.
class HALVARDT_EXPORT FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL
{
public:
    FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL();
    // Slot 1.
    virtual ~FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL();
    // Slot 2: every input counts unless the family says otherwise.
    virtual bool counts_as_clock_usage(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port) const;
    // Slot 3: the clock resources held back for atoms not placed yet (the base holds none).
    virtual int get_tentative_reservations(const CDB_ATOM_NODE* atom) const;

    static void set_atom_util(FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL* util);
    static FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL* get_atom_util();

    FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL(const FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL&) = delete;
    FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL& operator=(const FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL&) = delete;

private:
    FMAIN_LIVE_OBJECT m_live{"FITCC_CLOCK_REGION_CHECKER_ATOM_UTIL"};
};

// Assignment checks of the fitter; single instances, recorded.
class HALVARDT_EXPORT FITCC_FSDA_UTILITY
{
public:
    static FITCC_FSDA_UTILITY* get_instance(bool create);
    bool check_all_assignments(bool report);
    bool is_fsda_atom(int atom_id) const;
    // Whether the utility follows the DDIO placement (recorded, default false), and the atoms
    // of one DDIO cell group handed to it with the director that places them (recorded with
    // the atom ids).
    bool is_ddio_tracking_enabled() const;
    void add_ddio_cell_group(const std::vector<CDB_ATOM_NODE*>& atoms, bool input, FITCC_PLACEMENT_DIRECTOR* director);
};

class HALVARDT_EXPORT FITCC_STRICT_PRESERVATION_UTILITY
{
public:
    enum DIRECTION
    {
        INPUT = 0,
        OUTPUT = 1
    };
    static FITCC_STRICT_PRESERVATION_UTILITY* get_instance();
    bool check_all_assignments();
    bool insert_boundary_logic(DIRECTION direction);
    void finish_boundary_logic();
    // The boundary logic of the fitted netlist (after finish_boundary_logic).
    void apply_post_fit_boundary_logic();
};

// The power data utility of the fitter.
class HALVARDT_EXPORT FITCC_PDC_UTILITY : public FMAIN_PDC_UTILITY
{
public:
    explicit FITCC_PDC_UTILITY(FITCC_ENV* env) : m_env(env) {}

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
};

// One change of the netlist, for the fit's report of netlist modifications.
class HALVARDT_EXPORT FITCC_RDB_NETLIST_MOD
{
public:
    FITCC_RDB_NETLIST_MOD(const std::string& name, CDB_ATOM_TYPE wysiwyg_type, int action, int table_list, int reason)
        : m_name(name), m_wysiwyg_type(wysiwyg_type), m_action(action), m_table_list(table_list), m_reason(reason)
    {
    }
    void set_output_port(DB_OUTPUT_PORT_TYPE port) { m_output_port = port; }
    const std::string& get_name() const { return m_name; }
    CDB_ATOM_TYPE get_wysiwyg_type() const { return m_wysiwyg_type; }
    int get_action() const { return m_action; }
    int get_table_list() const { return m_table_list; }
    int get_reason() const { return m_reason; }
    DB_OUTPUT_PORT_TYPE get_output_port() const { return m_output_port; }

private:
    std::string m_name;
    CDB_ATOM_TYPE m_wysiwyg_type;
    int m_action;
    int m_table_list;
    int m_reason;
    DB_OUTPUT_PORT_TYPE m_output_port = DB_MAX_OUTPUT_PORT_TYPE;
};

// The netlist modifications of a step, in the order they were made (owned).
class HALVARDT_EXPORT FITCC_RDB_TABLE
{
public:
    void add_netlist_modification(FITCC_RDB_NETLIST_MOD* modification)
    {
        if (modification != nullptr)
            m_modifications.emplace_back(modification);
    }
    const std::vector<std::unique_ptr<FITCC_RDB_NETLIST_MOD>>& get_modifications() const { return m_modifications; }

private:
    std::vector<std::unique_ptr<FITCC_RDB_NETLIST_MOD>> m_modifications;
};

class HALVARDT_EXPORT FITCC_ENV
{
public:
    // The environment of the running fit; a fatal internal error when there is none.
    static FITCC_ENV* get_env();
    static bool has_env();

    FITCC_DESIGN* get_design() const { return m_design.get(); }
    FITCC_DEVICE* get_device() const { return m_device.get(); }
    CDB_ATOM_NETLIST* get_atom_netlist() const { return m_design->get_netlist(); }
    CDB_CHIP_DB_ENTRY* get_chip_db_entry() const { return m_chip; }
    CMP_FACADE* get_cmp() const { return m_facade; }
    DEV_FAMILY_ENUM get_internal_family_code() const { return m_family; }
    // The family whose rules the fit's family follows; the family itself unless the builder
    // set another (fitcc_env_builder.h).
    DEV_FAMILY_ENUM get_base_family_code() const
    {
        return m_base_family != static_cast<DEV_FAMILY_ENUM>(0) ? m_base_family : m_family;
    }
    FITCC_ECO* get_eco() { return &m_eco; }
    FSYN_EXPERT_INTERFACE* get_fsyn_expert() const { return m_fsyn_expert; }
    FITCC_NETLIST_REUSE_UTILITY* get_netlist_reuse_utility() const { return m_netlist_reuse; }
    BPM_BOUNDARY_PORT_MANAGER* get_boundary_port_manager() const { return m_boundary_ports; }
    CUT_ATOM_IO* get_cut_atom_io() const { return m_cut_atom_io; }

    // Process-wide slots of the fit (not owned).
    static void set_fitcc_device_factory_fn(FITCC_DEVICE_FACTORY_FN fn);
    static FITCC_DEVICE_FACTORY_FN get_fitcc_device_factory_fn();
    static void set_family_expert(FITCC_FAMILY_EXPERT* expert);
    static FITCC_FAMILY_EXPERT* get_family_expert();
    static void set_atom_dup_util(FSAC_ATOM_DUP_UTILITY* util);
    static FSAC_ATOM_DUP_UTILITY* get_atom_dup_util();

    // The register packer's hints for the placer (owned by the environment).
    FITCC_REGISTER_PACKING_HINTS_FOR_VPR* get_register_packing_hints_for_vpr() const { return m_hints.get(); }
    void set_register_packing_hints_for_vpr(FITCC_REGISTER_PACKING_HINTS_FOR_VPR* hints) { m_hints.reset(hints); }
    void free_register_packing_hints_for_vpr() { m_hints.reset(); }

    // The clock-region checker of the environment, made by the provider that the fitter
    // library registers (none registered: none made).
    void alloc_and_load_clock_region_checker();
    void free_clock_region_checker();
    FSAC_CLOCK_REGION_CHECKER* get_clock_region_checker() const { return m_clock_region_checker; }
    using CLOCK_REGION_CHECKER_MAKER = FSAC_CLOCK_REGION_CHECKER* (*)(FITCC_ENV* env);
    using CLOCK_REGION_CHECKER_FREER = void (*)(FSAC_CLOCK_REGION_CHECKER* checker);
    static void register_clock_region_checker_provider(CLOCK_REGION_CHECKER_MAKER maker,
                                                       CLOCK_REGION_CHECKER_FREER freer);

    // Recorded.
    void report_fitter_status(int percent, int stage);
    void restore_early_fsyn_netlist();
    void clear_early_fsyn_did_something();

    ~FITCC_ENV();
    FITCC_ENV(const FITCC_ENV&) = delete;
    FITCC_ENV& operator=(const FITCC_ENV&) = delete;

private:
    friend class FITCC_ENV_BUILDER;
    friend class FITCC_EXPERT;
    FITCC_ENV() = default;
    // Back to what the fit was given: the design's constraints are the user's location
    // assignments again (the builder's and those added through the design since, outside a fit)
    // and no atom is placed, so that a fit never starts from the placement of the one before it.
    void start_from_user_assignments();

    // A default-flow fit has started on the design.
    bool m_fitted = false;

    std::unique_ptr<FITCC_DESIGN> m_design;
    std::unique_ptr<FITCC_DEVICE> m_device;
    CDB_CHIP_DB_ENTRY* m_chip = nullptr;
    CMP_FACADE* m_facade = nullptr;
    DEV_FAMILY_ENUM m_family = static_cast<DEV_FAMILY_ENUM>(0);
    DEV_FAMILY_ENUM m_base_family = static_cast<DEV_FAMILY_ENUM>(0);
    FITCC_ECO m_eco;
    FSYN_EXPERT_INTERFACE* m_fsyn_expert = nullptr;
    FITCC_NETLIST_REUSE_UTILITY* m_netlist_reuse = nullptr;
    BPM_BOUNDARY_PORT_MANAGER* m_boundary_ports = nullptr;
    CUT_ATOM_IO* m_cut_atom_io = nullptr;
    std::unique_ptr<FITCC_REGISTER_PACKING_HINTS_FOR_VPR> m_hints;
    FSAC_CLOCK_REGION_CHECKER* m_clock_region_checker = nullptr;
};

// Base of the family's expert.  Virtual operations in slot order; the defaults are recorded
// calls that answer true (slots 6 and 10: false) or do nothing; slot 8 calls slot 1.
class HALVARDT_EXPORT FITCC_FAMILY_EXPERT
{
public:
    FITCC_FAMILY_EXPERT();
    virtual ~FITCC_FAMILY_EXPERT();                             // 0
    virtual bool fitter_preparation();                          // 1
    virtual bool prepare_io_smart_recompile();                  // 2
    virtual void fitter_post_operations();                      // 3
    virtual void fitter_post_check();                           // 4
    virtual void release_family_utilities();                    // 5
    virtual bool family_supports_fast_fit();                    // 6
    virtual void check_and_fix_netlist();                       // 7
    virtual bool forward_to_fitter_preparation();               // 8
    virtual bool update_carry_chain_connections(int* changes);  // 9
    virtual bool constant_true_query();                         // 10
    virtual void report_io_rules();                             // 11
    virtual bool break_up_rams();                               // 12

    FITCC_FAMILY_EXPERT(const FITCC_FAMILY_EXPERT&) = delete;
    FITCC_FAMILY_EXPERT& operator=(const FITCC_FAMILY_EXPERT&) = delete;
};

// The fitter driver of one fit.
class HALVARDT_EXPORT FITCC_EXPERT
{
public:
    // The environment must have been built for this fit (fitcc_env_builder.h).
    FITCC_EXPERT(CMP_FACADE* facade, int mode);
    ~FITCC_EXPERT();
    FITCC_EXPERT(const FITCC_EXPERT&) = delete;
    FITCC_EXPERT& operator=(const FITCC_EXPERT&) = delete;

    // Runs the fit through the installed family expert (none: an internal error).
    bool invoke_fitter();

private:
    [[maybe_unused]] CMP_FACADE* m_facade;  // the compilation it fits
    [[maybe_unused]] int m_mode;  // how the fit was asked for
    FMAIN_LIVE_OBJECT m_live{"FITCC_EXPERT"};
};
