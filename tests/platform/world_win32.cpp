// The real adapter as the conformance suite sees it: scratch state lives in
// the prefix (or on the Windows machine) and is removed by the suite.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include <setupapi.h>

#include <map>
#include <vector>

#include "tests/platform/world.h"

namespace prunex::platform::conformance {
namespace {

class Win32World : public PlatformWorld {
 public:
  Win32World() : real_(nullptr) {}
  // Cleanup runs in a fixed order: held file handles are closed first, then services, windows and
  // image lists, then printers before drivers, since a driver still used by a printer cannot be
  // deleted, then program groups and devices. Only what was recorded as added is removed.
  ~Win32World() override {
    for (auto& [path, handle] : held_) ::CloseHandle(handle);
    // If the service manager cannot be opened, none of the recorded services are deleted.
    if (SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {
      for (const std::string& name : services_) {
        if (SC_HANDLE service = ::OpenServiceA(manager, name.c_str(), DELETE)) {
          ::DeleteService(service);
          ::CloseServiceHandle(service);
        }
      }
      ::CloseServiceHandle(manager);
    }
    for (HWND w : windows_) ::DestroyWindow(w);
    for (HIMAGELIST list : imageLists_) ::ImageList_Destroy(list);
    for (const std::string& name : printers_) {
      HANDLE h = nullptr;
      PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
      // A printer that is already gone fails to open and is skipped.
      if (::OpenPrinterA(const_cast<LPSTR>(name.c_str()), &h, &all)) {
        ::DeletePrinter(h);
        ::ClosePrinter(h);
      }
    }
    for (const auto& [environment, name] : drivers_) {
      ::DeletePrinterDriverA(nullptr, environment.empty() ? nullptr : const_cast<LPSTR>(environment.c_str()),
                             const_cast<LPSTR>(name.c_str()));
    }
    for (const auto& [group, item] : programItems_) {
      const std::string folder = ProgramsFolder() + "\\" + group;
      // The shell's group window is asked to close before its folder is emptied and removed;
      // RemoveDirectoryA only succeeds on an empty folder.
      CloseWindowsShowing(group);
      ::DeleteFileA((folder + "\\" + item + ".lnk").c_str());
      ::RemoveDirectoryA(folder.c_str());
    }
    for (const std::string& id : devices_) {
      // A fresh, classless info list is enough to open a device by its instance id for removal.
      HDEVINFO set = ::SetupDiCreateDeviceInfoList(nullptr, nullptr);
      SP_DEVINFO_DATA data{};
      data.cbSize = sizeof data;
      if (::SetupDiOpenDeviceInfoA(set, id.c_str(), nullptr, 0, &data)) ::SetupDiRemoveDevice(set, &data);
      ::SetupDiDestroyDeviceInfoList(set);
    }
  }

  Machine& machine() override { return real_.machine(); }
  bool IsSimulated() const override { return false; }
  uint32_t AnsiCodePage() const override { return ::GetACP(); }

  std::string ScratchFolder() const override {
    // The process id makes the folder unique to this run, so suites running at the same time do
    // not share scratch state.
    return "C:\\prunex-conformance-" + std::to_string(::GetCurrentProcessId());
  }
  std::string ScratchKey() const override {
    return "Software\\PrunexConformance-" + std::to_string(::GetCurrentProcessId());
  }

  void HoldOpen(const std::string& path, uint32_t share) override {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open is not recorded, so the later Release is a no-op.
    if (h != INVALID_HANDLE_VALUE) held_[path] = h;
  }
  void Release(const std::string& path) override {
    auto it = held_.find(path);
    if (it == held_.end()) return;
    ::CloseHandle(it->second);
    held_.erase(it);
  }

  WindowHandle CreateWindowOfClass(const std::string& className) override {
    // WS_POPUP without WS_VISIBLE keeps the window hidden; a failed create returns a zero handle
    // and is not recorded.
    HWND w = ::CreateWindowExA(0, className.c_str(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
    if (w) windows_.push_back(w);
    return WindowHandle{reinterpret_cast<uintptr_t>(w)};
  }

  WindowHandle CreateWindowWithSystemMenu(const std::string& className) override {
    // WS_OVERLAPPEDWINDOW gives the caption and system menu; it is also left hidden.
    HWND w = ::CreateWindowExA(0, className.c_str(), "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
    if (w) windows_.push_back(w);
    return WindowHandle{reinterpret_cast<uintptr_t>(w)};
  }

  // The keys wait in the thread's queue, where the menu's own loop reads
  // them once the popup is up: Down moves to the first item and on past
  // separators, Enter chooses.
  void AnswerNextPopup(MenuHandle popup, int position) override {
    HMENU menu = reinterpret_cast<HMENU>(popup.value);
    // The keys go to whatever window is active when this is called.
    HWND target = ::GetActiveWindow();
    auto key = [target](WPARAM vk) {
      ::PostMessageA(target, WM_KEYDOWN, vk, 1);
      ::PostMessageA(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    };
    if (position < 0) {
      key(VK_ESCAPE);
      return;
    }
    // One Down for each non-separator item up to and including `position`. Example: position 2
    // with a separator at index 1 posts two Downs, for items 0 and 2, so the highlight lands on
    // item 2.
    for (int i = 0; i <= position; ++i) {
      if (!(::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) key(VK_DOWN);
    }
    key(VK_RETURN);
  }

  std::vector<WParam> TakePostedCommands(WindowHandle window) override {
    std::vector<WParam> commands;
    MSG msg;
    // Only WM_COMMAND for this window is removed from this thread's queue; other messages stay
    // where they are.
    while (::PeekMessageA(&msg, reinterpret_cast<HWND>(window.value), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
      commands.push_back(msg.wParam);
    }
    return commands;
  }

  // The templates are compiled into the real program, so nothing needs to be done.
  void ProvideDialogTemplate(ResourceName) override {}
  void ProvidePageTemplate() override {}

  uintptr_t NewImageList() override {
    // 16 by 16, 24-bit colour images; a zero return on failure is passed to the caller and is not
    // recorded.
    HIMAGELIST list = ::ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    if (list) imageLists_.push_back(list);
    return reinterpret_cast<uintptr_t>(list);
  }

  // The list view sends NM_RCLICK with an item-activation record; a test
  // cannot press the mouse button, so the record is sent as the list would.
  void RightClickList(WindowHandle list, int item, Point point) override {
    HWND hwnd = reinterpret_cast<HWND>(list.value);
    NMITEMACTIVATE record{};
    record.hdr.hwndFrom = hwnd;
    // The list's control id fills both `idFrom` and the wParam, as a real notification carries it.
    record.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd));
    record.hdr.code = static_cast<UINT>(NM_RCLICK);
    record.iItem = item;
    record.ptAction = POINT{point.x, point.y};
    ::SendMessageA(::GetParent(hwnd), WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
  }

  // conformance_child.exe sits beside the test program: it sleeps for the
  // first number of its command line and exits with the second.
  std::string ProgramThatRuns(uint32_t milliseconds, uint32_t exitCode, std::string* commandLine) override {
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    // The `+ 1` keeps the trailing backslash, so the child's name is appended to the test
    // program's folder.
    path = path.substr(0, path.find_last_of('\\') + 1) + "conformance_child.exe";
    // Appended piece by piece: GCC 12 warns falsely on "literal" + string.
    std::string line = " ";
    line += std::to_string(milliseconds);
    line += ' ';
    line += std::to_string(exitCode);
    *commandLine = line;
    return path;
  }

  std::string VersionedFile() override {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\kernel32.dll";
  }

  // Wine keeps drivers in the registry and never looks at their files; the
  // names are those of its own PostScript driver.
  void AddDriver(const std::string& name) override { AddDriverIn("", name); }
  void AddDriverIn(const std::string& environment, const std::string& name) override {
    DRIVER_INFO_3A d{};
    // Version 0 for "Windows 4.0" and 3 for any other environment.
    d.cVersion = environment == "Windows 4.0" ? 0 : 3;
    d.pName = const_cast<LPSTR>(name.c_str());
    // An empty environment is passed as null, which names the running one.
    d.pEnvironment = environment.empty() ? nullptr : const_cast<LPSTR>(environment.c_str());
    d.pDriverPath = const_cast<LPSTR>("wineps.drv");
    d.pDataFile = const_cast<LPSTR>("generic.ppd");
    d.pConfigFile = const_cast<LPSTR>("wineps.drv");
    // Recorded only when added, so the destructor deletes nothing it did not create.
    if (::AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&d))) drivers_.emplace_back(environment, name);
  }
  void AddDriverWithFiles(const std::string& name, const std::string& helpFile,
                          const std::vector<std::string>& dependentFiles) override {
    std::string dependents;
    // A multi-string: each name followed by a NUL, plus a final NUL. Example: {"a.dll", "b.dll"}
    // becomes "a.dll\0b.dll\0\0"; an empty list becomes a lone NUL.
    for (const std::string& file : dependentFiles) dependents += file + '\0';
    dependents += '\0';
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>(name.c_str());
    d.pDriverPath = const_cast<LPSTR>("wineps.drv");
    d.pDataFile = const_cast<LPSTR>("generic.ppd");
    d.pConfigFile = const_cast<LPSTR>("wineps.drv");
    d.pHelpFile = const_cast<LPSTR>(helpFile.c_str());
    d.pDependentFiles = dependents.data();
    if (::AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&d))) drivers_.emplace_back("", name);
  }
  void AddPrinter(const std::string& name, const std::string& driver) override {
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>(name.c_str());
    p.pPortName = const_cast<LPSTR>("FILE:");
    p.pDriverName = const_cast<LPSTR>(driver.c_str());
    p.pPrintProcessor = const_cast<LPSTR>("winprint");
    p.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE h = ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    if (h) {
      ::ClosePrinter(h);
      printers_.push_back(name);
    }
  }
  void SetPrinterData(const std::string& printer, const std::string& valueName, const std::string& text) override {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // An unknown printer, or one that cannot be opened with full access, is left unchanged.
    if (!::OpenPrinterA(const_cast<LPSTR>(printer.c_str()), &h, &all)) return;
    ::SetPrinterDataA(h, const_cast<LPSTR>(valueName.c_str()), REG_SZ,
                      reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())), static_cast<DWORD>(text.size() + 1));
    ::ClosePrinter(h);
  }

