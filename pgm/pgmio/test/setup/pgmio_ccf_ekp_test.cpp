/*
 * Tests the writing of key programming (EKP) files from a chain of elements. A test builds a
 * bench, adds devices and elements holding a key, sets the output options and calls
 * generate_key_prog_file; it then compares the STAPL text, the byte code compiled from it, the SVF
 * files, the folder listings and the messages with expected values. Expected values come from
 * strings here, from golden files, or from checksums recomputed bit by bit. The options must be
 * set before the generate call, and the text can be read back only when the bench was told to keep
 * it. Configuration switches and the message log are shared outside the bench, so tests clear the
 * log just before the run they examine.
 */
#include "pgmio_ccf.h"

#include "cfg.h"
#include "gen.h"
#include "gen_test.h"
#include "gristowe.h"
#include "jbc2_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_jam.h"
#include "pgmio_jtag_info.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "zur_uroice_provider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace
{
// The 64 hex digits make 32 bytes. The four 8-byte groups differ from one another, so a reversed
// or regrouped key shows up in the compared texts.
const char* const KEY_256 = "0123456789ABCDEFFEDCBA9876543210A5A5A5A55A5A5A5A00112233445566FF";
const char* const KEY_128 = "00112233445566778899AABBCCDDEEFF";

// Reads in binary mode, so compressed data and line ends arrive unchanged. A file that cannot be
// opened gives an empty string, the same as an empty file; tests that care about presence use
// exists() or the folder listing.
std::string ccf_ekp_read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A directory of that name counts as existing too, because only the success of stat is looked at.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Only the nine permission bits are returned. The failure value 0xFFFF lies outside 0 to 0777, so
// a missing file cannot be mistaken for one with the expected mode.
unsigned mode_of(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0xFFFFu;
}

// CRC-16/X.25 bit by bit, as a plain reference.
unsigned x25(const std::string& text)
{
    // The register starts at all ones, bits are taken lowest first with the reflected polynomial
    // 0x8408, and the result is inverted at the end. This shares no code with
    // pgmio_jam_crc_update, which is what makes the comparison between them meaningful.
    unsigned crc = 0xFFFF;
    for (unsigned char c : text)
    {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return crc ^ 0xFFFF;
}

// The text with its CRC line, as the key file's text must end.
std::string ccf_ekp_with_crc(const std::string& text)
{
    // The CRC covers the text before this line and not the line itself. x25 stays within 16 bits,
    // so four digits always suffice: "CRC 906E;" with its newline and terminator takes 11 of the
    // 16 bytes.
    char line[16];
    std::snprintf(line, sizeof line, "CRC %04X;\n", x25(text));
    return text + line;
}

// Matches the whole text of a message, not a part of it, so expected strings have to carry the
// full path and wording.
bool has_message(const std::string& text)
{
    for (const MSG_TEST_RECORD& r : msg_test_get_messages())
        if (r.text == text)
            return true;
    return false;
}

// The folder is fixed at compile time through PGMIO_TEST_SOURCE_DIR, so the golden files are found
// whatever the working directory is.
std::string golden(const std::string& name)
{
    return ccf_ekp_read_text(std::string(PGMIO_TEST_SOURCE_DIR) + "/setup/ekp_golden/" + name);
}


// A setup of one chain whose elements ask for key files; its output folder and the base
// library's temporary folder are private, creator notes are off.
struct EKP_BENCH
{
    // The order of these members matters. They are destroyed from last to first, so the setup goes
    // before the world that holds its devices, and the two folders go last, after everything that
    // may still refer to files in them.
    TEST_FOLDER out{"ekp_out_"};
    TEST_FOLDER tmp{"ekp_tmp_"};
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;
    PGMIO_CCF setup{FIO_PATH("out.pof"), "", nullptr, 1, 1};

    EKP_BENCH()
    {
        // Runs after the members are built, so the folder already exists when its path is handed
        // over.
        gen_test_set_temp_path(tmp.path());
        cfg_set_on("pgmio_test_skip_pof_creator_id");
    }
    ~EKP_BENCH()
    {
        // The chain is emptied while the world is still alive, because its elements point to
        // devices the world holds. The temporary path is then reset before the folder behind it
        // disappears with the tmp member.
        setup.clear_chain(0, 0);
        gen_test_set_temp_path("");
    }

    // Describes a device, registers it with the world and attaches JTAG data. The default IDCODE
    // is the one in SOLLAN_TEXT, so a test that wants to see where the IDCODE ends up passes
    // another one.
    const ZUR_UROICE* device(const std::string& name, int user_family, const PGMIO_DEVICE_INFO& info,
                             std::uint32_t idcode = 0x02A150DD, std::uint32_t mask = 0xFFFFFFFF)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = user_family;
        described.pcf = "NONE";
        described.info = info;
        // Set on the copy, whatever the caller's info says; the caller's own object stays as it
        // was.
        described.info.skip_pof_bitstream_conversion = true;
        const ZUR_UROICE* device = world.add(described);
        // The world hands out a const device, but the JTAG data has to be attached afterwards,
        // hence the cast.
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device),
                                          new PGM_JTAG_INFO(10, idcode, mask, 1, 3, 0));
        return device;
    }
    // An element with the key typed in (none for an empty text) writing `name` in the folder.
    PGM_CHAIN_ELEMENT* element(const ZUR_UROICE* device, const std::string& digits, const std::string& name)
    {
        // Key positions count from 1, so digit i goes to position i + 1. With an empty text the
        // loop does not run and the element is left without a key, which the test of missing keys
        // relies on. Elements are processed in the order in which they are added.
        auto* e = new PGM_CHAIN_ELEMENT(device);
        for (unsigned i = 0; i < digits.size(); ++i)
            EXPECT_TRUE(e->set_key_char(PGM_AES_KEY_TYPE(0), i + 1, static_cast<unsigned char>(digits[i])));
        e->set_kpf_path(FIO_PATH(out.file(name)));
        e->set_generate_key_prog_file(true);
        EXPECT_TRUE(setup.add_chain_element(e, 0xFFFFFFFFu, 0, 0));
        return e;
    }
    // The STAPL text that the element's file compiles from: kept beside it.
    std::string text(const std::string& name) const { return ccf_ekp_read_text(out.file(name + ".jam")); }
};

