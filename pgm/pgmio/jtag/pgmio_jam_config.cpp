// Configuration bitstreams (mode 4), the speed-mode image substitution, QEVII/QEVV flash rows
// (mode 64), quillstoke on-chip flash images (mode 1024) and quillstoke key data (mode 2048).
//
// Sizes, block tables, row counts and images come from device data and programming files:
// anything that does not fit fails the write with EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT and the
// device's name (fail_device_data) and writes no array.
#include "pgmio_jam.h"

#include "pgm_name_info.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p.h"
#include "pgmio_image_sources.h"
#include "pgmio_jam_chain_view.h"
#include "pgmio_jam_family.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace {

// Source of filler ones. It holds 32 bits, so a single append from it must not ask for more than
// 32.
const unsigned char ONES[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// Appends n_bits ones.
void append_ones(PGMIO_JAM& jam, std::uint64_t n_bits)
{
    // Appends in chunks of at most 32 bits, the length of ONES: 176 bits take five chunks of 32
    // and one of 16. Zero bits append nothing.
    for (; n_bits > 0;)
    {
        const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(n_bits, 32));
        pgmio_jam_append_bits(jam, ONES, 0, n);
        n_bits -= n;
    }
}

// The on-chip flash block table of a quillstoke device (its second constant set), or null
// after the device-data message.
const PGMIO_INTERNAL_FLASH_CONSTANTS* flash_blocks(PGMIO_JAM_CHAIN_VIEW& chain, std::uint32_t k)
{
    const ZUR_UROICE* device = chain.device(k);
    const std::vector<PGMIO_PCF_FILE_INFO*>* list =
        (device != nullptr && pgmio_device_has_pcf_info(*device)) ? pgmio_device_pcf_file_info(*device) : nullptr;
    // The second entry is read, so a list with fewer than two entries counts as having no block
    // table.
    const PGMIO_PCF_FILE_INFO* pcf = (list != nullptr && list->size() >= 2) ? (*list)[1] : nullptr;
    const PGMIO_INTERNAL_FLASH_CONSTANTS* blocks = pcf != nullptr ? pcf->get_internal_flash_constants() : nullptr;
    // The message is posted here, so a caller that gets null just returns false and must not post
    // again.
    if (blocks == nullptr)
        chain.jam.fail_device_data(chain.name(k));
    return blocks;
}

// Declares the APL buffer unless the caller keeps it, then frees it.
bool declare_apl(PGMIO_JAM& jam, bool keep)
{
    // With keep set nothing is declared and the filled buffer stays allocated, so freeing it
    // passes to the caller.
    if (keep)
        return true;
    // The result is held until after the free, so the buffer is released even when the declaration
    // fails.
    const bool ok = jam.apl_write_buffer();
    pgmio_jam_free_apl(jam);
    return ok;
}

}  // namespace

