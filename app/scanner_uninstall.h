// The main window's scanner-driver logic: whether the scanner's own
// uninstall entry is there, the question that asks which drivers go, and
// starting the scanner's uninstaller once the printers are gone.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

// Where installed programs register how they are uninstalled, and the value
// that holds the command line.
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kUninstallStringValue[] = "UninstallString";
// The scanner product the component question names.
inline constexpr char kScannerProductName[] = "VANTORIS Corvane";
inline constexpr char kScannerStartFailedLine[] = "Failed to call the command from the registry uninstall string!";

// The component question's choices.
enum ComponentChoice : int32_t {
  kRemoveBoth = 0,
  kRemovePrinterOnly = 1,
  kRemoveScannerOnly = 2,
};
// The question's text is composed in 256 bytes.
inline constexpr size_t kComponentQuestionMax = 255;

// The scanner's uninstall entry (the key below kUninstallKey named by the
// scripts' scanner product key) under HKEY_LOCAL_MACHINE, opened for
// reading values in the program's own registry view and, failing that, in
// the 32-bit view. False without a product key: the entry would be the
// Uninstall key itself.
bool OpenScannerUninstallKey(platform::Machine& machine, const CProfileDatabase& database, platform::KeyHandle* key);

// kRemoveBoth when the scanner's uninstall entry is there, otherwise the
// question's default, kRemovePrinterOnly.
int32_t InitialComponentChoice(platform::Machine& machine, const CProfileDatabase& database);

// The question: for kRemoveBoth strings 231 and 232 around the product
// name, otherwise 233 and 234; at most kComponentQuestionMax bytes, never
// ending inside a double-byte character.
std::string ComposeComponentQuestion(platform::Machine& machine, CStringLoader& strings, int32_t choice);

// Starts the command line of the scanner entry's "UninstallString" and does
// not wait for it. Without the entry or the value the user is told the
// removal is complete (199, caption 161); when the command cannot be
// started, the debugger output gets kScannerStartFailedLine and the user
// message 214 (caption 215). True when the uninstaller was started.
bool RunScannerUninstall(platform::Machine& machine, const CProfileDatabase& database, CStringLoader& strings,
                         platform::WindowHandle owner = {});
// The same, with the started uninstaller's process handed to the caller in
// `*process` (to wait for and to close) instead of closed.
bool StartScannerUninstall(platform::Machine& machine, const CProfileDatabase& database, CStringLoader& strings,
                           platform::WindowHandle owner, platform::ProcessHandle* process);

}  // namespace prunex
