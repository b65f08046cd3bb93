/*
 * Translates setting numbers to names and back. Each enumeration has a NAME_TABLE, built on first
 * use and unchanged afterwards, from which the debug and user string functions return pointers;
 * the unsigned settings are also looked up by name. The texts of enumeration values are kept
 * apart, in a map keyed by setting and value, because tests may change them while the program
 * runs. That map is therefore guarded by a mutex, and its texts are handed out as copies.
 */
#include "astr_names.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

struct NAMED
{
    int value;
    const char* name;
};

const NAMED s_bool_names[] = {
    {CGA_BOOL_IS_DQS, "CGA_BOOL_IS_DQS"},
    {CGA_BOOL_USE_PHASECTRLIN, "CGA_BOOL_USE_PHASECTRLIN"},
    {CGA_BOOL_USE_DELAYED_CLOCK, "CGA_BOOL_USE_DELAYED_CLOCK"},
    {CGA_BOOL_USE_PHASECTRL_CLOCK, "CGA_BOOL_USE_PHASECTRL_CLOCK"},
    {CGA_BOOL_USE_PRIMARY_CLOCK, "CGA_BOOL_USE_PRIMARY_CLOCK"},
    {CGA_BOOL_DELAY_DQS_ENABLE_BY_HALF_CYCLE, "CGA_BOOL_DELAY_DQS_ENABLE_BY_HALF_CYCLE"},
    {CGA_BOOL_HALF_RATE_MODE, "CGA_BOOL_HALF_RATE_MODE"},
    {CGA_BOOL_BYPASS_INPUT_REGISTER, "CGA_BOOL_BYPASS_INPUT_REGISTER"},
    {CGA_BOOL_ENHANCED_MODE, "CGA_BOOL_ENHANCED_MODE"},
    {CGA_BOOL_USE_STALLED_READ_ENABLE, "CGA_BOOL_USE_STALLED_READ_ENABLE"},
};
const NAMED s_enum_names[] = {
    {CGA_ENUM_IO_STANDARD, "CGA_ENUM_IO_STANDARD"},
    {CGA_ENUM_PHYSICAL_PORT, "CGA_ENUM_PHYSICAL_PORT"},
    {CGA_ENUM_DDIO_SYNCH_MODE, "CGA_ENUM_DDIO_SYNCH_MODE"},
    {CGA_ENUM_SYNC_MODE, "CGA_ENUM_SYNC_MODE"},
    {CGA_ENUM_ASYNC_MODE, "CGA_ENUM_ASYNC_MODE"},
    {CGA_ENUM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE, "CGA_ENUM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE"},
    {CGA_ENUM_ADD_PHASE_TRANSFER_REG, "CGA_ENUM_ADD_PHASE_TRANSFER_REG"},
    {CGA_ENUM_INVERT_PHASE, "CGA_ENUM_INVERT_PHASE"},
    {CGA_ENUM_A_RB_FIFO_MODE, "CGA_ENUM_A_RB_FIFO_MODE"},
};
const NAMED s_int_names[] = {
    {CGA_INT_SLEW_RATE, "CGA_INT_SLEW_RATE"},
};
const NAMED s_uint_names[] = {
    {CGA_UINT_PAD_TO_CORE_DELAY_CHAIN0, "CGA_UINT_PAD_TO_CORE_DELAY_CHAIN0"},
    {CGA_UINT_TCO_DELAY_CHAIN, "CGA_UINT_TCO_DELAY_CHAIN"},
    {CGA_UINT_TCOE_DELAY_CHAIN, "CGA_UINT_TCOE_DELAY_CHAIN"},
    {CGA_UINT_PHASE_SETTING, "CGA_UINT_PHASE_SETTING"},
    {CGA_UINT_PHASE_SETTING_FOR_DELAYED_CLOCK, "CGA_UINT_PHASE_SETTING_FOR_DELAYED_CLOCK"},
    {CGA_UINT_T4_DELAY_CHAIN, "CGA_UINT_T4_DELAY_CHAIN"},
    {CGA_UINT_PAD_TO_REG_DELAY_CHAIN0, "CGA_UINT_PAD_TO_REG_DELAY_CHAIN0"},
    {CGA_UINT_PAD_TO_REG_DELAY_CHAIN1, "CGA_UINT_PAD_TO_REG_DELAY_CHAIN1"},
};

