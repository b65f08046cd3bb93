/*
 * Tests how a chain element judges programming images and how it derives numbers from device
 * tables and frames. The ICB tests build a correct 16-byte header, damage or misplace it, and ask
 * the element for its verdict; the fixture puts such headers into an image at the addresses its
 * mapping blocks name. The later tests register a device in a CHAIN_TEST_WORLD, build an element
 * on it, append typed frames, and read a value that option numbers in CHAIN_TEST_F2P feed. Several
 * answers are kept by the element once computed, so a new element is made wherever a changed
 * option must be seen.
 */
#include "pgm_chain_element.h"

#include "asherbyl.h"
#include "cfg.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace
{
// Even offsets 0 to 10 hold the magic and the odd offsets hold data; the CRC sits split at offsets
// 12 (low byte) and 14 (high byte).
typedef std::array<unsigned char, 16> CHAIN_ELEMENT_CHECKS_HEADER;

// CRC-16 with the reflected polynomial 0xA001, register from 0xFFFF, no final XOR, one bit at a
// time: the plain form of what the header check must compute.
unsigned short reference_crc(const std::vector<unsigned char>& bytes)
{
    unsigned short crc = 0xFFFF;
    for (unsigned char b : bytes)
    {
        // The CRC is reflected, so each byte enters at the low end of the register without a
        // shift.
        crc ^= b;
        // Bit 0 leaving the register decides whether the polynomial is applied. The casts are
        // needed because the shift and the XOR are done in int.
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<unsigned short>((crc >> 1) ^ 0xA001) : static_cast<unsigned short>(crc >> 1);
    }
    return crc;
}

// Collects the 14 bytes the CRC runs over, in header order. Offsets 12 and 14 are left out because
// they hold the CRC itself, so the result is the same before and after the CRC is stored.
std::vector<unsigned char> covered(const CHAIN_ELEMENT_CHECKS_HEADER& h)
{
    // Offsets 0 to 11 go in whole, magic and data interleaved.
    std::vector<unsigned char> bytes(h.begin(), h.begin() + 12);
    bytes.push_back(h[13]);
    bytes.push_back(h[15]);
    return bytes;
}

// A header with the magic, the given data bytes (1, 3, ..., 11, 13, 15) and its CRC.
CHAIN_ELEMENT_CHECKS_HEADER header(unsigned char seed)
{
    CHAIN_ELEMENT_CHECKS_HEADER h{};
    const char* magic = "PGMICB";
    for (int i = 0; i < 6; ++i)
    {
        h[2 * i] = static_cast<unsigned char>(magic[i]);
        // The cast lets the sum wrap: seed 0xFF gives the data bytes FF, 00, 01, 02, 03, 04.
        h[2 * i + 1] = static_cast<unsigned char>(seed + i);
    }
    h[13] = static_cast<unsigned char>(seed ^ 0x5A);
    h[15] = static_cast<unsigned char>(seed ^ 0xA5);
    // Must come after bytes 13 and 15 are set, as both are covered; computed earlier, the CRC
    // would be that of a header with zeros there.
    const unsigned short crc = reference_crc(covered(h));
    h[12] = static_cast<unsigned char>(crc & 0xFF);
    h[14] = static_cast<unsigned char>(crc >> 8);
    return h;
}
}  // namespace

// ---- ICB headers

