// The routing-delay tree classes, as far as the library's load and unload touch them: the two
// mutexes that serialise node allocation and netlist insertion while trees are built on
// several threads.  Created when the library loads, destroyed when it unloads.
#pragma once

#include "thr.h"

class TIS_RE_DELAY_TREE_NODE
{
public:
    static THR_MUTEX_OBJ m_mutex;
};

class TIS_RE_DELAY_TREE_NETLIST
{
public:
    static THR_MUTEX_OBJ m_mutex;
};
