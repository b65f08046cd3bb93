// The plug-in's messages: texts, ids, kinds, severity levels and the registration of its ids.
// Maintained by hand; this file is the master copy of the texts, ids and kinds.
#include "fhulm_main_msg.h"

#include "dstr_translator_enums_auto.h"

namespace
{

// Builds the message objects and registers the ids they carry. A caller uses one named builder,
// which supplies its fixed text, id and severity level and passes its typed arguments to one of
// two shared helpers. Information and warning builders go through the helper that asks the message
// index about suppression, while error builders skip that question. Both helpers end here, where a
// fresh message gets its text, level and id. The two parallel tables feed the static registrar, so
// a builder's id and kind must agree with its table entry. The last two functions turn enum
// numbers into text that can serve as string arguments.
template <class MSG, class... ARGS>
MSG* fhulm_fill_msg(MSG* msg, const char* text, unsigned int id, int severity_level, const ARGS&... args)
{
    // The pack keeps the caller's order, so the first argument answers to %1, the second to %2,
    // and so on. The letters between the exclamation marks have to fit the C++ type: s for
    // std::string, d for int, llu for std::uint64_t. These are runtime strings, so the template
    // accepts a mismatch without complaint.
    msg->fill_args(text, args...);
    // Zero is a real level, as 165062 passes it, so the test is for negative values and not for
    // zero. FHULM_DEFAULT_SEVERITY is -1 and skips the call, leaving whatever level the
    // constructor gave the message.
    if (severity_level >= 0)
        msg->set_severity_level(severity_level);
    // The id is a separate argument and is not taken from the text. Copying a builder and
    // forgetting to change its number would therefore compile and give two messages one id, and
    // suppressing one would suppress both.
    msg->set_id(id);
    return msg;
}

// Information and warning messages: a suppressed id gives the null message of the kind.
template <class MSG, class MSG_NULL, class... ARGS>
MSG* fhulm_build_suppressible_msg(const char* text, unsigned int id, int severity_level, const ARGS&... args)
{
    // The check comes before the real message is created, so a suppressed id costs no formatting.
    // The caller still gets an object and not a null pointer, and can use the result without a
    // test. The answer holds for the moment of building: a later change to the index does not
    // alter a message already returned.
    if (MSG_INDEX::get_default_index()->is_suppressed(id))
        return new MSG_NULL();
    // MSG and MSG_NULL are named by the caller because neither can be deduced from the arguments;
    // the rest of the pack is deduced. The new object is handed out as a raw pointer and nothing
    // in this helper keeps or frees it.
    return fhulm_fill_msg(new MSG(nullptr), text, id, severity_level, args...);
}

// Takes the same arguments as the suppressible helper but has no null type, because the index is
// not consulted: suppressing an error's id has no effect on what is built here. Moving a message
// between error and warning therefore means changing the helper, the return type, the kind table
// and the letter in the text's tail together.
template <class... ARGS>
MSG_E* fhulm_build_error_msg(const char* text, unsigned int id, int severity_level, const ARGS&... args)
{
    // MSG is deduced as MSG_E from the new object, so no template argument has to be written here
    // or in the error builders.
    return fhulm_fill_msg(new MSG_E(nullptr), text, id, severity_level, args...);
}

// The library's default severity level is left alone.
constexpr int FHULM_DEFAULT_SEVERITY = -1;

}  // namespace

// Position matters more than order: entry i here is described by entry i of the kind table. The
// first 64 entries run from 165000 to 165063, so there the index is the id minus 165000; the other
// 30 are scattered ids in rising order. Add or remove an id in both tables at the same index and
// adjust the count. A count above the 94 listed values would compile and leave zero ids at the
// end. Both tables hold constants, so they are filled before the registrar's constructor reads
// them.
const unsigned int FHULM_MSG_REGISTERED_IDS[FHULM_MSG_REGISTERED_COUNT] = {
    165000, 165001, 165002, 165003, 165004, 165005, 165006, 165007,
    165008, 165009, 165010, 165011, 165012, 165013, 165014, 165015,
    165016, 165017, 165018, 165019, 165020, 165021, 165022, 165023,
    165024, 165025, 165026, 165027, 165028, 165029, 165030, 165031,
    165032, 165033, 165034, 165035, 165036, 165037, 165038, 165039,
    165040, 165041, 165042, 165043, 165044, 165045, 165046, 165047,
    165048, 165049, 165050, 165051, 165052, 165053, 165054, 165055,
    165056, 165057, 165058, 165059, 165060, 165061, 165062, 165063,
    12838, 12839, 12840, 12972, 12973, 12980, 12982, 12984,
    12985, 13057, 13063, 13129, 13130, 13131, 13132, 13147,
    13155, 13156, 13157, 13158, 13196, 13197, 14630, 14756,
    14883, 16249, 16299, 16300, 16562, 16669,
};

