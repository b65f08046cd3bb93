// The operation flow of the column-based families: silicon ID, bulk erase, blank check,
// programming, verification at one or two margins, security bit and done bits, the BRANNOW
// passes, and the ISP clamp of the enter-ISP sequence.
//
// Column records of a device's current constant set (its mapped data): a column's start is
// its first row, its word count its row span, its data words the programming data, its first
// mask the expected words of a verify and its second mask the blank words.  Silicon-ID
// entries are the list-A columns, security entries list B and done-bit entries list C (the
// column number, first word and word count of each field column).  The blank-check and verify
// fixes of single bits are made on copies of the column words, so the chain's constant
// records are never changed by a file.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <functional>
#include <vector>

// Writes the vectors of a programming or verify run, phase by phase. create_vectors identifies the
// devices first, which also selects each device's constant set, and then follows m_action.
// program_columns and read_columns walk the columns, collect pointers per device and hand them to
// the byte routines, while the SFL and HOLLERD modes use generators of their own. Member flags
// such as m_erase_op, m_programming and m_blank_checking mark the running phase for the shared
// lower routines, so they must be set before those calls and cleared after them. Once m_failed is
// set, the remaining phases are given up.
void pgmio_svf_shift(PGMIO_SVF& svf, const PGMIO_SVF_SCAN& scan, bool compare, const PGMIO_SVF_SCAN* tdi)
{
    const std::uint64_t total = scan.total();
    // The spare byte keeps the buffers non-empty for a scan of no bits. The ones are what a
    // compare scan shifts in when the caller gives no TDI data.
    std::vector<unsigned char> data((total + 7) / 8 + 1, 0), mask(data.size(), 0), ones(data.size(), 0xFF);
    // This tests the totals, but the loop copies with the lengths of `scan`, so tdi must match
    // device by device too.
    if (tdi != nullptr)
        PGMIO_ASSERT(tdi->total() == total);
    std::uint64_t at = 0;
    for (std::size_t d = 0; d < scan.length.size(); ++d)
    {
        pgmio_svf_copy_bits(data.data(), at, scan.data[d].data(), scan.length[d]);
        if (compare)
            pgmio_svf_copy_bits(mask.data(), at, scan.mask[d].data(), scan.length[d]);
        if (tdi != nullptr)
            pgmio_svf_copy_bits(ones.data(), at, tdi->data[d].data(), scan.length[d]);
        at += scan.length[d];
    }
    const char* bytes = reinterpret_cast<const char*>(data.data());
    // In a compare, `scan` holds the expected TDO bits and their mask; otherwise its data is what
    // gets shifted in.
    if (compare)
        svf.create_statement(SVF_SDR, unsigned(total), reinterpret_cast<const char*>(ones.data()), bytes,
                             reinterpret_cast<const char*>(mask.data()), nullptr, nullptr);
    else
        svf.create_statement(SVF_SDR, unsigned(total), bytes, nullptr, nullptr, nullptr, nullptr);
}