// Gives the volatile and the non-volatile key the same size. A test that needs them to differ
// changes one field afterwards, as the "no encryption" case does by setting only the volatile size
// to 0.
PGMIO_DEVICE_INFO info_of(std::uint32_t ekp_family, std::uint32_t key_bits)
{
    PGMIO_DEVICE_INFO info;
    info.ekp_alg_family = ekp_family;
    info.aes_n_v_key_bits = key_bits;
    info.aes_n_nv_key_bits = key_bits;
    return info;
}

// Byte code of a STAPL text, compiled in memory.
std::vector<unsigned char> compiled(const std::string& text)
{
    // Status 0 means success; otherwise the compiler's message is shown with the failed
    // expectation and the test goes on with whatever bytes were produced.
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(text, &bytes, &message), 0) << message;
    return bytes;
}

std::vector<unsigned char> inflate(const std::string& zipped)
{
    // Room for 4 MiB of output. `size` goes in as the capacity and comes back as the number of
    // bytes written, and the vector is then cut to it. Data that would inflate beyond the buffer
    // makes zlib report an error, which fails the expectation.
    std::vector<unsigned char> out(1u << 22);
    unsigned long size = out.size();
    EXPECT_EQ(zlib_uncompress(out.data(), &size, zipped.data(), zipped.size()), ZLIB_OK);
    out.resize(size);
    return out;
}

// Expected text for a device with the default IDCODE, without its CRC line. Both actions set
// do_configure_key before EXECUTE, which calls CONFIGURE_KEY only if that flag is set. The exit
// code is 0 on success, 2 for a wrong IDCODE and 9 when the status scan after loading the key does
// not match. CHECKSUM equals the sum of the 32 key bytes: 960 + 1080 + 1020 + 612 = 3672 = 0xE58.
// The key stands in the text twice, as a note and as key_data.
const char* const SOLLAN_TEXT =
    "NOTE \"DEVICE\" \"TK53A\";\n"
    "NOTE \"KEY\" \"0123456789ABCDEFFEDCBA9876543210A5A5A5A55A5A5A5A00112233445566FF\";\n"
    "NOTE \"CHECKSUM\" \"00000E58\";\n"
    "\n"
    "ACTION CONFIGURE = SET_CONFIGURE_KEY_FLAG, EXECUTE;\n"
    "ACTION KEY_CONFIGURE = SET_CONFIGURE_KEY_FLAG, EXECUTE;\n"
    "\n"
    "DATA GLOBAL;\n"
    "\tINTEGER error_code = 0;\n"
    "\tBOOLEAN compare_status = 0;\n"
    "\tBOOLEAN do_configure_key = 0;\n"
    "\tBOOLEAN key_data[256] = $0123456789ABCDEFFEDCBA9876543210A5A5A5A55A5A5A5A00112233445566FF;\n"
    "ENDDATA;\n"
    "\n"
    "PROCEDURE SET_CONFIGURE_KEY_FLAG USES GLOBAL;\n"
    "\tdo_configure_key = 1;\n"
    "ENDPROC;\n"
    "\n"
    "PROCEDURE CONFIGURE_KEY;\n"
    "\tPRINT \"Initiated volatile security key configuration\";\n"
    "\tPRINT \"... Configuring 256-bit volatile security key\";\n"
    "\tIRSCAN 10, $029;\n\tWAIT 100 USEC;\n"
    "\tIRSCAN 10, $001;\n\tWAIT 100 USEC;\n"
    "\tIRSCAN 10, $00D;\n\tWAIT 100 USEC;\n"
    "\tIRSCAN 10, $002;\n\tWAIT 100 USEC;\n"
    "\tIRSCAN 10, $1AD;\n\tWAIT 100 USEC;\n"
    "\tDRSCAN 256, key_data[255..0];\n"
    "\tWAIT IDLE, 1024 CYCLES, IDLE;\n"
    "\tIRSCAN 10, $001;\n\tWAIT 100 USEC;\n"
    "\tIRSCAN 10, $013;\n"
    "\tDRSCAN 4, $0, COMPARE $1, $D, compare_status;\n"
    "\tIF (compare_status == 0) THEN PRINT \"Error: Failed to configure the volatile security key\";\n"
    "\tIF (compare_status == 0) THEN error_code = 9;\n"
    "\tIF (compare_status == 0) THEN GOTO CONFIGURE_KEY_DONE;\n"
    "\tPRINT \"Volatile security key configuration successful\";\n"
    "CONFIGURE_KEY_DONE:\n"
    "\tIRSCAN 10, $001;\n\tWAIT 100 USEC;\n"
    "ENDPROC;\n"
    "\n"
    "PROCEDURE EXECUTE USES GLOBAL, CONFIGURE_KEY;\n"
    "\tDRSTOP IDLE;\n"
    "\tIRSTOP IDLE;\n"
    "\tSTATE RESET;\n"
    "\tSTATE IDLE;\n"
    "\tDRSCAN 32, $FFFFFFFF, COMPARE $02A150DD, $0FFFFFFF, compare_status;\n"
    "\tIF (compare_status == 0) THEN PRINT \"Error: Incorrect IDCODE\";\n"
    "\tIF (compare_status == 0) THEN GOTO EXECUTE_ABORT;\n"
    "\tPRINT \"IDCODE verified\";\n"
    "\tIRSCAN 10, $001;\n\tWAIT 100 USEC;\n"
    "\tIRSCAN 10, $00D;\n\tWAIT 100 USEC;\n"
    "\tIF (do_configure_key) THEN CALL CONFIGURE_KEY;\n"
    "\tGOTO EXECUTE_DONE;\n"
    "EXECUTE_ABORT:\n"
    "\terror_code = 2;\n"
    "EXECUTE_DONE:\n"
    "\tEXIT error_code;\n"
    "ENDPROC;\n";

