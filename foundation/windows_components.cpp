#include "foundation/windows_components.h"

#include <algorithm>
#include <iterator>

#include "common/text.h"

namespace prunex {

namespace {

// The services of Windows that a printer package could plausibly name: the
// spooler and what it stands on, the core of the system, networking, and the
// kernel drivers of the ports a printer hangs on.
constexpr std::string_view kServices[] = {
    "Spooler", "RpcSs", "RpcEptMapper", "DcomLaunch", "PlugPlay", "Power", "EventLog", "EventSystem",
    "SamSs", "LSM", "Schedule", "ProfSvc", "Winmgmt", "CryptSvc", "gpsvc", "BFE", "MpsSvc", "SENS",
    "LanmanServer", "LanmanWorkstation", "Dhcp", "Dnscache", "nsi", "NlaSvc", "netprofm", "lmhosts",
    "Netman", "iphlpsvc", "Tcpip", "NetBT", "AFD", "HTTP", "Browser", "W32Time", "WinRM", "TermService",
    "Themes", "AudioSrv", "AudioEndpointBuilder", "ShellHWDetection", "msiserver", "TrustedInstaller",
    "wuauserv", "BITS", "PrintNotify", "PrintWorkflowUserSvc", "Fax", "Stisvc", "WiaRpc", "WSearch",
    "FDResPub", "fdPHost", "SSDPSRV", "upnphost", "DeviceInstall", "DsmSvc", "WinDefend", "wscsvc",
    "SecurityHealthService", "KeyIso", "VaultSvc", "Appinfo", "seclogon", "FontCache", "usbprint",
    "usbscan", "USBSTOR", "usbhub", "USBHUB3", "Parport", "Serial", "Serenum", "i8042prt", "kbdclass",
    "mouclass", "Ntfs", "disk", "volmgr",
};

constexpr std::string_view kPortMonitors[] = {
    "Local Port", "Standard TCP/IP Port", "USB Monitor", "WSD Port", "LPR Port", "PJL Language Monitor",
    "Microsoft Shared Fax Monitor", "Appmon", "IPP Port",
};

constexpr std::string_view kPrintProcessors[] = {"winprint"};

constexpr std::string_view kPrinterDrivers[] = {
    "Generic / Text Only", "Remote Desktop Easy Print",
};

// The drivers' shared core: the universal and PostScript drivers with their
// user interfaces and resources, and the XPS writer's parts.
constexpr std::string_view kPrintingFiles[] = {
    "UNIDRV.DLL", "UNIDRVUI.DLL", "UNIRES.DLL", "UNIDRV.HLP", "STDNAMES.GPD", "STDDTYPE.GDL", "STDSCHEM.GDL",
    "STDSCHMX.GDL", "TTFSUB.GPD", "PSCRIPT5.DLL", "PS5UI.DLL", "PSCRIPT.NTF", "PSCRIPT.HLP", "PS_SCHM.GDL",
    "MXDWDRV.DLL", "LOCALSPL.DLL", "SPOOLSV.EXE", "WINSPOOL.DRV", "WINPRINT.DLL", "LOCALMON.DLL",
    "TCPMON.DLL", "USBMON.DLL", "WSDMON.DLL", "PJLMON.DLL", "PRINTUI.DLL", "PRINTCONFIG.DLL",
};

// The keys below HKEY_CLASSES_ROOT that Windows and every program share: the
// registration trees, the shell's object classes, the classes of the files
// Windows itself handles and the URL protocols. The file types that
// extensions name are found on the machine; these are listed for a machine
// whose extension keys do not name them.
constexpr std::string_view kClassKeys[] = {
    "CLSID", "Interface", "TypeLib", "AppID", "Component Categories", "Record", "Licenses", "Installer",
    "Directory", "Drive", "Folder", "AllFilesystemObjects", "SystemFileAssociations", "Unknown",
    "Applications", "DesktopBackground", "DirectoryBackground", "LibraryFolder", "CompressedFolder",
    "Network", "NetServer", "NetShare", "Printers", "AudioCD", "DVD", "DeviceDisplayObject", "MIME",
    "Protocols", "Local Settings", "WOW6432Node", "Extensions", "ActivatableClasses",
    "PackagedCom", "DirectShow", "Media Type", "MediaFoundation",
    "exefile", "dllfile", "sysfile", "comfile", "batfile", "cmdfile", "regfile", "inifile", "inffile",
    "txtfile", "lnkfile", "piffile", "scrfile", "cplfile", "ocxfile", "htmlfile", "htafile", "VBSFile",
    "JSFile", "WSFFile", "Msi.Package", "Msi.Patch", "InternetShortcut", "http", "https", "ftp", "file",
    "mailto", "ms-settings",
};

template <size_t N>
bool Listed(const std::string_view (&list)[N], std::string_view name) {
  return std::any_of(std::begin(list), std::end(list), [&](std::string_view known) { return EqualsNoCase(known, name); });
}

}  // namespace

bool IsWindowsService(std::string_view name) { return Listed(kServices, name); }

bool IsWindowsPortMonitor(std::string_view name) { return Listed(kPortMonitors, name); }

bool IsWindowsPrintProcessor(std::string_view name) { return Listed(kPrintProcessors, name); }

bool IsWindowsPrinterDriver(std::string_view name) {
  constexpr std::string_view kMakersPrefix = "Microsoft ";
  if (name.size() > kMakersPrefix.size() && EqualsNoCase(name.substr(0, kMakersPrefix.size()), kMakersPrefix)) {
    return true;
  }
  return Listed(kPrinterDrivers, name);
}

bool IsWindowsPrintingFile(std::string_view fileName) { return Listed(kPrintingFiles, fileName); }

bool IsWindowsClassKey(std::string_view name) { return Listed(kClassKeys, name); }

}  // namespace prunex
