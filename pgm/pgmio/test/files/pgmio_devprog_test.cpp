// The JSON device-programming description: what it reads, the text it prints, and the input
// it refuses.
#include "pgmio_pof2_sys.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>

namespace
{
// The parser returns a raw pointer that the caller owns. Its exceptions pass through, which the
// test of refused input relies on.
std::unique_ptr<PGMIO_IPOF2_DEVPROG> parse(const std::string& text)
{
    std::istringstream in(text);
    return std::unique_ptr<PGMIO_IPOF2_DEVPROG>(pgmio_devprog_parse(in));
}

std::string print(const PGMIO_IPOF2_DEVPROG& devprog)
{
    std::ostringstream out;
    out << devprog;
    return out.str();
}

// The closing "}}" ends the sections object and then the outer one, so the argument is just the
// list of members and may be empty.
std::string with_sections(const std::string& sections)
{
    return R"({"icd_device": "icd_zq", "icd_version": "2.1", "sections": {)" + sections + "}}";
}
}  // namespace

TEST(PgmioDevprog, ReadsEverySectionKindAndPrintsItInFixedOrder)
{
    // The input order differs from the printed one on purpose. It also holds an unknown member,
    // which is skipped although its value is no object, a fractional dimension, and spare rows
    // that are unsorted and name start 10 twice.
    const auto devprog = parse(with_sections(R"(
        "AUX_CSR": {"dimension": [3, 5, 8], "order": [2, 0, 1]},
        "OPTION": {"dimension": 12.9},
        "CRAM": {"dimension": {"data": 16, "add": 4},
                 "spare": [{"start": 10, "rows": 1}, {"start": 2, "rows": 3}, {"start": 10, "rows": 7}]},
        "ignored": 1,
        "ERAM": {"dimension": {"data": 8, "add": 2}})"));
    EXPECT_EQ(devprog->get_icd_device(), "icd_zq");
    // Five members were given, and the unknown one is not counted.
    ASSERT_EQ(devprog->get_n_sections(), 4);
    const PGMIO_IPOF2_BITSDEF& cram = *devprog->get_section_def(0);
    EXPECT_EQ(cram.get_section(), PGMIO_IPOF2_BITSDESC::CRAM);
    // data times add: 16 * 4 = 64.
    EXPECT_EQ(cram.get_n_bits(), 64u);
    // Sorted by start. Of the two entries for start 10 the first is kept, so its rows are 1 and
    // not 7.
    EXPECT_EQ(cram.get_spare_rows(), (PGMIO_POF2_SPARE_ROWS{{2, 3}, {10, 1}}));
    // 12.9 is cut to 12, not rounded.
    EXPECT_EQ(devprog->get_section_def(2)->get_n_bits(), 12u);
    // The segment sizes add up: 3 + 5 + 8 = 16.
    EXPECT_EQ(devprog->get_section_def(3)->get_n_bits(), 16u);
    EXPECT_THROW(devprog->get_section_def(4), std::out_of_range);
    // A negative index must be refused as well, not turned into a large unsigned one.
    EXPECT_THROW(devprog->get_section_def(-1), std::out_of_range);
    EXPECT_EQ(print(*devprog),
              "{\n"
              "   icd_device : icd_zq,\n"
              "   icd_version : 2.1,\n"
              "   sections : {\n"
              "       CRAM :  { type : data_add, dimension : { data : 16, add : 4}, spare : [{ start : 2, rows : 3 },"
              "{ start : 10, rows : 1 }] },\n"
              "       ERAM :  { type : data_add, dimension : { data : 8, add : 2}, spare : [] },\n"
              "       OPTION :  { type : offset, dimension : 12 },\n"
              "       AUX_CSR :  { type : segment_offset, dimension : [3,5,8], \n"
              "order : [2,0,1] }\n"
              "      }\n"
              "}\n");
}

TEST(PgmioDevprog, EmptySectionsAndSignedEntries)
{
    const auto empty = parse(with_sections(""));
    EXPECT_EQ(empty->get_n_sections(), 0);
    EXPECT_EQ(print(*empty), "{\n   icd_device : icd_zq,\n   icd_version : 2.1,\n   sections : {\n      }\n}\n");
    // Signed entries are kept in the unsigned fields as they are.
    const auto io = parse(with_sections(R"("IO_CSR": {"dimension": [4], "order": [-1]})"));
    // The section that the text calls IO_CSR is known as CFF in the code.
    EXPECT_EQ(io->get_section_def(0)->get_section(), PGMIO_IPOF2_BITSDESC::CFF);
    // -1 becomes 4294967295, all 32 bits set.
    EXPECT_EQ(io->get_section_def(0)->get_segment_order(), (PGMIO_POF2_SEGMENTS{0xFFFFFFFFu}));
}

// Only std::runtime_error counts as a proper refusal. Other types, std::out_of_range among them,
// are not caught here and fail the test.
TEST(PgmioDevprog, RefusedInputThrowsRuntimeError)
{
    struct CASE
    {
        const char* name;
        std::string text;
        const char* what;  // null: any text
    };
    // The limits are met from several sides. 4294967296 is 2^32, one past a 32-bit count. A
    // segment of 2147483648 is 2^31, already too large for a signed entry. 65536 * 65536 is 2^32
    // again, though each factor fits. In [-1, 1] the first entry is kept as 4294967295, and adding
    // 1 passes the limit, so the sum is refused even though each entry is accepted.
    const CASE cases[] = {
        {"not JSON", "{", nullptr},
        {"trailing text", with_sections("") + "x", nullptr},
        {"not an object", "[1]", "Bad cast"},
        {"icd_device missing", R"({"icd_version": "1", "sections": {}})", "Object member not found: icd_device"},
        {"sections missing", R"({"icd_device": "a", "icd_version": "1"})", "Object member not found: sections"},
        {"version not a string", R"({"icd_device": "a", "icd_version": 1, "sections": {}})", "Bad cast"},
        {"spare row without rows", with_sections(R"("CRAM": {"dimension": {"data": 1, "add": 1}, "spare": [{"start": 1}]})"),
         "Object member not found: rows"},
        {"spare not an array", with_sections(R"("ERAM": {"dimension": {"data": 1, "add": 1}, "spare": {}})"), "Bad cast"},
        {"dimension a string", with_sections(R"("OPTION": {"dimension": "12"})"), "Bad cast"},
        {"empty sizes", with_sections(R"("IO_CSR": {"dimension": [], "order": [1]})"), "segment_sizes.size() > 0"},
        {"empty order", with_sections(R"("AUX_CSR": {"dimension": [1], "order": []})"), "segment_order.size() > 0"},
        {"negative count", with_sections(R"("OPTION": {"dimension": -1})"), "Number out of range"},
        {"count past 32 bits", with_sections(R"("OPTION": {"dimension": 4294967296})"), "Number out of range"},
        {"not finite", with_sections(R"("OPTION": {"dimension": 1e999})"), nullptr},
        {"segment past 32 bits", with_sections(R"("IO_CSR": {"dimension": [2147483648], "order": [0]})"),
         "Number out of range"},
        {"2D past 32 bits", with_sections(R"("CRAM": {"dimension": {"data": 65536, "add": 65536}})"),
         "Section bit count out of range"},
        {"segments past 32 bits", with_sections(R"("IO_CSR": {"dimension": [-1, 1], "order": [0]})"),
         "Section bit count out of range"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            parse(c.text);
            // Reached only if parse() returns, which means that the bad input was taken.
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            if (c.what != nullptr)
            {
                EXPECT_STREQ(e.what(), c.what);
            }
        }
    }
}
