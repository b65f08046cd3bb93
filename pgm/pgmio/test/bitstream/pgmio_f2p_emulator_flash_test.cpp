// Control-block emulator dumps, the on-chip flash address map, the CMF section and its pointers,
// and the page address trackers.
#include "pgmio_f2p.h"

#include "bitasm.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_f2p_test_world.h"
#include "pgmio_options.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_bitfield.h"
#include "pgmio_pcf_info_export.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace
{

// Runs a test inside its own fresh folder, because the emulator files are written to the current
// directory. The folder and the saved path are set up before the constructor body changes
// directory, and the destructor body goes back before the members are destroyed, so the process
// has left the folder by the time TEST_FOLDER is torn down.
struct IN_FOLDER
{
    TEST_FOLDER folder{"cb_"};
    std::filesystem::path previous = std::filesystem::current_path();
    IN_FOLDER() { std::filesystem::current_path(folder.path()); }
    ~IN_FOLDER() { std::filesystem::current_path(previous); }
};

// Copies the bytes into a new frame with no length check, so bytes must not exceed the storage for
// the given bits; 40 bits take five bytes. The caller gets a raw pointer and here passes it
// straight to the element's frame list.
PGMIO_BIT_VECTOR* frame_of(PGMIO_BIT_VECTOR_TYPE type, unsigned bits, std::vector<unsigned char> bytes)
{
    auto* f = new PGMIO_BIT_VECTOR(bits, false, type);
    std::memcpy(f->get_base_address(), bytes.data(), bytes.size());
    return f;
}

TEST(PgmioF2pEmulator, OptionAndCoreFramesGiveTheThreeFiles)
{
    IN_FOLDER in;
    F2P_TEST_WORLD world;
    F2P_TEST_DEVICE described;
    described.name = "EMUDEV";
    const ZUR_UROICE* device = world.add(described, pgmio_test_make_f2p_set(pgmio_test_family_f2p_geometry(60)));
    PGM_CHAIN_ELEMENT element(device);
    element.set_path(FIO_PATH("/some/where/top.sof"));
    element.init_bv_list();
    element.get_bv_list()->push_back(frame_of(PGMIO_OPTION_FRAME, 40, {0x01, 0x02, 0x03, 0x04, 0x05}));
    element.get_bv_list()->push_back(frame_of(PGMIO_CORE_FRAME, 24, {0xA0, 0x0B, 0xC0}));
    PGMIO_F2P f2p(device, "part");
    // Capture starts just before the first run, so the single info message expected further down
    // belongs to that run.
    msg_test_start_capture();
    f2p.generate_cb_emulator_files(&element);
    // The suffix joins the one-based chain position, the stem of the SOF path and the device name,
    // so the device name becomes part of a file name.
    const std::string suffix = "_" + std::to_string(element.get_position() + 1) + "_top_EMUDEV.dat";
    // The frames are joined without padding and cut into 16-bit words, the later byte being the
    // high half. The five option bytes end in mid-word, so 05 pairs with the first core byte A0 to
    // give A005, and 0B C0 gives C00B.
    EXPECT_EQ(test_read_file(in.folder.file("cb_output" + suffix)), "0201\n0403\nA005\nC00B\n");
    EXPECT_EQ(test_read_file(in.folder.file("cb_summary" + suffix)),
              "Option Bits Size: 40\nCBI Option  Size: 0\nCFF Bits Size: 0\nCore Bits Size: 24\n"
              "Non-W4 Bits Size: 24\nW4 Bits Size: 0\nPostamble Bits Size: 0\nPadding Bits Size: 0\n"
              "General Bits Size: 0\n");
    // The begin and end columns advance by the whole 16-bit words in each frame: 40 bits give 2
    // words, 0 to 1, and 24 bits give one, 2 to 2.
    EXPECT_EQ(test_read_file(in.folder.file("cb_location" + suffix)),
              "ABS FRAME NUMBER:SECTION FRAME NUMBER:BEGIN BIT NUMBER:END BIT NUMBER:FRAME BITS:FRAME TYPE\n"
              "0:0:0:1:40:OPTION\n1:0:2:2:24:CORE\n");
    EXPECT_EQ(msg_test_count(MSG_TEST_INFO), 1u);

    // Core then W4 count on as one section; a postamble starts a new one.
    element.get_bv_list()->push_back(frame_of(PGMIO_CORE_W4_FRAME, 16, {1, 2}));
    // Eight bits hold no whole 16-bit word, so the expected postamble row begins at 4 and ends at
    // 3. Its section frame number goes back to 0 while the absolute number runs on to 3.
    element.get_bv_list()->push_back(frame_of(PGMIO_POSTAMBLE, 8, {0xFF}));
    f2p.generate_cb_emulator_files(&element);
    const std::string location = test_read_file(in.folder.file("cb_location" + suffix));
    EXPECT_NE(location.find("2:1:3:3:16:W4\n3:0:4:3:8:POSTAMBLE\n"), std::string::npos) << location;

    // A device name that would leave the current folder writes nothing.
    F2P_TEST_DEVICE evil;
    evil.name = "../EVIL";
    PGM_CHAIN_ELEMENT other(world.add(evil, nullptr));
    other.set_path(FIO_PATH("top.sof"));
    other.init_bv_list();
    // The element gets a frame so that an empty list cannot be the reason why no file appears.
    other.get_bv_list()->push_back(frame_of(PGMIO_CORE_FRAME, 16, {1, 2}));
    // The folder already holds the files of the earlier runs, so the check compares the listing
    // before and after instead of expecting an empty folder.
    const auto before = in.folder.names();
    f2p.generate_cb_emulator_files(&other);
    EXPECT_EQ(in.folder.names(), before);
}

// ---- Flash image

PGMIO_HOLLERD_CONSTANTS example_constants()
{
    // A geometry small enough to work out by hand: 6 rows by 4 columns make 24 CRAM bits, and
    // flash words are 8 bits wide. The address test uses it directly and FLASH_FIXTURE adds the
    // CFF settings to it, so changing a number here moves the expected addresses in both.
    PGMIO_HOLLERD_CONSTANTS c;
    c.m_n_bits_per_shift = 8;
    c.m_n_error_verify_bits = 1;
    c.m_n_cols = 4;
    c.m_n_long_cols = 1;
    c.m_n_words_per_short_col = 2;
    c.m_n_words_per_long_col = 3;
    c.m_n_rows = 6;
    return c;
}

// Checks single addresses against hand-worked values. With 8-bit words, address 42 is word 5 bit 2
// and address 19 is word 2 bit 3. Later columns lie lower in flash: column 3 sits in word 0 while
// column 0 is up in word 5.
TEST(PgmioF2pFlash, CramBitsMapToFlashWords)
{
    const PGMIO_HOLLERD_CONSTANTS c = example_constants();
    EXPECT_EQ(PGMIO_F2P::get_cram_mapped_flash_addr(0, 0, &c), 42u);
    EXPECT_EQ(PGMIO_F2P::get_cram_mapped_flash_addr(7, 2, &c), 19u);
    // Rows wrap at the 6 rows of the geometry: row 5 gives 7, row 6 is back at 2 and row 13 gives
    // 3. Column 3 thus fills bits 2 to 7 of word 0.
    for (unsigned long row : {0ul, 5ul, 6ul, 13ul})
        EXPECT_EQ(PGMIO_F2P::get_cram_mapped_flash_addr(row, 3, &c), 2 + row % 6) << row;
}

// ---- CMF section

TEST(PgmioF2pCmf, SectionIsMovedOutWithItsDataFrame)
{
    // The flag decides only what happens to the pair: both runs must take it out of src, but with
    // false it does not turn up in dst either.
    for (bool keep : {true, false})
    {
        SCOPED_TRACE(keep);
        // List order: core, descriptor, data (stream order is the reverse).
        std::deque<PGMIO_BIT_VECTOR*> src{new PGMIO_BIT_VECTOR(8, false, PGMIO_CORE_FRAME),
                                          new PGMIO_BIT_VECTOR(8, false, PGMIO_CMF_DESCRIPTOR),
                                          new PGMIO_BIT_VECTOR(8, false, PGMIO_BITASM_DATA)};
        // The data frame of the pair sits before its descriptor in the list.
        std::swap(src[1], src[2]);
        // A frame already in dst shows where the pair goes: data and descriptor land ahead of it,
        // in the order they had in src.
        std::deque<PGMIO_BIT_VECTOR*> dst{new PGMIO_BIT_VECTOR(8, false, PGMIO_GENERAL_BV_FRAME)};
        EXPECT_TRUE(PGMIO_F2P::extract_cmf_section(src, dst, keep));
        ASSERT_EQ(src.size(), 1u);
        EXPECT_EQ(src[0]->get_type(), PGMIO_CORE_FRAME);
        if (keep)
        {
            ASSERT_EQ(dst.size(), 3u);
            EXPECT_EQ(dst[0]->get_type(), PGMIO_BITASM_DATA);
            EXPECT_EQ(dst[1]->get_type(), PGMIO_CMF_DESCRIPTOR);
        }
        else
        {
            EXPECT_EQ(dst.size(), 1u);
        }
        // With the descriptor gone a second call finds no CMF section and reports false, which is
        // an ordinary result and not an error.
        EXPECT_FALSE(PGMIO_F2P::extract_cmf_section(src, dst, keep));
        for (auto* f : src)
            delete f;
        for (auto* f : dst)
            delete f;
    }
    // The search for the data frame goes towards the front of the list, so a descriptor in first
    // place has no partner and hits the internal error.
    std::deque<PGMIO_BIT_VECTOR*> front{new PGMIO_BIT_VECTOR(8, false, PGMIO_CMF_DESCRIPTOR)};
    std::deque<PGMIO_BIT_VECTOR*> dst;
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::extract_cmf_section(front, dst, true),
                                "data != src_bit_vector_list.rend() && (*data)->get_type() == PGMIO_BITASM_DATA",
                                "PGMIO");
    delete front[0];
}

