// SRAM configuration through the SVF file: the on-chip-flash family's IDCODE and feature-ID
// checks and ICB preparation, the oscillator bypass and I/O configuration reload around the
// configuration, and the configuration and start-up of JTAG-configured FPGAs.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "dstr_enums.h"
#include "fio.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgm_name_info.h"
#include "pgm_pcf_container.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace {


// A zeroed scan buffer of `bits` bits.
std::vector<unsigned char> scan_buffer(std::uint64_t bits)
{
    // The extra byte keeps the buffer non-empty even for 0 bits, and covers a partly filled last
    // byte: 33 bits give 5 bytes, and so do 32.
    return std::vector<unsigned char>(bits / 8 + 1, 0);
}

// Bit 0 of `value` lands at bit `at` and bit 31 at `at` + 31, so the word goes out least
// significant bit first. The caller must have sized the buffer for 32 bits from `at` on.
void svf_sram_put_word(std::vector<unsigned char>& buffer, std::uint64_t at, std::uint32_t value)
{
    for (unsigned b = 0; b < 32; ++b)
        pgmio_svf_set_bit(buffer.data(), at + b, (value >> b) & 1u);
}

// The flash width and block address (block kind 8, the last one) of an on-chip-flash device;
// false when its constant sets do not hold them.
bool quillstoke_flash_block(const ZUR_UROICE* device, std::uint32_t* width, std::int64_t* address)
{
    const PGMIO_INTERNAL_FLASH_CONSTANTS* flash = pgmio_svf_quillstoke_flash_constants(device);
    // Missing tables are accepted only when the block count is 0, since the loop below then reads
    // none of them.
    if (flash == nullptr || (flash->m_block_count > 0 &&
                             (flash->m_block_enums == nullptr || flash->m_block_sizes == nullptr ||
                              flash->m_block_addresses == nullptr)))
        return false;
    *width = 0;
    *address = -1;
    // The loop has no early exit, so a later block of kind 8 overrides an earlier one. With no
    // such block the function still returns true, leaving width 0 and address -1; verify_qx_fid
    // rejects that width.
    for (std::uint32_t b = 0; b < flash->m_block_count; ++b)
        if (flash->m_block_enums[b] == 8)
        {
            *width = flash->m_block_sizes[b];
            *address = flash->m_block_addresses[b];
        }
    return true;
}

void svf_sram_banner(PGMIO_SVF& svf, const char* title)
{
    char empty[1] = "";
    std::string text = title;
    svf.create_statement(SVF_COMMENT, empty);
    svf.create_statement(SVF_COMMENT, text.data());
    svf.create_statement(SVF_COMMENT, empty);
}

}  // namespace

// Marks the devices that take part through their operation mask, then writes one scan that
// compares their IDCODEs. Any earlier marks on the chain are overwritten.
void PGMIO_SVF::read_quillstoke_idcode()
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_chain->size());
    std::uint32_t a = 0;
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        bool family = false;
        const bool active = ((m_algorithm == SVF_QUILLSTOKE_MODE && element->is_quillstoke(false)) ||
                             (m_algorithm == SVF_QUILLSTOKE_EKP_MODE && element->is_ekp_quillstoke(&family))) &&
                            !element->get_path().fullpath().empty();
        element->set_operation_mask(active ? 1 : 0);
        a += active ? 1 : 0;
    }
    if (!(a > 0 && n > 0 && a <= n))
        PGMIO_INTERNAL_ERROR("active_count > 0 && device_count > 0 && active_count <= device_count");
    svf_sram_banner(*this, "Qev 10 IDCODE");
    load_ir(6, 1, nullptr, 0xFFFFFFFFu, true);
    // An active device contributes a 32-bit register and any other its single BYPASS bit, hence n
    // + 31a. With 3 devices of which 1 is active the scan is 34 bits long.
    const std::uint64_t bits = std::uint64_t(n) + 31ull * a;
    std::vector<unsigned char> expected = scan_buffer(bits), mask = scan_buffer(bits), zeros = scan_buffer(bits);
    std::uint64_t at = 0;
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
    {
        PGM_CHAIN_ELEMENT* element = element_of(d);
        if (element->get_operation_mask() == 0)
        {
            // A device that takes no part moves the position by one bit. Its expected and mask
            // bits stay 0, so its BYPASS output is not compared.
            ++at;
            continue;
        }
        const PGM_IDCODE id = element->get_device()->jtag_info()->idcode(0);
        svf_sram_put_word(expected, at, id.m_idcode);
        svf_sram_put_word(mask, at, id.m_mask);
        at += 32;
    }
    create_statement(SVF_SDR, unsigned(bits), reinterpret_cast<const char*>(zeros.data()),
                     reinterpret_cast<const char*>(expected.data()), reinterpret_cast<const char*>(mask.data()),
                     nullptr, nullptr);
}

