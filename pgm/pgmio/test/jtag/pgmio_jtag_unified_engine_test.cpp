// The unified engine with a scripted algorithm library: operation keys, bitstreams, shared
// keys, API filtering, the composed program and SVF vectors.
#include "pgmio_jtag_unified_engine.h"

#include "cfg_test.h"
#include "dstr_translator_enums_auto.h"
#include "fio.h"
#include "gen_test.h"
#include "jbc2_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_jbi_data.h"
#include "pgmio_jam.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_uni_engine_services.h"
#include "scripted_catalogue.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "widmorel_test.h"
#include "zur_uroice_provider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Keys are scripted for this family alone. Tests that need a device without keys use family 5 and
// no file, so it only takes up its place in the scan chain.
constexpr int FAMILY = 12;

std::string prefix(const char* type)
{
    return std::string(dstr_get_debug_string(static_cast<DEV_FAMILY_ENUM>(FAMILY))) + ":" + type + ":";
}

// The library reaches the engine through the chain pointer it was given.
void add_apis_hook(std::vector<PGMALGO_ELEMENT*>* chain, const std::vector<std::string>& apis, PGMALGO_ELEMENT*)
{
    // The argument is declared as a vector of elements, but the object behind it is the engine.
    // The cast holds only while the engine passes itself as the chain, so never use `chain` as a
    // real vector here.
    reinterpret_cast<PGMIO_JTAG_UNI_ENGINE*>(chain)->add_apis(&apis);
}

// Members are destroyed in reverse order, so the elements go before the catalogue that supplied
// their devices. `chain` holds plain pointers into `owned` and keeps the device order.
struct ENGINE_FIXTURE
{
    SCRIPTED_CATALOGUE catalogue;
    TEST_FOLDER out{"uni_out_"};
    TEST_FOLDER temp{"uni_tmp_"};
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    ENGINE_FIXTURE()
    {
        // The reset comes before the hook and the device are set, so nothing scripted by an
        // earlier test is left over.
        widmorel_test_reset();
        widmorel_test_set_hook(add_apis_hook);
        cfg_set_on("pgm_xq_enable", true);
        cfg_set_on("pgmio_regtest", true);
        gen_test_set_temp_path(temp.path());
        pgmio_jam_set_template_dir(PGMIO_TEST_SOURCE_DIR "/../jam");
        widmorel_test_set_device(FAMILY, 24, 5);
    }
    // The settings are process-wide. Undoing them here also covers a test that an ASSERT ends
    // early, since the fixture is a local object of the test.
    ~ENGINE_FIXTURE()
    {
        cfg_test_clear_overrides();
        gen_test_set_temp_path("");
        pgmio_jam_set_template_dir("");
        widmorel_test_reset();
    }

    PGM_CHAIN_ELEMENT* add(const std::string& name, int family, const std::string& file)
    {
        const ZUR_UROICE* device = catalogue.add(name, static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_ENUM(1));
        // The catalogue hands out const devices, hence the cast. The 10 is the instruction length,
        // seen again as IRSCAN 10 and, for two devices, as SIR 20.
        ZUR_UROICE_FACTORY::set_jtag_info(const_cast<ZUR_UROICE*>(device),
                                          new PGM_JTAG_INFO(10, 0x020B10DD, 0x0FFFFFFF, 1, 3, 0));
        owned.push_back(std::make_unique<PGM_CHAIN_ELEMENT>(device));
        // With an empty file name the element gets no path and is not marked as loaded, which is
        // how a test puts a device in the chain that is not to be programmed.
        if (!file.empty())
        {
            owned.back()->set_path(FIO_PATH(file));
            owned.back()->get_pcf_info()->set_obj_loaded(true);  // taken as read
        }
        chain.push_back(owned.back().get());
        return chain.back();
    }
};

std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

