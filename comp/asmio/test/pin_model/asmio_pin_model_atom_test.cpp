/*
 * Feeds single atoms to the pin model's atom phase and checks which pins it marks as used, which
 * I/O masks and pad pointers it fills, and which wirings it rejects as fatal. ATOM_PHASE holds the
 * netlist, the model and the setting streams: a test creates and wires its atoms, calls build,
 * sets a position index in the statics of ASM_MODEL and then calls process. The position comes
 * from those statics and not from the atom, so the same atom can be tried at several places. A
 * process call without an expectation around it is a check too, as the atom must pass without a
 * fatal error.
 */
#include "asmio_pin_model_test_compile.h"

#include <gtest/gtest.h>

namespace
{

// Passed to the checks that also verify the file an error is raised in; errors expected through
// the plain macro leave the file open.
constexpr const char* ATOM_TEST_SOURCE = "comp/asmio/pin_model/asmio_pin_model_atom.cpp";

// A model of base family 14 with the pin positions the atom-phase tests use, every pin bonded
// (UNUSED): block 5 (hio) 0..2, block 6 (vio) 0..1, block 132 (hsio, gpio) 0..1, block 60
// (clk, miio) 0; and the pad at block 5 index 2 left unbonded.
class ATOM_PHASE
{
public:
    ATOM_PHASE()
    {
        c.gid_map(5, {9000, 9001, 9002});
        c.gid_map(6, {9100, 9101});
        c.gid_map(132, {9200, 9201});
        c.gid_map(60, {9300});
        int pad = 0;
        // Pads are numbered 0 to 6 in this order. Location 9002 is left out on purpose: it has an
        // index in block 5 but no pad, which makes it the unbonded position.
        for (std::uint32_t location : {9000u, 9001u, 9100u, 9101u, 9200u, 9201u, 9300u})
            c.pad(pad++, location, true);
    }
    // The model pointer is null until this runs, so process, mask and direct access to the model's
    // caches must come later.
    void build(int base_family = 14)
    {
        model = c.build(base_family);
    }
    void process(CDB_ATOM_NODE* atom) { model->process_atom(atom, streams); }
    // Returns a copy of the mask. Asking for an I/O that has received no atom is a fatal error, so
    // use exists_io_mask where absence is a valid answer.
    PIN_MODEL::ASMIO_IO_USAGE_MASK mask(int block_type, int io_index) const
    {
        PIN_MODEL::ASMIO_IO_USAGE_MASK m;
        model->get_io_mask(::block(block_type), io_index, m);
        return m;
    }
    // The flags set in a mask, ascending.
    static std::vector<int> flags(const PIN_MODEL::ASMIO_IO_USAGE_MASK& m)
    {
        std::vector<int> set;
        // Walks flag numbers 0 to 94, so expected vectors must list their flags in ascending
        // order, and a flag numbered 95 or higher would go unseen.
        for (int f = 0; f < 95; ++f)
            if (m.is_set(static_cast<USAGE>(f)))
                set.push_back(f);
        return set;
    }
    CDB_ATOM_NODE* pad_atom() { return c.atom(CDB_ATOM_KIND_IO_PAD, DEV_ELEMENT_IO_PAD, DEV_PHYS_IMPL_DEFAULT); }
    CDB_ATOM_NODE* obuf_atom()
    {
        return c.atom(CDB_ATOM_KIND_IO_OBUF, DEV_ELEMENT_IO_OUTPUT_BUFFER, DEV_PHYS_IMPL_DEFAULT);
    }
    CDB_ATOM_NODE* out_ff_atom()
    {
        return c.atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OUT, DEV_PHYS_IMPL_DEFAULT, "", DEV_PHYS_IMPL_IO_OUT_FF);
    }

    COMPILE c;
    std::unique_ptr<TEST_PIN_MODEL> model;
    ASMDB_SETTING_STREAMS streams;
};

}  // namespace

