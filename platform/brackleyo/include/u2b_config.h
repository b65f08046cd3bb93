// Block configurations of the hard-block libraries: which atoms make up one configured block
// (U2B_CONFIG and its LUTRAM form U2B_CONFIG_WV_LUTRAM), and the chip's configuration
// database (U2B_CONFIG_DB).  See u2b_netlist.h (wadsleyn) for the hard-block netlist data.
//
// The database's synchronisation steps record that they ran; the configurations they would
// derive from the netlist are given by the test (u2b_config_test.h).  Threads: one thread at
// a time per object.
#pragma once

#include "cdb_atom_netlist.h"
#include "dev_die_info.h"
#include "u2b_netlist.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#define BRACKLEYO_EXPORT __attribute__((visibility("default")))

class BRACKLEYO_EXPORT U2B_CONFIG
{
public:
    virtual ~U2B_CONFIG();
    // Appends the configuration's atoms to `atoms`; false when it has none.
    virtual bool get_atoms_in_config(U2B_ATOM_CONTENT& atoms) const;
    void add_atom(const CDB_ATOM_NODE* atom) { m_atoms.push_back(atom); }

protected:
    U2B_ATOM_CONTENT m_atoms;
};

// A LUTRAM slice configuration: its atoms with their slice positions and the slice ports of
// their input and data-output ports.
class BRACKLEYO_EXPORT U2B_CONFIG_WV_LUTRAM : public U2B_CONFIG
{
public:
    void add_atom_to_config(const CDB_ATOM_NODE* atom, int slice_position);
    void set_input_port(int input_port_type, int slice_port);
    void set_data_output_port(int output_index, int slice_port);
    // The slice port of an input port type / data output; -1 when not set.
    int get_input_port(int input_port_type) const;
    int get_data_output_port(int output_index) const;

private:
    std::map<int, int> m_input_ports;
    std::map<int, int> m_output_ports;
};

class BRACKLEYO_EXPORT U2B_CONFIG_DB
{
public:
    U2B_CONFIG_DB();
    ~U2B_CONFIG_DB();
    bool fpp_has_run() const { return m_fpp_has_run; }
    void synch_up_ioregdqs_configs(const CDB_ATOM_NETLIST* netlist, const DEV_DIE_INFO* die);
    void synch_up_m10k_configs(const CDB_ATOM_NETLIST* netlist);
    void synch_up_pll_configs(const CDB_ATOM_NETLIST* netlist, const DEV_DIE_INFO* die);
    // The configuration that holds an atom, or null.
    const U2B_CONFIG* lookup_config(const CDB_ATOM_NODE* atom) const;

    // Filling (the test's view of what the fitter configured).
    void set_fpp_has_run(bool run) { m_fpp_has_run = run; }
    // Adds a configuration; every atom of it finds it with lookup_config.
    void add_config(std::unique_ptr<U2B_CONFIG> config);
    // How often each synchronisation ran: ioregdqs, m10k, pll.
    int get_synch_count(int which) const { return which >= 0 && which < 3 ? m_synch[which] : 0; }

private:
    bool m_fpp_has_run = false;
    int m_synch[3] = {0, 0, 0};
    std::vector<std::unique_ptr<U2B_CONFIG>> m_configs;
    std::map<const CDB_ATOM_NODE*, const U2B_CONFIG*> m_by_atom;
};
