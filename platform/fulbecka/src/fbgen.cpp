// The frame-bitstream generator; the layout is described in fbgen.h.
#include "fbgen.h"
#include "fulbecka_test.h"

#include "asherbyl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Builds frame-bitstream data for tests: a generator turns a family description, or a scripted
// layout, into blocks whose bytes can be written and read back as frames. Images given to a
// described block are kept in its generator, and generate() cuts them into frames with CRCs, obeys
// the settings and fills the talkback. In a scripted layout, process() instead builds frames from
// the bits loaded into the named block. Either call succeeds only after a successful initialize().
// The script, the call log and the process records form one shared state behind a mutex, which
// tests reset and read.
struct TEST_STATE
{
    // Guards the members below. It is not recursive, so code holding it must not call log_call()
    // or the fulbecka_test_ functions, which lock it themselves.
    std::mutex mutex;
    FULBECKA_TEST_SCRIPT script;
    std::vector<std::string> log;
    std::vector<FULBECKA_TEST_PROCESS> processes;
    // Number the next generator gets, counted from 0 after a reset; the script and the log
    // identify generators by it.
    unsigned next_generator = 0;
};

TEST_STATE& state()
{
    // Constructed on first use, which the language makes thread-safe, so no initialisation order
    // between files matters.
    static TEST_STATE s;
    return s;
}

// Adds an entry such as "0:generate". It takes the mutex, so the caller must have released it.
void log_call(unsigned generator, const std::string& text)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().log.push_back(std::to_string(generator) + ":" + text);
}

// Gives an empty string for a value the manager does not support. The lookups over described
// blocks, groups and records therefore reject an empty name, which would otherwise match the first
// unnamed type.
std::string enum_name(NPCF_ENUM_TYPE type, unsigned value)
{
    std::string name;
    if (!NPCF_MANAGER::check_type_enum_supported(type, value, &name))
        return std::string();
    return name;
}

// Bits are numbered from the lowest bit of the first byte: bit 9 is bit 1 of byte 1. There is no
// bounds check, so k must lie inside the buffer.
bool get_bit(const unsigned char* data, std::uint64_t k)
{
    return ((data[k / 8] >> (k % 8)) & 1u) != 0;
}

// Leaves the other seven bits of the byte as they were, which lets fields and CRCs sit at
// unaligned positions.
void put_bit(unsigned char* data, std::uint64_t k, bool value)
{
    if (value)
        data[k / 8] = static_cast<unsigned char>(data[k / 8] | (1u << (k % 8)));
    else
        data[k / 8] = static_cast<unsigned char>(data[k / 8] & ~(1u << (k % 8)));
}

// Stores the low n_bits of value, lowest first, from bit `first` on: first = 3 with 16 bits fills
// bits 3 to 18. n_bits must not exceed 32, the width of value.
void put_value(unsigned char* data, std::uint64_t first, unsigned n_bits, std::uint32_t value)
{
    // Whole bytes at a byte boundary: the value's bytes, lowest first.
    if (first % 8 == 0 && n_bits % 8 == 0)
    {
        // Gives the same bytes as the bit loop below: 0x0C05 in 32 bits becomes 05 0C 00 00.
        for (unsigned i = 0; i < n_bits / 8; ++i)
            data[first / 8 + i] = static_cast<unsigned char>(value >> (8 * i));
        return;
    }
    for (unsigned i = 0; i < n_bits; ++i)
        put_bit(data, first + i, ((value >> i) & 1u) != 0);
}

constexpr std::uint64_t k_max_image_bits = std::uint64_t(1) << 33;
// Largest block and frame count a description may ask for.
constexpr std::uint64_t k_max_block_bits = std::uint64_t(1) << 28;
// A description with more frames than this, or with none, gets a raw copy in BLOCK::generate()
// instead of frames.
constexpr std::uint32_t k_max_frames = 1u << 20;

// BLOCK keeps a pointer to its generator, so the BLOCK methods that call it are defined after
// GENERATOR.
class GENERATOR;

// The frames a block made, with their access.
class FRAMED_BLOCK : public FBGEN_IBLOCK
{
public:
    std::uint32_t get_frame_count() const override { return static_cast<std::uint32_t>(m_frames.size()); }
    std::uint32_t get_frame_bytes(std::uint32_t frame) const override
    {
        // An index past the end has size 0 rather than being an error.
        return frame < m_frames.size() ? static_cast<std::uint32_t>(m_frames[frame].size()) : 0;
    }
    void copy_frame(std::uint32_t frame, unsigned char* buffer) const override
    {
        // The buffer must hold get_frame_bytes(frame) bytes. An index past the end leaves it
        // untouched.
        if (frame < m_frames.size())
            std::copy(m_frames[frame].begin(), m_frames[frame].end(), buffer);
    }

protected:
    std::uint32_t frames_bytes() const
    {
        std::uint64_t total = 0;
        for (const auto& frame : m_frames)
            total += frame.size();
        return static_cast<std::uint32_t>(total);
    }
    // In a BLOCK, index 0 is the first kept frame, which need not be frame 0 of the image when the
    // settings cut the range. While this is empty, a BLOCK reports m_data instead.
    std::vector<std::vector<unsigned char>> m_frames;
};

