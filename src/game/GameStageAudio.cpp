/*
 * Keeps a stage's sound, music, mood and interactive-music nodes loaded for as long as the audio
 * prop lives. The four lists are exposed through a reflection table. Adds made through a member
 * path go through AddDuplicate, so each list gets a copy, while removals go by index. The chunk
 * stores the four lists in a fixed order, and on reading nothing is replaced until all four have
 * been read. Begin, Start and Stop do nothing, so the nodes simply stay held between cycles until
 * the destructor lets them go.
 */
#include "game/GameStageAudio.h"

#include "audio/PlugInteractiveMusic.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "audio/PlugSoundMood.h"
#include "game/GameNodLists.h"

MW_REGISTER_CLASS(CGameStageAudio, CGameStageProps)

namespace
{
// Access shared by the four lists: readable, with add and sub both directly and through the
// VirtualAdd and VirtualSub overrides below.
constexpr u32 ListByNod =
    MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub;

// Builds one list member: a class-typed exact array whose elements are read-only and of elemClass.
// The four lists differ only in id, names and element class.
template <class FieldRef>
constexpr CMwMemberInfoContainer AudioList(u32 memberId, const char* name, const FieldRef& field,
                                           const char* label, const char* elemName,
                                           const CMwClassInfo* elemClass)
{
    return MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), memberId, name, field, label,
                             ListByNod, MwToolFlags_Default, MwAccess_Read, elemName, elemClass);
}

// The given node is held for the time of the add; a node already listed
// changes nothing, another one is duplicated and the copy appended.
template <class T>
void AddDuplicate(CExactArray<T*>& list, T* nod)
{
    const CMwNodRef<T> given(nod);
    if (!nod || GameListContains(list, nod))
        return;
    // copy starts equal to nod, so after the call a different pointer means DuplicateNod produced
    // a new node.
    CMwNod* copy = nod;
    // Nothing is appended when duplication fails, yields null, or yields a node not of T's class
    // (or below).
    if (!DuplicateNod(copy, false) || !copy || !copy->IsKindOf(T::ClassId))
    {
        // A stray copy is wrapped in a ref so that it is let go at the return. When copy is still
        // nod, nothing extra is released, because `given` already covers the original.
        const CMwNodRef<CMwNod> dropped(copy != nod ? copy : nullptr);
        return;
    }
    // Only the copy enters the list; the original stays with its caller.
    GameListAppend(list, static_cast<T*>(copy));
}

template <class T>
u32 AddMember(CMwMemberPath* path, const void* value, CExactArray<T*>& list)
{
    // Member-path adds reach the same duplication as AddSound and the other Add methods, so every
    // element added either way is the prop's own copy.
    return GameListMemberAdd(path, value, list, [&list](T* nod) { AddDuplicate(list, nod); });
}

template <class T>
u32 SubMember(CMwMemberPath* path, const void* value, CExactArray<T*>& list)
{
    // Member-path removals drop the element at the index, with no duplication involved.
    return GameListMemberSub(path, value, list, [&list](u32 index) { GameListRemove(list, index); });
}
} // namespace

