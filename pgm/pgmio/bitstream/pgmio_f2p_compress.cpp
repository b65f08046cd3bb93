// Bitstream compression and program length count: the on-chip compression stage of one
// device's frames, the length the option frame announces, the compression ratio, and the
// nibble packing and skip commands of the active-serial hold-time workaround.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p_compress_internal.h"
#include "pgmio_msg.h"
#include "pgmio_nibble_compress.h"
#include "pgmio_options.h"
#include "pgmio_post_message.h"
#include "pgmio_f2p_internal.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

int family_of(const ZUR_UROICE* device)
{
    return static_cast<int>(device->get_user_family_type());
}

// Family 44 is left out on purpose: callers test it separately, since it compresses just in the
// legacy flow and has no head frames.
bool has_head_kinds(int family)
{
    return pgmio_f2p_in_set(family, {6, 7, 8, 9, 14, 15, 17, 18, 45, 47, 49, 50, 51, 53, 54, 55, 16, 56});
}

// Decides which leading frames stay uncompressed in the legacy split. For family 44 the answer is
// false throughout, so its whole list becomes body.
bool is_head_kind(int family, PGMIO_BIT_VECTOR_TYPE type)
{
    if (family == 16 || family == 56)
        return type == PGMIO_CBI_OPTION_FRAME;
    if (family == 44)
        return false;
    return type == PGMIO_OPTION_FRAME || type == PGMIO_CFF_FRAME;
}

// The copy is needed because compress_bitstream deletes the frames of the incoming list at its
// end, while head and tail frames must survive. Both flags are set before the outcome is known;
// the plain branch there clears them again.
PGMIO_BIT_VECTOR* device_copy(const PGMIO_BIT_VECTOR* frame)
{
    auto* copy = new PGMIO_BIT_VECTOR(*frame);
    copy->set_dev_cfg_encrypted_compressed(true);
    copy->set_dev_cfg_compressed_only(true);
    return copy;
}

}  // namespace

bool pgmio_f2p_can_compress(const ZUR_UROICE* device, bool legacy_flow)
{
    if (device == nullptr)
        return false;
    // The block-based flow is accepted whatever the family. The family sets matter just for the
    // legacy split, which compress_bitstream picks with this same condition, so the two must
    // change together.
    if (device->get_fbgen_flow() && !legacy_flow)
        return true;
    const int family = family_of(device);
    return has_head_kinds(family) || (family == 44 && legacy_flow);
}

