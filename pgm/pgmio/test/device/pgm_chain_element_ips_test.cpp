/*
 * Exercises how a chain element writes and reads XML pin state files, and how it produces and
 * reads I/O configuration files for HPS devices. Each test builds a fixture with a described
 * device and a scratch folder, makes an element for that device, calls it, and checks the return
 * value, the file or records, and the posted messages. Message counts add up within a test, so
 * later counts include earlier errors unless the messages were cleared in between. The pin state
 * tests go through the element's boundary-scan register, set up before a read and compared after
 * it. The HPS tests feed the element frames or an image of I/O bits and look at the resulting byte
 * stream or segment records.
 */
#include "pgm_chain_element.h"

#include "cfg.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgm_chain_element_ips_fixture.h"
#include "pgmio_chain_element_internal.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Put in front of the XML bodies below. It declares US-ASCII, so a character outside that set can
// appear in such a file only as a numeric reference.
const char* const HEAD = "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n";
}  // namespace

// Round trip: one element writes its register and a second element of the same device reads the
// file, so values that match can only have come through the file.
TEST(PgmChainElementIps, WrittenFilesReadBackIntoEveryCell)
{
    IPS_FIXTURE fixture;
    PGM_CHAIN_ELEMENT source(fixture.device);
    PGM_JTAG_BSR* bsr = source.get_jtag_bsr();
    ASSERT_NE(bsr, nullptr);
    const unsigned a1 = bsr->get_bsr_index("A1");
    const unsigned b2 = bsr->get_bsr_index("B2");
    ASSERT_NE(a1, PGM_JTAG_BSR::ILLEGAL_INDEX);
    ASSERT_NE(b2, PGM_JTAG_BSR::ILLEGAL_INDEX);
    bsr->set_default_bsr_setting('1');
    bsr->set_bsr_setting(a1, '0');
    // The name mixes the five characters XML reserves with two UTF-8 sequences. Bytes C3 A9 are
    // code point E9 and F0 9F 94 91 are code point 1F511; the file has to carry both as
    // hexadecimal references.
    bsr->set_user_name(a1, "clk & <rst> \"x\" 'y' caf\xC3\xA9 \xF0\x9F\x94\x91");
    bsr->set_is_editable(a1, false);
    bsr->set_bsr_setting(b2, 'S');
    bsr->set_is_editable(b2, true);

    // A file name holding markup characters.
    const FIO_PATH path(fixture.folder.file("a&b<c>d\"e'f.ips"));
    ASSERT_TRUE(source.write_ips_file(path));
    const std::string text = test_read_file(path.fullpath());
    // No document type and no comment may appear in the output. The reader refuses files with a
    // document type, so writing one would make the element's own files unreadable to it.
    EXPECT_EQ(text.find("<!"), std::string::npos);
    EXPECT_NE(text.find("<device name=\"TK4ZGX150\"/>"), std::string::npos);
    EXPECT_NE(text.find("user_name=\"clk &amp; &lt;rst&gt; &quot;x&quot; &apos;y&apos; caf&#xE9; &#x1F511;\""),
              std::string::npos);
    EXPECT_EQ(fixture.folder.names().size(), 1u);  // no temporary left behind
    if (outside_tool_installed(OUTSIDE_TOOL::XMLLINT, "the IPS file is not read by an outside reader"))
    {
        // The command goes through a shell. The folder path stands in single quotes, which end
        // just before the slash; the file name follows with backslashes, because it contains a
        // single quote itself and could not be quoted the same way.
        const std::string check = outside_tool_path(OUTSIDE_TOOL::XMLLINT) + " --noout '" + fixture.folder.path() +
                                  "'/a\\&b\\<c\\>d\\\"e\\'f.ips";
        EXPECT_EQ(std::system(check.c_str()), 0) << text;
    }

    PGM_CHAIN_ELEMENT target(fixture.device);
    PGM_JTAG_BSR* read = target.get_jtag_bsr();
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(target.read_ips_file(path));
    EXPECT_EQ(read->get_default_bsr_setting(), '1');
    // Every cell is compared, not only A1 and B2, so cells that kept the default setting have to
    // survive the trip as well.
    for (unsigned i = 0; i < bsr->n_bsr_cells(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(read->get_bsr_setting(i), bsr->get_bsr_setting(i));
        EXPECT_EQ(read->get_is_editable(i), bsr->get_is_editable(i));
        const char* written = bsr->get_user_name(i);
        const char* back = read->get_user_name(i);
        // A cell without a user name may give null, and building a std::string from null is
        // undefined. Null and empty therefore count as equal, which fits the file, where a missing
        // name is an empty attribute.
        EXPECT_EQ(std::string(back != nullptr ? back : ""), std::string(written != nullptr ? written : ""));
    }
    // A fresh element builds its register, as a read does, and writes it.
    ASSERT_TRUE(PGM_CHAIN_ELEMENT(fixture.device).write_ips_file(path));
    // The same path is used again, so this also shows that an existing file is replaced: A1 had a
    // long user name in the first file and has an empty one now.
    EXPECT_NE(test_read_file(path.fullpath()).find("<bsr_cell pin_name=\"A1\" user_name=\"\""), std::string::npos);
}

// The parent folder does not exist. The write has to fail with one file error and must not create
// the folder or leave a partial file behind.
TEST(PgmChainElementIps, AFileThatCannotBeWrittenIsReported)
{
    IPS_FIXTURE fixture;
    PGM_CHAIN_ELEMENT element(fixture.device);
    ASSERT_NE(element.get_jtag_bsr(), nullptr);
    EXPECT_FALSE(element.write_ips_file(FIO_PATH(fixture.folder.file("missing/a.ips"))));
    EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), 1u);
    EXPECT_EQ(fixture.folder.names().size(), 0u);
}

