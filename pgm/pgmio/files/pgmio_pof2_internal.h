// The library's implementations of the packet-container interfaces (h/pgmio_pof2_sys.h): the
// factory, the bit-section descriptions, the data, mask, metadata and sensitivity objects, the
// I/O object with its parser, and the listeners (writer, debug printer, readers).  Internal to
// the library.  One thread at a time per object.
#pragma once

#include "pgmio_pof2_sys.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Declares the concrete classes behind the packet-container interfaces. A factory makes the I/O,
// bit-section and sensitivity objects, and the I/O object in turn makes data, mask and metadata
// objects and holds a parser. A file being read becomes a series of listener calls, and the writer
// takes the same calls and turns them into packets, so both directions meet at one listener
// interface. Section bytes travel as raw pointers, with separate flags recording who releases
// them. Sections are set first, then create_bitfield builds the image from them.
class PGMIO_BITFIELD;

// ---- Bit-section descriptions

class PGMIO_POF2_BITSDEF final : public PGMIO_IPOF2_BITSDEF
{
public:
    std::int32_t get_section() const override { return m_section; }
    std::string get_section_name() const override;
    bool has_2D() const override { return m_has_2D; }
    std::uint32_t get_n_bits() const override { return m_n_bits; }
    // Rounds up to whole bytes: 9 bits give (9 + 7) / 8 = 2, and 0 bits give 0. The sum is made in
    // 64 bits because in 32 bits a count of 4294967295 plus 7 would wrap to 6 and give 0 bytes
    // instead of 536870912.
    std::uint32_t get_n_bytes() const override { return static_cast<std::uint32_t>((std::uint64_t(m_n_bits) + 7) / 8); }
    std::uint32_t get_num_data_bits() const override;
    std::uint32_t get_num_add_bits() const override;
    // This and the next two getters return references to members, so what the caller sees changes
    // with the next setter call and ends with this object. Copy the value if it has to last
    // longer.
    const PGMIO_POF2_SEGMENTS& get_segment_sizes() const override { return m_segment_sizes; }
    const PGMIO_POF2_SEGMENTS& get_segment_order() const override { return m_segment_order; }
    const PGMIO_POF2_SPARE_ROWS& get_spare_rows() const override { return m_spare_rows; }
    void set_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits) override;
    void set_segment_sizes(std::int32_t section, const PGMIO_POF2_SEGMENTS& sizes) override;
    void set_n_bits(std::int32_t section, std::uint32_t n_bits) override;
    void set_segment_order(std::int32_t section, const PGMIO_POF2_SEGMENTS& order) override;
    void set_spare_rows(std::int32_t section, const PGMIO_POF2_SPARE_ROWS& spare_rows) override;

private:
    // MAX_SECTION is also the size of the per-section arrays in PGMIO_POF2_DATA, so it lies one
    // past their last index. A fresh description therefore names no section that could index them.
    std::int32_t m_section = MAX_SECTION;
    bool m_has_2D = false;
    std::uint32_t m_n_bits = 0;
    std::uint32_t m_num_data_bits = 0;
    std::uint32_t m_num_add_bits = 0;
    PGMIO_POF2_SEGMENTS m_segment_sizes;
    PGMIO_POF2_SEGMENTS m_segment_order;
    PGMIO_POF2_SPARE_ROWS m_spare_rows;
};

// A section's description with its flags and buffer (not owned).
class PGMIO_POF2_BITSREF final : public PGMIO_IPOF2_BITSREF
{
public:
    // The description getters all answer from m_def, so a change made through def() shows here at
    // once. Only the flags and the buffer pointer are state of this class itself.
    std::int32_t get_section() const override { return m_def.get_section(); }
    std::string get_section_name() const override { return m_def.get_section_name(); }
    bool has_2D() const override { return m_def.has_2D(); }
    std::uint32_t get_n_bits() const override { return m_def.get_n_bits(); }
    std::uint32_t get_n_bytes() const override { return m_def.get_n_bytes(); }
    std::uint32_t get_num_data_bits() const override { return m_def.get_num_data_bits(); }
    std::uint32_t get_num_add_bits() const override { return m_def.get_num_add_bits(); }
    const PGMIO_POF2_SEGMENTS& get_segment_sizes() const override { return m_def.get_segment_sizes(); }
    const PGMIO_POF2_SEGMENTS& get_segment_order() const override { return m_def.get_segment_order(); }
    const PGMIO_POF2_SPARE_ROWS& get_spare_rows() const override { return m_def.get_spare_rows(); }
    const unsigned char* get_data() const override { return m_data; }
    std::uint16_t get_flags() const override { return m_flags; }

