/*
 * Turns an interactive music resource into handles of the platform backend and drives them. Init
 * makes the performance, and BuildSchemes fills one record for each scheme that has a style file,
 * holding its style, band, chord map, segment slots and kept motifs; every handle goes back to the
 * backend through ReleaseObject. Scheme indices passed in are places in the resource's scheme
 * list, which RecordOf maps to records, while item indices are slots of a record. Play,
 * OnNodChanged and the motif calls all go through RecordOf, so nothing is chosen before
 * BuildSchemes has run with a performance.
 */
#include "audio/AudioMusicInteractive.h"

#include "audio/AudioLog.h"
#include "audio/AudioPort.h"
#include "audio/PlugFileMusic.h"
#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusicScheme.h"

#include <string>

MW_REGISTER_CLASS(CAudioMusicInteractive, CAudioMusicDM)

namespace
{
// The longest motif name kept in a style file's Motifs.
constexpr size_t MaxMotifNameLength = 260;

// The file's full path: its disk file's, else the path it was imported from.
CFastString FullPathOf(const CPlugFileMusic& file)
{
    // When GetFullFileName gives nothing, the import path is used; when both are empty the result
    // is empty.
    CFastString path;
    file.GetFullFileName(path);
    if (path.IsEmpty())
        path = file.GetFilePath();
    return path;
}

// The place of the last folder separator of the path, -1 when none.
s32 LastSeparator(const CFastString& path)
{
    const char* text = path.GetText();
    // Both separator kinds count. Example: "a/b\c.sty" gives 3, the backslash; a null text or a
    // path with no separator gives -1.
    s32 last = -1;
    for (s32 i = 0; text && text[i]; ++i)
        if (text[i] == '\\' || text[i] == '/')
            last = i;
    return last;
}

// The file's name without folder.
std::string FileNameOf(const CPlugFileMusic& file)
{
    CFastString name;
    file.GetFileName(name);
    if (!name.IsEmpty())
        return name.GetText();
    // Without a stored name, the part after the last separator is taken; with no separator
    // LastSeparator is -1, the offset is 0 and the whole path is returned.
    const CFastString path = FullPathOf(file);
    const char* text = path.GetText() ? path.GetText() : "";
    return text + (LastSeparator(path) + 1);
}

// Compares pointers only and returns the first match, or -1 when the item is absent.
template <class T>
s32 IndexOf(const CExactArray<T*>& list, const CMwNod* item)
{
    for (u32 i = 0; i < list.GetCount(); ++i)
        if (list[i] == item)
            return static_cast<s32>(i);
    return -1;
}
} // namespace

CAudioMusicInteractive::CAudioMusicInteractive() = default;

// Records and the transition are released before the performance they were made on, while
// m_Backend is still set, since ReleaseObject calls nothing without it.
CAudioMusicInteractive::~CAudioMusicInteractive()
{
    ClearSchemes();
    ReleaseObject(m_Transition);
    ReleaseObject(m_Performance);
}

CPlugInteractiveMusic* CAudioMusicInteractive::GetInteractiveMusic() const
{
    return m_Resource && m_Resource->IsKindOf(CPlugInteractiveMusic::ClassId)
               ? static_cast<CPlugInteractiveMusic*>(m_Resource)
               : nullptr;
}

// The handle is zeroed in every case, so releasing the same slot twice reaches the backend once;
// without a backend the handle is only forgotten.
void CAudioMusicInteractive::ReleaseObject(InteractiveMusicHandle& object)
{
    if (object && m_Backend)
        m_Backend->Release(object);
    object = 0;
}

void CAudioMusicInteractive::Init(CAudioPort* port, IInteractiveMusicBackend& backend,
                                  CPlugInteractiveMusic* resource)
{
    if (resource && port)
        resource->DependantAdd(port);
    m_Port = port;
    m_Backend = &backend;
    m_Performance = backend.CreatePerformance(PerformanceChannels);
    SetResource(resource);
    // On failure Init returns with no records, so RecordOf finds nothing and no choice can play.
    if (!m_Performance || !backend.HasAudioPath(m_Performance))
    {
        AudioLogLine("AudioPort error : Unable to get AudioPath");
        return;
    }
    BuildSchemes();
    backend.SetAudioPathActive(m_Performance, false);
}

