// The conversion maps of the Zennock V family, copied from the die's named tables.
#include "asmio_pin_model.h"

#include "dev_device.h"
#include "dev_die_info.h"
#include "quessa_internal_error.h"

namespace
{

// Fills the conversion maps of this family in two passes. The first walks three block tables and
// adds, for each element on the die, an entry from the block index to target 52. The second hands
// the constant tables for DQS, GPIO, reverse caches and module candidates to build_die_table_maps.
// Both passes depend on whether the device has element 1145: rows marked with the flag belong only
// to devices that have it, so the flag is worked out once, before either pass.
constexpr auto ELEMENT_CPU_CORE = static_cast<DEV_ELEMENT_ENUM>(1145);

struct IR_IOREGDQS16_TABLE
{
    // First key of m_conversion_map_cache; the same number marks the block's rows in dqs_tables
    // and gpio_tables, as 472 does, so the three must change together.
    int source;
    // Element whose count on the die sets how many indexes are copied from the table.
    int element;
    const char* table;
    bool with_flag;
};

}  // namespace

void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_zennock5()
{
    static constexpr IR_IOREGDQS16_TABLE ir_ioregdqs16_tables[] = {
        {472, 2605, "ir_ioregdqs16_to_dqs_index", false},
        {474, 2606, "h_z5_ir_ioregdqs16_to_dqs_index", false},
        {476, 2516, "h_ir_ioregdqs16_to_dqs_index", true},
    };
    static constexpr DIE_TABLE_COPY dqs_tables[] = {
        {132, "dqs_to_gpio_reverse_index", false, nullptr},
        {472, "dqs_to_ir_ioregdqs16_index", false, nullptr},
        {474, "dqs_to_h_z5_ir_ioregdqs16_index", false, nullptr},
        {476, "dqs_to_ir_ioregdqs16_h_index", true, nullptr},
        {267, "dqs_to_ir_lvl_top_index", false, nullptr},
        {62, "dqs_to_dev_io_index", false, nullptr},
    };
    static constexpr DIE_TABLE_COPY gpio_tables[] = {
        {468, "gpio_to_io_4iomodule", false, nullptr},
        {469, "gpio_to_group_index", false, nullptr},
        {470, "gpio_to_io_4iomodule_h_z5", false, nullptr},
        {471, "gpio_to_h_z5_group_index", false, nullptr},
        {271, "gpio_h_to_io_4iomodule_h", true, nullptr},
        {272, "gpio_h_to_group_index", true, nullptr},
        {269, "gpio_a_to_io_4iomodule", true, nullptr},
        {270, "gpio_a_to_group_index", true, nullptr},
        {275, "gpio_vref_h_to_io_4iomodule_vref_h", true, nullptr},
        {276, "gpio_vref_h_to_group_index", true, nullptr},
        {476, "gpio_to_ir_ioregdqs16_h_block_index", true, nullptr},
        {477, "gpio_to_ir_ioregdqs16_h_group_index", true, nullptr},
        {472, "gpio_to_ir_ioregdqs16_block_index", false, nullptr},
        {473, "gpio_to_ir_ioregdqs16_group_index", false, nullptr},
        {474, "gpio_to_h_z5_ir_ioregdqs16_block_index", false, nullptr},
        {475, "gpio_to_h_z5_ir_ioregdqs16_group_index", false, nullptr},
        {52, "gpio_to_dqs_index", false, nullptr},
    };
    // The same five ids open the rows of candidates below, and each also has a row in gpio_tables.
    static constexpr int reverse_caches[] = {468, 470, 269, 271, 275};
    static constexpr IO_MODULE_CANDIDATE candidates[] = {
        {468, "gpio_to_io_4iomodule", "gpio_to_group_index", "io_4iomodule_z5_index: ", false},
        {470, "gpio_to_io_4iomodule_h_z5", "gpio_to_h_z5_group_index", "io_4iomodule_h_z5_index: ", false},
        {271, "gpio_h_to_io_4iomodule_h", "gpio_h_to_group_index", "io_4iomodule_h_index: ", true},
        {269, "gpio_a_to_io_4iomodule", "gpio_a_to_group_index", "io_4iomodule_a_index: ", true},
        {275, "gpio_vref_h_to_io_4iomodule_vref_h", "gpio_vref_h_to_group_index", "io_4iomodule_vref_h_index: ",
         true},
    };

    ASMIO_ASSERT(ASM_MODEL::s_ddb_proxy != NULL);
    const DEV_BASIC_INFO* basic_info = ASM_MODEL::s_ddb_proxy->get_basic_info();
    ASMIO_ASSERT(basic_info != NULL);
    const DEV_DIE_INFO* die_info = ASM_MODEL::s_ddb_proxy->get_die_info();
    ASMIO_ASSERT(die_info != NULL);
    // A null result is a valid answer here and just clears the flag, unlike the element lookup in
    // the loop, where null trips an assertion.
    const bool h_side_flag = basic_info->get_element_by_enum(ELEMENT_CPU_CORE) != nullptr;

    // IR_IOREGDQS16 blocks -> DQS.
    for (const IR_IOREGDQS16_TABLE& row : ir_ioregdqs16_tables)
    {
        // The skip comes before the lookup, so a device without element 1145 is not asserted to
        // have element 2516.
        if (row.with_flag && !h_side_flag)
            continue;
        CONVERSION_MAP& map = m_conversion_map_cache[row.source][52];
        const auto element = static_cast<DEV_ELEMENT_ENUM>(row.element);
        const DEV_ELEMENT_DESC* elem_desc = basic_info->get_element_by_enum(element);
        ASMIO_ASSERT(elem_desc != NULL);
        const int num_elements = die_info->get_num_elements(element);
        // With three elements, indexes 0, 1 and 2 are added; a count of zero leaves the map
        // without new entries.
        for (int i = 0; i < num_elements; ++i)
            add_conversion_index(row.table, static_cast<std::uint32_t>(i), map);
    }

    // The flag goes along because these tables still hold their flagged rows, unfiltered.
    build_die_table_maps({dqs_tables, gpio_tables, reverse_caches, candidates, "z5_pin_model_dump.txt"}, h_side_flag);
}
