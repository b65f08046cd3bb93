// grimseyl: the POF stream library.  A transport carries the bytes of a new-format SRAM object
// file from an input stream; a file-information reader, filled from a transport, answers the
// file's header texts and numbers.
//
// File format: the tagged layout of the programmer object files with the kind "SOF": 6 bytes
// of kind text (NUL-padded), u16 version, u32 packet count, then packets (u16 tag, u32 length,
// payload), the last of which is the terminator (tag 8, length 2) holding the ones' complement
// of the CRC-16 (reflected polynomial 0x8408, register preset 0xFFFF) of every byte before it.
// All numbers little-endian.  Read here: CREATOR_ID (1), DEVICE_NAME (2), COMMENT_TEXT (3) as
// NUL-terminated texts; ICD_DEVICE_NAME2 (47) as u16 length and text, twice (name, version);
// POFID (23) and PROG_MODE (52) as u32.  Other packets are skipped.
//
// The reader distrusts the file: every length and count is bounded by the bytes the stream
// holds, the CRC is checked, and nothing follows the terminator.  A failed read leaves the
// reader empty and tells why through get_error().
//
// Threading: the factories are process-wide and stateless; a transport or reader is used by one
// thread at a time.
#ifndef GRIMSEYL_H
#define GRIMSEYL_H

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#define GRIMSEYL_EXPORT __attribute__((visibility("default")))

// Bytes of one file, read from a stream that the caller keeps alive while the transport lives.
class GRIMSEYL_EXPORT POF_ITRANSPORT
{
public:
    virtual ~POF_ITRANSPORT();
    // Exactly `size` bytes into `data`; false when the stream ended first or failed.
    virtual bool read(void* data, std::uint64_t size) = 0;
    // Bytes left in the stream.
    virtual std::uint64_t remaining() const = 0;
};

class GRIMSEYL_EXPORT POF_ITRANSPORT_FACTORY
{
public:
    virtual ~POF_ITRANSPORT_FACTORY();
    // A transport over `stream` (binary, positioned at the file's start); null when the stream
    // is not good or its size cannot be found.
    virtual std::unique_ptr<POF_ITRANSPORT> create_transport(std::istream& stream) = 0;
};

// The header of a file: texts and numbers in the order in which a caller takes them.
class GRIMSEYL_EXPORT POF_IFILE_INFO_READER
{
public:
    virtual ~POF_IFILE_INFO_READER();
    virtual std::string get_creator() const = 0;
    virtual std::string get_device_name() const = 0;
    virtual std::string get_icd_device_name() const = 0;
    virtual std::string get_icd_version() const = 0;
    virtual std::string get_comment() const = 0;
    virtual std::uint32_t get_pof_id() const = 0;
    virtual std::uint32_t get_prog_mode() const = 0;
    // Why the last read failed; empty after a good read.
    virtual std::string get_error() const = 0;
};

class GRIMSEYL_EXPORT POF_IIO_FACTORY
{
public:
    virtual ~POF_IIO_FACTORY();
    virtual std::unique_ptr<POF_IFILE_INFO_READER> create_file_info_reader() = 0;
    // Fills `reader` (one made by this factory) from the whole of `transport`; false when the
    // file is damaged, of another kind or unreadable.
    virtual bool read(POF_IFILE_INFO_READER& reader, POF_ITRANSPORT& transport) = 0;
};

// The library's factories; never null, never freed by the caller.
GRIMSEYL_EXPORT POF_ITRANSPORT_FACTORY* pof_get_transport_factory();
GRIMSEYL_EXPORT POF_IIO_FACTORY* pof_get_io_factory();

#endif  // GRIMSEYL_H
