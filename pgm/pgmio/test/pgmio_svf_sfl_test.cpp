// Serial flash loaders in the SVF file: the standard loader's registers, counters and page
// vectors, the enhanced loader's version, chip selects, dummy clocks, 4-byte addressing, die
// erase, page loops and CRC verify, the hub node parameters, and the refusals of flash data.
#include "pgmio_svf.h"

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_jtag_info.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_svf_test_scans.h"
#include "pgmio_svf_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Selects the identification register the tests expect: with this flag 33 bits and stored opcode
// 0xF9, without it 41 bits and 0xD5.
constexpr std::uint32_t JEDEC = 0x2000;

// The tests fill this by position, so the field order matters: {8192} sets the size alone and
// keeps the other defaults.
struct FLASH_KIND
{
    std::uint32_t bits;
    std::uint32_t flags = JEDEC | 1;  // JEDEC identification, one die
    std::uint8_t siid = 0x16;
    std::uint8_t protection = 0x1C;
};

// A chain of FPGAs with serial flash loader images in front of their flashes (and plain
// devices without files), written through the driver or driven member by member.
struct SFL_CHAIN
{
    // The elements in `owned` are destroyed before the trees their constant info points to, and
    // both before the world that holds the devices and records. Keep this declaration order.
    CHAIN_TEST_WORLD world;
    TEST_FOLDER out{"svf_sfl_"};
    // Each vector sits behind its own pointer so that its address stays valid when a further
    // loader makes `trees` grow.
    std::vector<std::unique_ptr<std::vector<PGMIO_PCF_FILE_INFO*>>> trees;
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;
    int flashes = 0;

    // Clearing the messages lets each test, and each row of a looped test, count its errors from
    // zero.
    SFL_CHAIN()
    {
        cfg_set_on("pgmio_regtest", true);
        msg_test_clear_messages();
    }
    // Tests set further options after building the chain and never reset them; this call keeps
    // those from reaching the next chain.
    ~SFL_CHAIN() { cfg_test_clear_overrides(); }

    const ZUR_UROICE* device(const std::string& name, int family)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = family;
        const ZUR_UROICE* d = world.add(described);
        // The catalogue hands out const devices, while attaching JTAG data needs a mutable one.
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(d),
                                          new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
        return d;
    }
    PGM_CHAIN_ELEMENT* element(const ZUR_UROICE* d, const std::string& path)
    {
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(d));
        PGM_CHAIN_ELEMENT* e = owned.back().get();
        // The position is taken before the element is appended, so the first element gets 0 and
        // positions equal indexes in `chain`.
        e->set_position(int(chain.size()));
        if (!path.empty())
            e->set_path(FIO_PATH(path));
        chain.push_back(e);
        return e;
    }
    void plain(const std::string& name) { element(device(name, 7), ""); }

    // A loader FPGA of `family` whose flash has `kind`; the image holds `data` (0xFF past it).
    PGM_CHAIN_ELEMENT* loader(const std::string& name, const FLASH_KIND& kind, const std::vector<unsigned char>& data,
                              int family = 7, int version = 2)
    {
        // The running number keeps flash names distinct: the loaders tka and tkb get ZPDS1tka and
        // ZPDS2tkb.
        const std::string flash_name = "ZPDS" + std::to_string(++flashes) + name;
        const ZUR_UROICE* flash = device(flash_name, 10);
        auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
        // Splits the size into 16-bit halves: 8192 becomes rows 0 and columns 0x2000, while
        // 0x10000000 becomes rows 0x1000 and columns 0.
        pgmio_test_set_bit_count(*set, std::uint16_t(kind.bits >> 16), std::uint16_t(kind.bits & 0xFFFF));
        const PGMIO_ASC_INFO asc(kind.flags, 256, 0, kind.siid, kind.protection);
        set->set_asc_info(&asc);
        const PGMIO_DEVICE_CONSTANTS constants(128, 0, false, true, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, nullptr);
        set->set_device_constants(&constants);
        PGMIO_PCF_FILE_INFO* record = world.give(flash, std::move(set));

        // Only the FPGA joins the chain; its flash exists just as a catalogue device with a
        // constant set.
        PGM_CHAIN_ELEMENT* e = element(device(name, family), "/d/" + name + ".jic");
        auto* image = new PGMIO_BITFIELD("t", 64);
        // Takes the larger of flash and data, so the copy below cannot run past the buffer. With
        // {8192} and no data this gives 1024 bytes.
        const std::uint64_t bytes = std::max<std::uint64_t>(kind.bits / 8, data.size());
        auto* sec = new PGMIO_SEC_BITFIELD(bytes * 8, true);
        std::copy(data.begin(), data.end(), sec->get_base_address());
        sec->set_sfl(true);
        sec->set_device_name(flash_name);
        image->set_sec_bitfield(sec);
        auto* mapping = new PGMIO_FLASH_MAPPING();
        mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "SFL", 2, 0, false, false, false));
        image->set_flash_mapping(mapping);
        image->set_first_sfl_instance_version(version);
        e->set_bitfield(image);
        // The tree holds the flash's record, not one of the FPGA, so the FPGA element carries the
        // flash geometry. DifferentPageSizesAreRefused changes this record through the element.
        trees.push_back(std::make_unique<std::vector<PGMIO_PCF_FILE_INFO*>>(1, record));
        auto* info = new PGMIO_PCF_INFO();
        info->set_tree(trees.back().get());
        info->pcf_available(true);
        info->set_obj_loaded(true);
        info->set_pof_filename(FIO_PATH("/d/" + name + ".jic"));
        info->set_jtag_device_name(name);
        e->set_pcf_info(info);
        return e;
    }

    // Runs the whole driver with a new writer each time and returns its verdict. In these tests
    // action 0 is used for programming and 3 for verifying.
    bool write(const std::string& name, int action = 0, bool blank_check = false)
    {
        PGMIO_SVF svf(action, blank_check, 10000000, 3, false);
        return svf.create_output_file(&chain, "10.0 MHz", FIO_PATH(out.file(name)));
    }
    std::string text(const std::string& name) { return test_read_file<std::string>(out.file(name)); }
};

