// The I/O buffer simulations of the utils of every family group: the process model of the
// store's timing model and corner with its simulation manager, and the release of a result
// object.  Every missing piece is a broken set-up of the analyser and stops with a fatal
// internal error.  Objects live for one computation on the calling thread.
#pragma once

#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_manager_impl.h"

struct TIS_IO_SIMULATION
{
    SIN_DB_MANAGER* m_db_manager = nullptr;
    SIN_PROCESS_MODEL* m_process_model = nullptr;
    SIN_SIMULATION_MANAGER* m_sin_manager = nullptr;

    explicit TIS_IO_SIMULATION(TIS_MANAGER_IMPL* tis_manager)
    {
        m_db_manager = sin_get_db_manager(nullptr, false);
        SIN_DB_MANAGER* sin_db_manager = m_db_manager;
        TIS_ASSERT(sin_db_manager != NULL);
        TIS_ASSERT(tis_manager != NULL);
        tis_manager->load_advanced_io_timing_data();
        m_process_model = sin_allocate_process_model(tis_manager->get_timing_model(), tis_manager->get_timing_corner());
        SIN_PROCESS_MODEL* process_model = m_process_model;
        TIS_ASSERT(process_model != NULL);
        m_sin_manager = m_db_manager->get_simulation_manager(m_process_model);
        if (m_sin_manager == nullptr)
            release();
        SIN_SIMULATION_MANAGER* sin_manager = m_sin_manager;
        TIS_ASSERT(sin_manager != NULL);
    }
    ~TIS_IO_SIMULATION() { release(); }
    TIS_IO_SIMULATION(const TIS_IO_SIMULATION&) = delete;
    TIS_IO_SIMULATION& operator=(const TIS_IO_SIMULATION&) = delete;

    void release()
    {
        if (m_process_model != nullptr)
            m_db_manager->release_process_model(m_process_model);
        m_process_model = nullptr;
    }
};

// Releases a result object when it goes out of scope.
struct TIS_IO_SIMULATION_RESULTS
{
    SIN_SIMULATION_MANAGER* m_manager;
    SIN_SIMULATION_RESULTS* m_results;
    ~TIS_IO_SIMULATION_RESULTS()
    {
        if (m_results != nullptr)
            m_manager->release_results(m_results);
    }
};
