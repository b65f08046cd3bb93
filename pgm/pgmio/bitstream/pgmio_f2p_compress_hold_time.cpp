// Active-serial hold-time workaround: keeps the final data frames and the write-last-frame
// command of a hold-time device's stream off the 32 MiB boundaries of the serial flash by
// inserting skip frames, and lays the setup's pages out in flash order.
//
// Addresses are byte addresses held in 64 bits; a page that would pass 4 GiB fails.  The walk
// works on copies of the element's frames, so a failed attempt leaves the deque as it was and
// the second attempt (page moved to the boundary) starts from the original frames.  Geometry
// that leaves no room for the skip data fails the attempt: frame sizes come from the image.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_post_message.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{

// Fits a device's frame stream to its start address in the serial flash. check_jm5es2_setup goes
// through the rankings in order, picks an address for a page or hex file and hands pages to
// manipulate_jm5es2. That method runs walk over the frames, and walk asks make_skip_frame for
// filler where a type 37 frame comes too near a boundary. The running address links the steps: the
// end of one item decides where the next may start. Failure comes back as false or null, and an
// element's deque is replaced only after a walk has succeeded to its end.
constexpr std::uint64_t BOUNDARY = 0x2000000u;
constexpr std::uint64_t FLASH_LIMIT = 0x100000000ull;

// The result lies strictly above the address, so an address already on a boundary moves a whole
// step: 0x2000000 gives 0x4000000, while 32 gives 0x2000000. The second attempt in
// manipulate_jm5es2 relies on this to get a different start.
std::uint64_t next_boundary(std::uint64_t address) { return (address & ~(BOUNDARY - 1)) + BOUNDARY; }

bool has_hold_time_issue(const PGM_CHAIN_ELEMENT* element)
{
    return element != nullptr && element->get_device() != nullptr && element->get_device()->get_info() != nullptr &&
           element->get_device()->get_info()->as_cb_hold_time_issue;
}

// The deque owns its frames through raw pointers; clearing it keeps a later call from deleting
// them twice.
void delete_frames(std::deque<PGMIO_BIT_VECTOR*>& frames)
{
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
    frames.clear();
}

// Constants of one stream, the same for both attempts. wlf points into a buffer owned by
// manipulate_jm5es2, so a WALK must not outlive that call.
struct WALK
{
    const unsigned char* wlf;
    std::uint64_t wlf_bytes;
    std::uint64_t cram_frames;
    std::uint64_t tail_bytes;
    bool compress;
    bool split;
};

