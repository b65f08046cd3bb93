// SOF, MSF and PMSF files of the packet container: the packets the writers produce, what the
// readers take back, the debug listener's lines, damaged files, and files exchanged with the
// POF-family writer and reader.
#include "pgmio_pof2_internal.h"

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "gen.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_pof2_test_support.h"
#include "pgmio_pofio.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_map.h"
#include "qtl.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <functional>
#include <memory>
#include <sstream>

namespace
{
constexpr unsigned EPGMIO_CRC_ERROR_ID = 210026;
constexpr unsigned EPGMIO_FILE_IO_ERROR_ID = 210006;
constexpr unsigned EPGMIO_INVALID_FILE_ID = 210001;
constexpr unsigned EPGMIO_UNSUPPORTED_DEVICE_ID = 210009;
constexpr unsigned IPGMIO_UNKNOWN_TAG_ID = 210095;

// Sets a configuration value for one scope. The destructor clears the override of that key and
// does not bring back an earlier one, so nesting two objects for the same key would lose the outer
// value when the inner one ends.
class CFG_OVERRIDE
{
public:
    CFG_OVERRIDE(const char* key, const char* value) : m_key(key) { cfg_set_value(key, value); }
    ~CFG_OVERRIDE() { cfg_test_clear_override(m_key); }
    // A copy would clear the same key a second time, possibly while the first object should still
    // be in force.
    CFG_OVERRIDE(const CFG_OVERRIDE&) = delete;
    CFG_OVERRIDE& operator=(const CFG_OVERRIDE&) = delete;

private:
    // Only the pointer is kept and it is used again in the destructor, so the text must outlive
    // the object. The tests pass string literals.
    const char* m_key;
};

// The packets written here, less ICD_DEVICE_NAME, which the POF writer never writes.
// With `extra`, also SECURITY_BIT and OPTION_REGISTER, packets of the POF writer that the
// packet container's readers skip.
POF_TEST_DEVICE pof2_device(const std::string& name = "ZQ10", bool extra = false)
{
    POF_TEST_DEVICE d;
    d.name = name;
    // Matches the default CRAM size of SAMPLE, so the image written by the tests fits the
    // catalogue device: 256 bits are 32 bytes.
    d.bits = 256;
    d.option_bits = 32;
    d.jtag_bytes = 4;
    // The order is the order of the packets in the file, and 8, the terminator, has to stay last.
    d.tags["sof"] = {1, 2, 47, 23, 3, 29, 36, 22, 59, 44, 19, 17, 21, 41, 42, 8};
    if (extra)
        d.tags["sof"].insert(d.tags["sof"].end() - 1, {5, 18});
    d.tags["msf"] = {1, 2, 47, 3, 32, 48, 38, 34, 33, 37, 49, 50, 57, 8};
    d.tags["pmsf"] = {1, 2, 47, 3, 44, 19, 17, 21, 41, 42, 32, 48, 38, 34, 33, 37, 49, 50, 57, 8};
    return d;
}

// One set of objects for a write: the factory's io, the metadata and the section data. Tests
// change the parts they care about and create separate, empty objects for reading back, so that a
// value found there can only come from the file.
struct SAMPLE
{
    // Declared first because members are initialised in declaration order and the other two are
    // made from *io.
    std::unique_ptr<PGMIO_IPOF2_IO> io{pgmio_pof2_get_factory()->create_io()};
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata;
    std::unique_ptr<PGMIO_IPOF2_DATA> data;
    explicit SAMPLE(bool all_optional = false, const std::string& device = "ZQ10", std::uint32_t cram_bits = 256)
        : metadata(pof2_test_metadata(*io, device, all_optional)), data(pof2_test_data(*io, cram_bits))
    {
    }
};

// A mask with sections 2, 4 and 9 (9 with 100 bits).
std::unique_ptr<PGMIO_IPOF2_MASK> sample_mask(PGMIO_IPOF2_IO& io)
{
    std::unique_ptr<PGMIO_IPOF2_MASK> mask(io.create_mask_data());
    mask->set_name("region_1");
    // The mask takes copies of the given buffers, which stay the caller's.
    const std::unique_ptr<unsigned char[]> cram(pof2_test_bytes(32, 7)), eram(pof2_test_bytes(2, 8)),
        lutram(pof2_test_bytes(13, 9));
    // Bit 0x0002 is left clear in all three flags. It marks a sparse mask, while these buffers
    // hold every byte.
    mask->set_section(PGMIO_IPOF2_BITSDESC::PR_CRAM_MASK, 256, 0x0001, cram.get());
    mask->set_section(PGMIO_IPOF2_BITSDESC::PR_ERAM_MASK, 16, 0x0001, eram.get());
    mask->set_section(PGMIO_IPOF2_BITSDESC::PR_LUTRAM_HIGH, 100, 0x0001, lutram.get());
    mask->create_bitfield(true);
    return mask;
}

// Gives an empty string for a section without data, so an absent section and an empty one compare
// equal here; tests that care look at the bit count or the section list. The length is passed
// explicitly, since section bytes may contain zeros.
std::string section_bytes(const PGMIO_IPOF2_BITSREF& r)
{
    return r.get_data() == nullptr ? std::string()
                                   : std::string(reinterpret_cast<const char*>(r.get_data()), r.get_n_bytes());
}

std::string read_all(const std::string& path)
{
    return test_read_file(path);
}

// Runs the parser with the printing listener and returns all it printed. The parse result is
// dropped on purpose of no caller, so this also serves for damaged or missing files, whose lines
// up to the failure are returned.
std::string debug_lines(PGMIO_IPOF2_IO& io, const std::string& path)
{
    std::ostringstream out;
    std::unique_ptr<PGMIO_IPOF2_LISTENER> listener(io.get_parser().create_debug_listener(out, 3));
    io.get_parser().parse(FIO_PATH(path), listener.get(), nullptr);
    return out.str();
}
}  // namespace

// ---- Writers

TEST(PgmioPof2Writer, SofPacketsWithoutAndWithTheOptionalItems)
{
    POF_TEST_WORLD world;  // the catalogue: no devices
    TEST_FOLDER folder;
    struct CASE
    {
        bool all_optional;
        std::vector<std::uint16_t> tags;
    };
    // The optional items add five packets, 23, 29, 36, 22 and 59, and take the count from 13 to
    // 18. Tag 44 comes twice in both lists: a SOF holds two OPTIONS packets, told apart by the
    // first byte of their payload.
    const CASE cases[] = {
        {false, {1, 2, 43, 47, 3, 44, 44, 19, 17, 21, 41, 42, 8}},
        {true, {1, 2, 43, 47, 23, 3, 29, 36, 22, 59, 44, 44, 19, 17, 21, 41, 42, 8}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.all_optional);
        SAMPLE s(c.all_optional);
        const std::string path = folder.file("a.sof");
        ASSERT_TRUE(s.io->write_sof(FIO_PATH(path), *s.metadata, *s.data, nullptr));
        const std::string bytes = read_all(path);
        // The file starts with a kind name of six bytes, padded with zeros, and a version of two
        // bytes. The packet count follows at byte 8.
        EXPECT_EQ(bytes.substr(0, 8), std::string("SOF\0\0\0\0\0", 8));
        // The count in the header includes the terminator, so it equals the full length of the tag
        // list.
        EXPECT_EQ(pof2_test_count(bytes), c.tags.size());
        EXPECT_EQ(pof2_test_tags(bytes), c.tags);
        // The register is run over the whole file, its stored CRC included. An intact file always
        // leaves this same value, whatever it contains, so no expected CRC has to be worked out
        // per case.
        EXPECT_EQ(pof_test_crc_register(bytes), 0xF0B8);
    }
}

