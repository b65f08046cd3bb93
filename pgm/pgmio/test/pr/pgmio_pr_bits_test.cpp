// PR bitstream generator: set-up per family and switch, frame lists, emitters, the per-frame
// list builders, both build flows end to end on small synthetic devices, and the refusals of
// bad PMSF data.
#include "pgmio_pr_bits.h"

#include "asherbyl.h"
#include "cfg.h"
#include "cfg_test.h"
#include "fbgen.h"
#include "fulbecka_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_f2p.h"
#include "pgmio_options.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pr_mask.h"
#include "pgmio_pr_test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace pr_test;
typedef std::vector<std::uint32_t> WORDS;

// The device's bitstream generator: cuts the image into core frames (data after the 7 header
// words, then EDCRC and tail words) and adds one option frame that the PR build drops.
class PR_TEST_F2P final : public PGMIO_F2P_ENGINE
{
public:
    // The constructor registers this object and keeps the engine that was registered before; the
    // destructor puts that one back. Overlapping instances must therefore end in reverse order of
    // creation, or the second destructor would register an engine that is already gone.
    PR_TEST_F2P() : m_replaced(pgmio_register_f2p_engine(this)) {}
    ~PR_TEST_F2P() override { pgmio_register_f2p_engine(m_replaced); }
    void create_bitstream(const ZUR_UROICE*, const std::string&, bool, PGMIO_CONFIG_SCHEME,
                          PGM_CHAIN_ELEMENT* element) override
    {
        const PGMIO_BITFIELD* image = element->get_bitfield();
        // The option frame goes in first, so core frame f sits at list index f + 1 until the build
        // drops it. The frame numbers the F2P tests expect (3, 4 and 10) come out right only after
        // that drop.
        element->get_bv_list()->push_back(new PGMIO_BIT_VECTOR(64, true, PGMIO_OPTION_FRAME));
        for (unsigned f = 0; f < f2p_geometry().n_frames; ++f)
        {
            auto* frame = new PGMIO_BIT_VECTOR(8ul * f2p_frame_bytes(), true, PGMIO_CORE_FRAME);
            // Byte 28 is the first byte after the 7 header words of 4 bytes. The image has no such
            // gaps: frame f's data starts at f * f2p_data_bytes(), so frame 3 reads from three
            // data lengths in. The EDCRC and tail words are not filled here.
            std::memcpy(frame->get_base_address() + 28, image->get_base_address() + f * f2p_data_bytes(),
                        f2p_data_bytes());
            element->get_bv_list()->push_back(frame);
        }
    }
    // This and the option methods below report no option fields, no change and the value 0, so
    // only the core frames pushed above carry test data.
    const NPCF_DYN_DATA* option_bit_fields(const ZUR_UROICE*) override { return nullptr; }
    bool modify_fbgen_option_frame(const ZUR_UROICE*, PGMIO_BIT_VECTOR*, unsigned, unsigned char*, unsigned,
                                   std::uint32_t*) override
    {
        return false;
    }
    bool modify_fbgen_option_bytes(const ZUR_UROICE*, unsigned char*, unsigned, unsigned char*, unsigned,
                                   std::uint32_t*) override
    {
        return false;
    }
    std::uint32_t get_option_data(const ZUR_UROICE*, PGMIO_BIT_VECTOR*, PGMIO_PCF_OPTIONS_ENUM) override { return 0; }
    std::uint32_t get_pcf_option_value(const ZUR_UROICE*, PGMIO_PCF_OPTIONS_ENUM) override { return 0; }

private:
    PGMIO_F2P_ENGINE* m_replaced;
};

// Turns an instruction list into short texts that a test can compare as a whole, such as
// "CLEAR_AR", "SKIP_RIGHT 3" or "OR FIRST 3". Block instructions are left out unless with_blocks
// is set, so header, pad and tail blocks do not clutter the expected lists.
std::vector<std::string> codes_of(const std::list<PGMIO_PR_INST>& list, bool with_blocks = false)
{
    std::vector<std::string> out;
    for (const PGMIO_PR_INST& inst : list)
    {
        if (!with_blocks && inst.m_instruction_code.is_block())
            continue;
        std::string text = pgmio_pr_inst_code_name(inst.m_instruction_code.code);
        // Only address instructions that carry a value get a number: a skip shows its distance,
        // while CLEAR_AR and ASSERT_AR stay bare.
        if (inst.m_instruction_code.is_ar_instruction() && inst.m_instruction_code.has_value())
            text += " " + std::to_string(inst.m_value);
        if (inst.m_instruction_code.is_data_instruction())
        {
            // Indexed directly by m_frame_size, so the order of these names must stay that of the
            // enum; a new or moved enum value would print a wrong name or read past the array.
            static const char* sizes[] = {"NO_SIZE", "REG", "LAST", "FIRST", "SINGLE"};
            text += std::string(" ") + sizes[inst.m_frame_size] + " " + std::to_string(inst.m_frame_number);
        }
        out.push_back(text);
    }
    return out;
}

// Counts every instruction with the given code, blocks included, whatever its frame size or
// number.
std::size_t count_code(const std::list<PGMIO_PR_INST>& list, PGMIO_PR_INST_CODE code)
{
    return std::count_if(list.begin(), list.end(),
                         [code](const PGMIO_PR_INST& i) { return i.m_instruction_code.code == code; });
}

// A frame list of `n` core frames of the frame-generator layout (3 lead words, data, EDCRC and
// tail words), all bytes `fill`, with `care` frames holding one non-identity data byte.
std::deque<PGMIO_BIT_VECTOR*> frames(unsigned n, unsigned bytes, unsigned char fill,
                                     const std::vector<unsigned>& care, PGMIO_BIT_VECTOR_TYPE type = PGMIO_CORE_FRAME)
{
    std::deque<PGMIO_BIT_VECTOR*> out;
    for (unsigned i = 0; i < n; ++i)
    {
        // Each frame is allocated with new and handed out as a raw pointer. Callers put the result
        // into a frame list, either through PR_BITS_OWNED or straight into a member list of the
        // object under test.
        auto* bv = new PGMIO_BIT_VECTOR(8ul * bytes, false, type);
        std::memset(bv->get_base_address(), fill, bytes);
        out.push_back(bv);
    }
    // Byte 12 is the first data byte after 3 lead words of 4 bytes. It is assigned, not toggled,
    // so a frame named twice in `care` stays marked. Each index must be below `n`, as the deque
    // access is not checked. F2P frames have 7 header words, so the F2P tests pass no care frames
    // here and set byte 28 themselves.
    for (unsigned c : care)
        out[c]->get_base_address()[12] = static_cast<unsigned char>(fill ^ 0x10);
    return out;
}

