/*
 * Implements the ambience sound: it registers the reflected members, turns play, queue and stop
 * requests into listener notices, and keeps the mood and event lists of copied sounds. The member
 * interface handles the request members itself, hands the two list members to the shared
 * node-array helpers, and forwards deeper paths under NativeSoundMood to the playing object. Add
 * and remove calls made through the interface go through AddMoodSound, AddEventSound and the
 * RemoveAt methods, so they follow the same copy rules as direct calls. Archiving writes both
 * lists and the id in the mood's own chunks and reads the CPlugAudio chunk without writing it.
 */
#include "audio/PlugSoundMood.h"

#include "audio/AudioNodArray.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

#include <vector>

MW_REGISTER_CLASS(CPlugSoundMood, CPlugAudio)

namespace
{
// The request members: their reads, sets, adds and removes all come here.
constexpr u32 RequestAccess = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet |
                              MwAccess_VirtualAdd | MwAccess_VirtualSub;
// Access for the two sound lists: they read straight from their fields and can be added to or
// removed from directly, and set, add and remove also come through the virtual calls below.
constexpr u32 List = MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet | MwAccess_VirtualAdd |
                     MwAccess_VirtualSub;
// Access for the playing object: it can be read, and a set, add or remove that goes past it is
// forwarded to that object.
constexpr u32 Native = MwAccess_Read | MwAccess_VirtualSet | MwAccess_VirtualAdd | MwAccess_VirtualSub;
} // namespace