// Read this against the id table by index: entry 2 is ERROR and belongs to 165002, and entry 64 is
// ERROR and belongs to 12838. Rows hold four kinds where the id table has eight ids to a row, so
// the trailing ranges are the guide. In the second half a range such as 12973 .. 12984 means four
// listed ids, not a run of consecutive numbers. The compiler does not compare a kind with the
// class its builder returns.
const MSG_POST_TYPE FHULM_MSG_REGISTERED_KINDS[FHULM_MSG_REGISTERED_COUNT] = {
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165000 .. 165003
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING,  // 165004 .. 165007
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR,  // 165008 .. 165011
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165012 .. 165015
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165016 .. 165019
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165020 .. 165023
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING,  // 165024 .. 165027
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING,  // 165028 .. 165031
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165032 .. 165035
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165036 .. 165039
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO,  // 165040 .. 165043
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR,  // 165044 .. 165047
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165048 .. 165051
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO,  // 165052 .. 165055
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO,  // 165056 .. 165059
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR,  // 165060 .. 165063
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,  // 12838 .. 12972
    MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR,  // 12973 .. 12984
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO,  // 12985 .. 13129
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR,  // 13130 .. 13147
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR,  // 13155 .. 13158
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,  // 13196 .. 14756
    MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,  // 14883 .. 16300
    MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR,  // 16562 .. 16669
};

// Registered at load, unregistered at unload.
static MSG_ID_REGISTRAR s_fhulm_msg_id_registrar(FHULM_MSG_REGISTERED_IDS, FHULM_MSG_REGISTERED_KINDS,
                                                 FHULM_MSG_REGISTERED_COUNT);

// The register comes first and its clock second. With "ddio_a" and "clk0" the text reads: DDIO
// input register "ddio_a" is being clocked by "clk0". Suppression is tested per id, so hiding
// warning 165027 leaves this detail visible unless 165028 is hidden too.
MSG_I* FHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_INFO(const std::string& arg1, const std::string& arg2)
{
    // The text's tail is a slash, the kind letter and the builder's own name. Slashes also occur
    // earlier in many texts, as in I/O or DQS/DQ/DM, so the tail starts at the last slash. A
    // renamed builder needs its tail changed as well.
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "DDIO input register \"%1!s!\" is being clocked by \"%2!s!\"/IFHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_INFO",
        165028, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// States the mismatch without naming a register or clock; 165028 carries those names, one register
// to a message.
MSG_W* FHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_WARNING()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "The DDIO input registers of the memory interface are not clocked by the same clock/WFHULM_DDIO_INPUT_REGISTERS_FED_BY_COMMON_CLOCK_WARNING",
        165027, FHULM_DEFAULT_SEVERITY);
}

// The output side has its own id, 165031, so it can be suppressed without hiding the input
// register warning 165027.
MSG_W* FHULM_DDIO_OUTPUT_REGISTERS_COMMON_CLOCK_WARNING()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "The DDIO output registers of the memory interface are not clocked by the same clock/WFHULM_DDIO_OUTPUT_REGISTERS_COMMON_CLOCK_WARNING",
        165031, FHULM_DEFAULT_SEVERITY);
}

// Describes the design's side: the number of DQ pins, then the DQS pin's name. The device builder
// 165057 has the same signature, so calling the wrong one of the two compiles and only the wording
// shows it.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DESIGN_INFO(int arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The design contains a DQ group with %1!d! DQ pins and the following DQS pin \"%2!s!\"/IFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DESIGN_INFO",
        165055, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// The string here is a device location, not a pin name from the design. With 8 and a location L
// the text says the device contains a DQ group with 8 DQ pins and the DQS location L.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DEVICE_INFO(int arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The device contains a DQ group with %1!d! DQ pins and the following DQS location \"%2!s!\"/IFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DEVICE_INFO",
        165057, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// Names one DQ pin per message, so a group of eight pins takes eight calls.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DESIGN_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The DQ group contains the following DQ pin \"%1!s!\"/IFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DESIGN_INFO",
        165056, FHULM_DEFAULT_SEVERITY, arg1);
}

// The device-side counterpart of 165056; it expects a location where that one expects a design
// pin.
MSG_I* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DEVICE_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The DQ group includes the following DQ location \"%1!s!\"/IFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQ_DEVICE_INFO",
        165058, FHULM_DEFAULT_SEVERITY, arg1);
}

// The order is groups in the design, group width, groups in the device. With 4, 8 and 2 it reads:
// There are 4 x8 DQ groups in the design, but only 2 x8 DQ groups in the device. All three are
// ints, so a swap goes unnoticed by the compiler.
MSG_E* FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR(int arg1, int arg2, int arg3)
{
    // The width placeholder %2 appears twice in the text. Placeholders go by number, so three
    // arguments fill four places and the width must not be passed again.
    return fhulm_build_error_msg(
        "There are %1!d! x%2!d! DQ groups in the design, but only %3!d! x%2!d! DQ groups in the device/EFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR",
        165053, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3);
}

// Concerns a pin that has the DM assignment but no DQ_GROUP assignment; the single argument is
// that pin.
MSG_E* FHULM_DM_PIN_NOT_IN_DQ_GROUP_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "Pin %1!s! is assigned as DM Pin but there is no DQ_GROUP assignment associated with this pin./EFHULM_DM_PIN_NOT_IN_DQ_GROUP_ERROR",
        14630, FHULM_DEFAULT_SEVERITY, arg1);
}

