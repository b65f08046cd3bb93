// A file double for the PR merges: MSF, PMSF and SOF files as small binary files holding a
// device name, an image (bytes, PR id, vertical-overlap flag) and an optional mask set.  It
// really writes and reads files, so existence checks and temporary names behave as with the
// programming-file writer.  Reading distrusts the file: any short or inconsistent length is
// refused with EPGMIO_INVALID_FILE.
#pragma once

#include "fio.h"
#include "pgmio_bitfield.h"
#include "pgmio_msg.h"
#include "pgmio_post_message.h"
#include "pgmio_pr_file_services.h"
#include "pgmio_pr_mask.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pr_files
{
typedef std::vector<unsigned char> BYTES;
// Both pointer types are to non-const members, so a set held through a const pointer needs a cast
// before a getter can be called on it, as encode does.
typedef BYTES* (PGMIO_PR_MASK::*GETTER)();
typedef void (PGMIO_PR_MASK::*SETTER)(BYTES*);

// The position in this table is also the buffer's position in the file: encode writes entry i in
// this order and decode hands what it reads there to k_setters[i]. Change both tables together, or
// a buffer comes back under another name.
inline const GETTER k_getters[9] = {
    &PGMIO_PR_MASK::get_mask_buffer_ptr,           &PGMIO_PR_MASK::get_freeze_high_buffer_ptr,
    &PGMIO_PR_MASK::get_freeze_ram_high_buffer_ptr, &PGMIO_PR_MASK::get_initialized_block_ram_ptr,
    &PGMIO_PR_MASK::get_ram_powerdown_high_buffer_ptr, &PGMIO_PR_MASK::get_eram_mask_buffer_ptr,
    &PGMIO_PR_MASK::get_lutram_high_buffer_ptr,    &PGMIO_PR_MASK::get_lutram_prev_high_buffer_ptr,
    &PGMIO_PR_MASK::get_bidir_high_buffer_ptr};
// Both users in this file pass a heap vector that they do not delete afterwards, so a setter is
// relied on to take ownership.
inline const SETTER k_setters[9] = {
    &PGMIO_PR_MASK::set_mask_buffer,           &PGMIO_PR_MASK::set_freeze_high_buffer,
    &PGMIO_PR_MASK::set_freeze_ram_high_buffer, &PGMIO_PR_MASK::set_initialized_block_ram,
    &PGMIO_PR_MASK::set_ram_powerdown_high_buffer, &PGMIO_PR_MASK::set_eram_mask_buffer,
    &PGMIO_PR_MASK::set_lutram_high_buffer,    &PGMIO_PR_MASK::set_lutram_prev_high_buffer,
    &PGMIO_PR_MASK::set_bidir_high_buffer};

// What a test puts into one file.  Buffers absent from `masks` are absent from the set.
struct PR_FILE_CONTENT
{
    std::string device = "PRDEV";
    // When false, encode never looks at image, prpof_id or overlap. When true with an empty image,
    // an image object is still made, with a size of zero bits.
    bool has_image = true;
    BYTES image;
    std::uint32_t prpof_id = 0;
    bool overlap = false;
    // True with nine empty entries still makes a mask set object, which is a different file from
    // one with no set: the reader then gets a set, not a null pointer.
    bool has_masks = true;
    // Index as in k_getters; an empty optional means absent.
    std::vector<std::unique_ptr<BYTES>> masks = std::vector<std::unique_ptr<BYTES>>(9);
};

// Writes the low byte first whatever the host's byte order, as DECODER::get32 expects: 0x0102
// becomes 02 01 00 00.
inline void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}
// The length goes before the data so that the reader can check it first. Three bytes take seven in
// the file: 03 00 00 00, then the data. A size must fit in 32 bits.
inline void put_bytes(std::string& out, const BYTES& b)
{
    put32(out, static_cast<std::uint32_t>(b.size()));
    out.append(b.begin(), b.end());
}

