// The base of the DQS setting classes: index resolution, the usage mask of a DQS group's I/O,
// the DLL that feeds a delay chain, the input select of an I/O clock divider and the bank
// orientation of a DQS pad; and the compile reads that the setting classes share.
#include "asmio_dqs.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dev_location_desc.h"
#include "dev_part_manager.h"
#include "quessa_internal_error.h"

#include <cctype>
#include <climits>
#include <string>

namespace
{

// The block numbers are cast to ASMDB_ARCH_GROUP_BLOCK_TYPE when an index is converted, so they
// must agree with that enumeration. BLOCK_DQS also picks the child of the index cache that holds
// the DQS entries.
constexpr int BLOCK_H_IO = 5;
constexpr int BLOCK_V_IO = 6;
constexpr int BLOCK_HSIO = 132;
constexpr int BLOCK_DQS = 52;
constexpr int BLOCK_DQS_IO = 58;  // the DQS group that an I/O belongs to

constexpr int DIRT_IO_GID_MAPS = 23;  // the index cache of the I/O GID maps, one child per block type

constexpr DEV_DEVICE_ENUM ENGINEERING_SAMPLE_BASE_DEVICE = static_cast<DEV_DEVICE_ENUM>(580);

constexpr int DQS_DB_CLOCK = 7;
// An offset-control request is recognised only when this port and the usage below arrive together;
// get_dll_source then returns a DLL selection instead of a plain 0 or 1.
constexpr int DB_DQS_OFFSET_CTRL_IN = 272;
constexpr int DQS_DELAY_CHAIN_OFFSET_USAGE = 345;

// DLL selections of an offset-control input.
constexpr int ASM_DDR_INPUT_SELECT_DLL1 = 5;
constexpr int ASM_DDR_INPUT_SELECT_DLL2 = 6;

// Input selects of an I/O clock divider.
constexpr int ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_DQS_BUS = 0;
constexpr int ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_PHASE = 1;
constexpr int ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_CLOCK = 2;
// Returned when the clock port of the divider has no connected input.
constexpr int ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_MAX = 3;
// The neutral value of the invert-phase setting is 1, not 0, so the setting has to be compared
// with this constant and can't be tested as a plain truth value.
constexpr int CDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE = 1;


constexpr auto DEV_PAD_STRING_IC_AUXILIARY_FUNCTION_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(7);
constexpr auto DEV_LOCATION_DESC_INT_EXTENT = static_cast<DEV_LOCATION_DESC_INT_DATA_ENUM>(1);

constexpr int ASMIO_DQS_IO_BANK_ORIENTATION_CASE_A = 0;
constexpr int ASMIO_DQS_IO_BANK_ORIENTATION_CASE_B = 1;

// Asserts that a die is loaded, so callers use the result without a null test of their own.
const DEV_DIE_INFO* die_info()
{
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die != NULL);
    return die;
}

// Looks up the coordinates of a global id on the current die; an id that the die can't place ends
// in the assertion.
DEV_LOCATION location_of(unsigned gid)
{
    DEV_LOCATION location;
    const bool found = die_info()->get_location(gid, location);
    ASMIO_ASSERT(found);
    return location;
}

// The extent (item 1 of the description) of a location component.
int location_extent(DEV_LOCATION_ENUM component)
{
    const DEV_BASIC_INFO* basic_info =
        ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_basic_info() : nullptr;
    ASMIO_ASSERT(basic_info != NULL);
    const DEV_LOCATION_DESC* location_desc = dev_get_location_desc_by_enum(basic_info, component);
    ASMIO_ASSERT(location_desc != NULL);
    ASMIO_ASSERT(location_desc->is_valid_int_enum(DEV_LOCATION_DESC_INT_EXTENT));
    return location_desc->get_int_data(DEV_LOCATION_DESC_INT_EXTENT);
}

// The result is null when no pad information is loaded, so callers check it before they read the
// pad.
const DEV_PAD* pad_of_location(int gid)
{
    const DEV_PAD_INFO* pad_info = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_pad_info() : nullptr;
    return pad_info != nullptr ? pad_info->get_pad_by_global_id(gid) : nullptr;
}

