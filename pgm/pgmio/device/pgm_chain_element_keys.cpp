// The chain element's encryption material: key views, the IV, the bitstream switches kept in
// the image and the EKP key words of an on-chip-flash image.
//
// Key bytes live only in private mappings (zeroed, locked in memory, kept out of core dumps and
// child processes) and are wiped over the whole view before release.  No key byte is ever
// written to a message, a trace or a log, and text made from a key is reserved at its full size
// first so that it is never reallocated with key digits left behind in freed memory.
#include "pgm_chain_element.h"

#include "cfg.h"
#include "memoryapi.h"
#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "windows.h"
#include "zur_uroice.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string.h>
#include <sys/random.h>

namespace
{
// These numbers are compared with the device's user family type, which family_of casts to int, so
// each has to keep the value that type uses. init_key turns them into key and IV sizes; other
// methods test single families.
constexpr int FAMILY_JEBROIIGZ = 7;
constexpr int FAMILY_JEBROV = 8;
constexpr int FAMILY_JEBROVGZ = 9;
constexpr int FAMILY_ZENNOCKV = 18;
constexpr int FAMILY_JOSTLEMAR = 44;
constexpr int FAMILY_MARBECK = 45;
constexpr int FAMILY_WOLMERKV = 51;
constexpr int FAMILY_SOLLAN = 53;
constexpr int FAMILY_GGX = 54;
constexpr int FAMILY_GORSE = 55;
constexpr int FAMILY_QUILLSTOKE = 61;

// A null device gives 0, which equals none of the constants above, so an element without a device
// simply fails the family tests.
int family_of(const ZUR_UROICE* device)
{
    return device != nullptr ? static_cast<int>(device->get_user_family_type()) : 0;
}

// Turns a key type into an index for m_keys and m_key_mappings. Slots 0 and 1 hold the keys and
// slots 2 and 3 their confirmation entries, as check_confirm_key pairs k with k + 2. Other values
// are an internal error before they can index the arrays.
unsigned slot_of(PGM_AES_KEY_TYPE type)
{
    const int k = static_cast<int>(type);
    if (k < 0 || k > 3)
        PGMIO_INTERNAL_ERROR("bad key type value");
    return static_cast<unsigned>(k);
}

// Both letter cases are accepted; -1 marks a character that is no hex digit, which set_key_char
// reports as false.
int hex_value(unsigned char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Stores the least significant byte first whatever the host's byte order: 0x12345678 becomes 78 56
// 34 12.
void put_le32(unsigned char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Two random 32-bit words from the system's random source.
void random_words(std::uint32_t& low, std::uint32_t& high)
{
    unsigned char bytes[8];
    std::size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked for, so the loop
    // requests the remainder until all eight are there. A result of zero counts as failure, since
    // the loop would otherwise make no progress.
    while (got < sizeof bytes)
    {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            PGMIO_INTERNAL_ERROR("getrandom");
        got += static_cast<std::size_t>(n);
    }
    low = pgmio_le32(bytes);
    high = pgmio_le32(bytes + 4);
    explicit_bzero(bytes, sizeof bytes);
}

// Null selects random_words. The pointer is shared by all elements and is read again for each draw
// in initialize_iv.
PGMIO_IV_RANDOM_SOURCE g_random_source = nullptr;

// Looks at the first eight bytes only, so iv must have at least that many; the frame size word of
// a 128-bit IV does not count.
bool degenerate(const unsigned char* iv)
{
    bool zeros = true;
    bool ones = true;
    for (int i = 0; i < 8; ++i)
    {
        zeros = zeros && iv[i] == 0x00;
        ones = ones && iv[i] == 0xFF;
    }
    return zeros || ones;
}

// Bit p of the image's option register; bits past the register read as clear.
bool option_bit(const PGMIO_BITFIELD& image, std::uint32_t p)
{
    const unsigned char* reg = image.get_option_reg_base_address();
    // The size is rounded up to whole bytes and is at least 4: a 33-bit register counts as 5
    // bytes, a 10-bit one as 4. Bit 13 is then bit 5 of byte 1.
    const std::uint32_t bytes = std::max<std::uint32_t>(4, (image.get_option_reg_bit_size() + 7) / 8);
    if (reg == nullptr || p / 8 >= bytes)
        return false;
    return ((reg[p / 8] >> (p % 8)) & 1) != 0;
}
}  // namespace

// The previous source is returned so that the caller can put it back later; registering null goes
// back to random_words.
PGMIO_IV_RANDOM_SOURCE pgmio_register_iv_random_source(PGMIO_IV_RANDOM_SOURCE source)
{
    PGMIO_IV_RANDOM_SOURCE old = g_random_source;
    g_random_source = source;
    return old;
}

// ---- Key slots

bool PGM_CHAIN_ELEMENT::init_key(PGM_AES_KEY_TYPE type)
{
    // Picks the sizes for the family, then gives the slot a fresh zeroed view. The sizes belong to
    // the element, not to the slot, and are stored even if the mapping then fails. On false the
    // slot is empty.
    const unsigned k = slot_of(type);
    const int family = family_of(m_device);
    // This test comes first, so these families keep a 64-bit IV even with m_hps_data_encryption
    // set. The flag does override the branches further down: FAMILY_QUILLSTOKE with it set gets a
    // 128-bit IV and a 256-bit key.
    if (family == FAMILY_JEBROIIGZ || family == FAMILY_MARBECK || family == FAMILY_SOLLAN || family == FAMILY_GGX ||
        family == FAMILY_GORSE)
    {
        m_n_keys = 2;
        m_n_iv_bits = 64;
        m_n_key_bits = 256;
    }
    else if (m_hps_data_encryption || family == FAMILY_JEBROV || family == FAMILY_JEBROVGZ ||
             family == FAMILY_ZENNOCKV || family == FAMILY_JOSTLEMAR || family == FAMILY_WOLMERKV)
    {
        m_n_keys = 1;
        m_n_iv_bits = 128;
        m_n_key_bits = 256;
    }
    else if (family == FAMILY_QUILLSTOKE)
    {
        m_n_keys = 1;
        m_n_iv_bits = 64;
        m_n_key_bits = 128;
    }
    else
    {
        m_n_keys = 2;
        m_n_iv_bits = 64;
        m_n_key_bits = 128;
    }
    // The old view has to be wiped and released before its pointers are overwritten, or its key
    // bytes would stay mapped with nothing left to reach them.
    if (m_key_mappings[k] != nullptr)
        delete_key(type);
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, PGMIO_KEY_VIEW_BYTES, nullptr);
    if (mapping == nullptr)
        return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (view == nullptr)
    {
        // The slot takes the handle only together with a view, because delete_key treats a mapping
        // without a view as an internal error.
        CloseHandle(mapping);
        return false;
    }
    m_key_mappings[k] = mapping;
    m_keys[k] = static_cast<unsigned char*>(view);
    // set_key_char merges digits with OR and check_confirm_key compares bytes past a short key, so
    // both rely on a view that starts as zeros.
    explicit_bzero(m_keys[k], PGMIO_KEY_VIEW_BYTES);
    return true;
}

// Empties a slot; calling it on an empty one changes nothing. The wipe uses the view size rather
// than m_n_key_bits, because init_key has already stored the new sizes when it calls this and they
// need not describe the old key.
void PGM_CHAIN_ELEMENT::delete_key(PGM_AES_KEY_TYPE type)
{
    const unsigned k = slot_of(type);
    if (m_key_mappings[k] != nullptr)
    {
        if (m_keys[k] == nullptr)
            PGMIO_INTERNAL_ERROR("bad handle");
        explicit_bzero(m_keys[k], PGMIO_KEY_VIEW_BYTES);
        FlushViewOfFile(m_keys[k], PGMIO_KEY_VIEW_BYTES);
        UnmapViewOfFile(m_keys[k]);
        CloseHandle(m_key_mappings[k]);
    }
    m_key_mappings[k] = nullptr;
    m_keys[k] = nullptr;
}

// Null means that the slot holds no key. The pointer stays the element's own and is invalid after
// delete_key or init_key for the same type.
const unsigned char* PGM_CHAIN_ELEMENT::get_key(PGM_AES_KEY_TYPE type) const
{
    return m_keys[slot_of(type)];
}

// Stores one hex digit, counted from 1 at the most significant end, and creates the slot if
// needed. With a 256-bit key, digit 1 fills the high half of byte 31, digit 2 its low half and
// digit 64 the low half of byte 0. Digits are merged with OR, so a second pass over the same slot
// mixes old and new digits (1 then 2 gives 3); init_key or delete_key must come between.
bool PGM_CHAIN_ELEMENT::set_key_char(PGM_AES_KEY_TYPE type, unsigned index, unsigned char ch)
{
    const unsigned k = slot_of(type);
    if (index == 0)
        PGMIO_INTERNAL_ERROR("index > 0");
    if (index > 64)
        return true;
    if (m_key_mappings[k] == nullptr && !init_key(type))
        return false;
    if (m_keys[k] == nullptr)
        return true;
    // m_n_key_bits is read only after the slot exists, because init_key is what sets it. With a
    // 128-bit key, digits 33 and up are accepted and ignored.
    const unsigned n_bytes = m_n_key_bits / 8;
    // A digit past the key would address bytes before the view.
    if (index > 2 * n_bytes)
        return true;
    const int value = hex_value(ch);
    if (value < 0)
        return false;
    unsigned char& byte = m_keys[k][n_bytes - (index - 1) / 2 - 1];
    byte = static_cast<unsigned char>(byte | ((index % 2 == 1) ? (value << 4) : value));
    return true;
}

// Confirmation slots are refused with false, while a missing key returns true and leaves text
// untouched. With most_significant_first the bytes are read from the last one down, which undoes
// the order of set_key_char: digits entered as A1 come back first, as a1.
bool PGM_CHAIN_ELEMENT::get_key_string(PGM_AES_KEY_TYPE type, std::string& text, bool most_significant_first) const
{
    const int k = static_cast<int>(type);
    if (k != 0 && k != 1)
        return false;
    const unsigned char* key = m_keys[k];
    if (key == nullptr)
        return true;
    static const char digits[] = "0123456789abcdef";
    const unsigned n_bytes = m_n_key_bits / 8;
    // The string may still hold digits of an earlier key, and reserve may move it to another
    // buffer, so the old characters are wiped first.
    explicit_bzero(text.data(), text.size());
    text.clear();
    text.reserve(2 * n_bytes);
    for (unsigned i = 0; i < n_bytes; ++i)
    {
        const unsigned char b = key[most_significant_first ? n_bytes - 1 - i : i];
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0x0F]);
    }
    return true;
}

