// What the unified engine asks of the bitstream generator: one device's configuration
// bitstream as a single bit vector (PGMIO_F2P::create_concatenated_bitstream, one-element
// form), as an interface that the generator registers.  Without a provider the engine reports
// "not available: PGMIO_F2P::create_concatenated_bitstream" (non-fatal) and the device gets no
// bitstream.  Internal to the library; tests register doubles.
#pragma once

class PGM_CHAIN_ELEMENT;
class PGMIO_BIT_VECTOR;

class PGMIO_CONCATENATED_BITSTREAM_SOURCE
{
public:
    virtual ~PGMIO_CONCATENATED_BITSTREAM_SOURCE() = default;
    // A new vector owned by the caller, or null; *status receives the generator's result.
    virtual PGMIO_BIT_VECTOR* create_concatenated_bitstream(PGM_CHAIN_ELEMENT* element, bool* status, bool jtag_mode,
                                                            bool create_pgm_bitstream, unsigned n_pad_bits,
                                                            int scheme) = 0;
};

// Registers the provider (null withdraws it) and returns the one it replaces.
PGMIO_CONCATENATED_BITSTREAM_SOURCE* pgmio_register_concatenated_bitstream_source(
    PGMIO_CONCATENATED_BITSTREAM_SOURCE* source);
