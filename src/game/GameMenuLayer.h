// CGameMenuLayer: the layer of a menu page. Beside the common layer's
// placements it keeps each child's plane (0: the menu's 2D scene, 1: the
// page's 3D scene), taken from the children's MenuPlane flag (bit 9), and can
// slide the children into place when the page comes on screen.
//
// Slide-in effect (UpdateShowEffect, scheme 22 while it runs), with n
// children and c the seconds of the frame timer since the start: it ends when
// Distance x 0.001 > Distance / (c x Factor x c + 1), every child then set on
// its placement; before that child i sits at its placement moved by
// e^(-h) x Distance / (h x Factor + 1) along the effect's direction, with
// h = c - (n - i - 1) x DeltaChild / n. Placements are the index-mode ones,
// used as stored (relative to the container): a child without one is not
// moved, and with none at all the effect ends at once. An EffectType outside
// 0..3 moves nothing.
//
// The members are not stored: the layer has no chunk of its own.
#pragma once

#include "control/ControlLayerCommon.h"
#include "foundation/cmd/MwCmdFastCall.h"

#include <vector>

class CGameMenuLayer : public CControlLayerCommon
{
    MW_DECLARE_CLASS(CGameMenuLayer, 0x0300A000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberDistance = ClassId,
        MemberFactor,
        MemberStartShowEffect,
        MemberEffectType,
        MemberDeltaChild,
    };
    enum : u32
    {
        Effect_Right = 0,
        Effect_Left = 1,
        Effect_Up = 2,
        Effect_Down = 3,
    };

    CGameMenuLayer();
    // Uninstalls the effect step.
    ~CGameMenuLayer() override;

    // ---- Layer operations ----
    // The common layer's removal, then the plane at the answered index.
    s32 RemoveChild(CControl* control) override;
    // The plane entry moved, then the common layer's move.
    void MoveChild(u32 from, u32 to) override;
    // The union of the plane-0 children's tree boxes, each placed by its
    // placement (a child without one left out); six zeros with none.
    void GetBox(GmBox& out) override;
    // The planes rebuilt from the container's children.
    void SetContainer(CControlContainer* container) override;
    // The child's plane appended (from its flag), then the common layer's.
    void AddChildWithFormat(CControl* control, const GmIso4& placement) override;

    // ---- Effect ----
    // The step of the slide-in effect.
    virtual void UpdateShowEffect();
    // Installs the effect step; the start time becomes now.
    void StartShowEffect();
    bool IsEffectRunning() const { return m_EffectCmd->IsInstalled(); }

    // ---- Planes ----
    // The child's plane; -1 when it is not a child.
    s32 GetPlane(CControl* child) const;
    // Stores the plane; the child's flag bit 9 set for plane 0, cleared
    // otherwise.
    void SetPlane(CControl* child, u32 plane);

    f32 m_Distance = 1.f;
    f32 m_Factor = 1.f;
    u32 m_EffectType = Effect_Right;
    f32 m_DeltaChild = 1.f;

private:
    // The plane a child's flag gives.
    static u32 PlaneOfFlag(const CControl& child);
    void RebuildPlanes();
    // Placement i, or none.
    const GmIso4* GetIndexPlacement(u32 index) const;

    u32 m_StartTime = 0;
    CMwNodRef<CMwCmdFastCall> m_EffectCmd;
    std::vector<u32> m_Planes;
};
