// The facts and helpers that the buffer setting classes share: configuration and pad reads, the
// SoC pad override, the OCT calibration input, the DIRT setting of a standard, the
// pseudo-differential standards, and the forced settings of the switches with their messages.
#include "asmio_buf.h"
#include "asmio_buf_facts.h"

#include "acf_manager.h"
#include "asmcc.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "dev_die_info.h"
#include "dstr_translator_enums_auto.h"
#include "msg.h"
#include "quessa_internal_error.h"

#include <array>
#include <iterator>
#include <string_view>

namespace asmio_buf
{

ASMIO_MODULAR_IO_PIN_MODEL& pin_model()
{
    ASMIO_ASSERT(ASM_MODEL::s_modular_io_pin_model != nullptr);
    return *ASM_MODEL::s_modular_io_pin_model;
}

ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_MASK io_mask(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long io_index)
{
    // The index is narrowed to 32 bits for the pin model. The process_atom methods rule out -1
    // before they come here.
    ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_MASK mask;
    pin_model().get_io_mask(block_type, static_cast<std::int32_t>(io_index), mask);
    return mask;
}

namespace
{

// The one way to the configuration data for the readers below, so that a missing interface stops
// here and not at a null pointer in each of them.
const CGA_INTERFACE& cga()
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    return *ASM_MODEL::s_cga_interface;
}

}  // namespace

DEV_IO_STANDARD_ENUM read_io_standard(const CDB_ATOM_NODE* atom)
{
    // The initial 0 never reaches a caller: if the atom has no value, the fatal error comes first.
    int standard = 0;
    if (!cga().get_enum_data(atom, CGA_ENUM_IO_STANDARD, &standard))
        ASMIO_INTERNAL_ERROR("Illegal I/O Standard");
    return static_cast<DEV_IO_STANDARD_ENUM>(standard);
}

int read_reserved_type(const CDB_ATOM_NODE* atom)
{
    int reserved_type = 0;
    if (!cga().get_enum_data(atom, CGA_ENUM_IO_RESERVED_TYPE, &reserved_type))
        ASMIO_INTERNAL_ERROR("s_cga_interface->get_enum_data(atom, CGA_ENUM_IO_RESERVED_TYPE, &reserved_type)");
    return reserved_type;
}

bool read_bool_or(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM item, bool absent)
{
    // The result of the call is not looked at. `absent` comes back only because the variable
    // starts with it, which relies on get_bool_data leaving the variable alone when the atom has
    // no such value.
    bool value = absent;
    cga().get_bool_data(atom, item, &value);
    return value;
}

bool read_bool(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM item, const char* missing)
{
    bool value = false;
    // The strict counterpart of read_bool_or: here a missing value means an inconsistent atom, and
    // the caller's text says which setting it was.
    if (!cga().get_bool_data(atom, item, &value))
        ASMIO_INTERNAL_ERROR(missing);
    return value;
}

int read_int(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM item, const char* missing)
{
    int value = 0;
    if (!cga().get_int_data(atom, item, &value))
        ASMIO_INTERNAL_ERROR(missing);
    return value;
}

int read_enum(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM item, const char* missing)
{
    int value = 0;
    if (!cga().get_enum_data(atom, item, &value))
        ASMIO_INTERNAL_ERROR(missing);
    return value;
}

const DEV_PAD* pad_at(std::uint32_t location_id)
{
    // Missing device data gives the same null as a missing pad. pad_flag, pad_string and
    // standard_flag accept that null, so their callers need no test of their own.
    if (ASM_MODEL::s_ddb_proxy == nullptr || ASM_MODEL::s_ddb_proxy->get_pad_info() == nullptr)
        return nullptr;
    return ASM_MODEL::s_ddb_proxy->get_pad_info()->get_pad_by_global_id(static_cast<int>(location_id));
}

const DEV_PAD* pad_of(const CDB_ATOM_NODE* atom)
{
    // The atom's location index serves as the global id of its pad; this is what ties an atom to
    // the device data.
    return pad_at(static_cast<std::uint32_t>(atom->get_location_index()));
}

