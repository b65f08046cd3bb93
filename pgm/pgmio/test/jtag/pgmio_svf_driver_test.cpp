// The SVF output driver end to end: classification and refusals, the chain's TCK limit, the
// chain check, SRAM configuration with its oscillator bypass and I/O configuration reload, the
// engine-driven devices, and files that are not left behind after a failure.
#include "pgmio_svf.h"

#include "cfg_test.h"
#include "dstr_translator_enums_auto.h"
#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_svf_test_support.h"
#include "pgmio_uni_engine_services.h"
#include "widmorel_test.h"

#include <gtest/gtest.h>

namespace {

// The configuration bitstream of every element: `bits` bits, byte k holding k * 37.
struct SVF_BITSTREAM_DOUBLE final : PGMIO_CONCATENATED_BITSTREAM_SOURCE
{
    std::uint32_t bits = 1000;
    bool status = true;
    SVF_BITSTREAM_DOUBLE() { pgmio_register_concatenated_bitstream_source(this); }
    ~SVF_BITSTREAM_DOUBLE() override { pgmio_register_concatenated_bitstream_source(nullptr); }
    PGMIO_BIT_VECTOR* create_concatenated_bitstream(PGM_CHAIN_ELEMENT*, bool* result, bool, bool, std::uint32_t,
                                                    PGMIO_CONFIG_SCHEME) override
    {
        *result = status;
        auto* vector = new PGMIO_BIT_VECTOR(bits, false, PGMIO_BIT_VECTOR_TYPE(0));
        for (std::uint32_t k = 0; k < (bits + 7) / 8; ++k)
            vector->get_base_address()[k] = static_cast<unsigned char>(k * 37);
        return vector;
    }
    bool bit(std::uint32_t k) const { return ((k / 8 * 37) >> (k % 8)) & 1u; }
};

struct SVF_CHAIN
{
    CHAIN_TEST_WORLD world;  // catalogue, constant sets, message capture
    TEST_FOLDER out{"svf_out_"};
    PGMIO_JTAG_CONSTANTS jtag_constants{4, 10, 3, nullptr, 1};  // status register of 10 bits, done bit 3
    PGMIO_PCF_FILE_INFO file_info;
    std::vector<PGMIO_PCF_FILE_INFO*> tree{&file_info};
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    SVF_CHAIN()
    {
        cfg_set_on("pgmio_regtest", true);
        file_info.set_jtag_constants(&jtag_constants);
        msg_test_clear_messages();
    }
    ~SVF_CHAIN() { cfg_test_clear_overrides(); }

    // An element of a new catalogue device; with a file it gets the device's constant set and
    // `bitstream_bits` of configuration bitstream.
    PGM_CHAIN_ELEMENT* add(const std::string& name, int family, const std::string& file, int die = 1,
                           std::uint32_t bitstream_bits = 0)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = family;
        described.die = die;
        const ZUR_UROICE* device = world.add(described);
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device),
                                          new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(device));
        PGM_CHAIN_ELEMENT* element = owned.back().get();
        element->set_position(int(chain.size()));
        if (!file.empty())
        {
            element->set_path(FIO_PATH(file));
            auto* info = new PGMIO_PCF_INFO();
            info->set_tree(&tree);
            info->pcf_available(true);
            info->set_obj_loaded(true);
            info->set_pof_filename(FIO_PATH(file));
            info->set_jtag_device_name(name);
            element->set_pcf_info(info);
        }
        if (bitstream_bits != 0)
            element->set_bv_list(new std::deque<PGMIO_BIT_VECTOR*>{
                new PGMIO_BIT_VECTOR(bitstream_bits, false, PGMIO_BIT_VECTOR_TYPE(0))});
        chain.push_back(element);
        return element;
    }

    bool write(const std::string& name, const std::string& tck = "10.0 MHz", int action = 0)
    {
        PGMIO_SVF svf(action, false, 10000000, 4, false);
        return svf.create_output_file(&chain, tck, FIO_PATH(out.file(name)));
    }
};

const char* const REGTEST_HEADER = "!\n!\n!\n!NOTE \"CHECKSUM\" \"-\";\n!\n!\nFREQUENCY 1.00E+07 HZ;\n!\n!\n!\n"
                                   "TRST ABSENT;\nENDDR IDLE;\nENDIR IRPAUSE;\nSTATE IDLE;\n";

}  // namespace

