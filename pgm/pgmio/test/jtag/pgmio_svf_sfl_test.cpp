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
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <memory>

namespace {

// The flag decides which identification the writer sends: with it the tests expect opcode byte
// 0xF9 in a 33-bit register, without it 0xD5 in 41 bits. The low bits beside it give the number of
// dies, so JEDEC | 2 describes a two-die flash.
constexpr std::uint32_t JEDEC = 0x2000;

// Only the size has to be given, as in {8192}; the other members keep their defaults unless a test
// needs another identification, die count or protection mask.
struct FLASH_KIND
{
    // Size of the whole flash in bits. A page is 256 bytes or 2048 bits, so 8192 means four pages.
    std::uint32_t bits;
    std::uint32_t flags = JEDEC | 1;  // JEDEC identification, one die
    std::uint8_t siid = 0x16;
    // 0x1C sets bits 2, 3 and 4, the status bits that must read 0 before the flash counts as
    // unprotected.
    std::uint8_t protection = 0x1C;
};

// A chain of FPGAs with serial flash loader images in front of their flashes (and plain
// devices without files), written through the driver or driven member by member.
struct SFL_CHAIN
{
    // Members are destroyed from the last to the first, so the elements go before the trees and
    // before the world that holds their devices. Keep this order when adding members.
    CHAIN_TEST_WORLD world;
    TEST_FOLDER out{"svf_sfl_"};
    // Each loader gets its own one-record tree. The vectors sit behind unique_ptr because
    // set_tree() is given a raw pointer, which must stay valid while the outer vector grows.
    std::vector<std::unique_ptr<std::vector<PGMIO_PCF_FILE_INFO*>>> trees;
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    // Not owning; the pointers belong to `owned`. Index 0 is the first element of the chain, and
    // in a scan the bits of the last element come first.
    std::vector<PGM_CHAIN_ELEMENT*> chain;
    // Numbers the flash names, so two loaders never share a flash device even if they have the
    // same name.
    int flashes = 0;

    // Settings a test makes must follow this constructor, and they end with the destructor. Loops
    // therefore build a new chain in each round: no setting leaks into the next row, and message
    // counts start from zero.
    SFL_CHAIN()
    {
        cfg_set_on("pgmio_regtest", true);
        msg_test_clear_messages();
    }
    ~SFL_CHAIN() { cfg_test_clear_overrides(); }

    const ZUR_UROICE* device(const std::string& name, int family)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = family;
        const ZUR_UROICE* d = world.add(described);
        // The world returns a const device while the factory wants to change it, hence the cast.
        // The 10 agrees with the 10 per element that SFL_SCRATCH passes to chain().
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(d),
                                          new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
        return d;
    }
    PGM_CHAIN_ELEMENT* element(const ZUR_UROICE* d, const std::string& path)
    {
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(d));
        PGM_CHAIN_ELEMENT* e = owned.back().get();
        // Must come before the push_back below: the size of the chain so far is the zero-based
        // position of the new element.
        e->set_position(int(chain.size()));
        if (!path.empty())
            e->set_path(FIO_PATH(path));
        chain.push_back(e);
        return e;
    }
    // A device without a file takes no part in flash operations and adds one bypass bit to the
    // data scans.
    void plain(const std::string& name) { element(device(name, 7), ""); }

    // A loader FPGA of `family` whose flash has `kind`; the image holds `data` (0xFF past it).
    // With `cascade` 2 the flash is two flashes of half the size each behind one chip select.
    PGM_CHAIN_ELEMENT* loader(const std::string& name, const FLASH_KIND& kind, const std::vector<unsigned char>& data,
                              int family = 7, int version = 2, unsigned cascade = 1)
    {
        const std::string flash_name = "ZPDS" + std::to_string(++flashes) + name;
        std::string block_name = "SFL";
        // The block name tells how the flash is built: "SFL" for a single one, or the name of the
        // half-size flash followed by "*2" for a cascade, for example "ZPDS1tkaH*2".
        if (cascade == 2)
        {
            const ZUR_UROICE* single = device(flash_name + "H", 10);
            auto half = std::make_unique<PGMIO_PCF_FILE_INFO>();
            // The bit count is stored as two 16-bit halves. A cascade of 16384 bits gives single
            // flashes of 8192, stored as 0 and 0x2000.
            pgmio_test_set_bit_count(*half, std::uint16_t((kind.bits / 2) >> 16), std::uint16_t((kind.bits / 2) & 0xFFFF));
            const PGMIO_ASC_INFO asc(kind.flags, 256, 0, kind.siid, kind.protection);
            half->set_asc_info(&asc);
            world.give(single, std::move(half));
            block_name = flash_name + "H*2";
        }
        // The record of the full-size flash exists for a cascade too. The image names this device,
        // and only the block name leads to the halves.
        const ZUR_UROICE* flash = device(flash_name, 10);
        auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
        pgmio_test_set_bit_count(*set, std::uint16_t(kind.bits >> 16), std::uint16_t(kind.bits & 0xFFFF));
        const PGMIO_ASC_INFO asc(kind.flags, 256, 0, kind.siid, kind.protection);
        set->set_asc_info(&asc);
        const PGMIO_DEVICE_CONSTANTS constants(128, 0, false, true, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, nullptr);
        set->set_device_constants(&constants);
        PGMIO_PCF_FILE_INFO* record = world.give(flash, std::move(set));

        PGM_CHAIN_ELEMENT* e = element(device(name, family), "/d/" + name + ".jic");
        auto* image = new PGMIO_BITFIELD("t", 64);
        // Flashes above 8 Mbit get a small image unless the test gives one (no page is read).
        const std::uint64_t bytes = std::max<std::uint64_t>(kind.bits <= 0x800000 ? kind.bits / 8 : 64, data.size());
        auto* sec = new PGMIO_SEC_BITFIELD(bytes * 8, true);
        std::copy(data.begin(), data.end(), sec->get_base_address());
        sec->set_sfl(true);
        // Ties the image to the flash record registered above, so this must be the same name as
        // that device.
        sec->set_device_name(flash_name);
        image->set_sec_bitfield(sec);
        auto* mapping = new PGMIO_FLASH_MAPPING();
        // One block spans the whole 32-bit address range, so every page of the image belongs to
        // this loader's flash.
        mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, block_name, 2, 0, false, false,
                                                          false));
        image->set_flash_mapping(mapping);
        image->set_first_sfl_instance_version(version);
        e->set_bitfield(image);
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

    // Action 0 programs and 3 verifies. The result is false when the writer refuses the chain, and
    // a test can then look up the error by its message number.
    bool write(const std::string& name, int action = 0, bool blank_check = false)
    {
        // The frequency is given twice, as a number here and as text in the call below; the two
        // must agree.
        PGMIO_SVF svf(action, blank_check, 10000000, 3, false);
        return svf.create_output_file(&chain, "10.0 MHz", FIO_PATH(out.file(name)));
    }
    std::string text(const std::string& name) { return test_read_file<std::string>(out.file(name)); }
};