// The same job as a flat sequence, since SVF has no branches or procedures: a mismatch cannot jump
// to an error label. Waits become clock counts at the stated frequency: 10 TCK at 100000 Hz last
// 100 microseconds, the WAIT 100 USEC of the STAPL text. The IDCODE scan uses the same value and
// mask as there, while the status scans compare only bit 0.
const char* const SOLLAN_SVF =
    "!NOTE \"KEY\" \"0123456789ABCDEFFEDCBA9876543210A5A5A5A55A5A5A5A00112233445566FF\";\n"
    "!NOTE \"CHECKSUM\" \"00000E58\";\n"
    "FREQUENCY 100000.00 HZ;\n"
    "ENDDR IDLE;\n"
    "ENDIR IDLE;\n"
    "STATE RESET;\n"
    "STATE IDLE;\n"
    "SDR 32 TDI (FFFFFFFF) TDO (02A150DD) MASK (0FFFFFFF);\n"
    "SIR 10 TDI (001);\nRUNTEST 10 TCK;\n"
    "SIR 10 TDI (00D);\nRUNTEST 10 TCK;\n"
    "SIR 10 TDI (002);\nRUNTEST 10 TCK;\n"
    "SIR 10 TDI (1AD);\nRUNTEST 10 TCK;\n"
    "SDR 256 TDI (0123456789ABCDEFFEDCBA9876543210A5A5A5A55A5A5A5A00112233445566FF);\n"
    "RUNTEST 1024 TCK;\n"
    "SIR 10 TDI (001);\nRUNTEST 10 TCK;\n"
    "SIR 10 TDI (013);\n"
    "SDR 4 TDI (0) TDO (1) MASK (1);\n"
    "SIR 10 TDI (0E5);\nRUNTEST 10 TCK;\n"
    "SIR 10 TDI (001);\nRUNTEST 10 TCK;\n"
    "SIR 10 TDI (013);\n"
    "SDR 4 TDI (0) TDO (1) MASK (1);\n";
}  // namespace

// ---- Independent checks of the pieces

TEST(PgmioCcfEkp, CrcStepGivesTheCatalogueCheckValueOfX25)
{
    // The update function works on the bare register: the caller supplies the start value 0xFFFF
    // and does the closing inversion. The second expectation holds the local reference to the same
    // published value, so the tests that use it rest on a known result.
    unsigned short crc = 0xFFFF;
    pgmio_jam_crc_update(&crc, "123456789", 9);
    EXPECT_EQ(crc ^ 0xFFFFu, 0x906Eu);
    EXPECT_EQ(x25("123456789"), 0x906Eu);
}

// ---- Whole files

TEST(PgmioCcfEkp, SollanFileIsTheVolatileProgramWithItsCrcAndCompressedByteCode)
{
    // The IDCODE has a non-zero top nibble, unlike the default, to show that the expected value
    // keeps it while the mask drops it.
    EKP_BENCH bench;
    bench.setup.set_ekp_keep_text(true);
    bench.setup.set_ekp_svf(true);
    PGMIO_DEVICE_INFO info = info_of(53, 256);
    bench.element(bench.device("TK53A", 53, info, 0xF2A150DD, 0xFFFFFFFF), KEY_256, "k53.ekp");
    msg_test_clear_messages();
    ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));

    const std::string text = bench.text("k53.ekp");
    // The IDCODE compare takes the first IDCODE as given ("F2A150DD"), its mask with the top
    // nibble cleared.
    std::string expected = SOLLAN_TEXT;
    const std::string id = "COMPARE $02A150DD";
    expected.replace(expected.find(id), id.size(), "COMPARE $F2A150DD");
    EXPECT_EQ(text, ccf_ekp_with_crc(expected));
    std::string svf = SOLLAN_SVF;
    // 14 is the length of "TDO (02A150DD)". Only the expected value is replaced; the MASK after it
    // stays 0FFFFFFF.
    svf.replace(svf.find("TDO (02A150DD)"), 14, "TDO (F2A150DD)");
    EXPECT_EQ(ccf_ekp_read_text(bench.out.file("k53.ekp.cfg.svf")), svf);
    // The text of this family has only the volatile key actions, so a single SVF file is expected,
    // and SVF names are formed by adding a suffix to the full EKP name.
    EXPECT_FALSE(exists(bench.out.file("k53.ekp.pgm.svf")));

    // The EKP is the zlib stream of the text's byte code.
    EXPECT_EQ(inflate(ccf_ekp_read_text(bench.out.file("k53.ekp"))), compiled(text));
    for (const char* name : {"k53.ekp", "k53.ekp.jam", "k53.ekp.cfg.svf"})
    {
        SCOPED_TRACE(name);
        // The text and the SVF file hold the key in readable digits and the EKP holds it as
        // compiled data, so only the owner may read or write them.
        EXPECT_EQ(mode_of(bench.out.file(name)), 0600u);
    }
    // Nothing else is left: no temporary beside the output or in the temporary folder.
    EXPECT_EQ(bench.out.names(), (std::vector<std::string>{"k53.ekp", "k53.ekp.cfg.svf", "k53.ekp.jam"}));
    EXPECT_TRUE(bench.tmp.names().empty());
    EXPECT_TRUE(has_message("Created EKP file " + bench.out.file("k53.ekp")));
    // The key never reaches a message.
    for (const MSG_TEST_RECORD& r : msg_test_get_messages())
        EXPECT_EQ(r.text.find("0123456789ABCDEF"), std::string::npos) << r.text;
}

