// The plug-in's entry.
#include "fhulm_execute.h"
#include "pellory_internal_error.h"

extern "C" bool fhulm_execute(CMP_FACADE*)
{
    FHULM_INTERNAL_ERROR("not available: fhulm_execute");
}