// The upper-case .SOF shows that the extension is matched without regard to case. One engine
// serves all the calls, so turning the switch off must take effect at the next call.
TEST(PgmioUniEngine, KeysOnlyWithTheSwitchAndForSramFiles)
{
    ENGINE_FIXTURE f;
    widmorel_test_script_keys(prefix("SDM"), {{"PROGRAM"}});
    PGMIO_JTAG_UNI_ENGINE engine;
    PGM_CHAIN_ELEMENT* sram = f.add("DEV_A", FAMILY, "/d/top.SOF");
    PGM_CHAIN_ELEMENT* pof = f.add("DEV_B", FAMILY, "/d/top.pof");
    EXPECT_EQ(engine.create_pgmalgo_element(sram, 0, false)->get_engine_key_to_type_map().size(), 1u);
    EXPECT_TRUE(engine.create_pgmalgo_element(pof, 0, false)->get_engine_key_to_type_map().empty());
    EXPECT_TRUE(engine.create_pgmalgo_element(sram, 0, true)->get_engine_key_to_type_map().empty());
    cfg_set_on("pgm_xq_enable", false);
    EXPECT_TRUE(engine.create_pgmalgo_element(sram, 0, false)->get_engine_key_to_type_map().empty());
    // A null element is a program fault that ends in a fatal internal error, unlike the cases
    // above, which return an element with an empty key map.
    EXPECT_FATAL_INTERNAL_ERROR(engine.create_pgmalgo_element(nullptr, 0, false), "element", "PGMIO");
}

namespace {

struct BITSTREAM_DOUBLE final : PGMIO_CONCATENATED_BITSTREAM_SOURCE
{
    unsigned bits = 16;
    bool status = true;
    int calls = 0;
    PGMIO_BIT_VECTOR* create_concatenated_bitstream(PGM_CHAIN_ELEMENT*, bool* result, bool, bool, std::uint32_t,
                                                    PGMIO_CONFIG_SCHEME) override
    {
        ++calls;
        *result = status;
        // A vector is returned even when `status` is false, so the failure case rests on the flag
        // and not on a null pointer.
        return new PGMIO_BIT_VECTOR(bits, true, PGMIO_BIT_VECTOR_TYPE(0));
    }
};

}  // namespace

TEST(PgmioUniEngine, BitstreamAttachment)
{
    ENGINE_FIXTURE f;
    widmorel_test_script_keys(prefix("SDM"), {{"CONFIGURE", 0x40000000u}, {"PROGRAM", 0x80000000u}});
    PGM_CHAIN_ELEMENT* element = f.add("DEV_A", FAMILY, "/d/top.sof");
    {
        // The emulation bitstream comes first.
        widmorel_test_set_emulation_bitstream({1, 2, 3});
        PGMIO_JTAG_UNI_ENGINE engine;
        const PGMALGO_ELEMENT* algo = engine.create_pgmalgo_element(element, 0, false);
        EXPECT_EQ(algo->m_bitstream_bytes, 3u);
        // Two keys are scripted, and the element returned is the one for CONFIGURE, the first of
        // them.
        EXPECT_EQ(algo->m_db_flags, 0x40000000u);
        // Without this the next block would still get the three emulation bytes, and the generator
        // would not be asked.
        widmorel_test_set_emulation_bitstream({});
    }
    {
        BITSTREAM_DOUBLE generator;
        pgmio_register_concatenated_bitstream_source(&generator);
        PGMIO_JTAG_UNI_ENGINE engine;
        // The generator's 16 bits make 2 bytes.
        EXPECT_EQ(engine.create_pgmalgo_element(element, 0, false)->m_bitstream_bytes, 2u);
        EXPECT_EQ(generator.calls, 1);  // only the key that needs it
        {
            // A generator that reports failure: the element goes on without a bitstream.
            generator.status = false;
            MSG_TEST_CAPTURE capture;
            // Failure is reported as an internal error that does not stop the call: an element
            // still comes back, with 0 bitstream bytes.
            EXPECT_EQ(engine.create_pgmalgo_element(element, 0, false)->m_bitstream_bytes, 0u);
            ASSERT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
            EXPECT_NE(msg_test_get_messages()[0].text.find("status && bit_vector"), std::string::npos);
            generator.status = true;
        }
        // 12 % 8 leaves 4, and a bitstream that is not whole bytes is fatal.
        generator.bits = 12;
        EXPECT_FATAL_INTERNAL_ERROR(engine.create_pgmalgo_element(element, 0, false),
                                    "!(bit_vector->get_bit_size() % 8)", "PGMIO");
        // The registration keeps a pointer to the local `generator`, so it must be withdrawn
        // before the block ends.
        pgmio_register_concatenated_bitstream_source(nullptr);
    }
}

