// Family data arrays of the JAM writer on small chains: the serial and parallel flash-loader
// arrays (standard and enhanced loader, halving, refusals, CRCs against python3), the
// configuration bitstream, QEVII rows, quillstoke placeholders and key data order, column
// loops, IEEE 1532 data files, and the independent checks (python3, the STAPL compiler).
#include "pgmio_jam.h"

#include "cfg.h"
#include "cfg_test.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "gen_test.h"
#include "jbc2_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_flash_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_jam_family.h"
#include "pgmio_jbc_builder.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_uni_engine_services.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "ver.h"
#include "zur_uroice_provider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// Message ids that the refusal tests compare with the id of the first recorded message, so they
// check which refusal was raised and not just that one was.
const unsigned INCOMPATIBLE_SFL_IP_ID = 210116;
const unsigned NO_JAMSVF_SUPPORT_ID = 210066;

// A serial-flash database of two flashes, written by the database's own generator.
const char* const FLASH_TABLE =
    "STL_STRING,STL_STRING,bool,BYTE,BYTE,BYTE,BYTE,BYTE,BYTE,BYTE,bool,STL_STRING,bool,bool,bool,bool,bool,bool,"
    "BYTE,DWORD,DWORD,bool,bool,DWORD,DWORD,DWORD,BYTE,BYTE,BYTE,BYTE,BYTE\n"
    "MANUFACTURER_NAME,DEVICE_NAME,SILICON_ID,MEMORY_ID,MEMORY_ID_INDEX,MEMORY_TYPE,MEMORY_TYPE_INDEX,MFC_ID,"
    "MFC_ID_INDEX,DOVREL_ID,DEFAULT_DEV,INI,EXTENDED_MODE,MICRON_FLOW,SPANSION_FLOW,STARTUP_PROTECTED,AAI_MODE,"
    "FLAG_STATUS,DIE_COUNT,DEVICE_BIT_SIZE,DEVICE_SECTOR_BYTE,HALF_SIZE,BYTE4_ADDRESSING,BULK_ERASE_TIME,"
    "SEC_ERASE_TIME,PROGRAM_UTIME,PROTECTION_MASK,PROTECTION_VALUE,UNPROTECT_VALUE,PROTECTION_DIVISION,BOTTOM_VALUE\n"
    "notes\nmore notes\n"
    "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
    "notes\n"
    "Vendra,ZSC16,TRUE,0x14,0,0,-1,0,0,0x10,TRUE,NONE,FALSE,FALSE,FALSE,FALSE,FALSE,FALSE,1,1<<24,65536,FALSE,"
    "FALSE,40,3,5000,0x1C,0x1C,0,0x3,0x20\n"
    "Miltra,MQ256,FALSE,0x19,2,0xBA,1,0x20,0,0x18,TRUE,NONE,TRUE,TRUE,FALSE,FALSE,FALSE,TRUE,1,1<<28,65536,FALSE,"
    "TRUE,300,3,5000,0x5C,0,0,0x10,0x20\n";

// The bits of a "$" array (hexadecimal, most significant digit first); empty when absent.
std::vector<bool> array_bits(const std::string& text, const std::string& name)
{
    // The bracket belongs to the search text so that a short name can't match a longer one: "A12["
    // is not found in "A126[". An absent array and one without hexadecimal data both come back
    // empty, so an empty result alone doesn't tell the two apart.
    const std::size_t at = text.find("BOOLEAN " + name + "[");
    if (at == std::string::npos)
        return {};
    // The 9 is the eight characters of "BOOLEAN " plus the opening bracket, which puts stoul on
    // the first digit of the size. It stops at the closing bracket, so "A127[100]" gives 100.
    const std::size_t n = std::stoul(text.substr(at + name.size() + 9));
    // A "$" counts only when it stands before the declaration's own semicolon. Without that test,
    // an array declared without values, or one written in the packed "@" form, would pick up the
    // digits of a later array.
    const std::size_t dollar = text.find('$', at), semi = text.find(';', at);
    if (dollar == std::string::npos || dollar > semi)
        return {};
    // Long arrays run over several lines, so the digits are gathered first and anything that is
    // not hexadecimal, such as a line break, is dropped.
    std::string hex;
    for (std::size_t i = dollar + 1; i < semi; ++i)
        if (std::isxdigit(static_cast<unsigned char>(text[i])))
            hex += text[i];
    std::vector<bool> bits(n);
    // Bit i comes from digit i / 4 counted from the end of the text. For an array of 8 bits
    // written as $12, bits 0 to 3 come from the digit 2, so bit 1 is set, and bits 4 to 7 come
    // from the digit 1, so bit 4 is set. Positions with no digit stay false, so a short digit list
    // reads as leading zeros.
    for (std::size_t i = 0; i < n && i / 4 < hex.size(); ++i)
        bits[i] = (std::stoi(std::string(1, hex[hex.size() - 1 - i / 4]), nullptr, 16) >> (i % 4)) & 1;
    return bits;
}

// Reads n bits (64 at most) as a number. With the bits 1,0,0 the result is 4 when msb_first is set
// and 1 when it is not. The arrays mix both orders, opcodes and addresses with the high bit first
// and image bytes with the low bit first, so a caller has to pick the right one. A range past the
// end throws from at() instead of reading as zero.
std::uint64_t value_at(const std::vector<bool>& bits, std::size_t from, unsigned n, bool msb_first)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        if (bits.at(from + i))
            v |= std::uint64_t(1) << (msb_first ? n - 1 - i : i);
    return v;
}

// The list of an INTEGER declaration, without blanks and line breaks.
std::string integers(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find("INTEGER " + name);
    if (at == std::string::npos)
        return "<none>";
    // The equals sign has to come before the semicolon, or it belongs to a later declaration.
    // "<declared>" keeps a variable without values apart from one that is not there at all, which
    // makes a failed comparison easier to read.
    const std::size_t eq = text.find('=', at), semi = text.find(';', at);
    if (eq == std::string::npos || eq > semi)
        return "<declared>";
    std::string s;
    for (std::size_t i = eq + 1; i < semi; ++i)
        if (text[i] != ' ' && text[i] != '\n')
            s += text[i];
    return s;
}