bool pad_flag(const DEV_PAD* pad, DEV_PAD_BOOL_DATA_ENUM item)
{
    // The order of the tests matters: validity is asked before the datum is read, so an item that
    // this pad does not have reads as false.
    return pad != nullptr && pad->is_valid_bool_enum(item) && pad->get_bool_data(item);
}

const std::string& pad_string(const DEV_PAD* pad, DEV_PAD_STRING_DATA_ENUM item)
{
    // Static because the function returns a reference, which has to outlive the call even when
    // there is no pad or no such datum.
    static const std::string none;
    return pad != nullptr && pad->is_valid_string_enum(item) ? pad->get_string_data(item) : none;
}

bool standard_flag(const DEV_PAD* pad, DEV_IO_STANDARD_ENUM standard, DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM item)
{
    if (pad == nullptr)
        return false;
    // The description belongs to the pad as well as to the standard, so the same standard can
    // answer differently on two pads. One that the pad does not describe gives false.
    const DEV_IO_STANDARD_DESC* desc = pad->get_io_standard_desc_by_enum(standard);
    return desc != nullptr && desc->is_valid_bool_enum(item) && desc->get_bool_data(item);
}

// Takes two steps because pads have two kinds of number: the partner is named by its pad id, while
// the callers need its global id. A break at either step, such as a partner without a global id,
// gives -1.
std::uint32_t partner_location(const DEV_PAD* pad)
{
    if (pad == nullptr || !pad->is_valid_int_enum(DEV_PAD_INT_PARTNER_PAD_ID) ||
        ASM_MODEL::s_ddb_proxy->get_pad_info() == nullptr)
        return static_cast<std::uint32_t>(-1);
    const DEV_PAD* partner = ASM_MODEL::s_ddb_proxy->get_pad_info()->get_pad(pad->get_int_data(DEV_PAD_INT_PARTNER_PAD_ID));
    if (partner == nullptr || !partner->is_valid_int_enum(DEV_PAD_INT_GLOBAL_ID))
        return static_cast<std::uint32_t>(-1);
    return static_cast<std::uint32_t>(partner->get_int_data(DEV_PAD_INT_GLOBAL_ID));
}

bool output_connected(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port)
{
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port);
    return oterm != nullptr && cdb_is_connected(oterm);
}

CDB_ATOM_NODE* pad_input_buffer(const CDB_ATOM_NODE* pad)
{
    const CDB_ATOM_OTERM* oterm = pad->get_output_term_by_type(DB_PAD_OUT);
    if (oterm == nullptr || !cdb_is_connected(oterm))
        return nullptr;
    // Only the first fan-out is examined. The connection test above makes sure that there is one.
    CDB_ATOM_NODE* io_ibuf = oterm->get_first_fanout()->get_my_node();
    ASMIO_ASSERT(io_ibuf->is_io_ibuf());
    return io_ibuf;
}

CDB_ATOM_NODE* driving_atom(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    // Accepts a null atom, so calls can be chained from one driver to the next without a test in
    // between.
    const CDB_ATOM_ITERM* iterm = atom != nullptr ? atom->get_input_term_by_type(port) : nullptr;
    if (iterm == nullptr || !iterm->is_connected() || iterm->is_vcc_or_gnd() || iterm->get_source() == nullptr)
        return nullptr;
    return iterm->get_source()->get_my_node();
}

bool output_enable_inactive(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_ITERM* oe = atom->get_input_term_by_type(DB_OUTPUT_ENABLE);
    // The last comparison is true when the tied level is the one that disables the output. Active
    // high tied to ground: true != false, so inactive. Active high tied to VCC: true != true, so
    // active. Active low tied to VCC: false != true, so inactive. An enable that is unconnected or
    // driven by logic gives false.
    return oe != nullptr && oe->is_connected() && oe->is_vcc_or_gnd() && atom->is_active_high(DB_OUTPUT_ENABLE) != oe->is_vcc();
}

const CDB_ATOM_NODE* io_pad_atom(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long io_index, const CDB_ATOM_NODE* buffer)
{
    const auto index = static_cast<std::int32_t>(io_index);
    // The pin model is asked first whether it has a record, because fetching a missing pointer
    // from it is fatal. Only without a record is the pad traced through the buffer's connections.
    if (!pin_model().exists_io_pad_pointer(block_type, index) && ASM_MODEL::s_cut_io_util != nullptr)
        if (const CDB_ATOM_NODE* pad = ASM_MODEL::s_cut_io_util->get_pad_from_buffer(buffer, true))
            return pad;
    // Also reached when the trace found nothing, so that the pin model raises the fatal error and
    // no null is returned.
    return pin_model().get_io_pad_pointer(block_type, index);
}

