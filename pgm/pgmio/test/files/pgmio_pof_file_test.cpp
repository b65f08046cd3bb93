/*
 * Writes programming files of several kinds through PGMIO_POFIO, reads them back, and compares
 * both directions with packets that separate test helpers build and take apart. A typical test
 * describes a device with one tag list per file kind, adds it to a POF_TEST_WORLD, and then either
 * writes a sample image or stores hand-made bytes in a TEST_FOLDER. The device description must be
 * complete before it is added, and a message capture must exist before the call whose messages are
 * counted. The write() and read() helpers cover the usual arguments and turn raw results into
 * owned ones; tests that need other arguments call PGMIO_POFIO directly.
 */
#include "pgmio_pofio.h"

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_crc_file.h"
#include "pgmio_image_memory.h"
#include "pgmio_image_sources.h"
#include "pgmio_chain_services.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_pofio_services.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"
#include "pgmio_ptags.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace
{
// The reader reports this number for the kinds of damage tested below, from a wrong tag order to a
// wrong image size, and not just for a CRC that does not match.
constexpr unsigned POF_CRC_ERROR_ID = 210026;
constexpr unsigned POF_FILE_IO_ERROR_ID = 210006;

// The writer emits packets in the order of the list, and 8, the terminator that carries the CRC,
// comes last. The position matters to the tests: 17, the image data, is the fourth entry and so
// packet index 3.
const std::deque<std::uint16_t> POF_FILE_SOF_TAGS = {1, 2, 3, 17, 18, 19, 21, 23, 59, 47, 8};

// The base device has a 256-bit image and a 32-bit option register. Tests change the returned copy
// before adding it to a world, mostly cutting a tag list down to the packets they care about.
POF_TEST_DEVICE sof_device(const std::string& name = "ZQ10", int family = 20)
{
    POF_TEST_DEVICE d;
    d.name = name;
    d.family = family;
    d.bits = 256;
    d.option_bits = 32;
    d.tags["sof"] = POF_FILE_SOF_TAGS;
    d.tags["pof"] = {1, 2, 3, 17, 18, 19, 8};
    d.tags["msf"] = {1, 2, 32, 33, 48, 8};
    d.tags["pmsf"] = {1, 2, 32, 8};
    d.tags["psm"] = {1, 2, 17, 8};
    d.tags["jic"] = {1, 2, 17, 8};
    return d;
}

std::unique_ptr<PGMIO_BITFIELD> pof_file_sample_image(std::uint32_t bits = 256)
{
    auto image = std::make_unique<PGMIO_BITFIELD>("Assembler", bits);
    // The factor 37 is odd, so the byte values repeat only after 256 bytes, and a shifted or
    // swapped byte in the 32-byte image shows up.
    for (std::uint32_t i = 0; i < image->get_byte_size(); ++i)
        image->get_base_address()[i] = static_cast<unsigned char>(i * 37 + 5);
    image->set_comment("a comment");
    image->set_option_reg(0x12345678ul);
    image->set_jtag_user_code(0xCAFEF00Du);
    image->set_pof_id(7);
    image->set_project_hash("0123abcd");
    image->set_icd_device_name("icd");
    image->set_icd_version("1.2");
    // The array is handed over to the image, and nothing here frees it.
    auto* cff = new unsigned char[3]{1, 2, 3};
    image->set_cff_base_address(cff);
    // 20 bits take three bytes, the last one half used; its value 3 lies in the low half and so
    // survives the round trip.
    image->set_cff_bit_size(20);
    return image;
}

std::string read_pof_bytes(const std::string& path)
{
    return test_read_file(path);
}

// A switch set for the life of the object.
class CFG_TEST_OVERRIDE
{
public:
    // The key is kept as a pointer, so it must outlive the object; the callers pass literals.
    CFG_TEST_OVERRIDE(const char* key, const char* value) : m_key(key) { cfg_set_value(key, value); }
    // The earlier value is not saved, so two nested overrides of one key would both end with the
    // first destructor.
    ~CFG_TEST_OVERRIDE() { cfg_test_clear_override(m_key); }
    // A copy would clear the switch a second time, possibly while it is still wanted.
    CFG_TEST_OVERRIDE(const CFG_TEST_OVERRIDE&) = delete;
    CFG_TEST_OVERRIDE& operator=(const CFG_TEST_OVERRIDE&) = delete;

private:
    const char* m_key;
};

// The device must not be null, since its name is taken from it. The path need not end in the kind:
// the writer puts the kind's own extension there.
bool write(const ZUR_UROICE* device, const std::string& kind, const std::string& path, const PGMIO_BITFIELD& image,
           const PGMIO_PR_MASK* pr_mask = nullptr, std::vector<std::string>* receipt = nullptr, bool compress = false)
{
    PGMIO_POFIO pofio(device, kind);
    return pofio.write_pof_file(FIO_PATH(path), &image, device->get_name(), nullptr, pr_mask, nullptr, receipt, 0,
                                false, compress, 0);
}

// Returns the image, or null when the read fails. A mask is requested in either case, and goes to
// the caller or is freed here.
std::unique_ptr<PGMIO_BITFIELD> read(const ZUR_UROICE* device, const std::string& kind, const std::string& path,
                                     std::unique_ptr<PGMIO_PR_MASK>* pr_mask = nullptr)
{
    PGMIO_POFIO pofio(device, kind);
    PGMIO_BITFIELD* image = nullptr;
    PGMIO_PR_MASK* mask = nullptr;
    const bool ok = pofio.read_pof_file(FIO_PATH(path), &image, nullptr, &mask, nullptr);
    if (pr_mask != nullptr)
        pr_mask->reset(mask);
    else
        delete mask;
    if (!ok)
    {
        // A failed read must leave the output pointer null, since a half-built image would have no
        // clear owner.
        EXPECT_EQ(image, nullptr);
    }
    return std::unique_ptr<PGMIO_BITFIELD>(image);
}
}  // namespace

// ---- CRC

TEST(PgmioPofCrc, CheckValueAndResidueOfAWrittenFile)
{
    // The function returns the bare register without the final inversion, so the test inverts it:
    // 0x6F91 becomes 0x906E, the known check value of this CRC for the digits 1 to 9.
    EXPECT_EQ(static_cast<std::uint16_t>(~pgmio_pof_crc16(0xFFFF, "123456789", 9)), 0x906E);
    // In blocks, as payloads pass.
    EXPECT_EQ(pgmio_pof_crc16(pgmio_pof_crc16(0xFFFF, "1234", 4), "56789", 5), 0x6F91);

    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    const auto image = pof_file_sample_image();
    ASSERT_TRUE(write(device, "sof", folder.file("a.sof"), *image));
    const std::string bytes = read_pof_bytes(folder.file("a.sof"));
    // Running the CRC over a file together with its stored, inverted CRC leaves the fixed residue
    // 0xF0B8, whatever the contents. No knowledge of the packets is needed for this check.
    EXPECT_EQ(pof_test_crc_register(bytes), 0xF0B8);
    // The independent builder makes the same file from the packets the writer chose.
    const auto packets = pof_test_packets(bytes);
    ASSERT_FALSE(packets.empty());
    // The last packet is the terminator. It is dropped because pof_test_file() adds its own, with
    // a CRC it works out itself.
    const std::vector<POF_TEST_PACKET> body(packets.begin(), packets.end() - 1);
    EXPECT_EQ(pof_test_file("SOF", 0, body), bytes);
}

