#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private folder with an INI file in it, removed afterwards.
class CfgFile : public testing::Test
{
protected:
    void write(const std::string& text) { ASSERT_TRUE(test_write_file(m_path, text)); }
    TEST_FOLDER m_folder{"umbrith_test_"};
    std::string m_path = m_folder.file("torvane.ini");
};

}  // namespace

TEST_F(CfgFile, OverrideBeatsFileBeatsDefaultAndKeysIgnoreCase)
{
    write("PGMIO_REGTEST=on\n"
          "tis_num_threads = 0x10\n"
          "user_defined_device_file =  /data/My Devices.txt  \n"
          "USER_INI_78=1\n"
          "user_ini_92=-260\n");
    cfg_test_set_ini_file(m_path.c_str());

    EXPECT_TRUE(cfg_is_on("pgmio_regtest", false));
    EXPECT_TRUE(cfg_is_on(std::string("Pgmio_RegTest"), false));
    EXPECT_FALSE(cfg_is_on("pgmio_chiptest", false));
    EXPECT_TRUE(cfg_is_on("asm_do_dqs_bus_hack", true));
    EXPECT_EQ(cfg_get_int_value("TIS_NUM_THREADS", -1), 16);
    EXPECT_EQ(cfg_get_int_value("TIS_MISSING", -1), -1);
    EXPECT_EQ(cfg_get_value("USER_DEFINED_DEVICE_FILE"), "/data/My Devices.txt");
    EXPECT_EQ(cfg_get_value("nothing"), "");
    EXPECT_EQ(cfg_get_value("nothing", "dflt"), "dflt");
    EXPECT_TRUE(cfg_user_ini_is_on(78, false));
    EXPECT_FALSE(cfg_user_ini_is_on(80, false));
    EXPECT_EQ(cfg_get_user_ini_int_value(92, 0), -260);
    EXPECT_EQ(cfg_get_user_ini_int_value(-1, 5), 5);

    // Names of any length ignore case, also past the length looked up without a copy.
    for (const std::size_t length : {127u, 128u, 129u, 300u})
    {
        SCOPED_TRACE(length);
        const std::string upper(length, 'K'), lower(length, 'k');
        cfg_set_value((upper + "_Name").c_str(), std::to_string(length).c_str());
        EXPECT_EQ(cfg_get_int_value((lower + "_nAME").c_str(), -1), int(length));
        EXPECT_EQ(cfg_get_int_value((lower + "_name2").c_str(), -1), -1);
    }

    cfg_set_on("PGMIO_REGTEST", false);
    cfg_set_value("tis_num_threads", "3");
    cfg_set_on("pgmio_gz_compress_jbc");
    EXPECT_FALSE(cfg_is_on("pgmio_regtest", true));
    EXPECT_EQ(cfg_get_int_value("tis_num_threads", -1), 3);
    EXPECT_TRUE(cfg_is_on("PGMIO_GZ_COMPRESS_JBC", false));

    // Clearing a value uncovers the file again.
    write("pgmio_regtest=on\ntis_num_threads=7\n");
    cfg_test_clear_override("TIS_NUM_THREADS");
    EXPECT_EQ(cfg_get_int_value("tis_num_threads", -1), 16);  // the file is not read again yet
    EXPECT_FALSE(cfg_is_on("pgmio_regtest", true));
    cfg_test_clear_overrides();
    EXPECT_TRUE(cfg_is_on("pgmio_regtest", false));
}

TEST_F(CfgFile, ReloadReadsTheFileAgainAndDropsValuesSetByTheProgram)
{
    write("pgmio_regtest=on\ntis_num_threads=0x10\n");
    cfg_test_set_ini_file(m_path.c_str());
    cfg_set_on("PGMIO_REGTEST", false);
    cfg_set_value("tis_num_threads", "3");
    cfg_set_value("PGMIO_USING_CPF_ADVANCED_OPTIONS", "1");
    EXPECT_EQ(cfg_get_int_value("tis_num_threads", -1), 3);
    EXPECT_TRUE(cfg_is_on("pgmio_using_cpf_advanced_options", false));

    write("pgmio_regtest=on\ntis_num_threads=7\n");
    EXPECT_TRUE(cfg_reload());
    EXPECT_TRUE(cfg_is_on("pgmio_regtest", false));
    EXPECT_EQ(cfg_get_int_value("tis_num_threads", -1), 7);
    EXPECT_FALSE(cfg_is_on("pgmio_using_cpf_advanced_options", false));
    EXPECT_EQ(cfg_get_value("PGMIO_USING_CPF_ADVANCED_OPTIONS", "-"), "-");
}

