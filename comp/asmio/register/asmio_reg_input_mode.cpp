// What feeds the input registers of an I/O element and which core data line ("CDATA0IN" to
// "CDATA3IN") the input register takes, found by following the routing that leaves the I/O's
// input atom; and the core data multiplexers of the LVDS receiver of the I/O module.
#include "asmio_reg_clock_delay.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "quessa_internal_error.h"

#include <array>

using namespace asmio_reg;

namespace
{

using REG_INPUT_MODE_PM = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr USAGE USAGE_26 = static_cast<USAGE>(26);
constexpr int CDB_RE_IO_RE_ENUM = 591;

// Routing types at which the walk of the register-mode class goes on without a match.
bool passes_register_mode_walk(int re_type)
{
    // A type that is neither listed here nor handled by the walk itself ends in a fatal error.
    // Routing that may leave an input atom without reaching the wanted register therefore needs an
    // entry here.
    switch (re_type)
    {
    case 53:
    case 215:
    case 232:
    case 242:
    case 398:
    case 1788:
    case 1789:
    case 1802:
    case 1803:
    case 1804:
    case 1805:
    case 1806:
    case 1866:
    case 1867:
    case 1868:
    case 1914:
    case 1923:
    case 1935:
    case 1939:
    case 2004:
    case 2016:
    case 2018:
    case 2024:
    case 2025: return true;
    default: return false;
    }
}

// One output of the atom whose routing is examined, with the code it stands for.
struct CANDIDATE
{
    // Passed to asmio_cdatain_value with the group's type to get the setting. The output and
    // literal say which terminal's routing is traced for it.
    int code;
    int output;
    int literal;
};

}  // namespace

// ---- Input register mode ----

ASMIO_MIO_SELECT_INPUT_REGISTER_MODE::ASMIO_MIO_SELECT_INPUT_REGISTER_MODE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    require_base_family({32, 33, 45, 54, 55});
    switch (static_cast<int>(group->get_type()))
    {
    // Groups of type 238 come after those of type 239 in the register numbering: index 1 gives
    // register 3 here, but register 1 for type 239.
    case 238: m_register_index = group->get_index() + 2; break;
    case 239: m_register_index = group->get_index(); break;
    default: ASMIO_INTERNAL_ERROR("Unsupported archgroup");
    }
}

void ASMIO_MIO_SELECT_INPUT_REGISTER_MODE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const int r = m_register_index;
    const MASK mask = io_mask(*this, io_index);
    const DEV_PHYS_IMPL_ENUM impl = phys_impl_of(atom);

    // The mask tells which stage of the I/O feeds the registers. The chain below picks that
    // stage's atom, its output and the value. The routing from that output is then followed, and
    // the value is written if it reaches the register this object stands for.
    bool applies = false;
    int output = 0;
    int literal = 0;
    int value = 0;
    // The order is a priority: an I/O with both an input alignment and a DDIO is judged by the
    // alignment, and its DDIO atom writes nothing.
    if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_INPUT_PHASE_ALIGN_LO) || mask.is_set(REG_INPUT_MODE_PM::ASMIO_INPUT_PHASE_ALIGN_HI))
    {
        // The HI alignment feeds registers 0 and 3 and the LO alignment feeds register 1. Register
        // 2 gets no write from this branch.
        applies = atom->is_input_phase_alignment() &&
                  ((impl == PHYS_HI && (r == 0 || r == 3)) || (impl == PHYS_LO && r == 1));
        output = 3;
        value = 2;
    }
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_IN_RESYNC_HI) || mask.is_set(REG_INPUT_MODE_PM::ASMIO_IN_RESYNC_LO))
    {
        // The HI resync bit goes with register 0 and the LO bit with register 1; registers 2 and 3
        // are not served.
        applies = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_RESYNC_FF) &&
                  ((r == 0 && mask.is_set(REG_INPUT_MODE_PM::ASMIO_IN_RESYNC_HI)) || (r == 1 && mask.is_set(REG_INPUT_MODE_PM::ASMIO_IN_RESYNC_LO)));
        output = 10;
        value = 2;
    }
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_IN_FF))
    {
        assert_absent(mask, REG_INPUT_MODE_PM::ASMIO_DDIO_IN);
        applies = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_IN_FF) && (r == 0 || r == 3);
        output = 10;
        value = 3;
    }
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_DDIO_IN))
    {
        applies = atom->is_ddio_in();
        // A DDIO has two outputs: 510 feeds registers 0 and 3, and 509 feeds registers 1 and 2.
        output = r == 0 || r == 3 ? 510 : r == 1 || r == 2 ? 509 : 15141;
        value = 3;
    }
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_IBUF))
    {
        applies = atom->is_io_ibuf();
        output = 114;
        value = 0;
    }
    else if (!mask.is_set(REG_INPUT_MODE_PM::ASMIO_OBUF) && !mask.is_set(REG_INPUT_MODE_PM::ASMIO_PAD))
        ASMIO_INTERNAL_ERROR("Unknown I/O mask state");

    // This comes after the chain because it replaces the choice made there: with a half-rate
    // input, the DDIO no longer applies and the half-rate atom does.
    if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_HALF_RATE_INPUT))
    {
        assert_any(mask, {REG_INPUT_MODE_PM::ASMIO_DDIO_IN});
        applies = atom->is_half_rate_input();
        output = 3;
        // The literals run against the registers: register 0 takes literal 3, 1 takes 2, 2 takes 1
        // and 3 takes 0.
        literal = r == 0 ? 3 : r == 1 ? 2 : r == 2 ? 1 : 0;
        value = 1;
    }
    // An I/O with just a pad or an output buffer passes the mask check above and leaves here, as
    // it has no input stage.
    if (!applies)
        return;
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(output), literal);
    // An output that leads nowhere feeds no register, so the setting is left alone.
    if (oterm == nullptr || !oterm->has_fanout())
        return;

    for (const CDB_RE_NODE* node : output_routing_fanouts(atom, output, literal))
    {
        const int re_type = node != nullptr ? static_cast<int>(node->get_re_type()) : -1;
        if (re_type == 231)
        {
            // The node is an input of a register, and its index must equal this object's. Another
            // index means the output feeds a different register, and the search goes on. The first
            // match writes and ends the walk.
            if (ASM_MODEL::s_re_proxy->get_index(node) == r)
            {
                mux_select(io_index, value, streams);
                return;
            }
            continue;
        }
        if (re_type == 1794 || re_type == 1910 || re_type == 1999)
        {
            // Routing of these types must belong to an input flip-flop. That is checked, but it
            // says nothing about the register sought, so the walk continues.
            if (!ASM_MODEL::atom_is_a_ff_in_mode(node->get_atom_node(), IO_IN_FF))
                ASMIO_INTERNAL_ERROR("ASM_MODEL::atom_is_a_ff_in_mode(in_reg, DEV_PHYS_IMPL_IO_IN_FF)");
            continue;
        }
        if (passes_register_mode_walk(re_type))
            continue;
        // The atom's number is printed before the fatal error, so the design element with the
        // unexpected routing can be found. A null node also ends up here, with type -1.
        asmio_debug_print("Failing Atom ID = %d\n", atom->get_id());
        ASMIO_INTERNAL_ERROR("Unable to handle RE.");
    }
}

