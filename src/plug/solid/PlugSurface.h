// CPlugSurface: the base of the collision surfaces a tree node presents to
// collision. Least form: the node with its box, id and weight switch and the
// base answers of its operations, and the start-up of the surface-pair
// tables; the surface classes complete it in place.
#pragma once

#include "foundation/nod/MwId.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "plug/base/Plug.h"

struct GmSurf;

class CPlugSurface : public CPlug
{
    MW_DECLARE_CLASS(CPlugSurface, 0x0900C000)
public:
    CPlugSurface();
    ~CPlugSurface() override;

    MwId* GetMwIdPtr() override { return &m_Id; }

    // ---- The overridable operations, in their order ----
    virtual u32 GetSurfType() const;
    virtual void UpdateBBox();
    virtual u32 GetSampleCount() const;
    virtual void GetSample(u32 index, GmVec3& out) const;
    virtual f32 GetVolume() const;
    virtual void Transform(const GmIso4& m);
    virtual bool IsCrystalPair(const CPlugSurface* other) const;
    virtual GmSurf* GetGeom();
    virtual void SetMaterial(u32 material, u32 flags);

    const GmBox& GetBBox() const { return m_BBox; }
    bool IsWeight() const { return m_IsWeight != 0; }

    // Fills the shape-pair collision table and the surface-pair tables that
    // collision tests look up. Called once at start-up, after every engine
    // exists and before anything collides.
    static void InitPairTables();

protected:
    GmBox m_BBox;
    MwId m_Id;
    u32 m_IsWeight;
};
