// Precompiled into every library of many sources (suite_library): the standard headers that
// most sources include, parsed once per library instead of once per source.  Each source still
// includes what it uses, and the exported headers are compiled without it by the consumer test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