bool pad_bool(const DEV_PAD* pad, int item) { return pad->get_bool_data(static_cast<DEV_PAD_BOOL_DATA_ENUM>(item)); }

// These macros hold the text of a condition, not the condition itself, and serve as error
// messages. Each is also reported for a later failure, a bad bank or a DLL at an unexpected place,
// so the message alone doesn't tell which test failed.
#define DQS_PAD_CHECK "pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)"
#define DLL_SOURCE_CHECK "(source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())"

}  // namespace

// ---------------------------------------------------------------------------------------------
// Compile reads shared by the setting classes.
// ---------------------------------------------------------------------------------------------

ASMIO_MODULAR_IO_PIN_MODEL* asmio_get_pin_model()
{
    ASMIO_MODULAR_IO_PIN_MODEL* model = ASM_MODEL::s_modular_io_pin_model;
    ASMIO_ASSERT(model != NULL);
    return model;
}

// An index of -1 passes straight through and every negative result becomes -1. Calls can therefore
// be nested, with a single test for -1 at the end.
long asmio_convert_index(long index, int from, int to)
{
    if (index == -1)
        return -1;
    const std::int32_t converted =
        asmio_get_pin_model()->convert_index(static_cast<std::int32_t>(index), static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(from),
                                             static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(to));
    // Conversion maps may hold -2 for "no counterpart".
    return converted < 0 ? -1 : converted;
}

DEV_PHYS_IMPL_ENUM asmio_read_phys_impl(const CDB_ATOM_NODE* atom)
{
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    int phys_impl_temp = 0;
    // The sign test has to come before the cast: a location index of -1 would turn into a huge
    // unsigned id. A missing die, a negative index and a failed lookup all lead to the same error
    // below.
    const bool read = die != nullptr && atom->get_location_index() >= 0 &&
                      die->get_int_data(static_cast<unsigned>(atom->get_location_index()), DEV_DIE_INFO_INT_PHYS_IMPL_ENUM,
                                        &phys_impl_temp);
    if (!read)
        ASMIO_INTERNAL_ERROR("s_ddb_proxy->get_die_info()->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp)");
    return static_cast<DEV_PHYS_IMPL_ENUM>(phys_impl_temp);
}

// Tries the current horizontal, vertical and HSIO indexes in that order and returns the first one
// set. The block type is written only on success, so a caller's variable keeps its initial value
// when the result is -1.
long asmio_first_io_index(int* block_type)
{
    const std::pair<long, int> candidates[] = {
        {ASM_MODEL::s_hio_index, BLOCK_H_IO}, {ASM_MODEL::s_vio_index, BLOCK_V_IO}, {ASM_MODEL::s_hsio_index, BLOCK_HSIO}};
    for (const auto& [index, type] : candidates)
    {
        if (index != -1)
        {
            if (block_type != nullptr)
                *block_type = type;
            return index;
        }
    }
    return -1;
}

// The number of groups is the number of entries cached for the DQS block; a missing cache at
// either level ends in the assertion.
std::uint32_t asmio_read_num_dqs_groups()
{
    const ASMDB_DIRT* caches = ASM_MODEL::s_dirt != nullptr ? ASM_MODEL::s_dirt->get_index_cache(DIRT_IO_GID_MAPS) : nullptr;
    const ASMDB_DIRT* dqs_cache = caches != nullptr ? caches->get_child(BLOCK_DQS) : nullptr;
    ASMIO_ASSERT(dqs_cache != NULL);
    return static_cast<std::uint32_t>(dqs_cache->get_num_entries());
}

CDB_RE_NODE* asmio_first_useful_source(const CDB_ATOM_ITERM* iterm)
{
    const ASM_RE_PROXY* re_proxy = ASM_MODEL::s_re_proxy;
    ASMIO_ASSERT(re_proxy != NULL);
    return re_proxy->get_first_useful_re_source(iterm->get_equivalent_re_iterm());
}

