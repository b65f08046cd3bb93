// Feeds arbitrary bytes, as an I/O pin state file, to the chain element's IPS reader on a device
// with a register of 8 cells and two named pins.  A read may fail with a message; it may not stop
// with an internal error, crash or set a cell to a setting the register cannot hold.
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dstr_translator_enums_auto.h"
#include "fuzz_scratch_folder.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_fuzz_world.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_pcf_info_export.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

namespace
{
struct FUZZ_WORLD final : PGM_FUZZ_WORLD
{
    const ZUR_UROICE* device;
    std::string path;

    FUZZ_WORLD()
    {
        const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
        const DEV_DEVICE_ENUM die = DEV_PART_MANAGER::get_device_of(part);
        const DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get_family_of(die);
        device = add_device("TK4ZGX150", die, family, DEV_PKG_MBGA, 896, 0);
        add_device("TK4OTHER", die, family, DEV_PKG_MBGA, 896, 0);
        sets.push_back(new PGMIO_PCF_FILE_INFO());
        open();

        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_pad_info();
        builder.set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM(5), 8);
        builder.create_pkg_info(DEV_PKG_MBGA);
        builder.set_pad_int(0, DEV_PAD_INT_DATA_ENUM(3), 1);
        builder.set_pad_int(1, DEV_PAD_INT_DATA_ENUM(3), 3);
        builder.add_pin("A1", {0});
        builder.add_pin("B2", {1});
        dmgr_test_set_current_device(builder.build());

        path = fuzz_scratch_folder("pgm_ips_fuzz") + "/input";

        // The reader brackets each read with the XML library's set-up and clean-up; held set up
        // here, those only count, instead of building the library's tables for every input.
        xercesc::XMLPlatformUtils::Initialize();
        std::atexit([] { xercesc::XMLPlatformUtils::Terminate(); });
    }
};

FUZZ_WORLD& world()
{
    static FUZZ_WORLD* w = new FUZZ_WORLD();
    return *w;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_WORLD& w = world();
    pgmio_fuzz_write_file(w.path, data, size);
    PGM_CHAIN_ELEMENT element(w.device);
    PGM_JTAG_BSR* bsr = element.get_jtag_bsr();
    if (bsr == nullptr)
        std::abort();
    (void)element.read_ips_file(FIO_PATH(w.path));
    for (unsigned i = 0; i < bsr->n_bsr_cells(); ++i)
    {
        const char s = bsr->get_bsr_setting(i);
        if (s != '0' && s != '1' && s != 'S' && s != 'Z')
            std::abort();
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    // Freed before the input ends, so that libFuzzer sees no more allocations than frees and
    // keeps its leak check for inputs that really keep memory.
    msg_test_clear_messages();
    return 0;
}
