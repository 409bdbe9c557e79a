// ShadowRecord, in its least form: completed by the shadow work (its zone
// cache, the drawing of the casters and the receivers' passes). One shadow
// texture of a (group, light) pair: the light's view and the volume that
// encloses the casters, the colour and depth textures of up to three levels
// of detail (each a bitmap address holding its bitmap), and the flags the
// render-target binding reads. The viewport binds a level as its render
// target (CVisionViewportDx8::SetShadowRenderTarget) and sets the level's
// texture projection (CVisionViewportDx8::SetupShadowDepthMatrix).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"
#include "plug/image/PlugBitmapAddress.h"

class CHmsCorpus;
class CHmsCorpusLight;

struct ShadowRecord
{
    static constexpr u32 LevelCount = 3;

    // The volume in light space that encloses the casters: perspective for
    // point lights, orthographic for directional ones.
    GmFrustum m_ReceiverVolume{0, -1.f, -1.f, 0.f, 1.f, 1.f, 1.f};
    // The light's view (light space to zone space) and its inverse.
    GmIso4 m_LightLocation = GmIso4Identity;
    GmIso4 m_LightInverse = GmIso4Identity;
    CHmsCorpusLight* m_Light = nullptr; // not counted
    u32 m_GroupId = 0;
    CHmsCorpus* m_FirstCaster = nullptr; // not counted
    GmBox m_CasterBox{};
    // Levels 0 to 2; a missing address has no texture.
    CMwNodRef<CPlugBitmapAddress> m_ColorTextures[LevelCount];
    CMwNodRef<CPlugBitmapAddress> m_DepthTextures[LevelCount];
    bool m_IsViewDependent = false;
    // Set when the binding only reports the clear flags: the caller draws
    // into the textures by other means.
    bool m_IsNoBind = false;
    // The camera-dependent projection of a view-dependent record.
    GmMat4 m_TextureMatrix = GmMat4Identity;
};
