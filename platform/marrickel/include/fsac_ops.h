// The fitter library's operations, utilities and managers (FSAC_).
//
// Operations are constructed on the fitter environment, run (work and the like) and destroyed.
// Those whose working no family step relies on are recorded calls (pemberlyn_test.h): each
// logs (class, operation, arguments), answers the next scripted value of its (class,
// operation) or true, and hands scripted messages to the messenger it was given (or posts
// them).  The ones a family relies on behave:
//   - FSAC_GND_LCELL_MANAGER makes one real ground logic cell (and deletes it again);
//   - FSAC_CHAIN_LOC_PROPAGATE_OP walks carry chains through its slots 0 and 1 and spreads a
//     user's location assignment over the chain: those that bind it (assigned through the
//     design, FITCC_DESIGN::user_location_binds), else the builder's, which are preferences
//     and never refused; binding locations that no layout of the chain holds together fail it
//     (299001, naming the cell and the location it cannot share a layout with);
//   - FSAC_NETLIST_CHECK_OP::netlist_is_ok checks that every connection's two ends agree;
//   - FSAC_CLOCK_REGION_CHECKER refuses locations by script and keeps temporary constraints.
// Every object counts as a live object while it exists.
#pragma once

#include "fitcc_env.h"
#include "fmain_env.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#define MARRICKEL_EXPORT __attribute__((visibility("default")))

class CUT_ATOM_IO;