// Compares 32 bytes whatever the key size. For a 128-bit key set digit by digit the upper 16 bytes
// are zero in both views, so they cannot cause a mismatch. A missing key or confirmation counts as
// not confirmed.
bool PGM_CHAIN_ELEMENT::check_confirm_key(PGM_AES_KEY_TYPE type) const
{
    const unsigned k = slot_of(type);
    if (k > 1)
        PGMIO_INTERNAL_ERROR("bad key type value");
    const unsigned char* key = m_keys[k];
    const unsigned char* confirm = m_keys[k + 2];
    if (key == nullptr || confirm == nullptr)
        return false;
    return std::memcmp(key, confirm, 32) == 0;
}

// Replaces whatever the slot held. The caller's buffer must hold a full key of the size that
// init_key picks for this device, 16 or 32 bytes, which is why the length is read after that call.
void PGM_CHAIN_ELEMENT::set_key_for_pr(const unsigned char* key, PGM_AES_KEY_TYPE type)
{
    const unsigned k = slot_of(type);
    if (key == nullptr)
        PGMIO_INTERNAL_ERROR("key != NULL");
    const bool status = init_key(type);
    if (!status)
        PGMIO_INTERNAL_ERROR("status");
    std::memcpy(m_keys[k], key, m_n_key_bits / 8);
}

