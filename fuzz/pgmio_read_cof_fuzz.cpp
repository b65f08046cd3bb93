// Feeds arbitrary bytes, as a setup file (XML or text form), to the setup reader.  Programming
// files named in the setup go to a reader that opens nothing: "/f/a.sof" is a small image of
// the one catalogue device, every other name is missing.  A read may fail with a message; it may
// not stop with an internal error or crash, and a chain may hold only elements.
#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "msg.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_chain_services.h"
#include "pgmio_cpf_advanced_options.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_fuzz_file_reader.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_sax2_reader.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct FUZZ_WORLD final : ZUR_UROICE_PROVIDER, PGMIO_PCF_SOURCE, PGMIO_FUZZ_FILE_READER
{
    std::unique_ptr<ZUR_UROICE> device;
    std::vector<PGMIO_PCF_FILE_INFO*> sets;
    std::string path;

    FUZZ_WORLD()
    {
        device.reset(ZUR_UROICE_FACTORY::create_device("TK1FUZZ", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(7),
                                                       DEV_FAMILY_ENUM(7), DEV_PKG_ENUM(0), 0, "fuzz", "fuzz", false,
                                                       false, false, true, false, new PGMIO_DEVICE_INFO(), 0, 0, 0, 0,
                                                       0));
        auto* set = new PGMIO_PCF_FILE_INFO();
        set->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>());
        sets.push_back(set);
        image_device = device.get();
        zur_uroice_register_provider(this);
        pgmio_register_pcf_source(this);
        pgmio_register_file_reader(this);
        msg_test_start_capture();
        path = fuzz_scratch_folder("pgmio_cof_fuzz") + "/input";
        // One initialisation of the XML library held for the whole process: the reader's own
        // then only counts, instead of building the library's tables for every input.
        std::string error;
        if (!pgmio_xml_initialize(&error))
            std::abort();
    }
    const ZUR_UROICE* lookup_device(const std::string& name, bool* nand) const override
    {
        if (nand != nullptr)
            *nand = false;
        return gen_stricmp(device->get_name().c_str(), name.c_str()) == 0 ? device.get() : nullptr;
    }
    bool has_pcf_info(const ZUR_UROICE&) const override { return true; }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE&) const override { return &sets; }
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
    msg_test_clear_messages();
    pgmio_fuzz_write_file(w.path, data, size);
    PGMIO_FILE_OPTIONS options;
    PGMIO_CPF_ADVANCED_OPTIONS advanced;
    DSET_QX_DEV_OPTIONS_INFO record;
    {
        PGMIO_CCF ccf(FIO_PATH("/f/out.pof"), "", &options, 1, 0);
        ccf.set_cpf_advanced_options(&advanced);
        ccf.set_internal_configuration_option(&record);
        bool nand = false;
        (void)PGMIO_CCF::read_cof(FIO_PATH(w.path), &ccf, &nand, true);
        for (unsigned page = 0; page < ccf.get_n_pages() && page < 8; ++page)
            for (unsigned chain = 0; chain < ccf.get_width() && chain < 8; ++chain)
                for (const PGM_CHAIN_ELEMENT* e : ccf.get_device_chain(chain, page))
                    if (e == nullptr)
                        std::abort();
        ccf.set_cpf_advanced_options(nullptr);
        ccf.set_internal_configuration_option(nullptr);
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    return 0;
}
