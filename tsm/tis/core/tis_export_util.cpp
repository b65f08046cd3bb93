// I/O timing queries for the suite's callers.
#include "tis_export_util.h"

#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "tis_word.h"

namespace
{
// Both the device and its pad information are asserted, so callers use the result without a null
// check; a device has to be current before a query here needs it.
const DEV_PAD_INFO* export_util_current_pad_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0);
    const DEV_PAD_INFO* pad_info = device->get_pad_info();
    TIS_ASSERT(pad_info != 0);
    return pad_info;
}

const DEV_IO_STANDARD_DESC* default_desc(DEV_IO_STANDARD_ENUM standard)
{
    return export_util_current_pad_info()->get_default_desc_for_io_standard(standard);
}

// The caller's fallback covers two cases alike: a standard without a default description and a
// description without this item.
int default_desc_int(DEV_IO_STANDARD_ENUM standard, DEV_IO_STANDARD_DESC_INT_DATA_ENUM item, int missing)
{
    const DEV_IO_STANDARD_DESC* desc = default_desc(standard);
    if (desc == nullptr || !desc->is_valid_int_enum(item))
        return missing;
    return desc->get_int_data(item);
}

// The atom's I/O standard (setting 15), or `missing`.
DEV_IO_STANDARD_ENUM io_standard_of(const CDB_ATOM_NODE* atom, int missing)
{
    int value = missing;
    // Setting the value again on failure makes the result independent of whatever the failed query
    // left in it.
    if (!cga_current_interface()->get_enum_data(atom, CGA_ENUM_IO_STANDARD, &value))
        value = missing;
    return static_cast<DEV_IO_STANDARD_ENUM>(value);
}

constexpr DTM_NODE_ENUM IO_TIMING_NODE_KIND = static_cast<DTM_NODE_ENUM>(8);
constexpr DTM_NODE_ENUM FMAX_QUERY = static_cast<DTM_NODE_ENUM>(86);
}  // namespace

// Only text that starts with a digit reaches the reader, so null, an empty string, "-5" and " 7"
// all give -1. Text the reader refuses gives -1 too.
int TIS_EXPORT_UTIL::my_atoi(const char* text) const
{
    if (text == nullptr || text[0] < '0' || text[0] > '9')
        return -1;
    int value = 0;
    return tis_read_decimal_word(text, &value) ? value : -1;
}

int TIS_EXPORT_UTIL::get_io_output_load(CDB_ATOM_NODE* atom) const
{
    return CUT_ATOM_IO::get_io_output_load(atom);
}

int TIS_EXPORT_UTIL::get_io_std_reporting_default_output_load(DEV_IO_STANDARD_ENUM standard) const
{
    // 10 stands in for a missing reporting load, while the measurement query below falls back to
    // 0.
    return default_desc_int(standard, DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD, 10);
}

int TIS_EXPORT_UTIL::get_io_std_measurement_default_output_load(DEV_IO_STANDARD_ENUM standard) const
{
    return default_desc_int(standard, DEV_IO_STANDARD_DESC_INT_MEASUREMENT_OUTPUT_LOAD, 0);
}

// The atom's location index serves as the pad's global id. The atom is dereferenced unchecked, so
// it must not be null.
DEV_PAD* TIS_EXPORT_UTIL::get_io_pad(CDB_ATOM_NODE* atom) const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0);
    const DEV_PAD_INFO* pad_info = device->get_pad_info();
    TIS_ASSERT(pad_info != 0);
    return pad_info->get_pad_by_global_id(atom->get_location_index());
}