// ---------------------------------------------------------------------------------------------
// Compression stage
// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::compress_bitstream(bool& not_compressed, std::deque<PGMIO_BIT_VECTOR*>& list,
                                   const ZUR_UROICE* device, bool word_align, PGMIO_CONFIG_SCHEME scheme,
                                   bool legacy_flow)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    const PGMIO_DEVICE_INFO* info = device->get_info();
    PGMIO_ASSERT(info != nullptr);
    // The value is the modulus of the end padding further down, so zero would divide by zero.
    if (info->cmp_end_padding_alignement == 0)
        PGMIO_INTERNAL_ERROR("END_CMP_PADDING > 0");
    const int family = family_of(device);

    // Head, body and tail, in deque order.
    std::deque<PGMIO_BIT_VECTOR*> head, body, tail;
    if (device->get_fbgen_flow() && !legacy_flow)
    {
        if (info->cmp_fbgen_start_block >= 73 || info->cmp_fbgen_end_block >= 73)
            PGMIO_INTERNAL_ERROR("fbgen_cmp_block < NPCF_BLOCK_MAX");
        // The list size stands for "no end block found". The loop overwrites it on each match, so
        // it ends as the index of the last end block, not the first.
        std::size_t last_end = list.size();
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const std::uint32_t type = list[i]->get_fbgen_block_type();
            if (type < 2 || type >= 73)
                PGMIO_INTERNAL_ERROR(
                    "fbgen_type != NPCF_BLOCK_INVALID && fbgen_type != NPCF_BLOCK_UNDEFINED && fbgen_type < NPCF_BLOCK_MAX");
            if (type == info->cmp_fbgen_end_block)
                last_end = i;
        }
        // A stream without the end block after its start block (an older configuration device
        // takes the last block off the chain's last device), or with an end block before it,
        // has no stretch to compress: it stays as it is.
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const std::uint32_t type = list[i]->get_fbgen_block_type();
            if (type == info->cmp_fbgen_start_block)
            {
                // Leaving here is cheap because nothing has been copied yet: the list and its
                // frames are untouched, and not_compressed is the sole result.
                if (last_end == list.size() || last_end < i)
                {
                    not_compressed = true;
                    return;
                }
                break;
            }
            if (type == info->cmp_fbgen_end_block)
            {
                not_compressed = true;
                return;
            }
        }
        // Example with start block 5 and end block 9: types 3, 5, 9, 5, 9, 4 give last_end 4, so
        // frame 0 is head, frames 1 to 4 are body and frame 5 is tail. An end block in the middle
        // does not close the body.
        int state = 0;  // 0 head, 1 body, 2 tail
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const std::uint32_t type = list[i]->get_fbgen_block_type();
            if (state == 0 && type == info->cmp_fbgen_start_block)
            {
                // The scan above has already returned for these cases, so this check and the next
                // one hold the split to the same rule.
                if (last_end == list.size() || last_end < i)
                    PGMIO_INTERNAL_ERROR("!fbgen_turn_off_cmp");
                state = 1;
            }
            else if (state == 0 && type == info->cmp_fbgen_end_block)
                PGMIO_INTERNAL_ERROR("fbgen_turn_on_cmp");
            // Body frames are borrowed, not copied: their bytes are joined below and the originals
            // are then freed with the list. Head and tail need copies to outlive that.
            if (state == 0)
                head.push_back(device_copy(list[i]));
            else if (state == 1)
                body.push_back(list[i]);
            else
                tail.push_back(device_copy(list[i]));
            // Tested after the push, so the end block itself still belongs to the body. With equal
            // start and end indices the body is that single frame.
            if (state == 1 && i == last_end)
                state = 2;
        }
    }
    else
    {
        if (family == 44 && !legacy_flow)
            PGMIO_INTERNAL_ERROR("use_legacy_flow");
        if (!has_head_kinds(family) && family != 44)
            PGMIO_INTERNAL_ERROR("Device doesn't support compression");
        // Latches to false at the first frame of another kind. An option frame that comes later
        // therefore goes into the body, which keeps the stream order intact. This path leaves the
        // tail empty.
        bool in_head = true;
        for (PGMIO_BIT_VECTOR* frame : list)
        {
            in_head = in_head && is_head_kind(family, frame->get_type());
            if (in_head)
                head.push_back(device_copy(frame));
            else
                body.push_back(frame);
        }
    }

    // Postamble byte adjustment: a count whose bits do not fit 32 reads as 0.
    long long adjustment = cfg_get_int_value("PGMIO_COMPRESSED_POSTAMBLE_BYTE_ADJUSTMENT", 0);
    // The limit keeps the later multiplication by 8 within a signed 32-bit range: 0x0FFFFFFF bytes
    // are 0x7FFFFFF8 bits.
    if (adjustment > 0x0FFFFFFF || adjustment < -0x0FFFFFFF)
        adjustment = 0;
    // Owns the added frame, which sits in body but not in list, so the delete loop at the end does
    // not reach it. It must stay alive until the body has been joined.
    std::unique_ptr<PGMIO_BIT_VECTOR> extra;
    // A positive count becomes a real frame and is then zeroed, because joined_bits will include
    // it. A negative count is turned into bits and shortens the joined image instead.
    if (adjustment > 0)
    {
        extra.reset(new PGMIO_BIT_VECTOR(static_cast<unsigned long>(adjustment) * 8, true, PGMIO_GENERAL_BV_FRAME));
        body.push_back(extra.get());
        adjustment = 0;
    }
    else
        adjustment *= 8;

    // Alignment.
    const bool word = cfg_is_on("PGMIO_ALIGN_CMP_DATA_TO_WORD", word_align);
    bool dword = cfg_is_on("PGMIO_ALIGN_CMP_DATA_TO_DWORD", false);
    const int mode = static_cast<int>(scheme);
    // For these families and schemes 32-bit alignment is forced even when the setting is off,
    // unless word alignment has already been chosen.
    if (!word && pgmio_f2p_in_set(family, {8, 9, 18, 51}) && pgmio_f2p_in_set(mode, {0, 6, 10, 11, 12}))
        dword = true;
    bool qdword = cfg_is_on("PGMIO_ALIGN_CMP_DATA_TO_QDWORD", false);
    if (pgmio_f2p_in_set(family, {6, 49, 50}))
        qdword = true;
    // Word wins over dword and dword over qdword when several are on. With none on, the alignment
    // stays 0. The 80-bit case leaves keep_last false, unlike the other two.
    unsigned alignment = 0;
    bool keep_last = false;
    if (word)
        alignment = 16, keep_last = true;
    else if (dword)
        alignment = 32, keep_last = true;
    else if (qdword)
        alignment = 80;

    // Join the body (whole bytes per frame) straight into the compressor's input image.
    std::uint64_t joined_bits = 0;
    for (const PGMIO_BIT_VECTOR* frame : body)
    {
        // The join below advances by whole bytes, so a frame with a partial last byte would lose
        // bits and shift its successors.
        if (frame->get_bit_size() % 8 != 0)
            PGMIO_INTERNAL_ERROR("(bit_vector->get_bit_size() % 8) == 0");
        joined_bits += frame->get_bit_size();
    }
    const long long last_padding = list.empty() ? 0 : list.back()->get_padding();
    // Example: 800 joined bits, an adjustment of -2 bytes and 4 bits of padding give 800 - 16 - 4
    // = 780 bits. The list must still be intact here, as the padding is read from its last frame.
    long long n_bits = static_cast<long long>(joined_bits) + adjustment - last_padding;
    if (n_bits < 0 || n_bits > 0xFFFFFFF8ll)
        n_bits = 0;
    PGMIO_BITFIELD input("Programmer", static_cast<unsigned long>(n_bits));
    {
        const std::uint64_t room = (static_cast<std::uint64_t>(n_bits) + 7) / 8;
        std::uint64_t at = 0;
        for (const PGMIO_BIT_VECTOR* frame : body)
        {
            // The image can be shorter than the joined frames, so the copy is cut at its end. In
            // the 780-bit example room is 98 bytes, and the last 2 of the 100 body bytes are
            // dropped.
            const std::uint64_t n = std::min<std::uint64_t>(frame->get_bit_size() / 8, room - at);
            std::memcpy(input.get_base_address() + at, frame->get_base_address(), n);
            at += n;
            if (at == room)
                break;
        }
    }
    PGMIO_BITFIELD* output = nullptr;
    unsigned last_packet_bits = 0;
    pgmio_nibble_compress_bitfield(&input, 0, &output, &last_packet_bits, 4, alignment, keep_last, true, false);
    // Takes over the compressor's output, so it is released when the method ends; the final frame
    // gets its own copy of the bits.
    std::unique_ptr<PGMIO_BITFIELD> compressed(output);
    // An unchanged size is the sign that no packing took place. It drives the flags of head, tail
    // and the new frame alike.
    const bool plain = compressed->get_bit_size() == input.get_bit_size();
    if (plain)
    {
        // The data stays as it was: no frame of the device may say it is compressed.
        not_compressed = true;
        for (PGMIO_BIT_VECTOR* copy : head)
            copy->set_dev_cfg_encrypted_compressed(false), copy->set_dev_cfg_compressed_only(false);
        for (PGMIO_BIT_VECTOR* copy : tail)
            copy->set_dev_cfg_encrypted_compressed(false), copy->set_dev_cfg_compressed_only(false);
    }

    // End padding.
    const std::uint32_t a = info->cmp_end_padding_alignement;
    const std::uint32_t cmp_bits = compressed->get_bit_size();
    // Example: 100 compressed bits with an alignment of 32 leave 4, so pad becomes 28 and the
    // frame has 128 bits. A size that already fits gets no padding.
    std::uint32_t pad = cmp_bits % a;
    if (pad != 0)
        pad = a - pad;
    auto* frame = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(cmp_bits) + pad, info->cmp_end_pad_with_one, PGMIO_CORE_FRAME);
    // Whole bytes at once; the last partial byte bit by bit, so the end padding stays.
    std::memcpy(frame->get_base_address(), compressed->get_base_address(), cmp_bits / 8);
    // For 100 bits the block copy moved 12 bytes, and this moves the 4 bits from position 96 on.
    // Copying the thirteenth byte whole would overwrite padding bits set by the constructor.
    PGMIO_BIT_VECTOR::bit_copy(compressed->get_base_address(), cmp_bits & ~7u, frame->get_base_address(), cmp_bits & ~7u,
                               cmp_bits % 8, true);
    // 37 is the type that stream_size and extract_write_last_frame look for when they treat a
    // frame as data.
    frame->set_fbgen_block_type(37);
    frame->set_padding(pad);
    frame->set_n_valid_last_cmp_bits(plain ? 0 : last_packet_bits);
    frame->set_encrypted_compressed(!plain);
    frame->set_dev_cfg_encrypted_compressed(!plain);
    frame->set_compressed_only(!plain);
    frame->set_dev_cfg_compressed_only(!plain);

    // This must follow the join and the padding lookup, since body and list.back() point to these
    // frames. The list owns its frames, so pointers a caller kept to the old ones are dead after
    // this; the list now holds head copies, one merged frame and tail copies.
    for (PGMIO_BIT_VECTOR* old : list)
        delete old;
    list.clear();
    for (PGMIO_BIT_VECTOR* h : head)
        list.push_back(h);
    list.push_back(frame);
    for (PGMIO_BIT_VECTOR* t : tail)
        list.push_back(t);
}