    // Gives write access to the description alone. Changing the size here leaves the flags and the
    // buffer pointer as they were, so the caller has to keep all three in step.
    PGMIO_POF2_BITSDEF& def() { return m_def; }
    // Returns a writable pointer even from a const object, since const covers the pointer and not
    // the bytes behind it. Users of the interface get the read-only view through get_data.
    unsigned char* data() const { return m_data; }
    // Replaces flags and pointer together and leaves the description untouched; sizes go in
    // through def(). The previous pointer is overwritten without being released, so an owner must
    // release it or keep it elsewhere first.
    void set(std::uint16_t flags, unsigned char* data)
    {
        m_flags = flags;
        m_data = data;
    }
    // Changes the pointer and keeps the flags. Like set, it frees nothing.
    void set_data(unsigned char* data) { m_data = data; }

private:
    PGMIO_POF2_BITSDEF m_def;
    std::uint16_t m_flags = 0;
    // Null means that no buffer has been given, so a user of get_data or data() has to test for it
    // before reading.
    unsigned char* m_data = nullptr;
};

// ---- Data, mask, metadata

class PGMIO_POF2_DATA final : public PGMIO_IPOF2_DATA
{
public:
    // The constructor and destructor are defined out of line because PGMIO_BITFIELD is only
    // forward-declared here. The unique_ptr members need the complete type wherever their
    // destructor can run, and that includes a constructor that throws.
    PGMIO_POF2_DATA();
    ~PGMIO_POF2_DATA() override;
    // The section entries hold raw pointers, and the flags beside them say that some must be
    // released here. A copy would release the same buffers a second time.
    PGMIO_POF2_DATA(const PGMIO_POF2_DATA&) = delete;
    PGMIO_POF2_DATA& operator=(const PGMIO_POF2_DATA&) = delete;

    const PGMIO_IPOF2_BITSREF& get_bitsref(std::int32_t section) const override;
    // Giving a pointer here is separate from handing over its ownership. adopt works on the
    // section's given buffer, so the section has to be set before adopt is called for it.
    void set_section(std::int32_t section, std::uint32_t n_bits, std::uint16_t flags, unsigned char* data) override;
    // Gives the size as two counts, data bits and additional bits, where set_section takes a
    // single total.
    void set_section_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits,
                        std::uint16_t flags, unsigned char* data) override;
    // free_old decides the fate of the buffers that were not adopted; adopted ones are released in
    // either case. Pass true only when the remaining buffers may be released by this object, and
    // do not use them afterwards.
    void create_bitfield(bool free_old) override;
    const PGMIO_POF2_SECTIONS& get_sections() const override { return m_section_set; }

    // The image; null before create_bitfield.
    const PGMIO_BITFIELD* get_bitfield() const { return m_bitfield.get(); }
    // True when the section was set.
    bool is_set(std::int32_t section) const { return m_section_set.count(section) != 0; }
    // The section's given buffer becomes the data object's: create_bitfield releases it whatever
    // free_old says, and the destructor releases it when create_bitfield never ran.  The readers
    // hand their buffers over this way, so that a refused file leaks nothing.  An image block
    // (pgmio_image_memory.h) of the section's byte count is released as one.
    void adopt(std::int32_t section, bool image_block = false);
    // Memory for the CRAM section's bytes (n_bits bits), to be read there and set as the
    // section: the main bytes of the image that create_bitfield makes, which takes them over
    // instead of copying them.  It stays the data object's; null once there is such memory.
    unsigned char* cram_memory(std::uint32_t n_bits);
    // True when `data` is that memory.
    bool is_cram_memory(const unsigned char* data) const;