// Reads one 32-bit word from each active device and compares it under a mask that depends on the
// family variant. The caller must have set the operation masks already, and `active_count` must
// equal the number of devices marked, because it sizes the scan that the loop fills. Statements
// are written only after the loop, so a device with unusable data ends the call before this method
// has added anything to the file.
void PGMIO_SVF::verify_qx_fid(bool, unsigned long active_count)
{
    const std::uint32_t n = m_n_devices;
    if (!(active_count > 0 && active_count <= n))
        PGMIO_INTERNAL_ERROR("active_count > 0 && active_count <= device_count");
    std::vector<unsigned> addresses(n, 0);
    const std::uint64_t bits = std::uint64_t(n) + 31ull * active_count;
    std::vector<unsigned char> expected = scan_buffer(bits), mask = scan_buffer(bits), zeros = scan_buffer(bits);
    std::uint64_t at = 0;
    for (std::uint32_t d = 0; d < n; ++d)
    {
        PGM_CHAIN_ELEMENT* element = element_of(d);
        if (element->get_operation_mask() == 0)
        {
            ++at;
            continue;
        }
        const ZUR_UROICE* device = element->get_device();
        std::uint32_t width = 0;
        std::int64_t block = -1;
        // Only flash widths 64 and 128 have a read address below. This test also catches width 0,
        // which quillstoke_flash_block reports when it finds no block of kind 8.
        if (!quillstoke_flash_block(device, &width, &block) || (width != 64 && width != 128))
        {
            fail_device_data(device->get_name());
            return;
        }
        // `d` counts in scan order while create_quillstoke_address_vector reads its addresses in
        // chain order, so the index is mirrored: with 3 devices, d = 0 fills entry 2.
        addresses[n - 1 - d] = width == 64 ? 0x200014u : 0x200024u;
        // The compare masks cover bits 23 to 31. The second group leaves out bit 29 and the third
        // leaves out bits 29 and 30. A variant outside the three groups keeps a mask of 0, so its
        // word is scanned but no bit of it is compared.
        std::uint32_t value = 0, compare = 0;
        switch (device->get_family_variant())
        {
        case 31: case 34:
            value = 0x1E000000u;
            compare = 0xFF800000u;
            break;
        case 32: case 35:
            value = 0x1E000000u;
            compare = 0xDF800000u;
            break;
        case 33: case 36:
            value = 0x1E000000u;
            compare = 0x9F800000u;
            break;
        default:
            break;
        }
        // Clearing the mask keeps the device's 32 bits in the scan, so the positions of the
        // devices after it do not shift, but accepts whatever it returns.
        const int die = static_cast<int>(device->get_die_type());
        if ((die == 688 || die == 691) && device->test_part_trait(DEV_PART_TRAIT_ENUM(14)))
            compare = 0;
        svf_sram_put_word(expected, at, value);
        svf_sram_put_word(mask, at, compare);
        at += 32;
    }
    // Sized for the largest case, 23 address bits for each device. Devices that take no part use
    // one bit, so the vector may end earlier.
    std::vector<unsigned char> address_buffer = scan_buffer(std::uint64_t(n) + 22ull * n);
    // The address has to be scanned in before the read instruction is loaded; this call writes its
    // own instruction and data scan for that.
    create_quillstoke_address_vector(addresses.data(), 0, n, address_buffer.data());
    load_ir(517, 1, nullptr, 0xFFFFFFFFu, true);
    create_statement(SVF_SDR, unsigned(bits), reinterpret_cast<const char*>(zeros.data()),
                     reinterpret_cast<const char*>(expected.data()), reinterpret_cast<const char*>(mask.data()),
                     nullptr, nullptr);
}

