// The on-chip flash family in the SVF file (block sections in their order, windows, the
// word reload, done words, start-up, IDCODE, feature ID and ICB addresses) and key
// programming (the three key families, the QUILLSTOKE key words), with the refusals of
// their device data.
#include "pgmio_svf.h"

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_svf_test_scans.h"
#include "pgmio_svf_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>

namespace {

// Builds fake JTAG chains in memory, runs the SVF writer on them and takes the resulting text
// apart into scans to check instructions, addresses and data. A test adds elements to QX_CHAIN in
// chain order, then either writes a whole file with write() or wraps the finished chain in
// QX_SCRATCH to run one generator step and take its text. Expected bit positions rest on one rule:
// the last chain element owns the lowest bits of a scan, and a device left out of a data scan adds
// one bypass bit. Blocks give sizes in bits and addresses in bytes, while scanned flash addresses
// count 32-bit words.
struct SVF_QUILLSTOKE_BLOCK
{
    std::uint32_t number, bits, address;
};

// A chain of on-chip-flash devices and key files (and plain devices without files).
struct QX_CHAIN
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER out{"svf_qx_"};
    // Owns the elements, while `chain` holds plain pointers to them in chain order. The extra
    // indirection keeps those pointers valid when this vector grows.
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    // Clearing the recorded messages here lets a test expect an exact count of errors, even when
    // it builds a new chain for each table row.
    QX_CHAIN()
    {
        cfg_set_on("pgmio_regtest", true);
        msg_test_clear_messages();
    }
    // Drops configuration overrides, so settings made in one loop pass do not reach the chain
    // built in the next.
    ~QX_CHAIN() { cfg_test_clear_overrides(); }

