// Least form of the managed scene's picker, kept until the managed scene's
// own picker work completes it in place: the fields the renderer reads and
// fills, without reflected members.
//
// CHmsPicker: a ray cast through a point of the viewport during its frame
// render; the nearest tree hit is kept with its hit point and normal.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

class CHmsCamera;

class CHmsPicker : public CMwNod
{
    MW_DECLARE_CLASS(CHmsPicker, 0x06018000)

public:
    CHmsPicker();

    // Every field of the other picker.
    void CopyFrom(const CHmsPicker& other);

    u32 m_IsEnable = 0;
    GmVec2 m_InputPos{-1.f, -1.f}; // viewport coordinates -1..1
    CHmsCamera* m_Camera = nullptr;
    CMwNod* m_Overlay = nullptr;
    GmVec2 m_PosRect{0.f, 0.f};
    GmVec3 m_RayDir{0.f, 0.f, 0.f};
    GmVec3 m_RayPos{0.f, 0.f, 0.f};
    CMwNod* m_Corpus = nullptr;
    CMwNod* m_Tree = nullptr;
    GmVec3 m_PickPosV{0.f, 0.f, 0.f};
    GmVec3 m_PickPosZ{0.f, 0.f, 0.f};
    GmVec3 m_PickNormalV{0.f, 0.f, 0.f};
    GmVec3 m_PickNormalZ{0.f, 0.f, 0.f};
    f32 m_PickZ = 0.f;
    f32 m_Depth = -1.f;
    GmIso4 m_PickLocation = GmIso4Identity;
};
