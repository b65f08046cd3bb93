/*
 * Tests read_file by writing programming files into a temporary folder, reading them back and
 * comparing the outputs and the posted messages. A READER_WORLD supplies the device catalogue, the
 * input folder, a separate folder for the reader's temporaries and the message capture; the
 * fixture test for raw bitstreams uses the real catalogue instead. A device has to be added to the
 * world before a file that names it can be read with success. Tables of rows cover the choice by
 * extension, the search for a missing path and damaged input, and messages are cleared before each
 * row so that a row sees just its own.
 */
#include "pgmio_device_file_reader.h"

#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "gen_test.h"
#include "grimseyl_test.h"
#include "gristowe.h"
#include "msg_test.h"
#include "pgmio_assembler_scribe.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_jam.h"
#include "pgmio_jbc_builder.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_pofio.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "zur_uroice_catalogue_test.h"
#include "zur_uroice_index_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace
{
constexpr unsigned READER_FILE_IO_ERROR = 210006;
constexpr unsigned MISSING_FILE = 210007;
constexpr unsigned READER_UNSUPPORTED_DEVICE = 210009;
constexpr unsigned UNSUPPORTED_EXTENSION = 210010;
constexpr unsigned PARTIAL_MISSING_FILE = 210126;
// Posted although the read succeeds: the file was absent at its path but found beside the
// reference.
constexpr unsigned USE_NEW_PATH = 11655;

const std::deque<std::uint16_t> SOF_TAGS = {1, 2, 3, 17, 18, 19, 23, 47, 29, 8};

// The 256 bits equal the size of sample_image(), which the tests write for these devices.
POF_TEST_DEVICE test_device(const std::string& name, int family = 20)
{
    POF_TEST_DEVICE d;
    d.name = name;
    d.family = family;
    d.bits = 256;
    d.option_bits = 32;
    d.tags["sof"] = SOF_TAGS;
    d.tags["pof"] = {1, 2, 3, 17, 18, 19, 8};
    d.tags["jic"] = {1, 2, 17, 8};
    return d;
}

// Byte i is i * 37 + 5 modulo 256: byte 0 is 5, byte 1 is 42, byte 7 is 264 - 256 = 8. As 37 is
// odd, no value repeats within 256 bytes, so a moved, swapped or mirrored byte shows up in a
// comparison.
std::unique_ptr<PGMIO_BITFIELD> sample_image()
{
    auto image = std::make_unique<PGMIO_BITFIELD>("Assembler", 256);
    for (std::uint32_t i = 0; i < image->get_byte_size(); ++i)
        image->get_base_address()[i] = static_cast<unsigned char>(i * 37 + 5);
    image->set_comment("a comment");
    image->set_option_reg(0x12345678ul);
    image->set_jtag_user_code(0xCAFEF00Du);
    image->set_pof_id(7);
    image->set_icd_device_name("icd");
    image->set_icd_version("1.2");
    return image;
}

// A catalogue device with its own device information and constant-set name `pcf`.
ZUR_UROICE* plain_device(const std::string& name, const std::string& pcf)
{
    // The caller owns the device; both callers hold it in a unique_ptr.
    return ZUR_UROICE_FACTORY::create_device(name, DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(20), DEV_FAMILY_ENUM(20),
                                             DEV_PKG_ENUM(0), 0, pcf, pcf, false, false, false, true, false,
                                             new PGMIO_DEVICE_INFO(), 0, 0, 0, 0, 0);
}

// Copies by length and not up to a terminator, so zero bytes count and a comparison covers the
// size too.
std::string image_bytes(const PGMIO_BITFIELD& image)
{
    return std::string(reinterpret_cast<const char*>(image.get_base_address()), image.get_byte_size());
}

// Results of one read. The defaults are markers that a real read would not produce, so a test can
// tell an output that was left alone ("/untouched") from one that was written, such as the time 0
// after a failure.
struct READ
{
    bool ok = false;
    std::unique_ptr<PGMIO_BITFIELD> image;
    const ZUR_UROICE* device = nullptr;
    std::string name = "untouched";
    std::int64_t time = -1;
    FIO_PATH found = FIO_PATH("/untouched");
};

// The catalogue of the tests: their own devices, "bitstream" among them.
class READER_WORLD
{
public:
    // The lookup walks m_mine at the time of each call, so devices added later are found as well.
    // Names match without regard to case, the first match wins, and an unknown name gives nullptr,
    // which the reader reports as an unsupported device.
    READER_WORLD()
        : m_catalogue([this](const std::string& name, bool*) -> const ZUR_UROICE* {
              for (const ZUR_UROICE* d : m_mine)
                  if (gen_stricmp(d->get_name().c_str(), name.c_str()) == 0)
                      return d;
              return nullptr;
          })
    {
        // Raw files name no device; the reader returns this one for them.
        add(m_bitstream.get());
        // Sends the reader's temporaries to a folder of their own, so that a test can prove they
        // were removed by finding it empty.
        gen_test_set_temp_path(temp.path());
        msg_test_start_capture();
    }
    // The capture and the temporary path outlive this object unless they are undone here, and
    // would then reach into the next test.
    ~READER_WORLD()
    {
        msg_test_stop_capture();
        gen_test_set_temp_path("");
    }

    // The device is built by m_pof; m_mine keeps just the pointer for lookups.
    const ZUR_UROICE* add(const POF_TEST_DEVICE& d)
    {
        m_mine.push_back(m_pof.add(d));
        return m_mine.back();
    }
    // Borrows the device: the caller has to keep it alive for as long as files are read.
    void add(const ZUR_UROICE* device) { m_mine.push_back(device); }

    std::string file(const std::string& name) const { return folder.file(name); }

    // Calls read_file with each output that READ can hold, and passes null or false for the
    // remaining arguments.
    READ read(const std::string& path, const std::string& reference = "", bool anyway = false, bool short_message = false)
    {
        READ r;
        PGMIO_BITFIELD* image = nullptr;
        r.ok = PGMIO_DEVICE_FILE_READER::read_file(FIO_PATH(path), &r.time, &image, &r.device, FIO_PATH(reference),
                                                   &r.name, false, nullptr, anyway, nullptr, short_message, nullptr,
                                                   &r.found);
        // The reader hands over a raw pointer that the caller must free, so it is wrapped before
        // anything is checked.
        r.image.reset(image);
        // A failed read must leave the image null, since callers would not expect to have anything
        // to free.
        if (!r.ok)
        {
            EXPECT_EQ(image, nullptr);
        }
        return r;
    }

    // Posted errors and warnings as "id: text".
    std::vector<std::string> posted() const
    {
        // Keeps the order of posting. Other kinds of message are left out, so an empty list means
        // neither an error nor a warning.
        std::vector<std::string> out;
        for (const MSG_TEST_RECORD& m : msg_test_get_messages())
            if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_WARNING)
                out.push_back(std::to_string(m.id) + ": " + m.text);
        return out;
    }

    // Holds the input files; kept apart from the reader's temporaries, so that inputs never count
    // as leftovers.
    TEST_FOLDER folder{"dfr_"};
    TEST_FOLDER temp{"dfr_tmp_"};

private:
    std::unique_ptr<ZUR_UROICE> m_bitstream{plain_device("bitstream", "")};
    POF_TEST_WORLD m_pof;
    std::vector<const ZUR_UROICE*> m_mine;
    // Declared last because its lookup reads m_mine: it is built after the list and destroyed
    // before it.
    ZUR_UROICE_INDEX_TEST m_catalogue;
};

