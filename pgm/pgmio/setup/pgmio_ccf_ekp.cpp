// Key-programming (EKP) files of a conversion setup: the STAPL program that checks a device's
// IDCODE and programs or configures its security key, compiled to byte code by the STAPL
// compiler and stored zlib-compressed, with an optional copy of its text and SVF files.
//
// Secrets: the key, checksum, IV and fuse texts, the STAPL text and the byte code all hold the
// key.  They live in SECRET_TEXT buffers that are wiped when dropped (their room is reserved up
// front so that no reallocation leaves a copy behind), they never reach a message or a trace,
// and every file that holds them is created 0600: the STAPL text for the compiler in an
// exclusive temporary file with the ".jam" suffix (removed on every path), the byte code in an
// exclusive temporary beside the output, and every output through a temporary beside its target
// that is renamed into place.
#include "pgmio_ccf.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fandle_device_grammar_mgr.h"
#include "fio.h"
#include "gen.h"
#include "gristowe.h"
#include "jbc2.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_jam.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"
#include "ver.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// These numbers are compared with ekp_alg_family from the device information and, for the check to
// be skipped, also with the device's user family. The two are separate values of one device.
constexpr int FAMILY_WICKENDER = 6;
constexpr int FAMILY_JEBROV = 8;
constexpr int FAMILY_ZENNOCKV = 18;
constexpr int FAMILY_JOSTLEMAR = 44;
constexpr int FAMILY_MARBECK = 45;
constexpr int FAMILY_WOLMERKV = 51;
constexpr int FAMILY_SOLLAN = 53;
constexpr int FAMILY_GORSE = 55;
constexpr int FAMILY_QUILLSTOKE = 61;

// Bounds on lengths taken from the device information: the key view holds 4096 bytes.
constexpr std::uint32_t MAX_KEY_BITS = 4096 * 8;
// Limits the fuse array of family 6, which ekp_fuse_and_idcode_texts writes out at one digit per
// four bits.
constexpr std::uint32_t MAX_FUSE_BITS = 65536;
// 64 MiB, the largest compiled program that read_bounded accepts.
constexpr std::size_t MAX_BYTE_CODE = 64u << 20;
// 128 bytes are the 32 words of the configuration block, and the 16 bytes below the 4 words of its
// backup. quillstoke_words checks both sizes against the image before it touches them.
constexpr unsigned ICB_BYTES = 128;
constexpr unsigned ICB_BACKUP_BYTES = 16;

// A growing text that holds key material: room reserved once, wiped when dropped.
class SECRET_TEXT
{
public:
    // `room` should cover the final length. A text that outgrows it is still wiped, but at the
    // price of a copy in append().
    explicit SECRET_TEXT(std::size_t room = 256) { m_text.reserve(room); }
    ~SECRET_TEXT() { wipe(); }
    // Copying is forbidden so that the secret has one owner.
    SECRET_TEXT(const SECRET_TEXT&) = delete;
    SECRET_TEXT& operator=(const SECRET_TEXT&) = delete;

    // For pieces that hold no key material: the argument may be a temporary string, which nobody
    // wipes.
    SECRET_TEXT& operator+=(const std::string& piece)
    {
        append(piece.data(), piece.size());
        return *this;
    }
    SECRET_TEXT& operator+=(const SECRET_TEXT& piece)
    {
        append(piece.m_text.data(), piece.m_text.size());
        return *this;
    }
    SECRET_TEXT& operator+=(const char* piece)
    {
        append(piece, std::strlen(piece));
        return *this;
    }
    SECRET_TEXT& operator+=(char c)
    {
        append(&c, 1);
        return *this;
    }
    // The reference is valid until the next append or wipe. A copy made from it is no longer under
    // the control of this class.
    const std::string& str() const { return m_text; }
    std::size_t size() const { return m_text.size(); }
    void wipe()
    {
        // The whole capacity is cleared, not just the current length, so that characters left
        // beyond the end go too.
        explicit_bzero(m_text.data(), m_text.capacity());
        m_text.clear();
    }

private:
    void append(const char* data, std::size_t size)
    {
        // `data` must not point into this same text, since growing wipes the old room before the
        // piece is appended.
        if (m_text.size() + size > m_text.capacity())
        {
            // Move to a larger room by hand so that the old room is wiped, not just freed.
            std::string larger;
            // Twice the needed size keeps the number of moves small. With 250 characters in 256
            // and 10 more to add, the new room is 520.
            larger.reserve(2 * (m_text.size() + size));
            larger.append(m_text);
            wipe();
            // After the swap `larger` holds the old room, already wiped, and frees it at the end
            // of the block.
            m_text.swap(larger);
        }
        m_text.append(data, size);
    }
    std::string m_text;
};

// A byte buffer that holds key material, wiped when dropped.
struct SECRET_BYTES
{
    std::vector<unsigned char> bytes;
    // An empty vector may hold no buffer at all: nothing to wipe then.
    ~SECRET_BYTES()
    {
        if (!bytes.empty())
            explicit_bzero(bytes.data(), bytes.size());
    }
};

// What sets one key algorithm family apart in the generated files. STAPL_WRITER uses all of it,
// while ekp_write_svf_files uses the last two flags to choose which SVF files to write.
struct EKP_FAMILY
{
    const char* frequencies[3];  // NOM, MAX, MIN; null without frequency notes
    bool key_secure_note;
    bool program;    // P: PROGRAM and KEY_PROGRAM actions
    bool configure;  // C: CONFIGURE and KEY_CONFIGURE actions
    bool nv_program; // N: the non-volatile PROGRAM_KEY procedure
};

// Maps the family number to its traits. A family that is not listed has no frequency notes and no
// program or configure action.
EKP_FAMILY ekp_family(std::uint32_t family)
{
    switch (family)
    {
    case FAMILY_WICKENDER: return {{"10000", "10100", "9900"}, true, true, false, true};
    case FAMILY_JOSTLEMAR: return {{"6000000", "24000000", "9900"}, true, false, false, false};
    case FAMILY_MARBECK:
    case FAMILY_WOLMERKV:
    case FAMILY_GORSE: return {{"100000", "110000", "90000"}, true, true, true, true};
    case FAMILY_SOLLAN: return {{nullptr, nullptr, nullptr}, false, false, true, false};
    // Family 61 has `program` without `nv_program`: it does have a PROGRAM_KEY procedure, but
    // icb_program_key writes it instead of nv_program_key.
    case FAMILY_QUILLSTOKE: return {{"6000000", "24000000", "9900"}, false, true, false, false};
    default: return {{nullptr, nullptr, nullptr}, false, false, false, false};
    }
}

const char HEX_DIGITS[] = "0123456789ABCDEF";

// `n_bits` / 4 upper-case digits of the little-endian bit string `bytes`, most significant
// digit first; with `reversed` the bits are first reversed end to end.
void hex_of_bits(SECRET_TEXT& out, const unsigned char* bytes, std::uint32_t n_bits, bool reversed)
{
    // Reads bit i of the text's bit order. With `reversed`, i = 0 is the last bit of the buffer,
    // so the buffer itself is never rearranged.
    auto bit = [&](std::uint32_t i) -> unsigned {
        const std::uint32_t at = reversed ? n_bits - 1 - i : i;
        return (bytes[at / 8] >> (at % 8)) & 1u;
    };
    // For n_bits = 8 and the byte 0x2C the digits are "2C", and reversed "34" (00101100 becomes
    // 00110100). n_bits should be a multiple of 4, as the remaining low bits would get no digit.
    for (std::uint32_t j = 0; j < n_bits / 4; ++j)
    {
        const std::uint32_t top = n_bits - 4 * j - 1;
        const unsigned digit = (bit(top) << 3) | (bit(top - 1) << 2) | (bit(top - 2) << 1) | bit(top - 3);
        out += HEX_DIGITS[digit];
    }
}

