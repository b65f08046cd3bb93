// The data block of one configuration page: the lanes interleaved bit by bit (MSEL bit-slice
// layout) and sized for the target device, compressed for configuration-flash devices and
// read-padded for serial configuration devices; or, for on-chip configuration flash, the
// frames of lane 0 one after another.
#include "pgmio_conversion_writer.h"

#include "cfg.h"
#include "gen.h"
#include "gfpdb.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_conversion_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_memory.h"
#include "pgmio_image_sources.h"
#include "pgmio_lane_weave.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_msg.h"
#include "pgmio_nibble_compress.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace pgmio_conversion_families;

namespace
{
typedef std::deque<PGMIO_BIT_VECTOR*> LANE;


bool is_active_serial(int mode)
{
    return mode == 7 || mode == 13;
}

bool is_older_cfg_device(int family)
{
    return family == FAMILY_ZPD1 || family == FAMILY_ZPD2;
}

// Families whose last frame an older configuration device leaves out.
bool is_older_fpga_family(int family)
{
    return (family >= 1 && family <= 5) || family == 19 || family == 23 || (family >= 25 && family <= 29);
}

void post_setting_error(const std::string& text)
{
    pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(text));
}

// spread[L][b]: the bits of byte b placed L apart (bit k at bit L * k).
struct SPREAD_TABLES
{
    std::array<std::array<std::uint64_t, 256>, 9> spread{};
    SPREAD_TABLES()
    {
        for (unsigned lanes = 1; lanes <= 8; ++lanes)
            for (unsigned b = 0; b < 256; ++b)
            {
                std::uint64_t v = 0;
                for (unsigned k = 0; k < 8; ++k)
                    if ((b >> k) & 1u)
                        v |= std::uint64_t(1) << (lanes * k);
                spread[lanes][b] = v;
            }
    }
};

const SPREAD_TABLES& spread_tables()
{
    static const SPREAD_TABLES tables;
    return tables;
}

// The bits of one lane in stream order, eight at a time: `pre` bits of pre-padding, then the
// frames (the last without its padding), then ones.
class LANE_READER
{
public:
    LANE_READER(const std::vector<PGMIO_BIT_VECTOR*>& frames, std::uint64_t pre, bool pre_ones)
        : m_frames(frames), m_pre(pre), m_pre_ones(pre_ones)
    {
        open_frame();
    }

    unsigned next_byte()
    {
        if (m_count < 8)
            refill();
        const unsigned value = static_cast<unsigned>(m_acc & 0xFFu);
        m_acc >>= 8;
        m_count -= 8;
        return value;
    }

    // 64 bits at once: bit k of the result is the k-th next bit.
    std::uint64_t next_word()
    {
        if (m_pre == 0 && m_count < 64 && m_frame < m_frames.size() && m_frame_bits - 8 * m_byte >= 64)
        {
            std::uint64_t word;
            std::memcpy(&word, m_frames[m_frame]->get_base_address() + m_byte, 8);
            m_byte += 8;
            std::uint64_t out = word;
            if (m_count != 0)
            {
                out = m_acc | (word << m_count);
                m_acc = word >> (64 - m_count);
            }
            if (8 * m_byte == m_frame_bits)
            {
                ++m_frame;
                open_frame();
            }
            return out;
        }
        std::uint64_t out = 0;
        for (unsigned k = 0; k < 8; ++k)
            out |= std::uint64_t(next_byte()) << (8 * k);
        return out;
    }

    // The next `count` words (as next_word gives them) to out[0], out[stride], ...; whole
    // words of a frame in one run.
    void next_words(std::uint64_t* out, std::size_t count, std::size_t stride)
    {
        while (count > 0)
        {
            const std::uint64_t whole =
                m_pre == 0 && m_count < 64 && m_frame < m_frames.size() ? (m_frame_bits - 8 * m_byte) / 64 : 0;
            if (whole == 0)
            {
                *out = next_word();
                out += stride;
                --count;
                continue;
            }
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, whole));
            const unsigned char* data = m_frames[m_frame]->get_base_address() + m_byte;
            if (m_count == 0)
                for (std::size_t k = 0; k < n; ++k, out += stride)
                    std::memcpy(out, data + 8 * k, 8);
            else
                for (std::size_t k = 0; k < n; ++k, out += stride)
                {
                    std::uint64_t word;
                    std::memcpy(&word, data + 8 * k, 8);
                    *out = m_acc | (word << m_count);
                    m_acc = word >> (64 - m_count);
                }
            m_byte += 8 * n;
            count -= n;
            if (8 * m_byte == m_frame_bits)
            {
                ++m_frame;
                open_frame();
            }
        }
    }

