// The fault-injection data reader on arbitrary bytes; a load that succeeds is then queried
// across its tables.
#include "fidq_assistant.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FIDQ_ASSISTANT a("", nullptr, 0, false, 0);
    if (!a.load_bytes(data, size))
        return 0;
    const NPCF_FID* fid = a.get_fid();
    for (std::uint32_t f = 0; f <= fid->bs_frame_size && f < 64; ++f)
        if (a.valid_bs_to_img_frame(f))
            (void)a.valid_img_to_edcrc_frame(a.convert_bs_to_img_frame(f));
    for (std::uint32_t b = 0; b <= fid->edcrc_bit_size && b < 256; ++b)
        (void)(a.convert_edcrc_to_bs_bit(b, true) + a.is_cram_bit(0, b, true));
    return 0;
}
