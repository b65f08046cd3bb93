/*
 * Tests the steps that follow placement: deriving RAM port bits from block bits, the PLL
 * delay-chain operation and the final check. The RAM tests write bit vectors to atoms through the
 * CGA interface, run the expert's adjustment and read the port vectors back as sets of bit
 * numbers. The other tests steer the steps with switches, a family trait or the facade's answers,
 * and look at recorded calls, traces, messages or a file. They drive the expert directly, without
 * running the flow.
 */
#include "fhulm_main_expert.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "cfg.h"
#include "cga_interface.h"
#include "dev_test.h"
#include "fhulm_main_flow_fit.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

namespace
{

using ::testing::IsEmpty;

constexpr int POST_FIT_TEST_PHYSICAL_PORT = 42;

CGA_BIT_VECTOR post_fit_test_vector(unsigned length, const std::set<unsigned>& bits)
{
    CGA_BIT_VECTOR vector(length);
    for (unsigned bit : bits)
        vector.set(bit);
    return vector;
}

std::set<unsigned> post_fit_test_bits(const CDB_ATOM_NODE* atom, int index)
{
    // 18 is the width with which post_fit_test_give_bits writes port vectors. The loop below has
    // to cover the same range, or set bits would go unnoticed.
    CGA_BIT_VECTOR vector(18);
    cga_current_interface()->get_bit_vector(atom, 1, index, &vector);
    std::set<unsigned> bits;
    for (unsigned bit = 0; bit < 18; ++bit)
        if (vector.test(bit))
            bits.insert(bit);
    return bits;
}

void post_fit_test_give_bits(CDB_ATOM_NODE* atom, const std::set<unsigned>& a, const std::set<unsigned>& b,
                             const std::set<unsigned>& A, const std::set<unsigned>& B)
{
    // The second argument tells port vectors (1, 18 bits) from block vectors (0, 89 bits), and the
    // third the first port from the second.
    const CGA_INTERFACE* cga = cga_current_interface();
    cga->set_bit_vector(atom, 1, 0, post_fit_test_vector(18, a));
    cga->set_bit_vector(atom, 1, 1, post_fit_test_vector(18, b));
    cga->set_bit_vector(atom, 0, 0, post_fit_test_vector(89, A));
    cga->set_bit_vector(atom, 0, 1, post_fit_test_vector(89, B));
}

struct POST_FIT_TEST_RAM_CASE
{
    const char* name;
    std::set<unsigned> A;  // block bits, first port
    std::set<unsigned> B;  // block bits, second port
    std::set<unsigned> a;  // port bits read, first port
    int physical_port;     // -1: none
    std::set<unsigned> expected_a;
    std::set<unsigned> expected_b;
};

TEST(FhulmMainPostFit, RamPortBitsFromBlockBits)
{
    // An empty block vector still gives port bits: with B empty, the second port comes out as 0,
    // 2, 14 and 16 in the last two cases. In the third case the bits 4 and 7 of the first case
    // appear as 5 and 6, each moved to the other half of its pair. In the second case the bits 3
    // and 5 come back as they were read, because the first block vector goes to the second port.
    const POST_FIT_TEST_RAM_CASE cases[] = {
        // Each port vector from its own block vector; B's inverted second pair is exchanged.
        {"neither bit 32", {25, 67, 70}, {28, 72}, {}, -1, {1, 2, 4, 7, 14, 16}, {0, 2, 9, 13, 14, 16}},
        // The second port takes the first block vector; the first port keeps what was read.
        {"A[32] on port 1", {32, 67, 25}, {}, {3, 5}, 1, {3, 5}, {0, 2, 5, 14, 16}},
        {"A[60] exchanges the data pairs", {60, 67, 70}, {}, {}, -1, {1, 3, 5, 6, 14, 16}, {0, 2, 14, 16}},
        // A set low bit moves to the high bit and a set high bit to the low bit.
        {"one-hot pairs exchanged", {60, 64, 25, 28}, {}, {}, -1, {0, 3, 15, 16}, {0, 2, 14, 16}},
    };
    for (const POST_FIT_TEST_RAM_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        FHULM_FLOW_TEST_FIT flow;
        CDB_ATOM_NODE* ram = flow.fit().add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "top|ram");
        CDB_TEST_NETLIST_BUILDER::add_kind(ram, CDB_ATOM_KIND_RAM);
        if (c.physical_port >= 0)
            CDB_TEST_NETLIST_BUILDER::set_attribute(ram, POST_FIT_TEST_PHYSICAL_PORT, c.physical_port);
        // The second port starts empty, so its expected bits all come from the adjustment.
        post_fit_test_give_bits(ram, c.a, {}, c.A, c.B);
        // Not a RAM: neither read nor written.
        CDB_ATOM_NODE* other = flow.fit().add_comb("top|other");
        // On a RAM these block bits would rewrite the first port, so finding bit 4 alone
        // afterwards shows that the atom was passed over.
        post_fit_test_give_bits(other, {4}, {}, {60, 67}, {});
        FITCC_ENV* env = flow.install();
        FHULM_EXPERT expert(env);
        expert.adjust_ram_port_bits();
        EXPECT_EQ(post_fit_test_bits(ram, 0), c.expected_a);
        EXPECT_EQ(post_fit_test_bits(ram, 1), c.expected_b);
        EXPECT_EQ(post_fit_test_bits(other, 0), std::set<unsigned>{4});
        expert.release_family_utilities();
    }
}

