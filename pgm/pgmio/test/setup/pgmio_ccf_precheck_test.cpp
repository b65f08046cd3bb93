/*
 * Drives the checks a programming-file setup runs before any output is made, and pins the return
 * code and user message of each refusal. Most cases are table rows: a row's function alters a
 * fresh CTX, then run calls one check on the context's setup and compares code and messages. Every
 * CTX starts from the same accepted defaults (a POF output, one page, one chain, target TKASC,
 * scheme 7), so a row states only what it changes. The checks also write into the options and into
 * keyed elements, which the code after some tables reads back. Configuration flags and recorded
 * messages are shared by the whole process, so they are reloaded or cleared around the checks that
 * depend on them.
 */
#include "pgmio_ccf.h"

#include "cfg.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "zur_uroice_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
// Goes in as the position argument of add_chain_element. Rows that add twice to one chain and page
// count on getting a chain of two elements from it.
constexpr unsigned CCF_PRECHECK_CUR = 0xFFFFFFFFu;
// Scheme masks hold one bit per scheme number, so bit 7 set means scheme 7 is supported. This
// value supports every scheme from 0 to 31.
constexpr std::uint32_t ALL = 0xFFFFFFFFu;

// The key-leak test searches messages for the first five bytes of this array written in
// hexadecimal, so changing them means changing that search string too.
unsigned char key_a[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
// Shares no byte value with key_a, so a comparison fails if the two keys are swapped or one is
// copied over the other.
unsigned char key_b[32] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB,
                           0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
                           0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0};

// A small world of devices and one setup over its own file options; rows build on it.
struct CTX
{
    // Member order matters: members are destroyed in reverse, so the setup goes before the options
    // it points to, and the devices that the chain elements refer to go last.
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> ccf;
    const ZUR_UROICE* fpga;      // family 7, every scheme, serial flash loader
    const ZUR_UROICE* narrow;    // family 7, 1-bit passive serial only
    const ZUR_UROICE* asc;       // serial configuration device of 256 Mbit
    const ZUR_UROICE* cfi;       // CFI flash of 64 KiB
    const ZUR_UROICE* zpd2;      // ZPD2
    const ZUR_UROICE* zpd32;     // enhanced configuration device, blocks at 0x10000 and 0x20000
    const ZUR_UROICE* internal;  // internal configuration, schemes 14, 15 and 19
    // Kept because the cascaded-device row has to replace the serial device's flags after the
    // context is built.
    PGMIO_PCF_FILE_INFO* asc_record;

