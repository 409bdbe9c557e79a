// Dx8ProjectorRecord: the frame record of one projector light of a lit
// zone: the light (not counted), the projected bitmap (counted), the light's
// placement and its inverse, and the texture matrix that takes zone space
// into the projector's clip space (depth 0..1). IntersectsBox tells whether a
// placed box can receive the light through one of the enabled faces.
//
// The record answers as a CPlug: it has no class of its own. The frame
// preparation makes one per projector light and then calls, each frame,
// m_Light =, SetBitmap and SetLocation, in that order.
#pragma once

#include "foundation/nod/MwNod.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "geometry/GmMat4.h"
#include "plug/base/Plug.h"
#include "plug/image/PlugBitmap.h"

class GxLightFrustrum;

class Dx8ProjectorRecord : public CPlug
{
public:
    Dx8ProjectorRecord();
    ~Dx8ProjectorRecord() override;

    // The new bitmap gains a reference before the old one loses its own;
    // the same bitmap keeps one.
    void SetBitmap(CPlugBitmap* bitmap);
    CPlugBitmap* GetBitmap() const { return m_ProjectorBitmap.Get(); }
    // The placement, its inverse, then UpdateMatrix.
    void SetLocation(const GmIso4& location);
    // The Z-face frustum's projection (depth 0..1) times the inverse
    // placement; the identity projection without a light.
    void UpdateMatrix();
    // Whether the box, placed by placement in zone space, meets the volume
    // of an enabled face (far planes included); false without a light.
    bool IntersectsBox(const GmBox& box, const GmIso4& placement) const;

    GxLightFrustrum* m_Light = nullptr; // not counted
    GmIso4 m_Location = GmIso4Identity;
    GmIso4 m_InverseLocation = GmIso4Identity;
    GmMat4 m_TextureMatrix = GmMat4Identity;

private:
    CMwNodRef<CPlugBitmap> m_ProjectorBitmap;
};