// Payloads of any size read through the CRC wrapper (those larger than the caches pass through a
// chunk of their own): every byte lands where it belongs, whatever the destination's alignment,
// and the CRC is that of the file's bytes, so that damage anywhere is found; a file that ends
// early fails the read.
TEST(PgmioPofCrc, PayloadsOfAnySizeLandWholeAndChecked)
{
    TEST_FOLDER folder;
    // Three blocks of 65536 bytes and 77 more lie above the streaming limit, so that the payload
    // does not end on a block boundary.
    const std::size_t large = PGMIO_STREAMING_FROM + 3 * 65536 + 77;
    const struct
    {
        std::size_t size;
        std::size_t offset;   // of the destination from an aligned address
        std::size_t damaged;  // byte flipped in the file, or npos
        bool truncated;
    } rows[] = {
        {1000, 0, std::string::npos, false},
        {PGMIO_STREAMING_FROM - 1, 5, std::string::npos, false},
        {large, 13, std::string::npos, false},
        {large, 13, large - 70000, false},
        {large, 0, 1, false},
        {large, 13, std::string::npos, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.size << " bytes at offset " << row.offset << ", damaged at "
                                        << row.damaged << (row.truncated ? ", truncated" : ""));
        std::string bytes(row.size, '\0');
        // The pattern repeats only after 2^21 bytes, and bytes 65536 apart differ, so a block that
        // lands in another block's place is noticed.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        // The CRC is stored inverted and low byte first, as in a real file, and is taken before
        // the damage below so that the two disagree.
        const std::uint16_t crc = static_cast<std::uint16_t>(~pgmio_pof_crc16(0xFFFF, bytes.data(), bytes.size()));
        std::string file = bytes + pof_le(crc, 2);
        if (row.damaged != std::string::npos)
            file[row.damaged] = static_cast<char>(file[row.damaged] ^ 0x10);
        // This removes the two CRC bytes and the last payload byte, so the payload read itself
        // must fail.
        if (row.truncated)
            file.resize(row.size - 1);
        ASSERT_TRUE(test_write_file(folder.file("p.bin"), file));

        FIO_BIN_IFILE in(folder.file("p.bin").c_str());
        PGMIO_CRC_IFILE crc_in(in);
        // The 64 spare bytes are for rounding the address up, and row.offset is for the shift
        // after that.
        const std::unique_ptr<unsigned char[]> room(new unsigned char[row.size + 64 + row.offset]);
        // The step to the next multiple of 64 is 1 to 64 bytes, and a full 64 if the address is
        // already aligned. With an address of 16 modulo 64 it is 48, and the row's offset is then
        // added to the aligned address.
        unsigned char* const at = room.get() + (64 - reinterpret_cast<std::uintptr_t>(room.get()) % 64) + row.offset;
        const bool read = crc_in.read(at, static_cast<std::uint32_t>(row.size));
        EXPECT_EQ(read, !row.truncated);
        if (!read)
            continue;
        // The comparison is with the file, not with the original bytes: a damaged byte must arrive
        // as it was stored, and the CRC has to report it.
        EXPECT_EQ(std::memcmp(at, file.data(), row.size), 0);
        EXPECT_EQ(crc_in.check_crc(), row.damaged == std::string::npos);
    }
}

// ---- Writer tables

TEST(PgmioPofWriter, HeaderPerKind)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    const auto image = pof_file_sample_image();
    // The strings need an explicit length because they contain NULs. POF has the version 1 in the
    // byte at offset 6, where the other kinds have 0.
    const struct
    {
        const char* kind;
        std::string header;
    } rows[] = {
        {"pof", std::string("POF\0\0\0\x01\0", 8)},  {"sof", std::string("SOF\0\0\0\0\0", 8)},
        {"psm", std::string("PSM\0\0\0\0\0", 8)},    {"jic", std::string("JIC\0\0\0\0\0", 8)},
        {"pmsf", std::string("PMSF\0\0\0\0", 8)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        // The PMSF list contains PR_MASK, and writing that kind without a mask is a fatal error.
        // The kinds that do not list it accept the mask too.
        PGMIO_PR_MASK mask("r", 32, 0);
        ASSERT_TRUE(write(device, row.kind, folder.file("h.x"), *image, &mask));
        // The file was asked for as h.x but is found under the kind's extension, which shows that
        // the writer replaces it.
        EXPECT_EQ(read_pof_bytes(folder.file(std::string("h.") + row.kind)).substr(0, 8), row.header);
    }
}

TEST(PgmioPofWriter, PacketCountFollowsOmissionRules)
{
    TEST_FOLDER folder;
    // The expected column lists the tags left after omission. A listed tag may yield no packet
    // when the image has nothing worth storing, as with tag 23 for a POF id of 1, or two packets,
    // as with tag 44.
    const struct
    {
        const char* name;
        std::deque<std::uint16_t> tags;
        void (*prepare)(PGMIO_BITFIELD&);
        bool skip_creator;
        std::vector<std::uint16_t> expected;
    } rows[] = {
        {"creator skipped", {1, 2, 3, 17, 8}, [](PGMIO_BITFIELD&) {}, true, {2, 3, 17, 8}},
        {"options twice", {2, 44, 8}, [](PGMIO_BITFIELD&) {}, false, {2, 44, 44, 8}},
        {"pof id 1", {2, 23, 8}, [](PGMIO_BITFIELD& i) { i.set_pof_id(1); }, false, {2, 8}},
        {"pof id 2", {2, 23, 8}, [](PGMIO_BITFIELD& i) { i.set_pof_id(2); }, false, {2, 23, 8}},
        {"clamp all Z", {2, 25, 8}, [](PGMIO_BITFIELD& i) { i.set_clamp_vector(std::string("aZ;bZ")); }, false, {2, 8}},
        {"clamp one not Z", {2, 25, 8}, [](PGMIO_BITFIELD& i) { i.set_clamp_vector(std::string("aZ;b1")); }, false,
         {2, 25, 8}},
        {"empty core list", {2, 22, 8}, [](PGMIO_BITFIELD&) {}, false, {2, 8}},
        {"no SLD, debug files, ICB", {2, 29, 36, 56, 8}, [](PGMIO_BITFIELD&) {}, false, {2, 8}},
        {"PR mask without ERAM buffer", {2, 32, 33, 48, 8}, [](PGMIO_BITFIELD&) {}, false, {2, 32, 33, 8}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The switch is set explicitly in both directions, so that a row does not depend on the
        // configured default.
        CFG_TEST_OVERRIDE skip("pgmio_test_skip_pof_creator_id", row.skip_creator ? "on" : "off");
        POF_TEST_WORLD world;
        POF_TEST_DEVICE d = sof_device();
        d.tags["sof"] = row.tags;
        const ZUR_UROICE* device = world.add(d);
        auto image = pof_file_sample_image();
        row.prepare(*image);
        // The mask goes to every row but matters in the last one, where tag 48 drops out because
        // no ERAM mask buffer has been set.
        PGMIO_PR_MASK mask("region", 48, 0);
        ASSERT_TRUE(write(device, "sof", folder.file("c.sof"), *image, &mask));
        const std::string bytes = read_pof_bytes(folder.file("c.sof"));
        std::vector<std::uint16_t> tags;
        for (const auto& p : pof_test_packets(bytes))
            tags.push_back(p.tag);
        EXPECT_EQ(tags, row.expected);
        // The four bytes at offset 8 hold the number of packets really written, terminator
        // included: {2, 44, 44, 8} gives 4 although its list has three tags.
        EXPECT_EQ(bytes.substr(8, 4), pof_le(row.expected.size(), 4));
    }
}

TEST(PgmioPofWriter, MaskFormAtTheSparseBoundary)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device();
    d.option_bits = 0;  // the kind carries no option register
    d.tags["pmsf"] = {2, 17, 32, 8};
    const ZUR_UROICE* device = world.add(d);
    const auto image = pof_file_sample_image();
    // The rows fit the rule that the sparse form is used while the number of non-zero bytes is
    // below bytes / 6 in whole numbers. 600 / 6 is 100, so 99 is sparse and 100 is not; 5 / 6 is
    // 0, so even an empty mask of 5 bytes is stored in full.
    const struct
    {
        std::size_t bytes;
        std::size_t nonzero;
        bool sparse;
    } rows[] = {{600, 99, true}, {600, 100, false}, {5, 0, false}, {6, 0, true}, {12, 0, true}, {12, 1, true}, {12, 2, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.bytes) + " bytes, " + std::to_string(row.nonzero) + " set");
        auto* buffer = new std::vector<unsigned char>(row.bytes, 0);
        // The set bytes are spread evenly, 6 apart for 600 bytes with 99 or 100 set. The values
        // run from 1 to at most 100, so none is zero by accident and the count holds.
        for (std::size_t i = 0; i < row.nonzero; ++i)
            (*buffer)[i * (row.bytes / std::max<std::size_t>(row.nonzero, 1))] = static_cast<unsigned char>(i + 1);
        PGMIO_PR_MASK mask("rx");
        // The mask takes over the buffer, which is not freed here.
        mask.set_mask_buffer(buffer);
        ASSERT_TRUE(write(device, "pmsf", folder.file("m.pmsf"), *image, &mask));
        const auto packets = pof_test_packets(read_pof_bytes(folder.file("m.pmsf")));
        // The payload below is taken by index, so the count must be right first: name, image,
        // mask, terminator.
        ASSERT_EQ(packets.size(), 4u);
        const std::string& p = packets[2].payload;
        // Before the data stand a 2-byte name length, the 3 name bytes, a 4-byte bit count at
        // offset 5 and a 2-byte form code at offset 9, together 11 bytes.
        const std::size_t head = 3 + 8;  // N = 3 ("rx" and NUL)
        // The sparse form has a 4-byte count and then 5 bytes per entry, a 4-byte index and the
        // value. With 99 set bytes out of 600 it takes 11 + 4 + 495 = 510 bytes instead of 611.
        EXPECT_EQ(p.size(), row.sparse ? head + 4 + 5 * row.nonzero : head + row.bytes);
        EXPECT_EQ(p.substr(5, 4), pof_le(8 * row.bytes, 4));
        EXPECT_EQ(p.substr(9, 2), pof_le(row.sparse ? 3 : 1, 2));
        // The reader gives back the same bytes.
        std::unique_ptr<PGMIO_PR_MASK> back;
        ASSERT_NE(read(device, "pmsf", folder.file("m.pmsf"), &back), nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(*back->get_mask_buffer_ptr(), *mask.get_mask_buffer_ptr());
        EXPECT_EQ(back->get_name(), "rx");
    }
}

