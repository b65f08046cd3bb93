// The conversion maps of the Jebro V family, copied from the die's named tables.
#include "asmio_pin_model.h"

#include "dev_device.h"
#include "quessa_internal_error.h"

#include <algorithm>
#include <iterator>

namespace
{

// Devices whose I/O sides include the h-side I/O modules.
constexpr int H_SIDE_DEVICES[] = {53, 54, 55, 56, 57, 73, 74};

}  // namespace

// Only lists which tables to copy and works out whether the h side exists; the copying itself is
// left to build_die_table_maps. The device database proxy must be set before the call, since
// h_side_flag is derived from it.
void ASMIO_MODULAR_IO_PIN_MODEL::build_conversion_maps_for_jebro5()
{
    // The flag is true on just the rows whose table name carries an "_h_" part. The leading
    // numbers are not unique across lists: 279 and 476 also occur in gpio_tables under other
    // names.
    static constexpr DIE_TABLE_COPY dqs_tables[] = {
        {132, "dqs_to_gpio_reverse_index", false, nullptr},
        {279, "dqs_to_ir_ioregdqs16_index", false, nullptr},
        {267, "dqs_to_ir_lvl_top_index", false, nullptr},
        {62, "dqs_to_dev_io_index", false, nullptr},
        {476, "dqs_to_h_ir_ioregdqs16_index", true, nullptr},
    };
    static constexpr DIE_TABLE_COPY gpio_tables[] = {
        {269, "gpio_to_io_4iomodule", false, nullptr},
        {270, "gpio_to_group_index", false, nullptr},
        {273, "gpio_vref_to_io_4iomodule_vref", false, nullptr},
        {274, "gpio_vref_to_group_index", false, nullptr},
        {275, "gpio_vref_h_to_io_4iomodule_vref_h", true, nullptr},
        {276, "gpio_vref_h_to_group_index", true, nullptr},
        {271, "gpio_h_to_io_4iomodule_h", true, nullptr},
        {272, "gpio_h_to_group_index", true, nullptr},
        {476, "gpio_to_h_ir_ioregdqs16_block_index", true, nullptr},
        {477, "gpio_to_h_ir_ioregdqs16_group_index", true, nullptr},
        {279, "gpio_to_ir_ioregdqs16_block_index", false, nullptr},
        {280, "gpio_to_ir_ioregdqs16_group_index", false, nullptr},
        {52, "gpio_to_dqs_index", false, nullptr},
    };
    // These are the four gpio tables that lead to an I/O module; the matching group table of each
    // is numbered one higher, as in 269 and 270.
    static constexpr int reverse_caches[] = {269, 271, 273, 275};
    // Both names in a row also appear in gpio_tables, and the flag agrees with the one given
    // there, so a change to either list has to be carried to the other.
    static constexpr IO_MODULE_CANDIDATE candidates[] = {
        {269, "gpio_to_io_4iomodule", "gpio_to_group_index", "io_4iomodule_index: ", false},
        {273, "gpio_vref_to_io_4iomodule_vref", "gpio_vref_to_group_index", "io_4iomodule_vref_index: ", false},
        {275, "gpio_vref_h_to_io_4iomodule_vref_h", "gpio_vref_h_to_group_index", "io_4iomodule_vref_h_index: ",
         true},
        {271, "gpio_h_to_io_4iomodule_h", "gpio_h_to_group_index", "io_4iomodule_h_index: ", true},
    };

    ASMIO_ASSERT(ASM_MODEL::s_ddb_proxy != NULL);
    const DEV_BASIC_INFO* basic_info = ASM_MODEL::s_ddb_proxy->get_basic_info();
    ASMIO_ASSERT(basic_info != NULL);
    const int device = static_cast<int>(basic_info->get_device_enum());
    // Being in the list is enough, so device 55 gives true without the SoC question; for 58 the
    // answer is whatever is_soc_device returns.
    const bool h_side_flag =
        std::find(std::begin(H_SIDE_DEVICES), std::end(H_SIDE_DEVICES), device) != std::end(H_SIDE_DEVICES) ||
        ASM_MODEL::s_ddb_proxy->is_soc_device();

    build_leveling_delay_chain_map();
    build_die_table_maps({dqs_tables, gpio_tables, reverse_caches, candidates, "j5_pin_model_dump.txt"}, h_side_flag);
}
