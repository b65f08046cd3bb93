// The frame-generator bridge against the generator itself: an element's frames equal the
// blocks of a generator fed the same data by hand; scripted failures, the assembler path, the
// talkback, the settings, the data masks and the INI overrides.
#include "pgmio_fbgen_proxy.h"

#include "asherbyl_test.h"
#include "bitasm.h"
#include "cfg.h"
#include "fbgen.h"
#include "fulbecka_test.h"
#include "hobsleigh_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p.h"
#include "pgmio_fbgen_fixtures.h"
#include "pgmio_fbgen_proxy_export.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// Apart from the list and mask checks, which call static functions directly, the tests build a
// PROXY_FIXTURE holding a device and a chain element with a small known image, run the proxy on it
// and read the result from the element. Switches and the scripts given to the reset functions are
// shared by the whole process, so they are set before the conversion that has to see them. Frames
// are copied into EXPECTED_FRAME values so that whole lists can be compared. Expected fatal errors
// are matched by condition text and by the source path held here, so renaming a variable in such a
// condition breaks a test.
constexpr const char* k_source = "pgm/pgmio/bitstream/pgmio_fbgen_proxy.cpp";

// One frame reduced to what has to match: its bytes, its bit-vector type and its block number. The
// defaulted comparison covers all three, so two lists are equal only if order, content and labels
// agree.
struct EXPECTED_FRAME
{
    std::vector<unsigned char> bytes;
    PGMIO_BIT_VECTOR_TYPE type;
    std::uint32_t block;
    bool operator==(const EXPECTED_FRAME&) const = default;
};

std::vector<EXPECTED_FRAME> frames_of(const PGM_CHAIN_ELEMENT& element)
{
    std::vector<EXPECTED_FRAME> out;
    // The bytes are copied, so the result stays valid when the element's list is cleared or
    // rebuilt. The division by 8 takes whole bytes only; a frame of 20 bits would give 2 bytes.
    for (const PGMIO_BIT_VECTOR* v : *element.get_bv_list())
        out.push_back({std::vector<unsigned char>(v->get_base_address(), v->get_base_address() + v->get_bit_size() / 8),
                       v->get_type(), v->get_fbgen_block_type()});
    return out;
}

// The constructor goes from family to device to element to image, and init_bv_list() runs last,
// once the image is attached. Because world is declared before element, the element is destroyed
// first, while the world its device came from still exists.
struct PROXY_FIXTURE
{
    F2P_TEST_WORLD world;
    const ZUR_UROICE* device;
    std::unique_ptr<PGM_CHAIN_ELEMENT> element;
    unsigned width;

    explicit PROXY_FIXTURE(unsigned w = 8, std::vector<FBGEN_TEST_RECORD> records = fbgen_test_records(),
                           bool assembler = false)
        : width(w)
    {
        // Fixtures of equal width share a family name, so a test with other records registers that
        // name again before it makes its device.
        const std::string name = "proxyfam" + std::to_string(w);
        // The option block has 8 words of 8 bits, which is 64 bits, or 4 words of 32 bits, which
        // is 128. The default records end at bit 51, so they fit both shapes.
        fbgen_test_register_family(name, w, w == 8 ? 8 : 4, records);
        device = fbgen_test_device(world, name, 1, 61, assembler);
        element = std::make_unique<PGM_CHAIN_ELEMENT>(device);
        // The image has 20 core bits and 6 CFF bits, the same lengths reference() writes. The loop
        // fills three bytes with 0x9B, 0xCC and 0xFD, of which the last supplies only its low four
        // bits; 0x2D fits in the six CFF bits.
        auto* image = new PGMIO_BITFIELD("t", 20, false, 6, false, 0, false, 32);
        for (unsigned i = 0; i < 3; ++i)
            image->get_base_address()[i] = static_cast<unsigned char>(0x9B + 0x31 * i);
        image->get_cff_base_address()[0] = 0x2D;
        // Record 51 covers bits 8 to 15, so this register gives it 0xA5. Record 46 is bit 3, which
        // is 0 in the low byte 0x41, so a 1 read there later cannot have come from the register.
        image->set_option_reg(0x0000A541ul);
        image->set_jtag_user_code(0x89ABCDEFu);
        element->set_bitfield(image);
        element->init_bv_list();
    }

    // The conversion as the bitstream converter runs it.
    void convert()
    {
        // The bit-access object has to exist before the programmer bits are set, because they are
        // stored in it, and create_bitstream() comes last because it applies them while making the
        // frames. The proxy is local, so afterwards the results are reached through the element.
        PGMIO_F2P f2p(device, "part");
        PGMIO_FBGEN_PROXY proxy(element.get());
        proxy.create_bit_access();
        f2p.set_programmer_bits_in_fbgen(&proxy, element.get(), nullptr);
        proxy.create_bitstream();
    }

