// What the removal steps leave on purpose, and why. A step that cannot tell
// whether an item is the family's alone, or knows that something that stays
// still needs it, leaves the item and notes it here with the reason; the log
// and the report read the notes beside the change log.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace prunex {

// The reasons, as the log and the report word them. One wording per rule.
namespace leave_reason {
inline constexpr char kStayingPrinterUsesIt[] = "a printer that stays uses it";
inline constexpr char kAnotherDriverNamesIt[] = "another driver still names it";
inline constexpr char kPartOfWindows[] = "part of Windows";
inline constexpr char kNotTheFamilys[] = "not the family's";
inline constexpr char kSharedFolder[] = "a folder other software shares";
inline constexpr char kEmptyBeforeTheRun[] = "empty before the run";
inline constexpr char kSharedClassKey[] = "a class key other software shares";
inline constexpr char kDriverStillInstalled[] = "the driver is still installed";
inline constexpr char kNamesAnInstalledDriver[] = "it names a driver that is still installed";
inline constexpr char kInstalledDriversUnknown[] = "the installed drivers could not be listed";
inline constexpr char kKeptByTheKeepSet[] = "a printer that stays needs it";
inline constexpr char kNameTooLong[] = "name too long to handle whole";
inline constexpr char kNoSuchFolder[] = "its folder cannot be found here";
inline constexpr char kPassedOverByRule[] = "passed over by rule";
inline constexpr char kCouldNotCheck[] = "could not be checked";
inline constexpr char kNotAFullPath[] = "not a full path";
// A folder that still holds items others put there, as a refused removal
// of a folder that is not empty reads.
inline constexpr char kHoldsOtherItems[] = "in use";
}  // namespace leave_reason

struct LeftItem {
  // The plan's list ("files", "drivers", "registryKeys" ...) when `item` is a
  // plan entry, written exactly as the plan holds it; otherwise the step's
  // name as the report uses it ("printers", "devices", "OEM INF files" ...).
  std::string list;
  std::string item;
  std::string reason;
};

class LeftItems {
 public:
  // Notes an item once: a second note of the same list and item (any case)
  // keeps the first reason.
  void Leave(std::string_view list, std::string_view item, std::string_view reason);
  // The note of that item, or null.
  const LeftItem* Find(std::string_view list, std::string_view item) const;
  bool Contains(std::string_view list, std::string_view item) const { return Find(list, item) != nullptr; }
  const std::vector<LeftItem>& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  void Clear() {
    items_.clear();
    index_.clear();
  }

 private:
  // The list and the item folded to lower case, to the note's position: a
  // print server's run notes thousands of items.
  static std::string Key(std::string_view list, std::string_view item);
  std::vector<LeftItem> items_;
  std::map<std::string, size_t> index_;
};

}  // namespace prunex
