// The adapter database: mappings, the root entry, the server and the run-time manager.
#include "pgmio_adapter_data_server.h"

#include "pgmio_msg.h"
#include "pgmio_pdb_checks.h"
#include "pgmio_debug_print.h"
#include "pgmio_pdb_root.h"
#include "vessick_internal_error.h"

#include "gen.h"
#include "pdb.h"
#include "suite_path_walk.h"

#include <algorithm>
#include <memory>
#include <set>

namespace
{
// Loads the adapter database from its archive on first use and hands out the mappings it holds by
// identifier. The manager counts its users: the first begin puts the server in read mode, and the
// last end closes the archive and frees the entry. The server keeps one archive, one root entry
// and a write flag at file level, without locking. To write, call begin_write, insert the
// mappings, store them with end_write and close with end_read. Each mapping owns its per-die lists
// and the masks in them, so copying, replacing and freeing them all have to respect that
// ownership.
template <class M>
void pgmio_free_mask_map(M& map)
{
    for (auto& entry : map)
    {
        if (entry.second != nullptr)
            for (PGMIO_PIN_BIT_MASK* mask : *entry.second)
                delete mask;
        delete entry.second;
    }
    map.clear();
}

// Deep copy: the target gets its own lists and masks. `to` must start out empty, because a list
// already stored under a key would be overwritten without being freed. A null list becomes an
// empty one, while a null mask stays null so that positions in the list are kept.
template <class M>
void pgmio_copy_mask_map(M& to, const M& from)
{
    for (const auto& entry : from)
    {
        auto*& list = to[entry.first];
        list = new PGMIO_ADAPTER_MAPPING::MASK_LIST();
        if (entry.second != nullptr)
            for (const PGMIO_PIN_BIT_MASK* mask : *entry.second)
                list->push_back(mask != nullptr ? new PGMIO_PIN_BIT_MASK(*mask) : nullptr);
    }
}

// Null stands both for a die without an entry and for an entry that holds a null list.
template <class L>
const L* pgmio_find_list(const std::map<DEV_DEVICE_ENUM, L*>& map, DEV_DEVICE_ENUM die)
{
    const auto it = map.find(die);
    return it != map.end() ? it->second : nullptr;
}

// Identifiers whose mappings the entry's destructor does not free on their account. A mapping held
// under 36 and also under an identifier not listed here is freed once, through the latter.
bool pgmio_adapter_shared(std::int32_t id)
{
    return id == 36 || id == 37 || id == 49 || id == 50 || id == 97;
}

// Server state.
std::unique_ptr<PDB_ARCHIVE> s_adapter_db;
// Null while the archive is open means that the read failed; lookups then return null without
// trying again.
PGMIO_ADAPTER_ENTRY* s_adapter_entry = nullptr;
// Decides what init_adapter does when the archive yields no root: start an empty entry, or report
// a file error.
bool s_adapter_write_mode = false;

PGMIO_ADAPTER_MANAGER* s_adapter_manager = nullptr;

std::string pgmio_adapter_db_path()
{
    return suite_path_in_folder(gen_get_device_db_fullpath(), "programmer/adapter_db");
}

// Frees an entry read from a damaged archive whose mappings share lists or masks: every
// distinct mapping, list and mask once, whatever identifier holds it.
void pgmio_free_damaged_entry(PGMIO_ADAPTER_ENTRY* entry)
{
    // Sets of pointers reduce anything reached by several routes to one element, so each object is
    // deleted once.
    std::set<PGMIO_ADAPTER_MAPPING*> mappings;
    std::set<PGMIO_ADAPTER_MAPPING::PAIR_LIST*> pair_lists;
    std::set<PGMIO_ADAPTER_MAPPING::MASK_LIST*> mask_lists;
    std::set<PGMIO_PIN_BIT_MASK*> masks;
    for (const auto& item : entry->m_adapter_map)
        if (item.second != nullptr)
            mappings.insert(item.second);
    for (PGMIO_ADAPTER_MAPPING* mapping : mappings)
    {
        for (const auto& item : mapping->m_dev_channel_map)
            pair_lists.insert(item.second);
        for (auto* map : {&mapping->m_sdin_map, &mapping->m_rdin_map, &mapping->m_sco_map, &mapping->m_rdo_sdo_map})
        {
            // A list's masks are gathered only the first time the list is met. A null list may
            // enter the set too, but it is not looked into and deleting it later does nothing.
            for (const auto& item : *map)
                if (mask_lists.insert(item.second).second && item.second != nullptr)
                    masks.insert(item.second->begin(), item.second->end());
            map->clear();
        }
        // All five maps must be empty before the mapping is deleted; otherwise its destructor
        // would free the lists and masks that the loops below free again.
        mapping->m_dev_channel_map.clear();
        delete mapping;
    }
    // Emptied first so that the entry's destructor does not delete the mappings a second time.
    entry->m_adapter_map.clear();
    delete entry;
    for (auto* list : pair_lists)
        delete list;
    for (auto* list : mask_lists)
        delete list;
    for (auto* mask : masks)
        delete mask;
}

}  // namespace

