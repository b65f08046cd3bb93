// Netlist utilities of I/O atoms: the pad of a buffer, DDIO or I/O register atom, the
// buffers of a pad, the registers behind an output buffer, the device pad of a pad atom, the
// user's I/O assignments (output pin load, input transition times), current strengths and the
// device's descriptions of I/O standards.  Every walk follows the netlist's connections: an input buffer is driven
// by its pad, an output buffer drives its pad, an input-side DDIO or I/O register is driven by
// an input buffer, an output-side one drives an output buffer (directly or through the
// atom's other output-side atoms).  A walk that finds nothing answers null; a null atom
// answers null.  A differential pin has two pads on one buffer: the true pad is the buffer's
// first pad (the input buffer's first pad-driven input, the output buffer's first pad among
// its fan-outs, in the order the terms were added), the complementary pad the next one; the
// flag `true_pad` false asks for the complementary pad.
//
// Device data comes from the current device (DMGR_UTILITY of kollardy); without one, or
// without its pad information, the device queries answer as for missing data.  Assignments
// are user input read through lirrenby on the atom's instance path: a text that does not read
// as a value counts as no assignment.
#pragma once

#include "cdb_atom_netlist.h"
#include "acf_manager.h"

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class DEV_PAD;
class DEV_IO_STANDARD_DESC;

// The assignments that carry the user's I/O loads and transition times.
constexpr ACF_VARIABLE_TYPE_ENUM CUT_ACF_OUTPUT_PIN_LOAD = static_cast<ACF_VARIABLE_TYPE_ENUM>(640);
constexpr ACF_VARIABLE_TYPE_ENUM CUT_ACF_INPUT_TRANSITION_TIME_RISE = static_cast<ACF_VARIABLE_TYPE_ENUM>(641);
constexpr ACF_VARIABLE_TYPE_ENUM CUT_ACF_INPUT_TRANSITION_TIME_FALL = static_cast<ACF_VARIABLE_TYPE_ENUM>(642);

class BRAMWELK_EXPORT CUT_ATOM_IO
{
public:
    // A new utility for the family; the caller deletes it.
    static CUT_ATOM_IO* create_util(DEV_FAMILY_ENUM family, void* segment = nullptr, bool flag = false);

    CDB_ATOM_NODE* get_pad_from_buffer(const CDB_ATOM_NODE* buffer, bool true_pad) const;
    CDB_ATOM_NODE* get_pad_from_ddio(const CDB_ATOM_NODE* ddio, bool true_pad) const;
    CDB_ATOM_NODE* get_pad_from_io_ff(const CDB_ATOM_NODE* io_ff, bool true_pad) const;
    CDB_ATOM_NODE* get_input_buffer(const CDB_ATOM_NODE* pad) const;
    CDB_ATOM_NODE* get_output_buffer(const CDB_ATOM_NODE* pad) const;
    // The DDIO input register that the pad's input buffer feeds (through its data output 114);
    // the DDIO output register that drives the pad's output buffer (at its data input 9,
    // directly or through a pseudo-differential output); null when there is none or the
    // atom is no pad.
    static CDB_ATOM_NODE* get_ddio_in_from_pad(const CDB_ATOM_NODE* pad);
    static CDB_ATOM_NODE* get_ddio_out_from_pad(const CDB_ATOM_NODE* pad);
    // The other pad of the differential pair that `pad` belongs to (through its input buffer,
    // else its output buffer); null for a pad without a partner.
    CDB_ATOM_NODE* get_paired_pad(const CDB_ATOM_NODE* pad) const;

    // The register (an I/O register, through delay chains and DDIO outputs) that feeds the
    // output buffer's data input (DB_DATA_IN, 20) or its output enable (22); null when none.
    static CDB_ATOM_NODE* get_out_reg_from_obuf(const CDB_ATOM_NODE* obuf);
    static CDB_ATOM_NODE* get_oe_reg_from_obuf(const CDB_ATOM_NODE* obuf);
    // Whether the atom's input (port, literal 0) is clocked from a DQS bus: its driver,
    // through delay chains, is a DQS delay chain.
    static bool is_ddio_clock_port_from_dqsbus(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port);

    // The current device's pad at the pad atom's location; null when there is none.
    static DEV_PAD* get_pad_from_io_node(const CDB_ATOM_NODE* pad);

    // The output pin load (picofarads) the user assigned to the pad; -1 when none.
    static int get_io_output_load(const CDB_ATOM_NODE* pad);
    // The input transition time (picoseconds) the user assigned to the pad for the rising or
    // falling edge; 0x80000001 (BIG_ILLEGAL_TSM_DELAY) when none.  A text without unit is in
    // picoseconds.
    static int get_io_input_transition_time(const CDB_ATOM_NODE* pad, bool rise);

    // The reporting default output load of a standard: item 23 of the current device's
    // default description of it; 10 when there is none.
    static int get_io_std_reporting_default_output_load(DEV_IO_STANDARD_ENUM standard);
    // Whether only transceiver pins use the standard (item 20 of the default description).
    static bool is_hssi_only_io_standard(DEV_IO_STANDARD_ENUM standard);

    // The current strength of an I/O atom (its setting CGA_ENUM_CURRENT_STRENGTH; 1, the
    // default, when it has none).
    static DEV_CURRENT_STRENGTH_ENUM get_io_current_strength(const CDB_ATOM_NODE* atom);
    // What the default (1), minimum (2) and maximum (3) strengths mean for the standard:
    // items 9, 10 and 11 of the description; any other strength, a missing description or a
    // missing item leaves the strength as it is.
    static DEV_CURRENT_STRENGTH_ENUM translate_current_strength_type_common(const DEV_IO_STANDARD_DESC* desc,
                                                                           DEV_CURRENT_STRENGTH_ENUM strength);
    // The same with the pad's own description of the standard, or else the device's default
    // description.
    static DEV_CURRENT_STRENGTH_ENUM translate_current_strength_type(DEV_IO_STANDARD_ENUM standard,
                                                                    DEV_CURRENT_STRENGTH_ENUM strength,
                                                                    const DEV_PAD* pad);

    DEV_FAMILY_ENUM get_family() const { return m_family; }

private:
    explicit CUT_ATOM_IO(DEV_FAMILY_ENUM family) : m_family(family) {}
    DEV_FAMILY_ENUM m_family;
};