// Builds and writes the scan that loads an address into each active device. `addresses` holds byte
// addresses in chain order, and entries of devices with operation mask 0 are ignored. `buffer`
// needs room for 23 bits per active device and 1 bit per other device.
void PGMIO_SVF::create_quillstoke_address_vector(const unsigned* addresses, unsigned long offset_bits,
                                                 unsigned long n_elements, unsigned char* buffer)
{
    PGMIO_ASSERT(addresses != nullptr && buffer != nullptr && n_elements <= m_chain->size());
    std::uint64_t at = 0;
    // Walks from the last element to the first, because the bits shifted in first end up furthest
    // from TDI.
    for (unsigned long k = n_elements; k-- > 0;)
    {
        const PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (element->get_operation_mask() == 0)
        {
            pgmio_svf_set_bit(buffer, at++, false);
            continue;
        }
        // The bit offset becomes bytes and the sum becomes a 32-bit word address: 0x200014 with
        // offset 0 gives 0x80005, and with offset 64 gives 0x20001C >> 2 = 0x80007. The low 23
        // bits of the result are sent, most significant bit first.
        const std::uint32_t word = std::uint32_t((std::uint64_t(addresses[k]) + offset_bits / 8) >> 2);
        for (int b = 22; b >= 0; --b)
            pgmio_svf_set_bit(buffer, at++, (word >> b) & 1u);
    }
    load_ir(515, 1, nullptr, 0xFFFFFFFFu, true);
    create_statement(SVF_SDR, unsigned(at), reinterpret_cast<const char*>(buffer), nullptr, nullptr, nullptr, nullptr);
}

// Writes a scan of one bit per chain element in which each active device must return 1. `buffer`
// needs at least one bit per element and is overwritten with the expected pattern.
void PGMIO_SVF::create_quillstoke_dsm_verify_vector(unsigned char* buffer)
{
    PGMIO_ASSERT(buffer != nullptr);
    svf_sram_banner(*this, "Qev 10 DSM Verify");
    load_ir(775, 1, nullptr, 0xFFFFFFFFu, true);
    const std::size_t n = m_chain->size();
    std::vector<unsigned char> zeros = scan_buffer(n);
    // Scan bit 0 belongs to the last element. With 3 elements of which only element 0 is active,
    // bit 2 is the one set.
    for (std::size_t i = 0; i < n; ++i)
        pgmio_svf_set_bit(buffer, i, (*m_chain)[n - 1 - i]->get_operation_mask() != 0);
    // The same buffer serves as expected value and mask, so the bits of the other devices are 0 in
    // the mask and are not compared.
    create_statement(SVF_SDR, unsigned(n), reinterpret_cast<const char*>(zeros.data()),
                     reinterpret_cast<const char*>(buffer), reinterpret_cast<const char*>(buffer), nullptr, nullptr);
}