TEST(PgmioPofWriter, SummaryLines)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    auto image = pof_file_sample_image();
    // This id must show up in the line of b.msf but not in that of a.static.msf, so the file name
    // decides whether it is reported.
    image->set_prpof_id(9);
    PGMIO_PR_MASK mask("r", 32, 0);
    // The four writes append to the same list, one line each, in the order of the calls.
    std::vector<std::string> receipt;
    ASSERT_TRUE(write(device, "msf", folder.file("a.static.msf"), *image, &mask, &receipt));
    ASSERT_TRUE(write(device, "msf", folder.file("b.msf"), *image, &mask, &receipt));
    ASSERT_TRUE(write(device, "psm", folder.file("c.psm"), *image, &mask, &receipt));
    // A long path is never cut.
    const std::string long_name = folder.file(std::string(200, 'n') + ".sof");
    ASSERT_TRUE(write(device, "sof", long_name, *image, &mask, &receipt));
    ASSERT_EQ(receipt.size(), 4u);
    EXPECT_EQ(receipt[0], "; " + folder.file("a.static.msf"));
    EXPECT_EQ(receipt[1], "PR bitstream ID = 9 ; " + folder.file("b.msf"));
    EXPECT_EQ(receipt[2], "; " + folder.file("c.psm"));
    char expected[128];
    // Just the fixed part goes through the buffer of 128 characters. The path has more than 200
    // and is appended as a string.
    std::snprintf(expected, sizeof expected, "JTAG usercode = 0xCAFEF00D,Checksum = 0x%08X ; ",
                  image->get_checksum(device, true, false));
    EXPECT_EQ(receipt[3], expected + long_name);
}

// ---- Round trips

TEST(PgmioPofFile, RoundTripKeepsImageFields)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    auto image = pof_file_sample_image();
    // The flags are set to true so that a flag lost on the way shows up in the image read back.
    image->set_remote_update(true);
    image->set_pfl_flag(true);
    image->set_sfl_flag(true);
    image->set_first_sfl_instance_version(5);
    image->set_pr_regions_vertical_overlap(true);
    ASSERT_TRUE(write(device, "sof", folder.file("r.sof"), *image));
    const auto back = read(device, "sof", folder.file("r.sof"));
    ASSERT_NE(back, nullptr);
    // The size is asserted before the comparison, which reads 32 bytes from both images without a
    // further check.
    ASSERT_EQ(back->get_bit_size(), 256u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->get_base_address()), 32),
              std::string(reinterpret_cast<const char*>(image->get_base_address()), 32));
    EXPECT_EQ(back->get_comment(), "a comment");
    EXPECT_EQ(back->get_option_reg(), 0x12345678u);
    EXPECT_EQ(back->get_option_reg_bit_size(), 32u);
    EXPECT_EQ(back->get_jtag_user_code(), 0xCAFEF00Du);
    EXPECT_EQ(back->get_pof_id(), 7u);
    EXPECT_EQ(back->get_project_hash(), "0123abcd");
    EXPECT_EQ(back->get_icd_device_name(), "icd");
    EXPECT_EQ(back->get_icd_version(), "1.2");
    EXPECT_EQ(back->get_cff_bit_size(), 20u);
    EXPECT_EQ(back->get_cff_base_address()[2], 3);
    EXPECT_TRUE(back->is_remote_update());
    // The remote flag must not come back as the local one.
    EXPECT_FALSE(back->is_local_update());
    EXPECT_TRUE(back->get_pfl_flag());
    EXPECT_TRUE(back->get_sfl_flag());
    EXPECT_EQ(back->get_first_sfl_instance_version(), 5);
    EXPECT_TRUE(back->get_pr_regions_vertical_overlap());
    // The creator text in the file contains the name the image was constructed with.
    EXPECT_NE(back->get_read_file_creator().find("Assembler"), std::string::npos);
}

