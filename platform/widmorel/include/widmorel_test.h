// Test interface of the programming-algorithm library: what it answers.  Not for library code.
#pragma once

#include "pgmalgo.h"

#include <string>
#include <utility>
#include <vector>

// One scripted operation of a key prefix ("<family word>:<engine type name>:").
struct WIDMOREL_TEST_OPERATION
{
    WIDMOREL_TEST_OPERATION(std::string action_name, std::uint32_t flags = 0x80000000u,
                            std::vector<std::string> api_names = {})
        : action(std::move(action_name)), db_flags(flags), apis(std::move(api_names))
    {
    }

    std::string action;             // the key is prefix + action; the object's action name
    std::uint32_t db_flags = 0x80000000u;
    std::vector<std::string> apis;  // APIs the object asks for while generating
    bool fail_create = false;       // create_algo_object answers null
    bool fail_generate = false;     // generate answers false
};

// Forgets every script, the emulation bitstream, the hook and the short names.
WIDMOREL_EXPORT void widmorel_test_reset();
WIDMOREL_EXPORT void widmorel_test_script_keys(const std::string& prefix, std::vector<WIDMOREL_TEST_OPERATION> ops);
// Data-register length and per-device word of devices of family `family`.
WIDMOREL_EXPORT void widmorel_test_set_device(int family, unsigned long dr_bits, std::uint32_t device_word);
WIDMOREL_EXPORT void widmorel_test_set_emulation_bitstream(const std::vector<unsigned char>& bytes);

// Called by a generating object with the chain pointer it was given, the APIs it asks for and
// its element; the test reaches the caller's own operations through it.
using WIDMOREL_TEST_HOOK = void (*)(std::vector<PGMALGO_ELEMENT*>* chain, const std::vector<std::string>& apis,
                                    PGMALGO_ELEMENT* element);
WIDMOREL_EXPORT void widmorel_test_set_hook(WIDMOREL_TEST_HOOK hook);
// Keys asked for so far (create_algo_object), with the API type: "1 key" or "2 key".
WIDMOREL_EXPORT std::vector<std::string> widmorel_test_created();
