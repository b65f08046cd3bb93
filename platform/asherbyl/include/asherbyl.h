// asherbyl: common services of the programmer — bit-range CRCs, number and hexadecimal
// text conversions, the parts-file text, the DAT dump, numbered and hidden INI switches
// and the automatic notifications.
//
// CRC conventions (fixed for every routine here).
//   - Bits are taken least significant first: bit k of a buffer is bit (k mod 8) of byte
//     k / 8, and a range (start bit, bit count) feeds bits start .. start + count - 1 in
//     that order.
//   - The register is reflected: for each incoming bit b, when (register ^ b) & 1 the
//     register becomes (register >> 1) ^ polynomial, otherwise register >> 1.  The
//     polynomial is given in its reflected form (0xA001 for x^16 + x^15 + x^2 + 1,
//     0x8408 for x^16 + x^12 + x^5 + 1, 0xEDB88320 for the Ethernet CRC-32).
//   - The initial value is the caller's; no final XOR is applied unless asked for.
//   With these rules calculate_crc16(data, 0, 8 * n, 0xFFFF, 0xA001) is the catalogued
//   CRC-16/MODBUS of the n bytes, and lsb_calculate_crc32(data, 0, 8 * n, 0xFFFFFFFF,
//   0xEDB88320, true, true) the catalogued CRC-32 (ISO-HDLC).
//   Both run through ASHERBYL_CRC_ENGINE (asherbyl_crc.h), the one CRC engine of the
//   programmer; bit ranges that do not start or end on a byte boundary are exact.
#ifndef ASHERBYL_H
#define ASHERBYL_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define ASHERBYL_EXPORT __attribute__((visibility("default")))

// Address kinds of the automatic notifications; each names a list of addresses in the
// INI setting "pgm_auto_email_<kind>" (addresses separated by ',' or ';').
enum ASHERBYL_INI_EMAIL_ADDR_ENUM : int
{
    ASHERBYL_INI_EMAIL_ADDR_DEVELOPERS = 0,
    ASHERBYL_INI_EMAIL_ADDR_TESTERS = 1,
    ASHERBYL_INI_EMAIL_ADDR_MAX = 2
};

class ASHERBYL_EXPORT ASHERBYL
{
public:
    // ---- CRCs -------------------------------------------------------------------------

    // 16-bit CRC of `n_bits` bits of `data` starting at bit `start_bit`, reflected
    // polynomial `polynomial`, register starting at `initial_value`, no final XOR.
    // A null `data` or 0 bits answers the initial value.
    static unsigned short calculate_crc16(const unsigned char* data, std::uint64_t start_bit, std::uint64_t n_bits,
                                          unsigned short initial_value, unsigned short polynomial);

    // 32-bit CRC computed least significant bit first.  `length` counts bits when
    // `length_in_bits` is true, else bytes.  With `invert_result` the result is XORed
    // with 0xFFFFFFFF.  A null `data` or a zero length answers the initial value
    // (inverted when asked).
    static std::uint32_t lsb_calculate_crc32(const unsigned char* data, std::uint64_t start_bit, std::uint64_t length,
                                             std::uint32_t initial_value, std::uint32_t polynomial, bool invert_result,
                                             bool length_in_bits);

    // ---- Numbers and hexadecimal texts ------------------------------------------------

    // Number of a decimal text, or of a hexadecimal one with the prefix "0x" / "0X".
    // Every character after the prefix must be a digit of the base; the value must fit
    // 32 bits.  An empty text is refused when `no_empty` is set and converts to 0
    // otherwise.  On a refused text the result is 0 and *ok is false; without `ok` the
    // error "EASHERBYL_INVALID_NUMBER" is posted.
    static std::uint32_t convert_string_to_dword(const std::string& text, bool no_empty, bool* ok);

    // `count` (1 to 8) upper-case hexadecimal digits of `value` (higher digits dropped,
    // lower ones zero-padded), with "0x" in front when `prefix`; any other count answers
    // the empty text.
    static std::string convert_dword_to_hex_string(std::uint32_t value, std::uint32_t count, bool prefix);

    // Bytes of a hexadecimal text (an optional "0x" / "0X" prefix, then hexadecimal digits;
    // '_' separators are skipped).  Digits are read as one number, most significant first;
    // an odd digit count takes a leading 0.  With `little_endian` byte 0 holds the least
    // significant two digits (the last pair), otherwise the first pair.  The result has at
    // least (min_bits + 7) / 8 bytes (zero-extended on the significant side).
    // Returns a new array (delete[] by the caller) and its length in *n_bytes; null with
    // *ok false for an empty or malformed text.
    static unsigned char* convert_hex_string_to_byte_array(const std::string& text, unsigned min_bits,
                                                           unsigned* n_bytes, bool little_endian, bool* ok);

