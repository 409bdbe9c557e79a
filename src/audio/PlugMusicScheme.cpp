/*
 * Implements a music scheme: the interactive music documents it groups (one style, one chord map,
 * and lists of templates, segments and scripts), each held by a node reference, plus the owner
 * pointer it passes on to every file it holds. The member interface sets the two single files
 * through their setters and forwards longer paths into the current file. The list members use the
 * shared node-array helpers, with this class's add and remove methods as callbacks. The archive
 * chunk writes the owner as an uncounted link, then the id, the two files and the three lists; on
 * read it stores nothing until everything has been read.
 */
#include "audio/PlugMusicScheme.h"

#include "audio/AudioNodArray.h"
#include "audio/PlugInteractiveMusic.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

#include <vector>

MW_REGISTER_CLASS(CPlugMusicScheme, CPlug)

namespace
{
// Access for the single-file members: read and write, with set, add and remove routed through the
// virtual handlers.
constexpr u32 File =
    MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub;
// The list members also allow add and remove, each routed through the virtual handlers.
constexpr u32 List = MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet | MwAccess_VirtualAdd |
                     MwAccess_VirtualSub;
constexpr u32 ListCode = MwContainerCode(EMwType_Class, EMwForm_ExactArray);
} // namespace

struct CPlugMusicScheme::SMwMembers
{
    using C = CPlugMusicScheme;
    static inline CMwMemberInfoClass Style =
        MwMemberClass(Member_Style, "Style", MW_FIELD(C, m_Style), "Style", File, MwToolFlags_Default,
                      &CPlugFileStyle::s_MwClassInfo);
    static inline CMwMemberInfoClass ChordMap =
        MwMemberClass(Member_ChordMap, "ChordMap", MW_FIELD(C, m_ChordMap), "ChordMap", File,
                      MwToolFlags_Default, &CPlugFileChordMap::s_MwClassInfo);
    static inline CMwMemberInfoContainer Templates = MwMemberContainer(
        ListCode, Member_Templates, "Templates", MW_FIELD(C, m_Templates), "Templates", List,
        MwToolFlags_Default, MwAccess_Read, "Template", &CPlugFileTemplate::s_MwClassInfo);
    static inline CMwMemberInfoContainer Segments =
        MwMemberContainer(ListCode, Member_Segments, "Segments", MW_FIELD(C, m_Segments), "Segments", List,
                          MwToolFlags_Default, MwAccess_Read, "Segment", &CPlugFileSegment::s_MwClassInfo);
    static inline CMwMemberInfoContainer Scripts =
        MwMemberContainer(ListCode, Member_Scripts, "Scripts", MW_FIELD(C, m_Scripts), "Scripts", List,
                          MwToolFlags_Default, MwAccess_Read, "Script", &CPlugFileAudioScript::s_MwClassInfo);

    static inline CMwMemberInfo* const Table[] = {&Style, &ChordMap, &Templates, &Segments, &Scripts};
};
MW_REGISTER_MEMBERS(CPlugMusicScheme, CPlugMusicScheme::SMwMembers::Table)

CPlugMusicScheme::~CPlugMusicScheme()
{
    m_Style.Reset();
    m_ChordMap.Reset();
    AudioNodArrayReleaseAll(m_Templates);
    AudioNodArrayReleaseAll(m_Segments);
    AudioNodArrayReleaseAll(m_Scripts);
}

// ---------------------------------------------------------------------------
// Files

void CPlugMusicScheme::SetOwnerMusic(CPlugInteractiveMusic* music)
{
    // The owner is passed to every file held, so all files of a scheme report the same music; null
    // clears it on all of them.
    m_OwnerMusic = music;
    if (m_Style)
        m_Style->SetOwnerMusic(music);
    if (m_ChordMap)
        m_ChordMap->SetOwnerMusic(music);
    for (CPlugFileTemplate* file : m_Templates)
        file->SetOwnerMusic(music);
    for (CPlugFileSegment* file : m_Segments)
        file->SetOwnerMusic(music);
    for (CPlugFileAudioScript* file : m_Scripts)
        file->SetOwnerMusic(music);
}

void CPlugMusicScheme::SetStyle(CPlugFileStyle* file)
{
    // Only the new file is given the owner; the previous style's owner pointer is not touched.
    m_Style = file;
    if (file)
        file->SetOwnerMusic(m_OwnerMusic);
}

void CPlugMusicScheme::SetChordMap(CPlugFileChordMap* file)
{
    m_ChordMap = file;
    if (file)
        file->SetOwnerMusic(m_OwnerMusic);
}