// Descends one level at a time and checks each before it is used: the DIRT itself, its index cache
// 23, then that cache's child for the block type.
void check_dirt_caches(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type)
{
    const ASMDB_DIRT* dirt = ASM_MODEL::s_dirt;
    ASMIO_ASSERT(dirt != NULL);
    const ASMDB_DIRT* index_cache = dirt->get_index_cache(23);
    ASMIO_ASSERT(index_cache != NULL);
    const ASMDB_DIRT* pad_type_cache = index_cache->get_child(block_type);
    ASMIO_ASSERT(pad_type_cache != NULL);
}

ASSIGNMENT_821 read_option_821(const CDB_ATOM_NODE* atom)
{
    ASSIGNMENT_821 option;
    if (atom == nullptr)
        return option;
    std::string text;
    option.exists = HDB_DERIVED_OPTION::get_single_option(821, atom->get_instance_name(), false, text);
    bool value = false;
    // The text has to parse as a boolean and be true. An assignment whose text cannot be parsed
    // therefore exists but is not on.
    option.on = option.exists && acf_read_bool_value(text, &value) && value;
    return option;
}

bool is_soc_device() { return ASM_MODEL::s_ddb_proxy != nullptr && ASM_MODEL::s_ddb_proxy->is_soc_device(); }

bool is_calibrated_oct_type(int oct_type)
{
    // The gaps matter: 18 and 20 are in the list, while 19, 40 and 42 are not.
    return (oct_type >= 14 && oct_type <= 18) || (oct_type >= 20 && oct_type <= 23) || (oct_type >= 37 && oct_type <= 39) ||
           oct_type == 41 || oct_type == 43;
}

}  // namespace asmio_buf

using namespace asmio_buf;

// Picks a table of pad names by base device, finds the name of the pad at the location, and
// compares it with both groups of the table. `value` carries an override only when the answer is
// true; otherwise it is either -1, for a device without a table, or whatever the caller put there.
bool asmio_get_soc_pad_override(std::uint32_t location_id, const ASM_DDB_PROXY* ddb_proxy, int& value)
{
    // Returns before the location is checked, so a device that is no SoC may be asked with an
    // illegal id.
    if (ddb_proxy == nullptr || !ddb_proxy->is_soc_device())
        return false;
    struct SOC_SET
    {
        std::array<const char*, 2> high_names;  // pull-up 255, pull-down 0
        std::array<const char*, 4> low_names;   // pull-up 0, pull-down 255
    };
    static const SOC_SET SET_A{{"P26A0R", "P26A1R"}, {"P13B1R", "P14B0R", "P18B0R", "P17B1R"}};
    static const SOC_SET SET_B{{"P38A0R", "P38A1R"}, {"P25B1R", "P26B0R", "P30B0R", "P29B1R"}};
    static const SOC_SET SET_C{{"P30A0R", "P30A1R"}, {"P17B1R", "P18B0R", "P22B0R", "P21B1R"}};

    ASMIO_ASSERT(ddb_proxy->get_basic_info() != nullptr);
    // The tables are chosen by base device, so several device numbers can share one.
    const int base_device = asmcc_get_base_device(ddb_proxy->get_basic_info()->get_device_enum());
    const SOC_SET* set = nullptr;
    // The first range takes every number, the other two only odd ones: base device 253 uses SET_B,
    // while 252 has no table and gives -1.
    if (base_device >= 77 && base_device <= 88)
        set = &SET_A;
    else if (base_device >= 251 && base_device <= 269 && base_device % 2 == 1)
        set = &SET_B;
    else if (base_device >= 271 && base_device <= 285 && base_device % 2 == 1)
        set = &SET_C;
    else
        value = -1;

    // Tested before the missing table is, so an illegal location is fatal on every SoC device,
    // even one that has no overrides.
    if (location_id == static_cast<std::uint32_t>(-1))
        ASMIO_INTERNAL_ERROR("pad_gid!=DEV_ILLEGAL_GLOBAL_ID");
    if (set == nullptr)
        return false;
    const DEV_PAD* pad = ddb_proxy->get_pad_info() != nullptr
                             ? ddb_proxy->get_pad_info()->get_pad_by_global_id(static_cast<int>(location_id))
                             : nullptr;
    // A location without a pad, or a pad without a name, matches none of the names below and so
    // has no override.
    const std::string& name = pad_string(pad, DEV_PAD_STRING_NAME);
    for (const char* high : set->high_names)
        if (name == high)
        {
            // Both strengths are packed in one number, with the pull-up starting at bit 10: 255 *
            // 1024 + 0 = 261120. The other group has 0 * 1024 + 255 = 255.
            value = 261120;
            return true;
        }
    for (const char* low : set->low_names)
        if (name == low)
        {
            value = 255;
            return true;
        }
    return false;
}