TEST(PgmioPof2Writer, SofRoundTripKeepsEveryItem)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    // The device has to be in the catalogue for the later part of this test, where the user code
    // is computed from it instead of coming from the legacy object.
    world.add(pof2_device());
    SAMPLE s(true);
    const std::string strings[2] = {"top", "core_a;core_b"};
    s.metadata->set_comment_strings(strings);
    const std::string path = folder.file("a.sof");
    // Supplies the user code when writing. On reading, a second object takes the code found in the
    // file in its received field, so comparing the two covers the whole way through the JTAG user
    // packet.
    POF2_TEST_LEGACY legacy;
    ASSERT_TRUE(s.io->write_sof(FIO_PATH(path), *s.metadata, *s.data, &legacy));
    // The bracketed comment takes the place of the comment.
    EXPECT_EQ(debug_lines(*s.io, path).find("comment_text(\"(top)\")\n") != std::string::npos, true);

    // Fresh objects, so that each value checked below must have come out of the file and not out
    // of the sample.
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(s.io->create_metadata());
    std::unique_ptr<PGMIO_IPOF2_DATA> data(s.io->create_data());
    POF2_TEST_LEGACY back;
    ASSERT_TRUE(s.io->read_sof(FIO_PATH(path), *metadata, *data, &back));
    EXPECT_EQ(back.received, legacy.code);
    EXPECT_EQ(metadata->get_creator_id(), "Assembler 1.0");
    EXPECT_EQ(metadata->get_device_name(), "ZQ10");
    EXPECT_EQ(metadata->get_icd_device_name(), "icd_zq");
    EXPECT_EQ(metadata->get_icd_version(), "2.1");
    EXPECT_EQ(metadata->get_comment(), "(top)");
    EXPECT_EQ(metadata->get_comment_strings(), std::make_pair(std::string("top"), std::string("core_a;core_b")));
    EXPECT_EQ(metadata->get_pofid(), 7u);
    EXPECT_EQ(metadata->get_project_hash(), "0123abcd");
    // Asserted first because the pointers are dereferenced in the next checks; metadata without
    // debug data gives null here.
    ASSERT_NE(metadata->get_debug_data().first, nullptr);
    // The length 8 is given because the data contain a zero byte, at which a plain literal would
    // end: three letters, the zero, four letters.
    EXPECT_EQ(*metadata->get_debug_data().first, std::string("sld\0data", 8));
    EXPECT_EQ(*metadata->get_debug_data().second, "debug files");
    // Covers every section index, also those the sample leaves empty, so a section that turns up
    // without having been written is noticed as well.
    for (std::int32_t section = 0; section < PGMIO_IPOF2_BITSDESC::MAX_SECTION; ++section)
    {
        SCOPED_TRACE(section);
        EXPECT_EQ(data->get_bitsref(section).get_n_bits(), s.data->get_bitsref(section).get_n_bits());
        EXPECT_EQ(data->get_bitsref(section).get_flags(), s.data->get_bitsref(section).get_flags());
        EXPECT_EQ(section_bytes(data->get_bitsref(section)), section_bytes(s.data->get_bitsref(section)));
    }
    // Without a legacy object the user code is the image checksum of the catalogue device.
    EXPECT_EQ(s.io->compute_checksum(*metadata, *data), s.io->compute_checksum(*s.metadata, *s.data));
    // Overwrites the same file, this time without a legacy object, so the writer has to compute
    // the user code itself.
    ASSERT_TRUE(s.io->write_sof(FIO_PATH(path), *s.metadata, *s.data, nullptr));
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata2(s.io->create_metadata());
    std::unique_ptr<PGMIO_IPOF2_DATA> data2(s.io->create_data());
    ASSERT_TRUE(s.io->read_sof(FIO_PATH(path), *metadata2, *data2, &back));
    EXPECT_EQ(back.received, s.io->compute_checksum(*s.metadata, *s.data));
    // All bits set is what compute_checksum gives for a device it cannot find. Without this check,
    // the equality above would also hold if both sides had missed the catalogue.
    EXPECT_NE(back.received, 0xFFFFFFFFu);

    std::unique_ptr<PGMIO_IPOF2_METADATA> head(s.io->create_metadata());
    ASSERT_TRUE(s.io->read_metadata(FIO_PATH(path), *head));
    EXPECT_EQ(head->get_comment(), "(top)");
    // read_metadata delivers the comment but not the two strings it was made from; those come with
    // a full read_sof.
    EXPECT_TRUE(head->get_comment_strings().first.empty());
}

// The CRAM section of a plain file is read straight into the image; a compressed file's goes
// through a buffer.  Both give the image of the data written, of every size of its last byte.
TEST(PgmioPof2Reader, PlainAndCompressedFilesGiveTheSameImage)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    world.add(pof2_device());
    // The sizes give one full byte, then 560005 bits, which take 70001 bytes with 5 bits used in
    // the last, then 3 MiB. The odd size catches a reader that loses or clears the partly used
    // byte.
    for (const std::uint32_t cram_bits : {8u, 8u * 70000 + 5, 8u * (3u << 20)})
    {
        SCOPED_TRACE(cram_bits);
        SAMPLE s(false, "ZQ10", cram_bits);
        const std::string plain = folder.file("a.sof");
        const std::string packed = folder.file("b.sof");
        ASSERT_TRUE(s.io->write_sof(FIO_PATH(plain), *s.metadata, *s.data, nullptr));
        {
            // The second file holds exactly the bytes of the first, put through the compressing
            // stream, so a difference between the two images can only come from the way they are
            // read.
            const std::string bytes = test_read_file(plain);
            QTL_ZOFSTREAM out(packed.c_str(), std::ios::out | std::ios::binary, true);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Closed and checked before the file is read, since data still buffered in the stream
            // would otherwise be missing from it.
            ASSERT_TRUE(out.close());
        }
        // The image behind the sample's sections is the reference. The cast is needed because the
        // interface offers sections but not the bitfield.
        const PGMIO_BITFIELD& written = *static_cast<PGMIO_POF2_DATA&>(*s.data).get_bitfield();
        for (const std::string& path : {plain, packed})
        {
            SCOPED_TRACE(path);
            std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(s.io->create_metadata());
            std::unique_ptr<PGMIO_IPOF2_DATA> data(s.io->create_data());
            ASSERT_TRUE(s.io->read_sof(FIO_PATH(path), *metadata, *data, nullptr));
            const PGMIO_BITFIELD* image = static_cast<PGMIO_POF2_DATA&>(*data).get_bitfield();
            // A read that made no image would leave null here, and the checks below would then
            // dereference it.
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->get_creator(), written.get_creator());
            EXPECT_EQ(image->get_bit_size(), cram_bits);
            // Asserted so that the comparison below, which uses the written size for both buffers,
            // cannot run past a shorter image.
            ASSERT_EQ(image->get_byte_size(), written.get_byte_size());
            EXPECT_EQ(std::memcmp(image->get_base_address(), written.get_base_address(), written.get_byte_size()), 0);
            // The section refers to the image's own memory and is no second copy. Freeing it
            // separately would release the same block twice.
            EXPECT_EQ(data->get_bitsref(PGMIO_IPOF2_BITSDESC::CRAM).get_data(), image->get_base_address());
            EXPECT_EQ(image->get_cff_bit_size(), 20u);
            // 20 bits take three bytes, hence the length of the comparison.
            EXPECT_EQ(std::memcmp(image->get_cff_base_address(), written.get_cff_base_address(), 3), 0);
            EXPECT_EQ(image->get_option_reg_bit_size(), 32u);
            EXPECT_EQ(std::memcmp(image->get_option_reg_base_address(), written.get_option_reg_base_address(), 4), 0);
            EXPECT_EQ(std::memcmp(image->get_option_reg_shadow_base_address(),
                                  written.get_option_reg_shadow_base_address(), 4),
                      0);
        }
    }
}

