// The difference file of an appended configuration page: an existing configuration-flash image
// and the new image built from it are compared, every page of the existing image must survive
// unchanged in the new one, and the new page alone is written as a POF, an Ulvek HEX file
// (".hex", ".hexout") or a JAM/JBC file, chosen by the difference path's extension (any case).
//
// Layout, from the device's first constant set: the option area's byte address A and the
// flash's last byte address E (first brannow record), and three option fields at bit
// A * 8 + bit address: 30 the page-select byte (a 0 bit marks a used page), 31 an array of 4-bit
// page fields, 35 the page table of 6-byte descriptors (bits 0-22 the start in 16-bit words,
// 23-47 the length in nibbles).  A page that runs past E continues at address 0.
//
// Failures, each with false and nothing written:
//  - an unsupported extension: OPGMIO_OUTPUT_FILE_FORMAT_NOT_SUPPORTED;
//  - an existing image that is too short for the layout, has no used page, or holds a page
//    descriptor outside the flash: EPGMIO_INVALID_FILE (source path, "POF");
//  - a new image that is inconsistent with the existing one (no used page, the same pages,
//    a page that differs): its condition text as a non-fatal internal error;
//  - a failing write: the writer's own message.
// The HEX form is written under a temporary name beside the target and renamed into place when
// every part succeeded.
//
// Threading: one object is used by one thread; the images and device are not owned.
#pragma once

#include "fio.h"
#include "vessick_export.h"

#include <cstdint>

class PGMIO_BITFIELD;
class ZUR_UROICE;

class VESSICK_EXPORT PGMIO_POF_DIFF
{
public:
    PGMIO_POF_DIFF(const PGMIO_BITFIELD* existing, const PGMIO_BITFIELD* updated, const ZUR_UROICE* device,
                   FIO_PATH diff_path, FIO_PATH pof_path, FIO_PATH source_path, bool remote_update, unsigned value);
    PGMIO_POF_DIFF(const PGMIO_POF_DIFF& other) = default;
    ~PGMIO_POF_DIFF() = default;

    // True when the difference file was written.
    bool create_file();

private:
    struct LAYOUT;
    struct PAGE
    {
        std::uint64_t start;   // byte address
        std::uint64_t length;  // bytes
    };

    bool initial_check() const;
    bool read_layout(LAYOUT& layout) const;
    bool read_page(const PGMIO_BITFIELD* image, const LAYOUT& layout, unsigned index, PAGE& page) const;
    bool compare_data(const LAYOUT& layout, unsigned index) const;
    PGMIO_BITFIELD* build_image(const PGMIO_BITFIELD* chosen, const LAYOUT& layout, const PAGE& page) const;
    bool create_pof_file(const PGMIO_BITFIELD* chosen, const LAYOUT& layout, const PAGE& page);
    bool create_hex_file(const PGMIO_BITFIELD* chosen, const LAYOUT& layout, const PAGE& page);
    bool create_jam_file(const PGMIO_BITFIELD* chosen, const LAYOUT& layout, const PAGE& page);
    void post_invalid_source() const;

    FIO_PATH m_diff_path;
    FIO_PATH m_pof_path;
    FIO_PATH m_source_path;
    const PGMIO_BITFIELD* m_fir_bitfield;
    const PGMIO_BITFIELD* m_sec_bitfield;
    const ZUR_UROICE* m_device;
    [[maybe_unused]] std::uint32_t m_value;  // kept from the caller; no output reads it
    bool m_remote_update;
};
