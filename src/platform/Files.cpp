// POSIX backend of the file layer.
#include "platform/Files.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace
{
// The faults in force, set by SetPlatformFileFaults; with the default fields nothing is injected,
// since m_ShortWriteAfter is -1.
SPlatformFileFaults g_Faults;
// Bytes written through CPlatformFile::Write since the faults were last set; SetPlatformFileFaults
// resets it to 0, so m_ShortWriteAfter counts from that moment.
std::int64_t g_WrittenSinceFaults = 0;

// One name from Windows-1252 to UTF-8; bytes without a character stay as they are.
std::string ToNative(const std::string& name)
{
    return PlatformCp1252ToUtf8(name);
}

// One native name back to Windows-1252; anything that is not a character of
// the code page keeps its bytes.
std::string FromNative(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // ASCII bytes are the same in both encodings, so they are copied through unchanged.
        if (c < 0x80)
        {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t len = 0;
        const std::uint32_t cp = PlatformReadUtf8(name, i, len);
        // A read of one byte is a lone byte of 0x80 or more that starts no UTF-8 sequence, so it
        // keeps its byte; -1 stands for "no code-page character".
        const int byte = len > 1 ? PlatformCp1252OfCodePoint(cp) : -1;
        // The character is taken only when converting its code-page byte back gives exactly these
        // UTF-8 bytes, so FromNative(ToNative(x)) is x and a name that did not come from ToNative
        // keeps its bytes.
        if (byte >= 0 && ToNative(std::string(1, static_cast<char>(byte))) == name.substr(i, len))
        {
            out += static_cast<char>(byte);
            i += len;
        }
        else
        {
            // Only the first byte is copied and the scan resumes at the next byte, so each
            // remaining byte of the sequence is judged on its own.
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

// Only A-Z fold; bytes of 0x80 and above keep their case, so accented Windows-1252 letters must
// match exactly.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True for equal lengths and equal bytes after ASCII folding; two empty strings are equal.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// Listings of directories: native names in byte order, with their Windows-1252 form.
struct SListing
{
    // Kept sorted by byte order so FindInListing can binary-search it; m_Names[i] is always the
    // Windows-1252 form of m_Native[i].
    std::vector<std::string> m_Native;
    std::vector<std::string> m_Names;
};
// Keyed by the native directory path as Resolve builds it ("/" for the root, no slash at the end),
// the same form ParentOf gives, so Touched drops the right entries.
std::unordered_map<std::string, SListing>& Listings()
{
    static std::unordered_map<std::string, SListing> listings;
    return listings;
}

// On a folder that cannot be opened the listing is left as it was and false is returned. The sort
// comes before the conversion so that both vectors share the byte order of the native names.
bool ReadListing(const std::string& dir, SListing& listing)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    listing.m_Native.clear();
    while (dirent* e = readdir(d))
    {
        // "." and ".." are left out, so they never match a component and never appear in
        // PlatformListFolder.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        listing.m_Native.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(listing.m_Native.begin(), listing.m_Native.end());
    listing.m_Names.clear();
    for (const std::string& n : listing.m_Native)
        listing.m_Names.push_back(FromNative(n));
    return true;
}

// What resolving a path went through: a cached listing matched a component
// (exactly or only ignoring case), a folder on the way could not be read.
struct SResolveTrace
{
    // Some component was answered from a cached listing.
    bool m_UsedCache = false;
    // At least one of those cached answers matched only ignoring case.
    bool m_CachedInexact = false;
    // Some directory on the way could not be opened.
    bool m_FolderUnreadable = false;

    // A miss that a stale cached listing may have caused: a folder reached
    // through the cache is gone, or a name matched ignoring case in a cached
    // listing, where the disk may now hold an exact match. Any other miss was
    // read from the disk: the folder where it happened was listed afresh, and
    // the folders above it exist under the exact names matched.
    bool MayBeStale() const { return m_UsedCache && (m_FolderUnreadable || m_CachedInexact); }
};

// The native name in dir matching name (Windows-1252), or empty; exact tells
// whether it is the native form of name itself.
std::string FindInListing(const SListing& listing, const std::string& name, const std::string& native, bool& exact)
{
    // An exact native match is searched first; otherwise the scan runs in byte order, so among
    // names that differ only in case the first wins: with "Data" and "data" listed, "DATA" gives
    // "Data", since 'D' (0x44) sorts before 'd' (0x64).
    exact = std::binary_search(listing.m_Native.begin(), listing.m_Native.end(), native);
    if (exact)
        return native;
    for (std::size_t i = 0; i < listing.m_Names.size(); ++i)
        if (EqualNoCase(listing.m_Names[i], name))
            return listing.m_Native[i];
    return std::string();
}

// A name found in the cached listing of dir is returned at once. When dir has no listing or the
// name is not in it, the directory is read afresh and its listing replaced, so files made since
// the listing was read are found; a missing name therefore costs a directory read on every lookup.
std::string MatchComponent(const std::string& dir, const std::string& name, SResolveTrace& trace)
{
    const std::string native = ToNative(name);
    auto& listings = Listings();
    auto it = listings.find(dir);
    bool exact = false;
    if (it != listings.end())
    {
        std::string found = FindInListing(it->second, name, native, exact);
        if (!found.empty())
        {
            trace.m_UsedCache = true;
            trace.m_CachedInexact = trace.m_CachedInexact || !exact;
            return found;
        }
    }
    SListing listing;
    if (!ReadListing(dir, listing))
    {
        // The cached listing of a folder that can no longer be opened is dropped, so no later
        // lookup trusts it.
        trace.m_FolderUnreadable = true;
        if (it != listings.end())
            listings.erase(it);
        return std::string();
    }
    std::string found = FindInListing(listing, name, native, exact);
    // The fresh listing is cached even when the name is not in it.
    listings[dir] = std::move(listing);
    return found;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Resolves a Windows path; true when every component exists.
bool Resolve(const std::string& path, std::string& native, SResolveTrace& trace)
{
    native.clear();
    // Each call starts a fresh trace, so the second Resolve in NativeOf is judged only on its own
    // pass.
    trace = SResolveTrace();
    if (path.empty() || path.find(':') != std::string::npos)
        return false; // a drive names no place of this layer: the empty native path opens nothing
    if (!IsSeparator(path[0]))
    {
        // A relative path lies below the current directory.
        std::string current = PlatformGetCurrentFolder();
        if (current.empty())
            return false;
        // The current folder comes in Windows form, so "a\b" in "\home\me" becomes "\home\me\a\b"
        // and takes the absolute branch below.
        return Resolve(current + "\\" + path, native, trace);
    }
    // The native path always starts with "/" and its components are joined by "/", with none added
    // after the root: "\x\y" becomes "/x/y".
    native.assign(1, '/');
    bool exists = true;
    std::size_t i = 0;
    while (i < path.size())
    {
        // Runs of separators are skipped, so "\\x\\" gives the same path as "\x"; a separator at
        // the end leaves j == i and ends the loop.
        while (i < path.size() && IsSeparator(path[i]))
            ++i;
        std::size_t j = i;
        while (j < path.size() && !IsSeparator(path[j]))
            ++j;
        if (j == i)
            break;
        const std::string part = path.substr(i, j - i);
        std::string found;
        // After a missing component no further lookups are made, as its folder cannot exist, and
        // the rest is converted as given. "." and ".." are never looked up and never clear exists;
        // they are kept literally for the system to interpret.
        if (exists && part != "." && part != "..")
            found = MatchComponent(native, part, trace);
        if (found.empty())
        {
            found = ToNative(part);
            if (part != "." && part != "..")
                exists = false;
        }
        if (native.size() > 1)
            native += '/';
        native += found;
        i = j;
    }
    // True only when every component looked up was found.
    return exists;
}

std::string NativeOf(const std::string& path)
{
    std::string native;
    SResolveTrace trace;
    // A second pass is made only when the miss may come from the cache; it drops every cached
    // listing, not only the folder concerned, and its result is returned whatever it is. A path
    // with a drive, or no current folder, gives an empty path.
    if (!Resolve(path, native, trace) && trace.MayBeStale())
    {
        // A cached listing may be stale: look again from the disk.
        Listings().clear();
        Resolve(path, native, trace);
    }
    return native;
}

// "/x/y" gives "/x", "/x" gives "/", and a path without a slash gives ".".
std::string ParentOf(const std::string& native)
{
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// Drops the listing of the folder holding the entry, where a name was added or removed, and the
// entry's own listing in case it is a folder that was moved or deleted.
void Touched(const std::string& native)
{
    Listings().erase(ParentOf(native));
    Listings().erase(native);
}

// Windows file time of a POSIX time.
std::uint64_t FileTimeOf(const struct timespec& t)
{
    // 11644473600 seconds separate 1601-01-01 from 1970-01-01 (UTC); the sum is scaled to
    // 100-nanosecond units and tv_nsec is truncated to them, so tv_sec 0 with tv_nsec 150 gives
    // 116444736000000001.
    constexpr std::uint64_t EpochDelta = 11644473600ull; // 1601 to 1970, seconds
    return (static_cast<std::uint64_t>(t.tv_sec) + EpochDelta) * 10000000ull +
           static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

void FillInfo(const struct stat& st, SPlatformFileInfo& info)
{
    info.m_IsDirectory = S_ISDIR(st.st_mode);
    // Only the owner's write bit counts; the group's, the others' and the process's real rights
    // are not consulted.
    info.m_IsReadOnly = (st.st_mode & S_IWUSR) == 0;
    // Folders always report size 0.
    info.m_Size = info.m_IsDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
    info.m_WriteTime = FileTimeOf(st.st_mtim);
}

// Recursive wildcard match: a run of '*' counts as one, a '*' at the end matches any rest,
// otherwise the rest of the pattern is tried at each later position of the name. '?' matches
// exactly one character, never none.
bool MatchFrom(const char* n, const char* p)
{
    for (; *p; ++p, ++n)
    {
        if (*p == '*')
        {
            while (*p == '*')
                ++p;
            if (!*p)
                return true;
            for (; *n; ++n)
                if (MatchFrom(n, p))
                    return true;
            return false;
        }
        // The name ran out while the pattern still needs a character.
        if (!*n)
            return false;
        if (*p != '?' && FoldAscii(*p) != FoldAscii(*n))
            return false;
    }
    // The pattern is used up; it matches only if the name is too.
    return *n == 0;
}
} // namespace

bool PlatformMatchPattern(const std::string& name, const std::string& pattern)
{
    // Under MatchFrom "*.*" would require a dot; the short cut gives it the Windows meaning of
    // every name, names without a dot included.
    if (pattern == "*.*" || pattern == "*")
        return true;
    return MatchFrom(name.c_str(), pattern.c_str());
}

bool PlatformResolvePath(const std::string& path, std::string& native)
{
    native = NativeOf(path);
    // lstat, so a symbolic link at the end counts as existing even when its target is missing.
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

void PlatformForgetFolderListings()
{
    Listings().clear();
}

bool PlatformGetFileInfo(const std::string& path, SPlatformFileInfo& info)
{
    const std::string native = NativeOf(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
        return false;
    FillInfo(st, info);
    return true;
}

bool PlatformSetReadOnly(const std::string& path, bool readOnly)
{
    const std::string native = NativeOf(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
        return false;
    // Every permission bit, setuid, setgid and sticky included, is kept; only the owner's write
    // bit changes.
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
    return chmod(native.c_str(), mode) == 0;
}

bool PlatformDeleteFile(const std::string& path)
{
    const std::string native = NativeOf(path);
    struct stat st;
    // lstat, so a symbolic link is deleted itself, even one pointing to a folder; only real
    // folders are refused.
    if (lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    const bool ok = unlink(native.c_str()) == 0;
    // The listings are dropped whether or not the unlink worked.
    Touched(native);
    return ok;
}

EPlatformCreateFolder PlatformCreateFolder(const std::string& path)
{
    const std::string native = NativeOf(path);
    // The mode 0777 is narrowed by the process's umask. Dropping the parent's listing lets the
    // next resolve find the new folder.
    if (mkdir(native.c_str(), 0777) == 0)
    {
        Touched(native);
        return EPlatformCreateFolder::Created;
    }
    // EEXIST also comes when a file, not a folder, already has the name.
    return errno == EEXIST ? EPlatformCreateFolder::AlreadyExists : EPlatformCreateFolder::Failed;
}

bool PlatformMoveFile(const std::string& from, const std::string& to, bool replace)
{
    // The injected fault fails the move before any path is resolved.
    if (g_Faults.m_FailMove)
        return false;
    const std::string nativeFrom = NativeOf(from);
    const std::string nativeTo = NativeOf(to);
    bool ok;
    // rename replaces an existing target in one step. Without replace, link fails when the target
    // exists, so nothing is overwritten, and the source name is then removed; when the unlink
    // fails both names remain.
    if (replace)
        ok = rename(nativeFrom.c_str(), nativeTo.c_str()) == 0;
    else
        ok = link(nativeFrom.c_str(), nativeTo.c_str()) == 0 && unlink(nativeFrom.c_str()) == 0;
    // Both folders' listings are dropped whether or not the move worked.
    Touched(nativeFrom);
    Touched(nativeTo);
    return ok;
}

bool PlatformListFolder(const std::string& folder, const std::string& pattern,
                        std::vector<SPlatformFolderEntry>& entries)
{
    entries.clear();
    const std::string native = NativeOf(folder);
    SListing listing;
    // The folder is always read from the disk, never from the cache; the listing is then cached
    // for the resolves that follow.
    if (!ReadListing(native, listing))
        return false;
    for (std::size_t i = 0; i < listing.m_Native.size(); ++i)
    {
        if (!PlatformMatchPattern(listing.m_Names[i], pattern))
            continue;
        // The entry's native path; below the root no extra slash is added.
        std::string full = native;
        if (full != "/")
            full.append(1, '/');
        full.append(listing.m_Native[i]);
        struct stat lst, st;
        // Entries that vanished since the listing, or links whose target is missing (stat fails),
        // are skipped.
        if (lstat(full.c_str(), &lst) != 0 || stat(full.c_str(), &st) != 0)
            continue;
        // A link to a folder is skipped; a link to a file is listed with the target's information,
        // as FillInfo gets the stat result.
        if (S_ISLNK(lst.st_mode) && S_ISDIR(st.st_mode))
            continue;
        SPlatformFolderEntry entry;
        entry.m_Name = listing.m_Names[i];
        FillInfo(st, entry.m_Info);
        entries.push_back(std::move(entry));
    }
    Listings()[native] = std::move(listing);
    return true;
}

std::string PlatformGetCurrentFolder()
{
    // getcwd with a null buffer allocates one of the needed size, released with free.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return std::string();
    std::string native(cwd);
    std::free(cwd);
    // The root "/" becomes "\".
    std::string path = FromNative(native);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool PlatformCanWrite(const std::string& path)
{
    const std::string native = NativeOf(path);
    struct stat st;
    if (stat(native.c_str(), &st) == 0)
        return !S_ISDIR(st.st_mode) && access(native.c_str(), W_OK) == 0;
    const std::string parent = ParentOf(native);
    // For a missing path its parent, as resolved, must be a folder the process may write and
    // search, both needed to add an entry.
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(parent.c_str(), W_OK | X_OK) == 0;
}

bool PlatformCreateTempFile(const std::string& folder, const char* prefix, std::string& path)
{
    // An empty folder is the current directory.
    const std::string nativeFolder = NativeOf(folder.empty() ? std::string(".") : folder);
    // Empty only when the folder holds a drive or there is no current folder.
    if (nativeFolder.empty())
        return false;
    std::string pattern = nativeFolder;
    if (pattern != "/")
        pattern.append(1, '/');
    pattern.append(prefix);
    // mkstemp needs the template to end in exactly six 'X', which it replaces in place while
    // creating the file exclusively.
    pattern.append("XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
        return false;
    // Only the name is kept; the file stays on the disk, empty.
    close(fd);
    // buffer.data() now holds the new file's native path.
    Touched(buffer.data());
    // The last strlen(prefix) + 6 characters before the terminator: the prefix and its six
    // replaced characters, so prefix "tmp" gives a name of 9 characters.
    const std::string name(buffer.data() + buffer.size() - 1 - std::strlen(prefix) - 6);
    // The Windows path is built on the folder as given, not as resolved, with "\" added unless it
    // already ends in a separator; an empty folder yields the bare name, relative to the current
    // folder.
    path = folder;
    if (!path.empty() && !IsSeparator(path.back()))
        path += '\\';
    path += FromNative(name);
    return true;
}

// ---------------------------------------------------------------------------
CPlatformFile::~CPlatformFile()
{
    Close();
}

bool CPlatformFile::Open(const std::string& path, EMode mode)
{
    // Reopening first releases a descriptor already held.
    Close();
    const std::string native = NativeOf(path);
    int flags = O_RDONLY;
    if (mode == EMode::WriteTruncate)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (mode == EMode::WriteKeep)
        flags = O_WRONLY | O_CREAT;
    // O_CLOEXEC keeps the descriptor out of child processes; a new file's mode 0666 is narrowed by
    // the umask. Read mode has no O_CREAT, so a missing file fails.
    m_Fd = open(native.c_str(), flags | O_CLOEXEC, 0666);
    if (m_Fd < 0)
        return false;
    struct stat st;
    // Opening a folder for reading succeeds on POSIX, so folders are refused here and the
    // descriptor closed.
    if (fstat(m_Fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        Close();
        return false;
    }
    // A write mode may have created the file, so the listing of its folder is dropped, even when
    // the file already existed.
    if (mode != EMode::Read)
        Touched(native);
    // A read-ahead hint only; its result is ignored.
    posix_fadvise(m_Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

std::size_t CPlatformFile::Read(void* bytes, std::size_t count)
{
    std::size_t done = 0;
    // read may transfer fewer bytes than asked, so it loops: an interrupted call is retried, end
    // of file or an error stops it, and the count so far is returned. A closed file gives 0.
    while (m_Fd >= 0 && done < count)
    {
        const ssize_t n = read(m_Fd, static_cast<char*>(bytes) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t CPlatformFile::Write(const void* bytes, std::size_t count)
{
    std::size_t allowed = count;
    // With the fault set, the write is limited to the bytes left before the threshold: after 80
    // bytes with m_ShortWriteAfter 100, a Write of 50 writes and returns 20.
    if (g_Faults.m_ShortWriteAfter >= 0)
    {
        const std::int64_t left =
            std::max<std::int64_t>(0, g_Faults.m_ShortWriteAfter - g_WrittenSinceFaults);
        allowed = std::min<std::size_t>(count, static_cast<std::size_t>(left));
    }
    std::size_t done = 0;
    while (m_Fd >= 0 && done < allowed)
    {
        const ssize_t n = write(m_Fd, static_cast<const char*>(bytes) + done, allowed - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // Counted on every write, with or without a fault, and restarted only by
    // SetPlatformFileFaults.
    g_WrittenSinceFaults += static_cast<std::int64_t>(done);
    return done;
}

bool CPlatformFile::Sync()
{
    // The injected fault fails before fsync is called.
    if (m_Fd < 0 || g_Faults.m_FailSync)
        return false;
    return fsync(m_Fd) == 0;
}

bool CPlatformFile::Seek(std::uint64_t offset)
{
    // Seeking past the end is allowed; later writes extend the file there.
    return m_Fd >= 0 && lseek(m_Fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::uint64_t CPlatformFile::Tell() const
{
    if (m_Fd < 0)
        return 0;
    // A closed file or a failing lseek gives 0, the same as the start of the file.
    const off_t at = lseek(m_Fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

std::uint64_t CPlatformFile::GetSize() const
{
    struct stat st;
    if (m_Fd < 0 || fstat(m_Fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool CPlatformFile::Truncate()
{
    if (m_Fd < 0)
        return false;
    // Bytes after the current position are dropped; the position stays where it is.
    const off_t at = lseek(m_Fd, 0, SEEK_CUR);
    return at >= 0 && ftruncate(m_Fd, at) == 0;
}

void CPlatformFile::Close()
{
    // Safe to call repeatedly; afterwards IsOpen is false.
    if (m_Fd >= 0)
        close(m_Fd);
    m_Fd = -1;
}

void SetPlatformFileFaults(const SPlatformFileFaults& faults)
{
    // Every fault is replaced at once and the written count restarts from 0.
    g_Faults = faults;
    g_WrittenSinceFaults = 0;
}