TEST(PgmioUniEngine, ComposedProgramSharesKeysAndFiltersApis)
{
    ENGINE_FIXTURE f;
    // Each of the two .sof devices gets these 300 bytes, so the joined array J2 below has 2 * 300
    // * 8 = 4800 bits.
    widmorel_test_set_emulation_bitstream(std::vector<unsigned char>(300, 0xA5));
    widmorel_test_script_keys(prefix("SDM"), {{"CONFIGURE", 0x40000000u, {"SEND_PACKET"}},
                                              {"READBACK", 0x80000000u, {"ACCESS_DR", "SEND_PACKET"}}});
    f.add("DEV_A", FAMILY, "/d/a.sof");
    f.add("DEV_B", 5, "");
    f.add("DEV_C", FAMILY, "/d/c.sof");
    MSG_TEST_CAPTURE capture;
    PGMIO_JAM jam;
    ASSERT_TRUE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("chain.jam")), false));
    const std::string text = test_read_file<std::string>(f.out.file("chain.jam"));
    std::vector<unsigned char> bytes;
    std::string message;
    EXPECT_EQ(jbc2_test_compile_text(text, &bytes, &message), 0) << message << "\n" << text;
    // Two keys, each one procedure although two devices have them; the second device's
    // elements are children and never called.
    EXPECT_EQ(count_of(text, "IRSCAN 10, $FFF;\nDRSCAN 24, $000000;\n"), 2u);
    EXPECT_EQ(count_of(text, " THEN CALL "), 2u);
    // J0 and J1 have one entry per device in chain order. DEV_B has no file, so its middle entry
    // is 0.
    EXPECT_NE(text.find("INTEGER J0[3] = \n5, 0, 5;\n"), std::string::npos);
    EXPECT_NE(text.find("INTEGER J1[3] = \n300, 0, 300;\n"), std::string::npos);
    EXPECT_NE(text.find("BOOLEAN J2[4800] = @\n"), std::string::npos);
    EXPECT_NE(text.find("ACTION READBACK = "), std::string::npos);
    EXPECT_NE(text.find("ACTION CONFIGURE = PR_INIT, L28, L27;\n"), std::string::npos);
    // API data and procedures of the requested APIs only.
    EXPECT_NE(text.find("BOOLEAN J14[32];\n"), std::string::npos);
    EXPECT_NE(text.find("INTEGER J158 = 0;\n"), std::string::npos);
    EXPECT_EQ(text.find("PROCEDURE J23 "), std::string::npos);
    EXPECT_NE(text.find("PROCEDURE J46 USES TEMP_DATA;\n"), std::string::npos);
    EXPECT_NE(text.find(" USES DEVICE_DATA, TEMP_DATA, J46, J32;\n"), std::string::npos);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    EXPECT_TRUE(f.temp.names().empty());

    // As byte code it loads as a configuration file for several devices.
    ASSERT_TRUE(jam.create_output_file(&f.chain, FIO_PATH(f.out.file("chain.jbc")), false));
    PGMIO_JBI_DATA reader;
    PGMIO_BITFIELD* image = nullptr;
    ASSERT_TRUE(reader.load_jam_file(f.out.file("chain.jbc"), nullptr, &image));
    // The reader hands back a plain pointer, which is owned from here on so that later checks
    // cannot leak it.
    std::unique_ptr<PGMIO_BITFIELD> owned(image);
    EXPECT_TRUE(reader.is_checked());
    EXPECT_EQ(reader.get_jam_device_type(), std::uint32_t(PGMIO_JBI_CAN_CONFIGURE));
    EXPECT_EQ(reader.get_device_name(), "DEV_A, DEV_B, DEV_C");
    if (outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the file is not read by the independent reader"))
    {
        const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) +
                                    " " PGMIO_TEST_SOURCE_DIR "/jtag/pgmio_jam_check.py " + f.out.file("chain.jam");
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST(PgmioUniEngine, FailuresLeaveNoFiles)
{
    // 0: the generation fails, 1: the library has no object, 2: no temporary folder, which the
    // engine does not need (its texts stay in memory): the program is written.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ENGINE_FIXTURE f;
        WIDMOREL_TEST_OPERATION op{"PROGRAM"};
        // The failing key is scripted after VERIFY, which works, so one good key must not leave a
        // partial file behind.
        op.fail_generate = kind == 0;
        op.fail_create = kind == 1;
        widmorel_test_script_keys(prefix("SDM"), {{"VERIFY", 0x80000000u, {"SEND_PACKET"}}, op});
        f.add("DEV_A", FAMILY, "/d/a.sof");
        // This path lies inside the output folder and is never created. The check of
        // `f.out.names()` below therefore also proves that the writer does not create it.
        if (kind == 2)
            gen_test_set_temp_path(f.out.file("no_such_folder"));
        MSG_TEST_CAPTURE capture;
        PGMIO_JAM jam;
        const std::string name = kind == 2 ? "chain.jam" : "chain.jbc";
        // Only kind 2 may succeed, so the expected result is the comparison itself.
        EXPECT_EQ(jam.create_output_file(&f.chain, FIO_PATH(f.out.file(name)), false), kind == 2);
        if (kind == 2)
        {
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
            EXPECT_EQ(f.out.names(), std::vector<std::string>{name});
        }
        else
        {
            ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);  // the write says why it failed
            EXPECT_NE(msg_test_get_messages().back().text.find("Can't save or open file"), std::string::npos);
            EXPECT_TRUE(f.out.names().empty());
        }
        EXPECT_TRUE(f.temp.names().empty());
    }
}

