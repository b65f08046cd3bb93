// The word passes of the HOLLERD and QEVV flash devices (main flash, user flash, programming
// done, silicon ID) and the column data of the BRANNOW configuration devices.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <vector>

namespace {


int svf_hollerd_family_of(const PGM_CHAIN_ELEMENT* element)
{
    return static_cast<int>(element->get_device()->get_user_family_type());
}

// The first constant set of an element, or null.
const PGMIO_PCF_FILE_INFO* first_set(const PGM_CHAIN_ELEMENT* element)
{
    // Info, tree and first entry may each be missing. Callers turn a null result into a width of
    // 0, so one test of the width also covers an element without constants.
    const PGMIO_PCF_INFO* info = element->get_pcf_info();
    const auto* tree = info != nullptr ? info->get_tree() : nullptr;
    return tree != nullptr && !tree->empty() ? (*tree)[0] : nullptr;
}

// Clears the element's operation mask; its image when it is a HOLLERD or QEVV device with one.
const PGMIO_BITFIELD* hollerd_image(PGM_CHAIN_ELEMENT* element)
{
    // Done before the family is looked at, so a caller looping over the chain deselects every
    // device and then selects again just those it accepts.
    element->set_operation_mask(0);
    const int family = svf_hollerd_family_of(element);
    return family == 57 || family == 41 ? element->get_bitfield() : nullptr;
}

}  // namespace

// Collects start, length and image address per device for two passes, main flash first and user
// flash second. All devices are checked before the first pass, so bad device data stops the job
// before any of these words is emitted.
void PGMIO_SVF::generate_hollerd_data()
{
    const std::uint32_t n = m_n_devices;
    std::vector<const unsigned char*> cfm(n, nullptr), ufm(n, nullptr);
    // cfm_start is not changed below, so the main flash pass begins at address 0 in every device.
    std::vector<unsigned> cfm_start(n, 0), cfm_steps(n, 0), ufm_start(n, 0), ufm_steps(n, 0);
    unsigned ufm_max = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        const PGMIO_BITFIELD* image = hollerd_image(element);
        if (image == nullptr)
            continue;
        element->set_operation_mask(1);
        const PGMIO_PCF_FILE_INFO* set = first_set(element);
        const PGMIO_HOLLERD_CONSTANTS* hlr = set != nullptr ? set->get_hollerd_constants() : nullptr;
        const std::int32_t width = set != nullptr ? set->get_size_of_shift_register() : 0;
        if (hlr == nullptr || width <= 0)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        cfm[i] = image->get_base_address();
        // Counts whole words of the shift register: 3200 bits at a width of 32 make 100 steps. The
        // width was checked above, so it cannot be zero here.
        cfm_steps[i] = set->get_device_bit_count() / unsigned(width);
        ufm[i] = image->get_unvm_base_address();
        ufm_steps[i] = hlr->m_total_unvm_size / unsigned(width);
        // The user flash has its own start address, while its data is read from the beginning of
        // its own image.
        ufm_start[i] = hlr->m_unvm_start_addr;
        // The words read from the image must lie inside it.
        if (std::uint64_t(cfm_steps[i]) * unsigned(width) > image->get_bit_size() ||
            (ufm_steps[i] != 0 && (ufm[i] == nullptr ||
                                   std::uint64_t(ufm_steps[i]) * unsigned(width) > image->get_unvm_bit_size())))
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        ufm_max = std::max(ufm_max, ufm_steps[i]);
    }
    generate_hollerd_shift_data(m_n_columns, cfm.data(), cfm_start.data(), cfm_steps.data(), false);
    // Every device's user flash is walked whole: the pass runs to the largest step count.
    if (!m_failed)
        generate_hollerd_shift_data(ufm_max, ufm.data(), ufm_start.data(), ufm_steps.data(), false);
}