// The location comes before the pin here. Other builders, such as the one for 165012, take the pin
// first, and since both are strings a swap would compile and produce a misleading sentence.
MSG_E* FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_ERROR(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_error_msg(
        "The assigned location %1!s! for DQSn pin \"%2!s!\" is not a legal location/EFHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_ERROR",
        13130, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// Gives one legal location per message. The visible wording is the same as for 165048 and 165051,
// and only the id and the tail tell whether a DQSn, DQS or DQ pin is meant.
MSG_I* FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "%1!s! is a legal pin location/IFHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_INFO",
        13131, FHULM_DEFAULT_SEVERITY, arg1);
}

// The case with no legal location to list. It takes no DQ pin count, unlike its DQS and DQ
// counterparts 165049 and 165052.
MSG_I* FHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_NO_INFO()
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "There is no legal DQSn location for the DQSn pin./IFHULM_DQSN_PIN_PLACED_ON_CORRECT_DQSN_PAD_NO_INFO",
        13132, FHULM_DEFAULT_SEVERITY);
}

// The limit arrives as finished text, so the caller chooses the number format and writes the unit.
// The dual-purpose clock pin limits take a plain int instead.
MSG_I* FHULM_DQS_DELAY_MAX_SETTING_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The maximum delay that can be supported is %1!s!/IFHULM_DQS_DELAY_MAX_SETTING_INFO",
        165046, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_I* FHULM_DQS_DELAY_MIN_SETTING_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The minimum delay that can be supported is %1!s!/IFHULM_DQS_DELAY_MIN_SETTING_INFO",
        165045, FHULM_DEFAULT_SEVERITY, arg1);
}

// Reports the delay already assigned to the pin, whereas 165042 reports the DQS delay. Both take
// one string, so only the builder's name separates the two values.
MSG_I* FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DELAY_SETTING_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The current delay assigned is %1!s!/IFHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DELAY_SETTING_INFO",
        165043, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_I* FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DQS_DELAY_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The DQS delay is %1!s!/IFHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_DQS_DELAY_INFO",
        165042, FHULM_DEFAULT_SEVERITY, arg1);
}

// Names only the pin. The two delays in conflict are not part of this text; 165042 and 165043 have
// the wording for them.
MSG_E* FHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "The DQS pin \"%1!s!\" has a DQS delay assignment, but has already been assigned a delay/EFHULM_DQS_DELAY_MULTIPLE_ASSIGNMENTS_ERROR",
        165041, FHULM_DEFAULT_SEVERITY, arg1);
}

// The delay is %1 and the pin is %2, the reverse of the dual-purpose clock pin error 165018, which
// takes the pin first. Both arguments are strings here, so the types give no help.
MSG_E* FHULM_DQS_DELAY_OUT_OF_RANGE_ERROR(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_error_msg(
        "The DQS delay %1!s! on DQS pin \"%2!s!\" is out of range/EFHULM_DQS_DELAY_OUT_OF_RANGE_ERROR",
        165044, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// The pin comes first and its constrained location second, the opposite of the illegal-location
// errors.
MSG_E* FHULM_DQS_PIN_DUAL_PURPOSE_CLOCK_PIN_ERROR(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_error_msg(
        "The DQS pin \"%1!s!\" has a dual-purpose clock pin delay setting, but it is constrained to a pin at location \"%2!s!\" that does not support this setting./EFHULM_DQS_PIN_DUAL_PURPOSE_CLOCK_PIN_ERROR",
        165012, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_E* FHULM_DQS_PIN_MUST_HAVE_DQS_FREQUENCY_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "The DQS pin \"%1!s!\" has not been assigned a DQS frequency/EFHULM_DQS_PIN_MUST_HAVE_DQS_FREQUENCY_ERROR",
        165016, FHULM_DEFAULT_SEVERITY, arg1);
}

// Location first, then pin. For location L and pin "dqs0" it reads: The assigned location L for
// DQS pin "dqs0" is not a legal location.
MSG_E* FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_error_msg(
        "The assigned location %1!s! for DQS pin \"%2!s!\" is not a legal location/EFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_ERROR",
        165047, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_I* FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "%1!s! is a legal pin location/IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO",
        165048, FHULM_DEFAULT_SEVERITY, arg1);
}

// The int is the number of DQ pins the location would have to support, not a count of locations
// found.
MSG_I* FHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_NO_INFO(int arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "There is no legal DQS location that supports %1!d! DQ pins/IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_NO_INFO",
        165049, FHULM_DEFAULT_SEVERITY, arg1);
}

