#include "fitcc_lab_rule.h"

#include "fitcc_env.h"

#include <algorithm>
#include <climits>

namespace {

const FITCC_LAB_RULE* s_lab_rule = nullptr;

// One past the highest sub-location of column (x, y): a column's sub-locations may have gaps,
// so its count of sub-locations does not bound them.
int sub_location_end(const FITCC_DEVICE& device, int x, int y)
{
    const int count = device.get_num_sub_locations(x, y);
    int end = 0;
    for (int sub = 0, seen = 0; seen < count && sub < (1 << 18); ++sub)
        if (device.get_location_index(x, y, sub) >= 0) {
            ++seen;
            end = sub + 1;
        }
    return end;
}

}  // namespace

FITCC_LAB_RULE::~FITCC_LAB_RULE() = default;

std::string FITCC_LAB_RULE::signature(const FITCC_DESIGN&, int atom_id) const { return "#" + std::to_string(atom_id); }

bool FITCC_LAB_RULE::next_chain_position(const FITCC_DEVICE& device, int x, int& y, int& z) const
{
    return next_sub_location_of_element(device, x, y, z);
}

bool FITCC_LAB_RULE::previous_chain_position(const FITCC_DEVICE& device, int x, int& y, int& z) const
{
    return previous_sub_location_of_element(device, x, y, z);
}

bool FITCC_LAB_RULE::next_sub_location_of_element(const FITCC_DEVICE& device, int x, int& y, int& z)
{
    const DEV_ELEMENT_ENUM element = device.get_sub_location_type(x, y, z);
    if (element == static_cast<DEV_ELEMENT_ENUM>(0))
        return false;
    for (int column_y = y, from = z + 1; column_y >= 0 && column_y >= y - 1; --column_y, from = 0) {
        const int end = sub_location_end(device, x, column_y);
        for (int candidate = from; candidate < end; ++candidate)
            if (device.get_sub_location_type(x, column_y, candidate) == element) {
                y = column_y;
                z = candidate;
                return true;
            }
    }
    return false;
}

bool FITCC_LAB_RULE::previous_sub_location_of_element(const FITCC_DEVICE& device, int x, int& y, int& z)
{
    const DEV_ELEMENT_ENUM element = device.get_sub_location_type(x, y, z);
    if (element == static_cast<DEV_ELEMENT_ENUM>(0))
        return false;
    for (int column_y = y, before = z; column_y <= y + 1; ++column_y, before = INT_MAX) {
        const int end = sub_location_end(device, x, column_y);
        for (int candidate = std::min(before, end) - 1; candidate >= 0; --candidate)
            if (device.get_sub_location_type(x, column_y, candidate) == element) {
                y = column_y;
                z = candidate;
                return true;
            }
    }
    return false;
}

void FITCC_LAB_RULE::register_rule(const FITCC_LAB_RULE* rule) { s_lab_rule = rule; }

const FITCC_LAB_RULE* FITCC_LAB_RULE::registered_rule() { return s_lab_rule; }
