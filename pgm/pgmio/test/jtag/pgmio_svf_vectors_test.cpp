// The operation flow of the column-based families end to end (banners, margins, status
// checks, silicon-ID search, done bits, expected-word fixes, refusals of device data) and the
// word-line algorithms of each family on a writer whose buffers are set up by hand.
#include "pgmio_svf.h"

#include "cfg_test.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_svf_test_support.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Constant records of one device kind.
struct KIND
{
    int family;
    int die;
    int part;
    PGMIO_DEVICE_CONSTANTS constants;
    std::uint16_t set_flags = 1;  // the kind of the mapped data item
    int pkg = 0;
    unsigned pins = 0;
};

// A chain of CPLDs and configuration devices with hand-made constant sets and mapped data.
struct CPLD_CHAIN
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER out{"svf_cpld_"};
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets;
    std::vector<std::unique_ptr<std::vector<PGMIO_PCF_FILE_INFO*>>> trees;
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    CPLD_CHAIN()
    {
        cfg_set_on("pgmio_regtest", true);
        msg_test_clear_messages();
    }
    ~CPLD_CHAIN() { cfg_test_clear_overrides(); }

    // A set with `fields` and, when `sid` holds values, one silicon-ID record of them (its
    // parameter record flagged usable unless `usable` is false).
    PGMIO_PCF_FILE_INFO* make_set(const KIND& kind, std::vector<PGMIO_PCF_FIELD> fields,
                                  const std::vector<std::uint16_t>& sid, bool usable = true)
    {
        sets.push_back(std::make_unique<PGMIO_PCF_FILE_INFO>());
        PGMIO_PCF_FILE_INFO* set = sets.back().get();
        set->set_device_constants(&kind.constants);
        set->set_flags(kind.set_flags);
        auto* list = new std::vector<PGMIO_PCF_FIELD*>();
        for (const PGMIO_PCF_FIELD& f : fields)
            list->push_back(new PGMIO_PCF_FIELD(f));
        set->set_pcf_field_list(list);
        set->set_n_fields(std::uint16_t(fields.size()));
        if (!sid.empty())
        {
            auto* values = new std::uint16_t[sid.size()];
            std::copy(sid.begin(), sid.end(), values);
            set->set_sid_values(values);
            set->set_sid_length(std::uint16_t(sid.size()));
            set->set_n_sid_values(1);
            auto* parameters = new PGMIO_PCF_PARAMETERS[1];
            parameters[0].flags = usable ? 0x20000u : 0u;
            set->set_parameters(parameters);
        }
        return set;
    }

    // An element of kind `kind` with the given sets; every set gets a mapped entry of
    // `n_columns` columns of `n_words` words (data word w of column c = c * 256 + w, every
    // mask all ones).
    PGM_CHAIN_ELEMENT* add(const std::string& name, const KIND& kind, std::vector<PGMIO_PCF_FILE_INFO*> set_list,
                           unsigned n_columns, unsigned n_words)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = kind.family;
        described.die = kind.die;
        described.pkg = kind.pkg;
        described.n_pins = kind.pins;
        const ZUR_UROICE* device = world.add(described);
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device),
                                          new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(device));
        PGM_CHAIN_ELEMENT* element = owned.back().get();
        element->set_position(int(chain.size()));
        element->set_path(FIO_PATH("/d/" + name + ".pof"));
        trees.push_back(std::make_unique<std::vector<PGMIO_PCF_FILE_INFO*>>(set_list));
        auto* info = new PGMIO_PCF_INFO();
        info->set_tree(trees.back().get());
        info->pcf_available(true);
        info->set_obj_loaded(true);
        info->set_pof_filename(FIO_PATH("/d/" + name + ".pof"));
        info->set_jtag_device_name(name);
        info->set_part_type(DEV_DEVICE_ENUM(kind.part));
        for (PGMIO_PCF_FILE_INFO* set : set_list)
        {
            auto* mapped = new PGMIO_PCF_MAPPED_DATA(set);
            mapped->m_n_columns = n_columns;
            mapped->m_columns.resize(n_columns);
            for (unsigned c = 0; c < n_columns; ++c)
            {
                PGMIO_PCF_COLUMN& column = mapped->m_columns[c];
                column.n_rows = n_words;
                for (unsigned w = 0; w < n_words; ++w)
                    column.data.push_back(c * 256 + w);
                column.data2.assign(n_words, 0);
                column.mask1.assign(n_words, 0xFFFFFFFFu);
                column.mask2.assign(n_words, 0xFFFFFFFFu);
            }
            info->get_mapped_tree()->push_back(mapped);
        }
        element->set_pcf_info(info);
        chain.push_back(element);
        return element;
    }

    PGMIO_PCF_MAPPED_DATA* mapped(unsigned element, unsigned entry = 0)
    {
        return (*chain[element]->get_pcf_info()->get_mapped_tree())[entry];
    }

    bool write(const std::string& name, int action = 0, bool blank_check = false, int voltage = 4)
    {
        PGMIO_SVF svf(action, blank_check, 10000000, voltage, false);
        return svf.create_output_file(&chain, "10.0 MHz", FIO_PATH(out.file(name)));
    }
    std::string text(const std::string& name) { return test_read_file<std::string>(out.file(name)); }
};

// Configuration device: 8-bit WLSR, 4-bit column register, 32-bit silicon-ID register, 2-bit
// status register; 3 columns of 4 words.
KIND zpd_kind(int part = 294)
{
    return {21, 294, part, PGMIO_DEVICE_CONSTANTS(16, 7, false, true, 0, 0, 0, 16, 0, 4, 8, 32, 2, 0, 0, nullptr)};
}

// The silicon-ID field of a configuration device: 4 words from 0, bytes 0 and 1 compared.
PGMIO_PCF_FIELD zpd_sid_field()
{
    return PGMIO_PCF_FIELD(0, 0, 1, 4, 0x0000FFFFu, 1656, 0);
}

// The done-bit field kind and its entry in the mapped data.
void add_done_entry(PGMIO_PCF_MAPPED_DATA* mapped, unsigned column, std::uint32_t bits)
{
    PGMIO_PCF_COLUMN entry;
    entry.n_bits = column;
    entry.first_row = 0;
    entry.n_rows = 1;
    entry.data = {bits};
    mapped->m_list_c.push_back(entry);
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Positions of the banner titles in `text`, in order of appearance.
std::vector<std::string> banners(const std::string& text)
{
    std::vector<std::string> titles;
    std::regex banner("!\n!\n!\n!([A-Z][A-Z0-9 #]*)\n!\n!\n!\n");
    for (std::sregex_iterator it(text.begin(), text.end(), banner), end; it != end; ++it)
        titles.push_back((*it)[1]);
    return titles;
}

}  // namespace

// ---------------------------------------------------------------------------
// Operation flow
// ---------------------------------------------------------------------------

