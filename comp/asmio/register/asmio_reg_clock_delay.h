// The register setting classes of the clocks and delays of an I/O: where the register clocks
// come from and which clock paths are on, the dynamic and static delay chains, the duty-cycle
// and phase-alignment stages, clear and half-rate usage, what feeds the input registers and
// their core data lines, and the clock-divider, PHY-clock and sleep-line settings.
//
// They follow the frame of the other register classes (asmio_reg.h): process_atom resolves the
// atom's I/O in the group's block (an atom outside it returns at once, unless the class says
// otherwise), reads the I/O's usage mask, tries its cases in order and writes what it states.
#pragma once

#include "asmio_reg.h"

#include <vector>

class CDB_ATOM_OTERM;

namespace asmio_reg
{

// The term of input (port, literal) when it is there, connected and not tied; null otherwise.
const CDB_ATOM_ITERM* driven_term(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal = 0);
// The first useful routing source of a driven term (fatal "re_source != NULL" without one).
const CDB_RE_NODE* first_re_source(const CDB_ATOM_ITERM* term, const char* missing = "re_source != NULL");
// Whether the routing feeding input (port, 0) passes an element of `re_type` named `line`.
bool line_on_input_path(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int re_type, const char* line);
// The output type of the I/O configuration atom that drives input (port, literal): the term
// driven, its source output there, that output's atom there and an I/O configuration atom,
// each fatal with its text; `config`, when given, receives the atom.
int config_source_type(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal,
                       CDB_ATOM_NODE** config = nullptr);
// The I/O index that the clock-divider step computes for the atom, or -1 when the index falls
// in another block than the group's.
long clock_divider_io_index(const ASM_ARCH_GROUP& group, const CDB_ATOM_NODE* atom);
// The routing elements that the fan-outs of output (output, literal) of the atom's routing
// element lead to, in order.
std::vector<CDB_RE_NODE*> output_routing_fanouts(const CDB_ATOM_NODE* atom, int output, int literal);

}  // namespace asmio_reg

// A class that keeps nothing beyond its group.
#define ASMIO_REG_GROUP_CLASS(NAME)                                                      \
    class NAME : public ASM_ARCH_GROUP                                                   \
    {                                                                                    \
    public:                                                                              \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}     \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                          \
    }

// A class that configures one register kind, given by the factory.
#define ASMIO_REG_KIND_CLASS(NAME)                                                       \
    class NAME : public ASM_ARCH_GROUP                                                   \
    {                                                                                    \
    public:                                                                              \
        NAME(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind)            \
            : ASM_ARCH_GROUP(group), m_reg_kind(reg_kind)                                \
        {                                                                                \
        }                                                                                \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                          \
                                                                                         \
    private:                                                                             \
        friend struct ASMIO_REG_TEST_ACCESS;                                             \
        DEV_PHYS_IMPL_ENUM m_reg_kind;                                                   \
    }

// ---- Clock sources and clock paths ----

ASMIO_REG_GROUP_CLASS(ASMIO_MIO_INREG_CLK_FAST_MUX);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_OE_2X_CLK);
ASMIO_REG_KIND_CLASS(ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_DQS_CLK_SELECTION_MUX_ENA);
ASMIO_REG_KIND_CLASS(ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_OPA_OE_CLK_SELECTION);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_OEREG_CLK_INVERT_ENA);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_IN_PATH_SELECT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_CGA_BOOL);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_CLK_DIV_CGA_BOOL);

// Families 14, 45, 47, 54 and 55.
class ASMIO_MIO_OUTREG_CLK_FAST_MUX : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_OUTREG_CLK_FAST_MUX(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

// ---- Dynamic delay, phase transfer and cycle delays ----

ASMIO_REG_GROUP_CLASS(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_DYNAMIC_INPUT_CYCLE_DELAY_SELECTION);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_DYNAMIC_OE_CYCLE_DELAY_SELECTION);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_DYNAMIC_OUTPUT_CYCLE_DELAY_SELECTION);
ASMIO_REG_KIND_CLASS(ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_ENABLE_INPUT_CYCLE_DELAY);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_ENABLE_PHASE_TRANSFER_REG);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_INPUT_OPA_SELECTION);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_DQS_LOCAL_CLOCK_DELAY_CHAIN);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_NDQS_LOCAL_CLOCK_DELAY_CHAIN);

