/*
 * Holds the single instances of the I/O, termination and transceiver managers and of the
 * transceiver legality checker, and turns their operations into recorded calls. A create function
 * makes the instance and stores it in a pointer below, and the matching destroy deletes it and
 * clears the pointer, after which it can be created anew. The operations do no placement or
 * checking themselves: they pass their class and operation names to recorded(), whose answer is
 * the result. The transceiver placer has no create of its own but comes and goes with the HSSI
 * manager.
 */
#include "fiomgr_io_manager.h"
#include "cottrane_internal_error.h"

namespace {

// These pointers own their objects; null means that none exists. They are read and written without
// a lock.
FIOMGR_IO_MANAGER* s_io_manager = nullptr;
FOCT_OCT_MGR* s_oct_manager = nullptr;
FHSSI_MGR* s_hssi_manager = nullptr;
FHSSI_HIP_MGR* s_hssi_hip_manager = nullptr;
FHSSI_LEGALITY* s_hssi_legality = nullptr;

// A nonzero result of the recorder becomes true. The two names are the keys under which tests
// script results and look up calls, so they must match the class and operation exactly; void
// operations drop the answer.
bool recorded(const char* class_name, const char* operation, const std::string& arguments = "",
              FITCC_MSGR* msgr = nullptr)
{
    return fitcc_record_call(class_name, operation, arguments, msgr) != 0;
}

}  // namespace

// Set by FHSSI_MGR::create() and cleared by FHSSI_MGR::destroy(), so it is null outside that span.
FHSSI_PLACER* FHSSI_PLACER::s_placer = nullptr;

FIOMGR_IO_MANAGER* FIOMGR_IO_MANAGER::get_manager() { return s_io_manager; }

FIOMGR_IO_MANAGER* FIOMGR_IO_MANAGER::create_manager(FITCC_ENV* env)
{
    // Stricter than the other create functions, which accept a second call. The source text of the
    // condition goes into the error, and the test expects it word for word.
    COTTRANE_ASSERT(env != nullptr && s_io_manager == nullptr);
    s_io_manager = new FIOMGR_IO_MANAGER(env);
    return s_io_manager;
}

void FIOMGR_IO_MANAGER::destroy_manager()
{
    // Deleting null does nothing, so a destroy without a create is allowed here and in the other
    // destroy functions.
    delete s_io_manager;
    s_io_manager = nullptr;
}

FIOMGR_IO_MANAGER::~FIOMGR_IO_MANAGER() = default;

void FIOMGR_IO_MANAGER::report_user_location_assignment_information_on_pins(FITCC_ENV*)
{
    recorded("FIOMGR_IO_MANAGER", "report_user_location_assignment_information_on_pins");
}

bool FIOMGR_IO_MANAGER::read_all_user_assigned_io_settings(FITCC_MSGR* msgr)
{
    return recorded("FIOMGR_IO_MANAGER", "read_all_user_assigned_io_settings", "", msgr);
}

bool FIOMGR_IO_MANAGER::is_all_io_atom_legal(FITCC_MSGR* msgr)
{
    return recorded("FIOMGR_IO_MANAGER", "is_all_io_atom_legal", "", msgr);
}

bool FIOMGR_IO_MANAGER::legality_check(FITCC_MSGR* msgr) { return recorded("FIOMGR_IO_MANAGER", "legality_check", "", msgr); }

bool FIOMGR_IO_MANAGER::lock_all_ios_placed_on_clock_locations()
{
    return recorded("FIOMGR_IO_MANAGER", "lock_all_ios_placed_on_clock_locations");
}

bool FIOMGR_IO_MANAGER::lock_all_phyclk_driven_ios() { return recorded("FIOMGR_IO_MANAGER", "lock_all_phyclk_driven_ios"); }

bool FIOMGR_IO_MANAGER::post_fit_legality_check(FITCC_ENV*, FITCC_MSGR* msgr, bool report_all)
{
    // The recorded arguments hold report_all alone, as "false" or "true"; the environment is left
    // out.
    return recorded("FIOMGR_IO_MANAGER", "post_fit_legality_check", FMAIN_CALL_RECORDER::arg(report_all), msgr);
}

void FIOMGR_IO_MANAGER::translate_current_strengths(bool update_atoms)
{
    recorded("FIOMGR_IO_MANAGER", "translate_current_strengths", FMAIN_CALL_RECORDER::arg(update_atoms));
}

void FIOMGR_IO_MANAGER::set_chip_entry() { recorded("FIOMGR_IO_MANAGER", "set_chip_entry"); }

void FIOMGR_IO_MANAGER::warnings_check(FITCC_MSGR* msgr) { recorded("FIOMGR_IO_MANAGER", "warnings_check", "", msgr); }