TEST(PgmioSvfVectors, ConfigurationDeviceFlowByActionAndBlankCheck)
{
    struct ROW
    {
        int action;
        bool blank_check;
        std::vector<std::string> titles;
        std::size_t status_checks;  // SIR of instruction 62
    };
    const ROW rows[] = {
        {0, true, {"CHECKING SILICON ID", "BULK ERASE", "BLANK CHECK", "PROGRAM", "VERIFY", "PROGRAMMING DONE BIT"}, 5},
        {0, false, {"CHECKING SILICON ID", "BULK ERASE", "PROGRAM", "VERIFY", "PROGRAMMING DONE BIT"}, 4},
        {3, false, {"CHECKING SILICON ID", "VERIFY"}, 0},
        {4, false, {"CHECKING SILICON ID"}, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.action);
        CPLD_CHAIN f;
        const KIND kind = zpd_kind();
        PGMIO_PCF_FILE_INFO* set =
            f.make_set(kind, {zpd_sid_field(), PGMIO_PCF_FIELD(0, 0, 3, 4, 0xFFFF, 0x800, 0)}, {0x6E, 0x10, 0, 0});
        f.add("ZPD1_T", kind, {set}, 3, 4);
        add_done_entry(f.mapped(0), 0, 0x0004);
        ASSERT_TRUE(f.write("z.svf", row.action, row.blank_check));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
        const std::string text = f.text("z.svf");
        expect_player_accepts(f.out.file("z.svf"));
        EXPECT_EQ(banners(text), row.titles);
        // Bulk erase, blank check, programming, verify and the done bits each check the status.
        EXPECT_EQ(count(text, "SIR 10 TDI (03E);"), row.status_checks);
        // The silicon ID: bytes 0x6E and 0x10 in bits 24-31 and 16-23, compared under 0xFFFF.
        EXPECT_NE(text.find("SDR 32 TDI (FFFFFFFF) TDO (6E100000) MASK (FFFF0000);"), std::string::npos) << text;
        if (row.action == 0)
        {
            // Three columns of 16 shifts, the done column a single shift and pulse.
            const std::size_t done = text.find("!PROGRAMMING DONE BIT");
            const std::string tail = text.substr(done);
            EXPECT_EQ(count(tail, "SDR 4 TDI"), 1u);
            EXPECT_EQ(count(tail, "SIR 10 TDI (196);"), 1u);
            // The done word has the entry's bit cleared in word 1 (configuration devices).
            EXPECT_EQ(count(text.substr(0, done), "SIR 10 TDI (196);"), 1u);  // one pulse instruction for column 0
        }
    }
}

TEST(PgmioSvfVectors, SiliconIdSearchFallsToSecondSetAndRestartsPerDevice)
{
    CPLD_CHAIN f;
    const KIND kind = zpd_kind();
    PGMIO_PCF_FILE_INFO* without = f.make_set(kind, {zpd_sid_field()}, {0x11, 0x22, 0, 0}, false);
    PGMIO_PCF_FILE_INFO* with = f.make_set(kind, {zpd_sid_field()}, {0x33, 0x44, 0, 0});
    PGMIO_PCF_FILE_INFO* first = f.make_set(kind, {zpd_sid_field()}, {0x55, 0x66, 0, 0});
    f.add("ZPD_A", kind, {without, with}, 2, 4);
    f.add("ZPD_B", kind, {first, without}, 2, 4);
    // The second set of the first device has its own columns.
    f.mapped(0, 1)->m_columns[1].data.assign(4, 0xABCDu);
    ASSERT_TRUE(f.write("s.svf", 0));
    const std::string text = f.text("s.svf");
    EXPECT_EQ(f.chain[0]->get_pcf_info()->get_device_tree(), 1u);
    EXPECT_EQ(f.chain[1]->get_pcf_info()->get_device_tree(), 0u);
    // Device index 0 is the last element (ZPD_B): its ID first in the scan.
    EXPECT_NE(text.find("SDR 64 TDI (FFFFFFFFFFFFFFFF) TDO (33440000" "55660000) MASK (FFFF0000FFFF0000);"),
              std::string::npos)
        << text;
    // Column 1 of the first device comes from its second set: 16-bit units 0xABCD.
    EXPECT_NE(text.find("SDR 8 TDI (D0)"), std::string::npos);
}

TEST(PgmioSvfVectors, ExpectedWordFixesWorkOnCopies)
{
    // Verify (action 3) of a ZPD4 whose exception records mask bits 0x0F00: column 16's
    // expected word 1 loses them, word 0 keeps its bits, and the shared records are unchanged.
    auto build = [](CPLD_CHAIN& f, int part, bool exceptions, std::uint32_t word1_mask) {
        KIND kind = zpd_kind(part);
        PGMIO_PCF_FILE_INFO* set = f.make_set(kind, {zpd_sid_field()}, {1, 2, 0, 0});
        if (exceptions)
            set->m_exception_list = new std::vector<PGMIO_PCF_EXCEP*>{
                new PGMIO_PCF_EXCEP(16, 1, 0x0F00, part == 294 ? 0u : 16u)};
        f.add("ZPD4_T", kind, {set}, 17, 4);
        f.mapped(0)->m_columns[part == 294 ? 0 : 16].mask1[1] = word1_mask;
    };
    for (int part : {294, 672})
    {
        SCOPED_TRACE(part);
        CPLD_CHAIN with, reference;
        build(with, part, true, 0xFFFFFFFFu);
        build(reference, part, false, ~0x0F00u);
        const std::vector<std::uint32_t> before = with.mapped(0)->m_columns[16].mask1;
        const std::vector<std::uint32_t> before0 = with.mapped(0)->m_columns[0].mask1;
        ASSERT_TRUE(with.write("a.svf", 3));
        ASSERT_TRUE(reference.write("a.svf", 3));
        EXPECT_TRUE(with.text("a.svf") == reference.text("a.svf"));
        EXPECT_EQ(with.mapped(0)->m_columns[16].mask1, before);
        EXPECT_EQ(with.mapped(0)->m_columns[0].mask1, before0);
        // A second file from the same chain is the same.
        ASSERT_TRUE(with.write("b.svf", 3));
        EXPECT_TRUE(with.text("b.svf") == with.text("a.svf"));
    }
}

TEST(PgmioSvfVectors, DeviceDataFaultsWriteNoFile)
{
    struct ROW
    {
        const char* what;
        std::function<void(CPLD_CHAIN&, PGMIO_PCF_FILE_INFO*)> spoil;
        int action;
    };
    const ROW rows[] = {
        {"part type outside the verify table", [](CPLD_CHAIN& f, PGMIO_PCF_FILE_INFO*) {
             f.chain[0]->get_pcf_info()->set_part_type(DEV_DEVICE_ENUM(999));
         }, 3},
        {"exception of the wrong kind", [](CPLD_CHAIN&, PGMIO_PCF_FILE_INFO* set) {
             set->m_exception_list = new std::vector<PGMIO_PCF_EXCEP*>{new PGMIO_PCF_EXCEP(0, 1, 1, 7)};
         }, 3},
        {"silicon-ID field of the wrong shape", [](CPLD_CHAIN&, PGMIO_PCF_FILE_INFO* set) {
             (*set->m_data_fields)[0]->m_n_rows = 3;
         }, 4},
        {"done entry outside its column", [](CPLD_CHAIN& f, PGMIO_PCF_FILE_INFO* set) {
             set->m_data_fields->push_back(new PGMIO_PCF_FIELD(0, 0, 1, 1, 1, 0x800, 0));
             set->set_n_fields(2);
             add_done_entry(f.mapped(0), 1, 1);
         }, 0},
        {"column shorter than its register", [](CPLD_CHAIN& f, PGMIO_PCF_FILE_INFO*) {
             f.mapped(0)->m_columns[1].n_rows = 2;
             f.mapped(0)->m_columns[1].data.resize(2);
         }, 0},
        {"no usable silicon-ID record", [](CPLD_CHAIN&, PGMIO_PCF_FILE_INFO* set) { set->m_parameters[0].flags = 0; },
         4},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        CPLD_CHAIN f;
        const KIND kind = zpd_kind();
        PGMIO_PCF_FILE_INFO* set = f.make_set(kind, {zpd_sid_field()}, {1, 2, 0, 0});
        f.add("ZPD_BAD", kind, {set}, 3, 4);
        row.spoil(f, set);
        EXPECT_FALSE(f.write("bad.svf", row.action));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
        EXPECT_TRUE(f.out.names().empty());
    }
}

