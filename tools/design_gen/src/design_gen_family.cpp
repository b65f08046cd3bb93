/*
 * Answers which atom types the generator may use on a device family, and turns a part and a size
 * into atom counts per kind. A family number is looked up in FAMILIES, which gives its group and
 * name prefixes; a prefix joined to a kind's name ending is then searched for in the group's table
 * of visited types. The tables are constant, so the functions share no changing state. The request
 * function relies on the same lookup, so a kind without types on the family gets no share of the
 * design.
 */
#include "design_gen_family.h"

#include "dev_part_manager.h"
#include "dstr_translator_auto.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A row of the tables in the file included below, so it must be declared ahead of that include.
struct DESIGN_GEN_VISITED_TYPE
{
    CDB_ATOM_TYPE type;
    const char* name;
};

#include "design_gen_visits_auto.inc"

struct GROUP_VISITS
{
    const DESIGN_GEN_VISITED_TYPE* types;
    std::size_t count;
};

// Indexed by the group number of a FAMILIES row: 0 is A, 1 is B, 2 is C. The order must stay in
// step with those numbers, and -1, which stands for an unknown family, must be ruled out before
// indexing.
const GROUP_VISITS GROUPS[] = {
    {DESIGN_GEN_VISITS_A, sizeof DESIGN_GEN_VISITS_A / sizeof DESIGN_GEN_VISITS_A[0]},
    {DESIGN_GEN_VISITS_B, sizeof DESIGN_GEN_VISITS_B / sizeof DESIGN_GEN_VISITS_B[0]},
    {DESIGN_GEN_VISITS_C, sizeof DESIGN_GEN_VISITS_C / sizeof DESIGN_GEN_VISITS_C[0]},
};

// The name prefixes of a family's atoms: its own first, then those of its group's base.
struct FAMILY_PREFIXES
{
    int family;
    int group;
    const char* prefixes[3];
};

// Lookups take the first row with a matching family number. Prefixes fill the array from the
// front, because the search by name ending stops at the first null. The row order is also the
// order of the parts that design_gen_parts returns.
const FAMILY_PREFIXES FAMILIES[] = {
    {7, 1, {"ggx", nullptr, nullptr}},
    {8, 2, {"jebrov", nullptr, nullptr}},
    {9, 2, {"jebrov", nullptr, nullptr}},
    {12, 2, {"wolmerkv", nullptr, nullptr}},
    {14, 0, {"hulm", nullptr, nullptr}},
    {15, 0, {"hulm", nullptr, nullptr}},
    {17, 0, {"hulm", nullptr, nullptr}},
    {18, 2, {"zennockv", "wolmerkv", nullptr}},
    {45, 1, {"marbeck", "gorse", nullptr}},
    {47, 0, {"larkspur", "hulm", nullptr}},
    {51, 2, {"wolmerkv", nullptr, nullptr}},
    {53, 0, {"sollan", "hulm", nullptr}},
    {54, 1, {"ggx", nullptr, nullptr}},
    {55, 1, {"gorse", nullptr, nullptr}},
    {61, 0, {"quillstoke", "hulm", nullptr}},
};

// The name endings of each kind's atoms, in the order the generator uses them.  Transceivers are
// every visited type of the prefix whose name holds "hssi" or "hip".
const char* const LOGIC_NAMES[] = {"lcell_comb", nullptr};
const char* const REGISTER_NAMES[] = {"ff", nullptr};
const char* const RAM_NAMES[] = {"ram", "lutram", nullptr};
const char* const DSP_NAMES[] = {"mac_mult", "mac_out", "mac", nullptr};
const char* const PLL_NAMES[] = {"pll", "fractional_pll", "pll_output_counter", "pll_refclk_select",
                                 "pll_reconfig", "pll_extclk_output", "pll_dll_output", "pll_lvds_output",
                                 "pll_dpa_output", nullptr};
const char* const CLOCK_NAMES[] = {"clkbuf", "clkselect", "phy_clkbuf", "clk_phase_select", nullptr};
const char* const IO_INPUT_NAMES[] = {"io_pad", "io_ibuf", nullptr};
const char* const IO_OUTPUT_NAMES[] = {"io_obuf", "io_pad", nullptr};
const char* const DDIO_NAMES[] = {"ddio_in", "ddio_out", "ddio_oe", nullptr};
const char* const DQS_NAMES[] = {"dqs_delay_chain", "dqs_config", "dqs_enable_ctrl", "dqs_enable", "dll",
                                 "dll_offset_ctrl", "delay_chain", "leveling_delay_chain", "io_config",
                                 "half_rate_input", "input_phase_alignment", "output_phase_alignment",
                                 "output_alignment", "read_fifo", "read_fifo_read_enable", "io_clock_divider",
                                 "duty_cycle_adjustment", nullptr};
