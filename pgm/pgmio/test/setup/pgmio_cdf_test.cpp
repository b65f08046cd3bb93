// Chain description files: the token rules, the CDF, FCF and JCF readers against scripted
// programming files, and the CDF writer byte for byte and read back.
#include "pgmio_cdf.h"

#include "cfg_test.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string HEADER = "JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\n\n";
// The leading line end gives the blank line that the writer leaves between the last device and
// ChainEnd. The type goes in unquoted, as the writer puts it, so the same text works as input and
// as expected output.
std::string closing(const std::string& type)
{
    return "\nChainEnd;\n\nDovrelBegin;\n\tChainType(" + type + ");\nDovrelEnd;\n";
}

// Owns the elements that a read or a test pushes into the vector and deletes them when the scope
// ends, also when an ASSERT leaves the test early. A copy would delete the same elements twice, so
// pass it by reference.
struct CHAIN
{
    std::vector<PGM_CHAIN_ELEMENT*> elements;
    ~CHAIN()
    {
        for (PGM_CHAIN_ELEMENT* e : elements)
            delete e;
    }
};

// Chain files are real files in the temporary folder, while the programming files they name are
// mostly scripted by path in the reader double. A path such as /d/a.sof therefore reads without
// being on disk, and an unscripted one such as /d/none.sof cannot be read.
struct CdfFiles : ::testing::Test
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;
    TEST_FOLDER folder{"cdf_"};
    const ZUR_UROICE* fpga = nullptr;
    const ZUR_UROICE* other = nullptr;

    void SetUp() override
    {
        gen_set_device_db_fullpath(folder.path());
        cfg_test_clear_overrides();
        // One description is filled once and added twice. Only the name changes in between, so
        // TK2DEF has the same family and settings as TK1ABC; a field set for the second device
        // alone has to come after the first add.
        CHAIN_TEST_DEVICE described;
        described.name = "TK1ABC";
        described.user_family = 7;
        described.fbgen = true;
        described.pcf = "none";  // no constant tree behind the devices
        fpga = world.add(described);
        described.name = "TK2DEF";
        other = world.add(described);
        world.flash("CFI_1MB", 34, 8 * 1024 * 8);
        world.flash("ZPDS16", 10, 16 * 8);
        f2p.frames = {{8, 0}};
        script("/d/a.sof", fpga);
        script("/d/b.sof", other);
        // The path is two characters long on purpose of the table case "configuration device data
        // of two characters", which needs a programming file that does read but whose name is too
        // short to derive a child file from.
        script("/e", fpga);
        ZUR_UROICE_INDEX::get_user_device_list();  // the catalogue's own files are not under test
    }
    void TearDown() override { gen_test_reset(); }

    // Makes a path readable as a programming file for the given device. The image is given as a
    // factory, so each call of it builds a new object and no two reads share one.
    void script(const std::string& path, const ZUR_UROICE* device)
    {
        CHAIN_TEST_READER::SCRIPT s;
        s.image = [] { return new PGMIO_BITFIELD("t", 64); };
        s.device = device;
        s.device_name = device->get_name();
        reader.script(path, s);
    }

    // Writes the text to chain.<ext> and reads it back through the public entry, where the
    // extension picks the CDF, FCF or JCF reader. The chain must be empty on entry. The file is
    // overwritten by the next call with the same extension, and no callback is passed for user
    // devices that differ.
    bool read(const std::string& text, CHAIN& chain, PGM_PROGRAMMING_MODE& mode, const std::string& ext = "cdf")
    {
        const std::string path = folder.file("chain." + ext);
        EXPECT_TRUE(test_write_file(path, text));
        // Clearing after the write and before the read makes each message count cover this one
        // read. The loops over cases expect exactly one message and would add up the earlier cases
        // without it.
        msg_test_clear_messages();
        return PGMIO_CDF::read(FIO_PATH(path), mode, chain.elements, nullptr, false);
    }
};

// Builds a Cfg statement for TK1ABC that spans two lines of text. Tests that check a line number
// have to count both.
std::string line(const std::string& body)
{
    return "\tP ActionCode(Cfg)\n\t\tDevice PartName(TK1ABC) " + body + ";\n";
}
}  // namespace

// ---------------------------------------------------------------------------
// CDF reader
// ---------------------------------------------------------------------------