std::string hex8(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", value);
    return buffer;
}

// Every text a key file is made of.
struct EKP_TEXTS
{
    // The rooms are chosen for the usual lengths: a 256-bit key takes 64 digits and the checksum
    // 8. Longer keys make the text grow.
    SECRET_TEXT key{80};
    SECRET_TEXT checksum{16};
    SECRET_TEXT init_iv{80};
    SECRET_TEXT swizzled_iv{80};
    SECRET_TEXT fuse{64};
    // Set by ekp_iv_texts once both IV texts are complete; the IV notes and arrays are written
    // only then.
    bool with_ivs = false;
    std::string idcode;
    std::string idcode_mask;
    // On-chip-flash family: words 0..35 (configuration block, then backup block) and the
    // address word.
    std::vector<std::string> words;
    // The backup block's word address in the form the address scan takes, six hex digits for 23
    // bits.
    std::string address;
    SECRET_TEXT icb{400};
    SECRET_TEXT backup{64};

    ~EKP_TEXTS()
    {
        // The SECRET_TEXT members wipe themselves, but these are plain strings and some of them
        // hold key bits, so they are cleared here.
        for (std::string& word : words)
            explicit_bzero(word.data(), word.size());
    }
};

void ccf_ekp_post_file_error(const std::string& path)
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_FILE_IO_ERROR(path));
    msg->post();
}

// Used for each way the POF can fail, so the user sees one message whether it is unreadable, of
// another family or without a usable backup block.
void post_invalid_pof()
{
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_INVALID_EKP_INPUT_FILE("Qev 10", "pof"));
    msg->post();
}

// Reverses the low 23 bits of `value`.
std::uint32_t reverse23(std::uint32_t value)
{
    std::uint32_t out = 0;
    // Bit i moves to bit 22 - i: 1 becomes 0x400000, and 0x400000 becomes 1. Bits from 23 up are
    // dropped.
    for (unsigned i = 0; i < 23; ++i)
        if (value & (1u << i))
            out |= 1u << (22 - i);
    return out;
}

// Builds the value byte by byte, so it depends neither on the host's byte order nor on the
// alignment of `p`.
std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The configuration-block words of an on-chip-flash element: the POF is read into a fresh
// element, the key and the marker words are placed into its image, and the words of the image
// and of its ICB backup block are taken as text.  False (with the message posted) for a POF that
// cannot be read, is not an on-chip-flash image, or lacks a sound ICB backup inside its image.
bool quillstoke_words(const FIO_PATH& pof_file, const PGMIO_DEVICE_INFO& info, const unsigned char* key,
                      EKP_TEXTS& texts)
{
    // The flash width decides where the key and marker words lie in the block, so any other width
    // stops here.
    const std::uint32_t n_flash_width = info.flash_width_bits;
    if (!(n_flash_width == 64 || n_flash_width == 128))
        PGMIO_INTERNAL_ERROR("n_flash_width == 64 || n_flash_width == 128");
    // With 128-bit flash the second half of the key starts 64 bits later, leaving words 2 and 3 as
    // they were.
    const std::uint32_t width_shift = n_flash_width == 64 ? 0 : 64;
    if (pof_file.fullpath().empty())
        PGMIO_INTERNAL_ERROR("!pof_file.fullpath().empty()");

    PGM_CHAIN_ELEMENT qx;
    qx.set_path(pof_file);
    // The image has to be loaded before its family can be asked for, so the order of the two tests
    // matters.
    if (!PGM_CHAIN_ELEMENT::create_chain_element(&qx, true, nullptr, true, PGMIO_CONFIG_SCHEME(0), false, false) ||
        !qx.is_quillstoke(true))
    {
        post_invalid_pof();
        return false;
    }
    PGMIO_BITFIELD* image = qx.get_bitfield();
    unsigned char* data = image != nullptr ? image->get_base_address() : nullptr;
    const std::uint64_t n_bytes = image != nullptr ? image->get_byte_size() : 0;
    unsigned long backup_addr = 0;
    // The order of these tests matters. The backup address is known to lie inside the image before
    // the subtraction, which could otherwise wrap round, and the integrity check reads the block
    // only after it is known to fit.
    if (data == nullptr || n_bytes < ICB_BYTES ||
        qx.get_icb_backup_block(&backup_addr, nullptr, nullptr) == PGM_FLASH_BLOCK_INVALID || backup_addr == 0 ||
        backup_addr % 4 != 0 || backup_addr > n_bytes || n_bytes - backup_addr < ICB_BACKUP_BYTES ||
        !PGM_CHAIN_ELEMENT::check_icb_backup_integrity(data + backup_addr))
    {
        post_invalid_pof();
        return false;
    }

    // Places the first 128 key bits, each 32-bit group in reverse order. Key bit 0 goes to image
    // bit 31, the top bit of byte 3. Key bit 64 goes to bit 95 with 64-bit flash and to bit 159
    // with 128-bit flash. The 128 bits can be read because ekp_check_lengths requires them for
    // this family.
    for (std::uint32_t j = 0; j < 128; ++j)
    {
        const std::uint32_t shift = j > 63 ? width_shift : 0;
        const std::uint32_t b = (31 - (j % 32)) + 32 * (j / 32) + shift;
        const unsigned char mask = static_cast<unsigned char>(1u << (b % 8));
        // Bits are cleared as well as set, since the image read from the POF may hold either value
        // there.
        if ((key[j / 8] >> (j % 8)) & 1u)
            data[b / 8] |= mask;
        else
            data[b / 8] &= static_cast<unsigned char>(~mask);
    }
    static const unsigned char marker[4] = {0x0F, 0xA5, 0x48, 0x6C};
    const unsigned marker_words[2][3] = {{9, 10, 11}, {17, 20, 21}};
    // The marker goes to words 9, 10 and 11 with 64-bit flash and to 17, 20 and 21 with 128-bit
    // flash. The last byte touched is 4 * 21 + 3 = 87, within the 128 bytes checked above.
    for (unsigned w : marker_words[n_flash_width == 64 ? 0 : 1])
        std::memcpy(data + 4 * w, marker, 4);

    // The byte address becomes a word address, then its 23 bits are reversed. Byte address 0x100
    // is word 0x40, whose bit 6 moves to bit 16, giving 0x10000.
    texts.address = ASHERBYL::convert_dword_to_hex_string(reverse23(std::uint32_t(backup_addr / 4)), 6, false);
    texts.words.clear();
    texts.words.reserve(36);  // no reallocation leaves a copy of a key-bearing word behind
    // The words are taken after the key and the marker are in place, so the text holds the
    // finished block.
    for (unsigned k = 0; k < 32; ++k)
        texts.words.push_back(ASHERBYL::convert_dword_to_hex_string(le32(data + 4 * k), 8, false));
    for (unsigned k = 0; k < 4; ++k)
        texts.words.push_back(ASHERBYL::convert_dword_to_hex_string(le32(data + backup_addr + 4 * k), 8, false));
    // The highest word comes first, so that the note reads as one long number with word 0 at its
    // low end. That makes 32 * 8 = 256 digits, and 32 for the backup below.
    for (int k = 31; k >= 0; --k)
        texts.icb += texts.words[k];
    for (int k = 35; k >= 32; --k)
        texts.backup += texts.words[k];
    // The image held the key: wipe it before the element frees it.
    explicit_bzero(data, static_cast<std::size_t>(n_bytes));
    return true;
}

