// The monitor, print processor, service and hook steps on the real machine,
// through the real adapter (wrapped so that the calls they make can be
// read back): services created on the prefix, monitor keys, a print
// processor where Wine can install one, and a real hook library.
#include "platform/win32/win32_api.h"  // first: the staging below uses the spooler directly

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cleanup/hook_calls.h"
#include "cleanup/monitor_removal.h"
#include "cleanup/print_processor_removal.h"
#include "cleanup/service_removal.h"
#include "platform/instrumented/instrumented_machine.h"
#include "tests/platform/world.h"

namespace prunex::wine_tests {
namespace {

using namespace platform;
using platform::instrumented::Operation;

const char* const kEnvironments[] = {nullptr, kMonitorEnvironmentNtX86, kMonitorEnvironmentWin40};
constexpr const char kMonitorsKey[] = "System\\CurrentControlSet\\control\\Print\\Monitors\\";

class PageOnWindow : public IRemovalPage {
 public:
  explicit PageOnWindow(WindowHandle window) : window_(window) {}
  WindowHandle Window() override { return window_; }
  void RepaintAndAdvance() override {}
  int ShowMessage(uint32_t, uint32_t, const char*) override {
    ADD_FAILURE() << "these steps show no message";
    return IDOK;
  }

 private:
  WindowHandle window_;
};

class RealComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = conformance::MakeWorld();
    wrapped_ = std::make_unique<instrumented::InstrumentedMachine>(world_->machine());
    const std::string key = world_->ScratchKey();
    tag_ = key.substr(key.rfind('-') + 1);
    page_ = std::make_unique<PageOnWindow>(world_->CreateWindowOfClass("STATIC"));
    platform_ = std::make_unique<CPlatformInfo>(machine().system);
    ASSERT_EQ(platform_->GetPlatformFamily(), PF_WINNT);
  }
  void TearDown() override {
    for (const std::string& k : keys_) world_->machine().registry.DeleteKey(kHkeyLocalMachine, k);
    for (const std::string& path : files_) world_->machine().files.DeleteFile(path);
    wrapped_.reset();
    world_.reset();
  }

  Machine& machine() { return wrapped_->machine(); }
  instrumented::Instruments& instruments() { return wrapped_->instruments(); }
  ComponentRemovalContext Context() { return ComponentRemovalContext{machine(), *page_, *platform_, database_, {}}; }

  bool KeyExists(const std::string& path) {
    KeyHandle key;
    if (world_->machine().registry.OpenKey(kHkeyLocalMachine, path, kKeyRead, &key) != kErrSuccess) return false;
    world_->machine().registry.CloseKey(key);
    return true;
  }
  void StageKey(const std::string& path) {
    KeyHandle key;
    ASSERT_EQ(world_->machine().registry.CreateKey(kHkeyLocalMachine, path, kKeyAllAccess, &key), kErrSuccess) << path;
    world_->machine().registry.SetValue(key, "Driver", RegistryValue{kRegSz, std::string("prunexmon.dll") + '\0'});
    world_->machine().registry.CloseKey(key);
    keys_.push_back(path);
  }

  std::unique_ptr<conformance::PlatformWorld> world_;
  std::unique_ptr<instrumented::InstrumentedMachine> wrapped_;
  std::unique_ptr<PageOnWindow> page_;
  std::unique_ptr<CPlatformInfo> platform_;
  CProfileDatabase database_;
  std::string tag_;
  std::vector<std::string> keys_;
  std::vector<std::string> files_;
};

TEST_F(RealComponents, PlannedServicesAreDeletedAndSimilarNamesStay) {
  const std::string gone = "PrunexSvc" + tag_;
  const std::string stays = gone + "2";
  world_->AddService(gone);
  world_->AddService(stays);
  database_.removalPlan.services.Append(gone.c_str());
  database_.removalPlan.services.Append(("PrunexMissing" + tag_).c_str());
  ComponentRemovalContext context = Context();
  RemoveServices(context);

  EXPECT_EQ(database_.rebootNeeded, 1);
  EXPECT_TRUE(instruments().OpenHandles().empty());
  ServiceHandle manager;
  ASSERT_EQ(machine().services.OpenSCManager(kScManagerCreateService, &manager), kErrSuccess);
  ServiceHandle service;
  EXPECT_EQ(machine().services.OpenService(manager, gone, kServiceQueryStatus, &service), kErrServiceDoesNotExist);
  ASSERT_EQ(machine().services.OpenService(manager, stays, kServiceQueryStatus, &service), kErrSuccess);
  machine().services.CloseServiceHandle(service);
  machine().services.CloseServiceHandle(manager);
}

