/*
 * Keeps the switch in one atomic flag that starts as false.
 */
#include "tb2.h"

#include <atomic>

namespace {
std::atomic<bool> g_enabled{false};
}

bool tb2_is_enabled() { return g_enabled.load(); }

void tb2_set_enabled(bool on) { g_enabled.store(on); }
