// CGameApp: the mouse cursor, the picking under it and the mouse buttons.
// The viewport fills Picker while it draws a frame; the next frame's
// UpdatePicking compares it with the previous frame's answer and sends the
// mobils under the cursor their enter, over, leave and drag events.
#include "control/Control.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GameApp.h"
#include "hms/HmsCorpus.h"
#include "hms/HmsItem.h"
#include "hms/HmsViewport.h"
#include "plug/shader/PlugShader.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/Scene2d.h"
#include "scene/SceneMobil.h"
#include "scene/ScenePickEvent.h"

namespace
{
// The cursor image: one quad with a corner on the cursor point.
constexpr f32 CursorQuadCentre = -0.05f;
// The centre is minus half the size. With a size of 0.1 the quad spans -0.1..0 on each axis, so
// its corner sits on the mobil's origin, which UpdatePicking moves to the cursor.
constexpr f32 CursorQuadSize = 0.1f;

// The mobil that owns the corpus's item, or null.
CSceneMobil* MobilOfCorpus(CHmsCorpus* corpus)
{
    // Null when there is no corpus, the corpus has no item, the item has no owner, or the owner is
    // not a CSceneMobil.
    if (corpus == nullptr || corpus->GetItem() == nullptr)
        return nullptr;
    CMwNod* owner = corpus->GetItem()->GetOwner();
    return owner != nullptr && owner->IsKindOf(CSceneMobil::ClassId) ? static_cast<CSceneMobil*>(owner)
                                                                     : nullptr;
}

GmIso4 Identity()
{
    GmIso4 location;
    location.SetIdentity();
    return location;
}

GmVec2 Delta(const GmVec2& a, const GmVec2& b)
{
    // Componentwise a - b, e.g. (0.3, 0.1) - (0.2, 0.4) = (0.1, -0.3).
    return GmVec2{a.x - b.x, a.y - b.y};
}

// The frame in progress, by the scheduler's tick: the same all through one
// frame's per-frame schemes, larger in every later frame.
u32 PickingFrameNow()
{
    // Starts at 0 and StoreSchedulerTick fills it in.
    u32 tick = 0;
    StoreSchedulerTick(&tick);
    return tick;
}
} // namespace

void CGameApp::AttachPicker()
{
    // The early return on an attached picker keeps a second call from overwriting m_SavedPicker
    // with m_Picker itself.
    if (m_Viewport == nullptr || m_Viewport->GetPicker() == &m_Picker)
        return;
    m_SavedPicker = m_Viewport->GetPicker();
    m_Viewport->SetPicker(&m_Picker);
}

void CGameApp::ShowCursor()
{
    if (IsCursorShown())
        return;
    // Starts from a clean pick, with the cursor at the viewport centre (0, 0), picking enabled,
    // the picking command installed and nothing selected.
    ResetPicking(true);
    m_Picker.m_InputPosInViewport = GmVec2{0.f, 0.f};
    m_Picker.m_IsEnabled = 1;
    m_PickingCommand->Install();
    SetSelectedMobil(nullptr);
    m_Picker.m_CorpusPicked = nullptr;
    // Without a cursor shader, picking works but no cursor image is built.
    if (m_CursorShader == nullptr)
        return;
    m_CursorScene = new CScene2d;
    // The sector spans -1..1 on both axes, the same range SetCursorPosition clamps the cursor to.
    m_CursorScene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    if (m_Viewport != nullptr)
        m_Viewport->OverlayAdd(m_CursorScene->GetOverlayZone());
    m_CursorMobil = new CSceneMobil;
    CMwNodRef<CPlugVisualQuads2D> quads = new CPlugVisualQuads2D;
    quads->SetQuadCount(1);
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    quads->SetQuadCentered(CursorQuadCentre, CursorQuadCentre, CursorQuadSize, CursorQuadSize, white, 0);
    m_CursorTree = m_CursorMobil->AddVisual(quads.Get());
    // The shader is applied only when the visual's node is a CPlugTree.
    if (m_CursorTree != nullptr && m_CursorTree->IsKindOf(CPlugTree::ClassId))
        static_cast<CPlugTree*>(m_CursorTree)->SetShader(m_CursorShader);
    m_CursorScene->AddMobil(m_CursorMobil.Get(), Identity());
}