// Writes the whole ICB sequence: enable, feature-ID check, clear, four program passes and disable,
// with a DSM verify after the clear and after each pass. The operation masks set in the first loop
// steer every later step and must not change before the end. A chain with no matching device
// produces no output.
void PGMIO_SVF::program_qx_plov_data()
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_chain->size());
    std::uint32_t a = 0;
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        bool family = false;
        const bool active = element->is_sram_quillstoke(&family) && !element->get_path().fullpath().empty();
        element->set_operation_mask(active ? 1 : 0);
        a += active ? 1 : 0;
    }
    if (a == 0)
        return;
    std::vector<std::uint32_t> widths(n, 0);
    std::vector<std::int64_t> blocks(n, -1);
    const std::uint64_t bits = std::uint64_t(n) + 31ull * a;
    std::vector<unsigned char> p = scan_buffer(bits), q = scan_buffer(bits);
    std::uint64_t at = 0;
    // Flash data is looked up for all active devices before the first statement is written, so a
    // device lacking it stops the method with nothing added to the file. Widths and blocks are
    // stored in chain order, the data words in scan order.
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const std::uint32_t k = n - 1 - d;
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (element->get_operation_mask() == 0)
        {
            ++at;
            continue;
        }
        const ZUR_UROICE* device = element->get_device();
        if (!quillstoke_flash_block(device, &widths[k], &blocks[k]))
        {
            fail_device_data(device->get_name());
            return;
        }
        svf_sram_put_word(p, at, 0x6C48A50Fu);
        svf_sram_put_word(q, at, ~(1u << 19));
        at += 32;
    }
    // One zero address of 23 bits per active device and one bit per other device, the same layout
    // that create_quillstoke_address_vector produces.
    std::vector<unsigned char> zeros = scan_buffer(std::uint64_t(n) + 22ull * a);
    svf_sram_banner(*this, "Qev 10 Enable ISP");
    load_ir(716, 350000, nullptr, 0xFFFFFFFFu, true);
    // verify_qx_fid returns no result, so its failure is seen through m_failed. Its width check
    // also protects the address arithmetic below from a device without a block of kind 8.
    verify_qx_fid(true, a);
    if (m_failed)
        return;
    svf_sram_banner(*this, "Qev 10 DSM Clear");
    load_ir(515, 1, nullptr, 0xFFFFFFFFu, true);
    create_statement(SVF_SDR, unsigned(std::uint64_t(n) + 22ull * a), reinterpret_cast<const char*>(zeros.data()),
                     nullptr, nullptr, nullptr, nullptr);
    load_ir(1010, 350000, nullptr, 0xFFFFFFFFu, true);
    std::vector<unsigned char> verify = scan_buffer(n);
    create_quillstoke_dsm_verify_vector(verify.data());
    std::vector<unsigned> addresses(n, 0);
    // Each pass programs one word per active device. For width 128 and block address 0x1000 the
    // byte addresses are 0xFEC, 0x70, 0x1000 and 0x1010 in turn.
    for (int pass = 0; pass < 4; ++pass)
    {
        svf_sram_banner(*this, "Qev 10 Program ICB");
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const std::uint32_t w = widths[k];
            // Devices that take no part still hold width 0 and block -1 here. The addresses
            // computed from them are meaningless but harmless, as the address vector skips those
            // devices.
            const std::uint32_t c = static_cast<std::uint32_t>(blocks[k]);
            switch (pass)
            {
            case 0: addresses[k] = c - ((w + 32) >> 3); break;
            case 1: addresses[k] = (w >> 6) * 56; break;
            case 2: addresses[k] = c; break;
            default: addresses[k] = (w >> 3) + c; break;
            }
        }
        std::vector<unsigned char> address_buffer = scan_buffer(std::uint64_t(n) + 22ull * n);
        create_quillstoke_address_vector(addresses.data(), 0, n, address_buffer.data());
        load_ir(1012, 1, nullptr, 0xFFFFFFFFu, true);
        // Pass 1 writes the word that has every bit set except bit 19; the other three passes
        // write the fixed pattern in `p`.
        const std::vector<unsigned char>& data = pass == 1 ? q : p;
        create_statement(SVF_SDR, unsigned(bits), reinterpret_cast<const char*>(data.data()), nullptr, nullptr,
                         nullptr, nullptr);
        create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(320), "IDLE", nullptr);
        std::fill(verify.begin(), verify.end(), 0);
        create_quillstoke_dsm_verify_vector(verify.data());
    }
    svf_sram_banner(*this, "Qev 10 Disable ISP");
    load_ir(513, 350000, nullptr, 0xFFFFFFFFu, true);
}

// Loads one instruction into each device that needs the oscillator treatment, with a different
// code before and after configuration. The devices are collected first so that a chain without any
// gets neither the reset nor the idle clocks.
void PGMIO_SVF::intosc_bypass(bool after)
{
    std::vector<std::uint32_t> devices;
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
    {
        const PGM_CHAIN_ELEMENT* element = element_of(d);
        if (element->get_bitstream_size(true) > 1 && element->jebroves_special_treat(2))
            devices.push_back(d);
    }
    if (devices.empty())
        return;
    if (after)
    {
        m_svf_file << "STATE RESET;\n";
        create_statement(SVF_RUNTEST, "IDLE", 8192, "IDLE", nullptr);
    }
    for (std::uint32_t d : devices)
        load_ir(after ? 494 : 750, 1, nullptr, d, true);
}

