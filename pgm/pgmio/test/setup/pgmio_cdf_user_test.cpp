// Chain description files against the real device catalogue: user devices that a JTAG chain
// file defines, replaces or keeps, and the user parts file written and read back.
#include "pgmio_cdf.h"

#include "jsrv.h"
#include "pgm_chain_element.h"
#include "pgmio_jtag_info.h"
#include "tst.h"
#include "zur_uroice_catalogue_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <strings.h>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
PGM_UPDATE_DEVICE_CODE g_answer = PGM_UPDATE_DEVICE_KEEP;
std::vector<std::string> g_asked;
PGM_UPDATE_DEVICE_CODE answer(std::string* name, std::string* file, std::string* catalogue)
{
    g_asked.push_back(*name + "|" + *file + "|" + *catalogue);
    return g_answer;
}

struct USER_CHAIN
{
    std::vector<PGM_CHAIN_ELEMENT*> elements;
    ~USER_CHAIN()
    {
        for (PGM_CHAIN_ELEMENT* e : elements)
            delete e;
    }
};

class CdfCatalogue : public ZurUroiceCatalogue
{
protected:
    void SetUp() override
    {
        ZurUroiceCatalogue::SetUp();
        catalogue(zur_uroice_record("DEV_A", 510));
        ZUR_UROICE_INDEX::get_user_device_list();
        g_asked.clear();
        msg_test_clear_messages();
    }
    void TearDown() override
    {
        tst_set_regtest_mode(false);
        ZurUroiceCatalogue::TearDown();
    }

    bool jcf(const std::string& entries, USER_CHAIN& chain, PGM_UPDATE_DEVICE_CALLBACK update)
    {
        const std::string path = m_folder.file("chain.jcf");
        EXPECT_TRUE(test_write_file(path, "JCF002\nJTAG_CHAIN\n" + entries));
        PGM_PROGRAMMING_MODE mode = PGM_PROGRAMMING_MODE_DOWNLOAD;
        const bool ok = PGMIO_CDF::read(FIO_PATH(path), mode, chain.elements, update, false);
        EXPECT_EQ(mode, PGM_PROGRAMMING_MODE_JTAG);
        return ok;
    }
    bool define(const std::string& name, unsigned ir, std::vector<unsigned> idcodes, std::vector<unsigned> masks)
    {
        std::string n = name;
        return ZUR_UROICE_INDEX_STORE::instance()->add_user_jtag_device(
            &n, static_cast<unsigned char>(ir), static_cast<unsigned>(idcodes.size()), idcodes.data(), masks.data());
    }
    static unsigned first_idcode(const ZUR_UROICE* device)
    {
        return device->jtag_info()->idcode(0).m_idcode;
    }
    // The IDCODEs the JTAG server has defined under a name (compared without case).
    static std::vector<unsigned> server_idcodes(const std::string& name)
    {
        JSRV_DEVICE records[16];
        unsigned count = 16;
        std::vector<unsigned> idcodes;
        EXPECT_EQ(jsrv_get_defined_devices(&count, records), JSRV_SUCCESS);
        for (unsigned i = 0; i < count && i < 16; ++i)
            if (records[i].name != nullptr && strcasecmp(records[i].name, name.c_str()) == 0)
                idcodes.push_back(records[i].idcode);
        return idcodes;
    }
};
}  // namespace

TEST_F(CdfCatalogue, JcfDefinesUserDevicesAndOrdersTheChain)
{
    USER_CHAIN chain;
    ASSERT_TRUE(jcf("device_2 dev_a\ndevice_1 \"My.Dev\" 10 0 0ABC00DD\n", chain, nullptr));
    const ZUR_UROICE* added = named("MY.DEV");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->ir_length(), 10u);
    EXPECT_EQ(first_idcode(added), 0x0ABC00DDu);
    ASSERT_EQ(chain.elements.size(), 2u);
    EXPECT_EQ(chain.elements[0]->get_device(), added);
    EXPECT_EQ(chain.elements[1]->get_device()->get_name(), "DEV_A");

    // The name, written to a chain description file, is quoted and reads back.
    cfg_set_value("pgmio_regtest", "on");
    const FIO_PATH cdf(m_folder.file("chain.cdf"));
    ASSERT_TRUE(PGMIO_CDF::write(cdf, PGM_PROGRAMMING_MODE_JTAG, chain.elements));
    EXPECT_NE(test_read_file(cdf.fullpath()).find("PartName(\"MY.DEV\")"), std::string::npos);
    USER_CHAIN back;
    PGM_PROGRAMMING_MODE mode;
    ASSERT_TRUE(PGMIO_CDF::read(cdf, mode, back.elements, nullptr, false));
    ASSERT_EQ(back.elements.size(), 2u);
    EXPECT_EQ(back.elements[0]->get_device(), added);
}

