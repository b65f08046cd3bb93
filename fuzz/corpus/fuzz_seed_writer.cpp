// Writes the generated seeds of the fuzz targets into <corpus folder>/<target>/: good inputs
// (files written by the libraries themselves where a library writes the format), cuts, bit
// flips, oversized claims and the reproducers of faults that fuzzing found. A seed of the
// same name is replaced; seeds added by hand are left alone. The output is the same on every
// run, so that a re-run changes no committed seed unless a writer's format changed.
//
//   build/fuzz/fuzz_seed_writer fuzz/corpus
#include "dtm.h"
#include "dtm_test.h"
#include "fandle_flash_ini.h"
#include "fandle_mgr.h"
#include "pdb.h"
#include "pdb_test_classes.h"
#include "pdb_test_util.h"
#include "test_folder.h"
#include "winreg.h"
#include "winreg_test.h"

#include "cdb_chip_db_entry.h"
#include "kelmarsk_test.h"
#include "ombrel_fuzz_project.h"
#include "qtl.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_db_manager_impl.h"
#include "tis_manager.h"
#include "tis_test_store.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_gorse_device.h"
#include "tis_hulm_device.h"
#include "tis_pdb_io.h"
#include "tis_physical_timing_delay_cache.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_util.h"
#include "tis_wolmerkv_device.h"

#include "cfg_test.h"
#include "gen_test.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using BYTES = std::vector<unsigned char>;

// Root folder of the seeds, set once by main before the first writer runs; put builds each path
// from it.
fs::path g_corpus;
// Cleared on a failure and not set back to true, so one failed seed gives exit status 1 while the
// other writers still run.
bool g_ok = true;

// Writes one seed below the corpus folder and makes the target's folder on first use. A failure is
// printed and recorded in g_ok and not returned, so callers can write a long row of seeds without
// checking each call.
void put(const std::string& target, const std::string& name, const BYTES& bytes)
{
    const fs::path folder = g_corpus / target;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories reports no error for a folder that is already there, so ec is set only
    // when the folder could not be made; the write is then not tried. The span converts the vector
    // to the byte form of the write helper.
    if (ec || !test_write_file((folder / name).string(), std::span<const unsigned char>(bytes))) {
        std::fprintf(stderr, "fuzz_seed_writer: cannot write %s\n", (folder / name).c_str());
        g_ok = false;
    }
}

// Copies by the string's length and not up to the first NUL, so a seed built as a std::string of
// explicit length keeps its zero bytes. No ending NUL is added.
BYTES bytes_of(const std::string& text)
{
    return BYTES(text.begin(), text.end());
}

// Text goes through the byte overload, so both kinds of seed share one write and one error path. A
// string literal arrives here by conversion to std::string and ends at its first NUL unless the
// caller gives a length.
void put(const std::string& target, const std::string& name, const std::string& text)
{
    put(target, name, bytes_of(text));
}

// The input of a target whose first byte picks what it does with the rest.
BYTES with_mode(unsigned mode, const BYTES& rest)
{
    // The braces make a vector of one element that holds the mode; parentheses would make a vector
    // of that many zero bytes. The cast keeps the low eight bits, so a mode must stay below 256.
    BYTES out{static_cast<unsigned char>(mode)};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The same for text: mode 1 and "abc" give the bytes 01 61 62 63.
BYTES with_mode(unsigned mode, const std::string& rest)
{
    return with_mode(mode, bytes_of(rest));
}

// Keeps the first size bytes. A size past the end gives the whole input, so callers can pass fixed
// offsets without knowing the length: a cut at 44 of 10 bytes returns all 10.
BYTES cut(const BYTES& bytes, std::size_t size)
{
    return BYTES(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(size, bytes.size())));
}

// Flips one bit in every one of `count` places spread over bytes[from..), the same places on
// every run.
BYTES flipped(BYTES bytes, std::size_t from, unsigned count, std::uint32_t seed)
{
    // The generator depends on the seed alone and wraps in 32-bit unsigned arithmetic, so the same
    // call hits the same places on each run. A changed constant here would change all flipped
    // seeds.
    std::uint32_t state = seed;
    // The size test also keeps the modulo below from dividing by zero: input no longer than from
    // comes back unchanged. Two rounds can hit the same bit and undo each other, so count is the
    // number of flips made, not of bits that differ in the end.
    for (unsigned i = 0; i < count && bytes.size() > from; ++i) {
        state = state * 1664525u + 1013904223u;
        // The state without its low eight bits picks the place and its top three bits pick the
        // bit, 0 to 7. With 20 bytes and from = 2 the place is 2 plus a remainder of 0 to 17, so
        // the first two bytes stay as they were.
        bytes[from + (state >> 8) % (bytes.size() - from)] ^= static_cast<unsigned char>(1u << (state >> 29));
    }
    return bytes;
}

