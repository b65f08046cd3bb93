/*
 * Classifies an input terminal as tied high, tied low, driven or none, and compares two such
 * signals.
 */
#include "cut_signal.h"

CUT_SIGNAL::CUT_SIGNAL(const CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr)
        return;
    if (iterm->is_vcc())
        m_kind = VCC;
    else if (iterm->is_gnd())
        m_kind = GND;
    else if ((m_source = iterm->get_source()) != nullptr)
        m_kind = DRIVEN;
}

bool CUT_SIGNAL::is_equal_to(const CUT_SIGNAL& other) const
{
    // NONE equals nothing, not even another NONE.
    return m_kind != NONE && m_kind == other.m_kind && m_source == other.m_source;
}