// Sends the first four words of the main flash once more, this time with the done bit, and where
// asked for the security bit, cleared.
void PGMIO_SVF::generate_hollerd_pgm_done_data()
{
    const std::uint32_t n = m_n_devices;
    std::vector<const unsigned char*> data(n, nullptr);
    std::vector<unsigned> starts(n, 0), steps(n, 0);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        const PGMIO_BITFIELD* image = hollerd_image(element);
        if (image == nullptr)
            continue;
        const PGMIO_PCF_FILE_INFO* set = first_set(element);
        const std::int32_t width = set != nullptr ? set->get_size_of_shift_register() : 0;
        // Four full words must be present in the image, so a width of 32 needs at least 128 bits.
        // The product is formed in 64 bits and cannot wrap.
        if (width <= 0 || 4ull * unsigned(width) > image->get_bit_size())
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        // The mask is 16 for a device that is to be secured and 1 otherwise. Both are non-zero,
        // which is what generate_hollerd_shift_data takes as selected.
        element->set_operation_mask(m_hollerd_security_p != nullptr && m_hollerd_security_p[i] ? 16 : 1);
        data[i] = image->get_base_address();
        steps[i] = 4;
    }
    // Nothing to write when no device of the chain has done bits to set.
    if (std::all_of(data.begin(), data.end(), [](const unsigned char* d) { return d == nullptr; }))
        return;
    // The starts must be 0 here: the done and security bits are handled only for a device whose
    // pass begins at address 0.
    generate_hollerd_shift_data(4, data.data(), starts.data(), steps.data(), true);
}

// Sends or reads n_steps words for the devices with a non-zero operation mask, all in the same
// scans. Each array needs m_n_devices entries; counts gives the words of each device, and one that
// finishes early drops to a single bit while the rest go on.
void PGMIO_SVF::generate_hollerd_shift_data(unsigned n_steps, const unsigned char** data, unsigned* const starts,
                                            unsigned* const counts, bool pgm_done)
{
    PGMIO_ASSERT(data != nullptr && starts != nullptr && counts != nullptr);
    const std::uint32_t n = m_n_devices;
    // The done pass writes even when m_programming is off.
    const bool programming = m_programming || pgm_done;
    // The defaults describe a device that takes no part: one bit in each scan and address 0.
    std::vector<unsigned> lengths(n, 1), widths(n, 1), addresses(n, 0);
    std::vector<unsigned> done_location(n, 0), security_location(n, 0);
    std::vector<std::vector<unsigned char>> words(n), masks(n);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        if (element->get_operation_mask() != 0)
        {
            const PGMIO_PCF_FILE_INFO* set = first_set(element);
            const PGMIO_HOLLERD_CONSTANTS* hlr = set != nullptr ? set->get_hollerd_constants() : nullptr;
            const std::int32_t width = set != nullptr ? set->get_size_of_shift_register() : 0;
            // A word is kept in 8 bytes, hence the upper bound of 64 bits.
            if (hlr == nullptr || width <= 0 || width > 64)
            {
                fail_device_data(element->get_device()->get_name());
                return;
            }
            lengths[i] = unsigned(width);
            widths[i] = hlr->m_addr_reg_length;
            done_location[i] = hlr->m_program_done_index;
            security_location[i] = hlr->m_security_index;
            addresses[i] = starts[i];
        }
        words[i].assign(8, 0);
        masks[i].assign(8, 0xFF);
        total += lengths[i];
    }
    // The sum is the longest scan of the pass, as lengths only shrink later. Two 32-bit devices
    // and one that takes no part need 65 bits.
    if (total > m_total_dr_length)
    {
        fail_device_data(element_of(0)->get_device()->get_name());
        return;
    }
    const unsigned instruction = programming ? 756 : 517;
    // The address is sent before the instruction and not repeated for each word. The words that
    // follow are sent without one, so the pass depends on the devices stepping through consecutive
    // addresses.
    shift_hollerd_addr(addresses.data(), widths.data());
    load_ir(instruction, 1, nullptr, 0xFFFFFFFFu, true);
    std::vector<unsigned char*> word_p(n), mask_p(n);
    for (unsigned j = 0; j < n_steps && !m_failed; ++j)
    {
        bool reload = false;
        for (std::uint32_t k = 0; k < n; ++k)
        {
            const unsigned length = lengths[k];
            if (length > 1 && j < counts[k])
            {
                // Kept up to date although it is not sent now: if another device finishes at this
                // step, the reload below must restart this one at the current word.
                addresses[k] = starts[k] + j;
                // Tested only when a word is due, so a device with a count of 0 may have null
                // data.
                if (data[k] == nullptr)
                {
                    fail_device_data(element_of(k)->get_device()->get_name());
                    return;
                }
                std::fill(words[k].begin(), words[k].end(), 0);
                // The word goes out in reverse bit order. With a length of 32 and j = 2, register
                // bit 0 takes image bit 95 and bit 31 takes image bit 64. In a blank check every
                // bit is expected to be 1 and the image is not read.
                for (unsigned l = 0; l < length; ++l)
                    pgmio_svf_set_bit(words[k].data(), l,
                            m_blank_checking || pgmio_svf_get_bit(data[k], std::uint64_t(j) * length + (length - 1 - l)));
                if (starts[k] == 0)
                {
                    // The upper part of the index is the step and its low four bits are the bit:
                    // 0x2B means step 2, bit 11. Because of the reversed order, that is register
                    // bit 20 when the length is 32.
                    const unsigned done_step = done_location[k] >> 4, done_bit = done_location[k] & 0xF;
                    if (j == done_step && done_bit < length && (m_action == 3 || pgm_done))
                        pgmio_svf_set_bit(words[k].data(), length - 1 - done_bit, false);
                    const unsigned security_step = security_location[k] >> 4;
                    const unsigned security_bit = security_location[k] & 0xF;
                    // Unlike the done bit, this one is cleared in the done pass alone, and only
                    // for devices marked for security.
                    if (j == security_step && security_bit < length && pgm_done && m_hollerd_security_p != nullptr &&
                        m_hollerd_security_p[k])
                        pgmio_svf_set_bit(words[k].data(), length - 1 - security_bit, false);
                }
                word_p[k] = words[k].data();
                mask_p[k] = masks[k].data();
            }
            else
            {
                // The zero mask keeps a read from comparing anything for this device.
                word_p[k] = m_chain_zeros;
                mask_p[k] = m_chain_zeros;
                // True once, on the step after the last word: a device with 100 words drops out at
                // j = 100. Setting its length to 1 keeps the test from matching again.
                if (j == counts[k] && j != 0 && length > 1)
                {
                    lengths[k] = 1;
                    widths[k] = 1;
                    addresses[k] = 0;
                    element_of(k)->set_operation_mask(0);
                    reload = true;
                }
            }
        }
        // Runs after the loop over all devices, so the addresses of the remaining ones already
        // point at word j. Sending addresses replaces the loaded instruction, which is why it has
        // to be loaded again.
        if (reload)
        {
            shift_hollerd_addr(addresses.data(), widths.data());
            load_ir(instruction, 1, nullptr, 0xFFFFFFFFu, true);
        }
        if (programming)
        {
            // Each written word needs its program pulse, so a wait in IDLE follows the scan. Reads
            // go on without one.
            load_dr(lengths.data(), word_p.data(), nullptr);
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(m_program_pulse), "IDLE", nullptr);
        }
        else
            read_dr(lengths.data(), word_p.data(), mask_p.data(), nullptr);
    }
}