    // Hexadecimal text (upper case) of `n_bytes` bytes: with `most_significant_first` the
    // bytes are written from the last to the first (the little-endian number as read by
    // a person), otherwise from the first to the last; "0x" in front when `prefix`.
    static std::string convert_byte_array_to_hex_string(const unsigned char* data, unsigned n_bytes,
                                                        bool most_significant_first, bool prefix);

    // ---- Files ------------------------------------------------------------------------

    // The whole parts file as a new byte array (delete[] by the caller) and its length.
    // Null, with a posted error, when it cannot be read or exceeds 64 MiB.
    static unsigned char* read_pgm_parts(const std::string& path, unsigned long& size);

    // Writes `n_bytes` bytes as a DAT dump to `file`: the line "# <title>", then one
    // line per group of `bytes_per_line` bytes (1, 2, 4, 8 or 16; any other value is
    // taken as 2), each group one hexadecimal number of 2 digits per byte with the first
    // byte of the group in the lowest two digits; a short last group is printed with its
    // own bytes only.  False when `file` is null or a write fails.
    static bool print_dat_file(FILE* file, const unsigned char* data, unsigned n_bytes, unsigned bytes_per_line,
                               const char* title);

    // ---- Notifications ----------------------------------------------------------------

    // Queues an automatic notification to the addresses of the given kinds.  This
    // programmer has no mail transport: the notification is written to the module's
    // debug channel ("ASHERBYL") and kept for inspection (asherbyl_test.h).  `urgent`,
    // `reply_to` and the attached files are kept with it.  False when no recipient kind
    // is given.
    static bool send_auto_email_file(const std::vector<ASHERBYL_INI_EMAIL_ADDR_ENUM>& recipients,
                                     const std::string& subject, const std::string& body, bool urgent,
                                     const std::string& reply_to, const std::vector<std::string>& attachments);
};

// Numbered switches of the programmer.  Their names are kept here; the hidden ones are
// stored encoded and decoded when read.  Values come from the suite's INI switches
// (umbrith: overrides first, then the INI file).
//   get_boolean(n)                 "PGM_INI_BOOLEAN_<n>"            n = 0 .. 15
//   get_encrypted_boolean(n)       hidden boolean n                  n = 0 .. 7
//   get_encrypted_integer(n)       hidden integer n                  n = 0 .. 7
//   get_encrypted_timing_boolean   hidden timed boolean n, primary or alternate name, n = 0 .. 7
// A number outside its range gives the default.
class ASHERBYL_EXPORT ASHERBYL_INI
{
public:
    static bool get_boolean(int number, bool default_value);
    static bool get_encrypted_boolean(int number, bool default_value);
    static int get_encrypted_integer(int number, int default_value);

    // A timed switch: its value is an on/off text, optionally followed by "@YYYYMMDD", the
    // last day on which an "on" holds.  After that day the switch answers false, *expired
    // (when given) is true and, with `report_expiry`, the warning
    // "EASHERBYL_SWITCH_EXPIRED" is posted.  *days_left (when given) receives the days
    // left including today (0 when expired, -1 without a date).  `alternate_name` reads
    // the switch's second name.  A malformed date gives the default.
    static bool get_encrypted_timing_boolean(int number, bool default_value, bool report_expiry, bool alternate_name,
                                             bool* expired, int* days_left);

    // The text of a switch by name ("" when unset).  With `key_is_encoded` the key is
    // first decoded (ASHERBYL_SECURITY); with `to_upper` the text is upper-cased.
    static std::string get_general_ini(const std::string& key, bool key_is_encoded, bool to_upper);
};

// Texts kept encoded in the program (switch names, key prefixes).  The encoding only keeps
// such names out of plain sight in the binary; it protects nothing.  Form: hexadecimal
// digit pairs, byte i of the text being (pair i) XOR (0x5C + 7 * i) modulo 256.
class ASHERBYL_EXPORT ASHERBYL_SECURITY
{
public:
    // The decoded text; empty for a malformed code (odd length, a non-hexadecimal digit,
    // or a decoded NUL).
    static std::string decode_string_data_string(const std::string& encoded);
    static std::string encode_string_data_string(const std::string& text);
};

#endif  // ASHERBYL_H
