// Fault-injection files: the section layout, the 28 nm and 20 nm frame walks on synthetic
// devices, the dumps, and the refusals of the entry.
#include "pgmio_fif_contents.h"
#include "pgmio_fif_interface.h"

#include "asherbyl.h"
#include "cfg.h"
#include "elmsallow_test.h"
#include "gen.h"
#include "msg_test.h"
#include "pgmio_bit_vector.h"
#include "pgmio_pr_test_world.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "zur_uroice_provider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

using namespace pr_test;

namespace
{
// Marks a table entry with no counterpart. It shows up again as -1 in the index map in memory and
// as the two bytes FF FF in the written map section.
constexpr std::uint32_t UNMAPPED = 0xFFFFFFFFu;

std::string file_text(const std::string& path)
{
    // Binary mode keeps each byte as written. A file that can't be opened gives an empty string,
    // so the caller's comparison fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes low byte first, so 44 33 22 11 gives 0x11223344. There is no bounds check: the
// caller makes sure that `at + 3` lies inside the string.
std::uint32_t u32(const std::string& b, std::size_t at)
{
    // The inner cast stops a char of 0x80 or more from sign-extending into the upper bytes. The
    // outer cast makes the shift by 24 unsigned.
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// One parsed section. `payload` is an absolute file offset, so that the offsets stored in the map
// sections can be compared with it directly.
struct SECTION
{
    int id;
    std::size_t payload;  // offset of the payload
    std::string bytes;
};

// The sections of a file, END last (payload empty); fails the test on a broken layout.
std::vector<SECTION> sections_of(const std::string& file)
{
    std::vector<SECTION> out;
    std::size_t at = 0;
    while (at < file.size())
    {
        // Without the cast to unsigned, 0xFF could read as -1 where char is signed, and END would
        // go unrecognised.
        const int id = std::uint8_t(file[at]);
        if (id == 0xFF)
        {
            // END is a lone id byte with no length field, unlike the other sections, which have a
            // five-byte header.
            out.push_back({id, at + 1, ""});
            EXPECT_EQ(at + 1, file.size()) << "END is the last byte";
            return out;
        }
        EXPECT_LE(at + 5, file.size());
        // The length field counts bits, not bytes. The header section stores 64, which is 8
        // payload bytes, so the next section starts at 5 + 8 = 13.
        const std::uint32_t bits = u32(file, at + 1);
        EXPECT_EQ(bits % 8, 0u);
        out.push_back({id, at + 5, file.substr(at + 5, bits / 8)});
        at += 5 + bits / 8;
    }
    // Reached when the sections run out without an END byte, and also for an empty file. The
    // sections found so far are still returned, so the caller's checks can add detail.
    ADD_FAILURE() << "no END";
    return out;
}

// Returns the first section with this id. The reference points into the caller's vector and is
// valid only as long as that vector is.
const SECTION& section(const std::vector<SECTION>& s, int id)
{
    for (const SECTION& x : s)
        if (x.id == id)
            return x;
    // Static, because the function returns a reference that has to outlive the call. The empty
    // payload lets the caller go on after the failure has been recorded.
    static const SECTION none{-1, 0, ""};
    ADD_FAILURE() << "no section " << id;
    return none;
}

// Builds a string from numbers so that zero bytes and values above 0x7F can be listed. A plain
// string literal converted to std::string would end at its first zero.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Writes a reference contents at `folder/name` and returns the file.
std::string write_reference(PGMIO_FIF_CONTENTS& contents, bool release)
{
    // This changes the list inside `contents` itself, before the write, so the caller's object
    // keeps the extra entry afterwards.
    if (release)
        contents.m_sections.insert(contents.m_sections.begin(), FIF_SECTION_RELEASE);
    EXPECT_TRUE(PGMIO_FIF_BITS::write_fif_contents(&contents));
    // The second builder is made only to ask for the output path, because the extension is changed
    // there: contents made for "ref.rbf" are written to "ref.fif".
    PGMIO_FIF_BITS bits(&contents);
    return file_text(bits.fif_path().fullpath());
}

// A device of `family` with fault-injection data "FIDEV.fid" in a private device database, one
// chain element with its image, and the setup writing "out.rbf".
struct FIF_WORLD
{
    // Members are destroyed in reverse order, so the folder, declared first, outlives the objects
    // that were given paths in it.
    TEST_FOLDER folder{"fif_"};
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> ccf;
    PGM_CHAIN_ELEMENT* element = nullptr;
    // Owns the vectors that `frames` points to. The vectors live on the heap, so the pointers stay
    // valid when this list grows.
    std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;
    std::deque<PGMIO_BIT_VECTOR*> frames;  // last frame first, as the converter hands them

    // The family picks the flow: 44 gets the 20 nm setup with ERAM data and extra mask buffers,
    // other values get an f2p set. The tests use 8 and 9 for 28 nm, and 3 for a family the entry
    // refuses.
    explicit FIF_WORLD(int family, bool support_fi = true)
    {
        // The device database path is set before anything else, so that the world and the
        // fault-injection data a test writes afterwards use this private folder.
        gen_set_device_db_fullpath(folder.path());
        CHAIN_TEST_DEVICE d;
        d.name = "FIDEV";
        d.pcf = "fidev";
        d.user_family = family;
        d.fbgen = family == 44;
        d.info.support_fi = support_fi;
        device = world.add(d);
        if (family != 44)
        {
            world.give(device, pgmio_test_make_f2p_set(f2p_geometry()));
            ZUR_UROICE_FACTORY::add_swid(const_cast<ZUR_UROICE*>(device), f2p_geometry().device_id);
        }
        ccf = std::make_unique<PGMIO_CCF>(FIO_PATH(folder.file("out.rbf")), "", &options, 1, 1);
        element = new PGM_CHAIN_ELEMENT(device);
        // Size in bytes, whereas the bitfield below takes bits, hence the factor 8. The mask
        // buffers use the byte size again.
        const unsigned cram = family == 44 ? k_cram_bytes : f2p_geometry().n_frames * f2p_data_bytes();
        auto* image = new PGMIO_BITFIELD("test", 8ul * cram);
        // 13 is odd, so 256 consecutive bytes are all different (5, 18, 31, ...). A byte taken
        // from a wrong nearby offset would therefore show.
        for (unsigned i = 0; i < cram; ++i)
            image->get_base_address()[i] = static_cast<unsigned char>(i * 13 + 5);
        if (family == 44)
            image->set_eram_data(8 * k_eram_bytes, new unsigned char[k_eram_bytes]());
        element->set_bitfield(image);
        auto* masks = new PGMIO_PR_MASK("pr", cram, family == 44 ? k_eram_bytes : cram);
        if (family == 44)
        {
            masks->set_eram_mask_buffer(new BYTES(k_eram_bytes, 0));
            masks->set_lutram_high_buffer(new BYTES(cram, 0));
            masks->set_lutram_prev_high_buffer(new BYTES(cram, 0));
        }
        element->set_pr_mask(masks);
        element->set_pr_read_count(2);
        element->set_pr_write_count(3);
        // EXPECT rather than ASSERT, because the ASSERT macros return from the function with a
        // value, which a constructor can't do.
        EXPECT_TRUE(ccf->add_chain_element(element, 0xFFFFFFFFu, 0, 0));
    }
    // Appends a frame in raw-binary order (so it goes to the front of the list).
    PGMIO_BIT_VECTOR* frame(unsigned n_bytes, PGMIO_BIT_VECTOR_TYPE kind, std::uint32_t block_type = 0)
    {
        // The size is given in bytes and stored in bits. The first call of a test therefore makes
        // the frame at raw-binary offset 0, and each later frame starts where the one before it
        // ends.
        owned.push_back(std::make_unique<PGMIO_BIT_VECTOR>(8ul * n_bytes, false, kind));
        owned.back()->set_fbgen_block_type(block_type);
        frames.push_front(owned.back().get());
        // The vector is returned so that a test can put a descriptor word into it with put_u32
        // before the walk reads it.
        return owned.back().get();
    }
    std::string fif() const { return folder.file("out.fif"); }
};

// The counterpart of u32 for frames: stores the low byte first. 8u << 18 is 0x00200000 and becomes
// 00 00 20 00 at byte `at`.
void put_u32(PGMIO_BIT_VECTOR* bv, unsigned at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bv->get_base_address()[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// 16-bit EDCRC frames; EDCRC bit i is bitstream bit 15 - i (none for bit 3) and image bit i + 100.
ELMSALLOW_TEST_FID fid_of(std::vector<std::uint32_t> bs_to_img, std::vector<std::uint32_t> img_to_edcrc,
                          std::uint32_t edcrc_frames, std::vector<std::vector<unsigned>> flippable)
{
    // The frame counts come from the lengths of the two tables, so they can't disagree with them.
    // They have to be read before the tables are moved into the result further down, since a
    // moved-from vector can't be relied on to keep its size.
    ELMSALLOW_TEST_FID t;
    t.fid.img_frame_size = static_cast<std::uint32_t>(img_to_edcrc.size());
    t.fid.img_bit_size = 200;
    t.fid.bs_frame_size = static_cast<std::uint32_t>(bs_to_img.size());
    // Valid bitstream bits are 0 to 127. A test that needs the first value out of range uses 128.
    t.fid.bs_bit_size = 128;
    t.fid.edcrc_frame_size = edcrc_frames;
    t.fid.edcrc_bit_size = 16;
    t.bs_to_img = std::move(bs_to_img);
    t.img_to_edcrc = std::move(img_to_edcrc);
    for (std::uint32_t i = 0; i < 16; ++i)
    {
        t.edcrc_to_bs.push_back(i == 3 ? UNMAPPED : 15 - i);
        t.edcrc_to_img.push_back(i + 100);
    }
    // One flag byte for each EDCRC bit, frame after frame: bit 1 of frame 2 is flags[2 * 16 + 1] =
    // flags[33]. Value 1 marks a bit that may be flipped. `flippable` must not list more frames
    // than `edcrc_frames`, because the index isn't checked.
    t.flags.assign(std::size_t(edcrc_frames) * 16, 0);
    for (std::size_t f = 0; f < flippable.size(); ++f)
        for (unsigned bit : flippable[f])
            t.flags[f * 16 + bit] = 1;
    return t;
}

// Prints a mask as text, lowest bit of each byte first, so character i is bit i. A first byte of
// 0x06 starts the text with "0110".
std::string mask_bits(const PGMIO_BIT_VECTOR* mask)
{
    std::string s;
    for (std::uint32_t i = 0; i < mask->get_bit_size(); ++i)
        s.push_back((mask->get_base_address()[i / 8] >> (i % 8)) & 1 ? '1' : '0');
    return s;
}
}  // namespace

// ---- Section layout on the reference contents

TEST(PgmioFif, ReferenceSectionsByteForByte)
{
    TEST_FOLDER folder("fif_ref_");
    // The switch is global, so it is set explicitly here: the part of the test that puts RELEASE
    // into the list needs it off.
    cfg_set_on("pgmio_test_skip_pof_creator_id", false);
    PGMIO_FIF_CONTENTS_28NM contents(FIO_PATH(folder.file("ref.rbf")), 5);
    contents.m_rbf_crc32 = 0x11223344u;
    ASSERT_TRUE(contents.create_reference_contents());
    const std::string file = write_reference(contents, false);
    const std::vector<SECTION> s = sections_of(file);
    std::vector<int> ids;
    for (const SECTION& x : s)
        ids.push_back(x.id);
    // File order, not numeric order. The two map sections, 5 and 10, come before the sections 4
    // and 9 that they point into, so their offsets have to be known before those sections are
    // written.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5, 10, 6, 7, 8, 4, 9, 255}));
    // Id 1, a length of 64 bits, then the payload: two bytes 1 and 0, the CRC low byte first at
    // payload offset 2, and two more bytes. Payload byte 6 is the generation, 0 here and 1 for 20
    // nm.
    EXPECT_EQ(file.substr(0, 13), bytes({1, 64, 0, 0, 0, 1, 0, 0x44, 0x33, 0x22, 0x11, 0, 0}));

    // A body record has nine bytes: trait, four-byte address, two-byte mask id, two-byte bitstream
    // id. The addresses fit the two template sizes: 32, 56 and 80 are 24 apart (normal), 80 to 116
    // is the 36 of the W4 frame with trait 1, and 116 to 140 is 24 again. Mask id FF FF means that
    // the frame has no mask.
    const struct
    {
        int id;
        std::string payload;
    } rows[] = {
        {FIF_SECTION_DEVICE, "TEST"},
        {FIF_SECTION_PR_INST_FORMAT,
         bytes({12, 1, 0,                                                       // TEST 0xAA4 -> bitstream 0
                6, 0, 0x34, 0xAD, 0, 0, 0, 32, 0, 4, 32, 0, 1, 16, 0, 3, 16, 0, 1, 0, 0x80, 0xFF,  // SKIP_RIGHT
                12, 1, 1,                                                       // TEST 0xB63
                8, 0, 0xC6, 0xA1, 1, 0, 0, 32, 0, 5, 0, 0x40, 1, 16, 0, 3, 16, 0, 0xFF,  // DATA
                12, 1, 2, 0xFF})},
        {FIF_SECTION_CRAM_FRAME_GENERAL_INFO, bytes({0, 0, 24, 0, 0, 0, 0xFF, 1, 0, 36, 0, 0, 0, 0xFF, 0xFF})},
        {FIF_SECTION_CRAM_FRAME_BODY,
         bytes({0, 32, 0, 0, 0, 0, 0, 0, 0,   0, 56, 0, 0, 0, 1, 0, 3, 0,   1, 80, 0, 0, 0, 0xFF, 0xFF, 2, 0,
                0, 116, 0, 0, 0, 2, 0, 1, 0,  0, 140, 0, 0, 0, 0, 0, 4, 0})},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(section(s, r.id).bytes, r.payload);
    }
    const std::string index = section(s, FIF_SECTION_CRAM_FRAME_INDEX_MAP).bytes;
    // 192 entries of two bytes, one for each bit of a 24-byte mask.
    ASSERT_EQ(index.size(), 384u);
    EXPECT_EQ(u32(index, 0) & 0xFFFF, 191u);
    // Reading at 380 rather than 382 keeps the four-byte read inside the section. The upper half
    // is the last entry, 0, so the reference map runs backwards from 191.
    EXPECT_EQ(u32(index, 380) >> 16, 0u);

    // The map sections point at the bytes of their bitstreams and masks.
    const std::string bs_map = section(s, FIF_SECTION_PR_INST_BITSTREAM_MAP).bytes;
    // Three entries of eight bytes: absolute file offset, then length in bytes.
    ASSERT_EQ(bs_map.size(), 24u);
    // Length and fill byte of each reference bitstream. Each is one repeated byte, so an offset or
    // length that is wrong reaches into a different fill and the comparison fails.
    const std::pair<unsigned, char> streams[] = {{10, '\xA4'}, {11, '\x63'}, {28, '\x7A'}};
    EXPECT_EQ(u32(bs_map, 0), section(s, FIF_SECTION_PR_INST_BITSTREAM).payload);
    for (unsigned k = 0; k < 3; ++k)
    {
        EXPECT_EQ(u32(bs_map, 8 * k + 4), streams[k].first);
        EXPECT_EQ(file.substr(u32(bs_map, 8 * k), streams[k].first), std::string(streams[k].first, streams[k].second));
    }
    const std::string mask_map = section(s, FIF_SECTION_CRAM_FRAME_MASK_MAP).bytes;
    // A mask entry holds an offset only, four bytes, with no length because the reference masks
    // are all 24 bytes. Mask j has its eight FF bytes at 8 * j, so mask 1 is eight zeros, eight FF
    // and eight zeros.
    ASSERT_EQ(mask_map.size(), 12u);
    for (unsigned j = 0; j < 3; ++j)
        EXPECT_EQ(file.substr(u32(mask_map, 4 * j), 24), std::string(8 * j, '\0') + std::string(8, '\xFF') +
                                                              std::string(16 - 8 * j, '\0'));

    // RELEASE first: every map offset moves by its size.
    PGMIO_FIF_CONTENTS_28NM with_release(FIO_PATH(folder.file("rel.rbf")), 5);
    with_release.m_rbf_crc32 = 0x11223344u;
    ASSERT_TRUE(with_release.create_reference_contents());
    const std::string released = write_reference(with_release, true);
    const std::vector<SECTION> r = sections_of(released);
    ASSERT_EQ(r.front().id, FIF_SECTION_RELEASE);
    // The five header bytes count too: they move the later sections just as the payload does.
    const std::size_t shift = 5 + r.front().bytes.size();
    EXPECT_NE(r.front().bytes.find(' '), std::string::npos);
    // The payload offset of section 5 equals the number of bytes in front of it. Up to there the
    // two files must match, and from there on the stored offsets differ by `shift`.
    EXPECT_EQ(released.substr(shift, section(s, 5).payload), file.substr(0, section(s, 5).payload));
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(u32(section(r, 5).bytes, 8 * k), u32(bs_map, 8 * k) + shift);
    for (unsigned j = 0; j < 3; ++j)
        EXPECT_EQ(u32(section(r, 10).bytes, 4 * j), u32(mask_map, 4 * j) + shift);

    // The creator switch leaves RELEASE out even when the list names it.
    cfg_set_on("pgmio_test_skip_pof_creator_id", true);
    PGMIO_FIF_CONTENTS_28NM skipped(FIO_PATH(folder.file("skip.rbf")), 5);
    // The CRC must be the one used for the first file, since the result is compared with that file
    // as a whole.
    skipped.m_rbf_crc32 = 0x11223344u;
    ASSERT_TRUE(skipped.create_reference_contents());
    EXPECT_EQ(write_reference(skipped, true), file);
    // Put back for the tests that run later in this process.
    cfg_set_on("pgmio_test_skip_pof_creator_id", false);
}

TEST(PgmioFif, Reference20nmDescribesW4LayoutsAndItsGeneration)
{
    TEST_FOLDER folder("fif_ref20_");
    // The 20 nm reference is made with eight frames, where the 28 nm one needs five.
    PGMIO_FIF_CONTENTS_20NM contents(FIO_PATH(folder.file("ref.fif")), 8);
    ASSERT_TRUE(contents.create_reference_contents());
    const std::vector<SECTION> s = sections_of(write_reference(contents, false));
    EXPECT_EQ(section(s, FIF_SECTION_HEADER).bytes[6], 1);
    // Each frame type is followed by pairs of a key byte and a four-byte value, closed by FF:
    // size, number of segments, first segment size, regular segment size. A final FF closes the
    // list. The normal type has size 32 and one segment, the W4 type size 0 and four segments.
    EXPECT_EQ(section(s, FIF_SECTION_CRAM_FRAME_GENERAL_INFO).bytes,
              bytes({0, 0, 32, 0, 0, 0, 1, 1, 0, 0, 0, 2, 8, 0, 0, 0, 3, 4, 0, 0, 0, 0xFF,
                     1, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0, 2, 8, 0, 0, 0, 3, 4, 0, 0, 0, 0xFF, 0xFF}));
    const std::string body = section(s, FIF_SECTION_CRAM_FRAME_BODY).bytes;
    ASSERT_EQ(body.size(), 72u);
    // The lowest bit marks a W4 frame and the bits above it hold its layout value, so 31 is 2 * 15
    // + 1 and 3 is 2 * 1 + 1. Normal frames have 0.
    const int traits[] = {0, 3, 5, 0, 13, 25, 0, 31};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(std::uint8_t(body[9 * k]), traits[k]) << k;
    EXPECT_EQ(section(s, FIF_SECTION_CRAM_FRAME_MASK).bytes.size(), 5u * 32);
    // Three data instructions of twelve components each.
    EXPECT_EQ(section(s, FIF_SECTION_PR_INST_FORMAT).bytes.size(), 3u * 2 + 1 + 7 + 3 * 5 + 3 * (7 + 3 * 12));
}

TEST(PgmioFif, OutputPathTakesTheFifExtension)
{
    // Another extension is replaced and an upper-case one is rewritten in lower case, but ".fifx"
    // is left as it is.
    const struct
    {
        const char* in;
        const char* out;
    } rows[] = {{"/d/out.rbf", "/d/out.fif"}, {"/d/out.FIF", "/d/out.fif"}, {"/d/out.fif", "/d/out.fif"},
                {"/d/out.fifx", "/d/out.fifx"}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.in);
        PGMIO_FIF_CONTENTS_28NM contents(FIO_PATH(r.in), 1);
        EXPECT_EQ(PGMIO_FIF_BITS(&contents).fif_path().fullpath(), r.out);
    }
}

TEST(PgmioFif, BuilderDefectsAreFatal)
{
    // The path need not exist: these calls stop at an internal check before any file is opened.
    PGMIO_FIF_CONTENTS_28NM contents(FIO_PATH("/d/x.fif"), 1);
    PGMIO_FIF_BITS bits(&contents);
    EXPECT_FATAL_INTERNAL_ERROR(bits.write_release_section(FIF_SECTION_HEADER), "section == FIF_SECTION_RELEASE", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(bits.write_end_section(FIF_SECTION_HEADER), "section == FIF_SECTION_END", "PGMIO");
    // FIF_SECTION_LAST is itself out of range, so it is the smallest value that trips the check.
    EXPECT_FATAL_INTERNAL_ERROR(bits.write_section_header(FIF_SECTION_LAST, 0), "section < FIF_SECTION_LAST", "PGMIO");
    // Four frames instead of five trip the frame-count check below. These contents also have no
    // generator, so only a TEST instruction could get a static bitstream.
    PGMIO_FIF_CONTENTS_28NM bare(FIO_PATH("/d/x.fif"), 4);
    EXPECT_FATAL_INTERNAL_ERROR(bare.create_static_pr_inst_bitstream(FIF_PR_INST_HEADER_DATA, 0),
                                "get_pr_generator() != NULL || pr_inst_type == FIF_PR_INST_TEST", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(bare.create_reference_contents(), "get_total_frame_count() == 5", "PGMIO");
}

TEST(PgmioFif, OffsetsAtOrBeyond4GiBFailInsteadOfWrapping)
{
    TEST_FOLDER folder("fif_big_");
    PGMIO_FIF_CONTENTS_28NM contents(FIO_PATH(folder.file("big.fif")), 5);
    ASSERT_TRUE(contents.create_reference_contents());
    PGMIO_FIF_BITS bits(&contents);
    // This leaves 256 bytes below 4 GiB. The index map section alone has 384, so the bitstreams
    // and masks that follow it would start beyond what a four-byte offset can hold.
    bits.m_byte_offset = 0xFFFFFF00ull;  // as if earlier sections had filled the file so far
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(bits.generate_bitstream());
    // One error in all, and no file left behind: the overflow is found while the bits are built.
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(folder.file("big.fif")));
}

// ---- 28 nm walk

TEST(PgmioFif, Walk28nmMapsFramesMasksAndTemplates)
{
    FIF_WORLD w(8);
    // Bitstream CRAM frames 0..3: 0 -> EDCRC 2, 1 -> EDCRC 0, 2 untranslatable, 3 -> EDCRC 1;
    // EDCRC 3 is reached by none.  EDCRC 0 and 2 flip the same bits.
    ASSERT_TRUE(elmsallow_test_write_fid("fidev", fid_of({2, 0, UNMAPPED, 1}, {0, 1, 2}, 4, {{1, 2}, {}, {1, 2}, {5}})));
    // Raw-binary offsets of the five frames: 0, 8, 20, 36 and 48. The option frame takes up space
    // and so moves the addresses, but it isn't counted as a CRAM frame, so the next one is frame
    // 0.
    w.frame(8, PGMIO_OPTION_FRAME);
    w.frame(12, PGMIO_CORE_FRAME);
    w.frame(16, PGMIO_CORE_W4_FRAME);
    w.frame(12, PGMIO_CORE_FRAME);
    w.frame(20, PGMIO_CORE_W4_FRAME);
    MSG_TEST_CAPTURE capture;
    PGMIO_FIF_CONTENTS_28NM c(FIO_PATH(w.folder.file("out.rbf")), w.frames, w.ccf.get(), 7);
    ASSERT_TRUE(c.is_ready());
    ASSERT_TRUE(c.create_contents());

    // Indexed by EDCRC frame. An address is the frame's offset plus 4: EDCRC 0 comes from
    // bitstream frame 1 at 20, giving 24, EDCRC 1 from frame 3 at 48, giving 52, and EDCRC 2 from
    // frame 0 at 8, giving 12. EDCRC 1 flips nothing and so has mask id -1. EDCRC 3 is reached by
    // no frame and keeps its zeros.
    const struct
    {
        std::uint32_t address, bs_id;
        int mask_id, trait;
        FIF_CRAM_FRAME_TYPE type;
    } expected[] = {{24, 1, 0, 1, FIF_CRAM_FRAME_W4_FRAME},
                    {52, 3, -1, 1, FIF_CRAM_FRAME_W4_FRAME},
                    {12, 0, 0, 0, FIF_CRAM_FRAME_NORMAL},
                    {0, 0, 0, 0, FIF_CRAM_FRAME_NORMAL}};
    for (std::uint32_t e = 0; e < 4; ++e)
    {
        SCOPED_TRACE(e);
        const PGMIO_FIF_CRAM_FRAME& r = c.m_cram_frame_body[e];
        // The unreached entry isn't numbered either, so its frame is 0 and not 3.
        EXPECT_EQ(r.frame, e == 3 ? 0u : e);
        EXPECT_EQ(r.address, expected[e].address);
        EXPECT_EQ(r.bs_id, expected[e].bs_id);
        EXPECT_EQ(r.mask_id, expected[e].mask_id);
        EXPECT_EQ(r.trait, expected[e].trait);
        EXPECT_EQ(r.type, expected[e].type);
    }
    // EDCRC 0 and 2 flip the same bits and share one mask, so equal masks are stored once.
    ASSERT_EQ(c.m_cram_frame_masks.size(), 1u);
    // The mask is in EDCRC bit order, exactly as the flags were given. Only the index map turns
    // these positions into bitstream bits.
    EXPECT_EQ(mask_bits(c.m_cram_frame_masks.at(0)), "0110000000000000");
    // Templates: NORMAL 12 - 8; W4 from the first kind-4 frame, the second one reported.
    EXPECT_EQ(c.m_cram_frame_general_info.at(FIF_CRAM_FRAME_NORMAL).size, 4u);
    // 16 - 8 = 8 from the first W4 frame. The second one gives 20 - 8 = 12, which is reported but
    // neither replaces the 8 nor fails the walk.
    EXPECT_EQ(c.m_cram_frame_general_info.at(FIF_CRAM_FRAME_W4_FRAME).size, 8u);
    bool reported = false;
    for (const MSG_TEST_RECORD& m : capture.messages())
        reported |= m.kind == MSG_TEST_INTERNAL_ERROR &&
                    m.text == "Frame size in frame template mismatched: current_value=8, new_value=12";
    EXPECT_TRUE(reported);
    // The index map comes from the first mask built, one entry per EDCRC bit.
    ASSERT_EQ(c.m_cram_frame_index_map.size(), 16u);
    // EDCRC bit 0 is bitstream bit 15 - 0, and bit 3 is the one that fid_of leaves unmapped. The
    // image map has no such gap: bit 4 is 100 + 4.
    EXPECT_EQ(c.m_cram_frame_index_map[0], 15);
    EXPECT_EQ(c.m_cram_frame_index_map[3], -1);
    EXPECT_EQ(c.m_cram_frame_img_bit_map[4], 104);
    // Static bitstreams of the generator in table order: HEADER_DATA 0, LOAD_FIRST_FRAME 1, TAIL_DATA 2.
    ASSERT_EQ(c.m_pr_inst_formats.size(), 5u);
    EXPECT_EQ(c.m_pr_inst_formats[0].bitstream_id, 0);
    EXPECT_EQ(c.m_pr_inst_formats[2].bitstream_id, 1);
    EXPECT_EQ(c.m_pr_inst_formats[4].bitstream_id, 2);
    EXPECT_GT(c.m_pr_inst_bitstreams.at(0)->get_bit_size(), 0u);

    // Written through the entry: the index entry -1 is 0xFFFF, the CRC in the header.
    ASSERT_TRUE(PGMIO_FIF_INTERFACE::pgmio_fif_write(w.ccf->get_output_file(), w.frames, w.ccf.get(), 0xCAFEF00Du));
    const std::string file = file_text(w.fif());
    const std::vector<SECTION> s = sections_of(file);
    // The CRC sits behind the two leading bytes of the header payload.
    EXPECT_EQ(u32(section(s, FIF_SECTION_HEADER).bytes, 2), 0xCAFEF00Du);
    EXPECT_EQ(section(s, FIF_SECTION_DEVICE).bytes, "FIDEV");
    // Entry 3 starts at byte 6, since an entry takes two bytes.
    EXPECT_EQ(section(s, FIF_SECTION_CRAM_FRAME_INDEX_MAP).bytes.substr(6, 2), "\xFF\xFF");
}

TEST(PgmioFif, DataBeyondTheAssistantsCountsFailsTheWrite)
{
    // Each row breaks one property of otherwise usable data. The lambdas are called on the spot so
    // that a row can alter a table after fid_of has built it.
    const struct
    {
        const char* name;
        ELMSALLOW_TEST_FID fid;
    } rows[] = {
        // A bit the data places beyond its bitstream frame bits.
        {"bit", [] {
             ELMSALLOW_TEST_FID f = fid_of({0}, {0}, 1, {{1}});
             // The frame has 128 bits, so 128 is the first position outside it. EDCRC bit 0 isn't
             // flippable here, only bit 1 is, so the entry is refused even though no mask uses it.
             f.edcrc_to_bs[0] = 128;
             return f;
         }()},
        {"bit size not whole bytes", [] {
             ELMSALLOW_TEST_FID f = fid_of({0}, {0}, 1, {{1}});
             // 12 bits are one and a half bytes. The tables are cut to 12 as well, so that they
             // agree with the count and only the size itself is at fault.
             f.fid.edcrc_bit_size = 12;
             f.edcrc_to_bs.resize(12);
             f.edcrc_to_img.resize(12);
             f.flags.resize(12);
             return f;
         }()},
        {"no EDCRC frame", fid_of({}, {}, 0, {})},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        FIF_WORLD w(9);
        ASSERT_TRUE(elmsallow_test_write_fid("fidev", r.fid));
        w.frame(12, PGMIO_CORE_FRAME);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_FIF_INTERFACE::pgmio_fif_write(w.ccf->get_output_file(), w.frames, w.ccf.get(), 0));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(w.fif()));
    }
}

// ---- 20 nm

TEST(PgmioFif, Descriptor20nmSizesAndBitIndex)
{
    // Four segments of 8 dwords are 4 * 8 * 4 = 128 bytes. With value 15 all four are doubled: 2 *
    // (3 * 10 + 8) = 76 dwords, or 304 bytes. With value 1 only the last one is: 30 + 16 = 46
    // dwords.
    EXPECT_EQ(PGMIO_FIF_CONTENTS_20NM::descriptor_size(0, 0, 8), 128u);
    EXPECT_EQ(PGMIO_FIF_CONTENTS_20NM::descriptor_size(15, 10, 8), 304u);
    EXPECT_EQ(PGMIO_FIF_CONTENTS_20NM::descriptor_size(1, 10, 8), 4u * (30 + 16));
    // F comes to 2 * (32 + 120) = 304, the same size that descriptor_size gives for these
    // arguments.
    const std::uint32_t f = 8, r = 10, F = 2 * (4 * f + 12 * r);
    // Segment 0 has 32 * 8 = 256 source bits, so these samples include its first and last.
    for (std::uint32_t b : {0u, 1u, 2u, 3u, 100u, 255u})
    {
        SCOPED_TRACE(b);
        // In a doubled segment each pair of bits goes to the upper half of a group of four: 0 and
        // 1 become 2 and 3, 2 and 3 become 6 and 7, and 255 becomes 2 + 4 * 127 + 1 = 511.
        EXPECT_EQ(PGMIO_FIF_CONTENTS_20NM::convert_bit_index(15, f, r, F, b), 2 + 4 * (b >> 1) + (b & 1));
    }
    // Segment 1 starts after the doubled segment 0 (2 r dwords).
    EXPECT_EQ(PGMIO_FIF_CONTENTS_20NM::convert_bit_index(15, f, r, F, 32 * f), 2 * r * 32 + 2);
    // Undoubled segments keep their bit; segment 3 has f dwords after 3 r.
    EXPECT_EQ(PGMIO_FIF_CONTENTS_20NM::convert_bit_index(1, f, r, 4 * (3 * r + 2 * f), 3 * 32 * f + 5),
              3 * r * 32 + 2 + 4 * 2 + 1);
}

TEST(PgmioFif, Walk20nmReadsDescriptorsAndPlacesBitsInTheW4Layout)
{
    FIF_WORLD w(44);
    FULBECKA_TEST_SCRIPT script;
    script.pr_layout.enabled = true;
    // These sizes must match the CRAM frames added below. The option frame isn't part of the list.
    script.pr_layout.cram_frame_bytes = {32, 48, 32};
    script.pr_layout.eram_frame_bytes.assign(k_eram_frames, k_eram_frame_bytes);
    fulbecka_test_reset(script);
    // Frames 0, 1, 2 -> EDCRC 0, 1, 2.
    ASSERT_TRUE(elmsallow_test_write_fid("fidev", fid_of({0, 1, 2}, {0, 1, 2}, 3, {{1}, {2}, {}})));
    w.frame(16, PGMIO_OPTION_FRAME);
    // Frame 0 has its descriptor word at byte 20, the later frames at byte 8. The width sits from
    // bit 18 up, A from bit 4 up and the layout value in the low four bits.
    put_u32(w.frame(32, PGMIO_CORE_FRAME, 37), 20, 8u << 18);                    // v 0, w 8
    put_u32(w.frame(48, PGMIO_CORE_FRAME, 37), 8, 8u << 18 | 10u << 4 | 15u);    // v 15, A 10, w 8
    put_u32(w.frame(32, PGMIO_CORE_FRAME, 37), 8, 8u << 18);
    PGMIO_FIF_CONTENTS_20NM c(FIO_PATH(w.folder.file("out.rbf")), w.frames, w.ccf.get(), 0);
    ASSERT_TRUE(c.is_ready());
    ASSERT_TRUE(c.create_contents());
    // The address is the byte after the descriptor word. Frame 0 starts at 16 behind the option
    // frame, giving 16 + 20 + 4, and frame 1 starts at 48, giving 48 + 8 + 4.
    EXPECT_EQ(c.m_cram_frame_body[0].address, 16u + 24);
    EXPECT_EQ(c.m_cram_frame_body[1].address, 48u + 12);
    EXPECT_EQ(c.m_cram_frame_body[1].trait, 31);
    // Frame 2 has no flippable bits, so it has no mask, but it still keeps its bitstream id.
    EXPECT_EQ(c.m_cram_frame_body[2].mask_id, -1);
    EXPECT_EQ(c.m_cram_frame_body[2].bs_id, 2u);
    const PGMIO_FIF_FRAME_TEMPLATE& normal = c.m_cram_frame_general_info.at(FIF_CRAM_FRAME_NORMAL);
    // The size comes from the descriptor, 4 * 8 * 4 = 128, and not from the length of the frame,
    // which is 32 bytes.
    EXPECT_EQ(normal.size, 128u);
    const PGMIO_FIF_FRAME_TEMPLATE& w4 = c.m_cram_frame_general_info.at(FIF_CRAM_FRAME_W4_FRAME);
    EXPECT_EQ(w4.segment, 4u);
    // Segment sizes are in bytes: 8 dwords give 32 and 10 dwords give 40.
    EXPECT_EQ(w4.first_segment_size, 32u);
    EXPECT_EQ(w4.regular_segment_size, 40u);
    ASSERT_EQ(c.m_cram_frame_index_map.size(), 16u);
    // EDCRC bit 0 is bitstream bit 15, which the doubled layout moves to 2 + 4 * 7 + 1 = 31. The
    // 28 nm walk stores the plain 15 here.
    EXPECT_EQ(c.m_cram_frame_index_map[0], int(PGMIO_FIF_CONTENTS_20NM::convert_bit_index(15, 8, 10, 304, 15)));
    EXPECT_EQ(c.m_cram_frame_index_map[3], -1);
    EXPECT_EQ(c.m_pr_inst_bitstreams.size(), 7u);
    EXPECT_EQ(c.m_generation_code, 1u);
}

TEST(PgmioFif, Walk20nmEdgeCases)
{
    // Without W4 frames the index map stays empty; a frame too short for its descriptor word fails.
    const struct
    {
        // Frame 0 has its descriptor word at bytes 20 to 23, so 20 bytes are too few and 32 are
        // enough.
        const char* name;
        std::vector<std::uint32_t> sizes;
        bool ok;
    } rows[] = {{"no W4 frame", {32}, true}, {"short frame 0", {20}, false}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        FIF_WORLD w(44);
        FULBECKA_TEST_SCRIPT script;
        script.pr_layout.enabled = true;
        script.pr_layout.cram_frame_bytes = r.sizes;
        script.pr_layout.eram_frame_bytes.assign(k_eram_frames, k_eram_frame_bytes);
        fulbecka_test_reset(script);
        ASSERT_TRUE(elmsallow_test_write_fid("fidev", fid_of({0}, {0}, 1, {{1}})));
        // The frame is left without a descriptor, so its layout value is not that of a W4 frame
        // and no index map is built.
        w.frame(r.sizes[0], PGMIO_CORE_FRAME, 37);
        MSG_TEST_CAPTURE capture;
        PGMIO_FIF_CONTENTS_20NM c(FIO_PATH(w.folder.file("out.rbf")), w.frames, w.ccf.get(), 0);
        EXPECT_EQ(c.create_contents(), r.ok);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), r.ok ? 0u : 1u);
        EXPECT_TRUE(c.m_cram_frame_index_map.empty());
    }
}