// A writer with an open file and per-file buffers for the chain (the driver's set-up).
struct SFL_SCRATCH
{
    std::unique_ptr<SVF_SCRATCH> s;
    explicit SFL_SCRATCH(SFL_CHAIN& c)
    {
        s = std::make_unique<SVF_SCRATCH>();
        // Both sizes grow with the chain: 10 and 8192 for each element, plus 64 to spare.
        s->chain(&c.chain, 10 * unsigned(c.chain.size()), 8192 * unsigned(c.chain.size()) + 64);
        const unsigned n = unsigned(c.chain.size());
        // The file infos are stored in reverse chain order: with two elements, chain[0] goes to
        // m_pcf_info[1]. Other per-device arrays, such as m_sfl_reg_size, are read by the tests in
        // chain order.
        for (unsigned k = 0; k < n; ++k)
            s->svf.m_pcf_info[n - 1 - k] = c.chain[k]->get_pcf_info();
        s->svf.m_algorithm = SVF_SFL_MODE;
        s->svf.m_ir_wait = 0;
    }
    PGMIO_SVF& svf() { return s->svf; }
    // Returns only what was written since the last call. Tests therefore also call it to drop the
    // output of a preparing step before the step they examine.
    std::string take(bool play = true) { return s->take(play); }
};

// Byte i is i * 7 + seed, cut to eight bits. As 7 * 256 is a multiple of 256, each 256-byte page
// repeats the same bytes and starts with the seed, so page order is checked through the addresses.
std::vector<unsigned char> svf_sfl_pattern(std::size_t bytes, unsigned seed = 0)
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
    // Both lengths are the opcode and what follows it plus one late bit: 8 + 24 + 1 = 33, and 8 +
    // 32 + 1 = 41.
    for (const ROW& row : {ROW{JEDEC | 1, 33, 0xF9}, ROW{1, 41, 0xD5}})
    {
        SCOPED_TRACE(row.length);
        SFL_CHAIN c;
        // 0xA6 reads as 0x65 with its bits reversed, so a mistake in the bit order cannot go
        // unnoticed.
        c.loader("tka", {8192, row.flags, 0xA6, 0x1C}, {});
        SFL_SCRATCH s(c);
        s.svf().generate_sfl_siid();
        std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(s.take());
        ASSERT_FALSE(sdrs.empty());
        const SVF_TEST_SCAN& id = sdrs.back();
        // The one extra bit is there with a single loader too; scans grow by one bit for each
        // element of the chain.
        ASSERT_EQ(id.length, row.length + 1);
        // Flash commands go out most significant bit first while a scan sends its lowest bit
        // first, so opcodes are stored reversed: 0xF9 is 0x9F on the wire.
        EXPECT_EQ(id.value(id.tdi, 0, 8), row.opcode);
        EXPECT_EQ(id.value(id.tdo, 0, 8), 0xFFu);
        // The ID arrives on the last byte, most significant bit first, one bit late.
        unsigned received = 0;
        for (unsigned b = 0; b < 8; ++b)
            received |= unsigned(id.tdo[row.length - 8 + b]) << (7 - b);
        EXPECT_EQ(received, 0xA6u);
        // Only the ID byte is compared. The bits before it arrive while the command is still going
        // out, so their mask is 0 and the 0xFF expected there has no effect.
        EXPECT_EQ(id.value(id.mask, row.length - 8, 8), 0xFFu);
        EXPECT_EQ(id.count_ones(id.mask, 0, row.length - 8), 0u);

        s.svf().generate_poll_blockprotect();
        sdrs = svf_test_sdrs(s.take());
        const SVF_TEST_SCAN& bp = sdrs.back();
        // Eight opcode bits, eight status bits, one late bit and one bit for the single element
        // make 18.
        ASSERT_EQ(bp.length, 18u);
        EXPECT_EQ(bp.value(bp.tdi, 0, 8), 0xA0u);
        // Status bits 2, 3 and 4 are protection bits: scan bits 14, 13 and 12 must read 0.
        EXPECT_EQ(bp.value(bp.mask, 0, 17), (1u << 14) | (1u << 13) | (1u << 12));
        EXPECT_EQ(bp.value(bp.tdo, 8, 9), 0u);
    }
}