// Names the numbers 0 to max - 1 of one enumeration and finds a number by its name. Nothing
// changes after construction, which is why concurrent lookups need no lock and the pointers from
// name() stay valid as long as the table.
class NAME_TABLE
{
public:
    template <size_t N>
    NAME_TABLE(const char* enumeration, int max, const NAMED (&named)[N]) : m_names(static_cast<size_t>(max))
    {
        // Every number first gets a generated name, such as "CGA_INT_DATA_ENUM(146)", so that no
        // entry is left empty.
        for (int i = 0; i < max; ++i)
            m_names[static_cast<size_t>(i)] = std::string(enumeration) + "(" + std::to_string(i) + ")";
        // Names of their own replace the generated ones. The value serves directly as an index, so
        // it must lie in 0 to max - 1.
        for (const NAMED& n : named)
            m_names[static_cast<size_t>(n.value)] = n.name;
        // Indexed last, so only final names can be found: a setting with its own name is no longer
        // found by its generated one. If two numbers shared a name, emplace would keep the lower.
        for (int i = 0; i < max; ++i)
            m_by_name.emplace(upper(m_names[static_cast<size_t>(i)]), i);
    }

    const char* name(int value) const
    {
        // The sign is tested before the cast, which would turn -1 into a huge index. The value max
        // itself is already outside.
        return value >= 0 && static_cast<size_t>(value) < m_names.size() ? m_names[static_cast<size_t>(value)].c_str()
                                                                         : "";
    }

    // Gives -1 for null or an unknown name, as 0 is a valid number. The whole name must match
    // apart from case; blanks are not trimmed.
    int find(const char* name) const
    {
        if (name == nullptr)
            return -1;
        auto it = m_by_name.find(upper(name));
        return it != m_by_name.end() ? it->second : -1;
    }

private:
    // Applied to the stored keys and to the name sought, which makes lookups ignore case. It
    // changes only a to z and so does not depend on the locale.
    static std::string upper(std::string text)
    {
        for (char& c : text)
        {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return text;
    }

    std::vector<std::string> m_names;
    std::unordered_map<std::string, int> m_by_name;
};

// The table is a local static, so the language makes its first construction safe when several
// threads call at once. The other table functions work alike.
const NAME_TABLE& bools()
{
    static const NAME_TABLE t("CGA_BOOL_DATA_ENUM", CGA_BOOL_DATA_MAX, s_bool_names);
    return t;
}
const NAME_TABLE& enums()
{
    static const NAME_TABLE t("CGA_ENUM_DATA_ENUM", CGA_ENUM_DATA_MAX, s_enum_names);
    return t;
}
const NAME_TABLE& ints()
{
    static const NAME_TABLE t("CGA_INT_DATA_ENUM", CGA_INT_DATA_MAX, s_int_names);
    return t;
}
const NAME_TABLE& uints()
{
    static const NAME_TABLE t("CGA_UINT_DATA_ENUM", CGA_UINT_DATA_MAX, s_uint_names);
    return t;
}
const NAMED s_netlist_names[] = {
    {65, "WOLMERKV_VBCM_LUTRAM_LA_MLAB"},
};
const NAME_TABLE& netlists()
{
    // The size is a count, not the last number: 343 gets a name and 344 gives "".
    static const NAME_TABLE t("TINFO_NETLIST_ENUM", 344, s_netlist_names);
    return t;
}
const NAMED s_cycle_delay_mode_names[] = {
    {CDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE, "CDB_ATOM_CYCLE_DELAY_MODE_VALUE_FALSE"},
};
const NAME_TABLE& cycle_delay_modes()
{
    static const NAME_TABLE t("CDB_ATOM_CYCLE_DELAY_MODE_ENUM", CDB_ATOM_CYCLE_DELAY_MODE_MAX, s_cycle_delay_mode_names);
    return t;
}
const NAMED s_pll_block_type_names[] = {
    {0, "TIS_PLL_BLOCK_TYPE_NONE"},
};
const NAME_TABLE& pll_block_types()
{
    static const NAME_TABLE t("TIS_PLL_BLOCK_TYPE_ENUM", 8, s_pll_block_type_names);
    return t;
}
// An array cannot have zero elements, so this one entry repeats the name that number 0 gets
// anyway.
const NAMED s_no_names[1] = {{0, "CGA_TIME_DATA_ENUM(0)"}};
const NAME_TABLE& times()
{
    static const NAME_TABLE t("CGA_TIME_DATA_ENUM", CGA_TIME_DATA_MAX, s_no_names);
    return t;
}

}  // namespace

