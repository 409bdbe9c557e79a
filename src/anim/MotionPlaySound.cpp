/*
 * Holds a trigger track's sound keys by count, testing every keys node against
 * FuncKeysSoundClassId, since their class is known here only by its id. Playing a key takes the
 * key's node and hands it to PlaySound, which subclasses override. Keys arrive through
 * SetKeysSound from the archive chunk, from the KeysSound member or from NewSoundKeys, which
 * builds them through the global class registry.
 */
#include "anim/MotionPlaySound.h"

#include "anim/FuncKeys.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CMotionPlaySound, CMotionPlay)

struct CMotionPlaySound::SMwMembers
{
    using C = CMotionPlaySound;
    static constexpr u32 SetByNod = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfoClass KeysSound =
        MwMemberClass(MemberKeysSound, "KeysSound", MW_FIELD(C, m_KeysSound), "KeysSound", SetByNod,
                      MwToolFlags_Default, &CFuncKeys::s_MwClassInfo);
    static inline CMwMemberInfoClass SoundToRecord =
        MwMemberClass(MemberSoundToRecord, "SoundToRecord", MW_FIELD(C, m_SoundToRecord), "Sound to record",
                      SetByNod, MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&KeysSound, &SoundToRecord};
};
MW_REGISTER_MEMBERS(CMotionPlaySound, CMotionPlaySound::SMwMembers::Table)

CMotionPlaySound::~CMotionPlaySound()
{
    // Drops the track's counted reference on its keys.
    MwStoreRef(m_KeysSound, nullptr);
}

CFuncKeys* CMotionPlaySound::GetKeys() const
{
    return m_KeysSound;
}

void CMotionPlaySound::PlayKey(u32 key)
{
    // A track without keys, or a key without a node, plays nothing.
    if (CMwNod* sound = m_KeysSound ? m_KeysSound->GetKeyNod(key) : nullptr)
        PlaySound(sound);
}

void CMotionPlaySound::PlaySound(CMwNod*) {}

void CMotionPlaySound::SetKeysSound(CFuncKeys* keys)
{
    // A node of the wrong class is refused before anything changes, so the old keys and the
    // installation stay.
    if (keys && !keys->IsKindOf(FuncKeysSoundClassId))
        return;
    if (!keys)
        UninstallAll();
    MwStoreRef(m_KeysSound, keys);
}

CFuncKeys* CMotionPlaySound::NewSoundKeys()
{
    // The class is looked up by id at run time; no record, or a record without a factory, gives
    // null.
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(FuncKeysSoundClassId);
    CMwNod* nod = info && info->GetFactory() ? info->GetFactory()() : nullptr;
    if (nod && !nod->IsKindOf(FuncKeysSoundClassId))
    {
        // A wrong-class node from the factory is held by a temporary reference that lets it go on
        // return.
        CMwNodRef<CMwNod> dropped = nod;
        return nullptr;
    }
    return static_cast<CFuncKeys*>(nod);
}

u32 CMotionPlaySound::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkKeys)
        return CMotionPlay::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_KeysSound;
    // Only a reference of the sound keys' class is read or written; a read result still goes
    // through SetKeysSound's own check.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, FuncKeysSoundClassId);
    if (!ar.IsWriting())
        SetKeysSound(static_cast<CFuncKeys*>(nod));
    return 0;
}

u32 CMotionPlaySound::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    const u32 id = member ? member->m_MemberId : 0;
    // KeysSound and SoundToRecord are handled here; a null path or any other member goes to the
    // trigger track.
    if (id != MemberKeysSound && id != MemberSoundToRecord)
        return CMotionPlay::VirtualSet(path, value);
    path->Pop(nullptr);
    if (id == MemberSoundToRecord)
        return MwParam_Ok;
    if (path->HasCurrent())
        return m_KeysSound ? m_KeysSound->ParamSet(path, value) : u32{MwParam_NullOrRange};
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // Null clears the keys and uninstalls the track; a node of another class is refused and
    // nothing changes.
    if (nod && !nod->IsKindOf(FuncKeysSoundClassId))
        return MwParam_NullOrRange;
    SetKeysSound(static_cast<CFuncKeys*>(nod));
    return MwParam_Ok;
}
