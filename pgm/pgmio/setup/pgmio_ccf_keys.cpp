// The conversion setup's per-element key and security settings, addressed by (position,
// chain, page).  The setup holds no key value: only identifiers, file paths and flags.
#include "pgmio_ccf.h"

#include "pgm_chain_element.h"
#include "pgmio_dev_info_manager.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

// Looks up one chain element by position, chain and page through element_at and passes the read or
// write on to it, so the setup keeps no copy here. Where there is no element, the getters answer
// an empty string, null, false or 0 and the setters drop the value without a report, so elements
// must be in place before their settings are made. Volatile encryption departs from this: its
// getter answers true for a missing element on an existing page, and one of its setters covers
// whole chains instead of one position.
std::string PGMIO_CCF::get_key1_id(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_key1_id() : std::string();
}

std::string PGMIO_CCF::get_key2_id(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_key2_id() : std::string();
}

// The id goes through strip_key_value_from_keyid before it reaches the element, so text after the
// separator is never stored as part of the id.
void PGMIO_CCF::set_key1_id(std::string id, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_key1_id(strip_key_value_from_keyid(std::move(id)));
}

void PGMIO_CCF::set_key2_id(std::string id, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_key2_id(strip_key_value_from_keyid(std::move(id)));
}

// The caller must check for null before using the path, since null is the answer for a position
// without an element.
FIO_PATH* PGMIO_CCF::get_keyf1_path(unsigned p, unsigned c, unsigned g)
{
    PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_keyf1_path() : nullptr;
}

FIO_PATH* PGMIO_CCF::get_keyf2_path(unsigned p, unsigned c, unsigned g)
{
    PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_keyf2_path() : nullptr;
}

FIO_PATH* PGMIO_CCF::get_kpf_path(unsigned p, unsigned c, unsigned g)
{
    PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_kpf_path() : nullptr;
}

void PGMIO_CCF::set_keyf1_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_keyf1_path(path);
}

void PGMIO_CCF::set_keyf2_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_keyf2_path(path);
}

void PGMIO_CCF::set_kpf_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_kpf_path(path);
}

bool PGMIO_CCF::is_gen_kpf(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr && e->generate_key_prog_file();
}

void PGMIO_CCF::set_gen_kpf(bool b, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_generate_key_prog_file(b);
}

bool PGMIO_CCF::is_gen_tcrypt_lockto(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr && e->get_gen_tcrypt_lockto();
}

void PGMIO_CCF::set_gen_tcrypt_lockto(bool b, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_gen_tcrypt_lockto(b);
}

FIO_PATH* PGMIO_CCF::get_gen_tcrypt_lockto_path(unsigned p, unsigned c, unsigned g)
{
    PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_gen_tcrypt_tlk_path() : nullptr;
}

void PGMIO_CCF::set_gen_tcrypt_lockto_path(FIO_PATH& path, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_gen_tcrypt_tlk_path(path);
}

// Three cases: a missing page answers false, an existing page without an element at this position
// answers true, and otherwise the element's own flag decides.
bool PGMIO_CCF::is_volatile_encryption(unsigned p, unsigned c, unsigned g) const
{
    if (user_page(g) == nullptr)
        return false;
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e == nullptr || e->get_configure_volatile_security_key();
}

void PGMIO_CCF::set_volatile_encryption(bool b, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_configure_volatile_security_key(b);
}

// Applies the flag once to the elements present now, over m_n_pages pages of m_width chains. An
// element added later is not touched by this call, and empty chains add nothing.
void PGMIO_CCF::set_volatile_encryption(bool on)
{
    for (unsigned page = 0; page < m_n_pages; ++page)
        for (unsigned chain = 0; chain < m_width; ++chain)
            for (PGM_CHAIN_ELEMENT* e : get_device_chain(chain, page))
                e->set_configure_volatile_security_key(on);
}

// A result of 0 can mean a missing element as well as a stored 0; callers that care must tell them
// apart themselves.
unsigned long PGMIO_CCF::get_security_opt_no_jtag_ext(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_security_opt_no_jtag_ext() : 0;
}

void PGMIO_CCF::set_security_opt_no_jtag_ext(unsigned long v, unsigned p, unsigned c, unsigned g)
{
    // The element takes 32 bits. Where unsigned long has 64, the upper half is dropped:
    // 0x100000001 is stored as 1.
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_security_opt_no_jtag_ext(static_cast<std::uint32_t>(v));
}

unsigned long PGMIO_CCF::get_security_opt_no_jtag_key(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_security_opt_no_jtag_key() : 0;
}

void PGMIO_CCF::set_security_opt_no_jtag_key(unsigned long v, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_security_opt_no_jtag_key(static_cast<std::uint32_t>(v));
}

unsigned long PGMIO_CCF::get_security_opt_no_pr(unsigned p, unsigned c, unsigned g) const
{
    const PGM_CHAIN_ELEMENT* e = element_at(p, c, g);
    return e != nullptr ? e->get_security_opt_no_pr() : 0;
}

void PGMIO_CCF::set_security_opt_no_pr(unsigned long v, unsigned p, unsigned c, unsigned g)
{
    if (PGM_CHAIN_ELEMENT* e = element_at(p, c, g))
        e->set_security_opt_no_pr(static_cast<std::uint32_t>(v));
}

// The device must not be null, because its info is read next. The info flag alone is enough for a
// yes; without it only user family 50 qualifies.
bool PGMIO_CCF::is_aes_supported(const ZUR_UROICE* device)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    if (device->get_info()->support_aes_wo_ini)
        return true;
    return device->get_user_family_type() == DEV_FAMILY_ENUM(50);
}

std::string PGMIO_CCF::strip_key_value_from_keyid(std::string text)
{
    // Cuts at the first separator, spaces included: "a - b - c" becomes "a", while "a-b" has no
    // match and is kept whole. Text that begins with the separator becomes empty.
    const std::size_t cut = text.find(" - ");
    if (cut == std::string::npos)
        return text;
    return text.substr(0, cut);
}