// Low byte first, whatever the byte order of the machine: 0x1234 is appended as 34 12.
void append_u16(BYTES& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// Low byte first as well: 0x0000FFFF is appended as FF FF 00 00.
void append_u32(BYTES& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Overwrites four bytes in place, low byte first, and does not grow the vector. The caller must
// make sure that at + 4 is within b.
void set_u32(BYTES& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// zlib (window_bits 15) or gzip (31) data of bytes.
BYTES deflated(const BYTES& bytes, int window_bits)
{
    // The zeroed structure leaves the allocator fields null, which makes zlib use its own default
    // allocator. deflateInit2 reads these fields, so they must be set before it.
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, because the bound depends on its settings and its
    // wrapper. With room for the bound, one deflate call can take all the input and finish.
    BYTES out(deflateBound(&zs, bytes.size()) + 32);
    // zlib declares next_in without const unless told otherwise, but deflate only reads the input.
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // Cuts the buffer from the bound down to the bytes deflate produced, so no zero padding
    // follows the stream in the seed.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text of the base libraries and time values

void brumwick_big_time()
{
    // Pairs of a name part and a text. The int64_max_fs entry holds 2^63 - 1, the largest signed
    // 64-bit value; one_past_int64_fs in the table of bad texts is one more.
    const char* const good[][2] = {
        {"ns", "2.5 ns"},          {"mhz", "100 MHz"},        {"khz_no_space", "100kHz"},
        {"ghz_fraction", "1.5 GHz"}, {"fs_rounded", "1.0004 fs"}, {"leading_point", ".5 ms"},
        {"int64_max_fs", "9223372036854775807 fs"},           {"seconds", "10000000 s"},
        {"negative_ps", "-800 ps"},  {"loose_tail", "10 ns, min"},
    };
    for (const auto& [name, text] : good)
        put("brumwick_big_time", std::string("good_") + name + ".txt", text);
    // The texts are std::string and not plain pointers, because nul_inside goes on after its zero
    // byte and needs the explicit length of 6. The rounds_past_int64 text is 9223372036854775807.5
    // when written in fs, half a unit above the largest signed 64-bit value.
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"unit_only", "MHz"},
        {"no_unit", "10"},
        {"one_past_int64_fs", "9223372036854775808 fs"},
        {"below_int64_ps", "-9223372036854775809 ps"},
        {"rounds_past_int64", "9223372036854775.8075 ps"},
        {"long_digits", std::string(3000, '7') + " ns"},
        {"long_fraction", "1." + std::string(3000, '0') + "1 s"},
        {"double_sign", "--5 ps"},
        {"hex", "0x10 ps"},
        {"exponent", "1e9 Hz"},
        {"not_ascii", "5 \xC2\xB5s"},
        {"nul_inside", std::string("10\0 ns", 6)},
    };
    for (const auto& [name, text] : bad)
        put("brumwick_big_time", std::string("bad_") + name + ".txt", text);
}

// Makes one text in three forms, plain, zlib and gzip, and derives the damaged seeds from the two
// compressed ones. The offsets used below follow the fixed layout of these wrappers: two header
// bytes for zlib, ten for gzip without a file name, and eight trailer bytes for gzip.
void base_readers()
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "ZPDQ256 ZPDS4 line " + std::to_string(i) + "\n";
    const BYTES plain = bytes_of(text);
    const BYTES zlib = deflated(plain, 15);
    const BYTES gzip = deflated(plain, 31);
    put("base_readers", "good_plain.txt", plain);
    put("base_readers", "good_zlib.bin", zlib);
    put("base_readers", "good_gzip.gz", gzip);
    put("base_readers", "empty.bin", BYTES{});
    put("base_readers", "cut_zlib.bin", cut(zlib, zlib.size() / 2));
    // Six bytes end inside the ten-byte gzip header, before any compressed data.
    put("base_readers", "cut_gzip_header.gz", cut(gzip, 6));
    // The gzip trailer is a four-byte CRC and a four-byte length. Without the last three bytes the
    // data and the CRC are whole and only the length is cut.
    put("base_readers", "cut_gzip_trailer.gz", cut(gzip, gzip.size() - 3));
    // Starting at offset 2 leaves the zlib header as it is, so the reader accepts the stream and
    // meets the damage further in. The gzip seed below starts at 10 for the same reason.
    put("base_readers", "flipped_zlib.bin", flipped(zlib, 2, 3, 11));
    put("base_readers", "flipped_gzip.gz", flipped(gzip, 10, 3, 12));
    BYTES bad_crc = gzip;
    // The eighth byte from the end is the first byte of the CRC. The compressed data and the
    // length stay good, so the mismatch shows up only after all the text has been unpacked.
    bad_crc[bad_crc.size() - 8] ^= 0xFF;
    put("base_readers", "gzip_bad_crc.gz", bad_crc);
    // More output than the reader's buffer: the one-shot reader must stop at its bound.
    put("base_readers", "zlib_beyond_output_buffer.bin", deflated(BYTES(1 << 20, 0), 15));
    // The same 1 MiB of zeros behind a gzip header, for the stream reader, which takes its output
    // in pieces and has no total bound on it.
    put("base_readers", "gzip_of_zeros_1mib.gz", deflated(BYTES(1 << 20, 0), 31));
    BYTES two = gzip;
    // The gzip format allows several members one after the other, and their contents count as one
    // text; here that is the 40 lines twice.
    two.insert(two.end(), gzip.begin(), gzip.end());
    put("base_readers", "gzip_two_members.gz", two);
}

// Records as the packet files lay them out: u16 tag (odd: a string follows), u32 length.
BYTES record(std::uint16_t tag, std::uint32_t length, const std::string& payload)
{
    // The length field comes from the caller and not from the payload, so a record can claim more
    // than it carries. A length of 0xFFFFFFF0 with the payload "short" gives 2 + 4 + 5 = 11 bytes.
    BYTES b;
    append_u16(b, tag);
    append_u32(b, length);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

void base_text()
{
    // First byte modulo 5: INI file, message text, tokens, numbers, records.
    put("base_text", "ini_good.txt",
        with_mode(0, "PGMIO_REGTEST=on\n# comment=on\n; other=on\n[section]\nTIS_NUM_THREADS=0x10\n"
                     "ZPDQ256_ENABLE=off\n"));
    put("base_text", "ini_bad_lines.txt", with_mode(0, "=on\nbad key=on\nno value\n[unclosed\n\r\n\0=1\n"));
    put("base_text", "ini_long_key.txt", with_mode(0, std::string(4000, 'K') + "=on\n"));
    put("base_text", "message_good.txt", with_mode(1, "Device %1!s! is not supported (%2!d!, %3!08X!)/EPGMIO_X"));
    put("base_text", "message_hostile.txt",
        with_mode(1, "%1!s!%2!s!%3!s!%4!s!%9!s!%0!d! %1!llu! %99999999999!s! %1! %! %%1!x %1!08X"));
    put("base_text", "message_no_kind.txt", with_mode(1, "plain text without a kind"));
    put("base_text", "tokens_good.txt", with_mode(2, "ZPDQ256,ZPDS4, \"quoted, text\",'single',\\,escaped,,last"));
    put("base_text", "tokens_open_quote.txt", with_mode(2, "\"never closed, ZPDS4\\"));
    put("base_text", "numbers_good.txt", with_mode(3, "  0x1F  "));
    // The first 20 digits alone are 2^64, one past the largest unsigned 64-bit value, and 19 more
    // digits follow.
    put("base_text", "numbers_overflow.txt", with_mode(3, "184467440737095516161844674407370955161"));
    put("base_text", "numbers_float.txt", with_mode(3, "-1.5e308e"));
    // z is digit 35, the highest of base 36. Since 36^13 is already above 2^64, these 20 digits
    // overflow in that base; in base 10 or 16 the first character is no digit at all.
    put("base_text", "numbers_base36.txt", with_mode(3, "zzzzzzzzzzzzzzzzzzzz"));
    // Two records, so the reader has to land exactly on the second one. The odd tag 1 makes the
    // target read a string of 6 bytes, the even tag 2 makes it skip 3 bytes.
    BYTES records = record(1, 6, "ZPDS4\n");
    const BYTES second = record(2, 3, "abc");
    records.insert(records.end(), second.begin(), second.end());
    put("base_text", "records_good.bin", with_mode(4, records));
    // Eight bytes are the six-byte head of the first record and two of the six bytes its length
    // promises.
    put("base_text", "records_cut.bin", with_mode(4, cut(records, 8)));
    // A string record that claims 4 GiB in a few bytes: once allocated up front.
    put("base_text", "fault_record_string_length_claim.bin", with_mode(4, record(1, 0xFFFFFFF0u, "short")));
    // The even tag makes the target seek by the low 16 bits of the length. 0xFFFF is the largest
    // such step, and no byte follows the record's head.
    put("base_text", "records_seek_past_end.bin", with_mode(4, record(2, 0xFFFF, "")));
}

// ---------------------------------------------------------------------------------------------
// Programmer libraries' readers

std::string hex_record(unsigned type, unsigned address, const BYTES& data)
{
    // Builds one line of a HEX file: a colon, then length, 16-bit address with the high byte
    // first, type, data and checksum, each byte as two digits. The length is cut to 8 bits and the
    // address to 16, so data may have at most 255 bytes and a higher address needs a type 2 or 4
    // record before it.
    BYTES raw{static_cast<unsigned char>(data.size()), static_cast<unsigned char>(address >> 8),
              static_cast<unsigned char>(address), static_cast<unsigned char>(type)};
    raw.insert(raw.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (unsigned char c : raw)
        sum += c;
    // The checksum makes all bytes of the record add up to 0 modulo 256. For type 4 with data 00
    // 01 the bytes 02 00 00 04 00 01 add up to 7, so F9 is appended and the line reads
    // :020000040001F9.
    raw.push_back(static_cast<unsigned char>(-sum));
    std::string line = ":";
    // Room for two digits and the NUL that snprintf writes.
    char digits[3];
    for (unsigned char c : raw) {
        std::snprintf(digits, sizeof digits, "%02X", c);
        line += digits;
    }
    return line + "\n";
}

// The record that ends a HEX file: no data, address 0, type 1, and FF as the checksum because 01 +
// FF is 0 modulo 256.
const std::string HEX_EOF = ":00000001FF\n";

void hex_reader()
{
    // Sixteen bytes 00, 11, 22 up to FF: the last one is 15 * 17 = 255, so none overflows.
    BYTES block(16);
    for (unsigned i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 17);
    std::string good;
    for (unsigned a = 0; a < 8 * 16; a += 16)
        good += hex_record(0, a, block);
    // The type 4 record sets the upper half of the address to 0001. The block after it fills
    // 0x1FFF0 to 0x1FFFF, and the single byte AA goes back to 0x10000, so the addresses do not
    // rise all the way through the file.
    good += hex_record(4, 0, {0x00, 0x01}) + hex_record(0, 0xFFF0, block) + hex_record(0, 0, {0xAA});
    good += HEX_EOF;
    put("hex_reader", "good_linear_address.hex", good);
    // A type 2 record gives a segment that counts in steps of 16: 0x1000 is base 0x10000, and the
    // three bytes land at 0x10020.
    put("hex_reader", "good_segment_address.hex",
        hex_record(2, 0, {0x10, 0x00}) + hex_record(0, 0x20, {1, 2, 3}) + HEX_EOF);
    put("hex_reader", "good_crlf.hex", ":050001001122334455FB\r\n:00000001FF\r\n");
    put("hex_reader", "good_one_record.hex", ":050001001122334455FB\n" + HEX_EOF);
    put("hex_reader", "empty.hex", "");
    // good ends with HEX_EOF, so taking off its length removes exactly the end record and leaves
    // the data records whole.
    put("hex_reader", "cut_no_eof.hex", good.substr(0, good.size() - HEX_EOF.size()));
    // A record of 16 data bytes takes 1 + 2 * 21 + 1 = 44 characters with its line feed, so 50
    // characters stop six characters into the second record.
    put("hex_reader", "cut_mid_record.hex", good.substr(0, 50));
    // The bytes before the checksum add up to 9, so F7 would be right where 00 stands.
    put("hex_reader", "bad_checksum.hex", ":0300000001020300\n" + HEX_EOF);
    put("hex_reader", "bad_digit.hex", ":03000000010G0309\n" + HEX_EOF);
    // The length byte says 255, but three data bytes and a checksum are all that the line holds.
    put("hex_reader", "length_claims_more.hex", ":FF00000001020308\n" + HEX_EOF);
    // The checksum is right, 0A + F6 being 0 modulo 256, so the type is the one thing a reader can
    // object to in this record.
    put("hex_reader", "unknown_type.hex", ":0000000AF6\n" + HEX_EOF);
    // The first record fills addresses 0 to 2 and the second starts at 1, so two bytes are given
    // twice with different values. Both checksums are right.
    put("hex_reader", "overlap.hex", ":03000000010203F7\n:02000100AABB98\n" + HEX_EOF);
    // With the upper half at FFFF the first of the two bytes goes to 0xFFFFFFFF, the last 32-bit
    // address, and the second one lies beyond it.
    put("hex_reader", "beyond_4gib.hex", ":02000004FFFFFC\n:02FFFF00AABB9B\n" + HEX_EOF);
    // The segment starts at 0x10000 and the record at offset FFFF in it, so its second byte passes
    // the end of the 64 KiB segment.
    put("hex_reader", "wraps_segment.hex", ":020000021000EC\n:02FFFF00AABB9B\n" + HEX_EOF);
    put("hex_reader", "data_after_eof.hex", HEX_EOF + ":0100000100FE\n");
    // One byte at address 0 and one at 0xFFFFFFFF. An image that covered the whole span would take
    // 4 GiB for two bytes of data.
    put("hex_reader", "far_apart_records.hex",
        hex_record(0, 0, {1}) + hex_record(4, 0, {0xFF, 0xFF}) + hex_record(0, 0xFFFF, {2}) + HEX_EOF);
    put("hex_reader", "flipped.hex", flipped(bytes_of(good), 0, 4, 21));
    put("hex_reader", "no_colon.txt", "ZPDQ256\n");
}

// Texts at the limits of the number forms: good_80_bits has 20 hex digits, odd_digits has 19 and
// so half a byte left over, good_decimal is 2^32 - 1, dword_overflow needs 33 bits, and
// decimal_overflow is above 2^64.
void hex_string_reader()
{
    const char* const texts[][2] = {
        {"good_80_bits", "0123456789ABCDEF0123"},
        {"good_prefixed", "0x0123456789abcdef0123"},
        {"good_short", "1F"},
        {"good_decimal", "4294967295"},
        {"odd_digits", "123456789ABCDEF0123"},
        {"not_hex", "ZPDQ256ZPDS4XXXXXXXX"},
        {"dword_overflow", "0x1FFFFFFFF"},
        {"decimal_overflow", "99999999999999999999"},
        {"empty", ""},
        {"spaces", "  01 23 45 67 89  "},
    };
    for (const auto& [name, text] : texts)
        put("hex_string_reader", std::string(name) + ".txt", text);
    put("hex_string_reader", "long_hex.txt", std::string(2000, 'F'));
    put("hex_string_reader", "crc_binary.bin", BYTES{0x05, 0xFF, 0x00, 0x81, 0x7E, 0x55, 0xAA, 0x01});
}

// Writes small memory files, good ones first and then ones with a single thing wrong. Among the
// good ones, good_oct_width_3 repeats three values over 37 addresses, gives four values for a
// range of two and sets address 20 a second time; good_width_70 has words that do not fit in one
// 64-bit integer.
void mif_reader()
{
    // Some of the numbers sit at a limit: width_overflow uses 2^32 + 1, which would look like 1
    // after a cut to 32 bits; too_large asks for 6.4 * 10^9 bits; values_beyond_depth starts at 3,
    // the last address of depth 4, and has one value more than fits.
    const std::pair<const char*, std::string> texts[] = {
        {"good_hex_ranges.mif", "-- comment\nWIDTH=12;\nDEPTH = 6;\nADDRESS_RADIX=UNS; DATA_RADIX=HEX;\n"
                                "CONTENT BEGIN\n  0 : ABC;\n  [2..5] : 1 F00; % block\ncomment %\n  1 : 5;\nEND;\n"},
        {"good_dec_negative.mif", "WIDTH=8; DEPTH=4; DATA_RADIX=DEC; CONTENT BEGIN 0 : -1 -128 127 3; END;"},
        {"good_oct_width_3.mif", "WIDTH=3; DEPTH=40; ADDRESS_RADIX=DEC; DATA_RADIX=OCT; CONTENT BEGIN\n"
                                 "[1..37] : 5 2 7;\n[38..39] : 1 2 3 4;\n20 : 6;\nEND;"},
        {"good_width_70.mif", "WIDTH=70; DEPTH=2; DATA_RADIX=HEX; CONTENT BEGIN\n"
                              "0 : 20000000000000001;\n1 : 3FFFFFFFFFFFFFFFFF;\nEND;"},
        {"good_bin.mif", "WIDTH=4; DEPTH=4; DATA_RADIX=BIN; CONTENT BEGIN 0 : 1010 0101 1111 0000; END;"},
        {"no_depth.mif", "WIDTH=8; CONTENT BEGIN END;"},
        {"zero_width.mif", "WIDTH=0; DEPTH=4; CONTENT BEGIN END;"},
        {"too_large.mif", "WIDTH=64; DEPTH=100000000; CONTENT BEGIN END;"},
        {"width_overflow.mif", "WIDTH=4294967297; DEPTH=4294967297; CONTENT BEGIN END;"},
        {"bad_radix.mif", "WIDTH=8; DEPTH=4; DATA_RADIX=ABC; CONTENT BEGIN END;"},
        {"address_beyond_depth.mif", "WIDTH=8; DEPTH=4; CONTENT BEGIN 4 : 1; END;"},
        {"values_beyond_depth.mif", "WIDTH=8; DEPTH=4; CONTENT BEGIN 3 : 1 2; END;"},
        {"reversed_range.mif", "WIDTH=8; DEPTH=4; CONTENT BEGIN [3..1] : 1; END;"},
        {"value_too_wide.mif", "WIDTH=4; DEPTH=4; CONTENT BEGIN 0 : 1F; END;"},
        {"missing_colon.mif", "WIDTH=8; DEPTH=4; CONTENT BEGIN 0 1; END;"},
        {"truncated.mif", "WIDTH=8; DEPTH=4; CONTENT BEGIN 0 : 1;"},
        {"open_comment.mif", "WIDTH=8; DEPTH=4; % never closed CONTENT BEGIN 0 : 1; END;"},
        {"empty.mif", ""},
    };
    for (const auto& [name, text] : texts)
        put("mif_reader", name, text);
    // Each range of a few bytes fills the whole memory again: once minutes of work for a
    // small file; now refused when the fills pass the reader's bound.
    std::string fills = "WIDTH=1; DEPTH=67108864; CONTENT BEGIN\n";
    // 0x3FFFFFF is the depth minus one, so each line sets all 67108864 addresses, and the 80 lines
    // ask for over five thousand million writes in a file of about 1.5 KB.
    for (int k = 0; k < 80; ++k)
        fills += "[0..3FFFFFF] : 1;\n";
    put("mif_reader", "fault_overlapping_full_range_fills.mif", fills + "END;\n");
    // A range of many values in a long entry.
    std::string values = "WIDTH=16; DEPTH=4096; DATA_RADIX=HEX; CONTENT BEGIN\n[0..FFF] :";
    // The numbers 1000 to 1299 are read as hex digits, and four of those fit the width of 16. The
    // range has 4096 addresses, far more than the 300 values given for it.
    for (int k = 0; k < 300; ++k)
        values += " " + std::to_string(1000 + k);
    put("mif_reader", "range_of_many_values.mif", values + ";\nEND;\n");
}

// ---------------------------------------------------------------------------------------------
// pgm_flash.ini

template <class RECORD>
BYTES encode_records(const std::vector<RECORD>& records, std::uint32_t count, const FANDLE_PARAM_TYPE* types)
{
    // Works in two passes: the library first adds up the encoded size, then fills a buffer of
    // exactly that length. Both passes must go through the same records, parameters and types in
    // the same order, or the fill would not match the size. types and each record's param_ptr need
    // at least count entries.
    std::uint32_t size = 0;
    for (const RECORD& r : records)
        for (std::uint32_t i = 0; i < count; ++i)
            FANDLE_FLASH_INI::calculate_flash_ini_data_size(size, types[i], r.param_ptr[i]);
    BYTES bytes(size, 0);
    std::uint32_t position = 0;
    for (const RECORD& r : records)
        for (std::uint32_t i = 0; i < count; ++i)
            FANDLE_FLASH_INI::fillup_flash_ini_data(bytes.data(), position, types[i], r.param_ptr[i]);
    return bytes;
}

BYTES tagged(const char* tag, const BYTES& records)
{
    // Copies 32 bytes whatever the length of the tag's text, so tag must point to an array of at
    // least 32 bytes.
    BYTES out(tag, tag + 32);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// Encodes one set of records for each section, lets the library write them to pgm_flash.ini in a
// temporary folder and reads the file back. The damaged files are edits of that good file; the
// other seeds hand the encoded records or a typed number to the target, behind a mode byte.
void fandle_flash_ini()
{
    const std::string target = "fandle_flash_ini";
    TEST_FOLDER folder("fuzz_seed_fandle_");
    gen_test_set_module_path(folder.path());
    // Names a settings file that does not exist in the fresh folder, so settings of the machine do
    // not reach the seeds.
    cfg_test_set_ini_file(folder.file("no_such.ini").c_str());

    // The records start as copies of the library's own table entries, so the fields not set here
    // hold valid values. Each of the two ids below has bits only where its mask has them:
    // 0x12340000 under 0xFFFF0000, and 0x00561234 under 0x00FFFFFF.
    FANDLE_SFL_FLASH_STRUCTURE sfl = FANDLE_SFL_FLASH_TABLE[0];
    sfl.unique_device_name = "ZPDQ256_USER";
    sfl.id = 0x12340000;
    sfl.id_mask = 0xFFFF0000;
    FANDLE_SFL_FLASH_STRUCTURE sfl2 = FANDLE_SFL_FLASH_TABLE[1];
    sfl2.unique_device_name = "ZPDS4_USER";
    sfl2.id = 0x00561234;
    sfl2.id_mask = 0x00FFFFFF;
    FANDLE_HPS_SPI_STRUCTURE spi = FANDLE_HPS_SPI_TABLE[0];
    spi.mask = 0xFFFFFFFF;
    FANDLE_HPS_NAND_STRUCTURE nand = FANDLE_HPS_NAND_TABLE[0];
    const BYTES sfl_records = encode_records(std::vector<FANDLE_SFL_FLASH_STRUCTURE>{sfl, sfl2},
                                             FANDLE_SFL_FLASH_PARAM_COUNT, FANDLE_SFL_FLASH_PARAM_TYPE);
    const BYTES spi_records = encode_records(std::vector<FANDLE_HPS_SPI_STRUCTURE>{spi}, FANDLE_HPS_SPI_PARAM_COUNT,
                                             FANDLE_HPS_SPI_PARAM_TYPE);
    const BYTES nand_records = encode_records(std::vector<FANDLE_HPS_NAND_STRUCTURE>{nand},
                                              FANDLE_HPS_NAND_PARAM_COUNT, FANDLE_HPS_NAND_PARAM_TYPE);

    // The whole file as the library writes it, one section after the other.
    const std::pair<FANDLE_FLASH_INI_ENUM, BYTES> sections[] = {
        {FANDLE_FLASH_INI_SFL_FLASH, tagged(FANDLE_SFL_FLASH_TAG, sfl_records)},
        {FANDLE_FLASH_INI_HPS_SPI, tagged(FANDLE_HPS_SPI_TAG, spi_records)},
        {FANDLE_FLASH_INI_HPS_NAND, tagged(FANDLE_HPS_NAND_TAG, nand_records)},
    };
    for (const auto& [section, bytes] : sections) {
        // The library gets a copy, so the table of sections stays as it was built whatever the
        // call does with its buffer.
        BYTES copy = bytes;
        if (!FANDLE_FLASH_INI::write_flash_ini_data(section, copy.data(), static_cast<std::uint32_t>(copy.size()))) {
            std::fprintf(stderr, "fuzz_seed_writer: pgm_flash.ini section %d not written\n", section);
            g_ok = false;
        }
    }
    const BYTES file = test_read_file<BYTES>(folder.file("pgm_flash.ini"));
    gen_test_reset();
    // The edits below write four bytes at offsets 16, 20 and 24, and the fixed cuts go up to 44. A
    // shorter file would not hold the fields, so no seed is made from it.
    if (file.size() < 44) {
        std::fprintf(stderr, "fuzz_seed_writer: pgm_flash.ini not written\n");
        g_ok = false;
        return;
    }
    put(target, "file_three_sections.ini", file);
    // The size is part of the seed's name. If the format changes its length, the cuts at half and
    // at one byte less get new names, and the files with the old names stay in the corpus until
    // someone removes them.
    for (std::size_t size : {std::size_t(16), std::size_t(20), std::size_t(43), std::size_t(44), file.size() / 2,
                             file.size() - 1})
        put(target, "file_cut_at_" + std::to_string(size) + ".ini", cut(file, size));
    // The flips start at offset 16, so the first 16 bytes stay good and the reader goes on to the
    // fields behind them.
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        put(target, "file_flipped_" + std::to_string(seed) + ".ini", flipped(file, 16, 2, seed));
    // Each of these edits starts from a new copy of the good file, so a seed has one wrong field
    // and the rest of it is valid.
    BYTES count = file;
    set_u32(count, 16, 0xFFFFFFFFu);
    put(target, "file_section_count_claim.ini", count);
    BYTES offset = file;
    // 0xFFFFFFF0 plus 16 is 2^32, so a 32-bit sum of this offset and any length from 16 up wraps
    // to a small number.
    set_u32(offset, 20, 0xFFFFFFF0u);
    put(target, "file_section_offset_wraps.ini", offset);
    BYTES length = file;
    // The largest positive signed 32-bit value, far more than the file holds.
    set_u32(length, 24, 0x7FFFFFFFu);
    put(target, "file_section_length_claim.ini", length);
    put(target, "file_magic_only.ini", cut(file, 16));

    // First byte 0 to 2: records of one section behind a good header and tag.
    put(target, "records_sfl_flash.bin", with_mode(0, sfl_records));
    put(target, "records_hps_spi.bin", with_mode(1, spi_records));
    put(target, "records_hps_nand.bin", with_mode(2, nand_records));
    // Three bytes short, so the damage is at the end of the last record and the ones before it are
    // whole.
    put(target, "records_sfl_flash_cut.bin", with_mode(0, cut(sfl_records, sfl_records.size() - 3)));
    put(target, "records_hps_spi_flipped.bin", with_mode(1, flipped(spi_records, 0, 3, 7)));
    // No NUL is added behind the text, so a string read from the start of the records meets the
    // end of the input before any terminator.
    put(target, "records_string_without_end.bin", with_mode(0, std::string("ZPDQ256") + std::string(40, 'Z')));
    // First byte 3 to 5: a section written over a file of the same bytes.
    put(target, "write_sfl_flash.bin", with_mode(3, tagged(FANDLE_SFL_FLASH_TAG, sfl_records)));
    put(target, "write_hps_spi.bin", with_mode(4, tagged(FANDLE_HPS_SPI_TAG, spi_records)));
    put(target, "write_hps_nand.bin", with_mode(5, tagged(FANDLE_HPS_NAND_TAG, nand_records)));
    // Records of the first section under the tag of another: mode 3 picks the section and the tag
    // contradicts it.
    put(target, "write_wrong_tag.bin", with_mode(3, tagged(FANDLE_HPS_NAND_TAG, sfl_records)));
    put(target, "write_empty.bin", with_mode(4, BYTES{}));
    // First byte 6: typed-in numbers.
    const char* const numbers[][2] = {
        {"decimal", "256"},          {"hex", "0x1F"},     {"empty", ""},         {"negative", "-1"},
        {"hex_overflow", "0xFFFFFFFFFFFFFFFFF"},         {"decimal_overflow", "18446744073709551616"},
        {"trailing_text", "12abc"}, {"prefix_only", "0x"},
    };
    // decimal_overflow is 2^64, one more than an unsigned 64-bit integer holds; prefix_only has no
    // digit after 0x.
    for (const auto& [name, text] : numbers)
        put(target, std::string("number_") + name + ".txt", with_mode(6, text));
}

// ---------------------------------------------------------------------------------------------
// Persistence archives

template <class T>
BYTES written(T* root, CLW_COMPRESSION_TYPE compression)
{
    // Saves root as the root object of a new archive in a temporary folder and returns the bytes
    // of the file. T is the static type of the pointer, so it decides which test_root writes the
    // object. On failure the error is recorded and whatever the file holds is returned.
    TEST_FOLDER folder("fuzz_seed_pdb_");
    const std::string path = folder.file("db");
    {
        // The inner block ends the archive's life before the file is read, so everything its
        // destructor still writes or closes is done by then.
        PDB_ARCHIVE archive(path.c_str());
        void* p = root;
        if (!pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<T>, &p, 7, compression)) {
            std::fprintf(stderr, "fuzz_seed_writer: archive not written\n");
            g_ok = false;
        }
    }
    return test_read_file<BYTES>(path);
}

BYTES payload_of(const BYTES& plain_file)
{
    // Takes off the header. The minimum keeps the start inside the vector, so a file shorter than
    // a header gives an empty payload.
    return BYTES(plain_file.begin() + std::min<std::ptrdiff_t>(TEST_HEADER_SIZE, plain_file.size()),
                 plain_file.end());
}

// A class name that is short in the file but whose readable form doubles with every level.
template <class X, class Y>
struct NEST
{
};
// Level N names level N - 1 twice, so its readable name has 2^N ints in it, 65536 at level 16. A
// mangled name can refer back to a type it has already spelled, so there each level adds just a
// few characters.
template <int N>
struct NEST_LEVEL
{
    using type = NEST<typename NEST_LEVEL<N - 1>::type, typename NEST_LEVEL<N - 1>::type>;
};
// Ends the recursion; without it NEST_LEVEL would go on into negative levels.
template <>
struct NEST_LEVEL<0>
{
    using type = int;
};

// A payload whose root is a bit array of an unregistered class named `class_name`, or with a
// segment named `segment_name`.
BYTES named_payload(const std::string& segment_name, const std::string& class_name)
{
    // The two names and the class table come first in a payload. Without a class name the table
    // has no entries; otherwise it has one, whose text is used exactly as given, so it need not be
    // the name of a real class.
    TEST_PAYLOAD p;
    p.text(segment_name).text("");
    if (class_name.empty())
        p.varint(0);
    else
        p.varint(1).u32(0x1A2B3C02).u8(0).text(class_name);
    p.varint(0).varint(1).u8(0x00);
    return p.bytes;
}

// levels trees of one child each, as the writer lays them out.
BYTES tree_payload(std::size_t levels)
{
    // The object data is built in its own buffer first, because the payload gives its length in
    // front of it.
    TEST_PAYLOAD d;
    // Opens all levels from the outside in. Each announces one child except the innermost, which
    // announces none: three levels give the counts 1, 1 and 0. The loop stays flat, so a depth of
    // 60000 costs no stack here.
    for (std::size_t i = 0; i < levels; ++i)
        d.u8(0xB0).varint(0).u32(i + 1 < levels ? 1 : 0).u8(0xB1);
    // Closes the levels again, one pair of bytes for each tree opened above; both loops must run
    // the same number of times.
    for (std::size_t i = 0; i < levels; ++i)
        d.u8(0xE1).u8(0xE0);
    TEST_PAYLOAD p;
    p.text("").text("").varint(1).class_entry(TEST_TREE::s_thunk);
    p.varint(1).varint(0).varint(d.bytes.size()).varint(1).u8(0x01).append(d.bytes);
    return p.bytes;
}

// Saves one object of each root class with the library, then cuts, flips and rebuilds the files
// and payloads. Whole files test the header; a payload is stored without one, since the target
// puts a good header before it, and so the damage reaches the object reader.
void pelgrith_archive()
{
    const std::string target = "pelgrith_archive";
    // First byte: bits 0-1 whole file (0), plain payload (1), compressed payload (2); bits 2-3
    // the root class: TEST_ROOT (0), TEST_SHAPE (1), TEST_BITS (2), TEST_TREE (3).
    enum : unsigned { FILE = 0, PLAIN = 1, ZLIB = 2, ROOT = 0 << 2, SHAPE = 1 << 2, BITS = 2 << 2, TREE = 3 << 2 };

    std::unique_ptr<TEST_ROOT> root(test_make_root());
    const BYTES root_plain = written(root.get(), CLW_COMPRESSION_NONE);
    const BYTES root_zlib = written(root.get(), CLW_COMPRESSION_ZLIB);
    const BYTES root_payload = payload_of(root_plain);
    put(target, "root_file_plain.pdb", with_mode(FILE | ROOT, root_plain));
    put(target, "root_file_zlib.pdb", with_mode(FILE | ROOT, root_zlib));
    put(target, "root_payload_plain.bin", with_mode(PLAIN | ROOT, root_payload));
    put(target, "root_payload_zlib.bin", with_mode(ZLIB | ROOT, root_payload));

    TEST_SQUARE square;
    square.m_id = 7;
    square.m_name = "ZPDS4";
    square.m_side = 3;
    // The square points to itself, so the saved graph has a cycle and the reader meets a reference
    // to an object that it is still reading.
    square.m_next = &square;
    // The pointer to the base class makes written save the object with TEST_SHAPE as root type,
    // which is what the SHAPE mode reads, while the object itself is a TEST_SQUARE.
    TEST_SHAPE* shape = &square;
    put(target, "shape_payload_plain.bin", with_mode(PLAIN | SHAPE, payload_of(written(shape, CLW_COMPRESSION_NONE))));
    // Thirteen bits take two bytes, with five bits used in the second; 0x1F sets just those five
    // and leaves the unused ones clear.
    TEST_BITS bits(13);
    bits.m_data[0] = 0x5A;
    bits.m_data[1] = 0x1F;
    const BYTES bits_plain = written(&bits, CLW_COMPRESSION_NONE);
    put(target, "bits_file_plain.pdb", with_mode(FILE | BITS, bits_plain));
    put(target, "bits_payload_plain.bin", with_mode(PLAIN | BITS, payload_of(bits_plain)));
    TEST_TREE tree;
    TEST_TREE* leaf = &tree;
    // Builds 20 levels in all. Each node on the way gets two children and the walk goes on in the
    // second, so the first child stays empty at each level. leaf stays valid because the vector
    // that holds it is not resized again.
    for (int i = 1; i < 20; ++i) {
        leaf->m_children.resize(2);
        leaf = &leaf->m_children[1];
    }
    put(target, "tree_payload_plain.bin", with_mode(PLAIN | TREE, payload_of(written(&tree, CLW_COMPRESSION_NONE))));

    // Cuts and flips: of whole files (the header's checks), of payloads given a good header.
    for (std::size_t size : {std::size_t(0), std::size_t(8), std::size_t(39), std::size_t(40), std::size_t(41),
                             root_plain.size() / 2, root_plain.size() - 1})
        put(target, "root_file_cut_at_" + std::to_string(size) + ".pdb", with_mode(FILE | ROOT, cut(root_plain, size)));
    // The last five bytes are gone, so the compressed data ends early while the header still
    // describes the whole file.
    put(target, "root_file_zlib_cut.pdb", with_mode(FILE | ROOT, cut(root_zlib, root_zlib.size() - 5)));
    for (std::size_t size : {std::size_t(1), root_payload.size() / 3, root_payload.size() / 2,
                             root_payload.size() - 1})
        put(target, "root_payload_cut_at_" + std::to_string(size) + ".bin",
            with_mode(PLAIN | ROOT, cut(root_payload, size)));
    for (std::uint32_t seed = 1; seed <= 6; ++seed)
        put(target, "root_payload_flipped_" + std::to_string(seed) + ".bin",
            with_mode(PLAIN | ROOT, flipped(root_payload, 0, 2, seed)));
    put(target, "root_file_flipped_header.pdb", with_mode(FILE | ROOT, flipped(root_plain, 8, 1, 5)));
    BYTES version = root_plain;
    // Puts a version of 99 at offset 8. The header is fixed up afterwards, so that the version is
    // what the reader has to refuse.
    test_put32(version, 8, 99);
    test_fix_header(version, root_payload.size());
    put(target, "root_file_newer_version.pdb", with_mode(FILE | ROOT, version));
    // The tail of a bit array (its counts and bytes) all ones: counts that claim 4 G.
    BYTES bits_claim = payload_of(bits_plain);
    // The test comes before the subtraction because the sizes are unsigned: a payload of fewer
    // than 12 bytes would make the start wrap to a huge number, so the loop starts at 0 instead.
    for (std::size_t i = bits_claim.size() > 12 ? bits_claim.size() - 12 : 0; i < bits_claim.size(); ++i)
        bits_claim[i] = 0xFF;
    put(target, "bits_payload_all_ff_tail.bin", with_mode(PLAIN | BITS, bits_claim));
    // Well-formed bytes under the wrong root class: the payload of a bit array is read as a
    // TEST_ROOT.
    put(target, "root_payload_of_bits.bin", with_mode(PLAIN | ROOT, payload_of(bits_plain)));

    // Fault reproducers.
    // A compressed file that claims a payload a thousand times its size: once allocated up front.
    {
        BYTES stored(4096);
        // A fixed formula fills the bytes, so the seed is the same on each run without a stored
        // table.
        for (std::size_t i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
        // The stored bytes as they are, marked compressed.
        BYTES file = test_segment_file(stored);
        test_put32(file, 12, 1);
        // Claims 4096 * 1000 = 4096000 bytes of payload for 4096 stored ones. The cast makes the
        // product 64 bits wide whatever the size type is.
        test_fix_header(file, std::uint64_t(stored.size()) * 1000);
        put(target, "fault_compressed_length_claim_1000x.pdb", with_mode(FILE | ROOT, file));
    }
    // A class name a few hundred bytes long whose readable form is a megabyte.
    put(target, "fault_nested_template_class_name.bin",
        with_mode(PLAIN | BITS, named_payload("", test_type_name<NEST_LEVEL<16>::type>())));
    put(target, "class_name_control_bytes.bin", with_mode(PLAIN | BITS, named_payload("", "9NOT\nTHERE\x01")));
    // The escape byte 0x1B follows 3000 plain letters, so code that prints the segment name has
    // both its length and a control character to deal with. The class name is empty, so the
    // payload has no class entry.
    put(target, "segment_name_long.bin", with_mode(PLAIN | BITS, named_payload(std::string(3000, 'S') + "\x1b", "")));
    // Trees nested far deeper than any class: the reader's stack went with them. Compressed,
    // so that the file stays small.
    put(target, "fault_self_nesting_tree_60000_deep.pdb", with_mode(FILE | TREE, test_segment_file(tree_payload(60000), true)));

    // Bit 4: the reader's bounds on the file and its payload; bit 5 the file bound, bit 6 the
    // payload bound, one byte short.
    enum : unsigned { BOUNDED = 1 << 4, FILE_SHORT = 1 << 5, PAYLOAD_SHORT = 1 << 6 };
    put(target, "bounded_root_file_plain.pdb", with_mode(FILE | ROOT | BOUNDED, root_plain));
    put(target, "bounded_root_file_zlib.pdb", with_mode(FILE | ROOT | BOUNDED, root_zlib));
    // The first byte is 16 + 32 = 48: bounds on, and the file bound one byte less than the file.
    // It holds the same file as the plain bounded seed above, so the pair shows both sides of the
    // limit.
    put(target, "bounded_root_file_one_byte_over.pdb", with_mode(FILE | ROOT | BOUNDED | FILE_SHORT, root_plain));
    // The first byte is 16 + 64 = 80. The file bound is not shortened here, so the refusal has to
    // come from the payload bound.
    put(target, "bounded_root_payload_one_byte_over.pdb", with_mode(FILE | ROOT | BOUNDED | PAYLOAD_SHORT, root_zlib));
    put(target, "bounded_root_payload_zlib.bin", with_mode(ZLIB | ROOT | BOUNDED, root_payload));
    put(target, "bounded_tree_payload_zlib_one_byte_over.bin",
        with_mode(ZLIB | TREE | BOUNDED | PAYLOAD_SHORT, payload_of(written(&tree, CLW_COMPRESSION_NONE))));
}

// ---------------------------------------------------------------------------------------------
// Registry store

void winreg_store_reader()
{
    // Fills a registry store through the registry calls, reads its file back as text and uses its
    // first line as the start of the handwritten stores. The lines have a K for a key or a V for a
    // value, with the value's name, type and data separated by spaces and bytes escaped as a
    // percent sign and two hex digits.
    const std::string target = "winreg_store_reader";
    TEST_FOLDER folder("fuzz_seed_winreg_");
    const std::string store = folder.file("registry");
    // Must come before the first registry call, so that the keys go to a file in the temporary
    // folder and not to the store in normal use.
    winreg_test_set_store_file(store);
    // Each step runs only if all the ones before it worked, so no value is set through a key that
    // was not opened, and a single test at the end covers them all.
    bool ok = true;
    HKEY key = nullptr;
    ok = ok && RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Torvane\\Programmer\\ZPDQ256", 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    // The size passed on is sizeof name, 21 bytes: REG_SZ data counts its ending NUL. The 6 for
    // "ZPDS4" below counts it too.
    const BYTE name[] = "ZPDQ256 serial flash";
    const std::uint32_t devid = 0x0020BA19;
    // Bytes that mean something in the text form of the store: zero, the percent sign (0x25), a
    // line feed and a space, besides 0xFF. They have to be escaped to survive a write and a read.
    const BYTE binary[] = {0x00, 0x25, 0x0A, 0x20, 0xFF, '%'};
    ok = ok && RegSetValueExA(key, "Name", 0, REG_SZ, name, sizeof name) == ERROR_SUCCESS;
    ok = ok && RegSetValueExA(key, "Devid", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&devid), sizeof devid) ==
                   ERROR_SUCCESS;
    ok = ok && RegSetValueExA(key, "", 0, REG_BINARY, binary, sizeof binary) == ERROR_SUCCESS;
    // Closes the first key before its variable is used again for the second one.
    RegCloseKey(key);
    ok = ok && RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Torvane\\Programmer\\ZPDS4 2", 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    ok = ok && RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("ZPDS4"), 6) == ERROR_SUCCESS;
    RegCloseKey(key);
    winreg_test_set_store_file("");
    const std::string good = test_read_file<std::string>(store);
    if (!ok || good.empty()) {
        std::fprintf(stderr, "fuzz_seed_writer: registry store not written\n");
        g_ok = false;
        return;
    }
    put(target, "good_store", good);
    // The first line with its line feed. If there were no line feed, find would return npos, and
    // npos + 1 is 0, which gives an empty string.
    const std::string magic = good.substr(0, good.find('\n') + 1);
    put(target, "good_magic_only", magic);
    put(target, "empty", "");
    put(target, "cut_without_last_line_feed", good.substr(0, good.size() - 1));
    put(target, "cut_mid_store", good.substr(0, good.size() / 2));
    put(target, "flipped_1", flipped(bytes_of(good), 0, 2, 1));
    // These flips start behind the first line, so the reader accepts the store and meets the
    // damage in its records. The seed before this one can have its first line hit as well.
    put(target, "flipped_2", flipped(bytes_of(good), magic.size(), 3, 2));
    put(target, "bad_magic", "torvane-registry 2\n" + good.substr(magic.size()));
    // G is no hex digit; in the next seed the line ends after the first digit of the escape.
    put(target, "bad_escape", magic + "K Software%G1\n");
    put(target, "cut_escape", magic + "K Software%4\n");
    put(target, "empty_key_path", magic + "K \n");
    put(target, "value_before_key", magic + "V Name 1 ZPDS4%00\n");
    // The type is 99999999999, which is above 2^32 and does not fit in 32 bits.
    put(target, "type_too_long", magic + "K Software\nV Name 99999999999 x\n");
    put(target, "type_not_number", magic + "K Software\nV Name -1 x\n");
    put(target, "value_without_data_field", magic + "K Software\nV Name 1\n");
    // The first line is spelled out here because magic already ends with a bare line feed, and
    // this seed needs a carriage return before it.
    put(target, "crlf_lines", "torvane-registry 1\r\nK Software\r\n");
    // The explicit length of 12 keeps the zero byte and what follows; a conversion from the bare
    // literal would stop after "Soft".
    put(target, "nul_in_line", magic + std::string("K Soft\0ware\n", 12));
    std::string many = magic;
    // 200 keys with one value each. The value is of type 4, REG_DWORD, and its bytes are
    // 0x0020BA19 with the low byte first, the number saved through the API above.
    for (int i = 0; i < 200; ++i)
        many += "K HKEY_LOCAL_MACHINE\\Software\\Torvane\\Programmer\\ZPDS" + std::to_string(i) + "\nV Devid 4 %19%BA%20%00\n";
    put(target, "many_keys", many);
    // The lambda builds a path of 60 nested keys, L0 to L59, below Software, as a single K line.
    put(target, "deep_key", magic + "K " + [] {
        std::string path = "HKEY_LOCAL_MACHINE\\Software";
        for (int i = 0; i < 60; ++i)
            path += "\\L" + std::to_string(i);
        return path;
    }() + "\n");
}

// ---------------------------------------------------------------------------------------------
// Device string translator

void sorbice_lookup()
{
    // Names of the kinds that the translator looks up, with aliases, odd spacing and other case.
    // Bytes from 0x80 up are negative where char is signed, which matters to code that compares
    // characters or uses them as an index.
    const char* const names[][2] = {
        {"family", "YURN20K"},           {"family_with_space", "YURN II"},  {"family_debug", "YURNII"},
        {"device", "IRV1K01"},           {"device_debug", "IRVO1K1"},       {"part", "IRV1K01LC304-2"},
        {"part_alias", "IRVO1_PART8"},   {"package", "FBGA"},               {"io_standard", "3.3-V LVTTL"},
        {"io_standard_slash", "LVTTL/LVCMOS"}, {"speed", "1_H1"},           {"lower_case", "yurn20kc"},
        {"flash_name", "ZPDQ256"},       {"empty", ""},                     {"generic", "GENERIC"},
        {"spaces", "  YURN20K  "},       {"not_ascii", "YURN\xC3\x9F"},     {"high_bytes", "\xFF\xFE\x80"},
    };
    for (const auto& [name, text] : names)
        put("sorbice_lookup", std::string(name) + ".txt", text);
    // The length of 9 takes in the zero byte and the C behind it. Code that stops at the NUL sees
    // YURN20K, and code that goes by the length sees a different name.
    put("sorbice_lookup", "nul_inside.txt", std::string("YURN20K\0C", 9));
    put("sorbice_lookup", "long.txt", std::string(4000, 'Y'));
}

void pewthorn_archive()
{
    const std::string target = "pewthorn_archive";
    // First byte: bit 0 clear, a whole file; set, a plain payload given a good header.
    enum : unsigned { FILE = 0, PLAIN = 1 };

    // A model tree: values, floats, arcs of every port-kind pair, register values, a flagged
    // deep copy linked to the node it was copied from.
    DTM_TEST_TREE_BUILDER b(0);
    b.at({8, 46}).value(263, {101}, 40).value(263, {102, 61, 60}, -7).float_value(674, {362}, 0.25);
    b.arc(DTM_TEST_INPUT_OUTPUT, 20, 10, 70).arc(DTM_TEST_INPUT_BURIED, 20, 28, 71, 957, 61, 60);
    b.arc(DTM_TEST_BURIED_OUTPUT, 28, 10, 72).arc(DTM_TEST_BURIED_BURIED, 28, 121, 73, 0, 60, 61);
    b.at({8, 46, 170}).reg(28, 9, 3, 61, 61).value(100, {}, 5);
    b.at({8, 47});
    // The node that the first at call filled; its clone is linked to it and then added to the same
    // tree.
    DTM_NODE* source = b.root()->get_node(static_cast<DTM_NODE_ENUM>(8), static_cast<DTM_NODE_ENUM>(46));
    DTM_NODE* copy = source->clone(nullptr, true, true);
    // On success the tree takes over the copy, so nothing here deletes it later. On any failure
    // the copy is not in the tree and is deleted below; deleting a null pointer does nothing, so a
    // failed clone takes the same way out.
    if (copy == nullptr || !copy->link_clone(source) || !b.root()->add_node(copy, static_cast<DTM_NODE_ENUM>(172))) {
        std::fprintf(stderr, "fuzz_seed_writer: timing tree not built\n");
        g_ok = false;
        delete copy;
        return;
    }
    const BYTES tree_plain = written(b.root(), CLW_COMPRESSION_NONE);
    const BYTES tree_payload = payload_of(tree_plain);
    put(target, "tree_file_plain.pdb", with_mode(FILE, tree_plain));
    put(target, "tree_file_zlib.pdb", with_mode(FILE, written(b.root(), CLW_COMPRESSION_ZLIB)));
    put(target, "tree_payload_plain.bin", with_mode(PLAIN, tree_payload));
    // The copy alone: the read makes the node it links to, which hangs in no tree.
    put(target, "linked_copy_payload.bin", with_mode(PLAIN, payload_of(written(copy, CLW_COMPRESSION_NONE))));
    DTM_NODE empty(static_cast<DTM_NODE_ENUM>(96));
    put(target, "empty_node_payload.bin", with_mode(PLAIN, payload_of(written(&empty, CLW_COMPRESSION_NONE))));

    // A root that hangs below the node it links to: deleting the read root once deleted it twice.
    DTM_TEST_TREE_BUILDER above(50);
    // Made with new because the tree above takes it over in add_node. Its parent and the node it
    // links to are then the same object, and it becomes the root of the saved file itself.
    DTM_NODE* below = new DTM_NODE(static_cast<DTM_NODE_ENUM>(51));
    if (!above.root()->add_node(below) || !below->link_clone(above.root())) {
        std::fprintf(stderr, "fuzz_seed_writer: timing tree not built\n");
        g_ok = false;
        return;
    }
    put(target, "fault_root_hangs_below_its_link.bin",
        with_mode(PLAIN, payload_of(written(below, CLW_COMPRESSION_NONE))));

    for (std::size_t size : {std::size_t(0), std::size_t(39), std::size_t(41), tree_plain.size() / 2,
                             tree_plain.size() - 1})
        put(target, "tree_file_cut_at_" + std::to_string(size) + ".pdb", with_mode(FILE, cut(tree_plain, size)));
    for (std::size_t size : {std::size_t(1), tree_payload.size() / 4, tree_payload.size() / 2,
                             tree_payload.size() * 3 / 4, tree_payload.size() - 1})
        put(target, "tree_payload_cut_at_" + std::to_string(size) + ".bin", with_mode(PLAIN, cut(tree_payload, size)));
}

// ---------------------------------------------------------------------------------------------
// ombrel: the saved timing stores and their list, written by the store database.

// A store with a node, a util, records of every kind and two parasitic bits set.
void ombrel_fill(TIS_MANAGER* manager, DEV_TIMING_MODEL_ENUM corner)
{
    // Adds to the records that the shared test helper puts in the store.
    tis_test_fill_store(manager, corner)->set_sram_bit(3, 2);
}

// A util of every class of one family group in its device, by the util classes of its types.
template <class DEVICE, class TYPE, std::size_t N>
TIS_DEVICE* ombrel_device_of_every_util(const PDB_THUNK_INFO* const (&classes)[N])
{
    // The device is returned as a plain pointer, and callers pass it on to a manager with
    // set_device.
    auto* device = new DEVICE(1);
    // The place in the table is the util type, and a type without a class has a null entry and is
    // skipped. The util later gets the same number as its index and as its type.
    for (std::size_t type = 0; type < N; ++type)
        if (const PDB_THUNK_INFO* record = classes[type]) {
            // The class record makes the object without its type being named here: first the
            // storage, then the constructor in it, then a conversion to a base with virtual
            // functions. dynamic_cast starts from that base and finds the TIS_UTIL part wherever
            // it lies in the object. Each class in the table must derive from TIS_UTIL.
            void* storage = record->allocate_object(nullptr);
            record->construct(storage);
            auto* util = dynamic_cast<TIS_UTIL*>(record->get_to_virtual()(storage));
            util->set_index(static_cast<int>(type));
            device->add_util(static_cast<TYPE>(type), util);
        }
    return device;
}

// Two delay trees: a root with two children (the widest RE type, negative sub-locations, the
// widest literal index) and a lone node.
TIS_RE_DELAY_TREE_NETLIST* ombrel_trees()
{
    // The netlist is returned as a plain pointer. The nodes are made with new and handed on
    // through add_child and add_tree, and nothing here deletes them.
    auto* netlist = new TIS_RE_DELAY_TREE_NETLIST(true);
    auto* root = new TIS_FPGA_RE_DELAY_TREE_NODE();
    root->set_gid(7);
    root->set_re_type(static_cast<CDB_RE_TYPE>(2688));
    root->set_sub_loc(-1);
    auto* child = new TIS_FPGA_RE_DELAY_TREE_NODE();
    child->set_gid(8);
    child->set_sub_loc(-2048);
    child->set_iterm_literal_idx(65535);
    child->set_re_type(static_cast<CDB_RE_TYPE>(0));
    root->add_child(child);
    // Neither this leaf nor the lone node below gets a gid, so the trees hold nodes with a gid
    // that was set and nodes that keep the initial one.
    auto* leaf = new TIS_FPGA_RE_DELAY_TREE_NODE();
    leaf->set_re_type(static_cast<CDB_RE_TYPE>(12));
    root->add_child(leaf);
    netlist->add_tree(root);
    auto* lone = new TIS_FPGA_RE_DELAY_TREE_NODE();
    lone->set_re_type(static_cast<CDB_RE_TYPE>(3));
    netlist->add_tree(lone);
    return netlist;
}

// Files with the 32-bit values 1 to 64 of the payload, one at a time (up to `limit` of them),
// made to claim nearly 2^30.
std::vector<BYTES> ombrel_count_claims(const BYTES& file, std::size_t limit)
{
    // Searches for values that look like small counts without knowing the format, so some hits are
    // other fields that happen to hold a number from 1 to 64. Fewer than limit files come back
    // when the payload has fewer such values.
    std::vector<BYTES> out;
    const BYTES payload = payload_of(file);
    // Steps one byte at a time, because the fields of a payload need not start at a multiple of
    // four.
    for (std::size_t at = 0; at + 4 <= payload.size() && out.size() < limit; ++at) {
        // Puts the value together with the low byte first. The top byte is cast before its shift
        // because a byte from 0x80 up, moved 24 places as an int, does not fit in an int.
        const std::uint32_t v = payload[at] | payload[at + 1] << 8 | payload[at + 2] << 16 |
                                static_cast<std::uint32_t>(payload[at + 3]) << 24;
        if (v < 1 || v > 64)
            continue;
        BYTES claim = payload;
        // 0x3FFFFFF0 is 2^30 - 16. The payload then gets a new header, so the header agrees with
        // the changed bytes and the reader goes on to the claim.
        test_put32(claim, at, 0x3FFFFFF0u);
        out.push_back(test_segment_file(claim));
        // With the step of the loop this moves on by four bytes, past the value just used: after a
        // hit at offset 10 the search goes on at 14, so no later claim overlaps this one.
        at += 3;
    }
    return out;
}

// The hard-block delay cache as a file's root record.
void ombrel_cache_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    // Called by pdb_write_ptr as the root function of ombrel_cache_file. The static cast does no
    // check at run time, so seg must really be a TIS_PDB_SEGMENT.
    auto& s = static_cast<TIS_PDB_SEGMENT&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &TIS_PHYSICAL_TIMING_DELAY_CACHE::s_thunk);
}

// A delay cache with cell arcs of two atoms (two arcs and one) and routing elements with and
// without delays, saved as a file's root.
BYTES ombrel_cache_file(const std::string& folder)
{
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    tis_test_fill_delay_cache(cache);
    const std::string archive = folder + "/cache";
    {
        // The archive ends with this block, before its file is read. A failed write returns an
        // empty vector, which ombrel_store finds in its check of all the files.
        PDB_ARCHIVE a(archive.c_str());
        void* root = &cache;
        if (!pdb_write_ptr(&a, "", PDB_DDB_SEG_BASE::extension(), &ombrel_cache_root, &root, -1, CLW_COMPRESSION_NONE))
            return {};
    }
    return test_read_file<BYTES>(PDB_BASE_SEGMENT::filename(archive.c_str(), "", PDB_DDB_SEG_BASE::extension()));
}

// The first of the bytes `what` in `bytes` changed to `to` at offset `at` of the match (empty
// when there is no match).
BYTES ombrel_changed(BYTES bytes, const BYTES& what, std::size_t at, unsigned char to)
{
    const auto found = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
    if (found == bytes.end())
        return {};
    // at counts from the start of the match, not of the file, and must be less than the length of
    // what. Only the first match is changed.
    found[static_cast<std::ptrdiff_t>(at)] = to;
    return bytes;
}

// Has the store database write real files into a temporary project folder: stores of several
// contents, a delay cache and the list of stores. Once all of them are read back, it derives the
// seeds of three targets from them. If one file is empty, none of these seeds is written.
void ombrel_store()
{
    const dat_timing_models slow = static_cast<dat_timing_models>(0);
    const DEV_TIMING_MODEL_ENUM nominal = static_cast<DEV_TIMING_MODEL_ENUM>(6);
    const DEV_TIMING_MODEL_ENUM other = static_cast<DEV_TIMING_MODEL_ENUM>(1);
    TEST_FOLDER folder("fuzz_seed_tis_");
    cdb_test_reset();
    // The project folder must be set before the database writes anything, since its files go
    // there.
    gen_set_project_dir_path(folder.path());
    auto* db = static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("fuzz"));
    // Makes, fills, saves and deletes one store and returns the bytes of its file. Deleting it
    // lets the next call start with a fresh store; the file stays on disk.
    auto store_of = [&](DEV_TIMING_MODEL_ENUM corner, bool filled) {
        db->create_tis_manager(4, slow);
        if (filled)
            ombrel_fill(db->get_tis_manager(slow), corner);
        else
            db->get_tis_manager(slow)->set_timing_corner(corner);
        db->set_valid_in_memory(slow, corner);
        db->write_tis_manager(slow);
        db->delete_tis_manager(slow);
        // The file name depends on the model and the corner alone, so stores of the same corner
        // replace each other's file. The bytes must therefore be read before the next store is
        // written.
        return test_read_file<BYTES>(
            db->segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(slow, corner)));
    };
    const BYTES store = store_of(nominal, true);
    // Stores holding a util of every class of one group, and delay trees.
    auto store_with = [&](TIS_DEVICE* device) {
        // Like store_of, but with the given device and the delay trees added after the common
        // records. The device is handed to the manager, and the callers keep no pointer to it.
        db->create_tis_manager(4, slow);
        TIS_MANAGER* manager = db->get_tis_manager(slow);
        ombrel_fill(manager, nominal);
        manager->set_device(device);
        manager->set_tis_re_delay_tree_netlist(ombrel_trees());
        db->set_valid_in_memory(slow, nominal);
        db->write_tis_manager(slow);
        db->delete_tis_manager(slow);
        return test_read_file<BYTES>(
            db->segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(slow, nominal)));
    };
    const BYTES group_a =
        store_with(ombrel_device_of_every_util<TIS_HULM_DEVICE, TIS_HULM_UTIL_TYPE>(TIS_PDB_HULM_UTIL_CLASSES));
    const BYTES group_b =
        store_with(ombrel_device_of_every_util<TIS_GORSE_DEVICE, TIS_GORSE_UTIL_TYPE>(TIS_PDB_GORSE_UTIL_CLASSES));
    const BYTES group_c = store_with(
        ombrel_device_of_every_util<TIS_WOLMERKV_DEVICE, TIS_WOLMERKV_UTIL_TYPE>(TIS_PDB_WOLMERKV_UTIL_CLASSES));
    // A store with every kind of record: a group-C device, delay trees, routing-element map and
    // power nodes.
    BYTES records;
    {
        // The same steps as in store_with, with two routing elements and a power node added before
        // the store is saved.
        db->create_tis_manager(4, slow);
        TIS_MANAGER* manager = db->get_tis_manager(slow);
        ombrel_fill(manager, nominal);
        manager->set_re_delay_value_by_re_id(9, 5e-9f, 6e-9f, 7e-9f, 8e-9f);
        manager->set_re_delay_value_by_re_id(10, 1e-9f, 2e-9f, 3e-9f, 4e-9f);
        manager->set_power_info_by_gid(16, 6, 2, 1, 0.75, 0.5, 0.25);
        manager->set_device(
            ombrel_device_of_every_util<TIS_WOLMERKV_DEVICE, TIS_WOLMERKV_UTIL_TYPE>(TIS_PDB_WOLMERKV_UTIL_CLASSES));
        manager->set_tis_re_delay_tree_netlist(ombrel_trees());
        db->set_valid_in_memory(slow, nominal);
        db->write_tis_manager(slow);
        db->delete_tis_manager(slow);
        records = test_read_file<BYTES>(
            db->segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(slow, nominal)));
    }
    const BYTES cache = ombrel_cache_file(folder.path());
    // A store that had only its corner set, which gives a valid file with next to nothing in it.
    const BYTES empty = store_of(nominal, false);
    const BYTES other_corner = store_of(other, true);
    // The list's name is worked out while the database is still there, and the file is read after
    // the release, so that nothing the database still does can change it.
    const std::string list_archive = gen_generate_pdb_filename("fuzz", "tis_db_list", "");
    tis_release_db_manager_instance();
    const BYTES list =
        test_read_file<BYTES>(PDB_BASE_SEGMENT::filename(list_archive.c_str(), "", PDB_DDB_SEG_BASE::extension()));
    if (store.empty() || empty.empty() || other_corner.empty() || list.empty() || group_a.empty() ||
        group_b.empty() || group_c.empty() || records.empty() || cache.empty()) {
        std::fprintf(stderr, "fuzz_seed_writer: the store database wrote no files\n");
        g_ok = false;
        return;
    }

    // First byte: 0 a whole file, 1 a payload given a correct header.
    enum : unsigned { FILE = 0, PLAIN = 1 };
    std::string target = "ombrel_store_file";
    put(target, "store.pdb", with_mode(FILE, store));
    put(target, "store_payload.bin", with_mode(PLAIN, payload_of(store)));
    put(target, "store_empty_payload.bin", with_mode(PLAIN, payload_of(empty)));
    put(target, "store_of_another_corner.pdb", with_mode(FILE, other_corner));
    put(target, "store_group_a_utils_and_trees.pdb", with_mode(FILE, group_a));
    put(target, "store_group_b_utils_and_trees.pdb", with_mode(FILE, group_b));
    put(target, "store_group_c_utils_and_trees.pdb", with_mode(FILE, group_c));
    const BYTES group_c_payload = payload_of(group_c);
    for (std::uint32_t seed = 1; seed <= 2; ++seed)
        put(target, "store_group_c_payload_flipped_" + std::to_string(seed) + ".bin",
            with_mode(PLAIN, flipped(group_c_payload, 0, 2, seed)));
    // A valid payload with the wrong root: the list is read as a store.
    put(target, "list_as_store_payload.bin", with_mode(PLAIN, payload_of(list)));
    for (std::size_t size : {std::size_t(0), std::size_t(40), store.size() / 3, store.size() - 1})
        put(target, "store_cut_at_" + std::to_string(size) + ".pdb", with_mode(FILE, cut(store, size)));
    const BYTES payload = payload_of(store);
    for (std::size_t size : {std::size_t(1), payload.size() / 3, payload.size() / 2, payload.size() - 1})
        put(target, "store_payload_cut_at_" + std::to_string(size) + ".bin", with_mode(PLAIN, cut(payload, size)));
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        put(target, "store_payload_flipped_" + std::to_string(seed) + ".bin",
            with_mode(PLAIN, flipped(payload, 0, 2, seed)));
    int n = 0;
    // The number in the name counts the claims in the order they were found and is not an offset,
    // so a change of the format can put a different field behind the same name.
    for (const BYTES& claim : ombrel_count_claims(store, 12))
        put(target, "store_count_claim_" + std::to_string(n++) + ".pdb", with_mode(FILE, claim));

    // First byte: bit 0 a whole file (clear) or a payload given a correct header (set); bit 1 a
    // store (clear) or a delay cache (set).
    enum : unsigned { STORE_FILE = 0, STORE_PAYLOAD = 1, CACHE_FILE = 2, CACHE_PAYLOAD = 3 };
    target = "ombrel_store_records";
    put(target, "store_of_every_record.pdb", with_mode(STORE_FILE, records));
    put(target, "store_group_a.pdb", with_mode(STORE_FILE, group_a));
    put(target, "store_group_b.pdb", with_mode(STORE_FILE, group_b));
    put(target, "store_group_c.pdb", with_mode(STORE_FILE, group_c));
    const BYTES records_payload = payload_of(records);
    put(target, "store_of_every_record_payload.bin", with_mode(STORE_PAYLOAD, records_payload));
    // Refused stores that hold devices: cut or damaged after the device was read, or a count
    // claimed far beyond the file.
    for (const auto& [name, file] : {std::pair<std::string, const BYTES*>{"a", &group_a}, {"b", &group_b},
                                     {"c", &group_c}, {"every_record", &records}}) {
        const BYTES p = payload_of(*file);
        // Multiplying before dividing keeps the cut close to the true fraction: of 1007 bytes, 5 *
        // 1007 / 8 is 629, while 1007 / 8 * 5 would give 625.
        for (unsigned eighth : {5u, 6u, 7u})
            put(target, "refused_store_" + name + "_cut_at_" + std::to_string(eighth) + "_eighths.bin",
                with_mode(STORE_PAYLOAD, cut(p, p.size() * eighth / 8)));
        // The flips fall in the second half of the payload, so the first half is read from good
        // bytes.
        for (std::uint32_t seed = 1; seed <= 3; ++seed)
            put(target, "refused_store_" + name + "_flipped_" + std::to_string(seed) + ".bin",
                with_mode(STORE_PAYLOAD, flipped(p, p.size() / 2, 2, seed)));
    }
    n = 0;
    for (const BYTES& claim : ombrel_count_claims(records, 16))
        put(target, "store_count_claim_" + std::to_string(n++) + ".pdb", with_mode(STORE_FILE, claim));
    put(target, "cache.pdb", with_mode(CACHE_FILE, cache));
    const BYTES cache_payload = payload_of(cache);
    put(target, "cache_payload.bin", with_mode(CACHE_PAYLOAD, cache_payload));
    // Routing element 8 made a second 7: refused after the arc records were made.
    const BYTES twice = ombrel_changed(cache_payload, {0x04, 0x08, 0x00, 0x00, 0x00, 0x00}, 1, 0x07);
    // Without a match ombrel_changed returns an empty vector, and the seed is left out with no
    // error recorded.
    if (!twice.empty())
        put(target, "refused_cache_gid_twice.bin", with_mode(CACHE_PAYLOAD, twice));
    // Routing element 8 made 7 + 61 * 2^26, a gid of 7's chain: its entries are read back in the
    // other order, and the cache saved again must save the same bytes.
    BYTES one_chain = ombrel_changed(cache_payload, {0x04, 0x08, 0x00, 0x00, 0x00, 0x00}, 1, 0x07);
    if (!one_chain.empty())
    {
        // Offset 4 of the match is the top byte of the gid, so 07 00 00 F4 reads as 0xF4000007.
        // That is 7 + 61 * 2^26, since 0xF4 is 61 * 4. The search has a match, because the change
        // before it has just made one.
        one_chain = ombrel_changed(one_chain, {0x04, 0x07, 0x00, 0x00, 0x00, 0x00}, 4, 0xF4);
        put(target, "fault_cache_gids_of_one_chain.bin", with_mode(CACHE_PAYLOAD, one_chain));
    }
    for (std::size_t size : {cache_payload.size() / 3, cache_payload.size() / 2, cache_payload.size() - 1})
        put(target, "refused_cache_cut_at_" + std::to_string(size) + ".bin", with_mode(CACHE_PAYLOAD, cut(cache_payload, size)));
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        put(target, "cache_flipped_" + std::to_string(seed) + ".bin",
            with_mode(CACHE_PAYLOAD, flipped(cache_payload, 0, 2, seed)));
    n = 0;
    for (const BYTES& claim : ombrel_count_claims(cache, 8))
        put(target, "cache_count_claim_" + std::to_string(n++) + ".pdb", with_mode(CACHE_FILE, claim));
    // Both files are whole and valid, but each is given to the reader of the other kind.
    put(target, "store_as_cache.pdb", with_mode(CACHE_FILE, store));
    put(target, "cache_as_store.pdb", with_mode(STORE_FILE, cache));

    target = "ombrel_store_list";
    put(target, "list.pdb", with_mode(FILE, list));
    put(target, "list_payload.bin", with_mode(PLAIN, payload_of(list)));
    put(target, "store_as_list_payload.bin", with_mode(PLAIN, payload_of(empty)));
    for (std::size_t size : {std::size_t(0), std::size_t(40), list.size() - 1})
        put(target, "list_cut_at_" + std::to_string(size) + ".pdb", with_mode(FILE, cut(list, size)));
    const BYTES list_payload = payload_of(list);
    for (std::size_t size : {std::size_t(1), list_payload.size() / 2, list_payload.size() - 1})
        put(target, "list_payload_cut_at_" + std::to_string(size) + ".bin", with_mode(PLAIN, cut(list_payload, size)));
    n = 0;
    for (const BYTES& claim : ombrel_count_claims(list, 6))
        put(target, "list_count_claim_" + std::to_string(n++) + ".pdb", with_mode(FILE, claim));
    // Bit 1: the list that another process wrote after the database started, merged into the
    // database's own list when it writes it.
    constexpr unsigned MEANWHILE = 2;
    put(target, "merged_list.pdb", with_mode(FILE | MEANWHILE, list));
    put(target, "merged_list_payload.bin", with_mode(PLAIN | MEANWHILE, list_payload));
    for (std::size_t size : {std::size_t(20), list.size() - 1})
        put(target, "merged_list_cut_at_" + std::to_string(size) + ".pdb", with_mode(FILE | MEANWHILE, cut(list, size)));
    // As long as the real list, but zero throughout, so the length is plausible and the header is
    // not.
    put(target, "merged_list_zeroed.pdb", with_mode(FILE | MEANWHILE, BYTES(list.size(), 0)));
    n = 0;
    for (const BYTES& claim : ombrel_count_claims(list, 2))
        put(target, "merged_list_count_claim_" + std::to_string(n++) + ".pdb", with_mode(FILE | MEANWHILE, claim));
    // A compressed list whose contents are more than a list holds.
    put(target, "list_inflating_past_its_kind.pdb", with_mode(FILE, test_segment_file(BYTES(1u << 20, 0), true)));
}

