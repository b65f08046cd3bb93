// Whether the output enable that reaches an I/O's output buffer is inverted: the atom that
// drives the output enable writes the inversion of its output-enable input, after the checks
// that the pin's standard allows what the netlist does; at the end of the phase the pins
// without atoms get their default.
#include "asmio_reg.h"

#include "../buffer/asmio_buf_facts.h"
#include "asmio_end_of_phase.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using REG_OE_INVERT_PM = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr DB_INPUT_PORT_TYPE PORT_PAD_OBUF_IN = port(25);  // a pad's input from its output buffer
constexpr DB_INPUT_PORT_TYPE PORT_PSEUDO_DIFF_OE = port(842);
constexpr DB_INPUT_PORT_TYPE PORT_FIFO_TX_OE = port(6912);
constexpr DB_OUTPUT_PORT_TYPE PORT_PAD_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(116);
constexpr auto STD_DIFFERENTIAL_OUT_USE = static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(48);
constexpr auto STD_DIFFERENTIAL_IN_USE = static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(47);
constexpr auto DEV_PAD_INT_FORCE_VREF = static_cast<DEV_PAD_INT_DATA_ENUM>(34);

// The devices whose engineering-sample parts keep the output enable of index 0 as it is.
bool has_engineering_sample_oe0(int device)
{
    // A device outside this list returns false, so family_8_inverts_oe0 keeps its inversion
    // without looking at the part at all.
    for (int listed : {35, 36, 37, 235, 237, 238, 240})
        if (device == listed)
            return true;
    return false;
}

// Family 8: index 0 inverts its output enable, except on engineering samples of some devices
// and unless the original setting is asked for.
bool family_8_inverts_oe0()
{
    const DEV_DEVICE* m_dev_device = DMGR_UTILITY::get_current_device();
    ASMIO_ASSERT(m_dev_device != NULL);
    const DEV_BASIC_INFO* m_dev_basic_info = m_dev_device->get_basic_info();
    ASMIO_ASSERT(m_dev_basic_info != NULL);
    bool invert = true;
    if (has_engineering_sample_oe0(static_cast<int>(m_dev_basic_info->get_device_enum())))
    {
        const int part = m_dev_basic_info->get_part_enum();
        // The generic part is ruled out first, and the short circuit then keeps it from reaching
        // the trait lookup. A listed device with a generic part therefore still inverts.
        if (part != DEV_PART_GENERIC && DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE))
            invert = false;
    }
    // This option works for every device of the family, but only in one direction: it can clear
    // the inversion and cannot turn it on.
    if (cfg_is_on("asmio_original_oe0_setting", false))
        invert = false;
    return invert;
}

}  // namespace

