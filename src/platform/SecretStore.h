// Secrets (passwords) kept apart from the game's files: one file
// "Salvorin2.secrets" in the user's configuration folder (the registry's,
// PlatformGetConfigFolder), readable and writable by its owner only. Its form
// is the registry file's (lengths before every byte string) under the first
// line "Salvorin2 secrets 1"; a file that breaks it reads as no secrets, and
// the next change renames it aside (PlatformSecretDamagedSuffix appended) and
// says so on the debug output. The file is replaced as a whole through a
// temporary file and a rename, and only when a value changes. No desktop
// keyring is needed.
#pragma once

#include <string>

inline constexpr const char* PlatformSecretFileName = "Salvorin2.secrets";
inline constexpr const char* PlatformSecretDamagedSuffix = ".damaged";

// The secret stored under the name (names compare ignoring ASCII case);
// false (text cleared) when there is none.
bool PlatformSecretGet(const std::string& name, std::string& value);
// Stores the value under the name; an empty value erases it. True when the
// store holds the value afterwards (also when nothing had to change).
bool PlatformSecretSet(const std::string& name, const std::string& value);
bool PlatformSecretErase(const std::string& name);
// Every name's value from the file's bytes; false for bytes that break the
// form. For tests and the fuzz target.
bool PlatformSecretParse(const std::string& bytes, const std::string& name, std::string& value);
