// POF-family images held in memory: recognition and writing to a temporary file; the SLD data
// of an SRAM object file.
#include "pgmio_pof_image_writer.h"

#include "fio.h"
#include "gen.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_output_file.h"
#include "pgmio_ptags.h"
#include "vessick_internal_error.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// A count above this limit makes framed_size() report 0, just as a count of 0 does.
constexpr std::uint32_t MAX_PACKETS = 128;
constexpr std::uint16_t MAX_TAG = 59;

std::string pof_image_writer_lower(std::string text)
{
    gen_tolower(text);
    return text;
}

// Builds the value from the last byte down, so the first byte ends up lowest: the bytes 02 01 give
// 0x0102. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
// bits already shifted in. n must not exceed 8.
std::uint64_t le(const char* at, int n)
{
    std::uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k)
        v = v << 8 | static_cast<unsigned char>(at[k]);
    return v;
}

// The byte count of a well-framed image (header, packets, terminator), or 0.
std::uint64_t framed_size(const char* image, std::size_t size)
{
    if (size < 12)
        return 0;
    const std::uint64_t count = le(image + 8, 4);
    if (count == 0 || count > MAX_PACKETS)
        return 0;
    std::uint64_t at = 12;
    for (std::uint64_t i = 0; i + 1 < count; ++i)
    {
        if (at + 6 > size)
            return 0;
        if (le(image + at, 2) > MAX_TAG)
            return 0;
        // A packet is a 2-byte tag, a 4-byte length and the payload. As `at` is within size here
        // and a length is below 2^32, the 64-bit sum cannot wrap; the check after it restores at
        // <= size for the next round.
        at += 6 + le(image + at + 2, 4);
        if (at > size)
            return 0;
    }
    if (at + 6 > size || le(image + at, 2) != PGMIO_PTAG_TERMINATOR || le(image + at + 2, 4) != 2 || at + 8 > size)
        return 0;
    // The smallest image is the 12-byte header plus the 8-byte terminator packet, 20 bytes. Bytes
    // after the terminator are not counted, so the result can be less than size, and
    // write_pof_image() writes only the counted bytes.
    return at + 8;
}
}  // namespace

FIO_EXTENSION_TYPE PGMIO_POF_IMAGE_WRITER::get_pof_image_type(const char* image, std::size_t size)
{
    if (image == nullptr)
        return FIO_NO_EXT;
    std::size_t n = 0;
    while (n < size && n < 4 && image[n] != '\0')
        ++n;
    // Four characters, or a kind text that the image does not end, is no kind of ours.
    if (n == 4 || n == size)
        return FIO_NO_EXT;
    const std::string ext = pof_image_writer_lower("." + std::string(image, n));
    for (const FIO_EXTENSION_TYPE type : {FIO_SOF_EXT, FIO_POF_EXT, FIO_JIC_EXT})
        if (ext == pof_image_writer_lower(FIO_EXTENSION_TYPE_INFO::get_extension_string(type)))
            return type;
    return FIO_NO_EXT;
}

bool PGMIO_POF_IMAGE_WRITER::is_pof_image(const char* image, std::size_t size)
{
    return get_pof_image_type(image, size) != FIO_NO_EXT;
}

bool PGMIO_POF_IMAGE_WRITER::write_pof_image(const char** cursor, std::size_t size)
{
    if (cursor == nullptr)
        return false;
    const char* image = *cursor;
    const FIO_EXTENSION_TYPE type = get_pof_image_type(image, size);
    if (type == FIO_NO_EXT)
        return false;
    const std::uint64_t bytes = framed_size(image, size);
    if (bytes == 0)
        return false;
    // Written through the descriptor it was made with, never opened again by its name.
    GEN_TEMP_FILE temporary =
        GEN_TEMP_FILE::create(gen_get_temp_path(), "PGM", FIO_EXTENSION_TYPE_INFO::get_extension_string(type));
    if (temporary.empty() || !pgmio_write_all(temporary.descriptor(), image, std::size_t(bytes)))
        return false;
    const std::string path = temporary.release();
    // On success the caller's cursor changes from the image to a new[] path text, which the caller
    // must free with delete[]; the image itself is not freed here. After any failure above, the
    // cursor still points at the image.
    char* text = new char[path.size() + 1];
    std::memcpy(text, path.c_str(), path.size() + 1);
    *cursor = text;
    return true;
}

extern "C" bool pgmio_export_sld_data(FIO_PATH* path, unsigned* sld_data_size, std::string* sld_data)
{
    if (sld_data_size == nullptr)
        PGMIO_INTERNAL_ERROR("sld_data_size != NULL");
    if (sld_data == nullptr)
        PGMIO_INTERNAL_ERROR("sld_data_ptr != NULL");
    if (path == nullptr || "." + pof_image_writer_lower(path->extension()) != FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_SOF_EXT))
        return false;
    std::int64_t filetime = 0;
    PGMIO_BITFIELD* read = nullptr;
    const ZUR_UROICE* device = nullptr;
    if (!PGMIO_DEVICE_FILE_READER::read_file(*path, &filetime, &read, &device, FIO_PATH(), nullptr, false, nullptr,
                                             false, nullptr, false, nullptr, nullptr))
        return false;
    const std::unique_ptr<PGMIO_BITFIELD> image(read);
    *sld_data_size = image->get_sld_tag_size();
    if (*sld_data_size != 0)
    {
        // The text ends at its first NUL or at the tag size, whichever comes first: 8 bytes that
        // hold "abc", a NUL and filler give 3 characters. With a tag size of 0 the caller's string
        // keeps its old value.
        const char* data = reinterpret_cast<const char*>(image->get_sld_tag_ptr());
        *sld_data = data == nullptr ? std::string() : std::string(data, strnlen(data, *sld_data_size));
    }
    return true;
}