TEST(PgmChainElementIps, ContentErrorsAsATable)
{
    struct CASE
    {
        const char* what;
        std::string body;
        bool ok;
        const char* message;  // posted error, "" for none
        // A1 is set to 'Z' before each read, so 'Z' here means the cell was not changed. A
        // different value next to a false result shows that cells are applied as they are read and
        // are not rolled back when the file is refused.
        char a1;              // A1's setting afterwards
    };
    // Element, device and pin names match in either case. Version 1 may omit the device, while
    // version 2 may not. Only one content error is posted for a file, even with several faults: in
    // "last fault wins" the first cell lacks its pin name and the second its value, and only the
    // missing value is reported.
    const CASE cases[] = {
        {"version 1 without device", "<ips version=\"1\"><bsr_cell pin_name=\"a1\" value=\"1\"/></ips>", true, "", '1'},
        {"same device, version 2.0",
         "<IPS version=\"2.0\"><device name=\"tk4zgx150\"/><Bsr_Cell pin_name=\"A1\" value=\"z\"/></IPS>", true, "",
         'Z'},
        {"no version", "<ips><bsr_cell pin_name=\"A1\" value=\"1\"/></ips>", false, "EPGMIO_PGMIO_BSR_VERION_MISSING",
         '1'},
        {"version 0 without device", "<ips version=\"0\"/>", false, "EPGMIO_PGMIO_BSR_VERION_MISSING", 'Z'},
        {"version 2 without device", "<ips version=\"2\"/>", false, "EPGMIO_PGMIO_BSR_UNKNOWN_ERROR", 'Z'},
        {"unknown device, version 2", "<ips version=\"2\"><device name=\"NOSUCH\"/></ips>", false,
         "EPGMIO_PGMIO_BSR_UNKNOWN_ERROR", 'Z'},
        {"device without name", "<ips version=\"1\"><device/></ips>", false, "EPGMIO_PGMIO_BSR_UNKNOWN_ERROR", 'Z'},
        {"cell without pin name", "<ips version=\"1\"><bsr_cell value=\"1\"/></ips>", false,
         "EPGMIO_PGMIO_BSR_DEV_PIN_MISSING", 'Z'},
        {"cell without value", "<ips version=\"1\"><bsr_cell pin_name=\"A1\"/></ips>", false,
         "EPGMIO_PGMIO_BSR_VALUE_MISSING", 'Z'},
        {"empty value", "<ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"\"/></ips>", false,
         "EPGMIO_PGMIO_BSR_VALUE_MISSING", 'Z'},
        {"value the register cannot take", "<ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"Q\"/></ips>", false,
         "EPGMIO_PGMIO_BSR_VALUE_MISSING", 'Z'},
        {"last fault wins", "<ips version=\"1\"><bsr_cell value=\"1\"/><bsr_cell pin_name=\"A1\"/></ips>", false,
         "EPGMIO_PGMIO_BSR_VALUE_MISSING", 'Z'},
        {"cell before ips", "<root><bsr_cell pin_name=\"A1\" value=\"1\"/><ips version=\"1\"/></root>", false,
         "EPGMIO_PGMIO_BSR_IPS_TAG_MISING", 'Z'},
        {"unknown pin, other cells applied",
         "<ips version=\"1\"><bsr_cell pin_name=\"Q9\" value=\"0\"/><bsr_cell pin_name=\"A1\" value=\"0\"/></ips>",
         false, "EPGMIO_PGMIO_BSR_UNKNOWN_PIN", '0'},
        {"not well formed", "<ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"1\"></ips>", false,
         "EPGMIO_PGMIO_BSR_UNKNOWN_ERROR", '1'},
        {"empty file", "", false, "EPGMIO_PGMIO_BSR_UNKNOWN_ERROR", 'Z'},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new fixture and element for each case keep a setting applied by one file from showing
        // up in the next.
        IPS_FIXTURE fixture;
        PGM_CHAIN_ELEMENT element(fixture.device);
        PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
        ASSERT_NE(bsr, nullptr);
        bsr->set_bsr_setting(bsr->get_bsr_index("A1"), 'Z');
        // An empty body gives a file of zero bytes, without the XML declaration, so that the
        // reader meets a truly empty file.
        const FIO_PATH path = fixture.write("f.ips", c.body.empty() ? "" : HEAD + c.body);
        msg_test_clear_messages();
        EXPECT_EQ(element.read_ips_file(path), c.ok);
        std::size_t errors = msg_test_count(MSG_TEST_ERROR);
        if (*c.message != '\0')
        {
            EXPECT_EQ(chain_test_count(c.message), 1u);
            // A malformed file may also post the XML parser's own errors. These are taken off the
            // total, and exactly one error, the expected one, has to remain.
            errors -= chain_test_count("EPGMIO_XML_ERROR");
            EXPECT_EQ(errors, 1u);
        }
        else
        {
            EXPECT_EQ(errors, 0u);
        }
        EXPECT_EQ(bsr->get_bsr_setting(bsr->get_bsr_index("A1")), c.a1);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

TEST(PgmChainElementIps, AnotherDeviceAndMissingFilesAreRefused)
{
    IPS_FIXTURE fixture;
    PGM_CHAIN_ELEMENT element(fixture.device);
    ASSERT_NE(element.get_jtag_bsr(), nullptr);
    const FIO_PATH path =
        fixture.write("o.ips", std::string(HEAD) + "<ips version=\"2.0\"><device name=\"TK4OTHER\"/></ips>");
    EXPECT_FALSE(element.read_ips_file(path));
    const auto messages = msg_test_get_messages();
    ASSERT_EQ(messages.size(), 1u);
    // The whole text is compared, so the order of the two names counts: the file's device comes
    // first and the element's device second.
    EXPECT_EQ(messages[0].text,
              "Device in I/O Pin State File TK4OTHER does not match device TK4ZGX150 in Programmer window");

    // What is not a regular file is refused at once, as a missing file is, and with its message.
    const std::string fifo = fixture.folder.file("fifo.ips");
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
    // does here. The element has to notice the file type before a blocking open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Expected total of file errors. Messages are not cleared inside the loop, so each refused
    // path must raise the count by exactly one: 1 for the missing file, 2 for the FIFO, 3 for the
    // folder.
    std::size_t refused = 0;
    for (const std::string& unreadable : {fixture.folder.file("none.ips"), fifo, fixture.folder.path()})
    {
        SCOPED_TRACE(unreadable);
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_FALSE(element.read_ips_file(FIO_PATH(unreadable)));
        ::alarm(0);
        EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), ++refused);
    }
    // An element made without a device breaks a precondition of the read. That ends in a fatal
    // internal error and not in a false result, although the path names an existing file.
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT().read_ips_file(path), "m_device != NULL", "PGMIO");
}

