// Test support of the fitter framework's placement: small placement problems (LABs of logic
// elements in columns, with or without gaps; LUT/register pairs, carry chains, lone LUTs and
// registers, DDIO register groups; registers on clocks and control signals; binding locations and
// preferences), the fit world built from one, and the reference that decides whether a legal
// layout holds the problem and reads a fit's placement for legality on its own.  The reference
// never asks the placement nor the family's rule object: it has its own reading of every rule
// (sites, the chain layout, groups, the LAB-wide limits), written from the family's documents.
// Shared by the placement table, the property test and the placement's fuzz target; no
// GoogleTest here.
//
// The grid: LABs (x, y) of logic elements k = 0 .. LE_MAX - 1, each a LUT site at N 2k (element
// 516) and a register site at N 2k + 1 (element 517, or in a LAB beside the pins another element
// that takes registers); a gapped LAB lacks some elements (both sites).  A LAB is a location whose
// sub-location 0 is a LUT site, so each LAB has its element 0.
//
// The chain layout: a carry chain's cells take LUT sites, each at Z + 2 of the one before in the
// same LAB; after Z 30, the last position of a LAB, the next cell is at Z 0 of the LAB right
// below (same X, Y - 1).  A layout that needs a site the LAB lacks (a gap, a LAB of fewer than
// sixteen elements) does not exist.  Each cell's register, when it has one, takes the register
// site beside the cell (Z + 1); a pair's register the one beside its LUT.  A DDIO register group
// keeps its registers in one LAB, on any sites there that take a register.
//
// The LAB-wide limits (every register placed in the LAB counts, whatever its site's element):
// at most 2 distinct clocks, 2 distinct asynchronous clears, 2 distinct (clock, enable) pairs and
// 1 distinct (synchronous clear, synchronous load) pair.  A register reads as: clock and enable
// (none and none with its output unused, as every register's output here is: it adds nothing;
// otherwise a missing clock is the GND signal and a missing enable the VCC signal, the enable
// port being active high), its clear when it has one, its synchronous clear/load pair when it
// has either.  Clock pins (one pad each, at X 0, Y c, N 0, element 610) feed the clocks, control
// pins (X 0, Y clocks + s) the other signals.
//
// The reference decides in three ways, each bounded.  A count: a LAB holds at most two clock
// domains (distinct clock/enable pairs), so the domains bound to a set of LABs and the LABs that
// hold them form a graph whose connected parts of v domains and e LABs need e >= v - 1 and 16e at
// least their logic elements; the least LABs of the domains, the best split into such parts (a
// dynamic programme over domain sizes), above the LABs there proves that no layout exists.  A
// construction: a layout of pairs by first fit, or the witness the problem was drawn around, that
// its own reading below finds legal.  Else an exact search (units in order of fewest choices,
// LAB-level choices for lone atoms and groups with a matching of their sites, one order only for
// units that cannot be told apart) on problems of up to FITCC_REF_SEARCH_UNITS units, which stops
// after FITCC_REF_WORK_BOUND choices and then answers "unknown".  A caller takes "unknown" as no
// verdict, never as agreement.
#pragma once

#include "cdb_atom_test.h"
#include "fitcc_env.h"
#include "fmain_constraint.h"
#include "halvardt_test.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

constexpr int FITCC_REF_LE_MAX = 16;         // logic elements a LAB may have
constexpr int FITCC_REF_LAST_Z = 30;         // the last chain position of a LAB
constexpr int FITCC_REF_CLOCKS_PER_LAB = 2;  // distinct clocks of a LAB
constexpr int FITCC_REF_CLEARS_PER_LAB = 2;  // distinct asynchronous clears
constexpr int FITCC_REF_CLOCK_ENABLES_PER_LAB = 2;  // distinct (clock, enable) pairs
constexpr int FITCC_REF_SLOAD_SCLRS_PER_LAB = 1;    // distinct (sclr, sload) pairs
constexpr long FITCC_REF_WORK_BOUND = 200000;       // choices the reference tries before "unknown"
constexpr std::size_t FITCC_REF_SEARCH_UNITS = 40;  // units beyond which the reference does not search
constexpr int FITCC_REF_REGISTER_ELEMENT = 517;     // LE_FF
constexpr int FITCC_REF_OTHER_REGISTER_ELEMENT = 612;  // a register site of its own element (beside the pins)

struct FITCC_REF_LAB
{
    int x = 1;
    int y = 1;
    std::vector<int> elements;  // the logic elements it has, ascending
    int register_element = FITCC_REF_REGISTER_ELEMENT;  // of its register sites
};

enum FITCC_REF_KIND
{
    FITCC_REF_PAIR,   // a LUT and the register it feeds
    FITCC_REF_CHAIN,  // a carry chain, each cell with its register unless left without
    FITCC_REF_LUT,    // a lone LUT
    FITCC_REF_REG,    // a lone register
    FITCC_REF_GROUP,  // a DDIO register group: its registers in one LAB
};

// The control signals of a register: a clock pin, control pins for the others; -1: none.
struct FITCC_REF_SIGNALS
{
    int clock = -1;
    int enable = -1;
    int aclr = -1;
    int sclr = -1;
    int sload = -1;
    bool operator==(const FITCC_REF_SIGNALS& other) const
    {
        return std::tie(clock, enable, aclr, sclr, sload) ==
               std::tie(other.clock, other.enable, other.aclr, other.sclr, other.sload);
    }
};

// A unit and its members' locations.  Members: a pair's LUT (0) and register (1); a chain's
// cell i (2i) and its register (2i + 1, absent for a cell in `unregistered`); a group's
// registers; a lone atom (0).
struct FITCC_REF_UNIT
{
    FITCC_REF_KIND kind = FITCC_REF_PAIR;
    int size = 1;    // cells of a chain, registers of a group
    int clock = -1;  // the clock pin of its registers, -1: none
    std::map<int, FMAIN_LOCKED_CONSTRAINT> binding;     // by member: the user's location, added through the design
    std::map<int, FMAIN_LOCKED_CONSTRAINT> preferred;   // by member: a location of another source (0x40)
    std::map<int, FMAIN_LOCKED_CONSTRAINT> builder;     // by member: the builder's location (binds a unit of one atom)
    FITCC_REF_SIGNALS control;                          // enable, clears and loads of its registers (not the clock)
    std::map<int, FITCC_REF_SIGNALS> member_signals;    // by register member: all its signals, in place of the above
    std::uint64_t unregistered = 0;                     // chain cells (bit i) without a register

    int members() const
    {
        switch (kind) {
        case FITCC_REF_PAIR: return 2;
        case FITCC_REF_CHAIN: return 2 * size;
        case FITCC_REF_GROUP: return size;
        default: return 1;
        }
    }
    bool member_is_register(int member) const
    {
        switch (kind) {
        case FITCC_REF_PAIR:
        case FITCC_REF_CHAIN: return member % 2 == 1;
        case FITCC_REF_LUT: return false;
        default: return true;
        }
    }
    // Whether the member is an atom of the design (a chain cell's register may be absent).
    bool has_member(int member) const
    {
        return kind != FITCC_REF_CHAIN || member % 2 == 0 || member / 2 >= 64 || ((unregistered >> (member / 2)) & 1u) == 0;
    }
    FITCC_REF_SIGNALS signals_of(int member) const
    {
        const auto found = member_signals.find(member);
        if (found != member_signals.end())
            return found->second;
        FITCC_REF_SIGNALS signals = control;
        signals.clock = clock;
        return signals;
    }
    // The atoms of the design the unit has.
    int atoms() const
    {
        int count = 0;
        for (int member = 0; member < members(); ++member)
            count += has_member(member) ? 1 : 0;
        return count;
    }
    // The locations that bind the placement: the builder's location too where the unit is one
    // atom alone (a lone LUT or register, a group of one register, a chain of one cell without
    // its register), whatever its kind.
    std::map<int, FMAIN_LOCKED_CONSTRAINT> binding_locations() const
    {
        std::map<int, FMAIN_LOCKED_CONSTRAINT> all;
        for (const auto& [member, locked] : binding)
            if (member >= 0 && member < members() && has_member(member))
                all.emplace(member, locked);
        if (atoms() == 1)
            for (const auto& [member, locked] : builder)
                if (member >= 0 && member < members() && has_member(member))
                    all.emplace(member, locked);
        return all;
    }
};

struct FITCC_REF_SITE
{
    int x;
    int y;
    int z;
    bool operator<(const FITCC_REF_SITE& other) const
    {
        return std::tie(x, y, z) < std::tie(other.x, other.y, other.z);
    }
    bool operator==(const FITCC_REF_SITE& other) const { return x == other.x && y == other.y && z == other.z; }
};

