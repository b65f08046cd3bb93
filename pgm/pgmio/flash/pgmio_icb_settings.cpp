// Internal configuration bits of the on-chip configuration flash and their map-file listing.
#include "pgmio_icb_settings.h"

#include "asherbyl.h"
#include "cfg.h"
#include "msg.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string.h>

namespace
{
// Builds the internal configuration bits from a list of field descriptors and lists the same
// settings as text. For each descriptor, field_value decides what goes into the main field and
// into its backup, and apply writes the two; key fields are copied directly. The bits are
// collected in a local buffer with the lowest bit first and are turned into the output's word
// order only at the end. The builder and the listing both switch on the option number and share
// the helpers for the configuration switches, so a new option number concerns both.
constexpr unsigned KEY_BITS = 128;

// Bits count from the lowest bit of each byte: n = 10 is byte 1, mask 0x04. get_bit uses the same
// numbering.
void set_bit(unsigned char* buffer, std::uint64_t n, bool value)
{
    const unsigned char mask = static_cast<unsigned char>(1u << (n % 8));
    if (value)
        buffer[n / 8] |= mask;
    else
        buffer[n / 8] &= static_cast<unsigned char>(~mask);
}

bool get_bit(const unsigned char* buffer, std::uint64_t n)
{
    return ((buffer[n / 8] >> (n % 8)) & 1u) != 0;
}

// Writes the lowest bit first. The index wraps after 32 bits, so a wider field repeats the value,
// and the shift stays within the width of the type.
void write_value(unsigned char* buffer, std::uint64_t addr, unsigned n_bits, std::uint32_t value)
{
    for (unsigned i = 0; i < n_bits; ++i)
        set_bit(buffer, addr + i, ((value >> (i % 32)) & 1u) != 0);
}

void fill(unsigned char* buffer, std::uint64_t addr, unsigned n_bits, bool value)
{
    for (unsigned i = 0; i < n_bits; ++i)
        set_bit(buffer, addr + i, value);
}

// Only the first default bit is used, repeated over the whole field by the callers. Without
// default data it is 0.
bool default_bit(const PGMIO_PCF_OPTIONS& d)
{
    return d.m_default_data != nullptr && d.m_n_default_data_bits > 0 && (d.m_default_data[0] & 1u) != 0;
}

bool active_serial_on()
{
    return cfg_is_on("ENABLE_QEV10_ACTIVE_SERIAL", false);
}

bool test_switch_on()
{
    return ASHERBYL_INI::get_encrypted_timing_boolean(2, false, false, true, nullptr, nullptr);
}

bool jtag_security_switch_on()
{
    return ASHERBYL_INI::get_boolean(4, false);
}

// What one descriptor writes: into the ICB field either the bits of a value or one bit
// repeated, and into the backup field the same choice (or nothing).
struct FIELD_VALUE
{
    enum KIND
    {
        NONE,
        FILL,
        VALUE
    };
    KIND icb = NONE;
    std::uint32_t icb_value = 0;
    KIND backup = NONE;
    std::uint32_t backup_value = 0;
};

// The flags are stored as 0 or 1, which apply turns into a field of all zeros or all ones.
FIELD_VALUE filled(bool icb, bool backup)
{
    return {FIELD_VALUE::FILL, icb, FIELD_VALUE::FILL, backup};
}

// The backup kind NONE leaves the backup bits as the caller passed them in.
FIELD_VALUE icb_only(FIELD_VALUE::KIND kind, std::uint32_t value)
{
    return {kind, value, FIELD_VALUE::NONE, 0};
}

// An enable field: the pattern when enabled, else the default bit; its backup is `backup`.
FIELD_VALUE enable(bool on, bool b, bool backup)
{
    return on ? FIELD_VALUE{FIELD_VALUE::VALUE, PGMIO_ICB_ENABLE_PATTERN, FIELD_VALUE::FILL, backup}
              : FIELD_VALUE{FIELD_VALUE::FILL, b, FIELD_VALUE::FILL, backup};
}

FIELD_VALUE same_value(std::uint32_t value)
{
    return {FIELD_VALUE::VALUE, value, FIELD_VALUE::VALUE, value};
}

// Chooses by option number and writes no bits itself. Main field and backup can differ in form:
// the main field often gets a pattern or number while the backup gets one repeated bit.
FIELD_VALUE field_value(const PGMIO_PCF_OPTIONS& d, unsigned mode, const DSET_QX_DEV_OPTIONS_INFO& o, bool has_key,
                        bool no_cfm1)
{
    const int type = static_cast<int>(d.m_option);
    const bool b = default_bit(d);
    switch (type)
    {
    case 21: return {};  // the key is written by the caller
    case 22:
        // The same value goes into both fields bit for bit, so the widths must match. m_mask holds
        // the number of backup bits.
        if (d.m_mask != d.m_size)
            PGMIO_INTERNAL_ERROR("backup_bit_count == icb_bit_count");
        if (active_serial_on() && o.m_fallback_address_enabled)
            return same_value(o.m_fallback_address);
        return filled(b, b);
    case 23: return enable(o.m_epof, b, o.m_epof);
    // This field is left at its default only when the test switch is on and the option is off.
    // With the switch off, the pattern is written whatever the option says.
    case 24: return enable(!test_switch_on() || o.m_disable_test, b, o.m_disable_test);
    case 25:
    {
        const bool on = jtag_security_switch_on() && o.m_secured_jtag;
        return enable(on, b, on);
    }
    case 26:
    {
        const bool on = active_serial_on() && o.m_spi;
        return enable(on, b, on);
    }
    case 27: return icb_only(FIELD_VALUE::FILL, b);
    case 28:
        // Without a key nothing is written, and the field keeps the ones the buffer starts with.
        return has_key ? icb_only(FIELD_VALUE::VALUE, PGMIO_ICB_ENABLE_PATTERN) : FIELD_VALUE{};
    case 29: return icb_only(FIELD_VALUE::FILL, b);
    case 30: return enable(o.m_verify_protect, b, o.m_verify_protect);
    case 31: return enable(test_switch_on() && o.m_enable_test, b, o.m_enable_test);
    case 32:
        if (d.m_mask != d.m_size)
            PGMIO_INTERNAL_ERROR("backup_bit_count == icb_bit_count");
        return o.m_watchdog_enabled ? same_value(o.m_watchdog_value) : filled(b, b);
    // VALUE and FILL differ for fields wider than one bit. An enabled flag in a 3-bit main field
    // becomes 1, 0, 0, while a 3-bit backup becomes 1, 1, 1.
    case 33: return {FIELD_VALUE::VALUE, o.m_watchdog_enabled, FIELD_VALUE::FILL, o.m_watchdog_enabled};
    case 34: return {FIELD_VALUE::VALUE, o.m_use_ssmclk, FIELD_VALUE::FILL, o.m_use_ssmclk};
    case 35:
    {
        // Stored inverted: zeros mean that the fallback address is active.
        const bool on = active_serial_on() && o.m_fallback_address_enabled;
        return filled(!on, !on);
    }
    case 36:
        // no_cfm1 is tested first and gives the value 1 whatever the mode.
        if (mode == 17 || no_cfm1)
            return same_value(1);
        if (mode == 15)
            return same_value(0);
        if (mode == 16 || mode == 18)
            return same_value(2);
        return filled(b, b);
    case 37:
    {
        const bool dual = mode == 19;
        return {FIELD_VALUE::VALUE, dual, FIELD_VALUE::FILL, dual};
    }
    case 38:
    {
        // Works as a pair with option 39. With the setting on, scheme 0 gives 0 and 0, scheme 1
        // gives 1 and 0, and scheme 2 gives 1 and 1. With the setting off, a scheme other than 0
        // posts a warning and both fields are written as zeros.
        if (cfg_is_on("ENABLE_QEV10_POR_SCHEME", false) || o.m_por == 0)
        {
            const bool delayed = o.m_por == 1 || o.m_por == 2;
            return filled(delayed, delayed);
        }
        std::unique_ptr<MSG_POST> warning(msg_WPGMIO_QEV10_POR_SCHEME_SETTING_WARNING(get_por_scheme_name(o.m_por)));
        warning->post();
        return filled(false, false);
    }
    case 39:
    {
        const bool slow = cfg_is_on("ENABLE_QEV10_POR_SCHEME", false) && o.m_por == 2;
        return filled(slow, slow);
    }
    case 40: return {FIELD_VALUE::VALUE, o.m_io_pullup, FIELD_VALUE::FILL, o.m_io_pullup};
    case 41: return {FIELD_VALUE::VALUE, o.m_spi_io_pullup, FIELD_VALUE::FILL, o.m_spi_io_pullup};
    case 42:
        return {FIELD_VALUE::VALUE, o.m_not_config_from_cfm0_only, FIELD_VALUE::FILL, o.m_not_config_from_cfm0_only};
    default: break;
    }
    // These options can't be set by the user here; they get their default bit and no backup.
    if ((type >= 1 && type <= 20))
        return icb_only(FIELD_VALUE::FILL, b);
    PGMIO_INTERNAL_ERROR("Unsupported ICB");
}

// The kind NONE matches neither branch and leaves the buffer untouched.
void apply(unsigned char* buffer, std::uint64_t addr, unsigned n_bits, FIELD_VALUE::KIND kind, std::uint32_t value)
{
    if (kind == FIELD_VALUE::FILL)
        fill(buffer, addr, n_bits, value != 0);
    else if (kind == FIELD_VALUE::VALUE)
        write_value(buffer, addr, n_bits, value);
}

const char* on_off(bool value)
{
    return value ? "ON" : "OFF";
}
}  // namespace