// Writes the STAPL text of one element.
class STAPL_WRITER
{
public:
    // `out`, `info` and `texts` are kept by reference and must outlive the writer. write() comes
    // first and write_body() after it, each once, because both simply append to `out`.
    STAPL_WRITER(SECRET_TEXT& out, int family, bool key_secure, bool skip_check, std::uint32_t n_key_bits,
                 const PGMIO_DEVICE_INFO& info, const EKP_TEXTS& texts)
        : m_out(out), m_family(family), m_traits(ekp_family(std::uint32_t(family))), m_key_secure(key_secure),
          m_skip_check(skip_check), m_l(n_key_bits), m_info(info), m_texts(texts)
    {
    }

    // False when a note value cannot be written as a STAPL string.
    bool write(bool creator_notes)
    {
        // The notes with product name and version depend on the installation. Without them the
        // text depends on the setup and device alone.
        if (creator_notes)
        {
            note("STAPL_VERSION", "JESD71");
            note("CREATOR", ver_get_dovrel_product_name() + " " + ver_get_full_version(true));
            note("COPYRIGHT", ver_get_copyright_string());
        }
        return m_ok;
    }
    // Writes notes, actions, global data and procedures in that order. It returns the state
    // gathered over both calls, so a bad note in write() also makes this one fail.
    bool write_body(const std::string& device_name)
    {
        const bool p = m_traits.program;
        const bool c = m_traits.configure;
        note("DEVICE", device_name);
        static const char* const freq_names[3] = {"NOM_FREQUENCY", "MAX_FREQUENCY", "MIN_FREQUENCY"};
        // The first entry stands for all three: a family has either all frequencies or none.
        if (m_traits.frequencies[0] != nullptr)
            for (int i = 0; i < 3; ++i)
                note(freq_names[i], m_traits.frequencies[i]);
        secret_note("KEY", m_texts.key);
        secret_note("CHECKSUM", m_texts.checksum);
        if (m_traits.key_secure_note)
            note("KEY_SECURE", m_key_secure ? "ENABLED" : "DISABLED");
        if (m_texts.with_ivs)
        {
            secret_note("INIT_IV", m_texts.init_iv);
            secret_note("SWIZZLED_IV", m_texts.swizzled_iv);
        }
        if (m_family == FAMILY_QUILLSTOKE)
        {
            secret_note("QX_ICB_DATA", m_texts.icb);
            secret_note("QX_ICB_BACKUP_DATA", m_texts.backup);
            note("QX_ICB_BACKUP_ADDRESS", m_texts.address);
        }
        line("");
        // Each action first runs a procedure that sets a flag, then EXECUTE, which checks the
        // IDCODE and calls the key procedure whose flag is set. This keeps the IDCODE check in one
        // place for all actions.
        if (p)
        {
            line("ACTION PROGRAM = SET_PROGRAM_KEY_FLAG, EXECUTE;");
            line("ACTION KEY_PROGRAM = SET_PROGRAM_KEY_FLAG, EXECUTE;");
        }
        if (c)
        {
            line("ACTION CONFIGURE = SET_CONFIGURE_KEY_FLAG, EXECUTE;");
            line("ACTION KEY_CONFIGURE = SET_CONFIGURE_KEY_FLAG, EXECUTE;");
        }
        if (m_family == FAMILY_JOSTLEMAR)
            line("ACTION KEY_PROGRAM = EXECUTE;");
        line("");

        line("DATA GLOBAL;");
        stmt("INTEGER error_code = 0;");
        stmt("BOOLEAN compare_status = 0;");
        if (p)
            stmt("BOOLEAN do_program_key = 0;");
        if (c)
            stmt("BOOLEAN do_configure_key = 0;");
        // The key stands in the program twice, as the KEY note and as this array, which the DRSCAN
        // of key_scan() shifts into the device.
        secret_array("key_data", m_l, m_texts.key);
        if (m_texts.with_ivs)
        {
            secret_array("init_iv_data", m_info.n_iv_bits, m_texts.init_iv);
            secret_array("swizzled_iv_data", m_info.n_iv_bits, m_texts.swizzled_iv);
        }
        if (m_family == FAMILY_WICKENDER)
            secret_array("fuse_data", m_info.aes_n_fuse_bits, m_texts.fuse);
        line("ENDDATA;");
        if (p)
        {
            line("");
            line("PROCEDURE SET_PROGRAM_KEY_FLAG USES GLOBAL;");
            stmt("do_program_key = 1;");
            line("ENDPROC;");
        }
        if (c)
        {
            line("");
            line("PROCEDURE SET_CONFIGURE_KEY_FLAG USES GLOBAL;");
            stmt("do_configure_key = 1;");
            line("ENDPROC;");
        }
        // PROGRAM_KEY comes from nv_program_key or, in family 61, from icb_program_key. No family
        // has both, so the name is defined once; a family given `program` needs one of them, since
        // EXECUTE calls it.
        if (m_traits.nv_program)
            nv_program_key();
        if (m_family == FAMILY_QUILLSTOKE)
            icb_program_key();
        else if (c)
            configure_key();
        execute();
        return m_ok;
    }

private:
    // A quote or a line end would end the STAPL string early and let the rest be read as program
    // text.
    static bool plain(const std::string& value)
    {
        return value.find_first_of("\"\r\n") == std::string::npos;
    }
    void line(const std::string& text)
    {
        m_out += text;
        m_out += '\n';
    }
    void stmt(const std::string& text)
    {
        m_out += '\t';
        line(text);
    }
    void note(const std::string& name, const std::string& value)
    {
        // The note is left out and writing goes on, but m_ok stays false from here, so
        // ekp_stapl_text rejects the text.
        if (!plain(value))
        {
            m_ok = false;
            return;
        }
        line("NOTE \"" + name + "\" \"" + value + "\";");
    }
    // Secret texts are digits made here: they never need the check, and are appended without
    // building a temporary string that would outlive the wipe.
    void secret_note(const char* name, const SECRET_TEXT& value)
    {
        m_out += "NOTE \"";
        m_out += name;
        m_out += "\" \"";
        m_out += value;
        m_out += "\";\n";
    }
    void secret_array(const char* name, std::uint32_t n_bits, const SECRET_TEXT& value)
    {
        m_out += "\tBOOLEAN ";
        m_out += name;
        // `value` must have n_bits / 4 digits to fill the array. The temporary string here holds
        // nothing but the array length.
        m_out += "[" + std::to_string(n_bits) + "] = $";
        m_out += value;
        m_out += ";\n";
    }
    // A statement around a configuration-block word, which may hold key bits: appended piece by
    // piece so that no unwiped copy of the word is made.
    void word_stmt(const char* before, const std::string& word, const char* after)
    {
        m_out += '\t';
        m_out += before;
        m_out += word;
        m_out += after;
        m_out += '\n';
    }
    void wait() { stmt("WAIT 100 USEC;"); }
    // Instructions are 10 bits long, given as three hex digits.
    void ir(const char* code) { stmt(std::string("IRSCAN 10, $") + code + ";"); }
    void print(const std::string& text) { stmt("PRINT \"" + text + "\";"); }
    // The family's status scan.
    void status(unsigned value, unsigned mask)
    {
        char buffer[96];
        // Family 45 scans a 6-bit status register and the others a 4-bit one. COMPARE looks only
        // at the bits in `mask`, so status(8, 8) passes whenever bit 3 is set.
        if (m_family == FAMILY_MARBECK)
            std::snprintf(buffer, sizeof buffer, "DRSCAN 6, $0, COMPARE $%02X, $%02X, compare_status;", value, mask);
        else
            std::snprintf(buffer, sizeof buffer, "DRSCAN 4, $0, COMPARE $%X, $%X, compare_status;", value, mask);
        stmt(buffer);
    }
    void on_failure(const std::string& text, unsigned code, const char* label)
    {
        // IF governs a single statement in STAPL, so the same test is repeated for each. The jump
        // must stay last, or the error code would never be set.
        stmt("IF (compare_status == 0) THEN PRINT \"" + text + "\";");
        stmt("IF (compare_status == 0) THEN error_code = " + std::to_string(code) + ";");
        stmt(std::string("IF (compare_status == 0) THEN GOTO ") + label + ";");
    }
    void ncs(int level)
    {
        // EXPORT hands the level to the program that runs the file, which has to drive the pin.
        // The 100 ms wait below gives it time to do so.
        stmt("EXPORT \"SET_NCS\", " + std::to_string(level) + ";");
        stmt("WAIT 100000 USEC;");
    }
    std::string key_scan() const
    {
        // Shifts the whole array, highest index first: 256 bits give "DRSCAN 256,
        // key_data[255..0];".
        return "DRSCAN " + std::to_string(m_l) + ", key_data[" + std::to_string(m_l - 1) + "..0];";
    }

