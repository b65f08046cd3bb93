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
        if (part != DEV_PART_GENERIC && DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE))
            invert = false;
    }
    if (cfg_is_on("asmio_original_oe0_setting", false))
        invert = false;
    return invert;
}

}  // namespace

ASMIO_MIO_OE_INVERT::ASMIO_MIO_OE_INVERT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    m_oe_flag_g = true;
    m_invert_oe0 = false;
    m_oe_flag_j = false;
    m_io_block_type = group->get_block_type();
    // a b c d e f g h j, in declaration order (i is m_invert_oe0).
    auto set = [this](bool a, bool b, bool c, bool d, bool e, bool f, bool g, bool h, bool j) {
        m_oe_flag_a = a;
        m_can_have_bidir_differential_pins = b;
        m_oe_flag_c = c;
        m_unused_oe_invert = d;
        m_oe_flag_e = e;
        m_oe_flag_f = f;
        m_oe_flag_g = g;
        m_oe_flag_h = h;
        m_oe_flag_j = j;
    };
    switch (static_cast<int>(ASM_MODEL::s_base_family))
    {
    case 8:
        set(1, 1, 1, 1, 0, 1, 0, 1, 0);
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
        case 61: set(1, 0, 0, 1, 0, 0, 1, 0, 1); break;
        default: ASMIO_INTERNAL_ERROR("Unsupported Family");
        }
        break;
    case 32:
    case 33:
        set(1, 1, 1, 1, 0, 0, 1, 0, 0);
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
    return pad != nullptr ? asmio_buf::driving_atom(pad, PORT_PAD_OBUF_IN) : nullptr;
}

// What the next step of the case selection is.
enum class NEXT
{
    NOTHING,
    WRITE,
    PATH_CHECK,
    PAIR,
    FINAL
};

}  // namespace