private:
    void open_frame()
    {
        m_byte = 0;
        m_frame_bits = 0;
        while (m_frame < m_frames.size())
        {
            const PGMIO_BIT_VECTOR* frame = m_frames[m_frame];
            m_frame_bits = frame->get_bit_size() - (m_frame + 1 == m_frames.size() ? frame->get_padding() : 0);
            if (m_frame_bits > 0)
                return;
            ++m_frame;
        }
    }

    void append(std::uint64_t bits, unsigned n)
    {
        if (n < 64)
            bits &= (std::uint64_t(1) << n) - 1u;
        m_acc |= bits << m_count;
        m_count += n;
    }

    // Fills the accumulator to at least 8 bits.
    void refill()
    {
        while (m_count < 8)
        {
            if (m_pre > 0)
            {
                const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(m_pre, 56 - m_count));
                append(m_pre_ones ? ~std::uint64_t(0) : 0, n);
                m_pre -= n;
                continue;
            }
            if (m_frame >= m_frames.size())
            {
                append(~std::uint64_t(0), 64 - m_count);
                continue;
            }
            const unsigned char* data = m_frames[m_frame]->get_base_address();
            const std::uint64_t rest = m_frame_bits - 8 * m_byte;
            if (rest >= 64 && m_count <= 8)
            {
                // Whole bytes of the frame, a word at a time.
                const unsigned n_bytes = (64 - m_count) / 8;
                std::uint64_t word;
                std::memcpy(&word, data + m_byte, 8);
                append(word, 8 * n_bytes);
                m_byte += n_bytes;
                // A frame that ended on this word is left here, so that no read looks past it.
                if (8 * m_byte == m_frame_bits)
                {
                    ++m_frame;
                    open_frame();
                }
            }
            else
            {
                const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(rest, 8));
                append(data[m_byte], n);
                ++m_byte;
                if (n == rest)
                {
                    ++m_frame;
                    open_frame();
                }
            }
        }
    }

    const std::vector<PGMIO_BIT_VECTOR*>& m_frames;
    std::uint64_t m_pre;
    bool m_pre_ones;
    std::size_t m_frame = 0;
    std::uint64_t m_byte = 0;
    std::uint64_t m_frame_bits = 0;
    std::uint64_t m_acc = 0;
    unsigned m_count = 0;
};

// Several lanes of `lane_bits` bits each, interleaved: output bit lane + n * k is bit k of
// the lane's stream.  Eight bits of every lane make n whole output bytes, spread by table.
// Every one of the out_bytes bytes is written (the block may come unset).
void interleave_lanes(unsigned char* out, std::uint64_t out_bytes, const std::vector<std::vector<PGMIO_BIT_VECTOR*>>& frames,
                      const std::vector<std::uint64_t>& pre, bool pre_ones, std::uint64_t lane_bits)
{
    static_assert(std::endian::native == std::endian::little, "the word spread assumes little-endian words");
    const unsigned n = static_cast<unsigned>(frames.size());
    PGMIO_ASSERT(n >= 2 && n <= 8);
    const std::array<std::uint64_t, 256>& spread = spread_tables().spread[n];
    std::vector<LANE_READER> readers;
    readers.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        readers.emplace_back(frames[i], pre[i], pre_ones);
    const std::uint64_t groups = (lane_bits + 7) / 8;
    PGMIO_ASSERT((n * lane_bits + 7) / 8 <= out_bytes);
    std::uint64_t g = 0;
    if (n == 8)
    {
        // Eight lanes: runs of words of every lane side by side (16 KB, kept in the cache),
        // then woven; each word of every lane makes 64 output bytes.
        constexpr std::size_t k_run = 256;
        std::vector<std::uint64_t> run(8 * k_run);
        for (;;)
        {
            const std::uint64_t left = std::min(groups - g, out_bytes / 8 - g) / 8;
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, k_run));
            if (count == 0)
                break;
            for (unsigned i = 0; i < 8; ++i)
                readers[i].next_words(run.data() + i, count, 8);
            pgmio_weave_eight_lanes(out + g * 8, run.data(), count);
            g += 8 * count;
        }
    }
    // Eight groups at a time from a word of every lane.
    std::array<std::uint64_t, 8> words{};
    for (; n < 8 && g + 8 <= groups && (g + 8) * n + 8 <= out_bytes; g += 8)
    {
        for (unsigned i = 0; i < n; ++i)
            words[i] = readers[i].next_word();
        unsigned char* at = out + g * n;
        for (unsigned j = 0; j < 8; ++j, at += n)
        {
            std::uint64_t value = 0;
            for (unsigned i = 0; i < n; ++i)
                value |= spread[(words[i] >> (8 * j)) & 0xFFu] << i;
            std::memcpy(at, &value, 8);
        }
    }
    for (; g < groups; ++g)
    {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < n; ++i)
            value |= spread[readers[i].next_byte()] << i;
        const std::uint64_t at = g * n;
        if (at + 8 <= out_bytes)
            std::memcpy(out + at, &value, 8);
        else
            for (std::uint64_t k = 0; k < n && at + k < out_bytes; ++k, value >>= 8)
                out[at + k] = static_cast<unsigned char>(value);
    }
    // Bytes past the last group (none when the page is a whole number of groups) are ones.
    if (groups * n < out_bytes)
        std::memset(out + groups * n, 0xFF, static_cast<std::size_t>(out_bytes - groups * n));
}

bool page_image_get_bit(const unsigned char* data, std::uint64_t bit)
{
    return ((data[bit / 8] >> (bit % 8)) & 1u) != 0;
}