    const ZUR_UROICE* device(const std::string& name, int family, unsigned verify_bits = 0, std::uint16_t variant = 0,
                             bool factory = false)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = family;
        described.family_variant = variant;
        described.info.aes_n_verify_bits = verify_bits;
        described.info.need_factory_instr = factory;
        const ZUR_UROICE* d = world.add(described);
        // Every device gets the same 10-bit instruction length and IDCODE, which is why the
        // helpers can find a device's instruction at a multiple of ten bits.
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(d),
                                          new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
        return d;
    }
    // Appends an element to the chain. An empty path and a null image are skipped, which gives a
    // device that has no file to program.
    PGM_CHAIN_ELEMENT* element(const ZUR_UROICE* d, const std::string& path, PGMIO_BITFIELD* image)
    {
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(d));
        PGM_CHAIN_ELEMENT* e = owned.back().get();
        // The position is the chain length before the element is added, so this has to come before
        // the push_back: the first element gets 0.
        e->set_position(int(chain.size()));
        if (!path.empty())
            e->set_path(FIO_PATH(path));
        if (image != nullptr)
            e->set_bitfield(image);
        chain.push_back(e);
        return e;
    }
    void plain(const std::string& name) { element(device(name, 7), "", nullptr); }

    // An on-chip-flash device with `blocks` and an image of `bytes` bytes (`fill` each).
    PGM_CHAIN_ELEMENT* flash_device(const std::string& name, std::vector<SVF_QUILLSTOKE_BLOCK> blocks, std::size_t bytes,
                                    unsigned char fill = 0x5A, const std::string& extension = "pof",
                                    std::uint16_t variant = 0)
    {
        const ZUR_UROICE* d = device(name, 61, 0, variant);
        auto first = std::make_unique<PGMIO_PCF_FILE_INFO>();
        const PGMIO_DEVICE_CONSTANTS constants(1024, 0, false, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        first->set_device_constants(&constants);
        PGMIO_PCF_FILE_INFO* set0 = world.give(d, std::move(first));
        auto second = std::make_unique<PGMIO_PCF_FILE_INFO>();
        const std::uint32_t n = std::uint32_t(blocks.size());
        // Allocates at least one entry, so the three arrays exist even for an empty block list.
        auto* numbers = new std::uint32_t[n ? n : 1];
        auto* sizes = new std::uint32_t[n ? n : 1];
        auto* addresses = new std::uint32_t[n ? n : 1];
        for (std::uint32_t i = 0; i < n; ++i)
        {
            numbers[i] = blocks[i].number;
            sizes[i] = blocks[i].bits;
            addresses[i] = blocks[i].address;
        }
        // With no blocks the device gets no flash table at all, not an empty one, and the unused
        // arrays are freed here. The "no table" refusal depends on this.
        if (n != 0)
            second->set_internal_flash_constants(new PGMIO_INTERNAL_FLASH_CONSTANTS(n, numbers, sizes, addresses));
        else
        {
            delete[] numbers;
            delete[] sizes;
            delete[] addresses;
        }
        world.give(d, std::move(second));
        // The image takes its size in bits, so 272 bytes become 2176 bits. The size is independent
        // of the block list, which lets a test describe a block that runs past the image.
        auto* image = new PGMIO_BITFIELD("t", bytes * 8);
        std::memset(image->get_base_address(), fill, bytes);
        PGM_CHAIN_ELEMENT* e = element(d, "/d/" + name + "." + extension, image);
        // The tree is a vector that `info` refers to by pointer, so it is kept in `trees` behind
        // its own allocation and does not move when more devices are added.
        trees.push_back(std::make_unique<std::vector<PGMIO_PCF_FILE_INFO*>>(1, set0));
        auto* info = new PGMIO_PCF_INFO();
        info->set_tree(trees.back().get());
        info->pcf_available(true);
        info->set_obj_loaded(true);
        info->set_pof_filename(FIO_PATH("/d/" + name + "." + extension));
        info->set_jtag_device_name(name);
        e->set_pcf_info(info);
        return e;
    }
    std::vector<std::unique_ptr<std::vector<PGMIO_PCF_FILE_INFO*>>> trees;

    // A key file for a device of `family`: `key_bits` key bits 0xA5.., `fuse_bits` fuse bits.
    PGM_CHAIN_ELEMENT* key_file(const std::string& name, int family, unsigned verify_bits, unsigned key_bits,
                                unsigned fuse_bits, std::uint32_t jam_type = 0, bool factory = false)
    {
        const ZUR_UROICE* d = device(name, family, verify_bits, 0, factory);
        auto* image = new PGMIO_BITFIELD("t", 64);
        if (key_bits != 0)
        {
            // Bits are rounded up to whole bytes: 256 key bits give 32 bytes running from 0xA5 to
            // 0xC4. Distinct values make a shifted or reordered key visible.
            auto* key = new unsigned char[(key_bits + 7) / 8];
            for (unsigned i = 0; i < (key_bits + 7) / 8; ++i)
                key[i] = static_cast<unsigned char>(0xA5 + i);
            image->set_n_key_bits(key_bits);
            image->set_key_data_base_address(key);
        }
        // With zero key or fuse bits the matching buffer is never set, so the image looks like a
        // key file that lacks that part.
        if (fuse_bits != 0)
        {
            image->set_n_fuse_bits(fuse_bits);
            image->set_fuse_data_base_address(new unsigned char[(fuse_bits + 7) / 8]());
        }
        image->set_jam_device_type(jam_type);
        return element(d, "/d/" + name + ".ekp", image);
    }

    // Runs the complete writer on the chain and returns its success flag. Refusals surface as
    // false here, whereas tests built on QX_SCRATCH look at has_failed().
    bool write(const std::string& name, int action = 0, bool blank_check = false)
    {
        PGMIO_SVF svf(action, blank_check, 10000000, 3, false);
        return svf.create_output_file(&chain, "10.0 MHz", FIO_PATH(out.file(name)));
    }
    std::string text(const std::string& name) { return test_read_file<std::string>(out.file(name)); }
};

// Runs single generator steps without the surrounding file creation. It sizes its buffers from the
// chain in the constructor, so add every element first. Whatever the full run would prepare, such
// as operation masks, has to be set by the test.
struct QX_SCRATCH
{
    SVF_SCRATCH s;
    QX_SCRATCH(QX_CHAIN& c, std::uint32_t mode)
    {
        const unsigned n = unsigned(c.chain.size());
        s.chain(&c.chain, 10 * n, 4096 * n + 64);
        // The writer's table runs opposite to the chain: with three devices, chain[0] goes to
        // index 2 and chain[2] to index 0, matching the order of bits in a scan.
        for (unsigned k = 0; k < n; ++k)
            s.svf.m_pcf_info[n - 1 - k] = c.chain[k]->get_pcf_info();
        s.svf.m_algorithm = mode;
    }
};