    // The same data given to a generator by hand, and its blocks as frames.
    std::vector<EXPECTED_FRAME> reference() const
    {
        std::unique_ptr<FBGEN_IGEN> gen(fbgen_get_factory()->create_generator());
        gen->set_family_pcf(device->get_family_pcf());
        EXPECT_EQ(gen->initialize(true, false, true, nullptr), 0);
        const PGMIO_BITFIELD* image = element->get_bitfield();
        // The register and both images go in before generate(), while the programmer bits are
        // written after it. This is the order the proxy is compared against; the register covers
        // only the first 32 option bits.
        gen->get_block("OPTION_BITS")->write_field("OPTION_BITS", image->get_option_reg_base_address(), 0, 32);
        gen->get_block("IOCSR")->write_image(FBGEN_IMAGE_CFF, image->get_cff_base_address(), 6);
        gen->get_block("CRAM")->write_image(FBGEN_IMAGE_CRAM, image->get_base_address(), 20);
        EXPECT_TRUE(gen->generate());
        FBGEN_IBLOCK* ob = gen->get_block("OPTION_BITS");
        const unsigned char decompression = 1;
        // The user code 0x89ABCDEF is given with its lowest byte first, as a 32-bit field.
        const unsigned char code[4] = {0xEF, 0xCD, 0xAB, 0x89};
        EXPECT_EQ(ob->write_ob_field("DECOMPRESSION", "OPTION_BITS", &decompression, 1), 0);
        ob->update();
        EXPECT_EQ(ob->write_ob_field("JTAG_ID", "JTAG_ID", code, 32), 0);
        ob->update();
        std::vector<EXPECTED_FRAME> out;
        for (std::uint32_t i = 0; i < gen->get_block_count(); ++i)
        {
            FBGEN_IBLOCK* block = gen->get_block_at(i);
            const int c = block->get_data_category();
            // Category 0 becomes a CFF frame, 1 and 2 become core frames, and any other category a
            // general one. The types are part of the comparison, so a change to the proxy's
            // mapping has to be repeated here.
            const PGMIO_BIT_VECTOR_TYPE type =
                c == 0 ? PGMIO_CFF_FRAME : (c == 1 || c == 2) ? PGMIO_CORE_FRAME : PGMIO_GENERAL_BV_FRAME;
            // A block that reports no frames still contributes one entry made of its whole data.
            // The loop below then does nothing for it, so no block is counted twice.
            if (block->get_frame_count() == 0)
            {
                std::vector<unsigned char> bytes(block->get_data_bytes());
                block->copy_data(bytes.data());
                out.push_back({bytes, type, block->get_block_type()});
            }
            for (std::uint32_t j = 0; j < block->get_frame_count(); ++j)
            {
                std::vector<unsigned char> bytes(block->get_frame_bytes(j));
                block->copy_frame(j, bytes.data());
                out.push_back({bytes, type, block->get_block_type()});
            }
        }
        return out;
    }

    // Finds the option block by its block number, 33, and returns the element's own vector, or
    // null when the conversion left no such frame.
    PGMIO_BIT_VECTOR* option_frame() const
    {
        for (PGMIO_BIT_VECTOR* v : *element->get_bv_list())
            if (v->get_fbgen_block_type() == 33)
                return v;
        return nullptr;
    }
    std::uint32_t option(unsigned kind) const
    {
        PGMIO_F2P f2p(device, "part");
        PGMIO_BIT_VECTOR* frame = option_frame();
        // This check records a failure and goes on, since the ASSERT forms of GoogleTest need a
        // function returning void. The null test on the next line then avoids passing a missing
        // frame on, and 0xDEAD stands for the absent value.
        EXPECT_NE(frame, nullptr);
        return frame != nullptr ? f2p.get_fbgen_option_data(frame, kind) : 0xDEAD;
    }
};

bool logged(const std::string& call)
{
    const std::vector<std::string> log = fulbecka_test_call_log();
    return std::find(log.begin(), log.end(), call) != log.end();
}

std::size_t log_index(const std::string& call)
{
    const std::vector<std::string> log = fulbecka_test_call_log();
    // A call that is not in the log gets the log's length, so it ranks after every recorded call.
    // In an ordering check with EXPECT_LT, the left-hand call must therefore really have been
    // recorded.
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), call) - log.begin());
}