// A writer with an open file and per-file buffers for the chain (the driver's set-up).
struct SFL_SCRATCH
{
    std::unique_ptr<SVF_SCRATCH> s;
    // Buffers are sized from the chain's present length, so add all devices before building this
    // object.
    explicit SFL_SCRATCH(SFL_CHAIN& c)
    {
        s = std::make_unique<SVF_SCRATCH>();
        s->chain(&c.chain, 10 * unsigned(c.chain.size()), 8192 * unsigned(c.chain.size()) + 64);
        const unsigned n = unsigned(c.chain.size());
        // The per-file table runs opposite to the chain: with three elements, chain[0] lands at
        // index 2 and chain[2] at index 0.
        for (unsigned k = 0; k < n; ++k)
            s->svf.m_pcf_info[n - 1 - k] = c.chain[k]->get_pcf_info();
        s->svf.m_algorithm = SVF_SFL_MODE;
        s->svf.m_ir_wait = 0;
    }
    PGMIO_SVF& svf() { return s->svf; }
    std::string take() { return s->take(); }
};

// Byte i is (7 i + seed) mod 256, so seed 1 gives 1, 8, 15. The sequence repeats after 256 bytes,
// which makes all 256-byte pages alike; pages are told apart by address, not by content.
std::vector<unsigned char> pattern(std::size_t bytes, unsigned seed = 0)
{
    std::vector<unsigned char> data(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<unsigned char>((i * 7 + seed) & 0xFF);
    return data;
}

}  // namespace

// ---------------------------------------------------------------------------
// Standard loader
// ---------------------------------------------------------------------------

