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

// One device of the chain as the register sizing sees it.
struct PGMIO_JAM_DEVICE
{
    PGM_CHAIN_ELEMENT* element;
    PGMIO_PCF_INFO* info;
    std::string name;      // as messages name it
    int family;            // of the device whose registers are sized (the loader's flash for an SFL image)
    bool loader;           // an SFL image or an element with an SFL JIC child
    bool key_file;
    bool quillstoke_key;
    std::uint64_t c = 0;   // its data-register length
};

// What the steps of one create_output_file share: the chain, the algorithm engine, the
// condition word of the families present and the register totals.
struct PGMIO_JAM_RUN
{
    struct FAMILY_ROW;
    using SIZE = bool (PGMIO_JAM_RUN::*)(PGMIO_JAM_DEVICE&, const FAMILY_ROW&);
    // The families one sizing serves; for the constants-sized ones, their register and bit.
    struct FAMILY_ROW
    {
        int families[16];  // ended by 0
        SIZE size;
        bool word_line = false;  // the word-line shift register, else the address one
        std::uint32_t kind = 0;
    };

    PGMIO_JAM& w;
    std::vector<PGM_CHAIN_ELEMENT*>* chain;
    bool skip_unselected;
    PGMIO_JTAG_UNI_ENGINE engine;
    std::uint32_t kinds = 0;
    unsigned n_loaders = 0;
    std::uint64_t total_ir = 0;
    std::uint64_t total_dr = 0;

    PGMIO_JAM_RUN(PGMIO_JAM& writer, std::vector<PGM_CHAIN_ELEMENT*>* devices, bool skip)
        : w(writer), chain(devices), skip_unselected(skip)
    {
    }

    void start();
    bool check_inputs();
    bool choose_output_kind(const FIO_PATH& output);
    bool size_devices();
    bool size_device(std::uint32_t k);
    bool write(const FIO_PATH& output);
    void post_chain_summary();

    const PGMIO_DEVICE_CONSTANTS* constants(const PGMIO_JAM_DEVICE& d);
    bool size_plov_32(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row);
    bool size_plov_176(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row);
    bool size_key_or_plov(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row);
    bool size_loader(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row);
    bool size_by_constants(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row);
    bool size_quillstoke(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row);
};

namespace {

using JAM_ROW = PGMIO_JAM_RUN::FAMILY_ROW;

// The sizing of each user family; a family not listed takes part with a 1-bit register.
const JAM_ROW JAM_FAMILIES[] = {
    {{1, 25, 26, 27, 28}, &PGMIO_JAM_RUN::size_plov_32},
    {{2, 3, 4, 5, 11, 14, 15, 16, 17, 19, 23, 47, 56, 60}, &PGMIO_JAM_RUN::size_plov_176},
    {{6, 7, 8, 9, 18, 44, 45, 49, 50, 51, 53, 54, 55}, &PGMIO_JAM_RUN::size_key_or_plov},
    {{10}, &PGMIO_JAM_RUN::size_loader},
    {{22}, &PGMIO_JAM_RUN::size_by_constants, true, 0x8},
    {{58}, &PGMIO_JAM_RUN::size_by_constants, true, 0x20},
    {{36, 39}, &PGMIO_JAM_RUN::size_by_constants, false, 0x1},
    {{41, 57}, &PGMIO_JAM_RUN::size_by_constants, false, 0x40},
    {{35, 37, 38}, &PGMIO_JAM_RUN::size_by_constants, false, 0x4},
    {{61}, &PGMIO_JAM_RUN::size_quillstoke},
};

const JAM_ROW* jam_family_row(int family)
{
    for (const JAM_ROW& row : JAM_FAMILIES)
        for (const int* f = row.families; *f != 0; ++f)
            if (*f == family)
                return &row;
    return nullptr;
}

std::uint64_t jam_bits_of(std::int32_t bits)
{
    return bits > 0 ? std::uint64_t(bits) : 0;
}

}  // namespace

bool PGMIO_JAM::create_output_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output, bool skip_unselected)
{
    PGMIO_JAM_RUN run(*this, chain, skip_unselected);
    run.start();
    if (chain == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_NO_PROGRAMMING_FILE());
        return false;
    }
    bool ok = run.check_inputs();
    ok = ok && run.choose_output_kind(output);
    ok = ok && run.size_devices();
    ok = ok && allocate_chain_buffers(static_cast<std::uint32_t>(run.total_ir), static_cast<std::uint32_t>(run.total_dr));
    ok = ok && run.write(output);
    free_write_buffers();
    // The chain summary follows a JAM or byte-code write only; an ISC file has no such message.
    if (ok && !skip_unselected && conversion_mode != SVF_ISC)
        run.post_chain_summary();
    return ok;
}

