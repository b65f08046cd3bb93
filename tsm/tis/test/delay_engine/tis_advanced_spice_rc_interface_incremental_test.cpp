// Statistical local variation and the incremental flow of the delay engine's front.
#include <gtest/gtest.h>

namespace
{
}  // namespace