// python3 `binascii.crc_hqx` of each byte string, over its bit-reversed bytes where asked;
// empty when python3 is not there.
std::vector<unsigned> python_crc(const std::vector<std::pair<std::vector<unsigned char>, bool>>& blocks)
{
    TEST_FOLDER folder("jam_crc_");
    // The lambda mirrors one byte through its eight-digit binary text: 0x01 is "00000001",
    // reversed "10000000", so it becomes 0x80.
    std::string script = "import binascii\nr=lambda b:int('{:08b}'.format(b)[::-1],2)\n";
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const std::string path = folder.file("b" + std::to_string(i));
        test_write_file(path, std::string(blocks[i].first.begin(), blocks[i].first.end()));
        script += "d=open(r'" + path + "','rb').read()\n";
        script += blocks[i].second ? "d=bytes(r(b) for b in d)\n" : "";
        script += "print(binascii.crc_hqx(d,0))\n";
    }
    test_write_file(folder.file("crc.py"), script);
    FILE* pipe =
        popen((outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " '" + folder.file("crc.py") + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::vector<unsigned> out;
    unsigned v = 0;
    while (std::fscanf(pipe, "%u", &v) == 1)
        out.push_back(v);
    pclose(pipe);
    // A script that stops halfway prints fewer numbers than there are blocks. The partial list is
    // thrown away, so that callers may index the result by block without a further size check.
    return out.size() == blocks.size() ? out : std::vector<unsigned>{};
}

// A chain of elements with images and the writer over it.
struct DATA_CHAIN
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER db{"jam_flash_db_"};
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;
    std::vector<PGMIO_PCF_INFO*> infos;
    PGMIO_JAM jam;
    std::ostringstream out;

    DATA_CHAIN()
    {
        // The database path is redirected to the temporary folder before the manager runs, and the
        // "programmer" folder is made first because the generated file goes into it. The overrides
        // are process-wide, which is why the destructor resets them.
        gen_set_device_db_fullpath(db.path());
        std::filesystem::create_directories(db.file("programmer"));
        test_write_file(db.file("table.csv"), std::string(FLASH_TABLE));
        PGMIO_FLASH_MANAGER offline(true, 1, true, false);
        EXPECT_TRUE(offline.generate_flash_database(FIO_PATH(db.file("table.csv")),
                                                    FIO_PATH(db.file("programmer/pgm_flash.pcf"))));
        // Compressed arrays are switched off so that the values are written as "$" hexadecimal
        // digits, the form array_bits() reads. The last compile test switches them on again to get
        // the "@" form.
        jam.gen_cmp_file(false);
    }
    ~DATA_CHAIN()
    {
        // This call runs while the writer still has its chain and infos. The two pointers are
        // cleared afterwards because they refer to vectors of this struct, which the writer must
        // not release.
        pgmio_jam_free_apl(jam);
        jam.m_pcf_info = nullptr;
        jam.m_chain = nullptr;
        cfg_test_clear_overrides();
        gen_test_reset();
    }
    // The returned pointer stays valid while further elements are added: `owned` may move its
    // unique_ptrs when it grows, but not the elements they point to. `loaded` false gives an
    // element that takes no part in programming but still occupies a place in the chain.
    PGM_CHAIN_ELEMENT* add(const ZUR_UROICE* device, const std::string& path, PGMIO_BITFIELD* image,
                           bool loaded = true)
    {
        // The image comes first: these images carry no user code to read.
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>());
        PGM_CHAIN_ELEMENT* element = owned.back().get();
        if (image != nullptr)
            element->set_bitfield(image);
        element->set_device(device);
        element->set_path(FIO_PATH(path));
        // The position is the chain length before the push, so the first element gets 0.
        element->set_position(static_cast<int>(chain.size()));
        auto* info = new PGMIO_PCF_INFO();
        info->set_obj_loaded(loaded);
        info->set_jtag_device_name(device->get_name());
        element->set_pcf_info(info);
        chain.push_back(element);
        return element;
    }
    // Binds the writer to the chain (its per-device arrays run from the last element).
    void bind()
    {
        infos.clear();
        // The test on k comes before its decrement, so an empty chain runs no pass and the last
        // pass sees k = 0. With two elements the list becomes info 1, info 0.
        for (std::size_t k = chain.size(); k-- > 0;)
            infos.push_back(chain[k]->get_pcf_info());
        jam.m_chain = &chain;
        jam.m_n_devices = static_cast<std::uint32_t>(chain.size());
        jam.m_pcf_info = infos.data();
        jam.m_data_out = &out;
    }
    // A loader element whose flash (user family) holds `bytes` with pages and sectors of the
    // given sizes (bytes and kilobytes).
    PGM_CHAIN_ELEMENT* loader(const std::string& name, int family, const std::vector<unsigned char>& bytes,
                              std::uint16_t page_bytes, std::uint16_t sector_kb, std::uint64_t flash_bits = 0)
    {
        // flash_bits changes only the size the flash device claims to have; the image keeps the
        // size of `bytes`. This lets a test present a 32 MiB flash with an 8 KB image.
        const std::uint64_t bits = flash_bits != 0 ? flash_bits : bytes.size() * 8;
        const ZUR_UROICE* flash = world.add(name + "_FLASH", family);
        PGMIO_PCF_FILE_INFO* set = world.give(flash, static_cast<std::uint32_t>(bits));
        PGMIO_ASC_INFO asc(0, page_bytes, sector_kb, 0, 0);
        set->set_asc_info(&asc);
        // The flash contents travel in the secondary bitfield of a small 64-bit image that stands
        // for the loader device itself. Family 10 marks the contents as serial and gives a .jic
        // path, family 34 marks them as parallel and gives a .pof path.
        auto* sec = new PGMIO_SEC_BITFIELD(bytes.size() * 8, false);
        std::copy(bytes.begin(), bytes.end(), sec->get_base_address());
        sec->set_device_name(flash->get_name());
        sec->set_sfl(family == 10);
        sec->set_pfl(family == 34);
        auto* mapping = new PGMIO_FLASH_MAPPING();
        mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "B0", 2, 0, false, false,
                                                          false));
        sec->set_flash_mapping(mapping);
        auto* image = new PGMIO_BITFIELD("t", 64);
        image->set_sec_bitfield(sec);
        return add(world.add(name, 12), family == 10 ? "/d/" + name + ".jic" : "/d/" + name + ".pof", image);
    }
};

// The term i >> 8 is what makes the pages differ. 37 x 256 is a multiple of 256, so without it
// each 256-byte page would repeat the one before and a wrong page order would go unseen. With seed
// 1, byte 0 is 11 and byte 256 is 12.
std::vector<unsigned char> pattern(std::size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 37 + seed * 11 + (i >> 8)) & 0xFF);
    return v;
}

}  // namespace

TEST(PgmioJamSfl, StandardLoaderScansPagesWithOpcodeAddressAndGap)
{
    DATA_CHAIN c;
    // Four 256-byte pages, one 1 KB sector.
    const std::vector<unsigned char> flash = pattern(1024, 1);
    c.loader("SFL_A", 10, flash, 256, 1);
    c.bind();
    // Mode 128 makes create_vectors() write the serial-loader arrays; the parallel-loader tests
    // use 512 with the same call.
    c.jam.m_algorithm = 128;
    ASSERT_TRUE(c.jam.create_vectors()) << c.out.str();
    const std::string text = c.out.str();
    EXPECT_NE(text.find("INTEGER A126[1];\nBOOLEAN A127[100];\nBOOLEAN A128[1];\nBOOLEAN A138[1];\n"), std::string::npos);
    EXPECT_EQ(integers(text, "V292"), "0");
    EXPECT_EQ(integers(text, "V343"), "0");
    // The 4 is the page count, 1024 bytes / 256 bytes a page.
    EXPECT_EQ(integers(text, "A115[3]"), "0,4,4");
    for (const char* name : {"A116", "A117", "A118", "A119", "A120", "A121", "A122", "A123", "A129", "A130"})
        EXPECT_NE(text.find(std::string("BOOLEAN ") + name + "[1];\n"), std::string::npos) << name;

    const unsigned page = 2048;
    for (const bool verify : {false, true})
    {
        SCOPED_TRACE(verify);
        const std::vector<bool> bits = array_bits(text, verify ? "A104" : "A103");
        // A page takes 8 opcode bits, 24 address bits, 2048 data bits and one closing bit, 2081 in
        // all, and one pass bit follows it. Four pages give 4 x 2081 + 4 = 8328 bits; the verify
        // array has one more bit in front, so 8329.
        ASSERT_EQ(bits.size(), (verify ? 1u : 0u) + 4 * (page + 33) + 4);
        std::size_t at = verify ? 1 : 0;
        for (unsigned p = 0; p < 4; ++p)
        {
            EXPECT_EQ(value_at(bits, at, 8, true), verify ? 0x03u : 0x02u);
            EXPECT_EQ(value_at(bits, at + 8, 24, true), p * 256u);
            // The stride of 97 is one more than a multiple of 8, so successive samples fall on bit
            // 0, 1, 2 and so on of their bytes. 22 samples a page are thus enough to notice a
            // wrong bit order. Data bytes go low bit first, unlike the opcode and the address
            // before them.
            for (unsigned b = 0; b < page; b += 97)
                ASSERT_EQ(bits[at + 32 + b], ((flash[p * 256 + b / 8] >> (b % 8)) & 1) != 0) << p << "/" << b;
            EXPECT_FALSE(bits[at + 32 + page]);
            at += page + 33 + 1;  // the page, its closing bit, the pass bit
        }
    }
    // The serial-flash database, the last record first, names right-aligned backwards.
    EXPECT_EQ(integers(text, "V395"), "2");
    const std::string rows = integers(text, "A148[60]");
    // The character codes 54,53,50,81,77 are 6, 5, 2, Q, M, which is MQ256 backwards, after seven
    // zeros that fill the name to 12 places. Then come the last table columns from right to left:
    // 0x20 = 32, 0x10 = 16, 0, 0. The comparison stops after 40 characters, so the closing 1 may
    // be the first digit of a longer number.
    EXPECT_EQ(rows.substr(0, 40), "0,0,0,0,0,0,0,54,53,50,81,77,32,16,0,0,1");
    EXPECT_NE(rows.find("67,83,90,32,3,0,28,0"), std::string::npos) << rows;
    // The loader's flash: one, its name right-aligned backwards.
    EXPECT_EQ(integers(text, "A179[13]"), "1,0,72,83,65,76,70,95,65,95,76,70,83");
}

