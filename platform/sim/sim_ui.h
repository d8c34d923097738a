// Simulated windows, dialogs and message boxes.
//
// A dialog runs "modally" by calling its procedure with WM_INITDIALOG (and
// WM_SHOWWINDOW as it appears) and then handing the window to a driver that
// the test registered for that template; the driver sends the messages a
// user would cause and lets simulated time pass (AdvanceTime), which is when
// the dialog's modal loop delivers timers and posted messages. A dialog that
// is still open when its driver returns is cancelled as by the Escape key.
//
// Time comes from the machine's clock. A message loop hands out posted
// messages first, then WM_TIMER for each timer that has fallen due, earliest
// first; an overdue timer fires once however many periods it missed, as
// Windows coalesces them. Every modal loop (a dialog's, a message box's that
// was told to stay open) delivers to all windows, so a timer can reach a
// dialog procedure that is still inside an earlier tick.
//
// One class, in parts: the windows (sim_windows.cpp), the dialogs and message
// boxes (sim_dialogs.cpp), the message loop and timers
// (sim_message_loop.cpp), buttons and progress bars (sim_controls.cpp), the
// list views' rows (sim_list_views.cpp, beside SimListViews) and the
// simulated user (sim_user.cpp).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/list_views.h"

namespace prunex::platform::sim {

// A control of a dialog template, as the simulated dialog manager creates it.
struct SimControl {
  int id = 0;
  std::string className;  // "Button", "Static", "SysListView32" ...
  std::string text;
  uint32_t style = 0;
  Rect rect;
};

struct SimDialogTemplate {
  std::string className;  // empty: the system dialog class
  std::string caption;
  // A pop-up dialog unless the template says otherwise; a child dialog
  // (kWsChild) becomes a child of the window it is created for.
  uint32_t style = kWsPopup | kWsCaption | kWsSysMenu | kDsModalFrame;
  uint32_t exStyle = 0;
  Rect rect;
  std::vector<SimControl> controls;
};

// A row of a simulated list view, as a test reads it back.
struct SimListRow {
  std::vector<std::string> cells;
  int image = 0;
  LParam param = 0;
  uint32_t state = 0;  // kLvisSelected, kLvisFocused
};

// A message sent to every top-level window. WM_WININICHANGE carries the
// changed section's name (or none) in lParam; the sim keeps the text.
struct SimBroadcast {
  MessageId message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  bool hasSection = false;
  std::string section;
  bool timed = false;  // sent by SendMessageTimeout
  bool posted = false;  // posted (PostMessage), not sent
  uint32_t flags = 0;
  uint32_t timeoutMs = 0;
};

// A message sent to a window of another program (one the sim made with
// CreateTopLevel), with the class that window had.
struct SimForeignMessage {
  std::string className;
  MessageId message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

struct SimMessageBox {
  WindowHandle owner;
  std::string text;
  std::string caption;
  uint32_t flags = 0;
};

class SimUi : public IUserInterface {
 public:
  using DialogDriver = std::function<void(SimUi& ui, WindowHandle dialog)>;

  explicit SimUi(SimClock& clock);