// The list runs opposite to the stream, so an image's address is the base plus the bytes of the
// frames listed after its descriptor. Nothing follows the FPGA descriptor, which gives 0x100000.
// The IO descriptor is followed by 4 data bytes and 8 descriptor bytes, which gives 0x10000C; its
// own 100 bytes do not count.
TEST(PgmioF2pCmf, MainImagePointersCountTheBytesThatFollowInTheList)
{
    std::deque<PGMIO_BIT_VECTOR*> main{new PGMIO_BIT_VECTOR(800, false, PGMIO_IO_MAIN_DESCRIPTOR),
                                       new PGMIO_BIT_VECTOR(32, false, PGMIO_BITASM_DATA),
                                       new PGMIO_BIT_VECTOR(64, false, PGMIO_FPGA_MAIN_DESCRIPTOR)};
    std::deque<PGMIO_BIT_VECTOR*> cmf{new PGMIO_BIT_VECTOR(BITASM_CMF_DESCRIPTOR_BYTES * 8, false, PGMIO_CMF_DESCRIPTOR)};
    PGMIO_F2P::update_cmf_main_image_pointers(cmf, main, 0x100000);
    // The block read here starts with the number of images, has the first 8-byte pointer at offset
    // 4 and the second at offset 12. The pointers stand in stream order, so the last list entry
    // comes first.
    const unsigned char* d = cmf[0]->get_base_address() + BITASM_CMF_POINTER_OFFSET;
    // Reads eight bytes as a little-endian number, starting from the highest byte so that each
    // shift makes room for the next lower one.
    auto u64 = [](const unsigned char* p) {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    };
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(u64(d + 4), 0x100000u);
    EXPECT_EQ(u64(d + 12), 0x10000Cu);
    // The descriptor must hold at least 8 * 8 * 1024 = 65536 bits; 64 bits fall short, so the call
    // stops before it could write pointers past the end.
    std::deque<PGMIO_BIT_VECTOR*> small{new PGMIO_BIT_VECTOR(64, false, PGMIO_CMF_DESCRIPTOR)};
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::update_cmf_main_image_pointers(small, main, 0),
                                "(*i)->get_bit_size() >= (8*8*1024)", "PGMIO");
    // A core frame is not a type the byte count accepts in a main image list, so it raises the
    // error instead of being counted.
    main.push_back(new PGMIO_BIT_VECTOR(8, false, PGMIO_CORE_FRAME));
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::update_cmf_main_image_pointers(cmf, main, 0), "Unknown bv type", "PGMIO");
    for (auto* list : {&main, &cmf, &small})
        for (auto* f : *list)
            delete f;
}