namespace {

// Two GIA bits under mask 1 (the list passes to the constants).
std::vector<PGMIO_GIA_MASK>* two_gia_bits()
{
    auto* list = new std::vector<PGMIO_GIA_MASK>(1);
    (*list)[0].m_index = 2;
    (*list)[0].m_gia_mask = 1;
    return list;
}

// A silicon-ID entry (list A column) of the mapped data.
void add_sid_entry(PGMIO_PCF_MAPPED_DATA* mapped, unsigned word_line, unsigned first, unsigned n, std::uint32_t mask)
{
    PGMIO_PCF_COLUMN entry;
    entry.n_bits = word_line;
    entry.first_row = first;
    entry.n_rows = n;
    entry.mask1.assign(n, mask);
    mapped->m_list_a.push_back(entry);
}

// One device of each family group, added to `f`.
void add_qev7k(CPLD_CHAIN& f, const std::string& name, bool security)
{
    KIND kind{39, 389, 389, PGMIO_DEVICE_CONSTANTS(1, 7, false, true, 16, 0, 0, 640, 0, 128, 216, 0, 0, 0, 0, nullptr),
              2};
    PGMIO_PCF_FILE_INFO* set = f.make_set(kind, {PGMIO_PCF_FIELD(0, 0, 1, 8, 0xFF, 16, 0),
                                                 PGMIO_PCF_FIELD(0, 8, 1, 2, 0xFF, 16, 0)},
                                          {0x6E, 0xC1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x1F});
    PGM_CHAIN_ELEMENT* element = f.add(name, kind, {set}, 2, 80);
    PGMIO_PCF_MAPPED_DATA* mapped = f.mapped(unsigned(f.chain.size() - 1));
    add_sid_entry(mapped, 0, 0, 8, 0xFF);
    add_sid_entry(mapped, 0, 8, 2, 0xFF);
    if (security)
    {
        element->get_pcf_info()->set_obj_security(1);
        PGMIO_PCF_COLUMN entry;
        entry.n_bits = 1;
        entry.n_rows = 80;
        entry.data.assign(80, 0);
        mapped->m_list_b.push_back(entry);
    }
}

void add_qev7kae(CPLD_CHAIN& f, const std::string& name)
{
    KIND kind{37, 37, 37,
              PGMIO_DEVICE_CONSTANTS(8, 7, false, true, 2, 0, 2, 0, 0, 162, 8, 0, 0, 0, 0, two_gia_bits()), 2};
    PGMIO_PCF_FILE_INFO* set = f.make_set(kind, {PGMIO_PCF_FIELD(1, 0, 1, 4, 0xFF, 16, 0)}, {0x6E, 0xC1, 0x12, 0x34});
    f.add(name, kind, {set}, 3, 82);
    PGMIO_PCF_MAPPED_DATA* mapped = f.mapped(unsigned(f.chain.size() - 1));
    add_sid_entry(mapped, 1, 0, 2, 0xFF);
    add_sid_entry(mapped, 1, 2, 2, 0xFF);
}

void add_zpd(CPLD_CHAIN& f, const std::string& name)
{
    const KIND kind = zpd_kind();
    f.add(name, kind, {f.make_set(kind, {zpd_sid_field()}, {0x6E, 0x10, 0, 0})}, 3, 4);
}

void add_brannow(CPLD_CHAIN& f, const std::string& name, int die)
{
    KIND kind{58, die, die, PGMIO_DEVICE_CONSTANTS(32, 7, false, true, 0, 0, 0, 16, 0, 16, 23, 32, 4, 0, 0, nullptr)};
    PGMIO_PCF_FILE_INFO* set = f.make_set(kind, {PGMIO_PCF_FIELD(0, 0, 1, 4, 0xFF, 16, 0)}, {0x01, 0x25, 0x02, 0x26});
    f.add(name, kind, {set}, 2, 1024);
    add_sid_entry(f.mapped(unsigned(f.chain.size() - 1)), 0, 0, 4, 0xFF);
}

}  // namespace

TEST(PgmioSvfVectors, EveryFamilyAndMixedChainsPassThePlayer)
{
    struct ROW
    {
        const char* chain;
        std::function<void(CPLD_CHAIN&)> build;
        std::vector<std::string> expected_titles;  // of action 0 with blank check
    };
    const ROW rows[] = {
        {"QEV7000S", [](CPLD_CHAIN& f) { add_qev7k(f, "QEV7S_A", true); },
         {"CHECKING SILICON ID", "BULK ERASE", "BLANK CHECK", "PROGRAM", "VERIFY", "PROGRAMMING SECURITY BIT"}},
        {"QEV7000AE", [](CPLD_CHAIN& f) { add_qev7kae(f, "QEV7AE_A"); },
         {"CHECKING SILICON ID", "BULK ERASE", "BLANK CHECK", "PROGRAM", "VERIFY LOW", "VERIFY HIGH"}},
        {"BRANNOW plain and HOLLERD kind",
         [](CPLD_CHAIN& f) {
             cfg_set_value("pgm_hlr_brannow_position", "2");  // the element at chain position 1
             add_brannow(f, "ZPD16_P", 673);
             add_brannow(f, "ZPD4_H", 671);
         },
         {"CHECKING SILICON ID", "BULK ERASE", "BLANK CHECK", "PROGRAM", "VERIFY"}},
        {"mixed",
         [](CPLD_CHAIN& f) {
             add_zpd(f, "ZPD_M");
             add_qev7k(f, "QEV7S_M", false);
             add_brannow(f, "ZPD8_M", 672);
             add_qev7kae(f, "QEV7AE_M");
         },
         {}},
    };
    for (const ROW& row : rows)
        for (int action : {0, 3, 4})
            for (bool blank : {false, true})
            {
                SCOPED_TRACE(std::string(row.chain) + " action " + std::to_string(action) + (blank ? " blank" : ""));
                CPLD_CHAIN f;
                row.build(f);
                ASSERT_TRUE(f.write("all.svf", action, blank));
                EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
                expect_player_accepts(f.out.file("all.svf"));
                const std::string text = f.text("all.svf");
                const std::vector<std::string> titles = banners(text);
                if (std::string(row.chain).rfind("BRANNOW", 0) == 0)
                {
                    // Both passes, the HOLLERD kind through its user instructions.
                    EXPECT_NE(text.find("!BRANNOW 0"), std::string::npos);
                    EXPECT_NE(text.find("!BRANNOW 1"), std::string::npos);
                }
                if (action == 0 && blank && !row.expected_titles.empty())
                {
                    EXPECT_EQ(titles, row.expected_titles);
                }
                if (std::string(row.chain) == "QEV7000AE" && action != 4)
                {
                    // The data instruction of each margin: 22 normal, 30 low, 26 high.
                    const std::size_t verify = text.find(action == 0 ? "!VERIFY LOW" : "!VERIFY");
                    ASSERT_NE(verify, std::string::npos);
                    auto margin_after = [&](std::size_t from) {
                        std::size_t best = std::string::npos;
                        std::string code;
                        for (const char* sir : {"SIR 10 TDI (016);", "SIR 10 TDI (01A);", "SIR 10 TDI (01E);"})
                            if (text.find(sir, from) < best)
                            {
                                best = text.find(sir, from);
                                code = sir;
                            }
                        return code;
                    };
                    EXPECT_EQ(margin_after(verify), action == 0 ? "SIR 10 TDI (01E);" : "SIR 10 TDI (016);");
                    if (action == 0)
                    {
                        EXPECT_EQ(margin_after(text.find("!VERIFY HIGH")), "SIR 10 TDI (01A);");
                    }
                }
                if (action == 3)
                {
                    EXPECT_EQ(std::size_t(std::count(titles.begin(), titles.end(), "VERIFY")), titles.size() / 2);
                }
                if (action == 4)
                {
                    EXPECT_EQ(std::size_t(std::count(titles.begin(), titles.end(), "CHECKING SILICON ID")),
                              titles.size());
                }
            }
}

