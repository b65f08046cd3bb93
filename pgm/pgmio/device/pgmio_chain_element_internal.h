// Helpers shared by the chain element's source files.  Internal to the library.
#pragma once

#include <cstdint>
#include <string>

class PGM_CHILD_CHAIN_ELEMENT;
class PGMIO_BITFIELD;
class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

// Bytes of a key view: the whole view is wiped before it is released.
constexpr unsigned PGMIO_KEY_VIEW_BYTES = 4096;

// The source of an IV's two random seed words (the system's random source unless a test
// registers another); registering null goes back to the system's.  Returns the one replaced.
typedef void (*PGMIO_IV_RANDOM_SOURCE)(std::uint32_t& low, std::uint32_t& high);
PGMIO_IV_RANDOM_SOURCE pgmio_register_iv_random_source(PGMIO_IV_RANDOM_SOURCE source);

// The device's first constant set, or null when its container has none; a device without a
// container is the fatal internal error `missing_container`.
const PGMIO_PCF_FILE_INFO* pgmio_first_pcf_file_info(const ZUR_UROICE* device, const char* missing_container);

// The first constant set of a device named by a setup or a file (a flash, or the element's
// own device); null after "Device %1!s! is not supported" (with `name`) when the installation
// has no sets for it.
const PGMIO_PCF_FILE_INFO* pgmio_first_pcf_or_refuse(const ZUR_UROICE* device, const std::string& name);

// Whether the image is large enough to hold the user-code field that its device's family
// reads from it (the last 32 or 16 bits of the older CPLD families, the user-code option
// fields or bits of the constant set).  An image of a file too small for it must not reach
// the image's user-code reader, which treats a field outside the image as a broken program.
bool pgmio_user_code_fits(const ZUR_UROICE* device, const PGMIO_BITFIELD* image);

// The element's child slots are made when first written: the slot table (null until then)
// and each slot in it.  A slot never written reads as an empty one (no path, mask 0).
// `slot` is below PGM_CHAIN_ELEMENT::N_CHILD_SLOTS.
const PGM_CHILD_CHAIN_ELEMENT& pgmio_read_child_slot(const PGM_CHILD_CHAIN_ELEMENT* const* slots, unsigned slot);
PGM_CHILD_CHAIN_ELEMENT& pgmio_write_child_slot(PGM_CHILD_CHAIN_ELEMENT**& slots, unsigned slot);

inline std::string pgmio_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

inline std::string pgmio_upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

inline bool pgmio_contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Little-endian reads from a buffer the caller has bounded.
inline std::uint32_t pgmio_le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline std::uint16_t pgmio_le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