// ---------------------------------------------------------------------------
// PGMIO_ADAPTER_MAPPING
// ---------------------------------------------------------------------------

PGMIO_ADAPTER_MAPPING::PGMIO_ADAPTER_MAPPING() : m_n_chgrps(0), m_package(DEV_PKG_ENUM(0)), m_n_pins(0) {}

PGMIO_ADAPTER_MAPPING::PGMIO_ADAPTER_MAPPING(DEV_PKG_ENUM package, const std::vector<DEV_DEVICE_ENUM>& dies,
                                             std::int32_t n_pins)
    : m_n_chgrps(0), m_package(package), m_die_list(dies), m_n_pins(n_pins)
{
}

// Delegating to the default constructor means the object counts as constructed before copying
// begins. If copy_from throws, the destructor still runs and frees what was copied so far.
PGMIO_ADAPTER_MAPPING::PGMIO_ADAPTER_MAPPING(const PGMIO_ADAPTER_MAPPING& other) : PGMIO_ADAPTER_MAPPING()
{
    copy_from(other);
}

PGMIO_ADAPTER_MAPPING& PGMIO_ADAPTER_MAPPING::operator=(const PGMIO_ADAPTER_MAPPING& other)
{
    if (this != &other)
    {
        // The copy is made before anything is released, so a failed allocation leaves this mapping
        // unchanged.
        PGMIO_ADAPTER_MAPPING copy(other);
        release();
        m_n_chgrps = copy.m_n_chgrps;
        m_package = copy.m_package;
        m_die_list.swap(copy.m_die_list);
        m_exc_chn_list.swap(copy.m_exc_chn_list);
        m_n_pins = copy.m_n_pins;
        m_channel_pin_pair_list.swap(copy.m_channel_pin_pair_list);
        m_compatible_list.swap(copy.m_compatible_list);
        // release() has emptied the maps of this object, so after the swaps `copy` holds empty
        // maps and its destructor frees nothing that is still in use.
        m_dev_channel_map.swap(copy.m_dev_channel_map);
        m_sdin_map.swap(copy.m_sdin_map);
        m_rdin_map.swap(copy.m_rdin_map);
        m_sco_map.swap(copy.m_sco_map);
        m_rdo_sdo_map.swap(copy.m_rdo_sdo_map);
    }
    return *this;
}

PGMIO_ADAPTER_MAPPING::~PGMIO_ADAPTER_MAPPING()
{
    release();
}

// Frees the lists and masks this mapping owns and leaves the maps empty, so a second call does no
// harm. The plain members keep their values.
void PGMIO_ADAPTER_MAPPING::release()
{
    for (auto& entry : m_dev_channel_map)
        delete entry.second;
    m_dev_channel_map.clear();
    pgmio_free_mask_map(m_sdin_map);
    pgmio_free_mask_map(m_rdin_map);
    pgmio_free_mask_map(m_sco_map);
    pgmio_free_mask_map(m_rdo_sdo_map);
}

void PGMIO_ADAPTER_MAPPING::copy_from(const PGMIO_ADAPTER_MAPPING& other)
{
    m_n_chgrps = other.m_n_chgrps;
    m_package = other.m_package;
    m_die_list = other.m_die_list;
    m_exc_chn_list = other.m_exc_chn_list;
    m_n_pins = other.m_n_pins;
    m_channel_pin_pair_list = other.m_channel_pin_pair_list;
    m_compatible_list = other.m_compatible_list;
    // As with the mask maps, a null list in the source becomes an empty list in the copy.
    for (const auto& entry : other.m_dev_channel_map)
        m_dev_channel_map[entry.first] = entry.second != nullptr ? new PAIR_LIST(*entry.second) : new PAIR_LIST();
    pgmio_copy_mask_map(m_sdin_map, other.m_sdin_map);
    pgmio_copy_mask_map(m_rdin_map, other.m_rdin_map);
    pgmio_copy_mask_map(m_sco_map, other.m_sco_map);
    pgmio_copy_mask_map(m_rdo_sdo_map, other.m_rdo_sdo_map);
}

