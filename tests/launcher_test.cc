/*
 * Checks the text of desktop launchers and the code page conversion it relies on. The launcher
 * tests split a parameter string into arguments, then compare whole launcher texts built from a
 * title, a map of setup values and a current directory. The code page tests cover telling UTF-8
 * from other bytes, converting code page 850 and cutting a string between characters.
 */
#include "installer/launcher.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "installer/codepage.h"

namespace {

TEST(LauncherTest, ParametersSplitLikeTheOldCommandLine) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  -x   5\t", {"-x", "5"}},
      {"-x 5 \"My File\"", {"-x", "5", "My File"}},
      {"a\"b c\"d", {"ab cd"}},              // quotes group inside a word
      {"\"\" x", {"", "x"}},                 // an empty quoted argument
      {"C:\\dir\\ \"unclosed x", {"C:\\dir\\", "unclosed x"}},  // backslash is plain
  };
  for (const Case& c : cases) EXPECT_EQ(splitParameters(c.line), c.args) << c.line;
}

TEST(LauncherTest, Text) {
  const std::string head = "[Desktop Entry]\nType=Application\n";
  struct Case {
    const char* what;
    std::string title;
    std::map<std::string, std::string> setup;
    std::string text;
  } cases[] = {
      {"plain", "Globe", {{"EXENAME", "/opt/h/globe"}},
       head + "Name=Globe\nExec=/opt/h/globe\nTerminal=false\n"},
      {"arguments each quoted as needed, % doubled, then string escapes",
       "Run", {{"EXENAME", "/a b/prog"}, {"PARAMETERS", "-x 5 \"My File\" $HOME 100% a\\b"}},
       head + "Name=Run\nExec=\"/a b/prog\" -x 5 \"My File\" \"\\\\$HOME\" 100%% \"a\\\\\\\\b\"\n"
              "Terminal=false\n"},
      {"a % in the program path goes through env", "P", {{"EXENAME", "/x/50%/p"}},
       head + "Name=P\nExec=env /x/50%%/p\nTerminal=false\n"},
      {"relative folder and icon from the current directory, text mode in a terminal",
       "Line`break", {{"EXENAME", "prog"}, {"STARTUPDIR", "work"}, {"ICONFILE", "i/g.png"},
                      {"PROGTYPE", "WINDOWABLEVIO"}},
       head + "Name=Line break\nExec=prog\nPath=/run/dir/work\nIcon=/run/dir/i/g.png\nTerminal=true\n"},
      {"absolute folder and icon kept", "T",
       {{"EXENAME", "/p"}, {"STARTUPDIR", "/w"}, {"ICONFILE", "/i.png"}},
       head + "Name=T\nExec=/p\nPath=/w\nIcon=/i.png\nTerminal=false\n"},
      {"code page 850 title and path become UTF-8", "Caf\x82 M\x81nchen", {{"EXENAME", "/d\x82j\x85"}},
       head + "Name=Caf\u00e9 M\u00fcnchen\nExec=/d\u00e9j\u00e0\nTerminal=false\n"},
      {"UTF-8 kept, control characters blank", "Caf\u00e9\x01", {{"EXENAME", "/p"}},
       head + "Name=Caf\u00e9 \nExec=/p\nTerminal=false\n"},
  };
  for (Case& c : cases) {
    // A backtick in the table stands for a line feed in the title, which must come out as a blank,
    // since a raw one would start a new line in the launcher.
    for (char& ch : c.title) ch = ch == '`' ? '\n' : ch;
    // Every launcher ends with its menu category and the mark that makes it MAKDSK's.
    EXPECT_EQ(launcherText(c.title, c.setup, "/run/dir"), c.text + "Categories=Utility;\nX-Heliorama-Object=true\n") << c.what;
  }
}

TEST(CodePageTest, Utf8CheckAndPrefix) {
  EXPECT_TRUE(isUtf8("plain \u00e9\u2591\U0001F30D"));
  // In turn: a continuation byte alone, an overlong form, a surrogate, a value above U+10FFFF and
  // a character cut short.
  for (const char* bad : {"\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x96"})
    EXPECT_FALSE(isUtf8(bad)) << bad;
  EXPECT_EQ(toUtf8("\xB0\xDB\xFF"), "\u2591\u2588\u00A0");  // box drawing, block, no-break space
  // The last character takes two bytes, so the whole string is 4 bytes long and a limit of 3 falls
  // inside it.
  EXPECT_EQ(utf8Prefix("ab\u00e9", 3), "ab");             // never half a character
  EXPECT_EQ(utf8Prefix("ab\u00e9", 4), "ab\u00e9");
}

// Every high byte of code page 850 as glibc's own table reads it.
TEST(CodePageTest, AllHighBytesMatchTheSystemsTable) {
  iconv_t cd = iconv_open("UTF-8", "CP850");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)}, out[8] = {};
    // iconv moves these pointers forward as it converts, so afterwards the result is what lies
    // between out and to.
    char *from = in, *to = out;
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &from, &inLeft, &to, &outLeft), static_cast<size_t>(-1)) << b;
    EXPECT_EQ(toUtf8(std::string(1, static_cast<char>(b))), std::string(out, to)) << std::hex << b;
  }
  iconv_close(cd);
}

}  // namespace