TEST(PgmioFbgenProxy, ElementFramesAreTheGeneratorsBlocksInOrder)
{
    for (unsigned w : {8u, 32u})
    {
        SCOPED_TRACE(w);
        fulbecka_test_reset();
        PROXY_FIXTURE fx(w);
        fx.convert();
        // The frames are copied before reference() runs, so the two lists come from separate
        // generators that were fed the same image.
        const std::vector<EXPECTED_FRAME> got = frames_of(*fx.element);
        // Both images are loaded before generation starts.
        EXPECT_LT(log_index("1:initialize 1 1 1"), log_index("0:generate"));
        EXPECT_LT(log_index("0:write_image CRAM 0 20"), log_index("0:generate"));
        const std::vector<EXPECTED_FRAME> expected = fx.reference();
        EXPECT_EQ(got, expected);
        ASSERT_EQ(got.size(), 11u);  // header, options, two EMODE, IOCSR, four CRAM, two ERAM
        EXPECT_EQ(got[0].block, 5u);
        EXPECT_EQ(got[4].type, PGMIO_CFF_FRAME);
        EXPECT_EQ(got[5].type, PGMIO_CORE_FRAME);
        EXPECT_EQ(got[5].block, 37u);
        EXPECT_EQ(fx.option(46), 1u);            // programmer bit: not compressed
        EXPECT_EQ(fx.option(51), 0xA5u);         // from the option register
        EXPECT_NE(fx.element->get_bv_list_crc_value(), 0u);
        EXPECT_EQ(fx.element->get_pr_read_count(), 4u);

        // The element keeps the bit-access generator: the option block added once, with the
        // register's bits and the programmer bits.
        const PGMIO_FBGEN_BIT_ACCESS* access = fx.element->bit_access();
        ASSERT_NE(access, nullptr);
        ASSERT_NE(access->get_generator(), nullptr);
        ASSERT_EQ(access->get_generator()->get_block_count(), 1u);
        FBGEN_IBLOCK* kept = access->get_generator()->get_block_at(0);
        std::vector<unsigned char> kept_bytes(kept->get_data_bytes());
        kept->copy_data(kept_bytes.data());
        // get_fbgen_option_data() reads from a bit vector, so the kept block's bytes are wrapped
        // in one before its fields are read. This shows that the kept generator holds both kinds
        // of data: 0xA5 from the register and the 1 set as a programmer bit.
        PGMIO_BIT_VECTOR kept_frame(kept_bytes.size() * 8, false, PGMIO_GENERAL_BV_FRAME);
        std::copy(kept_bytes.begin(), kept_bytes.end(), kept_frame.get_base_address());
        PGMIO_F2P f2p(fx.device, "part");
        EXPECT_EQ(f2p.get_fbgen_option_data(&kept_frame, 51), 0xA5u);
        EXPECT_EQ(f2p.get_fbgen_option_data(&kept_frame, 46), 1u);
        const std::vector<std::string> log = fulbecka_test_call_log();
        EXPECT_EQ(std::count(log.begin(), log.end(), "1:add_block OPTION_BITS"), 1);
    }
}

TEST(PgmioFbgenProxy, ScriptedFailuresLeaveNoGeneratorFrames)
{
    struct ROW
    {
        const char* name;
        FULBECKA_TEST_SCRIPT script;
        bool bad_record;
    };
    // Each row breaks one stage. The index into initialize_result picks the generator: 0 is the
    // one that makes the frames, 1 the one kept for bit access.
    std::vector<ROW> rows(4);
    rows[0].name = "main initialize";
    rows[0].script.initialize_result[0] = 3;
    rows[1].name = "bit-access initialize";
    rows[1].script.initialize_result[1] = 3;
    rows[2].name = "generate";
    rows[2].script.generate_fails = true;
    rows[3].name = "programmer bit";
    rows[3].bad_record = true;
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        fulbecka_test_reset(row.script);
        PROXY_FIXTURE fx;
        PGMIO_F2P f2p(fx.device, "part");
        PGMIO_FBGEN_PROXY proxy(fx.element.get());
        // The steps of convert() are written out here so that the last row can add a record naming
        // an unknown field after the normal programmer bits are in place and before
        // create_bitstream() applies them.
        proxy.create_bit_access();
        f2p.set_programmer_bits_in_fbgen(&proxy, fx.element.get(), nullptr);
        if (row.bad_record)
            proxy.get_bit_access()->m_programmer_bits.push_back(
                proxy.create_programmer_bits("OPTION_BITS", "OPTION_BITS", "NO_SUCH_FIELD", nullptr, 1));
        proxy.create_bitstream();
        // The list has to be empty even when the failure comes after generation, as with the bad
        // programmer bit, so a caller never sees a partly finished set of frames.
        EXPECT_TRUE(fx.element->get_bv_list()->empty());
        EXPECT_TRUE(logged("1:initialize 1 1 1"));  // both images are always loaded
    }

    FULBECKA_TEST_SCRIPT none;
    none.no_factory = true;
    fulbecka_test_reset(none);
    // The fixture itself needs no generator, so it can be built while the factory is scripted away
    // and used again for the second failure. The script is replaced in between, so that only the
    // null generator is tested there.
    PROXY_FIXTURE a;
    PGMIO_FBGEN_PROXY pa(a.element.get());
    EXPECT_FATAL_INTERNAL_ERROR_IN(pa.create_bitstream(), "f != NULL", "PGMIO", k_source);
    EXPECT_TRUE(a.element->get_bv_list()->empty());
    none = FULBECKA_TEST_SCRIPT();
    none.null_generator = true;
    fulbecka_test_reset(none);
    PGMIO_FBGEN_PROXY pb(a.element.get());
    EXPECT_FATAL_INTERNAL_ERROR_IN(pb.create_bitstream(), "m_generator != NULL", "PGMIO", k_source);
    EXPECT_TRUE(a.element->get_bv_list()->empty());
}

