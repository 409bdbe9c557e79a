// Dx8ShadowGroupRecord: the shadow texture of one (group, light) pair, kept
// per zone by the frame preparation and read by the receivers' shadow passes
// as their caster. It holds the light's view and the volume that encloses
// the casters, the colour and depth textures of up to three levels of
// detail (each a bitmap address holding its bitmap), and the flags the
// render-target binding reads. The viewport binds a level as its render
// target (CVisionViewportDx8::SetShadowRenderTarget) and sets the level's
// texture projection (CVisionViewportDx8::SetupShadowDepthMatrix).
//
// The record answers as a CPlug: it has no class of its own. Its three key
// words (owner key, group id, key word) find it again from frame to frame:
// the first caster, the group id and the light.
//
// What the receivers' passes read of it: the shadow texture is the level-0
// colour texture; the caster "has a depth texture" when level 0 has one and
// "depth levels" when all three have one; a view-dependent record's own
// matrix is its texture matrix; a directional light makes it parallel; its
// three extents are the caster box's half-size and its position the box's
// centre; its corpus is the first caster's.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmBox.h"
#include "geometry/GmFrustum.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"
#include "plug/base/Plug.h"
#include "plug/image/PlugBitmapAddress.h"

class CHmsCorpus;
class CHmsCorpusLight;

class Dx8ShadowGroupRecord : public CPlug
{
public:
    static constexpr u32 LevelCount = 3;

    Dx8ShadowGroupRecord();
    // The textures of every level that has one go with the record.
    ~Dx8ShadowGroupRecord() override;

    // ---- Key ----
    // Set by the frame preparation: the first caster (none at creation), the
    // group (-1 at creation) and the light.
    const void* m_OwnerKey = nullptr;
    s32 m_GroupId = -1;
    u32 m_KeyWord = 0;
    u32 m_Flags[2] = {};
    u32 m_Word = 0;

    // The volume in light space that encloses the casters: perspective for
    // point lights, orthographic for directional ones.
    GmFrustum m_ReceiverVolume{0, -1.f, -1.f, 0.f, 1.f, 1.f, 1.f};
    // The light's view (light space to zone space) and its inverse.
    GmIso4 m_LightLocation = GmIso4Identity;
    GmIso4 m_LightInverse = GmIso4Identity;
    CHmsCorpusLight* m_Light = nullptr;  // not counted
    CHmsCorpus* m_FirstCaster = nullptr; // not counted
    GmBox m_CasterBox{};
    // Levels 0 to 2; a missing address has no texture.
    CMwNodRef<CPlugBitmapAddress> m_ColorTextures[LevelCount];
    CMwNodRef<CPlugBitmapAddress> m_DepthTextures[LevelCount];
    bool m_IsViewDependent = false;
    // Set when the binding only reports the clear flags: the caller draws
    // into the textures by other means.
    bool m_IsNoBind = false;
    // The camera-dependent projection of a view-dependent record (zone
    // space to texture coordinates).
    GmMat4 m_TextureMatrix = GmMat4Identity;
    // How far a parallel light's view stands back from the casters' volume.
    f32 m_Offset = 0.f;
    // ---- The last drawing of the textures ----
    // The shadow pass it was drawn in (the viewport's count; 0 never), the
    // first caster's placement, the light's view, the casters' box and
    // their number then, and the strength its grey was drawn with.
    u32 m_DrawnPass = 0;
    GmIso4 m_DrawnCaster = GmIso4Identity;
    GmIso4 m_DrawnLight = GmIso4Identity;
    GmBox m_DrawnBox{};
    u32 m_DrawnCasterCount = 0;
    f32 m_DrawnFade = 1.f;
    // The newest texture number (CDx8TextureKeeper::m_TextureSerial) of its
    // levels then: a texture made again since (a reset, a quality change)
    // holds nothing of that drawing.
    u32 m_DrawnTextureSerial = 0;

    // ---- As the receivers' passes read it ----
    CPlugBitmap* GetShadowBitmap() const;
    CPlugBitmap* GetDepthBitmap(u32 level) const;
    bool HasDepthTexture() const { return GetDepthBitmap(0) != nullptr; }
    bool HasDepthLevels() const;
    bool HasOwnMatrix() const { return m_IsViewDependent; }
    bool IsParallel() const;
    // The largest of the three extents (at least a small positive number).
    f32 GetLargestExtent() const;
    // The depth the ramp starts at: near, less the offset for a parallel light.
    f32 GetRampStart() const;
    // The level's projection from zone space to its texture coordinates, as
    // SetupShadowDepthMatrix left it in the level's colour address (the
    // identity when it has none).
    GmMat4 GetLevelProjection(u32 level) const;
    // The zone-space box of the casters' volume meets the box.
    bool VolumeMeetsBox(const GmBox& zoneBox) const;
    // The zone-space box lies wholly beyond the depth where the ramp has
    // faded the shadow to nothing (five largest extents past the ramp's
    // start, the ramp's u reaching 1): a parallel colour-only shadow drawn
    // with the ramp leaves it as it is.
    bool BoxBeyondRamp(const GmBox& zoneBox) const;
    // The zone-space box around the light-space slab a parallel shadow drawn
    // with the ramp can darken: the casters' box across the light, from the
    // ramp's start to its end along it.
    GmBox RampReachBox() const;
    // The receiver's item the record casts from (none without a first caster).
    const CHmsCorpus* GetCorpus() const { return m_FirstCaster; }
};

// The box with every half-size at least a small positive length, as a
// volume is built around casters: a flat caster (a sail, a plate) then gives
// a volume whose projection stays finite.
GmBox Dx8ShadowVolumeBox(GmBox box);
