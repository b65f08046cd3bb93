// Programmer object files and their relatives (POF, SOF, MSF, PMSF, PSM, JIC): one tagged
// packet format, written and read for one device and one file kind at a time.
//
// File layout: a 12-byte header (the kind in upper case, NUL-padded to 6 bytes; u16 version,
// 1 in a POF and 0 otherwise; u32 packet count), then the packets (u16 tag, u32 length,
// payload), the last of which is the terminator (tag 8) holding the CRC-16 of every byte
// before it.  All numbers little-endian.  A file may be stored gzip-compressed as a whole.
//
// PGMIO_POFIO binds a catalogue device to a kind; the device's constant set for that kind
// names the packets a file carries and their order.  Construction needs the device's
// constant sets (internal error "device->get_pcf_info() != NULL" otherwise).
//
// Writing is all or nothing: the file is written to a temporary beside the target and moved
// into place only when every write and the close succeeded; on failure "Can't save or open
// file %1!s!" is posted, false returned, and a file of that name written before stays as it
// was.  Violated caller contracts (a null image, a side object missing for a listed tag, sizes
// that disagree with the device's constant set) are internal errors.
//
// Reading distrusts the file: every length, count and index is bounded by the packet and by
// the bytes the stream really delivers before anything is allocated or read; any damage is
// "File %1!s! is corrupted" and false, with nothing handed out.  Objects handed out are new and
// owned by the caller.
//
// Threading: an object is used by one thread at a time; distinct objects are independent.
#pragma once

#include "dstr_enums_fwd.h"
#include "vessick_export.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class FIO_PATH;
class PGMIO_BITFIELD;
class PGMIO_PR_MASK;
class PGMIO_REGION_MASK;
class PGMIO_SENSITIVITY_MAP;
class ZUR_UROICE;

// Receives, in order and in pieces, the bytes of a file as a writer committed it: read through
// the committed file's own descriptor before it takes its name, so that a check derived from
// them (a digest, a CRC) describes what was written, whatever the name holds later.
using PGMIO_READ_BACK = std::function<void(const unsigned char* data, std::size_t size)>;

// Index of the PCF file-information entry of a device of `family` that describes files of
// `kind` ("pof", "sof", ...; compared case-sensitively): 1 for SRAM object files of families 41
// and 57 and for programmer object files of family 61, 0 otherwise.  Thread-safe.
VESSICK_EXPORT unsigned char pgmio_select_pcf_tree(DEV_FAMILY_ENUM family, const std::string& kind);

// Looks at the header of a POF-family file (plain or gzip) and finds the device it is for:
// true with *device and *device_name set; false after "Can't save or open file %1!s!" (file
// not readable), "Can't open programming file %1!s! -- not valid %2!s! file" (bad header or no
// device name; neither message when quiet) or "Device %1!s! is not supported" (*device null).
VESSICK_EXPORT bool pgmio_precheck_pof_file(const FIO_PATH& path, const ZUR_UROICE** device,
                                            std::string* device_name, bool quiet);

class VESSICK_EXPORT PGMIO_POFIO
{
public:
    // `kind`: "pof", "sof", "msf", "pmsf", "psm" or "jic" (at most five characters).
    PGMIO_POFIO(const ZUR_UROICE* device, std::string kind);
    virtual ~PGMIO_POFIO();
    PGMIO_POFIO(const PGMIO_POFIO&) = delete;
    PGMIO_POFIO& operator=(const PGMIO_POFIO&) = delete;

    // Writes `bitfield` as a file of this kind at `path` with its extension replaced by the
    // kind.  `sensitivity_map`, `pr_mask` and `sp_mask` may be null unless the kind's tag list
    // needs them; the summary line ("JTAG usercode = 0x%08X,Checksum = 0x%08X ; <path>" and the
    // kind's variants) is appended to `asm_receipt` when given.  `cram_from_sec` takes the CRAM
    // from the secondary image; `compress` writes gzip; `asc_mode_info` goes to ASC_MODE_INFO
    // and JIC_SCHEME.  An image mirrored in memory (tainted flag) is written in file order.
    // Refused with one error before anything is opened: a kind the device has no packets for
    // (e.g. a JIC of a device that cannot be a flash loader), and an image without a section
    // that the device's file carries (the user flash of an on-chip flash device's SOF; see
    // PGMIO_BITFIELD).
    bool write_pof_file(const FIO_PATH& path, const PGMIO_BITFIELD* bitfield, const std::string& device_name,
                        PGMIO_SENSITIVITY_MAP* sensitivity_map, const PGMIO_PR_MASK* pr_mask,
                        const PGMIO_REGION_MASK* sp_mask, std::vector<std::string>* asm_receipt,
                        std::uint32_t compression_ratio, bool cram_from_sec, bool compress,
                        std::uint32_t asc_mode_info) const;
    // The same, handing `read_back` the bytes of the file as committed, before it takes its
    // name; they count only when the write answers true.  Nothing is handed when a registered
    // test writer takes the write in place of the file.
    bool write_pof_file(const FIO_PATH& path, const PGMIO_BITFIELD* bitfield, const std::string& device_name,
                        PGMIO_SENSITIVITY_MAP* sensitivity_map, const PGMIO_PR_MASK* pr_mask,
                        const PGMIO_REGION_MASK* sp_mask, std::vector<std::string>* asm_receipt,
                        std::uint32_t compression_ratio, bool cram_from_sec, bool compress,
                        std::uint32_t asc_mode_info, const PGMIO_READ_BACK& read_back) const;

    // Reads a file of this kind for this device.  Each out pointer may be null; what is
    // handed out is new.  False after the reader's message, with nothing handed out.
    bool read_pof_file(const FIO_PATH& path, PGMIO_BITFIELD** bitfield, PGMIO_SENSITIVITY_MAP** sensitivity_map,
                       PGMIO_PR_MASK** pr_mask, PGMIO_REGION_MASK** sp_mask) const;

    const ZUR_UROICE* get_device() const { return m_device; }
    const std::string& get_kind() const { return m_kind; }
    const std::deque<std::uint16_t>& get_ptag_list() const { return m_ptag_list; }

private:
    const ZUR_UROICE* m_device;
    std::string m_kind;
    std::uint32_t m_jtag_user_code_bytes;
    std::deque<std::uint16_t> m_ptag_list;
    std::uint8_t m_tree_index;
};
