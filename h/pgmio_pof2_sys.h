// The packet container of SRAM object files (SOF), mask files (MSF) and PR mask files (PMSF):
// a family of abstract interfaces that tools outside the programming-file library hold, and
// the JSON device-programming description built on its bit-section descriptions.
//
// The byte layout is the POF-family tagged file (12-byte header, packets of u16 tag, u32
// length and payload, a TERMINATOR with the CRC-16 of everything before it).  Callers start at
// pgmio_pof2_get_factory: the factory makes I/O objects (each owns its parser), bit-section
// descriptions and the sensitivity access object; those make the data, mask, metadata and
// sensitivity objects.  Every object a create_* operation returns belongs to the caller and is
// deleted through its virtual destructor.  Operations are listed in their slot order.
//
// Files are outside input.  A file that cannot be opened, is damaged, truncated, of the wrong
// kind or carries a packet the reader does not take fails the read: the read operation and
// parse return false after a posted message ("File %1!s! is corrupted", "Can't open programming
// file %1!s! -- not valid %2!s! file", "Can't save or open file %1!s!"); what the objects
// received before the failure is not undone.  Writers write to a temporary beside the target
// and move it into place only when the file is complete, so a failed write leaves no file.
// Violated caller contracts (a section set twice, a section read before it was set, two
// dimensions of which only one is zero) are internal errors.
//
// Bit buffers: a section's bits, bit 0 in bit 0 of the first byte, (bits + 7) / 8 bytes.  A
// listener receives the buffers the parser allocates (new[]) and owns them, except the
// library's writer and debug listener, which only look at them.  Who frees the buffers handed
// to the data, mask and sensitivity objects is stated with their operations.
//
// Threading: no operation locks; the first pgmio_pof2_get_factory must not race with another;
// each object is used by one thread at a time.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FIO_PATH;

class PGMIO_IPOF2_BITSDEF;
class PGMIO_IPOF2_BITSREF;
class PGMIO_IPOF2_DATA;
class PGMIO_IPOF2_IO;
class PGMIO_IPOF2_LEGACY;
class PGMIO_IPOF2_LISTENER;
class PGMIO_IPOF2_MASK;
class PGMIO_IPOF2_METADATA;
class PGMIO_IPOF2_PARSER;
class PGMIO_IPOF2_SENSITIVITY;
class PGMIO_IPOF2_SENSITIVITY_DATA;

using PGMIO_POF2_SEGMENTS = std::vector<std::uint32_t>;
using PGMIO_POF2_SPARE_ROWS = std::map<std::uint32_t, std::uint32_t>;  // start row -> row count
using PGMIO_POF2_SECTIONS = std::set<std::int32_t>;

class VESSICK_EXPORT PGMIO_IPOF2_FACTORY
{
public:
    virtual ~PGMIO_IPOF2_FACTORY() = default;
    virtual PGMIO_IPOF2_IO* create_io() = 0;
    // Section MAX_SECTION, one-dimensional, 0 bits, no segments, no spare rows.
    virtual PGMIO_IPOF2_BITSDEF* create_bitsdef() = 0;
    virtual PGMIO_IPOF2_SENSITIVITY* create_sensitivity() = 0;
};

// The factory singleton, made on the first call.  Deleting it is allowed: the next call makes
// a new one.
VESSICK_EXPORT PGMIO_IPOF2_FACTORY* pgmio_pof2_get_factory();

class VESSICK_EXPORT PGMIO_IPOF2_IO
{
public:
    virtual ~PGMIO_IPOF2_IO() = default;
    virtual PGMIO_IPOF2_DATA* create_data() = 0;
    virtual PGMIO_IPOF2_METADATA* create_metadata() = 0;
    // Lives as long as this object.
    virtual PGMIO_IPOF2_PARSER& get_parser() = 0;
    // Descriptive packets, the comment and the seven data packets; `legacy` may be null (the
    // user code is then the image checksum).  Every data section must have been set and the
    // image built (create_bitfield).
    virtual bool write_sof(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data,
                           PGMIO_IPOF2_LEGACY* legacy) = 0;
    // The descriptive packets up to and including COMMENT_TEXT of a SOF, MSF or PMSF.
    virtual bool read_metadata(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata) = 0;
    // A whole SOF; `legacy` (may be null) receives the user code.  The data object must be new.
    virtual bool read_sof(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                          PGMIO_IPOF2_LEGACY* legacy) = 0;
    virtual PGMIO_IPOF2_MASK* create_mask_data() = 0;
    // Gzip-compressed unless the switch pgmio_disable_msf_compression is on.
    virtual bool write_msf(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_MASK& mask) = 0;
    virtual bool read_msf(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_MASK& mask) = 0;
    virtual bool write_pmsf(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data,
                            const PGMIO_IPOF2_MASK& mask, PGMIO_IPOF2_LEGACY* legacy) = 0;
    virtual bool read_pmsf(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                           PGMIO_IPOF2_MASK& mask, PGMIO_IPOF2_LEGACY* legacy) = 0;
    // The image checksum for the metadata's device; all bits set for a device the catalogue
    // does not know.
    virtual std::uint32_t compute_checksum(const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data) = 0;
};

