// The grid columns and rows a region (or a partial location) walks on a grid of nx by ny.
#pragma once

#include "fmain_constraint.h"

#include <algorithm>

struct FITCC_GRID_SPAN
{
    int x_min;
    int y_min;
    int x_max;
    int y_max;
};

// A bound of -1 is open; any other bound holds, so one with another negative bound has no
// column or row.  The grid has nothing beyond it: a region reaching past it is walked to its
// edges.  False when no column or row is left.
inline bool fitcc_grid_span(const FMAIN_LOCKED_CONSTRAINT& locked, int nx, int ny, FITCC_GRID_SPAN& span)
{
    if (std::min({locked.get_x_min(), locked.get_y_min(), locked.get_x_max(), locked.get_y_max()}) < -1)
        return false;
    const auto high = [](int bound, int count) { return bound == -1 ? count - 1 : std::min(bound, count - 1); };
    span = {std::max(locked.get_x_min(), 0), std::max(locked.get_y_min(), 0), high(locked.get_x_max(), nx),
            high(locked.get_y_max(), ny)};
    return span.x_min <= span.x_max && span.y_min <= span.y_max;
}
