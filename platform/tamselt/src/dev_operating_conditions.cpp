/*
 * Derives a supply voltage and a temperature from the debug string of a timing model. The string
 * is cut at its last underscore; the left part is rewritten into a voltage debug string and looked
 * up, and the right part is parsed as degrees.
 */
#include "dev_operating_conditions.h"

#include <string>

namespace
{

// "1200MV" -> "1_2_V", "1000MV" -> "1_0_V", "950MV" -> "0_95_V": the debug string of the
// supply voltage; a level name ("VID2") is its own debug string.  Empty when `supply` is
// neither.
std::string voltage_debug_string(const std::string& supply)
{
    if (supply.rfind("VID", 0) == 0)
        return supply;
    // Allows one to five digits before "MV", which also keeps the number well within an int.
    if (supply.size() < 3 || supply.size() > 7 || supply.compare(supply.size() - 2, 2, "MV") != 0)
        return std::string();
    int millivolts = 0;
    for (std::size_t i = 0; i + 2 < supply.size(); ++i)
    {
        if (supply[i] < '0' || supply[i] > '9')
            return std::string();
        millivolts = millivolts * 10 + (supply[i] - '0');
    }
    // Adding 1000 keeps the leading zeros of the fraction: 1050 gives 1050, then "050", then "05",
    // and so "1_05_V". The loop leaves at least one digit, so "000" becomes "0".
    std::string fraction = std::to_string(1000 + millivolts % 1000).substr(1);
    while (fraction.size() > 1 && fraction.back() == '0')
        fraction.pop_back();
    return std::to_string(millivolts / 1000) + "_" + fraction + "_V";
}

// "85C" -> 85, "N40C" -> -40; false for anything else.
bool parse_temperature(const std::string& text, int& temperature)
{
    // Skips the "N" sign; one to three digits must then stand before the "C".
    std::size_t i = text.size() > 0 && text[0] == 'N' ? 1 : 0;
    if (text.size() < i + 2 || text.size() > i + 4 || text.back() != 'C')
        return false;
    int value = 0;
    for (; i + 1 < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    temperature = text[0] == 'N' ? -value : value;
    return true;
}

}  // namespace

// Both outputs are written only once every check has passed, so a false answer leaves them
// untouched.
bool DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(DEV_TIMING_MODEL_ENUM timing_corner,
                                                              DEV_VOLTAGE_ENUM* voltage, int* temperature)
{
    if (!dstr_is_valid_dev_timing_model_enum(timing_corner))
        return false;
    const std::string name = dstr_get_debug_string(timing_corner);
    const std::size_t split = name.rfind('_');
    if (split == std::string::npos)
        return false;
    const std::string supply = voltage_debug_string(name.substr(0, split));
    int degrees = 0;
    if (supply.empty() || !parse_temperature(name.substr(split + 1), degrees) ||
        !dstr_exists_dev_voltage_enum_by_string(supply.c_str()))
        return false;
    *voltage = dstr_get_dev_voltage_enum_by_string(supply.c_str());
    *temperature = degrees;
    return true;
}
