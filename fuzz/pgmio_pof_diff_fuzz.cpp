// Feeds two configuration-flash images whose option areas (page-select byte, page fields and
// page table) come from the input to the POF difference writer (PGMIO_POF_DIFF::create_file),
// on a 1 KiB flash with its option area at 0x40 (page-select byte at bit 0, page fields at bit 8,
// page table at bit 64).
//
// Byte 0: bit 0 remote update, bit 1 the HEX form (else POF, through a writer double that keeps
// nothing); bytes 1-64 the existing image's option area, bytes 65-128 the new image's; the rest
// fills the page data of both images (the new image's byte k is the existing one's, or its
// complement where bit k of the rest's first byte says so).
//
// Every call ends in an answer and no fatal internal error is reported; a written HEX file is
// the only file left in the private folder, and it is removed; the folder goes at exit.
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_pofio_services.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pof_diff.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint32_t AREA = 0x40;
constexpr std::uint32_t TOP = 0x3FF;
constexpr std::size_t AREA_BYTES = 64;

class NULL_POFIO final : public PGMIO_POFIO_ENGINE
{
public:
    bool write_pof_file(const ZUR_UROICE*, const std::string&, const FIO_PATH&, const PGMIO_BITFIELD* image,
                        const std::string&, PGMIO_SENSITIVITY_MAP*, const PGMIO_PR_MASK*, const PGMIO_REGION_MASK*,
                        std::vector<std::string>*, std::uint32_t, bool, bool, std::uint32_t) override
    {
        if (image == nullptr || image->get_byte_size() != TOP + 1)
            std::abort();
        return true;
    }
};

struct FUZZ_WORLD
{
    FUZZ_WORLD()
    {
        device = world.add("ZPDBFUZZ", 58);
        world.give(device, pgmio_test_make_paged_brannow_device(AREA, TOP));
        pgmio_register_pofio_engine(&pofio);
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pof_diff_fuzz_XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        // The folder is empty between calls; it goes at exit.
        static const std::string* s_folder = &folder;
        std::atexit([] { ::rmdir(s_folder->c_str()); });
        // The paths, made once: a path is normalised when it is made.
        hex_diff = FIO_PATH(folder + "/diff.hex");
        pof_diff = FIO_PATH(folder + "/diff.pof");
        new_pof = FIO_PATH(folder + "/new.pof");
        old_pof = FIO_PATH(folder + "/old.pof");
    }
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    NULL_POFIO pofio;
    std::string folder;
    FIO_PATH hex_diff, pof_diff, new_pof, old_pof;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FUZZ_WORLD* fuzz = new FUZZ_WORLD();
    if (size < 1 + 2 * AREA_BYTES)
        return 0;
    const bool remote = (data[0] & 1) != 0;
    const bool hex = (data[0] & 2) != 0;
    PGMIO_BITFIELD existing("t", 8 * (TOP + 1), true);
    PGMIO_BITFIELD updated("t", 8 * (TOP + 1), true);
    const std::uint8_t* rest = data + 1 + 2 * AREA_BYTES;
    const std::size_t n_rest = size - 1 - 2 * AREA_BYTES;
    for (std::size_t k = 0; k <= TOP; ++k)
    {
        const std::uint8_t value = n_rest > 0 ? rest[k % n_rest] : 0xFF;
        const bool flip = n_rest > 0 && ((rest[0] >> (k % 8)) & 1) != 0 && k % 97 == 0;
        existing.get_base_address()[k] = value;
        updated.get_base_address()[k] = flip ? std::uint8_t(~value) : value;
    }
    for (std::size_t k = 0; k < AREA_BYTES; ++k)
    {
        existing.get_base_address()[AREA + k] = data[1 + k];
        updated.get_base_address()[AREA + k] = data[1 + AREA_BYTES + k];
    }
    const FIO_PATH& diff_path = hex ? fuzz->hex_diff : fuzz->pof_diff;
    const std::string& diff = diff_path.fullpath();
    PGMIO_POF_DIFF writer(&existing, &updated, fuzz->device, diff_path, fuzz->new_pof, fuzz->old_pof, remote, 0);
    const bool written = writer.create_file();
    if (hex && written && std::remove(diff.c_str()) != 0)
        std::abort();
    if (!hex && std::remove(diff.c_str()) == 0)
        std::abort();
    msg_test_clear_messages();
    return 0;
}