TEST(PgmioSvfDriver, PlovChainEndToEnd)
{
    SVF_CHAIN f;
    SVF_BITSTREAM_DOUBLE bitstream;
    f.add("PLOV10K_T", 25, "/d/top.sof", 1, 1000);
    ASSERT_TRUE(f.write("chain.svf"));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    EXPECT_EQ(f.out.names(), std::vector<std::string>{"chain.svf"});
    const std::string text = test_read_file<std::string>(f.out.file("chain.svf"));
    expect_player_accepts(f.out.file("chain.svf"));

    // Header, the configuration instruction, one SDR of 32 + 1000 + 32 bits, the done check,
    // the start-up and the final BYPASS load.
    const std::string before = std::string(REGTEST_HEADER) + "SIR 10 TDI (002);\nRUNTEST IDLE 50 TCK ENDSTATE IDLE;\n";
    ASSERT_EQ(text.substr(0, before.size()), before);
    ASSERT_EQ(text.compare(before.size(), 15, "SDR 1064 TDI (0"), 0) << text;
    const std::vector<bool> bits = svf_clause_bits(text, before.size(), "TDI (", 1064);
    for (std::uint32_t k = 0; k < 1064; ++k)
    {
        const bool expected = k < 32 ? true : k < 1032 ? bitstream.bit(k - 32) : false;
        ASSERT_EQ(bits[k], expected) << k;
    }
    const std::string after = ");\nSIR 10 TDI (004);\nRUNTEST 50 TCK;\nSDR 10 TDI (000) TDO (008) MASK (008);\n"
                              "SIR 10 TDI (003);\nRUNTEST 50 TCK;\nRUNTEST 512 TCK;\n"
                              "SIR 10 TDI (3FF);\nRUNTEST 10000 TCK;\nSTATE IDLE;\n";
    ASSERT_GE(text.size(), after.size());
    EXPECT_EQ(text.substr(text.size() - after.size()), after);
}

TEST(PgmioSvfDriver, DeviceWhoseFileYieldsNoBitstreamIsNamedNotSkippedSilently)
{
    SVF_CHAIN f;
    SVF_BITSTREAM_DOUBLE bitstream;
    f.add("PLOV10K_T", 25, "/d/top.sof", 1, 1000);
    f.add("PLOV10K_E", 25, "/d/empty.sof");
    f.add("DEV_B", 12, "");  // no file: nothing was asked for it
    ASSERT_TRUE(f.write("chain.svf"));
    expect_player_accepts(f.out.file("chain.svf"));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    ASSERT_EQ(msg_test_count(MSG_TEST_INFO, 210141), 1u);
    for (const MSG_TEST_RECORD& r : msg_test_get_messages())
    {
        if (r.id == 210141)
        {
            EXPECT_EQ(r.text, "SVF file " + f.out.file("chain.svf") + " contains no configuration data for device PLOV10K_E");
        }
    }
}

