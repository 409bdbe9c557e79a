// CHmsCorpusLight: a light as one zone sees it: the light's description and
// its location in that zone. The renderer reads it through the zone's light
// buckets.
//
// Least form: the description and the location with the two queries the
// renderer makes; the zone element it derives from and its link to the
// placed light come with the managed scene's light placement.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "light/GxLight.h"

class CHmsCorpusLight
{
public:
    CHmsCorpusLight() = default;
    CHmsCorpusLight(GxLight* light, const GmIso4& location) : m_GxLight(light), m_Location(location) {}

    GxLight* GetGxLight() const { return m_GxLight.Get(); }
    void SetGxLight(GxLight* light) { m_GxLight = light; }
    const GmIso4& GetLocation() const { return m_Location; }
    void SetLocation(const GmIso4& location) { m_Location = location; }

    u32 GetLightType() const { return m_GxLight ? m_GxLight->GetLightType() : GxLight::Kind_Plain; }
    // Point and ball lights: the location's translation.
    bool GetPointPosition(GmVec3& out) const
    {
        const u32 type = GetLightType();
        if (type != GxLight::Kind_Point && type != GxLight::Kind_Ball)
            return false;
        out = m_Location.m_Trans;
        return true;
    }
    // Directional lights: the location's local z axis.
    bool GetDirection(GmVec3& out) const
    {
        if (GetLightType() != GxLight::Kind_Directional)
            return false;
        out = m_Location.m_Rot.GetColumn(2);
        return true;
    }

private:
    CMwNodRef<GxLight> m_GxLight;
    GmIso4 m_Location = GmIso4Identity;
};
