// Test support of the fitter framework's placement: small placement problems (LABs of logic
// elements in columns, with or without gaps; LUT/register pairs, carry chains, lone LUTs and
// registers, DDIO register groups; registers on clocks; binding locations and preferences), the
// fit world built from one, and the plain reference that decides by trying every layout whether
// one holds the problem, and reads a fit's placement for legality on its own.  The reference never
// asks the placement: it has its own reading of every rule, the LAB-wide limit on clocks too.
// Shared by the placement table and the placement's fuzz target; no GoogleTest here.
//
// The grid: LABs (x, y) of logic elements k = 0 .. LE_MAX - 1, each a LUT site at N 2k (element
// 516) and a register site at N 2k + 1 (element 517); a gapped LAB lacks some elements (both
// sites).  A carry chain's cells take the LUT sites of consecutive logic elements down the
// column: the next element the LAB has, after its last one the first of the LAB right below
// (Y - 1); each cell's register the register site beside it.  Clock pins (one pad each, at
// X 0, Y c, N 0, element 610) feed the registers' clock ports.  A LAB's registers use at most
// two clocks: a register counts its clock when it has one.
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

constexpr int FITCC_REF_LE_MAX = 16;        // logic elements a LAB may have
constexpr int FITCC_REF_CLOCKS_PER_LAB = 2;  // the LAB-wide limit the reference holds

struct FITCC_REF_LAB
{
    int x = 1;
    int y = 1;
    std::vector<int> elements;  // the logic elements it has, ascending
};

enum FITCC_REF_KIND
{
    FITCC_REF_PAIR,   // a LUT and the register it feeds
    FITCC_REF_CHAIN,  // a carry chain, each cell with its register
    FITCC_REF_LUT,    // a lone LUT
    FITCC_REF_REG,    // a lone register
    FITCC_REF_GROUP,  // a DDIO register group: its registers in one LAB
};

// A unit and its members' locations.  Members: a pair's LUT (0) and register (1); a chain's
// cell i (2i) and register (2i + 1); a group's registers; a lone atom (0).
struct FITCC_REF_UNIT
{
    FITCC_REF_KIND kind = FITCC_REF_PAIR;
    int size = 1;    // cells of a chain, registers of a group
    int clock = -1;  // the clock pin of its registers, -1: none
    std::map<int, FMAIN_LOCKED_CONSTRAINT> binding;     // by member: the user's location, added through the design
    std::map<int, FMAIN_LOCKED_CONSTRAINT> preferred;   // by member: a location of another source (0x40)
    std::map<int, FMAIN_LOCKED_CONSTRAINT> builder;     // by member: the builder's location (binds a lone atom)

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
    // The locations that bind the placement: a lone atom's builder location too.
    std::map<int, FMAIN_LOCKED_CONSTRAINT> binding_locations() const
    {
        std::map<int, FMAIN_LOCKED_CONSTRAINT> all = binding;
        if (kind == FITCC_REF_LUT || kind == FITCC_REF_REG)
            for (const auto& [member, locked] : builder)
                all.emplace(member, locked);
        return all;
    }
};

struct FITCC_REF_PROBLEM
{
    std::vector<FITCC_REF_LAB> labs;
    int clocks = 0;  // clock pins
    std::vector<FITCC_REF_UNIT> units;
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

// The reference's reading of the rules, on the problem's grid.
class FITCC_REF_RULES
{
public:
    explicit FITCC_REF_RULES(const FITCC_REF_PROBLEM& problem) : m_problem(problem)
    {
        for (const FITCC_REF_LAB& lab : problem.labs)
            for (const int k : lab.elements)
                m_elements.insert({lab.x, lab.y, k});
    }

    bool has_element(int x, int y, int k) const { return m_elements.count({x, y, k}) != 0; }
    // Logic element (x, y, k) as the sites of the LUT and of the register.
    static FITCC_REF_SITE lut_site(const std::tuple<int, int, int>& le) { return {std::get<0>(le), std::get<1>(le), 2 * std::get<2>(le)}; }
    static FITCC_REF_SITE reg_site(const std::tuple<int, int, int>& le) { return {std::get<0>(le), std::get<1>(le), 2 * std::get<2>(le) + 1}; }
    const std::set<std::tuple<int, int, int>>& elements() const { return m_elements; }