TEST(PgmioSvfDriver, OscillatorBypassAndIoConfigurationReload)
{
    SVF_CHAIN f;
    SVF_BITSTREAM_DOUBLE bitstream;
    bitstream.bits = 64;
    cfg_set_on("PGM_J5ES_NO_HALT_EDCRC_CLK", false);
    cfg_set_on("PGM_J5ES_IOCSR_RECONFIG", true);
    f.add("DEV_B", 12, "");
    PGM_CHAIN_ELEMENT* fpga = f.add("JEBRO_T", 8, "/d/top.sof", 35, 64);
    auto* image = new PGMIO_BITFIELD("test", 64, false, 12, true);
    fpga->set_bitfield(image);
    ASSERT_TRUE(f.write("chain.svf"));
    const std::string text = test_read_file<std::string>(f.out.file("chain.svf"));
    expect_player_accepts(f.out.file("chain.svf"));
    // Before the configuration: bypass on for the FPGA alone (device index 0, BYPASS above it).
    EXPECT_NE(text.find("SIR 20 TDI (FFEEE);\nRUNTEST IDLE 50 TCK ENDSTATE IDLE;\nSIR 20 TDI (FFC02);"),
              std::string::npos) << text;
    // After the start-up: the I/O configuration reload (12 bits of ones after the FPGA's
    // position), then the bypass off, then the final BYPASS load.
    EXPECT_NE(text.find("RUNTEST 512 TCK;\n"
                        "STATE RESET;\nRUNTEST 8192 TCK;\nSIR 20 TDI (FFC0D);\nRUNTEST 10000 TCK;\n"
                        "SDR 13 TDI (0FFF);\nSIR 20 TDI (FFC06);\nRUNTEST 10000 TCK;\nSDR 33 TDI (000000000);\n"
                        "STATE RESET;\nRUNTEST 8192 TCK;\nSIR 20 TDI (FFDEE);\nRUNTEST 50 TCK;\n"
                        "SIR 20 TDI (FFFFF);\nRUNTEST 10000 TCK;\nSTATE IDLE;\n"),
              std::string::npos) << text;
    // An FPGA that needs the reload without I/O configuration data is device data the writer
    // cannot use.
    image->set_cff_base_address(nullptr);
    image->set_cff_bit_size(0);
    EXPECT_FALSE(f.write("bad.svf"));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
    EXPECT_EQ(f.out.names(), std::vector<std::string>{"chain.svf"});
}

TEST(PgmioSvfDriver, EngineChainEndToEnd)
{
    SVF_CHAIN f;
    widmorel_test_reset();
    cfg_set_on("pgm_xq_enable", true);
    widmorel_test_set_device(12, 24, 5);
    widmorel_test_script_keys(std::string(dstr_get_debug_string(DEV_FAMILY_ENUM(12))) + ":SDM:", {{"PROGRAM"}});
    f.add("DEV_A", 12, "/d/a.sof");
    f.add("DEV_B", 5, "");
    ASSERT_TRUE(f.write("chain.svf"));
    const std::string text = test_read_file<std::string>(f.out.file("chain.svf"));
    expect_player_accepts(f.out.file("chain.svf"));
    EXPECT_EQ(text, std::string(REGTEST_HEADER).replace(std::string(REGTEST_HEADER).find("\"-\""), 3, "\"-, -\"") +
                        "FREQUENCY 10000000 HZ;\nSIR 20 TDI (FFFFF);\nSDR 25 TDI (0000000);\n"
                        "SIR 20 TDI (FFFFF);\nRUNTEST IDLE 10000 TCK ENDSTATE IDLE;\nSTATE IDLE;\n");
    widmorel_test_reset();
}

TEST(PgmioSvfDriver, RefusedChainsWriteNothing)
{
    struct ROW
    {
        int family;
        int die;
        const char* file;
        unsigned message;
    };
    const ROW rows[] = {
        {40, 1, "/d/a.pof", 210015},   // QEV9000: refused, not a program fault
        {12, 1, "/d/a.pof", 210015},   // a family the writer has no algorithm for
        {10, 1, "/d/a.pof", 210015},   // a loader device without a loader image
        {25, 292, "/d/a.sof", 210015}, // a device code the writer does not serve
        {25, 1, "/d/a.txt", 210010},
        {25, 1, "", 210000},           // no programming file in the chain
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + " " + row.file);
        SVF_CHAIN f;
        f.add("DEV_A", row.family, row.file, row.die);
        f.add("DEV_B", 12, "");
        EXPECT_FALSE(f.write("chain.svf"));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, row.message), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_TRUE(f.out.names().empty());
    }
    for (int no_device : {0, 1})
    {
        // An element whose file was never read has no data to write, and one without a device
        // is no device: either is named by its place in the chain, and nothing is written.
        SCOPED_TRACE(no_device);
        SVF_CHAIN f;
        f.add("DEV_A", 25, "/d/a.sof", 1, 1000);
        if (no_device)
        {
            f.owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>());
            f.chain.push_back(f.owned.back().get());
        }
        else
            f.add("DEV_B", 25, "")->set_path(FIO_PATH("/d/b.sof"));
        EXPECT_FALSE(f.write("chain.svf"));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210005), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        ASSERT_FALSE(msg_test_get_messages().empty());
        EXPECT_NE(msg_test_get_messages()[0].text.find("Device index 2 "), std::string::npos);
        EXPECT_TRUE(f.out.names().empty());
    }
    {
        // The chain's maximum passes over a null element.
        SVF_CHAIN f;
        f.add("DEV_A", 25, "/d/a.sof");
        f.chain.push_back(nullptr);
        std::string maximum = "as given";
        pgmio_get_max_tck_frequency(&f.chain, maximum);
        EXPECT_EQ(maximum, "10.0 MHz");
    }
    {
        // No chain at all.
        SVF_CHAIN f;
        PGMIO_SVF svf(0, false, 10000000, 4, false);
        EXPECT_FALSE(svf.create_output_file(nullptr, "10.0 MHz", FIO_PATH(f.out.file("chain.svf"))));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210000), 1u);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        EXPECT_TRUE(f.out.names().empty());
    }
    {
        // A frequency the chain cannot run at.
        SVF_CHAIN f;
        SVF_BITSTREAM_DOUBLE bitstream;
        f.add("PLOV10K_T", 25, "/d/top.sof", 1, 1000);
        EXPECT_FALSE(f.write("chain.svf", "33.0 MHz"));
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210016), 1u);
        EXPECT_TRUE(f.out.names().empty());
    }
}