TEST(PgmioSvfSfl, CountersAndStreamFollowThePrepad)
{
    for (int prepad : {0, 1, 4})
    {
        SCOPED_TRACE(prepad);
        SFL_CHAIN c;
        // Set before the writer is created, and after the chain whose destructor removes it.
        cfg_set_value("svf_sfl_prepad", std::to_string(prepad).c_str());
        c.plain("tkp0");
        c.loader("tka", {8192}, {});
        c.plain("tkp2");
        SFL_SCRATCH s(c);
        // Only elements whose mask is not 0 take part in the command, so the two plain devices
        // stay in bypass.
        for (PGM_CHAIN_ELEMENT* e : c.chain)
            e->set_operation_mask(e->is_sfl() ? 1 : 0);
        s.svf().write_enable();
        const std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(s.take());
        // ASC 2, start counters, ASC 4, end counters, ASC 8, the streamed command.
        ASSERT_EQ(sdrs.size(), 6u);
        // Bit 0 is the bypass bit of tkp2, the last element, so the loader's five bits start at
        // bit 1: 0x12 is code 2 in four bits and a 1 above it.
        EXPECT_EQ(sdrs[0].value(sdrs[0].tdi, 1, 5), 0x12u);  // code 2, then the 1 bit, last element first
        // 27 counter bits for the loader and a bypass bit for each plain device.
        EXPECT_EQ(sdrs[1].length, 29u);
        EXPECT_EQ(sdrs[1].value(sdrs[1].tdi, 1, 27), unsigned(1 + prepad));
        // End minus start is 8 for every prepad, the length of the opcode; the prepad moves both
        // counters alike.
        EXPECT_EQ(sdrs[3].value(sdrs[3].tdi, 1, 27), unsigned(9 + prepad));
        const SVF_TEST_SCAN& stream = sdrs[5];
        // The stream grows only from a prepad of 2 on: the lengths are 12, 12 and 16 for prepads
        // 0, 1 and 4. A prepad of 1 shows in the counters alone.
        EXPECT_EQ(stream.length, unsigned(9 + 3 + (prepad >= 2 ? prepad : 0)));
        // Nine bits are compared, so the bit after the opcode must be 0 as well. The opcode starts
        // at bit 0 whatever the prepad is.
        EXPECT_EQ(stream.value(stream.tdi, 0, 9), 0x60u);
        EXPECT_EQ(stream.count_ones(stream.tdi, 9, stream.length - 9), 0u);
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
        if (row.bits == 9)
            s.svf().sfl_bulk_erase(3000000);
        else
            s.svf().unprotect_sfl_zpds();
        const std::string text = s.take();
        const std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(text);
        // Each command takes six scans, so index 5 is the stream of the write enable and index 11
        // that of the command itself. The flash ignores an erase or a status write without the
        // enable before it.
        ASSERT_EQ(sdrs.size(), 12u);  // write enable, then the command
        EXPECT_EQ(sdrs[5].value(sdrs[5].tdi, 0, 9), 0x60u);
        EXPECT_EQ(sdrs[11].length, row.bits + 2);
        // For "unprotect" the value covers 17 bits, which proves that the status byte after the
        // opcode is 0 and so clears the protection bits.
        EXPECT_EQ(sdrs[11].value(sdrs[11].tdi, 0, row.bits), row.opcode);
        // The mask set to 1 above must be gone, or the plain device would be treated as part of
        // the command.
        EXPECT_EQ(c.chain[0]->get_operation_mask(), 0u);
        EXPECT_EQ(c.chain[1]->get_operation_mask(), row.mask);
        // The wait is ten clocks for each unit of the argument: 3000000 becomes 30000000.
        EXPECT_NE(text.find(row.bits == 9 ? " 30000000 TCK" : " 150000 TCK"), std::string::npos);
    }
}

TEST(PgmioSvfSfl, StandardProgramRunEndToEnd)
{
    SFL_CHAIN c;
    c.plain("tkp0");
    c.loader("tka", {8192}, svf_sfl_pattern(1024));
    cfg_set_on("USER_INI_81");  // unprotect instead of the block-protect check
    ASSERT_TRUE(c.write("program.svf", 0, true));
    const std::string text = c.text("program.svf");
    expect_player_accepts(c.out.file("program.svf"));
    const std::size_t erase = text.find("!BULK ERASE");
    const std::size_t blank = text.find("!BLANK CHECK");
    // The line end in the search text keeps it from matching a longer heading that starts with the
    // same word.
    const std::size_t program = text.find("!PROGRAM\n");
    ASSERT_NE(text.find("!UNPROTECT ZPDS DEVICES"), std::string::npos);
    // find() gives npos, the largest value, when nothing is found. The rising order and the last
    // test together prove that all three headings exist.
    ASSERT_TRUE(erase < blank && blank < program && program != std::string::npos);
    // Four pages of 2048 bits: blank check expects 0xFF bytes, programming streams the image.
    const unsigned page_scan = 2048 + 33 + 2;
    std::vector<SVF_TEST_SCAN> pages = svf_test_sdrs(text, page_scan);
    // The first four scans are the blank check and the next four the programming. More scans of
    // this length may follow, hence "at least".
    ASSERT_GE(pages.size(), 8u);
    for (unsigned i = 0; i < 4; ++i)
    {
        // 0xC0 is the read command 0x03 with its bits reversed; programming uses 0x40, which is
        // 0x02.
        EXPECT_EQ(pages[i].value(pages[i].tdi, 0, 8), 0xC0u);
        EXPECT_EQ(pages[i].value(pages[i].tdo, 34, 32), 0xFFFFFFFFu) << i;
    }
    for (unsigned i = 0; i < 8; ++i)
    {
        const SVF_TEST_SCAN& p = pages[i];
        // Address 256 (i mod 4), most significant bit first.
        unsigned address = 0;
        for (unsigned b = 0; b < 24; ++b)
            address |= unsigned(p.tdi[8 + b]) << (23 - b);
        EXPECT_EQ(address, 256 * (i % 4)) << i;
    }
    for (unsigned i = 0; i < 4; ++i)
    {
        const SVF_TEST_SCAN& p = pages[4 + i];
        EXPECT_EQ(p.value(p.tdi, 0, 8), 0x40u);
        // On the way in, data follows the 24 address bits directly at bit 32. The late bit exists
        // only in what comes back from the flash.
        EXPECT_EQ(p.value(p.tdi, 32, 8), unsigned((256 * i * 7) & 0xFF));
    }
}

