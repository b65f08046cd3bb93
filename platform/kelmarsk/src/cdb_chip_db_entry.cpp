/*
 * Answers the compiler database's queries out of one process-wide record, and holds the setters
 * that fill it. The query objects carry no data: control goes from the name manager or an action
 * point to the compiler entry, its database entries and the chip entry, and each step gives null
 * while the record's flag for it is off. The facade util and facade follow flags of their own, so
 * a revision and a compilation start and end independently. The checked chip and compilation
 * setters validate first, then store through the unchecked test setters. Instance names and
 * derived options work on hierarchy paths split at '|'.
 */
#include "cdb_chip_db_entry.h"

#include "acf_manager.h"
#include "cmp_facade_setup.h"
#include "dstr_translator_enums_auto.h"
#include "gen.h"
#include "kelmarsk_test.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace
{

// The defaults are the state with nothing open; cdb_test_reset returns to it by assigning a fresh
// record.
struct DATABASE
{
    bool revision_open = false;
    std::string revision;
    bool db_entries = false;
    bool chip_present = false;
    // Closing a revision leaves these values in place and only clears chip_present; opening the
    // next one resets them.
    CDB_TEST_CHIP_ENTRY chip;
    bool util = false;
    bool facade = false;
    std::uint32_t mode = 0;
    CDB_TEST_FACADE answers;
    std::unique_ptr<HDB_NAME_SPACE> name_space;
    std::vector<int> progress;
    std::map<std::string, int> outstanding;  // action-point instances got, by name
};

// Never destroyed: the objects of callers that close the revision when they go (a generated
// design) may live until the process ends, after this library's statics are gone.
DATABASE& db()
{
    static DATABASE* d = new DATABASE;
    return *d;
}

// The objects are views of DATABASE; one of each exists.
CDB_CMP_ENTRY s_cmp_entry;
// The addresses stay the same from one revision to the next, so a kept pointer reads whatever the
// record holds at the time of the call.
CDB_DB_ENTRIES s_db_entries;
CDB_CHIP_DB_ENTRY s_chip_entry;
HDB_CHIP s_chip;
HDB_NAME_MGR s_name_mgr;
DBMUI_MANAGER s_dbmui;
CMP_FACADE s_facade;
QCU_FACADE_UTIL s_facade_util;

}  // namespace

// Looks on the full path first and, with `inherit`, on ever shorter prefixes: "a|b|c", "a|b", "a".
// The first hit ends the search, so the nearest enclosing instance decides.
bool HDB_DERIVED_OPTION::get_single_option(int assignment, const HDB_INSTANCE_NAME& instance, bool inherit,
                                           std::string& value)
{
    const ACF_MANAGER* acf = ACF_MANAGER::get_acf_manager();
    if (acf == nullptr)
        return false;
    std::string target = instance.get_hierarchy_path();
    for (;;)
    {
        if (acf->get_assignment_text(assignment, target, value))
            return true;
        const size_t bar = target.rfind('|');
        if (!inherit || bar == std::string::npos)
            return false;
        // Cuts the separator along with the last component; the path gets shorter each round, so
        // the loop ends.
        target.resize(bar);
    }
}

// Takes one component per round and drops its text up to the first ':' only: "core:u0|a:b:c"
// becomes "u0|b:c".
std::string HDB_INSTANCE_NAME::get_short_hpath(int /*format*/) const
{
    std::string short_path;
    short_path.reserve(m_path.size());
    std::string_view rest = m_path;
    for (;;)
    {
        const std::size_t bar = rest.find('|');
        std::string_view component = rest.substr(0, bar);
        const std::size_t colon = component.find(':');
        if (colon != std::string_view::npos)
            component.remove_prefix(colon + 1);
        short_path += component;
        // Tested after the append, so an empty last component still counts and "top||" keeps both
        // separators.
        if (bar == std::string_view::npos)
            return short_path;
        short_path += '|';
        rest.remove_prefix(bar + 1);
    }
}

CDB_CHIP_DB_ENTRY* CDB_DB_ENTRIES::get_chip_db_entry() const
{
    return db().chip_present ? &s_chip_entry : nullptr;
}

const std::string& CDB_CMP_ENTRY::get_name() const { return db().revision; }

CDB_DB_ENTRIES* CDB_CMP_ENTRY::get_db_entries() const
{
    return db().db_entries ? &s_db_entries : nullptr;
}

int CDB_CHIP_DB_ENTRY::get_part_enum_for_timing() const { return db().chip.part; }
int CDB_CHIP_DB_ENTRY::get_nominal_core_voltage() const { return db().chip.nominal_core_voltage; }
int CDB_CHIP_DB_ENTRY::get_min_junction_temperature() const { return db().chip.min_junction_temperature; }
int CDB_CHIP_DB_ENTRY::get_max_junction_temperature() const { return db().chip.max_junction_temperature; }
// RESERVED_MODE has the fixed underlying type int, so the cast is defined for any stored number,
// also for one that cdb_set_chip_entry would refuse.
CDB_CHIP_DB_ENTRY::RESERVED_MODE CDB_CHIP_DB_ENTRY::get_unused_pins_reserved_mode() const
{
    return static_cast<RESERVED_MODE>(db().chip.unused_pins_reserved_mode);
}

