// Test interface of the frame-bitstream generator: scripted failures and talkback, and a log
// of the calls made.  Not for library code.
#ifndef FULBECKA_TEST_H
#define FULBECKA_TEST_H

#include "fbgen.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Frame sizes in bytes of the blocks a test layout gives; an empty ERAM list leaves the
// generator without an ERAM block.
struct FULBECKA_TEST_PR_LAYOUT
{
    bool enabled = false;
    std::vector<std::uint32_t> cram_frame_bytes;
    std::vector<std::uint32_t> eram_frame_bytes;
};

// One process() call: the block name and the settings at that moment.
struct FULBECKA_TEST_PROCESS
{
    std::string block;
    FBGEN_MGR_SETTINGS settings;
};

struct FULBECKA_TEST_SCRIPT
{
    bool no_factory = false;                   // fbgen_get_factory answers null
    bool null_generator = false;               // create_generator answers null
    std::map<unsigned, int> initialize_result; // by generator number (0 = the first made)
    bool generate_fails = false;               // generate answers false
    std::vector<FBGEN_OB_UPDATE> ob_updates;   // queued in the talkback by generate
    bool unequal_fault_lists = false;          // generate drops the last EDCRC fault entry
    // Runs at the start of every generate with the generator's settings.
    std::function<void(const FBGEN_MGR_SETTINGS&)> before_generate;
    // Runs at the end of every successful generate.
    std::function<void(FBGEN_MGR_TALKBACK&)> after_generate;
    // Generators initialised while this is enabled know only the blocks "CRAM" and "ERAM" of
    // this layout (no description is needed).
    FULBECKA_TEST_PR_LAYOUT pr_layout;
};

// Replaces the script and empties the call log; generator numbers start again at 0.
FULBECKA_EXPORT void fulbecka_test_reset(const FULBECKA_TEST_SCRIPT& script = FULBECKA_TEST_SCRIPT());

// Calls so far, "<generator number>:<operation> <arguments>", e.g. "0:initialize 1 0 1",
// "1:add_block OPTION_BITS", "0:write_image CRAM 0 64".
FULBECKA_EXPORT std::vector<std::string> fulbecka_test_call_log();

// The process() calls so far, in order.
FULBECKA_EXPORT std::vector<FULBECKA_TEST_PROCESS> fulbecka_test_processes();

#endif
