// The SVF writer object and its output driver: construction, device classification, buffer
// sizing, the family phases in their order, the ISP exit and the whole-file commit.
#include "pgmio_svf.h"
#include "pgmio_output_file.h"

#include "cfg.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmalgo.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_jtag_unified_engine.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "qtl.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

template <class T>
T* svf_new_zeroed(std::uint64_t n)
{
    return new (std::nothrow) T[n ? n : 1]();
}

// Erase time of the serial flash behind a loader, by its die type (milliseconds).
unsigned sfl_erase_time(int die)
{
    switch (die)
    {
    case 121: case 122: case 123: case 124: case 129: case 130: case 131: case 132: case 133: case 139: case 140:
    case 142:
        return 300000;
    case 101: case 105: case 113: case 114:
        return 210000;
    case 109:
        return 150000;
    case 112:
        return 120000;
    case 108: case 110:
        return 100000;
    case 104: case 106:
        return 50000;
    case 100: case 102:
        return 30000;
    default:
        return 6000;
    }
}

}  // namespace

PGMIO_SVF::PGMIO_SVF(int action, bool blank_check, long tck_frequency, int voltage, bool iocsr_only)
    : m_programming_voltage(voltage), m_action(action), m_blank_check(blank_check),
      m_tck_frequency(static_cast<std::uint32_t>(tck_frequency)), m_program_pulse(30), m_7k_read_masks{},
      m_single_verify_pass(false), m_skip_ir_wait(false), m_got_qev7k(false), m_got_qev9k(false),
      m_got_qev7kae(false), m_got_zpd(false), m_got_sfl(false), m_got_plov(false), m_got_ekp(false),
      m_got_any_brannow(false), m_got_hollerd(false), m_got_quillstoke(false), m_got_quillstoke_ekp(false),
      m_use_uni_engine(false), m_reuse_sdr_mask(true), m_end_state(nullptr), m_ir_wait(5), m_run_state{},
      m_verify_margin(0), m_erase_pulse(100), m_last_sdr_mask(nullptr), m_last_sdr_mask_bits(0),
      m_last_sdr_mask_bytes(0), m_qev7000b_no_ai(false), m_qev7kae_rev0_algorithm(false), m_blank_checking(false),
      m_programming(false), m_hollerd_security_p(nullptr), m_sfl_prepad_bits(0), m_sfl_prepad(nullptr),
      m_sfl_enhanced_ip(false), m_sfl_EN4B(nullptr), m_sfl_reg_size(nullptr), m_sfl_file_ip_version(nullptr),
      m_read_flag_status(nullptr), m_backup_active(nullptr), m_got_brannow(false), m_got_hollerd_brannow(false),
      m_brannow_pass(false), m_iocsr_only(iocsr_only), m_clamp_vector(nullptr), m_n_clamp_bits(nullptr),
      m_clamp_used(false), m_single_pulse(false), m_last_ir(0), m_brannow_previous_column(0xFFFFFFFFu),
      m_failed(false)
{
    static const unsigned char cycle[5] = {0x10, 0x42, 0x08, 0x21, 0x84};
    static const unsigned start[5] = {0, 2, 4, 1, 3};
    for (unsigned k = 0; k < 5; ++k)
    {
        m_7k_read_masks[k] = new unsigned char[100];
        for (unsigned i = 0; i < 100; ++i)
            m_7k_read_masks[k][i] = cycle[(start[k] + i) % 5];
    }
    std::memset(m_run_state, ' ', 256);
    m_run_state[256] = '\0';
    const int prepad = cfg_get_int_value("svf_sfl_prepad", 0);
    m_sfl_prepad_bits = prepad > 0 && prepad <= 0x10000 ? prepad : 0;
    m_sfl_prepad = new PGM_BIT_ARRAY(unsigned(m_sfl_prepad_bits), 0);
    m_sfl_enhanced_ip = cfg_user_ini_is_on(78, false);
    m_algorithm = SVF_ZPD_MODE;
    if (action != 0 && action != 3 && action != 4)
        PGMIO_INTERNAL_ERROR("action == 0 || action == 3 || action == 4");
}

