// The store behind the device catalogue (zur_uroice_index.h): it owns every catalogue device
// and reads the catalogue's input files.  Internal to the library: the catalogue, the chain
// description files and the BSDL reader reach it directly.
//
// Inputs are outside input and are read with distrust:
//  - the parts file "pgm_parts.txt" beside the library: whitespace-separated tokens, where line
//    ends matter only for comments (a token read as a name that begins with '#' skips the rest
//    of its line), so a record may span lines. Records of 18 fields (name, die, family, user
//    family, package, pin count, "PCF[:FAMILY_PCF]", microprocessor, flags, IR length, allow
//    none, IDCODE count, count hexadecimal IDCODE/mask pairs, server flags, "CAPTURE[/MASK]",
//    SWID count, count SWIDs, "0x" and 20 hexadecimal digits of the information word).
//    A missing file, one that is not a regular file (a folder, a FIFO, a device), or a missing
//    or unreadable device-information database, posts its one file message and leaves the
//    catalogue empty; a record that does not read whole posts EPGMIO_CRC_ERROR naming the line
//    where the record starts and its first bad field, and ends the reading (the devices read
//    so far stay);
//  - the user-defined device file: tokens, no comments, records of name, IR length, allow
//    none, IDCODE count and the pairs, under the same rule; a missing file is silently
//    nothing;
//  - the JTAG server's user devices: counts above its table and null or over-long names are
//    refused.
//
// Devices that an edit or a removal takes out of the list stay allocated until
// delete_instance, so pointers that callers hold stay valid.  One thread at a time.
#pragma once

#include "dstr_enums_fwd.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FIO_PATH;
class MSG_E;
class PGMIO_DEVICE_INFO;
class PGM_JTAG_INFO;
class ZUR_UROICE;

class ZUR_UROICE_INDEX_STORE
{
public:
    // The store, created (and its files read) on the first call.
    static ZUR_UROICE_INDEX_STORE* instance();
    // Deletes the store and every device it made; the next instance() reads the files again.
    static void delete_instance();

    void read_parts_file(const FIO_PATH& path);
    void read_user_device_file(const std::string& path);

    const std::deque<const ZUR_UROICE*>& get_device_list() const { return m_devices; }

    // Appends a generic user device, taking `jtag_info`.  False (the description freed) when
    // the generic family has no device-information record.
    bool add_user_device(const std::string& name, PGM_JTAG_INFO* jtag_info);
    // Upper-cases *name; a taken name is shown as a prompt and answers true.  Otherwise each
    // IDCODE (with the complement of its care mask) is defined in the JTAG server and then
    // the device is added; a refused definition is shown as a prompt and answers false, after
    // the IDCODEs defined before it are undefined again (nothing of the device stays anywhere).
    // *added, when given, is the device added, or null when none was (a taken name too).
    bool add_user_jtag_device(std::string* name, unsigned char ir_length, unsigned count, unsigned* idcodes,
                              unsigned* masks, const ZUR_UROICE** added = nullptr);
    void load_jtag_server_devices();
    ZUR_UROICE* create_asc_device(const std::string& name) const;
    void edit_user_device(const ZUR_UROICE* device, const std::string& name, PGM_JTAG_INFO* jtag_info);
    void remove_user_device(const ZUR_UROICE* device);
    // Puts a device that remove_user_device took out back at the end of the list, as it was;
    // false when it is not one of those.
    bool restore_user_device(const ZUR_UROICE* device);
    bool is_dev_no_pof(const ZUR_UROICE* device);

private:
    ZUR_UROICE_INDEX_STORE();
    ~ZUR_UROICE_INDEX_STORE();
    ZUR_UROICE_INDEX_STORE(const ZUR_UROICE_INDEX_STORE&) = delete;
    ZUR_UROICE_INDEX_STORE& operator=(const ZUR_UROICE_INDEX_STORE&) = delete;

    // A generic user device with this name and description (taken); null (description freed)
    // without a device-information record of the generic family.  The record is read from the
    // database once per store and copied for each device.
    ZUR_UROICE* make_user_device(const std::string& name, PGM_JTAG_INFO* jtag_info);
    // Takes the device out of the list (kept until delete_instance); false when not there.
    bool retire(const ZUR_UROICE* device);

    enum NO_POF_STATE
    {
        PGMIO_DEV_NO_POF_MAP_UNSET = 0,
        PGMIO_DEV_NO_POF = 1,
        PGMIO_DEV_HAS_POF = 2
    };

    bool m_loaded = false;
    std::deque<const ZUR_UROICE*> m_devices;
    std::map<const ZUR_UROICE*, int> m_no_pof;
    std::vector<const ZUR_UROICE*> m_retired;
    std::unique_ptr<PGMIO_DEVICE_INFO> m_generic_info;  // the generic family's record, once read
};

// The names of the devices that share one IDCODE, for the display name of a chain element.
struct ZUR_UROICE_NAME_RECORD
{
    std::vector<std::string> names;
    bool sorted = false;

    // Adds a name unless it is there already.
    void add(const std::string& name);
    // The names joined by "/", at most 255 bytes.  A record of three or more names is sorted
    // once by the number of each name (its last run of digits, saturating at 2^64 - 1),
    // largest first; equal numbers keep their order.
    std::string display_name();
};

// The records of a device list, keyed by the first IDCODE of each device; names are the
// devices' programming names.
std::map<std::uint32_t, ZUR_UROICE_NAME_RECORD> zur_uroice_name_records(const std::deque<const ZUR_UROICE*>& devices);

// The catalogue's own name lookup (without any registered provider).
const ZUR_UROICE* zur_uroice_catalogue_lookup(const std::string& name, bool* is_nand);

// Whether a new user device may not take this name: a device of the list has it (also one
// that the lookup withholds), the lookup finds a device by it (after its flash and
// configuration-device conversions), or the lookup reads it as a NAND flash name and would
// never find a device of that name.
bool zur_uroice_user_name_taken(const std::string& name);

// The error to post for a device name that ZUR_UROICE_INDEX::lookup_device did not find, or
// whose device lacks the constant set the caller needs: for a catalogue device of that name
// without a constant set (its constant-set name "NONE"), EPGMIO_DEVICE_WITHOUT_CONSTANT_SET; for
// any other name EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE when `unrecognized`, else
// EPGMIO_UNSUPPORTED_DEVICE.  The caller posts and deletes it.
MSG_E* zur_uroice_msg_device_refused(const std::string& name, bool unrecognized);

// Upper- and lower-case copies (ASCII).
std::string zur_uroice_upper(std::string text);
std::string zur_uroice_lower(std::string text);