// Takes over the lists in `map`; the caller must not free them afterwards. Old lists that appear
// again in `map`, under whatever die, are kept, so a caller may pass back an edited copy of the
// current map.
void PGMIO_ADAPTER_MAPPING::set_dev_channel_map(const CHANNEL_MAP& map)
{
    for (auto& entry : m_dev_channel_map)
        if (std::none_of(map.begin(), map.end(), [&](const auto& e) { return e.second == entry.second; }))
            delete entry.second;
    m_dev_channel_map = map;
}

namespace
{
// Replaces `member` by `map`, taking its lists and freeing those no longer held.
void pgmio_replace_mask_map(PGMIO_ADAPTER_MAPPING::MASK_MAP& member, const PGMIO_ADAPTER_MAPPING::MASK_MAP& map)
{
    // Holds the addresses of both the lists and the masks that the new map uses, so that either
    // kind can be looked up below.
    std::set<const void*> kept;
    for (const auto& entry : map)
    {
        kept.insert(entry.second);
        if (entry.second != nullptr)
            for (const PGMIO_PIN_BIT_MASK* mask : *entry.second)
                kept.insert(mask);
    }
    for (auto& entry : member)
    {
        // A list that stays in use is skipped whole; its masks are in `kept` as well.
        if (kept.count(entry.second) != 0)
            continue;
        if (entry.second != nullptr)
            for (PGMIO_PIN_BIT_MASK* mask : *entry.second)
                if (kept.count(mask) == 0)
                    delete mask;
        delete entry.second;
    }
    // Assigned last, since the loop above needs the old pointers to know what to free.
    member = map;
}
}  // namespace

void PGMIO_ADAPTER_MAPPING::set_sdin_map(const MASK_MAP& map)
{
    pgmio_replace_mask_map(m_sdin_map, map);
}
void PGMIO_ADAPTER_MAPPING::set_rdin_map(const MASK_MAP& map)
{
    pgmio_replace_mask_map(m_rdin_map, map);
}
void PGMIO_ADAPTER_MAPPING::set_sco_map(const MASK_MAP& map)
{
    pgmio_replace_mask_map(m_sco_map, map);
}
void PGMIO_ADAPTER_MAPPING::set_rdo_sdo_map(const MASK_MAP& map)
{
    pgmio_replace_mask_map(m_rdo_sdo_map, map);
}

// Takes a channel name and returns its pin, or -1 if there is none. Only the argument is converted
// to upper case, so a stored name matches only if it is in upper case already. The first match
// wins.
std::int32_t PGMIO_ADAPTER_MAPPING::get_pin_to_channel(std::string channel) const
{
    gen_toupper(channel);
    for (const PGMIO_CHANNEL_PIN_PAIR& pair : m_channel_pin_pair_list)
        if (pair.m_channel == channel)
            return pair.m_pin;
    return -1;
}

// The reverse lookup: takes a pin and returns the channel name of the first pair that has it, or
// an empty string.
std::string PGMIO_ADAPTER_MAPPING::get_channel_to_pin(std::int32_t pin) const
{
    for (const PGMIO_CHANNEL_PIN_PAIR& pair : m_channel_pin_pair_list)
        if (pair.m_pin == pin)
            return pair.m_channel;
    return std::string();
}

