// What every per-enumeration translator source includes, precompiled for the library's targets
// (see CMakeLists.txt): the translators compile one to a translation unit, and most of each is
// these headers.
#pragma once

#include "dstr_qtl_enums_auto.h"
#include "dstr_qtl_translator_access.h"
#include "qtl_enum_translator.h"
#include "qtl_hash.h"
