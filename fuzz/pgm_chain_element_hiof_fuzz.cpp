// The HPS I/O segment file through the chain element: the element of a device whose constant
// set holds an I/O segment table and a configuration bus width from the input writes the
// segment file from an image whose I/O configuration bits come from the input, and reads it back.
// Input: byte 0 picks the bus width (bits 0-2) and the file name (bits 3-4: ".hiof", ".HIOF",
// ".rbf", ".hiof.bak"); byte 1 the segment count (1 to 32); bytes 2-3 the I/O configuration bit
// count (little-endian); then per segment its first and last bit index (little-endian, 4 bytes
// each) and a byte whose bit 0 joins it to the next; the rest fills the bits.  Tables of one
// segment over the whole periphery, which ask for the frame-generator flow, are left out.  A
// file written must read back through the element with the device's name and one record per
// group of joined segments; a refused table or name writes nothing.
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_fuzz_world.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "pgmio_fuzz_db_folder.h"
#include "pgmio_pcf_info_export.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct HIOF_FUZZ_WORLD : PGM_FUZZ_WORLD
{
    const ZUR_UROICE* device = nullptr;
    PGMIO_PCF_FILE_INFO* set = nullptr;
    std::string folder;

    HIOF_FUZZ_WORLD()
    {
        folder = pgmio_fuzz_db_folder("hiof_element_fuzz");
        device = add_device("TKSEG", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(7), DEV_PKG_ENUM(0), 0, 0);
        set = new PGMIO_PCF_FILE_INFO();
        sets.push_back(set);
        open();
    }
};

HIOF_FUZZ_WORLD& world()
{
    static HIOF_FUZZ_WORLD* w = new HIOF_FUZZ_WORLD();
    return *w;
}

struct RECORDS
{
    std::vector<HPS_IOCSR_INFO*> list;
    ~RECORDS()
    {
        for (HPS_IOCSR_INFO* r : list)
            delete r;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HIOF_FUZZ_WORLD& w = world();
    if (size < 4)
        return 0;
    static const std::uint32_t WIDTHS[8] = {8, 16, 32, 64, 120, 128, 12, 24};
    static const char* const NAMES[4] = {"/out.hiof", "/out.HIOF", "/out.rbf", "/out.hiof.bak"};
    const std::uint32_t width = WIDTHS[data[0] & 7];
    const bool segment_name = ((data[0] >> 3) & 3) < 2;
    const std::string path = w.folder + NAMES[(data[0] >> 3) & 3];
    const unsigned n = 1u + data[1] % 32u;
    const std::uint32_t cff_bits = data[2] | (std::uint32_t(data[3]) << 8);
    std::size_t at = 4;
    if (size < at + 9 * n)
        return 0;
    std::vector<std::uint32_t> words(2 * n);
    std::unique_ptr<bool[]> joined(new bool[n]);
    unsigned groups = 0;
    for (unsigned i = 0; i < n; ++i, at += 9)
    {
        words[2 * i] = pgm_fuzz_le32(data + at);
        words[2 * i + 1] = pgm_fuzz_le32(data + at + 4);
        joined[i] = (data[at + 8] & 1) != 0;
        if (!joined[i] || i + 1 == n)
            ++groups;
    }
    if (n == 1 && words[0] == 0 && words[1] == 0xFFFFFFFFu)
        return 0;

    msg_test_clear_messages();
    const PGMIO_F2P_CONSTANTS constants(64, 1, 0x120, "ZPDS16", 4, 256, width);
    w.set->set_f2p_constants(&constants);
    w.set->set_soc_iocsr_infos(static_cast<std::uint16_t>(n), words.data(), joined.get());

    auto* image = new PGMIO_BITFIELD("fuzz", 64, false, cff_bits);
    if (cff_bits != 0)
        std::memcpy(image->get_cff_base_address(), data + at, std::min<std::size_t>(size - at, (cff_bits + 7) / 8));
    ::unlink(path.c_str());
    bool written = false;
    {
        PGM_CHAIN_ELEMENT element(w.device);
        element.set_bitfield(image);
        element.init_bv_list();
        element.set_hps_iocsr_file(path);
        written = element.write_hps_iocsr_file();
        if (written != (::access(path.c_str(), F_OK) == 0))
            std::abort();
        if (!written && segment_name && msg_test_count(MSG_TEST_ERROR) == 0)
            std::abort();
        if (written)
        {
            RECORDS records;
            std::vector<HPS_IOCSR_INFO*>* list = &records.list;
            std::string name;
            std::uint32_t settings = 0;
            if (!element.read_hps_iocsr_file(FIO_PATH(path), &list, &name, &settings) || name != "TKSEG" ||
                records.list.size() != groups)
                std::abort();
        }
    }
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    msg_test_clear_messages();
    return 0;
}
