// Last reshapings of a page's frames: packet compression of the whole page, the parallel
// flash loader's packets, and the active-parallel stitch of three lanes into one.
#include "pgmio_adv_dynamic_cmp.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_f2p.h"
#include "pgmio_options.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include "cfg.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Being even, this lets only a frame's last packet have an odd count, which packetize_bitstream
// relies on when it reserves a single pad byte per frame. It must also stay within the 16-bit
// length field of the header.
constexpr std::uint32_t k_packet_payload_bytes = 8192;
constexpr std::uint32_t k_packet_header_bytes = 4;
constexpr int k_active_parallel_scheme = 8;
constexpr int k_cfi_flash_family = 34;

// The deque owns its frames through raw pointers, so clearing it after the deletes keeps callers
// from reaching freed frames when they refill the same list.
void f2p_packets_delete_frames(std::deque<PGMIO_BIT_VECTOR*>& frames)
{
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
    frames.clear();
}

// Builds the type field from the frame's flags; the advanced-family flag decides which compression
// flags are consulted. An advanced frame that is compressed only gives 0x0001 | 0x0100 | 0x0400 =
// 0x0501, an advanced encrypted-only one gives 0x0C01, and a compressed frame of another family
// gives 0x0101.
std::uint16_t packet_type_code(const PGMIO_BIT_VECTOR& frame)
{
    std::uint16_t code = 0x0001;
    const bool advanced = frame.is_advanced_family();
    const bool compressed = advanced ? (frame.is_compressed_only() || frame.is_dev_cfg_compressed_only())
                                     : (frame.is_encrypted_compressed() || frame.is_dev_cfg_encrypted_compressed());
    if (compressed)
        code |= 0x0100;
    if (advanced)
        code |= (frame.is_encrypted_only() || frame.is_dev_cfg_encrypted_only()) ? 0x0C00 : 0x0400;
    return code;
}

// Stores the low byte first and silently drops bits above 15, so callers must pass values up to
// 65535. The packet counts given here reach 8192 at most.
void put_le16(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

// Summed bit size of the frames from index 1 on; each a whole number of bytes.
std::uint64_t data_bits_after_fudge(const std::deque<PGMIO_BIT_VECTOR*>& lane)
{
    // Frame 0 is left out because word_wide_splice handles it separately. An empty lane or one
    // with a single frame gives 0, and the 64-bit total lets the caller check for overflow.
    std::uint64_t total = 0;
    for (std::size_t i = 1; i < lane.size(); ++i)
    {
        const std::uint32_t buffer_bit_size = lane[i]->get_bit_size();
        PGMIO_ASSERT(buffer_bit_size % 8 == 0);
        total += buffer_bit_size;
    }
    return total;
}

// Bytes of the lane's data frames (last frame back to the second) to every other offset.
void interleave_lane(const std::deque<PGMIO_BIT_VECTOR*>& lane, unsigned char* out, std::size_t first_offset)
{
    std::size_t offset = first_offset;
    // The test sees i before the decrement and the body sees it after: with three frames the body
    // runs for 2, then 1, and stops before frame 0. An empty lane never enters, so the unsigned
    // index does no harm.
    for (std::size_t i = lane.size(); i-- > 1;)
    {
        const unsigned char* bytes = lane[i]->get_base_address();
        const std::uint32_t n_bytes = lane[i]->get_bit_size() / 8;
        // The offset carries over from frame to frame, keeping the stride unbroken. With
        // first_offset 1 and two data frames of two bytes, frame 2 fills offsets 1 and 3, then
        // frame 1 fills 5 and 7.
        for (std::uint32_t b = 0; b < n_bytes; ++b, offset += 2)
            out[offset] = bytes[b];
    }
}
}  // namespace