// The family is turned into flags once, here, and the later steps branch on those flags instead of
// on the family. A new family needs a case below with all nine values, and its own m_invert_oe0 if
// index 0 is to be inverted.
ASMIO_MIO_OE_INVERT::ASMIO_MIO_OE_INVERT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    m_oe_flag_g = true;
    m_invert_oe0 = false;
    m_oe_flag_j = false;
    // The end-of-phase walk looks pins up by this type. It is the group's own type unless the case
    // for families 32 and 33 replaces it.
    m_io_block_type = group->get_block_type();
    // a b c d e f g h j, in declaration order (i is m_invert_oe0).
    auto set = [this](bool a, bool b, bool c, bool d, bool e, bool f, bool g, bool h, bool j) {
        m_oe_flag_a = a;
        // When set, pair_step accepts a differential XSTL pad that has both its input side and its
        // output buffer connected. Without it, only a bus LVDS pad may have both.
        m_can_have_bidir_differential_pins = b;
        m_oe_flag_c = c;
        // This is 1 in every supported family, so an expression `!m_unused_oe_invert` at the end
        // of the phase gives 0 before the index 0 flip.
        m_unused_oe_invert = d;
        // This is the starting value for an I/O that only receives. It is 0 in every case below.
        m_oe_flag_e = e;
        // Set for families 8 and 51. It makes a pseudo-differential output read its own
        // output-enable port, keeps tied values from being replaced by the default polarity, and
        // ends the comparison of a pair before the registers are compared.
        m_oe_flag_f = f;
        // When set, an output phase alignment on the output enable must not share the I/O with an
        // output-enable register or DDIO.
        m_oe_flag_g = g;
        // Set for family 8 only. It opens the path check of index 1 and the separate case for the
        // receiver FIFO.
        m_oe_flag_h = h;
        // Set only for user family 61. It keeps the tied value of a differential output enable and
        // skips the register comparison of the pair.
        m_oe_flag_j = j;
    };
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8:
        set(1, 1, 1, 1, 0, 1, 0, 1, 0);
        // The lambda leaves m_invert_oe0 alone, so the order of these two statements doesn't
        // matter. Other families keep the false set above.
        m_invert_oe0 = family_8_inverts_oe0();
        break;
    case 51: set(1, 1, 1, 1, 0, 1, 0, 0, 0); break;
    case 14:
        switch (static_cast<int>(ASM_MODEL::s_user_family))
        {
        case 14:
        case 15:
        case 17:
        case 47:
        case 53: set(0, 0, 0, 1, 0, 0, 1, 0, 0); break;
        // This differs from the other user families in the first and last flags: a differential
        // standard may have a connected output enable, and a tied one keeps its own value.
        case 61: set(1, 0, 0, 1, 0, 0, 1, 0, 1); break;
        default: ASMIO_INTERNAL_ERROR("Unsupported Family");
        }
        break;
    case 32:
    case 33:
        set(1, 1, 1, 1, 0, 0, 1, 0, 0);
        // In these families the group's block type is not the one its pins are listed under, so it
        // is mapped: 186 to 60, 187 to 61 and 188 to 132. The end-of-phase lookups of pins and
        // pads depend on this mapping.
        switch (static_cast<int>(group->get_block_type()))
        {
        case 186: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(60); break;
        case 187: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(61); break;
        case 188: m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132); break;
        default: ASMIO_INTERNAL_ERROR("Unknown Blek Form Block Type");
        }
        break;
    case 45: set(1, 1, 0, 1, 0, 0, 1, 0, 0); break;
    case 47: set(0, 0, 0, 1, 0, 0, 1, 0, 0); break;
    case 54:
    case 55: set(1, 1, 1, 1, 0, 0, 1, 0, 0); break;
    default: ASMIO_INTERNAL_ERROR("Unsupported Family");
    }
}

namespace
{

// The output buffer that drives a pad's port 25, or null.
const CDB_ATOM_NODE* pad_output_buffer(const CDB_ATOM_NODE* pad)
{
    // A null pad gives null, so a caller can pass the complement of a pad that has no pair.
    return pad != nullptr ? asmio_buf::driving_atom(pad, PORT_PAD_OBUF_IN) : nullptr;
}

}  // namespace

// What the steps of process_atom know of one atom's I/O, and the case they build: the port,
// whether the atom is the one that drives it, the flags, the value and the next step.
struct ASMIO_OE_INVERT_CASE
{
    // The control state of process_atom. A step reads it to see whether it applies and sets it to
    // name the step that follows.
    enum class NEXT
    {
        // No value is written for this atom, but the check of the output buffer's own enable can
        // still run.
        NOTHING,
        // The starting state: polarity_step derives the value if this atom drives the output
        // enable.
        WRITE,
        PATH_CHECK,
        PAIR,
        // The value is settled. Only the index 0 flip and the write remain.
        FINAL
    };

    CDB_ATOM_NODE* atom = nullptr;
    long io_index = -1;
    MASK mask;
    // The group's index, which tells the two output enables of an I/O apart: 0 can be flipped by
    // m_invert_oe0, and 1 can take the path check.
    long i = 0;
    USAGE u = static_cast<USAGE>(0);
    CDB_ATOM_NODE* pad_atom = nullptr;
    const DEV_PAD* dev_pad = nullptr;
    bool is_differential = false;
    bool use_differential = false;
    bool diff_in = false;
    bool io_standard_can_have_differential_bidir = false;
    // Null when there is no cut utility to ask for the paired pad.
    const CDB_ATOM_NODE* comp_pad = nullptr;
    bool is_diff_xstl_io_standard = false;

    // Stays NO_PORT in the cases that settle the value without reading an output-enable input.
    DB_INPUT_PORT_TYPE oe_port = NO_PORT;
    // True when this atom's input decides the value. The other atoms of the same I/O reach the
    // same case with false, which keeps them from writing a competing value.
    bool m = false;
    // Keeps the value of an output enable tied to VCC or GND on a differential standard, where
    // polarity_step would otherwise put the default polarity.
    bool no_override = false;
    // Allows the index 0 inversion. It stays false where a register, DDIO or delay chain drives
    // the output enable, so m_invert_oe0 has no effect there.
    bool flip = false;
    bool check_obuf = false;
    NEXT next = NEXT::WRITE;
    int v = 0;
    bool done = false;  // an earlier step settled the value
};

