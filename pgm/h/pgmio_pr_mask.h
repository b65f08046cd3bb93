// Masks over a device's configuration frames, as partial reconfiguration, strict preservation
// and advanced SEU detection (ASD) carry them between the programming-file readers and writers:
// PGMIO_PR_MASK, a named set of nine per-purpose byte buffers; PGMIO_CORE_MASK with its kinds
// PGMIO_REGION_MASK and PGMIO_ASD_MASK; the collections PGMIO_PRESERVATION_DATA and
// PGMIO_ASD_DATA; and PGMIO_PR_DATA, the partial-reconfiguration masks of one compilation.
//
// Ownership: every buffer is a byte vector held by pointer and owned by the object that holds
// the pointer (null: absent); setters free the buffer they replace and own the new one.  The
// collections own their masks.  None of these objects can be copied: each frees what it
// points to.
//
// Threading: none; an object is used by one thread at a time.
#pragma once

#include "vessick_export.h"

#include <string>
#include <vector>

class VESSICK_EXPORT PGMIO_PR_MASK
{
public:
    // All nine buffers absent.
    explicit PGMIO_PR_MASK(const std::string& name);
    // Zero-filled change-mask, freeze-high, freeze-RAM-high, RAM power-down-high and
    // bidirectional-high buffers of mask_bytes bytes, an initialized block-RAM buffer of
    // block_ram_bytes; the ERAM and both LUTRAM buffers absent.
    PGMIO_PR_MASK(const std::string& name, unsigned long mask_bytes, unsigned long block_ram_bytes);
    // Takes the six buffers; the ERAM and both LUTRAM buffers absent.
    PGMIO_PR_MASK(const std::string& name, std::vector<unsigned char>* change_mask,
                  std::vector<unsigned char>* initialized_block_ram, std::vector<unsigned char>* freeze_high,
                  std::vector<unsigned char>* ram_powerdown_high, std::vector<unsigned char>* freeze_ram_high,
                  std::vector<unsigned char>* bidir_high);
    PGMIO_PR_MASK(const PGMIO_PR_MASK&) = delete;
    PGMIO_PR_MASK& operator=(const PGMIO_PR_MASK&) = delete;
    ~PGMIO_PR_MASK();

