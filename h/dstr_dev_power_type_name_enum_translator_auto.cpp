// Maintained by hand: the strings of DEV_POWER_TYPE_NAME_ENUM, whose master copy this file is (the
// enumeration itself is in dstr_qtl_enums_auto.h, the master list of the translated enumerations).
#include "dstr_dev_power_type_name_enum_translator_auto.h"

namespace
{
// Translates the power supply names of DEV_POWER_TYPE_NAME_ENUM, keeping a debug and a user
// spelling for every value. The two tables are parallel and mostly equal, and the constructor
// merges them into one hash from text to value. A text in either spelling therefore finds its
// number, while the number gives back whichever spelling the called method stands for. A debug
// name can thus come back as a different user name. The free functions forward to the single
// instance.
constexpr int s_count = 87;

// The position is the value, from VCC at 0 to VCC_HSSI at 86, so an entry can't be moved without
// changing the enumeration and the user table too.
const char* const s_debug_strings[s_count] = {
    "VCC",
    "VCCIO",
    "VCCPD",
    "VCCT",
    "VCCR",
    "VCCA",
    "VCCP",
    "VCCPCS",
    "VCCL",
    "VCCD",
    "VREF",
    "VCCPGM",
    "VCC_CLKIN",
    "VCCBAT",
    "VCCHIP",
    "VCCET",
    "VCCEL",
    "VCCER",
    "VCCEH",
    "VCCEHT",
    "VCCPT",
    "VCCA_PLL",
    "VCCD_PLL",
    "VCCINT",
    "VCCHIP_L",
    "VCCHIP_R",
    "VCCT_L",
    "VCCT_R",
    "VCCR_L",
    "VCCR_R",
    "VCCA_L",
    "VCCA_R",
    "VCCH_GXBL",
    "VCCH_GXBR",
    "VCCL_GXBL",
    "VCCL_GXBR",
    "VCCH_GXB",
    "VCCL_GXB",
    "VCCAUX",
    "VCCCB",
    "VCCL_GTB",
    "VCCR_GTB",
    "VCCT_GTB",
    "VCC_HPS",
    "VCCL_HPS",
    "VCCN_HPS",
    "VCCPD_HPS",
    "VCCPGM_HPS",
    "VCCA_HPS",
    "VCCAUX_SHARED",
    "VCCEH_GTB",
    "VCCEHT_GTB",
    "VCCEH_GTBR",
    "VCCEHT_GTBR",
    "VCCL_GTBR",
    "VCCR_GTBR",
    "VCCT_GTBR",
    "VCCEH_GTBL",
    "VCCEHT_GTBL",
    "VCCL_GTBL",
    "VCCR_GTBL",
    "VCCT_GTBL",
    "VCCERAM",
    "VCCADC_1P2",
    "VCCADC_2P5",
    "VCC_ONE",
    "VCCN_SDM",
    "VCCFUSEWR_SDM",
    "VCCPLL_SDM",
    "VCCPLLDIG_SDM",
    "VCCPLLDIG_HPS",
    "VCCN3V_IO",
    "VCCADC_SDM",
    "VCCBAT_SDM",
    "VCCIO_UIB_R",
    "VCCIO_UIB_L",
    "VCCM_WORD",
    "VCCA_ESRAM",
    "VCCA_UIB",
    "VCCERT",
    "VCCIO_UIB",
    "VCCL_HSSI",
    "VCCL_SDM",
    "VCCN25V_IO",
    "VCCPD_SDM",
    "VCCR_SDM",
    "VCC_HSSI",
};

// Differs from the debug table in eight places: 45, 48, 50 to 53, 57 and 58. Value 45 is VCCN_HPS
// for debugging but VCCIO_HPS for users, and value 50 is VCCEH_GTB against VCCA_GTB.
const char* const s_user_strings[s_count] = {
    "VCC",
    "VCCIO",
    "VCCPD",
    "VCCT",
    "VCCR",
    "VCCA",
    "VCCP",
    "VCCPCS",
    "VCCL",
    "VCCD",
    "VREF",
    "VCCPGM",
    "VCC_CLKIN",
    "VCCBAT",
    "VCCHIP",
    "VCCET",
    "VCCEL",
    "VCCER",
    "VCCEH",
    "VCCEHT",
    "VCCPT",
    "VCCA_PLL",
    "VCCD_PLL",
    "VCCINT",
    "VCCHIP_L",
    "VCCHIP_R",
    "VCCT_L",
    "VCCT_R",
    "VCCR_L",
    "VCCR_R",
    "VCCA_L",
    "VCCA_R",
    "VCCH_GXBL",
    "VCCH_GXBR",
    "VCCL_GXBL",
    "VCCL_GXBR",
    "VCCH_GXB",
    "VCCL_GXB",
    "VCCAUX",
    "VCCCB",
    "VCCL_GTB",
    "VCCR_GTB",
    "VCCT_GTB",
    "VCC_HPS",
    "VCCL_HPS",
    "VCCIO_HPS",
    "VCCPD_HPS",
    "VCCPGM_HPS",
    "VCCPLL_HPS",
    "VCCAUX_SHARED",
    "VCCA_GTB",
    "VCCH_GTB",
    "VCCA_GTBR",
    "VCCH_GTBR",
    "VCCL_GTBR",
    "VCCR_GTBR",
    "VCCT_GTBR",
    "VCCA_GTBL",
    "VCCH_GTBL",
    "VCCL_GTBL",
    "VCCR_GTBL",
    "VCCT_GTBL",
    "VCCERAM",
    "VCCADC_1P2",
    "VCCADC_2P5",
    "VCC_ONE",
    "VCCN_SDM",
    "VCCFUSEWR_SDM",
    "VCCPLL_SDM",
    "VCCPLLDIG_SDM",
    "VCCPLLDIG_HPS",
    "VCCN3V_IO",
    "VCCADC_SDM",
    "VCCBAT_SDM",
    "VCCIO_UIB_R",
    "VCCIO_UIB_L",
    "VCCM_WORD",
    "VCCA_ESRAM",
    "VCCA_UIB",
    "VCCERT",
    "VCCIO_UIB",
    "VCCL_HSSI",
    "VCCL_SDM",
    "VCCN25V_IO",
    "VCCPD_SDM",
    "VCCR_SDM",
    "VCC_HSSI",
};

const char s_illegal_value[] = "The calling function has passed an illegal DEV_POWER_TYPE_NAME_ENUM.";

DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR> s_access;
}  // namespace

