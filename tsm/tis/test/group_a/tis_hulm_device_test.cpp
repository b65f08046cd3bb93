// The group-A util registry: bounds, ownership, the key multimap's order and the dumps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <type_traits>

#include "msg_test.h"
#include "tis_hulm_device.h"

namespace
{
// A util that says who it is in the dump and counts its deletions.
class HULM_NAMED_UTIL : public TIS_UTIL
{
public:
    // The key goes through the base class because the registry compares the key an entry is filed
    // under with the util's own get_key. The counter may be null when deletions are of no
    // interest.
    HULM_NAMED_UTIL(const char* name, unsigned key, int* deleted = nullptr) : m_name(name), m_deleted(deleted)
    {
        set_key(key);
    }
    ~HULM_NAMED_UTIL() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    // No index and no line break, so a whole device dump reads as one line per section and shows
    // the order of the utils directly.
    void dump_util(std::ostream& out) override { out << m_name << ";"; }

private:
    // Only the pointer is kept, so the text must outlive the util. The tests pass string literals.
    const char* m_name;
    // The counter belongs to the test and is written in the destructor, so it must outlive the
    // device that owns the util.
    int* m_deleted;
};

constexpr auto LCELL = TIS_HULM_LCELL_COMB_UTIL_ENUM;
constexpr auto FF = TIS_HULM_FF_UTIL_ENUM;

// The key look-ups point into the map's own list: a copy would read the source's entries after
// the source is gone.
static_assert(!std::is_copy_constructible_v<TIS_HULM_UTIL_MULTIMAP> &&
              !std::is_copy_assignable_v<TIS_HULM_UTIL_MULTIMAP>);
}  // namespace

TEST(TisHulmDevice, BoundsAreInternalErrors)
{
    TIS_HULM_DEVICE device(0);
    device.add_util(FF, new HULM_NAMED_UTIL("a", 0));
    // These texts repeat the asserted conditions of the device. Rewording a condition there needs
    // the same change here.
    const char* index_text = "(index >= 0) && (index < static_cast<short>(m_utils[util_enum].size()))";
    const char* lcell_text = "util_enum == TIS_HULM_LCELL_COMB_UTIL_ENUM";
    const char* type_text = "util_enum >= 0 && util_enum < TIS_HULM_UTIL_TYPE_MAX";
    EXPECT_FATAL_INTERNAL_ERROR(TIS_HULM_DEVICE(-1), "size >= 0", "TIS");
    // With one util the valid index is 0 only, so the count itself, 1, is the first index out of
    // range.
    EXPECT_FATAL_INTERNAL_ERROR(device.get_util(FF, device.get_num_utils(FF)), index_text, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_util(FF, -1), index_text, "TIS");
    // set_util replaces an existing entry and cannot append: index 1 is refused while the sequence
    // holds one util.
    EXPECT_FATAL_INTERNAL_ERROR(device.set_util(FF, 1, nullptr), index_text, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_hash_util_range(FF, 0), lcell_text, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.add_hash_util(TIS_HULM_IO_PAD_UTIL_ENUM, nullptr), lcell_text, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_num_utils(TIS_HULM_UTIL_TYPE_MAX), type_text, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.add_util(static_cast<TIS_HULM_UTIL_TYPE>(-1), nullptr), type_text, "TIS");
    // The refused calls must leave nothing behind: FF still holds its one util and the other types
    // none.
    for (int type = 0; type < TIS_HULM_UTIL_TYPE_MAX; ++type)
        EXPECT_EQ(device.get_num_utils(static_cast<TIS_HULM_UTIL_TYPE>(type)), type == FF ? 1 : 0) << type;
}