// The place of a 16-byte digest in a record's bytes (stored as two little-endian words), or the
// end when it is not there once.
std::size_t ombrel_digest_at(const BYTES& record, const std::uint64_t (&digest)[2])
{
    // Spells the two words out with the low byte first, so the search does not depend on the byte
    // order of the machine.
    BYTES words;
    for (std::uint64_t word : digest)
        for (int i = 0; i < 8; ++i)
            words.push_back(static_cast<unsigned char>(word >> (8 * i)));
    // The size means no match so far. The first match stores its place, a second one stores the
    // size plus one, and from then on the value does not change.
    std::size_t found = record.size();
    for (std::size_t at = 0; at + words.size() <= record.size(); ++at)
        if (std::equal(words.begin(), words.end(), record.begin() + static_cast<std::ptrdiff_t>(at)))
            found = found == record.size() ? at : record.size() + 1;
    // Turns the mark for several matches into the size as well, so callers test for one value.
    // With a record of 200 bytes, a digest at 40 gives 40, while one found at 40 and at 90 gives
    // 200.
    return std::min(found, record.size());
}

// The record of the store that the store file target saves for its record inputs, in its
// world: the design of ombrel_fuzz_open_design open.  The record is accepted as it is; changed
// in its design digest it names another design, in its store digest another file.
void ombrel_design_record()
{
    const dat_timing_models slow = static_cast<dat_timing_models>(0);
    const DEV_TIMING_MODEL_ENUM nominal = static_cast<DEV_TIMING_MODEL_ENUM>(6);
    TEST_FOLDER folder("fuzz_seed_tis_record_");
    cdb_test_reset();
    gen_set_project_dir_path(folder.path());
    // The design must be open before the store is saved, because the record describes the design
    // that is open at that time.
    ombrel_fuzz_open_design();
    auto* db = static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("fuzz"));
    const std::string record_file = ombrel_fuzz_save_store_with_record(db, slow, nominal);
    const BYTES record = test_read_file<BYTES>(record_file);
    // The store's file name is the record's name without its last seven characters.
    const BYTES store = test_read_file<BYTES>(record_file.substr(0, record_file.size() - 7));
    std::uint64_t design[2] = {0, 0};
    // Taken here and given back with tis_release_revision_namespace below. The chip entry is
    // reached through it, so the digest has to be worked out before the release; a null at any
    // step leaves has_design false.
    CDB_CMP_ENTRY* ns = tis_take_revision_namespace();
    const bool has_design = ns != nullptr && ns->get_db_entries() != nullptr &&
                            tis_design_digest(ns->get_db_entries()->get_chip_db_entry(), design);
    // The record names the digest of its pair.
    if (has_design)
    {
        // The design digest is copied first, because tis_pair_digest writes its result into
        // design, the place its input came from. From then on design holds the digest that the
        // record is searched for.
        const std::uint64_t inputs[2] = {design[0], design[1]};
        tis_pair_digest(inputs, slow, nominal, design);
    }
    tis_release_revision_namespace(ns);
    tis_release_db_manager_instance();
    cdb_test_reset();
    std::uint64_t store_digest[2] = {0, 0};
    // The digest of the store's whole file, header included. memcpy takes the 16 bytes over as two
    // words, and on a little-endian machine ombrel_digest_at spells the same 16 bytes in the same
    // order.
    QTL_MD5 md5;
    md5.update(store.data(), store.size());
    unsigned char words[16];
    md5.get_digest(words);
    std::memcpy(store_digest, words, sizeof(words));
    const BYTES payload = payload_of(record);
    const std::size_t design_at = ombrel_digest_at(payload, design);
    const std::size_t store_at = ombrel_digest_at(payload, store_digest);
    // Both digests must be found exactly once. Otherwise the changes below could hit another
    // field, and the seeds would not be what their names say.
    if (record.empty() || store.empty() || !has_design || design_at == payload.size() || store_at == payload.size()) {
        std::fprintf(stderr, "fuzz_seed_writer: no design record with both digests\n");
        g_ok = false;
        return;
    }
    // First byte: bit 0 a whole file (clear) or a payload given a correct header (set); bit 1 set:
    // the record of a store.
    enum : unsigned { RECORD_FILE = 2, RECORD_PAYLOAD = 3 };
    const std::string target = "ombrel_store_file";
    put(target, "design_record_of_the_open_design.pdb", with_mode(RECORD_FILE, record));
    put(target, "design_record_of_the_open_design_payload.bin", with_mode(RECORD_PAYLOAD, payload));
    BYTES other_design = payload;
    // One bit of the digest's first byte. The other seed changes the top bit of the last byte, at
    // offset 15, so a comparison that leaves out either end of a digest would accept one of the
    // two.
    other_design[design_at] ^= 1;
    put(target, "design_record_of_another_design.bin", with_mode(RECORD_PAYLOAD, other_design));
    BYTES other_store = payload;
    other_store[store_at + 15] ^= 0x80;
    put(target, "design_record_of_another_store_file.bin", with_mode(RECORD_PAYLOAD, other_store));
    for (std::size_t size : {std::size_t(34), record.size() / 2, record.size() - 1})
        put(target, "design_record_cut_at_" + std::to_string(size) + ".pdb", with_mode(RECORD_FILE, cut(record, size)));
    // The flips start at offset 34 of the file, so the bytes before it stay good.
    for (std::uint32_t seed = 1; seed <= 2; ++seed)
        put(target, "design_record_flipped_" + std::to_string(seed) + ".pdb",
            with_mode(RECORD_FILE, flipped(record, 34, 1, seed)));
    for (std::size_t size : {std::size_t(1), payload.size() / 2, payload.size() - 1})
        put(target, "design_record_payload_cut_at_" + std::to_string(size) + ".bin",
            with_mode(RECORD_PAYLOAD, cut(payload, size)));
}

}  // namespace

// Runs all the writers in a fixed order. The exit status is 2 for wrong arguments, when nothing is
// written, 1 when some seed could not be made, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_corpus = argv[1];
    brumwick_big_time();
    base_readers();
    base_text();
    hex_reader();
    hex_string_reader();
    mif_reader();
    fandle_flash_ini();
    pelgrith_archive();
    pewthorn_archive();
    winreg_store_reader();
    sorbice_lookup();
    ombrel_store();
    ombrel_design_record();
    return g_ok ? 0 : 1;
}
