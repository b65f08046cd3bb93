// PGMIO_STRICT_PRESERVATION_BITS: keeps, out of a full device image, only the configuration
// bits of one preserved region.  A region mask (core CRAM mask and periphery (CFF) mask) and
// the device's option-register preservation mask are ANDed into a copy of the image; every
// other bit of those three sections is cleared, bits outside them are left as they are.
//
// Contract.
//   - Supported families (ZUR_UROICE::get_user_family_type): ZENNOCK10LP, ZENNOCKIVE,
//     ZENNOCKV, LARKSPUR and QUILLSTOKE.  A device of another family, or one without
//     constants or without option-register preservation data, is outside input: the object
//     still constructs, posts EPGMIO_UNSUPPORTED_DEVICE once, and every create_masked_bitfield
//     answers null.
//   - create_masked_bitfield never changes its input image.  Masks that do not fit the image
//     (core mask not one byte per image byte, CFF or option mask not (bits + 7) / 8 bytes, a
//     part of the region mask missing) post EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE ("PSM") and
//     answer null.  A non-null answer is new and belongs to the caller.
//   - create_partial_sof reads the SOF into page 0 of the setup and the PSM beside it; on
//     success the first element's image is replaced by the masked one.  On any failure it
//     answers false with a posted message and leaves the element's image as it was.
//   - The object borrows the device, the element and the setup; it owns only its path.
//   - Threading: an object serves its caller's thread; it changes nothing after construction.
#pragma once

#include "fio.h"
#include "vessick_export.h"

#include <string>

class PGM_CHAIN_ELEMENT;
class PGMIO_BITFIELD;
class PGMIO_CCF;
class PGMIO_PRESERVATION_INFO;
class PGMIO_REGION_MASK;
class ZUR_UROICE;

class VESSICK_EXPORT PGMIO_STRICT_PRESERVATION_BITS
{
public:
    // Keeps the element and the setup, reads the element's device and the setup's output file.
    PGMIO_STRICT_PRESERVATION_BITS(PGM_CHAIN_ELEMENT* element, PGMIO_CCF* setup);
    explicit PGMIO_STRICT_PRESERVATION_BITS(const ZUR_UROICE* device);
    PGMIO_STRICT_PRESERVATION_BITS(const PGMIO_STRICT_PRESERVATION_BITS& other);
    PGMIO_STRICT_PRESERVATION_BITS& operator=(const PGMIO_STRICT_PRESERVATION_BITS& other);
    ~PGMIO_STRICT_PRESERVATION_BITS();

    // A new copy of `image` masked by `region_mask` and the device's option-register mask, or
    // null after a posted message.  Both arguments must be non-null (internal error).
    PGMIO_BITFIELD* create_masked_bitfield(const PGMIO_BITFIELD* image, const PGMIO_REGION_MASK* region_mask) const;

    // Adds `sof` to page 0 of `setup` and replaces the first element's image by that image
    // masked with the region mask of `psm`.  True on success; false with a posted message.
    static bool create_partial_sof(PGMIO_CCF* setup, const FIO_PATH& sof, const FIO_PATH& psm);

private:
    friend struct PGMIO_STRICT_PRESERVATION_TEST_ACCESS;
    void initialize(const ZUR_UROICE* device);
    static void apply_and_mask(unsigned char* data, const unsigned char* mask, unsigned long size, const char* name);

    const ZUR_UROICE* m_device = nullptr;
    const PGMIO_PRESERVATION_INFO* m_pcf_preservation_info = nullptr;
    PGM_CHAIN_ELEMENT* m_element = nullptr;
    PGMIO_CCF* m_ccf_options = nullptr;
    FIO_PATH m_output_file;
    // Set when the device cannot be masked (family, constants); its message is already posted.
    bool m_unsupported = false;
};
