// Feeds arbitrary text to the converter's flip-list parser (the text of the switch
// "PGMIO_F2P_FLIP_BITS").  The first byte picks the geometry: 0 none (frame-generator flow),
// otherwise 1 + byte frames of 1 + (byte x 7) bits.  Every pair read is inside the int range
// and not negative, and there is never more than one pair per '('.
#include "pgmio_f2p_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint32_t n_frames = data[0] == 0 ? 0 : 1u + data[0];
    const std::uint32_t frame_bits = data[0] == 0 ? 0 : 1u + data[0] * 7u;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::pair<std::int32_t, std::int32_t>> flips;
    pgmio_f2p_parse_flip_list(text, n_frames, frame_bits, flips);
    if (flips.size() > static_cast<std::size_t>(std::count(text.begin(), text.end(), '(')))
        std::abort();
    for (const auto& [frame, bit] : flips)
        if (frame < 0 || bit < 0)
            std::abort();
    return 0;
}