// A device without boundary-scan cells takes no pin states, yet its file is refused as any
// other when it cannot be read or is not a pin state file of that device; nothing can be written.
TEST(PgmChainElementIps, DeviceWithoutRegisterStillChecksItsFile)
{
    IPS_FIXTURE fixture;
    PGM_CHAIN_ELEMENT element(fixture.world.add("BARE", 7));
    ASSERT_EQ(element.get_jtag_bsr(), nullptr);
    const std::string fifo = fixture.folder.file("fifo.ips");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct CASE
    {
        std::string path;
        bool ok;
        const char* message;
    };
    // The first file sets a pin that the device does not have, and it is still accepted, because
    // without a register the cells are not looked up. The device name and the XML itself are
    // checked all the same. /dev/zero can be opened but never reaches an end, so it must be
    // refused by its type and not by reading it.
    const CASE cases[] = {
        {fixture.write("good.ips", std::string(HEAD) + "<ips version=\"2.0\"><device name=\"BARE\"/>"
                                                      "<bsr_cell pin_name=\"A1\" value=\"1\"/></ips>").fullpath(),
         true, ""},
        {fixture.write("v1.ips", std::string(HEAD) + "<ips version=\"1\"/>").fullpath(), true, ""},
        {fixture.write("garbage.ips", "garbage").fullpath(), false, "EPGMIO_PGMIO_BSR_UNKNOWN_ERROR"},
        {fixture.write("other.ips", std::string(HEAD) + "<ips version=\"2.0\"><device name=\"TK4ZGX150\"/></ips>")
             .fullpath(),
         false, "EPGMIO_IPS_DEVICE_MISMATCH"},
        {fixture.folder.file("none.ips"), false, "EPGMIO_FILE_IO_ERROR"},
        {fifo, false, "EPGMIO_FILE_IO_ERROR"},
        {fixture.folder.path(), false, "EPGMIO_FILE_IO_ERROR"},
        {"/dev/zero", false, "EPGMIO_FILE_IO_ERROR"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.path);
        msg_test_clear_messages();
        ::alarm(10);
        // The alarm set just before ends the process if the read hangs on the FIFO or on the
        // endless device; the call after it cancels the alarm so that it cannot strike a later
        // case.
        EXPECT_EQ(element.read_ips_file(FIO_PATH(c.path)), c.ok);
        ::alarm(0);
        if (*c.message != '\0')
        {
            EXPECT_EQ(chain_test_count(c.message), 1u);
        }
        else
        {
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
        }
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }

    msg_test_clear_messages();
    const std::string out = fixture.folder.file("out.ips");
    EXPECT_FALSE(element.write_ips_file(FIO_PATH(out)));
    EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), 1u);
    // Failing is not enough: the refusal has to come before the output file is created.
    EXPECT_FALSE(std::filesystem::exists(out));
}

