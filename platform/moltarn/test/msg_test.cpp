#include "msg.h"
#include "msg_test.h"

#include <gtest/gtest.h>

TEST(MsgFormat, Smoke)
{
    MSG_E e(nullptr);
    e.fill_args("Can't save or open file %1!s!/EPGMIO_FILE_IO_ERROR", "a.pof");
    EXPECT_EQ(e.get_text(), "Can't save or open file a.pof");
}
