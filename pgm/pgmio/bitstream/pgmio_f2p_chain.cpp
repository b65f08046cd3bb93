// Chain bitstream assembly: one element's frames (create_bitstream) and one chain's
// concatenated bitstream (create_concatenated_bitstream, chain and single-vector forms).
//
// The output deque holds the chain in reverse stream order: its last member is the first frame
// of the stream.  Elements are taken from the last to the first, so each element's frames are
// pushed reversed behind those of the elements that follow it in the stream.  On any failure the
// deque is emptied (its frames deleted) and false is returned.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "msg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_compress_internal.h"
#include "pgmio_fbgen_proxy.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_post_message.h"
#include "pgmio_uni_engine_services.h"
#include "pgmio_f2p_internal.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <strings.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{

int user_family(const PGM_CHAIN_ELEMENT* element)
{
    return element->get_device() != nullptr ? static_cast<int>(element->get_device()->get_user_family_type()) : -1;
}

void clear_frames(std::deque<PGMIO_BIT_VECTOR*>& frames)
{
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
    frames.clear();
}

// The post-chain pad-byte override of the INI file: -1 (none) when unset, negative or wider
// than a frame can hold.
int post_chain_override()
{
    const int value = cfg_get_int_value("PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES", -1);
    if (value < -1 || std::uint64_t(value < 0 ? 0 : value) * 8 > 0xFFFFFFFFull)
        return -1;
    return value;
}

// A count of pad bytes from the INI file: 0 when negative or too wide for a frame.
int pad_bytes_switch(const char* key)
{
    const int value = cfg_get_int_value(key, 0);
    if (value < 0 || std::uint64_t(value) * 8 > 0xFFFFFFFFull)
        return 0;
    return value;
}

int apply_override(int computed, int override_value)
{
    if (override_value == -1 || override_value == computed)
        return computed;
    pgmio_post_message(msg_IPGMIO_USING_INI_SPECIFIED_POST_CHAIN_PADDING(override_value, computed));
    return override_value;
}

void append_padding(std::deque<PGMIO_BIT_VECTOR*>& frames, int n_bytes, bool advanced)
{
    if (n_bytes < 1)
        return;
    auto* frame = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(n_bytes) * 8, true, PGMIO_PADDING_FRAME);
    frame->set_advanced_family(advanced);
    frames.push_back(frame);
}

void post_no_encryption(const PGM_CHAIN_ELEMENT* element, PGMIO_CONFIG_SCHEME scheme)
{
    pgmio_post_message(msg_EPGMIO_DEVICE_DOES_NOT_SUPPORT_ENCRYPTION(element->get_device()->get_name(),
                                                                      pgmio_config_scheme_name(scheme)));
}