namespace
{
// Whether anything opened or read a file since the watch began.
class OPEN_WATCH
{
public:
    // The path must exist already, or adding the watch fails and valid() returns false. The
    // descriptor is non-blocking so that touched() can return when no event is waiting.
    explicit OPEN_WATCH(const std::string& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(m_fd >= 0 ? inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS) : -1)
    {
    }
    // Closing the inotify descriptor also removes its watch, so the watch needs no removal of its
    // own.
    ~OPEN_WATCH()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would hold the same descriptor and close it a second time.
    OPEN_WATCH(const OPEN_WATCH&) = delete;
    OPEN_WATCH& operator=(const OPEN_WATCH&) = delete;

    bool valid() const { return m_watch >= 0; }
    // Drains the queue, so a second call reports only what happened after the first. What the
    // events contain does not matter; one successful read is enough.
    bool touched() const
    {
        // The kernel fills the buffer with inotify_event records, hence the alignment. A buffer
        // too small for the next event would make the read fail and look like no event at all.
        alignas(inotify_event) char events[4096];
        bool any = false;
        while (read(m_fd, events, sizeof events) > 0)
            any = true;
        return any;
    }

private:
    // Must stay declared before m_watch: members are initialised in declaration order, and the
    // watch is added through this descriptor.
    int m_fd;
    int m_watch;
};
}  // namespace

