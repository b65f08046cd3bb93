// Option-bit helpers that read a configuration image.
#include "npcf_common.h"

#include "npcf.h"

#include <algorithm>
#include <memory>
#include <vector>

unsigned char* NPCF_COMMON::get_mlab_ram_freeze_mask(const std::string& pcf_name, const unsigned char* cram,
                                                     std::uint64_t cram_bits)
{
    const std::size_t n_bytes = static_cast<std::size_t>((cram_bits + 7) / 8);
    // The parentheses zero the array, which the early returns hand back as it is and the loop only
    // ORs into.
    auto* mask = new unsigned char[n_bytes]();
    if (cram == nullptr || cram_bits == 0)
        return mask;
    std::unique_ptr<NPCF_DEVICE_INFO> info(NPCF_DATA_SERVER::torvane_get_npcf_info(pcf_name, false, false, false));
    if (!info)
        return mask;
    const NPCF_ARGUMENT* blocks =
        NPCF_MANAGER::search_argument_from_list(info->get_argument_list(), NPCF_ARG_LUTRAM_INFO, NPCF_BLOCK_CRAM);
    if (blocks == nullptr)
        return mask;
    auto bit_set = [&](std::uint64_t k) { return (cram[k / 8] >> (k % 8)) & 1u; };
    for (const std::vector<std::uint32_t>& b : blocks->get_arrays()) {
        // The order of these tests matters: the length guards b[0], and the range check keeps
        // bit_set inside the image.
        if (b.size() != 3 || b[0] >= cram_bits || !bit_set(b[0]))
            continue;
        const std::uint64_t first = b[1];
        // The sum is 64-bit, so it cannot wrap. With 32 image bits, {2, 30, 100} ends at min(130,
        // 32) = 32 and freezes bits 30 and 31.
        const std::uint64_t end = std::min<std::uint64_t>(first + b[2], cram_bits);
        for (std::uint64_t k = first; k < end; ++k)
            mask[k / 8] |= static_cast<unsigned char>(1u << (k % 8));
    }
    return mask;
}