// Defined once here for the whole program. Both pointers start as null, meaning that nothing has
// been built yet.
THR_MUTEX_IMPL* DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::m_mutex = nullptr;
DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR* DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::m_ready;

DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR()
{
    // Enters the 87 debug names, which are all different, so none overwrites another.
    for (int i = 0; i < s_count; ++i)
    {
        m_hash.find_or_insert(s_debug_strings[i]) = i;
    }
    // For 79 values the user string equals the debug name and the assignment stores the same
    // number again. The other eight add a second key, so VCCN_HPS and VCCIO_HPS both lead to 45.
    for (int i = 0; i < s_count; ++i)
    {
        // No entry is null at present; the test matters once a value without a user string is
        // added.
        if (s_user_strings[i] != nullptr)
        {
            // A new user string must not equal the debug name of a different value, because this
            // assignment would redirect that name to the wrong number.
            m_hash.find_or_insert(s_user_strings[i]) = i;
        }
    }
}

DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::~DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR()
{
    m_hash.clear();
}

bool DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::exists_by_string(const char* text) const
{
    return text != nullptr && m_hash.contains(text);
}

int DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_value_by_string(const char* text) const
{
    // Dereferencing is left to the next line, since find gives null for an unknown text. VCC shows
    // why the pointer is needed: its number is 0, which is a hit.
    const int* value = text != nullptr ? m_hash.find(text) : nullptr;
    return value != nullptr ? *value : -1;
}

const char* DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_debug_string(int value) const
{
    // Accepts 0 to 86. A value of -1 turns into the largest unsigned number and is refused without
    // a separate test for negatives.
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_debug_strings[value];
    }
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

// Has the same range rule as get_debug_string but reads the other table: 48 gives VCCPLL_HPS here
// and VCCA_HPS there.
const char* DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_user_string(int value) const
{
    if (static_cast<unsigned>(value) <= s_count - 1u)
    {
        return s_user_strings[value];
    }
    // The function has no return after this point and depends on the report not returning.
    dstr_qtl_report_illegal_value(s_illegal_value, __FILE__, __LINE__);
}

DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR* DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_instance()
{
    return DSTR_QTL_TRANSLATOR_ACCESS<DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR>::get_instance();
}

const QTL_ENUM_TRANSLATOR* qtl_get_translator(DEV_POWER_TYPE_NAME_ENUM)
{
    return DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_instance();
}

bool dstr_exists_dev_power_type_name_enum_by_string(const char* text)
{
    DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR* translator = DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_instance();
    return translator->exists_by_string(text);
}

// An unknown or null text yields -1 as an enumeration value, which is not a name in the table. Use
// the exists function or compare with -1 before translating back.
DEV_POWER_TYPE_NAME_ENUM dstr_get_dev_power_type_name_enum_by_string(const char* text)
{
    DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR* translator = DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_instance();
    return static_cast<DEV_POWER_TYPE_NAME_ENUM>(translator->DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_value_by_string(text));
}

const char* dstr_get_debug_string(DEV_POWER_TYPE_NAME_ENUM value)
{
    DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR* translator = DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_instance();
    return translator->get_debug_string(value);
}

// Unlike the enumerations without user strings, this one needs the instance and reports an illegal
// value.
const char* dstr_get_user_string(DEV_POWER_TYPE_NAME_ENUM value)
{
    DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR* translator = DSTR_DEV_POWER_TYPE_NAME_ENUM_TRANSLATOR::get_instance();
    return translator->get_user_string(value);
}
