// CPlugMusicType: the abstract base of the music resources (CPlugMusic, one
// MIDI or mp3 file; CPlugInteractiveMusic, schemes of DirectMusic files). It
// adds the playing object's slot and the music volume, in hundredths of a
// decibel below full volume (-9600..0); every set of the volume, the same
// value included, tells the listeners (the playing object).
#pragma once

#include "audio/PlugAudio.h"

class CPlugMusicType : public CPlugAudio
{
    MW_DECLARE_CLASS(CPlugMusicType, 0x09037000)
    MW_CHUNK_LIST(CPlugAudio, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_NativeMusic = ClassId,
        Member_Volume,
    };

    // Change code: the volume was set (no payload).
    enum : u32
    {
        Change_Volume = ClassId,
    };

    CPlugMusicType() = default;
    ~CPlugMusicType() override = default;

    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // 0x09037000: the volume.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Stores the volume and sends Change_Volume.
    void SetVolume(s32 hundredths);
    s32 GetVolume() const { return m_Volume; }

    // The playing object stores itself here (no reference).
    CMwNod* GetNativeMusic() const { return m_NativeMusic; }
    void SetNativeMusic(CMwNod* nod) { m_NativeMusic = nod; }

private:
    CMwNod* m_NativeMusic = nullptr;
    s32 m_Volume = 0;
};