// Takes the devices whose operation mask the caller has set. The result is true on every path; bad
// data is reported through fail_device_data instead.
bool PGMIO_SVF::generate_hollerd_siid()
{
    const std::uint32_t n = m_n_devices;
    std::vector<std::vector<unsigned char>> ids(n);
    std::vector<const unsigned char*> data(n, nullptr);
    std::vector<unsigned> starts(n, 0), steps(n, 0);
    unsigned width = 0;
    unsigned entry_bits = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        if (element->get_operation_mask() == 0)
            continue;
        const ZUR_UROICE* device = element->get_device();
        const PGMIO_PCF_FILE_INFO* set = first_set(element);
        const PGMIO_HOLLERD_CONSTANTS* hlr = set != nullptr ? set->get_hollerd_constants() : nullptr;
        const std::int32_t set_width = set != nullptr ? set->get_size_of_shift_register() : 0;
        // The table must not be empty and must really hold the number of bits its constants state,
        // as the loop below reads it bit by bit.
        if (hlr == nullptr || hlr->m_siid == nullptr || hlr->m_n_siid == 0 || hlr->m_n_siid_bits % 80 != 0 ||
            set_width <= 0 || hlr->m_siid->n_bits() < hlr->m_n_siid_bits)
        {
            fail_device_data(device->get_name());
            return true;
        }
        // With 320 bits in 2 entries, one entry has 160 bits, which is 5 words at a width of 32.
        const unsigned bits_per_entry = hlr->m_n_siid_bits / hlr->m_n_siid;
        // The first selected device sets the word width and entry size that the others are
        // compared with.
        if (width == 0)
        {
            width = unsigned(set_width);
            entry_bits = bits_per_entry;
            if (hlr->m_n_siid_bits % width != 0)
            {
                fail_device_data(device->get_name());
                return true;
            }
        }
        // Every device is read in one pass: they must share the word width and the entry size.
        if (unsigned(set_width) != width || bits_per_entry != entry_bits || bits_per_entry % width != 0)
        {
            fail_device_data(device->get_name());
            return true;
        }
        const int family = svf_hollerd_family_of(element);
        const int die = static_cast<int>(device->get_die_type());
        // Picks which ID the device must show: the last one for family 41, otherwise one chosen by
        // die, with 0 as the default. The range check below catches a table with too few entries
        // for that choice.
        unsigned entry = 0;
        if (family == 41)
            entry = hlr->m_n_siid - 1u;
        else if (die == 663 || die == 665)
            entry = cfg_is_on("QEVII_ALLOW_ES_SVF", false) ? 1 : 0;
        else if (die == 658 || die == 661)
            entry = 1;
        if (entry >= hlr->m_n_siid)
        {
            fail_device_data(device->get_name());
            return true;
        }
        // One spare byte is added to the rounded-up size, so 160 bits take 21 bytes. The outer
        // vector is not resized afterwards, so the pointer stored in data stays valid through the
        // pass.
        ids[i].assign((bits_per_entry + 7) / 8 + 1, 0);
        const std::uint32_t swid = family == 41 ? device->get_swid(0) : 0;
        for (unsigned b = 0; b < bits_per_entry; ++b)
        {
            const unsigned f = entry * bits_per_entry + b;
            bool value = pgmio_svf_get_bit(hlr->m_siid->data(), f);
            // For family 41 the last eight bits come from the device's own value, not from the
            // table. In entry 1 of 160 bits, b = 152 gives f = 312, and 312 % 8 = 0 selects bit 0
            // of swid.
            if (family == 41 && b >= bits_per_entry - 8)
                value = (swid >> (f % 8)) & 1u;
            pgmio_svf_set_bit(ids[i].data(), b, value);
        }
        data[i] = ids[i].data();
        // Lies 32 addresses past the end computed for the user flash: a size of 4096 bits and a
        // start of 512 give 256 + 512 + 32 = 800. A start other than 0 also keeps the done and
        // security bits out of this pass.
        starts[i] = hlr->m_total_unvm_size / 16 + hlr->m_unvm_start_addr + 32;
        steps[i] = bits_per_entry / width;
    }
    // No device was selected, so nothing is emitted.
    if (width == 0)
        return true;
    // All selected devices have the same step count here, so none drops out before the end.
    generate_hollerd_shift_data(entry_bits / width, data.data(), starts.data(), steps.data(), false);
    return true;
}

