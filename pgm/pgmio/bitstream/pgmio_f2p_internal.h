// Helpers shared by the sources of the bitstream converter.  Internal to the library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class MSG_POST;
class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

// The device's first constant set.  A device without constant records is the fatal internal
// error "device->get_pcf_info() != NULL", an empty list of sets
// "pcf_file_info_list != NULL && !pcf_file_info_list->empty()".
const PGMIO_PCF_FILE_INFO* pgmio_f2p_first_pcf_set(const ZUR_UROICE* device);

// Whether the converter can be built for the device: a registered converter engine takes any
// device, a device of the generator flow reads its family's data, any other needs a first
// constant set.  False for a device whose sets the installation lacks.
bool pgmio_f2p_can_convert(const ZUR_UROICE* device);

// Whether the device is one of the engineering-sample dies 233, 235, 237, 238 and 240 (its
// name, upper-cased, holds "ES").
bool pgmio_f2p_is_es_device(const ZUR_UROICE* device);

// Appends the (frame, bit) items of a flip-list text: items "(%d,%d)" separated by one or more
// commas or blanks; the first item that does not match (or whose number does not fit 32 bits)
// ends the list, as does an item without a separator after it.  An item with a negative member
// becomes one random place inside n_frames x frame_bits, or is dropped when either is 0.
void pgmio_f2p_parse_flip_list(const std::string& text, std::uint32_t n_frames, std::uint32_t frame_bits,
                               std::vector<std::pair<std::int32_t, std::int32_t>>& flips);

// Posts a built message and deletes it; a null message is ignored.
void pgmio_f2p_post(MSG_POST* msg);

// The IV option map of PGMIO_F2P::get_iv: 48 rows {option, source bit, destination bit} over
// 30 options (rows of one option adjacent, destinations below 64), then a row of option 0.
struct PGMIO_IV_OPTION_MAP_ROW
{
    std::uint32_t option;
    std::uint32_t src_bit;
    std::uint32_t dst_bit;
};
constexpr unsigned PGMIO_IV_OPTION_MAP_ROWS = 48;
extern const PGMIO_IV_OPTION_MAP_ROW pgmio_iv_option_map[PGMIO_IV_OPTION_MAP_ROWS + 1];

// Whether `value` is one of `set` (family and scheme lists of the bitstream stages).
inline bool pgmio_f2p_in_set(int value, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == value)
            return true;
    return false;
}
