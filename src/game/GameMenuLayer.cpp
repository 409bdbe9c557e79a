/*
 * Keeps a list of planes, one per child, in step with the container's children, and runs the
 * slide-in effect. Each child operation first rebuilds the list if it is out of step, or edits it
 * next to the common layer's own work. The child's MenuPlane flag is used when the list has no
 * entry for that child. StartShowEffect records the frame time and installs the update command
 * made in the constructor. UpdateShowEffect then moves the placed children each frame until its
 * last step puts them on their placements.
 */
#include "game/GameMenuLayer.h"

#include "control/ControlContainer.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmBox.h"
#include "hms/HmsItem.h"
#include "plug/tree/PlugTree.h"

#include <cmath>

MW_REGISTER_CLASS(CGameMenuLayer, CControlLayerCommon)

namespace
{
constexpr const char* s_EffectTypeNames[] = {"Right", "Left", "Up", "Down"};
// The menu labels' class: after each move a label lays out its own layer.
constexpr u32 MenuLabelizedClassId = 0x0300E000;

// Milliseconds of the command buffer's timer, which the effect turns into seconds with 0.001; 0
// when there is no buffer core.
u32 FrameTimeNow()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetTimer().GetTime() : 0;
}

// A menu label lays its own line out again (top-level).
void LayOutLabelized(CControl& child)
{
    if (!child.IsKindOf(MenuLabelizedClassId) || !child.IsKindOf(CControlContainer::ClassId))
        return;
    if (CControlLayer* layer = static_cast<CControlContainer&>(child).GetLayer())
    {
        // The reference keeps the layer alive while DoLayout runs.
        CMwNodRef<CControlLayer> held = layer;
        layer->DoLayout(false);
    }
}
} // namespace

struct CGameMenuLayer::SMwMembers
{
    using C = CGameMenuLayer;
    static constexpr u32 ReadWrite = MwAccess_Read | MwAccess_Write;
    static inline CMwMemberInfo Distance = MwMemberValue(EMwType_Real, MemberDistance, "Distance",
                                                         MW_FIELD(C, m_Distance), "Distance", ReadWrite);
    static inline CMwMemberInfo Factor =
        MwMemberValue(EMwType_Real, MemberFactor, "Factor", MW_FIELD(C, m_Factor), "Factor", ReadWrite);
    static inline CMwMemberInfoAction StartShowEffect =
        MwMemberAction(MemberStartShowEffect, "StartShowEffect", MW_ACTION(C, StartShowEffect),
                       "StartShowEffect", MwAccess_Write);
    static inline CMwMemberInfoEnum EffectType =
        MwMemberEnum(MemberEffectType, "EffectType", MW_FIELD(C, m_EffectType), "Effect Type", ReadWrite,
                     MwToolFlags_Default, "EffectType", s_EffectTypeNames);
    static inline CMwMemberInfo DeltaChild = MwMemberValue(
        EMwType_Real, MemberDeltaChild, "DeltaChild", MW_FIELD(C, m_DeltaChild), "Delta Child", ReadWrite);
    static inline CMwMemberInfo* const Table[] = {&Distance, &Factor, &StartShowEffect, &EffectType,
                                                  &DeltaChild};
};
MW_REGISTER_MEMBERS(CGameMenuLayer, CGameMenuLayer::SMwMembers::Table)

CGameMenuLayer::CGameMenuLayer()
{
    // Made once per layer but not installed; only StartShowEffect installs it.
    m_EffectCmd = new CMwCmdFastCall(this, &CGameMenuLayer::UpdateShowEffect);
    m_EffectCmd->SetScheme(EMwScheme_Update);
}

CGameMenuLayer::~CGameMenuLayer()
{
    if (m_EffectCmd)
        m_EffectCmd->Uninstall();
}

// ---------------------------------------------------------------------------
// Planes

u32 CGameMenuLayer::PlaneOfFlag(const CControl& child)
{
    return child.HasFlag(CControl::Flag_MenuPlane) ? 0u : 1u;
}

