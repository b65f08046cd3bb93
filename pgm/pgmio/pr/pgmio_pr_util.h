// Small helpers of the PR bitstream code: the CRC word of a PR instruction, counts of 1 bits
// and the little-endian layout of 32-bit words.
//
// Contract: words become bytes least significant byte first.  The instruction CRC is the
// reflected CRC-16 (start 0xFFFF, polynomial 0xA001) of the words' bytes without the last two,
// shifted into the upper half; with full_change_mask (the bitstream's
// "pgm_gen_full_change_mask_pr_bitstream", read once where the bitstream starts) it is
// 0xFFFF0000 whatever the words.  Threading: the functions keep no state.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

std::uint32_t pgmio_pr_calculate_crc(const std::uint32_t* words, unsigned count, bool full_change_mask);
// The same CRC of the words of `head`, then `body_count` words of `body`, then one zero word.
std::uint32_t pgmio_pr_calculate_crc(std::initializer_list<std::uint32_t> head, const std::uint32_t* body,
                                     unsigned body_count, bool full_change_mask);
unsigned pgmio_pr_count_ones(const unsigned char* data, unsigned length);
unsigned pgmio_pr_count_mask_ones(const std::vector<unsigned char>* mask);
// Null pointers ("(byte_arr != 0) && (dword_arr != 0)") and a size that is not a multiple of 4
// ("(size_in_bytes % sizeof(DWORD)) == 0") are internal errors; nothing is written then.
void pgmio_pr_dwords_to_bytes(unsigned char* bytes, const std::uint32_t* words, int size_in_bytes);