class BLOCK final : public FRAMED_BLOCK
{
public:
    BLOCK(GENERATOR* owner, const NPCF_BLOCK& desc, unsigned width)
        : m_owner(owner), m_desc(desc), m_width(width), m_length(desc.get_length()),
          m_option_block(desc.get_block_type() == NPCF_BLOCK_OPTION_BITS),
          m_name(enum_name(NPCF_ENUM_TYPE_BLOCK, desc.get_block_type()))
    {
        // A plain block has width x length bits, all 0 at first: 8 x 2 takes 2 bytes.
        std::uint64_t bits = std::uint64_t(m_width) * m_length;
        if (m_option_block)
        {
            // An option block holds the line/word area, the CRC at crc_position() and then its
            // other groups in order. Width 8, length 4 and one 8-bit group give 32 + 16 + 8 = 56
            // bits, 7 bytes. find_group() works out offsets from the same layout, so the two must
            // change together.
            bits = crc_position() + 16;
            if (const auto* groups = m_desc.get_dyn_datas())
                for (const NPCF_DYN_DATA* group : *groups)
                    if (!is_option_group(group))
                        bits += group->get_length();
        }
        m_data.assign(static_cast<std::size_t>((bits + 7) / 8), 0);
    }

    const std::string& name() const { return m_name; }

    int write_field(const std::string& name, const unsigned char* data, std::uint32_t bit_offset,
                    std::uint32_t width) override;
    int write_shadow_field(const std::string& name, const unsigned char* data, std::uint32_t width) override;
    std::uint32_t get_field_bits(const std::string& name) const override
    {
        const NPCF_DYN_DATA* group = find_group(name, nullptr);
        return group != nullptr ? group->get_length() : 0;
    }
    int write_ob_field(const std::string& ob_name, const std::string& dyn_name, const unsigned char* data,
                       std::uint32_t width) override;
    std::uint32_t get_ob_field_bits(const std::string& ob_name, const std::string& dyn_name) const override
    {
        // A field may be spread over several records of one type, so its width is their sum. An
        // unknown group or field gives 0.
        std::uint32_t total = 0;
        for (const NPCF_OB_DATA* record : ob_records(ob_name, dyn_name))
            total += record->get_data_length();
        return total;
    }
    int write_image(int kind, const unsigned char* data, std::uint32_t width) override;
    void update() override;
    std::uint32_t get_data_bytes() const override
    {
        // Once frames exist they take the place of the raw bytes, so the size can change in
        // generate() and has to be asked for again afterwards. copy_data() makes the same choice.
        return m_frames.empty() ? static_cast<std::uint32_t>(m_data.size()) : frames_bytes();
    }
    void copy_data(unsigned char* buffer) const override
    {
        if (m_frames.empty())
        {
            std::copy(m_data.begin(), m_data.end(), buffer);
            return;
        }
        // std::copy returns the end of what it wrote, so the frames are laid end to end.
        for (const auto& frame : m_frames)
            buffer = std::copy(frame.begin(), frame.end(), buffer);
    }
    int get_data_category() const override
    {
        switch (m_desc.get_block_type())
        {
        case NPCF_BLOCK_IOCSR:
            return 0;
        case NPCF_BLOCK_CRAM:
            return 1;
        case NPCF_BLOCK_ERAM:
            return 2;
        default:
            // Types without a case of their own, such as option bits and pads, land here.
            return 3;
        }
    }
    std::uint32_t get_block_type() const override { return m_desc.get_block_type(); }
    int load(bool eram, const unsigned char* data, std::uint32_t bits) override
    {
        // The bits go to the generator's image store; this block's frames and size change only at
        // the next generate().
        return write_image(eram ? FBGEN_IMAGE_ERAM : FBGEN_IMAGE_CRAM, data, bits);
    }
    std::uint32_t get_block_size() const override { return get_data_bytes(); }