// ---- Refusals of the entry

TEST(PgmioFif, EntryRefusesWithoutWriting)
{
    {
        // The world has no frames and no data file. The only message is the one about the family,
        // so that check comes first.
        FIF_WORLD w(3);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_FIF_INTERFACE::pgmio_fif_write(w.ccf->get_output_file(), w.frames, w.ccf.get(), 0));
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].text, "Unsupported family");
        // The refusal is an ordinary message, so the caller gets false back and goes on running.
        EXPECT_FALSE(capture.messages()[0].fatal);
    }
    // The two conditions are tested apart: data present but the device flag off, and the flag on
    // but no data. Both end in the same message.
    const struct
    {
        const char* name;
        bool flag;
        bool file;
    } rows[] = {{"flag off", false, true}, {"no data file", true, false}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        FIF_WORLD w(8, r.flag);
        if (r.file)
        {
            ASSERT_TRUE(elmsallow_test_write_fid("fidev", fid_of({0}, {0}, 1, {{1}})));
        }
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(PGMIO_FIF_INTERFACE::pgmio_fif_write(w.ccf->get_output_file(), w.frames, w.ccf.get(), 0));
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].name, "EPGMIO_UNSUPPORTED_DEVICE");
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(w.fif()));
    }
}

TEST(PgmioFif, FailedWriteKeepsTheTargetAndFails)
{
    FIF_WORLD w(8);
    ASSERT_TRUE(elmsallow_test_write_fid("fidev", fid_of({0}, {0}, 1, {{1}})));
    w.frame(12, PGMIO_CORE_FRAME);
    // The data and the frames are good, so the one thing that can fail is writing into a folder
    // that doesn't exist.
    const FIO_PATH missing_folder(w.folder.file("none/out.rbf"));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(PGMIO_FIF_INTERFACE::pgmio_fif_write(missing_folder, w.frames, w.ccf.get(), 0));
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_EQ(capture.messages().back().name, "EPGMIO_FILE_IO_ERROR");
}