// Confirmation slots do not count: encryption is on as soon as slot 0 or 1 has a view.
bool PGM_CHAIN_ELEMENT::encrypt_bitstream() const
{
    return m_keys[0] != nullptr || m_keys[1] != nullptr;
}

// ---- IV

void PGM_CHAIN_ELEMENT::initialize_iv()
{
    // The length comes from init_key, so keys have to be set before the IV is made. The new buffer
    // starts as zeros and stays so without a key, without a device or for FAMILY_JOSTLEMAR. At
    // least one byte is allocated even for a length of zero.
    delete[] m_iv;
    const std::uint32_t n_bytes = m_n_iv_bits / 8;
    m_iv = new unsigned char[std::max<std::uint32_t>(n_bytes, 1)]();
    if (!encrypt_bitstream() || m_device == nullptr || family_of(m_device) == FAMILY_JOSTLEMAR)
        return;
    if (n_bytes < 8)
        PGMIO_INTERNAL_ERROR("m_n_iv_bits >= 64");

    // Each setting is one 16-bit half of a word: 0x1234 for the low half and 0x5678 for the high
    // half give 0x56781234. A single setting other than -1 is enough to switch from drawn to fixed
    // words.
    bool fixed = false;
    std::uint32_t fixed_low = 0;
    std::uint32_t fixed_high = 0;
    if (cfg_is_on("PGMIO_REGTEST", false))
    {
        const int ldwlw = cfg_get_int_value("PGMIO_FIXED_LDWLW_ICV", -1);
        const int ldwhw = cfg_get_int_value("PGMIO_FIXED_LDWHW_ICV", -1);
        const int hdwlw = cfg_get_int_value("PGMIO_FIXED_HDWLW_ICV", -1);
        const int hdwhw = cfg_get_int_value("PGMIO_FIXED_HDWHW_ICV", -1);
        if (ldwlw != -1 || ldwhw != -1 || hdwlw != -1 || hdwhw != -1)
        {
            fixed = true;
            fixed_low = static_cast<std::uint32_t>(ldwlw) | (static_cast<std::uint32_t>(ldwhw) << 16);
            fixed_high = static_cast<std::uint32_t>(hdwlw) | (static_cast<std::uint32_t>(hdwhw) << 16);
        }
    }

    // Stays null for the other families, which skips the flag step inside the loop.
    const std::vector<PGMIO_PCF_OPTIONS*>* options = nullptr;
    if (family_of(m_device) == FAMILY_SOLLAN)
    {
        if (!pgmio_device_has_pcf_info(*m_device))
            PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != 0");
        const std::vector<PGMIO_PCF_FILE_INFO*>* tree_list = pgmio_device_pcf_file_info(*m_device);
        if (tree_list == nullptr)
            PGMIO_INTERNAL_ERROR("tree_list != 0");
        if (tree_list->empty() || tree_list->front() == nullptr)
            PGMIO_INTERNAL_ERROR("!tree_list->empty()");
        options = tree_list->front()->get_options_list();
        if (options == nullptr)
            PGMIO_INTERNAL_ERROR("option_list != 0");
    }
    // Third word of a 128-bit IV. It does not depend on the draw, so it is looked up once before
    // the loop.
    std::uint32_t frame_size_word = 0;
    if (m_n_iv_bits == 128)
    {
        const PGMIO_PCF_FILE_INFO* pcf = pgmio_first_pcf_file_info(m_device, "device->get_pcf_info() != NULL");
        const PGMIO_F2P_CONSTANTS* f2p_constants = pcf != nullptr ? pcf->get_f2p_constants() : nullptr;
        if (f2p_constants == nullptr)
            PGMIO_INTERNAL_ERROR("f2p_constants != NULL");
        frame_size_word = f2p_constants->m_parallel_frame_size + 8;
    }

    // A random draw that gives an all-0x00 or all-0xFF first half is drawn again; fixed words
    // cannot be drawn again and are refused.
    for (int attempt = 0;; ++attempt)
    {
        std::uint32_t low = fixed_low;
        std::uint32_t high = fixed_high;
        if (!fixed)
            (g_random_source != nullptr ? g_random_source : random_words)(low, high);
        if (options != nullptr)
        {
            // Shifts the 64-bit value left by 17, which frees bits 0 to 16 of low for the flags
            // below; without it they would be mixed with drawn bits. high must be computed first,
            // while low still has its upper bits: low 0x8000 with high 0 gives high 1 and low 0.
            high = (high << 17) | (low >> 15);
            low <<= 17;
            for (const PGMIO_PCF_OPTIONS* o : *options)
            {
                if (o == nullptr)
                    continue;
                const std::uint32_t p = o->m_position;
                switch (static_cast<int>(o->m_option))
                {
                case 47:
                    // Unlike the other flags this one follows the compression switch, and it is
                    // also set when there is no image.
                    if (m_bitfield == nullptr || !m_bitfield->is_on_chip_cmp())
                        low |= 0x4;
                    break;
                case 54: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x10000 : 0; break;
                case 57: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x8000 : 0; break;
                case 58: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x4000 : 0; break;
                case 60: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x2000 : 0; break;
                case 61: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x1000 : 0; break;
                case 62: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x800 : 0; break;
                case 66:
                    // Copies a field of several bits: register bit p + i lands at bit i + 3, so a
                    // field of three can set 0x8, 0x10 and 0x20. The modulo keeps the shift below
                    // 32, as a 32-bit operand requires.
                    for (std::uint32_t i = 0; i < o->m_size; ++i)
                        if (m_bitfield != nullptr && option_bit(*m_bitfield, p + i))
                            low |= 1u << ((i + 3) % 32);
                    break;
                case 81: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x1 : 0; break;
                case 95: low |= (m_bitfield != nullptr && option_bit(*m_bitfield, p)) ? 0x2 : 0; break;
                default: break;
                }
            }
        }
        put_le32(m_iv, low);
        put_le32(m_iv + 4, high);
        if (m_n_iv_bits == 128)
        {
            // Drawn words are mirrored as one 64-bit value, while fixed words are stored as given.
            // With low 1 and high 0, bit 0 moves to bit 63 and bytes 4 to 7 become 00 00 00 80.
            if (!fixed)
            {
                std::uint64_t value = std::uint64_t(low) | (std::uint64_t(high) << 32);
                std::uint64_t reversed = 0;
                for (int i = 0; i < 64; ++i)
                    if ((value >> i) & 1)
                        reversed |= std::uint64_t(1) << (63 - i);
                put_le32(m_iv, static_cast<std::uint32_t>(reversed));
                put_le32(m_iv + 4, static_cast<std::uint32_t>(reversed >> 32));
            }
            // Bytes 12 to 15 keep the zeros from the allocation.
            put_le32(m_iv + 8, frame_size_word);
        }
        // The test runs on the stored bytes, after the flags and the mirroring have been applied.
        if (!degenerate(m_iv))
            return;
        if (fixed)
        {
            std::memset(m_iv, 0, n_bytes);
            PGMIO_INTERNAL_ERROR_NON_FATAL("fixed IV words give an all-0x00 or all-0xFF IV");
            return;
        }
        // attempt starts at 0, so this is reached after sixteen rejected draws, which points to a
        // source that is stuck rather than to chance.
        if (attempt == 15)
            PGMIO_INTERNAL_ERROR("random IV");
    }
}