TEST(PgmChainElementChecks, IcbHeadersAsATable)
{
    // The catalogued check value of the CRC the header uses.
    const char* check = "123456789";
    // The length argument counts bits: nine characters are 72.
    EXPECT_EQ(ASHERBYL::calculate_crc16(reinterpret_cast<const unsigned char*>(check), 0, 72, 0xFFFF, 0xA001), 0x4B37);
    EXPECT_EQ(reference_crc(std::vector<unsigned char>(check, check + 9)), 0x4B37);

    // One row damages at most one byte of a correct header. XOR with 0 leaves the header as made.
    struct CASE
    {
        const char* what;
        int byte;
        unsigned char value;  // XORed into the byte
        bool good;
    };
    const CASE cases[] = {
        {"as made", 0, 0, true},         {"data byte 13", 13, 0x01, false}, {"data byte 15", 15, 0x80, false},
        {"data byte 1", 1, 0x10, false}, {"magic byte 0", 0, 0x20, false},  {"magic byte 10", 10, 0x01, false},
        {"CRC low", 12, 0x01, false},    {"CRC high", 14, 0x01, false},
    };
    // Each row runs with three seeds, so the verdict is tried on three different sets of data
    // bytes and CRCs.
    for (unsigned char seed : {0x00, 0x37, 0xFF})
        for (const CASE& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            CHAIN_ELEMENT_CHECKS_HEADER h = header(seed);
            // The damage is done after the CRC was stored, so the stored value no longer fits the
            // covered bytes. For magic byte 0, XOR 0x20 turns 'P' into 'p'.
            h[c.byte] ^= c.value;
            EXPECT_EQ(PGM_CHAIN_ELEMENT::check_icb_backup_integrity(h.data()), c.good);
        }
    // Only the even bytes 0 to 10 are compared as characters: any odd bytes pass with their CRC.
    CHAIN_ELEMENT_CHECKS_HEADER odd = header(0x80);
    EXPECT_TRUE(PGM_CHAIN_ELEMENT::check_icb_backup_integrity(odd.data()));
    // A null pointer is an internal error, not a header that merely fails.
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT::check_icb_backup_integrity(nullptr), "data != NULL", "PGMIO");
}

namespace
{
// The CRC-16 "modbus" of python3-crcmod over each byte string given as hex text, in one run of
// python; false when it did not answer one for each.
bool crcmod_modbus(const std::vector<std::string>& hex, std::vector<unsigned>& crcs)
{
    // The texts hold only hex digits, so they can be joined with spaces and need no quoting for
    // the shell.
    std::string args;
    for (const std::string& h : hex)
        args += " " + h;
    // The script prints one decimal number per argument, in argument order, which is what the "%u"
    // loop below reads back. Error output is dropped so that it does not mix with the test's own.
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3_CRCMOD) +
                                " -c \"import sys, crcmod.predefined as p; f = p.mkCrcFun('modbus'); "
                                "[print(f(bytes.fromhex(a))) for a in sys.argv[1:]]\"" +
                                args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    // Sized before the loop because fscanf writes straight into the elements.
    crcs.assign(hex.size(), 0);
    std::size_t got = 0;
    // Stops at the first thing that is not a number, or at the end of output; `got` then says how
    // many answers are usable.
    while (got < crcs.size() && std::fscanf(pipe, "%u", &crcs[got]) == 1)
        ++got;
    // pclose stands first in the condition so that the pipe is closed however many numbers were
    // read. Both a zero exit status and a full set of answers are required.
    return pclose(pipe) == 0 && got == hex.size();
}
}  // namespace

