// Design-security key programming through the SVF file: the fixed instruction sequences of
// the three key families (one device at a time, the others in BYPASS) and the key, backup
// and internal-configuration words of the QUILLSTOKE family (all its devices at once).
//
// Key and fuse bits are shifted as the image stores them and never written anywhere else.
// A key file without the key (or, where needed, fuse) bits and a device without its security
// status register length are device data: EPGMIO_SVF_DOES_NOT_SUPPORT, no file.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_dev_info_manager.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Given to load_ir by the QUILLSTOKE sequence, which drives the whole chain; the other families
// pass a single device index through KEY_SCANS.
constexpr unsigned ALL_DEVICES = 0xFFFFFFFFu;

enum class KEY_GROUP
{
    NONE,
    A,
    B,
    C
};

// Families that share an instruction sequence share a group. generate_ekp_data passes over a
// family in group NONE without an error, so a new family has no key written until it is listed
// here.
KEY_GROUP key_group(int family)
{
    switch (family)
    {
    case 6: case 49: case 50:
        return KEY_GROUP::A;
    case 7: case 8: case 9: case 18: case 45: case 51: case 53: case 54: case 55:
        return KEY_GROUP::B;
    case 44:
        return KEY_GROUP::C;
    default:
        return KEY_GROUP::NONE;
    }
}

// The scans of one device (device index i) of an n-device chain: its register of R bits in
// scan bits i to i + R - 1, one 0 bypass bit per other device.
class KEY_SCANS
{
public:
    // Keeps a reference to the writer, so the object must not outlive it. n must be at least 1
    // because the scan lengths use n - 1.
    KEY_SCANS(PGMIO_SVF& svf, unsigned n, unsigned i) : m_svf(svf), m_n(n), m_i(i) {}

    // The wait is in microseconds, while runtest() below takes clock counts.
    void ir(unsigned instruction, unsigned wait_us, bool bypass_85 = true)
    {
        m_svf.load_ir(instruction, wait_us, nullptr, m_i, bypass_85);
    }
    void runtest(std::uint64_t tcks) { m_svf.create_statement(SVF_RUNTEST, "IDLE", tcks, "IDLE", nullptr); }
    // TDI from `bits` (R bits, or zeros when null).
    void data(const unsigned char* bits, unsigned r)
    {
        // The buffer starts as zeros, so the bypass bits, and the whole scan when `bits` is null,
        // shift 0.
        std::vector<unsigned char> tdi = buffer(r);
        if (bits != nullptr)
            pgmio_svf_copy_bits(tdi.data(), m_i, bits, r);
        sdr(r, tdi.data(), nullptr, nullptr);
    }
    void idle() { data(nullptr, 1); }
    // Status register of L bits: TDI 0, expected `expected` under `mask` (bit k of each).
    void status(unsigned l, std::uint64_t expected, std::uint64_t mask)
    {
        std::vector<unsigned char> tdi = buffer(l), tdo = buffer(l), m = buffer(l);
        // Stops at 64 because `expected` and `mask` have no more bits. Longer registers are
        // shifted in full, but their upper bits are not compared.
        for (unsigned k = 0; k < l && k < 64; ++k)
        {
            pgmio_svf_set_bit(tdo.data(), m_i + k, (expected >> k) & 1u);
            pgmio_svf_set_bit(m.data(), m_i + k, (mask >> k) & 1u);
        }
        sdr(l, tdi.data(), tdo.data(), m.data());
    }
    void state(std::initializer_list<const char*> names)
    {
        std::vector<const char*> list(names);
        m_svf.create_statement(SVF_STATE, unsigned(list.size()), const_cast<const char**>(list.data()), nullptr);
    }

private:
    // Rounds up to whole bytes, sometimes with one to spare. With three devices and a 4-bit
    // register the scan has 6 bits and fits in one byte; device 1 then owns bits 1 to 4.
    std::vector<unsigned char> buffer(unsigned r) const { return std::vector<unsigned char>((m_n - 1ull + r) / 8 + 1, 0); }
    void sdr(unsigned r, const unsigned char* tdi, const unsigned char* tdo, const unsigned char* mask)
    {
        m_svf.create_statement(SVF_SDR, m_n - 1 + r, reinterpret_cast<const char*>(tdi),
                               reinterpret_cast<const char*>(tdo), reinterpret_cast<const char*>(mask), nullptr,
                               nullptr);
    }
    PGMIO_SVF& m_svf;
    unsigned m_n;
    unsigned m_i;
};