TEST_F(CdfFiles, CdfReaderTable)
{
    // Folder and file name are given apart here; the reader joins them to /d/a.sof. Other cases
    // give the whole path in File alone, and both forms are accepted.
    const std::string good_line = line("Path(\"/d/\") File(\"a.sof\")");
    // A device line of no programming file, with the flash items given.
    const auto ign_line = [](const std::string& items) {
        return "\tP ActionCode(Ign)\n\t\tDevice PartName(TK1ABC) MfrSpec(OpMask(0) " + items + ");\n";
    };
    // The file has to exist for the case with a flash image for NOSUCH16. Its refusal then comes
    // from the unknown flash, not from an absent file, which would be reported as
    // EPGMIO_MISSING_FILE.
    ASSERT_TRUE(test_write_file(folder.file("p.pof"), std::string("pof")));
    struct CASE
    {
        const char* what;
        std::string text;
        // Independent of the message: a flash image that names a folder is reported with
        // EPGMIO_MISSING_FILE, yet the read succeeds and keeps the device.
        bool ok;
        // Zero for every refused text, even when good device lines came before the error, as in
        // "missing chain end": a failed read hands back no partial chain.
        std::size_t n;
        // The numeric mode after the read: 0 for Download, 1 for In-Socket, 2 for JTAG. JTAG is
        // also the result when there is no closing block and when the read fails, so a caller
        // cannot take the mode as a sign of success.
        int mode;
        const char* message;  // posted message, or "" for none
    };
    const CASE cases[] = {
        {"plain line, no maker block", HEADER + good_line + "ChainEnd;", true, 1, 2, ""},
        {"keywords in any case", "jedecCHAIN; fileRevision(jesd32a); defaultmfr(6e);\n" + good_line + "CHAINEND;",
         true, 1, 2, ""},
        {"download chain", HEADER + good_line + closing("Download"), true, 1, 0, ""},
        {"in-socket chain", HEADER + good_line + closing("In-Socket"), true, 1, 1, ""},
        {"unknown chain type", HEADER + good_line + closing("Serial"), false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"asc without a configuration device", HEADER + good_line + closing("asc"), false, 0, 2,
         "EPGMIO_SYNTAX_ERROR"},
        {"wrong revision", "JedecChain; FileRevision(JESD32B);", false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"unquoted 6E", "JedecChain; FileRevision(JESD32A);\n\tP ActionCode(Cfg) Device MfrCode(6E) "
                        "PartName(TK1ABC) Path(\"/d/\") File(\"a.sof\");\nChainEnd;",
         true, 1, 2, ""},
        {"quoted 6E keeps its case", "JedecChain; FileRevision(JESD32A);\n\tP ActionCode(Cfg) Device MfrCode(\"6E\") "
                                     "PartName(TK1ABC) Path(\"/d/\") File(\"a.sof\");\nChainEnd;",
         false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"no manufacturer", "JedecChain; FileRevision(JESD32A);\n" + good_line + "ChainEnd;", false, 0, 2,
         "EPGMIO_SYNTAX_ERROR"},
        {"comment between tokens", HEADER + "/* saved * by hand */" + good_line + "Chain/**/End;", false, 0, 2,
         "EPGMIO_SYNTAX_ERROR"},
        {"comment as a separator", HEADER + "/* saved * by hand */" + good_line + "ChainEnd/* x */;", true, 1, 2, ""},
        {"unclosed comment", HEADER + good_line + "/* ChainEnd;", false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"action code outside the table", HEADER + "\tP ActionCode(Pgm) Device PartName(TK1ABC) File(\"/d/a.sof\");"
                                          "\nChainEnd;",
         false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"cfg without a file", HEADER + line("") + "ChainEnd;", false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"ign without a file", HEADER + "\tP ActionCode(Ign) Device PartName(TK1ABC);\nChainEnd;", true, 1, 2, ""},
        {"mfrspec mask wins", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(2))") + "ChainEnd;", true, 1, 2, ""},
        {"mask with letters", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1x))") + "ChainEnd;", false, 0, 2,
         "EPGMIO_SYNTAX_ERROR"},
        {"mask past 32 bits", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(4294967296))") + "ChainEnd;", false,
         0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"17 child masks", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) Child_OpMask(17 1 1 1 1 1 1 1 1 1 1 "
                                         "1 1 1 1 1 1 1))") + "ChainEnd;",
         false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"17 secondary devices", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) SEC_Device(CFI_1MB CFI_1MB "
                                               "CFI_1MB CFI_1MB CFI_1MB CFI_1MB CFI_1MB CFI_1MB CFI_1MB CFI_1MB "
                                               "CFI_1MB CFI_1MB CFI_1MB CFI_1MB CFI_1MB CFI_1MB CFI_1MB))") +
                                      "ChainEnd;",
         false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"flash list naming an unknown flash", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) "
                                                             "SEC_Device(KFI_1MB CFI_1MB))") + "ChainEnd;",
         false, 0, 2, "EPGMIO_UNSUPPORTED_DEVICE"},
        {"unknown device without a file", HEADER + "\tP ActionCode(Ign) Device PartName(NOSUCH);\nChainEnd;", false,
         0, 2, "EPGMIO_UNSUPPORTED_DEVICE"},
        {"file that cannot be read", HEADER + line("File(\"/d/none.sof\")") + "ChainEnd;", false, 0, 2,
         "EPGMIO_PARTIAL_MISSING_FILE"},
        {"flash image naming a folder", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) SEC_Device(CFI_1MB) "
                                                      "PFLPath(\"/\"))") + "ChainEnd;",
         true, 1, 2, "EPGMIO_MISSING_FILE"},
        {"flash list naming a folder", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) SEC_Device(CFI_1MB CFI_1MB) "
                                                     "PFLPath(\"\" \"/\"))") + "ChainEnd;",
         true, 1, 2, "EPGMIO_MISSING_FILE"},
        {"flash loader image of one character", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) "
                                                              "SEC_Device(ZPDS16) SFLPath(\"/\"))") + "ChainEnd;",
         false, 0, 2, "EPGMIO_CANT_LOAD_CHILD_FILE"},
        {"flash loader image of four characters", HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) "
                                                                "SEC_Device(ZPDS16) SFLPath(\"/abc\"))") + "ChainEnd;",
         false, 0, 2, "EPGMIO_CANT_LOAD_CHILD_FILE"},
        {"configuration device data of two characters", HEADER + line("File(\"/e\") MfrSpec(OpMask(1) "
                                                                      "SEC_Device(ZPDS16))") + "ChainEnd;",
         false, 0, 2, "EPGMIO_CANT_LOAD_CHILD_FILE"},
        // A flash that cannot be set up is refused with why, before anything is loaded for it.
        {"serial flash the catalogue does not know, no programming file",
         HEADER + ign_line("SEC_Device(NOSUCH16) SFLPath(\"/d/s.jic\")") + "ChainEnd;", false, 0, 2,
         "EPGMIO_UNSUPPORTED_DEVICE"},
        {"serial flash without its loader image, no programming file",
         HEADER + ign_line("SEC_Device(ZPDS16) SFLPath(\"/d/s.jic\")") + "ChainEnd;", false, 0, 2,
         "EPGMIO_CANNOT_LOCATE_SFL_IMAGE"},
        {"database flash without its loader image, no programming file",
         HEADER + ign_line("SEC_Device(MT25QU512) SFLPath(\"/d/s.jic\")") + "ChainEnd;", false, 0, 2,
         "EPGMIO_CANNOT_LOCATE_SFL_IMAGE"},
        {"serial flash the catalogue does not know, with a programming file",
         HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) SEC_Device(NOSUCH16) SFLPath(\"/d/s.jic\"))") +
             "ChainEnd;",
         false, 0, 2, "EPGMIO_UNSUPPORTED_DEVICE"},
        {"configuration device data without its loader image",
         HEADER + line("File(\"/d/a.sof\") MfrSpec(OpMask(1) SEC_Device(ZPDS16))") + "ChainEnd;", false, 0, 2,
         "EPGMIO_CANNOT_LOCATE_SFL_IMAGE"},
        {"flash image for a flash the catalogue does not know, no programming file",
         HEADER + ign_line("SEC_Device(NOSUCH16) PFLPath(\"" + folder.file("p.pof") + "\")") + "ChainEnd;", false, 0,
         2, "EPGMIO_CANT_LOAD_CHILD_FILE"},
        {"missing chain end", HEADER + good_line, false, 0, 2, "EPGMIO_SYNTAX_ERROR"},
        {"two devices", HEADER + good_line + "\tP ActionCode(Cfg) Device PartName(TK2DEF) File(\"/d/b.sof\");\n" +
                            closing("JTAG"),
         true, 2, 2, ""},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        CHAIN chain;
        // Starts from a mode that no row expects, so a reader that left the caller's variable
        // alone would fail the comparison below.
        PGM_PROGRAMMING_MODE mode = PGM_PROGRAMMING_MODE_ASC;
        EXPECT_EQ(read(c.text, chain, mode), c.ok);
        EXPECT_EQ(chain.elements.size(), c.n);
        EXPECT_EQ(mode, c.mode);
        if (*c.message != '\0')
        {
            // Counts only the named message and requires it exactly once, so an error reported at
            // two levels fails the case. Other messages are not looked at here.
            EXPECT_EQ(chain_test_count(c.message), 1u);
        }
        else
        {
            // Rows without a message forbid errors only; a successful read may still post messages
            // of other kinds.
            for (const MSG_TEST_RECORD& m : msg_test_get_messages())
                EXPECT_NE(m.kind, MSG_TEST_ERROR) << m.name << ": " << m.text;
        }
    }
}

