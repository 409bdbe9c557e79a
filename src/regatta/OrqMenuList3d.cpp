/*
 * Lays the child controls on a 3D circle with the current element in front and turns it with the
 * Left and Right keys. A turn sets m_RemainingAngle and m_Direction, and Update draws the circle
 * off its final layout by that angle, shrinking it at m_Speed radians per second until it reaches
 * 0. When Flag_BoundByPath is set (shown as UseButtonSetStack), each turn writes the current index
 * to a member of the parent container and follows that member when another control changes it.
 * Items' focus-lost and focus-gained scripts run as the current element leaves and arrives.
 */
#include "regatta/OrqMenuList3d.h"

#include "control/ControlEffectClock.h"
#include "control/ControlKeys.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmIso4.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "regatta/ControlLayer3DList.h"
#include "regatta/Salvorin.h"
#include "scene/Scene3d.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"

#include <cmath>

MW_REGISTER_CLASS(COrqMenuList3d, COrqMenuObject)

struct COrqMenuList3d::SMwMembers
{
    using C = COrqMenuList3d;
    // Radius, Speed and CurrentElem use VirtualSet so writes pass through the setters and their
    // range checks; UseButtonSetStack has no field and is answered in both directions from
    // Flag_BoundByPath.
    static constexpr u32 GetSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static constexpr u32 ReadSet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo UseButtonSetStack = MwMemberValue(
        EMwType_Bool, MemberUseButtonSetStack, "UseButtonSetStack", MW_NO_FIELD, "UseButtonSetStack", GetSet);
    static inline CMwMemberInfoAction ButtonStackSet =
        MwMemberAction(MemberButtonStackSet, "ButtonStackSet", MW_ACTION(C, ButtonStackSet), "ButtonStackSet",
                       MwAccess_Write);
    static inline CMwMemberInfoAction Previous =
        MwMemberAction(MemberPrevious, "Previous", MW_ACTION(C, Previous), "Previous", MwAccess_Write);
    static inline CMwMemberInfoAction Next =
        MwMemberAction(MemberNext, "Next", MW_ACTION(C, Next), "Next", MwAccess_Write);
    static inline CMwMemberInfo Radius =
        MwMemberValue(EMwType_Real, MemberRadius, "Radius", MW_FIELD(C, m_Radius), "Radius", ReadSet);
    static inline CMwMemberInfo Speed =
        MwMemberValue(EMwType_Real, MemberSpeed, "Speed", MW_FIELD(C, m_Speed), "Speed", ReadSet);
    static inline CMwMemberInfoVec3 RelativePos =
        MwMemberVec3(MemberRelativePos, "RelativePos", MW_FIELD(C, m_RelativePos), "RelativePos", ReadWrite);
    static inline CMwMemberInfo Inclination = MwMemberValue(
        EMwType_Real, MemberInclination, "Inclination", MW_FIELD(C, m_Inclination), "Inclination", ReadWrite);
    static inline CMwMemberInfo CurrentElem =
        MwMemberValue(EMwType_Natural, MemberCurrentElem, "CurrentElem", MW_FIELD(C, m_CurrentElem),
                      "Current Elem", ReadSet);
    static inline CMwMemberInfoVec3 FocusMove =
        MwMemberVec3(MemberFocusMove, "FocusMove", MW_FIELD(C, m_FocusMove), "FocusMove", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {
        &UseButtonSetStack, &ButtonStackSet, &Previous,    &Next,     &Radius, &Speed,
        &RelativePos,       &Inclination,    &CurrentElem, &FocusMove};
};
MW_REGISTER_MEMBERS(COrqMenuList3d, COrqMenuList3d::SMwMembers::Table)

namespace
{
// A full turn; StepAngle shares it evenly between the items.
constexpr f32 List3dTwoPi = 2.f * ControlEffectPi;
} // namespace

COrqMenuList3d::COrqMenuList3d()
{
    SetFlag(Flag_2D, false);
    SetFlag(Flag_MenuPlane, false);
    SetFlag(Flag_CanHaveFocus, true);
    SetFlag(Flag_IsSelectFocusable, true);
    // The control gets a CControlLayer3DList as its layer.
    CreateLayer();
}

COrqMenuList3d::~COrqMenuList3d() = default;

void COrqMenuList3d::CreateLayer()
{
    SetLayer(CMwNodRef<CControlLayer>(new CControlLayer3DList).Get());
}

// ---------------------------------------------------------------------------
// Members and chunks

u32 COrqMenuList3d::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    if (MwCurrentMemberId(path) == MemberUseButtonSetStack)
        return MwAnswerValue<u32>(path, out, HasFlag(Flag_BoundByPath) ? 1u : 0u);
    return COrqMenuObject::VirtualGet(path, out);
}

