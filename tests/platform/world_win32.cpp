// The real adapter as the conformance suite sees it: scratch state lives in
// the prefix (or on the Windows machine) and is removed by the suite.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include <map>
#include <vector>

#include "tests/platform/world.h"

namespace prunex::platform::conformance {
namespace {

class Win32World : public PlatformWorld {
 public:
  Win32World() : real_(nullptr) {}
  ~Win32World() override {
    for (auto& [path, handle] : held_) ::CloseHandle(handle);
    for (HWND w : windows_) ::DestroyWindow(w);
  }

  Machine& machine() override { return real_.machine(); }
  bool IsSimulated() const override { return false; }
  uint32_t AnsiCodePage() const override { return ::GetACP(); }

  std::string ScratchFolder() const override {
    return "C:\\prunex-conformance-" + std::to_string(::GetCurrentProcessId());
  }
  std::string ScratchKey() const override {
    return "Software\\PrunexConformance-" + std::to_string(::GetCurrentProcessId());
  }

  void HoldOpen(const std::string& path, uint32_t share) override {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) held_[path] = h;
  }
  void Release(const std::string& path) override {
    auto it = held_.find(path);
    if (it == held_.end()) return;
    ::CloseHandle(it->second);
    held_.erase(it);
  }

  WindowHandle CreateWindowOfClass(const std::string& className) override {
    HWND w = ::CreateWindowExA(0, className.c_str(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
    if (w) windows_.push_back(w);
    return WindowHandle{reinterpret_cast<uintptr_t>(w)};
  }

  void ProvideDialogTemplate(ResourceName) override {}

  std::string VersionedFile() override {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\kernel32.dll";
  }

 private:
  win32::Win32Machine real_;
  std::map<std::string, HANDLE> held_;
  std::vector<HWND> windows_;
};

}  // namespace

std::unique_ptr<PlatformWorld> MakeWorld() { return std::make_unique<Win32World>(); }

}  // namespace prunex::platform::conformance
