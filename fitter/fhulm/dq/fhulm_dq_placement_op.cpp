/*
 * Gathers the design's DQ pins into groups keyed by the atom id of their DQS pin, checks the
 * groups against device, timing model and pin settings, and places them by adding location
 * constraints to the placement director. The manager drives this in three steps: initialize builds
 * and checks the groups, placement_op places them and then the dual-purpose clock pins, and
 * post_placement_op sets delay chains and checks again. The steps share the group map, so
 * initialize has to come first. Design groups hold atom ids, while device groups hold global pad
 * ids in the same entry type. A check returns false on a finding and queues its message.
 */
#include "fhulm_dq_placement_op.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "dygr.h"
#include "fitcc_placement_director.h"
#include "dstr_translator_enums_auto.h"
#include "fhulm_main_module.h"
#include "fhulm_main_msg.h"
#include "fitcc_msgr.h"
#include "fitcc_env.h"
#include "fitcc_grid_span.h"
#include "pellory_internal_error.h"

namespace
{
// The numbers are enumerators of the platform's own enums under local names, so they have to agree
// with the headers this code is built with. A wrong number would still compile and would read
// another item.
constexpr ACF_VARIABLE_TYPE_ENUM DQ_GROUP_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(949);
constexpr ACF_VARIABLE_TYPE_ENUM DQS_FREQUENCY_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(354);
constexpr ACF_VARIABLE_TYPE_ENUM DQS_DELAY_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(356);
constexpr DEV_BASIC_INFO_INT_DATA_ENUM LOWEST_PCI_CLOCK_DELAY_SETTING = static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(54);
constexpr DEV_BASIC_INFO_INT_DATA_ENUM HIGHEST_PCI_CLOCK_DELAY_SETTING = static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(55);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_SIDE_1 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(1);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_SIDE_2 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(2);

constexpr DB_OUTPUT_PORT_TYPE IBUF_DATA_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr DB_INPUT_PORT_TYPE REGISTER_DATA_IN = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr DB_INPUT_PORT_TYPE REGISTER_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr DB_INPUT_PORT_TYPE DDIO_OUT_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(581);
constexpr int TRAVERSE = 1;

constexpr DEV_PIN_BOOL_DATA_ENUM PIN_BOOL_IN_DQ_GROUP = static_cast<DEV_PIN_BOOL_DATA_ENUM>(0);
constexpr DEV_PIN_BOOL_DATA_ENUM PIN_BOOL_DDR_NON_MIGRATABLE = static_cast<DEV_PIN_BOOL_DATA_ENUM>(1);
constexpr DEV_PIN_STRING_DATA_ENUM PIN_STRING_NAME = static_cast<DEV_PIN_STRING_DATA_ENUM>(0);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_IS_BONDED = static_cast<DEV_PAD_BOOL_DATA_ENUM>(0);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_IS_DQS_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(24);
constexpr DEV_PAD_INT_DATA_ENUM PAD_INT_GLOBAL_ID = static_cast<DEV_PAD_INT_DATA_ENUM>(0);

// Buffers count as well as pads, so an atom id kept in a group may be that of a buffer. get_io_pad
// turns such an id into its pad before settings are read.
bool is_io_pin_type(CDB_ATOM_TYPE type)
{
    return type == CDB_ATOM_HULM_IO_PAD_ENUM || type == CDB_ATOM_HULM_IO_IBUF_ENUM || type == CDB_ATOM_HULM_IO_OBUF_ENUM;
}

// The package pin item that names the DQS pad of a pin's group in a mode; false for a mode
// that has none.
bool dqs_pad_item_of_mode(int mode, DEV_PIN_INT_DATA_ENUM* item)
{
    // The item is written for 9, 18 and 36 alone, so a caller has to test the result before using
    // it. For a mode of 12 the answer is false and *item keeps its old value.
    switch (mode)
    {
    case 9:
        *item = static_cast<DEV_PIN_INT_DATA_ENUM>(5);
        return true;
    case 18:
        *item = static_cast<DEV_PIN_INT_DATA_ENUM>(6);
        return true;
    case 36:
        *item = static_cast<DEV_PIN_INT_DATA_ENUM>(8);
        return true;
    default:
        return false;
    }
}

// A pin for which the package knows no such item counts as not set. The validity test stands first
// so that the data is not asked for an item the pin lacks.
bool pin_bool_is_set(const DEV_PKG_INFO* pkg, int pin, DEV_PIN_BOOL_DATA_ENUM item)
{
    return pkg->is_valid_pin_bool_enum(pin, item) && pkg->get_pin_bool_data(pin, item);
}

// The device is asked for on each call and not kept in the object. Callers dereference the result
// without a null test, since a missing device is an internal error here.
const DEV_DEVICE* current_device()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        FHULM_INTERNAL_ERROR("DMGR_UTILITY::get_current_device() != NULL");
    return device;
}

const DEV_PAD_INFO* current_pad_info()
{
    const DEV_PAD_INFO* pad_info = current_device()->get_pad_info();
    if (pad_info == nullptr)
        FHULM_INTERNAL_ERROR("device->get_pad_info() != NULL");
    return pad_info;
}

const DEV_PKG_INFO* current_pkg_info()
{
    const DEV_PKG_INFO* pkg_info = current_device()->get_pkg_info();
    if (pkg_info == nullptr)
        FHULM_INTERNAL_ERROR("device->get_pkg_info() != NULL");
    return pkg_info;
}

FITCC_DESIGN* current_design()
{
    FITCC_ENV* env = FITCC_ENV::get_env();
    // The environment is tested before its design is asked for, so a call without an environment
    // reaches the internal error below and not a null dereference.
    FITCC_DESIGN* design = env != nullptr ? env->get_design() : nullptr;
    if (design == nullptr)
        FHULM_INTERNAL_ERROR("FITCC_ENV::get_env()->get_design() != NULL");
    return design;
}

// The name users know a pin by: the path of its preferred output (the atom's own path when it
// has no output).
std::string pin_name(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_OTERM* oterm = atom->get_preferred_oterm();
    return oterm != nullptr ? oterm->get_string_hpath() : atom->get_string_hpath();
}

// The checks call this first because they queue findings through the messenger without testing it
// again. The placing methods leave it out, as placement_op passes a null messenger on its first
// attempt.
void require_msgr(const FITCC_MSGR* msgr)
{
    if (msgr == nullptr)
        FHULM_INTERNAL_ERROR("msgr != NULL");
}

// Adopts `sub` under `parent` (a suppressed parent drops it), with the atom's location.
void add_sub_msg(FITCC_MSGR* msgr, MSG_POST* parent, MSG_POST* sub, const CDB_ATOM_NODE* located = nullptr)
{
    // A suppressed sub-message arrives as null and leaves nothing to add. In the other cases
    // ownership ends here, with the parent or by deletion, so the caller must not use sub
    // afterwards.
    if (sub == nullptr)
        return;
    if (parent == nullptr)
    {
        // Without a parent nothing would own the sub-message, so it is freed here. This lets a
        // check build its tree without asking whether the top message was suppressed.
        delete sub;
        return;
    }
    if (located != nullptr)
        msgr->add_atom_location_to_msg(sub, located);
    parent->add_msg(sub);
}

// Hands a finished message tree to the messenger, so it comes after the last add_sub_msg for that
// tree. A null top needs no cleanup, because add_sub_msg has already deleted what was meant for
// it.
void add_top_msg(FITCC_MSGR* msgr, MSG_POST* top, const CDB_ATOM_NODE* located = nullptr)
{
    if (top == nullptr)
        return;
    if (located != nullptr)
        msgr->add_atom_location_to_msg(top, located);
    msgr->add_msg(top);
}

// Null stands both for a register without this clock port and for a clock without a source. The
// common clock checks compare the returned pointers, so the two cases look the same to them.
const CDB_ATOM_OTERM* clock_source(const CDB_ATOM_NODE* reg, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_ITERM* clock = reg->get_input_term_by_type(port);
    return clock != nullptr ? clock->get_source(TRAVERSE) : nullptr;
}

// A register without a clock source gets an empty name, so the message text can still be built for
// it.
std::string clock_name(const CDB_ATOM_NODE* reg)
{
    const CDB_ATOM_OTERM* source = clock_source(reg, REGISTER_CLOCK);
    return source != nullptr ? source->get_string_hpath() : std::string();
}

int fanout_count(const CDB_ATOM_NODE* reg)
{
    return reg->get_number_of_fanout(TRAVERSE);
}

// The class I and class II forms of one standard are accepted together in a group.
int io_standard_partner(int standard)
{
    // The table works in both directions: 28 gives 29 and 29 gives 28. A standard outside it, such
    // as 40, is its own partner, and the caller's two comparisons then ask the same question.
    static constexpr int pairs[][2] = {{28, 29}, {30, 31}, {45, 46}, {49, 50}};
    for (const auto& pair : pairs)
    {
        if (standard == pair[0])
            return pair[1];
        if (standard == pair[1])
            return pair[0];
    }
    return standard;
}

// A null pad and an item the pad does not know both count as not set. The order of the tests
// matters, since the value is read only after the other two have passed.
bool pad_bool_is_set(const DEV_PAD* pad, DEV_PAD_BOOL_DATA_ENUM item)
{
    return pad != nullptr && pad->is_valid_bool_enum(item) && pad->get_bool_data(item);
}

DTM_NODE_ENUM dtm_node(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

const DTM_NODE* dtm_root()
{
    const DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node(false);
    if (root == nullptr)
        FHULM_INTERNAL_ERROR("DMGR_UTILITY::retrieve_dtm_root_node(false) != NULL");
    return root;
}

// A delay in picoseconds as the messages show it.
std::string delay_text(int delay)
{
    // BIG_TIME is built from text here, so the number goes through its decimal form: 1250 becomes
    // "1250" and is read as 1250 ps.
    return BIG_TIME(std::to_string(delay).c_str(), BIG_TIME::TU_PS, true).to_string(BIG_TIME::TU_PS);
}

// A pad atom without a configuration setting that the placement reads: the compile is refused
// with the pin and the setting named (a compile built by hand may lack it).
bool refuse_missing_setting(const CDB_ATOM_NODE* io_pad, const char* setting, const char* atom = "I/O pad atom")
{
    // The error raised is the non-fatal kind and the result is false on each call, so a caller can
    // refuse and leave in one return statement and the refusal travels up as a plain false.
    const std::string text = std::string("The ") + atom + " of pin " + pin_name(io_pad) + " has no " + setting +
                             " setting, which the DQ placement reads";
    FHULM_INTERNAL_ERROR_NON_FATAL(text.c_str());
    return false;
}

// A pad atom's boolean setting `name` in `value`; a pad without it is refused (false).
bool read_pad_setting(const CDB_ATOM_NODE* io_pad, CGA_BOOL_DATA_ENUM setting, const char* name, bool& value)
{
    // The refusal runs only when the read fails, and its false becomes the result. After a false
    // the caller must not rely on value.
    return cga_current_interface()->get_bool_data(io_pad, setting, &value) || refuse_missing_setting(io_pad, name);
}

}  // namespace

// The two switches reach further than one check each. The first skips the device capacity and
// location checks and also the placing of groups in placement_op. The second skips the common
// standard, supported setting and frequency checks, along with the early test that pads have a
// standard and a current strength.
FHULM_DQ_PLACEMENT_OP::FHULM_DQ_PLACEMENT_OP()
    : m_disable_dq_group_placement_checks(cfg_is_on("disable_dq_group_placement_checks", false)),
      m_disable_dq_group_io_standard_checks(cfg_is_on("disable_dq_group_io_standard_checks", false)),
      m_dq_group_map(61)
{
}

FHULM_DQ_PLACEMENT_OP::~FHULM_DQ_PLACEMENT_OP() = default;

// A pad atom is returned as it is and a buffer is followed to its pad; another atom type, or an id
// without an atom, is an internal error. Callers therefore use the result without a test. The
// settings for standard, strength and clock delay chain are read from the pad, which is why the
// checks go through here.
CDB_ATOM_NODE* FHULM_DQ_PLACEMENT_OP::get_io_pad(int atom_id) const
{
    CDB_ATOM_NODE* atom_node = current_design()->get_cdb_atom_node(atom_id);
    if (atom_node == nullptr)
        FHULM_INTERNAL_ERROR("atom_node != NULL");
    if (!is_io_pin_type(atom_node->get_atom_type()))
        FHULM_INTERNAL_ERROR("(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM) || "
                             "(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_IBUF_ENUM) || "
                             "(atom_node->get_atom_type() == CDB_ATOM_HULM_IO_OBUF_ENUM)");
    if (atom_node->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM)
        return atom_node;

    const CUT_ATOM_IO* cut_atom_io = FITCC_ENV::get_env()->get_cut_atom_io();
    // A missing cut_atom_io yields a null pad, so it ends in the same internal error as a buffer
    // that has no pad.
    CDB_ATOM_NODE* io_pad = cut_atom_io != nullptr ? cut_atom_io->get_pad_from_buffer(atom_node, true) : nullptr;
    if (io_pad == nullptr)
        FHULM_INTERNAL_ERROR("io_pad != NULL");
    if (io_pad->get_atom_type() != CDB_ATOM_HULM_IO_PAD_ENUM)
        FHULM_INTERNAL_ERROR("io_pad->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM");
    return io_pad;
}

// Asks for each I/O pin which DQS pins assign it to a group, and files each answer under the DQS
// pin's atom id. A pin named by two DQS pins lands in two groups; nothing is refused at this
// point, since check_duplicate_dq_group_assignments reports it later.
bool FHULM_DQ_PLACEMENT_OP::build_dq_groups()
{
    FITCC_DESIGN* design = current_design();
    std::vector<CDB_ATOM_OTERM*> io_oterms;
    const int max_id = design->get_max_atom_id(false);
    // The highest id is included in the walk, and an id without an atom comes back as null and is
    // skipped.
    for (int atom_id = 0; atom_id <= max_id; ++atom_id)
    {
        const CDB_ATOM_NODE* atom_node = design->get_cdb_atom_node(atom_id);
        if (atom_node != nullptr && is_io_pin_type(atom_node->get_atom_type()))
            io_oterms.push_back(atom_node->get_preferred_oterm());
    }

    // This needs a loop of its own: the lookup takes the full list of I/O terminals, so the list
    // has to be complete before the first question is asked.
    for (CDB_ATOM_OTERM* oterm : io_oterms)
    {
        std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
        CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DQ_GROUP_ASSIGNMENT, true, io_oterms, oterm, &pairs);
        for (const CUT_ACF_ASSIGNMENT_PAIR& pair : pairs)
        {
            if (pair.first == nullptr)
                continue;
            // The pair names the DQS side, while the loop's own terminal is the DQ side. The ids
            // kept are those of the nodes that own the terminals, which may be buffers and not
            // pads.
            const int dqs_id = pair.first->get_my_node()->get_id();
            const int dq_id = oterm->get_my_node()->get_id();
            FHULM_DQ_GROUP* group = m_dq_group_map.find(static_cast<std::uint32_t>(dqs_id));
            // No group yet means this DQS pin is met for the first time, so its pad is marked once
            // here. The group itself is created by find_or_insert further down.
            if (group == nullptr)
            {
                if (!cga_current_interface()->set_bool_data(get_io_pad(dqs_id), CGA_BOOL_IS_DQS, true))
                    FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(io_pad, CGA_BOOL_IS_DQS, true)");
            }
            if (!cga_current_interface()->set_bool_data(get_io_pad(dq_id), CGA_BOOL_IS_DQ, true))
                FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(io_pad, CGA_BOOL_IS_DQ, true)");
            // The same assignment made again adds no second entry: the pin takes one place of
            // the group.
            FHULM_DQ_GROUP& entries = m_dq_group_map.find_or_insert(static_cast<std::uint32_t>(dqs_id));
            // The value is part of the entry, so a pin assigned twice with 9 is kept once, while
            // the same pin with 9 and with 18 gives two entries. The second case is then caught by
            // check_common_dq_group_value.
            const FHULM_DQ_PIN_ENTRY entry{dqs_id, dq_id, pair.second};
            if (std::find(entries.begin(), entries.end(), entry) == entries.end())
                entries.push_back(entry);
        }
    }
    return true;
}

