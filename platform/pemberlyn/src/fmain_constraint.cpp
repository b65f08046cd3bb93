/*
 * Keeps the placement constraints of one object as a list of entries, a source with its locked
 * location or region each, and tests whether one location holds another. The order of the list is
 * the precedence: the last entry is the effective one, and setting a source puts its entry at the
 * back. Lookups read the list by source, by a mask of source kinds or from the back, and an empty
 * list means unconstrained. Checks between two constraints rest on
 * FMAIN_LOCKED_CONSTRAINT::contains.
 */
#include "fmain_constraint.h"

#include <cstdio>

namespace {

// The value of FITCC_FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT.
constexpr int FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT = 2;

// A bounded side refuses an open value, because an open range reaches past the bound: 3..10 holds
// 4..10 but not -1..10, while -1..10 holds both.
bool covers(int low, int high, int value_low, int value_high)
{
    // A bound of -1 is open; any other bound holds, so another negative one holds nothing.
    if (low < -1 || high < -1)
        return false;
    return (low == -1 || (value_low >= 0 && value_low >= low)) &&
           (high == -1 || (value_high >= 0 && value_high <= high));
}

}  // namespace

// A single location has equal minimum and maximum, so contains tests it with the same range code
// as a region. An x or y of -1 leaves that axis open.
FMAIN_LOCKED_CONSTRAINT::FMAIN_LOCKED_CONSTRAINT(int x, int y, int sub_location)
    : m_x_min(x), m_y_min(y), m_x_max(x), m_y_max(y), m_sub_location(sub_location)
{
}

// The corners are stored as given, not sorted, so the caller passes the smaller coordinate first.
FMAIN_LOCKED_CONSTRAINT FMAIN_LOCKED_CONSTRAINT::make_region(int x_min, int y_min, int x_max, int y_max)
{
    FMAIN_LOCKED_CONSTRAINT region;
    region.m_x_min = x_min;
    region.m_y_min = y_min;
    region.m_x_max = x_max;
    region.m_y_max = y_max;
    region.m_region = true;
    return region;
}

bool FMAIN_LOCKED_CONSTRAINT::contains(const FMAIN_LOCKED_CONSTRAINT& other) const
{
    if (!covers(m_x_min, m_x_max, other.m_x_min, other.m_x_max) ||
        !covers(m_y_min, m_y_max, other.m_y_min, other.m_y_max))
        return false;
    // Without a sub-location the ranges alone decide. X3_Y7 therefore contains X3_Y7_N2, but
    // X3_Y7_N2 does not contain X3_Y7.
    if (m_region || m_sub_location < 0)
        return true;
    return !other.m_region && other.m_sub_location == m_sub_location;
}

std::string FMAIN_LOCKED_CONSTRAINT::get_descriptive_string() const
{
    // Four 11-character numbers and the fixed letters of a region take 54 characters, so 96 leaves
    // room.
    char text[96];
    if (m_region)
        std::snprintf(text, sizeof text, "X%d_Y%d_TO_X%d_Y%d", m_x_min, m_y_min, m_x_max, m_y_max);
    else if (m_sub_location >= 0)
        std::snprintf(text, sizeof text, "X%d_Y%d_N%d", m_x_min, m_y_min, m_sub_location);
    else
        std::snprintf(text, sizeof text, "X%d_Y%d", m_x_min, m_y_min);
    return text;
}

bool FMAIN_LOCKED_CONSTRAINT::operator==(const FMAIN_LOCKED_CONSTRAINT& other) const
{
    return m_x_min == other.m_x_min && m_y_min == other.m_y_min && m_x_max == other.m_x_max &&
           m_y_max == other.m_y_max && m_sub_location == other.m_sub_location && m_region == other.m_region;
}

FMAIN_LOCATION_CONSTRAINT::FMAIN_LOCATION_CONSTRAINT(const FMAIN_LOCKED_CONSTRAINT& locked,
                                                     const FMAIN_CONSTRAINT_SOURCE& source)
{
    m_entries.push_back({source, locked});
}

