/*
 * Keeps a counted list of controls that lose focus together. AddControl and RemoveControl change
 * both the list and the control's CanHaveFocus and focus-group flags. Reflection (VirtualAdd,
 * VirtualSub) and the archive chunk change only the list. IndexOf is the membership test both
 * direct calls rely on.
 */
#include "control/ControlFocusGroup.h"

#include "control/Control.h"
#include "control/ControlArchive.h"
#include "light/GxLightAccess.h"
#include "scene/SceneNodList.h"

MW_REGISTER_CLASS(CControlFocusGroup, CMwNod)

struct CControlFocusGroup::SMwMembers
{
    using C = CControlFocusGroup;
    static inline CMwMemberInfoContainer Controls = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberControls, "Controls",
        MW_FIELD(C, m_Controls), "Controls",
        MwAccess_Read | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "Control", &CControl::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Controls};
};
MW_REGISTER_MEMBERS(CControlFocusGroup, CControlFocusGroup::SMwMembers::Table)

CControlFocusGroup::CControlFocusGroup() = default;

CControlFocusGroup::~CControlFocusGroup()
{
    ReleaseAll();
}

void CControlFocusGroup::ReleaseAll()
{
    // Every reference is released. The per-control callback does nothing, so the controls keep the
    // flags the group gave them.
    SceneListReleaseAll(m_Controls, [](CControl*) {});
}

s32 CControlFocusGroup::IndexOf(const CControl* control) const
{
    return SceneListIndexOf(m_Controls, control);
}

void CControlFocusGroup::AddControl(CControl* control)
{
    // Null and duplicates are ignored, so each control is held at most once and IndexOf finds a
    // single entry.
    if (!control || IndexOf(control) >= 0)
        return;
    SceneListAdd(m_Controls, control);
    control->SetFlag(CControl::Flag_CanHaveFocus, false);
    control->SetFlag(CControl::Flag_InFocusGroup, true);
}

s32 CControlFocusGroup::RemoveControl(CControl* control)
{
    const s32 index = IndexOf(control);
    if (index < 0)
        return -1;
    // The taken reference lives until return, keeping the control alive while its flags are
    // restored. It is released afterwards.
    CMwNodRef<CControl> held = SceneListTake(m_Controls, static_cast<u32>(index));
    control->SetFlag(CControl::Flag_InFocusGroup, false);
    control->SetFlag(CControl::Flag_CanHaveFocus, true);
    return index;
}

// Through reflection only the array changes, never the controls' flags.
u32 CControlFocusGroup::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberControls)
        return CMwNod::VirtualAdd(path, value);
    path->Pop(nullptr);
    CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
    // The value is taken as a node pointer; null or a non-control answers NullOrRange before
    // anything is added.
    if (!nod || !nod->IsKindOf(CControl::ClassId))
        return MwParam_NullOrRange;
    SceneListAdd(m_Controls, static_cast<CControl*>(nod));
    return MwParam_Ok;
}

u32 CControlFocusGroup::VirtualSub(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberControls)
        return CMwNod::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // With three controls, index 3 or higher fails, and so does a path with no element index.
    if (!MwPopElementIndex(path, value, index) || index >= m_Controls.GetCount())
        return MwParam_NullOrRange;
    SceneListTake(m_Controls, index);
    return MwParam_Ok;
}

u32 CControlFocusGroup::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // Other chunk ids go to the node base class.
    if (chunkId != ClassId)
        return CMwNod::ArchiveChunk(ar, chunkId);
    ControlArchiveNodList(ar, m_Controls, CControl::ClassId, "grouped controls");
    return 0;
}