// The frames of a lane in stream order, without the last one when trimming.
std::vector<PGMIO_BIT_VECTOR*> stream_frames(const LANE& lane, bool trim)
{
    std::vector<PGMIO_BIT_VECTOR*> frames;
    const std::size_t n = lane.size();
    const std::size_t stop = trim && n > 0 ? 1 : 0;
    for (std::size_t k = n; k > stop; --k)
        if (lane[k - 1] != nullptr)
            frames.push_back(lane[k - 1]);
    return frames;
}

// What the serial read paddings need of the target flash.
struct FLASH_FACTS
{
    bool large = false;
    bool micron = false;
    bool clocks_valid = false;
    unsigned u = 0;
    unsigned t = 0;
};

FLASH_FACTS flash_facts(const GFPDB_QSPI_FLASH* db_flash, const ZUR_UROICE* eprom)
{
    FLASH_FACTS facts;
    if (db_flash != nullptr)
    {
        const GFPDB_QSPI_MGR database;
        facts.large = db_flash->get_density_in_bytes() * 8 > 0x8000000ull;
        facts.micron = pgmio_flash_is_micron_type(
            db_flash->get_name(), [&database](const std::string& name) { return database.get_flash(name, true); });
        facts.u = db_flash->get_dummy_clock_cycle();
        facts.t = db_flash->get_dummy_clock_cycle_x4();
        facts.clocks_valid = true;
        return facts;
    }
    const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(eprom);
    if (record == nullptr)
        return facts;
    facts.large = record->get_device_bit_count() > 0x8000000u;
    if (const PGMIO_ASC_INFO* asc = record->get_asc_info())
    {
        facts.micron = (asc->m_asc_info & (1u << 19)) != 0;
        facts.u = (asc->m_asc_info >> 4) & 0xFu;
        facts.t = (asc->m_asc_info >> 8) & 0xFu;
        facts.clocks_valid = (asc->m_asc_info & (1u << 16)) != 0;
    }
    return facts;
}

// The read paddings of a serial configuration device: first-read padding W, second-read
// byte offset D, second-read padding P.
struct READ_PADDING
{
    long long w = 0;
    bool d = false;
    long long p = 0;
};

READ_PADDING serial_read_padding(PGMIO_CCF& setup, const PGMIO_DEVICE_INFO& info, const FLASH_FACTS& facts, int mode,
                                 std::uint32_t mode_word)
{
    READ_PADDING r;
    const bool e = info.as_read_in_two_steps;
    bool g = (e && !facts.micron) ? false : facts.large;
    const unsigned word_mode = mode_word & 0x1Fu;
    if ((word_mode == 7 || word_mode == 13) && ((mode_word >> 6) & 0x7u) == 0)
        g = g && e;
    unsigned u = facts.u;
    unsigned t = facts.t;
    if (facts.clocks_valid && cfg_is_on("PGMIO_USING_CPF_ADVANCED_OPTIONS", false))
    {
        u = static_cast<unsigned>(cfg_get_int_value("PGMIO_ASx1_DUMMY_CLK", static_cast<int>(u))) & 0xFu;
        t = static_cast<unsigned>(cfg_get_int_value("PGMIO_ASx4_DUMMY_CLK", static_cast<int>(t))) & 0xFu;
    }
    long long v = 0;
    if (!info.advanced_family || e)
    {
        v = (g ? 0 : 8) + ((info.as_cb_4byte_addressing || e) ? 4 : 0);
        if (v == 0 && u == 15)
            u = 8;
    }
    else if (!info.use_sdm && facts.clocks_valid)
    {
        if (mode == 13)
        {
            v = g ? info.spi_dummy_clk_x4_256mb : info.spi_dummy_clk_x4_128mb;
            u = t;
        }
        else
            v = g ? info.spi_dummy_clk_x1_256mb : info.spi_dummy_clk_x1_128mb;
    }
    else
        return r;
    if (u != 15)
    {
        r.w = v - static_cast<long long>(u);
        if (mode == 13 && info.advanced_family && !e)
            r.w *= 4;
    }
    setup.set_extra_front_padding_bit_count(r.w < 0 ? 0u : static_cast<std::uint32_t>(r.w));
    r.d = e && g;
    if (e && mode == 13)
        r.p = t == 15 ? 0 : 4 * ((g ? 10 : 12) - static_cast<long long>(t));
    else
        r.p = e ? r.w : 0;
    return r;
}