struct CPlugSoundMood::SMwMembers
{
    using C = CPlugSoundMood;
    // The three request members have no field, so every read and set of them goes through
    // VirtualGet and VirtualSet.
    static inline CMwMemberInfoClass PlayMood =
        MwMemberClass(Member_PlayMood, "PlayMood", MW_NO_FIELD, "Play Mood", RequestAccess,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass QueueMood =
        MwMemberClass(Member_QueueMood, "QueueMood", MW_NO_FIELD, "Queue Mood", RequestAccess,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass PlayEvent =
        MwMemberClass(Member_PlayEvent, "PlayEvent", MW_NO_FIELD, "Play Event", RequestAccess,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoContainer MoodSounds =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_MoodSounds, "MoodSounds",
                          MW_FIELD(C, m_MoodSounds), "Mood Sounds", List, MwToolFlags_Default, MwAccess_Read,
                          "Sound", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoContainer EventSounds =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_ExactArray), Member_EventSounds,
                          "EventSounds", MW_FIELD(C, m_EventSounds), "Event Sounds", List,
                          MwToolFlags_Default, MwAccess_Read, "Sound", &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass NativeSoundMood =
        MwMemberClass(Member_NativeSoundMood, "NativeSoundMood", MW_FIELD(C, m_NativeSoundMood),
                      "Native Sound Mood", Native, MwToolFlags_Default, &CMwNod::s_MwClassInfo);

    static inline CMwMemberInfo* const Table[] = {&PlayMood,   &QueueMood,   &PlayEvent,
                                                  &MoodSounds, &EventSounds, &NativeSoundMood};
};
MW_REGISTER_MEMBERS(CPlugSoundMood, CPlugSoundMood::SMwMembers::Table)

CPlugSoundMood::~CPlugSoundMood()
{
    AudioNodArrayReleaseAll(m_MoodSounds);
    AudioNodArrayReleaseAll(m_EventSounds);
}

void CPlugSoundMood::OnLoaded()
{
    // The base class finishes its own loading before the hook is asked for a playing object.
    CPlugAudio::OnLoaded();
    CallAudioObjectHook();
}

// ---------------------------------------------------------------------------
// Requests

void CPlugSoundMood::Request(u32 code, CPlugSound* sound)
{
    // The payload is the address of this local variable, so a listener can read the sound only
    // while NotifyListeners is running.
    CPlugSound* concerned = sound;
    NotifyListeners(code, &concerned);
}

void CPlugSoundMood::PlayMood(CPlugSound* sound)
{
    Request(Change_PlayMood, sound);
}

void CPlugSoundMood::QueueMood(CPlugSound* sound)
{
    Request(Change_QueueMood, sound);
}

void CPlugSoundMood::StopMood()
{
    NotifyListeners(Change_StopMood, nullptr);
}

void CPlugSoundMood::PlayEvent(CPlugSound* sound)
{
    Request(Change_PlayEvent, sound);
}

void CPlugSoundMood::StopEvent(CPlugSound* sound)
{
    Request(Change_StopEvent, sound);
}

// ---------------------------------------------------------------------------
// The lists

void CPlugSoundMood::AddCopy(CExactArray<CPlugSound*>& list, CPlugSound* sound, bool looping)
{
    // A null sound, or one without a sample file, adds nothing.
    if (!sound || !sound->GetSampleFile())
        return;
    // Duplicates are found by sample file rather than by node. If the list already holds a sound
    // with file F, any other sound with file F is turned away.
    for (const CPlugSound* listed : list)
        if (listed->GetSampleFile() == sound->GetSampleFile())
            return;
    // The given sound is not held: one with no reference yet stays as it was.
    CMwNod* copy = sound;
    // DuplicateNod replaces copy with the duplicate. It counts as a failure when the call fails,
    // gives back null or gives back the same node, and each of these is logged.
    if (!DuplicateNod(copy, false) || !copy || copy == sound)
    {
        LogLine.Clear();
        LogLine << "PlugSoundMood: the sound could not be copied\r\n";
        LogFlush();
        return;
    }
    // held keeps a reference to the copy until this call returns, so a copy of the wrong class is
    // let go by the early return below.
    CMwNodRef<CMwNod> held(copy);
    if (!copy->IsKindOf(CPlugSound::ClassId))
        return;
    auto* made = static_cast<CPlugSound*>(copy);
    // SetType3d refuses only Hard3d for a non-mono sample, so Standard2d is always accepted here.
    made->SetIsLooping(looping);
    made->SetType3d(CPlugSound::EType3d_Standard2d);
    AudioNodArrayAppend(list, made);
}

void CPlugSoundMood::AddMoodSound(CPlugSound* sound)
{
    AddCopy(m_MoodSounds, sound, true);
}

void CPlugSoundMood::AddEventSound(CPlugSound* sound)
{
    AddCopy(m_EventSounds, sound, false);
}

void CPlugSoundMood::RemoveMoodSoundAt(u32 index)
{
    AudioNodArrayRemoveAt(m_MoodSounds, index);
}

void CPlugSoundMood::RemoveEventSoundAt(u32 index)
{
    AudioNodArrayRemoveAt(m_EventSounds, index);
}

namespace
{
CPlugSound* FindById(const CExactArray<CPlugSound*>& list, const MwId& id)
{
    // A linear search that returns the first match. A sound without an id pointer never matches.
    for (CPlugSound* sound : list)
        if (const MwId* own = sound->GetMwIdPtr(); own && *own == id)
            return sound;
    return nullptr;
}
} // namespace

CPlugSound* CPlugSoundMood::FindMoodSound(const MwId& id) const
{
    return FindById(m_MoodSounds, id);
}

CPlugSound* CPlugSoundMood::FindEventSound(const MwId& id) const
{
    return FindById(m_EventSounds, id);
}

// ---------------------------------------------------------------------------
// Member interface

u32 CPlugSoundMood::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // The request members have consecutive ids from PlayMood to PlayEvent, so this range test
    // picks out exactly those three. Every other member is handled by the base class.
    if (!member || member->m_MemberId < Member_PlayMood || member->m_MemberId > Member_PlayEvent)
        return CPlugAudio::VirtualGet(path, out);
    // A request holds no sound: it reads as none.
    path->Pop(nullptr);
    // A path that goes on past a request reads as out of range, because there is nothing under it.
    if (path->HasCurrent())
        return MwParam_NullOrRange;
    if (out)
        out->m_Value = nullptr;
    return MwParam_Ok;
}

u32 CPlugSoundMood::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CPlugAudio::VirtualSet(path, value);
    switch (member->m_MemberId)
    {
    case Member_PlayMood:
    case Member_QueueMood:
    case Member_PlayEvent:
    {
        path->Pop(nullptr);
        // In a set, a path that goes on past a request is not found. The read above reports the
        // same case as NullOrRange instead.
        if (path->HasCurrent())
            return MwParam_NotFound; // a request holds no sound to go on into
        // The value is read as a node pointer. A node that is not a CPlugSound is refused and no
        // request is sent.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        if (!nod)
            return MwParam_Ok; // none asks for nothing
        if (!nod->IsKindOf(CPlugSound::ClassId))
            return MwParam_NullOrRange;
        auto* sound = static_cast<CPlugSound*>(nod);
        // The member id decides which request goes out, and each request becomes one listener
        // notice.
        if (member->m_MemberId == Member_PlayMood)
            PlayMood(sound);
        else if (member->m_MemberId == Member_QueueMood)
            QueueMood(sound);
        else
            PlayEvent(sound);
        return MwParam_Ok;
    }
    case Member_MoodSounds:
        path->Pop(nullptr);
        // The list member is popped first, so the helper sees only what comes after it, such as an
        // index.
        return AudioNodArrayMemberSet(path, value, m_MoodSounds);
    case Member_EventSounds:
        path->Pop(nullptr);
        return AudioNodArrayMemberSet(path, value, m_EventSounds);
    case Member_NativeSoundMood:
        path->Pop(nullptr);
        // The member itself cannot be set; only paths that go deeper are forwarded, and only while
        // a playing object is stored.
        if (!path->HasCurrent() || !m_NativeSoundMood)
            return MwParam_NotFound; // the playing object sets itself
        return m_NativeSoundMood->ParamSet(path, value);
    default:
        return CPlugAudio::VirtualSet(path, value);
    }
}

