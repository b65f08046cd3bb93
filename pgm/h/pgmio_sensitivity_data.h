// SEU sensitivity map data of one design: for each ASD region with a non-zero ID (a sensitive
// region), the CRAM bits whose upset can harm it, found by expanding the region's used bits
// (its mask) through the rectangles of the device's sensitivity definition; bits sensitive to
// the same set of regions share a group, and the group number is the bit's tag.  The map
// writer then lays the tags out as the image (m_bytes, m_num_bytes) that is written as the
// design's ".smh" file.
//
// Life: constructed (group counter 1, tag size 1) -> set_dimensions -> init_regions ->
// marking and grouping (PGMIO_SENSITIVITY_SCHEME::expand_set_array) -> image -> reports.  Each
// object goes through this once.
//
// Trust: region masks come from programming files.  set_dimensions refuses (false, after
// EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE) a mask shorter than the CRAM bitmap, so the walk never
// reads past a mask.
//
// One thread at a time; write_test_points draws from its own seeded generator.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PGMIO_ASD_DATA;
class PGMIO_IPOF2_SENSITIVITY_DATA;
class PGMIO_SENSITIVITY_RECT;
class ZUR_UROICE;

class VESSICK_EXPORT PGMIO_SENSITIVITY_MAP_DATA
{
public:
    PGMIO_SENSITIVITY_MAP_DATA() = default;
    PGMIO_SENSITIVITY_MAP_DATA(const PGMIO_SENSITIVITY_MAP_DATA&) = delete;
    PGMIO_SENSITIVITY_MAP_DATA& operator=(const PGMIO_SENSITIVITY_MAP_DATA&) = delete;
    virtual ~PGMIO_SENSITIVITY_MAP_DATA();

    // A copy of the region's mask bytes (the caller deletes it).
    virtual std::vector<unsigned char>* copy_region_mask(unsigned region) = 0;
    // The tag of the bit at data index bdata of frame address badd.
    virtual unsigned get_bit_tag(unsigned bdata, unsigned badd) = 0;
    // Stores the geometry.  False, after EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE, when a region's
    // mask is shorter than the CRAM bitmap (or the source disagrees with the geometry).
    virtual bool set_dimensions(int rows, int cols, bool horizontal);
    // Whether any bit of the rectangle is used by sensitive region i.
    virtual bool rect_touches_region(unsigned sensitive_region, const PGMIO_SENSITIVITY_RECT& rect) = 0;
    // Marks the rectangle's bits for sensitive region i, skipped frames left out.
    virtual void mark_rect(unsigned sensitive_region, const PGMIO_SENSITIVITY_RECT& rect,
                           const std::vector<unsigned>& badd_to_asd_frame, bool note_used_frames) = 0;
    virtual unsigned get_num_regions() = 0;
    // The region's use map (a CRAM-sized bitmap once set_dimensions accepted it).
    virtual const unsigned char* get_region_use_map(unsigned region) = 0;
    virtual int get_region_id(unsigned region) = 0;

    // Sizes the regions' bitmaps; the number of sensitive regions, 0 (after
    // EPGMIO_ADV_SEU_DETECTION_SMH_LIMITED_SUPPORT) for more than 16.
    unsigned init_regions(unsigned num_frame_addresses);
    void assign_group(unsigned region_set);
    // Gives the all-regions set a group and sizes the tags; false (after
    // EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT) for 256 groups or more.
    bool finish_groups();
    std::uint64_t count_sensitive_bits() const;
    void report_sensitivity(unsigned cram_bits) const;
    // Debug images of the use and sensitivity maps in the current folder.
    bool dump_images(const ZUR_UROICE* device, bool only_with_id);
    // "asd_check_points.txt" in the current folder when "pgmio_asd_generate_test_data" is set.
    void write_test_points(bool horizontal);
    // The regions of the first set carrying `tag`: bit (ID - 1) per region.
    unsigned get_tag_regions(int tag) const;

    const unsigned char* get_bytes() const { return m_bytes.get(); }
    unsigned get_num_bytes() const { return m_num_bytes; }
    unsigned get_bit_tag_size() const { return m_bit_tag_size; }
    unsigned get_expand_regions() const { return m_expand_regions; }
    std::uint64_t get_region_bit_count(unsigned sensitive_region) const { return m_region_bit_counts[sensitive_region]; }
    const std::vector<unsigned char>& get_region_bits(unsigned sensitive_region) const
    {
        return m_region_bits[sensitive_region];
    }
    bool is_frame_used(unsigned badd) const { return badd < m_used_frames.size() && m_used_frames[badd]; }
    // Hands the image to the data (the writer's allocation).
    void set_image(std::unique_ptr<unsigned char[]> bytes, unsigned num_bytes);
    void set_num_bytes(unsigned num_bytes) { m_num_bytes = num_bytes; }

protected:
    // Marks the bit of index `bit` for sensitive region i (and its frame when noted).
    void mark_bit(unsigned sensitive_region, std::uint64_t bit, unsigned badd, bool note_used_frames);
    // Marks `count` consecutive bits from index `first_bit` for sensitive region i.
    void mark_run(unsigned sensitive_region, std::uint64_t first_bit, std::uint64_t count);
    // The tag of the bit of index `bit`.
    unsigned tag_of_bit(std::uint64_t bit) const;
    // Marks the rectangle's bits for sensitive region i; the frame address of a bit is its
    // row when `frames_are_rows`, else its column.
    void mark_rect_bits(unsigned sensitive_region, const PGMIO_SENSITIVITY_RECT& rect,
                        const std::vector<unsigned>& badd_to_asd_frame, bool note_used_frames, bool frames_are_rows);
    // Whether any bit of the rectangle (rows x columns of the CRAM) is set in a use map.
    bool rect_touches(const unsigned char* use_map, const PGMIO_SENSITIVITY_RECT& rect) const;
    std::uint64_t cram_bytes() const;