// Feeds the element's check with a CRC that neither it nor reference_crc computed: the header's
// own CRC bytes are overwritten with crcmod's answer, and the check must still accept.
TEST(PgmChainElementChecks, IcbHeaderCrcMatchesAnIndependentModbusCrc)
{
    // The catalogued check value first, then the covered bytes of three headers.
    std::vector<std::string> hex = {"313233343536373839"};
    // Kept in step with `hex`, which has the check string in front: headers[i] belongs to hex[i +
    // 1] and so to crcs[i + 1].
    std::vector<CHAIN_ELEMENT_CHECKS_HEADER> headers;
    for (unsigned char seed : {0x00, 0x42, 0xC3})
    {
        headers.push_back(header(seed));
        std::string text;
        // Two hex digits and the terminating zero.
        char buf[3];
        for (unsigned char b : covered(headers.back()))
        {
            std::snprintf(buf, sizeof buf, "%02x", b);
            text += buf;
        }
        hex.push_back(text);
    }
    std::vector<unsigned> crcs;
    // Leaves before any command is run when the tool is not there.
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3_CRCMOD, "the CRCs are not computed by crcmod"))
        return;
    ASSERT_TRUE(crcmod_modbus(hex, crcs)) << "crcmod computed no CRCs";
    EXPECT_EQ(crcs[0], 0x4B37u);
    for (std::size_t i = 0; i < headers.size(); ++i)
    {
        SCOPED_TRACE(i);
        CHAIN_ELEMENT_CHECKS_HEADER h = headers[i];
        h[12] = static_cast<unsigned char>(crcs[i + 1] & 0xFF);
        h[14] = static_cast<unsigned char>(crcs[i + 1] >> 8);
        EXPECT_TRUE(PGM_CHAIN_ELEMENT::check_icb_backup_integrity(h.data()));
        // One wrong bit in the low CRC byte must be enough for a refusal, which shows that the
        // acceptance above came from the CRC.
        h[12] ^= 1;
        EXPECT_FALSE(PGM_CHAIN_ELEMENT::check_icb_backup_integrity(h.data()));
    }
}

// ---- Integrity of an on-chip-flash POF

namespace
{
// One mapping block of the image under test, and the seed of the header stored at its address. Two
// blocks with equal seeds get byte-identical headers.
struct BLOCK
{
    int type;  // map data type: 2 ICB, 4 ICB backup
    // A byte offset into the image. Some rows choose it so that the header does not fit.
    std::uint32_t address;
    int header_seed;  // -1: no header written there
};

// An on-chip-flash device whose option bits select backup block type 3 (scheme 16).
struct INTEGRITY_FIXTURE
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* quill = nullptr;
    // Image size in bytes. Headers at 16 and 40 end at 32 and 56 and fit without touching each
    // other.
    static constexpr unsigned BYTES = 72;

    INTEGRITY_FIXTURE()
    {
        quill = world.add("TK9Q", 61);
        world.give(quill, 64);
        auto second = pgmio_test_make_internal_flash_device({{3, 8, 0x100}, {4, 8, 0x200}, {3, 8, 0x300}});
        // '$' is a two-bit field starting at option bit 8, '%' a single bit at 12. fill() sets bit
        // 9 alone, so '$' reads 2 and '%' reads 0.
        second->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
            new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('$'), 8, 2, false, 0xFF, 0),
            new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('%'), 12, 1, false, 0xFF, 0)});
        world.give(quill, std::move(second));
    }
    // A POF element whose image holds the blocks' headers.
    void fill(PGM_CHAIN_ELEMENT& element, const std::vector<BLOCK>& blocks)
    {
        // The .pof ending matters: with a .sof path the integrity check does not look at the
        // blocks.
        element.set_path(FIO_PATH("/q/a.pof"));
        auto* image = new PGMIO_BITFIELD("JAM", BYTES * 8);
        // CFM_ADD bit 1 (option bit 9: byte 2, mask 0x40).
        image->get_base_address()[2] |= 0x40;
        // Bit 9 is byte (31 - 9) / 8 = 2 and mask 0x80 >> 1 = 0x40, as set above. A header copied
        // to an address below 3 would overwrite it; the rows with blocks at 0 and 4 therefore
        // store no header.
        auto* sec = new PGMIO_SEC_BITFIELD(64, false);
        auto* mapping = new PGMIO_FLASH_MAPPING();
        for (const BLOCK& b : blocks)
        {
            auto* data = new PGMIO_LOGICAL_ADDR_DATA(b.address, 0xFFFFFFFFu, nullptr, 128, 128, "ICB", 2, 0, false,
                                                     false, false);
            data->set_map_data_type(PGMIO_FLASH_MAP_DATA_TYPE(b.type));
            mapping->add_block(2, data);
            if (b.header_seed >= 0)
            {
                const CHAIN_ELEMENT_CHECKS_HEADER h = header(static_cast<unsigned char>(b.header_seed));
                // Copies only what lies inside the image. Address 57 leaves 72 - 57 = 15 of the 16
                // bytes; address 0xFFFFFFF8 is first cut to 72, which leaves none.
                const std::size_t n = std::min<std::size_t>(16, BYTES - std::min<std::size_t>(b.address, BYTES));
                std::memcpy(image->get_base_address() + b.address, h.data(), n);
            }
        }
        // The mapping goes into the secondary image, that into the image, and the image into the
        // element. fill() keeps no pointer to them and deletes none.
        sec->set_flash_mapping(mapping);
        image->set_sec_bitfield(sec);
        element.set_bitfield(image);
    }
};
}  // namespace