TEST_F(CfgFile, MalformedLinesAndValuesAreSkipped)
{
    std::string text = "# comment=on\n"
                       "; other=on\n"
                       "[section]\n"
                       "no equals sign\n"
                       "=on\n"
                       "bad key=on\n"
                       "ctl=o\x01n\n"
                       "nul=a";
    text += '\0';
    text += "b\n";
    text += "long=" + std::string(70000, 'x') + "\n";
    text += "flag=maybe\n"
            "num=12abc\n"
            "big=2147483648\n"
            "small=-2147483648\n"
            "hex=0x7fffffff\n"
            "crlf=off\r\n"
            "dup=1\n"
            "dup=0\n"
            "last=yes";  // no final line break
    write(text);
    cfg_test_set_ini_file(m_path.c_str());

    EXPECT_FALSE(cfg_is_on("comment", false));
    EXPECT_FALSE(cfg_is_on("other", false));
    EXPECT_FALSE(cfg_is_on("bad", false));
    EXPECT_FALSE(cfg_is_on("bad key", false));
    EXPECT_EQ(cfg_get_value("ctl", "-"), "-");
    EXPECT_EQ(cfg_get_value("nul", "-"), "-");
    EXPECT_EQ(cfg_get_value("long", "-"), "-");
    EXPECT_TRUE(cfg_is_on("flag", true));
    EXPECT_FALSE(cfg_is_on("flag", false));
    EXPECT_EQ(cfg_get_int_value("num", 9), 9);
    EXPECT_EQ(cfg_get_int_value("big", 9), 9);
    EXPECT_EQ(cfg_get_int_value("small", 9), -2147483647 - 1);
    EXPECT_EQ(cfg_get_int_value("hex", 9), 2147483647);
    EXPECT_FALSE(cfg_is_on("crlf", true));
    EXPECT_FALSE(cfg_is_on("dup", true));
    EXPECT_TRUE(cfg_is_on("last", false));
}

TEST_F(CfgFile, NamedPipeIsRefusedInsteadOfWaitedOn)
{
    write("x=on\n");
    cfg_test_set_ini_file(m_path.c_str());
    ASSERT_TRUE(cfg_is_on("x", false));

    const std::string fifo = m_folder.file("pipe.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(10);
    cfg_test_set_ini_file(fifo.c_str());
    EXPECT_FALSE(cfg_reload());
    EXPECT_FALSE(cfg_is_on("x", false));
    alarm(0);
}

TEST_F(CfgFile, FileComesFromEnvironmentOrWorkingDirectory)
{
    write("where=env\n");
    ASSERT_EQ(setenv("TORVANE_INI", m_path.c_str(), 1), 0);
    EXPECT_EQ(cfg_get_value("where"), "env");

    // Without the variable: torvane.ini of the working directory.
    const std::string other = m_folder.file("sub");
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_TRUE(test_write_file(other + "/torvane.ini", "where=cwd\n"));
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(other.c_str()), 0);
    unsetenv("TORVANE_INI");
    EXPECT_TRUE(cfg_reload());
    EXPECT_EQ(cfg_get_value("where"), "cwd");

    // A named file that cannot be read: reload fails, defaults answer.
    ASSERT_EQ(setenv("TORVANE_INI", (m_folder.file("absent.ini")).c_str(), 1), 0);
    EXPECT_FALSE(cfg_reload());
    EXPECT_EQ(cfg_get_value("where", "dflt"), "dflt");

    ASSERT_EQ(chdir(old_cwd), 0);
}