const char* get_por_scheme_name(std::uint32_t scheme)
{
    switch (scheme)
    {
    case 0: return "Instant ON";
    case 1: return "Fast POR delay";
    case 2: return "Slow POR delay";
    default: return "Invalid";
    }
}

// bitfield_data is overwritten completely and needs PGMIO_MAX_ICB_BITS / 8 bytes. backup is only
// changed where a descriptor has a backup field, so the caller has to set its starting content. A
// null key is allowed and means that no key is stored.
void build_icb_settings(unsigned char* bitfield_data, unsigned mode, const std::vector<PGMIO_PCF_OPTIONS*>* option_list,
                        const DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option, unsigned char* backup,
                        const unsigned char* key, bool no_cfm1)
{
    if (bitfield_data == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield_data != NULL");
    if (option_list == nullptr)
        PGMIO_INTERNAL_ERROR("option_list != NULL");
    if (internal_configuration_option == nullptr)
        PGMIO_INTERNAL_ERROR("internal_configuration_option != NULL");
    PGMIO_ASSERT(backup != NULL);

    unsigned char icb[PGMIO_MAX_ICB_BITS / 8];
    // Bits that no descriptor covers keep the value 1.
    std::memset(icb, 0xFF, sizeof icb);
    unsigned key_index = 0;
    for (const PGMIO_PCF_OPTIONS* d : *option_list)
    {
        if (d == nullptr)
            continue;
        // Widened to 64 bits so that the sum in the range check can't wrap around.
        const std::uint64_t icb_addr = std::uint32_t(d->m_addr);
        if (icb_addr + d->m_size > PGMIO_MAX_ICB_BITS)
            PGMIO_INTERNAL_ERROR("(icb_addr + icb_bit_count) <= MAX_ICB_BITS");
        // m_mask is used as the bit count of the backup field and m_position as its first bit. A
        // count of 0 means no backup, and the position is then not checked.
        const unsigned backup_bits = d->m_mask;
        if (backup_bits != 0 && std::uint64_t(d->m_position) + backup_bits > PGMIO_ICB_BACKUP_BITS)
            PGMIO_INTERNAL_ERROR("(backup_addr + backup_bit_count) <= 64");
        // A key field may not have a backup, so the key never reaches that buffer.
        if (static_cast<int>(d->m_option) == 21)
        {
            if (!(backup_bits == 0 && (d->m_size == 64 || d->m_size == 128)))
                PGMIO_INTERNAL_ERROR("backup_bit_count == 0 && (icb_bit_count == 64 || icb_bit_count == 128)");
            if (key != nullptr)
            {
                // The key may be split over several fields, with key_index carried between them:
                // of two 64-bit fields the first gets bits 0 to 63 and the second 64 to 127. The
                // check runs before the copy, so reading never goes past the 128 key bits.
                if (key_index + d->m_size > KEY_BITS)
                {
                    explicit_bzero(icb, sizeof icb);
                    PGMIO_INTERNAL_ERROR("key_index == 128");
                }
                for (unsigned i = 0; i < d->m_size; ++i)
                    set_bit(icb, icb_addr + i, get_bit(key, key_index + i));
                key_index += d->m_size;
            }
            continue;
        }
        const FIELD_VALUE value = field_value(*d, mode, *internal_configuration_option, key != nullptr, no_cfm1);
        apply(icb, icb_addr, d->m_size, value.icb, value.icb_value);
        if (backup_bits != 0)
            apply(backup, d->m_position, backup_bits, value.backup, value.backup_value);
    }
    // A key that was given has to be stored whole; fewer than 128 bits used is an error. The
    // buffer already holds key bits, so it is cleared before the error is raised.
    if (key != nullptr && key_index != KEY_BITS)
    {
        explicit_bzero(icb, sizeof icb);
        PGMIO_INTERNAL_ERROR("key_index == 128");
    }

    // ICB bit i is bit 31 - (i mod 32) of the little-endian word i / 32.
    std::memset(bitfield_data, 0, sizeof icb);
    // Reverses the bits within each 32-bit word: bit 0 goes to 31, and bit 35 goes to 32 + 31 - 3
    // = 60. The output was zeroed, so only ones need to be written.
    for (unsigned i = 0; i < PGMIO_MAX_ICB_BITS; ++i)
        if (get_bit(icb, i))
            set_bit(bitfield_data, (i / 32) * 32 + 31 - (i % 32), true);
    // The buffer may hold the key. A plain memset just before the return could be optimized away,
    // but explicit_bzero is not.
    explicit_bzero(icb, sizeof icb);
}

// Adds lines in descriptor order, and only for options present in the list. Options behind a
// switch that is off are left out.
std::string write_icb_listing(const std::vector<PGMIO_PCF_OPTIONS*>* option_list,
                              const DSET_QX_DEV_OPTIONS_INFO* internal_configuration_option)
{
    PGMIO_ASSERT(option_list != NULL);
    PGMIO_ASSERT(internal_configuration_option != NULL);
    const DSET_QX_DEV_OPTIONS_INFO& o = *internal_configuration_option;
    std::string text = "\n\nQev 10 Setting:\n\n";
    char line[96];
    for (const PGMIO_PCF_OPTIONS* d : *option_list)
    {
        if (d == nullptr)
            continue;
        const int type = static_cast<int>(d->m_option);
        // Empties the line so that an option without output adds nothing; otherwise the line of
        // the previous descriptor would appear again.
        line[0] = '\0';
        switch (type)
        {
        case 22:
            if (active_serial_on())
            {
                if (o.m_fallback_address_enabled)
                    std::snprintf(line, sizeof line, "\tFallback addr: 0x%06X\n", o.m_fallback_address);
                else
                    std::snprintf(line, sizeof line, "\tFallback addr: Not activated\n");
            }
            break;
        case 23: std::snprintf(line, sizeof line, "\tEPOF: %s\n", on_off(o.m_epof)); break;
        case 24:
            if (test_switch_on())
                std::snprintf(line, sizeof line, "\tDisable test: %s\n", on_off(o.m_disable_test));
            break;
        case 25:
            if (jtag_security_switch_on())
                std::snprintf(line, sizeof line, "\tSecured JTAG: %s\n", on_off(o.m_secured_jtag));
            break;
        case 26:
            if (active_serial_on())
                std::snprintf(line, sizeof line, "\tSPI: %s\n", on_off(o.m_spi));
            break;
        case 30: std::snprintf(line, sizeof line, "\tVerify protect: %s\n", on_off(o.m_verify_protect)); break;
        case 31:
            if (test_switch_on())
                std::snprintf(line, sizeof line, "\tEnable test: %s\n", on_off(o.m_enable_test));
            break;
        case 32:
            if (o.m_watchdog_enabled)
                std::snprintf(line, sizeof line, "\tWatchdog value: 0x%03X\n", o.m_watchdog_value);
            else
                std::snprintf(line, sizeof line, "\tWatchdog value: Not activated\n");
            break;
        case 34:
            if (active_serial_on())
                std::snprintf(line, sizeof line, "\tUse SSMCLK: %s\n", on_off(o.m_use_ssmclk));
            break;
        case 39:
            std::snprintf(line, sizeof line, "\tPOR: %s\n",
                          o.m_por == 1 ? "Fast" : o.m_por == 2 ? "Slow" : "Instant ON");
            break;
        case 40: std::snprintf(line, sizeof line, "\tIO Pullup: %s\n", on_off(o.m_io_pullup)); break;
        case 41: std::snprintf(line, sizeof line, "\tSPI IO Pullup: %s\n", on_off(o.m_spi_io_pullup)); break;
        case 42:
            // The option is stored as a negative, so it is inverted for the wording of this line.
            std::snprintf(line, sizeof line, "\tConfigure device from CFM0 only: %s\n",
                          on_off(!o.m_not_config_from_cfm0_only));
            break;
        default:
            // Known options that have no line of their own, such as the key, pass silently. Only
            // numbers outside 1 to 42 are an error.
            if (type < 1 || type > 42)
            {
                char what[48];
                std::snprintf(what, sizeof what, "Unsupported ICB %d", type);
                PGMIO_INTERNAL_ERROR(what);
            }
            break;
        }
        text += line;
    }
    return text;
}