// ---- Trackers

TEST(PgmioF2pTrackers, SofPagesAndHexFilesInRankOrder)
{
    TEST_FOLDER folder{"trk_"};
    // Bytes at 0x10000, 0x1FFFF and 0x210FF (segment addresses 0x1000 and 0x2000).
    test_write_file(folder.file("u.hex"), std::string(":020000021000EC\n:0100000001FE\n:01FFFF0002FF\n"
                                                      ":020000022000DC\n:0110FF0003ED\n:00000001FF\n"));
    PGMIO_FILE_OPTIONS options;
    PGMIO_CCF ccf(FIO_PATH(folder.file("out.pof")), "", &options, 1, 1);
    HEX_FILE hex(FIO_PATH(folder.file("u.hex")), 0, false);  // the setup keeps a copy
    ASSERT_TRUE(ccf.add_hex_file(&hex, 0xFFFFFFFFu, 0));
    // Whatever ranking the setup made is dropped, so the two trackers follow from the two entries
    // pushed here.
    ccf.get_rankings()->clear();
    ccf.get_rankings()->push_back({2, 0});
    ccf.get_rankings()->push_back({4, 0});
    std::vector<PGMIO_BLOCK_USAGE_TRACKER> trackers;
    ASSERT_TRUE(PGMIO_F2P::track_block_addr(ccf, trackers));
    ASSERT_EQ(trackers.size(), 2u);
    // No SOF page was added, so the first entry has nothing to measure and both its addresses stay
    // all ones. That value marks an unset range, not a real address.
    EXPECT_EQ(trackers[0].m_start_addr, 0xFFFFFFFFu);
    EXPECT_EQ(trackers[0].m_end_addr, 0xFFFFFFFFu);
    // The range runs from the lowest to the highest byte in the file, and the end is inclusive.
    // The gaps between the three data bytes do not split it.
    EXPECT_EQ(trackers[1].m_start_addr, 0x10000u);
    EXPECT_EQ(trackers[1].m_end_addr, 0x210FFu);

    // Only the file on disk changes here, not the setup. The failure therefore shows that tracking
    // reads the HEX file again on each call and reports an unreadable record by returning false.
    test_write_file(folder.file("u.hex"), std::string(":zz\n"));
    trackers.clear();
    EXPECT_FALSE(PGMIO_F2P::track_block_addr(ccf, trackers));
}

}  // namespace