  void AddService(const std::string& name) override {
    SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (!manager) return;
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::string binary = std::string(system) + "\\svchost.exe";
    // The service is created without being started, as a stopped own-process service with demand
    // start; its display name is the same as its name.
    SC_HANDLE service = ::CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                         binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service) {
      services_.push_back(name);
      ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(manager);
  }
  // Unlike the simulation, nothing is declared here; the real library already exports the
  // function.
  void LibraryWithExport(std::string* path, std::string* exportName) override {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    *path = std::string(system) + "\\kernel32.dll";
    *exportName = "GetTickCount";
  }

  // Devices of the printer class, registered as the setup API makes them.
  void AddDevice(const std::string& instanceId, const std::vector<std::string>& hardwareIds) override {
    static const GUID kPrinterClass = {0x4d36e979, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    HDEVINFO set = ::SetupDiCreateDeviceInfoList(&kPrinterClass, nullptr);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    if (::SetupDiCreateDeviceInfoA(set, instanceId.c_str(), &kPrinterClass, nullptr, nullptr, 0, &data)) {
      std::string ids;
      // The hardware ids are passed as a multi-string, each followed by a NUL with one more at the
      // end.
      for (const std::string& id : hardwareIds) ids += id + std::string(1, '\0');
      ids += '\0';
      ::SetupDiSetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, reinterpret_cast<const BYTE*>(ids.data()),
                                          static_cast<DWORD>(ids.size()));
      // Only a registered device is recorded for removal; one that fails to create or register
      // leaves nothing behind.
      if (::SetupDiRegisterDeviceInfo(set, &data, 0, nullptr, nullptr, nullptr)) devices_.push_back(instanceId);
    }
    ::SetupDiDestroyDeviceInfoList(set);
  }