    CTX()
    {
        CHAIN_TEST_DEVICE f;
        f.name = "TKFPGA";
        f.user_family = 7;
        f.info.support_asc = true;
        f.info.support_remote_local_update = true;
        fpga = world.add(f);
        // The second argument is a size in bits and the third a scheme mask.
        world.give(fpga, 64, ALL);
        narrow = world.add("TKNARROW", 7);
        world.give(narrow, 64, 1);
        asc = world.add(device_description("TKASC", 10, 100));
        // 0x10000000 bits are 256 Mbit, or 32 MiB. Mask 0x80 has only bit 7 set, which matches the
        // default scheme chosen at the end of this constructor.
        asc_record = world.give(asc, 0x10000000u, 0x80);
        // Mask 0x41 sets bits 0 and 6, so this flash takes schemes 0 and 6 but not the default 7.
        // Rows that target it and expect success pick another scheme first.
        cfi = device("TKCFI", 34, 362, 8 * 0x10000, 0x41);
        zpd2 = device("TKZPD2", 9, 294, 1 << 20, 1);
        zpd32 = world.add(device_description("TKZPD32", 58, 674));
        const std::uint32_t blocks[] = {0x10000, 0x20000};
        // The two block addresses are the page starts the enhanced-device rows are measured
        // against, and 0x2000 is the address just past the option area.
        PGMIO_BRANNOW_CONSTANTS constants(0x2000, 0x3FFFFF, 2, blocks, 0);
        std::vector<PGMIO_BRANNOW_CONSTANTS*> list = {&constants};
        world.give(zpd32, 1 << 20, 0x41)->set_brannow_constants(&list);
        internal = device("TKQS", 61, 700, 1 << 16, (1u << 14) | (1u << 15) | (1u << 19));
        // The setup keeps a pointer to options, so later calls to scheme() and to the option
        // setters are seen by the checks without rebuilding it.
        ccf = std::make_unique<PGMIO_CCF>(FIO_PATH("/tmp/out/design.pof"), "TKASC", &options, 1, 1);
        options.set_mode(PGMIO_CONFIG_SCHEME(7));
    }
    // Leaves the info part at its defaults. A device that must offer active serial sets
    // info.support_asc itself, as the constructor does for TKFPGA.
    static CHAIN_TEST_DEVICE device_description(const std::string& name, int family, int die)
    {
        CHAIN_TEST_DEVICE d;
        d.name = name;
        d.user_family = family;
        d.die = die;
        return d;
    }
    // The setup leaves elements that carry a key to their owner: the context deletes them.
    ~CTX()
    {
        // The chains can be reached only through the setup, so the keyed elements are gathered
        // while it still exists. Elements without a key are left out because the setup deletes
        // those itself, and deleting them here would free them twice.
        std::vector<PGM_CHAIN_ELEMENT*> keyed;
        for (unsigned page = 0; page < ccf->get_n_pages(); ++page)
            for (unsigned chain = 0; chain < ccf->get_width(); ++chain)
                for (PGM_CHAIN_ELEMENT* e : ccf->get_device_chain(chain, page))
                    if (e->encrypt_bitstream())
                        keyed.push_back(e);
        // The setup goes first, so it never holds pointers to elements that are already deleted.
        ccf.reset();
        for (PGM_CHAIN_ELEMENT* e : keyed)
            delete e;
    }
    // A copy would carry device pointers into the other context's world, and a setup is tied to
    // the options of the context that made it.
    CTX(const CTX&) = delete;
    CTX& operator=(const CTX&) = delete;
    // Registers a device and gives it its size in bits and its scheme mask in one step. For
    // example, bits 64 with mask 1u << 6 makes a device that knows scheme 6 alone.
    const ZUR_UROICE* device(const std::string& name, int family, int die, std::uint32_t bits, std::uint32_t mask)
    {
        const ZUR_UROICE* made = world.add(device_description(name, family, die));
        world.give(made, bits, mask);
        return made;
    }
    void output(const std::string& path) { ccf->set_output_file(FIO_PATH(path)); }
    void target(const std::string& name) { ccf->set_device(name); }
    void scheme(int s) { options.set_mode(PGMIO_CONFIG_SCHEME(s)); }
    // Appends an element with a 64-bit image and returns it, so a row can still set keys,
    // compression or update flags on the element already in the chain. The page comes before the
    // chain here, while add_chain_element takes them the other way round. prog_mode is the scheme
    // stored in the image, separate from the setup's scheme set by scheme().
    PGM_CHAIN_ELEMENT* add(const ZUR_UROICE* device, unsigned page = 0, unsigned chain = 0,
                           const std::string& path = "/tmp/in/a.sof", int prog_mode = 0)
    {
        auto* e = new PGM_CHAIN_ELEMENT(device);
        e->set_path(FIO_PATH(path));
        auto* image = new PGMIO_BITFIELD("t", 64);
        image->set_prog_mode(PGMIO_CONFIG_SCHEME(prog_mode));
        e->set_bitfield(image);
        EXPECT_TRUE(ccf->add_chain_element(e, CCF_PRECHECK_CUR, chain, page));
        return e;
    }
};

// One case of a table: build alters a default context, and the other fields say what the check
// must then return and report.
struct ROW
{
    const char* what;
    std::function<void(CTX&)> build;
    unsigned code;
    // With id 0 only this kind has to be silent; messages of other kinds do not fail the row.
    MSG_TEST_KIND kind;
    unsigned id;  // 0: no user message of that kind at all
};

// Each row gets its own context, so nothing a row changes in devices, options or chains reaches
// the next one. A message must appear exactly once, so a doubled report fails as well as a missing
// one.
void run(const ROW& row, const std::function<unsigned(PGMIO_CCF&)>& check)
{
    SCOPED_TRACE(row.what);
    CTX ctx;
    row.build(ctx);
    // Building the row may already report something, so the count starts only here.
    msg_test_clear_messages();
    EXPECT_EQ(check(*ctx.ccf), row.code);
    if (row.id != 0)
        EXPECT_EQ(msg_test_count(row.kind, row.id), 1u);
    else
        EXPECT_EQ(msg_test_count(row.kind), 0u);
    // The expectations above do not leave the function on failure, so the configuration is
    // restored for the next row either way.
    cfg_reload();
}

// A plain function with the signature run expects, shared by the tables that exercise the whole
// list of checks.
unsigned list_check(PGMIO_CCF& ccf) { return ccf.precheck_list(); }
} // namespace