TEST(PgmioSvfVectors, Qev7kSiliconIdLeavesPositionsSixAndSevenUncompared)
{
    // Mask bytes of positions 6 and 7 (first entry) and of position 9 (second entry, which
    // reads the first entry's list at index 1) do not change the file; position 5's does.
    auto write = [](std::size_t index, std::uint32_t mask) {
        CPLD_CHAIN f;
        add_qev7k(f, "QEV7S_I", false);
        if (index != 99)
            f.mapped(0)->m_list_a[0].mask1[index] = mask;
        EXPECT_TRUE(f.write("id.svf", 4));
        return f.text("id.svf");
    };
    const std::string plain = write(99, 0);
    EXPECT_TRUE(write(6, 0) == plain);
    EXPECT_TRUE(write(7, 0x0F) == plain);
    EXPECT_FALSE(write(5, 0) == plain);
    EXPECT_FALSE(write(1, 0) == plain);  // position 1 of the first entry
}

// ---------------------------------------------------------------------------
// Word lines on a writer set up by hand
// ---------------------------------------------------------------------------

namespace {

// A writer attached to the chain of `f` in algorithm `mode`, with its file open.
struct ATTACHED
{
    SVF_SCRATCH scratch;
    PGMIO_SVF& svf = scratch.svf;

    ATTACHED(CPLD_CHAIN& f, std::uint32_t mode, unsigned total_dr = 4096)
    {
        const unsigned n = unsigned(f.chain.size());
        scratch.chain(&f.chain, 10 * n, total_dr);
        for (unsigned d = 0; d < n; ++d)
            svf.m_pcf_info[d] = f.chain[n - 1 - d]->get_pcf_info();
        svf.m_algorithm = mode;
        svf.m_hollerd_brannow_positions.assign(n, false);
        svf.m_column = 0xFFFFFFFFu;
    }
    std::string take() { return scratch.take(false); }
};

// Two GIA bits under mask 1.
std::vector<PGMIO_GIA_MASK>* gia_masks()
{
    auto* list = new std::vector<PGMIO_GIA_MASK>(1);
    (*list)[0].m_index = 2;
    (*list)[0].m_gia_mask = 1;
    return list;
}

// QEV7000S device: 16 LABs, 216-bit WLSR, 640-bit ADSR and 128-bit MCSC per half.
KIND qev7k_kind(int part = 389)
{
    KIND kind{39, part, part, PGMIO_DEVICE_CONSTANTS(1, 7, false, true, 16, 0, 0, 640, 0, 128, 216, 0, 0, 0, 0, nullptr),
              2};
    return kind;
}

}  // namespace

TEST(PgmioSvfWordLines, Qev7kSelectBits)
{
    struct ROW
    {
        unsigned column;
        std::vector<unsigned> bits;  // empty: refused
    };
    const ROW rows[] = {{0, {107, 215}}, {5, {102, 210}}, {107, {0, 108}}, {130, {105}}, {108, {}}, {127, {}},
                        {300, {}}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.column);
        CPLD_CHAIN f;
        const KIND kind = qev7k_kind();
        f.add("QEV7S_T", kind, {f.make_set(kind, {}, {})}, 301, 80);
        ATTACHED a(f, SVF_QEV7K_MODE);
        a.svf.svf_7k_select_wl(row.column);
        const std::string text = a.take();
        if (row.bits.empty())
        {
            EXPECT_TRUE(a.svf.has_failed());
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
            continue;
        }
        const std::size_t at = text.find("SDR 216");
        ASSERT_NE(at, std::string::npos) << text;
        const std::vector<bool> bits = svf_clause_bits(text, at, "TDI (", 216);
        std::vector<unsigned> set;
        for (unsigned b = 0; b < 216; ++b)
            if (bits[b])
                set.push_back(b);
        std::vector<unsigned> expected = row.bits;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(set, expected);
        EXPECT_NE(text.find("SIR 10 TDI (01E);"), std::string::npos);
        EXPECT_NE(text.find("SIR 10 TDI (012);"), std::string::npos);
    }
}

TEST(PgmioSvfWordLines, Qev7kSpecialWordLinesAndReverify)
{
    CPLD_CHAIN f;
    const KIND kind = qev7k_kind();
    f.add("QEV7S_T", kind, {f.make_set(kind, {}, {})}, 100, 80);
    ATTACHED a(f, SVF_QEV7K_MODE);
    std::vector<std::uint32_t> words(80, 0xFFFFFFFFu);
    std::uint32_t* data[1] = {words.data()};
    std::uint32_t counts[1] = {16};
    // Word line 89: 16 bits per slot at slot bits 4, 9, ..., 79.
    a.svf.m_column = 89;
    ASSERT_TRUE(a.svf.svf_7k_program_wl(data, counts));
    std::string text = a.take();
    std::size_t at = text.find("SDR 640");
    ASSERT_NE(at, std::string::npos);
    std::vector<bool> bits = svf_clause_bits(text, at, "TDI (", 640);
    for (unsigned b = 0; b < 80; ++b)
        EXPECT_EQ(bits[b], b % 5 == 4) << b;
    // A special word line is read in one pass without ADSR reload; at margin 0 with the
    // re-verify every MCSC read is written twice, after 54 and after 50.
    a.svf.m_verify_margin = 0;
    a.svf.m_single_verify_pass = true;
    ASSERT_TRUE(a.svf.svf_7k_read_wl(data, data, counts));
    text = a.take();
    EXPECT_EQ(count(text, "SIR 10 TDI (036);"), 2u);
    EXPECT_EQ(count(text, "SIR 10 TDI (032);"), 2u);
    EXPECT_EQ(count(text, "SDR 128"), 4u);
    EXPECT_EQ(count(text, "SDR 640"), 2u);  // the two preloads only
    // A normal word line with the wrong word count refuses the device.
    a.svf.m_column = 3;
    EXPECT_FALSE(a.svf.svf_7k_program_wl(data, counts));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
}

TEST(PgmioSvfWordLines, ZpdSelectSkipsTheNextColumn)
{
    CPLD_CHAIN f;
    const KIND kind = zpd_kind();
    f.add("ZPD_T", kind, {f.make_set(kind, {zpd_sid_field()}, {1, 2, 0, 0})}, 10, 4);
    ATTACHED a(f, SVF_ZPD_MODE);
    struct STEP
    {
        unsigned column;
        const char* written;  // "" nothing
    };
    const STEP steps[] = {{5, "SIR 10 TDI (10E);\nRUNTEST IDLE 50 TCK ENDSTATE IDLE;\nSDR 8 TDI (05);\n"},
                          {6, ""},
                          {4, "SIR 10 TDI (10E);\nRUNTEST 50 TCK;\nSDR 8 TDI (04);\n"},
                          {6, "SIR 10 TDI (10E);\nRUNTEST 50 TCK;\nSDR 8 TDI (06);\n"},
                          {0, "SIR 10 TDI (10A);\nRUNTEST 50 TCK;\n"}};
    for (const STEP& step : steps)
    {
        SCOPED_TRACE(step.column);
        a.svf.zpd_select_wl(step.column);
        EXPECT_EQ(a.take(), step.written);
    }
    // After a bulk erase the next selection is written whatever it is.
    a.svf.m_column = 6;
    a.svf.zpd_bulk_erase(1);
    a.take();
    a.svf.zpd_select_wl(0);
    EXPECT_EQ(a.take(), "SIR 10 TDI (10A);\nRUNTEST 50 TCK;\n");
}