using NEXT = ASMIO_OE_INVERT_CASE::NEXT;

namespace
{

// The checks of the differential standards, for every atom of the I/O.
void check_differential_standards(const ASMIO_OE_INVERT_CASE& k)
{
    const DEV_PAD* dev_pad = k.dev_pad;
    const bool is_differential = k.is_differential;
    if (k.use_differential && k.mask.is_set(REG_OE_INVERT_PM::ASMIO_OBUF))
    {
        ASMIO_ASSERT(is_differential);
        // The validity test comes first because the flag is read only from a pad that defines it.
        // A pad without the flag fails the assertion in the same way as one where it is false.
        ASMIO_ASSERT(dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER) && dev_pad->get_bool_data(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER));
    }
    if (k.diff_in && k.mask.is_set(REG_OE_INVERT_PM::ASMIO_IBUF))
    {
        ASMIO_ASSERT(is_differential);
        const asmio_buf::ASSIGNMENT_821 pad_option = asmio_buf::read_option_821(k.pad_atom);
        // The option must exist on this pad, but either pad of the pair may switch it on. If it is
        // present and off here and on at the complement, the result is still true.
        const bool opt = pad_option.exists && (pad_option.on || asmio_buf::read_option_821(k.comp_pad).on);
        bool single = false;
        if (!opt && asmio_buf::output_connected(k.pad_atom, PORT_PAD_OUT))
        {
            const CDB_ATOM_NODE* io_ibuf = asmio_buf::pad_input_buffer(k.pad_atom);
            // A differential XSTL input counts as single when port 11 of its input buffer is
            // unconnected. It then needs no true differential input buffer.
            single = connected_term(io_ibuf, port(11)) == nullptr && k.is_diff_xstl_io_standard;
        }
        const bool soc_exempt = asmio_buf::is_soc_device() && asmio_buf::pad_flag(dev_pad, asmio_buf::DEV_PAD_BOOL_157);
        // Any one of the three exemptions is enough to skip the check. Without one, the pad must
        // have a true differential input buffer.
        if (!opt && !single && !soc_exempt)
            ASMIO_ASSERT(dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_IN_BUFFER) && dev_pad->get_bool_data(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_IN_BUFFER));
    }
}

}  // namespace

// Each step either settles the value in `k` or names the next step in `k.next`. The tests are
// separate ifs in a fixed order because one step can lead to the next within the same call:
// pair_step can ask for the path check, path_check falls back to WRITE, and polarity_step ends in
// FINAL or NOTHING. Moving a test up would skip work that an earlier step asked for.
void ASMIO_MIO_OE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    ASMIO_OE_INVERT_CASE k;
    k.atom = atom;
    k.io_index = resolve_io_index_for_block();
    // An index of -1 means the block has no I/O for this atom, so nothing is read, checked or
    // written.
    if (k.io_index == -1)
        return;
    read_io_facts(k);
    // This runs before case selection, so the pad is checked even for atoms that end up writing
    // nothing.
    check_differential_standards(k);
    select_oe_case(k);
    if (k.next == NEXT::PAIR && !pair_step(k))
        return;
    if (k.next == NEXT::PATH_CHECK)
        path_check(k);
    if (k.next == NEXT::WRITE)
        polarity_step(k);
    // The value written, and the output buffer's own output enable.
    if (k.next == NEXT::FINAL)
    {
        // For example, a family 8 output buffer at index 0 with a connected enable that is not
        // inverted gives 0, and the flip turns it into 1. At index 1 the same buffer keeps 0.
        if (k.i == 0 && k.flip && m_invert_oe0)
            k.v = !k.v;
        mux_select(k.io_index, k.v, streams);
    }
    // This is outside the FINAL test on purpose: the output buffer of a registered output enable
    // does not drive the value and ends in NOTHING, yet it must be checked. The inversion is taken
    // from the register's input, so the buffer's own input must not be inverted as well.
    if (k.check_obuf)
    {
        const CDB_ATOM_ITERM* obuf_iterm = connected_term(atom, PORT_OUTPUT_ENABLE);
        if (obuf_iterm == nullptr)
            ASMIO_INTERNAL_ERROR_NON_FATAL("OBUF MUST BE CONNECTED!!!");
        else
            ASMIO_ASSERT(!(obuf_iterm->is_inverted()));
    }
}

