// HPS hand-off files: the string parser, first and repeated runs, changes, the folder clearing
// and its symbolic links, the stored signature and the CRC.
#include "pgmio_f2p.h"

#include "cfg_test.h"
#include "fio.h"
#include "gen_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_services.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The HPS I/O writer: the file holds the device name and the first segment's CFF bytes.
class FILE_HPS_IOCSR final : public PGMIO_HPS_IOCSR_ENGINE
{
public:
    FILE_HPS_IOCSR() : m_replaced(pgmio_register_hps_iocsr_engine(this)) {}
    ~FILE_HPS_IOCSR() override { pgmio_register_hps_iocsr_engine(m_replaced); }
    std::string content = "hiof";
    bool write_file(const FIO_PATH& path, std::string name, const std::vector<HPS_IOCSR_INFO*>&, std::uint32_t) override
    {
        return test_write_file(path.fullpath(), name + content);
    }
    bool read_file(FIO_PATH, std::vector<HPS_IOCSR_INFO*>**, std::string*, std::uint32_t*) override { return false; }

private:
    PGMIO_HPS_IOCSR_ENGINE* m_replaced;
};

struct HPS_WORLD
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;
    FILE_HPS_IOCSR writer;
    TEST_FOLDER project{"hps_proj_"};
    const ZUR_UROICE* device = nullptr;

    HPS_WORLD()
    {
        msg_test_start_capture();
        CHAIN_TEST_DEVICE described;
        described.name = "TKSEG";
        described.user_family = 7;
        described.pcf = "NONE";
        described.info.support_legacy_f2p = true;
        device = world.add(described);
        PGMIO_PCF_FILE_INFO* pcf = world.give(device, 64);
        const PGMIO_F2P_CONSTANTS constants(64, 1, 0x120, "ZPDS16", 4, 256, 8);
        pcf->set_f2p_constants(&constants);
        const std::uint32_t words[] = {0, 7, 8, 15};
        bool continuity[] = {false, false};
        pcf->set_soc_iocsr_infos(2, words, continuity);
        gen_set_project_dir_path(project.path());
        test_write_file(project.file("top.sof"), std::string("sof"));
        reader.script(project.file("top.sof"), {[] { return new PGMIO_BITFIELD("t", 64, false, 32); }, device, "TKSEG", false, ""});
        isw("boot.pre.bin", "boot code");
        isw("table.pre.dat", "table");
    }
    ~HPS_WORLD()
    {
        gen_test_reset();
        cfg_test_clear_overrides();
    }
    void isw(const std::string& name, const std::string& content) { test_write_file(project.file(name), content); }
    bool run(const std::string& text)
    {
        msg_test_clear_messages();
        return PGMIO_F2P::create_hps_isw(FIO_PATH(project.file("top")), text, device);
    }
    std::string entity_string(const std::string& name) const
    {
        return "#" + name + "@" + project.file("boot.pre.bin") + ";" + project.file("table.pre.dat") + ";";
    }
    std::vector<MSG_TEST_RECORD> named(const std::string& name) const
    {
        std::vector<MSG_TEST_RECORD> found;
        for (const MSG_TEST_RECORD& r : msg_test_get_messages())
            if (r.name == name)
                found.push_back(r);
        return found;
    }
};

TEST(PgmioF2pHps, ParserListsEntitiesAndRefusesMalformedStrings)
{
    unsigned long count = 0;
    std::unique_ptr<std::vector<std::string>[]> lists(
        PGMIO_F2P::parse_asm_hps_string(false, "#hps_0@boot.pre.bin;#hps_1@a.pre.x;b.pre.y;tail", count));
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"hps_0", "boot.pre.bin"}));
    EXPECT_EQ(lists[1], (std::vector<std::string>{"hps_1", "a.pre.x", "b.pre.y"}));
    for (const char* bad : {"hps_0@boot.pre.bin;", "#hps_0boot.pre.bin;", "#hps_0@boot.pre.bin", "#@x.pre.y;",
                            "#../x@boot.pre.bin;", "#..@boot.pre.bin;", "#a/b@boot.pre.bin;", "#a\\b@boot.pre.bin;",
                            "#ok@a.pre.b;#", ""})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(PGMIO_F2P::parse_asm_hps_string(false, bad, count), nullptr);
    }
}