// Reloads the I/O configuration one device at a time, with a separate reset, instruction and data
// scan for each. A device without usable I/O data ends the loop, but the scans of devices before
// it are already written.
void PGMIO_SVF::reconfigure_iocsr()
{
    const std::uint32_t n = m_n_devices;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const PGM_CHAIN_ELEMENT* element = element_of(i);
        if (!(element->get_bitstream_size(true) > 1 && (element->jebroves_special_treat(0) || m_iocsr_only)))
            continue;
        const std::uint32_t s = element->get_iocsr_size();
        const PGMIO_BITFIELD* image = element->get_bitfield();
        const unsigned char* cff = image != nullptr ? image->get_cff_base_address() : nullptr;
        if (s == 0 || image == nullptr || cff == nullptr)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        // The device's `s` bits plus one BYPASS bit for each of the other n - 1 devices. With n =
        // 3, s = 100 and i = 1 the scan has 102 bits and the data occupies bits 1 to 100.
        const std::uint64_t bits = std::uint64_t(n) + s - 1;
        std::vector<unsigned char> data = scan_buffer(bits);
        for (std::uint32_t b = 0; b < s; ++b)
            pgmio_svf_set_bit(data.data(), i + b, pgmio_svf_get_bit(cff, b));
        m_svf_file << "STATE RESET;\n";
        create_statement(SVF_RUNTEST, "IDLE", 8192, "IDLE", nullptr);
        load_ir(13, 1000, nullptr, i, true);
        create_statement(SVF_SDR, unsigned(bits), reinterpret_cast<const char*>(data.data()), nullptr, nullptr,
                         nullptr, nullptr);
        load_ir(6, 1000, nullptr, i, true);
        // Instruction 6 is the one read_quillstoke_idcode uses: 32 bits for this device and one
        // for each other. No expected value is given, so the output is not compared.
        std::vector<unsigned char> zeros = scan_buffer(std::uint64_t(n) + 31);
        create_statement(SVF_SDR, n + 31, reinterpret_cast<const char*>(zeros.data()), nullptr, nullptr, nullptr,
                         nullptr);
    }
}