// Works in two passes over the devices: the first adds up the sizes so that the buffer can be
// allocated once, the second fills it. Both walk j in the same order and share preambles, where 0
// marks a device to skip.
bool PGMIO_JAM::apl_create_configuration_bitstream()
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    std::ostream& out = *m_data_out;

    // The data block of each quillstoke SRAM element: its size and start word.
    std::string list;
    for (std::uint32_t k = 0; k < chain.size(); ++k)
    {
        // An element that is not quillstoke SRAM keeps the pair 0, 0, so the pair of element k
        // still sits at index 2 * k.
        unsigned size = 0, start = 0;
        if (chain.element(k)->is_sram_quillstoke(nullptr))
        {
            const PGMIO_INTERNAL_FLASH_CONSTANTS* blocks = flash_blocks(chain, k);
            if (blocks == nullptr)
                return false;
            blocks->get_block_info(8, size, start);
            // The start must be a multiple of 4 because it is divided down to a word number below:
            // 4096 becomes 1024, while 4098 is rejected instead of being rounded.
            if ((start & 3u) != 0 || (size != 64 && size != 128))
            {
                fail_device_data(chain.name(k));
                return false;
            }
            start /= 4;
        }
        list += (k == 0 ? "" : ", ") + std::to_string(size) + ", " + std::to_string(start);
    }
    out << "INTEGER A174[" << 2 * m_n_devices << "] = " << list << ";\n";

    // Preamble, bitstream and trailing ones of each device that has a bitstream.
    std::uint64_t total = 0;
    std::vector<std::uint32_t> preambles(m_n_devices, 0);
    for (std::uint32_t j = 0; j < m_n_devices; ++j)
    {
        // The chain view is walked from its last element to its first, while m_pcf_info and
        // preambles are indexed by j. With three devices, j = 0 pairs with element 2.
        const std::uint32_t k = m_n_devices - 1 - j;
        const std::uint32_t size = chain.element(k)->get_bitstream_size(true);
        // A size of 0 or 1 means there is no bitstream. The preamble length stays 0, which makes
        // the fill pass skip the device too.
        if (size <= 1)
            continue;
        PGMIO_PCF_INFO* info = m_pcf_info != nullptr ? m_pcf_info[j] : nullptr;
        const bool plov = info != nullptr && PGM_NAME_INFO::IS_ANY_PLOV10K(info->get_jtag_device_name());
        preambles[j] = plov ? 32 : 176;
        // The sum is formed in 64 bits, so large sizes cannot wrap around before the limit test
        // below. A 1000-bit stream with the 176-bit preamble adds 1176 bits plus the filler.
        total += preambles[j] + std::uint64_t(size) + m_n_filler_bits;
    }
    apl_create_stripe_bitstream();
    if (total > 0x7FFFFFFFu || !pgmio_jam_new_apl(*this, total))
        return false;
    operation = 4;
    bool ok = true;
    for (std::uint32_t j = 0; j < m_n_devices && total > 0; ++j)
    {
        if (preambles[j] == 0)
            continue;
        const std::uint32_t k = m_n_devices - 1 - j;
        // The unique_ptr owns the bit vector, so each device's copy is released before the next
        // one is built.
        std::unique_ptr<PGMIO_BIT_VECTOR> bits(PGMIO_F2P::create_concatenated_bitstream(
            chain.element(k), &ok, true, true, 0, static_cast<PGMIO_CONFIG_SCHEME>(0)));
        // The error is non-fatal, so control goes on to the common exit after the loop, where the
        // buffer is freed.
        if (bits == nullptr || bits->get_base_address() == nullptr)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("bit_vector != NULL");
            ok = false;
            break;
        }
        append_ones(*this, preambles[j]);
        pgmio_jam_append_bits(*this, bits->get_base_address(), 0, bits->get_bit_size());
        append_ones(*this, m_n_filler_bits);
    }
    if (!ok)
    {
        pgmio_jam_free_apl(*this);
        return false;
    }
    // No device had a bitstream. That is a success without an array, and the buffer is freed here
    // whatever m_keep_apl_buffer says.
    if (total == 0)
    {
        pgmio_jam_free_apl(*this);
        return true;
    }
    return declare_apl(*this, m_keep_apl_buffer);
}