// Handles the column in m_column for one kind of device, chosen by m_brannow_pass; the other kind
// adds one bit per scan. It writes when program is set and otherwise compares against data, under
// the masks if there are any.
void PGMIO_SVF::generate_brannow_data(std::uint32_t** data, std::uint32_t** masks, const std::uint32_t*, bool program)
{
    PGMIO_ASSERT(data != nullptr);
    // The data of a device taking part must hold 1024 words of 32 bits, sent as 2048 halves.
    constexpr unsigned HALF_WORDS = 2048;
    const std::uint32_t n = m_n_devices;
    std::vector<unsigned> register_length(n, 1);
    std::vector<bool> part(n, false);
    for (std::uint32_t j = 0; j < n; ++j)
    {
        const std::uint32_t position = n - 1 - j;
        const bool hollerd_kind =
            position < m_hollerd_brannow_positions.size() && m_hollerd_brannow_positions[position];
        register_length[j] = get_register_length(j, int(m_column), 6);
        // Null data takes a device out of the pass, just as a one-bit register or the other kind
        // does.
        part[j] = register_length[j] > 1 && hollerd_kind == m_brannow_pass && data[j] != nullptr;
    }
    // The low half comes first: 0x12345678 gives 0x5678 for h = 0 and 0x1234 for h = 1.
    auto half_word = [](const std::uint32_t* words, unsigned h) {
        return static_cast<unsigned>((words[h / 2] >> ((h % 2) * 16)) & 0xFFFFu);
    };
    if (!m_blank_checking)
    {
        // A column of all ones is skipped, and so is one in which no device takes part. The return
        // leaves m_brannow_previous_column alone, so the next column is compared with the last one
        // really sent. A blank check does not skip, since it has to read every column.
        bool all_ones = true;
        for (std::uint32_t j = 0; j < n && all_ones; ++j)
            for (unsigned h = 0; part[j] && h < HALF_WORDS && all_ones; ++h)
                all_ones = half_word(data[j], h) == 0xFFFFu;
        if (all_ones)
            return;
    }
    // Reserves the two extra bits of the longest scans for each device taking part, so one check
    // covers both writing and reading.
    std::uint64_t total = 0;
    for (std::uint32_t j = 0; j < n; ++j)
        total += part[j] ? std::uint64_t(register_length[j]) + 2 : 1;
    if (total > m_total_dr_length)
    {
        fail_device_data(element_of(0)->get_device()->get_name());
        return;
    }
    // 0xFFFFFFFF stands for no previous column and is passed on as -1.
    const std::int64_t previous =
        m_brannow_previous_column == 0xFFFFFFFFu ? -1 : std::int64_t(m_brannow_previous_column);
    const bool new_block = brannow_needs_new_block(int(previous));
    auto load = [&](unsigned instruction, unsigned wait) {
        if (m_brannow_pass)
            load_brannow_ir(instruction, wait, nullptr, false);
        else
            load_ir(instruction, wait, nullptr, 0xFFFFFFFFu, true);
    };
    std::vector<unsigned> lengths(n, 1);
    std::vector<std::vector<unsigned char>> bits(n), mask_bits(n);
    std::vector<unsigned char*> bits_p(n), mask_p(n);
    for (std::uint32_t j = 0; j < n; ++j)
    {
        // Sized for the two extra bits as well: a 16-bit register gets 4 bytes. The buffers are
        // refilled but not resized later, so the pointers stay valid.
        bits[j].assign((register_length[j] + 2 + 7) / 8 + 1, 0);
        mask_bits[j].assign(bits[j].size(), 0);
        bits_p[j] = bits[j].data();
        mask_p[j] = mask_bits[j].data();
    }
    // The order differs by direction. A read sets the column address before loading 422; a write
    // loads 422, shifts in ones over the register length plus 2, and sets the address last.
    if (new_block)
    {
        if (!program)
            set_column_address(m_column);
        load(422, 1000);
        if (program)
        {
            for (std::uint32_t j = 0; j < n; ++j)
            {
                lengths[j] = part[j] ? register_length[j] + 2 : 1;
                for (unsigned b = 0; b < lengths[j]; ++b)
                    pgmio_svf_set_bit(bits[j].data(), b, true);
            }
            load_dr(lengths.data(), bits_p.data(), nullptr);
            set_column_address(m_column);
        }
    }
    for (unsigned h = 0; h < HALF_WORDS && !m_failed; ++h)
    {
        for (std::uint32_t j = 0; j < n; ++j)
        {
            // Both buffers are cleared for each half word, because the previous one, or the ones
            // of a new block, would otherwise show through. A device taking no part keeps an empty
            // mask and is not compared.
            std::fill(bits[j].begin(), bits[j].end(), 0);
            std::fill(mask_bits[j].begin(), mask_bits[j].end(), 0);
            if (!part[j])
            {
                lengths[j] = 1;
                continue;
            }
            const unsigned value = half_word(data[j], h);
            // Without a mask all 16 bits are compared.
            const unsigned mask_value = masks != nullptr && masks[j] != nullptr ? half_word(masks[j], h) : 0xFFFFu;
            // A read has two leading bits that must be 0 and 1, so the data moves up by two. With
            // a 16-bit register, an expected value of 0x0001 becomes 0x6 in a scan of 18 bits; a
            // write sends the 16 bits alone.
            const unsigned offset = program ? 0 : 2;
            lengths[j] = register_length[j] + offset;
            if (!program)
            {
                pgmio_svf_set_bit(bits[j].data(), 1, true);  // expected bits 0 and 1: 0, 1
                pgmio_svf_set_bit(mask_bits[j].data(), 0, true);
                pgmio_svf_set_bit(mask_bits[j].data(), 1, true);
            }
            for (unsigned b = 0; b < 16 && b < register_length[j]; ++b)
            {
                pgmio_svf_set_bit(bits[j].data(), offset + b, (value >> b) & 1u);
                pgmio_svf_set_bit(mask_bits[j].data(), offset + b, (mask_value >> b) & 1u);
            }
        }
        if (program)
        {
            // Loaded once per new block, just before its first half word. The following half
            // words, and later columns of the same block, go on under the instruction already in
            // place.
            if (h == 0 && new_block)
                load(406, m_program_pulse);
            load_dr(lengths.data(), bits_p.data(), nullptr);
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(m_program_pulse), "IDLE", nullptr);
            // One half word and its pulse are enough for the column in this mode.
            if (m_single_pulse)
                break;
        }
        else
            read_dr(lengths.data(), bits_p.data(), mask_p.data(), nullptr);
    }
    // Read on the next call to decide whether a new block begins.
    m_brannow_previous_column = m_column;
}