// Atoms processed at one position add their flags to a common mask. The register and the buffer
// are enough to mark the pin as used, but the pad pointer appears only once the pad atom itself
// has been processed.
TEST(AsmioAtomPhase, AtomsOfOneIoShareItsMaskAndPin)
{
    ATOM_PHASE p;
    CDB_ATOM_NODE* reg = p.out_ff_atom();
    CDB_ATOM_NODE* obuf = p.obuf_atom();
    CDB_ATOM_NODE* pad = p.pad_atom();
    CDB_ATOM_NODE* second_pad = p.pad_atom();
    p.build();
    EXPECT_FALSE(p.model->exists_io_mask(block(5), 1));
    ASM_MODEL::s_hio_index = 1;
    p.process(reg);
    p.process(obuf);
    EXPECT_EQ(p.model->pin_state(5, 1), PIN_MODEL::USED);
    EXPECT_EQ(ATOM_PHASE::flags(p.mask(5, 1)), (std::vector<int>{PIN_MODEL::ASMIO_OBUF, PIN_MODEL::ASMIO_OUT_FF}));
    EXPECT_FALSE(p.model->exists_io_pad_pointer(block(5), 1));

    p.process(pad);
    EXPECT_TRUE(p.model->exists_io_pad_pointer(block(5), 1));
    EXPECT_EQ(p.model->get_io_pad_pointer(block(5), 1), pad);
    // A second pad is fatal and leaves the I/O as it was.
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(second_pad), "pad_iter == pad_vec->end()", "ASMIO", ATOM_TEST_SOURCE);
    EXPECT_EQ(p.model->get_io_pad_pointer(block(5), 1), pad);
    // Three flags: the buffer, the register and the one added by the first pad. The rejected
    // second pad added none.
    EXPECT_EQ(ATOM_PHASE::flags(p.mask(5, 1)).size(), 3u);

    // Other I/Os stay empty; their masks and pads are not there to be read.
    EXPECT_EQ(p.model->pin_state(5, 0), PIN_MODEL::UNUSED);
    // The two messages come from different levels of the lookup: block 5 has a table but no entry
    // for index 0, whereas block 7 has no table at all.
    EXPECT_FATAL_INTERNAL_ERROR(p.mask(5, 0), "map_iter != map->end()", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(p.mask(7, 0), "iter != this->m_index_to_atom.end()", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(p.model->get_io_pad_pointer(block(5), 0), "cache_iter != cache->end()", "ASMIO");
}

// One position index selects both the pin list to mark and the set of block types that receive a
// mask, and the two need not overlap. An hsio atom gets masks under 29 block types, block 132
// among them; an miio atom marks the pin in block 60 but gets no mask there.
TEST(AsmioAtomPhase, PositionsChooseThePinListAndTheMasks)
{
    ATOM_PHASE p;
    CDB_ATOM_NODE* hsio = p.obuf_atom();
    CDB_ATOM_NODE* miio = p.obuf_atom();
    CDB_ATOM_NODE* first_index_wins = p.obuf_atom();
    p.build();

    ASM_MODEL::s_hsio_index = 1;
    p.process(hsio);
    EXPECT_EQ(p.model->pin_state(132, 1), PIN_MODEL::USED);
    const int hsio_blocks[] = {132, 139, 142, 146, 189, 190, 141, 143, 200, 208, 188, 185, 184, 196, 197,
                               198, 199, 149, 194, 205, 180, 181, 177, 176, 163, 167, 170, 171, 55};
    // Totals the masks over the whole table, so that an extra block type would be noticed; the
    // loop further down only proves that the listed ones are present.
    std::size_t masks = 0;
    for (const auto& [block_type, table] : p.model->m_index_to_atom)
        masks += table.size();
    EXPECT_EQ(masks, std::size(hsio_blocks));
    for (int block_type : hsio_blocks)
    {
        SCOPED_TRACE(block_type);
        EXPECT_EQ(ATOM_PHASE::flags(p.mask(block_type, 1)), std::vector<int>{PIN_MODEL::ASMIO_OBUF});
    }

    // A value of -1 means that no position of this kind is current. Without the reset two indices
    // would compete for the next atom.
    ASM_MODEL::s_hsio_index = -1;
    ASM_MODEL::s_miio_index = 0;
    p.process(miio);
    EXPECT_EQ(p.model->pin_state(60, 0), PIN_MODEL::USED);
    EXPECT_FALSE(p.model->exists_io_mask(block(60), 0));
    for (int block_type : {138, 144, 140, 182, 186, 192, 203, 178, 166})
        EXPECT_TRUE(p.model->exists_io_mask(block(block_type), 0)) << block_type;

    // The hio index comes before every other.
    ASM_MODEL::s_hio_index = 0;
    // The miio index is still 0 at this point, so three indices are current at once. The atom
    // lands on pin 0 of block 5, and the gpio pin in block 132 stays unused.
    ASM_MODEL::s_gpio_index = 0;
    p.process(first_index_wins);
    EXPECT_EQ(p.model->pin_state(5, 0), PIN_MODEL::USED);
    EXPECT_EQ(p.model->pin_state(132, 0), PIN_MODEL::UNUSED);
}

// Four ways to be refused. The first three fail at different steps of finding the pin: the pin
// exists but is unbonded, the list has no such index, or the block has no list. In the fourth the
// pin is fine but the atom has no known usage.
TEST(AsmioAtomPhase, PinsThatTakeNoAtom)
{
    ATOM_PHASE p;
    CDB_ATOM_NODE* obuf = p.obuf_atom();
    CDB_ATOM_NODE* unclassified = p.c.atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T8);
    p.build();

    ASM_MODEL::s_hio_index = 2;  // unbonded
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(obuf), "(pin_type == UNUSED) || (pin_type == USED)", "ASMIO", ATOM_TEST_SOURCE);
    // Each index is put back to -1 before the next case, because a fatal error does not reset it
    // and the next lookup would otherwise see two positions.
    ASM_MODEL::s_hio_index = -1;
    ASM_MODEL::s_hsio_index = 5;  // no such position
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(obuf), "elem_iter != pin_list->end()", "ASMIO", ATOM_TEST_SOURCE);
    ASM_MODEL::s_hsio_index = -1;
    ASM_MODEL::s_clka_index = 0;  // no pin list
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(obuf), "block_iter != this->m_pin_type_list.end()", "ASMIO", ATOM_TEST_SOURCE);
    ASM_MODEL::s_clka_index = -1;

    // An atom the classification cannot place names itself and leaves its I/O untouched.
    ASM_MODEL::s_vio_index = 1;
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(unclassified),
                                   "IO atom type CDB_ATOM_TYPE(898), dev type DELAY_CHAIN, phys impl T8 not yet supported",
                                   "ASMIO", ATOM_TEST_SOURCE);
    EXPECT_EQ(p.model->pin_state(6, 1), PIN_MODEL::UNUSED);
    EXPECT_FALSE(p.model->exists_io_mask(block(6), 1));
}