    const std::string& get_name() const { return m_name; }
    // The change mask; a fatal internal error ("m_array != NULL") when absent.
    std::vector<unsigned char>* get_mask_buffer_ptr();
    const std::vector<unsigned char>* get_mask_buffer_ptr() const;
    void set_mask_buffer(std::vector<unsigned char>* buffer);
    // The ERAM mask, or null.
    std::vector<unsigned char>* get_eram_mask_buffer_ptr();
    const std::vector<unsigned char>* get_eram_mask_buffer_ptr() const;
    void set_eram_mask_buffer(std::vector<unsigned char>* buffer);
    // The initialized block-RAM mask, or null.
    std::vector<unsigned char>* get_initialized_block_ram_ptr();
    const std::vector<unsigned char>* get_initialized_block_ram_ptr() const;
    void set_initialized_block_ram(std::vector<unsigned char>* buffer);
    // The freeze-high bits; a fatal internal error ("m_freeze_high_bits != NULL") when absent.
    std::vector<unsigned char>* get_freeze_high_buffer_ptr();
    const std::vector<unsigned char>* get_freeze_high_buffer_ptr() const;
    void set_freeze_high_buffer(std::vector<unsigned char>* buffer);
    // The freeze-RAM-high bits, or null.
    std::vector<unsigned char>* get_freeze_ram_high_buffer_ptr();
    const std::vector<unsigned char>* get_freeze_ram_high_buffer_ptr() const;
    void set_freeze_ram_high_buffer(std::vector<unsigned char>* buffer);
    // The RAM power-down-high bits, or null.
    std::vector<unsigned char>* get_ram_powerdown_high_buffer_ptr();
    const std::vector<unsigned char>* get_ram_powerdown_high_buffer_ptr() const;
    void set_ram_powerdown_high_buffer(std::vector<unsigned char>* buffer);
    // The LUTRAM-high bits, or null.
    std::vector<unsigned char>* get_lutram_high_buffer_ptr();
    const std::vector<unsigned char>* get_lutram_high_buffer_ptr() const;
    void set_lutram_high_buffer(std::vector<unsigned char>* buffer);
    // The previous LUTRAM-high bits, or null.
    std::vector<unsigned char>* get_lutram_prev_high_buffer_ptr();
    const std::vector<unsigned char>* get_lutram_prev_high_buffer_ptr() const;
    void set_lutram_prev_high_buffer(std::vector<unsigned char>* buffer);
    // The bidirectional-high bits, or null.
    std::vector<unsigned char>* get_bidir_high_buffer_ptr();
    const std::vector<unsigned char>* get_bidir_high_buffer_ptr() const;
    void set_bidir_high_buffer(std::vector<unsigned char>* buffer);
    // Whether the change mask and the freeze-high bits are present (their getters stop when not).
    bool has_mask_buffer() const { return m_array != nullptr; }
    bool has_freeze_high_buffer() const { return m_freeze_high_bits != nullptr; }

private:
    std::string m_name;
    std::vector<unsigned char>* m_array;
    std::vector<unsigned char>* m_eram_mask;
    std::vector<unsigned char>* m_initialized_block_ram;
    std::vector<unsigned char>* m_freeze_high_bits;
    std::vector<unsigned char>* m_freeze_ram_high_bits;
    std::vector<unsigned char>* m_ram_powerdown_high_bits;
    std::vector<unsigned char>* m_lutram_high_bits;
    std::vector<unsigned char>* m_lutram_prev_high_bits;
    std::vector<unsigned char>* m_bidir_high_bits;
};

// A named byte mask.
class VESSICK_EXPORT PGMIO_CORE_MASK
{
public:
    PGMIO_CORE_MASK(const std::string& name, const std::vector<unsigned char>& mask);
    // mask_bytes zero bytes.
    PGMIO_CORE_MASK(const std::string& name, unsigned long mask_bytes);
    PGMIO_CORE_MASK(const PGMIO_CORE_MASK&) = delete;
    PGMIO_CORE_MASK& operator=(const PGMIO_CORE_MASK&) = delete;
    virtual ~PGMIO_CORE_MASK();

    const std::string& get_name() const { return m_name; }
    std::vector<unsigned char>* get_mask_ptr() { return m_mask; }
    const std::vector<unsigned char>* get_mask_ptr() const { return m_mask; }

protected:
    // Takes the mask (which may be null).
    PGMIO_CORE_MASK(const std::string& name, std::vector<unsigned char>* mask);

    std::string m_name;
    std::vector<unsigned char>* m_mask;
};

// The strict-preservation mask of a region: the core mask and a periphery (CFF) mask.
class VESSICK_EXPORT PGMIO_REGION_MASK : public PGMIO_CORE_MASK
{
public:
    PGMIO_REGION_MASK(const std::string& name, const std::vector<unsigned char>& mask,
                      const std::vector<unsigned char>& cff);
    // Zero-filled buffers.
    PGMIO_REGION_MASK(const std::string& name, unsigned long mask_bytes, unsigned long cff_bytes);
    // Takes both buffers (either may be null).
    PGMIO_REGION_MASK(const std::string& name, std::vector<unsigned char>* mask, std::vector<unsigned char>* cff);
    ~PGMIO_REGION_MASK() override;

    std::vector<unsigned char>* get_cff_buffer_ptr() { return m_cff_buffer; }
    const std::vector<unsigned char>* get_cff_buffer_ptr() const { return m_cff_buffer; }
    // Hands the CFF buffer to the caller, who then owns it; the mask keeps none (a second call
    // answers null).
    std::vector<unsigned char>* extract_cff_buffer_ptr();

private:
    std::vector<unsigned char>* m_cff_buffer;
};