// Families 14 and 47 (at most 2 steps of output-enable delay) and 45 (7).
class ASMIO_MIO_OE_DELAY_SELECT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_OE_DELAY_SELECT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    unsigned m_max_tcoe_delay = 0;
};

// ---- Input register clocking, read FIFO and DQS clock inputs ----

ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_CLK_INVERT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_INPUT_REGISTER_CLKIN0_ENABLE);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_DATAIN_SELECT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_HALF_RATE_MODE);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_SELECT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_WRITE_CLK_SELECT_RSC_0PHASE_CLK);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SELECT_DQS_INPUT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SELECT_NDQS_CLK_INPUT);
ASMIO_REG_GROUP_CLASS(ASM_MIO_OE_0PHASE_CLK);

// ---- Delay chains ----

ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_PVT_DELAY_SETTING);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_IO_DATAIN_DELAY);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_PAD_TO_CORE_DUAL_FUNC_DELAY);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_T2_DELAY_CHAIN);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_T3_DELAY0_CHAIN);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_T3_DELAY1_CHAIN);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_T4_DELAY_CHAIN);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_T8_DELAY_FOR_NEG_CLK);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_T8_DELAY_FOR_POS_CLK);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_STATIC_DELAY_SETTING);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_STATIC_TRF_DELAY_SETTING);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_TCO_DELAY_SELECT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_USE_T4_DELAY_OE);

// Families 14 and 47.
class ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    unsigned m_max_delay_value = 0;
};

// Families 32, 33 and 54 check the fine settings of the pair; 55 does not.
class ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    // Step of the shared form on families that check the fine settings of the pair.
    void check_oe_fine_settings(long io_index) const;

    bool m_check_fine_settings = false;
};

// ---- Duty cycle and output phase alignment ----

ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT_ENA);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_W5_DUTY_CYCLE_DELAY_MODE);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SELECT_NEG_EDGE_OUT_REG);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_DYNAMIC_OUTPUT_CYCLE_DELAY);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_DYNAMIC_PHASE_TRANSFER_REG);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_SET_OUTPUT_DUTY_CYCLE_EDGE_SELECTION);

// Whether the four dynamic-control inputs of the duty-cycle adjustment `atom` all come from
// the duty-cycle settings output of `source` (every failure is fatal).
bool asmio_dca_sources_match(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, CDB_ATOM_NODE* source);

// ---- Clear, synchronous clear and half-rate usage ----

ASMIO_REG_KIND_CLASS(ASMIO_MIO_USE_CLR);
ASMIO_REG_KIND_CLASS(ASMIO_MIO_USE_SCLR);
ASMIO_REG_KIND_CLASS(ASMIO_MIO_USE_HALF_RATE_MUX);

// ---- Input register mode and cdatain selection ----

// Families 32, 33, 45, 54 and 55; one object per register index of the I/O.
class ASMIO_MIO_SELECT_INPUT_REGISTER_MODE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SELECT_INPUT_REGISTER_MODE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    int m_register_index = 0;
};

// One object per core data line multiplexer (0 to 3) of the input register.
class ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    // The multiplexers of the LVDS receiver of the atom's I/O module.
    virtual void process_rx_cdatain(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    // Writes `value` at `io_index` when `oterm` is there and drives something.
    virtual void write_if_connected(const CDB_ATOM_OTERM* oterm, long io_index, int value,
                                    ASMDB_SETTING_STREAMS& streams);

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    int m_cdatain_index = 0;
};

// The value of core data line multiplexer group `type` (240 to 245) for output code `code`;
// an unlisted code or type is fatal.
int asmio_cdatain_value(int type, int code);

// The configuration value ids of a static delay chain's setting for group `type`: the pad's
// `preferred` value when it carries one, else `fallback` (the same id for most types).  An
// unlisted type is fatal.
struct ASMIO_STATIC_DELAY_VALUE_ID
{
    int preferred;
    int fallback;
};
ASMIO_STATIC_DELAY_VALUE_ID asmio_static_delay_value_id(int type);

// ---- I/O clock divider, PHY clock and PIA sleep line ----

ASMIO_REG_GROUP_CLASS(ASMIO_MIO_QX_EXISTS_ATOM);
ASMIO_REG_GROUP_CLASS(ASMIO_MIO_QX_PHY_CLK);
ASMIO_REG_GROUP_CLASS(ASMIO_PIA_TO_NSLEEP);

#undef ASMIO_REG_GROUP_CLASS
#undef ASMIO_REG_KIND_CLASS