// ---------------------------------------------------------------------------
// Records

void CAudioMusicInteractive::ClearSchemes()
{
    for (SRecord& record : m_Records)
    {
        ReleaseObject(record.m_Style);
        ReleaseObject(record.m_Band);
        ReleaseObject(record.m_ChordMap);
        for (InteractiveMusicHandle& segment : record.m_Segments)
            ReleaseObject(segment);
        for (InteractiveMusicHandle& motif : record.m_Motifs)
            ReleaseObject(motif);
    }
    m_Records.clear();
    // Only the chosen segment is reset, because it is a copy of a record's handle and would
    // otherwise name a released object.
    m_ChosenSegment = 0;
}

void CAudioMusicInteractive::BuildSchemes()
{
    // Records follow the resource's schemes but skip those without a style, so a record index and
    // a scheme index can differ; RecordOf therefore matches by scheme pointer.
    ClearSchemes();
    CPlugInteractiveMusic* music = GetInteractiveMusic();
    if (!music || !m_Backend || !m_Performance)
        return;
    IInteractiveMusicBackend& backend = *m_Backend;
    for (CPlugMusicScheme* scheme : music->GetSchemes())
    {
        CPlugFileStyle* styleFile = scheme ? scheme->GetStyle() : nullptr;
        if (!styleFile)
            continue;
        SRecord record;
        record.m_Scheme = scheme;
        // The documents are found by name in the style's folder.
        const CFastString path = FullPathOf(*styleFile);
        // Example: "Music/Race/a.sty" cuts at 10, giving the search folder "Music/Race"; with no
        // separator the previous search folder stays.
        const s32 cut = LastSeparator(path);
        if (cut >= 0)
            backend.SetSearchFolder(m_Performance,
                                    std::string(path.GetText(), static_cast<size_t>(cut)).c_str());
        LoadStyle(record, *scheme);
        if (CPlugFileChordMap* chordMap = scheme->GetChordMap())
            record.m_ChordMap = backend.LoadChordMap(m_Performance, FileNameOf(*chordMap).c_str());
        for (CPlugFileTemplate* file : scheme->GetTemplates())
        {
            InteractiveMusicHandle segment = 0;
            // The template handle is needed only for composing and is released right after; the
            // composed segment is kept. A template that fails to load, or a style that failed,
            // leaves a 0 slot.
            InteractiveMusicHandle tmpl =
                file ? backend.LoadTemplate(m_Performance, FileNameOf(*file).c_str()) : 0;
            if (tmpl && record.m_Style)
                segment = backend.ComposeFromTemplate(record.m_Style, tmpl, 1, record.m_ChordMap);
            ReleaseObject(tmpl);
            if (segment)
                backend.SetRepeatsForever(segment);
            // Failed slots are pushed as 0 so that slot numbers stay aligned with the scheme's
            // templates followed by its segments, which is how OnNodChanged computes items.
            record.m_Segments.push_back(segment);
        }
        for (CPlugFileSegment* file : scheme->GetSegments())
        {
            const InteractiveMusicHandle segment =
                file ? backend.LoadSegment(m_Performance, FileNameOf(*file).c_str()) : 0;
            if (segment)
                backend.SetRepeatsForever(segment);
            record.m_Segments.push_back(segment);
        }
        m_Records.push_back(std::move(record));
    }
}

void CAudioMusicInteractive::LoadStyle(SRecord& record, CPlugMusicScheme& scheme)
{
    IInteractiveMusicBackend& backend = *m_Backend;
    // The caller must have checked GetStyle; BuildSchemes skips schemes that have none.
    CPlugFileStyle& file = *scheme.GetStyle();
    record.m_Style = backend.LoadStyle(m_Performance, FileNameOf(file).c_str());
    if (!record.m_Style)
        return;
    record.m_Band = backend.GetFirstBand(record.m_Style);
    if (record.m_Band)
        backend.DownloadBand(record.m_Band, m_Performance);
    std::string name;
    // Enumeration stops at the first index that is not Found, or after MaxMotifs names; each name
    // is cut to MaxMotifNameLength characters before it goes to the style file.
    for (u32 index = 0; index < MaxMotifs; ++index)
    {
        name.clear();
        if (backend.EnumMotif(record.m_Style, index, name) != EInteractiveMusicEnum::Found)
            break;
        if (name.size() > MaxMotifNameLength)
            name.resize(MaxMotifNameLength);
        file.AddMotif(name.c_str());
    }
}

