// The compile of the register classes' tests: I/O atoms at die sites of their element and
// physical implementation (which the pin model classifies), the usage mask and pad atom of each
// I/O given to the pin model directly, device pads at the atoms' locations, routing lines that
// drive atom inputs; a phase runs one setting object over the atoms and answers what it wrote.
#pragma once

#include "../pin_model/asmio_pin_model_test_compile.h"

#include "../../register/asmio_reg.h"
#include "cdb_re_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "cut_atom_io.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The members the constructors set.
struct ASMIO_REG_TEST_ACCESS
{
    static bool include_out_reg(const ASMIO_MIO_CE_INVERT& s) { return s.m_include_out_reg; }
    static bool follow_oe_clkout0(const ASMIO_MIO_CLK_INVERT& s) { return s.m_follow_oe_clkout0_inversion; }
    static bool swap_data_ports(const ASMIO_MIO_DATA_INVERT& s) { return s.m_swap_data_ports; }
    static int data_block_type(const ASMIO_MIO_DATA_INVERT& s) { return s.m_io_block_type; }
    static std::vector<bool> clr_select_flags(const ASMIO_MIO_CLR_SELECT_DDIO_OE& s)
    {
        return {s.m_skip_opa_case, s.m_invert_value, s.m_use_ddio_oe_mode};
    }
    static bool tco_one_selects_bypass(const ASMIO_MIO_REG_FEEDS_PIN_OUT& s) { return s.m_tco_one_selects_bypass; }
    static int pin_mode_block_type(const ASMIO_MIO_PIN_MODE& s) { return s.m_io_block_type; }
    static int scan_chain_block_type(const ASMIO_MIO_BF_SCAN_CHAIN_BYPASS& s) { return s.m_io_block_type; }
    // a b c d e f g h i j, then the block type.
    static std::vector<int> oe_flags(const ASMIO_MIO_OE_INVERT& s)
    {
        return {s.m_oe_flag_a, s.m_can_have_bidir_differential_pins, s.m_oe_flag_c, s.m_unused_oe_invert,
                s.m_oe_flag_e,  s.m_oe_flag_f, s.m_oe_flag_g, s.m_oe_flag_h, s.m_invert_oe0, s.m_oe_flag_j,
                s.m_io_block_type};
    }
    static int lab_port(const ASMIO_MIO_LABLINE_TO_DATA& s) { return s.m_port; }
    static int lab_port(const ASMIO_MIO_LABLINE_TO_INPUT& s) { return s.m_port; }
    static int lab_port(const ASMIO_MIO_LABLINE_TO_OE& s) { return s.m_port; }
    static int lab_port(const ASMIO_MIO_LABLINE_TO_OUTPUT& s) { return s.m_port; }
    // The register kind of a class that configures one.
    template <typename SETTING>
    static int reg_kind(const SETTING& s)
    {
        return static_cast<int>(s.m_reg_kind);
    }
};

namespace asmio_reg_test
{

using REG_WRITES = std::vector<std::pair<long, int>>;  // (io index, value) in order

// The block of the groups under test.
constexpr int REG_BLOCK = 5;

constexpr int REG_IN_FF = 396;
constexpr int REG_OUT_FF = 397;
constexpr int REG_OE_FF = 398;
constexpr int REG_RESYNC_FF = 556;

// Die elements of the atoms.
constexpr int EL_FF = 604;
constexpr int EL_IBUF = 607;
constexpr int EL_OBUF = 608;
constexpr int EL_PAD = 610;
constexpr int EL_DDIO_OUT = 612;
constexpr int EL_MP_DDIO_IN = 614;
constexpr int EL_MP_DDIO_OUT = 615;
constexpr int EL_MP_DDIO_OE = 616;
constexpr int EL_DELAY_CHAIN = 638;
constexpr int EL_PSEUDO_DIFF_OUT = 685;

constexpr auto reg_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto reg_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }
constexpr auto reg_kind(int kind) { return static_cast<DEV_PHYS_IMPL_ENUM>(kind); }
constexpr auto reg_usage(int usage) { return static_cast<USAGE>(usage); }