TEST(PgmioFbgenProxy, AssemblerPathTakesTheAssemblersBlocks)
{
    fulbecka_test_reset();
    hobsleigh_test_reset();
    TEST_FOLDER folder;
    ASSERT_TRUE(test_write_file(folder.file("d.sof"), "abcdef"));
    PROXY_FIXTURE fx(8, fbgen_test_records(), true);
    fx.element->get_path() = FIO_PATH(folder.file("d.sof"));
    fx.convert();
    const std::vector<EXPECTED_FRAME> got = frames_of(*fx.element);
    // A descriptor comes before each data part, giving three pairs. The data parts share type and
    // block number 72, so only their position tells which descriptor they belong to.
    const PGMIO_BIT_VECTOR_TYPE types[] = {PGMIO_CMF_DESCRIPTOR, PGMIO_BITASM_DATA, PGMIO_IO_MAIN_DESCRIPTOR,
                                           PGMIO_BITASM_DATA, PGMIO_FPGA_MAIN_DESCRIPTOR, PGMIO_BITASM_DATA};
    const std::uint32_t blocks[] = {69, 72, 70, 72, 71, 72};
    ASSERT_EQ(got.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(got[i].type, types[i]) << i;
        EXPECT_EQ(got[i].block, blocks[i]) << i;
    }
    EXPECT_EQ(got[0].bytes.size(), 8192u);
    EXPECT_EQ(std::string(got[3].bytes.begin(), got[3].bytes.begin() + 3), "abc");
    EXPECT_TRUE(fx.element->get_prevent_bitstream_recreation());
    EXPECT_TRUE(fulbecka_test_call_log().empty());  // no generator made
    // The bit-access object is still made on this path and keeps its two programmer bits, although
    // there is no generator to write them to.
    ASSERT_NE(fx.element->bit_access(), nullptr);
    EXPECT_EQ(fx.element->bit_access()->get_generator(), nullptr);
    EXPECT_EQ(fx.element->bit_access()->get_programmer_bits().size(), 2u);
    EXPECT_EQ(hobsleigh_test_calls().at(0).at(3), folder.file("d.sof"));

    HOBSLEIGH_TEST_SCRIPT script;
    script.empty_result = true;
    hobsleigh_test_reset(script);
    PROXY_FIXTURE empty(8, fbgen_test_records(), true);
    empty.convert();
    // An empty assembler result gives no frames but still sets the flag against recreation, so an
    // empty list alone does not mean that a conversion is still due.
    EXPECT_TRUE(empty.element->get_bv_list()->empty());
    EXPECT_TRUE(empty.element->get_prevent_bitstream_recreation());

    script = HOBSLEIGH_TEST_SCRIPT();
    script.extra_data_type = 4;
    hobsleigh_test_reset(script);
    PROXY_FIXTURE odd(8, fbgen_test_records(), true);
    odd.element->get_path() = FIO_PATH(folder.file("d.sof"));
    PGMIO_FBGEN_PROXY proxy(odd.element.get());
    EXPECT_FATAL_INTERNAL_ERROR_IN(proxy.create_bitstream(), "Unknown BITASM data type", "PGMIO", k_source);
}

std::vector<std::string> texts(const char* name)
{
    std::vector<std::string> out;
    for (const MSG_TEST_RECORD& r : f2p_test_messages(name))
        out.push_back(r.text);
    return out;
}

