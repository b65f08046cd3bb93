// Feeds arbitrary switch texts to the frame-generator bridge's "@" list reader and to both data
// masks over a small buffer.  Input: byte 0 the data width in bits (0 to 64), then up to six
// texts separated by newlines: the range mask's size and list, the rectangle mask's column
// count, row count and list, and a mask-off switch.  The list never holds more numbers than
// the text has '@' signs, and the masks never set a bit nor touch one past the width (the
// buffer has a guard byte of ones).
#include "cfg.h"
#include "pgmio_fbgen_proxy.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint32_t width = data[0] % 65;
    std::vector<std::string> texts(6);
    std::size_t field = 0;
    for (std::size_t i = 1; i < size && field < texts.size(); ++i)
    {
        if (data[i] == '\n')
            ++field;
        else if (data[i] != 0)
            texts[field] += static_cast<char>(data[i]);
    }
    const std::vector<std::uint32_t> list = PGMIO_FBGEN_PROXY::parse_number_list(texts[1]);
    if (list.size() > static_cast<std::size_t>(std::count(texts[1].begin(), texts[1].end(), '@')))
        std::abort();

    cfg_set_value(PGMIO_FBGEN_RANGE_MASK_PREFIX "_CRAM_DATA_SIZE", texts[0].c_str());
    cfg_set_value(PGMIO_FBGEN_RANGE_MASK_PREFIX "_CRAM_DATA", texts[1].c_str());
    cfg_set_value(PGMIO_FBGEN_RANGE_MASK_PREFIX "_CRAM_MASKOFF", texts[5].c_str());
    cfg_set_value(PGMIO_FBGEN_RECT_MASK_PREFIX "_CRAM_DATA_COL_SIZE", texts[2].c_str());
    cfg_set_value(PGMIO_FBGEN_RECT_MASK_PREFIX "_CRAM_DATA_ROW_SIZE", texts[3].c_str());
    cfg_set_value(PGMIO_FBGEN_RECT_MASK_PREFIX "_CRAM_DATA", texts[4].c_str());
    cfg_set_value(PGMIO_FBGEN_RECT_MASK_PREFIX "_CRAM_MASKOFF", texts[5].c_str());

    unsigned char buffer[9];
    std::memset(buffer, 0xFF, sizeof buffer);
    for (std::size_t i = 0; i < 8 && i + 1 < size; ++i)
        buffer[i] = data[size - 1 - i];
    unsigned char before[9];
    std::memcpy(before, buffer, sizeof buffer);
    PGMIO_FBGEN_PROXY::mask_block_ranges(buffer, width, PGMIO_FBGEN_RANGE_MASK_PREFIX, "CRAM");
    PGMIO_FBGEN_PROXY::mask_block_rectangles(buffer, width, PGMIO_FBGEN_RECT_MASK_PREFIX, "CRAM");
    for (std::uint32_t k = 0; k < 72; ++k)
    {
        const bool was = (before[k / 8] >> (k % 8)) & 1u;
        const bool is = (buffer[k / 8] >> (k % 8)) & 1u;
        if ((is && !was) || (k >= width && is != was))
            std::abort();
    }
    return 0;
}