// ---- User sensitivity map

TEST(PgmioFif, SensitivityMapNarrowsMasksOnlyWhenItsIdMatches)
{
    // The same data is walked twice, and only the id in the map file differs, so a difference in
    // the masks can come from nothing else.
    for (bool matching : {true, false})
    {
        SCOPED_TRACE(matching);
        FIF_WORLD w(8);
        ELMSALLOW_TEST_FID fid = fid_of({0}, {0}, 1, {{1, 2}});
        // Bit 2 now holds 1 | 2 = 3, flippable and sensitive, while bit 1 stays at 1, flippable
        // only.
        fid.flags[2] |= 2;  // only bit 2 is sensitive
        ASSERT_TRUE(elmsallow_test_write_fid("fidev", fid));
        w.frame(12, PGMIO_CORE_FRAME);
        const PGMIO_BITFIELD* image = w.element->get_bitfield();
        // The id is a CRC over the whole CRAM image of the element. It has to be calculated with
        // the same parameters as in the walk, or the matching row would fail too.
        const std::uint32_t id = ASHERBYL::lsb_calculate_crc32(image->get_base_address(), 0, image->get_bit_size(), 0,
                                                               0xC8DF352Fu, false, true);
        ASSERT_TRUE(test_write_file(w.folder.file("user.smh"), elmsallow_test_smh_text(matching ? id : id + 1)));
        cfg_set_value("user_defined_fif_smh_file", w.folder.file("user.smh").c_str());
        PGMIO_FIF_CONTENTS_28NM c(FIO_PATH(w.folder.file("out.rbf")), w.frames, w.ccf.get(), 0);
        ASSERT_TRUE(c.create_contents());
        // The option is global, so it is reset as soon as the walk that reads it is done.
        cfg_set_value("user_defined_fif_smh_file", "");
        // With another id the map is ignored without failing the walk, and both flippable bits
        // stay in the mask.
        EXPECT_EQ(mask_bits(c.m_cram_frame_masks.at(0)), matching ? "0010000000000000" : "0110000000000000");
    }
}