TEST(PgmioCcfPrecheck, OutputNamesAndSetupRules)
{
    const ROW rows[] = {
        {"three-character name", [](CTX& c) { c.output("/tmp/out/a.b"); }, 5, MSG_TEST_PROMPT, 210019},
        {"parse error, also in the compilation flow",
         [](CTX& c) {
             // Both flags are set to show that the compilation flow does not silence the parse
             // error.
             c.ccf->set_parse_error(true);
             c.ccf->set_compiler_flow(true);
         },
         10, MSG_TEST_PROMPT, 210061},
        {"packed file without an inner kind", [](CTX& c) { c.output("/tmp/out/design.ppb"); }, 10, MSG_TEST_PROMPT,
         210061},
        {"packed POF of an unknown device",
         [](CTX& c) {
             c.output("/tmp/out/design.pof.ppb");
             c.target("NOSUCH");
             // The scheme decides which message an unknown device gets: 210009 in scheme 0, but
             // 20643 in the default scheme 7.
             c.scheme(0);
         },
         1, MSG_TEST_ERROR, 210009},
        {"inner kind compared as written", [](CTX& c) { c.output("/tmp/out/design.POF.ppb"); }, 0, MSG_TEST_PROMPT, 0},
        {"scheme read from a setup past the table",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             // No input is added, yet the answer is code 9 and not the 7 of a raw binary without
             // input, so the scheme is judged first.
             c.scheme(30);
         },
         9, MSG_TEST_PROMPT, 16051},
        {"active serial x4 with a cascaded chain on page 1",
         [](CTX& c) {
             c.ccf->set_n_pages(2);
             c.scheme(13);
             // Page 0 holds a single device and only page 1 is cascaded, so a check that looked at
             // the first page alone would miss it.
             c.add(c.fpga, 0);
             c.add(c.fpga, 1);
             c.add(c.fpga, 1);
         },
         12, MSG_TEST_PROMPT, 210124},
        {"HPS I/O file of two pages",
         [](CTX& c) {
             c.output("/tmp/out/design.hiof");
             c.ccf->set_n_pages(2);
         },
         14, MSG_TEST_ERROR, 11875},
        {"raw binary of two pages",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             // This row has no input either, so code 2 shows that the page count is judged before
             // the missing input.
             c.ccf->set_n_pages(2);
         },
         2, MSG_TEST_PROMPT, 210013},
        {"raw binary in 4-bit passive serial",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             c.scheme(2);
         },
         9, MSG_TEST_PROMPT, 210024},
        {"raw binary without input", [](CTX& c) { c.output("/tmp/out/design.rbf"); }, 7, MSG_TEST_PROMPT, 210020},
        {"fault injection with compression",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             c.ccf->set_create_fif_file(true);
             c.add(c.fpga);
             c.ccf->set_compress_bitstream(0, 0, 0);
         },
         17, MSG_TEST_PROMPT, 17949},
        {"HEX of POF for a serial configuration device",
         [](CTX& c) {
             c.output("/tmp/out/design.hexout");
             c.ccf->set_pof_hex(true);
             // The element is the configuration device itself with a POF as its path. The next row
             // puts an FPGA in its place and is refused with code 2.
             c.add(c.asc, 0, 0, "/tmp/in/a.pof");
         },
         0, MSG_TEST_PROMPT, 0},
        {"HEX of POF for an FPGA",
         [](CTX& c) {
             c.output("/tmp/out/design.hexout");
             c.ccf->set_pof_hex(true);
             c.add(c.fpga);
         },
         2, MSG_TEST_PROMPT, 210037},
        {"raw programming data of an FPGA",
         [](CTX& c) {
             c.output("/tmp/out/design.rpd");
             c.add(c.fpga);
         },
         2, MSG_TEST_PROMPT, 210065},
        {"raw programming data of two files",
         [](CTX& c) {
             c.output("/tmp/out/design.rpd");
             c.add(c.asc, 0, 0, "/tmp/in/a.pof");
             // The second file on the same chain brings code 7, and id 0 requires that no prompt
             // goes with it.
             c.add(c.asc, 0, 0, "/tmp/in/b.pof");
         },
         7, MSG_TEST_PROMPT, 0},
        {"raw programming data from a raw binary input",
         [](CTX& c) {
             c.output("/tmp/out/design.rpd");
             // The kind of input is read from the path: the device is the same as in the POF rows
             // and only the extension differs.
             c.add(c.asc, 0, 0, "/tmp/in/a.rbf");
         },
         9, MSG_TEST_PROMPT, 210028},
    };
    for (const ROW& row : rows)
        run(row, list_check);

    // Besides its return value, the check records the kind of output in the options. A HEX made
    // from a POF for a serial configuration device sets the serial flag and leaves the CFI one
    // clear.
    CTX ctx;
    ctx.output("/tmp/out/design.hexout");
    ctx.ccf->set_pof_hex(true);
    ctx.add(ctx.asc, 0, 0, "/tmp/in/a.pof");
    EXPECT_EQ(ctx.ccf->precheck_list(), 0u);
    EXPECT_TRUE(ctx.options.create_hexpof_file());
    EXPECT_TRUE(ctx.options.create_asc_hex());
    EXPECT_FALSE(ctx.options.create_cfi_hex());
    ctx.output("/tmp/out/design.pof.ppb");
    // The return code is not looked at here. The point is that a packed name sets two flags, one
    // for the packing and one for the kind inside it.
    ctx.ccf->precheck_list();
    EXPECT_TRUE(ctx.options.create_ppb_file());
    EXPECT_TRUE(ctx.options.create_pof_file());
}