private:
    // Gives the methods of this class a writable entry, while get_bitsref hands out the same kind
    // of entry as a read-only interface.
    PGMIO_POF2_BITSREF& checked(std::int32_t section);
    // Releases the section's buffer: an adopted image block as one, any other with delete[].
    void release(std::size_t section);

    // Owned here, so the pointer from get_bitfield is valid only as long as this object lives and
    // keeps this image.
    std::unique_ptr<PGMIO_BITFIELD> m_bitfield;
    // The image whose main bytes cram_memory handed out, until create_bitfield takes them.
    std::unique_ptr<PGMIO_BITFIELD> m_cram;
    // is_set and get_sections answer from this set and not from m_sections. A section entered in
    // one but not in the other would be reported wrongly, so both have to change together.
    PGMIO_POF2_SECTIONS m_section_set;
    // The entries do not own their buffers, so destroying this vector frees none of them. The CRAM
    // entry may point into the image held by m_cram, and such memory must not be released as a
    // separate buffer; is_cram_memory tells the two apart.
    std::vector<PGMIO_POF2_BITSREF> m_sections;
    // Indexed by section number, so valid indexes run from 0 to MAX_SECTION - 1. The braces start
    // every flag at false: a buffer stays the caller's until adopt is called for its section.
    std::array<bool, PGMIO_IPOF2_BITSDESC::MAX_SECTION> m_adopted{};
    // Tells release which way to free a section's buffer. The flag must match how the memory was
    // obtained, because an image block passed to delete[], or a new[] array released as an image
    // block, would corrupt the heap.
    std::array<bool, PGMIO_IPOF2_BITSDESC::MAX_SECTION> m_image_block{};
};

// Holds the sections of one named mask. It follows the pattern of PGMIO_POF2_DATA but has no image
// member, and its section numbers have a range of their own, bounded by MAX_MASK_SECTION.
// Ownership is recorded per section in m_owned.
class PGMIO_POF2_MASK_DATA final : public PGMIO_IPOF2_MASK
{
public:
    PGMIO_POF2_MASK_DATA();
    ~PGMIO_POF2_MASK_DATA() override;
    // All members here can be copied, so without these two lines the compiler would generate a
    // copy. That copy would share the raw buffer pointers and the ownership flags, and both
    // objects would count as owner of the same memory.
    PGMIO_POF2_MASK_DATA(const PGMIO_POF2_MASK_DATA&) = delete;
    PGMIO_POF2_MASK_DATA& operator=(const PGMIO_POF2_MASK_DATA&) = delete;

    const PGMIO_IPOF2_BITSREF& get_bitsref(std::int32_t section) const override;
    void set_section(std::int32_t section, std::uint32_t n_bits, std::uint16_t flags, unsigned char* data) override;
    void set_section_2D(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits,
                        std::uint16_t flags, unsigned char* data) override;
    void create_bitfield(bool free_old) override;
    const PGMIO_POF2_SECTIONS& get_sections() const override { return m_section_set; }
    // Ownership passes section by section, not for the whole mask, so a mask can hold owned and
    // borrowed buffers side by side.
    void take_ownership(std::int32_t section, bool free_old) override;
    const std::string& get_name() const override { return m_name; }
    // The name is taken by value and then moved, so a caller that passes a temporary pays for no
    // extra copy.
    void set_name(std::string name) override { m_name = std::move(name); }

    // Only looks the number up in the set and indexes nothing, so a number outside the mask range
    // simply gives false.
    bool is_set(std::int32_t section) const { return m_section_set.count(section) != 0; }

private:
    PGMIO_POF2_BITSREF& checked(std::int32_t section);

    std::string m_name;
    PGMIO_POF2_SECTIONS m_section_set;
    std::vector<PGMIO_POF2_BITSREF> m_sections;
    // One flag per mask section, all false at the start, so a buffer counts as borrowed until its
    // ownership is taken. The index must stay below MAX_MASK_SECTION.
    std::array<bool, PGMIO_IPOF2_BITSDESC::MAX_MASK_SECTION> m_owned{};
};

class PGMIO_POF2_METADATA final : public PGMIO_IPOF2_METADATA
{
public:
    PGMIO_POF2_METADATA() = default;
    // A copy would take over the pointers in m_debug_data as they are, leaving two objects that
    // refer to the same memory.
    PGMIO_POF2_METADATA(const PGMIO_POF2_METADATA&) = delete;
    PGMIO_POF2_METADATA& operator=(const PGMIO_POF2_METADATA&) = delete;