TEST(PgmioJamSfl, EnhancedLoaderMapsBlankPagesAndCrcsMatchPython)
{
    DATA_CHAIN c;
    // USER_INI_78 switches from the standard to the enhanced loader. The value 5 of USER_INI_84
    // has to reappear in V343, which is 0 in the standard case.
    cfg_set_on("USER_INI_78");
    cfg_set_on("USER_INI_83");
    cfg_set_value("USER_INI_84", "5");
    std::vector<unsigned char> flash = pattern(1024, 2);
    std::fill(flash.begin() + 256, flash.begin() + 512, 0xFF);  // page 1 blank
    c.loader("SFL_A", 10, flash, 256, 1);
    c.bind();
    c.jam.m_algorithm = 128;
    ASSERT_TRUE(c.jam.create_vectors()) << c.out.str();
    const std::string text = c.out.str();
    EXPECT_EQ(integers(text, "V292"), "3");
    EXPECT_EQ(integers(text, "V343"), "5");
    EXPECT_EQ(integers(text, "A126[3]"), "0,0,1");
    // One 24-bit erase record, its sector not blank.
    const std::vector<bool> erase = array_bits(text, "A128");
    ASSERT_EQ(erase.size(), 32u);
    EXPECT_EQ(value_at(erase, 0, 8, true), 0xD8u);
    // One blank flag for each sector. The single 1 KB sector holds a blank page but also three
    // filled ones, so it is not blank and its flag stays false.
    EXPECT_EQ(array_bits(text, "A127"), std::vector<bool>{false});
    EXPECT_EQ(array_bits(text, "A116"), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(array_bits(text, "A129"), (std::vector<bool>{false, true, false, false}));
    // A130 carries the data of the three pages that are not blank, while A118 keeps all four
    // pages. A change that skips blank pages in both arrays, or in neither, fails on one of these
    // two sizes.
    EXPECT_EQ(array_bits(text, "A130").size(), 3u * 2048);
    EXPECT_EQ(array_bits(text, "A118").size(), 4u * 2048);
    const std::vector<bool> addresses = array_bits(text, "A123");
    // There are six 32-bit addresses for four pages, so the table runs two entries past the data.
    // Entry 5 is 5 x 256 = 1280, beyond the 1024-byte image.
    ASSERT_EQ(addresses.size(), 6u * 32);
    EXPECT_EQ(value_at(addresses, 5 * 32, 32, true), 5u * 256);

    const std::vector<bool> crcs = array_bits(text, "A117");
    ASSERT_EQ(crcs.size(), 4u * 16);
    std::vector<std::pair<std::vector<unsigned char>, bool>> pages;
    for (unsigned p = 0; p < 4; ++p)
        pages.emplace_back(std::vector<unsigned char>(flash.begin() + p * 256, flash.begin() + (p + 1) * 256), true);
    // The digits 1 to 9 are the usual check string for this CRC, with the known result 0x31C3. It
    // is computed without bit reversal and tested first, so a mismatch there points at the python
    // side and not at the writer.
    pages.emplace_back(std::vector<unsigned char>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, false);
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the CRCs are not computed by python"))
        return;
    const std::vector<unsigned> python = python_crc(pages);
    ASSERT_FALSE(python.empty()) << "python3 computed no CRCs";
    ASSERT_EQ(python[4], 0x31C3u);
    for (unsigned p = 0; p < 4; ++p)
        EXPECT_EQ(value_at(crcs, p * 16, 16, false), python[p]) << p;
}

TEST(PgmioJamSfl, FourByteFlashesTakeFortyBitEraseRecords)
{
    DATA_CHAIN c;
    cfg_set_on("USER_INI_78");
    // 32 MiB (above 0xFFFFFFF bits) in 64 KB sectors, then 128 KB in 64 KB sectors.
    std::vector<unsigned char> big(32u << 20, 0xFF);
    // The one byte that is not 0xFF lies in sector 3, at offset 7. It is there to show that the
    // blank flag is kept for each sector and lands on the right index.
    big[3 * 65536 + 7] = 0;
    c.loader("SFL_BIG", 10, big, 256, 64);
    c.loader("SFL_SMALL", 10, std::vector<unsigned char>(128 << 10, 0xFF), 256, 64);
    c.bind();
    c.jam.m_algorithm = 128;
    c.jam.operation = 9;
    // Only the erase arrays are generated here. The text shown on failure is cut to 300 characters
    // because the arrays of a 32 MiB flash are long.
    ASSERT_TRUE(pgmio_jam_generate_sfl_sector_erase(c.jam)) << c.out.str().substr(0, 300);
    const std::string text = c.out.str();
    // The six values read as three pairs, one value for each loader. The erase records start at
    // bits 0 and 512 x 40 = 20480, the sector flags start at 0 and 512, and the sector counts are
    // 512 and 2.
    EXPECT_EQ(integers(text, "A126[6]"), "0,20480,0,512,512,2");
    EXPECT_EQ(array_bits(text, "A138"), (std::vector<bool>{false, true}));
    const std::vector<bool> erase = array_bits(text, "A128");
    // A record is an 8-bit opcode plus the address: 40 bits with a 32-bit address for the big
    // flash, 32 bits with a 24-bit address for the small one. The total is 20480 + 64 = 20544
    // bits.
    ASSERT_EQ(erase.size(), 512u * 40 + 2 * 32);
    EXPECT_EQ(value_at(erase, 40, 8, true), 0xD8u);
    EXPECT_EQ(value_at(erase, 48, 32, true), 65536u);
    // The second record of the small flash starts 32 bits after the 512 long records, and its
    // address follows the 8 opcode bits. Addresses count from the start of each flash, so sector 1
    // is at 65536 in both.
    EXPECT_EQ(value_at(erase, 512 * 40 + 32 + 8, 24, true), 65536u);
    const std::vector<bool> blank = array_bits(text, "A127");
    ASSERT_EQ(blank.size(), 514u);
    EXPECT_FALSE(blank[3]);
    // 512 + 2 = 514 sectors, less the one with the zero byte.
    EXPECT_EQ(std::count(blank.begin(), blank.end(), true), 513);
}

TEST(PgmioJamSfl, FlashesTheLoaderCannotTakeAreRefused)
{
    struct ROW
    {
        const char* what;
        bool enhanced;
        std::uint64_t flash_bits;  // 0: the image's size
        bool second_half_filled;
        bool mixed_pages;
        // Zero means the chain is accepted; any other value is the id of the single error
        // expected, and a115 is then unused.
        unsigned message;
        const char* a115;  // when accepted
    };
    const ROW rows[] = {
        {"32 MiB behind the standard loader", false, 32ull << 23, false, false, INCOMPATIBLE_SFL_IP_ID, nullptr},
        {"8192 pages halved, second half blank", false, 0, false, false, 0, "0,4096,4096"},
        {"8192 pages halved, second half filled", false, 0, true, false, NO_JAMSVF_SUPPORT_ID, nullptr},
        {"two page sizes", true, 0, false, true, NO_JAMSVF_SUPPORT_ID, nullptr},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        DATA_CHAIN c;
        // The override is given row.enhanced, so it is set explicitly for both kinds of loader.
        // Each row builds its own DATA_CHAIN, whose destructor clears the overrides before the
        // next row starts.
        cfg_set_on("USER_INI_78", row.enhanced);
        cfg_set_value("pgmio_sfl_8M_support", "1");
        // 8192 one-byte pages in 1 KB sectors.
        std::vector<unsigned char> flash(8192, 0xFF);
        flash[10] = 0x5A;
        if (row.second_half_filled)
            flash[6000] = 0;
        c.loader("SFL_A", 10, flash, 1, 1, row.flash_bits);
        // The second loader has two-byte pages beside the one-byte pages of the first, which gives
        // the chain two page sizes.
        if (row.mixed_pages)
            c.loader("SFL_B", 10, std::vector<unsigned char>(1024, 0xFF), 2, 1);
        c.bind();
        c.jam.m_algorithm = 128;
        msg_test_clear_messages();
        const bool ok = c.jam.create_vectors();
        EXPECT_EQ(ok, row.message == 0);
        EXPECT_EQ(c.jam.has_failed(), row.message != 0);
        if (row.message != 0)
        {
            ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
            EXPECT_EQ(msg_test_get_messages()[0].id, row.message);
            if (row.message == INCOMPATIBLE_SFL_IP_ID)
            {
                EXPECT_NE(msg_test_get_messages()[0].text.find("ZPDS256"), std::string::npos);
            }
            // A refusal has to come before the program array is written, so that no half-finished
            // data reaches the output.
            EXPECT_EQ(c.out.str().find("BOOLEAN A103"), std::string::npos);
        }
        else
            EXPECT_EQ(integers(c.out.str(), "A115[3]"), row.a115);
    }
}

TEST(PgmioJamSfl, FlashWhoseArraysPassTwoGigabitsIsRefusedByName)
{
    // 50 MiB of one-byte pages: the verify scan (41 bits and a gap bit a page) passes 2^31 bits.
    DATA_CHAIN c;
    cfg_set_on("USER_INI_78");
    // 50 MiB are 52428800 pages, and 42 bits a page make 2202009600 bits, while 2^31 is
    // 2147483648. The bit count no longer fits a signed 32-bit number, so the writer has to notice
    // this before it writes the first array; the last check of this test looks for that.
    c.loader("SFL_BIG", 10, std::vector<unsigned char>(std::size_t(50) << 20, 0xFF), 1, 1);
    c.bind();
    c.jam.m_algorithm = 128;
    msg_test_clear_messages();
    EXPECT_FALSE(c.jam.create_vectors());
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_EQ(msg_test_get_messages()[0].id, NO_JAMSVF_SUPPORT_ID);
    EXPECT_NE(msg_test_get_messages()[0].text.find("SFL_BIG"), std::string::npos);
    EXPECT_EQ(c.out.str().find("A126"), std::string::npos);
}

TEST(PgmioJamPfl, ImageCrcBypassPagesAndClockSetting)
{
    // Each row gives a clock setting and the value expected for it. The setting 9 comes out as 3,
    // the largest value that fits the two bits of A146.
    struct ROW
    {
        const char* clock;
        const char* a145;
    };
    for (const ROW& row : {ROW{"1", "1"}, ROW{"2", "2"}, ROW{"9", "3"}})
    {
        SCOPED_TRACE(row.clock);
        DATA_CHAIN c;
        cfg_set_on("USER_INI_80");
        cfg_set_value("PGM_IP_FAST_CABLE_EXTRA_CLK", row.clock);
        // Page 0 a NAND page (marker, then data), page 1 data, page 2 blank.
        std::vector<unsigned char> flash = pattern(768, 3);
        // The marker overwrites the first ten bytes of page 0 only. The later check reads byte 20,
        // which still holds the pattern.
        std::copy_n("DOVPGMNAND", 10, flash.begin());
        std::fill(flash.begin() + 512, flash.end(), 0xFF);
        c.loader("PFL_A", 34, flash, 0, 0);
        c.bind();
        c.jam.m_algorithm = 512;
        ASSERT_TRUE(c.jam.create_vectors()) << c.out.str().substr(0, 400);
        const std::string text = c.out.str();
        EXPECT_NE(text.find("INTEGER V389 = 5;\nINTEGER V390 = 11;\nINTEGER V391 = 12;\n"), std::string::npos);
        // 768 bytes x 8 = 6144 bits, the whole image with its blank page.
        EXPECT_EQ(integers(text, "V236"), "6144");
        EXPECT_EQ(integers(text, "v275"), "1");
        // One bypass flag for each 256-byte page: the NAND page and the blank page are passed
        // over, and page 1 is programmed.
        EXPECT_EQ(array_bits(text, "A124"), (std::vector<bool>{true, false, true}));
        EXPECT_EQ(integers(text, "A135"), "3");
        EXPECT_EQ(integers(text, "A145"), row.a145);
        EXPECT_NE(text.find(std::string("BOOLEAN A146[2] = $") + row.a145 + ";\n"), std::string::npos);
        const std::vector<bool> image = array_bits(text, "A112");
        ASSERT_EQ(image.size(), 6144u);
        EXPECT_EQ(value_at(image, 8 * 20, 8, false), flash[20]);
        const std::vector<bool> addresses = array_bits(text, "A134");
        ASSERT_EQ(addresses.size(), 3u * 32);
        // The third address starts at bit 64 and is 2 x 256 = 512. Blank and NAND pages keep their
        // entry, so the address index is simply the page number.
        EXPECT_EQ(value_at(addresses, 64, 32, true), 512u);
        EXPECT_EQ(array_bits(text, "A137").size(), 6144u);
        // The CRC slots: ceil(6144 bits / 2048) = 3, the one 768-byte block in the first.
        const std::vector<bool> crcs = array_bits(text, "A114");
        ASSERT_EQ(crcs.size(), 3u * 16);
        // The two unused CRC slots, bits 16 to 47, have to be zero.
        EXPECT_EQ(value_at(crcs, 16, 32, false), 0u);
        for (const char* quad : {"A131", "A132", "A133"})
            EXPECT_FALSE(array_bits(text, quad).empty()) << quad;
        // The three rows share the same image and differ in the clock setting alone, so the CRCs
        // are compared with python in the first row and not again.
        if (row.a145[0] != '1')
            continue;
        // Quad-IO blocks of 256 bytes over the bit-reversed bytes.
        if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the CRCs are not computed by python"))
            return;
        // The first block is the entire image with its bytes as they are, matching A114. The
        // second is the first 256 bytes with their bits reversed, matching the first Quad-IO value
        // in A131.
        const std::vector<unsigned> python =
            python_crc({{flash, false}, {std::vector<unsigned char>(flash.begin(), flash.begin() + 256), true}});
        ASSERT_FALSE(python.empty()) << "python3 computed no CRCs";
        EXPECT_EQ(value_at(crcs, 0, 16, false), python[0]);
        EXPECT_EQ(value_at(array_bits(text, "A131"), 0, 16, false), python[1]);
    }
}

TEST(PgmioJamConfiguration, Plov10kArrayHasPreambleBitstreamAndTrailingOnes)
{
    // Stands in for the source that joins bitstreams and returns a fixed vector of 1000 bits. Only
    // the first and last bits are 1, so a stream that is shifted or cut loses a one at its edge.
    struct BITSTREAM final : PGMIO_CONCATENATED_BITSTREAM_SOURCE
    {
        PGMIO_BIT_VECTOR* create_concatenated_bitstream(PGM_CHAIN_ELEMENT*, bool* ok, bool, bool, std::uint32_t,
                                                        PGMIO_CONFIG_SCHEME) override
        {
            *ok = true;
            std::string bits(1000, '0');
            bits[0] = bits[999] = '1';
            return new PGMIO_BIT_VECTOR(1000, bits, PGMIO_BIT_VECTOR_TYPE(0));
        }
    } source;
    // Registering returns the source that was in place before, which is needed to put it back.
    PGMIO_CONCATENATED_BITSTREAM_SOURCE* replaced = pgmio_register_concatenated_bitstream_source(&source);
    DATA_CHAIN c;
    PGM_CHAIN_ELEMENT* element = c.add(c.world.add("PLOV_A", 25), "/d/a.sof", nullptr);
    element->set_bv_list(new std::deque<PGMIO_BIT_VECTOR*>{new PGMIO_BIT_VECTOR(1000, false, PGMIO_BIT_VECTOR_TYPE(0))});
    // A quillstoke SRAM image without a bitstream: its data block in A174 only.
    const ZUR_UROICE* quillstoke = c.world.add("QX_SRAM", 61);
    c.world.give(quillstoke, 64);
    // Both entries are block 8. The second, 64 bits at byte 0x100, is the one expected in A174:
    // 0x100 bytes / 4 = word 64. The first would have given 128 bits.
    c.world.give(quillstoke, pgmio_test_make_internal_flash_device({{8, 128, 0x40}, {8, 64, 0x100}}));
    c.add(quillstoke, "/d/qx.sof", nullptr);
    c.bind();
    // No speed-mode image to put in: the chain stays as it is.
    const bool ok = c.jam.jam2_generate_plov_data(c.out);
    // The old source is restored before the first ASSERT. A failing ASSERT leaves the function at
    // once, and the registry would then still point to the local `source` object.
    pgmio_register_concatenated_bitstream_source(replaced);
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.chain[0], element);
    const std::string text = c.out.str();
    EXPECT_EQ(integers(text, "A174[4]"), "0,0,64,64");  // the last block-8 entry, its start in words
    EXPECT_NE(text.find("INTEGER A92[2] = 0, 0;\nINTEGER A94[2] = 0, 0;\nBOOLEAN A95[1] = $0;\n"), std::string::npos);
    const std::vector<bool> bits = array_bits(text, "A42");
    // 32 leading ones, the 1000 bits of the stream and 32 trailing ones. The stream therefore sits
    // at bits 32 to 1031.
    ASSERT_EQ(bits.size(), 1064u);
    for (std::size_t i = 0; i < 32; ++i)
        ASSERT_TRUE(bits[i] && bits[1032 + i]) << i;
    const std::string string_bits = [&] {
        std::string s;
        for (std::size_t i = 32; i < 1032; ++i)
            s += bits[i] ? '1' : '0';
        return s;
    }();
    // With the 32 ones at each end removed, exactly the two edge bits of the stream may be left.
    EXPECT_EQ(std::count(string_bits.begin(), string_bits.end(), '1'), 2);
}