// Pin first, then the RUP/RDN location. The reason, that on-chip termination reserves the location
// on that side, is fixed wording, so the caller must have established it before building this
// error.
MSG_E* FHULM_DQS_PIN_RUP_RDN_PIN_OCT_ERROR(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_error_msg(
        "The DQS pin \"%1!s!\" is constrained to the RUP/RDN location \"%2!s!\", which is reserved on this side of the device, because on-chip termination is used./EFHULM_DQS_PIN_RUP_RDN_PIN_OCT_ERROR",
        165013, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// The argument is the DDIO node and not the pin it belongs to; the text mentions the pin only by
// kind.
MSG_E* FHULM_DQ_DDIO_NOT_CONNECTED_TO_PHY_CLKBUF(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "Input clock of DDIO node \"%1!s!\" associated with DQS/DQ/DM pin is not driven by PHY Clock Buffer./EFHULM_DQ_DDIO_NOT_CONNECTED_TO_PHY_CLKBUF",
        13147, FHULM_DEFAULT_SEVERITY, arg1);
}

// Identifies the group by its DQS pin and does not list the dividers. Error 12984 has the same
// shape for PHY clock buffers, so the two are told apart by name and id alone.
MSG_E* FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_IO_CLOCK_DIVIDER(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "DQ group associated with DQS pin \"%1!s!\" is driven by multiple IO Clock Dividers. Only one IO Clock Divider can drive each DQ group./EFHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_IO_CLOCK_DIVIDER",
        12985, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_E* FHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_PHY_CLKBUF(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "DQ group associated with DQS pin \"%1!s!\" is driven by multiple PHY Clock Buffers. Only one PHY Clock Buffer can drive each DQ group./EFHULM_DQ_GROUP_DRIVEN_BY_MULTIPLE_PHY_CLKBUF",
        12984, FHULM_DEFAULT_SEVERITY, arg1);
}

// Gives one register's fan-out as a detail for warning 165029, which has no arguments. With
// "ddio_a" and 3 it reports a fan-out of 3.
MSG_I* FHULM_DQ_PINS_FAN_OUT_COUNT_INFO(const std::string& arg1, int arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The DDIO input register \"%1!s!\" has a fan-out of %2!d!/IFHULM_DQ_PINS_FAN_OUT_COUNT_INFO",
        165030, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_W* FHULM_DQ_PINS_FAN_OUT_COUNT_WARNING()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "The DDIO input registers of DQ pins do not have the same fan-out/WFHULM_DQ_PINS_FAN_OUT_COUNT_WARNING",
        165029, FHULM_DEFAULT_SEVERITY);
}

// Names the group by its DQS pin. The differing values are left to 165039, which takes one DQ pin
// and that pin's value.
MSG_E* FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "The DQ pins in the DQ group associated with DQS pin \"%1!s!\" do not have the same DQ group values/EFHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_ERROR",
        165038, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_I* FHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_INFO(const std::string& arg1, int arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "DQ pin \"%1!s!\" has a DQ group value of %2!d!/IFHULM_DQ_PIN_BUS_COMMON_DQ_GROUP_WIDTH_INFO",
        165039, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// After the DQS pin comes the group assignment, then the bus width it cannot support. With "dqs0",
// 8 and 9 the text says a DQ group assignment of 8 cannot support a bus width of 9 DQ pins;
// swapping the two ints reverses the claim.
MSG_E* FHULM_DQ_PIN_BUS_WIDTH_ERROR(const std::string& arg1, int arg2, int arg3)
{
    return fhulm_build_error_msg(
        "The DQ group with the DQS pin \"%1!s!\" has a DQ group assignment of %2!d!, which cannot support a bus width of %3!d! DQ pins/EFHULM_DQ_PIN_BUS_WIDTH_ERROR",
        165036, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3);
}

// The visible text is just the quoted pin name, so it says little unless it is shown next to a
// message that gives the context.
MSG_I* FHULM_DQ_PIN_BUS_WIDTH_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "DQ pin \"%1!s!\"/IFHULM_DQ_PIN_BUS_WIDTH_INFO",
        165037, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_E* FHULM_DQ_PIN_DQ_GROUP_CONFLICT_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "DQ pins in the DQ group associated with DQS pin \"%1!s!\" are assigned to different DQ group location/EFHULM_DQ_PIN_DQ_GROUP_CONFLICT_ERROR",
        12972, FHULM_DEFAULT_SEVERITY, arg1);
}

// Pin first, then the DQ group location it is assigned to. Error 12972 names only the group's DQS
// pin, so this is where the individual assignments can be seen.
MSG_I* FHULM_DQ_PIN_DQ_GROUP_CONFLICT_INFO(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "DQ pin \"%1!s!\" is assigned to \"%2!s!\"/IFHULM_DQ_PIN_DQ_GROUP_CONFLICT_INFO",
        12973, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// The order is the pin, the sort of pin it is, and the sort of node it should connect to. The name
// carries no WARNING suffix, but the return type, the W in the tail and the table entry make it
// one, so it can be suppressed.
MSG_W* FHULM_DQ_PIN_NO_CONNECTED_TO_DDIO(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "DQS/DQ/DM Pin \"%1!s!\" is a \"%2!s!\" pin but is not connected to any \"%3!s!\" node./WFHULM_DQ_PIN_NO_CONNECTED_TO_DDIO",
        12982, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3);
}

MSG_E* FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_error_msg(
        "The assigned location %1!s! for DQ pin \"%2!s!\" is not a legal location/EFHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_ERROR",
        165050, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// The DQ version of the legal-location message. It has its own id, 165051, so these lists can be
// hidden separately from the DQS ones.
MSG_I* FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "%1!s! is a legal pin location/IFHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_INFO",
        165051, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_I* FHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_NO_INFO(int arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "There is no legal DQ location that supports %1!d! DQ pins/IFHULM_DQ_PIN_PLACED_ON_CORRECT_DQ_PAD_NO_INFO",
        165052, FHULM_DEFAULT_SEVERITY, arg1);
}

