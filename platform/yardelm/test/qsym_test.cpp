/*
 * Checks that equal texts intern to one pointer, whichever constructor or thread supplies them,
 * and that sets order by text but hash by pointer. The symbol table lasts for the whole process,
 * so texts from one test remain for later ones. The checks therefore compare symbols with each
 * other and never assume an empty table.
 */
#include "qsym.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{

TEST(Qsym, EqualTextsShareOneSymbol)
{
    const std::string text = "clk_div";
    const QSYM a("clk_div");
    const QSYM b(text);
    // The view covers 7 of 11 characters, so interning must honour its length, not look for a
    // terminator.
    const QSYM c(std::string_view("clk_divider", 7));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.c_str(), b.c_str());  // one shared copy
    EXPECT_STREQ(a.c_str(), "clk_div");
    EXPECT_EQ(a.length(), 7u);

    EXPECT_NE(QSYM("clk_div"), QSYM("CLK_DIV"));   // case matters
    // The explicit length 3 matters: read as a C string, the text would end at "a" and compare
    // equal.
    EXPECT_NE(QSYM("a"), QSYM(std::string("a\0b", 3)));  // embedded zero is part of the text

    EXPECT_EQ(QSYM(), QSYM(""));
    EXPECT_EQ(QSYM(static_cast<const char*>(nullptr)), QSYM());
    EXPECT_TRUE(QSYM().empty());
}

TEST(Qsym, OrderIsTextOrderAndHashFollowsIdentity)
{
    const std::set<QSYM> ordered = {QSYM("pll"), QSYM("ddio"), QSYM("lcell"), QSYM("ddio")};
    std::vector<std::string> texts;
    for (const QSYM& s : ordered)
        texts.push_back(s.str());
    EXPECT_EQ(texts, (std::vector<std::string>{"ddio", "lcell", "pll"}));
    EXPECT_FALSE(QSYM("x") < QSYM("x"));

    std::unordered_set<QSYM> set = {QSYM("a"), QSYM("b")};
    EXPECT_EQ(set.count(QSYM(std::string("a"))), 1u);
    EXPECT_EQ(set.count(QSYM("c")), 0u);
}

TEST(Qsym, ThreadsInterningTheSameTextsAgree)
{
    constexpr int k_threads = 4;
    constexpr int k_texts = 2000;
    std::vector<std::vector<const char*>> seen(k_threads, std::vector<const char*>(k_texts));
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t)
        threads.emplace_back([t, &seen] {
            // Each thread walks the texts in its own order.
            for (int i = 0; i < k_texts; ++i)
            {
                // Odd threads count down, so for t = 1, i = 0 gives n = 1999.
                const int n = (t % 2 == 0) ? i : k_texts - 1 - i;
                // Each thread fills only its own row, so no lock is needed; the pointer outlives
                // the temporary symbol.
                seen[t][n] = QSYM("net_" + std::to_string(n)).c_str();
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int i = 0; i < k_texts; ++i)
    {
        EXPECT_STREQ(seen[0][i], ("net_" + std::to_string(i)).c_str());
        // Compares addresses, not characters.
        for (int t = 1; t < k_threads; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << i;
    }
    // Texts made before many later insertions have not moved.
    EXPECT_EQ(QSYM("net_0").c_str(), seen[0][0]);
}

}  // namespace