TEST(PgmChainElementIps, DocumentTypesAndEntitiesAreNeitherExpandedNorFetched)
{
    IPS_FIXTURE fixture;
    // A local file that an entity or a document type points at.  Its text would set A1 and name a
    // marker in any parser message; it must never even be opened.
    const std::string secret = fixture.folder.file("secret.txt");
    // The text works as a declaration followed by junk. Read as an external subset, it would
    // define v as "1", and the marker after it would be a syntax error that a parser might quote
    // in its message.
    ASSERT_TRUE(test_write_file(secret, "<!ENTITY v \"1\"> SECRETMARK"));
    // Each body has a document type, and that alone must get it refused. The nested ones show the
    // growth to be avoided: in the attribute case, a becomes 4 b, each 4 c of four characters, so
    // 64 characters; in the parameter case, d stands for 8 * 8 * 8 = 512 copies of a, and four
    // uses of d make 2048.
    const std::string bodies[] = {
        // internal entity used in an attribute
        "<!DOCTYPE ips [<!ENTITY v \"1\">]><ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"&v;\"/></ips>",
        // external entity used in the content
        "<!DOCTYPE ips [<!ENTITY v SYSTEM \"file://" + secret +
            "\">]><ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"1\"/>&v;</ips>",
        // external parameter entity used in the internal subset, by absolute and relative name
        "<!DOCTYPE ips [<!ENTITY % p SYSTEM \"file://" + secret +
            "\"> %p;]><ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"&v;\"/></ips>",
        "<!DOCTYPE ips [<!ENTITY % p SYSTEM \"secret.txt\"> %p;]><ips version=\"1\"/>",
        // external document type, by absolute and relative name
        "<!DOCTYPE ips SYSTEM \"" + secret + "\"><ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"&v;\"/></ips>",
        "<!DOCTYPE ips PUBLIC \"-//TK//IPS//EN\" \"secret.txt\"><ips version=\"1\"/>",
        // nested internal entities, general and parameter
        "<!DOCTYPE ips [<!ENTITY a \"&b;&b;&b;&b;\"><!ENTITY b \"&c;&c;&c;&c;\"><!ENTITY c \"1111\">]>"
        "<ips version=\"1\"><bsr_cell pin_name=\"A1\" value=\"&a;\"/></ips>",
        "<!DOCTYPE ips [<!ENTITY % a \"<!ENTITY x '1'>\"><!ENTITY % b \"%a;%a;%a;%a;%a;%a;%a;%a;\">"
        "<!ENTITY % c \"%b;%b;%b;%b;%b;%b;%b;%b;\"><!ENTITY % d \"%c;%c;%c;%c;%c;%c;%c;%c;\">%d;%d;%d;%d;]>"
        "<ips version=\"1\"/>",
        // nested entities in an attribute default, expanded while the declarations are read
        "<!DOCTYPE ips [<!ENTITY a \"&b;&b;&b;&b;\"><!ENTITY b \"&c;&c;&c;&c;\"><!ENTITY c \"1111\">"
        "<!ATTLIST bsr_cell value CDATA \"&a;\">]><ips version=\"1\"><bsr_cell pin_name=\"A1\"/></ips>",
        // declarations that are not well formed: the parse ends before they are read
        "<!DOCTYPE ips [<!ELEMENT <!ENTITY]><ips version=\"1\"/>",
    };
    for (const std::string& body : bodies)
    {
        SCOPED_TRACE(body);
        PGM_CHAIN_ELEMENT element(fixture.device);
        PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
        ASSERT_NE(bsr, nullptr);
        // 'Z' is a value that no body asks for, so an expanded entity that reached the cell would
        // show as a change.
        bsr->set_bsr_setting(bsr->get_bsr_index("A1"), 'Z');
        const FIO_PATH path = fixture.write("e.ips", HEAD + body);
        // Set up after the secret file has been written, so the test's own access to it is not
        // counted as a touch.
        OPEN_WATCH watch(secret);
        ASSERT_TRUE(watch.valid());
        msg_test_clear_messages();
        EXPECT_FALSE(element.read_ips_file(path));
        EXPECT_FALSE(watch.touched());
        // The refusal alone: the parser reported nothing from inside the declaration.
        EXPECT_EQ(chain_test_count("EPGMIO_BSR_INIT_ERROR"), 1u);
        // The total includes every kind of message, so a parser warning posted beside the refusal
        // would fail the test too.
        EXPECT_EQ(msg_test_get_messages().size(), 1u);
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            EXPECT_EQ(record.text.find("SECRETMARK"), std::string::npos) << record.text;
        EXPECT_EQ(bsr->get_bsr_setting(bsr->get_bsr_index("A1")), 'Z');
    }
}

// ---- HPS I/O files

namespace
{
// Devices with HPS I/O segment tables: "TKHPS" of the frame-generator flow with one segment
// covering the whole periphery (core start block 20, 2 padding words), and "TKSEG" with the
// given segments over 32 I/O configuration bits and an 8-bit or 32-bit configuration bus.
struct HPS_FIXTURE
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    CHAIN_TEST_HPS_IOCSR writer;
    TEST_FOLDER folder{"hps_"};

    // Builds a device from segment words that come in pairs, first bit and last bit, both
    // included. There is one continuity flag per pair, so words needs twice as many entries as
    // continuity; a true flag joins the segment to the next one. With empty words the device gets
    // no segment table.
    const ZUR_UROICE* device(const std::string& name, bool fbgen, const std::vector<std::uint32_t>& words,
                             const std::vector<bool>& continuity, std::uint32_t cb_width = 32)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = 7;
        described.fbgen = fbgen;
        described.info.fbgen_cvp_core_start_block = 20;
        described.info.cvp_post_iocsr_padding_cbws = 2;
        const ZUR_UROICE* d = world.add(described);
        PGMIO_PCF_FILE_INFO* pcf = world.give(d, 64);
        const PGMIO_F2P_CONSTANTS constants(64, 1, 0x120, "ZPDS16", 4, 256, cb_width);
        pcf->set_f2p_constants(&constants);
        if (!words.empty())
        {
            // std::vector<bool> packs its flags and has no array of bool to point to, so they are
            // copied into a plain array for the call.
            std::unique_ptr<bool[]> flags(new bool[continuity.size()]);
            for (std::size_t i = 0; i < continuity.size(); ++i)
                flags[i] = continuity[i];
            pcf->set_soc_iocsr_infos(static_cast<std::uint16_t>(continuity.size()), words.data(), flags.get());
        }
        return d;
    }
    // Appends a frame of the given size and block type and creates the list on first use. The
    // bytes are copied without a check against bits, so callers must not pass more than the frame
    // holds.
    static void add_frame(PGM_CHAIN_ELEMENT& element, std::uint32_t bits, std::uint32_t block,
                          std::vector<unsigned char> bytes = {})
    {
        if (element.get_bv_list() == nullptr)
            element.init_bv_list();
        auto* frame = new PGMIO_BIT_VECTOR(bits, false, PGMIO_BIT_VECTOR_TYPE(3));
        frame->set_fbgen_block_type(block);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            frame->get_base_address()[i] = bytes[i];
        element.get_bv_list()->push_back(frame);
    }
};
}  // namespace