// The "Qev 10" section titles in order.
std::vector<std::string> sections(const std::string& text)
{
    std::vector<std::string> titles;
    // A title counts only between two bare "!" lines, so ordinary comments that mention the same
    // words are not taken for sections.
    std::regex banner("!\n!Qev 10 ([^\n]*)\n!\n");
    for (std::sregex_iterator it(text.begin(), text.end(), banner), end; it != end; ++it)
        titles.push_back((*it)[1]);
    return titles;
}

// Reads n bits as a number whose first bit is the most significant, the order in which these flash
// addresses are shifted. In a 23-bit field the word address 66 has ones at offsets 16 and 21.
unsigned msb_value(const std::vector<bool>& bits, unsigned from, unsigned n)
{
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= unsigned(bits[from + i]) << (n - 1 - i);
    return v;
}

// Instruction codes of the SIRs that load device index `device` of 10-bit IRs.
std::vector<unsigned> instructions(const std::string& text, unsigned device)
{
    // `device` counts from the end of the chain: 0 is the last element and reads bits 0-9, 1 reads
    // bits 10-19. Data scans are ignored, so the result is purely the order of instructions.
    std::vector<unsigned> codes;
    for (const SVF_TEST_SCAN& s : svf_test_scans(text))
        if (s.kind == "SIR")
            codes.push_back(s.value(s.tdi, 10 * device, 10));
    return codes;
}

// The blocks lie back to back: 1024 bits are 128 bytes, so they start at 0, 128, 256 and 264 and
// end at 272, the image size the tests pass. Number 2 is UFM0, 5 is CFM0, 6 is the DSM block and 8
// the DONE_BITS block.
const std::vector<SVF_QUILLSTOKE_BLOCK> SMALL_BLOCKS = {{2, 1024, 0}, {5, 1024, 128}, {6, 64, 256}, {8, 64, 264}};

}  // namespace

// ---------------------------------------------------------------------------
// On-chip flash
// ---------------------------------------------------------------------------

TEST(PgmioSvfQuillstoke, SectionsOfProgramAndVerifyRuns)
{
    struct ROW
    {
        int action;
        std::vector<std::string> titles;
    };
    const ROW rows[] = {
        {0,
         {"IDCODE", "DSM Clear", "DSM Verify", "BlankCheck UFM0", "BlankCheck CFM0", "Program UFM0", "Verify UFM0",
          "Verify CFM0", "Program DSM", "DSM Verify", "Program Done Bit", "DSM Verify", "ICB Program Success",
          "DSM Verify"}},
        {3, {"IDCODE", "Verify UFM0", "Verify CFM0"}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.action);
        QX_CHAIN c;
        // UFM1 absent; CFM0 all ones: no program section for it.
        PGM_CHAIN_ELEMENT* e = c.flash_device("tkx10a", SMALL_BLOCKS, 272);
        // Byte 128 is where CFM0 starts. Filling it with ones removes only its program section;
        // its blank check and its verify are still expected.
        std::memset(e->get_bitfield()->get_base_address() + 128, 0xFF, 128);
        c.plain("tkp1");
        // Blank check is requested for both actions, yet the action 3 row expects no blank-check
        // sections: it only reads and compares.
        ASSERT_TRUE(c.write("qx.svf", row.action, true));
        const std::string text = c.text("qx.svf");
        expect_player_accepts(c.out.file("qx.svf"));
        EXPECT_EQ(sections(text), row.titles);
        if (row.action != 0)
            continue;
        // The done words: 0x6C48A50F at the DONE_BITS address, then after the block.
        std::vector<unsigned> done_addresses;
        const std::vector<SVF_TEST_SCAN> scans = svf_test_scans(text);
        // The address load sits two scans before the data word, with one instruction between them.
        // The data scan has 33 bits because the plain device is last in the chain and puts its
        // bypass bit at 0, so word and address both start at bit 1. Writing the bound as i + 2
        // avoids unsigned wrap-around on a short list.
        for (std::size_t i = 0; i + 2 < scans.size(); ++i)
            if (scans[i + 2].kind == "SDR" && scans[i + 2].length == 33 &&
                scans[i + 2].value(scans[i + 2].tdi, 1, 32) == 0x6C48A50Fu)
                done_addresses.push_back(msb_value(scans[i].tdi, 1, 23));
        // Byte addresses 264 and 272 become word addresses 66 and 68: the first word of the
        // DONE_BITS block and the word just past its 64 bits.
        EXPECT_EQ(done_addresses, (std::vector<unsigned>{264 / 4, 272 / 4}));
    }
}

