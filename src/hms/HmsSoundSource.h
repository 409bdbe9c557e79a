// CHmsSoundSource: places a sound. A sound set on it is asked for hardware
// 3D, and for software 3D when that is refused (with a log line); a sound
// read from an archive is stored as it is.
#pragma once

#include "hms/HmsPocEmitter.h"

class CPlugSound;

class CHmsSoundSource : public CHmsPocEmitter
{
    MW_DECLARE_CLASS(CHmsSoundSource, 0x0600D000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CHmsPocEmitter, {ClassId, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Member_Sound = ClassId,
    };

    CHmsSoundSource();
    ~CHmsSoundSource() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    void Update() override;

    CPlugSound* GetSound() const { return m_Sound; }
    void SetSound(CPlugSound* sound);

private:
    // Counted, through MwStoreRef: reflection reads the slot.
    CPlugSound* m_Sound = nullptr;
};
