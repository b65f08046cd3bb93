// The rule tables of the I/O register ring's annotators (tis_physical_timing_wv_ir_annotators.cpp):
// a rule is selected by the whole name of one physical port of a port-to-port arc and adds the
// arc's delay, derived one of five ways, to fixed cell arcs of the arc's atom, by atom type.
#pragma once

#include <cstddef>
#include <cstdint>

// A cell arc of the record's atom: direction (0 input, 1 output, 2 buried), port type and index
// of each end.
struct TIS_WV_IR_CELL_ARC
{
    std::uint8_t m_source_direction;
    std::int16_t m_source_port;
    std::int16_t m_source_index;
    std::uint8_t m_destination_direction;
    std::int16_t m_destination_port;
    std::int16_t m_destination_index;
};

// One port name with one atom type (-1: any) and its cell arcs, in the order they are treated.
// The derivation of the extra delay: 'A' as is, 'B' maximum from minimum, 'C' minimum from
// maximum, 'D' worst maximum, 'E' best minimum, 'W' write the arc (output register).
struct TIS_WV_IR_RULE
{
    const char* m_port_name;
    char m_derivation;
    int m_atom_type;
    const TIS_WV_IR_CELL_ARC* m_arcs;
    std::size_t m_arc_count;
};

struct TIS_WV_IR_RULE_TABLE
{
    const TIS_WV_IR_RULE* m_rules;
    std::size_t m_count;
};

extern const TIS_WV_IR_RULE_TABLE WV_IR_CLK_GEN_RULES;
extern const TIS_WV_IR_RULE_TABLE WV_IR_DQS_CLK_GEN_RULES;
extern const TIS_WV_IR_RULE_TABLE WV_IR_IREG_RULES;
extern const TIS_WV_IR_RULE_TABLE WV_IR_OREG_RULES;
extern const TIS_WV_IR_RULE_TABLE WV_IR_IN_DLY_CHNS_RULES;
extern const TIS_WV_IR_RULE_TABLE WV_IR_DQS_TOP_X2_RULES;
extern const TIS_WV_IR_RULE_TABLE WV_IR_LVL_TOP_RULES;