void PGM_CHAIN_ELEMENT::set_swizzled_iv(unsigned char* bytes)
{
    const std::uint32_t n_bytes = m_n_iv_bits / 8;
    // The copy is complete before the old buffer is freed, so bytes may be the current
    // m_swizzled_iv. It must hold m_n_iv_bits / 8 bytes; null gives an all-zero value.
    auto* copy = new unsigned char[std::max<std::uint32_t>(n_bytes, 1)]();
    if (bytes != nullptr)
        std::memcpy(copy, bytes, n_bytes);
    delete[] m_swizzled_iv;
    m_swizzled_iv = copy;
}

// Both the initial and the swizzled IV must be in the image; one alone does not count as imported.
bool PGM_CHAIN_ELEMENT::import_iv() const
{
    return m_bitfield != nullptr && m_bitfield->get_init_iv_data_base_address() != nullptr &&
           m_bitfield->get_swizzled_iv_data_base_address() != nullptr;
}

// The pointer may be null when the image carries no IV. An element without an image is an internal
// error here, whereas import_iv just answers false, so ask that first.
unsigned char* PGM_CHAIN_ELEMENT::get_imported_init_iv() const
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != 0");
    return m_bitfield->get_init_iv_data_base_address();
}

unsigned char* PGM_CHAIN_ELEMENT::get_imported_swizzled_iv() const
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != 0");
    return m_bitfield->get_swizzled_iv_data_base_address();
}