TEST(PgmioSvfSfl, LoadersOfDifferentSizesShrinkTheCounters)
{
    // tka holds two pages and tkb four, so pages 0 and 1 are read from both flashes and pages 2
    // and 3 from tkb alone.
    SFL_CHAIN c;
    c.loader("tka", {4096}, svf_sfl_pattern(512, 1));
    c.loader("tkb", {8192}, svf_sfl_pattern(1024, 2));
    ASSERT_TRUE(c.write("verify.svf", 3));
    const std::string text = c.text("verify.svf");
    expect_player_accepts(c.out.file("verify.svf"));
    // With both loaders active each adds 2048 + 33 bits; once tka is finished it shrinks to a
    // single bypass bit, which the "+ 2" still covers.
    const unsigned both = 2 * (2048 + 33) + 2, one = 2048 + 33 + 2;
    const std::vector<SVF_TEST_SCAN> two = svf_test_sdrs(text, both), single = svf_test_sdrs(text, one);
    ASSERT_EQ(two.size(), 2u);
    ASSERT_EQ(single.size(), 2u);
    // MASK on the first scan after each preamble only.
    EXPECT_FALSE(two[0].mask.empty());
    EXPECT_TRUE(two[1].mask.empty());
    EXPECT_FALSE(single[0].mask.empty());
    EXPECT_TRUE(single[1].mask.empty());
    // The new preamble between them counts one loader (27 bits) and one bypass bit.
    std::size_t preambles = 0;
    // The offsets into the text limit the count to what lies between the last shared page and the
    // first single one: one scan for the start counters and one for the end counters.
    for (const SVF_TEST_SCAN& s : svf_test_sdrs(text, 28))
        preambles += s.at > two[1].at && s.at < single[0].at;
    EXPECT_EQ(preambles, 2u);
}

TEST(PgmioSvfSfl, AllOnesPagesAreSkippedOnlyWhenAsked)
{
    for (bool skip : {false, true})
    {
        SCOPED_TRACE(skip);
        SFL_CHAIN c;
        std::vector<unsigned char> data(1024, 0xFF);
        // Byte 300 lies in page 1, bytes 256 to 511. Pages 0, 2 and 3 stay all ones and may be
        // left out.
        data[300] = 0x12;  // page 1 holds data
        c.loader("tka", {8192}, data);
        if (skip)
            cfg_set_on("pgm_skip_all_ones_sfl_block");
        SFL_SCRATCH s(c);
        // This calls the data step directly, so the test sets the state that selects programming.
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
        // A refusal must come before any output is left on disk.
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(c.out.file("refused.svf")));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, row.id), 1u);
    }
}

TEST(PgmioSvfSfl, DifferentPageSizesAreRefused)
{
    SFL_CHAIN c;
    c.loader("tka", {8192}, {});
    c.loader("tkb", {8192}, {});
    // Gives the second flash pages of 128 bytes instead of 256. One stream serves all loaders page
    // by page, so their page sizes have to match.
    PGMIO_ASC_INFO half(JEDEC | 1, 128, 0, 0x16, 0x1C);
    (*c.chain[1]->get_pcf_info()->get_tree())[0]->set_asc_info(&half);
    EXPECT_FALSE(c.write("mixed.svf"));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
}

// ---------------------------------------------------------------------------
// Enhanced loader
// ---------------------------------------------------------------------------

namespace {

// A chain for the enhanced loader. The switch is set after the chain is built and removed by its
// destructor, and the writer has to be created after both.
struct ENHANCED
{
    SFL_CHAIN c;
    ENHANCED() { cfg_set_on("USER_INI_78"); }
};

// The die counts of the chain's loaders, as the silicon-ID step stores them.
void set_dies(PGMIO_SVF& svf, const std::vector<unsigned char>& dies)
{
    // The writer holds these as raw arrays, so the old ones are freed before they are replaced.
    // `dies` needs one entry for each element, in chain order.
    delete[] svf.m_read_flag_status;
    delete[] svf.m_backup_active;
    svf.m_read_flag_status = new unsigned char[dies.size()];
    std::copy(dies.begin(), dies.end(), svf.m_read_flag_status);
    // The empty parentheses set every entry to 0.
    svf.m_backup_active = new unsigned char[dies.size()]();
}

// Counterpart of value(), which takes the lowest bit first: here the bit at `from` becomes the
// highest, so bits 1, 0, 0 give 4. Use it for addresses and register words, with n at most 32.
unsigned sfl_msb_value(const std::vector<bool>& bits, unsigned from, unsigned n)
{
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= unsigned(bits[from + i]) << (n - 1 - i);
    return v;
}

}  // namespace

