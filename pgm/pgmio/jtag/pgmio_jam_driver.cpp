// The JTAG file output driver: input checks, register sizing per device, the back end by
// output extension, byte-code compilation, and the per-write buffers.
#include "pgmio_jam.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "jbc2.h"
#include "pgm_chain_element.h"
#include "pgmalgo.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_info.h"
#include "pgmio_jtag_unified_engine.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Extension of `path`, lower-cased with its dot; ".gz" is looked through.
std::string lower_extension(const std::string& path)
{
    auto ext_of = [](const std::string& p) {
        const std::size_t slash = p.rfind('/');
        const std::size_t dot = p.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= p.size() ||
            dot == (slash == std::string::npos ? 0 : slash + 1))
            return std::string();
        std::string e = p.substr(dot);
        for (char& c : e)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return e;
    };
    std::string e = ext_of(path);
    if (e == ".gz")
        e = ext_of(path.substr(0, path.size() - 3));
    return e;
}

template <class T>
T* new_zeroed(std::uint32_t n)
{
    return new (std::nothrow) T[n ? n : 1]();
}

}  // namespace

bool PGMIO_JAM::get_tmp_fname()
{
    const std::string path = gen_create_temp_file_with_extension("", "JAM", "jam");
    if (path.empty())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(gen_get_temp_path()));
        return false;
    }
    m_file_name = path;
    return true;
}

void PGMIO_JAM::free_write_buffers()
{
    free_device_arrays();
    delete[] svf_apl_buffer;
    svf_apl_buffer = nullptr;
    svf_apl_buffer_size = svf_apl_buffer_index = 0;
}

// The compiler takes the text from memory and answers the byte code in memory, which then
// replaces the target as one whole-file write: a compiler error or a failed write leaves the
// target as it was, and no file was ever made for the text.
bool PGMIO_JAM::compile_byte_code(const std::string& text, const std::string& target)
{
    std::vector<unsigned char> code;
    std::string message;
    const int result = jbc2_compile_text(text.data(), text.size(), &code, 0, m_cmp_file ? 1 : 0, 0, &message);
    if (!message.empty())
        pgmio_debug_print("JBC %s", message.c_str());
    std::string refused;
    if (result != 0 || !pgmio_replace_file(target, code.data(), code.size(), {}, &refused))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(target, refused)));
        return false;
    }
    return true;
}