TEST(PgmioPofFile, OptionRegisterForms)
{
    TEST_FOLDER folder;
    // Payload sizes by form: tag 18 holds just the register up to 32 bits, but register and shadow
    // together above that, so 48 bits give 6 + 6 = 12 bytes. Tag 44 writes two packets, each with
    // one byte before or beside the data, so 48 bits give 7 and 16 bits give 3.
    const struct
    {
        std::uint32_t option_bits;
        std::uint16_t tag;
        std::size_t payload;
    } rows[] = {{16, 18, 2}, {32, 18, 4}, {48, 18, 12}, {48, 44, 7}, {16, 44, 3}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.option_bits) + " bits, tag " + std::to_string(row.tag));
        POF_TEST_WORLD world;
        POF_TEST_DEVICE d = sof_device();
        d.option_bits = row.option_bits;
        d.tags["sof"] = {2, 17, row.tag, 8};
        const ZUR_UROICE* device = world.add(d);
        auto image = pof_file_sample_image();
        image->set_option_reg_bit_size(row.option_bits);
        // Register and shadow get different patterns, 0xA0 upwards and 0x50 upwards, so that an
        // exchange of the two is noticed.
        for (std::uint32_t i = 0; i < row.option_bits / 8; ++i)
        {
            image->get_option_reg_base_address()[i] = static_cast<unsigned char>(0xA0 + i);
            image->get_option_reg_shadow_base_address()[i] = static_cast<unsigned char>(0x50 + i);
        }
        ASSERT_TRUE(write(device, "sof", folder.file("o.sof"), *image));
        const auto packets = pof_test_packets(read_pof_bytes(folder.file("o.sof")));
        ASSERT_GE(packets.size(), 3u);
        EXPECT_EQ(packets[2].payload.size(), row.payload);
        const auto back = read(device, "sof", folder.file("o.sof"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_option_reg_bit_size(), row.option_bits);
        for (std::uint32_t i = 0; i < row.option_bits / 8; ++i)
            EXPECT_EQ(back->get_option_reg_base_address()[i], 0xA0 + i);
        // Tag 18 with 32 bits or fewer does not store the shadow, so there is nothing to compare
        // in those rows.
        if (row.option_bits > 32 || row.tag == 44)
        {
            for (std::uint32_t i = 0; i < row.option_bits / 8; ++i)
                EXPECT_EQ(back->get_option_reg_shadow_base_address()[i], 0x50 + i);
        }
    }
}

TEST(PgmioPofFile, MsfMaskSetRoundTrip)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    // The MSF list has no image tag, so an image of 0 bits is enough to write the file.
    PGMIO_BITFIELD empty("Assembler", 0);
    // 40 bits make a mask of 5 bytes, so the byte with index 3 set below lies inside it.
    PGMIO_PR_MASK mask("region_1", 40, 0);
    (*mask.get_mask_buffer_ptr())[3] = 0x81;
    (*mask.get_freeze_high_buffer_ptr())[39] = 0x7;
    mask.set_eram_mask_buffer(new std::vector<unsigned char>(10, 0x11));
    ASSERT_TRUE(write(device, "msf", folder.file("p.msf"), empty, &mask));
    std::unique_ptr<PGMIO_PR_MASK> back;
    const auto image = read(device, "msf", folder.file("p.msf"), &back);
    ASSERT_NE(image, nullptr);
    // Although the file holds no image data, the reader returns an image object, with a size of 0
    // bits.
    EXPECT_EQ(image->get_bit_size(), 0u);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_name(), "region_1");
    EXPECT_EQ(*back->get_mask_buffer_ptr(), *mask.get_mask_buffer_ptr());
    EXPECT_EQ(*back->get_freeze_high_buffer_ptr(), *mask.get_freeze_high_buffer_ptr());
    ASSERT_NE(back->get_eram_mask_buffer_ptr(), nullptr);
    EXPECT_EQ(*back->get_eram_mask_buffer_ptr(), std::vector<unsigned char>(10, 0x11));
    // A buffer the file does not contain stays null and does not become an empty vector.
    EXPECT_EQ(back->get_lutram_high_buffer_ptr(), nullptr);
}

TEST(PgmioPofFile, CompressedFileIsTheGzipOfThePlainOne)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    const auto image = pof_file_sample_image();
    ASSERT_TRUE(write(device, "pof", folder.file("plain.pof"), *image));
    // The same image is written again with the compress argument set, so that the two files can be
    // compared once unpacked.
    ASSERT_TRUE(write(device, "pof", folder.file("packed.pof"), *image, nullptr, nullptr, true));
    const std::string packed = read_pof_bytes(folder.file("packed.pof"));
    ASSERT_GE(packed.size(), 2u);
    // A gzip stream starts with the bytes 1F 8B.
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");
    // read() has no argument for compression, so the reader has to recognise the packed form from
    // the file itself.
    const auto back = read(device, "pof", folder.file("packed.pof"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_jtag_user_code(), 0xCAFEF00Du);
    // The checks above need no outside tool. Without zcat, just the comparison of the unpacked
    // bytes is left out.
    if (!outside_tool_installed(OUTSIDE_TOOL::ZCAT, "the gzip POF is not unpacked"))
        return;
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::ZCAT) + " " + folder.file("packed.pof") + " > " + folder.file("unpacked.pof");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_pof_bytes(folder.file("unpacked.pof")), read_pof_bytes(folder.file("plain.pof")));
}

TEST(PgmioPofFile, FailedWriteKeepsThePreviousFile)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device();
    // 8 << 20 bits are 1 MiB of image data, well beyond the 64 KiB limit set below.
    d.bits = 8u << 20;
    const ZUR_UROICE* device = world.add(d);
    const std::string target = folder.file("keep.sof");
    ASSERT_TRUE(test_write_file(target, std::string("previous")));
    const auto image = pof_file_sample_image(d.bits);
    // By default the signal for exceeding the file size limit ends the process. Once it is
    // ignored, the write call fails instead, and the writer can report the error.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    rlimit small = old_limit;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MSG_TEST_CAPTURE capture;
    const bool written = write(device, "sof", target, *image);
    // The limit is put back before the checks, so that it does not affect what the test itself
    // writes afterwards.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_FALSE(written);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, POF_FILE_IO_ERROR_ID), 1u);
    // The old content must survive and no second file may remain, so the target may be replaced
    // only after the new file is complete.
    EXPECT_EQ(read_pof_bytes(target), "previous");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"keep.sof"});
}

// ---- Damaged files

