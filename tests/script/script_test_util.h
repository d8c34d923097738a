// Shared set-up of the script tests: fixtures from tests/data/script staged
// into a simulated machine, and short ways to read what a database holds.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/entry_list.h"
#include "platform/sim/sim_machine.h"
#include "script/profile_database.h"
#include "script/script_parser.h"
#include "tests/support/instrumented_sim.h"

namespace prunex::testing {

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PRUNEX_TEST_DATA) + "/script/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Texts(const EntryList& list) {
  std::vector<std::string> out;
  for (const FixedText& t : list) out.push_back(t.str());
  return out;
}

inline std::vector<std::string> ProfileNames(const CProfileDatabase& db) {
  std::vector<std::string> out;
  for (const CUninstallProfile& p : db.profiles) out.push_back(p.name.str());
  return out;
}

class ScriptTest : public ::testing::Test {
 protected:
  // Puts a fixture at a path of the simulated machine.
  void Stage(const std::string& path, const std::string& fixture) { sim.files.AddFile(path, ReadFixture(fixture)); }
  bool Load(const std::string& path, std::string* failure = nullptr) {
    return LoadUninstallScript(db, path.c_str(), sim.machine().files, sim.machine().profile, failure);
  }
  bool StageAndLoad(const std::string& fixture, const std::string& path = "C:\\Drivers\\Qunz__7K.unv") {
    Stage(path, fixture);
    return Load(path);
  }
  const CUninstallProfile* Profile(const std::string& name) const {
    for (const CUninstallProfile& p : db.profiles) {
      if (p.name.str() == name) return &p;
    }
    return nullptr;
  }

  InstrumentedSim sim;
  CProfileDatabase db;
};

}  // namespace prunex::testing