void CGameMenuLayer::RebuildPlanes()
{
    // Every entry comes from the child's flag, so a plane set earlier survives a rebuild only
    // through the flag that SetPlane wrote.
    m_Planes.clear();
    if (!m_Container)
        return;
    for (u32 i = 0; i < m_Container->GetChildCount(); ++i)
        m_Planes.push_back(PlaneOfFlag(*m_Container->GetChild(i)));
}

s32 CGameMenuLayer::GetPlane(CControl* child) const
{
    const s32 index = m_Container && child ? m_Container->GetChildIndex(child) : -1;
    if (index < 0)
        return -1;
    // Children that came in around the layer (a file's list) answer by flag.
    if (static_cast<u32>(index) >= m_Planes.size())
        return static_cast<s32>(PlaneOfFlag(*child));
    return static_cast<s32>(m_Planes[index]);
}

void CGameMenuLayer::SetPlane(CControl* child, u32 plane)
{
    const s32 index = m_Container && child ? m_Container->GetChildIndex(child) : -1;
    if (index < 0)
        return;
    // A list out of step with the children is rebuilt before it is indexed, so the index is in
    // range here.
    if (m_Planes.size() != m_Container->GetChildCount())
        RebuildPlanes();
    m_Planes[index] = plane;
    // The flag is written as well, so a later RebuildPlanes or the by-flag answer in GetPlane
    // gives the same plane.
    child->SetFlag(CControl::Flag_MenuPlane, plane == 0);
}

void CGameMenuLayer::SetContainer(CControlContainer* container)
{
    CControlLayerCommon::SetContainer(container);
    // The old container's planes mean nothing for the new one; with no container the list ends
    // empty.
    RebuildPlanes();
}

void CGameMenuLayer::AddChildWithFormat(CControl* control, const GmIso4& placement)
{
    if (!m_Container || !control)
        return;
    if (m_Planes.size() != m_Container->GetChildCount())
        RebuildPlanes();
    const u32 before = m_Container->GetChildCount();
    // The plane is known before the container puts the child into a scene.
    m_Planes.push_back(PlaneOfFlag(*control));
    CControlLayerCommon::AddChildWithFormat(control, placement);
    // The count did not grow, so the container did not take the child; the entry pushed for it is
    // taken back so that there is still one entry per child.
    if (m_Container && m_Container->GetChildCount() == before)
        m_Planes.pop_back();
}

s32 CGameMenuLayer::RemoveChild(CControl* control)
{
    const s32 index = CControlLayerCommon::RemoveChild(control);
    // An index outside the list, for a child the list never had, leaves the list unchanged.
    if (index >= 0 && static_cast<u32>(index) < m_Planes.size())
        m_Planes.erase(m_Planes.begin() + index);
    return index;
}

void CGameMenuLayer::MoveChild(u32 from, u32 to)
{
    // Example: with planes [0, 1, 1], moving from 0 to 2 erases the first entry to give [1, 1]; 2
    // is not below the new size 2, so the plane is appended, giving [1, 1, 0].
    if (from < m_Planes.size())
    {
        const u32 plane = m_Planes[from];
        m_Planes.erase(m_Planes.begin() + from);
        if (to < m_Planes.size())
            m_Planes.insert(m_Planes.begin() + to, plane);
        else
            m_Planes.push_back(plane);
    }
    CControlLayerCommon::MoveChild(from, to);
}

const GmIso4* CGameMenuLayer::GetIndexPlacement(u32 index) const
{
    const std::vector<GmIso4>& placements = GetPlacements();
    // In by-id mode no placement belongs to an index, so no child gets one.
    return !IsById() && index < placements.size() ? &placements[index] : nullptr;
}