bool PGMIO_JAM::create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output, bool skip_unselected)
{
    PGMIO_JTAG_UNI_ENGINE engine;
    PGMALGO_DYN_JSTR::get_instance().clear_jstr();
    m_chain = chain;
    m_failed = false;
    m_scratch_declared = false;
    m_quillstoke_speed_mode = false;
    if (m_cmp_file && cfg_is_on("pgmio_gen_uncmp_jam_file", false))
        m_cmp_file = false;
    m_n_devices = 0;
    if (chain == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_NO_PROGRAMMING_FILE());
        return false;
    }

    // Input files, each with its constant tree.
    bool ok = build_constant_trees(chain);
    bool any_file = false;
    unsigned n_difference_files = 0;
    for (std::size_t index = 0; index < chain->size(); ++index)
    {
        PGM_CHAIN_ELEMENT* element = (*chain)[index];
        const std::string path = element != nullptr ? element->get_path().fullpath() : std::string();
        const std::string ext = lower_extension(path);
        if (!(ext.empty() || ext == ".pof" || ext == ".sof" || ext == ".jic" || ext == ".ekp"))
        {
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_FILE_EXTENSION(path));
            ok = false;
            break;
        }
        if (!pgmio_jtag_element_is_ready(element, index))
        {
            ok = false;
            break;
        }
        ++m_n_devices;
        if (!path.empty())
        {
            any_file = true;
            const PGMIO_BITFIELD* image = element->get_bitfield();
            if (image != nullptr && cfg_get_int_value("PGM_LU_DIFF_POF_START_ADDRESS", -1) == -1 &&
                m_page1_addr == 0xFFFFFFFFu && image->get_option_reg() != 0)
                m_page1_addr = image->get_option_reg();
            if (ext == ".pof" && static_cast<int>(element->get_device()->get_user_family_type()) == 58 &&
                (m_diff_pof || m_rmt_upd_file || m_local_upd_file))
                ++n_difference_files;
        }
        if (element->is_sfl() && element->get_sec_device(0) == nullptr)
        {
            pgmio_post_message(msg_EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT(element->get_child_user_display_name(0)));
            ok = false;
            break;
        }
    }
    if (ok)
    {
        // Each chain check is made, and each fails the write.
        if (n_difference_files > 1)
        {
            pgmio_post_message(msg_EPGMIO_CAN_NOT_HAVE_MULTIPLE_FILES("difference programming"));
            ok = false;
        }
        if ((m_diff_pof || m_local_upd_file) && m_page1_addr == 0xFFFFFFFFu)
        {
            std::unique_ptr<MSG_O> prompt(msg_OPGMIO_LOCAL_UPDATE_PAGE_SETTINGS());
            if (prompt)
                prompt->prompt();
            ok = false;
        }
        if (!any_file && !m_exam_only_file && !m_blank_check_only_file)
        {
            pgmio_post_message(msg_EPGMIO_NO_PROGRAMMING_FILE());
            ok = false;
        }
    }

    // Output kind.
    const std::string out_ext = lower_extension(output.fullpath());
    if (ok)
    {
        if (out_ext == ".jam")
            conversion_mode = SVF_JAM_2;
        else if (out_ext == ".jbc")
            conversion_mode = SVF_JBC_2;
        else if (out_ext == ".isc")
        {
            if (m_n_devices > 1)
            {
                pgmio_post_message(msg_EPGMIO_CAN_NOT_HAVE_MULTIPLE_FILES("isc"));
                ok = false;
            }
            else
                conversion_mode = SVF_ISC;
        }
        else
        {
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_FILE_EXTENSION(output.fullpath()));
            ok = false;
        }
    }

    // Per-device arrays and registers.
    const std::uint32_t n = m_n_devices;
    std::uint32_t kinds = 0;
    if (ok)
    {
        ok = allocate_device_arrays(n);
    }
    std::uint64_t total_ir = 0;
    unsigned n_loaders = 0;
    std::uint64_t total_dr = 0;
    for (std::uint32_t k = 0; ok && k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*chain)[k];
        const std::uint32_t i = n - 1 - k;
        PGMIO_PCF_INFO* info = element->get_pcf_info();
        m_pcf_info[i] = info;
        const ZUR_UROICE* device = element->get_device();
        const int family = static_cast<int>(device->get_family_type());
        const int user_family = static_cast<int>(device->get_user_family_type());
        const bool has_file = !element->get_path().fullpath().empty();
        const std::string device_name =
            (info != nullptr && !info->get_jtag_device_name().empty()) ? info->get_jtag_device_name() : device->get_name();
        if (device->jtag_info() == nullptr)
        {
            fail_device_data(device_name);
            ok = false;
            break;
        }
        if (family == 29 || user_family == 29)
        {
            pgmio_post_message(msg_EPGMIO_PLOV6K_HAS_NO_JAM_SUPPORT());
            ok = false;
            break;
        }
        if (family == 40 || user_family == 40 || (has_file && family == 10))
        {
            fail_device_data(device_name);
            ok = false;
            break;
        }
        // The element's I/O pin states, when a file of them is named and present; the reader
        // posts its own message for a file it cannot take.
        const std::string& ips = element->get_ips_path().fullpath();
        if (!ips.empty() && FIO_FILE_SYSTEM::exists(ips) && !element->read_ips_file(element->get_ips_path()))
        {
            ok = false;
            break;
        }
        total_ir += device->ir_length();

        std::uint64_t c = 0;
        const bool loader = element->is_sfl() || element->has_sfl_jic_child();
        const ZUR_UROICE* sized = loader && element->get_sec_device(0) != nullptr ? element->get_sec_device(0) : device;
        const int sized_family = static_cast<int>(sized->get_user_family_type());
        bool quillstoke_family = false;
        const bool key_file = element->is_ekp(false);
        const bool quillstoke_key = element->is_ekp_quillstoke(&quillstoke_family);
        // The device constants of the first constant set; null after the device-data message.
        auto constants = [&]() -> const PGMIO_DEVICE_CONSTANTS* {
            const auto* tree = info ? info->get_tree() : nullptr;
            const PGMIO_DEVICE_CONSTANTS* found =
                (tree && !tree->empty() && (*tree)[0]) ? (*tree)[0]->get_device_constants() : nullptr;
            if (found == nullptr)
                fail_device_data(device_name);
            return found;
        };
        auto bits_of = [](std::int32_t bits) { return bits > 0 ? std::uint64_t(bits) : 0; };
        PGMALGO_ELEMENT* algo_element =
            engine.create_pgmalgo_element(element, 0, skip_unselected && element->get_operation_mask() == 0);
        const bool use_uni_engine = !algo_element->get_engine_key_to_type_map().empty();
        pgmio_debug_print("JAM device at %d use_uni_engine = %d", static_cast<int>(i), use_uni_engine ? 1 : 0);
        if (use_uni_engine)
        {
            c = algo_element->get_n_dr_bits();
            kinds |= 0x10000;
        }
        else if (skip_unselected && element->get_operation_mask() == 0)
            c = 1;
        else if (m_exam_only_file || m_blank_check_only_file || key_file || quillstoke_key ||
                 (info != nullptr && !info->get_pof_filename().fullpath().empty()))
        {
            const std::uint64_t m = m_n_filler_bits;
            switch (sized_family)
            {
            case 1: case 25: case 26: case 27: case 28:
                c = std::max<std::uint64_t>(m, 32);
                kinds |= 0x10;
                break;
            case 2: case 3: case 4: case 5: case 11: case 14: case 15: case 16: case 17: case 19: case 23:
            case 47: case 56: case 60:
                c = std::max<std::uint64_t>(m, 176);
                kinds |= 0x10;
                break;
            case 6: case 7: case 8: case 9: case 18: case 44: case 45: case 49: case 50: case 51: case 53:
            case 54: case 55:
                if (key_file)
                {
                    const PGMIO_BITFIELD* image = element->get_bitfield();
                    if (image == nullptr)
                    {
                        fail_device_data(device_name);
                        ok = false;
                        break;
                    }
                    c = std::max(image->get_n_key_bits(), image->get_n_fuse_bits());
                    kinds |= 0x2000;
                    if (sized_family != 53)
                        kinds |= 0x100;
                    const bool ekc = sized_family == 7 || sized_family == 8 || sized_family == 9 ||
                                     sized_family == 18 || sized_family == 44 || sized_family == 45 ||
                                     sized_family == 51 || sized_family == 53 || sized_family == 54 ||
                                     sized_family == 55;
                    kinds |= ekc ? 0x400 : 0x800;
                    if (image->get_jam_device_type() & 0x80)
                        kinds |= 0x1000;
                }
                else
                {
                    c = std::max<std::uint64_t>(m, 176);
                    kinds |= 0x10;
                }
                break;
            case 10:
            {
                if (!loader)
                {
                    fail_device_data(device_name);
                    ok = false;
                    break;
                }
                if (n_loaders++ > 0 && !cfg_user_ini_is_on(78, false))
                    break;  // a second loader only when the user setting allows it
                const PGMIO_DEVICE_CONSTANTS* dc = constants();
                if (dc == nullptr)
                {
                    ok = false;
                    break;
                }
                c = bits_of(dc->m_n_adsr_bits);
                if (!cfg_is_on("pgm_sfl_only_jam", false))
                {
                    c = std::max<std::uint64_t>({c, m, 176});
                    kinds |= 0x10;
                }
                kinds |= 0x80;
                break;
            }
            case 22: case 35: case 36: case 37: case 38: case 39: case 41: case 57: case 58:
            {
                const PGMIO_DEVICE_CONSTANTS* dc = constants();
                if (dc == nullptr)
                {
                    ok = false;
                    break;
                }
                const bool wlsr = sized_family == 22 || sized_family == 58;
                c = bits_of(wlsr ? dc->m_n_wlsr_bits : dc->m_n_adsr_bits);
                kinds |= sized_family == 22                                ? 0x8
                       : sized_family == 58                                ? 0x20
                       : (sized_family == 36 || sized_family == 39)        ? 0x1
                       : (sized_family == 41 || sized_family == 57)        ? 0x40
                                                                           : 0x4;
                break;
            }
            case 61:
            {
                bool sram_family = false;
                if (element->is_sram_quillstoke(&sram_family))
                {
                    c = std::max<std::uint64_t>(m, 176);
                    kinds |= 0x10;
                }
                else if (quillstoke_key)
                {
                    c = 32;
                    kinds |= 0x8000;
                }
                else
                {
                    c = 32;
                    kinds |= 0x4000;
                    if (element->is_quillstoke(true) && cfg_is_on("PGM_QEV10_POF_SPEEDMODE", true) &&
                        !element->get_back_ground_prog())
                    {
                        c = std::max<std::uint64_t>(m, 176);
                        m_quillstoke_speed_mode = true;
                        kinds |= 0x10;
                    }
                }
                break;
            }
            default:
                c = 1;
                break;
            }
        }
        if (ok && !use_uni_engine && element->is_pfl())
        {
            if (element->is_multiple_flash())
            {
                pgmio_post_message(msg_EPGMIO_PFL_MULTIPLE_FLASH_PROGRAMMING_NOT_SUPPORTED());
                ok = false;
            }
            c = std::max<std::uint64_t>(c, 25);
            kinds |= 0x200;
        }
        if (!ok)
            break;
        if (c > 0x7FFFFFFFu || total_dr + c > 0x7FFFFFFFu)
        {
            fail_device_data(device_name);
            ok = false;
            break;
        }
        total_dr += c;
        const std::uint32_t bytes = static_cast<std::uint32_t>((c + 7) / 8 * 8);
        m_device_data[i] = new_zeroed<unsigned char>(bytes);
        m_device_mask[i] = new_zeroed<unsigned char>(bytes);
        ok = m_device_data[i] && m_device_mask[i];
    }
    if (ok)
    {
        ok = allocate_chain_buffers(static_cast<std::uint32_t>(total_ir), static_cast<std::uint32_t>(total_dr));
    }

    // Write.
    const std::string target = output.fullpath();
    if (ok)
    {
        m_file_name = target;
        if (conversion_mode == SVF_JBC_2)
        {
            std::string text;
            ok = jam2_create_file(static_cast<int>(kinds), &engine, &text) && compile_byte_code(text, target);
        }
        else if (conversion_mode == SVF_ISC)
        {
            ok = create_isc_file(output);
        }
        else
        {
            ok = jam2_create_file(static_cast<int>(kinds), &engine);
        }
    }
    free_write_buffers();
    // The chain summary follows a JAM or byte-code write only; an ISC file has no such message.
    if (ok && !skip_unselected && conversion_mode != SVF_ISC)
    {
        std::string summary;
        for (auto it = chain->rbegin(); it != chain->rend(); ++it)
        {
            const PGM_CHAIN_ELEMENT* element = *it;
            const std::string& path = element->get_path().fullpath();
            summary += "\nDevice " + std::to_string(element->get_position() + 1) + " (" +
                       element->get_device()->get_name() + "; " + (path.empty() ? "<bypass>" : path) + ")";
            // Flash children named as CFI or QZPDS flashes; the on-chip UFM and CFM blocks are not listed.
            const unsigned n_children = element->get_n_children(PGM_POF_BLOCK(4));
            for (unsigned j = 0; j < n_children; ++j)
            {
                const std::string name = element->get_child_user_display_name(j);
                if (name.find("UFM") != std::string::npos || name.find("CFM") != std::string::npos ||
                    (name.find("CFI") == std::string::npos && name.find("QZPDS") == std::string::npos))
                    continue;
                FIO_PATH child_path;
                element->get_child_filename(j, child_path);
                const std::string& child = child_path.fullpath();
                summary += " with " + name + " (" + (child.empty() || path.empty() ? "<bypass>" : child) + ")";
            }
        }
        pgmio_post_message(msg_IPGMIO_CREATING_JAM_JBC_FILES(summary));
    }
    return ok;
}
