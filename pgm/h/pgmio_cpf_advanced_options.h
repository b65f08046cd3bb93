// PGMIO_CPF_ADVANCED_OPTIONS: the advanced conversion settings a conversion setup may carry
// (ID and CONF_DONE checks, program-length-count adjustment, pad bytes, bit-slice padding,
// active-serial dummy clocks).  The object hands its values to the bitstream stages through
// the process's switch set: commit() sets the switches (never the INI file on disk), and each
// stage reads the switch it needs.
//
// Switches: PGMIO_USING_CPF_ADVANCED_OPTIONS (on/off: a commit set at least one switch),
// PGMIO_IGNORE_ZPDS_ID_CHECK, PGMIO_IGNORE_CONDONE_CHECKS (on/off), PGMIO_PLC_FINE_TUNING_KNOB,
// PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES, PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES,
// PGMIO_BITSLICE_PRE_PADDING, PGMIO_ASx1_DUMMY_CLK, PGMIO_ASx4_DUMMY_CLK (integers).  Switches
// are outside input: a malformed or out-of-range integer reads as its default.
//
// Threading: the switch set is the process's; use from one thread at a time.
#pragma once

#include "vessick_export.h"

#include <cstdint>

class VESSICK_EXPORT PGMIO_CPF_ADVANCED_OPTIONS
{
public:
    // Defaults, then init().
    PGMIO_CPF_ADVANCED_OPTIONS();
    // Unless PGMIO_USING_CPF_ADVANCED_OPTIONS is on, re-reads the INI file, dropping the
    // switches a commit set.
    ~PGMIO_CPF_ADVANCED_OPTIONS();
    PGMIO_CPF_ADVANCED_OPTIONS(const PGMIO_CPF_ADVANCED_OPTIONS&) = default;
    PGMIO_CPF_ADVANCED_OPTIONS& operator=(const PGMIO_CPF_ADVANCED_OPTIONS&) = default;

    // First call: re-reads the INI file and sets PGMW_USING_CPF_ADVANCED_OPTIONS to "0".
    // Later calls: loads every field from its switch when advanced options are in use.
    void init();
    // Re-reads the INI file, then sets the switch of every field holding a chosen value.
    void commit();

    int get_ignore_zpds_id_check_state() const { return m_ignore_zpds_id_check_state; }
    void set_ignore_zpds_id_check_state(int state) { m_ignore_zpds_id_check_state = state; }
    int get_ignore_condone_checks_state() const { return m_ignore_condone_checks_state; }
    void set_ignore_condone_checks_state(int state) { m_ignore_condone_checks_state = state; }
    int get_plc_adjustment() const { return m_plc_adjustment; }
    void set_plc_adjustment(int value) { m_plc_adjustment = value; }
    int get_n_post_chain_bitstream_pad_bytes() const { return m_n_post_chain_bitstream_pad_bytes; }
    void set_n_post_chain_bitstream_pad_bytes(int value) { m_n_post_chain_bitstream_pad_bytes = value; }
    int get_n_post_device_bitstream_pad_bytes() const { return m_n_post_device_bitstream_pad_bytes; }
    void set_n_post_device_bitstream_pad_bytes(int value) { m_n_post_device_bitstream_pad_bytes = value; }
    int get_bitslice_pre_padding() const { return m_bitslice_pre_padding; }
    void set_bitslice_pre_padding(int value) { m_bitslice_pre_padding = value; }
    std::uint8_t get_asc_asx1_dummy_clk() const { return m_asc_asx1_dummy_clk; }
    void set_asc_asx1_dummy_clk(std::uint8_t value) { m_asc_asx1_dummy_clk = value; }
    std::uint8_t get_asc_asx4_dummy_clk() const { return m_asc_asx4_dummy_clk; }
    void set_asc_asx4_dummy_clk(std::uint8_t value) { m_asc_asx4_dummy_clk = value; }

private:
    bool m_initialized = false;
    int m_ignore_zpds_id_check_state = 1;   // 0 off, 1 on, 2 leave the switch unchanged
    int m_ignore_condone_checks_state = 2;  // as above
    int m_plc_adjustment = 0;
    int m_n_post_chain_bitstream_pad_bytes = -1;
    int m_n_post_device_bitstream_pad_bytes = -1;
    int m_bitslice_pre_padding = 1;
    std::uint8_t m_asc_asx1_dummy_clk = 0;  // low 4 bits: count; bit 7: chosen
    std::uint8_t m_asc_asx4_dummy_clk = 0;
};
