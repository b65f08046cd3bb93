/*
 * Stands in front of the fitter's device-specific steps: a step notes its class, operation and
 * arguments through fitcc_record_call, and the integer that comes back, tested against zero,
 * becomes the step's result. The operation classes take the fitting environment in their
 * constructor, where it is asserted to be non-null, and are then run through work or a named
 * method. The clock-region checker also keeps temporary constraints by atom id, and it is handed
 * to the environment through a provider registered during static initialisation. Three values are
 * shared by the whole process: the current environment, the multiplier flag and the clock-buffer
 * utility instance.
 */
#include "fsac_ops.h"
#include "marrickel_internal_error.h"

namespace {

// Turns the recorder's integer answer into a step result: zero is false and a nonzero value is
// true. A step that passes no arguments or messenger records an empty string and a null messenger.
bool fsac_ops_recorded(const char* class_name, const char* operation, const std::string& arguments = "",
              FITCC_MSGR* msgr = nullptr)
{
    return fitcc_record_call(class_name, operation, arguments, msgr) != 0;
}

// Returns its argument so that the assertion can run inside a constructor's initialiser list,
// before the member is set.
FITCC_ENV* checked(FITCC_ENV* env)
{
    MARRICKEL_ASSERT(env != nullptr);
    return env;
}

// Borrowed pointer: it is replaced by fsac_bin_set_env and never deleted here. It stays null until
// the first such call.
FITCC_ENV* s_bin_env = nullptr;
bool s_family_has_multipliers = false;

}  // namespace