int asmio_routing_index(const CDB_RE_NODE* node)
{
    const ASM_RE_PROXY* re_proxy = ASM_MODEL::s_re_proxy;
    ASMIO_ASSERT(re_proxy != NULL);
    return re_proxy->get_index(node);
}

// ---------------------------------------------------------------------------------------------
// ASMIO_MIO_DQS_ARCH_GROUP
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_ARCH_GROUP::ASMIO_MIO_DQS_ARCH_GROUP(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_is_engineering_sample(false)
{
    const DEV_BASIC_INFO* basic_info = s_ddb_proxy != nullptr ? s_ddb_proxy->get_basic_info() : nullptr;
    ASMIO_ASSERT(basic_info != NULL);
    DEV_PART_MANAGER part_manager;
    // Both conditions must hold: the part has the engineering sample trait, and its device belongs
    // to the one base device named above.
    m_is_engineering_sample =
        part_manager.test_part_trait_of(basic_info->get_part_enum(), DEV_PART_TRAIT_ENGINEERING_SAMPLE) &&
        asmcc_get_base_device(basic_info->get_device_enum()) == ENGINEERING_SAMPLE_BASE_DEVICE;
}

ASMIO_MIO_DQS_ARCH_GROUP::~ASMIO_MIO_DQS_ARCH_GROUP() = default;

int ASMIO_MIO_DQS_ARCH_GROUP::group_type() const { return static_cast<int>(get_arch_group()->get_type()); }

int ASMIO_MIO_DQS_ARCH_GROUP::group_index() const { return get_arch_group()->get_index(); }

// Finds the index on which a setting of this group's block type applies. The current DQS index is
// preferred; without one, the index is derived from the DQS group of the current I/O. Which I/O
// kinds may stand in depends on the block type, and -1 means that nothing matched.
long ASMIO_MIO_DQS_ARCH_GROUP::resolve_dqs_io_index() const
{
    // The 0 is never used as a block type: it remains only when the I/O index is -1, and
    // asmio_convert_index returns before looking at the types then.
    int io_block = 0;
    const long io_index = asmio_first_io_index(&io_block);
    // The DQS group of the current atom's I/O, as an index of block `to`.
    auto io_group = [](long index, int from, int to) {
        // Converting an I/O to BLOCK_DQS_IO yields the number of its DQS group, which the outer
        // call reads as an index of BLOCK_DQS.
        return asmio_convert_index(asmio_convert_index(index, from, BLOCK_DQS_IO), BLOCK_DQS, to);
    };
    // The group's index in block 55, the I/O fallback limited to one block when `only` is set.
    auto index_55 = [&](int only) {
        long index = asmio_convert_index(s_dqs_index, BLOCK_DQS, 55);
        if (index != -1)
            return index;
        if (only == BLOCK_H_IO)
            return io_group(s_hio_index, BLOCK_H_IO, 55);
        if (only == BLOCK_V_IO)
            return io_group(s_vio_index, BLOCK_V_IO, 55);
        // Without a limit, the first I/O found is used, which may also be an HSIO one.
        return io_group(io_index, io_block, 55);
    };

    const int block_type = static_cast<int>(get_block_type());
    switch (block_type)
    {
    case 52: case 150: case 151: case 158: case 159: case 163: case 164: case 168:
    case 172: case 173: case 174: case 175: case 176: case 195:
        if (s_dqs_index != -1)
            return s_dqs_index;
        // One conversion is enough here, since the group number is itself the index wanted.
        return asmio_convert_index(io_index, io_block, BLOCK_DQS_IO);
    case 53:
    case 54:
    {
        const long index = asmio_convert_index(s_dqs_index, BLOCK_DQS, block_type);
        if (index != -1)
            return index;
        // Block 53 falls back on a horizontal I/O only and block 54 on a vertical one only; an I/O
        // of another kind gives -1.
        return block_type == 53 ? io_group(s_hio_index, BLOCK_H_IO, 53) : io_group(s_vio_index, BLOCK_V_IO, 54);
    }
    case 55: case 135: case 160:
        return index_55(0);
    case 56:
        // Goes by way of block 55, with the fallback limited to horizontal I/O; block 57 does the
        // same with vertical I/O. A -1 from the first step survives the second.
        return asmio_convert_index(index_55(BLOCK_H_IO), 55, 56);
    case 57:
        return asmio_convert_index(index_55(BLOCK_V_IO), 55, 57);
    case 156:
        // Taken as it stands, with no fallback on the DQS or I/O indexes.
        return s_leveling_index;
    default:
        ASMIO_INTERNAL_ERROR("don't know how to resolve this block type");
    }
}

// Finds the I/O that corresponds to a DQS index, trying horizontal, vertical and then HSIO blocks,
// and fetches the usage mask stored for it. The index must have a counterpart in one of the three.
void ASMIO_MIO_DQS_ARCH_GROUP::get_dqs_io_mask(long dqs_index, ASMIO_IO_USAGE_MASK& mask) const
{
    int io_block = BLOCK_H_IO;
    long io_index = asmio_convert_index(dqs_index, BLOCK_DQS, BLOCK_H_IO);
    for (int next : {BLOCK_V_IO, BLOCK_HSIO})
    {
        // Leaving before io_block changes keeps block type and index a matching pair. The last
        // candidate isn't tested in the loop, which is why the assertion follows.
        if (io_index != -1)
            break;
        io_block = next;
        io_index = asmio_convert_index(dqs_index, BLOCK_DQS, next);
    }
    ASMIO_ASSERT(io_index != -1);
    ASMIO_MODULAR_IO_PIN_MODEL* model = asmio_get_pin_model();
    const auto type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(io_block);
    // An I/O without a stored mask counts as unused: the mask is cleared so that nothing the
    // caller left in it survives.
    if (model->exists_io_mask(type, static_cast<std::int32_t>(io_index)))
        model->get_io_mask(type, static_cast<std::int32_t>(io_index), mask);
    else
        mask.clear_all();
}

// Tells which of two DLLs feeds the atom by comparing their locations, with rules that depend on
// the base family. The result is 0 or 1, or the matching DLL selection for an offset-control
// input. The z coordinate never affects the result; it is only checked for offset control.
int ASMIO_MIO_DQS_ARCH_GROUP::get_dll_source(const CDB_ATOM_NODE* source_dll, const CDB_ATOM_NODE* atom,
                                             DB_INPUT_PORT_TYPE port, int usage) const
{
    ASMIO_ASSERT(atom != NULL);
    if (!((source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())))
        ASMIO_INTERNAL_ERROR(DLL_SOURCE_CHECK);
    const bool offset_control = usage == DQS_DELAY_CHAIN_OFFSET_USAGE && port == DB_DQS_OFFSET_CTRL_IN;
    const DEV_LOCATION src = location_of(static_cast<unsigned>(source_dll->get_location_index()));
    const DEV_LOCATION dest = location_of(static_cast<unsigned>(atom->get_location_index()));
    const int x_src = src.get_data(DEV_LOCATION_X);
    const int y_src = src.get_data(DEV_LOCATION_Y);
    const int z_src = src.get_data(DEV_LOCATION_Z);
    const int x_dest = dest.get_data(DEV_LOCATION_X);
    const int y_dest = dest.get_data(DEV_LOCATION_Y);

    int result = 0;
    switch (static_cast<int>(s_base_family))
    {
    case 32:
    case 33:
    {
        const DEV_PAD* pad = pad_of_location(atom->get_location_index());
        ASMIO_ASSERT(pad != NULL);
        // In these families the pad's flags choose the axis: items 3 and 4 compare y, items 1 and
        // 2 compare x.
        if (pad_bool(pad, 3) || pad_bool(pad, 4))
        {
            // Equal rows count as 1 here, while equal columns give 0 in the x comparison below.
            // For example, y 10 against a source at y 10 gives 1, but x 20 against a source at x
            // 20 gives 0.
            result = y_dest >= y_src ? 1 : 0;
            if (offset_control)
                ASMIO_ASSERT(z_src == 2);
        }
        else if (pad_bool(pad, 1) || pad_bool(pad, 2))
        {
            result = x_dest < x_src ? 1 : 0;
            if (offset_control)
                ASMIO_ASSERT(z_src == 1);
        }
        else
        {
            ASMIO_INTERNAL_ERROR("Unknown Destination Location");
        }
        break;
    }
    case 45:
    {
        const int x_max = location_extent(DEV_LOCATION_X);
        const int y_max = location_extent(DEV_LOCATION_Y);
        // In this family the source's own position decides, and the destination matters only for
        // the z check. With a y extent of 50, a source at y 49 gives 0; one at y 0, three columns
        // short of the x extent, gives 1.
        if (y_src == y_max - 1)
        {
            result = 0;
        }
        else if (x_src == x_max - 3 && y_src == 0)
        {
            result = 1;
        }
        else
        {
            asmio_debug_print("Unable to find DLL\n");
            ASMIO_INTERNAL_ERROR(DLL_SOURCE_CHECK);
        }
        if (offset_control)
        {
            // The expected z swaps with the destination's side: here result 0 goes with z 1 and
            // result 1 with z 2, and at y 0 it is the other way round. A destination at y 0 in the
            // last column belongs to this branch, because it is tested first.
            if (y_dest == y_max - 1 || x_dest == x_max - 1)
            {
                if (result == 0)
                    ASMIO_ASSERT(z_src == 1);
                else
                    ASMIO_ASSERT(z_src == 2);
            }
            else
            {
                if (y_dest != 0)
                    ASMIO_INTERNAL_ERROR("could not compute DLL location");
                if (result == 0)
                    ASMIO_ASSERT(z_src == 2);
                else
                    ASMIO_ASSERT(z_src == 1);
            }
        }
        break;
    }
    case 54:
    case 55:
    {
        const int x_max = location_extent(DEV_LOCATION_X);
        const int y_max = location_extent(DEV_LOCATION_Y);
        // The first and last rows are tested before the columns, so a corner location is decided
        // by x. Any other destination must lie in the first or last column and is decided by y.
        if (y_dest == 0 || y_dest == y_max - 1)
        {
            result = x_dest < x_src ? 1 : 0;
            if (offset_control)
                ASMIO_ASSERT(z_src == 1);
        }
        else
        {
            if (x_dest != 0 && x_dest != x_max - 1)
                ASMIO_INTERNAL_ERROR("could not compute DLL location");
            result = y_dest >= y_src ? 1 : 0;
            if (offset_control)
                ASMIO_ASSERT(z_src == 2);
        }
        break;
    }
    default:
        ASMIO_INTERNAL_ERROR("unknown family for get_dll_source");
    }
    // Result 0 becomes 5 and result 1 becomes 6.
    if (offset_control)
        return result == 0 ? ASM_DDR_INPUT_SELECT_DLL1 : ASM_DDR_INPUT_SELECT_DLL2;
    return result;
}

// Chooses the divider's input from what drives its clock port and from three phase settings. The
// settings are read first, and one that can't be read is an error even if the clock turns out to
// be unconnected.
int ASMIO_MIO_DQS_ARCH_GROUP::get_io_clock_divider_input_select(const CDB_ATOM_NODE* atom) const
{
    ASMIO_ASSERT((atom != NULL) && atom->is_io_clock_divider());
    const CGA_INTERFACE* cga = s_cga_interface;
    ASMIO_ASSERT(cga != NULL);
    bool use_phasectrlin = false;
    unsigned phase_setting = 0;
    int invert_phase = 0;
    if (!cga->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin))
        ASMIO_INTERNAL_ERROR("s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin)");
    if (!cga->get_uint_data(atom, CGA_UINT_PHASE_SETTING, &phase_setting))
        ASMIO_INTERNAL_ERROR("s_cga_interface->get_uint_data(atom, CGA_UINT_PHASE_SETTING, &phase_setting)");
    if (!cga->get_enum_data(atom, CGA_ENUM_INVERT_PHASE, &invert_phase))
        ASMIO_INTERNAL_ERROR("s_cga_interface->get_enum_data(atom, CGA_ENUM_INVERT_PHASE, &invert_phase)");

    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, DQS_DB_CLOCK);
    if (iterm == nullptr)
        return ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_MAX;
    // A clock tied to a constant has no routing source to examine, so the phase settings alone
    // decide.
    if (!iterm->is_vcc_or_gnd())
    {
        const CDB_RE_OBJECT* re_iterm = iterm->get_equivalent_re_iterm();
        ASMIO_ASSERT(re_iterm != NULL);
        const CDB_RE_OBJECT* re_source = re_iterm->get_source();
        ASMIO_ASSERT(re_source != NULL);
        const CDB_RE_NODE* re_node = re_source->get_re_node();
        ASMIO_ASSERT(re_node != NULL);
        switch (static_cast<int>(re_node->get_re_type()))
        {
        case 313:  // the DQS local-bus multiplexer
        case 320:  // the NDQS local-bus multiplexer
            // The DQS bus input can't be combined with phase control, so all three settings must
            // be neutral.
            ASMIO_ASSERT(!use_phasectrlin);
            ASMIO_ASSERT(phase_setting == 0);
            ASMIO_ASSERT(invert_phase == CDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE);
            return ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_DQS_BUS;
        // These sources are accepted but don't settle the choice; the phase settings below do.
        case 191:
        case 398:
        case 547:
        case 1788:
            break;
        default:
            ASMIO_INTERNAL_ERROR("unknown CLK source for IO_CLOCK_DIVIDER");
        }
    }
    // One setting away from neutral is enough: a phase setting of 3 with the other two neutral
    // selects the phase input, and all three neutral select the clock.
    if (use_phasectrlin || phase_setting != 0 || invert_phase != CDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE)
        return ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_PHASE;
    return ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_CLOCK;
}