// Order in the file: tag, device name, image flag with the image's fields if set, mask flag with
// nine presence bytes if set, each followed by its buffer when present. decode walks the same
// order, so the two change together. For "PRDEV" with neither image nor masks the result is 4 + (4
// + 5) + 1 + 1 = 15 bytes.
inline std::string encode(const std::string& device, const PGMIO_BITFIELD* image, const PGMIO_PR_MASK* masks)
{
    std::string out = "PRF1";
    put_bytes(out, BYTES(device.begin(), device.end()));
    out.push_back(image != nullptr ? 1 : 0);
    if (image != nullptr)
    {
        put_bytes(out, BYTES(image->get_base_address(), image->get_base_address() + image->get_byte_size()));
        put32(out, image->get_prpof_id());
        out.push_back(image->get_pr_regions_vertical_overlap() ? 1 : 0);
    }
    out.push_back(masks != nullptr ? 1 : 0);
    for (int i = 0; masks != nullptr && i < 9; ++i)
    {
        // The getters are not const members; encode only reads through the pointer.
        PGMIO_PR_MASK* m = const_cast<PGMIO_PR_MASK*>(masks);
        // Entries 0 and 1 have their own presence query, and their getter is not called when it
        // says no. For i from 2 to 8 both conditions hold at once, so there a null from the getter
        // is what marks the buffer as absent.
        const bool present = (i != 0 || m->has_mask_buffer()) && (i != 1 || m->has_freeze_high_buffer());
        const BYTES* b = present ? (m->*k_getters[i])() : nullptr;
        out.push_back(b != nullptr ? 1 : 0);
        if (b != nullptr)
            put_bytes(out, *b);
    }
    return out;
}

// Builds real objects and passes them to the other overload, so files prepared by a test and files
// written by the double share one layout.
inline std::string encode(const PR_FILE_CONTENT& c)
{
    std::unique_ptr<PGMIO_BITFIELD> image;
    if (c.has_image)
    {
        // The size is given in bits: 400 bytes make 3200.
        image = std::make_unique<PGMIO_BITFIELD>("test", 8ul * c.image.size());
        // data() of an empty vector may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (!c.image.empty())
            std::memcpy(image->get_base_address(), c.image.data(), c.image.size());
        image->set_prpof_id(c.prpof_id);
        image->set_pr_regions_vertical_overlap(c.overlap);
    }
    std::unique_ptr<PGMIO_PR_MASK> masks;
    if (c.has_masks)
    {
        masks = std::make_unique<PGMIO_PR_MASK>("pr");
        // Reads entries 0 to 8 without a size check, so a test that replaces the vector must keep
        // nine entries. Each buffer is copied because the content is const and keeps its own.
        for (int i = 0; i < 9; ++i)
            if (c.masks[i] != nullptr)
                (masks.get()->*k_setters[i])(new BYTES(*c.masks[i]));
    }
    return encode(c.device, image.get(), masks.get());
}

// The whole file; empty when it cannot be read (no stream buffer: one read per chunk).
inline std::string read_bytes(const std::string& path)
{
    std::string bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    // setvbuf has to come before any other operation on the stream.
    std::setvbuf(in, nullptr, _IONBF, 0);
    char chunk[16384];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, n);
    std::fclose(in);
    return bytes;
}

// Replaces the file with exactly these bytes, in one write; false when any of it was not written.
inline bool write_bytes(const std::string& path, const std::string& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::setvbuf(out, nullptr, _IONBF, 0);
    // Nothing to write counts as success and leaves an empty file.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the stream is closed even after a short write; an error reported
    // only on closing also gives false.
    return std::fclose(out) == 0 && written;
}

// A bounded reader of the encoding.
class DECODER
{
public:
    // Keeps a reference, so the string must outlive the decoder.
    explicit DECODER(const std::string& bytes) : m_bytes(bytes) {}
    bool get8(unsigned char& v)
    {
        if (m_at >= m_bytes.size())
            return false;
        v = static_cast<unsigned char>(m_bytes[m_at++]);
        return true;
    }
    // On failure v holds only the bytes read so far and the position stays advanced; decode gives
    // up at that point and does not use either.
    bool get32(std::uint32_t& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i)
        {
            unsigned char b;
            if (!get8(b))
                return false;
            v |= std::uint32_t(b) << (8 * i);
        }
        return true;
    }
    bool get_bytes(BYTES& out)
    {
        std::uint32_t n;
        // Compares with what is left instead of adding n to the position, so no sum can overflow.
        // With 10 bytes left a length of 11 is refused before any memory is taken for it.
        if (!get32(n) || n > m_bytes.size() - m_at)
            return false;
        out.assign(m_bytes.begin() + static_cast<long>(m_at), m_bytes.begin() + static_cast<long>(m_at + n));
        m_at += n;
        return true;
    }
    bool at_end() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    // Never passes the end of the string, which keeps the subtraction in get_bytes from wrapping.
    std::size_t m_at = 0;
};