TEST(PgmioSvfWordLines, ZpdColumnShifts)
{
    CPLD_CHAIN f;
    const KIND kind = zpd_kind();
    f.add("ZPD_T", kind, {f.make_set(kind, {zpd_sid_field()}, {1, 2, 0, 0})}, 3, 4);
    // A second device that takes no part shifts one zero bit.
    const KIND other = zpd_kind();
    PGMIO_PCF_FILE_INFO* set = f.make_set(other, {zpd_sid_field()}, {1, 2, 0, 0});
    f.add("ZPD_IDLE", other, {set}, 3, 4)->get_pcf_info()->set_obj_loaded(false);
    ATTACHED a(f, SVF_ZPD_MODE);
    std::vector<std::uint32_t> words = {0x4321, 0x8765, 0xCBA9, 0x0FED};
    std::uint32_t* data[2] = {nullptr, words.data()};
    std::uint32_t counts[2] = {0, 4};
    a.svf.m_column = 1;
    a.svf.m_program_pulse = 100;
    a.svf.generate_zpd_data(data, nullptr, counts, true);
    std::string text = a.take();
    // Sixteen shifts of 4 + 1 bits, nibble t of the 64 data bits each, then a pulse wait.
    EXPECT_EQ(count(text, "SDR 5 TDI"), 16u);
    EXPECT_EQ(count(text, "RUNTEST IDLE 1000 TCK ENDSTATE IDLE;") + count(text, "RUNTEST 1000 TCK;"), 16u);
    EXPECT_NE(text.find("SDR 5 TDI (02);\n"), std::string::npos);  // nibble 0 = 1 (0x4321), after the bypass bit
    // The done bit: a single shift and pulse.
    a.svf.m_single_pulse = true;
    a.svf.generate_zpd_data(data, nullptr, counts, true);
    text = a.take();
    EXPECT_EQ(count(text, "SDR 5 TDI"), 1u);
}

TEST(PgmioSvfWordLines, Qev7kaeAutoIncrementAndSlots)
{
    // Two LABs (H = 1), two GIA bits: MCSC = 2 + 160 bits.
    auto make = [](CPLD_CHAIN& f, int die) {
        KIND kind{37, die, die, PGMIO_DEVICE_CONSTANTS(8, 7, false, true, 2, 0, 2, 0, 0, 162, 8, 0, 0, 0, 0, gia_masks()), 2};
        f.add("QEV7AE_T", kind, {f.make_set(kind, {}, {})}, 8, 82);
    };
    struct ROW
    {
        bool no_ai;
        std::size_t margin_loads;  // SIR of 30
        std::size_t program_loads; // SIR of 18
    };
    const ROW rows[] = {{false, 3, 3}, {true, 5, 5}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.no_ai);
        CPLD_CHAIN f;
        make(f, 37);
        ATTACHED a(f, SVF_QEV7KAE_MODE);
        a.svf.m_qev7000b_no_ai = row.no_ai;
        a.svf.m_verify_margin = 0;
        std::vector<std::uint32_t> words(82, 0);
        std::uint32_t* data[1] = {words.data()};
        std::uint32_t counts[1] = {82};
        for (unsigned w = 0; w < 5; ++w)
        {
            a.svf.svf_7kae_select_wl(w);
            a.svf.svf_generate_7kae_data(data, nullptr, counts, true);
        }
        const std::string text = a.take();
        EXPECT_EQ(count(text, "SIR 10 TDI (01E);"), row.margin_loads);
        EXPECT_EQ(count(text, "SIR 10 TDI (012);"), row.program_loads);
        EXPECT_EQ(count(text, "SDR 162"), 5u);
        EXPECT_EQ(count(text, "RUNTEST IDLE 10000 TCK ENDSTATE IDLE;") + count(text, "RUNTEST 10000 TCK;"),
                  row.no_ai ? 5u : 0u);  // the 1 ms wait after each re-select
    }
    // Selecting word line 0 while none is selected writes nothing; 2 after 1 writes.
    CPLD_CHAIN f;
    make(f, 387);
    ATTACHED a(f, SVF_QEV7KAE_MODE);
    a.svf.svf_7kae_select_wl(0);
    EXPECT_EQ(a.take(), "");
    a.svf.m_column = 1;
    a.svf.svf_7kae_select_wl(2);
    EXPECT_NE(a.take().find("SDR 8 TDI (20);"), std::string::npos);
}

TEST(PgmioSvfWordLines, Qev7kae512MacrocellSlots)
{
    // 32 LABs (H = 16): LAB H + 1 sits in slot H - 8 - 1 of the upper half, LAB 1 in slot 8
    // of the lower half, after the two GIA bits.
    CPLD_CHAIN f;
    KIND kind{37, 388, 388, PGMIO_DEVICE_CONSTANTS(8, 7, false, true, 32, 0, 2, 0, 0, 2562, 8, 0, 0, 0, 0, gia_masks()),
              2};
    f.add("TKQ7512AE", kind, {f.make_set(kind, {}, {})}, 4, 82);
    ATTACHED a(f, SVF_QEV7KAE_MODE, 8192);
    std::vector<std::uint32_t> words(82, (1u << 17) | (1u << 1));
    words[80] = words[81] = 0;
    std::uint32_t* data[1] = {words.data()};
    std::uint32_t counts[1] = {82};
    a.svf.m_column = 3;
    ASSERT_TRUE(a.svf.svf_generate_7kae_data(data, nullptr, counts, false));
    const std::string text = a.take();
    const std::vector<bool> bits = svf_clause_bits(text, text.find("SDR 2562"), "TDI (", 2562);
    for (unsigned b = 0; b < 2562; ++b)
    {
        const bool upper = b >= 80 * 7 && b < 80 * 8;
        const bool lower = b >= 80 * 16 + 2 + 80 * 8 && b < 80 * 16 + 2 + 80 * 9;
        ASSERT_EQ(bits[b], upper || lower) << b;
    }
}

TEST(PgmioSvfWordLines, Qev7kaeVerifyOfDeviceWithoutDataComparesNothing)
{
    CPLD_CHAIN f;
    KIND kind{37, 37, 37, PGMIO_DEVICE_CONSTANTS(8, 7, false, true, 2, 0, 2, 0, 0, 162, 8, 0, 0, 0, 0, gia_masks()), 2};
    f.add("QEV7AE_T", kind, {f.make_set(kind, {}, {})}, 2, 82);
    f.mapped(0)->m_columns[1] = PGMIO_PCF_COLUMN();  // no data in word line 1
    ATTACHED a(f, SVF_QEV7KAE_MODE);
    std::vector<std::uint32_t> words(82, 0);
    std::uint32_t* data[1] = {nullptr};
    std::uint32_t counts[1] = {0};
    // Stale mask bits from an earlier scan must not be compared.
    a.svf.m_column = 1;
    a.svf.svf_generate_7kae_data(data, data, counts, false);
    const std::string text = a.take();
    EXPECT_NE(text.find("SDR 162 TDI ("), std::string::npos);
    const std::vector<bool> mask = svf_clause_bits(text, 0, "MASK (", 162);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), true), 0);
    const std::vector<bool> tdo = svf_clause_bits(text, 0, "TDO (", 162);
    EXPECT_EQ(std::count(tdo.begin(), tdo.end(), true), 162);
}

// ---------------------------------------------------------------------------
// BRANNOW
// ---------------------------------------------------------------------------

