// Feeds arbitrary images to the serial and parallel bitstream forms of tiny devices.  Byte 0
// picks the family, byte 1 the form (bit 0: parallel), bytes 2 .. 5 the option register, bytes
// 6 and 7 a signed change of the core size in bits, byte 8 the CFF section's size in bytes;
// the rest fills the image bytes over and over.  An image either gives a bitstream or a posted
// message with nothing appended; an internal error or any other outcome aborts.
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p.h"
#include "pgmio_f2p_form_test_world.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// The last entry, a second WICKENDER device, has a repaired frame (a redundancy stage list for
// frame 0).
const int k_families[] = {26, 5, 6, 14, 60, 16, 9, 55, 34, 6};
const unsigned k_repaired = sizeof(k_families) / sizeof(k_families[0]) - 1;

F2P_FORM_WORLD& world()
{
    static F2P_FORM_WORLD w;
    return w;
}

const ZUR_UROICE* device_of(unsigned index)
{
    static const ZUR_UROICE* devices[sizeof(k_families) / sizeof(k_families[0])] = {};
    if (devices[index] == nullptr)
    {
        MSG_TEST_CAPTURE quiet;
        const int family = k_families[index];
        if (index == k_repaired)
        {
            // Even phantom counts: pairs of rows.
            PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(family, 8);
            geometry.n_frames = 2;
            geometry.pads = {4, 4, 4, 4, 2, 2, 2, 2};
            devices[index] = world().add_geometry(family, geometry, {}, {{62, 0, 1, 3}});
            pgmio_device_pcf_file_info(*devices[index])->front()->get_redundancy_info()->m_w4_cram_map[1] =
                new std::vector<PGMIO_W4_II_STAGE*>();
        }
        else
            devices[index] = world().add_tiny(family, family == 9 ? 32 : 8, 2, {}, {{62, 0, 1, 3}});
    }
    return devices[index];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 10)
        return 0;
    const unsigned index = data[0] % (sizeof(k_families) / sizeof(k_families[0]));
    const bool fpp = (data[1] & 1) != 0;
    const std::uint32_t option_reg = data[2] | (data[3] << 8) | (data[4] << 16) | (std::uint32_t(data[5]) << 24);
    const std::int16_t delta = static_cast<std::int16_t>(data[6] | (data[7] << 8));
    const std::uint32_t cff_bits = 8u * data[8];
    const ZUR_UROICE* device = device_of(index);
    MSG_TEST_CAPTURE capture;
    PGMIO_F2P f2p(device, "part");
    const std::int64_t core = std::int64_t(f2p.get_frame_bits() == 0 ? 64 : f2p.get_frame_bits()) * 2 + delta;
    if (core <= 0)
        return 0;
    F2P_FORM_ELEMENT element(device, option_reg, static_cast<std::uint64_t>(core), cff_bits);
    PGMIO_BITFIELD* image = element.element.get_bitfield();
    unsigned char* bytes = image->get_base_address();
    const std::uint32_t n_bytes = image->get_byte_size();
    for (std::uint32_t i = 0; i < n_bytes; ++i)
        bytes[i] = data[9 + i % (size - 9)];
    msg_test_clear_messages();
    if (fpp)
        f2p.create_fpp_bitstream(&element.element, nullptr);
    else
        f2p.create_serial_bitstream(&element.element, nullptr);
    if (msg_test_count(MSG_TEST_INTERNAL_ERROR) != 0)
        std::abort();
    const bool refused = msg_test_count(MSG_TEST_ERROR) != 0;
    if (refused != element.element.get_bv_list()->empty())
        std::abort();
    return 0;
}