void ASMIO_MIO_OE_INVERT::read_io_facts(ASMIO_OE_INVERT_CASE& k) const
{
    // The I/O's usage mask, the group's index, the atom's usage, the pad and its standard.
    k.mask = io_mask(*this, k.io_index);
    k.i = get_arch_group()->get_index();
    k.u = usage_of(k.atom);
    k.pad_atom = io_pad(*this, k.io_index);
    const DEV_IO_STANDARD_ENUM standard = asmio_buf::read_io_standard(k.pad_atom);
    k.dev_pad = asmio_buf::pad_of(k.atom);
    k.is_differential = asmio_buf::standard_flag(k.dev_pad, standard, asmio_buf::STD_DIFFERENTIAL);
    k.use_differential = asmio_buf::standard_flag(k.dev_pad, standard, STD_DIFFERENTIAL_OUT_USE);
    k.diff_in = asmio_buf::standard_flag(k.dev_pad, standard, STD_DIFFERENTIAL_IN_USE);
    k.io_standard_can_have_differential_bidir = standard == DEV_IO_STANDARD_BUS_LVDS;
    // The cut utility is optional, and without it the I/O is treated as having no complement.
    k.comp_pad =
        ASM_MODEL::s_cut_io_util != nullptr ? ASM_MODEL::s_cut_io_util->get_paired_pad(k.pad_atom) : nullptr;
    DEV_IO_STANDARD_ENUM xstl_standard = standard;
    k.is_diff_xstl_io_standard = pin_model().check_for_diff_xstl_standard(xstl_standard);
}

// The mask describes the whole I/O, so its atoms all enter the same branch, and `k.m` then picks
// the one that drives the value. The order of the branches is a priority: the half-rate,
// phase-alignment, register and DDIO blocks come before the output buffer, which can be present
// together with them.
void ASMIO_MIO_OE_INVERT::select_oe_case(ASMIO_OE_INVERT_CASE& k) const
{
    // Case selection: the port, whether the atom is the one that drives it, and the flags.
    CDB_ATOM_NODE* atom = k.atom;
    const MASK& mask = k.mask;
    const long i = k.i;
    const USAGE u = k.u;
    const bool is_differential = k.is_differential;
    const bool use_differential = k.use_differential;
    if (mask.is_set(REG_OE_INVERT_PM::ASMIO_DDIO_OUT_HR_OE))
    {
        k.m = u == REG_OE_INVERT_PM::ASMIO_DDIO_OUT_HR_OE;
        k.no_override = true;
        // The half-rate atom carries both output enables, and the group's index picks the port:
        // 550 for 0 and 551 for 1.
        if (i == 0)
            k.oe_port = port(550);
        else if (i == 1)
            k.oe_port = port(551);
        else
            ASMIO_INTERNAL_ERROR("Invalid Index");
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
    {
        if (m_oe_flag_g)
        {
            assert_absent(mask, REG_OE_INVERT_PM::ASMIO_OE_FF);
            assert_absent(mask, REG_OE_INVERT_PM::ASMIO_DDIO_OE);
        }
        k.oe_port = PORT_DATA;
        k.m = u == REG_OE_INVERT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_OE_FF))
    {
        assert_absent(mask, REG_OE_INVERT_PM::ASMIO_DDIO_OE);
        k.oe_port = PORT_DATA;
        k.m = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OE_FF);
        // Requests the check at the end of process_atom. It is true for the output buffer, while
        // `k.m` is true for the register, so different atoms of the I/O do the two jobs.
        k.check_obuf = atom->is_io_obuf();
        k.no_override = m_oe_flag_f;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_DDIO_OE))
    {
        k.oe_port = PORT_OUTPUT_ENABLE;
        k.m = atom->is_ddio_oe();
        k.no_override = m_oe_flag_f;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_PSEUDO_DIFF_OUT))
    {
        ASMIO_ASSERT(is_differential);
        // A pseudo-differential output belongs to a differential standard that does not use the
        // true differential output, so both conditions must hold together.
        ASMIO_ASSERT(!use_differential);
        if (m_oe_flag_f)
        {
            // With this flag the pseudo-differential atom itself drives the value through its own
            // port. Otherwise the output buffer does, and the index 0 flip stays off.
            k.oe_port = PORT_PSEUDO_DIFF_OE;
            k.m = atom->is_pseudo_diff_out();
            k.flip = k.no_override = true;
        }
        else
        {
            k.oe_port = PORT_OUTPUT_ENABLE;
            k.m = atom->is_io_obuf();
        }
        // Only the pseudo-differential atom at index 1 takes the detour. The other atoms go
        // straight to polarity_step.
        if (m_oe_flag_h && atom->is_pseudo_diff_out() && i == 1)
            k.next = NEXT::PATH_CHECK;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_T9_DELAY_OE) || mask.is_set(REG_OE_INVERT_PM::ASMIO_T10_DELAY_OE))
    {
        // When both delay chains are present, T9 is chosen and the T10 atom fails the comparison
        // below, so one atom writes.
        const DEV_PHYS_IMPL_ENUM required = mask.is_set(REG_OE_INVERT_PM::ASMIO_T9_DELAY_OE) ? PHYS_T9_OE : PHYS_T10_OE;
        k.oe_port = PORT_DATA;
        k.m = atom->is_delay_chain() && phys_impl_of(atom) == required;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_OBUF) && !mask.is_set(REG_OE_INVERT_PM::ASMIO_IR_FIFO_USERDES))
    {
        k.oe_port = PORT_OUTPUT_ENABLE;
        k.m = atom->is_io_obuf();
        k.flip = true;
        if (m_oe_flag_h && atom->is_io_obuf() && i == 1)
            k.next = NEXT::PATH_CHECK;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_IBUF) || mask.is_set(REG_OE_INVERT_PM::ASMIO_IN_FF))
    {
        // No atom drives an output enable here, so the value is fixed and polarity_step is
        // skipped. It is 0, or 1 after the flip at index 0 when m_invert_oe0 is set.
        k.v = m_oe_flag_e ? 1 : 0;
        k.flip = true;
        k.next = NEXT::FINAL;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_IR_FIFO_USERDES) && m_oe_flag_h)
    {
        // The FIFO atom answers for index 1 and the output buffer for index 0. A pad goes through
        // the pair step for either index, and the remaining atoms write nothing.
        if (atom->is_ir_fifo_userdes() && i == 1)
            k.next = NEXT::PATH_CHECK;
        else if (atom->is_io_obuf() && i == 0)
        {
            k.oe_port = PORT_OUTPUT_ENABLE;
            k.m = k.flip = true;
        }
        else if (atom->is_io_pad())
        {
            k.flip = i == 0;
            k.next = NEXT::PAIR;
        }
        else
            k.next = NEXT::NOTHING;
    }
    else
    {
        if (!mask.is_set(REG_OE_INVERT_PM::ASMIO_PAD))
            ASMIO_INTERNAL_ERROR("Unknown I/O mask state");
        // With just a pad in the mask, the atom being processed has to be that pad, since
        // pair_step reads the pad's ports from it.
        ASMIO_ASSERT(atom->is_io_pad());
        k.next = NEXT::PAIR;
    }
}

