// COrqHudDock: a folding panel of the race HUD. State 0 is the pose authored
// in the panel's solid; state 1 is that pose turned a quarter turn about X
// (the side flag picks the sign). SetState changes the pose at once; Toggle,
// from the handle element's click or a player's panel action, turns the panel
// over one second of the game clock, the state word flipping only at the end.
//
// Docks are made in code by the UI player: they have no class record.
#pragma once

#include "foundation/base/FastString.h"
#include "geometry/GmIso4.h"
#include "regatta/OrqUIBase.h"

class CMwCmdFastCall;
class COrqUIButton;

class COrqHudDock : public COrqUIBase
{
public:
    static constexpr const char* DefaultHandleName = "Dock";
    // Style flags of the dock and its handle.
    static constexpr u32 DockStyleFlags = 0x40000000;
    // Length of a fold or an unfold, game-clock milliseconds.
    static constexpr u32 AnimationMs = 1000;

    COrqHudDock();
    // Releases the handle element.
    ~COrqHudDock() override;

    // The panel's build, then the handle's.
    void BuildVisual() override;
    // The handle's tree focuses the handle; another new tree clears the
    // focus; a null tree clears it without the panel's highlight.
    void SetPickedItem(CPlugTree* tree) override;
    // A click on the handle toggles the dock.
    void OnElementAction(COrqUIBase* element) override;

    // Starts the fold or unfold animation; ignored while one runs.
    virtual void Toggle();

    // Init with the solid and the parent, the handle bound by the handle
    // name, and the side flag (which way the quarter turn goes).
    void Setup(const char* solidName, COrqUIBase* parent, u32 side);
    // Puts the dock in state 0 or 1 at once; the current state changes nothing.
    void SetState(u32 state);

    // The per-frame step of a running animation.
    void StepAnimation();

    u32 GetState() const { return m_State; }
    // The state the dock rests in once a running turn is over.
    u32 GetRestingState() const { return m_Animating ? (m_State ^ 1u) : m_State; }
    bool IsAnimating() const { return m_Animating != 0; }
    u32 GetSide() const { return m_Side; }
    COrqUIButton* GetHandle() const { return m_Handle.Get(); }
    const CFastString& GetHandleName() const { return m_HandleName; }
    CMwCmdFastCall* GetAnimationCmd() const { return m_AnimationCmd; }

    // The location turned by angle about the parent's X axis (rotation :=
    // Rx(angle) x rotation), translation kept.
    static GmIso4 TurnedAboutX(const GmIso4& location, f32 angle);

    // The name of the handle's sub-tree; each dock sets it in its
    // constructor, a plain dock before Setup.
    void SetHandleName(const char* name) { m_HandleName = name; }

private:
    CMwNodRef<COrqUIButton> m_Handle;
    CFastString m_HandleName;
    u32 m_Animating = 0;
    u32 m_State = 0;
    u32 m_Side = 0;
    f32 m_StartAngle = 0.0f;
    f32 m_TargetAngle = 0.0f;
    u32 m_AnimationStart = 0; // game clock, ms
    GmIso4 m_BaseLocation = GmIso4Identity;
    CMwCmdFastCall* m_AnimationCmd = nullptr; // held by the toy's command container
    CPlugTree* m_LastPicked = nullptr;        // weak
};