void ASMIO_MIO_OE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const long i = get_arch_group()->get_index();
    const USAGE u = usage_of(atom);

    CDB_ATOM_NODE* pad_atom = io_pad(*this, io_index);
    const DEV_IO_STANDARD_ENUM standard = asmio_buf::read_io_standard(pad_atom);
    const DEV_PAD* dev_pad = asmio_buf::pad_of(atom);
    const bool is_differential = asmio_buf::standard_flag(dev_pad, standard, asmio_buf::STD_DIFFERENTIAL);
    const bool use_differential = asmio_buf::standard_flag(dev_pad, standard, STD_DIFFERENTIAL_OUT_USE);
    const bool diff_in = asmio_buf::standard_flag(dev_pad, standard, STD_DIFFERENTIAL_IN_USE);
    const bool io_standard_can_have_differential_bidir = standard == DEV_IO_STANDARD_BUS_LVDS;
    const CDB_ATOM_NODE* comp_pad =
        ASM_MODEL::s_cut_io_util != nullptr ? ASM_MODEL::s_cut_io_util->get_paired_pad(pad_atom) : nullptr;
    DEV_IO_STANDARD_ENUM xstl_standard = standard;
    const bool is_diff_xstl_io_standard = pin_model().check_for_diff_xstl_standard(xstl_standard);

    // The checks of the differential standards, for every atom of the I/O.
    if (use_differential && mask.is_set(REG_OE_INVERT_PM::ASMIO_OBUF))
    {
        ASMIO_ASSERT(is_differential);
        ASMIO_ASSERT(dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER) && dev_pad->get_bool_data(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER));
    }
    if (diff_in && mask.is_set(REG_OE_INVERT_PM::ASMIO_IBUF))
    {
        ASMIO_ASSERT(is_differential);
        const asmio_buf::ASSIGNMENT_821 pad_option = asmio_buf::read_option_821(pad_atom);
        const bool opt = pad_option.exists && (pad_option.on || asmio_buf::read_option_821(comp_pad).on);
        bool single = false;
        if (!opt && asmio_buf::output_connected(pad_atom, PORT_PAD_OUT))
        {
            const CDB_ATOM_NODE* io_ibuf = asmio_buf::pad_input_buffer(pad_atom);
            single = connected_term(io_ibuf, port(11)) == nullptr && is_diff_xstl_io_standard;
        }
        const bool soc_exempt = asmio_buf::is_soc_device() && asmio_buf::pad_flag(dev_pad, asmio_buf::DEV_PAD_BOOL_157);
        if (!opt && !single && !soc_exempt)
            ASMIO_ASSERT(dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_IN_BUFFER) && dev_pad->get_bool_data(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_IN_BUFFER));
    }

    // Case selection: the port, whether the atom is the one that drives it, and the flags.
    DB_INPUT_PORT_TYPE oe_port = NO_PORT;
    bool m = false;
    bool no_override = false;
    bool flip = false;
    bool check_obuf = false;
    NEXT next = NEXT::WRITE;
    int v = 0;
    bool done = false;  // an earlier step settled the value

    if (mask.is_set(REG_OE_INVERT_PM::ASMIO_DDIO_OUT_HR_OE))
    {
        m = u == REG_OE_INVERT_PM::ASMIO_DDIO_OUT_HR_OE;
        no_override = true;
        if (i == 0)
            oe_port = port(550);
        else if (i == 1)
            oe_port = port(551);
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
        oe_port = PORT_DATA;
        m = u == REG_OE_INVERT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_OE_FF))
    {
        assert_absent(mask, REG_OE_INVERT_PM::ASMIO_DDIO_OE);
        oe_port = PORT_DATA;
        m = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OE_FF);
        check_obuf = atom->is_io_obuf();
        no_override = m_oe_flag_f;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_DDIO_OE))
    {
        oe_port = PORT_OUTPUT_ENABLE;
        m = atom->is_ddio_oe();
        no_override = m_oe_flag_f;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_PSEUDO_DIFF_OUT))
    {
        ASMIO_ASSERT(is_differential);
        ASMIO_ASSERT(!use_differential);
        if (m_oe_flag_f)
        {
            oe_port = PORT_PSEUDO_DIFF_OE;
            m = atom->is_pseudo_diff_out();
            flip = no_override = true;
        }
        else
        {
            oe_port = PORT_OUTPUT_ENABLE;
            m = atom->is_io_obuf();
        }
        if (m_oe_flag_h && atom->is_pseudo_diff_out() && i == 1)
            next = NEXT::PATH_CHECK;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_T9_DELAY_OE) || mask.is_set(REG_OE_INVERT_PM::ASMIO_T10_DELAY_OE))
    {
        const DEV_PHYS_IMPL_ENUM required = mask.is_set(REG_OE_INVERT_PM::ASMIO_T9_DELAY_OE) ? PHYS_T9_OE : PHYS_T10_OE;
        oe_port = PORT_DATA;
        m = atom->is_delay_chain() && phys_impl_of(atom) == required;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_OBUF) && !mask.is_set(REG_OE_INVERT_PM::ASMIO_IR_FIFO_USERDES))
    {
        oe_port = PORT_OUTPUT_ENABLE;
        m = atom->is_io_obuf();
        flip = true;
        if (m_oe_flag_h && atom->is_io_obuf() && i == 1)
            next = NEXT::PATH_CHECK;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_IBUF) || mask.is_set(REG_OE_INVERT_PM::ASMIO_IN_FF))
    {
        v = m_oe_flag_e ? 1 : 0;
        flip = true;
        next = NEXT::FINAL;
    }
    else if (mask.is_set(REG_OE_INVERT_PM::ASMIO_IR_FIFO_USERDES) && m_oe_flag_h)
    {
        if (atom->is_ir_fifo_userdes() && i == 1)
            next = NEXT::PATH_CHECK;
        else if (atom->is_io_obuf() && i == 0)
        {
            oe_port = PORT_OUTPUT_ENABLE;
            m = flip = true;
        }
        else if (atom->is_io_pad())
        {
            flip = i == 0;
            next = NEXT::PAIR;
        }
        else
            next = NEXT::NOTHING;
    }
    else
    {
        if (!mask.is_set(REG_OE_INVERT_PM::ASMIO_PAD))
            ASMIO_INTERNAL_ERROR("Unknown I/O mask state");
        ASMIO_ASSERT(atom->is_io_pad());
        next = NEXT::PAIR;
    }

    // The pair step of a differential pad.
    if (next == NEXT::PAIR)
    {
        const CDB_ATOM_NODE* comp = ASM_MODEL::s_cut_io_util != nullptr ? ASM_MODEL::s_cut_io_util->get_paired_pad(atom)
                                                                        : nullptr;
        const bool neg = has_bool(atom, 20);
        const bool has_positive_complement = comp != nullptr && has_bool(comp, 19);
        if ((!use_differential && !diff_in) || !neg)
            return;
        ASMIO_ASSERT(has_positive_complement);
        next = NEXT::NOTHING;
        if (asmio_buf::output_connected(atom, PORT_PAD_OUT) && diff_in)
        {
            const CDB_ATOM_ITERM* atom_iterm = atom->get_input_term_by_type(PORT_PAD_OBUF_IN);
            ASMIO_ASSERT(!(cdb_is_connected(atom_iterm)) || (is_diff_xstl_io_standard && (m_can_have_bidir_differential_pins || io_standard_can_have_differential_bidir)));
            asmio_buf::pad_input_buffer(atom);  // the pad's output must feed an input buffer
            done = true;
            v = 0;
            flip = flip || i == 0;
            next = NEXT::FINAL;
        }
        if (connected_term(atom, PORT_PAD_OBUF_IN) != nullptr && use_differential)
        {
            const CDB_ATOM_NODE* obuf = pad_output_buffer(atom);
            ASMIO_ASSERT(obuf != nullptr);
            v = obuf->floats_high(PORT_OUTPUT_ENABLE) == obuf->is_active_high(PORT_OUTPUT_ENABLE) ? 1 : 0;
            done = true;
            flip = flip || i == 0;
            next = m_oe_flag_h && i == 1 ? NEXT::PATH_CHECK : NEXT::FINAL;
            m = false;
        }
    }

    // The "OE1 to TXIN" path: the output enable of index 1 may come from the receiver FIFO.
    const CDB_ATOM_ITERM* path_term = nullptr;
    if (next == NEXT::PATH_CHECK)
    {
        next = NEXT::WRITE;
        bool path_taken = true;
        if (atom->is_pseudo_diff_out())
        {
            path_term = atom->get_input_term_by_type(oe_port);
            if (path_term != nullptr && cdb_is_connected(path_term))
                path_term = atom->get_input_term_by_type(PORT_PSEUDO_DIFF_IN);
            path_taken = path_term != nullptr;
        }
        else if (atom->is_io_obuf())
        {
            path_term = atom->get_input_term_by_type(oe_port);
            if (path_term != nullptr && cdb_is_connected(path_term) && !path_term->is_vcc_or_gnd())
            {
                const CDB_ATOM_OTERM* oterm = path_term->get_source();
                ASMIO_ASSERT(oterm != NULL);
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
                v = 1;
                done = true;
            }
            const bool is_valid = m;
            ASMIO_ASSERT(!is_valid);
        }
        else if (atom->is_io_pad())
        {
            const bool is_valid = m;
            ASMIO_ASSERT(!is_valid);
            v = 1;
            next = NEXT::FINAL;
        }
        else
            ASMIO_INTERNAL_ERROR("Invalid atom for OE1 to TXIN path checking.");

        if (next == NEXT::WRITE && path_taken && path_term != nullptr && cdb_is_connected(path_term) &&
            !path_term->is_vcc_or_gnd() && !atom->is_ir_fifo_userdes())
        {
            const CDB_ATOM_OTERM* oterm = path_term->get_source();
            ASMIO_ASSERT(oterm != NULL);
            const CDB_ATOM_NODE* source = oterm->get_my_node();
            if (source->is_ir_fifo_userdes() && connected_term(source, PORT_FIFO_TX_OE) != nullptr)
            {
                v = 1;
                next = NEXT::FINAL;
            }
        }
    }

    if (next == NEXT::WRITE)
    {
        if (!m)
            next = done ? NEXT::FINAL : NEXT::NOTHING;
        else
        {
            const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(oe_port);
            const bool floats_high = atom->floats_high(oe_port);
            const bool active_high = atom->is_active_high(oe_port);
            const bool default_polarity = use_differential ? floats_high == active_high : floats_high != active_high;
            if (term == nullptr || !cdb_is_connected(term))
                v = default_polarity;
            else if (!term->is_vcc_or_gnd())
            {
                v = term->is_inverted();
                if (is_differential)
                {
                    if (!m_oe_flag_a && !io_standard_can_have_differential_bidir)
                        ASMIO_INTERNAL_ERROR("CANNOT HAVE OE SIGNAL CONNECTED FOR I/O STANDARD");
                    ASMIO_ASSERT(!use_differential);
                    check_pair_output_enables(pad_atom, comp_pad, mask);
                }
            }
            else
            {
                v = floats_high != term->is_vcc();
                if (is_differential && !no_override && !m_oe_flag_j)
                    v = default_polarity;
            }
            next = NEXT::FINAL;
        }
    }

    if (next == NEXT::FINAL)
    {
        if (i == 0 && flip && m_invert_oe0)
            v = !v;
        mux_select(io_index, v, streams);
    }
    if (check_obuf)
    {
        const CDB_ATOM_ITERM* obuf_iterm = connected_term(atom, PORT_OUTPUT_ENABLE);
        if (obuf_iterm == nullptr)
            ASMIO_INTERNAL_ERROR_NON_FATAL("OBUF MUST BE CONNECTED!!!");
        else
            ASMIO_ASSERT(!(obuf_iterm->is_inverted()));
    }
}