TEST(PgmioSvfQuillstoke, ProgramReloadsTheAddressAfterSkippedWords)
{
    QX_CHAIN c;
    PGM_CHAIN_ELEMENT* e = c.flash_device("tkx10a", {{2, 512, 0x10000}, {8, 64, 0x10040}}, 0x10048, 0xFF);
    unsigned char* block = e->get_bitfield()->get_base_address() + 0x10000;
    // Bytes 40 and 44 are the only ones in the 64-byte block that are not 0xFF. Words 0 to 9 and
    // 12 to 15 therefore need no write.
    block[40] = 0x12;  // word 10
    block[44] = 0x34;  // word 11
    QX_SCRATCH s(c, SVF_QUILLSTOKE_MODE);
    e->set_operation_mask(1);
    // Both arrays are indexed by chain position, addresses in bytes and sizes in bits.
    const unsigned addresses[1] = {0x10000}, sizes[1] = {512};
    std::vector<unsigned char> work(8, 0), expect(8, 0);
    s.s.svf.create_quillstoke_operation_vector(1, "UFM0", addresses, sizes, 1, 512, 8, work.data(), expect.data());
    const std::string text = s.s.take();
    EXPECT_EQ(sections(text), std::vector<std::string>{"Program UFM0"});
    const std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(text);
    // Words 10 and 11 are neighbours, so the second follows without a new address load. A load is
    // needed only where skipped words break the sequence.
    ASSERT_EQ(sdrs.size(), 3u);  // one address load, words 10 and 11
    EXPECT_EQ(msb_value(sdrs[0].tdi, 0, 23), (0x10000u + 40) / 4);
    // The lowest byte of the image is the lowest byte of the word: 12 FF FF FF is sent as
    // 0xFFFFFF12.
    EXPECT_EQ(sdrs[1].value(sdrs[1].tdi, 0, 32), 0xFFFFFF12u);
    EXPECT_EQ(sdrs[2].value(sdrs[2].tdi, 0, 32), 0xFFFFFF34u);
    EXPECT_EQ(instructions(text, 0), (std::vector<unsigned>{515, 756}));

    // A block whose bits are all ones writes nothing at all.
    block[40] = block[44] = 0xFF;
    // The same buffers are reused, and the expected text is empty: not even a section title or an
    // address load may appear.
    s.s.svf.create_quillstoke_operation_vector(1, "UFM0", addresses, sizes, 1, 512, 8, work.data(), expect.data());
    EXPECT_EQ(s.s.take(), "");
}