// Encrypts the working deque of one element by its family.  False (after the encryption
// message) when the family has no mode or the cipher failed.
bool encrypt_element(PGMIO_F2P& f2p, PGM_CHAIN_ELEMENT* element, std::deque<PGMIO_BIT_VECTOR*>& working,
                     std::size_t chain_size, PGMIO_CONFIG_SCHEME scheme, PGMIO_CCF* ccf)
{
    const int family = user_family(element);
    if (family == 44)
    {
        element->set_external_encryption(true);
        if (!f2p.encrypt_with_external_tool("tcrypt", element, working, 0, ccf) || working.empty())
            return false;  // the tool's failure is posted by the tool's runner
        return true;
    }
    int mode = 0;
    unsigned char* iv = nullptr;
    if (pgmio_f2p_in_set(family, {6, 7, 45, 49, 50, 54, 55}))
        mode = 1;
    else if (family == 53)
        mode = 2;
    else if (family == 61)
        mode = 4;
    else if (pgmio_f2p_in_set(family, {8, 9, 18, 51}))
        mode = 3;
    else
    {
        post_no_encryption(element, scheme);
        return false;
    }
    if (mode == 3 && element->get_device()->get_fbgen_flow())
    {
        // The generator's option block carries the element's IV as it is (its AES counter
        // field, written with the block); there is no option register to mix into it.
        iv = f2p.get_iv(element, nullptr);
    }
    else if (mode == 3 && !(element->get_cvp_pcie_enabled_flag() && chain_size == 1))
    {
        if (element->import_iv() && element->get_imported_swizzled_iv() != nullptr)
        {
            pgmio_debug_print("Read swizzled IV for PR encryption\n");
            iv = element->get_imported_swizzled_iv();
        }
        else
        {
            if (working.empty())
            {
                post_no_encryption(element, scheme);
                return false;
            }
            f2p.make_option_frame(working.front(), element, 0xFFFFFFFFu, false, false, false, true);
            iv = f2p.get_iv(element, working.front());
        }
    }
    else
        iv = f2p.get_iv(element, nullptr);

    const unsigned n_key_bits = element->get_n_key_bits();
    const unsigned char* key = element->get_key(PGM_AES_KEY_TYPE(0));
    std::vector<unsigned char> key_copy(key != nullptr ? (n_key_bits + 7) / 8 : 0);
    if (key != nullptr)
        std::memcpy(key_copy.data(), key, key_copy.size());
    PGMIO_F2P::encrypt(PGMIO_AES_MODE(mode), key_copy.empty() ? nullptr : key_copy.data(), n_key_bits, iv,
                       element->get_n_iv_bits(), working, element->get_device()->get_fbgen_flow());
    if (!key_copy.empty())
        explicit_bzero(key_copy.data(), key_copy.size());
    if (working.empty())
    {
        post_no_encryption(element, scheme);
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One element
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::create_bitstream(PGM_CHAIN_ELEMENT* element, std::vector<std::string>* report, PGMIO_CCF* ccf)
{
    if (element == nullptr || element->get_bitfield() == nullptr)
        PGMIO_INTERNAL_ERROR("bitfield != NULL");
    if (element->get_bv_list() == nullptr)
        PGMIO_INTERNAL_ERROR("bit_vector_list != NULL");
    element->clear_bv_list();
    element->set_bitstream_mode(m_pgm_mode);
    m_image_refused = false;

    if (m_stand_in)
    {
        PGMIO_F2P_ENGINE* engine = pgmio_f2p_engine();
        PGMIO_ASSERT(engine != nullptr);
        engine->create_bitstream(m_device, m_part_name, m_create_pgm_bitstream, m_pgm_mode, element);
    }
    else if (m_fbgen_flow)
    {
        std::unique_ptr<PGMIO_FBGEN_PROXY> proxy(new PGMIO_FBGEN_PROXY(element));
        proxy->create_bit_access();
        set_programmer_bits_in_fbgen(proxy.get(), element, ccf);
        if (ccf != nullptr && ccf->get_file_options() != nullptr && ccf->get_file_options()->create_ppb_file())
            element->set_skip_eram_if_necessary(false);
        proxy->create_bitstream();
        for (PGMIO_BIT_VECTOR* frame : *element->get_bv_list())
            if (frame != nullptr && frame->get_fbgen_block_type() == 33)
            {
                make_fbgen_sof_option_frame(frame, element);
                update_ed_clk_div_option(frame, element);
                break;
            }
    }
    else if (m_pgm_mode == PGMIO_CONFIG_SCHEME(6))
        create_fpp_bitstream(element, report);
    else
        create_serial_bitstream(element, report);

    if (cfg_is_on("debug_pgm_f2p_output_cb_files", false))
    {
        pgmio_post_message(msg_IPGMIO_GENERATE_CB_EMULATOR_FILES());
        generate_cb_emulator_files(element);
    }
}

// ---------------------------------------------------------------------------------------------
// The chain form
// ---------------------------------------------------------------------------------------------

namespace
{
// What the steps of one chain's bitstream share: the chain and its output deque, the call's
// switches, the configuration device of a POF, the JM sync rule, and the element in progress with
// its converter and the path its frames take.
struct CHAIN_ASSEMBLY
{
    CHAIN_ASSEMBLY(const std::vector<PGM_CHAIN_ELEMENT*>* c, std::deque<PGMIO_BIT_VECTOR*>& l, bool jtag,
                   bool pgm_bitstream, PGMIO_CONFIG_SCHEME s, PGMIO_CCF* setup)
        : chain(c), list(l), jtag_mode(jtag), create_pgm_bitstream(pgm_bitstream), scheme(s), ccf(setup),
          mode(static_cast<int>(s)),
          force_remote_update(setup != nullptr && (setup->is_base_remote_update() || setup->is_apnd_remote_update())),
          override_pad(post_chain_override()), n(c->size())
    {
    }

    void find_config_device();
    void chain_compression_mode() const;
    void find_jm_sync();
    bool add_element(std::size_t k);
    bool element_frames();
    void overwrite_jm_sync() const;
    void plain_path();
    bool per_device_path();
    void update_count();

    const std::vector<PGM_CHAIN_ELEMENT*>* chain;
    std::deque<PGMIO_BIT_VECTOR*>& list;
    const bool jtag_mode;
    const bool create_pgm_bitstream;
    const PGMIO_CONFIG_SCHEME scheme;
    PGMIO_CCF* ccf;
    const int mode;
    const bool force_remote_update;
    const int override_pad;
    const std::size_t n;
    const ZUR_UROICE* config_device = nullptr;
    bool pof = false;
    bool old_config_device = false;
    bool jm_sync = false;

    // The element in progress.
    PGM_CHAIN_ELEMENT* element = nullptr;
    PGMIO_BITFIELD* image = nullptr;
    std::unique_ptr<PGMIO_F2P> f2p;
    std::deque<PGMIO_BIT_VECTOR*>* frames = nullptr;
    bool is_first = false;
    bool is_last = false;
    bool advanced = false;
    int family = 0;
    bool prevent = false;
    bool reused = true;
    bool wants_cmp = false;
    bool per_device = false;
};

// Step: the configuration device of a POF.
void CHAIN_ASSEMBLY::find_config_device()
{
    pof = ccf != nullptr && ccf->get_file_options() != nullptr && ccf->get_file_options()->create_pof_file();
    if (pof)
        config_device = ZUR_UROICE_INDEX::lookup_device(ccf->get_file_options()->get_configuration_eprom());
    old_config_device =
        config_device != nullptr &&
        (static_cast<int>(config_device->get_family_type()) == 21 || static_cast<int>(config_device->get_family_type()) == 22);
}

// Step: the compression mode of the chain: true only when every element qualifies.
void CHAIN_ASSEMBLY::chain_compression_mode() const
{
    PGMIO_F2P::m_adv_dynamic_cmp = false;
    PGMIO_F2P::m_turn_off_nibble_cmp = false;
    if (ccf != nullptr && pgmio_f2p_in_set(mode, {0, 6, 10, 11, 12}))
    {
        bool first = true;
        for (auto it = chain->rbegin(); it != chain->rend(); ++it)
        {
            const PGM_CHAIN_ELEMENT* element = *it;
            const bool qualifies = element->get_bitfield() != nullptr && !element->is_rbf() && pof &&
                                   config_device != nullptr && static_cast<int>(config_device->get_family_type()) == 34 &&
                                   !element->encrypt_bitstream() && ccf->get_dynamic_cmp();
            if (!qualifies)
            {
                PGMIO_F2P::m_adv_dynamic_cmp = false;
                PGMIO_F2P::m_turn_off_nibble_cmp = false;
                break;
            }
            PGMIO_F2P::m_adv_dynamic_cmp = first || PGMIO_F2P::m_adv_dynamic_cmp;
            PGMIO_F2P::m_turn_off_nibble_cmp = mode != 0;
            first = false;
        }
    }
}

// Step: the JM sync rule, a family-44 element followed later in the chain by another family.
void CHAIN_ASSEMBLY::find_jm_sync()
{
    for (std::size_t i = 0; i < chain->size() && !jm_sync; ++i)
        if (user_family((*chain)[i]) == 44)
            for (std::size_t j = i + 1; j < chain->size(); ++j)
                if (user_family((*chain)[j]) != 44)
                {
                    jm_sync = true;
                    break;
                }
}

// Step: the element's converter and frames, rebuilt unless they can be reused; false after
// posting why the element cannot be converted.
bool CHAIN_ASSEMBLY::element_frames()
{
    element->set_allow_confdone_ignore(!(pgmio_f2p_in_set(mode, {7, 8, 13}) && is_first && n > 1));

    // A device whose constant sets the installation lacks cannot be converted.
    if (!pgmio_f2p_can_convert(element->get_device()))
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(element->get_device()->get_name()));
        return false;
    }
    f2p.reset(new PGMIO_F2P(element->get_device(), element->get_device()->get_name()));
    f2p->set_force_remote_update_bit(force_remote_update);
    f2p->set_create_pgm_bitstream(create_pgm_bitstream);
    f2p->set_pgm_mode(scheme);
    frames = element->get_bv_list();
    family = user_family(element);
    prevent = element->get_prevent_bitstream_recreation();
    reused = true;
    if (frames != nullptr &&
        (((scheme != element->get_bitstream_mode() || element->compress_bitstream()) && !prevent) || frames->empty() ||
         (element->allow_confdone_ignore() && family == 16) || force_remote_update))
    {
        f2p->create_bitstream(element, nullptr, nullptr);
        reused = false;
    }
    // The element has its image, but no bitstream came of it: unless the converter has
    // said why, the device is not supported for this output (its file is there, so the
    // missing-file message would mislead).
    if (frames == nullptr || frames->empty())
    {
        if (!f2p->image_refused())
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(element->get_device()->get_name()));
        return false;
    }
    return true;
}

