// User-defined flash parts in a registry store of the test's own.
#include "pgm_user_flash.h"

#include "msg_test.h"
#include "test_folder.h"
#include "test_superuser_places.h"
#include "winreg.h"
#include "winreg_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class PgmUserFlash : public ::testing::Test
{
protected:
    void SetUp() override { winreg_test_set_store_file(m_folder.file("registry")); }
    void TearDown() override { winreg_test_set_store_file(""); }

    // Writes one value of a subkey of the JTAG server's key as it is given.
    static void put(const std::string& subkey, const char* name, const std::string& text, DWORD type = REG_SZ)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("Software\\Dovrel Corporation\\JTAGServer\\" + subkey).c_str(),
                                  0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // A whole part under a subkey, with one value changed or left out (text "-").
    static void put_part(const std::string& subkey, const char* changed = nullptr, const std::string& text = "")
    {
        const char* names[] = {"Name", "Manufacid", "Devid", "Extid", "Useulvek", "Typwordptime", "Maxwordptime",
                               "Typbuffptime", "Maxbuffptime"};
        int i = 0;
        for (const char* name : names)
        {
            std::string value = i == 0 ? subkey + "_name" : std::to_string(i * 10);
            ++i;
            if (changed != nullptr && std::strcmp(name, changed) == 0)
            {
                if (text == "-")
                    continue;
                value = text;
            }
            put(subkey, name, value);
        }
    }

    static std::vector<std::string> names(std::vector<FLASH_DEVICE> parts)
    {
        std::vector<std::string> result;
        for (const FLASH_DEVICE& p : parts)
            result.push_back(p.name);
        return result;
    }

    TEST_FOLDER m_folder{"pgm_user_flash_"};
};
}  // namespace

TEST_F(PgmUserFlash, PartsRoundTripUnderTheirPartKey)
{
    EXPECT_EQ(PGM_USER_FLASH::subkey_name(0x89, 0x7E, 0x220001), "FlashPart-897E2201");
    EXPECT_EQ(PGM_USER_FLASH::subkey_name(0x189, 0x17E, 0xFF22AA01), "FlashPart-897E2201");
    EXPECT_EQ(PGM_USER_FLASH::subkey_name(0, 0, 1), "FlashPart-1");

    PGM_USER_FLASH flash;
    FLASH_DEVICE part;
    part.name = "MY_FLASH";
    part.manufacid = 0x89;
    part.devid = 0x7E;
    part.extid = 0x220001;
    part.useulvek = 1;
    part.typwordptime = -5;
    part.maxwordptime = 2147483647;
    part.typbuffptime = 7;
    part.maxbuffptime = 8;
    flash.add_user_defined_flash(&part);

    FLASH_DEVICE read;
    ASSERT_TRUE(flash.load_flash_data(&read, "FlashPart-897E2201"));
    EXPECT_EQ(read.name, "MY_FLASH");
    EXPECT_EQ(read.extid, 0x220001);
    EXPECT_EQ(read.typwordptime, -5);
    EXPECT_EQ(read.maxwordptime, 2147483647);
    EXPECT_EQ(read.maxbuffptime, 8);

    // A part that differs only in bits the key leaves out shares the subkey and replaces it.
    FLASH_DEVICE twin = part;
    twin.name = "TWIN";
    twin.extid = 0x22AA01;
    PGM_USER_FLASH other;
    other.add_user_defined_flash(&twin);
    std::vector<FLASH_DEVICE> parts;
    other.get_user_defined_flash(&parts);
    EXPECT_EQ(names(parts), std::vector<std::string>{"TWIN"});

    EXPECT_TRUE(flash.remove_user_defined_flash(0x89, 0x7E, 0x220001));
    EXPECT_FALSE(flash.remove_user_defined_flash(0x89, 0x7E, 0x220001));
    parts.clear();
    flash.get_user_defined_flash(&parts);
    EXPECT_TRUE(parts.empty());
}