// Each argument is optional: a zero size or a null pointer leaves the image's present value alone.
void PGM_CHAIN_ELEMENT::set_imported_iv_data(unsigned char* init_iv, unsigned char* swizzled_iv, unsigned n_iv_bits)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != 0");
    if (n_iv_bits != 0)
        m_bitfield->set_n_iv_bits(n_iv_bits);
    if (init_iv != nullptr)
        m_bitfield->set_init_iv_data_base_address(init_iv);
    if (swizzled_iv != nullptr)
        m_bitfield->set_swizzled_iv_data_base_address(swizzled_iv);
}

// ---- Switches kept in the image

bool PGM_CHAIN_ELEMENT::compress_bitstream() const
{
    return m_bitfield != nullptr && m_bitfield->is_on_chip_cmp();
}

// The switch lives in the image, not in the element, so it changes along with the image. Reading
// it without an image gives false, but writing it needs one; the two pairs below work the same
// way.
void PGM_CHAIN_ELEMENT::set_compress_bitstream(bool value)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != 0");
    m_bitfield->set_on_chip_cmp(value);
}

bool PGM_CHAIN_ELEMENT::decompress_pr_bitstream() const
{
    return m_bitfield != nullptr && m_bitfield->is_dcmp_during_pr();
}

void PGM_CHAIN_ELEMENT::set_decompress_pr_bitstream(bool value)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != 0");
    m_bitfield->set_dcmp_during_pr(value);
}