TEST(PgmioPof2Writer, ChecksumOfAnUnknownDeviceHasAllBitsSet)
{
    POF_TEST_WORLD world;  // the catalogue: no devices
    SAMPLE s(false, "NOT_A_DEVICE");
    // An unknown device is answered with a value, not with a failure, so a caller has to compare
    // with all bits set to notice it.
    EXPECT_EQ(s.io->compute_checksum(*s.metadata, *s.data), 0xFFFFFFFFu);
}

TEST(PgmioPof2Writer, MsfPacketsCompressionAndCountFromThePacketsWritten)
{
    POF_TEST_WORLD world;  // the catalogue: no devices
    TEST_FOLDER folder;
    SAMPLE s;
    const auto mask = sample_mask(*s.io);
    const std::string plain = folder.file("plain.msf");
    {
        // Lives only until the end of this block. The next write to packed.msf runs without the
        // override and is therefore compressed.
        CFG_OVERRIDE off("pgmio_disable_msf_compression", "on");
        ASSERT_TRUE(s.io->write_msf(FIO_PATH(plain), *s.metadata, *mask));
    }
    const std::string bytes = read_all(plain);
    // Of the mask packets only 32, 48 and 49 appear, for the sections 2, 4 and 9 that the sample
    // mask has. Sections without data get no packet here.
    EXPECT_EQ(pof2_test_tags(bytes), (std::vector<std::uint16_t>{1, 2, 43, 47, 3, 32, 48, 49, 8}));
    // Five leading packets, three mask sections and the terminator. The count has to follow the
    // packets really written, as the number of sections differs from mask to mask.
    EXPECT_EQ(pof2_test_count(bytes), 9u);
    EXPECT_EQ(pof_test_crc_register(bytes), 0xF0B8);

    const std::string packed = folder.file("packed.msf");
    ASSERT_TRUE(s.io->write_msf(FIO_PATH(packed), *s.metadata, *mask));
    // These two bytes open every gzip file. The reader below is given the compressed file directly
    // and no option saying so.
    EXPECT_EQ(read_all(packed).substr(0, 2), "\x1f\x8b");
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(s.io->create_metadata());
    std::unique_ptr<PGMIO_IPOF2_MASK> back(s.io->create_mask_data());
    ASSERT_TRUE(s.io->read_msf(FIO_PATH(packed), *metadata, *back));
    EXPECT_EQ(back->get_name(), "region_1");
    EXPECT_EQ(back->get_sections(), (PGMIO_POF2_SECTIONS{2, 4, 9}));
    // Section 9 is the one with 100 bits, so this also checks a section whose last byte is only
    // partly used.
    EXPECT_EQ(section_bytes(back->get_bitsref(9)), section_bytes(mask->get_bitsref(9)));
    // Asking for a section that the file did not have is allowed and gives zero bits.
    EXPECT_EQ(back->get_bitsref(PGMIO_IPOF2_BITSDESC::PR_FREEZE_HIGH).get_n_bits(), 0u);

    // A mask read from an MSF without PR_ERAM_MASK is written back with an empty one.
    std::unique_ptr<PGMIO_IPOF2_MASK> only(s.io->create_mask_data());
    const std::unique_ptr<unsigned char[]> only_cram(pof2_test_bytes(1, 1));  // copied by the mask
    // Eight bits, one byte, and no other section: the smallest mask to show which sections the
    // writer adds.
    only->set_section(PGMIO_IPOF2_BITSDESC::PR_CRAM_MASK, 8, 1, only_cram.get());
    only->create_bitfield(true);
    ASSERT_TRUE(s.io->write_msf(FIO_PATH(folder.file("only.msf")), *s.metadata, *only));
    std::unique_ptr<PGMIO_IPOF2_MASK> only_back(s.io->create_mask_data());
    ASSERT_TRUE(s.io->read_msf(FIO_PATH(folder.file("only.msf")), *metadata, *only_back));
    EXPECT_EQ(only_back->get_sections(), (PGMIO_POF2_SECTIONS{2, 4}));

    // What follows needs a program outside the tests. When it is not installed the test ends here,
    // with all the checks above already made.
    if (!outside_tool_installed(OUTSIDE_TOOL::ZCAT, "the gzip file is not unpacked"))
        return;
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::ZCAT) + " " + packed + " > " + folder.file("unpacked.msf");
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Unpacked by an independent program, the compressed file must equal the plain one byte for
    // byte: compression wraps the file and changes nothing inside, neither the count nor the CRC.
    EXPECT_EQ(read_all(folder.file("unpacked.msf")), bytes);
}

TEST(PgmioPof2Writer, PmsfRoundTrip)
{
    POF_TEST_WORLD world;  // the catalogue: no devices
    TEST_FOLDER folder;
    // Holds for the whole test, because the tags and the count are taken from the raw bytes of the
    // file.
    CFG_OVERRIDE off("pgmio_disable_msf_compression", "on");
    SAMPLE s;
    const auto mask = sample_mask(*s.io);
    const std::string path = folder.file("a.pmsf");
    POF2_TEST_LEGACY legacy;
    ASSERT_TRUE(s.io->write_pmsf(FIO_PATH(path), *s.metadata, *s.data, *mask, &legacy));
    const std::string bytes = read_all(path);
    // The packets of a SOF up to 42, then those of an MSF from 32 on, with the leading text
    // packets and the terminator written once: 12 + 3 + 1 = 16.
    EXPECT_EQ(pof2_test_tags(bytes),
              (std::vector<std::uint16_t>{1, 2, 43, 47, 3, 44, 44, 19, 17, 21, 41, 42, 32, 48, 49, 8}));
    EXPECT_EQ(pof2_test_count(bytes), 16u);
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(s.io->create_metadata());
    std::unique_ptr<PGMIO_IPOF2_DATA> data(s.io->create_data());
    std::unique_ptr<PGMIO_IPOF2_MASK> back(s.io->create_mask_data());
    POF2_TEST_LEGACY received;
    ASSERT_TRUE(s.io->read_pmsf(FIO_PATH(path), *metadata, *data, *back, &received));
    EXPECT_EQ(received.received, legacy.code);
    // Data and mask number their sections separately. Index 2 here is the CRAM of the image, while
    // index 2 of the mask is the mask for the CRAM.
    EXPECT_EQ(section_bytes(data->get_bitsref(2)), section_bytes(s.data->get_bitsref(2)));
    EXPECT_EQ(section_bytes(back->get_bitsref(4)), section_bytes(mask->get_bitsref(4)));
    // A PMSF is not a SOF.
    MSG_TEST_CAPTURE capture;
    std::unique_ptr<PGMIO_IPOF2_DATA> sof_data(s.io->create_data());
    // The file itself is intact, as the read before has shown, so the refusal comes from the kind
    // in its header. That is why the error is the one for an invalid file and not the CRC error.
    EXPECT_FALSE(s.io->read_sof(FIO_PATH(path), *metadata, *sof_data, nullptr));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, EPGMIO_INVALID_FILE_ID), 1u);
}

