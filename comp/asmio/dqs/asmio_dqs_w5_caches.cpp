// The output-enable clock inversion cache and the leveling-multiplexer usage cache of the pin
// model: clock facts of the high-speed I/Os and DQS groups, recorded during the atom phase
// for the register-inversion setting classes.
#include "asmio_atom_facts.h"
#include "asmio_pin_model.h"

#include "asmcc.h"
#include "quessa_internal_error.h"

using namespace asmio_atom_facts;

namespace
{

constexpr CDB_RE_TYPE RE_DQS_LOGIC = CDB_RE_DQS_LOGIC_RE_ENUM;
// The routing-element type whose named elements tell a FIFO-control clock's origin.
constexpr auto RE_FIFO_CLOCK_SOURCE = static_cast<CDB_RE_TYPE>(783);

}  // namespace

// Records, per I/O index, whether the output-enable register's clock is inverted;
// is_wv_oe_clkout0_inverted reads it back. If several qualifying atoms share an index, the last
// one with a connected clock decides.
void ASMIO_MODULAR_IO_PIN_MODEL::cache_inversion_on_clock_to_oe_ff(CDB_ATOM_NODE* atom, unsigned long io_index)
{
    const bool qualifies = ASM_MODEL::atom_is_a_ff_in_mode(atom, DEV_PHYS_IMPL_IO_OE_FF) ||
                           (atom->is_ddio_oe() && atom->get_location_element() == DEV_ELEMENT_MP_DDIO_OE);
    if (!qualifies)
        return;
    const CDB_ATOM_ITERM* clock = atom->get_input_term_by_type(DB_CLOCK, 0);
    // An unconnected clock makes no entry and does not clear an earlier one.
    if (!cdb_is_connected(clock))
        return;
    m_oe_clock_inversion_cache[io_index] = clock_input_inverted(atom, clock);
}

bool ASMIO_MODULAR_IO_PIN_MODEL::is_wv_oe_clkout0_inverted(unsigned long io_index) const
{
    // An I/O without an entry reads as not inverted, so a caller cannot tell "never recorded" from
    // "recorded as not inverted".
    auto entry = m_oe_clock_inversion_cache.find(io_index);
    return entry != m_oe_clock_inversion_cache.end() && entry->second;
}

