// Name lookups of the device catalogue with their conversions and withheld devices, the
// active-serial rules, and the device questions answered from constant sets.
#include "zur_uroice_catalogue_test.h"

#include "dstr_enums.h"
#include "pgm_pcf_container.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_enums.h"
#include "pgmio_pcf_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
// A record of family `family` without IDCODE.
std::string plain(const std::string& name, int die, int family, const std::string& pcf = "NONE", int pkg = 0)
{
    return zur_uroice_record(name, die,
                             std::to_string(family) + " " + std::to_string(family) + " " + std::to_string(pkg) +
                                 " 0 " + pcf + " 0 0 8 1 0 0 1/3 0 0x00000000000000000000");
}

std::string lookup_catalogue()
{
    return plain("CFI_512MB", 362, 34) + plain("CFI_1GB", 363, 34) + plain("CFI_256MB", 364, 34) +
           plain("QSPI_", 365, 34) + plain("MT25QU01G", 366, 34) + plain("MX66L2G", 367, 34) +
           plain("MX25L512", 368, 34) + plain("28F4G", 371, 34) + plain("ZPDQ256", 98, 10, "ZPDQ256", 20) +
           plain("ZPDQ512", 99, 10, "ZPDQ512") + plain("ZPDQL1024", 100, 10, "ZPDQL1024", 20) +
           plain("ZPDS_HIDE", 101, 10, "ZPDS_HIDE", 20) + plain("ZPDS_NOASC", 102, 10, "ZPDS_NOASC", 20) +
           plain("ZPDS128", 103, 10, "NONE", 20) +
           plain("IRV1K01", 1, 1) + plain("DUP", 2, 1) +
           plain("DUP", 3, 1);
}

void add_asc_sets(PGM_PCF_SERVER_TEST& server)
{
    server.add("zpdq256", {[] { return pgmio_test_make_asc_device(0x1000); }});
    server.add("zpdq512", {[] { return pgmio_test_make_asc_device(0x1000); }});
    server.add("zpdql1024", {[] { return pgmio_test_make_asc_device(0x1000 | (1u << 18)); }});
    server.add("zpds_hide", {[] { return pgmio_test_make_asc_device(0x1000 | (1u << 14)); }});
    server.add("zpds_noasc", {[] { return std::make_unique<PGMIO_PCF_FILE_INFO>(); }});
}
}  // namespace

