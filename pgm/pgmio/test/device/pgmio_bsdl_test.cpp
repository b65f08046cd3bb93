// The BSDL reader: its statements, the checks before a device is added, and the device that
// the JTAG server and the catalogue then know.
#include "pgmio_bsdl.h"

#include "zur_uroice_catalogue_test.h"

#include "jsrv.h"
#include "pgmio_jtag_info.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// Writes small BSDL texts to disk, has PGMIO_BSDL parse them, and compares the result code and the
// fields read with what became of the device in the catalogue and in the JTAG server. Catalogue
// and server both outlive a reader. The table test therefore resets them before each file, while
// the later tests keep one or both to see what a repeated parse does. In these tests 0 means
// added, 1 a name already taken, 2 an instruction length out of range, 3 a missing name or length,
// and 4 a refusal by the server.
const std::string IR10 = "attribute INSTRUCTION_LENGTH of my_dev : entity is 10;\n";
// The quoted groups have 4 + 16 + 11 + 1 = 32 bits. The "1111" stands in a comment and must not be
// counted, or there would be 36.
const std::string ID_LINES = "attribute IDCODE_REGISTER of my_dev : entity is\n"
                             "  \"0001\" &  -- version\n"
                             "  \"0010000000000001\" & -- part\n"
                             "-- a comment between the groups \"1111\"\n"
                             "  \"00001101110\" &   -- maker\n"
                             "  \"1\";              -- mandatory\n";
// The groups joined, first one highest: 0001 0010 0000 0000 0001 0000 1101 1101.
constexpr std::uint32_t ID_VALUE = 0x120010DDu;

// The two blanks after the keyword are deliberate input: the reader must not count on a single
// one. The "is" has to follow on the same line, as the case with the name at the end of the line
// shows.
std::string entity(const std::string& name = "my_dev")
{
    return "entity  " + name + " is\n";
}

unsigned count_server_devices()
{
    unsigned n = 0;
    // With no array to fill, the call only reports how many devices there are.
    jsrv_get_defined_devices(&n, nullptr);
    return n;
}
}  // namespace

