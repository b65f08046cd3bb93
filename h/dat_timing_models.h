// The timing models of a device, as the timing libraries number them: one store, one circuit
// simulator engine and one process model per timing model.
#pragma once

enum dat_timing_models : int
{
    DAT_INVALID_MODEL = -1,
    DAT_TIMING_MODEL_SLOW = 0,
    DAT_TIMING_MODEL_FAST = 1,
    DAT_TIMING_MODEL_FASTEST_SLOW = 2,
    DAT_TIMING_MODEL_TYPICAL = 3,
    DAT_TIMING_MODEL_MAX = 4
};
