// SEU sensitivity definitions of a device: the geometry of its configuration RAM (CRAM) as a
// grid of rows x columns bits (PGMIO_SENSITIVITY_SCHEME with its rectangles and blocks) and
// the tables that turn a CRAM bit into a frame, a bit position within the frame and a compact
// per-frame data layout (PGMIO_SENSITIVITY_DEFINITION).  A definition is generated offline
// (create_sensitivity_definition of the subclass that fits the device), saved as a persistent
// object in the device's ".seu" archive and read back as one of its two subclasses; both
// persist exactly the base's members.
//
// CRAM bit addressing: bit (row, column) of a CRAM-sized bitmap has the index
// column + row x columns, bit index % 8 of byte index / 8, least significant bit first.
// A frame is one CRAM row when m_horisontal_frames is set (frame address badd = row, data
// index bdata = column), else one CRAM column (badd = column, bdata = row).
//
// Trust: a definition read by load_definition comes from the device database, which is
// outside input; the loaders check every table against the geometry (pgmio_sensitivity_check)
// and refuse a definition that does not hold together, so the marking walk and the map writer
// never index outside their bitmaps and images.  A definition built in the program (the
// generator, tests) is trusted: its broken invariants are internal errors.
//
// PGMIO_SENSITIVITY_MAP bundles a device, its definition and a design's map data
// (pgmio_sensitivity_data.h).
//
// Ownership: a definition owns its scheme; a scheme owns its translated rectangles; a map owns
// its definition and its data.  Copies are deep.  One thread at a time per object.
#pragma once

#include "dstr_enums_fwd.h"
#include "pgmio_pdb_hooks.h"
#include "vessick_export.h"

#include "pdb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FIO_PATH;
class NPCF_DEVICE_INFO;
class PGMIO_ASD_DATA;
class PGMIO_BITFIELD;
class PGMIO_PCF_FILE_INFO;
class PGMIO_SENSITIVITY_BLOCK;
class PGMIO_SENSITIVITY_MAP_DATA;
class PGMIO_SENSITIVITY_SCRIBE;
class ZUR_UROICE;

// An inclusive rectangle of CRAM bits.
class VESSICK_EXPORT PGMIO_SENSITIVITY_RECT
{
public:
    PGMIO_SENSITIVITY_RECT() = default;
    PGMIO_SENSITIVITY_RECT(int start_row, int start_col, int end_row, int end_col);
    // `rect` moved to the block's start row and column; no links.
    PGMIO_SENSITIVITY_RECT(const PGMIO_SENSITIVITY_RECT& rect, const PGMIO_SENSITIVITY_BLOCK& block);
    PGMIO_SENSITIVITY_RECT(const PGMIO_SENSITIVITY_RECT&) = default;
    PGMIO_SENSITIVITY_RECT& operator=(const PGMIO_SENSITIVITY_RECT&) = default;
    ~PGMIO_SENSITIVITY_RECT() = default;

    int get_start_row() const { return m_start_row; }
    int get_start_col() const { return m_start_col; }
    int get_end_row() const { return m_end_row; }
    int get_end_col() const { return m_end_col; }
    const std::vector<std::uint32_t>& get_links() const { return m_links; }
    void add_link(unsigned index) { m_links.push_back(index); }

    // Same four coordinates (links are not compared).
    bool operator==(const PGMIO_SENSITIVITY_RECT& other) const;
    // False for an identical rectangle; otherwise whether one of this rectangle's row edges lies
    // in other's rows and one of its column edges in other's columns (ends included).  A
    // rectangle that encloses another without an edge inside it does not overlap it.
    bool overlap(const PGMIO_SENSITIVITY_RECT& other) const;
    // Start row smaller, or equal start rows and end row smaller (columns likewise).
    bool sort_by_row(const PGMIO_SENSITIVITY_RECT& other) const;
    bool sort_by_col(const PGMIO_SENSITIVITY_RECT& other) const;