// The type of the argument selects the table, so equal numbers of different enumerations give
// different names. User strings come from the same tables.
const char* astr_get_debug_string(CGA_BOOL_DATA_ENUM setting) { return bools().name(setting); }
const char* astr_get_debug_string(CGA_ENUM_DATA_ENUM setting) { return enums().name(setting); }
const char* astr_get_debug_string(CGA_INT_DATA_ENUM setting) { return ints().name(setting); }
const char* astr_get_debug_string(CGA_UINT_DATA_ENUM setting) { return uints().name(setting); }
const char* astr_get_debug_string(CGA_TIME_DATA_ENUM setting) { return times().name(setting); }
const char* astr_get_debug_string(TINFO_NETLIST_ENUM netlist_type) { return netlists().name(netlist_type); }
const char* astr_get_debug_string(CDB_ATOM_CYCLE_DELAY_MODE_ENUM mode) { return cycle_delay_modes().name(mode); }
const char* astr_get_debug_string(TIS_PLL_BLOCK_TYPE_ENUM block_type) { return pll_block_types().name(block_type); }
const char* astr_get_user_string(CGA_BOOL_DATA_ENUM setting) { return bools().name(setting); }
const char* astr_get_user_string(CGA_ENUM_DATA_ENUM setting) { return enums().name(setting); }
const char* astr_get_user_string(CGA_INT_DATA_ENUM setting) { return ints().name(setting); }
const char* astr_get_user_string(CGA_UINT_DATA_ENUM setting) { return uints().name(setting); }
const char* astr_get_user_string(CGA_TIME_DATA_ENUM setting) { return times().name(setting); }

bool astr_exists_cga_uint_data_enum_by_string(const char* name) { return uints().find(name) >= 0; }

CGA_UINT_DATA_ENUM astr_get_cga_uint_data_enum_by_string(const char* name)
{
    const int v = uints().find(name);
    // The maximum is one past the last valid setting, so it cannot be mistaken for a match.
    return static_cast<CGA_UINT_DATA_ENUM>(v >= 0 ? v : CGA_UINT_DATA_MAX);
}

namespace
{
using ENUM_VALUE_KEY = std::pair<int, int>;

// Builds a new map on each call, which lets the reset restore these texts whatever a test has
// changed.
std::map<ENUM_VALUE_KEY, std::string> built_in_enum_value_names()
{
    return {
        {{192, 0}, "M_CNT"}, {{192, 1}, "FB_1"},   {{199, 0}, "GLB"},
        {{199, 1}, "ZBD"},   {{199, 2}, "LVDS"},   {{199, 3}, "FBCLK_FPLL"},
    };
}

std::mutex s_enum_value_mutex;
// Callers must hold the mutex above for as long as they use the map or an iterator into it.
std::map<ENUM_VALUE_KEY, std::string>& enum_value_names()
{
    static std::map<ENUM_VALUE_KEY, std::string> names = built_in_enum_value_names();
    return names;
}
}  // namespace

bool astr_get_enum_data_debug_string(CGA_ENUM_DATA_ENUM setting, int value, std::string& text)
{
    std::lock_guard<std::mutex> lock(s_enum_value_mutex);
    const auto& names = enum_value_names();
    const auto it = names.find({static_cast<int>(setting), value});
    // Written in both cases, so a caller never keeps an old text after a miss. The copy is made
    // under the lock because a later set may replace the stored string.
    text = it == names.end() ? std::string() : it->second;
    return it != names.end();
}

void astr_test_set_enum_data_debug_string(CGA_ENUM_DATA_ENUM setting, int value, const std::string& text)
{
    std::lock_guard<std::mutex> lock(s_enum_value_mutex);
    // Adds the pair or overwrites its text. Even an empty text counts as present, so the lookup
    // then answers true.
    enum_value_names()[{static_cast<int>(setting), value}] = text;
}

void astr_test_reset_enum_data_debug_strings()
{
    std::lock_guard<std::mutex> lock(s_enum_value_mutex);
    // Replaces the whole map, which also removes pairs that had no built-in text.
    enum_value_names() = built_in_enum_value_names();
}