TEST(TisHulmDevice, SequencesOwnTheirUtils)
{
    int deleted = 0;
    {
        // The size does not create entries: the first add_util below still returns index 0.
        TIS_HULM_DEVICE device(2);
        EXPECT_EQ(device.add_util(FF, new HULM_NAMED_UTIL("a", 0, &deleted)), 0);
        EXPECT_EQ(device.add_util(FF, new HULM_NAMED_UTIL("b", 0, &deleted)), 1);
        // The plain pointer is kept only to compare it later; the device owns the util from
        // set_util on.
        TIS_UTIL* c = new HULM_NAMED_UTIL("c", 0, &deleted);
        EXPECT_TRUE(device.set_util(FF, 0, c));  // replaces and deletes "a"
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(device.get_num_utils(FF), 2);
        EXPECT_EQ(device.get_util(FF, 0), c);
        device.add_hash_util(LCELL, new HULM_NAMED_UTIL("h", 5, &deleted));
    }
    // "a" went at the replacement, then "b", "c" and the hash util "h" with the device: 1 + 3 = 4.
    EXPECT_EQ(deleted, 4);
}

TEST(TisHulmDevice, KeyMultimapKeepsTheOrderOfInsertion)
{
    TIS_HULM_DEVICE device(0);
    auto* first = new HULM_NAMED_UTIL("k7a", 7);
    auto* other = new HULM_NAMED_UTIL("k3", 3);
    auto* second = new HULM_NAMED_UTIL("k7b", 7);
    EXPECT_TRUE(device.add_hash_util(LCELL, first));
    EXPECT_TRUE(device.add_hash_util(LCELL, other));
    EXPECT_TRUE(device.add_hash_util(LCELL, second));
    EXPECT_TRUE(device.add_hash_util(LCELL, first));  // already there: one entry
    // A half-open range of the entries with key 7. The entry with key 3 was added between the two
    // and must not show up in it.
    auto [begin, end] = device.get_hash_util_range(LCELL, 7);
    std::string found;
    for (auto it = begin; it != end; ++it)
        found += std::to_string(it->first) + (it->second == first ? "a" : it->second == second ? "b" : "?");
    EXPECT_EQ(found, "7a7b");
    // An unknown key gives two equal iterators, so a loop over the range does nothing.
    auto none = device.get_hash_util_range(LCELL, 9);
    EXPECT_EQ(none.first, none.second);
    EXPECT_TRUE(device.util_exists_in_hash(LCELL, second));
    // Has key 7 like two filed utils, so only a comparison by pointer can tell it apart. It lives
    // on the stack and is never handed to the device, which would delete it.
    HULM_NAMED_UTIL stranger("x", 7);
    EXPECT_FALSE(device.util_exists_in_hash(LCELL, &stranger));
    // A util whose key changed after it was filed breaks the registry.
    first->set_key(3);
    // The search is for the second util, but it passes the first one on the way, which is filed
    // under 7 and now says 3.
    EXPECT_FATAL_INTERNAL_ERROR(device.util_exists_in_hash(LCELL, second), "util_elem.first == util->get_key()",
                                "TIS");
    // The key agrees with the filed one again before the device is used further.
    first->set_key(7);

    device.add_util(TIS_HULM_IO_PAD_UTIL_ENUM, new HULM_NAMED_UTIL("pad", 0));
    device.add_util(TIS_HULM_DEFAULT_UTIL_ENUM, new HULM_NAMED_UTIL("default", 0));
    device.add_util(FF, new HULM_NAMED_UTIL("ff", 0));
    std::ostringstream out;
    device.dump_tis_utils(out);
    // The sections do not follow the order of the calls: the pad comes first, then the hash utils,
    // then FF before DEFAULT although DEFAULT was added earlier. Among the hash utils equal keys
    // stay together, and key 7 precedes 3 because it was inserted first.
    EXPECT_EQ(out.str(), "\nDumping TIS_UTILs...\npad;\nDumping HASH TIS_UTILs...\nk7a;k7b;k3;ff;default;");
}

TEST(TisHulmDevice, EmptyDeviceDumpsTheTwoHeaders)
{
    TIS_HULM_DEVICE device(0);
    std::ostringstream out;
    device.dump_tis_utils(out);
    EXPECT_EQ(out.str(), "\nDumping TIS_UTILs...\n\nDumping HASH TIS_UTILs...\n");
}
