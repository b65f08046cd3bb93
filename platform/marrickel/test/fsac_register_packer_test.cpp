/*
 * Checks that a register packing pass gets its helper packers, delay estimates and data input
 * ports from the family interface, and has the helpers deleted when it is done. The test's
 * interface owns the helpers and hands out raw pointers. The interface must be set before a pass
 * runs, since a pass without one is a fatal internal error. The recorded calls then show which
 * connections were asked about and what was answered.
 */
#include "fsac_register_packer.h"
#include "halvardt_test.h"
#include "msg_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr auto PACKER_COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr auto PACKER_REGOUT = static_cast<DB_OUTPUT_PORT_TYPE>(10);
constexpr auto DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr auto SDATA = static_cast<DB_INPUT_PORT_TYPE>(32);
constexpr auto CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);

// A family interface that owns what it creates, as the family's does.
class FAMILY_INTERFACE : public FSAC_FF_REGISTER_PACKER_OP_INTERFACE
{
public:
    FSAC_IO_REGISTER_PACKER_INTERFACE* create_io_register_packer_op(FITCC_ENV* env, FITCC_DESIGN* design) override
    {
        m_io_util = std::make_unique<FSAC_IO_RP_IO_ATOM_UTIL>();
        m_lcell_util = std::make_unique<FSAC_IO_RP_LCELL_ATOM_UTIL>();
        // The two utilities are made first because the packer is given raw pointers to them, while
        // ownership stays with this object.
        m_io.reset(new FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP(env, design, m_io_util.get(), m_lcell_util.get()));
        return m_io.get();
    }
    FSAC_FF_RAM_REGISTER_PACKER* create_ram_register_packer(FITCC_ENV* env) override
    {
        m_ram.reset(new FSAC_FF_RAM_REGISTER_PACKER(env));
        return m_ram.get();
    }
    FSAC_FF_MAC_REGISTER_PACKER* create_mac_register_packer(FITCC_ENV* env) override
    {
        m_mac_interface.reset(new FSAC_FF_MAC_REGISTER_PACKER_INTERFACE(env));
        m_mac.reset(new FSAC_FF_MAC_REGISTER_PACKER(env, m_mac_interface.get()));
        return m_mac.get();
    }
    void delete_register_packers() override
    {
        ++deletes;
        // Each packer goes before the helpers it points to: m_io before its two utilities, m_mac
        // before its interface.
        m_io.reset();
        m_io_util.reset();
        m_lcell_util.reset();
        m_mac.reset();
        m_mac_interface.reset();
        m_ram.reset();
    }
    int estimate_connection_delay(const CDB_ATOM_OTERM* driver, const CDB_ATOM_ITERM*, bool* dedicated) override
    {
        *dedicated = driver->get_port_type() == PACKER_REGOUT;
        // The delay is the same for any connection; only a register output as driver makes it
        // dedicated. The test can thus recognise both answers in the recorded calls.
        return 488;
    }
    void get_register_data_input_ports(std::vector<DB_INPUT_PORT_TYPE>& ports) override
    {
        // This list decides which inputs are asked about. CLOCK is left out, so the comb to first
        // clock connection gives no estimate.
        ports.assign({DATA, SDATA});
    }
    int deletes = 0;

private:
    // Members are destroyed in reverse order, so the helpers declared before their packer outlive
    // it even if delete_register_packers was not called.
    std::unique_ptr<FSAC_IO_RP_IO_ATOM_UTIL> m_io_util;
    std::unique_ptr<FSAC_IO_RP_LCELL_ATOM_UTIL> m_lcell_util;
    std::unique_ptr<FSAC_IO_REGISTER_PACKER_INTERFACE> m_io;
    std::unique_ptr<FSAC_FF_RAM_REGISTER_PACKER> m_ram;
    std::unique_ptr<FSAC_FF_MAC_REGISTER_PACKER_INTERFACE> m_mac_interface;
    std::unique_ptr<FSAC_FF_MAC_REGISTER_PACKER> m_mac;
};

TEST(FsacFfRegisterPackerOp, PassCreatesAsksAndDeletesThroughTheFamily)
{
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(15));
    CDB_ATOM_NODE* comb = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "comb");
    CDB_ATOM_NODE* first = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "first");
    CDB_ATOM_NODE* second = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "second");
    CDB_TEST_NETLIST_BUILDER::connect(comb, PACKER_COMBOUT, first, DATA);
    CDB_TEST_NETLIST_BUILDER::connect(comb, PACKER_COMBOUT, first, CLOCK);  // not a data input: not asked
    CDB_TEST_NETLIST_BUILDER::connect(first, PACKER_REGOUT, second, SDATA);
    FITCC_TEST_ENV_BUILDER builder;
    builder.set_netlist(netlist.get_netlist());
    builder.install();
    FSAC_FF_REGISTER_PACKER_OP packer;
    const auto before = fmain_test_live_objects();
    // No interface is set yet, so the pass has to stop with the fatal error.
    EXPECT_FATAL_INTERNAL_ERROR(packer.pack_registers_opportunistically(), "family != nullptr", "MARRICKEL");

    FAMILY_INTERFACE family;
    FSAC_FF_REGISTER_PACKER_OP::set_op_interface(&family);
    // Drops the calls recorded so far, so that the list compared below holds only the next pass.
    fmain_test_reset();
    // The scripted 0 becomes the false result, yet the pass still asks for estimates and deletes
    // its packers.
    fmain_test_script_results("FSAC_FF_REGISTER_PACKER_OP", "pack_registers_opportunistically", {0});
    EXPECT_FALSE(packer.pack_registers_opportunistically());
    // Atoms comb, first and second have ids 0, 1 and 2. Thus "0, 1, 20, 488, false" is comb
    // driving DATA of first, and "1, 2, 32, 488, true" is first's register output driving SDATA of
    // second.
    EXPECT_EQ(fmain_test_get_calls(),
              (std::vector<FMAIN_TEST_CALL>{
                  {"FSAC_FF_REGISTER_PACKER_OP", "pack_registers_opportunistically", ""},
                  {"FSAC_FF_REGISTER_PACKER_OP", "estimate_connection_delay", "0, 1, 20, 488, false"},
                  {"FSAC_FF_REGISTER_PACKER_OP", "estimate_connection_delay", "1, 2, 32, 488, true"}}));
    EXPECT_EQ(family.deletes, 1);
    EXPECT_EQ(fmain_test_live_objects(), before);
    EXPECT_TRUE(packer.pack_registers_due_to_location_assignments());
    // The location assignment pass also ends with one deletion, taking the count from 1 to 2.
    EXPECT_EQ(family.deletes, 2);
    // The interface is a local object, so the static pointer must be cleared before it goes out of
    // scope.
    FSAC_FF_REGISTER_PACKER_OP::set_op_interface(nullptr);
    fmain_test_reset();
}

}  // namespace