struct FITCC_REF_PROBLEM
{
    std::vector<FITCC_REF_LAB> labs;
    int clocks = 0;  // clock pins
    std::vector<FITCC_REF_UNIT> units;
    int controls = 0;  // control pins (enables, clears, loads)
    // By unit, where a layout the problem was drawn around puts a pair's LUT (empty: none known);
    // the reference takes it only once its own reading finds that layout legal.
    std::vector<FITCC_REF_SITE> witness = {};
};

enum FITCC_REF_VERDICT
{
    FITCC_REF_NO_LAYOUT,  // proved: no legal layout holds the problem
    FITCC_REF_LAYOUT,     // a legal layout was found
    FITCC_REF_UNKNOWN,    // the work bound ran out first: no verdict
};

// Whether a binding location allows (x, y, z): an exact location, a LAB (no sub-location) or a
// region (bounds of -1 open).
inline bool fitcc_ref_allows(const FMAIN_LOCKED_CONSTRAINT& locked, int x, int y, int z)
{
    const auto within = [](int low, int high, int value) { return (low == -1 || value >= low) && (high == -1 || value <= high); };
    if (locked.is_region())
        return within(locked.get_x_min(), locked.get_x_max(), x) && within(locked.get_y_min(), locked.get_y_max(), y);
    return locked.get_x() == x && locked.get_y() == y && (locked.get_sub_location() == -1 || locked.get_sub_location() == z);
}

// The distinct control signals of one LAB's registers, counted as the family counts them.
class FITCC_REF_LAB_TALLY
{
public:
    void add(const FITCC_REF_SIGNALS& s)
    {
        constexpr int NONE = -1;
        constexpr int GND = -2;
        constexpr int VCC = -3;
        const auto clock_id = [](int pin) { return pin < 0 ? NONE : 1000 + pin; };
        const auto control_id = [](int pin) { return pin < 0 ? NONE : 2000 + pin; };
        int clock = clock_id(s.clock);
        int enable = control_id(s.enable);
        if (clock != NONE || enable != NONE) {
            if (clock == NONE)
                clock = GND;
            if (enable == NONE)
                enable = VCC;
            m_clocks.insert(clock);
            m_clock_enables.insert({clock, enable});
        }
        if (s.aclr >= 0)
            m_clears.insert(control_id(s.aclr));
        if (s.sclr >= 0 || s.sload >= 0)
            m_sload_sclrs.insert({control_id(s.sclr), control_id(s.sload)});
    }
    // The first limit broken ("" when none): "clk", "aclear", "clk/ena", "sload/sclr".
    std::string excess() const
    {
        if (m_clocks.size() > static_cast<std::size_t>(FITCC_REF_CLOCKS_PER_LAB))
            return "clk";
        if (m_clears.size() > static_cast<std::size_t>(FITCC_REF_CLEARS_PER_LAB))
            return "aclear";
        if (m_clock_enables.size() > static_cast<std::size_t>(FITCC_REF_CLOCK_ENABLES_PER_LAB))
            return "clk/ena";
        if (m_sload_sclrs.size() > static_cast<std::size_t>(FITCC_REF_SLOAD_SCLRS_PER_LAB))
            return "sload/sclr";
        return "";
    }

private:
    std::set<int> m_clocks;
    std::set<std::pair<int, int>> m_clock_enables;
    std::set<int> m_clears;
    std::set<std::pair<int, int>> m_sload_sclrs;
};

// The least LABs that clock domains of these sizes (logic elements each) take, two domains a
// LAB at most: the best split of the domains into parts, a part of v domains and L logic elements
// taking max(v - 1, ceil(L / 16), 1) LABs (see FITCC_REF_RULES::domains_lack_labs), by a dynamic
// programme over how many domains of each size are left; 0 when the programme would be too large
// to run (no count).
inline int fitcc_ref_least_labs(const std::vector<int>& sizes)
{
    std::map<int, int> count_of;
    for (const int size : sizes)
        count_of[size] += 1;
    std::vector<int> size;
    std::vector<int> count;
    for (const auto& [s, c] : count_of) {
        size.push_back(s);
        count.push_back(c);
    }
    long states = 1;
    long steps = 1;
    for (const int c : count) {
        states *= c + 1;
        steps *= static_cast<long>(c + 1) * (c + 2) / 2;
        if (states > 100000 || steps > 4000000)
            return 0;
    }
    // State: how many domains of each size are left, in mixed radix.
    const auto decode = [&](long index) {
        std::vector<int> left(count.size());
        for (std::size_t i = 0; i < count.size(); ++i) {
            left[i] = static_cast<int>(index % (count[i] + 1));
            index /= count[i] + 1;
        }
        return left;
    };
    const auto encode = [&](const std::vector<int>& left) {
        long index = 0;
        for (std::size_t i = count.size(); i-- > 0;)
            index = index * (count[i] + 1) + left[i];
        return index;
    };
    std::vector<int> least(static_cast<std::size_t>(states), 0);
    for (long index = 1; index < states; ++index) {
        const std::vector<int> left = decode(index);
        int best = -1;
        // Every part that takes t[i] <= left[i] domains of size i, not none.
        std::vector<int> t(count.size(), 0);
        for (;;) {
            std::size_t i = 0;
            while (i < t.size() && t[i] == left[i])
                t[i++] = 0;
            if (i == t.size())
                break;
            ++t[i];
            int domains = 0;
            int elements = 0;
            std::vector<int> rest = left;
            for (std::size_t j = 0; j < t.size(); ++j) {
                domains += t[j];
                elements += t[j] * size[j];
                rest[j] -= t[j];
            }
            const int part = std::max({domains - 1, (elements + FITCC_REF_LE_MAX - 1) / FITCC_REF_LE_MAX, 1});
            const int total = part + least[static_cast<std::size_t>(encode(rest))];
            if (best < 0 || total < best)
                best = total;
        }
        least[static_cast<std::size_t>(index)] = best;
    }
    return least.back();
}

// The reference's reading of the rules, on the problem's grid.
class FITCC_REF_RULES
{
public:
    explicit FITCC_REF_RULES(const FITCC_REF_PROBLEM& problem) : m_problem(problem)
    {
        for (std::size_t i = 0; i < problem.labs.size(); ++i) {
            const FITCC_REF_LAB& lab = problem.labs[i];
            m_lab_index.emplace(std::pair<int, int>{lab.x, lab.y}, static_cast<int>(i));
            for (const int k : lab.elements)
                m_elements.insert({lab.x, lab.y, k});
        }
    }

    bool has_element(int x, int y, int k) const { return m_elements.count({x, y, k}) != 0; }
    static FITCC_REF_SITE lut_site(const std::tuple<int, int, int>& le) { return {std::get<0>(le), std::get<1>(le), 2 * std::get<2>(le)}; }
    static FITCC_REF_SITE reg_site(const std::tuple<int, int, int>& le) { return {std::get<0>(le), std::get<1>(le), 2 * std::get<2>(le) + 1}; }
    const std::set<std::tuple<int, int, int>>& elements() const { return m_elements; }
    // Whether (x, y, z) is a site of the grid.
    bool is_site(const FITCC_REF_SITE& site) const { return site.z >= 0 && has_element(site.x, site.y, site.z / 2); }

    // Every layout of a pair or chain that keeps its binding locations: the sites of its members
    // in member order (an absent register member gets its site too, unused).
    std::vector<std::vector<FITCC_REF_SITE>> rigid_layouts(const FITCC_REF_UNIT& unit) const
    {
        std::vector<std::vector<FITCC_REF_SITE>> all;
        const std::map<int, FMAIN_LOCKED_CONSTRAINT> binding = unit.binding_locations();
        const int cells = unit.kind == FITCC_REF_CHAIN ? unit.size : 1;
        for (const auto& start : m_elements) {
            std::vector<FITCC_REF_SITE> sites;
            FITCC_REF_SITE cell = lut_site(start);
            for (int i = 0; i < cells; ++i) {
                if (i > 0)
                    cell = cell.z == FITCC_REF_LAST_Z ? FITCC_REF_SITE{cell.x, cell.y - 1, 0} : FITCC_REF_SITE{cell.x, cell.y, cell.z + 2};
                if (!is_site(cell))
                    break;
                sites.push_back(cell);
                sites.push_back({cell.x, cell.y, cell.z + 1});
            }
            if (static_cast<int>(sites.size()) != 2 * cells)
                continue;
            bool holds = true;
            for (const auto& [member, locked] : binding)
                holds = holds && fitcc_ref_allows(locked, sites[static_cast<std::size_t>(member)].x,
                                                  sites[static_cast<std::size_t>(member)].y, sites[static_cast<std::size_t>(member)].z);
            if (holds)
                all.push_back(std::move(sites));
        }
        return all;
    }

