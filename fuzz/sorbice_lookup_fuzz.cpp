// Arbitrary text through every text lookup of the device string translator: the forty older
// enumerations (with the part names) and the per-enumeration translators. A text either names a
// value, which then translates back to a string, or gives the generic value (-1 for the
// per-enumeration translators); it never ends in an internal error.  Texts are cut to 512 bytes.
#include "dstr_enums.h"
#include "dstr_translator_auto.h"
#include "qtl_enum_translator.h"

#include "dstr_qtl_enum_cases_auto.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Runs one fuzz input as a text through two families of string-to-enumeration lookups and aborts
// as soon as their answers disagree. The entry point makes a bounded, terminated copy of the
// input, and macros then expand into one call of legacy or qtl per enumeration. Both templates ask
// the same question in several ways (does the text exist, which value does it give, does that
// value have a string) and pass each comparison to check. The abort is what libFuzzer records as a
// crash, and unlike assert it stays active when NDEBUG is defined.
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// The caller supplies the value that means "not found", because each older enumeration has its
// own. The functions come in as pointers, so one body serves all of them.
template <class E>
void legacy(const char* text, bool (*exists)(const char*), E (*get)(const char*), bool (*valid)(E), int generic)
{
    const bool found = exists(text);
    const E value = get(text);
    // Must hold in both directions: a name that exists may not give the generic value, and an
    // unknown text may not give anything else.
    check(found == (static_cast<int>(value) != generic));
    // Validity is asked only for a found name; nothing is claimed here about whether the generic
    // value counts as valid.
    check(!found || valid(value));
    if (found)
    {
        // Only non-null is required, not equality with the input, since a value may be reachable
        // by more than one spelling.
        check(dstr_get_debug_string(value) != nullptr);
    }
}

// Here a miss is -1 for every enumeration, so the caller passes the number of values instead of a
// generic value.
template <class E>
void qtl(const char* text, bool (*exists)(const char*), E (*get)(const char*), int count)
{
    const bool found = exists(text);
    const int value = static_cast<int>(get(text));
    check(found == (value != -1));
    // Found values must lie in 0 to count - 1. With a count of 6, the results -1 to 5 pass and 6
    // aborts.
    check(value >= -1 && value < count);
    // Asks again through the QTL_ENUM_TRANSLATOR interface. E{} serves only to select the overload
    // by its type, and both routes must give the same number.
    check(qtl_get_translator(E{})->get_value_by_string(text) == value);
    if (found)
    {
        // Stays inside the found branch because the translators treat -1 as an illegal value when
        // asked for its debug string.
        check(dstr_get_debug_string(static_cast<E>(value)) != nullptr);
        // The result is dropped on purpose: null is a legitimate answer, for example for FAKE in
        // DEV_IO_RULE_AREA_ENUM. The call only has to complete.
        dstr_get_user_string(static_cast<E>(value));
    }
}
}  // namespace