TEST(PgmioPofReader, DamagedFilesAreCorrupt)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device();
    d.option_bits = 0;
    d.tags["sof"] = {2, 17, 19, 8};
    d.tags["pmsf"] = {2, 32, 8};
    d.tags["msf"] = {2, 32, 8};
    d.tags["pof"] = {2, 17, 8};
    const ZUR_UROICE* device = world.add(d);
    const std::string cram(32, '\x5A');
    const POF_TEST_PACKET name = pof_text(2, "ZQ10");
    const POF_TEST_PACKET data = pof_block(17, 256, cram);
    // A user code of 8 bits with the data byte 0x80, which comes back as 0x80 in the image.
    const POF_TEST_PACKET user = {19, pof_block(19, 8, "", 8).payload + "\x80"};
    // A PR mask packet in the full form: name length 2, the name with its NUL, 64 bits, form code
    // 1 and 8 data bytes, 18 bytes in all.
    const std::string mask = pof_le(2, 2) + std::string("m\0", 2) + pof_le(64, 4) + pof_le(1, 2) + std::string(8, '\1');
    const std::string good = pof_test_file("SOF", 0, {name, data, user});

    std::string flipped = good;
    // The header takes 8 bytes, the packet count 4, and the tag and length of the first packet 6,
    // so offset 20 is the third letter of the device name. The flip turns ZQ10 into ZQ15.
    flipped[20] = static_cast<char>(flipped[20] ^ 0x04);
    // The header counts one packet more than the builder adds and there is no terminator, so the
    // packet head appended below is read as a genuine second packet. It claims 4294967280 bytes
    // where 40 follow.
    std::string huge = pof_test_file("SOF", 0, {name}, false, 1);
    huge += pof_le(17, 2) + pof_le(0xFFFFFFF0u, 4) + std::string(40, '\0');

    // Besides damage, the table fixes what is tolerated: unknown or unlisted tags, a short
    // ICB_INFO, and an MSF mask without an image, which a PMSF does not allow. Some rows miss by
    // one: 257 bits do not fit in 32 bytes, and index 8 lies just outside a 64-bit mask of 8
    // bytes.
    const struct
    {
        const char* name;
        const char* kind;
        std::string bytes;
        bool reads;
    } rows[] = {
        {"good", "sof", good, true},
        {"terminator missing", "sof", pof_test_file("SOF", 0, {name, data, user}, false), false},
        {"terminator misplaced", "sof", pof_test_file("SOF", 0, {name, {8, pof_le(0, 2)}, data, user}), false},
        {"terminator followed", "sof", good + pof_le(3, 2) + pof_le(1, 4) + std::string(1, '\0'), false},
        {"count past the terminator", "sof", pof_test_file("SOF", 0, {name, data, user}, true, 1), false},
        {"one flipped bit", "sof", flipped, false},
        {"POF version 0", "pof", pof_test_file("POF", 0, {name, data}), false},
        {"POF version 1", "pof", pof_test_file("POF", 1, {name, data}), true},
        {"header of another kind", "sof", pof_test_file("POF", 1, {name, data, user}), false},
        {"duplicate PR_MASK", "pmsf", pof_test_file("PMSF", 0, {name, data, {32, mask}, {32, mask}}), false},
        {"PMSF mask without image", "pmsf", pof_test_file("PMSF", 0, {name, {32, mask}}), false},
        {"MSF mask without image", "msf", pof_test_file("MSF", 0, {name, {32, mask}}), true},
        {"missing required tag", "pof", pof_test_file("POF", 1, {name}), false},
        {"JTAG_USER missing", "sof", pof_test_file("SOF", 0, {name, data}), false},
        {"JTAG_USER of 16 bits", "sof", pof_test_file("SOF", 0, {name, data, pof_block(19, 16, "ab", 16)}), false},
        {"4-byte ICB_INFO", "sof", pof_test_file("SOF", 0, {name, data, user, {56, "abcd"}}), true},
        {"tag 39", "sof", pof_test_file("SOF", 0, {name, data, {39, "xyz"}, user}), true},
        {"tag outside the list", "sof", pof_test_file("SOF", 0, {name, data, pof_text(3, "c"), user}), true},
        {"text of length 0", "sof", pof_test_file("SOF", 0, {name, {3, ""}, data, user}), false},
        {"POFID of length 8", "sof", pof_test_file("SOF", 0, {name, data, {23, std::string(8, '\1')}, user}), false},
        {"odd OPTION_REGISTER", "sof", pof_test_file("SOF", 0, {name, data, {18, std::string(5, '\1')}, user}), false},
        {"bit count past the packet", "sof", pof_test_file("SOF", 0, {name, pof_block(17, 257, cram), user}), false},
        {"wrong image size", "sof", pof_test_file("SOF", 0, {name, pof_block(17, 248, cram.substr(1)), user}), false},
        {"second image", "sof", pof_test_file("SOF", 0, {name, data, data, user}), false},
        {"unknown device", "sof", pof_test_file("SOF", 0, {pof_text(2, "NOPE"), data, user}), false},
        {"flash name without flash image", "sof", pof_test_file("SOF", 0, {name, data, pof_text(27, "F"), user}), false},
        {"sparse index outside the mask", "pmsf",
         pof_test_file("PMSF", 0,
                       {name, data,
                        {32, pof_le(2, 2) + std::string("m\0", 2) + pof_le(64, 4) + pof_le(3, 2) + pof_le(1, 4) +
                                 pof_le(8, 4) + "\1"}}),
         false},
        {"4 GB packet in a small file", "sof", huge, false},
        {"truncated", "sof", good.substr(0, good.size() - 3), false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = folder.file(std::string("d.") + row.kind);
        ASSERT_TRUE(test_write_file(path, row.bytes));
        MSG_TEST_CAPTURE capture;
        const auto image = read(device, row.kind, path);
        EXPECT_EQ(image != nullptr, row.reads);
        // Whatever the cause, a refused file gives exactly one corrupt-file error, and an accepted
        // one gives none.
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, POF_CRC_ERROR_ID), row.reads ? 0u : 1u);
        // Bad input comes from the user, so it must not surface as an internal error.
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

TEST(PgmioPofReader, TagDetails)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device();
    d.option_bits = 0;
    // ICB_INFO is listed here, so the 4-byte packet is passed over because of its length and not
    // because its tag is unlisted.
    d.tags["sof"] = {2, 17, 19, 56, 8};
    const ZUR_UROICE* device = world.add(d);
    const std::string path = folder.file("t.sof");
    const std::string body_user = pof_block(19, 8, "", 8).payload + "\x80";
    ASSERT_TRUE(test_write_file(
        path, pof_test_file("SOF", 0,
                            {pof_text(2, "ZQ10"), pof_block(17, 256, std::string(32, '\0')), {19, body_user},
                             {39, "xy"}, pof_text(3, "not listed"), {56, "abcd"}})));
    MSG_TEST_CAPTURE capture;
    const auto image = read(device, "sof", path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_jtag_user_code(), 0x80u);
    EXPECT_EQ(image->get_icb_data(), nullptr);  // a 4-byte ICB_INFO is ignored
    // The expected value comes from a fresh image, so the test does not depend on what the default
    // comment is.
    EXPECT_EQ(image->get_comment(), PGMIO_BITFIELD("x", 0).get_comment());  // not in the kind's list
    bool unknown = false;
    // Other messages may appear as well; the test just looks for the one that names the unknown
    // tag.
    for (const MSG_TEST_RECORD& m : capture.messages())
        if (m.kind == MSG_TEST_INFO && m.text == "Encountered unknown file construct (tag 39) in file " + path)
            unknown = true;
    EXPECT_TRUE(unknown);

    // JTAG_USER may be missing for family 61, or with the switch on.
    const std::string without = pof_test_file("SOF", 0, {pof_text(2, "Q61"), pof_block(17, 256, std::string(32, '\0'))});
    POF_TEST_DEVICE q = sof_device("Q61", 61);
    // JTAG_USER, tag 19, stays in the list, so the family alone makes the difference between this
    // device and the next.
    q.tags["sof"] = {2, 17, 19, 8};
    q.option_bits = 0;
    const ZUR_UROICE* q61 = world.add(q);
    ASSERT_TRUE(test_write_file(path, without));
    EXPECT_NE(read(q61, "sof", path), nullptr);
    POF_TEST_DEVICE s = sof_device("Q20", 20);
    s.tags["sof"] = {2, 17, 19, 8};
    s.option_bits = 0;
    const ZUR_UROICE* q20 = world.add(s);
    // The file is written again because the name inside it must be that of the device it is read
    // for.
    ASSERT_TRUE(test_write_file(path, pof_test_file("SOF", 0, {pof_text(2, "Q20"), pof_block(17, 256, std::string(32, '\0'))})));
    EXPECT_EQ(read(q20, "sof", path), nullptr);
    // The same file and device that were just refused are now accepted. The switch stays on until
    // the test ends.
    CFG_TEST_OVERRIDE allow("SOF_ALLOW_MISSING_PTAG", "on");
    EXPECT_NE(read(q20, "sof", path), nullptr);
}