// Reads ahead the settings that later checks depend on, so that a pad without one is refused by
// name here instead of stopping at an internal error in get_io_standard or check_dqs_delay. It has
// to run after build_dq_groups and before check_dq_groups.
bool FHULM_DQ_PLACEMENT_OP::check_group_pad_settings() const
{
    bool reads_termination = false;
    std::vector<std::uint32_t> keys;
    m_dq_group_map.for_each([&](const std::uint32_t& key, const FHULM_DQ_GROUP&) { keys.push_back(key); });
    for (const std::uint32_t key : keys)
    {
        const FHULM_DQ_GROUP& group = get_group(static_cast<int>(key));
        const CDB_ATOM_NODE* dqs_pad = get_io_pad(group.front().dqs);
        bool user_delay_chain = false;
        unsigned setting = 0;
        if (!read_pad_setting(dqs_pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, "CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN",
                              user_delay_chain))
            return false;
        if (!cga_current_interface()->get_uint_data(dqs_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &setting))
            return refuse_missing_setting(dqs_pad, "CGA_UINT_PCI_CLOCK_DELAY_CHAIN");
        // The entries list the DQ pins and carry the DQS pin only in their dqs member, so the DQS
        // pin is put in separately, at the front.
        std::vector<int> pins{group.front().dqs};
        for (const FHULM_DQ_PIN_ENTRY& entry : group)
            pins.push_back(entry.dq);
        for (const int pin : pins)
        {
            // A pin fixed to an RUP/RDN location has the termination of the output buffers read.
            reads_termination = reads_termination || is_fixed_to_rup_rdn_location(pin);
            // With this switch on, check_dq_groups skips the checks that read the I/O standard and
            // the current strength, so a pad may lack both and still pass.
            if (m_disable_dq_group_io_standard_checks)
                continue;
            const CDB_ATOM_NODE* io_pad = get_io_pad(pin);
            int value = 0;
            if (!cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_IO_STANDARD, &value))
                return refuse_missing_setting(io_pad, "CGA_ENUM_IO_STANDARD");
            if (!cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_CURRENT_STRENGTH, &value))
                return refuse_missing_setting(io_pad, "CGA_ENUM_CURRENT_STRENGTH");
        }
    }
    // The output buffers are gone through only when some group pin is fixed to such a location,
    // because only then does check_rup_rdn_oct read their termination. A design without such a pin
    // is not refused for a buffer setting that nothing would read.
    return !reads_termination || check_output_buffer_settings();
}

// Hands out copies in table order, so callers can sort, filter or move the groups without changing
// the map. The vector has to arrive empty.
void FHULM_DQ_PLACEMENT_OP::get_design_dq_groups(std::vector<FHULM_DQ_GROUP>* dq_groups_vector) const
{
    if (!dq_groups_vector->empty())
        FHULM_INTERNAL_ERROR("dq_groups_vector->empty()");
    m_dq_group_map.for_each([&](const std::uint32_t&, const FHULM_DQ_GROUP& group) {
        dq_groups_vector->push_back(group);
    });
}

// Finds the DQS pads from the pins that refer to them: each pin of a DQ group names its DQS pad
// for the mode, so a pad with ten such pins turns up ten times and is kept once. A mode other than
// 9, 18 or 36 leaves the vector empty.
void FHULM_DQ_PLACEMENT_OP::get_device_dqs_gids(int mode, std::vector<int>* gids) const
{
    gids->clear();
    DEV_PIN_INT_DATA_ENUM dqs_item = static_cast<DEV_PIN_INT_DATA_ENUM>(0);
    if (!dqs_pad_item_of_mode(mode, &dqs_item))
        return;
    const DEV_PKG_INFO* pkg = current_pkg_info();
    const DEV_PAD_INFO* pad_info = current_pad_info();
    const int pin_count = pkg->get_number_of_pins();
    for (int pin = 0; pin < pin_count; ++pin)
    {
        if (!pin_bool_is_set(pkg, pin, PIN_BOOL_IN_DQ_GROUP) || !pkg->is_valid_pin_int_enum(pin, dqs_item))
            continue;
        const int pad_id = pkg->get_pin_int_data(pin, dqs_item);
        // A negative id means that the pin has no DQS pad in this mode.
        if (pad_id < 0)
            continue;
        const DEV_PAD* pad = pad_info->get_pad(pad_id);
        if (pad == nullptr || pad->get_id() != pad_id)
            FHULM_INTERNAL_ERROR("pad->get_id() == pad_id");
        // Only an explicit "not bonded" is an error here, and a pad that lacks the item passes.
        // get_device_dq_gids is stricter and skips a DQ pad that lacks it.
        if (pad->is_valid_bool_enum(PAD_BOOL_IS_BONDED) && !pad->get_bool_data(PAD_BOOL_IS_BONDED))
            FHULM_INTERNAL_ERROR("pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED)");
        if (pad->is_valid_bool_enum(PAD_BOOL_IS_DQS_PAD) && !pad->get_bool_data(PAD_BOOL_IS_DQS_PAD))
            FHULM_INTERNAL_ERROR("pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)");
        const int gid = pad->get_int_data(PAD_INT_GLOBAL_ID);
        // A non-migratable pin does not bring in its DQS pad, but a migratable pin that names the
        // same pad still does.
        if (std::find(gids->begin(), gids->end(), gid) == gids->end() &&
            !pin_bool_is_set(pkg, pin, PIN_BOOL_DDR_NON_MIGRATABLE))
            gids->push_back(gid);
    }
}

// Goes from a DQS pad to its DQ pads: the global id is turned into a pad id, and the pins that
// name this pad for the mode contribute their bonded pads. Gids are appended, and those already in
// the vector are skipped, so a caller passes an empty vector to get the list of one DQS pad.
void FHULM_DQ_PLACEMENT_OP::get_device_dq_gids(int mode, int dqs_gid, std::vector<int>* gids) const
{
    DEV_PIN_INT_DATA_ENUM dqs_item = static_cast<DEV_PIN_INT_DATA_ENUM>(0);
    const bool has_mode = dqs_pad_item_of_mode(mode, &dqs_item);
    const DEV_PKG_INFO* pkg = current_pkg_info();
    const DEV_PAD_INFO* pad_info = current_pad_info();
    const int dqs_pad_id = pad_info->get_pad_id_by_global_id(dqs_gid);
    // An unsupported mode gets a pin count of zero, so dqs_item is not used uninitialised by
    // meaning, and the result is an empty list with the closing debug line still printed.
    const int pin_count = has_mode ? pkg->get_number_of_pins() : 0;
    for (int pin = 0; pin < pin_count; ++pin)
    {
        if (!pin_bool_is_set(pkg, pin, PIN_BOOL_IN_DQ_GROUP) || !pkg->is_valid_pin_int_enum(pin, dqs_item) ||
            pkg->get_pin_int_data(pin, dqs_item) != dqs_pad_id)
            continue;
        const std::string& pin_name = pkg->get_pin_string_data(pin, PIN_STRING_NAME);
        // A package pin may lead to more than one pad, and each bonded pad is a location of its
        // own.
        for (const int pad_id : pkg->get_list_of_pad_ids(pin))
        {
            const DEV_PAD* pad = pad_info->get_pad(pad_id);
            if (pad == nullptr || !pad->is_valid_bool_enum(PAD_BOOL_IS_BONDED) || !pad->get_bool_data(PAD_BOOL_IS_BONDED))
                continue;
            const int gid = pad->get_int_data(PAD_INT_GLOBAL_ID);
            if (std::find(gids->begin(), gids->end(), gid) != gids->end())
                continue;
            if (pin_bool_is_set(pkg, pin, PIN_BOOL_DDR_NON_MIGRATABLE))
            {
                fhulm_debug_print("          DQ_PIN: %s     ERROR: BOOL_DDR_NON_MIGRATABLE", pin_name.c_str());
                continue;
            }
            fhulm_debug_print("          DQ_PIN: %s", pin_name.c_str());
            gids->push_back(gid);
        }
    }
    fhulm_debug_print("Available locations: %d", static_cast<int>(gids->size()));
}

// Reads the package anew on each call, while check_device_supports_dq_groups builds the same kind
// of list from the cached gids. A DQS pad without usable DQ pads yields an empty group, which no
// longer tells which DQS pad it stood for.
void FHULM_DQ_PLACEMENT_OP::get_device_dq_groups(int mode, std::vector<FHULM_DQ_GROUP>* groups) const
{
    std::vector<int> dqs_gids;
    get_device_dqs_gids(mode, &dqs_gids);
    for (const int dqs_gid : dqs_gids)
    {
        std::vector<int> dq_gids;
        get_device_dq_gids(mode, dqs_gid, &dq_gids);
        // Device groups use the design's entry type with gids in place of atom ids, so an entry
        // from here must not be passed to get_io_pad or get_group.
        FHULM_DQ_GROUP& group = groups->emplace_back();
        for (const int dq_gid : dq_gids)
            group.push_back(FHULM_DQ_PIN_ENTRY{dqs_gid, dq_gid, mode});
    }
}

// The checks reach their group through here, with the DQS atom id as key. A missing or empty group
// is an internal error, which is why callers use front() at once. The reference points into the
// map and is good only as long as the group stays there.
const FHULM_DQ_GROUP& FHULM_DQ_PLACEMENT_OP::get_group(int dqs_id) const
{
    const FHULM_DQ_GROUP* group = m_dq_group_map.find(static_cast<std::uint32_t>(dqs_id));
    if (group == nullptr || group->empty())
        FHULM_INTERNAL_ERROR("m_dq_group_map.find(dqs_atom_id) != NULL");
    return *group;
}

// Follows the pad to its input buffer and from the buffer's data output to the flip-flops it
// feeds, and returns the first whose clock matches the asked edge. A DDIO input shows up as two
// registers on the same data, one on the plain clock and one on the inverted clock. Null covers a
// pin without an input buffer as well as one without such a register.
CDB_ATOM_NODE* FHULM_DQ_PLACEMENT_OP::get_ddio_input_register(int atom_id, bool negative_edge) const
{
    const CDB_ATOM_NODE* io_pad = get_io_pad(atom_id);
    const CUT_ATOM_IO* cut_atom_io = FITCC_ENV::get_env()->get_cut_atom_io();
    const CDB_ATOM_NODE* ibuf = cut_atom_io != nullptr ? cut_atom_io->get_input_buffer(io_pad) : nullptr;
    if (ibuf == nullptr)
        return nullptr;
    const CDB_ATOM_OTERM* data_out = ibuf->get_output_term_by_type(IBUF_DATA_OUT);
    if (data_out == nullptr)
        return nullptr;
    for (const CDB_ATOM_ITERM* ff_data_in : data_out->get_fanouts())
    {
        CDB_ATOM_NODE* reg = ff_data_in->get_my_node();
        if (reg->get_atom_type() != CDB_ATOM_HULM_FF_ENUM)
            continue;
        const CDB_ATOM_ITERM* ddio_register_clk = reg->get_input_term_by_type(REGISTER_CLOCK);
        // An inverted clock input marks the negative-edge register. Asking with negative_edge set
        // to true passes over a register with a plain clock, and the other way round.
        if (ddio_register_clk == nullptr || ddio_register_clk->is_inverted() != negative_edge)
            continue;
        // The buffer has to reach the register at its data input. This stands after the edge test,
        // so it is applied only to the register that is about to be returned.
        if (!ff_data_in->is_used_as(REGISTER_DATA_IN))
            FHULM_INTERNAL_ERROR("ff_data_in->is_used_as(DB_DATA_IN)");
        return reg;
    }
    return nullptr;
}

// Uses the first assignment found. BIG_ILLEGAL_TSM_DELAY stands for a missing frequency and also
// for one that does not convert, so callers need to test for one value only.
int FHULM_DQ_PLACEMENT_OP::get_dqs_frequency_period(int atom_id) const
{
    const CDB_ATOM_NODE* atom = current_design()->get_cdb_atom_node(atom_id);
    if (atom == nullptr)
        FHULM_INTERNAL_ERROR("atom_node != NULL");
    std::vector<CUT_ACF_TIME_ASSIGNMENT_PAIR> pairs;
    CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DQS_FREQUENCY_ASSIGNMENT, true, {}, atom->get_preferred_oterm(),
                                                 &pairs);
    return pairs.empty() ? BIG_ILLEGAL_TSM_DELAY : pairs.front().second.convert_to_tsm_delay();
}

bool FHULM_DQ_PLACEMENT_OP::check_duplicate_dq_group_assignments(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    bool result = true;
    const FHULM_DQ_GROUP& own = get_group(dqs_id);
    for (auto entry_it = own.begin(); entry_it != own.end(); ++entry_it)
    {
        const FHULM_DQ_PIN_ENTRY& entry = *entry_it;
        // A pin that its group holds twice (its DQS pin assigns it with two values) is still in
        // one group: it is looked at once, and reported only when other groups hold it too.
        if (std::any_of(own.begin(), entry_it,
                        [&entry](const FHULM_DQ_PIN_ENTRY& earlier) { return earlier.dq == entry.dq; }))
            continue;
        // The entry, then the pin's entries of every other group in table order; the pin is
        // reported at the first group that holds it.
        std::vector<const FHULM_DQ_PIN_ENTRY*> holders{&entry};
        bool own_passed = false;
        bool held_before = false;
        // With groups in the order A, B, C and a pin held by B and C, the call for B meets C after
        // its own key and reports the pin. The call for C meets B before its own key, sets
        // held_before and stays silent.
        m_dq_group_map.for_each([&](const std::uint32_t& key, const FHULM_DQ_GROUP& group) {
            if (key == static_cast<std::uint32_t>(dqs_id))
            {
                own_passed = true;
                return;
            }
            for (const FHULM_DQ_PIN_ENTRY& other : group)
            {
                if (other.dq != entry.dq)
                    continue;
                held_before = held_before || !own_passed;
                holders.push_back(&other);
            }
        });
        // holders starts with the entry itself, so a size of one means that no other group has the
        // pin.
        if (holders.size() < 2 || held_before)
            continue;
        result = false;
        const std::string dq_name = pin_name(get_io_pad(entry.dq));
        MSG_POST* top = FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_ERROR(dq_name);
        for (const FHULM_DQ_PIN_ENTRY* holder : holders)
            add_sub_msg(msgr, top, FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_INFO(dq_name, pin_name(get_io_pad(holder->dqs))));
        add_top_msg(msgr, top);
    }
    return result;
}