TEST(PgmioUniEngine, SvfVectors)
{
    ENGINE_FIXTURE f;
    widmorel_test_script_keys(prefix("SDM"), {{"PROGRAM"}, {"VERIFY"}});
    f.add("DEV_A", FAMILY, "/d/a.sof");
    f.add("DEV_B", 5, "");
    PGMIO_JTAG_UNI_ENGINE engine;
    // Every element has to be presented before the vectors are written, even DEV_B without a file,
    // because the scans must span the whole chain.
    for (PGM_CHAIN_ELEMENT* element : f.chain)
        engine.create_pgmalgo_element(element, 0, false);
    std::ofstream out(f.out.file("chain.svf"));
    EXPECT_TRUE(engine.svf_create_vectors(&out, 1000000));
    // Closing flushes the stream; the file is read back through a separate handle just below.
    out.close();
    // Each key gives one block of three lines. SIR 20 is two instruction registers of 10 bits; SDR
    // 25 is the 24 bits set in the fixture plus one bypass bit for DEV_B, written as 7 hex digits.
    EXPECT_EQ(test_read_file<std::string>(f.out.file("chain.svf")),
              "FREQUENCY 1000000 HZ;\nSIR 20 TDI (FFFFF);\nSDR 25 TDI (0000000);\n"
              "FREQUENCY 1000000 HZ;\nSIR 20 TDI (FFFFF);\nSDR 25 TDI (0000000);\n");
    // Each key is created once for the chain, in the order scripted.
    EXPECT_EQ(widmorel_test_created(), (std::vector<std::string>{"2 " + prefix("SDM") + "PROGRAM",
                                                                 "2 " + prefix("SDM") + "VERIFY"}));
    EXPECT_FATAL_INTERNAL_ERROR(engine.svf_create_vectors(nullptr, 0), "outfp", "PGMIO");
}