  // --- set-up and inspection for tests ---
  // Templates are known by number or by name ("IDD_MAIN_NOBMP").
  void AddTemplate(ResourceName name, SimDialogTemplate tpl);
  // The next dialog opened from this template is handed to `driver`.
  void OnDialog(ResourceName name, DialogDriver driver);
  // Every dialog opened from this template that has no driver of its own
  // queued is handed to `driver`.
  void OnEveryDialog(ResourceName name, DialogDriver driver);
  // A top-level window that another program owns, or of the given module.
  WindowHandle CreateTopLevel(const std::string& className, const std::string& title, ModuleHandle instance = {});
  // A window of another program that has stopped answering: a message sent
  // to it with a time-out waits that long and fails with kErrTimeout; one
  // sent without would wait for ever, and is counted instead.
  void StopAnswering(WindowHandle w);
  int SendsThatWouldHang() const { return sendsThatWouldHang_; }
  // Answers for the next message boxes, in order; afterwards the first
  // button of each box. A box may stay open for `openMs` of simulated time
  // before the user answers; its modal loop runs meanwhile.
  void QueueMessageBoxAnswer(int answer, uint32_t openMs = 0) { answers_.push_back({answer, openMs}); }
  const std::vector<SimMessageBox>& MessageBoxes() const { return boxes_; }
  // Every message sent to kHwndBroadcast, in order.
  const std::vector<SimBroadcast>& Broadcasts() const { return broadcasts_; }
  // Every message sent to another program's window, in order.
  const std::vector<SimForeignMessage>& ForeignMessages() const { return foreignMessages_; }
  // A progress bar's range and position (0 to 100 and 0 until set).
  struct Progress {
    int32_t low = 0;
    int32_t high = 100;
    int32_t position = 0;
    int32_t step = 10;
  };
  Progress ProgressOf(WindowHandle bar) const;
  // The message numbers registered so far, by the name's case-folded key.
  const std::map<std::string, MessageId>& RegisteredMessages() const { return registeredMessages_; }
  bool IsWindow(WindowHandle w) const { return windows_.count(w.value) != 0; }
  bool IsVisible(WindowHandle w) const;
  bool IsForeground(WindowHandle w) const { return foreground_ == w; }
  std::string ClassOf(WindowHandle w) const;
  int WindowCount() const { return static_cast<int>(windows_.size()); }
  std::vector<std::string> RegisteredClasses() const;
  int ColumnCount(WindowHandle list) const;
  // Runs the message loop for `milliseconds` of simulated time. Inside a
  // modal dialog's driver the loop ends early, with the clock where it
  // stands, once that dialog has ended.
  void AdvanceTime(uint64_t milliseconds);
  // Delivers what is already waiting, letting no time pass.
  void PumpPosted() { AdvanceTime(0); }
  // The period of a running timer, or 0 when it does not run.
  uint32_t TimerPeriod(WindowHandle window, uintptr_t id) const;
  // The cursor current now, and the handle LoadCursor gives a system cursor
  // (kIdcWait ...). At first the arrow is current.
  CursorHandle CurrentCursor() const { return cursor_; }
  static CursorHandle SystemCursor(uint32_t id) { return CursorHandle{kCursorBase + id}; }
  // Windows, classes, timers, posted messages, the current cursor and the message boxes shown, one line each, in a stable order (sim_dump.cpp).
  std::string Dump() const;

  // --- the user, for tests: each acts through the same message paths a
  // person's mouse and keyboard take, and does nothing (answering false) on
  // a window that is hidden or disabled, or inside one that is ---
  // A click on a button: an automatic radio button becomes the checked one
  // of its group, an automatic check box toggles, then the parent gets
  // WM_COMMAND with BN_CLICKED.
  bool Click(WindowHandle button);
  bool ClickDlgItem(WindowHandle dialog, int controlId) { return Click(GetDlgItem(dialog, controlId)); }
  // A click on a row of a list view (-1: on no row). A plain click selects
  // and focuses that row alone (no row: clears the selection); with Control
  // held the row's selection toggles and the others stay. The list takes
  // the keyboard focus; each row whose state changes sends LVN_ITEMCHANGED.
  bool ClickListRow(WindowHandle list, int row, bool control = false);
  // A right click at `point` (the list's client coordinates) on `row` (-1:
  // on no row). A row not yet selected becomes the only selected one first;
  // then NM_RCLICK goes to the parent, with GetMessagePos answering the
  // point in screen coordinates.
  bool RightClickListRow(WindowHandle list, int row, Point point);
  // Enter and Escape in the dialog holding `window` (a child dialog passes
  // them to its top-level dialog): Enter is the default push button's
  // command (IDOK when there is none; nothing when it is disabled), Escape
  // IDCANCEL.
  bool PressEnter(WindowHandle window);
  bool PressEscape(WindowHandle window);
  // Where the pointer was for the messages that follow.
  void SetMessagePos(Point screen) { messagePos_ = screen; }

  // --- read-back for tests ---
  bool IsEnabled(WindowHandle w) const;
  std::string TextOf(WindowHandle w) const;
  // GWL_STYLE and GWL_EXSTYLE as the window has them now.
  uint32_t StyleOf(WindowHandle w) const;
  uint32_t ExStyleOf(WindowHandle w) const;
  // kBstChecked ...
  uint32_t CheckOf(WindowHandle w) const;
  std::vector<SimListRow> RowsOf(WindowHandle list) const;
  uintptr_t ImageListOf(WindowHandle list, int which) const;
  uintptr_t IconOf(WindowHandle w, WParam which) const;
  uintptr_t FontOf(WindowHandle w) const;
  WindowHandle ParentOf(WindowHandle w) const;
  // The first window below `root` (children, their children ...) with the
  // control id, as a person finds a control inside a page; null if none.
  WindowHandle FindDescendant(WindowHandle root, int controlId) const;
  // A child's rectangle in its parent's client coordinates; a top-level
  // window's on the screen.
  Rect ChildRect(WindowHandle w) const;