TEST(PgmioJamQevii, ModesRevisionsAndRowByteOrder)
{
    DATA_CHAIN c;
    CHAIN_TEST_DEVICE qevv;
    qevv.name = "QEVV_A";
    qevv.user_family = 41;
    CHAIN_TEST_DEVICE qevii;
    qevii.name = "QEVII_A";
    qevii.user_family = 57;
    qevii.die = 658;
    const ZUR_UROICE* a = c.world.add(qevv);
    // The world hands the device out as const, and the cast is needed to add the software id. It
    // has to appear in A144 shifted left by eight bits, 0x2A00 = 10752.
    ZUR_UROICE_FACTORY::add_swid(const_cast<ZUR_UROICE*>(a), 0x2A);
    const ZUR_UROICE* b = c.world.add(qevii);
    // 32 bits through a 16-bit shift register make two rows of two bytes each.
    c.world.give(b, 32)->set_size_of_shift_register(16);
    auto* image = new PGMIO_BITFIELD("t", 32);
    image->get_base_address()[0] = 0x12;
    image->get_base_address()[1] = 0x34;
    image->get_base_address()[2] = 0x80;
    image->get_base_address()[3] = 0x01;
    c.add(a, "/d/a.pof", nullptr, false);
    PGM_CHAIN_ELEMENT* programmed = c.add(b, "/d/b.pof", image);
    programmed->get_pcf_info()->set_tree(c.world.get_pcf_file_info(*b));
    c.bind();
    c.jam.m_algorithm = 64;
    ASSERT_TRUE(c.jam.generate_qevii_data()) << c.out.str();
    std::string text = c.out.str();
    EXPECT_EQ(integers(text, "A143[2]"), "3,2");
    EXPECT_EQ(integers(text, "A144[2]"), std::to_string(0x2A << 8) + ",0");
    // Rows of the one loaded device (the last element comes first), 1 pad bit for the other.
    const std::vector<bool> rows = array_bits(text, "A99");
    // Each row of 16 bits is followed by one pad bit for the other device, so two rows take 2 x 17
    // = 34 bits and the second starts at bit 17.
    ASSERT_EQ(rows.size(), 32u + 2);
    // The bytes of a row are swapped and each is sent high bit first: the image bytes 0x12, 0x34
    // appear as 0x34, 0x12, and 0x80, 0x01 as 0x01, 0x80.
    EXPECT_EQ(value_at(rows, 0, 8, true), 0x34u);
    EXPECT_EQ(value_at(rows, 8, 8, true), 0x12u);
    EXPECT_FALSE(rows[16]);
    EXPECT_EQ(value_at(rows, 17, 8, true), 0x01u);
    EXPECT_EQ(value_at(rows, 25, 8, true), 0x80u);

    cfg_set_on("PGMIO_ENABLE_QEV_POF_COMPATIBLE_JAM_DATA");
    // The stream is emptied first because integers() returns the first declaration it finds, which
    // would be the one from the run before.
    c.out.str("");
    ASSERT_TRUE(c.jam.generate_qevii_data());
    EXPECT_EQ(integers(c.out.str(), "A143[2]"), "5,5");
}

