// Nibble compression for the decompression FIFO of configuration devices: runs of zero bits are
// squeezed out element by element (`pcn` bits an element, `pcn` elements a packet).  A packet is
// a `pcn`-bit header, bit k set when element k follows, then the elements whose header bit is
// set, each `pcn` bits, least significant bit first; input and output number bits least
// significant first within each byte.
//
// pgmio_nibble_compress_bitfield (input, start bit offset (a multiple of 8), out: a new image that
// the caller owns and deletes, out: the input bits of the last packet (16 in the aligned form;
// untouched for an empty input), pcn, bit alignment (0: free-running), tail choice of the aligned
// form (true: the surplus zero nibbles sent uncompressed are the last ones, false: the first),
// compress the last word (ORed with the switch pgm_last_word_pdc), short-final-packet mode):
//  - Free-running: the input bytes before the start offset are copied to the front; a final
//    remainder below 4 * pcn bits in short-final-packet mode, or of at most 16 bits when the last
//    word is not compressed, goes out raw behind a header of ones (the short form sets only the
//    header bits of the nibbles present); other packets drop their zero elements, and a regular
//    packet that runs out of input marks its missing elements present unless the short-final-
//    packet mode is on.
//  - Aligned (pcn 4 only): zero nibbles are sent uncompressed, as many as needed for the whole
//    output to end on a multiple of the alignment (a full alignment more when it already would).
//    Data with too few zero nibbles for that cannot be aligned and is not compressed.
// The result image holds the packets (the bits after the last one in its byte read 1) when they
// are shorter than the input; otherwise it is an unchanged copy of the input with the same bit
// count, which callers read as "not compressed".  Always returns true.  Broken caller contracts
// (pcn outside 3..25, an alignment not a multiple of pcn, a start offset that is not a multiple
// of 8 or is not 0 in the aligned form, a raw remainder that is not whole nibbles) are fatal
// internal errors.
//
// One pass over the input into one working buffer of twice the input's size; nothing is
// allocated per packet.  Threading: no shared state.
#pragma once

#include "vessick_export.h"

class PGMIO_BITFIELD;

VESSICK_EXPORT bool pgmio_nibble_compress_bitfield(const PGMIO_BITFIELD* input, unsigned start_bit_offset,
                                                   PGMIO_BITFIELD** result, unsigned* last_packet_bits,
                                                   unsigned pcn, unsigned n_bit_alignment, bool keep_last_zeros,
                                                   bool compress_last_word, bool short_final_packet);