class VESSICK_EXPORT PGMIO_IPOF2_PARSER
{
public:
    virtual ~PGMIO_IPOF2_PARSER() = default;
    // A listener that writes each call as a packet to `path` (gzip when `compress`).  The file
    // reaches its name when TERMINATOR was written and the file closed; deleting the writer
    // earlier, or after a write failed, leaves no file.
    virtual PGMIO_IPOF2_LISTENER* create_writer(const FIO_PATH& path, bool compress) = 0;
    // One listener call per packet, header first.  `stop_after` names a packet ("COMMENT_TEXT")
    // after which the loop ends, or is null.  True when the file was read to its TERMINATOR
    // with a good CRC (or to the stop_after packet); false after a message otherwise.
    virtual bool parse(const FIO_PATH& path, PGMIO_IPOF2_LISTENER* listener, const char* stop_after) = 0;
    // A listener that prints one line per call to `stream`, which must outlive it.
    virtual PGMIO_IPOF2_LISTENER* create_debug_listener(std::ostream& stream, std::int32_t option) = 0;
};

// One operation per packet kind.  Buffers: see the head of this file.
class VESSICK_EXPORT PGMIO_IPOF2_LISTENER
{
public:
    virtual ~PGMIO_IPOF2_LISTENER() = default;
    virtual void header(std::string kind, std::uint16_t version, std::uint32_t count) = 0;
    virtual void creator_id(std::string text) = 0;
    virtual void device_name(std::string text) = 0;
    virtual void icd_device_name(std::string text) = 0;
    virtual void icd_device_name2(std::string device, std::string version) = 0;
    virtual void comment_text(std::string text) = 0;
    virtual void pofid(std::uint32_t value) = 0;
    virtual void project_hash(std::string text) = 0;
    virtual void options(std::uint8_t selector, std::uint32_t n_bytes, unsigned char* buffer) = 0;
    virtual void cram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) = 0;
    virtual void cff_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) = 0;
    virtual void eram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) = 0;
    virtual void mcu_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) = 0;
    virtual void terminator() = 0;
    virtual void core_strings(std::string text) = 0;
    virtual void pr_cram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                   unsigned char* buffer) = 0;
    virtual void pr_eram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                   unsigned char* buffer) = 0;
    virtual void pr_initialized_block_ram_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                               unsigned char* buffer) = 0;
    virtual void pr_ram_powerdown_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                            unsigned char* buffer) = 0;
    virtual void pr_lutram_prev_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                          unsigned char* buffer) = 0;
    virtual void pr_freeze_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                     unsigned char* buffer) = 0;
    virtual void pr_freeze_ram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                         unsigned char* buffer) = 0;
    virtual void pr_lutram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                     unsigned char* buffer) = 0;
    virtual void pr_bidir_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                    unsigned char* buffer) = 0;
    // The operations from here to debug_files other than sld_data and the JTAG user codes are
    // called by producers only: the parser has no reader for their packets.
    virtual void flash_device_name(std::string text) = 0;
    virtual void security_bit(std::uint16_t value) = 0;
    virtual void clamp_string(std::string text) = 0;
    virtual void flash_options(std::uint32_t start_address, std::uint16_t word_a, std::uint32_t n_bytes,
                               unsigned char* buffer) = 0;
    virtual void jic_scheme(std::uint32_t first, std::uint32_t second) = 0;
    // `data` holds exactly (n_bits + 7) / 8 bytes.
    virtual void unvm_data(std::uint32_t n_bits, std::string data) = 0;
    virtual void sld_data(std::uint32_t n_bytes, unsigned char* buffer) = 0;
    virtual void asc_mode_info(std::uint32_t value) = 0;
    virtual void jtag_user_1(std::uint32_t start_address, std::uint8_t code) = 0;
    virtual void jtag_user_2(std::uint32_t start_address, std::uint32_t code) = 0;
    virtual void debug_files(std::uint32_t n_bytes, unsigned char* buffer) = 0;
    // Nobody calls these two; the writer writes nothing for them.
    virtual void flash_logical_addr_data() = 0;
    virtual void sensitivity_map() = 0;
    // A packet the parser has no reader for; its payload is skipped after this call.
    virtual void unknown_tag(std::uint16_t tag, std::uint32_t length) = 0;
};