  void AddProgramItem(const std::string& group, const std::string& item) override {
    const std::string folder = ProgramsFolder() + "\\" + group;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    HANDLE h = ::CreateFileA((folder + "\\" + item + ".lnk").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    // Recorded even if creation failed, so the destructor still tries to clean up the group.
    programItems_.emplace_back(group, item);
  }
  bool HasProgramItem(const std::string& group, const std::string& item) override {
    const std::string path = ProgramsFolder() + "\\" + group + "\\" + item + ".lnk";
    // A missing file returns false at once; a present one is checked 30 times 100 ms apart, about
    // three seconds, before true.
    for (int i = 0; i < 30; ++i) {
      if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
      ::Sleep(100);
    }
    return true;
  }

 private:
  static std::string ProgramsFolder() {
    char path[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, path);
    return path;
  }
  // Showing a group opens a window of the shell for it, in another process.
  static void CloseWindowsShowing(const std::string& group) {
    struct Search {
      std::string group;
      std::vector<HWND> found;
    } search{group, {}};
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          char title[512] = {};
          ::GetWindowTextA(w, title, sizeof title);
          // Matching is a substring search on the title, so any window whose caption contains the
          // group name is closed.
          if (std::string(title).find(s->group) != std::string::npos) s->found.push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    // WM_CLOSE is posted, not sent, so the windows may still be open when this returns.
    for (HWND w : search.found) ::PostMessageA(w, WM_CLOSE, 0, 0);
  }

  std::vector<std::pair<std::string, std::string>> programItems_;
  std::vector<std::string> devices_;
  std::vector<std::string> services_;
  std::vector<std::string> printers_;
  std::vector<std::pair<std::string, std::string>> drivers_;  // environment ("" the running one), name
  win32::Win32Machine real_;
  // Handles from HoldOpen by path, closed by Release or by the destructor.
  std::map<std::string, HANDLE> held_;
  std::vector<HWND> windows_;
  std::vector<HIMAGELIST> imageLists_;
};

}  // namespace

std::unique_ptr<PlatformWorld> MakeWorld() { return std::make_unique<Win32World>(); }

}  // namespace prunex::platform::conformance
