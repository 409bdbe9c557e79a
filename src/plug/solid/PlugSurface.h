// CPlugSurface: the base of the collision surfaces that tree nodes present to
// collision (analytic shapes, triangle meshes, point sets). Each surface
// answers a surface type number; a pair of types is dispatched either to the
// shape-pair collision of the geometry (both types at most 8) or to the
// process-wide 13 x 13 surface-pair table. A 16-entry material table gives
// each surface material a friction and a restitution factor for contact
// resolution. The tables are set up once at start-up by InitPairTables.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmBox.h"
#include "geometry/GmContact.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "plug/base/Plug.h"

struct GmSurf;
class CPlugSurface;

// The surfaces of a pair and where they are, the surface of the smaller type
// first.
struct SPlugSurfacePair
{
    const CPlugSurface* m_Surface1;
    const GmIso4* m_Location1;
    const CPlugSurface* m_Surface2;
    const GmIso4* m_Location2;
};

// A surface-pair routine: true exactly when it appended contacts.
using PlugSurfacePairFunc = bool (*)(const SPlugSurfacePair& pair, GmContactList& list);

// One surface material.
struct SPlugSurfaceMaterial
{
    f32 m_Friction;
    f32 m_Restitution;
};

class CPlugSurface : public CPlug
{
    MW_DECLARE_CLASS(CPlugSurface, 0x0900C000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlug, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_IsWeight = ClassId,
    };
    // Surface type numbers besides the shape types 0..8 of the geometry.
    enum : u32
    {
        SurfType_ShapeLast = 8,
        SurfType_Base = 9,
        SurfType_Particles = 12,
        SurfTypeCount = 13,
    };
    static constexpr u32 MaterialCount = 16;

    CPlugSurface();
    ~CPlugSurface() override;

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Overridable operations of the surfaces ----
    virtual u32 GetSurfType() const;
    virtual void UpdateBBox();
    // One mass sample, at the node's origin, when the surface weighs.
    virtual u32 GetSampleCount() const;
    virtual void GetSample(u32 index, GmVec3& out) const;
    virtual f32 GetVolume() const;
    virtual void Transform(const GmIso4& iso);
    // True when both surfaces are triangle-mesh surfaces.
    virtual bool IsCrystalPair(const CPlugSurface* other) const;
    // The shape record of the analytic and mesh surfaces; null here.
    virtual const GmSurf* GetGeom() const;
    virtual void SetMaterial(u8 id, u8 flags);

    bool IsWeight() const { return m_IsWeight != 0; }
    void SetIsWeight(bool weight) { m_IsWeight = weight ? 1u : 0u; }
    const GmBox& GetBBox() const { return m_BBox; }
    void SetBBox(const GmBox& box) { m_BBox = box; }
    MwId GetId() const { return m_Id; }
    void SetId(MwId id) { m_Id = id; }

    // ---- The process-wide tables ----
    // Sets up the shape-pair table of the geometry, every surface pair to the
    // no-contact routine, and the 16 materials. Called once at start-up,
    // after the engines are registered.
    static void InitPairTables();
    // The routine of the types (any order); types above 12 give the
    // no-contact routine.
    static PlugSurfacePairFunc GetPairFunc(u32 typeA, u32 typeB);
    // Appends nothing; false.
    static bool CollideNone(const SPlugSurfacePair& pair, GmContactList& list);
    // Collides two placed surfaces, contacts oriented for (a, b): shapes go
    // to the geometry's shape-pair collision, other pairs to the surface-pair
    // table with the smaller type first (contacts flipped back when a was of
    // the larger type). True when contacts were added.
    static bool Collide(const CPlugSurface& a, const GmIso4& locA, const CPlugSurface& b, const GmIso4& locB,
                        GmContactList& list);
    // The entry of the low byte of a shape's material word; an index of 16 or
    // more (or a table not yet set up) reads entry 0.
    static const SPlugSurfaceMaterial& GetMaterial(u32 materialWord);
    static u32 GetMaterialCount();
    // Restitution of a contact between two materials: the product when both
    // are above 0, else the one that is not, or the sum when neither is.
    static f32 CombineRestitution(const SPlugSurfaceMaterial& a, const SPlugSurfaceMaterial& b);
    // Friction of a contact: the product.
    static f32 CombineFriction(const SPlugSurfaceMaterial& a, const SPlugSurfaceMaterial& b);

protected:
    GmBox m_BBox;
    MwId m_Id;
    u32 m_IsWeight;
};