    std::int32_t m_start_row = 0;
    std::int32_t m_start_col = 0;
    std::int32_t m_end_row = 0;
    std::int32_t m_end_col = 0;
    // Rectangles of the same block definition that become sensitive with this one.
    std::vector<std::uint32_t> m_links;

    PGMIO_PDB_MEMBERS(PGMIO_SENSITIVITY_RECT);
};

// One placed block.
class VESSICK_EXPORT PGMIO_SENSITIVITY_BLOCK
{
public:
    PGMIO_SENSITIVITY_BLOCK() = default;
    PGMIO_SENSITIVITY_BLOCK(std::string name, unsigned start_row, unsigned start_col, unsigned end_row,
                            unsigned end_col);

    unsigned get_start_row() const { return m_start_row; }
    unsigned get_start_col() const { return m_start_col; }
    unsigned get_end_row() const { return m_end_row; }
    unsigned get_end_col() const { return m_end_col; }
    const std::string& get_name() const { return m_name; }

    // A strict weak order: lexicographic on start row, start column, end row, end column.
    bool operator<(const PGMIO_SENSITIVITY_BLOCK& other) const;

    std::uint32_t m_start_row = 0;
    std::uint32_t m_start_col = 0;
    std::uint32_t m_end_row = 0;
    std::uint32_t m_end_col = 0;
    std::string m_name;  // its block definition

    PGMIO_PDB_MEMBERS(PGMIO_SENSITIVITY_BLOCK);
};

// A named pattern of rectangles, relative to a block's origin.
class VESSICK_EXPORT PGMIO_SENSITIVITY_BLOCK_DEFINITION
{
public:
    PGMIO_SENSITIVITY_BLOCK_DEFINITION() = default;
    PGMIO_SENSITIVITY_BLOCK_DEFINITION(std::string name, unsigned size_row, unsigned size_col);

    const std::string& get_name() const { return m_name; }
    const std::vector<PGMIO_SENSITIVITY_RECT>& get_rects() const { return m_rects; }
    // The i-th rectangle; i must be below the count.
    const PGMIO_SENSITIVITY_RECT& get_rect(unsigned i) const { return m_rects[i]; }
    // Index of the first rectangle with the same coordinates; without one a copy (links
    // included) is appended and its index returned.
    unsigned add_rect(PGMIO_SENSITIVITY_RECT& rect);

    std::uint32_t m_size_row = 0;
    std::uint32_t m_size_col = 0;
    std::string m_name;
    std::vector<PGMIO_SENSITIVITY_RECT> m_rects;

    PGMIO_PDB_MEMBERS(PGMIO_SENSITIVITY_BLOCK_DEFINITION);
};

typedef std::vector<std::vector<PGMIO_SENSITIVITY_RECT*>> PGMIO_SENSITIVITY_RECT_LISTS;

// The CRAM geometry of one device.
class VESSICK_EXPORT PGMIO_SENSITIVITY_SCHEME
{
public:
    PGMIO_SENSITIVITY_SCHEME();
    PGMIO_SENSITIVITY_SCHEME(const PGMIO_SENSITIVITY_SCHEME& other);
    PGMIO_SENSITIVITY_SCHEME& operator=(const PGMIO_SENSITIVITY_SCHEME& other);
    ~PGMIO_SENSITIVITY_SCHEME();

    unsigned get_rows() const { return m_rows; }
    unsigned get_cols() const { return m_cols; }
    // One entry per column (empty until create_skip_columns_map).
    const std::vector<bool>& get_skip_columns_map() const { return m_skip_columns_map; }

    // Appends, to `lists` (m_cols lists), the address of every always-rectangle and then of
    // every translated rectangle in each column it spans.  Fresh lists per call.
    void build_column_rects_list(PGMIO_SENSITIVITY_RECT_LISTS& lists);
    // The same on rows (m_rows lists).
    void build_row_rects_list(PGMIO_SENSITIVITY_RECT_LISTS& lists);
    // Builds the skip map once; answers the skipped columns counted then (a column named by
    // two skip rectangles counts twice).
    unsigned create_skip_columns_map();
    // Writes the coverage image "asd_coverage_<PCF name>.img" in the current folder; false
    // (after the writer's message) when it could not be written or the name is no plain
    // file name.
    bool create_coverage_data(const ZUR_UROICE* device);
    // The marking walk of a design: marks every region's sensitive bits through the always-
    // rectangles and the blocks, and groups the regions.  False when the data has no
    // sensitive region or too many groups (the data posted why).
    bool expand_set_array(PGMIO_SENSITIVITY_MAP_DATA* data, const std::vector<unsigned>& badd_to_asd_frame);

