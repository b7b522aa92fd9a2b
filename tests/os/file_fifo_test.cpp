// A FIFO is Linux's alone: the Windows build leaves this file out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/os/file.h"
#include "test_support.h"

// A FIFO in a file's place is answered at once, not waited on.
TEST(OsFile, HeldElsewhereAnswersAFifoAtOnce) {
    zt::ScopedTempDir dir;
    ASSERT_EQ(mkfifo("fifo.zva", 0644), 0);
    EXPECT_EQ(OsFileHeldElsewhere("fifo.zva"), 0);
}
