/*
 * Runs the Vio and Kbd calls, conPrintf and two screen helpers against the in-memory console, then
 * compares its grid, cursor and pending input with what is expected. Where a second thread takes
 * part, the test joins it before the final checks.
 */
#include <thread>

#include "platform/console.h"
#include "globe/screen.h"
#include "test_util.h"

namespace {

using ConsoleTest = InTempDir;

TEST_F(ConsoleTest, ClearScreenBlanksAllAndKeepsTheCursor) {
  conPrintf("some text\nmore");
  VioWrtCharStr("x", 1, 24, 79, 0);
  VioSetCurPos(3, 7, 0);
  clearScreen();
  EXPECT_EQ(console.screen(), std::string(25, '\n'));
  EXPECT_EQ(console.cursorRow(), 3);
  EXPECT_EQ(console.cursorColumn(), 7);
}

TEST_F(ConsoleTest, PressAnyKeyWritesThreeRowsBelowAndWaits) {
  VioSetCurPos(4, 10, 0);
  std::thread waiter(pressAnyKey);
  // The prompt stands three rows below row 4 and is 25 characters long, which gives the cursor
  // position checked next.
  ASSERT_TRUE(console.waitForText(7, 0, "Press any key to continue"));
  EXPECT_EQ(console.cursorRow(), 7);
  EXPECT_EQ(console.cursorColumn(), 25);
  console.pushKey('q');
  waiter.join();
  EXPECT_EQ(console.pendingKeys(), 0u);
}

TEST_F(ConsoleTest, FormattedOutputIsOnScreenAtOnceWithoutLineBreak) {
  VioSetCurPos(3, 4, 0);
  conPrintf("GMT: %i", -12);
  EXPECT_EQ(console.row(3).substr(0, 12), "    GMT: -12");
}

// The main thread's status line must not disturb the panel's printing: the
// printed text stays continuous while positioned writes come in between.
TEST_F(ConsoleTest, PositionedWritesLeaveAConcurrentPrintersCursorAlone) {
  VioSetCurPos(2, 0, 0);
  std::thread status([] {
    for (int i = 0; i < 2000; ++i)
      VioWrtCharStr(i % 2 ? "          Status: sleeping          "
                          : "Status: creating image. Please wait.",
                    36, 11, 22, 0);
  });
  std::string expected;
  // From row 2, 400 characters fill five rows of 80, so the cursor ends at row 7, column 0; only
  // the first 80 belong to row 2, and the status text on row 11 is not reached.
  for (int i = 0; i < 400; ++i) {
    char c = static_cast<char>('a' + i % 26);
    conPrintf("%c", c);
    if (i < 80) expected += c;
  }
  status.join();
  EXPECT_EQ(console.row(2), expected);
  EXPECT_EQ(console.cursorRow(), 7);
  EXPECT_EQ(console.cursorColumn(), 0);
}

TEST_F(ConsoleTest, LineInputEchoesAndStaysOnItsRow) {
  VioSetCurPos(1, 21, 0);
  console.pushLine("123");
  char text[256];
  STRINGINBUF buf = {255, 0};
  KbdStringIn(text, &buf, 0, 0);
  EXPECT_EQ(buf.cchIn, 3);
  EXPECT_EQ(std::string(text, 3), "123");
  EXPECT_EQ(console.row(1).substr(21, 3), "123");
  EXPECT_EQ(console.cursorRow(), 1);
  // An empty line still counts as input: the call returns with length 0 instead of waiting.
  console.pushLine("");
  KbdStringIn(text, &buf, 0, 0);
  EXPECT_EQ(buf.cchIn, 0);
}

}  // namespace