namespace {

void svf_vectors_banner(std::ostream& out, const std::string& title)
{
    out << "!\n!\n!\n!" << title << "\n!\n!\n!\n";
}

// Finds the mapped data of the constant set that create_silicon_id_vectors selected. The result is
// null when the device has no info or the index lies past the list, so callers test it.
PGMIO_PCF_MAPPED_DATA* current_mapped(PGMIO_PCF_INFO* info)
{
    if (info == nullptr)
        return nullptr;
    std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped = info->get_mapped_tree();
    return info->get_device_tree() < mapped->size() ? (*mapped)[info->get_device_tree()] : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Phase body
// ---------------------------------------------------------------------------

bool PGMIO_SVF::create_vectors()
{
    m_erase_op = false;
    m_verify_margin = 1;
    // Has to come first for every action: it selects the constant set whose columns the later
    // walks read.
    if (!create_silicon_id_vectors() || m_failed)
        return false;
    if (m_algorithm == SVF_SFL_MODE && m_sfl_enhanced_ip)
        sfl_enable_4byte_addressing(true, false, -1);
    // 0 programs, 3 verifies, and 4 stops once the silicon ID has been written.
    switch (m_action)
    {
    case 0:
        return create_program_vectors();
    case 4:
        return true;
    case 3:
        svf_vectors_banner(m_svf_file, "VERIFY");
        if (m_algorithm == SVF_BRANNOW_MODE)
            return brannow_passes([this] { return create_verify_vectors(); }, true, true);
        m_verify_margin = 1;
        return create_verify_vectors() && !m_failed;
    default:
        PGMIO_INTERNAL_ERROR("create_vectors");
    }
}

// ---------------------------------------------------------------------------
// Silicon ID
// ---------------------------------------------------------------------------

bool PGMIO_SVF::create_silicon_id_vectors()
{
    // Stays set until the ID scans are written; the early return below has to clear it as well.
    m_silicon_id_op = true;
    const bool enhanced = m_algorithm == SVF_SFL_MODE && m_sfl_enhanced_ip;
    if (enhanced)
    {
        if (!determine_sfl_file_version())
        {
            m_silicon_id_op = false;
            return false;
        }
        svf_vectors_banner(m_svf_file, "CHECKING SFL IP VERSION");
        sfl_checking_ip_version();
        sfl_checking_asmi_granted();
    }
    svf_vectors_banner(m_svf_file, "CHECKING SILICON ID");

    const std::uint32_t n = m_n_devices;
    std::vector<std::uint16_t*> ids(n, nullptr);
    std::vector<unsigned> counts(n, 0);
    // Kind 8 asks for the register length of PLOV_MODE, 0 for that of the other modes; the later
    // phases make the same choice.
    const int kind = m_algorithm == SVF_PLOV_MODE ? 8 : 0;
    for (std::uint32_t b = 0; b < n && !m_failed; ++b)
    {
        // A length of at most one bit means that the device is bypassed, so its entry stays null
        // with a count of 0.
        if (get_register_length(b, -1, kind) <= 1)
            continue;
        PGMIO_PCF_INFO* info = m_pcf_info[b];
        const auto* tree = info->get_tree();
        bool found = false;
        for (std::uint32_t e = 0; tree != nullptr && e < tree->size() && !found; ++e)
        {
            const PGMIO_PCF_FILE_INFO* set = (*tree)[e];
            if (set == nullptr)
                continue;
            // Selected before its parameters are searched, so a match leaves the device on this
            // set for the later phases. If no set matches, the index goes back to 0 below.
            info->set_device_tree(e);
            // The number of ID values that one parameter has in the list: columns times rows,
            // summed over the fields with flag 0x10.
            unsigned bits = 0;
            if (set->m_data_fields != nullptr)
                for (const PGMIO_PCF_FIELD* field : *set->m_data_fields)
                    if (field != nullptr && (field->m_flags & 0x10u) != 0)
                        bits += unsigned(field->m_n_cols) * field->m_n_rows;
            std::uint64_t offset = 0;
            const std::uint64_t available =
                set->m_sid_values != nullptr ? std::uint64_t(set->m_sid_length) * set->m_n_sid_values : 0;
            for (unsigned p = 0; set->m_parameters != nullptr && p < set->m_n_sid_values; ++p)
            {
                if ((set->m_parameters[p].flags & 0x20000u) != 0)
                {
                    // With 8 values per parameter and the third one flagged, offset is 16 and the
                    // list must hold at least 24 values.
                    if (offset + bits > available)
                        break;  // the values would lie past the set's list
                    // Points into the constant set, which keeps the ownership, so the set must
                    // outlive the ID scans.
                    ids[b] = set->m_sid_values + offset;
                    counts[b] = bits;
                    found = true;
                    break;
                }
                offset += bits;
            }
        }
        if (!found)
        {
            // No constant set of the device has a usable silicon ID.
            fail_device_data(device_name_of(b));
            if (tree != nullptr && !tree->empty())
                info->set_device_tree(0);
        }
    }
    bool result = true;
    if (!m_failed)
    {
        switch (m_algorithm)
        {
        case SVF_QEV7K_MODE:
            result = svf_7k_create_silicon_id_vectors(ids.data(), counts.data());
            break;
        case SVF_QEV7KAE_MODE:
            result = svf_7kae_create_silicon_id_vectors(ids.data(), counts.data());
            break;
        case SVF_ZPD_MODE:
            result = zpd_create_silicon_id_vectors(ids.data(), counts.data());
            break;
        case SVF_BRANNOW_MODE:
            if (!m_got_brannow && !m_got_hollerd_brannow)
                PGMIO_INTERNAL_ERROR("m_got_brannow || m_got_hollerd_brannow");
            result = brannow_passes([&] { return brannow_create_silicon_id_vectors(ids.data(), counts.data()); },
                                    false, false);
            break;
        case SVF_HOLLERD_MODE:
            // No result is taken from this generator; a refused device shows in m_failed, which is
            // tested at the end.
            generate_hollerd_siid();
            break;
        case SVF_SFL_MODE:
            if (!enhanced)
                generate_sfl_siid();
            else
                result = enhanced_loader_silicon_id();
            break;
        default:
            PGMIO_INTERNAL_ERROR("svf_create_silicon_id_vectors");
        }
    }
    m_silicon_id_op = false;
    return result && !m_failed;
}

// The flash identification of the enhanced loaders and their die counts.
bool PGMIO_SVF::enhanced_loader_silicon_id()
{
    enable_en4b_in_ip(false);
    const std::size_t n = m_chain->size();
    // Calls `visit` for every loader element with its flash and the flash's first constant set
    // while no device was refused; a loader without them is refused.
    auto for_each_loader = [&](const std::function<void(std::size_t, PGM_CHAIN_ELEMENT*, const ZUR_UROICE*,
                                                        const PGMIO_PCF_FILE_INFO*)>& visit) {
        for (std::size_t j = 0; j < n && !m_failed; ++j)
        {
            PGM_CHAIN_ELEMENT* element = (*m_chain)[j];
            if (!element->is_sfl())
                continue;
            std::uint32_t cascaded = 0;
            const ZUR_UROICE* flash = element->get_asc_dev_info(cascaded);
            const PGMIO_PCF_INFO* info = element->get_pcf_info();
            const auto* tree = info != nullptr ? info->get_tree() : nullptr;
            if (flash == nullptr || tree == nullptr || tree->empty() || (*tree)[0] == nullptr)
                fail_device_data(element->get_device()->get_name());
            else
                visit(j, element, flash, (*tree)[0]);
        }
    };
    // The option drops the ID scans, but the die counts below are still collected.
    if (!cfg_is_on("PGM_SFL_ATMEL_DEVICE", false))
        for_each_loader([&](std::size_t j, PGM_CHAIN_ELEMENT* element, const ZUR_UROICE* flash,
                            const PGMIO_PCF_FILE_INFO* record) {
            std::uint32_t chip_selects = 0;
            // Called again for the count it writes into chip_selects.
            element->get_asc_dev_info(chip_selects);
            for (std::uint32_t k = 0; k < chip_selects; ++k)
            {
                // Goes first in each round, so that the ID read that follows belongs to chip
                // select k.
                generate_sfl_ncs(unsigned(j), k);
                write_line("!Read Siid of device " + std::to_string(j) + " @ NCS " + std::to_string(k));
                generate_sfl_enhanced_siid(unsigned(j), flash);
                read_sfl_enhanced_siid(unsigned(j), flash);
            }
            if ((record->get_prog_mode_mask() & 0x2000u) != 0)
            {
                const std::uint32_t mode = element->get_asc_mode_info();
                // The mode word is packed: bits 0 to 4 are tested here, while bit 5, bits 6 to 8
                // and bits 9 to 12 are passed on as separate arguments. Values other than 7 and 13
                // get no dummy clock adjustment.
                const unsigned low = mode & 0x1Fu;
                // A flash of 2^28 bits or more passes true as the second argument; the third tells
                // 7 from 13.
                if (low == 7 || low == 13)
                    enhanced_sfl_adjust_dummy_clock(unsigned(j), record->get_device_bit_count() > 0xFFFFFFFu, low == 7,
                                                    (mode >> 5) & 1u, (mode >> 6) & 7u, (mode >> 9) & 0xFu);
            }
        });
    delete[] m_read_flag_status;
    delete[] m_backup_active;
    m_read_flag_status = new unsigned char[n ? n : 1]();
    m_backup_active = new unsigned char[n ? n : 1]();
    // The die count of each loader's flash (1, 2 or 4) from its flag word.
    for_each_loader([&](std::size_t, PGM_CHAIN_ELEMENT* element, const ZUR_UROICE*, const PGMIO_PCF_FILE_INFO* record) {
        const PGMIO_ASC_INFO* asc = record->get_asc_info();
        const unsigned dies = asc != nullptr ? (asc->m_asc_info & 0xFu) : 0;
        // The table is indexed by the element's own position and not by the loop index, so the
        // position is what gets range-checked.
        const std::size_t position = std::size_t(element->get_position());
        if ((dies != 1 && dies != 2 && dies != 4) || position >= n)
            fail_device_data(element->get_device()->get_name());
        else
            m_read_flag_status[position] = static_cast<unsigned char>(dies);
    });
    return !m_failed;
}

// ---------------------------------------------------------------------------
// Bulk erase
// ---------------------------------------------------------------------------

bool PGMIO_SVF::bulk_erase(unsigned erase_pulse_ms)
{
    // load_ir reads this flag to add its IRPAUSE wait, so it has to span the whole erase.
    m_erase_op = true;
    switch (m_algorithm)
    {
    case SVF_QEV7K_MODE:
        svf_7k_bulk_erase(erase_pulse_ms);
        break;
    case SVF_QEV7KAE_MODE:
        svf_7kae_bulk_erase(erase_pulse_ms);
        break;
    case SVF_ZPD_MODE:
        zpd_bulk_erase(erase_pulse_ms);
        break;
    case SVF_BRANNOW_MODE:
        brannow_passes([&] {
            brannow_bulk_erase(erase_pulse_ms);
            return true;
        }, false, false);
        break;
    case SVF_HOLLERD_MODE:
        hollerd_bulk_erase(erase_pulse_ms);
        break;
    case SVF_SFL_MODE:
        if (!m_sfl_enhanced_ip)
        {
            sfl_bulk_erase(erase_pulse_ms);
            break;
        }
        {
            generate_sfl_ncs_for_chain(true, 8);
            bool found = false;
            sfl_enhanced_bulk_erase(erase_pulse_ms, 0, &found);
            // Whatever step 0 reported is dropped, so that `found` speaks for step 1 alone.
            found = false;
            // `found` says whether step 2 is needed, and the flag status is then read both before
            // and after it. Steps 3 and 4 pair up in the same way.
            sfl_enhanced_bulk_erase(erase_pulse_ms, 1, &found);
            if (found)
            {
                read_flag_status();
                sfl_enhanced_bulk_erase(erase_pulse_ms, 2, &found);
                read_flag_status();
            }
            found = false;
            sfl_enhanced_bulk_erase(erase_pulse_ms, 3, &found);
            if (found)
            {
                read_flag_status();
                sfl_enhanced_bulk_erase(erase_pulse_ms, 4, &found);
                read_flag_status();
            }
            // Takes each loader back to chip select 0 after the chain-wide selection above, for
            // the phases that follow.
            for (std::size_t j = 0; j < m_chain->size(); ++j)
                if ((*m_chain)[j]->is_sfl())
                    generate_sfl_ncs(unsigned(j), 0);
        }
        break;
    default:
        PGMIO_INTERNAL_ERROR("illegal mode");
    }
    m_erase_op = false;
    return true;
}

// ---------------------------------------------------------------------------
// Column walks
// ---------------------------------------------------------------------------

// Selects column j for a blank check, a verify or programming after the first column.
void PGMIO_SVF::select_walk_column(unsigned j)
{
    // Reading a BRANNOW device just records the column number; every other case goes through
    // set_column_address.
    if (m_algorithm == SVF_BRANNOW_MODE && !m_programming)
        m_column = j;
    else
        set_column_address(j);
}

bool PGMIO_SVF::program_columns()
{
    // Programs column by column, collecting a pointer to the words of each device. A device
    // without the column keeps null and 0 rows, and a column that no device has is skipped without
    // output. The walk ends at the first failure.
    const std::uint32_t n = m_n_devices;
    const int kind = m_algorithm == SVF_PLOV_MODE ? 8 : 0;
    bool b = true;
    for (std::uint32_t j = 0; j < m_n_columns && b && !m_failed; ++j)
    {
        bool any = false;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            m_column_data[i] = nullptr;
            m_column_n_rows[i] = 0;
            if (get_register_length(i, int(j), kind) <= 1)
                continue;
            PGMIO_PCF_MAPPED_DATA* mapped = current_mapped(m_pcf_info[i]);
            if (mapped == nullptr || j >= mapped->m_columns.size() || !mapped->m_columns[j].has_arrays())
                continue;
            // Unlike read_columns, this points straight at the mapped data, as no word has to be
            // altered.
            m_column_data[i] = mapped->m_columns[j].data.data();
            m_column_n_rows[i] = mapped->m_columns[j].n_rows;
            any = true;
        }
        if (!any)
            continue;
        // In these two modes column 0 is just recorded; the address is set from column 1 on.
        if (j == 0 && (m_algorithm == SVF_ZPD_MODE || m_algorithm == SVF_BRANNOW_MODE))
            m_column = 0;
        else if (m_algorithm == SVF_BRANNOW_MODE)
            select_walk_column(j);
        else
            set_column_address(j);
        b = program_bytes_on_column(m_column_data, m_column_n_rows);
    }
    return b && !m_failed;
}

// The read walk of a blank check (`blank`) or a verify.  The single-bit fixes of the part
// types are applied to copies of the expected words.
bool PGMIO_SVF::read_columns(bool blank)
{
    const std::uint32_t n = m_n_devices;
    const int kind = m_algorithm == SVF_PLOV_MODE ? 8 : 0;
    // Declared outside the loop so that the copies outlive the pointers taken from them during a
    // column; the next column overwrites them.
    std::vector<std::vector<std::uint32_t>> expected(n);
    bool result = true;
    for (std::uint32_t j = 0; j < m_n_columns && result && !m_failed; ++j)
    {
        bool any = false;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            m_column_data[i] = m_column_mask[i] = nullptr;
            m_column_first_row[i] = m_column_n_rows[i] = 0;
            if (get_register_length(i, int(j), kind) <= 1)
                continue;
            PGMIO_PCF_MAPPED_DATA* mapped = current_mapped(m_pcf_info[i]);
            if (mapped == nullptr || j >= mapped->m_columns.size() || !mapped->m_columns[j].has_arrays())
                continue;
            PGMIO_PCF_COLUMN& column = mapped->m_columns[j];
            // QEV7KAE compares with the second mask in a verify too, not just in a blank check.
            const bool use_blank = blank || m_algorithm == SVF_QEV7KAE_MODE;
            // The assignment may move the storage, so the pointers below are taken after the copy
            // and its fixes.
            expected[i] = use_blank ? column.mask2 : column.mask1;
            if (!fix_expected_words(i, j, blank, expected[i]))
                return false;
            // A blank check has no programming data to compare with, so the expected words serve
            // both as data and as mask.
            m_column_data[i] = blank ? expected[i].data() : column.data.data();
            m_column_mask[i] = expected[i].data();
            m_column_first_row[i] = column.first_row;
            m_column_n_rows[i] = column.n_rows;
            any = true;
        }
        if (!any)
            continue;
        select_walk_column(j);
        result = read_bytes_on_column(m_column_data, m_column_mask, m_column_first_row, m_column_n_rows);
    }
    // Returns to the mode's resting value, as create_program_vectors does after programming, so
    // that a later load_ir does not choose devices by the last column walked.
    m_column = m_algorithm == SVF_QEV7K_MODE ? 0xFFFFFFFFu : 0;
    return result && !m_failed;
}

