// POF-family file images held in memory by other tools: recognised by their kind text and
// written to a temporary file; and the SLD data of an SRAM object file.
//
// An image is bounded by the byte count its holder gives: no byte at or past it is read, and
// a packet that reaches past it makes the image invalid.
//
// Threading: every function may run on any thread; distinct calls share nothing but the
// temporary folder (each temporary file is created exclusively).
#pragma once

#include "vessick_export.h"

#include <cstddef>
#include <string>

class FIO_PATH;
enum FIO_EXTENSION_TYPE : int;

class VESSICK_EXPORT PGMIO_POF_IMAGE_WRITER
{
public:
    PGMIO_POF_IMAGE_WRITER() = delete;

    // The kind of the image's kind text (the characters before its first NUL, at most three,
    // compared ignoring case with the SOF, POF and JIC extensions in that order); FIO_NO_EXT for
    // a null image, a kind text of four or more characters, or one that the image's `size`
    // bytes do not end.
    static FIO_EXTENSION_TYPE get_pof_image_type(const char* image, std::size_t size);
    static bool is_pof_image(const char* image, std::size_t size);

    // Checks the image's packet frame (at most 128 packets, tags up to 59, the last the
    // terminator of length 2, all inside `size`) and writes the bytes up to the terminator's end
    // to a new exclusive temporary file "PGM*" with the kind's extension in the temporary folder.
    // True with *cursor replaced by the file's full path (NUL-terminated, allocated with new[];
    // the caller deletes it with delete[] and removes the file).  False with *cursor unchanged
    // and no file left behind; nothing is posted.
    static bool write_pof_image(const char** cursor, std::size_t size);
};

// Reads the SRAM object file `path` and hands out its SLD data packet: true with *sld_data_size
// the packet's size and, when that is not 0, *sld_data the packet's text (up to its first NUL);
// *sld_data is untouched when there is none.  False without a message for a path of another
// kind, false after the reader's message when the file cannot be read.  Null outputs are
// internal errors.
extern "C" VESSICK_EXPORT bool pgmio_export_sld_data(FIO_PATH* path, unsigned* sld_data_size,
                                                     std::string* sld_data);