bool ASMIO_MIO_OE_INVERT::pair_step(ASMIO_OE_INVERT_CASE& k) const
{
    // The pair step of a differential pad; false when the pad sets nothing.
    CDB_ATOM_NODE* atom = k.atom;
    const bool use_differential = k.use_differential;
    const bool diff_in = k.diff_in;
    const bool is_diff_xstl_io_standard = k.is_diff_xstl_io_standard;
    const bool io_standard_can_have_differential_bidir = k.io_standard_can_have_differential_bidir;
    const CDB_ATOM_NODE* comp = ASM_MODEL::s_cut_io_util != nullptr ? ASM_MODEL::s_cut_io_util->get_paired_pad(atom)
                                                                    : nullptr;
    const bool neg = has_bool(atom, 20);
    const bool has_positive_complement = comp != nullptr && has_bool(comp, 19);
    // Only the negative pad of a true differential standard carries on. Any other pad returns
    // false, and process_atom leaves without writing.
    if ((!use_differential && !diff_in) || !neg)
        return false;
    ASMIO_ASSERT(has_positive_complement);
    // This state stays if neither side of the pad is connected, and then nothing is written
    // although the function returns true.
    k.next = NEXT::NOTHING;
    if (asmio_buf::output_connected(atom, PORT_PAD_OUT) && diff_in)
    {
        const CDB_ATOM_ITERM* atom_iterm = atom->get_input_term_by_type(PORT_PAD_OBUF_IN);
        // A pad used as a differential input may also have its output buffer connected only for a
        // differential XSTL standard, and then only if the family flag or bus LVDS allows both
        // directions.
        ASMIO_ASSERT(!(cdb_is_connected(atom_iterm)) || (is_diff_xstl_io_standard && (m_can_have_bidir_differential_pins || io_standard_can_have_differential_bidir)));
        asmio_buf::pad_input_buffer(atom);  // the pad's output must feed an input buffer
        k.done = true;
        k.v = 0;
        k.flip = k.flip || k.i == 0;
        k.next = NEXT::FINAL;
    }
    // This comes after the input side and overwrites its value, so for a pad with both sides
    // connected the output side wins.
    if (connected_term(atom, PORT_PAD_OBUF_IN) != nullptr && use_differential)
    {
        const CDB_ATOM_NODE* obuf = pad_output_buffer(atom);
        ASMIO_ASSERT(obuf != nullptr);
        // The same default polarity that polarity_step uses for a true differential output. A port
        // that floats high and is active high gives 1, and one that floats high and is active low
        // gives 0.
        k.v = obuf->floats_high(PORT_OUTPUT_ENABLE) == obuf->is_active_high(PORT_OUTPUT_ENABLE) ? 1 : 0;
        k.done = true;
        k.flip = k.flip || k.i == 0;
        // At index 1 of family 8 the pad branch of path_check follows, and it replaces the value
        // above with 1.
        k.next = m_oe_flag_h && k.i == 1 ? NEXT::PATH_CHECK : NEXT::FINAL;
        // path_check asserts that a pad is not marked as the driving atom, so the mark is cleared.
        k.m = false;
    }
    return true;
}

