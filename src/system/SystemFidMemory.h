// CSystemFidMemory: an archive held in a memory stream (network transfers).
#pragma once

#include "system/SystemFid.h"

class CClassicBufferMemory;

class CSystemFidMemory : public CSystemFid
{
    MW_DECLARE_CLASS(CSystemFidMemory, 0x0B00E000)
public:
    CSystemFidMemory();
    // Deletes the stream when it owns it.
    ~CSystemFidMemory() override;

    bool IsSameFile(const CSystemFid* other) const override;
    void CopyFidFrom(const CSystemFid* other) override;

    CClassicBufferMemory* GetStream() const { return m_Stream; }
    void SetStream(CClassicBufferMemory* stream, bool owns)
    {
        m_Stream = stream;
        m_OwnsStream = owns ? 1 : 0;
    }

private:
    CClassicBufferMemory* m_Stream;
    u32 m_OwnsStream;
};