TEST(PgmioCcfPrecheck, DevicesAgainstTheScheme)
{
    const ROW rows[] = {
        {"device without constant records",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             // Made outside the catalogue world: it has no constant sets.
             static std::unique_ptr<ZUR_UROICE> bare(ZUR_UROICE_FACTORY::create_device(
                 "TKBARE", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(7), DEV_FAMILY_ENUM(7), DEV_PKG_ENUM(0), 0, "bare",
                 "bare", false, false, false, true, false, new PGMIO_DEVICE_INFO(), 0, 0, 0, 0, 0));
             // The element refers to the device until the context is torn down, long after this
             // function has returned, which is why the device is static. It is added by hand, with
             // no image attached.
             auto* e = new PGM_CHAIN_ELEMENT(bare.get());
             e->set_path(FIO_PATH("/tmp/in/a.sof"));
             c.ccf->add_chain_element(e, CCF_PRECHECK_CUR, 0, 0);
         },
         9, MSG_TEST_PROMPT, 16051},
        {"device that lacks the scheme",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             // The mask of this device is 1, so bit 7 for the default scheme is clear.
             c.add(c.narrow);
         },
         9, MSG_TEST_PROMPT, 16051},
        {"the same as a tabular-text ICD data file",
         [](CTX& c) {
             // Device and scheme are those of the row above; the output kind alone turns code 9
             // into 0.
             c.output("/tmp/out/design.dat");
             c.add(c.narrow);
         },
         0, MSG_TEST_PROMPT, 0},
        {"active-parallel master of another family",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             c.scheme(8);
             // The mask of this device includes scheme 8, so it is the family that is refused: the
             // accepted masters in the next rows are of family 14.
             c.add(c.fpga);
         },
         9, MSG_TEST_PROMPT, 16051},
        {"second device of an active-parallel chain held to fast passive parallel",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             c.scheme(8);
             c.add(c.device("TKMASTER", 14, 1, 64, 1u << 8));
             c.target("TKCFI");
             // This device supports scheme 6 and not 8, and the row still passes. Only the first
             // device of the chain has to support the active-parallel scheme itself.
             c.add(c.device("TKFPPONLY", 7, 1, 64, 1u << 6));
         },
         0, MSG_TEST_PROMPT, 0},
        {"active-parallel master with a configuration device past 32 MiB",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             c.scheme(8);
             c.add(c.device("TKMASTER", 14, 1, 64, 1u << 8));
             // 0x10000008 bits are 32 MiB plus one byte, the smallest whole-byte step over the
             // limit. It brings a warning while the code stays 0.
             c.device("TKHUGE", 34, 362, 0x10000008u, ALL);
             c.target("TKHUGE");
         },
         0, MSG_TEST_WARNING, 210104},
        {"key 1 missing on a two-key device",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             // Only key 0 is set. The refusal is silent, since id 0 demands that no prompt
             // appears.
             c.add(c.fpga)->set_key_for_pr(key_a, PGM_AES_KEY_TYPE(0));
         },
         9, MSG_TEST_PROMPT, 0},
        {"encryption with compression on a family-44 device",
         [](CTX& c) {
             c.output("/tmp/out/design.rbf");
             PGM_CHAIN_ELEMENT* e = c.add(c.device("TKJM", 44, 1, 64, ALL));
             e->set_key_for_pr(key_a, PGM_AES_KEY_TYPE(0));
             e->set_compress_bitstream(true);
         },
         18, MSG_TEST_ERROR, 18151},
    };
    for (const ROW& row : rows)
        run(row, list_check);
}

TEST(PgmioCcfPrecheck, TwoKeysEndUpInTheFirstKeysOwnBuffer)
{
    CTX ctx;
    ctx.output("/tmp/out/design.rbf");
    PGM_CHAIN_ELEMENT* e = ctx.add(ctx.fpga);
    e->set_key_for_pr(key_a, PGM_AES_KEY_TYPE(0));
    e->set_key_for_pr(key_b, PGM_AES_KEY_TYPE(1));
    ASSERT_EQ(e->get_n_keys(), 2u);
    // The comparisons below read n bytes from each 32-byte array, so the device's key length must
    // not exceed 256 bits.
    const unsigned n = e->get_n_key_bits() / 8;
    EXPECT_EQ(ctx.ccf->precheck_list(), 0u);
    // After the check, key 0's buffer holds both keys back to back. With 32-byte keys, bytes 0 to
    // 31 are key_a and bytes 32 to 63 are key_b.
    const unsigned char* key0 = e->get_key(PGM_AES_KEY_TYPE(0));
    EXPECT_EQ(std::memcmp(key0, key_a, n), 0);
    EXPECT_EQ(std::memcmp(key0 + n, key_b, n), 0);
    // Key material must not show up in any recorded text; the pattern is the start of key_a in
    // hexadecimal.
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        EXPECT_EQ(record.text.find("0102030405"), std::string::npos) << record.text;
}