TEST_F(CdfCatalogue, JcfUserDeviceDescriptionsAreChecked)
{
    struct CASE
    {
        const char* what;
        const char* entries;
    };
    const CASE cases[] = {
        {"length 0", "device_1 newdev 0 0 1234\n"},
        {"length 256 (not its low 8 bits)", "device_1 newdev 266 0 1234\n"},
        {"IDCODE not hexadecimal", "device_1 newdev 10 0 12G4\n"},
        {"second number with letters", "device_1 newdev 10 x1 1234\n"},
        {"description cut by the next entry", "device_1 newdev 10 device_2\n"},
        {"name that is an entry", "device_1 device_2 dev_a\n"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        msg_test_clear_messages();
        USER_CHAIN chain;
        EXPECT_FALSE(jcf(c.entries, chain, nullptr));
        EXPECT_TRUE(chain.elements.empty());
        EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_MPII_SYNTAX_ERROR"), 1u);
        EXPECT_EQ(named("NEWDEV"), nullptr);
    }
}

TEST_F(CdfCatalogue, JcfRedefinitionFollowsTheCallback)
{
    enum SERVER
    {
        AGREES,
        REFUSES_UNDEFINE,   // the first undefinition is refused
        LOST_SECOND,        // the old device's second IDCODE is no longer in the server
        NEW_IDCODE_TAKEN,   // another device holds the new IDCODE
    };
    struct CASE
    {
        const char* what;
        PGM_UPDATE_DEVICE_CALLBACK update;
        PGM_UPDATE_DEVICE_CODE code;
        SERVER server;
        bool ok;
        unsigned idcode_after;
    };
    const CASE cases[] = {
        {"replace", answer, PGM_UPDATE_DEVICE_REPLACE, AGREES, true, 0x22222222u},
        {"keep", answer, PGM_UPDATE_DEVICE_KEEP, AGREES, true, 0x11111111u},
        {"refuse", answer, PGM_UPDATE_DEVICE_REFUSE, AGREES, false, 0x11111111u},
        {"replace, server refuses", answer, PGM_UPDATE_DEVICE_REPLACE, REFUSES_UNDEFINE, false, 0x11111111u},
        {"replace, second IDCODE lost", answer, PGM_UPDATE_DEVICE_REPLACE, LOST_SECOND, false, 0x11111111u},
        {"replace, new IDCODE taken", answer, PGM_UPDATE_DEVICE_REPLACE, NEW_IDCODE_TAKEN, false, 0x11111111u},
        {"no callback", nullptr, PGM_UPDATE_DEVICE_KEEP, AGREES, false, 0x11111111u},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* name : {"UDEV", "OTHER"})
            if (const ZUR_UROICE* old = named(name))
                ZUR_UROICE_INDEX::remove_user_device(old);
        tarrocky_test_reset();
        if (c.server == LOST_SECOND)
        {
            ASSERT_TRUE(define("udev", 10, {0x11111111u, 0x33333333u}, {0xFFFFFFFFu, 0xFFFFFFFFu}));
            ASSERT_EQ(jsrv_undefine_device(0x33333333u, 0), JSRV_SUCCESS);
        }
        else
        {
            ASSERT_TRUE(define("udev", 10, {0x11111111u}, {0xFFFFFFFFu}));
        }
        if (c.server == NEW_IDCODE_TAKEN)
        {
            ASSERT_TRUE(define("other", 10, {0x22222222u}, {0xFFFFFFFFu}));
        }
        const ZUR_UROICE* before = named("UDEV");
        g_answer = c.code;
        g_asked.clear();
        msg_test_clear_messages();
        if (c.server == REFUSES_UNDEFINE)
            tarrocky_test_fail(TARROCKY_UNDEFINE_DEVICE, 7);
        USER_CHAIN chain;
        EXPECT_EQ(jcf("device_1 udev 10 0 22222222\n", chain, c.update), c.ok);
        ASSERT_NE(named("UDEV"), nullptr);
        EXPECT_EQ(first_idcode(named("UDEV")), c.idcode_after);
        // A replacement that fails leaves the old device itself in the catalogue, and the JTAG
        // server holds the same definitions as the catalogue.
        if (!c.ok)
        {
            EXPECT_EQ(named("UDEV"), before);
        }
        std::vector<unsigned> defined = {c.idcode_after};
        if (c.server == LOST_SECOND)
            defined = {0x11111111u};  // what the server held before the read
        EXPECT_EQ(server_idcodes("UDEV"), defined);
        if (c.update != nullptr)
        {
            ASSERT_EQ(g_asked.size(), 1u);
            EXPECT_EQ(g_asked[0], "udev|JTAG ID 0x22222222|JTAG ID 0x11111111");
        }
        else
            EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_JCF_DEVICE_MISMATCH"), 1u);
        // A refused replacement says why the read stopped, with the server's code.
        EXPECT_EQ(count(MSG_TEST_PROMPT, "OPGMIO_PGMIO_JTAG_DEFINE_DEVICE_ERROR"),
                  c.server != AGREES && c.code == PGM_UPDATE_DEVICE_REPLACE ? 1u : 0u);
    }
    for (const char* name : {"UDEV", "OTHER"})
        if (const ZUR_UROICE* old = named(name))
            ZUR_UROICE_INDEX::remove_user_device(old);
    tarrocky_test_reset();
    ASSERT_TRUE(define("udev", 10, {0x11111111u}, {0xFFFFFFFFu}));
    // Same IDCODE, other length: the texts name the lengths.
    g_answer = PGM_UPDATE_DEVICE_KEEP;
    g_asked.clear();
    USER_CHAIN chain;
    EXPECT_TRUE(jcf("device_1 udev 8 0 11111111\n", chain, answer));
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0], "udev|instruction length 8|instruction length 10");

    // A NAND flash name leads the lookup to the user device CFI_X: that device is another's and
    // is not replaced under the line's name.
    ASSERT_TRUE(define("cfi_x", 10, {0x33333333u}, {0xFFFFFFFFu}));
    g_answer = PGM_UPDATE_DEVICE_REPLACE;
    g_asked.clear();
    msg_test_clear_messages();
    USER_CHAIN converted;
    EXPECT_FALSE(jcf("device_1 nand_x 10 0 22222222\n", converted, answer));
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_JCF_DEVICE_MISMATCH"), 1u);
    ASSERT_NE(named("CFI_X"), nullptr);
    EXPECT_EQ(first_idcode(named("CFI_X")), 0x33333333u);
    EXPECT_EQ(named("NAND_X"), nullptr);
}

