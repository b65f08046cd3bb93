/*
 * Conversions move a RAM port's read or write activity into a clock enable, so that the port is
 * clocked only when an enable asks for it. A conversion checks feasibility, then looks for a free
 * normal clock enable, then a free alternate one, and last merges the condition into the core
 * clock enable through an extra gate. New gates and registers take name, hierarchy and boundary
 * port id from the RAM, and are recorded as netlist modifications. The conversions share
 * m_ce_info_map for the enable inputs, and the read conversion also keeps its dual gates in a map.
 * Boundary port ids must follow each signal to the input that now receives it.
 */
#include "fhulm_main_ram_enable_conversion.h"

#include <memory>

#include "bpm_boundary_port_manager.h"
#include "cdb_atom_netlist.h"
#include "cut_block_util.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "mem.h"
#include "pellory_internal_error.h"

namespace
{

constexpr DEV_PHYS_IMPL_ENUM RAM_ENABLE_LAB = static_cast<DEV_PHYS_IMPL_ENUM>(392);
constexpr std::uint32_t RAM_ENABLE_NAME_FLAG = 0x4000;
constexpr DB_OUTPUT_PORT_TYPE RAM_ENABLE_COMB_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr DB_OUTPUT_PORT_TYPE RAM_ENABLE_REG_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(10);
constexpr DB_INPUT_PORT_TYPE RAM_ENABLE_REG_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr DB_INPUT_PORT_TYPE RAM_ENABLE_REG_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(8);
constexpr DB_INPUT_PORT_TYPE RAM_ENABLE_REG_DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr int RAM_ENABLE_GATE_DUAL_BUCKETS = 61;

DB_INPUT_PORT_TYPE ram_enable_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }

void check_ram_and_port(const CDB_ATOM_NODE* ram, int port)
{
    if (ram == nullptr)
        FHULM_INTERNAL_ERROR("ram_atom != NULL");
    if (port != CDB_RAM_PORT_A && port != CDB_RAM_PORT_B)
        FHULM_INTERNAL_ERROR("ram_port == CDB_RAM_PORT_A || ram_port == CDB_RAM_PORT_B");
}

DB_INPUT_PORT_TYPE write_enable_port(int port) { return ram_enable_port(port == CDB_RAM_PORT_A ? 90 : 102); }
DB_INPUT_PORT_TYPE read_enable_port(int port) { return ram_enable_port(port == CDB_RAM_PORT_A ? 91 : 103); }

// Gives the port's core clock enable input and stops the fit when there is none, since the callers
// go on to create and rewire that input.
DB_INPUT_PORT_TYPE checked_core_clock_enable(const CDB_ATOM_NODE* ram, int port)
{
    const DB_INPUT_PORT_TYPE clkena_port = FSAC_RAM_UTILITY::get_core_clock_enable(ram, port);
    if (clkena_port == DB_MAX_INPUT_PORT_TYPE)
        FHULM_INTERNAL_ERROR("clkena_port != DB_MAX_INPUT_PORT_TYPE");
    return clkena_port;
}

CDB_ATOM_ITERM* gate_input(const CDB_ATOM_NODE* gate, int port)
{
    return gate->get_input_term_by_type(ram_enable_port(port));
}

// The output port number depends on the atom's kind, so callers can pass a register or a logic
// cell and need not know which.
CDB_ATOM_OTERM* gate_output(const CDB_ATOM_NODE* gate)
{
    return gate->get_output_term_by_type(gate->is_ff() ? RAM_ENABLE_REG_OUTPUT : RAM_ENABLE_COMB_OUTPUT);
}

// A missing input gives a null driver, which lets callers ask for the driver of an optional input
// without a test of their own.
CDB_ATOM_OTERM* driver_of(const CDB_ATOM_ITERM* iterm) { return iterm == nullptr ? nullptr : iterm->get_source(1); }

}  // namespace

void FHULM_RAM_ENABLE_CONVERSION_UTIL::create_utility()
{
    // A second call before the first utility is destroyed stops here; otherwise the pointer to the
    // existing utility would be overwritten.
    if (s_utility != nullptr)
        FHULM_INTERNAL_ERROR("s_utility == NULL");
    s_utility = new FHULM_RAM_ENABLE_CONVERSION_UTIL(FITCC_ENV::get_env());
    FMAIN_ENV::set_ram_enable_conversion_util(s_utility);
}