TEST_F(ZurUroiceCatalogue, BsdlStatementsAndResults)
{
    // Puts a device into the catalogue beforehand, so that the "maker device" case meets a name
    // that is already taken. Names come out in upper case, so maker_dev collides with MAKER_DEV.
    catalogue(zur_uroice_record("MAKER_DEV", 21));
    const struct
    {
        const char* label;
        std::string text;
        unsigned result;
        const char* name;
        std::uint32_t ir;
        std::uint32_t id;
        // A 1 marks a bit that is compared; an X in the file clears both the mask bit and the code
        // bit. Without a usable IDCODE the mask stays all ones and the code 0.
        std::uint32_t mask;
        // True in the cases where no code of exactly 32 bits was read: a faulty IDCODE does not
        // fail the file, it only leaves the device without a code.
        bool allow_none;
    } cases[] = {
        {"multi-line IDCODE", entity() + IR10 + ID_LINES, 0, "MY_DEV", 10, ID_VALUE, 0xFFFFFFFF, false},
        {"multi-line IDCODE with X", entity() + IR10 + [] {
             std::string lines = ID_LINES;
             // Same length as the group it replaces, so there are still 32 bits. Both cases of x
             // clear their bit: the top three go, which leaves the mask 0x1FFFFFFF.
             lines.replace(lines.find("\"0001\""), 6, "\"xXx1\"");
             return lines;
         }(),
         0, "MY_DEV", 10, 0x120010DD & 0x1FFFFFFF, 0x1FFFFFFF, false},
        {"\";\" and \"&\" in comments", entity() + IR10 + [] {
             std::string lines = ID_LINES;
             // A semicolon in a comment must not end the statement, and an ampersand there must
             // not join anything.
             lines.replace(lines.find("-- version"), 10, "-- version; & rev");
             lines.replace(lines.find("-- a comment"), 12, "-- a comment;");
             return lines;
         }(),
         0, "MY_DEV", 10, ID_VALUE, 0xFFFFFFFF, false},
        {"one-line IDCODE with X",
         entity() + IR10 + "attribute IDCODE_REGISTER of my_dev : entity is \"XXXX0010000000000001000011011101\";\n", 0,
         "MY_DEV", 10, 0x020010DD, 0x0FFFFFFF, false},
        {"IR length 2", entity() + "attribute INSTRUCTION_LENGTH of my_dev : entity is 2 ;\n", 0, "MY_DEV", 2, 0,
         0xFFFFFFFF, true},
        {"IR length 255", entity() + "attribute INSTRUCTION_LENGTH of my_dev : entity is 255;\n" + ID_LINES, 0,
         "MY_DEV", 255, ID_VALUE, 0xFFFFFFFF, false},
        {"IR length 1", entity() + "attribute INSTRUCTION_LENGTH of my_dev : entity is 1;\n", 2, "MY_DEV", 1, 0,
         0xFFFFFFFF, true},
        {"IR length 256", entity() + "attribute INSTRUCTION_LENGTH of my_dev : entity is 256;\n", 2, "MY_DEV", 256,
         0, 0xFFFFFFFF, true},
        {"31 bits", entity() + IR10 + "attribute IDCODE_REGISTER of my_dev : entity is \"0000000000000000000000000000001\";\n",
         0, "MY_DEV", 10, 0, 0xFFFFFFFF, true},
        {"33 bits on a line without &",
         entity() + IR10 + "attribute IDCODE_REGISTER of my_dev : entity is\n \"0000000000000000\" &\n"
                           " \"00000000000000001\"\n \"1\";\n",
         0, "MY_DEV", 10, 0, 0xFFFFFFFF, true},
        {"closing line short of 32 bits",
         entity() + IR10 + "attribute IDCODE_REGISTER of my_dev : entity is\n \"0001\" &\n \"1\";\n", 0, "MY_DEV",
         10, 0, 0xFFFFFFFF, true},
        {"& line without bits", entity() + IR10 + "attribute IDCODE_REGISTER of my_dev : entity is\n &\n"
                                                  " \"00010010000000000001000011011101\";\n",
         0, "MY_DEV", 10, ID_VALUE, 0xFFFFFFFF, false},
        {"name at the end of the line", "entity my_dev\nis\n" + IR10, 3, "", 10, 0, 0xFFFFFFFF, true},
        {"no IR length", entity() + ID_LINES, 3, "MY_DEV", 0, ID_VALUE, 0xFFFFFFFF, false},
        {"empty file", "", 3, "", 0, 0, 0xFFFFFFFF, true},
        {"maker device", entity("maker_dev") + "attribute INSTRUCTION_LENGTH of maker_dev : entity is 10;\n", 1,
         "MAKER_DEV", 10, 0, 0xFFFFFFFF, true},
        {"UFM", entity("ufm") + "attribute INSTRUCTION_LENGTH of ufm : entity is 10;\n", 1, "UFM", 10, 0,
         0xFFFFFFFF, true},
        {"CFM", entity("cfm") + "attribute INSTRUCTION_LENGTH of cfm : entity is 10;\n", 1, "CFM", 10, 0,
         0xFFFFFFFF, true},
        {"long line", entity() + "-- " + std::string(100000, 'x') + "\n" + IR10, 0, "MY_DEV", 10, 0, 0xFFFFFFFF,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Without both resets the MY_DEV of the case before would still be known, and the next
        // good file would give 1 instead of 0.
        tarrocky_test_reset();
        ZUR_UROICE_INDEX_STORE::delete_instance();
        ASSERT_TRUE(test_write_file(m_folder.file("dev.bsd"), c.text));
        PGMIO_BSDL reader;
        EXPECT_EQ(reader.parsing_bsdl(FIO_PATH(m_folder.file("dev.bsd"))), c.result);
        EXPECT_EQ(reader.get_device_name(), c.name);
        EXPECT_EQ(reader.get_IR_length(), c.ir);
        EXPECT_EQ(reader.get_JTAG_ID(), c.id);
        EXPECT_EQ(reader.get_Mask(), c.mask);
        EXPECT_EQ(reader.get_allow_none(), c.allow_none);
        const ZUR_UROICE* added = named("MY_DEV");
        EXPECT_EQ(added != nullptr, c.result == 0);
        EXPECT_EQ(count_server_devices(), c.result == 0 ? 1u : 0u);
        if (added != nullptr)
        {
            EXPECT_EQ(added->ir_length(), c.ir);
            EXPECT_EQ(added->jtag_info()->allow_none(), c.allow_none);
            if (!c.allow_none)
            {
                // The ignored bits are filled with ones to show that they do not matter: for
                // 0x020010DD under 0x0FFFFFFF the lookup is made with 0xF20010DD.
                EXPECT_EQ(ZUR_UROICE_INDEX::lookup_device(int(c.id | ~c.mask)), added);
            }
        }
    }
    // A missing file, or a FIFO nobody writes (refused at once), is read as an empty one.
    const std::string fifo = m_folder.file("fifo.bsd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& unreadable : {m_folder.file("none.bsd"), fifo})
    {
        SCOPED_TRACE(unreadable);
        tarrocky_test_reset();
        ZUR_UROICE_INDEX_STORE::delete_instance();
        PGMIO_BSDL reader;
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_EQ(reader.parsing_bsdl(FIO_PATH(unreadable)), 3u);
        ::alarm(0);
        EXPECT_EQ(count_server_devices(), 0u);
    }
}

TEST_F(ZurUroiceCatalogue, BsdlDeviceKnownToTheServerIsFoundNotDefinedAgain)
{
    catalogue(zur_uroice_record("MAKER_DEV", 21));
    // The text after the last statement must not disturb the result.
    ASSERT_TRUE(test_write_file(m_folder.file("dev.bsd"), entity() + IR10 + ID_LINES + "never read\n"));
    PGMIO_BSDL reader;
    ASSERT_EQ(reader.parsing_bsdl(FIO_PATH(m_folder.file("dev.bsd"))), 0u);
    // On the way in n is the room in the array, here one entry.
    unsigned n = 1;
    JSRV_DEVICE defined{};
    ASSERT_EQ(jsrv_get_defined_devices(&n, &defined), 0);
    EXPECT_EQ(defined.idcode, ID_VALUE);
    // The server's mask is 0 where the reader's is 0xFFFFFFFF for the same text, so the two cannot
    // be compared directly.
    EXPECT_EQ(defined.mask, 0u);
    EXPECT_EQ(defined.ir_length, 10u);
    EXPECT_STREQ(defined.name, "MY_DEV");

    // Again in this catalogue, and in a fresh one that learns the device from the server.
    EXPECT_EQ(reader.parsing_bsdl(FIO_PATH(m_folder.file("dev.bsd"))), 1u);
    // Only the catalogue is dropped; the server keeps its device, so the 1 that follows can only
    // come from there.
    ZUR_UROICE_INDEX_STORE::delete_instance();
    PGMIO_BSDL fresh;
    EXPECT_EQ(fresh.parsing_bsdl(FIO_PATH(m_folder.file("dev.bsd"))), 1u);
    EXPECT_EQ(count_server_devices(), 1u);

    // A refused definition keeps the server's code; nothing is added.
    ASSERT_TRUE(test_write_file(m_folder.file("other.bsd"),
                                "entity other is\nattribute INSTRUCTION_LENGTH of other : entity is 8;\n"));
    // Set just before the parse of a name not used before, so that the reader gets as far as
    // defining the device and meets the refusal.
    tarrocky_test_fail(TARROCKY_DEFINE_DEVICE, JSRV_ERROR_TABLE_FULL);
    EXPECT_EQ(fresh.parsing_bsdl(FIO_PATH(m_folder.file("other.bsd"))), 4u);
    EXPECT_EQ(fresh.get_jsrv_error(), unsigned(JSRV_ERROR_TABLE_FULL));
    EXPECT_EQ(named("OTHER"), nullptr);
}

TEST_F(ZurUroiceCatalogue, BsdlMultipleIsDefinedEachTimeButAddedOnce)
{
    catalogue(zur_uroice_record("MAKER_DEV", 21));
    const std::string text = "entity multiple is\nattribute INSTRUCTION_LENGTH of multiple : entity is 8;\n"
                             "attribute IDCODE_REGISTER of multiple : entity is \"%\";\n";
    // Two different codes under one name. For any other name the second file would give 1;
    // "multiple" must give 0 again and reach the server as a second device.
    const char* ids[] = {"00000000000000000000000000000001", "00000000000000000000000000000010"};
    for (const char* id : ids)
    {
        std::string file = text;
        file.replace(file.find('%'), 1, id);
        ASSERT_TRUE(test_write_file(m_folder.file("multi.bsd"), file));
        PGMIO_BSDL reader;
        EXPECT_EQ(reader.parsing_bsdl(FIO_PATH(m_folder.file("multi.bsd"))), 0u) << id;
    }
    EXPECT_EQ(count_server_devices(), 2u);
    std::size_t in_catalogue = 0;
    // Counted by hand, since a lookup by name would not show a second entry.
    for (const ZUR_UROICE* device : ZUR_UROICE_INDEX::get_device_list())
        in_catalogue += device->get_name() == "MULTIPLE";
    EXPECT_EQ(in_catalogue, 1u);
    // Nothing may have been asked of the user on the way.
    EXPECT_EQ(count(MSG_TEST_PROMPT), 0u);
}
