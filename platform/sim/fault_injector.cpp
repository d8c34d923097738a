/*
 * Counts simulated calls, decides which of them fail, and searches the call log. Check runs once
 * per call: it counts the call per operation and in total, fires the one-shot any-call rule first,
 * and otherwise returns the first matching rule of that operation.
 */
#include "platform/sim/fault_injector.h"

#include <algorithm>

namespace prunex::platform::sim {

void FaultInjector::Fail(const std::string& operation, WinError error, int nth, int times) {
  // Rules count from the calls already made: after 4 calls, Fail(op, e, 2, 3) fails calls 6, 7 and
  // 8; nth below 1 becomes 1, and negative times becomes 1.
  rules_[operation].push_back({error, CallCount(operation) + (nth < 1 ? 1 : nth), times < 0 ? 1 : times});
}

WinError FaultInjector::Check(const std::string& operation) {
  int n = ++counts_[operation];
  if (++total_ == anyNth_) {
    failedOperation_ = operation;
    return anyError_;
  }
  auto it = rules_.find(operation);
  if (it == rules_.end()) return kErrSuccess;
  for (const Rule& r : it->second) {
    if (n >= r.first && (r.times == 0 || n < r.first + r.times)) return r.error;
  }
  return kErrSuccess;
}

int FaultInjector::CallCount(const std::string& operation) const {
  auto it = counts_.find(operation);
  return it == counts_.end() ? 0 : it->second;
}

bool CallLog::Contains(const std::string& entry) const {
  return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}

std::vector<std::string> CallLog::Matching(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  }
  return out;
}

}  // namespace prunex::platform::sim