// A DQS index is translated into an I/O of some block through the conversion cache, and the mask
// is then kept for that I/O.
TEST(AsmioAtomPhase, DqsPositionConvertsToTheGroupsIo)
{
    ATOM_PHASE p;
    CDB_ATOM_NODE* obuf = p.obuf_atom();
    p.build();
    // The cache is keyed by source block 52, target block and DQS index, and holds the I/O index
    // or -1 for none. For DQS index 0, block 5 offers nothing, so block 6 with I/O 1 is taken, and
    // the valid entry for block 132 is no longer used.
    p.model->m_conversion_map_cache[52][5][0] = -1;
    p.model->m_conversion_map_cache[52][6][0] = 1;
    p.model->m_conversion_map_cache[52][132][0] = 0;

    ASM_MODEL::s_dqs_index = 0;
    p.process(obuf);
    EXPECT_TRUE(p.model->exists_io_mask(block(6), 1));
    EXPECT_FALSE(p.model->exists_io_mask(block(132), 0));
    EXPECT_EQ(p.model->pin_state(6, 1), PIN_MODEL::UNUSED);  // a DQS position marks no pin

    // No entry was planted for DQS index 3 and the conversion finds no I/O, which is fatal.
    ASM_MODEL::s_dqs_index = 3;
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(obuf), "io_index != -1", "ASMIO", ATOM_TEST_SOURCE);
}

