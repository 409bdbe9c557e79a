// CPlugBlendShapes: morph targets of a 3-D visual. A rest pose per vertex and
// named sparse targets of per-vertex offsets, mixed by one weight per target;
// Apply rewrites the visual's positions (and normals) from the rest pose.
// The visual owns its blend shapes; m_Visual is a plain back pointer.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmIso4.h"
#include "plug/base/Plug.h"

class CPlugVisual3D;

// Rest pose of one vertex; the counter is Apply's working value.
struct CPlugBlendShapeRest
{
    GmVec3 m_Position;
    GmVec3 m_Normal;
    u32 m_Counter;
    static constexpr u32 Bytes = 28;
};
static_assert(sizeof(CPlugBlendShapeRest) == CPlugBlendShapeRest::Bytes, "rest record is 28 bytes");

// Offset of one vertex in a target, with the target's absolute normal there.
struct CPlugBlendShapeDelta
{
    u32 m_Vertex;
    GmVec3 m_Position;
    GmVec3 m_Normal;
    static constexpr u32 Bytes = 28;
};
static_assert(sizeof(CPlugBlendShapeDelta) == CPlugBlendShapeDelta::Bytes, "delta record is 28 bytes");

struct CPlugBlendShapeTarget
{
    MwId m_Id;
    CExactArray<CPlugBlendShapeDelta> m_Deltas;
};

class CPlugBlendShapes : public CPlug
{
    MW_DECLARE_CLASS(CPlugBlendShapes, 0x0903E000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_BlendVals = ClassId,
        Member_NormalizeNormals,
        Member_BlendNormals,
    };

    CPlugBlendShapes();
    ~CPlugBlendShapes() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // Rebuilds the visual's positions (and normals) from the rest pose and
    // the weighted targets; nothing when the counts do not match.
    void Apply(CPlugVisual3D* visual);
    // The same with whatever weights there are: target k takes weight k
    // while there is one, a target past the last weight stays at rest and a
    // weight past the last target is unused. Nothing for a null visual or
    // one whose vertex count differs from the rest pose's.
    void ApplyWeightsThereAre(CPlugVisual3D* visual);
    void Inverse();
    void TransformRigid(const GmIso4& m);
    void Transform(const GmIso4& m);
    // Stores weight i and applies the blend to the visual at once; an index
    // beyond the weights is ignored.
    void SetBlendVal(u32 index, f32 weight);

    CPlugVisual3D* GetVisual() const { return m_Visual; }
    void SetVisual(CPlugVisual3D* visual) { m_Visual = visual; }
    CExactArray<f32>& GetBlendVals() { return m_BlendVals; }
    CExactArray<CPlugBlendShapeRest>& GetRest() { return m_Rest; }
    CExactArray<CPlugBlendShapeTarget>& GetTargets() { return m_Targets; }
    void SetNormalizeNormals(bool on) { m_IsNormalizeNormals = on; }
    void SetBlendNormals(bool on) { m_IsBlendNormals = on; }

private:
    // The blend with the first `weights` targets weighted (the others at rest).
    void Blend(CPlugVisual3D* visual, u32 weights);

    CExactArray<f32> m_BlendVals;
    CPlugVisual3D* m_Visual = nullptr;
    CExactArray<CPlugBlendShapeTarget> m_Targets;
    CExactArray<CPlugBlendShapeRest> m_Rest;
    u32 m_IsNormalizeNormals = 1;
    u32 m_IsBlendNormals = 1;
};
