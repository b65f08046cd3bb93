// Output-file options, option values and frequency texts.
#include "pgmio_options.h"

#include "big_time.h"
#include "gen.h"
#include "vessick_internal_error.h"

#include <cmath>

// Holds option values for output files and turns clock settings into them. An option pairs an id
// with a bit array that reads back as a number or a truth value. PGMIO_FILE_OPTIONS owns a list of
// such options, and its clock methods write several ids together with plain members. A frequency
// text passes through PGMIO_FREQUENCY to megahertz and on to the numeric set_clock_frequency. Set
// the frequency before the divisor: set_clock_divisor reads m_clock_frequency, and a later change
// of frequency does not recompute what it stored.
typedef std::uint32_t DWORD;

// ---------------------------------------------------------------------------
// PGMIO_OPTION
// ---------------------------------------------------------------------------

PGMIO_OPTION::PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, unsigned long value, unsigned n_bits) : m_option(id)
{
    // At most 32 bits fit here; a wider value has to come in as bytes or as a bit array.
    PGMIO_ASSERT(n_bits <= (8 * sizeof(DWORD)));
    m_value = PGM_BIT_ARRAY(n_bits, 0);
    m_value.copy(value, 0, 0, n_bits);
}

PGMIO_OPTION::PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, bool value, unsigned n_bits) : m_option(id)
{
    PGMIO_ASSERT(n_bits == 1);
    m_value = PGM_BIT_ARRAY(1, value ? 1 : 0);
}

PGMIO_OPTION::PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, const unsigned char* data, unsigned n_bits)
    : m_option(id), m_value(data, n_bits, 0)
{
}

PGMIO_OPTION::PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM id, PGM_BIT_ARRAY& value) : m_option(id), m_value(value)
{
}

// Replaces the value alone: m_option keeps its id and the width becomes that of the new array.
PGMIO_OPTION& PGMIO_OPTION::operator=(const PGM_BIT_ARRAY& value)
{
    m_value = value;
    return *this;
}

PGMIO_OPTION& PGMIO_OPTION::operator=(unsigned long value)
{
    // The width becomes 32 whatever it was, so an option made with 1 bit has 32 after a numeric
    // assignment.
    m_value = PGM_BIT_ARRAY(32, 0);
    m_value.copy(value, 0, 0, 32);
    return *this;
}

PGMIO_OPTION& PGMIO_OPTION::operator=(bool value)
{
    m_value = PGM_BIT_ARRAY(1, value ? 1 : 0);
    return *this;
}

PGMIO_OPTION::operator unsigned long() const
{
    // Reads the low 32 bits at most, so the upper 8 bits of a 40-bit value are dropped. An empty
    // array gives 0 without a read.
    const unsigned n = m_value.n_bits() < 32 ? m_value.n_bits() : 32;
    return n == 0 ? 0 : m_value.get_data_in_dword(0, n);
}

PGMIO_OPTION::operator bool() const
{
    // Goes through the whole array in words of 32 bits, the last one shorter: 40 bits are read as
    // 32 and then 8. One set bit anywhere gives true, an empty array false.
    for (unsigned i = 0; i < m_value.n_bits(); i += 32)
    {
        const unsigned n = m_value.n_bits() - i < 32 ? m_value.n_bits() - i : 32;
        if (m_value.get_data_in_dword(i, n) != 0)
            return true;
    }
    return false;
}

PGM_BIT PGMIO_OPTION::operator!() const
{
    // The width is tested first so that bit 0 is not read from an empty array. Bit 0 alone
    // decides, not the whole value as in operator bool.
    return PGM_BIT(m_value.n_bits() == 0 || !static_cast<bool>(m_value[0]));
}

// ---------------------------------------------------------------------------
// PGMIO_FREQUENCY
// ---------------------------------------------------------------------------

namespace
{
// The text in megahertz with two decimals, or "" when it does not parse.
std::string pgmio_mhz_text(const std::string& text)
{
    const BIG_TIME value(text.c_str(), true);
    if (!value.is_legal())
        return std::string();
    return value.to_string_without_unit(BIG_TIME::TU_MHZ, 2, true);
}
}  // namespace