    std::unique_ptr<unsigned char[]> m_bytes;
    unsigned m_num_bytes = 0;
    std::vector<int> m_region_groups;
    int m_next_group = 1;
    unsigned m_bit_tag_size = 1;
    int m_rows = 0;
    int m_cols = 0;
    unsigned m_expand_regions = 0;
    std::vector<std::vector<unsigned char>> m_region_bits;
    std::vector<std::uint64_t> m_region_bit_counts;
    std::vector<unsigned> m_region_index;
    std::vector<bool> m_used_frames;
};

// Map data over the ASD masks of an SRAM object file (frames are CRAM columns).
class VESSICK_EXPORT PGMIO_SENSITIVITY_MAP_DATA_PCF : public PGMIO_SENSITIVITY_MAP_DATA
{
public:
    // Takes `asd_data`.
    explicit PGMIO_SENSITIVITY_MAP_DATA_PCF(PGMIO_ASD_DATA* asd_data);
    ~PGMIO_SENSITIVITY_MAP_DATA_PCF() override;

    std::vector<unsigned char>* copy_region_mask(unsigned region) override;
    unsigned get_bit_tag(unsigned bdata, unsigned badd) override;
    bool set_dimensions(int rows, int cols, bool horizontal) override;
    bool rect_touches_region(unsigned sensitive_region, const PGMIO_SENSITIVITY_RECT& rect) override;
    void mark_rect(unsigned sensitive_region, const PGMIO_SENSITIVITY_RECT& rect,
                   const std::vector<unsigned>& badd_to_asd_frame, bool note_used_frames) override;
    unsigned get_num_regions() override;
    const unsigned char* get_region_use_map(unsigned region) override;
    int get_region_id(unsigned region) override;

private:
    PGMIO_ASD_DATA* m_asd_data;
};

// Map data over the sensitivity data of a second-generation packet file (frames are CRAM rows).
class VESSICK_EXPORT PGMIO_SENSITIVITY_MAP_DATA_NPCF : public PGMIO_SENSITIVITY_MAP_DATA
{
public:
    // Bound to `data`, which stays the caller's.
    explicit PGMIO_SENSITIVITY_MAP_DATA_NPCF(PGMIO_IPOF2_SENSITIVITY_DATA* data);

    std::vector<unsigned char>* copy_region_mask(unsigned region) override;
    unsigned get_bit_tag(unsigned bdata, unsigned badd) override;
    // False (EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE "POF") unless frames are rows and every mask's
    // description is two-dimensional with rows address bits, cols data bits and its bytes.
    bool set_dimensions(int rows, int cols, bool horizontal) override;
    bool rect_touches_region(unsigned sensitive_region, const PGMIO_SENSITIVITY_RECT& rect) override;
    void mark_rect(unsigned sensitive_region, const PGMIO_SENSITIVITY_RECT& rect,
                   const std::vector<unsigned>& badd_to_asd_frame, bool note_used_frames) override;
    unsigned get_num_regions() override;
    const unsigned char* get_region_use_map(unsigned region) override;
    int get_region_id(unsigned region) override;

private:
    void require_rows() const;

    PGMIO_IPOF2_SENSITIVITY_DATA* m_sensitivity_data;
    bool m_badd_row = true;
};

// A new map data bound to a packet file's sensitivity data.
VESSICK_EXPORT PGMIO_SENSITIVITY_MAP_DATA* pgmio_create_npcf_sensitivity_map_data(PGMIO_IPOF2_SENSITIVITY_DATA* data);
// A new map data over a new ASD data of one mask (region ID 1).
VESSICK_EXPORT PGMIO_SENSITIVITY_MAP_DATA* pgmio_create_pcf_sensitivity_map_data(const std::vector<unsigned char>& bytes);
// A new map data that takes `asd_data`.
VESSICK_EXPORT PGMIO_SENSITIVITY_MAP_DATA* pgmio_create_pcf_sensitivity_map_data_for_asd(PGMIO_ASD_DATA* asd_data);
