// Out-of-line pieces of the red-black string hash: the string hash, the key order and the
// fatal reports of a corrupted tree.
#include "gen_string_rbtree_sys.h"

#include "gen.h"
#include "sorbice_internal_error.h"

std::uint32_t gen_string_rbtree_hash(const char* text)
{
    std::uint32_t h = 0;
    for (const char* p = text; *p; ++p)
    {
        std::uint32_t c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
        h ^= (h << 5) + (h >> 2) + c;
    }
    return h;
}

int gen_string_rbtree_compare(const std::string& key, const char* text)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(key.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = key.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        if (b[i] == 0)
            return 1;  // text is a proper prefix of key
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return b[n] == 0 ? 0 : -1;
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