TEST(PgmioPof2Writer, PacketEncodings)
{
    TEST_FOLDER folder;
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    const std::string path = folder.file("p.sof");
    {
        // The block matters: the writer is destroyed at its end, and the file is read only after
        // that.
        std::unique_ptr<PGMIO_IPOF2_LISTENER> w(io->get_parser().create_writer(FIO_PATH(path), false));
        // The caller states the packet count in advance. Five stands for the four packets below
        // plus the terminator.
        w->header("pmsf_long", 3, 5);
        w->jtag_user_1(0, 0x5A);
        // 10 bits in two bytes, with just the two low bits of the second one in use.
        unsigned char cram[2] = {0xFF, 0x03};
        w->cram_data(0x0001, 10, cram);
        w->project_hash("ab");
        w->unvm_data(12, std::string("\x01\x02", 2));
        w->terminator();
    }
    const std::string bytes = read_all(path);
    // The kind is written in capitals and cut to six characters, so "pmsf_long" becomes "PMSF_L".
    // Version 3 and count 5 follow in two and four bytes, low byte first, which makes a header of
    // 12 bytes.
    EXPECT_EQ(bytes.substr(0, 12), std::string("PMSF_L\x03\x00\x05\x00\x00\x00", 12));
    const auto packets = pof_test_packets(bytes);
    ASSERT_EQ(packets.size(), 5u);
    EXPECT_EQ(packets[0].tag, 19);
    // A data packet has 12 bytes before its data. Here the four bytes from offset 6 hold the bit
    // count 8, the next two the flags 1, and the single data byte is the user code 0x5A.
    EXPECT_EQ(packets[0].payload, std::string("\0\0\0\0\x08\0\x08\0\0\0\x01\0\x5A", 13));
    // Each packet begins with its tag in two bytes and its payload length in four: 0x13 is 19 and
    // 0x0d is 13. The first packet thus takes 6 + 13 = 19 bytes after the 12 of the header.
    EXPECT_EQ(bytes.size() > 12 + 19 && bytes.substr(12, 6) == std::string("\x13\0\x0d\0\0\0", 6), true);
    // 12 bytes in front plus two for the 10 bits of CRAM data.
    EXPECT_EQ(packets[1].payload.size(), 14u);
    EXPECT_EQ(packets[1].payload.substr(12), "\xFF\x03");
    // Texts are stored with their closing zero, which counts in the payload length.
    EXPECT_EQ(packets[2].payload, std::string("ab\0", 3));
    EXPECT_EQ(packets[3].payload.substr(6, 4), std::string("\x0c\0\0\0", 4));
    EXPECT_EQ(pof_test_crc_register(bytes), 0xF0B8);
    // 12 bits need two bytes but the string has one. The writer treats this as an error of its
    // caller and stops, instead of writing a packet whose bit count and data disagree.
    EXPECT_FATAL_INTERNAL_ERROR(
        {
            POF_WRITER w(FIO_PATH(folder.file("x.sof")), false);
            w.unvm_data(12, "x");
        },
        "n_bytes(n_bits) == data.size()", "PGMIO");
}

TEST(PgmioPof2Writer, NoFileUnlessTerminatedAndClosed)
{
    POF_TEST_WORLD world;  // the catalogue: no devices
    TEST_FOLDER folder;
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    {
        // The writer goes away without terminator() having been called, as happens when a parse
        // breaks off. The folder must then be empty, which also rules out a leftover temporary
        // file.
        std::unique_ptr<PGMIO_IPOF2_LISTENER> w(io->get_parser().create_writer(FIO_PATH(folder.file("a.sof")), true));
        w->header("SOF", 0, 2);
        w->creator_id("x");
    }
    EXPECT_TRUE(folder.names().empty());

    // Copying a file with a packet the writer cannot write drops the copy.
    const std::string source = folder.file("in.sof");
    // Tag 39 has no reader, so the parser reports it as unknown_tag and skips its data. A writer
    // that listens cannot reproduce the packet, and a copy without it would be incomplete.
    ASSERT_TRUE(test_write_file(source, pof_test_file("SOF", 0, {pof_text(1, "x"), {39, "abcd"}})));
    const std::string copy = folder.file("copy.sof");
    MSG_TEST_CAPTURE capture;
    {
        std::unique_ptr<PGMIO_IPOF2_LISTENER> w(io->get_parser().create_writer(FIO_PATH(copy), false));
        // The parse succeeds because the source is a correct file. The result says nothing about
        // the copy; that it was dropped shows only in the message and in the file not being there.
        EXPECT_TRUE(io->get_parser().parse(FIO_PATH(source), w.get(), nullptr));
    }
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(copy));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, EPGMIO_FILE_IO_ERROR_ID), 1u);

    // A folder that is not there: false, the message, nothing written.
    SAMPLE s;
    // Removes the message of the dropped copy, so that the count of two below belongs to the two
    // writes alone.
    msg_test_clear_messages();
    const std::string missing = folder.file("no/such/a.sof");
    EXPECT_FALSE(s.io->write_sof(FIO_PATH(missing), *s.metadata, *s.data, nullptr));
    EXPECT_FALSE(s.io->write_msf(FIO_PATH(missing), *s.metadata, *sample_mask(*s.io)));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, EPGMIO_FILE_IO_ERROR_ID), 2u);
}

TEST(PgmioPof2Writer, CallerContractsStayInternalErrors)
{
    POF_TEST_WORLD world;  // the catalogue: no devices
    TEST_FOLDER folder;
    SAMPLE s;
    std::unique_ptr<PGMIO_IPOF2_DATA> partial(s.io->create_data());
    partial->set_section(PGMIO_IPOF2_BITSDESC::CRAM, 8, 0, pof2_test_bytes(1, 0));
    EXPECT_FATAL_INTERNAL_ERROR(s.io->write_sof(FIO_PATH(folder.file("a.sof")), *s.metadata, *partial, nullptr),
                                "r.get_section() != PGMIO_IPOF2_BITSREF::MAX_SECTION", "PGMIO");
    // The contract is checked before anything is created, so the stopped write leaves no file
    // behind.
    EXPECT_TRUE(folder.names().empty());
    std::unique_ptr<PGMIO_IPOF2_DATA> unequal(s.io->create_data());
    // 32 bits are four bytes of options, while the loop below gives section 1, the shadow options,
    // one byte. Every section is present, so the check for missing sections passes and the one for
    // equal lengths is reached.
    unequal->set_section(PGMIO_IPOF2_BITSDESC::OPTIONS, 32, 0, pof2_test_bytes(4, 0));
    for (std::int32_t section = 1; section < PGMIO_IPOF2_BITSDESC::MAX_SECTION; ++section)
        unequal->set_section(section, 8, 0, pof2_test_bytes(1, 0));
    POF2_TEST_LEGACY legacy;
    EXPECT_FATAL_INTERNAL_ERROR(s.io->write_sof(FIO_PATH(folder.file("a.sof")), *s.metadata, *unequal, &legacy),
                                "num_option_bytes == num_shadow_option_bytes", "PGMIO");
    delete[] unequal->get_bitsref(0).get_data();
    delete[] unequal->get_bitsref(1).get_data();
    delete[] unequal->get_bitsref(2).get_data();
    delete[] unequal->get_bitsref(3).get_data();
    delete[] partial->get_bitsref(2).get_data();
}

// ---- Parser and debug listener