    // Whether the member of a lone atom or group may take the site (of its kind, in its binding).
    bool member_may_take(const FITCC_REF_UNIT& unit, int member, const FITCC_REF_SITE& site) const
    {
        if (!is_site(site) || (site.z % 2 == 1) != unit.member_is_register(member))
            return false;
        const std::map<int, FMAIN_LOCKED_CONSTRAINT> binding = unit.binding_locations();
        const auto found = binding.find(member);
        return found == binding.end() || fitcc_ref_allows(found->second, site.x, site.y, site.z);
    }

    // The verdict: a count that proves too few LABs for the clock domains bound to them, else a
    // layout built by first fit (or the problem's witness) that this reading finds legal, else the
    // exact search on problems of up to FITCC_REF_SEARCH_UNITS units ("unknown" beyond).
    FITCC_REF_VERDICT decide() const
    {
        if (domains_lack_labs())
            return FITCC_REF_NO_LAYOUT;
        if (builds_a_layout())
            return FITCC_REF_LAYOUT;
        if (m_problem.units.size() > FITCC_REF_SEARCH_UNITS)
            return FITCC_REF_UNKNOWN;
        return SEARCH(*this, FITCC_REF_WORK_BOUND).run();
    }

    // The exact search alone, within `bound` choices ("unknown" beyond).
    FITCC_REF_VERDICT decide_by_search(long bound = FITCC_REF_WORK_BOUND) const { return SEARCH(*this, bound).run(); }

    // The LABs of the grid a unit's binding locations leave it (every LAB where it has none): those
    // with a site of each bound member's kind inside the member's location.
    std::set<std::pair<int, int>> allowed_labs(const FITCC_REF_UNIT& unit) const
    {
        std::set<std::pair<int, int>> labs;
        const std::map<int, FMAIN_LOCKED_CONSTRAINT> binding = unit.binding_locations();
        for (const FITCC_REF_LAB& lab : m_problem.labs) {
            bool allowed = true;
            for (const auto& [member, locked] : binding) {
                bool some = false;
                for (const int k : lab.elements)
                    some = some || fitcc_ref_allows(locked, lab.x, lab.y, 2 * k + (unit.member_is_register(member) ? 1 : 0));
                allowed = allowed && some;
            }
            if (allowed)
                labs.insert({lab.x, lab.y});
        }
        return labs;
    }

    // Whether some set of LABs is too few for the pairs bound inside it, counting clock domains: a
    // pair's domain is its register's (clock, enable) pair as the LAB counts it, and a LAB holds at
    // most FITCC_REF_CLOCK_ENABLES_PER_LAB of them.  Over any layout, the domains and the LABs that
    // hold their pairs form a graph whose every LAB has at most two edges; a connected part of v
    // domains and e LABs has at least v + e - 1 edges, so e >= v - 1, and its LABs hold its pairs,
    // so 16e >= their logic elements (and e >= 1).  The least LABs of the domains is then the best
    // split of them into such parts (fitcc_ref_least_labs).  Only pairs whose every allowed LAB lies
    // in the set are counted, each set being the allowed LABs of some pair: leaving units out only
    // lowers the count, so a count above the set's LABs proves that no layout exists.
    bool domains_lack_labs() const
    {
        static_assert(FITCC_REF_CLOCK_ENABLES_PER_LAB == 2, "the count is for two domains a LAB");
        std::vector<std::set<std::pair<int, int>>> allowed;
        std::vector<std::pair<int, int>> domain;  // by unit: its register's (clock, enable); (NONE, NONE): not counted
        constexpr int NONE = -1;
        for (const FITCC_REF_UNIT& unit : m_problem.units) {
            allowed.push_back(unit.kind == FITCC_REF_PAIR ? allowed_labs(unit) : std::set<std::pair<int, int>>{});
            const FITCC_REF_SIGNALS s = unit.signals_of(1);
            if (unit.kind != FITCC_REF_PAIR || (s.clock < 0 && s.enable < 0))
                domain.emplace_back(NONE, NONE);
            else
                domain.emplace_back(s.clock < 0 ? -2 : s.clock, s.enable < 0 ? -3 : s.enable);
        }
        std::set<std::set<std::pair<int, int>>> tried;
        for (std::size_t u = 0; u < m_problem.units.size(); ++u) {
            if (domain[u].first == NONE || !tried.insert(allowed[u]).second)
                continue;
            std::map<std::pair<int, int>, int> elements;  // by domain: the logic elements its pairs need there
            for (std::size_t v = 0; v < m_problem.units.size(); ++v)
                if (domain[v].first != NONE && std::includes(allowed[u].begin(), allowed[u].end(), allowed[v].begin(), allowed[v].end()))
                    elements[domain[v]] += 1;
            std::vector<int> sizes;
            for (const auto& [key, count] : elements)
                sizes.push_back(count);
            const int least = fitcc_ref_least_labs(sizes);
            if (least > static_cast<int>(allowed[u].size()))
                return true;
        }
        return false;
    }

    // A layout of a problem of pairs alone, built by first fit (the units in their order, then
    // domain by domain: each into the first LAB it is allowed whose limits keep it, at its first
    // free logic element there), or the problem's witness; true when this reading finds one legal.
    bool builds_a_layout() const
    {
        for (const FITCC_REF_UNIT& unit : m_problem.units)
            if (unit.kind != FITCC_REF_PAIR)
                return false;
        std::vector<std::size_t> order(m_problem.units.size());
        for (std::size_t u = 0; u < order.size(); ++u)
            order[u] = u;
        if (legal(first_fit(order)))
            return true;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const FITCC_REF_SIGNALS sa = m_problem.units[a].signals_of(1);
            const FITCC_REF_SIGNALS sb = m_problem.units[b].signals_of(1);
            return std::tie(sa.clock, sa.enable) < std::tie(sb.clock, sb.enable);
        });
        if (legal(first_fit(order)))
            return true;
        if (m_problem.witness.size() != m_problem.units.size())
            return false;
        std::vector<std::vector<std::optional<FITCC_REF_SITE>>> placed;
        for (const FITCC_REF_SITE& lut : m_problem.witness)
            placed.push_back({lut, FITCC_REF_SITE{lut.x, lut.y, lut.z + 1}});
        return legal(placed);
    }

    // What is wrong with a placement (by unit, the sites of its members; a member not placed has
    // none): "" for a legal one that places every atom and keeps every binding location.
    std::string fault_of(const std::vector<std::vector<std::optional<FITCC_REF_SITE>>>& placed) const
    {
        std::set<FITCC_REF_SITE> used;
        std::map<std::pair<int, int>, FITCC_REF_LAB_TALLY> tallies;
        if (placed.size() != m_problem.units.size())
            return "the placement has " + std::to_string(placed.size()) + " units";
        for (std::size_t u = 0; u < m_problem.units.size(); ++u) {
            const FITCC_REF_UNIT& unit = m_problem.units[u];
            const std::string name = "unit " + std::to_string(u);
            if (placed[u].size() != static_cast<std::size_t>(unit.members()))
                return name + " has " + std::to_string(placed[u].size()) + " members";
            const std::map<int, FMAIN_LOCKED_CONSTRAINT> binding = unit.binding_locations();
            for (int m = 0; m < unit.members(); ++m) {
                if (!unit.has_member(m))
                    continue;
                const std::string member = name + " member " + std::to_string(m);
                const std::optional<FITCC_REF_SITE>& at = placed[u][static_cast<std::size_t>(m)];
                if (!at.has_value())
                    return member + " is not placed";
                if (!is_site(*at) || (at->z % 2 == 1) != unit.member_is_register(m))
                    return member + " is on a site that cannot hold it";
                if (!used.insert(*at).second)
                    return member + " shares its site";
                const auto found = binding.find(m);
                if (found != binding.end() && !fitcc_ref_allows(found->second, at->x, at->y, at->z))
                    return member + " is outside its binding location " + found->second.get_descriptive_string();
                if (unit.member_is_register(m))
                    tallies[{at->x, at->y}].add(unit.signals_of(m));
            }
            const auto at = [&](int m) { return *placed[u][static_cast<std::size_t>(m)]; };
            if (unit.kind == FITCC_REF_PAIR && !(at(1) == FITCC_REF_SITE{at(0).x, at(0).y, at(0).z + 1}))
                return name + ": the register is not beside its LUT";
            if (unit.kind == FITCC_REF_CHAIN)
                for (int i = 0; i < unit.size; ++i) {
                    const FITCC_REF_SITE cell = at(2 * i);
                    if (unit.has_member(2 * i + 1) && !(at(2 * i + 1) == FITCC_REF_SITE{cell.x, cell.y, cell.z + 1}))
                        return name + ": the register of cell " + std::to_string(i) + " is not beside it";
                    if (i == 0)
                        continue;
                    const FITCC_REF_SITE before = at(2 * i - 2);
                    const FITCC_REF_SITE next = before.z == FITCC_REF_LAST_Z ? FITCC_REF_SITE{before.x, before.y - 1, 0}
                                                                             : FITCC_REF_SITE{before.x, before.y, before.z + 2};
                    if (!(cell == next))
                        return name + ": cell " + std::to_string(i) + " is off the chain layout";
                }
            if (unit.kind == FITCC_REF_GROUP)
                for (int m = 1; m < unit.members(); ++m)
                    if (at(m).x != at(0).x || at(m).y != at(0).y)
                        return name + ": the group is not in one LAB";
        }
        for (const auto& [lab, tally] : tallies)
            if (!tally.excess().empty())
                return "LAB X" + std::to_string(lab.first) + "_Y" + std::to_string(lab.second) + " breaks its " +
                       tally.excess() + " limit";
        return "";
    }