// Defines the constructor and work for steps that have no arguments of their own. The class name
// is turned into text with #NAME, so renaming a class also changes the name under which it is
// recorded.
#define FSAC_RECORDED_OP(NAME)                                        \
    NAME::NAME(FITCC_ENV* env) : m_env(checked(env)) {}               \
    bool NAME::work() { return fsac_ops_recorded(#NAME, "work"); }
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

FSAC_DEVICE_OPT_OP::FSAC_DEVICE_OPT_OP(FITCC_ENV* env) : m_env(checked(env)) {}
// Written out by hand because the class has a second operation, which the macro does not provide.
bool FSAC_DEVICE_OPT_OP::work() { return fsac_ops_recorded("FSAC_DEVICE_OPT_OP", "work"); }
bool FSAC_DEVICE_OPT_OP::reserve_configure_as_input_pins()
{
    return fsac_ops_recorded("FSAC_DEVICE_OPT_OP", "reserve_configure_as_input_pins");
}

// The utility may be null, unlike the environment, and work records which of the two cases
// applies.
FSAC_PIN_ASSIGNMENT_CHECK::FSAC_PIN_ASSIGNMENT_CHECK(FITCC_ENV* env, CUT_ATOM_IO* cut) : m_env(checked(env)), m_cut(cut) {}
bool FSAC_PIN_ASSIGNMENT_CHECK::work()
{
    return fsac_ops_recorded("FSAC_PIN_ASSIGNMENT_CHECK", "work", m_cut == nullptr ? "no I/O utility" : "I/O utility");
}

// A null pass name becomes an empty one, so the recorded arguments have text to show.
FSAC_MAC_LOCATION_CHECK::FSAC_MAC_LOCATION_CHECK(FITCC_ENV* env, const char* pass)
    : m_env(checked(env)), m_pass(pass == nullptr ? "" : pass)
{
}

// The three flags are read when work runs, so the values they hold at that moment are recorded,
// after the pass name and in this fixed order.
bool FSAC_MAC_LOCATION_CHECK::work()
{
    return fsac_ops_recorded("FSAC_MAC_LOCATION_CHECK", "work",
                    FMAIN_CALL_RECORDER::args({m_pass, FMAIN_CALL_RECORDER::arg(m_check_only),
                                               FMAIN_CALL_RECORDER::arg(m_dump_debug_only),
                                               FMAIN_CALL_RECORDER::arg(m_abort_on_error)}));
}

FSAC_RAM_LOCATION_CHECK::FSAC_RAM_LOCATION_CHECK(FITCC_ENV* env, bool post_fit) : m_env(checked(env)), m_post_fit(post_fit) {}
bool FSAC_RAM_LOCATION_CHECK::work()
{
    return fsac_ops_recorded("FSAC_RAM_LOCATION_CHECK", "work", FMAIN_CALL_RECORDER::arg(m_post_fit));
}

FSAC_DELAY_CHAIN_OP::FSAC_DELAY_CHAIN_OP(FITCC_ENV* env) : m_env(checked(env)) {}
// The step is recorded as its integer value, so renumbering the enumerators changes the recorded
// arguments.
bool FSAC_DELAY_CHAIN_OP::work(FSAC_DELAY_CHAIN_STEP step)
{
    return fsac_ops_recorded("FSAC_DELAY_CHAIN_OP", "work", FMAIN_CALL_RECORDER::arg(static_cast<int>(step)));
}

FSAC_PLL_MERGE_OP::FSAC_PLL_MERGE_OP(FITCC_ENV* env) : m_env(checked(env)) {}
bool FSAC_PLL_MERGE_OP::work() { return fsac_ops_recorded("FSAC_PLL_MERGE_OP", "work"); }
bool FSAC_PLL_MERGE_OP::merge_pll_clocks_marked_for_forced_merge()
{
    return fsac_ops_recorded("FSAC_PLL_MERGE_OP", "merge_pll_clocks_marked_for_forced_merge");
}

// The messenger is fixed at construction and may be null; work hands it on with the call.
FSAC_PLL_PLACER::FSAC_PLL_PLACER(FITCC_ENV* env, FITCC_MSGR* msgr) : m_env(checked(env)), m_msgr(msgr) {}
bool FSAC_PLL_PLACER::work() { return fsac_ops_recorded("FSAC_PLL_PLACER", "work", "", m_msgr); }

FSAC_PLL_COUNTER_REMAP_LUT_OP::FSAC_PLL_COUNTER_REMAP_LUT_OP(FITCC_ENV* env) : m_env(checked(env)) {}
// The recorder's answer is dropped here, so a caller learns of a failure only from
// configure_all_plls.
void FSAC_PLL_COUNTER_REMAP_LUT_OP::collect_plls() { fsac_ops_recorded("FSAC_PLL_COUNTER_REMAP_LUT_OP", "collect_plls"); }
bool FSAC_PLL_COUNTER_REMAP_LUT_OP::configure_all_plls()
{
    return fsac_ops_recorded("FSAC_PLL_COUNTER_REMAP_LUT_OP", "configure_all_plls");
}

FSAC_FF_POWER_UP_OP::FSAC_FF_POWER_UP_OP(FITCC_ENV* env) : m_env(checked(env)) {}
bool FSAC_FF_POWER_UP_OP::work(int step) { return fsac_ops_recorded("FSAC_FF_POWER_UP_OP", "work", FMAIN_CALL_RECORDER::arg(step)); }

FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP::FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP(FITCC_ENV* env) : m_env(checked(env)) {}
// Takes the messenger per call instead of keeping it, so separate calls may report to different
// ones.
bool FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP::work(FITCC_MSGR* msgr)
{
    return fsac_ops_recorded("FSAC_CLKBUF_POST_FIT_NETLIST_ADJUST_OP", "work", "", msgr);
}

FSAC_TRACEPICKER_OP::FSAC_TRACEPICKER_OP(FITCC_ENV* env) : m_env(checked(env)) {}
bool FSAC_TRACEPICKER_OP::work(bool report) { return fsac_ops_recorded("FSAC_TRACEPICKER_OP", "work", FMAIN_CALL_RECORDER::arg(report)); }

FSAC_POST_FIT_GLOBAL_CHECKER_OP::FSAC_POST_FIT_GLOBAL_CHECKER_OP(FITCC_ENV* env, int pattern)
    : m_env(checked(env)), m_pattern(pattern)
{
}
bool FSAC_POST_FIT_GLOBAL_CHECKER_OP::work()
{
    return fsac_ops_recorded("FSAC_POST_FIT_GLOBAL_CHECKER_OP", "work", FMAIN_CALL_RECORDER::arg(m_pattern));
}

void FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries()
{
    fsac_ops_recorded("FSAC_RP_UTIL", "sweep_inverters_and_wire_luts_at_packable_boundaries");
}

// Sets one flag for the whole process, not per environment; it reads false until this is called,
// and the last call wins.
void FSAC_RP_UTIL::set_family_has_multipliers_instead_of_dsps(bool multipliers)
{
    s_family_has_multipliers = multipliers;
}

bool FSAC_RP_UTIL::family_has_multipliers_instead_of_dsps() { return s_family_has_multipliers; }

void FSAC_POWER_OPT_DSP::optimize_power_in_dsp_after_regpacking()
{
    fsac_ops_recorded("FSAC_POWER_OPT_DSP", "optimize_power_in_dsp_after_regpacking");
}

// The environment is asserted but not recorded; the report flag is the one argument that shows up
// in the call.
bool FSAC_CLOCK_REGION_CHECKER_OP::says_ok(FITCC_ENV* env, bool report)
{
    MARRICKEL_ASSERT(env != nullptr);
    return fsac_ops_recorded("FSAC_CLOCK_REGION_CHECKER_OP", "says_ok", FMAIN_CALL_RECORDER::arg(report));
}

FSAC_CLOCK_REGION_CHECKER::FSAC_CLOCK_REGION_CHECKER(FITCC_ENV* env) : m_env(checked(env)) {}
FSAC_CLOCK_REGION_CHECKER::~FSAC_CLOCK_REGION_CHECKER() = default;

// Asks whether the constraint may be added and changes nothing in m_temporary. The constraint's
// source is ignored, so two requests that differ only in their source are recorded alike.
bool FSAC_CLOCK_REGION_CHECKER::may_add_atom_location_constraint(const CDB_ATOM_NODE* atom,
                                                                 const FMAIN_LOCATION_CONSTRAINT& constraint,
                                                                 const FMAIN_CONSTRAINT_SOURCE&)
{
    MARRICKEL_ASSERT(atom != nullptr);
    return fsac_ops_recorded("FSAC_CLOCK_REGION_CHECKER", "may_add_atom_location_constraint",
                    FMAIN_CALL_RECORDER::args({FMAIN_CALL_RECORDER::arg(atom->get_id()), FMAIN_CALL_RECORDER::arg(constraint)}));
}

// Remembers the locked part of the constraint under the atom's id. A second call for the same atom
// updates the same entry, and a constraint with no effective locked part leaves an earlier entry
// as it was.
void FSAC_CLOCK_REGION_CHECKER::add_temporary_atom_location_constraint(const CDB_ATOM_NODE* atom,
                                                                       const FMAIN_LOCATION_CONSTRAINT& constraint,
                                                                       const FMAIN_CONSTRAINT_SOURCE& source)
{
    MARRICKEL_ASSERT(atom != nullptr);
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint.get_effective_locked_constraint();
    if (locked != nullptr)
        m_temporary[atom->get_id()].set_locked_constraint(*locked, source);
}

// Drops the atom's temporary constraint. Loading the input side or the output side is enough to
// drop it, so the other call may then find no entry, and erasing a missing one does nothing.
void FSAC_CLOCK_REGION_CHECKER::load_usage_for_all_iterms_on_atom(const CDB_ATOM_NODE* atom)
{
    MARRICKEL_ASSERT(atom != nullptr);
    m_temporary.erase(atom->get_id());
}

void FSAC_CLOCK_REGION_CHECKER::load_usage_for_all_oterms_on_atom(const CDB_ATOM_NODE* atom)
{
    MARRICKEL_ASSERT(atom != nullptr);
    m_temporary.erase(atom->get_id());
}

namespace {

// Paired with free_checker, so that the object is created and deleted by the same library.
FSAC_CLOCK_REGION_CHECKER* make_checker(FITCC_ENV* env) { return new FSAC_CLOCK_REGION_CHECKER(env); }
void free_checker(FSAC_CLOCK_REGION_CHECKER* checker) { delete checker; }

// The environment makes its clock-region checker through this library.
[[maybe_unused]] const bool s_checker_registered = [] {
    // Runs while this file's static objects are initialised, so no explicit call is needed; the
    // returned true only gives the constant a value.
    FITCC_ENV::register_clock_region_checker_provider(&make_checker, &free_checker);
    return true;
}();

FSAC_VPR_CLKBUF_UTILITY* s_vpr_clkbuf_utility = nullptr;

}  // namespace

// Creates the instance on first use, and again on the first use after destroy_instance. Callers
// share the object and must not delete it.
FSAC_VPR_CLKBUF_UTILITY* FSAC_VPR_CLKBUF_UTILITY::get_instance()
{
    if (s_vpr_clkbuf_utility == nullptr)
        s_vpr_clkbuf_utility = new FSAC_VPR_CLKBUF_UTILITY();
    return s_vpr_clkbuf_utility;
}

// Pointers obtained earlier from get_instance are dangling after this. Calling it with no instance
// is still recorded, and deleting null does nothing.
void FSAC_VPR_CLKBUF_UTILITY::destroy_instance()
{
    fsac_ops_recorded("FSAC_VPR_CLKBUF_UTILITY", "destroy_instance");
    delete s_vpr_clkbuf_utility;
    // Without this reset, get_instance would hand out the deleted object.
    s_vpr_clkbuf_utility = nullptr;
}

// Returns a newly allocated device, which the caller must take over. The environment is checked
// but not passed to the device.
FITCC_DEVICE* fsac_device_factory_fn(FITCC_ENV* env)
{
    MARRICKEL_ASSERT(env != nullptr);
    fsac_ops_recorded("fsac_device_factory_fn", "fsac_device_factory_fn");
    return new FITCC_DEVICE();
}

// Null is accepted and leaves fsac_bin_get_env returning null, as before the first call.
void fsac_bin_set_env(FITCC_ENV* env)
{
    fsac_ops_recorded("fsac_bin_set_env", "fsac_bin_set_env");
    s_bin_env = env;
}

FITCC_ENV* fsac_bin_get_env() { return s_bin_env; }