    // The text getters that return a string by value give the caller a copy that later setters do
    // not touch. get_debug_data, get_comment_strings and get_project_hash return references, which
    // follow later changes and end with this object.
    std::string get_creator_id() const override { return m_creator_id; }
    std::string get_device_name() const override { return m_device_name; }
    std::string get_icd_device_name() const override { return m_icd_device_name; }
    std::string get_icd_version() const override { return m_icd_version; }
    std::string get_comment() const override { return m_comment; }
    std::uint32_t get_pofid() const override { return m_pofid; }
    const DEBUG_DATA& get_debug_data() const override { return m_debug_data; }
    const COMMENT_STRINGS& get_comment_strings() const override { return m_comment_strings; }
    const std::string& get_project_hash() const override { return m_project_hash; }
    void set_creator_id(std::string text) override { m_creator_id = std::move(text); }
    void set_device_name(std::string text) override { m_device_name = std::move(text); }
    void set_icd_device_name(std::string text) override { m_icd_device_name = std::move(text); }
    void set_icd_version(std::string text) override { m_icd_version = std::move(text); }
    void set_comment(std::string text) override { m_comment = std::move(text); }
    void set_pofid(std::uint32_t value) override { m_pofid = value; }
    void set_debug_data(const DEBUG_DATA& debug_data) override;
    // The pointer comes without a count, so the caller has to know beforehand how many strings are
    // expected and supply that many.
    void set_comment_strings(const std::string* strings) override;
    void set_project_hash(std::string text) override { m_project_hash = std::move(text); }

private:
    std::string m_creator_id;
    std::string m_device_name;
    std::string m_icd_device_name;
    std::string m_icd_version;
    std::string m_comment;
    std::string m_sld_data;
    std::string m_debug_files;
    // The value reported until set_pofid is called. A caller's 0 can thus be told from a value
    // never set, but a caller's 0xFFFFFFFF cannot.
    std::uint32_t m_pofid = 0xFFFFFFFFu;
    // Both pointers are null until debug data is set, so users of get_debug_data have to check
    // them first.
    DEBUG_DATA m_debug_data{nullptr, nullptr};
    COMMENT_STRINGS m_comment_strings;
    std::string m_project_hash;
};

// ---- Sensitivity

class PGMIO_POF2_SENSITIVITY_DATA final : public PGMIO_IPOF2_SENSITIVITY_DATA
{
public:
    // Explicit, so that a bare number is not silently converted into a sensitivity object.
    explicit PGMIO_POF2_SENSITIVITY_DATA(std::uint32_t num_masks);

    std::uint32_t get_num_masks() const override { return m_num_masks; }
    std::uint32_t get_mask_value(std::uint32_t mask) const override;
    const PGMIO_IPOF2_BITSREF& get_mask(std::uint32_t mask, std::int32_t section) const override;
    void add_section(std::int32_t section) override;
    // The entries in m_cram_masks do not own their buffers, and this class has neither ownership
    // flags nor a destructor of its own. Destroying the object therefore releases no mask buffer;
    // that remains the caller's task.
    std::uint32_t add_mask(std::int32_t section, std::uint32_t num_data_bits, std::uint32_t num_add_bits,
                           std::uint32_t value, unsigned char* data) override;
    const PGMIO_POF2_SECTIONS& get_sections() const override { return m_section_set; }

private:
    // Starts with CRAM already in it, so get_sections reports that section even before any call of
    // add_section.
    PGMIO_POF2_SECTIONS m_section_set{PGMIO_IPOF2_BITSDESC::CRAM};
    // Runs parallel to m_mask_values: the mask number passed to get_mask and to get_mask_value has
    // to lead to the same mask, so entries must be added or reordered in both.
    std::vector<PGMIO_POF2_BITSREF> m_cram_masks;
    std::vector<std::uint32_t> m_mask_values;
    // Members are initialized in the order of their declaration, and this one comes last. An
    // initializer that sizes the vectors must use the constructor's parameter, since this member
    // still has no value at that point.
    std::uint32_t m_num_masks = 0;
};

// Declares no data members, so the map is written purely from the arguments and one object can
// serve several maps. Metadata and data come in as const, while the sensitivity data is passed
// through a pointer that allows changes.
class PGMIO_POF2_SENSITIVITY final : public PGMIO_IPOF2_SENSITIVITY
{
public:
    PGMIO_IPOF2_SENSITIVITY_DATA* create_sensitivity_data(std::uint32_t num_masks) override;
    PGMIO_IPOF2_METADATA* create_metadata() override;
    std::uint32_t write_sensitivity_map(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata,
                                        const PGMIO_IPOF2_DATA& data,
                                        PGMIO_IPOF2_SENSITIVITY_DATA* sensitivity_data) override;
};

