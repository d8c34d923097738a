// What the progress page lends the registry, INI and load/run steps.
#pragma once

#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

struct CleanupContext {
  platform::Machine& machine;
  const CPlatformInfo& platform;  // the family decides where load/run entries live
  CStringLoader& strings;         // the Run key's path is a string of the table
  CProfileDatabase& database;     // the lists of its removal plan
};

}  // namespace prunex