// Tells whether an input buffer on an OCT reference pad feeds the calibration ports of a
// termination block. It tests the pad first, then follows every fan-out of the atom and sorts each
// by its port number.
bool is_oct_calibration_ibuf(const CDB_ATOM_NODE* atom, int port_a, int port_b)
{
    const DEV_PAD* pad = pad_of(atom);
    // These three checks come before the kind of the atom is looked at, so any atom passed in must
    // sit on a real pad that has both OCT data.
    ASMIO_ASSERT(pad != NULL);
    ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRUP_PAD));
    ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRDN_PAD));
    const bool oct_pad = pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRUP_PAD) || pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRDN_PAD);
    if (!oct_pad || !atom->is_io_ibuf())
        return false;
    bool is_calibration_input = false;
    bool driving_other = false;
    for (const auto& oterm : atom->get_oterms())
        for (const CDB_ATOM_ITERM* fanout_term : oterm->get_fanouts())
        {
            const CDB_ATOM_NODE* fanout = fanout_term != nullptr ? fanout_term->get_my_node() : nullptr;
            ASMIO_ASSERT(fanout != NULL);
            const int port = fanout_term->get_port_type();
            // A caller that looks for a single port passes -1 as the other.
            if (port == port_a || port == port_b)
            {
                // The port number alone proves nothing, as it could belong to another kind of
                // atom; a match on anything but a termination atom is fatal.
                ASMIO_ASSERT(fanout->is_termination());
                is_calibration_input = true;
            }
            else
                driving_other = true;
        }
    // A calibration input may feed nothing else. A buffer with one fan-out to a calibration port
    // and one to logic is therefore fatal, not a mere false.
    if (is_calibration_input)
        ASMIO_ASSERT(!driving_other);
    return is_calibration_input;
}

// Goes through the index entries of the group's DIRT and compares the standard named in each with
// the one wanted. The first match supplies the value. Without a match the answer is false and
// `value` is left as the caller set it.
bool find_dirt_io_standard_setting(const ASMDB_ARCH_GROUP_BASE* group, DEV_IO_STANDARD_ENUM standard,
                                   bool enable_oct_rd_for_blvds, int& value)
{
    // Only the local copy changes, so the caller still holds the standard it asked about.
    if (enable_oct_rd_for_blvds && standard == DEV_IO_STANDARD_BUS_LVDS)
        standard = DEV_IO_STANDARD_DIFF_SSTL_2_I;
    const ASMDB_DIRT* group_dirt = asm_get_dirt_for_arch_group(ASM_MODEL::s_dirt, group);
    ASMIO_ASSERT(group_dirt != NULL);
    for (const ASMDB_DIRT* index_dirt : group_dirt->get_children())
    {
        ASMIO_ASSERT(index_dirt != NULL);
        // Child 25 holds the name of the standard as text, and child 24 of the same entry holds
        // the value to write.
        const ASMDB_DIRT* io_standard_dirt = index_dirt->get_child(25);
        ASMIO_ASSERT(io_standard_dirt != NULL);
        const std::string& io_standard_str = io_standard_dirt->get_string_value();
        if (!ASMIO_CHECK(::dstr_exists_dev_io_standard_enum_by_string(io_standard_str.c_str())))
        {
            // Set to null so that the assertion after it fails: a name that cannot be translated
            // stops the compile, even if a later entry would have matched.
            io_standard_dirt = nullptr;
            ASMIO_ASSERT(io_standard_dirt != NULL);
        }
        if (dstr_get_dev_io_standard_enum_by_string(io_standard_str.c_str()) != standard)
            continue;
        const ASMDB_DIRT* settings_dirt = index_dirt->get_child(24);
        ASMIO_ASSERT(settings_dirt != NULL);
        value = settings_dirt->get_int_value();
        return true;
    }
    return false;
}

