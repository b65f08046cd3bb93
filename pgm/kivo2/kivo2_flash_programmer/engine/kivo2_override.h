// Flash override data: named sections of key/value pairs, one per flash device, that tell the
// drivers what a device does not say about itself (its sector layout, corrections to its CFI
// tables).  Sections come from the caller's override files, appended to one process-wide list
// in file order and never removed, and from a built-in table searched after that list; a
// lookup takes the first section whose name matches exactly (letter case counts).
//
// Threading: read and looked up on the engine's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct OVERRIDE_SECTION
{
    std::string name;
    std::shared_ptr<const std::string> source;  // the file it came from; null when built in
    std::vector<std::pair<std::string, std::string>> pairs;  // in file order
};

// The section a lookup found (or none) and a position for walking its keys.
class OVERRIDE_CURSOR
{
public:
    const OVERRIDE_SECTION* get_section() const { return m_section; }
    // The path of the file the section came from; null for built-in data or no section.
    const char* get_source() const
    {
        return m_section != nullptr && m_section->source ? m_section->source->c_str() : nullptr;
    }

private:
    friend bool find_override_section(OVERRIDE_CURSOR& cursor, const char* name);
    friend const char* next_override_key(OVERRIDE_CURSOR& cursor, bool first);
    const OVERRIDE_SECTION* m_section = nullptr;
    std::size_t m_position = 0;
};

// Reads one override file and appends its sections.  False when the file cannot be opened or
// read, a folder say ("Unable to open override file" on standard error) or has a syntax error ("Syntax error in
// override file (line N)" on standard output; the sections read before it stay).  Lines are
// read whole; a line over 64 KiB is a syntax error.  A file longer than 1 MiB is refused at the
// line that passes it ("Override file ... is longer than 1048576 bytes (line N)" on standard
// output), so that a file that never ends, of short lines too, is not read for ever.
bool read_override_file(const char* path);
// The step for the soft-processor kit's own override file: it reads nothing and succeeds.
bool read_kit_override_file(const char* folder, const char* name);

bool find_override_section(OVERRIDE_CURSOR& cursor, const char* name);
// The value of the first pair with this key; null when there is none or no section.
const char* find_override_value(const OVERRIDE_CURSOR& cursor, const char* key);
// The first key (`first`), or the one after the current position; null at the end.
const char* next_override_key(OVERRIDE_CURSOR& cursor, bool first);
// Test hook, never called by the engine: forgets every section read from files (the built-in
// ones stay), so that a test or fuzz target can read file after file without the list growing.
// Cursors on forgotten sections must not be used again.
void kivo2_test_forget_override_sections();
// A value as a decimal number: digits only, at most 0xFFFFFFFF; false otherwise (also for null).
bool override_decimal(const char* text, std::uint32_t& value);
