// CHmsCorpusLight: a light as one zone sees it: the light it links and its
// location in that zone. The zone keeps it in its light buckets and owns it;
// the renderer reads the light's description through it.
#pragma once

#include "foundation/base/MwTypes.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "hms/HmsZoneElem.h"
#include "light/GxLight.h"

class CHmsLight;

class CHmsCorpusLight : public CHmsZoneElem
{
    MW_DECLARE_CLASS(CHmsCorpusLight, 0x0600F000)
    MW_CHUNK_LIST(CHmsZoneElem, {ClassId, MwChunk_Read})
public:
    CHmsCorpusLight();
    ~CHmsCorpusLight() override;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    CHmsLight* GetLight() const { return m_Light; }
    void SetLight(CHmsLight* light) { m_Light = light; }
    void SetLocation(const GmIso4& location) { SetOwnLocation(location); }
    // The light's description, or null.
    GxLight* GetGxLight() const;
    u32 GetLightType() const;
    u32 GetStaleMark() const { return m_StaleMark; }
    void SetStaleMark(u32 mark) { m_StaleMark = mark; }

    // Point and ball lights: the location's translation.
    bool GetPointPosition(GmVec3& out) const;
    // Directional lights: the location's local z axis in zone space.
    bool GetDirection(GmVec3& out) const;

private:
    CHmsLight* m_Light = nullptr; // not counted
    u32 m_StaleMark = 0;
};
