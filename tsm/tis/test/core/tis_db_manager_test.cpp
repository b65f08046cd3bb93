#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "dmgr_test.h"
#include "fio.h"
#include "gen.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "pdb.h"
#include "pdb_test.h"
#include "test_folder.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_db_manager_impl.h"
#include "tis_manager.h"
#include "tis_test_die.h"
#include "tis_test_store.h"
#include "tis_util.h"

namespace
{
const DEV_TIMING_MODEL_ENUM CORNER_A = static_cast<DEV_TIMING_MODEL_ENUM>(6);
const DEV_TIMING_MODEL_ENUM CORNER_B = static_cast<DEV_TIMING_MODEL_ENUM>(1);
const dat_timing_models SLOW = static_cast<dat_timing_models>(0);
const dat_timing_models FAST = static_cast<dat_timing_models>(1);

class TisDbManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cdb_test_reset();
        gen_set_project_dir_path(folder.path());
    }
    // The database writes its list when it ends: while the folder is still there.
    void TearDown() override { tis_release_db_manager_instance(); }

    TIS_DB_MANAGER_IMPL& db() { return *static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("rev")); }

    std::string store_file(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
    {
        return db().segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(model, corner));
    }

    // A store with a node, a util, records of every kind (one also keyed by routing element)
    // and a parasitic bit set.
    static void fill(TIS_MANAGER* manager, DEV_TIMING_MODEL_ENUM corner)
    {
        tis_test_fill_store(manager, corner);
        manager->set_re_delay_value_by_re_id(9, 5e-9f, 6e-9f, 7e-9f, 8e-9f);
    }

    static std::string dump(const TIS_MANAGER* manager)
    {
        std::ostringstream out;
        manager->dump_manager(out, nullptr, 0);
        return out.str();
    }

    TEST_FOLDER folder;
};

TEST_F(TisDbManagerTest, StoreRoundTripsThroughItsFile)
{
    db().create_tis_manager(4, SLOW);
    TIS_MANAGER* written = db().get_tis_manager(SLOW);
    fill(written, CORNER_A);
    db().set_valid_in_memory(SLOW, CORNER_A);
    const std::string before = dump(written);
    ASSERT_TRUE(db().write_tis_manager(SLOW));
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));

    db().delete_tis_manager(SLOW);
    ASSERT_EQ(db().get_tis_manager(SLOW), nullptr);
    EXPECT_TRUE(db().read_tis_manager(SLOW, CORNER_A));
    TIS_MANAGER* read = db().get_tis_manager(SLOW);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dump(read), before);
    EXPECT_EQ(read->get_temperature(), 85);
    EXPECT_NE(read->get_dtm_node(42), nullptr);
    EXPECT_GT(db().get_time_stamp(SLOW), 0);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set =
        read->get_tis_advanced_parasitic_data()->get_general_interconnect_enabled_bit_set();
    EXPECT_TRUE(set->special_test_sram_bit(0, 2, 1, 3));
    EXPECT_FALSE(set->special_test_sram_bit(0, 2, 1, 2));
    EXPECT_EQ(set->get_special_sram_start(2), 30);
    EXPECT_EQ(set->get_bit_array_size(), 10);
    EXPECT_EQ(set->get_special_bit_array_size(), 42);
}

TEST_F(TisDbManagerTest, ListFlagsFollowWritesFailuresAndRemovals)
{
    db().create_tis_manager(1, FAST);
    db().get_tis_manager(FAST)->set_timing_corner(CORNER_B);
    db().set_valid_in_memory(FAST, CORNER_B);

    // A list that cannot record the file as not valid stops the save before the file: one error,
    // for the list.
    {
        MSG_TEST_CAPTURE capture;
        pdb_test_fail_writes(true);
        db().write_tis_manager(static_cast<dat_timing_models>(5));
        pdb_test_fail_writes(false);
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& m : capture.messages())
            if (m.kind == MSG_TEST_ERROR)
                errors.push_back(m.text);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("tis_db_list"), std::string::npos) << errors[0];
    }
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(FAST, CORNER_B));
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(store_file(FAST, CORNER_B)));

    db().write_tis_manager(static_cast<dat_timing_models>(5));
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(FAST, CORNER_B));
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(store_file(FAST, CORNER_B)));

    db().invalidate_all_tis_managers();
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(FAST, CORNER_B));
    EXPECT_TRUE(db().get_persistent_info()->entry(FAST, CORNER_B).m_exists_on_disk);

    db().delete_all_tis_managers_from_disk(FAST);
    EXPECT_FALSE(db().get_persistent_info()->entry(FAST, CORNER_B).m_exists_on_disk);
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(store_file(FAST, CORNER_B)));

    db().delete_tis_manager(static_cast<dat_timing_models>(5));
    EXPECT_EQ(db().get_tis_manager(FAST), nullptr);
    EXPECT_FALSE(db().get_persistent_info()->entry(FAST, CORNER_B).m_is_valid_in_memory);
}