TEST(PgmioJamQuillstoke, NothingLoadedWritesZeroPlaceholders)
{
    DATA_CHAIN c;
    c.add(c.world.add("QX_A", 61), "/d/a.pof", nullptr, false);
    c.add(c.world.add("OTHER", 12), "", nullptr, false);
    c.bind();
    c.jam.m_algorithm = 1024;
    ASSERT_TRUE(c.jam.generate_quillstoke_data());
    const std::string text = c.out.str();
    // 42 values are 21 for each of the two elements. They are written even with nothing loaded, so
    // the arrays keep their size.
    EXPECT_EQ(integers(text, "A169[42]"), "0" + [] {
        std::string s;
        for (int i = 1; i < 42; ++i)
            s += ",0";
        return s;
    }());
    EXPECT_EQ(integers(text, "A170[2]"), "0,0");
    EXPECT_EQ(integers(text, "A171[2]"), "0,0");
    EXPECT_NE(text.find("BOOLEAN V424 = 0;\n"), std::string::npos);
    EXPECT_EQ(array_bits(text, "A172"), std::vector<bool>{false});
}

TEST(PgmioJamQuillstoke, LoadedImageRowsOffsetsAndData)
{
    DATA_CHAIN c;
    const ZUR_UROICE* device = c.world.add("QX_A", 61);
    c.world.give(device, 64);
    // Block 8 (the ICB data) of 64 bits at byte 0x100; blocks 5, 4, 3, 2, 1 and 6 of 16 Kbit
    // each at 0x1000 x their number.
    std::vector<PGMIO_TEST_FLASH_BLOCK> blocks{{8, 64, 0x100}};
    for (std::uint32_t b : {5u, 4u, 3u, 2u, 1u, 6u})
        blocks.push_back({b, 16384, 0x1000 * b});
    // The blocks are laid out at 0x1000 times their number, so each start in the expected row
    // identifies its block. Block 5 at 0x5000 bytes, for example, gives 163840 bits.
    PGMIO_PCF_FILE_INFO* second = c.world.give(device, pgmio_test_make_internal_flash_device(blocks));
    // Options of the backup-block choice: a two-bit flash address and the ICB bit, all 0 (block 4).
    second->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(static_cast<PGMIO_PCF_OPTIONS_ENUM>('$'), 0, 2, false, 0xFF, 0),
        new PGMIO_PCF_OPTIONS(static_cast<PGMIO_PCF_OPTIONS_ENUM>('%'), 2, 1, false, 0xFF, 0)});
    auto* image = new PGMIO_BITFIELD("t", 6 * 16384);
    image->get_base_address()[5] = 0xA5;
    c.add(device, "/d/qx.pof", image);
    c.add(c.world.add("OTHER", 12), "", nullptr, false);
    c.bind();
    c.jam.m_algorithm = 1024;
    ASSERT_TRUE(c.jam.generate_quillstoke_data()) << c.out.str();
    const std::string text = c.out.str();
    // The row opens with the start of the chosen backup block, 0x4000 x 8 = 131072, then the size
    // and start of the ICB data, 64 and 0x100 x 8 = 2048. Three values follow for each of the six
    // blocks, which makes 1 + 2 + 6 x 3 = 21 values for the element.
    std::string row = std::to_string(0x4000 * 8) + ",64," + std::to_string(0x100 * 8);
    for (std::uint32_t b : {5u, 4u, 3u, 2u, 1u})
        row += ",0,16384," + std::to_string(0x1000 * b * 8);
    row += ",0,16384," + std::to_string(0x6000 * 8);
    for (int i = 0; i < 21; ++i)
        row += ",0";  // the other element
    EXPECT_EQ(integers(text, "A169[42]"), row);
    // A171 holds the data size of each element and A170 the running start: six blocks of 16384
    // bits are 98304. The other element adds nothing but still gets a start, the end of the first
    // one's data.
    EXPECT_EQ(integers(text, "A170[2]"), "0,98304");
    EXPECT_EQ(integers(text, "A171[2]"), "98304,0");
    EXPECT_NE(text.find("BOOLEAN V424 = 0;\n"), std::string::npos);  // the image was never checked good
    const std::vector<bool> data = array_bits(text, "A172");
    ASSERT_EQ(data.size(), 98304u);
    // Byte 5 of the image begins at bit 5 x 8 = 40 and is stored low bit first.
    EXPECT_EQ(value_at(data, 40, 8, false), 0xA5u);
}

TEST(PgmioJamQuillstoke, BlockCodeFromTheCoveringFlashChild)
{
    DATA_CHAIN c;
    auto* sec = new PGMIO_SEC_BITFIELD(64 * 8, false);
    auto* mapping = new PGMIO_FLASH_MAPPING();
    // Blocks at 0 (16 bytes, map type 2), 16 (16 bytes, type 4), 32 (32 bytes, type 8).
    const std::uint32_t starts[] = {0, 16, 32}, sizes[] = {16, 16, 32}, types[] = {2, 4, 8};
    for (int i = 0; i < 3; ++i)
    {
        auto* block = new PGMIO_LOGICAL_ADDR_DATA(starts[i], 0xFFFFFFFFu, nullptr, sizes[i] * 8, sizes[i] * 8,
                                                  "B" + std::to_string(i), 2, 0, false, false, false);
        block->set_map_data_type(static_cast<PGMIO_FLASH_MAP_DATA_TYPE>(types[i]));
        mapping->add_block(2, block);
    }
    sec->set_flash_mapping(mapping);
    auto* image = new PGMIO_BITFIELD("t", 64);
    image->set_sec_bitfield(sec);
    PGM_CHAIN_ELEMENT* element = c.add(c.world.add("QX_A", 61), "/d/a.pof", image);
    struct ROW
    {
        // Start and size are in bytes. The code is 1, 2 or 3 for the map types 2, 4 and 8 of the
        // block that holds the range, and 0 when no single block does.
        unsigned start, size, code;
    };
    // {16, 8} covers only part of its block and still gets that block's code, and {40, 24} ends
    // exactly at 64, the end of the last block. {8, 16} crosses from the first block into the
    // second, {48, 32} runs past the end and {0, 0} is empty, so these three give 0.
    for (const ROW& row : {ROW{0, 16, 1}, ROW{16, 8, 2}, ROW{40, 24, 3}, ROW{8, 16, 0}, ROW{48, 32, 0}, ROW{0, 0, 0}})
    {
        SCOPED_TRACE(row.start);
        EXPECT_EQ(c.jam.quillstoke_check_block_type(element, row.start, row.size), row.code);
    }
}

TEST(PgmioJamKeys, KeyDataInReverseChainOrder)
{
    DATA_CHAIN c;
    for (unsigned char key : {0xA1, 0xB2})
    {
        auto* image = new PGMIO_BITFIELD("t", 8);
        image->set_n_key_bits(8);
        image->set_key_data_base_address(new unsigned char[1]{key});
        // The high half of the key picks the letter: 0xA1 >> 4 is 10, which gives KEY_A, and 0xB2
        // gives KEY_B.
        c.add(c.world.add(std::string("KEY_") + char('A' + (key >> 4) - 10), 12),
              "/d/k" + std::to_string(key) + ".ekp", image);
    }
    c.bind();
    c.jam.m_algorithm = 256;
    ASSERT_TRUE(c.jam.generate_ekp_data());
    const std::vector<bool> keys = array_bits(c.out.str(), "A110");
    ASSERT_EQ(keys.size(), 16u);
    // The key of the last element comes first, which matches the order in which bind() lists the
    // infos. Two different keys are needed to see this.
    EXPECT_EQ(value_at(keys, 0, 8, false), 0xB2u);
    EXPECT_EQ(value_at(keys, 8, 8, false), 0xA1u);
}

namespace {

// A one-device chain for IEEE 1532 data: a configuration-device family with 12-bit word lines
// (mode 16: sixteen shifts per column), four columns, so 64 rows; the first `empty_columns`
// columns hold no words and take no part.
struct ISC_CHAIN
{
    DATA_CHAIN c;
    TEST_FOLDER out{"jam_isc_"};
    PGMIO_PCF_FILE_INFO file_info;
    std::vector<PGMIO_PCF_FILE_INFO*> tree{&file_info};
    PGMIO_PCF_INFO* info = nullptr;

