// The fault-injection file (".fif") of a one-device conversion, in memory and on disk.
//
// PGMIO_FIF_CONTENTS holds what the file says for one device: the section order, the PR
// instruction formats with their fixed bitstreams, the CRAM frame templates, one record per
// EDCRC frame, the deduplicated frame masks and the map from EDCRC frame bits to bitstream
// frame bits.  Its set-up gathers the chain element's device and image, the fault-injection
// assistant (elmsallow) loaded with the device's data, an optional user sensitivity map and a
// PR bitstream generator.  The generation builders (PGMIO_FIF_CONTENTS_28NM for families 8, 9,
// 18 and 51, PGMIO_FIF_CONTENTS_20NM for family 44) fill it; PGMIO_FIF_BITS lays it out as the
// file's sections (every integer little-endian, ids and bit lengths in 5-byte section headers,
// END a single 0xFF).
//
// The fault-injection data and the frames are outside input: a frame or bit that the assistant
// translates beyond its own counts, a 20 nm frame too short for its descriptor word, a file
// that would place a byte at or beyond 4 GiB, all post a user error and fail the build (false),
// never a crash.  Broken invariants of the builders (wrong section writer, piece size) stay
// fatal internal errors.
//
// Members are public: the writer and the tests read and steer them directly.  One object per
// write; not shared between threads.
#pragma once

#include "fio.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class FIDQ_ASSISTANT;
class PGMIO_BIT_VECTOR;
class PGMIO_BITFIELD;
class PGMIO_CCF;
class PGMIO_PR_BITS;
class ZUR_UROICE;

enum FIF_SECTION_TYPE : int
{
    FIF_SECTION_RELEASE = 0,
    FIF_SECTION_HEADER = 1,
    FIF_SECTION_DEVICE = 2,
    FIF_SECTION_PR_INST_FORMAT = 3,
    FIF_SECTION_PR_INST_BITSTREAM = 4,
    FIF_SECTION_PR_INST_BITSTREAM_MAP = 5,
    FIF_SECTION_CRAM_FRAME_GENERAL_INFO = 6,
    FIF_SECTION_CRAM_FRAME_INDEX_MAP = 7,
    FIF_SECTION_CRAM_FRAME_BODY = 8,
    FIF_SECTION_CRAM_FRAME_MASK = 9,
    FIF_SECTION_CRAM_FRAME_MASK_MAP = 10,
    FIF_SECTION_LAST = 11,
    FIF_SECTION_END = 255
};

enum FIF_PR_INST_TYPE : int
{
    FIF_PR_INST_HEADER_DATA = 0,
    FIF_PR_INST_HEADER_MODE_SCRUB_DATA = 1,
    FIF_PR_INST_HEADER_MODE_PR_SETUP = 2,
    FIF_PR_INST_HEADER_MODE_PR_DATA = 3,
    FIF_PR_INST_HEADER_BOTTOM_DATA = 4,
    FIF_PR_INST_TAIL_DATA = 5,
    FIF_PR_INST_SKIP_RIGHT = 6,
    FIF_PR_INST_LOAD_FIRST_FRAME = 7,
    FIF_PR_INST_DATA = 8,
    FIF_PR_INST_FIRST_DATA = 9,
    FIF_PR_INST_LAST_DATA = 10,
    FIF_PR_INST_REGULAR_DATA = 11,
    FIF_PR_INST_TEST = 12,
    FIF_PR_INST_NONE = 255
};

enum FIF_PR_INST_COMPONENT_TYPE : int
{
    FIF_PR_INST_COMPONENT_OPCODE = 0,
    FIF_PR_INST_COMPONENT_FILLER_0 = 1,
    FIF_PR_INST_COMPONENT_FILLER_1 = 2,
    FIF_PR_INST_COMPONENT_CRC_16 = 3,
    FIF_PR_INST_COMPONENT_FRAME_COUNT = 4,
    FIF_PR_INST_COMPONENT_DATA = 5,
    FIF_PR_INST_COMPONENT_DATA_LEN_OF_NEXT_FRAME = 6,
    FIF_PR_INST_COMPONENT_PR_OPERATION = 7,
    FIF_PR_INST_COMPONENT_FIRST_SEGMENT_LEN = 8,
    FIF_PR_INST_COMPONENT_REGULAR_SEGMENT_LEN = 9,
    FIF_PR_INST_COMPONENT_W4_INDICATOR = 10,
    FIF_PR_INST_COMPONENT_END = 255
};