// Step 1: a clear string store, the chain, and the compressed-file flag as the switch allows.
void PGMIO_JAM_RUN::start()
{
    PGMALGO_DYN_JSTR::get_instance().clear_jstr();
    w.m_chain = chain;
    w.m_failed = false;
    w.m_scratch_declared = false;
    w.m_quillstoke_speed_mode = false;
    if (w.m_cmp_file && cfg_is_on("pgmio_gen_uncmp_jam_file", false))
        w.m_cmp_file = false;
    w.m_n_devices = 0;
}

// Steps 2 and 3: every element's input file, then the chain checks, each made and each failing
// the write.
bool PGMIO_JAM_RUN::check_inputs()
{
    bool ok = w.build_constant_trees(chain);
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
            return false;
        }
        if (!pgmio_jtag_element_is_ready(element, index))
            return false;
        ++w.m_n_devices;
        if (!path.empty())
        {
            any_file = true;
            const PGMIO_BITFIELD* image = element->get_bitfield();
            if (image != nullptr && cfg_get_int_value("PGM_LU_DIFF_POF_START_ADDRESS", -1) == -1 &&
                w.m_page1_addr == 0xFFFFFFFFu && image->get_option_reg() != 0)
                w.m_page1_addr = image->get_option_reg();
            if (ext == ".pof" && static_cast<int>(element->get_device()->get_user_family_type()) == 58 &&
                (w.m_diff_pof || w.m_rmt_upd_file || w.m_local_upd_file))
                ++n_difference_files;
        }
        if (element->is_sfl() && element->get_sec_device(0) == nullptr)
        {
            pgmio_post_message(msg_EPGMIO_DEVICE_HAS_NO_JAMSVF_SUPPORT(element->get_child_user_display_name(0)));
            return false;
        }
    }
    if (!ok)
        return false;
    if (n_difference_files > 1)
    {
        pgmio_post_message(msg_EPGMIO_CAN_NOT_HAVE_MULTIPLE_FILES("difference programming"));
        ok = false;
    }
    if ((w.m_diff_pof || w.m_local_upd_file) && w.m_page1_addr == 0xFFFFFFFFu)
    {
        std::unique_ptr<MSG_O> prompt(msg_OPGMIO_LOCAL_UPDATE_PAGE_SETTINGS());
        if (prompt)
            prompt->prompt();
        ok = false;
    }
    if (!any_file && !w.m_exam_only_file && !w.m_blank_check_only_file)
    {
        pgmio_post_message(msg_EPGMIO_NO_PROGRAMMING_FILE());
        ok = false;
    }
    return ok;
}

// Step 7: the back end by the output's extension.
bool PGMIO_JAM_RUN::choose_output_kind(const FIO_PATH& output)
{
    const std::string out_ext = lower_extension(output.fullpath());
    if (out_ext == ".jam")
        w.conversion_mode = SVF_JAM_2;
    else if (out_ext == ".jbc")
        w.conversion_mode = SVF_JBC_2;
    else if (out_ext == ".isc" && w.m_n_devices <= 1)
        w.conversion_mode = SVF_ISC;
    else
    {
        if (out_ext == ".isc")
            pgmio_post_message(msg_EPGMIO_CAN_NOT_HAVE_MULTIPLE_FILES("isc"));
        else
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_FILE_EXTENSION(output.fullpath()));
        return false;
    }
    return true;
}

// Steps 4 and 5: the per-device arrays, then every device's registers in chain order.
bool PGMIO_JAM_RUN::size_devices()
{
    if (!w.allocate_device_arrays(w.m_n_devices))
        return false;
    for (std::uint32_t k = 0; k < w.m_n_devices; ++k)
        if (!size_device(k))
            return false;
    return true;
}