    explicit ISC_CHAIN(int family = 35, bool compliant = true, const std::vector<PGMIO_USERCODE_INFO>& codes = {},
                       const std::string& pof = "/d/top.pof", std::int32_t row_bits = 12, std::uint32_t empty_columns = 0)
    {
        // Set on by default so that the file has no creation date and its header can be compared
        // as fixed text. A test that wants the full header changes it after building this struct.
        cfg_set_on("pgmio_regtest");
        auto* gia = new std::vector<PGMIO_GIA_MASK>{{12, 0xFFFF}};
        PGMIO_DEVICE_CONSTANTS constants(16, 0, false, true, 0, 0, 12, 0, 0, row_bits, 12, 0, 0, 0, 0, gia);
        file_info.set_device_constants(&constants);
        file_info.set_1532_compliant(compliant);
        file_info.set_size_of_shift_register(12);
        if (!codes.empty())
        {
            std::vector<PGMIO_USERCODE_INFO*> list;
            for (const PGMIO_USERCODE_INFO& code : codes)
                list.push_back(const_cast<PGMIO_USERCODE_INFO*>(&code));
            file_info.set_usercode_list(&list);
        }
        PGM_CHAIN_ELEMENT* element = c.add(c.world.add("ZPD_ISC", family), pof, nullptr);
        info = element->get_pcf_info();
        info->set_tree(&tree);
        auto* mapped = new PGMIO_PCF_MAPPED_DATA(&file_info);
        mapped->m_n_columns = 4;
        mapped->m_columns.resize(4);
        for (std::uint32_t col = 0; col < 4; ++col)
        {
            PGMIO_PCF_COLUMN& column = mapped->m_columns[col];
            // The condition on col leaves the first columns without words. The multiplier spreads
            // the bits and the shift keeps the upper 16, so each word has one bit for each of the
            // sixteen shifts.
            for (std::int32_t w = 0; w < row_bits && col >= empty_columns; ++w)
                column.data.push_back((0x9E3779B9u * (col * 12 + w + 1)) >> 16);
            column.n_rows = 12;
            column.mask1.assign(92, 0xFFFF);
        }
        info->get_mapped_tree()->push_back(mapped);
        // Bound last, once the element has its tree and mapped data.
        c.bind();
    }
    std::string path() const { return out.file("chain.isc"); }
};

// python3 check of an ISC text: the nesting, the file CRC over every line but the closing ")"
// and the CRC line, and DATA_CRC by its bit recurrence over every row (no user-code bits).
// "ok", a failure text, or empty without python3.
std::string python_isc_check(const std::string& path, unsigned row_bits)
{
    TEST_FOLDER folder("jam_isc_py_");
    // The file CRC starts at 0xFFFF, takes each byte low bit first, is complemented at the end and
    // leaves out the line breaks. DATA_CRC starts at 0 and takes the rows of INITIALIZE, then
    // those of REPEAT, low bit first. The pattern demands a REPEAT section and 32 rows before it,
    // so a file with 32 rows in total can't be checked with this script.
    const std::string script = R"(import re, sys
t = open(sys.argv[1], 'rb').read().decode('latin-1')
a = int(sys.argv[2])
lines = t.split('\n')
crc = 0xFFFF
for line in lines[:-2]:
    for b in line.encode('latin-1'):
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
if lines[-2] != ')' or '%04X' % (~crc & 0xFFFF) != lines[-1]:
    print('file crc'); sys.exit()
body = re.sub(r'\s', '', t[t.index('IEEE_1532_DATA'):])
m = re.fullmatch(r'IEEE_1532_DATA\(Header\(STD_VersionSTD_1532_2001(?:Creation_Date[0-9.]+Creator"[^"]*")?Entity\w+\)DATAarray\(INITIALIZE\(([0-9A-F,]+)\)'
                 r'REPEAT\(([0-9A-F,]+)\)DATA_CRC\(([0-9A-F]{8})\)\),DATAusercode\(INITIALIZE\([0-9A-F]{8}\)\)\)[0-9A-F]{4}', body)
if not m:
    print('nesting'); sys.exit()
rows = m.group(1).split(',') + m.group(2).split(',')
if len(m.group(1).split(',')) != 32:
    print('initialize rows'); sys.exit()
c = 0
for row in rows:
    v = int(row, 16)
    for k in range(a):
        top = c & 0x80000000
        c = ((c << 1) ^ ((v >> k) & 1)) & 0xFFFFFFFF
        if top:
            c ^= 0x04C11DB7
print('ok' if '%08X' % c == m.group(3) else 'data crc')
)";
    test_write_file(folder.file("isc.py"), script);
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " '" + folder.file("isc.py") + "' '" + path +
                                "' " + std::to_string(row_bits) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    char buffer[64] = {};
    const std::string result = std::fgets(buffer, sizeof buffer, pipe) != nullptr ? buffer : "";
    pclose(pipe);
    // The result is cut at the line break. A script that printed nothing gives an empty string,
    // which differs from "ok" and from the failure texts.
    return result.empty() ? "" : result.substr(0, result.find('\n'));
}

}  // namespace

TEST(PgmioJamIsc, RowsThenRepeatWithCrcsThatPythonRecomputes)
{
    struct ROW
    {
        const char* what;
        bool regtest;
        std::string pof;
        std::int32_t row_bits;
    };
    const ROW rows[] = {
        {"regression header", true, "/d/top.pof", 12},
        {"a long header line with control characters", false, "/d/" + std::string(3000, 'p') + "\t\x01.pof", 12},
        // 143 digits a row, the first alone: the odd counts break at 71, then at 70.
        {"rows longer than a line", true, "/d/top.pof", 570},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        ISC_CHAIN f(35, true, {}, row.pof, row.row_bits);
        // Applied after ISC_CHAIN is built, because its constructor has just switched the setting
        // on.
        cfg_set_on("pgmio_regtest", row.regtest);
        ASSERT_TRUE(f.c.jam.create_isc_file(FIO_PATH(f.path())));
        const std::string text = test_read_file<std::string>(f.path());
        EXPECT_EQ(text.find("Creation_Date") == std::string::npos, row.regtest);
        EXPECT_EQ(text.find('\x01'), std::string::npos);
        if (row.regtest)
        {
            const std::string header = "\n\n\n\nIEEE_1532_DATA\n(\nHeader\n(\n STD_Version STD_1532_2001\n Entity ZPD_ISC\n)\n"
                                       "DATA array\n (\n";
            EXPECT_EQ(text.substr(0, header.size()), header);
        }
        else
        {
            EXPECT_NE(text.find("\n Creator \"Torvane Ostra " + ver_get_version() + " 1532 Data file generator\"\n"),
                      std::string::npos);
        }
        // No data line runs past 70 digits (tab, blank and a trailing comma aside).
        std::size_t longest = 0;
        // The measurement starts at "DATA array" because the header may hold a long line, as in
        // the row with the 3000-character path.
        std::stringstream lines(text.substr(text.find("DATA array")));
        for (std::string line; std::getline(lines, line);)
            longest = std::max(longest, line.size());
        EXPECT_LE(longest, 74u);
        // 64 rows: 32 before REPEAT.
        const std::size_t repeat = text.find("REPEAT");
        ASSERT_NE(repeat, std::string::npos);
        const std::string before = text.substr(text.find("INITIALIZE"), repeat - text.find("INITIALIZE"));
        // 31 commas separate 32 rows. Four columns of sixteen shifts make 64 rows, so the other 32
        // have to follow after REPEAT.
        EXPECT_EQ(std::count(before.begin(), before.end(), ','), 31);
        if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the file is not read by the independent reader"))
            return;
        const std::string check = python_isc_check(f.path(), static_cast<unsigned>(row.row_bits));
        EXPECT_EQ(check, "ok");
    }
}

TEST(PgmioJamIsc, ThirtyTwoRowsFitTheInitializeSectionWithoutAnEmptyRepeat)
{
    // Two columns with words: 32 rows, all in INITIALIZE; a REPEAT section would be empty.
    ISC_CHAIN f(35, true, {}, "/d/top.pof", 12, 2);
    ASSERT_TRUE(f.c.jam.create_isc_file(FIO_PATH(f.path())));
    const std::string text = test_read_file<std::string>(f.path());
    EXPECT_EQ(text.find("REPEAT"), std::string::npos) << text;
    const std::size_t from = text.find("INITIALIZE\n  (\n\t ");
    const std::size_t to = text.find("\n  )\n DATA_CRC ( ");
    ASSERT_NE(from, std::string::npos) << text;
    ASSERT_NE(to, std::string::npos) << text;
    const std::string items = text.substr(from, to - from);
    EXPECT_EQ(std::count(items.begin(), items.end(), ','), 31);
    // The first and the last opening bracket are the same one, so the items were written in a
    // single list.
    EXPECT_EQ(items.find('('), items.rfind('('));
}

TEST(PgmioJamIsc, UserCodeBitsSplitTheRowIntoFields)
{
    // User-code bits at 10, 9 and 5 of word line 2 (row 0).
    std::vector<PGMIO_USERCODE_INFO> codes(3);
    // In a 12-bit row the offsets 2, 3 and 7 are the bits 12 - 2 = 10, 12 - 3 = 9 and 12 - 7 = 5.
    const std::uint8_t offsets[] = {2, 3, 7};
    for (int i = 0; i < 3; ++i)
        codes[i] = PGMIO_USERCODE_INFO{static_cast<std::uint8_t>(i), 2, 1, offsets[i]};
    ISC_CHAIN f(35, true, codes);
    ASSERT_TRUE(f.c.jam.create_isc_file(FIO_PATH(f.path())));
    const std::string text = test_read_file<std::string>(f.path());
    // The INITIALIZE items: row 0 as five fields (bit 11 | 10-9 | 8-6 | 5 | 4-0), then whole
    // rows of three digits.
    const std::size_t from = text.find("INITIALIZE"), to = text.find("REPEAT");
    std::string items = text.substr(text.find('(', from) + 1, to - from);
    items = items.substr(0, items.find(')'));
    std::vector<std::size_t> widths;
    std::stringstream s(items);
    // Blanks, tabs and line breaks are left out of the count. The field for bits 4 to 0 needs two
    // digits for its five bits, and an undivided row of 12 bits needs three.
    for (std::string field; std::getline(s, field, ',');)
        widths.push_back(std::count_if(field.begin(), field.end(), [](char ch) { return std::isxdigit(ch) != 0; }));
    // Row 0 gives five items instead of one, which adds 4 to the 32 rows of the section.
    ASSERT_EQ(widths.size(), 32u + 4);
    EXPECT_EQ(std::vector<std::size_t>(widths.begin(), widths.begin() + 6), (std::vector<std::size_t>{1, 1, 1, 1, 2, 3}));
}

