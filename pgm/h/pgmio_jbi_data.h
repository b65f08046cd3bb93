// STAPL byte-code files held in memory: the reader (PGMIO_JBI_JTAG and the jbi_* helpers)
// and the check that describes a byte-code file added to a JTAG chain (PGMIO_JBI_DATA).
//
// The reader never executes byte code.  It checks the CRC, looks up NOTE fields, actions
// and data symbols, and expands compressed Boolean arrays.  It trusts nothing in the file:
// every header field, offset, count, table record and NUL-terminated name is checked
// against the length the caller gives, and no byte outside [file, file + length) is read.
//
// File layout (multi-byte header and table fields are 32-bit big-endian): the magic "JAM"
// and a version byte 0x00 (format 1, 52 header bytes) or 0x01 (format 2, 68 header bytes);
// with d = 8 for format 2 and 0 for format 1:
//   4 action table (format 2)    4 + d string table       8 + d note strings
//   12 + d note table            16 + d symbol table      20 + d data section
//   32 + d CRC offset            40 + d action count      44 + 2d note count
//   48 + 2d symbol count
// Action records are 12 bytes (name offset first), note records 8 (key and value offsets,
// relative to the note strings), symbol records 11 (format 1) or 13 (format 2) bytes:
// attributes (0x08 array, 0x10 integer, 0x04 initialised, 0x02 compressed), name offset
// (16 or 32 bits), value, size.
//
// Result codes: 0 success, 1 out of memory (an array above 64 MiB), 2 damaged file (too
// short, bad magic, a header field, table or name outside the file), 4 note not found,
// 5 action or symbol not found or without usable data, 9 CRC mismatch.
//
// Threading: the packed-bit reader (jbi_read_packed) keeps its position in process-wide
// state, and expansions reset it; one byte-code file at a time per process.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <string>

class PGMIO_BITFIELD;

class VESSICK_EXPORT PGMIO_JBI_JTAG
{
public:
    PGMIO_JBI_JTAG() = default;
    PGMIO_JBI_JTAG(const PGMIO_JBI_JTAG&) = default;
    // The reader has no state: assignment leaves the object as it is.
    PGMIO_JBI_JTAG& operator=(const PGMIO_JBI_JTAG&) { return *this; }

    // CRC-16/X.25 of the bytes before the CRC offset against the big-endian value stored
    // there.  Needs 53 bytes, a valid magic and offset + 2 <= length (else 2).  The stored
    // CRC goes to *expected, the computed one to *actual (each when not null); 0 or 9.
    int jbi_check_crc(const char* file, unsigned long length, unsigned short* expected, unsigned short* actual);

    // With `index`: the note *index (key into `key`, value into `value`, each when not
    // null), then ++*index; 4 past the last.  Without: the value of the first note whose
    // key equals `key` ignoring ASCII case.  Copies end with a NUL inside `capacity` (a
    // capacity below 1 copies nothing).  Needs more than 52 bytes (68 in format 2).
    static int jbi_get_note(const char* file, unsigned long length, unsigned long* index, char* key, char* value,
                            int capacity);

    // With `index`: the name of action *index into `name` (when not null), ++*index; 5 past
    // the last.  Without: 0 when an action is named `name` ignoring ASCII case, else 5.
    // Format 1 has no actions (5).  The copy ends with a NUL inside `capacity`.
    int jbi_get_action(const char* file, unsigned long length, unsigned long* index, char* name, int capacity);

    // The symbol named `name` (ASCII case ignored).  *is_integer and *size as stored (a
    // compressed Boolean array reports its expanded size in bits).  Without `in_place`,
    // *values receives a new array of the symbol's 32-bit words (scalar: its value; Boolean
    // array: little-endian words, bit k in word k / 32; integer array: its elements), freed
    // with jbi_free.  With `in_place`, *values points into `file` at the symbol's data (a
    // scalar: its record's value field); an array without data in the file then gives 5.
    // An uninitialised Boolean array reads as zero words.  The fourth argument is unused.
    int jbi_get_data(const char* file, unsigned long length, const char* in_place, unsigned long, const char* name,
                     int* is_integer, unsigned long* size, unsigned long** values);

    // Procedures are not looked up: always 5.
    int jbi_get_procedure(const char* file, unsigned long length, unsigned long* index, char* name, int capacity);

    // Expands the compressed stream `in` into `out` (zeroed first).  `version` 2 selects the
    // window of 8191 bytes, any other value 8192.  Answers the stated length, or 0xFFFFFFFF
    // when it exceeds `out_length` or what `in_length` bytes can yield, when the stream
    // ends early, or when a back-reference has offset 0 or reaches before the output.
    unsigned long jbi_uncompress(const char* in, unsigned long in_length, char* out, unsigned long out_length,
                                 int version);

