// Location constraints of the fitter framework.
//
// A source (FMAIN_CONSTRAINT_SOURCE) says who set a constraint: 0x2000 is the user's location
// assignment, the placers use their own kinds.  A locked constraint (FMAIN_LOCKED_CONSTRAINT)
// is one exact location (x, y, sub-location), a partial one (x and y, any sub-location) or a
// region (a rectangle; -1 bounds mean an unbounded region).  A location constraint
// (FMAIN_LOCATION_CONSTRAINT) holds at most one locked constraint per source; the last one set
// is the effective one and its source the constraint's source.  A constraint without any
// locked constraint is floating.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#define PEMBERLYN_EXPORT __attribute__((visibility("default")))

// Why the framework refused a constraint (values in fitcc_placement_director.h).
enum FITCC_FAIL_REASON_ENUM : int;
class FITCC_MSGR;

class PEMBERLYN_EXPORT FMAIN_CONSTRAINT_SOURCE
{
public:
    static constexpr unsigned USER_ASSIGNMENT = 0x2000;

    explicit FMAIN_CONSTRAINT_SOURCE(unsigned kind = 0) : m_kind(kind) {}
    unsigned get_kind() const { return m_kind; }
    bool is_source(unsigned kind) const { return m_kind == kind; }
    bool operator==(const FMAIN_CONSTRAINT_SOURCE& other) const { return m_kind == other.m_kind; }
    bool operator!=(const FMAIN_CONSTRAINT_SOURCE& other) const { return m_kind != other.m_kind; }

private:
    unsigned m_kind;
};

class PEMBERLYN_EXPORT FMAIN_LOCKED_CONSTRAINT
{
public:
    // One location; a sub-location of -1 leaves the sub-location open.
    FMAIN_LOCKED_CONSTRAINT(int x, int y, int sub_location = -1);
    // A region from (x_min, y_min) to (x_max, y_max), inclusive.
    static FMAIN_LOCKED_CONSTRAINT make_region(int x_min, int y_min, int x_max, int y_max);

    int get_x() const { return m_x_min; }
    int get_y() const { return m_y_min; }
    int get_sub_location() const { return m_sub_location; }
    int get_x_min() const { return m_x_min; }
    int get_y_min() const { return m_y_min; }
    int get_x_max() const { return m_x_max; }
    int get_y_max() const { return m_y_max; }
    bool is_region() const { return m_region; }
    // One location with its sub-location given.
    bool is_specified_exactly() const { return !m_region && m_sub_location >= 0 && m_x_min >= 0 && m_y_min >= 0; }
    // Whether every location that `other` allows is allowed here.
    bool contains(const FMAIN_LOCKED_CONSTRAINT& other) const;
    // "X3_Y7_N2", "X3_Y7" without a sub-location, "X1_Y2_TO_X5_Y6" for a region.
    std::string get_descriptive_string() const;

    bool operator==(const FMAIN_LOCKED_CONSTRAINT& other) const;
    bool operator!=(const FMAIN_LOCKED_CONSTRAINT& other) const { return !(*this == other); }

private:
    FMAIN_LOCKED_CONSTRAINT() = default;
    int m_x_min = -1;
    int m_y_min = -1;
    int m_x_max = -1;
    int m_y_max = -1;
    int m_sub_location = -1;
    bool m_region = false;
};

class PEMBERLYN_EXPORT FMAIN_LOCATION_CONSTRAINT
{
public:
    // Floating: no locked constraint.
    FMAIN_LOCATION_CONSTRAINT() = default;
    FMAIN_LOCATION_CONSTRAINT(const FMAIN_LOCKED_CONSTRAINT& locked, const FMAIN_CONSTRAINT_SOURCE& source);

