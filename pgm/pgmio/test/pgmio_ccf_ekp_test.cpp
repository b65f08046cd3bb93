/*
 * Generates key files through PGMIO_CCF::generate_key_prog_file and compares the results whole
 * with expected texts. EKP_BENCH supplies the setup, test devices and private folders; a test adds
 * a device and an element with a typed key, sets its switches, generates, and reads the files
 * back. The STAPL text, kept beside the EKP by set_ekp_keep_text, is the reference for the binary:
 * it is checked against a literal or a golden file, then compiled in memory, and the EKP must hold
 * that byte code, zlib-packed or plain. The switches have to be set before generating.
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
#include "zur_uroice_provider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{
// Key digits as they are typed in, one character per four key bits: 64 digits make 256 bits, and
// the 32 digits of the next key make 128. The byte values are uneven enough that a reversed or
// shifted key would show in the compared texts.
const char* const KEY_256 = "0123456789ABCDEFFEDCBA9876543210A5A5A5A55A5A5A5A00112233445566FF";
const char* const KEY_128 = "00112233445566778899AABBCCDDEEFF";

std::string read_text(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, which the byte-code comparisons need. A
    // file that cannot be opened gives an empty string and not an error, so a missing file shows
    // up as a failed comparison with a non-empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path)
{
    // Any failure of stat counts as "not there", and st is not read in that case.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

unsigned mode_of(const std::string& path)
{
    // Keeps only the nine permission bits. The result for a missing file, 0xFFFF, lies outside
    // that range (at most 0777), so it can never equal an expected mode such as 0600.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0xFFFFu;
}

// CRC-16/X.25 bit by bit, as a plain reference.
unsigned x25(const std::string& text)
{
    // The register starts at 0xFFFF and is inverted at the end; 0x8408 is the reflected
    // polynomial, which is why bits leave on the right. Only the low byte is changed by the text
    // and the shifts go right, so the wider unsigned never holds more than 16 bits. An empty text
    // gives 0xFFFF ^ 0xFFFF = 0.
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
std::string with_crc(const std::string& text)
{
    // The line takes 10 characters and a terminator, so 16 is enough. The CRC covers the text
    // before this line and not the line itself: "123456789" would get "CRC 906E;" added.
    char line[16];
    std::snprintf(line, sizeof line, "CRC %04X;\n", x25(text));
    return text + line;
}

// Looks for a message whose whole text is equal, not for a part of one, so callers must build the
// full wording including the path.
bool has_message(const std::string& text)
{
    for (const MSG_TEST_RECORD& r : msg_test_get_messages())
        if (r.text == text)
            return true;
    return false;
}

// A golden file that is missing reads as an empty string, so the comparison fails at the caller
// and not here.
std::string golden(const std::string& name)
{
    return read_text(std::string(PGMIO_TEST_SOURCE_DIR) + "/ekp_golden/" + name);
}


// A setup of one chain whose elements ask for key files; its output folder and the base
// library's temporary folder are private, creator notes are off.
struct EKP_BENCH
{
    // Members are destroyed from the last to the first, so the setup goes before the devices in
    // the world, and the folders go last. Keep the setup below the things its elements refer to.
    TEST_FOLDER out{"ekp_out_"};
    TEST_FOLDER tmp{"ekp_tmp_"};
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;
    PGMIO_CCF setup{FIO_PATH("out.pof"), "", nullptr, 1, 1};

    EKP_BENCH()
    {
        // Must happen before anything is generated: a test checks that this folder is empty
        // afterwards, which means something only if temporaries are made here.
        gen_test_set_temp_path(tmp.path());
        cfg_set_on("pgmio_test_skip_pof_creator_id");
    }
    ~EKP_BENCH()
    {
        // Runs while the world and its devices still exist, because the elements in the chain were
        // built on pointers to those devices. The temporary path is put back before the folder
        // behind it goes away.
        setup.clear_chain(0, 0);
        gen_test_set_temp_path("");
    }

    // Makes a device that a key file can be generated for. The info is copied into the description
    // first, so the caller's own object does not get the conversion switch. The JTAG info is
    // attached after the device has been added, since it needs the device itself; world.add hands
    // out a const pointer, hence the const_cast. The defaults give the IDCODE that SOLLAN_TEXT is
    // written with.
    const ZUR_UROICE* device(const std::string& name, int user_family, const PGMIO_DEVICE_INFO& info,
                             std::uint32_t idcode = 0x02A150DD, std::uint32_t mask = 0xFFFFFFFF)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = user_family;
        described.pcf = "NONE";
        described.info = info;
        described.info.skip_pof_bitstream_conversion = true;
        const ZUR_UROICE* device = world.add(described);
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device),
                                          new PGM_JTAG_INFO(10, idcode, mask, 1, 3, 0));
        return device;
    }
    // An element with the key typed in (none for an empty text) writing `name` in the folder.
    PGM_CHAIN_ELEMENT* element(const ZUR_UROICE* device, const std::string& digits, const std::string& name)
    {
        // Key positions count from 1, so digits[0] goes to position 1 and the last digit of a
        // 256-bit key to position 64. With no digits the loop does nothing and the element has no
        // typed key. The path and the generate switch are set before the element joins the chain
        // at (0, 0), the one that the destructor clears. The returned pointer lets a test go on
        // configuring the element.
        auto* e = new PGM_CHAIN_ELEMENT(device);
        for (unsigned i = 0; i < digits.size(); ++i)
            EXPECT_TRUE(e->set_key_char(PGM_AES_KEY_TYPE(0), i + 1, static_cast<unsigned char>(digits[i])));
        e->set_kpf_path(FIO_PATH(out.file(name)));
        e->set_generate_key_prog_file(true);
        EXPECT_TRUE(setup.add_chain_element(e, 0xFFFFFFFFu, 0, 0));
        return e;
    }
    // The STAPL text that the element's file compiles from: kept beside it.
    std::string text(const std::string& name) const { return read_text(out.file(name + ".jam")); }
};

// Gives both key-size fields the same number of bits, so a case needs only one size; the other
// fields keep their defaults until the test changes them.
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
    // A compile error is reported with the compiler's own message but does not stop the test, so a
    // caller then goes on with whatever bytes were produced.
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(text, &bytes, &message), 0) << message;
    return bytes;
}

std::vector<unsigned char> inflate(const std::string& zipped)
{
    // The buffer has a fixed size of 4 MiB (1 << 22 bytes); a longer result makes the call fail
    // instead of growing it. size goes in as the room available and comes back as the number of
    // bytes written, which is what the vector is cut to.
    std::vector<unsigned char> out(1u << 22);
    unsigned long size = out.size();
    EXPECT_EQ(zlib_uncompress(out.data(), &size, zipped.data(), zipped.size()), ZLIB_OK);
    out.resize(size);
    return out;
}

// Expected text without its CRC line, for KEY_256 and IDCODE 02A150DD; a test with another IDCODE
// patches it and then adds the CRC. The CHECKSUM note is the sum of the 32 key bytes: 3672, or
// 0xE58. The program checks the IDCODE before it scans the key, so a wrong device leaves with exit
// code 2 and never gets the key. A failed status check sets code 9 and jumps to
// CONFIGURE_KEY_DONE, which still scans the closing instruction.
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

// The same key configuration as a flat list of scans, without the branches of the STAPL text.
// Waits become clock counts: 100 microseconds at 100000 Hz are 10 TCK. It differs from the text in
// places, so one can't be derived from the other line by line: instruction 029 is absent, the
// status is read a second time after 0E5, and its mask is 1 where the text uses D.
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
    // The function only advances the register. The caller supplies the start value 0xFFFF and does
    // the final inversion, as here. The second check ties the reference x25() to the same known
    // value, so that with_crc can be relied on further down.
    unsigned short crc = 0xFFFF;
    pgmio_jam_crc_update(&crc, "123456789", 9);
    EXPECT_EQ(crc ^ 0xFFFFu, 0x906Eu);
    EXPECT_EQ(x25("123456789"), 0x906Eu);
}

// ---- Whole files

TEST(PgmioCcfEkp, SollanFileIsTheVolatileProgramWithItsCrcAndCompressedByteCode)
{
    // The top nibble of this IDCODE is F and the mask given is full, so the expected files show
    // what the generator does to the mask by itself.
    EKP_BENCH bench;
    bench.setup.set_ekp_keep_text(true);
    bench.setup.set_ekp_svf(true);
    PGMIO_DEVICE_INFO info = info_of(53, 256);
    bench.element(bench.device("TK53A", 53, info, 0xF2A150DD, 0xFFFFFFFF), KEY_256, "k53.ekp");
    // Drops what the preparation may have reported, so the message checks at the end see only what
    // came from generating.
    msg_test_clear_messages();
    ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));

    const std::string text = bench.text("k53.ekp");
    // The IDCODE compare takes the first IDCODE as given ("F2A150DD"), its mask with the top
    // nibble cleared.
    std::string expected = SOLLAN_TEXT;
    // The prefix COMPARE keeps the search on the IDCODE check. The CRC is added only after the
    // replacement, because it covers the changed digits too.
    const std::string id = "COMPARE $02A150DD";
    expected.replace(expected.find(id), id.size(), "COMPARE $F2A150DD");
    EXPECT_EQ(text, with_crc(expected));
    std::string svf = SOLLAN_SVF;
    // 14 is the length of "TDO (02A150DD)"; the replacement is equally long, so the rest of the
    // line stays as it is.
    svf.replace(svf.find("TDO (02A150DD)"), 14, "TDO (F2A150DD)");
    EXPECT_EQ(read_text(bench.out.file("k53.ekp.cfg.svf")), svf);
    EXPECT_FALSE(exists(bench.out.file("k53.ekp.pgm.svf")));

    // The EKP is the zlib stream of the text's byte code.
    EXPECT_EQ(inflate(read_text(bench.out.file("k53.ekp"))), compiled(text));
    // The text and the SVF file spell out the key, so only the owner may read or write any of the
    // three.
    for (const char* name : {"k53.ekp", "k53.ekp.jam", "k53.ekp.cfg.svf"})
    {
        SCOPED_TRACE(name);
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
    // Undoes the switch that the bench's constructor turned on, so it has to come after the bench
    // is made.
    cfg_set_on("pgmio_test_skip_pof_creator_id", false);
    bench.setup.set_ekp_keep_text(true);
    bench.element(bench.device("TK53A", 53, info_of(53, 256)), KEY_256, "k.ekp");
    ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));
    const std::string text = bench.text("k.ekp");
    // rfind with position 0 can match only at the very start, which makes this a prefix check: the
    // version note comes first and the creator note follows directly.
    EXPECT_EQ(text.rfind("NOTE \"STAPL_VERSION\" \"JESD71\";\nNOTE \"CREATOR\" \"", 0), 0u) << text;
    EXPECT_NE(text.find("\nNOTE \"COPYRIGHT\" \""), std::string::npos);
    // The leading quote and semicolon belong to the note before, so the device note must follow
    // another note with no blank line between them.
    EXPECT_NE(text.find("\";\nNOTE \"DEVICE\" \"TK53A\";\n"), std::string::npos);
    EXPECT_EQ(compiled(text).empty(), false);
}

namespace
{
// One row of the table below. The first field is also the stem of the golden files: what + ".jam"
// for the text and what + suffix for an SVF file. The user family goes to the device and the EKP
// family to its info; they may differ, as 8 and 55 do in the last row. The key must have key_bits
// / 4 digits.
struct GOLDEN_CASE
{
    const char* what;
    const char* device;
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
        // A new bench for each row gives empty folders, so the list of file names below holds
        // nothing from the row before.
        EKP_BENCH bench;
        bench.setup.set_ekp_keep_text(true);
        bench.setup.set_ekp_svf(true);
        bench.setup.set_ekp_uncompressed(true);
        bench.setup.set_ekp_key_secure(c.key_secure);
        PGMIO_DEVICE_INFO info = info_of(c.ekp_family, c.key_bits);
        // Set for all rows, though only the row with fuse data is described as using them.
        info.aes_n_fuse_bits = 64;
        info.aes_fuse_bit_location = 10;
        bench.element(bench.device(c.device, c.user_family, info), c.key, "k.ekp");
        msg_test_clear_messages();
        ASSERT_TRUE(bench.setup.generate_key_prog_file(FIO_PATH()));
        const std::string text = bench.text("k.ekp");
        // The golden file is compared whole, so it must contain its own CRC line; nothing is added
        // here as with_crc does.
        EXPECT_EQ(text, golden(std::string(c.what) + ".jam"));
        // Uncompressed: the file is the byte code itself.
        const std::vector<unsigned char> code = compiled(text);
        // Built from a pair of iterators and not from a C string, so zero bytes in the code don't
        // cut it short.
        EXPECT_EQ(read_text(bench.out.file("k.ekp")), std::string(code.begin(), code.end()));
        std::vector<std::string> names = {"k.ekp", "k.ekp.jam"};
        for (const std::string& suffix : c.svf)
        {
            EXPECT_EQ(read_text(bench.out.file("k.ekp" + suffix)), golden(std::string(c.what) + suffix));
            EXPECT_EQ(mode_of(bench.out.file("k.ekp" + suffix)), 0600u);
            names.push_back("k.ekp" + suffix);
        }
        // The rows name .pgm.svf before .cfg.svf and .jam is put in first, while the folder's list
        // is expected in sorted order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(bench.out.names(), names);
        // Checks both directions: the tamper message must appear when key-secure is asked for and
        // must be absent when it is not.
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
    // 128 bits, matching the 16 bytes of the swizzled IV filled in below.
    info.n_iv_bits = 128;
    // Described by hand because bench.device() has no way to set fbgen; the JTAG info is then
    // attached in the same way as there.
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
    // 0x08 has only bit 3 set, the 3 given to the PR-enable field above. The assertion on
    // is_pr_image() stops the test early if the image is not taken as a partial reconfiguration
    // image.
    image->set_option_reg(0x08ul);
    element->set_bitfield(image);
    element->set_decrypt_pr_bitstream(true);
    element->set_es_pof(false);
    bench.setup.set_ekp_key_secure(true);
    ASSERT_TRUE(element->is_pr_image());
    {
        // Fixes the two parts of the IV that the golden text depends on, and so must come before
        // initialize_iv(). They appear as the last eight digits of INIT_IV: 5678 from the high
        // word, then 1234 from the low word.
        cfg_set_on("PGMIO_REGTEST");
        cfg_set_value("PGMIO_FIXED_LDWLW_ICV", "0x1234");
        cfg_set_value("PGMIO_FIXED_LDWHW_ICV", "0x5678");
        element->initialize_iv();
    }
    // Sixteen different bytes, 01, 11, 21 up to F1, so that any change of order shows. The text
    // prints them from the last to the first and so begins with F1E1.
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
    EXPECT_EQ(read_text(bench.out.file("k.ekp.cfg.svf")), golden("wolmerkv_pr.cfg.svf"));
    EXPECT_EQ(read_text(bench.out.file("k.ekp.pgm.svf")), golden("wolmerkv_pr.pgm.svf"));
}
