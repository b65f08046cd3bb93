// Precompiled into every test executable of several sources (suite_test): the test framework
// and the standard headers that most tests include, parsed once per executable instead of once
// per source.  Nothing here changes what a test sees; each source still includes what it uses.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