u32 COrqMenuList3d::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case MemberUseButtonSetStack:
    {
        u32 on = 0;
        if (!MwTakeValue(path, value, on))
            return MwParam_NullOrRange;
        // Any nonzero value sets the flag.
        SetFlag(Flag_BoundByPath, on != 0);
        return MwParam_Ok;
    }
    case MemberRadius:
    {
        f32 radius = 0.f;
        if (!MwTakeValue(path, value, radius))
            return MwParam_NullOrRange;
        // SetRadius may keep the old radius; Ok is returned either way.
        SetRadius(radius);
        return MwParam_Ok;
    }
    case MemberSpeed:
    {
        f32 speed = 0.f;
        if (!MwTakeValue(path, value, speed))
            return MwParam_NullOrRange;
        SetSpeed(speed);
        return MwParam_Ok;
    }
    case MemberCurrentElem:
    {
        u32 index = 0;
        if (!MwTakeValue(path, value, index))
            return MwParam_NullOrRange;
        // An index at or past the item count is ignored by SetCurrentElem.
        SetCurrentElem(index);
        return MwParam_Ok;
    }
    default:
        return COrqMenuObject::VirtualSet(path, value);
    }
}

u32 COrqMenuList3d::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // Chunk ClassId holds radius and speed, ClassId + 1 the circle's offset and inclination,
    // ClassId + 2 the front item's drift per second.
    case ClassId:
        ar.ArchiveReal(&m_Radius);
        ar.ArchiveReal(&m_Speed);
        return 0;
    case ClassId + 1:
        ar.ArchiveReal(&m_RelativePos.x);
        ar.ArchiveReal(&m_RelativePos.y);
        ar.ArchiveReal(&m_RelativePos.z);
        ar.ArchiveReal(&m_Inclination);
        return 0;
    case ClassId + 2:
        ar.ArchiveReal(&m_FocusMove.x);
        ar.ArchiveReal(&m_FocusMove.y);
        ar.ArchiveReal(&m_FocusMove.z);
        return 0;
    default:
        return COrqMenuObject::ArchiveChunk(ar, chunkId);
    }
}

void COrqMenuList3d::SetRadius(f32 radius)
{
    // Written as a negated test so that NaN is refused along with any radius up to 0.5.
    if (!(radius > 0.5f))
        return;
    m_Radius = radius;
    LayoutItems();
}

void COrqMenuList3d::SetSpeed(f32 speed)
{
    // Only a positive speed is kept, so the turn always shrinks and LayoutItems can divide by it.
    if (speed > 0.f)
        m_Speed = speed;
}

void COrqMenuList3d::SetCurrentElem(u32 index)
{
    if (index >= GetItemCount())
        return;
    // The circle jumps to the new layout without a turn; only the new item's focus-gained script
    // runs.
    m_CurrentElem = index;
    LayoutItems();
    RunItemScript(index, true);
}

void COrqMenuList3d::ButtonStackSet()
{
    if (m_CurrentElem >= GetItemCount() || !GetNod())
        return;
    u32 index = m_CurrentElem;
    // The index goes through SetValue to the bound member, which may store another value;
    // ChooseBound reads it back.
    SetValue(&index);
}

bool COrqMenuList3d::CanBindMember()
{
    // An enumeration's value is an index as well: the game's site member is
    // one.
    const CMwMemberInfo* member = GetBindableMember();
    return member && (member->m_TypeCode == EMwType_Natural || member->m_TypeCode == EMwType_Enum);
}

