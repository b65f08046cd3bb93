// Feeds arbitrary bytes to the SEU sensitivity definition loaders as a device's ".seu" archive,
// then builds a design's map on a definition that loads.  The first byte picks the loader (bit
// 0: option-bit definition), the device family (bit 1: a family that reads the tagged layouts)
// and the map-data switches (bit 2: compression, bit 3: always-rectangles ignored); bit 4 makes
// the rest the payload of an archive whose header (lengths and checksums) is written for it, so
// that mutated definitions get past the checksums to the loader's own checks.  The map
// has two regions whose masks cover the CRAM for CRAMs up to 64 Kibit, and a 16-byte mask
// otherwise, which the map data must refuse.
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include "cfg.h"
#include "dstr_translator_enums_auto.h"
#include "msg_test.h"
#include "pdb_test_util.h"
#include "pgmio_fuzz_db_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
const ZUR_UROICE* device(bool tagged)
{
    static ZUR_UROICE* const devices[2] = {
        ZUR_UROICE_FACTORY::create_device("SEUFUZZ0", DEV_DEVICE_ENUM(0), DEV_FAMILY_WICKENDER, DEV_FAMILY_WICKENDER,
                                          DEV_PKG_INVALID, 0, "seu", "NONE", false, false, false, true, false,
                                          nullptr, 0, 0, 0, 0, 0),
        ZUR_UROICE_FACTORY::create_device("SEUFUZZ1", DEV_DEVICE_ENUM(0), DEV_FAMILY_JEBROIIGZ, DEV_FAMILY_JEBROIIGZ,
                                          DEV_PKG_INVALID, 0, "seu", "NONE", false, false, false, true, false,
                                          nullptr, 0, 0, 0, 0, 0)};
    return devices[tagged ? 1 : 0];
}

void build_map(PGMIO_SENSITIVITY_DEFINITION& def)
{
    const PGMIO_SENSITIVITY_SCHEME* scheme = def.get_sensitivity_scheme();
    const std::uint64_t bits = std::uint64_t(scheme->get_rows()) * scheme->get_cols();
    const std::size_t bytes = bits <= 65536 ? std::size_t((bits + 7) / 8) : 16;
    auto* asd = new PGMIO_ASD_DATA();
    asd->push_back(new PGMIO_ASD_MASK(std::vector<unsigned char>(bytes, 0x55), 1));
    asd->push_back(new PGMIO_ASD_MASK(std::vector<unsigned char>(bytes, 0x0F), 2));
    std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA> data(pgmio_create_pcf_sensitivity_map_data_for_asd(asd));
    const bool built = def.create_asd_data(data.get(), 0x5EEDul);
    if (bits > 65536 && built)
        std::abort();  // a mask shorter than the CRAM was taken
    if (built && (data->get_bytes() == nullptr || data->get_num_bytes() < 20))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = pgmio_fuzz_db_folder("pgmio_sensitivity_archive_fuzz") + "/programmer/seu.seu";
    const std::uint8_t selector = size > 0 ? data[0] : 0;
    if (size > 0)
    {
        data += 1;
        size -= 1;
    }
    if (selector & 16)
    {
        const std::vector<unsigned char> file = test_segment_file(std::vector<unsigned char>(data, data + size));
        pgmio_fuzz_write_file(path, file.data(), file.size());
    }
    else
    {
        pgmio_fuzz_write_file(path, data, size);
    }
    msg_test_clear_messages();
    cfg_set_on("pgmio_asd_compress_smh_data", (selector & 4) != 0);
    cfg_set_on("pgmio_asd_ignore_always_regions", (selector & 8) != 0);
    const ZUR_UROICE* dev = device((selector & 2) != 0);
    std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION> def;
    if (selector & 1)
        def.reset(PGMIO_SENSITIVITY_DEFINITION_NPCF::load_definition(dev));
    else
        def.reset(PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(dev));
    if (def != nullptr)
        build_map(*def);
    std::remove(path.c_str());
    return 0;
}