TEST(PgmioSvfSfl, StandardIdentificationAndBlockProtectRegisters)
{
    struct ROW
    {
        std::uint32_t flags;
        unsigned length;  // register bits
        unsigned opcode;  // stored byte
    };
    for (const ROW& row : {ROW{JEDEC | 1, 33, 0xF9}, ROW{1, 41, 0xD5}})
    {
        SCOPED_TRACE(row.length);
        SFL_CHAIN c;
        // 0xA6 reads 0x65 when its bits are reversed, so an ID compared in the wrong bit order
        // cannot pass.
        c.loader("tka", {8192, row.flags, 0xA6, 0x1C}, {});
        SFL_SCRATCH s(c);
        s.svf().generate_sfl_siid();
        std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(s.take());
        ASSERT_FALSE(sdrs.empty());
        const SVF_TEST_SCAN& id = sdrs.back();
        // A data scan carries one extra bit for each chain element on top of the register bits.
        // With a single loader that makes 34 or 42 bits.
        ASSERT_EQ(id.length, row.length + 1);
        // Scans shift the low bit first while the flash takes the high bit first, so opcodes are
        // stored bit-reversed: 0xF9 reaches the flash as 0x9F.
        EXPECT_EQ(id.value(id.tdi, 0, 8), row.opcode);
        EXPECT_EQ(id.value(id.tdo, 0, 8), 0xFFu);
        // The ID arrives on the last byte, most significant bit first, one bit late.
        unsigned received = 0;
        // For the 33-bit register the ID occupies scan bits 25 to 32: bit 25 becomes bit 7 of
        // `received`, and bit 32 becomes bit 0.
        for (unsigned b = 0; b < 8; ++b)
            received |= unsigned(id.tdo[row.length - 8 + b]) << (7 - b);
        EXPECT_EQ(received, 0xA6u);
        EXPECT_EQ(id.value(id.mask, row.length - 8, 8), 0xFFu);
        // Everything ahead of the ID byte must be left out of the comparison, since the flash
        // returns nothing meaningful while the command is shifted in.
        EXPECT_EQ(id.value(id.mask, 0, row.length - 8), 0u);

        s.svf().generate_poll_blockprotect();
        sdrs = svf_test_sdrs(s.take());
        const SVF_TEST_SCAN& bp = sdrs.back();
        // Eight opcode bits, eight status bits and the one-bit delay make 17, plus one for the
        // single chain element. Status bit 7 therefore arrives at scan bit 9, and status bit 2 at
        // scan bit 14.
        ASSERT_EQ(bp.length, 18u);
        EXPECT_EQ(bp.value(bp.tdi, 0, 8), 0xA0u);
        // Status bits 2, 3 and 4 are protection bits: scan bits 14, 13 and 12 must read 0.
        EXPECT_EQ(bp.value(bp.mask, 0, 17), (1u << 14) | (1u << 13) | (1u << 12));
        EXPECT_EQ(bp.value(bp.tdo, 8, 9), 0u);
    }
}

TEST(PgmioSvfSfl, CountersAndStreamFollowThePrepad)
{
    // The values lie on both sides of the threshold of 2, from which the stream grows by the
    // prepad.
    for (int prepad : {0, 1, 4})
    {
        SCOPED_TRACE(prepad);
        SFL_CHAIN c;
        cfg_set_value("svf_sfl_prepad", std::to_string(prepad).c_str());
        c.plain("tkp0");
        c.loader("tka", {8192}, {});
        c.plain("tkp2");
        SFL_SCRATCH s(c);
        // write_enable is driven directly here, so the test marks the loader as taking part and
        // the plain devices as bypassed.
        for (PGM_CHAIN_ELEMENT* e : c.chain)
            e->set_operation_mask(e->is_sfl() ? 1 : 0);
        s.svf().write_enable();
        const std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(s.take());
        // ASC 2, start counters, ASC 4, end counters, ASC 8, the streamed command.
        ASSERT_EQ(sdrs.size(), 6u);
        EXPECT_EQ(sdrs[0].value(sdrs[0].tdi, 1, 5), 0x12u);  // code 2, then the 1 bit, last element first
        // 27 counter bits for the loader and one bypass bit for each of the two plain devices. The
        // last element comes first, so the counter value starts at bit 1, behind tkp2.
        EXPECT_EQ(sdrs[1].length, 29u);
        EXPECT_EQ(sdrs[1].value(sdrs[1].tdi, 1, 27), unsigned(1 + prepad));
        // The end count stays 8 above the start count for each prepad, one clock per opcode bit: 1
        // and 9 without prepad, 5 and 13 with 4.
        EXPECT_EQ(sdrs[3].value(sdrs[3].tdi, 1, 27), unsigned(9 + prepad));
        const SVF_TEST_SCAN& stream = sdrs[5];
        // Nine command bits and one for each of three elements give 12; prepad 1 leaves that at
        // 12, and prepad 4 raises it to 16.
        EXPECT_EQ(stream.length, unsigned(9 + 3 + (prepad >= 2 ? prepad : 0)));
        EXPECT_EQ(stream.value(stream.tdi, 0, 9), 0x60u);
        EXPECT_EQ(stream.value(stream.tdi, 9, stream.length - 9), 0u);
    }
}