// ---- Parser and I/O

class PGMIO_POF2_PARSER final : public PGMIO_IPOF2_PARSER
{
public:
    // The parser declares no data members, so nothing of one call is kept in it for the next. What
    // has to last across a file belongs in the listener.
    PGMIO_IPOF2_LISTENER* create_writer(const FIO_PATH& path, bool compress) override;
    bool parse(const FIO_PATH& path, PGMIO_IPOF2_LISTENER* listener, const char* stop_after) override;
    PGMIO_IPOF2_LISTENER* create_debug_listener(std::ostream& stream, std::int32_t option) override;
};

class PGMIO_POF2_IO final : public PGMIO_IPOF2_IO
{
public:
    // The create methods return a fresh object and keep no pointer to it, so the caller has to
    // delete what it gets.
    PGMIO_IPOF2_DATA* create_data() override { return new PGMIO_POF2_DATA(); }
    PGMIO_IPOF2_METADATA* create_metadata() override { return new PGMIO_POF2_METADATA(); }
    // Unlike the create methods, this returns a member. It must not be deleted, and it is gone
    // once the I/O object is.
    PGMIO_IPOF2_PARSER& get_parser() override { return m_parser; }
    bool write_sof(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data,
                   PGMIO_IPOF2_LEGACY* legacy) override;
    bool read_metadata(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata) override;
    bool read_sof(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                  PGMIO_IPOF2_LEGACY* legacy) override;
    PGMIO_IPOF2_MASK* create_mask_data() override { return new PGMIO_POF2_MASK_DATA(); }
    bool write_msf(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_MASK& mask) override;
    bool read_msf(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_MASK& mask) override;
    bool write_pmsf(const FIO_PATH& path, const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data,
                    const PGMIO_IPOF2_MASK& mask, PGMIO_IPOF2_LEGACY* legacy) override;
    bool read_pmsf(const FIO_PATH& path, PGMIO_IPOF2_METADATA& metadata, PGMIO_IPOF2_DATA& data,
                   PGMIO_IPOF2_MASK& mask, PGMIO_IPOF2_LEGACY* legacy) override;
    std::uint32_t compute_checksum(const PGMIO_IPOF2_METADATA& metadata, const PGMIO_IPOF2_DATA& data) override;

    // These four are only declared here, so their definitions can change without touching this
    // header. As nested classes they may use the private members of the I/O object.
    class MY_METADATA_READER;
    class MY_MASK_READER;
    class MY_IO_READER;
    class MY_IO_MASK_READER;

private:
    PGMIO_POF2_PARSER m_parser;
};

// The entry point to the classes above: it makes the three top-level objects, and everything else
// is reached through them. It keeps no record of what it made, so each object is independent of
// the others and has to be deleted by the caller.
class PGMIO_POF2_FACTORY final : public PGMIO_IPOF2_FACTORY
{
public:
    ~PGMIO_POF2_FACTORY() override;
    PGMIO_IPOF2_IO* create_io() override { return new PGMIO_POF2_IO(); }
    PGMIO_IPOF2_BITSDEF* create_bitsdef() override { return new PGMIO_POF2_BITSDEF(); }
    PGMIO_IPOF2_SENSITIVITY* create_sensitivity() override { return new PGMIO_POF2_SENSITIVITY(); }
};

// ---- Listeners

// Marks the library's listeners that only look at the buffers they are given: the parser
// releases those buffers itself after the call.
class PGMIO_POF2_BUFFER_BORROWER
{
public:
    // The virtual destructor makes the marker polymorphic. A dynamic_cast from a listener pointer
    // can then find it, although the listener interface and the marker are unrelated base classes.
    virtual ~PGMIO_POF2_BUFFER_BORROWER() = default;
};