  // The font every dialog and its controls have until WM_SETFONT changes
  // it: the dialog font of the program's templates, which the simulated
  // graphics describe under this handle value.
  static constexpr uintptr_t kDialogFont = 0x60001;
  // Device contexts for painting statics: when a dialog repaints, each
  // visible static of it sends WM_CTLCOLORSTATIC with a device context of
  // its own. The machine lets its graphics hand them out; without that the
  // context is kStaticDcBase plus the static's handle, known to nobody.
  struct PaintDcs {
    std::function<uintptr_t(WindowHandle)> get;
    std::function<void(WindowHandle, uintptr_t)> release;
  };
  void SetPaintDcs(PaintDcs dcs) { paintDcs_ = std::move(dcs); }
  static constexpr uintptr_t kStaticDcBase = 0x70000000;
  // WM_CTLCOLORSTATIC deliveries, per dialog.
  int CtlColorCount(WindowHandle dialog) const;

  // --- IUserInterface ---
  void InitCommonControls() override {}
  WindowHandle FindWindow(const char* className, const char* title) override;
  bool ShowWindow(WindowHandle window, int command) override;
  bool BringWindowToTop(WindowHandle window) override;
  bool SetForegroundWindow(WindowHandle window) override;
  WindowHandle GetDesktopWindow() override { return WindowHandle{kDesktop}; }
  WinError GetWindowRect(WindowHandle window, Rect* rect) override;
  WinError SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                        uint32_t flags) override;
  bool RedrawWindow(WindowHandle window, uint32_t flags) override;
  CursorHandle LoadCursor(uint32_t systemCursor) override;
  CursorHandle SetCursor(CursorHandle cursor) override;
  WinError GetClassInfo(ModuleHandle instance, const char* className, WindowClassInfo* info) override;
  WinError RegisterClass(const WindowClassInfo& info) override;
  bool IsWindow(WindowHandle w) override { return windows_.count(w.value) != 0; }
  WindowHandle GetParent(WindowHandle window) override;
  bool DestroyWindow(WindowHandle window) override;
  bool MoveWindow(WindowHandle window, int x, int y, int cx, int cy, bool repaint) override;
  WinError GetClientRect(WindowHandle window, Rect* rect) override;
  bool ScreenToClient(WindowHandle window, Point* point) override;
  bool EnableWindow(WindowHandle window, bool enable) override;
  bool IsWindowEnabled(WindowHandle window) override { return IsEnabled(window); }
  WindowHandle SetFocus(WindowHandle window) override;
  WindowHandle GetFocus() override { return WindowHandle{focus_}; }
  uint32_t GetWindowLong(WindowHandle window, int index) override;
  uint32_t SetWindowLong(WindowHandle window, int index, uint32_t value) override;
  Point GetMessagePos() override { return messagePos_; }
  bool CheckRadioButton(WindowHandle dialog, int first, int last, int check) override;
  bool CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) override;
  uint32_t IsDlgButtonChecked(WindowHandle dialog, int controlId) override;
  WindowHandle CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                 DialogProc proc, LParam param) override;
  intptr_t DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner,
                          DialogProc proc, LParam param) override;
  bool EndDialog(WindowHandle dialog, intptr_t result) override;
  intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value) override;
  intptr_t GetWindowLongPtr(WindowHandle window, int index) override;
  WindowHandle GetDlgItem(WindowHandle dialog, int controlId) override;
  bool SetWindowText(WindowHandle window, const char* text) override;
  std::string GetWindowText(WindowHandle window) override;
  LResult SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override;
  bool SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) override;
  bool KillTimer(WindowHandle window, uintptr_t id) override;
  bool PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override;
  MessageId RegisterWindowMessage(const char* name) override;
  WinError SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam, uint32_t flags,
                              uint32_t timeoutMs, uintptr_t* result) override;
  int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) override;

  static constexpr uintptr_t kDesktop = 0x10010;
  static constexpr Rect kScreen{0, 0, 1024, 768};

 private:
  // The list views keep their columns, rows and image lists in the list's window.
  friend class SimListViews;
  struct Window {
    std::string className;
    std::string text;
    uintptr_t parent = 0;
    uintptr_t owner = 0;
    int controlId = 0;
    Rect rect;
    bool visible = false;
    std::map<int, intptr_t> longs;
    DialogProc proc = nullptr;
    bool ended = false;
    intptr_t endResult = 0;
    ModuleHandle instance;
    uint32_t style = 0;  // without WS_VISIBLE and WS_DISABLED, which the flags hold
    uint32_t exStyle = 0;
    bool enabled = true;
    uint32_t check = kBstUnchecked;
    uintptr_t font = 0;
    bool fontChanged = false;  // set by WM_SETFONT, shown in the dump
    std::map<WParam, uintptr_t> icons;  // by kIconSmall / kIconBig
    std::vector<std::pair<std::string, int>> columns;  // heading, width
    std::vector<SimListRow> rows;
    uintptr_t imageLists[2] = {};  // kLvsilNormal, kLvsilSmall
    Progress progress;
    bool answers = true;  // false: hung (StopAnswering)
  };
  static std::string TemplateKey(ResourceName name);
  Window* Get(WindowHandle w);
  const Window* Get(WindowHandle w) const;
  uintptr_t NewWindow(Window w);
  void DestroyTree(uintptr_t id);
  void RunMessageLoop(uint64_t until);
  // Records a broadcast and hands it to every top-level dialog.
  void Broadcast(SimBroadcast broadcast);
  static bool IsProgressBar(const Window& w);
  bool InnermostModalEnded() const;
  // Creates the dialog window and its controls from a template.
  uintptr_t BuildDialog(const SimDialogTemplate& tpl, const std::string& className, WindowHandle parentOrOwner,
                        DialogProc proc, ModuleHandle instance);
  const SimDialogTemplate* FindTemplate(ResourceName name, DialogProc proc, std::string* className) const;
  // The screen position of the window's client area, and whether it is
  // mirrored (right-to-left layout, its x counted from the right edge).
  Point ClientOrigin(const Window& w) const;
  Point ClientToScreenPoint(const Window& w, Point client) const;
  bool IsButtonWithCheck(const Window& w) const;
  static bool IsListView(const Window& w);
  // Whether a person could reach the window: it and every window it sits
  // in are shown and enabled.
  bool Usable(WindowHandle w) const;
  WindowHandle TopLevelOf(WindowHandle w) const;
  void ClickButton(WindowHandle button);
  // Sets a row's state bits and tells the list's parent when they changed.
  void ChangeRowState(WindowHandle list, int row, uint32_t state, uint32_t mask);
  // A list's item states as IListViews sets and reads them (-1: every row);
  // the list views and the user share them.
  bool SetRowStates(WindowHandle list, int item, uint32_t state, uint32_t mask);
  uint32_t RowState(WindowHandle list, int item, uint32_t mask) const;
  LResult DefaultMessage(WindowHandle window, Window& w, MessageId message, WParam wParam, LParam lParam,
                         bool* handled);

  SimClock& clock_;
  int sendsThatWouldHang_ = 0;
  std::map<uintptr_t, Window> windows_;
  std::map<std::string, SimDialogTemplate> templates_;
  std::map<std::string, std::deque<DialogDriver>> drivers_;
  std::map<std::string, DialogDriver> everyDialogDrivers_;
  std::map<std::string, WindowClassInfo> classes_;  // by lower-case name
  struct Answer {
    int button;
    uint32_t openMs;
  };
  std::deque<Answer> answers_;
  std::vector<SimMessageBox> boxes_;
  std::vector<SimBroadcast> broadcasts_;
  std::vector<SimForeignMessage> foreignMessages_;
  std::map<std::string, MessageId> registeredMessages_;  // by name key
  static LResult ProgressMessage(Progress& bar, MessageId message, WParam wParam, LParam lParam);
  struct Posted {
    WindowHandle window;
    MessageId message;
    WParam wParam;
    LParam lParam;
  };
  std::deque<Posted> posted_;
  struct Timer {
    uint32_t period = 0;
    uint64_t due = 0;
    uint64_t order = 0;  // among timers due at the same instant, the one set first fires first
  };
  std::map<std::pair<uintptr_t, uintptr_t>, Timer> timers_;  // by (window, id)
  uint64_t timersSet_ = 0;
  // The modal loops running, innermost last: a dialog's window, or 0 for a
  // message box.
  std::vector<uintptr_t> modalLoops_;
  WindowHandle foreground_;
  uintptr_t nextWindow_ = 0x20000;
  static constexpr uintptr_t kCursorBase = 0x50000;
  CursorHandle cursor_ = SystemCursor(kIdcArrow);
  std::map<uintptr_t, int> ctlColors_;
  uintptr_t focus_ = 0;
  Point messagePos_;
  PaintDcs paintDcs_;
};

}  // namespace prunex::platform::sim