// Clears the bits of the expected (or blank) words of device `i`, column `j`, that its part
// type leaves out of the compare.  False (device refused) for a part type outside the
// family's tables or exception records of the wrong kind.
bool PGMIO_SVF::fix_expected_words(unsigned i, unsigned j, bool blank, std::vector<std::uint32_t>& words)
{
    // Blank words are fixed for QEV7K parts alone, verify words for ZPD and BRANNOW parts too; the
    // other modes compare the words unchanged.
    if (blank ? m_algorithm != SVF_QEV7K_MODE
              : (m_algorithm != SVF_QEV7K_MODE && m_algorithm != SVF_ZPD_MODE && m_algorithm != SVF_BRANNOW_MODE))
        return true;
    const int part = static_cast<int>(m_pcf_info[i]->get_part_type());
    // Called for each column of the walk but acts on the named one only, and ignores a word that
    // the column lacks. clear(146, 3, 0x2) turns 0xFF in word 3 of column 146 into 0xFD.
    auto clear = [&](unsigned column, unsigned word, std::uint32_t bits) {
        if (j == column && word < words.size())
            words[word] &= ~bits;
    };
    // The records apply in a stand-alone verify, where m_action is 3. Their address is tested on
    // each column, so a record of the wrong kind refuses the device at the first column read, even
    // if nothing would be cleared there.
    auto exceptions = [&](unsigned column, std::uint32_t kind) {
        if (m_action != 3)
            return true;
        PGMIO_PCF_MAPPED_DATA* mapped = current_mapped(m_pcf_info[i]);
        const auto* list = mapped != nullptr && mapped->m_info != nullptr ? mapped->m_info->m_exception_list : nullptr;
        if (list == nullptr)
            return true;
        for (const PGMIO_PCF_EXCEP* e : *list)
        {
            if (e == nullptr || e->m_array_addr != kind)
            {
                fail_device_data(device_name_of(i));
                return false;
            }
            clear(column, 1, e->m_mask);
        }
        return true;
    };
    switch (part)
    {
    case 378: case 394:
        clear(151, 3, 0x200);
        // A blank check takes just the fixed bit above; the exception records are not even looked
        // at.
        return blank || exceptions(0, 0);
    case 389:
        clear(146, 3, 0x2);
        return true;
    case 390:
        clear(138, 1, 0x8);
        return true;
    case 391:
        clear(151, 3, 0x40);
        return true;
    case 392: case 393:
        clear(151, 3, 0x100);
        return true;
    case 294:
        // There is no blank-check rule for this part, so a blank check goes on to the refusal at
        // the end.
        if (blank)
            break;
        return exceptions(0, 0);
    case 671: case 672: case 673:
        if (blank)
            break;
        return exceptions(16, 16);
    default:
        break;
    }
    fail_device_data(device_name_of(i));
    return false;
}

