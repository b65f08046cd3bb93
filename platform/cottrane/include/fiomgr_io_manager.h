// The fitter framework's I/O, on-chip termination and transceiver (HSSI) managers.  Each is a
// placement manager of the director; each exists at most once, between its create and its
// destroy.  Their operations are recorded calls (pemberlyn_test.h) under the class name and
// answer true unless scripted; scripted messages go to the messenger passed.
#pragma once

#include "fitcc_env.h"

#define COTTRANE_EXPORT __attribute__((visibility("default")))

class COTTRANE_EXPORT FIOMGR_IO_MANAGER : public FITCC_PLACEMENT_MANAGER
{
public:
    // The manager of the fit; null when none was created.
    static FIOMGR_IO_MANAGER* get_manager();
    // Made by the fitter library's I/O manager set-up (a second one is an internal error).
    static FIOMGR_IO_MANAGER* create_manager(FITCC_ENV* env);
    static void destroy_manager();
    static void report_user_location_assignment_information_on_pins(FITCC_ENV* env);

    bool read_all_user_assigned_io_settings(FITCC_MSGR* msgr);
    bool is_all_io_atom_legal(FITCC_MSGR* msgr);
    bool legality_check(FITCC_MSGR* msgr);
    bool lock_all_ios_placed_on_clock_locations();
    bool lock_all_phyclk_driven_ios();
    bool post_fit_legality_check(FITCC_ENV* env, FITCC_MSGR* msgr, bool report_all);
    void translate_current_strengths(bool update_atoms);
    void set_chip_entry();
    void warnings_check(FITCC_MSGR* msgr);
    void report_io_rules(bool verbose);

private:
    explicit FIOMGR_IO_MANAGER(FITCC_ENV* env) : m_env(env) {}
    ~FIOMGR_IO_MANAGER() override;
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    FMAIN_LIVE_OBJECT m_live{"FIOMGR_IO_MANAGER"};
};

class COTTRANE_EXPORT FOCT_OCT_MGR : public FITCC_PLACEMENT_MANAGER
{
public:
    // The set-up of the calibration blocks' constraints.
    bool initialize();
    bool place_calibration_blocks();

private:
    friend class FOCT_OCT_MGR_CREATOR;
    explicit FOCT_OCT_MGR(FITCC_ENV* env) : m_env(env) {}
    ~FOCT_OCT_MGR() override;
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    FMAIN_LIVE_OBJECT m_live{"FOCT_OCT_MGR"};
};

class COTTRANE_EXPORT FOCT_OCT_MGR_CREATOR
{
public:
    // Makes the manager of the fit unless one exists.
    static void create_manager(FITCC_ENV* env);
    static FOCT_OCT_MGR* get_manager();
    static void destroy_manager();
};

class FHSSI_PLACER;

class COTTRANE_EXPORT FHSSI_MGR : public FITCC_PLACEMENT_MANAGER
{
public:
    // The manager of the fit, made on the first call.
    static FHSSI_MGR* create(FITCC_ENV* env);
    static void destroy();
    bool initialize();
    bool set_tx_clkout_alias(FITCC_MSGR* msgr);

private:
    explicit FHSSI_MGR(FITCC_ENV* env) : m_env(env) {}
    ~FHSSI_MGR() override;
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    FMAIN_LIVE_OBJECT m_live{"FHSSI_MGR"};
};

class COTTRANE_EXPORT FHSSI_HIP_MGR : public FITCC_PLACEMENT_MANAGER
{
public:
    static FHSSI_HIP_MGR* create(FITCC_ENV* env);
    static void destroy();

private:
    explicit FHSSI_HIP_MGR(FITCC_ENV* env) : m_env(env) {}
    ~FHSSI_HIP_MGR() override;
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    FMAIN_LIVE_OBJECT m_live{"FHSSI_HIP_MGR"};
};

// The transceiver placer; the HSSI library makes it while the HSSI manager exists.
class COTTRANE_EXPORT FHSSI_PLACER
{
public:
    static FHSSI_PLACER* s_placer;
    bool place(FITCC_MSGR* msgr);
    bool post_process(FITCC_MSGR* msgr);
    bool promote_global_signals_for_sr();

private:
    friend class FHSSI_MGR;
    FHSSI_PLACER() = default;
    FMAIN_LIVE_OBJECT m_live{"FHSSI_PLACER"};
};

class COTTRANE_EXPORT FHSSI_LEGALITY
{
public:
    // The checker of the fit, made on the first call.
    static FHSSI_LEGALITY* create(FITCC_ENV* env);
    static void destroy();
    bool are_hssi_atoms_legal(FITCC_MSGR* msgr);
    bool post_fit_legality_checks(FITCC_MSGR* msgr);
    void perform_dprio_connection_sanity_check();

private:
    explicit FHSSI_LEGALITY(FITCC_ENV* env) : m_env(env) {}
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    FMAIN_LIVE_OBJECT m_live{"FHSSI_LEGALITY"};
};