// A store saved before it was marked valid is written whole, answered true, and not read back;
// a message says why.
TEST_F(TisDbManagerTest, StoreSavedBeforeItWasMarkedValidIsNotReadBack)
{
    db().create_tis_manager(1, SLOW);
    fill(db().get_tis_manager(SLOW), CORNER_A);
    EXPECT_TRUE(db().write_tis_manager(SLOW));
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(store_file(SLOW, CORNER_A)));
    EXPECT_TRUE(db().get_persistent_info()->entry(SLOW, CORNER_A).m_exists_on_disk);
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    db().delete_tis_manager(SLOW);

    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(db().read_tis_manager(SLOW, CORNER_A));
    EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
    std::size_t told = 0;
    for (const MSG_TEST_RECORD& m : capture.messages())
        told += m.kind == MSG_TEST_INFO && m.text.find(store_file(SLOW, CORNER_A)) != std::string::npos &&
                m.text.find("it was saved before the store was marked valid") != std::string::npos;
    EXPECT_EQ(told, 1u);
}

TEST_F(TisDbManagerTest, NeverWrittenPairReadsNothing)
{
    EXPECT_FALSE(db().read_tis_manager(SLOW, CORNER_A));
    const auto& entry = db().get_persistent_info()->m_manager_map.at({SLOW, CORNER_A});
    EXPECT_FALSE(entry.m_exists_on_disk || entry.m_is_valid_on_disk || entry.m_is_valid_in_memory);
}

// Stale, foreign or damaged files count as nothing read; the caller creates the store.
TEST_F(TisDbManagerTest, BadStoreFilesReadAsNothing)
{
    db().create_tis_manager(1, SLOW);
    fill(db().get_tis_manager(SLOW), CORNER_A);
    db().set_valid_in_memory(SLOW, CORNER_A);
    db().write_tis_manager(SLOW);
    db().delete_tis_manager(SLOW);
    const std::string good_file = store_file(SLOW, CORNER_A);
    std::string good;
    {
        std::ifstream in(good_file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(good.empty());

    // The file of another corner copied under this pair's name.
    const std::string other_file = store_file(SLOW, CORNER_B);
    std::ofstream(other_file, std::ios::binary) << good;
    db().get_persistent_info()->entry(SLOW, CORNER_B).m_exists_on_disk = true;
    db().get_persistent_info()->entry(SLOW, CORNER_B).m_is_valid_on_disk = true;
    EXPECT_TRUE(db().load_tis_manager(SLOW, CORNER_B));
    EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);

    // A good file that the list does not record.
    db().get_persistent_info()->entry(SLOW, CORNER_A).m_exists_on_disk = false;
    db().load_tis_manager(SLOW, CORNER_A);
    EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
    db().get_persistent_info()->entry(SLOW, CORNER_A).m_exists_on_disk = true;

    for (std::size_t cut : {std::size_t(0), good.size() / 3, good.size() - 1})
    {
        SCOPED_TRACE(cut);
        std::ofstream(good_file, std::ios::binary | std::ios::trunc) << good.substr(0, cut);
        db().load_tis_manager(SLOW, CORNER_A);
        EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
    }
    std::ofstream(good_file, std::ios::binary | std::ios::trunc) << good;
    db().load_tis_manager(SLOW, CORNER_A);
    EXPECT_NE(db().get_tis_manager(SLOW), nullptr);
}

TEST_F(TisDbManagerTest, NoFileModeLeavesFilesAloneButStillReads)
{
    db().create_tis_manager(1, SLOW);
    fill(db().get_tis_manager(SLOW), CORNER_A);
    db().write_tis_manager(SLOW);
    db().delete_tis_manager(SLOW);
    const std::string file = store_file(SLOW, CORNER_A);
    ASSERT_TRUE(FIO_FILE_SYSTEM::exists(file));

    cdb_test_set_facade(true, true, QCU_MODE_NO_TIMING_FILES);
    db().delete_tis_manager_from_disk(SLOW, CORNER_A);
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(file));
    db().load_tis_manager(SLOW, CORNER_A);
    ASSERT_NE(db().get_tis_manager(SLOW), nullptr);
    const auto mtime_before = db().get_time_stamp(SLOW);
    std::remove(file.c_str());
    db().write_tis_manager(SLOW);
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(file));
    EXPECT_GT(mtime_before, 0);
}

