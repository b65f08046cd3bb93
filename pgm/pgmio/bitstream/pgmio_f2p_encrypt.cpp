// Bitstream encryption: the AES step of a device's frames and of a byte buffer, the IVs of the
// converter and the random bits of the pipeline.
//
// Secrets: the key and the IV are handed to the cipher library and nowhere else; no trace or
// message here names their bytes.  The plaintext joined for the cipher is wiped before it is
// released.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "pgm_aes.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_f2p_internal.h"
#include "vessick_internal_error.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string.h>

// Option-register bits carried into the IV: {option, source bit, destination bit}; rows of an
// option are adjacent, every destination lies in the IV's first 64 bits, a row of option 0
// ends the table.
const PGMIO_IV_OPTION_MAP_ROW pgmio_iv_option_map[PGMIO_IV_OPTION_MAP_ROWS + 1] = {
    {170, 0, 5}, {170, 1, 16}, {171, 0, 27}, {171, 1, 38},
    {172, 0, 49}, {172, 1, 60}, {173, 0, 7}, {173, 1, 18},
    {174, 0, 29}, {174, 1, 40}, {175, 0, 51}, {175, 1, 62},
    {176, 0, 9}, {176, 1, 20}, {177, 0, 31}, {177, 1, 42},
    {178, 0, 53}, {178, 1, 0}, {179, 0, 11}, {179, 1, 22},
    {180, 0, 33}, {180, 1, 44}, {181, 0, 55}, {181, 1, 2},
    {182, 0, 13}, {182, 1, 24}, {183, 0, 35}, {183, 1, 46},
    {184, 0, 57}, {184, 1, 4}, {185, 0, 15}, {185, 1, 26},
    {186, 0, 37}, {186, 1, 48}, {187, 0, 59}, {187, 1, 6},
    {188, 0, 17}, {189, 0, 28}, {190, 0, 39}, {191, 0, 50},
    {192, 0, 61}, {193, 0, 8}, {194, 0, 19}, {195, 0, 30},
    {196, 0, 41}, {197, 0, 52}, {198, 0, 63}, {199, 0, 10},
    {0, 0, 0},
};

