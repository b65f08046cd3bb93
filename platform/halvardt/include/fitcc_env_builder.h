// Setting up the fitter framework for one fit, as the suite's fitter does before it calls the
// family's plug-in: the environment (design with the user's location assignments, device grid
// and legality table, compiler facade and chip entry, family, ECO flags, the framework's
// utilities), and the folder where the placement director writes its dumps.
//
// FITCC_ENV_BUILDER collects the parts, then install() makes the environment the current one
// (FITCC_ENV::get_env).  The builder owns the environment and removes it (with a placement
// director that is still there) when it is destroyed.  What a caller hands in is checked:
// install() answers null, with the reason in `error`, when
//   - no netlist was given,
//   - another environment is current, or this builder has installed already,
//   - a location assignment names an atom that the netlist does not have.
// After install() the setters and device() change nothing any more: they are refused the same
// way (install() of a second time answers null); the caller builds first, then installs.
//
// The device grid is the fit's: locations (x, y, z) numbered in the order they are added, and
// the atom types (in a mode, or in any mode) that are legal at each.  The atoms' location
// indexes and the placement's constraints refer to these numbers.  What a family's plug-in
// reads besides (the current device and its die, the kinds of the grid's sites, the pads'
// configuration settings) is listed, with what the plug-in checks of it, in the plug-in's
// header (fhulm_execute.h).
#pragma once

#include "fitcc_env.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class HALVARDT_EXPORT FITCC_ENV_BUILDER
{
public:
    FITCC_ENV_BUILDER();
    ~FITCC_ENV_BUILDER();
    FITCC_ENV_BUILDER(const FITCC_ENV_BUILDER&) = delete;
    FITCC_ENV_BUILDER& operator=(const FITCC_ENV_BUILDER&) = delete;

    FITCC_ENV_BUILDER& set_netlist(CDB_ATOM_NETLIST* netlist);  // not owned
    FITCC_ENV_BUILDER& set_family(DEV_FAMILY_ENUM family);
    FITCC_ENV_BUILDER& set_base_family(DEV_FAMILY_ENUM family);
    FITCC_ENV_BUILDER& set_facade(CMP_FACADE* facade);              // not owned
    FITCC_ENV_BUILDER& set_chip_db_entry(CDB_CHIP_DB_ENTRY* chip);  // not owned
    FITCC_ENV_BUILDER& set_eco(bool eco_compile, bool skip_vpr);
    FITCC_ENV_BUILDER& set_fsyn_expert(FSYN_EXPERT_INTERFACE* fsyn);
    FITCC_ENV_BUILDER& set_netlist_reuse_utility(FITCC_NETLIST_REUSE_UTILITY* utility);
    FITCC_ENV_BUILDER& set_boundary_port_manager(BPM_BOUNDARY_PORT_MANAGER* manager);
    FITCC_ENV_BUILDER& set_cut_atom_io(CUT_ATOM_IO* cut);
    // The user's location assignment (source 0x2000) of an atom: one location, a partial one
    // (x and y) or a region.  Every fit starts from these.  An atom on its own is placed inside
    // its assignment: a location the device does not have or the atom cannot take, or one that
    // two atoms are assigned (a partial location or region: none inside that exists, can take
    // the atom or is free), fails the fit's placement with an error naming the atom and the
    // location.  On a member of a unit of several atoms (a LUT with its register, a carry chain,
    // a DDIO register group) the assignment is a preference: the unit goes there when it can,
    // and a location the user adds or sets through the design binds it (fitcc_env.h).
    FITCC_ENV_BUILDER& assign_location(int atom_id, const FMAIN_LOCKED_CONSTRAINT& locked);
    // The device grid being built (a scratch grid, dropped, once installed).
    FITCC_DEVICE& device();

    FITCC_ENV* install(std::string* error = nullptr);
    FITCC_ENV* get_env() const { return m_installed ? m_env.get() : nullptr; }
    bool is_installed() const { return m_installed; }

private:
    bool usable();

    std::unique_ptr<FITCC_ENV> m_env;
    std::unique_ptr<FITCC_DEVICE> m_scratch_device;
    CDB_ATOM_NETLIST* m_netlist = nullptr;
    std::vector<std::pair<int, FMAIN_LOCKED_CONSTRAINT>> m_assignments;
    bool m_installed = false;
};

// Where the placement director's dump_placement writes ("": the working folder).
HALVARDT_EXPORT void fitcc_set_dump_folder(const std::string& folder);