TEST_F(CdfCatalogue, UserPartsRoundTrip)
{
    tst_set_regtest_mode(true);
    ASSERT_TRUE(define("alpha", 10, {0x0A0000DDu, 0x0B0000DDu}, {0xFFFFFFFFu, 0x0FFFFFFFu}));
    ASSERT_TRUE(define("beta", 4, {}, {}));
    const FIO_PATH path(m_folder.file("user_parts.cdf"));
    ASSERT_TRUE(PGMIO_CDF::write_usr_parts(path));
    const std::string written = test_read_file(path.fullpath());
    EXPECT_EQ(written,
              "JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\n\n"
              "\tP ActionCode(Ign)\n\t\tDevice PartName(ALPHA) InstructionReg(10) MfrSpec(n_idcodes(2)"
              "JTAGId(0a0000dd)mask(ffffffff)JTAGId(0b0000dd)mask(0fffffff));\n"
              "\tP ActionCode(Ign)\n\t\tDevice PartName(BETA) InstructionReg(4) MfrSpec(n_idcodes(0));\n"
              "\nChainEnd;\n\nDovrelBegin;\n\tChainType(User_part_list);\nDovrelEnd;\n");

    // Read into a fresh catalogue: the same names, lengths, IDCODEs and masks.
    catalogue(zur_uroice_record("DEV_A", 510));
    tarrocky_test_reset();
    ASSERT_EQ(named("ALPHA"), nullptr);
    ASSERT_TRUE(PGMIO_CDF::read_usr_parts(path));
    const ZUR_UROICE* alpha = named("ALPHA");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->ir_length(), 10u);
    ASSERT_EQ(alpha->jtag_info()->n_idcodes(), 2u);
    EXPECT_EQ(alpha->jtag_info()->idcode(1).m_idcode, 0x0B0000DDu);
    EXPECT_EQ(alpha->jtag_info()->idcode(1).m_mask, 0x0FFFFFFFu);
    ASSERT_NE(named("BETA"), nullptr);
    EXPECT_EQ(named("BETA")->ir_length(), 4u);

    // The JTAG server's user devices, fetched only now, are the ones the read defined: written
    // again, the file is the same, each part once.
    ZUR_UROICE_INDEX::get_user_device_list();
    ASSERT_TRUE(PGMIO_CDF::write_usr_parts(path));
    EXPECT_EQ(test_read_file(path.fullpath()), written);

    // A missing file adds nothing; what is not a regular file of a bounded size is not read.
    EXPECT_TRUE(PGMIO_CDF::read_usr_parts(FIO_PATH(m_folder.file("none.cdf"))));
    const std::string oversized = m_folder.file("oversized.cdf");
    ASSERT_TRUE(test_write_file(oversized, written));
    ASSERT_EQ(::truncate(oversized.c_str(), 64 * 1024 * 1024 + 1), 0);
    const std::string fifo = m_folder.file("fifo.cdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& unreadable : {m_folder.path(), std::string("/dev/null"), oversized, fifo})
    {
        SCOPED_TRACE(unreadable);
        msg_test_clear_messages();
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_FALSE(PGMIO_CDF::read_usr_parts(FIO_PATH(unreadable)));
        ::alarm(0);
        EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_FILE_IO_ERROR"), 1u);
        EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_SYNTAX_ERROR"), 0u);
    }
}