// ---------------------------------------------------------------------------------------------
// Compression ratio
// ---------------------------------------------------------------------------------------------

std::uint32_t PGMIO_F2P::calculate_compression_ratio(const PGMIO_BITFIELD* image, const std::string& device_name,
                                                     const std::deque<PGMIO_BIT_VECTOR*>& list)
{
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(device_name);
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    std::uint64_t compressed = 0;
    for (const PGMIO_BIT_VECTOR* frame : list)
        compressed += frame->get_bit_size();
    // Covers the empty list too, and protects the division at the end.
    if (image == nullptr || compressed == 0)
        return 0;
    PGM_CHAIN_ELEMENT element(device);
    // The element works on its own copy, so the caller's image is left alone.
    element.set_bitfield(new PGMIO_BITFIELD(*image));
    element.set_device_full_name(device_name);
    element.init_bv_list();
    PGMIO_F2P f2p(device, device->get_name());
    // Frames are built just when initialising the list produced none, so the size summed below is
    // not doubled.
    if (element.get_bv_list()->empty())
        f2p.create_bitstream(&element, nullptr, nullptr);
    std::uint64_t uncompressed = 0;
    for (const PGMIO_BIT_VECTOR* frame : *element.get_bv_list())
        uncompressed += frame->get_bit_size();
    // Integer division drops the fraction: 1000 bits against 300 give 3. A stream larger than its
    // uncompressed form gives 0, the same value as the case with nothing to measure.
    return static_cast<std::uint32_t>(uncompressed / compressed);
}

