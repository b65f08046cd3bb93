// Advanced conversion options: kept in the process's switch set between commit and the stages
// that read them.
#include "pgmio_cpf_advanced_options.h"

#include "cfg.h"
#include "msg.h"
#include "vessick_internal_error.h"

#include <cstdlib>
#include <string>

namespace
{
// Gate for the other option keys: commit() turns it on when at least one option was written,
// init() loads the options only while it is on, and the destructor then skips its reload.
const char* const k_using = "PGMIO_USING_CPF_ADVANCED_OPTIONS";
const char* const k_ignore_zpds_id_check = "PGMIO_IGNORE_ZPDS_ID_CHECK";
const char* const k_ignore_condone_checks = "PGMIO_IGNORE_CONDONE_CHECKS";
const char* const k_plc_adjustment = "PGMIO_PLC_FINE_TUNING_KNOB";
const char* const k_post_chain_pad_bytes = "PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES";
const char* const k_post_device_pad_bytes = "PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES";
const char* const k_bitslice_pre_padding = "PGMIO_BITSLICE_PRE_PADDING";
const char* const k_asx1_dummy_clk = "PGMIO_ASx1_DUMMY_CLK";
const char* const k_asx4_dummy_clk = "PGMIO_ASx4_DUMMY_CLK";

// The INI file the switch set reads (see cfg.h), for the trace.
std::string ini_file_path()
{
    // A variable that is set but empty counts as unset, so the default name is used.
    const char* named = std::getenv("TORVANE_INI");
    return named != nullptr && *named != '\0' ? named : "torvane.ini";
}

void set_int(const char* key, int value)
{
    cfg_set_value(key, std::to_string(value).c_str());
}
}  // namespace

PGMIO_CPF_ADVANCED_OPTIONS::PGMIO_CPF_ADVANCED_OPTIONS()
{
    init();
}

// With committed options the switch set is left alone, so later stages can still read them.
PGMIO_CPF_ADVANCED_OPTIONS::~PGMIO_CPF_ADVANCED_OPTIONS()
{
    if (!cfg_is_on(k_using, false))
        cfg_reload();
}

void PGMIO_CPF_ADVANCED_OPTIONS::init()
{
    // The first call, made by the constructor, only prepares the switches and returns. Stored
    // options are loaded by a second call on the same object.
    if (!m_initialized)
    {
        cfg_reload();
        cfg_set_value("PGMW_USING_CPF_ADVANCED_OPTIONS", "0");
        if (cfg_is_on("PGMW_ENABLE_CPF_ADVANCED_OPTIONS", true))
            msg_local_debug(PGMIO_MODULE_TAG, 1, "Current INI file: %s", ini_file_path().c_str());
        m_initialized = true;
        return;
    }
    if (!cfg_is_on(k_using, false))
        return;
    // Loading yields 0 or 1, not the 2 that commit() treats as unset, so a commit after a load
    // writes both check options.
    m_ignore_zpds_id_check_state = cfg_is_on(k_ignore_zpds_id_check, false) ? 1 : 0;
    m_ignore_condone_checks_state = cfg_is_on(k_ignore_condone_checks, false) ? 1 : 0;
    m_plc_adjustment = cfg_get_int_value(k_plc_adjustment, 0);
    m_n_post_chain_bitstream_pad_bytes = cfg_get_int_value(k_post_chain_pad_bytes, -1);
    m_n_post_device_bitstream_pad_bytes = cfg_get_int_value(k_post_device_pad_bytes, -1);
    // Any non-zero value becomes 1, which is also the default.
    m_bitslice_pre_padding = cfg_get_int_value(k_bitslice_pre_padding, 1) != 0 ? 1 : 0;
    m_asc_asx1_dummy_clk = static_cast<std::uint8_t>(cfg_get_int_value(k_asx1_dummy_clk, 0) & 0x0F);
    m_asc_asx4_dummy_clk = static_cast<std::uint8_t>(cfg_get_int_value(k_asx4_dummy_clk, 0) & 0x0F);
}

void PGMIO_CPF_ADVANCED_OPTIONS::commit()
{
    // The reload comes first, so the values below are set on top of freshly loaded switches.
    cfg_reload();
    bool any = false;
    if (m_ignore_zpds_id_check_state != 2)
    {
        cfg_set_value(k_ignore_zpds_id_check, m_ignore_zpds_id_check_state == 1 ? "1" : "0");
        any = true;
    }
    if (m_ignore_condone_checks_state != 2)
    {
        cfg_set_value(k_ignore_condone_checks, m_ignore_condone_checks_state == 1 ? "1" : "0");
        any = true;
    }
    if (m_plc_adjustment != 0)
    {
        set_int(k_plc_adjustment, m_plc_adjustment);
        any = true;
    }
    // Here -1 means unset, so a count of 0 is a real choice and is written.
    if (m_n_post_chain_bitstream_pad_bytes != -1)
    {
        set_int(k_post_chain_pad_bytes, m_n_post_chain_bitstream_pad_bytes);
        any = true;
    }
    if (m_n_post_device_bitstream_pad_bytes != -1)
    {
        set_int(k_post_device_pad_bytes, m_n_post_device_bitstream_pad_bytes);
        any = true;
    }
    if (m_bitslice_pre_padding != 1)
    {
        set_int(k_bitslice_pre_padding, m_bitslice_pre_padding);
        any = true;
    }
    // Bit 7 marks a chosen value and is written along with it: 0x8A is stored as 138, and the 0x0F
    // mask in init() brings it back to 10.
    if (m_asc_asx1_dummy_clk & 0x80)
    {
        set_int(k_asx1_dummy_clk, m_asc_asx1_dummy_clk);
        any = true;
    }
    if (m_asc_asx4_dummy_clk & 0x80)
    {
        set_int(k_asx4_dummy_clk, m_asc_asx4_dummy_clk);
        any = true;
    }
    // Written in both cases, so a commit with nothing chosen turns the gate off.
    cfg_set_value(k_using, any ? "1" : "0");
}