enum FIF_CRAM_FRAME_INFO_TYPE : int
{
    FIF_CRAM_FRAME_INFO_SIZE = 0,
    FIF_CRAM_FRAME_INFO_SEGMENT_COUNT = 1,
    FIF_CRAM_FRAME_INFO_FIRST_SEGMENT_SIZE = 2,
    FIF_CRAM_FRAME_INFO_REGULAR_SEGMENT_SIZE = 3,
    FIF_CRAM_FRAME_INFO_END = 255
};

enum FIF_CRAM_FRAME_TYPE : int
{
    FIF_CRAM_FRAME_NORMAL = 0,
    FIF_CRAM_FRAME_W4_FRAME = 1
};

// Dump names; "" outside the tables (255 is "END" where an end mark exists).
const char* pgmio_fif_section_name(int section);
const char* pgmio_fif_pr_inst_name(int type);
const char* pgmio_fif_component_name(int type);
const char* pgmio_fif_info_type_name(int type);
const char* pgmio_fif_frame_type_name(int type);

struct PGMIO_FIF_CRAM_FRAME
{
    std::uint32_t frame = 0;
    std::uint32_t address = 0;
    std::uint32_t bs_id = 0;
    std::int32_t mask_id = 0;
    std::uint8_t trait = 0;
    FIF_CRAM_FRAME_TYPE type = FIF_CRAM_FRAME_NORMAL;
};

struct PGMIO_FIF_FRAME_TEMPLATE
{
    FIF_CRAM_FRAME_TYPE frame_type = FIF_CRAM_FRAME_NORMAL;
    std::uint32_t size = 0;
    std::uint32_t segment = 1;
    std::uint32_t first_segment_size = 0;
    std::uint32_t regular_segment_size = 0;
};

struct PGMIO_FIF_PR_INST_COMPONENT
{
    FIF_PR_INST_COMPONENT_TYPE type = FIF_PR_INST_COMPONENT_END;
    std::uint16_t value = 0;
};

// (Named _RECORD: PGMIO_FIF_PR_INST_FORMAT is already the bit-vector kind 8.)
struct PGMIO_FIF_PR_INST_FORMAT_RECORD
{
    FIF_PR_INST_TYPE inst_type = FIF_PR_INST_NONE;
    std::uint8_t trait = 0;
    std::uint32_t opcode = 0;
    std::int32_t bitstream_id = -1;
    std::vector<PGMIO_FIF_PR_INST_COMPONENT> components;
};

class PGMIO_FIF_UTIL
{
public:
    // True when the device has fault-injection data: its information record's flag is set, its
    // PCF name is not empty and "<device database>/programmer/fid/<PCF NAME>.fid" exists inside
    // that folder.
    bool is_device_support_fid_ddb(const ZUR_UROICE* device) const;
};

class PGMIO_FIF_CONTENTS
{
public:
    // The set-up of a one-device conversion (fatal internal errors for a null setup, a chain of
    // other than one element or an element without image).  The caller has checked
    // is_device_support_fid_ddb; fault-injection data that is damaged or empty leaves the
    // object not ready (is_ready false, the user error posted).
    PGMIO_FIF_CONTENTS(const FIO_PATH& path, std::deque<PGMIO_BIT_VECTOR*> frames, PGMIO_CCF* ccf_options,
                       std::uint32_t rbf_crc32);
    // Contents without device, assistant or generator (reference builds): `total_frame_count`
    // default records; only TEST instructions can be added.
    PGMIO_FIF_CONTENTS(const FIO_PATH& path, std::uint32_t total_frame_count);
    virtual ~PGMIO_FIF_CONTENTS();
    PGMIO_FIF_CONTENTS(const PGMIO_FIF_CONTENTS&) = delete;
    PGMIO_FIF_CONTENTS& operator=(const PGMIO_FIF_CONTENTS&) = delete;

    // The normal build (false: a user error was posted) and the fixed reference build.
    virtual bool create_contents() { return false; }
    virtual bool create_reference_contents() { return false; }

    // One instruction format: static ones get their bitstream (ids dense from 0), the others the
    // generation's component list.
    void add_pr_inst_format(FIF_PR_INST_TYPE type, bool is_static, std::uint32_t opcode);
    virtual PGMIO_BIT_VECTOR* create_static_pr_inst_bitstream(FIF_PR_INST_TYPE type, std::uint32_t opcode) = 0;
    virtual std::vector<PGMIO_FIF_PR_INST_COMPONENT> get_pr_inst_components(FIF_PR_INST_TYPE type) const = 0;

    bool is_ready() const { return m_ready; }
    // The id of a stored mask with the same bytes as `mask` (lowest first), or -1.
    int find_frame_mask(const PGMIO_BIT_VECTOR* mask) const;
    // Stores a new mask under the next id (taking it) and returns the id.
    int add_frame_mask(PGMIO_BIT_VECTOR* mask);
    // Stores a new instruction bitstream under the next id (taking it) and returns the id.
    int add_pr_inst_bitstream(PGMIO_BIT_VECTOR* bitstream);
    // The text dump "<path>.fif.dump.txt" when the switch "pgmio_fif_dump" is on; false when
    // the file could not be written (message posted).
    bool dump_contents() const;

