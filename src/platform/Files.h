// The platform's files and folders, addressed by Windows paths.
//
// The engine keeps paths in the Windows form: "\" separators (a "/" is taken
// as one too), names of 8-bit characters (Windows-1252) compared ignoring
// ASCII letter case. A POSIX path enters the engine with an empty drive:
// "/x/y" is "\x\y". A path with a drive letter ("C:\x") names nothing here;
// a relative path lies below the current directory.
//
// At this one boundary a path is resolved to the real file: each component
// is matched against the listing of its directory ignoring ASCII case, an
// exact match first, else the first in byte order among names that differ
// only in case. Listings are cached; a miss re-reads the directory, and the
// program's own changes (new files and folders, deletions, renames) drop the
// listing of the directory they touch. Components that do not exist keep the
// case given, so new files and folders are created with the name asked for,
// below the existing folders matched ignoring case. Names are converted from
// Windows-1252 to UTF-8 only at the operating-system call (and back in
// listings).
//
// Everything runs on the main thread; nothing here logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What is known of an existing file or folder.
struct SPlatformFileInfo
{
    bool m_IsDirectory = false;
    // The owner may not write it (the owner's write permission is missing).
    bool m_IsReadOnly = false;
    std::uint64_t m_Size = 0;
    // Last write, in 100-nanosecond units since 1601-01-01 (UTC).
    std::uint64_t m_WriteTime = 0;
};

// One entry of a folder listing (never "." or "..").
struct SPlatformFolderEntry
{
    std::string m_Name;
    SPlatformFileInfo m_Info;
};

// False when the path names nothing (or names it through an unresolvable drive).
bool PlatformGetFileInfo(const std::string& path, SPlatformFileInfo& info);
// Sets or clears the read-only state (the owner's write permission).
bool PlatformSetReadOnly(const std::string& path, bool readOnly);
// Deletes a file (not a folder).
bool PlatformDeleteFile(const std::string& path);

enum class EPlatformCreateFolder
{
    Created,
    AlreadyExists,
    Failed,
};
// Creates one folder whose parent exists.
EPlatformCreateFolder PlatformCreateFolder(const std::string& path);

// Moves a file. Without replace the move fails when the target exists; with
// it an existing target is replaced in one step.
bool PlatformMoveFile(const std::string& from, const std::string& to, bool replace);

// Lists a folder ("\" at the end or not) with a name pattern of the Windows
// meaning: "*" any run of characters, "?" one character, letters compared
// ignoring ASCII case, "*.*" every name. Sub-folders reached through symbolic
// links are not listed, so recursive walks never follow them. Entries come in
// byte order of their names. False when the folder cannot be read.
bool PlatformListFolder(const std::string& folder, const std::string& pattern,
                        std::vector<SPlatformFolderEntry>& entries);
// Does the name match the pattern (rules of PlatformListFolder)?
bool PlatformMatchPattern(const std::string& name, const std::string& pattern);

// The current directory, whole, in the Windows form ("\home\me"); no
// separator at the end except for the root ("\").
std::string PlatformGetCurrentFolder();

// Can a file be written there: an existing file when the owner may write it,
// a missing one when its folder exists and may be written. Creates nothing.
bool PlatformCanWrite(const std::string& path);

// Creates an empty new file named prefix + a unique text in the folder and
// gives its Windows path.
bool PlatformCreateTempFile(const std::string& folder, const char* prefix, std::string& path);

// The native path a Windows path resolves to (for tests and the bench).
// True when every component exists.
bool PlatformResolvePath(const std::string& path, std::string& native);
// Forgets every cached listing.
void PlatformForgetFolderListings();

// An open file.
class CPlatformFile
{
public:
    enum class EMode
    {
        Read,          // the file must exist; shared reading
        WriteTruncate, // created when missing, emptied when present
        WriteKeep,     // created when missing, written over from its start
    };

    CPlatformFile() = default;
    ~CPlatformFile();
    CPlatformFile(const CPlatformFile&) = delete;
    CPlatformFile& operator=(const CPlatformFile&) = delete;

    bool Open(const std::string& path, EMode mode);
    bool IsOpen() const { return m_Fd >= 0; }
    // Bytes transferred (fewer at the end of the file or on failure).
    std::size_t Read(void* bytes, std::size_t count);
    std::size_t Write(const void* bytes, std::size_t count);
    // Forces the written bytes to the disk.
    bool Sync();
    bool Seek(std::uint64_t offset);
    std::uint64_t Tell() const;
    std::uint64_t GetSize() const;
    // End of file at the current position.
    bool Truncate();
    void Close();

private:
    int m_Fd = -1;
};

// Faults injected into the layer by tests: a write that stops short once this
// many bytes were written through CPlatformFile since the faults were set
// (-1: none), a failing Sync, a failing PlatformMoveFile.
struct SPlatformFileFaults
{
    std::int64_t m_ShortWriteAfter = -1;
    bool m_FailSync = false;
    bool m_FailMove = false;
};
void SetPlatformFileFaults(const SPlatformFileFaults& faults);