bool PGM_CHAIN_ELEMENT::decrypt_pr_bitstream() const
{
    return m_bitfield != nullptr && m_bitfield->is_decrypt_during_pr();
}

void PGM_CHAIN_ELEMENT::set_decrypt_pr_bitstream(bool value)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != 0");
    m_bitfield->set_decrypt_during_pr(value);
}

// ---- EKP key words

// The key-data size of the on-chip flash: the size of the last key block (kind 8) of the
// device's second constant set; 0 after a non-fatal internal error when it is neither 64 nor 128.
std::uint32_t PGM_CHAIN_ELEMENT::ekp_key_data_size() const
{
    // m_device is used without a test here, so the caller must have checked it, as set_ekp_path
    // does.
    if (!pgmio_device_has_pcf_info(*m_device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*m_device);
    if (list == nullptr || list->size() < 2)
        PGMIO_INTERNAL_ERROR("list->size() > 1");
    const PGMIO_PCF_FILE_INFO* pcf = list->at(1);
    if (pcf == nullptr)
        PGMIO_INTERNAL_ERROR("pcf != NULL");
    const PGMIO_INTERNAL_FLASH_CONSTANTS* flash_constant = pcf->get_internal_flash_constants();
    if (flash_constant == nullptr)
        PGMIO_INTERNAL_ERROR("flash_constant != NULL");
    std::uint32_t data_size = 0;
    for (std::uint32_t i = 0; i < flash_constant->m_block_count; ++i)
        if (flash_constant->m_block_enums[i] == 8)
            data_size = flash_constant->m_block_sizes[i];
    if (data_size != 64 && data_size != 128)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("data_size == 64 || data_size == 128");
        return 0;
    }
    return data_size;
}