TEST(PgmioSvfSflEnhanced, LoaderVersionAndRegisterSize)
{
    struct ROW
    {
        int family;
        int version;
        std::uint32_t bits;
        bool ok;
        std::uint32_t register_bits, loader_version;
        unsigned char en4b;
    };
    // Version 3 registers are eight bits longer than those of version 2. Family 44 gets version 3
    // even if the image says 2, and 4-byte addressing switches on only from 0x10000000 bits, not
    // with the version.
    const ROW rows[] = {
        {7, 2, 0x0FFFFFF0u, true, 2100, 2, 0},
        {7, 2, 0x10000000u, false, 0, 2, 0},  // the 256-Mbit limit is inclusive
        {7, 3, 0x10000000u, true, 2108, 3, 1},
        {44, 2, 0x10000000u, true, 2108, 3, 1},
        {44, 2, 8192, true, 2108, 3, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + "/" + std::to_string(row.version) + "/" + std::to_string(row.bits));
        ENHANCED e;
        e.c.plain("tkp0");
        e.c.loader("tka", {row.bits}, {}, row.family, row.version);
        SFL_SCRATCH s(e.c);
        // Without this check a writer in standard mode could make the rest of the test
        // meaningless.
        ASSERT_TRUE(s.svf().m_sfl_enhanced_ip);
        EXPECT_EQ(s.svf().determine_sfl_file_version(), row.ok);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210116), row.ok ? 0u : 1u);
        // A refused flash leaves the size at 0, though its loader version is still stored.
        EXPECT_EQ(s.svf().m_sfl_reg_size[1], row.register_bits);
        EXPECT_EQ(s.svf().m_sfl_file_ip_version[1], row.loader_version);
        EXPECT_EQ(s.svf().m_sfl_EN4B[1], row.en4b);
        // Devices without a loader keep version 0.
        EXPECT_EQ(s.svf().m_sfl_file_ip_version[0], 0u);
    }
}

TEST(PgmioSvfSflEnhanced, ChipSelectsAndDummyClockWords)
{
    for (unsigned ncs : {0u, 3u, 8u})
    {
        ENHANCED e;
        e.c.loader("tka", {8192}, {});
        SFL_SCRATCH s(e.c);
        s.svf().generate_sfl_ncs(0, ncs);
        const std::string text = s.take();
        // This heading counts devices from 0, while the dummy clock heading further down calls the
        // element at index 1 "2".
        EXPECT_NE(text.find("!Set device 0 ncs " + std::to_string(ncs)), std::string::npos);
        const SVF_TEST_SCAN last = svf_test_sdrs(text).back();
        // Selects 0 to 7 are one bit each, so 3 gives 0x08. 8 no longer fits in the byte and gives
        // 0xA5.
        EXPECT_EQ(last.value(last.tdi, 0, 8), ncs < 8 ? 1u << ncs : 0xA5u) << ncs;
    }
    struct ROW
    {
        bool four_byte, mode7, option_a;
        unsigned option_b, dummy, word;
    };
    // The third hex digit is the clock count. A dummy value other than 0 wins over all options: 5
    // gives 0xEE5F and 10 gives 0xEFAF. Four-byte mode clears bit 8, turning 0xEF into 0xEE,
    // except when option_a comes with an option_b of 0.
    const ROW rows[] = {
        {false, false, false, 0, 0, 0xEFCF}, {true, true, false, 0, 0, 0xEE4F}, {true, false, false, 0, 0, 0xEEAF},
        {true, false, true, 2, 0, 0xEE8F},   {true, false, true, 0, 0, 0xEF8F}, {false, false, true, 2, 0, 0xEF8F},
        {true, false, false, 0, 5, 0xEE5F},  {false, true, true, 1, 10, 0xEFAF},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.word);
        ENHANCED e;
        e.c.plain("tkp0");
        e.c.loader("tka", {8192}, {});
        SFL_SCRATCH s(e.c);
        s.svf().enhanced_sfl_adjust_dummy_clock(1, row.four_byte, row.mode7, row.option_a, row.option_b, row.dummy);
        const std::string text = s.take();
        EXPECT_NE(text.find("!Adjust Dummy Clock 2"), std::string::npos);
        // 8 opcode bits, 16 bits of register word and the bypass bit of the plain device.
        const std::vector<SVF_TEST_SCAN> words = svf_test_sdrs(text, 25);
        ASSERT_EQ(words.size(), 2u);
        // The loader is the last element: bits 0-23, then the plain device's bypass bit.
        EXPECT_EQ(words[1].value(words[1].tdi, 0, 8), 0x8Du);
        EXPECT_EQ(sfl_msb_value(words[1].tdi, 8, 16), row.word);
        EXPECT_NE(text.find(" 10000000 TCK"), std::string::npos);
    }
}

TEST(PgmioSvfSflEnhanced, FourByteAddressingOnlyForLargeFlashes)
{
    for (bool large : {false, true})
    {
        SCOPED_TRACE(large);
        ENHANCED e;
        // Both loaders are version 3, since version 2 would be refused for the large flash before
        // addressing matters.
        e.c.loader("tka", {large ? 0x10000000u : 8192u}, {}, 7, 3);
        e.c.loader("tkb", {8192}, {}, 7, 3);
        SFL_SCRATCH s(e.c);
        // This step fills m_sfl_EN4B, which decides who gets the command, so it has to run first.
        ASSERT_TRUE(s.svf().determine_sfl_file_version());
        s.take(false);
        s.svf().sfl_enable_4byte_addressing(true, false, -1);
        const std::string text = s.take();
        EXPECT_EQ(svf_test_count(text, "!Enable 4 Byte Addressing for device 1"), large ? 1u : 0u);
        EXPECT_EQ(svf_test_count(text, "Enable 4 Byte Addressing for device 2"), 0u);
        bool enter = false;
        // Eight opcode bits for tka and one bypass bit for tkb, which is last and so takes bit 0.
        // 0xED is 0xB7 reversed, the command that enters 4-byte mode.
        for (const SVF_TEST_SCAN& scan : svf_test_sdrs(text, 8 + 1))
            enter = enter || (scan.value(scan.tdi, 1, 8) == 0xED);  // tka is the first element
        EXPECT_EQ(enter, large);
    }
}

