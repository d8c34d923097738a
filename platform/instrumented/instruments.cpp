#include "platform/instrumented/instruments.h"

#include <algorithm>

namespace prunex::platform::instrumented {

namespace {

struct OperationInfo {
  const char* name;
  uint32_t traits;
};

constexpr OperationInfo kOperations[] = {
#define PRUNEX_OPERATION_INFO(name, traits) {#name, traits},
    PRUNEX_ALL_OPERATIONS(PRUNEX_OPERATION_INFO)
#undef PRUNEX_OPERATION_INFO
};
static_assert(std::size(kOperations) == kOperationCount);

const char* KindName(HandleKind kind) {
  switch (kind) {
    case HandleKind::kRegistryKey: return "registry key";
    case HandleKind::kService: return "service handle";
    case HandleKind::kToken: return "token";
    case HandleKind::kPrinter: return "printer";
    case HandleKind::kDeviceSet: return "device set";
    case HandleKind::kLibrary: return "library";
    case HandleKind::kProcess: return "process";
    case HandleKind::kDdeInstance: return "DDE instance";
    case HandleKind::kDdeString: return "DDE string handle";
    case HandleKind::kDdeConversation: return "DDE conversation";
    case HandleKind::kImageList: return "image list";
    case HandleKind::kDeviceContext: return "device context";
    case HandleKind::kFont: return "font";
  }
  return "handle";
}

}  // namespace

const char* OperationName(Operation op) { return kOperations[static_cast<size_t>(op)].name; }

uint32_t OperationTraits(Operation op) { return kOperations[static_cast<size_t>(op)].traits; }

std::string Describe(const CallRecord& record) {
  // Appended piece by piece: GCC 12 warns falsely on "literal" + string at -O2.
  std::string text = OperationName(record.operation);
  if (!record.subject.empty()) (text += ' ') += record.subject;
  if (record.succeeded) return text;
  text += " -> failed";
  if (record.error) (text += ' ') += std::to_string(record.error);
  if (record.injected) text += " (injected)";
  return text;
}

void Instruments::Fail(Operation op, WinError error, int nth, int times) {
  rules_[op].push_back({error, CallCount(op) + std::max(nth, 1), std::max(times, 0)});
}

void Instruments::FailNthCall(int nth, WinError error, FaultMode mode) {
  anyFirst_ = fallible_ + std::max(nth, 1);
  anyError_ = error;
  anyMode_ = mode;
}

void Instruments::ClearFaults() {
  rules_.clear();
  anyFirst_ = 0;
}

void Instruments::Count(Operation op) {
  ++counts_[static_cast<size_t>(op)];
  ++total_;
}

WinError Instruments::Inject(Operation op) {
  Count(op);
  if (!(OperationTraits(op) & kFallible)) return kErrSuccess;
  const int n = ++fallible_;
  if (anyFirst_ != 0 && (n == anyFirst_ || (anyMode_ == FaultMode::kFromThenOn && n > anyFirst_))) return anyError_;
  auto it = rules_.find(op);
  if (it == rules_.end()) return kErrSuccess;
  const int callNumber = CallCount(op);
  for (const Rule& r : it->second) {
    if (callNumber >= r.first && (r.times == 0 || callNumber < r.first + r.times)) return r.error;
  }
  return kErrSuccess;
}

void Instruments::Record(Operation op, std::string subject, bool succeeded, WinError error, bool injected) {
  CallRecord record{op, std::move(subject), succeeded, error, injected};
  if (injected) injected_.push_back(record);
  if (OperationTraits(op) & kChangesState) log_.push_back(std::move(record));
}

bool Instruments::Logged(Operation op, std::string_view subject, bool succeeded) const {
  return std::any_of(log_.begin(), log_.end(), [&](const CallRecord& r) {
    return r.operation == op && r.subject == subject && r.succeeded == succeeded;
  });
}

size_t Instruments::CountLogged(Operation op, bool succeeded) const {
  return static_cast<size_t>(std::count_if(log_.begin(), log_.end(), [&](const CallRecord& r) {
    return r.operation == op && r.succeeded == succeeded;
  }));
}

void Instruments::Opened(HandleKind kind, uintptr_t value, std::string subject) {
  open_.push_back({kind, value, std::move(subject)});
}

void Instruments::Closed(HandleKind kind, uintptr_t value) {
  auto it = std::find_if(open_.begin(), open_.end(),
                         [&](const Open& o) { return o.kind == kind && o.value == value; });
  if (it != open_.end()) open_.erase(it);
}

std::string Instruments::SubjectOf(HandleKind kind, uintptr_t value) const {
  for (const Open& o : open_) {
    if (o.kind == kind && o.value == value) return o.subject;
  }
  return {};
}

std::vector<std::string> Instruments::OpenHandles() const {
  std::vector<std::string> out;
  for (const Open& o : open_) {
    std::string text = KindName(o.kind);
    (text += ' ') += o.subject;
    out.push_back(text);
  }
  return out;
}

}  // namespace prunex::platform::instrumented
