// The embedded-RAM util of device-family group B: one configuration of a RAM block (the small
// "MEAB" or the large "MRAM"), by port, width, mode, write mode and options.
//
// calc_util looks up the block's minimum cycle time in the model's cycle arc of the RAM mode
// and write mode (tagged by the nearest width of the mode's width list), writes it into every
// register of the block as register delay of kind 24 and derives the maximum frequency (value
// 770) and the write-pulse value (769) from it; duty-cycle dependent blocks take the duty-cycle
// register delays, and an MRAM in simple dual port mode with ECC has its port-B clock-to-output
// arcs corrected.  A mode without width list (an illegal count, or none) computes nothing.
//
// push_string_set takes the analyser's words "DONE", "MEAB", "MRAM", "ECC" and {"MODE", <mode>}.
// A word it cannot serve, a block node the model lacks, or a DONE the node cannot compute is
// refused with report status 3 and a message, the util unchanged.  The util saves and reads
// itself through the timing store's serialisers.  Threads: a util
// belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

class OMBREL_EXPORT TIS_GORSE_EC_UTIL : public TIS_UTIL
{
public:
    enum TIS_EC_BLOCK_TYPE : int
    {
        TIS_EC_ILLEGAL_BLOCK = 0,
        TIS_MEAB = 1,
        TIS_MRAM = 2
    };
    enum TIS_EC_PHYSICAL_PORT : int
    {
        TIS_EC_ILLEGAL_PORT = 0,
        TIS_EC_PORT_A = 1,
        TIS_EC_PORT_B = 2
    };
    enum TIS_EC_RAM_MODE : int
    {
        TIS_EC_ILLEGAL_MODE = 0,
        TIS_EC_SINGLE_PORT = 1,
        TIS_EC_SIMPLE_DUAL_PORT = 2,
        TIS_EC_TRUE_DUAL_PORT = 3,
        TIS_EC_READ_ONLY = 4
    };
    enum TIS_EC_RAM_WRITE_MODE : int
    {
        TIS_EC_ILLEGAL_WRITE_MODE = 0,
        TIS_EC_READ_BEFORE_WRITE = 1,
        TIS_EC_DELAYED_WRITE = 2,
        TIS_EC_FAST_WRITE = 3
    };

    TIS_GORSE_EC_UTIL();
    TIS_GORSE_EC_UTIL(DTM_NODE* node, short index);
    ~TIS_GORSE_EC_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_EC_UTIL)
    // A block type other than MEAB or MRAM, a missing duty-cycle value of a duty-cycle
    // dependent block and a missing or zero cycle time are fatal internal errors.
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // The ten configuration members equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // Sets the register delay of that kind, for the pair of the running calc_util, in every
    // register of the block.
    void set_ff_node_delay_of_all_ec_registers(int delay, DTM_ENUM kind);
    // Adds the offset to the clock-to-output arcs of port A or B (for the running pair).
    void adjust_ec_porta_tco(int offset);
    void adjust_ec_portb_tco(int offset);
    // 1 -> 580, 2 -> 581, 3 -> 582, 4 -> 579, any other mode -> 581.
    static DTM_ENUM get_mode_dtm_enum(TIS_EC_RAM_MODE mode);

    TIS_EC_BLOCK_TYPE get_ec_block_type() const { return m_block_type; }
    void set_ec_block_type(TIS_EC_BLOCK_TYPE block_type) { m_block_type = block_type; }
    TIS_EC_PHYSICAL_PORT get_ec_physical_port() const { return m_physical_port; }
    void set_ec_physical_port(TIS_EC_PHYSICAL_PORT port) { m_physical_port = port; }
    int get_ec_physical_width() const { return m_physical_width; }
    void set_ec_physical_width(int width) { m_physical_width = width; }
    TIS_EC_RAM_MODE get_ec_ram_mode() const { return m_mode; }
    void set_ec_mode(TIS_EC_RAM_MODE mode) { m_mode = mode; }
    TIS_EC_RAM_WRITE_MODE get_ec_ram_write_mode() const { return m_write_mode; }
    void set_ec_write_mode(TIS_EC_RAM_WRITE_MODE mode) { m_write_mode = mode; }
    bool get_ec_ecc() const { return m_ecc; }
    void set_ec_ecc(bool ecc) { m_ecc = ecc; }
    bool get_ec_crc_enabled() const { return m_crc_enabled; }
    void set_ec_crc_enabled(bool enabled) { m_crc_enabled = enabled; }
    bool get_ec_byte_enable_used() const { return m_byte_enable_used; }
    void set_ec_byte_enable_used(bool used) { m_byte_enable_used = used; }
    bool get_ec_compatibility_on() const { return m_compatibility_on; }
    void set_ec_compatibility_on(bool on) { m_compatibility_on = on; }
    bool get_ec_duty_cycle_dependent() const { return m_duty_cycle_dependent; }
    void set_ec_duty_cycle_dependent(bool dependent) { m_duty_cycle_dependent = dependent; }

private:
    // The input and output types that name the model's cycle arc.
    DB_INPUT_PORT_TYPE get_mode_input_type() const;
    DB_OUTPUT_PORT_TYPE get_write_mode_output_type() const;
    // The width the cycle arc is tagged by: the first entry of the mode's width list that
    // holds the port's width (the last entry when none does or that entry is 0); false when
    // the mode has no legal count.
    bool find_width_of_list(DTM_NODE_ENUM in, DTM_NODE_ENUM out, int* width) const;
    // The node of the cycle arc: the child that the block's conditions beyond the width tag
    // name (CRC for the MEAB; duty cycle, byte enables and compatibility for the MRAM).
    const DTM_NODE* get_cycle_arc_node() const;
    // Whether calc_util finds, for every transition pair, what it would stop on.
    bool is_computable() const;

    TIS_EC_BLOCK_TYPE m_block_type;
    TIS_EC_PHYSICAL_PORT m_physical_port;
    int m_physical_width;
    TIS_EC_RAM_MODE m_mode;
    TIS_EC_RAM_WRITE_MODE m_write_mode;
    bool m_ecc;
    bool m_crc_enabled;
    bool m_byte_enable_used;
    bool m_compatibility_on;
    bool m_duty_cycle_dependent;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
};
