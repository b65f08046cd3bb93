// The group-B util registry: 32-bit positions, bounds, ownership and the dump.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "msg_test.h"
#include "tis_gorse_device.h"

namespace
{
// A util that says who it is in the dump and counts its deletions.
class NAMED_UTIL : public TIS_UTIL
{
public:
    // Both pointers are kept as given, so the name must outlive the util and the counter must
    // outlive whatever deletes it.
    explicit NAMED_UTIL(const char* name, int* deleted = nullptr) : m_name(name), m_deleted(deleted) {}
    ~NAMED_UTIL() override
    {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void dump_util(std::ostream& out) override { out << m_name << ";"; }

private:
    const char* m_name;
    int* m_deleted;
};

constexpr auto JTAG = TIS_GORSE_JTAG_UTIL_ENUM;
constexpr auto GENERIC = TIS_GORSE_GENERIC_UTIL_ENUM;
const char* const INDEX_TEXT = "(index >= 0) && (index < static_cast<short>(m_utils[util_enum].size()))";
}  // namespace

TEST(TisGorseDevice, EmptyRegistryBoundsAndDump)
{
    TIS_GORSE_DEVICE device(0);
    for (int type = 0; type < TIS_GORSE_UTIL_TYPE_MAX; ++type)
        EXPECT_EQ(device.get_num_utils(static_cast<TIS_GORSE_UTIL_TYPE>(type)), 0) << type;
    std::ostringstream dump;
    device.dump_tis_utils(dump);
    EXPECT_EQ(dump.str(), "\nDumping TIS_UTILs...\n");

    EXPECT_FATAL_INTERNAL_ERROR(TIS_GORSE_DEVICE(-1), "size >= 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_util(JTAG, 0), INDEX_TEXT, "TIS");
    // add_util returns the position it filled, so three adds make 0 to 2 valid and the checks
    // below probe -1 and 3, one step outside each end.
    EXPECT_EQ(device.add_util(JTAG, new NAMED_UTIL("a")), 0);
    EXPECT_EQ(device.add_util(JTAG, new NAMED_UTIL("b")), 1);
    EXPECT_EQ(device.add_util(JTAG, new NAMED_UTIL("c")), 2);
    EXPECT_FATAL_INTERNAL_ERROR(device.get_util(JTAG, -1), INDEX_TEXT, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_util(JTAG, 3), INDEX_TEXT, "TIS");
    // set_util replaces an existing entry and does not append: position 3 equals the count and is
    // refused.
    EXPECT_FATAL_INTERNAL_ERROR(device.set_util(JTAG, 3, nullptr), INDEX_TEXT, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_num_utils(TIS_GORSE_UTIL_TYPE_MAX),
                                "util_enum >= 0 && util_enum < TIS_GORSE_UTIL_TYPE_MAX", "TIS");

    // The dump writes its heading once and adds no separators; the semicolons come from
    // NAMED_UTIL.
    device.add_util(GENERIC, new NAMED_UTIL("g"));
    std::ostringstream filled;
    device.dump_tis_utils(filled);
    EXPECT_EQ(filled.str(), "\nDumping TIS_UTILs...\na;b;c;g;");
}

TEST(TisGorseDevice, OwnsItsUtilsAndSetUtilFreesTheReplacedOne)
{
    // Declared outside the inner block because the device's destructor still counts through it at
    // the closing brace.
    int deleted = 0;
    {
        // The size does not create entries: "a" still lands at position 0, since replacing that
        // position deletes it.
        TIS_GORSE_DEVICE device(2);
        device.add_util(JTAG, new NAMED_UTIL("a", &deleted));
        device.add_util(JTAG, new NAMED_UTIL("b", &deleted));
        device.add_util(GENERIC, new NAMED_UTIL("g", &deleted));
        auto* replacement = new NAMED_UTIL("r", &deleted);
        EXPECT_TRUE(device.set_util(JTAG, 0, replacement));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(device.get_util(JTAG, 0), replacement);
        EXPECT_TRUE(device.set_util(JTAG, 0, replacement));  // the same util stays
        EXPECT_EQ(deleted, 1);
        // Null is a valid replacement: b is freed and position 1 stays, now empty.
        EXPECT_TRUE(device.set_util(JTAG, 1, nullptr));
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(device.get_util(JTAG, 1), nullptr);
    }
    EXPECT_EQ(deleted, 4);  // r and the generic g
}

TEST(TisGorseDevice, PositionsBeyondSixteenBits)
{
    TIS_GORSE_DEVICE device(0);
    // Beyond 32767, the largest signed 16-bit value; a position squeezed through 16 bits would
    // come back as -32768 at i = 32768.
    constexpr int COUNT = 40000;
    TIS_UTIL* last = nullptr;
    for (int i = 0; i < COUNT; ++i)
    {
        last = new TIS_UTIL();
        ASSERT_EQ(device.add_util(GENERIC, last), i);
    }
    EXPECT_EQ(device.get_num_utils(GENERIC), COUNT);
    EXPECT_EQ(device.get_util(GENERIC, COUNT - 1), last);
    EXPECT_TRUE(device.set_util(GENERIC, 32768, new TIS_UTIL()));
}