TEST(PgmioFbgenProxy, TalkbackFaultsAndOptionBitUpdates)
{
    struct ROW
    {
        const char* name;
        const char* col_switch;  // nullptr: unset
        std::uint32_t disable_col;
        const char* value_text;
    } rows[] = {{"switch unset", nullptr, 1, "1 (Disabled)"}, {"switch off", "off", 0, "default"}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        FULBECKA_TEST_SCRIPT script;
        // These updates arrive after the register's bits, so 0x3C replaces 0xA5 in field 51. The
        // last member silences the message: field 206 takes 0x1234 without one, while field 51 is
        // reported.
        script.ob_updates = {{NPCF_OB_DATA_TYPE(51), 0x3C, false},
                             {NPCF_OB_DATA_TYPE(206), 0x1234, true},
                             {NPCF_OB_DATA_TYPE(97), 1, false}};  // no such field: dropped silently
        fulbecka_test_reset(script);
        cfg_set_value("PGM_FBGEN_FAULT_INJECTION_LOCATIONS", "@1@2@");
        if (row.col_switch != nullptr)
            cfg_set_value("PGM_FI_UPDATE_COL_CRC_OB", row.col_switch);
        PROXY_FIXTURE fx;
        MSG_TEST_CAPTURE capture;
        fx.convert();
        // Field 70 is bit 26, which is 0 in the register, so a 1 here comes from the fault
        // handling. With the switch off it keeps its 0 and the message says default.
        EXPECT_EQ(fx.option(70), row.disable_col);
        EXPECT_EQ(fx.option(51), 0x3Cu);
        EXPECT_EQ(fx.option(206), 0x1234u);
        EXPECT_EQ(texts("WPGMIO_UPDATE_OPTION_BIT"),
                  (std::vector<std::string>{std::string("Update DISABLE_COL_BITS_UPDATED option bit to value: ") +
                                                row.value_text,
                                            "Update POF_LENGTH option bit to value: 0000003C"}));
        const std::vector<std::string> faults = texts("WPGMIO_FAULT_INJECTION_INFO");
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0], "Inject fault at SOF frame 1, bit(s): 2\n\t\tBS frame 1, bit(s): 2\n\t\tEDCRC frame 1, bit(s): 7");
        cfg_reload();
    }
}