// The pin comes last, after the I/O standard and the current strength. The last two functions
// below produce strings suited to the first two arguments when the caller holds enum numbers.
MSG_E* FHULM_DQ_PLACEMENT_DDR_IO_SETTINGS_ERROR(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return fhulm_build_error_msg(
        "The \"%1!s!\" I/O standard and/or the \"%2!s!\" current strength on the pin \"%3!s!\" is not supported for DDR/DDR2 external memory interfaces/EFHULM_DQ_PLACEMENT_DDR_IO_SETTINGS_ERROR",
        165021, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3);
}

// The pin, its frequency as ready text, then the location that does not support it. Information
// 165017 can state the maximum for that location.
MSG_W* FHULM_DQ_PLACEMENT_DQS_PIN_FREQUENCY_WARNING(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    // Level 1 is set explicitly, so this warning does not take the library's default level.
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "The DQS pin \"%1!s!\" has a frequency of %2!s! which is not supported at location %3!s!/WFHULM_DQ_PLACEMENT_DQS_PIN_FREQUENCY_WARNING",
        165040, 1, arg1, arg2, arg3);
}

MSG_I* FHULM_DQ_PLACEMENT_MAX_DQS_GID_FREQUENCY(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Location %1!s! can support a maximum DQS frequency of %2!s!/IFHULM_DQ_PLACEMENT_MAX_DQS_GID_FREQUENCY",
        165017, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// The kind table has no critical kind, so this remains a WARNING there. What sets it apart from
// the ordinary warning 165009 is level 1 in place of the default. As a warning it can also be
// suppressed.
MSG_W* FHULM_DQ_PLACEMENT_OP_CRITICAL_WARNING()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "dovmemphy pin placement has critical warnings/WFHULM_DQ_PLACEMENT_OP_CRITICAL_WARNING",
        165010, 1);
}

// The failed outcome among the placement results 165008 to 165011. It is the only one of the four
// that bypasses the suppression check.
MSG_E* FHULM_DQ_PLACEMENT_OP_ERROR()
{
    return fhulm_build_error_msg(
        "dovmemphy pin placement was unsuccessful/EFHULM_DQ_PLACEMENT_OP_ERROR",
        165011, FHULM_DEFAULT_SEVERITY);
}

MSG_I* FHULM_DQ_PLACEMENT_OP_INFO()
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "dovmemphy pin placement was successful/IFHULM_DQ_PLACEMENT_OP_INFO",
        165008, FHULM_DEFAULT_SEVERITY);
}

MSG_W* FHULM_DQ_PLACEMENT_OP_WARNING()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "dovmemphy pin placement has warnings/WFHULM_DQ_PLACEMENT_OP_WARNING",
        165009, FHULM_DEFAULT_SEVERITY);
}

// Says that the group has invalid assignments without saying how many; 165033 is the form that
// includes a count.
MSG_E* FHULM_DQ_PLACEMENT_PIN_IO_DQ_GROUP_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "The DQ group with DQS pin \"%1!s!\" has invalid DQ group assignments/EFHULM_DQ_PLACEMENT_PIN_IO_DQ_GROUP_ERROR",
        165024, FHULM_DEFAULT_SEVERITY, arg1);
}

