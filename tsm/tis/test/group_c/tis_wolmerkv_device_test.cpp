// The group-C util registry: sequences per util type, 32-bit positions, ownership and dumps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "msg_test.h"
#include "tis_wolmerkv_device.h"

namespace
{
// A plain util that counts its destructions.
int g_destroyed = 0;
class COUNTED_UTIL : public TIS_UTIL
{
public:
    explicit COUNTED_UTIL(int index) { set_index(index); }
    // The registry frees its utils through TIS_UTIL pointers, so this override runs only because
    // the base destructor is virtual. The counter is shared by the whole file and has to be set to
    // 0 by a test that reads it.
    ~COUNTED_UTIL() override { ++g_destroyed; }
    // Writes no newline, so the order of a dump can be read from one string such as [0][1][2][3].
    void dump_util(std::ostream& out) override { out << "[" << get_index() << "]"; }
};

constexpr auto WOLMERKV_GENERIC = TIS_WOLMERKV_GENERIC_UTIL_ENUM;
}  // namespace

TEST(TisWolmerkvDevice, SizeZeroGives105EmptySequences)
{
    TIS_WOLMERKV_DEVICE device(0);
    for (int type = 0; type < TIS_WOLMERKV_UTIL_TYPE_MAX; ++type)
        EXPECT_EQ(device.get_num_utils(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type)), 0) << type;
    std::ostringstream out;
    device.dump_tis_utils(out);
    // The heading is written even when there is nothing to dump.
    EXPECT_EQ(out.str(), "\nDumping TIS_UTILs...\n");
}

// Positions beyond 16 bits read back, and every util is freed exactly once.
TEST(TisWolmerkvDevice, FortyThousandUtilsInOneSequence)
{
    // Utils of other tests in the same process also raise the counter.
    g_destroyed = 0;
    constexpr int count = 40000;
    {
        TIS_WOLMERKV_DEVICE device(4);
        // add_util answers the position of the new util. The first one is 0 although the device
        // was made with size 4, so that size is no initial count.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(device.add_util(WOLMERKV_GENERIC, new COUNTED_UTIL(i)), i);
        EXPECT_EQ(device.get_num_utils(WOLMERKV_GENERIC), count);
        // 32767 and 32768 lie on both sides of the signed 16-bit limit; a position cut to 16 bits
        // would turn negative from 32768 on.
        for (int i : {0, 32767, 32768, 39999})
            EXPECT_EQ(device.get_util(WOLMERKV_GENERIC, i)->get_index(), i);

        // Replacing frees the old util; storing the same util again frees nothing.
        EXPECT_TRUE(device.set_util(WOLMERKV_GENERIC, 35000, new COUNTED_UTIL(-2)));
        EXPECT_EQ(g_destroyed, 1);
        TIS_UTIL* same = device.get_util(WOLMERKV_GENERIC, 35000);
        // If set_util deleted the old util without comparing pointers, the index read below would
        // come from freed memory.
        EXPECT_TRUE(device.set_util(WOLMERKV_GENERIC, 35000, same));
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_EQ(device.get_util(WOLMERKV_GENERIC, 35000)->get_index(), -2);
    }
    // 40000 added utils and the one that replaced position 35000.
    EXPECT_EQ(g_destroyed, count + 1);
}

TEST(TisWolmerkvDevice, DumpsSequencesInTypeOrder)
{
    TIS_WOLMERKV_DEVICE device(0);
    // The utils go in out of type order: the dump lists I/O pad, JTAG, generic, and keeps the
    // order of insertion within JTAG.
    device.add_util(WOLMERKV_GENERIC, new COUNTED_UTIL(3));
    device.add_util(TIS_WOLMERKV_JTAG_UTIL_ENUM, new COUNTED_UTIL(1));
    device.add_util(TIS_WOLMERKV_IO_PAD_UTIL_ENUM, new COUNTED_UTIL(0));
    device.add_util(TIS_WOLMERKV_JTAG_UTIL_ENUM, new COUNTED_UTIL(2));
    std::ostringstream out;
    device.dump_tis_utils(out);
    EXPECT_EQ(out.str(), "\nDumping TIS_UTILs...\n[0][1][2][3]");
    std::ostringstream hash;
    device.dump_hash_tis_utils(hash);
    EXPECT_EQ(hash.str(), "");
}

TEST(TisWolmerkvDevice, CallerErrorsAreFatal)
{
    EXPECT_FATAL_INTERNAL_ERROR(TIS_WOLMERKV_DEVICE(-1), "size >= 0", "TIS");
    TIS_WOLMERKV_DEVICE device(0);
    device.add_util(WOLMERKV_GENERIC, new COUNTED_UTIL(0));
    // The expected text is the asserted condition itself, so it has to follow the spelling in the
    // registry.
    const char* range = "(index >= 0) && (index < static_cast<int>(utils.size()))";
    EXPECT_FATAL_INTERNAL_ERROR(device.get_util(WOLMERKV_GENERIC, 1), range, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_util(WOLMERKV_GENERIC, -1), range, "TIS");
    // The sequence of this type is empty, so even position 0 is out of range.
    EXPECT_FATAL_INTERNAL_ERROR(device.set_util(TIS_WOLMERKV_OSC_UTIL_ENUM, 0, nullptr), range, "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(device.get_num_utils(TIS_WOLMERKV_UTIL_TYPE_MAX),
                                "util_enum >= 0 && util_enum < TIS_WOLMERKV_UTIL_TYPE_MAX", "TIS");
    // A registry made for the persistence reader holds no sequences yet.
    TIS_WOLMERKV_DEVICE empty;
    EXPECT_FATAL_INTERNAL_ERROR(empty.get_num_utils(WOLMERKV_GENERIC), "m_utils != nullptr", "TIS");
}