// The padded image of a serial read: T bits of ones, the zero bits of the source copied in
// with the front padding and, for a two-step read, the gap of the second read.  False after
// the message for switch values that give no sound image.
bool build_padded_image(std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA>& image, std::uint64_t& allocated, std::uint64_t& used,
                        const PGMIO_DEVICE_INFO& info, int mode, bool e, READ_PADDING pad)
{
    const bool c = cfg_is_on("PGM_OVERWRITE_CB_READ_FOR_ALL_FAMILY", e);
    const long long f0 = cfg_get_int_value("PGM_OVERWRITE_FIRST_READ_PADDING_BITS", static_cast<int>(pad.w));
    if (c)
    {
        pad.d = cfg_is_on("PGM_OVERWRITE_SECOND_READ_BYTE_OFFSET", pad.d);
        pad.p = cfg_get_int_value("PGM_OVERWRITE_SECOND_READ_PADDING_BITS", static_cast<int>(pad.p));
    }
    else
    {
        pad.d = false;
        pad.p = 0;
    }
    if (f0 == 0 && !pad.d && pad.p == 0)
        return true;
    const long long k = c ? cfg_get_int_value("PGM_OVERWRITE_SECOND_READ_BYTE_ADDR",
                                              static_cast<int>(info.as_second_offset_addr))
                          : 0;
    const long long x = pad.d ? cfg_get_int_value("PGM_OVERWRITE_SECOND_READ_BYTE_COUNT", static_cast<int>(255 * k)) : 0;
    const long long a = static_cast<long long>(allocated);
    if (allocated != used)
    {
        post_setting_error("read paddings need a page that fills its whole block");
        return false;
    }
    long long total = 0;
    if (c)
    {
        if (f0 > 32)
        {
            post_setting_error("PGM_OVERWRITE_FIRST_READ_PADDING_BITS is above 32");
            return false;
        }
        if (pad.d && x <= 0)
        {
            post_setting_error("a second-read byte offset needs a positive extra byte count");
            return false;
        }
        const long long y = mode == 13 ? info.asx4_second_offset_extra_bytes : info.asx1_second_offset_extra_bytes;
        if (k < 0 || x < 0 || 8 * k > a || 8 * (x + k + y) + pad.p < std::max(f0, 0ll) + 8 * k - std::max(-f0, 0ll))
        {
            post_setting_error("the second-read address or padding lies outside the page");
            return false;
        }
        total = a + 8 * (x + y) + pad.p;
    }
    else
    {
        if (pad.d && x == 0)
        {
            post_setting_error("a second-read byte offset needs a positive extra byte count");
            return false;
        }
        total = a + f0;
    }
    if (total <= 0 || static_cast<unsigned long long>(total) > PGMIO_MAX_BLOCK_BITS || -f0 > a)
    {
        post_setting_error("the padded page does not fit 32 bits");
        return false;
    }
    auto padded_block = std::make_unique<PGMIO_LOGICAL_ADDR_DATA>(0, 0xFFFFFFFFu, nullptr,
                                                                  static_cast<std::uint32_t>(total), 0, std::string(),
                                                                  0, 0, false, false, false);
    unsigned char* padded = padded_block->get_data();
    const unsigned char* source = image->get_data();
    long long src = f0 < 0 ? -f0 : 0;
    long long dest = std::max(f0, 0ll);
    auto copy_zero_bits = [&](long long src_end) {
        for (; src < src_end; ++src, ++dest)
            if (!page_image_get_bit(source, static_cast<std::uint64_t>(src)))
                padded[static_cast<std::size_t>(dest / 8)] =
                    static_cast<unsigned char>(padded[static_cast<std::size_t>(dest / 8)] & ~(1u << (dest % 8)));
    };
    if (c)
    {
        const long long y = mode == 13 ? info.asx4_second_offset_extra_bytes : info.asx1_second_offset_extra_bytes;
        copy_zero_bits(8 * k);
        dest = 8 * (x + k + y) + pad.p;
    }
    copy_zero_bits(a);
    PGMIO_CHECK(dest == total);
    image = std::move(padded_block);
    allocated = used = static_cast<std::uint64_t>(total);
    return true;
}

}  // namespace

bool pgmio_flash_is_micron_type(const std::string& name,
                                const std::function<const GFPDB_QSPI_FLASH*(const std::string&)>& lookup)
{
    std::set<std::string> seen;
    std::string current = name;
    for (;;)
    {
        std::string key = current;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::toupper(ch); });
        if (!seen.insert(key).second)
            return false;
        const GFPDB_QSPI_FLASH* flash = lookup(current);
        if (flash == nullptr)
            return false;
        const std::string& next = flash->get_prog_flow_template();
        if (next == "Micron")
            return true;
        current = next;
    }
}

void pgmio_copy_lane_bits(unsigned char* out, std::uint64_t out_bytes, std::uint64_t pos, const unsigned char* src,
                          std::uint64_t n_bits)
{
    if (n_bits == 0)
        return;
    PGMIO_ASSERT((pos + n_bits - 1) / 8 < out_bytes);
    std::uint64_t whole = 0;
    if (pos % 8 == 0)
    {
        // Byte-aligned: a plain copy of the whole bytes, streamed into an output larger than
        // the caches.
        whole = n_bits / 8;
        if (out_bytes >= PGMIO_STREAMING_FROM)
            pgmio_copy_streaming(out + pos / 8, src, static_cast<std::size_t>(whole));
        else
            std::memcpy(out + pos / 8, src, static_cast<std::size_t>(whole));
    }
    if (n_bits > 8 * whole)
        PGMIO_BIT_VECTOR::bit_copy(src, static_cast<unsigned long>(8 * whole), out,
                                   static_cast<unsigned long>(pos + 8 * whole),
                                   static_cast<unsigned long>(n_bits - 8 * whole), true);
}