// Runs each block layout through the check with a new device, element and image, since a good
// verdict also changes the image's programming mode.
TEST(PgmChainElementChecks, IntegrityCountsTheIcbBlocksAndTheirBackups)
{
    struct CASE
    {
        const char* what;
        std::vector<BLOCK> blocks;
        bool good;
    };
    // Types 2 and 4 are counted. The good rows have one type 2 block, alone or followed by one
    // type 4 block with the same header. Seed -1 leaves zero bytes, so no magic is found. At
    // address 57 the header would need bytes up to 72, but the last one is 71.
    const CASE cases[] = {
        {"no ICB block", {}, false},
        {"one good ICB block", {{2, 16, 1}}, true},
        {"ICB and equal backup", {{2, 16, 1}, {4, 40, 1}}, true},
        {"ICB and differing backup", {{2, 16, 1}, {4, 40, 2}}, false},
        {"backup before any ICB block", {{4, 40, 1}}, false},
        {"damaged ICB block", {{2, 16, -1}}, false},
        {"three ICB blocks", {{2, 16, 1}, {4, 40, 1}, {4, 40, 1}}, false},
        {"other kinds are not counted", {{1, 0, -1}, {3, 4, -1}, {2, 16, 1}}, true},
        {"header running past the image", {{2, INTEGRITY_FIXTURE::BYTES - 15, 1}}, false},
        {"header past the image", {{2, 0xFFFFFFF8u, 1}}, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        INTEGRITY_FIXTURE fixture;
        PGM_CHAIN_ELEMENT element(fixture.quill);
        fixture.fill(element, c.blocks);
        // The warning count below must cover this row only.
        msg_test_clear_messages();
        EXPECT_EQ(element.check_qx_integrity(false), c.good);
        EXPECT_EQ(element.is_good_quillstoke(), c.good);
        // Both calls above have run by now, and a bad file still gives a single warning.
        EXPECT_EQ(chain_test_count("WPGMIO_BAD_POF_WARNING"), c.good ? 0u : 1u);
        if (c.good)
        {
            // A good verdict leaves the scheme of the backup block selected by the option bits in
            // the image: type 3 gives 16.
            EXPECT_EQ(static_cast<int>(element.get_bitfield()->get_prog_mode()), 16);
        }
        // `accept` is the answer for a bad file.
        EXPECT_TRUE(element.check_qx_integrity(true));
    }
}

// With a .sof path the argument comes straight back as the answer. The empty block list would be
// refused, with a warning, under a .pof path.
TEST(PgmChainElementChecks, IntegrityIsOnlyCheckedOnOnChipFlashPofs)
{
    INTEGRITY_FIXTURE fixture;
    PGM_CHAIN_ELEMENT sof(fixture.quill);
    fixture.fill(sof, {});
    // Must follow fill(), which sets a .pof path.
    sof.set_path(FIO_PATH("/q/a.sof"));
    EXPECT_FALSE(sof.check_qx_integrity(false));
    EXPECT_TRUE(sof.check_qx_integrity(true));
    EXPECT_EQ(chain_test_count("WPGMIO_BAD_POF_WARNING"), 0u);
}

// ---- Feature identifiers

TEST(PgmChainElementChecks, FeatureIdentifiersAsATable)
{
    CHAIN_TEST_WORLD world;
    // Byte 3 holds the kind's bits 0 to 7 in reverse order, bit 7 of byte 2 its bit 8.
    const std::array<unsigned char, 4> zero{}, k120{0, 0, 0, 0x1E}, k124{0, 0, 0, 0x3E}, k126{0, 0, 0x7F, 0x7E},
        k376{0, 0, 0x80, 0x1E};
    struct CASE
    {
        int variant;
        std::array<unsigned char, 4> fid;
        bool ok;
        const char* expected;
        const char* detected;
    };
    // The kinds follow from reversing byte 3: 0x1E becomes 0x78 = 120, 0x3E becomes 0x7C = 124,
    // and 0x7E stays 126. Byte 2 = 0x80 adds 256 to 120 and gives 376, while 0x7F there adds
    // nothing, as only its bit 7 counts. An all-zero identifier passes.
    const CASE cases[] = {
        {31, zero, true, "", ""},
        {31, k120, true, "", ""},
        {35, k120, true, "", ""},
        {36, k120, true, "", ""},
        {31, k124, false, "analog", "flash"},
        {32, k124, true, "", ""},
        {33, k124, true, "", ""},
        {32, k126, false, "flash or analog", "compact"},
        {34, k126, false, "analog", "compact"},
        {36, k126, true, "", ""},
        {33, k376, false, "compact, flash or analog", "invalid"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.fid[3]));
        CHAIN_TEST_DEVICE described;
        described.name = "TKQ" + std::to_string(c.variant);
        described.user_family = 61;
        described.family_variant = static_cast<std::uint16_t>(c.variant);
        PGM_CHAIN_ELEMENT element(world.add(described));
        // The position counts from zero and the message from one, so 2 is reported as index 3.
        element.set_position(2);
        msg_test_clear_messages();
        // The last argument decides only whether a mismatch is reported; the verdict is the same
        // both ways.
        EXPECT_EQ(element.check_qx_fid(c.fid.data(), false), c.ok);
        EXPECT_TRUE(msg_test_get_messages().empty());
        EXPECT_EQ(element.check_qx_fid(c.fid.data(), true), c.ok);
        const auto messages = msg_test_get_messages();
        // ASSERT, because messages[0] is read next.
        ASSERT_EQ(messages.size(), c.ok ? 0u : 1u);
        if (!c.ok)
        {
            EXPECT_EQ(messages[0].text, std::string("Expected the Qev 10 device at index 3 to be of type ") +
                                            c.expected + ", but detected device of type " + c.detected +
                                            " instead. Ensure that you are using the correct programming file.");
        }
    }
    // Other families, and elements without a device, pass anything.
    const std::array<unsigned char, 4> junk{1, 2, 3, 4};
    EXPECT_TRUE(PGM_CHAIN_ELEMENT(world.add("TK7", 7)).check_qx_fid(junk.data(), true));
    EXPECT_TRUE(PGM_CHAIN_ELEMENT().check_qx_fid(junk.data(), true));
    // Family 61 with no variant set: no expected type can be named, so the check aborts instead of
    // answering.
    CHAIN_TEST_DEVICE odd;
    odd.name = "TKQODD";
    odd.user_family = 61;
    PGM_CHAIN_ELEMENT unknown(world.add(odd));
    EXPECT_FATAL_INTERNAL_ERROR(unknown.check_qx_fid(junk.data(), true), "analog || flash || cpld", "PGMIO");
}

