// Plays the real prunex.exe through its wizard as an administrator would,
// for the demo and the end-to-end runs: it answers the component question
// with OK, chooses every offered printer except those to keep, starts the
// removal, answers the default-printer and finish messages with OK and a
// restart question with No, and prints what it saw, one line each:
//
//   question: TEXT       the component question
//   offered: NAME        a printer the selection page offered ("(kept)" or
//                        "(removed)" after it)
//   message: TEXT        a message box (line breaks as " / ")
//   exit code: N
//
//   prunex_wizard_player PROGRAM [--keep NAME]... [--shots FOLDER] [--cmdline TEXT]
//                        [--watch] [--second-after MS] [--second-cmdline TEXT]...
//                        [--interrupt]
//
// --watch: nothing is answered; every top-level window the program makes is
// printed ("window: CLASS", Wine's input method windows left out), for a
// run that must make none. --second-after MS: once the program has run that
// long, a second instance with the same command line is started and its
// exit code printed ("second instance exit code: N"). --second-cmdline TEXT
// (any number) starts instances with those command lines instead, one after
// the other ("second instance [TEXT] exit code: N").
//
// --interrupt: from the Uninstall click until the exit button is enabled
// again, the player tries to end the program as an impatient user would:
// Escape, the Cancel command, the close box and WM_CLOSE, over and over; at
// the end it prints how many it sent ("interrupts during the removal: N").
//
// TEXT is the program's command line after its name, as it is given (a
// value with blanks in its quotes: /PRN:"Office PCL"). With --shots a picture of
// the selection page and of the end of the removal is saved there as BMP.
// Exits with the program's exit code, or 255 when the program could not be
// started or outlasted five minutes.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/wine/run_program.h"
#include "tests/wine/window_driver.h"

namespace prunex::wine_tests {
namespace {

constexpr DWORD kPlayLimitMs = 300000;

struct Options {
  std::string program;
  std::set<std::string> keep;
  std::string shots;
  std::string arguments;
  bool watch = false;
  DWORD secondAfterMs = 0;
  std::vector<std::string> secondCommandLines;
  bool interrupt = false;
};

bool ReadOptions(int argc, char** argv, Options* options) {
  if (argc < 2) return false;
  options->program = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--keep" && i + 1 < argc) {
      options->keep.insert(argv[++i]);
    } else if (option == "--shots" && i + 1 < argc) {
      options->shots = argv[++i];
    } else if (option == "--cmdline" && i + 1 < argc) {
      options->arguments = argv[++i];
    } else if (option == "--watch") {
      options->watch = true;
    } else if (option == "--second-after" && i + 1 < argc) {
      options->secondAfterMs = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
    } else if (option == "--second-cmdline" && i + 1 < argc) {
      options->secondCommandLines.push_back(argv[++i]);
    } else if (option == "--interrupt") {
      options->interrupt = true;
    } else {
      return false;
    }
  }
  return true;
}

std::string OneLine(std::string text) {
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      line += " / ";
    } else {
      line += c;
    }
  }
  return line;
}

class Player {
 public:
  explicit Player(const Options& options) : options_(options) {}

  int Play() {
    RunningProgram program(options_.program, options_.arguments);
    if (!program.started()) {
      std::fprintf(stderr, "wizard player: cannot start %s\n", options_.program.c_str());
      return 255;
    }
    pid_ = program.pid();
    const DWORD start = ::GetTickCount();
    while (program.Running()) {
      if (::GetTickCount() - start > kPlayLimitMs) {
        std::fprintf(stderr, "wizard player: the program is still running after five minutes\n");
        return 255;
      }
      if (options_.watch) {
        Watch();
      } else {
        Step();
      }
      if (options_.secondAfterMs && !secondStarted_ && ::GetTickCount() - start >= options_.secondAfterMs) {
        secondStarted_ = true;
        StartSecondInstances();
      }
      PumpOwnMessages();
      ::Sleep(50);
    }
    const DWORD code = program.WaitForExit(10000);
    if (options_.interrupt) std::printf("interrupts during the removal: %d\n", interrupts_);
    std::printf("exit code: %lu\n", static_cast<unsigned long>(code));
    std::fflush(stdout);
    return static_cast<int>(code);
  }

 private:
  void StartSecondInstances() {
    if (options_.secondCommandLines.empty()) {
      RunningProgram second(options_.program, options_.arguments);
      std::printf("second instance exit code: %lu\n", static_cast<unsigned long>(second.WaitForExit(60000)));
      std::fflush(stdout);
      return;
    }
    for (const std::string& commandLine : options_.secondCommandLines) {
      RunningProgram second(options_.program, commandLine);
      const DWORD code = second.WaitForExit(60000);
      std::printf("second instance [%s] exit code: %lu\n", commandLine.c_str(), static_cast<unsigned long>(code));
      std::fflush(stdout);
    }
  }