    // The logic element after `le` in a chain: the LAB's next one, else the first of the LAB
    // right below; none at the end of the column.
    std::optional<std::tuple<int, int, int>> next_element(const std::tuple<int, int, int>& le) const
    {
        const auto [x, y, k] = le;
        for (int next = k + 1; next < FITCC_REF_LE_MAX; ++next)
            if (has_element(x, y, next))
                return std::tuple<int, int, int>{x, y, next};
        for (int next = 0; next < FITCC_REF_LE_MAX; ++next)
            if (has_element(x, y - 1, next))
                return std::tuple<int, int, int>{x, y - 1, next};
        return std::nullopt;
    }

    // Every layout of a unit: the sites of its members in member order.
    std::vector<std::vector<FITCC_REF_SITE>> layouts(const FITCC_REF_UNIT& unit) const
    {
        std::vector<std::vector<FITCC_REF_SITE>> all;
        const std::map<int, FMAIN_LOCKED_CONSTRAINT> binding = unit.binding_locations();
        const auto holds = [&](const std::vector<FITCC_REF_SITE>& sites) {
            for (const auto& [member, locked] : binding)
                if (!locked.contains(FMAIN_LOCKED_CONSTRAINT(sites[static_cast<std::size_t>(member)].x,
                                                             sites[static_cast<std::size_t>(member)].y,
                                                             sites[static_cast<std::size_t>(member)].z)))
                    return false;
            return true;
        };
        const auto keep = [&](std::vector<FITCC_REF_SITE> sites) {
            if (holds(sites))
                all.push_back(std::move(sites));
        };
        switch (unit.kind) {
        case FITCC_REF_PAIR:
            for (const auto& le : m_elements)
                keep({lut_site(le), reg_site(le)});
            break;
        case FITCC_REF_LUT:
            for (const auto& le : m_elements)
                keep({lut_site(le)});
            break;
        case FITCC_REF_REG:
            for (const auto& le : m_elements)
                keep({reg_site(le)});
            break;
        case FITCC_REF_CHAIN:
            for (const auto& start : m_elements) {
                std::vector<FITCC_REF_SITE> sites;
                std::optional<std::tuple<int, int, int>> le = start;
                for (int i = 0; i < unit.size && le.has_value(); ++i) {
                    sites.push_back(lut_site(*le));
                    sites.push_back(reg_site(*le));
                    if (i + 1 < unit.size)
                        le = next_element(*le);
                }
                if (static_cast<int>(sites.size()) == 2 * unit.size)
                    keep(sites);
            }
            break;
        case FITCC_REF_GROUP:
            for (const FITCC_REF_LAB& lab : m_problem.labs) {
                // Every choice of distinct register sites of the LAB, in member order.
                std::vector<FITCC_REF_SITE> sites;
                const std::function<void()> choose = [&] {
                    if (static_cast<int>(sites.size()) == unit.size) {
                        keep(sites);
                        return;
                    }
                    for (const int k : lab.elements) {
                        const FITCC_REF_SITE site = reg_site({lab.x, lab.y, k});
                        if (std::find(sites.begin(), sites.end(), site) != sites.end())
                            continue;
                        sites.push_back(site);
                        choose();
                        sites.pop_back();
                    }
                };
                choose();
            }
            break;
        }
        return all;
    }