// For callers that need a number in any case. A standard that is not found is reported without
// stopping and gives 0, which cannot be told from a stored 0; find_dirt_io_standard_setting keeps
// the two apart.
int lookup_dirt_io_standard_setting(const ASMDB_ARCH_GROUP_BASE* group, DEV_IO_STANDARD_ENUM standard,
                                    bool enable_oct_rd_for_blvds)
{
    int value = 0;
    if (find_dirt_io_standard_setting(group, standard, enable_oct_rd_for_blvds, value))
        return value;
    ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported i/o standard");
    return 0;
}

// Every standard has to be in one of the two lists. One that is in neither is fatal and not taken
// as 0, so a new standard must be added here.
int is_pseudo_diff_capable_standard(DEV_IO_STANDARD_ENUM standard)
{
    switch (static_cast<int>(standard))
    {
    case 4: case 5: case 6: case 7: case 11: case 12: case 13: case 14: case 16: case 17: case 19: case 20:
    case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 38: case 41:
    case 45: case 46: case 49: case 50: case 52: case 53: case 54: case 55: case 58: case 95:
        return 0;
    case 56: case 57: case 59: case 60: case 62: case 63: case 70: case 71: case 72: case 73:
    case 75: case 76: case 77: case 79: case 80: case 81: case 82: case 83: case 84: case 85: case 86:
    case 89: case 92: case 96: case 97:
        return 1;
    default:
        ASMIO_INTERNAL_ERROR("Unknown I/O Standard");
    }
}

namespace
{

// Calls `f` with each entry of a pin list (position and length), in order, until it answers
// true; whether one did.
template <class F>
bool find_list_entry(const std::string& list, F f)
{
    // Any run of these characters counts as one separator, so "A1, ,B2" has two entries and no
    // empty one between them.
    constexpr const char* SEPARATORS = ", ;\t\r\n";
    std::string::size_type start = list.find_first_not_of(SEPARATORS);
    while (start != std::string::npos)
    {
        std::string::size_type end = list.find_first_of(SEPARATORS, start);
        // The last entry needs no separator after it. The search for the next entry then starts at
        // the end of the text, finds nothing and ends the loop.
        if (end == std::string::npos)
            end = list.size();
        if (f(start, end - start))
            return true;
        start = list.find_first_not_of(SEPARATORS, end);
    }
    return false;
}

}  // namespace

bool asmio_buf_list_names_pin(const std::string& list, const std::string& pin_name)
{
    // An empty name is no entry of any list: it names no pin.
    if (pin_name.empty())
        return false;
    return find_list_entry(list, [&](std::string::size_type start, std::string::size_type length) {
        // Compares the whole entry, length included, so pin "A1" is not found in a list that holds
        // only "A10". Case counts as well.
        return list.compare(start, length, pin_name) == 0;
    });
}

std::vector<std::string> asmio_buf_list_entries(const std::string& list)
{
    std::vector<std::string> entries;
    find_list_entry(list, [&](std::string::size_type start, std::string::size_type length) {
        entries.push_back(list.substr(start, length));
        // Answering false keeps the scan going to the end, so entries come out in list order with
        // duplicates kept.
        return false;
    });
    return entries;
}

// Accepts plain decimal digits only: a sign, a space or a unit makes the text illegal. `strength`
// is written only on success, so a caller keeps its own value otherwise.
bool asmio_buf_read_forced_strength(const std::string& text, int& strength)
{
    // Three digits are at most 999, so the sum below cannot overflow. The limit is on length and
    // not on value: "007" gives 7, but "0007" is refused.
    if (text.empty() || text.size() > 3)
        return false;
    int value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        // For "128" the value runs 1, 12, 128. A text such as "300" passes this loop and is
        // refused by the range test after it.
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return false;
    strength = value;
    return true;
}