TEST(PgmioCcfPrecheck, InternalConfigurationPages)
{
    struct PAGE_ROW
    {
        const char* what;
        std::vector<std::pair<std::string, unsigned>> pages;  // user name, page flags
        unsigned code;
        unsigned id;
    };
    // Flags 1 and 2 mean page number 0 on the first page and number 1 on the second. Empty names
    // may repeat, as the good row shows, while two pages both named x are refused.
    const PAGE_ROW rows[] = {{"good", {{"", 1}, {"", 2}}, 0, 0},
                             {"wrong flags", {{"", 1}, {"", 1}}, 8, 16053},
                             {"first page named Page_1", {{"Page_1", 1}}, 8, 16054},
                             {"two pages named alike", {{"x", 1}, {"x", 2}}, 8, 16054}};
    for (const PAGE_ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        CTX ctx;
        ctx.ccf->set_n_pages(static_cast<unsigned>(row.pages.size()));
        for (unsigned i = 0; i < row.pages.size(); ++i)
        {
            ctx.ccf->set_page_user_name(row.pages[i].first, i);
            // Turns the flags into calls, one for each set bit: flags 2 on page i become
            // set_page_number(1, i). The number comes first and the page index second.
            for (unsigned b = 0; b < 9; ++b)
                if ((row.pages[i].second >> b) & 1u)
                    ctx.ccf->set_page_number(b, i);
        }
        msg_test_clear_messages();
        EXPECT_EQ(ctx.ccf->precheck_internal_configuration_page(), row.code);
        // Two counts are needed: the first rejects extra prompts of any id, the second confirms
        // that the one prompt is the expected one.
        EXPECT_EQ(msg_test_count(MSG_TEST_PROMPT), row.id != 0 ? 1u : 0u);
        EXPECT_EQ(msg_test_count(MSG_TEST_PROMPT, row.id), row.id != 0 ? 1u : 0u);
    }
    // A second-page UFM source needs two pages; a file source needs a readable file.
    CTX ctx;
    ctx.ccf->set_page_number(0, 0);
    DSET_QX_DEV_OPTIONS_INFO option;
    // The check writes its correction into this caller-owned structure. With one page, source 1
    // cannot be met, so it is set back to 0 with a warning and the check still succeeds.
    option.m_ufm_source = 1;
    ctx.ccf->set_internal_configuration_option(&option);
    EXPECT_EQ(ctx.ccf->precheck_internal_configuration_page(), 0u);
    EXPECT_EQ(option.m_ufm_source, 0u);
    // The setup still points at the same structure, so the new source and path take effect without
    // setting the option again.
    option.m_ufm_source = 2;
    option.m_ufm_filepath = "/tmp/no/such/ufm.dat";
    EXPECT_EQ(ctx.ccf->precheck_internal_configuration_page(), 0u);
    EXPECT_EQ(option.m_ufm_source, 0u);
    EXPECT_TRUE(option.m_ufm_filepath.empty());
    // Messages are not cleared between the two calls, so the count of 2 is one warning from each.
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 16066), 2u);
}