// Step: the JM sync rule's overwrite of the element's last frame.
void CHAIN_ASSEMBLY::overwrite_jm_sync() const
{
    PGMIO_BIT_VECTOR* bv = frames->back();
    if (bv->get_bit_size() < 32)
        PGMIO_INTERNAL_ERROR("bv->get_bit_size() >= 32");
    unsigned char* data = bv->get_base_address();
    pgmio_debug_print("Overwrite JM SYNC11 0x%08X (before)\n",
                      unsigned(data[0]) | unsigned(data[1]) << 8 | unsigned(data[2]) << 16 | unsigned(data[3]) << 24);
    std::memset(data, 0xFF, 4);
    pgmio_debug_print("Overwrite JM SYNC11 0x%08X (after)\n", 0xFFFFFFFFu);
}

// Step: the plain path, the element's own frames after the post-chain pad of the last element.
void CHAIN_ASSEMBLY::plain_path()
{
    if (is_last)
    {
        int pad = 0;
        if (old_config_device && pgmio_f2p_in_set(family, {6, 11, 16, 49, 50, 56, 60}))
            pad = pad_bytes_switch("PGMIO_PRE_9_1SP1_ZPD2_PAD_BYTES");
        append_padding(list, apply_override(pad, override_pad), advanced);
    }
    element->copy_reverse_bv_list(list, false, jtag_mode);
}