// ---------------------------------------------------------------------------
// Program, blank check, verify
// ---------------------------------------------------------------------------

bool PGMIO_SVF::create_program_vectors()
{
    // Runs protection handling, bulk erase, blank check, programming, verify, security bit and
    // done bits in that order. A refused device ends the run, whereas a false `b` skips column
    // programming and the verifies but still reaches the last two steps.
    const bool enhanced = m_sfl_enhanced_ip;
    if (m_algorithm == SVF_SFL_MODE)
    {
        if (enhanced && cfg_is_on("PGM_SFL_ATMEL_DEVICE", false))
        {
            svf_vectors_banner(m_svf_file, "UNPROTECT ZPDS DEVICES");
            reset_sfl_enhanced_multi_device();
            unprotect_sfl_atmel();
        }
        // With this setting the protection is removed before the erase; without it the protection
        // bits are polled instead.
        if (cfg_user_ini_is_on(81, false))
        {
            svf_vectors_banner(m_svf_file, "UNPROTECT ZPDS DEVICES");
            if (enhanced)
            {
                // Select 8 addresses the chain for the unprotect, and each loader goes back to 0
                // afterwards, the same frame that bulk_erase uses.
                generate_sfl_ncs_for_chain(true, 8);
                reset_sfl_enhanced_multi_device();
                unprotect_sfl_atmel();
                for (std::size_t j = 0; j < m_chain->size(); ++j)
                    if ((*m_chain)[j]->is_sfl())
                        generate_sfl_ncs(unsigned(j), 0);
            }
            else
                unprotect_sfl_zpds();
        }
        else
        {
            svf_vectors_banner(m_svf_file, "POLL BLOCK PROTECT BITS");
            if (enhanced)
            {
                reset_sfl_enhanced_multi_device();
                generate_poll_blockprotect_enhanced();
            }
            else
                generate_poll_blockprotect();
        }
    }

    svf_vectors_banner(m_svf_file, "BULK ERASE");
    // The result is ignored because bulk_erase returns true in every case; a refused device shows
    // in m_failed.
    bulk_erase(m_erase_pulse);
    if (m_failed)
        return false;

    bool b = true;
    if (m_blank_check)
    {
        svf_vectors_banner(m_svf_file, "BLANK CHECK");
        // ZPD and BRANNOW use margin 1 here, as in their verify; the other modes use 2.
        m_verify_margin = m_algorithm == SVF_ZPD_MODE || m_algorithm == SVF_BRANNOW_MODE ? 1 : 2;
        b = checked_read_pass([this] { return create_blank_check_vectors(); });
    }
    if (m_failed)
        return false;

    svf_vectors_banner(m_svf_file, "PROGRAM");
    // select_walk_column reads this flag: with it set, a BRANNOW device gets a column address
    // instead of just a recorded number.
    m_programming = true;
    if (m_algorithm == SVF_SFL_MODE)
    {
        if (enhanced)
            generate_sfl_enhanced_data();
        else
            generate_sfl_data();
    }
    else if (m_algorithm == SVF_HOLLERD_MODE)
        generate_hollerd_data();
    else if (m_algorithm == SVF_BRANNOW_MODE)
    {
        const bool blank_ok = b;
        b = brannow_passes(
            [&] {
                // The flag is cleared at the end of a pass, so that the status check after it no
                // longer counts as programming; the second pass therefore has to set it again.
                m_programming = true;
                // After a failed blank check the columns stay unprogrammed, though the pass labels
                // and status checks are still written.
                const bool result = blank_ok ? program_columns() : blank_ok;
                m_programming = false;
                return result;
            },
            false, true, [this] { unlock_brannow_for_program(false, nullptr); });
    }
    else if (b)
        b = program_columns();
    m_programming = false;
    if (m_failed)
        return false;
    if (m_algorithm == SVF_ZPD_MODE)
        zpd_check_status();
    m_column = m_algorithm == SVF_QEV7K_MODE ? 0xFFFFFFFFu : 0;

    // QEV7KAE verifies twice, at margin 0 here and at margin 2 below. ZPD and BRANNOW skip this
    // one and verify once below, at margin 1. The remaining modes verify here alone, which
    // m_single_verify_pass records.
    if (b && m_algorithm != SVF_ZPD_MODE && m_algorithm != SVF_BRANNOW_MODE)
    {
        svf_vectors_banner(m_svf_file, m_algorithm == SVF_QEV7KAE_MODE ? "VERIFY LOW" : "VERIFY");
        m_verify_margin = 0;
        m_single_verify_pass = m_algorithm != SVF_QEV7KAE_MODE;
        b = create_verify_vectors();
        m_single_verify_pass = false;
    }
    if (b && !m_failed &&
        (m_algorithm == SVF_QEV7KAE_MODE || m_algorithm == SVF_ZPD_MODE || m_algorithm == SVF_BRANNOW_MODE))
    {
        svf_vectors_banner(m_svf_file, m_algorithm == SVF_QEV7KAE_MODE ? "VERIFY HIGH" : "VERIFY");
        m_verify_margin = m_algorithm == SVF_QEV7KAE_MODE ? 2 : 1;
        b = checked_read_pass([this] { return create_verify_vectors(); });
    }
    if (m_failed)
        return false;

    bool security_ran = false;
    bool security = true;
    const int kind = m_algorithm == SVF_PLOV_MODE ? 8 : 0;
    // One device that asks for security is enough to run the step for the chain; bypassed devices
    // are not asked.
    for (std::uint32_t i = 0; i < m_n_devices && !security_ran; ++i)
        if (get_register_length(i, -1, kind) > 1 && m_pcf_info[i]->is_obj_security())
            security_ran = true;
    if (security_ran)
    {
        svf_vectors_banner(m_svf_file, "PROGRAMMING SECURITY BIT");
        security = m_algorithm == SVF_QEV7KAE_MODE ? svf_7kae_security_eeprom() : security_eeprom();
    }
    program_done();
    if (m_failed)
        return false;
    return security_ran ? security : b;
}