namespace
{

// Counts bits from the low end of each byte, so bit 87 is bit 7 of byte 10. There is no range
// check; the caller must stay inside the image.
bool bit_at(const unsigned char* data, std::uint64_t bit)
{
    return (data[bit / 8] >> (bit % 8)) & 1;
}

// A family-41 device of the example geometry, 16 flash words of 8 bits, the user-flash section,
// option 85 in records of 8 and 1 bits (or 4, 4, 2) and 16 user-code bits (option 67) at bit 112.
struct FLASH_FIXTURE
{
    F2P_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    // Builds the device from the record sizes of option 85, so a test can choose how its nine bits
    // are split. The family can be changed to reach the unsupported case.
    explicit FLASH_FIXTURE(const std::vector<std::uint16_t>& option85_sizes, int family = 41)
    {
        std::unique_ptr<PGMIO_PCF_FILE_INFO> set = pgmio_test_make_f2p_set(pgmio_test_family_f2p_geometry(60));
        // 128 bits are the 16 words of 8 bits; the user-code records below fill the last two
        // words, bits 112 to 127.
        pgmio_test_set_bit_count(*set, 0, 128);
        PGMIO_HOLLERD_CONSTANTS c = example_constants();
        c.m_n_cff_bits = 2;
        c.m_cff_bit_index = 7;
        set->set_hollerd_constants(&c);
        // Records are laid end to end from bit 96, the start of word 12. Sizes 8 and 1 give
        // addresses 96 and 104, sizes 4, 4 and 2 give 96, 100 and 104.
        std::int32_t addr = 96;
        for (std::uint16_t size : option85_sizes)
        {
            set->get_options_list()->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(85), addr, size, true,
                                                                     new std::uint8_t[4](), 0xFF, 0xFFFF));
            addr += size;
        }
        // User-code bits: one record a bit, byte 14 + i / 8 under mask 1 << (i % 8).
        for (unsigned i = 0; i < 16; ++i)
            set->get_options_list()->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(67), 14 + i / 8, 1, true,
                                                                     new std::uint8_t[4](),
                                                                     static_cast<std::uint8_t>(1u << (i % 8)), 0xFFFF));
        F2P_TEST_DEVICE described;
        described.name = "FLASHDEV";
        described.family = family;
        device = world.add(described, std::move(set));
    }
};

