// The conversion setup's element settings that live with the element's keys: compression and
// encryption requests, the partial-reconfiguration flags, and what the prechecks ask of an
// element's keys.  No key byte leaves the element: keys are compared in place and never
// reach a message or a trace.
#include "pgmio_ccf.h"

#include "pgm_chain_element.h"
#include "pgmio_ccf_internal.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_chain_element_internal.h"

#include <cstring>

bool pgmio_ccf_element_has_key(const PGM_CHAIN_ELEMENT* element) { return element->encrypt_bitstream(); }

bool pgmio_ccf_element_compressed(const PGM_CHAIN_ELEMENT* element) { return element->compress_bitstream(); }

bool pgmio_ccf_element_supports_hps_iocsr(PGM_CHAIN_ELEMENT* element)
{
    return element->support_hps_iocsr(true, nullptr, false);
}

bool pgmio_ccf_element_prepare_keys(PGM_CHAIN_ELEMENT* element)
{
    element->initialize_iv();
    const unsigned char* key0 = element->get_key(PGM_AES_KEY_TYPE(0));
    const unsigned char* key1 = element->get_key(PGM_AES_KEY_TYPE(1));
    if (key0 == nullptr || (element->get_n_keys() != 1 && key1 == nullptr))
        return false;
    if (element->get_n_keys() == 2)
    {
        const unsigned n = element->get_n_key_bits() / 8;
        if (2u * n > PGMIO_KEY_VIEW_BYTES)
            return false;
        // Both keys end up in key 0's own view (a writable private mapping of the element), so
        // that the key bytes are never copied anywhere else.
        std::memcpy(const_cast<unsigned char*>(key0) + n, key1, n);
    }
    return true;
}

const unsigned char* pgmio_ccf_element_key0(PGM_CHAIN_ELEMENT* element)
{
    return element->get_key(PGM_AES_KEY_TYPE(0));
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

void PGMIO_CCF::set_compress_bitstream(unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_compress_bitstream(true);
}

bool PGMIO_CCF::is_decompression_pr_bitstream(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr && e->decompress_pr_bitstream();
}

void PGMIO_CCF::set_decompression_pr_bitstream(unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_decompress_pr_bitstream(true);
}

bool PGMIO_CCF::is_decryption_pr_bitstream(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr && e->decrypt_pr_bitstream();
}

void PGMIO_CCF::set_decryption_pr_bitstream(unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_decrypt_pr_bitstream(true);
}
