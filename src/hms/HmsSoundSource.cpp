/*
 * Gives a sound emitter its sound through reflection and archiving. Writing the Sound member, or
 * calling SetSound, asks the sound for hard 3D and falls back to soft 3D with a log line. Member
 * paths that go deeper than Sound are forwarded to the sound itself. An archive read stores the
 * referenced sound directly, through MwStoreRef.
 */
#include "hms/HmsSoundSource.h"

#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CHmsSoundSource, CHmsPocEmitter)

struct CHmsSoundSource::SMwMembers
{
    static inline CMwMemberInfoClass Sound =
        MwMemberClass(Member_Sound, "Sound", MW_FIELD(CHmsSoundSource, m_Sound), "Sound",
                      MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet, MwToolFlags_Default,
                      &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfo* Table[] = {&Sound};
};
MW_REGISTER_MEMBERS(CHmsSoundSource, CHmsSoundSource::SMwMembers::Table)

CHmsSoundSource::CHmsSoundSource() = default;

CHmsSoundSource::~CHmsSoundSource()
{
    // Storing null through MwStoreRef gives up the counted reference held in m_Sound.
    MwStoreRef(m_Sound, nullptr);
}

void CHmsSoundSource::Update()
{
    UpdateWhenMoved();
}

void CHmsSoundSource::SetSound(CPlugSound* sound)
{
    // A null sound skips the 3D request and only clears the slot.
    if (sound && !sound->SetType3d(CPlugSound::EType3d_Hard3d))
    {
        LogLine.Clear();
        LogLine << "Sound source is set in soft mode (stereo sound).\r\n";
        LogFlush();
        sound->SetType3d(CPlugSound::EType3d_Soft3d);
    }
    MwStoreRef(m_Sound, sound);
}

u32 CHmsSoundSource::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != Member_Sound)
        return CHmsPocEmitter::VirtualSet(path, value);
    // Once the Sound member is popped, a cursor at or above zero means the path goes on inside the
    // sound, so the write is forwarded to it; with no sound the write fails.
    path->Pop(nullptr);
    if (path->GetCursor() >= 0)
        return m_Sound ? m_Sound->ParamSet(path, value) : MwParam_NullOrRange;
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // A nod of any other class is refused; null is accepted and clears the sound.
    if (nod && !nod->IsKindOf(CPlugSound::ClassId))
        return MwParam_NotFound;
    SetSound(static_cast<CPlugSound*>(nod));
    return MwParam_Ok;
}

u32 CHmsSoundSource::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CHmsPocEmitter::ArchiveChunk(ar, chunkId);
    // The reference is copied to a CMwNod* local for the archive helper. On a read, the result
    // goes back through MwStoreRef so that the stored sound is counted.
    CMwNod* nod = m_Sound;
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugSound::ClassId);
    if (!ar.IsWriting())
        MwStoreRef(m_Sound, static_cast<CPlugSound*>(nod));
    return 0;
}