void CGameMenuLayer::GetBox(GmBox& out)
{
    GmBox result{};
    bool any = false;
    const u32 count = m_Container ? m_Container->GetChildCount() : 0;
    for (u32 i = 0; i < count; ++i)
    {
        CControl* child = m_Container->GetChild(i);
        const GmIso4* placement = GetIndexPlacement(i);
        CPlugTree* tree = child->GetTree();
        if (GetPlane(child) != 0 || !placement || !tree)
            continue;
        GmBox box;
        box.SetTransformed(tree->GetBBox(), *placement);
        // The first box is taken as it is, so the union never starts from a zero box; with no
        // placed plane-0 child the result stays value-initialised.
        if (any)
            result.Add(box);
        else
            result = box;
        any = true;
    }
    out = result;
}

// ---------------------------------------------------------------------------
// Slide-in effect

void CGameMenuLayer::StartShowEffect()
{
    m_StartTime = FrameTimeNow();
    m_EffectCmd->Install();
}

void CGameMenuLayer::UpdateShowEffect()
{
    CControlContainer* container = m_Container;
    // With no container, or with no corpus in its item, the step uninstalls itself and moves
    // nothing.
    if (!container || container->GetItem()->GetCorpusCount() == 0)
    {
        m_EffectCmd->Uninstall();
        return;
    }
    // Both references keep the layer and the container alive through the SetLocation and label
    // layout calls below.
    CMwNodRef<CGameMenuLayer> self = this;
    CMwNodRef<CControlContainer> held = container;
    const u32 elapsed = FrameTimeNow() - m_StartTime;
    const f32 c = static_cast<f32>(elapsed) * 0.001f;
    const u32 n = container->GetChildCount();
    bool anyPlaced = false;
    for (u32 i = 0; i < n && !anyPlaced; ++i)
        anyPlaced = GetIndexPlacement(i) != nullptr;
    // Example with Distance 1 and Factor 1: the test is 0.001 > 1 / (c² + 1), which becomes true
    // once c² + 1 exceeds 1000, so the effect ends after about 31.6 seconds.
    const bool ends = !anyPlaced || m_Distance * 0.001f > m_Distance / (c * m_Factor * c + 1.f);
    // Uninstalling does not cut this step short: the loop below still runs once with ends true and
    // puts every child exactly on its placement.
    if (ends)
        m_EffectCmd->Uninstall();

    GmVec3 direction{0.f, 0.f, 0.f};
    switch (m_EffectType)
    {
    case Effect_Right:
        direction = {-1.f, 0.f, 0.f};
        break;
    case Effect_Left:
        direction = {1.f, 0.f, 0.f};
        break;
    case Effect_Up:
        direction = {0.f, 1.f, 0.f};
        break;
    case Effect_Down:
        direction = {0.f, -1.f, 0.f};
        break;
    default:
        break; // no direction: nothing moves
    }

    // The second bound stops the loop if a label's layout leaves the container with fewer children
    // during the step.
    for (u32 i = 0; i < n && i < container->GetChildCount(); ++i)
    {
        const GmIso4* placement = GetIndexPlacement(i);
        if (!placement)
            continue;
        CMwNodRef<CControl> child = container->GetChild(i);
        GmIso4 location = *placement;
        if (!ends)
        {
            // Example with n 3, DeltaChild 1, Distance 1 and Factor 1 at c 0: child 0 has h = -2/3
            // and offset e^(2/3) × 1 / (1/3) ≈ 5.84, while child 2 has h 0 and offset 1, so
            // earlier children start farther out.
            const f32 h = c - static_cast<f32>(n - i - 1) * m_DeltaChild / static_cast<f32>(n);
            f32 offset = std::exp(-h) * m_Distance / (h * m_Factor + 1.f);
            // A pole of the curve (h x Factor = -1) would throw the child away.
            if (!std::isfinite(offset))
                offset = 0.f;
            location.m_Trans.x += offset * direction.x;
            location.m_Trans.y += offset * direction.y;
            location.m_Trans.z += offset * direction.z;
        }
        // Each frame starts again from the stored placement, so offsets never add up from frame to
        // frame.
        child->SetLocation(location, nullptr);
        LayOutLabelized(*child);
    }
}