FMAIN_CONSTRAINT_SOURCE FMAIN_LOCATION_CONSTRAINT::get_source() const
{
    return m_entries.empty() ? FMAIN_CONSTRAINT_SOURCE() : m_entries.back().source;
}

bool FMAIN_LOCATION_CONSTRAINT::has_locked_constraint(const FMAIN_CONSTRAINT_SOURCE& source) const
{
    return get_locked_constraint(source) != nullptr;
}

const FMAIN_LOCKED_CONSTRAINT* FMAIN_LOCATION_CONSTRAINT::get_locked_constraint(const FMAIN_CONSTRAINT_SOURCE& source) const
{
    // The result points into the list, so use it before the constraint changes.
    for (const ENTRY& entry : m_entries)
        if (entry.source == source)
            return &entry.locked;
    return nullptr;
}

const FMAIN_LOCKED_CONSTRAINT* FMAIN_LOCATION_CONSTRAINT::get_effective_locked_constraint() const
{
    return m_entries.empty() ? nullptr : &m_entries.back().locked;
}

const FMAIN_LOCKED_CONSTRAINT* FMAIN_LOCATION_CONSTRAINT::get_locked_for_set(unsigned source_mask) const
{
    // Walks from the back, so among the kinds in the mask the entry with the highest precedence
    // wins; an empty list gives null.
    for (const ENTRY* it = m_entries.end(); it != m_entries.begin();) {
        --it;
        if ((it->source.get_kind() & source_mask) != 0)
            return &it->locked;
    }
    return nullptr;
}

void FMAIN_LOCATION_CONSTRAINT::set_locked_constraint(const FMAIN_LOCKED_CONSTRAINT& locked,
                                                      const FMAIN_CONSTRAINT_SOURCE& source)
{
    // Removing first keeps one entry per source and lets the new one go to the back, where it
    // becomes effective even if the source was set long before.
    remove_locked_constraint(source);
    m_entries.push_back({source, locked});
}

void FMAIN_LOCATION_CONSTRAINT::remove_locked_constraint(const FMAIN_CONSTRAINT_SOURCE& source)
{
    m_entries.remove(source);
}

void FMAIN_LOCATION_CONSTRAINT::merge(const FMAIN_LOCATION_CONSTRAINT& other)
{
    // Replays the entries in their own order, so the effective entry of `other` ends up effective
    // here too. Merging R, P into P, Q leaves P last, with the location from `other`.
    for (const ENTRY& entry : other.m_entries)
        set_locked_constraint(entry.locked, entry.source);
}

bool FMAIN_LOCATION_CONSTRAINT::check_constraint(const FMAIN_LOCATION_CONSTRAINT& other,
                                                 const FMAIN_CONSTRAINT_SOURCE& source,
                                                 FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr) const
{
    (void)source;
    (void)msgr;
    // Only the user's own entry can refuse, whatever its place in the list; `source` and `msgr` do
    // not influence the answer.
    const FMAIN_LOCKED_CONSTRAINT* user =
        get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT));
    const FMAIN_LOCKED_CONSTRAINT* wanted = other.get_effective_locked_constraint();
    if (user == nullptr || wanted == nullptr || user->contains(*wanted))
        return true;
    // Written on failure only; after success the caller's variable still has its old value.
    if (fail_reason != nullptr)
        *fail_reason = static_cast<FITCC_FAIL_REASON_ENUM>(FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT);
    return false;
}

std::string FMAIN_LOCATION_CONSTRAINT::get_descriptive_location_string() const
{
    return m_entries.empty() ? std::string("FLOATING") : m_entries.back().locked.get_descriptive_string();
}

bool FMAIN_LOCATION_CONSTRAINT::operator==(const FMAIN_LOCATION_CONSTRAINT& other) const
{
    return m_entries == other.m_entries;
}
