// The constant container: one server question per device, the first entry for every later
// name, and an entry shared by copies.
#include "pgm_pcf_container.h"

#include "msg_test.h"
#include "pgm_pcf_server_test.h"
#include "pgmio_pcf_fixtures.h"
#include "test_folder.h"

#include "gen.h"

#include <gtest/gtest.h>

#include <memory>

TEST(PgmPcfContainer, FirstQuestionFillsItAndLaterNamesGetTheFirstEntry)
{
    MSG_TEST_CAPTURE capture;
    PGM_PCF_SERVER_TEST server;
    server.add("asc", {[] { return pgmio_test_make_asc_device(); }, [] { return pgmio_test_make_asc_device(2); }});
    server.add("cfi", {[] { return pgmio_test_make_cfi_flash({{1, "F1"}}); }});

    PGM_PCF_CONTAINER container;
    const auto* first = container.get_pcf_file_info("asc");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ((*first)[1]->get_asc_info()->m_asc_info, 2u);
    EXPECT_EQ(container.get_pcf_file_info("asc"), first);
    EXPECT_EQ(container.get_pcf_file_info("cfi"), first);
    EXPECT_EQ(server.questions(), std::vector<std::string>{"asc"});
    EXPECT_TRUE(server.close_after());

    // Copies share the entry; it outlives the container it came from.
    auto copy = std::make_unique<PGM_PCF_CONTAINER>(container);
    {
        PGM_PCF_CONTAINER assigned;
        assigned = *copy;
        EXPECT_EQ(assigned.get_pcf_file_info("x"), first);
    }
    copy.reset();
    EXPECT_EQ(container.get_pcf_file_info("asc")->size(), 2u);
    EXPECT_EQ(server.questions().size(), 1u);
    EXPECT_TRUE(capture.messages().empty());
}

TEST(PgmPcfContainer, MissingEntriesListsAndServer)
{
    MSG_TEST_CAPTURE capture;
    {
        // Without a test server the container asks the constant-database server, which finds
        // neither an archive nor a control file here.
        TEST_FOLDER folder("pcfcont");
        gen_set_device_db_fullpath(folder.path());
        // The installation lacks that set: null after the server's file messages, no abort.
        PGM_PCF_CONTAINER container;
        EXPECT_EQ(container.get_pcf_file_info("any"), nullptr);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        EXPECT_GE(msg_test_count(MSG_TEST_ERROR), 1u);
    }
    PGM_PCF_SERVER_TEST server;
    server.add("empty", {});
    PGM_PCF_CONTAINER unknown;
    EXPECT_FATAL_INTERNAL_ERROR(unknown.get_pcf_file_info("unknown"), "m_pcf_entry != NULL", "PGMIO");

    PGM_PCF_CONTAINER empty;
    msg_test_clear_messages();
    EXPECT_EQ(empty.get_pcf_file_info("empty"), nullptr);
    EXPECT_TRUE(capture.messages().empty());  // the device's caller reports it
    EXPECT_EQ(empty.get_pcf_file_info("empty"), nullptr);
    EXPECT_EQ(server.questions().size(), 2u);  // the entry stays, without a list

    // An entry without a list is refused by its own getter.
    PGMIO_PCF_ENTRY entry;
    EXPECT_FATAL_INTERNAL_ERROR(entry.get_pcf_file_info(), "No PCF Info Found", "PGMIO");
}