// The spelling STANADRD is shared by the function name and the text's tail, so a rename must
// change both together.
MSG_I* FHULM_DQ_PLACEMENT_PIN_IO_STANADRD(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The \"%1!s!\" pin has an I/O standard of \"%2!s!\"/IFHULM_DQ_PLACEMENT_PIN_IO_STANADRD",
        165026, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_E* FHULM_DQ_PLACEMENT_PIN_IO_STANADRD_ERROR()
{
    return fhulm_build_error_msg(
        "The I/O standards on the pins of the external memory interface are not the same/EFHULM_DQ_PLACEMENT_PIN_IO_STANADRD_ERROR",
        165025, FHULM_DEFAULT_SEVERITY);
}

// Takes no arguments, so the pins and their standards appear only if 13129 messages are built as
// well.
MSG_E* FHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR()
{
    return fhulm_build_error_msg(
        "The I/O standard found on DQS/DQ/DM pin(s) is not supported for external memory interfaces in current device/EFHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR",
        13057, FHULM_DEFAULT_SEVERITY);
}

// Despite ERROR in the name this is an information message: it returns MSG_I, is registered as
// INFO and obeys suppression. Hiding 13129 removes the pin details but leaves error 13057 in
// place.
MSG_I* FHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR_SUB(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The \"%1!s!\" pin has an I/O standard of \"%2!s!\"./IFHULM_DQ_PLACEMENT_PIN_UNSUPPORTED_IO_STANDARD_ERROR_SUB",
        13129, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// Describes a supported pair of I/O standard and current strength. The pair belongs together, as
// it says nothing about either value alone; 13063 is the message for a standard by itself.
MSG_I* FHULM_DQ_PLACEMENT_SUPPORTED_IO_SETTING_INFO(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The combination of the I/O standard \"%1!s!\" and the current strength \"%2!s!\" is a supported setting/IFHULM_DQ_PLACEMENT_SUPPORTED_IO_SETTING_INFO",
        165023, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_I* FHULM_DQ_PLACEMENT_SUPPORTED_IO_STANDARD_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "\"%1!s!\" is a supported I/O standard./IFHULM_DQ_PLACEMENT_SUPPORTED_IO_STANDARD_INFO",
        13063, FHULM_DEFAULT_SEVERITY, arg1);
}

// The setting is an int printed as it stands. With "clk0" and 99 the text reports an unsupported
// delay setting of 99; 165019 and 165020 give the lower and upper limits.
MSG_E* FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR(const std::string& arg1, int arg2)
{
    return fhulm_build_error_msg(
        "The pin \"%1!s!\" has an unsupported dual-purpose clock pin delay setting of %2!d!/EFHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR",
        165018, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_I* FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MAX_INFO(int arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The maximum delay setting supported is %1!d!/IFHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MAX_INFO",
        165020, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_I* FHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MIN_INFO(int arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The minimum delay setting supported is %1!d!/IFHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_MIN_INFO",
        165019, FHULM_DEFAULT_SEVERITY, arg1);
}

// Names the pin once, however many assignments it has. Each assignment can be shown by a 165015
// message, which pairs the pin with one DQS.
MSG_E* FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "DQS/DQ/DM Pin \"%1!s!\" has multiple DQ Group Assignments./EFHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_ERROR",
        165014, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_I* FHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_INFO(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "DQS/DQ/DM Pin \"%1!s!\" is assigned to DQS \"%2!s!\"./IFHULM_DUPLICATE_DQ_GROUP_ASSIGNMENT_INFO",
        165015, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// The text also tells the user what to remove, so it holds only when the design has no PHY clock
// buffer at all.
MSG_E* FHULM_EMIF_PIN_EXIST_PHY_CLKBUF_MISSING()
{
    return fhulm_build_error_msg(
        "Design contains a DQ_GROUP or DM_PIN assignment, but there is no PHY clock buffer in the design. Remove the DQ_GROUP or DM_PIN assignment./EFHULM_EMIF_PIN_EXIST_PHY_CLKBUF_MISSING",
        16249, FHULM_DEFAULT_SEVERITY);
}

// The argument is the contested location. The nodes themselves are not named here; 165003 and
// 165004 can name them, for combinational nodes and registers.
MSG_E* FHULM_FHULM_ATOMS_SAME_LOC_CANT_PLACE(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "Cannot place nodes assigned to location %1!s! -- multiple nodes assigned to same location/EFHULM_FHULM_ATOMS_SAME_LOC_CANT_PLACE",
        165002, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_E* FHULM_FHULM_CANT_FIND_LOCATION_FOR_PLACEMENT(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "Cannot find location to place node %1!s!/EFHULM_FHULM_CANT_FIND_LOCATION_FOR_PLACEMENT",
        16299, FHULM_DEFAULT_SEVERITY, arg1);
}

// Node first, then location. Registers use 165004, so the caller must know the node's type before
// choosing a builder.
MSG_I* FHULM_FHULM_DECLARE_COMB_LOCATION_ASSIGNMENT(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Combinational node \"%1!s!\" assigned to location %2!s!/IFHULM_FHULM_DECLARE_COMB_LOCATION_ASSIGNMENT",
        165003, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_I* FHULM_FHULM_DECLARE_FF_LOCATION_ASSIGNMENT(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Register node \"%1!s!\" assigned to location %2!s!/IFHULM_FHULM_DECLARE_FF_LOCATION_ASSIGNMENT",
        165004, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_I* FHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Register node \"%1!s!\" is a Zennock-II DDIO output register.  Use dovddio_out construct instead./IFHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG",
        165006, FHULM_DEFAULT_SEVERITY, arg1);
}

// The text ends in a colon and reads as the heading of a list, with 165006 supplying one register
// per entry. The two ids are suppressed separately, so hiding the heading does not hide its
// entries.
MSG_W* FHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG_TOP()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "You attempted to compile a Zennock-II post-fit netlist that contains a DDIO output register.  List of locations of atoms that cause the error:/WFHULM_FHULM_FMAG_OBSOLETE_DDIO_FLAG_TOP",
        165005, FHULM_DEFAULT_SEVERITY);
}

MSG_E* FHULM_FHULM_FOUND_MULTIPLE_SAME_ADCBLOCK(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "Found multiple \"%1!s!\" ADCBLOCKs in the design instead of one!/EFHULM_FHULM_FOUND_MULTIPLE_SAME_ADCBLOCK",
        16300, FHULM_DEFAULT_SEVERITY, arg1);
}

// The first argument is a pin count in 64 bits, matching llu in the text; an int parameter would
// need d instead. With 12 and "DQ" it reads: Selected device migration path cannot use 12 pins as
// DQ I/Os.
MSG_I* FHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS(std::uint64_t arg1, const std::string& arg2)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Selected device migration path cannot use %1!llu! pins as %2!s! I/Os/IFHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS",
        165059, 2, arg1, arg2);
}

