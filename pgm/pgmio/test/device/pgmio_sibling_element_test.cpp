/*
 * Checks how a new chain element takes over column words from an existing one, first through the
 * tree copy alone and then through the creation of a sibling element by device name. The copy
 * tests build source and target trees by hand, run pgmio_copy_mapped_tree() and read the target's
 * first tree back. The copy takes its source tree by index but writes to tree 0 of the target. The
 * element test first loads a source element from a scripted file, then passes one element pointer
 * through successive calls.
 */
#include "pgmio_jtag_outputs.h"

#include "pgm_chain_element.h"
#include "pgmio_pcf_tree.h"
#include "pgmio_post_compile_test_world.h"

#include <gtest/gtest.h>

namespace
{
constexpr unsigned UNSUPPORTED_DEVICE = 210009;

// A column of `rows` words; `words` empty: no buffer.
PGMIO_PCF_COLUMN column(std::uint32_t rows, std::vector<std::uint32_t> words)
{
    // The row count and the buffer are set independently, so a column can count fewer or more
    // words than it holds; the copy tests rely on both.
    PGMIO_PCF_COLUMN c;
    c.n_rows = rows;
    c.data = std::move(words);
    return c;
}

// Adds a tree of the columns to `info`.
void add_tree(PGMIO_PCF_INFO& info, std::vector<PGMIO_PCF_COLUMN> columns)
{
    // Trees are appended, so their index follows the order of the calls: the first one added is
    // tree 0.
    auto* tree = new PGMIO_PCF_MAPPED_DATA(nullptr);
    tree->m_columns = std::move(columns);
    info.get_mapped_tree()->push_back(tree);
}

// Returns a copy of one column of the first tree. There must be a tree and the column must exist,
// as neither is checked.
std::vector<std::uint32_t> words_of(PGMIO_PCF_INFO& info, std::size_t column)
{
    return info.get_mapped_tree()->front()->m_columns[column].data;
}
}  // namespace

TEST(PgmioSiblingTree, CopiesTheWordsTheNewEntriesCount)
{
    PGMIO_PCF_INFO source;
    // Tree 0 is a decoy: the copy asks for index 1, and the word 9 would turn up in the target if
    // the index were ignored.
    add_tree(source, {column(1, {9})});
    add_tree(source, {column(3, {1, 2, 3}), column(2, {}), column(2, {7, 8}), column(4, {4, 5, 6, 7})});
    PGMIO_PCF_INFO target;
    // The target's own count sets how much is copied. Column 0 counts 2 of its 3 words, so from
    // {1, 2, 3} it takes 1 and 2 and keeps its last 0.
    add_tree(target, {column(2, {0, 0, 0}), column(2, {11, 12}), column(2, {0, 0}), column(0, {})});
    ASSERT_TRUE(pgmio_copy_mapped_tree(&source, 1, &target));
    EXPECT_EQ(words_of(target, 0), (std::vector<std::uint32_t>{1, 2, 0}));  // two words counted
    EXPECT_EQ(words_of(target, 1), (std::vector<std::uint32_t>{11, 12}));   // no source buffer
    EXPECT_EQ(words_of(target, 2), (std::vector<std::uint32_t>{7, 8}));
    EXPECT_TRUE(words_of(target, 3).empty());                               // counts none
}

TEST(PgmioSiblingTree, EntriesThatDoNotFitAreRefusedBeforeAnyCopy)
{
    struct Row
    {
        const char* what;
        unsigned tree;
        std::vector<PGMIO_PCF_COLUMN> source;
        std::vector<PGMIO_PCF_COLUMN> target;
        bool target_tree = true;
    };
    // In the last three rows column 0 fits and column 1 does not. A copy that checked column by
    // column would already have put 5 into column 0 before refusing.
    const Row rows[] = {
        {"tree index outside the source", 2, {column(1, {5})}, {column(1, {0})}},
        {"no tree 0 in the new element", 0, {column(1, {5})}, {}, false},
        {"new entry counts more than the source holds", 0, {column(1, {5}), column(1, {6})},
         {column(1, {0}), column(2, {0, 0})}},
        {"new entry counts more than its own buffer", 0, {column(1, {5}), column(2, {6, 7})},
         {column(1, {0}), column(2, {0})}},
        {"no new entry for a source entry with words", 0, {column(1, {5}), column(1, {6})}, {column(1, {0})}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PGMIO_PCF_INFO source;
        add_tree(source, row.source);
        PGMIO_PCF_INFO target;
        if (row.target_tree)
            add_tree(target, row.target);
        EXPECT_FALSE(pgmio_copy_mapped_tree(&source, row.tree, &target));
        // Without a target tree there is nothing for words_of() to read.
        if (row.target_tree)
        {
            EXPECT_EQ(words_of(target, 0), std::vector<std::uint32_t>{0});  // nothing copied
        }
    }
}

TEST(PgmioSiblingElement, UnknownOrUnfitSiblings)
{
    POST_COMPILE_WORLD world;
    const ZUR_UROICE* device = world.add("TKQAE32", 37);
    const ZUR_UROICE* sibling = world.add("TKQB32", 37);
    world.script(device, "top.pof");
    PGM_CHAIN_ELEMENT source;
    source.set_path(FIO_PATH(world.file("top.pof")));
    ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(&source, true, nullptr, false, PGMIO_CONFIG_SCHEME(0), false,
                                                        false));

    PGM_CHAIN_ELEMENT* element = nullptr;
    // An unknown device name fails before an element exists, so the pointer stays null.
    EXPECT_FALSE(pgmio_create_sibling_chain_element(&source, 0, "NOSUCH", &element));
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(world.posted_ids(), std::vector<unsigned>{UNSUPPORTED_DEVICE});

    // The sibling's constant tree has no mapped data: refused, the element is the new one.
    msg_test_clear_messages();
    EXPECT_FALSE(pgmio_create_sibling_chain_element(&source, 0, "TKQB32", &element));
    // A false result can still leave an element behind, so the caller has to look at the pointer
    // as well as the result.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->get_device(), sibling);
    EXPECT_EQ(element->get_path(), source.get_path());
    ASSERT_NE(element->get_bitfield(), nullptr);
    EXPECT_EQ(element->get_bitfield()->get_creator(), "Programmer");
    EXPECT_EQ(world.posted_ids(), std::vector<unsigned>{UNSUPPORTED_DEVICE});
    // A second call replaces (and frees) the first element.
    EXPECT_FALSE(pgmio_create_sibling_chain_element(&source, 0, "TKQB32", &element));
    EXPECT_EQ(element->get_device(), sibling);
    // The last element belongs to the caller; the earlier one was freed by the repeated call.
    delete element;
}
