// The util registry of group A.
#include "tis_hulm_device.h"

#include <climits>

#include "ombrel_internal_error.h"
#include "tis_family_classes.h"

// --- TIS_HULM_UTIL_MULTIMAP ------------------------------------------------------------------

std::pair<TIS_HULM_UTIL_MULTIMAP::iterator, TIS_HULM_UTIL_MULTIMAP::iterator>
TIS_HULM_UTIL_MULTIMAP::equal_range(unsigned key)
{
    // A bucket maps a key to the first and last element of its run. A key with no bucket gives an
    // empty range, so callers can loop without a separate test.
    const auto bucket = m_buckets.find(key);
    if (bucket == m_buckets.end())
        return {m_elements.end(), m_elements.end()};
    // The stored last element is inclusive, so it is moved on by one to give the usual half-open
    // range. With three elements under a key, the bucket names the first and the third, and the
    // returned range ends just past the third.
    return {bucket->second.first, std::next(bucket->second.second)};
}

// Elements with the same key stay next to each other, in the order they were inserted, and
// equal_range depends on this. The buckets keep iterators, so m_elements must be a container whose
// insertions leave existing iterators valid.
TIS_HULM_UTIL_MULTIMAP::iterator TIS_HULM_UTIL_MULTIMAP::insert(unsigned key, TIS_UTIL* util)
{
    const auto bucket = m_buckets.find(key);
    if (bucket == m_buckets.end())
    {
        const iterator element = m_elements.emplace(m_elements.end(), key, util);
        m_buckets.emplace(key, std::make_pair(element, element));
        return element;
    }
    // The new element goes right behind its key's run. With (5,a) (9,b) in place, adding (5,c)
    // gives (5,a) (5,c) (9,b), and the bucket of 5 now ends at c.
    const iterator element = m_elements.emplace(std::next(bucket->second.second), key, util);
    bucket->second.second = element;
    return element;
}

void TIS_HULM_UTIL_MULTIMAP::clear()
{
    // The buckets hold iterators into the elements, so they go first. The utils pointed to are not
    // deleted here.
    m_buckets.clear();
    m_elements.clear();
}

// --- TIS_HULM_DEVICE -------------------------------------------------------------------------

namespace
{
// Both arrays have TIS_HULM_UTIL_TYPE_MAX slots, so this range is what keeps the later indexing in
// bounds.
void check_util_enum(TIS_HULM_UTIL_TYPE util_enum)
{
    TIS_ASSERT(util_enum >= 0 && util_enum < TIS_HULM_UTIL_TYPE_MAX);
}
}  // namespace

// No arrays are allocated here. The accessors assert on such a device, and the destructor tests
// both arrays for this case.
TIS_HULM_DEVICE::TIS_HULM_DEVICE() = default;

TIS_HULM_DEVICE::TIS_HULM_DEVICE(short size)
{
    // The size is only a capacity hint for each type's vector. The vectors start empty, so
    // get_num_utils gives 0 until add_util is called.
    TIS_ASSERT(size >= 0);
    m_utils = std::make_unique<UTIL_VECTOR[]>(TIS_HULM_UTIL_TYPE_MAX);
    m_hash_utils = std::make_unique<TIS_HULM_UTIL_MULTIMAP[]>(TIS_HULM_UTIL_TYPE_MAX);
    for (int type = 0; type < TIS_HULM_UTIL_TYPE_MAX; ++type)
        m_utils[type].reserve(static_cast<std::size_t>(size));
}

TIS_HULM_DEVICE::~TIS_HULM_DEVICE()
{
    for (int type = 0; type < TIS_HULM_UTIL_TYPE_MAX; ++type)
    {
        if (m_utils)
        {
            // The device owns the utils it holds. A util must be registered in one place only,
            // because a second entry would delete it again.
            for (TIS_UTIL*& util : m_utils[type])
            {
                delete util;
                util = nullptr;
            }
        }
        if (m_hash_utils)
        {
            for (auto& element : m_hash_utils[type])
            {
                delete element.second;
                element.second = nullptr;
            }
        }
    }
}

const TIS_HULM_DEVICE::UTIL_VECTOR& TIS_HULM_DEVICE::utils_of(TIS_HULM_UTIL_TYPE util_enum) const
{
    check_util_enum(util_enum);
    TIS_ASSERT(m_utils != nullptr);
    return m_utils[util_enum];
}

TIS_HULM_UTIL_MULTIMAP& TIS_HULM_DEVICE::hash_utils_of(TIS_HULM_UTIL_TYPE util_enum)
{
    check_util_enum(util_enum);
    // Only this one type is kept in the hash, so any other type is a caller's error.
    TIS_ASSERT(util_enum == TIS_HULM_LCELL_COMB_UTIL_ENUM);
    TIS_ASSERT(m_hash_utils != nullptr);
    return m_hash_utils[util_enum];
}