// Call this after the last write to the file, because a later write would move the time again. The
// ASSERT leaves just this helper when it fails; the calling test is marked as failed but runs on.
void set_mtime(const std::string& path, std::int64_t seconds)
{
    struct utimbuf times = {static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Writes the image under the device's own name, which is how the reader finds the device again.
// With compress set, the result is what the reader accepts as ".sof.gz".
bool write_sof(const ZUR_UROICE* device, const std::string& path, const PGMIO_BITFIELD& image, bool compress = false,
               const char* kind = "sof")
{
    PGMIO_POFIO pofio(device, kind);
    return pofio.write_pof_file(FIO_PATH(path), &image, device->get_name(), nullptr, nullptr, nullptr, nullptr, 0,
                                false, compress, 0);
}

// A small byte code program. The reader takes the device from its DEVICE note, so passing an
// unknown name here produces a file that is refused for its device alone.
std::vector<unsigned char> jbc_bytes(const std::string& device)
{
    return JBC_BUILDER().note("DEVICE", device).action("PROGRAM").integer("N", 3).array("A", 40).bytes();
}

// The buffer leaves room for data that does not shrink: 200000 bytes get 200000 + 2000 + 64 =
// 202064. `size` goes in as that capacity and comes back as the packed length, to which the string
// is then cut.
std::string zlib_pack(const std::string& data)
{
    std::string out(data.size() + data.size() / 100 + 64, '\0');
    unsigned long size = out.size();
    EXPECT_EQ(zlib_compress(out.data(), &size, data.data(), data.size()), ZLIB_OK);
    out.resize(size);
    return out;
}
}  // namespace

// ---- Kinds by extension

TEST(PgmioDeviceFileReader, ExtensionChoosesTheReader)
{
    READER_WORLD world;
    const ZUR_UROICE* zq10 = world.add(test_device("ZQ10"));
    const auto image = sample_image();
    ASSERT_TRUE(write_sof(zq10, world.file("top.sof"), *image));
    // The upper-case extension shows that case is ignored when the reader is chosen.
    std::filesystem::rename(world.file("top.sof"), world.file("top.SOF"));
    ASSERT_TRUE(write_sof(zq10, world.file("z.sof"), *image, true));
    // Written compressed under a plain name first, then given the double extension that the reader
    // looks for.
    std::filesystem::rename(world.file("z.sof"), world.file("top.sof.gz"));
    // The content is a valid SOF, so the refusal can come from the extension alone: ".gz" counts
    // just after ".sof".
    std::filesystem::copy_file(world.file("top.SOF"), world.file("top.gz"));
    // Four bytes, hence the 32 bits expected in the rows for raw files.
    const std::string raw = "\x01\x02\x03\xFF";
    for (const char* name : {"top.bin", "top.rbc", "top.xyz"})
        ASSERT_TRUE(test_write_file(world.file(name), raw));
    const std::vector<unsigned char> jbc = jbc_bytes("ZQ10");
    ASSERT_TRUE(test_write_file(world.file("top.ekp"), zlib_pack(std::string(jbc.begin(), jbc.end()))));

    // `bits` 0 means that the size is not checked, and `message` matters just in rows that are
    // refused.
    struct ROW
    {
        const char* file;
        bool ok;
        const char* device;
        std::uint32_t bits;
        unsigned message;
    } rows[] = {
        {"top.SOF", true, "ZQ10", 256, 0},
        {"top.sof.gz", true, "ZQ10", 256, 0},
        {"top.gz", false, "", 0, UNSUPPORTED_EXTENSION},
        {"top.bin", true, "bitstream", 32, 0},
        {"top.rbc", true, "bitstream", 32, 0},
        {"top.ekp", true, "ZQ10", 0, 0},
        {"top.xyz", false, "", 0, UNSUPPORTED_EXTENSION},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.file);
        msg_test_clear_messages();
        const READ r = world.read(world.file(row.file));
        ASSERT_EQ(r.ok, row.ok);
        if (!row.ok)
        {
            // A refusal posts one message and no follow-up from a reader that was tried anyway.
            ASSERT_EQ(world.posted().size(), 1u);
            EXPECT_EQ(world.posted()[0],
                      std::to_string(row.message) + ": Can't use programming file " + world.file(row.file) +
                          " because it contains an unsupported file extension");
            continue;
        }
        EXPECT_TRUE(world.posted().empty());
        EXPECT_EQ(r.name, row.device);
        ASSERT_NE(r.device, nullptr);
        EXPECT_EQ(gen_stricmp(r.device->get_name().c_str(), row.device), 0);
        if (row.bits != 0)
        {
            EXPECT_EQ(r.image->get_bit_size(), row.bits);
        }
        // The file was at the given path, so no search took place and the found path is not
        // written.
        EXPECT_EQ(r.found, FIO_PATH("/untouched"));
    }
}