TEST_F(TisDbManagerTest, CreatedStoreSurvivesLoadOfItsOwnCorner)
{
    db().create_tis_manager(1, SLOW);
    TIS_MANAGER* created = db().get_tis_manager(SLOW);
    created->set_timing_corner(CORNER_A);
    EXPECT_TRUE(db().load_tis_manager(SLOW, CORNER_A));
    EXPECT_EQ(db().get_tis_manager(SLOW), created);
}

TEST_F(TisDbManagerTest, InstanceNameFollowsTheRevision)
{
    TIS_DB_MANAGER_IMPL& first = *static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance(nullptr));
    EXPECT_EQ(first.get_rev_name(), "no_rev");
    cdb_test_open_revision("top");
    TIS_DB_MANAGER::get_instance(nullptr);
    EXPECT_EQ(first.get_rev_name(), "top");
    cdb_test_close_revision();
    TIS_DB_MANAGER::get_instance("NO_REV");
    EXPECT_EQ(first.get_rev_name(), "top");
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(SLOW), CORNER_A);
}

TEST_F(TisDbManagerTest, RevisionNameLeavingTheFolderNamesNoFile)
{
    TIS_DB_MANAGER_IMPL& base = db();
    base.set_rev_name("../escape");
    base.create_tis_manager(1, SLOW);
    fill(base.get_tis_manager(SLOW), CORNER_A);
    base.set_valid_in_memory(SLOW, CORNER_A);
    MSG_TEST_CAPTURE capture;
    base.write_tis_manager(SLOW);
    EXPECT_FALSE(base.is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    EXPECT_TRUE(base.segment_file_name("tiscmp.slow_nominal").empty());
    base.delete_tis_manager(SLOW);
    base.load_tis_manager(SLOW, CORNER_A);
    EXPECT_EQ(base.get_tis_manager(SLOW), nullptr);
    tis_release_db_manager_instance();
    // One error, naming the store by its revision and type names.
    std::vector<std::string> errors;
    for (const MSG_TEST_RECORD& m : capture.messages())
        if (m.kind == MSG_TEST_ERROR)
            errors.push_back(m.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("Timing store ../escape.tiscmp.slow_nominal is not saved: ../escape.tis_db_list cannot be "
                             "used: "),
              0u)
        << errors[0];
}

// One load of the slow model, from a store in memory (none, created in memory, or read from
// corner A's file), after a change on disk or of the revision.
TEST_F(TisDbManagerTest, LoadKeepsRereadsOrDropsTheStoreInMemory)
{
    enum START { NONE, CREATED, READ };
    enum RESULT { EMPTY, SAME, FRESH_A, FRESH_B };
    using CHANGE = std::function<void()>;
    const CHANGE nothing = [] {};
    const CHANGE remove_a = [this] { std::remove(store_file(SLOW, CORNER_A).c_str()); };
    const CHANGE newer_a = [this] {
        const std::filesystem::path file = store_file(SLOW, CORNER_A);
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(100));
    };
    const CHANGE a_copied_over_b = [this] {
        std::filesystem::copy_file(store_file(SLOW, CORNER_A), store_file(SLOW, CORNER_B),
                                   std::filesystem::copy_options::overwrite_existing);
    };
    const CHANGE other_revision = [] { cdb_test_open_revision("other"); };
    struct ROW
    {
        const char* name;
        START start;
        CHANGE change;
        DEV_TIMING_MODEL_ENUM corner;
        RESULT result;
    } rows[] = {
        {"nothing on disk", NONE, remove_a, CORNER_A, EMPTY},
        {"nothing in memory", NONE, nothing, CORNER_A, FRESH_A},
        {"zero time stamp", CREATED, nothing, CORNER_A, SAME},
        {"zero time stamp, other corner", CREATED, nothing, CORNER_B, FRESH_B},
        {"up to date", READ, nothing, CORNER_A, SAME},
        {"newer file", READ, newer_a, CORNER_A, FRESH_A},
        {"file gone", READ, remove_a, CORNER_A, EMPTY},
        {"other corner", READ, nothing, CORNER_B, FRESH_B},
        {"stale file of the other corner", READ, a_copied_over_b, CORNER_B, EMPTY},
        {"revision change", READ, other_revision, CORNER_A, EMPTY},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        tis_release_db_manager_instance();
        cdb_test_open_revision("rev");
        for (DEV_TIMING_MODEL_ENUM corner : {CORNER_A, CORNER_B})
        {
            db().create_tis_manager(1, SLOW);
            fill(db().get_tis_manager(SLOW), corner);
            db().set_valid_in_memory(SLOW, corner);
            db().write_tis_manager(SLOW);
            db().delete_tis_manager(SLOW);
        }
        if (row.start == CREATED)
        {
            db().create_tis_manager(1, SLOW);
            db().get_tis_manager(SLOW)->set_timing_corner(CORNER_A);
        }
        else if (row.start == READ)
            db().load_tis_manager(SLOW, CORNER_A);
        TIS_MANAGER* before = db().get_tis_manager(SLOW);
        ASSERT_EQ(before != nullptr, row.start != NONE);
        // Marks the store in memory: a store read again has the voltage of its file.
        if (before != nullptr)
            before->set_voltage(1);
        row.change();

        EXPECT_TRUE(db().load_tis_manager(SLOW, row.corner));
        TIS_MANAGER* after = db().get_tis_manager(SLOW);
        switch (row.result)
        {
        case EMPTY:
            EXPECT_EQ(after, nullptr);
            break;
        case SAME:
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after, before);
            EXPECT_EQ(after->get_voltage(), 1);
            break;
        case FRESH_A:
        case FRESH_B:
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->get_voltage(), 1100);
            EXPECT_EQ(after->get_timing_corner(), row.result == FRESH_A ? CORNER_A : CORNER_B);
            EXPECT_GT(db().get_time_stamp(SLOW), 0);
            break;
        }
    }
    EXPECT_EQ(db().get_rev_name(), "other");
}