namespace
{
template <class T>
void AddNamedFile(CExactArray<T*>& list, T* file, CPlugInteractiveMusic* owner)
{
    if (!file)
        return;
    AudioNodArrayAppend(list, file);
    file->SetOwnerMusic(owner);
    // The id is rebuilt on every add, so a list file's id is its file name cut at the first dot:
    // "intro.sgt" gives intro.
    file->UpdateIdFromFileName();
}
} // namespace

void CPlugMusicScheme::AddTemplate(CPlugFileTemplate* file)
{
    AddNamedFile(m_Templates, file, m_OwnerMusic);
}

void CPlugMusicScheme::AddSegment(CPlugFileSegment* file)
{
    AddNamedFile(m_Segments, file, m_OwnerMusic);
}

void CPlugMusicScheme::AddScript(CPlugFileAudioScript* file)
{
    AddNamedFile(m_Scripts, file, m_OwnerMusic);
}

void CPlugMusicScheme::RemoveTemplateAt(u32 index)
{
    // No owner pointer is cleared here, unlike RemoveSchemeAt.
    AudioNodArrayRemoveAt(m_Templates, index);
}

void CPlugMusicScheme::RemoveSegmentAt(u32 index)
{
    AudioNodArrayRemoveAt(m_Segments, index);
}

void CPlugMusicScheme::RemoveScriptAt(u32 index)
{
    AudioNodArrayRemoveAt(m_Scripts, index);
}

// ---------------------------------------------------------------------------
// Member interface

namespace
{
u32 MusicSchemeMemberId(CMwMemberPath* path)
{
    // Gives 0 for a null path or no current member, which sends the call to CPlug.
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    return member ? member->m_MemberId : 0;
}

// A set of the style or the chord map, its member element taken: a longer
// path goes on into the current file; otherwise a file of class T, or none
// (which releases the current one), goes to the setter.
template <class T, class Setter>
u32 SetFileMember(CMwMemberPath* path, const void* value, T* current, Setter setter)
{
    // A continuing path names a member of the current file; with no current file there is nothing
    // to set.
    if (path->HasCurrent())
        return current ? current->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A node of another class is refused; null is accepted and clears the member.
    if (nod && !nod->IsKindOf(T::ClassId))
        return MwParam_NullOrRange;
    // Going through the setter gives the new file this scheme's owner.
    setter(static_cast<T*>(nod));
    return MwParam_Ok;
}

// An add or a remove on the style or the chord map goes on into the file;
// the member itself takes none.
template <class Operation>
u32 ForwardToFile(CMwMemberPath* path, CMwNod* current, Operation operation)
{
    // The style and chord map members each hold one file, not a list, so only a path that
    // continues into that file can add or remove.
    if (!path->HasCurrent())
        return MwParam_NotFound;
    return current ? operation(*current) : MwParam_NullOrRange;
}
} // namespace

u32 CPlugMusicScheme::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MusicSchemeMemberId(path))
    {
    case Member_Style:
        // The member step is popped, so the helpers see what follows it.
        path->Pop(nullptr);
        return SetFileMember(path, value, m_Style.Get(), [this](CPlugFileStyle* file) { SetStyle(file); });
    case Member_ChordMap:
        path->Pop(nullptr);
        return SetFileMember(path, value, m_ChordMap.Get(),
                             [this](CPlugFileChordMap* file) { SetChordMap(file); });
    case Member_Templates:
        path->Pop(nullptr);
        // No callback is passed for sets, so this code gives a set list file neither the owner nor
        // an id, as it does for adds.
        return AudioNodArrayMemberSet(path, value, m_Templates);
    case Member_Segments:
        path->Pop(nullptr);
        return AudioNodArrayMemberSet(path, value, m_Segments);
    case Member_Scripts:
        path->Pop(nullptr);
        return AudioNodArrayMemberSet(path, value, m_Scripts);
    default:
        return CPlug::VirtualSet(path, value);
    }
}

u32 CPlugMusicScheme::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MusicSchemeMemberId(path);
    switch (memberId)
    {
    case Member_Style:
    case Member_ChordMap:
    {
        path->Pop(nullptr);
        // Both single files share one path; the cast gives both branches of the conditional the
        // common node type.
        CMwNod* current = memberId == Member_Style ? static_cast<CMwNod*>(m_Style.Get()) : m_ChordMap.Get();
        return ForwardToFile(path, current, [&](CMwNod& file) { return file.ParamAdd(path, value); });
    }
    case Member_Templates:
        path->Pop(nullptr);
        // Adds go through AddTemplate, so an added file gets the owner and its id.
        return AudioNodArrayMemberAdd(path, value, m_Templates,
                                      [this](CPlugFileTemplate* file) { AddTemplate(file); });
    case Member_Segments:
        path->Pop(nullptr);
        return AudioNodArrayMemberAdd(path, value, m_Segments,
                                      [this](CPlugFileSegment* file) { AddSegment(file); });
    case Member_Scripts:
        path->Pop(nullptr);
        return AudioNodArrayMemberAdd(path, value, m_Scripts,
                                      [this](CPlugFileAudioScript* file) { AddScript(file); });
    default:
        return CPlug::VirtualAdd(path, value);
    }
}