// Turns the symbolic strengths 1, 2 and 3 into the real default, minimum or maximum. A known pad
// decides through the atom utility; without one, the standard's default description supplies the
// number. Any other strength, or a standard without a description, comes back unchanged.
DEV_CURRENT_STRENGTH_ENUM TIS_EXPORT_UTIL::translate_current_strength_type(DEV_IO_STANDARD_ENUM standard,
                                                                           DEV_CURRENT_STRENGTH_ENUM strength,
                                                                           const DEV_PAD* pad, CUT_ATOM_IO*) const
{
    if (pad != nullptr)
        return CUT_ATOM_IO::translate_current_strength_type(standard, strength, pad);
    const DEV_IO_STANDARD_DESC* desc = default_desc(standard);
    if (desc == nullptr)
        return strength;
    DEV_IO_STANDARD_DESC_INT_DATA_ENUM item;
    switch (static_cast<int>(strength))
    {
    case 1:
        item = DEV_IO_STANDARD_DESC_INT_DEFAULT_CURRENT_STRENGTH;
        break;
    case 2:
        item = DEV_IO_STANDARD_DESC_INT_MIN_CURRENT_STRENGTH;
        break;
    case 3:
        item = DEV_IO_STANDARD_DESC_INT_MAX_CURRENT_STRENGTH;
        break;
    default:
        return strength;
    }
    return static_cast<DEV_CURRENT_STRENGTH_ENUM>(desc->get_int_data(item));
}

// Strengths outside 1 to 3 are already concrete and returned at once, which spares the pad and
// standard lookups. The symbolic ones are resolved for the atom's own pad.
DEV_CURRENT_STRENGTH_ENUM TIS_EXPORT_UTIL::get_io_current_strength(CDB_ATOM_NODE* atom, CUT_ATOM_IO* util) const
{
    const DEV_CURRENT_STRENGTH_ENUM strength = CUT_ATOM_IO::get_io_current_strength(atom);
    const int value = static_cast<int>(strength);
    if (value < 1 || value > 3)
        return strength;
    return translate_current_strength_type(io_standard_of(atom, 0), strength, get_io_pad(atom), util);
}

// The strength is a direct index into the table: 4 gives 246 and 16, the last entry, gives 263.
// The symbolic values 1 to 3 give 0. Zero, negative values and 17 upwards raise the internal
// error, so the -1 in slot 0 is not returned.
DTM_ENUM TIS_EXPORT_UTIL::get_drive_strength_dtm_enum_from_dev_enum(DEV_CURRENT_STRENGTH_ENUM strength) const
{
    static const int values[] = {
        -1, 0, 0, 0,  // -, DEFAULT, MIN_MA, MAX_MA
        246, 247, 248, 250, 251, 252, 254, 256, 258, 260, 261, 262, 263,  // 2MA .. 24MA
    };
    const int index = static_cast<int>(strength);
    if (index < 1 || index >= static_cast<int>(sizeof(values) / sizeof(values[0])))
        TIS_INTERNAL_ERROR("Unknown DEV drive strength enum");
    return static_cast<DTM_ENUM>(values[index]);
}

// Looks up the I/O node in the slow model's tree, then reads its fmax entry by I/O standard and
// drive strength. The atom utility made here is owned here, so it is deleted after the last use.
int TIS_EXPORT_UTIL::get_output_fmax_from_cdb_atom_node(CDB_ATOM_NODE* atom, DTM_NODE_ENUM node_enum) const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(device != 0);
    CUT_ATOM_IO* util = CUT_ATOM_IO::create_util(device->get_basic_info()->get_family_enum());
    const DEV_IO_STANDARD_ENUM standard = io_standard_of(atom, 1);
    const DTM_ENUM drive_strength = get_drive_strength_dtm_enum_from_dev_enum(get_io_current_strength(atom, util));
    const DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node_for_model(DAT_TIMING_MODEL_SLOW);
    const DTM_NODE* io_node = root != nullptr ? root->get_node(IO_TIMING_NODE_KIND, node_enum) : nullptr;
    if (io_node == nullptr)
    {
        // Freed before the error is raised, because control may not come back from it.
        delete util;
        TIS_INTERNAL_ERROR("Cannot find IO timing node");
    }
    const int value = io_node->get_node_delay(standard, static_cast<DTM_NODE_ENUM>(drive_strength), FMAX_QUERY);
    delete util;
    return value;
}
