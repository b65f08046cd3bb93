// What the assembler I/O library sets up for the whole module (its memory tag and its debug
// trace), and its entry: the setting object of one architecture group, chosen by the device's
// base family from an MIO factory and, when that has no class for the group, a DQS factory.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <iterator>

#include "asmio_pin_model.h"
#include "asmio_search.h"
#include "buffer/asmio_buf.h"
#include "cdb_chip_db_entry.h"
#include "dqs/asmio_dqs.h"
#include "dqs/asmio_dqs_w5.h"
#include "dqs/asmio_fifo.h"
#include "dqs/asmio_leveling.h"
#include "dqs/asmio_oct.h"
#include "mem.h"
#include "msg.h"
#include "quessa_internal_error.h"
#include "register/asmio_reg.h"
#include "register/asmio_reg_clock_delay.h"

namespace
{

// Declared at load, released at unload.
MEM_INITIALIZER s_asmio_memory_tag(ASMIO_MODULE_TAG);

// The base families whose I/O settings this library writes: 1 to 60 without these.
bool asmio_is_supported_base_family(int family)
{
    // Tests the base family number alone. The listed numbers are holes inside the range, so 46 is
    // refused while 45 and 47 pass, and 0 or 61 fails the range test in the default branch. A new
    // family above 60 needs that upper bound raised, and one inside the range is accepted unless
    // it is listed here.
    switch (family)
    {
    case 9: case 12: case 18: case 42: case 43: case 44: case 46: case 52:
        return false;
    default:
        return family >= 1 && family <= 60;
    }
}

// Base family 8 serves two user families; the flag its factories take tells them apart.
bool asmio_check_user_family(const CDB_CHIP_DB_ENTRY* chip)
{
    // The chip is read on the next line, so it has to be present. The entry function makes the
    // same check before it reads the base family.
    ASMIO_ASSERT(chip != NULL);
    // This switch is on the user family, a different numbering from the base family that the entry
    // function tests. The same number can appear in both: 18 is a valid answer here, while 18 as a
    // base family is refused.
    switch (static_cast<int>(chip->get_user_family_enum()))
    {
    case 8:
        return true;
    case 18:
        return false;
    // Base family 8 is expected to carry only the two user families above. Any other value is an
    // internal error rather than a default flag, since either flag would pick settings for the
    // wrong device.
    default:
        ASMIO_INTERNAL_ERROR("Unsupported user family");
    }
}

}  // namespace

// Forwards a printf-style message to the debug trace under this module's tag and passes back what
// the message library returns. The arguments travel as a va_list, so the caller must make their
// types agree with the format.
bool asmio_debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is held in a local because va_end has to run before the function returns. The
    // list is handed on once only: after the callee has read from it, its position is
    // indeterminate and a second use would need va_copy.
    const bool written = msg_local_vdebug(ASMIO_MODULE_TAG, 2, format, args);
    va_end(args);
    return written;
}