    void nv_program_key()
    {
        // Family 6 has its own course: it loads the fuse data as well and switches nCS around the
        // programming steps. The other families with this procedure need neither.
        const bool fuse = m_family == FAMILY_WICKENDER;
        line("");
        line("PROCEDURE PROGRAM_KEY USES GLOBAL;");
        print("Initiated non-volatile security key programming");
        print("... Programming " + std::to_string(m_l) + "-bit non-volatile security key");
        ir("029"), wait(), ir("001"), wait(), ir("00D"), wait(), ir("002"), wait();
        if (!fuse)
            stmt("IRSCAN 10, $317;");
        else
        {
            // nCS is held low from before the fuse data until after the key scan. Every ncs(0) in
            // this procedure has its ncs(1), so the pin is not left low after a complete pass.
            ncs(0);
            ir("010"), wait();
            const std::uint32_t f = m_info.aes_n_fuse_bits;
            stmt("DRSCAN " + std::to_string(f) + ", fuse_data[" + std::to_string(f - 1) + "..0];");
            stmt("WAIT IDLE,  256 CYCLES, IDLE;");
            // The reset follows the fuse data, and instruction 002 is then loaded again before the
            // common part goes on to the key.
            stmt("STATE RESET;");
            stmt("STATE IDLE;");
            stmt("IRSCAN 10, $002;");
        }
        wait(), ir("310"), wait();
        stmt(key_scan());
        if (!fuse)
            stmt("WAIT IDLE, 1024 CYCLES, IDLE;");
        else
        {
            stmt("WAIT IDLE, 256 CYCLES, IDLE;");
            ncs(1);
        }
        ir("001"), wait();
        print("... Verifying non-volatile security key");
        ir("013");
        // The key counts as programmed when bit 3 of the status is set. A failure leaves error
        // code 10 and skips to the end of the procedure, so the key-secure bit is not programmed
        // on top of a bad key.
        status(8, 8);
        on_failure("Error: Failed to program the non-volatile security key", 10, "PROGRAM_KEY_DONE");
        if (m_key_secure)
        {
            print("... Programming non-volatile key-secure bit");
            if (fuse)
                ncs(0);
            stmt("IRSCAN 10, $0E5;");
            stmt("WAIT IDLE, 1 CYCLES, IDLE;");
            if (fuse)
            {
                ncs(1);
                ir("001"), wait();
                ncs(0);
                ir("029");
                stmt("WAIT IDLE, 1 CYCLES, IDLE;");
                ncs(1);
            }
            ir("001"), wait();
            if (m_skip_check)
            {
                print("... Warning : Skip non-volatile key-secure bit verification");
                // Some devices skip this scan. Setting the flag to 1 lets the shared failure lines
                // below pass.
                stmt("compare_status = 1;");
            }
            else
            {
                print("... Verifying non-volatile key-secure bit");
                ir("013");
                // Bits 3 and 2 must both be set: the first was already tested for the key, the
                // second belongs to the key-secure bit.
                status(0xC, 0xC);
            }
            on_failure("Error: Failed to program the non-volatile key-secure bit", 10, "PROGRAM_KEY_DONE");
            status(0xE, 0xE);
            on_failure("Error: Failed to program the non-volatile data-integrity bit", 10, "PROGRAM_KEY_DONE");
        }
        print("Non-volatile security key programming successful");
        // Success and failure meet at this label, so the closing instruction is loaded in both
        // cases.
        line("PROGRAM_KEY_DONE:");
        ir("001"), wait();
        line("ENDPROC;");
    }

    void icb_program_key()
    {
        // Short names for the steps repeated below: w3 is the pause after an instruction, w16 the
        // write time of one word with at least 320 microseconds, and `e` the failure exit.
        auto w3 = [this] { stmt("WAIT IDLE, 3 CYCLES, IDLE;"); };
        auto w16 = [this] { stmt("WAIT IDLE, 16 CYCLES, 320 USEC, IDLE;"); };
        auto e = [this] { on_failure("Error: Failed to erase device", 10, "PROGRAM_KEY_DONE"); };
        const std::vector<std::string>& w = m_texts.words;
        line("");
        line("PROCEDURE PROGRAM_KEY USES GLOBAL;");
        print("Full-chip erase QEV 10 FPGA device");
        stmt("compare_status = 1;");
        ir("2CC");
        stmt("WAIT IDLE, 16 CYCLES, 10000 USEC, IDLE;");
        ir("203"), w3();
        stmt("DRSCAN 23, $000000;");
        ir("3F2");
        stmt("WAIT IDLE, 16 CYCLES, 350000 USEC, IDLE;");
        ir("307"), w3();
        stmt("DRSCAN 1, $0, COMPARE $1, $1, compare_status;");
        e();
        print("Program non-volatile security key");
        // The backup words 32 to 35 are written and read back first, and the main block follows
        // only when all four match. A failure on the way jumps past the main block.
        ir("203"), w3();
        stmt("DRSCAN 23, $" + m_texts.address + ";");
        ir("2F4"), w3();
        // The comma keeps the word and its write time together as the one statement of the loop.
        for (unsigned j = 32; j < 36; ++j)
            word_stmt("DRSCAN 32, $", w[j], ";"), w16();
        ir("203"), w3();
        stmt("DRSCAN 23, $" + m_texts.address + ";");
        ir("205"), w3();
        for (unsigned j = 32; j < 36; ++j)
        {
            // Shifts zeros in while comparing all 32 bits that come out with the word written
            // before.
            word_stmt("DRSCAN 32, $00000000, COMPARE $", w[j], ", $FFFFFFFF, compare_status;");
            e();
            w3();
        }
        ir("203"), w3();
        stmt("DRSCAN 23, $000000;");
        ir("3F4"), w3();
        // The main block goes to address 0, lowest word first, although the QX_ICB_DATA note lists
        // the highest word first.
        for (unsigned j = 0; j < 32; ++j)
            word_stmt("DRSCAN 32, $", w[j], ";"), w16();
        ir("307"), w3();
        stmt("DRSCAN 1, $0, COMPARE $1, $1, compare_status;");
        // No GOTO is needed here because the label follows directly.
        stmt("IF (compare_status == 0) THEN PRINT \"Error: Failed to erase device\";");
        stmt("IF (compare_status == 0) THEN error_code = 10;");
        line("PROGRAM_KEY_DONE:");
        // After any failure the erase from the start of the procedure is run again, so a partly
        // written block does not stay in the device. The instructions after these five run in both
        // cases.
        stmt("IF (error_code != 0) THEN IRSCAN 10, $203;");
        stmt("IF (error_code != 0) THEN WAIT IDLE, 3 CYCLES, IDLE;");
        stmt("IF (error_code != 0) THEN DRSCAN 23, $000000;");
        stmt("IF (error_code != 0) THEN IRSCAN 10, $3F2;");
        stmt("IF (error_code != 0) THEN WAIT IDLE, 16 CYCLES, 350000 USEC, IDLE;");
        ir("201");
        stmt("WAIT IDLE, 16 CYCLES, 10000 USEC, IDLE;");
        ir("006");
        ir("3FF");
        line("ENDPROC;");
    }