// Pastes the lower-case name into the three function names, so dev_edge_enum yields
// dstr_exists_dev_edge_enum_by_string, dstr_get_dev_edge_enum_by_string and
// dstr_is_valid_dev_edge_enum. The expansion ends in its own semicolon, which is why the uses
// below have none.
#define SORBICE_FUZZ_LEGACY(E, lower, G) \
    legacy<E>(text, dstr_exists_##lower##_by_string, dstr_get_##lower##_by_string, dstr_is_valid_##lower, G);

// Has the four parameters with which DSTR_QTL_ENUMS invokes it for each enumeration; has_user is
// accepted but not used.
#define SORBICE_FUZZ_QTL(E, lower, count, has_user) \
    qtl<E>(text, dstr_exists_##lower##_by_string, dstr_get_##lower##_by_string, count);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every lookup upper-cases and hashes the whole text, over a hundred times per input.  No
    // name in the tables is longer than 94 characters, and the key buffer starts at 64 bytes and
    // doubles, so the first 512 bytes reach every path a longer text would.
    const std::string copy(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 512));
    // The lookups take a C string, and the raw input has no terminator, hence the copy. A zero
    // byte inside the input ends the text early: the bytes I, O, 0, X are looked up as "IO".
    const char* text = copy.c_str();

    // Each line pairs an enumeration with its own generic value. The part names are the exception
    // in type: their lookup works on plain int.
    SORBICE_FUZZ_LEGACY(DEV_ACE_TEMPLATE_ENUM, dev_ace_template_enum, DEV_ACE_TEMPLATE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_CURRENT_STRENGTH_ENUM, dev_current_strength_enum, DEV_CURRENT_STRENGTH_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_DEVICE_ENUM, dev_device_enum, DEV_DEVICE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_DEVICE_TRAIT_ENUM, dev_device_trait_enum, DEV_DEVICE_TRAIT_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_DIRECTION_ENUM, dev_direction_enum, DEV_DIRECTION_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_EDGE_ENUM, dev_edge_enum, DEV_EDGE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_ELEMENT_CATEGORY_ENUM, dev_element_category_enum, DEV_ELEMENT_CATEGORY_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_ELEMENT_ENUM, dev_element_enum, DEV_ELEMENT_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_ELEMENT_PORT_ENUM, dev_element_port_enum, DEV_ELEMENT_PORT_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_FAMILY_ENUM, dev_family_enum, DEV_FAMILY_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_FAMILY_TRAIT_ENUM, dev_family_trait_enum, DEV_FAMILY_TRAIT_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_FAMILY_VARIANT_ENUM, dev_family_variant_enum, DEV_FAMILY_VARIANT_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_GRADE_REVISION_ENUM, dev_grade_revision_enum, DEV_GRADE_REVISION_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_IO_STANDARD_ENUM, dev_io_standard_enum, DEV_IO_STANDARD_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_LOCATION_ENUM, dev_location_enum, DEV_LOCATION_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_MEMIP_SPEED_ENUM, dev_memip_speed_enum, DEV_MEMIP_SPEED_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_MIGRATION_ENUM, dev_migration_enum, DEV_MIGRATION_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_MKTG_CORE_SPEED_ENUM, dev_mktg_core_speed_enum, DEV_MKTG_CORE_SPEED_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_OCT_IMPEDANCE_MATCHING_ENUM, dev_oct_impedance_matching_enum, DEV_OCT_IMPEDANCE_MATCHING_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_OPERATING_CONDITIONS_ENUM, dev_operating_conditions_enum, DEV_OPERATING_CONDITIONS_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_ORIENTATION_ENUM, dev_orientation_enum, DEV_ORIENTATION_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_OUTPUT_DUTY_CYCLE_ENUM, dev_output_duty_cycle_enum, DEV_OUTPUT_DUTY_CYCLE_GENERIC)
    SORBICE_FUZZ_LEGACY(int, dev_part_enum, DEV_PART_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_PART_TRAIT_ENUM, dev_part_trait_enum, DEV_PART_TRAIT_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_PDN_MODEL_STATUS_ENUM, dev_pdn_model_status_enum, DEV_PDN_MODEL_STATUS_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_PHYS_IMPL_ENUM, dev_phys_impl_enum, DEV_PHYS_IMPL_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_PIN_MIGRATION_STATUS_ENUM, dev_pin_migration_status_enum, DEV_PIN_MIGRATION_STATUS_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_PKG_ENUM, dev_pkg_enum, DEV_PKG_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_POWER_MODEL_ENUM, dev_power_model_enum, DEV_POWER_MODEL_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_POWER_MODEL_STATUS_ENUM, dev_power_model_status_enum, DEV_POWER_MODEL_STATUS_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_ROHS_GRADE_ENUM, dev_rohs_grade_enum, DEV_ROHS_GRADE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_ROTATION_ENUM, dev_rotation_enum, DEV_ROTATION_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_ROUTE_TYPE_ENUM, dev_route_type_enum, DEV_ROUTE_TYPE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_SIP_TILE_ENUM, dev_sip_tile_enum, DEV_SIP_TILE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_SPEED_ENUM, dev_speed_enum, DEV_SPEED_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_SW_EDITION_ENUM, dev_sw_edition_enum, DEV_SW_EDITION_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_TEMPERATURE_ENUM, dev_temperature_enum, DEV_TEMPERATURE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_TIMING_MODEL_ENUM, dev_timing_model_enum, DEV_TIMING_MODEL_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_VOLTAGE_ENUM, dev_voltage_enum, DEV_VOLTAGE_GENERIC)
    SORBICE_FUZZ_LEGACY(DEV_VOLTAGE_SOURCE_ENUM, dev_voltage_source_enum, DEV_VOLTAGE_SOURCE_GENERIC)

    DSTR_QTL_ENUMS(SORBICE_FUZZ_QTL)
    return 0;
}
