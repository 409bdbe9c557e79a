/*
 * Stores a rest pose per vertex and targets of sparse per-vertex deltas, archives them in two
 * chunks, and rebuilds a 3-D visual's vertices from them. A weight written through the member
 * table goes to VirtualSet, then SetBlendVal, then Apply on the held visual, which checks the
 * counts and hands over to Blend; ApplyWeightsThereAre reaches Blend with looser checks. Inverse
 * and the two transforms rewrite only the stored pose and deltas, so the visual changes at the
 * next Apply. Reading the main chunk sets every weight to zero.
 */
#include "plug/visual/PlugBlendShapes.h"

#include "foundation/base/ClassicArchive.h"
#include "plug/shader/PlugReflect.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualMath.h"

#include <algorithm>
#include <cmath>

MW_REGISTER_CLASS(CPlugBlendShapes, CPlug)

namespace
{
// A weight below this in magnitude skips its target entirely, so its deltas neither move positions
// nor touch the normal counters.
constexpr f32 WeightEpsilon = 0.00001f;
constexpr u32 FieldAccess = MwAccess_Read | MwAccess_Write;

// Seven 4-byte values per record, matching the 28 Bytes given to PlugCheckCount; the working
// counter is archived with the rest.
void ArchiveRest(CClassicArchive& ar, CPlugBlendShapeRest& r)
{
    ar.ArchiveReal(&r.m_Position.x, 3);
    ar.ArchiveReal(&r.m_Normal.x, 3);
    ar.ArchiveNat32(&r.m_Counter);
}

void ArchiveDelta(CClassicArchive& ar, CPlugBlendShapeDelta& d)
{
    ar.ArchiveNat32(&d.m_Vertex);
    ar.ArchiveReal(&d.m_Position.x, 3);
    ar.ArchiveReal(&d.m_Normal.x, 3);
}

// The count comes first, then each record; on read the count goes to PlugCheckCount with the
// record size before the array is sized to it.
template <class T>
void ArchiveRecords(CClassicArchive& ar, CExactArray<T>& records, void (*each)(CClassicArchive&, T&))
{
    u32 count = records.GetCount();
    ar.ArchiveNat32(&count);
    if (!ar.IsWriting())
    {
        PlugCheckCount(ar, count, T::Bytes);
        records.SetCount(count);
    }
    for (T& r : records)
        each(ar, r);
}
} // namespace

struct CPlugBlendShapes::SMwMembers
{
    // MwAccess_VirtualSet sends writes of this member through VirtualSet, which is how writing one
    // weight applies the blend.
    static inline CMwMemberInfoContainer BlendVals =
        MwMemberContainer(MwContainerCode(EMwType_Real, EMwForm_ExactArray), Member_BlendVals, "BlendVals",
                          MW_FIELD(CPlugBlendShapes, m_BlendVals), "BlendVals",
                          FieldAccess | MwAccess_VirtualSet, MwToolFlags_Default, FieldAccess, "Real");
    static inline CMwMemberInfo NormalizeNormals =
        MwMemberValue(EMwType_Bool, Member_NormalizeNormals, "NormalizeNormals",
                      MW_FIELD(CPlugBlendShapes, m_IsNormalizeNormals), "NormalizeNormals", FieldAccess);
    static inline CMwMemberInfo BlendNormals =
        MwMemberValue(EMwType_Bool, Member_BlendNormals, "BlendNormals",
                      MW_FIELD(CPlugBlendShapes, m_IsBlendNormals), "BlendNormals", FieldAccess);
    static inline CMwMemberInfo* const Table[] = {&BlendVals, &NormalizeNormals, &BlendNormals};
};
MW_REGISTER_MEMBERS(CPlugBlendShapes, CPlugBlendShapes::SMwMembers::Table)

CPlugBlendShapes::CPlugBlendShapes() = default;
CPlugBlendShapes::~CPlugBlendShapes() = default;

u32 CPlugBlendShapes::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // On read the weights are sized to the target count and zeroed, which meets Apply's rule of as
    // many weights as targets and leaves a freshly read shape at rest.
    case ClassId:
    {
        ArchiveRecords(ar, m_Rest, &ArchiveRest);
        u32 targets = m_Targets.GetCount();
        ar.ArchiveNat32(&targets);
        if (!ar.IsWriting())
        {
            // A target takes at least its name and its delta count.
            PlugCheckCount(ar, targets, 8);
            m_Targets.SetCount(targets);
        }
        for (CPlugBlendShapeTarget& target : m_Targets)
        {
            target.m_Id.Archive(ar);
            ArchiveRecords(ar, target.m_Deltas, &ArchiveDelta);
        }
        if (!ar.IsWriting())
        {
            m_BlendVals.SetCount(targets);
            for (f32& w : m_BlendVals)
                w = 0;
        }
        return 0;
    }
    case ClassId + 1:
        ar.ArchiveBool(&m_IsBlendNormals);
        ar.ArchiveBool(&m_IsNormalizeNormals);
        return 0;
    default:
        return CPlug::ArchiveChunk(ar, chunkId);
    }
}