// Builds the source image with 24 CRAM bits, 2 CFF bits and 16 user-flash bits, matching the
// fixture's geometry. The other fields get distinct values so that a lost or swapped one shows up
// in the flash image.
std::unique_ptr<PGMIO_BITFIELD> flash_source(unsigned char cram_byte)
{
    auto image = std::make_unique<PGMIO_BITFIELD>("src", 24, false, 2, false, 16);
    std::memset(image->get_base_address(), cram_byte, image->get_byte_size());
    image->get_cff_base_address()[0] = 0x01;  // CFF bit 0 one, bit 1 zero
    image->get_unvm_base_address()[0] = 0xA5;
    image->get_unvm_base_address()[1] = 0x5A;
    image->set_jtag_user_code(0x1234);
    image->set_pof_id(77);
    image->set_clamp_vector(std::string("a;b;"));
    return image;
}

}  // namespace

// Follows each part of the source into the flash image. CRAM, CFF and user-code bits arrive
// inverted, while the user flash, the user code field, the POF id and the clamp vector are carried
// over as they were.
TEST(PgmioF2pFlash, FlashImageMapsCramCffUserCodeAndUserFlash)
{
    // All zeros alone would not show a wrong row or column, since every mapped bit would be one;
    // 0x5A mixes ones and zeros.
    for (unsigned char cram : {0x00, 0x5A})
    {
        SCOPED_TRACE(int(cram));
        FLASH_FIXTURE fx({8, 1});
        std::unique_ptr<PGMIO_BITFIELD> source = flash_source(cram);
        PGMIO_BITFIELD* out = nullptr;
        PGMIO_F2P::create_max_flash_data(source.get(), &out, fx.device, false);
        // The call hands back a new image through the pointer, and the test takes ownership at
        // once so that a failing assertion does not leak it.
        std::unique_ptr<PGMIO_BITFIELD> image(out);
        ASSERT_NE(image, nullptr);
        const unsigned char* flash = image->get_base_address();
        const PGMIO_HOLLERD_CONSTANTS c = example_constants();
        for (unsigned col = 0; col < 4; ++col)
            for (unsigned row = 0; row < 6; ++row)
                EXPECT_NE(bit_at(flash, PGMIO_F2P::get_cram_mapped_flash_addr(row, col, &c)),
                          bit_at(source->get_base_address(), row * 4 + col))
                    << row << "," << col;
        // CFF bit k at word h - k (h = 10), bit 7.
        EXPECT_FALSE(bit_at(flash, 10 * 8 + 7));
        // CFF bit 1 is zero in the source, so its flash bit in word 9 is one; bit 0 is one and
        // gives the zero checked in word 10.
        EXPECT_TRUE(bit_at(flash, 9 * 8 + 7));
        EXPECT_FALSE(bit_at(flash, 104));  // the ninth bit of option 85
        std::uint32_t user = 0;
        for (unsigned i = 0; i < 16; ++i)
            user |= std::uint32_t(bit_at(flash, 112 + i)) << i;
        // The sixteen user-code bits are stored inverted: 0x1234 is expected in flash as 0xEDCB.
        EXPECT_EQ(user, (~0x1234u) & 0xFFFF);
        EXPECT_EQ(image->get_jtag_user_code(), 0x1234u);
        EXPECT_EQ(image->get_unvm_base_address()[0], 0xA5);
        EXPECT_EQ(image->get_unvm_base_address()[1], 0x5A);
        EXPECT_EQ(image->get_pof_id(), 77u);
        // The semicolon ends an entry, so the trailing one does not add an empty third string.
        EXPECT_EQ(*image->get_clamp_vector(), (std::vector<std::string>{"a", "b"}));
    }
}