TEST_F(TisDbManagerTest, NoFileModeNeitherReadsNorWritesTheList)
{
    const std::string list = gen_generate_pdb_filename("rev", "tis_db_list", "");
    auto& entry = db().get_persistent_info()->entry(SLOW, CORNER_A);
    entry.m_exists_on_disk = true;
    entry.m_is_valid_on_disk = true;
    tis_release_db_manager_instance();
    ASSERT_TRUE(FIO_FILE_SYSTEM::exists(list));
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    tis_release_db_manager_instance();

    cdb_test_set_facade(true, true, QCU_MODE_NO_TIMING_FILES);
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    std::remove(list.c_str());
    tis_release_db_manager_instance();
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(list));
}

TEST_F(TisDbManagerTest, DefaultCornerFollowsThePartsOperatingConditions)
{
    const DEV_TIMING_MODEL_ENUM nominal = static_cast<DEV_TIMING_MODEL_ENUM>(6);
    const DEV_TIMING_MODEL_ENUM hot = static_cast<DEV_TIMING_MODEL_ENUM>(3);
    dmgr_test_add_timing_corner(7, FAST, 900, 0, 100, hot);
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(FAST), nominal);
    cdb_test_open_revision("rev");
    CDB_TEST_CHIP_ENTRY chip;
    chip.part = DEV_PART_GENERIC;
    chip.nominal_core_voltage = 900;
    chip.max_junction_temperature = 100;
    cdb_test_set_chip_entry(chip);
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(FAST), nominal);
    chip.part = 7;
    cdb_test_set_chip_entry(chip);
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(FAST), hot);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_DB_MANAGER_IMPL::get_default_timing_corner(DAT_INVALID_MODEL),
                                "type != DAT_INVALID_MODEL", "TIS");
}

