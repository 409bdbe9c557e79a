// CSystemFileStream: the byte stream over a disk file, optionally written
// through a temporary file that replaces its target only at Close; and the
// free file and folder services of the system layer (paths are 8-bit
// Windows paths; nothing here logs but CSystemFileStream::Open).
#pragma once

#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "platform/Files.h"

class CClassicBufferMemory;

class CSystemFileStream : public CClassicBuffer
{
public:
    CSystemFileStream();
    // Closes an open stream as Close does.
    ~CSystemFileStream() override;
    CSystemFileStream(const CSystemFileStream&) = delete;
    CSystemFileStream& operator=(const CSystemFileStream&) = delete;

    // Writing through a temporary file: the target must be writable (tested
    // without creating it); a new file "Fbx..." in the target's folder takes
    // the bytes. Reading: the file must exist. 1 on success; a failure to
    // open writes "Unable to open : <path>" to the log and answers 0.
    u32 Open(const char* path, bool write, bool throughTemporary, bool truncate);

    // A short read closes the stream and throws {1, file name}.
    u32 Read(void* dst, u32 n) override;
    // A short write marks the stream failed.
    u32 Write(const void* src, u32 n) override;
    // 1 without an open file. After a write through a temporary file: the
    // temporary file is forced to disk and replaces the target (the result
    // of the replacement; a failed replacement leaves the temporary file).
    // A stream that failed (short write, failed sync) discards the temporary
    // file, keeps the target and answers 0.
    u32 Close() override;
    bool IsTemporary() const override { return m_TemporaryName != nullptr; }
    u32 GetPosition() const override;
    u32 GetSize() const override;

    // Ends a write that failed: the temporary file (if any) is deleted, the
    // target left as it was; the stream is closed.
    void Discard();
    void SetPosition(u32 offset);
    void Truncate();
    bool IsOpen() const { return m_File.IsOpen(); }
    bool HasFailed() const { return m_Failed; }
    const CFastString& GetFileName() const { return m_FileName; }

    // Same size and bytes as the memory stream, read from this stream's
    // position (the memory stream is rewound).
    static u32 HasSameContent(CSystemFileStream& file, CClassicBufferMemory& memory);

private:
    CPlatformFile m_File;
    CFastString* m_TemporaryName; // while writing through a temporary file
    CFastString m_FileName;
    bool m_Failed;
};

// Read progress of every file stream: function(context, bytes read so far)
// is called each time the count passes a multiple of step. Resets the count.
using FileReadProgressFunction = void (*)(void* context, u32 bytesRead);
void SetFileReadProgressCallback(void* context, FileReadProgressFunction function, u32 step);
// The bytes the file streams have read since the callback was last set.
u32 GetFileReadProgressCount();

// One entry of ListFolderRecords.
struct SSystemFolderRecord
{
    CFastString m_Name;
    u32 m_IsReadOnly = 0;
    u64 m_Size = 0;
    u64 m_WriteTime = 0; // 100-nanosecond units since 1601
};

// The current directory, whole.
void GetCurrentFolder(CFastString& out);
u32 FileExists(const char* path);
// The native path of the existing file a Windows path names (the players of
// music files open it by that path); 0 when the file is not there.
u32 GetNativeFilePath(const char* path, CFastString& native);
// One trailing backslash is ignored.
u32 DirectoryExists(const char* path);
// The read-only bit; a path whose attributes cannot be read answers 1 with
// exists 0; exists is 1 only for a readable non-directory.
u32 IsFileReadOnly(const char* path, u32* exists);
u32 ClearReadOnly(const char* path);
u32 DeleteFileByName(const char* path);
// 0 when the file cannot be read.
u64 GetFileSize64(const char* path);
// The sizes of all files below a folder (path ending with a backslash).
u64 GetFolderSize(const char* folder);
// Creates each folder of the path followed by a backslash: 0 created,
// 1 already there, 2 failed (the answer of the last attempt).
u32 CreateFolderPath(const char* path);
// Moves existing onto target: with noReplace the move fails when the target
// exists; without, the target is replaced. 1 on success.
u32 ReplaceFile(const char* existing, const char* target, bool noReplace);

// Listings of folder + pattern (folder ends with a backslash); "." and ".."
// never appear. Each empties its outputs first.
void ListSubFolders(const char* folder, const char* pattern, CFastBuffer<CFastString>& out);
void ListSubFolders(const char* folder, const char* pattern, CExactArray<CFastString>& out);
void ListFiles(const char* folder, const char* pattern, CFastBuffer<CFastString>& out);
void ListFiles(const char* folder, const char* pattern, CExactArray<CFastString>& out);
void ListFolderEntries(const char* folder, const char* pattern, CFastBuffer<CFastString>& folders,
                       CFastBuffer<CFastString>& files);
void ListFolderRecords(const char* folder, const char* pattern, CFastBuffer<SSystemFolderRecord>& folders,
                       CFastBuffer<SSystemFolderRecord>& others);
