// hobsleigh: the bitstream assembler.  create_bitstream makes, from a device's names, its
// IDCODE and the bytes of its SRAM object file, the blocks of its configuration stream in
// stream order:
//   data type 0  CMF descriptor, 8192 bytes
//   data type 3  CMF data, 4096 bytes
//   data type 1  IO main descriptor, 256 bytes
//   data type 3  IO data: the first half of the file's bytes (n / 2), then 4 CRC bytes
//   data type 2  FPGA main descriptor, 256 bytes
//   data type 3  FPGA data: the rest of the file's bytes, then 4 CRC bytes
// Every block ends with the CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, final inversion,
// stored least significant byte first) of the bytes before it.
//
// CMF descriptor: "CMFD", IDCODE, IDCODE mask (each 32-bit, least significant byte first), then
// from byte 16 the device name, the constant-set name and the family constant-set name, each
// ended by a NUL (cut so that the texts end before byte 4096).  From byte
// BITASM_CMF_POINTER_OFFSET (4096): the number of main-image pointers (32-bit) and the pointers
// (64-bit each), written by update_cmf_main_image_pointers; 0 pointers when made.
// CMF data: byte i = i mod 251, then the CRC.
// Main descriptors: "IOMD" or "FPMD", the IDCODE, the data block's byte count (without its CRC)
// and that block's CRC-32, then zeros and the descriptor's own CRC.
//
// Errors: a file that cannot be read or is larger than 256 MiB gives an empty list and the
// error "Can't read SRAM object file %1!s!/EHOBSLEIGH_READ_ERROR".
#ifndef BITASM_H
#define BITASM_H

#include <cstdint>
#include <string>
#include <vector>

#define HOBSLEIGH_EXPORT __attribute__((visibility("default")))

constexpr std::uint32_t BITASM_CMF_DESCRIPTOR_BYTES = 8192;
constexpr std::uint32_t BITASM_CMF_POINTER_OFFSET = 4096;

// One block; the receiver frees `m_data` with delete[].
struct BITASM_DATA
{
    std::uint32_t m_n_bytes = 0;
    unsigned char* m_data = nullptr;
    int m_data_type = 0;
};

class HOBSLEIGH_EXPORT BITASM_MGR
{
public:
    // A new list owned by the caller (never null; empty on failure).
    static std::vector<BITASM_DATA>* create_bitstream(const std::string& device_name, const std::string& pcf,
                                                      const std::string& family_pcf, const std::string& sof_path,
                                                      std::uint32_t idcode, std::uint32_t idcode_mask);
    // Writes the pointer count and the pointers into a CMF descriptor of at least 8192 bytes
    // and refreshes its CRC.  False (nothing written) for a null descriptor or more pointers
    // than fit before the CRC.
    static bool update_cmf_main_image_pointers(unsigned char* descriptor, const std::vector<std::uint64_t>& addresses);
};

#endif