// A store that would free a timing-model node twice is refused; the writer's own store is
// made safe to delete the same way.
TEST_F(TisDbManagerTest, StoreFreeingANodeTwiceIsNotRead)
{
    enum LAYOUT
    {
        ROOT_LISTED,
        PARENT_LISTED_FIRST,
        CHILD_LISTED_FIRST,
        ROOT_BELOW_LISTED,
        GRANDPARENT_LISTED_FIRST,
        CHAIN_LISTED_FROM_BELOW,
        CHAIN_LISTED_FROM_THE_MIDDLE
    };
    struct ROW
    {
        const char* name;
        LAYOUT layout;
        bool sound;
    } rows[] = {{"root listed", ROOT_LISTED, false},
                {"parent listed before its child", PARENT_LISTED_FIRST, false},
                {"child listed before its parent", CHILD_LISTED_FIRST, true},
                {"root below a listed node", ROOT_BELOW_LISTED, false},
                {"grandparent listed before its grandchild", GRANDPARENT_LISTED_FIRST, false},
                {"grandchild, child, grandparent", CHAIN_LISTED_FROM_BELOW, true},
                {"child, grandchild, grandparent", CHAIN_LISTED_FROM_THE_MIDDLE, false}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        db().create_tis_manager(2, SLOW);
        TIS_MANAGER* manager = db().get_tis_manager(SLOW);
        manager->set_timing_corner(CORNER_A);
        auto* parent = new DTM_NODE(DTM_MT_LCELL_COMB);
        auto* child = new DTM_NODE(static_cast<DTM_NODE_ENUM>(7));
        auto* grandchild = new DTM_NODE(static_cast<DTM_NODE_ENUM>(8));
        parent->add_node(child);
        child->add_node(grandchild);
        std::size_t listed = 2;
        switch (row.layout)
        {
        case ROOT_LISTED:
            manager->set_dat_run(parent);  // lent: the store in memory does not free it again
            manager->add_dtm_node(parent, 1, nullptr);
            break;
        case PARENT_LISTED_FIRST:
            manager->add_dtm_node(parent, 1, nullptr);
            manager->add_dtm_node(child, 2, nullptr);
            break;
        case CHILD_LISTED_FIRST:
            manager->add_dtm_node(child, 2, nullptr);
            manager->add_dtm_node(parent, 1, nullptr);
            break;
        case ROOT_BELOW_LISTED:
            manager->set_dat_run(child);
            manager->add_dtm_node(parent, 1, nullptr);
            break;
        case GRANDPARENT_LISTED_FIRST:
            manager->add_dtm_node(parent, 1, nullptr);
            manager->add_dtm_node(grandchild, 3, nullptr);
            break;
        case CHAIN_LISTED_FROM_BELOW:
            manager->add_dtm_node(grandchild, 3, nullptr);
            manager->add_dtm_node(child, 2, nullptr);
            manager->add_dtm_node(parent, 1, nullptr);
            listed = 3;
            break;
        case CHAIN_LISTED_FROM_THE_MIDDLE:
            manager->add_dtm_node(child, 2, nullptr);
            manager->add_dtm_node(grandchild, 3, nullptr);
            manager->add_dtm_node(parent, 1, nullptr);
            listed = 3;
            break;
        }
        db().set_valid_in_memory(SLOW, CORNER_A);
        db().write_tis_manager(SLOW);
        EXPECT_EQ(manager->check_read_node_ownership(), row.sound);
        if (!row.sound)
        {
            EXPECT_EQ(manager->get_dtm_nodes_size(), 0u);
        }
        db().delete_tis_manager(SLOW);
        if (!row.sound)
            delete parent;

        db().load_tis_manager(SLOW, CORNER_A);
        TIS_MANAGER* read = db().get_tis_manager(SLOW);
        EXPECT_EQ(read != nullptr, row.sound);
        if (read != nullptr)
        {
            EXPECT_EQ(read->get_dtm_nodes_size(), listed);
        }
        db().delete_tis_manager(SLOW);
    }
}
// A store file or list that cannot be saved or read is told once, by one error with an id that
// names what was not saved or read and why; nothing else is posted for the same cause, also
// when the database ends.  Files under a project "folder" that is a file, or in a folder where
// every write fails (as in one that is not writable, which root writes anyway), cannot be saved;
// a list that cannot be read (the folder unreadable, or, for root who reads it anyway, a folder
// in its place) is named and not overwritten at the end; a truncated store is named and not
// read, though read_tis_manager answers true.
TEST_F(TisDbManagerTest, FileThatIsNotSavedOrReadIsToldOnceByAnErrorNamingIt)
{
    enum CASE
    {
        FOLDER_IS_A_FILE,
        WRITES_FAIL,
        LIST_UNREADABLE,
        STORE_TRUNCATED
    };
    const struct ROW
    {
        const char* name;
        CASE kind;
        unsigned id;
        const char* text;
    } rows[] = {
        {"folder is a file", FOLDER_IS_A_FILE, 337009, " is not saved: "},
        {"writes fail", WRITES_FAIL, 337009, " is not saved: "},
        {"list unreadable", LIST_UNREADABLE, 337012, " is not read: "},
        {"store truncated", STORE_TRUNCATED, 337010, " is not read: "},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        TEST_FOLDER project;
        std::string folder = project.path();
        if (row.kind == FOLDER_IS_A_FILE)
        {
            folder += "/project";
            std::ofstream(folder) << "a file where the project folder should be";
        }
        gen_set_project_dir_path(folder);
        const bool saves = row.kind == FOLDER_IS_A_FILE || row.kind == WRITES_FAIL;
        if (!saves)
        {
            db().create_tis_manager(1, SLOW);
            fill(db().get_tis_manager(SLOW), CORNER_A);
            db().set_valid_in_memory(SLOW, CORNER_A);
            db().write_tis_manager(SLOW);
            ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
            tis_release_db_manager_instance();
        }
        const std::string list = folder + "/rev.tis_db_list";
        const std::string store = folder + "/rev.tiscmp.slow_nominal";
        std::string list_before;
        if (row.kind == STORE_TRUNCATED)
            std::filesystem::resize_file(store, std::filesystem::file_size(store) / 2);
        const bool as_root = ::geteuid() == 0;
        if (row.kind == LIST_UNREADABLE && as_root)
        {
            list_before = "(a folder)";
            std::filesystem::remove(list);
            std::filesystem::create_directory(list);
        }
        else if (row.kind == LIST_UNREADABLE)
        {
            std::ifstream in(list, std::ios::binary);
            list_before.assign(std::istreambuf_iterator<char>(in), {});
            ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
        }

        MSG_TEST_CAPTURE capture;
        pdb_test_fail_writes(row.kind == WRITES_FAIL);
        if (saves)
        {
            db().create_tis_manager(1, SLOW);
            fill(db().get_tis_manager(SLOW), CORNER_A);
            db().set_valid_in_memory(SLOW, CORNER_A);
            db().write_tis_manager(SLOW);
            EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        }
        else
        {
            // Nothing read either way; only a read that found a store's file answers true.
            EXPECT_EQ(db().read_tis_manager(SLOW, CORNER_A), row.kind == STORE_TRUNCATED);
            EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
        }
        tis_release_db_manager_instance();
        pdb_test_fail_writes(false);
        if (row.kind == LIST_UNREADABLE && !as_root)
            ::chmod(folder.c_str(), 0700);

        std::vector<MSG_TEST_RECORD> errors;
        for (const MSG_TEST_RECORD& m : capture.messages())
            if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_INTERNAL_ERROR)
                errors.push_back(m);
        EXPECT_EQ(errors.size(), 1u) << (errors.size() < 2 ? "" : errors[1].text);
        if (errors.size() != 1)
            continue;
        EXPECT_EQ(errors[0].kind, MSG_TEST_ERROR);
        EXPECT_EQ(errors[0].id, row.id);
        const std::string& text = errors[0].text;
        EXPECT_NE(text.find(row.text), std::string::npos) << text;
        switch (row.kind)
        {
        case FOLDER_IS_A_FILE:
        case WRITES_FAIL:
            EXPECT_EQ(text.find("Timing store " + store + " is not saved: " + list + " cannot be used: "), 0u) << text;
            EXPECT_FALSE(std::filesystem::exists(store));
            break;
        case LIST_UNREADABLE:
            EXPECT_EQ(text.find("List of saved timing stores " + list + " is not read: "), 0u) << text;
            if (as_root)
            {
                EXPECT_TRUE(std::filesystem::is_directory(list));
            }
            else
            {
                std::ifstream in(list, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), list_before) << "the list was overwritten";
            }
            break;
        case STORE_TRUNCATED:
            EXPECT_EQ(text.find("Timing store " + store + " is not read: "), 0u) << text;
            break;
        }
        if (row.kind == LIST_UNREADABLE && as_root)
            std::filesystem::remove(list);
    }
}
}  // namespace
