// The settings that are not written at the I/O of their own group: the I/Os that hold an atom
// of the I/O clock divider's block, the output of a PHY clock buffer that clocks a DDIO, and the
// PIA line that drives the sleep input of an input buffer (at the I/O of its pad).
#include "asmio_reg_clock_delay.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using REG_CLOCK_DIVIDER_PM = ASMIO_MODULAR_IO_PIN_MODEL;

// The pad's integer data item that ASMIO_PIA_TO_NSLEEP turns into the I/O index it writes.
constexpr DEV_PAD_INT_DATA_ENUM PAD_IO_NUMBER = static_cast<DEV_PAD_INT_DATA_ENUM>(2);

}  // namespace

// The block test here uses the index computed from the atom itself, not
// resolve_io_index_for_block, so the 1 lands at the atom's own I/O. Nothing else about the atom is
// read: being in the group's block is enough.
void ASMIO_MIO_QX_EXISTS_ATOM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_io_clock_div_index == -1)
        return;
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    const long io_index = asmcc_calculate_io_index(atom, 14, ASM_MODEL::s_ddb_proxy, &pin_model(), block_type);
    // Checked before the block comparison, so a group of another type is fatal even for an atom
    // that lies in a different block.
    if (static_cast<int>(get_arch_group()->get_type()) != 4603)
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_QX_EXISTS_ATOM archgroup");
    if (block_type == get_block_type())
        mux_select(io_index, 1, streams);
}

// The group type picks the usages, the clock input and the range of buffer outputs; the driver of
// that clock input then gives the bit. An atom of another usage leaves the setting unwritten.
void ASMIO_MIO_QX_PHY_CLK::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const USAGE usage = usage_of(atom);
    bool applies = false;
    DB_INPUT_PORT_TYPE clock_port = PORT_CLOCK;
    int min_port_index = 0;
    int max_port_index = 0;
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 4601:
        applies = usage == REG_CLOCK_DIVIDER_PM::ASMIO_DDIO_OE || usage == REG_CLOCK_DIVIDER_PM::ASMIO_DDIO_OUT;
        clock_port = PORT_DDIO_CLOCK_HI;
        min_port_index = 0;
        max_port_index = 1;
        break;
    case 4602:
        applies = usage == REG_CLOCK_DIVIDER_PM::ASMIO_DDIO_IN;
        min_port_index = 2;
        max_port_index = 3;
        break;
    default: ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_UINT archgroup");
    }
    const CDB_ATOM_ITERM* term = applies ? driven_term(atom, clock_port) : nullptr;
    const CDB_ATOM_OTERM* source = term != nullptr ? term->get_source() : nullptr;
    const CDB_ATOM_NODE* source_atom = source != nullptr ? source->get_my_node() : nullptr;
    // A null anywhere in the chain from usage to source atom ends here, as does a clock from
    // anything but a PHY clock buffer.
    if (source_atom == nullptr || !source_atom->is_phy_clkbuf())
        return;
    const int output_port_index = source->get_literal_index();
    // With type 4602, output 3 passes and output 1 is fatal, because input registers may use only
    // outputs 2 and 3.
    if (!(min_port_index <= output_port_index && output_port_index <= max_port_index))
        ASMIO_INTERNAL_ERROR("min_port_index <= output_port_index && output_port_index <= max_port_index");
    // The bit tells the two outputs of the pair apart: 0 and 2 write 0, 1 and 3 write 1.
    mux_select(io_index, output_port_index == 1 || output_port_index == 3 ? 1 : 0, streams);
}

// There is no block test on the atom: the I/O index comes from the pad, and the value from the
// routing behind the sleep input.
void ASMIO_PIA_TO_NSLEEP::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    constexpr DB_INPUT_PORT_TYPE PORT_NSLEEP = port(3648);
    if (!atom->is_io_ibuf())
        return;
    const CDB_ATOM_ITERM* term = driven_term(atom, PORT_NSLEEP);
    if (term == nullptr)
        return;
    asm_validate_port_polarity(atom, term, PORT_NSLEEP);

    // The line sits two routing elements back: s1 feeds the input, and the source of its single
    // input term is the element whose index is written.
    const CDB_RE_NODE* s1 = first_re_source(term);
    const CDB_RE_OBJECT* s1_input = s1->get_single_iterm();
    ASMIO_ASSERT(s1_input != nullptr);
    ASMIO_ASSERT(ASM_MODEL::s_re_proxy != nullptr);
    const CDB_RE_NODE* source = ASM_MODEL::s_re_proxy->get_first_useful_re_source(s1_input);
    ASMIO_ASSERT(source != nullptr);
    const int line_index = ASM_MODEL::s_re_proxy->get_index(source);
    if (static_cast<int>(source->get_re_type()) != 191)
        ASMIO_INTERNAL_ERROR("Illegal RE type");
    if (!(line_index < ASM_MODEL::s_ddb_proxy->get_num_pia_lines_per_io()))
        ASMIO_INTERNAL_ERROR("line_index < s_ddb_proxy->get_num_pia_lines_per_io()");

    // The pad is found through the buffer's data input. Its driver must be an I/O pad, since its
    // location index is used below as a global pad id.
    const CDB_ATOM_ITERM* pad_in = atom->get_input_term_by_type(PORT_PSEUDO_DIFF_IN);
    const CDB_ATOM_OTERM* pad_out = pad_in != nullptr ? pad_in->get_source() : nullptr;
    const CDB_ATOM_NODE* source_atom_node = pad_out != nullptr ? pad_out->get_my_node() : nullptr;
    if (source_atom_node == nullptr || !source_atom_node->is_io_pad())
        ASMIO_INTERNAL_ERROR("source_atom_node->is_io_pad()");
    const DEV_PAD_INFO* pads = ASM_MODEL::s_ddb_proxy->get_pad_info();
    ASMIO_ASSERT(pads != nullptr);
    const DEV_PAD* pad = pads->get_pad_by_global_id(source_atom_node->get_location_index());
    ASMIO_ASSERT(pad != nullptr);
    const int pad_number = pad->get_int_data(PAD_IO_NUMBER);
    // Pad numbers 0 and 1 share index 0 and later ones move down by one, so 2 gives 1 and 5 gives
    // 4.
    mux_select(pad_number < 2 ? 0 : pad_number - 1, line_index, streams);
}