// The results count only when this returns true: a file that fails late may already have set the
// name, the image or part of the masks. A file without an image or mask set leaves that pointer as
// the caller passed it, so pass empty ones.
inline bool decode(const std::string& bytes, std::unique_ptr<PGMIO_BITFIELD>& image,
                   std::unique_ptr<PGMIO_PR_MASK>& masks, std::string& device)
{
    // A string shorter than four bytes compares unequal, so the four skips below cannot run out of
    // data.
    if (bytes.compare(0, 4, "PRF1") != 0)
        return false;
    DECODER d(bytes);
    unsigned char skip;
    for (int i = 0; i < 4; ++i)
        d.get8(skip);
    BYTES name;
    unsigned char flag;
    if (!d.get_bytes(name) || !d.get8(flag))
        return false;
    device.assign(name.begin(), name.end());
    if (flag != 0)
    {
        BYTES data;
        std::uint32_t id;
        unsigned char overlap;
        if (!d.get_bytes(data) || !d.get32(id) || !d.get8(overlap))
            return false;
        image = std::make_unique<PGMIO_BITFIELD>("test", 8ul * data.size());
        if (!data.empty())
            std::memcpy(image->get_base_address(), data.data(), data.size());
        image->set_prpof_id(id);
        image->set_pr_regions_vertical_overlap(overlap != 0);
    }
    if (!d.get8(flag))
        return false;
    if (flag != 0)
    {
        masks = std::make_unique<PGMIO_PR_MASK>("pr");
        for (int i = 0; i < 9; ++i)
        {
            unsigned char present;
            if (!d.get8(present))
                return false;
            if (present == 0)
                continue;
            // Owned here until its data are complete, so a short file frees it; only then does it
            // pass to the mask set.
            auto buffer = std::make_unique<BYTES>();
            if (!d.get_bytes(*buffer))
                return false;
            (masks.get()->*k_setters[i])(buffer.release());
        }
    }
    // Bytes left over after the last field make the file invalid too.
    return d.at_end();
}

class PR_FILE_DOUBLE final : public PGMIO_PR_FILE_SERVICES
{
public:
    // Takes over as the registered service for its lifetime and puts the earlier one back at the
    // end, so nested doubles must go away in reverse order.
    PR_FILE_DOUBLE() : m_previous(pgmio_register_pr_file_services(this)) {}
    ~PR_FILE_DOUBLE() override { pgmio_register_pr_file_services(m_previous); }
    // A copy would register the earlier service a second time when destroyed.
    PR_FILE_DOUBLE(const PR_FILE_DOUBLE&) = delete;
    PR_FILE_DOUBLE& operator=(const PR_FILE_DOUBLE&) = delete;

    // On success the caller owns what it receives, and gets null for an image or mask set the file
    // does not hold. On failure the pointers are untouched, though device_name may have changed.
    bool read(const FIO_PATH& path, PGMIO_BITFIELD** image, PGMIO_SENSITIVITY_MAP** map, PGMIO_PR_MASK** pr_mask,
              std::string& device_name) override
    {
        // A file that cannot be read gives no bytes, which do not decode.
        const std::string bytes = read_bytes(path.fullpath());
        std::unique_ptr<PGMIO_BITFIELD> read_image;
        std::unique_ptr<PGMIO_PR_MASK> read_masks;
        if (!decode(bytes, read_image, read_masks, device_name))
        {
            pgmio_post_message(msg_EPGMIO_INVALID_FILE(path.fullpath(), path.extension()));
            return false;
        }
        if (image != nullptr)
            *image = read_image.release();
        if (pr_mask != nullptr)
            *pr_mask = read_masks.release();
        if (map != nullptr)
            *map = nullptr;
        // Counts successful reads only, while writes counts every attempt.
        ++reads;
        return true;
    }
    // The sensitivity map is ignored and compression is only noted in last_compress; neither
    // changes the bytes written.
    bool write(const FIO_PATH& path, const std::string& kind, const PGMIO_BITFIELD* image,
               const std::string& device_name, PGMIO_SENSITIVITY_MAP*, const PGMIO_PR_MASK* pr_mask,
               bool compress) override
    {
        FIO_PATH target = path;
        target.set_extension(kind);
        last_compress = compress;
        ++writes;
        return write_bytes(target.fullpath(), encode(device_name, image, pr_mask));
    }

    int reads = 0;
    int writes = 0;
    bool last_compress = false;

private:
    PGMIO_PR_FILE_SERVICES* m_previous;
};

// Reads back a file the double wrote.
inline bool read_back(const std::string& path, std::unique_ptr<PGMIO_BITFIELD>& image,
                      std::unique_ptr<PGMIO_PR_MASK>& masks, std::string& device)
{
    return decode(read_bytes(path), image, masks, device);
}
}  // namespace pr_files
