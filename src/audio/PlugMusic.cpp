/*
 * Implements music that plays one file. It keeps reflected flags for reverb, chorus and preload,
 * and holds one music file reference that must be a MIDI or an mp3 file. The archive chunks accept
 * old sound chunk ids that share their bodies with the current ids. Changing the file, or loading
 * a music that has one, calls the audio object hook.
 */
#include "audio/PlugMusic.h"

#include "audio/PlugFileMidi.h"
#include "audio/PlugFileMp3.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/param/MwMemberInfo.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CPlugMusic, CPlugMusicType)

struct CPlugMusic::SMwMembers
{
    using C = CPlugMusic;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo HaveReverb = MwMemberValue(
        EMwType_Bool, Member_HaveReverb, "HaveReverb", MW_FIELD(C, m_HaveReverb), "Have Reverb", ReadWrite);
    static inline CMwMemberInfo HaveChorus = MwMemberValue(
        EMwType_Bool, Member_HaveChorus, "HaveChorus", MW_FIELD(C, m_HaveChorus), "Have Chorus", ReadWrite);
    static inline CMwMemberInfo NeedPreload =
        MwMemberValue(EMwType_Bool, Member_NeedPreload, "NeedPreload", MW_FIELD(C, m_NeedPreload),
                      "Need Preload", ReadWrite);

    static inline CMwMemberInfo* const Table[] = {&HaveReverb, &HaveChorus, &NeedPreload};
};
MW_REGISTER_MEMBERS(CPlugMusic, CPlugMusic::SMwMembers::Table)

CPlugMusic::~CPlugMusic()
{
    m_MusicFile.Reset();
}

bool CPlugMusic::IsPlayableFile(const CMwNod* nod)
{
    return nod && (nod->IsKindOf(CPlugFileMidi::ClassId) || nod->IsKindOf(CPlugFileMp3::ClassId));
}

void CPlugMusic::SetMusicFile(CPlugFileMusic* file)
{
    // The same file again does nothing, so the hook is not called twice; null differs from a set
    // file and does call the hook.
    if (file == m_MusicFile.Get())
        return;
    m_MusicFile = file;
    CallAudioObjectHook();
}

bool CPlugMusic::LoadMusicFile(const char* fileName)
{
    CMwNod* out = nullptr;
    // A null name short-circuits, so nothing is loaded.
    const bool loaded =
        fileName && LoadNodFromFile(fileName, out, nullptr, CSystemNodArchive::LoadFlags_Load, 1);
    // A node the load made and nobody keeps goes with this handle.
    CMwNodRef<CMwNod> held(out);
    // A loaded node of another class is released when held goes out of scope.
    if (!loaded || !IsPlayableFile(out))
        return false;
    // SetMusicFile takes its own reference before held releases its one, so the playable file
    // stays alive.
    SetMusicFile(static_cast<CPlugFileMusic*>(out));
    return true;
}

CFastString CPlugMusic::GetMusicFileName() const
{
    return m_MusicFile ? m_MusicFile->GetFilePath() : CFastString();
}

void CPlugMusic::OnLoaded()
{
    CPlugMusicType::OnLoaded();
    // The hook is called only when a file is set, unlike SetMusicFile(nullptr), which calls it for
    // none.
    if (m_MusicFile)
        CallAudioObjectHook();
}

// The file as a node reference: reading, a MIDI or mp3 file (or none), or
// the read fails; the file read is held.
void CPlugMusic::ArchiveFile(CClassicArchive& ar)
{
    CMwNod* nod = m_MusicFile.Get();
    // On reading, nod becomes the node that was read.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugFileMusic::ClassId);
    if (ar.IsWriting())
        return;
    // The music-file class check is wider than MIDI or mp3, so segments, styles and the like are
    // rejected here with an exception.
    if (nod && !IsPlayableFile(nod))
        throw CClassicBufferException(0, CFastString("PlugMusic: a music file that is neither MIDI nor mp3"));
    m_MusicFile = static_cast<CPlugFileMusic*>(nod);
}

u32 CPlugMusic::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_File:
    // Each old id shares the body of its current counterpart.
    case OldChunkFile:
        ArchiveFile(ar);
        return 0;
    case Chunk_Effects:
    case OldChunkEffects:
        ar.ArchiveBool(&m_HaveReverb);
        ar.ArchiveBool(&m_HaveChorus);
        return 0;
    case Chunk_Id:
    case OldChunkId:
        m_Id.Archive(ar);
        return 0;
    // The file comes before the flag; Chunk_File is listed read-only, so new archives carry the
    // file only through this chunk.
    case Chunk_FilePreload:
        ArchiveFile(ar);
        ar.ArchiveBool(&m_NeedPreload);
        return 0;
    default:
        return CPlugMusicType::ArchiveChunk(ar, chunkId);
    }
}