    // Called by the generator.
    void generate(const FBGEN_MGR_SETTINGS& settings, FBGEN_MGR_TALKBACK& talkback, const NPCF_DEVICE_INFO& info,
                  const std::vector<unsigned char>* images[4], const std::uint32_t image_bits[4]);

private:
    std::uint64_t capacity() const { return std::uint64_t(m_width) * m_length; }
    // With width 8 the CRC follows the area directly; otherwise 16 bits lie between, so 32 x 3
    // puts it at 96 + 16 = 112.
    std::uint64_t crc_position() const { return m_width == 8 ? capacity() : capacity() + 16; }
    bool is_option_group(const NPCF_DYN_DATA* group) const
    {
        // In an option block this group is the line/word area itself, so it is left out wherever
        // the lengths of the other groups are added up.
        return m_option_block && group->get_dyn_data_type() == NPCF_DYN_DATA_TYPE(10);
    }
    // Block bit of group-relative bit p of a group that starts at `start` (the option group:
    // the line/word layout); false when outside the group's room.
    bool position(const NPCF_DYN_DATA* group, std::uint64_t start, std::uint64_t p, std::uint64_t* bit) const
    {
        if (is_option_group(group))
        {
            // This test also protects the division: a length of 0 gives capacity 0, so no p gets
            // past it. After it, p / length is the bit in the word and p % length is the word. For
            // width 8 and length 4, p = 5 lands on 1 + 8 * 1 = 9 and p = 6 on 1 + 8 * 2 = 17.
            if (p >= capacity())
                return false;
            *bit = (p / m_length) + std::uint64_t(m_width) * (p % m_length);
            return true;
        }
        // The end of the data is tested as well, because a plain block is sized by width x length
        // and its groups may add up to more.
        if (p >= group->get_length() || start + p >= std::uint64_t(m_data.size()) * 8)
            return false;
        *bit = start + p;
        return true;
    }
    const NPCF_DYN_DATA* find_group(const std::string& name, std::uint64_t* start) const
    {
        // Ordinary groups start after the CRC in an option block and at 0 elsewhere. Each one
        // passed moves the offset on, so their order in the description fixes their place.
        std::uint64_t offset = m_option_block ? crc_position() + 16 : 0;
        if (const auto* groups = m_desc.get_dyn_datas())
            for (const NPCF_DYN_DATA* group : *groups)
            {
                // The first group with the name wins.
                if (!name.empty() && enum_name(NPCF_ENUM_TYPE_DYN_DATA, group->get_dyn_data_type()) == name)
                {
                    // The option group has its own layout, in which position() ignores the start.
                    if (start != nullptr)
                        *start = is_option_group(group) ? 0 : offset;
                    return group;
                }
                if (!is_option_group(group))
                    offset += group->get_length();
            }
        return nullptr;
    }
    std::vector<const NPCF_OB_DATA*> ob_records(const std::string& ob_name, const std::string& dyn_name,
                                                std::uint64_t* start = nullptr,
                                                const NPCF_DYN_DATA** owner = nullptr) const
    {
        // Records keep the order of the group, and write_ob_field() hands out its data bits in
        // that order.
        std::vector<const NPCF_OB_DATA*> found;
        const NPCF_DYN_DATA* group = find_group(dyn_name, start);
        if (owner != nullptr)
            *owner = group;
        if (group == nullptr || ob_name.empty() || group->get_ob_datas() == nullptr)
            return found;
        for (const NPCF_OB_DATA* record : *group->get_ob_datas())
            if (enum_name(NPCF_ENUM_TYPE_OB_DATA, record->get_ob_data_type()) == ob_name)
                found.push_back(record);
        return found;
    }
    void write_crc()
    {
        // The CRC covers the bits before its own place, including the 16-bit gap of wider blocks.
        // A later write to the area makes it stale until update() or generate() runs this again.
        const std::uint64_t b = crc_position();
        // The length here is in bits, whereas lsb_calculate_crc32() is given bytes.
        const unsigned short crc = ASHERBYL::calculate_crc16(m_data.data(), 0, b, 0xFFFF, 0xA001);
        put_value(m_data.data(), b, 16, crc);
    }
    std::vector<std::vector<unsigned char>> cut_frames(const std::vector<unsigned char>& image, std::uint64_t width,
                                                      std::uint32_t n_frames, bool zero, std::uint32_t* rows) const;

    // Not owned: the generator owns this block, so the pointer stays valid for the block's life.
    GENERATOR* m_owner;
    NPCF_BLOCK m_desc;
    unsigned m_width;
    unsigned m_length;
    bool m_option_block;
    std::string m_name;
    std::vector<unsigned char> m_data;
    std::vector<unsigned char> m_shadow;
    // Set by a successful write_field() or write_ob_field(); it keeps generate() from laying the
    // fixed pattern over written data.
    bool m_written = false;
};

// A block of a test layout: frames of the sizes the layout gives, built by process() from the
// loaded bits (layout in fbgen.h).
class PR_BLOCK final : public FRAMED_BLOCK
{
public:
    PR_BLOCK(std::uint32_t type, std::vector<std::uint32_t> sizes) : m_type(type), m_sizes(std::move(sizes)) {}

    // Blocks of a test layout have no fields, so the field writers refuse with 1 and the field
    // sizes are 0.
    int write_field(const std::string&, const unsigned char*, std::uint32_t, std::uint32_t) override { return 1; }
    int write_shadow_field(const std::string&, const unsigned char*, std::uint32_t) override { return 1; }
    std::uint32_t get_field_bits(const std::string&) const override { return 0; }
    int write_ob_field(const std::string&, const std::string&, const unsigned char*, std::uint32_t) override
    {
        return 1;
    }
    std::uint32_t get_ob_field_bits(const std::string&, const std::string&) const override { return 0; }
    // The kind is ignored; the data goes to this block's own image, not to the generator's store.
    int write_image(int, const unsigned char* data, std::uint32_t width) override { return load(false, data, width); }
    void update() override {}
    std::uint32_t get_data_bytes() const override { return get_block_size(); }
    void copy_data(unsigned char* buffer) const override
    {
        for (const auto& frame : m_frames)
            buffer = std::copy(frame.begin(), frame.end(), buffer);
    }
    int get_data_category() const override { return m_type == 37 ? 1 : 2; }
    std::uint32_t get_block_type() const override { return m_type; }
    int load(bool, const unsigned char* data, std::uint32_t bits) override
    {
        // A null pointer is accepted with 0 bits, which empties the image.
        if (data == nullptr && bits != 0)
            return 1;
        m_bits = bits;
        // The bytes are copied, the last one even if partly used: 195 bits take 25 bytes.
        m_image.assign(data, data + (std::uint64_t(bits) + 7) / 8);
        return 0;
    }
    std::uint32_t get_block_size() const override { return frames_bytes(); }

