// A catalogue device's constant tree, built from the constant database that the server's write
// mode stored in the device database, through the device's own constant container.
#include "zur_uroice_catalogue_test.h"
#include "zur_uroice_index_test.h"

#include "pgm_pcf_container.h"
#include "pgmio_bitfield.h"
#include "pgmio_pcf_archive_util.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A programmable set whose one data field covers 4 columns of 8 rows (mask 1), with the
// given JEDEC records.
std::unique_ptr<PGMIO_PCF_FILE_INFO> programmable_set(const std::vector<PGMIO_PCF_JEDEC>& jedec)
{
    auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
    set->set_pcf_field_list(new std::vector<PGMIO_PCF_FIELD*>{new PGMIO_PCF_FIELD(0, 0, 4, 8, 1, 0, 0)});
    set->set_n_fields(1);
    auto* list = new std::vector<PGMIO_PCF_JEDEC*>();
    for (const PGMIO_PCF_JEDEC& j : jedec)
        list->push_back(new PGMIO_PCF_JEDEC(j));
    set->set_pcf_jedec_list(list);
    set->set_n_jedec_fields(static_cast<std::uint16_t>(jedec.size()));
    const PGMIO_DEVICE_CONSTANTS device(1, 0, true, true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    set->set_device_constants(&device);
    return set;
}

std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> two_sets(std::uint32_t second_kind = 1)
{
    std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets;
    // The first set: columns 0 and 1 rows ascending; the second: columns 2 and 3 descending.
    sets.push_back(programmable_set({PGMIO_PCF_JEDEC(0, 0, 1, 8, 1, 0), PGMIO_PCF_JEDEC(1, 0, 1, 8, 1, 0)}));
    sets.push_back(
        programmable_set({PGMIO_PCF_JEDEC(2, 7, 1, 8, 1, second_kind), PGMIO_PCF_JEDEC(3, 7, 1, 8, 1, second_kind)}));
    return sets;
}

std::string part(const std::string& name, int die, int family, const std::string& pcf)
{
    return zur_uroice_record(name, die,
                             std::to_string(family) + " " + std::to_string(family) +
                                 " 0 0 " + pcf + " 0 0 8 1 0 0 1/3 0 0x00000000000000000000");
}
}  // namespace

TEST_F(ZurUroiceCatalogue, ConstantTreeFromTheDeviceDatabase)
{
    m_pcf.withdraw();  // the container asks the constant-database server
    pcf_write_database("treedev", two_sets());
    pcf_write_database("flashdev", two_sets());
    pcf_write_database("baddev", two_sets(7));
    catalogue(part("TREEDEV", 21, 44, "TreeDev") + part("FLASHDEV", 22, 34, "FLASHDEV") +
              part("BADDEV", 23, 44, "BADDEV"));
    const ZUR_UROICE* device = named("TREEDEV");
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->get_pcf_info(), nullptr);

    // Without an image: one mapped object per set, a zeroed buffer for the first set's bits.
    {
        PGMIO_PCF_INFO tree;
        ASSERT_TRUE(tree.generate_tree(device));
        EXPECT_EQ(tree.get_pcf_name(), "treedev");
        ASSERT_EQ(tree.get_tree(), device->get_pcf_info()->get_pcf_file_info("treedev"));
        ASSERT_EQ(tree.get_mapped_tree()->size(), 2u);
        EXPECT_EQ(tree.get_jed_bits_size(), 16u);
        ASSERT_NE(tree.get_jed_buf(), nullptr);
        EXPECT_EQ(tree.get_jed_buf()[0] | tree.get_jed_buf()[1], 0);
    }

    // With an image: its bits go into the first set's columns and, through the buffer, into
    // the second set's.
    const unsigned char bytes[2] = {0xA5, 0x3C};
    PGMIO_BITFIELD image("Programmer", 16);
    std::copy(bytes, bytes + 2, image.get_base_address());
    PGMIO_PCF_INFO tree;
    ASSERT_TRUE(tree.generate_tree(&image, device, "TREEDEV"));
    const auto& mapped = *tree.get_mapped_tree();
    for (unsigned j = 0; j < 16; ++j)
    {
        SCOPED_TRACE(j);
        const std::uint32_t expected = (bytes[j / 8] >> (j % 8)) & 1u;
        EXPECT_EQ(mapped[0]->m_columns[j / 8].data[j % 8], expected);
        EXPECT_EQ(mapped[1]->m_columns[2 + j / 8].data[7 - j % 8], expected);
    }
    EXPECT_EQ(tree.get_jed_buf()[0], 0xA5);
    EXPECT_EQ(tree.get_jed_buf()[1], 0x3C);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);

    // A flash family keeps its sets unmapped; a record kind the tree does not know is refused.
    PGMIO_PCF_INFO flash;
    EXPECT_TRUE(flash.generate_tree(&image, named("FLASHDEV"), "FLASHDEV"));
    EXPECT_TRUE(flash.get_mapped_tree()->empty());
    EXPECT_EQ(flash.get_jed_buf(), nullptr);
    PGMIO_PCF_INFO bad;
    EXPECT_FALSE(bad.generate_tree(&image, named("BADDEV"), "BADDEV"));
    EXPECT_TRUE(bad.get_mapped_tree()->empty());
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210026), 1u);

    // A device without a constant container.
    std::unique_ptr<ZUR_UROICE> bare(ZUR_UROICE_INDEX_TEST::create_device("BARE", DEV_DEVICE_ENUM(24), DEV_FAMILY_ENUM(44)));
    ASSERT_EQ(bare->get_pcf_info(), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_PCF_INFO().generate_tree(bare.get()), "device->get_pcf_info() != NULL", "PGMIO");
}
