// The device catalogue: the static interface through which the programming code finds a
// catalogue device (ZUR_UROICE) by catalogue or ordering name, by JTAG IDCODE or by die,
// and through which it adds, edits and removes user devices.
//
// The catalogue is built on the first call that needs it, from the parts file
// "pgm_parts.txt" beside this library and the user-defined device file named by the setting
// "user_defined_device_file"; the JTAG server's user devices are added once, when
// get_user_device_list is first asked.  Every catalogue device lives until the library is
// unloaded (a user device that is edited or removed leaves the list but stays valid until
// then).  Lookups walk the list in order and take the first match; they post no message: a
// lookup that finds nothing answers null and the caller decides what to report.
//
// One thread at a time.
#pragma once

#include "dstr_enums_fwd.h"
#include "vessick_export.h"

#include <deque>
#include <string>
#include <vector>

class PGM_CHAIN_ELEMENT;
class PGM_JTAG_INFO;
class ZUR_UROICE;

class VESSICK_EXPORT ZUR_UROICE_INDEX
{
public:
    // The device of a catalogue or ordering name (flash and configuration-device names are
    // converted to the catalogue's names first), or null; null too for a withheld device (an
    // active-serial device whose constant set does not allow it, a 4-gigabit CFI flash without
    // "pgm_allow_cfi4g").  A device without a constant set ("NONE") is found; what needs the
    // set refuses it.
    // *is_nand, when given, is set to true when the name was a NAND flash name (it is never
    // set to false).
    static const ZUR_UROICE* lookup_device(const std::string& name, bool* is_nand = nullptr);
    // The first device whose JTAG description accepts the IDCODE, or null.
    static const ZUR_UROICE* lookup_device(int idcode);
    // The first device of the die, or null.
    static const ZUR_UROICE* lookup_device(DEV_DEVICE_ENUM die);
    // The user device "UNKNOWN_<IDCODE in hexadecimal>"; with `create` it is added when
    // missing (`created` tells).  It registers no IDCODE.
    static const ZUR_UROICE* lookup_unknown_device(int idcode, bool& created, bool create);
    // Gives each element the display name of the catalogue devices that share its IDCODE
    // (idcodes[i] for element i; 0 for none).  Always true.
    static bool lookup_device_name(const std::vector<PGM_CHAIN_ELEMENT*>* chain, const unsigned long* idcodes);

    static const std::deque<const ZUR_UROICE*>& get_device_list();
    // Adds the JTAG server's user devices, once per run.
    static void get_user_device_list();
    // Whether a device of the list is named exactly as the upper-cased name.
    static bool check_for_duplicate_name(const std::string& name);

    // Adds a user device when the name is free, taking `jtag_info`: no device of the list has
    // it, and the name lookup neither finds a device by it nor reads it as a NAND flash name
    // (a user device of such a name could never be found).  A taken name is shown as
    // a prompt (silently ignored for "MULTIPLE") and the caller keeps `jtag_info`.
    static void add_user_device(const std::string& name, PGM_JTAG_INFO* jtag_info);
    // Replaces a user device by a new one with this name and description (taken), at the end
    // of the list.
    static void edit_user_device(const ZUR_UROICE* device, const std::string& name, PGM_JTAG_INFO* jtag_info);
    static void remove_user_device(const ZUR_UROICE* device);

    // A new active-serial placeholder that the caller owns; it is not in the catalogue.
    static ZUR_UROICE* create_new_asc_device(std::string name);
    // Whether an active-serial device may be used: its constant set allows it (or the
    // setting "PGM_ALLOW_<name>" is on); with `check_package` only in package 20; with
    // `check_second_flag` only when the set's second flag is clear too.  False for a device
    // without a usable constant set.
    static bool enable_asc_device(const ZUR_UROICE* device, bool check_package, bool check_second_flag);

    // Whether the name is a configuration device of the ZPDE series.
    static bool is_hlr_brannow_device(const std::string& name);
};