TEST_F(CdfFiles, CdfReaderFillsElementsAndCountsLines)
{
    CHAIN chain;
    PGM_PROGRAMMING_MODE mode;
    // The first device has no programming file and carries its extra paths in MfrSpec; the second
    // has Path and File. Together they show that each item lands on its own element and does not
    // carry over to the next one.
    ASSERT_TRUE(read(HEADER + "\tP ActionCode(Ign) Device PartName(TK2DEF) MfrSpec(OpMask(0) "
                              "IPSPath(\"/d/pins.ips\") PRPOFPath(\"/d/pr.pof\") PRPOFOpMask(5));\n" +
                         line("Path(\"/d/\") File(\"a.sof\") MfrSpec(OpMask(65))") + closing("JTAG"),
                     chain, mode));
    ASSERT_EQ(chain.elements.size(), 2u);
    EXPECT_EQ(chain.elements[0]->get_device(), other);
    EXPECT_EQ(chain.elements[0]->get_operation_mask(), 0u);
    EXPECT_EQ(chain.elements[0]->get_ips_path().fullpath(), "/d/pins.ips");
    EXPECT_EQ(chain.elements[0]->get_prpof().fullpath(), "/d/pr.pof");
    EXPECT_EQ(chain.elements[0]->get_prpof_operation_mask(), 5u);
    EXPECT_EQ(chain.elements[1]->get_device(), fpga);
    // The action code is Cfg, but the explicit OpMask(65) is what the element keeps. Without it
    // the mask would have to come from the action code, which cannot express the higher bit.
    EXPECT_EQ(chain.elements[1]->get_operation_mask(), 65u);
    EXPECT_EQ(chain.elements[1]->get_path().fullpath(), "/d/a.sof");
    // Positions count from 0 in file order, so the second device has position 1.
    EXPECT_EQ(chain.elements[1]->get_position(), 1);

    // The syntax error names the line it was found on (line count + 1).
    CHAIN bad;
    EXPECT_FALSE(read(HEADER + line("File(\"/d/a.sof\")") + "\n\nOops;", bad, mode));
    ASSERT_EQ(chain_test_count("EPGMIO_SYNTAX_ERROR"), 1u);
    EXPECT_NE(msg_test_get_messages()[0].text.find("Line 9 of"), std::string::npos) << msg_test_get_messages()[0].text;

    // A file that does not exist reads as an empty chain, with the message.
    CHAIN none;
    // The next read bypasses the helper, which would create the file, so the messages of the
    // earlier read have to be cleared by hand.
    msg_test_clear_messages();
    EXPECT_TRUE(PGMIO_CDF::read(FIO_PATH(folder.file("none.cdf")), mode, none.elements, nullptr, false));
    EXPECT_TRUE(none.elements.empty());
    EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), 1u);

    // Other extensions are refused; a chain handed in must be empty.
    EXPECT_FALSE(PGMIO_CDF::read(FIO_PATH(folder.file("chain.txt")), mode, none.elements, nullptr, false));
    EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_CONFIG_FILE"), 1u);
    // A plain vector borrows the element that the first chain still owns. A CHAIN in its place
    // would delete it a second time.
    std::vector<PGM_CHAIN_ELEMENT*> full{chain.elements[0]};
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_CDF::read(FIO_PATH(folder.file("chain.cdf")), mode, full, nullptr, false),
                                "chain.size() == 0", "PGMIO");
}

