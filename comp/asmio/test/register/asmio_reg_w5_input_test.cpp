/*
 * Checks the settings of the W5 input register path: clock inversion and enable, clock line
 * choice, read FIFO selections and the DQS input. Each case makes its atoms before build(),
 * because the device is built from them, then gives the I/O its usage mask and routes or drives
 * the clock inputs. Running one setting object over the atoms yields (io index, value) pairs in
 * write order, which are compared with the expected list, or ends in an expected fatal error.
 */
#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

// Usage numbers that io() sets as bits in the mask of an I/O.
constexpr int W5_IN_FF_USAGE = 5;
constexpr int W5_DDIO_IN_USAGE = 9;

// Drives input `port` of `to` from a line element of type 591 named `line`.
void w5_route_line(REG_COMPILE& f, CDB_ATOM_NODE* to, int port, const char* line)
{
    // route() returns one node per listed type, so index 0 is the sole element; it also adds the
    // input term and a driver when the port has none.
    CDB_RE_NODE* node = f.route(to, port, {591}, 0)[0];
    f.rb.set_blc_names(node, static_cast<DEV_ELEMENT_ENUM>(0), "", line, 0);
}

}  // namespace

// An input DDIO on both clock edges writes the inversion of port 7 and then that of port 552.
TEST(AsmioRegW5Input, ClockInversionTwiceWithNegativeClock)
{
    for (bool neg_clock : {false, true})
    {
        // A new fixture for each pass, since io() only adds usage bits and would keep those of the
        // pass before.
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN);
        f.build(51, 14);
        f.io(0, {W5_DDIO_IN_USAGE});
        NB::set_bool_setting(ddio, 237, neg_clock);
        w5_route_line(f, ddio, 7, "CLKIN0");
        w5_route_line(f, ddio, 552, "CLKIN0");
        // Only port 552 is inverted, so the two writes differ and their order shows: 0 from port
        // 7, then 1 from port 552. This follows the routing, which creates the term if it is
        // absent.
        NB::set_inverted(ddio->get_input_term_by_type(reg_in(552)), true);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(2560);
        ASMIO_MIO_W5_CLK_INVERT setting(&group);
        const REG_WRITES expected = neg_clock ? REG_WRITES{{0, 0}, {0, 1}} : REG_WRITES{{0, 0}};
        EXPECT_EQ(f.run(setting, {ddio}), expected) << neg_clock;

        ASMIO_MIO_W5_INPUT_REGISTER_CLKIN0_ENABLE enable(&group);
        // The enable is 1 for each clock written, whatever its inversion, so the negative clock
        // only adds a second write to the same I/O.
        const REG_WRITES enabled = neg_clock ? REG_WRITES{{0, 1}, {0, 1}} : REG_WRITES{{0, 1}};
        EXPECT_EQ(f.run(enable, {ddio}), enabled) << neg_clock;
    }
}

// The clock line of the input register: one named line gives its value, an undriven clock
// CLKIN0; a register under type 2563 writes nothing; contradicting lines stop the run.
TEST(AsmioRegW5Input, ClockSelect)
{
    struct CASE
    {
        int type;
        std::vector<const char*> lines;  // empty: clock undriven
        REG_WRITES expected;
        // Text expected in the fatal error, or null when the run must finish and its writes are
        // compared.
        const char* fatal;
    };
    // An unknown line name and two contradicting names end in the same error; type 2565 fails with
    // the class name instead, although its line name is a valid one.
    const CASE cases[] = {
        {2564, {}, {{0, 0}}, nullptr},
        {2564, {"DQSCLK"}, {{0, 1}}, nullptr},
        {2564, {"NDQSCLK"}, {{0, 2}}, nullptr},
        {2564, {"CLKIN0"}, {{0, 0}}, nullptr},
        {2563, {"DQSCLK"}, {}, nullptr},
        {2564, {"LOCALCLK"}, {}, "ndqs^dqs^clk0"},
        {2564, {"DQSCLK", "CLKIN0"}, {}, "ndqs^dqs^clk0"},
        {2565, {"DQSCLK"}, {}, "ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
        f.build(51, 14);
        f.io(0, {W5_IN_FF_USAGE});
        // With no lines route() is not called, so port 7 stays without a driver.
        if (!c.lines.empty())
        {
            // Two names need two elements in series on the one path to port 7; nodes come back
            // farthest first, so the first name goes to the element farthest from the register.
            std::vector<CDB_RE_NODE*> nodes =
                c.lines.size() == 1 ? f.route(reg, 7, {591}, 0) : f.route(reg, 7, {591, 591}, 0);
            for (std::size_t i = 0; i < c.lines.size(); ++i)
                f.rb.set_blc_names(nodes[i], static_cast<DEV_ELEMENT_ENUM>(0), "", c.lines[i], 0);
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
        ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT setting(&group);
        if (c.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {reg}), c.fatal, "ASMIO");
            continue;
        }
        EXPECT_EQ(f.run(setting, {reg}), c.expected) << c.type << " " << c.lines.size();
    }
}

