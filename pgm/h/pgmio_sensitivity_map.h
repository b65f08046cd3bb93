// SEU sensitivity definitions of a device: the geometry of its configuration RAM as a grid
// of rows x columns bits (PGMIO_SENSITIVITY_SCHEME with its rectangles and blocks) and the
// tables that turn a CRAM bit into a frame, a bit position within the frame and a compact
// per-frame data layout (PGMIO_SENSITIVITY_DEFINITION).  A definition is saved as a persistent
// object and read back as one of its two subclasses; both persist exactly the base's members.
//
// This header holds the persisted members and the persistence hooks.  One thread at a time
// per object.
#pragma once

#include "pgmio_pdb_hooks.h"
#include "vessick_export.h"

#include "pdb.h"

#include <cstdint>
#include <string>
#include <vector>

// An inclusive rectangle of CRAM bits.
class VESSICK_EXPORT PGMIO_SENSITIVITY_RECT
{
public:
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
    std::uint32_t m_size_row = 0;
    std::uint32_t m_size_col = 0;
    std::string m_name;
    std::vector<PGMIO_SENSITIVITY_RECT> m_rects;

    PGMIO_PDB_MEMBERS(PGMIO_SENSITIVITY_BLOCK_DEFINITION);
};

// The CRAM geometry of one device.
class VESSICK_EXPORT PGMIO_SENSITIVITY_SCHEME
{
public:
    std::uint32_t m_rows = 0;
    std::uint32_t m_cols = 0;
    std::vector<PGMIO_SENSITIVITY_RECT> m_never_rects;
    std::vector<PGMIO_SENSITIVITY_RECT> m_always_rects;
    std::vector<PGMIO_SENSITIVITY_RECT> m_skip_columns;
    std::vector<PGMIO_SENSITIVITY_BLOCK_DEFINITION> m_block_definitions;
    std::vector<PGMIO_SENSITIVITY_BLOCK> m_blocks;

    PGMIO_PDB_MEMBERS(PGMIO_SENSITIVITY_SCHEME);
};

// The frame tables of one device.  Owns its scheme.  Registered as abstract: an archive
// holds one of the two subclasses.
class VESSICK_EXPORT PGMIO_SENSITIVITY_DEFINITION : public PDB_VIRTUAL_OBJECT
{
public:
    PGMIO_SENSITIVITY_DEFINITION() = default;
    ~PGMIO_SENSITIVITY_DEFINITION() override;
    PGMIO_SENSITIVITY_DEFINITION(const PGMIO_SENSITIVITY_DEFINITION&) = delete;
    PGMIO_SENSITIVITY_DEFINITION& operator=(const PGMIO_SENSITIVITY_DEFINITION&) = delete;

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_ABSTRACT_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION> s_thunk;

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
};

// Devices whose frame constants come from the constant database.
class VESSICK_EXPORT PGMIO_SENSITIVITY_DEFINITION_PCF : public PGMIO_SENSITIVITY_DEFINITION
{
public:
    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION_PCF> s_thunk;
};

// Devices whose frame constants come from the option-bit device data.
class VESSICK_EXPORT PGMIO_SENSITIVITY_DEFINITION_NPCF : public PGMIO_SENSITIVITY_DEFINITION
{
public:
    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    const PDB_STATIC_THUNK_INFO* operator<<(PDB_MAGIC) const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<PGMIO_SENSITIVITY_DEFINITION_NPCF> s_thunk;
};