TEST(PgmioF2pHps, FirstRunSecondRunAndAChangedFile)
{
    HPS_WORLD w;
    ASSERT_TRUE(w.run(w.entity_string("hps_0")));
    const std::string entity = w.project.file("hps_isw_handoff/hps_0/");
    EXPECT_EQ(test_read_file(entity + "boot.bin"), "boot code");
    EXPECT_EQ(test_read_file(entity + "table.dat"), "table");
    EXPECT_EQ(test_read_file(entity + "hps_0.hiof"), "TKSEGhiof");
    ASSERT_EQ(w.named("WPGMIO_ISW_UPDATE").size(), 1u);
    EXPECT_NE(w.named("WPGMIO_ISW_UPDATE")[0].text.find("hps_isw_handoff/hps_0/"), std::string::npos);

    const std::string id = test_read_file(entity + "id");
    ASSERT_TRUE(w.run(w.entity_string("hps_0")));
    EXPECT_EQ(w.named("IPGMIO_NO_ISW_UPDATE").size(), 1u);
    EXPECT_TRUE(w.named("WPGMIO_ISW_UPDATE").empty());
    EXPECT_EQ(test_read_file(entity + "id"), id);

    w.isw("table.pre.dat", "table 2");
    ASSERT_TRUE(w.run(w.entity_string("hps_0")));
    EXPECT_EQ(w.named("WPGMIO_ISW_UPDATE").size(), 1u);
    EXPECT_NE(test_read_file(entity + "id"), id);

    // A header line changed by hand: the signature counts as missing.
    std::string edited = test_read_file(entity + "id");
    edited[0] = 'd';
    test_write_file(entity + "id", edited);
    ASSERT_TRUE(w.run(w.entity_string("hps_0")));
    EXPECT_EQ(w.named("WPGMIO_ISW_UPDATE").size(), 1u);
}

TEST(PgmioF2pHps, TwoEntitiesShareTheUpdateFlag)
{
    HPS_WORLD w;
    const std::string both = w.entity_string("a") + w.entity_string("b");
    ASSERT_TRUE(w.run(both));
    ASSERT_TRUE(w.run(both));
    EXPECT_EQ(w.named("IPGMIO_NO_ISW_UPDATE").size(), 1u);
    // Only a's signature changes, yet b is listed as well.
    test_write_file(w.project.file("hps_isw_handoff/a/id"), "Do not change the content of this file\nMD5 : x\nCRC32 : 0x0\n");
    ASSERT_TRUE(w.run(both));
    const auto warnings = w.named("WPGMIO_ISW_UPDATE");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find("hps_isw_handoff/a/ and \nhps_isw_handoff/b/"), std::string::npos) << warnings[0].text;
}

TEST(PgmioF2pHps, MalformedStringsPostTheParseError)
{
    HPS_WORLD w;
    EXPECT_FALSE(w.run(""));
    EXPECT_EQ(w.named("EPGMIO_ASM_HPS_PARSE_ERROR").size(), 1u);
    for (const std::string& bad : std::vector<std::string>{"hps_0@a.pre.b;", "#../x@" + w.project.file("boot.pre.bin") + ";"})
    {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(w.run(bad));
        EXPECT_EQ(w.named("EPGMIO_ASM_HPS_PARSE_ERROR").size(), 1u);
        EXPECT_FALSE(fs::exists(w.project.file("x")));
        EXPECT_FALSE(fs::exists(w.project.file("hps_isw_handoff")));
    }
    // A file without ".pre." ends the entity: no copy, no summary.
    w.isw("plain.bin", "p");
    EXPECT_TRUE(w.run("#hps_0@" + w.project.file("plain.bin") + ";"));
    EXPECT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), 1u);
    EXPECT_TRUE(w.named("WPGMIO_ISW_UPDATE").empty() && w.named("IPGMIO_NO_ISW_UPDATE").empty());
    EXPECT_FALSE(fs::exists(w.project.file("hps_isw_handoff/hps_0/plain.bin")));
}

