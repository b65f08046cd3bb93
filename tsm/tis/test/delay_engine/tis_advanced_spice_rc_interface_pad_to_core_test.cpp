// Pad-to-core delay-chain adders of the delay engine's front: the rules of the base class, of
// group B, group C and family 45 on one input buffer whose fan-outs take the delay chain or the
// register path.  The family rules run on objects of a group-A family; the facade names the
// family of the rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_test.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_test_engine.h"

namespace
{
constexpr unsigned PAD_T2_GID = 0;      // the die's T2 delay-chain element
constexpr unsigned PAD_BUFFER_GID = 500;  // the buffer's own routing element
constexpr DB_INPUT_PORT_TYPE PAD_WIRE_IN = static_cast<DB_INPUT_PORT_TYPE>(40);

// The four values of a group: base, base + 1, base + 2, base + 3 picoseconds.
void pad_group(DTM_TEST_TREE_BUILDER& tree, int node_enum, int setting_enum, int base)
{
    tree.value(node_enum, {setting_enum, 61, 61}, base);
    tree.value(node_enum, {setting_enum, 60, 60}, base + 1);
    tree.value(node_enum, {setting_enum, 170, 61, 61}, base + 2);
    tree.value(node_enum, {setting_enum, 170, 60, 60}, base + 3);
}

int pad_enum(int setting)
{
    return static_cast<int>(DTM_NODE::get_dtm_enum_for_index(setting));
}

// Exposes slot 1 for every form.
template <class FORM>
class TIS_PAD_PROBE : public FORM
{
public:
    using FORM::FORM;
    void run(CDB_ATOM_NODE* io) { this->update_iterm_delay_for_pad_to_core_delay_chain(io); }
};

// One fan-out of the buffer and what the rule stores for it.
struct PAD_FANOUT
{
    const char* what;
    int target;            // 0 plain atom, 1 I/O input register, 2 DDIO input, 3 delay chain with two fan-outs
    int chain_index;       // -1: the fan-out uses no delay chain
    std::vector<int> expected;  // empty: nothing stored
};

class EnginePadToCore : public ::testing::Test
{
public:
    void SetUp() override
    {
        tis_test_rc_setup();
        // A die whose gid 0 is the T2 delay-chain element.
        DYGR_TEST_DIE_BUILDER die;
        const DEV_ELEMENT_ENUM t2 = static_cast<DEV_ELEMENT_ENUM>(310);
        die.add_element(t2, 0, 0, 0, 0);
        die.set_blc_identifiers(t2, 0, static_cast<DEV_ELEMENT_ENUM>(852), "RE", "T2_DCHAIN_RE[0]");
        die.set_grid(1, 1);
        std::string error;
        auto description = die.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description)->load_data(15, "");