// The skip frame put before a critical CRAM frame at address c with boundary b; null when the
// space before the boundary cannot hold it.
PGMIO_BIT_VECTOR* make_skip_frame(const WALK& w, std::uint64_t c, std::uint64_t b, std::uint64_t cram_index,
                                  const PGMIO_BIT_VECTOR* critical)
{
    // Guarantees that t below is at least 1; without it the unsigned subtractions would wrap.
    if (!(w.wlf_bytes + c < b))
        return nullptr;
    const std::uint64_t gap = b - c;
    const std::uint64_t t = gap - w.wlf_bytes;
    std::int64_t skip = 0;
    bool compact = false;
    // t is the room left before the boundary once the write-last-frame bytes are placed. With t =
    // 20 the skip is 4 and the boundary falls in the first frame of the pair; with t = 100, u is
    // 9, the skip is 10 and compact puts the boundary in the second frame.
    if (t < 25)
    {
        if (t < 13)
            return nullptr;
        skip = 4;
    }
    else
    {
        const std::uint64_t u = (t - 21) / 8;
        if (u > 1)
            skip = static_cast<std::int64_t>(u + 1), compact = true;
        else
            skip = static_cast<std::int64_t>((t - 21) / 4 + 1);
        skip += skip % 2;
    }
    std::vector<unsigned char> safety;
    const std::uint64_t remaining = w.cram_frames - cram_index;
    // Neither the frames already walked nor those remaining number as many as the skip, so a
    // smaller pair goes in front and shortens it. With index 100, 80 remaining and skip 150, e is
    // 66, the pair takes 8 * 66 + 24 = 552 bytes and the skip drops to 82, which ends the loop.
    while (std::int64_t(cram_index) < skip && std::int64_t(remaining) < skip)
    {
        if (!compact)
            return nullptr;
        std::uint64_t e = 2 * std::max(cram_index, remaining) / 3;
        if (e == 0)
            return nullptr;
        // e is kept even, so the skip, reduced by e + 2, stays even too.
        e += e % 2;
        const std::uint64_t n = 8 * e + 24;
        if (!(c + safety.size() + n < b))
            return nullptr;
        const std::size_t at = safety.size();
        safety.resize(at + n);
        const bool flag = cram_index >= remaining;
        PGMIO_F2P::create_jm5es_skip_frame(safety.data() + at, static_cast<std::uint32_t>(e), flag, w.compress, false, 0);
        PGMIO_F2P::create_jm5es_skip_frame(safety.data() + at + n / 2, static_cast<std::uint32_t>(e), !flag, w.compress,
                                           false, 0);
        skip = skip - skip % 2 - static_cast<std::int64_t>(e) - 2;
        if (skip <= 0)
            return nullptr;
    }
    const std::uint64_t s = static_cast<std::uint64_t>(skip);
    const std::uint64_t uncollided = (compact ? 4 * s + 24 : 12) + safety.size() + w.wlf_bytes;
    // The boundary must fall inside the 4 * s bytes that follow uncollided. For t = 100 and s = 10
    // without safety pairs, uncollided is 64 past the write-last-frame bytes, and 64 < 100 < 104
    // holds. The estimates above are not exact, so this test decides whether the skip fits.
    if (!(c + uncollided < b && c + uncollided + 4 * s > b))
        return nullptr;
    const std::uint64_t offset = w.wlf_bytes + safety.size();
    if (!(c + offset + 12 < b))
        return nullptr;
    // Distance from the start of the 4 * s bytes to the boundary. For t = 100 it is 88, and
    // compact takes off the whole first frame, 4 * 10 + 12 = 52, leaving 36, which is below the 40
    // bytes available.
    std::uint64_t care_count = gap - offset - 12;
    if (compact)
    {
        if (!(care_count > 4 * s + 12))
            return nullptr;
        care_count -= 4 * s + 12;
    }
    if (!(care_count < 4 * s) || care_count > 0xFFFFFFFFu)
        return nullptr;
    // Layout: write-last-frame bytes, safety pairs, then two frames of 4 * s + 12 bytes.
    const std::uint64_t size = 8 * s + safety.size() + w.wlf_bytes + 24;
    std::vector<unsigned char> bytes(size, 0);
    std::memcpy(bytes.data(), w.wlf, w.wlf_bytes);
    if (!safety.empty())
        std::memcpy(bytes.data() + w.wlf_bytes, safety.data(), safety.size());
    const auto care = static_cast<std::uint32_t>(care_count);
    const bool flag = s < cram_index;
    // The two frames get opposite flags. The first is marked as holding the boundary when not
    // compact, the second when compact; care applies to whichever is marked.
    PGMIO_F2P::create_jm5es_skip_frame(bytes.data() + offset, static_cast<std::uint32_t>(s), flag, w.compress,
                                       !compact, care);
    PGMIO_F2P::create_jm5es_skip_frame(bytes.data() + offset + 4 * s + 12, static_cast<std::uint32_t>(s), !flag,
                                       w.compress, compact, care);
    // The caller owns the result. It takes both type values from the critical frame, so it is
    // classed like the frame it precedes.
    auto* frame = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(size * 8), false, critical->get_type());
    frame->reset_data(static_cast<unsigned long>(size * 8), bytes.data());
    frame->set_fbgen_block_type(critical->get_fbgen_block_type());
    return frame;
}