// Configures the devices one after another: optional preparatory instructions, the bitstream scan,
// then a check of the done bit. The loop also stops once m_failed is set.
void PGMIO_SVF::generate_plov_data()
{
    const std::uint32_t n = m_n_devices;
    for (std::uint32_t i = 0; i < n && !m_failed; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        const std::uint64_t b = element->get_bitstream_size(true);
        const ZUR_UROICE* device = element->get_device();
        if (b < 2)
        {
            // A device given configuration data that yields no bitstream is skipped, and said so.
            const std::string kind = "." + element->get_path().extension();
            if (element->is_rbf() ||
                gen_stricmp(kind.c_str(), FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_SOF_EXT).c_str()) == 0)
                pgmio_post_message(msg_IPGMIO_SVF_NO_CONFIGURATION_DATA(m_file_name, device->get_name()));
            continue;
        }
        const PGMIO_PCF_INFO* info = m_pcf_info[i];
        const auto* tree = info != nullptr ? info->get_tree() : nullptr;
        const PGMIO_JTAG_CONSTANTS* jtag =
            tree != nullptr && !tree->empty() && (*tree)[0] != nullptr ? (*tree)[0]->get_jtag_constants() : nullptr;
        // The done bit must lie inside the status register, since its index is used below to set a
        // bit in a buffer sized from that register's length.
        if (jtag == nullptr || jtag->m_dr_length == 0 || jtag->m_condone_index >= jtag->m_dr_length ||
            jtag->m_dr_length > 0x10000)
        {
            fail_device_data(device->get_name());
            return;
        }
        const std::uint64_t status_bits = jtag->m_dr_length;
        const std::uint64_t done_bit = jtag->m_condone_index;
        const std::uint64_t h = PGM_NAME_INFO::IS_ANY_PLOV10K(info->get_jtag_device_name()) ? 32 : 176;
        // Bits for the other devices' BYPASS registers, a header of ones, the bitstream and
        // trailing filler. For n = 3, h = 176, b = 1000 and no filler this is 1178; with i = 1 the
        // ones fill bits 1 to 176 and the bitstream starts at bit 177.
        const std::uint64_t t = (n - 1) + h + b + m_n_filler_bits;
        if (t > 0x7FFFFFFFu)
        {
            fail_device_data(device->get_name());
            return;
        }
        bool ok = true;
        std::unique_ptr<PGMIO_BIT_VECTOR> stream(
            PGMIO_F2P::create_concatenated_bitstream(element, &ok, true, true, 0, PGMIO_CONFIG_SCHEME(0)));
        // The converted stream must hold at least `b` bits, because exactly that many are copied
        // from it.
        if (stream == nullptr || !ok || stream->get_base_address() == nullptr || stream->get_bit_size() < b)
        {
            // The converter could not build this device's bitstream.
            fail_device_data(device->get_name());
            return;
        }
        std::vector<unsigned char> scan = scan_buffer(t);
        for (std::uint64_t k = 0; k < h; ++k)
            pgmio_svf_set_bit(scan.data(), i + k, true);
        pgmio_svf_copy_bits(scan.data(), i + h, stream->get_base_address(), b);
        // The bits are now in `scan`, so the converted copy is released before the long statement
        // is written.
        stream.reset();

        // The device information may be null. The two optional instructions are then left out and
        // the wait factor below is 0.
        const PGMIO_DEVICE_INFO* plov = device->get_info();
        if (plov != nullptr && plov->need_factory_instr)
        {
            create_statement(SVF_WAIT, "IDLE", 200, "IDLE", nullptr);
            load_ir(641, 1000000, nullptr, i, true);
        }
        if (element->use_config_io() && plov != nullptr && plov->need_config_io_instr)
        {
            if (plov->n_tck_ticks_after_config_io != 0)
                create_statement(SVF_WAIT, "IDLE", plov->n_tck_ticks_after_config_io, "IDLE", nullptr);
            load_ir(13, 1000, nullptr, i, true);
        }
        const std::uint64_t factor = plov != nullptr ? plov->jtag_program_initialize_microsec : 0;
        // The product is capped at the largest 32-bit value instead of wrapping in the cast: a
        // factor of 200 gives 2000.
        load_ir(2, unsigned(std::min<std::uint64_t>(factor * 10, 0xFFFFFFFFu)), nullptr, i, true);
        create_statement(SVF_SDR, unsigned(t), reinterpret_cast<const char*>(scan.data()), nullptr, nullptr, nullptr,
                         nullptr);

        load_ir(4, 5, nullptr, i, true);
        // Only the done bit is compared, as it is the one bit set in the shared expected and mask
        // buffer. With n = 3, i = 1, a 600-bit register and done index 200, the scan has 602 bits
        // and bit 201 must read 1.
        const std::uint64_t check_bits = (n - 1) + status_bits;
        std::vector<unsigned char> zeros = scan_buffer(check_bits), expected = scan_buffer(check_bits);
        pgmio_svf_set_bit(expected.data(), i + done_bit, true);
        create_statement(SVF_SDR, unsigned(check_bits), reinterpret_cast<const char*>(zeros.data()),
                         reinterpret_cast<const char*>(expected.data()), reinterpret_cast<const char*>(expected.data()),
                         nullptr, nullptr);
    }
}

// Starts the configured devices with one shared instruction, so the wait is the longest any of
// them asks for and at least 5: requests of 3 and 40 give 40, a lone 3 gives 5. Nothing is written
// when no device has a bitstream.
void PGMIO_SVF::generate_plov_startup_data()
{
    unsigned wait = 5;
    bool any = false;
    for (const PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        if (element->get_bitstream_size(true) == 0)
            continue;
        any = true;
        const PGMIO_DEVICE_INFO* plov = element->get_device()->get_info();
        if (plov != nullptr)
            wait = std::max(wait, plov->jtag_program_startup_tck);
    }
    if (!any)
        return;
    // The mode is switched before the instruction is loaded and stays switched after the method
    // returns.
    m_algorithm = SVF_PLOV_MODE;
    load_ir(3, wait, nullptr, 0xFFFFFFFFu, true);
    create_statement(SVF_RUNTEST, "IDLE", 512, "IDLE", nullptr);
}