u32 CPlugSoundMood::VirtualAdd(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CPlugAudio::VirtualAdd(path, value);
    switch (member->m_MemberId)
    {
    // Requests cannot be added to.
    case Member_PlayMood:
    case Member_QueueMood:
    case Member_PlayEvent:
        path->Pop(nullptr);
        return MwParam_NotFound;
    case Member_MoodSounds:
        path->Pop(nullptr);
        // Every sound added through the interface goes through AddMoodSound, so it is copied, set
        // to loop and checked for a repeated sample file.
        return AudioNodArrayMemberAdd(path, value, m_MoodSounds,
                                      [this](CPlugSound* sound) { AddMoodSound(sound); });
    case Member_EventSounds:
        path->Pop(nullptr);
        // Event additions go through AddEventSound, so they are copied without looping.
        return AudioNodArrayMemberAdd(path, value, m_EventSounds,
                                      [this](CPlugSound* sound) { AddEventSound(sound); });
    case Member_NativeSoundMood:
        path->Pop(nullptr);
        if (!path->HasCurrent() || !m_NativeSoundMood)
            return MwParam_NotFound;
        return m_NativeSoundMood->ParamAdd(path, value);
    default:
        return CPlugAudio::VirtualAdd(path, value);
    }
}

u32 CPlugSoundMood::VirtualSub(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member)
        return CPlugAudio::VirtualSub(path, value);
    switch (member->m_MemberId)
    {
    // Requests cannot be removed from.
    case Member_PlayMood:
    case Member_QueueMood:
    case Member_PlayEvent:
        path->Pop(nullptr);
        return MwParam_NotFound;
    case Member_MoodSounds:
        path->Pop(nullptr);
        // Removal is by index and goes through RemoveMoodSoundAt, which releases the removed
        // sound's reference.
        return AudioNodArrayMemberSub(path, value, m_MoodSounds,
                                      [this](u32 index) { RemoveMoodSoundAt(index); });
    case Member_EventSounds:
        path->Pop(nullptr);
        return AudioNodArrayMemberSub(path, value, m_EventSounds,
                                      [this](u32 index) { RemoveEventSoundAt(index); });
    case Member_NativeSoundMood:
        path->Pop(nullptr);
        if (!path->HasCurrent() || !m_NativeSoundMood)
            return MwParam_NotFound;
        return m_NativeSoundMood->ParamSub(path, value);
    default:
        return CPlugAudio::VirtualSub(path, value);
    }
}

