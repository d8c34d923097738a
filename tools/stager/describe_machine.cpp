// This machine described in the terms of a description, limited to what
// that description names.
#include "tools/stager/stager.h"

namespace prunex::stager {

machine::MachineDescription DescribeMachine(const machine::MachineDescription& scope) {
  machine::MachineDescription out;
  DescribeSystem(scope, &out);
  DescribeDrivers(scope, &out);
  DescribeSpoolerModules(scope, &out);
  DescribePrinters(scope, &out);
  DescribeServices(scope, &out);
  DescribeRegistry(scope, &out);
  DescribeFiles(scope, &out);
  DescribeIni(scope, &out);
  DescribeDevices(scope, &out);
  return out;
}

}  // namespace prunex::stager
