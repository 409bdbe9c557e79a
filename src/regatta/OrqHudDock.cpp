/*
 * Folds and unfolds a HUD panel by turning its element tree about X. Setup builds the handle
 * button, and a click on it reaches Toggle through OnElementAction. Toggle installs a fast-call
 * command, and StepAnimation runs on each update until a second of game clock has passed. It then
 * uninstalls the command and flips the state. SetState skips the animation and applies the quarter
 * turn at once.
 */
#include "regatta/OrqHudDock.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "geometry/GmMath.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqUIButton.h"

namespace
{
constexpr f32 QuarterTurn = GmPi * 0.5f;
} // namespace

COrqHudDock::COrqHudDock() : m_HandleName(DefaultHandleName) {}

COrqHudDock::~COrqHudDock()
{
    m_Handle.Reset();
    m_HandleName = "";
}

GmIso4 COrqHudDock::TurnedAboutX(const GmIso4& location, f32 angle)
{
    GmMat3 turn;
    turn.SetIdentity();
    turn.RotateX(angle);
    GmIso4 turned = location;
    turned.m_Rot.PreMultiply(turn);
    return turned;
}

void COrqHudDock::Setup(const char* solidName, COrqUIBase* parent, u32 side)
{
    Init(solidName, parent, DockStyleFlags);
    m_Handle = new COrqUIButton;
    m_Handle->SetupByName(m_HandleName.GetText(), this, DockStyleFlags);
    m_Side = side;
}

void COrqHudDock::BuildVisual()
{
    COrqUIBase::BuildVisual();
    if (m_Handle)
        m_Handle->BuildVisual();
}

void COrqHudDock::SetPickedItem(CPlugTree* tree)
{
    if (!tree)
    {
        // Straight to the stored element: the panel's highlight is not run.
        COrqUIBase::SetFocusedElement(nullptr);
        return;
    }
    if (m_Handle && tree == m_Handle->GetElementTree())
        SetFocusedElement(m_Handle.Get());
    else if (tree != m_LastPicked)
        SetFocusedElement(nullptr);
    m_LastPicked = tree;
}

void COrqHudDock::OnElementAction(COrqUIBase* element)
{
    if (element && element == m_Handle.Get())
        Toggle();
}

void COrqHudDock::SetState(u32 state)
{
    // Any non-zero value counts as 1, so SetState(5) on a folded dock does nothing.
    state = state ? 1 : 0;
    if (state == m_State)
        return;
    // The turn is applied to the current pose. On side 0, going to state 1 turns by +pi/2 and
    // coming back turns by -pi/2; side 1 swaps the signs.
    f32 angle = state ? -QuarterTurn : QuarterTurn;
    if (!m_Side)
        angle = -angle;
    if (CPlugTree* tree = GetElementTree())
        tree->SetLocation(TurnedAboutX(tree->GetLocation(), angle));
    m_State = state;
}

void COrqHudDock::Toggle()
{
    if (m_Animating)
        return;
    if (!m_AnimationCmd)
    {
        // Made once and kept; installed only while an animation runs.
        m_AnimationCmd = m_Mechs.AddFastCall(this, &COrqHudDock::StepAnimation, EMwScheme_Update);
        m_AnimationCmd->Uninstall();
    }
    if (m_AnimationCmd->IsInstalled())
        return;
    m_AnimationCmd->Install();
    m_AnimationStart = GameTimeNow();
    // This gives the same turn that SetState would give for the next state: from state 0 on side 0
    // the target is +pi/2.
    if (m_State)
        m_TargetAngle = m_Side ? QuarterTurn : -QuarterTurn;
    else
        m_TargetAngle = m_Side ? -QuarterTurn : QuarterTurn;
    m_StartAngle = 0.0f;
    if (CPlugTree* tree = GetElementTree())
        m_BaseLocation = tree->GetLocation();
    m_Animating = 1;
}

void COrqHudDock::StepAnimation()
{
    if (!m_Animating)
    {
        // Entering a scene installs every command of the toy: without an
        // animation under way this one has nothing to do.
        if (m_AnimationCmd)
            m_AnimationCmd->Uninstall();
        return;
    }
    // Unsigned difference: a clock that wrapped since the start still counts.
    const u32 elapsed = GameTimeNow() - m_AnimationStart;
    // The angle grows linearly with elapsed milliseconds, and the 0.001 scale matches the 1000 ms
    // length: at 250 ms a +pi/2 target gives pi/8.
    f32 angle = (m_TargetAngle - m_StartAngle) * static_cast<f32>(elapsed) * 0.001f;
    if (elapsed >= AnimationMs)
    {
        m_AnimationCmd->Uninstall();
        m_State ^= 1;
        // The final step snaps to the exact target, so a late frame cannot leave the panel past
        // it.
        angle = m_TargetAngle - m_StartAngle;
        m_Animating = 0;
    }
    if (CPlugTree* tree = GetElementTree())
        tree->SetLocation(TurnedAboutX(m_BaseLocation, angle));
}