private:
    bool legal(const std::vector<std::vector<std::optional<FITCC_REF_SITE>>>& placed) const
    {
        return !placed.empty() && fault_of(placed).empty();
    }

    // First fit of pairs in that order (empty when a pair finds no place).
    std::vector<std::vector<std::optional<FITCC_REF_SITE>>> first_fit(const std::vector<std::size_t>& order) const
    {
        std::vector<std::vector<std::optional<FITCC_REF_SITE>>> placed(m_problem.units.size());
        std::vector<FITCC_REF_LAB_TALLY> tallies(m_problem.labs.size());
        std::vector<std::set<int>> used(m_problem.labs.size());
        for (const std::size_t u : order) {
            const FITCC_REF_UNIT& unit = m_problem.units[u];
            const std::map<int, FMAIN_LOCKED_CONSTRAINT> binding = unit.binding_locations();
            const auto holds = [&](int x, int y, int k) {
                for (const auto& [member, locked] : binding)
                    if (!fitcc_ref_allows(locked, x, y, 2 * k + member))
                        return false;
                return true;
            };
            for (std::size_t l = 0; l < m_problem.labs.size() && placed[u].empty(); ++l) {
                const FITCC_REF_LAB& lab = m_problem.labs[l];
                FITCC_REF_LAB_TALLY tally = tallies[l];
                tally.add(unit.signals_of(1));
                if (!tally.excess().empty())
                    continue;
                for (const int k : lab.elements)
                    if (used[l].count(k) == 0 && holds(lab.x, lab.y, k)) {
                        used[l].insert(k);
                        tallies[l] = tally;
                        placed[u] = {FITCC_REF_SITE{lab.x, lab.y, 2 * k}, FITCC_REF_SITE{lab.x, lab.y, 2 * k + 1}};
                        break;
                    }
            }
            if (placed[u].empty())
                return {};
        }
        return placed;
    }

    // The exact search.  A pair or chain takes one of its layouts (sites); a lone atom or a group
    // takes a LAB, its members' sites there being a matching of them with the LAB's free sites,
    // checked whenever the LAB changes.  Units that cannot be told apart take their choices in
    // ascending order only.
    class SEARCH
    {
    public:
        SEARCH(const FITCC_REF_RULES& rules, long bound) : m_rules(rules), m_units(rules.m_problem.units), m_bound(bound) {}

        FITCC_REF_VERDICT run()
        {
            const std::size_t labs = m_rules.m_problem.labs.size();
            m_lab_flexible.assign(labs, {});
            m_lab_registers.assign(labs, {});
            // Plain counts first: sites of each kind.
            int luts = 0;
            int regs = 0;
            for (const FITCC_REF_UNIT& unit : m_units)
                for (int m = 0; m < unit.members(); ++m)
                    if (unit.has_member(m))
                        (unit.member_is_register(m) ? regs : luts) += 1;
            if (luts > static_cast<int>(m_rules.m_elements.size()) || regs > static_cast<int>(m_rules.m_elements.size()))
                return FITCC_REF_NO_LAYOUT;
            m_choices.resize(m_units.size());
            for (std::size_t u = 0; u < m_units.size(); ++u) {
                const FITCC_REF_UNIT& unit = m_units[u];
                if (rigid(unit)) {
                    m_layouts.push_back(m_rules.rigid_layouts(unit));
                    m_choices[u] = m_layouts.back().size();
                } else {
                    m_layouts.emplace_back();
                    std::vector<int> holding;
                    for (std::size_t l = 0; l < labs; ++l) {
                        m_lab_flexible[l].push_back({static_cast<int>(u)});
                        if (matches(static_cast<int>(l)))
                            holding.push_back(static_cast<int>(l));
                        m_lab_flexible[l].pop_back();
                    }
                    m_choices[u] = holding.size();
                    m_holding.emplace(u, holding);
                }
                if (m_choices[u] == 0)
                    return FITCC_REF_NO_LAYOUT;
            }
            m_order.resize(m_units.size());
            for (std::size_t i = 0; i < m_order.size(); ++i)
                m_order[i] = i;
            std::stable_sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) {
                return std::tie(m_choices[a], m_units[a].kind) < std::tie(m_choices[b], m_units[b].kind);
            });
            // Units that cannot be told apart next to each other (the first of a kind keeps its place).
            std::vector<std::size_t> grouped;
            std::vector<bool> taken(m_order.size(), false);
            for (std::size_t i = 0; i < m_order.size(); ++i) {
                if (taken[i])
                    continue;
                for (std::size_t j = i; j < m_order.size(); ++j)
                    if (!taken[j] && (j == i || alike(m_units[m_order[i]], m_units[m_order[j]]))) {
                        taken[j] = true;
                        grouped.push_back(m_order[j]);
                    }
            }
            m_order = grouped;
            m_used.clear();
            m_picked.assign(m_units.size(), -1);
            const int found = place(0);
            return found == 1 ? FITCC_REF_LAYOUT : found == 0 ? FITCC_REF_NO_LAYOUT : FITCC_REF_UNKNOWN;
        }

    private:
        static bool rigid(const FITCC_REF_UNIT& unit) { return unit.kind == FITCC_REF_PAIR || unit.kind == FITCC_REF_CHAIN; }

        static bool alike(const FITCC_REF_UNIT& a, const FITCC_REF_UNIT& b)
        {
            if (a.kind != b.kind || a.size != b.size || a.unregistered != b.unregistered || a.binding_locations() != b.binding_locations())
                return false;
            for (int m = 0; m < a.members(); ++m)
                if (a.member_is_register(m) && !(a.signals_of(m) == b.signals_of(m)))
                    return false;
            return true;
        }

        int lab_of(int x, int y) const
        {
            const auto found = m_rules.m_lab_index.find({x, y});
            return found == m_rules.m_lab_index.end() ? -1 : found->second;
        }

        // Whether the lone atoms and groups in LAB `l` can each take free sites of their own there.
        bool matches(int l) const
        {
            const FITCC_REF_LAB& lab = m_rules.m_problem.labs[static_cast<std::size_t>(l)];
            std::vector<FITCC_REF_SITE> free;
            for (const int k : lab.elements)
                for (const int half : {0, 1})
                    if (m_used.count({lab.x, lab.y, 2 * k + half}) == 0)
                        free.push_back({lab.x, lab.y, 2 * k + half});
            std::vector<std::vector<int>> may;  // by member: the free sites it may take
            for (const int u : m_lab_flexible[static_cast<std::size_t>(l)]) {
                const FITCC_REF_UNIT& unit = m_units[static_cast<std::size_t>(u)];
                for (int m = 0; m < unit.members(); ++m) {
                    may.emplace_back();
                    for (std::size_t s = 0; s < free.size(); ++s)
                        if (m_rules.member_may_take(unit, m, free[s]))
                            may.back().push_back(static_cast<int>(s));
                    if (may.back().empty())
                        return false;
                }
            }
            if (may.size() > free.size())
                return false;
            std::vector<int> owner(free.size(), -1);
            std::vector<char> seen;
            const std::function<bool(int)> augment = [&](int member) {
                for (const int s : may[static_cast<std::size_t>(member)]) {
                    if (seen[static_cast<std::size_t>(s)])
                        continue;
                    seen[static_cast<std::size_t>(s)] = 1;
                    if (owner[static_cast<std::size_t>(s)] < 0 || augment(owner[static_cast<std::size_t>(s)])) {
                        owner[static_cast<std::size_t>(s)] = member;
                        return true;
                    }
                }
                return false;
            };
            for (std::size_t member = 0; member < may.size(); ++member) {
                seen.assign(free.size(), 0);
                if (!augment(static_cast<int>(member)))
                    return false;
            }
            return true;
        }

        bool within_limits(int l) const
        {
            FITCC_REF_LAB_TALLY tally;
            for (const FITCC_REF_SIGNALS& signals : m_lab_registers[static_cast<std::size_t>(l)])
                tally.add(signals);
            return tally.excess().empty();
        }

        // 1: placed; 0: no layout; -1: the work ran out.
        int place(std::size_t depth)
        {
            if (depth == m_order.size())
                return 1;
            const std::size_t u = m_order[depth];
            const FITCC_REF_UNIT& unit = m_units[u];
            // The first choice allowed: after the one of the unit before it that cannot be told apart.
            int first = 0;
            if (depth > 0 && alike(unit, m_units[m_order[depth - 1]]))
                first = m_picked[m_order[depth - 1]] + (rigid(unit) ? 1 : 0);
            const std::size_t count = m_choices[u];
            for (std::size_t c = static_cast<std::size_t>(first); c < count; ++c) {
                if (++m_work > m_bound)
                    return -1;
                m_picked[u] = static_cast<int>(c);
                std::set<int> touched;
                bool fits = true;
                std::vector<std::pair<int, FITCC_REF_SIGNALS>> added;  // (LAB, signals)
                std::vector<FITCC_REF_SITE> taken;
                if (rigid(unit)) {
                    const std::vector<FITCC_REF_SITE>& sites = m_layouts[u][c];
                    for (int m = 0; m < unit.members() && fits; ++m) {
                        if (!unit.has_member(m))
                            continue;
                        const FITCC_REF_SITE& site = sites[static_cast<std::size_t>(m)];
                        fits = m_used.count(site) == 0;
                        taken.push_back(site);
                        const int l = lab_of(site.x, site.y);
                        touched.insert(l);
                        if (unit.member_is_register(m))
                            added.emplace_back(l, unit.signals_of(m));
                    }
                } else {
                    const int l = m_holding[u][c];
                    touched.insert(l);
                    for (int m = 0; m < unit.members(); ++m)
                        if (unit.member_is_register(m))
                            added.emplace_back(l, unit.signals_of(m));
                }
                if (fits) {
                    for (const FITCC_REF_SITE& site : taken)
                        m_used.insert(site);
                    if (!rigid(unit))
                        m_lab_flexible[static_cast<std::size_t>(*touched.begin())].push_back(static_cast<int>(u));
                    for (const auto& [l, signals] : added)
                        m_lab_registers[static_cast<std::size_t>(l)].push_back(signals);
                    bool legal = true;
                    for (const int l : touched)
                        legal = legal && within_limits(l) && matches(l);
                    const int below = legal ? place(depth + 1) : 0;
                    for (const auto& [l, signals] : added)
                        m_lab_registers[static_cast<std::size_t>(l)].pop_back();
                    if (!rigid(unit))
                        m_lab_flexible[static_cast<std::size_t>(*touched.begin())].pop_back();
                    for (const FITCC_REF_SITE& site : taken)
                        m_used.erase(site);
                    if (below != 0)
                        return below;
                }
            }
            m_picked[u] = -1;
            return 0;
        }

        const FITCC_REF_RULES& m_rules;
        const std::vector<FITCC_REF_UNIT>& m_units;
        std::vector<std::vector<std::vector<FITCC_REF_SITE>>> m_layouts;  // by unit (pairs and chains)
        std::map<std::size_t, std::vector<int>> m_holding;                // by unit (lone atoms, groups): LABs
        std::vector<std::size_t> m_choices;
        std::vector<std::size_t> m_order;
        std::vector<int> m_picked;
        std::set<FITCC_REF_SITE> m_used;                        // sites of pairs and chains
        std::vector<std::vector<int>> m_lab_flexible;           // by LAB: lone atoms and groups there
        std::vector<std::vector<FITCC_REF_SIGNALS>> m_lab_registers;  // by LAB: its registers' signals
        long m_bound;
        long m_work = 0;
    };

    const FITCC_REF_PROBLEM& m_problem;
    std::set<std::tuple<int, int, int>> m_elements;
    std::map<std::pair<int, int>, int> m_lab_index;
};