// This getter and the four after it return a list that the mapping still owns. The pointer is good
// only until the map is replaced or the mapping is assigned to or destroyed.
const PGMIO_ADAPTER_MAPPING::PAIR_LIST* PGMIO_ADAPTER_MAPPING::get_p2c_list(DEV_DEVICE_ENUM die) const
{
    return pgmio_find_list(m_dev_channel_map, die);
}
const PGMIO_ADAPTER_MAPPING::MASK_LIST* PGMIO_ADAPTER_MAPPING::get_sdin_list(DEV_DEVICE_ENUM die) const
{
    return pgmio_find_list(m_sdin_map, die);
}
const PGMIO_ADAPTER_MAPPING::MASK_LIST* PGMIO_ADAPTER_MAPPING::get_rdin_list(DEV_DEVICE_ENUM die) const
{
    return pgmio_find_list(m_rdin_map, die);
}
const PGMIO_ADAPTER_MAPPING::MASK_LIST* PGMIO_ADAPTER_MAPPING::get_sco_list(DEV_DEVICE_ENUM die) const
{
    return pgmio_find_list(m_sco_map, die);
}
const PGMIO_ADAPTER_MAPPING::MASK_LIST* PGMIO_ADAPTER_MAPPING::get_rdo_sdo_list(DEV_DEVICE_ENUM die) const
{
    return pgmio_find_list(m_rdo_sdo_map, die);
}

bool PGMIO_ADAPTER_MAPPING::is_die_type_supported(DEV_DEVICE_ENUM die) const
{
    return std::find(m_die_list.begin(), m_die_list.end(), die) != m_die_list.end();
}

bool PGMIO_ADAPTER_MAPPING::is_device_supported(DEV_DEVICE_ENUM die, std::int32_t n_pins) const
{
    // With the mapping's own pin count, the die list alone decides and the compatible list is not
    // consulted. With another count, one compatible pair must match both die and pin count.
    if (n_pins == m_n_pins)
        return is_die_type_supported(die);
    return std::any_of(m_compatible_list.begin(), m_compatible_list.end(),
                       [&](const PGMIO_DIE_PKG_PAIR& p) { return p.m_die == die && p.m_n_pins == n_pins; });
}

// ---------------------------------------------------------------------------
// PGMIO_ADAPTER_ENTRY
// ---------------------------------------------------------------------------

PGMIO_ADAPTER_ENTRY::~PGMIO_ADAPTER_ENTRY()
{
    // Each distinct mapping once; one held only by the shared identifiers stays.
    std::set<PGMIO_ADAPTER_MAPPING*> owned;
    for (const auto& entry : m_adapter_map)
        if (!pgmio_adapter_shared(entry.first) && entry.second != nullptr)
            owned.insert(entry.second);
    for (PGMIO_ADAPTER_MAPPING* mapping : owned)
        delete mapping;
    m_adapter_map.clear();
}

PGMIO_ADAPTER_MAPPING* PGMIO_ADAPTER_ENTRY::get_adapter_info(std::int32_t id) const
{
    const auto it = m_adapter_map.find(id);
    if (it == m_adapter_map.end() || it->second == nullptr)
    {
        // An unknown identifier and one stored with a null mapping are reported to the user alike.
        std::unique_ptr<MSG_O> prompt(msg_OPGMIO_UNRECOGNIZED_ADAPTER());
        prompt->prompt();
        return nullptr;
    }
    return it->second;
}

bool PGMIO_ADAPTER_ENTRY::insert_adapter_info(std::int32_t id, PGMIO_ADAPTER_MAPPING* mapping)
{
    // An identifier already present keeps its mapping and the result is false. The new mapping is
    // then not stored, so the entry will not free it.
    return m_adapter_map.emplace(id, mapping).second;
}

// ---------------------------------------------------------------------------
// PGMIO_ADAPTER_DATA_SERVER
// ---------------------------------------------------------------------------

void PGMIO_ADAPTER_DATA_SERVER::begin_read()
{
    s_adapter_write_mode = false;
}

// Only sets the state; the archive is opened by the first insertion or lookup that follows.
void PGMIO_ADAPTER_DATA_SERVER::begin_write()
{
    s_adapter_write_mode = true;
    s_adapter_entry = nullptr;
}