TEST_F(CdfFiles, OverlongTokenIsASyntaxError)
{
    CHAIN chain;
    PGM_PROGRAMMING_MODE mode;
    // No programming file is scripted under this name, so a reader that accepted or shortened the
    // 40000 characters would report an unreadable file. The syntax error shows that the token
    // itself is refused.
    EXPECT_FALSE(read(HEADER + line("File(\"" + std::string(40000, 'x') + "\")") + "ChainEnd;", chain, mode));
    EXPECT_EQ(chain_test_count("EPGMIO_SYNTAX_ERROR"), 1u);
}

// ---------------------------------------------------------------------------
// FCF reader
// ---------------------------------------------------------------------------

TEST_F(CdfFiles, FcfReaderOrdersByDeviceNumber)
{
    struct CASE
    {
        const char* what;
        std::string text;
        bool ok;
        std::vector<std::string> files;  // chain order
        const char* message;
    };
    // The first row lists device 2 before device 1 and mixes upper and lower case, yet a.sof must
    // come first: the number orders the chain, not the place in the file. 4294967297 is 2^32 + 1;
    // cut to 32 bits it would become 1 and pass as a valid first device.
    const CASE cases[] = {
        {"reverse order", "FCF002 PLOV_CHAIN\nDevice_2 x /d/b.sof\nDEVICE_1 x /d/a.sof\n", true,
         {"/d/a.sof", "/d/b.sof"}, ""},
        {"gap", "FCF002 PLOV_CHAIN\ndevice_1 x /d/a.sof\ndevice_3 x /d/b.sof\n", false, {}, "EPGMIO_INCOMPLETE_CHAIN"},
        {"repeat", "FCF002 PLOV_CHAIN\ndevice_1 x /d/a.sof\ndevice_1 x /d/b.sof\n", false, {},
         "EPGMIO_MPII_SYNTAX_ERROR"},
        {"number 0", "FCF002 PLOV_CHAIN\ndevice_0 x /d/a.sof\n", false, {}, "EPGMIO_MPII_SYNTAX_ERROR"},
        {"number past 32 bits", "FCF002 PLOV_CHAIN\ndevice_4294967297 x /d/a.sof\n", false, {},
         "EPGMIO_MPII_SYNTAX_ERROR"},
        {"short file token", "FCF002 PLOV_CHAIN\ndevice_1 x a.sof\n", false, {}, "EPGMIO_MPII_SYNTAX_ERROR"},
        {"wrong header", "FCF001 PLOV_CHAIN\n", false, {}, "EPGMIO_MPII_SYNTAX_ERROR"},
        {"unreadable file", "FCF002 PLOV_CHAIN\ndevice_1 x /d/none.sof\n", false, {}, "EPGMIO_PARTIAL_MISSING_FILE"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        CHAIN chain;
        // Starts from JTAG since an FCF file must set Download. The check after the read holds for
        // the refused rows too, so the mode is set whether or not the file is accepted.
        PGM_PROGRAMMING_MODE mode = PGM_PROGRAMMING_MODE_JTAG;
        EXPECT_EQ(read(c.text, chain, mode, "fcf"), c.ok);
        EXPECT_EQ(mode, PGM_PROGRAMMING_MODE_DOWNLOAD);
        std::vector<std::string> files;
        // Collecting the paths checks count and order in one comparison; for the refused rows both
        // lists must be empty.
        for (const PGM_CHAIN_ELEMENT* e : chain.elements)
            files.push_back(e->get_path().fullpath());
        EXPECT_EQ(files, c.files);
        if (*c.message != '\0')
        {
            EXPECT_EQ(chain_test_count(c.message), 1u);
        }
    }
    // The gap names the missing number.
    CHAIN chain;
    PGM_PROGRAMMING_MODE mode;
    read("FCF002 PLOV_CHAIN\ndevice_1 x /d/a.sof\ndevice_3 x /d/b.sof\n", chain, mode, "fcf");
    // The number sought is 2, as devices 1 and 3 are present. The blank after it in the pattern
    // keeps a number such as 20 from matching.
    EXPECT_NE(msg_test_get_messages().back().text.find("Device number 2 "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

TEST_F(CdfFiles, WriterIsByteExactAndReadsBack)
{
    // The switch leaves out the version comment at the top of the file, without which the output
    // can be compared byte for byte.
    cfg_set_value("pgmio_regtest", "on");
    CHAIN chain;
    // The chain takes ownership at once; the returned pointer is only for setting further fields
    // on the element.
    auto add = [&](const ZUR_UROICE* device, std::uint32_t mask, const std::string& path) {
        auto* e = new PGM_CHAIN_ELEMENT(device);
        e->set_operation_mask(mask);
        e->set_path(FIO_PATH(path));
        chain.elements.push_back(e);
        return e;
    };
    // The masks cover how the action code is chosen. Bit 0 gives Cfg, also together with bit 1
    // (masks 1 and 3), bit 1 alone gives Vfy (mask 2), and neither gives Ign (masks 0 and 0x40).
    // An Ign device has its file written as FullPath inside MfrSpec instead of as Path and File.
    add(fpga, 0, "/d/a.sof");
    add(fpga, 1, "/d/a.sof");
    add(other, 2, "/d/b.sof");
    add(fpga, 3, "/d/a.sof");
    // 0x41 is written in decimal as OpMask(65). Bit 0 is set, so the action is Cfg, and the
    // pin-state path follows as IPSPath.
    add(other, 0x41, "/d/b.sof")->set_ips_path(FIO_PATH("/d/pins.ips"));
    PGM_CHAIN_ELEMENT* pr = add(fpga, 0x40, "");  // pin-state bit without a pin-state path
    pr->set_prpof(FIO_PATH("/d/pr.pof"));
    pr->set_prpof_operation_mask(7);

    const std::string target = folder.file("out.cdf");
    ASSERT_TRUE(PGMIO_CDF::write(FIO_PATH(target), PGM_PROGRAMMING_MODE_JTAG, chain.elements));
    const std::string expected =
        HEADER +
        "\tP ActionCode(Ign)\n\t\tDevice PartName(TK1ABC) MfrSpec(OpMask(0) FullPath(\"/d/a.sof\"));\n"
        "\tP ActionCode(Cfg)\n\t\tDevice PartName(TK1ABC) Path(\"/d/\") File(\"a.sof\") MfrSpec(OpMask(1));\n"
        "\tP ActionCode(Vfy)\n\t\tDevice PartName(TK2DEF) Path(\"/d/\") File(\"b.sof\") MfrSpec(OpMask(2));\n"
        "\tP ActionCode(Cfg)\n\t\tDevice PartName(TK1ABC) Path(\"/d/\") File(\"a.sof\") MfrSpec(OpMask(3));\n"
        "\tP ActionCode(Cfg)\n\t\tDevice PartName(TK2DEF) Path(\"/d/\") File(\"b.sof\") MfrSpec(OpMask(65) "
        "IPSPath(\"/d/pins.ips\"));\n"
        "\tP ActionCode(Ign)\n\t\tDevice PartName(TK1ABC) MfrSpec(OpMask(64) PRPOFPath(\"/d/pr.pof\") "
        "PRPOFOpMask(7));\n" +
        closing("JTAG");
    EXPECT_EQ(test_read_file(target), expected);

    CHAIN back;
    PGM_PROGRAMMING_MODE mode;
    msg_test_clear_messages();
    ASSERT_TRUE(PGMIO_CDF::read(FIO_PATH(target), mode, back.elements, nullptr, false));
    // An ASSERT, because the loop below indexes both vectors by the length of the one read back.
    ASSERT_EQ(back.elements.size(), chain.elements.size());
    for (std::size_t i = 0; i < back.elements.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.elements[i]->get_device(), chain.elements[i]->get_device());
        // Masks 1, 3 and 65 all appear under ActionCode(Cfg), so they survive the round trip only
        // because the writer also puts the full mask in MfrSpec and the reader prefers it.
        EXPECT_EQ(back.elements[i]->get_operation_mask(), chain.elements[i]->get_operation_mask());
        // Also covers the first element, whose path went out as FullPath: the reader puts it in
        // the same field as a joined Path and File.
        EXPECT_EQ(back.elements[i]->get_path().fullpath(), chain.elements[i]->get_path().fullpath());
        EXPECT_EQ(back.elements[i]->get_prpof().fullpath(), chain.elements[i]->get_prpof().fullpath());
    }
    EXPECT_EQ(mode, PGM_PROGRAMMING_MODE_JTAG);

    // Without the switch, the version comment comes first.
    cfg_test_clear_overrides();
    // An empty chain is valid for the writer and gives just the header and the closing block.
    ASSERT_TRUE(PGMIO_CDF::write(FIO_PATH(target), PGM_PROGRAMMING_MODE_DOWNLOAD, {}));
    const std::string plain = test_read_file(target);
    // A result of 0 means that the text starts with the comment. Its wording is left open; the
    // next check pins only its end and that the usual header follows directly.
    EXPECT_EQ(plain.rfind("/* ", 0), 0u);
    EXPECT_NE(plain.find(" */\n" + HEADER + closing("Download")), std::string::npos);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_CDF::write(FIO_PATH(target), PGM_PROGRAMMING_MODE(4), {}),
                                "Unsupported Chain type", "PGMIO");
}

TEST_F(CdfFiles, WriterRenamesFlashesAndListsFlashLoaderFiles)
{
    cfg_set_value("pgmio_regtest", "on");
    // The catalogue knows the QSPI and NAND names of a CFI flash; the flash loaders' factory
    // images stand beside the catalogue.
    world.flash("QSPI_1MB", 34, 8 * 1024 * 8);
    world.flash("NAND_1MB", 34, 8 * 1024 * 8);
    // The folder is the one that SetUp gave as the device database path, and the file name holds
    // the device name in lower case. The flash loader setups below look for their factory images
    // there.
    script(folder.path() + "/programmer/pfl_tk1abc.sof", fpga);
    script(folder.path() + "/programmer/sfl_tk1abc.sof", fpga);
    CHAIN chain;
    auto add = [&]() {
        auto* e = new PGM_CHAIN_ELEMENT(fpga);
        e->set_operation_mask(1);
        e->set_path(FIO_PATH("/d/a.sof"));
        chain.elements.push_back(e);
        return e;
    };
    // Each element is set up with the same CFI_1MB flash, and the caller then adds a flag. The
    // flag alone decides the written name: QSPI_1MB, NAND_1MB, or CFI_1MB when none is set.
    auto one_flash = [&](const std::string& file) {
        PGM_CHAIN_ELEMENT* e = add();
        std::string name = "CFI_1MB";
        EXPECT_TRUE(e->setup_cfi_child_device(&name, 1, true));
        e->set_has_pfl_child(true);
        FIO_PATH path(file);
        e->set_child_filename(0, path);
        return e;
    };
    one_flash("/d/q.pof")->set_qpfl_ip_present(true);
    one_flash("/d/n.pof")->set_has_npfl_child(true);
    one_flash("/d/c.pof");
    // Two flashes, the first without a file of its own.
    PGM_CHAIN_ELEMENT* two = add();
    ASSERT_TRUE(two->setup_cfi_child_devices(std::vector<std::string>{"CFI_1MB", "CFI_1MB"}, 1, 2));
    FIO_PATH second("/d/g.pof");
    // Flash indexes count from 0, so this is the second flash. The first keeps no file and is
    // written as an empty quoted string, because a path belongs to a flash by its place in the
    // list.
    two->set_child_filename(1, second);
    // Child_OpMask is written as the count followed by one mask for each flash, here 2 1 1. The
    // mixed element below makes no such call for its second flash and is expected as 2 1 0.
    two->set_child_operation_mask(1, 1);
    // Two flashes, only one of them a CFI flash: the list still names one file per flash.
    PGM_CHAIN_ELEMENT* mixed = add();
    ASSERT_TRUE(mixed->setup_cfi_child_devices(std::vector<std::string>{"CFI_1MB", "ZPDS16"}, 1, 2));
    FIO_PATH first("/d/h.pof");
    mixed->set_child_filename(0, first);
    // A serial flash behind the serial flash loader.
    PGM_CHAIN_ELEMENT* sfl = add();
    std::string serial = "ZPDS16";
    ASSERT_TRUE(sfl->setup_child_device(&serial, 1, true));
    FIO_PATH jic("/d/s.jic");
    sfl->set_child_filename(0, jic);
    // This flag makes the child file go out under SFLPath; the elements above write theirs under
    // PFLPath.
    sfl->set_has_sfl_child(true);

    const std::string target = folder.file("out.cdf");
    ASSERT_TRUE(PGMIO_CDF::write(FIO_PATH(target), PGM_PROGRAMMING_MODE_JTAG, chain.elements));
    // Ends inside the open MfrSpec, so each expected statement adds its flash items and closes
    // both the list and the statement itself.
    const std::string device = "\tP ActionCode(Cfg)\n\t\tDevice PartName(TK1ABC) Path(\"/d/\") File(\"a.sof\") MfrSpec(OpMask(1) ";
    const std::string expected =
        HEADER + device + "SEC_Device(QSPI_1MB) Child_OpMask(1 1) PFLPath(\"/d/q.pof\"));\n" + device +
        "SEC_Device(NAND_1MB) Child_OpMask(1 1) PFLPath(\"/d/n.pof\"));\n" + device +
        "SEC_Device(CFI_1MB) Child_OpMask(1 1) PFLPath(\"/d/c.pof\"));\n" + device +
        "SEC_Device(CFI_1MB CFI_1MB) Child_OpMask(2 1 1) PFLPath(\"\" \"/d/g.pof\"));\n" + device +
        "SEC_Device(CFI_1MB ZPDS16) Child_OpMask(2 1 0) PFLPath(\"/d/h.pof\" \"\"));\n" + device +
        "SEC_Device(ZPDS16) Child_OpMask(1 1) SFLPath(\"/d/s.jic\"));\n" + closing("JTAG");
    EXPECT_EQ(test_read_file(target), expected);
}

TEST_F(CdfFiles, WriterRefusesTextItCannotQuoteAndLeavesNoFile)
{
    cfg_set_value("pgmio_regtest", "on");
    const std::string target = folder.file("out.cdf");
    // A quote would end the quoted path early and a line end would break the statement, so neither
    // path could be read back as it was written.
    for (const std::string path : {"/d/a\"b.sof", "/d/a\nb.sof"})
    {
        CHAIN chain;
        chain.elements.push_back(new PGM_CHAIN_ELEMENT(fpga));
        chain.elements.back()->set_path(FIO_PATH(path));
        msg_test_clear_messages();
        EXPECT_FALSE(PGMIO_CDF::write(FIO_PATH(target), PGM_PROGRAMMING_MODE_JTAG, chain.elements));
        EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), 1u);
        // The refusal may come after the header has been produced, so this checks that no partial
        // file stays behind under the target name.
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // A folder that does not exist.
    EXPECT_FALSE(PGMIO_CDF::write(FIO_PATH(folder.file("no/out.cdf")), PGM_PROGRAMMING_MODE_JTAG, {}));
    // Messages are not cleared after the loop, so the count is one from its last pass plus one for
    // the folder that does not exist. The writer does not create folders.
    EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), 2u);
}

