// MEAB RAM column mirroring: the bit order of the MEAB RAM column segments of a CRAM image is
// reversed inside each segment.  A segment of table entry e, group j and line k starts at bit
// (E + j * G + k) * L + D and has W bits, where L = image bits / frame bits.
#include "pgmio_image_sources.h"

#include "pgmio_bitfield.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

namespace
{
struct MEAB_TABLE
{
    const PGMIO_MEAB_RAM_COLUMN_INFO* entries = nullptr;
    unsigned n_entries = 0;
    std::uint64_t n_frame_bits = 0;
};

// The table of a handled family's device; null fields where the constants lack it.
MEAB_TABLE meab_table(const ZUR_UROICE* device)
{
    MEAB_TABLE table;
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("device->get_pcf_info() != NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* infos = pgmio_device_pcf_file_info(*device);
    if (infos == nullptr || infos->empty() || infos->front() == nullptr)
        PGMIO_INTERNAL_ERROR("device->get_pcf_info() != NULL");
    const PGMIO_PCF_FILE_INFO* info = infos->front();
    if (info->get_f2p_constants() != nullptr)
        table.n_frame_bits = info->get_f2p_constants()->m_frame_bits;
    table.entries = info->get_meab_ram_column_info();
    table.n_entries = info->get_n_meab_ram_column_info();
    return table;
}

// Visits every pair of bits that the swap exchanges; false (nothing visited past that) when a
// bit lies at or past n_cram_bits.
template <typename VISIT>
bool for_each_pair(const MEAB_TABLE& table, std::uint64_t n_cram_bits, VISIT visit)
{
    const std::uint64_t line = n_cram_bits / table.n_frame_bits;
    for (unsigned e = 0; e < table.n_entries; ++e)
    {
        const std::uint16_t* entry = table.entries[e];
        const std::uint64_t offset = entry[0], first = entry[1], step = entry[2], groups = entry[3];
        const std::uint64_t width = entry[4], lines = entry[6];
        for (std::uint64_t j = 0; j < groups; ++j)
            for (std::uint64_t k = 0; k < lines; ++k)
            {
                const std::uint64_t start = (first + j * step + k) * line + offset;
                if (width >= 2 && start + width - 1 >= n_cram_bits)
                    return false;
                for (std::uint64_t t = 0; t < width / 2; ++t)
                    visit(start + t, start + width - 1 - t);
            }
    }
    return true;
}

void exchange(unsigned char* bytes, std::uint64_t a, std::uint64_t b)
{
    const unsigned bit_a = (bytes[a / 8] >> (a % 8)) & 1u;
    const unsigned bit_b = (bytes[b / 8] >> (b % 8)) & 1u;
    if (bit_a == bit_b)
        return;
    bytes[a / 8] = static_cast<unsigned char>(bytes[a / 8] ^ (1u << (a % 8)));
    bytes[b / 8] = static_cast<unsigned char>(bytes[b / 8] ^ (1u << (b % 8)));
}
}  // namespace

bool pgmio_meab_ram_family(const ZUR_UROICE* device)
{
    if (device == nullptr)
        return false;
    const int family = static_cast<int>(device->get_user_family_type());
    return family == 14 || family == 15 || family == 17 || family == 47 || family == 53;
}

bool pgmio_meab_ram_fits(const ZUR_UROICE* device, std::uint64_t n_cram_bits)
{
    if (!pgmio_meab_ram_family(device))
        return true;
    // Missing constants are the swap's own internal errors, not a property of the image.
    const MEAB_TABLE table = meab_table(device);
    if (table.n_frame_bits == 0 || table.entries == nullptr || n_cram_bits == 0 ||
        n_cram_bits % table.n_frame_bits != 0)
        return true;
    return for_each_pair(table, n_cram_bits, [](std::uint64_t, std::uint64_t) {});
}

void pgmio_mirror_meab_ram_bytes(const ZUR_UROICE* device, unsigned char* bytes, std::uint64_t n_cram_bits)
{
    if (!pgmio_meab_ram_family(device))
        return;
    const MEAB_TABLE table = meab_table(device);
    if (table.n_frame_bits == 0)
        PGMIO_INTERNAL_ERROR("f2p_constants != NULL");
    if (n_cram_bits == 0)
        PGMIO_INTERNAL_ERROR("n_cram_bits != 0");
    if (n_cram_bits % table.n_frame_bits != 0)
        PGMIO_INTERNAL_ERROR("n_cram_bits % n_frame_bits == 0");
    if (table.entries == nullptr)
        PGMIO_INTERNAL_ERROR("meab_ram_column_info != NULL");
    if (bytes == nullptr)
        PGMIO_INTERNAL_ERROR("cram_array");
    if (!for_each_pair(table, n_cram_bits, [](std::uint64_t, std::uint64_t) {}))
        PGMIO_INTERNAL_ERROR("right_meab_ram_bit_index < n_cram_bits");
    for_each_pair(table, n_cram_bits, [bytes](std::uint64_t a, std::uint64_t b) { exchange(bytes, a, b); });
}

void pgmio_swap_meab_ram_columns(const ZUR_UROICE* device, PGMIO_BITFIELD* image)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device");
    if (image == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield");
    if (!pgmio_meab_ram_family(device))
        return;
    pgmio_mirror_meab_ram_bytes(device, image->get_base_address(), image->get_bit_size());
    image->set_tainted_flag(!image->get_tainted_flag());
}
