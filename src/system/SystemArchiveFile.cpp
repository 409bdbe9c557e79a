#include "system/SystemArchiveFile.h"

#include "system/SystemFileStream.h"

// Creates the file stream and hands it to the archive as its buffer; the archive owns it from then
// on.
CSystemArchiveFile::CSystemArchiveFile() : m_Stream(new CSystemFileStream)
{
    SetBuffer(m_Stream);
}

CSystemArchiveFile::~CSystemArchiveFile() = default; // the archive destroys its stream

u32 CSystemArchiveFile::Open(const char* path, bool writing, bool text, bool throughTemporary, bool truncate)
{
    // The writing and text modes are set on the archive before the stream opens the path, and the
    // stream's result is returned.
    SetWriting(writing);
    SetText(text);
    return m_Stream->Open(path, writing, throughTemporary, truncate);
}

u32 CSystemArchiveFile::Close()
{
    return m_Stream->Close();
}
