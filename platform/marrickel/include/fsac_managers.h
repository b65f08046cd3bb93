// The fitter library's placement managers.  Each exists at most once, from its create to its
// destroy; each is a placement manager of the director.  Their operations are recorded calls
// (pemberlyn_test.h) that answer true unless scripted.
#pragma once

#include "fsac_ops.h"

// The I/O manager set-up: makes the I/O manager of cottrane (FIOMGR_IO_MANAGER::get_manager).
class MARRICKEL_EXPORT FSAC_IO_MANAGER
{
public:
    // False (nothing made) when scripted so, or when a manager exists already.
    static bool create_manager(FITCC_ENV* env);
    static void destroy_manager();
};

#define FSAC_MANAGER_COMMON(NAME)                      \
public:                                                \
    NAME(const NAME&) = delete;                        \
    NAME& operator=(const NAME&) = delete;             \
                                                       \
private:                                               \
    explicit NAME(FITCC_ENV* env) : m_env(env) {}      \
    ~NAME() override;                                  \
    [[maybe_unused]] FITCC_ENV* m_env;                 \
    FMAIN_LIVE_OBJECT m_live{#NAME};

class MARRICKEL_EXPORT FSAC_PLL_MGR : public FITCC_PLACEMENT_MANAGER
{
public:
    static FSAC_PLL_MGR* create_manager(FITCC_ENV* env);
    static void destroy_manager();
    FSAC_MANAGER_COMMON(FSAC_PLL_MGR)
};

// The clock manager: create makes the manager and its implementation; destroy_impl frees the
// implementation (the manager stays registered), destroy the manager.
class MARRICKEL_EXPORT FSAC_CLOCK_MANAGER : public FITCC_PLACEMENT_MANAGER
{
public:
    static void create(FITCC_ENV* env);
    static FSAC_CLOCK_MANAGER* get_manager();
    static void destroy_impl();
    static void destroy();
    bool has_impl() const { return m_has_impl; }
    bool read_netlist_from_env();
    bool check_and_create_clkbuf_atoms();
    void read_iterm_global_asgn();

private:
    bool m_has_impl = true;
    FSAC_MANAGER_COMMON(FSAC_CLOCK_MANAGER)
};

class MARRICKEL_EXPORT FSAC_CLOCK_REGION_CHECKER_MANAGER : public FITCC_PLACEMENT_MANAGER
{
public:
    static void create(FITCC_ENV* env);
    static FSAC_CLOCK_REGION_CHECKER_MANAGER* get_manager();
    static void destroy_impl();
    static void destroy();
    bool has_impl() const { return m_has_impl; }

private:
    bool m_has_impl = true;
    FSAC_MANAGER_COMMON(FSAC_CLOCK_REGION_CHECKER_MANAGER)
};

class MARRICKEL_EXPORT FSAC_LVDS_MGR : public FITCC_PLACEMENT_MANAGER
{
public:
    static FSAC_LVDS_MGR* s_lvds_mgr;
    static FSAC_LVDS_MGR* create_manager(FITCC_ENV* env, FITCC_MSGR* msgr);
    // False when there was no manager to destroy.
    static bool destroy_manager();
    bool initialize_lvds_data_structures();
    bool place_flexible_lvds();
    bool place_ck_ckn(const std::vector<int>& placed_dq_gids);
    bool lvds_legality_check();
    FSAC_MANAGER_COMMON(FSAC_LVDS_MGR)
};

class MARRICKEL_EXPORT FSAC_COMPOSITE_IO_MGR : public FITCC_PLACEMENT_MANAGER
{
public:
    static FSAC_COMPOSITE_IO_MGR* s_mgr;
    static FSAC_COMPOSITE_IO_MGR* create(FITCC_ENV* env);
    static void destroy();
    bool initialize(FITCC_MSGR* msgr);
    void propagate_region_constraints();
    void set_post_prefit_mode();
    void set_postfit_mode();
    bool legality_work(FITCC_MSGR* msgr);
    // "pre-fit", "post-prefit" or "post-fit".
    const char* get_mode() const { return m_mode; }

private:
    const char* m_mode = "pre-fit";
    FSAC_MANAGER_COMMON(FSAC_COMPOSITE_IO_MGR)
};
#undef FSAC_MANAGER_COMMON
