// Fault injection and the record of state changes for the simulated machine.
//
// Every simulated call asks the injector first; a test arranges for the N-th
// call of an operation to fail with a chosen Windows error, once or from then
// on. Every call that changes state is written to the log, so a test can
// assert what was touched and what was not.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace prunex::platform::sim {

class FaultInjector {
 public:
  // Makes call number `nth` (1 = the next one) of `operation` fail with
  // `error`; `times` failures in a row, 0 meaning every call from then on.
  void Fail(const std::string& operation, WinError error, int nth = 1, int times = 1);
  // Makes the `nth` call of any operation fail with `error`, once; for loops
  // that fail each call of a whole sequence in turn.
  void FailNthCallOfAny(int nth, WinError error) { anyNth_ = total_ + nth; anyError_ = error; }
  // Calls made so far, of every operation.
  int TotalCalls() const { return total_; }
  // The operation that the any-call rule failed, or "" while it has not fired.
  const std::string& FailedOperation() const { return failedOperation_; }
  void Clear() { rules_.clear(); counts_.clear(); anyNth_ = 0; failedOperation_.clear(); }

  // Counts the call and returns the error to give, or kErrSuccess.
  WinError Check(const std::string& operation);
  int CallCount(const std::string& operation) const;

 private:
  struct Rule {
    WinError error;
    int first;  // call number of the first failure
    int times;  // 0: forever
  };
  std::map<std::string, std::vector<Rule>> rules_;
  std::map<std::string, int> counts_;
  int total_ = 0;
  int anyNth_ = 0;
  WinError anyError_ = 0;
  std::string failedOperation_;
};

class CallLog {
 public:
  void Record(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  bool Contains(const std::string& entry) const;
  // Entries that start with `prefix`.
  std::vector<std::string> Matching(const std::string& prefix) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

}  // namespace prunex::platform::sim