TEST(PgmioPofPrecheck, FindsTheDeviceOrSaysWhy)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    const auto image = pof_file_sample_image();
    // The file is compressed, so the precheck has to unpack it to reach the device name.
    ASSERT_TRUE(write(device, "sof", folder.file("p.sof"), *image, nullptr, nullptr, true));
    MSG_TEST_CAPTURE capture;
    const ZUR_UROICE* found = nullptr;
    std::string name;
    EXPECT_TRUE(pgmio_precheck_pof_file(FIO_PATH(folder.file("p.sof")), &found, &name, false));
    EXPECT_EQ(found, device);
    EXPECT_EQ(name, "ZQ10");

    // The name and the kind are taken from the bytes. b.sof holds a POF in the first row, and the
    // message must then speak of a POF file.
    const struct
    {
        const char* name;
        std::string bytes;
        unsigned id;
    } rows[] = {
        {"POF version 0", pof_test_file("POF", 0, {pof_text(2, "ZQ10")}), 210000},
        {"no device name", pof_test_file("SOF", 0, {pof_text(3, "c")}), 210000},
        {"name of length 0", pof_test_file("SOF", 0, {{2, ""}}), 210000},
        {"unknown device", pof_test_file("SOF", 0, {pof_text(2, "NOPE")}), 210009},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The capture covers the whole table, so what the previous row left must go before the
        // count.
        msg_test_clear_messages();
        ASSERT_TRUE(test_write_file(folder.file("b.sof"), row.bytes));
        found = device;
        EXPECT_FALSE(pgmio_precheck_pof_file(FIO_PATH(folder.file("b.sof")), &found, &name, false));
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        if (row.id == 210009)
            EXPECT_EQ(messages[0].id, 210009u);
        else
            EXPECT_EQ(messages[0].text, "Can't open programming file " + folder.file("b.sof") + " -- not valid " +
                                            (row.bytes[0] == 'P' ? "POF" : "SOF") + " file");
        msg_test_clear_messages();
        // With the last argument true, the message about an invalid file is suppressed, but an
        // unknown device is still reported.
        EXPECT_FALSE(pgmio_precheck_pof_file(FIO_PATH(folder.file("b.sof")), &found, &name, true));
        EXPECT_EQ(capture.messages().size(), row.id == 210009 ? 1u : 0u);
    }
}

// ---- MEAB RAM columns

TEST(PgmioMeabRamColumns, MirrorsSegmentsOfMirroredFamilies)
{
    POF_TEST_WORLD world;
    // Lines of 16 bits (64 bits / 4 frame bits... 4 lines); a 6-bit segment at line 1, bit 2 and
    // a 7-bit segment at lines 2 and 3, bit 8.
    auto make = [&](const std::string& name, int family) {
        POF_TEST_DEVICE d = sof_device(name, family);
        // 64 bits over 4 gives lines of 16 bits, so the first segment starts at 1 * 16 + 2 = 18
        // and the second at 2 * 16 + 8 = 40.
        d.bits = 64;
        d.frame_bits = 4;
        d.meab_entries = {{2, 1, 0, 1, 6, 0, 1}, {8, 2, 1, 2, 7, 0, 1}};
        return world.add(d);
    };
    // The two devices differ in family alone: 14 has its segments mirrored, 20 does not.
    const ZUR_UROICE* mirrored = make("M14", 14);
    const ZUR_UROICE* plain = make("M20", 20);
    PGMIO_BITFIELD image("x", 64);
    // Bits 18, 19 (width 6 at B = 18: pairs 18-23, 19-22, 20-21) and 40 (width 7 at 40: 40-46, 43 stays).
    const unsigned set_bits[] = {18, 19, 40, 43};
    for (unsigned b : set_bits)
        image.get_base_address()[b / 8] |= static_cast<unsigned char>(1u << (b % 8));
    const std::vector<unsigned char> before(image.get_base_address(), image.get_base_address() + 8);

    pgmio_swap_meab_ram_columns(plain, &image);
    EXPECT_EQ(std::vector<unsigned char>(image.get_base_address(), image.get_base_address() + 8), before);
    // The flag follows the state of the data: it is set once the columns are swapped and cleared
    // when they are swapped back.
    EXPECT_FALSE(image.get_tainted_flag());

    pgmio_swap_meab_ram_columns(mirrored, &image);
    EXPECT_TRUE(image.get_tainted_flag());
    std::vector<unsigned> now;
    for (unsigned b = 0; b < 64; ++b)
        if (image.get_base_address()[b / 8] & (1u << (b % 8)))
            now.push_back(b);
    // A bit at p in a segment from B of width w moves to 2 * B + w - 1 - p: 18 goes to 23, 19 to
    // 22 and 40 to 46, while 43, the middle of the odd width, stays.
    EXPECT_EQ(now, (std::vector<unsigned>{22, 23, 43, 46}));
    // Mirroring is its own inverse, so a second call restores the original bytes.
    pgmio_swap_meab_ram_columns(mirrored, &image);
    EXPECT_FALSE(image.get_tainted_flag());
    EXPECT_EQ(std::vector<unsigned char>(image.get_base_address(), image.get_base_address() + 8), before);

    // The segment at 18 to 23 fits in 32 bits but the one at 40 does not. Passing such an image
    // directly is an error of the caller and stops the program.
    PGMIO_BITFIELD small("x", 32);
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_swap_meab_ram_columns(mirrored, &small), "right_meab_ram_bit_index < n_cram_bits",
                                "PGMIO");
}

TEST(PgmioMeabRamColumns, MirroredSofReadAndRewrittenIsByteIdentical)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device("M15", 15);
    d.bits = 256;
    d.frame_bits = 16;
    d.meab_entries = {{3, 0, 2, 4, 9, 0, 2}};
    const ZUR_UROICE* device = world.add(d);
    const auto image = pof_file_sample_image();
    ASSERT_TRUE(write(device, "sof", folder.file("m.sof"), *image));
    const std::string first = read_pof_bytes(folder.file("m.sof"));
    const auto back = read(device, "sof", folder.file("m.sof"));
    ASSERT_NE(back, nullptr);
    // The reader mirrors the data on loading, so the image in memory differs from the file and
    // carries the flag that tells the writer to mirror it back.
    EXPECT_TRUE(back->get_tainted_flag());
    EXPECT_NE(std::string(reinterpret_cast<const char*>(back->get_base_address()), 32),
              std::string(reinterpret_cast<const char*>(image->get_base_address()), 32));
    // The checksum must not depend on whether the image is held in mirrored order.
    EXPECT_EQ(back->get_checksum(device, true, false), image->get_checksum(device, true, false));
    ASSERT_TRUE(write(device, "sof", folder.file("m2.sof"), *back));
    // Only the image packet is compared with the first file, because the creator text can differ
    // between an image made here and one that was read.
    EXPECT_EQ(pof_test_packets(read_pof_bytes(folder.file("m2.sof")))[3].payload,
              pof_test_packets(first)[3].payload);  // CRAM_DATA in file order
    // Once the image has come from a file (same creator), the whole rewritten file is the same.
    const auto again = read(device, "sof", folder.file("m2.sof"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(write(device, "sof", folder.file("m3.sof"), *again));
    EXPECT_EQ(read_pof_bytes(folder.file("m3.sof")), read_pof_bytes(folder.file("m2.sof")));

    // Segments that do not fit an image of the device's size make the file corrupt.
    POF_TEST_DEVICE bad = sof_device("M17", 17);
    bad.frame_bits = 16;
    // Lines have 256 / 16 = 16 bits, so the segment starts at 15 * 16 + 10 = 250, and its 9 bits
    // end at 258, past the last bit, 255.
    bad.meab_entries = {{10, 15, 0, 1, 9, 0, 1}};
    bad.option_bits = 0;
    bad.tags["sof"] = {2, 17, 8};
    const ZUR_UROICE* broken = world.add(bad);
    ASSERT_TRUE(test_write_file(folder.file("b.sof"),
                                pof_test_file("SOF", 0,
                                              {pof_text(2, "M17"), pof_block(17, 256, std::string(32, '\0'))})));
    PGMIO_POFIO pofio(broken, "sof");
    MSG_TEST_CAPTURE capture;
    PGMIO_BITFIELD* out = nullptr;
    // The same kind of misfit that is fatal in a direct call must here be reported as a corrupt
    // file, since it is found while reading.
    EXPECT_FALSE(pofio.read_pof_file(FIO_PATH(folder.file("b.sof")), &out, nullptr, nullptr, nullptr));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, POF_CRC_ERROR_ID), 1u);
}