namespace
{

// Block type at which the fbgen flow starts collecting frames for the cipher; compared with
// get_fbgen_block_type() in the frame-deque form of encrypt().
constexpr std::uint32_t F2P_ENCRYPT_NPCF_BLOCK_CRAM = 37;

// Maps the numeric value of the mode, 1 to 4, to the cipher library's own code. Any other value
// raises an internal error, so a new mode needs a case here before encrypt() can use it.
unsigned aes_mode_code(PGMIO_AES_MODE mode)
{
    switch (static_cast<int>(mode))
    {
    case 1: return PGM_AES_MODE_CTR;
    case 2: return PGM_AES_MODE_CBC;
    case 3: return PGM_AES_MODE_OFB;
    case 4: return PGM_AES_MODE_CFB;
    default: PGMIO_INTERNAL_ERROR("Unsupported AES mode");
    }
}

// Either flag is enough: a frame marked only through its dev_cfg flag counts the same as one
// marked through the plain flag.
bool is_enc_cmp(const PGMIO_BIT_VECTOR* frame)
{
    return frame->is_encrypted_compressed() || frame->is_dev_cfg_encrypted_compressed();
}

bool is_cmp_only(const PGMIO_BIT_VECTOR* frame)
{
    return frame->is_compressed_only() || frame->is_dev_cfg_compressed_only();
}

// Returns a new frame that the caller owns. A copy is needed because the frame-deque encrypt()
// deletes its input frames at the end, while the leading frames live on in the result. Only the
// flags change; the bits do not go through the cipher.
PGMIO_BIT_VECTOR* copy_as_leading_frame(const PGMIO_BIT_VECTOR* frame)
{
    auto* copy = new PGMIO_BIT_VECTOR(*frame);
    copy->set_dev_cfg_encrypted_compressed(true);
    copy->set_dev_cfg_encrypted_only(true);
    return copy;
}

// Every pointer in the deque must be owned by it and appear once. Clearing afterwards leaves no
// dangling pointers, so the deque can be refilled or deleted again.
void f2p_encrypt_delete_frames(std::deque<PGMIO_BIT_VECTOR*>& frames)
{
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
    frames.clear();
}

// A fresh IV buffer of the element's IV size, holding n bytes of `source`.
unsigned char* fresh_iv(unsigned char*& m_iv, std::uint32_t& m_iv_bytes, const unsigned char* source,
                        std::uint32_t n_iv_bits)
{
    // The old buffer goes first, so pointers returned by earlier get_iv() or get_iv_for_pr() calls
    // become invalid, and `source` must not point into it. Resetting both members before the
    // allocation keeps them consistent if new throws.
    delete[] m_iv;
    m_iv = nullptr;
    m_iv_bytes = 0;
    // Rounds up to whole bytes: 96 bits give 12 bytes, 100 bits give 13.
    const std::uint32_t n_bytes = (n_iv_bits + 7) / 8;
    // At least one byte is allocated, so a zero-size IV still yields a valid pointer. The buffer
    // starts zeroed, which is what remains when `source` is null.
    m_iv = new unsigned char[n_bytes == 0 ? 1 : n_bytes]();
    if (m_iv == nullptr)
        PGMIO_INTERNAL_ERROR("m_iv");
    m_iv_bytes = n_bytes;
    if (source != nullptr && n_bytes > 0)
        std::memcpy(m_iv, source, n_bytes);
    return m_iv;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffer form
// ---------------------------------------------------------------------------------------------

bool PGMIO_F2P::encrypt(PGMIO_AES_MODE mode, unsigned char* key_ptr, unsigned key_bits, unsigned char* iv_ptr,
                        unsigned iv_bits, unsigned char* src_ptr, unsigned src_bits, unsigned char** dst_ptr,
                        unsigned& out_len)
{
    if (src_ptr == NULL)
        PGMIO_INTERNAL_ERROR("src_ptr != NULL");
    if (dst_ptr == NULL)
        PGMIO_INTERNAL_ERROR("dst_ptr != NULL");
    if (key_ptr == NULL)
        PGMIO_INTERNAL_ERROR("key_ptr != NULL");
    if (iv_ptr == NULL)
        PGMIO_INTERNAL_ERROR("iv_ptr != NULL");
    // Sized in 64 bits: a source near 2^32 bits must not wrap to a small buffer.
    const std::uint64_t n_bytes = (std::uint64_t(src_bits) + 127) / 128 * 16 + 256;
    // The mode is checked before the buffer is allocated, so an unsupported mode leaves nothing to
    // free. For the size above, 129 source bits round up to two 16-byte blocks, and 256 spare
    // bytes make 288.
    const unsigned code = aes_mode_code(mode);
    auto* buffer = new unsigned char[n_bytes]();
    PGM_AES_ERROR_CODE status;
    {
        PGM_AES aes;
        status = aes.do_something(src_ptr, buffer, src_bits, &out_len, key_ptr, key_bits, iv_ptr, iv_bits, code);
    }
    if (status != PGM_AES_SUCCESS)
    {
        // On failure the output buffer is released here and the caller gets null, so it has
        // nothing to free.
        delete[] buffer;
        *dst_ptr = NULL;
        return false;
    }
    *dst_ptr = buffer;
    // On success the caller owns the buffer and must release it with delete[]; out_len is whatever
    // length the cipher reported.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Frame-deque form
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::encrypt(PGMIO_AES_MODE mode, unsigned char* key_ptr, unsigned key_bits, unsigned char* iv_ptr,
                        unsigned iv_bits, std::deque<PGMIO_BIT_VECTOR*>& frames, bool fbgen_flow)
{
    if (key_ptr == NULL)
        PGMIO_INTERNAL_ERROR("key_ptr != NULL");

    // Both flags latch: once one frame has the property, every later frame must have it too, or an
    // internal error is raised. A run may start midway but may not stop. cmp_is_enabled is used
    // again below for the trailer and the result's flags.
    bool enc_cmp_is_enabled = false;
    bool cmp_is_enabled = false;
    for (const PGMIO_BIT_VECTOR* frame : frames)
    {
        if (is_enc_cmp(frame))
            enc_cmp_is_enabled = true;
        else if (enc_cmp_is_enabled)
            PGMIO_INTERNAL_ERROR("!enc_cmp_is_enabled");
        if (is_cmp_only(frame))
            cmp_is_enabled = true;
        else if (cmp_is_enabled)
            PGMIO_INTERNAL_ERROR("!cmp_is_enabled");
    }

    std::deque<PGMIO_BIT_VECTOR*> encrypted_list;  // owned
    std::deque<PGMIO_BIT_VECTOR*> temp_list;       // frames of `frames`, then the owned trailer
    if (fbgen_flow)
    {
        // Here the split is by position: the first CRAM block and everything after it goes to the
        // cipher, whatever the later block types are, and everything before it is copied in clear.
        bool in_data = false;
        for (PGMIO_BIT_VECTOR* frame : frames)
        {
            if (frame->get_fbgen_block_type() == F2P_ENCRYPT_NPCF_BLOCK_CRAM)
                in_data = true;
            if (in_data)
                temp_list.push_back(frame);
            else
                encrypted_list.push_back(copy_as_leading_frame(frame));
        }
    }
    else
    {
        for (PGMIO_BIT_VECTOR* frame : frames)
        {
            // Here the split is by type, not position: an option or CFF frame that follows a core
            // frame still ends up ahead of the encrypted data.
            const PGMIO_BIT_VECTOR_TYPE type = frame->get_type();
            if (type == PGMIO_OPTION_FRAME || type == PGMIO_CFF_FRAME)
                encrypted_list.push_back(copy_as_leading_frame(frame));
            else if ((type == PGMIO_POSTAMBLE) || (type == PGMIO_CORE_FRAME) || (type == PGMIO_CORE_W4_FRAME))
                temp_list.push_back(frame);
            else
            {
                // The copies made so far have no other owner, so they are freed before the error
                // is raised.
                f2p_encrypt_delete_frames(encrypted_list);
                PGMIO_INTERNAL_ERROR(
                    "(type == PGMIO_POSTAMBLE) || (type == PGMIO_CORE_FRAME) || (type == PGMIO_CORE_W4_FRAME)");
            }
        }
    }
    if (!(temp_list.size() > 0))
    {
        f2p_encrypt_delete_frames(encrypted_list);
        PGMIO_INTERNAL_ERROR("temp_list.size() > 0");
    }
    if (!(encrypted_list.size() > 0))
        PGMIO_INTERNAL_ERROR("encrypted_list.size() > 0");

    // Mode 3 is OFB in aes_mode_code(). It gets a 256-bit trailer for uncompressed data and none
    // for compressed data; the other modes get 136 bits either way.
    const int mode_value = static_cast<int>(mode);
    std::unique_ptr<PGMIO_BIT_VECTOR> trailer;
    if (mode_value == 3 && !cmp_is_enabled)
        trailer = std::make_unique<PGMIO_BIT_VECTOR>(256, true, PGMIO_POSTAMBLE);
    else if (mode_value != 3)
        trailer = std::make_unique<PGMIO_BIT_VECTOR>(136, true, PGMIO_POSTAMBLE);
    if (trailer)
        temp_list.push_back(trailer.get());

    // The frames and the trailer are joined into one buffer so that the cipher runs over them as a
    // single stream with one IV.
    std::unique_ptr<PGMIO_BIT_VECTOR> stitched(PGMIO_BIT_VECTOR::byte_stitch(temp_list, false));
    const std::uint32_t n_bits = stitched->get_bit_size();
    // Must be read before the input frames are deleted below. A non-empty temp_list implies that
    // `frames` is non-empty, so back() is valid.
    const std::uint32_t last_padding = frames.back()->get_padding();
    unsigned char* cipher = nullptr;
    unsigned out_len = 0;
    const bool ok = encrypt(mode, key_ptr, key_bits, iv_ptr, iv_bits, stitched->get_base_address(),
                            n_bits - last_padding, &cipher, out_len);
    // Runs before `ok` is looked at, so the joined plaintext is wiped on failure too. Unlike
    // memset, explicit_bzero is not dropped as a dead store ahead of the release.
    explicit_bzero(stitched->get_base_address(), (std::size_t(n_bits) + 7) / 8);
    stitched.reset();
    // temp_list only borrows its pointers, so it is emptied before the trailer and the input
    // frames it refers to are destroyed.
    temp_list.clear();
    trailer.reset();

    if (ok)
    {
        // One core frame replaces all the frames that were joined, trailer included, so its size
        // is n_bits. The padding count is carried over from the last input frame.
        auto* encrypted = new PGMIO_BIT_VECTOR(n_bits, false, PGMIO_CORE_FRAME);
        std::memcpy(encrypted->get_base_address(), cipher, (std::size_t(n_bits) + 7) / 8);
        delete[] cipher;
        encrypted->set_padding(last_padding);
        encrypted->set_encrypted_compressed(true);
        encrypted->set_dev_cfg_encrypted_compressed(true);
        encrypted->set_encrypted_only(true);
        encrypted->set_dev_cfg_encrypted_only(true);
        encrypted->set_compressed_only(cmp_is_enabled);
        encrypted->set_dev_cfg_compressed_only(cmp_is_enabled);
        encrypted_list.push_back(encrypted);
    }
    else
    {
        // With the list emptied here, a cipher failure leaves the caller with an empty deque, the
        // only sign of it since this form returns nothing.
        f2p_encrypt_delete_frames(encrypted_list);
    }
    // The input frames are destroyed on both outcomes, so callers must not keep pointers to them.
    // The deque then takes ownership of the new list.
    f2p_encrypt_delete_frames(frames);
    frames = std::move(encrypted_list);
}

// ---------------------------------------------------------------------------------------------
// IVs
// ---------------------------------------------------------------------------------------------

unsigned char* PGMIO_F2P::get_iv(PGM_CHAIN_ELEMENT* element, PGMIO_BIT_VECTOR* option_register_bit_vector)
{
    // Loads the element's IV into m_iv, then, if an option register is given, overwrites selected
    // bits with option bits. The returned buffer belongs to this object and lasts until the next
    // IV call.
    if (element == NULL)
        PGMIO_INTERNAL_ERROR("element");
    fresh_iv(m_iv, m_iv_bytes, element->get_iv(), element->get_n_iv_bits());
    if (option_register_bit_vector == NULL)
        return m_iv;
    if (!(option_register_bit_vector->get_type() == PGMIO_OPTION_FRAME))
        PGMIO_INTERNAL_ERROR("option_register_bit_vector->get_type() == PGMIO_OPTION_FRAME");

    std::unique_ptr<unsigned char[]> option_data;
    std::uint32_t option_bits = 0;
    std::uint32_t current_option = 0;
    for (const PGMIO_IV_OPTION_MAP_ROW* row = pgmio_iv_option_map; row->option != 0; ++row)
    {
        // Option data is fetched once per run of rows with the same option: rows {170, 0, 5} and
        // {170, 1, 16} share one fetch, and 171 starts another.
        if (!option_data || row->option != current_option)
        {
            current_option = row->option;
            option_data.reset(get_option_data(option_register_bit_vector, PGMIO_PCF_OPTIONS_ENUM(row->option),
                                              m_cb_data_width, &option_bits));
            if (!option_data)
                PGMIO_INTERNAL_ERROR("option_data");
        }
        // A source bit past the option's bits reads as 0.
        const bool one = row->src_bit < option_bits && ((option_data[row->src_bit / 8] >> (row->src_bit % 8)) & 1u);
        // The table's highest destination is bit 63, in byte 7, so the IV must have at least 8
        // bytes.
        PGMIO_ASSERT(row->dst_bit / 8 < m_iv_bytes);
        unsigned char& byte = m_iv[row->dst_bit / 8];
        const unsigned char mask = static_cast<unsigned char>(1u << (row->dst_bit % 8));
        // The IV bit is replaced, not combined: a 0 option bit clears it. Row {171, 1, 38} writes
        // byte 4 with mask 0x40.
        byte = static_cast<unsigned char>(one ? (byte | mask) : (byte & ~mask));
    }
    element->set_swizzled_iv(m_iv);
    return m_iv;
}

unsigned char* PGMIO_F2P::get_iv_for_pr(PGM_CHAIN_ELEMENT* element)
{
    if (element == NULL)
        PGMIO_INTERNAL_ERROR("element");
    if (!element->import_iv())
        PGMIO_INTERNAL_ERROR("element->import_iv()");
    // The imported IV is taken as it is; unlike get_iv(), no option bits are written into it.
    return fresh_iv(m_iv, m_iv_bytes, element->get_imported_swizzled_iv(), element->get_n_iv_bits());
}

// ---------------------------------------------------------------------------------------------
// Random bits
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::gen_random_data(unsigned char* data, unsigned long n_bits)
{
    if (data == NULL)
        PGMIO_INTERNAL_ERROR("data");
    const std::size_t n_bytes = (std::size_t(n_bits) + 7) / 8;
    // When both settings below are on, these zeros are the whole result, which makes the output
    // repeatable.
    std::memset(data, 0, n_bytes);
    if (cfg_is_on("PGMIO_REGTEST", false) && cfg_is_on("PGMIO_FIXED_F2P_RAND_DATA", false))
        return;
    // The system's cryptographic source: these bits seed IV segments.
    std::size_t filled = 0;
    while (filled < n_bytes)
    {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from `filled` and retries on EINTR.
        const ssize_t got = getrandom(data + filled, n_bytes - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            PGMIO_INTERNAL_ERROR("getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    // Clears the unused high bits of the last byte: 12 bits take 2 bytes, and mask 0x0F keeps the
    // low four of the second. With n_bits 0 the test fails, so data[n_bytes - 1] is not touched.
    if (n_bits % 8 != 0)
        data[n_bytes - 1] = static_cast<unsigned char>(data[n_bytes - 1] & ((1u << (n_bits % 8)) - 1));
}