using NB = CDB_TEST_NETLIST_BUILDER;

inline ASMDB_ARCH_GROUP_BASE reg_group(int type, int index = 0, int block_type = REG_BLOCK)
{
    return ASMDB_ARCH_GROUP_BASE(static_cast<ASMDB_ARCH_GROUP_TYPE>(type), index,
                                 static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type));
}

class REG_COMPILE
{
public:
    REG_COMPILE() { cfg_test_clear_overrides(); }
    ~REG_COMPILE()
    {
        ASM_MODEL::s_cut_io_util = nullptr;
        ASM_MODEL::s_re_proxy = nullptr;
        cfg_test_clear_overrides();
    }
    REG_COMPILE(const REG_COMPILE&) = delete;
    REG_COMPILE& operator=(const REG_COMPILE&) = delete;

    // Before build(): an atom of `kind` at a die site of `element` (physical implementation
    // `phys`, 1 the default), in mode `mode`.
    // Registers, DDIOs and phase alignments lie on the path of their element, with the design
    // name families 8 and 51 tell them apart by.
    CDB_ATOM_NODE* atom(CDB_ATOM_KIND kind, int element, int phys = 1, int mode = 0)
    {
        const char* name = "";
        int path = -1;
        if (element == EL_MP_DDIO_OUT || (element == EL_DDIO_OUT && phys != 441))
            path = 851;
        else if (element == EL_MP_DDIO_OE || (element == EL_DDIO_OUT && phys == 441))
            path = 850;
        else if (element == EL_MP_DDIO_IN)
            path = 852;
        if (kind == CDB_ATOM_KIND_DDIO_OUT)
            name = element == EL_MP_DDIO_OUT ? "MP_DDIO_OUT0" : phys == 440 ? "DDIO_OUT1" : "DDIO_OUT0";
        CDB_ATOM_NODE* a = c.atom(kind, static_cast<DEV_ELEMENT_ENUM>(element), phys, name, mode);
        if (path != -1)
            c.on_path(a, path);
        return a;
    }
    // A register of a kind at its DDIO element (the resynchronisation register at a plain FF).
    CDB_ATOM_NODE* ff(int kind)
    {
        switch (kind)
        {
        case REG_IN_FF: return atom(CDB_ATOM_KIND_FF, EL_MP_DDIO_IN, 1, kind);
        case REG_OUT_FF: return atom(CDB_ATOM_KIND_FF, EL_MP_DDIO_OUT, 1, kind);
        case REG_OE_FF: return atom(CDB_ATOM_KIND_FF, EL_MP_DDIO_OE, 1, kind);
        default: return atom(CDB_ATOM_KIND_FF, EL_FF, kind, kind);
        }
    }
    CDB_ATOM_NODE* pad() { return atom(CDB_ATOM_KIND_IO_PAD, EL_PAD); }
    CDB_ATOM_NODE* obuf() { return atom(CDB_ATOM_KIND_IO_OBUF, EL_OBUF); }
    CDB_ATOM_NODE* ibuf() { return atom(CDB_ATOM_KIND_IO_IBUF, EL_IBUF); }
    // A device pad at the atom's location (before build()); its id.  The pad is unbonded, so
    // that the pin model needs no pin position for it.
    int device_pad(const CDB_ATOM_NODE* a)
    {
        const int id = m_next_pad++;
        c.pad(id, static_cast<std::uint32_t>(a->get_location_index()), false);
        return id;
    }