    // Loads the key into volatile storage: the opening instructions, the key scan, then the status
    // check. A failure here gives error code 9, while the non-volatile procedures use 10.
    void configure_key()
    {
        line("");
        line("PROCEDURE CONFIGURE_KEY;");
        print("Initiated volatile security key configuration");
        print("... Configuring " + std::to_string(m_l) + "-bit volatile security key");
        ir("029"), wait(), ir("001"), wait(), ir("00D"), wait(), ir("002"), wait(), ir("1AD"), wait();
        stmt(key_scan());
        stmt("WAIT IDLE, 1024 CYCLES, IDLE;");
        ir("001"), wait(), ir("013");
        // Mask 0xD looks at bits 3, 2 and 0: bit 0 must be set and the other two clear. Bit 1 may
        // have either value.
        status(1, 0xD);
        on_failure("Error: Failed to configure the volatile security key", 9, "CONFIGURE_KEY_DONE");
        // Family 45 alone has a volatile key-secure bit in this program. Its check compares all
        // six status bits, of which 4 and 0 must be set.
        if (m_family == FAMILY_MARBECK && m_key_secure)
        {
            print("... Programming volatile key-secure bit");
            stmt("IRSCAN 10, $0E6;");
            stmt("WAIT IDLE, 1 CYCLES, IDLE;");
            ir("001"), wait();
            print("... Verifying volatile key-secure bit");
            ir("013");
            stmt("DRSCAN 6, $0, COMPARE $11, $3F, compare_status;");
            on_failure("Error: Failed to program the volatile key-secure bit", 10, "CONFIGURE_KEY_DONE");
        }
        print("Volatile security key configuration successful");
        line("CONFIGURE_KEY_DONE:");
        ir("001"), wait();
        line("ENDPROC;");
    }

    void execute()
    {
        line("");
        // The USES list must name exactly the procedures that were written, so it is built from
        // the same two traits that decide the calls below.
        line(std::string("PROCEDURE EXECUTE USES GLOBAL") + (m_traits.program ? ", PROGRAM_KEY" : "") +
             (m_traits.configure ? ", CONFIGURE_KEY" : "") + ";");
        stmt("DRSTOP IDLE;");
        stmt("IRSTOP IDLE;");
        stmt("STATE RESET;");
        stmt("STATE IDLE;");
        // Shifts ones in and compares the IDCODE that comes out, under the mask. On a mismatch the
        // program ends with code 2 before any key procedure is called.
        stmt("DRSCAN 32, $FFFFFFFF, COMPARE $" + m_texts.idcode + ", $" + m_texts.idcode_mask + ", compare_status;");
        stmt("IF (compare_status == 0) THEN PRINT \"Error: Incorrect IDCODE\";");
        stmt("IF (compare_status == 0) THEN GOTO EXECUTE_ABORT;");
        print("IDCODE verified");
        ir("001"), wait(), ir("00D"), wait();
        // The flags were set by the action's first procedure, so a program holding both procedures
        // runs only the one that was asked for.
        if (m_traits.program)
            stmt("IF (do_program_key) THEN CALL PROGRAM_KEY;");
        if (m_traits.configure)
            stmt("IF (do_configure_key) THEN CALL CONFIGURE_KEY;");
        // Jumps over the abort lines. Both ways end in the EXIT, with 0 after success or with the
        // code that the failing step left.
        stmt("GOTO EXECUTE_DONE;");
        line("EXECUTE_ABORT:");
        stmt("error_code = 2;");
        line("EXECUTE_DONE:");
        stmt("EXIT error_code;");
        line("ENDPROC;");
    }

    SECRET_TEXT& m_out;
    int m_family;
    EKP_FAMILY m_traits;
    bool m_key_secure;
    bool m_skip_check;
    std::uint32_t m_l;
    const PGMIO_DEVICE_INFO& m_info;
    const EKP_TEXTS& m_texts;
    // Falls to false at the first bad note and is never set back.
    bool m_ok = true;
};

// The SVF files of one element.
class SVF_WRITER
{
public:
    // Keeps references to `info` and `texts`, which must outlive the writer. The methods called
    // from outside write one complete file each into the buffer they are given.
    SVF_WRITER(int family, bool key_secure, bool skip_check, std::uint32_t n_key_bits, const PGMIO_DEVICE_INFO& info,
               const EKP_TEXTS& texts)
        : m_family(family), m_key_secure(key_secure), m_skip_check(skip_check), m_l(n_key_bits), m_info(info),
          m_texts(texts)
    {
    }

    // The SVF counterpart of nv_program_key. SVF has neither labels nor messages, so a check is
    // simply an SDR line with expected TDO, and the player stops at a mismatch.
    void program(SECRET_TEXT& out) const
    {
        const bool fuse = m_family == FAMILY_WICKENDER;
        // Both settings make the pause 100 microseconds, as in the STAPL text: 1 clock at 10 kHz
        // for family 6, or 10 clocks at 100 kHz for the others.
        const std::string r = fuse ? "1" : "10";
        auto rt = [&](const std::string& n) { line(out, "RUNTEST " + n + " TCK;"); };
        head(out, fuse ? "10000.00" : "100000.00");
        for (const char* code : {"001", "00D", "002"})
            sir(out, code), rt(r);
        if (fuse)
        {
            sir(out, "010"), rt(r);
            // Built piece by piece like the key scan, with the secret digits appended straight
            // from their own buffer.
            out += "SDR " + std::to_string(m_info.aes_n_fuse_bits) + " TDI (";
            out += m_texts.fuse;
            out += ");\n";
            line(out, "RUNTEST 256 TCK;");
            line(out, "STATE RESET;");
            line(out, "STATE IDLE;");
            sir(out, "002");
        }
        else
            sir(out, "317");
        rt(r);
        sir(out, "310"), rt(r);
        key_sdr(out);
        rt(fuse ? "256" : "1024");
        sir(out, "001"), rt(r);
        sir(out, "013");
        line(out, "SDR 4 TDI (0) TDO (8) MASK (8);");
        if (m_key_secure)
        {
            sir(out, "0E5"), rt(r);
            sir(out, "001"), rt(r);
            // Where verification is skipped, the status instruction and both compare lines are
            // left out together.
            if (!m_skip_check)
            {
                sir(out, "013");
                line(out, "SDR 4 TDI (0) TDO (C) MASK (C);");
                line(out, "SDR 4 TDI (0) TDO (E) MASK (E);");
            }
        }
    }

    // Follows icb_program_key step by step, but without the second erase after a failure, since
    // SVF has no conditional statements.
    void program_quillstoke(SECRET_TEXT& out) const
    {
        const std::vector<std::string>& w = m_texts.words;
        head(out, "6000000.00");
        sir(out, "2CC");
        // The clock counts give the STAPL waits even at 24 MHz, the family's highest frequency:
        // 240000 clocks are 10 ms and 8400000 clocks 350 ms. At the 6 MHz set here they take four
        // times as long.
        line(out, "RUNTEST 240000 TCK;");
        at_address(out, "000000", "3F2");
        line(out, "RUNTEST 8400000 TCK;");
        sir(out, "307");
        line(out, "SDR 1 TDI (0) TDO (1) MASK (1);");
        at_address(out, m_texts.address, "2F4");
        write_words(out, 32, 36);
        at_address(out, m_texts.address, "205");
        // Reads the backup back before the main block is written, as the STAPL procedure does.
        for (unsigned j = 32; j < 36; ++j)
        {
            word_line(out, "SDR 32 TDI (00000000) TDO (", w[j], ") MASK(FFFFFFFF);");
            line(out, "RUNTEST 3 TCK;");
        }
        at_address(out, "000000", "3F4");
        write_words(out, 0, 32);
        sir(out, "307");
        line(out, "SDR 1 TDI (0) TDO (1) MASK (1);");
        sir(out, "201");
        line(out, "RUNTEST 240000 TCK;");
        sir(out, "006");
        idcode(out);
    }