// A listener for which every call is the fatal internal error "ERROR IN READING <operation>"
// ("ERROR IN READING unknown_tag <tag>"): the base of listeners that take some packets only.
class VESSICK_EXPORT PGMIO_POF2_DEFAULT : public PGMIO_IPOF2_LISTENER
{
public:
    void header(std::string kind, std::uint16_t version, std::uint32_t count) override;
    void creator_id(std::string text) override;
    void device_name(std::string text) override;
    void icd_device_name(std::string text) override;
    void icd_device_name2(std::string device, std::string version) override;
    void comment_text(std::string text) override;
    void pofid(std::uint32_t value) override;
    void project_hash(std::string text) override;
    void options(std::uint8_t selector, std::uint32_t n_bytes, unsigned char* buffer) override;
    void cram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void cff_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void eram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void mcu_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void terminator() override;
    void core_strings(std::string text) override;
    void pr_cram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void pr_eram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void pr_initialized_block_ram_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                       unsigned char* buffer) override;
    void pr_ram_powerdown_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                    unsigned char* buffer) override;
    void pr_lutram_prev_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                  unsigned char* buffer) override;
    void pr_freeze_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void pr_freeze_ram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                 unsigned char* buffer) override;
    void pr_lutram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void pr_bidir_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void flash_device_name(std::string text) override;
    void security_bit(std::uint16_t value) override;
    void clamp_string(std::string text) override;
    void flash_options(std::uint32_t start_address, std::uint16_t word_a, std::uint32_t n_bytes,
                       unsigned char* buffer) override;
    void jic_scheme(std::uint32_t first, std::uint32_t second) override;
    void unvm_data(std::uint32_t n_bits, std::string data) override;
    void sld_data(std::uint32_t n_bytes, unsigned char* buffer) override;
    void asc_mode_info(std::uint32_t value) override;
    void jtag_user_1(std::uint32_t start_address, std::uint8_t code) override;
    void jtag_user_2(std::uint32_t start_address, std::uint32_t code) override;
    void debug_files(std::uint32_t n_bytes, unsigned char* buffer) override;
    void flash_logical_addr_data() override;
    void sensitivity_map() override;
    void unknown_tag(std::uint16_t tag, std::uint32_t length) override;
};

// How one section's bits are dimensioned: a plain bit count, data bits x address bits (2D),
// or a list of segments.
class VESSICK_EXPORT PGMIO_IPOF2_BITSDESC
{
public:
    // Data sections; MAX_SECTION is the section of a description never set.
    enum : std::int32_t
    {
        OPTIONS = 0,
        SHADOW_OPTIONS = 1,
        CRAM = 2,
        CFF = 3,
        ERAM = 4,
        MCU = 5,
        MAX_SECTION = 6
    };
    // Mask sections (2 to 12); MAX_MASK_SECTION is their count.
    enum : std::int32_t
    {
        PR_CRAM_MASK = 2,
        PR_ERAM_MASK = 4,
        PR_INITIALIZED_BLOCK_RAM = 6,
        PR_FREEZE_HIGH = 7,
        PR_RAM_POWERDOWN_HIGH = 8,
        PR_LUTRAM_HIGH = 9,
        PR_LUTRAM_PREV_HIGH = 10,
        PR_FREEZE_RAM_HIGH = 11,
        PR_RE_BIDIR_HIGH = 12,
        MAX_MASK_SECTION = 13
    };

