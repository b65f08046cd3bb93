// Programming files as the assembler's tools read them back: the image of a POF-family file in
// file order, with the side objects it carries.
//
// Threading: one read at a time per process (the device file reader's catalogue access).
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;
class PGMIO_BITFIELD;
class PGMIO_FILE_OPTIONS;
class PGMIO_PR_DATA;
class PGMIO_PR_MASK;
class PGMIO_PRESERVATION_DATA;
class PGMIO_REGION_MASK;
class PGMIO_SENSITIVITY_MAP;
class PGMIO_SUPPORTED_FILE;

class VESSICK_EXPORT PGMIO_ASSEMBLER_SCRIBE
{
public:
    PGMIO_ASSEMBLER_SCRIBE() = delete;

    // Reads the file at `path` (no search elsewhere) through the device file reader.  True with
    // a new image in file order (its tainted flag clear, its MEAB RAM columns as the file holds
    // them), the device name written in the file and, where asked (non-null) and present, a new
    // sensitivity map, PR mask and region mask; the caller owns them.  False after the reader's
    // message.
    static bool read_pof(const FIO_PATH& path, PGMIO_BITFIELD** image, PGMIO_SENSITIVITY_MAP** map,
                         PGMIO_PR_MASK** pr_mask, PGMIO_REGION_MASK** region_mask, std::string& device_name);

    // Writes every programming file that `file_options` ask for after a compilation, beside
    // `output` (folder and base name, no extension): SOF, the device's own POF, the SEU map
    // (.smh), the MSF files of `pr_data`, the PSM files of `preservation_data` (entry 1 on), the
    // JTAG files, the configuration bitstreams with the configuration-device POF and HEX, and
    // the HPS files.  Each written file adds a line to `asm_receipt`; failures are posted
    // messages.  The call changes `image` (automatic user code, on-chip compression, programming
    // mode, PR flags and id, and its MEAB RAM columns stay mirrored once the bitstreams were
    // built) and `file_options` (regression output mode, kinds the device does not support
    // turned off, "auto" configuration device replaced).  A null image only changes the
    // options.  The device, the options and the receipt must exist; PR data with revision data
    // is a caller contract ("Not ready for this yet").
    static void write_all_files(const FIO_PATH& output, PGMIO_BITFIELD* image, const std::string& device_name,
                                PGMIO_FILE_OPTIONS* file_options, PGMIO_SENSITIVITY_MAP* sensitivity_map,
                                const PGMIO_PR_DATA* pr_data, const PGMIO_PRESERVATION_DATA* preservation_data,
                                std::vector<std::string>* asm_receipt);
    // The same from a SOF on disk (read through the device file reader; a file that cannot be
    // read writes nothing).  A non-empty `core_list` is stored in the image written.
    static void write_all_files(FIO_PATH sof_path, const std::string& device_name, std::string& core_list,
                                PGMIO_FILE_OPTIONS* file_options, std::vector<std::string>* asm_receipt);

    // The CRC-32 of the file's bytes (the routine of the sensitivity id, started at 0x80000000),
    // the file read in bounded pieces; the file must exist.  The PR-POF id of the static MSF is
    // this CRC of the bytes as written, taken while the file is written, not from the name.
    static std::uint32_t calculate_crc32_for_a_given_file(FIO_PATH path);

private:
    static bool continue_for_create_bitstream(const PGMIO_BITFIELD* image, PGMIO_FILE_OPTIONS* file_options,
                                              PGMIO_SUPPORTED_FILE* supported);
};