// Keeps the bits of `mask` below `l`.
std::uint64_t low_bits(std::uint64_t value, unsigned l)
{
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. For example, 0x600AE
    // cut to 8 bits is 0xAE.
    return l >= 64 ? value : value & ((1ull << l) - 1);
}

}  // namespace

// Writes one complete key sequence per device and stops at the first failure. Each sequence checks
// the status register, loads the key, checks the status again and ends in RESET.
void PGMIO_SVF::generate_ekp_data()
{
    const unsigned n = m_n_devices;
    for (unsigned i = 0; i < n && !m_failed; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        const ZUR_UROICE* device = element->get_device();
        const int family = int(device->get_user_family_type());
        const KEY_GROUP group = key_group(family);
        if (group == KEY_GROUP::NONE)
            continue;
        const PGMIO_BITFIELD* image = element->get_bitfield();
        const bool ekp = element->is_ekp(false);
        // Both counts are 0 without a key file or an image. `usable` tests k first, so a null
        // image is never dereferenced there.
        const unsigned f = ekp && image != nullptr ? image->get_n_fuse_bits() : 0;
        const unsigned k = ekp && image != nullptr ? image->get_n_key_bits() : 0;
        const PGMIO_DEVICE_INFO* info = device->get_info();
        const unsigned l = info != nullptr ? info->aes_n_verify_bits : 0;
        const bool usable = k > 1 && image->get_key_data_base_address() != nullptr &&
                            (group != KEY_GROUP::A || (f > 1 && image->get_fuse_data_base_address() != nullptr));
        // A device without a key file is just skipped. A key file whose bits are missing, or whose
        // device has no status length, is an error.
        if (!usable || l == 0)
        {
            // "Missing Design Security key data": a key file without its bits.
            if (ekp)
                fail_device_data(device->get_name());
            continue;
        }
        const unsigned char* key = image->get_key_data_base_address();
        // Selects the extra step after the key load (instruction 229, 230 or 224, depending on the
        // group and key type), which mostly ends with a stricter status check.
        const bool bit7 = (image->get_jam_device_type() & 0x80u) != 0;
        KEY_SCANS s(*this, n, i);
        if (group == KEY_GROUP::A)
        {
            // Bits 1 to 3 of the status must be 0 before anything is written. The fuse bits go in
            // first under instruction 16, then the key under 784. Bit 3 must then read 1, and
            // after the extra step bits 1 and 2 as well. Bit 0 is never compared.
            s.ir(19, 100);
            s.status(l, 0, 0xE);
            s.ir(1, 100000);
            s.ir(13, 2500);
            s.ir(2, 500);
            s.ir(16, 100);
            s.data(image->get_fuse_data_base_address(), f);
            s.runtest(256);
            s.state({"RESET", "IDLE"});
            s.ir(2, 500);
            s.ir(784, 100);
            s.data(key, k);
            s.runtest(256);
            s.ir(1, 100000);
            s.ir(19, 100);
            s.status(l, 0x8, 0xE);
            if (bit7)
            {
                s.ir(229, 100);
                s.ir(1, 100000);
                s.ir(41, 100);
                s.ir(1, 100000);
                s.ir(19, 100);
                s.status(l, 0xE, 0xE);
            }
            s.ir(1, 100000);
            s.state({"RESET"});
            continue;
        }
        if (group == KEY_GROUP::B)
        {
            // Changes the element itself, before the flag is read on the next line, so family 53
            // always takes the volatile branch.
            if (family == 53)
                element->set_configure_volatile_security_key(true);
            const bool is_volatile = element->get_configure_volatile_security_key();
            // These devices get the extra lock step but no status check after it. Family 51 does
            // get the check when is_es_pof() is true, though it keeps the short wait.
            const bool early_exit = family == 8 || family == 9 || family == 18 || (family == 51 && !element->is_es_pof());
            const bool short_wait = family == 8 || family == 9 || family == 18 || family == 51;
            // Status bits to compare. A volatile key starts with 0xC and a non-volatile one with
            // 0xE. Length 6 gives 0x3E for a non-volatile key; length 9 gives 0xCC or 0xDE.
            // low_bits then drops bits the register does not have.
            std::uint64_t m = 0xC | (is_volatile ? 0 : 0x2);
            if (l == 6 && !is_volatile)
                m |= 0x30;
            if (l == 9)
                m |= (is_volatile ? 0 : 0x10) | 0xC0;
            m = low_bits(m, l);
            // `info` cannot be null here: a null one would have given l = 0 and left the loop
            // above.
            if (info->need_factory_instr)
            {
                create_statement(SVF_WAIT, "IDLE", 200, "IDLE", nullptr);
                s.ir(641, 1000000);
            }
            s.ir(19, 100);
            s.status(l, 0, m);
            s.ir(1, short_wait ? 500 : 100000);
            s.ir(13, 2500);
            if (!short_wait)
                s.ir(2, 500);
            s.ir(41, 100);
            s.runtest(100);
            if (!is_volatile)
            {
                s.ir(791, 100);
                s.ir(784, 100);
                s.data(key, k);
                s.runtest(1024);
                s.ir(1, 100000);
                s.ir(19, 100);
                // Expects bits 1 and 3 set. The remaining bits in the mask must still read 0, so
                // an unexpected bit also fails the check.
                s.status(l, 0xA, m);
                if (bit7)
                {
                    s.ir(229, 100);
                    s.ir(1, 100000);
                    if (!early_exit)
                    {
                        s.ir(19, 100);
                        s.status(l, 0xE, m);
                    }
                }
            }
            else
            {
                s.ir(429, 100);
                s.data(key, k);
                s.runtest(1024);
                s.ir(1, 100000);
                s.ir(19, 100);
                // Bit 0 is not in the mask for the first check. It is added here because a loaded
                // volatile key must show it as 1, with the other compared bits still 0.
                s.status(l, 0x1, m | 0x1);
                // The check after this step needs bit 4, which registers of 6 and 9 bits have.
                if ((l == 6 || l == 9) && bit7)
                {
                    s.ir(230, 100);
                    s.ir(1, 100000);
                    if (!early_exit)
                    {
                        s.ir(19, 100);
                        s.status(l, 0x11, m | 0x11);
                    }
                }
            }
            s.ir(1, 100000);
            s.state({"RESET"});
            continue;
        }
        // Group C.
        const bool is_volatile = element->get_configure_volatile_security_key();
        // The mask for the checks of this group, cut to the register length. Bit 0 is missing for
        // a volatile key and joins only after the key is loaded.
        std::uint64_t p = low_bits(is_volatile ? 0x680E0 : 0x600AE, l);
        const std::uint64_t w = std::max<std::uint64_t>(compute_n_tcks(100), 200);
        // This group ends data scans in DRPAUSE and instruction scans in IDLE. The two statements
        // at its end set IDLE and IRPAUSE again; without them the end states would carry over to
        // the next device.
        create_statement(SVF_ENDDR, "DRPAUSE", nullptr);
        create_statement(SVF_ENDIR, "IDLE", nullptr);
        s.ir(19, 100);
        s.status(l, 0, p);
        s.ir(41, 100);
        s.runtest(100);
        s.ir(1, 1000);
        s.runtest(w);
        s.ir(13, 2500);
        s.idle();
        s.runtest(100000);
        if (!is_volatile)
        {
            s.ir(804, 500);
            s.ir(784, 100);
            s.runtest(2000);
            // Of the 264 scans only the second carries the key; the others shift a single 0 bit.
            // Each is followed by the same wait of at least 200 clocks.
            for (unsigned scan = 0; scan < 264; ++scan)
            {
                if (scan == 1)
                    s.data(key, k);
                else
                    s.idle();
                s.runtest(w);
            }
        }
        else
        {
            s.ir(429, 500);
            s.runtest(2000);
            s.data(key, k);
            s.runtest(1000);
        }
        s.ir(1023, 500);
        s.ir(1, 1000);
        s.runtest(100000);
        std::uint64_t e = low_bits(is_volatile ? 0x1 : 0xA, l);
        if (is_volatile)
            p = low_bits(p | 0x1, l);
        s.ir(19, 100);
        s.status(l, e, p);
        if (bit7)
        {
            // The only load in these sequences that passes false for bypass_85.
            s.ir(85, 1000, false);
            s.runtest(100000);
            s.ir(224, 1000);
            s.runtest(100);
            s.idle();
            s.runtest(w);
            s.ir(1, 1000);
            s.runtest(100000);
            // Adds bit 4 to both value and mask, so the earlier bits are checked again: a
            // non-volatile key goes from 0xA to 0x1A.
            e = low_bits(e | 0x10, l);
            p = low_bits(p | 0x10, l);
            s.ir(19, 100);
            s.status(l, e, p);
        }
        s.ir(1, 100000);
        s.state({"RESET"});
        create_statement(SVF_ENDDR, "IDLE", nullptr);
        create_statement(SVF_ENDIR, "IRPAUSE", nullptr);
    }
}

