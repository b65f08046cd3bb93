// Programming adapters: the sockets that carry a packaged device to the programmer's
// channels, and the adapter database that describes them.
//
// PGMIO_ADAPTER_MAPPING describes one adapter: the package it takes, the dies it supports,
// which channel drives which package pin, and per die the pin bit masks of four signal
// groups.  A mapping owns the per-die lists its maps point to and the bit masks in them;
// copying a mapping is deep (the copy has lists of its own).
//
// PGMIO_ADAPTER_ENTRY is the database's root: adapter identifier -> mapping.  Two
// identifiers may share one mapping (an archive can make them); the entry frees every
// distinct mapping once, except those held only by the identifiers 36, 37, 49, 50 and 97,
// which it leaves alone.
//
// PGMIO_ADAPTER_DATA_SERVER opens the database, "adapter_db" in the programmer folder of the
// device database, in read mode (every tool) or write mode (the database builder).  A
// database that is missing, old or damaged posts an error message and the lookups answer
// null; a half-read entry is never used.  PGMIO_ADAPTER_MANAGER is the run-time singleton:
// begin(), any number of get_adapter_info(), end(); the database stays open from the first
// lookup after the first begin() to the last end(), and the mappings handed out belong to it.
//
// Static, unguarded state: one thread at a time.
#pragma once

#include "dstr_enums_fwd.h"
#include "pgmio_pdb_hooks.h"
#include "vessick_export.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PDB_ARCHIVE;

// One channel-to-pin wire.  Persisted as a string item "m_pin" (the channel name) followed
// by a 32-bit item "m_channel" (the pin number).
struct VESSICK_EXPORT PGMIO_CHANNEL_PIN_PAIR
{
    PGMIO_CHANNEL_PIN_PAIR() : m_pin(0) {}
    PGMIO_CHANNEL_PIN_PAIR(const std::string& channel, std::int32_t pin) : m_channel(channel), m_pin(pin) {}

    std::string m_channel;  // channel name, stored in upper case
    std::int32_t m_pin;     // package pin number

    PGMIO_PDB_MEMBERS(PGMIO_CHANNEL_PIN_PAIR);
};

// A die together with a pin count under which the adapter also supports it.
struct VESSICK_EXPORT PGMIO_DIE_PKG_PAIR
{
    PGMIO_DIE_PKG_PAIR() : m_die(DEV_DEVICE_ENUM(0)), m_n_pins(0) {}
    PGMIO_DIE_PKG_PAIR(DEV_DEVICE_ENUM die, std::int32_t n_pins) : m_die(die), m_n_pins(n_pins) {}

    DEV_DEVICE_ENUM m_die;
    std::int32_t m_n_pins;

    PGMIO_PDB_MEMBERS(PGMIO_DIE_PKG_PAIR);
};

struct VESSICK_EXPORT PGMIO_PIN_BIT_MASK
{
    PGMIO_PIN_BIT_MASK() : m_chn(0), m_bit_mask(0) {}
    PGMIO_PIN_BIT_MASK(std::uint8_t chn, std::uint32_t bit_mask) : m_chn(chn), m_bit_mask(bit_mask) {}

    std::uint8_t m_chn;  // channel group
    std::uint32_t m_bit_mask;

    PGMIO_PDB_MEMBERS(PGMIO_PIN_BIT_MASK);
};