double PGMIO_FREQUENCY::get_freq_in_mhz() const
{
    // The number is read back from the two-decimal text, so finer digits of the frequency do not
    // reach the caller.
    return gen_local_atof(pgmio_mhz_text(m_text).c_str());
}

bool PGMIO_FREQUENCY::check_valid_freq(double max_mhz) const
{
    const double mhz = get_freq_in_mhz();
    // Zero is refused, max_mhz itself is allowed, and a NaN fails the second comparison.
    return mhz != 0 && mhz <= max_mhz;
}

bool PGMIO_FREQUENCY::is_valid() const
{
    const std::string mhz = pgmio_mhz_text(m_text);
    // An empty text is the sign of a failed parse and is tested before the conversion; the finite
    // test then refuses numbers that overflow.
    return !mhz.empty() && std::isfinite(gen_local_atof(mhz.c_str()));
}

// ---------------------------------------------------------------------------
// PGMIO_FILE_OPTIONS
// ---------------------------------------------------------------------------

PGMIO_FILE_OPTIONS::PGMIO_FILE_OPTIONS()
    : m_create_pof_file(false), m_create_pld_pof_file(false), m_eprom_jtag_code(0), m_create_sof_file(false), m_create_psof_file(false), m_create_rbf_file(false), m_create_ttf_file(false), m_create_hex_file(false), m_create_hexpof_file(false), m_create_flhex_file(false), m_create_asc_hex(false), m_create_cfi_hex(false), m_create_brannow_hex(false), m_create_zpds_bin_file(false), m_create_dat_file(false), m_create_fif_file(false), m_create_jam_file(false), m_create_jbc_file(false), m_create_svf_file(false), m_create_isc_file(false), m_create_cfg_jam_file(false), m_create_cfg_jbc_file(false), m_create_cfg_svf_file(false), m_create_cfg_isc_file(false), m_create_pfl_file(false), m_create_hiof_file(false), m_create_ppb_file(false), m_create_sbi_file(false), m_create_signature_file(false), m_increment_jtag_eprom(false), m_disable_confdone_eprom(false), m_hex_address_count_up(false), m_passive_bitslice_mode(false),
      m_hex_start_address(0), m_clock_frequency(12.0), m_clock_freq_string("10 MHz"), m_clock_divisor(1.0),
      m_use_auto_usercode(false), m_use_eprom_auto_usercode(false), m_allow_partial_frame(false),
      m_use_gz_compression(false), m_on_chip_compression(false), m_mode(PGMIO_CONFIG_SCHEME(0)), m_n_pof_files(1)
{
}

// Frees the options that set_option_value allocated, so a pointer from find_option must not
// outlive this object.
PGMIO_FILE_OPTIONS::~PGMIO_FILE_OPTIONS()
{
    for (PGMIO_OPTION* option : m_options)
        delete option;
}

PGMIO_OPTION* PGMIO_FILE_OPTIONS::find_option(PGMIO_PCF_OPTIONS_ENUM id) const
{
    for (PGMIO_OPTION* option : m_options)
        if (option->get_option() == id)
            return option;
    return nullptr;
}

// Gives a copy, so changing the result does not change the stored option. An absent id yields a
// one-bit false carrying id 0, not the id asked for.
PGMIO_OPTION PGMIO_FILE_OPTIONS::get_option_value(PGMIO_PCF_OPTIONS_ENUM id) const
{
    const PGMIO_OPTION* option = find_option(id);
    return option != nullptr ? *option : PGMIO_OPTION(PGMIO_PCF_OPTIONS_ENUM(0), false, 1);
}

void PGMIO_FILE_OPTIONS::set_option_value(PGMIO_PCF_OPTIONS_ENUM id, unsigned long value)
{
    // Updating in place keeps one entry per id, which matters because find_option stops at the
    // first match.
    if (PGMIO_OPTION* option = find_option(id))
        *option = value;
    else
        m_options.push_back(new PGMIO_OPTION(id, value, 32));
}

