// PGMIO_PR_INTERFACE: the programming-file tools' door to partial reconfiguration.  Static
// operations only: PR bitstreams from a setup holding one PR image (through the encryption tool
// for JOSTLEMAR images with a key), HPS data encryption, PMSF input, and the merges and checks
// of MSF, PMSF and SOF files.
//
// Contract.
//   - Every operation answers true on success and false after a posted message.  The files
//     read (MSF, PMSF, PSM, SOF, HPS data) and the switches are outside input: a file without
//     the image or mask set its kind needs, masks that do not fit their image, buffers present
//     in one input only or differing device names are refused with a message, never with an
//     internal error.  A wrong chain shape of the setup (not one element on page 0, no PR mask
//     set, no key for HPS data) is a caller defect and an internal error.
//   - The setup's output file is the same on return as on entry; intermediate files are new,
//     exclusively created files in the temporary folder (or, for list merges, beside the
//     output) and are removed on every path.  Key text is wiped after use and never traced.
//   - Threading: the caller's thread; no state is kept between calls.
#pragma once

#include "fio.h"
#include "vessick_export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PGMIO_BITFIELD;
class PGMIO_CCF;
class PGMIO_PR_MASK;

class VESSICK_EXPORT PGMIO_PR_INTERFACE
{
public:
    PGMIO_PR_INTERFACE& operator=(const PGMIO_PR_INTERFACE&) { return *this; }

    static bool process_pr_commands(PGMIO_CCF* setup);
    static bool process_hps_data_encryption(PGMIO_CCF* setup, FIO_PATH data_file);
    static bool read_pmsf_file(PGMIO_CCF* setup, FIO_PATH& file, bool compress, bool dynamic_compression);
    static bool merge_pr_files(const FIO_PATH& first, const FIO_PATH& second, const FIO_PATH& output,
                               FIO_EXTENSION_TYPE kind);
    static bool merge_pr_files(const FIO_PATH* inputs, const FIO_PATH& output, FIO_EXTENSION_TYPE kind, int count);
    static bool pgmio_pr_generate_pmsf(const FIO_PATH& msf, const FIO_PATH& sof, const FIO_PATH& pmsf);
    static bool pgmio_pr_verify_invariance(const FIO_PATH& mask_file, const FIO_PATH& base_sof,
                                           const FIO_PATH& pr_sof);

private:
    friend struct PGMIO_PR_INTERFACE_TEST_ACCESS;
    typedef std::vector<unsigned char> BYTES;

    static int get_mask_size(BYTES* mask);
    static bool have_same_mask_size(BYTES* first, BYTES* second);
    static bool have_same_part_name(std::string first, std::string second);
    static std::string string_to_lowercase(std::string text);
    static bool is_static_msf(const FIO_PATH& path);
    static bool merge_byte_array(BYTES* first, BYTES* second, BYTES** merged);
    static bool merge_change_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_eram_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_freeze_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_freeze_ram_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_initialized_eram_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_lutram_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_lutram_prev_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_ram_powerdown_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_v27_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, BYTES** merged);
    static bool merge_pr_masks(PGMIO_PR_MASK* first, PGMIO_PR_MASK* second, PGMIO_PR_MASK** merged);
    static bool merge_pr_bitfields(PGMIO_PR_MASK* first_masks, PGMIO_PR_MASK* second_masks, PGMIO_BITFIELD* first,
                                   PGMIO_BITFIELD* second, PGMIO_BITFIELD** merged);
    // The merge above for a caller that gives up the first image: the same merged image and
    // result, made in the first image's memory (freed here, whatever the result).
    static bool merge_pr_bitfields_taking_first(PGMIO_PR_MASK* first_masks, PGMIO_PR_MASK* second_masks,
                                                std::unique_ptr<PGMIO_BITFIELD> first, PGMIO_BITFIELD* second,
                                                PGMIO_BITFIELD** merged);
};