// Covers how the ninth bit of option 85 is found by adding up record sizes, the replacement of the
// user code when the automatic flag is set, and the two inputs that stop the run.
TEST(PgmioF2pFlash, OptionEightyFiveAndTheAutomaticUserCode)
{
    {
        SCOPED_TRACE("records of 4, 4 and 2 bits: the sum never reaches 9 exactly");
        // The running sum goes 4, 8, 10 and skips 9, so no record is taken as the ninth bit and
        // nothing is cleared.
        FLASH_FIXTURE fx({4, 4, 2});
        std::unique_ptr<PGMIO_BITFIELD> source = flash_source(0);
        PGMIO_BITFIELD* out = nullptr;
        PGMIO_F2P::create_max_flash_data(source.get(), &out, fx.device, false);
        std::unique_ptr<PGMIO_BITFIELD> image(out);
        // Bit 104 starts word 13, whose error-verify bit is 1; only a ninth option bit clears it.
        EXPECT_TRUE(bit_at(image->get_base_address(), 104));
    }
    {
        SCOPED_TRACE("automatic user code: the programmer image's checksum");
        FLASH_FIXTURE fx({8, 1});
        std::unique_ptr<PGMIO_BITFIELD> source = flash_source(0);
        PGMIO_BITFIELD* out = nullptr;
        PGMIO_F2P::create_max_flash_data(source.get(), &out, fx.device, true);
        std::unique_ptr<PGMIO_BITFIELD> image(out);
        // The source carries 0x1234, so any other value proves that the flag replaced it; the
        // checksum itself is not compared.
        EXPECT_NE(image->get_jtag_user_code(), 0x1234u);
    }
    FLASH_FIXTURE wrong({8, 1}, 40);
    std::unique_ptr<PGMIO_BITFIELD> source = flash_source(0);
    PGMIO_BITFIELD* out = nullptr;
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::create_max_flash_data(source.get(), &out, wrong.device, false),
                                "Unrecognized family", "PGMIO");
    // The running sum is 2 and then 9, so the total is reached on a record of 7 bits. The ninth
    // bit must come from a record of its own with size 1, hence the error.
    FLASH_FIXTURE nine({2, 7, 1});
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::create_max_flash_data(source.get(), &out, nine.device, false),
                                "(*list_iter)->m_size == 1", "PGMIO");
}
