/*
 * Provides the effect base's archived copied-from link and the helpers that map a run of
 * consecutive member ids onto the 32-bit words of a concrete class's parameter block. A concrete
 * class's VirtualGet or VirtualSet first calls IsBlockMember, then BlockGet or BlockSet with its
 * own block. CopyParamsFrom here only records the source effect, and the overrides copy the block
 * after calling it.
 */
#include "audio/PlugAudioFx.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "system/SystemNodArchive.h"

#include <cstring>

MW_REGISTER_ABSTRACT(CPlugAudioFx, CPlug)

struct CPlugAudioFx::SMwMembers
{
    using C = CPlugAudioFx;
    static inline CMwMemberInfo IsPersistent =
        MwMemberValue(EMwType_Bool, Member_IsPersistent, "IsPersistent", MW_FIELD(C, m_IsPersistent),
                      "Is Persistent", MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&IsPersistent};
};
MW_REGISTER_MEMBERS(CPlugAudioFx, CPlugAudioFx::SMwMembers::Table)

CPlugAudioFx::~CPlugAudioFx() = default;

CPlugAudioFx* CPlugAudioFx::CreateCopy()
{
    // Made through the class registry from this effect's class id; answers null when the registry
    // gives nothing.
    CMwNod* nod = NewNodFromClassId(GetClassId());
    if (!nod)
        return nullptr;
    CPlugAudioFx* copy = static_cast<CPlugAudioFx*>(nod);
    // A virtual call, so the concrete override copies the block as well as recording this effect
    // as the source.
    copy->CopyParamsFrom(this);
    return copy;
}

void CPlugAudioFx::CopyParamsFrom(CPlugAudioFx* other)
{
    m_CopiedFrom = other;
}

u32 CPlugAudioFx::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlug::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_CopiedFrom.Get();
    // The effect copied from is of this effect's own class: its whole block
    // is copied.
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, GetClassId());
    // Applied only on read, and a reference to this same effect is ignored; the held reference
    // keeps the node alive across CopyParamsFrom.
    if (!ar.IsWriting() && nod && nod != this)
    {
        CMwNodRef<CMwNod> held(nod);
        CopyParamsFrom(static_cast<CPlugAudioFx*>(nod));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Parameter blocks

bool CPlugAudioFx::IsBlockMember(CMwMemberPath* path, u32 firstMemberId, u32 count, u32& index)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    // Subtracting only after the lower bound holds avoids wrap-around. Example: with first
    // 0x09058000 and count 7, id 0x09058006 gives index 6, while 0x09058007 gives false.
    if (!member || member->m_MemberId < firstMemberId || member->m_MemberId - firstMemberId >= count)
        return false;
    index = member->m_MemberId - firstMemberId;
    return true;
}

u32 CPlugAudioFx::BlockGet(CMwMemberPath* path, CMwValueHolder* out, const void* block, u32 index)
{
    path->Pop(nullptr);
    // The block member must be the last element of the path; anything after it is NotFound.
    if (path->HasCurrent())
        return MwParam_NotFound;
    if (out)
        out->m_Value = static_cast<const u32*>(block) + index;
    return MwParam_Ok;
}

u32 CPlugAudioFx::BlockSet(CMwMemberPath* path, const void* value, void* block, u32 index)
{
    path->Pop(nullptr);
    if (path->HasCurrent())
        return MwParam_NotFound;
    if (!value)
        return MwParam_NullOrRange;
    // A raw 4-byte copy serves both the f32 and u32 words. The listeners are told only after the
    // word is stored.
    std::memcpy(static_cast<u32*>(block) + index, value, sizeof(u32));
    NotifyListeners(ParamsChanged, nullptr);
    return MwParam_Ok;
}
