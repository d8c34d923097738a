// The test data folder (tests/data), as each test binary is told where it is.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace prunex::testing {

// The bytes of a file below tests/data; empty when it cannot be read.
inline std::string ReadTestFile(const std::string& relative) {
  std::ifstream in(std::string(PRUNEX_TEST_DATA) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace prunex::testing