    bool is_floating() const { return m_entries.empty(); }
    // The source of the effective locked constraint; kind 0 when floating.
    FMAIN_CONSTRAINT_SOURCE get_source() const;
    bool has_locked_constraint(const FMAIN_CONSTRAINT_SOURCE& source) const;
    // The locked constraint of that source; null when there is none.
    const FMAIN_LOCKED_CONSTRAINT* get_locked_constraint(const FMAIN_CONSTRAINT_SOURCE& source) const;
    // The sources of the locked constraints, oldest first.
    std::vector<FMAIN_CONSTRAINT_SOURCE> get_sources() const
    {
        std::vector<FMAIN_CONSTRAINT_SOURCE> sources;
        for (const ENTRY& entry : m_entries)
            sources.push_back(entry.source);
        return sources;
    }
    // The effective locked constraint; null when floating.
    const FMAIN_LOCKED_CONSTRAINT* get_effective_locked_constraint() const;
    // The most recent locked constraint whose source kind shares a bit with `source_mask`.
    const FMAIN_LOCKED_CONSTRAINT* get_locked_for_set(unsigned source_mask) const;
    // Sets (or replaces) the locked constraint of that source; it becomes the effective one.
    void set_locked_constraint(const FMAIN_LOCKED_CONSTRAINT& locked, const FMAIN_CONSTRAINT_SOURCE& source);
    void remove_locked_constraint(const FMAIN_CONSTRAINT_SOURCE& source);
    // Adds the locked constraints of `other` under their sources, in their order.
    void merge(const FMAIN_LOCATION_CONSTRAINT& other);
    // Whether the effective location of `other` keeps to this constraint's user assignment (a
    // locked constraint of source 0x2000): it must lie inside it.  A constraint without a user
    // assignment accepts everything.  `fail_reason` (may be null) receives
    // FITCC_FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT on a contradiction and is left alone
    // otherwise; `msgr` is not used here.
    bool check_constraint(const FMAIN_LOCATION_CONSTRAINT& other, const FMAIN_CONSTRAINT_SOURCE& source,
                          FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr) const;
    // The effective location's text, "FLOATING" when there is none.
    std::string get_descriptive_location_string() const;

    bool operator==(const FMAIN_LOCATION_CONSTRAINT& other) const;
    bool operator!=(const FMAIN_LOCATION_CONSTRAINT& other) const { return !(*this == other); }

private:
    struct ENTRY
    {
        FMAIN_CONSTRAINT_SOURCE source;
        FMAIN_LOCKED_CONSTRAINT locked{-1, -1};
        bool operator==(const ENTRY& other) const { return source == other.source && locked == other.locked; }
    };
    // The entries, held in place while there are at most INLINE of them (a constraint nearly
    // always has one or two sources), so that making and copying a constraint allocates nothing.
    class ENTRIES
    {
    public:
        ENTRIES() = default;
        ENTRIES(const ENTRIES&) = default;
        ENTRIES& operator=(const ENTRIES&) = default;
        // A moved-from list is empty, as a moved-from vector is.
        ENTRIES(ENTRIES&& other) noexcept { *this = std::move(other); }
        ENTRIES& operator=(ENTRIES&& other) noexcept
        {
            if (this != &other) {
                for (std::size_t i = 0; i < INLINE; ++i)
                    m_inline[i] = other.m_inline[i];
                m_spill = std::move(other.m_spill);
                m_size = other.m_size;
                other.m_spill.clear();
                other.m_size = 0;
            }
            return *this;
        }
        bool empty() const { return m_size == 0; }
        const ENTRY* begin() const { return m_spill.empty() ? m_inline : m_spill.data(); }
        const ENTRY* end() const { return begin() + m_size; }
        const ENTRY& back() const { return end()[-1]; }
        void push_back(const ENTRY& entry)
        {
            if (m_spill.empty() && m_size < INLINE) {
                m_inline[m_size++] = entry;
                return;
            }
            if (m_spill.empty())
                m_spill.assign(m_inline, m_inline + m_size);
            m_spill.push_back(entry);
            ++m_size;
        }
        // Drops the entries of `source`, keeping the others' order.
        void remove(const FMAIN_CONSTRAINT_SOURCE& source)
        {
            ENTRY* first = m_spill.empty() ? m_inline : m_spill.data();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < m_size; ++i)
                if (first[i].source != source)
                    first[kept++] = first[i];
            m_size = kept;
            if (!m_spill.empty())
                m_spill.resize(kept, ENTRY());
        }
        bool operator==(const ENTRIES& other) const
        {
            if (m_size != other.m_size)
                return false;
            for (const ENTRY *a = begin(), *b = other.begin(); a != end(); ++a, ++b)
                if (!(*a == *b))
                    return false;
            return true;
        }

    private:
        static constexpr std::size_t INLINE = 2;
        ENTRY m_inline[INLINE];
        std::vector<ENTRY> m_spill;  // all entries once there were more than INLINE; else empty
        std::size_t m_size = 0;
    };
    ENTRIES m_entries;  // oldest first; the last is the effective one
};