// Programs all active QUILLSTOKE devices in shared scans. The first loop marks the active elements
// in their operation mask, fill() reads that mark to lay out the buffers, and the statements
// follow only when the data is complete.
void PGMIO_SVF::generate_ekp_quillstoke_data()
{
    const std::size_t n = m_chain->size();
    std::size_t a = 0;
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        bool family = false;
        const bool active = element->is_ekp_quillstoke(&family) && !element->get_path().fullpath().empty();
        element->set_operation_mask(active ? 1 : 0);
        if (!active)
            continue;
        ++a;
        const PGMIO_BITFIELD* image = element->get_bitfield();
        // Checked for each active element before a buffer is built, because the lambdas below use
        // these pointers without testing them.
        if (image == nullptr || image->get_qx_ekp_icb_data() == nullptr || image->get_qx_ekp_backup_data() == nullptr ||
            image->get_qx_ekp_backup_address() == nullptr)
        {
            // "Missing Design Security key data".
            fail_device_data(element->get_device()->get_name());
            return;
        }
    }
    // With no active device there is nothing to program. The error names the first chain element,
    // or nothing when the chain is empty.
    if (a == 0 || a > n)
    {
        fail_device_data(n != 0 ? (*m_chain)[0]->get_device()->get_name() : std::string());
        return;
    }
    // Scan buffers packed from the last chain element: 0-31 ICB words, 32-35 backup words,
    // 36 the backup address, 37 the compare mask, 38 the DSM verify.
    const std::uint64_t word_bits = n + 31ull * a;
    // An active device takes 23 address bits or 32 word bits, the others 1 bit each. Three devices
    // with one active give 25 and 34 bits. The buffers are sized for the longer scan and serve
    // both.
    const std::uint64_t address_bits = n + 22ull * a;
    std::vector<std::vector<unsigned char>> buffers(39, std::vector<unsigned char>(word_bits / 8 + 1, 0));
    auto fill = [&](std::vector<unsigned char>& buffer, unsigned width, auto source) {
        std::uint64_t at = 0;
        // Runs backwards because the last chain element owns the lowest scan bits. Testing before
        // the decrement lets the unsigned index stop at 0.
        for (std::size_t k = n; k-- > 0;)
        {
            const PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
            if (element->get_operation_mask() == 0)
            {
                ++at;
                continue;
            }
            const unsigned char* bits = source(element->get_bitfield());
            // A null source means all ones. Buffer 37 uses this as a mask that compares every word
            // bit of an active device, while bypass bits stay 0 and are ignored.
            if (bits != nullptr)
                pgmio_svf_copy_bits(buffer.data(), at, bits, width);
            else
                for (unsigned b = 0; b < width; ++b)
                    pgmio_svf_set_bit(buffer.data(), at + b, true);
            at += width;
        }
    };
    std::vector<unsigned char> word(4);
    for (unsigned w = 0; w < 32; ++w)
        fill(buffers[w], 32, [&](const PGMIO_BITFIELD* image) {
            // The scratch word is reused for each device, which works because fill() copies it
            // before asking for the next one.
            pgmio_svf_copy_bits(word.data(), 0, image->get_qx_ekp_icb_data() + 4 * w, 32);
            return word.data();
        });
    for (unsigned w = 0; w < 4; ++w)
        fill(buffers[32 + w], 32, [&](const PGMIO_BITFIELD* image) { return image->get_qx_ekp_backup_data() + 4 * w; });
    fill(buffers[36], 23, [](const PGMIO_BITFIELD* image) { return image->get_qx_ekp_backup_address(); });
    fill(buffers[37], 32, [](const PGMIO_BITFIELD*) { return static_cast<const unsigned char*>(nullptr); });
    const std::vector<unsigned char> zeros(word_bits / 8 + 1, 0);
    auto sdr = [&](std::uint64_t bits, const std::vector<unsigned char>* tdi, const std::vector<unsigned char>* tdo,
                   const std::vector<unsigned char>* mask) {
        auto raw = [](const std::vector<unsigned char>* b) {
            return b != nullptr ? reinterpret_cast<const char*>(b->data()) : nullptr;
        };
        create_statement(SVF_SDR, unsigned(bits), raw(tdi), raw(tdo), raw(mask), nullptr, nullptr);
    };
    auto comment_block = [&](const char* title) {
        char empty[1] = "";
        std::string text = title;
        create_statement(SVF_COMMENT, empty);
        create_statement(SVF_COMMENT, text.data());
        create_statement(SVF_COMMENT, empty);
    };
    // Gives each shifted word 320 us in IDLE before the next one arrives.
    auto pulse = [&]() { create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(320), "IDLE", nullptr); };

    // The order is clear, program the backup words, read them back, then program the 32 ICB words.
    // The verify vector is created after the clear and again after the last step.
    load_ir(716, 10000, nullptr, ALL_DEVICES, true);
    comment_block("Qev 10 DSM Clear");
    load_ir(515, 1, nullptr, ALL_DEVICES, true);
    sdr(address_bits, &zeros, nullptr, nullptr);
    load_ir(1010, 350000, nullptr, ALL_DEVICES, true);
    create_quillstoke_dsm_verify_vector(buffers[38].data());

    comment_block("Qev 10 Program");
    load_ir(515, 1, nullptr, ALL_DEVICES, true);
    sdr(address_bits, &buffers[36], nullptr, nullptr);
    load_ir(756, 1, nullptr, ALL_DEVICES, true);
    // The address is loaded once and the four words follow without another address scan. The
    // read-back therefore loads the same address again before its first word.
    for (unsigned w = 0; w < 4; ++w)
    {
        sdr(word_bits, &buffers[32 + w], nullptr, nullptr);
        pulse();
    }
    comment_block("Qev 10 Verify");
    load_ir(515, 1, nullptr, ALL_DEVICES, true);
    sdr(address_bits, &buffers[36], nullptr, nullptr);
    load_ir(517, 1, nullptr, ALL_DEVICES, true);
    // Shifts zeros in and compares what comes out with the words just programmed; no pulse is
    // needed between reads.
    for (unsigned w = 0; w < 4; ++w)
        sdr(word_bits, &zeros, &buffers[32 + w], &buffers[37]);

    comment_block("Qev 10 DSM Program");
    load_ir(515, 1, nullptr, ALL_DEVICES, true);
    sdr(address_bits, &zeros, nullptr, nullptr);
    load_ir(1012, 350000, nullptr, ALL_DEVICES, true);
    for (unsigned w = 0; w < 32; ++w)
    {
        sdr(word_bits, &buffers[w], nullptr, nullptr);
        pulse();
    }
    // The buffer was already used for the vector after the clear, so it is zeroed to give the
    // second call the same starting content.
    std::fill(buffers[38].begin(), buffers[38].end(), 0);
    create_quillstoke_dsm_verify_vector(buffers[38].data());
    load_ir(513, 10000, nullptr, ALL_DEVICES, true);
}