TEST(PgmioPof2Debug, OneLinePerCall)
{
    using CALL = std::function<void(PGMIO_IPOF2_LISTENER&)>;
    struct CASE
    {
        CALL call;
        const char* line;
    };
    // Data pointers are null although the sizes are not zero, so the listener must print the size
    // and leave out the bytes without touching the pointer. In the flags, bit 0x0002 decides
    // between VIRGIN and NOT_VIRGIN: 0x0802 and 0x0003 have it, 0x0601 and 0x0800 do not. A
    // project hash with a single digit is padded to two, and longer ones are printed as they are.
    const CASE cases[] = {
        {[](auto& l) { l.header("SOF", 0, 13); }, "header(\"SOF\",0,13)\n"},
        {[](auto& l) { l.creator_id("c"); }, "creator_id(\"c\")\n"},
        {[](auto& l) { l.clamp_string("p;"); }, "clamp_string(\"p;\")\n"},
        {[](auto& l) { l.icd_device_name2("d", "v"); }, "icd_device_name2(\"d\",\"v\")\n"},
        {[](auto& l) { l.pofid(7); }, "pofid(7)\n"},
        {[](auto& l) { l.project_hash("a"); }, "project_hash(0x0a)\n"},
        {[](auto& l) { l.project_hash("abc"); }, "project_hash(0xabc)\n"},
        {[](auto& l) { l.options(1, 4, nullptr); }, "options(<IS_MASK>,)\n"},
        {[](auto& l) { l.options(2, 4, nullptr); }, "options(<NOT_MASK>,)\n"},
        {[](auto& l) { l.cram_data(0x0601, 96, nullptr); },
         "cram_data(<PACKED|NOT_VIRGIN|NOT_COMPLEMENTED|HAS_SPARE_ROWS|BADD_MAJOR>,96,)\n"},
        {[](auto& l) { l.eram_data(0x0802, 5, nullptr); },
         "eram_data(<NOT_PACKED|VIRGIN|COMPLEMENTED|NO_SPARE_ROWS|BDATA_MAJOR>,5,)\n"},
        {[](auto& l) { l.mcu_data(0x0003, 8, nullptr); }, "mcu_data(<PACKED|VIRGIN|NOT_COMPLEMENTED>,8, )\n"},
        {[](auto& l) { l.pr_lutram_High_data("r1", 0x0800, 100, nullptr); },
         "pr_lutram_High_data(r1<NOT_PACKED|NOT_VIRGIN|COMPLEMENTED>,100, )\n"},
        {[](auto& l) { l.terminator(); }, "terminator()\n"},
        {[](auto& l) { l.flash_options(16, 2, 4, nullptr); }, "flash_options(16,2,)\n"},
        {[](auto& l) { l.jic_scheme(1, 2); }, "jic_scheme(1,2)\n"},
        {[](auto& l) { l.unvm_data(12, "ab"); }, "unvm_data(12,)\n"},
        {[](auto& l) { l.debug_files(3, nullptr); }, "debug_files()\n"},
        {[](auto& l) { l.asc_mode_info(3); }, "asc_mode_info(NYI)\n"},
        {[](auto& l) { l.jtag_user_1(0x10, 'A'); }, "jtag_user_1(0x10,A)\n"},
        {[](auto& l) { l.jtag_user_2(0x10, 0xCAFE); }, "jtag_user_2(0x10,0xcafe)\n"},
        {[](auto& l) { l.unknown_tag(39, 12); }, "unknown_tag(0x27,[12])\n"},
    };
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::ostringstream out;
        std::unique_ptr<PGMIO_IPOF2_LISTENER> listener(io->get_parser().create_debug_listener(out, 5));
        c.call(*listener);
        // Some calls print hexadecimal numbers. If the listener left the stream in that mode, this
        // 10 would come out as "a" and the comparison would fail.
        out << 10;  // left in decimal
        EXPECT_EQ(out.str(), std::string(c.line) + "10");
    }
}