        manager = std::make_unique<TIS_TEST_ENGINE_MANAGER>();
        pad = atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1), "pad");
        CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
        buffer = atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1), "ibuf");
        CDB_TEST_NETLIST_BUILDER::add_kind(buffer, CDB_ATOM_KIND_IO_IBUF);
        CDB_TEST_NETLIST_BUILDER::connect(pad, static_cast<DB_OUTPUT_PORT_TYPE>(1), buffer,
                                          static_cast<DB_INPUT_PORT_TYPE>(10));
        output = CDB_TEST_NETLIST_BUILDER::add_oterm(buffer, static_cast<DB_OUTPUT_PORT_TYPE>(114));
        buffer_re = routing.add_node(PAD_BUFFER_GID, static_cast<CDB_RE_TYPE>(7), buffer);
        buffer_out = routing.add_single_output(buffer_re, static_cast<DB_OUTPUT_PORT_TYPE>(114));
    }
    void TearDown() override
    {
        store_manager.reset();
        manager.reset();
        cdb_test_reset();
        tis_test_rc_reset();
    }

    // A fan-out reached from the buffer through the T2 element (with t2) or a plain element
    // (gid 600 + n), then a wire (700 + n) into the fan-out's sink (800 + n).
    CDB_ATOM_ITERM* add_fanout(int n, const PAD_FANOUT& f, bool through_t2)
    {
        CDB_ATOM_NODE* target = atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1), "t" + std::to_string(n));
        if (f.target == 1)
        {
            CDB_TEST_NETLIST_BUILDER::add_kind(target, CDB_ATOM_KIND_FF);
            CDB_TEST_NETLIST_BUILDER::set_physical_implementation(target, static_cast<DEV_PHYS_IMPL_ENUM>(396));
        }
        else if (f.target == 2)
            CDB_TEST_NETLIST_BUILDER::add_kind(target, CDB_ATOM_KIND_DDIO_IN);
        else if (f.target == 3)
        {
            CDB_TEST_NETLIST_BUILDER::add_kind(target, CDB_ATOM_KIND_DELAY_CHAIN);
            for (int k = 0; k < 2; ++k)
                CDB_TEST_NETLIST_BUILDER::connect(target, static_cast<DB_OUTPUT_PORT_TYPE>(3),
                                                  atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1)),
                                                  static_cast<DB_INPUT_PORT_TYPE>(5));
        }
        CDB_ATOM_ITERM* in = CDB_TEST_NETLIST_BUILDER::add_iterm(target, static_cast<DB_INPUT_PORT_TYPE>(5));
        CDB_TEST_NETLIST_BUILDER::connect(output, in);
        if (f.chain_index >= 0)
        {
            in->set_connected_to_delay_chain(8, true);
            in->set_delay_chain_index(8, f.chain_index);
        }
        CDB_RE_NODE* first =
            through_t2 && t2 == nullptr ? (t2 = routing.add_node(PAD_T2_GID, static_cast<CDB_RE_TYPE>(20)))
            : through_t2                ? t2
                                        : routing.add_node(600 + n, static_cast<CDB_RE_TYPE>(20));
        if (first != t2 || t2_out == nullptr)
        {
            routing.connect(buffer_out, first, PAD_WIRE_IN);
            CDB_RE_OBJECT* out = routing.add_single_output(first, static_cast<DB_OUTPUT_PORT_TYPE>(3));
            if (first == t2)
                t2_out = out;
            else
                firsts.push_back(out);
        }
        CDB_RE_OBJECT* first_out = first == t2 ? t2_out : firsts.back();
        CDB_RE_NODE* wire = routing.add_node(700 + n, static_cast<CDB_RE_TYPE>(20));
        routing.connect(first_out, wire, PAD_WIRE_IN);
        CDB_RE_OBJECT* wire_out = routing.add_single_output(wire, static_cast<DB_OUTPUT_PORT_TYPE>(3));
        CDB_RE_NODE* sink = routing.add_node(800 + n, static_cast<CDB_RE_TYPE>(21), target, true);
        routing.connect(wire_out, sink, static_cast<DB_INPUT_PORT_TYPE>(5), 0, in);
        return in;
    }

    // The adder stored at the element after the buffer (first, or with t2 the wire).
    std::vector<int> stored(unsigned gid)
    {
        TIS_MANAGER_IMPL* impl = store_manager->get_tis_manager_impl();
        float v[4];
        impl->get_re_delay_value_by_gid(gid, PAD_WIRE_IN, 0, 0, static_cast<tis_delay_adder_types>(2), &v[0], &v[1],
                                        &v[2], &v[3]);
        if (v[0] == DTM_ILLEGAL_FLOAT_DELAY)
            return {};
        std::vector<int> ps;
        for (float x : v)
            ps.push_back(static_cast<int>(x * 1e12f + (x >= 0 ? 0.5f : -0.5f)));
        return ps;
    }

    // The buffer's timing node: the groups of every rule with settings 3 (chain 0), 4 (chain 1),
    // 5 (register path), 6 (T2) on the pad.
    void setup_timing()
    {
        for (int setting : {12, 146})
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, setting, 3);
        for (int setting : {13, 147})
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, setting, 4);
        for (int setting : {15, 144})
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, setting, 5);
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 145, 6);
        DTM_TEST_TREE_BUILDER node;
        pad_group(node, 276, pad_enum(3), 1000);  // base chain 0
        pad_group(node, 276, pad_enum(4), 2000);  // base chain 1
        pad_group(node, 277, pad_enum(5), 300);   // base register path
        pad_group(node, 234, 140, 40);            // no register path
        pad_group(node, 827, pad_enum(3), 5000);  // group B chain 0
        pad_group(node, 826, pad_enum(6), 600);   // group B T2
        pad_group(node, 825, pad_enum(5), 70);    // group B register path
        pad_group(node, 827, 3, 8000);            // group C chain 0, raw setting
        pad_group(node, 826, 6, 900);             // group C T2, raw
        pad_group(node, 825, 5, 10);              // group C register path, raw
        store_manager = std::make_unique<TIS_MANAGER>(static_cast<MEM_SEGMENT*>(nullptr));
        store_manager->get_tis_manager_impl()->add_dtm_node(node.take(), static_cast<unsigned>(buffer->get_id()),
                                                            nullptr);
    }

    std::unique_ptr<TIS_TEST_ENGINE_MANAGER> manager;
    std::unique_ptr<TIS_MANAGER> store_manager;
    CDB_TEST_NETLIST_BUILDER atoms{static_cast<DEV_FAMILY_ENUM>(14)};
    CDB_TEST_RE_NETLIST_BUILDER routing;
    CDB_ATOM_NODE* pad = nullptr;
    CDB_ATOM_NODE* buffer = nullptr;
    CDB_ATOM_OTERM* output = nullptr;
    CDB_RE_NODE* buffer_re = nullptr;
    CDB_RE_OBJECT* buffer_out = nullptr;
    CDB_RE_NODE* t2 = nullptr;
    CDB_RE_OBJECT* t2_out = nullptr;
    std::vector<CDB_RE_OBJECT*> firsts;
};

