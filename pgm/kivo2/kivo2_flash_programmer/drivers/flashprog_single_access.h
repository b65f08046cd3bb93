// Register access shared by the single-access routines: 32-bit little-endian words through
// traced_read and traced_write, and a bounded status poll.
#pragma once

#include <cstdint>

class KIVO2FLASH;

bool flashprog_read_word(KIVO2FLASH* session, std::uint32_t address, std::uint32_t& value);
bool flashprog_write_word(KIVO2FLASH* session, std::uint32_t address, std::uint32_t value);
// Reads the word until (value & busy) is 0: false on a failed read, a user stop or a flash that
// stays busy (kivo2_status_polls() reads); the last value read goes to `value`.
bool flashprog_wait_idle(KIVO2FLASH* session, std::uint32_t address, std::uint32_t busy, std::uint32_t& value);