TEST(AsmioAtomPhase, PinTypeQueries)
{
    ATOM_PHASE p;
    p.build();
    // The map starts with stale entries on purpose. Afterwards key 7 is gone and key 0 has its
    // real type, which proves that the query replaces the contents and does not merge into them.
    std::map<std::uint32_t, PIN_MODEL::IO_PIN_TYPE> pins{{7, PIN_MODEL::VREF}, {0, PIN_MODEL::USED}};
    p.model->get_pin_types(block(5), pins);
    EXPECT_EQ(pins, (std::map<std::uint32_t, PIN_MODEL::IO_PIN_TYPE>{
                        {0, PIN_MODEL::UNUSED}, {1, PIN_MODEL::UNUSED}, {2, PIN_MODEL::UNBONDED}}));
    // Block 6 has two mapped locations, 9100 and 9101. Block 0 is refused outright as an illegal
    // call, while block 7 below fails because it has no pin list.
    EXPECT_EQ(p.model->get_pin_type_list_size(block(6)), 2u);
    EXPECT_FATAL_INTERNAL_ERROR(p.model->get_pin_type_list_size(block(0)), "Illegal function call", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(p.model->get_pin_types(block(7), pins), "iter != this->m_pin_type_list.end()",
                                "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(p.model->put_atom_in_mask(block(0), 0, nullptr), "Illegal function call", "ASMIO");
}

namespace
{

constexpr auto atom_port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto atom_port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

}  // namespace

// Covers the wiring rules of DDIO output atoms. In the default implementation the clock port must
// be open and ports 581, 582 and 583 must share one signal; the half-rate variants accept a reset
// or clock enable only when it is tied to the harmless level. No position index is set in this
// test, as only the checks matter.
TEST(AsmioAtomPhase, DdioOutputChecks)
{
    ATOM_PHASE p;
    CDB_ATOM_NODE* source = p.c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* other = p.c.atom(CDB_ATOM_KIND_LCELL_COMB, DEV_ELEMENT_FF, DEV_PHYS_IMPL_DEFAULT);
    auto ddio = [&](int phys_impl) {
        return p.c.atom(CDB_ATOM_KIND_DDIO_OUT, DEV_ELEMENT_DDIO_OUT, phys_impl);
    };
    CDB_ATOM_NODE* clocked = ddio(DEV_PHYS_IMPL_DEFAULT);
    CDB_TEST_NETLIST_BUILDER::connect(source, atom_port_out(1), clocked, atom_port_in(7));
    CDB_ATOM_NODE* same_clocks = ddio(DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* two_clocks = ddio(DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* missing_muxsel = ddio(DEV_PHYS_IMPL_DEFAULT);
    for (CDB_ATOM_NODE* a : {same_clocks, two_clocks, missing_muxsel})
    {
        CDB_TEST_NETLIST_BUILDER::connect(source, atom_port_out(1), a, atom_port_in(581));
        // Gives two_clocks a different driver on port 582 alone, so its three ports are connected
        // but not equal. Leaving out port 583 below makes missing_muxsel fail one check earlier,
        // on connectivity.
        CDB_TEST_NETLIST_BUILDER::connect(a == two_clocks ? other : source, atom_port_out(1), a, atom_port_in(582));
        if (a != missing_muxsel)
            CDB_TEST_NETLIST_BUILDER::connect(source, atom_port_out(1), a, atom_port_in(583));
    }
    // Half-rate outputs: a reset tied to its inactive level passes, a driven one does not.
    CDB_ATOM_NODE* inactive_reset = ddio(DEV_PHYS_IMPL_HALF_RATE_OUTPUT_LO);
    CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(inactive_reset, atom_port_in(74)), false);
    // Port 74 tied to false keeps the reset inactive and port 8 tied to true keeps the clock
    // enabled, so both tie-off conditions hold. The atom disabled_clock ties port 8 to false and
    // breaks the second one.
    CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(inactive_reset, atom_port_in(8)), true);
    CDB_ATOM_NODE* driven_reset = ddio(DEV_PHYS_IMPL_HALF_RATE);
    CDB_TEST_NETLIST_BUILDER::connect(source, atom_port_out(1), driven_reset, atom_port_in(74));
    CDB_ATOM_NODE* disabled_clock = ddio(DEV_PHYS_IMPL_HALF_RATE_OE);
    CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(disabled_clock, atom_port_in(8)), false);
    p.build();

    EXPECT_TRUE(p.model->forbids_ddio_out_clock());
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(clocked), "did not expect to see connected DB_CLOCK for DDIO_OUT atom",
                                   "ASMIO", ATOM_TEST_SOURCE);
    p.process(same_clocks);
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(two_clocks),
                                   "(clkhi_sig.is_equal_to(clklo_sig)) && (clkhi_sig.is_equal_to(muxsel_sig))",
                                   "ASMIO", ATOM_TEST_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(missing_muxsel),
                                   "::cdb_is_connected(clkhi_iterm) && ::cdb_is_connected(clklo_iterm) && "
                                   "::cdb_is_connected(muxsel_iterm)",
                                   "ASMIO", ATOM_TEST_SOURCE);
    p.process(inactive_reset);
    EXPECT_FATAL_INTERNAL_ERROR_IN(
        p.process(driven_reset),
        "!cdb_is_connected(spreset_iterm) || (spreset_iterm->is_vcc_or_gnd() && (spreset_iterm->is_gnd() == "
        "atom->is_active_high(DB_SRESET)))",
        "ASMIO", ATOM_TEST_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(
        p.process(disabled_clock),
        "!cdb_is_connected(ce_iterm) || (ce_iterm->is_vcc_or_gnd() && (ce_iterm->is_vcc() == "
        "atom->is_active_high(DB_CLOCK_ENABLE)))",
        "ASMIO", ATOM_TEST_SOURCE);

    // Base families 8 and 51 let a DDIO output have its clock.
    p.model->m_forbid_ddio_out_clock = false;
    p.process(clocked);
}