void CGameApp::HideCursor()
{
    if (!IsCursorShown())
        return;
    ResetPicking(true);
    // With releaseNow, queued presses are dropped and a queued release reaches the pressed control
    // before picking stops.
    SettleLeftChanges(true);
    m_Picker.m_IsEnabled = 0;
    m_PickingCommand->Uninstall();
    // The image is torn down whenever it exists, whatever the shader is now.
    m_CursorTree = nullptr;
    m_CursorMobil = nullptr;
    if (m_CursorScene)
    {
        if (m_Viewport != nullptr)
            m_Viewport->OverlayRemove(m_CursorScene->GetOverlayZone());
        m_CursorScene = nullptr;
    }
}

void CGameApp::SetCursorShader(CPlugShader* shader)
{
    // Passing the current shader again does nothing.
    if (shader == m_CursorShader)
        return;
    // The image keeps its shader until the cursor is hidden when none is given.
    if (m_CursorTree != nullptr && shader != nullptr && m_CursorTree->IsKindOf(CPlugTree::ClassId))
        static_cast<CPlugTree*>(m_CursorTree)->SetShader(shader);
    MwStoreRef(m_CursorShader, shader);
}

void CGameApp::ResetPicking(bool withDependants)
{
    // With dependants, the dependency that UpdatePicking left on the previous corpus is removed.
    // Queued presses are dropped and releases become ReleaseOnly, because the picks they waited
    // for are thrown away. The fresh picker keeps only the enabled flag and the cursor position.
    // It is copied into both pickers, so the next UpdatePicking sees no previous corpus and sends
    // no leave.
    if (withDependants && m_PreviousPicker.m_CorpusPicked != nullptr)
        m_PreviousPicker.m_CorpusPicked->DependantRemoveIfPresent(this);
    SettleLeftChanges(false);
    CHmsPicker fresh;
    fresh.m_IsEnabled = m_Picker.m_IsEnabled;
    fresh.m_InputPosInViewport = m_Picker.m_InputPosInViewport;
    m_Picker.CopyFrom(&fresh);
    m_PreviousPicker.CopyFrom(&fresh);
}

void CGameApp::SetCursorPosition(const GmVec2& position)
{
    // Each coordinate snaps to the edge once it is within CursorMargin of it. For example, 1 -
    // CursorMargin/2 becomes 1, while 0 stays 0.
    const auto clamp = [](f32 c)
    {
        if (c + CursorMargin > 1.f)
            return 1.f;
        if (c - CursorMargin < -1.f)
            return -1.f;
        return c;
    };
    m_Picker.m_InputPosInViewport = GmVec2{clamp(position.x), clamp(position.y)};
}

void CGameApp::MoveCursor(const GmVec2& delta)
{
    const GmVec2& position = GetCursorPosition();
    SetCursorPosition(GmVec2{position.x + delta.x, position.y + delta.y});
}

CScenePickEvent CGameApp::MakeHoverEvent(CSceneMobil* mobil, CHmsCorpus* corpus, CPlugTree* tree)
{
    // The mobil must not be null. The sector comes from the mobil, and the event always points at
    // the current picker, even when it describes the previous answer.
    CScenePickEvent event;
    event.m_Picker = &m_Picker;
    event.m_Sector = mobil->GetSector();
    event.m_Corpus = corpus;
    event.m_Tree = tree;
    return event;
}