// One walk over copies of `source` from address c; the rewritten frames in `out` on success.
bool walk(const WALK& w, const std::deque<PGMIO_BIT_VECTOR*>& source, std::uint64_t c,
          std::deque<PGMIO_BIT_VECTOR*>& out, std::uint64_t& byte_count)
{
    // b is the first boundary above c as long as the frames are not exempt. Once exempt is set it
    // is never cleared, and b is no longer read.
    std::uint64_t b = next_boundary(c);
    std::uint64_t cram_index = 0;
    bool exempt = false;
    byte_count = 0;
    for (const PGMIO_BIT_VECTOR* original : source)
    {
        auto* frame = new PGMIO_BIT_VECTOR(*original);
        const std::uint32_t type = frame->get_fbgen_block_type();
        if (w.split && type == 6)
            exempt = true;
        std::uint64_t l = frame->get_bit_size() / 8;
        // Compression has to come before the boundary tests, because they need the length that
        // really goes into the flash.
        if (w.compress && (type == 37 || type == 38))
        {
            std::uint32_t packed_size = 0;
            std::unique_ptr<unsigned char[]> packed(PGMIO_F2P::compress_jm5es2(
                frame->get_base_address(), static_cast<std::uint32_t>(l), packed_size, true, 0));
            frame->reset_data(packed_size * 8ul, packed.get());
            l = packed_size;
        }
        if (!exempt && type == 37)
        {
            // Two cases are critical: the third CRAM frame from the end when the tail would reach
            // past b, and a frame from which three of its length plus the write-last-frame bytes
            // reach b. With l = 1000 and wlf_bytes = 200 the second case starts at b - 3200.
            const bool critical = (w.cram_frames == cram_index + 3 && b < c + w.tail_bytes) ||
                                  c + 3 * l + w.wlf_bytes >= b;
            if (critical)
            {
                PGMIO_BIT_VECTOR* skip = make_skip_frame(w, c, b, cram_index, frame);
                if (skip == nullptr)
                {
                    // This frame is not in out yet, so the caller's cleanup would miss it.
                    delete frame;
                    return false;
                }
                const std::uint64_t size = skip->get_bit_size() / 8;
                out.push_back(skip);
                byte_count += size;
                c += size;
                // The skip frame is long enough to carry c past b, so the next boundary is one
                // step on.
                b = next_boundary(b);
            }
            ++cram_index;
        }
        else if (!exempt && c + l >= b)
        {
            delete frame;
            return false;
        }
        out.push_back(frame);
        byte_count += l;
        c += l;
        // c is an exclusive end, so ending exactly on the limit is allowed. The frame is already
        // in out here and is freed by the caller.
        if (c > FLASH_LIMIT)
            return false;
    }
    return true;
}

}  // namespace

// Tries the given address, then, if may_move allows, the next boundary. address and byte_count are
// written on success only; an address at or past the limit gets no attempt.
bool PGMIO_F2P::manipulate_jm5es2(PGM_CHAIN_ELEMENT* element, std::uint64_t& address, bool may_move,
                                  std::uint64_t& byte_count, bool split)
{
    if (!has_hold_time_issue(element))
        PGMIO_INTERNAL_ERROR("element->get_device()->get_info()->as_cb_hold_time_issue");
    std::deque<PGMIO_BIT_VECTOR*>* frames = element->get_bv_list();
    if (frames == nullptr)
        PGMIO_INTERNAL_ERROR("bv_list != NULL");
    const bool compress = element->compress_bitstream();
    std::uint32_t wlf_bytes = 0, cram_frames = 0, tail_bytes = 0;
    std::unique_ptr<unsigned char[]> wlf(extract_write_last_frame(*frames, wlf_bytes, cram_frames, tail_bytes, compress));
    if (!(wlf != nullptr && wlf_bytes > 0 && cram_frames > 0))
        PGMIO_INTERNAL_ERROR("write_last_frame_data != NULL && write_last_frame_byte_count > 0 && cram_total_frame > 0");
    const WALK w{wlf.get(), wlf_bytes, cram_frames, tail_bytes, compress, split};
    std::uint64_t start = address;
    for (int attempt = 0; attempt < 2 && start < FLASH_LIMIT; ++attempt)
    {
        std::deque<PGMIO_BIT_VECTOR*> out;
        std::uint64_t count = 0;
        if (walk(w, *frames, start, out, count) && start + count <= FLASH_LIMIT)
        {
            // The old frames are freed only now, since both attempts copy from them.
            delete_frames(*frames);
            frames->swap(out);
            if (element->get_bitfield() != nullptr)
                element->set_compress_bitstream(compress);
            address = start;
            byte_count = count;
            return true;
        }
        delete_frames(out);
        if (!may_move)
            break;
        start = next_boundary(start);
    }
    return false;
}