// The family's part of a reference fit: the DDIO register groups, given in its preparation.
class FITCC_REF_EXPERT : public FITCC_FAMILY_EXPERT
{
public:
    explicit FITCC_REF_EXPERT(std::vector<std::vector<int>> groups) : m_groups(std::move(groups)) {}
    bool fitter_preparation() override
    {
        for (const std::vector<int>& group : m_groups)
            FITCC_ENV::get_env()->get_design()->add_ddio_register_group(group);
        return true;
    }

private:
    std::vector<std::vector<int>> m_groups;
};

// The fit world of a problem: the netlist (units in order, then the clock pins and the control
// pins), the device grid, the builder's locations, installed, then the binding and preferred
// locations added through the design.  `family` is the fit's family code.
struct FITCC_REF_WORLD
{
    FITCC_REF_WORLD(const FITCC_REF_PROBLEM& problem, int family)
        : netlist(static_cast<DEV_FAMILY_ENUM>(family))
    {
        const auto cast_in = [](int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); };
        const auto cast_out = [](int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); };
        std::vector<std::vector<std::pair<CDB_ATOM_NODE*, FITCC_REF_SIGNALS>>> registers;
        for (std::size_t u = 0; u < problem.units.size(); ++u) {
            const FITCC_REF_UNIT& unit = problem.units[u];
            const std::string base = "u" + std::to_string(u);
            std::vector<int> ids;
            registers.emplace_back();
            CDB_ATOM_NODE* previous_cell = nullptr;
            for (int m = 0; m < unit.members(); ++m) {
                if (!unit.has_member(m)) {
                    ids.push_back(-1);
                    continue;
                }
                const bool reg = unit.member_is_register(m);
                const std::string name = unit.kind == FITCC_REF_CHAIN ? base + (reg ? "|q" : "|c") + std::to_string(m / 2)
                                         : unit.kind == FITCC_REF_GROUP ? base + "|g" + std::to_string(m)
                                                                        : base + (reg ? "|reg" : "|lut");
                CDB_ATOM_NODE* atom = netlist.add_atom(reg ? CDB_ATOM_HULM_FF_ENUM : CDB_ATOM_HULM_LCELL_COMB_ENUM, name);
                ids.push_back(atom->get_id());
                if (reg) {
                    registers.back().emplace_back(atom, unit.signals_of(m));
                    if (previous_cell != nullptr && (unit.kind == FITCC_REF_PAIR || unit.kind == FITCC_REF_CHAIN))
                        CDB_ATOM_NETLIST_BUILDER::connect(previous_cell, cast_out(9), atom, cast_in(20));
                } else {
                    if (previous_cell != nullptr && unit.kind == FITCC_REF_CHAIN)
                        CDB_ATOM_NETLIST_BUILDER::connect(previous_cell, cast_out(0), atom, cast_in(2));
                    previous_cell = atom;
                }
            }
            atoms.push_back(ids);
            if (unit.kind == FITCC_REF_GROUP)
                groups.push_back(ids);
        }
        std::vector<CDB_ATOM_NODE*> clocks;
        std::vector<CDB_ATOM_NODE*> controls;
        for (int c = 0; c < problem.clocks; ++c) {
            clocks.push_back(netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "clk" + std::to_string(c)));
            pins.push_back(clocks.back()->get_id());
        }
        for (int s = 0; s < problem.controls; ++s) {
            controls.push_back(netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "ctl" + std::to_string(s)));
            pins.push_back(controls.back()->get_id());
        }
        const auto feed = [&](const std::vector<CDB_ATOM_NODE*>& from, int pin, CDB_ATOM_NODE* reg, int port) {
            if (pin >= 0 && pin < static_cast<int>(from.size()))
                CDB_ATOM_NETLIST_BUILDER::connect(from[static_cast<std::size_t>(pin)], cast_out(0), reg, cast_in(port));
        };
        for (const auto& unit_registers : registers)
            for (const auto& [reg, signals] : unit_registers) {
                feed(clocks, signals.clock, reg, 7);
                feed(controls, signals.enable, reg, 8);
                feed(controls, signals.aclr, reg, 6);
                feed(controls, signals.sclr, reg, 30);
                feed(controls, signals.sload, reg, 33);
            }
        FITCC_DEVICE& device = env.device();
        for (int p = 0; p < problem.clocks + problem.controls; ++p) {
            device.add_location(0, p, 0, static_cast<DEV_ELEMENT_ENUM>(610));
            device.allow(CDB_ATOM_HULM_IO_PAD_ENUM, -1, 0, p, 0);
        }
        for (const FITCC_REF_LAB& lab : problem.labs)
            for (const int k : lab.elements)
                for (const int half : {0, 1}) {
                    device.add_location(lab.x, lab.y, 2 * k + half,
                                        static_cast<DEV_ELEMENT_ENUM>(half == 0 ? 516 : lab.register_element));
                    device.allow(half == 0 ? CDB_ATOM_HULM_LCELL_COMB_ENUM : CDB_ATOM_HULM_FF_ENUM, -1, lab.x, lab.y, 2 * k + half);
                }
        device.set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, static_cast<DEV_ELEMENT_ENUM>(610));
        device.set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
        device.set_element_of_type(CDB_ATOM_HULM_FF_ENUM, static_cast<DEV_ELEMENT_ENUM>(FITCC_REF_REGISTER_ELEMENT));
        for (std::size_t u = 0; u < problem.units.size(); ++u)
            for (const auto& [member, locked] : problem.units[u].builder)
                if (member >= 0 && member < problem.units[u].members() && problem.units[u].has_member(member))
                    env.assign_location(atoms[u][static_cast<std::size_t>(member)], locked);
        env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(family));
        installed = env.install(&error) != nullptr;
        if (!installed)
            return;
        FITCC_DESIGN* design = env.get_env()->get_design();
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const FMAIN_CONSTRAINT_SOURCE other(0x40);
        for (std::size_t u = 0; u < problem.units.size(); ++u) {
            const FITCC_REF_UNIT& unit = problem.units[u];
            const auto atom_of = [&](int member) {
                return member >= 0 && member < unit.members() ? atoms[u][static_cast<std::size_t>(member)] : -1;
            };
            for (const auto& [member, locked] : unit.preferred) {
                const FMAIN_LOCATION_CONSTRAINT constraint(locked, other);
                if (atom_of(member) >= 0)
                    design->add_atom_location_constraint(atom_of(member), &constraint, &other);
            }
            for (const auto& [member, locked] : unit.binding) {
                const FMAIN_LOCATION_CONSTRAINT constraint(locked, user);
                if (atom_of(member) >= 0)
                    design->add_atom_location_constraint(atom_of(member), &constraint, &user);
            }
        }
    }

    // Where the fit put each unit's members (nothing for an absent member).
    std::vector<std::vector<std::optional<FITCC_REF_SITE>>> placement() const
    {
        std::vector<std::vector<std::optional<FITCC_REF_SITE>>> placed;
        const FITCC_DEVICE* device = env.get_env()->get_device();
        for (const std::vector<int>& ids : atoms) {
            placed.emplace_back();
            for (const int id : ids) {
                int x = 0;
                int y = 0;
                int z = 0;
                const int index = id < 0 ? -1 : netlist.get_netlist()->get_atom_node(id)->get_location_index();
                if (index >= 0 && device->get_location(index, x, y, z))
                    placed.back().push_back(FITCC_REF_SITE{x, y, z});
                else
                    placed.back().push_back(std::nullopt);
            }
        }
        return placed;
    }
    // Whether every clock and control pin is placed on a pad.
    bool clock_pins_placed() const
    {
        for (const int id : pins)
            if (netlist.get_netlist()->get_atom_node(id)->get_location_index() < 0)
                return false;
        return true;
    }

    CDB_TEST_NETLIST_BUILDER netlist;
    FITCC_TEST_ENV_BUILDER env;
    std::vector<std::vector<int>> atoms;  // by unit, by member (-1: absent)
    std::vector<std::vector<int>> groups;
    std::vector<int> pins;  // clock pins, then control pins
    bool installed = false;
    std::string error;
};
// A column of LABs (x, from `top` down to `bottom`) of `elements` logic elements each.
inline std::vector<FITCC_REF_LAB> fitcc_ref_column(int x, int top, int bottom, int elements)
{
    std::vector<FITCC_REF_LAB> labs;
    for (int y = top; y >= bottom; --y) {
        labs.push_back({x, y, {}});
        for (int k = 0; k < elements; ++k)
            labs.back().elements.push_back(k);
    }
    return labs;
}

