#include "design_gen_die.h"

#include "design_gen_family.h"
#include "dev_device_builder.h"
#include "dygr_die_builder.h"

#include <algorithm>

namespace design_gen
{
namespace
{
// Element kinds and routing-element types of the roles; resistance and capacitance per um as a
// 28 nm-class fabric has them.
const ROLE_DATA ROLES[ROLE_COUNT] = {
    {DEV_ELEMENT_ENUM(7), 231, 0.50, 0.15, 10},    // output pin: the driver that starts a net
    {DEV_ELEMENT_ENUM(540), 124, 0.40, 0.20, 8},   // input pin: logic-element input mux
    {DEV_ELEMENT_ENUM(43), 12, 0.25, 0.18, 60},    // local line
    {DEV_ELEMENT_ENUM(4), 194, 0.08, 0.20, BLOCK_PITCH_UM},
    {DEV_ELEMENT_ENUM(5), 203, 0.08, 0.20, BLOCK_PITCH_UM},
    {DEV_ELEMENT_ENUM(9), 200, 0.05, 0.22, 4 * BLOCK_PITCH_UM},
    {DEV_ELEMENT_ENUM(10), 209, 0.05, 0.22, 4 * BLOCK_PITCH_UM},
    {DEV_ELEMENT_ENUM(282), 191, 0.10, 0.20, 2 * BLOCK_PITCH_UM},  // clock line of a block
    {DEV_ELEMENT_ENUM(617), 225, 0.02, 0.25, 0},   // global clock spine
};

constexpr int DRIVER_SWITCH = 100;

ELEMENT_ROLE role_of_slot(int slot)
{
    if (slot < SLOT_IN)
        return ROLE_OUT;
    if (slot < SLOT_LOCAL)
        return ROLE_IN;
    if (slot < SLOT_WIRE)
        return ROLE_LOCAL;
    if (slot < SLOT_CLOCK)
    {
        const int w = slot - SLOT_WIRE;
        const bool horizontal = w / WIRES_PER_DIRECTION < 2;
        const bool long_wire = w % WIRES_PER_DIRECTION >= WIRES_1;
        return long_wire ? (horizontal ? ROLE_WIRE_H4 : ROLE_WIRE_V4) : (horizontal ? ROLE_WIRE_H1 : ROLE_WIRE_V1);
    }
    return ROLE_CLOCK;
}

// The fan-out records of an element of `length` um with `count` fan-outs, spread along it.
std::vector<DYGR_ROUTE_TIMING_FANOUT> fanout_timing(int length, std::size_t count)
{
    std::vector<DYGR_ROUTE_TIMING_FANOUT> records(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        records[i].m_driver_type = DRIVER_SWITCH;
        records[i].m_load_idriver = static_cast<int>(i % 8);
        records[i].m_load_position = static_cast<int>(static_cast<std::int64_t>(length) * static_cast<std::int64_t>(i + 1) /
                                                      static_cast<std::int64_t>(count + 1));
    }
    return records;
}
}  // namespace

void add_switch_data(DEV_DEVICE_BUILDER& device)
{
    constexpr auto R_LINEAR = static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(3);
    constexpr auto R_QUADRATIC = static_cast<DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM>(4);
    const auto driver = static_cast<DEV_ROUTING_SWITCH_ENUM>(DRIVER_SWITCH);
    device.set_routing_switch_string(driver, R_LINEAR, "0.0039");
    device.set_routing_switch_string(driver, R_QUADRATIC, "0");
}

const ROLE_DATA& role_data(ELEMENT_ROLE role)
{
    return ROLES[role];
}

int role_re_type(ELEMENT_ROLE role, DEV_FAMILY_ENUM family)
{
    const int group = design_gen_group_of(family);
    if (role == ROLE_WIRE_H4 && group == 1)
        return 199;
    if (role == ROLE_WIRE_V4 && group == 1)
        return 207;
    if (role == ROLE_WIRE_V4 && group == 2)
        return 208;
    return ROLES[role].re_type;
}

bool DIE::decode(unsigned gid, ELEMENT_ROLE* role, int* x, int* y, int* slot) const
{
    const std::int64_t g = gid;
    if (g >= element_count())
        return false;
    if (g >= blocks() * ELEMENTS_PER_BLOCK)
    {
        *role = ROLE_SPINE;
        *x = *y = -1;
        *slot = static_cast<int>(g - blocks() * ELEMENTS_PER_BLOCK);
        return true;
    }
    const std::int64_t block = g / ELEMENTS_PER_BLOCK;
    *slot = static_cast<int>(g % ELEMENTS_PER_BLOCK);
    *x = static_cast<int>(block / m_ny);
    *y = static_cast<int>(block % m_ny);
    *role = role_of_slot(*slot);
    return true;
}

void DIE::rc_of(unsigned gid, double* r_ohm, double* c_ff, int* length_um) const
{
    ELEMENT_ROLE role = ROLE_OUT;
    int x = 0, y = 0, slot = 0;
    if (!decode(gid, &role, &x, &y, &slot))
    {
        *r_ohm = *c_ff = 0;
        *length_um = 0;
        return;
    }
    const ROLE_DATA& data = ROLES[role];
    const int length = role == ROLE_SPINE ? (m_nx + m_ny) * BLOCK_PITCH_UM : data.length_um;
    *length_um = length;
    *r_ohm = data.r_per_um * length;
    *c_ff = data.c_per_um * length;
}

std::shared_ptr<const DYGR_DIE_DESCRIPTION> DIE::describe(std::string* error) const
{
    DYGR_DIE_BUILDER builder;
    builder.reserve_elements(static_cast<std::size_t>(element_count()));
    // Shapes are shared by the elements whose fan-outs lie alike.  Input pins, local lines and
    // clock lines are alike in every block; an output pin's fan-outs depend on which wires can
    // start in its block, a wire's on which can start in the block where it ends (or none: it
    // ends off the grid).  Which wires can start depends, in each direction, on whether zero, one
    // to three, or four and more blocks lie that way: 81 classes and one for off the grid.
    // Output pins of the bottom row, which reach the spines, have shapes of their own block.
    constexpr int CLASSES = 3 * 3 * 3 * 3 + 1;
    auto room = [](int blocks) { return blocks == 0 ? 0 : blocks < 4 ? 1 : 2; };
    auto class_of = [this, room](int x, int y) {
        if (!in_grid(x, y))
            return CLASSES - 1;
        return ((room(x) * 3 + room(m_nx - 1 - x)) * 3 + room(y)) * 3 + room(m_ny - 1 - y);
    };
    std::vector<int> shapes(static_cast<std::size_t>(CLASSES) * ELEMENTS_PER_BLOCK, -1);
    std::vector<int> normal;
    auto make_shape = [&](int x, int y, int slot) {
        const ELEMENT_ROLE role = role_of_slot(slot);
        const unsigned self = gid(x, y, slot);
        normal.clear();
        auto add = [&normal, self](unsigned target) {
            normal.push_back(static_cast<int>(static_cast<std::int64_t>(target) - static_cast<std::int64_t>(self)));
        };
        auto add_block_starts = [&](int bx, int by) {
            for (int l = 0; l < LOCAL_LINES; ++l)
                add(local_line(bx, by, l));
            for (int d = 0; d < DIRECTIONS; ++d)
                for (int length : {1, 4})
                    if (in_grid(bx + DIR_DX[d] * length, by + DIR_DY[d] * length))
                        for (int t = 0; t < (length == 1 ? WIRES_1 : WIRES_4); ++t)
                            add(wire(bx, by, d, length, t));
        };
        switch (role)
        {
        case ROLE_OUT:
            add_block_starts(x, y);
            if (y == 0)
                for (int s = 0; s < SPINES; ++s)
                    add(spine(s));
            break;
        case ROLE_LOCAL:
            for (int site = 0; site < SITES; ++site)
                for (int pin = 0; pin < DATA_PINS; ++pin)
                    add(in_pin(x, y, site, pin));
            break;
        case ROLE_WIRE_H1:
        case ROLE_WIRE_V1:
        case ROLE_WIRE_H4:
        case ROLE_WIRE_V4:
        {
            const int w = slot - SLOT_WIRE;
            const int d = w / WIRES_PER_DIRECTION;
            const int length = w % WIRES_PER_DIRECTION >= WIRES_1 ? 4 : 1;
            const int ex = x + DIR_DX[d] * length;
            const int ey = y + DIR_DY[d] * length;
            if (in_grid(ex, ey))
                add_block_starts(ex, ey);
            break;
        }
        case ROLE_CLOCK:
            for (int site = 0; site < SITES; ++site)
                add(in_pin(x, y, site, CLOCK_PIN));
            // The clock line of a row's first block drives those of the row's other blocks.
            if (x == 0)
                for (int other = 1; other < m_nx; ++other)
                    add(clock_line(other, y, slot - SLOT_CLOCK));
            break;
        default:
            break;
        }
        const ROLE_DATA& data = ROLES[role];
        const int shape = builder.add_shape(data.element, slot, slot, normal);
        builder.set_shape_timing(shape, data.r_per_um, data.c_per_um, data.length_um,
                                 fanout_timing(data.length_um, normal.size()));
        return shape;
    };
    for (int x = 0; x < m_nx; ++x)
        for (int y = 0; y < m_ny; ++y)
        {
            const int own = class_of(x, y);
            for (int slot = 0; slot < ELEMENTS_PER_BLOCK; ++slot)
            {
                // Clock lines: those of a row's first block (class 1) and the others (class 0).
                int cls = slot < SLOT_IN ? own : slot >= SLOT_CLOCK && x == 0 ? 1 : 0;
                if (slot >= SLOT_WIRE && slot < SLOT_CLOCK)
                {
                    const int w = slot - SLOT_WIRE;
                    const int d = w / WIRES_PER_DIRECTION;
                    const int length = w % WIRES_PER_DIRECTION >= WIRES_1 ? 4 : 1;
                    cls = class_of(x + DIR_DX[d] * length, y + DIR_DY[d] * length);
                }
                int shape = -1;
                if (y == 0 && slot < SLOT_IN)
                    shape = make_shape(x, y, slot);
                else
                {
                    int& cached = shapes[static_cast<std::size_t>(cls) * ELEMENTS_PER_BLOCK + static_cast<std::size_t>(slot)];
                    if (cached < 0)
                        cached = make_shape(x, y, slot);
                    shape = cached;
                }
                builder.add_shaped_element(shape, x, y);
            }
        }
    // The spines: each reaches its clock line in the first block of every row (which reaches
    // the row's others), so that no element drives more than a row's or a column's loads.
    const int spine_length = (m_nx + m_ny) * BLOCK_PITCH_UM;
    for (int s = 0; s < SPINES; ++s)
    {
        const unsigned self = spine(s);
        normal.clear();
        for (int y = 0; y < m_ny; ++y)
            normal.push_back(static_cast<int>(static_cast<std::int64_t>(clock_line(0, y, s)) -
                                              static_cast<std::int64_t>(self)));
        const ROLE_DATA& data = ROLES[ROLE_SPINE];
        const int shape = builder.add_shape(data.element, 0, s, normal);
        builder.set_shape_timing(shape, data.r_per_um, data.c_per_um, spine_length,
                                 fanout_timing(spine_length, normal.size()));
        builder.add_shaped_element(shape, 0, 0);
    }
    // The placement grid: one block per grid position, each site a location.
    builder.set_grid(m_nx, m_ny);
    for (int x = 0; x < m_nx; ++x)
        for (int y = 0; y < m_ny; ++y)
            for (int site = 0; site < SITES; ++site)
                builder.add_location(x, y, site);
    return builder.build(error);
}
}  // namespace design_gen
