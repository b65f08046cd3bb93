/*
 * Passes both stage calls to the shared recorder, which returns the scripted answer or a default,
 * so no synthesis runs here.
 */
#include "fsyn_expert_interface.h"

FSYN_EXPERT_INTERFACE::FSYN_EXPERT_INTERFACE() = default;
FSYN_EXPERT_INTERFACE::~FSYN_EXPERT_INTERFACE() = default;

bool FSYN_EXPERT_INTERFACE::is_physical_synthesis_needed(int stage)
{
    // The recorder's result is compared with zero, so the default 0 reads as false.
    return FMAIN_CALL_RECORDER::record("FSYN_EXPERT_INTERFACE", "is_physical_synthesis_needed",
                                       FMAIN_CALL_RECORDER::arg(stage), 0) != 0;
}

bool FSYN_EXPERT_INTERFACE::do_physical_synthesis(int stage)
{
    return FMAIN_CALL_RECORDER::record_bool("FSYN_EXPERT_INTERFACE", "do_physical_synthesis",
                                            FMAIN_CALL_RECORDER::arg(stage));
}