bool COrqMenuList3d::WritesBoundMember()
{
    // Writing needs the flag, a bound node and a non-empty member path, all three.
    return HasFlag(Flag_BoundByPath) && GetNod() != nullptr && GetMemberPath().GetCount() != 0;
}

u32 COrqMenuList3d::ReadBoundMember()
{
    CMwValueHolder value;
    // NoItem is returned when nothing is bound or no value came back; the value is read as a u32.
    if (!WritesBoundMember() || !GetValue(&value) || !value.m_Value)
        return NoItem;
    return *static_cast<const u32*>(value.m_Value);
}

// ---------------------------------------------------------------------------
// Control

void COrqMenuList3d::OnAddedToScene()
{
    COrqMenuObject::OnAddedToScene();
    if (CSalvorin* game = GetGame())
    {
        // The game's site index becomes the current element when it names an item; otherwise the
        // current element is kept.
        const u32 site = game->GetSiteIndex();
        if (site < GetItemCount())
        {
            m_CurrentElem = site;
            RunItemScript(site, true);
        }
    }
    LayoutItems();
}

void COrqMenuList3d::BuildVisual()
{
    COrqMenuObject::BuildVisual();
    if (!HasFlag(Flag_HasSolid))
    {
        // Without a solid, an invisible 10 by 10 quad centred on the control is added and the root
        // made pickable.
        CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
        quad->SetQuadCount(1);
        const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
        quad->SetQuadCentered(0.f, 0.f, 10.f, 10.f, white, 0);
        if (CPlugTree* tree = AddVisualTree(quad.Get()))
            tree->SetFlag(CPlugTree::Flag_IsVisible, false);
        if (CPlugTree* root = GetTree())
            root->SetFlag(CPlugTree::Flag_IsPickable, true);
    }
    // The binding's member path names a member of the parent container.
    const bool byPath = HasFlag(Flag_BoundByPath);
    CControlContainer* parent = GetParent();
    const char* stack = GetStackText().GetText();
    if (parent && stack && stack[0] != 0)
        BindMember(parent, stack);
    // The flag is put back after BindMember, so binding by the stack text does not change the
    // UseButtonSetStack choice.
    SetFlag(Flag_BoundByPath, byPath);
}

CControl* COrqMenuList3d::FocusNext()
{
    // Focus enters at the current item (item 0 when the index is out of range) only while the list
    // itself is not focused; FocusPrevious does the same.
    if (IsFocused() || GetItemCount() == 0)
        return nullptr;
    return GetChild(m_CurrentElem < GetItemCount() ? m_CurrentElem : 0);
}

CControl* COrqMenuList3d::FocusPrevious()
{
    return FocusNext();
}

// ---------------------------------------------------------------------------
// The circle

f32 COrqMenuList3d::StepAngle() const
{
    // Callers check for zero items first; with 6 items the step is 2π/6, about 1.047.
    return List3dTwoPi / static_cast<f32>(GetItemCount());
}

void COrqMenuList3d::RunItemScript(u32 index, bool gained)
{
    if (index >= GetItemCount())
        return;
    CControl* item = GetChild(index);
    // GetChild is non-null here only as far as the index check above and the item count agree.
    CMwCmdBlockMain* script = gained ? item->GetFocusGainedScript() : item->GetFocusLostScript();
    if (script)
        script->RunOnNod(item);
}

const GmIso4* COrqMenuList3d::GetEye() const
{
    // A menu page's 3D children go into the menus' 3D scene, which the menu
    // camera sees from the scene's camera location: the circle stands before
    // that eye. A scene seen from the origin leaves the items where they are.
    CSceneSector* sector = GetSector();
    CScene* scene = sector ? sector->GetScene() : nullptr;
    if (!scene || !scene->IsKindOf(CScene3d::ClassId))
        return nullptr;
    const GmIso4& eye = static_cast<CScene3d*>(scene)->m_CameraLocation;
    // A scene camera at the origin gives nullptr, and items keep their circle place.
    return eye.IsNear(GmIso4Identity) ? nullptr : &eye;
}