// ---------------------------------------------------------------------------------------------
// Nibble packing and skip commands of the hold-time workaround
// ---------------------------------------------------------------------------------------------

unsigned char* PGMIO_F2P::compress_jm5es2(const unsigned char* src_data, std::uint32_t src_byte_count,
                                          std::uint32_t& dest_byte_count, bool pack, std::uint32_t expected_byte_count)
{
    // Packed layout: four source nibbles, low nibble first, become one header nibble plus the
    // nibbles it marks as stored; bit j of the header stands for nibble j. Nibbles that are not
    // marked read as zero. Example: bytes 00 05 00 00 pack into 0F 50 30 00, where headers F and 3
    // keep some zeros as fill.
    if (!(src_data != nullptr && src_byte_count > 0 && (src_byte_count % 4) == 0))
        PGMIO_INTERNAL_ERROR("src_data != NULL && src_byte_count > 0 && (src_byte_count % 4) == 0");
    std::uint64_t zero_nibble_count = 0;
    // Starts with the headers, one for two source bytes; the loop adds the nonzero nibbles, which
    // have to be stored.
    std::uint64_t nibble_count = src_byte_count / 2;
    for (std::uint32_t i = 0; i < src_byte_count; ++i)
    {
        const unsigned lo = src_data[i] & 0x0F, hi = src_data[i] >> 4;
        (lo == 0 ? zero_nibble_count : nibble_count) += 1;
        (hi == 0 ? zero_nibble_count : nibble_count) += 1;
    }
    // Rounds up to whole 4-byte words of 8 nibbles. The gap is filled with zero nibbles taken from
    // the source, so input with too few zeros cannot be packed and is refused.
    std::uint64_t size = 4 * ((nibble_count + 7) / 8);
    if (nibble_count % 8 != 0 && zero_nibble_count < 2 * size - nibble_count)
        PGMIO_INTERNAL_ERROR("zero_nibble_count >= ((dest_byte_count * 2) - nibble_count)");
    // Size query: nothing is allocated and the null return is not a failure. stream_size relies on
    // this.
    if (!pack)
    {
        if (expected_byte_count != 0)
            PGMIO_INTERNAL_ERROR("expected_byte_count == 0");
        dest_byte_count = static_cast<std::uint32_t>(size);
        return nullptr;
    }
    if (expected_byte_count % 4 != 0)
        PGMIO_INTERNAL_ERROR("(expected_byte_count % 4) == 0");
    // The expected count can raise the size but not lower it, so a caller that needs an exact size
    // must compare the result. A larger size needs more zeros as fill, hence the second check.
    size = std::max<std::uint64_t>(size, expected_byte_count);
    if (zero_nibble_count < 2 * size - nibble_count)
        PGMIO_INTERNAL_ERROR("zero_nibble_count >= ((dest_byte_count * 2) - nibble_count)");
    // Number of source zeros to store explicitly. For the example above: 8 output nibbles less 2
    // headers and 1 nonzero nibble leaves 5.
    std::uint64_t keep = 2 * size - nibble_count;
    // Must start zeroed because put ORs nibbles in. The caller receives the array and has to
    // release it with delete[].
    auto* out = new unsigned char[size]();
    auto put = [out](std::uint64_t position, unsigned nibble) {
        out[position / 2] |= static_cast<unsigned char>((nibble & 0x0F) << ((position % 2) * 4));
    };
    // A header is known after its four nibbles, so its slot is reserved first and filled in later;
    // the first slot is nibble 0 and data starts at 1.
    std::uint64_t header_position = 0;
    std::uint64_t index = 1;
    unsigned header = 0;
    const std::uint32_t n_nibbles = src_byte_count * 2;
    for (std::uint32_t i = 0; i < n_nibbles; ++i)
    {
        const unsigned nibble = (src_data[i / 2] >> ((i % 2) * 4)) & 0x0F;
        // The earliest zeros are the ones stored, until keep runs out; later ones are dropped and
        // leave their header bit clear.
        if (nibble != 0 || keep > 0)
        {
            if (nibble == 0)
                --keep;
            put(index++, nibble);
            header |= 1u << (i % 4);
        }
        if (i % 4 == 3)
        {
            put(header_position, header);
            header = 0;
            // No slot is reserved after the last group; otherwise index would end one past the
            // computed size and fail the check below.
            if (i + 1 < n_nibbles)
                header_position = index++;
        }
    }
    if (index != size * 2)
    {
        delete[] out;
        PGMIO_INTERNAL_ERROR("index == (dest_byte_count * 2)");
    }
    dest_byte_count = static_cast<std::uint32_t>(size);
    return out;
}