class VESSICK_EXPORT PGMIO_ADAPTER_MAPPING
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): first it
    // forgets the objects of the archive's graph it points at, which are released on their own.
    void pdb_unlink() noexcept;
    typedef std::vector<PGMIO_CHANNEL_PIN_PAIR> PAIR_LIST;
    typedef std::vector<PGMIO_PIN_BIT_MASK*> MASK_LIST;
    typedef std::map<DEV_DEVICE_ENUM, PAIR_LIST*> CHANNEL_MAP;  // lists owned
    typedef std::map<DEV_DEVICE_ENUM, MASK_LIST*> MASK_MAP;     // lists and masks owned

    PGMIO_ADAPTER_MAPPING();
    // No channel groups, everything else empty.
    PGMIO_ADAPTER_MAPPING(DEV_PKG_ENUM package, const std::vector<DEV_DEVICE_ENUM>& dies, std::int32_t n_pins);
    PGMIO_ADAPTER_MAPPING(const PGMIO_ADAPTER_MAPPING& other);
    PGMIO_ADAPTER_MAPPING& operator=(const PGMIO_ADAPTER_MAPPING& other);
    ~PGMIO_ADAPTER_MAPPING();

    std::uint8_t get_n_chgrps() const { return m_n_chgrps; }
    void set_n_chgrps(std::uint8_t n) { m_n_chgrps = n; }
    DEV_PKG_ENUM get_package() const { return m_package; }
    void set_package(DEV_PKG_ENUM package) { m_package = package; }
    std::int32_t get_n_pins() const { return m_n_pins; }
    void set_n_pins(std::int32_t n) { m_n_pins = n; }
    std::vector<DEV_DEVICE_ENUM> get_die_types() const { return m_die_list; }
    std::vector<std::int32_t> get_exclusive_channels_list() const { return m_exc_chn_list; }
    PAIR_LIST get_channel_pin_list() const { return m_channel_pin_pair_list; }
    std::size_t get_n_ios() const { return m_channel_pin_pair_list.size(); }
    const MASK_MAP* get_sdin_map() const { return &m_sdin_map; }
    const MASK_MAP* get_rdin_map() const { return &m_rdin_map; }
    const MASK_MAP* get_sco_map() const { return &m_sco_map; }
    const MASK_MAP* get_rdo_sdo_map() const { return &m_rdo_sdo_map; }

    // Setters replace the member with their argument.  The map setters take the lists (and
    // masks) of the maps they are given and free those they replace.
    void set_die(const std::vector<DEV_DEVICE_ENUM>& dies) { m_die_list = dies; }
    void set_exc_chn_list(const std::vector<std::int32_t>& channels) { m_exc_chn_list = channels; }
    void set_channel_pin_pair_list(const PAIR_LIST& pairs) { m_channel_pin_pair_list = pairs; }
    void set_compatible_pkg_list(const std::vector<PGMIO_DIE_PKG_PAIR>& list) { m_compatible_list = list; }
    void set_dev_channel_map(const CHANNEL_MAP& map);
    void set_sdin_map(const MASK_MAP& map);
    void set_rdin_map(const MASK_MAP& map);
    void set_sco_map(const MASK_MAP& map);
    void set_rdo_sdo_map(const MASK_MAP& map);

    // The pin of the first pair whose channel equals the upper-cased `channel`; -1 when none.
    std::int32_t get_pin_to_channel(std::string channel) const;
    // The channel of the first pair of pin `pin`; empty when none.
    std::string get_channel_to_pin(std::int32_t pin) const;
    // The die's list in the matching map, or null.
    const PAIR_LIST* get_p2c_list(DEV_DEVICE_ENUM die) const;
    const MASK_LIST* get_sdin_list(DEV_DEVICE_ENUM die) const;
    const MASK_LIST* get_rdin_list(DEV_DEVICE_ENUM die) const;
    const MASK_LIST* get_sco_list(DEV_DEVICE_ENUM die) const;
    const MASK_LIST* get_rdo_sdo_list(DEV_DEVICE_ENUM die) const;
    bool is_die_type_supported(DEV_DEVICE_ENUM die) const;
    // With the adapter's own pin count: the die is in the die list; with another: (die,
    // n_pins) is a compatible pair.
    bool is_device_supported(DEV_DEVICE_ENUM die, std::int32_t n_pins) const;

    std::uint8_t m_n_chgrps;
    DEV_PKG_ENUM m_package;
    std::vector<DEV_DEVICE_ENUM> m_die_list;
    std::vector<std::int32_t> m_exc_chn_list;
    std::int32_t m_n_pins;
    PAIR_LIST m_channel_pin_pair_list;
    std::vector<PGMIO_DIE_PKG_PAIR> m_compatible_list;
    CHANNEL_MAP m_dev_channel_map;
    MASK_MAP m_sdin_map;
    MASK_MAP m_rdin_map;
    MASK_MAP m_sco_map;
    MASK_MAP m_rdo_sdo_map;

    PGMIO_PDB_MEMBERS(PGMIO_ADAPTER_MAPPING);

private:
    void release();
    void copy_from(const PGMIO_ADAPTER_MAPPING& other);
};

class VESSICK_EXPORT PGMIO_ADAPTER_ENTRY
{
public:
    // A half-read archive frees this object with its destructor (see pdb.h, Failures): first it
    // forgets the objects of the archive's graph it points at, which are released on their own.
    void pdb_unlink() noexcept;
    PGMIO_ADAPTER_ENTRY() = default;
    ~PGMIO_ADAPTER_ENTRY();
    PGMIO_ADAPTER_ENTRY(const PGMIO_ADAPTER_ENTRY&) = delete;
    PGMIO_ADAPTER_ENTRY& operator=(const PGMIO_ADAPTER_ENTRY&) = delete;

    // The mapping of `id`; none posts the prompt "Adapter not recognized" and answers null.
    PGMIO_ADAPTER_MAPPING* get_adapter_info(std::int32_t id) const;
    // Takes the mapping unless `id` is present; true when inserted.
    bool insert_adapter_info(std::int32_t id, PGMIO_ADAPTER_MAPPING* mapping);

    std::map<std::int32_t, PGMIO_ADAPTER_MAPPING*> m_adapter_map;

    PGMIO_PDB_MEMBERS(PGMIO_ADAPTER_ENTRY);
};

class VESSICK_EXPORT PGMIO_ADAPTER_DATA_SERVER
{
public:
    static void begin_read();
    // Write mode; the loaded entry is forgotten (not freed).
    static void begin_write();
    // Frees the loaded entry and archive, opens the database and reads its entry.  A
    // database without an entry gives an empty entry: true in write mode, false in read
    // mode (with an error message).  A damaged or old database posts an error message and
    // answers false with no entry.
    static bool init_adapter();
    static bool is_init();
    // The mapping of `id`; null (after a message) when the database cannot be read or the
    // adapter is not in it.
    static PGMIO_ADAPTER_MAPPING* get_adapter_info(std::int32_t id);
    // Opens the database when needed, then inserts into the entry; false when there is no entry.
    static bool insert_adapter_info(std::int32_t id, PGMIO_ADAPTER_MAPPING* mapping);
    // Writes the entry as the database's root and closes the archive; false (after a
    // message) when the write fails.  Without an open archive: internal error "is_init()".
    static bool end_write();
    // Frees the archive and the entry.
    static void end_read();
};

class VESSICK_EXPORT PGMIO_ADAPTER_MANAGER
{
public:
    static PGMIO_ADAPTER_MANAGER* get_instance();
    static void delete_instance();

    void begin();
    void end();
    PGMIO_ADAPTER_MAPPING* get_adapter_info(std::int32_t id);
    int get_use_count() const { return m_use_count; }

private:
    PGMIO_ADAPTER_MANAGER() = default;
    int m_use_count = 0;
};