TEST(PgmioCcfEkp, CreatorNotesComeFirstUnlessSwitchedOff)
{
    EKP_BENCH bench;
    // Has to follow the construction of the bench, whose constructor switches the notes off.
    cfg_set_on("pgmio_test_skip_pof_creator_id", false);
    bench.setup.set_ekp_keep_text(true);
    bench.element(bench.device("TK53A", 53, info_of(53, 256)), KEY_256, "k.ekp");
    ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));
    const std::string text = bench.text("k.ekp");
    EXPECT_EQ(text.rfind("NOTE \"STAPL_VERSION\" \"JESD71\";\nNOTE \"CREATOR\" \"", 0), 0u) << text;
    EXPECT_NE(text.find("\nNOTE \"COPYRIGHT\" \""), std::string::npos);
    // The leading quote and semicolon belong to the note before, which proves that DEVICE directly
    // follows the creator notes.
    EXPECT_NE(text.find("\";\nNOTE \"DEVICE\" \"TK53A\";\n"), std::string::npos);
    EXPECT_EQ(compiled(text).empty(), false);
}

namespace
{
struct GOLDEN_CASE
{
    // Serves both as the trace label and as the stem of the golden file names, so renaming a case
    // means renaming its files.
    const char* what;
    const char* device;
    // The device's own family and the family that selects the key file algorithm are separate:
    // gorse_jebrov pairs 8 with 55, while the other cases use one number for both.
    int user_family;
    int ekp_family;
    std::uint32_t key_bits;
    const char* key;
    bool key_secure;
    std::vector<std::string> svf;  // suffixes of the SVF files written
};
}  // namespace

TEST(PgmioCcfEkp, FamiliesWriteTheirTextAndSvfFilesByteForByte)
{
    const GOLDEN_CASE cases[] = {
        // 6-bit status scans, the volatile key-secure bit, both SVF files.
        {"marbeck_secure", "TK45A", 45, 45, 256, KEY_256, true, {".pgm.svf", ".cfg.svf"}},
        // Fuse data (64 bits, bit 10 set), 4-bit scans, NCS exports with key-secure.
        {"wickender", "TK6A", 6, 6, 128, KEY_128, true, {".pgm.svf"}},
        // The key reversed end to end; no procedure but EXECUTE, no SVF file.
        {"jostlemar", "TK44A", 44, 44, 256, KEY_256, false, {}},
        // A user family whose key-secure check is skipped.
        {"gorse_jebrov", "TK8A", 8, 55, 256, KEY_256, true, {".pgm.svf", ".cfg.svf"}},
    };
    for (const GOLDEN_CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        EKP_BENCH bench;
        bench.setup.set_ekp_keep_text(true);
        bench.setup.set_ekp_svf(true);
        bench.setup.set_ekp_uncompressed(true);
        bench.setup.set_ekp_key_secure(c.key_secure);
        PGMIO_DEVICE_INFO info = info_of(c.ekp_family, c.key_bits);
        info.aes_n_fuse_bits = 64;
        info.aes_fuse_bit_location = 10;
        bench.element(bench.device(c.device, c.user_family, info), c.key, "k.ekp");
        msg_test_clear_messages();
        ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));
        const std::string text = bench.text("k.ekp");
        EXPECT_EQ(text, golden(std::string(c.what) + ".jam"));
        // Uncompressed: the file is the byte code itself.
        const std::vector<unsigned char> code = compiled(text);
        // With compression off, the EKP must equal the compiled text byte for byte, with nothing
        // before or after it; there is no zlib stream to undo.
        EXPECT_EQ(ccf_ekp_read_text(bench.out.file("k.ekp")), std::string(code.begin(), code.end()));
        std::vector<std::string> names = {"k.ekp", "k.ekp.jam"};
        for (const std::string& suffix : c.svf)
        {
            EXPECT_EQ(ccf_ekp_read_text(bench.out.file("k.ekp" + suffix)), golden(std::string(c.what) + suffix));
            EXPECT_EQ(mode_of(bench.out.file("k.ekp" + suffix)), 0600u);
            names.push_back("k.ekp" + suffix);
        }
        // The suffixes are listed with .pgm.svf before .cfg.svf, while the folder listing is
        // compared in sorted order. Comparing the whole listing also catches a file that should
        // not have been written.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(bench.out.names(), names);
        // Works in both directions: the message must appear when the option is on and must be
        // absent in the case where it is off.
        EXPECT_EQ(has_message("EKP file " + bench.out.file("k.ekp") + " sets the tamper protection bit"),
                  c.key_secure);
    }
}

