// What the instrumented machine shares across its interfaces: the fault
// rules, the call counts, the change log and the handles the program holds.
//
// Only calls that reach the wrapper are seen, that is the program's own:
// whatever the wrapped machine does inside (a simulated profile reader
// reading its file, a dialog manager sending messages) stays out of it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instrumented/operations.h"
#include "platform/types.h"

namespace prunex::platform::instrumented {

// One call as the log keeps it.
struct CallRecord {
  Operation operation{};
  std::string subject;  // key path, file, service, window ... as far as known
  bool succeeded = false;
  WinError error = 0;    // the code it gave; 0 for calls that report failure without one
  bool injected = false;  // the failure came from a fault rule, not from the machine
};

// "OpenService Spooler -> 5 (injected)"
std::string Describe(const CallRecord& record);

enum class FaultMode {
  kOnce,        // the chosen call fails, later ones go through
  kFromThenOn,  // the chosen call and every fallible call after it fail
};

enum class HandleKind {
  kRegistryKey,
  kService,
  kToken,
  kPrinter,
  kDeviceSet,
  kLibrary,
  kProcess,
  kDdeInstance,
  kDdeString,
  kDdeConversation,
  kImageList,
  kDeviceContext,
  kFont,
};

class Instruments {
 public:
  // --- faults ---
  // Call number `nth` (1 = the next) of `op` fails with `error`; `times`
  // failures in a row, 0 meaning every call from then on.
  void Fail(Operation op, WinError error, int nth = 1, int times = 1);
  // The `nth` fallible call of any operation fails (1 = the next).
  void FailNthCall(int nth, WinError error, FaultMode mode);
  void ClearFaults();
  // Every call that a fault rule failed, in order.
  const std::vector<CallRecord>& Injected() const { return injected_; }

  // --- counts (every call, fallible or not) ---
  int CallCount(Operation op) const { return counts_[static_cast<size_t>(op)]; }
  int TotalCalls() const { return total_; }
  int FallibleCalls() const { return fallible_; }

  // --- the change log: every call of an operation that changes state ---
  const std::vector<CallRecord>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // A logged call of `op` on `subject` with that outcome.
  bool Logged(Operation op, std::string_view subject, bool succeeded = true) const;
  // Logged calls of `op` with that outcome, on any subject.
  size_t CountLogged(Operation op, bool succeeded = true) const;

  // --- handles the program opened and has not closed ---
  // "registry key HKLM\Software\..." for each, in the order opened.
  std::vector<std::string> OpenHandles() const;
  // The subject an open handle was given, or "" for one not opened here.
  std::string SubjectOf(HandleKind kind, uintptr_t value) const;

  // --- for the wrappers ---
  // Counts a call of a fallible operation and answers the error a fault rule
  // gives it, or kErrSuccess.
  WinError Inject(Operation op);
  void Count(Operation op);
  void Record(Operation op, std::string subject, bool succeeded, WinError error, bool injected);
  void Opened(HandleKind kind, uintptr_t value, std::string subject);
  // The program gave the handle up, whatever the close answered: nothing
  // more it could do with it.
  void Closed(HandleKind kind, uintptr_t value);

 private:
  struct Rule {
    WinError error;
    int first;  // call number of the first failure
    int times;  // 0: forever
  };
  std::array<int, kOperationCount> counts_{};
  std::map<Operation, std::vector<Rule>> rules_;
  int total_ = 0;
  int fallible_ = 0;
  int anyFirst_ = 0;  // fallible call number of the any-call rule; 0: none
  WinError anyError_ = 0;
  FaultMode anyMode_ = FaultMode::kOnce;
  std::vector<CallRecord> log_;
  std::vector<CallRecord> injected_;
  struct Open {
    HandleKind kind;
    uintptr_t value;
    std::string subject;
  };
  std::vector<Open> open_;
};

}  // namespace prunex::platform::instrumented
