// Maintained by hand: the strings of DEV_IO_RULE_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_dev_io_rule_enum_translator_auto.h"

namespace
{
// Translates DEV_IO_RULE_ENUM to and from its debug names, which are its only strings. The value
// is the position in the table, and the constructor builds the reverse direction by hashing each
// name to its position. Lookups by text go through that hash and answer -1 for a miss, while
// lookups by number index the table after a range check. The free functions wrap the single
// instance for callers that work with the enumeration type.
constexpr int s_count = 50;

// FAKE is not the last entry: it sits at 43 and six rules follow it, up to 49. Inserting or
// sorting names would shift the numbers after that point away from the enumeration.
const char* const s_debug_strings[s_count] = {
    "NUM_PINS_NOT_EXCEED_LOC_AVAILABLE",
    "NUM_CLKS_NOT_EXCEED_CLKS_AVAILABLE",
    "NUM_VREF_NOT_EXCEED_LOC_AVAILABLE",
    "IO_BANK_SUPPORT_VCCIO",
    "IO_BANK_NOT_HAVE_COMPETING_VREF",
    "IO_BANK_NOT_HAVE_COMPETING_VCCIO",
    "CHECK_UNAVAILABLE_LOC",
    "CHECK_RESERVED_LOC",
    "LOC_SUPPORT_IO_STD",
    "LOC_SUPPORT_IO_DIR",
    "LOC_SUPPORT_CURRENT_STRENGTH",
    "LOC_SUPPORT_OCT_VALUE",
    "LOC_SUPPORT_BUS_HOLD_VALUE",
    "LOC_SUPPORT_WEAK_PULL_UP_VALUE",
    "LOC_SUPPORT_PCI_CLAMP_DIODE",
    "LOC_SUPPORT_IO_REGISTERS",
    "IO_STD_SUPPORT_IO_DIR",
    "IO_STD_SUPPORT_CURRENT_STRENGTH",
    "IO_STD_SUPPORT_OCT_VALUE",
    "IO_STD_SUPPORT_PCI_CLAMP_DIODE",
    "IO_STD_SUPPORT_WEAK_PULL_UP_VALUE",
    "IO_STD_SUPPORT_BUS_HOLD_VALUE",
    "IO_STD_SUPPORT_OPEN_DRAIN_VALUE",
    "IO_DIR_SUPPORT_OCT_VALUE",
    "OCT_AND_SLEW_RATE_NOT_USED_SIMULTANEOUSLY",
    "OCT_AND_CURRENT_STRENGTH_NOT_USED_SIMULTANEOUSLY",
    "WEAK_PULL_UP_AND_BUS_HOLD_NOT_USED_SIMULTANEOUSLY",
    "VREF_PINS_AVAILABLE_WHEN_VREF_IO_STDS_PLACED_IN_VREFGROUP",
    "IO_BANK_NOT_HAVE_COMPETING_OCT",
    "IO_BANK_NOT_HAVE_COMPETING_OCT_STDS",
    "OCT_PINS_AVAILABLE_WHEN_OCT_USED",
    "IO_REG_AND_SERDES_NOT_USED_AT_SAME_XY_LOC",
    "CURRENT_DENSITY_FOR_CONSECUTIVE_IO_NOT_EXCEED_CURRENT_VALUE",
    "SINGLE_ENDED_OUTPUTS_LAB_ROWS_FROM_DIFF_IO",
    "SINGLE_ENDED_INPUTS_LAB_ROWS_FROM_DIFF_IO",
    "SINGLE_ENDED_INPUTS_PADS_FROM_VREF_PAD",
    "SINGLE_ENDED_IO_AND_DIFF_IO_NOT_COEXIST_IN_PLL_OUTPUT_IO_BANK",
    "SINGLE_ENDED_OUTPUTS_AND_LVDS_NOT_COEXIST_IN_IO_BANK",
    "SINGLE_ENDED_OUTPUTS_AND_DPA_NOT_COEXIST_IN_IO_BANK",
    "TOTAL_DRIVE_STRENGTH_FOR_SINGLE_ENDED_OUTPUTS_IN_DPA_NOT_EXCEED_CURRENT_VALUE",
    "SINGLE_ENDED_INPUTS_AND_DPA_NOT_COEXIST_IN_IO_BANK",
    "MAX_20_OUTPUTS_ALLOWED_IN_VREFGROUP",
    "GENERIC_SSO_LIMIT",
    "FAKE",
    "IO_STD_SUPPORTS_SLEW_RATE",
    "LOC_SUPPORTS_SLEW_RATE",
    "OCT_SUPPORTS_SLEW_RATE",
    "TOO_MANY_CALIBRATION_BLOCKS_IO_BANK",
    "TOO_MANY_DYNAMIC_CALIBRATION_SIGNALS_IO_REGION",
    "CHECK_MIXING_HALF_RATE_DDR_AND_LVDS_RX",
};

// Shared text for the illegal-value report; the file and line passed along with it tell where the
// check failed.
const char s_illegal_value[] = "The calling function has passed an illegal DEV_IO_RULE_ENUM.";

DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_IO_RULE_ENUM_TRANSLATOR> s_access;
}  // namespace

THR_MUTEX_IMPL* DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::m_mutex = nullptr;
DSTR_DEV_IO_RULE_ENUM_TRANSLATOR* DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::m_ready;

DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::DSTR_DEV_IO_RULE_ENUM_TRANSLATOR()
{
    // find_or_insert yields a reference to the number stored under the name, so the assignment
    // fills the entry. The keys are string literals that live as long as the program, so the table
    // has no text to own.
    for (int i = 0; i < s_count; ++i)
    {
        m_hash.find_or_insert(s_debug_strings[i]) = i;
    }
}

DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::~DSTR_DEV_IO_RULE_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

// A null text counts as unknown. The answer agrees with get_value_by_string, which gives -1
// exactly when this is false, since both consult the same hash.
bool DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

int DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    // With 50 names the limit is 49u. The cast turns negative numbers into large ones, so -1 is
    // refused by the same test as 50.
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// These rules have no wording for users, so the number is ignored and even an illegal one gives
// null rather than a report.
const char* DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_user_string(int /*value*/) const
{
    return nullptr;
}

DSTR_DEV_IO_RULE_ENUM_TRANSLATOR* DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_IO_RULE_ENUM_TRANSLATOR>::get_instance();
}

// The argument's type alone selects this overload; its value is not read. Callers get the general
// interface and need not know the concrete class.
const QTL_ENUM_TRANSLATOR* qtl_get_translator(DEV_IO_RULE_ENUM)
{
    return DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_dev_io_rule_enum_by_string(const char* text)
{
    DSTR_DEV_IO_RULE_ENUM_TRANSLATOR* translator = DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

DEV_IO_RULE_ENUM dstr_get_dev_io_rule_enum_by_string(const char* text)
{
    DSTR_DEV_IO_RULE_ENUM_TRANSLATOR* translator = DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_instance();
    return static_cast<DEV_IO_RULE_ENUM>(translator->DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_value_by_string(text));
}

// The enumeration converts to int and is range-checked in the method, so passing on the -1 of a
// failed lookup ends in the illegal-value report.
const char* dstr_get_debug_string(DEV_IO_RULE_ENUM value)
{
    DSTR_DEV_IO_RULE_ENUM_TRANSLATOR* translator = DSTR_DEV_IO_RULE_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

// Answers directly, without fetching the instance, and matches what the method would return.
const char* dstr_get_user_string(DEV_IO_RULE_ENUM)
{
    return nullptr;
}