TEST(PgmioFbgenProxy, BrokenTalkbackIsFatal)
{
    // Each hook changes the talkback after generation, and the text names the check that has to
    // stop the conversion. The records matter too: the first row has a field of 40 bits, above the
    // limit of 32, and the last leaves out field 70, whose size is then not 1.
    struct ROW
    {
        const char* name;
        std::vector<FBGEN_TEST_RECORD> records;
        std::function<void(FBGEN_MGR_TALKBACK&)> hook;
        const char* text;
    } rows[] = {
        {"update wider than 32 bits", {{51, 8, 8, 0}, {322, 40, 16, 0}, {70, 1, 0, 0}},
         [](FBGEN_MGR_TALKBACK& t) { t.ob_updates.push_back({NPCF_OB_DATA_TYPE(322), 1, false}); }, "ob_size <= 32"},
        {"unequal fault lists", fbgen_test_records(),
         [](FBGEN_MGR_TALKBACK& t) {
             // Only two of the three fault lists get an entry, so the sizes are 1, 1 and 0.
             t.cram_injected_faults.push_back({1, 2});
             t.cram_injected_bs_faults.push_back({1, 2});
         },
         "m_generator->get_mgr_talkback()->cram_injected_faults.size() == m_generator->get_mgr_talkback()->cram_injected_bs_faults.size() && m_generator->get_mgr_talkback()->cram_injected_faults.size() == m_generator->get_mgr_talkback()->cram_injected_edcrc_faults.size()"},
        {"frame without bits", fbgen_test_records(),
         [](FBGEN_MGR_TALKBACK& t) {
             // The first number of an entry is the frame and the rest are bits, so an entry of one
             // number names no bit. The three lists are equally long here, which gets past the
             // check on list sizes.
             t.cram_injected_faults.push_back({1});
             t.cram_injected_bs_faults.push_back({1});
             t.cram_injected_edcrc_faults.push_back({1});
         },
         "(*iter).size() > 1 && (*iter).size() == (*bs_iter).size() && (*iter).size() == (*edcrc_iter).size()"},
        {"no DISABLE_COL_BITS_UPDATED field", {{51, 8, 8, 0}},
         [](FBGEN_MGR_TALKBACK& t) {
             t.cram_injected_faults.push_back({1, 1});
             t.cram_injected_bs_faults.push_back({1, 1});
             t.cram_injected_edcrc_faults.push_back({1, 1});
         },
         "ob_size == 1"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        FULBECKA_TEST_SCRIPT script;
        script.after_generate = row.hook;
        fulbecka_test_reset(script);
        PROXY_FIXTURE fx(32, row.records);
        EXPECT_FATAL_INTERNAL_ERROR_IN(fx.convert(), row.text, "PGMIO", k_source);
        EXPECT_TRUE(fx.element->get_bv_list()->empty());
    }
}

TEST(PgmioFbgenProxy, SettingsFollowTheSwitches)
{
    FBGEN_MGR_SETTINGS seen;
    FULBECKA_TEST_SCRIPT script;
    // The hook copies the settings just before generation. It stays installed for the rest of the
    // test, so each later conversion overwrites seen and the row loop below can read it.
    script.before_generate = [&seen](const FBGEN_MGR_SETTINGS& s) { seen = s; };
    fulbecka_test_reset(script);
    // The block name is part of the key, so an empty name leaves two underscores together.
    cfg_set_value("PGM_FBGEN__START_FRAME_INDEX", "2");  // block 0: the empty name
    cfg_set_value("PGM_FBGEN__END_FRAME_INDEX", "5");
    cfg_set_on("PGM_FBGEN_SKIP__BLOCK");
    cfg_set_on("PGM_FBGEN_SKIP_ERAM_BLOCK");
    cfg_set_value("PGM_FBGEN_CRAM_START_FRAME_INDEX", "1");
    cfg_set_value("FBGEN_ERROR_INJECTION_LOCATION_FORMAT", "258");
    cfg_set_value("FBGEN_CALCULATE_ERROR_CORRECTION_PATTERN", "3");
    cfg_set_on("PGM_FBGEN_SET_CRAM_TO_ZERO");
    cfg_set_value("PGM_FBGEN_FAULT_INJECTION_LOCATIONS", "@1@x@");
    PROXY_FIXTURE fx;
    fx.element->get_bitfield()->set_prog_mode(PGMIO_CONFIG_SCHEME(17));
    MSG_TEST_CAPTURE capture;
    fx.convert();
    EXPECT_EQ(seen.start_frame_index[0], 2);
    EXPECT_EQ(seen.end_frame_index[0], 5);
    EXPECT_TRUE(seen.skip_block[0]);
    EXPECT_EQ(seen.start_frame_index[1], -1);
    EXPECT_FALSE(seen.skip_block[1]);
    // The value 258 is 0x102 and arrives as 2, so its upper part is dropped.
    EXPECT_EQ(seen.error_injection_location_format, 2);
    EXPECT_EQ(seen.error_correction_pattern, 3);
    EXPECT_TRUE(seen.set_cram_to_zero);
    // One field that is not a number discards the whole list, including the valid 1 before it.
    // That is also why no fault message is expected below.
    EXPECT_TRUE(seen.fault_injection_locations.empty());
    EXPECT_TRUE(seen.eram_frame_skipping);  // single-image mode, allowed by the element
    std::vector<std::uint32_t> blocks;
    for (const EXPECTED_FRAME& f : frames_of(*fx.element))
        blocks.push_back(f.block);
    EXPECT_EQ(blocks, (std::vector<std::uint32_t>{5, 33, 20, 21, 34, 37, 37, 37}));  // CRAM from 1, no ERAM
    EXPECT_TRUE(texts("WPGMIO_FAULT_INJECTION_INFO").empty());

    // ERAM frame skipping after initialisation.
    struct ROW
    {
        int mode;
        bool allowed, disable, enable, expected;
    } rows[] = {{15, true, false, false, true},  {19, false, false, false, false}, {17, true, true, false, false},
                {7, true, false, true, true},    {17, false, false, true, true}};
    // The disable switch wins over an element that allows skipping in mode 17, and the enable
    // switch gives true even when the element does not allow it. No row sets both switches.
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.mode);
        cfg_set_on("PGM_DISABLE_ERAM_FRAME_SKIPPING", row.disable);
        cfg_set_on("PGM_ENABLE_ERAM_FRAME_SKIPPING", row.enable);
        PROXY_FIXTURE one;
        one.element->get_bitfield()->set_prog_mode(PGMIO_CONFIG_SCHEME(row.mode));
        one.element->set_skip_eram_if_necessary(row.allowed);
        one.convert();
        EXPECT_EQ(seen.eram_frame_skipping, row.expected);
    }

    PGMIO_FBGEN_PROXY probe(fx.element.get());
    EXPECT_FATAL_INTERNAL_ERROR_IN(probe.apply_generator_settings(), "m_generator != NULL", "PGMIO", k_source);
}

