// The SEU sensitivity map image writers.  Three layouts, little-endian throughout:
//   PGMIO_SENSITIVITY_SCRIBE    magic "ASD" 0x00: 20-byte header, 4-byte frame entries, 1-bit tags;
//   PGMIO_SENSITIVITY_SCRIBE_1  magic "ASD" 0x12: 32-byte header (tag size, tag-map position,
//                               sensitivity ID), 4-byte frame entries, tags up to 8 bits, tag map;
//   PGMIO_SENSITIVITY_SCRIBE_2  magic "ASD" 0x16: as 0x12 with 6-byte frame entries whose data
//                               offset is kept in tag-size units.
// Image: header, frame-information table (one entry per ASD frame), offset maps (16-bit slot per
// frame bit position), sensitivity data (one block per data block, a tag per slot), tag map.
//
// A writer lives for one image; the image belongs to the map data from the moment it is
// allocated.  It trusts its definition (checked when loaded, or built by the generator): a
// definition that breaks the assignment rules is an internal error.  Internal to the library.
#pragma once

#include <cstdint>
#include <vector>

class PGMIO_SENSITIVITY_DEFINITION;
class PGMIO_SENSITIVITY_MAP_DATA;

class PGMIO_SENSITIVITY_SCRIBE
{
public:
    PGMIO_SENSITIVITY_SCRIBE(PGMIO_SENSITIVITY_MAP_DATA* data, PGMIO_SENSITIVITY_DEFINITION* def);
    PGMIO_SENSITIVITY_SCRIBE(const PGMIO_SENSITIVITY_SCRIBE&) = delete;
    PGMIO_SENSITIVITY_SCRIBE& operator=(const PGMIO_SENSITIVITY_SCRIBE&) = delete;
    virtual ~PGMIO_SENSITIVITY_SCRIBE();

    virtual std::uint32_t get_magic() const;
    virtual unsigned get_header_len() const;
    virtual void compute_lengths();
    virtual std::uint64_t get_total_len() const;
    virtual bool write_header(unsigned char* image);
    virtual bool write_frame_info(unsigned char* table, unsigned frame, unsigned offset_map, std::uint64_t offset);
    virtual bool write_tag_map(unsigned char* tag_map);

    // Builds the image into the map data.  False after a posted error (a data offset that the
    // 4-byte entries cannot hold).
    bool generate();

    unsigned assign_data_offsets();
    bool write_frames(unsigned char* table, unsigned char* data);
    bool write_frames_compressed(unsigned char* table, unsigned char* data);
    bool write_offset_maps(unsigned char* maps);
    void fill_frame_data(unsigned char* block, unsigned badd, unsigned offset_map);

protected:
    // Header, frame-information (`entry_bytes` per ASD frame), offset-map and data lengths.
    void compute_base_lengths(unsigned entry_bytes);
    void trace_lengths() const;
    std::uint64_t base_total_len() const;
    // The 0xFF entry of a skipped frame (8-bit control-block definitions only).
    void write_skipped_frame(unsigned char* table, unsigned badd);

    PGMIO_SENSITIVITY_DEFINITION* m_def;
    PGMIO_SENSITIVITY_MAP_DATA* m_data;
    unsigned m_bdata_width;
    unsigned m_badd_width;
    unsigned m_bit_tag_size = 1;
    unsigned m_header_len = 0;
    std::uint64_t m_frame_info_len = 0;
    std::uint64_t m_single_offset_map_len = 0;
    std::uint64_t m_offset_maps_len = 0;
    std::uint64_t m_sensitivity_data_len = 0;
    std::vector<std::uint64_t> m_data_offsets;
};

class PGMIO_SENSITIVITY_SCRIBE_1 : public PGMIO_SENSITIVITY_SCRIBE
{
public:
    PGMIO_SENSITIVITY_SCRIBE_1(PGMIO_SENSITIVITY_MAP_DATA* data, PGMIO_SENSITIVITY_DEFINITION* def,
                               unsigned long sensitivity_id);

    std::uint32_t get_magic() const override;
    unsigned get_header_len() const override;
    void compute_lengths() override;
    std::uint64_t get_total_len() const override;
    bool write_header(unsigned char* image) override;
    bool write_tag_map(unsigned char* tag_map) override;

protected:
    std::uint64_t m_sensitivity_tag_map_len = 0;
    std::uint32_t m_sensitivity_id;
};

class PGMIO_SENSITIVITY_SCRIBE_2 : public PGMIO_SENSITIVITY_SCRIBE_1
{
public:
    PGMIO_SENSITIVITY_SCRIBE_2(PGMIO_SENSITIVITY_MAP_DATA* data, PGMIO_SENSITIVITY_DEFINITION* def,
                               unsigned long sensitivity_id);

    std::uint32_t get_magic() const override;
    void compute_lengths() override;
    bool write_frame_info(unsigned char* table, unsigned frame, unsigned offset_map, std::uint64_t offset) override;
};