TEST(PgmioSvfSfl, StandardFlashCommands)
{
    struct ROW
    {
        const char* name;
        unsigned opcode;
        unsigned bits;
        std::uint32_t mask;
    };
    for (const ROW& row : {ROW{"erase", 0xE3, 9, 1}, ROW{"unprotect", 0x80, 17, 128}})
    {
        SCOPED_TRACE(row.name);
        SFL_CHAIN c;
        c.plain("tkp0");
        c.loader("tka", {8192}, {});
        SFL_SCRATCH s(c);
        c.chain[0]->set_operation_mask(1);  // every command sets the masks itself
        // The register length picks the command: 9 bits hold an opcode alone, 17 an opcode and a
        // data byte.
        if (row.bits == 9)
            s.svf().sfl_bulk_erase(3000000);
        else
            s.svf().unprotect_sfl_zpds();
        const std::string text = s.take();
        const std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(text);
        ASSERT_EQ(sdrs.size(), 12u);  // write enable, then the command
        EXPECT_EQ(sdrs[5].value(sdrs[5].tdi, 0, 9), 0x60u);
        EXPECT_EQ(sdrs[11].length, row.bits + 2);
        // For unprotect the compared value covers the data byte too, so 0x80 over 17 bits also
        // demands that the byte written is zero.
        EXPECT_EQ(sdrs[11].value(sdrs[11].tdi, 0, row.bits), row.opcode);
        // The mask preset on the plain device must be gone, or it would be treated as a target of
        // the command.
        EXPECT_EQ(c.chain[0]->get_operation_mask(), 0u);
        EXPECT_EQ(c.chain[1]->get_operation_mask(), row.mask);
        // The erase argument 3000000 must come out as 30000000 clocks, ten for each unit.
        EXPECT_NE(text.find(row.bits == 9 ? " 30000000 TCK" : " 150000 TCK"), std::string::npos);
    }
}

TEST(PgmioSvfSfl, StandardProgramRunEndToEnd)
{
    SFL_CHAIN c;
    c.plain("tkp0");
    c.loader("tka", {8192}, pattern(1024));
    cfg_set_on("USER_INI_81");  // unprotect instead of the block-protect check
    ASSERT_TRUE(c.write("program.svf", 0, true));
    const std::string text = c.text("program.svf");
    expect_player_accepts(c.out.file("program.svf"));
    const std::size_t erase = text.find("!BULK ERASE");
    const std::size_t blank = text.find("!BLANK CHECK");
    const std::size_t program = text.find("!PROGRAM\n");
    ASSERT_NE(text.find("!UNPROTECT ZPDS DEVICES"), std::string::npos);
    // Requiring `program` to be found covers all three headings: npos is the largest value, so a
    // missing earlier heading would fail its comparison.
    ASSERT_TRUE(erase < blank && blank < program && program != std::string::npos);
    // Four pages of 2048 bits: blank check expects 0xFF bytes, programming streams the image.
    const unsigned page_scan = 2048 + 33 + 2;
    // Picks the page scans by length alone: 2048 data bits, 33 for opcode, address and delay, and
    // one for each of the two elements.
    std::vector<SVF_TEST_SCAN> pages = svf_test_sdrs(text, page_scan);
    ASSERT_GE(pages.size(), 8u);
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pages[i].value(pages[i].tdi, 0, 8), 0xC0u);
        // Opcode and address fill 32 bits and the flash answers late, so the sample starts at bit
        // 34, inside the page data, and covers 32 of its bits.
        EXPECT_EQ(pages[i].value(pages[i].tdo, 34, 32), 0xFFFFFFFFu) << i;
    }
    for (unsigned i = 0; i < 8; ++i)
    {
        const SVF_TEST_SCAN& p = pages[i];
        // Address 256 (i mod 4), most significant bit first.
        unsigned address = 0;
        for (unsigned b = 0; b < 24; ++b)
            address |= unsigned(p.tdi[8 + b]) << (23 - b);
        // Blank check and programming each walk the flash from the start, so the expected
        // addresses run 0, 256, 512, 768 twice.
        EXPECT_EQ(address, 256 * (i % 4)) << i;
    }
    for (unsigned i = 0; i < 4; ++i)
    {
        const SVF_TEST_SCAN& p = pages[4 + i];
        EXPECT_EQ(p.value(p.tdi, 0, 8), 0x40u);
        // Written data follows the address directly at bit 32, without the delay of a read. The
        // expected byte is 0 for each page, as 256 x 7 i is a multiple of 256.
        EXPECT_EQ(p.value(p.tdi, 32, 8), unsigned((256 * i * 7) & 0xFF));
    }
}