TEST(PgmioJamIsc, RefusalsAndUnwritableOutputLeaveNoFile)
{
    struct ROW
    {
        const char* what;
        int family;
        bool compliant;
        bool unwritable;
        unsigned message;
    };
    const ROW rows[] = {
        {"not compliant", 35, false, false, 210036},
        {"QEVV family", 41, true, false, 210083},
        {"family without word-line data", 12, true, false, NO_JAMSVF_SUPPORT_ID},
        {"folder missing", 35, true, true, 210006},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        ISC_CHAIN f(row.family, row.compliant);
        msg_test_clear_messages();
        const std::string path = row.unwritable ? f.out.file("missing/chain.isc") : f.path();
        EXPECT_FALSE(f.c.jam.create_isc_file(FIO_PATH(path)));
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_EQ(msg_test_get_messages()[0].id, row.message);
        // The folder has to stay empty, so a refused or failed run may not leave a partly written
        // file behind.
        EXPECT_TRUE(f.out.names().empty());
    }
}

namespace {

// One device without a chain: constants, and columns given as word vectors (empty: bypassed).
struct LOOP_DEVICE
{
    PGMIO_DEVICE_CONSTANTS constants;
    PGMIO_PCF_FILE_INFO file_info;
    std::vector<PGMIO_PCF_FILE_INFO*> tree{&file_info};
    PGMIO_PCF_INFO info;
    PGMIO_PCF_INFO* infos[1] = {&info};
    PGMIO_JAM jam;
    std::ostringstream out;

    LOOP_DEVICE(const PGMIO_DEVICE_CONSTANTS& c, const std::vector<std::vector<std::uint32_t>>& columns) : constants(c)
    {
        file_info.set_device_constants(&constants);
        info.set_tree(&tree);
        info.set_obj_loaded(true);
        info.set_jtag_device_name("LOOPDEV");
        auto* mapped = new PGMIO_PCF_MAPPED_DATA(&file_info);
        mapped->m_n_columns = static_cast<std::uint32_t>(columns.size());
        mapped->m_columns.resize(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            mapped->m_columns[i].data = columns[i];
            // The mask has at least 92 entries of all ones, even for an empty column, so no data
            // bit is masked out and a short column still has a full mask.
            mapped->m_columns[i].mask1.assign(std::max<std::size_t>(columns[i].size(), 92), 0xFFFFFFFFu);
            mapped->m_columns[i].n_rows = static_cast<std::uint32_t>(columns[i].size());
        }
        info.get_mapped_tree()->push_back(mapped);
        jam.m_n_devices = 1;
        jam.m_pcf_info = infos;
        jam.m_data_out = &out;
        jam.gen_cmp_file(false);
    }
    ~LOOP_DEVICE()
    {
        pgmio_jam_free_apl(jam);
        jam.m_pcf_info = nullptr;
    }
    bool run(std::uint32_t mode)
    {
        jam.m_algorithm = mode;
        // The column count has to be set by hand before create_vectors(), since there is no chain
        // behind this device.
        jam.m_n_columns = static_cast<std::uint32_t>(info.get_mapped_tree()->at(0)->m_n_columns);
        return jam.create_vectors();
    }
    static std::size_t declared(const std::string& text, const std::string& name)
    {
        const std::size_t at = text.find("BOOLEAN " + name + "[");
        return at == std::string::npos ? 0 : std::stoul(text.substr(at + name.size() + 9));
    }
};

// The multiplier is odd, so a word is zero only where i + seed is 0; the seeds in use start at 1.
// Two seeds give different columns, and none of the columns built here is all ones, which would be
// a special case.
std::vector<std::uint32_t> words(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint32_t> w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = 0x9E3779B9u * static_cast<std::uint32_t>(i + seed);
    return w;
}

}  // namespace

TEST(PgmioJamColumns, ProgramAndVerifyArraysPerModeSkipBypassedColumns)
{
    struct ROW
    {
        const char* what;
        std::uint32_t mode;
        PGMIO_DEVICE_CONSTANTS constants;
        std::vector<std::vector<std::uint32_t>> columns;
        const char* program;
        std::size_t program_bits;
        const char* verify;  // null: program only
    };
    auto gia = [] { return new std::vector<PGMIO_GIA_MASK>{{12, 0xFFFF}}; };
    // 1061 columns, of which just two near the end hold words. The others are empty and have to be
    // bypassed.
    std::vector<std::vector<std::uint32_t>> nine_k(1061);
    nine_k[1040] = words(12, 1);
    nine_k[1060] = words(12, 2);
    const ROW rows[] = {
        {"QEV7000 LAB columns", 1, PGMIO_DEVICE_CONSTANTS(1, 0, false, true, 2, 0, 0, 80, 0, 0, 160, 0, 0, 0, 0, nullptr),
         {words(80, 1), {}, words(80, 2)}, "A21", 2 * 160, "A22"},
        {"QEV9000 regions", 2, PGMIO_DEVICE_CONSTANTS(2, 0, false, true, 0, 0, 0, 12, 0, 0, 12, 0, 0, 0, 0, nullptr),
         nine_k, "A23", 5 * 12 + 10 * 12, "A24"},
        {"QEV7000AE", 8, PGMIO_DEVICE_CONSTANTS(8, 0, false, true, 0, 0, 12, 0, 0, 12, 12, 0, 0, 0, 0, gia()),
         {words(92, 1), {}, words(92, 2)}, "A50", 2 * 12, nullptr},
        {"configuration device", 16, PGMIO_DEVICE_CONSTANTS(16, 0, false, true, 0, 0, 0, 0, 0, 12, 12, 0, 0, 0, 0, nullptr),
         {words(12, 1), {}, words(12, 2)}, "A53", 2 * 16 * 12, nullptr},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        LOOP_DEVICE d(row.constants, row.columns);
        ASSERT_TRUE(d.run(row.mode)) << d.out.str().substr(0, 200);
        const std::string text = d.out.str();
        EXPECT_EQ(LOOP_DEVICE::declared(text, row.program), row.program_bits);
        if (row.verify != nullptr)
            EXPECT_GT(LOOP_DEVICE::declared(text, row.verify), 0u);
        else
            EXPECT_EQ(text.find("BOOLEAN A", text.find("BOOLEAN " + std::string(row.program)) + 10), std::string::npos)
                << text.substr(0, 300);
    }
}

TEST(PgmioJamColumns, BrannowBlocksSkipAllOnesColumnsAndStartAtGaps)
{
    // Four-bit word lines; column 1 all ones, columns 2 and 3 one block.
    const std::vector<std::vector<std::uint32_t>> columns{words(1024, 1), std::vector<std::uint32_t>(1024, 0xFFFFFFFFu),
                                                           words(1024, 2), words(1024, 3)};
    for (const bool page1 : {false, true})
    {
        SCOPED_TRACE(page1);
        CHAIN_TEST_WORLD world;  // the block rule looks the device up in the catalogue
        LOOP_DEVICE d(PGMIO_DEVICE_CONSTANTS(32, 0, false, true, 0, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0, nullptr), columns);
        if (page1)
        {
            d.jam.set_rmt_upd_file("", false);
            d.jam.set_page1_addr(4096);  // column 1
        }
        ASSERT_TRUE(d.run(32));
        const std::vector<bool> program = array_bits(d.out.str(), "A62");
        const std::uint64_t column_bits = 2048 * 4;
        const std::uint64_t n_columns = page1 ? 4 : 3;
        const std::size_t blocks = page1 ? 1 : 2;
        // The array opens with a 32-bit total, and each block has a 64-bit header, a 32-bit start
        // and a 32-bit bit count. Without page 1 that is 32 + 128 + 3 x 8192 = 24736 bits. With
        // page 1 the all-ones column is kept, the four columns form one block, and the size is 32
        // + 64 + 4 x 8192 = 32864.
        ASSERT_EQ(program.size(), 32 + 64 * blocks + n_columns * column_bits);
        EXPECT_EQ(value_at(program, 0, 32, false), n_columns * column_bits);
        EXPECT_EQ(value_at(program, 32, 32, false), 0u);
        if (!page1)
        {
            EXPECT_EQ(value_at(program, 64, 32, false), column_bits);
            // The second header follows the total, the first header and the 8192 bits of column 0.
            // Its start is 2 x 2048 because the skipped column 1 still counts as address space,
            // and it covers columns 2 and 3 together.
            const std::size_t second = 32 + 64 + column_bits;
            EXPECT_EQ(value_at(program, second, 32, false), 2u * 2048);
            EXPECT_EQ(value_at(program, second + 32, 32, false), 2 * column_bits);
        }
        // Verify shifts carry two more bits each.
        const std::vector<bool> verify = array_bits(d.out.str(), "A63");
        // Four data bits and two more make 6 bits for each of the 2048 shifts of a column; the
        // headers stay the same.
        EXPECT_EQ(verify.size(), 32 + 64 * blocks + n_columns * 2048 * 6);
    }
}