// ---- Search

TEST(PgmioDeviceFileReader, SearchBesideTheReferenceAndMessages)
{
    READER_WORLD world;
    // The trailing slash is part of the folder text that the expected messages contain.
    const std::string a = world.file("a") + "/", b = world.file("b") + "/";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    std::filesystem::create_directories(b + "sub");
    // The two contents tell which folder a file was loaded from: "AB" comes from a, "CD" from b.
    ASSERT_TRUE(test_write_file(a + "here.rbf", "AB"));
    ASSERT_TRUE(test_write_file(b + "top.rbf", "CD"));
    // Both names carry a supported extension, so just the kind of file can rule them out.
    std::filesystem::create_directories(b + "folder.rbf");
    // Opening a FIFO for reading waits until somebody writes to it. A reader that opened it before
    // checking the kind would hang the test here.
    ASSERT_EQ(mkfifo((b + "fifo.rbf").c_str(), 0600), 0);

    // Each row is one search. A file found beside a .cdf is reported through `found` and a
    // message, while one found beside a .cof is loaded silently. With the regression switch on,
    // the .cdf folder is not searched, and the message names folder a alone. `anyway` silences the
    // missing-file message without making the read succeed, even when `short_message` is set too.
    struct ROW
    {
        const char* name;
        std::string path;
        std::string reference;
        bool regtest;
        bool anyway;
        bool short_message;
        bool ok;
        std::string found;  // "" when argument 13 stays untouched
        std::vector<std::string> messages;
    } rows[] = {
        {"at its path", a + "here.rbf", b + "chain.cdf", false, false, false, true, "", {}},
        {"beside a chain description", a + "top.rbf", b + "chain.cdf", false, false, false, true, b + "top.rbf",
         {std::to_string(USE_NEW_PATH) + ": Can't locate programming file top.rbf in " + a +
          ". Found and loaded programming file top.rbf from the current Chain Description File directory " + b}},
        {"only the last component goes beside the reference", a + "deeper/top.rbf", b + "chain.cdf", false, false,
         false, true, b + "top.rbf",
         {std::to_string(USE_NEW_PATH) + ": Can't locate programming file top.rbf in " + a + "deeper/" +
          ". Found and loaded programming file top.rbf from the current Chain Description File directory " + b}},
        {"beside a conversion setup", a + "top.rbf", b + "setup.cof", false, false, false, true, "", {}},
        {"regression switch", a + "top.rbf", b + "chain.cdf", true, false, false, false, "",
         {std::to_string(MISSING_FILE) + ": Can't locate programming file top.rbf (in " + a +
          ") in Chain Description File " + b + "chain.cdf"}},
        {"missing everywhere", a + "none.rbf", b + "setup.cof", false, false, false, false, "",
         {std::to_string(MISSING_FILE) + ": Can't locate programming file none.rbf (in " + a + " & " + b +
          ") in Conversion Setup File " + b + "setup.cof"}},
        {"missing, short message", a + "none.rbf", b + "chain.cdf", false, false, true, false, "",
         {std::to_string(PARTIAL_MISSING_FILE) + ": Can't locate programming file " + a + "none.rbf"}},
        {"missing, read anyway", a + "none.rbf", b + "chain.cdf", false, true, true, false, "", {}},
        {"empty reference: the file named in its folder alone", a + "none.rbf", "", false, false, false, false, "",
         {std::to_string(MISSING_FILE) + ": Can't locate programming file none.rbf in " + a + " "}},
        {"a folder is not a file", a + "folder.rbf", b + "chain.cdf", false, false, false, false, "",
         {std::to_string(MISSING_FILE) + ": Can't locate programming file folder.rbf (in " + a + " & " + b +
          ") in Chain Description File " + b + "chain.cdf"}},
        {"a FIFO is not a file and does not block", a + "fifo.rbf", b + "chain.cdf", false, true, false, false, "", {}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        msg_test_clear_messages();
        // Set in both directions for each row, so that the row with the switch on does not affect
        // the ones after it.
        cfg_set_value("pgmio_regtest", row.regtest ? "on" : "off");
        READ r;
        PGMIO_BITFIELD* image = nullptr;
        r.ok = PGMIO_DEVICE_FILE_READER::read_file(FIO_PATH(row.path), &r.time, &image, &r.device,
                                                   FIO_PATH(row.reference), &r.name, false, nullptr, row.anyway,
                                                   nullptr, row.short_message, nullptr, &r.found);
        r.image.reset(image);
        EXPECT_EQ(r.ok, row.ok);
        EXPECT_EQ(world.posted(), row.messages);
        EXPECT_EQ(r.found.fullpath(), row.found.empty() ? "/untouched" : row.found);
        if (row.ok)
        {
            EXPECT_EQ(r.name, "bitstream");
            // An empty `found` alone does not say which file was loaded, because a file found
            // beside a .cof leaves it empty too. Only the row that finds the file at its own path
            // has both an empty `found` and a .cdf reference, and so expects "AB".
            EXPECT_EQ(image_bytes(*r.image), row.found.empty() && row.reference.ends_with("cdf") ? "AB" : "CD");
        }
        else
        {
            // The time started at -1, so 0 shows that a failed read resets it.
            EXPECT_EQ(r.time, 0);
        }
    }
    // The override is not tied to the world's lifetime and would otherwise stay in force for later
    // tests.
    cfg_test_clear_override("pgmio_regtest");
}

// The folder of the path and the folder of the reference do not exist, so the working directory is
// the one place left that holds top.rbf. Finding it there posts nothing.
TEST(PgmioDeviceFileReader, CurrentDirectoryIsTheLastPlace)
{
    READER_WORLD world;
    const std::string here = world.file("cwd");
    std::filesystem::create_directories(here);
    ASSERT_TRUE(test_write_file(here + "/top.rbf", "XY"));
    // Restores the working directory even when an ASSERT leaves the test early. It is declared
    // after the world and therefore destroyed first, so the process has left the test folder
    // before the folder object goes away.
    struct CWD
    {
        // Read when `restore` is constructed, which has to happen before the directory is changed
        // below.
        std::filesystem::path before = std::filesystem::current_path();
        ~CWD() { std::filesystem::current_path(before); }
    } restore;
    std::filesystem::current_path(here);
    const READ r = world.read(world.file("elsewhere/top.rbf"), world.file("ref/setup.cof"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(image_bytes(*r.image), "XY");
    EXPECT_TRUE(world.posted().empty());
}

// ---- Raw bitstreams

// The real catalogue, which has no "bitstream" device until the first raw read adds it.
class PgmioDeviceFileReaderCatalogue : public ZurUroiceCatalogue
{
};

// Reads the same raw file twice. The first read has to create the "bitstream" device and the
// second has to find that one again, which the equal pointers and the count of 1 confirm.
TEST_F(PgmioDeviceFileReaderCatalogue, RawBitstreamIsTheFileItself)
{
    catalogue(zur_uroice_record("DEV_A", 510));
    TEST_FOLDER folder("dfr_raw_");
    // The values i * 7 modulo 256 run through all 256 bytes, as 7 is odd, so zero bytes and line
    // ends are covered. The 1000 bytes give the 8000 bits expected below.
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    const std::string path = folder.file("top.rbf");
    ASSERT_TRUE(test_write_file(path, bytes));
    set_mtime(path, 1234567890);
    // Without this precondition the test would not show that the read adds the device.
    ASSERT_EQ(ZUR_UROICE_INDEX::lookup_device("bitstream"), nullptr);
    const ZUR_UROICE* devices[2] = {};
    for (const ZUR_UROICE*& device : devices)
    {
        PGMIO_BITFIELD* image = nullptr;
        std::int64_t time = 0;
        std::string name;
        ASSERT_TRUE(PGMIO_DEVICE_FILE_READER::read_file(FIO_PATH(path), &time, &image, &device, FIO_PATH(), &name,
                                                        false, nullptr, false, nullptr, false, nullptr, nullptr));
        // Frees the image at the end of each round.
        const std::unique_ptr<PGMIO_BITFIELD> owned(image);
        EXPECT_EQ(image->get_bit_size(), 8000u);
        EXPECT_EQ(image_bytes(*image), bytes);
        EXPECT_EQ(time, 1234567890);
        EXPECT_EQ(name, "bitstream");
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(gen_stricmp(device->get_name().c_str(), "bitstream"), 0);
        EXPECT_TRUE(device->jtag_info()->allow_none());
    }
    EXPECT_EQ(devices[0], devices[1]);
    // Adds 1 for each name that matches, ignoring case, so a second entry spelled differently
    // would be counted too.
    int count = 0;
    for (const ZUR_UROICE* d : ZUR_UROICE_INDEX::get_device_list())
        count += gen_stricmp(d->get_name().c_str(), "bitstream") == 0;
    EXPECT_EQ(count, 1);
    // Just errors fail here; a warning is let through.
    for (const MSG_TEST_RECORD& m : msg_test_get_messages())
        EXPECT_NE(m.kind, MSG_TEST_ERROR) << m.id << " " << m.text;
}

// 512 MiB are 536870912 bytes or 4294967296 bits, one more than a 32-bit bit count can hold. The
// file has to be refused, since a wrapped count would describe an empty image.
TEST(PgmioDeviceFileReader, RawBitstreamOf512MiBIsRefused)
{
    READER_WORLD world;
    const std::string path = world.file("huge.rbf");
    ASSERT_TRUE(test_write_file(path, ""));
    ASSERT_EQ(truncate(path.c_str(), 512ll << 20), 0);  // sparse: no disk used
    const READ r = world.read(path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(world.posted(),
              std::vector<std::string>{"210001: Can't open programming file " + path + " -- not valid RBF file"});
}

// ---- POF family

TEST(PgmioDeviceFileReader, NewFormatSofThroughTheStreamLibrary)
{
    READER_WORLD world;
    POF_TEST_DEVICE d = test_device("ZB20");
    // Has to be set before the device is added, because add() builds the catalogue device from
    // this description.
    d.info.support_ba_flow = true;
    const ZUR_UROICE* device = world.add(d);
    GRIMSEYL_TEST_SOF sof;
    sof.creator = "Assembler 9";
    sof.device_name = "ZB20";
    sof.icd_device_name = "icd2";
    sof.icd_version = "3.4";
    sof.comment = "new format";
    sof.pof_id = 11;
    sof.prog_mode = 2;
    // Adds 32 bytes to the file, yet the image is expected to stay empty.
    sof.extra = {{17, std::string(32, 'x')}};
    const std::string path = world.file("new.sof");
    ASSERT_TRUE(grimseyl_test_write_file(path, sof));
    set_mtime(path, 1600000000);

    // A marker that is never dereferenced. Finding it unchanged after the read shows that the
    // reader leaves the caller's map alone for this file.
    PGMIO_SENSITIVITY_MAP* map = reinterpret_cast<PGMIO_SENSITIVITY_MAP*>(0x1);
    PGMIO_BITFIELD* image = nullptr;
    const ZUR_UROICE* found = nullptr;
    std::int64_t time = 0;
    std::string name;
    ASSERT_TRUE(PGMIO_DEVICE_FILE_READER::read_file(FIO_PATH(path), &time, &image, &found, FIO_PATH(), &name, false,
                                                    &map, false, nullptr, false, nullptr, nullptr));
    std::unique_ptr<PGMIO_BITFIELD> owned(image);
    EXPECT_EQ(found, device);
    EXPECT_EQ(name, "ZB20");
    EXPECT_EQ(time, 1600000000);
    EXPECT_EQ(map, reinterpret_cast<PGMIO_SENSITIVITY_MAP*>(0x1));
    EXPECT_EQ(image->get_byte_size(), 0u);
    EXPECT_EQ(image->get_read_file_creator(), "Assembler 9");
    EXPECT_EQ(image->get_icd_device_name(), "icd2");
    EXPECT_EQ(image->get_icd_version(), "3.4");
    EXPECT_EQ(image->get_comment(), "new format");
    EXPECT_EQ(image->get_pof_id(), 11u);
    EXPECT_EQ(static_cast<int>(image->get_prog_mode()), 2);

    const std::string invalid = "210001: Can't open programming file " + path + " -- not valid SOF file";
    // Each failure of the library has to end in the same message about an invalid file, whatever
    // its cause.
    for (GRIMSEYL_TEST_FAILURE failure : {GRIMSEYL_TEST_FAILURE::EMPTY_DEVICE_NAME, GRIMSEYL_TEST_FAILURE::UNREADABLE,
                                          GRIMSEYL_TEST_FAILURE::NO_TRANSPORT})
    {
        SCOPED_TRACE(static_cast<int>(failure));
        msg_test_clear_messages();
        grimseyl_test_inject(failure);
        EXPECT_FALSE(world.read(path).ok);
        // Reset right after the read. The check above is an EXPECT, so this line runs even when
        // that check fails, and the failure cannot leak into the next round.
        grimseyl_test_inject(GRIMSEYL_TEST_FAILURE::NONE);
        EXPECT_EQ(world.posted(), std::vector<std::string>{invalid});
    }
}

// The device is in the catalogue, but its constant-set name is "None". The reader treats it like a
// device it cannot find and posts the same message.
TEST(PgmioDeviceFileReader, DeviceWithoutConstantsIsUnsupported)
{
    READER_WORLD world;
    std::unique_ptr<ZUR_UROICE> none(plain_device("ZN1", "None"));
    world.add(none.get());
    // The second record supplies the name ZN1 that the message repeats.
    ASSERT_TRUE(test_write_file(world.file("n.pof"), pof_test_file("POF", 1, {pof_text(1, "x"), pof_text(2, "ZN1")})));
    EXPECT_FALSE(world.read(world.file("n.pof")).ok);
    EXPECT_EQ(world.posted(), std::vector<std::string>{std::to_string(READER_UNSUPPORTED_DEVICE) +
                                                       ": Device ZN1 is not supported"});
}

TEST(PgmioDeviceFileReader, ReadPofGivesTheImageInFileOrder)
{
    READER_WORLD world;
    POF_TEST_DEVICE d = test_device("M15", 15);
    // The frame and block layout, together with family 15, makes the reader rearrange the image,
    // which the test needs in order to see a difference.
    d.frame_bits = 16;
    d.meab_entries = {{3, 0, 2, 4, 9, 0, 2}};
    world.add(d);
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device("M15");
    const auto image = sample_image();
    ASSERT_TRUE(write_sof(device, world.file("m.sof"), *image));

    const READ plain = world.read(world.file("m.sof"));
    ASSERT_TRUE(plain.ok);
    // read_file returns the rearranged image and flags it; the bytes differ from those that were
    // written.
    EXPECT_TRUE(plain.image->get_tainted_flag());
    EXPECT_NE(image_bytes(*plain.image), image_bytes(*image));

    PGMIO_BITFIELD* read = nullptr;
    std::string name;
    // read_pof turns the image back into file order and clears the flag, so its bytes equal the
    // source image.
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::read_pof(FIO_PATH(world.file("m.sof")), &read, nullptr, nullptr, nullptr, name));
    const std::unique_ptr<PGMIO_BITFIELD> owned(read);
    EXPECT_EQ(name, "M15");
    EXPECT_FALSE(read->get_tainted_flag());
    EXPECT_EQ(image_bytes(*read), image_bytes(*image));

    // A new-format SRAM object file of such a family carries no CRAM: nothing to mirror back.
    POF_TEST_DEVICE ba = d;
    ba.name = "M15B";
    ba.info.support_ba_flow = true;
    world.add(ba);
    GRIMSEYL_TEST_SOF sof;
    sof.device_name = "M15B";
    ASSERT_TRUE(grimseyl_test_write_file(world.file("b.sof"), sof));
    PGMIO_BITFIELD* empty = nullptr;
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::read_pof(FIO_PATH(world.file("b.sof")), &empty, nullptr, nullptr, nullptr, name));
    const std::unique_ptr<PGMIO_BITFIELD> owned_empty(empty);
    EXPECT_EQ(empty->get_byte_size(), 0u);
    EXPECT_FALSE(empty->get_tainted_flag());

    // `owned` already holds the first image, so `read` can serve as the output again. Messages are
    // not cleared in this test, so the count of 1 also shows that the earlier reads posted no such
    // error.
    EXPECT_FALSE(PGMIO_ASSEMBLER_SCRIBE::read_pof(FIO_PATH(world.file("gone.sof")), &read, nullptr, nullptr, nullptr,
                                                  name));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, MISSING_FILE), 1u);
}