TEST_F(ZurUroiceCatalogue, NameLookupsConvertFlashAndCascadeNames)
{
    add_asc_sets(m_pcf);
    catalogue(lookup_catalogue());
    const struct
    {
        const char* name;
        const char* expected;  // null: nothing found
        bool nand;
        std::size_t reports;   // non-fatal internal errors
    } cases[] = {
        {"CFI_512MB", "CFI_512MB", false, 0},
        {"cfi_1gb", "CFI_1GB", false, 0},
        {"2*cfi_512mb", "CFI_1GB", false, 0},
        {"2*CFI_256MB", "CFI_512MB", false, 0},
        {"2*CFI_128MB", nullptr, false, 0},  // no CFI_128MB: searched unchanged
        {"QSPI_512MB*2", "CFI_1GB", false, 0},
        {"QSPI_256MB", "CFI_256MB", false, 0},
        {"QSPI_1GB", "CFI_1GB", false, 0},
        {"QSPI_", "QSPI_", false, 0},  // too short to convert: searched unchanged
        {"QSPI_99999999999999999999MB*8", nullptr, false, 0},
        {"NAND_512MB", "CFI_512MB", true, 0},
        {"ZPDS256", "ZPDQ256", false, 0},
        {"ZPDQ256*2", "ZPDQ512", false, 0},
        {"zpdql512 * 2", "ZPDQL1024", false, 0},
        {"ZPDQ256*4", nullptr, false, 0},  // a count the programmer cannot cascade: searched as it is
        {"ZPDQ256*0", nullptr, false, 0},
        {"ZPDQ256*00", nullptr, false, 0},
        {"ZPDQ256*x", nullptr, false, 0},
        {"MT25QU512*2", "MT25QU01G", false, 0},
        {"MX66L1G*2", "MX66L2G", false, 0},
        {"MX25L256*2", "MX25L512", false, 0},
        {"MX25L256*9", nullptr, false, 0},
        {"MT25QU512*0", nullptr, false, 0},
        {"MT25QU512*5", nullptr, false, 0},
        {"MT25QU512*10", nullptr, false, 0},
        {"MT25QU512*3", nullptr, false, 0},  // 1536 Mbit: no device of whole gigabits
        {"QSPI_768MB*2", nullptr, false, 0},  // 1536 MB likewise
        {"IRV1K01", "IRV1K01", false, 0},
        {"irv1k01lc240-1", "IRV1K01", false, 0},  // an ordering code, by its programming name
        {"28F4G", nullptr, false, 0},            // withheld without pgm_allow_cfi4g
        {"ZPDS_HIDE", nullptr, false, 0},        // withheld without PGM_ALLOW_ZPDS_HIDE
        {"ZPDS_NOASC", nullptr, false, 0},       // no serial-device record: not enabled
        {"zpds128", "ZPDS128", false, 0},        // no constant set: found (what needs one refuses it)
        {"", nullptr, false, 0},
        {"*", nullptr, false, 0},
        {"2*", nullptr, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        msg_test_clear_messages();
        bool nand = false;
        const ZUR_UROICE* found = ZUR_UROICE_INDEX::lookup_device(c.name, &nand);
        EXPECT_EQ(found != nullptr ? found->get_name() : "<null>", c.expected != nullptr ? c.expected : "<null>");
        EXPECT_EQ(nand, c.nand);
        EXPECT_EQ(count(MSG_TEST_INTERNAL_ERROR), c.reports);
        EXPECT_EQ(count(MSG_TEST_ERROR), 0u);
    }

    // "NONE" names no constant set: the server is never asked for one of that name.
    EXPECT_EQ(std::count(m_pcf.questions().begin(), m_pcf.questions().end(), "none"), 0);
    // The error for a name not found says so of a catalogue device without a constant set.
    const struct
    {
        const char* name;
        bool unrecognized;
        unsigned id;
        const char* text;
    } not_found[] = {
        {"zpds128", true, 210143, "Device ZPDS128 has no constant set"},
        {"ZPDS128", false, 210143, "Device ZPDS128 has no constant set"},
        {"NOSUCH", true, 20643, "Unrecognized configuration device NOSUCH."},
        {"NOSUCH", false, 210009, "Device NOSUCH is not supported"},
        {"ZPDS_HIDE", true, 20643, "Unrecognized configuration device ZPDS_HIDE."},
    };
    for (const auto& c : not_found)
    {
        SCOPED_TRACE(c.name);
        msg_test_clear_messages();
        std::unique_ptr<MSG_E> message(zur_uroice_msg_device_refused(c.name, c.unrecognized));
        message->post();
        ASSERT_EQ(msg_test_get_messages().size(), 1u);
        EXPECT_EQ(msg_test_get_messages()[0].id, c.id);
        EXPECT_EQ(msg_test_get_messages()[0].text.rfind(c.text, 0), 0u) << msg_test_get_messages()[0].text;
    }

    // The first device of a name in list order.
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device("DUP")->get_die_type(), 2);
    // Withheld devices and their switches.
    cfg_set_on("pgm_allow_cfi4g");
    cfg_set_on("PGM_ALLOW_ZPDS_HIDE");
    ASSERT_NE(ZUR_UROICE_INDEX::lookup_device("28F4G"), nullptr);
    ASSERT_NE(ZUR_UROICE_INDEX::lookup_device("zpds_hide"), nullptr);
    EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device("zpds_hide")->get_name(), "ZPDS_HIDE");
}