void CGameApp::UpdatePicking()
{
    // The cursor image follows the cursor within its own sector.
    if (m_CursorMobil)
    {
        GmIso4 location = Identity();
        location.m_Trans = GmVec3{GetCursorPosition().x, GetCursorPosition().y, 0.f};
        m_CursorMobil->SetLocation(location, m_CursorMobil->GetSector());
    }
    // current is the answer the viewport filled in while drawing; previous is the answer from the
    // last UpdatePicking.
    CHmsCorpus* current = m_Picker.m_CorpusPicked;
    CHmsCorpus* previous = m_PreviousPicker.m_CorpusPicked;
    const auto leave = [this, previous]
    {
        if (CSceneMobil* mobil = MobilOfCorpus(previous))
        {
            CScenePickEvent event = MakeHoverEvent(mobil, previous, m_PreviousPicker.m_TreePicked);
            mobil->OnMouseLeave(&event);
        }
    };
    if (current != nullptr)
    {
        // Each frame adds a dependency on the current corpus. The checks below drop the one
        // carried from the last frame, so the corpus moved into m_PreviousPicker keeps the
        // dependency that ResetPicking(true) later removes.
        current->DependantAdd(this);
        CSceneMobil* mobil = MobilOfCorpus(current);
        // A changed corpus gets leave for the old and enter for the new. The same corpus gets over
        // with both answers, whose trees may differ.
        if (current != previous)
        {
            if (previous != nullptr)
                leave();
            if (mobil != nullptr)
            {
                CScenePickEvent event = MakeHoverEvent(mobil, current, m_Picker.m_TreePicked);
                mobil->OnMouseEnter(&event);
            }
        }
        else if (mobil != nullptr)
        {
            CScenePickEvent now = MakeHoverEvent(mobil, current, m_Picker.m_TreePicked);
            CScenePickEvent before = MakeHoverEvent(mobil, previous, m_PreviousPicker.m_TreePicked);
            mobil->OnMouseOver(&now, &before);
        }
    }
    else if (previous != nullptr)
        leave();
    // The pressed control gets a drag every frame, with the delta from the last frame's cursor.
    // For example, (0.2, 0.1) now against (0.1, 0.1) before gives (0.1, 0).
    if (m_PressedControl != nullptr)
    {
        CScenePickEvent event;
        event.m_Corpus = m_PreviousPicker.m_CorpusPicked;
        event.m_Tree = m_PreviousPicker.m_TreePicked;
        event.m_CursorPos = GetCursorPosition();
        event.m_PickerAgain = &m_Picker;
        event.m_CursorDelta = Delta(GetCursorPosition(), m_PreviousPicker.m_InputPosInViewport);
        m_PressedControl->OnDrag(&event);
    }
    // An event handler that reset the picking (a menu shown, say) has
    // already let the previous corpus go and cleared the current answer: this
    // application then keeps no dependency on either.
    if (previous != nullptr && m_PreviousPicker.m_CorpusPicked == previous)
        previous->DependantRemoveIfPresent(this);
    if (current != nullptr && m_Picker.m_CorpusPicked != current)
        current->DependantRemoveIfPresent(this);
    // The current answer becomes the previous one, the frame is stamped, and queued left changes
    // whose answer frame has now arrived are delivered.
    m_PreviousPicker.CopyFrom(&m_Picker);
    m_PickingFrame = PickingFrameNow();
    GiveLeftChanges();
}

void CGameApp::OnMouseLeftChange(bool down, bool atPointerNow)
{
    // The drawn place's answer is the one UpdatePicking takes this frame;
    // the frame drawn now picks where the pointer stands, for the next.
    const u32 now = PickingFrameNow();
    const u32 answerFrame = atPointerNow ? now + 1 : now;
    // A change is delivered at once only when nothing is queued and the answer is already taken.
    // For example, with m_PickingFrame 7 at tick 7, a change made at the pointer needs frame 8 and
    // is queued, while any other change needs frame 7 and is delivered now. Any queued entry
    // forces queuing, which keeps the order.
    if (!IsCursorShown() || (m_LeftChanges.GetCount() == 0 && m_PickingFrame >= answerFrame))
    {
        if (down)
            OnMouseLeftDown();
        else
            OnMouseLeftUp();
        return;
    }
    // When the queue is full, the oldest change is delivered early to make room, so the queue
    // never holds more than LeftChangeRoom entries and keeps its order.
    if (m_LeftChanges.GetCount() >= LeftChangeRoom)
    {
        const SLeftChange oldest = m_LeftChanges[0];
        m_LeftChanges.RemoveAt(0);
        GiveLeftChange(oldest.m_Kind);
    }
    m_LeftChanges.Add(SLeftChange{down ? ELeftChange::Press : ELeftChange::Release, answerFrame});
}

void CGameApp::GiveLeftChange(ELeftChange kind)
{
    switch (kind)
    {
    case ELeftChange::Press:
        OnMouseLeftDown();
        break;
    case ELeftChange::Release:
        OnMouseLeftUp();
        break;
    // ReleaseOnly releases the pressed control without the select step that OnMouseLeftUp adds.
    case ELeftChange::ReleaseOnly:
        ReleasePressedControl();
        break;
    }
}

void CGameApp::GiveLeftChanges()
{
    // One at a time from the front: a change may reset the picking, which
    // settles those after it.
    while (m_LeftChanges.GetCount() != 0 && m_LeftChanges[0].m_AnswerFrame <= m_PickingFrame)
    {
        const ELeftChange kind = m_LeftChanges[0].m_Kind;
        m_LeftChanges.RemoveAt(0);
        GiveLeftChange(kind);
    }
}

