// The device file reader behind PGMIO_DEVICE_FILE_READER::read_file (which forwards to a
// registered provider when a test has one) and the reader of new-format SRAM object files.
// Internal to the library.
//
// Every file read here is outside input: a file that is not a regular file counts as missing
// (nothing is opened that could block), every size is bounded, every failure but an
// unreadable file status posts a message.  Temporary files (compiled and unpacked byte code)
// are created exclusively and removed on every path.
#pragma once

#include <cstdint>
#include <string>

class FIO_PATH;
class PGMIO_BITFIELD;
class PGMIO_PR_MASK;
class PGMIO_REGION_MASK;
class PGMIO_SENSITIVITY_MAP;
class ZUR_UROICE;

// As PGMIO_DEVICE_FILE_READER::read_file: finds the file (at its path, beside the reference
// file, then in the current directory), reads it by its extension and hands out the image,
// the device, the device name and the file time.  On failure *image stays null or is freed.
bool pgmio_read_device_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image,
                            const ZUR_UROICE** device, const FIO_PATH& search_path, std::string* device_name,
                            bool reader_flag, PGMIO_SENSITIVITY_MAP** map, bool read_anyway, PGMIO_PR_MASK** pr_mask,
                            bool short_missing_message, PGMIO_REGION_MASK** region_mask, FIO_PATH* found_at);

// A new-format SRAM object file through the POF stream library: a new "Programmer" image with no
// data bytes and the file's creator, ICD device name and version, comment, POF id and
// programming mode.  False (nothing handed out) for a missing file (no message) or after
// "Can't open programming file %1!s! -- not valid SOF file".
bool pgmio_read_bitfield_file(const FIO_PATH& path, PGMIO_BITFIELD** image);