// Puts speed-mode images in place of matching chain elements, lets create_vectors work on the
// altered chain, then puts the original elements back. The substitution lasts for this call.
bool PGMIO_JAM::jam2_generate_plov_data(std::ostream& out)
{
    m_algorithm = 4;
    m_data_out = &out;
    if (m_chain == nullptr)
        return create_vectors();
    // Copies the pointers, not the elements; the restore loop compares against them to find the
    // replaced slots.
    const std::vector<PGM_CHAIN_ELEMENT*> saved = *m_chain;
    bool ok = true;
    for (std::size_t k = 0; k < saved.size() && ok; ++k)
    {
        PGM_CHAIN_ELEMENT* element = saved[k];
        std::string path;
        // An element stays as it is unless speed mode is on, it is quillstoke and a speed-mode
        // image path is found for it.
        if (!m_quillstoke_speed_mode || !element->is_quillstoke(true) ||
            !PGM_CHAIN_ELEMENT::get_pof_speedmode_image(element->get_device(), path))
            continue;
        // The new element goes into the chain before it is loaded, so the restore loop finds and
        // deletes it even when create_chain_element fails.
        auto* speed = new PGM_CHAIN_ELEMENT();
        speed->set_path(FIO_PATH(path));
        // Mask and position are carried over so that the substitute stands for the same operations
        // at the same place in the chain.
        speed->set_operation_mask(element->get_operation_mask());
        speed->set_position(element->get_position());
        (*m_chain)[k] = speed;
        ok = PGM_CHAIN_ELEMENT::create_chain_element(speed, true, nullptr, true, static_cast<PGMIO_CONFIG_SCHEME>(0),
                                                     false, false);
    }
    if (ok)
        ok = create_vectors();
    // Runs after failure as well as success. A slot that differs from the saved pointer holds a
    // substitute made above, which is deleted; original elements are not deleted here. The chain
    // must not have shrunk in the meantime.
    for (std::size_t k = 0; k < saved.size(); ++k)
    {
        if ((*m_chain)[k] != saved[k])
        {
            delete (*m_chain)[k];
            (*m_chain)[k] = saved[k];
        }
    }
    return ok;
}

// ---- QEVII and QEVV

bool PGMIO_JAM::generate_qevii_data()
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    std::ostream& out = *m_data_out;
    const std::uint32_t n = chain.size();

    out << "INTEGER A143[" << n << "] = \n";
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const int family = static_cast<int>(chain.device(k)->get_user_family_type());
        const bool compatible = chain.element(k)->unobscure_qev_pof_compatible_ini();
        const int die = static_cast<int>(chain.device(k)->get_die_type());
        // Other families keep 0, so the array has one entry per element. For family 57, die 661
        // gives 2 and a die other than 658 or 661 gives 1, but the compatible setting overrides
        // both with 5.
        int value = 0;
        if (family == 57)
            value = compatible ? 5 : ((die == 658 || die == 661) ? 2 : 1);
        else if (family == 41)
            value = compatible ? 5 : 3;
        out << (k == 0 ? "" : ", ") << value;
    }
    out << ";\n";
    out << "INTEGER A144[" << n << "] = \n";
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const int family = static_cast<int>(chain.device(k)->get_user_family_type());
        std::uint64_t value = 0;
        if (family == 41)
        {
            // Read as signed, so an id with its top bit set turns negative and fails the write.
            const std::int32_t rev = static_cast<std::int32_t>(chain.device(k)->get_swid(0));
            if (rev < 0)
            {
                fail_device_data(chain.name(k));
                return false;
            }
            // Widened before the shift, since the result can need more than 32 bits: 0x12345678
            // becomes 0x1234567800.
            value = std::uint64_t(rev) << 8;
        }
        out << (k == 0 ? "" : ", ") << value;
    }
    out << ";\n";

    // Rows per element in chain order.
    std::vector<unsigned> flash_rows(n, 0), ufm_rows(n, 0);
    std::uint64_t flash_bits = 0, ufm_bits = 0;
    unsigned max_flash = 0, max_ufm = 0;
    bool any = false;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const int family = static_cast<int>(chain.device(k)->get_user_family_type());
        if (family != 41 && family != 57)
            continue;
        if (chain.info(k) == nullptr)
        {
            fail_device_data(chain.name(k));
            return false;
        }
        // An element that is not loaded keeps zero rows. It still takes part in the scan data,
        // with one bit per row.
        if (!chain.loaded(k))
            continue;
        const auto* tree = chain.info(k)->get_tree();
        const PGMIO_PCF_FILE_INFO* file_info = (tree != nullptr && !tree->empty()) ? (*tree)[0] : nullptr;
        const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
        if (file_info == nullptr)
        {
            fail_device_data(chain.name(k));
            return false;
        }
        // The comparison with 16 comes first in the test below, so a shift register size of 0
        // never reaches the modulo operations.
        const std::int32_t r = file_info->get_size_of_shift_register();
        const std::uint64_t flash_size = file_info->get_device_bit_count();
        // The rows must also fit the image they are read from: 1600 bits make 100 rows, which read
        // 200 bytes of the area.
        const std::uint64_t ufm_size = image != nullptr ? image->get_unvm_bit_size() : 0;
        // A row is shifted as 16 bits, two bytes of its area.
        if (r != 16 || image == nullptr || flash_size % r != 0 || ufm_size % r != 0 ||
            2 * (flash_size / r) > image->get_bit_size() / 8 ||
            2 * (ufm_size / r) > image->get_unvm_bit_size() / 8 || flash_size / r > 0xFFFFFFFFu)
        {
            fail_device_data(chain.name(k));
            return false;
        }
        flash_rows[k] = static_cast<unsigned>(flash_size / r);
        ufm_rows[k] = static_cast<unsigned>(ufm_size / r);
        max_flash = std::max(max_flash, flash_rows[k]);
        max_ufm = std::max(max_ufm, ufm_rows[k]);
        flash_bits += flash_size;
        ufm_bits += ufm_size;
        any = true;
    }
    // The two integer arrays are already written; with no loaded element there are no rows to add,
    // and that counts as success.
    if (!any)
        return true;
    operation = 6;
    // The extra max_flash * n is an upper bound for the single bits of exhausted elements. Rows of
    // 100, 0 and 40 give 2240 data bits and a buffer of 2540, of which 2400 get used.
    if (!generate_qevii_scan_data(static_cast<unsigned long>(flash_bits + std::uint64_t(max_flash) * n), max_flash,
                                  flash_rows.data()))
        return false;
    // This member selects the source area in generate_qevii_scan_data: 7 reads the UNVM area,
    // other values the main one. It must be set before the call.
    operation = 7;
    return generate_qevii_scan_data(static_cast<unsigned long>(ufm_bits + std::uint64_t(max_ufm) * n), max_ufm,
                                    ufm_rows.data());
}