bool pgmio_create_cfm_page_data(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lanes,
                                PGMIO_LOGICAL_ADDR_DATA** page_data, PGMIO_CCF& setup)
{
    PGMIO_ASSERT(page_data != NULL);
    char name[32];
    std::snprintf(name, sizeof name, "CFM%u", setup.get_page());
    std::vector<PGMIO_BIT_VECTOR*> frames;
    if (!lanes.empty())
        frames = stream_frames(lanes[0], false);
    std::uint64_t total = 0;
    for (const PGMIO_BIT_VECTOR* frame : frames)
        total += frame->get_bit_size();
    const std::uint64_t rounded = (total + 7) / 8 * 8;
    PGMIO_ASSERT(rounded <= PGMIO_MAX_BLOCK_BITS);
    std::vector<unsigned char> data(static_cast<std::size_t>(rounded / 8), 0);
    std::uint64_t at = 0;
    for (const PGMIO_BIT_VECTOR* frame : frames)
    {
        if (frame->get_bit_size() > 0)
            pgmio_copy_lane_bits(data.data(), data.size(), at, frame->get_base_address(), frame->get_bit_size());
        at += frame->get_bit_size();
    }
    *page_data = new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, data.empty() ? nullptr : data.data(),
                                             static_cast<std::uint32_t>(rounded), static_cast<std::uint32_t>(rounded),
                                             name, 0, 0, false, false, false);
    return true;
}

namespace
{
// What the steps of one page's block share: the setup and its options, the target device, the
// FPGA's read parameters, the lanes' frames and lengths, and the block being filled.
struct BITSLICE_PAGE
{
    BITSLICE_PAGE(PGMIO_CCF& s, PGMIO_FILE_OPTIONS* o) : setup(s), options(o) {}

    PGMIO_CCF& setup;
    PGMIO_FILE_OPTIONS* options;
    int mode = 0;
    unsigned msel_mode = 0;
    unsigned page = 0;
    int eprom_family = FAMILY_NONE;
    const GFPDB_QSPI_FLASH* db_flash = nullptr;
    std::unique_ptr<ZUR_UROICE> created;
    const ZUR_UROICE* eprom_device = nullptr;
    PGMIO_DEVICE_INFO info;

    std::vector<std::vector<PGMIO_BIT_VECTOR*>> frames;
    std::vector<std::uint64_t> lengths;
    std::uint64_t capacity = 0;

    // The block is made at its size and filled in place; every bit not written is a one (the
    // bits above the used ones too).  Several lanes fill every byte of their block; one lane
    // sets its ones just ahead of its writes and after the last (ones_up_to): neither makes the
    // block with a fill pass of its own.
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> image;
    std::uint64_t allocated = 0;
    std::uint64_t used = 0;
    std::uint64_t ones_to = 0;  // one lane: the bytes below are ones or written
    unsigned residue = 0;

