/*
 * Holds one ground material's motorbike handling values and its three sound references, and turns
 * those references into playable instances on demand. Grip, bump and slowing are plain fields in
 * the member table. The three sound members have no field: their ids go through SoundSlot to
 * VirtualGet and VirtualSet. Each path that stores a sound, whether a setter, a member write or a
 * chunk read, goes through StoreSound, which checks the node's class. AcquireSounds replaces the
 * instances, and ReleaseSounds (also called by the destructor) clears them.
 */
#include "scene/toys/SceneMotorbikeEnvMaterial.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberSteps.h"

#include <utility>

MW_REGISTER_CLASS(CSceneMotorbikeEnvMaterial, CMwNod)

struct CSceneMotorbikeEnvMaterial::SMwMembers
{
    using C = CSceneMotorbikeEnvMaterial;
    static constexpr u32 Plain = MwAccess_Read | MwAccess_Write;
    // No field: these members are answered and stored only through VirtualGet and VirtualSet.
    static constexpr u32 Sound = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfo Grip =
        MwMemberValue(EMwType_Real, Member_Grip, "Grip", MW_FIELD(C, m_Grip), "Grip", Plain);
    static inline CMwMemberInfo Bump =
        MwMemberValue(EMwType_Real, Member_Bump, "Bump", MW_FIELD(C, m_Bump), "Bump", Plain);
    static inline CMwMemberInfo Slowing = MwMemberValue(EMwType_Real, Member_Slowing, "Slowing",
                                                        MW_FIELD(C, m_LinearSlowing), "Slowing", Plain);
    static inline CMwMemberInfoClass SoundGround =
        MwMemberClass(Member_SoundGround, "SoundGround", MW_NO_FIELD, "SoundGround", Sound,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundSkidding =
        MwMemberClass(Member_SoundSkidding, "SoundSkidding", MW_NO_FIELD, "SoundSkidding", Sound,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundChafing =
        MwMemberClass(Member_SoundChafing, "SoundChafing", MW_NO_FIELD, "SoundChafing", Sound,
                      MwToolFlags_Default, &CPlugSound::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Grip,        &Bump,          &Slowing,
                                                  &SoundGround, &SoundSkidding, &SoundChafing};
};
MW_REGISTER_MEMBERS(CSceneMotorbikeEnvMaterial, CSceneMotorbikeEnvMaterial::SMwMembers::Table)

CSceneMotorbikeEnvMaterial::CSceneMotorbikeEnvMaterial() = default;

CSceneMotorbikeEnvMaterial::~CSceneMotorbikeEnvMaterial()
{
    ReleaseSounds();
}

bool CSceneMotorbikeEnvMaterial::StoreSound(CMwNodRef<CPlugSound>& slot, CMwNod* sound)
{
    // Null passes the class check and clears the slot. A node of another class returns false and
    // leaves the slot as it was.
    if (sound && !sound->IsKindOf(CPlugSound::ClassId))
        return false;
    slot = static_cast<CPlugSound*>(sound);
    return true;
}

bool CSceneMotorbikeEnvMaterial::SetSoundGround(CMwNod* sound)
{
    return StoreSound(m_DataSoundGround, sound);
}

bool CSceneMotorbikeEnvMaterial::SetSoundSkidding(CMwNod* sound)
{
    return StoreSound(m_DataSoundSkidding, sound);
}

bool CSceneMotorbikeEnvMaterial::SetSoundChafing(CMwNod* sound)
{
    return StoreSound(m_DataSoundChafing, sound);
}

CMwNodRef<CPlugSound>* CSceneMotorbikeEnvMaterial::SoundSlot(u32 memberId)
{
    switch (memberId)
    {
    case Member_SoundGround:
        return &m_DataSoundGround;
    case Member_SoundSkidding:
        return &m_DataSoundSkidding;
    case Member_SoundChafing:
        return &m_DataSoundChafing;
    default:
        return nullptr;
    }
}

void CSceneMotorbikeEnvMaterial::AcquireSounds()
{
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    // Without a port the instances already held stay as they are.
    if (!port)
        return;
    // Old instances go first, so repeated calls replace them and never add to them.
    ReleaseSounds();
    // The two arrays are parallel: entry k of one pairs with entry k of the other.
    const CMwNodRef<CPlugSound>* sounds[3] = {&m_DataSoundGround, &m_DataSoundSkidding, &m_DataSoundChafing};
    CMwNodRef<CPlugSound>* instances[3] = {&m_GroundInstance, &m_SkiddingInstance, &m_ChafingInstance};
    for (u32 k = 0; k < 3; ++k)
    {
        CPlugSound* instance = nullptr;
        // An instance is kept only when the data sound is set, the port's acquire succeeds and it
        // returns a non-null instance. For example, with only the skidding sound set, the ground
        // and chafing instances end up null.
        if (*sounds[k] && port->AcquireSoundInstance(sounds[k]->Get(), instance) && instance)
            instance->SetType3d(InstanceType3d);
        else
            instance = nullptr;
        *instances[k] = instance;
    }
}

void CSceneMotorbikeEnvMaterial::ReleaseSounds()
{
    for (CMwNodRef<CPlugSound>* instance : {&m_GroundInstance, &m_SkiddingInstance, &m_ChafingInstance})
        instance->Reset();
}

u32 CSceneMotorbikeEnvMaterial::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (CMwNodRef<CPlugSound>* slot = SoundSlot(MwCurrentMemberId(path)))
        return MwAnswerNod(path, out, slot->Get());
    return CMwNod::VirtualGet(path, out);
}

u32 CSceneMotorbikeEnvMaterial::VirtualSet(CMwMemberPath* path, const void* value)
{
    CMwNodRef<CPlugSound>* slot = SoundSlot(MwCurrentMemberId(path));
    if (!slot)
        return CMwNod::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    // When MwForwardPastNod takes the path on to the stored sound, that sound's ParamSet gives the
    // result. Otherwise the value replaces the sound.
    if (MwForwardPastNod(path, slot->Get(), result, [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
        return result;
    // A value of another class answers NullOrRange and leaves the slot unchanged.
    return StoreSound(*slot, static_cast<CMwNod*>(const_cast<void*>(value))) ? MwParam_Ok
                                                                             : MwParam_NullOrRange;
}

u32 CSceneMotorbikeEnvMaterial::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ClassId:
        // The oldest chunk has no slowing, so m_LinearSlowing keeps its value.
        ar.ArchiveReal(&m_Grip);
        ar.ArchiveReal(&m_Bump);
        return 0;
    case ClassId + 1:
    {
        ar.ArchiveReal(&m_Grip);
        ar.ArchiveReal(&m_Bump);
        ar.ArchiveReal(&m_LinearSlowing);
        CMwNod* dropped = nullptr;
        ar.ArchiveNodRef(dropped);
        // The read node is wrapped so it is let go at the end of the case rather than kept.
        const CMwNodRef<CMwNod> released(dropped); // not kept
        return 0;
    }
    case ClassId + 2:
    {
        ar.ArchiveReal(&m_Grip);
        ar.ArchiveReal(&m_Bump);
        ar.ArchiveReal(&m_LinearSlowing);
        // Two identifiers are read only to move past them.
        for (int k = 0; k < 2; ++k)
        {
            MwId dropped;
            dropped.Archive(ar);
        }
        return 0;
    }
    case ClassId + 3:
    {
        ar.ArchiveReal(&m_Grip);
        ar.ArchiveReal(&m_Bump);
        ar.ArchiveReal(&m_LinearSlowing);
        if (ar.IsWriting())
        {
            // The writer always stores exactly three references, in the order ground, skidding,
            // chafing.
            u32 count = 3;
            ar.WriteNat32(&count);
            for (CMwNodRef<CPlugSound>* slot :
                 {&m_DataSoundGround, &m_DataSoundSkidding, &m_DataSoundChafing})
            {
                CMwNod* nod = slot->Get();
                ar.ArchiveNodRef(nod);
            }
            return 0;
        }
        u32 count = 0;
        ar.ReadNat32(&count);
        // Each reference takes at least 4 bytes (a text line at least 2).
        const CClassicBuffer* stream = ar.GetBuffer();
        // The product is taken in u64 so a huge count cannot wrap. For example, a binary count of
        // 1000 needs 4000 bytes; with 3000 left, the read throws before any reference is read. A
        // missing buffer also throws.
        if (!stream || static_cast<u64>(count) * (ar.IsText() ? 2u : 4u) > stream->GetRemaining())
        {
            CFastString text;
            text.Format("MotorbikeEnvMaterial: %u sounds beyond the bytes that remain", count);
            throw CClassicBufferException(0, text);
        }
        CMwNodRef<CPlugSound>* slots[3] = {&m_DataSoundGround, &m_DataSoundSkidding, &m_DataSoundChafing};
        for (u32 k = 0; k < count; ++k)
        {
            CMwNod* nod = nullptr;
            ar.ArchiveNodRef(nod);
            // Each read reference is held only for this iteration; a slot keeps its own through
            // StoreSound. References past the third are held here only, then dropped.
            const CMwNodRef<CMwNod> held(nod);
            // A node of the wrong class clears its slot instead of keeping the sound that was
            // there.
            if (k < 3 && !StoreSound(*slots[k], nod))
                slots[k]->Reset();
        }
        // A short count clears the rest. For example, a count of 1 leaves the skidding and chafing
        // sounds empty.
        for (u32 k = count; k < 3; ++k)
            slots[k]->Reset();
        return 0;
    }
    default:
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}