    // The SVF counterpart of configure_key. At 100 kHz each pause of 10 clocks takes 100
    // microseconds.
    void configure(SECRET_TEXT& out) const
    {
        head(out, "100000.00");
        for (const char* code : {"001", "00D", "002", "1AD"})
            sir(out, code), line(out, "RUNTEST 10 TCK;");
        key_sdr(out);
        line(out, "RUNTEST 1024 TCK;");
        sir(out, "001"), line(out, "RUNTEST 10 TCK;");
        sir(out, "013");
        line(out, "SDR 4 TDI (0) TDO (1) MASK (1);");
        sir(out, "0E5"), line(out, "RUNTEST 10 TCK;");
        sir(out, "001"), line(out, "RUNTEST 10 TCK;");
        if (!m_skip_check)
        {
            sir(out, "013");
            line(out, "SDR 4 TDI (0) TDO (1) MASK (1);");
        }
    }

private:
    static void line(SECRET_TEXT& out, const std::string& text)
    {
        out += text;
        out += '\n';
    }
    static void word_line(SECRET_TEXT& out, const char* before, const std::string& word, const char* after)
    {
        out += before;
        out += word;
        out += after;
        out += '\n';
    }
    static void sir(SECRET_TEXT& out, const char* code) { line(out, std::string("SIR 10 TDI (") + code + ");"); }
    void idcode(SECRET_TEXT& out) const
    {
        line(out, "SDR 32 TDI (FFFFFFFF) TDO (" + m_texts.idcode + ") MASK (" + m_texts.idcode_mask + ");");
    }
    // The address register loaded, then the instruction that works at that address.
    static void at_address(SECRET_TEXT& out, const std::string& address, const char* instruction)
    {
        sir(out, "203");
        line(out, "SDR 23 TDI (" + address + ");");
        sir(out, instruction);
    }
    // Configuration-block words [first, last) shifted in, each followed by its write time.
    void write_words(SECRET_TEXT& out, unsigned first, unsigned last) const
    {
        // `last` is not included: (32, 36) writes the four backup words and (0, 32) the main
        // block. At 24 MHz the 10000 clocks are about 417 microseconds, above the 320 the STAPL
        // text asks for.
        for (unsigned j = first; j < last; ++j)
        {
            word_line(out, "SDR 32 TDI (", m_texts.words[j], ");");
            line(out, "RUNTEST 10000 TCK;");
        }
    }
    void key_sdr(SECRET_TEXT& out) const
    {
        out += "SDR " + std::to_string(m_l) + " TDI (";
        out += m_texts.key;
        out += ");\n";
    }
    void head(SECRET_TEXT& out, const char* frequency) const
    {
        // A line that starts with "!" is a comment in SVF, so players ignore these two notes. The
        // key still stands there in plain digits, which is one more reason to write the file with
        // mode 0600.
        out += "!NOTE \"KEY\" \"";
        out += m_texts.key;
        out += "\";\n!NOTE \"CHECKSUM\" \"";
        out += m_texts.checksum;
        out += "\";\n";
        line(out, std::string("FREQUENCY ") + frequency + " HZ;");
        line(out, "ENDDR IDLE;");
        line(out, "ENDIR IDLE;");
        line(out, "STATE RESET;");
        line(out, "STATE IDLE;");
        // Each file checks the IDCODE before its first key step, so a player stops early on
        // another device.
        idcode(out);
    }

    int m_family;
    bool m_key_secure;
    bool m_skip_check;
    std::uint32_t m_l;
    const PGMIO_DEVICE_INFO& m_info;
    const EKP_TEXTS& m_texts;
};

// Writes `size` bytes as the whole file `path`, mode 0600; false (with the file error posted).
bool write_private_file(const std::string& path, const void* data, std::size_t size)
{
    SUITE_FILE_PERMISSIONS permissions;
    permissions.mode = 0600;
    // An existing target must not pass its own, perhaps wider, permissions on to the new file.
    permissions.keep_existing = false;
    std::string refused;
    if (pgmio_replace_file(path, data, size, permissions, &refused))
        return true;
    ccf_ekp_post_file_error(pgmio_file_in_message(path, refused));
    return false;
}

// Writes the text into the temporary file the base library created and holds open (exclusive,
// 0600), through a descriptor of its own.
bool write_temporary(const GEN_TEMP_FILE& file, const std::string& text)
{
    // The duplicate can be closed here while `file` keeps its own descriptor. It shares the file
    // position, so the text goes where that descriptor stands.
    const int fd = file.empty() ? -1 : ::dup(file.descriptor());
    if (fd < 0)
        return false;
    const bool ok = pgmio_write_all(fd, text.data(), text.size());
    // close() comes first in the condition so that it runs even after a failed write, and an error
    // it reports counts as a failed write.
    return ::close(fd) == 0 && ok;
}