    std::uint64_t image_bytes() const { return (allocated + 7) / 8; }
    void ones_up_to(std::uint64_t byte_end)
    {
        if (byte_end > ones_to)
            std::memset(image->get_data() + ones_to, 0xFF, static_cast<std::size_t>(byte_end - ones_to));
        ones_to = std::max(ones_to, byte_end);
    }
    static std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> make_block(std::uint64_t bits)
    {
        return std::make_unique<PGMIO_LOGICAL_ADDR_DATA>(0, 0xFFFFFFFFu, nullptr, static_cast<std::uint32_t>(bits), 0,
                                                         std::string(), 0, 0, false, false, false);
    }
};

// Step: the target device and its family: the database flash's device, or the setup's device.
void find_target_device(BITSLICE_PAGE& p)
{
    p.db_flash = pgmio_conversion_database_flash(p.setup);
    if (p.db_flash != nullptr)
    {
        p.created.reset(ZUR_UROICE_INDEX::create_new_asc_device(p.options->get_configuration_eprom()));
        PGMIO_ASSERT(p.created != nullptr);
        p.eprom_device = p.created.get();
        p.eprom_family = static_cast<int>(p.eprom_device->get_user_family_type());
        return;
    }
    const std::string& device_name = *p.setup.get_device();
    if (!device_name.empty() && gen_stricmp(device_name.c_str(), "NONE") != 0)
    {
        p.eprom_device = ZUR_UROICE_INDEX::lookup_device(device_name);
        if (p.eprom_device == nullptr)
            PGMIO_INTERNAL_ERROR("eprom_device != NULL");
        p.eprom_family = static_cast<int>(p.eprom_device->get_user_family_type());
    }
}

// Step: older configuration devices leave the last frame out for older FPGA families only;
// without a device in the chain only the target decides.
bool trims_last_frame(const BITSLICE_PAGE& p, bool trim)
{
    const std::vector<PGM_CHAIN_ELEMENT*> first_chain = p.setup.get_device_chain(0, 0);
    trim = trim && is_older_cfg_device(p.eprom_family);
    if (!first_chain.empty() && first_chain.back() != nullptr && first_chain.back()->get_device() != nullptr)
        trim = trim && is_older_fpga_family(static_cast<int>(first_chain.back()->get_device()->get_user_family_type()));
    return trim;
}

// Step: the read parameters of the first FPGA of an active-serial setup.
void read_fpga_parameters(BITSLICE_PAGE& p)
{
    if (!is_active_serial(p.mode))
        return;
    for (unsigned i = 0; i < p.setup.get_n_pages(); ++i)
    {
        const std::vector<PGM_CHAIN_ELEMENT*> chain = p.setup.get_device_chain(0, i);
        if (chain.empty() || chain.front() == nullptr || chain.front()->get_device() == nullptr)
            continue;
        const ZUR_UROICE* fpga = chain.front()->get_device();
        if (static_cast<int>(fpga->get_user_family_type()) == FAMILY_ASC)
            continue;
        if (fpga->get_info() != nullptr)
            p.info = *fpga->get_info();
        break;
    }
}

// Step: each lane's frames and length, and the capacity the lanes need.
void measure_lanes(BITSLICE_PAGE& p, const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lanes, bool trim)
{
    p.frames.assign(p.msel_mode, {});
    p.lengths.assign(p.msel_mode, 0);
    long long option_count = -1;
    std::uint64_t s_bits = 0;
    for (unsigned i = 0; i < p.msel_mode; ++i)
    {
        p.frames[i] = stream_frames(lanes[i], trim);
        for (const PGMIO_BIT_VECTOR* frame : p.frames[i])
        {
            p.lengths[i] += frame->get_bit_size();
            if (frame->get_type() == PGMIO_OPTION_FRAME)
                ++option_count;
            if (option_count < 1)
                s_bits += frame->get_bit_size();
        }
        if (!p.frames[i].empty())
        {
            const std::uint32_t padding = p.frames[i].back()->get_padding();
            PGMIO_ASSERT(padding <= p.frames[i].back()->get_bit_size());
            p.lengths[i] -= padding;
            if (option_count < 1)
                s_bits -= std::min<std::uint64_t>(padding, s_bits);
        }
        if (p.mode == 8)
            p.lengths[i] = 2 * p.lengths[i] - std::min(s_bits, 2 * p.lengths[i]);
        p.capacity = std::max(p.capacity, std::uint64_t(p.msel_mode) * p.lengths[i]);
    }
}

// Step: an older configuration device holds its bits less its option register; no page holds
// more than 2^32 bits.
bool fix_capacity(BITSLICE_PAGE& p)
{
    if (is_older_cfg_device(p.eprom_family))
    {
        PGMIO_ASSERT(p.msel_mode == 1);
        if (!pgmio_device_has_pcf_info(*p.eprom_device))
            PGMIO_INTERNAL_ERROR("eprom_device->get_pcf_info() != NULL");
        const PGMIO_PCF_FILE_INFO* record = pgmio_ccf_first_record(p.eprom_device);
        if (record == nullptr)
            PGMIO_INTERNAL_ERROR("tree_list != NULL");
        const std::uint64_t bits = record->get_device_bit_count();
        const std::uint64_t option_bits = record->get_size_of_option_register();
        const int die = static_cast<int>(p.eprom_device->get_die_type());
        const std::uint64_t reserved = option_bits + ((die == 292 || die == 293) ? 4 : 0);
        if (bits <= reserved)
        {
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(p.eprom_device->get_name()));
            return false;
        }
        p.capacity = bits - reserved;
    }
    if (p.capacity > PGMIO_MAX_BLOCK_BITS)
    {
        post_setting_error("the page holds more than 2^32 bits");
        return false;
    }
    return true;
}

// Step: several lanes, interleaved bit by bit, the shorter ones starting later.
void interleave_page_lanes(BITSLICE_PAGE& p, bool pre_padding)
{
    std::vector<std::uint64_t> pre(p.msel_mode, 0);
    for (unsigned i = 0; i < p.msel_mode; ++i)
        pre[i] = p.capacity / p.msel_mode - p.lengths[i];
    if (p.capacity > 0)
        interleave_lanes(p.image->get_data(), p.image_bytes(), p.frames, pre, pre_padding, p.capacity / p.msel_mode);
    p.used = p.capacity / p.msel_mode * p.msel_mode;
}

// The room of one device is used up before a frame's bits: an older device goes on in the next
// device of the chain, whole frames only unless the options allow a partial one.  Answers the
// bits to take now, or false when the page cannot be made.
bool take_at_device_end(BITSLICE_PAGE& p, std::uint64_t n, std::uint64_t done, std::uint64_t& pos,
                        std::uint64_t& take)
{
    const std::uint64_t room = p.allocated - pos;
    if (p.eprom_family == FAMILY_BRANNOW)
        PGMIO_INTERNAL_ERROR("eprom_family != DEV_FAMILY_BRANNOW");
    if (p.eprom_family == FAMILY_ASC)
        PGMIO_INTERNAL_ERROR("eprom_family != DEV_FAMILY_ASC");
    if (p.eprom_family == FAMILY_ULVEK_CFI)
        PGMIO_INTERNAL_ERROR("eprom_family != DEV_FAMILY_ULVEK_CFI");
    PGMIO_ASSERT(is_older_cfg_device(p.eprom_family));
    if (!p.options->allow_partial_frame())
    {
        PGMIO_ASSERT(done == 0);
        if (n >= p.capacity)
        {
            // A frame larger than a whole device cannot start on one.
            pgmio_ccf_prompt(msg_OPGMIO_CANT_FIT(p.eprom_device->get_name()));
            return false;
        }
        pos = p.allocated;  // the rest of this device stays ones
        take = 0;
    }
    else
        take = room;
    if (p.allocated + p.capacity > PGMIO_MAX_BLOCK_BITS)
    {
        post_setting_error("the page holds more than 2^32 bits");
        return false;
    }
    return true;
}