// ---- Byte code

TEST(PgmioDeviceFileReader, ByteCodeKindsAndTheirTemporaries)
{
    READER_WORLD world;
    const ZUR_UROICE* zq10 = world.add(test_device("ZQ10"));
    const std::vector<unsigned char> jbc = jbc_bytes("ZQ10");
    const std::string jbc_text(jbc.begin(), jbc.end());
    ASSERT_TRUE(test_write_file(world.file("top.jbc"), jbc_text));
    set_mtime(world.file("top.jbc"), 1500000000);
    ASSERT_TRUE(test_write_file(world.file("top.ekp"), zlib_pack(jbc_text)));
    // Differs from the time of top.jbc and lies in the past, so the reported time must be that of
    // the packed file and not that of the unpacked temporary.
    set_mtime(world.file("top.ekp"), 1400000000);
    const std::vector<unsigned char> other = jbc_bytes("QX99");
    ASSERT_TRUE(test_write_file(world.file("other.jbc"), std::string(other.begin(), other.end())));
    std::string packed = zlib_pack(jbc_text);
    // Changes a byte in the middle and leaves the zlib header intact, so the damage shows only
    // while unpacking. XOR with a nonzero value is certain to change the byte.
    packed[packed.size() / 2] ^= 0x55;
    ASSERT_TRUE(test_write_file(world.file("damaged.ekp"), packed));
    // A well-formed stream of a few hundred bytes that grows to 200000 zero bytes; it is refused
    // all the same.
    ASSERT_TRUE(test_write_file(world.file("bomb.ekp"), zlib_pack(std::string(200000, '\0'))));
    // The stream is complete, but one byte follows its end. The reader must refuse the file and
    // not ignore the rest.
    ASSERT_TRUE(test_write_file(world.file("trailing.ekp"), zlib_pack(jbc_text) + "x"));

    const READ direct = world.read(world.file("top.jbc"));
    ASSERT_TRUE(direct.ok);
    EXPECT_EQ(direct.device, zq10);
    EXPECT_EQ(direct.time, 1500000000);
    const READ unpacked = world.read(world.file("top.ekp"));
    ASSERT_TRUE(unpacked.ok);
    EXPECT_EQ(unpacked.device, zq10);
    EXPECT_EQ(unpacked.name, "ZQ10");
    EXPECT_EQ(unpacked.time, 1400000000);
    EXPECT_EQ(image_bytes(*unpacked.image), image_bytes(*direct.image));
    EXPECT_TRUE(world.posted().empty());
    // The unpacked byte code was removed after a successful read; the rows below check the same
    // after failures.
    EXPECT_TRUE(world.temp.names().empty());

    struct ROW
    {
        const char* file;
        std::string message;
    } rows[] = {
        {"other.jbc", std::to_string(READER_UNSUPPORTED_DEVICE) + ": Device QX99 is not supported"},
        {"damaged.ekp", "210001: Can't open programming file " + world.file("damaged.ekp") + " -- not valid EKP file"},
        {"bomb.ekp", "210001: Can't open programming file " + world.file("bomb.ekp") + " -- not valid EKP file"},
        {"trailing.ekp", "210001: Can't open programming file " + world.file("trailing.ekp") + " -- not valid EKP file"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.file);
        msg_test_clear_messages();
        EXPECT_FALSE(world.read(world.file(row.file)).ok);
        EXPECT_EQ(world.posted(), std::vector<std::string>{row.message});
        EXPECT_TRUE(world.temp.names().empty());
    }
}