TEST(PgmioCcfEkp, WolmerkvPartialReconfigurationImageCarriesBothIvs)
{
    EKP_BENCH bench;
    bench.setup.set_ekp_keep_text(true);
    bench.setup.set_ekp_svf(true);
    bench.f2p.field(97, 1, 3);  // PR enable
    PGMIO_DEVICE_INFO info = info_of(51, 256);
    info.n_iv_bits = 128;
    // The device is described by hand because bench.device() offers no way to set fbgen. The JTAG
    // values repeat its defaults.
    CHAIN_TEST_DEVICE described;
    described.name = "TK51A";
    described.user_family = 51;
    described.fbgen = true;
    described.info = info;
    const ZUR_UROICE* device = bench.world.add(described);
    ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device), new PGM_JTAG_INFO(10, 0x02A150DD, 0xFFFFFFFF, 1, 3, 0));
    const PGMIO_F2P_CONSTANTS constants(64, 1, 0x120, "ZPDS16", 4, 256, 32);
    bench.world.give(device, 64)->set_f2p_constants(&constants);

    PGM_CHAIN_ELEMENT* element = bench.element(device, KEY_256, "k.ekp");
    auto* image = new PGMIO_BITFIELD("t", 64, false, 0, false, 0, false, 32);
    image->set_option_reg(0x08ul);
    element->set_bitfield(image);
    element->set_decrypt_pr_bitstream(true);
    element->set_es_pof(false);
    bench.setup.set_ekp_key_secure(true);
    // Checked before generating, so that a wrong arrangement of device, image and flags stops the
    // test here instead of surfacing as a confusing difference in the golden text.
    ASSERT_TRUE(element->is_pr_image());
    {
        // These settings have to precede initialize_iv. They pin two parts of the initial vector,
        // which could not be compared with a golden file if they varied: 0x5678 and 0x1234
        // reappear side by side as the final 56781234 of INIT_IV.
        cfg_set_on("PGMIO_REGTEST");
        cfg_set_value("PGMIO_FIXED_LDWLW_ICV", "0x1234");
        cfg_set_value("PGMIO_FIXED_LDWHW_ICV", "0x5678");
        element->initialize_iv();
    }
    // Sixteen different bytes, 01, 11, 21 up to F1, so that any change of byte order is visible in
    // the text.
    unsigned char swizzled[16];
    for (unsigned i = 0; i < 16; ++i)
        swizzled[i] = static_cast<unsigned char>(0x10 * i + 1);
    element->set_swizzled_iv(swizzled);

    ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));
    const std::string text = bench.text("k.ekp");
    EXPECT_EQ(text, golden("wolmerkv_pr.jam"));
    // Byte 0 of an IV is its least significant byte: the text ends with it.
    EXPECT_NE(text.find("NOTE \"SWIZZLED_IV\" \"F1E1D1C1B1A191817161514131211101\";\n"), std::string::npos);
    EXPECT_NE(text.find("NOTE \"INIT_IV\" \"0000000000000128FFFFFFFF56781234\";\n"), std::string::npos);
    EXPECT_NE(text.find("\tBOOLEAN swizzled_iv_data[128] = $F1E1D1C1B1A191817161514131211101;\n"),
              std::string::npos);
    // An element of user family 51 that is no engineering sample skips the key-secure checks.
    EXPECT_NE(text.find("\tPRINT \"... Warning : Skip non-volatile key-secure bit verification\";\n\tcompare_status = 1;\n"),
              std::string::npos);
    EXPECT_EQ(ccf_ekp_read_text(bench.out.file("k.ekp.cfg.svf")), golden("wolmerkv_pr.cfg.svf"));
    EXPECT_EQ(ccf_ekp_read_text(bench.out.file("k.ekp.pgm.svf")), golden("wolmerkv_pr.pgm.svf"));
}

// ---- On-chip-flash family: the configuration block from the POF