// The read FIFO's read clock enable follows its read clock; its data-in selection reports an
// input phase alignment without writing.
TEST(AsmioRegW5Input, ReadFifo)
{
    for (bool clocked : {false, true})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* fifo = f.atom(CDB_ATOM_KIND_READ_FIFO, EL_FF);
        f.build(51, 14);
        // The mask holds both the FIFO and the register usage; the FIFO selection needs the
        // second, as the case after the loop shows.
        f.io(0, {static_cast<int>(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_READ_FIFO), W5_IN_FF_USAGE});
        if (clocked)
            f.drive(fifo, 3206);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN setting(&group);
        EXPECT_EQ(f.run(setting, {fifo}), (REG_WRITES{{0, clocked ? 1 : 0}}));
        // The selection writes 1 whether or not port 3206 is driven, unlike the clock enable
        // before it.
        ASMIO_MIO_W5_INPUT_REGISTER_FIFO_SELECT select(&group);
        EXPECT_EQ(f.run(select, {fifo}), (REG_WRITES{{0, 1}}));
    }
    REG_COMPILE f;
    CDB_ATOM_NODE* fifo = f.atom(CDB_ATOM_KIND_READ_FIFO, EL_FF);
    f.build(51, 14);
    // With the FIFO usage alone there is neither a DDIO nor a register to select for, and the run
    // stops.
    f.io(0, {static_cast<int>(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_READ_FIFO)});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_W5_INPUT_REGISTER_FIFO_SELECT select(&group);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(select, {fifo}), "ddio^ff", "ASMIO");
    // A second I/O is used because index 0 keeps its FIFO bit; the run below therefore places the
    // atom at index 1.
    f.io(1, {static_cast<int>(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_INPUT_PHASE_ALIGN_HI)});
    ASMIO_MIO_W5_INPUT_REGISTER_FIFO_DATAIN_SELECT datain(&group);
    EXPECT_EQ(f.run(datain, {fifo}, 1), REG_WRITES{});
    // The error is not fatal, so the run returns and the text is read from the captured messages;
    // back() needs a list that is not empty.
    ASSERT_FALSE(REG_COMPILE::reports().empty());
    EXPECT_EQ(REG_COMPILE::reports().back(), "Input phase alignment to fifo connections are not supported");
}

// A register at a DDIO-input location takes the DQS tree by the routing type of its clock.
TEST(AsmioRegW5Input, DqsInputByRoutingType)
{
    struct CASE
    {
        int type;
        int expected;  // -1: fatal
    };
    // Types 314 and 313 select the DQS tree (1), 1788 and 191 do not (0), and 810 is refused with
    // a fatal error.
    const CASE cases[] = {{314, 1}, {313, 1}, {1788, 0}, {191, 0}, {810, -1}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
        f.build(51, 14);
        f.io(0, {W5_IN_FF_USAGE});
        // A single element of the tested type drives the clock port directly, so its type alone
        // decides the value.
        f.route(reg, 7, {c.type}, 0);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_SELECT_DQS_INPUT setting(&group);
        if (c.expected == -1)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {reg}), "Illegal RE type", "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {reg}), (REG_WRITES{{0, c.expected}})) << c.type;
    }
}