// ---- ERAM and LUTRAM ranges

TEST(PgmChainElementChecks, MemoryRangesAreMergedByStartAndSorted)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = world.add("TK1", 1);
    PGMIO_PCF_FILE_INFO* pcf = world.give(device, 64);
    auto location = [](std::uint16_t column, std::uint16_t offset, std::uint16_t n_col, int type) {
        return PGMIO_ERAM_LOCATIONS(column, 0, 0, 0, 0, 0, 0, 0, offset, n_col, true, PGMIO_MEMORY_TYPE_ENUM(type));
    };
    // Type 1 makes the ERAM list, type 3 the LUTRAM list, and type 2 appears in neither. A range
    // starts at column + offset: 30 + 2 = 32, four columns, so 32 to 35. The later entry that also
    // starts at 32 is dropped although it has nine columns. LUTRAM 5 to 7 and 7 to 7 overlap but
    // start differently, so both stay.
    const PGMIO_ERAM_LOCATIONS table[] = {
        location(30, 2, 4, 1), location(10, 0, 2, 1), location(32, 0, 9, 1),
        location(5, 0, 3, 3),  location(20, 0, 1, 2), location(7, 0, 1, 3),
    };
    // Must equal the number of rows in the table, which is handed over as a bare pointer.
    pcf->set_n_eram_locations(6);
    pcf->set_eram_locations(table);
    PGM_CHAIN_ELEMENT element(device);
    // A value no result here has, so that the call is seen to write the count.
    std::uint32_t count = 99;
    const ERAM_INFO* eram = element.get_eram_info(count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(eram[0].start_column, 10);
    EXPECT_EQ(eram[0].end_column, 11);
    EXPECT_EQ(eram[1].start_column, 32);
    EXPECT_EQ(eram[1].end_column, 35);
    // The second call gives the same array, not a new one.
    EXPECT_EQ(element.get_eram_info(count), eram);
    const ERAM_INFO* lutram = element.get_lutram_info(count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(lutram[0].start_column, 5);
    EXPECT_EQ(lutram[0].end_column, 7);
    EXPECT_EQ(lutram[1].start_column, 7);
    EXPECT_EQ(lutram[1].end_column, 7);

    // A generic device and an element without a device have none.
    EXPECT_EQ(PGM_CHAIN_ELEMENT(world.add("GEN", 62)).get_eram_info(count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(PGM_CHAIN_ELEMENT().get_lutram_info(count), nullptr);
    EXPECT_EQ(count, 0u);
    // A normal device whose table was never set is an internal error, unlike the two cases above,
    // which simply have no ranges.
    PGM_CHAIN_ELEMENT without_table(world.add("TK2", 1));
    EXPECT_FATAL_INTERNAL_ERROR(without_table.get_eram_info(count), "eram_locations != NULL", "PGMIO");
}

// ---- Values read from the frames

namespace
{
// Appends frames given as (type, bit size). The list is made only when there is none, so a test
// can call this again to add a frame that was missing before.
void add_frames(PGM_CHAIN_ELEMENT& element, const std::vector<std::pair<int, std::uint32_t>>& frames)
{
    if (element.get_bv_list() == nullptr)
        element.init_bv_list();
    for (const auto& f : frames)
        element.get_bv_list()->push_back(new PGMIO_BIT_VECTOR(f.second, false, PGMIO_BIT_VECTOR_TYPE(f.first)));
}

// A family 7 device marked as advanced, which the partial-reconfiguration counts require; with
// `fbgen` it is a frame-generator device as well.
const ZUR_UROICE* advanced(CHAIN_TEST_WORLD& world, const std::string& name, bool fbgen = false)
{
    CHAIN_TEST_DEVICE described;
    described.name = name;
    described.user_family = 7;
    described.fbgen = fbgen;
    described.info.advanced_family = true;
    return world.add(described);
}
}  // namespace

TEST(PgmChainElementChecks, ErrorDetectionDivisorDelayAndEmrInterval)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    const ZUR_UROICE* device = world.add("TK1", 1);
    // The divisor is two to the power of the highest set bit's position plus one, and 1 for value
    // 0. For 0x0C the highest set bit is 3, giving 16; for 0xFF it is 7, giving 256; for 0x100 it
    // is 8, giving 512.
    const std::pair<std::uint32_t, std::uint32_t> divisors[] = {{0x0C, 16}, {0, 1}, {1, 2}, {0xFF, 256}, {0x100, 512}};
    for (const auto& d : divisors)
    {
        SCOPED_TRACE(d.first);
        f2p.option_values[66] = d.first;
        PGM_CHAIN_ELEMENT element(device);
        add_frames(element, {{3, 32}});
        EXPECT_EQ(element.get_edcrc_div(), 0u);  // no option frame yet: nothing kept
        add_frames(element, {{0, 32}});
        EXPECT_EQ(element.get_edcrc_div(), d.second);
        // 0x40 would give 128, but the first divisor read from an option frame is kept.
        f2p.option_values[66] = 0x40;
        EXPECT_EQ(element.get_edcrc_div(), d.second);
    }

    // Without an option frame the delay is 1. That default is not kept, so the 7 is seen once the
    // frame is there.
    PGM_CHAIN_ELEMENT delay(device);
    EXPECT_EQ(delay.get_edcrc_delay(), 1u);
    add_frames(delay, {{0, 32}});
    f2p.option_values[89] = 7;
    EXPECT_EQ(delay.get_edcrc_delay(), 7u);

    // Load count 0 (not an advanced family) and divisor 2: t = (20 x 2 x 50 + 999) / 1000 = 2.
    f2p.option_values[66] = 1;
    // A new element, because the divisor is kept per element. The sum is 2999, and the integer
    // division leaves 2.
    PGM_CHAIN_ELEMENT plain(device);
    add_frames(plain, {{0, 32}, {3, 320}});
    EXPECT_EQ(plain.get_minimum_emr_interval(), 2u);
    // Load count 10 and divisor 512: t = (20 x 512 x 60 + 999) / 1000 = 615, + 9.
    f2p.option_values[66] = 0x100;
    // The type 3 frame of 320 bits gives 320 / 32 = 10 loads. The product is 614400, so adding 999
    // before the division rounds 614.4 up to 615.
    PGM_CHAIN_ELEMENT wide(advanced(world, "TKA"));
    add_frames(wide, {{0, 32}, {3, 320}});
    EXPECT_EQ(wide.get_minimum_emr_interval(), 624u);
}

// Load count, write count and read count each have their own rule for zero and for missing frames.
TEST(PgmChainElementChecks, PartialReconfigurationCounts)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    const ZUR_UROICE* device = advanced(world, "TKA");
    PGM_CHAIN_ELEMENT element(device);
    EXPECT_EQ(element.get_pr_load_count(), 0u);  // no frames
    // Only the first type 3 frame counts: 96 / 32 = 3. The 40-bit frame of type 0 is passed over,
    // so its odd size raises nothing.
    add_frames(element, {{0, 40}, {3, 96}, {3, 64}});
    EXPECT_EQ(element.get_pr_load_count(), 3u);

    // The six options get 1 to 6, which add up to 21. Option 139 lies between them in number but
    // is not part of the sum, hence its conspicuous 100.
    int n = 0;
    for (int option : {134, 135, 136, 137, 138, 155})
        f2p.pcf_values[option] = static_cast<std::uint32_t>(++n);
    f2p.pcf_values[139] = 100;
    EXPECT_EQ(element.get_pr_write_count(), 21u);
    // For the write count 0 means "not set", and the sum comes back. The read count below keeps a
    // 0 as given.
    element.set_pr_write_count(0);
    EXPECT_EQ(element.get_pr_write_count(), 21u);
    element.set_pr_write_count(5);
    EXPECT_EQ(element.get_pr_write_count(), 5u);
    element.set_pr_read_count(0);
    EXPECT_EQ(element.get_pr_read_count(), 0u);
    element.set_pr_read_count(9);
    EXPECT_EQ(element.get_pr_read_count(), 9u);

    // The option values are still set here; a frame-generator device and a device that is not
    // advanced answer 0 regardless.
    EXPECT_EQ(PGM_CHAIN_ELEMENT(advanced(world, "TKF", true)).get_pr_write_count(), 0u);
    EXPECT_EQ(PGM_CHAIN_ELEMENT(world.add("TK1", 1)).get_pr_write_count(), 0u);

    // 40 bits are not a whole number of 32-bit words.
    PGM_CHAIN_ELEMENT odd(device);
    add_frames(odd, {{3, 40}});
    EXPECT_FATAL_INTERNAL_ERROR(odd.get_pr_load_count(), "(bit_size % CONTROL_BLOCK_DATA_WIDTH_32) == 0", "PGMIO");
    // Frames without one of type 3 are an internal error, while no frames at all answered 0 above.
    PGM_CHAIN_ELEMENT none(device);
    add_frames(none, {{0, 32}});
    EXPECT_FATAL_INTERNAL_ERROR(none.get_pr_load_count(), "found", "PGMIO");
}

// The index counts frames of types 3 and 4 only. The list 0, 3, 4, 3, 1, 4, 4 thus has its type 4
// frames at 1, 3 and 4. Indices 5 and 6 are past the last counted frame and answer false.
TEST(PgmChainElementChecks, RedundancyFramesAreFoundByTheirCoreFrameIndex)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(world.add("TK1", 1));
    EXPECT_FALSE(element.get_w4_info(0));  // no frames: nothing computed yet
    add_frames(element, {{0, 8}, {3, 8}, {4, 8}, {3, 8}, {1, 8}, {4, 8}, {4, 8}});
    const bool expected[] = {false, true, false, true, true, false, false};
    for (std::uint32_t i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(element.get_w4_info(i), expected[i]);
    }
    PGM_CHAIN_ELEMENT none(world.add("TK2", 1));
    add_frames(none, {{3, 8}, {3, 8}});
    EXPECT_FALSE(none.get_w4_info(0));
    EXPECT_FALSE(none.get_w4_info(1));
}