void PGMIO_F2P::create_jm5es_skip_frame(unsigned char* dest, std::uint32_t skip_count, bool flag, bool compress,
                                        bool care, std::uint32_t care_count)
{
    // The caller provides dest: 12 bytes, or 12 + 4 * skip_count with compress. The count must be
    // even because the filler is written in pairs of 32-bit words.
    if (!(skip_count > 0 && skip_count % 2 == 0))
        PGMIO_INTERNAL_ERROR("(skip_count > 0) && ((skip_count % 2) == 0)");
    unsigned char command[12] = {};
    command[0] = flag ? 0xF2 : 0x34;
    command[1] = flag ? 0x0C : 0xAD;
    command[2] = flag ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        command[4 + i] = static_cast<unsigned char>(skip_count >> (8 * i));
    // Covers 80 bits, that is bytes 0 to 9, so it must come after the count is stored. The result
    // goes low byte first into the last two bytes.
    const std::uint16_t crc = static_cast<std::uint16_t>(ASHERBYL::calculate_crc16(command, 0, 80, 0xFFFF, 0xA001));
    command[10] = static_cast<unsigned char>(crc);
    command[11] = static_cast<unsigned char>(crc >> 8);
    if (!compress)
    {
        std::memcpy(dest, command, 12);
        return;
    }
    std::uint32_t packed_size = 0;
    // This fits in 12 bytes for any count: at most 16 nibbles of the command are nonzero, and with
    // 6 headers that makes 22 of 24. The expected size fills up the rest.
    std::unique_ptr<unsigned char[]> packed(compress_jm5es2(command, 12, packed_size, true, 12));
    if (packed_size != 12)
        PGMIO_INTERNAL_ERROR("dest_data == 12");
    std::memcpy(dest, packed.get(), 12);
    if (care && !(care_count < std::uint64_t(skip_count) * 4))
        PGMIO_INTERNAL_ERROR("!care || care_count < (skip_count * 4)");
    // Read in the layout of compress_jm5es2, each pair of words unpacks to 8 zero bytes; the
    // patterns differ in where the headers fall. 0x00070007 is twice a header 7 with three stored
    // zeros. An odd care_count keeps this default pattern.
    std::uint32_t w0 = 0x00070007u, w1 = 0x00070007u;
    if (care && care_count % 4 == 2)
        w0 = w1 = 0x0030000Fu;
    else if (care && care_count % 4 == 0)
        w0 = 0x00F0000Fu, w1 = 0x00300300u;
    // Example: a skip_count of 4 runs twice and writes 16 bytes after the command, 28 in total.
    for (std::uint32_t i = 0; i < skip_count / 2; ++i)
        for (int b = 0; b < 4; ++b)
        {
            dest[12 + 8 * i + b] = static_cast<unsigned char>(w0 >> (8 * b));
            dest[12 + 8 * i + 4 + b] = static_cast<unsigned char>(w1 >> (8 * b));
        }
}