DEV_FAMILY_ENUM CDB_CHIP_DB_ENTRY::get_user_family_enum() const
{
    return static_cast<DEV_FAMILY_ENUM>(db().chip.user_family);
}

DEV_FAMILY_ENUM CDB_CHIP_DB_ENTRY::get_base_family_enum() const
{
    return static_cast<DEV_FAMILY_ENUM>(db().chip.base_family);
}

DEV_VOLTAGE_ENUM CDB_CHIP_DB_ENTRY::get_voltage_at_pin(int pin_id) const
{
    // A find rather than operator[], so that asking about an unknown pin adds no entry to the map.
    auto it = db().chip.voltage_at_pin.find(pin_id);
    return static_cast<DEV_VOLTAGE_ENUM>(it != db().chip.voltage_at_pin.end() ? it->second : 0);
}

DEV_UNUSED_PAD_CONFIG_ENUM CDB_CHIP_DB_ENTRY::get_config_at_unused_pad(int pad_id) const
{
    auto it = db().chip.config_at_unused_pad.find(pad_id);
    return static_cast<DEV_UNUSED_PAD_CONFIG_ENUM>(it != db().chip.config_at_unused_pad.end() ? it->second : 0);
}

const HDB_CHIP* CDB_CHIP_DB_ENTRY::get_chip() const { return &s_chip; }
bool CDB_CHIP_DB_ENTRY::is_crc_error() const { return db().chip.crc_error; }

const std::string& HDB_CHIP::get_name() const { return db().chip.chip_name; }

CDB_ATOM_NETLIST* CDB_CHIP_DB_ENTRY::get_atom_netlist() const { return db().chip.atom_netlist; }
CDB_RE_NETLIST* CDB_CHIP_DB_ENTRY::get_re_netlist() const { return db().chip.re_netlist; }
CDB_PWR_TILE_SETTING_INFO* CDB_CHIP_DB_ENTRY::get_pwr_tile_setting_info() const
{
    return db().chip.pwr_tile_setting_info;
}
U2B_CONFIG_DB* CDB_CHIP_DB_ENTRY::get_u2b_config_db() const { return db().chip.u2b_config_db; }
U2B_BCM_NETLIST* CDB_CHIP_DB_ENTRY::get_bcm_netlist() const { return db().chip.bcm_netlist; }

CDB_CMP_ENTRY* HDB_NAME_MGR::get_cmp_entry() const
{
    return db().revision_open ? &s_cmp_entry : nullptr;
}

HDB_NAME_MGR* hdb_get_current_name_mgr()
{
    return db().revision_open ? &s_name_mgr : nullptr;
}

DBMUI_MANAGER* DBMUI_MANAGER::get_dbmui_manager(int index)
{
    return index == 0 ? &s_dbmui : nullptr;
}

// Only the name matters here; the other arguments are ignored. A successful get is counted under
// its name until the matching unget.
CDB_CMP_ENTRY* DBMUI_MANAGER::get_hdb_cmp_action_pt_instance(const char* name, int, bool, void*, bool)
{
    // Null has to be ruled out before the name becomes a std::string key below.
    if (name == nullptr || !db().revision_open || !gen_get_is_main_program())
        return nullptr;
    ++db().outstanding[name];
    return &s_cmp_entry;
}

void DBMUI_MANAGER::unget_hdb_cmp_action_pt_instance(const char* name)
{
    if (name == nullptr)
        return;
    auto it = db().outstanding.find(name);
    // Two gets under one name need two ungets: the count goes 2, 1, and the entry is erased at 0.
    // An unget without a get finds no entry, so a stored count never turns negative.
    if (it != db().outstanding.end() && --it->second == 0)
        db().outstanding.erase(it);
}

std::uint32_t CMP_FACADE::get_mode() const { return db().mode; }

CMP_FACADE::~CMP_FACADE() = default;

DEV_FAMILY_ENUM CMP_FACADE::get_device_family() const { return static_cast<DEV_FAMILY_ENUM>(db().answers.family); }

int CMP_FACADE::get_part() const { return db().answers.part; }

bool CMP_FACADE::is_io_only() const { return db().answers.io_only; }

const std::string& CMP_FACADE::get_base_name() const { return db().answers.base_name; }

bool CMP_FACADE::needs_post_fit_setup() const { return db().answers.post_fit_setup; }

void CMP_FACADE::report_progress(int percent) { db().progress.push_back(percent < 0 ? 0 : percent > 100 ? 100 : percent); }

// The name space belongs to the record: the pointer ends with the next
// cdb_test_set_facade_answers, cmp_end_compilation or cdb_test_reset.
const HDB_NAME_SPACE* CMP_FACADE::get_name_space() const { return db().name_space.get(); }