short TIS_HULM_DEVICE::get_num_utils(TIS_HULM_UTIL_TYPE util_enum) const
{
    // The narrowing keeps the value because add_util does not let a vector grow past SHRT_MAX
    // entries.
    return static_cast<short>(utils_of(util_enum).size());
}

TIS_UTIL* TIS_HULM_DEVICE::get_util(TIS_HULM_UTIL_TYPE util_enum, short index) const
{
    const UTIL_VECTOR& utils = utils_of(util_enum);
    TIS_ASSERT((index >= 0) && (index < static_cast<short>(m_utils[util_enum].size())));
    return utils[static_cast<std::size_t>(index)];
}

bool TIS_HULM_DEVICE::set_util(TIS_HULM_UTIL_TYPE util_enum, short index, TIS_UTIL* util)
{
    // Called for its checks alone, since it returns a const vector and the slot below has to be
    // writable.
    utils_of(util_enum);
    TIS_ASSERT((index >= 0) && (index < static_cast<short>(m_utils[util_enum].size())));
    TIS_UTIL*& slot = m_utils[util_enum][static_cast<std::size_t>(index)];
    // Setting the pointer that is already there must not delete it, as the slot would then keep a
    // dead util.
    if (slot != util)
        delete slot;
    slot = util;
    return true;
}

short TIS_HULM_DEVICE::add_util(TIS_HULM_UTIL_TYPE util_enum, TIS_UTIL* util)
{
    utils_of(util_enum);
    UTIL_VECTOR& utils = m_utils[util_enum];
    // With SHRT_MAX at 32767, the last util accepted gets index 32766, and the count still fits in
    // a short.
    TIS_ASSERT(utils.size() < static_cast<std::size_t>(SHRT_MAX));
    utils.push_back(util);
    return static_cast<short>(utils.size() - 1);
}

TIS_HULM_DEVICE::HASH_UTIL_RANGE TIS_HULM_DEVICE::get_hash_util_range(TIS_HULM_UTIL_TYPE util_enum, unsigned key)
{
    return hash_utils_of(util_enum).equal_range(key);
}

// The search compares pointers, not contents. Two separate utils with equal data and the same key
// can both be filed.
bool TIS_HULM_DEVICE::util_exists_in_hash(TIS_HULM_UTIL_TYPE util_enum, const TIS_UTIL* target)
{
    TIS_HULM_UTIL_MULTIMAP& hash_utils = hash_utils_of(util_enum);
    TIS_ASSERT(target != 0);
    const auto [first, last] = hash_utils.equal_range(target->get_key());
    for (auto it = first; it != last; ++it)
    {
        const TIS_HULM_UTIL_MULTIMAP::value_type& util_elem = *it;
        const TIS_UTIL* util = util_elem.second;
        // An entry stays filed under the key its util had when it was filed.
        TIS_ASSERT(util_elem.first == util->get_key());
        if (util == target)
            return true;
    }
    return false;
}

bool TIS_HULM_DEVICE::add_hash_util(TIS_HULM_UTIL_TYPE util_enum, TIS_UTIL* util)
{
    // Filing the same util twice changes nothing, which also prevents a double delete in the
    // destructor. This call has already checked the type and the array, so the direct indexing
    // below is in range.
    if (util_exists_in_hash(util_enum, util))
        return true;
    m_hash_utils[util_enum].insert(util->get_key(), util);
    return true;
}

void TIS_HULM_DEVICE::dump_tis_utils(std::ostream& out)
{
    out << "\nDumping TIS_UTILs...\n";
    for (int type = 0; type < TIS_HULM_UTIL_TYPE_MAX; ++type)
    {
        // Utils of this type are dumped from the hash, so their vector is skipped.
        if (type == TIS_HULM_LCELL_COMB_UTIL_ENUM)
        {
            dump_hash_tis_utils(out);
            continue;
        }
        for (TIS_UTIL* util : utils_of(static_cast<TIS_HULM_UTIL_TYPE>(type)))
        {
            if (util != nullptr)
                util->dump_util(out);
        }
    }
}

void TIS_HULM_DEVICE::dump_hash_tis_utils(std::ostream& out)
{
    out << "\nDumping HASH TIS_UTILs...\n";
    for (const auto& element : hash_utils_of(TIS_HULM_LCELL_COMB_UTIL_ENUM))
    {
        if (element.second != nullptr)
            element.second->dump_util(out);
    }
}