    // Up to 16 bits from the process-wide packed reader (least significant bit of each
    // byte first; the first bit read is bit 0 of the result); 0xFFFF when `in` ends.  A
    // null `in` resets the reader to byte 0 and answers 0xFFFF.
    short jbi_read_packed(const char* in, unsigned long in_length, int bits);

    // Bit length of the 16-bit value; 1 for 0.
    short jbi_bits_required(short value);

    // Frees an array handed out by jbi_get_data (null is ignored).
    static void jbi_free(unsigned long* values);
};

// Decimal digits up to the first non-digit.
VESSICK_EXPORT unsigned long jbi_atol(const char* text);
// Signed decimal text of `value` into `buffer` (at least 21 characters).
VESSICK_EXPORT void jbi_ltoa(char* buffer, long value);
// ASCII case-insensitive comparison: the difference of the first differing upper-cased characters.
VESSICK_EXPORT int jbi_stricmp(const char* left, const char* right);
VESSICK_EXPORT int jbi_strlen(const char* text);
// Copies up to n characters, stopping after the terminating NUL; no NUL is added when n
// characters were copied.
VESSICK_EXPORT void jbi_strncpy(char* to, const char* from, int n);
// Upper case of a-z; any other character unchanged.
VESSICK_EXPORT char jbi_toupper(char ch);
// Stores the value in 4 bytes, least significant first.
VESSICK_EXPORT void jbi_make_dword(char* buffer, unsigned long value);
// Reads 4 bytes, least significant first.
VESSICK_EXPORT unsigned long jbi_get_dword(const char* buffer);

// Capability flags of a checked byte-code file (the image's JAM device type).
enum PGMIO_JBI_CAPABILITY : std::uint32_t
{
    PGMIO_JBI_SINGLE_DEVICE = 0x1,
    PGMIO_JBI_CAN_PROGRAM = 0x4,
    PGMIO_JBI_CAN_CONFIGURE = 0x8,
    PGMIO_JBI_ACCEPTED = 0x10,
    PGMIO_JBI_PROGRAM_KEY = 0x20,
    PGMIO_JBI_CONFIGURE_KEY = 0x40,
    PGMIO_JBI_KEY_SECURE = 0x80
};

// One byte-code file being added to a chain: loaded into a "JAM" image, checked and
// described (device names, capability flags, user code, checksum, key, fuse and IV data,
// TCK frequency, on-chip-flash recovery data).  A file that cannot be read, is 512 MiB or
// larger, or carries malformed key-file data gets EPGMIO_INVALID_FILE (or
// EPGMIO_FILE_IO_ERROR when it cannot be examined) and a failed result.
// One thread; one file at a time per process (see PGMIO_JBI_JTAG).
class VESSICK_EXPORT PGMIO_JBI_DATA
{
public:
    PGMIO_JBI_DATA();
    // Copies every member; each object owns its own byte-code reader.
    PGMIO_JBI_DATA(const PGMIO_JBI_DATA& other);
    PGMIO_JBI_DATA& operator=(const PGMIO_JBI_DATA& other);
    virtual ~PGMIO_JBI_DATA();

    // Reads the file into a new "JAM" image (handed out through *image, the caller's) and
    // checks it; the check's findings go to the image.  True when the file was read, also
    // when the check failed (the image then has no capability flags).  A ".jbc" path gives
    // its modification time through *time (when not null).
    bool load_jam_file(std::string path, long long* time, PGMIO_BITFIELD** image);
    // Checks the loaded bytes and describes them into `image`; true when the file is usable.
    bool check_jam_file(std::string path, PGMIO_BITFIELD* image);
    // The device name of the loaded file: "MULTIPLE" (registered as a user device once) for
    // several devices, else the "DEVICE" note, possibly with the engineering-sample "ES".
    bool precheck_jam_file(std::string* device_name) const;

    std::string get_device_name() const { return m_device_name; }
    bool is_checksum_action() const { return m_checksum_action; }
    std::uint32_t get_jam_device_type() const { return m_jam_device_type; }
    bool is_checked() const { return m_checked; }

    // The "DEVICE" note of an in-memory file whose first 100 bytes hold its header, tables
    // and the note; nothing past those 100 bytes is read.
    static bool get_device_list(const char* file, std::string* names);

private:
    PGMIO_JBI_JTAG* m_jbi_jtag;
    const unsigned char* m_file_data;  // the image's JAM buffer; not owned
    std::int32_t m_byte_count;
    std::int32_t m_reserved;
    std::string m_file_path;
    std::uint32_t m_jam_checksum;
    bool m_checked;
    std::uint32_t m_jam_device_type;
    std::string m_device_name;
    bool m_checksum_action;
};
