/*
 * Tests the lifetime of the managers and the scripting of their operations. The fixture installs a
 * fresh environment for each test and resets the shared test state before and after it. One test
 * counts live objects around the create and destroy calls; the other scripts results and messages
 * and checks where they arrive. Managers are process-wide, so each test destroys those it makes.
 */
#include "fiomgr_io_manager.h"
#include "halvardt_test.h"
#include "msg_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

namespace {

class CottraneManagers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fmain_test_reset();
        m_builder.set_netlist(m_netlist.get_netlist());
        m_env = m_builder.install();
    }
    void TearDown() override { fmain_test_reset(); }

    // Declared before the builder that is given its netlist, so it is destroyed after it.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    FITCC_TEST_ENV_BUILDER m_builder;
    FITCC_ENV* m_env = nullptr;
};

TEST_F(CottraneManagers, ManagersLiveBetweenCreateAndDestroy)
{
    const auto before = fmain_test_live_objects();  // the environment's device
    EXPECT_EQ(FIOMGR_IO_MANAGER::get_manager(), nullptr);
    FIOMGR_IO_MANAGER* io = FIOMGR_IO_MANAGER::create_manager(m_env);
    EXPECT_EQ(FIOMGR_IO_MANAGER::get_manager(), io);
    EXPECT_FATAL_INTERNAL_ERROR(FIOMGR_IO_MANAGER::create_manager(m_env), "env != nullptr && s_io_manager == nullptr",
                                "COTTRANE");
    FOCT_OCT_MGR_CREATOR::create_manager(m_env);
    FOCT_OCT_MGR* oct = FOCT_OCT_MGR_CREATOR::get_manager();
    // A second call must keep the first manager, unlike the I/O manager's create.
    FOCT_OCT_MGR_CREATOR::create_manager(m_env);
    EXPECT_EQ(FOCT_OCT_MGR_CREATOR::get_manager(), oct);
    FHSSI_MGR::create(m_env);
    EXPECT_NE(FHSSI_PLACER::s_placer, nullptr);
    FHSSI_HIP_MGR::create(m_env);
    FHSSI_LEGALITY::create(m_env);
    // The repeated OCT create adds nothing and the HSSI create adds its placer too: I/O 1, OCT 1,
    // HSSI 2, HIP 1 and legality 1 make 6.
    EXPECT_EQ(fmain_test_live_objects().size(), before.size() + 6);  // five managers, the placer, the legality

    FIOMGR_IO_MANAGER::destroy_manager();
    FOCT_OCT_MGR_CREATOR::destroy_manager();
    FHSSI_MGR::destroy();
    FHSSI_HIP_MGR::destroy();
    FHSSI_LEGALITY::destroy();
    EXPECT_EQ(FHSSI_PLACER::s_placer, nullptr);
    EXPECT_EQ(fmain_test_live_objects(), before);
}

TEST_F(CottraneManagers, ChecksAnswerByScriptAndFillTheMessenger)
{
    FIOMGR_IO_MANAGER* io = FIOMGR_IO_MANAGER::create_manager(m_env);
    // The script holds a single result, so the first call answers false and the second falls back
    // to true.
    fmain_test_script_results("FIOMGR_IO_MANAGER", "post_fit_legality_check", {0});
    fmain_test_script_messages("FIOMGR_IO_MANAGER", "post_fit_legality_check",
                               {{MSG_POST_TYPE_ERROR, 170300, "pin in the wrong bank"}});
    FITCC_MSGR msgr(m_env);
    EXPECT_FALSE(io->post_fit_legality_check(m_env, &msgr, false));
    EXPECT_TRUE(io->post_fit_legality_check(m_env, &msgr, true));
    EXPECT_EQ(msgr.get_msg_count(), 2);
    // Creating the I/O manager is not recorded, so the first call under its name is the check made
    // with report_all false.
    EXPECT_EQ(fmain_test_get_calls("FIOMGR_IO_MANAGER").front().arguments, "false");

    // Without a messenger the scripted messages are posted.
    MSG_TEST_CAPTURE capture;
    fmain_test_script_messages("FHSSI_LEGALITY", "are_hssi_atoms_legal", {{MSG_POST_TYPE_WARNING, 170301, "check"}});
    EXPECT_TRUE(FHSSI_LEGALITY::create(m_env)->are_hssi_atoms_legal(nullptr));
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 170301), 1u);
    FHSSI_LEGALITY::destroy();
    FIOMGR_IO_MANAGER::destroy_manager();
}

}  // namespace