// ---- Dumps

TEST(PgmioFif, DumpsByteForByte)
{
    TEST_FOLDER folder("fif_dump_");
    cfg_set_on("pgmio_fif_dump", true);
    PGMIO_FIF_CONTENTS_28NM c(FIO_PATH(folder.file("d.fif")), 2);
    // Only these sections are written. The text dump below still lists templates, body and index
    // map, because it follows the contents and not this list.
    c.m_sections = {FIF_SECTION_HEADER, FIF_SECTION_PR_INST_FORMAT, FIF_SECTION_CRAM_FRAME_MASK, FIF_SECTION_END};
    // Adds a three-byte format record (0c 01 00) and also creates bitstream 0, which the text dump
    // shows with 16 bits.
    c.add_pr_inst_format(FIF_PR_INST_TEST, true, 0x203);
    c.m_cram_frame_general_info_types = {FIF_CRAM_FRAME_INFO_SIZE};
    c.m_cram_frame_general_info[FIF_CRAM_FRAME_NORMAL] = {FIF_CRAM_FRAME_NORMAL, 4, 1, 0, 0};
    // Frame 0 is left unset on purpose. The dump prints it with its defaults, all zero, next to a
    // frame whose mask id is -1.
    c.m_cram_frame_body[1] = {1, 0x20, 3, -1, 1, FIF_CRAM_FRAME_W4_FRAME};
    // The second argument fills the vector with ones, hence the ff in the dump.
    c.add_frame_mask(new PGMIO_BIT_VECTOR(8ul, true, PGMIO_FIF_FRAME_MASK_BS));
    c.m_cram_frame_index_map = {7, -1};
    // One entry shorter than the index map, so row 1 of the last table prints "-" for the image
    // bit.
    c.m_cram_frame_img_bit_map = {9};
    ASSERT_TRUE(PGMIO_FIF_BITS::write_fif_contents(&c));
    // Switched off before the checks, so the later tests write no dumps.
    cfg_set_on("pgmio_fif_dump", false);
    // One block for each vector written, headers included: 5 + 8 + 5 + 3 + 1 + 5 + 1 + 1 = 29
    // bytes in 8 vectors. The format header holds 0x20 bits, four bytes, for the three-byte record
    // and its closing ff.
    EXPECT_EQ(file_text(folder.file("d.fif.dump.bv_list.txt")),
              "TYPE [PGMIO GENERAL BV FRAME][0] : byte_size(5)\n\t01 40 00 00 00 \n\n"
              "TYPE [PGMIO GENERAL BV FRAME][1] : byte_size(8)\n\t01 00 00 00 00 00 00 00 \n\n"
              "TYPE [PGMIO GENERAL BV FRAME][2] : byte_size(5)\n\t03 20 00 00 00 \n\n"
              "TYPE [PGMIO FIF PR INST FORMAT][0] : byte_size(3)\n\t0c 01 00 \n\n"
              "TYPE [PGMIO FIF PR INST FORMAT][1] : byte_size(1)\n\tff \n\n"
              "TYPE [PGMIO GENERAL BV FRAME][0] : byte_size(5)\n\t09 08 00 00 00 \n\n"
              "TYPE [PGMIO FIF FRAME MASK BS][0] : byte_size(1)\n\tff \n\n"
              "TYPE [PGMIO GENERAL BV FRAME][0] : byte_size(1)\n\tff \n\n"
              "\n===========================================\n"
              "Total bit_vector count : 8\nTotal byte count       : 29\n");
    // The total in the dump has to equal the real file size.
    EXPECT_EQ(file_text(folder.file("d.fif")).size(), 29u);
    const std::string stars = "**************************************\n";
    EXPECT_EQ(file_text(folder.file("d.fif.dump.txt")),
              stars + ";; General\n" + stars + "File path      : " + folder.file("d.fif") + "\nDevice         : \n\n" +
                  stars + ";; FIF sections\n" + stars + "\tHEADER\n\tPR_INST_FORMAT\n\tCRAM_FRAME_MASK\n\tEND\n\n" + stars +
                  ";; FIF PR instructions\n" + stars +
                  "\tTEST\n\t\ttrait        => 0x01\n\t\tbitstream_id => 0\n\t\topcode       => 0x00000203\n"
                  "\t\tComponents   => \n\n" +
                  stars + ";; FIF PR instruction bitstreams\n" + stars + "\tbitstream[0] : bit_size(16)\n\n" + stars +
                  ";; FIF cram frame general info types\n" + stars + "\tSIZE \n\n" + stars +
                  ";; FIF cram frame templates\n" + stars +
                  "\tframe_type[NORMAL] : size(4)\tsegment(1)\tfirst_segment_size(0)\tregular_segment_size(0)\n\n" +
                  stars + ";; FIF cram frame body\n" + stars + "\tTotal Frame Count : 2\n" +
                  "\tframe[0    ] : type(NORMAL) \ttrait(0x00) \taddress(0x00000000) \tbs_id(0) \tmask_id(0) \n" +
                  "\tframe[1    ] : type(W4_FRAME) \ttrait(0x01) \taddress(0x00000020) \tbs_id(3) \tmask_id(-) \n\n" +
                  stars + ";; FIF cram frame mask\n" + stars + "\tTotal Mask Count : 1\n\tmask[0    ] : bit_size(8)\n\n" +
                  stars + ";; FIF edcrc to bs bit index mapping (internal use only)\n" + stars +
                  "\tEDCRC : BS    : IMG\n\t0     : 7     : 9    \n\t1     : -1    : -    \n\n");
}