// Moves the raw frame pointers into a frame list that lives as long as this object, so a builder
// can work on list.m_bv_list for the rest of the scope.
struct PR_BITS_OWNED
{
    PGMIO_PR_BV_LIST list;
    explicit PR_BITS_OWNED(std::deque<PGMIO_BIT_VECTOR*> frames) { list.m_bv_list = std::move(frames); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------------

TEST(PgmioPrBits, MembersByFamily)
{
    {
        // Family 44 takes the frame-generator flow: the generator and its CRAM and ERAM blocks
        // exist, while the members of the other flow stay null. Tests that poke those members must
        // pick the family to match.
        PR_FIXTURE fx(44);
        PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
        EXPECT_TRUE(bits.m_fbgen_flow);
        EXPECT_NE(bits.m_fbgen, nullptr);
        EXPECT_NE(bits.m_fbgen_cram_block, nullptr);
        EXPECT_NE(bits.m_fbgen_eram_block, nullptr);
        EXPECT_EQ(bits.m_f2p, nullptr);
        EXPECT_EQ(bits.m_sof_element, nullptr);
        EXPECT_EQ(bits.m_eram_frame_sets, nullptr);
        EXPECT_EQ(bits.m_frame_lead_dwords, 3u);
        EXPECT_EQ(bits.m_eram_lead_dwords, 2u);
        EXPECT_EQ(bits.m_read_count, 2u);
        EXPECT_EQ(bits.m_write_count, 3u);
        EXPECT_FALSE(bits.m_compress_friendly);
        EXPECT_TRUE(bits.m_write_ram_contents);
        EXPECT_FALSE(bits.m_use_double_pr);  // the two-phase switch is forced on
        EXPECT_TRUE(bits.m_pr_insert_dummy_care_frames);
        // The constructor talks to the generator in this fixed order: create it, set the family
        // PCF, set the PCF, then initialize. The comparison is on the whole log, so an added,
        // missing or swapped call fails the test.
        EXPECT_EQ(fulbecka_test_call_log(),
                  (std::vector<std::string>{"0:create_generator", "0:set_family_pcf test", "0:set_pcf test",
                                            "0:initialize 1 0 1"}));
    }
    {
        // Family 51 takes the other flow, which uses the device's bitstream generator. It needs no
        // frame generator, but one chain element for each mask it turns into frames.
        PR_FIXTURE fx(51);
        PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
        EXPECT_FALSE(bits.m_fbgen_flow);
        EXPECT_EQ(bits.m_fbgen, nullptr);
        EXPECT_NE(bits.m_f2p, nullptr);
        for (PGM_CHAIN_ELEMENT* e : {bits.m_sof_element, bits.m_change_element, bits.m_freeze_element,
                                     bits.m_freeze_m20k_element, bits.m_lutram_element, bits.m_eram_element,
                                     bits.m_initialized_eram_element, bits.m_ram_powerdown_element})
            EXPECT_NE(e, nullptr);
        ASSERT_NE(bits.m_eram_frame_sets, nullptr);
        EXPECT_EQ(bits.m_n_frames, f2p_geometry().n_frames);
        // The member is signed and the geometry value is not, hence the cast for the comparison.
        EXPECT_EQ(bits.m_parallel_frame_size, int(f2p_geometry().parallel_frame_size));
        EXPECT_EQ(bits.m_core_frame_extra_dwords, 6u);
        EXPECT_EQ(bits.m_pr_skip_ar_workaround_additional_skip, 2);
        EXPECT_TRUE(bits.m_compress_friendly);
        EXPECT_FALSE(bits.m_write_ram_contents);
        EXPECT_TRUE(bits.m_pr_dont_wake_memory_arrays);  // forced when RAM contents are not written
        // The MLAB mode mask has one byte for each byte of the image, so both can be walked with
        // the same index.
        EXPECT_EQ(bits.m_mlab_mode_mask->size(), fx.element->get_bitfield()->get_byte_size());
    }
}

// Each block builds a fresh fixture and sets its switches before PGMIO_PR_BITS is constructed,
// because the constructor turns them into members. Overrides are global to the process, so a block
// that sets some clears them at its end.
TEST(PgmioPrBits, SwitchesAndSetupSteerMembers)
{
    {
        PR_FIXTURE fx(8);
        // Asking for block memory contents also turns on the double PR in this family, since RAM
        // contents and core changes then go in separate passes. The scrub block below makes the
        // same request and still gets a single pass.
        fx.ccf->set_write_block_memory_contents(true);
        cfg_set_on("pgmio_pr_dont_skip_ram_contents", false);
        cfg_set_value("pgmio_overwrite_prpof_id", "77");
        // The ID message is posted by the constructor, so the capture has to exist before the
        // object does.
        MSG_TEST_CAPTURE capture;
        PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
        EXPECT_TRUE(bits.m_write_ram_contents);
        EXPECT_TRUE(bits.m_use_double_pr);
        EXPECT_EQ(bits.m_prpof_id, 77u);
        bool posted = false;
        for (const MSG_TEST_RECORD& r : capture.messages())
            posted = posted || r.text.find("The PR bitstream ID is 77") != std::string::npos;
        EXPECT_TRUE(posted);
        cfg_test_clear_overrides();
    }
    {
        PR_FIXTURE fx(8);
        // Scrub wins over the request for RAM contents: m_use_double_pr stays off although the
        // setting that turned it on in the block above is given here too.
        fx.ccf->set_use_scrub(true);
        fx.ccf->set_write_block_memory_contents(true);
        PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
        EXPECT_TRUE(bits.m_use_scrub);
        EXPECT_FALSE(bits.m_use_double_pr);
    }
    {
        // Inject masks: one bit each; a bit number beyond the mask sets nothing.
        PR_FIXTURE fx(44);
        // Mask bit 9 falls in byte 9 / 8 = 1 at bit 9 % 8 = 1, which gives the value 0x02 in
        // change[1]. Bit 100000 lies past the end of the mask, so the freeze mask stays all zero
        // instead of being written out of bounds.
        cfg_set_on("pgmio_pr_inject");
        cfg_set_value("pgmio_pr_inject_mask", "9");
        cfg_set_value("pgmio_pr_inject_freeze", "100000");
        PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
        BYTES change(k_cram_bytes, 0), freeze(k_cram_bytes, 0);
        change[1] = 0x02;
        EXPECT_EQ(*bits.get_change_mask(), change);
        EXPECT_EQ(*bits.get_non_m20k_freeze_mask(), freeze);
        cfg_test_clear_overrides();
    }
}

// The constructor that takes only the chain serves callers with no images to build from: it picks
// the flow and the read and write counts from the one device, but creates no frame generator.
TEST(PgmioPrBits, OneDeviceChainConstructor)
{
    PR_FIXTURE fx(44);
    // release() gives the element up to the chain, so the fixture no longer holds it and
    // fx.element is null from here on.
    ASSERT_TRUE(fx.ccf->add_chain_element(fx.element.release(), 0, 0, 0));
    PGMIO_PR_BITS bits(fx.ccf.get());
    EXPECT_TRUE(bits.m_fbgen_flow);
    EXPECT_EQ(bits.m_fbgen, nullptr);
    EXPECT_EQ(bits.m_read_count, 2u);
    EXPECT_EQ(bits.m_write_count, 3u);
    EXPECT_TRUE(bits.m_pr_debug_encryption);

    PR_FIXTURE two(44);
    PGM_CHAIN_ELEMENT* second = new PGM_CHAIN_ELEMENT(two.device);
    ASSERT_TRUE(two.ccf->add_chain_element(two.element.release(), 0, 0, 0));
    ASSERT_TRUE(two.ccf->add_chain_element(second, 1, 0, 0));
    // A chain of two devices is ambiguous for this constructor, so it stops with an internal error
    // instead of silently taking the first device.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_PR_BITS bad(two.ccf.get()), "chain.size() == 1", "PGMIO");
}

// Each location gives a first frame, a frame count, and the offset and count of its ERAM frames.
// The first one covers 100..109 with ERAM at offset 4 for 3 frames: 104..106 are ERAM and the rest
// of the range is CRAM.
TEST(PgmioPrBits, EramFrameSets)
{
    const PGMIO_ERAM_LOCATIONS locations[] = {
        PGMIO_ERAM_LOCATIONS(100, 0, 0, 0, 10, 0, 0, 0, 4, 3, true, PGMIO_MEMORY_TYPE_ENUM(1)),
        PGMIO_ERAM_LOCATIONS(200, 0, 0, 0, 4, 0, 0, 0, 1, 2, true, PGMIO_PCF_LUTRAM),
        PGMIO_ERAM_LOCATIONS(300, 0, 0, 0, 4, 0, 0, 0, 0, 2, true, PGMIO_MEMORY_TYPE_ENUM(2)),
        PGMIO_ERAM_LOCATIONS(400, 0, 0, 0, 4, 0, 0, 0, 0, 0, true, PGMIO_MEMORY_TYPE_ENUM(1)),  // no ERAM frames
        PGMIO_ERAM_LOCATIONS(500, 0, 0, 0, 4, 0, 0, 0, 0, 2, true, PGMIO_MEMORY_TYPE_ENUM(1)),
    };
    // Set up before the frame sets are built, because the report about the empty location comes
    // from their constructor.
    MSG_TEST_CAPTURE capture;
    PGMIO_PR_ERAM_FRAME_SETS sets(locations, 5);
    using SET = std::unordered_set<unsigned>;
    // Only the location of memory type 1 adds frames here. The one of type 2 at 300 adds nothing
    // to any set, and the one at 500 is never reached.
    EXPECT_EQ(sets.m_m20k_eram_frames, (SET{104, 105, 106}));
    EXPECT_EQ(sets.m_m20k_cram_frames, (SET{100, 101, 102, 103, 107, 108, 109}));
    EXPECT_EQ(sets.m_lutram_frames, (SET{201, 202}));
    // The two frames that follow an ERAM range are kept: 107 and 108 after 106, and 203 and 204
    // after 202. The second pair shows that they are not cut off at the location's end, since that
    // location covers only 200..203.
    EXPECT_EQ(sets.m_after_eram_frames, (SET{107, 108, 203, 204}));  // stops at the empty location
    // With an ERAM count of 0 the last ERAM frame would lie before the first. That is reported as
    // a message and ends the walk without raising a fatal error, which is why frame 500 appears
    // nowhere.
    bool reported = false;
    for (const MSG_TEST_RECORD& r : capture.messages())
        reported = reported || r.text == "eram_end >= eram_start";
    EXPECT_TRUE(reported);
}

// The same list is carried through the steps: 0x0F AND itself is 0x0F, OR 0x3C gives 0x3F, and AND
// 0xC3 leaves 0x03. Different frames and byte positions are read so that a loop which stops early
// is noticed.
TEST(PgmioPrBits, FrameListOperations)
{
    PR_BITS_OWNED a(frames(3, 8, 0x0F, {}));
    PR_BITS_OWNED b(frames(3, 8, 0x3C, {}));
    // A list may be its own operand; the result must not depend on whether both sides are the same
    // memory.
    a.list.bitwise_op(&a.list, BITWISE_AND);
    EXPECT_EQ(a.list.m_bv_list[0]->get_base_address()[0], 0x0F);
    a.list.bitwise_op(&b.list, BITWISE_OR);
    EXPECT_EQ(a.list.m_bv_list[2]->get_base_address()[7], 0x3F);
    // bitwise_not returns a new list and leaves its source alone, as the check of b below confirms
    // with 0x3C still in place.
    PGMIO_PR_BV_LIST inverted = b.list.bitwise_not();
    EXPECT_EQ(inverted.m_bv_list[1]->get_base_address()[3], 0xC3);
    EXPECT_EQ(b.list.m_bv_list[1]->get_base_address()[3], 0x3C);
    a.list.bitwise_op(&inverted, BITWISE_AND);
    EXPECT_EQ(a.list.m_bv_list[0]->get_base_address()[5], 0x03);
    PR_BITS_OWNED four(frames(4, 8, 0, {}));
    // Lists are combined frame by frame, so unequal lengths are a programming error and raise a
    // fatal internal error, as does the enum's end marker used as an operation.
    EXPECT_FATAL_INTERNAL_ERROR(a.list.bitwise_op(&four.list, BITWISE_OR), "m_bv_list.size() == rhs.m_bv_list.size()",
                                "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(a.list.bitwise_op(&b.list, NUM_BITWISE_OPS), "op < NUM_BITWISE_OPS", "PGMIO");
}

// ---------------------------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------------------------

TEST(PgmioPrBits, DynamicPadFillsToMultipleOf252)
{
    PR_FIXTURE fx(44);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    // Each pair is the word count before padding and the pad expected. The pad is at least 504
    // words and then grows to the next multiple of 252: 1000 + 504 = 1504 rounds up to 1512, so
    // the pad is 512, while 756 + 504 = 1260 is already 5 * 252.
    for (const auto& c : {std::pair<unsigned, unsigned>{1000, 512}, {756, 504}})
    {
        SCOPED_TRACE(c.first);
        bits.m_pr_inst_list.clear();
        // Header blocks are in the list but not in its dword count, which is why `words` can start
        // at 0 and still match the count asserted below.
        bits.add_pr_header_blocks();
        // ERAM_WRITE_LAST is 21 words; fill up with skips of known size.
        unsigned words = 0;
        // The loop must not leave 1 or 2 words over, because the closing skip needs at least 3.
        // With 22 or 23 words to go it therefore stops and lets the skip cover them all.
        while (words + 21 <= c.first && c.first - words != 22 && c.first - words != 23)
        {
            bits.add_eram_write_last();
            words += 21;
        }
        // A skip of n adds n + 3 words here. For 1000, 47 writes make 987 words, 13 are left, and
        // a skip of 10 fills them exactly; for 756, 36 writes fit and no skip is needed.
        if (c.first > words)
            bits.add_skip(c.first - words - 3, SKIP_DIR_DOWN);
        ASSERT_EQ(bits.get_inst_list_dword_count(), c.first);
        bits.add_dynamic_pad_and_tail_blocks();
        const PGMIO_PR_INST* pad7 = nullptr;
        const PGMIO_PR_INST* dynamic = nullptr;
        for (const PGMIO_PR_INST& i : bits.m_pr_inst_list)
        {
            if (i.m_instruction_code.code == INST_PAD_7)
                pad7 = &i;
            if (i.m_instruction_code.code == INST_DYNAMIC_PAD)
                dynamic = &i;
        }
        ASSERT_NE(pad7, nullptr);
        ASSERT_NE(dynamic, nullptr);
        EXPECT_EQ(dynamic->m_pr_body.size(), c.second);
        // The first body word of PAD_7 holds the padded total, not the pad length: 1512 for the
        // first pair and 1260 for the second.
        EXPECT_EQ(pad7->m_pr_body[0], c.first + c.second);
        EXPECT_EQ(codes_of(bits.m_pr_inst_list, true).back(), "SYNC_11");
    }
}

// The filler count depends on both switches together. Compression raises it only when encryption
// is on (36 against 10); without encryption it is 4 either way.
TEST(PgmioPrBits, PrDoneFillersFollowEncryptionAndCompression)
{
    PR_FIXTURE fx(8);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    const struct
    {
        bool encrypt, compress;
        std::size_t fillers;
    } rows[] = {{true, true, 36}, {true, false, 10}, {false, true, 4}, {false, false, 4}};
    for (const auto& r : rows)
    {
        // The members are set directly, so one object serves all four rows without going through
        // the settings that normally decide them.
        bits.m_use_encryption = r.encrypt;
        bits.m_use_compression = r.compress;
        bits.m_pr_inst_list.clear();
        bits.add_pr_done();
        EXPECT_EQ(bits.m_pr_inst_list.back().m_pr_body.size(), r.fillers);
    }
}

// Each create_ method starts the instruction list afresh, returns a new bit vector that the caller
// owns, and leaves its instructions in m_pr_inst_list. That is why the list can be inspected after
// each call and holds only that call's instructions. The entry points of the wrong flow raise an
// internal error.
TEST(PgmioPrBits, EntryPointsByFlow)
{
    PR_FIXTURE fbgen(44);
    PGMIO_PR_BITS g(fbgen.element.get(), fbgen.ccf.get());
    std::unique_ptr<PGMIO_BIT_VECTOR> load(g.create_load_first_frame_bv());
    ASSERT_EQ(load->get_bit_size(), 8u * 4 * 5);  // code, value, CRC, two zero words
    std::uint32_t value;
    std::memcpy(&value, load->get_base_address() + 4, 4);
    // The value word is packed from two halves, 688 in the upper 16 bits and 2 in the lower, which
    // makes 0x02B00002.
    EXPECT_EQ(value, 688u << 16 | 2);
    EXPECT_EQ(load->get_type(), PGMIO_GENERAL_BV_FRAME);
    std::unique_ptr<PGMIO_BIT_VECTOR> header(g.create_header_data_bv());
    EXPECT_EQ(header->get_bit_size(), 8u * 4 * (32 + 33 + 1));
    g.m_prpof_id = 5;
    g.m_use_encryption = true;
    std::unique_ptr<PGMIO_BIT_VECTOR> bottom(g.create_header_bottom_data_bv());
    EXPECT_EQ(g.m_pr_inst_list.size(), 7u);
    // The PR bitstream ID travels as the filler of the sixth instruction, so the position in the
    // list matters here.
    EXPECT_EQ(std::next(g.m_pr_inst_list.begin(), 5)->m_filler, 5u);  // the id even when encrypted
    std::unique_ptr<PGMIO_BIT_VECTOR> tail(g.create_tail_data_bv());
    // The two flows close differently: the frame generator's stream ends with the CRAM and ERAM
    // done instructions, the other one with a single PR_DONE after WRITE_LAST.
    EXPECT_EQ(codes_of(g.m_pr_inst_list),
              (std::vector<std::string>{"WRITE_LAST", "CLEAR_AR", "CRAM_CONFIG_DONE", "ERAM_CONFIG_DONE"}));
    EXPECT_FATAL_INTERNAL_ERROR(g.create_f2p_header_data_bv(), "m_fbgen_flow != true", "PGMIO");

    PR_FIXTURE f2p(9);
    PGMIO_PR_BITS o(f2p.element.get(), f2p.ccf.get());
    std::unique_ptr<PGMIO_BIT_VECTOR> first(o.create_load_first_frame_bv());
    EXPECT_EQ(codes_of(o.m_pr_inst_list), (std::vector<std::string>{"LOAD_FIRST"}));
    EXPECT_EQ(o.m_pr_inst_list.front().m_pr_body.size(), f2p_geometry().parallel_frame_size + 7);
    std::unique_ptr<PGMIO_BIT_VECTOR> f2p_tail(o.create_tail_data_bv());
    EXPECT_EQ(codes_of(o.m_pr_inst_list), (std::vector<std::string>{"WRITE_LAST", "PR_DONE"}));
    std::unique_ptr<PGMIO_BIT_VECTOR> f2p_header(o.create_f2p_header_data_bv());
    EXPECT_EQ(codes_of(o.m_pr_inst_list), (std::vector<std::string>{"CLEAR_AR", "ASSERT_AR"}));
    EXPECT_FATAL_INTERNAL_ERROR(o.create_header_data_bv(), "m_fbgen_flow == true", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(o.create_header_mode_data_bv(false, true), "m_fbgen_flow == true", "PGMIO");
}

// A frame can be left out when its data changes nothing: all ones for AND, all zeros for OR. Only
// bytes 12..23 of the 32 count, so the rows flip one bit on each side of both borders: 11 and 24
// do not matter, 12 and 23 do.
TEST(PgmioPrBits, SkippableFramesIgnoreLeadAndEdcrcBytes)
{
    PR_FIXTURE fx(44);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    // 3 lead words, data bytes 12..23, EDCRC 24..27, tail 28..31.
    const struct
    {
        unsigned char fill;
        int inst;
        int poke;  // byte changed, -1 none
        bool skippable;
    } rows[] = {{0xFF, INST_AND, -1, true}, {0x00, INST_OR, -1, true},   {0xFF, INST_OR, -1, false},
                {0xFF, INST_AND, 11, true}, {0xFF, INST_AND, 24, true},  {0xFF, INST_AND, 31, true},
                {0xFF, INST_AND, 12, false}, {0x00, INST_OR, 23, false}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.poke);
        PR_BITS_OWNED f(frames(1, 32, r.fill, {}));
        // One flipped bit is enough to break the identity value in a data byte, so this also shows
        // that the test is on bits and not on most of the frame.
        if (r.poke >= 0)
            f.list.m_bv_list[0]->get_base_address()[r.poke] ^= 0x01;
        EXPECT_EQ(bits.is_frame_skippable(f.list.m_bv_list[0], r.inst), r.skippable);
    }
    PR_BITS_OWNED f(frames(1, 32, 0, {}));
    // SCRUB overwrites whole frames and has no identity value, so asking whether such a frame can
    // be skipped is an internal error.
    EXPECT_FATAL_INTERNAL_ERROR(bits.is_frame_skippable(f.list.m_bv_list[0], INST_SCRUB), "and_or != INST_SCRUB",
                                "PGMIO");
}

// AND with a pattern equals AND_NOT with its inverse, and the inverse of a pattern that is mostly
// ones is mostly zeros, which compresses better. The switch needs a strict majority of ones:
// exactly half keeps AND, one more 0xFF byte turns it into AND_NOT.
TEST(PgmioPrBits, CompressFriendlyAndChoosesAndNotWhenOnesDominate)
{
    PR_FIXTURE fx(8);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    const unsigned B = f2p_frame_bytes(), data = f2p_data_bytes();
    const struct
    {
        unsigned n_ff;  // data bytes 0xFF, the rest 0x00
        PGMIO_PR_INST_CODE code;
    } rows[] = {{data, INST_AND_NOT}, {data / 2, INST_AND}, {data / 2 + 1, INST_AND_NOT}, {0, INST_AND}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.n_ff);
        PR_BITS_OWNED f(frames(1, B, 0, {}));
        // Data starts at byte 28, after the 7 header words, so the header takes no part in the
        // count of ones.
        std::memset(f.list.m_bv_list[0]->get_base_address() + 28, 0xFF, r.n_ff);
        bits.m_pr_inst_list.clear();
        bits.do_f2p_data_instruction(f.list.m_bv_list[0], SINGLE, INST_AND, 4);
        const PGMIO_PR_INST& inst = bits.m_pr_inst_list.back();
        EXPECT_EQ(inst.m_instruction_code.code, r.code);
        // Body: 6 extra words, data, EDCRC position (zero for AND and OR).
        ASSERT_EQ(inst.m_pr_body.size(), 6 + data / 4 + 1);
        // AND_NOT carries inverted data, so a leading 0xFF byte appears as 0x00 in the body, while
        // AND passes it on unchanged. Body word 6 is the first data word because only 6 of the 7
        // header words are kept.
        const unsigned char expected_first = r.code == INST_AND_NOT ? (r.n_ff > 0 ? 0x00 : 0xFF) : (r.n_ff > 0 ? 0xFF : 0);
        EXPECT_EQ(inst.m_pr_body[6] & 0xFF, expected_first);
        EXPECT_EQ(inst.m_pr_body.back(), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Per-frame list builders
// ---------------------------------------------------------------------------------------------

TEST(PgmioPrBits, F2pListForCareFrames3459Of12)
{
    PR_FIXTURE fx(8);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    PR_BITS_OWNED f(frames(12, f2p_frame_bytes(), 0, {}));
    // With OR, any 1 bit in the data makes a frame a care frame. Frames 3, 4 and 5 form one run
    // and 9 a run of its own, which is written as SINGLE.
    for (unsigned c : {3u, 4u, 5u, 9u})
        f.list.m_bv_list[c]->get_base_address()[28] = 1;
    bits.build_f2p_inst_list(f.list.m_bv_list, {}, INST_OR);
    // The first skip counts from frame 0, the second from the last frame written: 9 - 5 = 4.
    // Frames 10 and 11 after the last run need no skip.
    EXPECT_EQ(codes_of(bits.m_pr_inst_list),
              (std::vector<std::string>{"CLEAR_AR", "ASSERT_AR", "SKIP_RIGHT 3", "LOAD_FIRST", "OR FIRST 3", "OR REG 4",
                                        "OR LAST 5", "WRITE_LAST", "SKIP_RIGHT 4", "LOAD_FIRST", "OR SINGLE 9",
                                        "WRITE_LAST"}));
    // No care frame: nothing at all.
    bits.m_pr_inst_list.clear();
    PR_BITS_OWNED none(frames(12, f2p_frame_bytes(), 0, {}));
    bits.build_f2p_inst_list(none.list.m_bv_list, {}, INST_OR);
    EXPECT_TRUE(bits.m_pr_inst_list.empty());
}

// Covers two corrections of the start of a run. Both depend on the frame sets in
// m_eram_frame_sets, so the frame numbers used here are tied to the fixture's RAM locations or to
// the set replaced below.
TEST(PgmioPrBits, F2pSkipWorkaroundAndLutramBackOff)
{
    PR_FIXTURE fx(8);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    // Frame 64 follows the ERAM frames 62..63 of the fixture's block-RAM location.
    PR_BITS_OWNED f(frames(70, f2p_frame_bytes(), 0, {}));
    f.list.m_bv_list[64]->get_base_address()[28] = 1;
    bits.build_f2p_inst_list(f.list.m_bv_list, {}, INST_OR);
    // For a run that starts just after ERAM frames, the skip overshoots by 2 and comes back: 64 +
    // 2 = 66 to the right, then 2 to the left, which again lands on 64.
    EXPECT_EQ(codes_of(bits.m_pr_inst_list),
              (std::vector<std::string>{"CLEAR_AR", "ASSERT_AR", "SKIP_RIGHT 66", "SKIP_LEFT 2", "LOAD_FIRST",
                                        "OR SINGLE 64", "WRITE_LAST"}));

    // The run starts on LUTRAM frame 3 after LUTRAM frames 0..2: the back-off takes the whole
    // skip, no skip is written and the run starts at frame 0; frames after a LUTRAM frame join.
    bits.m_eram_frame_sets->m_lutram_frames = {0, 1, 2, 3};
    bits.m_pr_inst_list.clear();
    PR_BITS_OWNED g(frames(10, f2p_frame_bytes(), 0, {}));
    g.list.m_bv_list[3]->get_base_address()[28] = 1;
    bits.build_f2p_inst_list(g.list.m_bv_list, {}, INST_OR);
    // Backing off by 3 from frame 3 makes the skip 0, so it is dropped. Frames 4 and 5, the two
    // after LUTRAM frame 3, are added at the other end, which makes one run of 0..5 out of a
    // single care frame.
    EXPECT_EQ(codes_of(bits.m_pr_inst_list),
              (std::vector<std::string>{"CLEAR_AR", "ASSERT_AR", "LOAD_FIRST", "OR FIRST 0", "OR REG 1", "OR REG 2",
                                        "OR REG 3", "OR REG 4", "OR LAST 5", "WRITE_LAST"}));
}

namespace
{
// A generator-flow object whose frame lists the test hands in directly.
struct FBGEN_LISTS
{
    // Declared before `bits` so that it is destroyed after it; the object under test is built on
    // raw pointers to this fixture's element and chain.
    PR_FIXTURE fx{44};
    std::unique_ptr<PGMIO_PR_BITS> bits;
    explicit FBGEN_LISTS(unsigned n_frames)
    {
        FULBECKA_TEST_SCRIPT script;
        script.pr_layout.enabled = true;
        script.pr_layout.cram_frame_bytes.assign(n_frames, k_cram_frame_bytes);
        script.pr_layout.eram_frame_bytes.assign(1, k_eram_frame_bytes);
        // The script has to be in place before PGMIO_PR_BITS is made, because its constructor
        // already creates and initializes the generator.
        fulbecka_test_reset(script);
        bits = std::make_unique<PGMIO_PR_BITS>(fx.element.get(), fx.ccf.get());
        // The block reports its frame sizes once processed.
        BYTES zero(n_frames * k_cram_data, 0);
        bits->m_fbgen_cram_block->load(false, zero.data(), 8 * unsigned(zero.size()));
        bits->m_fbgen->process("CRAM");
    }
    // Runs the builder on ordinary frames marked by `care` (OR pass).
    std::vector<std::string> build(unsigned n, const std::vector<unsigned>& care)
    {
        bits->m_pr_inst_list.clear();
        bits->m_tmp_w4_bv_list.clear();
        // The builder expects a W4 list of the same length beside the ordinary one. These frames
        // hold no care bits, so only `care` decides which frames are written.
        bits->m_tmp_w4_bv_list.m_bv_list = frames(n, k_cram_frame_bytes, 0, {}, PGMIO_CORE_W4_FRAME);
        PR_BITS_OWNED f(frames(n, k_cram_frame_bytes, 0, care));
        // The empty second argument leaves it to the builder to find the care frames in the data.
        // The instructions stay in m_pr_inst_list, so a test can look at op words and bodies after
        // the texts are returned.
        bits->build_fbgen_inst_list(f.list.m_bv_list, {}, INST_OR, false);
        return codes_of(bits->m_pr_inst_list);
    }
};

// Keeps only the skip texts, in order. rfind with position 0 matches a prefix only, so a name with
// SKIP further on would not count.
std::vector<std::string> skips_of(const std::vector<std::string>& codes)
{
    std::vector<std::string> out;
    for (const std::string& c : codes)
        if (c.rfind("SKIP", 0) == 0)
            out.push_back(c);
    return out;
}
}  // namespace

// A net skip of one frame is made from two moves: 3 down and 2 up from the start, or 2 up and 3
// down between runs. The last row uses 3 up and 4 down, which also nets one frame, so code that
// fixes the distances would fail.
TEST(PgmioPrBits, FbgenSkipOfOneFrameWorkarounds)
{
    FBGEN_LISTS t(100);
    // Dummy care frames would lengthen runs or fill gaps and so hide the skips tested here, hence
    // they are switched off first.
    t.bits->m_pr_insert_dummy_care_frames = false;
    const struct
    {
        std::vector<unsigned> care;
        std::vector<std::string> skips;
    } rows[] = {
        {{1, 2, 3}, {"SKIP_DOWN 3", "SKIP_UP 2"}},
        {{46, 47, 48, 50, 51, 52}, {"SKIP_DOWN 46", "SKIP_UP 2", "SKIP_DOWN 3"}},
        {{90, 91, 92, 94, 95, 96}, {"SKIP_DOWN 90", "SKIP_UP 3", "SKIP_DOWN 4"}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.care.back());
        EXPECT_EQ(skips_of(t.build(100, r.care)), r.skips);
    }
    // A short run after a skip is lengthened backwards.
    const std::vector<std::string> short_run = t.build(100, {10});
    EXPECT_EQ(skips_of(short_run), (std::vector<std::string>{"SKIP_DOWN 10", "SKIP_UP 2"}));
    EXPECT_EQ(std::count_if(short_run.begin(), short_run.end(),
                            [](const std::string& c) { return c.rfind("OR", 0) == 0; }),
              3);
    EXPECT_EQ(short_run.back(), "WRITE_LAST");
}

// Checks how frame sizes are passed along: READ_FRAME announces a size before the first data
// instruction, and each op word holds one in the bits above the lowest four. The run starts at
// frame 0, so no skip comes before READ_FRAME.
TEST(PgmioPrBits, FbgenCramRunWritesReadFrameAndNextSizes)
{
    FBGEN_LISTS t(12);
    t.bits->m_pr_insert_dummy_care_frames = false;
    EXPECT_EQ(t.build(12, {0, 1, 2}),
              (std::vector<std::string>{"CLEAR_AR", "ASSERT_AR", "READ_FRAME", "OR FIRST 0", "OR REG 1", "OR LAST 2",
                                        "WRITE_LAST"}));
    const auto& list = t.bits->m_pr_inst_list;
    const PGMIO_PR_INST& read = *std::next(list.begin(), 2);
    EXPECT_EQ(read.m_value, (k_cram_frame_bytes / 4 - 4) << 16 | 2);  // size adjustment -4, read count 2
    const PGMIO_PR_INST& first = *std::next(list.begin(), 3);
    // The FIRST instruction carries the size of the frame that follows it, in dwords less 4. LAST
    // has no frame after it and falls back to the element's own value 5.
    EXPECT_EQ(first.m_op_word, ((k_cram_frame_bytes / 4 - 4) << 4) | 0xE);
    const PGMIO_PR_INST& last = *std::next(list.begin(), 5);
    EXPECT_EQ(last.m_op_word, (5u << 4) | 0xE);  // the element's non-W4 frame size
    // Body: third lead word, data, EDCRC.
    EXPECT_EQ(first.m_pr_body.size(), (k_cram_frame_bytes - 8 - 4) / 4);
}

TEST(PgmioPrBits, FbgenEramSkipsCountIn512s)
{
    FBGEN_LISTS t(12);
    // Gives 66049 frames, so the last one has index 66048 = 129 * 512 and lies exactly on the grid
    // that ERAM skips can reach.
    const unsigned n = 512 * 129 + 1;
    PR_BITS_OWNED f(frames(n, 16, 0, {}));
    // ERAM frames have 2 lead words, so their data starts at byte 8 and not at 12 as in CRAM
    // frames.
    f.list.m_bv_list[n - 1]->get_base_address()[8] = 1;
    // SCRUB data has no value that means "unchanged", so the care frames are named explicitly
    // instead of being found in the data.
    const std::vector<DWORD> care = {n - 1};
    t.bits->build_fbgen_inst_list(f.list.m_bv_list, care, INST_SCRUB, true);
    // The 129 units are split into 127 and 2, as one skip takes no more than 127. A run of one
    // ERAM frame is written as FIRST.
    EXPECT_EQ(codes_of(t.bits->m_pr_inst_list),
              (std::vector<std::string>{"CLEAR_AR", "ASSERT_AR", "SKIP_DOWN 127", "SKIP_DOWN 2",
                                        "ERAM_DATA FIRST " + std::to_string(n - 1), "ERAM_WRITE_LAST"}));
    // A skip of 100 frames cannot be made: the build is refused with a message.
    t.bits->m_pr_inst_list.clear();
    PR_BITS_OWNED g(frames(101, 16, 0, {}));
    MSG_TEST_CAPTURE capture;
    // Frame 100 is not a multiple of 512, so no count of units reaches it. The builder sets
    // m_input_refused and stops after the two address instructions already written; a caller has
    // to check the flag, since the list is not emptied here.
    t.bits->build_fbgen_inst_list(g.list.m_bv_list, {100}, INST_SCRUB, true);
    EXPECT_TRUE(t.bits->m_input_refused);
    EXPECT_EQ(codes_of(t.bits->m_pr_inst_list), (std::vector<std::string>{"CLEAR_AR", "ASSERT_AR"}));
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_EQ(capture.messages().back().id, 12397u);
}

// Dummy frames bring every run to at least three frames. The last region grows backwards where it
// can ({10} gets 9 and 8), and forwards when it starts at frame 0 ({0, 1} gets 2); {5, 6, 7} is
// long enough already.
TEST(PgmioPrBits, DummyCareFrames)
{
    FBGEN_LISTS t(40);
    const struct
    {
        std::vector<unsigned> care;
        std::set<DWORD> dummies;
    } rows[] = {
        {{0, 1}, {2}},
        {{10}, {9, 8}},
        {{5, 6, 7}, {}},
        {{3, 4, 5, 10}, {9, 8}},           // the one-frame next region grows backwards
        {{3, 10, 11, 12}, {4, 5}},         // the one-frame current region grows forwards
        {{3, 4, 5, 7, 8, 9}, {6}},         // gap of one frame: filled only with the fail flag
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.care.back());
        PR_BITS_OWNED f(frames(40, k_cram_frame_bytes, 0, r.care));
        std::set<DWORD> set;
        // Only the last row has six care frames, so it alone runs with the fail flag set and gets
        // its one-frame gap filled with 6.
        t.bits->m_pr_fail_to_write_last_frame = r.care.size() == 6;
        // The last argument is the last care frame of the list, which the method needs to tell the
        // final region from those before it.
        t.bits->create_dummy_care_frame_set(set, f.list.m_bv_list, {}, INST_OR, r.care.back());
        EXPECT_EQ(set, r.dummies);
    }
    // With dummy care frames every run has at least three frames; pass 4 with the exclusion
    // switch writes everything up to the last care frame without a skip.
    t.bits->m_pr_fail_to_write_last_frame = false;
    // Frame 10 grows to 10..12 and frame 20 back to 18..20. The second skip covers the frames
    // between, 13..17, which makes 5.
    const std::vector<std::string> with_dummies = t.build(40, {10, 20});
    EXPECT_EQ(skips_of(with_dummies), (std::vector<std::string>{"SKIP_DOWN 10", "SKIP_DOWN 5"}));
    t.bits->m_pr_exclude_skip_for_cram_set = true;
    t.bits->m_pr_pass = 4;
    const std::vector<std::string> pass4 = t.build(40, {10, 20});
    EXPECT_TRUE(skips_of(pass4).empty());
    // Index 3 comes after CLEAR_AR, ASSERT_AR and READ_FRAME, so the first data instruction is
    // frame 0 and not the first care frame 10.
    EXPECT_EQ(pass4[3], "OR FIRST 0");
}

// A run near the first frames that the dummy care frames cannot lengthen (they lie past the
// last care frame, where the fail-to-write-last-frame run stops, or pass 4 with the exclusion
// switch writes only up to it) grows forward to three frames; where the list has no room for
// that, the mask is refused with a message.
TEST(PgmioPrBits, ShortRunsWithDummyCareFramesGrowOrAreRefused)
{
    // A short run gets two further frames, not just enough to reach three: {0} becomes 0..2, but
    // {0, 1} becomes 0..3. With the exclusion switch the run starts at frame 0, so {1} is first
    // the run 0..1 and also ends at 3.
    const struct
    {
        bool fail_to_write_last_frame;
        bool exclude_skip;
        std::vector<unsigned> care;
        std::vector<std::string> frames;
    } rows[] = {
        {true, false, {0}, {"OR FIRST 0", "OR REG 1", "OR LAST 2"}},
        {false, true, {0}, {"OR FIRST 0", "OR REG 1", "OR LAST 2"}},
        {false, true, {1}, {"OR FIRST 0", "OR REG 1", "OR REG 2", "OR LAST 3"}},
        {false, true, {0, 1}, {"OR FIRST 0", "OR REG 1", "OR REG 2", "OR LAST 3"}},
        {true, true, {1}, {"OR FIRST 0", "OR REG 1", "OR REG 2", "OR LAST 3"}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.fail_to_write_last_frame << r.exclude_skip << r.care.back());
        // A new object for each row keeps m_input_refused and the other switches from leaking into
        // the next one.
        FBGEN_LISTS t(12);
        t.bits->m_pr_fail_to_write_last_frame = r.fail_to_write_last_frame;
        t.bits->m_pr_exclude_skip_for_cram_set = r.exclude_skip;
        t.bits->m_pr_pass = 4;
        std::vector<std::string> frames;
        for (const std::string& c : t.build(12, r.care))
            if (c.rfind("OR ", 0) == 0)
                frames.push_back(c);
        EXPECT_FALSE(t.bits->m_input_refused);
        EXPECT_EQ(frames, r.frames);
    }
    FBGEN_LISTS t(12);
    t.bits->m_pr_fail_to_write_last_frame = true;
    MSG_TEST_CAPTURE capture;
    // With two frames in the list only frame 1 follows the run, so there is no room for the two
    // frames it would have to grow by.
    t.build(2, {0});
    EXPECT_TRUE(t.bits->m_input_refused);
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_EQ(capture.messages().back().id, 12397u);
}

// ---------------------------------------------------------------------------------------------
// Flow of the frame generator, end to end
// ---------------------------------------------------------------------------------------------

TEST(PgmioPrBits, FbgenProgrammingArraysByteExample)
{
    PR_FIXTURE fx(44);
    std::memset(fx.sof(), 0xF0, k_cram_bytes);
    const auto fill = [](BYTES* b, unsigned char v) { std::fill(b->begin(), b->end(), v); };
    // Each mask uses bits of its own, so every bit in the results below can be traced to one
    // input.
    fill(fx.masks->get_bidir_high_buffer_ptr(), 0x30);
    fill(fx.masks->get_mask_buffer_ptr(), 0x3C);
    fill(fx.masks->get_freeze_high_buffer_ptr(), 0x04);
    fill(fx.masks->get_lutram_high_buffer_ptr(), 0x01);
    fill(fx.masks->get_lutram_prev_high_buffer_ptr(), 0x02);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    bits.init_fbgen_mask_arrays();
    // In numbers: the change mask 0x3C without the freeze bit 0x04 leaves 0x38, and taking 0x30
    // out of that leaves the clear mask 0x08. The new image is 0xF0 with the freeze bit set, 0xF4.
    // The LUTRAM bits 0x01 and 0x02 reach none of the three.
    EXPECT_EQ(*bits.m_programming_change_mask_array, BYTES(k_cram_bytes, 0x38));
    EXPECT_EQ(*bits.m_programming_clear_mask_array, BYTES(k_cram_bytes, 0x08));
    EXPECT_EQ(*bits.m_programming_sof_cram_array, BYTES(k_cram_bytes, 0xF4));
    EXPECT_EQ(*bits.m_freeze_mask_array, BYTES(k_cram_bytes, 0x04));
    // The arrays are built once per object; a second call finds them already there and raises an
    // internal error instead of replacing them.
    EXPECT_FATAL_INTERNAL_ERROR(bits.init_fbgen_mask_arrays(), "m_original_sof_cram_array == 0", "PGMIO");
}

// Two generator blocks work together in this stage: the first yields the EDCRC words, which are
// saved and then put into the frames of the second. The data instructions therefore carry a CRC
// that does not match their own data but that of the first block.
TEST(PgmioPrBits, FbgenStageFiveCarriesEdcrcOfTheFirstBlock)
{
    PR_FIXTURE fx(44);
    // Varying bytes give the changed frames different data, so a CRC taken from the wrong frame
    // would be noticed.
    for (unsigned i = 0; i < k_cram_bytes; ++i)
        fx.sof()[i] = static_cast<unsigned char>(i * 7 + 1);
    fill_n(fx.masks->get_mask_buffer_ptr()->begin(), 24, 0xFF);  // frames 0 and 1 change
    // Restricts the build to one stage, so the counts of generator runs and data instructions
    // below belong to that stage alone. The override is cleared before the checks, so a failing
    // ASSERT cannot leave it behind for other tests.
    cfg_set_value("pgmio_pr_stage", "5");
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    ASSERT_TRUE(bits.create_pr_bitstream());
    cfg_test_clear_overrides();

    const std::vector<FULBECKA_TEST_PROCESS> processes = fulbecka_test_processes();
    ASSERT_EQ(processes.size(), 3u);  // saving block: W4 only; restoring block: ordinary, W4
    EXPECT_TRUE(processes[0].settings.w4_frame_mode);
    EXPECT_TRUE(processes[0].settings.w4_or_data);
    EXPECT_FALSE(processes[0].settings.and_data);
    EXPECT_TRUE(processes[0].settings.cram_skip_phantombit_edcec_check);
    EXPECT_FALSE(processes[1].settings.w4_frame_mode);
    EXPECT_FALSE(processes[1].settings.and_data);
    EXPECT_FALSE(processes[0].settings.set_cram_to_zero || processes[0].settings.clear_addr_reg);

    // Data instructions of the restoring block: frames 0..2 (two care frames and one dummy).
    std::vector<const PGMIO_PR_INST*> data;
    for (const PGMIO_PR_INST& i : bits.m_pr_inst_list)
        if (i.m_instruction_code.is_data_instruction())
            data.push_back(&i);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(count_code(bits.m_pr_inst_list, INST_ERAM_CONFIG_DONE), 0u);
    // The EDCRC word of each is the CRC of the first block's data: original SOF AND change mask.
    for (unsigned f = 0; f < 3; ++f)
    {
        BYTES area(k_cram_data);
        // Frame 2 is the dummy frame without mask bits, so its area is all zeros; its CRC is still
        // computed and expected like the others.
        for (unsigned k = 0; k < k_cram_data; ++k)
            area[k] = fx.sof()[f * k_cram_data + k] & (*fx.masks->get_mask_buffer_ptr())[f * k_cram_data + k];
        // The expected value is computed here from the fixture's bytes, with a start value of all
        // ones, so the check does not rely on what the generator double returned.
        const std::uint32_t crc =
            ASHERBYL::lsb_calculate_crc32(area.data(), 0, k_cram_data, 0xFFFFFFFFu, 0xEDB88320u, true, false);
        EXPECT_EQ(data[f]->m_pr_body.back(), crc) << f;
    }
    // The stream: header blocks, the stage, the closing CRAM-done pair, pad and tail.
    const std::vector<std::string> all = codes_of(bits.m_pr_inst_list, true);
    EXPECT_EQ(all.front(), "CB_HEADER_2");
    EXPECT_EQ(all.back(), "SYNC_11");
    EXPECT_EQ(count_code(bits.m_pr_inst_list, INST_CRAM_CONFIG_DONE), 1u);
}

// Runs all stages with a change mask on frames 0..2, a freeze mask on frame 0 and one ERAM care
// frame. ERAM frame 0 needs no skip, so the 512-frame grid is no obstacle here.
TEST(PgmioPrBits, FbgenWholeStreamAndRamContents)
{
    PR_FIXTURE fx(44);
    std::memset(fx.sof(), 0x5A, k_cram_bytes);
    fill_n(fx.masks->get_mask_buffer_ptr()->begin(), 36, 0x0F);
    fill_n(fx.masks->get_freeze_high_buffer_ptr()->begin(), 12, 0x01);
    (*fx.masks->get_eram_mask_buffer_ptr())[0] = 0x80;  // ERAM frame 0 only
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    ASSERT_TRUE(bits.create_pr_bitstream());
    EXPECT_TRUE(bits.m_write_ram_contents);
    EXPECT_EQ(count_code(bits.m_pr_inst_list, INST_ERAM_DATA), 1u);
    EXPECT_EQ(count_code(bits.m_pr_inst_list, INST_ERAM_CONFIG_DONE), 1u);
    EXPECT_EQ(count_code(bits.m_pr_inst_list, INST_CRAM_CONFIG_DONE), 2u);
    std::vector<std::string> blocks;
    for (const FULBECKA_TEST_PROCESS& p : fulbecka_test_processes())
        blocks.push_back(p.block);
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), "ERAM"), 2);
    // Padded to whole 252-word groups.
    std::unique_ptr<PGMIO_BIT_VECTOR> bv(bits.create_bv_from_inst_list(bits.m_pr_inst_list.begin(),
                                                                      bits.m_pr_inst_list.end()));
    EXPECT_GT(bv->get_bit_size(), 0u);
    for (const PGMIO_PR_INST& i : bits.m_pr_inst_list)
        if (i.m_instruction_code.code == INST_PAD_7)
        {
            EXPECT_EQ(i.m_pr_body[0] % 252, 0u);
            // Pad and tail blocks are not part of the dword count, so the total stored in PAD_7
            // must exceed the count by the minimum pad of 504 words even after they were added.
            EXPECT_GE(i.m_pr_body[0], bits.get_inst_list_dword_count() + 504);
        }

    // An ERAM mask without a 1 bit drops the ERAM stage even with RAM contents asked for.
    PR_FIXTURE empty(44);
    // The switch asks for RAM contents, so it must be the empty mask, and nothing else, that turns
    // m_write_ram_contents off.
    cfg_set_on("pgmio_pr_dont_skip_ram_contents");
    PGMIO_PR_BITS no_ram(empty.element.get(), empty.ccf.get());
    ASSERT_TRUE(no_ram.create_pr_bitstream());
    EXPECT_FALSE(no_ram.m_write_ram_contents);
    EXPECT_EQ(count_code(no_ram.m_pr_inst_list, INST_ERAM_CONFIG_DONE), 0u);
    cfg_test_clear_overrides();
}

// Byte 8 of a W4 frame tells how wide its EDCRC field is: with its lowest bit set the field has 8
// bytes, otherwise 4. In both cases it ends 4 bytes before the end of the 100-byte frame. Extract
// and insert must read the same flag, or the widths would not match.
TEST(PgmioPrBits, EdcrcFieldsSavedAndRestored)
{
    PR_FIXTURE fx(44);
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    PR_BITS_OWNED w4(frames(2, 100, 0, {}, PGMIO_CORE_W4_FRAME));
    for (unsigned i = 0; i < 100; ++i)
    {
        // Every byte holds its own index, so the first byte of a saved field shows directly where
        // it was taken from.
        w4.list.m_bv_list[0]->get_base_address()[i] = static_cast<unsigned char>(i);
        w4.list.m_bv_list[1]->get_base_address()[i] = static_cast<unsigned char>(i);
    }
    // Set after the loop, which has just written 8 into this byte.
    w4.list.m_bv_list[0]->get_base_address()[8] = 0x01;  // 8-byte field at 88..95
    w4.list.m_bv_list[1]->get_base_address()[8] = 0x00;  // 4-byte field at 92..95
    PGMIO_PR_BV_LIST saved;
    bits.extract_edcrc_words(w4.list.m_bv_list, &saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.m_bv_list[0]->get_bit_size(), 64u);
    EXPECT_EQ(saved.m_bv_list[0]->get_base_address()[0], 88);
    EXPECT_EQ(saved.m_bv_list[1]->get_bit_size(), 32u);
    EXPECT_EQ(saved.m_bv_list[1]->get_base_address()[0], 92);

    PR_BITS_OWNED target(frames(2, 100, 0, {}, PGMIO_CORE_W4_FRAME));
    // The target needs the same flag as the source frame, because the insert takes the field's
    // place from the target.
    target.list.m_bv_list[0]->get_base_address()[8] = 0x01;
    bits.insert_edcrc_words(&target.list, saved.m_bv_list);
    EXPECT_EQ(target.list.m_bv_list[0]->get_base_address()[88], 88);
    EXPECT_EQ(target.list.m_bv_list[0]->get_base_address()[95], 95);
    // The neighbours of the field stay zero: byte 96 after the 8-byte field and byte 91 before the
    // 4-byte one. This catches a field written one word too wide or too far.
    EXPECT_EQ(target.list.m_bv_list[0]->get_base_address()[96], 0);
    EXPECT_EQ(target.list.m_bv_list[1]->get_base_address()[91], 0);
    EXPECT_EQ(target.list.m_bv_list[1]->get_base_address()[92], 92);

    // Lists of different lengths: the walk stops at the end of either and reports it.
    MSG_TEST_CAPTURE capture;
    PR_BITS_OWNED three(frames(3, 100, 0, {}, PGMIO_CORE_W4_FRAME));
    three.list.m_bv_list[0]->get_base_address()[8] = 0x01;
    // Three frames meet two saved fields: the third finds none left. The next call has one frame
    // and leaves a saved field over. Both cases post the failed condition as a message and return,
    // so the two texts must appear in this order.
    bits.insert_edcrc_words(&three.list, saved.m_bv_list);
    PR_BITS_OWNED one(frames(1, 100, 0, {}, PGMIO_CORE_W4_FRAME));
    one.list.m_bv_list[0]->get_base_address()[8] = 0x01;
    bits.insert_edcrc_words(&one.list, saved.m_bv_list);
    std::vector<std::string> reports;
    for (const MSG_TEST_RECORD& r : capture.messages())
        if (r.text.find("edcrc_bv_list_iter") != std::string::npos)
            reports.push_back(r.text);
    EXPECT_EQ(reports, (std::vector<std::string>{"edcrc_bv_list_iter != edcrc_bv_list.end()",
                                                 "edcrc_bv_list_iter == edcrc_bv_list.end()"}));
}

// ---------------------------------------------------------------------------------------------
// Flow of the device's bitstream generator, end to end
// ---------------------------------------------------------------------------------------------

namespace
{
// A family-8 build with the change mask on data byte 0 of frames 3 and 4, freeze bits on
// frame 10; the generator double registered after the object is made.
struct F2P_BUILD
{
    // Members are destroyed in reverse order: the engine goes first and restores the earlier
    // registration, then the object under test, and last the fixture it points into.
    PR_FIXTURE fx{8};
    std::unique_ptr<PGMIO_PR_BITS> bits;
    std::unique_ptr<PR_TEST_F2P> engine;
    // Kept apart from construction so that a test can first set the chain options and
    // configuration switches, which PGMIO_PR_BITS reads when it is made here.
    void make()
    {
        const unsigned data = f2p_data_bytes();
        std::memset(fx.sof(), 0xA5, fx.element->get_bitfield()->get_byte_size());
        (*fx.masks->get_mask_buffer_ptr())[3 * data] = 0xFF;
        (*fx.masks->get_mask_buffer_ptr())[4 * data] = 0x0F;
        (*fx.masks->get_freeze_high_buffer_ptr())[10 * data] = 0x01;
        bits = std::make_unique<PGMIO_PR_BITS>(fx.element.get(), fx.ccf.get());
        engine = std::make_unique<PR_TEST_F2P>();
    }
};
}  // namespace

// Follows one changed region through the whole order: freeze first, then clear the changed bits,
// set the new ones, and unfreeze last. Unfreezing earlier would expose logic that is only half
// rewritten.
TEST(PgmioPrBits, F2pAndOrSequenceWithDoublePr)
{
    F2P_BUILD b;
    b.fx.ccf->set_write_block_memory_contents(true);
    b.make();
    ASSERT_TRUE(b.bits->create_pr_bitstream());
    // Two PR passes: RAM contents end the first.
    EXPECT_EQ(count_code(b.bits->m_pr_inst_list, INST_PR_DONE), 2u);
    const std::vector<std::string> codes = codes_of(b.bits->m_pr_inst_list);
    // Freeze OR (frame 10), clear AND and set OR of the changed frames 3, 4, unfreeze AND.
    const std::vector<std::string> data = [&] {
        std::vector<std::string> out;
        for (const std::string& c : codes)
            if (c.find(" FIRST ") != std::string::npos || c.find(" REG ") != std::string::npos ||
                c.find(" LAST ") != std::string::npos || c.find(" SINGLE ") != std::string::npos)
                out.push_back(c);
        return out;
    }();
    // The clearing frames are mostly ones: compress-friendly AND_NOT (on by default in this flow).
    EXPECT_EQ(data, (std::vector<std::string>{"OR SINGLE 10", "AND_NOT FIRST 3", "AND_NOT LAST 4", "OR FIRST 3",
                                              "OR LAST 4", "AND_NOT SINGLE 10"}));
    // The set pass writes the new bits within the change mask only.
    for (const PGMIO_PR_INST& i : b.bits->m_pr_inst_list)
    {
        if (i.m_instruction_code.code == INST_OR && i.m_frame_number == 4)
        {
            // Frame 4 has mask 0x0F on its first byte, so only 0xA5 & 0x0F = 0x05 is set. The
            // upper half stays out because those bits lie outside the region and belong to the
            // running design.
            EXPECT_EQ(i.m_pr_body[6] & 0xFF, 0xA5u & 0x0F);
        }
    }
}

// Each block changes one choice of the F2P flow and checks it by counting instructions or
// collecting frame numbers, which leaves the exact order to the test above.
TEST(PgmioPrBits, F2pSequencesBySwitch)
{
    {
        F2P_BUILD b;
        b.fx.ccf->set_write_block_memory_contents(true);
        // RAM contents are still asked for, but the switch puts everything into one pass, so a
        // single PR_DONE closes the stream instead of two.
        cfg_set_on("pgmio_pr_dont_use_two_phases_for_and_or");
        b.make();
        ASSERT_TRUE(b.bits->create_pr_bitstream());
        EXPECT_EQ(count_code(b.bits->m_pr_inst_list, INST_PR_DONE), 1u);
        cfg_test_clear_overrides();
    }
    {
        // SCRUB: whole care frames rewritten with their EDCRC; only frames with mask bits.
        F2P_BUILD b;
        b.fx.ccf->set_use_scrub(true);
        b.make();
        ASSERT_TRUE(b.bits->create_pr_bitstream());
        std::set<std::uint32_t> frames_written;
        for (const PGMIO_PR_INST& i : b.bits->m_pr_inst_list)
            if (i.m_instruction_code.is_data_instruction())
            {
                EXPECT_EQ(i.m_instruction_code.code, INST_SCRUB);
                frames_written.insert(i.m_frame_number);
                // SCRUB replaces frames as a whole, so the first data byte is the full image byte
                // and is not cut down to the change mask as in the OR pass.
                EXPECT_EQ(i.m_pr_body[6] & 0xFF, i.m_frame_number == 10 ? 0xA5u | 0x01 : 0xA5u);
            }
        EXPECT_EQ(frames_written, (std::set<std::uint32_t>{3, 4, 10}));
        EXPECT_EQ(count_code(b.bits->m_pr_inst_list, INST_PR_DONE), 1u);
    }
    {
        // Freeze mask only, even with double PR set: OR of the freeze frames, one PR_DONE.
        F2P_BUILD b;
        b.fx.ccf->set_write_block_memory_contents(true);
        cfg_set_on("pgm_gen_freeze_mask_pr_bitstream");
        b.make();
        // Asserted first so that the single PR_DONE below is known to come from the freeze-only
        // switch and not from double PR being off.
        ASSERT_TRUE(b.bits->m_use_double_pr);
        ASSERT_TRUE(b.bits->create_pr_bitstream());
        EXPECT_EQ(count_code(b.bits->m_pr_inst_list, INST_PR_DONE), 1u);
        EXPECT_EQ(count_code(b.bits->m_pr_inst_list, INST_AND), 0u);
        EXPECT_EQ(count_code(b.bits->m_pr_inst_list, INST_OR), 1u);
        cfg_test_clear_overrides();
    }
    {
        // All change mask (wins over freeze-only): OR of every mask bit, then the RAM SCRUB.
        F2P_BUILD b;
        cfg_set_on("pgm_gen_freeze_mask_pr_bitstream");
        cfg_set_on("pgm_gen_full_change_mask_pr_bitstream");
        b.make();
        ASSERT_TRUE(b.bits->create_pr_bitstream());
        std::set<std::uint32_t> or_frames;
        for (const PGMIO_PR_INST& i : b.bits->m_pr_inst_list)
            if (i.m_instruction_code.code == INST_OR)
                or_frames.insert(i.m_frame_number);
        // Frames 3 and 4 come from the change mask and 10 from the freeze mask, so the stream
        // marks every frame that a mask touches.
        EXPECT_EQ(or_frames, (std::set<std::uint32_t>{3, 4, 10}));
        for (const PGMIO_PR_INST& i : b.bits->m_pr_inst_list)
        {
            if (i.m_instruction_code.has_trailing_crc() && !i.m_instruction_code.is_block())
            {
                // In this kind of stream all instructions with a trailing CRC carry the same word,
                // whatever their content; blocks are left out of the check.
                EXPECT_EQ(i.m_crc, 0xFFFF0000u);
            }
        }
        cfg_test_clear_overrides();
    }
}

// ---------------------------------------------------------------------------------------------
// Refusals of outside input
// ---------------------------------------------------------------------------------------------

TEST(PgmioPrBits, BadPmsfDataIsRefusedBeforeTheFirstInstruction)
{
    const struct
    {
        const char* name;
        int family;
        // Damages the fixture or sets an override before the object is built, so each row differs
        // from a good build in one point only.
        std::function<void(PR_FIXTURE&)> spoil;
        unsigned message;
    } rows[] = {
        {"family without a flow", 3, [](PR_FIXTURE&) {}, 210009},
        {"short change mask", 44, [](PR_FIXTURE& f) { f.masks->get_mask_buffer_ptr()->pop_back(); }, 12397},
        {"no change mask", 44, [](PR_FIXTURE& f) { f.masks->set_mask_buffer(nullptr); }, 12397},
        {"no ERAM mask", 44, [](PR_FIXTURE& f) { f.masks->set_eram_mask_buffer(nullptr); }, 12397},
        {"long V27 mask", 44, [](PR_FIXTURE& f) { f.masks->get_bidir_high_buffer_ptr()->push_back(0); }, 12397},
        {"no ERAM data", 44, [](PR_FIXTURE& f) { f.element->get_bitfield()->set_eram_data(0, nullptr); }, 12397},
        {"no PR masks", 44, [](PR_FIXTURE& f) { delete f.masks; f.element->set_pr_mask(nullptr); }, 12397},
        {"read count 0", 44, [](PR_FIXTURE&) { cfg_set_value("pgmio_overwrite_pr_read_count", "0"); }, 12397},
        {"write count 0", 44, [](PR_FIXTURE&) { cfg_set_value("pgmio_overwrite_pr_write_count", "0"); }, 12397},
        {"short power-down mask", 18,
         [](PR_FIXTURE& f) { f.masks->get_ram_powerdown_high_buffer_ptr()->resize(3); }, 12397},
        {"short freeze mask", 8, [](PR_FIXTURE& f) { f.masks->get_freeze_high_buffer_ptr()->clear(); }, 12397},
        {"ERAM care frame off the 512-frame grid", 44,
         [](PR_FIXTURE& f) { (*f.masks->get_eram_mask_buffer_ptr())[k_eram_data] = 1; }, 12397},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        PR_FIXTURE fx(r.family);
        r.spoil(fx);
        // Made before the object under test, so a message counts whether the constructor or
        // create_pr_bitstream posts it.
        MSG_TEST_CAPTURE capture;
        PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
        // Gives the list some content first; the empty list at the end then proves that a refused
        // build clears it and leaves no partial stream to be written out.
        bits.add_pr_header_blocks();  // a list left from before is emptied
        EXPECT_FALSE(bits.create_pr_bitstream());
        EXPECT_TRUE(bits.m_pr_inst_list.empty());
        bool posted = false;
        for (const MSG_TEST_RECORD& m : capture.messages())
            posted = posted || m.id == r.message;
        EXPECT_TRUE(posted);
        cfg_test_clear_overrides();
    }
}

// A frame listed in the redundancy map is written in W4 form, all others in the ordinary form. The
// test covers the size, code word and body of both, then the EDCRC word, and last AND/OR data,
// which needs frames in the change element as well.
TEST(PgmioPrBits, RedundancyFramesBecomeW4Instructions)
{
    PR_FIXTURE fx(51);
    // Frame 5 has redundancy stages (none used here): it is written as a W4 frame.
    std::vector<PGMIO_W4_II_STAGE*> stages;
    PGMIO_W4_CRAM_MAP map{{5, &stages}};
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = fx.world.get_pcf_file_info(*fx.device);
    ASSERT_TRUE(sets != nullptr && !sets->empty());
    // Has to happen before PGMIO_PR_BITS is made, since the constructor picks up the redundancy
    // data, as the check of m_redund shows.
    sets->front()->set_redundancy_info(new PGMIO_ARM_REDUNDANCY(map));
    PGMIO_PR_BITS bits(fx.element.get(), fx.ccf.get());
    ASSERT_NE(bits.m_redund, nullptr);
    const unsigned P = f2p_geometry().parallel_frame_size;
    PR_BITS_OWNED f(frames(6, f2p_frame_bytes(), 0, {}));
    const std::uint32_t w4_bits = bits.get_w4_frame_bit_size(f.list.m_bv_list[5]);
    // The size is 7 single words plus twice the parallel frame size in words. Without the lead and
    // tail words the body below has 2 * P + 5 words.
    EXPECT_EQ(w4_bits, 32u * (1 + 1 + 1 + 4) + 2 * 32 * P);

    bits.do_f2p_data_instruction(f.list.m_bv_list[5], SINGLE, INST_SCRUB, 5);
    bits.do_f2p_data_instruction(f.list.m_bv_list[4], SINGLE, INST_SCRUB, 4);
    const PGMIO_PR_INST& w4 = bits.m_pr_inst_list.front();
    EXPECT_EQ(w4.m_w4_type, W4);
    EXPECT_EQ(w4.get_code_word(), 0x2C907u);  // SCRUB SINGLE W4
    EXPECT_EQ(w4.m_pr_body.size(), (w4_bits / 32) - 2);  // without the lead and tail words
    const PGMIO_PR_INST& plain = bits.m_pr_inst_list.back();
    EXPECT_EQ(plain.m_w4_type, NON_W4);
    EXPECT_EQ(plain.m_pr_body.size(), f2p_frame_bytes() / 4 - 2);

    // The EDCRC word of SCRUB data: all ones for the full-change bitstream, 0 with the
    // zero-EDCRC switch.
    bits.m_full_change_mask = true;
    bits.m_pr_inst_list.clear();
    bits.do_f2p_data_instruction(f.list.m_bv_list[4], SINGLE, INST_SCRUB, 4);
    EXPECT_EQ(bits.m_pr_inst_list.back().m_pr_body.back(), 0xFFFFFFFFu);
    // m_full_change_mask is still true here, so this also shows that the zero-EDCRC switch takes
    // precedence over the all-ones word.
    cfg_set_on("pgm_write_zeroes_to_edcrc_for_scrub");
    bits.m_pr_inst_list.clear();
    bits.do_f2p_data_instruction(f.list.m_bv_list[4], SINGLE, INST_SCRUB, 4);
    EXPECT_EQ(bits.m_pr_inst_list.back().m_pr_body.back(), 0u);
    cfg_test_clear_overrides();

    // AND and OR of a redundancy frame read the old mask frame of the change list.
    bits.m_full_change_mask = false;
    // The list has to exist before frames are added, and it needs six of them because it is read
    // by frame number, here 5.
    bits.m_change_element->init_bv_list();
    for (PGMIO_BIT_VECTOR* bv : frames(6, f2p_frame_bytes(), 0, {}))
        bits.m_change_element->get_bv_list()->push_back(bv);
    bits.m_pr_inst_list.clear();
    bits.do_f2p_data_instruction(f.list.m_bv_list[5], SINGLE, INST_OR, 5);
    EXPECT_EQ(bits.m_pr_inst_list.back().get_code_word(), 0x07DD7u);  // OR SINGLE W4
}