TEST_F(CdfFiles, JtagInfoTextListsDevicesAndFiles)
{
    CHAIN unused;
    PGM_PROGRAMMING_MODE mode;
    const std::string path = folder.file("chain.cdf");
    ASSERT_TRUE(test_write_file(path, HEADER + line("Path(\"/d/\") File(\"a.sof\")") +
                                          "\tP ActionCode(Cfg) Device PartName(TK2DEF) File(\"/d/b.sof\");\n"
                                          "ChainEnd;"));
    char* text = PGMIO_CDF::get_cdf_jtag_info_str(FIO_PATH(path));
    ASSERT_NE(text, nullptr);
    // Each device gives its name, its file and a number, split by commas and ended by a semicolon,
    // the last one included. A parser that splits at semicolons has to expect an empty last part.
    EXPECT_STREQ(text, "TK1ABC,/d/a.sof,10;TK2DEF,/d/b.sof,10;");
    // The caller returns the text through this function, which also sets the caller's pointer to
    // null. A second call with the null pointer must do nothing.
    PGMIO_CDF::free_cdf_jtag_info_str(&text);
    EXPECT_EQ(text, nullptr);
    PGMIO_CDF::free_cdf_jtag_info_str(&text);
    ASSERT_TRUE(test_write_file(path, "JedecChain;"));
    // A file that fails to read gives a null pointer and not an empty text, so callers have to
    // test for it before using the result.
    EXPECT_EQ(PGMIO_CDF::get_cdf_jtag_info_str(FIO_PATH(path)), nullptr);
    (void)unused;
    (void)mode;
}