TEST(PgmioSvfSfl, LoadersOfDifferentSizesShrinkTheCounters)
{
    SFL_CHAIN c;
    c.loader("tka", {4096}, pattern(512, 1));
    c.loader("tkb", {8192}, pattern(1024, 2));
    ASSERT_TRUE(c.write("verify.svf", 3));
    const std::string text = c.text("verify.svf");
    expect_player_accepts(c.out.file("verify.svf"));
    // With both loaders active each adds its register and one bit. Once the smaller flash is done,
    // its device shrinks to a single bypass bit.
    const unsigned both = 2 * (2048 + 33) + 2, one = 2048 + 33 + 2;
    const std::vector<SVF_TEST_SCAN> two = svf_test_sdrs(text, both), single = svf_test_sdrs(text, one);
    // 4096 bits are two pages and 8192 are four: two scans serve both loaders, and the remaining
    // two serve tkb alone.
    ASSERT_EQ(two.size(), 2u);
    ASSERT_EQ(single.size(), 2u);
    // MASK on the first scan after each preamble only.
    EXPECT_FALSE(two[0].mask.empty());
    // SVF carries an omitted MASK over from the previous scan of the same length, so repeating it
    // is needless until the length changes.
    EXPECT_TRUE(two[1].mask.empty());
    EXPECT_FALSE(single[0].mask.empty());
    EXPECT_TRUE(single[1].mask.empty());
    // The new preamble between them counts one loader (27 bits) and one bypass bit.
    std::size_t preambles = 0;
    for (const SVF_TEST_SCAN& s : svf_test_sdrs(text, 28))
        preambles += s.at > two[1].at && s.at < single[0].at;
    // The two scans are the start and end counters, sent again between the last joint page and the
    // first page of tkb alone.
    EXPECT_EQ(preambles, 2u);
}

TEST(PgmioSvfSfl, AllOnesPagesAreSkippedOnlyWhenAsked)
{
    for (bool skip : {false, true})
    {
        SCOPED_TRACE(skip);
        SFL_CHAIN c;
        std::vector<unsigned char> data(1024, 0xFF);
        // Byte 300 lies in the second page, bytes 256 to 511, so three of the four pages stay all
        // ones.
        data[300] = 0x12;  // page 1 holds data
        c.loader("tka", {8192}, data);
        if (skip)
            cfg_set_on("pgm_skip_all_ones_sfl_block");
        SFL_SCRATCH s(c);
        // Set by hand because the test calls the data generator without the driver.
        s.svf().m_programming = true;
        s.svf().generate_sfl_data();
        const std::string text = s.take();
        EXPECT_EQ(svf_test_sdrs(text, 2048 + 33 + 1).size(), skip ? 1u : 4u);
        EXPECT_EQ(svf_test_count(text, " 300 TCK;"), skip ? 1u : 4u);  // the program pulse of each page
    }
}

TEST(PgmioSvfSfl, StandardLoaderRefusesFlashData)
{
    struct ROW
    {
        const char* name;
        std::uint32_t bits;
        unsigned id;
    };
    // A 32 MiB flash: 24-bit page addresses would wrap onto its first pages.
    for (const ROW& row : {ROW{"large", 0x10000000u, 210116}, ROW{"odd pages", 8192 + 16, 210015}})
    {
        SCOPED_TRACE(row.name);
        SFL_CHAIN c;
        c.loader("tka", {row.bits}, {});
        EXPECT_FALSE(c.write("refused.svf"));
        // A refusal must leave no output file behind, not even a partial one.
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(c.out.file("refused.svf")));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, row.id), 1u);
    }
}

TEST(PgmioSvfSfl, DifferentPageSizesAreRefused)
{
    SFL_CHAIN c;
    c.loader("tka", {8192}, {});
    c.loader("tkb", {8192}, {});
    // Only the page size differs from the first loader, 128 against 256, so the refusal can have
    // no other cause. One scan streams a page for each active loader, which needs equal page
    // lengths.
    PGMIO_ASC_INFO half(JEDEC | 1, 128, 0, 0x16, 0x1C);
    (*c.chain[1]->get_pcf_info()->get_tree())[0]->set_asc_info(&half);
    EXPECT_FALSE(c.write("mixed.svf"));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
}
