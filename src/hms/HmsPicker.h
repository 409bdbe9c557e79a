// CHmsPicker: the record through which the program asks what lies under a
// point of the window and reads the answer. The user writes IsEnable and
// InputPos; the renderer resets the answer at the start of every frame and
// fills it while it draws: the nearest hit over every camera and overlay of
// the frame wins. The references are plain pointers (nothing is counted).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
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
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        Member_IsEnable = ClassId + 0x0,
        Member_InputPos = ClassId + 0x1,
        Member_Camera = ClassId + 0x2,
        Member_Overlay = ClassId + 0x3,
        Member_PosRect = ClassId + 0x4,
        Member_RayDir = ClassId + 0x5,
        Member_RayPos = ClassId + 0x6,
        Member_Corpus = ClassId + 0x7,
        Member_Tree = ClassId + 0x8,
        Member_PickPosV = ClassId + 0x9,
        Member_PickPosZ = ClassId + 0xA,
        Member_PickNormalV = ClassId + 0xB,
        Member_PickNormalZ = ClassId + 0xC,
        Member_PickZ = ClassId + 0xD,
        Member_Depth = ClassId + 0xE,
    };
    static constexpr u32 OwnMemberCount = 15;

    // Disabled, InputPos (-1, -1), Depth -1, nothing picked.
    CHmsPicker();
    ~CHmsPicker() override;

    // IsEnable, InputPos, Camera, Overlay, RayDir, RayPos, the hit points and
    // normals, the hit transform, PickZ, Depth, Corpus and Tree of another
    // picker, in that order; PosRect is not copied.
    void CopyFrom(const CMwNod* nod) override;

    // The answer at the start of a frame: nothing picked, PickZ the largest
    // finite real, Depth 1.
    void ResetAnswer();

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