// A failed read takes back the devices it added, themselves: a name that the catalogue converts
// (a NAND flash name, ZPDS256 for the serial device ZPDQ256) is not looked up again, so neither
// stays behind nor takes a catalogue device with it.
TEST_F(CdfCatalogue, FailedUserPartsReadRemovesOnlyItsOwnDevices)
{
    // A serial configuration device without a constant set.
    catalogue(zur_uroice_record("DEV_A", 510) +
              zur_uroice_record("ZPDQ256", 98, "10 10 20 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000") +
              zur_uroice_record("28F4G", 371, "34 34 0 0 NONE 0 0 8 1 0 0 1/3 0 0x00000000000000000000"));
    ZUR_UROICE_INDEX::get_user_device_list();
    ASSERT_TRUE(define("kept", 10, {0x0C0000DDu}, {0xFFFFFFFFu}));
    const std::string head = "JedecChain; FileRevision(JESD32A); DefaultMfr(6E);\n";
    const std::string good = "P ActionCode(Ign) Device PartName(KEPT) InstructionReg(10) "
                             "MfrSpec(n_idcodes(1) JTAGId(0c0000dd) mask(ffffffff));\n"
                             "P ActionCode(Ign) Device PartName(fresh) InstructionReg(5) "
                             "MfrSpec(n_idcodes(1) JTAGId(0d0000dd) mask(ffffffff));\n";
    const std::string tail = "ChainEnd; DovrelBegin; ChainType(User_part_list); DovrelEnd;";
    const std::string misspelt_tail = "ChainEnx; DovrelBegin; ChainType(User_part_list); DovrelEnd;";
    struct CASE
    {
        const char* what;
        std::string text;
        const char* line = "";  // the line the error names, when it matters
    };
    const CASE cases[] = {
        {"NAND flash name, misspelt ChainEnd",
         head + good + "P ActionCode(Ign) Device PartName(NAND_X) InstructionReg(8);\n" + misspelt_tail},
        {"name of a serial device, misspelt ChainEnd",
         head + good + "P ActionCode(Ign) Device PartName(ZPDS256) InstructionReg(8);\n" + misspelt_tail},
        {"cfg line", head + good + "P ActionCode(Cfg) Device PartName(x);\n" + tail},
        {"no closing block", head + good + "ChainEnd;"},
        {"too many IDCODEs", head + good + "P ActionCode(Ign) Device PartName(y) MfrSpec(n_idcodes(257));\n" + tail},
        {"IDCODE not hexadecimal", head + good +
                                       "P ActionCode(Ign) Device PartName(y) MfrSpec(n_idcodes(1) JTAGId(xyz) "
                                       "mask(ffffffff));\n" + tail},
        {"NUL byte between the words of a line",
         head + good + "P ActionCode(Ign)" + std::string(1, '\0') + "Device PartName(z);\n" + tail, "Line 4 of"},
        {"NUL byte first", std::string(1, '\0') + head + good + tail, "Line 1 of"},
    };
    const FIO_PATH path(m_folder.file("user_parts.cdf"));
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test_write_file(path.fullpath(), c.text));
        msg_test_clear_messages();
        EXPECT_FALSE(PGMIO_CDF::read_usr_parts(path));
        EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_SYNTAX_ERROR"), 1u);
        EXPECT_EQ(count(MSG_TEST_ERROR, c.line), 1u);
        EXPECT_EQ(count(MSG_TEST_INTERNAL_ERROR), 0u);
        EXPECT_EQ(named("FRESH"), nullptr);
        EXPECT_EQ(named("NAND_X"), nullptr);
        EXPECT_EQ(named("ZPDS256"), nullptr);
        EXPECT_NE(named("KEPT"), nullptr);
        EXPECT_NE(named("ZPDQ256"), nullptr);
    }
    // A name the catalogue already has, also as one the lookup withholds (28F4G) or converts
    // (ZPDS256 is ZPDQ256), or one that the lookup reads as a NAND flash name and so could never
    // find, is refused with the prompt, while the read goes on; so does adding it directly.
    for (const char* name : {"ZPDS256", "28F4G", "NAND_X", "NAND", "NAND_FLASH"})
    {
        SCOPED_TRACE(name);
        const std::size_t before = ZUR_UROICE_INDEX::get_device_list().size();
        ASSERT_TRUE(test_write_file(path.fullpath(), head + "P ActionCode(Ign) Device PartName(" + name +
                                                         ") InstructionReg(8);\n" + tail));
        msg_test_clear_messages();
        EXPECT_TRUE(PGMIO_CDF::read_usr_parts(path));
        EXPECT_EQ(count(MSG_TEST_PROMPT, "OPGMIO_DUPLICATE_DEVICE"), 1u);
        EXPECT_EQ(ZUR_UROICE_INDEX::get_device_list().size(), before);
        auto* jtag = new PGM_JTAG_INFO(8, true, 0, 0, 0);
        ZUR_UROICE_INDEX::add_user_device(name, jtag);
        EXPECT_EQ(count(MSG_TEST_PROMPT, "OPGMIO_DUPLICATE_DEVICE"), 2u);
        if (ZUR_UROICE_INDEX::get_device_list().size() == before)
            delete jtag;  // refused: still the caller's
        EXPECT_EQ(ZUR_UROICE_INDEX::get_device_list().size(), before);
    }
    EXPECT_EQ(named("NAND_X"), nullptr);
    EXPECT_NE(named("28F4G"), nullptr);
}