// Interleaves the elements row by row: row i of each element, from the last element to the first,
// then row i + 1. The rows array needs one count per chain element.
bool PGMIO_JAM::generate_qevii_scan_data(unsigned long total_bits, unsigned long n_rows, const unsigned* rows)
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    if (total_bits > 0x7FFFFFFFu || !pgmio_jam_new_apl(*this, total_bits))
        return false;
    const std::uint32_t n = chain.size();
    for (unsigned long i = 0; i < n_rows; ++i)
    {
        bool more = false;
        for (std::uint32_t k = 0; k < n; ++k)
            more = more || rows[k] > i;
        if (!more)
            break;
        // The decrement sits in the condition because k is unsigned; the loop visits n - 1 down to
        // 0.
        for (std::uint32_t k = n; k-- > 0;)
        {
            // Tested before each append, so a total that is too small raises the internal error
            // before anything is written past the end.
            if (std::uint64_t(svf_apl_buffer_index) + (i < rows[k] ? 16 : 1) > total_bits)
                PGMIO_INTERNAL_ERROR("QEVII allocated buffer is no big enough");
            if (i >= rows[k])
            {
                // An element that has run out of rows gives a single 0 bit instead of 16 data bits
                // while longer ones continue.
                pgmio_jam_append_value(*this, 0, 1, true);
                continue;
            }
            const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
            const unsigned char* base = image == nullptr ? nullptr
                                        : operation == 7 ? image->get_unvm_base_address()
                                                         : image->get_base_address();
            if (base == nullptr)
            {
                fail_device_data(chain.name(k));
                pgmio_jam_free_apl(*this);
                return false;
            }
            // The row's second byte, then its first, each from bit 7 down.
            pgmio_jam_append_value(*this, base[2 * i + 1], 8, true);
            pgmio_jam_append_value(*this, base[2 * i], 8, true);
        }
    }
    return declare_apl(*this, m_keep_apl_buffer);
}

// ---- Quillstoke