TEST(PgmioFif, DumpFileThatCannotBeOpenedIsSkipped)
{
    TEST_FOLDER folder("fif_nodump_");
    // A folder where the dump should go: the dump fails, the file itself is written.
    ASSERT_EQ(::mkdir(folder.file("d.fif.dump.txt").c_str(), 0700), 0);
    cfg_set_on("pgmio_fif_dump", true);
    PGMIO_FIF_CONTENTS_28NM c(FIO_PATH(folder.file("d.fif")), 5);
    ASSERT_TRUE(c.create_reference_contents());
    MSG_TEST_CAPTURE capture;
    EXPECT_TRUE(PGMIO_FIF_BITS::write_fif_contents(&c));
    cfg_set_on("pgmio_fif_dump", false);
    // The dump error is reported, yet the write above returns true: a dump is an extra and must
    // not cost the user the file.
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_EQ(capture.messages().back().name, "EPGMIO_FILE_IO_ERROR");
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(folder.file("d.fif")));
}

// ---- Independent check of a written file

TEST(PgmioFif, PythonWalkerAcceptsAWrittenFile)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the file is not walked by python"))
        return;
    TEST_FOLDER folder("fif_py_");
    PGMIO_FIF_CONTENTS_20NM c(FIO_PATH(folder.file("p.fif")), 8);
    ASSERT_TRUE(c.create_reference_contents());
    // RELEASE in front moves the other sections, so the walker also checks offsets that have been
    // shifted.
    c.m_sections.insert(c.m_sections.begin(), FIF_SECTION_RELEASE);
    ASSERT_TRUE(PGMIO_FIF_BITS::write_fif_contents(&c));
    const std::string script = folder.file("walk.py");
    // The script shares no code with the writer. It follows the length fields to END, then checks
    // that the bitstreams fill section 4 in order up to its end, and that the masks in section 9
    // have equal size and follow each other.
    ASSERT_TRUE(test_write_file(script, R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
pos, secs = 0, {}
while True:
    sid = data[pos]
    if sid == 0xFF:
        assert pos + 1 == len(data), 'END is not last'
        break
    bits, = struct.unpack_from('<I', data, pos + 1)
    assert bits % 8 == 0
    secs[sid] = (pos + 5, bits // 8)
    pos += 5 + bits // 8
bs_at, bs_len = secs[4]
for k in range(secs[5][1] // 8):
    off, n = struct.unpack_from('<II', data, secs[5][0] + 8 * k)
    assert bs_at <= off and off + n <= bs_at + bs_len, 'bitstream offset'
    bs_at = off + n
assert bs_at == secs[4][0] + secs[4][1], 'bitstream lengths'
mask_at, mask_len = secs[9]
n_masks = secs[10][1] // 4
assert n_masks and mask_len % n_masks == 0
size = mask_len // n_masks
for j in range(n_masks):
    off, = struct.unpack_from('<I', data, secs[10][0] + 4 * j)
    assert off == mask_at + j * size, 'mask offset'
assert data[-1] == 0xFF
print('ok')
)PY"));
    // The quotes keep paths with spaces in one piece, and the script's "ok" is thrown away.
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " '" + script + "' '" + folder.file("p.fif") + "' > /dev/null";
    // A failed Python assert ends the script with a non-zero status, so 0 means that each check
    // passed.
    EXPECT_EQ(std::system(command.c_str()), 0);
}