TEST(PgmioF2pHps, ClearingLeavesLinkedTargetsIntactAndTheCurrentFolderAlone)
{
    HPS_WORLD w;
    TEST_FOLDER outside{"hps_out_"};
    test_write_file(outside.file("keep.txt"), std::string("keep"));
    ::chmod(outside.file("keep.txt").c_str(), 0444);
    ASSERT_TRUE(w.run(w.entity_string("hps_0")));
    const std::string entity = w.project.file("hps_isw_handoff/hps_0");
    fs::create_symlink(outside.path(), entity + "/dirlink");
    fs::create_symlink(outside.file("keep.txt"), entity + "/filelink");
    fs::create_directories(entity + "/sub/deeper");
    test_write_file(entity + "/sub/deeper/x", std::string("x"));
    const fs::path cwd = fs::current_path();
    ASSERT_TRUE(w.run(w.entity_string("hps_0")));
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_FALSE(fs::exists(fs::symlink_status(entity + "/dirlink")));
    EXPECT_FALSE(fs::exists(entity + "/sub"));
    EXPECT_EQ(test_read_file(outside.file("keep.txt")), "keep");
    EXPECT_EQ(fs::status(outside.file("keep.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ::chmod(outside.file("keep.txt").c_str(), 0644);
    // A folder named through a link at its last part (with or without a slash or ".", also one
    // reached through a link on the way) is not cleared, nor is the entity folder when it is such
    // a link.
    fs::create_symlink(outside.path(), w.project.file("to_outside"));
    fs::create_symlink(w.project.path(), outside.file("to_project"));
    for (const std::string& path : {w.project.file("to_outside"), w.project.file("to_outside/"),
                                    w.project.file("to_outside/."), outside.file("to_project/to_outside/")})
    {
        SCOPED_TRACE(path);
        test_write_file(entity + "/mine", std::string("x"));
        EXPECT_FALSE(PGMIO_F2P::clear_current_directory(false, path));
        EXPECT_EQ(test_read_file(outside.file("keep.txt")), "keep");
        EXPECT_TRUE(fs::exists(entity + "/mine"));
    }
    fs::remove_all(entity);
    fs::create_symlink(outside.path(), entity);
    w.run(w.entity_string("hps_0"));
    EXPECT_FALSE(w.named("EPGMIO_FILE_IO_ERROR").empty());
    EXPECT_EQ(test_read_file(outside.file("keep.txt")), "keep");
    EXPECT_FALSE(fs::exists(outside.file("id")));
    fs::remove(entity);

    // An ISW name that leads to a folder (the project folder before an empty name) is named in
    // the message, with why it is not copied.
    cfg_set_on("PGMIO_HPS_INCLUDE_PROJ_DIR", true);
    EXPECT_TRUE(w.run("#hps_0@;"));
    ASSERT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), 1u);
    EXPECT_EQ(w.named("EPGMIO_FILE_IO_ERROR")[0].text,
              "Can't save or open file " + w.project.path() + "/: " + std::strerror(EISDIR));
    cfg_set_on("PGMIO_HPS_INCLUDE_PROJ_DIR", false);
}

// The entity folder is made or emptied only inside the very folder the hand-off folder names,
// however either is spelt: a name that only begins with the hand-off folder's text, a ".." or a
// link leading out of it, another folder and the hand-off folder itself are refused with a
// message; a hand-off folder given without its slash, or as the caller's own link to its folder,
// holds its entity folder as any other.
TEST(PgmioF2pHps, TheEntityFolderLiesInsideTheHandOffFolder)
{
    HPS_WORLD w;
    TEST_FOLDER scratch{"hps_inside_"};
    const std::string s = scratch.path();
    const std::string h = s + "/p/hps_isw_handoff";  // the project s/p's own
    // A folder of that name is in the hand-off folder, none at the root.
    const std::string unique = fs::path(s).filename().string();
    const auto reset = [&] {
        fs::remove_all(s + "/p");
        fs::remove_all(s + "/q");
        fs::remove_all(s + "/out");
        for (const std::string& made : {h + "/x", h + "/" + unique, h + "x", s + "/q/e", s + "/out/e"})
            ASSERT_TRUE(fs::create_directories(made));
        for (const std::string& file : {h + "/x/victim", h + "x/keep", s + "/q/e/keep", s + "/out/e/keep"})
            ASSERT_TRUE(test_write_file(file, "f"));
        fs::create_symlink(s + "/out", h + "/lout");
        fs::remove(s + "/hl");
        fs::create_symlink(h, s + "/hl");
        fs::remove_all(s + "/sent");
        ASSERT_TRUE(fs::create_directories(s + "/sent"));
        fs::remove(s + "/dangling");
        fs::create_symlink(s + "/sent/new", s + "/dangling");
    };
    struct ROW
    {
        std::string handoff, entity;
        bool ok;
        std::string emptied;  // the entity folder made or emptied
        std::string says = {};  // what a refusal of H says (else: E lies outside H)
    };
    const ROW rows[] = {
        {h + "/", h + "/x/", true, h + "/x"},
        {h, h + "/" + unique + "/new/", true, h + "/" + unique + "/new"},  // H without its slash
        {h, h + "/x/", true, h + "/x"},
        {s + "/hl", s + "/hl/x/", true, h + "/x"},  // H the caller's own link to its folder
        {s + "/hl/", h + "/x/", true, h + "/x"},
        {h + "/", "p/hps_isw_handoff/x/", true, h + "/x"},  // E relative to the current folder
        {h, h + "x/", false, ""},             // H's text, not a folder above
        {h + "/", s + "/q/e/", false, ""},
        {h + "/", h + "/", false, ""},
        {h, h + "/.", false, ""},
        {h + "/", h + "/x/..", false, ""},
        {h + "/", h + "/x/../../hps_isw_handoffx/", false, ""},
        {h + "/", h + "/lout/e/", false, ""},
        {s + "/dangling", s + "/dangling/e", false, "", "no folder is made through a link"},  // H a link to nothing
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(s);
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.handoff + " holding " + row.entity);
        reset();
        msg_test_clear_messages();
        EXPECT_EQ(PGMIO_F2P::create_hps_dest_folder(false, row.handoff, row.entity), row.ok);
        EXPECT_EQ(fs::exists(h + "/x/victim"), row.emptied != h + "/x");
        for (const std::string& kept : {h + "x/keep", s + "/q/e/keep", s + "/out/e/keep"})
            EXPECT_TRUE(fs::exists(kept)) << kept;
        EXPECT_FALSE(fs::exists("/" + unique));
        EXPECT_FALSE(fs::exists(h + "/hps_isw_handoffx"));
        EXPECT_FALSE(fs::exists(s + "/sent/new"));
        if (row.ok)
        {
            EXPECT_TRUE(w.named("EPGMIO_FILE_IO_ERROR").empty());
            EXPECT_TRUE(fs::is_directory(row.emptied) && fs::is_empty(row.emptied));
        }
        else
        {
            ASSERT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), 1u);
            const std::string text = w.named("EPGMIO_FILE_IO_ERROR")[0].text;
            // A refusal of H itself names H.
            const std::string& named = row.says.empty() ? row.entity : row.handoff;
            EXPECT_EQ(text.rfind("Can't save or open file " + named + ": ", 0), 0u) << text;
            EXPECT_NE(text.find(row.says.empty() ? "inside the folder " + h : row.says), std::string::npos) << text;
        }
        // The ISW copy goes into the same entity folder of the project's hand-off folder, or
        // nowhere with the same refusal.
        if (!row.says.empty())
            continue;
        msg_test_clear_messages();
        ASSERT_TRUE(test_write_file(h + "/boot.bin", "unrelated"));
        std::string isw = w.project.file("boot.pre.bin");
        EXPECT_EQ(PGMIO_F2P::create_hps_isw_file(false, s + "/p", row.entity, isw), row.ok);
        EXPECT_EQ(test_read_file(h + "/boot.bin"), "unrelated");
        for (const std::string& kept : {h + "x", s + "/q/e", s + "/out/e"})
            EXPECT_FALSE(fs::exists(kept + "/boot.bin")) << kept;
        if (row.ok)
        {
            EXPECT_TRUE(fs::equivalent(isw, row.emptied + "/boot.bin")) << isw;  // as E is spelled
            EXPECT_EQ(test_read_file(row.emptied + "/boot.bin"), "boot code");
            EXPECT_TRUE(w.named("EPGMIO_FILE_IO_ERROR").empty());
        }
        else
        {
            ASSERT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), 1u);
            const std::string text = w.named("EPGMIO_FILE_IO_ERROR")[0].text;
            EXPECT_EQ(text.rfind("Can't save or open file " + row.entity + ": ", 0), 0u) << text;
            EXPECT_NE(text.find("inside the folder " + h), std::string::npos) << text;
        }
    }
    fs::current_path(cwd);
}