// Tries the factories in a fixed order and returns the first object made. MIO comes before DQS, so
// a type known to both gets its MIO class, and swapping the calls could change the class chosen.
// The result is null when neither factory has a class for the group, so callers must test it.
// Objects made by the generic MIO factory come from new and are not kept anywhere here, so
// releasing them is up to the receiver.
ASM_ARCH_GROUP* asmio_search_for_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY* chip,
                                             const FIO_PATH* path)
{
    // Only the chip is checked here, because it is needed at once to choose the factories. The
    // group is passed on unread, and the generic MIO factory makes its own check of it.
    ASMIO_ASSERT(chip != NULL);
    const int family = static_cast<int>(chip->get_base_family_enum());
    // The family is tested before any factory is asked. This keeps two outcomes apart: an unknown
    // family is an internal error, while a known family whose group has no class gives a null
    // result.
    if (!asmio_is_supported_base_family(family))
        ASMIO_INTERNAL_ERROR("Unknown Family");

    // Family 8 has its own pair of factories and returns from inside this block, so the calls
    // further down serve the other families only. A row added to the generic table is therefore
    // not consulted by this function for family 8.
    if (family == 8)
    {
        // The flag is true for user family 8 and false for user family 18. It is worked out only
        // in this branch, since the check reports an internal error for other user families and
        // would reject chips of other base families.
        ASM_ARCH_GROUP* object = asmio_search_for_jebrov_mio_arch_groups(group, chip, path, asmio_check_user_family(chip));
        if (object != nullptr)
            return object;
        // Reached only when the MIO factory gave null. The flag depends on nothing but the chip,
        // so this second call gives the same answer as the first. Whatever this factory returns is
        // final, null included.
        return asmio_search_for_jebrov_dqs_arch_groups(group, chip, path, asmio_check_user_family(chip));
    }
    // All supported families except 8 share this table. The chip and path are passed to match the
    // other factories' parameters, but the generic MIO factory leaves both unnamed and decides by
    // group type alone.
    if (ASM_ARCH_GROUP* object = asmio_search_for_mio_arch_groups(group, chip, path))
        return object;
    // Family 51 differs only in its DQS half: it has already been through the shared MIO table,
    // which holds W5 classes of its own. Type 2559, for example, is answered there and does not
    // get this far, while type 2604 has no row and does.
    if (family == 51)
        return asmio_search_for_w5_dqs_arch_groups(group, chip, path);
    // The last resort for the remaining families. A null from here reaches the caller unchanged
    // and means that no class was found in either factory.
    return asmio_search_for_dqs_arch_groups(group, chip, path);
}

