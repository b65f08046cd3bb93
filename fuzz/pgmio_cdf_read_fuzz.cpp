// Feeds arbitrary bytes as a chain description file in each dialect (the first byte picks CDF,
// JCF, FCF or the user parts file) behind a small device world and a programming-file reader
// that hands out a plain image for every path without opening it.  A read must end with a
// result: a failed one leaves an empty chain, a good one a chain of elements with devices.
#include "pgmio_cdf.h"

#include "fio.h"
#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_info_export.h"
#include "test_folder.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
class CDF_FUZZ_WORLD final : public ZUR_UROICE_PROVIDER, public PGMIO_FILE_READER_SOURCE, public PGMIO_PCF_SOURCE
{
public:
    CDF_FUZZ_WORLD()
    {
        // No constant tree file behind the devices ("none"); families: an FPGA, a CFI flash, an
        // active-serial configuration device.
        const std::pair<const char*, int> described[] = {{"TK1ABC", 7}, {"CFI_1MB", 34}, {"ZPDS16", 10}};
        for (const auto& d : described)
            m_devices.emplace_back(ZUR_UROICE_FACTORY::create_device(
                d.first, DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(d.second), DEV_FAMILY_ENUM(d.second), DEV_PKG_ENUM(0), 0,
                "none", "none", false, false, false, true, false, new PGMIO_DEVICE_INFO(), 0, 0, 0, 0, 0));
        // One small data field (512 bits), as a catalogue flash has a size to set up a child with.
        auto* set = new PGMIO_PCF_FILE_INFO();
        set->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 512, 0, 0xFFFFFFFFu, 0, 0)});
        set->set_n_fields(1);
        m_sets.push_back(set);
        zur_uroice_register_provider(this);
        pgmio_register_file_reader(this);
        pgmio_register_pcf_source(this);
        msg_test_start_capture();
    }

    const ZUR_UROICE* lookup_device(const std::string& name, bool*) const override
    {
        for (const auto& d : m_devices)
            if (gen_stricmp(d->get_name().c_str(), name.c_str()) == 0)
                return d.get();
        return nullptr;
    }
    // Every device has the same empty constant set.
    bool has_pcf_info(const ZUR_UROICE&) const override { return true; }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE&) const override { return &m_sets; }
    bool read_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image, const ZUR_UROICE** device,
                   const FIO_PATH&, std::string* device_name, bool, PGMIO_SENSITIVITY_MAP**, bool, PGMIO_PR_MASK**,
                   bool, PGMIO_REGION_MASK**, FIO_PATH*) override
    {
        if (path.fullpath().size() % 3 == 0)
            return false;  // some files cannot be read
        *filetime = 1;
        *image = new PGMIO_BITFIELD("fuzz", 64);
        *device = m_devices[0].get();
        *device_name = m_devices[0]->get_name();
        return true;
    }

private:
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    std::vector<PGMIO_PCF_FILE_INFO*> m_sets;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CDF_FUZZ_WORLD* world = new CDF_FUZZ_WORLD();
    static const std::string& folder = fuzz_scratch_folder("cdf_fuzz");
    (void)world;
    if (size == 0)
        return 0;
    static const char* const EXTENSIONS[] = {"cdf", "jcf", "fcf", "cdf"};
    const unsigned dialect = data[0] % 4;
    const std::string path = folder + "/chain." + EXTENSIONS[dialect];
    if (!test_write_file(path, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)))
        std::abort();
    msg_test_clear_messages();
    if (dialect == 3)
    {
        PGMIO_CDF::read_usr_parts(FIO_PATH(path));
        msg_test_clear_messages();  // freed within the input: libFuzzer's leak check stays for real leaks
        return 0;
    }
    std::vector<PGM_CHAIN_ELEMENT*> chain;
    PGM_PROGRAMMING_MODE mode = PGM_PROGRAMMING_MODE_JTAG;
    const bool ok = PGMIO_CDF::read(FIO_PATH(path), mode, chain, nullptr, true);
    if (!ok && !chain.empty())
        std::abort();
    if (mode < PGM_PROGRAMMING_MODE_DOWNLOAD || mode > PGM_PROGRAMMING_MODE_ASC)
        std::abort();
    for (PGM_CHAIN_ELEMENT* element : chain)
    {
        if (element->get_device() == nullptr)
            std::abort();
        delete element;
    }
    msg_test_clear_messages();
    return 0;
}
