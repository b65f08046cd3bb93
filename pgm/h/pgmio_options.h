// Output-file options of one conversion (PGMIO_FILE_OPTIONS): which programming files to write,
// the configuration clock and scheme, the remote-update options, the internal-configuration
// options of QX devices, and option values (PGMIO_OPTION) keyed by constant-record option id
// that the bitstream and programming-file writers turn into option bits.  PGMIO_FREQUENCY turns
// a frequency text such as "10 MHz" into a number.
//
// A conversion setup owns one set of options; the set cannot be copied.  Clock inputs are
// checked: a frequency text that does not parse, or a divisor that is not a finite number above
// 0 or whose option fields would not fit in 32 bits, changes nothing and answers false.
//
// Threading: none; an object is used by one thread at a time.
#pragma once

#include "pgmio_jtag_info.h"
#include "pgmio_pcf_enums.h"
#include "vessick_export.h"

#include <cstdint>
#include <string>
#include <vector>

// One option value: an option id and its bits (bit 0 first).
class VESSICK_EXPORT PGMIO_OPTION
{
public:
    // n_bits bits of value, n_bits at most 32 ("n_bits <= (8 * sizeof(DWORD))").
    PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, unsigned long value, unsigned n_bits);
    // One bit; n_bits must be 1 ("n_bits == 1").
    PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, bool value, unsigned n_bits);
    // n_bits bits copied from data.
    PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, const unsigned char* data, unsigned n_bits);
    PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, PGM_BIT_ARRAY& value);
    PGMIO_OPTION(const PGMIO_OPTION& other) = default;

    PGMIO_OPTION& operator=(const PGMIO_OPTION& other) = default;
    PGMIO_OPTION& operator=(const PGM_BIT_ARRAY& value);
    // The 32 bits of the number.
    PGMIO_OPTION& operator=(unsigned long value);
    // One bit.
    PGMIO_OPTION& operator=(bool value);

    // The low min(n_bits, 32) bits of the value.
    operator unsigned long() const;
    // True when any bit of the value is set.
    operator bool() const;
    operator PGM_BIT_ARRAY() const { return m_value; }
    operator unsigned char*() const { return m_value.data(); }
    // The negation of bit 0, as a stand-alone bit.
    PGM_BIT operator!() const;

    PGMIO_PCF_OPTIONS_ENUM get_option() const { return m_option; }
    void set_option(PGMIO_PCF_OPTIONS_ENUM id) { m_option = id; }
    unsigned n_bits() const { return m_value.n_bits(); }

private:
    PGMIO_PCF_OPTIONS_ENUM m_option;
    PGM_BIT_ARRAY m_value;
};

// A frequency text with its unit, as "10 MHz".
class VESSICK_EXPORT PGMIO_FREQUENCY
{
public:
    explicit PGMIO_FREQUENCY(std::string text) : m_text(std::move(text)) {}

    // The frequency in megahertz, to two decimals; 0 for a text that is not a time or a
    // frequency (a time counts as the frequency of its period).
    double get_freq_in_mhz() const;
    double get_freq_in_khz() const { return get_freq_in_mhz() * 1000; }
    // True when the frequency is not 0 and not above max_mhz.
    bool check_valid_freq(double max_mhz) const;
    // Whether the text parses as a time or a frequency with a finite megahertz value.
    bool is_valid() const;

private:
    std::string m_text;
};

// Remote-update options, handed through to the writers' callers.
struct VESSICK_EXPORT PGMIO_RU_OPTIONS
{
    unsigned char m_value = 0;
    bool m_flag1 = false;
    bool m_flag2 = false;
    bool m_flag3 = false;
    unsigned int m_size = 0;
};

// Internal-configuration options of a QX device.
struct VESSICK_EXPORT DSET_QX_DEV_OPTIONS_INFO
{
    std::uint32_t m_por = 0;  // 2 bits used
    bool m_io_pullup = true;
    bool m_spi_io_pullup = true;
    bool m_not_config_from_cfm0_only = true;
    bool m_isp_source = false;
    bool m_secured_jtag = false;
    bool m_verify_protect = false;
    bool m_epof = false;
    bool m_watchdog_enabled = false;
    std::uint32_t m_watchdog_value = 0;  // 12 bits used
    bool m_spi = false;
    bool m_fallback_address_enabled = false;
    std::uint32_t m_fallback_address = 0;  // 24 bits used
    bool m_use_ssmclk = true;
    std::uint32_t m_ufm_source = 0;
    std::string m_ufm_filepath;
    std::string m_cfm0_filepath;
    std::uint32_t m_cfm0_file_start_addr = 0;
    std::string m_cfm1_filepath;
    std::uint32_t m_cfm1_file_start_addr = 0;
    bool m_enable_test = false;
    bool m_disable_test = true;
    bool m_rpd_little_endian = true;  // copy of the setup's RPD byte order
};