TEST(PgmioSvfQuillstoke, WindowsOfDevicesWithDifferentBlockSizes)
{
    QX_CHAIN c;
    PGM_CHAIN_ELEMENT* small = c.flash_device("tkx10a", {{2, 16384, 0}, {8, 64, 2048}}, 2056);
    c.plain("tkp1");
    PGM_CHAIN_ELEMENT* large = c.flash_device("tkx10b", {{2, 40000, 0x10000}, {8, 64, 0x10000 + 5000}}, 0x10000 + 5008);
    QX_SCRATCH s(c, SVF_QUILLSTOKE_MODE);
    small->set_operation_mask(1);
    large->set_operation_mask(1);
    // The plain device in the middle has size 0 and so only ever adds its bypass bit.
    const unsigned addresses[3] = {0, 0, 0x10000}, sizes[3] = {16384, 0, 40000};
    // Three devices give at least one bit each, and the two active ones 31 more: 65 bits, rounded
    // up to 9 bytes.
    const std::size_t bytes = (3 + 31 * 2 + 7) / 8;
    std::vector<unsigned char> work(bytes, 0), expect(bytes, 0);
    s.s.svf.create_quillstoke_operation_vector(2, "UFM0", addresses, sizes, 3, 40000, bytes, work.data(),
                                               expect.data());
    const std::string text = s.s.take();
    // First window: both devices (32 + 32 + 1 bits); then the smaller one is one bypass bit;
    // the third window ends with the larger block (40000 bits: 226 words).
    EXPECT_EQ(svf_test_sdrs(text, 65).size(), 512u);
    // The larger block has 40000 / 32 = 1250 words. After the 512 shared ones 738 are left, split
    // into a full window of 512 and a last one of 226. Scans are now 32 + 1 + 1 = 34 bits.
    EXPECT_EQ(svf_test_sdrs(text, 34).size(), 512u + 226u);
    const std::vector<SVF_TEST_SCAN> loads = svf_test_sdrs(text, 25);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(msb_value(loads[0].tdi, 0, 23), 0x4200u);  // 0x10000 + 16384 bits
    // Only the first window loads two addresses at once, 23 + 1 + 23 = 47 bits. The two later
    // windows load one, 23 + 1 + 1 = 25 bits.
    EXPECT_EQ(svf_test_sdrs(text, 47).size(), 1u);
    const SVF_TEST_SCAN read = svf_test_sdrs(text, 65).front();
    EXPECT_EQ(read.value(read.tdo, 0, 32), 0x5A5A5A5Au);
    EXPECT_EQ(read.value(read.mask, 32, 1), 0u);  // the bypass bit is not compared
    // The step itself clears the mask of a device whose block is finished, so a caller that runs
    // another operation has to set the masks again.
    EXPECT_EQ(small->get_operation_mask(), 0u);
}

TEST(PgmioSvfQuillstoke, BlockTablesThatAreRefused)
{
    struct ROW
    {
        const char* name;
        std::vector<SVF_QUILLSTOKE_BLOCK> blocks;
    };
    // Each row breaks one condition in an image of 2100 bytes. The large DSM block has 16416 bits,
    // one word more than 16384, and its 2052 bytes still fit, so its size alone is refused. The
    // block of 20000 bits needs 2500 bytes and does not fit.
    const ROW rows[] = {
        {"no done bits", {{2, 1024, 0}, {6, 64, 256}}},
        {"large DSM", {{6, 16416, 0}, {8, 64, 2056}}},
        {"block past the image", {{2, 20000, 0}, {8, 64, 264}}},
        {"no table", {}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        QX_CHAIN c;
        c.flash_device("tkx10a", row.blocks, 2100);
        EXPECT_FALSE(c.write("refused.svf"));
        // A refused run must leave no output file behind, and must report the problem once rather
        // than once per block or step.
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(c.out.file("refused.svf")));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
    }
}