// The input checks apply only while setting 252, the bypass, is on: port 565 must then not be
// inverted and port 566 must be driven by a DQS configuration atom.
TEST(AsmioAtomPhase, HalfRateInputChecks)
{
    ATOM_PHASE p;
    CDB_ATOM_NODE* dqs_config = p.c.atom(CDB_ATOM_KIND_DQS_CONFIG, DEV_ELEMENT_DQS_CONFIG, DEV_PHYS_IMPL_DEFAULT);
    CDB_ATOM_NODE* ibuf = p.c.atom(CDB_ATOM_KIND_IO_IBUF, DEV_ELEMENT_IO_INPUT_BUFFER, DEV_PHYS_IMPL_DEFAULT);
    auto half_rate = [&](bool bypass, bool inverted_direct_in, bool bypass_from_ibuf) {
        CDB_ATOM_NODE* a = p.c.atom(CDB_ATOM_KIND_HALF_RATE_INPUT, DEV_ELEMENT_HALF_RATE_INPUT, DEV_PHYS_IMPL_DEFAULT);
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(a, 252, bypass);
        CDB_TEST_NETLIST_BUILDER::connect(bypass_from_ibuf ? ibuf : dqs_config, atom_port_out(535), a, atom_port_in(566));
        CDB_TEST_NETLIST_BUILDER::connect(ibuf, atom_port_out(114), a, atom_port_in(565));
        // The inversion belongs to the input terminal, which is fetched here after the connect
        // call that uses it.
        CDB_TEST_NETLIST_BUILDER::set_inverted(a->get_input_term_by_type(atom_port_in(565)), inverted_direct_in);
        return a;
    };
    CDB_ATOM_NODE* good = half_rate(true, false, false);
    // Breaks both rules at once, with an inverted port 565 and an input buffer driving port 566,
    // yet must pass because the bypass is off.
    CDB_ATOM_NODE* not_bypassed = half_rate(false, true, true);
    CDB_ATOM_NODE* inverted = half_rate(true, true, false);
    CDB_ATOM_NODE* wrong_source = half_rate(true, false, true);
    // Setting 252 is never written on this atom, and a missing value is fatal instead of being
    // read as off.
    CDB_ATOM_NODE* no_setting = p.c.atom(CDB_ATOM_KIND_HALF_RATE_INPUT, DEV_ELEMENT_HALF_RATE_INPUT, 1);
    p.build();

    p.process(good);
    p.process(not_bypassed);
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(inverted), "!direct_in_iterm->is_inverted()", "ASMIO", ATOM_TEST_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(wrong_source), "(dqs_config_oterm->get_my_node())->is_dqs_config()",
                                   "ASMIO", ATOM_TEST_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(no_setting), "Illegal dataout bypass value", "ASMIO", ATOM_TEST_SOURCE);
}

