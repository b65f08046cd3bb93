// One-shot zlib compression of memory buffers.
#include "gristowe.h"

#include <zlib.h>

#include <climits>

int zlib_compress(void* dest, unsigned long* dest_size, const void* source, unsigned long source_size)
{
    if (dest_size == nullptr) {
        return ZLIB_PARAM_ERROR;
    }
    if (dest == nullptr || (source == nullptr && source_size != 0)) {
        *dest_size = 0;
        return ZLIB_PARAM_ERROR;
    }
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

int zlib_uncompress(void* dest, unsigned long* dest_size, const void* source, unsigned long source_size)
{
    if (dest_size == nullptr) {
        return ZLIB_PARAM_ERROR;
    }
    const unsigned long room = *dest_size;
    *dest_size = 0;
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
