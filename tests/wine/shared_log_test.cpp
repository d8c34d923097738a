// One log shared by runs that append to it at once, on the real file
// system: two recorders, each on a machine of its own and in a thread of its
// own, write long lines while a third writer holds the file open for
// reading and writing, as a run on another machine does. Every line of both
// arrives whole, each run's in its order, after the earlier lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run_record.h"
#include "platform/win32/win32_machine.h"

namespace prunex::wine_tests {
namespace {

std::string TempFolder() {
  char buffer[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, buffer);
  return std::string(buffer) + "prunex-shared-log";
}

// Not run by default, because under Wine it cannot pass reliably: Wine 8
// writes through an append-only handle by taking the file's size and then
// writing at that offset, two steps another writer can come between, so one
// run in two lost two of its 4,000 lines. Windows file systems put an
// append at the end under the file's own lock. Our side is one write per
// line through a handle opened for appending only (Win32Files::AppendToFile);
// run this by hand on Windows with --gtest_also_run_disabled_tests.
TEST(SharedLogOnWine, DISABLED_TwoRunsAppendingAtOnceLoseNoLine) {
  const std::string folder = TempFolder();
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "\\shared.log";
  ::DeleteFileA(path.c_str());
  const std::string earlier = "earlier run\r\n";
  {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(::WriteFile(file, earlier.data(), static_cast<DWORD>(earlier.size()), &put, nullptr));
    ::CloseHandle(file);
  }
  HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  constexpr int kLines = 2000;
  std::atomic<int> failures{0};
  auto run = [&](char who) {
    platform::win32::Win32Machine machine;
    RunRecorder recorder(machine.machine(), {path, ""}, std::string(1, who), nullptr);
    if (recorder.Start("shared") != OutputCheck::kUsable) {
      ++failures;
      return;
    }
    // Long lines: a write that is not one whole append would show.
    const std::string filler(300, who);
    for (int i = 0; i < kLines; ++i) recorder.Line(std::string(1, who), "line " + std::to_string(i), filler);
    if (recorder.WriteFailed()) ++failures;
  };
  std::thread first(run, 'A');
  std::thread second(run, 'B');
  first.join();
  second.join();
  ::CloseHandle(held);
  EXPECT_EQ(failures.load(), 0);

  std::string text;
  {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    ::CloseHandle(file);
  }
  ASSERT_EQ(text.rfind(earlier, 0), 0u);
  int next[2] = {0, 0};
  std::istringstream in(text.substr(earlier.size()));
  int whole = 0;
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty() || line.back() != '\r') << "a line without its end: " << line.substr(0, 80);
    line.pop_back();
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 4u) << line.substr(0, 120);
    if (fields[1] == "start") continue;
    ASSERT_TRUE(fields[1] == "A" || fields[1] == "B") << line.substr(0, 120);
    const int who = fields[1] == "A" ? 0 : 1;
    EXPECT_EQ(fields[2], "line " + std::to_string(next[who]++));
    EXPECT_EQ(fields[3], std::string(300, fields[1][0]));
    ++whole;
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
  EXPECT_EQ(whole, 2 * kLines);
  ::DeleteFileA(path.c_str());
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace
}  // namespace prunex::wine_tests
