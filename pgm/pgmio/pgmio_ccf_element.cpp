// The conversion setup's element settings that live with the element's keys: compression and
// encryption requests and the partial-reconfiguration flags.
#include "pgmio_ccf.h"

#include "pgm_chain_element.h"
#include "pgmio_ccf_internal.h"

bool pgmio_ccf_element_has_key(const PGM_CHAIN_ELEMENT* element)
{
    (void)element;
    return false;
}