// Copies `take` bits of a frame from its bit `done` to the block's bit `pos`, the ones ahead of them set.
void copy_frame_bits(BITSLICE_PAGE& p, const PGMIO_BIT_VECTOR* frame, std::uint64_t done, std::uint64_t pos,
                     std::uint64_t take)
{
    if (pos % 8 == 0 && done % 8 == 0)
    {
        // The copy writes its whole bytes: ones only before them and in the byte its last bits go to.
        p.ones_up_to(pos / 8);
        const std::uint64_t last = (pos + take) / 8;
        if ((pos + take) % 8 != 0 && p.ones_to <= last)
            p.image->get_data()[last] = 0xFF;
        p.ones_to = std::max(p.ones_to, (pos + take + 7) / 8);
    }
    else
        p.ones_up_to((pos + take + 7) / 8);
    const unsigned char* source = frame->get_base_address();
    if (done % 8 == 0)
        pgmio_copy_lane_bits(p.image->get_data(), p.image_bytes(), pos, source + done / 8, take);
    else
        PGMIO_BIT_VECTOR::bit_copy(source, static_cast<unsigned long>(done), p.image->get_data(),
                                   static_cast<unsigned long>(pos), static_cast<unsigned long>(take), true);
}

// The block grows by one more device of the chain, its new bits ones.
void grow_by_one_device(BITSLICE_PAGE& p)
{
    p.ones_up_to(p.image_bytes());
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> grown = BITSLICE_PAGE::make_block(p.allocated + p.capacity);
    std::memcpy(grown->get_data(), p.image->get_data(), static_cast<std::size_t>(p.image_bytes()));
    p.allocated += p.capacity;
    p.ones_to = p.image_bytes();
    p.image = std::move(grown);
}

// Step: one lane, the frames one after another; only the older devices can overflow into a
// further device.
bool concatenate_one_lane(BITSLICE_PAGE& p)
{
    std::uint64_t pos = 0;
    const std::vector<PGMIO_BIT_VECTOR*>& frames = p.frames[0];
    for (std::size_t f = 0; f < frames.size(); ++f)
    {
        const PGMIO_BIT_VECTOR* frame = frames[f];
        const std::uint64_t n = frame->get_bit_size() - (f + 1 == frames.size() ? frame->get_padding() : 0);
        std::uint64_t done = 0;
        while (done < n)
        {
            std::uint64_t take = n - done;
            if (take > p.allocated - pos && !take_at_device_end(p, n, done, pos, take))
                return false;
            if (take > 0)
            {
                copy_frame_bits(p, frame, done, pos, take);
                pos += take;
                done += take;
            }
            if (done < n)
                grow_by_one_device(p);
        }
    }
    p.used = pos;
    p.ones_up_to(p.image_bytes());
    return true;
}

// Step: a configuration-flash device's page is compressed when that gains room; the compiler
// flow keeps a page that does not shrink uncompressed.
bool compress_for_configuration_flash(BITSLICE_PAGE& p)
{
    PGMIO_CCF& setup = p.setup;
    const unsigned page = p.page;
    const bool local_page =
        (setup.get_page_flags(page) == 2 && (setup.is_apnd_local_update() || setup.is_complete_local_update())) ||
        static_cast<unsigned>(setup.get_addr_scheme(page)) == 1;
    std::uint64_t b = p.allocated;
    if (b > 16 && cfg_is_on("PGMIO_ZPD_EXCLUDE_16_BIT_POSTAMBLE", true) &&
        !(page == 0 && (setup.is_apnd_remote_update() || setup.is_apnd_local_update())))
        b -= 16;
    auto input = std::make_unique<PGMIO_BITFIELD>("torvane", static_cast<unsigned long>(b));
    std::memcpy(input->get_base_address(), p.image->get_data(), static_cast<std::size_t>((b + 7) / 8));
    if (b % 8 != 0)
        input->get_base_address()[b / 8] &= static_cast<unsigned char>((1u << (b % 8)) - 1u);
    PGMIO_BITFIELD* compressed_raw = nullptr;
    unsigned last_packet = p.residue;
    const bool compressed_ok =
        pgmio_nibble_compress_bitfield(input.get(), 0, &compressed_raw, &last_packet, 4, local_page ? 80 : 0, false,
                                       false, cfg_is_on("PGM_BRANNOW_NO_OVERFLOW", true));
    std::unique_ptr<PGMIO_BITFIELD> compressed(compressed_raw);
    input.reset();
    if (!compressed_ok || compressed == nullptr)
        return false;
    if (compressed->get_bit_size() >= b)
    {
        setup.set_use_compression(false);
        if (!setup.compiler_flow())
        {
            pgmio_ccf_prompt(msg_OPGMIO_COMPRESSION_FAILED());
            return false;
        }
        // Compiler flow: the page stays uncompressed and whole.
        return true;
    }
    p.allocated = p.used = compressed->get_bit_size();
    p.image = BITSLICE_PAGE::make_block(p.allocated);
    if (p.allocated > 0)
        std::memcpy(p.image->get_data(), compressed->get_base_address(), static_cast<std::size_t>(p.image_bytes()));
    p.residue = last_packet;
    return true;
}