void COrqMenuList3d::PlaceItem(u32 index, f32 angle, const GmVec3& offset)
{
    CControl* item = GetChild(index);
    GmIso4 location;
    if (const GmIso4* current = item->GetLocation())
        location = *current;
    else
        location.SetIdentity();
    // With radius 2 and inclination 0.5, angle 0 gives (0, -1, 2) plus offsets, angle π gives (0,
    // 1, 6): the current item is nearest and lowest, the opposite one farthest.
    location.m_Trans.x = m_Radius * std::sin(angle) + offset.x + m_RelativePos.x;
    location.m_Trans.y = -m_Radius * m_Inclination * std::cos(angle) + offset.y + m_RelativePos.y;
    location.m_Trans.z = m_Radius * (2.f - std::cos(angle)) + offset.z + m_RelativePos.z;
    if (const GmIso4* eye = GetEye())
    {
        // Before the eye: its turn, and the place on the circle seen from it.
        GmIso4 local = GmIso4Identity;
        local.m_Trans = location.m_Trans;
        // The item's place is carried into the eye's frame and its rotation replaced by the eye's.
        location.SetProduct(local, *eye);
    }
    item->SetLocation(location);
}

void COrqMenuList3d::LayoutItems()
{
    const u32 count = GetItemCount();
    if (count == 0)
        return;
    const f32 step = StepAngle();
    const GmVec3 none{0.f, 0.f, 0.f};
    // Update adds FocusMove per second during a turn lasting step/Speed seconds; with a step of
    // 1.047 and speed 2, the front item rests at FocusMove times 0.52.
    const GmVec3 front = m_Speed > 0.f ? m_FocusMove * (step / m_Speed) : none;
    for (u32 i = 0; i < count; ++i)
    {
        // The signed cast keeps items before the current one at negative angles instead of
        // wrapping the unsigned difference.
        const f32 angle = static_cast<f32>(static_cast<s64>(i) - static_cast<s32>(m_CurrentElem)) * step;
        PlaceItem(i, angle, i == m_CurrentElem ? front : none);
    }
}

void COrqMenuList3d::Move(s32 d)
{
    const u32 count = GetItemCount();
    if (d == 0 || count == 0)
        return;
    // A turn that overshot below 0 counts as finished.
    if (m_RemainingAngle <= 0.f)
        m_RemainingAngle = 0.f;
    // While a turn runs, a press in the same direction (or with no direction yet) is dropped; only
    // the opposite direction reverses it.
    if (m_RemainingAngle != 0.f && (m_Direction == d || m_Direction == 0))
        return;
    RunItemScript(m_CurrentElem, false);
    const u32 from = m_CurrentElem;
    const s32 previousDirection = m_Direction;
    m_LastStepTime = ControlEffectNow();
    m_Direction = d;
    // An out-of-range index restarts at 0 going forward or at the last item going back; otherwise
    // the index wraps, so 4 of 5 moving forward becomes 0.
    if (m_CurrentElem >= count)
        m_CurrentElem = d > 0 ? 0 : count - 1;
    else if (d > 0)
        m_CurrentElem = m_CurrentElem + 1 < count ? m_CurrentElem + 1 : 0;
    else
        m_CurrentElem = m_CurrentElem > 0 ? m_CurrentElem - 1 : count - 1;
    const f32 previousAngle = m_RemainingAngle;
    // A fresh move turns one full step; a reversal with 0.3 left of a 1.047 step turns back only
    // the 0.747 already travelled.
    m_RemainingAngle = StepAngle() - m_RemainingAngle;
    // When ChooseBound restores the old state it has already run the old item's gained script, so
    // this move stops here.
    if (WritesBoundMember() && !ChooseBound(from, previousDirection, previousAngle, d))
        return;
    RunItemScript(m_CurrentElem, true);
    m_FocusOffset = GmVec3{0.f, 0.f, 0.f};
}

