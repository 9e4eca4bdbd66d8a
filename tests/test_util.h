// Helpers shared by the unit tests.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_memory.h"

/// Forgets every semaphore of this process and frees their names.
void semResetForTests();

/// A fresh temporary directory that is the current directory during a test,
/// with its own XDG_RUNTIME_DIR and an in-memory console.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/heliorama-test-XXXXXX";
    dir = mkdtemp(pattern);
    oldDir = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("HELIORAMA_LOCK_DIR", dir.c_str(), 1);  // the locks of this test alone
    consoleUse(&console);
    consoleResetStop();  // an earlier test's run may have stopped
  }
  void TearDown() override {
    consoleUse(nullptr);
    ASSERT_EQ(chdir(oldDir), 0);
    free(oldDir);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  std::string dir;
  char* oldDir = nullptr;
  MemoryConsole console;
};

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

/// The 128 bytes that start a PCX map of (xmax + 1) x (ymax + 1), 8 bits
/// a plane.
inline std::vector<uint8_t> pcxHeader(uint16_t xmax, uint16_t ymax, uint8_t planes) {
  std::vector<uint8_t> h(128, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  h[4] = 7;  // Xmin and Ymin are not subtracted
  h[8] = xmax & 0xff;
  h[9] = xmax >> 8;
  h[10] = ymax & 0xff;
  h[11] = ymax >> 8;
  h[65] = planes;
  return h;
}

inline std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

inline void writeText(const std::string& path, const std::string& text) {
  writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

/// Runs a shell command and returns its standard output.
inline std::string runCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