// Step: the per-device path, the element's frames compressed and encrypted on their own, then
// the post-chain pad; false when either fails.
bool CHAIN_ASSEMBLY::per_device_path()
{
    if (jtag_mode)
        PGMIO_INTERNAL_ERROR("jtag_mode == false");
    std::deque<PGMIO_BIT_VECTOR*> working;
    element->copy_bv_list(working, is_last && old_config_device, false);
    bool ok = true;
    if (wants_cmp)
    {
        if (!pgmio_f2p_can_compress(element->get_device(), false))
        {
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(element->get_device()->get_name()));
            ok = false;
        }
        else
        {
            if (mode == 7 && (pgmio_f2p_in_set(family, {6, 49, 50}) ||
                              (pgmio_f2p_in_set(family, {16, 56}) &&
                               cfg_is_on("PGMIO_ZI_ZII_ADD_ADDITIONAL_ASC_POSTAMBLE", false))))
                working.push_back(new PGMIO_BIT_VECTOR(8, true, PGMIO_POSTAMBLE));
            if (advanced && element->encrypt_bitstream())
            {
                auto* post = new PGMIO_BIT_VECTOR(208, true, PGMIO_POSTAMBLE);
                post->set_fbgen_block_type(39);
                working.push_back(post);
            }
            bool failed = false;
            PGMIO_F2P::compress_bitstream(failed, working, element->get_device(), false, scheme, false);
            element->set_compress_bitstream(!failed);
        }
    }
    if (ok && element->encrypt_bitstream())
        ok = encrypt_element(*f2p, element, working, n, scheme, ccf);
    if (!ok)
    {
        clear_frames(working);
        return false;
    }
    if (is_last)
    {
        int pad = 0;
        if (wants_cmp)
        {
            if (pgmio_f2p_in_set(family, {6, 11, 49, 50, 60}) && mode != 7 && mode != 8)
                pad = 2;
            else if (pgmio_f2p_in_set(family, {16, 56}) && mode != 7 && mode != 8 && !old_config_device)
                pad = 2;
        }
        append_padding(working, apply_override(pad, override_pad), advanced);
    }
    for (auto it = working.rbegin(); it != working.rend(); ++it)
    {
        (*it)->set_advanced_family(advanced);
        list.push_back(*it);
    }
    working.clear();
    return true;
}