TEST(PgmChainElementHps, PeripheryStreamHoldsTheFramesBeforeTheCoreAndItsLength)
{
    HPS_FIXTURE fixture;
    const ZUR_UROICE* hps = fixture.device("TKHPS", true, {0, 0xFFFFFFFFu}, {false});
    fixture.f2p.field(51, 32, 8);   // POF_LENGTH
    fixture.f2p.field(128, 1, 44);  // HPS_IO_RELEASE_EN
    fixture.f2p.raw_bytes = 8;
    PGM_CHAIN_ELEMENT element(hps);
    bool single = false;
    ASSERT_TRUE(element.support_hps_iocsr(false, &single, false));
    EXPECT_TRUE(single);
    // Block 20 starts the core, so the 0xDD frame and the 0xEE frame after it stay out. The stream
    // is made of 2 bytes, the 8-byte option block of type 33 and 1 byte, 11 bytes in all. Type 33
    // is included despite its higher number because it stands before the core.
    HPS_FIXTURE::add_frame(element, 16, 10, {0xAA, 0xBB});
    HPS_FIXTURE::add_frame(element, 64, 33, {1, 2, 3, 4, 5, 6, 7, 8});
    HPS_FIXTURE::add_frame(element, 8, 11, {0xCC});
    HPS_FIXTURE::add_frame(element, 8, 20, {0xDD});
    HPS_FIXTURE::add_frame(element, 8, 33, {0xEE});

    struct CASE
    {
        const char* setting;  // padding words, null for the record's
        std::size_t padding_bytes;
    };
    // A setting of 1 gives one 4-byte word; a negative or huge one falls back to the record's 2
    // words, 8 bytes. The null case has to come first, because the loop never takes a setting
    // back.
    for (const CASE& c : {CASE{nullptr, 8}, CASE{"1", 4}, CASE{"-5", 8}, CASE{"99999999", 8}})
    {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "record");
        if (c.setting != nullptr)
            cfg_set_value("CVP_POST_IOCSR_IOCSR_PADDING_CBWS", c.setting);
        const std::string path = fixture.folder.file("top.PERIPH.RBF");
        element.set_hps_iocsr_file(path);
        ASSERT_TRUE(element.write_hps_iocsr_file());
        const auto bytes = test_read_file<std::vector<unsigned char>>(path);
        // With 8 padding bytes the file has 11 + 8 = 19 bytes and its length field reads 152; with
        // 4 it has 15 bytes and reads 120. The padding therefore counts towards the length.
        const std::size_t length = 11 + c.padding_bytes;
        ASSERT_EQ(bytes.size(), length);
        EXPECT_EQ(bytes[0], 0xAA);
        EXPECT_EQ(bytes[1], 0xBB);
        // The option block: its byte 0, the length in bits from bit 8, bit 44 set, byte 7.
        EXPECT_EQ(bytes[2], 1);
        EXPECT_EQ(pgmio_le32(bytes.data() + 3), 8 * length);
        // This is byte 5 of the option block, which starts at offset 2. Bit 44 is bit 4 of that
        // byte, so 0x10 is added to the 6 already there, and the other bits of the byte are kept.
        EXPECT_EQ(bytes[7], 6 | 0x10);
        EXPECT_EQ(bytes[9], 8);
        EXPECT_EQ(bytes[10], 0xCC);
        for (std::size_t i = 11; i < length; ++i)
            EXPECT_EQ(bytes[i], 0xFF);
    }
    // A segment-file name is refused for a single segment, and nothing is written.
    element.set_hps_iocsr_file(fixture.folder.file("top.hiof"));
    EXPECT_FALSE(element.write_hps_iocsr_file());
    EXPECT_EQ(fixture.writer.writes, 0);
    EXPECT_EQ(fixture.folder.names(), std::vector<std::string>{"top.PERIPH.RBF"});
}