TEST(PgmioPof2Parser, LoopEndsAndSkips)
{
    TEST_FOLDER folder;
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    const std::string path = folder.file("p.sof");
    MSG_TEST_CAPTURE capture;

    // HPS_IOCSR_INFO has no reader: unknown_tag, then the payload is skipped and the CRC holds.
    ASSERT_TRUE(test_write_file(path, pof_test_file("SOF", 0, {pof_text(1, "c"), {39, "abcd"}})));
    // The header line shows 3 for two listed packets, because pof_test_file adds a terminator
    // unless told otherwise and counts it.
    EXPECT_EQ(debug_lines(*io, path), "header(\"SOF\",0,3)\ncreator_id(\"c\")\nunknown_tag(0x27,[4])\nterminator()\n");

    // A file that is not there: the line, the message, no listener call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(debug_lines(*io, folder.file("none.sof")), "");
    // The failure is told twice: as a line on the error output and as a message. The empty result
    // above shows that not even header() was called.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to open " + folder.file("none.sof") + "\n");
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, EPGMIO_FILE_IO_ERROR_ID), 1u);

    // No packets: the header only.
    ASSERT_TRUE(test_write_file(path, pof_test_file("SOF", 0, {}, false)));
    // A count of zero ends the loop before a packet is read, so no terminator is demanded and
    // nothing is printed on the error output that this test would look for.
    EXPECT_EQ(debug_lines(*io, path), "header(\"SOF\",0,0)\n");

    // The last packet is not the TERMINATOR.
    ASSERT_TRUE(test_write_file(path, pof_test_file("SOF", 0, {pof_text(1, "c")}, false)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(debug_lines(*io, path), "header(\"SOF\",0,1)\ncreator_id(\"c\")\n");
    // The number is the tag of the last packet read, here 1, the creator id.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Missing TERMINATOR tag, got 1 instead\n");

    // Stop after COMMENT_TEXT: nothing after it is read, so a wrong CRC goes unseen.
    std::string file = pof_test_file("SOF", 0, {pof_text(3, "x"), pof_text(1, "c")});
    // Flipping one bit in the last byte spoils the stored CRC and leaves all packets as they were.
    file.back() = static_cast<char>(file.back() ^ 1);
    ASSERT_TRUE(test_write_file(path, file));
    std::ostringstream out;
    std::unique_ptr<PGMIO_IPOF2_LISTENER> listener(io->get_parser().create_debug_listener(out, 0));
    // The third argument names the packet after which to stop. The result is true because the CRC
    // at the end of the file is never reached.
    EXPECT_TRUE(io->get_parser().parse(FIO_PATH(path), listener.get(), "COMMENT_TEXT"));
    EXPECT_EQ(out.str(), "header(\"SOF\",0,3)\ncomment_text(\"x\")\n");
    testing::internal::CaptureStderr();
    // The same file, read to its end, now fails. The output stream still holds the lines of the
    // first parse, and those of the second are added.
    EXPECT_FALSE(io->get_parser().parse(FIO_PATH(path), listener.get(), nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "crc is incorrect\n");
    // terminator() is held back until the CRC has been found correct. A packet writer that is
    // listening relies on this: without that call it leaves no file, so a source with a wrong CRC
    // is not copied.
    EXPECT_EQ(out.str().find("terminator()"), std::string::npos);
}

// ---- Damaged files

TEST(PgmioPof2Reader, DamagedFilesFailTheRead)
{
    TEST_FOLDER folder;
    const std::string block = pof_le(0, 4) + pof_le(0, 2);
    // The bit count and the bytes are given separately, so that a case can make them contradict
    // each other. The function adds the 12 bytes that stand before the data: 6 from block, 4 for
    // the bits and 2 for the flags.
    const auto data_block = [&](std::uint16_t tag, std::uint32_t bits, const std::string& bytes) {
        return POF_TEST_PACKET{tag, block + pof_le(bits, 4) + pof_le(1, 2) + bytes};
    };
    // Builds a new list on each call, since the cases alter theirs. They address packets by
    // position: 0 is the creator id, 2 the ICD name, 4 and 5 the two OPTIONS, 6 the user code, 7
    // the CRAM and 10 the last section. A packet added in the middle shifts these and turns the
    // cases into different ones.
    const auto good = [&] {
        return std::vector<POF_TEST_PACKET>{pof_text(1, "c"),
                                            pof_text(2, "ZQ10"),
                                            {47, pof_le(2, 2) + std::string("d\0", 2) + pof_le(2, 2) + std::string("v\0", 2)},
                                            pof_text(3, "x"),
                                            {44, std::string("\0abcd", 5)},
                                            {44, std::string("\1efgh", 5)},
                                            {19, block + pof_le(32, 4) + pof_le(1, 2) + pof_le(0x1234, 4)},
                                            data_block(17, 16, "\1\2"),
                                            data_block(21, 8, "\3"),
                                            data_block(41, 8, "\4"),
                                            data_block(42, 0, "")};
    };
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    // Writes the bytes and reads them into new objects, so that nothing left over from an earlier
    // damaged file can influence the result.
    const auto read = [&](const std::string& bytes) {
        const std::string path = folder.file("d.sof");
        EXPECT_TRUE(test_write_file(path, bytes));
        std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(io->create_metadata());
        std::unique_ptr<PGMIO_IPOF2_DATA> data(io->create_data());
        POF2_TEST_LEGACY legacy;
        return io->read_sof(FIO_PATH(path), *metadata, *data, &legacy);
    };
    {
        // Shows first that the unchanged list is read without any message. Only then can a failure
        // below be put down to the one change each case makes.
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(read(pof_test_file("SOF", 0, good())));
        EXPECT_TRUE(capture.messages().empty());
    }
    struct CASE
    {
        const char* name;
        std::function<void(std::vector<POF_TEST_PACKET>&)> change;
        // All packet cases rely on this default, including those whose CRC is correct: damage
        // inside a packet is reported with the same message as a wrong CRC.
        unsigned id = EPGMIO_CRC_ERROR_ID;
    };
    // The changes contradict a length or a rule while the CRC is right, since pof_test_file
    // computes it afterwards. "CRAM length" announces 24 bits, which is 3 bytes, but brings 2. The
    // user code case has 16 bits where 32 are expected. A mask packet, tag 32, is well formed in
    // itself but has no place in a SOF.
    const CASE cases[] = {
        {"ICD_DEVICE_NAME2 length", [](auto& p) { p[2].payload += "x"; }},
        {"counted text of count 0", [](auto& p) { p[2].payload = pof_le(0, 2) + pof_le(2, 2) + std::string("v\0", 2); }},
        {"plain text of length 0", [](auto& p) { p[0].payload.clear(); }},
        {"POFID length", [](auto& p) { p.insert(p.begin() + 3, {23, pof_le(7, 2)}); }},
        {"POFID all ones", [](auto& p) { p.insert(p.begin() + 3, {23, pof_le(0xFFFFFFFFu, 4)}); }},
        {"CRAM length", [&](auto& p) { p[7] = data_block(17, 24, "\1\2"); }},
        {"JTAG_USER bit count", [&](auto& p) { p[6] = {19, block + pof_le(16, 4) + pof_le(1, 2) + "ab"}; }},
        {"CRAM twice", [&](auto& p) { p.insert(p.begin() + 8, data_block(17, 8, "\1")); }},
        // A CRAM section of image size is refused and released the same ways.
        {"large CRAM twice",
         [&](auto& p) {
             p[7] = data_block(17, (3u << 20) * 8, std::string(3u << 20, '\x5A'));
             p.insert(p.begin() + 8, data_block(17, 8, "\1"));
         }},
        {"large CRAM, section missing",
         [&](auto& p) {
             // Three bits fewer still round up to the same 3 MiB, so the length is right. The file
             // fails only because its last section is removed, after the large one has been read.
             p[7] = data_block(17, (3u << 20) * 8 - 3, std::string(3u << 20, '\x5A'));
             p.pop_back();
         }},
        {"OPTIONS twice", [](auto& p) { p[5].payload[0] = 0; }},
        {"OPTIONS of two lengths", [](auto& p) { p[5].payload = std::string("\1efghij", 7); }},
        {"section missing", [](auto& p) { p.pop_back(); }},
        {"packet of another kind", [](auto& p) { p.push_back({32, pof_le(1, 2) + std::string(1, '\0') + pof_le(0, 4) + pof_le(1, 2)}); }},
        {"mask index outside the mask",
         [](auto& p) {
             // The mask has 8 bits, that is the single byte 0, and its flags include 0x0002 for
             // sparse. Its one entry names index 1, which lies just beyond the end, so storing the
             // value would write outside the buffer.
             p.push_back({32, pof_le(1, 2) + std::string(1, '\0') + pof_le(8, 4) + pof_le(3, 2) + pof_le(1, 4) +
                                  pof_le(1, 4) + "\x05"});
         }},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto packets = good();
        c.change(packets);
        // A new capture per case, so that the count of one below cannot be met by a message from
        // another case.
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(read(pof_test_file("SOF", 0, packets)));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, c.id), 1u);
    }

    const std::string file = pof_test_file("SOF", 0, good());
    struct BYTES_CASE
    {
        const char* name;
        std::string bytes;
        unsigned id;
    };
    std::string bad_crc = file;
    // Byte 20 lies behind the 12 bytes of the header, so kind, version and count remain correct.
    bad_crc[20] = static_cast<char>(bad_crc[20] ^ 0x40);
    std::string version = file;
    // Byte 6 is the low byte of the version, directly after the six bytes of the kind.
    version[6] = 1;
    std::string huge = file.substr(0, 40);
    // Bytes 8 to 11 are the packet count, which becomes 0xFFFFFFFF with just 40 bytes of file. The
    // reader must stop where the data end and not go by the count.
    huge[8] = huge[9] = huge[10] = huge[11] = '\xFF';
    // One packet announces a payload of 0xFFFFFFF0 bytes and brings three. The read has to end in
    // the usual message and not in an attempt to use the announced size.
    std::string huge_payload = file.substr(0, 12) + pof_le(29, 2) + pof_le(0xFFFFFFF0u, 4) + "abc";
    const BYTES_CASE byte_cases[] = {
        {"CRC", bad_crc, EPGMIO_CRC_ERROR_ID},
        {"version", version, EPGMIO_CRC_ERROR_ID},
        {"kind", pof_test_file("MSF", 0, good()), EPGMIO_INVALID_FILE_ID},
        {"huge count, truncated", huge, EPGMIO_CRC_ERROR_ID},
        {"huge payload, truncated", huge_payload, EPGMIO_CRC_ERROR_ID},
        {"no terminator", pof_test_file("SOF", 0, good(), false, 1), EPGMIO_CRC_ERROR_ID},
    };
    for (const BYTES_CASE& c : byte_cases)
    {
        SCOPED_TRACE(c.name);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(read(c.bytes));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, c.id), 1u);
    }
    // Every truncation of the good file.
    for (std::size_t n = 0; n < file.size(); ++n)
    {
        SCOPED_TRACE(n);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(read(file.substr(0, n)));
        // Counted without an id, as a cut within the header may be reported differently from one
        // among the packets.
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    }
}