PGMIO_SVF::~PGMIO_SVF()
{
    free_write_buffers();
    free_clamp_vector();
    for (unsigned char* mask : m_7k_read_masks)
        delete[] mask;
    delete[] m_hollerd_security_p;
    delete[] m_sfl_EN4B;
    delete[] m_sfl_reg_size;
    delete[] m_sfl_file_ip_version;
    delete[] m_read_flag_status;
    delete[] m_backup_active;
    delete m_sfl_prepad;
    if (m_svf_stream)
        m_svf_stream->discard();
    m_replace.reset();  // an uncommitted file is removed
}

void PGMIO_SVF::fail_device_data(const std::string& device_name)
{
    if (!m_failed)
        pgmio_post_message(msg_EPGMIO_SVF_DOES_NOT_SUPPORT(device_name));
    m_failed = true;
}

PGM_CHAIN_ELEMENT* PGMIO_SVF::element_of(unsigned device) const
{
    PGMIO_ASSERT(m_chain != nullptr && device < m_n_devices && m_n_devices <= m_chain->size());
    return (*m_chain)[m_n_devices - 1 - device];
}

std::string PGMIO_SVF::device_name_of(unsigned device) const
{
    const PGM_CHAIN_ELEMENT* element = element_of(device);
    return element->get_device() != nullptr ? element->get_device()->get_name() : std::string();
}

void PGMIO_SVF::write_line(const std::string& text)
{
    m_svf_file << text << '\n';
}

void PGMIO_SVF::free_write_buffers()
{
    free_device_arrays();
    delete[] m_end_state;
    delete[] m_last_sdr_mask;
    m_end_state = nullptr;
    m_last_sdr_mask = nullptr;
    m_last_sdr_mask_bits = m_last_sdr_mask_bytes = 0;
}

bool PGMIO_SVF::open_temporary(const std::string& target, std::string* refused)
{
    m_replace = std::make_unique<SUITE_FILE_REPLACE>(target);
    if (!m_replace->open())
    {
        if (refused != nullptr)
            *refused = pgmio_file_cause(*m_replace);
        m_replace.reset();
        return false;
    }
    m_svf_stream = std::make_unique<QTL_ZOFSTREAM>();
    if (!m_svf_stream->open_descriptor(m_replace->descriptor(), false, nullptr, int(SVF_WRITE_BYTES / 1024) + 2))
    {
        m_svf_stream.reset();
        m_replace.reset();
        return false;
    }
    m_svf_file.rdbuf(m_svf_stream->rdbuf());  // and a clear state
    return true;
}

// Closes the stream and puts the file in place when `ok`; otherwise (or when a write, the
// close or the rename fails) the temporary file goes and the target stays as it was.
bool PGMIO_SVF::finish_file(bool ok)
{
    if (!m_replace)
        return ok;
    if (m_svf_stream)
    {
        m_svf_file.flush();
        const bool written = !m_svf_file.fail();
        const bool closed = m_svf_stream->close();
        m_svf_file.rdbuf(nullptr);
        m_svf_stream.reset();
        if (ok && (!written || !closed))
        {
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
            ok = false;
        }
    }
    if (ok && !m_replace->commit())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
        ok = false;
    }
    m_replace.reset();
    return ok;
}