FHULM_RAM_ENABLE_CONVERSION_UTIL::FHULM_RAM_ENABLE_CONVERSION_UTIL(FITCC_ENV* env)
    : FSAC_RAM_ENABLE_CONVERSION_UTIL(env), m_dual_gates(RAM_ENABLE_GATE_DUAL_BUCKETS)
{
}

FHULM_RAM_ENABLE_CONVERSION_UTIL::~FHULM_RAM_ENABLE_CONVERSION_UTIL() { m_dual_gates.clear(); }

// The caller owns the returned name; both atom builders hold it in a unique_ptr for the length of
// their call.
HDB_INSTANCE_NAME* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_atom_name(const CDB_ATOM_NODE* ram, const char* suffix)
{
    HDB_INSTANCE_NAME* name = m_design->create_unique_synthesized_name(ram->get_instance_name(), suffix, true);
    name->get_name_flags().set_flag(RAM_ENABLE_NAME_FLAG);
    return name;
}

void FHULM_RAM_ENABLE_CONVERSION_UTIL::record_new_atom(const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* output)
{
    auto* modification = new FITCC_RDB_NETLIST_MOD(output->get_instance_name().get_hierarchy_path(),
                                                   atom->get_wysiwyg_type(), 1, 0, 0);
    modification->set_output_port(output->get_port_type());
    m_rdb_table.add_netlist_modification(modification);
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_lcell_atom(CDB_ATOM_NODE* ram, const char* suffix,
                                                                std::uint16_t mask_bits)
{
    if (ram == nullptr)
        FHULM_INTERNAL_ERROR("atom != NULL");
    const std::unique_ptr<HDB_INSTANCE_NAME> name(new_atom_name(ram, suffix));
    auto* cell = new CDB_ATOM_HULM_LCELL_COMB(true);
    cell->create_atom_info();
    cell->set_hierarchy(ram->get_hierarchy());
    cell->set_instance_name(*name);
    (void)MEM_MANAGER::get_default_segment();
    CDB_ATOM_OTERM* output = cell->create_oterm_if_necessary(RAM_ENABLE_COMB_OUTPUT);
    output->set_instance_name(*name);
    record_new_atom(cell, output);

    // The cell stands for the RAM's boundary port, which it must have.
    BPM_BOUNDARY_PORT_MANAGER* ports = m_env->get_boundary_port_manager();
    int pid = BPM_OPEN;
    // The port id is looked up before the cell enters the design, so on failure the cell can still
    // be deleted directly. Without a port manager the check is skipped and pid stays BPM_OPEN.
    if (ports != nullptr) {
        pid = ports->get_boundary_port_id(ram->get_id());
        if (pid == BPM_OPEN) {
            delete cell;
            FHULM_INTERNAL_ERROR("pid != BPM_OPEN");
        }
    }
    m_design->insert_atom(cell, true);
    // The id is stored under the cell's own id, which is read once the cell is in the design.
    if (ports != nullptr)
        ports->set_boundary_port_id(cell->get_id(), pid);
    CDB_LUTMASK mask;
    // The mask covers four inputs in 16 bits: bit i is the output when the inputs, with in0 as the
    // lowest bit, spell the number i.
    mask.set_value(4, mask_bits);
    cell->set_sum_lutmask(mask, false);
    return cell;
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_register_atom(CDB_ATOM_NODE* ram, const char* suffix,
                                                                   bool with_enable)
{
    if (ram == nullptr)
        FHULM_INTERNAL_ERROR("atom != NULL");
    const std::unique_ptr<HDB_INSTANCE_NAME> name(new_atom_name(ram, suffix));
    auto* reg = new CDB_ATOM_HULM_FF(true);
    reg->create_atom_info();
    reg->set_mode(RAM_ENABLE_LAB);
    reg->set_hierarchy(ram->get_hierarchy());
    reg->set_instance_name(*name);
    CDB_ATOM_OTERM* output = reg->create_oterm_if_necessary(RAM_ENABLE_REG_OUTPUT);
    output->set_instance_name(*name);
    reg->create_iterm_if_necessary(RAM_ENABLE_REG_CLOCK);
    reg->create_iterm_if_necessary(RAM_ENABLE_REG_DATA);
    // Without this input the register has no enable at first; follow_input_clock_enable creates it
    // later when the RAM port has an input clock enable.
    if (with_enable)
        reg->create_iterm_if_necessary(RAM_ENABLE_REG_ENABLE);
    record_new_atom(reg, output);
    m_design->insert_atom(reg, true);
    // Unlike a logic cell, a register accepts a RAM without a boundary port: whatever id the RAM
    // has is passed on, BPM_OPEN included.
    if (BPM_BOUNDARY_PORT_MANAGER* ports = m_env->get_boundary_port_manager())
        ports->set_boundary_port_id(reg->get_id(), ports->get_boundary_port_id(ram->get_id()));
    return reg;
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_inverter_atom(CDB_ATOM_NODE* ram)
{
    // 0x5555 sets the even bits, which are the input numbers where in0 is 0.
    return new_lcell_atom(ram, "RAM_ENABLE_INV", 0x5555);
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_or2_atom(CDB_ATOM_NODE* ram)
{
    // Each hex digit E is 1110: only the number with in0 and in1 both 0 gives 0. The digit
    // repeats, so in2 and in3 have no effect.
    return new_lcell_atom(ram, "RAM_ENABLE_OR", 0xEEEE);
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_or4_atom(CDB_ATOM_NODE* ram)
{
    // Only bit 0 is clear, so the output is 0 just when all four inputs are 0.
    return new_lcell_atom(ram, "RAM_ENABLE_OR", 0xFFFE);
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_and_atom(CDB_ATOM_NODE* ram)
{
    // Each hex digit 8 sets only bit 3, where in0 and in1 are both 1.
    return new_lcell_atom(ram, "RAM_ENABLE_AND", 0x8888);
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_dual_atom(CDB_ATOM_NODE* ram)
{
    // In each byte E0 bits 5, 6 and 7 are set: in2 is 1 and at least one of in0 and in1 is 1. Bit
    // 4, with in2 alone, stays 0.
    return new_lcell_atom(ram, "RAM_ENABLE_DUAL", 0xE0E0);
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_dff_atom(CDB_ATOM_NODE* ram)
{
    return new_register_atom(ram, "RAM_ENABLE_DFF", false);
}

CDB_ATOM_NODE* FHULM_RAM_ENABLE_CONVERSION_UTIL::new_dffe_atom(CDB_ATOM_NODE* ram)
{
    return new_register_atom(ram, "RAM_ENABLE_DFFE", true);
}

void FHULM_RAM_ENABLE_CONVERSION_UTIL::copy_boundary_port_id(const CDB_ATOM_ITERM* from, const CDB_ATOM_ITERM* to) const
{
    BPM_BOUNDARY_PORT_MANAGER* ports = m_env->get_boundary_port_manager();
    if (ports == nullptr || from == nullptr || to == nullptr)
        return;
    const int id = ports->get_boundary_port_id(from);
    // An open id is not copied, so an id that the target already has survives.
    if (id != BPM_OPEN)
        ports->set_boundary_port_id(to, id);
}

void FHULM_RAM_ENABLE_CONVERSION_UTIL::pass_on_boundary_port_id(const CDB_ATOM_ITERM* from,
                                                                const CDB_ATOM_ITERM* to) const
{
    BPM_BOUNDARY_PORT_MANAGER* ports = m_env->get_boundary_port_manager();
    if (ports != nullptr && from != nullptr && to != nullptr)
        ports->pass_on_boundary_port_id(from, to);
}

void FHULM_RAM_ENABLE_CONVERSION_UTIL::use_clock_enable_record(CDB_ATOM_NODE* ram, int port, int record,
                                                               CDB_ATOM_NODE* gate)
{
    // Records 0 and 1 are the normal clock enables for core clock 0 and 1, records 2 and 3 the
    // alternate ones. A port on core clock 1 that has only the alternate enable free thus uses
    // record 2 + 1 = 3.
    const FSAC_RAM_CLOCK_ENABLE_INFO& info = FSAC_RAM_UTILITY::m_ce_info_map[record];
    CDB_ATOM_ITERM* enable = ram->create_iterm_if_necessary(info.port);
    gate_output(gate)->insert_fanout(enable);
    // The gate's output is already the level that enables the port, so an inversion left on this
    // input would turn the condition round.
    enable->set_inverted(false);
    CUT_RAM_UTIL::set_ram_mode(ram, port, info.flag);
}

void FHULM_RAM_ENABLE_CONVERSION_UTIL::follow_input_clock_enable(CDB_ATOM_NODE* ram, int port, CDB_ATOM_NODE* reg)
{
    const DB_INPUT_PORT_TYPE input_enable = FSAC_RAM_UTILITY::get_input_clock_enable(ram, port);
    if (input_enable == DB_MAX_INPUT_PORT_TYPE)
        return;
    CDB_ATOM_ITERM* reg_enable = reg->create_iterm_if_necessary(RAM_ENABLE_REG_ENABLE);
    // An enable that is already connected is kept, so calling this again for the same register
    // does not replace its driver.
    if (reg_enable->is_connected(1))
        return;
    const CDB_ATOM_ITERM* ram_enable = ram->get_input_term_by_type(input_enable);
    if (CDB_ATOM_OTERM* driver = driver_of(ram_enable))
        driver->insert_fanout(reg_enable);
    copy_boundary_port_id(ram_enable, reg_enable);
}

bool FHULM_RAM_ENABLE_CONVERSION_UTIL::convert_write_enable(CDB_ATOM_NODE* ram, int port)
{
    check_ram_and_port(ram, port);
    if (!wren_conversion_is_feasible(ram, port))
        return true;
    const DB_INPUT_PORT_TYPE write_enable = write_enable_port(port);
    const int clock = FSAC_RAM_UTILITY::port_uses_clock0_for_core(ram, port) ? 0 : 1;

    // With a clock enable free, the write enable signal is wired to it directly and no cell is
    // added. That is why only the last branch below asks for extra effort.
    if (normal_clock_enable_is_available(ram, port)) {
        copy_input(ram, write_enable, FSAC_RAM_UTILITY::m_ce_info_map[clock].port);
        CUT_RAM_UTIL::set_ram_mode(ram, port, FSAC_RAM_UTILITY::m_ce_info_map[clock].flag);
    } else if (alternate_clock_enable_is_available(ram, port)) {
        copy_input(ram, write_enable, FSAC_RAM_UTILITY::m_ce_info_map[2 + clock].port);
        CUT_RAM_UTIL::set_ram_mode(ram, port, FSAC_RAM_UTILITY::m_ce_info_map[2 + clock].flag);
    } else if (pdc_is_extra_effort(ram)) {
        // The core clock enable becomes write enable AND clock enable.
        CDB_ATOM_ITERM* clkena = ram->create_iterm_if_necessary(checked_core_clock_enable(ram, port));
        // The write enable may be absent here: the driver is then null and the inversion false.
        const CDB_ATOM_ITERM* wren = ram->get_input_term_by_type(write_enable);
        CDB_ATOM_NODE* gate = create_and_gate(ram, driver_of(wren), driver_of(clkena),
                                              wren != nullptr && wren->is_inverted(), clkena->is_inverted());
        gate_output(gate)->insert_fanout(clkena);
        // The AND gate was given the clock enable's inversion, so the input must now take the
        // gate's output as it is. With an inverted clock enable the gate forms write enable AND
        // NOT signal, and a second inversion here would undo that.
        clkena->set_inverted(false);
        // Gate port 12 is in0 and port 13 is in1, in the order of the drivers given to
        // create_and_gate, so each id lands on the input that carries its signal.
        copy_boundary_port_id(wren, gate_input(gate, 12));
        pass_on_boundary_port_id(clkena, gate_input(gate, 13));
    }
    debug_print("Performed write enable conversion");
    return true;
}

// The port's clock is kept enabled while the read enable is active and for one clock after it, by
// an OR of the signal and its registered copy. If the enable is 1 in cycle 5 and 0 from cycle 6,
// and the register is enabled, the copy is 1 in cycle 6, so the OR is 1 in cycles 5 and 6 and 0 in
// cycle 7.
bool FHULM_RAM_ENABLE_CONVERSION_UTIL::convert_read_enable(CDB_ATOM_NODE* ram, int port)
{
    check_ram_and_port(ram, port);
    // Extra effort is required before any branch is chosen, because even with a clock enable free
    // this conversion adds a register and a gate.
    if (!(rden_conversion_is_feasible(ram, port) && pdc_is_extra_effort(ram)))
        return true;
    const bool clock0 = FSAC_RAM_UTILITY::port_uses_clock0_for_core(ram, port);
    const int clock = clock0 ? 0 : 1;
    CDB_ATOM_ITERM* rden = ram->get_input_term_by_type(read_enable_port(port));
    const CDB_ATOM_ITERM* clk = ram->get_input_term_by_type(ram_enable_port(clock0 ? 35 : 36));
    if (rden == nullptr || clk == nullptr)
        FHULM_INTERNAL_ERROR("rden_iterm != NULL && clk_iterm != NULL");
    CDB_ATOM_OTERM* rden_driver = driver_of(rden);

    // The read enable, registered.
    CDB_ATOM_NODE* reg = create_dff(ram, rden, clk);
    CDB_ATOM_OTERM* registered = gate_output(reg);
    copy_boundary_port_id(rden, reg->get_input_term_by_type(RAM_ENABLE_REG_DATA));
    copy_boundary_port_id(clk, reg->get_input_term_by_type(RAM_ENABLE_REG_CLOCK));
    follow_input_clock_enable(ram, port, reg);

    // The read enable as it acts now.
    CDB_ATOM_OTERM* current = rden_driver;
    if (rden->is_inverted()) {
        // The OR gate below is told that neither input is inverted, so an inverted read enable has
        // to pass through a cell that gives its true level first.
        CDB_ATOM_NODE* inverter = create_inverter(ram, rden);
        current = gate_output(inverter);
        pass_on_boundary_port_id(reg->get_input_term_by_type(RAM_ENABLE_REG_DATA), gate_input(inverter, 12));
    }

    const bool normal = normal_clock_enable_is_available(ram, port);
    if (normal || alternate_clock_enable_is_available(ram, port)) {
        CDB_ATOM_NODE* gate = create_or_gate(ram, current, registered, false, false);
        use_clock_enable_record(ram, port, normal ? clock : 2 + clock, gate);
        copy_boundary_port_id(rden, gate_input(gate, 12));
        debug_print("Performed read enable conversion");
        return true;
    }

    // Neither clock enable is free: the core clock enable takes (enable now OR registered) AND
    // its own signal, through one dual gate per gate key.
    CDB_ATOM_ITERM* clkena = ram->create_iterm_if_necessary(checked_core_clock_enable(ram, port));
    // The driver and the key are both taken before the disconnect below; afterwards the input no
    // longer leads to its old driver.
    CDB_ATOM_OTERM* clkena_driver = driver_of(clkena);
    const std::string key = get_hash_key("DUAL", rden, clkena, nullptr, nullptr);
    const auto found = m_dual_gates.find(key);
    clkena->set_connect_state(CDB_ATOM_ITERM::DISCONNECT);
    CDB_ATOM_NODE* dual_gate = nullptr;
    if (found != m_dual_gates.end()) {
        debug_print("RAM Enable Conversion is reusing a dual gate");
        // A reused gate keeps the boundary port ids set when it was created; this RAM only adds
        // one more fan-out to it.
        dual_gate = found->second;
    } else {
        dual_gate = create_dual_gate(ram, current, registered, clkena_driver);
        if (dual_gate == nullptr)
            FHULM_INTERNAL_ERROR("dual_gate != NULL");
        debug_print("RAM Enable Conversion created a dual gate");
        m_dual_gates.emplace(key, dual_gate);
        // Port 12 is in0, the read enable as it is now, and port 14 is in2, the former clock
        // enable. In1 on port 13 carries the registered copy, which gets no id here.
        copy_boundary_port_id(rden, gate_input(dual_gate, 12));
        pass_on_boundary_port_id(clkena, gate_input(dual_gate, 14));
    }
    gate_output(dual_gate)->insert_fanout(clkena);
    debug_print("Performed read enable conversion");
    return true;
}

// One enable serves both operations: it is active while either the write or the read enable is
// active and for one clock after, through a four-input OR of both signals and their registered
// copies.
bool FHULM_RAM_ENABLE_CONVERSION_UTIL::convert_dual_enable(CDB_ATOM_NODE* ram, int port)
{
    check_ram_and_port(ram, port);
    if (!(dual_conversion_is_feasible(ram, port) && pdc_is_extra_effort(ram)))
        return true;
    const bool clock0 = FSAC_RAM_UTILITY::port_uses_clock0_for_core(ram, port);
    const int clock = clock0 ? 0 : 1;
    CDB_ATOM_ITERM* wren = ram->get_input_term_by_type(write_enable_port(port));
    CDB_ATOM_ITERM* rden = ram->get_input_term_by_type(read_enable_port(port));
    const CDB_ATOM_ITERM* clk = ram->get_input_term_by_type(ram_enable_port(clock0 ? 35 : 36));
    if (wren == nullptr || rden == nullptr || clk == nullptr)
        FHULM_INTERNAL_ERROR("wren_iterm != NULL && rden_iterm != NULL && clk_iterm != NULL");

    // An inverted enable is inverted by a cell of its own, which then drives the RAM's input, so
    // that the registers below take the enable as it acts.
    const bool wren_inverted = wren->is_inverted();
    const bool rden_inverted = rden->is_inverted();
    for (CDB_ATOM_ITERM* enable : {wren, rden}) {
        if (!enable->is_inverted())
            continue;
        CDB_ATOM_NODE* inverter = create_inverter(ram, enable);
        copy_boundary_port_id(enable, gate_input(inverter, 12));
        gate_output(inverter)->insert_fanout(enable);
        enable->set_inverted(false);
    }

    CDB_ATOM_NODE* wren_reg = create_dff(ram, wren, clk);
    CDB_ATOM_NODE* rden_reg = create_dff(ram, rden, clk);
    if (!wren_inverted)
        copy_boundary_port_id(wren, wren_reg->get_input_term_by_type(RAM_ENABLE_REG_DATA));
    if (!rden_inverted)
        copy_boundary_port_id(rden, rden_reg->get_input_term_by_type(RAM_ENABLE_REG_DATA));
    copy_boundary_port_id(clk, wren_reg->get_input_term_by_type(RAM_ENABLE_REG_CLOCK));
    copy_boundary_port_id(clk, rden_reg->get_input_term_by_type(RAM_ENABLE_REG_CLOCK));
    follow_input_clock_enable(ram, port, wren_reg);
    follow_input_clock_enable(ram, port, rden_reg);

    // The OR inputs on ports 12 to 15 are registered write, current write, registered read and
    // current read. The current signals are taken from the drivers of the registers' data inputs,
    // which is why the ids go to ports 13 and 15.
    CDB_ATOM_NODE* gate =
        create_or_gate(ram, gate_output(wren_reg), driver_of(wren_reg->get_input_term_by_type(RAM_ENABLE_REG_DATA)),
                       gate_output(rden_reg), driver_of(rden_reg->get_input_term_by_type(RAM_ENABLE_REG_DATA)), false,
                       false, false, false);
    copy_boundary_port_id(wren, gate_input(gate, 13));
    copy_boundary_port_id(rden, gate_input(gate, 15));

    if (normal_clock_enable_is_available(ram, port)) {
        use_clock_enable_record(ram, port, clock, gate);
    } else if (alternate_clock_enable_is_available(ram, port)) {
        use_clock_enable_record(ram, port, 2 + clock, gate);
    } else {
        CDB_ATOM_ITERM* clkena = ram->create_iterm_if_necessary(checked_core_clock_enable(ram, port));
        const bool clkena_inverted = clkena->is_inverted();
        // The clock enable's driver is read here, before the input is disconnected on the next
        // line. The gate also takes over its inversion, so the input's own flag is cleared
        // afterwards.
        CDB_ATOM_NODE* and_gate = create_and_gate(ram, gate_output(gate), driver_of(clkena), false, clkena_inverted);
        clkena->set_connect_state(CDB_ATOM_ITERM::DISCONNECT);
        gate_output(and_gate)->insert_fanout(clkena);
        clkena->set_inverted(false);
        pass_on_boundary_port_id(clkena, gate_input(and_gate, 13));
    }
    debug_print("Performed dual enable conversion");
    return true;
}
