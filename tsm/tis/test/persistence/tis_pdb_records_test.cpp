// The records of the persistent classes: class ids shared exactly where the stored layouts are
// equal, roots named directly, lines rising in registration order.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "pdb.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_gorse_device.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_pll_util.h"
#include "tis_hulm_device.h"
#include "tis_hulm_util.h"
#include "tis_manager.h"
#include "tis_pdb_io.h"
#include "tis_physical_timing_api.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_util.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_pll_util.h"
#include "tis_wolmerkv_util.h"

namespace
{
// Every util record, once, through the util class tables of the three devices.
std::vector<const PDB_THUNK_INFO*> pdb_records_test_utils()
{
    // The set only answers whether a record was met before; the vector keeps the order of first
    // meeting.
    std::set<const PDB_THUNK_INFO*> seen;
    std::vector<const PDB_THUNK_INFO*> records;
    // A slot may be null, hold the base record or repeat an earlier record, within one table or
    // across them. All three are skipped, as insert().second is true only the first time.
    const auto add = [&](const PDB_THUNK_INFO* const* classes, int n) {
        for (int i = 0; i < n; ++i)
            if (classes[i] != nullptr && classes[i] != &TIS_UTIL::s_thunk && seen.insert(classes[i]).second)
                records.push_back(classes[i]);
    };
    // The lengths are given by hand and must not exceed the tables, because add reads that many
    // slots unchecked. The 200 slots of the three tables reduce to the 148 records expected below.
    add(TIS_PDB_HULM_UTIL_CLASSES, 42);
    add(TIS_PDB_GORSE_UTIL_CLASSES, 53);
    add(TIS_PDB_WOLMERKV_UTIL_CLASSES, 105);
    return records;
}
}  // namespace

TEST(TisPdbRecordsTest, UtilRecordsNameTheirRootAndShareIdsOnlyInTheirGroups)
{
    const std::vector<const PDB_THUNK_INFO*> utils = pdb_records_test_utils();
    EXPECT_EQ(utils.size(), 148u);
    std::map<unsigned, int> by_id;
    for (const PDB_THUNK_INFO* record : utils)
    {
        // Compares addresses, so the root must be the one TIS_UTIL record and not merely one with
        // an equal id.
        EXPECT_EQ(record->get_root(), &TIS_UTIL::s_thunk) << record->get_type_name();
        EXPECT_NE(record->get_class_id(), 0u);
        EXPECT_TRUE(record->is_virtual());
        EXPECT_STREQ(record->get_module(), "TIS");
        EXPECT_STREQ(record->get_file(), "tsm/tis/ombrel__pdb");
        // A new id starts at zero here, so the map ends up with the number of distinct utils per
        // id.
        ++by_id[record->get_class_id()];
    }
    // The shared ids and how many utils carry each (the base class with its id counted apart).
    const std::map<unsigned, int> shared = {{0xf7a5590au, 80}, {0x4d7016b8u, 10}, {0x5528644au, 6},
                                            {0xf3fb94f2u, 4},  {0xfdbbfc23u, 2},  {0xd96868e0u, 2},
                                            {0xbbf3ff35u, 2},  {0x4d341691u, 2}};
    for (const auto& [id, count] : by_id)
    {
        // An id missing from the table must belong to a single util, so an accidental match
        // between two layouts fails. The table accounts for 108 of the 148 utils, leaving 40 with
        // an id of their own.
        const auto it = shared.find(id);
        EXPECT_EQ(count, it == shared.end() ? 1 : it->second) << std::hex << id;
    }
    EXPECT_EQ(TIS_GORSE_IO_OBUF_UTIL::s_thunk.get_class_id(), 0xbbfa5601u);
    EXPECT_EQ(TIS_WOLMERKV_IO_OBUF_UTIL::s_thunk.get_class_id(), 0x27f87ab9u);
    // This is the id that ten utils share in the table above.
    EXPECT_EQ(TIS_UTIL_WITH_IO_TYPE::s_thunk.get_class_id(), 0x4d7016b8u);
    EXPECT_EQ(TIS_UTIL::s_thunk.get_class_id(), 0xa6aebdabu);
}

TEST(TisPdbRecordsTest, OtherRecordsNameTheirRootsAndRiseInRegistrationOrder)
{
    EXPECT_EQ(TIS_HULM_FF_UTIL::s_thunk.get_root(), &TIS_UTIL::s_thunk);
    EXPECT_EQ(TIS_FPGA_RE_DELAY_TREE_NODE::s_thunk.get_root(), &TAPI_RE_DELAY_TREE_NODE::s_thunk);
    EXPECT_EQ(TIS_RE_DELAY_TREE_NODE::s_thunk.get_root(), &TAPI_RE_DELAY_TREE_NODE::s_thunk);
    EXPECT_EQ(TIS_WOLMERKV_DEVICE::s_thunk.get_root(), &TIS_DEVICE::s_thunk);
    // Different classes may carry the same id, so an id alone does not tell which class a record
    // describes.
    EXPECT_EQ(TIS_GORSE_DEVICE::s_thunk.get_class_id(), TIS_WOLMERKV_DEVICE::s_thunk.get_class_id());
    EXPECT_EQ(TIS_DEVICE::s_thunk.get_class_id(), TAPI_RE_DELAY_TREE_NODE::s_thunk.get_class_id());
    // The ids just compared are equal, yet the records must be separate objects. The cast gives
    // both pointers one type for the comparison.
    EXPECT_NE(&TIS_DEVICE::s_thunk, static_cast<const PDB_THUNK_INFO*>(&TAPI_RE_DELAY_TREE_NODE::s_thunk));
    // A class at the top of its hierarchy names itself as root.
    EXPECT_EQ(TIS_RE_DELAY_TREE_NETLIST::s_thunk.get_root(), &TIS_RE_DELAY_TREE_NETLIST::s_thunk);
    EXPECT_TRUE(TIS_RE_DELAY_TREE_NODE::s_thunk.is_abstract());
    EXPECT_FALSE(TIS_PHYSICAL_TIMING_API::s_thunk.is_virtual());

    // Registration order: the lines rise from the first class to the last.
    const std::vector<const PDB_THUNK_INFO*> order = {
        &TIS_DEVICE::s_thunk,         &TIS_UTIL::s_thunk,           &TIS_HULM_DEVICE::s_thunk,
        &TIS_HULM_LCELL_COMB_UTIL::s_thunk, &TIS_GORSE_DEVICE::s_thunk, &TIS_GORSE_PLL_UTIL::s_thunk,
        &TIS_WOLMERKV_DEVICE::s_thunk, &TIS_WOLMERKV_PLL_UTIL::s_thunk, &TIS_MANAGER::s_thunk,
        &TAPI_RE_DELAY_TREE_NODE::s_thunk, &TIS_FPGA_RE_DELAY_TREE_NODE::s_thunk,
        &TIS_PHYSICAL_TIMING_API::s_thunk};
    // Comparing neighbours is enough to order the whole list, and the strict test also refuses two
    // classes on the same line.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->get_line(), order[i]->get_line()) << order[i]->get_type_name();
    // Fixes the end of the sequence, so with the rising order every earlier class in the list must
    // have a line below 2688.
    EXPECT_EQ(TIS_PHYSICAL_TIMING_API::s_thunk.get_line(), 2688);
}