TEST(PgmioCcfPrecheck, InternalConfigurationChains)
{
    // An image of scheme 19 must carry the remote update flag and one of scheme 15 must not. The
    // helper keeps flag and scheme in step, so a row fails only for the reason it names.
    auto two_pages = [](CTX& c, int mode1, int mode2) {
        c.ccf->set_n_pages(2);
        c.add(c.internal, 0, 0, "/tmp/in/a.sof", mode1)->get_bitfield()->set_remote_update(mode1 == 19);
        c.add(c.internal, 1, 0, "/tmp/in/b.sof", mode2)->get_bitfield()->set_remote_update(mode2 == 19);
    };
    const ROW rows[] = {
        {"single image", [](CTX& c) { c.add(c.internal, 0, 0, "/tmp/in/a.sof", 15); }, 0, MSG_TEST_PROMPT, 0},
        {"empty page", [](CTX&) {}, 6, MSG_TEST_PROMPT, 210046},
        {"cascaded chain",
         [](CTX& c) {
             c.add(c.internal, 0, 0, "/tmp/in/a.sof", 15);
             c.add(c.internal, 0, 0, "/tmp/in/b.sof", 15);
         },
         12, MSG_TEST_PROMPT, 210124},
        {"dual image with one page",
         [](CTX& c) { c.add(c.internal, 0, 0, "/tmp/in/a.sof", 19)->get_bitfield()->set_remote_update(true); }, 7,
         MSG_TEST_PROMPT, 16049},
        {"dual image without its update flag", [](CTX& c) { c.add(c.internal, 0, 0, "/tmp/in/a.sof", 19); }, 9,
         MSG_TEST_PROMPT, 210045},
        {"update flag in a single image",
         [](CTX& c) { c.add(c.internal, 0, 0, "/tmp/in/a.sof", 15)->get_bitfield()->set_remote_update(true); }, 9,
         MSG_TEST_PROMPT, 16048},
        {"image scheme past the scheme table", [](CTX& c) { c.add(c.internal, 0, 0, "/tmp/in/a.sof", 40); }, 9,
         MSG_TEST_PROMPT, 16051},
        {"second page after a single image", [two_pages](CTX& c) { two_pages(c, 15, 19); }, 9, MSG_TEST_PROMPT,
         16046},
        {"dual image on two pages", [two_pages](CTX& c) { two_pages(c, 19, 19); }, 0, MSG_TEST_PROMPT, 0},
        {"dual image keys that differ in byte 3",
         [two_pages](CTX& c) {
             two_pages(c, 19, 19);
             unsigned char other[32];
             std::memcpy(other, key_a, sizeof(other));
             // Byte 3 goes from 0x04 to 0x44 and all others stay equal. The row before shows that
             // the same two pages pass without keys, so this one bit causes code 16.
             other[3] ^= 0x40;
             c.ccf->get_device_chain(0, 0).front()->set_key_for_pr(key_a, PGM_AES_KEY_TYPE(0));
             // get_device_chain takes the chain first and the page second, so this is chain 0 of
             // page 1.
             c.ccf->get_device_chain(0, 1).front()->set_key_for_pr(other, PGM_AES_KEY_TYPE(0));
         },
         16, MSG_TEST_PROMPT, 16258},
        {"key 1 alone on page 0",
         [](CTX& c) {
             c.add(c.internal, 0, 0, "/tmp/in/a.sof", 15)->set_key_for_pr(key_a, PGM_AES_KEY_TYPE(1));
         },
         9, MSG_TEST_PROMPT, 16051},
    };
    // The chain check is called directly, so the rules for output name and target do not answer
    // before it.
    for (const ROW& row : rows)
        run(row, [](PGMIO_CCF& ccf) { return ccf.precheck_internal_configuration_chain(false); });

    CTX ctx;
    ctx.add(ctx.internal, 0, 0, "/tmp/in/a.sof", 15);
    ctx.output("/tmp/out/design.pof");
    // A setup in scheme 15 comes out in mode 14, and the configuration device becomes the FPGA
    // itself, TKQS, although the target given was TKASC.
    ctx.scheme(15);
    EXPECT_EQ(ctx.ccf->precheck_list(), 0u);
    EXPECT_EQ(static_cast<int>(ctx.options.get_mode()), 14);
    EXPECT_EQ(ctx.options.get_configuration_eprom(), "TKQS");
}

TEST(PgmioCcfPrecheck, ConfigurationDeviceResolution)
{
    const ROW rows[] = {
        {"unknown serial device", [](CTX& c) { c.target("NOSUCH"); }, 1, MSG_TEST_ERROR, 20643},
        {"unknown device in passive serial",
         [](CTX& c) {
             c.target("NOSUCH");
             c.scheme(0);
         },
         1, MSG_TEST_ERROR, 210009},
        {"discontinued device",
         [](CTX& c) {
             // The device is registered before it is targeted, so it is found; the refusal is for
             // being discontinued and not for being unknown.
             c.device("TKZPD8", 58, 672, 1 << 20, ALL);
             c.target("TKZPD8");
         },
         1, MSG_TEST_PROMPT, 210125},
        {"scheme the device cannot use",
         [](CTX& c) {
             c.target("TKCFI");
             c.add(c.fpga);
         },
         9, MSG_TEST_PROMPT, 210023},
        {"the same in the compilation flow",
         [](CTX& c) {
             c.target("TKCFI");
             c.ccf->set_compiler_flow(true);
             // In the compilation flow the same mismatch keeps code 9 but is reported as an error
             // with another id, not as a prompt.
             c.options.set_create_pof_file(true);
             c.add(c.fpga);
         },
         9, MSG_TEST_ERROR, 210027},
        {"passive parallel x8 on a device with fast passive parallel only",
         [](CTX& c) {
             c.device("TKODD", 58, 500, 1 << 20, 1u << 6);
             c.target("TKODD");
             c.scheme(10);
         },
         1, MSG_TEST_PROMPT, 0},
        {"serial configuration device outside both ranges",
         [](CTX& c) {
             // The mask allows every scheme and the family is that of TKASC, so neither of these
             // explains the refusal.
             c.device("TKZPDS8", 10, 98, 1 << 20, ALL);
             c.target("TKZPDS8");
         },
         1, MSG_TEST_ERROR, 210009},
        {"update image without its old POF",
         [](CTX& c) {
             c.ccf->set_apnd_remote_update(true);
             c.ccf->set_n_pages(2);
         },
         6, MSG_TEST_PROMPT, 210046},
    };
    for (const ROW& row : rows)
        run(row, list_check);

    // Regression mode lets a discontinued device through to its device check.
    CTX ctx;
    ctx.device("TKZPD8", 58, 672, 1 << 20, ALL);
    ctx.target("TKZPD8");
    // This flag belongs to the whole process, so the cfg_reload at the end of the test has to undo
    // it for later tests.
    cfg_set_on("pgmio_regtest", true);
    ctx.add(ctx.fpga);
    msg_test_clear_messages();
    // It reaches the enhanced-device check, which refuses a device without its flash constants.
    EXPECT_EQ(ctx.ccf->precheck_list(), 1u);
    EXPECT_EQ(msg_test_count(MSG_TEST_PROMPT, 210125), 0u);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 20643), 1u);
    cfg_reload();
}