    // The translated rectangles (built on first use).
    const std::vector<std::unique_ptr<PGMIO_SENSITIVITY_RECT>>& get_translated_rects();

    std::uint32_t m_rows = 0;
    std::uint32_t m_cols = 0;
    std::vector<PGMIO_SENSITIVITY_RECT> m_never_rects;
    std::vector<PGMIO_SENSITIVITY_RECT> m_always_rects;
    std::vector<PGMIO_SENSITIVITY_RECT> m_skip_columns;
    std::vector<PGMIO_SENSITIVITY_BLOCK_DEFINITION> m_block_definitions;
    std::vector<PGMIO_SENSITIVITY_BLOCK> m_blocks;

    PGMIO_PDB_MEMBERS(PGMIO_SENSITIVITY_SCHEME);
    // A refused read destroys the scheme: it holds only values.
    void pdb_unlink() noexcept {}

protected:
    // The first block definition named exactly `name`, or null.
    const PGMIO_SENSITIVITY_BLOCK_DEFINITION* get_block_definition(std::string name) const;

private:
    friend class PGMIO_SENSITIVITY_CHECK;
    void create_translated_rects();
    // Lists per column (or per row) of the always-rectangles and then the translated ones.
    void build_rects_list(PGMIO_SENSITIVITY_RECT_LISTS& lists, bool by_column);
    void set_bit(unsigned char* bitmap, unsigned row, unsigned col) const;
    void set_coverage_rect(unsigned char* bitmap, const PGMIO_SENSITIVITY_RECT& rect) const;

    std::vector<std::unique_ptr<PGMIO_SENSITIVITY_RECT>> m_translated_rects;
    std::vector<bool> m_skip_columns_map;
    unsigned m_num_skip_columns = 0;
};

// The frame tables of one device.  Owns its scheme.  Registered as abstract: an archive
// holds one of the two subclasses.
class VESSICK_EXPORT PGMIO_SENSITIVITY_DEFINITION : public PDB_VIRTUAL_OBJECT
{
public:
    PGMIO_SENSITIVITY_DEFINITION() = default;
    // Takes the scheme; null is an internal error.
    explicit PGMIO_SENSITIVITY_DEFINITION(PGMIO_SENSITIVITY_SCHEME* scheme);
    PGMIO_SENSITIVITY_DEFINITION(const PGMIO_SENSITIVITY_DEFINITION& other);
    PGMIO_SENSITIVITY_DEFINITION& operator=(const PGMIO_SENSITIVITY_DEFINITION& other);
    ~PGMIO_SENSITIVITY_DEFINITION() override;

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_ABSTRACT_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION> s_thunk;
    // A refused read destroys the definition and its scheme each on its own: the definition
    // forgets the scheme it would delete.
    void pdb_unlink() noexcept { m_sensitivity_scheme = nullptr; }

    // The tagged-layout writer of the subclass (the caller deletes it).
    virtual PGMIO_SENSITIVITY_SCRIBE* create_sensitivity_scribe(PGMIO_SENSITIVITY_MAP_DATA* data,
                                                                unsigned long sensitivity_id) = 0;

    PGMIO_SENSITIVITY_SCHEME* get_sensitivity_scheme() const { return m_sensitivity_scheme; }
    unsigned get_badd_width() const;
    unsigned get_bdata_width() const;
    // m_cols - badd - 1 in the 8-bit control-block case (skipped frames counted), else
    // 0xFFFFFFFF.
    unsigned get_frame_for_skipped_badd(unsigned badd) const;
    const ZUR_UROICE* get_device() const { return m_device; }
    void set_device(const ZUR_UROICE* device) { m_device = device; }

