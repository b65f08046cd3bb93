// Option-bit helpers that read a configuration image.
#ifndef NPCF_COMMON_H
#define NPCF_COMMON_H

#include <cstdint>
#include <string>

#define NORBURNE_EXPORT __attribute__((visibility("default")))

class NORBURNE_EXPORT NPCF_COMMON
{
public:
    // The MLAB RAM freeze mask of a CRAM image: a new array (delete[] by the caller) of
    // (cram_bits + 7) / 8 bytes with a bit set for every CRAM bit that must be frozen
    // because its memory block is used as RAM.
    //
    // The blocks come from the option-bit data of `pcf_name` (newholme): the argument of
    // kind NPCF_ARG_LUTRAM_INFO with selector NPCF_BLOCK_CRAM, one array
    // {mode bit, first bit, bit count} per block.  A block whose mode bit is set in the
    // image is used as RAM, and its bits first .. first + count - 1 are frozen.  Parts of
    // a block beyond the image, and arrays of another length, are ignored.  A device
    // without such data, or a null image, gives an all-zero mask.
    static unsigned char* get_mlab_ram_freeze_mask(const std::string& pcf_name, const unsigned char* cram,
                                                   std::uint64_t cram_bits);
};

#endif
