// Out-of-line pieces of the red-black string hash: the string hash and the keys made from a
// text, the key order, the arena's blocks and the fatal reports of a corrupted tree.
#include "gen_string_rbtree_sys.h"

#include "gen.h"
#include "sorbice_internal_error.h"

namespace {

// One step of the string hash over one byte, taken as a signed 8-bit number.
inline std::uint32_t hash_step(std::uint32_t h, char byte)
{
    std::uint32_t c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
    return h ^ ((h << 5) + (h >> 2) + c);
}

// gen_toupper's rule for one byte: ASCII letters only.
inline char ascii_upper(char c)
{
    return static_cast<unsigned char>(c - 'a') < 26u ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Arena blocks: the first is small (most tables hold a few dozen keys), each next one as large
// as all before it together, up to the largest size.
constexpr std::size_t kFirstBlock = 1024;
constexpr std::size_t kLargestBlock = 64 * 1024;

// Each block starts with the link to the block before, padded to the default new alignment.
constexpr std::size_t kBlockHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kBlockHeader >= sizeof(void*));

}  // namespace

std::uint32_t gen_string_rbtree_hash(const char* text)
{
    std::uint32_t h = 0;
    for (const char* p = text; *p; ++p)
        h = hash_step(h, *p);
    return h;
}

int gen_string_rbtree_compare(const std::string& key, const char* text)
{
    return gen_string_rbtree_compare(key.data(), key.size(), text, std::strlen(text));
}

GEN_STRING_HASH_KEY gen_string_rbtree_key(const char* text)
{
    std::uint32_t h = 0;
    const char* p = text;
    for (; *p; ++p)
        h = hash_step(h, *p);
    return {text, static_cast<std::size_t>(p - text), h};
}

GEN_STRING_HASH_KEY gen_string_rbtree_upper_key(const char* text, std::string& buffer)
{
    if (buffer.size() < 64)
        buffer.resize(64);
    char* out = buffer.data();
    std::size_t room = buffer.size();  // the NUL needs one byte of it
    std::uint32_t h = 0;
    std::size_t n = 0;
    for (char c; (c = text[n]) != '\0'; ++n)
    {
        if (n + 1 == room)
        {
            buffer.resize(2 * room);
            out = buffer.data();
            room = buffer.size();
        }
        c = ascii_upper(c);
        out[n] = c;
        h = hash_step(h, c);
    }
    out[n] = '\0';
    return {out, n, h};
}

GEN_STRING_HASH_ARENA::~GEN_STRING_HASH_ARENA()
{
    while (m_blocks)
    {
        void* before = *static_cast<void**>(m_blocks);
        ::operator delete(m_blocks);
        m_blocks = before;
    }
}

void* GEN_STRING_HASH_ARENA::allocate_in_new_block(std::size_t size)
{
    std::size_t capacity = m_total < kFirstBlock ? kFirstBlock : m_total < kLargestBlock ? m_total : kLargestBlock;
    bool own_block = size > capacity;
    if (own_block)
        capacity = size;
    void* block = ::operator new(kBlockHeader + capacity);
    *static_cast<void**>(block) = m_blocks;
    m_blocks = block;
    m_total += capacity;
    char* payload = static_cast<char*>(block) + kBlockHeader;
    if (!own_block || m_used == m_capacity)
    {
        m_block = payload;
        m_capacity = capacity;
        m_used = size;
    }
    // A key that needed a block of its own leaves the current block's free room in use.
    return payload;
}

void gen_string_rbtree_report_left_rotation()
{
    DSTR_INTERNAL_ERROR("x->m_right != this->nil()");
}

void gen_string_rbtree_report_right_rotation()
{
    DSTR_INTERNAL_ERROR("y->m_left != this->nil()");
}

std::uint64_t gen_string_rbtree_next_size(std::uint64_t requested)
{
    return gen_hash_next_size(requested);
}
