// garrowy test interface: steers time, random numbers and folders so that tests see fixed
// values. Not for use by the libraries themselves.
#ifndef GEN_TEST_H
#define GEN_TEST_H

#include "gen.h"

#include <cstdint>
#include <string>
#include <vector>

// Fixes the current time (seconds since the epoch) returned by gen_get_current_time_seconds;
// gen_get_current_date_and_time then formats that time in UTC.
GARROWY_EXPORT void gen_test_set_current_time(std::int64_t seconds);
// Fixes the value of gen_get_hires_ticks.
GARROWY_EXPORT void gen_test_set_hires_ticks(std::uint64_t ticks);
// Fixes the values of gen_get_usec_user_and_kernel.
GARROWY_EXPORT void gen_test_set_usec_user_and_kernel(std::uint64_t user_usec, std::uint64_t kernel_usec);
// Makes every GEN_RAND::get_rand return the given values in turn (cycling); an empty list
// restores the seeded generators.
GARROWY_EXPORT void gen_test_set_rand_sequence(const std::vector<std::uint32_t>& values);
// Redirects gen_get_temp_path (empty: back to the default).
GARROWY_EXPORT void gen_test_set_temp_path(const std::string& path);
// Redirects gen_get_module_path of every module to `directory`, and gen_get_module_fullpath
// to `directory` + "/" + the module's own file name (empty: back to the real module folder).
GARROWY_EXPORT void gen_test_set_module_path(const std::string& directory);
// The profile-bin sections opened and closed (GEN_PROFILE_BINS) while recording is on, in
// order; a null text is recorded as "".  Starting clears the record; recording is off at first
// and after a reset.
struct GEN_TEST_PROFILE_EVENT
{
    bool open;
    std::string tag;    // "" for a close
    std::string label;
    unsigned level;     // 0 for a close
};
GARROWY_EXPORT void gen_test_start_profile_record();
GARROWY_EXPORT void gen_test_stop_profile_record();
GARROWY_EXPORT std::vector<GEN_TEST_PROFILE_EVENT> gen_test_get_profile_record();
// Restores every default above, the device database folder, the project folder and the
// interactive and main-program flags, and stops the profile record.
GARROWY_EXPORT void gen_test_reset();

#endif  // GEN_TEST_H