// Step: the element's bitstream counts, and the padding frame that ends an old device's stream.
void CHAIN_ASSEMBLY::update_count()
{
    if (mode != 8 && !jtag_mode)
    {
        if (is_first || (per_device && reused))
            f2p->update_bitstream_count(element, list, chain->back(), ccf, false);
        if (old_config_device && is_first && per_device)
            list.push_front(new PGMIO_BIT_VECTOR(16, true, PGMIO_PADDING_FRAME));
    }
}

// Step: one element, the k-th from the end of the chain, appended to the deque; false when the
// chain fails.
bool CHAIN_ASSEMBLY::add_element(std::size_t k)
{
    const std::size_t index = n - 1 - k;
    element = (*chain)[index];
    is_first = index == 0;
    is_last = k == 0;
    image = element->get_bitfield();
    if (image == nullptr || element->get_device() == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(static_cast<int>(k + 1)));
        return false;
    }
    advanced = element->is_advanced_family();
    if (element->is_rbf())
    {
        auto* frame = new PGMIO_BIT_VECTOR(image->get_bit_size(), false, PGMIO_GENERAL_BV_FRAME);
        std::memcpy(frame->get_base_address(), image->get_base_address(), (image->get_bit_size() + 7) / 8);
        frame->set_advanced_family(advanced);
        list.push_back(frame);
        return true;
    }
    const bool built = element_frames();
    if (built && family == 44 && jm_sync)
        overwrite_jm_sync();
    if (built)
    {
        wants_cmp = image->is_on_chip_cmp() && !PGMIO_F2P::m_turn_off_nibble_cmp && !prevent;
        // JTAG configuration shifts the image's own bitstream into the device: a key or an
        // on-chip compression request is for the programming files, not for this stream.
        per_device = !jtag_mode && (element->encrypt_bitstream() || wants_cmp);
    }
    bool ok = built;
    if (ok && per_device)
        ok = per_device_path();
    else if (ok)
        plain_path();
    if (ok)
        update_count();
    f2p.reset();
    return ok;
}
}  // namespace