namespace
{

struct DUTY_CYCLE_LIST
{
    const char* key;
    int value;
};
// The values are the codes that ASMIO_MIO_OUTPUT_DUTY_CYCLE also computes from an atom: the fall
// lists match mode 3 and the rise lists mode 2, so fall 150 is 3 and rise 50 is 4. None may be 0,
// which means "in no list". The order of the entries decides which list a conflict names first.
constexpr DUTY_CYCLE_LIST DUTY_CYCLE_LISTS[] = {
    {"asm_force_out_DC_delay_fall_150_pins", 3}, {"asm_force_out_DC_delay_fall_100_pins", 2},
    {"asm_force_out_DC_delay_fall_50_pins", 1},  {"asm_force_out_DC_delay_rise_150_pins", 6},
    {"asm_force_out_DC_delay_rise_100_pins", 5}, {"asm_force_out_DC_delay_rise_50_pins", 4},
};

}  // namespace

std::vector<const char*> asmio_buf_forced_duty_cycle_lists()
{
    std::vector<const char*> keys;
    for (const DUTY_CYCLE_LIST& list : DUTY_CYCLE_LISTS)
        keys.push_back(list.key);
    // The pointers refer to string literals, so they stay valid after the vector is gone.
    return keys;
}

// Tries the lists in table order and answers 0 for a pin in none, 1 to 6 for a pin in exactly one,
// and -1 for a pin in more than one. `second` is set only together with -1.
int asmio_buf_forced_duty_cycle_value(const std::string& pin_name, const char*& first, const char*& second)
{
    int value = 0;
    first = nullptr;
    second = nullptr;
    for (const DUTY_CYCLE_LIST& list : DUTY_CYCLE_LISTS)
    {
        // Each list is tested as a whole, so a pin written twice in the same list is no conflict.
        if (!asmio_buf_list_names_pin(cfg_get_value(list.key), pin_name))
            continue;
        if (first == nullptr)
        {
            first = list.key;
            value = list.value;
        }
        else
        {
            second = list.key;
            // Stops at the second list, so a third one is not mentioned. A pin in both the fall
            // 150 and the rise 50 list ends here, and the 3 found first is dropped.
            return -1;
        }
    }
    return value;
}

// ---- Messages ----

namespace
{

constexpr unsigned ASMIO_MSG_FORCED_DRIVE_STRENGTH_FAMILY = 292000;
constexpr unsigned ASMIO_MSG_ILLEGAL_FORCED_STRENGTH = 292001;
constexpr unsigned ASMIO_MSG_CONFLICTING_OUT_DC_DELAY = 292002;
constexpr unsigned ASMIO_MSG_INPUT_UNUSED_BUT_DRIVEN = 292003;
constexpr unsigned ASMIO_MSG_UNSUPPORTED_IO_STANDARD = 292004;
constexpr unsigned ASMIO_MSG_UNKNOWN_PIN_IN_LIST = 292005;

// Runs parallel to the array of kinds below: the kind at a position belongs to the id at that
// position. A new message needs an entry in both, since the registrar is given only the length of
// this one.
const unsigned int ASMIO_BUF_MSG_IDS[] = {ASMIO_MSG_FORCED_DRIVE_STRENGTH_FAMILY, ASMIO_MSG_ILLEGAL_FORCED_STRENGTH,
                                          ASMIO_MSG_CONFLICTING_OUT_DC_DELAY, ASMIO_MSG_INPUT_UNUSED_BUT_DRIVEN,
                                          ASMIO_MSG_UNSUPPORTED_IO_STANDARD, ASMIO_MSG_UNKNOWN_PIN_IN_LIST};
const MSG_POST_TYPE ASMIO_BUF_MSG_KINDS[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
                                             MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR};
// Registers the ids in its constructor, during static initialization, before any function here can
// post one of them.
const MSG_ID_REGISTRAR s_asmio_buf_msg_registrar(ASMIO_BUF_MSG_IDS, ASMIO_BUF_MSG_KINDS, std::size(ASMIO_BUF_MSG_IDS));

template <class... ARGS>
void post_error(unsigned id, const char* text, const ARGS&... args)
{
    // The arguments fill %1, %2 and so on by position, and each type has to suit its placeholder:
    // an int for !d!, a string for !s!.
    MSG_E msg;
    msg.fill_args(text, args...);
    msg.set_id(id);
    msg.post();
}

}  // namespace

