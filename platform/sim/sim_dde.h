// Dynamic data exchange on the simulated machine, with the one server the
// program talks to: the Program Manager (service and topic "PROGMAN"), its
// program groups and their items.
//
// The Program Manager takes "[ShowGroup(name,show)]" for a group it has
// (which becomes the shown group) and "[DeleteItem(name)]" for an item of
// the shown group; several commands may follow each other in one execute.
// Anything else (an unknown group or item, no group shown, another command,
// a command that is not written "[Name(arguments)]", a wrong number of
// arguments) is refused as the real one refuses it: the transaction is not
// processed. Names compare as the platform compares names; an argument may
// stand in double quotes, blanks around it go.
//
// It can be absent (no conversation comes about) or unresponsive (the
// conversation opens but no execute is answered: each waits its whole
// time-out on the machine's clock and times out).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/dde.h"
#include "platform/sim/sim_clock.h"

namespace prunex::platform::sim {

enum class SimProgramManager { kPresent, kAbsent, kUnresponsive };

class SimDde : public IDdeClient {
 public:
  explicit SimDde(SimClock& clock) : clock_(clock) {}

  // --- set-up and inspection for tests (not logged) ---
  void SetProgramManager(SimProgramManager state) { state_ = state; }
  SimProgramManager ProgramManager() const { return state_; }
  // Adds the group when it is new.
  void AddGroup(const std::string& group);
  void AddItem(const std::string& group, const std::string& item);
  bool HasGroup(const std::string& group) const;
  bool HasItem(const std::string& group, const std::string& item) const;
  // Instances, string handles and conversations not yet released.
  int OpenInstances() const { return static_cast<int>(instances_.size()); }
  int OpenStrings() const;
  int OpenConversations() const;
  // The Program Manager's groups, the commands it executed and whatever a
  // client still holds, one line each (sim_dump.cpp).
  std::string Dump() const;

  // --- IDdeClient ---
  WinError Initialize(uint32_t commands, DdeInstance* instance) override;
  WinError Uninitialize(DdeInstance instance) override;
  WinError CreateStringHandle(DdeInstance instance, const std::string& text, DdeString* handle) override;
  WinError FreeStringHandle(DdeInstance instance, DdeString handle) override;
  WinError Connect(DdeInstance instance, DdeString service, DdeString topic, DdeConversation* conversation) override;
  WinError Disconnect(DdeInstance instance, DdeConversation conversation) override;
  WinError Execute(DdeInstance instance, DdeConversation conversation, const std::string& command, uint32_t format,
                   uint32_t timeoutMs) override;

 private:
  struct Group {
    std::string name;
    std::map<std::string, std::string> items;  // by name key: the name as added
  };
  struct Instance {
    uint32_t commands = 0;
    std::map<uintptr_t, std::string> strings;
    std::map<uintptr_t, bool> conversations;
  };

  // True when the whole text was carried out; stops at the first command
  // it refuses (those before it stay done).
  bool Run(const std::string& text);
  bool RunOne(const std::string& name, const std::vector<std::string>& arguments);

  SimClock& clock_;
  SimProgramManager state_ = SimProgramManager::kPresent;
  std::map<std::string, Group> groups_;  // by name key
  std::string shownGroup_;               // its name key; empty: none shown
  // Every command executed, in order, for the dump: "[ShowGroup(G,1)]
  // accepted" (or "refused", "timed out").
  std::vector<std::string> executed_;
  std::map<uintptr_t, Instance> instances_;
  uintptr_t nextInstance_ = 1;
  uintptr_t nextString_ = 0xC000;  // string handles are atoms
  uintptr_t nextConversation_ = 0x10000;
};

}  // namespace prunex::platform::sim
