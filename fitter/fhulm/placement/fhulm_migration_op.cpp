/*
 * Warns about package pins whose role does not survive migration to the other selected parts. The
 * checks before placement run unconditionally, while the failure report afterwards depends on the
 * legality result. The pin check first finds the current device among the migratable parts, then
 * sorts each pin into one or more kinds by comparing its flags before and after the merge, and
 * finally posts one combined message per kind that has pins.
 */
#include "fhulm_migration_op.h"

#include <array>
#include <cstdint>
#include <memory>

#include "dev_device.h"
#include "dmgr_utility.h"
#include "fhulm_main_msg.h"
#include "fitcc_msgr.h"
#include "pellory_internal_error.h"

namespace {

// The kinds of pins, in the order their summaries are posted.
enum FHULM_MIGRATION_PIN_KIND
{
    // The values index the message texts, the per-pin flags and the message collectors, so a new
    // kind goes before KIND_COUNT and needs its text at the same position in KIND_TEXT.
    KIND_REGULAR,
    KIND_DIFF_RECEIVER,
    KIND_DIFF_TRANSMITTER,
    KIND_DQS,
    KIND_DQSB,
    KIND_DQ,
    KIND_HS_DIFF_RECEIVER,
    KIND_HS_DIFF_TRANSMITTER,
    KIND_PLL_FEEDBACK,
    KIND_PLL_EXTERNAL_CLOCK,
    KIND_OCT_RUP,
    KIND_OCT_RDN,
    KIND_COUNT
};

constexpr std::array<const char*, KIND_COUNT> KIND_TEXT = {
    "regular",
    "differential receiver",
    "differential transmitter",
    "DQS",
    "nDQS",
    "DQ",
    "high speed differential receiver",
    "high speed differential transmitter",
    "PLL Feedback",
    "PLL External Output Clock",
    "RUP",
    "RDN",
};

constexpr int PIN_BOOL_IS_USER_IO = 0;
constexpr int PAD_BOOL_IS_DIFF_IO = 72;
constexpr int PAD_BOOL_IS_DIFF_RECEIVER = 69;
constexpr int PAD_BOOL_IS_DIFF_TRANSMITTER = 70;
constexpr int PAD_BOOL_IS_DQS_PAD = 24;
constexpr int PAD_BOOL_IS_DQSB_PAD = 27;
constexpr int PAD_BOOL_IS_DQ_PAD = 36;
constexpr int PAD_BOOL_IS_HIGH_SPEED_DIFF_IO = 78;
constexpr int PAD_BOOL_IS_PLL_FEEDBACK = 13;
constexpr int PAD_BOOL_IS_PLL_EXTERNAL_CLOCK = 14;
constexpr int PAD_BOOL_IS_OCTRUP_PAD = 39;
constexpr int PAD_BOOL_IS_OCTRDN_PAD = 40;

}  // namespace

FHULM_MIGRATION_OP::FHULM_MIGRATION_OP(FITCC_ENV* env) : FSAC_MIGRATION_OP(env) {}

FHULM_MIGRATION_OP::~FHULM_MIGRATION_OP() = default;

void FHULM_MIGRATION_OP::pre_ops()
{
    report_migration_not_selected();
    report_possible_migration_different_speed_grade();
    check_migration_pins();
    give_warning_on_pkg_dimension_mismatch();
}

void FHULM_MIGRATION_OP::post_ops(bool legality_failure)
{
    if (legality_failure)
        report_possible_migration_failure();
}

