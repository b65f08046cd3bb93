// The assembler's read-back of programming files (PGMIO_ASSEMBLER_SCRIBE::read_pof): arbitrary
// bytes as a POF-family file of the kind the first byte picks (POF, SOF, MSF, PMSF, PSM, JIC),
// for a device whose images the reader mirrors in memory (MEAB RAM columns), asking for every
// side object.  A read may fail with a message and nothing handed out; one that succeeds hands
// out an image in file order: the device file reader's image of the same file, mirrored back,
// with the tainted flag clear.  PMSF files also go to the PR front end (read_pmsf_file) as the
// input of a setup, which it takes as its one element or fails; bits 6 and 7 of the first byte
// are its compression switches.
#include "fio.h"
#include "msg_test.h"
#include "pgmio_assembler_scribe.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_chain_services.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_fuzz_mirrored_device.h"
#include "pgmio_image_sources.h"
#include "pgmio_options.h"
#include "pgmio_pr_interface.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_map.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const k_scribe_fuzz_kinds[] = {"pof", "sof", "msf", "pmsf", "psm", "jic"};
constexpr std::size_t k_scribe_fuzz_kind_count = sizeof(k_scribe_fuzz_kinds) / sizeof(k_scribe_fuzz_kinds[0]);

void make_world()
{
    static POF_TEST_WORLD* world = nullptr;
    if (world != nullptr)
        return;
    world = new POF_TEST_WORLD();
    world->add(pgmio_fuzz_mirrored_device());
}

// The image's bytes (empty without data).
std::vector<unsigned char> image_bytes(const PGMIO_BITFIELD* image)
{
    if (image == nullptr || image->get_base_address() == nullptr)
        return std::vector<unsigned char>();
    return std::vector<unsigned char>(image->get_base_address(),
                                      image->get_base_address() + (image->get_bit_size() + 7) / 8);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    static const std::string folder = pgmio_fuzz_db_folder("scribe_fuzz");
    make_world();
    const std::string path = folder + "/in." + k_scribe_fuzz_kinds[data[0] % k_scribe_fuzz_kind_count];
    pgmio_fuzz_write_file(path, data + 1, size - 1);

    msg_test_clear_messages();
    PGMIO_BITFIELD* image = nullptr;
    PGMIO_SENSITIVITY_MAP* map = nullptr;
    PGMIO_PR_MASK* pr_mask = nullptr;
    PGMIO_REGION_MASK* region_mask = nullptr;
    std::string name;
    const bool ok = PGMIO_ASSEMBLER_SCRIBE::read_pof(FIO_PATH(path), &image, &map, &pr_mask, &region_mask, name);
    if (!ok && (image != nullptr || map != nullptr || pr_mask != nullptr || region_mask != nullptr ||
                msg_test_count(MSG_TEST_ERROR) == 0))
        std::abort();
    if (ok && (image == nullptr || name.empty() || image->get_tainted_flag()))
        std::abort();

    if (ok)
    {
        // The device file reader's own image of the file, mirrored back, is the scribe's.
        std::int64_t time = 0;
        PGMIO_BITFIELD* mirrored = nullptr;
        const ZUR_UROICE* device = nullptr;
        std::string mirrored_name;
        if (!PGMIO_DEVICE_FILE_READER::read_file(FIO_PATH(path), &time, &mirrored, &device, FIO_PATH(), &mirrored_name,
                                                 false, nullptr, false, nullptr, false, nullptr, nullptr) ||
            mirrored == nullptr || mirrored_name != name)
            std::abort();
        if (mirrored->get_tainted_flag())
            pgmio_swap_meab_ram_columns(device, mirrored);
        if (image_bytes(mirrored) != image_bytes(image))
            std::abort();
        delete mirrored;
    }
    // A partial-reconfiguration file as the PR front end takes it: on page 0 of a setup, read
    // through the chain element; the call never fails, and a file the reader refused adds no
    // element.
    if (std::strcmp(k_scribe_fuzz_kinds[data[0] % k_scribe_fuzz_kind_count], "pmsf") == 0)
    {
        PGMIO_FILE_OPTIONS options;
        PGMIO_CCF setup(FIO_PATH(folder + "/out.rbf"), "", &options, 1, 1);
        FIO_PATH file(path);
        // True exactly when the file became the setup's one element.
        const bool read =
            PGMIO_PR_INTERFACE::read_pmsf_file(&setup, file, (data[0] & 0x80) != 0, (data[0] & 0x40) != 0);
        const std::size_t elements = setup.get_device_chain(0, 0).size();
        if (elements != (read ? 1u : 0u) || (!ok && elements != 0))
            std::abort();
    }

    delete image;
    delete map;
    delete pr_mask;
    delete region_mask;
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    msg_test_clear_messages();
    return 0;
}