// A refused or failed clearing removes nothing and says why: the superuser's clearing of a tree
// holding another user's folder anywhere, and an ordinary user's hand-off folder that cannot be
// made or emptied (the message gives the system's cause).
TEST(PgmioF2pHps, ARefusedClearingRemovesNothingAndSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's folder to meet, no other user to run as";
    HPS_WORLD w;
    TEST_SUPERUSER_PLACES places("hps_places_");
    ASSERT_TRUE(places.make());
    const std::string tree = places.system + "/tree";
    for (const std::string& folder : {tree, tree + "/etc", tree + "/etc/d1", tree + "/z"})
        ASSERT_TRUE(fs::create_directory(folder));
    for (int i = 1; i <= 6; ++i)
    {
        test_write_file(tree + "/etc/f" + std::to_string(i), std::string("f"));
        test_write_file(tree + "/z/g" + std::to_string(i), std::string("g"));
    }
    ASSERT_TRUE(fs::create_directory(tree + "/etc/pg"));
    ASSERT_EQ(::chown((tree + "/etc/pg").c_str(), 65534, 65534), 0);
    const auto kept = [&] {
        for (int i = 1; i <= 6; ++i)
        {
            EXPECT_TRUE(fs::exists(tree + "/etc/f" + std::to_string(i)));
            EXPECT_TRUE(fs::exists(tree + "/z/g" + std::to_string(i)));
        }
        EXPECT_TRUE(fs::exists(tree + "/etc/d1"));
    };
    for (const std::string& path : {tree, tree + "/"})
    {
        SCOPED_TRACE(path);
        msg_test_clear_messages();
        EXPECT_FALSE(PGMIO_F2P::clear_current_directory(false, path));
        kept();
        ASSERT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), 1u);
        const std::string text = w.named("EPGMIO_FILE_IO_ERROR")[0].text;
        EXPECT_EQ(text.rfind("Can't save or open file " + path + ": the folder " + tree + "/etc/pg belongs to nobody", 0),
                  0u)
            << text;
    }

    // A refused clearing changes no mode either: a read-only folder of root's holding the other
    // user's folder stays read-only.
    const std::string own = places.system + "/own";
    ASSERT_TRUE(fs::create_directories(own + "/sub/x"));
    ASSERT_EQ(::chown((own + "/sub/x").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((own + "/sub").c_str(), 0500), 0);
    msg_test_clear_messages();
    EXPECT_FALSE(PGMIO_F2P::clear_current_directory(false, own));
    ASSERT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), 1u);
    EXPECT_EQ(fs::status(own + "/sub").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(fs::exists(own + "/sub/x"));
    ::chmod((own + "/sub").c_str(), 0700);
    // Nor is a hand-off folder reached through another user's link, where the superuser's own
    // link leads to the same folder.
    fs::create_symlink(places.system, places.folder.file("own_link"));
    for (const std::string& handoff : {places.link, places.link + "/", places.folder.file("own_link")})
    {
        SCOPED_TRACE(handoff);
        msg_test_clear_messages();
        const bool own_link = handoff == places.folder.file("own_link");
        EXPECT_EQ(PGMIO_F2P::create_hps_dest_folder(false, handoff, handoff + "/e/"), own_link);
        EXPECT_EQ(fs::exists(places.system + "/e"), own_link);
        EXPECT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), own_link ? 0u : 1u);
        fs::remove(places.system + "/e");
    }

    // As another user, in a folder of that user's: each row a hand-off folder and an entity
    // folder in it, and the cause the message gives.
    const std::string theirs = places.user;
    ASSERT_TRUE(test_write_file(theirs + "/file", "f"));
    ASSERT_EQ(::mkfifo((theirs + "/fifo").c_str(), 0644), 0);
    ASSERT_TRUE(fs::create_directory(theirs + "/ro"));
    ASSERT_TRUE(fs::create_directory(theirs + "/kept"));
    ASSERT_TRUE(test_write_file(theirs + "/kept/x", "x"));
    ASSERT_TRUE(fs::create_directory(theirs + "/roots"));
    for (const char* name : {"file", "fifo", "ro", "kept", "kept/x"})
        ASSERT_EQ(::lchown((theirs + "/" + name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((theirs + "/ro").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((theirs + "/kept").c_str(), 0555), 0);
    struct ROW
    {
        std::string handoff, entity;
        int cause;
    };
    const ROW rows[] = {
        {theirs + "/missing/hps_isw_handoff/", theirs + "/missing/hps_isw_handoff/e/", ENOENT},
        {theirs + "/file/", theirs + "/file/e/", ENOTDIR},
        {theirs + "/", theirs + "/fifo/", ENOTDIR},
        {theirs + "/ro/", theirs + "/ro/e/", EACCES},
        {theirs + "/roots/", theirs + "/roots/e/", EACCES},
        {theirs + "/", theirs + "/kept/", EACCES},
    };
    as_another_user([&] {
        for (const ROW& row : rows)
        {
            SCOPED_TRACE(row.entity);
            msg_test_clear_messages();
            EXPECT_FALSE(PGMIO_F2P::create_hps_dest_folder(false, row.handoff, row.entity));
            ASSERT_EQ(w.named("EPGMIO_FILE_IO_ERROR").size(), 1u);
            const std::string text = w.named("EPGMIO_FILE_IO_ERROR")[0].text;
            EXPECT_EQ(text.rfind("Can't save or open file " + theirs + "/", 0), 0u) << text;
            EXPECT_NE(text.find(std::strerror(row.cause)), std::string::npos) << text;
        }
        EXPECT_TRUE(fs::exists(theirs + "/kept/x"));
    });
}

TEST(PgmioF2pHps, StoredSignatureIsReadWithinItsLines)
{
    TEST_FOLDER folder{"hps_id_"};
    const std::string entity = folder.path() + "/";
    std::string md5;
    std::string crc;
    EXPECT_TRUE(PGMIO_F2P::backup_hps_signature(false, entity, md5, crc));
    struct CASE
    {
        const char* label;
        std::string text;
        bool needs_update;
    } cases[] = {
        {"good", "Do not change the content of this file\nMD5 : abc\nCRC32 : 0x0000002A\n", false},
        {"header changed", "Do not change the content of this filE\nMD5 : abc\nCRC32 : 0x0000002A\n", true},
        {"two lines", "Do not change the content of this file\nMD5 : abc\n", true},
        {"long MD5 line cut at 127", "Do not change the content of this file\nMD5 : " + std::string(500, 'f') +
                                         "\nCRC32 : 0x1\n", false},
        {"binary", std::string("\0\xff\n\n\n", 5), true},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        test_write_file(entity + "id", c.text);
        EXPECT_EQ(PGMIO_F2P::backup_hps_signature(false, entity, md5, crc), c.needs_update);
        if (!c.needs_update)
        {
            EXPECT_LE(md5.size(), 121u);
            EXPECT_FALSE(crc.empty());
        }
        else
        {
            EXPECT_TRUE(md5.empty() && crc.empty());
        }
    }
    // A pipe in place of the ID file counts as missing and is never opened (that would block).
    fs::remove(entity + "id");
    ASSERT_EQ(::mkfifo((entity + "id").c_str(), 0600), 0);
    EXPECT_TRUE(PGMIO_F2P::backup_hps_signature(false, entity, md5, crc));
    EXPECT_TRUE(md5.empty() && crc.empty());
}

// The entity folder E is a folder however it is spelled: the ISW copy lands in it, its ID file
// and copies are looked for in it, and an unrelated file beside it in H whose name begins with
// E's name is neither overwritten nor taken for E's.
TEST(PgmioF2pHps, TheEntityFolderIsAFolderHoweverItIsSpelled)
{
    HPS_WORLD w;
    const std::string h = w.project.file("hps_isw_handoff");
    const std::string e = h + "/soc";
    const std::string good = "Do not change the content of this file\nMD5 : abc\nCRC32 : 0x0000002A\n";
    for (const std::string& spelled : {e, e + "/", h + "//soc/.", h + "/soc/../soc"})
    {
        SCOPED_TRACE(spelled);
        fs::remove_all(e);
        ASSERT_TRUE(fs::create_directories(e));
        ASSERT_TRUE(test_write_file(h + "/socboot.bin", "unrelated"));
        ASSERT_TRUE(test_write_file(h + "/socid", good));
        std::string md5, crc;
        EXPECT_TRUE(PGMIO_F2P::backup_hps_signature(false, spelled, md5, crc));  // E holds no ID file
        bool need_update = false;
        EXPECT_TRUE(PGMIO_F2P::check_hps_isw_exist(false, w.project.path(), spelled, w.project.file("boot.pre.bin"),
                                                   need_update));
        EXPECT_TRUE(need_update);  // E holds no copy
        std::string isw = w.project.file("boot.pre.bin");
        EXPECT_TRUE(PGMIO_F2P::create_hps_isw_file(false, w.project.path(), spelled, isw));
        EXPECT_EQ(isw, e + "/boot.bin");
        EXPECT_EQ(test_read_file(e + "/boot.bin"), "boot code");
        EXPECT_EQ(test_read_file(h + "/socboot.bin"), "unrelated");
        ASSERT_TRUE(test_write_file(e + "/id", good));
        EXPECT_FALSE(PGMIO_F2P::backup_hps_signature(false, spelled, md5, crc));
        EXPECT_EQ(md5, "abc");
        need_update = false;
        EXPECT_TRUE(PGMIO_F2P::check_hps_isw_exist(false, w.project.path(), spelled, w.project.file("boot.pre.bin"),
                                                   need_update));
        EXPECT_FALSE(need_update);
        EXPECT_EQ(std::distance(fs::directory_iterator(h), {}), 3);  // soc, socboot.bin, socid
    }
}

TEST(PgmioF2pHps, SignatureCrcValues)
{
    struct CASE
    {
        std::vector<unsigned char> bytes;
        std::uint32_t crc;
    } cases[] = {{{0x80}, 0xC8DF352Fu}, {{0x01}, 0x30850FF5u}, {{'a', 'b', 'c'}, 0xE0983C8Eu}, {{0, 0}, 0u}};
    for (const CASE& c : cases)
        EXPECT_EQ(PGMIO_F2P::calculate_hps_crc(c.bytes.data(), std::uint32_t(c.bytes.size() * 8), 0), c.crc);
}

// Independent check: the ID file's MD5 is md5sum over the HPS I/O file and the copies in order.
TEST(PgmioF2pHps, IdFileMd5MatchesMd5sum)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::MD5SUM, "the digest is not computed by an outside tool"))
        return;
    HPS_WORLD w;
    ASSERT_TRUE(w.run(w.entity_string("hps_0")));
    const std::string e = w.project.file("hps_isw_handoff/hps_0/");
    const std::string out = w.project.file("md5.txt");
    const std::string command = "cat " + e + "hps_0.hiof " + e + "boot.bin " + e + "table.dat | " +
                                outside_tool_path(OUTSIDE_TOOL::MD5SUM) + " > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string digest = test_read_file(out).substr(0, 32);
    EXPECT_NE(test_read_file(e + "id").find("MD5 : " + digest + "\n"), std::string::npos);
}

TEST(PgmioF2pHps, SkipSwitchTouchesNothing)
{
    HPS_WORLD w;
    cfg_set_on("PGM_SKIP_HPS_ISW_GENERATION", true);
    EXPECT_TRUE(w.run(w.entity_string("hps_0")));
    EXPECT_FALSE(fs::exists(w.project.file("hps_isw_handoff")));
}

}  // namespace