namespace {

KIND brannow_kind(int die)
{
    return {58, die, die, PGMIO_DEVICE_CONSTANTS(32, 7, false, true, 0, 0, 0, 16, 0, 16, 23, 32, 4, 0, 0, nullptr)};
}

// The 23-bit sector values of the erase steps of device index `device` in `text`.
std::vector<std::uint32_t> erase_addresses(const std::string& text, unsigned bits_before, unsigned total)
{
    std::vector<std::uint32_t> addresses;
    std::size_t at = 0;
    const std::string opener = "SIR 20 TDI (";
    while ((at = text.find(opener, at)) != std::string::npos)
    {
        const std::size_t sdr = text.find("SDR ", at);
        const unsigned length = unsigned(std::stoul(text.substr(sdr + 4)));
        if (length == total)
        {
            const std::vector<bool> bits = svf_clause_bits(text, sdr, "TDI (", total);
            std::uint32_t value = 0;
            for (unsigned b = 0; b < 23; ++b)
                value |= std::uint32_t(bits[bits_before + b]) << b;
            addresses.push_back(value);
        }
        at = sdr;
    }
    return addresses;
}

}  // namespace

TEST(PgmioSvfBrannow, SectorEraseSteps)
{
    struct ROW
    {
        int die;
        bool mdbei;
        std::size_t steps;
    };
    const ROW rows[] = {{673, false, 39}, {672, false, 23}, {671, false, 15}, {671, true, 7}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.die);
        CPLD_CHAIN f;
        cfg_set_on("SVF_EPV_USE_MDBEI", row.mdbei);
        const KIND kind = brannow_kind(row.die);
        f.add("ZPDX_T", kind, {f.make_set(kind, {}, {})}, 2, 1024);
        f.add("ZPDX_U", kind, {f.make_set(kind, {}, {})}, 2, 1024)->get_pcf_info()->set_obj_loaded(false);
        ATTACHED a(f, SVF_BRANNOW_MODE);
        a.svf.m_column = 0;
        a.svf.brannow_bulk_erase(100);
        const std::string text = a.take();
        const std::vector<std::uint32_t> addresses = erase_addresses(text, 1, 24);
        ASSERT_EQ(addresses.size(), row.steps);
        if (row.die == 673)
        {
            for (unsigned s = 0; s < 39; ++s)
                EXPECT_EQ(addresses[s], s < 8 ? s * 0x1000u : 0x8000u * (s - 7)) << s;
        }
        // The two first sectors are not compared in the sector status.
        EXPECT_NE(text.find("SDR 3 TDI (2) TDO (4) MASK (0);"), std::string::npos);
        EXPECT_NE(text.find("SDR 3 TDI (2) TDO (4) MASK (6);"), std::string::npos);
        EXPECT_EQ(a.svf.m_column, 0xFFFFFFFFu);
    }
    // A ZPD16 beside a ZPD4: from step 15 on the ZPD4 shifts one bypass bit.
    CPLD_CHAIN f;
    f.add("ZPD16_T", brannow_kind(673), {f.make_set(brannow_kind(673), {}, {})}, 2, 1024);
    f.add("ZPD4_T", brannow_kind(671), {f.make_set(brannow_kind(671), {}, {})}, 2, 1024);
    ATTACHED a(f, SVF_BRANNOW_MODE);
    a.svf.m_column = 0;
    a.svf.brannow_bulk_erase(100);
    const std::string text = a.take();
    EXPECT_EQ(erase_addresses(text, 0, 46).size(), 15u);
    EXPECT_EQ(erase_addresses(text, 1, 24).size(), 24u);
    // Security requests are left as they were.
    f.chain[0]->get_pcf_info()->set_obj_security(1);
    a.svf.brannow_bulk_erase(100);
    EXPECT_TRUE(f.chain[0]->get_pcf_info()->is_obj_security());
    // A configuration device without a sector table is refused, with no erase step written.
    CPLD_CHAIN g;
    g.add("ZPD_ODD", brannow_kind(674), {g.make_set(brannow_kind(674), {}, {})}, 2, 1024);
    ATTACHED b(g, SVF_BRANNOW_MODE);
    b.svf.m_column = 0;
    b.svf.brannow_bulk_erase(100);
    EXPECT_TRUE(b.svf.has_failed());
    EXPECT_EQ(b.take().find("SDR"), std::string::npos);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
}

TEST(PgmioSvfBrannow, WordLineValuesAndPasses)
{
    CPLD_CHAIN f;
    const KIND kind = brannow_kind(673);
    f.add("ZPD16_P", kind, {f.make_set(kind, {}, {})}, 8, 1024);
    f.add("ZPD16_H", kind, {f.make_set(kind, {}, {})}, 8, 1024);
    ATTACHED a(f, SVF_BRANNOW_MODE);
    a.svf.m_hollerd_brannow_positions = {false, true};  // element 1 (device index 0) of the HOLLERD kind
    a.svf.m_programming = true;
    a.svf.m_column = 0xFFFFFFFFu;
    a.svf.brannow_select_wl(3);
    std::string text = a.take();
    // Plain pass: the plain device (device index 1) gets 3 * 2048 - 1; the other one bypass bit.
    std::size_t at = text.find("SDR 24");
    ASSERT_NE(at, std::string::npos) << text;
    std::vector<bool> bits = svf_clause_bits(text, at, "TDI (", 24);
    std::uint32_t value = 0;
    for (unsigned b = 0; b < 23; ++b)
        value |= std::uint32_t(bits[1 + b]) << b;
    EXPECT_EQ(value, 6143u);
    EXPECT_FALSE(bits[0]);
    a.svf.brannow_select_wl(4);
    EXPECT_EQ(a.take(), "");
    // The HOLLERD-kind pass loads its instructions through USER1/USER0 of its device.
    a.svf.m_brannow_pass = true;
    a.svf.brannow_check_status();
    text = a.take();
    EXPECT_NE(text.find("SIR 20 TDI (FFC0E);"), std::string::npos) << text;
    EXPECT_NE(text.find("SIR 20 TDI (FFC0C);"), std::string::npos) << text;
    EXPECT_NE(text.find("SDR 12 TDI (43E);"), std::string::npos) << text;  // 62 with bit 10, then the bypass bit
}

TEST(PgmioSvfBrannow, UnlockAddresses)
{
    CPLD_CHAIN f;
    const KIND kind = brannow_kind(673);
    f.add("ZPD16_H", kind, {f.make_set(kind, {}, {})}, 2, 1024);
    ATTACHED a(f, SVF_BRANNOW_MODE);
    a.svf.m_hollerd_brannow_positions = {true};
    a.svf.unlock_brannow_for_program(true, nullptr);
    std::string text = a.take();
    EXPECT_EQ(count(text, "SDR 23 TDI"), 1u);
    EXPECT_NE(text.find("SDR 23 TDI (008000);"), std::string::npos) << text;
    a.svf.unlock_brannow_for_program(false, nullptr);
    text = a.take();
    EXPECT_EQ(count(text, "SDR 23 TDI"), 39u);
    EXPECT_NE(text.find("SDR 23 TDI (0F8000);"), std::string::npos);
    EXPECT_NE(text.find("!Unlock Brannow for programming"), std::string::npos);
}

// ---------------------------------------------------------------------------
// HOLLERD erase
// ---------------------------------------------------------------------------

