// The readable form of every simulated domain. Each line stands on its own
// (it names what it belongs to), so that two dumps compare line by line.
#include <cstdio>
#include <string>

#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {

namespace {

// Upper-case hex with a 0x prefix. 24 characters hold "0x", sixteen digits and the terminator.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The authority bytes are read most significant first. Authority bytes 0,0,0,0,0,5 with
// sub-authorities 32 and 544 give "S-1-5-32-544". The revision is always written as 1.
std::string SidText(const Sid& sid) {
  uint64_t authority = 0;
  for (uint8_t b : sid.authority) authority = (authority << 8) | b;
  // Appended piece by piece: GCC 12 warns falsely on "literal" + string at -O2.
  std::string text = "S-1-";
  text += std::to_string(authority);
  for (uint32_t part : sid.subAuthorities) {
    text += '-';
    text += std::to_string(part);
  }
  return text;
}

std::string RectText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

std::string SimSystemInfo::Dump() const {
  // The clock is left out: time passes whatever the program does.
  std::string out = std::string("system version platform ") + std::to_string(version_.platformId) + " " +
                    std::to_string(version_.majorVersion) + "." + std::to_string(version_.minorVersion) + "." +
                    std::to_string(version_.buildNumber) + " \"" + version_.servicePack + "\"\n";
  // Groups are listed in the order they are held, together with their attribute bits.
  for (const TokenGroup& g : groups_) {
    out += std::string("system token group ") + SidText(g.sid) + " attributes " + Hex(g.attributes) + "\n";
  }
  for (const auto& [luid, p] : privileges_) {
    // A privilege's enabled flag is only printed when it is set.
    out += std::string("system token privilege ") + std::to_string(luid) + (p.held ? " held" : " not held") +
           (p.enabled ? ", enabled" : "") + "\n";
  }
  for (const std::string& request : exits_) out += std::string("system exit windows ") + request + "\n";
  out += std::string("system memory load ") + std::to_string(memory_.memoryLoad) + " physical " +
         std::to_string(memory_.availPhys) + "/" + std::to_string(memory_.totalPhys) + "\n";
  return out;
}

std::string SimProcess::Dump() const {
  std::string out = std::string("process module ") + modulePath_ + "\n";
  out += std::string("process command line ") + commandLine_ + "\n";
  // An empty colour folder is written as "(no library)".
  out += std::string("process colour folder ") + (colorDir_.empty() ? std::string("(no library)") : colorDir_) + "\n";
  out += std::string("process code page ") + (doubleByte_ ? "double-byte" : "single-byte") + "\n";
  out += std::string("process string table ") + std::to_string(strings_.size()) + " entries\n";
  for (const auto& [name, ours] : instanceNames_) {
    out += std::string("process instance name ") + name + (ours ? " held by this process\n" : " held by another process\n");
  }
  for (const auto& [path, v] : versions_) {
    out += std::string("process file version ") + path + " " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
           std::to_string(v[2]) + "." + std::to_string(v[3]) + "\n";
  }
  for (const auto& [key, library] : libraries_) {
    // Only libraries with a non-zero load count are listed, so a library that was loaded and then
    // fully freed leaves no line.
    if (library.loads) out += std::string("process library loaded ") + library.path + " " + std::to_string(library.loads) + "\n";
  }
  for (const std::string& call : calls_) out += call + "\n";
  return out;
}

std::string SimServices::Dump() const {
  static const char* const kStates[] = {"(none)", "stopped", "start pending", "stop pending", "running"};
  std::string out;
  for (const auto& [key, s] : services_) {
    // States 0 to 4 are named from the table and any other value is printed as its number: state 4
    // gives "running" and state 7 gives "7".
    out += std::string("service ") + s.name + " " + (s.state < 5 ? kStates[s.state] : std::to_string(s.state).c_str());
    if (s.markedForDelete) out += ", marked for delete";
    out += "\n";
  }
  return out;
}

std::string SimShell::Dump() const {
  std::string out;
  for (const auto& [csidl, path] : folders_) out += std::string("shell folder ") + std::to_string(csidl) + " " + path + "\n";
  return out;
}

std::string SimSpooler::Dump() const { return std::string("spooler environment ") + running_ + "\n"; }

std::string SimUi::Dump() const {
  std::string out;
  for (const auto& [key, info] : classes_) out += std::string("window class ") + info.className + "\n";
  for (const auto& [id, w] : windows_) {
    std::string line = std::string("window ") + Hex(id) + " " + w.className + " \"" + w.text + "\"";
    // A window with a parent is written as a control of that parent, with its control id.
    if (w.parent) line += std::string(" control ") + std::to_string(w.controlId) + " of " + Hex(w.parent);
    if (w.owner) line += std::string(" owned by ") + Hex(w.owner);
    line += (w.visible ? " visible" : " hidden");
    if (!w.enabled) line += " disabled";
    if (w.check == kBstChecked) line += " checked";
    if (w.check == kBstIndeterminate) line += " indeterminate";
    line += std::string(" at ") + RectText(w.rect);
    if (w.ended) line += std::string(" ended with ") + std::to_string(w.endResult);
    out += line + "\n";
    // Each stored window long gets a line of its own, by index, with the value in hex.
    for (const auto& [index, value] : w.longs) {
      out += std::string("window ") + Hex(id) + " long " + std::to_string(index) + " = " + Hex(static_cast<uint64_t>(value)) + "\n";
    }
    for (const auto& [heading, width] : w.columns) {
      out += std::string("window ") + Hex(id) + " column \"" + heading + "\" width " + std::to_string(width) + "\n";
    }
    if (IsListView(w)) {
      static const char* const kViews[] = {"icon", "details", "small icon", "list"};
      // The view type bits of the style pick the name: 0 icon, 1 details, 2 small icon, 3 list.
      out += std::string("window ") + Hex(id) + " view " + kViews[w.style & kLvsTypeMask] +
             ((w.style & kLvsShowSelAlways) ? " showing the selection always" : "") + "\n";
    }
    static const char* const kImageLists[] = {"normal", "small"};
    // Only image lists that are set, normal and then small, are listed.
    for (int which = 0; which < 2; ++which) {
      if (w.imageLists[which]) {
        out += std::string("window ") + Hex(id) + " image list " + kImageLists[which] + " " + Hex(w.imageLists[which]) + "\n";
      }
    }
    for (const auto& [which, icon] : w.icons) {
      // A null icon is skipped.
      if (icon) out += std::string("window ") + Hex(id) + (which == kIconBig ? " icon big " : " icon small ") + Hex(icon) + "\n";
    }
    // The font is only listed once it has been changed, so dialogs that keep the default dialog
    // font add no line.
    if (w.fontChanged) out += std::string("window ") + Hex(id) + " font " + Hex(w.font) + "\n";
    for (const SimListRow& row : w.rows) {
      std::string cells;
      for (const std::string& cell : row.cells) cells += std::string(" | ") + cell;
      // Image, parameter and state only where a row has them, so rows of
      // text alone read as they always did.
      std::string extra;
      if (row.image != 0) extra += std::string(" image ") + std::to_string(row.image);
      if (row.param != 0) extra += std::string(" param ") + std::to_string(row.param);
      if (row.state & kLvisSelected) extra += " selected";
      if (row.state & kLvisFocused) extra += " focused";
      // The " ||" separator is only written when a row has an image, parameter, selection or
      // focus.
      out += std::string("window ") + Hex(id) + " row" + cells + (extra.empty() ? "" : std::string(" ||") + extra) + "\n";
    }
  }
  if (foreground_) out += std::string("window foreground ") + Hex(foreground_.value) + "\n";
  if (focus_) out += std::string("window focus ") + Hex(focus_) + "\n";
  // Cursor values above kCursorBase are system cursors, printed as their offset from that base.
  // Other values are printed in hex, and a null cursor is printed as "(none)".
  out += cursor_ ? std::string("cursor ") + (cursor_.value > kCursorBase ? std::string("system ") + std::to_string(cursor_.value - kCursorBase)
                                                                         : Hex(cursor_.value)) + "\n"
                 : std::string("cursor (none)\n");
  // Timers are keyed by window and timer id.
  for (const auto& [key, timer] : timers_) {
    out += std::string("timer ") + Hex(key.first) + " id " + std::to_string(key.second) + " every " + std::to_string(timer.period) +
           " ms\n";
  }
  for (const Posted& p : posted_) {
    out += std::string("posted to ") + Hex(p.window.value) + " message " + std::to_string(p.message) + " " +
           Hex(p.wParam) + " " + Hex(static_cast<uint64_t>(p.lParam)) + "\n";
  }
  for (const auto& [name, id] : registeredMessages_) out += std::string("registered message \"") + name + "\" " + Hex(id) + "\n";
  for (const SimBroadcast& b : broadcasts_) {
    std::string line = std::string("broadcast message ") + Hex(b.message) + " wParam " + Hex(b.wParam);
    // For WM_WININICHANGE the section text, or its absence, is written in place of lParam.
    if (b.message == kWmWinIniChange) {
      line += b.hasSection ? std::string(" section \"") + b.section + "\"" : std::string(" no section");
    } else {
      line += std::string(" lParam ") + Hex(static_cast<uint64_t>(b.lParam));
    }
    // Each broadcast is written as posted, sent with its time-out and flags, or sent without a
    // time-out.
    line += b.posted ? std::string(" posted")
            : b.timed ? std::string(" time-out ") + std::to_string(b.timeoutMs) + " ms flags " + Hex(b.flags)
                      : std::string(" without time-out");
    out += line + "\n";
  }
  for (const SimMessageBox& box : boxes_) {
    out += std::string("message box \"") + box.text + "\" caption \"" + box.caption + "\" flags " + Hex(box.flags) +
           (box.owner ? std::string(" owner ") + Hex(box.owner.value) : std::string()) + "\n";
  }
  return out;
}

std::string SimDde::Dump() const {
  static const char* const kStates[] = {"present", "absent", "unresponsive"};
  // The table follows the order of the SimProgramManager enumerators.
  std::string out = std::string("dde progman ") + kStates[static_cast<int>(state_)] + "\n";
  for (const auto& [key, group] : groups_) {
    // The shown group is recognised by comparing its name key with shownGroup_.
    out += std::string("dde progman group \"") + group.name + "\"" + (key == shownGroup_ ? " shown" : "") + "\n";
    for (const auto& [itemKey, item] : group.items) {
      out += std::string("dde progman group \"") + group.name + "\" item \"" + item + "\"\n";
    }
  }
  for (const std::string& command : executed_) out += std::string("dde progman executed ") + command + "\n";
  // Instances are only listed while they are open, with each unreleased string and conversation,
  // so a run that releases everything leaves no client lines.
  for (const auto& [id, instance] : instances_) {
    out += std::string("dde client instance ") + Hex(id) + " open\n";
    for (const auto& [handle, text] : instance.strings) {
      out += std::string("dde client instance ") + Hex(id) + " string \"" + text + "\" open\n";
    }
    for (const auto& [handle, open] : instance.conversations) {
      out += std::string("dde client instance ") + Hex(id) + " conversation " + Hex(handle) + " open\n";
    }
  }
  return out;
}

std::string SimMenus::Dump() const {
  std::string out;
  for (const auto& [id, menu] : menus_) {
    // A system menu goes with its window.
    if (menu.systemOf && !ui_.IsWindow(menu.systemOf)) continue;
    std::string head = std::string("menu ") + Hex(id);
    if (menu.systemOf) head += std::string(" system menu of window ") + Hex(menu.systemOf.value);
    out += head + " items " + std::to_string(menu.items.size()) + "\n";
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const Item& item = menu.items[i];
      // An item's state bits come from StateOf. A submenu handle is added only when the item has
      // one.
      out += head + " item " + std::to_string(i) + " id " + std::to_string(item.id) + " \"" + item.text + "\" state " +
             Hex(StateOf(item)) + (item.popup ? std::string(" popup ") + Hex(item.popup) : std::string()) + "\n";
    }
  }
  for (const SimPopup& popup : popups_) {
    out += std::string("menu popup ") + Hex(popup.menu.value) + " shown at " + std::to_string(popup.x) + "," +
           std::to_string(popup.y) + " owner " + Hex(popup.owner.value) + " flags " + Hex(popup.flags) + " chose " +
           std::to_string(popup.chosen) + "\n";
  }
  return out;
}

