// CAudioMusicInteractive: the playing object of an interactive music
// (CPlugInteractiveMusic). At Init it loads, for every scheme of the
// resource that has a style, the style (its first band handed to the
// performance, its motif names appended to the style file's Motifs), the
// chord map, and one segment per template (composed from the template with
// the style and the chord map) then one per segment, all repeating forever:
// the scheme's record. The item index of a segment is its place in the
// record's list: templates first, then segments.
//
// The game then chooses a scheme (SetScheme), a segment or template of the
// current scheme (PlaySegment) or a motif of its style (PlayMotif), through
// the resource's notices. A new segment is entered through a transition the
// composer makes on the next measure: intro while no transition was made
// yet, groove within the scheme that plays, end into another scheme.
// Choosing the pair that plays only marks the music started. Pause forgets
// the segment chosen while the performance goes on; Stop stops the
// performance. The volume is computed but never applied.
//
// Scheme indices (the current and the playing scheme) are places in the
// resource's Schemes; a scheme without a style has no record and is
// ignored, and nothing is chosen or played before a scheme is current. A
// document that does not load leaves its slot empty; an empty slot is never
// played. The engine behind is the platform's interactive music backend
// (InteractiveMusicBackend.h), silent on Linux.
#pragma once

#include "audio/AudioMusicDM.h"
#include "platform/sound/InteractiveMusicBackend.h"

#include <vector>

class CPlugInteractiveMusic;
class CPlugMusicScheme;

class CAudioMusicInteractive : public CAudioMusicDM
{
    MW_DECLARE_CLASS(CAudioMusicInteractive, 0x10009000)
public:
    // The performance's channels.
    static constexpr u32 PerformanceChannels = 128;
    // Motif names read from one style at most.
    static constexpr u32 MaxMotifs = 1024;

    CAudioMusicInteractive();
    // The records and the transition segment released, then the performance.
    ~CAudioMusicInteractive() override;

    // The port becomes a dependant of the resource; the music keeps the port
    // and the backend, makes its performance, binds the resource, and, when
    // the performance's audio path can be had, builds the records with the
    // path inactive ("AudioPort error : Unable to get AudioPath" otherwise).
    void Init(CAudioPort* port, IInteractiveMusicBackend& backend, CPlugInteractiveMusic* resource);
    // The records again from the resource's schemes (the previous ones
    // released).
    void BuildSchemes();
    void ClearSchemes();

    // Starts the music (and the current scheme's choice) at item (scheme,
    // item) unless that pair plays already.
    void SelectSegment(s32 scheme, s32 item);
    // The motif of that name of the current scheme's style, over the music;
    // "Unable to play motif." when the style has none.
    void PlayMotif(const char* name);
    // A motif of the scheme's style kept in its record (nothing in the game
    // calls these), and the kept motif at the index played while started.
    void LoadMotif(s32 scheme, const char* name);
    void PlayMotifByIndex(s32 scheme, u32 motif);

    // ---- CAudioMusic ----
    // Joins the music list; with no current scheme the first one that has a
    // record becomes current, with no playing item item 0; SelectSegment.
    void Play() override;
    // The paused flag; the segment chosen is forgotten, the performance goes on.
    void Pause() override;
    // Leaves the music list, then stops the performance; not started.
    void Stop() override;
    bool IsPlaying() override { return m_Started; }
    // Computes the volume; applying it does nothing.
    void UpdateVolume() override;
    void ApplyVolume(s32 volume) override;

    // ---- State ----
    CPlugInteractiveMusic* GetInteractiveMusic() const;
    u32 GetRecordCount() const { return static_cast<u32>(m_Records.size()); }
    // The resource's scheme index of the record.
    s32 GetRecordScheme(u32 record) const;
    // The record's segments (0: an empty slot) and kept motifs.
    const std::vector<InteractiveMusicHandle>& GetRecordSegments(u32 record) const
    {
        return m_Records[record].m_Segments;
    }
    u32 GetRecordMotifCount(u32 record) const { return static_cast<u32>(m_Records[record].m_Motifs.size()); }
    s32 GetCurrentScheme() const { return m_CurrentScheme; }
    s32 GetPlayingScheme() const { return m_PlayingScheme; }
    s32 GetPlayingItem() const { return m_PlayingItem; }
    InteractiveMusicHandle GetPlayingSegment() const { return m_ChosenSegment; }
    InteractiveMusicHandle GetTransitionSegment() const { return m_Transition; }

    // SetScheme, PlaySegment and PlayMotif from the resource; its other
    // notices are ignored; other senders go to CAudioMusic.
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override;

protected:
    // No audio path of its own: the choice made plays while started.
    bool IsSegmentPlaying() override { return m_Started; }

private:
    struct SRecord
    {
        CMwNodRef<CPlugMusicScheme> m_Scheme;
        InteractiveMusicHandle m_Style = 0;
        InteractiveMusicHandle m_Band = 0;
        InteractiveMusicHandle m_ChordMap = 0;
        std::vector<InteractiveMusicHandle> m_Segments;
        std::vector<InteractiveMusicHandle> m_Motifs;
    };

    // The record of the resource's scheme at the index, or none.
    SRecord* RecordOf(s32 scheme);
    void LoadStyle(SRecord& record, CPlugMusicScheme& scheme);
    void ReleaseObject(InteractiveMusicHandle& object);

    IInteractiveMusicBackend* m_Backend = nullptr; // not owned
    InteractiveMusicHandle m_Performance = 0;
    std::vector<SRecord> m_Records;
    bool m_Started = false;
    s32 m_CurrentScheme = -1;
    s32 m_PlayingScheme = -1;
    s32 m_PlayingItem = -1;
    InteractiveMusicHandle m_Transition = 0;    // owned
    InteractiveMusicHandle m_ChosenSegment = 0; // a record's
};
