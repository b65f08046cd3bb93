// The die of a generated design: a grid of blocks, each with the same routing elements at the
// same gid offsets, and the global clock spines after the last block.  Internal to the
// generator.
//
// Block (x, y) is number x * ny + y; its elements start at gid block * ELEMENTS_PER_BLOCK:
//   output pins      one per site
//   input pins       DATA_PINS per site (pin 3 also takes a clock line)
//   local lines      reach every input pin of the block
//   wires            four directions (east, west, north, south), WIRES_1 wires of one block and
//                    WIRES_4 of four blocks each; a wire fans out, in the block where it ends,
//                    to every wire that starts there and to the block's local lines
//   clock lines      one per spine; reach pin 3 of every site of the block
// An output pin fans out to its block's local lines and to the wires that start in its block;
// in the bottom row also to the spines.  A spine fans out to its clock line in every block.
#pragma once

#include "design_gen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DYGR_DIE_DESCRIPTION;
class DEV_DEVICE_BUILDER;

namespace design_gen
{
constexpr int SITES = 16;
constexpr int DATA_PINS = 4;
constexpr int LOCAL_LINES = 40;
constexpr int WIRES_1 = 8;
constexpr int WIRES_4 = 4;
constexpr int DIRECTIONS = 4;
constexpr int SPINES = 4;
constexpr int CLOCK_PIN = 3;

constexpr int SLOT_OUT = 0;
constexpr int SLOT_IN = SLOT_OUT + SITES;
constexpr int SLOT_LOCAL = SLOT_IN + SITES * DATA_PINS;
constexpr int SLOT_WIRE = SLOT_LOCAL + LOCAL_LINES;
constexpr int WIRES_PER_DIRECTION = WIRES_1 + WIRES_4;
constexpr int SLOT_CLOCK = SLOT_WIRE + DIRECTIONS * WIRES_PER_DIRECTION;
constexpr int ELEMENTS_PER_BLOCK = SLOT_CLOCK + SPINES;

constexpr int BLOCK_PITCH_UM = 120;

// What an element is, by its slot.
enum ELEMENT_ROLE : int
{
    ROLE_OUT,
    ROLE_IN,
    ROLE_LOCAL,
    ROLE_WIRE_H1,
    ROLE_WIRE_V1,
    ROLE_WIRE_H4,
    ROLE_WIRE_V4,
    ROLE_CLOCK,
    ROLE_SPINE,
    ROLE_COUNT
};

struct ROLE_DATA
{
    DEV_ELEMENT_ENUM element;
    int re_type;
    double r_per_um;
    double c_per_um;
    int length_um;  // 0: the spine's, which spans the die
};
const ROLE_DATA& role_data(ELEMENT_ROLE role);

// The routing-element type of a role's elements on a die of the family: the 4-block wires are of
// the types the family group's routing has (and its delay trees simulate): 200 and 209 in group
// A, 199 and 207 in group B, 200 and 208 in group C; every other role has the type of its
// ROLE_DATA.
int role_re_type(ELEMENT_ROLE role, DEV_FAMILY_ENUM family);

// The device data of the switch that drives every element, in the table that
// DEV_DEVICE_BUILDER::create_routing_switch_info made: the change of its wires' resistance with
// the junction temperature (linear and quadratic coefficients per degree around 25 C), so that a
// hot corner's wires are slower than a cold one's.
void add_switch_data(DEV_DEVICE_BUILDER& device);

// dx, dy of direction 0 .. 3 (east, west, north, south).
constexpr int DIR_DX[DIRECTIONS] = {1, -1, 0, 0};
constexpr int DIR_DY[DIRECTIONS] = {0, 0, 1, -1};

class DIE
{
public:
    DIE(int nx, int ny) : m_nx(nx), m_ny(ny) {}
    int nx() const { return m_nx; }
    int ny() const { return m_ny; }
    std::int64_t blocks() const { return static_cast<std::int64_t>(m_nx) * m_ny; }
    std::int64_t element_count() const { return blocks() * ELEMENTS_PER_BLOCK + SPINES; }
    bool in_grid(int x, int y) const { return x >= 0 && y >= 0 && x < m_nx && y < m_ny; }
    std::int64_t block_of(int x, int y) const { return static_cast<std::int64_t>(x) * m_ny + y; }
    unsigned gid(int x, int y, int slot) const
    {
        return static_cast<unsigned>(block_of(x, y) * ELEMENTS_PER_BLOCK + slot);
    }
    unsigned out_pin(int x, int y, int site) const { return gid(x, y, SLOT_OUT + site); }
    unsigned in_pin(int x, int y, int site, int pin) const { return gid(x, y, SLOT_IN + site * DATA_PINS + pin); }
    unsigned local_line(int x, int y, int line) const { return gid(x, y, SLOT_LOCAL + line); }
    // Wire `track` of one (length 1) or four (length 4) blocks starting at (x, y) in `direction`.
    unsigned wire(int x, int y, int direction, int length, int track) const
    {
        return gid(x, y, SLOT_WIRE + direction * WIRES_PER_DIRECTION + (length == 1 ? track : WIRES_1 + track));
    }
    unsigned clock_line(int x, int y, int spine) const { return gid(x, y, SLOT_CLOCK + spine); }
    unsigned spine(int index) const { return static_cast<unsigned>(blocks() * ELEMENTS_PER_BLOCK + index); }

    // The role, block and slot of a gid of the die; false for a gid past its elements.
    bool decode(unsigned gid, ELEMENT_ROLE* role, int* x, int* y, int* slot) const;
    // The element's wire resistance and capacitance (ohm, fF) and length (um).
    void rc_of(unsigned gid, double* r_ohm, double* c_ff, int* length_um) const;

    // The die as the routing and placement graph describes it.
    std::shared_ptr<const DYGR_DIE_DESCRIPTION> describe(std::string* error) const;

private:
    int m_nx;
    int m_ny;
};
}  // namespace design_gen