    // Marks the map data and builds its image.  False when the data has no sensitive region,
    // too many regions or groups, a mask that does not fit the CRAM, or an image offset that
    // the layout cannot hold (each but the first after a posted message).
    bool create_asd_data(PGMIO_SENSITIVITY_MAP_DATA* data, unsigned long sensitivity_id);
    // The same with the ID computed over the image's bits.
    bool create_asd_data(PGMIO_SENSITIVITY_MAP_DATA* data, const PGMIO_BITFIELD* image);

    PGMIO_SENSITIVITY_SCHEME* m_sensitivity_scheme = nullptr;
    bool m_horisontal_frames = false;  // frames are CRAM rows (else columns)
    std::uint32_t m_frames = 0;
    std::uint32_t m_frame_bits = 0;
    std::vector<std::uint32_t> m_bdata_to_boffset;
    std::vector<std::uint32_t> m_badd_to_asd_frame;
    std::vector<std::int32_t> m_badd_to_offset_map;
    std::vector<std::int32_t> m_badd_to_data_offset;
    std::vector<std::vector<std::int32_t>> m_offset_map;
    std::vector<std::uint32_t> m_offset_map_entries;
    std::uint32_t m_sensitivity_data_bytes = 0;
    std::uint32_t m_sensitivity_data_bits = 0;
    std::uint32_t m_total_asd_data_size = 0;
    std::uint32_t m_header_bits = 0;
    std::uint32_t m_frame_info_bits = 0;
    std::uint32_t m_offset_map_bits = 0;
    std::uint32_t m_num_skip_frames = 0;

protected:
    // Picks the layout, writes the image into the data.
    bool compress_asd_data(PGMIO_SENSITIVITY_MAP_DATA* data, unsigned long sensitivity_id);
    // The generators' shared step: offset maps, data numbers and data bytes of the frames.
    // `pcf` picks the constant-database rules (frames are columns, skipped by the skip map).
    // False, after the refusal message, when a rectangle leaves the data width.
    bool build_offset_maps(bool pcf);
    // Prints the generator's size estimates (the option-bit generator's labels when `npcf`).
    void print_sizes(bool npcf) const;
    // Posts EPGMIO_INVALID_FILE for device data (`source`) that does not fit the scheme, traces
    // the broken rule, and answers false.
    static bool refuse_device_data(const std::string& source, const char* rule);

    const ZUR_UROICE* m_device = nullptr;
};

// Devices whose frame constants come from the constant database (frames are CRAM columns).
class VESSICK_EXPORT PGMIO_SENSITIVITY_DEFINITION_PCF : public PGMIO_SENSITIVITY_DEFINITION
{
public:
    PGMIO_SENSITIVITY_DEFINITION_PCF() = default;
    explicit PGMIO_SENSITIVITY_DEFINITION_PCF(PGMIO_SENSITIVITY_SCHEME* scheme);

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION_PCF> s_thunk;

    PGMIO_SENSITIVITY_SCRIBE* create_sensitivity_scribe(PGMIO_SENSITIVITY_MAP_DATA* data,
                                                        unsigned long sensitivity_id) override;

    // The device's definition from its ".seu" archive (the caller owns it), or null: no
    // archive, or one that is damaged or inconsistent (EPGMIO_INVALID_FILE posted).
    static PGMIO_SENSITIVITY_DEFINITION_PCF* load_definition(const ZUR_UROICE* device);

    // Fills the frame tables from the first record's bitstream-generation constants.  False,
    // after EPGMIO_INVALID_FILE, when the constants and the scheme do not fit together.
    bool create_sensitivity_definition(std::vector<PGMIO_PCF_FILE_INFO*>* pcf_file_infos, DEV_FAMILY_ENUM family);

protected:
    unsigned create_asd_frames_reorder(std::vector<PGMIO_PCF_FILE_INFO*>* pcf_file_infos);
    void create_offset_map_reorder(std::vector<PGMIO_PCF_FILE_INFO*>* pcf_file_infos);
    void create_offset_maps();
};