namespace
{
constexpr std::uint32_t QX_BACKUP = 0x200;
constexpr unsigned QX_IMAGE_BYTES = 0x400;

// CRC-16 "modbus" bit by bit.
unsigned ccf_ekp_modbus(const std::vector<unsigned char>& bytes)
{
    // The same loop as x25 with another polynomial, 0xA001, and without the final inversion.
    unsigned crc = 0xFFFF;
    for (unsigned char c : bytes)
    {
        crc ^= c;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// An image whose byte i is i * 7 + 3 (mod 256), with a sound ICB backup header at `backup`
// (the magic in its even bytes 0 to 10, the CRC of bytes 0 to 11, 13 and 15 in 12 and 14).
PGMIO_BITFIELD* qx_image(unsigned bytes, std::uint32_t backup, bool sound = true)
{
    // The size is given in bits, hence the factor 8. Since 7 is odd, any 256 consecutive bytes are
    // all different: byte 36 is 255 and byte 37 wraps to 6. A read from a slightly wrong address
    // therefore gives different data.
    auto* image = new PGMIO_BITFIELD("t", 8ul * bytes);
    unsigned char* d = image->get_base_address();
    for (unsigned i = 0; i < bytes; ++i)
        d[i] = static_cast<unsigned char>(i * 7 + 3);
    // The header takes 16 bytes and is written only if it fits, so an unsuitable address cannot
    // write past the image. The odd bytes keep the pattern.
    if (backup + 16 <= bytes)
    {
        unsigned char* h = d + backup;
        for (int i = 0; i < 6; ++i)
            h[2 * i] = static_cast<unsigned char>("PGMICB"[i]);
        // Fourteen bytes are covered: 0 to 11, then 13 and 15. Bytes 12 and 14 receive the CRC,
        // low half first, so they cannot be part of it.
        std::vector<unsigned char> covered(h, h + 12);
        covered.push_back(h[13]);
        covered.push_back(h[15]);
        const unsigned crc = ccf_ekp_modbus(covered);
        h[12] = static_cast<unsigned char>(crc & 0xFF);
        // For a damaged header one bit of the high CRC byte is flipped; the magic and all covered
        // bytes stay correct, leaving the CRC as the only thing wrong.
        h[14] = static_cast<unsigned char>((crc >> 8) ^ (sound ? 0 : 1));
    }
    return image;
}

// An on-chip-flash device whose second constant set places the ICB backup block (kind 4) at
// `backup` and reads the CFM_ADD and ICB option bits from bits 8 and 12 of the image.
const ZUR_UROICE* qx_device(EKP_BENCH& bench, const std::string& name, int user_family, std::uint32_t width,
                            std::uint32_t backup = QX_BACKUP)
{
    // The algorithm family is 61 whatever user family is passed, and the key has 128 bits. The
    // flash width decides where key and marker words land in the block.
    PGMIO_DEVICE_INFO info = info_of(61, 128);
    info.flash_width_bits = width;
    const ZUR_UROICE* device = bench.device(name, user_family, info, 0x020F10DD, 0x0FFFFFFF);
    bench.world.give(device, 64);
    auto second = pgmio_test_make_internal_flash_device({{3, 8, 0x100}, {4, 8, backup}});
    second->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>{
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('$'), 8, 2, false, 0xFF, 0),
        new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM('%'), 12, 1, false, 0xFF, 0)});
    bench.world.give(device, std::move(second));
    return device;
}

// Little-endian word `w` of the configuration-block text (words 31 .. 0 joined).
std::string icb_word(const std::string& text, unsigned w)
{
    // Each word takes 8 digits and word 31 comes first, so word 0 starts at digit 248 and word 4
    // at digit 216. If the note is absent the result is empty, which fails a comparison instead of
    // cutting at a meaningless position.
    const std::string note = "NOTE \"QX_ICB_DATA\" \"";
    const std::size_t at = text.find(note);
    if (at == std::string::npos)
        return "";
    return text.substr(at + note.size() + 8 * (31 - w), 8);
}
}  // namespace

TEST(PgmioCcfEkp, QuillstokeProgramsTheConfigurationBlockReadFromThePof)
{
    struct CASE
    {
        std::uint32_t width;
        unsigned second_key_word;  // where key bits 64 to 95 land
        std::vector<unsigned> markers;
    };
    // On the wide flash each pair of words is followed by a gap of two: word w of the narrow
    // layout moves to 4 * (w / 2) + w % 2. So 2 becomes 4, and the markers 9, 10 and 11 become 17,
    // 20 and 21.
    for (const CASE& c : {CASE{64, 2, {9, 10, 11}}, CASE{128, 4, {17, 20, 21}}})
    {
        SCOPED_TRACE(c.width);
        EKP_BENCH bench;
        cfg_set_on("PGM_INI_BOOLEAN_3");  // the reader's own integrity check of the POF passes
        bench.setup.set_ekp_keep_text(true);
        bench.setup.set_ekp_svf(true);
        const ZUR_UROICE* device = qx_device(bench, "TK61Q", 61, c.width);
        // The path exists only in the scripted reader, which builds the image through the function
        // given here. It must be the same path as the one passed to generate_key_prog_file.
        bench.reader.script("/ekp/q.pof", {[] { return qx_image(QX_IMAGE_BYTES, QX_BACKUP); }, device, "TK61Q", false, ""});
        bench.element(device, KEY_128, "k.ekp");
        ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH("/ekp/q.pof")));
        const std::string text = bench.text("k.ekp");

        // Key bits 0 to 31 (bytes FF EE DD CC) reversed into word 0; bits 64 to 95 (77 66 55 44)
        // into word 2, or word 4 on the wide flash; the three marker words.
        EXPECT_EQ(icb_word(text, 0), "FF77BB33");
        EXPECT_EQ(icb_word(text, c.second_key_word), "EE66AA22");
        for (unsigned w : c.markers)
            EXPECT_EQ(icb_word(text, w), "6C48A50F") << w;
        // Backup address 0x200 / 4 = bit 7, reversed over 23 bits: bit 15.
        EXPECT_NE(text.find("NOTE \"QX_ICB_BACKUP_ADDRESS\" \"008000\";\n"), std::string::npos);
        const std::string name = "quillstoke_" + std::to_string(c.width);
        EXPECT_EQ(text, golden(name + ".jam"));
        EXPECT_EQ(ccf_ekp_read_text(bench.out.file("k.ekp.pgm.svf")), golden(name + ".pgm.svf"));
        // Only the .pgm.svf file is expected for this family, although SVF output is on.
        EXPECT_FALSE(exists(bench.out.file("k.ekp.cfg.svf")));
        EXPECT_EQ(inflate(ccf_ekp_read_text(bench.out.file("k.ekp"))), compiled(text));
    }
}

