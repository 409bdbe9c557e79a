// CPlugMusic: music that plays one file, a MIDI file or an mp3 file (the
// audio port picks the player by the file's class). Setting the file, to
// none as well, and loading a music that has one ask the audio hook for the
// playing object; the players open the file by the path it was imported
// from. The looping flag is CPlugAudio's.
//
// Older files wrote the file, the effect flags and the id under the chunk
// ids 0x0901A000 to 0x0901A002; they are still read, and a music is always
// written with the current chunks.
#pragma once

#include "audio/PlugFileMusic.h"
#include "audio/PlugMusicType.h"
#include "audio/PlugSound.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwChunkListOverride.h"
#include "foundation/nod/MwId.h"

class CPlugMusic : public CPlugMusicType
{
    MW_DECLARE_CLASS(CPlugMusic, 0x0901C000)
public:
    enum : u32
    {
        Chunk_File = ClassId,            // read only: the file
        Chunk_Effects = ClassId + 1,     // HaveReverb, HaveChorus
        Chunk_Id = ClassId + 2,          // the id
        Chunk_FilePreload = ClassId + 3, // the file, NeedPreload
        // Older files wrote the same bodies under the sound's chunk ids.
        OldChunkFile = CPlugSound::ClassId,
        OldChunkEffects = CPlugSound::ClassId + 1,
        OldChunkId = CPlugSound::ClassId + 2,
    };

    // The old chunk ids are read when met but are not in the list.
    MW_CHUNK_LIST_OVERRIDING(CPlugMusicType,
                             ({OldChunkFile, MwChunk_Read}, {OldChunkEffects, MwChunk_Read},
                              {OldChunkId, MwChunk_Read}),
                             {Chunk_File, MwChunk_Read}, {Chunk_Effects, MwChunk_ReadWrite},
                             {Chunk_Id, MwChunk_ReadWrite}, {Chunk_FilePreload, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_HaveReverb = ClassId,
        Member_HaveChorus,
        Member_NeedPreload,
    };

    CPlugMusic() = default;
    // Releases the music file.
    ~CPlugMusic() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // Asks the hook for the playing object when the music has a file.
    void OnLoaded() override;

    // Holds the file (one reference, the previous one released) and asks the
    // hook for the playing object, also for none; the current file again
    // changes nothing.
    void SetMusicFile(CPlugFileMusic* file);
    CPlugFileMusic* GetMusicFile() const { return m_MusicFile.Get(); }
    // Loads the node stored under the name and makes it the music file:
    // false, nothing changed, when the load fails or gives no MIDI or mp3 file.
    bool LoadMusicFile(const char* fileName);
    // The path the music file was imported from; empty without a file.
    CFastString GetMusicFileName() const;

    bool HaveReverb() const { return m_HaveReverb != 0; }
    void SetHaveReverb(bool on) { m_HaveReverb = on ? 1u : 0u; }
    bool HaveChorus() const { return m_HaveChorus != 0; }
    void SetHaveChorus(bool on) { m_HaveChorus = on ? 1u : 0u; }
    bool NeedPreload() const { return m_NeedPreload != 0; }
    void SetNeedPreload(bool on) { m_NeedPreload = on ? 1u : 0u; }

    // True for the file classes a music plays: a MIDI or an mp3 file.
    static bool IsPlayableFile(const CMwNod* nod);

private:
    void ArchiveFile(CClassicArchive& ar);

    MwId m_Id;
    u32 m_HaveReverb = 0;
    u32 m_HaveChorus = 0;
    u32 m_NeedPreload = 0;
    CMwNodRef<CPlugFileMusic> m_MusicFile;
};