TEST(PgmioSvfSflEnhanced, DieEraseAndFlagStatus)
{
    ENHANCED e;
    e.c.loader("tka", {8192}, {});
    e.c.loader("tkb", {0x20000000u, JEDEC | 2}, {}, 7, 3);  // 512 Mbit in two dies
    SFL_SCRATCH s(e.c);
    ASSERT_TRUE(s.svf().determine_sfl_file_version());
    // The silicon-ID step is not run here, so the die counts are set by hand: one for tka, two for
    // tkb.
    set_dies(s.svf(), {1, 2});
    s.take(false);

    bool found = false;
    // Operation 0 erases the one-die flashes with the plain bulk erase. tkb has two dies and must
    // stay out, so its mask is 0.
    s.svf().sfl_enhanced_bulk_erase(1000, 0, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(e.c.chain[0]->get_operation_mask(), 128u);
    EXPECT_EQ(e.c.chain[1]->get_operation_mask(), 0u);
    std::string text = s.take();
    EXPECT_EQ(svf_test_count(text, "BULK ERASE"), 0u);
    EXPECT_EQ(svf_test_sdrs(text, 9).back().value(svf_test_sdrs(text, 9).back().tdi, 1, 8), 0xE3u);

    // Only one-die flashes taking part: no flag-status read, masks as they were.
    s.svf().read_flag_status();
    EXPECT_TRUE(s.take().find("SDR") == std::string::npos);
    EXPECT_EQ(e.c.chain[0]->get_operation_mask(), 128u);

    s.svf().sfl_enhanced_bulk_erase(1000, 2, &found);
    EXPECT_TRUE(found);
    text = s.take();
    EXPECT_NE(text.find("!\n!\n!\n!DIE #2 BULK ERASE\n!\n!\n!\n"), std::string::npos);
    const std::vector<SVF_TEST_SCAN> die = svf_test_sdrs(text, 41);
    // 8 opcode bits, a 32-bit address and tka's bypass bit. The address has four bytes because the
    // second die starts beyond what 24 bits can reach.
    ASSERT_EQ(die.size(), 2u);
    EXPECT_EQ(die[0].value(die[0].tdi, 0, 8), 0x23u);
    EXPECT_EQ(sfl_msb_value(die[0].tdi, 8, 32), 0x02000000u);  // the second 32-MiB half
    // Now a flash with two dies takes part, so the same call that wrote nothing above does read
    // the status: 8 + 8 + 1 bits.
    s.svf().read_flag_status();
    text = s.take();
    const std::vector<SVF_TEST_SCAN> status = svf_test_sdrs(text, 17);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].value(status[0].tdi, 0, 8), 0x0Eu);

    // No flash here has a third die. That is no error: the call just reports that nothing was
    // found, while operation 5 is a fatal internal error.
    s.svf().sfl_enhanced_bulk_erase(1000, 3, &found);
    EXPECT_FALSE(found);
    EXPECT_FATAL_INTERNAL_ERROR(s.svf().sfl_enhanced_bulk_erase(1000, 5, &found),
                                "Invalid enhanced SFL erase operation", "PGMIO");
    // A wait past 31 bits is split.
    s.take(false);
    s.svf().sfl_enhanced_bulk_erase(500000000, 0xFFFFFFFFu, &found);
    text = s.take();
    // 500000000 * 10 = 5000000000 clocks, which is 2 * 2147483647 + 705032706.
    EXPECT_EQ(svf_test_count(text, " 2147483647 TCK"), 2u);
    EXPECT_EQ(svf_test_count(text, " 705032706 TCK"), 1u);
}

TEST(PgmioSvfSflEnhanced, TwoLoadersProgramWithTheRepeatAndSkipBlankPages)
{
    ENHANCED e;
    std::vector<unsigned char> b = svf_sfl_pattern(1024 * 256, 5);
    // Page 700 is blank and lies beyond the end of tka, so the skip is seen where tkb runs alone.
    std::fill(b.begin() + 700 * 256, b.begin() + 701 * 256, 0xFF);
    e.c.loader("tka", {512 * 2048}, svf_sfl_pattern(512 * 256, 3));
    e.c.loader("tkb", {1024 * 2048}, b);
    ASSERT_TRUE(e.c.write("enhanced.svf"));
    const std::string text = e.c.text("enhanced.svf");
    expect_player_accepts(e.c.out.file("enhanced.svf"));
    const std::vector<SVF_TEST_SCAN> both = svf_test_sdrs(text, 2 * 2100);
    std::vector<SVF_TEST_SCAN> one;  // the program scans of tkb alone (the verify reads are as long)
    // In the register, bits 0-7 hold the write enable, 16-23 the program opcode, 24-47 the
    // address, and data starts at 48. Checking both opcodes tells program scans from reads of the
    // same length.
    for (const SVF_TEST_SCAN& scan : svf_test_sdrs(text, 2101))
        if (scan.value(scan.tdi, 0, 8) == 0x60 && scan.value(scan.tdi, 16, 8) == 0x40)
            one.push_back(scan);
    // Pages 0-511 for both, page 512 once with tka's register empty; then tkb alone from page
    // 512 again (page 700 is blank) and the pending last page once more.
    ASSERT_EQ(both.size(), 513u);
    // Pages 512 to 1023 are 512 pages, less the blank one, plus the repeat of the last.
    ASSERT_EQ(one.size(), 512u);
    const SVF_TEST_SCAN& switch_over = both.back();
    // tkb is last in the chain and fills bits 0 to 2099, so tka's register begins at 2100.
    EXPECT_EQ(switch_over.value(switch_over.tdi, 2100, 32), 0u);  // tka (first element) is empty
    auto page_address = [&](const SVF_TEST_SCAN& scan) { return sfl_msb_value(scan.tdi, 24, 24); };
    EXPECT_EQ(page_address(switch_over), 512u * 256);
    EXPECT_EQ(page_address(one[0]), 512u * 256);
    EXPECT_EQ(switch_over.value(switch_over.tdi, 48, 8), b[512 * 256]);
    EXPECT_EQ(page_address(one[one.size() - 1]), page_address(one[one.size() - 2]));
    // Without a skip, index 188 would hold page 700; it holds 701 because the blank page takes no
    // scan.
    EXPECT_EQ(page_address(one[700 - 512]), 701u * 256);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
}