CAudioMusicInteractive::SRecord* CAudioMusicInteractive::RecordOf(s32 scheme)
{
    CPlugInteractiveMusic* music = GetInteractiveMusic();
    // The index is checked against the resource's list, not against m_Records; a scheme in range
    // that has no style still gives nullptr.
    if (!music || scheme < 0 || static_cast<u32>(scheme) >= music->GetSchemes().GetCount())
        return nullptr;
    const CPlugMusicScheme* wanted = music->GetSchemes()[static_cast<u32>(scheme)];
    for (SRecord& record : m_Records)
        if (record.m_Scheme.Get() == wanted)
            return &record;
    return nullptr;
}

s32 CAudioMusicInteractive::GetRecordScheme(u32 record) const
{
    CPlugInteractiveMusic* music = GetInteractiveMusic();
    // Gives -1 when the index is past the records or when the record's scheme is no longer in the
    // resource's list.
    return music && record < m_Records.size() ? IndexOf(music->GetSchemes(), m_Records[record].m_Scheme.Get())
                                              : -1;
}

// ---------------------------------------------------------------------------
// Choices

void CAudioMusicInteractive::SelectSegment(s32 scheme, s32 item)
{
    // Set before any check, so a call that finds no segment still marks the music started.
    m_Started = true;
    SRecord* record = RecordOf(scheme);
    InteractiveMusicHandle segment = 0;
    if (record && item >= 0 && static_cast<size_t>(item) < record->m_Segments.size())
        segment = record->m_Segments[static_cast<size_t>(item)];
    // Choosing the pair already playing issues no transition; it only restores m_ChosenSegment,
    // for example after Pause cleared it.
    if (segment && m_Backend && (scheme != m_PlayingScheme || item != m_PlayingItem))
    {
        // Example: the first choice (0,0) has no transition yet, so it is Intro; then (0,2) gives
        // Groove and (1,0) gives End. If AutoTransition returns 0, the next choice starts again
        // from Intro.
        EInteractiveMusicCommand command = EInteractiveMusicCommand::Intro;
        if (m_Transition)
        {
            ReleaseObject(m_Transition);
            command =
                scheme == m_PlayingScheme ? EInteractiveMusicCommand::Groove : EInteractiveMusicCommand::End;
        }
        m_Transition = m_Backend->AutoTransition(m_Performance, segment, command);
        m_PlayingScheme = scheme;
        m_CurrentScheme = scheme;
        m_PlayingItem = item;
    }
    // Set even when nothing was found, so an invalid choice clears the chosen segment.
    m_ChosenSegment = segment;
}

void CAudioMusicInteractive::PlayMotif(const char* name)
{
    // The motif comes from the current scheme, which SetScheme can change without a new
    // transition.
    SRecord* record = RecordOf(m_CurrentScheme);
    if (!record || !m_Backend)
        return;
    InteractiveMusicHandle motif =
        record->m_Style ? m_Backend->GetMotif(record->m_Style, name ? name : "") : 0;
    if (!motif)
    {
        AudioLogLine("Unable to play motif.");
        return;
    }
    // One-shot: the motif handle is fetched on each call and released after it starts, whereas
    // LoadMotif keeps its handles.
    m_Backend->PlayMotif(m_Performance, motif);
    ReleaseObject(motif);
}

void CAudioMusicInteractive::LoadMotif(s32 scheme, const char* name)
{
    SRecord* record = RecordOf(scheme);
    if (!record || !record->m_Style || !m_Backend)
        return;
    // Each call appends, so loading the same name twice takes two slots; these slot numbers are
    // what PlayMotifByIndex expects.
    if (const InteractiveMusicHandle motif = m_Backend->GetMotif(record->m_Style, name ? name : ""))
        record->m_Motifs.push_back(motif);
}

void CAudioMusicInteractive::PlayMotifByIndex(s32 scheme, u32 motif)
{
    SRecord* record = RecordOf(scheme);
    // Nothing plays until Play or SelectSegment has marked the music started, and Stop clears that
    // flag again.
    if (!m_Started || !record || motif >= record->m_Motifs.size() || !m_Backend)
        return;
    if (const InteractiveMusicHandle chosen = record->m_Motifs[motif])
        m_Backend->PlayMotif(m_Performance, chosen);
}