struct CGameStageAudio::SMwMembers
{
    using C = CGameStageAudio;
    static inline CMwMemberInfoContainer Sounds = AudioList(Member_Sounds, "Sounds", MW_FIELD(C, m_Sounds),
                                                            "Sounds", "Sound", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoContainer Musics = AudioList(Member_Musics, "Musics", MW_FIELD(C, m_Musics),
                                                            "Musics", "Music", &CPlugMusic::s_MwClassInfo);
    static inline CMwMemberInfoContainer Moods = AudioList(Member_Moods, "Moods", MW_FIELD(C, m_Moods),
                                                           "Moods", "Mood", &CPlugSoundMood::s_MwClassInfo);
    static inline CMwMemberInfoContainer InteractiveMusics =
        AudioList(Member_InteractiveMusics, "InteractiveMusics", MW_FIELD(C, m_InteractiveMusics),
                  "Interactive Musics", "Interactive Music", &CPlugInteractiveMusic::s_MwClassInfo);
    // Entries in member-id order: Sounds, Musics, Moods, InteractiveMusics.
    static inline CMwMemberInfo* Table[] = {&Sounds, &Musics, &Moods, &InteractiveMusics};
};
MW_REGISTER_MEMBERS(CGameStageAudio, CGameStageAudio::SMwMembers::Table)

CGameStageAudio::CGameStageAudio()
{
    // Every audio prop carries this same identifier, which GetMwIdPtr reports.
    m_Id = MwId::CreateFromName("Audio");
}

CGameStageAudio::~CGameStageAudio()
{
    // Each list lets its elements go.
    GameListReleaseAll(m_Sounds);
    GameListReleaseAll(m_Musics);
    GameListReleaseAll(m_Moods);
    GameListReleaseAll(m_InteractiveMusics);
}

// Empty on purpose: the audio nodes are only kept loaded, and nothing is played or stopped at any
// point of the cycle.
void CGameStageAudio::Begin() {}

void CGameStageAudio::Start() {}

void CGameStageAudio::Stop() {}

void CGameStageAudio::AddSound(CPlugSound* sound)
{
    AddDuplicate(m_Sounds, sound);
}

void CGameStageAudio::AddMusic(CPlugMusic* music)
{
    AddDuplicate(m_Musics, music);
}

void CGameStageAudio::AddMood(CPlugSoundMood* mood)
{
    AddDuplicate(m_Moods, mood);
}

void CGameStageAudio::AddInteractiveMusic(CPlugInteractiveMusic* music)
{
    AddDuplicate(m_InteractiveMusics, music);
}

CPlugSound* CGameStageAudio::FindSound(const MwId& id) const
{
    // Linear search in list order, so with two elements sharing an id the earlier one wins.
    return GameListFindById(m_Sounds, id);
}

CPlugMusic* CGameStageAudio::FindMusic(const MwId& id) const
{
    return GameListFindById(m_Musics, id);
}

CPlugSoundMood* CGameStageAudio::FindMood(const MwId& id) const
{
    return GameListFindById(m_Moods, id);
}

CPlugInteractiveMusic* CGameStageAudio::FindInteractiveMusic(const MwId& id) const
{
    return GameListFindById(m_InteractiveMusics, id);
}

u32 CGameStageAudio::VirtualAdd(CMwMemberPath* path, const void* value)
{
    // Member ids that are not one of the four lists fall through to the base class.
    switch (MwCurrentMemberId(path))
    {
    case Member_Sounds:
        return AddMember(path, value, m_Sounds);
    case Member_Musics:
        return AddMember(path, value, m_Musics);
    case Member_Moods:
        return AddMember(path, value, m_Moods);
    case Member_InteractiveMusics:
        return AddMember(path, value, m_InteractiveMusics);
    default:
        return CGameStageProps::VirtualAdd(path, value);
    }
}

u32 CGameStageAudio::VirtualSub(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_Sounds:
        return SubMember(path, value, m_Sounds);
    case Member_Musics:
        return SubMember(path, value, m_Musics);
    case Member_Moods:
        return SubMember(path, value, m_Moods);
    case Member_InteractiveMusics:
        return SubMember(path, value, m_InteractiveMusics);
    default:
        return CGameStageProps::VirtualSub(path, value);
    }
}

u32 CGameStageAudio::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Any other chunk id is handled by the base class.
    if (chunkId != ClassId)
        return CGameStageProps::ArchiveChunk(ar, chunkId);
    // The order of these four calls is the chunk's layout. When reading, each call returns the
    // nodes read and leaves the member lists alone; when writing, the returned vectors go unused.
    const std::vector<CPlugSound*> sounds = GameArchiveNodList(ar, m_Sounds);
    const std::vector<CPlugMusic*> musics = GameArchiveNodList(ar, m_Musics);
    const std::vector<CPlugSoundMood*> moods = GameArchiveNodList(ar, m_Moods);
    const std::vector<CPlugInteractiveMusic*> interactive = GameArchiveNodList(ar, m_InteractiveMusics);
    if (ar.IsWriting())
        return 0;
    // The lists are replaced only once all four have been read.
    ReplaceLists(sounds, musics, moods, interactive);
    return 0;
}

void CGameStageAudio::ReplaceLists(const std::vector<CPlugSound*>& sounds,
                                   const std::vector<CPlugMusic*>& musics,
                                   const std::vector<CPlugSoundMood*>& moods,
                                   const std::vector<CPlugInteractiveMusic*>& interactiveMusics)
{
    GameListReplace(m_Sounds, sounds);
    GameListReplace(m_Musics, musics);
    GameListReplace(m_Moods, moods);
    GameListReplace(m_InteractiveMusics, interactiveMusics);
}
