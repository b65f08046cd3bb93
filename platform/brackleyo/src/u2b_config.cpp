/*
 * Collects the atoms of configured blocks and finds a block's configuration from one of its atoms.
 * add_config indexes the atoms a configuration holds at that moment, so they must be added first;
 * lookup_config reads only that index.
 */
#include "u2b_config.h"

U2B_CONFIG::~U2B_CONFIG() = default;

bool U2B_CONFIG::get_atoms_in_config(U2B_ATOM_CONTENT& atoms) const
{
    atoms.insert(atoms.end(), m_atoms.begin(), m_atoms.end());
    // Tells about this configuration alone: entries the caller already had in `atoms` do not
    // count.
    return !m_atoms.empty();
}

void U2B_CONFIG_WV_LUTRAM::add_atom_to_config(const CDB_ATOM_NODE* atom, int /*slice_position*/)
{
    add_atom(atom);
}

void U2B_CONFIG_WV_LUTRAM::set_input_port(int input_port_type, int slice_port)
{
    // Setting the same port type again replaces its slice port.
    m_input_ports[input_port_type] = slice_port;
}

void U2B_CONFIG_WV_LUTRAM::set_data_output_port(int output_index, int slice_port)
{
    m_output_ports[output_index] = slice_port;
}

int U2B_CONFIG_WV_LUTRAM::get_input_port(int input_port_type) const
{
    const auto it = m_input_ports.find(input_port_type);
    return it != m_input_ports.end() ? it->second : -1;
}

int U2B_CONFIG_WV_LUTRAM::get_data_output_port(int output_index) const
{
    const auto it = m_output_ports.find(output_index);
    return it != m_output_ports.end() ? it->second : -1;
}

U2B_CONFIG_DB::U2B_CONFIG_DB() = default;
U2B_CONFIG_DB::~U2B_CONFIG_DB() = default;

void U2B_CONFIG_DB::synch_up_ioregdqs_configs(const CDB_ATOM_NETLIST*, const DEV_DIE_INFO*)
{
    ++m_synch[0];
}

void U2B_CONFIG_DB::synch_up_m10k_configs(const CDB_ATOM_NETLIST*)
{
    ++m_synch[1];
}

void U2B_CONFIG_DB::synch_up_pll_configs(const CDB_ATOM_NETLIST*, const DEV_DIE_INFO*)
{
    ++m_synch[2];
}

const U2B_CONFIG* U2B_CONFIG_DB::lookup_config(const CDB_ATOM_NODE* atom) const
{
    const auto it = m_by_atom.find(atom);
    return it != m_by_atom.end() ? it->second : nullptr;
}

void U2B_CONFIG_DB::add_config(std::unique_ptr<U2B_CONFIG> config)
{
    U2B_ATOM_CONTENT atoms;
    config->get_atoms_in_config(atoms);
    // emplace keeps an existing entry, so an atom in two configurations stays with the first one
    // added.
    for (const CDB_ATOM_NODE* atom : atoms)
        m_by_atom.emplace(atom, config.get());
    // The move transfers ownership but not the object, so the pointers in m_by_atom stay valid.
    m_configs.push_back(std::move(config));
}
