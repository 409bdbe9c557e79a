/*
 * Wraps a platform file as a byte stream, and hosts the free file and folder helpers built on the
 * same platform calls. A write stream may go through a temporary file created next to its target.
 * Open creates that file and Write marks the stream failed on a short write. Close then either
 * syncs the temporary file and moves it over the target, or, after a failure, deletes it through
 * Discard so the target is untouched. Every Read feeds one process-wide byte counter that drives
 * an optional progress callback, and the listing helpers share Collect to sort platform entries
 * into folders or files.
 */
#include "system/SystemFileStream.h"

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "platform/SystemInfo.h"

#include <string>
#include <type_traits>
#include <vector>

namespace
{
// These are shared by all streams: the callback's context and function, the step between calls,
// and the bytes read since the callback was last set.
void* g_ProgressContext = nullptr;
FileReadProgressFunction g_ProgressFunction = nullptr;
u32 g_ProgressStep = 0;
u32 g_ProgressCount = 0;

// A null path becomes the empty string, so the platform calls never receive null.
std::string Text(const char* path)
{
    return std::string(path ? path : "");
}

// The folder part of a path (up to its last separator), or empty.
std::string FolderOf(const std::string& path)
{
    // Both separators count: "C:\a/b.txt" gives "C:\a/", and a bare "b.txt" gives the empty
    // string.
    const std::size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Appends to out the names of the entries whose directory flag equals wantFolders; it never
// empties out, which is left to the callers. A CExactArray is grown by one and its new last
// element set, while other lists take AddUninit. A failed listing leaves entries empty, so nothing
// is added.
template <typename List>
void Collect(const char* folder, const char* pattern, bool wantFolders, List& out)
{
    std::vector<SPlatformFolderEntry> entries;
    PlatformListFolder(Text(folder), Text(pattern), entries);
    for (const SPlatformFolderEntry& e : entries)
    {
        if (e.m_Info.m_IsDirectory != wantFolders)
            continue;
        if constexpr (std::is_same_v<List, CExactArray<CFastString>>)
        {
            out.AddCount(1);
            out[out.GetCount() - 1].Set(e.m_Name.c_str());
        }
        else
        {
            out.AddUninit().Set(e.m_Name.c_str());
        }
    }
}
} // namespace

CSystemFileStream::CSystemFileStream() : m_TemporaryName(nullptr), m_Failed(false) {}

CSystemFileStream::~CSystemFileStream()
{
    // Close runs first, so a temporary file still being written is moved over its target, or
    // deleted if the stream failed.
    Close();
    delete m_TemporaryName;
}

u32 CSystemFileStream::Open(const char* path, bool write, bool throughTemporary, bool truncate)
{
    // Ending an earlier stream first may replace that stream's target, and its result is ignored
    // here.
    Close();
    m_Failed = false;
    // The temporary route applies only to writes; a read ignores the flag.
    throughTemporary = throughTemporary && write;
    m_FileName.Set(path ? path : "");
    std::string target = Text(path);
    std::string opened = target;
    if (throughTemporary)
    {
        // Writability is tested without creating the target, so a save that
        // fails later leaves nothing where there was nothing.
        if (!PlatformCanWrite(target))
            return 0;
        // The temporary file is made in the target's folder with the prefix "Fbx". Its path comes
        // back in opened, which is the file the rest of Open works on.
        if (!PlatformCreateTempFile(FolderOf(target), "Fbx", opened))
            return 0;
        m_TemporaryName = new CFastString(opened.c_str());
    }
    CPlatformFile::EMode mode = CPlatformFile::EMode::Read;
    // A temporary file is always truncated. A direct write keeps the old bytes unless truncate is
    // set, so writing fewer bytes than the old size leaves the old tail in place.
    if (write)
        mode = (truncate || throughTemporary) ? CPlatformFile::EMode::WriteTruncate
                                              : CPlatformFile::EMode::WriteKeep;
    if (!m_File.Open(opened, mode))
    {
        // The temporary file just created is deleted and its name dropped, so no stray file
        // remains and Close later has nothing to move.
        if (m_TemporaryName)
        {
            PlatformDeleteFile(opened);
            delete m_TemporaryName;
            m_TemporaryName = nullptr;
        }
        LogLine.Clear();
        LogLine.AppendFormat("Unable to open : %s\r\n", m_FileName.GetText());
        LogFlush();
        return 0;
    }
    return 1;
}

u32 CSystemFileStream::Read(void* dst, u32 n)
{
    const u32 got = static_cast<u32>(m_File.Read(dst, n));
    // A short read is an error, not the end of data, so callers must request exactly the bytes
    // that exist. The stream is closed before the throw, so the exception leaves no open handle.
    if (got < n)
    {
        Close();
        throw CClassicBufferException(1, m_FileName);
    }
    // The callback fires when the running count crosses a multiple of the step. With step 100,
    // count 250 and 100 more bytes, 350/100 = 3 is above 250/100 = 2, so it fires with 350. Thirty
    // more bytes instead (280) stay at 2 and do not fire it. A step of 0 or no function only
    // counts.
    if (g_ProgressFunction && g_ProgressStep)
    {
        const u32 before = g_ProgressCount;
        g_ProgressCount += got;
        if (g_ProgressCount / g_ProgressStep > before / g_ProgressStep)
            g_ProgressFunction(g_ProgressContext, g_ProgressCount);
    }
    else
    {
        g_ProgressCount += got;
    }
    return got;
}

u32 CSystemFileStream::Write(const void* src, u32 n)
{
    const u32 done = static_cast<u32>(m_File.Write(src, n));
    // Write does not throw; the failure is remembered, and Close acts on it.
    if (done < n)
        m_Failed = true;
    return done;
}

u32 CSystemFileStream::Close()
{
    if (!m_File.IsOpen())
        return 1;
    // Only a temporary file is synced, and only when no write failed. A failed sync turns the
    // whole save into a failure, so the target is not replaced.
    if (m_TemporaryName && !m_Failed && !m_File.Sync())
        m_Failed = true;
    // The handle is closed before the move, so the temporary file is complete and no longer held
    // open.
    m_File.Close();
    // A failed direct write, with no temporary file, also answers 0, but its bytes are already in
    // the target; Discard then only closes the file.
    if (m_Failed)
    {
        Discard();
        return 0;
    }
    if (!m_TemporaryName)
        return 1;
    // false lets the move overwrite the target. The name is freed whatever the answer, so after a
    // failed move the temporary file stays on disk and the stream no longer knows its name.
    const u32 replaced = ReplaceFile(m_TemporaryName->GetText(), m_FileName.GetText(), false);
    delete m_TemporaryName;
    m_TemporaryName = nullptr;
    return replaced;
}

void CSystemFileStream::Discard()
{
    m_File.Close();
    if (m_TemporaryName)
    {
        PlatformDeleteFile(m_TemporaryName->GetText());
        delete m_TemporaryName;
        m_TemporaryName = nullptr;
    }
}

u32 CSystemFileStream::GetPosition() const
{
    return static_cast<u32>(m_File.Tell());
}

u32 CSystemFileStream::GetSize() const
{
    return static_cast<u32>(m_File.GetSize());
}

void CSystemFileStream::SetPosition(u32 offset)
{
    m_File.Seek(offset);
}

void CSystemFileStream::Truncate()
{
    m_File.Truncate();
}

u32 CSystemFileStream::HasSameContent(CSystemFileStream& file, CClassicBufferMemory& memory)
{
    // Sizes are compared first, so a length mismatch answers 0 without reading. The file is then
    // read from its current position for GetSize bytes, one byte per Read. It must therefore sit
    // at 0, or Read reaches the end and throws, and each byte also counts toward read progress.
    const u32 size = file.GetSize();
    if (size != memory.GetSize())
        return 0;
    memory.Rewind();
    for (u32 i = 0; i < size; ++i)
    {
        u8 a = 0, b = 0;
        file.Read(&a, 1);
        memory.Read(&b, 1);
        if (a != b)
            return 0;
    }
    return 1;
}

void SetFileReadProgressCallback(void* context, FileReadProgressFunction function, u32 step)
{
    // Setting the callback restarts the count, so GetFileReadProgressCount measures from this
    // call; a null function keeps counting without calls.
    g_ProgressContext = context;
    g_ProgressFunction = function;
    g_ProgressStep = step;
    g_ProgressCount = 0;
}

u32 GetFileReadProgressCount()
{
    return g_ProgressCount;
}

void GetCurrentFolder(CFastString& out)
{
    out.Set(PlatformGetCurrentFolder().c_str());
}

u32 GetNativeFilePath(const char* path, CFastString& native)
{
    std::string resolved;
    // FileExists is checked first, so a folder or a missing path answers 0; native changes only on
    // success.
    if (!path || !FileExists(path) || !PlatformResolvePath(path, resolved))
        return 0;
    native = resolved.c_str();
    return 1;
}

u32 FileExists(const char* path)
{
    SPlatformFileInfo info;
    // A path that exists as a folder answers 0 here, just as a plain file answers 0 in
    // DirectoryExists.
    return PlatformGetFileInfo(Text(path), info) && !info.m_IsDirectory ? 1 : 0;
}

u32 DirectoryExists(const char* path)
{
    SPlatformFileInfo info;
    return PlatformGetFileInfo(Text(path), info) && info.m_IsDirectory ? 1 : 0;
}

u32 IsFileReadOnly(const char* path, u32* exists)
{
    SPlatformFileInfo info;
    // A path whose attributes cannot be read answers 1, as if read-only, with exists 0. A folder
    // reports exists 0 but still answers its own read-only flag.
    if (!PlatformGetFileInfo(Text(path), info))
    {
        if (exists)
            *exists = 0;
        return 1;
    }
    if (exists)
        *exists = info.m_IsDirectory ? 0 : 1;
    return info.m_IsReadOnly ? 1 : 0;
}

u32 ClearReadOnly(const char* path)
{
    return PlatformSetReadOnly(Text(path), false) ? 1 : 0;
}

u32 DeleteFileByName(const char* path)
{
    return PlatformDeleteFile(Text(path)) ? 1 : 0;
}

u64 GetFileSize64(const char* path)
{
    CPlatformFile file;
    // A file that cannot be opened and an empty file both answer 0.
    if (!file.Open(Text(path), CPlatformFile::EMode::Read))
        return 0;
    return file.GetSize();
}

u64 GetFolderSize(const char* folder)
{
    std::vector<SPlatformFolderEntry> entries;
    const std::string base = Text(folder);
    // Each sub-folder is recursed into by appending its name and a backslash, so folder must end
    // with a separator. A folder that cannot be listed adds 0.
    if (!PlatformListFolder(base, "*.*", entries))
        return 0;
    u64 total = 0;
    for (const SPlatformFolderEntry& e : entries)
    {
        if (e.m_Info.m_IsDirectory)
            total += GetFolderSize((base + e.m_Name + "\\").c_str());
        else
            total += e.m_Info.m_Size;
    }
    return total;
}

u32 CreateFolderPath(const char* path)
{
    const std::string p = Text(path);
    std::size_t start = 0;
    // The prefix is skipped first: a drive such as "C:" or the leading "\\" of a network path,
    // then one separator. Only prefixes that end at a separator are created, so "C:\a\b\" creates
    // "C:\a" and then "C:\a\b", while "C:\a\b" creates only "C:\a".
    const std::size_t colon = p.find(':');
    if (colon != std::string::npos)
        start = colon + 1;
    else if (p.rfind("\\\\", 0) == 0)
        start = 2;
    if (start < p.size() && (p[start] == '\\' || p[start] == '/'))
        ++start;
    u32 result = 1;
    for (std::size_t i = start; i < p.size(); ++i)
    {
        if (p[i] != '\\' && p[i] != '/')
            continue;
        const EPlatformCreateFolder r = PlatformCreateFolder(p.substr(0, i));
        // Each attempt overwrites the result, so the answer is that of the deepest folder tried,
        // and the first failure stops the walk. A path with no separator after its prefix answers
        // 1.
        result = r == EPlatformCreateFolder::Created ? 0 : r == EPlatformCreateFolder::AlreadyExists ? 1 : 2;
        if (result == 2)
            break;
    }
    return result;
}

u32 ReplaceFile(const char* existing, const char* target, bool noReplace)
{
    // Every system this runs on moves over an existing file in one step.
    return PlatformMoveFile(Text(existing), Text(target), !noReplace) ? 1 : 0;
}

void ListSubFolders(const char* folder, const char* pattern, CFastBuffer<CFastString>& out)
{
    // Each list overload empties its output and lets Collect fill it; the two list kinds differ
    // only in how Collect appends.
    out.SetCount(0);
    Collect(folder, pattern, true, out);
}

void ListSubFolders(const char* folder, const char* pattern, CExactArray<CFastString>& out)
{
    out.Clear();
    Collect(folder, pattern, true, out);
}

void ListFiles(const char* folder, const char* pattern, CFastBuffer<CFastString>& out)
{
    out.SetCount(0);
    Collect(folder, pattern, false, out);
}

void ListFiles(const char* folder, const char* pattern, CExactArray<CFastString>& out)
{
    out.Clear();
    Collect(folder, pattern, false, out);
}

void ListFolderEntries(const char* folder, const char* pattern, CFastBuffer<CFastString>& folders,
                       CFastBuffer<CFastString>& files)
{
    folders.SetCount(0);
    files.SetCount(0);
    Collect(folder, pattern, true, folders);
    Collect(folder, pattern, false, files);
}

void ListFolderRecords(const char* folder, const char* pattern, CFastBuffer<SSystemFolderRecord>& folders,
                       CFastBuffer<SSystemFolderRecord>& others)
{
    folders.SetCount(0);
    others.SetCount(0);
    std::vector<SPlatformFolderEntry> entries;
    // Every entry that is not a folder goes to others, and each record copies the entry's name,
    // read-only flag, size and write time.
    PlatformListFolder(Text(folder), Text(pattern), entries);
    for (const SPlatformFolderEntry& e : entries)
    {
        SSystemFolderRecord& r = (e.m_Info.m_IsDirectory ? folders : others).AddUninit();
        r.m_Name.Set(e.m_Name.c_str());
        r.m_IsReadOnly = e.m_Info.m_IsReadOnly ? 1 : 0;
        r.m_Size = e.m_Info.m_Size;
        r.m_WriteTime = e.m_Info.m_WriteTime;
    }
}