TEST(PgmioFbgenProxy, NumberListsAndMasks)
{
    using LIST = std::vector<std::uint32_t>;
    // Text outside the first and last @ is ignored, spaces around a number are accepted and 0x10
    // is read as 16. An empty field, a word or 4294967296, which is one more than 32 bits can
    // hold, makes the result empty; so does text with a single @.
    const std::pair<const char*, LIST> lists[] = {
        {"@12@40@", {12, 40}}, {"x@ 7 @0x10@y", {7, 16}}, {"@1@", {1}}, {"12@", {}}, {"", {}},
        {"@@0@3@", {}},        {"@1@z@2@", {}},          {"@4294967296@", {}}};
    for (const auto& [text, expected] : lists)
        EXPECT_EQ(PGMIO_FBGEN_PROXY::parse_number_list(text), expected) << text;

    struct MASK
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        bool rectangles;
        std::uint16_t kept;  // of 0xFFFF, 16 bits
    } masks[] = {
        {"keep 0..3", {{"_DATA_SIZE", "16"}, {"_DATA", "@0@3@"}}, false, 0x000F},
        {"mask off 0..3", {{"_DATA_SIZE", "16"}, {"_DATA", "@0@3@"}, {"_MASKOFF", "on"}}, false, 0xFFF0},
        {"two ranges", {{"_DATA_SIZE", "16"}, {"_DATA", "@0@0@14@15@"}}, false, 0xC001},
        {"odd count", {{"_DATA_SIZE", "16"}, {"_DATA", "@0@3@9@"}}, false, 0xFFFF},
        {"empty field", {{"_DATA_SIZE", "16"}, {"_DATA", "@@0@3@"}}, false, 0xFFFF},
        {"size differs", {{"_DATA_SIZE", "15"}, {"_DATA", "@0@3@"}}, false, 0xFFFF},
        {"end at w - 1", {{"_DATA_SIZE", "16"}, {"_DATA", "@15@15@"}}, false, 0x8000},
        {"end at w", {{"_DATA_SIZE", "16"}, {"_DATA", "@0@1@15@16@"}}, false, 0xFFFF},
        {"rectangle", {{"_DATA_COL_SIZE", "8"}, {"_DATA_ROW_SIZE", "2"}, {"_DATA", "@1@0@1@1@"}}, true, 0x0202},
        {"rectangle off", {{"_DATA_COL_SIZE", "8"}, {"_DATA_ROW_SIZE", "2"}, {"_DATA", "@1@0@1@1@"}, {"_MASKOFF", "1"}},
         true, 0xFDFD},
        {"rectangle too wide", {{"_DATA_COL_SIZE", "8"}, {"_DATA_ROW_SIZE", "2"}, {"_DATA", "@1@0@8@1@"}}, true, 0xFFFF},
        {"rectangle size", {{"_DATA_COL_SIZE", "4"}, {"_DATA_ROW_SIZE", "2"}, {"_DATA", "@1@0@1@1@"}}, true, 0xFFFF},
    };
    // A mask applies only if its size equals the data's 16 bits and all its numbers are in range.
    // "@0@1@15@16@" changes nothing, because 16 is past the last bit, even though its first range
    // is valid. The rectangle row keeps column 1 of rows 0 and 1, which are bits 1 and 9, so
    // 0x0202.
    for (const MASK& m : masks)
    {
        SCOPED_TRACE(m.name);
        const std::string prefix = m.rectangles ? PGMIO_FBGEN_RECT_MASK_PREFIX : PGMIO_FBGEN_RANGE_MASK_PREFIX;
        for (const auto& [suffix, value] : m.keys)
            cfg_set_value((prefix + "_CRAM" + suffix).c_str(), value);
        unsigned char data[3] = {0xFF, 0xFF, 0xFF};  // byte 2 lies past the 16 bits
        // Both functions run for every row, but keys exist under one prefix only, so the other
        // call also shows that unset keys leave the data alone.
        PGMIO_FBGEN_PROXY::mask_block_ranges(data, 16, PGMIO_FBGEN_RANGE_MASK_PREFIX, "CRAM");
        PGMIO_FBGEN_PROXY::mask_block_rectangles(data, 16, PGMIO_FBGEN_RECT_MASK_PREFIX, "CRAM");
        EXPECT_EQ(data[0] | data[1] << 8, m.kept);
        EXPECT_EQ(data[2], 0xFF);
        cfg_reload();
    }
    // C = 4, R = 2, rectangle (1, 0, 1, 1): bits 1 and 5, or 2 and 3 with column addressing.
    for (bool columns : {false, true})
    {
        cfg_set_value(PGMIO_FBGEN_RECT_MASK_PREFIX "_ERAM_DATA_COL_SIZE", "4");
        cfg_set_value(PGMIO_FBGEN_RECT_MASK_PREFIX "_ERAM_DATA_ROW_SIZE", "2");
        cfg_set_value(PGMIO_FBGEN_RECT_MASK_PREFIX "_ERAM_DATA", "@1@0@1@1@");
        // Normally a bit's position is row * 4 + column, giving 1 and 5, which is 0x22. With
        // column addressing it is column * 2 + row, giving 2 and 3, which is 0x0C.
        cfg_set_on("PGM_SOF_ERAM_DATA_IN_COL_ADDRESSING", columns);
        unsigned char data = 0xFF;
        PGMIO_FBGEN_PROXY::mask_block_rectangles(&data, 8, PGMIO_FBGEN_RECT_MASK_PREFIX, "ERAM");
        EXPECT_EQ(data, columns ? 0x0C : 0x22) << columns;
    }
}

