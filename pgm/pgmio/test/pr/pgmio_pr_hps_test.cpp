// HPS data as a PR stream: the frame split, the DRA words of each frame and the refusal of
// data the frame layout cannot carry.
#include "pgmio_pr_bits.h"

#include "msg_test.h"
#include "pgmio_pr_test_world.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pr_test;

namespace
{
// A one-device setup whose element's image holds `n_bytes` bytes of counting data.
struct PR_HPS_HPS_FIXTURE
{
    PR_FIXTURE fx{8};
    explicit PR_HPS_HPS_FIXTURE(unsigned n_bytes)
    {
        auto* image = new PGMIO_BITFIELD("test", 8ul * n_bytes);
        for (unsigned i = 0; i < n_bytes; ++i)
            image->get_base_address()[i] = static_cast<unsigned char>(i * 7 + 1);
        fx.element->set_bitfield(image);
        fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0);
    }
};

std::vector<const PGMIO_PR_INST*> data_instructions(const PGMIO_PR_BITS& bits)
{
    std::vector<const PGMIO_PR_INST*> out;
    for (const PGMIO_PR_INST& inst : bits.m_pr_inst_list)
        if (inst.m_instruction_code.code == INST_SCRUB_EXT)
            out.push_back(&inst);
    return out;
}
}  // namespace

TEST(PgmioPrHps, FrameSplitAndDraWords)
{
    struct CASE
    {
        unsigned words, n, a, l;
    } cases[] = {{100, 3, 34, 32}, {99, 3, 34, 31}, {65516, 4, 16379, 16379}, {65517, 5, 13104, 13101},
                 {16379, 3, 5459, 5461}, {32, 3, 11, 10}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.words);
        PR_HPS_HPS_FIXTURE h(4 * c.words);
        PGMIO_PR_BITS bits(h.fx.ccf.get());
        ASSERT_TRUE(bits.process_hps_data());
        const auto frames = data_instructions(bits);
        ASSERT_EQ(frames.size(), c.n);
        std::vector<std::uint32_t> words;
        std::uint32_t offset = 0;
        for (unsigned k = 0; k < c.n; ++k)
        {
            const unsigned n = k + 1 == c.n ? c.l : c.a;
            const PGMIO_PR_INST& inst = *frames[k];
            EXPECT_EQ(inst.m_frame_size, k == 0 ? FIRST : k + 1 == c.n ? LAST : REG);
            EXPECT_EQ(inst.m_frame_number, k);
            words.clear();
            inst.serialize(words);
            // code word, op word, DRA word, then the frame's data words.
            ASSERT_GE(words.size(), 3u + n);
            const std::uint32_t dra123 = (n + 3) / 4, dra0 = n - 3 * dra123;
            EXPECT_EQ(words[2], dra0 << 18 | dra123 << 4);
            const unsigned char* data = h.fx.ccf->get_device_chain(0, 0).front()->get_bitfield()->get_base_address();
            EXPECT_EQ(std::memcmp(&words[3], data + 4 * offset, 4 * n), 0);
            offset += n;
        }
        EXPECT_EQ(offset, c.words);
    }
}

TEST(PgmioPrHps, DataTheFramesCannotCarryIsRefused)
{
    // 30 and 33 words leave a last frame below 10 words; 14 bytes are not whole words.
    for (unsigned bytes : {4u * 30, 4u * 33, 14u, 0u})
    {
        SCOPED_TRACE(bytes);
        PR_HPS_HPS_FIXTURE h(bytes);
        PGMIO_PR_BITS bits(h.fx.ccf.get());
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(bits.process_hps_data());
        EXPECT_TRUE(bits.m_pr_inst_list.empty());
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_NE(capture.messages()[0].name.find("EPGMIO_FAIL_TO_GENERATE_ABIN_FILE"), std::string::npos);
    }
}