// A blank check or verify with the status checks of the configuration devices: the BRANNOW
// passes (the second framed), each followed by its status check, or one read followed, for the
// ZPD devices, by theirs.
bool PGMIO_SVF::checked_read_pass(const std::function<bool()>& read)
{
    if (m_algorithm == SVF_BRANNOW_MODE)
        return brannow_passes(read, true, true);
    const bool result = read();
    if (m_algorithm == SVF_ZPD_MODE)
        zpd_check_status();
    return result;
}

// Runs `step` in the plain pass and then in the HOLLERD-kind pass, each after its label line;
// `prepare_second` runs before the second pass's label, `framed` puts the unlock and exit loads
// around the second pass, `status` follows every pass with the status check.  The result is
// that of the last pass written.
bool PGMIO_SVF::brannow_passes(const std::function<bool()>& step, bool framed, bool status,
                               const std::function<void()>& prepare_second)
{
    // With neither kind of device in the chain, nothing is written and the result stays true.
    bool result = true;
    if (m_got_brannow)
    {
        m_brannow_pass = false;
        write_line("!BRANNOW 0");
        result = step();
        if (status)
            brannow_check_status();
    }
    // A false result from the first pass does not stop the second, but a refused device does.
    if (m_got_hollerd_brannow && !m_failed)
    {
        m_brannow_pass = true;
        if (prepare_second)
            prepare_second();
        if (framed)
            load_brannow_ir(68, 1, nullptr, true);
        write_line("!BRANNOW 1");
        result = step();
        if (status)
            brannow_check_status();
        // Written whatever `step` returned, so the frame opened above is closed in each case.
        if (framed)
            load_brannow_ir(74, 1000, nullptr, true);
    }
    m_brannow_pass = false;
    return result && !m_failed;
}