    virtual ~PGMIO_IPOF2_BITSDESC() = default;
    virtual std::int32_t get_section() const = 0;
    virtual std::string get_section_name() const = 0;
    virtual bool has_2D() const = 0;
    virtual std::uint32_t get_n_bits() const = 0;
    virtual std::uint32_t get_n_bytes() const = 0;
    // Both require has_2D() (internal error "has_2D()").
    virtual std::uint32_t get_num_data_bits() const = 0;
    virtual std::uint32_t get_num_add_bits() const = 0;
    virtual const PGMIO_POF2_SEGMENTS& get_segment_sizes() const = 0;
    virtual const PGMIO_POF2_SEGMENTS& get_segment_order() const = 0;
    virtual const PGMIO_POF2_SPARE_ROWS& get_spare_rows() const = 0;
};

class VESSICK_EXPORT PGMIO_IPOF2_BITSDEF : public PGMIO_IPOF2_BITSDESC
{
public:
    // Bit count = data bits x address bits, which must fit 32 bits (internal error otherwise).
    virtual void set_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits) = 0;
    // Bit count = the sum of the sizes, which must fit 32 bits; one-dimensional.
    virtual void set_segment_sizes(std::int32_t section, const PGMIO_POF2_SEGMENTS& sizes) = 0;
    virtual void set_n_bits(std::int32_t section, std::uint32_t n_bits) = 0;
    // Leaves the bit count as it was.
    virtual void set_segment_order(std::int32_t section, const PGMIO_POF2_SEGMENTS& order) = 0;
    // Leaves the dimensions as they were.
    virtual void set_spare_rows(std::int32_t section, const PGMIO_POF2_SPARE_ROWS& spare_rows) = 0;
};

class VESSICK_EXPORT PGMIO_IPOF2_BITSREF : public PGMIO_IPOF2_BITSDESC
{
public:
    // Null when no buffer was given.
    virtual const unsigned char* get_data() const = 0;
    virtual std::uint16_t get_flags() const = 0;
};

// Six data sections (OPTIONS to MCU) and, once built, the device image.
class VESSICK_EXPORT PGMIO_IPOF2_DATA
{
public:
    virtual ~PGMIO_IPOF2_DATA() = default;
    // The section must have been set (internal error otherwise).
    virtual const PGMIO_IPOF2_BITSREF& get_bitsref(std::int32_t section) const = 0;
    // Each section once.  The data object stores the buffer without copying; it releases the
    // ERAM and MCU buffers when destroyed, and create_bitfield copies the others into the image
    // (releasing them when asked to).  The buffers the library's readers hand over are the data
    // object's own: released also when the read is refused before the image is built.  OPTIONS
    // and SHADOW_OPTIONS keep flags 0.
    virtual void set_section(std::int32_t section, std::uint32_t n_bits, std::uint16_t flags, unsigned char* data) = 0;
    // Both dimensions non-zero or both zero.
    virtual void set_section_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits,
                                std::uint16_t flags, unsigned char* data) = 0;
    // Data: builds the image once from the sections.  Mask: takes private copies of sections 2
    // to 12.  `free_old` releases the buffers handed over before.
    virtual void create_bitfield(bool free_old) = 0;
    virtual const PGMIO_POF2_SECTIONS& get_sections() const = 0;
};

// Thirteen mask sections; a section never set reads as 0 bits without a buffer.  The mask
// releases only the buffers it owns (take_ownership, create_bitfield).
class VESSICK_EXPORT PGMIO_IPOF2_MASK : public PGMIO_IPOF2_DATA
{
public:
    virtual void take_ownership(std::int32_t section, bool free_old) = 0;
    virtual const std::string& get_name() const = 0;
    virtual void set_name(std::string name) = 0;
};

class VESSICK_EXPORT PGMIO_IPOF2_METADATA
{
public:
    using DEBUG_DATA = std::pair<const std::string*, const std::string*>;  // SLD data, debug files
    using COMMENT_STRINGS = std::pair<std::string, std::string>;           // bracketed comment, core strings

