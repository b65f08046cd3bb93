// Group-C calculator: where a register's clock and data input come from (a PHY clock buffer,
// a half-rate DDIO output).
#include "cga_interface.h"
#include "cut_atom_util.h"
#include "ombrel_internal_error.h"
#include "tis_hulm_util_common.h"
#include "tis_wolmerkv_atom_calculator.h"

// Walks back from the register's clock terminal and accepts two routes. A half-rate DDIO output
// must be driven by the PHY clock buffer directly; other registers must reach it through a clock
// phase select and a leveling delay chain.
bool TIS_WOLMERKV_ATOM_CALCULATOR::is_clk_port_driven_by_phy_clkbuf(const CDB_ATOM_NODE* atom,
                                                                    DB_INPUT_PORT_TYPE port,
                                                                    std::int16_t index) const
{
    // A null atom or an atom of another kind is a caller's error and fatal, while a missing or
    // unconnected terminal just gives false.
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("node != NULL");
    if (!(atom->is_ddio_out() || atom->is_ff() || atom->is_output_alignment() || atom->is_ddio_oe()))
        TIS_INTERNAL_ERROR("node->is_ddio_out() || node->is_ff() || node->is_output_alignment() || node->is_ddio_oe()");
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, index);
    bool half_rate = false;
    if (atom->is_ddio_out() && term != nullptr && term->is_connected() &&
        m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(278), &half_rate) && half_rate)
    {
        // Decides the half-rate case for good: with another driver the result is false and the
        // longer route is not tried.
        const CDB_ATOM_NODE* driver = CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index);
        return driver != nullptr && driver->is_phy_clkbuf();
    }
    if (term == nullptr || !term->is_connected())
        return false;
    // Clock phase select <- leveling delay chain <- PHY clock buffer.
    auto connected_input = [](const CDB_ATOM_NODE* node) {
        // Tested before each further step back, so that the walk goes through connected inputs.
        const CDB_ATOM_ITERM* in = node->get_input_term_by_type(tis_in(3081), 0);
        return in != nullptr && in->is_connected();
    };
    const CDB_ATOM_NODE* phase_select = CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index);
    if (phase_select == nullptr || !phase_select->is_clk_phase_select() || !connected_input(phase_select))
        return false;
    const CDB_ATOM_NODE* leveling = CUT_ATOM_UTIL::get_atom_via_atom_iterm(phase_select, tis_in(3081), 0);
    if (leveling == nullptr || !leveling->is_leveling_delay_chain() || !connected_input(leveling))
        return false;
    const CDB_ATOM_NODE* clock_buffer = CUT_ATOM_UTIL::get_atom_via_atom_iterm(leveling, tis_in(3081), 0);
    return clock_buffer != nullptr && clock_buffer->is_phy_clkbuf();
}

// Takes one step back from the data terminal. Here the half-rate setting is read from the driver,
// whereas the clock check above reads it from the register itself.
bool TIS_WOLMERKV_ATOM_CALCULATOR::is_input_port_driven_by_half_rate_ddio_out(const CDB_ATOM_NODE* atom,
                                                                              DB_INPUT_PORT_TYPE port,
                                                                              std::int16_t index) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("CDB_ATOM_NODE cannot be NULL to check the input port");
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, index);
    if (term == nullptr || !term->is_connected())
        return false;
    const CDB_ATOM_OTERM* source = term->get_source();
    const CDB_ATOM_NODE* driver = source != nullptr ? source->get_my_node() : nullptr;
    // Stays false if the driver has no such setting, so an unreadable setting counts as not
    // half-rate.
    bool half_rate = false;
    return driver != nullptr && driver->is_ddio_out() &&
           m_cga_interface->get_bool_data(driver, static_cast<CGA_BOOL_DATA_ENUM>(278), &half_rate) && half_rate;
}

