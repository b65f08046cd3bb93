// The fitter's physical-synthesis expert, as the family's fitter steps see it: whether it has
// work for a stage of the fit, and running that stage.  Both are recorded calls
// (pemberlyn_test.h, class "FSYN_EXPERT_INTERFACE"): is_physical_synthesis_needed answers
// false and do_physical_synthesis true unless scripted.  A test makes the expert and hands it
// to the environment it builds.
#pragma once

#include "fmain_recorder.h"

#define BRINDOLM_EXPORT __attribute__((visibility("default")))

class BRINDOLM_EXPORT FSYN_EXPERT_INTERFACE
{
public:
    FSYN_EXPERT_INTERFACE();
    virtual ~FSYN_EXPERT_INTERFACE();
    FSYN_EXPERT_INTERFACE(const FSYN_EXPERT_INTERFACE&) = delete;
    FSYN_EXPERT_INTERFACE& operator=(const FSYN_EXPERT_INTERFACE&) = delete;

    virtual bool is_physical_synthesis_needed(int stage);
    virtual bool do_physical_synthesis(int stage);

private:
    FMAIN_LIVE_OBJECT m_live{"FSYN_EXPERT_INTERFACE"};
};