// ---------------------------------------------------------------------------
// CAudioMusic

void CAudioMusicInteractive::Play()
{
    CAudioMusic::Play();
    // The first scheme with a record stands for "scheme 0".
    for (u32 record = 0; m_CurrentScheme < 0 && record < GetRecordCount(); ++record)
        m_CurrentScheme = GetRecordScheme(record);
    // With no records, m_CurrentScheme stays -1 and SelectSegment only marks the music started.
    // Item 0 is the first template, or the first segment when the scheme has no templates.
    if (m_PlayingItem < 0)
        m_PlayingItem = 0;
    SelectSegment(m_CurrentScheme, m_PlayingItem);
}

void CAudioMusicInteractive::Pause()
{
    CAudioMusic::Pause();
    // Only the chosen handle is dropped while the performance keeps sounding; the next Play
    // chooses the same pair again without a new transition.
    m_ChosenSegment = 0;
}

void CAudioMusicInteractive::Stop()
{
    CMwNodRef<CAudioMusicInteractive> keep(this); // the music list may hold the last reference
    CAudioMusic::Stop();
    // Without an audio path this returns before stopping anything, leaving the started flag set.
    if (!m_Backend || !m_Performance || !m_Backend->HasAudioPath(m_Performance))
    {
        AudioLogLine("AudioPort error : Unable to get AudioPath");
        return;
    }
    m_Backend->SetAudioPathActive(m_Performance, false);
    m_Backend->StopAll(m_Performance);
    m_Started = false;
    // Transient effects are detached only when an effect buffer exists and the resource allows
    // effects.
    if (m_FxBuffer && m_Resource && m_Resource->CanHaveFx())
        DetachTransientFxs();
    m_ChosenSegment = 0;
}

void CAudioMusicInteractive::UpdateVolume()
{
    CAudioMusic::UpdateVolume();
    ApplyVolume(m_Volume);
}

void CAudioMusicInteractive::ApplyVolume(s32)
{
    // The interactive music's volume is not set: fades change nothing heard.
}

// ---------------------------------------------------------------------------
// Notices

void CAudioMusicInteractive::OnNodChanged(const u32* memberId, CMwNod* sender, const void* value)
{
    // Notices from any other sender, including a null one, go to the base class.
    if (!sender || sender != m_Resource)
    {
        CAudioMusic::OnNodChanged(memberId, sender, value);
        return;
    }
    CPlugInteractiveMusic* music = GetInteractiveMusic();
    if (!memberId || !value || !music)
        return;
    switch (*memberId)
    {
    case CPlugInteractiveMusic::Change_SetScheme:
    {
        // The value points at the scheme pointer. A scheme that has no record, or is not in the
        // list, leaves the current scheme unchanged, and nothing starts playing here.
        const CPlugMusicScheme* scheme = *static_cast<CPlugMusicScheme* const*>(value);
        const s32 index = scheme ? IndexOf(music->GetSchemes(), scheme) : -1;
        if (RecordOf(index))
            m_CurrentScheme = index;
        break;
    }
    case CPlugInteractiveMusic::Change_PlaySegment:
    {
        const CPlugFileMusic* file = *static_cast<CPlugFileMusic* const*>(value);
        const s32 current = m_CurrentScheme;
        if (!file || !RecordOf(current))
            break;
        const CPlugMusicScheme& scheme = *music->GetSchemes()[static_cast<u32>(current)];
        // Items count templates first: with 3 templates, the file at segments[1] becomes item 4. A
        // file found in neither list is ignored.
        s32 item = IndexOf(scheme.GetTemplates(), file);
        if (item < 0)
        {
            const s32 segment = IndexOf(scheme.GetSegments(), file);
            item = segment < 0 ? -1 : segment + static_cast<s32>(scheme.GetTemplates().GetCount());
        }
        if (item >= 0)
            SelectSegment(current, item);
        break;
    }
    case CPlugInteractiveMusic::Change_PlayMotif:
        // The value points at the name pointer; a null name is passed on, and PlayMotif treats it
        // as empty.
        PlayMotif(*static_cast<const char* const*>(value));
        break;
    default:
        break;
    }
}