class VESSICK_EXPORT PGMIO_FILE_OPTIONS
{
public:
    PGMIO_FILE_OPTIONS();
    virtual ~PGMIO_FILE_OPTIONS();

    // A copy of the first option with the id; without one, id 0 with a one-bit value 0.
    PGMIO_OPTION get_option_value(PGMIO_PCF_OPTIONS_ENUM id) const;
    // Assigns the first option with the id (32 bits, or one bit), or appends one.
    void set_option_value(PGMIO_PCF_OPTIONS_ENUM id, unsigned long value);
    void set_option_value(PGMIO_PCF_OPTIONS_ENUM id, bool value);
    void set_option_value(PGMIO_PCF_OPTIONS_ENUM id, unsigned value) { set_option_value(id, static_cast<unsigned long>(value)); }
    void set_option_value(PGMIO_PCF_OPTIONS_ENUM id, int value) { set_option_value(id, static_cast<unsigned long>(value)); }

    // ---- Named options
    void set_data_width(unsigned long value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(1), value); }
    void set_prog_res(bool value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(2), value); }
    void set_use_internal_clock(bool value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(5), value); }
    void set_use_external_clock(bool value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(6), value); }
    void set_eprom_jtag_code(unsigned long value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(10), value); }
    void set_low_voltage(bool value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(15), value); }
    void set_sclkdiv(unsigned long value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(22), value); }
    void set_cclkdiv(unsigned long value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(24), value); }
    void set_cclkdiv15(bool value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(26), value); }
    void set_cclkdiv25(bool value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(27), value); }
    void set_use_compression(bool value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(28), value); }
    void set_clock_frequency_bits(unsigned long value) { set_option_value(PGMIO_PCF_OPTIONS_ENUM(29), value); }

    // ---- Clock
    // The nominal internal-oscillator settings 10, 33, 50 and 66 MHz map to the frequencies
    // they run at (coded in option 29) unless the clock is external (option 6).
    void set_clock_frequency(double mhz);
    // An empty text changes nothing; a text that parses is kept and its frequency set.  False
    // when the text does not parse (nothing changes).
    bool set_clock_frequency(std::string text);
    double get_clock_frequency() const { return m_clock_frequency; }
    const std::string& get_clock_freq_string() const { return m_clock_freq_string; }
    // Options 26, 27, 24 and 22 from the divisor, then the divisor.  False (nothing changes)
    // for a divisor that is not finite and above 0, or whose option values do not fit in 32
    // bits.
    bool set_clock_divisor(double divisor);
    double get_clock_divisor() const { return m_clock_divisor; }

    // ---- Output files
    bool create_pof_file() const { return m_create_pof_file; }
    void set_create_pof_file(bool value) { m_create_pof_file = value; }
    bool create_pld_pof_file() const { return m_create_pld_pof_file; }
    void set_create_pld_pof_file(bool value) { m_create_pld_pof_file = value; }
    bool create_sof_file() const { return m_create_sof_file; }
    void set_create_sof_file(bool value) { m_create_sof_file = value; }
    bool create_psof_file() const { return m_create_psof_file; }
    void set_create_psof_file(bool value) { m_create_psof_file = value; }
    bool create_rbf_file() const { return m_create_rbf_file; }
    void set_create_rbf_file(bool value) { m_create_rbf_file = value; }
    bool create_ttf_file() const { return m_create_ttf_file; }
    void set_create_ttf_file(bool value) { m_create_ttf_file = value; }
    bool create_hex_file() const { return m_create_hex_file; }
    void set_create_hex_file(bool value) { m_create_hex_file = value; }
    bool create_hexpof_file() const { return m_create_hexpof_file; }
    void set_create_hexpof_file(bool value) { m_create_hexpof_file = value; }
    bool create_flhex_file() const { return m_create_flhex_file; }
    void set_create_flhex_file(bool value) { m_create_flhex_file = value; }
    bool create_asc_hex() const { return m_create_asc_hex; }
    void set_create_asc_hex(bool value) { m_create_asc_hex = value; }
    bool create_cfi_hex() const { return m_create_cfi_hex; }
    void set_create_cfi_hex(bool value) { m_create_cfi_hex = value; }
    bool create_brannow_hex() const { return m_create_brannow_hex; }
    void set_create_brannow_hex(bool value) { m_create_brannow_hex = value; }
    bool create_zpds_bin_file() const { return m_create_zpds_bin_file; }
    void set_create_zpds_bin_file(bool value) { m_create_zpds_bin_file = value; }
    bool create_dat_file() const { return m_create_dat_file; }
    void set_create_dat_file(bool value) { m_create_dat_file = value; }
    bool create_fif_file() const { return m_create_fif_file; }
    void set_create_fif_file(bool value) { m_create_fif_file = value; }
    bool create_jam_file() const { return m_create_jam_file; }
    void set_create_jam_file(bool value) { m_create_jam_file = value; }
    bool create_jbc_file() const { return m_create_jbc_file; }
    void set_create_jbc_file(bool value) { m_create_jbc_file = value; }
    bool create_svf_file() const { return m_create_svf_file; }
    void set_create_svf_file(bool value) { m_create_svf_file = value; }
    bool create_isc_file() const { return m_create_isc_file; }
    void set_create_isc_file(bool value) { m_create_isc_file = value; }
    bool create_cfg_jam_file() const { return m_create_cfg_jam_file; }
    void set_create_cfg_jam_file(bool value) { m_create_cfg_jam_file = value; }
    bool create_cfg_jbc_file() const { return m_create_cfg_jbc_file; }
    void set_create_cfg_jbc_file(bool value) { m_create_cfg_jbc_file = value; }
    bool create_cfg_svf_file() const { return m_create_cfg_svf_file; }
    void set_create_cfg_svf_file(bool value) { m_create_cfg_svf_file = value; }
    bool create_cfg_isc_file() const { return m_create_cfg_isc_file; }
    void set_create_cfg_isc_file(bool value) { m_create_cfg_isc_file = value; }
    bool create_pfl_file() const { return m_create_pfl_file; }
    void set_create_pfl_file(bool value) { m_create_pfl_file = value; }
    bool create_hiof_file() const { return m_create_hiof_file; }
    void set_create_hiof_file(bool value) { m_create_hiof_file = value; }
    bool create_ppb_file() const { return m_create_ppb_file; }
    void set_create_ppb_file(bool value) { m_create_ppb_file = value; }
    bool create_sbi_file() const { return m_create_sbi_file; }
    void set_create_sbi_file(bool value) { m_create_sbi_file = value; }
    bool create_signature_file() const { return m_create_signature_file; }
    void set_create_signature_file(bool value) { m_create_signature_file = value; }
    bool is_increment_jtag_eprom() const { return m_increment_jtag_eprom; }
    void set_increment_jtag_eprom(bool value) { m_increment_jtag_eprom = value; }
    bool is_disable_confdone_eprom() const { return m_disable_confdone_eprom; }
    bool hex_address_count_up() const { return m_hex_address_count_up; }
    void set_hex_address_count_up(bool value) { m_hex_address_count_up = value; }
    bool is_passive_bitslice_mode() const { return m_passive_bitslice_mode; }
    void set_passive_bitslice_mode(bool value) { m_passive_bitslice_mode = value; }

    // ---- Plain values
    void get_configuration_eprom(std::string& name) const { name = m_configuration_eprom; }
    std::string get_configuration_eprom() const { return m_configuration_eprom; }
    void set_configuration_eprom(const std::string& name) { m_configuration_eprom = name; }
    void get_hps_file_names(std::string& names) const { names = m_hps_file_names; }
    std::string get_hps_file_names() const { return m_hps_file_names; }
    void set_hps_file_names(const std::string& names) { m_hps_file_names = names; }
    std::uint32_t get_eprom_jtag_code() const { return m_eprom_jtag_code; }
    std::uint32_t get_hex_start_address() const { return m_hex_start_address; }
    void set_hex_start_address(std::uint32_t address) { m_hex_start_address = address; }
    bool get_use_auto_usercode() const { return m_use_auto_usercode; }
    void set_use_auto_usercode(bool value) { m_use_auto_usercode = value; }
    bool get_use_eprom_auto_usercode() const { return m_use_eprom_auto_usercode; }
    void set_use_eprom_auto_usercode(bool value) { m_use_eprom_auto_usercode = value; }
    bool allow_partial_frame() const { return m_allow_partial_frame; }
    void allow_partial_frame(bool value) { m_allow_partial_frame = value; }
    bool get_use_gz_compression() const { return m_use_gz_compression; }
    void set_use_gz_compression(bool value) { m_use_gz_compression = value; }
    bool get_on_chip_compression() const { return m_on_chip_compression; }
    void set_on_chip_compression(bool value) { m_on_chip_compression = value; }
    PGMIO_CONFIG_SCHEME get_mode() const { return m_mode; }
    void set_mode(PGMIO_CONFIG_SCHEME mode) { m_mode = mode; }
    void set_use_asc_config() { m_mode = PGMIO_CONFIG_SCHEME(7); }
    void set_use_parallel_config() { m_mode = PGMIO_CONFIG_SCHEME(6); }
    const PGMIO_RU_OPTIONS* get_rmt_upt_options() const { return &m_rmt_upt_options; }
    void set_rmt_upt_options(unsigned char value, bool flag1, bool flag2, bool flag3, unsigned int size)
    {
        m_rmt_upt_options.m_value = value;
        m_rmt_upt_options.m_flag1 = flag1;
        m_rmt_upt_options.m_flag2 = flag2;
        m_rmt_upt_options.m_flag3 = flag3;
        m_rmt_upt_options.m_size = size;
    }
    void set_rmt_upt_options(const PGMIO_RU_OPTIONS& options) { m_rmt_upt_options = options; }
    DSET_QX_DEV_OPTIONS_INFO* get_internal_configuration_option() { return &m_internal_configuration_option; }
    const DSET_QX_DEV_OPTIONS_INFO* get_internal_configuration_option() const { return &m_internal_configuration_option; }
    std::uint8_t get_n_pof_files() const { return m_n_pof_files; }
    void set_n_pof_files(std::uint8_t n) { m_n_pof_files = n; }