TEST(PgmioCcfEkp, QuillstokePofThatCannotServeIsRefusedAsInput)
{
    struct CASE
    {
        const char* what;
        int user_family;                       // of the device the POF names
        std::function<PGMIO_BITFIELD*()> image;  // null: the file cannot be read
        // Where the device's constants place the backup header. The image function chooses its own
        // address, so the two can be made to disagree.
        std::uint32_t backup;
    };
    // Each case aims at a single cause. At address 0, at 0x202 and in the 64-byte image the header
    // is sound and lies just where the device expects it, so only the address or the size can lead
    // to the refusal. For "outside the image", 0x3F8 + 16 = 0x408 passes the end at 0x400.
    const CASE cases[] = {
        {"unreadable", 61, nullptr, QX_BACKUP},
        {"other family", 7, [] { return qx_image(QX_IMAGE_BYTES, QX_BACKUP); }, QX_BACKUP},
        {"damaged backup", 61, [] { return qx_image(QX_IMAGE_BYTES, QX_BACKUP, false); }, QX_BACKUP},
        {"backup outside the image", 61, [] { return qx_image(QX_IMAGE_BYTES, QX_BACKUP); }, QX_IMAGE_BYTES - 8},
        {"backup at 0", 61, [] { return qx_image(QX_IMAGE_BYTES, 0); }, 0},
        {"backup not word aligned", 61, [] { return qx_image(QX_IMAGE_BYTES, QX_BACKUP + 2); }, QX_BACKUP + 2},
        {"image under 128 bytes", 61, [] { return qx_image(64, 32); }, 32},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        EKP_BENCH bench;
        cfg_set_on("PGM_INI_BOOLEAN_3");
        const ZUR_UROICE* key_device = qx_device(bench, "TK61Q", 61, 64, c.backup);
        // Only the "other family" case makes a second device; elsewhere the POF names the very
        // device that the element uses.
        const ZUR_UROICE* pof_device =
            c.user_family == 61 ? key_device : bench.device("TK7E", c.user_family, info_of(0, 0));
        // Without a script the reader has nothing to offer for this path, which stands for an
        // unreadable file.
        if (c.image)
            bench.reader.script("/ekp/q.pof", {c.image, pof_device, pof_device->get_name(), false, ""});
        bench.element(key_device, KEY_128, "k.ekp");
        msg_test_clear_messages();
        EXPECT_FALSE(bench.setup.generate_key_prog_file(FIO_PATH("/ekp/q.pof")));
        // All the causes end in the same message, and neither folder may hold a file afterwards,
        // so the refusal leaves no partial output.
        EXPECT_TRUE(has_message("Input file is incompatible with selected output file. Qev 10 EKP file generation can "
                                "only accept pof as input"));
        EXPECT_TRUE(bench.out.names().empty());
        EXPECT_TRUE(bench.tmp.names().empty());
    }
}

// ---- Failures

TEST(PgmioCcfEkp, FailuresStopAtTheElementAndLeaveNoPartialOrTemporaryFile)
{
    struct CASE
    {
        const char* what;
        std::function<void(EKP_BENCH&)> arrange;
        const char* failed_file;  // the file the error names, in the output folder, and its cause
        std::vector<std::string> left;  // what stays in the output folder
    };
    const CASE cases[] = {
        {"compiler fails", [](EKP_BENCH&) { jbc2_test_fail(2, "ERROR,12,0,0,bad statement"); }, "k.ekp", {}},
        {"compiler reports a CRC mismatch", [](EKP_BENCH&) { jbc2_test_fail(1, "CRC,90,0000,1234"); }, "k.ekp", {}},
        {"SVF file cannot be written",
         [](EKP_BENCH& b) {
             b.setup.set_ekp_svf(true);
             // A directory under the output's name makes opening it for writing fail, whatever
             // rights the test runs with. The directory itself then shows up in the expected
             // listing. Here k.ekp stays as well: a finished EKP is kept when its SVF file fails.
             std::filesystem::create_directory(b.out.file("k.ekp.cfg.svf"));
         },
         "k.ekp.cfg.svf: Is a directory",
         {"k.ekp", "k.ekp.cfg.svf"}},
        {"kept text cannot be written",
         [](EKP_BENCH& b) {
             b.setup.set_ekp_keep_text(true);
             // In contrast to the SVF case no k.ekp may remain, so a failure to keep the text
             // leaves the element without its key file.
             std::filesystem::create_directory(b.out.file("k.ekp.jam"));
         },
         "k.ekp.jam: Is a directory",
         {"k.ekp.jam"}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        EKP_BENCH bench;
        bench.element(bench.device("TK53A", 53, info_of(53, 256)), KEY_256, "k.ekp");
        // Runs after the bench exists, since some cases place a directory in its output folder,
        // and before the run that is meant to fail.
        c.arrange(bench);
        msg_test_clear_messages();
        EXPECT_FALSE(bench.setup.generate_key_prog_file(FIO_PATH()));
        EXPECT_TRUE(has_message("Can't save or open file " + bench.out.file(c.failed_file)));
        EXPECT_EQ(bench.out.names(), c.left);
        EXPECT_TRUE(bench.tmp.names().empty());
        // The error paths must not reveal the key either; its first 16 digits are searched for in
        // every message, including any that quote the compiler.
        for (const MSG_TEST_RECORD& r : msg_test_get_messages())
            EXPECT_EQ(r.text.find("0123456789ABCDEF"), std::string::npos) << r.text;
    }
}

TEST(PgmioCcfEkp, ANameThatWouldBreakItsNoteIsRefused)
{
    EKP_BENCH bench;
    // The quote in the name would end the string of the DEVICE note early. The run reports it as a
    // file that cannot be saved and writes nothing.
    bench.element(bench.device("TK\"53", 53, info_of(53, 256)), KEY_256, "k.ekp");
    msg_test_clear_messages();
    EXPECT_FALSE(bench.setup.generate_key_prog_file(FIO_PATH()));
    EXPECT_TRUE(has_message("Can't save or open file " + bench.out.file("k.ekp")));
    EXPECT_TRUE(bench.out.names().empty());
    EXPECT_TRUE(bench.tmp.names().empty());
}

TEST(PgmioCcfEkp, ElementWithoutEncryptionOrKeyEndsTheRunKeepingEarlierFiles)
{
    struct CASE
    {
        const char* what;
        std::uint32_t v_key_bits;
        bool with_key;
        std::vector<std::string> reports;
    };
    const CASE cases[] = {
        {"no encryption", 0, true, {"Device second doesn't support encryption"}},
        {"no key", 256, false, {"key_ptr != NULL", "Device second doesn't support encryption"}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        EKP_BENCH bench;
        // Three elements with the faulty one in the middle: the first file must survive, and the
        // missing third shows that the run ends at the second instead of skipping it.
        bench.element(bench.device("TK53A", 53, info_of(53, 256)), KEY_256, "first.ekp");
        PGMIO_DEVICE_INFO info = info_of(53, 256);
        info.aes_n_v_key_bits = c.v_key_bits;
        PGM_CHAIN_ELEMENT* second = bench.element(bench.device("TK53B", 53, info), c.with_key ? KEY_256 : "", "second.ekp");
        second->set_user_display_name("second");
        bench.element(bench.device("TK53C", 53, info_of(53, 256)), KEY_256, "third.ekp");
        msg_test_clear_messages();
        EXPECT_FALSE(bench.setup.generate_key_prog_file(FIO_PATH()));
        // Other kinds of message, such as the one about the first file being created, are left
        // out. Order and number count: a missing key gives two reports, a missing key size only
        // one.
        std::vector<std::string> reports;
        for (const MSG_TEST_RECORD& r : msg_test_get_messages())
            if (r.kind == MSG_TEST_INTERNAL_ERROR)
                reports.push_back(r.text);
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(bench.out.names(), std::vector<std::string>{"first.ekp"});
    }
}

// ---- Outside tools

TEST(PgmioCcfEkp, PythonZlibInflatesTheFileToTheCompiledByteCode)
{
    // Without the tool the test returns early and counts as passed.
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the file is not inflated by python"))
        return;
    EKP_BENCH bench;
    bench.setup.set_ekp_keep_text(true);
    bench.element(bench.device("TK45A", 45, info_of(45, 256)), KEY_256, "k.ekp");
    ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));
    const std::string inflated = bench.out.file("inflated.bin");
    // Python receives the EKP as its first argument and the output path as its second. The script
    // stands in double quotes for the shell, so its own strings use single quotes. An incomplete
    // or corrupt stream raises an exception, which gives a non-zero exit status and stops the
    // test.
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) +
                                " -c \"import sys, zlib; open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], "
                                "'rb').read()))\" " +
                                bench.out.file("k.ekp") + " " + inflated + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> code = compiled(bench.text("k.ekp"));
    EXPECT_EQ(ccf_ekp_read_text(inflated), std::string(code.begin(), code.end()));
}

