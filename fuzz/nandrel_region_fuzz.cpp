// The region driver on an in-memory flash of any block layout, any contents, any image and any
// erase range, with and without preserving and checksums: it must answer 0 (nothing fails on
// this flash) and leave every image byte programmed, every other byte of the erase range
// erased and, when preserving, every byte outside both as it was (without preserving: as it
// was, or erased); it must never erase or program outside the device or erase off a block
// start.
//
// Blocks hold whole 32-bit words, as the drivers' layouts do (they refuse other sizes).
//
// Input: a settings byte (bit 0 preserve, bit 1 checksums on the target, bit 2 unused, bits 3
// and 4: regions - 1); per region a count byte (1 to 8 blocks) and a size byte (words - 1, up
// to 64 words: small devices keep each input cheap); a contents byte (seed of the old
// contents; its low bit: blocks whose mask bit is set already hold the image); a mask byte
// (bit i: block i is erased, or holds the image); the erase start and length (16 bits each,
// big-endian, reduced into the device); then image runs: a 16-bit offset, a length byte and
// that many data bytes (short input ends the last run).
#include "flashprog.h"
#include "fuzz_input_bytes.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "memarea.h"
#include "nandrel_memory_flash.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
std::uint8_t old_byte(std::uint32_t offset, std::uint8_t seed)
{
    std::uint32_t x = (offset + 1) * 0x9E3779B1u ^ seed * 0x85EBCA6Bu;
    x ^= x >> 15;
    return static_cast<std::uint8_t>(x ^ (x >> 8));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (std::freopen("/dev/null", "w", stdout) != nullptr);
    (void)quiet;
    kivo2_set_flags(false, true, false);
    static KIVO2_PROGRAMMER_ENGINE engine;
    FUZZ_INPUT_BYTES in{data, size};
    const std::uint8_t settings = in.byte();
    const bool preserve = (settings & 1) != 0;
    const bool checksums = (settings & 2) != 0;

    std::vector<std::pair<std::uint32_t, std::uint32_t>> regions;
    const unsigned region_count = ((settings >> 3) & 3) + 1;
    for (unsigned r = 0; r < region_count; ++r) {
        const std::uint32_t count = in.byte() % 8 + 1;
        const std::uint8_t size_byte = in.byte();
        regions.emplace_back(count, (size_byte % 64 + 1u) * 4);
    }
    const std::uint8_t contents = in.byte();
    const std::uint8_t mask = in.byte();
    std::uint32_t device_size = 0;
    for (const auto& [count, bytes] : regions)
        device_size += count * bytes;
    std::uint32_t erase_start = in.word16() % (device_size + 1);
    std::uint32_t erase_length = in.word16() % (device_size - erase_start + 1);

    MEMAREA image;
    while (in.more()) {
        const std::uint32_t offset = in.word16() % device_size;
        std::uint32_t length = in.byte();
        length = std::min<std::uint32_t>({length, device_size - offset, static_cast<std::uint32_t>(in.left())});
        if (length == 0)
            continue;
        image.insert_data(offset, data + in.at, length);
        in.at += length;
    }
    // What the image holds, byte by byte (-1: nothing).
    std::vector<std::int16_t> wanted(device_size, -1);
    for (const MEMAREA::RUN& run : image)
        for (std::uint32_t i = 0; i < run.get_length(); ++i)
            wanted[run.get_address() + i] = run.get_data()[i];

    std::vector<std::uint8_t> old(device_size);
    std::uint32_t block_start = 0;
    unsigned block = 0;
    for (const auto& [count, bytes] : regions)
        for (std::uint32_t b = 0; b < count; ++b, ++block, block_start += bytes)
            for (std::uint32_t i = block_start; i < block_start + bytes; ++i) {
                old[i] = old_byte(i, contents);
                if (block < 8 && (mask >> block & 1) != 0)
                    old[i] = (contents & 1) != 0 && wanted[i] >= 0 ? static_cast<std::uint8_t>(wanted[i]) : 0xFF;
            }

    MEMORY_FLASH flash(&engine, regions, old, checksums);
    const int result = program_region(&flash, erase_start, erase_length, &image, preserve);
    if (result != 0 || flash.misused)
        __builtin_trap();
    for (std::uint32_t i = 0; i < device_size; ++i) {
        const std::uint8_t now = flash.cells[i];
        if (wanted[i] >= 0) {
            if (now != wanted[i])
                __builtin_trap();
        } else if (i >= erase_start && i - erase_start < erase_length) {
            if (now != 0xFF)
                __builtin_trap();
        } else if (now != old[i] && (preserve || now != 0xFF)) {
            __builtin_trap();
        }
    }
    return 0;
}