TEST_F(EnginePadToCore, BaseRule)
{
    const PAD_FANOUT fanouts[] = {
        {"no chain, no register", 0, -1, {0, 0, 0, 0}},
        {"register only", 1, -1, {300, 301, 302, 303}},
        {"chain 0 into a register", 2, 0, {1300, 1302, 1304, 1306}},
        {"chain at index 2 takes setting 13", 0, 2, {2040, 2042, 2044, 2046}},
    };
    for (int n = 0; n < 4; ++n)
        add_fanout(n, fanouts[n], false);
    setup_timing();
    TIS_PAD_PROBE<TIS_ADVANCED_SPICE_RC_INTERFACE> probe(static_cast<DEV_FAMILY_ENUM>(14), false, nullptr, nullptr,
                                                         DAT_TIMING_MODEL_SLOW, store_manager.get(), false, nullptr,
                                                         false, false, manager.get());
    probe.run(buffer);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(stored(600 + n), fanouts[n].expected) << fanouts[n].what;
    // Not an input buffer: nothing.
    EXPECT_FATAL_INTERNAL_ERROR(probe.run(nullptr), "IO atom node cannot be NULL in this function", "TIS");
}

TEST_F(EnginePadToCore, GroupCRuleStopsAtTheT2ElementAndSkipsFamily12)
{
    const PAD_FANOUT chain{"chain 0 through T2", 0, 0, {8940, 8943, 8946, 8949}};
    add_fanout(0, chain, true);
    setup_timing();
    CMP_FACADE facade;
    CDB_TEST_FACADE answers;
    answers.family = 9;
    cdb_test_set_facade_answers(answers);
    TIS_PAD_PROBE<TIS_WOLMERKV_ADVANCED_SPICE_RC_INTERFACE> probe(
        static_cast<DEV_FAMILY_ENUM>(14), false, nullptr, nullptr, DAT_TIMING_MODEL_SLOW, store_manager.get(), false,
        &facade, false, false, manager.get());
    probe.run(buffer);
    // A + T + E on the wire after the T2 element, not on the T2 element itself.
    EXPECT_EQ(stored(700), chain.expected);
    EXPECT_TRUE(stored(PAD_T2_GID).empty());

    answers.family = 12;
    cdb_test_set_facade_answers(answers);
    store_manager->get_tis_manager_impl()->set_re_delay_value_by_gid(700, PAD_WIRE_IN, 0, 0,
                                                                     static_cast<tis_delay_adder_types>(2),
                                                                     DTM_ILLEGAL_FLOAT_DELAY, 0, 0, 0);
    probe.run(buffer);
    EXPECT_TRUE(stored(700).empty());
}

TEST_F(EnginePadToCore, GroupBRuleAndDelayChainWithTwoFanouts)
{
    add_fanout(0, {"register on chain 0", 1, 0, {}}, false);
    setup_timing();
    CMP_FACADE facade;
    CDB_TEST_FACADE answers;
    answers.family = 7;
    cdb_test_set_facade_answers(answers);
    TIS_PAD_PROBE<TIS_GORSE_ADVANCED_SPICE_RC_INTERFACE> probe(static_cast<DEV_FAMILY_ENUM>(14), false, nullptr, nullptr,
                                                               DAT_TIMING_MODEL_SLOW, store_manager.get(), false,
                                                               &facade, false, false);
    probe.run(buffer);
    // A register takes the chain too: A + T + C, no setting 300 (D = 0).
    EXPECT_EQ(stored(600), (std::vector<int>{5670, 5673, 5676, 5679}));

    add_fanout(1, {"delay chain with two fan-outs", 3, -1, {}}, false);
    EXPECT_FATAL_INTERNAL_ERROR(probe.run(buffer), "delaychain_oterm->get_number_of_fanout() == 1", "TIS");
}

TEST_F(EnginePadToCore, Family45DegradesToZerosOnABadSetting)
{
    add_fanout(0, {"chain 1 has no value at setting 7", 0, 1, {}}, false);
    setup_timing();
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 13, 7);
    TIS_PAD_PROBE<TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE> probe(static_cast<DEV_FAMILY_ENUM>(14), false, nullptr,
                                                                 nullptr, DAT_TIMING_MODEL_SLOW, store_manager.get(),
                                                                 false, nullptr, false, false);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    probe.run(buffer);
    EXPECT_EQ(stored(600), (std::vector<int>{0, 0, 0, 0}));
    bool traced = false;
    for (const auto& m : capture.messages())
        traced |= m.text == "Invalid delay chain setting or delay in TIS_MARBECK_ADVANCED_SPICE_RC_INTERFACE";
    EXPECT_TRUE(traced);
}

TEST_F(EnginePadToCore, OnlyAtomsPlacedWhereChainsExistAreVisited)
{
    add_fanout(0, {"register", 1, -1, {}}, false);
    setup_timing();
    auto front = tis_test_engine_interface(manager.get(), store_manager.get());
    // The buffer's place has no element description with pad-to-core chains.
    front->update_iterm_delay_for_pad_to_core_delay_chain_by_cdb_netlist(atoms.get_netlist());
    EXPECT_TRUE(stored(600).empty());
}

}  // namespace
