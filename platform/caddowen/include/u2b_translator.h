// Translators from the atoms of a block (and its configuration) to the block's content
// (U2B_BCM_CONTENT).  See u2b_netlist.h (wadsleyn) and u2b_config.h (brackleyo).
//
// The factory finds a translator for a block by its first atom; which blocks translate, and
// to what, is given by the test (u2b_translator_test.h).  Threads: one thread at a time.
#pragma once

#include "u2b_config.h"

#include <memory>
#include <string>

#define CADDOWEN_EXPORT __attribute__((visibility("default")))

class CADDOWEN_EXPORT U2B_TRANSLATOR
{
public:
    U2B_TRANSLATOR(int netlist_type, std::string name) : m_netlist_type(netlist_type), m_name(std::move(name)) {}
    virtual ~U2B_TRANSLATOR();
    // A new block content, owned by the caller.
    virtual U2B_BCM_CONTENT* translate() const;

private:
    int m_netlist_type;
    std::string m_name;
};

class CADDOWEN_EXPORT U2B_TRANSLATOR_FACTORY
{
public:
    // A new translator for the block of these atoms (with its configuration, or null), owned
    // by the caller; null when there is none (or no atoms).
    static U2B_TRANSLATOR* get_translator(const U2B_ATOM_CONTENT& atoms, const U2B_CONFIG* config);
};

// Test interface: the block whose first atom is `atom` translates to a content of this
// netlist type and name (with `needs_config`, only when a configuration is given).
CADDOWEN_EXPORT void u2b_test_set_translation(const CDB_ATOM_NODE* atom, int netlist_type, const std::string& name,
                                              bool needs_config = false);
CADDOWEN_EXPORT void u2b_test_reset_translations();