    PGMIO_FIF_CRAM_FRAME* get_cram_frame_body() { return m_cram_frame_body.empty() ? nullptr : m_cram_frame_body.data(); }
    std::map<FIF_CRAM_FRAME_TYPE, PGMIO_FIF_FRAME_TEMPLATE>* get_cram_frame_general_info()
    {
        return &m_cram_frame_general_info;
    }
    std::uint32_t get_total_frame_count() const { return m_total_frame_count; }
    FIDQ_ASSISTANT* get_fidq_assistant() const { return m_fidq_assistant; }
    PGMIO_PR_BITS* get_pr_generator() const { return m_pr_generator; }
    // The data file's path (for messages).
    std::string fid_path() const;
    // Posts that the fault-injection data does not fit the bitstream and returns false.
    bool data_error() const;

    FIO_PATH m_path;
    std::deque<PGMIO_BIT_VECTOR*> m_frames;  // not owned
    PGMIO_BITFIELD* m_bitfield = nullptr;
    const ZUR_UROICE* m_device = nullptr;
    FIDQ_ASSISTANT* m_fidq_assistant = nullptr;
    PGMIO_PR_BITS* m_pr_generator = nullptr;
    std::uint32_t m_rbf_crc32 = 0;
    std::uint32_t m_generation_code = 0;
    std::uint32_t m_total_frame_count = 0;
    std::vector<int> m_sections;
    std::vector<PGMIO_FIF_PR_INST_FORMAT_RECORD> m_pr_inst_formats;
    std::vector<PGMIO_FIF_CRAM_FRAME> m_cram_frame_body;
    std::map<int, PGMIO_BIT_VECTOR*> m_cram_frame_masks;
    std::vector<FIF_CRAM_FRAME_INFO_TYPE> m_cram_frame_general_info_types;
    std::map<FIF_CRAM_FRAME_TYPE, PGMIO_FIF_FRAME_TEMPLATE> m_cram_frame_general_info;
    std::map<int, PGMIO_BIT_VECTOR*> m_pr_inst_bitstreams;
    std::vector<int> m_cram_frame_index_map;
    std::vector<int> m_cram_frame_img_bit_map;

protected:
    // The EDCRC frame of bitstream CRAM frame `bs_frame`: true with `edcrc` set when both
    // translations are valid; false without; a translation beyond the counts sets `bad`.
    bool translate_frame(std::uint32_t bs_frame, std::uint32_t& edcrc, bool& bad) const;
    // The bitstream-frame bit (0xFFFFFFFF: none) and image-frame bit of an EDCRC bit; false when
    // either lies beyond the data's frame bit counts.
    bool translate_bit(std::uint32_t edcrc_bit, std::uint32_t& bs_bit, std::uint32_t& img_bit) const;
    // The mask of EDCRC frame `edcrc` (id, or -1 without flippable bit); `fill_maps` also appends
    // the frame's bit maps (28 nm: the first mask built).  False: data error posted.
    bool build_frame_mask(std::uint32_t edcrc, bool fill_maps, int& id);
    // The static bitstream of TEST: (opcode >> 8) & 0xFF bytes of opcode & 0xFF.
    static PGMIO_BIT_VECTOR* create_test_bitstream(std::uint32_t opcode);
    // The components of SKIP_RIGHT (both generations).
    static const std::vector<PGMIO_FIF_PR_INST_COMPONENT>& skip_right_components();
    // The sections in file order, without RELEASE when `release` is false.
    void set_standard_sections(bool release);
    // The debug trace of a finished frame walk.
    void trace_totals(const char* title, std::uint32_t bs_frames) const;
    // The reference frame records, masks and index map shared by both generations.
    void fill_reference(const std::vector<PGMIO_FIF_CRAM_FRAME>& records, unsigned mask_bits,
                        const std::vector<std::pair<unsigned, unsigned>>& mask_bytes);

private:
    bool m_ready = false;
};

class PGMIO_FIF_CONTENTS_28NM final : public PGMIO_FIF_CONTENTS
{
public:
    using PGMIO_FIF_CONTENTS::PGMIO_FIF_CONTENTS;
    bool create_contents() override;
    bool create_reference_contents() override;
    bool build_cram_frame_body();
    std::vector<PGMIO_FIF_PR_INST_COMPONENT> get_pr_inst_components(FIF_PR_INST_TYPE type) const override;
    PGMIO_BIT_VECTOR* create_static_pr_inst_bitstream(FIF_PR_INST_TYPE type, std::uint32_t opcode) override;
    void add_frame_template(const PGMIO_FIF_CRAM_FRAME& record, std::uint32_t frame_bytes);
};