// Reads a whole file of at most `limit` bytes into `out`.
bool read_bounded(const std::string& path, std::vector<unsigned char>& out, std::size_t limit)
{
    struct stat st;
    const int fd = suite_file_open_read(path.c_str(), &st);
    if (fd < 0)
        return false;
    // The size is checked before the buffer is made, so an oversized file costs no memory.
    bool ok = static_cast<std::uint64_t>(st.st_size) <= limit;
    if (ok)
    {
        // The buffer gets its full size at once, so the key-bearing bytes are never moved by a
        // growing vector.
        out.assign(static_cast<std::size_t>(st.st_size), 0);
        std::size_t done = 0;
        while (ok && done < out.size())
        {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            // An interrupted read is simply tried again, and `ok` is still true at this point.
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes before the expected end means the file became shorter after its size was
            // taken; that fails rather than leaving zeros at the end of `out`.
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

// What the steps of one element's key file share: the element, its device's key lengths and
// family, the output and the texts made from the key (wiped with it).
struct EKP_RUN
{
    PGM_CHAIN_ELEMENT& element;
    const PGMIO_CCF& setup;
    const ZUR_UROICE* device;
    const PGMIO_DEVICE_INFO& info;
    int family;
    std::string output;
    std::uint32_t n_key_bits;
    bool key_secure;
    bool skip_check;
    // Null until ekp_check_lengths has run. `key` below is null until ekp_key_texts has run, and
    // the steps that use them must come later.
    const PGM_JTAG_INFO* jtag = nullptr;
    const unsigned char* key = nullptr;
    EKP_TEXTS texts;

    // The initialisers use one another: `info` needs `device`, and `family` and `n_key_bits` need
    // `info`. Members are set in the order of their declaration, so that order must be kept. The
    // device and its information must not be null, which generate_key_prog_file checks before.
    EKP_RUN(PGM_CHAIN_ELEMENT& e, const PGMIO_CCF& s)
        : element(e), setup(s), device(e.get_device()), info(*device->get_info()),
          family(static_cast<int>(info.ekp_alg_family)), output(e.get_kpf_path()->fullpath()),
          n_key_bits(info.aes_n_nv_key_bits), key_secure(s.is_ekp_key_secure())
    {
        const int user_family = static_cast<int>(device->get_user_family_type());
        // This goes by the user family, not by the algorithm family that selects the procedures.
        // In family 51 the check is skipped only when the element is not an ES POF.
        skip_check = (user_family == FAMILY_WOLMERKV && !e.is_es_pof()) || user_family == FAMILY_JEBROV ||
                     user_family == FAMILY_ZENNOCKV;
    }
};

// Lengths from the device information bound every read of the key, IV and fuse data.
bool ekp_check_lengths(EKP_RUN& run)
{
    const PGMIO_DEVICE_INFO& info = run.info;
    const std::uint32_t n_key_bits = run.n_key_bits;
    // Whole bytes are needed for the checksum and whole digits for the texts. Family 61 places
    // exactly 128 key bits into its block, so a shorter key is refused, and family 6 needs a
    // usable fuse length.
    if (n_key_bits == 0 || n_key_bits % 8 != 0 || n_key_bits > MAX_KEY_BITS ||
        (run.family == FAMILY_QUILLSTOKE && n_key_bits < 128) ||
        (run.family == FAMILY_WICKENDER &&
         (info.aes_n_fuse_bits == 0 || info.aes_n_fuse_bits % 4 != 0 || info.aes_n_fuse_bits > MAX_FUSE_BITS)))
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("n_key_bits % 8 == 0 && n_key_bits <= key view");
        return false;
    }
    run.jtag = run.device->jtag_info();
    if (run.jtag == nullptr || run.jtag->n_idcodes() == 0)
        PGMIO_INTERNAL_ERROR("jtag_info->n_idcodes() > 0");
    return true;
}

// Step 1, the key: its text and the checksum of its bytes (of the reversed key in family 44).
void ekp_key_texts(EKP_RUN& run)
{
    const std::uint32_t n_key_bits = run.n_key_bits;
    // The caller has already tested this key for null. The pointer is kept in `run` for
    // quillstoke_words.
    run.key = run.element.get_key(PGM_AES_KEY_TYPE(0));
    const unsigned char* key = run.key;
    // Family 44 writes its key with the bits reversed end to end, and the checksum below must
    // follow the same form.
    hex_of_bits(run.texts.key, key, n_key_bits, run.family == FAMILY_JOSTLEMAR);
    if (run.texts.key.size() != n_key_bits / 4)
        PGMIO_INTERNAL_ERROR("static_cast<UINT> (gen_strlen(key_str)) == n_key_bits/4");
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < n_key_bits / 8; ++i)
    {
        unsigned char byte = key[i];
        if (run.family == FAMILY_JOSTLEMAR)
        {
            // Byte i of the reversed key is byte (n - 1 - i) with its bits reversed.
            const unsigned char source = key[n_key_bits / 8 - 1 - i];
            byte = 0;
            for (unsigned b = 0; b < 8; ++b)
                byte = static_cast<unsigned char>(byte | (((source >> b) & 1u) << (7 - b)));
        }
        // The sum of all key bytes: 32 bytes of 0xFF give 32 * 255 = 8160, written as "00001FE0".
        // Even the longest key allowed, 4096 bytes, stays far below the 32-bit limit.
        sum += byte;
    }
    run.texts.checksum += hex8(sum);
}

// Step 1, the IVs of a partial-reconfiguration image decrypted during reconfiguration.
bool ekp_iv_texts(EKP_RUN& run)
{
    // The length comes from the device information, while the arrays belong to the element, so the
    // two are compared before anything is read.
    const std::uint32_t n_iv_bits = run.info.n_iv_bits;
    const unsigned char* init_iv = run.element.get_iv();
    const unsigned char* swizzled_iv = run.element.get_swizzled_iv();
    if (init_iv == nullptr)
        PGMIO_INTERNAL_ERROR("init_iv_ptr != NULL");
    if (swizzled_iv == nullptr)
        PGMIO_INTERNAL_ERROR("swizzled_iv_ptr != NULL");
    // The element's IV arrays hold its own IV length: never read past them.
    if (n_iv_bits == 0 || n_iv_bits % 8 != 0 || n_iv_bits > run.element.get_n_iv_bits())
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("n_iv_bits <= element IV bits");
        return false;
    }
    hex_of_bits(run.texts.init_iv, init_iv, n_iv_bits, false);
    hex_of_bits(run.texts.swizzled_iv, swizzled_iv, n_iv_bits, false);
    if (run.texts.init_iv.size() != n_iv_bits / 4)
        PGMIO_INTERNAL_ERROR("static_cast<UINT> (gen_strlen(init_iv_str)) == n_iv_bits/4");
    if (run.texts.swizzled_iv.size() != n_iv_bits / 4)
        PGMIO_INTERNAL_ERROR("static_cast<UINT> (gen_strlen(swizzled_iv_str)) == n_iv_bits/4");
    // Set last, so the writers never see half-made IV texts.
    run.texts.with_ivs = true;
    return true;
}

// Step 1, the fuse text of family 6 and the IDCODE with its mask.
void ekp_fuse_and_idcode_texts(EKP_RUN& run)
{
    if (run.family == FAMILY_WICKENDER)
    {
        const std::uint32_t f = run.info.aes_n_fuse_bits;
        const std::uint32_t location = run.info.aes_fuse_bit_location;
        // The text is all zeros but for one bit, counted from the left. Location 5 falls into
        // digit 5 / 4 = 1, and 8 >> 1 = 4, so the text starts with "04".
        for (std::uint32_t j = 0; j < f / 4; ++j)
        {
            unsigned digit = 0;
            if (location / 4 == j)
                digit = 8u >> (location % 4);
            run.texts.fuse += HEX_DIGITS[digit];
        }
    }
    // Only the device's first IDCODE is used, and ekp_check_lengths has made sure there is one.
    const PGM_IDCODE first = run.jtag->idcode(0);
    run.texts.idcode = hex8(first.m_idcode);
    char buffer[16];
    // The top digit of the mask is forced to 0 because it covers the version field of the IDCODE.
    // A mask of FFFFFFFF becomes 0FFFFFFF, so other versions of the same device are accepted.
    std::snprintf(buffer, sizeof buffer, "0%07X", first.m_mask & 0x0FFFFFFFu);
    run.texts.idcode_mask = buffer;
}

// Steps 3 and 4: the STAPL text and its CRC over every line as written.
bool ekp_stapl_text(EKP_RUN& run, SECRET_TEXT& text, bool creator_notes)
{
    STAPL_WRITER writer(text, run.family, run.key_secure, run.skip_check, run.n_key_bits, run.info, run.texts);
    std::string device_name = run.device->get_name();  // the lookup standardises its argument in place
    if (!writer.write(creator_notes) ||
        !writer.write_body(FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(device_name, false, false)))
    {
        // A name that would break out of its STAPL string.
        ccf_ekp_post_file_error(run.output);
        return false;
    }
    // The CRC starts at 0xFFFF and is inverted at the end. It is computed before its own line is
    // appended and so does not cover that line.
    unsigned short crc = 0xFFFF;
    pgmio_jam_crc_update(&crc, text.str().data(), static_cast<unsigned>(text.size()));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "CRC %04X;\n", static_cast<unsigned>(crc ^ 0xFFFFu));
    text += buffer;
    return true;
}