void ASMIO_MIO_OE_INVERT::path_check(ASMIO_OE_INVERT_CASE& k) const
{
    // The "OE1 to TXIN" path: the output enable of index 1 may come from the receiver FIFO.
    CDB_ATOM_NODE* atom = k.atom;
    const CDB_ATOM_ITERM* path_term = nullptr;
    // Back to the ordinary route, so unless a branch below finds the FIFO path, the driving atom's
    // polarity decides.
    k.next = NEXT::WRITE;
    bool path_taken = true;
    if (atom->is_pseudo_diff_out())
    {
        path_term = atom->get_input_term_by_type(k.oe_port);
        if (path_term != nullptr && cdb_is_connected(path_term))
            path_term = atom->get_input_term_by_type(PORT_PSEUDO_DIFF_IN);
        path_taken = path_term != nullptr;
    }
    else if (atom->is_io_obuf())
    {
        path_term = atom->get_input_term_by_type(k.oe_port);
        if (path_term != nullptr && cdb_is_connected(path_term) && !path_term->is_vcc_or_gnd())
        {
            const CDB_ATOM_OTERM* oterm = path_term->get_source();
            ASMIO_ASSERT(oterm != NULL);
            // If a pseudo-differential atom lies between the buffer and the real source, the
            // search moves to that atom's own input. The source test below then looks at what
            // feeds the pair.
            if (oterm->get_my_node()->is_pseudo_diff_out())
                path_term = oterm->get_my_node()->get_input_term_by_type(PORT_PSEUDO_DIFF_IN);
        }
        path_taken = path_term != nullptr;
    }
    else if (atom->is_ir_fifo_userdes())
    {
        path_term = atom->get_input_term_by_type(PORT_FIFO_TX_OE);
        if (path_term != nullptr && cdb_is_connected(path_term))
        {
            // Setting `done` matters because `k.m` is false for the FIFO atom: polarity_step then
            // passes the 1 on to FINAL. With the port unconnected, `done` stays false and nothing
            // is written.
            k.v = 1;
            k.done = true;
        }
        const bool is_valid = k.m;
        ASMIO_ASSERT(!is_valid);
    }
    else if (atom->is_io_pad())
    {
        const bool is_valid = k.m;
        ASMIO_ASSERT(!is_valid);
        k.v = 1;
        k.next = NEXT::FINAL;
    }
    else
        ASMIO_INTERNAL_ERROR("Invalid atom for OE1 to TXIN path checking.");

    // Ties are excluded before get_source is used, since only a real signal is traced to a driving
    // atom. The FIFO atom has already settled its own result and is left out.
    if (k.next == NEXT::WRITE && path_taken && path_term != nullptr && cdb_is_connected(path_term) &&
        !path_term->is_vcc_or_gnd() && !atom->is_ir_fifo_userdes())
    {
        const CDB_ATOM_OTERM* oterm = path_term->get_source();
        ASMIO_ASSERT(oterm != NULL);
        const CDB_ATOM_NODE* source = oterm->get_my_node();
        if (source->is_ir_fifo_userdes() && connected_term(source, PORT_FIFO_TX_OE) != nullptr)
        {
            // The output enable comes from a FIFO whose own enable port is connected. The value is
            // then 1 whatever the inversion at this atom, and FINAL skips polarity_step.
            k.v = 1;
            k.next = NEXT::FINAL;
        }
    }
}

