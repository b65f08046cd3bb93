// The family expert: what the fitter framework asks the family during one fit.  Slot 1 is the
// pre-fit flow (fhulm_main_prefit.cpp) with its placement managers
// (fhulm_main_placement_managers.cpp), slots 3 and 4 the operations and checks after the fit
// (fhulm_main_post_fit.cpp); the constructor installs the family utilities that the framework
// looks up in its environment and slot 5 frees them again.
#pragma once

#include "fitcc_env.h"

struct FHULM_PREFIT_RUN;

class FHULM_EXPERT : public FITCC_FAMILY_EXPERT
{
public:
    explicit FHULM_EXPERT(FITCC_ENV* env);
    ~FHULM_EXPERT() override;

    bool fitter_preparation() override;          // 1
    bool prepare_io_smart_recompile() override;  // 2
    void fitter_post_operations() override;      // 3
    void fitter_post_check() override;           // 4
    void release_family_utilities() override;    // 5
    bool forward_to_fitter_preparation() override;  // 8
    bool constant_true_query() override;         // 10
    void report_io_rules() override;             // 11
    bool break_up_rams() override;               // 12

    // The placement managers of one pre-fit flow: made, registered with the director and
    // checked (false when a set-up or the first constraint refresh failed), then destroyed at
    // the flow's end.
    bool create_and_initialize_placement_managers();
    void destroy_placement_managers();
    // The clock regions, the netlist check and the delay chains again after early physical
    // synthesis changed the netlist.
    bool recheck_after_early_fsyn();
    // Rebuilds every RAM's per-port configuration bits from its block bits.
    void adjust_ram_port_bits();

    // A fit that ends in a fatal internal error: destroys whatever of the director, the
    // managers and the flow's checkers is left, then frees the family utilities.
    void abandon_fit();

    FHULM_EXPERT(const FHULM_EXPERT&) = delete;
    FHULM_EXPERT& operator=(const FHULM_EXPERT&) = delete;

private:
    // The phases of the pre-fit flow, in their order, over the state of one run.
    void prefit_set_up(FHULM_PREFIT_RUN& run);
    void prefit_prepare_netlist(FHULM_PREFIT_RUN& run);
    void prefit_check_assignments(FHULM_PREFIT_RUN& run);
    void prefit_transceivers(FHULM_PREFIT_RUN& run);
    void prefit_promote_clocks(FHULM_PREFIT_RUN& run);
    void prefit_place_ios(FHULM_PREFIT_RUN& run);
    void prefit_pack_registers(FHULM_PREFIT_RUN& run);
    void prefit_late_checks(FHULM_PREFIT_RUN& run);
    void prefit_finish(FHULM_PREFIT_RUN& run);
    bool check_hssi_legality(const char* label, bool after_placement);
    bool place_hssi_blocks(FITCC_MSGR* hssi_msgr);
    void cap_transceiver_data_rates(DEV_FAMILY_ENUM family);
    bool check_transceiver_temperature(DEV_FAMILY_ENUM family);
    bool run_early_physical_synthesis();
    void count_lcells_after_prefit(bool io_only);
    bool run_delay_chain_pass(bool first_pass);

    FITCC_ENV* m_env;
    // Whether this fit made the transceiver managers (their tear-down follows).
    bool m_made_hssi_managers = false;
    // Whether the post-fit operations made a placement director (the release frees it).
    bool m_made_post_fit_director = false;
};