// A unit of that kind and size whose registers take the clock (-1: none) and no other signal.
inline FITCC_REF_UNIT fitcc_ref_unit(FITCC_REF_KIND kind, int size = 1, int clock = -1)
{
    FITCC_REF_UNIT unit;
    unit.kind = kind;
    unit.size = size;
    unit.clock = clock;
    return unit;
}

// A binding location drawn from `next` on a grid of `columns` by `rows` LABs whose sub-locations
// go up to `top_z`: an exact location, a LAB, a region of a LAB or two one above the other, or a
// row of LABs.
inline FMAIN_LOCKED_CONSTRAINT fitcc_ref_draw_location(const std::function<int(int)>& next, int columns, int rows, int top_z)
{
    const int x = 1 + next(columns);
    const int y = 1 + next(rows);
    switch (next(4)) {
    case 0: return FMAIN_LOCKED_CONSTRAINT(x, y, next(top_z));
    case 1: return FMAIN_LOCKED_CONSTRAINT(x, y);
    case 2: return FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, std::min(rows, y + next(2)));
    default: return FMAIN_LOCKED_CONSTRAINT::make_region(1, y, columns, y);
    }
}

// The builder's location of a member: a site of its kind, or its LAB (a user location that names
// no site of the member's kind refuses the fit before the placement, also where it only ranks a
// unit's places).
inline FMAIN_LOCKED_CONSTRAINT fitcc_ref_draw_builder_location(const std::function<int(int)>& next, const FITCC_REF_PROBLEM& problem,
                                                               bool reg)
{
    const FITCC_REF_LAB& lab = problem.labs[static_cast<std::size_t>(next(static_cast<int>(problem.labs.size())))];
    const int k = lab.elements[static_cast<std::size_t>(next(static_cast<int>(lab.elements.size())))];
    return next(2) == 0 ? FMAIN_LOCKED_CONSTRAINT(lab.x, lab.y, 2 * k + (reg ? 1 : 0)) : FMAIN_LOCKED_CONSTRAINT(lab.x, lab.y);
}

// Up to two locations of the unit's members: another source's, the builder's or a binding one.
inline void fitcc_ref_draw_unit_locations(const std::function<int(int)>& next, const FITCC_REF_PROBLEM& problem, FITCC_REF_UNIT& unit,
                                          int columns, int rows, int top_z)
{
    for (int tries = next(3); tries > 0; --tries) {
        const int member = next(unit.members());
        if (!unit.has_member(member))
            continue;
        switch (next(3)) {
        case 0: unit.preferred.insert_or_assign(member, fitcc_ref_draw_location(next, columns, rows, top_z)); break;
        case 1: unit.builder.insert_or_assign(member, fitcc_ref_draw_builder_location(next, problem, unit.member_is_register(member))); break;
        default: unit.binding.insert_or_assign(member, fitcc_ref_draw_location(next, columns, rows, top_z)); break;
        }
    }
}

