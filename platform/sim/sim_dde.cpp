/*
 * Simulates DDE talks with the Program Manager. Instances own string handles and conversations,
 * and a conversation opens only to service and topic PROGMAN while the Program Manager is present.
 * Execute parses bracketed commands and applies them to a table of groups and items. ShowGroup
 * records a group that later DeleteItem commands act on, and that choice lasts across Execute
 * calls. Every Execute is logged with its outcome.
 */
#include "platform/sim/sim_dde.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

constexpr char kProgman[] = "PROGMAN";
// String handles are atoms, which hold at most 255 characters.
constexpr size_t kMaxAtomLength = 255;

// Only spaces and tabs count as blanks; an all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// One argument as the Program Manager reads it: blanks around it go, then
// one pair of enclosing double quotes.
std::string Argument(const std::string& raw) {
  std::string text = Trimmed(raw);
  // Example: a raw argument of two blanks, "Accessories" and a blank becomes Accessories; a lone
  // quote character stays, because the size must be at least 2.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

struct Command {
  std::string name;
  std::vector<std::string> arguments;
};

// "[Name(a,b)][Name2(c)]" into its commands; false for any other shape.
bool ParseCommands(const std::string& text, std::vector<Command>* commands) {
  // Example: [ShowGroup(Main,1)] [DeleteItem("A,B")] gives ShowGroup with Main and 1, then
  // DeleteItem with A,B as one argument, because a comma inside quotes does not split.
  size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  };
  skipBlanks();
  // Empty or all-blank text is refused.
  if (pos == text.size()) return false;
  while (pos < text.size()) {
    if (text[pos] != '[') return false;
    ++pos;
    // The name runs up to the first '(', even past a later ']', so the check below refuses names
    // that hold brackets, ')' or quotes.
    const size_t open = text.find('(', pos);
    if (open == std::string::npos) return false;
    Command command;
    command.name = Trimmed(text.substr(pos, open - pos));
    if (command.name.empty() || command.name.find_first_of("[])\"") != std::string::npos) return false;
    pos = open + 1;
    std::string argument;
    bool quoted = false;
    bool closed = false;
    // Quotes toggle the flag but stay in the argument for Argument to strip; inside quotes, ','
    // and ')' are ordinary characters.
    for (; pos < text.size(); ++pos) {
      const char c = text[pos];
      if (c == '"') quoted = !quoted;
      if (!quoted && c == ',') {
        command.arguments.push_back(Argument(argument));
        argument.clear();
      } else if (!quoted && c == ')') {
        // Every command gets at least one argument: Name() yields one empty argument.
        command.arguments.push_back(Argument(argument));
        closed = true;
        ++pos;
        break;
      } else {
        argument += c;
      }
    }
    // Text that ends inside the parentheses, or with an open quote, is refused.
    if (!closed) return false;
    skipBlanks();
    // Only blanks may come between ')' and ']'; blanks between commands are skipped as well.
    if (pos == text.size() || text[pos] != ']') return false;
    ++pos;
    skipBlanks();
    commands->push_back(std::move(command));
  }
  return true;
}

// A ShowGroup show command is a single digit from 1 to 8.
bool IsShowCommand(const std::string& text) {
  return text.size() == 1 && text[0] >= '1' && text[0] <= '8';
}

}  // namespace

// Groups are keyed by NameKey, and the first spelling given is the name that is kept.
void SimDde::AddGroup(const std::string& group) {
  Group& g = groups_[NameKey(group)];
  if (g.name.empty()) g.name = group;
}

void SimDde::AddItem(const std::string& group, const std::string& item) {
  AddGroup(group);
  // emplace keeps an item that is already present under the same key, with its first spelling.
  groups_[NameKey(group)].items.emplace(NameKey(item), item);
}

bool SimDde::HasGroup(const std::string& group) const { return groups_.count(NameKey(group)) != 0; }

bool SimDde::HasItem(const std::string& group, const std::string& item) const {
  auto it = groups_.find(NameKey(group));
  return it != groups_.end() && it->second.items.count(NameKey(item)) != 0;
}

// Sums over live instances only; handles held by an instance go with it when it is uninitialized.
int SimDde::OpenStrings() const {
  int n = 0;
  for (const auto& [id, instance] : instances_) n += static_cast<int>(instance.strings.size());
  return n;
}

int SimDde::OpenConversations() const {
  int n = 0;
  for (const auto& [id, instance] : instances_) n += static_cast<int>(instance.conversations.size());
  return n;
}

WinError SimDde::Initialize(uint32_t commands, DdeInstance* instance) {
  const uintptr_t id = nextInstance_++;
  instances_[id].commands = commands;
  *instance = DdeInstance{id};
  return kDmlErrNoError;
}