// The state a library reader shares with the parser: whether the reader refused the file.
// A reader that refuses posts its message and the parser stops at once.
class PGMIO_POF2_READER_STATE
{
public:
    virtual ~PGMIO_POF2_READER_STATE() = default;
    // The state goes one way: refuse sets it and nothing sets it back. A reader that has refused
    // one file cannot be used for another; make a new one.
    bool refused() const { return m_refused; }
    // True when the reader takes the buffers of data blocks (CRAM, CFF, ERAM, MCU) as image
    // blocks of their byte count (pgmio_image_memory.h) instead of new[] arrays.
    virtual bool takes_image_blocks() const { return false; }
    // Memory of its own for the bytes of a CRAM section of `n_bits` bits, which the parser reads
    // there and hands to cram_data; null for a buffer of the parser's.
    virtual unsigned char* cram_memory(std::uint32_t) { return nullptr; }

protected:
    // Protected, so that only the reader itself can refuse a file, while other code can merely ask
    // through refused().
    void refuse() { m_refused = true; }

private:
    bool m_refused = false;
};

// Turns listener calls into text on a stream. For data blocks and masks it prints from the name,
// flags and bit count only; their buffer parameters are unnamed, so the bytes are never read. As a
// borrower it also never frees them.
class POF_DEBUG final : public PGMIO_IPOF2_LISTENER, public PGMIO_POF2_BUFFER_BORROWER
{
public:
    // Keeps a reference to the stream, not a copy, so the stream must outlive this listener.
    POF_DEBUG(std::ostream& out, std::int32_t option) : m_out(out), m_option(option) {}

    void header(std::string kind, std::uint16_t version, std::uint32_t count) override;
    void creator_id(std::string text) override { quoted("creator_id", text); }
    void device_name(std::string text) override { quoted("device_name", text); }
    void icd_device_name(std::string text) override { quoted("icd_device_name", text); }
    void icd_device_name2(std::string device, std::string version) override;
    void comment_text(std::string text) override { quoted("comment_text", text); }
    void pofid(std::uint32_t value) override;
    void project_hash(std::string text) override;
    void options(std::uint8_t selector, std::uint32_t n_bytes, unsigned char* buffer) override;
    // CRAM and ERAM blocks go through block2, CFF and MCU blocks through block1. A new block type
    // has to pick one of the two formats.
    void cram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override { block2("cram_data", flags, n_bits); }
    void cff_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override { block1("cff_data", flags, n_bits); }
    void eram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override { block2("eram_data", flags, n_bits); }
    void mcu_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override { block1("mcu_data", flags, n_bits); }
    void terminator() override;
    void core_strings(std::string text) override { quoted("core_strings", text); }
    // The mask methods differ only in the literal they pass, which becomes the printed operation
    // name. When adding one, change the literal as well as the method name, or its output will
    // pass for another packet's.
    void pr_cram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_cram_mask_data", name, flags, n_bits);
    }
    void pr_eram_mask_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_eram_mask_data", name, flags, n_bits);
    }
    void pr_initialized_block_ram_data(std::string name, std::uint16_t flags, std::uint32_t n_bits,
                                       unsigned char*) override
    {
        mask("pr_initialized_block_ram_data", name, flags, n_bits);
    }
    void pr_ram_powerdown_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_ram_powerdown_High_data", name, flags, n_bits);
    }
    void pr_lutram_prev_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_lutram_prev_High_data", name, flags, n_bits);
    }
    void pr_freeze_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_freeze_High_data", name, flags, n_bits);
    }
    void pr_freeze_ram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_freeze_ram_High_data", name, flags, n_bits);
    }
    void pr_lutram_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_lutram_High_data", name, flags, n_bits);
    }
    void pr_bidir_High_data(std::string name, std::uint16_t flags, std::uint32_t n_bits, unsigned char*) override
    {
        mask("pr_bidir_High_data", name, flags, n_bits);
    }
    void flash_device_name(std::string text) override { quoted("flash_device_name", text); }
    void security_bit(std::uint16_t value) override;
    void clamp_string(std::string text) override { quoted("clamp_string", text); }
    void flash_options(std::uint32_t start_address, std::uint16_t word_a, std::uint32_t, unsigned char*) override;
    void jic_scheme(std::uint32_t first, std::uint32_t second) override;
    // The bytes arrive in a string, which frees itself, so there is no buffer here for the parser
    // to release. Only the bit count is available for printing, because the string parameter is
    // unnamed.
    void unvm_data(std::uint32_t n_bits, std::string) override;
    // Size and buffer are both ignored, so the line shows that the packet is present and nothing
    // about its content. debug_files works the same way.
    void sld_data(std::uint32_t, unsigned char*) override { m_out << "sld_data()\n"; }
    void asc_mode_info(std::uint32_t) override { m_out << "asc_mode_info(NYI)\n"; }
    void jtag_user_1(std::uint32_t start_address, std::uint8_t code) override;
    void jtag_user_2(std::uint32_t start_address, std::uint32_t code) override;
    void debug_files(std::uint32_t, unsigned char*) override { m_out << "debug_files()\n"; }
    void flash_logical_addr_data() override { m_out << "flash_logical_addr_data(NYI)\n"; }
    void sensitivity_map() override { m_out << "sensitivity_map(NYI)\n"; }
    void unknown_tag(std::uint16_t tag, std::uint32_t length) override;

    std::int32_t get_option() const { return m_option; }