class PGMIO_FIF_CONTENTS_20NM final : public PGMIO_FIF_CONTENTS
{
public:
    using PGMIO_FIF_CONTENTS::PGMIO_FIF_CONTENTS;
    bool create_contents() override;
    bool create_reference_contents() override;
    bool build_cram_frame_body();
    std::vector<PGMIO_FIF_PR_INST_COMPONENT> get_pr_inst_components(FIF_PR_INST_TYPE type) const override;
    PGMIO_BIT_VECTOR* create_static_pr_inst_bitstream(FIF_PR_INST_TYPE type, std::uint32_t opcode) override;
    void add_frame_template(const PGMIO_FIF_CRAM_FRAME& record, std::uint32_t size, std::uint32_t w,
                            std::uint32_t a);
    // One entry per EDCRC bit in the W4 layout; left empty without a W4 template.  False: a bit
    // beyond the data's counts or the frame (error posted).
    bool build_bit_index_map();
    // The position of bit `bit` of a four-segment frame of `f` dwords each in the frame layout
    // whose segments 0-2 have `r` dwords and segment 3 `f`, doubled where bit (3 - j) of `k` is set.
    static std::uint32_t convert_bit_index(std::uint32_t k, std::uint32_t f, std::uint32_t r, std::uint32_t frame_size,
                                           std::uint32_t bit);
    // The descriptor size: 16 w for v 0, else 4 (A (3 + bit1 + bit2 + bit3 of v) + (1 + bit0 of v) w).
    static std::uint32_t descriptor_size(std::uint32_t v, std::uint32_t a, std::uint32_t w);
};

// Lays out a filled contents as the file's pieces and writes them.
class PGMIO_FIF_BITS
{
public:
    explicit PGMIO_FIF_BITS(PGMIO_FIF_CONTENTS* contents);
    ~PGMIO_FIF_BITS();
    PGMIO_FIF_BITS(const PGMIO_FIF_BITS&) = delete;
    PGMIO_FIF_BITS& operator=(const PGMIO_FIF_BITS&) = delete;

    // Builds every piece; false (error posted) when the file would reach 4 GiB.
    bool generate_bitstream();
    // The output path: the contents' path, its extension "fif" unless it contains "fif".
    FIO_PATH fif_path() const;
    // Writes the file through a temporary; false when it could not be opened or written (the
    // message posted, the target as it was).  Runs dump_bv_list at its end.
    bool write_fif_file();
    // "<path>.fif.dump.bv_list.txt" when the switch "pgmio_fif_dump" is on.
    bool dump_bv_list() const;

    void write_section_header(int section, std::uint64_t bits);
    void write_release_section(int section);
    void write_header_section(int section);
    void write_device_section(int section);
    void write_pr_inst_format_section(int section);
    void write_pr_inst_bitstream_section(int section);
    void write_pr_inst_bitstream_map_section(int section);
    void write_cram_frame_general_info_section(int section);
    void write_cram_frame_index_map_section(int section);
    void write_cram_frame_body_section(int section);
    void write_cram_frame_mask_section(int section);
    void write_cram_frame_mask_map_section(int section);
    void write_end_section(int section);
    // A section of copied pieces (instruction bitstreams, masks), each recorded in `addr_map`.
    void write_copies_section(int section, const std::map<int, PGMIO_BIT_VECTOR*>& pieces, int type,
                              std::vector<std::pair<std::uint64_t, std::uint32_t>>& addr_map);
    // A zero-filled map section of `bits`, filled by generate_bitstream.
    void write_map_section(int section, std::uint64_t bits, int type);

    // Runs the writer for one contents: generate, write, contents dump.  False when the file
    // was not written.
    static bool write_fif_contents(PGMIO_FIF_CONTENTS* contents);

    PGMIO_FIF_CONTENTS* m_fif_contents;
    std::deque<PGMIO_BIT_VECTOR*> m_bv_list;
    std::uint64_t m_byte_offset = 0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_pr_inst_bitstream_addr_map;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_cram_frame_mask_addr_map;
    std::map<int, PGMIO_BIT_VECTOR*> m_map_sections;
    bool m_too_large = false;

private:
    PGMIO_BIT_VECTOR* append(std::uint64_t bits, int type);
    void append_text(const std::string& text);
};

// Places `bits` bits of `value` at bit `at` of `bv` (least significant first).
void pgmio_fif_put(PGMIO_BIT_VECTOR* bv, std::uint64_t at, std::uint64_t value, unsigned bits);
