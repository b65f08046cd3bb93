// Whether a conversion cuts its pages into flash-loader packets: a POF for a CFI flash, unless
// the scheme is active parallel or the switch keeps raw data pages.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr int k_cfi_flash = 34;
constexpr int k_serial_configuration_device = 20;
constexpr int k_active_parallel = 8;
constexpr int k_fast_passive_parallel = 3;
} // namespace

TEST(PgmioF2pMustPacketize, PofForACfiFlashOnly)
{
    CHAIN_TEST_WORLD world;
    world.add("CFI_64MB", k_cfi_flash);
    world.add("ZPDS64", k_serial_configuration_device);

    struct CASE
    {
        const char* name;
        bool pof;
        const char* eprom;
        int scheme;
        bool raw_pages_switch;
        bool expected;
    };
    const CASE cases[] = {
        {"POF for a CFI flash", true, "CFI_64MB", k_fast_passive_parallel, false, true},
        {"POF for a CFI flash, name in other case", true, "cfi_64mb", k_fast_passive_parallel, false, true},
        {"no POF", false, "CFI_64MB", k_fast_passive_parallel, false, false},
        {"no POF and no known device", false, "NO_SUCH_FLASH", k_fast_passive_parallel, false, false},
        {"active parallel", true, "CFI_64MB", k_active_parallel, false, false},
        {"raw data pages switch", true, "CFI_64MB", k_fast_passive_parallel, true, false},
        {"serial configuration device", true, "ZPDS64", k_fast_passive_parallel, false, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        cfg_test_clear_overrides();
        if (c.raw_pages_switch)
            cfg_set_on("USE_RBF_FOR_PFL_POF_DATA_PAGE");
        PGMIO_FILE_OPTIONS options;
        options.set_create_pof_file(c.pof);
        options.set_configuration_eprom(c.eprom);
        PGMIO_CCF ccf(FIO_PATH("/tmp/out/design.pof"), "", &options, 1, 1);
        ccf.set_passive_prog_mode(PGMIO_CONFIG_SCHEME(c.scheme));
        EXPECT_EQ(PGMIO_F2P::must_packetize(ccf), c.expected);
    }
    cfg_test_clear_overrides();

    // A setup without file options asks for no POF.
    PGMIO_CCF bare(FIO_PATH("/tmp/out/design.pof"), "", nullptr, 1, 1);
    EXPECT_FALSE(PGMIO_F2P::must_packetize(bare));
}

// An unknown configuration device is the POF writer's to refuse, with its message.
TEST(PgmioF2pMustPacketize, UnknownConfigurationDeviceIsNotPacketized)
{
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    options.set_create_pof_file(true);
    options.set_configuration_eprom("NO_SUCH_FLASH");
    PGMIO_CCF ccf(FIO_PATH("/tmp/out/design.pof"), "", &options, 1, 1);
    ccf.set_passive_prog_mode(PGMIO_CONFIG_SCHEME(k_fast_passive_parallel));
    EXPECT_FALSE(PGMIO_F2P::must_packetize(ccf));
}
