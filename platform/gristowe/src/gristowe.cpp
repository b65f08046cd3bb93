// One-shot zlib compression of memory buffers.
#include "gristowe.h"

#include <zlib.h>

#include <climits>

int zlib_compress(void* dest, unsigned long* dest_size, const void* source, unsigned long source_size)
{
    if (dest_size == nullptr) {
        return ZLIB_PARAM_ERROR;
    }
    // dest_size is checked before this because the failure paths write through it. A null source
    // is accepted only together with a size of 0.
    if (dest == nullptr || (source == nullptr && source_size != 0)) {
        *dest_size = 0;
        return ZLIB_PARAM_ERROR;
    }
    // compress2 takes the room in this variable and replaces it with the compressed length; the
    // caller's value is set separately for each outcome.
    uLongf out = *dest_size;
    const int ret = compress2(static_cast<Bytef*>(dest), &out, static_cast<const Bytef*>(source), source_size,
                              Z_DEFAULT_COMPRESSION);
    switch (ret) {
    case Z_OK:
        *dest_size = out;
        return ZLIB_OK;
    case Z_BUF_ERROR:
        *dest_size = 0;
        return ZLIB_BUF_ERROR;
    case Z_MEM_ERROR:
        *dest_size = 0;
        return ZLIB_MEM_ERROR;
    default:
        *dest_size = 0;
        return ZLIB_PARAM_ERROR;
    }
}

// Hands the whole input and the whole room to a single inflate call, then sorts its outcome into
// the library's codes.
int zlib_uncompress(void* dest, unsigned long* dest_size, const void* source, unsigned long source_size)
{
    if (dest_size == nullptr) {
        return ZLIB_PARAM_ERROR;
    }
    // The room is saved before the caller's value is cleared, so every later failure leaves 0
    // behind.
    const unsigned long room = *dest_size;
    *dest_size = 0;
    // zlib counts input and output in unsigned int, so larger sizes would be cut short by the
    // casts below.
    if (dest == nullptr || source == nullptr || source_size > UINT_MAX || room > UINT_MAX) {
        return ZLIB_PARAM_ERROR;
    }
    z_stream zs{};
    zs.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(source));
    zs.avail_in = static_cast<uInt>(source_size);
    if (inflateInit(&zs) != Z_OK) {
        return ZLIB_MEM_ERROR;
    }
    zs.next_out = static_cast<Bytef*>(dest);
    zs.avail_out = static_cast<uInt>(room);
    const int ret = inflate(&zs, Z_FINISH);
    int result;
    if (ret == Z_STREAM_END) {
        // Bytes after the end of the stream are not part of it: the input is not what it claims.
        result = zs.avail_in == 0 ? ZLIB_OK : ZLIB_DATA_ERROR;
    } else if (ret == Z_MEM_ERROR) {
        result = ZLIB_MEM_ERROR;
    } else if (ret == Z_BUF_ERROR || ret == Z_OK) {
        // Stopped without the end: either the room is full or the input ran out.
        result = zs.avail_out == 0 ? ZLIB_BUF_ERROR : ZLIB_DATA_ERROR;
    } else {
        result = ZLIB_DATA_ERROR;
    }
    if (result == ZLIB_OK) {
        *dest_size = zs.total_out;
    }
    inflateEnd(&zs);
    return result;
}

// Feeds the input in slices and hands each filled piece to the sink, looping until the stream
// ends, the input runs out or something fails. Every exit from the loop passes through inflateEnd,
// which frees zlib's state.
int zlib_uncompress_stream(const void* source, unsigned long long source_size, unsigned long long limit,
                           bool (*sink)(void* context, const void* data, unsigned long size), void* context,
                           unsigned long long* out_size)
{
    if (out_size != nullptr) {
        *out_size = 0;
    }
    if (sink == nullptr || (source == nullptr && source_size != 0)) {
        return ZLIB_PARAM_ERROR;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        return ZLIB_MEM_ERROR;
    }
    const Bytef* in = static_cast<const Bytef*>(source);
    unsigned long long in_left = source_size;
    unsigned long long total = 0;
    Bytef piece[65536];
    int result = ZLIB_DATA_ERROR;
    for (;;) {
        // Refills only when zlib has used up the last slice. An input of 5 GiB goes in as
        // 4294967295 bytes and then 1073741825.
        if (zs.avail_in == 0 && in_left > 0) {
            const uInt step = static_cast<uInt>(in_left < UINT_MAX ? in_left : UINT_MAX);
            zs.next_in = const_cast<Bytef*>(in);
            zs.avail_in = step;
            in += step;
            in_left -= step;
        }
        // The same buffer is reused each round, so a sink must copy what it wants to keep before
        // it returns.
        zs.next_out = piece;
        zs.avail_out = sizeof piece;
        const int ret = inflate(&zs, Z_NO_FLUSH);
        const unsigned long produced = static_cast<unsigned long>(sizeof piece - zs.avail_out);
        // Z_BUF_ERROR only means that no progress was possible. With no output and no input left
        // to feed, it is let through to the check for ended input at the bottom of the loop.
        if (ret != Z_OK && ret != Z_STREAM_END && !(ret == Z_BUF_ERROR && produced == 0 && in_left == 0)) {
            result = ret == Z_MEM_ERROR ? ZLIB_MEM_ERROR : ZLIB_DATA_ERROR;
            break;
        }
        // total never passes limit, so the subtraction cannot wrap, as a sum could. With limit
        // 299999 and 262144 bytes already out, 37855 remain, and a piece of 37856 is refused
        // before the sink sees it.
        if (produced > limit - total) {
            result = ZLIB_BUF_ERROR;
            break;
        }
        total += produced;
        if (produced > 0 && !sink(context, piece, produced)) {
            result = ZLIB_SINK_ERROR;
            break;
        }
        // Tested after the sink call, because the call that reaches the end can also produce the
        // last piece.
        if (ret == Z_STREAM_END) {
            // Bytes after the end of the stream are not part of it.
            result = zs.avail_in == 0 && in_left == 0 ? ZLIB_OK : ZLIB_DATA_ERROR;
            break;
        }
        if (produced == 0 && zs.avail_in == 0 && in_left == 0) {
            // The input ended before the stream did.
            result = ZLIB_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&zs);
    if (result == ZLIB_OK && out_size != nullptr) {
        *out_size = total;
    }
    return result;
}