// Joins the whole list into one byte string, compresses it, and accepts the result only if
// decompressing it restores the input exactly. The original frames are deleted either way: on true
// the list holds one compressed frame, on false it is empty.
bool PGMIO_F2P::adv_dynamic_compress_bitstream(std::deque<PGMIO_BIT_VECTOR*>& list, bool mode_32bit)
{
    std::unique_ptr<PGMIO_BIT_VECTOR> bit_vector(PGMIO_BIT_VECTOR::reverse_byte_stitch(list, false));
    PGMIO_ASSERT(bit_vector->get_bit_size() % 8 == 0);
    const std::uint32_t n_bytes = bit_vector->get_bit_size() / 8;
    const unsigned char* joined = bit_vector->get_base_address();

    PGMIO_ADV_DYNAMIC_CMP compressor(joined, n_bytes, mode_32bit);
    PGMIO_BIT_VECTOR* compressed = nullptr;
    if (compressor.compress_data())
    {
        // Widening before the multiplication lets the limit test see the real size: 536870912
        // bytes make 4294967296 bits, which would wrap to 0 in 32 bits.
        const std::uint64_t bits = std::uint64_t(compressor.get_output_data_size()) * 8;
        if (bits <= UINT32_MAX)
        {
            auto frame = std::make_unique<PGMIO_BIT_VECTOR>(static_cast<unsigned long>(bits), false,
                                                            PGMIO_GENERAL_BV_FRAME);
            // The compressed bytes are copied out before the same compressor is turned round to
            // decompress, because its output getters then describe the decompressed data. The
            // frame's own copy serves as the input of that check.
            std::memcpy(frame->get_base_address(), compressor.get_output_data(), compressor.get_output_data_size());
            compressor.set_input_data_and_size(frame->get_base_address(), compressor.get_output_data_size());
            const bool same = compressor.decompress_data() && compressor.get_output_data_size() == n_bytes &&
                              std::memcmp(compressor.get_output_data(), joined, n_bytes) == 0;
            // Ownership leaves the unique_ptr only after a successful round trip; otherwise the
            // frame is freed at the end of this block and compressed stays null.
            if (same)
                compressed = frame.release();
        }
    }
    f2p_packets_delete_frames(list);
    if (compressed == nullptr)
        return false;
    list.push_back(compressed);
    return true;
}

bool PGMIO_F2P::must_packetize(const PGMIO_CCF& ccf)
{
    const PGMIO_FILE_OPTIONS* options = ccf.get_file_options();
    if (options == nullptr || !options->create_pof_file())
        return false;
    if (static_cast<int>(ccf.get_passive_prog_mode()) == k_active_parallel_scheme)
        return false;
    if (cfg_is_on("USE_RBF_FOR_PFL_POF_DATA_PAGE", false))
        return false;
    // An unknown configuration device is refused with its message where the POF is written.
    const ZUR_UROICE* eprom_device = ZUR_UROICE_INDEX::lookup_device(options->get_configuration_eprom());
    return eprom_device != nullptr && static_cast<int>(eprom_device->get_family_type()) == k_cfi_flash_family;
}

// Packetizes each frame on its own, so no packet spans two frames and the list keeps its length
// and order. Each packet is a type field, a length field, the payload and, for an odd payload, one
// pad byte.
void PGMIO_F2P::packetize_bitstream(std::deque<PGMIO_BIT_VECTOR*>& list)
{
    std::deque<PGMIO_BIT_VECTOR*> packets;
    for (const PGMIO_BIT_VECTOR* frame : list)
    {
        const std::uint32_t num_bits = frame->get_bit_size();
        PGMIO_ASSERT((num_bits % 8) == 0);
        const std::uint32_t n_bytes = num_bits / 8;
        // Rounds up, so 8193 bytes need two packets, while an empty frame needs none and yields an
        // empty output frame.
        const std::uint32_t n_packets = (n_bytes + k_packet_payload_bytes - 1) / k_packet_payload_bytes;
        // Adds 32 header bits per packet and at most one pad byte. For 8193 bytes that is 65544 +
        // 64 + 8 = 65616 bits, or 8202 bytes, matching what the loop writes: 4 + 8192, then 4 + 1
        // + 1. The two calculations must change together or the loop overruns the buffer.
        const std::uint64_t out_bits =
            std::uint64_t(num_bits) + 32ull * n_packets + ((n_bytes % 2) != 0 ? 8 : 0);
        PGMIO_ASSERT(out_bits <= UINT32_MAX);
        auto out = std::make_unique<PGMIO_BIT_VECTOR>(static_cast<unsigned long>(out_bits), false, frame->get_type());
        out->set_padding(frame->get_padding());
        out->set_encrypted_compressed(frame->is_encrypted_compressed());
        out->set_dev_cfg_encrypted_compressed(frame->is_dev_cfg_encrypted_compressed());
        out->set_encrypted_only(frame->is_encrypted_only());
        out->set_dev_cfg_encrypted_only(frame->is_dev_cfg_encrypted_only());
        out->set_compressed_only(frame->is_compressed_only());
        out->set_dev_cfg_compressed_only(frame->is_dev_cfg_compressed_only());
        out->set_advanced_family(false);
        out->set_fbgen_block_type(0);

        // The type comes from the source frame, since the output frame has just had its
        // advanced-family flag cleared and would give a different code.
        const std::uint16_t type_code = packet_type_code(*frame);
        const unsigned char* src = frame->get_base_address();
        unsigned char* dst = out->get_base_address();
        for (std::uint32_t i = 0; i < n_packets; ++i)
        {
            const std::uint32_t count = std::min(k_packet_payload_bytes, n_bytes - i * k_packet_payload_bytes);
            put_le16(dst, type_code);
            // The length counts payload bytes only, without the header or the pad byte.
            put_le16(dst + 2, count);
            std::memcpy(dst + k_packet_header_bytes, src, count);
            dst += k_packet_header_bytes + count;
            src += count;
            // Keeps the next header on an even offset, here the start of the following frame's
            // packets if they are laid end to end.
            if (count % 2 != 0)
                *dst++ = 0xFF;
        }
        packets.push_back(out.release());
    }
    // The sources can go only now, because the loop reads each one while filling its packets.
    f2p_packets_delete_frames(list);
    list = std::move(packets);
}