// A read that fails at a part whose second IDCODE the JTAG server refuses leaves the catalogue
// and the server as they were: the part's first IDCODE and the parts added before it are
// undefined again, so the corrected file reads and a later fetch of the server's devices finds
// nothing of the failed read.
TEST_F(CdfCatalogue, FailedUserPartsReadLeavesTheJtagServerAsItWas)
{
    ASSERT_TRUE(define("kept", 10, {0x0C0000DDu}, {0xFFFFFFFFu}));
    const std::string head = "JedecChain; FileRevision(JESD32A); DefaultMfr(6E);\n";
    const std::string fresh = "P ActionCode(Ign) Device PartName(fresh) InstructionReg(5) "
                              "MfrSpec(n_idcodes(1) JTAGId(0d0000dd) mask(ffffffff));\n";
    const std::string tail = "ChainEnd; DovrelBegin; ChainType(User_part_list); DovrelEnd;";
    auto alpha = [](const char* second) {
        return std::string("P ActionCode(Ign) Device PartName(ALPHA) InstructionReg(10) MfrSpec(n_idcodes(") +
               (second != nullptr ? "2" : "1") + ") JTAGId(11111111) mask(ffffffff)" +
               (second != nullptr ? std::string(" JTAGId(") + second + ") mask(ffffffff)" : "") + ");\n";
    };
    auto server = []() {
        JSRV_DEVICE records[16];
        unsigned count = 16;
        std::vector<std::string> defined;
        EXPECT_EQ(jsrv_get_defined_devices(&count, records), JSRV_SUCCESS);
        for (unsigned i = 0; i < count && i < 16; ++i)
        {
            char text[40];
            std::snprintf(text, sizeof text, "%08x/%08x ", records[i].idcode, records[i].mask);
            defined.push_back(text + std::string(records[i].name != nullptr ? records[i].name : "(null)"));
        }
        return defined;
    };
    struct CASE
    {
        const char* what;
        std::string text;
        const char* line;  // the device statement's own line
    };
    const CASE cases[] = {
        {"second pair the same as the first", head + alpha("11111111") + tail, "Line 2 of"},
        {"second pair a device's defined before the read", head + alpha("0c0000dd") + "\n\n" + tail, "Line 2 of"},
        {"after a part read whole", head + fresh + alpha("11111111") + "\n" + tail, "Line 3 of"},
    };
    const FIO_PATH path(m_folder.file("user_parts.cdf"));
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> defined = server();
        const std::size_t devices = ZUR_UROICE_INDEX::get_device_list().size();
        ASSERT_TRUE(test_write_file(path.fullpath(), c.text));
        msg_test_clear_messages();
        EXPECT_FALSE(PGMIO_CDF::read_usr_parts(path));
        EXPECT_EQ(count(MSG_TEST_PROMPT, "internal error code 21"), 1u);
        EXPECT_EQ(count(MSG_TEST_ERROR, "EPGMIO_SYNTAX_ERROR"), 1u);
        EXPECT_EQ(count(MSG_TEST_ERROR, c.line), 1u);
        EXPECT_EQ(server(), defined);
        EXPECT_EQ(ZUR_UROICE_INDEX::get_device_list().size(), devices);
        EXPECT_EQ(named("ALPHA"), nullptr);
        EXPECT_EQ(named("FRESH"), nullptr);
    }

    // A new store fetches the server's devices: none of the failed reads is among them.
    catalogue(zur_uroice_record("DEV_A", 510));
    ZUR_UROICE_INDEX::get_user_device_list();
    EXPECT_EQ(named("ALPHA"), nullptr);
    EXPECT_EQ(named("FRESH"), nullptr);
    ASSERT_NE(named("KEPT"), nullptr);

    // The corrected file reads.
    ASSERT_TRUE(test_write_file(path.fullpath(), head + fresh + alpha(nullptr) + tail));
    msg_test_clear_messages();
    EXPECT_TRUE(PGMIO_CDF::read_usr_parts(path));
    ASSERT_NE(named("ALPHA"), nullptr);
    EXPECT_EQ(server_idcodes("ALPHA"), std::vector<unsigned>{0x11111111u});
    EXPECT_EQ(server_idcodes("FRESH"), std::vector<unsigned>{0x0D0000DDu});
}