// Family 44 scrubs when both scrub and error detection are on; family 7 scrubs when scrub is on
// and error detection is off. The last case has no option frame and must answer false.
TEST(PgmChainElementChecks, InternalScrubbingAsATable)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    struct CASE
    {
        int family;
        bool fbgen;
        std::uint32_t scrub, error_detection;
        bool enabled;
    };
    const CASE cases[] = {
        {44, false, 1, 1, true}, {44, false, 1, 0, false}, {7, false, 1, 1, false},
        {7, false, 1, 0, true},  {7, false, 0, 0, false},  {7, true, 1, 0, true},
    };
    int n = 0;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + (c.fbgen ? " fbgen " : " ") + std::to_string(c.scrub) + "/" +
                     std::to_string(c.error_detection));
        CHAIN_TEST_DEVICE described;
        described.name = "TKS" + std::to_string(++n);
        described.user_family = c.family;
        described.fbgen = c.fbgen;
        PGM_CHAIN_ELEMENT element(world.add(described));
        // A frame-generator device's option frame is the block of kind 33, whatever its type.
        add_frames(element, {{3, 8}, {c.fbgen ? 3 : 0, 8}});
        // The option frame was added last, so back() is the one to mark.
        element.get_bv_list()->back()->set_fbgen_block_type(c.fbgen ? 33 : 0);
        f2p.option_values[109] = c.scrub;
        f2p.option_values[62] = c.error_detection;
        EXPECT_EQ(element.internal_scrubbing_enable(), c.enabled);
        // The answer was kept at the first call, so turning the scrub option over changes nothing.
        f2p.option_values[109] = c.scrub ^ 1;
        EXPECT_EQ(element.internal_scrubbing_enable(), c.enabled);
    }
    f2p.option_values[109] = 1;
    f2p.option_values[62] = 0;
    // The option values set above would enable scrubbing on family 7, so only the missing option
    // frame can make this false.
    PGM_CHAIN_ELEMENT without(world.add("TKN", 7));
    add_frames(without, {{3, 8}});
    EXPECT_FALSE(without.internal_scrubbing_enable());
}
