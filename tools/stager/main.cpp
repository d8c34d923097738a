// prunex_stage.exe: puts a machine description on this machine, or
// describes this machine in the terms of one.
//
//   prunex_stage.exe stage DESCRIPTION.json
//   prunex_stage.exe describe DESCRIPTION.json [OUT.json]
//
// and, started by itself: `hold PATH MODE` (holds a file open until the
// session ends) and `service NAME` (a staged service's binary).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/machine_description/description_json.h"
#include "tools/stager/stager.h"

namespace {

using prunex::machine::MachineDescription;

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Exit 2 with the reader's error for a description that cannot be used.
bool Load(const std::string& path, MachineDescription* description) {
  std::string text;
  if (!ReadText(path, &text)) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  if (auto error = prunex::machine::ReadDescription(text, description)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error->Text().c_str());
    return false;
  }
  return true;
}

int Stage(const MachineDescription& d) {
  using namespace prunex::stager;
  Report report;
  StageSystem(d, report);
  StageSpoolerModules(d, report);
  StagePrinters(d, report);
  StageServices(d, report);
  StageShellFolders(d, report);
  StageDevices(d, report);
  StageFiles(d, report);
  StageIni(d, report);
  StageFileAttributesAndHolders(d, report);
  StageRegistry(d, report);
  std::fflush(stdout);
  return report.failed() ? 1 : 0;
}

int Describe(const MachineDescription& scope, const char* outPath) {
  const MachineDescription found = prunex::stager::DescribeMachine(scope);
  std::string text;
  if (auto error = prunex::machine::WriteDescription(found, &text)) {
    std::fprintf(stderr, "the machine cannot be written as a description: %s\n", error->Text().c_str());
    return 1;
  }
  if (!outPath) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", outPath);
    return 1;
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: prunex_stage stage DESCRIPTION.json\n"
               "       prunex_stage describe DESCRIPTION.json [OUT.json]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "hold" && argc == 4) return prunex::stager::HoldFile(argv[2], argv[3]);
  if (command == "service" && argc == 3) return prunex::stager::RunAsService(argv[2]);
  const bool stage = command == "stage" && argc == 3;
  const bool describe = command == "describe" && (argc == 3 || argc == 4);
  if (!stage && !describe) return Usage();
  MachineDescription description;
  if (!Load(argv[2], &description)) return 2;
  return stage ? Stage(description) : Describe(description, argc == 4 ? argv[3] : nullptr);
}