private:
    void quoted(const char* operation, const std::string& text);
    void block1(const char* operation, std::uint16_t flags, std::uint32_t n_bits);
    void block2(const char* operation, std::uint16_t flags, std::uint32_t n_bits);
    void mask(const char* operation, const std::string& name, std::uint16_t flags, std::uint32_t n_bits);

    // Not owned: the listener never closes the stream or replaces it.
    std::ostream& m_out;
    std::int32_t m_option;
};

// Writes every call as one packet with the running CRC-16.  The file is written to a
// temporary and moved to its name by TERMINATOR; a writer destroyed before that, or one whose
// writes failed, leaves no file.
class POF_WRITER final : public PGMIO_IPOF2_LISTENER, public PGMIO_POF2_BUFFER_BORROWER
{
public:
    POF_WRITER(const FIO_PATH& path, bool compress);
    ~POF_WRITER() override;
    // One temporary file and one running CRC belong to one writer. Two objects sharing them would
    // mix up their packets and the checksum.
    POF_WRITER(const POF_WRITER&) = delete;
    POF_WRITER& operator=(const POF_WRITER&) = delete;

    void header(std::string kind, std::uint16_t version, std::uint32_t count) override;
    void creator_id(std::string text) override;
    void device_name(std::string text) override;
    void icd_device_name(std::string text) override;
    void icd_device_name2(std::string device, std::string version) override;
    void comment_text(std::string text) override;
    void pofid(std::uint32_t value) override;
    void project_hash(std::string text) override;
    void options(std::uint8_t selector, std::uint32_t n_bytes, unsigned char* buffer) override;
    // The writer is a borrower, so the buffer stays with whoever passed it. This holds for the
    // other methods that take a buffer too, and a direct caller has to release its own memory
    // afterwards.
    void cram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void cff_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void eram_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    void mcu_data(std::uint16_t flags, std::uint32_t n_bits, unsigned char* buffer) override;
    // Has to be the last call, since this is where the file gets its final name. The method
    // returns nothing, so the caller learns whether it worked from committed().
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
    // Takes its bytes as a string instead of a count with a raw pointer, so their lifetime is
    // settled by the parameter itself.
    void unvm_data(std::uint32_t n_bits, std::string data) override;
    void sld_data(std::uint32_t n_bytes, unsigned char* buffer) override;
    void asc_mode_info(std::uint32_t value) override;
    void jtag_user_1(std::uint32_t start_address, std::uint8_t code) override;
    void jtag_user_2(std::uint32_t start_address, std::uint32_t code) override;
    void debug_files(std::uint32_t n_bytes, unsigned char* buffer) override;
    // The empty body adds no packet and leaves the running CRC and the state of the file as they
    // were; sensitivity_map does the same. unknown_tag, in contrast, gives up the file.
    void flash_logical_addr_data() override {}
    void sensitivity_map() override {}
    // Copying a file with a packet that cannot be written: the file is dropped.
    void unknown_tag(std::uint16_t tag, std::uint32_t length) override;

    // True once TERMINATOR was written and the file reached its name.
    bool committed() const { return m_committed; }
    // Why the file could not be opened under the superuser's rule; "" otherwise.
    const std::string& refused() const;

private:
    // Only declared here, so the details of the output stay out of this header. The writer's
    // constructor and destructor must be defined where IMPL is complete, because unique_ptr has to
    // be able to delete it.
    class IMPL;
    std::unique_ptr<IMPL> m_impl;
    // Kept outside IMPL so that committed() can answer inline. It starts as false, so a writer
    // that never reaches TERMINATOR reports no file.
    bool m_committed = false;
};

// The packet name of a tag of the parser's table, or null.
const char* pgmio_pof2_tag_name(std::uint16_t tag);