bool PGMIO_SVF::create_blank_check_vectors()
{
    // The generators below also serve programming and verifying and are called without arguments,
    // so this flag and m_programming are what sets the phases apart.
    m_blank_checking = true;
    bool result = true;
    if (m_algorithm == SVF_SFL_MODE)
    {
        if (m_sfl_enhanced_ip)
            generate_sfl_enhanced_data();
        else
            generate_sfl_data();
    }
    else if (m_algorithm == SVF_HOLLERD_MODE)
        generate_hollerd_data();
    else
        result = read_columns(true);
    m_blank_checking = false;
    return result && !m_failed;
}

bool PGMIO_SVF::create_verify_vectors()
{
    // Neither m_programming nor m_blank_checking is set at this point, which leaves the generators
    // in their verify role.
    if (m_algorithm == SVF_SFL_MODE)
    {
        if (m_sfl_enhanced_ip)
            generate_sfl_enhanced_data();
        else
            generate_sfl_data();
        return !m_failed;
    }
    if (m_algorithm == SVF_HOLLERD_MODE)
    {
        generate_hollerd_data();
        return !m_failed;
    }
    return read_columns(false);
}

// ---------------------------------------------------------------------------
// Done bits
// ---------------------------------------------------------------------------

bool PGMIO_SVF::program_done()
{
    if (m_algorithm == SVF_HOLLERD_MODE)
    {
        generate_hollerd_pgm_done_data();
        return !m_failed;
    }
    // These modes program the done bits from a buffer of full register length; for the others the
    // buffer grows to the last word that an entry uses.
    const bool buffered = m_algorithm == SVF_QEV7KAE_MODE || m_algorithm == SVF_ZPD_MODE ||
                          m_algorithm == SVF_BRANNOW_MODE;
    const std::uint32_t n = m_n_devices;
    std::vector<std::vector<std::uint32_t>> buffers(n);
    std::vector<std::uint32_t*> data(n, nullptr);
    std::vector<std::uint32_t> counts(n, 0);
    const int kind = m_algorithm == SVF_PLOV_MODE ? 8 : 0;
    const int buffer_kind = m_algorithm == SVF_QEV7KAE_MODE ? 2 : m_algorithm == SVF_ZPD_MODE ? 6 : 1;
    bool any = false;
    std::uint32_t done_column = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (buffered)
        {
            // Done before the device is tested for done bits, so one without them still
            // contributes a zero-filled buffer of the right length.
            unsigned length = get_register_length(i, -1, buffer_kind);
            if (m_algorithm == SVF_QEV7KAE_MODE && length > 1)
                length += 80;
            buffers[i].assign(length, 0);
            counts[i] = length;
        }
        if (get_register_length(i, -1, kind) < 2)
            continue;
        PGMIO_PCF_INFO* info = m_pcf_info[i];
        PGMIO_PCF_MAPPED_DATA* mapped = current_mapped(info);
        const auto* tree = info->get_tree();
        const PGMIO_PCF_FILE_INFO* set =
            tree != nullptr && info->get_device_tree() < tree->size() ? (*tree)[info->get_device_tree()] : nullptr;
        // Flag 0x800 marks a done-bit field; a device whose set has none adds no done words.
        bool has_done_field = false;
        if (set != nullptr && set->m_data_fields != nullptr)
            for (std::size_t f = 0; f < set->m_data_fields->size() && f < set->m_n_fields; ++f)
                if ((*set->m_data_fields)[f] != nullptr && ((*set->m_data_fields)[f]->m_flags & 0x800u) != 0)
                    has_done_field = true;
        if (!has_done_field || mapped == nullptr)
            continue;
        const int family = static_cast<int>(element_of(i)->get_device()->get_user_family_type());
        // Family 58 has its done bits in column 16, the others in column 0; an entry for another
        // column is refused below.
        const std::uint32_t own_column = family == 58 ? 16 : 0;
        std::uint64_t sum = 0;
        for (const PGMIO_PCF_COLUMN& entry : mapped->m_list_c)
        {
            // Summed over the device's entries, so in the buffered modes their row counts must fit
            // the buffer together and not just one by one.
            sum += entry.n_rows;
            // A done entry outside its column, past the device's buffer or with fewer words than
            // it counts is refused.
            if (entry.n_bits != own_column || (buffered && sum > buffers[i].size()) || entry.data.empty() ||
                entry.data.size() < entry.n_rows)
            {
                fail_device_data(device_name_of(i));
                return false;
            }
            if (family == 21 || family == 22 || family == 58)
            {
                // Without these tests the copy could read a column that does not exist or write
                // past the end of the buffer.
                if (own_column >= mapped->m_columns.size() || !mapped->m_columns[own_column].has_arrays() ||
                    mapped->m_columns[own_column].data.size() > buffers[i].size())
                {
                    fail_device_data(device_name_of(i));
                    return false;
                }
                // These families write the column's own data once more with the done bits cleared,
                // in word 0 for family 58 and word 1 for the other two: 0xFF with an entry of 0x04
                // becomes 0xFB.
                const std::vector<std::uint32_t>& words = mapped->m_columns[own_column].data;
                std::copy(words.begin(), words.end(), buffers[i].begin());
                const unsigned word = family == 58 ? 0 : 1;
                if (word < buffers[i].size())
                    buffers[i][word] &= ~entry.data[0];
            }
            else
            {
                if (!buffered)
                {
                    // An entry at row 3 with 2 words makes the buffer 5 words long; rows that no
                    // entry covers stay zero.
                    if (buffers[i].size() < std::uint64_t(entry.first_row) + entry.n_rows)
                        buffers[i].resize(std::size_t(entry.first_row) + entry.n_rows, 0);
                    counts[i] = std::uint32_t(buffers[i].size());
                }
                else if (std::uint64_t(entry.first_row) + entry.n_rows > buffers[i].size())
                {
                    fail_device_data(device_name_of(i));
                    return false;
                }
                std::copy_n(entry.data.begin(), entry.n_rows, buffers[i].begin() + entry.first_row);
            }
            done_column = entry.n_bits;
            any = true;
        }
    }
    if (!any)
    {
        // ZPD devices get their status check even when there is no done bit to program.
        if (m_algorithm == SVF_ZPD_MODE)
            zpd_check_status();
        return true;
    }
    // The pointers are taken now that no buffer will grow any more; a resize would leave earlier
    // ones dangling.
    for (std::uint32_t i = 0; i < n; ++i)
        data[i] = buffers[i].empty() ? nullptr : buffers[i].data();
    svf_vectors_banner(m_svf_file, "PROGRAMMING DONE BIT");
    // Both flags mark the scans below as done-bit programming and are cleared right after them,
    // before a later phase can see them.
    m_program_done_op = true;
    m_single_pulse = true;
    switch (m_algorithm)
    {
    case SVF_ZPD_MODE:
    case SVF_BRANNOW_MODE:
        // These modes just record the column, as program_columns does for column 0, while the two
        // 7K modes write a select.
        m_column = done_column;
        break;
    case SVF_QEV7K_MODE:
        svf_7k_select_wl(done_column);
        break;
    case SVF_QEV7KAE_MODE:
        svf_7kae_select_wl(done_column);
        break;
    case SVF_QEV9K_MODE:
        break;
    default:
        PGMIO_INTERNAL_ERROR("illegal mode");
    }
    bool result;
    // The unlock before the second pass gets true here, where the one before column programming
    // gets false.
    if (m_algorithm == SVF_BRANNOW_MODE)
        result = brannow_passes([&] { return program_bytes_on_column(data.data(), counts.data()); }, false, true,
                                [this] { unlock_brannow_for_program(true, nullptr); });
    else
        result = program_bytes_on_column(data.data(), counts.data());
    m_single_pulse = false;
    m_program_done_op = false;
    if (m_algorithm == SVF_ZPD_MODE)
        zpd_check_status();
    return result && !m_failed;
}