TEST(PgmioSvfHollerd, EraseRepetitionsAndAddressOrder)
{
    struct ROW
    {
        int die;
        bool es_switch;
        std::size_t pulses;
    };
    const ROW rows[] = {{663, true, 21}, {663, false, 3}, {500, true, 3}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.die);
        CPLD_CHAIN f;
        cfg_set_on("QEVII_ALLOW_ES_SVF", row.es_switch);
        KIND kind{57, row.die, row.die, PGMIO_DEVICE_CONSTANTS(64, 7, false, true, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, nullptr)};
        PGMIO_PCF_FILE_INFO* set = f.make_set(kind, {}, {});
        PGMIO_HOLLERD_CONSTANTS hlr;
        hlr.m_addr_reg_length = 10;
        hlr.m_unvm_start_addr = 0x103;
        set->set_hollerd_constants(&hlr);
        f.add("HLR_T", kind, {set}, 1, 1)->set_operation_mask(1);
        f.add("HLR_IDLE", kind, {set}, 1, 1)->set_operation_mask(0);
        ATTACHED a(f, SVF_HOLLERD_MODE);
        EXPECT_TRUE(a.svf.hollerd_bulk_erase(500));
        const std::string text = a.take();
        // The idle device (device index 0) in BYPASS, then 754.
        EXPECT_EQ(count(text, "SIR 20 TDI (BCBFF);"), row.pulses);
        EXPECT_EQ(text.find('!'), std::string::npos);
        // Device index 0 idle (one bit), then the user flash's second sector 0x203 most
        // significant bit first (1000000011), its first sector 0x103, the configuration flash 0.
        const std::size_t second = text.find("SDR 11 TDI (602);");
        const std::size_t first = text.find("SDR 11 TDI (604);");
        const std::size_t configuration = text.find("SDR 11 TDI (000);");
        EXPECT_LT(second, first);
        EXPECT_LT(first, configuration);
        EXPECT_NE(configuration, std::string::npos);
    }
    // A taking-part device without its HOLLERD constants is refused before any scan.
    CPLD_CHAIN f;
    KIND kind{57, 500, 500, PGMIO_DEVICE_CONSTANTS(64, 7, false, true, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, nullptr)};
    f.add("HLR_BARE", kind, {f.make_set(kind, {}, {})}, 1, 1)->set_operation_mask(1);
    ATTACHED a(f, SVF_HOLLERD_MODE);
    EXPECT_FALSE(a.svf.hollerd_bulk_erase(500));
    EXPECT_EQ(a.take(), "");
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
}

TEST(PgmioSvfHollerd, WordPassesRetireDevicesAndClearDoneBits)
{
    CPLD_CHAIN f;
    KIND kind{57, 500, 500, PGMIO_DEVICE_CONSTANTS(64, 7, false, true, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, nullptr)};
    PGMIO_PCF_FILE_INFO* set = f.make_set(kind, {}, {});
    set->m_size_of_shift_register = 16;
    PGMIO_HOLLERD_CONSTANTS hlr;
    hlr.m_addr_reg_length = 8;
    hlr.m_program_done_index = 0x12;  // step 1, bit 2
    hlr.m_security_index = 0x23;      // step 2, bit 3
    set->set_hollerd_constants(&hlr);
    f.add("HLR_LONG", kind, {set}, 1, 1)->set_operation_mask(1);
    f.add("HLR_SHORT", kind, {set}, 1, 1)->set_operation_mask(1);
    ATTACHED a(f, SVF_HOLLERD_MODE);
    std::vector<unsigned char> ones(16, 0xFF);
    const unsigned char* data[2] = {ones.data(), ones.data()};
    unsigned starts[2] = {0, 0};
    unsigned steps[2] = {2, 4};  // device index 0 (HLR_SHORT) retires after two steps
    a.svf.m_programming = true;
    a.svf.m_program_pulse = 100;
    a.svf.m_hollerd_security_p = new unsigned char[2]{0, 1};
    a.svf.generate_hollerd_shift_data(4, data, starts, steps, true);
    const std::string text = a.take();
    // Two steps of 32 bits, then the address and instruction again and two steps of 17 bits.
    EXPECT_EQ(count(text, "SDR 32 TDI"), 2u);
    EXPECT_EQ(count(text, "SDR 17 TDI"), 2u);
    EXPECT_EQ(count(text, "SIR 20 TDI"), 4u);
    // The done bit (step 1, bit 2) of both, the security bit (step 2, bit 3) of the device that
    // asks for it, counted from the word's most significant bit.
    EXPECT_NE(text.find("SDR 32 TDI (FFFFFFFF);"), std::string::npos);
    EXPECT_NE(text.find("SDR 32 TDI (DFFFDFFF);"), std::string::npos) << text;
    EXPECT_NE(text.find("SDR 17 TDI (1DFFE);"), std::string::npos) << text;
    EXPECT_NE(text.find("SDR 17 TDI (1FFFE);"), std::string::npos);
    EXPECT_EQ(f.chain[1]->get_operation_mask(), 0u);
}

// ---------------------------------------------------------------------------
// QEV9000
// ---------------------------------------------------------------------------

TEST(PgmioSvfQev9k, RowSelectAndProgrammingSides)
{
    CPLD_CHAIN f;
    KIND kind{40, 40, 40, PGMIO_DEVICE_CONSTANTS(2, 7, false, true, 0, 6, 0, 8, 8, 8, 800, 0, 0, 8, 8, nullptr), 1};
    f.add("TKQ9320", kind, {f.make_set(kind, {}, {})}, 8200, 8);
    ATTACHED a(f, SVF_QEV9K_MODE);
    auto selected = [&](unsigned row) {
        a.svf.svf_9k_select_wl(row);
        const std::string text = a.take();
        const std::vector<bool> bits = svf_clause_bits(text, text.find("SDR 800"), "TDI (", 800);
        std::vector<unsigned> set;
        for (unsigned b = 0; b < 800; ++b)
            if (bits[b])
                set.push_back(b);
        return set;
    };
    EXPECT_EQ(selected(1040), (std::vector<unsigned>{166, 318, 470, 622, 774}));
    std::vector<unsigned> gh;
    for (unsigned i = 0; i < 5; ++i)
    {
        gh.push_back(24 + 152 * i);
        gh.push_back(160 + 152 * i);
    }
    std::sort(gh.begin(), gh.end());
    EXPECT_EQ(selected(2070), gh);

    std::vector<std::uint32_t> words(8, 0x0101u);
    std::uint32_t* data[1] = {words.data()};
    std::uint32_t counts[1] = {8};
    struct ROW
    {
        unsigned row;
        std::size_t left, right, pulses;
    };
    const ROW rows[] = {{1100, 5, 5, 2}, {1040, 5, 0, 1}, {1190, 0, 5, 1}, {1030, 0, 0, 0}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.row);
        a.svf.m_column = row.row;
        ASSERT_TRUE(a.svf.svf_9k_program_wl(data, counts));
        const std::string text = a.take();
        EXPECT_EQ(count(text, "SIR 10 TDI (016);") + count(text, "SIR 10 TDI (096);") +
                      count(text, "SIR 10 TDI (116);") + count(text, "SIR 10 TDI (196);") +
                      count(text, "SIR 10 TDI (216);"),
                  row.left);
        EXPECT_EQ(count(text, "SIR 10 TDI (01A);") + count(text, "SIR 10 TDI (09A);") +
                      count(text, "SIR 10 TDI (11A);") + count(text, "SIR 10 TDI (19A);") +
                      count(text, "SIR 10 TDI (21A);"),
                  row.right);
        EXPECT_EQ(count(text, "SIR 10 TDI (00A);"), row.pulses);
    }
    // GH rows: a device with 6 rows programs GHDSR 0 to 5.
    a.svf.m_column = 2070;
    ASSERT_TRUE(a.svf.svf_9k_program_wl(data, counts));
    EXPECT_EQ(count(a.take(), "SIR 10 TDI (00A);"), 6u);
    // A row outside the classes refuses the device.
    a.svf.svf_9k_select_wl(3000);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
}

