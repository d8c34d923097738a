// What ships with Windows and is never the family's to remove, whatever a
// script names: services, port monitors, print processors, printer drivers
// and the core files of the printing system. The removal steps leave such an
// item (reason "part of Windows"), and `prunexctl lint` reports a script
// entry that names one. Names compare without regard to case, and blanks
// and double quotes around a name do not make it another one. The lists are
// the one place this is decided; docs/removal-safety.md says what they hold.
#pragma once

#include <string_view>

namespace prunex {

bool IsWindowsService(std::string_view name);
bool IsWindowsPortMonitor(std::string_view name);
bool IsWindowsPrintProcessor(std::string_view name);
// Every driver whose name begins "Microsoft " counts, beside the
// generic ones Windows ships under other names.
bool IsWindowsPrinterDriver(std::string_view name);
// A file name without folder ("UNIDRV.DLL"), as the file step matches it.
bool IsWindowsPrintingFile(std::string_view fileName);
// A key directly below HKEY_CLASSES_ROOT that Windows and every program
// share ("CLSID", "exefile" ...); the printer step leaves such a key
// (reason "a class key other software shares").
bool IsWindowsClassKey(std::string_view name);

}  // namespace prunex