// Names a single pin and uses the same explicit level 2 as 165059, so a change of level there
// calls for the same change here.
MSG_I* FHULM_FHULM_MIGRATION_PIN_NAME_SUB(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "Pin %1!s!/IFHULM_FHULM_MIGRATION_PIN_NAME_SUB",
        165060, 2, arg1);
}

// The INFO in the name refers to timing information; the message itself is a warning. Its explicit
// level 0 is applied, since only negative levels are ignored.
MSG_W* FHULM_FHULM_MISSING_TIMING_INFO()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "PLL compensation delay chain reconfiguration operation is skipped - no timing information is available/WFHULM_FHULM_MISSING_TIMING_INFO",
        165062, 0);
}

MSG_E* FHULM_FHULM_NO_UNVM_AVAILABLE()
{
    return fhulm_build_error_msg(
        "Design requires UFM block, but the selected device does not support UFM blocks/EFHULM_FHULM_NO_UNVM_AVAILABLE",
        12840, FHULM_DEFAULT_SEVERITY);
}

// The <design> in the text is literal wording for the reader, not a placeholder, and no argument
// replaces it. The level is 1, set explicitly.
MSG_W* FHULM_FHULM_SPS_DEVICE_POWER_LIMITATION()
{
    return fhulm_build_suppressible_msg<MSG_W, MSG_W_NULL>(
        "Review the Power Analyzer report file (<design>.pow.rpt) to ensure your design is within the maximum power utilization limit of the single power-supply target device and to avoid functional failures./WFHULM_FHULM_SPS_DEVICE_POWER_LIMITATION",
        16562, 1);
}

// The three ints fill the coordinates in the order given: "u0", 1, 2 and 3 produce location (1, 2,
// 3).
MSG_E* FHULM_FHULM_UNVM_BLOCK_HAS_INCOMPATIBLE_CONSTRAINTS(const std::string& arg1, int arg2, int arg3, int arg4)
{
    return fhulm_build_error_msg(
        "Can't place UFM block \"%1!s!\" in location (%2!d!, %3!d!, %4!d!)/EFHULM_FHULM_UNVM_BLOCK_HAS_INCOMPATIBLE_CONSTRAINTS",
        12838, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3, arg4);
}

// The 2.50 Gbps limit, the I7 grade and 125C are fixed words in the text. If the rule checked by a
// caller changes, this text has to be edited too.
MSG_E* FHULM_FHULM_Z4GX_2500M_125C_RESTRICTION()
{
    return fhulm_build_error_msg(
        "One or more transceiver channels are configured at a data rate higher than 2.50 Gbps for I7 parts at extended industrial temperature (125C)/EFHULM_FHULM_Z4GX_2500M_125C_RESTRICTION",
        165063, FHULM_DEFAULT_SEVERITY);
}

// Location first and divider second, the same order as the pin errors for DQS, DQ and DQSn.
MSG_E* FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_ERROR(const std::string& arg1, const std::string& arg2)
{
    return fhulm_build_error_msg(
        "The assigned location %1!s! for I/O clock divider \"%2!s!\" is not a legal location/EFHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_ERROR",
        13155, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_I* FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_INFO(const std::string& arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "%1!s! is a legal location/IFHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_INFO",
        13156, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_I* FHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_NO_INFO()
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "There is no legal I/O clock divider location./IFHULM_IO_CLKDIV_PLACED_ON_CORRECT_DQS_GROUP_NO_INFO",
        13157, FHULM_DEFAULT_SEVERITY);
}

MSG_E* FHULM_IO_CLKDIV_WITHOUT_DQ_GROUP_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "I/O clock divider %1!s! is not connected to any DQS/DQ/DM pin of a DQ group/EFHULM_IO_CLKDIV_WITHOUT_DQ_GROUP_ERROR",
        13158, FHULM_DEFAULT_SEVERITY, arg1);
}

// The text ends with a colon and a space before its tail, so it introduces the assignments without
// containing them.
MSG_I* FHULM_IO_SMART_RECOMPILE_ASSIGNMENTS()
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "io_smart_recompile option processes the following assignments only: /IFHULM_IO_SMART_RECOMPILE_ASSIGNMENTS",
        165000, FHULM_DEFAULT_SEVERITY);
}

MSG_E* FHULM_MEMORY_INTERFACE_NOT_SUPPORTED_ON_DEVICE(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "Project contains External Memory Interface assignments but External Memory Interface is not supported on current device \"%1!s!\"/EFHULM_MEMORY_INTERFACE_NOT_SUPPORTED_ON_DEVICE",
        12980, FHULM_DEFAULT_SEVERITY, arg1);
}

MSG_E* FHULM_MISSING_DQ_GROUP_ASSIGNMENT()
{
    return fhulm_build_error_msg(
        "Your design contains an I/O clock divider node, which requires that the design also contain the DQ group logic option assignment. Turn on the DQ Group logic option in the Assignment Editor, or if your design uses a memory interface with WexPHY IP core, run the &lt;variation name&gt;_pin_assignments.tcl file./EFHULM_MISSING_DQ_GROUP_ASSIGNMENT",
        16669, FHULM_DEFAULT_SEVERITY);
}