bool PGMIO_F2P::create_concatenated_bitstream(const std::vector<PGM_CHAIN_ELEMENT*>* chain,
                                              std::deque<PGMIO_BIT_VECTOR*>& list, bool jtag_mode,
                                              bool create_pgm_bitstream, PGMIO_CONFIG_SCHEME scheme, PGMIO_CCF* ccf)
{
    if (chain == nullptr)
        PGMIO_INTERNAL_ERROR("chain != NULL");
    if (!list.empty())
        PGMIO_INTERNAL_ERROR("bit_vector_list.size() == 0");

    CHAIN_ASSEMBLY assembly(chain, list, jtag_mode, create_pgm_bitstream, scheme, ccf);
    assembly.find_config_device();
    assembly.chain_compression_mode();
    assembly.find_jm_sync();

    bool result = true;
    const std::size_t n = chain->size();
    for (std::size_t k = 0; k < n && result; ++k)
        result = assembly.add_element(k);

    if (result && n == 0 && assembly.mode != 8)
        for (int i = 0; i < 3; ++i)
            list.push_back(new PGMIO_BIT_VECTOR(16, false, PGMIO_GENERAL_BV_FRAME));
    if (!result)
        clear_frames(list);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Single-vector forms
// ---------------------------------------------------------------------------------------------

namespace
{

PGMIO_CONCATENATED_BITSTREAM_SOURCE*& concatenated_bitstream_source()
{
    static PGMIO_CONCATENATED_BITSTREAM_SOURCE* source = nullptr;
    return source;
}

PGMIO_BIT_VECTOR* stitch_chain(const std::vector<PGM_CHAIN_ELEMENT*>* chain, bool* return_status, bool jtag_mode,
                               bool create_pgm_bitstream, std::uint32_t n_pad_bits, PGMIO_CONFIG_SCHEME scheme)
{
    if (return_status == nullptr)
        PGMIO_INTERNAL_ERROR("return_status != NULL");
    std::deque<PGMIO_BIT_VECTOR*> frames;
    *return_status =
        PGMIO_F2P::create_concatenated_bitstream(chain, frames, jtag_mode, create_pgm_bitstream, scheme, nullptr);
    if (!*return_status)
        return nullptr;
    if (n_pad_bits != 0)
        frames.push_back(new PGMIO_BIT_VECTOR(n_pad_bits, true, PGMIO_GENERAL_BV_FRAME));
    PGMIO_BIT_VECTOR* stream = PGMIO_BIT_VECTOR::reverse_byte_stitch(frames, false);
    clear_frames(frames);
    return stream;
}

}  // namespace

PGMIO_CONCATENATED_BITSTREAM_SOURCE* pgmio_register_concatenated_bitstream_source(
    PGMIO_CONCATENATED_BITSTREAM_SOURCE* source)
{
    PGMIO_CONCATENATED_BITSTREAM_SOURCE* old = concatenated_bitstream_source();
    concatenated_bitstream_source() = source;
    return old;
}

PGMIO_BIT_VECTOR* PGMIO_F2P::create_concatenated_bitstream(PGM_CHAIN_ELEMENT* element, bool* return_status,
                                                           bool jtag_mode, bool create_pgm_bitstream,
                                                           std::uint32_t n_pad_bits, PGMIO_CONFIG_SCHEME scheme)
{
    if (PGMIO_CONCATENATED_BITSTREAM_SOURCE* source = concatenated_bitstream_source())
        return source->create_concatenated_bitstream(element, return_status, jtag_mode, create_pgm_bitstream,
                                                     n_pad_bits, scheme);
    const std::vector<PGM_CHAIN_ELEMENT*> chain{element};
    return stitch_chain(&chain, return_status, jtag_mode, create_pgm_bitstream, n_pad_bits, scheme);
}

PGMIO_BIT_VECTOR* PGMIO_F2P::create_concatenated_bitstream(const std::vector<PGM_CHAIN_ELEMENT*>* chain,
                                                           bool* return_status, bool jtag_mode,
                                                           bool create_pgm_bitstream, PGMIO_CONFIG_SCHEME scheme)
{
    return stitch_chain(chain, return_status, jtag_mode, create_pgm_bitstream, 0, scheme);
}