// Plain operations: constructor (environment, ...), work (...) -> bool.
#define FSAC_RECORDED_OP(NAME)                                       \
    class MARRICKEL_EXPORT NAME                                      \
    {                                                                \
    public:                                                          \
        explicit NAME(FITCC_ENV* env);                               \
        bool work();                                                 \
        NAME(const NAME&) = delete;                                  \
        NAME& operator=(const NAME&) = delete;                       \
                                                                     \
    private:                                                         \
        FITCC_ENV* m_env;                                            \
        FMAIN_LIVE_OBJECT m_live{#NAME};                             \
    };
FSAC_RECORDED_OP(FSAC_PRE_FIT_NETLIST_ADJUST_OP)
FSAC_RECORDED_OP(FSAC_JTAG_PLACE_OP)
FSAC_RECORDED_OP(FSAC_CONFIG_PLACE_OP)
FSAC_RECORDED_OP(FSAC_CLKBUF_MERGE_OP)
FSAC_RECORDED_OP(FSAC_MAC_WIDTH_ADJUST)
FSAC_RECORDED_OP(FSAC_PLL_FIXED_DELAY_CHAIN_OP)
FSAC_RECORDED_OP(FSAC_USER_GLOBAL_OP)
FSAC_RECORDED_OP(FSAC_AUTO_GLOBAL_OP)
FSAC_RECORDED_OP(FSAC_PLACE_PIN_OP)
FSAC_RECORDED_OP(FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP)
FSAC_RECORDED_OP(FSAC_RAM_BREAKUP_OP)
FSAC_RECORDED_OP(FSAC_GLOBAL_ASGN_OP)
FSAC_RECORDED_OP(FSAC_GLOBAL_ASGN_CHECK_OP)
FSAC_RECORDED_OP(FSAC_PLL_DELAY_CHAIN_OP)
#undef FSAC_RECORDED_OP

class MARRICKEL_EXPORT FSAC_DEVICE_OPT_OP
{
public:
    explicit FSAC_DEVICE_OPT_OP(FITCC_ENV* env);
    bool work();
    bool reserve_configure_as_input_pins();

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_DEVICE_OPT_OP"};
};

class MARRICKEL_EXPORT FSAC_PIN_ASSIGNMENT_CHECK
{
public:
    FSAC_PIN_ASSIGNMENT_CHECK(FITCC_ENV* env, CUT_ATOM_IO* cut);
    bool work();

private:
    FITCC_ENV* m_env;
    CUT_ATOM_IO* m_cut;
    FMAIN_LIVE_OBJECT m_live{"FSAC_PIN_ASSIGNMENT_CHECK"};
};

class MARRICKEL_EXPORT FSAC_MAC_LOCATION_CHECK
{
public:
    // `pass` names the check in the log ("first", "last", "post_check").
    FSAC_MAC_LOCATION_CHECK(FITCC_ENV* env, const char* pass);
    bool work();
    void set_do_check_only(bool on) { m_check_only = on; }
    void set_dump_debug_only(bool on) { m_dump_debug_only = on; }
    void set_abort_on_error(bool on) { m_abort_on_error = on; }

private:
    FITCC_ENV* m_env;
    std::string m_pass;
    bool m_check_only = false;
    bool m_dump_debug_only = false;
    bool m_abort_on_error = false;
    FMAIN_LIVE_OBJECT m_live{"FSAC_MAC_LOCATION_CHECK"};
};

class MARRICKEL_EXPORT FSAC_RAM_LOCATION_CHECK
{
public:
    FSAC_RAM_LOCATION_CHECK(FITCC_ENV* env, bool post_fit);
    bool work();

private:
    FITCC_ENV* m_env;
    bool m_post_fit;
    FMAIN_LIVE_OBJECT m_live{"FSAC_RAM_LOCATION_CHECK"};
};

// Steps of the delay-chain operation.
enum FSAC_DELAY_CHAIN_STEP : int
{
    READ_USER_INFO_NO_MSG = 0,
    READ_USER_INFO_WITH_MSG = 1,
    VALIDATE_CHAIN_INFO = 2,
    VALIDATE_TO_OTHER_ASSIGNMENT = 3,
    FIX_DELAY_CHAIN = 4,
    REPORT_DELAY_CHAIN = 5,
    CLEAR_DELAY_CHAIN = 6,
    AUTO_DELAY_CHAIN = 7
};

class MARRICKEL_EXPORT FSAC_DELAY_CHAIN_OP
{
public:
    explicit FSAC_DELAY_CHAIN_OP(FITCC_ENV* env);
    bool work(FSAC_DELAY_CHAIN_STEP step);

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_DELAY_CHAIN_OP"};
};

class MARRICKEL_EXPORT FSAC_PLL_MERGE_OP
{
public:
    explicit FSAC_PLL_MERGE_OP(FITCC_ENV* env);
    bool work();
    bool merge_pll_clocks_marked_for_forced_merge();

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_PLL_MERGE_OP"};
};

class MARRICKEL_EXPORT FSAC_PLL_PLACER
{
public:
    FSAC_PLL_PLACER(FITCC_ENV* env, FITCC_MSGR* msgr);
    bool work();

private:
    FITCC_ENV* m_env;
    FITCC_MSGR* m_msgr;
    FMAIN_LIVE_OBJECT m_live{"FSAC_PLL_PLACER"};
};

class MARRICKEL_EXPORT FSAC_PLL_COUNTER_REMAP_LUT_OP
{
public:
    explicit FSAC_PLL_COUNTER_REMAP_LUT_OP(FITCC_ENV* env);
    void collect_plls();
    bool configure_all_plls();

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_PLL_COUNTER_REMAP_LUT_OP"};
};

class MARRICKEL_EXPORT FSAC_FF_POWER_UP_OP
{
public:
    explicit FSAC_FF_POWER_UP_OP(FITCC_ENV* env);
    bool work(int step);

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_FF_POWER_UP_OP"};
};

class MARRICKEL_EXPORT FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP
{
public:
    explicit FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP(FITCC_ENV* env);
    bool work(FITCC_MSGR* msgr);

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP"};
};

class MARRICKEL_EXPORT FSAC_TRACEPICKER_OP
{
public:
    explicit FSAC_TRACEPICKER_OP(FITCC_ENV* env);
    bool work(bool report);

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_TRACEPICKER_OP"};
};

class MARRICKEL_EXPORT FSAC_POST_FIT_GLOBAL_CHECKER_OP
{
public:
    // `pattern`: the logic-cell clear connection pattern (1: LCELL_CLEAR_CONNECTION_PATTERN).
    FSAC_POST_FIT_GLOBAL_CHECKER_OP(FITCC_ENV* env, int pattern);
    bool work();

private:
    FITCC_ENV* m_env;
    int m_pattern;
    FMAIN_LIVE_OBJECT m_live{"FSAC_POST_FIT_GLOBAL_CHECKER_OP"};
};

// Register-packing helpers and the DSP power optimisation (recorded).
class MARRICKEL_EXPORT FSAC_RP_UTIL
{
public:
    static void sweep_inverters_and_wire_luts_at_packable_boundaries();
    static void set_family_has_multipliers_instead_of_dsps(bool multipliers);
    static bool family_has_multipliers_instead_of_dsps();
};

class MARRICKEL_EXPORT FSAC_POWER_OPT_DSP
{
public:
    static void optimize_power_in_dsp_after_regpacking();
};

// The connectivity check of the netlist: every input knows the output that drives it, that
// output lists the input among its fan-outs, and both ends belong to atoms of the netlist.
class MARRICKEL_EXPORT FSAC_NETLIST_CHECK_OP
{
public:
    explicit FSAC_NETLIST_CHECK_OP(FITCC_ENV* env);
    // False with one error message per broken connection (posted).
    bool netlist_is_ok();

private:
    FITCC_ENV* m_env;
    FMAIN_LIVE_OBJECT m_live{"FSAC_NETLIST_CHECK_OP"};
};

// The clock-region checker of the environment (FITCC_ENV::alloc_and_load_clock_region_checker
// makes it).  may_add_atom_location_constraint answers by script (recorded, default true);
// accepted temporary constraints are kept until the atom's usage is loaded again.
class MARRICKEL_EXPORT FSAC_CLOCK_REGION_CHECKER
{
public:
    explicit FSAC_CLOCK_REGION_CHECKER(FITCC_ENV* env);
    ~FSAC_CLOCK_REGION_CHECKER();
    bool may_add_atom_location_constraint(const CDB_ATOM_NODE* atom, const FMAIN_LOCATION_CONSTRAINT& constraint,
                                          const FMAIN_CONSTRAINT_SOURCE& source);
    void add_temporary_atom_location_constraint(const CDB_ATOM_NODE* atom, const FMAIN_LOCATION_CONSTRAINT& constraint,
                                                const FMAIN_CONSTRAINT_SOURCE& source);
    // The atom's usage comes from the netlist again: its temporary constraint is dropped.
    void load_usage_for_all_iterms_on_atom(const CDB_ATOM_NODE* atom);
    void load_usage_for_all_oterms_on_atom(const CDB_ATOM_NODE* atom);
    // The temporary constraints by atom id.
    const std::map<int, FMAIN_LOCATION_CONSTRAINT>& get_temporary_constraints() const { return m_temporary; }

    FSAC_CLOCK_REGION_CHECKER(const FSAC_CLOCK_REGION_CHECKER&) = delete;
    FSAC_CLOCK_REGION_CHECKER& operator=(const FSAC_CLOCK_REGION_CHECKER&) = delete;

private:
    FITCC_ENV* m_env;
    std::map<int, FMAIN_LOCATION_CONSTRAINT> m_temporary;
    FMAIN_LIVE_OBJECT m_live{"FSAC_CLOCK_REGION_CHECKER"};
};

class MARRICKEL_EXPORT FSAC_CLOCK_REGION_CHECKER_OP
{
public:
    // Whether the environment's clock regions are legal (recorded; `report` in the log).
    static bool says_ok(FITCC_ENV* env, bool report);
};

// Utilities that the family installs in the environment.
class MARRICKEL_EXPORT FSAC_ATOM_DUP_UTILITY
{
private:
    FMAIN_LIVE_OBJECT m_live{"FSAC_ATOM_DUP_UTILITY"};
};

class MARRICKEL_EXPORT FSAC_DELAY_CHAIN_UTIL_BODY : public FMAIN_DELAY_CHAIN_UTIL
{
public:
    explicit FSAC_DELAY_CHAIN_UTIL_BODY(DEV_FAMILY_ENUM family) : m_family(family) {}
    DEV_FAMILY_ENUM get_family() const { return m_family; }

private:
    DEV_FAMILY_ENUM m_family;
};

class MARRICKEL_EXPORT FSAC_CLOCK_SKEW_UTIL : public FMAIN_CLOCK_SKEW_UTIL
{
public:
    explicit FSAC_CLOCK_SKEW_UTIL(FITCC_ENV* env) : m_env(env) {}

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
};

class MARRICKEL_EXPORT FSAC_RAM_PACKING_CHECK_BODY : public FMAIN_RAM_PACKER
{
public:
    explicit FSAC_RAM_PACKING_CHECK_BODY(FITCC_ENV* env) : m_env(env) {}

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
};

class MARRICKEL_EXPORT FSAC_MERGE_RAM_OP_BODY : public FMAIN_RAM_MERGER
{
public:
    FSAC_MERGE_RAM_OP_BODY(FITCC_ENV* env, bool merge) : m_env(env), m_merge(merge) {}

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    [[maybe_unused]] bool m_merge;  // whether the body was asked to merge
};

class MARRICKEL_EXPORT FSAC_GORSE_HULM_MERGE_RAM_OP_BODY : public FMAIN_RAM_MERGER
{
public:
    FSAC_GORSE_HULM_MERGE_RAM_OP_BODY(FITCC_ENV* env, bool merge) : m_env(env), m_merge(merge) {}

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    [[maybe_unused]] bool m_merge;  // whether the body was asked to merge
};

class MARRICKEL_EXPORT FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY : public FMAIN_DEVICE_MIGRATION_CONSTRAINTS_UTIL
{
public:
    explicit FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY(FITCC_ENV* env) : m_env(env) {}

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
};

class MARRICKEL_EXPORT FSAC_POST_FIT_NETLIST_ADJUST_OP : public FMAIN_POST_FIT_NETLIST_ADJUST_INTERFACE
{
public:
    explicit FSAC_POST_FIT_NETLIST_ADJUST_OP(FITCC_ENV* env) : m_env(env) {}

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
};

// The placer's clock-buffer utility, a single instance between get_instance and
// destroy_instance.
class MARRICKEL_EXPORT FSAC_VPR_CLKBUF_UTILITY : public FMAIN_VPR_CLKBUF_UTILITY
{
public:
    static FSAC_VPR_CLKBUF_UTILITY* get_instance();
    static void destroy_instance();
};

// The ground cell: one logic cell of the design whose combinational output (port 9) is low,
// made by find_or_create_gnd_lcell, serving every atom, deleted from the design with the
// manager.
class MARRICKEL_EXPORT FSAC_GND_LCELL_MANAGER : public FMAIN_GND_LCELL_MANAGER_INTERFACE
{
public:
    explicit FSAC_GND_LCELL_MANAGER(FITCC_ENV* env);
    ~FSAC_GND_LCELL_MANAGER() override;
    CDB_ATOM_NODE* get_gnd_lcell(int atom_id) const override;
    void find_or_create_gnd_lcell() override;
    void delete_gnd_lcell_if_not_used() override;

private:
    FITCC_ENV* m_env;
    int m_gnd_lcell_id = -1;
};

// Carry-chain location propagation.  Slot 0 tells a chain's first atom, slot 1 the atom after
// a given one.  work() walks every chain (a walk ends at a null atom, at an atom it visited
// before, or after as many steps as the netlist has atoms) and carries the user's location
// assignments of a chain to its atoms without one.  When an atom of the chain is assigned one
// exact location (the first such atom along the chain), the chain is laid out from there as the
// device's logic array runs a chain: each atom after it at the next sub-location of the LAB that
// holds the atom's element, then on at the first such sub-location of the LAB below (Y - 1),
// and each atom before it likewise backwards (the last such sub-location of the LAB above);
// every atom without an assignment gets its position, and one past the end of the device (or on
// a device that lacks its element) the LAB (x, y) of that exact location, so that the placement
// names the first atom without a site.  A layout that leaves the chain's first atom no position
// (the chain would have to start beyond the device) fails the operation, naming the atom of the
// exact location.  Otherwise (partial locations and regions only) nothing is carried: the
// placement lays the chain out where it fits among what else is placed, each user location
// holding its atom's position; the assignments are only checked against the first layout, the
// first assigned atom's sites tried in location order, that lays the whole chain out on the
// device with every assignment holding its atom's position, or, when none does, the one that
// holds the longest run of assignments from the chain's first.  Another atom's assignment must
// hold the position the layout gives it (past the layout's end, or without any layout: name the
// first assigned atom's LAB, or its region); one that does not fails the operation (an error
// each).
class MARRICKEL_EXPORT FSAC_CHAIN_LOC_PROPAGATE_OP
{
public:
    explicit FSAC_CHAIN_LOC_PROPAGATE_OP(FITCC_ENV* env);
    virtual bool is_chain_start(CDB_ATOM_NODE* atom) = 0;                  // 0
    virtual CDB_ATOM_NODE* get_next_chain_atom(CDB_ATOM_NODE* atom) = 0;   // 1
    virtual ~FSAC_CHAIN_LOC_PROPAGATE_OP();                                // 2
    bool work();

    FSAC_CHAIN_LOC_PROPAGATE_OP(const FSAC_CHAIN_LOC_PROPAGATE_OP&) = delete;
    FSAC_CHAIN_LOC_PROPAGATE_OP& operator=(const FSAC_CHAIN_LOC_PROPAGATE_OP&) = delete;

protected:
    FITCC_ENV* m_env;

private:
    // The position of each atom of the chain when the atom `from` is at the exact location
    // `at`; none for atoms past the device's end of the layout.
    std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>> lay_out_chain(const std::vector<CDB_ATOM_NODE*>& chain,
                                                                      std::size_t from,
                                                                      const FMAIN_LOCKED_CONSTRAINT& at) const;

    // The layout of a chain without an exact user location: true, with `positions`, for the
    // first that lays every atom out on the device with each user location holding its atom's
    // position (the anchor's sites tried in location order); false otherwise, with `positions`
    // the layout that holds the longest run of the user locations from the chain's first (none
    // when no column holds the chain or no site lies in the anchor's location).
    bool find_layout(const std::vector<CDB_ATOM_NODE*>& chain, std::size_t anchor_index,
                     const std::vector<const FMAIN_LOCKED_CONSTRAINT*>& assigned,
                     std::vector<std::optional<FMAIN_LOCKED_CONSTRAINT>>& positions) const;

    FMAIN_LIVE_OBJECT m_live{"FSAC_CHAIN_LOC_PROPAGATE_OP"};
};

// The family's device for the fitter (recorded; the environment's device answers the
// placement questions).
MARRICKEL_EXPORT FITCC_DEVICE* fsac_device_factory_fn(FITCC_ENV* env);
// The environment that the bins of the placement operations use.
MARRICKEL_EXPORT void fsac_bin_set_env(FITCC_ENV* env);
MARRICKEL_EXPORT FITCC_ENV* fsac_bin_get_env();
