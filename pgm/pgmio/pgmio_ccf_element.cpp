// The conversion setup's element settings that live with the element's keys: compression and
// encryption requests, the partial-reconfiguration flags, and what the prechecks ask of an
// element's keys.  No key byte leaves the element: keys are compared in place and never
// reach a message or a trace.
#include "pgmio_ccf.h"

#include "pgm_chain_element.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_ccf_precheck_internal.h"

bool pgmio_ccf_element_has_key(const PGM_CHAIN_ELEMENT* element)
{
    (void)element;
    return false;
}

bool pgmio_ccf_element_compressed(const PGM_CHAIN_ELEMENT* element)
{
    (void)element;
    return false;
}

bool pgmio_ccf_element_supports_hps_iocsr(PGM_CHAIN_ELEMENT* element)
{
    (void)element;
    return false;
}

bool pgmio_ccf_element_prepare_keys(PGM_CHAIN_ELEMENT* element)
{
    (void)element;
    return true;
}

const unsigned char* pgmio_ccf_element_key0(PGM_CHAIN_ELEMENT* element)
{
    (void)element;
    return nullptr;
}

unsigned pgmio_ccf_element_key_bytes(const PGM_CHAIN_ELEMENT* element) { return element->get_n_key_bits() / 8; }

bool pgmio_ccf_keys_differ(const unsigned char* a, const unsigned char* b, unsigned n_bytes)
{
    const unsigned n = n_bytes < 16 ? n_bytes : 16;
    unsigned char diff = 0;
    for (unsigned i = 0; i < n; ++i)
        diff = static_cast<unsigned char>(diff | (a[i] ^ b[i]));
    return diff != 0;
}

bool PGMIO_CCF::is_bitstream_cmp_enabled(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr && pgmio_ccf_element_compressed(e);
}

bool PGMIO_CCF::is_bitstream_encrypt_enabled(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr && pgmio_ccf_element_has_key(e);
}