// Wine installs a monitor (AddMonitorA) only from a library that starts as
// a real monitor, so a monitor in use by a port is covered on the simulated
// machine; here the monitor is its registry key alone.
TEST_F(RealComponents, MonitorKeysGoAndSimilarNamesStay) {
  const std::string gone = "Prunex Monitor " + tag_;
  const std::string stays = gone + " 2";
  StageKey(kMonitorsKey + gone);
  StageKey(kMonitorsKey + stays);
  database_.removalPlan.monitors.Append(gone.c_str());
  ComponentRemovalContext context = Context();
  for (const char* env : kEnvironments) RemoveMonitors(context, env);

  EXPECT_FALSE(KeyExists(kMonitorsKey + gone));
  EXPECT_TRUE(KeyExists(kMonitorsKey + stays));
  // Wine keeps its monitors under that very key, so the first pass's spooler
  // deletion takes it and the later passes hear "unknown monitor".
  for (const char* env : {"(running)", "Windows NT x86", "Windows 4.0"}) {
    const std::string subject = std::string(env) + " " + gone;
    EXPECT_TRUE(instruments().Logged(Operation::kDeleteMonitor, subject, true) ||
                instruments().Logged(Operation::kDeleteMonitor, subject, false))
        << env << ": the spooler was asked";
  }
}

TEST_F(RealComponents, APlannedPrintProcessorIsDeletedThroughTheSpooler) {
  const std::string name = "PrunexPP" + tag_;
  const std::string similar = name + "2";
  for (const std::string& n : {name, similar}) {
    if (!::AddPrintProcessorA(nullptr, nullptr, const_cast<LPSTR>("winprint.dll"), const_cast<LPSTR>(n.c_str()))) {
      GTEST_SKIP() << "Wine did not install the print processor (error " << ::GetLastError() << ")";
    }
    keys_.push_back("System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors\\" + n);
  }
  database_.removalPlan.printProcessors.Append(name.c_str());
  ComponentRemovalContext context = Context();
  for (const char* env : kEnvironments) RemovePrintProcessors(context, env);

  EXPECT_TRUE(instruments().Logged(Operation::kDeletePrintProcessor, "(running) " + name));
  EXPECT_FALSE(instruments().Logged(Operation::kDeletePrintProcessor, "(running) " + similar));
  EXPECT_FALSE(instruments().Logged(Operation::kDeletePrintProcessor, "(running) " + similar, false));
  // Wine's DeletePrintProcessorA answers TRUE and deletes nothing, and the
  // running environment's pass deletes the "Windows NT x86" key, so the
  // processor is still listed here; Windows would have removed it.
}

// The hook library lies in the program's folder (beside this test), and a
// copy under another name in the driver folder: each is called once with
// the page's window, its module, the program folder and 0, with the folder
// it came from as the current directory.
TEST_F(RealComponents, HookExportsAreCalledWithTheirFourArguments) {
  std::string module;
  ASSERT_EQ(world_->machine().process.GetModuleFileName(world_->machine().process.GetModuleHandle(), 260, &module),
            kErrSuccess);
  const std::string programFolder = module.substr(0, module.rfind('\\') + 1);
  std::string drivers;
  ASSERT_EQ(world_->machine().spooler.GetPrinterDriverDirectory(nullptr, &drivers), kErrSuccess);
  std::string bytes;
  ASSERT_EQ(world_->machine().files.ReadWholeFile(programFolder + "prunexhook.dll", 0, &bytes), kErrSuccess);
  const std::string driverCopy = drivers + "\\prunexhook" + tag_ + ".dll";
  ASSERT_EQ(world_->machine().files.WriteWholeFile(driverCopy, bytes), kErrSuccess);
  files_.push_back(driverCopy);
  const std::string marker = programFolder + "prunex-hook-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  files_.push_back(marker);
  world_->machine().files.DeleteFile(marker);

  database_.removalPlan.hooks.Append("prunexhook.dll,PrunexHook");
  database_.removalPlan.hooks.Append(("prunexhook" + tag_ + ".dll,PrunexHook").c_str());
  database_.removalPlan.hooks.Append("prunexhook.dll,NoSuchExport");
  database_.removalPlan.hooks.Append("prunexhook.dll");
  ComponentRemovalContext context = Context();
  const DWORD start = ::GetTickCount();
  CallHooks(context);
  const DWORD elapsed = ::GetTickCount() - start;

  HWND window = reinterpret_cast<HWND>(page_->Window().value);
  char expectedHead[64];
  std::snprintf(expectedHead, sizeof expectedHead, "%llx|%llx|",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)),
                static_cast<unsigned long long>(::GetWindowLongPtrA(window, GWLP_HINSTANCE)));
  std::vector<std::string> lines;
  std::ifstream in(marker);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string tail = programFolder + "|0|";
  std::string driverFolder = drivers;
  std::string programNoSlash = programFolder.substr(0, programFolder.size() - 1);
  EXPECT_EQ(lines, (std::vector<std::string>{expectedHead + tail + programNoSlash, expectedHead + tail + driverFolder}));
  EXPECT_GE(elapsed, 2900u) << "a pause of one second after each of the three loaded libraries";
  std::string current;
  ASSERT_EQ(world_->machine().files.GetCurrentDirectory(260, &current), kErrSuccess);
  EXPECT_EQ(current + "\\", programFolder);
  EXPECT_TRUE(instruments().OpenHandles().empty()) << "every library is freed";
}

}  // namespace
}  // namespace prunex::wine_tests
