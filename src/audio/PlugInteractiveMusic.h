// CPlugInteractiveMusic: music composed at run time from DirectMusic
// documents grouped in schemes (CPlugMusicScheme), each scheme held by one
// reference and owned by this music. Requests (switch to a scheme, play a
// segment or a template, play a motif) become change notices to the
// listeners (the playing object): the codes are numbers of their own, and
// their payload is the address of a variable holding the scheme, the file or
// the motif name's text. Whoever holds the music sets its members SetScheme,
// PlaySegment and PlayMotif; reading them yields none (an empty name), and
// a member path that goes on below them is refused. The music does not ask
// the audio hook for its playing object itself: the audio port makes it.
#pragma once

#include "audio/PlugFileMusic.h"
#include "audio/PlugMusicScheme.h"
#include "audio/PlugMusicType.h"
#include "foundation/base/ExactArray.h"

class CPlugInteractiveMusic : public CPlugMusicType
{
    MW_DECLARE_CLASS(CPlugInteractiveMusic, 0x0901D000)
    MW_CHUNK_LIST(CPlugMusicType, {ClassId, MwChunk_ReadWrite})
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_SetScheme = ClassId,
        Member_PlaySegment,
        Member_PlayMotif,
        Member_Schemes,
    };

    // Change codes sent to the listeners.
    enum : u32
    {
        Change_SetScheme = ClassId,       // payload: the scheme (can be none)
        Change_PlaySegment = ClassId + 1, // payload: the segment or template file
        Change_PlayMotif = ClassId + 2,   // payload: the name's text (during the notice only)
    };

    CPlugInteractiveMusic() = default;
    // Releases the schemes (those it owns forget it first).
    ~CPlugInteractiveMusic() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    // 0x0901D000: the scheme count, then each scheme.
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Requests ----
    // Sends Change_SetScheme, also for none.
    void SetScheme(CPlugMusicScheme* scheme);
    // Sends Change_PlaySegment for a segment or a template file only.
    void PlaySegment(CPlugFileMusic* file);
    // Sends Change_PlayMotif with the name.
    void PlayMotif(const char* name);

    // ---- Schemes ----
    // Appends the scheme (one reference) and makes this music its owner.
    void AddScheme(CPlugMusicScheme* scheme);
    // Releases the scheme at the index (the others keep their order), which
    // forgets this music as its owner; nothing at or past the count.
    void RemoveSchemeAt(u32 index);
    const CExactArray<CPlugMusicScheme*>& GetSchemes() const { return m_Schemes; }

private:
    // Each entry holds one reference (the reflected view reads them as nodes).
    CExactArray<CPlugMusicScheme*> m_Schemes;
};