  // While the removal runs every way a user has to end the window is tried;
  // none may stop the removal half-way.
  void Interrupt() {
    if (!options_.interrupt || !removalStarted_ || !main_ || !::IsWindow(main_)) return;
    if (::IsWindowEnabled(::GetDlgItem(main_, IDC_BTN_EXIT))) return;
    switch (interrupts_ % 4) {
      case 0:
        ::PostMessageA(main_, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        ::PostMessageA(main_, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        break;
      case 1:
        ::PostMessageA(main_, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        break;
      case 2:
        ::PostMessageA(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      default:
        ::PostMessageA(main_, WM_CLOSE, 0, 0);
        break;
    }
    ++interrupts_;
  }

  void Shot(HWND window, const char* name) {
    if (options_.shots.empty() || !window) return;
    SaveWindowPicture(window, options_.shots + "\\" + name + ".bmp");
  }

  // Notes every top-level window of the program not seen before.
  void Watch() {
    struct Seen {
      DWORD pid;
      std::set<HWND>* known;
    } seen{pid_, &seenWindows_};
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Seen*>(p);
          DWORD owner = 0;
          ::GetWindowThreadProcessId(w, &owner);
          if (owner != s->pid || !s->known->insert(w).second) return TRUE;
          char name[256] = {};
          ::GetClassNameA(w, name, sizeof(name));
          const std::string windowClass = name;
          if (windowClass == "IME" || windowClass == "MSCTFIME UI") return TRUE;
          std::printf("window: %s%s\n", name, ::IsWindowVisible(w) ? " (visible)" : "");
          std::fflush(stdout);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
  }

  // One look at the program's windows, answering what asks for an answer.
  void Step() {
    Interrupt();
    if (HWND box = WaitForMessageBox(pid_, 0)) {
      if (answered_.count(box) && ::IsWindowVisible(box)) return;
      ::Sleep(300);  // let it paint before the picture and the answer
      std::printf("message: %s\n", OneLine(ControlText(box, 0xFFFF)).c_str());
      std::fflush(stdout);
      Shot(main_ ? main_ : box, "removal-end");
      // A Yes/No box is the restart question: not now.
      if (!ClickButton(box, IDNO)) ClickButton(box, IDOK);
      answered_.insert(box);
      return;
    }
    if (HWND component = FindVisibleDialogWith(pid_, IDC_STATIC_UINSTALL)) {
      if (answered_.count(component)) return;
      ::Sleep(300);
      std::printf("question: %s\n", OneLine(ControlText(component, IDC_STATIC_UINSTALL)).c_str());
      std::fflush(stdout);
      ClickButton(component, IDOK);
      answered_.insert(component);
      return;
    }
    if (!main_) main_ = FindVisibleWindow(pid_, "VTRUninstallWindowClass__");
    if (!main_ || chosen_) return;
    HWND listWindow = FindDescendant(main_, IDC_LIST);
    if (!listWindow || !::IsWindowVisible(listWindow)) return;
    RemoteListView list(listWindow);
    if (list.Count() <= 0) return;
    ::Sleep(500);  // the rows are filled in one go; let them paint
    list.Select(-1, false);
    int removed = 0;
    for (int row = 0; row < list.Count(); ++row) {
      const std::string name = list.Text(row, 0);
      const bool keep = options_.keep.count(name) != 0;
      if (!keep && list.Select(row, true)) ++removed;
      std::printf("offered: %s (%s)\n", name.c_str(), keep ? "kept" : "removed");
    }
    std::fflush(stdout);
    Shot(main_, "selection");
    chosen_ = true;
    if (removed == 0) {
      ClickButton(main_, IDC_BTN_EXIT);
      return;
    }
    WaitUntil(5000, [&] { return ::IsWindowEnabled(::GetDlgItem(main_, IDC_BTN_UNINSTALL)) != FALSE; });
    ClickButton(main_, IDC_BTN_UNINSTALL);
    removalStarted_ = true;
  }

  const Options& options_;
  DWORD pid_ = 0;
  HWND main_ = nullptr;
  bool chosen_ = false;
  bool secondStarted_ = false;
  bool removalStarted_ = false;
  int interrupts_ = 0;
  std::set<HWND> answered_;
  std::set<HWND> seenWindows_;
};

}  // namespace
}  // namespace prunex::wine_tests

int main(int argc, char** argv) {
  prunex::wine_tests::Options options;
  if (!prunex::wine_tests::ReadOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: prunex_wizard_player PROGRAM [--keep NAME]... [--shots FOLDER] [--cmdline TEXT] [--watch]\n"
                 "                            [--second-after MS] [--second-cmdline TEXT]... [--interrupt]\n");
    return 255;
  }
  return prunex::wine_tests::Player(options).Play();
}
