// gristowe: one-shot zlib compression of memory buffers (zlib stream format) and stream
// unpacking with an output limit.
#ifndef GRISTOWE_H
#define GRISTOWE_H

#define GRISTOWE_EXPORT __attribute__((visibility("default")))

// Results of the calls below.
enum : int
{
    ZLIB_OK = 0,
    ZLIB_BUF_ERROR = -5,   // the output room is too small
    ZLIB_DATA_ERROR = -3,  // the input is not a complete, valid zlib stream
    ZLIB_MEM_ERROR = -4,
    ZLIB_PARAM_ERROR = -2, // a null pointer or a size beyond what zlib takes
    ZLIB_SINK_ERROR = -1,  // the receiver of zlib_uncompress_stream refused a piece
};

// Compresses `source_size` bytes of `source` into `dest`, whose room is *dest_size bytes.
// On ZLIB_OK *dest_size holds the compressed length; otherwise it is 0.
GRISTOWE_EXPORT int zlib_compress(void* dest, unsigned long* dest_size, const void* source,
                                  unsigned long source_size);

// Uncompresses the zlib stream of `source_size` bytes at `source` into `dest`, whose room is
// *dest_size bytes; the output never exceeds that room. On ZLIB_OK *dest_size holds the
// uncompressed length. Data that does not fit is ZLIB_BUF_ERROR; a damaged, truncated or
// incomplete stream, or bytes after its end, is ZLIB_DATA_ERROR. On failure *dest_size is 0.
GRISTOWE_EXPORT int zlib_uncompress(void* dest, unsigned long* dest_size, const void* source,
                                    unsigned long source_size);

// Uncompresses the zlib stream of `source_size` bytes at `source` piece by piece: each piece
// of output goes to `sink` (with `context`), which answers false to stop.  At most `limit`
// bytes come out; no buffer of the output's size is made.  ZLIB_OK with *out_size (when given)
// the total length; ZLIB_BUF_ERROR when the output would pass `limit`; ZLIB_DATA_ERROR as for
// zlib_uncompress; ZLIB_SINK_ERROR when the sink refused.  Pieces handed out before a failure
// stay the sink's.
GRISTOWE_EXPORT int zlib_uncompress_stream(const void* source, unsigned long long source_size,
                                           unsigned long long limit,
                                           bool (*sink)(void* context, const void* data, unsigned long size),
                                           void* context, unsigned long long* out_size);

#endif  // GRISTOWE_H