TEST(PgmChainElementHps, SegmentsAreJoinedByContinuityIntoRecords)
{
    HPS_FIXTURE fixture;
    // Four segments: bits 0-7, 16-19, 8-11 and 24-31. Only the first flag is true, so the first
    // two become one record and the others stay alone, which makes three records. The table need
    // not be in bit order.
    const ZUR_UROICE* seg = fixture.device("TKSEG", false, {0, 7, 16, 19, 8, 11, 24, 31}, {true, false, false, false});
    PGM_CHAIN_ELEMENT element(seg);
    auto* image = new PGMIO_BITFIELD("t", 64, false, 32);
    const unsigned char cff[4] = {0x5A, 0x3C, 0x96, 0xF0};
    std::memcpy(image->get_cff_base_address(), cff, 4);
    element.set_bitfield(image);
    element.init_bv_list();
    // Starts as the opposite of the expected answer, so the check below proves that the call
    // stored a result.
    bool single = true;
    ASSERT_TRUE(element.support_hps_iocsr(true, &single, false));
    EXPECT_FALSE(single);
    element.set_hps_iocsr_file(fixture.folder.file("top.HIOF"));
    ASSERT_TRUE(element.write_hps_iocsr_file());
    ASSERT_EQ(fixture.writer.records.size(), 3u);
    EXPECT_EQ(fixture.writer.device_name, "TKSEG");
    EXPECT_EQ(fixture.writer.settings, 4u | (3u << 12) | 0x60u);
    struct EXPECTED
    {
        // index is the record's first segment in the table and start_index that segment's first
        // bit. size_bits sums the joined segments, and size_bytes rounds this up to whole words of
        // the configuration bus: 8 + 4 = 12 bits need 2 bytes but take 4 on a 32-bit bus. data
        // holds only the bytes in use.
        std::uint32_t index, size_bits, size_bytes, start_index, block_count;
        std::vector<std::uint8_t> data;
    };
    // Record 0: bits 0-7 (0x5A) then bits 16-19 (0x6 of 0x96); record 1: bits 8-11 (0xC).
    const EXPECTED expected[] = {
        {0, 12, 4, 0, 2, {0x5A, 0x06}},
        {2, 4, 4, 8, 1, {0x0C}},
        {3, 8, 4, 24, 1, {0xF0}},
    };
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const HPS_IOCSR_INFO& r = fixture.writer.records[i];
        EXPECT_EQ(r.index, expected[i].index);
        EXPECT_EQ(r.size_bits, expected[i].size_bits);
        EXPECT_EQ(r.size_bytes, expected[i].size_bytes);
        EXPECT_EQ(r.start_index, expected[i].start_index);
        EXPECT_EQ(r.block_count, expected[i].block_count);
        EXPECT_EQ(r.data, expected[i].data);
    }

    // Read back through the segment file's reader.
    ASSERT_TRUE(test_write_file(fixture.folder.file("top.HIOF"), "x"));
    std::vector<HPS_IOCSR_INFO*> list;
    std::vector<HPS_IOCSR_INFO*>* list_ptr = &list;
    std::string name;
    std::uint32_t settings = 0;
    ASSERT_TRUE(element.read_hps_iocsr_file(FIO_PATH(fixture.folder.file("top.HIOF")), &list_ptr, &name, &settings));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(name, "TKSEG");
    EXPECT_EQ(settings, 0x3064u);
    // The records in the list belong to the caller, who has to delete them.
    for (HPS_IOCSR_INFO* r : list)
        delete r;
    EXPECT_FALSE(element.read_hps_iocsr_file(FIO_PATH(fixture.folder.file("top.rbf")), &list_ptr, &name, &settings));
    EXPECT_FALSE(element.read_hps_iocsr_file(FIO_PATH(fixture.folder.file("gone.hiof")), &list_ptr, &name, &settings));
    // Neither of the two files exists, and each refused read posts one error.
    EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), 2u);

    // A ".periph.rbf" name is refused for segments; an 8-bit bus aligns to single bytes.
    element.set_hps_iocsr_file(fixture.folder.file("top.periph.rbf"));
    EXPECT_FALSE(element.write_hps_iocsr_file());
    const ZUR_UROICE* narrow = fixture.device("TKSEG8", false, {0, 11}, {false}, 8);
    PGM_CHAIN_ELEMENT byte_aligned(narrow);
    byte_aligned.set_bitfield(new PGMIO_BITFIELD("t", 64, false, 32));
    byte_aligned.init_bv_list();
    byte_aligned.set_hps_iocsr_file(fixture.folder.file("b.hiof"));
    ASSERT_TRUE(byte_aligned.write_hps_iocsr_file());
    ASSERT_EQ(fixture.writer.records.size(), 1u);
    // Bits 0-11 make 12 bits, which round up to 2 whole bytes on an 8-bit bus, where a 32-bit bus
    // would take 4.
    EXPECT_EQ(fixture.writer.records[0].size_bytes, 2u);
    EXPECT_EQ(fixture.writer.settings, 1u | (1u << 12) | 0x60u);
}