void ASMIO_MIO_OE_INVERT::check_pair_output_enables(const CDB_ATOM_NODE* pad_atom, const CDB_ATOM_NODE* comp_pad,
                                                    const MASK& mask) const
{
    const CDB_ATOM_NODE* io_obuf = pad_output_buffer(pad_atom);
    const CDB_ATOM_NODE* comp_obuf = pad_output_buffer(comp_pad);
    const CDB_ATOM_ITERM* io_obuf_iterm = io_obuf != nullptr ? io_obuf->get_input_term_by_type(PORT_OUTPUT_ENABLE) : nullptr;
    const CDB_ATOM_ITERM* comp_obuf_iterm =
        comp_obuf != nullptr ? comp_obuf->get_input_term_by_type(PORT_OUTPUT_ENABLE) : nullptr;
    if (comp_obuf_iterm == nullptr || io_obuf_iterm == nullptr)
        ASMIO_INTERNAL_ERROR("::cdb_is_connected(comp_obuf_iterm) && ::cdb_is_connected(io_obuf_iterm)");
    ASMIO_ASSERT(::cdb_is_connected(comp_obuf_iterm) && ::cdb_is_connected(io_obuf_iterm));
    ASMIO_ASSERT(io_obuf_iterm->is_inverted() == comp_obuf_iterm->is_inverted());
    if (m_oe_flag_f || m_oe_flag_j)
        return;
    ASMDB_ARCH_GROUP_BLOCK_TYPE comp_block_type = BLOCK_NO_TYPE;
    const auto comp_index = static_cast<std::int32_t>(pin_model().look_up_io_block_type_and_index(
        static_cast<std::uint32_t>(comp_pad->get_location_index()), comp_block_type));
    MASK comp_mask;
    pin_model().get_io_mask(comp_block_type, comp_index, comp_mask);
    for (USAGE kind : {REG_OE_INVERT_PM::ASMIO_OE_FF, REG_OE_INVERT_PM::ASMIO_DDIO_OE, REG_OE_INVERT_PM::ASMIO_DDIO_OUT_HR_OE, REG_OE_INVERT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE,
                       REG_OE_INVERT_PM::ASMIO_T9_DELAY_OE, REG_OE_INVERT_PM::ASMIO_T10_DELAY_OE})
    {
        if (mask.is_set(kind) == comp_mask.is_set(kind))
            continue;
        const std::string text =
            "(mask.test(" + usage_name(kind) + ")) == (comp_mask.test(" + usage_name(kind) + "))";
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
    const bool weak_pull_up = cfg_is_on("asm_pe_force_weak_pull_up", false) && block_type != 60 && block_type != 61;
    const bool flip = get_arch_group()->get_index() == 0 && m_invert_oe0;
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, REG_OE_INVERT_PM::IO_PIN_TYPE pin_type) {
        std::uint32_t pad_gid = static_cast<std::uint32_t>(-1);
        pin_model().look_up_io_gid(m_io_block_type, static_cast<std::int32_t>(io_index), pad_gid);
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
            if (pad != nullptr && pad->is_valid_int_enum(DEV_PAD_INT_FORCE_VREF) &&
                pad->get_int_data(DEV_PAD_INT_FORCE_VREF) == 0)
                c = !m_unused_oe_invert;
            break;
        case REG_OE_INVERT_PM::UNUSED:
        {
            const int unused_mode = pin_model().get_unused_pin_mode();
            const int pad_config = static_cast<int>(ASM_MODEL::s_chip->get_config_at_unused_pad(pad_id));
            if (unused_mode == ASM_IO_PIN_MODE_INPUT || pad_config == 1 || pad_config == 2)
                c = !m_unused_oe_invert;
            else if (unused_mode != ASM_IO_PIN_MODE_OUTPUT)
                ASMIO_INTERNAL_ERROR("Unsupported unused pin mode");
            else
                c = m_unused_oe_invert;
            break;
        }
        case REG_OE_INVERT_PM::USED: return true;
        case REG_OE_INVERT_PM::VREF: c = !m_unused_oe_invert; break;
        default: ASMIO_INTERNAL_ERROR("Unhandled pin type");
        }
        if (flip)
            c = !c;
        mux_select(io_index, c ? 1 : 0, streams);
        return true;
    });
}
