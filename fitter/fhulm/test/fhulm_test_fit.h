// A small placed fit for the plug-in's tests: an atom netlist, the fitter environment with its
// device grid, and the current device whose die knows the same locations (a location index of
// the grid is the global id of the die).  Logic-array blocks are columns of sub-locations:
// even positions hold combinational atoms, odd ones registers in LAB mode.  Debug traces are
// captured from construction on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "halvardt_test.h"
#include "msg_test.h"

class FHULM_TEST_FIT
{
public:
    static constexpr DEV_PHYS_IMPL_ENUM LAB = static_cast<DEV_PHYS_IMPL_ENUM>(392);
    static constexpr DEV_ELEMENT_ENUM LE_COMB = static_cast<DEV_ELEMENT_ENUM>(516);
    static constexpr DEV_ELEMENT_ENUM LE_FF = static_cast<DEV_ELEMENT_ENUM>(517);
    static constexpr DEV_ELEMENT_ENUM DDIO_FF = static_cast<DEV_ELEMENT_ENUM>(604);

    // The current device is `device` of the family, of the catalogue's part `part`.
    explicit FHULM_TEST_FIT(int family = 14, int device = 1, int part = 1);
    ~FHULM_TEST_FIT();
    FHULM_TEST_FIT(const FHULM_TEST_FIT&) = delete;
    FHULM_TEST_FIT& operator=(const FHULM_TEST_FIT&) = delete;

    // A LAB of `positions` sub-locations at (x, y), less those in `gaps`; its n-th register site
    // (Z 2n + 1) is of the kind register_sites[n % size].
    void add_lab(int x, int y, int positions, const std::vector<DEV_ELEMENT_ENUM>& register_sites = {LE_FF},
                 const std::vector<int>& gaps = {});
    // Atoms: a logic cell with a sum output (port 9) and the LUT mask, a register in LAB mode
    // with an output (port 10).
    CDB_ATOM_NODE* add_comb(const std::string& name, std::uint16_t mask = 0xAAAA);
    CDB_ATOM_NODE* add_ff(const std::string& name);
    CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type, const std::string& name);
    // Places the atom at a location of the grid (it must exist: std::runtime_error otherwise).
    void place(CDB_ATOM_NODE* atom, int x, int y, int z);
    // Places a logic cell or register alone in a LAB of its own, at Y 100 and above.
    CDB_ATOM_NODE* place_alone(CDB_ATOM_NODE* atom);
    // The user's exact location assignment (source 0x2000).
    void assign(const CDB_ATOM_NODE* atom, int x, int y, int z);
    void assign(const CDB_ATOM_NODE* atom, const FMAIN_LOCKED_CONSTRAINT& locked);
    // Connects an output of `from` (made when missing) to an input of `to`.
    static void connect(CDB_ATOM_NODE* from, int from_port, CDB_ATOM_NODE* to, int to_port);
    static void tie(CDB_ATOM_NODE* atom, int port, bool vcc);

    // Makes the device current and the environment the fit's.
    FITCC_ENV* install();
    FITCC_TEST_ENV_BUILDER& env_builder() { return m_env; }
    // The current device before install (pads, package pins).
    DEV_TEST_DEVICE_BUILDER& device_builder() { return m_device; }
    CDB_ATOM_NETLIST* netlist() const { return m_netlist.get_netlist(); }

    // The captured debug traces, in order.
    std::vector<std::string> traces() const;
    bool has_trace(const std::string& text) const;
    // Everything delivered since construction (messages, internal errors, traces).
    const MSG_TEST_CAPTURE& capture() const { return m_capture; }

private:
    CDB_TEST_NETLIST_BUILDER m_netlist;
    FITCC_TEST_ENV_BUILDER m_env;
    DEV_TEST_DEVICE_BUILDER m_device;
    MSG_TEST_CAPTURE m_capture;
    int m_spare_labs = 0;
};