TEST(PgmioSvfSflEnhanced, CrcVerifyInGroupsOf512Pages)
{
    ENHANCED e;
    cfg_set_on("USER_INI_80");
    const std::vector<unsigned char> data = svf_sfl_pattern(1024 * 256, 9);
    e.c.loader("tka", {1024 * 2048}, data);
    ASSERT_TRUE(e.c.write("crc.svf", 3));
    const std::string text = e.c.text("crc.svf");
    expect_player_accepts(e.c.out.file("crc.svf"));
    EXPECT_NE(text.find("!CRC verify on device 1"), std::string::npos);
    // One scan carries 512 CRC words of 16 bits, one word for each page, so 1024 pages need two
    // scans.
    const std::vector<SVF_TEST_SCAN> crcs = svf_test_sdrs(text, 8192);
    ASSERT_EQ(crcs.size(), 2u);
    // One scan for each of the 1024 pages and one more. Both register lengths are counted, so the
    // check does not depend on the loader version.
    EXPECT_EQ(svf_test_sdrs(text, 2108).size() + svf_test_sdrs(text, 2100).size(), 1025u);

    // Independent reference: CRC-16/XMODEM of each bit-reversed 256-byte block.
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the CRCs are not computed by python"))
        return;
    const std::string blocks = e.c.out.file("blocks.bin");
    std::string reversed;
    // Takes the second group only, pages 512 to 1023, which is compared with crcs[1] below.
    for (std::size_t i = 512 * 256; i < 1024 * 256; ++i)
    {
        unsigned char r = 0;
        // The CRC runs over the bits in the other order from the image bytes, so each byte is
        // turned round first: 0x01 becomes 0x80.
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<unsigned char>(r | (((data[i] >> bit) & 1) << (7 - bit)));
        reversed += char(r);
    }
    test_write_file(blocks, reversed);
    const std::string out = e.c.out.file("crcs.txt");
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " -c \"import binascii,sys;d=open('" + blocks +
        "','rb').read();print(binascii.crc_hqx(b'123456789',0));[print(binascii.crc_hqx(d[i:i+256],0)) "
        "for i in range(0,len(d),256)]\" >" +
        out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream lines(test_read_file<std::string>(out));
    unsigned check = 0;
    lines >> check;
    // The script first prints the CRC of "123456789", whose known XMODEM value is 0x31C3. This
    // proves the reference itself before its results are used.
    EXPECT_EQ(check, 0x31C3u);
    for (unsigned b = 0; b < 512; ++b)
    {
        unsigned expected = 0;
        lines >> expected;
        ASSERT_EQ(crcs[1].value(crcs[1].tdo, 16 * b, 16), expected) << b;
    }
    EXPECT_EQ(crcs[1].value(crcs[1].mask, 0, 32), 0xFFFFFFFFu);
}

TEST(PgmioSvfSflEnhanced, BlankCrcWordsAreEqualAndReadVerifyComparesPages)
{
    ENHANCED e;
    e.c.loader("tka", {4 * 2048}, svf_sfl_pattern(1024, 1));
    SFL_SCRATCH s(e.c);
    ASSERT_TRUE(s.svf().determine_sfl_file_version());
    PGM_BIT_ARRAY words(8192, 0);
    s.svf().m_blank_checking = true;
    // In blank-check mode no image is needed, hence the nullptr. Every page is expected to be
    // erased, so all 512 words must be the same.
    s.svf().make_enhanced_crc_verify_vdata(words, 0, 256, nullptr);
    for (unsigned b = 1; b < 512; ++b)
        ASSERT_EQ(words.get_data_in_word(16 * b, 16), words.get_data_in_word(0, 16)) << b;
    s.svf().m_blank_checking = false;

    // One page count for each element of the chain.
    unsigned counts[1] = {4};
    s.take(false);
    s.svf().generate_sfl_enhanced_verify_data(1, counts, 2048);
    const std::string text = s.take();
    EXPECT_NE(text.find("!Standard verify on device 1"), std::string::npos);
    const std::vector<SVF_TEST_SCAN> reads = svf_test_sdrs(text, 2100);
    ASSERT_EQ(reads.size(), 5u);  // the first read command, then one scan per page
    for (unsigned p = 0; p < 4; ++p)
    {
        const SVF_TEST_SCAN& r = reads[1 + p];
        // Each scan returns one page while it already sends the read command for the next, so the
        // addresses run one page ahead: 256, 512, 768, then back to 0.
        EXPECT_EQ(sfl_msb_value(r.tdi, 8, 24), ((p + 1) % 4) * 256u);  // the next page's address
        EXPECT_EQ(r.value(r.tdo, 33, 8), unsigned((256 * p * 7 + 1) & 0xFF));
        // Only the first page scan writes MASK; the later ones have the same length and keep it.
        EXPECT_EQ(r.mask.empty(), p != 0);
    }
}

