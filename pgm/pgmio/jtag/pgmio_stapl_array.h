// Array literals of the STAPL writers: the hexadecimal form, the compressed "@" (or "ACA")
// form and the six-bit character encoding of compressed bytes.  Shared by the JAM writer and
// the unified engine.  Internal to vessick.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// Hexadecimal digits of bits n_bits-1 .. 0 of `data` (bit k is bit k mod 8 of byte k / 8),
// the first digit holding n_bits mod 4 bits when that is not 0; a newline after every 256 bits
// taken.  Nothing else is written.
void pgmio_stapl_write_hex_digits(std::ostream& out, const unsigned char* data, std::uint32_t n_bits);

// Writes the bits of `n_bytes` bytes six at a time as STAPL array characters, 64 to a line.
void pgmio_stapl_write_six_bit(std::ostream& out, const unsigned char* data, std::uint32_t n_bytes);

// One Boolean array declaration "BOOLEAN <name>[<n_bits>] = ...": with `compress` and at
// least 128 bytes of data, the compressed form when it is shorter than the data; with
// `compress` and fewer bytes, "$" digits ended by ";\n"; otherwise "$" digits ended by
// ";\n\n".  `compressed_mark` is "@" for the STAPL conversions and "ACA" otherwise.
// False only when the compressor's work area cannot be had (nothing is written then).
bool pgmio_stapl_write_array(std::ostream& out, const std::string& name, const unsigned char* data,
                             std::uint32_t n_bits, bool compress, std::uint32_t conversion_mode);

// pgmio_stapl_compress with the parse of an input of at least `threshold` bytes found in
// chunks of `chunk` bytes side by side (none with a chunk of 0); the output and the result are
// the same whatever the threshold and the chunk.  pgmio_stapl_compress uses its own.
unsigned pgmio_stapl_compress_chunked(const unsigned char* in, unsigned in_length, unsigned char* out,
                                      unsigned out_limit, std::uint32_t mode, std::uint32_t threshold,
                                      std::uint32_t chunk);
