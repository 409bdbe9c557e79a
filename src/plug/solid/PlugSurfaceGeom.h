// CPlugSurfaceGeom: a collision surface holding one analytic shape (sphere,
// ellipsoid, polygon or box), with its type, radius, radii and material as
// reflected members. A surface without a shape answers the base surface type
// and no shape record, so it collides with nothing.
#pragma once

#include "geometry/GmSurf.h"
#include "plug/solid/PlugSurface.h"

#include <memory>

class CPlugSurfaceGeom : public CPlugSurface
{
    MW_DECLARE_CLASS(CPlugSurfaceGeom, 0x0900F000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CPlugSurface, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite})

public:
    enum : u32
    {
        Member_GmSurfType = ClassId,
        Member_Radius,
        Member_Radii,
        Member_Material,
    };
    // The type written for a surface without a shape.
    static constexpr u32 NoShapeType = GmSurfType_None;

    CPlugSurfaceGeom();
    ~CPlugSurfaceGeom() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void OnLoaded() override;
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    u32 GetSurfType() const override;
    void UpdateBBox() override;
    f32 GetVolume() const override;
    // A sphere's radius is scaled by the length of the first column of the
    // rotation; the translation and the other shapes are left alone.
    void Transform(const GmIso4& iso) override;
    const GmSurf* GetGeom() const override;
    void SetMaterial(u8 id, u8 flags) override;

    // The shape record, writable; null without a shape.
    virtual GmSurf* GetSurf();
    // The shape becomes a sphere of radius 1 (the box is not updated).
    virtual void SetDefaultShape();

    // Nothing when the shape already has that type; else a new Sphere,
    // Ellipsoid, Polygon (3 corners) or Box with its defaults and a box
    // update; any other type leaves the surface without a shape.
    void SetSurfType(u32 type);
    // -1 without a shape.
    s32 GetSurfTypeMember() const;
    f32 GetRadius() const;
    void SetRadius(f32 radius);
    GmVec3 GetRadii() const;
    void SetRadii(const GmVec3& radii);
    u32 GetMaterialWord() const;
    void SetMaterialWord(u32 word);

private:
    void ArchiveShape(CClassicArchive& ar, bool withMaterial);

    std::unique_ptr<GmSurf> m_Surf;
    // What the Radii member reads back when its components are asked for.
    GmVec3 m_RadiiRead;
};