TEST(PgmioSvfSflEnhanced, HubNodeParameters)
{
    struct ROW
    {
        int total, active, ir_length;
        unsigned width, address, instruction;
    };
    // The address width must hold the number of nodes: 5 needs three bits, 2 needs two. An
    // instruction length of 8 is raised to 12. Totals or lengths of 256, or an active node above
    // the total, fall back to node 1 with 12 bits.
    const ROW rows[] = {
        {5, 3, 16, 3, 3, 16}, {0, 0, 0, 1, 1, 12},  {256, 1, 0, 1, 1, 12}, {4, 5, 0, 1, 1, 12},
        {1, 1, 20, 1, 1, 12}, {2, 2, 8, 2, 2, 12}, {5, 3, 256, 1, 1, 12},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.total) + "/" + std::to_string(row.active) + "/" + std::to_string(row.ir_length));
        ENHANCED e;
        cfg_set_value("pgm_svf_total_sld_node", std::to_string(row.total).c_str());
        cfg_set_value("pgm_svf_sfl_active_sld_node", std::to_string(row.active).c_str());
        cfg_set_value("pgm_svf_sld_node_ir_length", std::to_string(row.ir_length).c_str());
        e.c.loader("tka", {8192}, {});
        SFL_SCRATCH s(e.c);
        // The loader must be marked as taking part, or it would get bypass bits instead of the
        // instruction.
        e.c.chain[0]->set_operation_mask(1);
        s.svf().sfl_enhanced_load_asc_instruction(0x123);
        std::string text = s.take();
        const SVF_TEST_SCAN load = svf_test_sdrs(text).back();
        ASSERT_EQ(load.length, row.width + row.instruction);
        EXPECT_EQ(load.value(load.tdi, 0, 12), 0x123u);
        // The node address sits above the instruction field, so its position moves with the
        // instruction length.
        EXPECT_EQ(load.value(load.tdi, row.instruction, row.width), row.address);

        ASSERT_TRUE(s.svf().determine_sfl_file_version());
        s.take(false);
        s.svf().sfl_checking_ip_version();
        text = s.take();
        const bool valid = row.width > 1 || (row.total == 1 && row.active == 1);
        // The hub returns eight nibbles for each node, and those up to the active one are passed
        // over first: node 3 means 24 skipped scans, then 8 for the version word.
        const unsigned skips = 8 * (valid ? unsigned(row.active) : 1u);
        EXPECT_EQ(svf_test_sdrs(text, 4).size(), skips + 8);
        const SVF_TEST_SCAN version = svf_test_sdrs(text, 4).back();
        // The nibbles arrive lowest first, so the last scan holds the highest digit.
        EXPECT_EQ(version.value(version.tdo, 0, 4), 0x1u);  // top nibble of 0x10206E00
    }
}

TEST(PgmioSvfSflEnhanced, EightMegabitSupportNeedsABlankSecondHalf)
{
    for (bool blank : {true, false})
    {
        SCOPED_TRACE(blank);
        ENHANCED e;
        std::vector<unsigned char> data(8192 * 256, 0xFF);
        std::fill(data.begin(), data.begin() + 512, 0x00);
        // One byte other than 0xFF in page 4096, the first page of the second half, is enough for
        // a refusal.
        if (!blank)
            data[4096 * 256 + 5] = 0;
        e.c.loader("tka", {8192 * 2048}, data);
        cfg_set_value("pgmio_sfl_8M_support", "1");
        const bool written = e.c.write("half.svf", 3);
        EXPECT_EQ(written, blank);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), blank ? 0u : 1u);
        if (blank)
        {
            // Only the first 4096 of the 8192 pages are read, and one scan is added for the first
            // read command.
            EXPECT_EQ(svf_test_sdrs(e.c.text("half.svf"), 2100).size(), 4097u);
        }
    }
}

TEST(PgmioSvfSflEnhanced, CascadedFlashesChangeTheChipSelect)
{
    ENHANCED e;
    e.c.loader("tka", {8 * 2048}, svf_sfl_pattern(8 * 256, 4), 7, 2, 2);  // two flashes of four pages
    ASSERT_TRUE(e.c.write("cascade.svf", 3));
    const std::string text = e.c.text("cascade.svf");
    expect_player_accepts(e.c.out.file("cascade.svf"));
    EXPECT_EQ(svf_test_count(text, "!Read block protect bits of device 0 @ ncs 1"), 0u);  // verify run
    const std::size_t first = text.find("!Standard verify on device 1");
    // The search starts at the verify heading, because the same chip select may already have been
    // set earlier in the run.
    const std::size_t select = text.find("!Set device 0 ncs 1", first);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(select, std::string::npos);
    std::vector<SVF_TEST_SCAN> reads;
    for (const SVF_TEST_SCAN& scan : svf_test_sdrs(text, 2100))
        if (scan.at > first)
            reads.push_back(scan);
    // The first read command and one scan for each of the eight pages.
    ASSERT_EQ(reads.size(), 9u);
    // Addresses wrap at the flash size; the chip select follows the fourth page, and the first
    // read after it compares under a new MASK.
    EXPECT_EQ(sfl_msb_value(reads[4].tdi, 8, 24), 0u);
    EXPECT_EQ(sfl_msb_value(reads[5].tdi, 8, 24), 256u);
    EXPECT_TRUE(reads[4].at < select && select < reads[5].at);
    EXPECT_FALSE(reads[5].mask.empty());
    EXPECT_TRUE(reads[6].mask.empty());
    // The expected byte is image byte 1024, the first of the second flash. With seed 4 its value
    // is 4.
    EXPECT_EQ(reads[5].value(reads[5].tdo, 33, 8), unsigned((4 * 256 * 7 + 4) & 0xFF));
}