// One weight written applies the blend at once; a write of the whole list
// does nothing.
u32 CPlugBlendShapes::VirtualSet(CMwMemberPath* path, const void* value)
{
    const CMwMemberInfo* member = path ? path->GetCurrentMember() : nullptr;
    if (!member || member->m_MemberId != Member_BlendVals)
        return CPlug::VirtualSet(path, value);
    // Pop takes the BlendVals member off the path, and an index left behind addresses one weight;
    // an index beyond the weights still answers Ok, since SetBlendVal ignores it.
    path->Pop(nullptr);
    if (!path->HasCurrent())
        return MwParam_Ok;
    u32 index = 0;
    if (path->PopIndex(&index) != MwParam_Ok || !value)
        return MwParam_NullOrRange;
    SetBlendVal(index, *static_cast<const f32*>(value));
    return MwParam_Ok;
}

void CPlugBlendShapes::SetBlendVal(u32 index, f32 weight)
{
    if (index >= m_BlendVals.GetCount())
        return;
    m_BlendVals[index] = weight;
    Apply(m_Visual);
}

void CPlugBlendShapes::Apply(CPlugVisual3D* visual)
{
    // Blend writes vertices by index up to the rest count, so the visual must have exactly as many
    // vertices as the rest pose.
    if (!visual || m_Rest.GetCount() != visual->GetVertexCount() ||
        m_BlendVals.GetCount() != m_Targets.GetCount())
        return;
    Blend(visual, m_Targets.GetCount());
}

void CPlugBlendShapes::ApplyWeightsThereAre(CPlugVisual3D* visual)
{
    if (!visual || m_Rest.GetCount() != visual->GetVertexCount())
        return;
    Blend(visual, std::min(m_BlendVals.GetCount(), m_Targets.GetCount()));
}

void CPlugBlendShapes::Blend(CPlugVisual3D* visual, u32 weights)
{
    CPlugVertex* vertices = visual->GetVertices();
    const u32 n = m_Rest.GetCount();
    for (u32 i = 0; i < n; ++i)
    {
        vertices[i].m_Position = m_Rest[i].m_Position;
        if (m_IsBlendNormals)
        {
            vertices[i].m_Normal.Set(0, 0, 0);
            m_Rest[i].m_Counter = 0;
        }
    }
    for (u32 k = 0; k < weights; ++k)
    {
        const f32 w = m_BlendVals[k];
        if (std::fabs(w) < WeightEpsilon)
            continue;
        for (const CPlugBlendShapeDelta& d : m_Targets[k].m_Deltas)
        {
            // Deltas come from files: one beyond the vertices is skipped.
            if (d.m_Vertex >= n)
                continue;
            CPlugVertex& v = vertices[d.m_Vertex];
            v.m_Position += d.m_Position * w;
            if (m_IsBlendNormals)
            {
                // Each touching delta adds a whole mix of target and rest normal: weights 0.25 and
                // 0.5 from two targets at one vertex give 0.25*Nt1 + 0.75*Nr + 0.5*Nt2 + 0.5*Nr
                // with counter 2. The counter is only tested for zero below, never divided by.
                v.m_Normal += d.m_Normal * w + m_Rest[d.m_Vertex].m_Normal * (1 - w);
                ++m_Rest[d.m_Vertex].m_Counter;
            }
        }
    }
    if (!m_IsBlendNormals)
        return;
    for (u32 i = 0; i < n; ++i)
    {
        // An untouched vertex gets its rest normal back in place of the zero sum; touched sums go
        // to PlugNormalizeIfLong only with m_IsNormalizeNormals set.
        if (!m_Rest[i].m_Counter)
            vertices[i].m_Normal = m_Rest[i].m_Normal;
        else if (m_IsNormalizeNormals)
            PlugNormalizeIfLong(vertices[i].m_Normal);
    }
}

// Flips only normals; rest positions and delta offsets stay as they are.
void CPlugBlendShapes::Inverse()
{
    for (CPlugBlendShapeRest& r : m_Rest)
        r.m_Normal = -r.m_Normal;
    for (CPlugBlendShapeTarget& t : m_Targets)
        for (CPlugBlendShapeDelta& d : t.m_Deltas)
            d.m_Normal = -d.m_Normal;
}

// Rest positions are points and take the whole placement, while delta offsets and normals are
// directions, so they are only rotated.
void CPlugBlendShapes::TransformRigid(const GmIso4& m)
{
    for (CPlugBlendShapeRest& r : m_Rest)
    {
        PlugPlacePoint(r.m_Position, m);
        r.m_Normal = PlugRotate(m.m_Rot, r.m_Normal);
    }
    for (CPlugBlendShapeTarget& t : m_Targets)
        for (CPlugBlendShapeDelta& d : t.m_Deltas)
        {
            d.m_Position = PlugRotate(m.m_Rot, d.m_Position);
            d.m_Normal = PlugRotate(m.m_Rot, d.m_Normal);
        }
}

void CPlugBlendShapes::Transform(const GmIso4& m)
{
    // Normals go through the normal matrix of the rotation part and then through
    // PlugNormalizeIfLong, unlike in TransformRigid.
    const GmMat3 normalMatrix = PlugNormalMatrix(m.m_Rot);
    const auto turnNormal = [&normalMatrix](GmVec3& n)
    {
        n = PlugRotate(normalMatrix, n);
        PlugNormalizeIfLong(n);
    };
    for (CPlugBlendShapeRest& r : m_Rest)
    {
        PlugPlacePoint(r.m_Position, m);
        turnNormal(r.m_Normal);
    }
    for (CPlugBlendShapeTarget& t : m_Targets)
        for (CPlugBlendShapeDelta& d : t.m_Deltas)
        {
            d.m_Position = PlugRotate(m.m_Rot, d.m_Position);
            turnNormal(d.m_Normal);
        }
}