// Collects the offending entries before any message is built, because the top message states how
// many there are.
bool FHULM_DQ_PLACEMENT_OP::check_supported_dq_group_values(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    std::vector<const FHULM_DQ_PIN_ENTRY*> invalid;
    for (const FHULM_DQ_PIN_ENTRY& entry : get_group(dqs_id))
        if (entry.group_value != 9 && entry.group_value != 18 && entry.group_value != 36)
            invalid.push_back(&entry);
    if (invalid.empty())
        return true;
    FITCC_DESIGN* design = current_design();
    const CDB_ATOM_NODE* dqs_atom = design->get_cdb_atom_node(invalid.front()->dqs);
    MSG_POST* top = FHULM_SUPPORTED_DQ_GROUP_ERROR(pin_name(dqs_atom), static_cast<int>(invalid.size()));
    for (const FHULM_DQ_PIN_ENTRY* entry : invalid)
    {
        const CDB_ATOM_NODE* dq_atom = design->get_cdb_atom_node(entry->dq);
        // Each offending pin gets a message of its own with the three supported values under it.
        // Its values go in before it is handed to top, since top owns it from then on.
        MSG_POST* value_msg = FHULM_SUPPORTED_DQ_GROUP_VALUE_ERROR(pin_name(dq_atom), entry->group_value);
        for (const int supported : {9, 18, 36})
            add_sub_msg(msgr, value_msg, FHULM_SUPPORTED_DQ_GROUP_VALUE_INFO(supported));
        add_sub_msg(msgr, top, value_msg, dq_atom);
    }
    add_top_msg(msgr, top, dqs_atom);
    return false;
}

// For the pins of a group, a pad without this setting has been refused in check_group_pad_settings
// unless the standard checks are switched off, so a failed read is treated as an internal error
// here.
int FHULM_DQ_PLACEMENT_OP::get_io_standard(int atom_id) const
{
    const CDB_ATOM_NODE* io_pad = get_io_pad(atom_id);
    int standard = 0;
    if (!cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_IO_STANDARD, &standard))
        FHULM_INTERNAL_ERROR("cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_IO_STANDARD, &autil)");
    return standard;
}

// The DQS pin's standard is the yardstick. With the DQS pin on 30, DQ pins on 30 or 31 pass and
// one on 28 fails the group. The message then lists all pins of the group with their standards,
// including those that agree.
bool FHULM_DQ_PLACEMENT_OP::check_common_io_standard(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const int dqs = group.front().dqs;
    const int standard = get_io_standard(dqs);
    const int partner = io_standard_partner(standard);
    bool result = true;
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        const int dq_standard = get_io_standard(entry.dq);
        if (dq_standard != standard && dq_standard != partner)
            result = false;
    }
    if (result)
        return true;
    MSG_POST* top = FHULM_DQ_PLACEMENT_PIN_IO_STANADRD_ERROR();
    const CDB_ATOM_NODE* dqs_pad = get_io_pad(dqs);
    add_sub_msg(msgr, top, FHULM_DQ_PLACEMENT_PIN_IO_STANADRD(pin_name(dqs_pad), fhulm_io_standard_text(standard)),
                dqs_pad);
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        const CDB_ATOM_NODE* dq_pad = get_io_pad(entry.dq);
        add_sub_msg(msgr, top,
                    FHULM_DQ_PLACEMENT_PIN_IO_STANADRD(pin_name(dq_pad), fhulm_io_standard_text(get_io_standard(entry.dq))),
                    dq_pad);
    }
    add_top_msg(msgr, top);
    return false;
}

bool FHULM_DQ_PLACEMENT_OP::check_bus_width(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const int value = group.front().group_value;
    // The limit is a little above the nominal value: a group with value 9 passes with ten DQ pins
    // and fails with eleven. The entries counted are DQ pins, and the first entry's value stands
    // for the group, since mixed values are reported by check_common_dq_group_value.
    const int limit = value == 9 ? 10 : value == 18 ? 20 : value == 36 ? 40 : -1;
    const int n = static_cast<int>(group.size());
    // An unsupported value has no limit here, because check_supported_dq_group_values already
    // reports it.
    if (limit < 0 || n <= limit)
        return true;
    FITCC_DESIGN* design = current_design();
    const CDB_ATOM_NODE* dqs_atom = design->get_cdb_atom_node(group.front().dqs);
    MSG_POST* top = FHULM_DQ_PIN_BUS_WIDTH_ERROR(dqs_atom->get_string_hpath(), value, n);
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        const CDB_ATOM_NODE* dq_atom = design->get_cdb_atom_node(entry.dq);
        add_sub_msg(msgr, top, FHULM_DQ_PIN_BUS_WIDTH_INFO(dq_atom->get_string_hpath()), dq_atom);
    }
    add_top_msg(msgr, top, dqs_atom);
    return false;
}

// Holds the entries to the value of the first one. A group with 9, 9 and 18 fails, and all three
// pins are listed with their values so that the odd one can be seen.
bool FHULM_DQ_PLACEMENT_OP::check_common_dq_group_value(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const int value = group.front().group_value;
    if (std::all_of(group.begin(), group.end(),
                    [value](const FHULM_DQ_PIN_ENTRY& entry) { return entry.group_value == value; }))
        return true;
    FITCC_DESIGN* design = current_design();
    const CDB_ATOM_NODE* dqs_atom = design->get_cdb_atom_node(group.front().dqs);
    MSG_POST* top = FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_ERROR(pin_name(dqs_atom));
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
        add_sub_msg(msgr, top,
                    FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_INFO(pin_name(design->get_cdb_atom_node(entry.dq)),
                                                                entry.group_value));
    add_top_msg(msgr, top, dqs_atom);
    return false;
}

// The number from the timing model is read as a frequency in MHz and returned as the matching
// period, so a smaller result means a faster location: 200 comes back as 5000 ps. Callers compare
// it with the period from get_dqs_frequency_period.
int FHULM_DQ_PLACEMENT_OP::get_io_delay(int io_standard, int current_strength, bool shared_clock, int gid) const
{
    const DTM_NODE_ENUM strength =
        DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(current_strength));
    // A shared clock has a path of its own, and the pad is then not looked at. Otherwise the pad's
    // side decides: 47 for side 1 or 2, and 46 for the rest, which includes a gid without a pad.
    int path = 207;
    if (!shared_clock)
    {
        const DEV_PAD* pad = current_pad_info()->get_pad_by_global_id(gid);
        path = pad_bool_is_set(pad, PAD_BOOL_SIDE_1) || pad_bool_is_set(pad, PAD_BOOL_SIDE_2) ? 47 : 46;
    }
    const int delay = dtm_root()->get_node_delay(static_cast<DEV_IO_STANDARD_ENUM>(io_standard), strength, dtm_node(8),
                                                 dtm_node(path), dtm_node(208), dtm_node(0), dtm_node(0), dtm_node(0),
                                                 dtm_node(0), dtm_node(0), dtm_node(0), dtm_node(0));
    // The marker for "no value" is returned before the conversion, because read as a frequency it
    // would lose its meaning and callers could no longer recognise it.
    if (delay == DTM_ILLEGAL_DELAY)
        return delay;
    return BIG_TIME(std::to_string(static_cast<unsigned>(delay)).c_str(), BIG_TIME::TU_MHZ, true).convert_to_tsm_delay();
}

// The model's delay for one setting of the clock delay chain. The choice of a setting, the allowed
// range and the message texts all take their numbers from here, so they agree with each other.
int FHULM_DQ_PLACEMENT_OP::get_setting_delay(int setting) const
{
    return dtm_root()->get_node_delay(static_cast<DTM_ENUM>(103), static_cast<DTM_ENUM>(setting), dtm_node(111),
                                      dtm_node(0), dtm_node(0), dtm_node(0), dtm_node(0), dtm_node(0), dtm_node(0),
                                      dtm_node(0), dtm_node(0), dtm_node(0));
}

// Tries the settings from lowest to highest, keeps the one whose delay lies nearest to the target
// and writes it to the pad together with the user flag. It does not judge the distance, so the
// caller has to test the range first.
void FHULM_DQ_PLACEMENT_OP::choose_dqs_delay_setting(CDB_ATOM_NODE* atom_node, int target_delay) const
{
    const DEV_BASIC_INFO* basic = current_device()->get_basic_info();
    const int lowest = basic->get_int_data(LOWEST_PCI_CLOCK_DELAY_SETTING);
    const int highest = basic->get_int_data(HIGHEST_PCI_CLOCK_DELAY_SETTING);
    int best_delay_setting = lowest;
    // The subtraction is made in long long, so two int values far apart cannot overflow it.
    long long best_distance = std::llabs(static_cast<long long>(get_setting_delay(lowest)) - target_delay);
    for (int setting = lowest; setting <= highest; ++setting)
    {
        const long long distance = std::llabs(static_cast<long long>(get_setting_delay(setting)) - target_delay);
        // The comparison is strict, so a tie keeps the lower setting. With delays of 0, 100 and
        // 200 for settings 0, 1 and 2 and a target of 150, settings 1 and 2 are both 50 away and 1
        // is chosen.
        if (distance < best_distance)
        {
            best_distance = distance;
            best_delay_setting = setting;
        }
    }
    // check_dqs_delay and get_dual_purpose_clock_pins read this flag later, so writing the chain
    // value without it would leave the setting unseen by them.
    if (!cga_current_interface()->set_bool_data(atom_node, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true))
        FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(atom_node, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true)");
    if (!cga_current_interface()->set_uint_data(atom_node, CGA_UINT_PCI_CLOCK_DELAY_CHAIN,
                                                static_cast<unsigned>(best_delay_setting)))
        FHULM_INTERNAL_ERROR("cga_current_interface()->set_uint_data(atom_node, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, "
                             "best_delay_setting)");
}

// Turns a DQS delay assignment into a chain setting and reports two problems: a delay outside the
// range of the chain, and a pad whose chain was already set by the user to another value. It
// writes to the pad although it is a const check, so its place in the order of calls matters.
bool FHULM_DQ_PLACEMENT_OP::check_dqs_delay(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const DEV_BASIC_INFO* basic = current_device()->get_basic_info();
    // The range is taken from the two end settings alone, which relies on the settings between
    // them having delays between the two ends.
    const int dmin = get_setting_delay(basic->get_int_data(LOWEST_PCI_CLOCK_DELAY_SETTING));
    const int dmax = get_setting_delay(basic->get_int_data(HIGHEST_PCI_CLOCK_DELAY_SETTING));

    CDB_ATOM_NODE* io_pad = get_io_pad(get_group(dqs_id).front().dqs);
    bool user_pci_clock_delay_chain = true;
    unsigned pci_clock_delay_chain = 0;
    // Both old settings are read before choose_dqs_delay_setting can overwrite them. Read later,
    // the pad would look set by the user and the two chain values would agree in each case.
    if (!cga_current_interface()->get_bool_data(io_pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN,
                                                &user_pci_clock_delay_chain))
        FHULM_INTERNAL_ERROR("cga_current_interface()->get_bool_data(io_pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, "
                             "&user_pci_clock_delay_chain)");
    if (!cga_current_interface()->get_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &pci_clock_delay_chain))
        FHULM_INTERNAL_ERROR("cga_current_interface()->get_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, "
                             "&pci_clock_delay_chain)");

    std::vector<CUT_ACF_TIME_ASSIGNMENT_PAIR> pairs;
    CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DQS_DELAY_ASSIGNMENT, true, {}, io_pad->get_preferred_oterm(), &pairs);
    // Without a delay assignment the pin passes and its chain setting stays as it was.
    if (pairs.empty())
        return true;
    const BIG_TIME& assigned = pairs.front().second;
    const int m = assigned.convert_to_tsm_delay();
    // A delay that does not convert is out of range whatever the model answers.
    const bool in_range = m != BIG_ILLEGAL_TSM_DELAY && dmin <= m && m <= dmax;
    // An assignment out of range leaves the pad untouched, so the chain value read back below is
    // then the old one.
    if (in_range)
        choose_dqs_delay_setting(io_pad, m);

    unsigned new_pci_clock_delay_chain = 0;
    if (!cga_current_interface()->get_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &new_pci_clock_delay_chain))
        FHULM_INTERNAL_ERROR("cga_current_interface()->get_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, "
                             "&new_pci_clock_delay_chain)");
    // A pad without a user setting passes once the delay is in range. One with a user setting
    // passes only if the chosen setting equals it: an earlier 3 against a chosen 5 is a conflict.
    // When the check runs again after placement, the pad holds the setting chosen before, so the
    // same choice compares equal and is not reported.
    if (in_range && (!user_pci_clock_delay_chain || new_pci_clock_delay_chain == pci_clock_delay_chain))
        return true;

    const std::string m_text = assigned.to_string(BIG_TIME::TU_PS);
    // A pad with a user setting and a delay out of range gets both messages. The old chain value
    // is shown as a time, so the user can compare it with the assigned delay.
    if (user_pci_clock_delay_chain)
    {
        MSG_POST* top = FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_ERROR(pin_name(io_pad));
        add_sub_msg(msgr, top, FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DQS_DELAY_INFO(m_text));
        add_sub_msg(msgr, top,
                    FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DELAY_SETTING_INFO(
                        delay_text(get_setting_delay(static_cast<int>(pci_clock_delay_chain)))));
        add_top_msg(msgr, top, io_pad);
    }
    if (!in_range)
    {
        MSG_POST* top = FHULM_DQS_DELAY_OUT_OF_RANGE_ERROR(m_text, pin_name(io_pad));
        add_sub_msg(msgr, top, FHULM_DQS_DELAY_MIN_SETTING_INFO(delay_text(dmin)));
        add_sub_msg(msgr, top, FHULM_DQS_DELAY_MAX_SETTING_INFO(delay_text(dmax)));
        add_top_msg(msgr, top, io_pad);
    }
    return false;
}

bool FHULM_DQ_PLACEMENT_OP::check_dqs_frequency_assigned(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const int dqs = get_group(dqs_id).front().dqs;
    // A frequency whose time does not convert is as good as none.
    if (get_dqs_frequency_period(dqs) != BIG_ILLEGAL_TSM_DELAY)
        return true;
    const CDB_ATOM_NODE* dqs_atom = current_design()->get_cdb_atom_node(dqs);
    add_top_msg(msgr, FHULM_DQS_PIN_MUST_HAVE_DQS_FREQUENCY_ERROR(pin_name(dqs_atom)), dqs_atom);
    return false;
}

