// The sensitivity data of a second-generation packet file, as the SEU sensitivity map reads it:
// a number of region masks, each with its 32-bit region ID and its CRAM section (section 2), a
// two-dimensional bits description (frame addresses x data bits) with its bytes.  The packet
// file code implements these interfaces; only the operations the map data calls are listed.
//
// A description's bytes hold at least address bits x data bits bits (the CRAM bit order of the
// sensitivity classes).  The objects belong to the packet file code; readers do not keep them
// beyond its life.
#pragma once

#include <cstdint>

class PGMIO_IPOF2_BITSREF
{
public:
    virtual ~PGMIO_IPOF2_BITSREF() = default;
    virtual bool has_2D() const = 0;
    virtual unsigned get_num_add_bits() const = 0;
    virtual unsigned get_num_data_bits() const = 0;
    // The section's bytes, or null.
    virtual const unsigned char* get_data() const = 0;
};

class PGMIO_IPOF2_SENSITIVITY_DATA
{
public:
    // The CRAM section, the only section a mask has.
    static constexpr unsigned CRAM_SECTION = 2;

    virtual ~PGMIO_IPOF2_SENSITIVITY_DATA() = default;
    virtual unsigned get_num_masks() const = 0;
    // The mask's region ID.
    virtual std::uint32_t get_mask_value(unsigned mask) const = 0;
    virtual const PGMIO_IPOF2_BITSREF& get_mask(unsigned mask, unsigned section) const = 0;
};
