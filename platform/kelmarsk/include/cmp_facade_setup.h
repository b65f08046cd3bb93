// The compiler facade of a running compilation, as the suite's compiler gives it to the tools
// it runs: a caller that plays the compiler (an end-to-end run, a benchmark, a fuzz target)
// starts the compilation with the facade's answers, runs the libraries, and ends it.  While it
// runs, QCU_FACADE_UTIL::get_instance()->get_facade() answers with those values
// (cdb_chip_db_entry.h); the revision and its chip entry are cdb_compile_setup.h's.  The tests
// do the same through kelmarsk_test.h, which also sets up a tool without a facade and any
// answers.
//
// What the caller passes is checked: a start is refused, with the reason in `error` when given
// and nothing changed, for a family outside the device database's families (0 .. 62), a
// negative part, an empty base name, or a name space whose root is empty or holds a '|'.
//
// One compilation at a time, for the whole process; one thread.
#pragma once

#include "cdb_chip_db_entry.h"

#include <cstdint>
#include <string>

// The answers of the compiler facade (see CMP_FACADE).
struct CMP_FACADE_ANSWERS
{
    int family = 0;                // DEV_FAMILY_ENUM
    int part = 0;                  // DEV_PART_INVALID
    bool io_only = false;          // the compilation fits the design's I/O only
    bool post_fit_setup = false;   // the operations after the fit set up their own managers
    std::string base_name;         // the revision's name
    bool has_name_space = false;   // the design's name space: its root instance and source id
    std::string name_space_root;
    int name_space_source_id = 0;
};

// Starts the compilation: a facade util and a facade with these answers and mode word
// (QCU_MODE_* bits), and no progress told yet.  A running compilation is replaced.
KELMARSK_EXPORT bool cmp_start_compilation(const CMP_FACADE_ANSWERS& answers, std::uint32_t mode = 0,
                                           std::string* error = nullptr);
// Ends it: no facade util, no facade, no name space.  The revision is left as it is.
KELMARSK_EXPORT void cmp_end_compilation();