// Derives the orientation from the bank number inside the pad's auxiliary function name. The
// location must hold a DQS pad whose name contains "DQS".
int ASMIO_MIO_DQS_ARCH_GROUP::get_dqs_io_bank_orientation(unsigned location_id) const
{
    const DEV_PAD* pad = pad_of_location(static_cast<int>(location_id));
    ASMIO_ASSERT(pad != NULL);
    if (!(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)))
        ASMIO_INTERNAL_ERROR(DQS_PAD_CHECK);
    ASMIO_ASSERT(pad->is_valid_string_enum(DEV_PAD_STRING_IC_AUXILIARY_FUNCTION_NAME));
    const std::string& name = pad->get_string_data(DEV_PAD_STRING_IC_AUXILIARY_FUNCTION_NAME);
    const std::string::size_type pos = name.find("DQS");
    if (pos == std::string::npos)
        ASMIO_INTERNAL_ERROR("pos != STL_STRING::npos");

    // The bank is the number 5 characters after the start of "DQS" ("DQS1T8": bank 8); a name
    // too short for it, without a digit there or with a number beyond int is a bad bank.
    long long bank = -1;
    // The -1 lasts until a first digit is read, so a name that ends early or has no digit there
    // reaches the default case below.
    for (std::string::size_type i = pos + 5; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
    {
        bank = (bank < 0 ? 0 : bank * 10) + (name[i] - '0');
        // Checking after each digit keeps the sum in range: the value before a multiplication
        // never exceeds INT_MAX, so ten times it plus a digit fits in long long.
        if (bank > INT_MAX)
        {
            bank = -1;
            break;
        }
    }
    switch (bank)
    {
    case 2: case 4: case 5: case 7:
        return ASMIO_DQS_IO_BANK_ORIENTATION_CASE_B;
    case 1: case 3: case 6: case 8:
        return ASMIO_DQS_IO_BANK_ORIENTATION_CASE_A;
    default:
        asmio_debug_print("bad I/O bank found\n");
        ASMIO_INTERNAL_ERROR(DQS_PAD_CHECK);
    }
}

#undef DQS_PAD_CHECK
#undef DLL_SOURCE_CHECK