TEST(PgmioCcfPrecheck, SerialConfigurationDevices)
{
    const ROW rows[] = {
        {"one FPGA", [](CTX& c) { c.add(c.fpga); }, 0, MSG_TEST_PROMPT, 0},
        {"page start off a 256-byte boundary on a large flash",
         [](CTX& c) {
             c.add(c.fpga);
             // 0x10080 lies 0x80, or 128 bytes, past a 256-byte boundary.
             c.ccf->set_start_address(0x10080, 0);
         },
         13, MSG_TEST_PROMPT, 210068},
        {"the same with two cascaded serial devices",
         [](CTX& c) {
             CHAIN_TEST_DEVICE f;
             f.name = "TKCASCADE";
             f.user_family = 7;
             f.info.support_asc = true;
             f.info.supported_max_cascaded_asc_count = 2;
             const ZUR_UROICE* d = c.world.add(f);
             c.world.give(d, 64, ALL);
             PGMIO_ASC_INFO flags(0x20000, 0, 0, 0, 0);
             // Only this row sees the changed flags, because the record belongs to its own
             // context. With them and a device that supports two cascaded serial devices, the
             // start address refused in the row above passes.
             c.asc_record->set_asc_info(&flags);
             c.add(d);
             c.ccf->set_start_address(0x10080, 0);
         },
         0, MSG_TEST_PROMPT, 0},
        {"FPGA that no serial device configures", [](CTX& c) { c.add(c.device("TKNOSFL", 7, 1, 64, ALL)); }, 4,
         MSG_TEST_PROMPT, 210014},
        {"FPGA that needs a larger flash",
         [](CTX& c) {
             CHAIN_TEST_DEVICE f;
             f.name = "TKBIG";
             f.user_family = 7;
             f.info.support_asc = true;
             // The default target holds 256 Mbit, which is less than the density asked for here.
             f.info.as_minimum_flash_density = 512;
             const ZUR_UROICE* d = c.world.add(f);
             c.world.give(d, 64, ALL);
             c.add(d);
         },
         4, MSG_TEST_PROMPT, 210014},
        {"active serial wider than one bit",
         [](CTX& c) {
             c.ccf->set_width(2);
             c.add(c.fpga);
         },
         9, MSG_TEST_PROMPT, 210023},
        {"local update on one page",
         [](CTX& c) {
             c.ccf->set_page_number(0, 0);
             // The only page carries number 0, and a local update image there is refused unless
             // the configuration flag used after this table is on.
             c.add(c.fpga)->get_bitfield()->set_local_update(true);
         },
         8, MSG_TEST_PROMPT, 210069},
        {"remote update application without the old image's mapping",
         [](CTX& c) {
             c.ccf->set_apnd_remote_update(true);
             c.ccf->set_n_pages(2);
             c.add(c.fpga, 0, 0, "/tmp/in/old.pof");
             c.add(c.fpga, 1);
         },
         6, MSG_TEST_PROMPT, 210046},
        {"flash loader without its helper device",
         [](CTX& c) {
             c.output("/tmp/out/design.jic");
             c.add(c.fpga);
         },
         11, MSG_TEST_PROMPT, 210080},
        {"flash loader of a database serial flash",
         [](CTX& c) {
             c.output("/tmp/out/design.jic");
             c.target("MX25L256");
             c.ccf->set_hlpr_device("TKFPGA");
             c.add(c.fpga);
             // The flash is not one of the context's devices, so its name has to resolve
             // elsewhere. Reaching the address rule with code 13 shows that both the flash and the
             // helper device were accepted.
             c.ccf->set_start_address(0x80, 0);
         },
         13, MSG_TEST_PROMPT, 210068},
    };
    for (const ROW& row : rows)
        run(row, list_check);

    CTX ctx;
    ctx.ccf->set_page_number(0, 0);
    ctx.add(ctx.fpga)->get_bitfield()->set_local_update(true);
    // The setup is the one of the local update row; this flag alone changes code 8 to 0.
    cfg_set_on("pgm_allow_page0_only_local_file", true);
    EXPECT_EQ(ctx.ccf->precheck_list(), 0u);
    cfg_reload();
}