// Merges two byte lanes into 16-bit words and appends exactly three frames to out: two single
// words from the lanes' first frames, then all remaining data. First frames AA BB (high) and CC DD
// (low) give the words AA CC and BB DD.
void PGMIO_F2P::word_wide_splice(const std::deque<PGMIO_BIT_VECTOR*>& high_bytes,
                                 const std::deque<PGMIO_BIT_VECTOR*>& low_bytes, std::deque<PGMIO_BIT_VECTOR*>& out)
{
    auto w0 = std::make_unique<PGMIO_BIT_VECTOR>(16ul, true, PGMIO_GENERAL_BV_FRAME);
    auto w1 = std::make_unique<PGMIO_BIT_VECTOR>(16ul, true, PGMIO_GENERAL_BV_FRAME);
    // An empty lane is allowed; its byte in both words keeps what the constructor put there. A
    // lane that is present must start with an unpadded 16-bit frame.
    if (!high_bytes.empty())
    {
        const PGMIO_BIT_VECTOR* const* hb_fudge = &high_bytes.front();
        PGMIO_ASSERT((*hb_fudge)->get_bit_size() == 16);
        PGMIO_ASSERT((*hb_fudge)->get_padding() == 0);
        w0->get_base_address()[0] = (*hb_fudge)->get_base_address()[0];
        w1->get_base_address()[0] = (*hb_fudge)->get_base_address()[1];
    }
    if (!low_bytes.empty())
    {
        const PGMIO_BIT_VECTOR* const* lb_fudge = &low_bytes.front();
        PGMIO_ASSERT((*lb_fudge)->get_bit_size() == 16);
        PGMIO_ASSERT((*lb_fudge)->get_padding() == 0);
        w0->get_base_address()[1] = (*lb_fudge)->get_base_address()[0];
        w1->get_base_address()[1] = (*lb_fudge)->get_base_address()[1];
    }

    const std::uint64_t a = data_bits_after_fudge(high_bytes);
    const std::uint64_t b = data_bits_after_fudge(low_bytes);
    // The longer lane sets the size, as each lane fills every other byte. Lanes of 800 and 640
    // bits give 1600 bits, and the shorter lane's last 20 positions keep their initial contents.
    const std::uint64_t bits = 2 * std::max(a, b);
    PGMIO_ASSERT(bits <= UINT32_MAX);
    auto words = std::make_unique<PGMIO_BIT_VECTOR>(static_cast<unsigned long>(bits), true, PGMIO_GENERAL_BV_FRAME);
    interleave_lane(high_bytes, words->get_base_address(), 0);
    interleave_lane(low_bytes, words->get_base_address(), 1);

    out.push_back(w0.release());
    out.push_back(w1.release());
    out.push_back(words.release());
}

// Replaces *page with a new one-lane page holding the splice of lanes 1 and 2 followed by lane 0.
// The old page is deleted, so the caller must give up its ownership before the call and take the
// new pointer afterwards, as finish_active_parallel_page does with release and reset.
void PGMIO_F2P::active_parallel_stitch(PGMIO_LOGICAL_PAGE** page, const std::vector<PGM_CHAIN_ELEMENT*>*)
{
    PGMIO_ASSERT(page != nullptr && *page != nullptr);
    PGMIO_ASSERT((*page)->get_n_lanes() >= 3);
    const std::deque<PGMIO_BIT_VECTOR*> master = (*page)->get_lane(0);
    std::uint64_t conf_master_size = 0;
    for (const PGMIO_BIT_VECTOR* frame : master)
        conf_master_size += frame->get_bit_size();
    PGMIO_ASSERT(conf_master_size % 8 == 0);

    std::deque<PGMIO_BIT_VECTOR*> stitched;
    word_wide_splice((*page)->get_lane(1), (*page)->get_lane(2), stitched);
    // The spliced frames always fill whole 16-bit words, so only lane 0 can leave half a word. One
    // extra byte goes in front of it: 40 bits become 48. The earlier whole-byte assertion leaves 0
    // and 8 as the only remainders.
    if (conf_master_size % 16 == 8)
        stitched.push_back(new PGMIO_BIT_VECTOR(8ul, true, PGMIO_GENERAL_BV_FRAME));
    for (const PGMIO_BIT_VECTOR* frame : master)
        stitched.push_back(new PGMIO_BIT_VECTOR(*frame));

    auto* replacement = new PGMIO_LOGICAL_PAGE(1);
    replacement->set_lane(stitched, 0);
    delete *page;
    *page = replacement;
}