void ASMIO_MIO_OE_INVERT::polarity_step(ASMIO_OE_INVERT_CASE& k) const
{
    // The value from the driving atom's output-enable input: its inversion, its tie or its
    // default polarity.
    if (!k.m)
    {
        // An atom that does not drive the enable writes only what an earlier step settled.
        k.next = k.done ? NEXT::FINAL : NEXT::NOTHING;
        return;
    }
    CDB_ATOM_NODE* atom = k.atom;
    const DB_INPUT_PORT_TYPE oe_port = k.oe_port;
    const bool is_differential = k.is_differential;
    const bool use_differential = k.use_differential;
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(oe_port);
    const bool floats_high = atom->floats_high(oe_port);
    const bool active_high = atom->is_active_high(oe_port);
    // The comparison is reversed for a true differential output. A port that floats high and is
    // active high gives 0 for an ordinary standard and 1 for a true differential one.
    const bool default_polarity = use_differential ? floats_high == active_high : floats_high != active_high;
    if (term == nullptr || !cdb_is_connected(term))
        k.v = default_polarity;
    else if (!term->is_vcc_or_gnd())
    {
        k.v = term->is_inverted();
        if (is_differential)
        {
            // A differential standard may have a live output-enable signal only if the family
            // allows it or the standard is bus LVDS.
            if (!m_oe_flag_a && !k.io_standard_can_have_differential_bidir)
                ASMIO_INTERNAL_ERROR("CANNOT HAVE OE SIGNAL CONNECTED FOR I/O STANDARD");
            ASMIO_ASSERT(!use_differential);
            // Both halves of the pair have to switch together, so a connected enable on one is
            // compared with that of the other.
            check_pair_output_enables(k.pad_atom, k.comp_pad, k.mask);
        }
    }
    else
    {
        // A tie is judged against the level at which the port floats. If it floats high, a tie to
        // VCC gives 0 and a tie to GND gives 1.
        k.v = floats_high != term->is_vcc();
        // For a differential standard the tie is replaced by the default polarity, unless the case
        // or the family asked to keep it.
        if (is_differential && !k.no_override && !m_oe_flag_j)
            k.v = default_polarity;
    }
    k.next = NEXT::FINAL;
}

void ASMIO_MIO_OE_INVERT::check_pair_output_enables(const CDB_ATOM_NODE* pad_atom, const CDB_ATOM_NODE* comp_pad,
                                                    const MASK& mask) const
{
    const CDB_ATOM_NODE* io_obuf = pad_output_buffer(pad_atom);
    const CDB_ATOM_NODE* comp_obuf = pad_output_buffer(comp_pad);
    const CDB_ATOM_ITERM* io_obuf_iterm = io_obuf != nullptr ? io_obuf->get_input_term_by_type(PORT_OUTPUT_ENABLE) : nullptr;
    const CDB_ATOM_ITERM* comp_obuf_iterm =
        comp_obuf != nullptr ? comp_obuf->get_input_term_by_type(PORT_OUTPUT_ENABLE) : nullptr;
    // This tests for missing buffers or missing terms before the assertions below use them. One
    // message covers both halves.
    if (comp_obuf_iterm == nullptr || io_obuf_iterm == nullptr)
        ASMIO_INTERNAL_ERROR("::cdb_is_connected(comp_obuf_iterm) && ::cdb_is_connected(io_obuf_iterm)");
    ASMIO_ASSERT(::cdb_is_connected(comp_obuf_iterm) && ::cdb_is_connected(io_obuf_iterm));
    // One inverted and one plain enable would drive the two halves of the pair in opposite states.
    ASMIO_ASSERT(io_obuf_iterm->is_inverted() == comp_obuf_iterm->is_inverted());
    // Families 8 and 51 and user family 61 stop here and do not require the same blocks on both
    // pads.
    if (m_oe_flag_f || m_oe_flag_j)
        return;
    ASMDB_ARCH_GROUP_BLOCK_TYPE comp_block_type = BLOCK_NO_TYPE;
    // The lookup also fills in comp_block_type, which is needed with the index to get the
    // complement's usage mask.
    const auto comp_index = static_cast<std::int32_t>(pin_model().look_up_io_block_type_and_index(
        static_cast<std::uint32_t>(comp_pad->get_location_index()), comp_block_type));
    MASK comp_mask;
    pin_model().get_io_mask(comp_block_type, comp_index, comp_mask);
    for (USAGE kind : {REG_OE_INVERT_PM::ASMIO_OE_FF, REG_OE_INVERT_PM::ASMIO_DDIO_OE, REG_OE_INVERT_PM::ASMIO_DDIO_OUT_HR_OE, REG_OE_INVERT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE,
                       REG_OE_INVERT_PM::ASMIO_T9_DELAY_OE, REG_OE_INVERT_PM::ASMIO_T10_DELAY_OE})
    {
        // A kind may be present on both pads or on neither. A register on one side alone is an
        // error.
        if (mask.is_set(kind) == comp_mask.is_set(kind))
            continue;
        const std::string text =
            "(mask.test(" + usage_name(kind) + ")) == (comp_mask.test(" + usage_name(kind) + "))";
        // A mismatch of the T10 delay chain is reported as non-fatal, unlike the other five kinds.
        if (kind == REG_OE_INVERT_PM::ASMIO_T10_DELAY_OE)
            ASMIO_INTERNAL_ERROR_NON_FATAL(text.c_str());
        else
            ASMIO_INTERNAL_ERROR(text.c_str());
    }
}