// Step 5, one device: refused families, its I/O pin states, its algorithm and its
// data-register length with the condition bits of its family.
bool PGMIO_JAM_RUN::size_device(std::uint32_t k)
{
    PGM_CHAIN_ELEMENT* element = (*chain)[k];
    const std::uint32_t i = w.m_n_devices - 1 - k;
    PGMIO_PCF_INFO* info = element->get_pcf_info();
    w.m_pcf_info[i] = info;
    const ZUR_UROICE* device = element->get_device();
    const int family = static_cast<int>(device->get_family_type());
    const int user_family = static_cast<int>(device->get_user_family_type());
    const bool has_file = !element->get_path().fullpath().empty();
    PGMIO_JAM_DEVICE d{element, info,
                       (info != nullptr && !info->get_jtag_device_name().empty()) ? info->get_jtag_device_name()
                                                                                   : device->get_name(),
                       0, element->is_sfl() || element->has_sfl_jic_child(), false, false};
    if (device->jtag_info() == nullptr)
    {
        w.fail_device_data(d.name);
        return false;
    }
    if (family == 29 || user_family == 29)
    {
        pgmio_post_message(msg_EPGMIO_PLOV6K_HAS_NO_JAM_SUPPORT());
        return false;
    }
    if (family == 40 || user_family == 40 || (has_file && family == 10))
    {
        w.fail_device_data(d.name);
        return false;
    }
    // The element's I/O pin states, when a file of them is named and present; the reader
    // posts its own message for a file it cannot take.
    const std::string& ips = element->get_ips_path().fullpath();
    if (!ips.empty() && FIO_FILE_SYSTEM::exists(ips) && !element->read_ips_file(element->get_ips_path()))
        return false;
    total_ir += device->ir_length();

    const ZUR_UROICE* sized = d.loader && element->get_sec_device(0) != nullptr ? element->get_sec_device(0) : device;
    d.family = static_cast<int>(sized->get_user_family_type());
    bool quillstoke_family = false;
    d.key_file = element->is_ekp(false);
    d.quillstoke_key = element->is_ekp_quillstoke(&quillstoke_family);
    PGMALGO_ELEMENT* algo_element =
        engine.create_pgmalgo_element(element, 0, skip_unselected && element->get_operation_mask() == 0);
    const bool use_uni_engine = !algo_element->get_engine_key_to_type_map().empty();
    pgmio_debug_print("JAM device at %d use_uni_engine = %d", static_cast<int>(i), use_uni_engine ? 1 : 0);
    if (use_uni_engine)
    {
        d.c = algo_element->get_n_dr_bits();
        kinds |= 0x10000;
    }
    else if (skip_unselected && element->get_operation_mask() == 0)
        d.c = 1;
    else if (w.m_exam_only_file || w.m_blank_check_only_file || d.key_file || d.quillstoke_key ||
             (info != nullptr && !info->get_pof_filename().fullpath().empty()))
    {
        const JAM_ROW* row = jam_family_row(d.family);
        if (row == nullptr)
            d.c = 1;
        else if (!(this->*row->size)(d, *row))
            return false;
    }
    if (!use_uni_engine && element->is_pfl())
    {
        if (element->is_multiple_flash())
        {
            pgmio_post_message(msg_EPGMIO_PFL_MULTIPLE_FLASH_PROGRAMMING_NOT_SUPPORTED());
            return false;
        }
        d.c = std::max<std::uint64_t>(d.c, 25);
        kinds |= 0x200;
    }
    // Step 5.8: the device's share of the chain data register and its buffers.
    if (d.c > 0x7FFFFFFFu || total_dr + d.c > 0x7FFFFFFFu)
    {
        w.fail_device_data(d.name);
        return false;
    }
    total_dr += d.c;
    const std::uint32_t bytes = static_cast<std::uint32_t>((d.c + 7) / 8 * 8);
    w.m_device_data[i] = new_zeroed<unsigned char>(bytes);
    w.m_device_mask[i] = new_zeroed<unsigned char>(bytes);
    return w.m_device_data[i] && w.m_device_mask[i];
}

// The device constants of the first constant set; null after the device-data message.
const PGMIO_DEVICE_CONSTANTS* PGMIO_JAM_RUN::constants(const PGMIO_JAM_DEVICE& d)
{
    const auto* tree = d.info ? d.info->get_tree() : nullptr;
    const PGMIO_DEVICE_CONSTANTS* found =
        (tree && !tree->empty() && (*tree)[0]) ? (*tree)[0]->get_device_constants() : nullptr;
    if (found == nullptr)
        w.fail_device_data(d.name);
    return found;
}

