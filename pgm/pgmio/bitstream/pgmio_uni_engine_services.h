// The one-element form of PGMIO_F2P::create_concatenated_bitstream (one device's configuration
// bitstream as a single bit vector), as an interface a test may register in place of the
// converter's own chain assembly.  PGMIO_F2P::create_concatenated_bitstream hands its call to
// the registered provider; without one it assembles the element's chain itself.  Callers (the
// unified engine) call PGMIO_F2P, never this interface.  Internal to the library; tests register
// doubles.
//
// Threading: register before the first call and withdraw after the last.
#pragma once

#include "pgmio_pcf_enums.h"

#include <cstdint>

class PGM_CHAIN_ELEMENT;
class PGMIO_BIT_VECTOR;

class PGMIO_CONCATENATED_BITSTREAM_SOURCE
{
public:
    virtual ~PGMIO_CONCATENATED_BITSTREAM_SOURCE() = default;
    // A new vector owned by the caller, or null; *status receives the generator's result.
    virtual PGMIO_BIT_VECTOR* create_concatenated_bitstream(PGM_CHAIN_ELEMENT* element, bool* status, bool jtag_mode,
                                                            bool create_pgm_bitstream, std::uint32_t n_pad_bits,
                                                            PGMIO_CONFIG_SCHEME scheme) = 0;
};

// Registers the provider (null withdraws it) and returns the one it replaces.
PGMIO_CONCATENATED_BITSTREAM_SOURCE* pgmio_register_concatenated_bitstream_source(
    PGMIO_CONCATENATED_BITSTREAM_SOURCE* source);
