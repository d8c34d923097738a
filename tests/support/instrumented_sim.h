// A simulated machine as the tests hand it to the program: machine() is the
// instrumented one, so faults and the change log cover every call the
// program makes; the simulated domains stay at hand for set-up and
// inspection.
#pragma once

#include "platform/instrumented/instrumented_machine.h"
#include "platform/sim/sim_machine.h"

namespace prunex::testing {

class InstrumentedSim : public platform::sim::SimMachine {
 public:
  platform::Machine& machine() { return wrapped_.machine(); }
  platform::instrumented::Instruments& instruments() { return wrapped_.instruments(); }

 private:
  platform::instrumented::InstrumentedMachine wrapped_{SimMachine::machine()};
};

}  // namespace prunex::testing