// An unknown or already uninitialized instance gives kDmlErrInvalidParameter.
WinError SimDde::Uninitialize(DdeInstance instance) {
  // The library takes whatever the instance still holds with it.
  return instances_.erase(instance.value) ? kDmlErrNoError : kDmlErrInvalidParameter;
}

WinError SimDde::CreateStringHandle(DdeInstance instance, const std::string& text, DdeString* handle) {
  auto it = instances_.find(instance.value);
  if (it == instances_.end()) return kDmlErrInvalidParameter;
  // Empty text and text longer than an atom can hold are refused; equal texts still get separate
  // handles.
  if (text.empty() || text.size() > kMaxAtomLength) return kDmlErrInvalidParameter;
  const uintptr_t id = nextString_++;
  it->second.strings[id] = text;
  *handle = DdeString{id};
  return kDmlErrNoError;
}

WinError SimDde::FreeStringHandle(DdeInstance instance, DdeString handle) {
  auto it = instances_.find(instance.value);
  if (it == instances_.end()) return kDmlErrInvalidParameter;
  // Freeing a handle twice, or freeing a handle of another instance, gives
  // kDmlErrInvalidParameter.
  return it->second.strings.erase(handle.value) ? kDmlErrNoError : kDmlErrInvalidParameter;
}

WinError SimDde::Connect(DdeInstance instance, DdeString service, DdeString topic, DdeConversation* conversation) {
  auto it = instances_.find(instance.value);
  if (it == instances_.end()) return kDmlErrInvalidParameter;
  auto serviceText = it->second.strings.find(service.value);
  auto topicText = it->second.strings.find(topic.value);
  if (serviceText == it->second.strings.end() || topicText == it->second.strings.end()) return kDmlErrInvalidParameter;
  // An unresponsive Program Manager still accepts the connection; only an absent one refuses it.
  if (state_ == SimProgramManager::kAbsent || !SameName(serviceText->second, kProgman) ||
      !SameName(topicText->second, kProgman)) {
    return kDmlErrNoConvEstablished;
  }
  const uintptr_t id = nextConversation_++;
  it->second.conversations[id] = true;
  *conversation = DdeConversation{id};
  return kDmlErrNoError;
}

WinError SimDde::Disconnect(DdeInstance instance, DdeConversation conversation) {
  auto it = instances_.find(instance.value);
  if (it == instances_.end()) return kDmlErrInvalidParameter;
  return it->second.conversations.erase(conversation.value) ? kDmlErrNoError : kDmlErrInvalidParameter;
}

WinError SimDde::Execute(DdeInstance instance, DdeConversation conversation, const std::string& command,
                         uint32_t /*format*/, uint32_t timeoutMs) {
  auto it = instances_.find(instance.value);
  // The conversation must be one that this instance opened.
  if (it == instances_.end() || !it->second.conversations.count(conversation.value)) return kDmlErrInvalidParameter;
  if (state_ == SimProgramManager::kUnresponsive) {
    // No command runs; the wait costs the whole timeout on the shared clock.
    clock_.Advance(timeoutMs);
    executed_.push_back(command + " timed out");
    return kDmlErrExecAckTimeout;
  }
  const bool accepted = Run(command);
  executed_.push_back(command + (accepted ? " accepted" : " refused"));
  return accepted ? kDmlErrNoError : kDmlErrNotProcessed;
}

bool SimDde::Run(const std::string& text) {
  std::vector<Command> commands;
  // Parsing comes first, so malformed text changes nothing; commands then run in order, so a
  // refused command leaves the effects of the earlier ones in place.
  if (!ParseCommands(text, &commands)) return false;
  for (const Command& command : commands) {
    if (!RunOne(command.name, command.arguments)) return false;
  }
  return true;
}

bool SimDde::RunOne(const std::string& name, const std::vector<std::string>& arguments) {
  if (SameName(name, "ShowGroup")) {
    // ShowGroup needs exactly a group name and a show command, and the group must exist; it only
    // records which group is shown.
    if (arguments.size() != 2 || arguments[0].empty() || !IsShowCommand(arguments[1])) return false;
    const std::string key = NameKey(arguments[0]);
    if (!groups_.count(key)) return false;
    shownGroup_ = key;
    return true;
  }
  if (SameName(name, "DeleteItem")) {
    // DeleteItem acts on the last group shown, perhaps by an earlier Execute; it fails when no
    // group was shown or the item is absent.
    if (arguments.size() != 1 || arguments[0].empty() || shownGroup_.empty()) return false;
    auto group = groups_.find(shownGroup_);
    if (group == groups_.end()) return false;
    return group->second.items.erase(NameKey(arguments[0])) != 0;
  }
  // Any other command name is refused.
  return false;
}

}  // namespace prunex::platform::sim
