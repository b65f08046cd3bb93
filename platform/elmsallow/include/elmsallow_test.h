// Test interface of the fault-injection assistant: writes data files of its layout for a
// synthetic device.  Not for library code.
#ifndef ELMSALLOW_TEST_H
#define ELMSALLOW_TEST_H

#include "fidq_assistant.h"

#include <cstdint>
#include <string>
#include <vector>

struct ELMSALLOW_TEST_FID
{
    NPCF_FID fid;                            // counts; the tables must have these sizes
    std::vector<std::uint32_t> bs_to_img;    // bs_frame_size entries
    std::vector<std::uint32_t> img_to_edcrc; // img_frame_size entries
    std::vector<std::uint32_t> edcrc_to_bs;  // edcrc_bit_size entries
    std::vector<std::uint32_t> edcrc_to_img; // edcrc_bit_size entries
    std::vector<std::uint8_t> flags;         // edcrc_frame_size x edcrc_bit_size
};

ELMSALLOW_EXPORT std::string elmsallow_test_fid_bytes(const ELMSALLOW_TEST_FID& fid);
// Writes the data file of `pcf_name` under the device database folder (folders made as needed).
ELMSALLOW_EXPORT bool elmsallow_test_write_fid(const std::string& pcf_name, const ELMSALLOW_TEST_FID& fid);
// The HEX text of a sensitivity map image holding `id`.
ELMSALLOW_EXPORT std::string elmsallow_test_smh_text(std::uint32_t id);

#endif