TEST(PgmioPofFile, JicWithCatalogueAndDatabaseFlash)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device();
    d.option_bits = 0;
    d.tags["jic"] = {1, 2, 17, 26, 27, 28, 30, 8};
    const ZUR_UROICE* device = world.add(d);
    POF_TEST_DEVICE flash;
    flash.name = "CFG8";
    flash.family = 10;
    flash.bits = 64;
    const ZUR_UROICE* catalogue_flash = world.add(flash);
    (void)catalogue_flash;
    // A serial-flash database device is made without a device-information database here.
    MSG_TEST_CAPTURE quiet;

    // The first flash is in the world's catalogue with 64 bits. The second is not, and has to be
    // found by its name alone; its 256 << 20 bits are 32 MiB.
    const struct
    {
        const char* flash;
        std::uint32_t bits;
    } rows[] = {{"CFG8", 64}, {"MX25L256", 256u << 20}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.flash);
        auto image = pof_file_sample_image();
        // The flash image passes to the main image through set_sec_bitfield(), so it is not
        // deleted here.
        auto* sec = new PGMIO_SEC_BITFIELD(row.bits, false);
        // Only the first and the last byte are set, so a data block that is cut short or shifted
        // shows up. The expected checksum is their sum, 0x3C + 0xC3 = 0xFF.
        sec->get_base_address()[0] = 0x3C;
        sec->get_base_address()[sec->get_byte_size() - 1] = 0xC3;
        sec->set_device_name(row.flash);
        sec->set_jic_scheme_tag_data(0x0201);  // PFL, version 2
        image->set_sec_bitfield(sec);
        image->set_flash_mapping_text("mA 00000000 00000008;");
        PGMIO_POFIO pofio(device, "jic");
        // The call is direct because write() passes 0 as the last argument, while this test needs
        // 0x55 to come back as the ASC mode value.
        ASSERT_TRUE(pofio.write_pof_file(FIO_PATH(folder.file("f.jic")), image.get(), "ZQ10", nullptr, nullptr, nullptr,
                                         nullptr, 0, false, false, 0x55));
        const auto back = read(device, "jic", folder.file("f.jic"));
        ASSERT_NE(back, nullptr);
        const PGMIO_SEC_BITFIELD* read_sec = back->get_sec_bitfield();
        ASSERT_NE(read_sec, nullptr);
        EXPECT_EQ(read_sec->get_device_name(), row.flash);
        EXPECT_EQ(read_sec->get_bit_size(), row.bits);
        EXPECT_EQ(read_sec->get_checksum(), 0x3Cu + 0xC3u);
        EXPECT_EQ(read_sec->get_asc_mode_info(), 0x55u);
        EXPECT_EQ(read_sec->get_jic_scheme_tag_data(), 0x0201u);
        ASSERT_NE(read_sec->get_flash_mapping(), nullptr);
        EXPECT_EQ(back->get_bit_size(), 256u);
    }

    // A flash of the wrong size, or one nobody knows, is not read.
    auto image = pof_file_sample_image();
    // 72 bits are one byte more than the 64 bits of the catalogue device CFG8. Writing such a file
    // succeeds, and the reader is the one to refuse it.
    auto* sec = new PGMIO_SEC_BITFIELD(72, false);
    sec->set_device_name("CFG8");
    sec->set_jic_scheme_tag_data(0x0201);
    image->set_sec_bitfield(sec);
    image->set_flash_mapping_text("mA 00000000 00000008;");
    PGMIO_POFIO pofio(device, "jic");
    ASSERT_TRUE(pofio.write_pof_file(FIO_PATH(folder.file("g.jic")), image.get(), "ZQ10", nullptr, nullptr, nullptr,
                                     nullptr, 0, false, false, 0));
    // The list is cleared so that the two failed reads below account for both corrupt-file errors
    // in the count.
    msg_test_clear_messages();
    EXPECT_EQ(read(device, "jic", folder.file("g.jic")), nullptr);
    // The pointer is still good because the image that owns the flash image is alive; changing the
    // name is enough to write the second bad file.
    sec->set_device_name("NOFLASH");
    ASSERT_TRUE(pofio.write_pof_file(FIO_PATH(folder.file("g.jic")), image.get(), "ZQ10", nullptr, nullptr, nullptr,
                                     nullptr, 0, false, false, 0));
    EXPECT_EQ(read(device, "jic", folder.file("g.jic")), nullptr);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, POF_CRC_ERROR_ID), 2u);
    bool unrecognized = false;
    for (const MSG_TEST_RECORD& m : quiet.messages())
        unrecognized = unrecognized || m.text.find("Unrecognized configuration device NOFLASH.") == 0;
    EXPECT_TRUE(unrecognized);
}

TEST(PgmioPofFile, SensitivityMapTravelsAsItsFirstBlock)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device();
    d.option_bits = 0;
    d.tags["sof"] = {2, 17, 31, 8};
    const ZUR_UROICE* device = world.add(d);
    const auto image = pof_file_sample_image();
    PGMIO_POFIO pofio(device, "sof");
    struct CASE
    {
        const char* name;
        std::unique_ptr<PGMIO_SENSITIVITY_MAP> map;
        std::vector<unsigned char> bytes;
    };
    // The last two rows differ in memory, one with no data object and one with an empty one, but
    // must come back alike: a map whose data gives no bytes.
    CASE cases[] = {
        {"one mask", std::make_unique<PGMIO_SENSITIVITY_MAP>(std::vector<unsigned char>{9, 8, 7}),
         {9, 8, 7}},
        // A map without data (or without masks) travels as an empty packet.
        {"no data", std::make_unique<PGMIO_SENSITIVITY_MAP>(static_cast<PGMIO_ASD_DATA*>(nullptr)), {}},
        {"no masks", std::make_unique<PGMIO_SENSITIVITY_MAP>(new PGMIO_ASD_DATA()), {}},
    };
    for (CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // write() has no argument for a sensitivity map, so the call is made directly.
        ASSERT_TRUE(pofio.write_pof_file(FIO_PATH(folder.file("s.sof")), image.get(), "ZQ10", c.map.get(), nullptr,
                                         nullptr, nullptr, 0, false, false, 0));
        PGMIO_BITFIELD* back = nullptr;
        PGMIO_SENSITIVITY_MAP* read_map = nullptr;
        ASSERT_TRUE(pofio.read_pof_file(FIO_PATH(folder.file("s.sof")), &back, &read_map, nullptr, nullptr));
        delete back;
        // The map belongs to the caller from here on and is taken over before the first assertion
        // that could leave the test.
        std::unique_ptr<PGMIO_SENSITIVITY_MAP> owned(read_map);
        ASSERT_NE(read_map, nullptr);
        // The map read back is the real one: its data hands out the packet's bytes, and the
        // device named by the file has no definition archive here.
        ASSERT_NE(read_map->get_data(), nullptr);
        // The returned vector is a new one that the caller has to free.
        std::unique_ptr<std::vector<unsigned char>> bytes(read_map->get_data()->copy_region_mask(0));
        EXPECT_EQ(*bytes, c.bytes);
        EXPECT_EQ(read_map->get_definition(), nullptr);
    }
}

