// Legality of the family's logic cells, before and after the fit, and the traced netlist check.
//
// FHULM_CHECK_LCELL_LEGALITY_OP collects the logic-cell atoms (combinational atoms, and
// registers in LAB mode) with their locations, sorts them once by location and walks the list:
//   - before the fit it only looks for atoms whose binding user locations
//     (FITCC_DESIGN::get_binding_user_locations) name one and the same exact location, reports each such location (error 165002 with one sub-message per atom, in atom
//     id order) and answers false;
//   - after the fit it also checks the pair of each logic-cell location (the combinational atom
//     at the even position, the register at the odd one): an illegal pair is an internal error
//     of the fit, which stops the compile after its trace (and a netlist dump when
//     "fhulm_dump_illegal_ale_netlist" is on).  A non-fatal internal error before the fatal one
//     names the cell, its atoms and the rules they break, since the traces that say so go to a
//     debug channel the user may not have on.
// FHULM_PREFIT_NETLIST_CHECK_OP runs the framework's connectivity check with traces.
//
// Both are made on the fit's environment for one call.
#pragma once

#include <string>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class DEV_DIE_INFO;
class FITCC_DESIGN;
class FITCC_ENV;

// One logic-cell atom with a usable location.
struct LCELL_LOCATION_ENTRY
{
    int x;
    int y;
    int z;  // the sub-location
    int atom_id;
};

class FHULM_CHECK_LCELL_LEGALITY_OP
{
public:
    explicit FHULM_CHECK_LCELL_LEGALITY_OP(FITCC_ENV* env);
    FHULM_CHECK_LCELL_LEGALITY_OP(const FHULM_CHECK_LCELL_LEGALITY_OP&) = delete;
    FHULM_CHECK_LCELL_LEGALITY_OP& operator=(const FHULM_CHECK_LCELL_LEGALITY_OP&) = delete;

    // False when atoms share a location.
    bool check_netlist_lcells_prefit();
    // False when atoms share a location; an illegal pair does not return.
    bool check_netlist_lcells_postfit();

    // Whether the register may take the register position of a logic element beside `comb`,
    // by the register's own rules of is_legal_lcell_pair (a register of another mode than LAB
    // is no logic cell of the check's and passes): a register in LAB mode whose data
    // comes from `comb`, from another register in LAB mode or from nothing, or whose synchronous
    // load is tied high (the data then enters through the load path).  With `any_comb` the comb
    // beside is not known yet: data from any combinational atom passes (it may be the one
    // beside).  False, with `why` (when given) saying which rule it breaks.  The family's LAB
    // rule asks it for every register it finds in a register position, so the placement never
    // puts a register where the post-fit check would refuse it alone.
    static bool register_may_take_a_logic_element(const CDB_ATOM_NODE* ff, const CDB_ATOM_NODE* comb, bool any_comb,
                                                  std::string* why = nullptr);

private:
    void build_lcell_location_list(bool placed);
    bool make_lcell_location_entry(const CDB_ATOM_NODE* atom, bool placed, LCELL_LOCATION_ENTRY& entry) const;
    bool can_place_lcell_atom_at(const CDB_ATOM_NODE* atom, int x, int y, int z) const;
    void sort_lcell_location_list();
    bool check_duplicate_locations();
    void report_same_location_atoms(const std::vector<int>& atom_ids, class FITCC_MSGR& msgr) const;
    bool check_placed_lcell_groups();
    // Each rule the pair breaks goes to `reasons` (when given), with the atoms it concerns.
    bool is_legal_lcell_pair(const CDB_ATOM_NODE* comb, const CDB_ATOM_NODE* ff,
                             std::vector<std::string>* reasons = nullptr) const;
    // The non-fatal internal error before the illegal pair's fatal one: the cell's location, its
    // two atoms by name and id, and the rules they break.
    void report_illegal_lcell(int x, int y, int ulz, const CDB_ATOM_NODE* comb, const CDB_ATOM_NODE* ff,
                              const std::vector<std::string>& reasons) const;
    static bool iterm_is_effectively_vcc(const CDB_ATOM_ITERM* iterm);
    static bool iterms_share_source(const CDB_ATOM_ITERM* first, const CDB_ATOM_ITERM* second);

    FITCC_ENV* m_env;
    FITCC_DESIGN* m_design;
    const DEV_DIE_INFO* m_die_info;
    std::vector<LCELL_LOCATION_ENTRY> m_entries;
};

class FHULM_PREFIT_NETLIST_CHECK_OP
{
public:
    explicit FHULM_PREFIT_NETLIST_CHECK_OP(FITCC_ENV* env);
    FHULM_PREFIT_NETLIST_CHECK_OP(const FHULM_PREFIT_NETLIST_CHECK_OP&) = delete;
    FHULM_PREFIT_NETLIST_CHECK_OP& operator=(const FHULM_PREFIT_NETLIST_CHECK_OP&) = delete;

    // The answer of the framework's netlist check.
    bool work();

private:
    FITCC_ENV* m_env;
};