int ASMIO_MIO_OE_INVERT::query_end_of_phase() { return asmio_query_end_of_phase(); }

void ASMIO_MIO_OE_INVERT::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    const int block_type = static_cast<int>(get_block_type());
    // The option has no effect on groups of block types 60 and 61.
    const bool weak_pull_up = cfg_is_on("asm_pe_force_weak_pull_up", false) && block_type != 60 && block_type != 61;
    // This is the same index 0 inversion that process_atom applies. Here it covers each pin that
    // gets a default, with no per-case exception.
    const bool flip = get_arch_group()->get_index() == 0 && m_invert_oe0;
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, REG_OE_INVERT_PM::IO_PIN_TYPE pin_type) {
        std::uint32_t pad_gid = static_cast<std::uint32_t>(-1);
        pin_model().look_up_io_gid(m_io_block_type, static_cast<std::int32_t>(io_index), pad_gid);
        // The identifier starts as -1, so finding it unchanged means the lookup gave no pad. The
        // pin is then reported and gets no value.
        if (pad_gid == static_cast<std::uint32_t>(-1))
        {
            ASMIO_INTERNAL_ERROR_NON_FATAL("pad_gid!=DEV_ILLEGAL_GLOBAL_ID");
            return false;
        }
        const DEV_PAD* pad = asmio_buf::pad_at(pad_gid);
        const DEV_PAD_INFO* pad_info = ASM_MODEL::s_ddb_proxy->get_pad_info();
        const int pad_id = pad_info->get_pad_id_by_global_id(static_cast<int>(pad_gid));
        bool c = false;
        switch (pin_type)
        {
        case REG_OE_INVERT_PM::UNBONDED:
            c = !weak_pull_up;
            // This overrides the line above. With a value of 0 in this pad entry the result is 0
            // before the flip, whether or not the weak pull-up is asked for.
            if (pad != nullptr && pad->is_valid_int_enum(DEV_PAD_INT_FORCE_VREF) &&
                pad->get_int_data(DEV_PAD_INT_FORCE_VREF) == 0)
                c = !m_unused_oe_invert;
            break;
        case REG_OE_INVERT_PM::UNUSED:
        {
            const int unused_mode = pin_model().get_unused_pin_mode();
            const int pad_config = static_cast<int>(ASM_MODEL::s_chip->get_config_at_unused_pad(pad_id));
            // The pad's own configuration can make it an input even when the global mode for
            // unused pins is output. Both routes give 0 before the flip, while an output gives 1.
            if (unused_mode == ASM_IO_PIN_MODE_INPUT || pad_config == 1 || pad_config == 2)
                c = !m_unused_oe_invert;
            else if (unused_mode != ASM_IO_PIN_MODE_OUTPUT)
                ASMIO_INTERNAL_ERROR("Unsupported unused pin mode");
            else
                c = m_unused_oe_invert;
            break;
        }
        // Used pins have atoms, so process_atom decides their value and a default must not
        // overwrite it.
        case REG_OE_INVERT_PM::USED: return true;
        case REG_OE_INVERT_PM::VREF: c = !m_unused_oe_invert; break;
        default: ASMIO_INTERNAL_ERROR("Unhandled pin type");
        }
        // The flip comes after the switch so that each default gets it. A VREF pin has 0 at index
        // 1 but 1 at index 0 when m_invert_oe0 is set.
        if (flip)
            c = !c;
        mux_select(io_index, c ? 1 : 0, streams);
        return true;
    });
}