    virtual ~PGMIO_IPOF2_METADATA() = default;
    virtual std::string get_creator_id() const = 0;
    virtual std::string get_device_name() const = 0;
    virtual std::string get_icd_device_name() const = 0;
    virtual std::string get_icd_version() const = 0;
    virtual std::string get_comment() const = 0;
    // All bits set when none.
    virtual std::uint32_t get_pofid() const = 0;
    virtual const DEBUG_DATA& get_debug_data() const = 0;
    virtual const COMMENT_STRINGS& get_comment_strings() const = 0;
    virtual const std::string& get_project_hash() const = 0;
    virtual void set_creator_id(std::string text) = 0;
    virtual void set_device_name(std::string text) = 0;
    virtual void set_icd_device_name(std::string text) = 0;
    virtual void set_icd_version(std::string text) = 0;
    virtual void set_comment(std::string text) = 0;
    virtual void set_pofid(std::uint32_t value) = 0;
    // The pointed strings are copied; a null pointer marks the item absent.
    virtual void set_debug_data(const DEBUG_DATA& debug_data) = 0;
    // `strings` points at two consecutive strings: bracketed comment, core strings.
    virtual void set_comment_strings(const std::string* strings) = 0;
    virtual void set_project_hash(std::string text) = 0;
};

class VESSICK_EXPORT PGMIO_IPOF2_SENSITIVITY
{
public:
    virtual ~PGMIO_IPOF2_SENSITIVITY() = default;
    virtual PGMIO_IPOF2_SENSITIVITY_DATA* create_sensitivity_data(std::uint32_t num_masks) = 0;
    virtual PGMIO_IPOF2_METADATA* create_metadata() = 0;
    // Writes the SEU sensitivity map of the data's CRAM image beside `path` (extension ".smh")
    // and returns the image's sensitivity ID.  A device the catalogue does not know, or one
    // without a sensitivity definition: "Device %1!s! is not supported", nothing written, the
    // ID still returned.  Masks that do not fit the definition (each a 2D CRAM bitmap of the
    // definition's rows x columns) are refused with their own message and nothing is written.
    virtual std::uint32_t write_sensitivity_map(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata,
                                                const PGMIO_IPOF2_DATA& data,
                                                PGMIO_IPOF2_SENSITIVITY_DATA* sensitivity_data) = 0;
};

// CRAM masks with a 32-bit value each.  Buffers stay the giver's.
class VESSICK_EXPORT PGMIO_IPOF2_SENSITIVITY_DATA
{
public:
    virtual ~PGMIO_IPOF2_SENSITIVITY_DATA() = default;
    virtual std::uint32_t get_num_masks() const = 0;
    virtual std::uint32_t get_mask_value(std::uint32_t mask) const = 0;
    virtual const PGMIO_IPOF2_BITSREF& get_mask(std::uint32_t mask, std::int32_t section) const = 0;
    // Not supported for any section (internal error).
    virtual void add_section(std::int32_t section) = 0;
    virtual std::uint32_t add_mask(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits,
                                   std::uint32_t value, unsigned char* data) = 0;
    virtual const PGMIO_POF2_SECTIONS& get_sections() const = 0;
};

// Supplied by the caller; the library never calls the destructor slot.
class VESSICK_EXPORT PGMIO_IPOF2_LEGACY
{
public:
    virtual ~PGMIO_IPOF2_LEGACY() = default;
    virtual std::uint32_t get_jtag_user_code() = 0;
    virtual void set_jtag_user_code(std::uint32_t value) = 0;
    virtual bool use_checksum_as_user_code() = 0;
};

// ---- JSON device-programming description

class VESSICK_EXPORT PGMIO_IPOF2_DEVPROG
{
public:
    virtual ~PGMIO_IPOF2_DEVPROG() = default;
    virtual const std::string& get_icd_device() const = 0;
    virtual const std::string& get_icd_version() const = 0;
    virtual int get_n_sections() const = 0;
    // Owned by the description; an index outside 0 to count - 1 throws std::out_of_range.
    virtual PGMIO_IPOF2_BITSDEF* get_section_def(int index) const = 0;
};

// Reads a description from a JSON text.  Errors throw std::runtime_error: malformed JSON, a
// missing member ("Object member not found: <name>"), a value of the wrong type ("Bad cast"),
// an empty segment list, a number that is not finite or does not fit the 32-bit field it is
// read into, a section of more than 2^32 - 1 bits.  The caller owns the result.
VESSICK_EXPORT PGMIO_IPOF2_DEVPROG* pgmio_devprog_parse(std::istream& in);
// Prints the description as readable text.
VESSICK_EXPORT std::ostream& operator<<(std::ostream& out, const PGMIO_IPOF2_DEVPROG& devprog);