// The rules for configuration atoms depend on the family: the same enhanced atom passes for 54, is
// refused for 55 and is an unsupported family for 45. The atom without the setting passes for 8
// but is fatal for 55.
TEST(AsmioAtomPhase, ConfigurationAtomChecks)
{
    ATOM_PHASE p;
    auto config = [&](CDB_ATOM_KIND kind, int enhanced) {
        CDB_ATOM_NODE* a = p.c.atom(kind, kind == CDB_ATOM_KIND_DQS_CONFIG ? DEV_ELEMENT_DQS_CONFIG : DEV_ELEMENT_IO_CONFIG,
                                    DEV_PHYS_IMPL_DEFAULT);
        // A value of -1 leaves setting 441 unwritten, which is a different case from writing
        // false.
        if (enhanced != -1)
            CDB_TEST_NETLIST_BUILDER::set_bool_setting(a, 441, enhanced == 1);
        return a;
    };
    CDB_ATOM_NODE* enhanced = config(CDB_ATOM_KIND_IO_CONFIG, 1);
    CDB_ATOM_NODE* no_setting = config(CDB_ATOM_KIND_IO_CONFIG, -1);
    CDB_ATOM_NODE* inverting = config(CDB_ATOM_KIND_IO_CONFIG, 0);
    CDB_ATOM_NODE* delay = p.c.atom(CDB_ATOM_KIND_DELAY_CHAIN, DEV_ELEMENT_DELAY_CHAIN, DEV_PHYS_IMPL_T7);
    CDB_TEST_NETLIST_BUILDER::connect(inverting, atom_port_out(3), delay, atom_port_in(2));  // data output: not checked
    // Port 531 is the scan chain output. Its sink at port 1 is made inverting on the next line,
    // and the expected message names this pair of ports.
    CDB_TEST_NETLIST_BUILDER::connect(inverting, atom_port_out(531), delay, atom_port_in(1));
    CDB_TEST_NETLIST_BUILDER::set_inverted(delay->get_input_term_by_type(atom_port_in(1)), true);
    CDB_ATOM_NODE* dqs_twice = config(CDB_ATOM_KIND_DQS_CONFIG, 0);
    // Two sinks on the same scan chain output break the limit of fewer than two fanouts.
    CDB_TEST_NETLIST_BUILDER::connect(dqs_twice, atom_port_out(531), delay, atom_port_in(3));
    CDB_TEST_NETLIST_BUILDER::connect(dqs_twice, atom_port_out(531), delay, atom_port_in(4));
    p.build();

    struct CASE
    {
        int family;
        CDB_ATOM_NODE* atom;
        const char* fatal;
    };
    const CASE cases[] = {
        {8, no_setting, nullptr},   // families 8 and 51 check nothing
        {51, inverting, nullptr},
        {45, enhanced, "Unsupported Family"},
        {54, enhanced, nullptr},
        {55, enhanced, "!enhanced_mode"},
        {55, no_setting, "Illegal DQS_CONFIG / IO_CONFIG atom found"},
        {32, inverting,
         "found illegal scan chain inversion on path: DB_OUTPUT_PORT_TYPE(531) --> DB_INPUT_PORT_TYPE(1) "
         "(CDB_ATOM_TYPE(898), DELAY_CHAIN, T7)"},
        {33, dqs_twice, "scan_chain_output->has_fanout_less_than(2)"},
    };
    for (const CASE& k : cases)
    {
        SCOPED_TRACE(k.family);
        // Switches the family between cases without rebuilding the model, so the checks have to
        // follow the family that is current when the atom is processed.
        p.c.set_families(k.family, k.family);
        if (k.fatal == nullptr)
            p.process(k.atom);
        else
            EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(k.atom), k.fatal, "ASMIO", ATOM_TEST_SOURCE);
    }
}