    void process(const FBGEN_MGR_SETTINGS& settings)
    {
        // The frames of the last processing are refilled in place.
        m_frames.resize(m_sizes.size());
        // Place in the loaded bits, carried from frame to frame. It starts at 0 on each call, so
        // the same bits can be processed again under other settings without a new load(). It stays
        // a multiple of 8, which the byte copy below needs.
        std::uint64_t next_bit = 0;
        const bool cram = m_type == 37;
        for (std::uint32_t i = 0; i < m_sizes.size(); ++i)
        {
            const std::uint32_t B = m_sizes[i];
            std::vector<unsigned char>& frame = m_frames[i];
            // Clears what the last call left, since the gaps and the trailing bytes are not
            // written below.
            frame.assign(B, 0);
            std::uint32_t descriptor = 0, first = 0, end = 0, edcrc_bytes = 0;
            if (cram)
            {
                // Bit 0 stands for the 8-byte EDCRC, bit 1 for AND data, bit 2 for OR data and
                // bits 8 to 15 for the enforced segments. Two minimum segments, OR data and 12
                // enforced segments give 1 + 4 + 0x0C00 = 0x0C05.
                if (settings.w4_frame_mode)
                    descriptor = (settings.min_w4_segments >= 2 ? 1u : 0u) | (settings.and_data ? 2u : 0u) |
                                 (settings.w4_or_data ? 4u : 0u) |
                                 (std::uint32_t(settings.enforce_w4_segments) & 0xFFu) << 8;
                edcrc_bytes = (descriptor & 1u) != 0 ? 8 : 4;
                first = 12;
                // Bytes 0 to 3 hold the frame number, 8 to 11 the descriptor, data starts at 12,
                // and the last 4 bytes stay 0. A 32-byte frame has data in 12 to 23 and EDCRC in
                // 24 to 27; with 8 bytes of EDCRC the data ends at 19. The size is compared first
                // because the unsigned subtraction would wrap in a short frame.
                end = B >= 4 + edcrc_bytes ? B - 4 - edcrc_bytes : 0;
                if (B >= 4)
                    put_value(frame.data(), 0, 32, i);
            }
            else
            {
                // These frames carry their index in the descriptor instead of in the first word,
                // and they get no EDCRC.
                descriptor = 0xE0000000u | i;
                first = 8;
                end = B >= 4 ? B - 4 : 0;
            }
            // The descriptor ends at byte 12 in a CRAM frame and at byte 8 in an ERAM frame; a
            // shorter frame goes without it.
            if (B >= 8 + (cram ? 4 : 0))
                put_value(frame.data(), cram ? 64 : 32, 32, descriptor);
            // Data bytes take the loaded bits in order, whole bytes first; bits past the end are 0.
            if (end > first && next_bit < m_bits)
            {
                // Stops at whichever ends first, the room in the frame or the whole bytes still
                // loaded.
                const std::uint64_t whole = std::min<std::uint64_t>(end - first, (m_bits - next_bit) / 8);
                std::memcpy(frame.data() + first, m_image.data() + next_bit / 8, static_cast<std::size_t>(whole));
                next_bit += 8 * whole;
                if (first + whole < end && next_bit < m_bits)
                {
                    // Here 1 to 7 bits are left, because the copy above took all whole bytes and
                    // did not fill the frame. With 3 left the mask is 0x07, which drops the unused
                    // bits of the last byte.
                    const std::uint64_t left = m_bits - next_bit;
                    frame[first + whole] = static_cast<unsigned char>(m_image[static_cast<std::size_t>(next_bit / 8)] &
                                                                      ((1u << left) - 1));
                    // Moves past m_bits, so later frames take no data.
                    next_bit += 8;
                }
            }
            // A frame too short for data gets no EDCRC either, which keeps these writes inside the
            // frame. The CRC covers the data area only, not the frame number or descriptor.
            if (cram && end > first)
            {
                const std::uint32_t crc = ASHERBYL::lsb_calculate_crc32(frame.data() + first, 0, end - first,
                                                                       0xFFFFFFFFu, 0xEDB88320u, true, false);
                put_value(frame.data(), std::uint64_t(end) * 8, 32, crc);
                // The second half of the long form is the complement of the CRC.
                if (edcrc_bytes == 8)
                    put_value(frame.data(), std::uint64_t(end + 4) * 8, 32, ~crc);
            }
        }
    }

private:
    std::uint32_t m_type;
    std::vector<std::uint32_t> m_sizes;
    std::vector<unsigned char> m_image;
    std::uint32_t m_bits = 0;
};

class GENERATOR final : public FBGEN_IGEN
{
public:
    explicit GENERATOR(unsigned number) : m_number(number) {}

    void log(const std::string& text) const { log_call(m_number, text); }

