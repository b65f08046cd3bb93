// Usage-report switch of the suite.  Off unless the host tool turns it on.
#pragma once

#define KIRTLOWE_EXPORT __attribute__((visibility("default")))

KIRTLOWE_EXPORT bool tb2_is_enabled();
KIRTLOWE_EXPORT void tb2_set_enabled(bool on);
