// Feeds arbitrary bytes, as they are and wrapped in gzip, to the precheck and the reader of
// POF-family files, for a device of a family whose images are mirrored in memory (MEAB RAM
// columns).  The precheck reads every file alike, so it runs once on each; the reader goes deep
// only for the kind its header names, so it reads each file as that kind (as every kind when
// the bytes are gzip data, whose header the target does not see) and as one other kind picked
// by the input's size, which it must refuse at the header.  A read may fail with a message; it
// may not stop with an internal error or crash, hand out an image when it fails, or hand out an
// image of another size than the device's when its kind carries CRAM.
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_fuzz_mirrored_device.h"
#include "pgmio_pofio.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_map.h"
#include "fio.h"
#include "fuzz_gzip.h"
#include "fuzz_scratch_folder.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
const char* const k_pof_fuzz_kinds[] = {"pof", "sof", "msf", "pmsf", "psm", "jic"};

// One plain and one gzip file in the target's private folder, each under the name of every
// kind as hard links made once: an input is written twice, not twelve times.
struct POF_FUZZ_FILES
{
    std::string plain, packed;
    POF_FUZZ_FILES()
    {
        const std::string& folder = fuzz_scratch_folder("pof_fuzz");
        plain = folder + "/in";
        packed = folder + "/gz";
        for (const std::string& path : {plain, packed})
        {
            FILE* out = std::fopen(path.c_str(), "wb");
            if (out == nullptr || std::fclose(out) != 0)
                std::abort();
            for (const char* kind : k_pof_fuzz_kinds)
                if (link(path.c_str(), (path + "." + kind).c_str()) != 0)
                    std::abort();
        }
        msg_test_start_capture();
    }
};

const POF_FUZZ_FILES& pof_fuzz_files()
{
    static const POF_FUZZ_FILES f;
    return f;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

// Whether the reader of `kind` reads past the header of `bytes`: the header names the kind (a
// text of up to six bytes, NUL-padded), or the bytes are gzip data.
bool pof_fuzz_reads_deep(const std::string& bytes, const char* kind)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B)
        return true;
    std::string head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 6));
    head.resize(head.find('\0') == std::string::npos ? head.size() : head.find('\0'));
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head == kind;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const POF_FUZZ_FILES& f = pof_fuzz_files();
    static POF_TEST_WORLD* world = nullptr;
    static const ZUR_UROICE* device = nullptr;
    if (world == nullptr)
    {
        world = new POF_TEST_WORLD();
        device = world->add(pgmio_fuzz_mirrored_device());
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Rewritten in place, so every kind's name sees the new bytes.
    if (!write_file(f.plain, bytes) || !write_file(f.packed, fuzz_gzip(data, size)))
        std::abort();
    const std::size_t n_kinds = sizeof(k_pof_fuzz_kinds) / sizeof(k_pof_fuzz_kinds[0]);
    const char* const other = k_pof_fuzz_kinds[size % n_kinds];
    for (const std::string& file : {f.plain, f.packed})
    {
        msg_test_clear_messages();
        const ZUR_UROICE* found = nullptr;
        std::string name;
        (void)pgmio_precheck_pof_file(FIO_PATH(file), &found, &name, false);
        (void)pgmio_precheck_pof_file(FIO_PATH(file), &found, &name, true);
        for (const char* kind : k_pof_fuzz_kinds)
        {
            const bool deep = pof_fuzz_reads_deep(bytes, kind);
            if (!deep && kind != other)
                continue;
            msg_test_clear_messages();
            const std::string path = file + "." + kind;
            PGMIO_POFIO pofio(device, kind);
            PGMIO_BITFIELD* image = nullptr;
            PGMIO_SENSITIVITY_MAP* map = nullptr;
            PGMIO_PR_MASK* pr_mask = nullptr;
            PGMIO_REGION_MASK* sp_mask = nullptr;
            const bool ok = pofio.read_pof_file(FIO_PATH(path), &image, &map, &pr_mask, &sp_mask);
            if (!ok && (image != nullptr || map != nullptr || pr_mask != nullptr || sp_mask != nullptr))
                std::abort();
            if (ok && (image == nullptr || !deep))
                std::abort();
            if (ok && image->get_base_address() != nullptr && image->get_bit_size() == 256 &&
                !image->get_tainted_flag())
                std::abort();  // an image of the device's size is mirrored in memory
            delete image;
            delete map;
            delete pr_mask;
            delete sp_mask;
            if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
                std::abort();
        }
        if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
            std::abort();
    }
    return 0;
}