HDB_INSTANCE_NAME* HDB_INSTANCE_NAME::create_name(const HDB_INSTANCE_NAME& parent, int source_id, const std::string& leaf)
{
    if (leaf.empty() || leaf.find('|') != std::string::npos)
        return nullptr;
    // "u0" below "top" gives "top|u0"; an empty parent adds no leading separator. The new name
    // starts with no flags, whatever the parent has.
    auto* name = new HDB_INSTANCE_NAME(parent.empty() ? leaf : parent.get_hierarchy_path() + "|" + leaf);
    name->m_source_id = source_id;
    return name;
}

QCU_FACADE_UTIL* QCU_FACADE_UTIL::get_instance()
{
    return db().util ? &s_facade_util : nullptr;
}

CMP_FACADE* QCU_FACADE_UTIL::get_facade() const
{
    return db().facade ? &s_facade : nullptr;
}

bool cdb_open_revision(const std::string& name)
{
    if (name.empty())
        return false;
    // The facade and the outstanding action-point counts are not part of the revision and stay as
    // they are.
    DATABASE& d = db();
    d.revision_open = true;
    d.revision = name;
    d.db_entries = true;
    d.chip_present = false;
    d.chip = CDB_CHIP_ENTRY_DATA();
    return true;
}

bool cdb_set_chip_entry(const CDB_CHIP_ENTRY_DATA& chip, std::string* error)
{
    auto refuse = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (!db().revision_open)
        return refuse("no revision is open for the chip entry");
    if (chip.part < 0)
        return refuse("the chip entry's part " + std::to_string(chip.part) + " is negative");
    // The user family is checked first, so it is the one named when both are out of range.
    for (int family : {chip.user_family, chip.base_family})
        if (family < 0 || family >= DEV_FAMILY_MAX)
            return refuse("the chip entry's family " + std::to_string(family) + " is not a family of the device database");
    // Testing the two ends is enough because the modes run from 0 to 5 without a gap; a mode added
    // past UNRESERVED has to move this bound and the message.
    if (chip.unused_pins_reserved_mode < CDB_CHIP_DB_ENTRY::AS_INPUT_TRI_STATED ||
        chip.unused_pins_reserved_mode > CDB_CHIP_DB_ENTRY::UNRESERVED)
        return refuse("the chip entry's unused-pin reservation " + std::to_string(chip.unused_pins_reserved_mode) +
                      " is not one of 0 to 5");
    // Reached only after the last check, which is what keeps a refused call from changing
    // anything.
    cdb_test_set_chip_entry(chip);
    return true;
}

void cdb_test_set_db_entries_present(bool present) { db().db_entries = present; }

// Does not look at revision_open: a chip stored with no revision open is dropped again by the next
// cdb_open_revision.
void cdb_test_set_chip_entry(const CDB_TEST_CHIP_ENTRY& chip)
{
    db().chip_present = true;
    db().chip = chip;
}

void cdb_close_revision()
{
    DATABASE& d = db();
    d.revision_open = false;
    d.revision.clear();
    d.db_entries = false;
    d.chip_present = false;
}

void cdb_test_set_facade(bool util, bool facade, std::uint32_t mode)
{
    db().util = util;
    db().facade = facade;
    db().mode = mode;
}

void cdb_test_set_facade_answers(const CDB_TEST_FACADE& answers)
{
    DATABASE& d = db();
    d.answers = answers;
    d.name_space.reset(answers.has_name_space ? new HDB_NAME_SPACE(HDB_INSTANCE_NAME(answers.name_space_root),
                                                                   answers.name_space_source_id)
                                              : nullptr);
}

bool cmp_start_compilation(const CMP_FACADE_ANSWERS& answers, std::uint32_t mode, std::string* error)
{
    auto refuse = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (answers.family < 0 || answers.family >= DEV_FAMILY_MAX)
        return refuse("the compilation's family " + std::to_string(answers.family) +
                      " is not a family of the device database");
    if (answers.part < 0)
        return refuse("the compilation's part " + std::to_string(answers.part) + " is negative");
    if (answers.base_name.empty())
        return refuse("the compilation has no base name");
    if (answers.has_name_space &&
        (answers.name_space_root.empty() || answers.name_space_root.find('|') != std::string::npos))
        return refuse("the name space's root \"" + answers.name_space_root + "\" is not one instance name");
    // The setters leave the recorded progress alone, so it is cleared separately; otherwise the
    // new compilation would start with the percentages of the one before.
    cdb_test_set_facade(true, true, mode);
    cdb_test_set_facade_answers(answers);
    db().progress.clear();
    return true;
}

void cmp_end_compilation()
{
    DATABASE& d = db();
    d.util = false;
    d.facade = false;
    d.mode = 0;
    d.answers = CMP_FACADE_ANSWERS();
    d.name_space.reset();
    d.progress.clear();
}

std::vector<int> cdb_test_get_progress() { return db().progress; }

int cdb_test_outstanding_action_pt_instances()
{
    int total = 0;
    for (const auto& [name, count] : db().outstanding)
        total += count;
    return total;
}

// Replaces the contents, not the record itself, so the view objects go on working; the old name
// space is freed on the way.
void cdb_test_reset() { db() = DATABASE(); }