TEST(PgmioCcfEkp, SvfFilesPassTheSvfPlayerDryRun)
{
    const std::string openocd = outside_tool_path(OUTSIDE_TOOL::OPENOCD);
    if (!outside_tool_installed(OUTSIDE_TOOL::OPENOCD, "the SVF files are not played"))
        return;
    EKP_BENCH bench;
    bench.setup.set_ekp_svf(true);
    bench.setup.set_ekp_key_secure(true);
    // Three families share one run, so one call yields all the files to play. The POF given to the
    // run is there for the third element; the first two have their keys and need nothing from it.
    PGMIO_DEVICE_INFO fuse = info_of(6, 128);
    fuse.aes_n_fuse_bits = 64;
    fuse.aes_fuse_bit_location = 10;
    bench.element(bench.device("TK45A", 45, info_of(45, 256)), KEY_256, "a.ekp");
    bench.element(bench.device("TK6A", 6, fuse), KEY_128, "b.ekp");
    // Needed before the run because the POF passes through the reader's integrity check, as in the
    // Quillstoke tests.
    cfg_set_on("PGM_INI_BOOLEAN_3");
    const ZUR_UROICE* quill = qx_device(bench, "TK61Q", 61, 128);
    bench.reader.script("/ekp/q.pof", {[] { return qx_image(QX_IMAGE_BYTES, QX_BACKUP); }, quill, "TK61Q", false, ""});
    bench.element(quill, KEY_128, "c.ekp");
    ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH("/ekp/q.pof")));
    for (const char* name : {"a.ekp.pgm.svf", "a.ekp.cfg.svf", "b.ekp.pgm.svf", "c.ekp.pgm.svf"})
    {
        SCOPED_TRACE(name);
        const std::string log = bench.out.file("openocd.log");
        // A dummy adapter and -nil let the player work through the file without hardware. The
        // instruction length of 10 has to match the SIR 10 commands. The log is overwritten for
        // each file.
        const std::string command = openocd +
                                    " -c \"adapter driver dummy\" -c \"transport select jtag\" -c \"jtag newtap chip tap "
                                    "-irlen 10\" -c init -c \"svf " +
                                    bench.out.file(name) + " -nil -ignore_error\" -c shutdown >" + log + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ccf_ekp_read_text(log);
        // The exit status alone is not enough, since -ignore_error lets the player carry on after
        // a failed command; the log is therefore searched for the player's own failure text.
        EXPECT_EQ(ccf_ekp_read_text(log).find("fail to run command"), std::string::npos) << ccf_ekp_read_text(log);
    }
}