namespace
{
// The reference pin of the DDIO input checks: the first whose pin has a positive-edge register,
// unless a pin with only a negative-edge register comes first.
const FHULM_DQ_PIN_ENTRY* find_ddio_input_reference(const FHULM_DQ_PLACEMENT_OP& op, const FHULM_DQ_GROUP& group)
{
    // A pin with neither register is passed over. If pin 1 has none and pin 2 has both, pin 2 is
    // the reference. A null result makes both DDIO input checks pass without looking at the group.
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        if (op.get_ddio_input_register(entry.dq, false) != nullptr)
            return &entry;
        if (op.get_ddio_input_register(entry.dq, true) != nullptr)
            return nullptr;
    }
    return nullptr;
}

// Every DDIO input register of the group, positive edge first per pin, under `top`.
template <class MAKE_INFO>
void add_ddio_input_register_infos(const FHULM_DQ_PLACEMENT_OP& op, const FHULM_DQ_GROUP& group, FITCC_MSGR* msgr,
                                   MSG_POST* top, MAKE_INFO make_info)
{
    // make_info supplies the text, so the clock check and the fan-out check share this walk and
    // list the registers in the same order.
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
        for (const bool negative_edge : {false, true})
            if (const CDB_ATOM_NODE* reg = op.get_ddio_input_register(entry.dq, negative_edge))
                add_sub_msg(msgr, top, make_info(reg), reg);
}
}  // namespace

// Compares clock sources as pointers; the inversion serves only to tell a pin's two registers
// apart. The reference pin's two registers have to share a source, and the registers of the other
// pins are held to it. A reference with a positive-edge register alone gives nothing to compare,
// so the group passes.
bool FHULM_DQ_PLACEMENT_OP::check_ddio_input_common_clock(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const FHULM_DQ_PIN_ENTRY* reference = find_ddio_input_reference(*this, group);
    const CDB_ATOM_NODE* reference_neg = reference != nullptr ? get_ddio_input_register(reference->dq, true) : nullptr;
    if (reference_neg == nullptr)
        return true;
    const CDB_ATOM_OTERM* clock_pos = clock_source(get_ddio_input_register(reference->dq, false), REGISTER_CLOCK);
    const CDB_ATOM_OTERM* clock_neg = clock_source(reference_neg, REGISTER_CLOCK);
    bool result = clock_pos == clock_neg;
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        const CDB_ATOM_NODE* reg_pos = get_ddio_input_register(entry.dq, false);
        const CDB_ATOM_NODE* reg_neg = get_ddio_input_register(entry.dq, true);
        if (reg_pos != nullptr && clock_source(reg_pos, REGISTER_CLOCK) != clock_pos)
            result = false;
        if (reg_neg != nullptr && clock_source(reg_neg, REGISTER_CLOCK) != clock_neg)
            result = false;
    }
    if (result)
        return true;
    MSG_POST* top = FHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_WARNING();
    add_ddio_input_register_infos(*this, group, msgr, top, [](const CDB_ATOM_NODE* reg) {
        return FHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_INFO(pin_name(reg), clock_name(reg));
    });
    add_top_msg(msgr, top);
    return false;
}

// The fan-out of the reference pin's positive-edge register is the expected count for both edges.
// If it is 1 and some other register feeds 2 inputs, the group fails and all its registers are
// listed with their counts.
bool FHULM_DQ_PLACEMENT_OP::check_ddio_input_fan_out(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const FHULM_DQ_PIN_ENTRY* reference = find_ddio_input_reference(*this, group);
    const CDB_ATOM_NODE* reference_neg = reference != nullptr ? get_ddio_input_register(reference->dq, true) : nullptr;
    if (reference_neg == nullptr)
        return true;
    const int fanouts = fanout_count(get_ddio_input_register(reference->dq, false));
    bool result = fanout_count(reference_neg) == fanouts;
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
        for (const bool negative_edge : {false, true})
        {
            const CDB_ATOM_NODE* reg = get_ddio_input_register(entry.dq, negative_edge);
            if (reg != nullptr && fanout_count(reg) != fanouts)
                result = false;
        }
    if (result)
        return true;
    MSG_POST* top = FHULM_DQ_PINS_FAN_OUT_COUNT_WARNING();
    add_ddio_input_register_infos(*this, group, msgr, top, [](const CDB_ATOM_NODE* reg) {
        return FHULM_DQ_PINS_FAN_OUT_COUNT_INFO(pin_name(reg), fanout_count(reg));
    });
    add_top_msg(msgr, top);
    return false;
}

// The first DQ pin whose DDIO output has a clock port sets the reference, and pins without one are
// skipped. A later clock without a source is not held against the group. The warning names no
// pins, unlike those of the input checks.
bool FHULM_DQ_PLACEMENT_OP::check_ddio_output_common_clock(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    bool have_reference = false;
    const CDB_ATOM_OTERM* reference_source = nullptr;
    bool result = true;
    for (const FHULM_DQ_PIN_ENTRY& entry : get_group(dqs_id))
    {
        const CDB_ATOM_NODE* ddio_out = CUT_ATOM_IO::get_ddio_out_from_pad(get_io_pad(entry.dq));
        const CDB_ATOM_ITERM* clock = ddio_out != nullptr ? ddio_out->get_input_term_by_type(DDIO_OUT_CLOCK) : nullptr;
        if (clock == nullptr)
            continue;
        const CDB_ATOM_OTERM* source = clock->get_source(TRAVERSE);
        if (!have_reference)
        {
            have_reference = true;
            reference_source = source;
            continue;
        }
        if (source != nullptr && source != reference_source)
            result = false;
    }
    if (!result)
        add_top_msg(msgr, FHULM_DDIO_OUTPUT_REGISTERS_COMMON_CLOCK_WARNING());
    return result;
}

// Turns a global pad id into a location constraint under the same source value that the placing
// methods use for DQ pins. It serves both for placing and for naming a location in a message.
FMAIN_LOCATION_CONSTRAINT FHULM_DQ_PLACEMENT_OP::make_gid_constraint(int global_id) const
{
    const DEV_DIE_INFO* die_info = current_device()->get_die_info();
    DEV_LOCATION location;
    // The sign is tested before the cast: -1 would otherwise be asked for as 4294967295. The tests
    // run from left to right, so location is filled only when all of them hold.
    if (die_info == nullptr || global_id < 0 || !die_info->get_location(static_cast<unsigned>(global_id), location))
        FHULM_INTERNAL_ERROR("die_info->is_global_id_enabled(global_id)");
    const FMAIN_LOCKED_CONSTRAINT locked(location.get_data(static_cast<DEV_LOCATION_ENUM>(13)),
                                         location.get_data(static_cast<DEV_LOCATION_ENUM>(14)),
                                         location.get_data(static_cast<DEV_LOCATION_ENUM>(15)));
    return FMAIN_LOCATION_CONSTRAINT(locked, FMAIN_CONSTRAINT_SOURCE(0x100000));
}

std::string FHULM_DQ_PLACEMENT_OP::get_gid_location_string(int gid) const
{
    return make_gid_constraint(gid).get_descriptive_location_string();
}

// Judges for each mode whether the device has enough groups of sufficient size, without regard to
// assigned locations. Design groups are matched from the largest down, each using up one device
// group. Design sizes 9 and 8 fit device sizes 10 and 9, while 9 and 9 do not fit 10 and 8.
bool FHULM_DQ_PLACEMENT_OP::check_device_supports_dq_groups(FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    auto largest_first = [](std::vector<FHULM_DQ_GROUP>& groups) {
        std::stable_sort(groups.begin(), groups.end(),
                         [](const FHULM_DQ_GROUP& a, const FHULM_DQ_GROUP& b) { return a.size() > b.size(); });
    };
    bool result = true;
    for (const int mode : {9, 18, 36})
    {
        std::vector<FHULM_DQ_GROUP> device_groups;
        for (const int dqs_gid : known_device_dqs_gids(mode))
        {
            FHULM_DQ_GROUP& device_group = device_groups.emplace_back();
            for (const int dq_gid : known_device_dq_gids(mode, dqs_gid))
                device_group.push_back(FHULM_DQ_PIN_ENTRY{dqs_gid, dq_gid, mode});
        }
        std::vector<FHULM_DQ_GROUP> all_design_groups;
        get_design_dq_groups(&all_design_groups);
        std::vector<FHULM_DQ_GROUP> design_groups;
        // The first entry's value decides the mode, so a group with an unsupported value is
        // counted in none of the three and is left to check_supported_dq_group_values.
        for (const FHULM_DQ_GROUP& group : all_design_groups)
            if (group.front().group_value == mode)
                design_groups.push_back(group);
        const int design_count = static_cast<int>(design_groups.size());
        const int device_count = static_cast<int>(device_groups.size());
        // Matching sorts and erases the working vectors, so these copies keep the full lists in
        // their first order for the message.
        const std::vector<FHULM_DQ_GROUP> design_in_table_order = design_groups;
        const std::vector<FHULM_DQ_GROUP> device_in_device_order = device_groups;

        std::vector<FHULM_DQ_GROUP> unmatched = design_groups;
        largest_first(device_groups);
        largest_first(unmatched);
        while (!unmatched.empty() && !device_groups.empty())
        {
            const std::size_t size = unmatched.front().size();
            // The device groups are sorted by falling size, so the first that fits is the largest
            // one left. If that one is too small, no other fits either and the matching ends.
            const auto found = std::find_if(device_groups.begin(), device_groups.end(),
                                            [size](const FHULM_DQ_GROUP& group) { return group.size() >= size; });
            if (found == device_groups.end())
                break;
            unmatched.erase(unmatched.begin());
            const int dqs_gid = found->front().dqs;
            // The DQS pad is used up, so the groups that start from it are dropped. An empty group
            // has no front() and is kept, which does no harm: a design group has at least one
            // entry, and an empty group cannot satisfy it.
            std::erase_if(device_groups, [dqs_gid](const FHULM_DQ_GROUP& group) {
                return !group.empty() && group.front().dqs == dqs_gid;
            });
        }
        if (unmatched.empty())
            continue;

        result = false;
        // Equal counts mean that the device has as many groups as the design but some are too
        // small, so the message speaks of pins. With unequal counts, such as three groups against
        // two, it states both numbers.
        MSG_POST* top = design_count == device_count
                            ? static_cast<MSG_POST*>(FHULM_NOT_ENOUGH_DQ_PINS_IN_DEVICE_FOR_DESIGN_ERROR(design_count, mode))
                            : FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR(design_count, mode, device_count);
        for (const FHULM_DQ_GROUP& group : design_in_table_order)
        {
            const CDB_ATOM_NODE* dqs_pad = get_io_pad(group.front().dqs);
            MSG_POST* dqs_msg = FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DESIGN_INFO(static_cast<int>(group.size()),
                                                                                         pin_name(dqs_pad));
            for (const FHULM_DQ_PIN_ENTRY& entry : group)
            {
                const CDB_ATOM_NODE* dq_pad = get_io_pad(entry.dq);
                add_sub_msg(msgr, dqs_msg, FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DESIGN_INFO(pin_name(dq_pad)), dq_pad);
            }
            add_sub_msg(msgr, top, dqs_msg, dqs_pad);
        }
        for (const FHULM_DQ_GROUP& group : device_in_device_order)
        {
            if (group.empty())
                continue;
            MSG_POST* dqs_msg = FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DEVICE_INFO(
                static_cast<int>(group.size()), get_gid_location_string(group.front().dqs));
            for (const FHULM_DQ_PIN_ENTRY& entry : group)
                add_sub_msg(msgr, dqs_msg, FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DEVICE_INFO(get_gid_location_string(entry.dq)));
            add_sub_msg(msgr, top, dqs_msg);
        }
        add_top_msg(msgr, top);
    }
    return result;
}


namespace
{
// The sources tell constraints apart by origin: the locations chosen here are added under the
// first, get_candidate_gids asks whether a location came from the second, and order_dq_groups
// ranks by constraints of the third.
constexpr unsigned DQ_CONSTRAINT_SOURCE = 0x100000;
constexpr unsigned USER_ASSIGNMENT_SOURCE = 0x2000;
constexpr unsigned PLACER_CONSTRAINT_SOURCE = 0x20000000;
constexpr ACF_VARIABLE_TYPE_ENUM DUAL_PURPOSE_CLOCK_PIN_DELAY_ASSIGNMENT = static_cast<ACF_VARIABLE_TYPE_ENUM>(866);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_SIDE_3 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(3);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_SIDE_4 = static_cast<DEV_PAD_BOOL_DATA_ENUM>(4);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_RUP = static_cast<DEV_PAD_BOOL_DATA_ENUM>(39);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_RDN = static_cast<DEV_PAD_BOOL_DATA_ENUM>(40);
constexpr DEV_PAD_BOOL_DATA_ENUM PAD_BOOL_DUAL_PURPOSE_CLOCK_PIN = static_cast<DEV_PAD_BOOL_DATA_ENUM>(55);
constexpr int OCT_SERIES_25_OHM_WITH_CALIBRATION = 21;
constexpr int OCT_SERIES_50_OHM_WITH_CALIBRATION = 22;
constexpr int PAD_TO_CORE_DELAY_CHAIN = 8;
// The standard and strength that rank the device groups: "SSTL-18 Class I" at "12mA".
constexpr int RANKING_IO_STANDARD = 30;
constexpr int RANKING_CURRENT_STRENGTH = 11;
// Upper ends of the survey in get_supported_io_settings, both included. They bound what is asked
// of the model: 122 standards with 17 strengths make 2074 pairs.
constexpr int HIGHEST_IO_STANDARD = 122;
constexpr int HIGHEST_CURRENT_STRENGTH = 17;

FITCC_PLACEMENT_DIRECTOR* placement_director()
{
    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    if (director == nullptr)
        FHULM_INTERNAL_ERROR("FITCC_PLACEMENT_DIRECTOR::get_director() != NULL");
    return director;
}

const DYGR_PLACE_INFO* current_place_info()
{
    const DEV_DIE_INFO* die_info = current_device()->get_die_info();
    const DYGR_DIE_INFO* dygr_die_info = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
    if (dygr_die_info == nullptr)
        FHULM_INTERNAL_ERROR("die_info->get_dygr_die_info() != NULL");
    return dygr_die_info->get_place_info();
}

// The element that holds the pad atom on the die.
DEV_ELEMENT_ENUM pad_element(const CDB_ATOM_NODE* io_pad)
{
    const FITCC_DEVICE* device = FITCC_ENV::get_env()->get_device();
    if (device == nullptr)
        FHULM_INTERNAL_ERROR("FITCC_ENV::get_env()->get_device() != NULL");
    return device->get_element_enum(io_pad->get_wysiwyg_type());
}

// The gid of an atom's exact location under the source of its current constraint; -2 when
// the constraint is not exact (-1 is an exact location that the die does not have).
constexpr int NOT_EXACT = -2;
int exact_location_gid(int atom_id, const CDB_ATOM_NODE* io_pad)
{
    const FMAIN_LOCATION_CONSTRAINT* constraint = placement_director()->get_location_constraint(atom_id);
    // The constraint is read under the source that it reports for itself, so an exact location
    // counts here whether it came from the user or from a placement step.
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint->get_locked_constraint(constraint->get_source());
    if (locked == nullptr || !locked->is_specified_exactly())
        return NOT_EXACT;
    return current_place_info()->get_global_id(pad_element(io_pad), locked->get_x(), locked->get_y(),
                                               locked->get_sub_location());
}

// A time in picoseconds as a frequency.
std::string frequency_text(int delay)
{
    // Periods are shown to the user as frequencies: 6000 ps comes out as 166.67 MHz.
    return BIG_TIME(std::to_string(static_cast<unsigned>(delay)).c_str(), BIG_TIME::TU_PS, true)
        .to_string(BIG_TIME::TU_MHZ, 2, true);
}

// Asks the model the same question as get_io_delay, with the path given by the caller and the
// result left unconverted. That is enough for the survey, which only wants to know whether a value
// exists.
int io_delay_lookup(const DTM_NODE* root, int io_standard, int current_strength, int path)
{
    const DTM_NODE_ENUM strength =
        DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(current_strength));
    return root->get_node_delay(static_cast<DEV_IO_STANDARD_ENUM>(io_standard), strength, dtm_node(8), dtm_node(path),
                                dtm_node(208), dtm_node(0), dtm_node(0), dtm_node(0), dtm_node(0), dtm_node(0),
                                dtm_node(0), dtm_node(0));
}