    void set_family_pcf(const std::string& name) override
    {
        m_family_pcf = name;
        log("set_family_pcf " + name);
    }
    void set_pcf(const std::string& name) override
    {
        m_pcf = name;
        log("set_pcf " + name);
    }
    // The settings live as long as the generator and initialize() does not reset them, so they can
    // be filled in before it or changed between calls.
    FBGEN_MGR_SETTINGS* get_mgr_settings() override { return &m_settings; }
    int initialize(bool load_all, bool bit_access, bool keep_fields, void*) override
    {
        // Logged before any check, so refused calls appear in the log too.
        log("initialize " + std::to_string(load_all) + " " + std::to_string(bit_access) + " " +
            std::to_string(keep_fields));
        {
            // A scripted failure returns before anything is cleared, so the blocks of an earlier
            // initialize() stay in place.
            std::lock_guard<std::mutex> lock(state().mutex);
            const auto it = state().script.initialize_result.find(m_number);
            if (it != state().script.initialize_result.end() && it->second != 0)
                return it->second;
        }
        m_initialized = false;
        // From here on, block pointers handed out earlier are dangling.
        m_blocks.clear();
        m_visible.clear();
        m_pr_blocks.clear();
        FULBECKA_TEST_PR_LAYOUT layout;
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            layout = state().script.pr_layout;
        }
        if (layout.enabled)
        {
            // A scripted layout replaces the family description: no family is looked up, and
            // m_blocks stays empty, so generate() never needs m_info.
            m_pr_blocks.push_back(std::make_unique<PR_BLOCK>(37, layout.cram_frame_bytes));
            if (!layout.eram_frame_bytes.empty())
                m_pr_blocks.push_back(std::make_unique<PR_BLOCK>(38, layout.eram_frame_bytes));
            m_initialized = true;
            return 0;
        }
        m_info.reset(NPCF_DATA_SERVER::torvane_get_npcf_info(m_family_pcf, false, false, true));
        if (!m_info)
            return 1;
        const unsigned width = m_info->get_cb_data_width();
        if (width != 8 && width != 32)
            return 2;
        // Types at or beyond the limit are left out, because the per-type settings arrays are
        // indexed by block type.
        if (const auto* list = m_info->get_block_list())
            for (const NPCF_BLOCK* block : *list)
                if (block != nullptr && block->get_block_type() < FBGEN_N_BLOCK_TYPES)
                {
                    std::uint64_t groups = 0;
                    if (const auto* dyn = block->get_dyn_datas())
                        for (const NPCF_DYN_DATA* group : *dyn)
                            groups += group->get_length();
                    // Tested before BLOCK allocates its bytes, and in 64 bits: 32 x 0x10000000 is
                    // 2^33, which would wrap to 0 in 32 bits.
                    if (std::uint64_t(width) * block->get_length() + groups > k_max_block_bits)
                    {
                        // Drops the blocks added so far, so that a refused description leaves
                        // nothing to find.
                        m_blocks.clear();
                        m_visible.clear();
                        return 3;
                    }
                    m_blocks.push_back(std::make_unique<BLOCK>(this, *block, width));
                    // Kept in step with m_blocks, index by index. With bit access a block starts
                    // hidden until add_block() names it.
                    m_visible.push_back(!bit_access);
                }
        m_initialized = true;
        return 0;
    }
    FBGEN_IBLOCK* get_block(const std::string& name) override
    {
        // Hidden and skipped blocks are found as well. The generator keeps ownership of what it
        // returns.
        for (const auto& block : m_pr_blocks)
            if (fbgen_block_type_name(block->get_block_type()) == name)
                return block.get();
        for (std::size_t i = 0; i < m_blocks.size(); ++i)
            if (!name.empty() && m_blocks[i]->name() == name)
                return m_blocks[i].get();
        return nullptr;
    }
    bool generate() override;
    // Worked out anew on each call, so add_block() or a change of skip_block shifts the indexes
    // used by get_block_at().
    std::uint32_t get_block_count() const override { return static_cast<std::uint32_t>(listed().size()); }
    FBGEN_IBLOCK* get_block_at(std::uint32_t index) override
    {
        const std::vector<BLOCK*> blocks = listed();
        return index < blocks.size() ? blocks[index] : nullptr;
    }
    void add_block(const std::string& name) override
    {
        log("add_block " + name);
        // A name that matches no block is logged and otherwise ignored.
        for (std::size_t i = 0; i < m_blocks.size(); ++i)
            if (!name.empty() && m_blocks[i]->name() == name)
                m_visible[i] = true;
    }
    FBGEN_MGR_TALKBACK* get_mgr_talkback() override { return &m_talkback; }
    bool process(const std::string& block_name) override
    {
        log("process " + block_name);
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            // Stores a copy of the settings as they are now, even when the call goes on to fail.
            state().processes.push_back({block_name, m_settings});
        }
        if (!m_initialized)
            return false;
        for (const auto& block : m_pr_blocks)
            if (fbgen_block_type_name(block->get_block_type()) == block_name)
            {
                block->process(m_settings);
                return true;
            }
        // Blocks made from a family description are not processed here; their frames come from
        // generate().
        return false;
    }

    void store_image(int kind, const unsigned char* data, std::uint32_t width)
    {
        if (kind < 0 || kind > 3)
            return;
        // Replaces the earlier image of this kind. Blocks share the store, so the kind decides who
        // uses the data, not the block it was written through.
        m_images[kind].assign(data, data + (std::uint64_t(width) + 7) / 8);
        m_image_bits[kind] = width;
    }