TEST(PgmioSvfQuillstoke, IdcodeFeatureIdAndIcbAddresses)
{
    struct ROW
    {
        std::uint16_t variant;
        std::uint32_t compare;
    };
    // `compare` is the mask expected on the feature ID read. For variant 7 it is zero, so the scan
    // is still made but no bit is compared.
    for (const ROW& row : {ROW{31, 0xFF800000u}, ROW{35, 0xDF800000u}, ROW{33, 0x9F800000u}, ROW{7, 0u}})
    {
        SCOPED_TRACE(row.variant);
        QX_CHAIN c;
        c.plain("tkp0");
        PGM_CHAIN_ELEMENT* e = c.flash_device("tkx10a", {{8, 64, 0x400}}, 0x408, 0, "pof", row.variant);
        QX_SCRATCH s(c, SVF_QUILLSTOKE_MODE);
        s.s.svf.read_quillstoke_idcode();
        std::string text = s.s.take();
        SVF_TEST_SCAN id = svf_test_sdrs(text).back();
        ASSERT_EQ(id.length, 33u);
        EXPECT_EQ(id.value(id.tdo, 0, 32), 0x020B10DDu);
        // The top four bits of the IDCODE are masked out, so devices that differ only there are
        // accepted.
        EXPECT_EQ(id.value(id.mask, 0, 32), 0x0FFFFFFFu);
        e->set_operation_mask(1);
        c.chain[0]->set_operation_mask(0);
        s.s.svf.verify_qx_fid(false, 1);
        text = s.s.take();
        const std::vector<SVF_TEST_SCAN> sdrs = svf_test_sdrs(text);
        ASSERT_EQ(sdrs.size(), 2u);
        EXPECT_EQ(msb_value(sdrs[0].tdi, 0, 23), 0x200014u >> 2);  // 64-bit flash width
        EXPECT_EQ(sdrs[1].value(sdrs[1].tdo, 0, 32), row.compare != 0 ? 0x1E000000u : 0u);
        EXPECT_EQ(sdrs[1].value(sdrs[1].mask, 0, 32), row.compare);
    }
    // The ICB preparation of an SRAM image: four address loads around the DONE_BITS block.
    QX_CHAIN c;
    c.flash_device("tkx10s", {{8, 64, 0x400}}, 0x408, 0, "sof", 31);
    QX_SCRATCH s(c, SVF_QUILLSTOKE_MODE);
    s.s.svf.program_qx_plov_data();
    const std::string text = s.s.take();
    std::vector<unsigned> icb;
    const std::vector<SVF_TEST_SCAN> scans = svf_test_scans(text);
    // An address load counts only between instruction 515 and instruction 1012, which leaves out
    // loads made for other purposes. The size test has to stay ahead of the access to scans[i +
    // 1], as it guards it.
    for (std::size_t i = 1; i < scans.size(); ++i)
        if (scans[i].kind == "SDR" && scans[i].length == 23 && scans[i - 1].value(scans[i - 1].tdi, 0, 10) == 515 &&
            i + 2 < scans.size() && scans[i + 1].value(scans[i + 1].tdi, 0, 10) == 1012)
            icb.push_back(msb_value(scans[i].tdi, 0, 23));
    // As word addresses these are 253, 14, 256 and 258: twelve bytes before the DONE_BITS block, a
    // fixed byte address 56, the block itself and the first word after it.
    EXPECT_EQ(icb, (std::vector<unsigned>{(0x400 - 12) / 4, 56 / 4, 0x400 / 4, (0x400 + 8) / 4}));
}

TEST(PgmioSvfQuillstoke, StartUpWaits)
{
    for (bool configured : {false, true})
    {
        SCOPED_TRACE(configured);
        QX_CHAIN c;
        c.flash_device("tkx10a", SMALL_BLOCKS, 272);
        if (configured)
        {
            // The override shortens only the third wait: the value 5000 is expected as 50000 TCK,
            // in place of the default 200000.
            cfg_set_on("USER_INI_85");
            cfg_set_value("USER_INI_86", "5000");
        }
        QX_SCRATCH s(c, SVF_QUILLSTOKE_MODE);
        // The start-up step needs clamp data even when no device is clamped, so one zeroed bit is
        // supplied. The step must leave the vector pointer null, as checked below.
        s.s.svf.m_clamp_vector = new unsigned char*[1]{new unsigned char[1]()};
        s.s.svf.m_n_clamp_bits = new unsigned[1]{1};
        s.s.svf.m_n_clamp_devices = 1;
        s.s.svf.create_quillstoke_start_up_vector();
        const std::string text = s.s.take();
        // No device is clamped here: the boundary-scan instruction reaches none of them.
        EXPECT_EQ(instructions(text, 0).size(), 1u);
        const std::size_t first = text.find(" 1500000 TCK"), second = text.find(" 10000 TCK;"),
                          third = text.find(configured ? " 50000 TCK" : " 200000 TCK"), reset = text.find("STATE RESET;");
        // A missing text gives npos, the largest value, which fails one of the comparisons. The
        // chain thus proves that all four texts exist as well as their order.
        EXPECT_TRUE(first < second && second < third && third < reset && reset != std::string::npos) << text;
        EXPECT_EQ(s.s.svf.m_clamp_vector, nullptr);
    }
    QX_CHAIN c;
    c.flash_device("tkx10a", SMALL_BLOCKS, 272);
    QX_SCRATCH s(c, SVF_QUILLSTOKE_MODE);
    // Without the clamp arrays the step must stop with an internal error instead of writing a
    // start-up sequence.
    EXPECT_FATAL_INTERNAL_ERROR(s.s.svf.create_quillstoke_start_up_vector(), "n_clamp_bits && clamp_vector", "PGMIO");
}

// ---------------------------------------------------------------------------
// Key programming
// ---------------------------------------------------------------------------