// Gathers what this atom says about its DQS group in local variables and merges it into the
// group's entry at the end. The entry is built up over several atoms, so its content is complete
// only after all atoms of the group have passed through.
void ASMIO_MODULAR_IO_PIN_MODEL::compute_w5_leveling_mux_usage_cache(CDB_ATOM_NODE* atom)
{
    const long dqs_index = s_dqs_index;
    if (dqs_index != -1)
    {
        ASMIO_MODULAR_IO_PIN_MODEL* model = s_modular_io_pin_model;
        ASMIO_ASSERT(model != NULL);
        ASMIO_IO_USAGE_ENUM atom_usage = ASMIO_USAGE_END;
        model->get_io_type(atom, atom_usage);

        // Every check below runs before the group's entry is touched, so a failed one leaves
        // the cache as it was.
        DB_INPUT_PORT_TYPE fifo_port = DB_MAX_INPUT_PORT_TYPE;
        // The atom's kind and its usage must agree, and the kind decides which port carries the
        // clock. DB_MAX_INPUT_PORT_TYPE stands for "no such clock" and skips the block below.
        if (atom->is_ddio_out() && atom_usage == ASMIO_DDIO_OUT_FIFO_CTRL)
            fifo_port = DB_CLKHI;
        else if (atom->is_ff() && atom_usage == ASMIO_FF_FIFO_CTRL)
            fifo_port = DB_CLOCK;
        bool fifo_clock_not_hr_rsc = false;
        bool hr_rsc_clock_not_core_routed = false;
        if (fifo_port != DB_MAX_INPUT_PORT_TYPE)
        {
            const CDB_ATOM_ITERM* fifo_clock = atom->get_input_term_by_type(fifo_port, 0);
            // A missing or constant clock counts as not coming from HR_RSC_CLK, and the path
            // searches are skipped for it.
            if (!cdb_is_connected(fifo_clock) || fifo_clock->is_vcc_or_gnd())
                fifo_clock_not_hr_rsc = true;
            else
            {
                const bool hr_rsc_clk = asmcc_check_for_specific_re_on_input_path(
                    atom, fifo_port, 0, RE_FIFO_CLOCK_SOURCE, "HR_RSC_CLK", 0, true, nullptr);
                const bool dqsbus = asmcc_check_for_specific_re_on_input_path(atom, fifo_port, 0, RE_FIFO_CLOCK_SOURCE,
                                                                              "DQS_BUS", 0, true, nullptr);
                // Exactly one origin must be found; neither or both is an error. DQS_BUS sets the
                // first flag, HR_RSC_CLK without core routing sets the second, and HR_RSC_CLK with
                // core routing reports nothing.
                ASMIO_ASSERT(hr_rsc_clk ^ dqsbus);
                if (dqsbus)
                    fifo_clock_not_hr_rsc = true;
                else if (!asmcc_find_core_res_to_input(atom, fifo_port, 0))
                    hr_rsc_clock_not_core_routed = true;
            }
        }

        DB_INPUT_PORT_TYPE local_port = DB_MAX_INPUT_PORT_TYPE;
        if (atom_usage == ASMIO_DDIO_OUT_DQSENA)
        {
            if (asmcc_check_for_specific_re_on_input_path(atom, DB_CLKHI, 0, RE_DQS_LOGIC, "IOEHR_RSC_CLKK", 0, true,
                                                          nullptr))
                local_port = DB_CLKHI;
        }
        else if (atom_usage == ASMIO_IO_CLK_DIV && atom->is_io_clock_divider())
            local_port = DB_CLOCK;
        const CDB_ATOM_ITERM* local_clock = nullptr;
        if (local_port != DB_MAX_INPUT_PORT_TYPE)
        {
            // The atom implements an input port when it carries a term of it.
            local_clock = atom->get_input_term_by_type(local_port, 0);
            // The term must exist, but it may be unconnected; in that case the inversion recorded
            // earlier is kept.
            SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, local_clock != nullptr, "atom->implements(local_port)");
        }

        // The entry is created for any atom of a DQS group, even one that contributes no facts.
        // Its presence therefore only shows that the group has been visited.
        auto entry = m_w5_leveling_mux_usage_cache.find(static_cast<std::uint32_t>(dqs_index));
        if (entry == m_w5_leveling_mux_usage_cache.end())
            entry = m_w5_leveling_mux_usage_cache.emplace(static_cast<std::uint32_t>(dqs_index), ASMIO_W5_LEVELING_MUX_USAGE())
                        .first;
        ASMIO_W5_LEVELING_MUX_USAGE& usage = entry->second;
        // These two facts accumulate: one atom is enough to change them, and no later atom changes
        // them back. The inversion flags below differ, as they take the value of the latest atom.
        if (fifo_clock_not_hr_rsc)
            usage.fifo_clock_not_hr_rsc = true;
        if (hr_rsc_clock_not_core_routed)
            usage.hr_rsc_clock_core_routed = false;
        if (local_clock != nullptr && cdb_is_connected(local_clock))
        {
            const bool inverted = clock_input_inverted(atom, local_clock);
            if (local_port == DB_CLKHI)
                usage.dqsena_clock_inverted = inverted;
            else
                usage.io_clock_divider_clock_inverted = inverted;
        }
    }

    // This test stands outside the DQS block because it depends on the GPIO index alone.
    if (s_gpio_index != -1 && atom->is_half_rate_input())
        ASMIO_INTERNAL_ERROR("Half rate input atom not supported");
}

// Gives null for a group that no atom has visited. Otherwise the pointer refers to the cached
// entry itself, not to a copy, so changes made through it stay in the cache. An index of -1 is
// refused, since the cast would turn it into the key 4294967295.
void ASMIO_MODULAR_IO_PIN_MODEL::get_w5_leveling_mux_usage(long dqs_index, ASMIO_W5_LEVELING_MUX_USAGE*& usage)
{
    usage = nullptr;
    ASMIO_ASSERT(dqs_index != -1);
    auto entry = m_w5_leveling_mux_usage_cache.find(static_cast<std::uint32_t>(dqs_index));
    if (entry != m_w5_leveling_mux_usage_cache.end())
        usage = &entry->second;
}