TEST(PgmioSvfDriver, FailuresLeaveNoFile)
{
    SVF_CHAIN f;
    SVF_BITSTREAM_DOUBLE bitstream;
    f.add("PLOV10K_T", 25, "/d/top.SOF", 1, 1000);
    ASSERT_TRUE(test_write_file(f.out.file("chain.svf"), "old"));
    // The converter cannot build the bitstream: the write fails, the old file stays.
    bitstream.status = false;
    EXPECT_FALSE(f.write("chain.svf"));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
    EXPECT_EQ(test_read_file<std::string>(f.out.file("chain.svf")), "old");
    EXPECT_EQ(f.out.names(), std::vector<std::string>{"chain.svf"});
    // A folder that does not exist.
    bitstream.status = true;
    msg_test_clear_messages();
    EXPECT_FALSE(f.write("missing/chain.svf"));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210006), 1u);
    // The same chain writes once the converter can.
    EXPECT_TRUE(f.write("chain.svf"));
    EXPECT_NE(test_read_file<std::string>(f.out.file("chain.svf")), "old");
    EXPECT_EQ(f.out.names(), std::vector<std::string>{"chain.svf"});
}

TEST(PgmioSvfDriver, DeviceWithoutUsableSiliconIdWritesNoFile)
{
    // A configuration device whose constant sets hold no silicon-ID record is refused as
    // device data: one message with its name, no file.
    SVF_CHAIN f;
    PGMIO_DEVICE_CONSTANTS constants(16, 7, false, true, 0, 0, 3, 40, 5, 6, 70, 8, 9, 10, 11, nullptr);
    f.file_info.set_device_constants(&constants);
    PGM_CHAIN_ELEMENT* element = f.add("ZPD_T", 21, "/d/cfg.pof");
    auto* mapped = new PGMIO_PCF_MAPPED_DATA(&f.file_info);  // the info frees it
    mapped->m_n_columns = 2;
    element->get_pcf_info()->get_mapped_tree()->push_back(mapped);
    PGMIO_SVF svf(0, false, 10000, 4, false);
    EXPECT_FALSE(svf.create_output_file(&f.chain, "10.0 MHz", FIO_PATH(f.out.file("c.svf"))));
    EXPECT_TRUE(svf.m_got_zpd);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210015), 1u);
    EXPECT_TRUE(f.out.names().empty());
}