// The problem as a text: the LABs, then one line a unit (kind, size, signals, locations).
inline std::string fitcc_ref_describe(const FITCC_REF_PROBLEM& problem)
{
    std::string text = std::to_string(problem.clocks) + " clocks, " + std::to_string(problem.controls) + " control pins; LABs";
    for (const FITCC_REF_LAB& lab : problem.labs) {
        text += " X" + std::to_string(lab.x) + "_Y" + std::to_string(lab.y) + " {";
        for (std::size_t i = 0; i < lab.elements.size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(lab.elements[i]);
        text += "}" + (lab.register_element == FITCC_REF_REGISTER_ELEMENT ? std::string() : " registers on " + std::to_string(lab.register_element));
    }
    static const char* const kinds[] = {"pair", "chain", "lut", "reg", "group"};
    const auto signals = [](const FITCC_REF_SIGNALS& s) {
        return " clk " + std::to_string(s.clock) + " ena " + std::to_string(s.enable) + " aclr " + std::to_string(s.aclr) + " sclr " +
               std::to_string(s.sclr) + " sload " + std::to_string(s.sload);
    };
    for (std::size_t u = 0; u < problem.units.size(); ++u) {
        const FITCC_REF_UNIT& unit = problem.units[u];
        text += "\nu" + std::to_string(u) + " " + kinds[unit.kind] + " " + std::to_string(unit.size);
        if (unit.kind == FITCC_REF_CHAIN && unit.unregistered != 0)
            text += " unregistered " + std::to_string(unit.unregistered);
        text += signals(unit.signals_of(-1));
        for (const auto& [member, own] : unit.member_signals)
            text += "; member " + std::to_string(member) + signals(own);
        const auto locations = [&](const char* what, const std::map<int, FMAIN_LOCKED_CONSTRAINT>& all) {
            for (const auto& [member, locked] : all)
                text += std::string("; ") + what + " " + std::to_string(member) + " " + locked.get_descriptive_string();
        };
        locations("binding", unit.binding);
        locations("builder", unit.builder);
        locations("preferred", unit.preferred);
    }
    return text;
}

// A problem drawn from `next(n)` (a number 0 .. n - 1): one or two columns of one to three LABs,
// whole or with gaps, of up to four logic elements and up to six units of every kind; or, `full`,
// one column of one or two whole LABs of sixteen logic elements and up to four units; on up to
// three clocks, with binding locations (exact, partial, regions) and preferences.  Kept within
// what the reference decides in milliseconds.
inline FITCC_REF_PROBLEM fitcc_ref_draw_problem(const std::function<int(int)>& next, bool full = false)
{
    FITCC_REF_PROBLEM problem;
    const int max_units = full ? 4 : 6;
    const int columns = full ? 1 : 1 + next(2);
    const int rows = 1 + next(full ? 2 : 3);
    const bool gapped = !full && next(3) == 0;
    const int elements = full ? FITCC_REF_LE_MAX : 1 + next(4);
    for (int x = 1; x <= columns; ++x)
        for (int y = 1; y <= rows; ++y) {
            FITCC_REF_LAB lab{x, y, {}};
            for (int k = 0; k < (gapped ? std::min(FITCC_REF_LE_MAX, elements + 2) : elements); ++k)
                if (!gapped || k == 0 || next(3) != 0)  // a LAB starts with its first element
                    lab.elements.push_back(k);
            problem.labs.push_back(lab);
        }
    problem.clocks = next(4);
    const int units = 1 + next(max_units);
    const int top_z = 2 * (gapped ? std::min(FITCC_REF_LE_MAX, elements + 2) : elements);
    for (int u = 0; u < units; ++u) {
        FITCC_REF_UNIT unit;
        const int kind = next(8);
        unit.kind = kind < 3 ? FITCC_REF_PAIR : kind < 5 ? FITCC_REF_CHAIN : kind == 5 ? FITCC_REF_LUT : kind == 6 ? FITCC_REF_REG : FITCC_REF_GROUP;
        unit.size = unit.kind == FITCC_REF_CHAIN ? 2 + next(elements + 1) : unit.kind == FITCC_REF_GROUP ? 2 : 1;
        if (problem.clocks > 0 && unit.kind != FITCC_REF_LUT && next(2) == 0)
            unit.clock = next(problem.clocks);
        fitcc_ref_draw_unit_locations(next, problem, unit, columns, rows, top_z);
        problem.units.push_back(unit);
    }
    return problem;
}

// A problem for the family's LAB rule drawn from `next(n)` (a number 0 .. n - 1; 0 for every
// choice once the source is used up, which keeps a problem small): one LAB of sixteen logic
// elements, one column of two, or one or two columns of up to three small LABs (whole or with
// gaps), some of whose register sites are of their own element (unless `other_register_sites`
// is false); up to ten units of every kind
// (groups of one to four registers, chains with registers on some cells or none), on up to three
// clocks and three control pins that feed enables, clears and loads, a register of a chain or
// group now and then on signals of its own; binding locations (exact, partial, regions),
// preferences and the builder's locations.
inline FITCC_REF_PROBLEM fitcc_ref_draw_family_problem(const std::function<int(int)>& next, bool other_register_sites = true)
{
    FITCC_REF_PROBLEM problem;
    const int shape = next(3);
    const bool full = shape != 2;
    const int columns = full ? 1 : 1 + next(2);
    const int rows = shape == 0 ? 1 : shape == 1 ? 2 : 1 + next(3);
    const bool gapped = !full && next(3) == 0;
    const int elements = full ? FITCC_REF_LE_MAX : 1 + next(4);
    const int span = gapped ? std::min(FITCC_REF_LE_MAX, elements + 2) : elements;
    for (int x = 1; x <= columns; ++x)
        for (int y = 1; y <= rows; ++y) {
            FITCC_REF_LAB lab{x, y, {}};
            for (int k = 0; k < span; ++k)
                if (!gapped || k == 0 || next(3) != 0)  // a LAB starts with its first element
                    lab.elements.push_back(k);
            if (next(4) == 0 && other_register_sites)
                lab.register_element = FITCC_REF_OTHER_REGISTER_ELEMENT;
            problem.labs.push_back(lab);
        }
    problem.clocks = next(4);
    problem.controls = next(4);
    const int units = 1 + next(10);
    const int top_z = 2 * span;
    const auto control = [&]() { return problem.controls > 0 && next(3) == 0 ? next(problem.controls) : -1; };
    const auto signals = [&](FITCC_REF_SIGNALS& s) {
        s.enable = control();
        s.aclr = control();
        s.sclr = control();
        s.sload = control();
    };
    for (int u = 0; u < units; ++u) {
        FITCC_REF_UNIT unit;
        const int kind = next(8);
        unit.kind = kind < 2 ? FITCC_REF_PAIR : kind < 4 ? FITCC_REF_CHAIN : kind == 4 ? FITCC_REF_LUT : kind == 5 ? FITCC_REF_REG : FITCC_REF_GROUP;
        unit.size = unit.kind == FITCC_REF_CHAIN ? 2 + next(full ? 18 : elements + 1) : unit.kind == FITCC_REF_GROUP ? 1 + next(4) : 1;
        if (unit.kind == FITCC_REF_CHAIN)
            switch (next(4)) {
            case 0: unit.unregistered = ~std::uint64_t{0}; break;
            case 1: unit.unregistered = static_cast<std::uint64_t>(next(256)) << next(8); break;
            default: break;
            }
        if (unit.kind != FITCC_REF_LUT) {
            if (problem.clocks > 0 && next(2) == 0)
                unit.clock = next(problem.clocks);
            signals(unit.control);
            if ((unit.kind == FITCC_REF_GROUP || unit.kind == FITCC_REF_CHAIN) && next(4) == 0) {
                const int member = next(unit.members());
                if (unit.member_is_register(member) && unit.has_member(member)) {
                    FITCC_REF_SIGNALS own;
                    own.clock = problem.clocks > 0 ? next(problem.clocks + 1) - 1 : -1;
                    signals(own);
                    unit.member_signals[member] = own;
                }
            }
        }
        fitcc_ref_draw_unit_locations(next, problem, unit, columns, rows, top_z);
        problem.units.push_back(unit);
    }
    return problem;
}

// Clock domains in one region: `domains` domains of `pairs` LUT/register pairs (the last domain of
// `last`), the registers of a domain on its own clock (or, `by_enable`, every register on clock 0
// and each domain on an enable of its own), every pair bound on its LUT (`bound_member` 0), its
// register (1) or each in turn (2) to one rectangular region of `labs` LABs, `width` columns wide,
// on a grid of LABs of sixteen logic elements that leaves `left`, `right`, `below` and `above`
// columns and rows around the region; beside them `free_pairs` pairs without a location on a
// clock of their own (the rest of a design).  With `builder_side` not 0 every pair has besides the
// builder's locations of a layout sixteen pairs a LAB, column by column over a square of
// `builder_side` LABs a side from X 1, Y 1 (as a design's builder leaves them).
struct FITCC_REF_DOMAINS_SHAPE
{
    int domains = 7;
    int pairs = 9;
    int last = 9;
    int labs = 5;
    int width = 1;
    bool by_enable = false;
    int bound_member = 0;
    int left = 0;
    int right = 0;
    int below = 0;
    int above = 0;
    int free_pairs = 0;
    int builder_side = 0;
};

// The least LABs the shape's domains take (fitcc_ref_least_labs).
inline int fitcc_ref_domains_need(const FITCC_REF_DOMAINS_SHAPE& shape)
{
    std::vector<int> sizes(static_cast<std::size_t>(shape.domains), shape.pairs);
    if (!sizes.empty())
        sizes.back() = shape.last;
    return fitcc_ref_least_labs(sizes);
}

// A grid of LABs of sixteen logic elements, X 1 .. columns, each column from Y rows down to Y 1.
inline std::vector<FITCC_REF_LAB> fitcc_ref_grid(int columns, int rows)
{
    std::vector<FITCC_REF_LAB> labs;
    for (int x = 1; x <= columns; ++x)
        for (const FITCC_REF_LAB& lab : fitcc_ref_column(x, rows, 1, FITCC_REF_LE_MAX))
            labs.push_back(lab);
    return labs;
}

inline FITCC_REF_PROBLEM fitcc_ref_domains_problem(const FITCC_REF_DOMAINS_SHAPE& shape)
{
    const int width = std::max(1, shape.width);
    const int height = std::max(1, (shape.labs + width - 1) / width);
    FITCC_REF_PROBLEM problem;
    problem.labs = fitcc_ref_grid(shape.left + width + shape.right, shape.below + height + shape.above);
    problem.clocks = shape.by_enable ? 1 : shape.domains;
    problem.controls = shape.by_enable ? shape.domains : 0;
    const FMAIN_LOCKED_CONSTRAINT region =
        FMAIN_LOCKED_CONSTRAINT::make_region(1 + shape.left, 1 + shape.below, shape.left + width, shape.below + height);
    int pair = 0;
    for (int d = 0; d < shape.domains; ++d)
        for (int i = 0; i < (d + 1 == shape.domains ? shape.last : shape.pairs); ++i, ++pair) {
            FITCC_REF_UNIT unit = fitcc_ref_unit(FITCC_REF_PAIR, 1, shape.by_enable ? 0 : d);
            unit.control.enable = shape.by_enable ? d : -1;
            unit.binding.insert_or_assign(shape.bound_member == 2 ? pair % 2 : shape.bound_member, region);
            problem.units.push_back(unit);
        }
    if (shape.free_pairs > 0) {
        for (int i = 0; i < shape.free_pairs; ++i)
            problem.units.push_back(fitcc_ref_unit(FITCC_REF_PAIR, 1, problem.clocks));
        problem.clocks += 1;
    }
    if (shape.builder_side > 0)
        for (std::size_t i = 0; i < problem.units.size(); ++i) {
            const int lab = static_cast<int>(i) / FITCC_REF_LE_MAX;
            const int x = 1 + lab / shape.builder_side;
            const int y = 1 + lab % shape.builder_side;
            const int z = 2 * (static_cast<int>(i) % FITCC_REF_LE_MAX);
            problem.units[i].builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(x, y, z));
            problem.units[i].builder.insert_or_assign(1, FMAIN_LOCKED_CONSTRAINT(x, y, z + 1));
        }
    return problem;
}

