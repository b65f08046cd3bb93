// Test interface of the configuration interface: refusals of single items.  Not for library
// code.  The settings themselves come from the netlist builder (cdb_atom_test.h).
#pragma once

#include "cga_interface.h"

enum CGA_TEST_ITEM_KIND : int
{
    CGA_TEST_BOOL,
    CGA_TEST_ENUM,
    CGA_TEST_INT,
    CGA_TEST_UINT,
    CGA_TEST_TIME,
    CGA_TEST_STRING,
    CGA_TEST_BIT_VECTOR,  // the item is the kind; every index of it is refused
    CGA_TEST_BOOL_PARAM
};

// From now on every read and write of that item answers false and changes nothing.
KOSKELM_EXPORT void cga_test_refuse(CGA_TEST_ITEM_KIND kind, int item);
KOSKELM_EXPORT void cga_test_clear_refusals();