TEST(PgmioSvfHeader, ChainTckLimit)
{
    struct ELEMENT
    {
        int family;
        const char* file;
    };
    struct ROW
    {
        std::vector<ELEMENT> elements;
        const char* text;
    };
    const ROW rows[] = {
        {{{41, "/d/a.pof"}, {14, "/d/b.sof"}}, "18.0 MHz"},
        {{{41, "/d/a.pof"}, {14, "/d/b.sof"}, {6, "/d/k.ekp"}}, "10.0 KHz"},
        {{{41, "/d/a.pof"}, {6, "/d/k.ekp"}, {14, "/d/b.sof"}}, "10.0 KHz"},  // a fixed need wins either way
        {{{41, "/d/a.pof"}, {14, "/d/b.sof"}, {6, "/d/k.ekp"}, {7, "/d/l.ekp"}}, "0"},
        {{{6, "/d/k.ekp"}, {49, "/d/l.ekp"}}, "10.0 KHz"},
        {{{8, "/d/k.ekp"}, {25, "/d/b.sof"}}, "100.0 KHz"},
        {{{10, "/d/a.pof"}, {61, "/d/b.pof"}}, "25.0 MHz"},
        {{{6, "/d/a.sof"}, {12, "/d/b.pof"}}, "10.0 MHz"},
        {{{41, ""}, {14, ""}}, "as given"},  // elements without file do not limit it
        {{{6, "/d/k.ekp"}, {14, ""}}, "10.0 KHz"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.text);
        SVF_CHAIN f;
        for (const ELEMENT& e : row.elements)
            f.add("DEV_" + std::to_string(f.chain.size()), e.family, e.file)->set_configure_volatile_security_key(false);
        std::string text = "as given";
        pgmio_get_max_tck_frequency(&f.chain, text);
        EXPECT_EQ(text, row.text);
    }
}

TEST(PgmioSvfHeader, InitialCheck)
{
    struct ROW
    {
        std::vector<const char*> files;
        bool ok;
        unsigned devices;
        unsigned message;
    };
    const ROW rows[] = {
        {{"/d/a.POF", "", "/d/b.Sof", "/d/d.ekp"}, true, 4, 0},
        {{"/d/a.pof", "/d/c.jic", "/d/d.pof"}, false, 2, 210066},  // a loader image without its flash
        {{"/d/a.pof", "/d/b.rbf", "/d/c.pof"}, false, 1, 210010},
        {{"", ""}, false, 2, 210000},
        {{}, false, 0, 210000},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.files.size());
        SVF_CHAIN f;
        for (const char* file : row.files)
            f.add("DEV_" + std::to_string(f.chain.size()), 25, file);
        PGMIO_SVF svf(0, false, 10000, 4, false);
        svf.m_chain = &f.chain;
        svf.m_n_devices = 0;
        EXPECT_EQ(svf.initial_check(), row.ok);
        EXPECT_EQ(svf.m_n_devices, row.devices);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), row.message ? 1u : 0u)
            << (msg_test_get_messages().empty() ? "" : msg_test_get_messages()[0].text);
        if (row.message)
        {
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, row.message), 1u);
        }
    }
}

TEST(PgmioSvfHeader, DeviceLinesOutsideRegressionRuns)
{
    SVF_CHAIN f;
    SVF_BITSTREAM_DOUBLE bitstream;
    cfg_set_on("pgmio_regtest", false);
    const std::string source = f.out.file("to\np.sof");
    ASSERT_TRUE(test_write_file(source, "x"));
    PGM_CHAIN_ELEMENT* element = f.add("PLOV10K_T", 25, source, 1, 1000);
    element->get_pcf_info()->set_jtag_device_name("PLOV\r10K_T");
    element->set_bitfield(new PGMIO_BITFIELD("test", 64));
    element->get_bitfield()->set_jtag_user_code(0x12AB);
    f.add("DEV_B", 12, "");
    ASSERT_TRUE(f.write("chain.svf"));
    const std::string text = test_read_file<std::string>(f.out.file("chain.svf"));
    expect_player_accepts(f.out.file("chain.svf"));
    // Names and paths cannot break their comment lines.
    EXPECT_NE(text.find("\n!Torvane Ostra SVF converter "), std::string::npos);
    EXPECT_NE(text.find("\n!Device #1: PLOV 10K_T - " + f.out.file("to p.sof") + " "), std::string::npos) << text;
    EXPECT_NE(text.find("\n!Device #2: DEV_B - no programming file\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n!NOTE \"USERCODE\" \"000012AB, -\";\n!\n!NOTE \"CHECKSUM\" "), std::string::npos);
    for (std::size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1))
        EXPECT_TRUE(text[at + 1] == '!' || std::isupper(static_cast<unsigned char>(text[at + 1])) || text[at + 1] == '\t')
            << text.substr(at + 1, 40);
}