// Loose regions around a tight layout: `pairs` LUT/register pairs laid out `fill` to a LAB, LAB
// after LAB (column by column, each from Y 1 up) over a grid of `columns` by `rows` LABs of
// sixteen logic elements, the pairs of the layout's LAB l on clocks l and l + 1 in turn (modulo
// `clocks`; none with 0), every pair bound on its LUT (`bound_member` 0), its register (1) or each
// in turn (2) to the region of `side` x `side` LABs that starts `dx` columns left of and `dy` rows
// below its layout's LAB (moved inside the grid), so that the layout, the problem's witness, lies
// inside every region.  With `scatter` not 0 each pair's `dx` and `dy` are drawn below `side`
// from that seed instead, so that the pairs of one LAB have regions of their own.  With
// `builder_side` not 0 every pair has besides the builder's locations of another layout sixteen
// pairs a LAB, row by row over a square of `builder_side` LABs a side from X 1, Y 1 (as a
// design's builder leaves them).
struct FITCC_REF_LOOSE_SHAPE
{
    int columns = 4;
    int rows = 4;
    int pairs = 256;
    int fill = 16;
    int clocks = 0;
    int dx = 1;
    int dy = 1;
    int bound_member = 0;
    int side = 4;
    unsigned scatter = 0;
    int builder_side = 0;
};

inline FITCC_REF_PROBLEM fitcc_ref_loose_problem(const FITCC_REF_LOOSE_SHAPE& shape)
{
    FITCC_REF_PROBLEM problem;
    const int fill = std::clamp(shape.fill, 1, FITCC_REF_LE_MAX);
    problem.labs = fitcc_ref_grid(shape.columns, shape.rows);
    problem.clocks = shape.clocks;
    const int side = std::max(1, shape.side);
    const auto corner = [side](int at, int back, int size) { return std::max(1, std::min(at - back, size - side + 1)); };
    std::uint64_t seed = shape.scatter;
    const auto offset = [&](int fixed) {
        if (shape.scatter == 0)
            return std::min(fixed, side - 1);
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(side));
    };
    for (int i = 0; i < std::min(shape.pairs, shape.columns * shape.rows * fill); ++i) {
        const int lab = i / fill;
        const int x = 1 + lab / shape.rows;
        const int y = 1 + lab % shape.rows;
        FITCC_REF_UNIT unit = fitcc_ref_unit(FITCC_REF_PAIR, 1, shape.clocks > 0 ? (lab + i % 2) % shape.clocks : -1);
        const int x_min = corner(x, offset(shape.dx), shape.columns);
        const int y_min = corner(y, offset(shape.dy), shape.rows);
        unit.binding.insert_or_assign(shape.bound_member == 2 ? i % 2 : shape.bound_member,
                                      FMAIN_LOCKED_CONSTRAINT::make_region(x_min, y_min, std::min(shape.columns, x_min + side - 1),
                                                                           std::min(shape.rows, y_min + side - 1)));
        if (shape.builder_side > 0) {
            const int at = i / FITCC_REF_LE_MAX;
            const int z = 2 * (i % FITCC_REF_LE_MAX);
            const int bx = 1 + at % shape.builder_side;
            const int by = 1 + at / shape.builder_side;
            unit.builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(bx, by, z));
            unit.builder.insert_or_assign(1, FMAIN_LOCKED_CONSTRAINT(bx, by, z + 1));
        }
        problem.units.push_back(unit);
        problem.witness.push_back({x, y, 2 * (i % fill)});
    }
    return problem;
}

// A clock-domain problem drawn from `next(n)` (0 for every choice once the source is used up):
// two to `most_domains` domains of one to `most_pairs` pairs (now and then a smaller last one), on
// clocks or on enables, in a region of as many LABs as they need, one fewer or one more, of a
// width that divides its LABs, with up to a column and a row of LABs on each side.  Now and then
// (while `most_pairs` allows nine) the domains fill the region exactly to their need, three of
// nine or ten pairs over two LABs; and now and then the rest of a design lies beside them, one to
// twelve pairs a domain without a location on a clock of their own, with the columns they need
// right of the region (not `alone`).
inline FITCC_REF_PROBLEM fitcc_ref_draw_domains_problem(const std::function<int(int)>& next, int most_domains,
                                                        int most_pairs = FITCC_REF_LE_MAX, bool alone = false)
{
    FITCC_REF_DOMAINS_SHAPE shape;
    shape.domains = 2 + next(std::max(1, most_domains - 1));
    shape.pairs = 1 + next(std::clamp(most_pairs, 1, FITCC_REF_LE_MAX));
    shape.last = next(3) == 1 ? 1 + next(shape.pairs) : shape.pairs;
    shape.by_enable = next(4) == 1;
    const int need = fitcc_ref_domains_need(shape);
    const int side = next(3);  // 0: the LABs needed, 1: one fewer, 2: one more
    shape.labs = std::max(1, need + (side == 1 ? -1 : side == 2 ? 1 : 0));
    std::vector<int> widths;
    for (int w = 1; w <= shape.labs; ++w)
        if (shape.labs % w == 0)
            widths.push_back(w);
    shape.width = widths[static_cast<std::size_t>(next(static_cast<int>(widths.size())))];
    shape.bound_member = next(3);
    shape.left = next(2);
    shape.right = next(2);
    shape.below = next(2);
    shape.above = next(2);
    if (next(3) == 1 && most_pairs >= 9) {
        shape.domains = 3 * std::max(1, shape.domains / 3);
        shape.pairs = std::min(most_pairs, 9 + next(2));
        shape.last = shape.pairs;
        shape.labs = fitcc_ref_domains_need(shape);
        shape.width = 1;
        for (int w = 1; w * w <= shape.labs; ++w)
            if (shape.labs % w == 0)
                shape.width = w;
    }
    if (next(3) == 1 && !alone) {
        shape.free_pairs = shape.domains * (1 + next(12));
        const int height = (shape.labs + shape.width - 1) / shape.width;
        shape.right += (shape.free_pairs + FITCC_REF_LE_MAX * height - 1) / (FITCC_REF_LE_MAX * height);
    }
    return fitcc_ref_domains_problem(shape);
}

// A loose-region problem drawn from `next(n)`: a grid of one to `most_side` by one to `most_side`
// LABs, a tight layout of one to sixteen pairs a LAB (sixteen first) filling it but for a few
// pairs, on none to three clocks, and regions of 4 x 4 LABs placed around each pair's LAB alike.
// Now and then the grid is filled to its last logic element on three clocks, the regions are of
// 3 x 3 LABs, or each pair's region lies at offsets of its own.
inline FITCC_REF_PROBLEM fitcc_ref_draw_loose_problem(const std::function<int(int)>& next, int most_side)
{
    FITCC_REF_LOOSE_SHAPE shape;
    shape.columns = 1 + next(most_side);
    shape.rows = 1 + next(most_side);
    shape.fill = FITCC_REF_LE_MAX - next(FITCC_REF_LE_MAX);
    shape.pairs = shape.columns * shape.rows * shape.fill - next(shape.fill);
    shape.clocks = next(4);
    shape.dx = next(4);
    shape.dy = next(4);
    shape.bound_member = next(3);
    if (next(3) == 1) {
        shape.fill = FITCC_REF_LE_MAX;
        shape.pairs = shape.columns * shape.rows * FITCC_REF_LE_MAX;
        shape.clocks = 3;
    }
    shape.side = next(3) == 1 ? 3 : 4;
    shape.scatter = next(2) == 1 ? 1 + static_cast<unsigned>(next(256)) : 0;
    return fitcc_ref_loose_problem(shape);
}
