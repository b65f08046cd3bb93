// The forced buffer settings of the switches, from arbitrary switch texts and pad names: which
// pins the lists name, which strength a value text gives, and the duty-cycle value of a pin;
// each answer is a value, an error message or nothing, never a fatal internal error.
//
// Input: fields separated by NUL bytes, in order: the pad name, the forced drive-strength pin
// list, its pull-up and pull-down value texts, then the six duty-cycle lists (fall 150, fall
// 100, fall 50, rise 150, rise 100, rise 50); missing fields are empty.
#include "buffer/asmio_buf.h"
#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr const char* DUTY_CYCLE_LISTS[] = {
    "asm_force_out_DC_delay_fall_150_pins", "asm_force_out_DC_delay_fall_100_pins",
    "asm_force_out_DC_delay_fall_50_pins",  "asm_force_out_DC_delay_rise_150_pins",
    "asm_force_out_DC_delay_rise_100_pins", "asm_force_out_DC_delay_rise_50_pins"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> fields(10);
    std::size_t field = 0;
    for (std::size_t i = 0; i < size && field < fields.size(); ++i)
    {
        if (data[i] == 0)
            ++field;
        else
            fields[field].push_back(static_cast<char>(data[i]));
    }
    const std::string& pad_name = fields[0];

    MSG_TEST_CAPTURE capture;
    if (asmio_buf_list_names_pin(fields[1], pad_name))
    {
        int pullup = -1;
        int pulldown = -1;
        if (!asmio_buf_read_forced_strength(fields[2], pullup))
            asmio_buf_post_forced_strength_value_error("asm_force_drive_strength_pu_value", fields[2]);
        else if (pullup < 0 || pullup > 255)
            __builtin_trap();
        if (!asmio_buf_read_forced_strength(fields[3], pulldown))
            asmio_buf_post_forced_strength_value_error("asm_force_drive_strength_pd_value", fields[3]);
        else if (pulldown < 0 || pulldown > 255)
            __builtin_trap();
    }
    if (pad_name.empty() && asmio_buf_list_names_pin(fields[1], pad_name))
        __builtin_trap();  // an empty name names no pin

    for (std::size_t list = 0; list < std::size(DUTY_CYCLE_LISTS); ++list)
        cfg_set_value(DUTY_CYCLE_LISTS[list], fields[4 + list].c_str());
    const char* first = nullptr;
    const char* second = nullptr;
    const int value = asmio_buf_forced_duty_cycle_value(pad_name, first, second);
    if (value < -1 || value > 6)
        __builtin_trap();
    if (value == -1)
        asmio_buf_post_conflicting_duty_cycle_error(pad_name, first, second);
    cfg_test_clear_overrides();
    return 0;
}