TEST_F(PgmUserFlash, UnreadablePartsAreSkippedAndTheOthersStillRead)
{
    const struct
    {
        const char* subkey;
        const char* value;
        std::string text;
        bool readable;
    } cases[] = {
        {"FlashPart-1", nullptr, "", true},
        {"FlashPartX", nullptr, "", true},  // read like any subkey that begins with FlashPart
        {"Other", nullptr, "", false},
        {"FlashPart-2", "Typbuffptime", "-", false},
        {"FlashPart-3", "Name", std::string(31, 'N'), true},
        {"FlashPart-4", "Name", std::string(32, 'N'), false},
        {"FlashPart-5", "Devid", "12a", false},
        {"FlashPart-6", "Devid", "", false},
        {"FlashPart-7", "Devid", "2147483648", false},
        {"FlashPart-8", "Devid", "-2147483648", true},
        {"FlashPart-9", "Devid", "000000000000001", true},
        {"FlashPart-A", "Devid", "0000000000000001", false},  // 16 characters
        {"FlashPart-B", "Devid", " 1", false},
        {"FlashPart-C", "Devid", "-", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases)
    {
        put_part(c.subkey, c.value, c.text);
        if (c.readable)
            expected.push_back(c.value != nullptr && std::strcmp(c.value, "Name") == 0 ? c.text
                                                                                       : std::string(c.subkey) + "_name");
    }
    // A subkey name too long for the enumeration's buffer is passed over, as is a value
    // that is no string.
    put_part("FlashPart-" + std::string(40, 'L'));
    put_part("FlashPart-D");
    put("FlashPart-D", "Extid", "5", 4);

    PGM_USER_FLASH flash;
    std::vector<FLASH_DEVICE> parts;
    flash.get_user_defined_flash(&parts);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got = names(parts);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);

    // Fields read before the first bad value stay.
    FLASH_DEVICE part;
    EXPECT_FALSE(flash.load_flash_data(&part, "FlashPart-2"));
    EXPECT_EQ(part.name, "FlashPart-2_name");
    EXPECT_EQ(part.typwordptime, 50);
    EXPECT_EQ(part.typbuffptime, 0);
}

// An add that the registry refuses stops at the refusal: the superuser with a store in a folder
// of another user's is told once, not once for each of the part's values, and nothing is made.
TEST_F(PgmUserFlash, ARefusedAddIsReportedOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no store of another user to be refused";
    TEST_SUPERUSER_PLACES places("pgm_user_flash_root_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    const std::string& users = places.user;
    winreg_test_set_store_file(users + "/registry");

    FLASH_DEVICE part;
    part.name = "MY_FLASH";
    part.manufacid = 0x89;
    part.devid = 0x7E;
    MSG_TEST_CAPTURE capture;
    PGM_USER_FLASH().add_user_defined_flash(&part);
    const std::vector<MSG_TEST_RECORD> messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, 294000u);
    EXPECT_NE(messages[0].text.find(users), std::string::npos) << messages[0].text;
    EXPECT_FALSE(std::filesystem::exists(users + "/registry"));
    EXPECT_FALSE(std::filesystem::exists(users + "/registry.lock"));
}

// A store that cannot be used is told once for each add or list, naming the store: a list of no
// parts is then never all the caller hears of parts the file holds.
TEST_F(PgmUserFlash, AFailedAddOrListTellsOnce)
{
    const std::string store = m_folder.file("registry");
    FLASH_DEVICE part;
    part.name = "MY_FLASH";
    part.manufacid = 0x89;
    put_part("FlashPart-1");
    const std::string held = test_read_file(store);
    const struct
    {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"add", [&] { PGM_USER_FLASH().add_user_defined_flash(&part); }},
        {"list",
         [&] {
             std::vector<FLASH_DEVICE> parts;
             PGM_USER_FLASH().get_user_defined_flash(&parts);
             EXPECT_TRUE(parts.empty());
         }},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.name);
        // The parts' file made unreadable as a store: its first line no longer the store's own.
        ASSERT_TRUE(test_write_file(store, "#" + held));
        MSG_TEST_CAPTURE capture;
        call.call();
        const std::vector<MSG_TEST_RECORD> messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, MSG_TEST_ERROR);
        EXPECT_NE(messages[0].text.find(store), std::string::npos) << messages[0].text;
        EXPECT_EQ(test_read_file(store), "#" + held);
    }
}
