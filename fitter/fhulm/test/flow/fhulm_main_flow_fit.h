// A whole fit of the plug-in for the flow's tests: the small placed fit of fhulm_test_fit.h,
// the compiler facade with its answers, and the slots and live objects of the framework that
// a fit must leave as it found them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fhulm_test_fit.h"
#include "kelmarsk_test.h"

class FHULM_FLOW_TEST_FIT
{
public:
    // A design of one logic cell and one register on a LAB of the family's device.
    explicit FHULM_FLOW_TEST_FIT(int family = 14, int device = 1, int part = 1);
    ~FHULM_FLOW_TEST_FIT();
    FHULM_FLOW_TEST_FIT(const FHULM_FLOW_TEST_FIT&) = delete;
    FHULM_FLOW_TEST_FIT& operator=(const FHULM_FLOW_TEST_FIT&) = delete;

    FHULM_TEST_FIT& fit() { return m_fit; }
    CDB_TEST_FACADE& facade_answers() { return m_answers; }
    // The chip entry of the open revision "top" (its netlist is the fit's).
    CDB_TEST_CHIP_ENTRY& chip_entry() { return m_chip; }
    // Installs the device, the environment and the facade's answers (once).
    FITCC_ENV* install();
    CMP_FACADE* facade() const;

    // The names of the framework slots and single instances that hold an object now.
    static std::vector<std::string> filled_slots();
    // The recorded calls "CLASS::operation" of one class, in order.
    static std::vector<std::string> calls_of(const std::string& class_name);
    // The position of the first trace equal to `text`; -1 when there is none.
    int trace_index(const std::string& text) const;

private:
    FHULM_TEST_FIT m_fit;
    CDB_TEST_FACADE m_answers;
    CDB_TEST_CHIP_ENTRY m_chip;
    bool m_installed = false;
};