// A plain int argument would be ambiguous between this overload and the unsigned long one, hence
// the 0ul and the casts at the calls below.
void PGMIO_FILE_OPTIONS::set_option_value(PGMIO_PCF_OPTIONS_ENUM id, bool value)
{
    if (PGMIO_OPTION* option = find_option(id))
        *option = value;
    else
        m_options.push_back(new PGMIO_OPTION(id, value, 1));
}

void PGMIO_FILE_OPTIONS::set_clock_frequency(double mhz)
{
    const PGMIO_PCF_OPTIONS_ENUM clock_code = PGMIO_PCF_OPTIONS_ENUM(29);
    // With option 6 set, the frequency is kept as given with code 0 and the table is not used, so
    // option 6 has to be set before this call.
    if (static_cast<bool>(get_option_value(PGMIO_PCF_OPTIONS_ENUM(6))))
    {
        set_option_value(clock_code, 0ul);
        m_clock_frequency = mhz;
        return;
    }
    struct NOMINAL
    {
        double setting;
        unsigned long code;
        double runs_at;
    };
    // A setting found here stores its code and the frequency in the last column: 33 gives code 1
    // and 50.0. The match is exact, so 25 finds no row, gets code 0 and stays 25.
    static const NOMINAL nominal[] = {{10.0, 0, 12.0}, {33.0, 1, 50.0}, {50.0, 2, 66.7}, {66.0, 3, 88.0}};
    for (const NOMINAL& n : nominal)
        if (mhz == n.setting)
        {
            set_option_value(clock_code, n.code);
            m_clock_frequency = n.runs_at;
            return;
        }
    set_option_value(clock_code, 0ul);
    m_clock_frequency = mhz;
}

bool PGMIO_FILE_OPTIONS::set_clock_frequency(std::string text)
{
    // An empty text succeeds and leaves the current settings alone.
    if (text.empty())
        return true;
    const PGMIO_FREQUENCY frequency(text);
    if (!frequency.is_valid())
        return false;
    // Stored only after the check, so a refused text changes nothing. The text stays as entered
    // while m_clock_frequency may take a table value.
    m_clock_freq_string = text;
    set_clock_frequency(frequency.get_freq_in_mhz());
    return true;
}

bool PGMIO_FILE_OPTIONS::set_clock_divisor(double divisor)
{
    constexpr double LIMIT = 4294967296.0;
    if (!std::isfinite(divisor) || !(divisor > 0) || !std::isfinite(m_clock_frequency))
        return false;
    const bool div15 = divisor == 1.5;
    const bool div25 = divisor == 2.5;
    // 1.5 and 2.5 have flag options of their own and leave this count at 0. Other divisors store
    // themselves less one, fraction dropped: 4 gives 3.
    const double cclkdiv = (div15 || div25) ? 0.0 : std::trunc(divisor - 1);
    // Tens of megahertz, in effect rounded up, less one: 50 MHz with divisor 2 is 25, (25 +
    // 9.9999) / 10 - 1 is 2.49999, and 2 is stored.
    const double sclkdiv = std::trunc((m_clock_frequency / divisor + 9.9999) / 10 - 1);
    // Both values go into 32-bit option fields; a truncation to 0 from below counts as 0.
    if (!(cclkdiv > -1 && cclkdiv < LIMIT) || !(sclkdiv > -1 && sclkdiv < LIMIT))
        return false;
    // Written only after every check, so a refused divisor leaves the options as they were. Both
    // flags are written each time, which clears a 1.5 set earlier.
    set_option_value(PGMIO_PCF_OPTIONS_ENUM(26), div15);
    set_option_value(PGMIO_PCF_OPTIONS_ENUM(27), div25);
    set_option_value(PGMIO_PCF_OPTIONS_ENUM(24), static_cast<unsigned long>(cclkdiv < 0 ? 0 : cclkdiv));
    set_option_value(PGMIO_PCF_OPTIONS_ENUM(22), static_cast<unsigned long>(sclkdiv < 0 ? 0 : sclkdiv));
    m_clock_divisor = divisor;
    return true;
}
