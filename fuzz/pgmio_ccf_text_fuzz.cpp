// The sectioned text form of a conversion setup read on its own (PGMIO_CCF::open_ccf), with a
// configuration device for each set of options the text may hold (the ZPD2 and ZPD1 sections by
// die type, the ZPD16 section by family) and one without options.  Programming files named in
// the setup go to a reader that opens nothing: "/f/a.sof" is a small image, every other name is
// missing.  A read may fail; it may not stop with an internal error or crash, and the pages and
// chains it built hold only elements.
#include "fuzz_scratch_folder.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_fuzz_world.h"
#include "pgmio_ccf.h"
#include "pgmio_cpf_advanced_options.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_fuzz_file_reader.h"
#include "pgmio_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
struct CCF_FUZZ_WORLD final : PGM_FUZZ_WORLD, PGMIO_FUZZ_FILE_READER
{
    std::string path;

    CCF_FUZZ_WORLD()
    {
        image_device = add_device("TK1FUZZ", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(7), DEV_PKG_ENUM(0), 0, 0);
        add_device("TKZPD2", DEV_DEVICE_ENUM(294), DEV_FAMILY_ENUM(21), DEV_PKG_ENUM(0), 0, 0);
        add_device("TKZPD1", DEV_DEVICE_ENUM(292), DEV_FAMILY_ENUM(21), DEV_PKG_ENUM(0), 0, 0);
        add_device("TKZPD1L", DEV_DEVICE_ENUM(293), DEV_FAMILY_ENUM(21), DEV_PKG_ENUM(0), 0, 0);
        add_device("TKZPD16", DEV_DEVICE_ENUM(300), DEV_FAMILY_ENUM(58), DEV_PKG_ENUM(0), 0, 0);
        auto* set = new PGMIO_PCF_FILE_INFO();
        set->set_options_list(new std::vector<PGMIO_PCF_OPTIONS*>());
        sets.push_back(set);
        open();
        pgmio_register_file_reader(this);
        path = fuzz_scratch_folder("pgmio_ccf_text_fuzz") + "/input.ccf";
    }
};

CCF_FUZZ_WORLD& world()
{
    static CCF_FUZZ_WORLD* w = new CCF_FUZZ_WORLD();
    return *w;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCF_FUZZ_WORLD& w = world();
    if (size > (1u << 16))
        return 0;
    msg_test_clear_messages();
    pgmio_fuzz_write_file(w.path, data, size);
    PGMIO_FILE_OPTIONS options;
    PGMIO_CPF_ADVANCED_OPTIONS advanced;
    DSET_QX_DEV_OPTIONS_INFO record;
    {
        PGMIO_CCF ccf(FIO_PATH("/f/out.pof"), "", &options, 1, 0);
        ccf.set_cpf_advanced_options(&advanced);
        ccf.set_internal_configuration_option(&record);
        // A failed read is told by the caller (the setup reader names the file).
        (void)PGMIO_CCF::open_ccf(FIO_PATH(w.path), &ccf);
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
    msg_test_clear_messages();
    return 0;
}
