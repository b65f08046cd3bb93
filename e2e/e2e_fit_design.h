// A fitted design for the end-to-end runs, made as a caller makes one: a generated design of the
// fitter plug-in's family group (design_gen_fitter.h), its compile installed, and the plug-in
// loaded and run as the suite's fitter runs it (fitcc_fitter_plugin.h).  After fit() the
// design's atoms sit where the fit placed them, and the whole compile (netlist, current
// device, facade, fitter environment) stays installed until the E2E_FIT_DESIGN is destroyed,
// so a later stage (the assembler's) can work on it.
//
// fit() also writes the placement of every I/O atom to "<folder>/placement.txt", one atom a
// line: "<atom id>\t<name>\t<gid>\t<x>\t<y>\t<z>" (gid -1 and -1 -1 -1 for an atom the fit did
// not place), and the placement director's dumps go to the same folder.  The plug-in writes
// its own dumps (the atom netlist "top.post_fit_error" of a refused LAB, ...) into the working
// folder, as the suite's fitter runs it in the project's folder: fit() runs it with the folder
// as the working folder and goes back afterwards.
//
// Usage:
//     E2E_FIT_DESIGN fitted(request);                        // DESIGN_GEN_FIT_REQUEST
//     ASSERT_TRUE(fitted.fit(E2E_OUTPUT_DIR "/pellory/my_case")) << fitted.error();
//     fitted.design().location_of(atom_id);               // where the fit put an atom
//     fitted.io_atoms();                                  // the I/O atoms, in atom order
//     ASSERT_TRUE(fitted.refit(E2E_OUTPUT_DIR "/pellory/my_case_again"));  // the plug-in once more
// The plug-in's path comes from E2E_PELLORY_MODULE (the e2e CMake file defines it).
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "design_gen_fitter.h"
#include "fitcc_env_builder.h"
#include "fitcc_fitter_plugin.h"

#ifndef E2E_PELLORY_MODULE
#error "E2E_PELLORY_MODULE names the fitter plug-in's module (e2e/CMakeLists.txt)"
#endif

class E2E_FIT_DESIGN
{
public:
    explicit E2E_FIT_DESIGN(const DESIGN_GEN_FIT_REQUEST& request) : m_request(request) {}

    // Generates, installs and fits the design; false when any of it could not run (error()
    // says why).  The plug-in's answer is run().result: a fit may run and still fail.
    // `installed`, when given, sees the installed compile before the plug-in runs (to add the
    // user's location assignments through the fitter environment's design, as a caller may).
    bool fit(const std::string& folder, const std::function<void(DESIGN_GEN_FIT&)>& installed = {})
    {
        m_design = DESIGN_GEN_FIT::generate(m_request, &m_error);
        if (m_design == nullptr || !m_design->install(&m_error))
            return false;
        if (installed)
            installed(*m_design);
        return run_plugin(folder);
    }

    // Runs the plug-in again on the fitted compile, as a user fits the same project again;
    // run() is then this run's answer.  False when fit() did not run the plug-in before.
    bool refit(const std::string& folder)
    {
        if (!m_run.called) {
            m_error = "nothing was fitted to fit again";
            return false;
        }
        return run_plugin(folder);
    }

    DESIGN_GEN_FIT& design() const { return *m_design; }
    const FITCC_PLUGIN_RUN& run() const { return m_run; }
    const std::string& error() const { return m_error; }

    // The I/O atoms (pads, buffers) of the design, in atom order.
    std::vector<int> io_atoms() const
    {
        std::vector<int> ids;
        const CDB_ATOM_NETLIST* netlist = m_design->netlist();
        for (int id = 0; id <= netlist->get_max_atom_id(false); ++id) {
            const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
            if (atom != nullptr && (atom->is_io_pad() || atom->is_io_ibuf() || atom->is_io_obuf()))
                ids.push_back(id);
        }
        return ids;
    }

private:
    bool run_plugin(const std::string& folder)
    {
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        const std::filesystem::path working = std::filesystem::current_path(failed);
        if (!failed)
            std::filesystem::current_path(folder, failed);
        if (failed) {
            m_error = "cannot work in " + folder + ": " + failed.message();
            return false;
        }
        fitcc_set_dump_folder(folder);
        m_run = fitcc_run_fitter_plugin(E2E_PELLORY_MODULE, m_design->facade());
        fitcc_set_dump_folder("");
        std::filesystem::current_path(working, failed);
        if (!m_run.called) {
            m_error = m_run.error;
            return false;
        }
        return write_placement(folder + "/placement.txt");
    }

    bool write_placement(const std::string& path)
    {
        std::ofstream out(path, std::ios::trunc);
        for (const int id : io_atoms()) {
            const DESIGN_GEN_FIT_LOCATION at = m_design->location_of(id);
            out << id << '\t' << m_design->name_of(id) << '\t' << at.gid << '\t' << at.x << '\t' << at.y << '\t'
                << at.z << '\n';
        }
        out.close();
        if (!out) {
            m_error = "cannot write " + path;
            return false;
        }
        return true;
    }

    DESIGN_GEN_FIT_REQUEST m_request;
    std::unique_ptr<DESIGN_GEN_FIT> m_design;
    FITCC_PLUGIN_RUN m_run;
    std::string m_error;
};