// The file that TORVANE_INI names cannot be read: one warning naming it, however often the
// switches are read or reloaded; a missing torvane.ini of the working directory says nothing.
// Each case runs in a process of its own (the warning comes once per process).
TEST_F(CfgFile, MissingFileNamedByTorvaneIniIsNamedOnce)
{
    MSG_TEST_CAPTURE capture;
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(m_folder.file("").c_str()), 0);  // no torvane.ini here
    unsetenv("TORVANE_INI");
    EXPECT_TRUE(cfg_reload());
    EXPECT_EQ(cfg_get_value("where", "dflt"), "dflt");
    ASSERT_EQ(chdir(old_cwd), 0);
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING), 0u);

    const std::string absent = m_folder.file("absent.ini");
    ASSERT_EQ(setenv("TORVANE_INI", absent.c_str(), 1), 0);
    EXPECT_FALSE(cfg_reload());
    EXPECT_EQ(cfg_get_value("where", "dflt"), "dflt");
    EXPECT_FALSE(cfg_reload());
    const std::vector<MSG_TEST_RECORD> messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MSG_TEST_WARNING);
    EXPECT_NE(messages[0].text.find(absent), std::string::npos) << messages[0].text;
    unsetenv("TORVANE_INI");
}

// A folder in place of the file, named before the first switch is read: warned when the
// switches are first read.
TEST_F(CfgFile, FolderNamedByTorvaneIniIsNamedOnFirstRead)
{
    MSG_TEST_CAPTURE capture;
    const std::string folder = m_folder.file("folder.ini");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(setenv("TORVANE_INI", folder.c_str(), 1), 0);
    EXPECT_FALSE(cfg_is_on("x", false));
    EXPECT_FALSE(cfg_is_on("y", false));
    const std::vector<MSG_TEST_RECORD> messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MSG_TEST_WARNING);
    EXPECT_NE(messages[0].text.find(folder), std::string::npos) << messages[0].text;
    unsetenv("TORVANE_INI");
}

// A file longer than the 16 MiB the reader takes sets none of its switches (neither the lines
// before the limit nor a line the limit cuts, nor any after it), as the warning naming the file
// says.  A file of exactly the limit is read whole.
TEST_F(CfgFile, LineCutAtTheFileLimitIsDroppedWithTheWarning)
{
    constexpr std::size_t limit = 16u << 20;
    const std::string first = "first=on\n";
    const std::string filler = "# " + std::string(1000, 'f') + "\n";
    std::string whole = first;
    while (whole.size() + filler.size() < limit - 16)
        whole += filler;
    const std::size_t room = limit - whole.size();  // more than 16
    struct ROW
    {
        const char* name;
        std::string tail;  // after the lines before the limit
        bool cut;
    } rows[] = {
        // "last=" ends at the limit, its value past it.
        {"value past the limit", "last=" + std::string(room - 5, ' ') + "on\n", true},
        {"line break at the limit", std::string(room - 1, ' ') + "\nlast=on\n", true},
        {"exactly the limit", "last=on" + std::string(room - 8, ' ') + "\n", false},
        // A line longer than the whole limit, a switch after it.
        {"line longer than the limit", "long=" + std::string(limit, 'x') + "\nlast=on\n", true},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        write(whole + row.tail);
        MSG_TEST_CAPTURE capture;
        ASSERT_EQ(setenv("TORVANE_INI", m_path.c_str(), 1), 0);
        EXPECT_EQ(cfg_reload(), !row.cut);
        unsetenv("TORVANE_INI");
        EXPECT_EQ(cfg_get_value("first", "-"), row.cut ? "-" : "on");
        EXPECT_EQ(cfg_get_value("last", "-"), row.cut ? "-" : "on");
        EXPECT_EQ(cfg_get_value("long", "-"), "-");
        const std::vector<std::pair<std::string, std::string>> set = cfg_get_switch_set();
        EXPECT_EQ(set.size(), row.cut ? 0u : 2u);
        // The warning comes once per process: the first row's.
        if (row.cut && &row == &rows[0])
        {
            const std::vector<MSG_TEST_RECORD> messages = capture.messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].kind, MSG_TEST_WARNING);
            EXPECT_NE(messages[0].text.find(m_path), std::string::npos) << messages[0].text;
        }
    }
}