bool read_bool_setting(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM setting, bool initial, const char* failure)
{
    bool value = initial;
    // A failed read does not fall back to the initial value; it is an internal error with the
    // caller's text.
    if (!cga_current_interface()->get_bool_data(atom, setting, &value))
        FHULM_INTERNAL_ERROR(failure);
    return value;
}

// Moves the messenger's messages under the summary (a suppressed summary leaves them as they
// are), or queues the summary alone.
void summarize(FITCC_MSGR* msgr, MSG_POST* summary)
{
    if (summary == nullptr)
        return;
    if (msgr->is_empty())
        msgr->add_msg(summary);
    else
        msgr->combine_msgs(summary);
}

// The gravest kind of finding picks the summary, so an error hides the warning kinds. Null means
// that there is nothing to sum up. A message that is returned belongs to the caller, which has to
// queue or delete it.
MSG_POST* choose_summary(bool no_warnings, bool no_critical_warnings, bool error_free)
{
    if (!error_free)
        return FHULM_DQ_PLACEMENT_OP_ERROR();
    if (!no_critical_warnings)
        return FHULM_DQ_PLACEMENT_OP_CRITICAL_WARNING();
    if (!no_warnings)
        return FHULM_DQ_PLACEMENT_OP_WARNING();
    return nullptr;
}
}  // namespace

// Gives two separate answers: the vector receives the gids that the current constraint allows, and
// the result says whether the user made that constraint. A user location that the die lacks gives
// true and no gid; one set by a placement step gives false with gids. The gids are appended, so
// the vector should come in empty.
bool FHULM_DQ_PLACEMENT_OP::get_candidate_gids(int atom_id, std::vector<int>* gids) const
{
    const FMAIN_LOCATION_CONSTRAINT* constraint = placement_director()->get_location_constraint(atom_id);
    const FMAIN_CONSTRAINT_SOURCE source = constraint->get_source();
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint->get_locked_constraint(source);
    const CDB_ATOM_NODE* atom_node = current_design()->get_cdb_atom_node(atom_id);
    if (atom_node == nullptr || atom_node->get_atom_type() != CDB_ATOM_HULM_IO_PAD_ENUM)
        FHULM_INTERNAL_ERROR("get_atom_node(atom_id)->get_atom_type() == CDB_ATOM_HULM_IO_PAD_ENUM");
    const DEV_ELEMENT_ENUM element = pad_element(atom_node);
    const DYGR_PLACE_INFO* place_info = current_place_info();
    if (locked != nullptr && locked->is_specified_exactly())
    {
        const int gid = place_info->get_global_id(element, locked->get_x(), locked->get_y(), locked->get_sub_location());
        // An exact location that the die does not have adds nothing, and callers recognise it by
        // the empty vector.
        if (gid != DEV_ILLEGAL_GLOBAL_ID)
            gids->push_back(gid);
    }
    else if (FITCC_GRID_SPAN span{}; locked != nullptr && (locked->is_region() || locked->get_sub_location() == -1) &&
                                     fitcc_grid_span(*locked, place_info->get_nx(), place_info->get_ny(), span))
    {
        // A location without a sub-location is its column's region.
        for (int x = span.x_min; x <= span.x_max; ++x)
            for (int y = span.y_min; y <= span.y_max; ++y)
            {
                // The pair holds the first and the last gid at the coordinate, both included: 12
                // and 14 add 12, 13 and 14. An illegal first gid means that this kind of element
                // does not exist there.
                const std::pair<int, int> blocks = place_info->get_blocks_at_coordinate(element, x, y);
                if (blocks.first == DEV_ILLEGAL_GLOBAL_ID)
                    continue;
                for (int gid = blocks.first; gid <= blocks.second; ++gid)
                    gids->push_back(gid);
            }
    }
    return source.is_source(USER_ASSIGNMENT_SOURCE);
}

// With exactly one candidate location the stored strength is translated for that pad and the pin's
// standard. With none or several there is no single pad to translate for, so the stored value is
// returned.
int FHULM_DQ_PLACEMENT_OP::get_current_strength(int atom_id) const
{
    const CDB_ATOM_NODE* io_pad = get_io_pad(atom_id);
    int strength = 0;
    if (!cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_CURRENT_STRENGTH, &strength))
        FHULM_INTERNAL_ERROR("cga_current_interface()->get_enum_data(io_pad, CGA_ENUM_CURRENT_STRENGTH_ENUM, &autil)");
    std::vector<int> gids;
    get_candidate_gids(io_pad->get_id(), &gids);
    if (gids.size() == 1)
        strength = CUT_ATOM_IO::translate_current_strength_type(
            static_cast<DEV_IO_STANDARD_ENUM>(get_io_standard(atom_id)), static_cast<DEV_CURRENT_STRENGTH_ENUM>(strength),
            current_pad_info()->get_pad_by_global_id(gids.front()));
    return strength;
}

std::string FHULM_DQ_PLACEMENT_OP::get_location_string(int atom_id) const
{
    return placement_director()->get_location_constraint(atom_id)->get_descriptive_location_string();
}

// Lists the pads that can serve as dual-purpose clock pins, looking only at pins of DQ groups that
// lead to exactly one pad. That condition also makes the front() below valid. The vector has to be
// empty on entry.
void FHULM_DQ_PLACEMENT_OP::get_dual_purpose_clock_pin_gids(std::vector<int>* gids) const
{
    if (!gids->empty())
        FHULM_INTERNAL_ERROR("dual_purpose_clock_pin_gids->empty()");
    const DEV_PKG_INFO* pkg = current_pkg_info();
    const DEV_PAD_INFO* pad_info = current_pad_info();
    const int pin_count = pkg->get_number_of_pins();
    for (int pin = 0; pin < pin_count; ++pin)
    {
        if (!pin_bool_is_set(pkg, pin, PIN_BOOL_IN_DQ_GROUP) || pkg->get_list_of_pad_ids(pin).size() != 1)
            continue;
        const int pad_id = pkg->get_list_of_pad_ids(pin).front();
        const DEV_PAD* pad = pad_info->get_pad(pad_id);
        if (pad == nullptr || pad->get_id() != pad_id)
            FHULM_INTERNAL_ERROR("pad->get_id() == pad_id");
        if (!pad_bool_is_set(pad, PAD_BOOL_IS_BONDED))
            FHULM_INTERNAL_ERROR("((pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_BONDED)) && "
                                 "(pad->get_bool_data(DEV_PAD_BOOL_IS_BONDED)))");
        const int gid = pad->get_int_data(PAD_INT_GLOBAL_ID);
        if (!pad_bool_is_set(pad, PAD_BOOL_DUAL_PURPOSE_CLOCK_PIN) ||
            std::find(gids->begin(), gids->end(), gid) != gids->end())
            continue;
        fhulm_debug_print("     DUAL_PURPOSE_CLOCK_PIN: %s", pkg->get_pin_string_data(pin, PIN_STRING_NAME).c_str());
        gids->push_back(gid);
    }
    fhulm_debug_print("Available locations: %d", static_cast<int>(gids->size()));
}

// Runs the checks over all groups, with three more kinds after placement. The caller starts the
// three flags at true, and each result is and-ed in, so a flag once cleared stays cleared. Because
// the call stands to the right of &=, it is made even when the flag is already false, and one run
// reports the findings of all the checks.
void FHULM_DQ_PLACEMENT_OP::check_dq_groups(bool post_placement, bool* no_warnings, bool* no_critical_warnings,
                                            bool* error_free, FITCC_MSGR* msgr)
{
    require_msgr(msgr);
    std::vector<std::uint32_t> keys;
    m_dq_group_map.for_each([&](const std::uint32_t& key, const FHULM_DQ_GROUP&) { keys.push_back(key); });
    // initialize and post_placement_op return before this call when there are no groups, so an
    // empty map here means the order was broken.
    if (keys.empty())
        FHULM_INTERNAL_ERROR("!m_dq_group_map.is_empty()");
    // The device's DQ groups are read afresh once per pass; the I/O settings that its timing
    // model supports once per compile (get_supported_io_settings).
    m_known_device_dqs_gids.clear();
    m_known_device_dq_gids.clear();

    // Runs once for the whole design and before the loops over the groups, since it weighs the
    // groups against each other and not one by one.
    if (!m_disable_dq_group_placement_checks)
        *error_free &= check_device_supports_dq_groups(msgr);
    // A pin held by several groups is reported once, at the first of them.
    for (const std::uint32_t key : keys)
        *error_free &= check_duplicate_dq_group_assignments(static_cast<int>(key), msgr);
    for (const std::uint32_t key : keys)
    {
        const int dqs_id = static_cast<int>(key);
        *error_free &= check_supported_dq_group_values(dqs_id, msgr);
        if (!m_disable_dq_group_io_standard_checks)
            *error_free &= check_common_io_standard(dqs_id, msgr);
        *error_free &= check_bus_width(dqs_id, msgr);
        *error_free &= check_common_dq_group_value(dqs_id, msgr);
        *error_free &= check_dqs_delay(dqs_id, msgr);
        *error_free &= check_dqs_frequency_assigned(dqs_id, msgr);
        if (!m_disable_dq_group_placement_checks)
        {
            *error_free &= check_dqs_location(dqs_id, msgr);
            *error_free &= check_dq_locations(dqs_id, msgr);
        }
        *error_free &= check_rup_rdn_oct(dqs_id, msgr);
        if (!m_disable_dq_group_io_standard_checks)
            *error_free &= check_ddr_io_settings(dqs_id, msgr);
        // The remaining checks depend on chosen locations or registers and clear the warning flags
        // only, so none of them can turn error_free to false.
        if (!post_placement)
            continue;
        if (!m_disable_dq_group_io_standard_checks)
            *no_critical_warnings &= check_dqs_frequency_at_location(dqs_id, msgr);
        *no_warnings &= check_ddio_input_common_clock(dqs_id, msgr);
        *no_warnings &= check_ddio_input_fan_out(dqs_id, msgr);
        *no_warnings &= check_ddio_output_common_clock(dqs_id, msgr);
    }
}

// Requires that the DQS pin's location, if it has one, can be a DQS location of the device for the
// group's mode. A pin without a location and without a user assignment is left to the placement
// and passes. A user location that the device lacks has no candidates but still goes on to the
// error.
bool FHULM_DQ_PLACEMENT_OP::check_dqs_location(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const int value = group.front().group_value;
    const std::size_t n = group.size();
    const CDB_ATOM_NODE* io_pad = get_io_pad(group.front().dqs);
    std::vector<int> candidates;
    const bool user = get_candidate_gids(io_pad->get_id(), &candidates);
    if (candidates.empty() && !user)
        return true;
    // A user location the device does not have lists the legal ones as any other wrong one does:
    // "no legal DQS location" is said only when no DQS location of the device holds the group.
    const std::vector<int>& dqs_gids = known_device_dqs_gids(value);
    // One matching candidate is enough, so a region passes when it contains at least one DQS
    // location of the mode.
    if (std::any_of(candidates.begin(), candidates.end(), [&](int gid) {
            return std::find(dqs_gids.begin(), dqs_gids.end(), gid) != dqs_gids.end();
        }))
        return true;
    MSG_POST* top = FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR(get_location_string(io_pad->get_id()), pin_name(io_pad));
    bool listed = false;
    for (const int gid : dqs_gids)
    {
        // A location with too few DQ pads is not offered as a remedy: for a group of 10 pins, one
        // with 8 pads is left out of the list.
        if (known_device_dq_gids(value, gid).size() < n)
            continue;
        add_sub_msg(msgr, top, FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO(get_gid_location_string(gid)));
        listed = true;
    }
    if (!listed)
        add_sub_msg(msgr, top, FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_NO_INFO(static_cast<int>(n)));
    add_top_msg(msgr, top, io_pad);
    return false;
}

// Requires that each DQ pin the user placed can lie on a DQ pad that belongs to an acceptable DQS
// location. DQ pins are judged one by one, and the group fails if any of them has no such pad.
bool FHULM_DQ_PLACEMENT_OP::check_dq_locations(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const int value = group.front().group_value;
    const std::size_t n = group.size();
    std::vector<int> dqs_gids;
    // The result decides here, not the vector. Only a DQS location given by the user narrows the
    // DQ pins to its own pads; gids from another source are replaced by all DQS locations of the
    // mode.
    if (!get_candidate_gids(get_io_pad(group.front().dqs)->get_id(), &dqs_gids))
        dqs_gids = known_device_dqs_gids(value);
    // Has to be taken before the vector is refilled below, or an unknown DQS location would no
    // longer count as a failure.
    bool result = !dqs_gids.empty();
    // A DQS pin the user put where the device has no location fails the group (its own error
    // says so); its DQ pins are held to the DQ locations of every DQS location of the device.
    if (dqs_gids.empty())
        dqs_gids = known_device_dqs_gids(value);
    std::vector<int> dq_gids;
    for (const int gid : dqs_gids)
    {
        const std::vector<int>& legal = known_device_dq_gids(value, gid);
        // The lists of several DQS pads are joined without removing repeats, since the joined list
        // is only searched for membership.
        dq_gids.insert(dq_gids.end(), legal.begin(), legal.end());
    }

    std::vector<const CDB_ATOM_NODE*> offending;
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        const CDB_ATOM_NODE* io_pad = get_io_pad(entry.dq);
        std::vector<int> candidates;
        // A DQ pin that the user did not place is free for the placement to choose, so there is
        // nothing to judge.
        if (!get_candidate_gids(io_pad->get_id(), &candidates))
            continue;
        if (std::none_of(candidates.begin(), candidates.end(), [&](int gid) {
                return std::find(dq_gids.begin(), dq_gids.end(), gid) != dq_gids.end();
            }))
        {
            result = false;
            offending.push_back(io_pad);
        }
    }
    for (const CDB_ATOM_NODE* io_pad : offending)
    {
        MSG_POST* top = FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR(get_location_string(io_pad->get_id()), pin_name(io_pad));
        bool listed = false;
        for (const int gid : dqs_gids)
        {
            const std::vector<int>& legal = known_device_dq_gids(value, gid);
            // Only DQS locations that can hold the whole group contribute suggestions. If none
            // can, the message says so with the number of pins.
            if (legal.empty() || legal.size() < n)
                continue;
            for (const int dq_gid : legal)
                add_sub_msg(msgr, top, FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_INFO(get_gid_location_string(dq_gid)));
            listed = true;
        }
        if (!listed)
            add_sub_msg(msgr, top, FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_NO_INFO(static_cast<int>(n)));
        add_top_msg(msgr, top, io_pad);
    }
    return result;
}

