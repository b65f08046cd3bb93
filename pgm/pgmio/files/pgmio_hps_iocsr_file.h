// The HPS I/O configuration file (".hiof"): the IOCSR segments of a hard processor system with
// the device name and the info word, behind PGMIO_HPS_IOCSR_WRITER (which forwards to a
// registered provider when a test has one).  Internal to the library.
//
// Layout (little-endian): 6 bytes of kind text "HIOF" (NUL-padded), u32 flags (bit 0 set), then
// packets {u16 tag, u32 length, payload}: DEVICE_NAME (2, the name and a NUL), HPS_IOCSR_INFO
// (39, the u32 info word: bits 0-3 data alignment, 4-11 IOCSR enum count, 12-19 segment count),
// one segment packet (40) per segment {u8 0, u32 index, u8 1, u32 size in bits, u8 2, u32 size
// in bytes, u8 3, u32 start index, u8 4, u32 block, u8 5, data padded with zeros to the size in
// bytes}; then the terminator: u16 tag 8, two zero bytes and the complement of the CRC-16 of
// every byte before it (the POF-family CRC).
//
// The writer commits the whole file through a temporary beside the target.  The reader bounds
// every length, size and count by the bytes the file has left and the segment count by the info
// word (at most 255), and compares the stored CRC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;
struct HPS_IOCSR_INFO;

// Writes the file; false after "Can't save or open file %1!s!" (the old file stays).  A path of
// another extension, a null record or a record whose data or byte size is short of its bits are
// internal errors.
bool pgmio_write_hps_iocsr_file(const FIO_PATH& path, const std::string& device_name,
                                const std::vector<HPS_IOCSR_INFO*>& segments, std::uint32_t info_word);

// Reads the file.  With all three outputs null: checks it and prints it to standard output.
// Otherwise the list (which must exist) receives new records and the name and info word, when
// given, the file's.  False after "Can't save or open file %1!s!" (missing, short, not an HPS
// I/O file) or "File %1!s! is corrupted"; records appended before a failure stay the caller's.
bool pgmio_read_hps_iocsr_file(const FIO_PATH& path, std::vector<HPS_IOCSR_INFO*>** segments,
                               std::string* device_name, std::uint32_t* info_word);