void FHULM_MIGRATION_OP::check_migration_pins()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_MIGRATION_INFO* migration_info = device != nullptr ? device->get_migration_info() : nullptr;
    // No device, no migration data or an empty part list all mean there is nothing to compare, so
    // this is a silent return and not an error.
    if (migration_info == nullptr || migration_info->get_number_of_migratable_parts() == 0)
        return;

    const DEV_PKG_INFO* pkg_info = device->get_pkg_info();
    FHULM_ASSERT(pkg_info != NULL);
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    FHULM_ASSERT(basic_info != NULL);

    constexpr int DEV_ILLEGAL_MIG_PART_ID = -1;
    int original_mig_part_id = DEV_ILLEGAL_MIG_PART_ID;
    // The pin queries below take the current part's position in the migration list, not its part
    // enum. If the enum matches entry 2, index is 2; a list without the current part trips the
    // assertion.
    for (int i = 0; i < migration_info->get_number_of_migratable_parts(); ++i) {
        if (migration_info->get_part_enum_of(i) == basic_info->get_part_enum()) {
            original_mig_part_id = i;
            break;
        }
    }
    FHULM_ASSERT(original_mig_part_id != DEV_ILLEGAL_MIG_PART_ID);
    const int index = original_mig_part_id;

    std::array<std::unique_ptr<FITCC_MSGR>, KIND_COUNT> kinds;
    for (auto& kind : kinds)
        kind = std::make_unique<FITCC_MSGR>(m_env);

    const auto pad_has = [&](int pin, int item) { return find_pin_pad_bool_enum(pin, index, item, false); };
    // Inverts the base's answer, so true means the flag differs after the merge and the pin
    // belongs in the list.
    const auto pad_changes = [&](int pin, int item) {
        return !check_if_pin_pad_bool_enum_same_after_merge(pin, index, item, false);
    };

    for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin) {
        std::array<bool, KIND_COUNT> listed{};
        // A pin that changes as a user I/O is listed as regular only; the special roles are not
        // examined for it, which avoids repeating it under every kind.
        if (!check_if_pin_bool_enum_same_after_merge(pin, index, PIN_BOOL_IS_USER_IO, false)) {
            listed[KIND_REGULAR] = true;
        } else {
            // The receiver and transmitter flags are compared only for pads that are differential
            // on the current part; otherwise both entries stay false.
            if (pad_has(pin, PAD_BOOL_IS_DIFF_IO)) {
                listed[KIND_DIFF_RECEIVER] = pad_changes(pin, PAD_BOOL_IS_DIFF_RECEIVER);
                listed[KIND_DIFF_TRANSMITTER] = pad_changes(pin, PAD_BOOL_IS_DIFF_TRANSMITTER);
            }
            listed[KIND_DQS] = pad_changes(pin, PAD_BOOL_IS_DQS_PAD);
            listed[KIND_DQSB] = pad_changes(pin, PAD_BOOL_IS_DQSB_PAD);
            listed[KIND_DQ] = pad_changes(pin, PAD_BOOL_IS_DQ_PAD);
            listed[KIND_PLL_FEEDBACK] = pad_changes(pin, PAD_BOOL_IS_PLL_FEEDBACK);
            listed[KIND_PLL_EXTERNAL_CLOCK] = pad_changes(pin, PAD_BOOL_IS_PLL_EXTERNAL_CLOCK);
            listed[KIND_OCT_RUP] = pad_changes(pin, PAD_BOOL_IS_OCTRUP_PAD);
            listed[KIND_OCT_RDN] = pad_changes(pin, PAD_BOOL_IS_OCTRDN_PAD);

            bool any_failed = false;
            for (const bool failed : listed)
                any_failed = any_failed || failed;
            // The high-speed loss is reported only when no other kind has claimed the pin. Both
            // high-speed entries are still false while the loop above runs, so they cannot affect
            // any_failed.
            if (!any_failed && pad_has(pin, PAD_BOOL_IS_DIFF_IO) && pad_changes(pin, PAD_BOOL_IS_HIGH_SPEED_DIFF_IO)) {
                // A pad with both flags counts as a receiver, and one with neither is not listed.
                if (pad_has(pin, PAD_BOOL_IS_DIFF_RECEIVER))
                    listed[KIND_HS_DIFF_RECEIVER] = true;
                else if (pad_has(pin, PAD_BOOL_IS_DIFF_TRANSMITTER))
                    listed[KIND_HS_DIFF_TRANSMITTER] = true;
            }
        }
        // One pin can land in several lists: if its DQS and RUP flags both change, its name is
        // added to both collectors.
        for (int kind = 0; kind < KIND_COUNT; ++kind) {
            if (listed[kind])
                kinds[kind]->add_msg(FHULM_FHULM_MIGRATION_PIN_NAME_SUB(find_pin_user_name(pin)));
        }
    }

    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        FITCC_MSGR& msgr = *kinds[kind];
        if (msgr.is_empty())
            continue;
        // The count is read while building the header message, before combine_msgs runs. With
        // three DQ pins collected, the header carries 3 and "DQ".
        msgr.combine_msgs(FHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS(static_cast<std::uint64_t>(msgr.get_msg_count()),
                                                                    KIND_TEXT[kind]));
        msgr.post();
    }
}