TEST(FhulmMainPostFit, RamOnAnotherPhysicalPortIsAnInternalError)
{
    FHULM_FLOW_TEST_FIT flow;
    CDB_ATOM_NODE* ram = flow.fit().add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "top|ram");
    CDB_TEST_NETLIST_BUILDER::add_kind(ram, CDB_ATOM_KIND_RAM);
    CDB_TEST_NETLIST_BUILDER::set_attribute(ram, POST_FIT_TEST_PHYSICAL_PORT, 2);
    // Bit 32 is set in the second block vector here, and the atom is on physical port 2. The
    // expected text quotes the failed condition, so rewording that condition means changing it
    // here as well.
    post_fit_test_give_bits(ram, {}, {}, {}, {32});
    FITCC_ENV* env = flow.install();
    FHULM_EXPERT expert(env);
    EXPECT_FATAL_INTERNAL_ERROR(expert.adjust_ram_port_bits(), "ram_port_enum==CDB_RAM_PORT_B", "FHULM");
    expert.release_family_utilities();
}

TEST(FhulmMainPostFit, PllDelayChainsNeedTheSwitchAndTimingSupport)
{
    struct CASE
    {
        bool switch_on;
        bool trait;
        bool runs;
        bool warns;
    };
    // The operation runs when the switch and the trait are both on. The warning depends on the
    // trait alone: the last case expects it too, although the switch is off there.
    for (const CASE& c : {CASE{true, true, true, false}, CASE{false, true, false, false},
                          CASE{true, false, false, true}, CASE{false, false, false, true}}) {
        SCOPED_TRACE(::testing::Message() << "switch " << c.switch_on << ", trait " << c.trait);
        FHULM_FLOW_TEST_FIT flow;
        FITCC_ENV* env = flow.install();
        // 14 is the default family of the flow fit, so the override applies to the device in use.
        dev_test_override_family_trait(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_FAMILY_TRAIT_ENUM>(139),
                                       c.trait);
        cfg_set_on("fhulm_do_pll_delay_chain_op", c.switch_on);
        FHULM_EXPERT expert(env);
        expert.fitter_post_operations();
        EXPECT_EQ(fmain_test_call_count("FSAC_PLL_DELAY_CHAIN_OP", "work"), c.runs ? 1 : 0);
        EXPECT_EQ(flow.fit().has_trace("skipping FSAC_PLL_DELAY_CHAIN_OP"), !c.runs);
        int warnings = 0;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == MSG_TEST_WARNING && record.id == 165062u)
                ++warnings;
        EXPECT_EQ(warnings, c.warns ? 1 : 0);
        expert.release_family_utilities();
    }
}

TEST(FhulmMainPostFit, PostCheckDumpIsNamedAfterTheCompile)
{
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a string
    // constant.
    char folder[] = "/tmp/fhulm_post_check_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The dump is looked for under a relative name, so the test works in a folder of its own.
    std::filesystem::current_path(folder);
    {
        FHULM_FLOW_TEST_FIT flow;
        FITCC_ENV* env = flow.install();
        cfg_set_on("fhulm_dump_post_check_netlist");
        for (const char* skip : {"fhulm_skip_postfit_lcell_check", "fhulm_skip_postfit_lab_check",
                                 "fhulm_skip_postfit_mac_check", "fsac_composite_io_legality_postfit_disable"})
            cfg_set_on(skip);
        FHULM_EXPERT expert(env);
        expert.fitter_post_check();
        EXPECT_TRUE(std::filesystem::exists("top_post_check_dump.abo"));
        expert.release_family_utilities();
    }
    // The process leaves the folder before it is removed; later tests would otherwise start in a
    // folder that is gone.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST(FhulmMainPostFit, PostCheckWithEverythingSkippedOnlyTraces)
{
    FHULM_FLOW_TEST_FIT flow;
    // Has to be set before install, which hands the answers over.
    flow.facade_answers().io_only = true;
    FITCC_ENV* env = flow.install();
    for (const char* skip : {"fhulm_skip_postfit_lcell_check", "fhulm_skip_postfit_lab_check",
                             "fhulm_skip_postfit_ram_check", "fhulm_skip_postfit_mac_check",
                             "fsac_composite_io_legality_postfit_disable"})
        cfg_set_on(skip);
    FHULM_EXPERT expert(env);
    fmain_test_reset();
    // The set-up may have left traces already, so the check asks for exactly one more, not for one
    // in all.
    const size_t traces_before = flow.fit().traces().size();
    expert.fitter_post_check();
    EXPECT_THAT(fmain_test_get_call_names(), IsEmpty());
    const std::vector<std::string> traces = flow.fit().traces();
    ASSERT_EQ(traces.size(), traces_before + 1);
    EXPECT_EQ(traces.back(), "FHULM_EXPERT::fitter_post_check()");
    expert.release_family_utilities();
}

}  // namespace
