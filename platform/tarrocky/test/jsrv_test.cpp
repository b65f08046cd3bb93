/*
 * Exercises the device table and the chain reading of the jsrv calls against simulated cables and
 * injected errors. The fixture resets the shared test state before and after a test, so a
 * definition, cable or pending failure made in one does not reach the next. The list calls are
 * used in two steps: a call with a null buffer yields the count, then a second fills an array of
 * that size. Chain calls need an order too: find the hardware, scan it, then read.
 */
#include "jsrv.h"
#include "tarrocky_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TarrockyJsrv : public ::testing::Test
{
protected:
    void SetUp() override { tarrocky_test_reset(); }
    void TearDown() override { tarrocky_test_reset(); }
    // The status comes back as a plain int, so a test can compare it with an injected code such as
    // 89 as well as with the JSRV constants.
    static int define(std::uint32_t idcode, std::uint32_t mask, std::uint8_t ir, const char* name)
    {
        const JSRV_DEVICE d{idcode, mask, ir, {}, name};
        return jsrv_define_device(&d);
    }
};

TEST_F(TarrockyJsrv, DefinedDevicesComeBackInTwoSteps)
{
    // The stale 5 shows that count is overwritten with 0 when the table is empty.
    unsigned count = 5;
    EXPECT_EQ(jsrv_get_defined_devices(&count, nullptr), JSRV_SUCCESS);
    EXPECT_EQ(count, 0u);
    // Mask bits are left out of the comparison: 0x320F10DD differs from this idcode in the top
    // nibble alone, which 0xF0000000 covers, so CLASH is rejected below although its own mask is
    // 0.
    ASSERT_EQ(define(0x020F10DD, 0xF0000000, 10, "MYDEV"), JSRV_SUCCESS);
    ASSERT_EQ(define(0x12345678, 0, 8, "OTHER"), JSRV_SUCCESS);
    // A clash under the masks, and malformed records.
    EXPECT_EQ(define(0x320F10DD, 0, 10, "CLASH"), JSRV_ERROR_ALREADY_DEFINED);
    EXPECT_EQ(define(1, 0, 0, "NOIR"), JSRV_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(define(1, 0, 8, ""), JSRV_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(jsrv_define_device(nullptr), JSRV_ERROR_INVALID_ARGUMENT);

    count = 0;
    ASSERT_EQ(jsrv_get_defined_devices(&count, nullptr), JSRV_ERROR_BUFFER_TOO_SMALL);
    ASSERT_EQ(count, 2u);
    std::vector<JSRV_DEVICE> records(count);
    ASSERT_EQ(jsrv_get_defined_devices(&count, records.data()), JSRV_SUCCESS);
    EXPECT_EQ(records[0].idcode, 0x020F10DDu);
    EXPECT_EQ(records[0].mask, 0xF0000000u);
    EXPECT_EQ(records[0].ir_length, 10);
    EXPECT_STREQ(records[0].name, "MYDEV");
    EXPECT_STREQ(records[1].name, "OTHER");

    // Removal must match the mask as well as the idcode.
    EXPECT_EQ(jsrv_undefine_device(0x020F10DD, 0), JSRV_ERROR_NOT_FOUND);
    EXPECT_EQ(jsrv_undefine_device(0x020F10DD, 0xF0000000), JSRV_SUCCESS);
    count = 1;
    ASSERT_EQ(jsrv_get_defined_devices(&count, records.data()), JSRV_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(records[0].name, "OTHER");
}

TEST_F(TarrockyJsrv, ChainMustBeScannedAndSized)
{
    tarrocky_test_add_cable("USB-1", {{0x020F10DD, 10}, {0x12345678, 8}});
    ASSERT_EQ(define(0x12345678, 0, 8, "OTHER"), JSRV_SUCCESS);
    JSRV_HARDWARE hw = nullptr;
    EXPECT_EQ(jsrv_find_hardware("USB-2", &hw, 5000), JSRV_ERROR_NOT_FOUND);
    ASSERT_EQ(jsrv_find_hardware("USB-1", &hw, 5000), JSRV_SUCCESS);
    unsigned count = 0;
    EXPECT_EQ(jsrv_read_device_chain(hw, &count, nullptr, true), JSRV_ERROR_CHAIN_NOT_SCANNED);
    ASSERT_EQ(jsrv_scan_device_chain(hw), JSRV_SUCCESS);
    EXPECT_EQ(jsrv_read_device_chain(hw, &count, nullptr, true), JSRV_ERROR_BUFFER_TOO_SMALL);
    ASSERT_EQ(count, 2u);
    std::vector<JSRV_DEVICE> chain(count);
    ASSERT_EQ(jsrv_read_device_chain(hw, &count, chain.data(), true), JSRV_SUCCESS);
    EXPECT_EQ(chain[0].idcode, 0x020F10DDu);
    // This device was never defined, so its chain record has no name.
    EXPECT_EQ(chain[0].name, nullptr);
    EXPECT_EQ(chain[1].idcode, 0x12345678u);
    EXPECT_STREQ(chain[1].name, "OTHER");
    EXPECT_EQ(jsrv_read_device_chain(nullptr, &count, chain.data(), true), JSRV_ERROR_INVALID_ARGUMENT);
}

TEST_F(TarrockyJsrv, InjectedFailuresChangeNothing)
{
    // The last argument is how many calls fail: two return 89 and the third define succeeds. Where
    // it is left out below, one call fails.
    tarrocky_test_fail(TARROCKY_DEFINE_DEVICE, 89, 2);
    EXPECT_EQ(define(1, 0, 4, "A"), 89);
    EXPECT_EQ(define(1, 0, 4, "A"), 89);
    unsigned count = 0;
    EXPECT_EQ(jsrv_get_defined_devices(&count, nullptr), JSRV_SUCCESS);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(define(1, 0, 4, "A"), JSRV_SUCCESS);
    tarrocky_test_fail(TARROCKY_UNDEFINE_DEVICE, 7);
    EXPECT_EQ(jsrv_undefine_device(1, 0), 7);
    EXPECT_EQ(jsrv_undefine_device(1, 0), JSRV_SUCCESS);
    tarrocky_test_fail(TARROCKY_GET_DEFINED_DEVICES, 5);
    EXPECT_EQ(jsrv_get_defined_devices(&count, nullptr), 5);
}

}  // namespace