protected:
    PGMIO_FILE_OPTIONS(const PGMIO_FILE_OPTIONS&);
    PGMIO_FILE_OPTIONS& operator=(const PGMIO_FILE_OPTIONS&) { return *this; }

private:
    PGMIO_OPTION* find_option(PGMIO_PCF_OPTIONS_ENUM id) const;

    std::vector<PGMIO_OPTION*> m_options;
    bool m_create_pof_file;
    bool m_create_pld_pof_file;
    std::string m_configuration_eprom;
    std::string m_hps_file_names;
    std::uint32_t m_eprom_jtag_code;
    bool m_create_sof_file;
    bool m_create_psof_file;
    bool m_create_rbf_file;
    bool m_create_ttf_file;
    bool m_create_hex_file;
    bool m_create_hexpof_file;
    bool m_create_flhex_file;
    bool m_create_asc_hex;
    bool m_create_cfi_hex;
    bool m_create_brannow_hex;
    bool m_create_zpds_bin_file;
    bool m_create_dat_file;
    bool m_create_fif_file;
    bool m_create_jam_file;
    bool m_create_jbc_file;
    bool m_create_svf_file;
    bool m_create_isc_file;
    bool m_create_cfg_jam_file;
    bool m_create_cfg_jbc_file;
    bool m_create_cfg_svf_file;
    bool m_create_cfg_isc_file;
    bool m_create_pfl_file;
    bool m_create_hiof_file;
    bool m_create_ppb_file;
    bool m_create_sbi_file;
    bool m_create_signature_file;
    bool m_increment_jtag_eprom;
    bool m_disable_confdone_eprom;
    bool m_hex_address_count_up;
    bool m_passive_bitslice_mode;
    std::uint32_t m_hex_start_address;
    double m_clock_frequency;
    std::string m_clock_freq_string;
    double m_clock_divisor;
    bool m_use_auto_usercode;
    bool m_use_eprom_auto_usercode;
    bool m_allow_partial_frame;
    bool m_use_gz_compression;
    bool m_on_chip_compression;
    PGMIO_CONFIG_SCHEME m_mode;
    PGMIO_RU_OPTIONS m_rmt_upt_options;
    DSET_QX_DEV_OPTIONS_INFO m_internal_configuration_option;
    std::uint8_t m_n_pof_files;
};