// For the case where the group counts suffice but the pins do not, unlike 165053. The arguments
// are the count and then the width: 2 and 8 give "2 x8 DQ groups".
MSG_E* FHULM_NOT_ENOUGH_DQ_PINS_IN_DEVICE_FOR_DESIGN_ERROR(int arg1, int arg2)
{
    return fhulm_build_error_msg(
        "Although there are %1!d! x%2!d! DQ groups in the design and device, there are not enough DQ pins in the device to accommodate all of the DQ groups in the design/EFHULM_NOT_ENOUGH_DQ_PINS_IN_DEVICE_FOR_DESIGN_ERROR",
        165054, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

MSG_E* FHULM_PHY_CLKBUF_WITHOUT_DQ_GROUP_ERROR(const std::string& arg1)
{
    return fhulm_build_error_msg(
        "PHY clock buffer %1!s! is not connected to any DQS/DQ/DM pin of a DQ group/EFHULM_PHY_CLKBUF_WITHOUT_DQ_GROUP_ERROR",
        13196, FHULM_DEFAULT_SEVERITY, arg1);
}

// The order is the pin, the location it wanted, and the location of the divider in its way. The
// last two are both locations, so a swap would still read plausibly.
MSG_E* FHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return fhulm_build_error_msg(
        "Input/bidirectional pin %1!s! cannot be placed at %2!s! because of placement conflict with another I/O clock divider node placed at location %3!s!./EFHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER",
        13197, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3);
}

// Takes the same three strings as 13197 but blames the sclr signal, so the caller has to know
// which rule failed.
MSG_E* FHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER_SCLR(const std::string& arg1, const std::string& arg2, const std::string& arg3)
{
    return fhulm_build_error_msg(
        "Pin %1!s! cannot be placed at %2!s! because the usage of sclr signal is not compatible with another I/O clock divider node placed at location %3!s!./EFHULM_PIN_PLACEMENT_RESTRICTED_BY_IO_CLOCK_DIVIDER_SCLR",
        14883, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3);
}

// The two names come first and then their two locations: pin, buffer, pin location, buffer
// location. It is not pin with its location followed by buffer with its location.
MSG_E* FHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING(const std::string& arg1, const std::string& arg2, const std::string& arg3, const std::string& arg4)
{
    return fhulm_build_error_msg(
        "Pin %1!s! is connected to PHY clock buffer %2!s! but there is not routing path from I/O location %3!s! to PHY clock buffer location %4!s!./EFHULM_PIN_PLACEMENT_RESTRICTED_BY_PHY_CLOCK_ROUTING",
        14756, FHULM_DEFAULT_SEVERITY, arg1, arg2, arg3, arg4);
}

// The int is how many assignments in the group are invalid. In the next builder, which has the
// same signature, it is the invalid value itself.
MSG_E* FHULM_SUPPORTED_DQ_GROUP_ERROR(const std::string& arg1, int arg2)
{
    return fhulm_build_error_msg(
        "The DQ group with DQS pin \"%1!s!\" has %2!d! invalid DQ group assignments/EFHULM_SUPPORTED_DQ_GROUP_ERROR",
        165033, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// With "dq3" and 7 it says that pin "dq3" has an invalid DQ group assignment of 7.
MSG_E* FHULM_SUPPORTED_DQ_GROUP_VALUE_ERROR(const std::string& arg1, int arg2)
{
    return fhulm_build_error_msg(
        "The DQ pin \"%1!s!\" has an invalid DQ group assignment of %2!d!/EFHULM_SUPPORTED_DQ_GROUP_VALUE_ERROR",
        165034, FHULM_DEFAULT_SEVERITY, arg1, arg2);
}

// Carries one supported value, so listing several takes one call for each.
MSG_I* FHULM_SUPPORTED_DQ_GROUP_VALUE_INFO(int arg1)
{
    return fhulm_build_suppressible_msg<MSG_I, MSG_I_NULL>(
        "The DQ group assignment value %1!d! is a supported value/IFHULM_SUPPORTED_DQ_GROUP_VALUE_INFO",
        165035, FHULM_DEFAULT_SEVERITY, arg1);
}

// Gives the display name of an I/O standard, or the plain decimal number when the value is not a
// valid member. An unknown 9999 would come out as "9999", so a message still shows something
// traceable.
std::string fhulm_io_standard_text(int standard)
{
    // The cast gives the value the enum type that the lookup below needs. It does not check the
    // range, so validity is tested before the name is asked for.
    const auto value = static_cast<DEV_IO_STANDARD_ENUM>(standard);
    return dstr_is_valid_dev_io_standard_enum(value) ? dstr_get_user_string(value) : std::to_string(standard);
}

// Works like the I/O standard version but against the current strength enum. Both take a plain
// int, so passing a strength to the other function compiles and may return the name of an
// unrelated standard.
std::string fhulm_current_strength_text(int strength)
{
    const auto value = static_cast<DEV_CURRENT_STRENGTH_ENUM>(strength);
    // The fallback prints the original int, not the cast value, so the number shown is exactly
    // what the caller passed.
    return dstr_is_valid_dev_current_strength_enum(value) ? dstr_get_user_string(value) : std::to_string(strength);
}