    // Whether some layout of every unit holds all binding locations, one atom a site, within
    // the LAB-wide clock limit.
    bool some_layout_holds() const
    {
        std::vector<std::vector<std::vector<FITCC_REF_SITE>>> options;
        for (const FITCC_REF_UNIT& unit : m_problem.units)
            options.push_back(layouts(unit));
        // Plain counts first: sites of each kind.
        int luts = 0;
        int regs = 0;
        for (const FITCC_REF_UNIT& unit : m_problem.units)
            for (int m = 0; m < unit.members(); ++m)
                (unit.member_is_register(m) ? regs : luts) += 1;
        if (luts > static_cast<int>(m_elements.size()) || regs > static_cast<int>(m_elements.size()))
            return false;
        std::vector<std::size_t> order(m_problem.units.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return options[a].size() < options[b].size(); });
        std::set<FITCC_REF_SITE> used;
        std::map<std::pair<int, int>, std::map<int, int>> clocks;  // by LAB: clock -> registers on it
        const std::function<bool(std::size_t)> place = [&](std::size_t depth) {
            if (depth == order.size())
                return true;
            const FITCC_REF_UNIT& unit = m_problem.units[order[depth]];
            for (const std::vector<FITCC_REF_SITE>& sites : options[order[depth]]) {
                bool free = true;
                for (const FITCC_REF_SITE& site : sites)
                    free = free && used.count(site) == 0;
                if (!free)
                    continue;
                std::vector<std::pair<int, int>> clocked;
                if (unit.clock >= 0)
                    for (int m = 0; m < unit.members(); ++m)
                        if (unit.member_is_register(m))
                            clocked.emplace_back(sites[static_cast<std::size_t>(m)].x, sites[static_cast<std::size_t>(m)].y);
                for (const auto& lab : clocked)
                    ++clocks[lab][unit.clock];
                bool within = true;
                for (const auto& lab : clocked)
                    within = within && static_cast<int>(clocks[lab].size()) <= FITCC_REF_CLOCKS_PER_LAB;
                if (within) {
                    used.insert(sites.begin(), sites.end());
                    if (place(depth + 1))
                        return true;
                    for (const FITCC_REF_SITE& site : sites)
                        used.erase(site);
                }
                for (const auto& lab : clocked)
                    if (--clocks[lab][unit.clock] == 0)
                        clocks[lab].erase(unit.clock);
            }
            return false;
        };
        return place(0);
    }