bool PGMIO_JAM_RUN::size_plov_32(PGMIO_JAM_DEVICE& d, const FAMILY_ROW&)
{
    d.c = std::max<std::uint64_t>(w.m_n_filler_bits, 32);
    kinds |= 0x10;
    return true;
}

bool PGMIO_JAM_RUN::size_plov_176(PGMIO_JAM_DEVICE& d, const FAMILY_ROW&)
{
    d.c = std::max<std::uint64_t>(w.m_n_filler_bits, 176);
    kinds |= 0x10;
    return true;
}

// A key file: its key or fuse bits, and the key-programming conditions of its family.
bool PGMIO_JAM_RUN::size_key_or_plov(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row)
{
    if (!d.key_file)
        return size_plov_176(d, row);
    const PGMIO_BITFIELD* image = d.element->get_bitfield();
    if (image == nullptr)
    {
        w.fail_device_data(d.name);
        return false;
    }
    d.c = std::max(image->get_n_key_bits(), image->get_n_fuse_bits());
    kinds |= 0x2000;
    if (d.family != 53)
        kinds |= 0x100;
    static const int ekc_families[] = {7, 8, 9, 18, 44, 45, 51, 53, 54, 55};
    const bool ekc = std::find(std::begin(ekc_families), std::end(ekc_families), d.family) != std::end(ekc_families);
    kinds |= ekc ? 0x400 : 0x800;
    if (image->get_jam_device_type() & 0x80)
        kinds |= 0x1000;
    return true;
}

// A serial flash loader; a second one only when the user setting allows it.
bool PGMIO_JAM_RUN::size_loader(PGMIO_JAM_DEVICE& d, const FAMILY_ROW&)
{
    if (!d.loader)
    {
        w.fail_device_data(d.name);
        return false;
    }
    if (n_loaders++ > 0 && !cfg_user_ini_is_on(78, false))
        return true;
    const PGMIO_DEVICE_CONSTANTS* dc = constants(d);
    if (dc == nullptr)
        return false;
    d.c = jam_bits_of(dc->m_n_adsr_bits);
    if (!cfg_is_on("pgm_sfl_only_jam", false))
    {
        d.c = std::max<std::uint64_t>({d.c, w.m_n_filler_bits, 176});
        kinds |= 0x10;
    }
    kinds |= 0x80;
    return true;
}

bool PGMIO_JAM_RUN::size_by_constants(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row)
{
    const PGMIO_DEVICE_CONSTANTS* dc = constants(d);
    if (dc == nullptr)
        return false;
    d.c = jam_bits_of(row.word_line ? dc->m_n_wlsr_bits : dc->m_n_adsr_bits);
    kinds |= row.kind;
    return true;
}

// The on-chip-flash family: an SRAM image, a key file, or a flash image (in speed mode
// configured as well).
bool PGMIO_JAM_RUN::size_quillstoke(PGMIO_JAM_DEVICE& d, const FAMILY_ROW& row)
{
    bool sram_family = false;
    if (d.element->is_sram_quillstoke(&sram_family))
        return size_plov_176(d, row);
    d.c = 32;
    if (d.quillstoke_key)
    {
        kinds |= 0x8000;
        return true;
    }
    kinds |= 0x4000;
    if (d.element->is_quillstoke(true) && cfg_is_on("PGM_QEV10_POF_SPEEDMODE", true) &&
        !d.element->get_back_ground_prog())
    {
        d.c = std::max<std::uint64_t>(w.m_n_filler_bits, 176);
        w.m_quillstoke_speed_mode = true;
        kinds |= 0x10;
    }
    return true;
}

// Steps 8 and 9: the back end writes; byte code is compiled from the text in memory.
bool PGMIO_JAM_RUN::write(const FIO_PATH& output)
{
    const std::string target = output.fullpath();
    w.m_file_name = target;
    if (w.conversion_mode == SVF_JBC_2)
    {
        std::string text;
        return w.jam2_create_file(static_cast<int>(kinds), &engine, &text) && w.compile_byte_code(text, target);
    }
    if (w.conversion_mode == SVF_ISC)
        return w.create_isc_file(output);
    return w.jam2_create_file(static_cast<int>(kinds), &engine);
}

// Step 11: the chain from its last element to its first, with the CFI and QZPDS flashes behind each.
void PGMIO_JAM_RUN::post_chain_summary()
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