// Step: the read paddings of serial configuration devices (or of every scheme, by switch).
bool pad_for_serial_reads(BITSLICE_PAGE& p, std::uint32_t mode_word)
{
    const bool two_step = p.info.as_read_in_two_steps;
    bool padded = false;
    READ_PADDING pad;
    if (p.eprom_family == FAMILY_ASC)
    {
        padded = true;
        if (is_active_serial(p.mode) && cfg_is_on("PGMIO_AUTO_ASC_OFFSET_DATA", true))
            pad = serial_read_padding(p.setup, p.info, flash_facts(p.db_flash, p.eprom_device), p.mode, mode_word);
    }
    else
        padded = cfg_is_on("PGM_OVERWRITE_BS_FOR_ALL_SCHEME", false);
    if (!padded)
        return true;
    const std::int64_t f0 = cfg_get_int_value("PGM_OVERWRITE_FIRST_READ_PADDING_BITS", static_cast<int>(pad.w));
    p.setup.set_extra_front_padding_bit_count(f0 < 0 ? 0u : static_cast<std::uint32_t>(f0));
    return build_padded_image(p.image, p.allocated, p.used, p.info, p.mode, two_step, pad);
}

// The page's name: the user's, else Page_<n>.
std::string page_block_name(PGMIO_CCF& setup, unsigned page)
{
    std::string name = setup.get_page_user_name(page);
    if (name.empty())
    {
        char text[32];
        std::snprintf(text, sizeof text, "Page_%u", page);
        name = text;
    }
    return name;
}
}  // namespace

bool pgmio_create_bitslice_page_data(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lanes,
                                     PGMIO_LOGICAL_ADDR_DATA** page_data, PGMIO_CCF& setup, bool trim,
                                     std::uint32_t mode_word)
{
    PGMIO_ASSERT(page_data != NULL);
    *page_data = nullptr;
    PGMIO_FILE_OPTIONS* options = setup.get_file_options();
    BITSLICE_PAGE p(setup, options);
    p.msel_mode = setup.get_width();
    if (p.msel_mode > 8)
        PGMIO_INTERNAL_ERROR("msel_mode <= 8");
    PGMIO_ASSERT(p.msel_mode >= 1 && lanes.size() >= p.msel_mode);
    PGMIO_ASSERT(options != NULL);
    p.mode = static_cast<int>(options->get_mode());
    p.page = setup.get_page();

    find_target_device(p);
    trim = trims_last_frame(p, trim);
    read_fpga_parameters(p);
    if (p.mode == 8 && p.msel_mode != 1)
        PGMIO_INTERNAL_ERROR("msel_mode == 1");
    measure_lanes(p, lanes, trim);
    if (!fix_capacity(p))
        return false;

    // Step: the block, filled by the lanes.
    p.allocated = p.capacity;
    p.image = std::make_unique<PGMIO_LOGICAL_ADDR_DATA>(PGMIO_LOGICAL_ADDR_DATA::UNFILLED,
                                                        static_cast<std::uint32_t>(p.allocated));
    const int pre_padding = cfg_get_int_value("PGMIO_BITSLICE_PRE_PADDING", 1);
    if (p.msel_mode > 1)
        interleave_page_lanes(p, pre_padding != 0);
    else if (!concatenate_one_lane(p))
        return false;
    if (p.used % 8 != 0)
        p.image->get_data()[p.used / 8] =
            static_cast<unsigned char>(p.image->get_data()[p.used / 8] | (0xFFu << (p.used % 8)));
    p.residue = static_cast<unsigned>(p.used % 16);

    if (options->get_option_value(PGMIO_PCF_OPTIONS_ENUM(28)) && p.eprom_family == FAMILY_BRANNOW &&
        !compress_for_configuration_flash(p))
        return false;
    const std::string name = page_block_name(setup, p.page);
    if (!pad_for_serial_reads(p, mode_word))
        return false;

    // Step: the block's page addresses, used bits, name and kind.
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block = std::move(p.image);
    block->set_page_start_address(setup.get_start_address(p.page));
    block->set_page_end_address(setup.get_end_address(p.page));
    block->set_n_bits_used(static_cast<std::uint32_t>(p.used));
    block->set_name(name);
    block->set_kind(static_cast<std::uint8_t>(p.residue));
    if (p.mode == 8)
        block->set_map_data_type(PGMIO_FLASH_MAP_DATA_TYPE(3));
    *page_data = block.release();
    return true;
}