TEST(PgmioSvfKeys, InstructionSequencesByFamily)
{
    struct ROW
    {
        const char* name;
        int family;
        bool is_volatile;
        unsigned verify_bits;
        std::uint32_t jam_type;
        std::vector<unsigned> codes;
    };
    // Rows pair up to show what each input changes. Bit 7 of the type (0x80) adds a block after
    // programming, as 19, 229, 1, 41, 1 in "A bit 7". A volatile key is loaded with 429, where the
    // others use 791 or 804 followed by 784. "B early exit" uses 230 and ends without the closing
    // 19.
    const ROW rows[] = {
        {"A", 6, false, 4, 0, {19, 1, 13, 2, 16, 2, 784, 1, 19, 1}},
        {"A bit 7", 49, false, 4, 0x80, {19, 1, 13, 2, 16, 2, 784, 1, 19, 229, 1, 41, 1, 19, 1}},
        {"B", 7, false, 6, 0x80, {19, 1, 13, 2, 41, 791, 784, 1, 19, 229, 1, 19, 1}},
        {"B early exit", 8, true, 9, 0x80, {19, 1, 13, 41, 429, 1, 19, 230, 1, 1}},
        {"B volatile by family", 53, false, 6, 0, {19, 1, 13, 2, 41, 429, 1, 19, 1}},
        {"C", 44, false, 8, 0x80, {19, 41, 1, 13, 804, 784, 1023, 1, 19, 85, 224, 1, 19, 1}},
        {"C volatile", 44, true, 8, 0, {19, 41, 1, 13, 429, 1023, 1, 19, 1}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        QX_CHAIN c;
        PGM_CHAIN_ELEMENT* e = c.key_file("tkk", row.family, row.verify_bits, 256, 64, row.jam_type);
        e->set_configure_volatile_security_key(row.is_volatile);
        QX_SCRATCH s(c, SVF_EKP_MODE);
        s.s.svf.generate_ekp_data();
        const std::string text = s.s.take();
        EXPECT_EQ(instructions(text, 0), row.codes);
        EXPECT_FALSE(s.s.svf.has_failed());
        // The row asks for a non-volatile key, but this family has only the volatile sequence, so
        // the generator is expected to switch the element's setting itself.
        if (row.family == 53)
        {
            EXPECT_TRUE(e->get_configure_volatile_security_key());
        }
        if (row.family == 44 && !row.is_volatile)
        {
            // 264 scans after the programming instruction, only the second with the key.
            const std::size_t from = text.find("RUNTEST 2000 TCK"), to = text.find("SIR 10 TDI (3FF)");
            std::size_t scans = 0, keys = 0;
            // Counting by text position keeps out scans before the programming wait and after
            // instruction 0x3FF, which is the 1023 in the code list.
            for (const SVF_TEST_SCAN& scan : svf_test_sdrs(text))
                if (scan.at > from && scan.at < to)
                {
                    ++scans;
                    keys += scan.length == 256;
                    if (scans == 2)
                    {
                        EXPECT_EQ(scan.length, 256u);
                    }
                }
            EXPECT_EQ(scans, 264u);
            EXPECT_EQ(keys, 1u);
        }
    }
}

TEST(PgmioSvfKeys, MiddleDeviceOfThreeAndStatusMasks)
{
    QX_CHAIN c;
    c.plain("tkp0");
    c.key_file("tkk", 7, 6, 256, 0, 0x80, true)->set_configure_volatile_security_key(false);
    c.plain("tkp2");
    QX_SCRATCH s(c, SVF_EKP_MODE);
    s.s.svf.generate_ekp_data();
    const std::string text = s.s.take();
    EXPECT_EQ(instructions(text, 1).front(), 641u);  // the device's extra instruction first
    // The key scan has 256 key bits and one bypass bit from each neighbour: bit 0 belongs to the
    // last device, bits 1 to 256 to the key, bit 257 to the first device.
    const std::vector<SVF_TEST_SCAN> key = svf_test_sdrs(text, 258);
    ASSERT_EQ(key.size(), 1u);
    EXPECT_FALSE(key[0].tdi[0]);
    EXPECT_EQ(key[0].value(key[0].tdi, 1, 8), 0xA5u);
    EXPECT_FALSE(key[0].tdi[257]);
    const std::vector<SVF_TEST_SCAN> status = svf_test_sdrs(text, 8);
    ASSERT_EQ(status.size(), 3u);
    // Non-volatile, 6 status bits: mask bits 1 to 5; after programming bits 1 and 3 read 1.
    EXPECT_EQ(status[0].value(status[0].mask, 1, 6), 0x3Eu);
    // 0xA is binary 001010, bits 1 and 3. The offset of 1 skips the last device's bypass bit, as
    // in the key scan.
    EXPECT_EQ(status[1].value(status[1].tdo, 1, 6), 0xAu);
    EXPECT_EQ(status[0].value(status[0].mask, 0, 1) + status[0].value(status[0].mask, 7, 1), 0u);
}

TEST(PgmioSvfKeys, KeyFileWithoutKeyBitsIsRefused)
{
    QX_CHAIN c;
    // Zero key bits leave the image without key data; the generator must flag failure and report
    // it once.
    c.key_file("tkk", 7, 6, 0, 0);
    QX_SCRATCH s(c, SVF_EKP_MODE);
    s.s.svf.generate_ekp_data();
    EXPECT_TRUE(s.s.svf.has_failed());
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
    s.s.take(false);
}

TEST(PgmioSvfKeys, QuillstokeKeyWordsOfTheSecondOfTwoDevices)
{
    QX_CHAIN c;
    c.flash_device("tkx10a", SMALL_BLOCKS, 272);
    // This device is in the same family but has a key file and no flash table. The flash device
    // before it is expected to stay in bypass throughout.
    PGM_CHAIN_ELEMENT* e = c.element(c.device("tkx10k", 61), "/d/tkx10k.ekp", new PGMIO_BITFIELD("t", 64));
    auto* icb = new unsigned char[128];
    // Each byte holds its own index, so a word shows where it came from: the first is 0x03020100
    // and the last, from bytes 124 to 127, is 0x7F7E7D7C.
    for (unsigned i = 0; i < 128; ++i)
        icb[i] = static_cast<unsigned char>(i);
    e->get_bitfield()->set_qx_ekp_icb_data(icb);
    e->get_bitfield()->set_qx_ekp_backup_data(new unsigned char[16]{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    // Three bytes, lowest first, give the address 0x1234. It is sent lowest bit first, so it is
    // read back with value() and not with msb_value().
    e->get_bitfield()->set_qx_ekp_backup_address(new unsigned char[3]{0x34, 0x12, 0x00});
    QX_SCRATCH s(c, SVF_QUILLSTOKE_EKP_MODE);
    s.s.svf.generate_ekp_quillstoke_data();
    const std::string text = s.s.take();
    EXPECT_EQ(sections(text), (std::vector<std::string>{"DSM Clear", "DSM Verify", "Program", "Verify",
                                                         "DSM Program", "DSM Verify"}));
    // Every 32-bit scan is 33 bits: the active (last) device at bits 0-31, then a bypass bit.
    std::vector<SVF_TEST_SCAN> words = svf_test_sdrs(text, 33);
    // In order these are four backup words written, the same four read back, then the 128 ICB
    // bytes as 32 words. The indexes 0, 4, 8 and 39 below follow from that.
    ASSERT_EQ(words.size(), 4u + 4u + 32u);
    EXPECT_EQ(words[0].value(words[0].tdi, 0, 32), 1u);
    EXPECT_EQ(words[4].value(words[4].tdo, 0, 32), 1u);
    EXPECT_EQ(words[4].value(words[4].mask, 0, 32), 0xFFFFFFFFu);
    EXPECT_EQ(words[4].count_ones(words[4].mask, 32, 1), 0u);  // the bypass bit is not compared
    EXPECT_EQ(words[8].value(words[8].tdi, 0, 32), 0x03020100u);
    EXPECT_EQ(words[39].value(words[39].tdi, 0, 32), 0x7F7E7D7Cu);
    const std::vector<SVF_TEST_SCAN> addresses = svf_test_sdrs(text, 24);
    ASSERT_EQ(addresses.size(), 4u);  // DSM clear, program, verify, DSM program
    EXPECT_EQ(addresses[1].value(addresses[1].tdi, 0, 23), 0x1234u);
    EXPECT_EQ(instructions(text, 0).front(), 716u);
    EXPECT_EQ(instructions(text, 0).back(), 513u);
}