// ---------------------------------------------------------------------------------------------
// Write-last-frame command of a JM5ES stream
// ---------------------------------------------------------------------------------------------

namespace
{

std::uint32_t le32(const unsigned char* p)
{
    // Reads byte by byte, so neither host byte order nor the alignment of p matters. The casts
    // come before the shifts to keep the top byte out of the sign bit of an int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A frame's size in the stream: nibble packed for CRAM and ERAM frames with `compress`.
std::uint32_t stream_size(const PGMIO_BIT_VECTOR* frame, bool compress)
{
    const std::uint32_t type = frame->get_fbgen_block_type();
    if (compress && (type == 37 || type == 38))
    {
        std::uint32_t size = 0;
        // A size query, so there is no buffer to free. It carries over the packer's precondition:
        // the frame must be non-empty and a multiple of 4 bytes long.
        PGMIO_F2P::compress_jm5es2(frame->get_base_address(), frame->get_bit_size() / 8, size, false, 0);
        return size;
    }
    return frame->get_bit_size() / 8;
}

}  // namespace

unsigned char* PGMIO_F2P::extract_write_last_frame(const std::deque<PGMIO_BIT_VECTOR*>& list,
                                                   std::uint32_t& data_bytes, std::uint32_t& n_data_frames,
                                                   std::uint32_t& byte_count, bool compress)
{
    // Finds the first type 38 frame with a predecessor and cuts the command out of that
    // predecessor. The caller owns the returned array. byte_count covers that frame and later
    // frames of other types than 37, plus the last three type 37 frames of the whole list.
    byte_count = 0;
    n_data_frames = 0;
    data_bytes = 0;
    std::uint64_t count = 0;
    std::uint32_t d1 = 0, d2 = 0, d3 = 0;
    unsigned char* result = nullptr;
    const PGMIO_BIT_VECTOR* previous = nullptr;
    for (const PGMIO_BIT_VECTOR* frame : list)
    {
        const std::uint32_t type = frame->get_fbgen_block_type();
        const std::uint32_t size = stream_size(frame, compress);
        if (type == 37)
        {
            // Shifts the sizes of the three latest data frames along. They are added once after
            // the loop, so type 37 frames do not enter count here.
            d3 = d2;
            d2 = d1;
            d1 = size;
            ++n_data_frames;
        }
        else if (type == 38 && result == nullptr && previous != nullptr)
        {
            const std::uint64_t n = previous->get_bit_size() / 8;
            const unsigned char* bytes = previous->get_base_address();
            PGMIO_ASSERT(n > 12);
            const std::uint32_t v = le32(bytes + 8);
            // Splits the word into 4 flag bits and two 14-bit lengths. With no flag set, b counts
            // four times; otherwise b is the first length and a the other three, doubled where the
            // flag bit is set. Example: f = 2, a = 20, b = 10 gives 10 + 40 + 20 + 20 = 90, so p
            // is 4 * 90 + 16 = 376.
            const std::uint64_t f = v & 0x0F, a = (v >> 4) & 0x3FFF, b = v >> 18;
            std::uint64_t t = 0;
            if (f == 0)
                t = 4 * b;
            else
                for (unsigned i = 0; i < 4; ++i)
                    t += (i == 0 ? b : a) * (((f >> i) & 1u) ? 2 : 1);
            const std::uint64_t p = 4 * t + 16;
            if (!(n > p + 24))
                PGMIO_INTERNAL_ERROR("data_byte_count > (12 + data_count + 12)");
            PGMIO_ASSERT(bytes[p] == 0xEC && bytes[p + 1] == 0x64 && bytes[p + 2] == 0 && bytes[p + 3] == 0);
            // The word count sits in bytes 4 to 7, as in the skip command, and 12 bytes of command
            // surround the data: 25 words give 112 bytes.
            const std::uint64_t length = 4 * std::uint64_t(le32(bytes + p + 4)) + 12;
            PGMIO_ASSERT(p + length + 16 <= n);
            // Finding the next command's leading bytes exactly here confirms that the computed
            // length ends on a command boundary.
            PGMIO_ASSERT(bytes[p + length] == 0xAE && bytes[p + length + 1] == 0xFB && bytes[p + length + 2] == 0 &&
                         bytes[p + length + 3] == 0);
            data_bytes = static_cast<std::uint32_t>(length);
            // data_bytes goes in by value as the source length and comes back through the
            // reference as the packed length, so it describes the returned array in both branches.
            if (compress)
                result = compress_jm5es2(bytes + p, data_bytes, data_bytes, true, 0);
            else
            {
                result = new unsigned char[length];
                std::memcpy(result, bytes + p, length);
            }
            count = size;
        }
        else if (result != nullptr)
            count += size;
        // Updated for frames of whatever type, so the command is sought in the direct predecessor,
        // even if that is not a data frame.
        previous = frame;
    }
    if (result == nullptr)
        PGMIO_INTERNAL_ERROR("write_last_frame_data != NULL");
    // With fewer than three data frames the unused sizes are still 0. Example: four data frames of
    // 100 bytes, then a type 38 frame of 50 and another of 10, give 60 + 300 = 360.
    count += std::uint64_t(d1) + d2 + d3;
    byte_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
    return result;
}