// The mask of one ASD region; its name is empty.
class VESSICK_EXPORT PGMIO_ASD_MASK : public PGMIO_CORE_MASK
{
public:
    PGMIO_ASD_MASK(const std::vector<unsigned char>& mask, int region_id);
    // mask_bytes zero bytes.
    PGMIO_ASD_MASK(unsigned long mask_bytes, int region_id);

    const int& get_region_id() const { return m_region_id; }

private:
    int m_region_id;
};

// The ASD masks of a design, owned.
class VESSICK_EXPORT PGMIO_ASD_DATA : public std::vector<PGMIO_ASD_MASK*>
{
public:
    PGMIO_ASD_DATA() = default;
    // One mask: a copy of `mask`, region id 1.
    explicit PGMIO_ASD_DATA(const std::vector<unsigned char>& mask);
    PGMIO_ASD_DATA(const PGMIO_ASD_DATA&) = delete;
    PGMIO_ASD_DATA& operator=(const PGMIO_ASD_DATA&) = delete;
    virtual ~PGMIO_ASD_DATA();

    // Deletes every mask and empties the list.
    void clear();

    // Null for null bytes, else a new one-mask data (region id 1) over a copy of them.
    static PGMIO_ASD_DATA* create_instance_if_needed(std::vector<unsigned char>* bytes);
};

// The strict-preservation region masks of a design, owned.
class VESSICK_EXPORT PGMIO_PRESERVATION_DATA : public std::vector<PGMIO_REGION_MASK*>
{
public:
    PGMIO_PRESERVATION_DATA() = default;
    PGMIO_PRESERVATION_DATA(const PGMIO_PRESERVATION_DATA&) = delete;
    PGMIO_PRESERVATION_DATA& operator=(const PGMIO_PRESERVATION_DATA&) = delete;
    virtual ~PGMIO_PRESERVATION_DATA();

    // Deletes every mask and empties the list.
    void clear();

protected:
    // Deletes every mask and sets each slot to null; the list keeps its length.
    void flush_all_region_mask();
};

// Two texts of a revision, carried by value.
struct VESSICK_EXPORT PGMIO_PR_REVISION_DATA
{
    std::string m_base_revision;
    std::string m_pr_revision;
};

// The partial-reconfiguration masks of one compilation; everything it points to is owned.
class VESSICK_EXPORT PGMIO_PR_DATA
{
public:
    PGMIO_PR_DATA();
    PGMIO_PR_DATA(const PGMIO_PR_DATA&) = delete;
    PGMIO_PR_DATA& operator=(const PGMIO_PR_DATA&) = delete;
    ~PGMIO_PR_DATA();

    // The region masks; a fatal internal error ("mask_set != NULL") while there is no list.
    std::vector<PGMIO_PR_MASK*>& get_region_masks();
    void set_region_masks(std::vector<PGMIO_PR_MASK*>* masks);
    // The static mask's change mask ("static_mask != NULL", "m_array != NULL").
    std::vector<unsigned char>* get_static_buffer_ptr();
    PGMIO_PR_MASK* get_static_mask() const { return m_static_mask; }
    void set_static_mask(PGMIO_PR_MASK* mask);
    PGMIO_PR_MASK* get_second_mask() const { return m_second_mask; }
    void set_second_mask(PGMIO_PR_MASK* mask);
    PGMIO_PR_REVISION_DATA* get_revision_data() const { return m_revision_data; }
    void set_revision_data(PGMIO_PR_REVISION_DATA* data);
    bool get_pr_regions_vertical_overlap() const { return m_pr_regions_vertical_overlap; }
    void set_pr_regions_vertical_overlap(bool value) { m_pr_regions_vertical_overlap = value; }

private:
    std::vector<PGMIO_PR_MASK*>* m_region_masks;
    PGMIO_PR_MASK* m_static_mask;
    PGMIO_PR_MASK* m_second_mask;
    PGMIO_PR_REVISION_DATA* m_revision_data;
    bool m_pr_regions_vertical_overlap;
};