namespace
{
// Whether the pin has a candidate location and every one lies on a pad of one of the two sides.
bool all_candidates_on_sides(const FHULM_DQ_PLACEMENT_OP& op, int atom_id, DEV_PAD_BOOL_DATA_ENUM side_a,
                             DEV_PAD_BOOL_DATA_ENUM side_b)
{
    std::vector<int> gids;
    op.get_candidate_gids(op.get_io_pad(atom_id)->get_id(), &gids);
    // Without this test a pin with no candidates would count as lying on both pairs, because
    // all_of over an empty range is true.
    if (gids.empty())
        return false;
    const DEV_PAD_INFO* pad_info = current_pad_info();
    return std::all_of(gids.begin(), gids.end(), [&](int gid) {
        const DEV_PAD* pad = pad_info->get_pad_by_global_id(gid);
        return pad_bool_is_set(pad, side_a) || pad_bool_is_set(pad, side_b);
    });
}
}  // namespace

// The answer follows the current constraint, so a pin that has no location yet is on neither pair.
// It can change once the placement has added constraints.
bool FHULM_DQ_PLACEMENT_OP::is_on_side_pair_3_4(int atom_id) const
{
    return all_candidates_on_sides(*this, atom_id, PAD_BOOL_SIDE_3, PAD_BOOL_SIDE_4);
}

bool FHULM_DQ_PLACEMENT_OP::is_on_side_pair_1_2(int atom_id) const
{
    return all_candidates_on_sides(*this, atom_id, PAD_BOOL_SIDE_1, PAD_BOOL_SIDE_2);
}

// The illegal gid and a gid without a pad also give true, so a caller cannot take true to mean
// that the pad carries one of the two marks.
bool FHULM_DQ_PLACEMENT_OP::is_rup_rdn_location(int gid) const
{
    if (gid == DEV_ILLEGAL_GLOBAL_ID)
        return true;
    const DEV_PAD* pad = current_pad_info()->get_pad_by_global_id(gid);
    return pad == nullptr || pad_bool_is_set(pad, PAD_BOOL_RUP) || pad_bool_is_set(pad, PAD_BOOL_RDN);
}

namespace
{
// The design's pins that have an output buffer, with it, in atom order.
std::vector<std::pair<const CDB_ATOM_NODE*, const CDB_ATOM_NODE*>> pins_with_output_buffers()
{
    // Goes over the design's pads and not over its buffers, so the pairs come in pad order and
    // each pad is listed at most once.
    FITCC_DESIGN* design = current_design();
    const CUT_ATOM_IO* cut_atom_io = FITCC_ENV::get_env()->get_cut_atom_io();
    if (cut_atom_io == nullptr)
        FHULM_INTERNAL_ERROR("FITCC_ENV::get_env()->get_cut_atom_io() != NULL");
    std::vector<std::pair<const CDB_ATOM_NODE*, const CDB_ATOM_NODE*>> pins;
    const int max_id = design->get_max_atom_id(false);
    for (int pin_id = 0; pin_id <= max_id; ++pin_id)
    {
        const CDB_ATOM_NODE* pin = design->get_cdb_atom_node(pin_id);
        if (pin == nullptr || pin->get_atom_type() != CDB_ATOM_HULM_IO_PAD_ENUM)
            continue;
        if (const CDB_ATOM_NODE* buffer_atom = cut_atom_io->get_output_buffer(pin))
            pins.emplace_back(pin, buffer_atom);
    }
    return pins;
}
}  // namespace

// Looks for an output buffer with one of the two calibrated series terminations whose pin lies on
// the same pair of sides as the given pin. A pin that is on neither pair gets false whatever the
// buffers hold. The given pin's own buffer is included in the search.
bool FHULM_DQ_PLACEMENT_OP::is_oct_used_on_same_side(int atom_id) const
{
    const bool on_3_4 = is_on_side_pair_3_4(atom_id);
    const bool on_1_2 = is_on_side_pair_1_2(atom_id);
    for (const auto& [pin, buffer_atom] : pins_with_output_buffers())
    {
        int oct_type = 0;
        if (!cga_current_interface()->get_enum_data(buffer_atom, CGA_ENUM_OCT_TYPE, &oct_type))
            FHULM_INTERNAL_ERROR("cga_current_interface()->get_enum_data(buffer_atom, CGA_ENUM_OCT_TYPE, &autil)");
        if (oct_type != OCT_SERIES_25_OHM_WITH_CALIBRATION && oct_type != OCT_SERIES_50_OHM_WITH_CALIBRATION)
            continue;
        if ((on_3_4 && is_on_side_pair_3_4(pin->get_id())) || (on_1_2 && is_on_side_pair_1_2(pin->get_id())))
            return true;
    }
    return false;
}

// Makes the same walk as is_oct_used_on_same_side ahead of time, so that a buffer without a
// termination setting is refused with its pin named before that method would stop at an internal
// error.
bool FHULM_DQ_PLACEMENT_OP::check_output_buffer_settings() const
{
    for (const auto& [pin, buffer_atom] : pins_with_output_buffers())
    {
        int oct_type = 0;
        if (!cga_current_interface()->get_enum_data(buffer_atom, CGA_ENUM_OCT_TYPE, &oct_type))
            return refuse_missing_setting(pin, "CGA_ENUM_OCT_TYPE", "output buffer");
    }
    return true;
}

// The two negative gids differ in meaning here: NOT_EXACT is a pin that is not fixed and gives
// false, while the illegal gid is a fixed pin and goes on to is_rup_rdn_location, which answers
// true for it.
bool FHULM_DQ_PLACEMENT_OP::is_fixed_to_rup_rdn_location(int atom_id) const
{
    const CDB_ATOM_NODE* io_pad = get_io_pad(atom_id);
    const int gid = exact_location_gid(io_pad->get_id(), io_pad);
    return gid != NOT_EXACT && is_rup_rdn_location(gid);
}

// The location is tested first, so terminations are read only for a fixed pin.
// check_group_pad_settings relies on this order when it leaves the output buffers unread.
bool FHULM_DQ_PLACEMENT_OP::is_locked_to_rup_rdn_with_oct(int atom_id) const
{
    return is_fixed_to_rup_rdn_location(atom_id) && is_oct_used_on_same_side(get_io_pad(atom_id)->get_id());
}

// Reports at most one pin per group, since the loop ends at the first one found. The DQS pin is at
// the front of the list, so it is the first to be looked at.
bool FHULM_DQ_PLACEMENT_OP::check_rup_rdn_oct(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    std::vector<int> pins{group.front().dqs};
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
        pins.push_back(entry.dq);
    // The DQ pins are looked at only when the DQS pin is not at fault.
    for (const int pin : pins)
    {
        const CDB_ATOM_NODE* io_pad = get_io_pad(pin);
        if (!is_locked_to_rup_rdn_with_oct(io_pad->get_id()))
            continue;
        add_top_msg(msgr, FHULM_DQS_PIN_RUP_RDN_PIN_OCT_ERROR(pin_name(io_pad), get_location_string(pin)), io_pad);
        return false;
    }
    return true;
}

// Reads the package once per mode and answers from the map afterwards. An empty list is remembered
// too. The reference points into the map that check_dq_groups clears, so it must not be kept from
// one pass to the next.
const std::vector<int>& FHULM_DQ_PLACEMENT_OP::known_device_dqs_gids(int mode) const
{
    const auto known = m_known_device_dqs_gids.find(mode);
    if (known != m_known_device_dqs_gids.end())
        return known->second;
    std::vector<int>& gids = m_known_device_dqs_gids[mode];
    get_device_dqs_gids(mode, &gids);
    return gids;
}

const std::vector<int>& FHULM_DQ_PLACEMENT_OP::known_device_dq_gids(int mode, int dqs_gid) const
{
    const std::pair<int, int> key(mode, dqs_gid);
    const auto known = m_known_device_dq_gids.find(key);
    if (known != m_known_device_dq_gids.end())
        return known->second;
    // get_device_dq_gids appends to what it is given and does not clear it, so it relies on the
    // new map entry being empty.
    std::vector<int>& gids = m_known_device_dq_gids[key];
    get_device_dq_gids(mode, dqs_gid, &gids);
    return gids;
}

// Lists the pairs of standard and strength for which the timing model has a value on at least one
// of the paths 46 and 47. The member answers later calls on this object, and the survey serves
// further objects on the same thread. Without the two, each call could cost up to 4148 lookups,
// two for each of 2074 pairs.
const std::vector<std::pair<int, int>>& FHULM_DQ_PLACEMENT_OP::get_supported_io_settings() const
{
    if (m_supported_io_settings_known)
        return m_supported_io_settings;
    const DTM_NODE* root = dtm_root();
    // The answer depends on the timing model alone, and a model's version changes with any
    // change below it, so one survey per thread serves every placement on the same model
    // (a new model has a version of its own, wherever it lies).
    struct SURVEY
    {
        const DTM_NODE* root = nullptr;
        std::uint64_t version = 0;
        std::vector<std::pair<int, int>> settings;
    };
    thread_local SURVEY survey;
    if (survey.root != root || survey.version != root->get_version())
    {
        survey.settings.clear();
        // Only values the model's translations and the user strings know are asked.
        for (int standard = 1; standard <= HIGHEST_IO_STANDARD; ++standard)
            for (int strength = 1; strength <= HIGHEST_CURRENT_STRENGTH; ++strength)
                if (io_delay_lookup(root, standard, strength, 47) != DTM_ILLEGAL_DELAY ||
                    io_delay_lookup(root, standard, strength, 46) != DTM_ILLEGAL_DELAY)
                    survey.settings.emplace_back(standard, strength);
        survey.root = root;
        survey.version = root->get_version();
    }
    // The object keeps its own copy, because the survey may be refilled for another model while
    // callers still hold the reference returned here.
    m_supported_io_settings = survey.settings;
    m_supported_io_settings_known = true;
    return m_supported_io_settings;
}

// Holds the standard and strength of each group pin against the list of what the timing model
// supports. Each offending pin gets a message with the whole list under it, and these are gathered
// under one error for the group. The DQ pins come first and the DQS pin last.
bool FHULM_DQ_PLACEMENT_OP::check_ddr_io_settings(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const std::vector<std::pair<int, int>>& supported = get_supported_io_settings();
    std::vector<int> pins;
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
        pins.push_back(entry.dq);
    pins.push_back(group.front().dqs);

    const CDB_ATOM_NODE* dqs_pad = get_io_pad(group.front().dqs);
    MSG_POST* top = nullptr;
    bool result = true;
    for (const int pin : pins)
    {
        const int standard = get_io_standard(pin);
        const int strength = get_current_strength(pin);
        // "Default", "Minimum Current" and "Maximum Current" take whatever the standard offers.
        const bool any_strength = strength >= 1 && strength <= 3;
        // If the list has standard 30 with strength 11 alone, a pin on 30 with strength 11 passes,
        // and so does one with strength 2, which accepts any entry of its standard. A pin on 30
        // with strength 5 fails.
        if (std::any_of(supported.begin(), supported.end(), [&](const std::pair<int, int>& setting) {
                return setting.first == standard && (any_strength || setting.second == strength);
            }))
            continue;
        const CDB_ATOM_NODE* io_pad = get_io_pad(pin);
        // result is still true at the first offending pin only, so the top message is made once
        // and not at all for a group that passes.
        if (result)
            top = FHULM_DQ_PLACEMENT_PIN_IO_DQ_GROUP_ERROR(dqs_pad->get_string_hpath());
        result = false;
        MSG_POST* pin_msg = FHULM_DQ_PLACEMENT_DDR_IO_SETTINGS_ERROR(
            fhulm_io_standard_text(standard), fhulm_current_strength_text(strength), io_pad->get_string_hpath());
        for (const std::pair<int, int>& setting : supported)
            add_sub_msg(msgr, pin_msg,
                        FHULM_DQ_PLACEMENT_SUPPORTED_IO_SETTING_INFO(fhulm_io_standard_text(setting.first),
                                                                     fhulm_current_strength_text(setting.second)));
        add_sub_msg(msgr, top, pin_msg, io_pad);
    }
    if (!result)
        add_top_msg(msgr, top, dqs_pad);
    return result;
}

// Asks whether the DQS frequency can be reached at one of the pin's candidate locations. Both
// sides are periods, so a location is good when its smallest period is not longer than the
// assigned one.
bool FHULM_DQ_PLACEMENT_OP::check_dqs_frequency_at_location(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const int dqs = group.front().dqs;
    const CDB_ATOM_NODE* io_pad = get_io_pad(dqs);
    std::vector<int> candidates;
    get_candidate_gids(io_pad->get_id(), &candidates);
    // Without a location there is nothing to judge.
    if (candidates.empty())
        return true;
    const int period = get_dqs_frequency_period(dqs);
    // Without a frequency there is no limit; the missing frequency is reported on its own.
    if (period == BIG_ILLEGAL_TSM_DELAY)
        return true;
    const int standard = get_io_standard(io_pad->get_id());
    const int strength = get_current_strength(io_pad->get_id());
    // Stays true only if each input DQ pin shares its clock across sides. A group without input DQ
    // pins therefore counts as shared, and the location then has no influence on the period.
    bool shared = true;
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        const CDB_ATOM_NODE* dq_pad = get_io_pad(entry.dq);
        if (dq_pad->is_input())
            shared &= shares_ddio_clock_across_sides(dq_pad->get_id());
    }
    int delay = DTM_ILLEGAL_DELAY;
    for (const int gid : candidates)
    {
        delay = get_io_delay(standard, strength, shared, gid);
        // A model limit of 200 MHz gives 5000 ps, which satisfies an assigned period of 6000 ps,
        // or about 166.67 MHz. One candidate that is fast enough settles the check.
        if (delay != DTM_ILLEGAL_DELAY && delay <= period)
            return true;
    }
    if (delay == DTM_ILLEGAL_DELAY)
    {
        // Without a value from the model there is no frequency to quote, so the settings check is
        // run for the messages it queues. Its result is not used, and the group fails here in
        // either case.
        check_ddr_io_settings(dqs_id, msgr);
        return false;
    }
    const std::string location = get_location_string(io_pad->get_id());
    MSG_POST* top = FHULM_DQ_PLACEMENT_DQS_PIN_FREQUENCY_WARNING(pin_name(io_pad), frequency_text(period), location);
    add_sub_msg(msgr, top, FHULM_DQ_PLACEMENT_MAX_DQS_GID_FREQUENCY(location, frequency_text(delay)));
    add_top_msg(msgr, top, io_pad);
    return false;
}