TEST(PgmioFbgenProxy, MasksClearTheElementsImage)
{
    fulbecka_test_reset();
    cfg_set_value(PGMIO_FBGEN_RANGE_MASK_PREFIX "_CRAM_DATA_SIZE", "20");
    cfg_set_value(PGMIO_FBGEN_RANGE_MASK_PREFIX "_CRAM_DATA", "@0@3@");
    PROXY_FIXTURE fx;
    fx.convert();
    // The mask works on the element's own image and not on a copy, so the bits outside 0 to 3 are
    // gone after the conversion: 0x9B becomes 0x0B and the second byte 0.
    const unsigned char* cram = fx.element->get_bitfield()->get_base_address();
    EXPECT_EQ(cram[0], 0x9B & 0x0F);
    EXPECT_EQ(cram[1], 0);
}

TEST(PgmioFbgenProxy, IniOverridesOfOptionBitsAndEmodeData)
{
    struct ROW
    {
        const char* name;
        bool hidden_switch;
        const char* pof_length;
        std::uint32_t expected;
        // An override is reported only when it is applied. Field 51 has 8 bits, so 13C is skipped
        // and the register's 0xA5 stays, while a short 7 is filled with zeros to 0x07.
        bool message;
    } rows[] = {
        {"switch off", false, "3C", 0xA5, false},
        {"shorter text", true, "7", 0x07, true},
        {"exact width", true, "0x3C", 0x3C, true},
        {"wider than the field", true, "13C", 0xA5, false},
        {"not hexadecimal", true, "3G", 0xA5, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        fulbecka_test_reset();
        cfg_set_on(asherbyl_test_switch_name(ASHERBYL_SWITCH_TIMED_BOOLEAN, 1).c_str(), row.hidden_switch);
        cfg_set_value(PGMIO_FBGEN_OB_PREFIX "_POF_LENGTH_OB", row.pof_length);
        PROXY_FIXTURE fx;
        MSG_TEST_CAPTURE capture;
        fx.convert();
        EXPECT_EQ(fx.option(51), row.expected);
        EXPECT_EQ(texts("WPGMIO_UPDATE_OPTION_BIT").size(), row.message ? 1u : 0u);
        cfg_reload();
    }

    // EMODE values go into both EMODE blocks; a value wider than its group is skipped.
    fulbecka_test_reset();
    // The mode group has 4 bits, so 5 fits. The key group has 8 and 1FF needs nine, so it is
    // skipped without affecting the mode.
    cfg_set_value("WRITE_ENCRYPTION_MODE", "5");
    cfg_set_value("WRITE_ENCRYPTION_KEY", "1FF");
    PROXY_FIXTURE fx;
    fx.convert();
    for (const EXPECTED_FRAME& f : frames_of(*fx.element))
        if (f.block == 20 || f.block == 21)
        {
            EXPECT_EQ(f.bytes[0] & 0x0F, 0x05) << f.block;
            // The shift binds tighter than the mask, so the expected upper half is 5 for block 20,
            // from 0x154, and 6 for block 21, from 0x165.
            EXPECT_EQ(f.bytes[0] >> 4, (f.block * 0x11u) >> 4 & 0x0F) << f.block;  // pattern kept
        }
}

TEST(PgmioFbgenProxy, ANewBitAccessObjectReplacesTheOld)
{
    fulbecka_test_reset();
    PROXY_FIXTURE fx;
    fx.convert();
    // This pointer is only compared and never followed after the second conversion, because the
    // element has replaced the object by then.
    const PGMIO_FBGEN_BIT_ACCESS* first = fx.element->bit_access();
    fx.element->clear_bv_list();
    fx.element->init_bv_list();
    fx.convert();
    EXPECT_NE(fx.element->bit_access(), nullptr);
    EXPECT_NE(fx.element->bit_access(), first);
    // Setting the object the element already holds must not release it; reading the generator
    // through it afterwards would otherwise use freed memory.
    fx.element->set_bit_access(fx.element->bit_access());  // the same object is kept
    EXPECT_NE(fx.element->bit_access()->get_generator(), nullptr);
}

}  // namespace