// Devices whose frame constants come from the option-bit device data.
class VESSICK_EXPORT PGMIO_SENSITIVITY_DEFINITION_NPCF : public PGMIO_SENSITIVITY_DEFINITION
{
public:
    PGMIO_SENSITIVITY_DEFINITION_NPCF() = default;
    explicit PGMIO_SENSITIVITY_DEFINITION_NPCF(PGMIO_SENSITIVITY_SCHEME* scheme);

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION_NPCF> s_thunk;

    PGMIO_SENSITIVITY_SCRIBE* create_sensitivity_scribe(PGMIO_SENSITIVITY_MAP_DATA* data,
                                                        unsigned long sensitivity_id) override;

    static PGMIO_SENSITIVITY_DEFINITION_NPCF* load_definition(const ZUR_UROICE* device);

    // Fills the frame tables from the device data.  False, after EPGMIO_INVALID_FILE, when the
    // device data, the family and the scheme do not fit together.
    bool create_sensitivity_definition(NPCF_DEVICE_INFO& device_info, DEV_FAMILY_ENUM family);

    // The rectangle's extent along the data axis.
    int get_start_bdata(const PGMIO_SENSITIVITY_RECT& rect) const;
    int get_end_bdata(const PGMIO_SENSITIVITY_RECT& rect) const;

protected:
    unsigned create_asd_frames_reorder(NPCF_DEVICE_INFO& device_info);
    void create_offset_map_reorder(NPCF_DEVICE_INFO& device_info);
    void create_offset_maps();
};

// A device, its definition and one design's map data.
class VESSICK_EXPORT PGMIO_SENSITIVITY_MAP
{
public:
    // One mask (region ID 1); no device, no definition.
    explicit PGMIO_SENSITIVITY_MAP(const std::vector<unsigned char>& mask_bytes);
    // The same, then set_device_name.
    PGMIO_SENSITIVITY_MAP(const std::vector<unsigned char>& mask_bytes, std::string& device_name);
    // Takes `asd_data` (no data when null).
    explicit PGMIO_SENSITIVITY_MAP(PGMIO_ASD_DATA* asd_data);
    PGMIO_SENSITIVITY_MAP(const PGMIO_SENSITIVITY_MAP&) = delete;
    PGMIO_SENSITIVITY_MAP& operator=(const PGMIO_SENSITIVITY_MAP&) = delete;
    virtual ~PGMIO_SENSITIVITY_MAP();

    // Looks the device up and loads its constant-database definition (null when none).
    void set_device_name(const std::string& name);
    PGMIO_SENSITIVITY_MAP_DATA* get_data() const { return m_data; }
    PGMIO_SENSITIVITY_DEFINITION* get_definition() const { return m_definition; }
    const ZUR_UROICE* get_device() const { return m_device; }

protected:
    // No device, definition or data (for subclasses).
    PGMIO_SENSITIVITY_MAP() = default;
    // Takes the definition and the data (for subclasses).
    PGMIO_SENSITIVITY_MAP(const ZUR_UROICE* device, PGMIO_SENSITIVITY_DEFINITION* definition,
                          PGMIO_SENSITIVITY_MAP_DATA* data)
        : m_device(device), m_definition(definition), m_data(data)
    {
    }

private:
    const ZUR_UROICE* m_device = nullptr;
    PGMIO_SENSITIVITY_DEFINITION* m_definition = nullptr;
    PGMIO_SENSITIVITY_MAP_DATA* m_data = nullptr;
};

// The sensitivity ID of an image: the reflected CRC-32 (polynomial 0xC8DF352F, initial value
// 0, no final XOR) of its first `length` bits.
VESSICK_EXPORT std::uint32_t pgmio_compute_sensitivity_id(const char* bytes, int length);
// Writes the data's image as a HEX file beside `path` with the extension ".smh"; nothing
// when the data has no image.  False when the file could not be written.
VESSICK_EXPORT bool pgmio_write_smh_hex(const FIO_PATH& path, PGMIO_SENSITIVITY_MAP_DATA* data);