void asmio_buf_post_forced_drive_strength_family_error(DEV_FAMILY_ENUM base_family)
{
    post_error(ASMIO_MSG_FORCED_DRIVE_STRENGTH_FAMILY,
               "Ignored setting asm_force_drive_strength: forced drive strength is not supported for base family "
               "%1!d!/EASMIO_FORCED_DRIVE_STRENGTH_NOT_SUPPORTED",
               static_cast<int>(base_family));
}

void asmio_buf_post_forced_strength_value_error(const char* key, const std::string& text)
{
    post_error(ASMIO_MSG_ILLEGAL_FORCED_STRENGTH,
               "Ignored forced drive strength: setting %1!s! is \"%2!s!\", which is not a decimal number from 0 to "
               "255/EASMIO_ILLEGAL_FORCED_STRENGTH_VALUE",
               std::string(key), text);
}

// The list names come from asmio_buf_forced_duty_cycle_value, which sets both only when it answers
// -1. The caller posts in that case alone, so no string is built from a null pointer.
void asmio_buf_post_conflicting_duty_cycle_error(const std::string& pin_name, const std::string& first_list,
                                                 const std::string& second_list)
{
    post_error(ASMIO_MSG_CONFLICTING_OUT_DC_DELAY,
               "Ignored forced output duty-cycle delay of pin %1!s!: it is named in both %2!s! and "
               "%3!s!/EASMIO_CONFLICTING_OUT_DC_DELAY_SETTING",
               pin_name, first_list, second_list);
}

void asmio_buf_post_unsupported_io_standard_error(const std::string& pin_name, DEV_IO_STANDARD_ENUM standard,
                                                  DEV_IO_STANDARD_ENUM looked_for)
{
    // The standards are the design's: a value that names no standard at all is said as the number.
    const auto text = [](DEV_IO_STANDARD_ENUM value) {
        // Validity is tested first, so a user string is asked only for a value that names a
        // standard.
        return dstr_is_valid_dev_io_standard_enum(value) ? std::string(dstr_get_user_string(value))
                                                         : std::to_string(static_cast<int>(value));
    };
    // "Looked for as" only where another standard stood in: saying a standard is looked for as
    // itself reads as though a stand-in were missing.
    if (looked_for == standard)
        post_error(ASMIO_MSG_UNSUPPORTED_IO_STANDARD,
                   "Can't set the I/O standard of pin %1!s!: the device family does not have its I/O standard "
                   "%2!s!/EASMIO_UNSUPPORTED_IO_STANDARD",
                   pin_name, text(standard));
    else
        post_error(ASMIO_MSG_UNSUPPORTED_IO_STANDARD,
                   "Can't set the I/O standard of pin %1!s!: its I/O standard %2!s! is looked for as %3!s!, which the "
                   "device family does not have/EASMIO_UNSUPPORTED_IO_STANDARD",
                   pin_name, text(standard), text(looked_for));
}

// The text puts the entry (%2) before the setting (%1). The arguments must therefore stay in the
// order key, entry, not in the order in which they are read.
void asmio_buf_post_unknown_pin_in_list_error(const char* key, const std::string& entry)
{
    post_error(ASMIO_MSG_UNKNOWN_PIN_IN_LIST,
               "Ignored entry %2!s! of setting %1!s!: the design has no pin of that name"
               "/EASMIO_UNKNOWN_PIN_IN_FORCED_SETTING",
               std::string(key), entry);
}

// Posting does not end the work on the pin; the caller returns afterwards without writing, which
// leaves the pad without a setting.
void asmio_buf_post_input_unused_but_driven_error(const std::string& pin_name)
{
    post_error(ASMIO_MSG_INPUT_UNUSED_BUT_DRIVEN,
               "Can't set the I/O standard of differential pin %1!s!: it is assigned as having its input unused, "
               "but its input buffer drives logic/EASMIO_INPUT_UNUSED_BUT_DRIVEN",
               pin_name);
}
