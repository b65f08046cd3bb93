// Test interface of the programmer common services: the switch names, the kept
// notifications and the CRC path.  Not for library code.
#ifndef ASHERBYL_TEST_H
#define ASHERBYL_TEST_H

#include "asherbyl.h"

#include <string>
#include <vector>

enum ASHERBYL_SWITCH_KIND
{
    ASHERBYL_SWITCH_BOOLEAN,                  // ASHERBYL_INI::get_boolean
    ASHERBYL_SWITCH_HIDDEN_BOOLEAN,           // ASHERBYL_INI::get_encrypted_boolean
    ASHERBYL_SWITCH_HIDDEN_INTEGER,           // ASHERBYL_INI::get_encrypted_integer
    ASHERBYL_SWITCH_TIMED_BOOLEAN,            // ASHERBYL_INI::get_encrypted_timing_boolean
    ASHERBYL_SWITCH_TIMED_BOOLEAN_ALTERNATE,  // the same, alternate name
};

// The INI key of numbered switch `number` of a kind; empty when there is none.
ASHERBYL_EXPORT std::string asherbyl_test_switch_name(ASHERBYL_SWITCH_KIND kind, int number);

struct ASHERBYL_NOTIFICATION
{
    std::vector<ASHERBYL_INI_EMAIL_ADDR_ENUM> recipients;
    std::vector<std::string> addresses;  // resolved from the INI settings
    std::string subject;
    std::string body;
    bool urgent = false;
    std::string reply_to;
    std::vector<std::string> attachments;
};

ASHERBYL_EXPORT std::vector<ASHERBYL_NOTIFICATION> asherbyl_test_get_notifications();
ASHERBYL_EXPORT void asherbyl_test_clear_notifications();

// Whether this processor runs CRCs of whole bytes by carry-less multiplication.
ASHERBYL_EXPORT bool asherbyl_test_crc_fast_path_available();

// With `on`, every CRC runs through the lookup tables, as on a processor without
// carry-less multiplication; process-wide, until called again with false.
ASHERBYL_EXPORT void asherbyl_test_crc_tables_only(bool on);

#endif
