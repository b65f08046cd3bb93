// A sparse byte image of the processor's 32-bit address space: runs of bytes at consecutive
// addresses, kept in address order, never overlapping and never touching (bytes stored next to
// a run join it).  Images are read from and written to S-record files.
//
// read_file reads a file as the srecord tools read it: S0 (header), S1 to S3 (data with 16-, 24-
// and 32-bit addresses), S5 and S6 (count of the data records from the file's first line on,
// those without data too, kept in 16 and 24 bits; checked when present) and S7 to S9 (end;
// optional).  Records after an end record are read as well, as those of files joined one after
// the other, with a warning naming the file and the line (one a file); nothing of a file is left
// out.  Blank lines are skipped, and so are lines that do not start with S (a lower-case "s1"
// among them), with a warning naming the first (one a file).  Data may repeat bytes that the file
// or the image already holds at their addresses.  Only a regular file is read: a pipe or a device
// is refused at once, never waited for.  A file that cannot be opened or read, or is no regular
// file, returns 2; a malformed one (a file of nothing but lines that do not start with S, an
// unknown record type, a bad hexadecimal digit, a byte count that does not match the line, a
// wrong checksum, data past 2^32, data that differs from what the same file or the image already
// holds at an address, a record count that differs from the data records read, a line longer than
// any record, refused as soon as it passes that length, more than 4096 lines that store no byte
// beyond one for each data record, data that with the image's passes
// RUNCORREL_MAX_BOARD_FLASH_BYTES of runcorrel_board.h, the most flash a board holds) returns 3: a
// file's lines and its data are bounded by what a flash can hold.  Both post an error line naming
// the file, the line and the cause, and leave the image as it was.  Running out of memory returns
// 2 with an error line naming the file; the image then keeps none of the file, or part of it when
// memory ran out as the file's data joined the image's (a caller stops at the failure).
//
// write_file writes the whole image as S0, S3 records of up to 32 bytes, the count (S5, or S6
// past 65535 records) and S7, to a temporary file beside the target that is renamed into
// place; 0, or 1 with an error line naming the file and the cause when any step failed (the
// target is then as it was; a target that is no regular file, a pipe say, is not written).  A new
// file gets mode 0666 less the umask; a file it replaces keeps its mode (through a symbolic
// link, the mode of the file the link names).  Running out of memory for the text is such a
// failed step.
//
// Threading: one image is used by one thread at a time.
#ifndef MEMAREA_H
#define MEMAREA_H

#include "kivo2oci.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class RUNCORREL_EXPORT MEMAREA
{
public:
    class RUN
    {
    public:
        std::uint32_t get_address() const { return m_address; }
        std::uint32_t get_length() const { return static_cast<std::uint32_t>(m_bytes.size()); }
        const std::uint8_t* get_data() const { return m_bytes.data(); }

    private:
        friend class MEMAREA;
        std::uint32_t m_address = 0;
        std::vector<std::uint8_t> m_bytes;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = RUN;
        using difference_type = std::ptrdiff_t;
        using pointer = const RUN*;
        using reference = const RUN&;

        const_iterator() = default;
        reference operator*() const { return m_it->second; }
        pointer operator->() const { return &m_it->second; }
        const_iterator& operator++() { ++m_it; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_it; return old; }
        const_iterator& operator--() { --m_it; return *this; }
        bool operator==(const const_iterator& other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator& other) const { return m_it != other.m_it; }

    private:
        friend class MEMAREA;
        explicit const_iterator(std::map<std::uint32_t, RUN>::const_iterator it) : m_it(it) {}
        std::map<std::uint32_t, RUN>::const_iterator m_it;
    };

    MEMAREA();
    ~MEMAREA();
    MEMAREA(const MEMAREA&) = default;
    MEMAREA& operator=(const MEMAREA&) = default;

    int read_file(const char* path);
    int write_file(const char* path) const;

    // Stores the bytes, replacing what was stored at those addresses.  False (nothing stored)
    // when they would run past 2^32 or `data` is null with a nonzero length.
    bool insert_data(std::uint32_t address, const void* data, std::uint32_t length);
    // The first run, or the part of it, that lies in [address, address + length) (the range
    // ends at 2^32 at most); false when no stored byte does.  `data` points into the image and
    // stays valid until the image changes.
    bool extract_data(std::uint32_t address, std::uint32_t length, std::uint32_t& run_address, std::uint32_t& run_length,
                      const std::uint8_t*& data) const;

    const_iterator begin() const { return const_iterator(m_runs.begin()); }
    const_iterator end() const { return const_iterator(m_runs.end()); }

private:
    struct SREC_READER;
    friend struct SREC_READER;

    std::map<std::uint32_t, RUN> m_runs;  // by address
};

#endif
