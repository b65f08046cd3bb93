// Eight lanes of bits woven into one stream (bit-slice page images, the bytes of 64 frames
// at once).  Output bit i + 8 * k is bit k of lane i: each output word is an 8 x 8 bit
// transpose of one byte from every lane.
//
// The lanes' words come side by side: word w of lane i is words[8 * w + i], for w below
// `count`; the result is 64 * count bytes at `out` (words read least significant byte first).
// pgmio_weave_eight_lanes uses the processor's byte-permute and bit-matrix instructions where
// it has them (checked once) and pgmio_weave_eight_lanes_plain otherwise; both give the same
// bytes on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

void pgmio_weave_eight_lanes(unsigned char* out, const std::uint64_t* words, std::size_t count);
// 64-bit shifts and masks only: an 8 x 8 byte transpose, then an 8 x 8 bit transpose per word.
void pgmio_weave_eight_lanes_plain(unsigned char* out, const std::uint64_t* words, std::size_t count);

// The reverse for words of 32 bits: lanes[l] bit m = bit l % 8 of byte l / 8 of word m, for the
// 64 words of 4 bytes at `words` (lane l of the words side by side in one 64-bit word).
void pgmio_lanes_of_64_words32(const unsigned char* words, std::uint64_t lanes[32]);
// The same with 64-bit shifts and masks only.
void pgmio_lanes_of_64_words32_plain(const unsigned char* words, std::uint64_t lanes[32]);