private:
    // Filters the listing only: generate() still builds hidden and skipped blocks.
    std::vector<BLOCK*> listed() const
    {
        std::vector<BLOCK*> out;
        for (std::size_t i = 0; i < m_blocks.size(); ++i)
            if (m_visible[i] && !m_settings.skip_block[m_blocks[i]->get_block_type()])
                out.push_back(m_blocks[i].get());
        return out;
    }

    unsigned m_number;
    std::string m_family_pcf;
    std::string m_pcf;
    FBGEN_MGR_SETTINGS m_settings;
    FBGEN_MGR_TALKBACK m_talkback;
    std::unique_ptr<NPCF_DEVICE_INFO> m_info;
    std::vector<std::unique_ptr<BLOCK>> m_blocks;
    std::vector<std::unique_ptr<PR_BLOCK>> m_pr_blocks;
    std::vector<bool> m_visible;
    bool m_initialized = false;
    std::vector<unsigned char> m_images[4];
    // Widths in bits, which the byte vectors cannot tell because they are rounded up.
    std::uint32_t m_image_bits[4] = {0, 0, 0, 0};
};

int BLOCK::write_field(const std::string& name, const unsigned char* data, std::uint32_t bit_offset,
                       std::uint32_t width)
{
    m_owner->log("write_field " + m_name + " " + name + " " + std::to_string(bit_offset) + " " +
                 std::to_string(width));
    std::uint64_t start = 0;
    const NPCF_DYN_DATA* group = find_group(name, &start);
    if (group == nullptr)
        return 1;
    // Code 1 means an unknown group, 2 an unusable argument and 3 a bit with no place in the
    // block.
    if (data == nullptr || width == 0 || bit_offset >= group->get_length())
        return 2;
    // Bits past the group's end are dropped.
    const std::uint32_t n = std::min<std::uint32_t>(width, group->get_length() - bit_offset);
    // All positions are worked out before the first bit is written, so a refused write leaves the
    // block unchanged.
    std::vector<std::uint64_t> bits(n);
    for (std::uint32_t i = 0; i < n; ++i)
        if (!position(group, start, std::uint64_t(bit_offset) + i, &bits[i]))
            return 3;
    for (std::uint32_t i = 0; i < n; ++i)
        put_bit(m_data.data(), bits[i], get_bit(data, i));
    m_written = true;
    return 0;
}

int BLOCK::write_shadow_field(const std::string& name, const unsigned char* data, std::uint32_t width)
{
    m_owner->log("write_shadow_field " + m_name + " " + name + " " + std::to_string(width));
    const NPCF_DYN_DATA* group = find_group(name, nullptr);
    if (group == nullptr)
        return 1;
    // Unlike write_field(), a value wider than the group is refused, not cut.
    if (data == nullptr || width == 0 || width > group->get_length())
        return 2;
    m_shadow.assign(data, data + (std::uint64_t(width) + 7) / 8);
    return 0;
}

int BLOCK::write_ob_field(const std::string& ob_name, const std::string& dyn_name, const unsigned char* data,
                          std::uint32_t width)
{
    m_owner->log("write_ob_field " + m_name + " " + dyn_name + " " + ob_name + " " + std::to_string(width));
    std::uint64_t start = 0;
    const NPCF_DYN_DATA* group = nullptr;
    const std::vector<const NPCF_OB_DATA*> records = ob_records(ob_name, dyn_name, &start, &group);
    std::uint64_t total = 0;
    for (const NPCF_OB_DATA* record : records)
        total += record->get_data_length();
    // Covers an unknown group, an unknown field and a field without bits alike.
    if (total == 0)
        return 1;
    if (data == nullptr || width == 0 || width > total)
        return 2;
    // As in write_field(), places come first and writes second, so a refusal changes nothing.
    std::vector<std::uint64_t> bits;
    for (const NPCF_OB_DATA* record : records)
        for (unsigned n = 0; n < record->get_data_length(); ++n)
        {
            std::uint64_t bit = 0;
            if (!position(group, start, std::uint64_t(record->get_bit_index()) + record->get_bit_offset() + n, &bit))
                return 3;
            bits.push_back(bit);
        }
    // Runs over the whole field, so a shorter value clears the rest: width 1 and value 1 turn a
    // 3-bit 7 into 1. Testing n < width first keeps get_bit() from reading past the data.
    for (std::size_t n = 0; n < bits.size(); ++n)
        put_bit(m_data.data(), bits[n], n < width && get_bit(data, n));
    m_written = true;
    return 0;
}

int BLOCK::write_image(int kind, const unsigned char* data, std::uint32_t width)
{
    m_owner->log("write_image " + m_name + " " + std::to_string(kind) + " " + std::to_string(width));
    if (kind < 0 || kind > 3 || (data == nullptr && width != 0))
        return 1;
    m_owner->store_image(kind, data, width);
    return 0;
}

void BLOCK::update()
{
    m_owner->log("update " + m_name);
    // Other blocks have no CRC of their own to refresh.
    if (m_option_block)
        write_crc();
}

