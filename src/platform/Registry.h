// The registry of the current user: named values under keys, kept in the
// text file "Salvorin2.registry" of the user's configuration folder
// ($XDG_CONFIG_HOME/Salvorin2, else ~/.config/Salvorin2). Key and value
// names compare ignoring ASCII letter case; the bytes of a value are kept as
// they are (Windows-1252 text stays Windows-1252).
//
// The file: the line "Salvorin2 registry 1", then per value a line of four
// decimal numbers "type keyLength nameLength dataLength" followed by that
// many bytes of key, name and data and a line end; blank lines and spaces
// may follow the last value. A file that breaks these rules reads as the
// values before the damage, and is never written over: the next write first
// keeps it aside as it is ("Salvorin2.registry.bad", else ".bad2" to ".bad9")
// with a notice naming it, and the values before the damage go on in the new
// file. The file is replaced as a whole: written to a temporary file in the
// same folder, forced to the disk, then renamed over the old one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value types.
inline constexpr std::uint32_t PlatformReg_String = 1; // text without its terminating zero
inline constexpr std::uint32_t PlatformReg_Binary = 3;
inline constexpr std::uint32_t PlatformReg_Dword = 4; // four bytes, little-endian

inline constexpr const char* PlatformRegistryFileName = "Salvorin2.registry";

struct SPlatformRegValue
{
    std::string m_Key;
    std::string m_Name;
    std::uint32_t m_Type = 0;
    std::string m_Data;
};

// The configuration folder (see above); tests point it elsewhere with
// SetPlatformConfigFolder (an empty text: back to the environment's).
std::string PlatformGetConfigFolder();
void SetPlatformConfigFolder(const std::string& folder);
// Creates the folder and its missing parents; true when it exists after.
bool PlatformMakeFolders(const std::string& folder);

// Receives the registry's notices (a damaged file kept aside, a file that
// cannot be read), one line without its line end. By default they go to the
// debug output; the start-up hands them to the log. Installs notice (null:
// the default) and returns the previous one.
using PlatformRegistryNotice = void (*)(const char* line);
PlatformRegistryNotice SetPlatformRegistryNotice(PlatformRegistryNotice notice);
// The default: the line and a line end to the debug output.
void PlatformRegistryNoticeToDebugOutput(const char* line);

// Writes (adds or replaces) one value; false when the file cannot be written,
// or exists and cannot be read (then it is left as it is).
bool PlatformRegSetValue(const std::string& key, const std::string& name, std::uint32_t type,
                         const std::string& data);
// Reads one value; false when it is absent.
bool PlatformRegQueryValue(const std::string& key, const std::string& name, std::uint32_t& type,
                           std::string& data);
// Every value of the file, in file order.
std::vector<SPlatformRegValue> PlatformRegReadAll();

// The file's bytes for these values, and back. Parse answers false for bytes
// that break the format, with the values before the damage.
std::string PlatformRegFormat(const std::vector<SPlatformRegValue>& values);
bool PlatformRegParse(const std::string& bytes, std::vector<SPlatformRegValue>& values);

// The first line of the file names its form; other files of the folder (the
// secret store) keep values in the same form under their own first line.
std::string PlatformRegFormatWith(const char* firstLine, const std::vector<SPlatformRegValue>& values);
bool PlatformRegParseWith(const char* firstLine, const std::string& bytes,
                          std::vector<SPlatformRegValue>& values);

// Longest text value taken by PlatformRegQueryText, its terminating zero
// included, unless the caller gives another.
inline constexpr std::size_t PlatformRegTextMax = 128;
// A text value as the game's settings take it: false when it is absent, not
// text, empty, or does not fit max bytes with its terminating zero.
bool PlatformRegQueryText(const std::string& key, const std::string& name, std::string& text,
                          std::size_t max = PlatformRegTextMax);

// A Dword value (four bytes, little-endian): false when it is absent, of
// another type or of another size. The set writes (adds or replaces) one;
// false when the file cannot be written.
bool PlatformRegQueryDword(const std::string& key, const std::string& name, std::uint32_t& value);
bool PlatformRegSetDword(const std::string& key, const std::string& name, std::uint32_t value);

// The whole file; false when it cannot be opened.
bool PlatformReadWholeFile(const std::string& path, std::string& bytes);
// Writes the bytes to a temporary file in the folder (owner read and write
// only, whatever the umask), forces them to the disk and renames the file
// over path; false (and the old file untouched) when any step fails.
bool PlatformReplaceFile(const std::string& folder, const std::string& path, const std::string& bytes);
// Key and value names compare this way: equal ignoring ASCII letter case.
bool PlatformRegNameEqual(const std::string& a, const std::string& b);