namespace
{

// The setting object of one row: a class that takes the group, or the group and the register it
// serves.
template <class SETTING>
ASM_ARCH_GROUP* asmio_make_setting(const ASMDB_ARCH_GROUP_BASE* group, int)
{
    // The unnamed int is there so that this maker and the register maker have the same signature
    // and fit the same table column; the value is ignored. SETTING must be ASM_ARCH_GROUP itself
    // or convert to it as a base, which the return statement enforces at compile time.
    return new SETTING(group);
}

// For classes that serve several registers and are told which one when they are built. One class
// can then stand in several rows: ASMIO_MIO_CE_INVERT is made with 398 for type 270, with 396 for
// type 281 and with 397 for type 284.
template <class SETTING>
ASM_ARCH_GROUP* asmio_make_register_setting(const ASMDB_ARCH_GROUP_BASE* group, int register_impl)
{
    // The table stores a plain int, and the cast turns it into the enum that the constructor
    // takes. The cast checks nothing, so a row using this maker must carry a real implementation
    // number and not -1.
    return new SETTING(group, static_cast<DEV_PHYS_IMPL_ENUM>(register_impl));
}

// One row ties a group type to the function that builds its object. It holds only integers and a
// function pointer, so the whole table can be a compile-time constant, with no set-up at load and
// its order checked by the compiler. Supporting another type takes one row in its sorted place,
// and no change to the lookup.
struct ASMIO_MIO_FACTORY_ROW
{
    // The search key, unique and ascending through the table. Values need not be consecutive: 160
    // is followed by 199, and a number that falls in a gap simply has no class.
    int type;
    // Points to an instantiation of one of the two makers above. It is called with the group and
    // with this same row's register_impl, so the maker and the number have to be chosen together.
    ASM_ARCH_GROUP* (*make)(const ASMDB_ARCH_GROUP_BASE* group, int register_impl);
    // The rows use 396, 397, 398 and 556 with the register maker. The plain maker discards the
    // value, so -1 in its rows marks the column as unused and is not read as a number.
    int register_impl;  // the register's physical implementation; -1 for a class that takes none
};

// The generic MIO factory's table: the setting class of each architecture-group type, by type.
// Some types take the framework's plain group (recognised, nothing to set).
constexpr ASMIO_MIO_FACTORY_ROW ASMIO_MIO_FACTORY_ROWS[] = {
    {147, asmio_make_setting<ASMIO_MIO_SSTL_LVDS_BUFFER_USED>, -1},
    {148, asmio_make_setting<ASMIO_MIO_INPUT_BUFFER_IOCSR_STD>, -1},
    {149, asmio_make_setting<ASMIO_MIO_CORE_PLL_SELECT>, -1},
    {150, asmio_make_setting<ASMIO_MIO_GORSE_CORE_PLL_SELECT>, -1},
    {151, asmio_make_setting<ASMIO_MIO_MARBECK_CORE_PLL_SELECT>, -1},
    {152, asmio_make_setting<ASMIO_MIO_TERMINATION_CONTROL_SELECT>, -1},
    {153, asmio_make_setting<ASMIO_MIO_OCT_RUP>, -1},
    {154, asmio_make_setting<ASMIO_MIO_OCT_RDN>, -1},
    {155, asmio_make_setting<ASMIO_MIO_TERMINATION_CONTROL_ENABLE>, -1},
    {156, asmio_make_setting<ASMIO_MIO_TERMINATION_CONTROL_RUPDN>, -1},
    {157, asmio_make_setting<ASMIO_MIO_TERMINATION_CONTROL_SHIFT>, -1},
    {158, asmio_make_setting<ASMIO_MIO_PARALLEL_TERMINATION_CONTROL>, -1},
    {159, asmio_make_setting<ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL>, -1},
    {160, asmio_make_setting<ASMIO_MIO_TERMINATION_MODE>, -1},
    {199, asmio_make_setting<ASMIO_MIO_ENABLE_INPUT_CYCLE_DELAY>, -1},
    {200, asmio_make_setting<ASMIO_MIO_SET_DYNAMIC_OUTPUT_CYCLE_DELAY>, -1},
    {201, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {202, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {203, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {204, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {205, asmio_make_setting<ASMIO_MIO_SET_T2_DELAY_CHAIN>, -1},
    {206, asmio_make_setting<ASMIO_MIO_SET_T3_DELAY0_CHAIN>, -1},
    {207, asmio_make_setting<ASMIO_MIO_SET_T3_DELAY1_CHAIN>, -1},
    {208, asmio_make_setting<ASMIO_MIO_SET_T4_DELAY_CHAIN>, -1},
    {209, asmio_make_setting<ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS>, -1},
    {210, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {211, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {212, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {213, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {214, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {215, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {216, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {217, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {218, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {219, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {220, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {221, asmio_make_setting<ASMIO_MIO_USE_T4_DELAY_OE>, -1},
    {222, asmio_make_setting<ASMIO_MIO_SET_T8_DELAY_FOR_POS_CLK>, -1},
    {223, asmio_make_setting<ASMIO_MIO_SET_T8_DELAY_FOR_NEG_CLK>, -1},
    {224, asmio_make_setting<ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {225, asmio_make_setting<ASMIO_MIO_SET_OUTPUT_DUTY_CYCLE_EDGE_SELECTION>, -1},
    {226, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {227, asmio_make_setting<ASMIO_MIO_SET_DYNAMIC_PHASE_TRANSFER_REG>, -1},
    {228, asmio_make_setting<ASMIO_MIO_ENABLE_PHASE_TRANSFER_REG>, -1},
    {229, asmio_make_setting<ASMIO_MIO_SET_SLEW_RATE>, -1},
    {230, asmio_make_setting<ASMIO_MIO_SET_SLEW_RATE>, -1},
    {231, asmio_make_setting<ASMIO_MIO_SET_SLEW_RATE>, -1},
    {232, asmio_make_setting<ASMIO_MIO_USE_INPUT_ENABLE>, -1},
    {233, asmio_make_setting<ASMIO_MIO_SET_CORE_PLL_SELECT>, -1},
    {234, asmio_make_setting<ASMIO_MIO_SET_VOD>, -1},
    {235, asmio_make_setting<ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE>, -1},
    {236, asmio_make_setting<ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT>, -1},
    {237, asmio_make_setting<ASMIO_MIO_LVDS_TERMINATION_ENABLE>, -1},
    {238, asmio_make_setting<ASMIO_MIO_SELECT_INPUT_REGISTER_MODE>, -1},
    {239, asmio_make_setting<ASMIO_MIO_SELECT_INPUT_REGISTER_MODE>, -1},
    {240, asmio_make_setting<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE>, -1},
    {241, asmio_make_setting<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE>, -1},
    {242, asmio_make_setting<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE>, -1},
    {243, asmio_make_setting<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE>, -1},
    {244, asmio_make_setting<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE>, -1},
    {245, asmio_make_setting<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE>, -1},
    {246, asmio_make_setting<ASMIO_MIO_USE_PCI_DIODE_CLAMP>, -1},
    {247, asmio_make_setting<ASMIO_MIO_SET_PULLDOWN_STRENGTH>, -1},
    {248, asmio_make_setting<ASMIO_MIO_SET_PULLUP_STRENGTH>, -1},
    {249, asmio_make_setting<ASMIO_MIO_SET_DRIVE_STRENGTH>, -1},
    {250, asmio_make_setting<ASMIO_MIO_LVDS_IN_EQUALIZER>, -1},
    {251, asmio_make_setting<ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE>, -1},
    {252, asmio_make_setting<ASMIO_MIO_LABLINE_TO_DATA>, -1},
    {253, asmio_make_setting<ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT>, -1},
    {254, asmio_make_setting<ASMIO_MIO_SELECT_IOST_DIRT>, -1},
    {255, asmio_make_setting<ASMIO_MIO_LABLINE_TO_CLR>, -1},
    {256, asmio_make_setting<ASMIO_MIO_LABLINE_TO_SCLR>, -1},
    {257, asmio_make_setting<ASMIO_MIO_LABLINE_TO_INPUT>, -1},
    {258, asmio_make_setting<ASMIO_MIO_LABLINE_TO_INPUT>, -1},
    {259, asmio_make_setting<ASMIO_MIO_LABLINE_TO_OE>, -1},
    {260, asmio_make_setting<ASMIO_MIO_LABLINE_TO_OE>, -1},
    {261, asmio_make_setting<ASMIO_MIO_LABLINE_TO_OUTPUT>, -1},
    {262, asmio_make_setting<ASMIO_MIO_LABLINE_TO_OUTPUT>, -1},
    {263, asmio_make_setting<ASMIO_MIO_INREG_CLK_FAST_MUX>, -1},
    {264, asmio_make_setting<ASMIO_MIO_OUTREG_CLK_FAST_MUX>, -1},
    {265, asmio_make_setting<ASMIO_MIO_CLR_SELECT_DDIO_OE>, -1},
    {266, asmio_make_setting<ASMIO_MIO_DDIO_SELECT_REG>, -1},
    {267, asmio_make_setting<ASMIO_MIO_OE_DELAY_SELECT>, -1},
    {268, asmio_make_setting<ASMIO_MIO_TCO_DELAY_SELECT>, -1},
    {269, asmio_make_setting<ASMIO_MIO_OE_INVERT>, -1},
    {270, asmio_make_register_setting<ASMIO_MIO_CE_INVERT>, 398},
    {271, asmio_make_setting<ASMIO_MIO_CLR_INVERT>, -1},
    {272, asmio_make_setting<ASMIO_MIO_SCLR_INVERT>, -1},
    {273, asmio_make_register_setting<ASMIO_MIO_USE_CLR>, 398},
    {274, asmio_make_register_setting<ASMIO_MIO_POWERS_UP_HIGH>, 398},
    {275, asmio_make_register_setting<ASMIO_MIO_USE_SCLR>, 398},
    {276, asmio_make_register_setting<ASMIO_MIO_SET_CE_TO_TIE_OFF>, 398},
    {277, asmio_make_register_setting<ASMIO_MIO_CLK_INVERT>, 398},
    {278, asmio_make_setting<ASMIO_MIO_OEREG_CLK_INVERT_ENA>, -1},
    {279, asmio_make_setting<ASMIO_MIO_OE_2X_CLK>, -1},
    {280, asmio_make_register_setting<ASMIO_MIO_CLK_INVERT>, 397},
    {281, asmio_make_register_setting<ASMIO_MIO_CE_INVERT>, 396},
    {282, asmio_make_register_setting<ASMIO_MIO_CLK_INVERT>, 556},
    {283, asmio_make_register_setting<ASMIO_MIO_CLK_INVERT>, 396},
    {284, asmio_make_register_setting<ASMIO_MIO_CE_INVERT>, 397},
    {285, asmio_make_setting<ASMIO_MIO_SELECT_DQS_INPUT>, -1},
    {286, asmio_make_setting<ASMIO_MIO_SELECT_NDQS_CLK_INPUT>, -1},
    {287, asmio_make_setting<ASMIO_MIO_OPA_OE_CLK_SELECTION>, -1},
    {288, asmio_make_setting<ASMIO_MIO_DYNAMIC_OE_CYCLE_DELAY_SELECTION>, -1},
    {289, asmio_make_setting<ASMIO_MIO_DYNAMIC_OUTPUT_CYCLE_DELAY_SELECTION>, -1},
    {290, asmio_make_setting<ASMIO_MIO_DYNAMIC_INPUT_CYCLE_DELAY_SELECTION>, -1},
    {291, asmio_make_register_setting<ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION>, 396},
    {292, asmio_make_register_setting<ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION>, 397},
    {293, asmio_make_setting<ASMIO_MIO_CFF_SCAN_CHAIN_SELECTION>, -1},
    {295, asmio_make_register_setting<ASMIO_MIO_USE_HALF_RATE_MUX>, 398},
    {296, asmio_make_register_setting<ASMIO_MIO_USE_HALF_RATE_MUX>, 397},
    {297, asmio_make_setting<ASMIO_MIO_INPUT_OPA_SELECTION>, -1},
    {298, asmio_make_register_setting<ASMIO_MIO_HALF_RATE_SELECTION_MUX>, 397},
    {299, asmio_make_register_setting<ASMIO_MIO_HALF_RATE_SELECTION_MUX>, 398},
    {300, asmio_make_register_setting<ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX>, 397},
    {301, asmio_make_setting<ASMIO_MIO_DQS_CLK_SELECTION_MUX>, -1},
    {302, asmio_make_setting<ASMIO_MIO_DQS_CLK_SELECTION_MUX_ENA>, -1},
    {303, asmio_make_setting<ASMIO_MIO_DQS_LOCAL_CLOCK_DELAY_CHAIN>, -1},
    {304, asmio_make_setting<ASMIO_MIO_NDQS_LOCAL_CLOCK_DELAY_CHAIN>, -1},
    {305, asmio_make_setting<ASMIO_MIO_USE_BUS_HOLD>, -1},
    {306, asmio_make_setting<ASMIO_MIO_USE_PULL_UP>, -1},
    {307, asmio_make_setting<ASMIO_MIO_OUTPUT_DUTY_CYCLE>, -1},
    {308, asmio_make_setting<ASMIO_MIO_SELECT_NEG_EDGE_OUT_REG>, -1},
    {309, asmio_make_setting<ASMIO_MIO_DATA_INVERT>, -1},
    {310, asmio_make_register_setting<ASMIO_MIO_USE_CLR>, 396},
    {311, asmio_make_register_setting<ASMIO_MIO_USE_CLR>, 397},
    {312, asmio_make_setting<ASMIO_MIO_REG_FEEDS_PIN_OUT>, -1},
    {313, asmio_make_setting<ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE>, -1},
    {314, asmio_make_setting<ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT>, -1},
    {315, asmio_make_setting<ASMIO_MIO_REG_OEREG_SELECT_OUTPUT>, -1},
    {316, asmio_make_setting<ASMIO_MIO_SET_PAD_TO_CORE_DUAL_FUNC_DELAY>, -1},
    {317, asmio_make_setting<ASMIO_MIO_SET_IO_DATAIN_DELAY>, -1},
    {318, asmio_make_register_setting<ASMIO_MIO_POWERS_UP_HIGH>, 396},
    {319, asmio_make_register_setting<ASMIO_MIO_POWERS_UP_HIGH>, 397},
    {320, asmio_make_register_setting<ASMIO_MIO_USE_SCLR>, 396},
    {460, asmio_make_setting<ASM_FIFO_WRCLK_SELECTION>, -1},
    {490, asmio_make_setting<ASM_FIFO_CTRL_PROGRAMMABLE_INVERT>, -1},
    {505, asmio_make_register_setting<ASMIO_MIO_USE_SCLR>, 397},
    {506, asmio_make_setting<ASMIO_MIO_PIN_MODE>, -1},
    {507, asmio_make_setting<ASMIO_MIO_PIN_MODE>, -1},
    {508, asmio_make_setting<ASMIO_MIO_PIN_MODE>, -1},
    {509, asmio_make_register_setting<ASMIO_MIO_SET_CE_TO_TIE_OFF>, 397},
    {510, asmio_make_setting<ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY>, -1},
    {953, asmio_make_setting<ASM_FIFO_CTRL_PROGRAMMABLE_INVERT>, -1},
    {976, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {977, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {978, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {979, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {994, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {995, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {997, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {998, asmio_make_setting<ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2469, asmio_make_setting<ASMIO_MIO_BFX_CORE_PLL_SELECT>, -1},
    {2485, asmio_make_setting<ASMIO_MIO_BF_SCAN_CHAIN_BYPASS>, -1},
    {2556, asmio_make_setting<ASMIO_MIO_OUTPUT_ENABLE>, -1},
    {2557, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2558, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2559, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_CLKIN0_ENABLE>, -1},
    {2560, asmio_make_setting<ASMIO_MIO_W5_CLK_INVERT>, -1},
    {2561, asmio_make_setting<ASMIO_MIO_W5_CLK_INVERT>, -1},
    {2562, asmio_make_setting<ASMIO_MIO_W5_CLK_INVERT>, -1},
    {2563, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT>, -1},
    {2564, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT>, -1},
    {2565, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_FIFO_DATAIN_SELECT>, -1},
    {2566, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN>, -1},
    {2567, asmio_make_setting<ASMIO_MIO_W5_CLK_INVERT>, -1},
    {2568, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_FIFO_HALF_RATE_MODE>, -1},
    {2569, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_FIFO_WRITE_CLK_SELECT_RSC_0PHASE_CLK>, -1},
    {2570, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2571, asmio_make_setting<ASM_MIO_OE_0PHASE_CLK>, -1},
    {2572, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2573, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2574, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2575, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2576, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2577, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2578, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2579, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2580, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2581, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2582, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2583, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2584, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2585, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2586, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2587, asmio_make_register_setting<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT>, 398},
    {2588, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {2589, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2590, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2591, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2592, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2593, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2594, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2595, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2596, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2597, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2598, asmio_make_setting<ASMIO_MIO_W5_PVT_DELAY_SETTING>, -1},
    {2599, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2600, asmio_make_setting<ASMIO_MIO_W5_INPUT_REGISTER_FIFO_SELECT>, -1},
    {2601, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2602, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2603, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2605, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2606, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2607, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2608, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2609, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2610, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2611, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2612, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2613, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2614, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2615, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2616, asmio_make_register_setting<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT>, 397},
    {2617, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {2618, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2619, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2620, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2621, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2622, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING>, -1},
    {2623, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2624, asmio_make_setting<ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT_ENA>, -1},
    {2625, asmio_make_setting<ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK>, -1},
    {2626, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2627, asmio_make_setting<ASMIO_MIO_W5_PVT_DELAY_SETTING>, -1},
    {2628, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2629, asmio_make_setting<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>, -1},
    {2630, asmio_make_setting<ASMIO_MIO_STATIC_TRF_DELAY_SETTING>, -1},
    {2631, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2632, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2633, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2634, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2635, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {2636, asmio_make_setting<ASMIO_MIO_STATIC_DELAY_SETTING>, -1},
    {2637, asmio_make_setting<ASMIO_MIO_W5_DUTY_CYCLE_DELAY_MODE>, -1},
    {2638, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2639, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2640, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2641, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2642, asmio_make_setting<ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING>, -1},
    {2643, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {2644, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2645, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2646, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {2647, asmio_make_setting<ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL>, -1},
    {2648, asmio_make_setting<ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT>, -1},
    {2649, asmio_make_setting<ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL>, -1},
    {2650, asmio_make_setting<ASM_FIFO_CTRL_WRITE_ENABLE>, -1},
    {2651, asmio_make_setting<ASM_FIFO_CTRL_WRITE_EN_HALF_RATE>, -1},
    {2652, asmio_make_setting<ASM_FIFO_CTRL_PROGRAMMABLE_INVERT>, -1},
    {2653, asmio_make_setting<ASM_FIFO_CTRL_PROGRAMMABLE_INVERT>, -1},
    {2654, asmio_make_setting<ASM_FIFO_CTRL_READ_EN_REG_BYPASS>, -1},
    {2655, asmio_make_setting<ASM_FIFO_CTRL_PROGRAMMABLE_INVERT>, -1},
    {2656, asmio_make_setting<ASM_FIFO_CTRL_PROGRAMMABLE_INVERT>, -1},
    {2657, asmio_make_setting<ASM_FIFO_CTRL_PROGRAMMABLE_INVERT>, -1},
    {2781, asmio_make_setting<ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL>, -1},
    {2782, asmio_make_setting<ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL>, -1},
    {2783, asmio_make_setting<ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY>, -1},
    {2784, asmio_make_setting<ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG>, -1},
    {2785, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2786, asmio_make_setting<ASMIO_LEVELING_DELAY_CHAIN_CO>, -1},
    {2787, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {2788, asmio_make_setting<ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC>, -1},
    {2789, asmio_make_setting<ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC>, -1},
    {2790, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {3208, asmio_make_setting<ASMIO_PHYCLK_2X1_MUX>, -1},
    {4599, asmio_make_setting<ASMIO_MIO_CGA_BOOL>, -1},
    {4600, asmio_make_setting<ASMIO_MIO_IN_PATH_SELECT>, -1},
    {4601, asmio_make_setting<ASMIO_MIO_QX_PHY_CLK>, -1},
    {4602, asmio_make_setting<ASMIO_MIO_QX_PHY_CLK>, -1},
    {4603, asmio_make_setting<ASMIO_MIO_QX_EXISTS_ATOM>, -1},
    {4604, asmio_make_setting<ASMIO_MIO_CLK_DIV_CGA_BOOL>, -1},
    {4605, asmio_make_setting<ASMIO_MIO_CLK_DIV_CGA_BOOL>, -1},
    {4606, asmio_make_setting<ASMIO_MIO_CLK_DIV_CGA_BOOL>, -1},
    {4608, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4609, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4610, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4611, asmio_make_setting<ASMIO_MIO_PD_PROG_INV>, -1},
    {4612, asmio_make_setting<ASMIO_MIO_PD_PROG_INV>, -1},
    {4613, asmio_make_setting<ASMIO_MIO_PD_PROG_INV>, -1},
    {4614, asmio_make_setting<ASMIO_MIO_PD_PROG_INV>, -1},
    {4615, asmio_make_setting<ASMIO_MIO_PD_PROG_INV>, -1},
    {4616, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4617, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4618, asmio_make_setting<ASMIO_MIO_QX_PD_PHY_CLK>, -1},
    {4619, asmio_make_setting<ASMIO_MIO_QX_PD_PHY_CLK>, -1},
    {4620, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4621, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4622, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4623, asmio_make_setting<ASM_ARCH_GROUP>, -1},
    {4624, asmio_make_setting<ASMIO_MIO_PD_RESYNC_CLK_MUX>, -1},
    {4625, asmio_make_setting<ASMIO_MIO_PD_MEMDQ_CLK_MUX>, -1},
    {4628, asmio_make_setting<ASMIO_MIO_AT_CLKDIV_PIA_TO_PHASEINVERTCTRL>, -1},
    {4629, asmio_make_setting<ASMIO_PIA_TO_NSLEEP>, -1},
    {4630, asmio_make_setting<ASMIO_MIO_PD_LEIM>, -1},
    {4631, asmio_make_setting<ASMIO_MIO_PD_LEIM>, -1},
};

// Compares each row with the one before it, which is enough to prove the order of the whole table.
// Using >= rejects equal neighbours as well as falling ones, so duplicates are caught too. It is
// constexpr so that the static_assert below can run it during the build.
constexpr bool asmio_mio_rows_ascend()
{
    // Starts at 1 because each step looks back one row. The bound comes from the array itself, so
    // added rows are covered without a count to maintain.
    for (std::size_t i = 1; i < std::size(ASMIO_MIO_FACTORY_ROWS); ++i)
        if (ASMIO_MIO_FACTORY_ROWS[i - 1].type >= ASMIO_MIO_FACTORY_ROWS[i].type)
            return false;
    return true;
}
// The binary search relies on this order. A misplaced row could be missed without any error, and
// the group would then fall through to a DQS factory or get no object; of two rows with one type,
// only the first would be found. Exchanging the rows of 270 and 271, for instance, makes the check
// compare 271 with 270, return false and stop the build.
static_assert(asmio_mio_rows_ascend(), "the factory's rows are looked up by type: one row per type, ascending");

}  // namespace

// The generic MIO factory: the setting object of the group's type by its row; a type without a
// row has none.
ASM_ARCH_GROUP* asmio_search_for_mio_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY*,
                                                 const FIO_PATH*)
{
    // The group is needed for its type and is then handed to the setting's constructor. The chip
    // and path are not looked at, so a given type yields the same class for every family that is
    // sent here.
    ASMIO_ASSERT(group != NULL);
    const int type = static_cast<int>(group->get_type());
    const ASMIO_MIO_FACTORY_ROW* end = std::end(ASMIO_MIO_FACTORY_ROWS);
    // Finds the first row whose type is not less than the wanted one, in a number of steps that
    // grows with the logarithm of the table size. The comparison takes a row on the left and a
    // plain number on the right, the order in which lower_bound calls it, so no dummy row is
    // needed for the search.
    const ASMIO_MIO_FACTORY_ROW* row = std::lower_bound(
        std::begin(ASMIO_MIO_FACTORY_ROWS), end, type,
        [](const ASMIO_MIO_FACTORY_ROW& r, int wanted) { return r.type < wanted; });
    // The search gives a position, not a match, so both tests are needed, and the end test must
    // come first because end cannot be read. Type 5000 lies beyond the last row, 4631, and gives
    // end. Type 294 lands on the row of 295 and fails the comparison. Both return null, which lets
    // the entry function go on to a DQS factory.
    if (row == end || row->type != type)
        return nullptr;
    // Type 280, for example, builds ASMIO_MIO_CLK_INVERT with register 397, and type 282 builds
    // the same class with 556. A row with the plain ASM_ARCH_GROUP, such as 2557, also returns an
    // object, and that matters: a null would make the entry function ask a DQS factory about a
    // group that is already recognised.
    return row->make(group, row->register_impl);
}