u32 CPlugMusicScheme::VirtualSub(CMwMemberPath* path, const void* value)
{
    const u32 memberId = MusicSchemeMemberId(path);
    switch (memberId)
    {
    case Member_Style:
    case Member_ChordMap:
    {
        path->Pop(nullptr);
        CMwNod* current = memberId == Member_Style ? static_cast<CMwNod*>(m_Style.Get()) : m_ChordMap.Get();
        return ForwardToFile(path, current, [&](CMwNod& file) { return file.ParamSub(path, value); });
    }
    case Member_Templates:
        path->Pop(nullptr);
        // Removal by index goes through this class's remove method.
        return AudioNodArrayMemberSub(path, value, m_Templates,
                                      [this](u32 index) { RemoveTemplateAt(index); });
    case Member_Segments:
        path->Pop(nullptr);
        return AudioNodArrayMemberSub(path, value, m_Segments, [this](u32 index) { RemoveSegmentAt(index); });
    case Member_Scripts:
        path->Pop(nullptr);
        return AudioNodArrayMemberSub(path, value, m_Scripts, [this](u32 index) { RemoveScriptAt(index); });
    default:
        return CPlug::VirtualSub(path, value);
    }
}

// ---------------------------------------------------------------------------
// Archive

namespace
{
// A node reference of class T (or none); another class fails the read.
template <class T>
T* ArchiveFileRef(CClassicArchive& ar, T* nod)
{
    // The existing pointer is what gets written; on read it is replaced by the node that was read.
    CMwNod* read = nod;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, read, T::ClassId);
    return static_cast<T*>(read);
}
} // namespace

u32 CPlugMusicScheme::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunk ids belong to CPlug.
    if (chunkId != ClassId)
        return CPlug::ArchiveChunk(ar, chunkId);
    if (ar.IsWriting())
    {
        CMwNod* owner = m_OwnerMusic;
        // Written first and uncounted, mirroring the read below; the field order here must match
        // the read exactly.
        ar.ArchiveUncountedNodRef(owner);
        // Order: owner, id, style, chord map, templates, segments, scripts.
        m_Id.Archive(ar);
        CMwNod* style = m_Style.Get();
        ar.ArchiveNodRef(style);
        CMwNod* chordMap = m_ChordMap.Get();
        ar.ArchiveNodRef(chordMap);
        AudioNodArrayWrite(ar, m_Templates);
        AudioNodArrayWrite(ar, m_Segments);
        AudioNodArrayWrite(ar, m_Scripts);
        return 0;
    }
    // Everything is read before anything is stored.
    // The owner is a link back to the music that holds this scheme (not
    // counted), usually still being read.
    CMwNod* ownerNod = nullptr;
    // A link whose class is not interactive music fails the read.
    CSystemNodArchive::ArchiveUncountedNodRefOfClass(ar, ownerNod, CPlugInteractiveMusic::ClassId);
    auto* owner = static_cast<CPlugInteractiveMusic*>(ownerNod);
    MwId id;
    id.Archive(ar);
    // Each result is held by a local reference, so if a later read throws, the node is released
    // and the members stay as they were.
    CMwNodRef<CPlugFileStyle> style(ArchiveFileRef<CPlugFileStyle>(ar, nullptr));
    CMwNodRef<CPlugFileChordMap> chordMap(ArchiveFileRef<CPlugFileChordMap>(ar, nullptr));
    std::vector<CMwNodRef<CPlugFileTemplate>> templates;
    std::vector<CMwNodRef<CPlugFileSegment>> segments;
    std::vector<CMwNodRef<CPlugFileAudioScript>> scripts;
    AudioNodArrayRead(ar, templates, "PlugMusicScheme: templates");
    AudioNodArrayRead(ar, segments, "PlugMusicScheme: segments");
    AudioNodArrayRead(ar, scripts, "PlugMusicScheme: scripts");
    m_Id = id;
    m_Style = style.Get();
    m_ChordMap = chordMap.Get();
    AudioNodArrayReplace(m_Templates, templates);
    AudioNodArrayReplace(m_Segments, segments);
    AudioNodArrayReplace(m_Scripts, scripts);
    // Done last, after the lists are replaced, so the owner reaches every file just read.
    SetOwnerMusic(owner);
    return 0;
}