unsigned PGMIO_JAM::quillstoke_check_block_type(PGM_CHAIN_ELEMENT* element, unsigned start, unsigned size_in_bytes)
{
    // Finds the child that wholly contains the byte range and maps its type 2, 4 or 8 to 1, 2 or
    // 3. A range split over two children gives 0, as does one that none covers.
    if (element == nullptr || size_in_bytes == 0)
        return 0;
    const unsigned n = element->get_n_children(PGM_POF_BLOCK(4));
    for (unsigned i = 0; i < n; ++i)
    {
        const int type = element->get_child_flash_map_type(i, PGM_POF_BLOCK(4));
        // The end is exclusive and child sizes are in bits. A child at 0x1000 with 0x8000 bits
        // ends at 0x2000, so 0x800 bytes from 0x1800 fit and 0x900 do not.
        const std::uint64_t first = element->get_child_start_addr(i, PGM_POF_BLOCK(4));
        const std::uint64_t end = first + element->get_child_bitstream_size(i, PGM_POF_BLOCK(4)) / 8;
        if (first <= start && std::uint64_t(start) + size_in_bytes <= end)
        {
            if (type == 2)
                return 1;
            if (type == 4)
                return 2;
            if (type == 8)
                return 3;
        }
    }
    return 0;
}

bool PGMIO_JAM::generate_quillstoke_data()
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    std::ostream& out = *m_data_out;
    const std::uint32_t n = chain.size();
    operation = 0;

    // The later loops use this same test, so offsets, sizes and appended images cover the same
    // elements.
    auto active = [&](std::uint32_t k) { return chain.element(k)->is_quillstoke(false) && chain.loaded(k); };
    bool good = true;
    bool any = false;
    std::string rows;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        // The 21 values are one backup start, a size and start for block 8, five triplets for
        // blocks 5 to 1 and one for block 6. An inactive element keeps 21 zeros, so element k
        // begins at 21 * k.
        std::vector<std::uint64_t> v(21, 0);
        if (active(k))
        {
            PGM_CHAIN_ELEMENT* element = chain.element(k);
            const PGMIO_BITFIELD* image = element->get_bitfield();
            const PGMIO_INTERNAL_FLASH_CONSTANTS* blocks = flash_blocks(chain, k);
            if (blocks == nullptr)
                return false;
            unsigned long backup_address = 0;
            bool icb = false;
            PGMIO_CONFIG_SCHEME scheme{};
            const PGM_FLASH_BLOCK_TYPE backup = element->get_icb_backup_block(&backup_address, &icb, &scheme);
            bool fits = backup != PGM_FLASH_BLOCK_INVALID && image != nullptr;
            unsigned size = 0, start = 0;
            std::size_t at = 0;
            std::uint64_t total = 0;
            // Each call overwrites size and start, so they must be used before the next call. A
            // bad size just clears fits, and the failure is reported once after the last block.
            auto block = [&](unsigned type, bool sixteen_k) {
                blocks->get_block_info(type, size, start);
                if (sixteen_k && size % (16 * 1024) != 0)
                    fits = false;
            };
            block(static_cast<unsigned>(backup), true);
            v[at++] = std::uint64_t(start) * 8;
            block(8, false);
            fits = fits && (size == 64 || size == 128);
            v[at++] = size;
            // Block starts are in bytes and are written as bit addresses, hence the factor 8.
            v[at++] = std::uint64_t(start) * 8;
            for (unsigned type : {5u, 4u, 3u, 2u, 1u})
            {
                block(type, true);
                v[at++] = quillstoke_check_block_type(element, start, size / 8);
                v[at++] = size;
                v[at++] = std::uint64_t(start) * 8;
                // The total covers blocks 1 to 6. The backup block and block 8 are left out of it.
                total += size;
            }
            block(6, true);
            total += size;
            v[at++] = 0;
            v[at++] = size;
            v[at++] = std::uint64_t(start) * 8;
            // fits is tested first because it is false for a null image, which keeps the later
            // calls from dereferencing it. The six blocks must add up to exactly the image size.
            if (!fits || total != image->get_bit_size() || image->get_bit_size() == 0 ||
                image->get_bit_size() % 32 != 0 || image->get_base_address() == nullptr)
            {
                fail_device_data(chain.name(k));
                return false;
            }
            // An element that is not good does not fail the write; it turns V424 to 0 for the
            // whole chain.
            good = good && element->is_good_quillstoke();
            any = true;
        }
        for (std::size_t i = 0; i < v.size(); ++i)
            rows += (i == 0 ? "" : ", ") + std::to_string(v[i]);
        rows += k + 1 < n ? ",\n" : ";\n";
    }
    out << "INTEGER A169[" << 21 * n << "] = \n" << rows;

    std::uint64_t offset = 0;
    out << "INTEGER A170[" << n << "] = \n";
    for (std::uint32_t k = 0; k < n; ++k)
    {
        // Printed before the element's own size is added, so it is where its image starts. Sizes
        // 64000, inactive and 32000 give 0, 64000 and 64000.
        out << (k == 0 ? "" : ", ") << offset;
        // The bitfield needs no null test here, since the first loop has already failed on an
        // active element without one.
        if (active(k))
            offset += chain.element(k)->get_bitfield()->get_bit_size();
    }
    out << ";\n";
    out << "INTEGER A171[" << n << "] = \n";
    for (std::uint32_t k = 0; k < n; ++k)
        out << (k == 0 ? "" : ", ") << (active(k) ? chain.element(k)->get_bitfield()->get_bit_size() : 0u);
    out << ";\n";
    // Without an element to program the program cannot run its flash steps: V424 is 0 and
    // A172 a one-bit placeholder.
    out << "BOOLEAN V424 = " << (good && any ? "1" : "0") << ";\n";

    if (offset > 0x7FFFFFFFu || !pgmio_jam_new_apl(*this, std::max<std::uint64_t>(offset, 1)))
        return false;
    // Must follow the same order as the offsets in A170, or they would point into the wrong image.
    for (std::uint32_t k = 0; k < n; ++k)
        if (active(k))
        {
            const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
            pgmio_jam_append_bits(*this, image->get_base_address(), 0, image->get_bit_size());
        }
    if (!any)
        svf_apl_buffer_index = 1;
    return declare_apl(*this, m_keep_apl_buffer);
}