// ---- Core data line of the input register ----

ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE::ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    switch (static_cast<int>(group->get_type()))
    {
    case 240:
    case 244: m_cdatain_index = 0; break;
    case 241:
    case 245: m_cdatain_index = 1; break;
    case 242: m_cdatain_index = 2; break;
    case 243: m_cdatain_index = 3; break;
    default: ASMIO_INTERNAL_ERROR("Unhandled arch type");
    }
}

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
    {
        // Without an I/O index the atom may still belong to an LVDS receiver. If a receiver index
        // is set, that path finds the I/Os by itself; if not, nothing is written.
        if (ASM_MODEL::s_rx_index != -1)
            process_rx_cdatain(atom, streams);
        return;
    }
    const int k = m_cdatain_index;
    const MASK mask = io_mask(*this, io_index);
    phys_impl_of(atom);

    bool examine = false;
    std::vector<CANDIDATE> candidates;
    // As in the register mode class, the first kind present decides which atom is examined. Some
    // kinds write nothing, and the half-rate and phase alignment inputs are fatal because they
    // have no supported connection to these lines.
    if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_READ_FIFO))
    {
        examine = atom->is_read_fifo();
        // Each of the four literals of output 3 has its own code, so the setting tells which bit
        // of the FIFO reaches the line.
        candidates = {{6, 3, 0}, {8, 3, 1}, {10, 3, 2}, {12, 3, 3}};
    }
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_HALF_RATE_INPUT))
    {
        assert_any(mask, {REG_INPUT_MODE_PM::ASMIO_DDIO_IN});
        ASMIO_INTERNAL_ERROR("Half rate input to cdata#in connections are not supported");
    }
    else if (mask.is_set(USAGE_26))
        return;
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_INPUT_PHASE_ALIGN_LO) || mask.is_set(REG_INPUT_MODE_PM::ASMIO_INPUT_PHASE_ALIGN_HI))
        ASMIO_INTERNAL_ERROR("IPA connections to cdatain are not supported");
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_IO_CLK_DIV))
        return;
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_IN_FF))
    {
        assert_absent(mask, REG_INPUT_MODE_PM::ASMIO_DDIO_IN);
        examine = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_IN_FF);
        candidates = {{2, 10, 0}};
    }
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_DDIO_IN))
    {
        examine = atom->is_ddio_in();
        candidates = {{2, k == 0 || k == 3 ? 510 : 509, 0}};
    }
    else if (mask.is_set(REG_INPUT_MODE_PM::ASMIO_IBUF))
    {
        examine = atom->is_io_ibuf() && (k == 0 || k == 1);
        candidates = {{0, 114, 0}};
    }
    else
        return;
    if (!examine)
        return;

    // For index 2 this gives "CDATA2IN", the routing name that marks a connection to this object's
    // line.
    const std::string wanted = "CDATA" + std::to_string(k) + "IN";
    const int type = static_cast<int>(get_arch_group()->get_type());
    for (const CANDIDATE& candidate : candidates)
    {
        std::vector<CDB_RE_NODE*> nodes;
        std::vector<CDB_RE_NODE*> ends;
        pin_model().find_res_from_output(atom, static_cast<DB_OUTPUT_PORT_TYPE>(candidate.output),
                                         static_cast<std::uint16_t>(candidate.literal), nodes, ends);
        for (const CDB_RE_NODE* re_node : nodes)
        {
            // The null test must come first, as the type is read from the node. Anything other
            // than I/O routing is fatal here, where the register mode class would pass over the
            // types it knows.
            if (re_node == nullptr || static_cast<int>(re_node->get_re_type()) != CDB_RE_IO_RE_ENUM)
            {
                ASMIO_INTERNAL_ERROR_NON_FATAL("CDB_RE_IO_RE_ENUM == re_node->get_re_type()");
                ASMIO_INTERNAL_ERROR("unknown setting for CDATA0IN mux on input register");
            }
            DEV_ELEMENT_ENUM element{};
            std::string name;
            std::string line_name;
            int block_index = 0;
            asmcc_get_blc_re_string_name(re_node, element, name, line_name, block_index);
            // The output may also reach other lines; those belong to the objects with other
            // indexes.
            if (line_name != wanted)
                continue;
            // The loops go on after a match, so if several candidates reach the line, a write is
            // made for each.
            mux_select(io_index, asmio_cdatain_value(type, candidate.code), streams);
        }
    }
}

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE::process_rx_cdatain(CDB_ATOM_NODE* atom,
                                                                      ASMDB_SETTING_STREAMS& streams)
{
    const auto block = [](int type) { return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(type); };
    ASMIO_ASSERT(ASM_MODEL::s_chip_model != nullptr);
    ASMIO_ASSERT(ASM_MODEL::s_die != nullptr);
    // The receiver index is converted to a block of type 132, and from there to its module and its
    // place within the module. The place must be 0, so the receiver is expected at the module's
    // start.
    const long b = ASM_MODEL::s_chip_model->convert_index(ASM_MODEL::s_rx_index, block(127), block(132));
    const std::int64_t module = pin_model().convert_index(static_cast<std::int32_t>(b), block(132), block(269));
    const std::int32_t io_4iomodule_subindex = pin_model().convert_index(static_cast<std::int32_t>(b), block(132), block(270));
    if (!(io_4iomodule_subindex == 0))
        ASMIO_INTERNAL_ERROR("io_4iomodule_subindex == 0");
    // The module's four I/Os are numbered in sequence before the die converts them: module 2 gives
    // 8, 9, 10 and 11.
    std::array<long, 4> gpio{};
    for (int j = 0; j < 4; ++j)
        gpio[static_cast<std::size_t>(j)] = ASM_MODEL::s_die->convert_index(static_cast<long>(4 * module + j),
                                                                            "io_4iomodule_to_gpio");

    int value = 0;
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    // The value depends on the group's type alone: 19 for type 240, 23 for 241, 3 for 242 and 243,
    // and 0 for 244 and 245.
    case 240: value = 19; break;
    case 241: value = 23; break;
    case 242:
    case 243: value = 3; break;
    case 244:
    case 245: value = 0; break;
    default: ASMIO_INTERNAL_ERROR_NON_FATAL("unknown arch type on cdatain mux of input register"); return;
    }
    const auto out = [&](int output, int literal) {
        return atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(output), literal);
    };
    switch (m_cdatain_index)
    {
    case 0:
        write_if_connected(out(3, 6), gpio[3], value, streams);
        write_if_connected(out(14, 0), gpio[0], value, streams);
        break;
    case 1:
        write_if_connected(out(13, 0), gpio[0], value, streams);
        write_if_connected(out(3, 7), gpio[3], value, streams);
        break;
    case 2:
        write_if_connected(out(3, 8), gpio[3], value, streams);
        write_if_connected(out(3, 0), gpio[0], value, streams);
        write_if_connected(out(3, 2), gpio[1], value, streams);
        write_if_connected(out(3, 4), gpio[2], value, streams);
        break;
    case 3:
        write_if_connected(out(3, 1), gpio[0], value, streams);
        write_if_connected(out(3, 5), gpio[2], value, streams);
        write_if_connected(out(3, 3), gpio[1], value, streams);
        write_if_connected(out(3, 9), gpio[3], value, streams);
        break;
    default: ASMIO_INTERNAL_ERROR("Unhandled arch type for CDATA#IN");
    }
}

void ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE::write_if_connected(const CDB_ATOM_OTERM* oterm, long io_index,
                                                                      int value, ASMDB_SETTING_STREAMS& streams)
{
    // One atom can write up to four I/Os, so each output is tested by itself. A missing or
    // unconnected output leaves its I/O's setting untouched.
    if (oterm != nullptr && oterm->is_connected())
        mux_select(io_index, value, streams);
}
