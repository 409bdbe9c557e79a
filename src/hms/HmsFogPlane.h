// CHmsFogPlane: a layer of fog bounded by a plane, an element of a zone. The
// zone lists its fog planes and the renderer applies them when it draws the
// zone: the plane (unit normal and distance, the fog on the side the normal
// points away from), its density and the scaled plane density x plane, the
// colour, the two blend modes (indices into the renderer's blend table) and
// the range factor the renderer uses for the fog's texture coordinates.
#pragma once

#include "geometry/GmPlane.h"
#include "geometry/GmVec3.h"
#include "hms/HmsZoneElem.h"

class CHmsFogPlane : public CHmsZoneElem
{
    MW_DECLARE_CLASS(CHmsFogPlane, 0x06017000)
    MW_CHUNK_LIST(CHmsZoneElem, {ClassId, MwChunk_Read}, {ClassId + 0x1, MwChunk_Read},
                  {ClassId + 0x2, MwChunk_ReadWrite})

public:
    CHmsFogPlane();
    ~CHmsFogPlane() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // The plane through the point with the normal; a negative density
    // reverses the normal (the fog lies on the other side). The density kept
    // is |density|.
    void SetPlane(const GmVec3& point, const GmVec3& normal, f32 density);

    const GmPlane& GetPlane() const { return m_Plane; }
    f32 GetDensity() const { return m_Density; }
    // density x plane: normal x, y, z and distance.
    const f32* GetScaledPlane() const { return m_ScaledPlane; }

    u32 m_SrcBlend = 4;
    u32 m_DstBlend = 5;
    GmVec3 m_Color{1.0f, 1.0f, 1.0f};
    f32 m_RangeFactor = 0.0f;

private:
    void UpdateScaledPlane();

    GmPlane m_Plane{{0.0f, 1.0f, 0.0f}, 0.0f};
    f32 m_Density = 1.0f;
    f32 m_ScaledPlane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
};