TEST(PgmioCcfPrecheck, FlashAndEnhancedConfigurationDevices)
{
    // The CFI flash holds 64 KiB: its last byte is 0xFFFF.
    const ROW rows[] = {
        {"option area ending on the last byte",
         [](CTX& c) {
             c.target("TKCFI");
             c.scheme(0);
             c.add(c.fpga);
             // The start is 0xFBF7, and 0xFBF7 plus 1032 is 0xFFFF, still inside the flash. The
             // next row starts one byte later and ends at 0x10000.
             c.ccf->set_option_start_address(0xFFFF - 1032);
         },
         0, MSG_TEST_PROMPT, 0},
        {"option area one byte past it",
         [](CTX& c) {
             c.target("TKCFI");
             c.scheme(0);
             c.add(c.fpga);
             c.ccf->set_option_start_address(0xFFFF - 1031);
         },
         8, MSG_TEST_PROMPT, 210093},
        {"page past the flash",
         [](CTX& c) {
             c.target("TKCFI");
             c.scheme(0);
             c.add(c.fpga);
             // The end address counts as part of the page, so 0x10000 is already one byte too far.
             c.ccf->set_end_address(0x10000, 0);
         },
         8, MSG_TEST_PROMPT, 210070},
        {"ZPD2 with two pages",
         [](CTX& c) {
             c.target("TKZPD2");
             c.scheme(0);
             c.ccf->set_n_pages(2);
         },
         2, MSG_TEST_PROMPT, 210011},
        {"ZPD2 for a device it does not configure",
         [](CTX& c) {
             c.target("TKZPD2");
             c.scheme(0);
             // The mask includes scheme 0, so the refusal comes from the device's family.
             c.add(c.device("TKPLOV", 29, 1, 64, ALL));
         },
         4, MSG_TEST_PROMPT, 210014},
        {"enhanced device with a page on a block",
         [](CTX& c) {
             c.target("TKZPD32");
             c.scheme(0);
             c.add(c.fpga);
             c.ccf->set_start_address(0x20000, 0);
         },
         0, MSG_TEST_PROMPT, 0},
        {"enhanced device with page 0 right after the option area",
         [](CTX& c) {
             c.target("TKZPD32");
             c.scheme(0);
             c.add(c.fpga);
             // The exception for an address below the blocks belongs to page number 0. The next
             // row uses the same address without assigning that number and is refused.
             c.ccf->set_page_number(0, 0);
             c.ccf->set_start_address(0x2000, 0);
         },
         0, MSG_TEST_PROMPT, 0},
        {"enhanced device with a page off the blocks",
         [](CTX& c) {
             c.target("TKZPD32");
             c.scheme(0);
             c.add(c.fpga);
             c.ccf->set_start_address(0x2000, 0);
         },
         8, MSG_TEST_PROMPT, 210068},
        {"enhanced device, compressed fast passive parallel",
         [](CTX& c) {
             c.target("TKZPD32");
             c.scheme(6);
             CHAIN_TEST_DEVICE f;
             f.name = "TKRATIO";
             f.user_family = 7;
             f.info.fpp_cmp_dclk_ratio = 2;
             const ZUR_UROICE* d = c.world.add(f);
             c.world.give(d, 64, ALL);
             // Scheme 6 is in the target's mask, so what is refused is compression on a device
             // whose clock ratio is 2.
             c.add(d)->set_compress_bitstream(true);
         },
         9, MSG_TEST_PROMPT, 210084},
        {"enhanced device, page without input",
         [](CTX& c) {
             c.target("TKZPD32");
             c.scheme(0);
             // The page start lies on a block, so the address rule is met and the missing input is
             // what gets reported.
             c.ccf->set_start_address(0x20000, 0);
         },
         7, MSG_TEST_PROMPT, 210020},
    };
    for (const ROW& row : rows)
        run(row, list_check);

    // Duplicate page numbers on a CFI flash prompt once per offending page.
    CTX ctx;
    ctx.target("TKCFI");
    ctx.scheme(0);
    ctx.ccf->set_n_pages(3);
    for (unsigned p = 0; p < 3; ++p)
    {
        // Every page gets input, so none is refused for being empty and the duplicate numbers are
        // the only fault.
        ctx.add(ctx.fpga, p);
        ctx.ccf->set_page_number(0, p);
    }
    msg_test_clear_messages();
    EXPECT_EQ(ctx.ccf->precheck_list(), 8u);
    // The first page keeps number 0; pages 1 and 2 repeat it and prompt once each, so the check
    // goes on after the first clash.
    EXPECT_EQ(msg_test_count(MSG_TEST_PROMPT, 210022), 2u);
}
