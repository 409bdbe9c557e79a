/*
 * Holds one pose tied to a counted skeleton, and SetSkel keeps the value count equal to its bone
 * count. CopyValues and the chunk read both go through SetSkel to size the values. The chunk
 * writes the skeleton reference and then exactly one value per bone, padding with identity when
 * the array is short. On read, the pose is sized through SetSkel and the raw values are read
 * straight over the array.
 */
#include "anim/FuncSkelValues.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/base/ClassicArchive.h"
#include "system/SystemNodArchive.h"

MW_REGISTER_CLASS(CFuncSkelValues, CMwNod)

void CFuncSkelValues::SetSkel(CFuncSkel* skel)
{
    // The handle takes the new skeleton before it releases the old one.
    m_Skel = skel;
    const u32 old = m_Values.GetCount();
    const u32 count = skel ? skel->GetBoneCount() : 0;
    m_Values.SetCount(count);
    // Only the new tail is initialised: resizing from 3 values to 5 sets entries 3 and 4.
    for (u32 i = old; i < count; ++i)
    {
        m_Values[i].m_Quat.SetIdentity();
        m_Values[i].m_Trans = GmVec3{0.0f, 0.0f, 0.0f};
    }
}

void CFuncSkelValues::CopyValues(const CFuncSkelValues& other)
{
    if (&other == this)
        return;
    SetSkel(other.GetSkel());
    // Both counts are used because other's value array may not match its own skeleton's bone
    // count.
    const u32 n = m_Values.GetCount() < other.GetCount() ? m_Values.GetCount() : other.GetCount();
    for (u32 i = 0; i < n; ++i)
        m_Values[i] = other.m_Values[i];
}

void CFuncSkelValues::Transform(const GmIso4& m)
{
    for (u32 i = 0; i < m_Values.GetCount(); ++i)
    {
        GmVec3 p;
        // Each translation is transformed as a point by m.
        p.SetTransformed(m_Values[i].m_Trans, m);
        m_Values[i].m_Trans = p;
    }
}

u32 CFuncSkelValues::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CMwNod::ArchiveChunk(ar, chunkId);
    CMwNod* nod = m_Skel.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CFuncSkel::ClassId);
    if (ar.IsWriting())
    {
        if (m_Skel)
        {
            // Exactly the bone count of values, whatever the array holds.
            const u32 n = m_Skel->GetBoneCount();
            for (u32 i = 0; i < n; ++i)
            {
                TransQuat value;
                if (i < m_Values.GetCount())
                    value = m_Values[i];
                else
                {
                    value.m_Quat.SetIdentity();
                    value.m_Trans = GmVec3{0.0f, 0.0f, 0.0f};
                }
                ar.WriteData(&value, sizeof(TransQuat));
            }
        }
        return 0;
    }
    CFuncSkel* skel = static_cast<CFuncSkel*>(nod);
    // The bone count is checked against the remaining bytes at sizeof(TransQuat) each, before
    // SetSkel sizes the array.
    if (skel)
        FuncCheckCount(ar, skel->GetBoneCount(), sizeof(TransQuat), "Skeleton pose");
    SetSkel(skel);
    // Without a skeleton the values are empty and nothing more is read, matching the write side.
    if (skel && m_Values.GetCount() != 0)
        ar.ReadData(m_Values.GetData(), m_Values.GetCount() * static_cast<u32>(sizeof(TransQuat)));
    return 0;
}
