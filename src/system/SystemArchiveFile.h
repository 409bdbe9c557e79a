// CSystemArchiveFile: an archive over a disk file (plain and scrambled text files).
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/MwTypes.h"

class CSystemFileStream;

class CSystemArchiveFile : public CClassicArchive
{
public:
    CSystemArchiveFile();
    ~CSystemArchiveFile() override;

    // Sets the writing and text flags, then opens the stream.
    u32 Open(const char* path, bool writing, bool text, bool throughTemporary, bool truncate);
    u32 Close();
    CSystemFileStream* GetStream() const { return m_Stream; }

private:
    CSystemFileStream* m_Stream; // owned
};