bool PGMIO_SVF::create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, std::string requested_tck,
                                   const FIO_PATH& path)
{
    PGMIO_JTAG_UNI_ENGINE engine;
    m_silicon_id_op = m_security_op = m_erase_op = m_sequence_op = m_program_done_op = false;
    m_last_sdr_mask_bits = m_last_sdr_mask_bytes = 0;
    m_single_verify_pass = m_skip_ir_wait = false;
    m_got_qev7k = m_got_qev9k = m_got_qev7kae = m_got_zpd = m_got_sfl = m_got_plov = m_got_ekp = false;
    m_got_any_brannow = m_got_hollerd = m_got_quillstoke = m_got_quillstoke_ekp = false;
    m_got_brannow = m_got_hollerd_brannow = false;
    m_use_uni_engine = false;
    m_failed = false;
    m_last_ir = 0;
    m_brannow_previous_column = 0xFFFFFFFFu;
    std::memset(m_run_state, ' ', 256);
    m_run_state[256] = '\0';
    m_chain = chain;
    m_n_devices = 0;
    unsigned sfl_program_cycle = 2200;
    unsigned sfl_erase_ms = 0;
    if (chain == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_NO_PROGRAMMING_FILE());
        return false;
    }

    bool ok = build_constant_trees(chain) && initial_check();
    if (ok)
    {
        std::string maximum;
        pgmio_get_max_tck_frequency(chain, &maximum);
        ok = check_tck_frequency(requested_tck, maximum);
    }
    const std::uint32_t n = m_n_devices;
    const int position_mask = cfg_get_int_value("pgm_hlr_brannow_position", 0);
    m_hollerd_brannow_positions.assign(n, false);

    std::vector<std::uint64_t> dr_bits(n, 1);
    std::uint64_t total_ir = 0;
    std::uint64_t total_dr = 0;
    if (ok)
    {
        m_end_state = svf_new_zeroed<char>(257);
        delete[] m_hollerd_security_p;
        m_hollerd_security_p = svf_new_zeroed<unsigned char>(n);
        ok = allocate_device_arrays(n) && m_end_state && m_hollerd_security_p;
        if (!ok)
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
    }
    for (std::uint32_t k = 0; ok && k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*chain)[k];
        const std::uint32_t i = n - 1 - k;
        PGMIO_PCF_INFO* info = element->get_pcf_info();
        const ZUR_UROICE* device = element->get_device();
        m_pcf_info[i] = info;
        m_hollerd_security_p[i] = 0;
        if (device->jtag_info() == nullptr)
        {
            fail_device_data(device->get_name());
            ok = false;
            break;
        }
        total_ir += device->ir_length();
        const bool no_file = info == nullptr || info->get_pof_filename().fullpath().empty();
        PGMALGO_ELEMENT* algo_element = engine.create_pgmalgo_element(element, element->get_operation_mask(), no_file);
        if (algo_element == nullptr)
            PGMIO_INTERNAL_ERROR("algo_element");
        std::uint64_t dr = 1;
        bool refused = false;
        const bool uses_engine = !algo_element->get_engine_key_to_type_map().empty();
        if (uses_engine)
        {
            m_use_uni_engine = true;
            dr = algo_element->get_n_dr_bits();
            pgmio_debug_print("SVF current device at %d use_uni_engine = %d", static_cast<int>(i), 1);
        }
        else if (no_file)
        {
            dr = 1;
        }
        else
        {
            if (element->is_pfl() && element->is_multiple_flash())
            {
                pgmio_post_message(msg_EPGMIO_PFL_MULTIPLE_FLASH_PROGRAMMING_NOT_SUPPORTED());
                ok = false;
            }
            const ZUR_UROICE* classified = device;
            if (element->is_sfl() && element->get_sec_device(0) != nullptr)
                classified = element->get_sec_device(0);
            const int family = static_cast<int>(classified->get_user_family_type());
            const std::uint64_t m = m_n_filler_bits;
            // The first constant set's device constants; null after the device-data message.
            auto constants = [&]() -> const PGMIO_DEVICE_CONSTANTS* {
                const auto* tree = info->get_tree();
                const PGMIO_DEVICE_CONSTANTS* found =
                    (tree && !tree->empty() && (*tree)[0]) ? (*tree)[0]->get_device_constants() : nullptr;
                if (found == nullptr)
                    fail_device_data(device->get_name());
                return found;
            };
            auto bits_of = [](std::int32_t bits) { return bits > 0 ? std::uint64_t(bits) : 1; };
            switch (family)
            {
            case 1: case 25: case 26: case 27: case 28:
                m_got_plov = true;
                dr = std::max<std::uint64_t>(32, m);
                break;
            case 2: case 3: case 4: case 5: case 11: case 14: case 15: case 16: case 17: case 19: case 23:
            case 47: case 56: case 60:
                m_got_plov = true;
                dr = std::max<std::uint64_t>(176, m);
                break;
            case 6: case 7: case 8: case 9: case 18: case 44: case 45: case 49: case 50: case 51: case 53:
            case 54: case 55:
                if (element->is_ekp(false))
                {
                    const PGMIO_BITFIELD* image = element->get_bitfield();
                    if (image == nullptr)
                    {
                        fail_device_data(device->get_name());
                        ok = false;
                        break;
                    }
                    m_got_ekp = true;
                    dr = std::max(image->get_n_fuse_bits(), image->get_n_key_bits());
                }
                else
                {
                    m_got_plov = true;
                    dr = std::max<std::uint64_t>(176, m);
                }
                break;
            case 10:
            {
                if (!element->is_sfl())
                {
                    refused = true;
                    break;
                }
                std::uint32_t cascaded = 0;
                const ZUR_UROICE* flash = element->get_asc_dev_info(cascaded);
                const PGMIO_DEVICE_CONSTANTS* dc = flash != nullptr ? constants() : nullptr;
                if (dc == nullptr)
                {
                    fail_device_data(device->get_name());
                    ok = false;
                    break;
                }
                m_got_sfl = true;
                dr = bits_of(dc->m_n_adsr_bits);
                const int die = static_cast<int>(flash->get_die_type());
                sfl_erase_ms = std::max(sfl_erase_ms, sfl_erase_time(die));
                if (die == 112)
                    sfl_program_cycle = 3000;
                if (cfg_user_ini_is_on(83, false))
                    sfl_program_cycle += unsigned(std::max(0, cfg_get_user_ini_int_value(84, 0)));
                break;
            }
            case 21: case 22:
            {
                const PGMIO_DEVICE_CONSTANTS* dc = constants();
                if (dc == nullptr)
                {
                    ok = false;
                    break;
                }
                m_got_zpd = true;
                dr = bits_of(dc->m_n_adsr_bits);
                break;
            }
            case 35: case 37: case 38:
            {
                if (family == 38)
                {
                    FIO_PATH ips = element->get_path();
                    ips.set_extension("ips");
                    if (FIO_FILE_SYSTEM::exists(ips.fullpath()) && !element->read_ips_file(ips))
                    {
                        ok = false;
                        break;
                    }
                }
                const PGMIO_DEVICE_CONSTANTS* dc = constants();
                if (dc == nullptr)
                {
                    ok = false;
                    break;
                }
                m_got_qev7kae = true;
                m_qev7000b_no_ai = !cfg_is_on("SVF_USE_AI_FOR_QEV7000B", false);
                m_qev7kae_rev0_algorithm = cfg_is_on("SVF_7KAE_USE_REV0_PROG_ALG", false);
                dr = bits_of(dc->m_n_adsr_bits);
                break;
            }
            case 36: case 39:
            {
                const PGMIO_DEVICE_CONSTANTS* dc = constants();
                if (dc == nullptr)
                {
                    ok = false;
                    break;
                }
                m_got_qev7k = true;
                const int part = static_cast<int>(classified->get_die_type());
                const bool adsr = part == 378 || (part >= 391 && part <= 394);
                dr = bits_of(adsr ? dc->m_n_adsr_bits : dc->m_n_wlsr_bits);
                break;
            }
            case 41: case 57:
            {
                const auto* tree = info->get_tree();
                if (tree == nullptr || tree->empty() || (*tree)[0] == nullptr)
                {
                    fail_device_data(device->get_name());
                    ok = false;
                    break;
                }
                m_got_hollerd = true;
                dr = bits_of((*tree)[0]->get_size_of_shift_register());
                const PGMIO_BITFIELD* image = element->get_bitfield();
                if ((element->get_operation_mask() & 16u) != 0 || (image != nullptr && image->get_security() != 0))
                    m_hollerd_security_p[i] = 1;
                break;
            }
            case 58:
            {
                const PGMIO_DEVICE_CONSTANTS* dc = constants();
                if (dc == nullptr)
                {
                    ok = false;
                    break;
                }
                m_got_any_brannow = true;
                dr = bits_of(dc->m_n_msrwl_bits);
                const std::uint32_t position = k;  // the element's index in the chain
                if (ZUR_UROICE_INDEX::is_hlr_brannow_device(device->get_name()) ||
                    ((unsigned(position_mask) >> (position % 32)) & 1u) != 0)
                {
                    m_hollerd_brannow_positions[position] = true;
                    m_got_hollerd_brannow = true;
                }
                else
                    m_got_brannow = true;
                break;
            }
            case 61:
            {
                bool family_flag = false;
                if (element->is_sram_quillstoke(&family_flag))
                {
                    m_got_plov = true;
                    dr = std::max<std::uint64_t>(176, m);
                }
                else if (element->is_ekp_quillstoke(&family_flag))
                {
                    m_got_quillstoke_ekp = true;
                    dr = 32;
                }
                else
                {
                    m_got_quillstoke = true;
                    dr = 32;
                }
                break;
            }
            case 40:
                m_got_qev9k = true;
                refused = true;
                break;
            default:
                refused = true;
                break;
            }
            if (refused)
            {
                pgmio_post_message(msg_EPGMIO_SVF_DOES_NOT_SUPPORT(device->get_name()));
                ok = false;
            }
        }
        if (!ok)
            break;
        if (dr == 0)
            dr = 1;
        if (dr > 0x7FFFFFFFu || total_dr + dr > 0x7FFFFFFFu)
        {
            fail_device_data(device->get_name());
            ok = false;
            break;
        }
        dr_bits[i] = dr;
        total_dr += dr;
        m_device_data[i] = svf_new_zeroed<unsigned char>((dr + 7) / 8);
        m_device_mask[i] = svf_new_zeroed<unsigned char>((dr + 7) / 8);
        if (m_device_data[i] == nullptr || m_device_mask[i] == nullptr)
        {
            fail_device_data(device->get_name());
            ok = false;
        }
    }

    if (ok)
    {
        ok = allocate_chain_buffers(static_cast<std::uint32_t>(total_ir), static_cast<std::uint32_t>(total_dr));
        if (!ok)
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
    }
    bool opened = false;
    if (ok)
    {
        m_file_name = path.fullpath();
        opened = open_output_file();
        ok = opened && !m_failed;
    }

    // The largest column count of the devices taking part.
    auto largest_column_count = [&]() {
        m_n_columns = 0;
        for (std::uint32_t d = 0; d < n; ++d)
        {
            if (get_register_length(d, -1, m_algorithm == SVF_PLOV_MODE ? 8 : 0) <= 1)
                continue;
            PGMIO_PCF_INFO* info = m_pcf_info[d];
            std::vector<PGMIO_PCF_MAPPED_DATA*>* mapped = info->get_mapped_tree();
            if (info->get_device_tree() < mapped->size() && (*mapped)[info->get_device_tree()] != nullptr)
                m_n_columns = std::max(m_n_columns, (*mapped)[info->get_device_tree()]->m_n_columns);
        }
    };
    auto start_phase = [&](std::uint32_t mode) {
        m_algorithm = mode;
        m_column = 0;
    };
    auto phase_ok = [&](bool result) { return result && !m_failed; };

    if (ok && m_got_qev7k)
    {
        start_phase(SVF_QEV7K_MODE);
        largest_column_count();
        ok = phase_ok(create_vectors());
    }
    if (ok && m_got_plov && !m_iocsr_only)
    {
        m_n_columns = 0;
        start_phase(SVF_QUILLSTOKE_MODE);
        program_qx_plov_data();
        m_algorithm = SVF_PLOV_MODE;
        intosc_bypass(false);
        generate_plov_data();
        ok = phase_ok(true);
    }
    if (ok && m_got_sfl)
    {
        start_phase(SVF_SFL_MODE);
        m_n_columns = 0;
        m_program_pulse = std::max(sfl_program_cycle, unsigned(std::max(0, cfg_get_int_value("svf_sfl_program_cycle", 0))));
        m_erase_pulse = sfl_erase_ms * 1000;
        m_ir_wait = 0;
        ok = phase_ok(create_vectors());
        reset_sfl_enhanced_multi_device();
        if (m_sfl_enhanced_ip)
            sfl_enhanced_load_asc_instruction(3840);
        else
            load_asc_instruction(1);
    }
    if (ok && m_got_qev7kae)
    {
        start_phase(SVF_QEV7KAE_MODE);
        const unsigned program_pulse = m_program_pulse;
        const unsigned erase_pulse = m_erase_pulse;
        m_program_pulse = 20;
        m_erase_pulse = 100;
        largest_column_count();
        for (std::uint32_t d = 0; d < n; ++d)
        {
            const int part = static_cast<int>(element_of(d)->get_device()->get_die_type());
            if (get_register_length(d, -1, 0) > 1 && part >= 372 && part <= 376)
                m_program_pulse = 40;
        }
        ok = phase_ok(create_vectors());
        m_program_pulse = program_pulse;
        m_erase_pulse = erase_pulse;
    }
    if (ok && m_got_zpd)
    {
        start_phase(SVF_ZPD_MODE);
        const unsigned program_pulse = m_program_pulse;
        const unsigned erase_pulse = m_erase_pulse;
        largest_column_count();
        for (std::uint32_t d = 0; d < n; ++d)
            if (get_register_length(d, -1, 0) > 1)
            {
                m_program_pulse = std::max(m_program_pulse, m_programming_voltage == 4 ? 300u : 900u);
                m_erase_pulse = std::max(m_erase_pulse, m_programming_voltage == 4 ? 29000u : 44000u);
            }
        ok = phase_ok(create_vectors());
        m_program_pulse = program_pulse;
        m_erase_pulse = erase_pulse;
    }
    if (ok && m_got_any_brannow)
    {
        start_phase(SVF_BRANNOW_MODE);
        const unsigned program_pulse = m_program_pulse;
        const unsigned erase_pulse = m_erase_pulse;
        largest_column_count();
        for (std::uint32_t d = 0; d < n; ++d)
            if (get_register_length(d, -1, 0) > 1)
            {
                m_program_pulse = std::max(m_program_pulse, 200u);
                m_erase_pulse = std::max(m_erase_pulse, 100000u);
            }
        ok = phase_ok(create_vectors());
        m_program_pulse = program_pulse;
        m_erase_pulse = erase_pulse;
    }
    if (ok && m_got_hollerd)
    {
        start_phase(SVF_HOLLERD_MODE);
        m_n_columns = 0;
        m_program_pulse = 100;
        m_erase_pulse = 500;
        for (PGM_CHAIN_ELEMENT* element : *chain)
        {
            element->set_operation_mask(0);
            const int family = static_cast<int>(element->get_device()->get_user_family_type());
            if ((family == 41 || family == 57) && !element->get_path().fullpath().empty())
            {
                element->set_operation_mask(1);
                const PGMIO_PCF_INFO* info = element->get_pcf_info();
                const auto* tree = info != nullptr ? info->get_tree() : nullptr;
                const std::uint32_t entry = info != nullptr ? info->get_device_tree() : 0;
                if (tree == nullptr || entry >= tree->size() || (*tree)[entry] == nullptr ||
                    (*tree)[entry]->get_size_of_shift_register() != 16)
                {
                    fail_device_data(element->get_device()->get_name());
                    break;
                }
                m_n_columns = std::max(m_n_columns, (*tree)[entry]->get_device_bit_count() / 16);
            }
        }
        ok = phase_ok(!m_failed && create_vectors());
        m_program_pulse = 100;
        m_erase_pulse = 500;
    }
    if (ok && m_got_quillstoke)
    {
        m_n_columns = 0;
        start_phase(SVF_QUILLSTOKE_MODE);
        ok = phase_ok(create_quillstoke_vectors());
    }
    if (ok && m_got_quillstoke_ekp)
    {
        m_n_columns = 0;
        start_phase(SVF_QUILLSTOKE_EKP_MODE);
        read_quillstoke_idcode();
        generate_ekp_quillstoke_data();
        read_quillstoke_idcode();
        ok = phase_ok(true);
    }
    if (ok && m_got_ekp)
    {
        start_phase(SVF_EKP_MODE);
        m_n_columns = 0;
        generate_ekp_data();
        ok = phase_ok(true);
    }
    if (ok && m_use_uni_engine)
        ok = phase_ok(engine.svf_create_vectors(&m_svf_file, long(m_tck_frequency)));

    // ISP exit.
    if (ok)
    {
        m_sequence_op = true;
        if (m_got_qev7k || m_got_qev9k)
        {
            m_algorithm = SVF_QEV7K_MODE | SVF_QEV9K_MODE;
            load_ir(121, 1000, nullptr, 0xFFFFFFFFu, true);
        }
        if (m_got_qev7kae)
        {
            m_algorithm = SVF_QEV7KAE_MODE;
            load_ir(6, 1000, nullptr, 0xFFFFFFFFu, true);
        }
        if (m_got_zpd || m_got_any_brannow)
        {
            m_algorithm = SVF_ZPD_MODE | SVF_BRANNOW_MODE;
            load_ir(74, 1000, nullptr, 0xFFFFFFFFu, true);
        }
        if (m_got_hollerd)
        {
            bool background = cfg_is_on("qevii_background_programming", false);
            m_algorithm = SVF_HOLLERD_MODE;
            for (PGM_CHAIN_ELEMENT* element : *chain)
            {
                const int family = static_cast<int>(element->get_device()->get_user_family_type());
                const bool selected = (family == 57 || family == 41) && !element->get_path().fullpath().empty();
                element->set_operation_mask(selected ? 1 : 0);
                if (selected && element->get_back_ground_prog())
                    background = true;
            }
            load_ir(background ? 358 : 513, 1000, nullptr, 0xFFFFFFFFu, true);
        }
        if (m_got_quillstoke)
        {
            bool background = cfg_is_on("qev10_background_programming", false);
            m_algorithm = SVF_QUILLSTOKE_MODE;
            for (PGM_CHAIN_ELEMENT* element : *chain)
            {
                const bool selected = element->is_quillstoke(false) && !element->get_path().fullpath().empty();
                element->set_operation_mask(selected ? 1 : 0);
                if (selected && element->get_back_ground_prog())
                    background = true;
            }
            load_ir(background ? 358 : 513, 350000, nullptr, 0xFFFFFFFFu, true);
            if (!background && m_clamp_used)
                create_quillstoke_start_up_vector();
        }
        m_sequence_op = false;
        if (!m_iocsr_only)
            generate_plov_startup_data();
        reconfigure_iocsr();
        intosc_bypass(true);
        m_algorithm = SVF_NO_MODE;
        load_ir(1023, 1000, nullptr, 0xFFFFFFFFu, true);
        write_line("STATE IDLE;");
        ok = !m_failed;
    }
    m_sequence_op = false;

    ok = finish_file(ok && opened);
    free_write_buffers();
    return ok;
}