TEST(PgmioPofReader, UserFlashFollowsTheDeviceFlag)
{
    TEST_FOLDER folder;
    const std::string unvm_data = "\x11\x22\x33";
    const POF_TEST_PACKET name = pof_text(2, "U20");
    const POF_TEST_PACKET data = pof_block(17, 256, std::string(32, '\0'));
    const POF_TEST_PACKET user = {19, pof_block(19, 8, "", 8).payload + "\x80"};
    // Three bytes of user flash, 24 bits, matching the size checked below.
    const POF_TEST_PACKET unvm = pof_block(24, 24, unvm_data);
    const POF_TEST_PACKET flash = pof_block(28, 16, "ab");
    // Without the device flag, the reader makes a flash image to hold the user flash, so one that
    // is already there is a conflict. With the flag, the user flash belongs to the main image, and
    // a separate flash image contradicts that.
    const struct
    {
        const char* name;
        bool in_main;
        std::vector<POF_TEST_PACKET> packets;
        bool reads;
    } rows[] = {
        {"user flash makes the flash image", false, {name, data, user, unvm}, true},
        {"user flash in the main image", true, {name, data, user, unvm}, true},
        {"flash image already there", false, {name, data, user, flash, unvm}, false},
        {"flash image against the flag", true, {name, data, user, flash, unvm}, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        POF_TEST_WORLD world;
        POF_TEST_DEVICE d = sof_device("U20");
        d.option_bits = 0;
        d.tags["sof"] = {2, 17, 19, 24, 8};
        d.info.no_flash_option_for_unvm = row.in_main;
        const ZUR_UROICE* device = world.add(d);
        const std::string path = folder.file("u.sof");
        ASSERT_TRUE(test_write_file(path, pof_test_file("SOF", 0, row.packets)));
        MSG_TEST_CAPTURE capture;
        const auto image = read(device, "sof", path);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        ASSERT_EQ(image != nullptr, row.reads);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, POF_CRC_ERROR_ID), row.reads ? 0u : 1u);
        // A refused file gives no image, so the checks below would read through null.
        if (!row.reads)
            continue;
        // The main image answers for the user flash in both layouts, so callers need not know
        // where it is kept.
        EXPECT_EQ(image->get_unvm_bit_size(), 24u);
        ASSERT_NE(image->get_unvm_base_address(), nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->get_unvm_base_address()), 3), unvm_data);
        EXPECT_EQ(image->get_sec_bitfield() != nullptr, !row.in_main);
        if (image->get_sec_bitfield() != nullptr)
        {
            // The flash image made by the reader has the name of the device itself, since the file
            // names no separate flash.
            EXPECT_EQ(image->get_sec_bitfield()->get_device_name(), "U20");
        }
    }
}

TEST(PgmioPofReader, OldCompilerAdvisory)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device("Q55", 55);
    d.option_bits = 0;
    d.tags["sof"] = {1, 2, 17, 19, 8};
    const ZUR_UROICE* device = world.add(d);
    const std::string path = folder.file("o.sof");
    // The version counts before the build: 6.9 warns in spite of build 999, and 7.2 warns up to
    // build 204 but not at 205. A creator text without the date does not match the expected form
    // and gives no warning.
    const struct
    {
        const char* creator;
        bool warns;
    } rows[] = {
        {"Torvane Ostra Compiler Version 7.2 Build 204 06/30/2007", true},
        {"Torvane Ostra Compiler Version 6.9 Build 999 01/02/2006", true},
        {"Torvane Ostra Compiler Version 7.2 Build 205 06/30/2007", false},
        // 256 << 24 is 0 in 32 bits: the version is taken in 64.
        {"Torvane Ostra Compiler Version 256.0 Build 0 01/01/2020", false},
        {"Torvane Ostra Compiler Version 7.2 Build 204", false},
        {"another tool 1.0", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.creator);
        ASSERT_TRUE(test_write_file(
            path, pof_test_file("SOF", 0,
                                {pof_text(1, row.creator), pof_text(2, "Q55"),
                                 pof_block(17, 256, std::string(32, '\0')),
                                 {19, pof_block(19, 8, "", 8).payload + "\x80"}})));
        MSG_TEST_CAPTURE capture;
        // The advisory does not stop the read, so an image must come back in every row.
        EXPECT_NE(read(device, "sof", path), nullptr);
        EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 210107), row.warns ? 1u : 0u);
    }
}

TEST(PgmioPofWriter, MissingPrMaskIsACallerError)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(sof_device());
    const auto image = pof_file_sample_image();
    // A PMSF lists PR_MASK: without a mask set the writer must stop, not read through null.
    EXPECT_FATAL_INTERNAL_ERROR(write(device, "pmsf", folder.file("n.pmsf"), *image), "pr_mask != NULL", "PGMIO");
}

TEST(PgmioPofWriter, DevicesWithoutUsableConstantSetsAreRefusedAsTheReaderRefusesThem)
{
    // Each device gets one refusal naming it, no internal error and no file; an image written
    // for it could not be read back.
    struct ROW
    {
        const char* what;
        std::string pcf;
        bool has_sets;
        bool in_catalogue;
    };
    // The two spellings of NONE show that case does not matter. In the last row the device is not
    // added to the world at all, so just its name is known.
    const ROW rows[] = {
        {"constant set NONE", "NONE", true, true},
        {"constant set none", "none", true, true},
        {"sets the installation lacks", "test", false, true},
        {"name the catalogue does not know", "test", true, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        TEST_FOLDER folder;
        POF_TEST_WORLD world;
        POF_TEST_DEVICE d = sof_device("ZN7");
        d.pcf = row.pcf;
        d.has_sets = row.has_sets;
        // The writer is then built with a null device and must refuse by means of the name passed
        // to the call.
        const ZUR_UROICE* device = row.in_catalogue ? world.add(d) : nullptr;
        const auto image = pof_file_sample_image();
        MSG_TEST_CAPTURE capture;
        for (const char* kind : {"sof", "pof"})
        {
            msg_test_clear_messages();
            PGMIO_POFIO pofio(device, kind);
            // write() cannot be used here because it asks the device for its name, and the device
            // may be null.
            EXPECT_FALSE(pofio.write_pof_file(FIO_PATH(folder.file(std::string("n.") + kind)), image.get(), "ZN7",
                                              nullptr, nullptr, nullptr, nullptr, 0, false, false, 0));
            EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
            ASSERT_EQ(msg_test_get_messages().size(), 1u);
            EXPECT_EQ(msg_test_get_messages()[0].id, 210009u);
            EXPECT_EQ(msg_test_get_messages()[0].text, "Device ZN7 is not supported");
        }
        // Neither kind may leave a file behind, not even an unfinished one.
        EXPECT_TRUE(folder.names().empty());
    }

    // Reading a file for a device whose sets are missing is refused the same way.
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    POF_TEST_DEVICE d = sof_device("ZN8");
    d.has_sets = false;
    const ZUR_UROICE* device = world.add(d);
    // The file holds a creator and a device name but no image. Exactly one message, about the
    // device, must come, so that check runs before the missing packets are noticed.
    ASSERT_TRUE(test_write_file(folder.file("n.sof"), pof_test_file("SOF", 1, {pof_text(1, "x"), pof_text(2, "ZN8")})));
    MSG_TEST_CAPTURE capture;
    EXPECT_EQ(read(device, "sof", folder.file("n.sof")), nullptr);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    ASSERT_EQ(msg_test_get_messages().size(), 1u);
    EXPECT_EQ(msg_test_get_messages()[0].text, "Device ZN8 is not supported");
}