// Steps 5 and 6: the text (kept beside the output on request) compiled into byte code, through
// temporaries that go on every path.
bool ekp_compile(EKP_RUN& run, const SECRET_TEXT& text, SECRET_BYTES& code)
{
    GEN_TEMP_FILE jam = GEN_TEMP_FILE::create(gen_get_temp_path(), "JAM", "jam");
    // The text is written through the descriptor held open by `jam`, and the compiler then reads
    // it by path.
    if (jam.empty() || !write_temporary(jam, text.str()))
    {
        ccf_ekp_post_file_error(jam.empty() ? gen_get_temp_path() : jam.path());
        return false;
    }
    // The copy is stored before the compiler runs, so it remains available when the compilation
    // fails.
    if (run.setup.is_ekp_keep_text() &&
        !write_private_file(run.output + FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_JAM_EXT),
                            text.str().data(), text.size()))
        return false;

    // Compile into a temporary beside the output.
    GEN_TEMP_FILE code_file(gen_create_temp_file(suite_path_folder(run.output), "ekp"));
    // The file has been created before the compiler gets its name, so the compiler writes into an
    // existing private file.
    if (code_file.empty())
    {
        ccf_ekp_post_file_error(run.output);
        return false;
    }
    std::string message;
    const int compiled = jbc2_compile(jam.path().c_str(), code_file.path().c_str(), 0, 0, 0, &message);
    // The compiler's message may quote the text: it is never shown.
    explicit_bzero(message.data(), message.size());
    // The text is removed before the result is looked at, so a failed compilation takes the same
    // way out.
    jam.remove();
    if (compiled != 0)
    {
        ccf_ekp_post_file_error(run.output);
        return false;
    }
    // The result is kept and the temporary removed first, so a failed read does not leave the byte
    // code behind.
    const bool read = read_bounded(code_file.path(), code.bytes, MAX_BYTE_CODE);
    code_file.remove();
    if (!read)
    {
        ccf_ekp_post_file_error(run.output);
        return false;
    }
    return true;
}

// Steps 7 and 8: the byte code, compressed unless asked otherwise, at the output, and the
// messages that say so.
bool ekp_write_key_file(EKP_RUN& run, const SECRET_BYTES& code)
{
    if (run.setup.is_ekp_uncompressed())
    {
        if (!write_private_file(run.output, code.bytes.data(), code.bytes.size()))
            return false;
    }
    else
    {
        SECRET_BYTES zipped;
        // zlib needs little more than the input size in the worst case, so twice the size plus 12
        // is ample. 1000 bytes of code get a buffer of 2012.
        zipped.bytes.assign(2 * code.bytes.size() + 12, 0);
        unsigned long zipped_length = static_cast<unsigned long>(zipped.bytes.size());
        // zipped_length goes in as the room available and comes back as the length used, and only
        // that much is written to the file.
        if (zlib_compress(zipped.bytes.data(), &zipped_length, code.bytes.data(),
                          static_cast<unsigned long>(code.bytes.size())) != ZLIB_OK)
        {
            ccf_ekp_post_file_error(run.output);
            return false;
        }
        if (zipped_length == 0)
            PGMIO_INTERNAL_ERROR("zipped_length > 0");
        if (!write_private_file(run.output, zipped.bytes.data(), zipped_length))
            return false;
    }
    // The messages follow the successful write, so they never announce a key file that is not
    // there.
    std::unique_ptr<MSG_POST>(msg_IPGMIO_EKP_FILE_CREATED(run.output))->post();
    if (run.key_secure)
        std::unique_ptr<MSG_POST>(msg_IPGMIO_DATA_INTEGRITY_TAMPER_PROTECTION_ENABLED(run.output))->post();
    return true;
}

// Step 9: the SVF files of the family's programming and configuration.
bool ekp_write_svf_files(EKP_RUN& run)
{
    const std::string svf = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_SVF_EXT);
    const SVF_WRITER svf_writer(run.family, run.key_secure, run.skip_check, run.n_key_bits, run.info, run.texts);
    const EKP_FAMILY traits = ekp_family(std::uint32_t(run.family));
    // The .pgm file is for non-volatile programming and the .cfg file for volatile configuration.
    // A family with both traits gets both files.
    if (traits.nv_program || run.family == FAMILY_QUILLSTOKE)
    {
        SECRET_TEXT out(16 * 1024);
        if (run.family == FAMILY_QUILLSTOKE)
            svf_writer.program_quillstoke(out);
        else
            svf_writer.program(out);
        // The SVF suffixes are added to the full output name, so these files stand beside the key
        // file and cannot replace it.
        if (!write_private_file(run.output + ".pgm" + svf, out.str().data(), out.size()))
            return false;
    }
    if (traits.configure)
    {
        SECRET_TEXT out(16 * 1024);
        svf_writer.configure(out);
        if (!write_private_file(run.output + ".cfg" + svf, out.str().data(), out.size()))
            return false;
    }
    return true;
}

// One element's key file.  False with a posted message.
bool make_key_file(PGM_CHAIN_ELEMENT& element, const FIO_PATH& pof_file, const PGMIO_CCF& setup, bool creator_notes)
{
    // The run owns all texts made from the key, so each return below also wipes them.
    EKP_RUN run(element, setup);
    if (!ekp_check_lengths(run))
        return false;
    // Steps 1 and 2: the texts made from the key (and, in family 61, from the POF).
    ekp_key_texts(run);
    // The IVs are needed in one case alone: family 51 with a partial-reconfiguration image that is
    // to be decrypted. Otherwise the evaluation stops before ekp_iv_texts is called.
    if (run.family == FAMILY_WOLMERKV && element.is_pr_image() && element.decrypt_pr_bitstream() &&
        !ekp_iv_texts(run))
        return false;
    ekp_fuse_and_idcode_texts(run);
    // Must come after ekp_key_texts, which sets run.key.
    if (run.family == FAMILY_QUILLSTOKE && !quillstoke_words(pof_file, run.info, run.key, run.texts))
        return false;

    // 64 KiB reserved so that the program text normally never has to move. Both buffers are wiped
    // on return.
    SECRET_TEXT text(64 * 1024);
    SECRET_BYTES code;
    // Each step needs the result of the one before, and the output file is replaced only when the
    // text has been compiled.
    if (!ekp_stapl_text(run, text, creator_notes) || !ekp_compile(run, text, code) || !ekp_write_key_file(run, code))
        return false;
    // The SVF files come last. If one fails the result is false, but the key file already written
    // stays in place.
    return !setup.is_ekp_svf() || ekp_write_svf_files(run);
}
}  // namespace

// Makes a key file for each element of the setup that asks for one, page by page and chain by
// chain. It stops at the first failure, and files finished before that stay. With no such element
// it returns true and writes nothing. Each element of family 61 reads the same `pof_file`, which
// must already have been written.
bool PGMIO_CCF::generate_key_prog_file(FIO_PATH pof_file)
{
    const bool creator_notes = !cfg_is_on("pgmio_test_skip_pof_creator_id", false);
    bool result = true;
    // `result` is part of both loop conditions because the break below leaves only the innermost
    // loop.
    for (unsigned p = 0; result && p < get_n_pages(); ++p)
        for (unsigned c = 0; result && c < get_width(); ++c)
            for (PGM_CHAIN_ELEMENT* element : get_device_chain(c, p))
            {
                if (element == nullptr || !element->generate_key_prog_file())
                    continue;
                const ZUR_UROICE* device = element->get_device();
                const PGMIO_DEVICE_INFO* info = device != nullptr ? device->get_info() : nullptr;
                const std::string message =
                    "Device " + element->get_user_display_name() + " doesn't support encryption";
                // This test also covers a missing device, since `info` is then null. make_key_file
                // dereferences both without asking again.
                if (info == nullptr || info->aes_n_v_key_bits == 0)
                {
                    PGMIO_INTERNAL_ERROR_NON_FATAL(message.c_str());
                    result = false;
                    break;
                }
                // The key must be present before the run starts, because ekp_key_texts reads it
                // without a null check.
                if (element->get_key(PGM_AES_KEY_TYPE(0)) == nullptr)
                {
                    PGMIO_INTERNAL_ERROR_NON_FATAL("key_ptr != NULL");
                    PGMIO_INTERNAL_ERROR_NON_FATAL(message.c_str());
                    result = false;
                    break;
                }
                if (!make_key_file(*element, pof_file, *this, creator_notes))
                {
                    // make_key_file has already reported the reason, so nothing is posted here.
                    result = false;
                    break;
                }
            }
    return result;
}
