// The single-instance guard: a named lock held for the life of the process.
// It is a flock on a file of that name in $XDG_RUNTIME_DIR (the configuration
// folder of platform/Registry.h when that is unset), so a crashed instance
// never blocks the next one.
#pragma once

#include <string>

// The file of the lock of that name: in $XDG_RUNTIME_DIR, else in the
// configuration folder.
std::string PlatformGetInstanceLockPath(const char* name);
// Takes the lock of that name. 1 when taken; 0 when another holder has it
// (the caller is a second instance); -1 when the lock file cannot be made
// (the caller goes on as the only instance).
int PlatformAcquireInstanceLock(const char* name);
// Lets the lock go (nothing when it is not held).
void PlatformReleaseInstanceLock();