std::vector<std::vector<unsigned char>> BLOCK::cut_frames(const std::vector<unsigned char>& image, std::uint64_t width,
                                                         std::uint32_t n_frames, bool zero, std::uint32_t* rows) const
{
    // Rows per frame, rounded up: 10 bits over 4 frames give (10 + 3) / 4 = 3. n_frames must not
    // be 0, which generate() makes sure of.
    const std::uint64_t r = (width + n_frames - 1) / n_frames;
    *rows = static_cast<std::uint32_t>(r);
    std::vector<std::vector<unsigned char>> frames(n_frames);
    for (std::uint32_t j = 0; j < n_frames; ++j)
    {
        std::vector<unsigned char>& frame = frames[j];
        // Room for the rows and a 16-bit CRC: 3 + 16 = 19 bits take 3 bytes.
        frame.assign(static_cast<std::size_t>((r + 16 + 7) / 8), 0);
        if (!zero)
            for (std::uint64_t row = 0; row < r; ++row)
            {
                // Neighbouring image bits go to neighbouring frames: with 4 frames, frame 1 takes
                // bits 1, 5 and 9. Places past the image's width stay 0.
                const std::uint64_t k = row * n_frames + j;
                if (k < width && k / 8 < image.size())
                    put_bit(frame.data(), row, get_bit(image.data(), k));
            }
        // The CRC starts right after the last row, on a byte boundary or not, and is also written
        // for zeroed frames.
        put_value(frame.data(), r, 16, ASHERBYL::calculate_crc16(frame.data(), 0, r, 0xFFFF, 0xA001));
    }
    return frames;
}

void BLOCK::generate(const FBGEN_MGR_SETTINGS& settings, FBGEN_MGR_TALKBACK& talkback, const NPCF_DEVICE_INFO& info,
                     const std::vector<unsigned char>* images[4], const std::uint32_t image_bits[4])
{
    const unsigned type = m_desc.get_block_type();
    // Dropped first, so that a run ending in the raw copy below shows m_data and not old frames.
    m_frames.clear();
    std::uint32_t n_frames = 0;
    std::vector<unsigned char> image;
    std::uint64_t width = 0;
    if (type == NPCF_BLOCK_CRAM)
    {
        n_frames = info.get_const_uint(NPCF_PARAMETER_CRAM_FRAME_COUNT);
        image = *images[FBGEN_IMAGE_CRAM];
        width = image_bits[FBGEN_IMAGE_CRAM];
    }
    else if (type == NPCF_BLOCK_ERAM)
    {
        n_frames = info.get_const_uint(NPCF_PARAMETER_ERAM_COL_COUNT);
        image = *images[FBGEN_IMAGE_ERAM];
        width = image_bits[FBGEN_IMAGE_ERAM];
    }
    else if (type == NPCF_BLOCK_IOCSR)
    {
        n_frames = info.get_const_uint(NPCF_PARAMETER_IOCSR_CFF);
        // The MCU bits follow the CFF bits without padding: after 4 CFF bits the first MCU bit is
        // bit 4.
        width = std::uint64_t(image_bits[FBGEN_IMAGE_CFF]) + image_bits[FBGEN_IMAGE_MCU];
        image.assign(static_cast<std::size_t>((width + 7) / 8), 0);
        for (std::uint64_t k = 0; k < image_bits[FBGEN_IMAGE_CFF]; ++k)
            put_bit(image.data(), k, get_bit(images[FBGEN_IMAGE_CFF]->data(), k));
        for (std::uint64_t k = 0; k < image_bits[FBGEN_IMAGE_MCU]; ++k)
            put_bit(image.data(), image_bits[FBGEN_IMAGE_CFF] + k, get_bit(images[FBGEN_IMAGE_MCU]->data(), k));
    }
    else if (m_option_block)
    {
        // No frames are cut for this block; its result is m_data with a fresh CRC.
        write_crc();
        return;
    }
    else
    {
        // A block that has been written to keeps its contents. Otherwise it gets filler, taken
        // modulo 256: for type 22 the bytes are 0x76, 0x77 and so on.
        if (!m_written)
            for (std::size_t i = 0; i < m_data.size(); ++i)
                m_data[i] = static_cast<unsigned char>(type * 0x11u + i);
        return;
    }

    // Without a usable frame count the image is copied unframed, as far as the block's capacity
    // goes. This also keeps a count of 0 away from the division in cut_frames().
    if (n_frames == 0 || n_frames > k_max_frames || width > k_max_image_bits)
    {
        std::fill(m_data.begin(), m_data.end(), 0);
        for (std::uint64_t k = 0; k < width && k < capacity(); ++k)
            put_bit(m_data.data(), k, get_bit(image.data(), k));
        return;
    }
    std::uint32_t rows = 0;
    std::vector<std::vector<unsigned char>> frames =
        cut_frames(image, width, n_frames, type == NPCF_BLOCK_CRAM && settings.set_cram_to_zero, &rows);
    // A negative index leaves that end open, and an end past the last frame is pulled back to it.
    // A start beyond the end keeps no frames.
    const std::int64_t first = settings.start_frame_index[type] < 0 ? 0 : settings.start_frame_index[type];
    const std::int64_t last = settings.end_frame_index[type] < 0 ? std::int64_t(n_frames) - 1
                                                                 : std::min<std::int64_t>(settings.end_frame_index[type],
                                                                                          std::int64_t(n_frames) - 1);
    if (type == NPCF_BLOCK_CRAM)
    {
        const auto& loc = settings.fault_injection_locations;
        // The list is read as pairs of frame and row; a single value left at the end is ignored.
        for (std::size_t i = 0; i + 1 < loc.size(); i += 2)
        {
            const std::uint32_t frame = loc[i], row = loc[i + 1];
            // Only data rows of kept frames can be hit, not the CRC bits behind them.
            if (frame >= n_frames || row >= rows || std::int64_t(frame) < first || std::int64_t(frame) > last)
                continue;
            // Flipped after the CRC was written, so the frame no longer agrees with its CRC.
            put_bit(frames[frame].data(), row, !get_bit(frames[frame].data(), row));
            talkback.cram_injected_faults.push_back({frame, row});
            // Here the frame is counted from the first kept one: frame 2 with first = 1 is
            // reported as 1.
            talkback.cram_injected_bs_faults.push_back({static_cast<std::uint32_t>(frame - first), row});
            // Names a bit in the frame's 16 CRC bits: with 3 rows, row 1 gives 3 + 1 = 4.
            talkback.cram_injected_edcrc_faults.push_back({frame, rows + row % 16});
        }
    }
    for (std::int64_t j = first; j <= last; ++j)
        m_frames.push_back(std::move(frames[static_cast<std::size_t>(j)]));
    if (type == NPCF_BLOCK_CRAM)
    {
        talkback.pr_write_count = static_cast<std::uint32_t>(m_frames.size());
        talkback.pr_read_count = n_frames;
        talkback.cram_non_w4_frame_size = rows;
        // True when the frame range left out at least one frame.
        talkback.fail_to_write_last_frame = m_frames.size() < n_frames;
        std::vector<unsigned char> all;
        for (const auto& frame : m_frames)
            all.insert(all.end(), frame.begin(), frame.end());
        // Taken over the kept frames in order, with their CRCs and injected faults.
        talkback.bitstream_crc =
            ASHERBYL::lsb_calculate_crc32(all.data(), 0, all.size(), 0xFFFFFFFFu, 0xEDB88320u, true, false);
    }
}