// A file refused after its sections were read (here: one missing at the terminator) releases
// them: reading it again and again leaves the heap as it was.
TEST(PgmioPof2Reader, RefusedFileReleasesTheSectionsItRead)
{
    TEST_FOLDER folder;
    const std::string block = pof_le(0, 4) + pof_le(0, 2);
    // 1 MiB for each of the two OPTIONS sections, large enough that losing even one of them stands
    // out from the ordinary movement of the heap.
    const std::string options(std::size_t(1) << 20, '\x5A');
    const std::string path = folder.file("d.sof");
    // The sections of tags 41 and 42 are left out. Everything before is read and stored, and the
    // file is refused only at the terminator, when the set turns out to be incomplete.
    ASSERT_TRUE(test_write_file(path, pof_test_file("SOF", 0,
                                                    {pof_text(1, "c"),
                                                     pof_text(2, "ZQ10"),
                                                     {44, std::string(1, '\0') + options},
                                                     {44, std::string(1, '\1') + options},
                                                     {17, block + pof_le(16, 4) + pof_le(1, 2) + "\1\2"},
                                                     {21, block + pof_le(8, 4) + pof_le(1, 2) + "\3"}})));
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    const auto in_use = [] {
        // Both figures are needed: uordblks counts bytes in use in the ordinary heap, and hblkhd
        // those in blocks that the allocator maps separately, as it does with large ones.
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const std::size_t before = in_use();
    // Each round reads 2 MiB of options, so eight rounds would leave about 16 MiB if the sections
    // were not released.
    for (int i = 0; i < 8; ++i)
    {
        MSG_TEST_CAPTURE capture;
        std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(io->create_metadata());
        std::unique_ptr<PGMIO_IPOF2_DATA> data(io->create_data());
        POF2_TEST_LEGACY legacy;
        ASSERT_FALSE(io->read_sof(FIO_PATH(path), *metadata, *data, &legacy));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, EPGMIO_CRC_ERROR_ID), 1u);
    }
    // The limit is one OPTIONS section. Small allocations that remain are tolerated, but a single
    // section lost in any of the eight rounds goes over it.
    EXPECT_LT(in_use(), before + options.size());
}

TEST(PgmioPof2Reader, UnknownTagsAreSkippedAndUnnamedOnesReported)
{
    TEST_FOLDER folder;
    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    const std::string path = folder.file("m.msf");
    // Three tags that an MSF reader does not use: 45, 39 and 58. All are skipped by their length
    // and the read succeeds, but only 58 leads to a message.
    ASSERT_TRUE(test_write_file(
        path, pof_test_file("MSF", 0, {pof_text(1, "c"), {45, "sp"}, {39, "x"}, {58, "yz"}, pof_text(3, "x")})));
    MSG_TEST_CAPTURE capture;
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(io->create_metadata());
    std::unique_ptr<PGMIO_IPOF2_MASK> mask(io->create_mask_data());
    EXPECT_TRUE(io->read_msf(FIO_PATH(path), *metadata, *mask));
    // Asserted, because the first message is indexed next. The level is information, not error, in
    // keeping with the successful read.
    ASSERT_EQ(msg_test_count(MSG_TEST_INFO, IPGMIO_UNKNOWN_TAG_ID), 1u);
    EXPECT_NE(capture.messages()[0].text.find("tag 58"), std::string::npos);
}

// ---- Files exchanged with the POF-family writer and reader

TEST(PgmioPof2CrossRead, PofWriterFilesReadBack)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(pof2_device());
    const ZUR_UROICE* extra = world.add(pof2_device("ZQ11", true));
    PGMIO_BITFIELD image("Assembler", 256);
    // Gives 1, 14, 27 and so on, a different value in each of the 32 bytes, so that shifted or
    // swapped bytes are noticed.
    for (std::uint32_t i = 0; i < image.get_byte_size(); ++i)
        image.get_base_address()[i] = static_cast<unsigned char>(i * 13 + 1);
    image.set_comment("cross");
    // The packet stores the register with its low byte first, which is why the section is compared
    // with 44 33 22 11 further down.
    image.set_option_reg(0x11223344ul);
    image.set_jtag_user_code(0xCAFEF00Du);
    image.set_pof_id(7);
    image.set_project_hash("beef");
    image.set_icd_device_name("icd");
    image.set_icd_version("1.2");
    // Ends in a semicolon, which is gone when the list is read back: the expected string is
    // "core_a".
    image.set_core_list("core_a;");
    char sld[3] = {'s', 'l', 'd'};
    image.set_sld_tag_data(3, sld);
    char debug[2] = {'d', 'f'};
    image.set_debug_files_data(2, debug);
    image.set_cff_base_address(new unsigned char[3]{1, 2, 3});
    image.set_cff_bit_size(20);
    image.set_eram_data(16, new unsigned char[2]{4, 5});
    image.set_mcu_data(8, new unsigned char[1]{6});
    // Buffers of this mask have 600 entries, so index 599 used below is the last one and checks
    // the far end of the expansion.
    PGMIO_PR_MASK pr("region_1", 600, 0);
    (*pr.get_mask_buffer_ptr())[3] = 0x81;  // sparse on the writer's side
    (*pr.get_freeze_high_buffer_ptr())[599] = 0x7;
    pr.set_eram_mask_buffer(new std::vector<unsigned char>(10, 0x11));

    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    // Spans the whole test. The check at the end therefore says that none of the writes, copies
    // and reads in between reported an error.
    MSG_TEST_CAPTURE capture;
    // The file for ZQ11 also has the SECURITY_BIT and OPTION_REGISTER packets. The same values are
    // expected from both files, so the extra packets must be passed over without disturbing what
    // follows them.
    for (const ZUR_UROICE* sof_device : {device, extra})
    {
        SCOPED_TRACE(sof_device->get_name());
        PGMIO_POFIO pofio(sof_device, "sof");
        ASSERT_TRUE(pofio.write_pof_file(FIO_PATH(folder.file("x.sof")), &image, sof_device->get_name(), nullptr,
                                         nullptr, nullptr, nullptr, 0, false, false, 0));
        std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(io->create_metadata());
        std::unique_ptr<PGMIO_IPOF2_DATA> data(io->create_data());
        POF2_TEST_LEGACY legacy;
        ASSERT_TRUE(io->read_sof(FIO_PATH(folder.file("x.sof")), *metadata, *data, &legacy));
        EXPECT_EQ(legacy.received, 0xCAFEF00Du);
        EXPECT_EQ(metadata->get_project_hash(), "beef");
        EXPECT_EQ(metadata->get_comment_strings().second, "core_a");
        EXPECT_EQ(*metadata->get_debug_data().first, "sld");
        EXPECT_EQ(section_bytes(data->get_bitsref(2)),
                  std::string(reinterpret_cast<const char*>(image.get_base_address()), 32));
        EXPECT_EQ(section_bytes(data->get_bitsref(4)), "\x04\x05");
        EXPECT_EQ(section_bytes(data->get_bitsref(0)), "\x44\x33\x22\x11");

        // A copy through the packet writer is the same file.
        if (sof_device == device)
        {
            const std::string copy = folder.file("copy.sof");
            std::unique_ptr<PGMIO_IPOF2_LISTENER> w(io->get_parser().create_writer(FIO_PATH(copy), false));
            ASSERT_TRUE(io->get_parser().parse(FIO_PATH(folder.file("x.sof")), w.get(), nullptr));
            // Destroying the writer finishes the file, so this has to come before the copy is
            // read.
            w.reset();
            EXPECT_EQ(read_all(copy), read_all(folder.file("x.sof")));
        }
    }
    for (const char* kind : {"msf", "pmsf"})
    {
        SCOPED_TRACE(kind);
        PGMIO_POFIO pofio(device, kind);
        const std::string path = folder.file(std::string("x.") + kind);
        ASSERT_TRUE(pofio.write_pof_file(FIO_PATH(path), &image, "ZQ10", nullptr, &pr, nullptr, nullptr, 0, false,
                                         false, 0));
        std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(io->create_metadata());
        std::unique_ptr<PGMIO_IPOF2_DATA> data(io->create_data());
        std::unique_ptr<PGMIO_IPOF2_MASK> mask(io->create_mask_data());
        // An MSF fills the mask alone, a PMSF also the image data. The PMSF is read without a
        // legacy object, so its user code is not handed on.
        const bool ok = std::string(kind) == "msf" ? io->read_msf(FIO_PATH(path), *metadata, *mask)
                                                   : io->read_pmsf(FIO_PATH(path), *metadata, *data, *mask, nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(mask->get_name(), "region_1");
        const PGMIO_IPOF2_BITSREF& cram = mask->get_bitsref(PGMIO_IPOF2_BITSDESC::PR_CRAM_MASK);
        // The POF writer stored this mask sparse, as little more than its one nonzero byte. The
        // reader must rebuild all entries, the zeros included.
        EXPECT_EQ(section_bytes(cram), std::string(pr.get_mask_buffer_ptr()->begin(), pr.get_mask_buffer_ptr()->end()));
        EXPECT_EQ(cram.get_flags() & 0x0002, 0);  // expanded: dense from here on
        EXPECT_EQ(section_bytes(mask->get_bitsref(PGMIO_IPOF2_BITSDESC::PR_FREEZE_HIGH)).at(599), 0x7);

        // Written dense by the packet writer, it still reads through the POF reader.
        const std::string copy = folder.file(std::string("copy.") + kind);
        std::unique_ptr<PGMIO_IPOF2_LISTENER> w(io->get_parser().create_writer(FIO_PATH(copy), false));
        // The parser hands the masks to the listener already expanded, so the copy holds them in
        // full and differs from its source. For that reason the two files are compared by their
        // contents and not by their bytes.
        ASSERT_TRUE(io->get_parser().parse(FIO_PATH(path), w.get(), nullptr));
        w.reset();
        PGMIO_BITFIELD* back = nullptr;
        PGMIO_PR_MASK* back_mask = nullptr;
        ASSERT_TRUE(pofio.read_pof_file(FIO_PATH(copy), &back, nullptr, &back_mask, nullptr));
        // The reader returns plain pointers that the test has to free. They are taken over before
        // the next assertion, which would otherwise leave the test with nothing to release them.
        std::unique_ptr<PGMIO_BITFIELD> owned(back);
        std::unique_ptr<PGMIO_PR_MASK> owned_mask(back_mask);
        ASSERT_NE(back_mask, nullptr);
        EXPECT_EQ(*back_mask->get_mask_buffer_ptr(), *pr.get_mask_buffer_ptr());
        EXPECT_EQ(*back_mask->get_freeze_high_buffer_ptr(), *pr.get_freeze_high_buffer_ptr());
    }
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
}