const char* const LVDS_NAMES[] = {"lvds_rx", "lvds_tx", "serdes_dpa", "pseudo_diff_out", "ir_fifo_userdes", nullptr};
const char* const HARD_NAMES[] = {"jtag", "crcblock", "oscillator", "rublock", "controller", "apfcontroller",
                                  "tsdblock", "spiblock", "termination", "termination_logic", "bias_block", "ec",
                                  "unvm", "adcblock", "phase_detector", "hd_dovpe2_hip_top", nullptr};

// Carry atoms share the logic cell's names. The result is null for transceivers, which have no
// list of endings, so callers must handle that kind first. Every list ends in a null pointer,
// which stops the loop over it.
const char* const* names_of(DESIGN_GEN_KIND kind)
{
    switch (kind)
    {
    case DESIGN_GEN_LOGIC:
    case DESIGN_GEN_CARRY: return LOGIC_NAMES;
    case DESIGN_GEN_REGISTER: return REGISTER_NAMES;
    case DESIGN_GEN_RAM: return RAM_NAMES;
    case DESIGN_GEN_DSP: return DSP_NAMES;
    case DESIGN_GEN_PLL: return PLL_NAMES;
    case DESIGN_GEN_CLOCK: return CLOCK_NAMES;
    case DESIGN_GEN_IO_INPUT: return IO_INPUT_NAMES;
    case DESIGN_GEN_IO_OUTPUT: return IO_OUTPUT_NAMES;
    case DESIGN_GEN_DDIO: return DDIO_NAMES;
    case DESIGN_GEN_DQS: return DQS_NAMES;
    case DESIGN_GEN_LVDS: return LVDS_NAMES;
    case DESIGN_GEN_HARD_BLOCK: return HARD_NAMES;
    default: return nullptr;
    }
}

const FAMILY_PREFIXES* family_row(DEV_FAMILY_ENUM family)
{
    for (const FAMILY_PREFIXES& row : FAMILIES)
        if (row.family == static_cast<int>(family))
            return &row;
    return nullptr;
}

const DESIGN_GEN_VISITED_TYPE* find_visited(int group, const std::string& name)
{
    const GROUP_VISITS& visits = GROUPS[group];
    for (std::size_t i = 0; i < visits.count; ++i)
        if (name == visits.types[i].name)
            return &visits.types[i];
    return nullptr;
}

// Equal first characters prove that the name is at least as long as the prefix, so reading
// name[length] stays in bounds. The underscore rejects a longer prefix that merely begins alike.
// The search starts after the prefix, so letters within the prefix cannot match.
bool is_transceiver_name(const char* name, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    return std::strncmp(name, prefix, length) == 0 && name[length] == '_' &&
           (std::strstr(name + length, "hssi") != nullptr || std::strstr(name + length, "hip") != nullptr);
}
}  // namespace

int design_gen_group_of(DEV_FAMILY_ENUM family)
{
    const FAMILY_PREFIXES* row = family_row(family);
    return row != nullptr ? row->group : -1;
}

// The result is empty for an unknown family, a kind out of range, or a kind none of whose names is
// in the group's table.
std::vector<CDB_ATOM_TYPE> design_gen_types_of(DEV_FAMILY_ENUM family, DESIGN_GEN_KIND kind)
{
    std::vector<CDB_ATOM_TYPE> types;
    const FAMILY_PREFIXES* row = family_row(family);
    if (row == nullptr || kind < 0 || kind >= DESIGN_GEN_KIND_COUNT)
        return types;
    if (kind == DESIGN_GEN_TRANSCEIVER)
    {
        const GROUP_VISITS& visits = GROUPS[row->group];
        // A later prefix is tried only if the earlier ones gave nothing. The test runs once per
        // prefix, so all matches of the first successful prefix are kept.
        for (const char* prefix : row->prefixes)
            if (prefix != nullptr && types.empty())
                for (std::size_t i = 0; i < visits.count; ++i)
                    if (is_transceiver_name(visits.types[i].name, prefix))
                        types.push_back(visits.types[i].type);
        return types;
    }
    for (const char* const* name = names_of(kind); *name != nullptr; ++name)
        for (const char* prefix : row->prefixes)
        {
            if (prefix == nullptr)
                break;
            // The first prefix that has this ending wins, so an ending yields at most one type.
            // For family 18 and "ff", zennockv_ff is tried before wolmerkv_ff; if neither is in
            // the table, the ending is skipped.
            if (const DESIGN_GEN_VISITED_TYPE* found = find_visited(row->group, std::string(prefix) + "_" + *name))
            {
                types.push_back(found->type);
                break;
            }
        }
    return types;
}