// Writes three arrays, each joining one fixed-size piece from every active element in chain order.
// The caller must request this with at least one loaded EKP quillstoke element, otherwise the
// internal error is raised.
bool PGMIO_JAM::jam2_generate_quillstoke_ekp_data(std::ostream& out)
{
    m_algorithm = 2048;
    m_data_out = &out;
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    std::vector<std::uint32_t> active;
    for (std::uint32_t k = 0; k < chain.size(); ++k)
        if (chain.element(k)->is_ekp_quillstoke(nullptr) && chain.loaded(k))
            active.push_back(k);
    if (active.empty())
        PGMIO_INTERNAL_ERROR("active_count > 0");
    struct PART
    {
        int operation;
        unsigned bytes;
        // Member function pointer to the getter of the piece, which lets one loop handle all
        // three.
        unsigned char* (PGMIO_BITFIELD::*source)() const;
    };
    const PART parts[] = {{2, 128, &PGMIO_BITFIELD::get_qx_ekp_icb_data},
                          {0, 16, &PGMIO_BITFIELD::get_qx_ekp_backup_data},
                          {3, 3, &PGMIO_BITFIELD::get_qx_ekp_backup_address}};
    for (const PART& part : parts)
    {
        // With two active elements the three arrays take 2048, 256 and 48 bits.
        if (!pgmio_jam_new_apl(*this, std::uint64_t(active.size()) * part.bytes * 8))
            return false;
        operation = part.operation;
        for (std::uint32_t k : active)
        {
            const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
            const unsigned char* source = image != nullptr ? (image->*part.source)() : nullptr;
            if (source == nullptr)
            {
                fail_device_data(chain.name(k));
                pgmio_jam_free_apl(*this);
                return false;
            }
            pgmio_jam_append_bits(*this, source, 0, part.bytes * 8);
        }
        if (!declare_apl(*this, m_keep_apl_buffer))
            return false;
    }
    return true;
}