// In family 51 an atom on the FIFO control path is recorded in the leveling multiplexer cache
// under the current DQS index. Without a current index the atom passes and leaves no entry.
TEST(AsmioAtomPhase, LevelingMultiplexerOfFamily51)
{
    ATOM_PHASE p;
    CDB_ATOM_NODE* fifo_ff = p.c.atom(CDB_ATOM_KIND_FF, DEV_ELEMENT_MP_DDIO_OUT, DEV_PHYS_IMPL_DEFAULT);
    p.c.on_path(fifo_ff, DEV_ELEMENT_FIFO_CONTROL_PATH);
    CDB_ATOM_NODE* half_rate = p.c.atom(CDB_ATOM_KIND_HALF_RATE_INPUT, DEV_ELEMENT_HALF_RATE_INPUT, 1);
    // Written as false so that the atom does not fail for lack of a bypass value, and the later
    // fatal error concerns the half-rate atom itself.
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(half_rate, 252, false);
    p.build();
    // The model was built for base family 14, which forbids the DDIO output clock, so the flag is
    // changed by hand to match family 51.
    p.model->m_forbid_ddio_out_clock = false;
    p.c.set_families(51, 51);

    // Neither index current: no cache entry.
    p.process(fifo_ff);
    EXPECT_TRUE(p.model->m_w5_leveling_mux_usage_cache.empty());

    ASM_MODEL::s_dqs_index = 4;
    // Maps DQS index 4 to I/O 0 of block 5, since a DQS position that converts to no I/O is fatal.
    // The usage entry is nevertheless looked up by the DQS index 4.
    p.model->m_conversion_map_cache[52][5][4] = 0;
    p.process(fifo_ff);
    PIN_MODEL::ASMIO_W5_LEVELING_MUX_USAGE* usage = nullptr;
    p.model->get_w5_leveling_mux_usage(4, usage);
    // Stops the test if no entry was found, as the next check dereferences the pointer.
    ASSERT_NE(usage, nullptr);
    EXPECT_TRUE(usage->fifo_clock_not_hr_rsc);  // its clock is unconnected

    ASM_MODEL::s_dqs_index = -1;
    ASM_MODEL::s_gpio_index = 0;
    EXPECT_FATAL_INTERNAL_ERROR_IN(p.process(half_rate), "Detected unsupported input half rate atom.", "ASMIO",
                                   ATOM_TEST_SOURCE);
}