    // Builds the device and the pin model (with the conversion maps of family 14), then takes
    // the families the test asks for.
    void build(int base_family, int user_family = 14, bool soc_device = false)
    {
        c.m_chip.user_family = user_family;
        model = c.build(14, soc_device);
        c.set_families(base_family, user_family);
        m_cut_io.reset(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(base_family)));
        ASM_MODEL::s_cut_io_util = m_cut_io.get();
        ASM_MODEL::s_re_proxy = &m_re_proxy;
    }

    // After build(): the usage mask and the pad atom of I/O `index` of the block.
    void io(long index, std::initializer_list<int> usages, CDB_ATOM_NODE* pad_atom = nullptr, int block_type = REG_BLOCK)
    {
        auto& mask = model->m_index_to_atom[block_type][static_cast<std::int32_t>(index)];
        for (int usage : usages)
            mask.set(reg_usage(usage));
        model->m_index_to_pad[block_type][static_cast<std::int32_t>(index)] = pad_atom;
    }

    // Inputs of an atom: driven by a plain atom, or tied.
    CDB_ATOM_ITERM* drive(CDB_ATOM_NODE* to, int port, bool inverted = false, int literal = 0)
    {
        NB::connect(c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_out(1), to, reg_in(port), literal);
        CDB_ATOM_ITERM* term = to->get_input_term_by_type(reg_in(port), literal);
        NB::set_inverted(term, inverted);
        return term;
    }
    static CDB_ATOM_ITERM* tie(CDB_ATOM_NODE* to, int port, bool vcc)
    {
        CDB_ATOM_ITERM* term = NB::add_iterm(to, reg_in(port));
        NB::tie(term, vcc);
        return term;
    }
    // Drives input (port, literal) of `to` from routing elements of `types` (farthest first),
    // the farthest with line index `line_index`; the elements in that order.
    std::vector<CDB_RE_NODE*> route(CDB_ATOM_NODE* to, int port, std::initializer_list<int> types, int line_index,
                                    int literal = 0)
    {
        std::vector<CDB_RE_NODE*> nodes;
        CDB_ATOM_ITERM* term = to->get_input_term_by_type(reg_in(port), literal);
        if (term == nullptr)
            term = drive(to, port, false, literal);
        CDB_RE_OBJECT* previous = nullptr;
        bool first = true;
        for (int type : types)
        {
            CDB_RE_NODE* node = rb.add_node(m_gid++, static_cast<CDB_RE_TYPE>(type));
            nodes.push_back(node);
            if (first)
                rb.set_index(node, line_index);
            first = false;
            if (previous != nullptr)
                rb.connect(previous, node, reg_in(1));
            previous = rb.add_single_output(node, reg_out(1));
        }
        rb.connect(previous, rb.add_node(m_gid++, static_cast<CDB_RE_TYPE>(14), to, true), reg_in(port), literal, term);
        return nodes;
    }

    // One phase of `setting` over the atoms, each at I/O `io_index` of the block (-1: outside
    // it), then its end of phase when it asks for it; the writes in order.
    REG_WRITES run(ASM_MODEL& setting, std::initializer_list<CDB_ATOM_NODE*> atoms, long io_index = 0,
                   long io_clock_div_index = -1)
    {
        ASM_PHASE_RUNNER runner;
        runner.add_model(&setting);
        for (CDB_ATOM_NODE* a : atoms)
        {
            ASM_ATOM_PLACEMENT placement;
            if (io_index != -1)
                placement.at(REG_BLOCK, io_index);
            placement.io_clock_div_index = io_clock_div_index;
            runner.add_atom(a, placement);
        }
        ASMDB_SETTING_STREAMS streams;
        runner.run(streams);
        REG_WRITES writes;
        for (const ASMDB_SETTING_RECORD& record : streams.get_records())
            writes.emplace_back(record.refused ? -1 : record.index, record.value);
        return writes;
    }

    // Non-fatal internal errors captured so far.
    static std::vector<std::string> reports()
    {
        std::vector<std::string> found;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_INTERNAL_ERROR)
                found.push_back(record.text);
        return found;
    }

    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model;
    CDB_TEST_RE_NETLIST_BUILDER rb;

private:
    std::unique_ptr<CUT_ATOM_IO> m_cut_io;
    ASM_RE_PROXY m_re_proxy{rb.get_netlist()};
    unsigned m_gid = 50000;
    int m_next_pad = 0;
};

}  // namespace asmio_reg_test