bool GENERATOR::generate()
{
    log("generate");
    FULBECKA_TEST_SCRIPT script;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Copied so that the hooks below run without the mutex and may call functions that lock
        // it.
        script = state().script;
    }
    // Runs before the failure check, and its changes to the settings apply to this run.
    if (script.before_generate)
        script.before_generate(m_settings);
    if (!m_initialized || script.generate_fails)
        return false;
    const std::vector<unsigned char>* images[4] = {&m_images[0], &m_images[1], &m_images[2], &m_images[3]};
    for (const auto& block : m_blocks)
        block->generate(m_settings, m_talkback, *m_info, images, m_image_bits);
    for (const FBGEN_OB_UPDATE& update : script.ob_updates)
        m_talkback.ob_updates.push_back(update);
    // The fault lists are filled together, so removing one entry makes their lengths differ.
    if (script.unequal_fault_lists && !m_talkback.cram_injected_edcrc_faults.empty())
        m_talkback.cram_injected_edcrc_faults.pop_back();
    // Runs last, so it can override what the blocks and the script put in the talkback.
    if (script.after_generate)
        script.after_generate(m_talkback);
    return true;
}

class FACTORY final : public FBGEN_IGEN_FACTORY
{
public:
    FBGEN_IGEN* create_generator() override
    {
        unsigned number = 0;
        bool fail = false;
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            // A number is used up even when the script makes the result null. The lock ends with
            // this scope because log_call() takes it again.
            number = state().next_generator++;
            fail = state().script.null_generator;
        }
        log_call(number, fail ? "create_generator null" : "create_generator");
        return fail ? nullptr : new GENERATOR(number);
    }
};

}  // namespace

FBGEN_MGR_SETTINGS::FBGEN_MGR_SETTINGS()
{
    // -1 leaves both ends of the frame range open, so by default whole blocks are made and listed.
    for (unsigned b = 0; b < FBGEN_N_BLOCK_TYPES; ++b)
    {
        start_frame_index[b] = -1;
        end_frame_index[b] = -1;
        skip_block[b] = false;
    }
}

FBGEN_IGEN_FACTORY* fbgen_get_factory()
{
    // One factory serves all callers, who must not delete it.
    static FACTORY factory;
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().script.no_factory ? nullptr : &factory;
}

void fulbecka_test_reset(const FULBECKA_TEST_SCRIPT& script)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // Generators made before the reset keep their old numbers, so they can share a number with new
    // ones.
    state().script = script;
    state().log.clear();
    state().processes.clear();
    state().next_generator = 0;
}

std::vector<std::string> fulbecka_test_call_log()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // Returns a copy made under the lock, so later calls do not change what the caller holds.
    return state().log;
}

std::vector<FULBECKA_TEST_PROCESS> fulbecka_test_processes()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().processes;
}

std::string fbgen_block_type_name(std::uint32_t type)
{
    // An out-of-range type gives an empty name without asking the manager.
    return type < FBGEN_N_BLOCK_TYPES ? enum_name(NPCF_ENUM_TYPE_BLOCK, type) : std::string();
}
