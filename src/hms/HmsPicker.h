// CHmsPicker: least form, kept until the managed scene's own picker work
// completes it in place. The record through which the program asks what lies
// under a point of the window: the user writes IsEnable and InputPos, the
// renderer fills the answer while it draws a frame. The references are plain
// pointers (nothing is counted).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

class CHmsCamera;
class CHmsCorpus;
class CHmsZoneOverlay;
class CPlugTree;

class CHmsPicker : public CMwNod
{
    MW_DECLARE_CLASS(CHmsPicker, 0x06018000)

public:
    // Disabled, InputPos (-1, -1), Depth -1, nothing picked.
    CHmsPicker();
    ~CHmsPicker() override;

    // Every field of another picker but the node header and PosRect.
    void CopyFrom(const CMwNod* nod) override;

    u32 m_IsEnabled = 0;
    GmVec2 m_InputPosInViewport{-1.f, -1.f};
    CHmsCamera* m_Camera = nullptr;
    CHmsZoneOverlay* m_Overlay = nullptr;
    GmVec2 m_RayPosInRect{0.f, 0.f};
    GmVec3 m_RayDirInCamera{0.f, 0.f, 0.f};
    GmVec3 m_RayPosInCamera{0.f, 0.f, 0.f};
    CHmsCorpus* m_CorpusPicked = nullptr;
    CPlugTree* m_TreePicked = nullptr;
    GmVec3 m_PickPosInVisual{0.f, 0.f, 0.f};
    GmVec3 m_PickPosInCameraZone{0.f, 0.f, 0.f};
    GmVec3 m_PickNormalInVisual{0.f, 0.f, 0.f};
    GmVec3 m_PickNormalInZone{0.f, 0.f, 0.f};
    f32 m_PickZInCamera = 0.f;
    f32 m_Depth = -1.f;
    GmIso4 m_PickedLocation; // the picked tree's transform at the hit
};
