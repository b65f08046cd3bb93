// Member definitions that the utils of every family group share, written out by macros in the
// groups' sources.  TIS_UTIL_DESTRUCTOR gives a util its destructor (its serialiser lives with
// the timing store's persistence).
// TIS_STATELESS_BLOCK_UTIL_BODY gives a block util without data of its own its constructors, its
// dump line, an equality that holds for every two, and a push_string_set that answers with
// PUSH_CALL (an expression that may use this, report, str_vector and node).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tis_family_classes.h"

#define TIS_UTIL_DESTRUCTOR(NAME) NAME::~NAME() = default;

#define TIS_STATELESS_BLOCK_UTIL_BODY(NAME, PUSH_CALL)                                              \
    NAME::NAME() = default;                                                                         \
    NAME::NAME(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0) {}                 \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                       \
    void NAME::dump_util(std::ostream& out)                                                         \
    {                                                                                               \
        out << "\n" << get_index() << " :" #NAME "\n";                                              \
    }                                                                                               \
    bool NAME::util_equals(const TIS_UTIL*) const                                                   \
    {                                                                                               \
        return true;                                                                                \
    }                                                                                               \
    bool NAME::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                               DTM_NODE* node)                                                      \
    {                                                                                               \
        return PUSH_CALL;                                                                           \
    }
