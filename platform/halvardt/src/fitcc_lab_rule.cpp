/*
 * Supplies a LAB rule's default answers and walks a chain from cell to cell along a column. Each
 * step computes a candidate position, asks the device whether that site exists, and only then
 * writes it back. The registered rule is one shared pointer, null until set and not owned here.
 */
#include "fitcc_lab_rule.h"

#include "fitcc_env.h"


namespace {

const FITCC_LAB_RULE* s_lab_rule = nullptr;

}  // namespace

FITCC_LAB_RULE::~FITCC_LAB_RULE() = default;

std::string FITCC_LAB_RULE::signature(const FITCC_DESIGN&, int atom_id) const { return "#" + std::to_string(atom_id); }

void FITCC_LAB_RULE::classes(const FITCC_DESIGN&, int, std::vector<std::pair<int, std::string>>&) const {}

int FITCC_LAB_RULE::limit_capacity(const FITCC_DEVICE&, int, int, int) const { return -1; }

std::string FITCC_LAB_RULE::limit_name(int limit) const { return "limit " + std::to_string(limit); }

bool FITCC_LAB_RULE::next_chain_position(const FITCC_DEVICE& device, int x, int& y, int& z) const
{
    return next_chain_site(device, x, y, z);
}

bool FITCC_LAB_RULE::previous_chain_position(const FITCC_DEVICE& device, int x, int& y, int& z) const
{
    return previous_chain_site(device, x, y, z);
}

void FITCC_LAB_RULE::chain_successor(int, int& y, int& z)
{
    // Steps stay on one Z parity: Y 5, Z 4 leads to Y 5, Z 6, while Y 5, Z 30 leads to Y 4, Z 0.
    if (z == LAST_CHAIN_POSITION) {
        --y;
        z = 0;
    } else {
        z += 2;
    }
}

bool FITCC_LAB_RULE::next_chain_site(const FITCC_DEVICE& device, int x, int& y, int& z)
{
    int next_y = y;
    int next_z = z;
    chain_successor(x, next_y, next_z);
    // On failure y and z keep their values, so the caller still holds its last position.
    if (device.get_location_index(x, next_y, next_z) < 0)
        return false;
    y = next_y;
    z = next_z;
    return true;
}

bool FITCC_LAB_RULE::previous_chain_site(const FITCC_DEVICE& device, int x, int& y, int& z)
{
    // The inverse of chain_successor: before Z 0 lies Z 30 of the LAB above; Z 32 and on follow
    // no cell (a chain leaves its LAB after Z 30), nor does Z 1 (the successor of a Z - 2 < 0).
    const int before_y = z == 0 ? y + 1 : y;
    const int before_z = z == 0 ? LAST_CHAIN_POSITION : z - 2;
    int check_y = before_y;
    int check_z = before_z;
    // Stepping forward again must return to the start. From Z 32 the guess is Z 30, whose
    // successor is Z 0 one LAB down, so it is refused.
    chain_successor(x, check_y, check_z);
    if (before_z < 0 || check_y != y || check_z != z || device.get_location_index(x, before_y, before_z) < 0)
        return false;
    y = before_y;
    z = before_z;
    return true;
}

void FITCC_LAB_RULE::register_rule(const FITCC_LAB_RULE* rule) { s_lab_rule = rule; }

const FITCC_LAB_RULE* FITCC_LAB_RULE::registered_rule() { return s_lab_rule; }
