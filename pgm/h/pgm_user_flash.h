// The CFI flash parts that a user defined for the JTAG server, kept in the registry of the
// local machine under "Software\Dovrel Corporation\JTAGServer": one subkey per part named
// "FlashPart-%X" after its part key, holding nine string values ("Name" and eight decimal
// numbers).
//
// Registry values are outside input: a part whose values are missing, not strings, too long
// (a name of 32 or more characters, a number of 16 or more) or not 32-bit decimal numbers is
// unreadable and skipped, without a message.  The store itself speaks for its failures: a store
// that cannot be read, locked or written posts error 294002 ("Can't use the registry", the store
// and the cause named), one a run as the superuser may not use (another user controls the way to
// it) posts error 294000, both once for the call that failed; a call that waits for another
// process's lock on the store says so first (info 294001).  get_user_defined_flash and
// add_user_defined_flash answer nothing: an empty or shorter list of parts, or a part not
// written, is told by that message; load_flash_data and remove_user_defined_flash answer false.
//
// Every value read or written through an object is kept in the object's map, and the texts
// that get_registry_value answers point into it: they stay valid while the object lives and
// until the same value is read or written again through it.  The root key is opened once
// per process and shared by all objects without a lock: one thread at a time.
#pragma once

#include "vessick_export.h"

#include <map>
#include <string>
#include <vector>

struct HKEY__;

struct FLASH_DEVICE
{
    int devid = 0;
    std::string name;
    int manufacid = 0;
    int extid = 0;
    int useulvek = 0;
    int typwordptime = 0;
    int maxwordptime = 0;
    int typbuffptime = 0;
    int maxbuffptime = 0;
};

class VESSICK_EXPORT PGM_USER_FLASH
{
public:
    PGM_USER_FLASH() = default;
    PGM_USER_FLASH(const PGM_USER_FLASH&) = default;
    PGM_USER_FLASH& operator=(const PGM_USER_FLASH&) = default;
    ~PGM_USER_FLASH() = default;

    // Appends every readable part, in the registry's enumeration order.
    void get_user_defined_flash(std::vector<FLASH_DEVICE>* parts);
    // Reads the nine values of one subkey; false at the first missing or unreadable one (the
    // fields read before it stay in `part`).
    bool load_flash_data(FLASH_DEVICE* part, const char* subkey);
    // Writes the part's nine values under its subkey.
    void add_user_defined_flash(FLASH_DEVICE* part);
    bool remove_user_defined_flash(unsigned manufacturer_id, unsigned device_id, unsigned extended_id);

    // The subkey name of a part: "FlashPart-" and the part key in upper-case hexadecimal.
    static std::string subkey_name(unsigned manufacturer_id, unsigned device_id, unsigned extended_id);

private:
    static HKEY__* open_key();
    const char* get_registry_value(const char* path);
    bool get_value(const char* path, char* buffer, unsigned long size);
    bool set_value(const char* path, const char* text);
    bool delete_key(const char* subkey);

    std::map<std::string, std::string> m_values;
};
