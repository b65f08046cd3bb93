// Checks of a database entry once its whole archive was read (the objects an entry reaches
// are filled after it, so these cannot run inside its serialiser).  Internal to the library.
#pragma once

class PGMIO_PCF_ENTRY;
class PGMIO_ADAPTER_ENTRY;

// Null when the entry is sound; otherwise why it is not.  `can_free` turns false when an
// object that one owner frees is reached from two places: such an entry must not be
// destroyed (its destructor would free that object twice) and is left unreleased.
const char* pgmio_pcf_entry_check(const PGMIO_PCF_ENTRY& entry, bool& can_free);
const char* pgmio_adapter_entry_check(const PGMIO_ADAPTER_ENTRY& entry, bool& can_free);
