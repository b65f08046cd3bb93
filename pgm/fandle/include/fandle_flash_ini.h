// The flash-parameter file pgm_flash.ini beside the library: user-defined flash devices,
// one section per kind of flash device, and the codec of their typed parameters.
//
// File layout (little-endian, no padding):
//   0   16     magic "FANDLE_FLASH_INI" (no terminator)
//   16  4      section count N (the writer writes 3)
//   20  8 * N  per section: offset (u32), length (u32); an absent section is (0, 0)
//   ..         the bytes of the present sections, in section order, back to back
#pragma once

#include "fandle_export.h"

#include <cstdint>
#include <string>

enum FANDLE_FLASH_INI_ENUM : std::uint32_t
{
    FANDLE_FLASH_INI_SFL_FLASH = 0,
    FANDLE_FLASH_INI_HPS_SPI = 1,
    FANDLE_FLASH_INI_HPS_NAND = 2
};

constexpr std::uint32_t FANDLE_FLASH_INI_SECTION_COUNT = 3;
FANDLE_EXPORT extern const char* const FANDLE_FLASH_INI_SECTION_NAME[FANDLE_FLASH_INI_SECTION_COUNT];
FANDLE_EXPORT extern const char FANDLE_FLASH_INI_MAGIC[];

enum FANDLE_PARAM_TYPE : std::uint32_t
{
    FANDLE_PARAM_STRING = 1,  // std::string; its bytes, then a 0 byte
    FANDLE_PARAM_BOOL = 2,    // bool; one byte, non-zero is true
    FANDLE_PARAM_BYTE = 3,    // uint8_t
    FANDLE_PARAM_WORD = 4,    // uint16_t, low byte first
    FANDLE_PARAM_DWORD = 5,   // uint32_t, low byte first
    FANDLE_PARAM_QWORD = 6    // uint64_t, low byte first
};

class FANDLE_FLASH_INI
{
public:
    // A copy of one section (new[]; the caller frees it with delete[]), or null when the file
    // is missing or damaged or the section is absent. length is 0 unless a section is returned.
    FANDLE_EXPORT static unsigned char* read_flash_ini_data(FANDLE_FLASH_INI_ENUM section, std::uint32_t& length);

    // Replaces one section (length 0 with null data removes it) and rewrites the whole file
    // through a temporary file beside it. False when the section index is bad, a user row of
    // the section has an identifier or mask that matches every device, or the file could not
    // be written; the file on disk is then unchanged.
    FANDLE_EXPORT static bool write_flash_ini_data(FANDLE_FLASH_INI_ENUM section, unsigned char* data,
                                                   std::uint32_t length);

    // Decodes count parameters from buffer[position .. length) into the fields targets
    // point to; position ends after the last one. False when a parameter does not fit.
    FANDLE_EXPORT static bool assign_flash_ini_data(const unsigned char* buffer, std::uint32_t& position,
                                                    std::uint32_t length, std::uint32_t count,
                                                    const FANDLE_PARAM_TYPE* types, void** targets);

    // Encodes one parameter at position (the buffer is zero-filled beforehand) and advances
    // position by its encoded size.
    FANDLE_EXPORT static void fillup_flash_ini_data(unsigned char* buffer, std::uint32_t& position,
                                                    FANDLE_PARAM_TYPE type, void* value);

    // Adds the encoded size of one parameter to size.
    FANDLE_EXPORT static void calculate_flash_ini_data_size(std::uint32_t& size, FANDLE_PARAM_TYPE type, void* value);

    // Text of one parameter value: strings as they are, bools "True"/"False", numbers in
    // decimal or, with hex, in "0x"-prefixed hexadecimal of the type's width.
    FANDLE_EXPORT static std::string print_flash_ini_data(FANDLE_PARAM_TYPE type, bool hex, void* value);

    FANDLE_EXPORT static std::string convert_dword_to_hex_string(std::uint32_t value, std::uint32_t count,
                                                                 bool prefix);
    FANDLE_EXPORT static std::string convert_qword_to_hex_string(std::uint64_t value, std::uint32_t count,
                                                                 bool prefix);
    FANDLE_EXPORT static std::string convert_qword_to_string(std::uint64_t value);

    // Decimal text, or hexadecimal after "0x". With ok, an invalid text sets *ok false and
    // gives 0.
    FANDLE_EXPORT static std::uint64_t convert_string_to_qword(std::string text, bool no_empty, bool* ok);

    // Checks one value typed in by a user against its type and the given constraints; on
    // failure error holds the reason.
    FANDLE_EXPORT static bool convert_string_to_qword(FANDLE_PARAM_TYPE type, std::uint64_t& value, bool hex,
                                                      std::string text, bool power_of_2,
                                                      const std::uint32_t* ranges, const std::uint32_t* forbidden,
                                                      bool exponent, std::uint32_t multiple, std::string& error);

    FANDLE_EXPORT FANDLE_FLASH_INI& operator=(const FANDLE_FLASH_INI& other);
};