// A Jam source is compiled to temporary byte code before it is read. The time has to be that of
// the source, and the temporary must go whether the read succeeds or fails.
TEST(PgmioDeviceFileReader, JamKeepsItsOwnTimeAndLeavesNoByteCode)
{
    READER_WORLD world;
    const ZUR_UROICE* zq10 = world.add(test_device("ZQ10"));
    // Builds a Jam source that ends in its own checksum line. The checksum covers all the text
    // before that line, so the text has to be complete before the update runs.
    const auto jam = [](const std::string& device) {
        std::string text = "NOTE \"DEVICE\" \"" + device + "\";\n"
                           "ACTION PROGRAM = DO_IT;\n"
                           "PROCEDURE DO_IT;\n"
                           "\tIRSCAN 10, $3FF;\n"
                           "ENDPROC;\n";
        unsigned short crc = 0xFFFF;
        pgmio_jam_crc_update(&crc, text.data(), static_cast<unsigned>(text.size()));
        char line[32];
        // The file stores the complement of the running value. ~ widens it to int first, so the
        // cast back to 16 bits is needed: 0x1234 becomes 0xFFFFEDCB, and the cast leaves the four
        // digits EDCB.
        std::snprintf(line, sizeof line, "CRC %04X;\n", static_cast<unsigned>(static_cast<std::uint16_t>(~crc)));
        return text + line;
    };
    ASSERT_TRUE(test_write_file(world.file("top.jam"), jam("ZQ10")));
    set_mtime(world.file("top.jam"), 1300000000);
    const READ r = world.read(world.file("top.jam"));
    ASSERT_TRUE(r.ok) << testing::PrintToString(world.posted());
    EXPECT_EQ(r.device, zq10);
    EXPECT_EQ(r.time, 1300000000);
    EXPECT_TRUE(world.temp.names().empty());

    // A device the catalogue does not know: refused, and the compiled byte code is gone too.
    ASSERT_TRUE(test_write_file(world.file("other.jam"), jam("QX99")));
    msg_test_clear_messages();
    EXPECT_FALSE(world.read(world.file("other.jam")).ok);
    EXPECT_EQ(world.posted(), std::vector<std::string>{std::to_string(READER_UNSUPPORTED_DEVICE) +
                                                       ": Device QX99 is not supported"});
    EXPECT_TRUE(world.temp.names().empty());
}

// Packs the byte code with a writer independent of zlib_pack(), so the reader is not tested only
// against the library it is built with.
TEST(PgmioDeviceFileReader, CompressedByteCodeFromPythonReadsLikeItsByteCode)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the byte code is not compressed by python"))
        return;
    READER_WORLD world;
    world.add(test_device("ZQ10"));
    const std::vector<unsigned char> jbc = jbc_bytes("ZQ10");
    ASSERT_TRUE(test_write_file(world.file("top.jbc"), std::string(jbc.begin(), jbc.end())));
    // With -c, sys.argv[0] is "-c" itself, so argv[1] is the .jbc to read and argv[2] the .ekp to
    // write.
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) +
                                " -c \"import sys,zlib; open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],"
                                "'rb').read(), 9))\" " +
                                world.file("top.jbc") + " " + world.file("py.ekp");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const READ direct = world.read(world.file("top.jbc"));
    const READ unpacked = world.read(world.file("py.ekp"));
    ASSERT_TRUE(direct.ok);
    ASSERT_TRUE(unpacked.ok);
    EXPECT_EQ(unpacked.name, direct.name);
    EXPECT_EQ(image_bytes(*unpacked.image), image_bytes(*direct.image));
}
