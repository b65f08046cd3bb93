// Helpers of the bitstream compression stage shared with the chain assembly.  Internal to the
// library.
#pragma once

class ZUR_UROICE;

// Whether PGMIO_F2P::compress_bitstream can compress the frames of the device: frame-generator
// devices outside the legacy flow, and the user families whose head frames it knows (44 only
// in the legacy flow).  Callers refuse other devices with a user message before compressing.
bool pgmio_f2p_can_compress(const ZUR_UROICE* device, bool legacy_flow);