// ---------------------------------------------------------------------------
// Archive

u32 CPlugSoundMood::GetChunkCount() const
{
    // The mood adds two chunks of its own after the ones CPlug lists.
    return CPlug::GetChunkCount() + 2;
}

u32 CPlugSoundMood::GetChunkId(u32 index) const
{
    const u32 inherited = CPlug::GetChunkCount();
    if (index < inherited)
        return CPlug::GetChunkId(index);
    index -= inherited;
    // With N inherited chunks, index N gives Chunk_Sounds, N+1 gives Chunk_Id and N+2 or more
    // gives MwChunk_End. The CPlugAudio chunk is not in this list, so it is never written.
    return index < 2 ? Chunk_Sounds + index : static_cast<u32>(MwChunk_End);
}

u32 CPlugSoundMood::GetChunkFlags(u32 chunkId) const
{
    if (chunkId == Chunk_Sounds || chunkId == Chunk_Id)
        return MwChunk_ReadWrite;
    // The CPlugAudio chunk is accepted when reading a file that contains it.
    if (chunkId == CPlugAudio::ClassId)
        return MwChunk_Read;
    return CPlug::GetChunkFlags(chunkId);
}

namespace
{
// A sound read with a mood: marked as the mood's, 2D, looping when it is a
// mood sound.
void TakeReadSound(CPlugSound& sound, bool looping)
{
    // Every sound read with a mood is flagged as the mood's and forced to 2D, and only mood sounds
    // loop.
    sound.SetIsMood(true);
    sound.SetType3d(CPlugSound::EType3d_Standard2d);
    sound.SetIsLooping(looping);
}
} // namespace

u32 CPlugSoundMood::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case Chunk_Sounds:
    {
        if (ar.IsWriting())
        {
            // Mood sounds are written before event sounds, which is the order the read below
            // expects.
            AudioNodArrayWrite(ar, m_MoodSounds);
            AudioNodArrayWrite(ar, m_EventSounds);
            return 0;
        }
        // Both lists are read before either is stored.
        std::vector<CMwNodRef<CPlugSound>> moodSounds;
        std::vector<CMwNodRef<CPlugSound>> eventSounds;
        AudioNodArrayRead(ar, moodSounds, "PlugSoundMood: mood sounds");
        AudioNodArrayRead(ar, eventSounds, "PlugSoundMood: event sounds");
        // Sounds that are read are adjusted here, not copied the way AddCopy would copy them, and
        // the duplicate sample-file check is not applied.
        for (CMwNodRef<CPlugSound>& sound : moodSounds)
            TakeReadSound(*sound, true);
        for (CMwNodRef<CPlugSound>& sound : eventSounds)
            TakeReadSound(*sound, false);
        // Each list is replaced by its read sounds, which takes the place of the earlier entries.
        AudioNodArrayReplace(m_MoodSounds, moodSounds);
        AudioNodArrayReplace(m_EventSounds, eventSounds);
        return 0;
    }
    case Chunk_Id:
        // The id is archived in both directions by the same call.
        m_Id.Archive(ar);
        return 0;
    default:
        // All other chunks, including CPlugAudio's, are handled by the base class.
        return CPlugAudio::ArchiveChunk(ar, chunkId);
    }
}
