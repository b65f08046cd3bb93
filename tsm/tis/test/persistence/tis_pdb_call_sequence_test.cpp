// The calls that the serialisers make on a writing segment: object scopes, base names, items,
// fixed arrays and collections, as a recording segment sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg_test.h"
#include "pdb.h"
#include "tis_gorse_device.h"
#include "tis_hulm_device.h"
#include "tis_ggx_hssi_util.h"
#include "tis_gorse_pll_util.h"
#include "tis_gorse_util.h"
#include "tis_hulm_util.h"
#include "tis_util.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_util.h"

namespace
{
// A writing segment that keeps one line per call: the operation and, for items, the member
// name; object scopes name the class of their record.
class PDB_CALLS_SEGMENT : public PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>
{
public:
    PDB_CALLS_SEGMENT()
    {
        m_is_reading = false;
        m_member_name = "";
    }
    std::vector<std::string> calls;
    int enum_answer = -1;  // a reading segment's answer to every enumeration item, if any

    void value_object_ptr(void**, const PDB_THUNK_INFO*) override { item("object_ptr"); }
    void value_array(void**, const PDB_THUNK_INFO*, unsigned, bool) override { item("array"); }
    void value_ptr(void**, const PDB_THUNK_INFO*) override { item("ptr"); }
    void value_uchar(unsigned char*) override { item("uchar"); }
    void value_short(short*) override { item("short"); }
    void value_int(int*) override { item("int"); }
    void value_uint64(unsigned long long*) override { item("uint64"); }
    void value_enum(unsigned int* p) override
    {
        item("enum");
        if (enum_answer >= 0)
            *p = static_cast<unsigned>(enum_answer);
    }
    void value_float(float*) override { item("float"); }
    void value_double(double*) override { item("double"); }
    bool value_bool(bool value) override
    {
        item("bool");
        return value;
    }
    void value_bool_ref(bool*) override { item("bool_ref"); }
    unsigned int value_bit_field(unsigned int value, unsigned int, unsigned int) override
    {
        item("bit_field");
        return value;
    }
    void* begin_object(const PDB_THUNK_INFO* record, void* object) override
    {
        calls.push_back(std::string("begin ") + record->get_type().name());
        return object;
    }
    void end_object() override { calls.push_back("end"); }
    void begin_group() override { calls.push_back("group"); }
    void end_group() override { calls.push_back("end_group"); }
    void key_class(const void*, const PDB_THUNK_INFO*) override { calls.push_back("key_class"); }
    void string_body(unsigned, std::string&) override { item("string"); }

private:
    void item(const char* kind) { calls.push_back(std::string(m_member_name) + ":" + kind); }
};

std::string pdb_calls_begin(const std::type_info& type)
{
    return std::string("begin ") + type.name();
}

const std::vector<std::string> PDB_CALLS_UTIL_BASE = {pdb_calls_begin(typeid(TIS_UTIL)), "m_dtm_node:ptr", "m_index:int",
                                                      "m_key:int", "m_manager:ptr", "end"};

std::vector<std::string> pdb_calls_join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

template <class T>
std::vector<std::string> pdb_calls_of(T& util)
{
    PDB_CALLS_SEGMENT seg;
    util.serialize(seg);
    return seg.calls;
}
}  // namespace

TEST(TisPdbCallSequenceTest, ScopesNestAndForwardingClassesOpenNone)
{
    // A group-A register: its own scope, its base's scope, the root's scope inside.
    TIS_HULM_FF_UTIL ff;
    EXPECT_EQ(pdb_calls_of(ff),
              pdb_calls_join({{pdb_calls_begin(typeid(TIS_HULM_FF_UTIL)), pdb_calls_begin(typeid(TIS_UTIL_WITH_IO_TYPE))},
                              PDB_CALLS_UTIL_BASE,
                              {"m_dtm_io_type:enum", "end", "m_input_mode:enum", "end"}}));
    // Group-B JTAG forwards to the root: no scope of its own; group-C JTAG has one.
    TIS_GORSE_JTAG_UTIL gorse_jtag;
    EXPECT_EQ(pdb_calls_of(gorse_jtag), PDB_CALLS_UTIL_BASE);
    TIS_WOLMERKV_JTAG_UTIL wolmerkv_jtag;
    EXPECT_EQ(pdb_calls_of(wolmerkv_jtag),
              pdb_calls_join({{pdb_calls_begin(typeid(TIS_WOLMERKV_JTAG_UTIL))}, PDB_CALLS_UTIL_BASE, {"end"}}));
}

TEST(TisPdbCallSequenceTest, FixedArraysAndCollectionsPassEveryElement)
{
    TIS_GORSE_PLL_UTIL pll;
    const std::vector<std::string> calls = pdb_calls_of(pll);
    int array_shorts = 0;
    int counter_shorts = 0;
    for (const std::string& call : calls)
    {
        array_shorts += call == "m_eng_delay_chain_bit_setting:short";
        counter_shorts += call == "Val:short";
    }
    EXPECT_EQ(array_shorts, 24);
    EXPECT_EQ(counter_shorts, 10);

    // An empty keyed collection: its count, its group and its key class.
    TIS_UTIL_WITH_DELAY_CHAIN_INFO chain;
    EXPECT_EQ(pdb_calls_of(chain),
              pdb_calls_join({{pdb_calls_begin(typeid(TIS_UTIL_WITH_DELAY_CHAIN_INFO))},
                              PDB_CALLS_UTIL_BASE,
                              {"m_delay_chain_delay_settings:enum", "group", "key_class", "end_group", "end"}}));
}

// A stored util array whose count is not the compiled one: the device's serialiser stops at the
// count, also where the framework goes on after the error; a device made for reading has no
// arrays for it to look at.
TEST(TisPdbCallSequenceTest, DevicesStopAtAForeignUtilCount)
{
    auto read_foreign_count = [](auto& device) {
        PDB_CALLS_SEGMENT seg;
        seg.m_is_reading = true;
        seg.enum_answer = 12345;
        MSG_TEST_CAPTURE capture;
        device.serialize(seg);
        bool reported = false;
        for (const MSG_TEST_RECORD& m : capture.messages())
            reported = reported || (m.kind == MSG_TEST_INTERNAL_ERROR && m.text.find("n == cn") != std::string::npos);
        EXPECT_TRUE(reported);
        return seg.calls;
    };
    TIS_HULM_DEVICE hulm;
    EXPECT_EQ(read_foreign_count(hulm),
              (std::vector<std::string>{pdb_calls_begin(typeid(TIS_HULM_DEVICE)), "m_utils:enum", "end"}));
    TIS_GORSE_DEVICE gorse;
    EXPECT_EQ(read_foreign_count(gorse),
              (std::vector<std::string>{pdb_calls_begin(typeid(TIS_GORSE_DEVICE)), "m_utils:enum", "end"}));
    TIS_WOLMERKV_DEVICE wolmerkv;
    EXPECT_EQ(read_foreign_count(wolmerkv),
              (std::vector<std::string>{pdb_calls_begin(typeid(TIS_WOLMERKV_DEVICE)), "m_utils:enum", "end"}));
}