TEST_F(ZurUroiceCatalogue, ActiveSerialDevicesByFlagsPackageAndSecondFlag)
{
    add_asc_sets(m_pcf);
    catalogue(lookup_catalogue());
    const ZUR_UROICE* in_20 = named("ZPDQ256");
    const ZUR_UROICE* other_pkg = named("ZPDQ512");
    const ZUR_UROICE* second = named("ZPDQL1024");
    const ZUR_UROICE* hidden = named("ZPDS_HIDE");
    EXPECT_TRUE(ZUR_UROICE_INDEX::enable_asc_device(in_20, false, false));
    EXPECT_TRUE(ZUR_UROICE_INDEX::enable_asc_device(in_20, true, true));
    EXPECT_FALSE(ZUR_UROICE_INDEX::enable_asc_device(other_pkg, true, false));
    EXPECT_TRUE(ZUR_UROICE_INDEX::enable_asc_device(second, true, false));
    EXPECT_FALSE(ZUR_UROICE_INDEX::enable_asc_device(second, true, true));
    EXPECT_TRUE(ZUR_UROICE_INDEX::enable_asc_device(second, false, true));
    EXPECT_FALSE(ZUR_UROICE_INDEX::enable_asc_device(hidden, false, false));
    cfg_set_on("PGM_ALLOW_ZPDS_HIDE");
    EXPECT_TRUE(ZUR_UROICE_INDEX::enable_asc_device(hidden, true, false));
    // A device whose set has no serial-device record cannot be used.
    EXPECT_FALSE(ZUR_UROICE_INDEX::enable_asc_device(named("ZPDS_NOASC"), false, false));
    // One question per device, closing the database after it.
    EXPECT_EQ(std::count(m_pcf.questions().begin(), m_pcf.questions().end(), "zpds_hide"), 1);
    EXPECT_TRUE(m_pcf.close_after());

    EXPECT_FATAL_INTERNAL_ERROR(ZUR_UROICE_INDEX::enable_asc_device(named("CFI_1GB"), false, false),
                                "device != NULL && device->get_family_type() == DEV_FAMILY_ASC", "PGMIO");

    // Placeholders: not in the catalogue, owned by the caller.
    std::unique_ptr<ZUR_UROICE> placeholder(ZUR_UROICE_INDEX::create_new_asc_device("ZPDQ_NEW"));
    EXPECT_EQ(placeholder->get_family_type(), DEV_FAMILY_ASC);
    EXPECT_EQ(placeholder->get_pkg_type(), 20);
    EXPECT_EQ(placeholder->ir_length(), 0u);
    EXPECT_EQ(named("ZPDQ_NEW"), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(ZUR_UROICE_INDEX::create_new_asc_device(""), "!device_name.empty()", "PGMIO");
}

TEST_F(ZurUroiceCatalogue, DeviceQuestionsAnsweredFromItsConstantSets)
{
    m_pcf.add("fpga1", {[] {
                  auto set = pgmio_test_make_fbgen_fpga();
                  set->set_prog_mode_mask(0x81, 0);
                  return set;
              }});
    // The flow is on for a device with a family constant set whatever its record's flag.
    cfg_set_on("PGM_FORCE_USE_FBGEN_FLOW");
    catalogue(plain("FPGA1", 21, 44, "FPGA1") + plain("FPGA2", 22, 44, "none") +
              zur_uroice_record("SWIDS", 23, "44 44 0 0 FPGA1 0 0 10 0 0 0 1/3 2 11 12 0x00000000000000000000") +
              plain("FLOW", 24, 44, "X:FAM"));
    const ZUR_UROICE* fpga1 = named("FPGA1");
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = fpga1->get_pcf_info()->get_pcf_file_info("fpga1");
    ASSERT_NE(sets, nullptr);
    const PGMIO_PCF_FILE_INFO* set = sets->front();

    // SWIDs: the list first, then 0 for the frame-generator flow, then the constant set.
    EXPECT_EQ(named("SWIDS")->get_swid(1), 12u);
    EXPECT_EQ(named("FLOW")->get_swid(0), 0u);
    EXPECT_EQ(fpga1->get_swid(0), set->get_f2p_constants()->m_device_id);

    // Instructions: the constant set's, or only BYPASS without one.
    EXPECT_EQ(fpga1->instr(PGM_INSTR_NAME(5)), set->get_jtag_constants()->m_instr_set[5]);
    const ZUR_UROICE* fpga2 = named("FPGA2");
    EXPECT_EQ(fpga2->instr(PGM_INSTR_NAME(0)), fpga2->jtag_info()->instr(PGM_INSTR_NAME(0)));
    EXPECT_FATAL_INTERNAL_ERROR(fpga2->instr(PGM_INSTR_NAME(3)), "name == BYPASS", "PGMIO");

    // Configuration schemes: bits of the programming-mode mask, scheme modulo 32.
    EXPECT_TRUE(fpga1->is_config_scheme_supported(PGMIO_CONFIG_SCHEME(0)));
    EXPECT_FALSE(fpga1->is_config_scheme_supported(PGMIO_CONFIG_SCHEME(1)));
    EXPECT_TRUE(fpga1->is_config_scheme_supported(PGMIO_CONFIG_SCHEME(7)));
    EXPECT_TRUE(fpga1->is_config_scheme_supported(PGMIO_CONFIG_SCHEME(39)));
    EXPECT_EQ(m_pcf.questions(), std::vector<std::string>{"fpga1"});
}