TEST(PgmChainElementHps, InconsistentSegmentTablesAreRefusedBeforeAnyCopy)
{
    struct CASE
    {
        const char* what;
        std::vector<std::uint32_t> words;
        std::vector<bool> continuity;
    };
    // The image has 32 bits, so 31 is the highest valid end and 32 is already one too far. An end
    // equal to its start is refused as well. In the last case the first segment is valid and only
    // the one joined to it is not, so a check of the record's first segment alone would miss it.
    const CASE cases[] = {
        {"end at the start", {4, 4}, {false}},
        {"end before the start", {9, 3}, {false}},
        {"end past the bits", {0, 32}, {false}},
        {"joined segment past the bits", {0, 3, 8, 0xFFFFFFF0u}, {true, false}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        HPS_FIXTURE fixture;
        PGM_CHAIN_ELEMENT element(fixture.device("TKBAD", false, c.words, c.continuity));
        element.set_bitfield(new PGMIO_BITFIELD("t", 64, false, 32));
        element.init_bv_list();
        element.set_hps_iocsr_file(fixture.folder.file("a.hiof"));
        EXPECT_FALSE(element.write_hps_iocsr_file());
        EXPECT_EQ(fixture.writer.writes, 0);
        EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_HPS_IOCSR"), 1u);
        // A bad table counts as an unsupported device, an ordinary error, and must not trip an
        // internal check.
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

TEST(PgmChainElementHps, UnsupportedDevicesAreReportedWhenAsked)
{
    HPS_FIXTURE fixture;
    PGM_CHAIN_ELEMENT plain(fixture.device("TKNONE", false, {}, {}));
    EXPECT_FALSE(plain.support_hps_iocsr(false, nullptr, false));
    EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_HPS_IOCSR"), 0u);
    // The first argument decides whether a refusal is posted: the same question gave no message
    // with false and gives one with true. The answer itself does not change.
    EXPECT_FALSE(plain.support_hps_iocsr(true, nullptr, false));
    EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_HPS_IOCSR"), 1u);
    plain.set_hps_iocsr_file(fixture.folder.file("a.hiof"));
    EXPECT_FALSE(plain.write_hps_iocsr_file());
    // Unlike the pin state read, this query accepts an element without a device and simply answers
    // no.
    EXPECT_FALSE(PGM_CHAIN_ELEMENT().support_hps_iocsr(false, nullptr, false));

    // Segments required but only the whole periphery: reported, still supported.
    PGM_CHAIN_ELEMENT whole(fixture.device("TKWHOLE", true, {0, 0xFFFFFFFFu}, {false}));
    bool single = false;
    EXPECT_TRUE(whole.support_hps_iocsr(true, &single, true));
    EXPECT_TRUE(single);
    EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_HPS_IOCSR"), 1u);
    PGM_CHAIN_ELEMENT segments(fixture.device("TKSEGS", false, {0, 3}, {false}));
    EXPECT_TRUE(segments.support_hps_iocsr(true, &single, true));
    // The count runs on through the whole test, so the rise from 1 to 2 means that this call
    // posted a message although it returned true.
    EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_HPS_IOCSR"), 2u);
}

TEST(PgmChainElementHps, FlippedCffDataReversesTheBitOrder)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(world.add("TK1", 7));
    EXPECT_EQ(element.get_flipped_iocsr_data(), nullptr);
    auto* image = new PGMIO_BITFIELD("t", 64, false, 8);
    image->get_cff_base_address()[0] = 0x01;
    element.set_bitfield(image);
    // An image alone is not enough; the result stays null until the frame list exists, and an
    // empty list will do.
    EXPECT_EQ(element.get_flipped_iocsr_data(), nullptr);  // no frames
    element.init_bv_list();
    // The caller receives a new array and must release it with delete[], which the unique_ptr does
    // here, also on each reset below.
    std::unique_ptr<unsigned char[]> flipped(element.get_flipped_iocsr_data());
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped[0], 0x80);

    // 12 bits: bit i of the result is bit 11 - i of the data.
    image->set_cff_bit_size(12);
    auto* data = new unsigned char[2]{0x01, 0x08};  // bits 0 and 11
    image->set_cff_base_address(data);
    flipped.reset(element.get_flipped_iocsr_data());
    // Bits 0 and 11 change places, so the expected bytes equal the input. This pins down the end
    // bits, and the next data show that the bits really move.
    EXPECT_EQ(flipped[0], 0x01);
    EXPECT_EQ(flipped[1], 0x08);
    // Changed through the pointer already given to the image, which therefore has to use this very
    // array and not a copy.
    data[0] = 0x06;  // bits 1 and 2 become bits 10 and 9
    data[1] = 0x00;
    flipped.reset(element.get_flipped_iocsr_data());
    EXPECT_EQ(flipped[0], 0x00);
    // Bits 9 and 10 are bits 1 and 2 of the second byte, hence 0x06. Reversing all 16 bits of the
    // two bytes would move them to 14 and 13 and give 0x60, so the flip has to use the exact bit
    // size.
    EXPECT_EQ(flipped[1], 0x06);
}