bool PGMIO_F2P::check_jm5es2_setup(PGMIO_CCF& ccf, unsigned first_page, bool force_split, bool allow_split)
{
    const PGMIO_FILE_OPTIONS* options = ccf.get_file_options();
    const int scheme = options != nullptr ? static_cast<int>(options->get_mode()) : 0;
    // Setups the workaround does not concern count as passed and stay unchanged.
    if ((scheme != 7 && scheme != 13) || !cfg_is_on("PGM_JM5ES_AS_HOLD_TIME_FIX", true) || first_page >= ccf.get_n_pages())
        return true;

    // Every page from the first on must hold exactly one element, each with the issue.
    unsigned count = 0;
    for (unsigned page = first_page; page < ccf.get_n_pages(); ++page)
    {
        unsigned n_elements = 0;
        for (unsigned chain = 0; chain < ccf.get_width(); ++chain)
            for (const PGM_CHAIN_ELEMENT* element : ccf.get_device_chain(chain, page))
            {
                ++n_elements;
                count += has_hold_time_issue(element) ? 1 : 0;
            }
        // count runs over all pages, so a page before the first affected one passes here whatever
        // it holds; the comparison of count with the number of pages below catches it.
        if (count != 0 && n_elements != 1)
            return false;
    }
    if (count == 0)
        return true;
    // A setup wider than one chain cannot be laid out here: refused rather than trusted.
    if (ccf.get_width() != 1 || count != ccf.get_n_pages() - first_page)
        return false;

    std::vector<PGMIO_BLOCK_USAGE_TRACKER> trackers;
    if (!track_block_addr(ccf, trackers))
        return false;
    std::list<PGMIO_CCF::CCF_RANK>* ranks = ccf.get_rankings();
    if (ranks->empty())
        PGMIO_INTERNAL_ERROR("ranks->size() > 0");

    // 32 is kept as the lowest start; other addresses go up to a multiple of 256, so 1000 becomes
    // 1024.
    auto round_up = [](std::uint64_t a) { return a == 32 ? a : (a + 255) & ~std::uint64_t(255); };
    bool result = true;
    std::uint64_t running = 32;
    unsigned page = first_page;
    std::size_t j = 0;
    for (auto rank = ranks->begin(); rank != ranks->end() && result; ++rank, ++j)
    {
        std::uint64_t address = 0, size = 0;
        bool split = false;
        // Pages are taken in the order their rankings appear, through the page counter and not
        // rank->second.
        if (rank->first == 2)
        {
            if (page >= ccf.get_n_pages())
                return false;
            PGM_CHAIN_ELEMENT* element = ccf.get_device_chain(0, page).front();
            const unsigned mode = static_cast<unsigned>(ccf.get_addr_scheme(page));
            if (mode == 1 || mode == 2)
            {
                const std::uint64_t start = ccf.get_start_address(page);
                address = start == 0 ? 32 : round_up(start);
            }
            else
                address = round_up(running);
            // The stream is built here when the element has none yet; the chain then reuses it.
            if (element->get_bv_list() == nullptr)
                element->init_bv_list();
            if (element->get_bv_list()->empty())
            {
                PGMIO_F2P f2p(element->get_device(), element->get_device()->get_name());
                f2p.set_pgm_mode(static_cast<PGMIO_CONFIG_SCHEME>(scheme));
                f2p.create_bitstream(element, nullptr, nullptr);
                if (element->get_bv_list()->empty())
                {
                    pgmio_post_message(msg_EPGMIO_CONFIGURATION_FILE_MISSING(1));
                    return false;
                }
            }
            // Splitting exempts the frames from the first type 6 frame on from the boundary rules
            // in walk.
            split = allow_split && (element->get_cvp_pcie_enabled_flag() || force_split);
            if (manipulate_jm5es2(element, address, mode == 0, size, split))
            {
                element->set_prevent_bitstream_recreation(true);
                // Mode 2 pins the page to the address found. The 32-bit cast loses nothing, as a
                // successful start is below 4 GiB.
                ccf.set_addr_scheme(page, PGMIO_PAGE_ADDRESS_MODE(2));
                ccf.set_start_address(static_cast<std::uint32_t>(address), page);
                if (element->encrypt_bitstream())
                {
                    pgmio_post_message(msg_EPGMIO_DEVICE_DOES_NOT_SUPPORT_ENCRYPTION(element->get_device()->get_name(),
                                                                                      pgmio_config_scheme_name(scheme)));
                    result = false;
                }
            }
            else
                result = false;
            ++page;
        }
        else if (rank->first == 4 && j < trackers.size() && rank->second < ccf.get_n_hex_files())
        {
            // j counts rankings of both kinds, so it must advance for pages as well to stay
            // matched with trackers.
            const PGMIO_BLOCK_USAGE_TRACKER& tracker = trackers[j];
            const HEX_FILE& hex = ccf.get_hex_file(rank->second);
            address = hex.m_absolute ? tracker.m_start_addr : (hex.m_offset != 0 ? hex.m_offset : running);
            // The end address is inclusive: 0x1000 to 0x1FFF gives 4096 bytes. An unused or
            // reversed range counts as empty.
            size = tracker.m_end_addr >= tracker.m_start_addr && tracker.m_start_addr != 0xFFFFFFFFu
                       ? std::uint64_t(tracker.m_end_addr) - tracker.m_start_addr + 1
                       : 0;
        }
        else
            // Boot and main-block files have no place in an active-serial layout.
            return false;
        if (result)
        {
            running = address + size;
            // Leaves a gap of 257 to 512 bytes after a split page and ends on a multiple of 256:
            // 1000 becomes 768 + 512 = 1280.
            if (split)
                running = (running & ~std::uint64_t(0xFF)) + 512;
        }
    }
    return result;
}