bool COrqMenuList3d::ChooseBound(u32 from, s32 previousDirection, f32 previousAngle, s32 d)
{
    // The member may take another value than the one written (a locked site
    // is refused and the next open one chosen): the circle turns on to it,
    // or back where it was when the member kept its value.
    ButtonStackSet();
    const u32 count = GetItemCount();
    const u32 chosen = ReadBoundMember();
    if (chosen >= count || chosen == m_CurrentElem)
        return true;
    const u32 from0 = from < count ? from : 0;
    // Steps counted in the move's direction: 6 items, from 1 forward to a chosen 3 gives (3 + 6 -
    // 1) % 6 = 2; 0 means the member stayed on the starting item.
    const u32 steps = d > 0 ? (chosen + count - from0) % count : (from0 + count - chosen) % count;
    if (steps == 0)
    {
        m_CurrentElem = from;
        m_Direction = previousDirection;
        m_RemainingAngle = previousAngle;
        RunItemScript(from, true);
        return false;
    }
    m_CurrentElem = chosen;
    // One step is already in m_RemainingAngle, so only the extra ones are added.
    m_RemainingAngle += static_cast<f32>(steps - 1) * StepAngle();
    return true;
}

void COrqMenuList3d::FollowBoundMember()
{
    // Another control (the page's site line) changed the member: the circle
    // turns the short way to its value.
    const u32 count = GetItemCount();
    const u32 chosen = ReadBoundMember();
    if (chosen >= count || chosen == m_CurrentElem)
        return;
    if (m_CurrentElem >= count)
    {
        SetCurrentElem(chosen);
        return;
    }
    // Forward distance to the member's value; with 6 items, from 5 to 1 gives 2 (forward, two
    // steps), to 3 gives 4 (back, two steps), and a tie at 3 goes forward.
    const u32 ahead = (chosen + count - m_CurrentElem) % count;
    const bool forward = ahead <= count / 2;
    RunItemScript(m_CurrentElem, false);
    m_Direction = forward ? 1 : -1;
    m_RemainingAngle = static_cast<f32>(forward ? ahead : count - ahead) * StepAngle();
    m_LastStepTime = ControlEffectNow();
    m_CurrentElem = chosen;
    RunItemScript(m_CurrentElem, true);
    m_FocusOffset = GmVec3{0.f, 0.f, 0.f};
}

void COrqMenuList3d::Update()
{
    const u32 count = GetItemCount();
    if (count == 0)
        return;
    if (GetSector())
    {
        const bool left = CControlKeys::TakeLeft();
        const bool right = CControlKeys::TakeRight();
        const bool enter = CControlKeys::TakeEnter();
        // Right turns back one item and Left forward one; pressing both counts as Right.
        const s32 d = right ? -1 : (left ? 1 : 0);
        if (enter)
        {
            CControlContainer* parent = GetParent();
            // Enter returns to the previous menu only when the parent is a game menu frame that
            // has a menu.
            if (parent && parent->IsKindOf(CGameMenuFrame::ClassId))
                if (CGameMenu* menu = static_cast<CGameMenuFrame*>(parent)->GetMenu())
                    menu->Back();
        }
        Move(d);
        // The bound member is followed only once the circle stands still, so a running turn is not
        // cut short by its own write.
        if (m_RemainingAngle <= 0.f)
            FollowBoundMember();
    }
    if (m_RemainingAngle > 0.f)
    {
        const u32 now = ControlEffectNow();
        // ControlEffectNow counts milliseconds; dt is the time in seconds since the last step.
        const f32 dt = static_cast<f32>(now - m_LastStepTime) / 1000.f;
        m_RemainingAngle -= dt * m_Speed;
        if (m_RemainingAngle < 0.f)
            m_RemainingAngle = 0.f;
        else
            m_FocusOffset += m_FocusMove * dt;
        const f32 step = StepAngle();
        const GmVec3 none{0.f, 0.f, 0.f};
        for (u32 i = 0; i < count; ++i)
        {
            // Each item trails its final place by the remaining angle in the turn's direction, so
            // at 0 the layout matches LayoutItems without the focus offset from there.
            const f32 angle = static_cast<f32>(static_cast<s64>(i) - static_cast<s32>(m_CurrentElem)) * step +
                              static_cast<f32>(m_Direction) * m_RemainingAngle;
            PlaceItem(i, angle, i == m_CurrentElem ? m_FocusOffset : none);
        }
        m_LastStepTime = now;
    }
}