// Turns each dual-purpose clock pin delay assignment into a chain setting and checks it at once.
// It runs before the DQ checks in initialize, and check_dqs_delay depends on that: it compares a
// DQS delay with the user setting made here.
bool FHULM_DQ_PLACEMENT_OP::process_dual_purpose_clock_pin_assignments(FITCC_MSGR* msgr)
{
    require_msgr(msgr);
    FITCC_DESIGN* design = current_design();
    std::vector<CDB_ATOM_NODE*> io_atoms;
    const int max_id = design->get_max_atom_id(false);
    for (int atom_id = 0; atom_id <= max_id; ++atom_id)
    {
        CDB_ATOM_NODE* atom_node = design->get_cdb_atom_node(atom_id);
        if (atom_node != nullptr && is_io_pin_type(atom_node->get_atom_type()))
            io_atoms.push_back(atom_node);
    }
    bool result = true;
    for (CDB_ATOM_NODE* io_pad : io_atoms)
    {
        std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
        CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DUAL_PURPOSE_CLOCK_PIN_DELAY_ASSIGNMENT, true, {},
                                                     io_pad->get_preferred_oterm(), &pairs);
        if (pairs.empty())
            continue;
        const auto pci_clock_delay_chain = static_cast<unsigned>(pairs.front().second);
        // The flag and the value are written before the two checks, because
        // check_dual_purpose_clock_pin_delay reads both back from the pad.
        if (!cga_current_interface()->set_bool_data(io_pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true))
            FHULM_INTERNAL_ERROR("cga_current_interface()->set_bool_data(io_pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true)");
        if (!cga_current_interface()->set_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, pci_clock_delay_chain))
            FHULM_INTERNAL_ERROR("cga_current_interface()->set_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, "
                                 "pci_clock_delay_chain)");
        // Both calls are made for each pin whatever result holds, so one pin can be reported for
        // its delay and for its location.
        result &= check_dual_purpose_clock_pin_delay(io_pad->get_id(), msgr);
        result &= check_dqs_dual_purpose_clock_location(io_pad->get_id(), msgr);
    }
    return result;
}

bool FHULM_DQ_PLACEMENT_OP::check_dual_purpose_clock_pin_delay(int atom_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const CDB_ATOM_NODE* io_pad = get_io_pad(atom_id);
    const DEV_BASIC_INFO* basic = current_device()->get_basic_info();
    const int lowest = basic->get_int_data(LOWEST_PCI_CLOCK_DELAY_SETTING);
    const int highest = basic->get_int_data(HIGHEST_PCI_CLOCK_DELAY_SETTING);
    const bool user_pci_clock_delay_chain =
        read_bool_setting(io_pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true,
                          "cga_current_interface()->get_bool_data(io_pad, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, "
                          "&user_pci_clock_delay_chain)");
    unsigned pci_clock_delay_chain = 0;
    if (!cga_current_interface()->get_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, &pci_clock_delay_chain))
        FHULM_INTERNAL_ERROR("cga_current_interface()->get_uint_data(io_pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, "
                             "&pci_clock_delay_chain)");
    // The widening lets the unsigned value be compared with the int limits without a sign change.
    // An assignment of -1 is stored as 4294967295, lies above the highest setting and fails; the
    // message casts it back and shows -1.
    const long long setting = pci_clock_delay_chain;
    if (user_pci_clock_delay_chain && lowest <= setting && setting <= highest)
        return true;
    MSG_POST* top = FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR(pin_name(io_pad), static_cast<int>(pci_clock_delay_chain));
    add_sub_msg(msgr, top, FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MIN_INFO(lowest));
    add_sub_msg(msgr, top, FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MAX_INFO(highest));
    add_top_msg(msgr, top, io_pad);
    return false;
}

// Fails a pin only when the pad at its exact location states that it cannot be a dual-purpose
// clock pin. A pin without the assignment, one without an exact location and a pad that lacks the
// item all pass.
bool FHULM_DQ_PLACEMENT_OP::check_dqs_dual_purpose_clock_location(int atom_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const CDB_ATOM_NODE* io_pad = get_io_pad(atom_id);
    std::vector<CUT_ACF_ASSIGNMENT_PAIR> pairs;
    CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(DUAL_PURPOSE_CLOCK_PIN_DELAY_ASSIGNMENT, true, {},
                                                 io_pad->get_preferred_oterm(), &pairs);
    if (pairs.empty())
        return true;
    const int gid = exact_location_gid(atom_id, io_pad);
    // Covers both negative results, a constraint that is not exact and a location the die does not
    // have. Neither leads to a pad that could be examined.
    if (gid < 0)
        return true;
    const DEV_PAD* pad = current_pad_info()->get_pad_by_global_id(gid);
    if (pad == nullptr || !pad->is_valid_bool_enum(PAD_BOOL_DUAL_PURPOSE_CLOCK_PIN) ||
        pad->get_bool_data(PAD_BOOL_DUAL_PURPOSE_CLOCK_PIN))
        return true;
    MSG_POST* top = FHULM_DQS_PIN_DUAL_PURPOSE_CLOCK_PIN_ERROR(pin_name(io_pad), get_location_string(atom_id));
    std::vector<int> gids;
    get_dual_purpose_clock_pin_gids(&gids);
    // The legal locations are looked up only after the check has failed, since they serve the
    // message alone.
    for (const int legal : gids)
        add_sub_msg(msgr, top, FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO(get_gid_location_string(legal)));
    add_top_msg(msgr, top, io_pad);
    return false;
}

// Decides which group is placed first: those with more locked pins, then more floating pins, then
// a shorter DQS period, then more DQ pins. The order matters because each group takes locations
// that later ones can no longer use. The vector has to be empty on entry.
void FHULM_DQ_PLACEMENT_OP::order_dq_groups(std::vector<FHULM_DQ_GROUP>* dq_groups_vector) const
{
    if (!dq_groups_vector->empty())
        FHULM_INTERNAL_ERROR("dq_groups_vector->empty()");
    get_design_dq_groups(dq_groups_vector);
    struct RANKED
    {
        FHULM_DQ_GROUP group;
        int period;
        int locked;
        int floating;
    };
    const FITCC_DESIGN* design = current_design();
    const FMAIN_CONSTRAINT_SOURCE placer(PLACER_CONSTRAINT_SOURCE);
    std::vector<RANKED> ranked;
    // Groups that tie on every key keep the reverse of table order.
    for (auto it = dq_groups_vector->rbegin(); it != dq_groups_vector->rend(); ++it)
    {
        RANKED entry{*it, get_dqs_frequency_period(it->front().dqs), 0, 0};
        for (const FHULM_DQ_PIN_ENTRY& pin : entry.group)
        {
            const FMAIN_LOCKED_CONSTRAINT* locked =
                design->get_atom_location_constraint(pin.dq)->get_locked_constraint(placer);
            if (locked == nullptr)
                continue;
            // A constraint to one location locks the pin; a partial or region one lets it float.
            if (locked->is_specified_exactly())
                ++entry.locked;
            else
                ++entry.floating;
        }
        ranked.push_back(std::move(entry));
    }
    // The sorts run from the least to the most important key. Each is stable, so a later sort
    // keeps the earlier order among groups that tie, and replacing one with an unstable sort would
    // lose the keys before it.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RANKED& a, const RANKED& b) { return a.group.size() > b.group.size(); });
    // A group without a usable frequency has no period to be ranked by: it goes last.
    const auto period_key = [](const RANKED& r) {
        // The largest long long lies above any int period, so a group without a period sorts
        // behind all those that have one.
        return r.period == BIG_ILLEGAL_TSM_DELAY ? std::numeric_limits<long long>::max()
                                                  : static_cast<long long>(r.period);
    };
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](const RANKED& a, const RANKED& b) { return period_key(a) < period_key(b); });
    std::stable_sort(ranked.begin(), ranked.end(), [](const RANKED& a, const RANKED& b) {
        // A group with 2 locked pins goes before one with 1 locked and 5 floating. The floating
        // counts are compared only when the locked counts are equal.
        return a.locked != b.locked ? a.locked > b.locked : a.floating > b.floating;
    });
    dq_groups_vector->clear();
    for (RANKED& entry : ranked)
        dq_groups_vector->push_back(std::move(entry.group));
}

// Tries the device groups of the mode, fastest DQS location first, until the DQS pin and all DQ
// pins are accepted at one of them. A failed try is rolled back to the snapshot, so a false result
// leaves the director's constraints as they were. msgr may be null here, and the director then has
// nowhere to put its reasons.
bool FHULM_DQ_PLACEMENT_OP::place_dqs_group(int dqs_id, FITCC_MSGR* msgr)
{
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    const int value = group.front().group_value;
    const CDB_ATOM_NODE* dqs_io_pad = get_io_pad(dqs_id);
    const std::string dqs_name = pin_name(dqs_io_pad);

    std::vector<FHULM_DQ_GROUP> candidates;
    get_device_dq_groups(value, &candidates);
    // A device group without DQ locations holds no group.
    std::erase_if(candidates, [](const FHULM_DQ_GROUP& candidate) { return candidate.empty(); });
    // Moves the candidates that touch an RUP or RDN location to the front and keeps the order
    // within both parts. The sort by delay below is stable, so this order decides only between
    // candidates with equal delay.
    std::stable_partition(candidates.begin(), candidates.end(), [this](const FHULM_DQ_GROUP& candidate) {
        return is_rup_rdn_location(candidate.front().dqs) ||
               std::any_of(candidate.begin(), candidate.end(),
                           [this](const FHULM_DQ_PIN_ENTRY& entry) { return is_rup_rdn_location(entry.dq); });
    });
    // The pairs point into candidates, so that vector must not be changed from here until the last
    // try is over.
    std::vector<std::pair<int, const FHULM_DQ_GROUP*>> ranked;
    for (const FHULM_DQ_GROUP& candidate : candidates)
        ranked.emplace_back(
            get_io_delay(RANKING_IO_STANDARD, RANKING_CURRENT_STRENGTH, false, candidate.front().dqs), &candidate);
    // Compares the delay alone. It is a period, so the location that allows the highest frequency
    // comes first.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    FITCC_PLACEMENT_DIRECTOR* director = placement_director();
    const FMAIN_CONSTRAINT_SOURCE constraint_source(DQ_CONSTRAINT_SOURCE);
    // One snapshot serves all tries: each failed one is restored to it, and it is popped once on
    // either way out.
    const int snapshot = director->save_snapshot_onto_stack();
    FITCC_FAIL_REASON_ENUM fail_reason = FITCC_FAIL_REASON_NONE;
    for (const auto& [delay, candidate] : ranked)
    {
        const int dqs_gid = candidate->front().dqs;
        const FMAIN_LOCATION_CONSTRAINT location_constraint = make_gid_constraint(dqs_gid);
        const std::string location = location_constraint.get_descriptive_location_string();
        // The DQS pin is only asked about before the DQ pins are placed, which drops an unusable
        // location early. It is asked about again afterwards because the constraints added for the
        // DQ pins may have changed the answer. The constraint itself is added last, when a refusal
        // is an internal error.
        const bool accepted =
            director->may_add_location_constraint(dqs_io_pad->get_id(), &location_constraint, &constraint_source,
                                                  &fail_reason, msgr) &&
            place_dq_pins(dqs_id, dqs_gid, msgr) &&
            director->may_add_location_constraint(dqs_io_pad->get_id(), &location_constraint, &constraint_source,
                                                  &fail_reason, msgr);
        if (accepted)
        {
            fhulm_debug_print("SUCCESS   DQS pin: %s placed at Pin location: %s", dqs_name.c_str(), location.c_str());
            if (!director->add_location_constraint(dqs_io_pad->get_id(), &location_constraint, &constraint_source,
                                                   nullptr, msgr))
                FHULM_INTERNAL_ERROR("director->add_location_constraint(dqs_io_pad->get_id(), &location_constraint, "
                                     "&constraint_source, NULL, msgr)");
            // The snapshot is popped without a restore, so the constraints of this try stay in
            // force.
            director->pop_snapshot_from_stack(snapshot);
            return true;
        }
        fhulm_debug_print("FAILURE   DQS pin %s cannot be placed at pin location %s   REASON: %s", dqs_name.c_str(),
                          location.c_str(), fitcc_get_fail_reason_string(fail_reason));
        // Takes back the DQ pins that were placed before the try failed. Without this they would
        // block locations for the next candidate.
        director->restore_snapshot_from_stack(snapshot);
    }
    director->pop_snapshot_from_stack(snapshot);
    return false;
}

// Gives each DQ pin, in the order of the group, the first pad of the DQS location that the
// director accepts. An earlier pin is not moved to make room for a later one. On failure the
// constraints already added stay, and the caller has to restore its snapshot.
bool FHULM_DQ_PLACEMENT_OP::place_dq_pins(int dqs_id, int dqs_gid, FITCC_MSGR* msgr)
{
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    std::vector<int> dq_gids;
    get_device_dq_gids(group.front().group_value, dqs_gid, &dq_gids);
    // Fewer pads than pins cannot work, so nine pins against eight pads fail before any constraint
    // is added.
    if (dq_gids.size() < group.size())
        return false;
    FITCC_PLACEMENT_DIRECTOR* director = placement_director();
    const FMAIN_CONSTRAINT_SOURCE constraint_source(DQ_CONSTRAINT_SOURCE);
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        const CDB_ATOM_NODE* dq_io_pad = get_io_pad(entry.dq);
        const std::string dq_name = pin_name(dq_io_pad);
        bool placed = false;
        for (const int dq_gid : dq_gids)
        {
            const FMAIN_LOCATION_CONSTRAINT location_constraint = make_gid_constraint(dq_gid);
            const std::string location = location_constraint.get_descriptive_location_string();
            FITCC_FAIL_REASON_ENUM fail_reason_enum = FITCC_FAIL_REASON_NONE;
            // Taken pads are not removed from dq_gids, so it is this question that keeps a second
            // pin off a pad already given away. A refusal moves on to the next pad.
            if (!director->may_add_location_constraint(dq_io_pad->get_id(), &location_constraint, &constraint_source,
                                                       &fail_reason_enum, msgr))
            {
                fhulm_debug_print("FAILURE   DQ pin %s cannot be placed at pin location %s   REASON: %s",
                                  dq_name.c_str(), location.c_str(), fitcc_get_fail_reason_string(fail_reason_enum));
                continue;
            }
            fhulm_debug_print("SUCCESS   DQ pin: %s placed at Pin location: %s", dq_name.c_str(), location.c_str());
            if (!director->add_location_constraint(dq_io_pad->get_id(), &location_constraint, &constraint_source,
                                                   &fail_reason_enum, msgr))
                FHULM_INTERNAL_ERROR("director->add_location_constraint(dq_io_pad->get_id(), &location_constraint, "
                                     "&constraint_source, &fail_reason_enum, msgr)");
            m_placed_dq_gids.push_back(static_cast<std::uint32_t>(dq_gid));
            placed = true;
            break;
        }
        if (!placed)
            return false;
    }
    return true;
}

