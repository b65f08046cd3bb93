// A fuzz input read field by field: bytes, 16-bit big-endian numbers and byte strings; past
// the end every byte reads as 0 and every string as empty, so a short input is a valid one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct FUZZ_INPUT_BYTES
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::size_t left() const { return size - at; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint32_t word16()
    {
        const std::uint32_t high = byte();
        return high << 8 | byte();
    }
    // The next `n` bytes, fewer at the end.
    std::vector<std::uint8_t> bytes(std::size_t n)
    {
        n = std::min(n, left());
        std::vector<std::uint8_t> out(data + at, data + at + n);
        at += n;
        return out;
    }
};