// ---------------------------------------------------------------------------
// ISP clamp
// ---------------------------------------------------------------------------

bool PGMIO_SVF::create_clamp_vector()
{
    const std::uint32_t n = m_n_devices;
    // In the HOLLERD and QUILLSTOKE modes load_ir goes by the operation mask, which is zeroed
    // below for devices without a clamp. The saved values are put back at the end, also when the
    // clamp is refused.
    std::vector<std::uint32_t> saved(n);
    for (std::uint32_t i = 0; i < n; ++i)
        saved[i] = element_of(i)->get_operation_mask();
    // Releases what an earlier call left, before the pointers are overwritten.
    free_clamp_vector();
    m_clamp_vector = new unsigned char*[n ? n : 1]();
    m_n_clamp_bits = new unsigned[n ? n : 1]();
    m_n_clamp_devices = n;
    std::vector<bool> clamped(n, false);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        const PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
        const int family = static_cast<int>(element->get_device()->get_user_family_type());
        const bool family_ok = (m_algorithm == SVF_QEV7KAE_MODE && (family == 35 || family == 37 || family == 38)) ||
                               (m_algorithm == SVF_HOLLERD_MODE && (family == 41 || family == 57)) ||
                               (m_algorithm == SVF_QUILLSTOKE_MODE && family == 61);
        clamped[i] = bsr != nullptr && bsr->use_isp_clamp() && family_ok && bsr->n_bsr_cells() > 0;
        // Three bits per boundary-scan cell, or the single bypass bit: a device of 100 cells takes
        // 300 bits.
        m_n_clamp_bits[i] = clamped[i] ? 3 * bsr->n_bsr_cells() : 1;
        m_clamp_vector[i] = new unsigned char[(m_n_clamp_bits[i] + 7) / 8]();
        total += m_n_clamp_bits[i];
    }
    bool result = true;
    // An unclamped device adds one bit and a clamped one at least three, so a total above n means
    // that there is something to clamp. Otherwise no scan is written and the result is true.
    if (total > n)
    {
        for (std::uint32_t i = 0; i < n && result; ++i)
        {
            PGM_CHAIN_ELEMENT* element = element_of(i);
            if (!clamped[i])
            {
                // Mask 0 makes load_ir treat the device as not taking part. For QEV7KAE load_ir
                // goes by the register length instead, so the mask is left alone there.
                if (m_algorithm == SVF_HOLLERD_MODE || m_algorithm == SVF_QUILLSTOKE_MODE)
                    element->set_operation_mask(0);
                continue;
            }
            const PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
            for (unsigned c = 0; c < bsr->n_bsr_cells(); ++c)
                if (bsr->get_bsr_setting(c) == 's' || bsr->get_bsr_setting(c) == 'S')
                {
                    // One such cell refuses the clamp for the whole chain, and no clamp scan is
                    // written.
                    pgmio_post_message(msg_EPGMIO_SVF_CANTSUPPORT_SAMPLE());
                    result = false;
                    break;
                }
            if (!result)
                break;
            PGM_BIT_ARRAY vector(m_n_clamp_bits[i], 0);
            bsr->make_bsr_vector(vector, false);
            if (vector.n_bits() % 3 != 0)
                PGMIO_INTERNAL_ERROR("(bit_vector.n_bits() % 3) == 0");
            // Copies the shorter of the two lengths, so neither buffer is overrun.
            pgmio_svf_copy_bits(m_clamp_vector[i], 0, vector.data(), std::min(vector.n_bits(), m_n_clamp_bits[i]));
            if (m_algorithm == SVF_QUILLSTOKE_MODE)
            {
                const PGMIO_PCF_INFO* info = element->get_pcf_info();
                const auto* tree = info != nullptr ? info->get_tree() : nullptr;
                const PGMIO_JTAG_CONSTANTS* constants =
                    tree != nullptr && !tree->empty() && (*tree)[0] != nullptr ? (*tree)[0]->get_jtag_constants()
                                                                               : nullptr;
                if (constants == nullptr)
                {
                    fail_device_data(element->get_device()->get_name());
                    result = false;
                    break;
                }
                // Clears two neighbouring bits at each index. k has 64 bits, so an index near the
                // top of the 32-bit range does not wrap around and pass the test.
                for (std::uint32_t index : {constants->m_condone_index, constants->m_nstatus_index})
                    for (std::uint64_t k = index; k < std::uint64_t(index) + 2 && k < m_n_clamp_bits[i]; ++k)
                        pgmio_svf_set_bit(m_clamp_vector[i], k, false);
                // Keeps the vector allocated after the return; otherwise it is freed at the end of
                // this call.
                m_clamp_used = true;
            }
        }
        if (result)
        {
            // The clamp scan may be longer than the chain's data buffer: it gets its own.
            const PGMIO_SVF_LONGER_DR<PGMIO_SVF> longer(*this, total);
            // With the last argument true, load_ir turns 85 into all ones except for family 38.
            // The longer buffer above has to be in place before load_dr, which checks the scan
            // against the chain's total length.
            load_ir(m_algorithm == SVF_QEV7KAE_MODE ? 85 : 5, 5, nullptr, 0xFFFFFFFFu, true);
            load_dr(m_n_clamp_bits, m_clamp_vector, nullptr);
        }
    }
    for (std::uint32_t i = 0; i < n; ++i)
        element_of(i)->set_operation_mask(saved[i]);
    if (!m_clamp_used)
        free_clamp_vector();
    return result;
}

void PGMIO_SVF::free_clamp_vector()
{
    // Uses the count stored with the allocation, not the present number of devices. The pointers
    // and the count are reset at the end, so a second call does nothing.
    if (m_clamp_vector != nullptr)
        for (std::uint32_t i = 0; i < m_n_clamp_devices; ++i)
            delete[] m_clamp_vector[i];
    delete[] m_clamp_vector;
    delete[] m_n_clamp_bits;
    m_clamp_vector = nullptr;
    m_n_clamp_bits = nullptr;
    m_n_clamp_devices = 0;
}
