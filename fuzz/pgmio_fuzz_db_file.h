// The file form of the programmer databases, for the fuzz targets that read them: an 8-byte
// magic, the 32-character identifier of the source table, the payload's size (u32,
// little-endian), the payload as one zlib stream, two zero bytes.  The compressor is set up
// once and reset for each file, at the fastest level unless asked for another: setting one up
// costs more than the small payloads the targets wrap.  Not thread-safe; fuzz targets run one
// input at a time.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The file into `file`, whose memory is reused; `level` is zlib's (Z_NO_COMPRESSION stores the
// payload: the reader inflates it all the same).
inline void pgmio_fuzz_db_file(std::vector<std::uint8_t>& file, const char* magic, const char* identifier,
                               const std::uint8_t* payload, std::size_t size, int level = Z_BEST_SPEED)
{
    static int stream_level = Z_BEST_SPEED;
    static z_stream* const stream = [] {
        auto* s = new z_stream();
        if (deflateInit(s, Z_BEST_SPEED) != Z_OK)
            std::abort();
        return s;
    }();
    if (deflateReset(stream) != Z_OK)
        std::abort();
    if (level != stream_level)
    {
        if (deflateParams(stream, level, Z_DEFAULT_STRATEGY) != Z_OK)
            std::abort();
        stream_level = level;
    }
    const uLong bound = deflateBound(stream, uLong(size));
    file.resize(44 + bound + 2);
    std::copy_n(magic, 8, file.begin());
    std::copy_n(identifier, 32, file.begin() + 8);
    for (int i = 0; i < 4; ++i)
        file[40 + i] = std::uint8_t(size >> (8 * i));
    stream->next_in = const_cast<Bytef*>(payload);
    stream->avail_in = uInt(size);
    stream->next_out = file.data() + 44;
    stream->avail_out = uInt(bound);
    if (deflate(stream, Z_FINISH) != Z_STREAM_END)
        std::abort();
    file.resize(44 + stream->total_out + 2);
    file[file.size() - 2] = 0;
    file[file.size() - 1] = 0;
}

inline std::vector<std::uint8_t> pgmio_fuzz_db_file(const char* magic, const char* identifier,
                                                    const std::uint8_t* payload, std::size_t size)
{
    std::vector<std::uint8_t> file;
    pgmio_fuzz_db_file(file, magic, identifier, payload, size);
    return file;
}