std::string SimGraphics::Dump() const {
  std::string out;
  for (const auto& [id, list] : lists_) {
    // The bitmap is named in quotes when it has a name and is otherwise given by its number.
    const std::string source =
        list.bitmap.name.empty() ? std::to_string(list.bitmap.number) : std::string("\"") + list.bitmap.name + "\"";
    out += std::string("image list ") + Hex(id) + " bitmap " + source + " images " + std::to_string(list.count) +
           " of " + std::to_string(list.cellWidth) + "x" + std::to_string(list.bitmap.height) + " mask " +
           Hex(list.mask) + "\n";
  }
  for (const auto& [id, font] : fonts_) {
    out += std::string("font ") + Hex(id) + " height " + std::to_string(font.height) + " weight " +
           std::to_string(font.weight) + " italic " + std::to_string(font.italic) + " charset " +
           std::to_string(font.charSet) + " quality " + std::to_string(font.quality) + " face \"" + font.FaceName() +
           "\"\n";
  }
  // Only device contexts still taken are listed, each with its window.
  for (const auto& [id, window] : dcs_) {
    out += std::string("device context ") + Hex(id) + " of window " + Hex(window.value) + " taken\n";
  }
  return out;
}

std::string SimMachine::Dump() const {
  // The domains always appear in this order, so dumps from two runs line up section by section.
  return system.Dump() + process.Dump() + files.Dump() + registry.Dump() + services.Dump() + shell.Dump() +
         spooler.Dump() + printers.Dump() + monitors.Dump() + devices.Dump() + ui.Dump() + setup.Dump() + dde.Dump() +
         menus.Dump() + graphics.Dump();
}

}  // namespace prunex::platform::sim