TEST(PgmioPof2CrossRead, PacketWriterFilesReadThroughThePofReader)
{
    TEST_FOLDER folder;
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = world.add(pof2_device());
    // With all optional items, so that the POF reader also meets the packets for the id, the
    // project hash and the debug data.
    SAMPLE s(true);
    POF2_TEST_LEGACY legacy;
    const std::string path = folder.file("a.sof");
    ASSERT_TRUE(s.io->write_sof(FIO_PATH(path), *s.metadata, *s.data, &legacy));
    PGMIO_POFIO pofio(device, "sof");
    PGMIO_BITFIELD* image = nullptr;
    MSG_TEST_CAPTURE capture;
    ASSERT_TRUE(pofio.read_pof_file(FIO_PATH(path), &image, nullptr, nullptr, nullptr));
    std::unique_ptr<PGMIO_BITFIELD> owned(image);
    EXPECT_EQ(image->get_jtag_user_code(), legacy.code);
    EXPECT_EQ(image->get_project_hash(), "0123abcd");
    EXPECT_EQ(image->get_pof_id(), 7u);
    EXPECT_EQ(image->get_icd_device_name(), "icd_zq");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->get_base_address()), 32),
              section_bytes(s.data->get_bitsref(2)));
    EXPECT_EQ(image->get_cff_bit_size(), 20u);

    // From here to the end of the test, so that the MSF below is written uncompressed.
    CFG_OVERRIDE off("pgmio_disable_msf_compression", "on");
    const auto mask = sample_mask(*s.io);
    ASSERT_TRUE(s.io->write_msf(FIO_PATH(folder.file("a.msf")), *s.metadata, *mask));
    PGMIO_POFIO msf(device, "msf");
    PGMIO_PR_MASK* pr = nullptr;
    // owned still holds the first image. If the pointer were not cleared and the read delivered no
    // image, reset() below would be given the pointer it already owns, would delete it and would
    // delete it again at the end.
    image = nullptr;
    ASSERT_TRUE(msf.read_pof_file(FIO_PATH(folder.file("a.msf")), &image, nullptr, &pr, nullptr));
    owned.reset(image);
    std::unique_ptr<PGMIO_PR_MASK> owned_mask(pr);
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(pr->get_name(), "region_1");
    EXPECT_EQ(std::string(pr->get_mask_buffer_ptr()->begin(), pr->get_mask_buffer_ptr()->end()),
              section_bytes(mask->get_bitsref(2)));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
}

// ---- Sensitivity map (a map actually written is checked with the SEU sensitivity code)

TEST(PgmioPof2Sensitivity, DeviceWithoutDefinitionWritesNothingAndStillGivesTheId)
{
    TEST_FOLDER folder;
    gen_set_device_db_fullpath(folder.path());  // no sensitivity definitions at all
    POF_TEST_WORLD world;
    world.add(pof2_device());
    std::unique_ptr<PGMIO_IPOF2_SENSITIVITY> sensitivity(pgmio_pof2_get_factory()->create_sensitivity());
    std::unique_ptr<PGMIO_IPOF2_SENSITIVITY_DATA> data(sensitivity->create_sensitivity_data(1));
    // One device that is in the catalogue and one that is not. Neither has a sensitivity
    // definition, and both must end in the same single message.
    for (const char* device : {"ZQ10", "NOT_A_DEVICE"})
    {
        SCOPED_TRACE(device);
        MSG_TEST_CAPTURE capture;
        // 250 bits take 32 bytes with 6 bits unused in the last, so the id is checked for a size
        // that does not fill its bytes.
        SAMPLE s(false, device, 250);
        const PGMIO_IPOF2_BITSREF& cram = s.data->get_bitsref(PGMIO_IPOF2_BITSDESC::CRAM);
        // Computed directly from the CRAM bytes and the bit count. The id thus depends on the
        // image alone, which is why it can be given even when the device has no definition.
        const std::uint32_t id = pgmio_compute_sensitivity_id(reinterpret_cast<const char*>(cram.get_data()), 250);
        // The id is returned whether or not a map is written, so a caller cannot tell from it that
        // a file exists; the message and the missing file are the signs.
        EXPECT_EQ(sensitivity->write_sensitivity_map(FIO_PATH(folder.file("a.sof")), *s.metadata, *s.data, data.get()),
                  id);
        // The map would have the name of the given file with the extension smh, so this is where a
        // written one would be found.
        EXPECT_FALSE(FIO_FILE_SYSTEM::exists(folder.file("a.smh")));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, EPGMIO_UNSUPPORTED_DEVICE_ID), 1u);
    }
}