void FIOMGR_IO_MANAGER::report_io_rules(bool verbose)
{
    recorded("FIOMGR_IO_MANAGER", "report_io_rules", FMAIN_CALL_RECORDER::arg(verbose));
}

FOCT_OCT_MGR::~FOCT_OCT_MGR() = default;
bool FOCT_OCT_MGR::initialize() { return recorded("FOCT_OCT_MGR", "initialize"); }
bool FOCT_OCT_MGR::place_calibration_blocks() { return recorded("FOCT_OCT_MGR", "place_calibration_blocks"); }

void FOCT_OCT_MGR_CREATOR::create_manager(FITCC_ENV* env)
{
    COTTRANE_ASSERT(env != nullptr);
    // Recorded before the check below, so a repeated request shows up among the calls even though
    // it makes nothing.
    recorded("FOCT_OCT_MGR_CREATOR", "create_manager");
    if (s_oct_manager == nullptr)
        s_oct_manager = new FOCT_OCT_MGR(env);
}

FOCT_OCT_MGR* FOCT_OCT_MGR_CREATOR::get_manager() { return s_oct_manager; }

void FOCT_OCT_MGR_CREATOR::destroy_manager()
{
    // The creator is a friend of the manager, which gives it access to the private destructor as
    // well as the constructor.
    delete s_oct_manager;
    s_oct_manager = nullptr;
}

FHSSI_MGR* FHSSI_MGR::create(FITCC_ENV* env)
{
    COTTRANE_ASSERT(env != nullptr);
    // Manager and placer are made in the same step, so a repeated call replaces neither. It
    // returns the first manager, which keeps the environment it was made with and ignores the one
    // passed now.
    if (s_hssi_manager == nullptr) {
        s_hssi_manager = new FHSSI_MGR(env);
        FHSSI_PLACER::s_placer = new FHSSI_PLACER();
    }
    return s_hssi_manager;
}

void FHSSI_MGR::destroy()
{
    // The placer goes first, in the reverse order of creation.
    delete FHSSI_PLACER::s_placer;
    FHSSI_PLACER::s_placer = nullptr;
    delete s_hssi_manager;
    s_hssi_manager = nullptr;
}

FHSSI_MGR::~FHSSI_MGR() = default;
bool FHSSI_MGR::initialize() { return recorded("FHSSI_MGR", "initialize"); }
bool FHSSI_MGR::set_tx_clkout_alias(FITCC_MSGR* msgr) { return recorded("FHSSI_MGR", "set_tx_clkout_alias", "", msgr); }

FHSSI_HIP_MGR* FHSSI_HIP_MGR::create(FITCC_ENV* env)
{
    // Checked on every call, even when the manager exists and the environment would not be used.
    COTTRANE_ASSERT(env != nullptr);
    if (s_hssi_hip_manager == nullptr)
        s_hssi_hip_manager = new FHSSI_HIP_MGR(env);
    return s_hssi_hip_manager;
}

void FHSSI_HIP_MGR::destroy()
{
    delete s_hssi_hip_manager;
    s_hssi_hip_manager = nullptr;
}

FHSSI_HIP_MGR::~FHSSI_HIP_MGR() = default;

bool FHSSI_PLACER::place(FITCC_MSGR* msgr) { return recorded("FHSSI_PLACER", "place", "", msgr); }
bool FHSSI_PLACER::post_process(FITCC_MSGR* msgr) { return recorded("FHSSI_PLACER", "post_process", "", msgr); }
bool FHSSI_PLACER::promote_global_signals_for_sr() { return recorded("FHSSI_PLACER", "promote_global_signals_for_sr"); }

FHSSI_LEGALITY* FHSSI_LEGALITY::create(FITCC_ENV* env)
{
    COTTRANE_ASSERT(env != nullptr);
    // As with the managers, the first environment stays in force until destroy().
    if (s_hssi_legality == nullptr)
        s_hssi_legality = new FHSSI_LEGALITY(env);
    return s_hssi_legality;
}

void FHSSI_LEGALITY::destroy()
{
    delete s_hssi_legality;
    s_hssi_legality = nullptr;
}

bool FHSSI_LEGALITY::are_hssi_atoms_legal(FITCC_MSGR* msgr)
{
    return recorded("FHSSI_LEGALITY", "are_hssi_atoms_legal", "", msgr);
}

bool FHSSI_LEGALITY::post_fit_legality_checks(FITCC_MSGR* msgr)
{
    return recorded("FHSSI_LEGALITY", "post_fit_legality_checks", "", msgr);
}

void FHSSI_LEGALITY::perform_dprio_connection_sanity_check()
{
    recorded("FHSSI_LEGALITY", "perform_dprio_connection_sanity_check");
}