// Gives the user something to act on when a group failed and the director left no reason: each pin
// that the user placed is named with its location. The messages are those of the location checks,
// without a list of legal pads. The result tells whether any pin was named.
bool FHULM_DQ_PLACEMENT_OP::name_user_located_pins(int dqs_id, FITCC_MSGR* msgr) const
{
    require_msgr(msgr);
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    std::vector<std::pair<const CDB_ATOM_NODE*, bool>> pins{{get_io_pad(group.front().dqs), true}};
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
        pins.emplace_back(get_io_pad(entry.dq), false);
    bool named = false;
    for (const auto& [io_pad, is_dqs] : pins)
    {
        std::vector<int> candidates;
        if (!get_candidate_gids(io_pad->get_id(), &candidates))
            continue;
        const std::string location = get_location_string(io_pad->get_id());
        add_top_msg(msgr,
                    is_dqs ? static_cast<MSG_POST*>(FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR(location, pin_name(io_pad)))
                           : static_cast<MSG_POST*>(FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR(location, pin_name(io_pad))),
                    io_pad);
        named = true;
    }
    return named;
}

// Goes by the user flag on the pad and not by the assignment, so a pad marked by
// choose_dqs_delay_setting is included too. A pad that cannot answer is refused, and the result is
// false with the list possibly filled in part.
bool FHULM_DQ_PLACEMENT_OP::get_dual_purpose_clock_pins(std::vector<CDB_ATOM_NODE*>* pads) const
{
    FITCC_DESIGN* design = current_design();
    const int max_id = design->get_max_atom_id(false);
    for (int atom_id = 0; atom_id <= max_id; ++atom_id)
    {
        CDB_ATOM_NODE* atom_node = design->get_cdb_atom_node(atom_id);
        if (atom_node == nullptr || atom_node->get_atom_type() != CDB_ATOM_HULM_IO_PAD_ENUM)
            continue;
        bool user_delay_chain = false;
        if (!read_pad_setting(atom_node, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, "CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN",
                              user_delay_chain))
            return false;
        if (user_delay_chain)
            pads->push_back(atom_node);
    }
    return true;
}

// Gives each pad the first dual-purpose clock location that the director accepts. No snapshot is
// taken, so constraints added before a pad that fails remain. It runs after the DQ groups, which
// have had the first choice of locations.
bool FHULM_DQ_PLACEMENT_OP::place_dual_purpose_clock_pins(const std::vector<CDB_ATOM_NODE*>& pads,
                                                          FITCC_MSGR* msgr) const
{
    std::vector<int> gids;
    get_dual_purpose_clock_pin_gids(&gids);
    FITCC_PLACEMENT_DIRECTOR* director = placement_director();
    const FMAIN_CONSTRAINT_SOURCE constraint_source(DQ_CONSTRAINT_SOURCE);
    for (const CDB_ATOM_NODE* dual_purpose_clock_pin_delay_atom : pads)
    {
        const std::string name = pin_name(dual_purpose_clock_pin_delay_atom);
        bool placed = false;
        for (const int gid : gids)
        {
            const FMAIN_LOCATION_CONSTRAINT location_constraint = make_gid_constraint(gid);
            const std::string location = location_constraint.get_descriptive_location_string();
            FITCC_FAIL_REASON_ENUM fail_reason = FITCC_FAIL_REASON_NONE;
            // The list is the same for each pad, so the director's refusal is what passes over a
            // location that is already occupied.
            if (!director->may_add_location_constraint(dual_purpose_clock_pin_delay_atom->get_id(), &location_constraint,
                                                       &constraint_source, &fail_reason, msgr))
            {
                fhulm_debug_print("FAILURE   DUAL PURPOSE CLOCK PIN: %s placed at Pin location: %s", name.c_str(),
                                  location.c_str());
                continue;
            }
            fhulm_debug_print("SUCCESS   DUAL PURPOSE CLOCK PIN: %s placed at Pin location: %s", name.c_str(),
                              location.c_str());
            if (!director->add_location_constraint(dual_purpose_clock_pin_delay_atom->get_id(), &location_constraint,
                                                   &constraint_source, nullptr, msgr))
                FHULM_INTERNAL_ERROR("director->add_location_constraint(dual_purpose_clock_pin_delay_atom->get_id(), "
                                     "&location_constraint, &constraint_source, NULL, msgr)");
            placed = true;
            break;
        }
        if (!placed)
            return false;
    }
    return true;
}

// Tells whether the pin's positive-edge input register shares its clock with that of a DQ pin on
// the other side of the 3/4 division, in any group. The answer is false when the pin has no such
// register or its clock is unconnected or tied to VCC or ground. A pin without a location counts
// as not being on 3/4.
bool FHULM_DQ_PLACEMENT_OP::shares_ddio_clock_across_sides(int pad_id) const
{
    const bool on_3_4 = is_on_side_pair_3_4(pad_id);
    const CDB_ATOM_NODE* reg = get_ddio_input_register(pad_id, false);
    const CDB_ATOM_ITERM* clock = reg != nullptr ? reg->get_input_term_by_type(REGISTER_CLOCK) : nullptr;
    if (clock == nullptr || !clock->is_connected() || clock->is_vcc_or_gnd())
        return false;
    const CDB_ATOM_OTERM* source = clock->get_source();
    bool shared = false;
    m_dq_group_map.for_each([&](const std::uint32_t&, const FHULM_DQ_GROUP& group) {
        for (const FHULM_DQ_PIN_ENTRY& entry : group)
        {
            // The return leaves the callback for one group only, and for_each still visits the
            // rest. This test makes those visits end at once.
            if (shared)
                return;
            const CDB_ATOM_NODE* other = get_ddio_input_register(entry.dq, false);
            const CDB_ATOM_ITERM* other_clock = other != nullptr ? other->get_input_term_by_type(REGISTER_CLOCK) : nullptr;
            // The pin itself is also met in this walk, but it has the same side as itself and so
            // cannot set shared.
            if (other_clock != nullptr && other_clock->is_connected() && !other_clock->is_vcc_or_gnd() &&
                other_clock->get_source() == source && is_on_side_pair_3_4(entry.dq) != on_3_4)
                shared = true;
        }
    });
    return shared;
}

// Sets the first pad-to-core delay chain to zero for the group's input pins and connects their
// DDIO registers to it. This is done for all of them or for none, since the first loop finishes
// its tests before the second writes. False means a missing setting; a group that does not qualify
// gives true and is left alone.
bool FHULM_DQ_PLACEMENT_OP::set_pad_to_core_delay_chains(int dqs_id)
{
    const FHULM_DQ_GROUP& group = get_group(dqs_id);
    std::vector<CDB_ATOM_NODE*> input_pads;
    for (const FHULM_DQ_PIN_ENTRY& entry : group)
    {
        CDB_ATOM_NODE* io_pad = get_io_pad(entry.dq);
        if (io_pad->is_input())
            input_pads.push_back(io_pad);
    }
    for (const CDB_ATOM_NODE* io_pad : input_pads)
    {
        // One input pin off sides 3 and 4, or one that does not share its clock across sides, is
        // enough to leave the whole group unchanged.
        if (!is_on_side_pair_3_4(io_pad->get_id()) || !shares_ddio_clock_across_sides(io_pad->get_id()))
            return true;
        bool user_pad_to_core_delay_chain0 = true;
        bool user_pad_to_core_delay_chain1 = true;
        if (!read_pad_setting(io_pad, CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN0, "CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN0",
                              user_pad_to_core_delay_chain0) ||
            !read_pad_setting(io_pad, CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN1, "CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN1",
                              user_pad_to_core_delay_chain1))
            return false;
        // When the user has set both chains of one pad, the user's values are respected for the
        // whole group. One of the two alone does not stop the change.
        if (user_pad_to_core_delay_chain0 && user_pad_to_core_delay_chain1)
            return true;
    }
    for (CDB_ATOM_NODE* io_pad : input_pads)
        for (const bool negative_edge : {false, true})
        {
            CDB_ATOM_NODE* reg = get_ddio_input_register(io_pad->get_id(), negative_edge);
            // A pin may have one register, both or neither. With both, the pad setting is written
            // twice with the same value, while each register gets its own connection.
            if (reg == nullptr)
                continue;
            const unsigned delay_value = 0;
            if (!cga_current_interface()->set_uint_data(io_pad, CGA_UINT_PAD_TO_CORE_DELAY_CHAIN0, delay_value))
                FHULM_INTERNAL_ERROR("cga_current_interface()->set_uint_data(io_pad, CGA_UINT_PAD_TO_CORE_DELAY_CHAIN0, "
                                     "delay_value)");
            CDB_ATOM_ITERM* data_in = reg->get_input_term_by_type(REGISTER_DATA_IN);
            if (data_in == nullptr)
                continue;
            // The pad holds the delay value, and the register's data input has to name the chain
            // and be connected to it as well, so the three calls belong together.
            data_in->set_delay_chain_index(PAD_TO_CORE_DELAY_CHAIN, 0);
            data_in->set_connected_to_delay_chain(PAD_TO_CORE_DELAY_CHAIN, true);
        }
    return true;
}

// The single manager, made by the first create and freed by destroy. It holds the group map
// between the three steps, so the same object has to live from initialize to post_placement_op.
FHULM_DQ_PLACEMENT_MANAGER* FHULM_DQ_PLACEMENT_MANAGER::s_manager = nullptr;

FHULM_DQ_PLACEMENT_MANAGER* FHULM_DQ_PLACEMENT_MANAGER::create()
{
    if (s_manager == nullptr)
        s_manager = new FHULM_DQ_PLACEMENT_MANAGER();
    return s_manager;
}

void FHULM_DQ_PLACEMENT_MANAGER::destroy()
{
    // Deleting null does nothing, so a second destroy is harmless. The reset lets a later create
    // start with a new, empty manager; pointers handed out before are no longer valid.
    delete s_manager;
    s_manager = nullptr;
}

// Handles the clock pin delays first, because check_dqs_delay reads the chain settings they leave
// on the pads. It then builds the groups, makes sure their pads have the settings needed, and
// checks them. Warnings do not fail this step.
bool FHULM_DQ_PLACEMENT_MANAGER::initialize()
{
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    const bool result = process_dual_purpose_clock_pin_assignments(&msgr);
    if (!msgr.is_empty())
        msgr.post();
    build_dq_groups();
    // Without groups there is nothing more to check, so the outcome of the clock pin assignments
    // is the result.
    if (m_dq_group_map.get_entry_count() == 0)
        return result;
    if (!check_group_pad_settings())
        return false;

    bool no_warnings = true;
    bool no_critical_warnings = true;
    // Starts from the earlier result, so a fault in a clock pin assignment still fails this step
    // when the groups are in order.
    bool error_free = result;
    check_dq_groups(false, &no_warnings, &no_critical_warnings, &error_free, &msgr);
    MSG_POST* summary = choose_summary(no_warnings, no_critical_warnings, error_free);
    // The findings of a pass that raised nothing are dropped; so is a summary with nothing under it.
    if (summary == nullptr || msgr.is_empty())
    {
        // The summary has not been handed to the messenger on this branch, so it is still owned
        // here. It may be null, which delete accepts.
        delete summary;
        msgr.clear();
    }
    else
        msgr.combine_msgs(summary);
    if (!msgr.is_empty())
        msgr.post();
    return error_free;
}

// Places the DQ groups in the order of order_dq_groups and stops at the first that cannot be
// placed, leaving earlier groups in place. The dual-purpose clock pins follow only if all groups
// succeeded or group placement was skipped.
bool FHULM_DQ_PLACEMENT_MANAGER::placement_op()
{
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    bool result = true;
    if (m_dq_group_map.get_entry_count() != 0 && !m_disable_dq_group_placement_checks)
    {
        std::vector<FHULM_DQ_GROUP> dq_groups;
        order_dq_groups(&dq_groups);
        for (const FHULM_DQ_GROUP& group : dq_groups)
        {
            const int dqs_id = group.front().dqs;
            // The first attempt passes no messenger, so refusals that are overcome by a later
            // location leave no messages behind.
            if (place_dqs_group(dqs_id, nullptr))
                continue;
            // The same attempts once more, gathering the director's reasons.
            place_dqs_group(dqs_id, &msgr);
            // An empty messenger after the second attempt means the director gave no reason, so
            // the pins that the user placed are named in its stead. This has to come before
            // summarize, which adds a message of its own.
            if (msgr.is_empty())
                name_user_located_pins(dqs_id, &msgr);
            // Without a reason from the director the user still learns that the placement failed.
            summarize(&msgr, FHULM_DQ_PLACEMENT_OP_ERROR());
            result = false;
            break;
        }
    }
    if (result)
    {
        std::vector<CDB_ATOM_NODE*> pads;
        if (!get_dual_purpose_clock_pins(&pads))
            result = false;
        else if (!pads.empty())
        {
            // The messenger may collect refusals for locations that are tried and passed over.
            // They are of interest only if a pin ends without a location, so they are cleared
            // again on success.
            msgr.clear();
            result = place_dual_purpose_clock_pins(pads, &msgr);
            if (result)
                msgr.clear();
        }
    }
    if (!msgr.is_empty())
        msgr.post();
    return result;
}

// Sets the delay chains, which depend on the sides chosen in placement, and then repeats the
// checks with those for the placed design added. Only errors make the result false.
bool FHULM_DQ_PLACEMENT_MANAGER::post_placement_op()
{
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    bool no_warnings = true;
    bool no_critical_warnings = true;
    bool error_free = true;
    if (m_dq_group_map.get_entry_count() == 0)
        return true;
    std::vector<std::uint32_t> keys;
    m_dq_group_map.for_each([&](const std::uint32_t& key, const FHULM_DQ_GROUP&) { keys.push_back(key); });
    // A pad without a needed setting ends the step here, before any check has run; its refusal has
    // already been raised as a message.
    for (const std::uint32_t key : keys)
        if (!set_pad_to_core_delay_chains(static_cast<int>(key)))
            return false;
    check_dq_groups(true, &no_warnings, &no_critical_warnings, &error_free, &msgr);
    MSG_POST* summary = choose_summary(no_warnings, no_critical_warnings, error_free);
    // Unlike initialize, this step also reports a pass without findings: the information message
    // then takes the place of the summary.
    summarize(&msgr, summary != nullptr ? summary : FHULM_DQ_PLACEMENT_OP_INFO());
    if (!msgr.is_empty())
        msgr.post();
    return error_free;
}