namespace {

// python3 expansion of a "@" array body (six-bit characters of the packet stream); the bytes
// as hexadecimal text, or empty without python3.
std::string python_expand(const std::string& chars)
{
    TEST_FOLDER folder("jam_expand_");
    test_write_file(folder.file("array.txt"), chars);
    // The characters give six bits each, low bit first. The stream starts with a 32-bit length. A
    // 0 bit then announces three literal bytes, a 1 bit a distance and an 8-bit count. The width
    // of the distance grows with the output: 7 bits after 100 bytes, 13 at most. Copying byte by
    // byte lets a short distance repeat bytes that the same copy has just produced.
    test_write_file(folder.file("expand.py"), std::string(R"(import sys
alpha = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@'
bits = []
for ch in open(sys.argv[1]).read():
    if ch in alpha:
        v = alpha.index(ch)
        bits += [(v >> b) & 1 for b in range(6)]
pos = 0
def get(n):
    global pos
    v = sum(bits[pos + i] << i for i in range(n))
    pos += n
    return v
length = get(32)
out = bytearray()
while len(out) < length:
    if get(1):
        d = get(max(min(len(out), 8191).bit_length(), 1))
        for _ in range(get(8)):
            if len(out) < length:
                out.append(out[-d])
    else:
        for _ in range(3):
            c = get(8)
            if len(out) < length:
                out.append(c)
sys.stdout.write(out.hex())
)"));
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) + " '" + folder.file("expand.py") + "' '" +
                                folder.file("array.txt") + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    std::string hex;
    char buffer[4096];
    // Read in a loop because the text may be longer than the buffer: 4096 image bytes become 8192
    // digits.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        hex.append(buffer, n);
    pclose(pipe);
    return hex;
}

}  // namespace

TEST(PgmioJamIndependentCheck, LoaderDeclarationsCompileAndPackedArraysExpand)
{
    DATA_CHAIN c;
    c.jam.gen_cmp_file(true);
    cfg_set_on("USER_INI_78");
    std::vector<unsigned char> serial(2048, 0xFF);
    std::fill(serial.begin(), serial.begin() + 700, 0x00);
    c.loader("SFL_A", 10, serial, 256, 2);
    std::vector<unsigned char> parallel(4096, 0);
    // The pattern repeats after 64 bytes, which gives the compression something to refer back to.
    // The largest value is 63 x 3 = 189, so nothing is cut off by the cast.
    for (std::size_t i = 0; i < parallel.size(); ++i)
        parallel[i] = static_cast<unsigned char>((i % 64) * 3);
    c.loader("PFL_A", 34, parallel, 0, 0);
    c.bind();
    c.jam.m_algorithm = 128;
    ASSERT_TRUE(c.jam.create_vectors());
    // Both runs append to the same stream, so the compiled program holds the serial and the
    // parallel declarations together and a name declared twice would show up.
    c.jam.m_algorithm = 512;
    ASSERT_TRUE(c.jam.create_vectors());
    const std::string declarations = c.out.str();

    // The smallest program around the declarations: one action, one procedure that uses the data
    // block and leaves with exit code 0.
    std::string program = "NOTE \"JAM_VERSION\" \"2.0\";\nACTION PROGRAM = DO_IT;\nDATA D;\n" + declarations +
                          "ENDDATA;\nPROCEDURE DO_IT USES D;\nEXIT 0;\nENDPROC;\n";
    char crc[16];
    // The CRC is taken over the text before the CRC line is appended, since that line can't cover
    // itself.
    std::snprintf(crc, sizeof crc, "CRC %04X;\n",
                  jbc_crc16(reinterpret_cast<const unsigned char*>(program.data()), program.size()));
    program += crc;
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(program, &bytes, &message), 0) << message;

    // The parallel image as a packed array.
    const std::size_t at = declarations.find("BOOLEAN A112[32768] = @\n");
    ASSERT_NE(at, std::string::npos) << declarations.substr(0, 400);
    // The 24 is the length of the searched text with its line break, so `start` is the first
    // character of the packed data, which runs to the semicolon.
    const std::size_t start = at + 24;
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the array is not expanded by python"))
        return;
    const std::string hex = python_expand(declarations.substr(start, declarations.find(';', start) - start));
    ASSERT_FALSE(hex.empty()) << "python3 expanded nothing";
    std::string expected;
    char two[3];
    for (unsigned char b : parallel)
    {
        // Two lower-case digits a byte, leading zero included, the form that python's hex()
        // prints.
        std::snprintf(two, sizeof two, "%02x", b);
        expected += two;
    }
    EXPECT_EQ(hex, expected);
}

namespace {

// A QEVV device of a database part whose current device model has a boundary-scan register
// of 8 cells with the pins A1 and B2.
struct CLAMP_DEVICE
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;

    CLAMP_DEVICE()
    {
        const int part = DEV_PART_MANAGER::get_part_enum_by_string("QEVV160_FAKEF256C6");
        CHAIN_TEST_DEVICE described;
        described.name = "QEVV160";
        // The die is taken from the part database so that the described device and the part agree.
        described.die = static_cast<int>(DEV_PART_MANAGER::get_device_of(part));
        described.user_family = 41;
        described.pkg = DEV_PKG_FBGA;
        described.n_pins = 256;
        device = world.add(described);
        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_pad_info();
        builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 8);
        builder.create_pkg_info(DEV_PKG_FBGA);
        builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
        builder.set_pad_int(1, DEV_PAD_INT_DATA_ENUM(3), 3);
        builder.add_pin("A1", {0});
        builder.add_pin("B2", {1});
        // The current device is process-wide, so the destructor resets it for the tests that
        // follow.
        dmgr_test_set_current_device(builder.build());
    }
    ~CLAMP_DEVICE() { dmgr_test_reset(); }
};

}  // namespace

TEST(PgmioJamClamp, PinStatesOfAClampedDevice)
{
    struct ROW
    {
        char a1;
        // The four settings give two bits each: 'S' is 3 (both bits), 'Z' is 1 (bit p), '1' is 2
        // (bit p + 1) and '0' is 0. A lower-case 'z' in one position leaves the entire device
        // unclamped, and the vector stays zero although the other cells are 'Z'.
        int bits;  // bit p + 2 x bit p + 1 of A1; -1: not clamped (one position)
    };
    for (const ROW& row : {ROW{'S', 3}, ROW{'Z', 1}, ROW{'0', 0}, ROW{'1', 2}, ROW{'z', -1}})
    {
        SCOPED_TRACE(row.a1);
        CLAMP_DEVICE d;
        PGM_CHAIN_ELEMENT element(d.device);
        PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
        ASSERT_NE(bsr, nullptr);
        const unsigned a1 = bsr->get_bsr_index("A1");
        for (unsigned i = 0; i < bsr->n_bsr_cells(); ++i)
            bsr->set_bsr_setting(i, 'Z');
        bsr->set_bsr_setting(a1, row.a1);
        // The neighbour of A1 is driven low so that a cell which adds no bit also occurs beside
        // the 'Z' cells.
        if (row.bits >= 0)
            bsr->set_bsr_setting(a1 == 0 ? 1 : 0, '0');  // a driven low pin: no bit
        std::vector<PGM_CHAIN_ELEMENT*> chain{&element};
        PGMIO_PCF_INFO* infos[1] = {nullptr};
        PGMIO_JAM jam;
        jam.m_chain = &chain;
        jam.m_n_devices = 1;
        jam.m_pcf_info = infos;
        // Two bits a cell, rounded up to whole bytes: 8 cells need 16 bits, 2 bytes. The vector
        // starts at zero, so a bit that is set came from the call.
        std::vector<char> vector((2 * bsr->n_bsr_cells() + 7) / 8, 0);
        jam.create_clamp_vector(vector.data());
        // Both pointers refer to local variables of the loop and are taken away before the writer
        // is destroyed.
        jam.m_pcf_info = nullptr;
        jam.m_chain = nullptr;
        EXPECT_FALSE(jam.has_failed());
        auto bit = [&](unsigned b) { return (vector[b / 8] >> (b % 8)) & 1; };
        int ones = 0;
        for (unsigned b = 0; b < 2 * bsr->n_bsr_cells(); ++b)
            ones += bit(b);
        if (row.bits < 0)
        {
            EXPECT_EQ(ones, 0);
            continue;
        }
        EXPECT_EQ(bit(2 * a1) + 2 * bit(2 * a1 + 1), row.bits);
        // Every other pin is 'Z' (bit p alone) but the driven one.
        EXPECT_EQ(ones, __builtin_popcount(row.bits) + static_cast<int>(bsr->n_bsr_cells()) - 2);
    }
}