// Returns the first candidate absent from the group's table, or CDB_ATOM_TYPE_MAX if the family is
// unknown or both candidates are present.
CDB_ATOM_TYPE design_gen_foreign_type(DEV_FAMILY_ENUM family)
{
    const FAMILY_PREFIXES* row = family_row(family);
    if (row == nullptr)
        return CDB_ATOM_TYPE_MAX;
    // A logic cell of another group's family: the calculator of this group has no visit for it.
    for (CDB_ATOM_TYPE candidate : {CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM, CDB_ATOM_HULM_LCELL_COMB_ENUM})
    {
        bool visited = false;
        const GROUP_VISITS& visits = GROUPS[row->group];
        for (std::size_t i = 0; i < visits.count; ++i)
            visited = visited || visits.types[i].type == candidate;
        if (!visited)
            return candidate;
    }
    return CDB_ATOM_TYPE_MAX;
}

const char* design_gen_kind_name(DESIGN_GEN_KIND kind)
{
    // Indexed by kind, so the order must follow the enum.
    static const char* const names[DESIGN_GEN_KIND_COUNT] = {
        "logic", "carry", "register", "ram", "dsp", "pll", "clock", "io_input", "io_output",
        "ddio", "dqs", "lvds", "transceiver", "hard_block"};
    return kind >= 0 && kind < DESIGN_GEN_KIND_COUNT ? names[kind] : "";
}

// Gives the first listed part of each family in the table; a family without a name or a matching
// part is left out, so the result can be shorter than the table.
std::vector<int> design_gen_parts()
{
    std::vector<int> parts;
    for (const FAMILY_PREFIXES& row : FAMILIES)
    {
        const char* name = DSTR_TRANSLATOR::get_instance()->get_debug_string(static_cast<DEV_FAMILY_ENUM>(row.family));
        std::vector<int> found;
        if (name != nullptr &&
            DEV_PART_MANAGER::filter_part_list(name, "ANY", "ANY", "ANY", true, true, found) && !found.empty())
            parts.push_back(found.front());
    }
    return parts;
}

// On failure the request is left untouched and the text goes to `error`, which may be null.
bool design_gen_request_for_size(int part, std::int64_t atoms, DESIGN_GEN_REQUEST* request, std::string* error)
{
    auto fail = [error](const std::string& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    if (request == nullptr)
        return fail("no request to fill");
    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
    const DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get_family_of(device);
    if (part <= 0 || design_gen_group_of(family) < 0)
        return fail("part " + std::to_string(part) + " is no catalogue part of a family with timing classes");
    // The lower limit leaves room for the minimum counts: at 100 atoms the other kinds take at
    // most 12, plus up to 16 hard blocks, so at least 72 remain for logic, carry and registers.
    if (atoms < 100 || atoms > 2000000)
        return fail("a design of " + std::to_string(atoms) + " atoms: the size must be 100 to 2,000,000");
    DESIGN_GEN_REQUEST made;
    made.part = part;
    // Shares per 1000 atoms of the kinds other than logic, carry and register, and the most a die
    // has of each (I/Os sit on the die's edge, PLLs, clocks and transceivers in its bottom row);
    // a kind the family has gets at least one atom (two for the paired I/O kinds).
    static const int per_mille[DESIGN_GEN_KIND_COUNT] = {0, 0, 0, 12, 8, 1, 1, 20, 20, 6, 6, 4, 3, 0};
    static const std::int64_t most[DESIGN_GEN_KIND_COUNT] = {0, 0, 0, 1 << 30, 1 << 30, 48, 48, 1600, 1600,
                                                              600, 600, 400, 192, 1 << 30};
    std::int64_t others = 0;
    for (int k = DESIGN_GEN_RAM; k < DESIGN_GEN_KIND_COUNT; ++k)
    {
        const auto kind = static_cast<DESIGN_GEN_KIND>(k);
        // Skipping the kind leaves its share to the core atoms computed below.
        if (design_gen_types_of(family, kind).empty())
            continue;
        // For 1,000,000 atoms the PLL share is 1000 and is cut to 48; for 100 atoms it rounds down
        // to 0 and is raised to 1 below.
        std::int64_t count = std::min(atoms * per_mille[k] / 1000, most[k]);
        const std::int64_t least = kind == DESIGN_GEN_IO_INPUT || kind == DESIGN_GEN_IO_OUTPUT ? 2 : 1;
        // Hard blocks do not scale with the size: there is one for each type the family has.
        if (kind == DESIGN_GEN_HARD_BLOCK)
            count = static_cast<std::int64_t>(design_gen_types_of(family, kind).size());
        if (count < least)
            count = least;
        made.counts[k] = static_cast<int>(count);
        others += count;
    }
    // Logic takes what rounding leaves, so the counts add up to exactly `atoms`. A core of 72
    // gives 9 carry, 28 register and 35 logic atoms.
    const std::int64_t core = atoms - others;
    made.counts[DESIGN_GEN_CARRY] = static_cast<int>(core / 8);
    made.counts[DESIGN_GEN_REGISTER] = static_cast<int>(core * 4 / 10);
    made.counts[DESIGN_GEN_LOGIC] =
        static_cast<int>(core - made.counts[DESIGN_GEN_CARRY] - made.counts[DESIGN_GEN_REGISTER]);
    *request = std::move(made);
    return true;
}