// Opens the archive and reads the root entry. Returns true if the entry passes its check, or if no
// root was read in write mode and an empty entry was started. Each failure posts a message and
// leaves the entry null but the archive object in place, so is_init() is true afterwards.
bool PGMIO_ADAPTER_DATA_SERVER::init_adapter()
{
    delete s_adapter_entry;
    s_adapter_entry = nullptr;
    const std::string path = pgmio_adapter_db_path();
    s_adapter_db = std::make_unique<PDB_ARCHIVE>(path.c_str());
    bool read = false;
    try
    {
        read = pgmio_pdb_read_root(s_adapter_entry, s_adapter_db.get(), "", PGMIO_MAX_DATA_ARCHIVE_SIZE);
    }
    catch (const PDB_OLD_VERSION&)
    {
        s_adapter_entry = nullptr;
        pgmio_post_crc_error(path);
        return false;
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        pgmio_debug_print("%s", e.what());
        s_adapter_entry = nullptr;
        pgmio_post_crc_error(path);
        return false;
    }
    if (read)
    {
        bool can_free = true;
        // The check returns null for a sound entry. Otherwise can_free tells whether the normal
        // destructors can be used on it.
        if (pgmio_adapter_entry_check(*s_adapter_entry, can_free) == nullptr)
            return true;
        // A damaged entry whose lists are reached twice is taken apart object by object.
        if (can_free)
            delete s_adapter_entry;
        else
            pgmio_free_damaged_entry(s_adapter_entry);
        // Both branches above have freed the entry; clearing the pointer keeps end_read or the
        // next init_adapter from deleting it again.
        s_adapter_entry = nullptr;
        pgmio_post_crc_error(path);
        return false;
    }
    if (s_adapter_write_mode)
    {
        s_adapter_entry = new PGMIO_ADAPTER_ENTRY();
        return true;
    }
    pgmio_post_file_io_error(path);
    return false;
}

// Tells only that an archive object exists, not that an entry was read from it.
bool PGMIO_ADAPTER_DATA_SERVER::is_init()
{
    return s_adapter_db != nullptr;
}

PGMIO_ADAPTER_MAPPING* PGMIO_ADAPTER_DATA_SERVER::get_adapter_info(std::int32_t id)
{
    // A database that could not be read stays open without an entry until end_read, so that
    // its message is posted once.
    if (!is_init() && !init_adapter())
        return nullptr;
    if (s_adapter_entry == nullptr)
        return nullptr;
    return s_adapter_entry->get_adapter_info(id);
}

bool PGMIO_ADAPTER_DATA_SERVER::insert_adapter_info(std::int32_t id, PGMIO_ADAPTER_MAPPING* mapping)
{
    // The result is not needed here, because a failed start leaves the entry null and the next
    // test catches that.
    if (!is_init())
        init_adapter();
    if (s_adapter_entry == nullptr)
        return false;
    return s_adapter_entry->insert_adapter_info(id, mapping);
}

// Stores the entry but closes nothing; archive and entry stay in memory until end_read. Calling it
// before anything has opened the archive is an internal error.
bool PGMIO_ADAPTER_DATA_SERVER::end_write()
{
    if (!is_init())
        PGMIO_INTERNAL_ERROR("is_init()");
    return pgmio_pdb_store_root(s_adapter_entry, *s_adapter_db);
}

// Frees the entry along with its mappings, so pointers obtained from get_adapter_info must not be
// used after this. The next lookup opens the archive again.
void PGMIO_ADAPTER_DATA_SERVER::end_read()
{
    s_adapter_db.reset();
    delete s_adapter_entry;
    s_adapter_entry = nullptr;
}

// ---------------------------------------------------------------------------
// PGMIO_ADAPTER_MANAGER
// ---------------------------------------------------------------------------

PGMIO_ADAPTER_MANAGER* PGMIO_ADAPTER_MANAGER::get_instance()
{
    // Created on first use without a lock, so concurrent first calls need outside synchronization.
    if (s_adapter_manager == nullptr)
        s_adapter_manager = new PGMIO_ADAPTER_MANAGER();
    return s_adapter_manager;
}

void PGMIO_ADAPTER_MANAGER::delete_instance()
{
    delete s_adapter_manager;
    s_adapter_manager = nullptr;
}

void PGMIO_ADAPTER_MANAGER::begin()
{
    // Only the step from 0 to 1 starts a read. With nested users, as in begin, begin, end, end,
    // the database stays open until the second end.
    if (m_use_count++ == 0)
        PGMIO_ADAPTER_DATA_SERVER::begin_read();
}

void PGMIO_ADAPTER_MANAGER::end()
{
    // The test for a positive count makes a surplus end do nothing instead of driving the count
    // below zero.
    if (m_use_count > 0 && --m_use_count == 0)
        PGMIO_ADAPTER_DATA_SERVER::end_read();
}

// Does not look at the use count: a lookup without begin still opens the database, but an end at
// count zero will not close it.
PGMIO_ADAPTER_MAPPING* PGMIO_ADAPTER_MANAGER::get_adapter_info(std::int32_t id)
{
    return PGMIO_ADAPTER_DATA_SERVER::get_adapter_info(id);
}