void CGameApp::SettleLeftChanges(bool releaseNow)
{
    bool released = false;
    // The loop walks backwards so that RemoveAt(i) shifts only entries it has already visited.
    for (u32 i = m_LeftChanges.GetCount(); i-- != 0;)
    {
        if (m_LeftChanges[i].m_Kind == ELeftChange::Press)
            m_LeftChanges.RemoveAt(i);
        else
        {
            m_LeftChanges[i].m_Kind = ELeftChange::ReleaseOnly;
            released = true;
        }
    }
    // releaseNow also empties the queue and releases the pressed control once, but only if some
    // release was queued.
    if (releaseNow)
    {
        m_LeftChanges.SetCount(0);
        if (released)
            ReleasePressedControl();
    }
}

void CGameApp::SetPressedControl(CControl* control)
{
    // The dependency moves from the old control to the new one, and setting the same control again
    // does nothing.
    if (control == m_PressedControl)
        return;
    if (m_PressedControl != nullptr)
        m_PressedControl->DependantRemoveIfPresent(this);
    m_PressedControl = control;
    if (control != nullptr)
        control->DependantAdd(this);
}

void CGameApp::SetSelectedMobil(CSceneMobil* mobil)
{
    // The same dependency swap as SetPressedControl, applied to the selected mobil.
    if (mobil == m_SelectedMobil)
        return;
    if (m_SelectedMobil != nullptr)
        m_SelectedMobil->DependantRemoveIfPresent(this);
    m_SelectedMobil = mobil;
    if (mobil != nullptr)
        mobil->DependantAdd(this);
}

void CGameApp::OnMouseLeftDown()
{
    // Uses the previous picker, which after UpdatePicking holds the answer that was just compared.
    // Mobils that are not controls are ignored.
    CSceneMobil* mobil = MobilOfCorpus(m_PreviousPicker.m_CorpusPicked);
    if (mobil == nullptr || !mobil->IsKindOf(CControl::ClassId))
        return;
    CControl* control = static_cast<CControl*>(mobil);
    CScenePickEvent event;
    event.m_Sector = control->GetSector();
    event.m_Corpus = m_PreviousPicker.m_CorpusPicked;
    event.m_Tree = m_PreviousPicker.m_TreePicked;
    event.m_CursorPos = GetCursorPosition();
    event.m_PickerAgain = &m_Picker;
    // A different control that is still pressed gets its release first, with this press's event.
    if (m_PressedControl != nullptr && m_PressedControl != control)
        m_PressedControl->OnRelease(&event);
    control->OnPress(&event);
    SetPressedControl(control);
}

void CGameApp::ReleasePressedControl()
{
    if (m_PressedControl == nullptr)
        return;
    CScenePickEvent event;
    event.m_CursorPos = GetCursorPosition();
    event.m_PickerAgain = &m_Picker;
    event.m_CursorDelta = Delta(GetCursorPosition(), m_PreviousPicker.m_InputPosInViewport);
    CControl* control = m_PressedControl;
    // The pressed control is cleared before OnRelease, so a handler that reads or sets it finds
    // none.
    SetPressedControl(nullptr);
    control->OnRelease(&event);
}

void CGameApp::OnMouseLeftUp()
{
    // A release always comes before selection. A new selection gets OnUnselect on the old mobil
    // after it is cleared, and reselecting the same mobil still calls OnSelect.
    ReleasePressedControl();
    CSceneMobil* mobil = MobilOfCorpus(m_PreviousPicker.m_CorpusPicked);
    if (mobil == nullptr)
        return;
    CScenePickEvent event =
        MakeHoverEvent(mobil, m_PreviousPicker.m_CorpusPicked, m_PreviousPicker.m_TreePicked);
    if (m_SelectedMobil != nullptr && m_SelectedMobil != mobil)
    {
        CSceneMobil* old = m_SelectedMobil;
        SetSelectedMobil(nullptr);
        old->OnUnselect(&event);
    }
    SetSelectedMobil(mobil);
    mobil->OnSelect(&event);
}

void CGameApp::OnMouseRightDown()
{
    // Right and middle presses go straight to the mobil under the cursor and are never queued.
    if (CSceneMobil* mobil = MobilOfCorpus(m_PreviousPicker.m_CorpusPicked))
        mobil->OnRightDown();
}

void CGameApp::OnMouseMiddleDown()
{
    if (CSceneMobil* mobil = MobilOfCorpus(m_PreviousPicker.m_CorpusPicked))
        mobil->OnMiddleDown();
}
