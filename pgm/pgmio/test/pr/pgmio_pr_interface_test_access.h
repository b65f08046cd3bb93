// The PR interface's private merges, reached by the tests and benchmarks that check and time
// them one by one (PGMIO_PR_INTERFACE names this struct its friend).
#pragma once

#include "pgmio_bitfield.h"
#include "pgmio_pr_interface.h"
#include "pgmio_pr_mask.h"

#include <memory>
#include <utility>
#include <vector>

struct PGMIO_PR_INTERFACE_TEST_ACCESS
{
    static bool merge_byte_array(std::vector<unsigned char>* a, std::vector<unsigned char>* b,
                                 std::vector<unsigned char>** m)
    {
        return PGMIO_PR_INTERFACE::merge_byte_array(a, b, m);
    }
    static bool merge_pr_bitfields(PGMIO_PR_MASK* m1, PGMIO_PR_MASK* m2, PGMIO_BITFIELD* f1, PGMIO_BITFIELD* f2,
                                   PGMIO_BITFIELD** out)
    {
        return PGMIO_PR_INTERFACE::merge_pr_bitfields(m1, m2, f1, f2, out);
    }
    static bool merge_pr_bitfields_taking_first(PGMIO_PR_MASK* m1, PGMIO_PR_MASK* m2,
                                                std::unique_ptr<PGMIO_BITFIELD> f1, PGMIO_BITFIELD* f2,
                                                PGMIO_BITFIELD** out)
    {
        return PGMIO_PR_INTERFACE::merge_pr_bitfields_taking_first(m1, m2, std::move(f1), f2, out);
    }
};