TEST(PgmioSvfQev9k, SiliconIdPlacementOfTkq9320)
{
    // 300 periphery words: the bit at A = 64 (field 8, bit 0) lands in word 300 - 3 * 65 - 1,
    // the bit at A = 85 (field 13, bit 2) in word 300 - 3 * 88 - 1; words are read most
    // significant first, so word w is register bit 299 - w.  Field 7 is never compared.
    CPLD_CHAIN f;
    KIND kind{40, 40, 40, PGMIO_DEVICE_CONSTANTS(2, 7, false, true, 0, 6, 0, 8, 300, 8, 800, 0, 0, 8, 8, nullptr), 1};
    f.add("TKQ9320", kind, {f.make_set(kind, {}, {})}, 2, 8);
    add_sid_entry(f.mapped(0), 8193, 0, 15, 0);
    ATTACHED a(f, SVF_QEV9K_MODE);
    a.svf.m_silicon_id_op = true;
    std::vector<std::uint16_t> ids(15, 0xFF);
    std::uint16_t* id_p[1] = {ids.data()};
    unsigned counts[1] = {15};
    ASSERT_TRUE(a.svf.svf_9k_create_silicon_id_vectors(id_p, counts));
    const std::string text = a.take();
    EXPECT_NE(text.find("SIR 10 TDI (04E);"), std::string::npos);  // the MSRWL load of row 8192
    const std::size_t at = text.find("SDR 300 TDI");
    ASSERT_NE(at, std::string::npos) << text;
    const std::vector<bool> tdo = svf_clause_bits(text, at, "TDO (", 300);
    const std::vector<bool> mask = svf_clause_bits(text, at, "MASK (", 300);
    for (unsigned w : {300u - 3 * 65 - 1, 300u - 3 * 88 - 1})
    {
        EXPECT_TRUE(tdo[299 - w]) << w;
        EXPECT_TRUE(mask[299 - w]) << w;
    }
    const unsigned field7 = 300 - 3 * (57 + 1) - 1;  // A = 57: gap 1
    EXPECT_FALSE(mask[299 - field7]);
    // Only every third word from the top is compared.
    for (unsigned w = 0; w < 300; ++w)
    {
        ASSERT_TRUE((299 - w) % 3 == 0 || !mask[299 - w]) << w;
    }
}

// ---------------------------------------------------------------------------
// ISP clamp
// ---------------------------------------------------------------------------

TEST(PgmioSvfClamp, SampleAndSustainStopsTheFileAndDrivenCellsAreScanned)
{
    // A QEV7000AE part of the catalogue whose current device model has 8 boundary-scan cells
    // with two pins, A1 and B2.
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("TKQ7032AEF17C6N");
    ASSERT_GT(part, 0);
    const DEV_DEVICE_ENUM die = DEV_PART_MANAGER::get_device_of(part);
    struct ROW
    {
        char setting;
        bool written;
    };
    for (const ROW& row : {ROW{'s', false}, ROW{'1', true}})
    {
        SCOPED_TRACE(row.setting);
        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_pad_info();
        builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 8);
        builder.create_pkg_info(DEV_PKG_FBGA);
        builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
        builder.set_pad_int(1, DEV_PAD_INT_DATA_ENUM(3), 3);
        builder.add_pin("A1", {0});
        builder.add_pin("B2", {1});
        dmgr_test_set_current_device(builder.build());
        {
            CPLD_CHAIN f;
            KIND kind{static_cast<int>(DEV_PART_MANAGER::get_family_of(die)), static_cast<int>(die), 37,
                      PGMIO_DEVICE_CONSTANTS(8, 7, false, true, 2, 0, 2, 0, 0, 162, 8, 0, 0, 0, 0, two_gia_bits()),
                      2};
            kind.pkg = DEV_PKG_FBGA;
            kind.pins = 256;
            PGMIO_PCF_FILE_INFO* set =
                f.make_set(kind, {PGMIO_PCF_FIELD(1, 0, 1, 4, 0xFF, 16, 0)}, {0x6E, 0xC1, 0x12, 0x34});
            PGM_CHAIN_ELEMENT* element = f.add("TKQ7032AE", kind, {set}, 3, 82);
            add_sid_entry(f.mapped(0), 1, 0, 2, 0xFF);
            add_sid_entry(f.mapped(0), 1, 2, 2, 0xFF);
            add_zpd(f, "ZPD_BESIDE");
            PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
            ASSERT_NE(bsr, nullptr);
            const unsigned a1 = bsr->get_bsr_index("A1");
            ASSERT_NE(a1, PGM_JTAG_BSR::ILLEGAL_INDEX);
            bsr->set_bsr_setting(a1, row.setting);
            ASSERT_TRUE(bsr->use_isp_clamp());
            EXPECT_EQ(f.write("clamp.svf", 4), row.written);
            if (!row.written)
            {
                EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210079), 1u);
                EXPECT_TRUE(f.out.names().empty());
            }
            else
            {
                // Instruction 85 and one scan over the 3 x 8 clamp bits and the bypass bit.
                const std::string text = f.text("clamp.svf");
                expect_player_accepts(f.out.file("clamp.svf"));
                EXPECT_NE(text.find("SDR 25 TDI ("), std::string::npos) << text.substr(0, 800);
            }
        }
        dmgr_test_reset();
    }
}

TEST(PgmioSvfWordLines, Qev7kLabSlotsOfTheSecondHalf)
{
    // LAB 9 (half 1, k = 1) of a 16-LAB device: slot H - k - 1 = 6 normally; the TKQ7256W
    // order does not reverse the half: slot ((k ^ (~k >> 2) ^ 1) & 1) | ((k & 3) * 2) = 3.
    for (int part : {389, 394})
    {
        SCOPED_TRACE(part);
        CPLD_CHAIN f;
        const KIND kind = qev7k_kind(part);
        f.add("QEV7S_T", kind, {f.make_set(kind, {}, {})}, 4, 80);
        ATTACHED a(f, SVF_QEV7K_MODE);
        std::vector<std::uint32_t> words(80, 1u << 9);
        std::uint32_t* data[1] = {words.data()};
        std::uint32_t counts[1] = {80};
        a.svf.m_column = 3;
        ASSERT_TRUE(a.svf.svf_7k_program_wl(data, counts));
        const std::string text = a.take();
        const std::size_t second = text.find("SIR 10 TDI (01A);");
        const std::vector<bool> bits = svf_clause_bits(text, text.find("SDR 640", second), "TDI (", 640);
        const unsigned slot = part == 394 ? 3 : 6;
        for (unsigned b = 0; b < 640; ++b)
            ASSERT_EQ(bits[b], b / 80 == slot) << b;
    }
}

TEST(PgmioSvfQev9k, GhRowsOfADeviceWithFewerRowsShiftOnes)
{
    CPLD_CHAIN f;
    for (unsigned rows : {4u, 6u})
    {
        KIND kind{40, 40, 40, PGMIO_DEVICE_CONSTANTS(2, 7, false, true, 0, rows, 0, 8, 8, 8, 800, 0, 0, 8, 8, nullptr),
                  1};
        f.add(rows == 4 ? "TKQ9320" : "TKQ9480", kind, {f.make_set(kind, {}, {})}, 2100, 8);
    }
    ATTACHED a(f, SVF_QEV9K_MODE);
    std::vector<std::uint32_t> words(8, 0);
    std::uint32_t* data[2] = {words.data(), words.data()};
    std::uint32_t counts[2] = {8, 8};
    a.svf.m_column = 2070;
    ASSERT_TRUE(a.svf.svf_9k_program_wl(data, counts));
    const std::string text = a.take();
    // GHDSR 0 to 5; device index 1 (4 rows) shifts ones in GHDSR 4 and 5 (instructions 554 and 682).
    EXPECT_EQ(count(text, "SIR 20 TDI"), 6u * 4);  // the GHDSR load and the three of the pulse
    EXPECT_EQ(count(text, "SDR 16 TDI (FF00);"), 2u);
    EXPECT_EQ(count(text, "SDR 16 TDI (0000);"), 4u);
}