// Overwrites five words of the image with those of another file: an EKP file when path is given,
// or the element's own file when path is empty, which undoes an earlier EKP. The words pass
// through key_words, so the image changes only once all five have been read.
bool PGM_CHAIN_ELEMENT::set_ekp_path(const FIO_PATH& path)
{
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    if (m_bitfield == nullptr || !is_quillstoke(true))
        return false;
    const std::uint32_t data_size = ekp_key_data_size();
    if (data_size == 0)
        return false;
    // Word positions for the two layouts: 0, 1, 2, 3 and 10 for a size of 64, or 0, 1, 4, 5 and 20
    // for 128. The last is the highest, so needed comes to 44 or 84 bytes.
    const std::uint32_t words[5] = {0, 1, data_size == 64 ? 2u : 4u, data_size == 64 ? 3u : 5u,
                                    data_size == 64 ? 10u : 20u};
    const std::uint32_t needed = 4 * words[4] + 4;
    // The words are taken only when this image holds them.
    if (m_bitfield->get_base_address() == nullptr || m_bitfield->get_byte_size() < needed)
        return false;

    unsigned char key_words[5][4];
    bool result = false;
    {
        // source points into temp's image, so the words must be copied out before this scope ends
        // and temp is destroyed.
        PGM_CHAIN_ELEMENT temp;
        temp.m_path = path.empty() ? m_path : path;
        if (path.empty() && m_path.fullpath().empty())
            PGMIO_INTERNAL_ERROR("!m_path.fullpath().empty()");
        const bool read = create_chain_element(&temp, true, nullptr, true, PGMIO_CONFIG_SCHEME(0), false, false);
        // The words are taken only from a file for the same die, since their positions were worked
        // out from this element's device.
        const bool same_die = read && temp.m_device != nullptr && temp.m_bitfield != nullptr &&
                              temp.m_device->get_die_type() == m_device->get_die_type();
        const unsigned char* source = nullptr;
        if (!path.empty())
        {
            if (same_die && family_of(temp.m_device) == FAMILY_QUILLSTOKE && temp.is_ekp(true))
                source = temp.m_bitfield->get_qx_ekp_icb_data();  // 128 bytes when present
        }
        else if (same_die && temp.is_quillstoke(true) && temp.m_bitfield->get_base_address() != nullptr &&
                 temp.m_bitfield->get_byte_size() >= needed)
        {
            source = temp.m_bitfield->get_base_address();
        }
        else if (read)
        {
            // The element's own file no longer is its on-chip-flash image.
            std::unique_ptr<MSG_E> msg(msg_EPGMIO_CRC_ERROR(m_path.fullpath()));
            msg->post();
        }
        if (source != nullptr)
        {
            for (int i = 0; i < 5; ++i)
                std::memcpy(key_words[i], source + 4 * words[i], 4);
            result = true;
        }
    }
    if (result)
    {
        unsigned char* data = m_bitfield->get_base_address();
        for (int i = 0; i < 5; ++i)
            std::memcpy(data + 4 * words[i], key_words[i], 4);
        explicit_bzero(key_words, sizeof key_words);
        m_ekp_path = path;
        return true;
    }
    // The element's own words are restored; a failed restore keeps the image as it was.
    if (!path.empty())
        set_ekp_path(FIO_PATH());
    return false;
}
