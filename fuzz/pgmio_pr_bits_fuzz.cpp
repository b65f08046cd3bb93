// Builds the PR instruction stream of the synthetic frame-generator device from arbitrary PMSF
// masks, image bytes, counts and switches.  Byte 0 picks switches, bytes 1-8 the size of each
// of the eight masks (below 0x80: the right size; otherwise (b - 0x80) * 3 bytes), byte 9 the
// read and write counts (low and high nibble) and byte 10 the stage; the rest fills the image
// and then the masks in turn.  A build may be refused with a message; it may not stop with an
// internal error, and a refused build leaves no instruction.
#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgmio_pr_bits.h"
#include "pgmio_pr_test_world.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using namespace pr_test;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The device, its setup and the frame generator's layout are made once; each input gets a new
// element of the device.
PR_FIXTURE& fixture()
{
    static PR_FIXTURE* fx = [] {
        MSG_TEST_CAPTURE quiet;
        return new PR_FIXTURE(44);
    }();
    return *fx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 11)
        return 0;
    cfg_test_clear_overrides();
    PR_FIXTURE& fx = fixture();
    msg_test_start_capture();
    const std::uint8_t flags = data[0];
    const char* switches[] = {"pgmio_pr_dont_freeze_blocks", "pgmio_pr_dont_multipass_lutrams",
                              "pgmio_pr_only_initialize_block_rams_with_content", "pgm_gen_freeze_mask_pr_bitstream",
                              "pr_apply_min_two_w4_segments_workaround", "pgmio_pr_fail_to_write_last_frame",
                              "pgmio_pr_exclude_skip_for_cram_set"};
    for (unsigned i = 0; i < 7; ++i)
        cfg_set_on(switches[i], ((flags >> i) & 1) != 0);
    cfg_set_on("pgmio_pr_insert_dummy_care_frames", (flags & 0x80) == 0);
    cfg_set_value("pgmio_overwrite_pr_read_count", std::to_string(data[9] & 0xF).c_str());
    cfg_set_value("pgmio_overwrite_pr_write_count", std::to_string(data[9] >> 4).c_str());
    cfg_set_value("pgmio_pr_stage", std::to_string(data[10] % 12).c_str());
    {
        fx.new_element();
        std::size_t at = 11;
        const auto next = [&]() -> unsigned char { return at < size ? data[at++] : 0; };
        for (unsigned i = 0; i < k_cram_bytes; ++i)
            fx.sof()[i] = next();
        for (unsigned i = 0; i < k_eram_bytes; ++i)
            fx.eram_sof()[i] = next();
        PGMIO_PR_MASK* m = fx.masks;
        const struct
        {
            void (PGMIO_PR_MASK::*set)(std::vector<unsigned char>*);
            unsigned right;
        } masks[] = {
            {&PGMIO_PR_MASK::set_mask_buffer, k_cram_bytes},
            {&PGMIO_PR_MASK::set_freeze_high_buffer, k_cram_bytes},
            {&PGMIO_PR_MASK::set_freeze_ram_high_buffer, k_cram_bytes},
            {&PGMIO_PR_MASK::set_lutram_high_buffer, k_cram_bytes},
            {&PGMIO_PR_MASK::set_lutram_prev_high_buffer, k_cram_bytes},
            {&PGMIO_PR_MASK::set_bidir_high_buffer, k_cram_bytes},
            {&PGMIO_PR_MASK::set_eram_mask_buffer, k_eram_bytes},
            {&PGMIO_PR_MASK::set_initialized_block_ram, k_eram_bytes},
        };
        const std::uint8_t* size_byte = data + 1;
        for (const auto& mask : masks)
        {
            const unsigned n = *size_byte < 0x80 ? mask.right : (*size_byte - 0x80u) * 3;
            ++size_byte;
            auto* bytes = new std::vector<unsigned char>(n);
            for (unsigned char& b : *bytes)
                b = next();
            // Setters take the buffer and free the one they replace.
            (m->*mask.set)(bytes);
        }
        PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
        const bool built = bits.create_pr_bitstream();
        check(built == !bits.m_pr_inst_list.empty());
        if (built)
        {
            // The stream serialises whole; its data part is padded to 252-word groups.
            std::unique_ptr<PGMIO_BIT_VECTOR> bv(
                bits.create_bv_from_inst_list(bits.m_pr_inst_list.begin(), bits.m_pr_inst_list.end()));
            check(bv != nullptr && bv->get_bit_size() % 32 == 0);
        }
    }
    fx.element.reset();  // what the input made goes with it
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        check(record.kind != MSG_TEST_INTERNAL_ERROR);
    msg_test_stop_capture();
    cfg_test_clear_overrides();
    return 0;
}