    // What is wrong with a placement (by unit, the sites of its members; a member not placed has
    // none): "" for a legal one that places every atom and keeps every binding location.
    std::string fault_of(const std::vector<std::vector<std::optional<FITCC_REF_SITE>>>& placed) const
    {
        std::set<FITCC_REF_SITE> used;
        std::map<std::pair<int, int>, std::set<int>> clocks;
        for (std::size_t u = 0; u < m_problem.units.size(); ++u) {
            const FITCC_REF_UNIT& unit = m_problem.units[u];
            const std::string name = "unit " + std::to_string(u);
            std::vector<FITCC_REF_SITE> sites;
            for (int m = 0; m < unit.members(); ++m) {
                const std::optional<FITCC_REF_SITE>& at = placed[u][static_cast<std::size_t>(m)];
                if (!at.has_value())
                    return name + " member " + std::to_string(m) + " is not placed";
                if (!used.insert(*at).second)
                    return name + " member " + std::to_string(m) + " shares its site";
                sites.push_back(*at);
                if (unit.member_is_register(m) && unit.clock >= 0)
                    clocks[{at->x, at->y}].insert(unit.clock);
            }
            const std::vector<std::vector<FITCC_REF_SITE>> legal = layouts(unit);
            if (std::find(legal.begin(), legal.end(), sites) == legal.end())
                return name + " is in no legal layout of its own that keeps its binding locations";
        }
        for (const auto& [lab, on] : clocks)
            if (static_cast<int>(on.size()) > FITCC_REF_CLOCKS_PER_LAB)
                return "LAB X" + std::to_string(lab.first) + "_Y" + std::to_string(lab.second) + " has registers on " +
                       std::to_string(on.size()) + " clocks";
        return "";
    }

private:
    const FITCC_REF_PROBLEM& m_problem;
    std::set<std::tuple<int, int, int>> m_elements;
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

// The fit world of a problem: the netlist (units in order, then the clock pins), the device
// grid, the builder's locations, installed, then the binding and preferred locations added
// through the design.  `family` is the fit's family code.
struct FITCC_REF_WORLD
{
    FITCC_REF_WORLD(const FITCC_REF_PROBLEM& problem, int family)
        : netlist(static_cast<DEV_FAMILY_ENUM>(family))
    {
        const auto cast_in = [](int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); };
        const auto cast_out = [](int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); };
        std::vector<std::vector<CDB_ATOM_NODE*>> registers;
        for (std::size_t u = 0; u < problem.units.size(); ++u) {
            const FITCC_REF_UNIT& unit = problem.units[u];
            const std::string base = "u" + std::to_string(u);
            std::vector<int> ids;
            std::vector<CDB_ATOM_NODE*> regs;
            CDB_ATOM_NODE* previous = nullptr;
            for (int m = 0; m < unit.members(); ++m) {
                const bool reg = unit.member_is_register(m);
                const std::string name = unit.kind == FITCC_REF_CHAIN ? base + (reg ? "|q" : "|c") + std::to_string(m / 2)
                                         : unit.kind == FITCC_REF_GROUP ? base + "|g" + std::to_string(m)
                                                                        : base + (reg ? "|reg" : "|lut");
                CDB_ATOM_NODE* atom = netlist.add_atom(reg ? CDB_ATOM_HULM_FF_ENUM : CDB_ATOM_HULM_LCELL_COMB_ENUM, name);
                ids.push_back(atom->get_id());
                if (reg) {
                    regs.push_back(atom);
                    if (previous != nullptr && (unit.kind == FITCC_REF_PAIR || unit.kind == FITCC_REF_CHAIN))
                        CDB_ATOM_NETLIST_BUILDER::connect(previous, cast_out(9), atom, cast_in(20));
                } else {
                    if (previous != nullptr && unit.kind == FITCC_REF_CHAIN)
                        CDB_ATOM_NETLIST_BUILDER::connect(netlist.get_netlist()->get_atom_node(ids[ids.size() - 3]), cast_out(0),
                                                          atom, cast_in(2));
                    previous = atom;
                }
            }
            atoms.push_back(ids);
            registers.push_back(regs);
            if (unit.kind == FITCC_REF_GROUP)
                groups.push_back(ids);
        }
        for (int c = 0; c < problem.clocks; ++c) {
            CDB_ATOM_NODE* pin = netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "clk" + std::to_string(c));
            clock_pins.push_back(pin->get_id());
            for (std::size_t u = 0; u < problem.units.size(); ++u)
                if (problem.units[u].clock == c)
                    for (CDB_ATOM_NODE* reg : registers[u])
                        CDB_ATOM_NETLIST_BUILDER::connect(pin, cast_out(0), reg, cast_in(7));
        }
        FITCC_DEVICE& device = env.device();
        for (int c = 0; c < problem.clocks; ++c) {
            device.add_location(0, c, 0, static_cast<DEV_ELEMENT_ENUM>(610));
            device.allow(CDB_ATOM_HULM_IO_PAD_ENUM, -1, 0, c, 0);
        }
        for (const FITCC_REF_LAB& lab : problem.labs)
            for (const int k : lab.elements)
                for (const int half : {0, 1}) {
                    device.add_location(lab.x, lab.y, 2 * k + half, static_cast<DEV_ELEMENT_ENUM>(half == 0 ? 516 : 517));
                    device.allow(half == 0 ? CDB_ATOM_HULM_LCELL_COMB_ENUM : CDB_ATOM_HULM_FF_ENUM, -1, lab.x, lab.y, 2 * k + half);
                }
        device.set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, static_cast<DEV_ELEMENT_ENUM>(610));
        device.set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
        device.set_element_of_type(CDB_ATOM_HULM_FF_ENUM, static_cast<DEV_ELEMENT_ENUM>(517));
        for (std::size_t u = 0; u < problem.units.size(); ++u)
            for (const auto& [member, locked] : problem.units[u].builder)
                env.assign_location(atoms[u][static_cast<std::size_t>(member)], locked);
        env.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(family));
        installed = env.install(&error) != nullptr;
        if (!installed)
            return;
        FITCC_DESIGN* design = env.get_env()->get_design();
        const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
        const FMAIN_CONSTRAINT_SOURCE other(0x40);
        for (std::size_t u = 0; u < problem.units.size(); ++u) {
            for (const auto& [member, locked] : problem.units[u].preferred) {
                const FMAIN_LOCATION_CONSTRAINT constraint(locked, other);
                design->add_atom_location_constraint(atoms[u][static_cast<std::size_t>(member)], &constraint, &other);
            }
            for (const auto& [member, locked] : problem.units[u].binding) {
                const FMAIN_LOCATION_CONSTRAINT constraint(locked, user);
                design->add_atom_location_constraint(atoms[u][static_cast<std::size_t>(member)], &constraint, &user);
            }
        }
    }

    // Where the fit put each unit's members.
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
                const int index = netlist.get_netlist()->get_atom_node(id)->get_location_index();
                if (index >= 0 && device->get_location(index, x, y, z))
                    placed.back().push_back(FITCC_REF_SITE{x, y, z});
                else
                    placed.back().push_back(std::nullopt);
            }
        }
        return placed;
    }
    // Whether every clock pin is placed on a pad.
    bool clock_pins_placed() const
    {
        for (const int id : clock_pins)
            if (netlist.get_netlist()->get_atom_node(id)->get_location_index() < 0)
                return false;
        return true;
    }

    CDB_TEST_NETLIST_BUILDER netlist;
    FITCC_TEST_ENV_BUILDER env;
    std::vector<std::vector<int>> atoms;  // by unit, by member
    std::vector<std::vector<int>> groups;
    std::vector<int> clock_pins;
    bool installed = false;
    std::string error;
};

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
    const auto location = [&]() {
        const int x = 1 + next(columns);
        const int y = 1 + next(rows);
        switch (next(4)) {
        case 0: return FMAIN_LOCKED_CONSTRAINT(x, y, next(top_z));
        case 1: return FMAIN_LOCKED_CONSTRAINT(x, y);
        case 2: return FMAIN_LOCKED_CONSTRAINT::make_region(x, y, x, std::min(rows, y + next(2)));
        default: return FMAIN_LOCKED_CONSTRAINT::make_region(1, y, columns, y);
        }
    };
    // The builder's location of a member: a site of its kind, or its LAB (a user location that
    // names no site of the member's kind refuses the fit before the placement, also where it
    // only ranks a unit's places).
    const auto builder_location = [&](bool reg) {
        const FITCC_REF_LAB& lab = problem.labs[static_cast<std::size_t>(next(static_cast<int>(problem.labs.size())))];
        const int k = lab.elements[static_cast<std::size_t>(next(static_cast<int>(lab.elements.size())))];
        return next(2) == 0 ? FMAIN_LOCKED_CONSTRAINT(lab.x, lab.y, 2 * k + (reg ? 1 : 0)) : FMAIN_LOCKED_CONSTRAINT(lab.x, lab.y);
    };
    for (int u = 0; u < units; ++u) {
        FITCC_REF_UNIT unit;
        const int kind = next(8);
        unit.kind = kind < 3 ? FITCC_REF_PAIR : kind < 5 ? FITCC_REF_CHAIN : kind == 5 ? FITCC_REF_LUT : kind == 6 ? FITCC_REF_REG : FITCC_REF_GROUP;
        unit.size = unit.kind == FITCC_REF_CHAIN ? 2 + next(elements + 1) : unit.kind == FITCC_REF_GROUP ? 2 : 1;
        if (problem.clocks > 0 && unit.kind != FITCC_REF_LUT && next(2) == 0)
            unit.clock = next(problem.clocks);
        for (int tries = next(3); tries > 0; --tries) {
            const int member = next(unit.members());
            switch (next(3)) {
            case 0: unit.preferred.insert_or_assign(member, location()); break;
            case 1: unit.builder.insert_or_assign(member, builder_location(unit.member_is_register(member))); break;
            default: unit.binding.insert_or_assign(member, location()); break;
            }
        }
        problem.units.push_back(unit);
    }
    return problem;
}
