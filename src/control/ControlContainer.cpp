/*
 * Holds a list of child controls, an optional layer that places them, focus groups, a create
 * script and a store of saved texts, and exposes them as members and procedures. Children normally
 * enter through AddChild, which goes through the layer when there is one and through AppendChild
 * otherwise, while RemoveChild detaches, unlinks and corrects the focus index. Focus runs along a
 * chain of containers: SetFocusChild and ClearFocusChild first tell the parent, and FocusNext and
 * FocusPrevious recurse into container children to find the next leaf that can take key focus. The
 * root alone owns the saved texts: SaveTexts clears them and PushText appends, RestoreTexts
 * rewinds the cursor and NextText reads, and both walks visit children in the same order. The Add
 * procedures read their arguments in declared order, make one control, bind or dress it, and
 * return it through the Control argument.
 */
#include "control/ControlContainer.h"

#include "control/ControlArchive.h"
#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlClassIds.h"
#include "control/ControlEntry.h"
#include "control/ControlEnum.h"
#include "control/ControlFocusGroup.h"
#include "control/ControlGridLabel.h"
#include "control/ControlLabel.h"
#include "control/ControlLayerCommon.h"
#include "control/ControlOverlay.h"
#include "control/ControlSlider.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwParamContainer.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec3.h"
#include "light/GxLightAccess.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/text/PlugRessourceStrings.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/Scene3d.h"
#include "scene/SceneNodList.h"
#include "scene/SceneSector.h"
#include "script/MwCmdBlockMain.h"

#include <vector>

MW_REGISTER_CLASS(CControlContainer, CControl)

namespace
{
// Argument types of the procedures: value type codes, or class ids for nodes.
// Position is declared as a string and passed as a 3-vector.
constexpr u32 ArgString = EMwType_String;
constexpr u32 ArgReal = EMwType_Real;
constexpr u32 ArgFont = CPlugFont::ClassId;
constexpr u32 ArgScript = CMwCmdBlockMain::ClassId;
// A class id of CMwNod means any node: CProcArgs::Nod skips the kind check for it.
constexpr u32 ArgNod = CMwNod::ClassId;
constexpr u8 In = MwArg_In;
constexpr u8 Out = MwArg_Out;

// Each procedure has three parallel arrays of the same length, giving the type, the name and the
// direction of each argument; the Proc function reads the arguments in this same order.
constexpr u32 s_RemoveTypes[] = {CControlEntry::ClassId};
constexpr const char* s_RemoveNames[] = {"Control"};
constexpr u8 s_RemoveDirs[] = {In};

// Control comes first and is Out, then Id, Position, Label, Font, Size and Script;
// ProcAddButtonScript reads them in exactly this order.
constexpr u32 s_ButtonScriptTypes[] = {
    CControlButton::ClassId, ArgString, ArgString, ArgString, ArgFont, ArgReal, ArgScript};
constexpr const char* s_ButtonScriptNames[] = {"Control", "Id",   "Position", "Label",
                                               "Font",    "Size", "Script"};
// Only the first argument is Out; it receives the new control once it has been added.
constexpr u8 s_ButtonScriptDirs[] = {Out, In, In, In, In, In, In};

// Same as the script button, but it ends with Nod and Stack (the member to bind) in place of
// Script; RunBoundProcedure reads those two last.
constexpr u32 s_ButtonStackTypes[] = {
    CControlButton::ClassId, ArgString, ArgString, ArgString, ArgFont, ArgReal, ArgNod, ArgString};
constexpr const char* s_ButtonStackNames[] = {"Control", "Id",   "Position", "Label",
                                              "Font",    "Size", "Nod",      "Stack"};
constexpr u8 s_ButtonStackDirs[] = {Out, In, In, In, In, In, In, In};

constexpr u32 s_LabelTypes[] = {CControlLabel::ClassId, ArgString, ArgString, ArgString, ArgFont, ArgReal};
constexpr const char* s_LabelNames[] = {"Control", "Id", "Position", "Label", "Font", "Size"};
constexpr u8 s_LabelDirs[] = {Out, In, In, In, In, In};

// A check has no text, so after Position it takes only a Real size, then Nod and Stack.
constexpr u32 s_CheckTypes[] = {CControlCheck::ClassId, ArgString, ArgString, ArgReal, ArgNod, ArgString};
constexpr const char* s_CheckNames[] = {"Control", "Id", "Position", "Size", "Nod", "Stack"};
constexpr u8 s_CheckDirs[] = {Out, In, In, In, In, In};

constexpr u32 s_EntryTypes[] = {
    CControlEntry::ClassId, ArgString, ArgString, ArgFont, ArgReal, ArgNod, ArgString};
// Entry and Enum share the names and directions in s_FontBindNames and s_FontBindDirs; their
// arrays differ only in the class of the Control argument.
constexpr u32 s_EnumTypes[] = {
    ControlClassId::Enum, ArgString, ArgString, ArgFont, ArgReal, ArgNod, ArgString};
constexpr const char* s_FontBindNames[] = {"Control", "Id", "Position", "Font", "Size", "Nod", "Stack"};
constexpr u8 s_FontBindDirs[] = {Out, In, In, In, In, In, In};

// Width and Height are two Reals read in that order by ProcAddSlider and ProcAddOverlay.
constexpr u32 s_SliderTypes[] = {
    CControlSlider::ClassId, ArgString, ArgString, ArgReal, ArgReal, ArgNod, ArgString};
constexpr const char* s_SliderNames[] = {"Control", "Id", "Position", "Width", "Height", "Nod", "Stack"};
constexpr u8 s_SliderDirs[] = {Out, In, In, In, In, In, In};

constexpr u32 s_OverlayTypes[] = {CControlOverlay::ClassId, ArgString, ArgString, ArgReal, ArgReal,
                                  CScene3d::ClassId};
constexpr const char* s_OverlayNames[] = {"Control", "Id", "Position", "Width", "Height", "Scene"};
constexpr u8 s_OverlayDirs[] = {Out, In, In, In, In, In};

// Layer and CreateScript have no field, so they are read and written only through VirtualGet and
// VirtualSet.
constexpr u32 NodGet = MwAccess_Read | MwAccess_VirtualGet;
constexpr u32 NodSet = MwAccess_Write | MwAccess_VirtualSet;
} // namespace

struct CControlContainer::SMwMembers
{
    using C = CControlContainer;
    static constexpr u32 Call = MwAccess_Write;
    // Whole-array access is read and write, while element assignments, adds and removals go
    // through VirtualSet, VirtualAdd and VirtualSub below.
    static inline CMwMemberInfoContainer Childs = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberChilds, "Childs", MW_FIELD(C, m_Childs),
        "Childs",
        MwAccess_Read | MwAccess_Write | MwAccess_Add | MwAccess_Sub | MwAccess_VirtualSet |
            MwAccess_VirtualAdd | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read | MwAccess_Write, "Control", &CControl::s_MwClassInfo);
    static inline CMwMemberInfoClass Layer =
        MwMemberClass(MemberLayer, "Layer", MW_NO_FIELD, "Layer", NodGet | NodSet, MwToolFlags_Default,
                      &CControlLayer::s_MwClassInfo);
    // Focus groups can be read and removed but not added through the member; VirtualSub takes a
    // group out by index.
    static inline CMwMemberInfoContainer FocusGroups = MwMemberContainer(
        MwContainerCode(EMwType_Class, EMwForm_FastBuffer), MemberFocusGroups, "FocusGroups",
        MW_FIELD(C, m_FocusGroups), "Focus Groups", MwAccess_Read | MwAccess_Sub | MwAccess_VirtualSub,
        MwToolFlags_Default, MwAccess_Read, "FocusGroup", &CControlFocusGroup::s_MwClassInfo);
    static inline CMwMemberInfoClass CreateScript =
        MwMemberClass(MemberCreateScript, "CreateScript", MW_NO_FIELD, "Create Script", NodGet | NodSet,
                      MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfo UseScript =
        MwMemberValue(EMwType_Bool, MemberUseScript, "UseScript", MW_FIELD(C, m_UseScript), "Use Script",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfoProc RemoveControl =
        MwMemberProc(MemberRemoveControl, "RemoveControl", MW_PROC(C, ProcRemoveControl), "Remove Control",
                     Call, MwToolFlags_Default, s_RemoveTypes, s_RemoveNames, s_RemoveDirs);
    static inline CMwMemberInfoProc AddButtonScript = MwMemberProc(
        MemberAddButtonScript, "AddButtonScript", MW_PROC(C, ProcAddButtonScript), "Add Button Script", Call,
        MwToolFlags_Default, s_ButtonScriptTypes, s_ButtonScriptNames, s_ButtonScriptDirs);
    static inline CMwMemberInfoProc AddButtonStack = MwMemberProc(
        MemberAddButtonStack, "AddButtonStack", MW_PROC(C, ProcAddButtonStack), "Add Button Stack", Call,
        MwToolFlags_Default, s_ButtonStackTypes, s_ButtonStackNames, s_ButtonStackDirs);
    static inline CMwMemberInfoProc AddLabel =
        MwMemberProc(MemberAddLabel, "AddLabel", MW_PROC(C, ProcAddLabel), "Add Label", Call,
                     MwToolFlags_Default, s_LabelTypes, s_LabelNames, s_LabelDirs);
    static inline CMwMemberInfoProc AddCheck =
        MwMemberProc(MemberAddCheck, "AddCheck", MW_PROC(C, ProcAddCheck), "Add Check", Call,
                     MwToolFlags_Default, s_CheckTypes, s_CheckNames, s_CheckDirs);
    static inline CMwMemberInfoProc AddEntry =
        MwMemberProc(MemberAddEntry, "AddEntry", MW_PROC(C, ProcAddEntry), "Add Entry", Call,
                     MwToolFlags_Default, s_EntryTypes, s_FontBindNames, s_FontBindDirs);
    static inline CMwMemberInfoProc AddEnum =
        MwMemberProc(MemberAddEnum, "AddEnum", MW_PROC(C, ProcAddEnum), "Add Enum", Call, MwToolFlags_Default,
                     s_EnumTypes, s_FontBindNames, s_FontBindDirs);
    static inline CMwMemberInfoProc AddSlider =
        MwMemberProc(MemberAddSlider, "AddSlider", MW_PROC(C, ProcAddSlider), "Add Slider", Call,
                     MwToolFlags_Default, s_SliderTypes, s_SliderNames, s_SliderDirs);
    static inline CMwMemberInfoProc AddOverlay =
        MwMemberProc(MemberAddOverlay, "AddOverlay", MW_PROC(C, ProcAddOverlay), "Add Overlay", Call,
                     MwToolFlags_Default, s_OverlayTypes, s_OverlayNames, s_OverlayDirs);
    // The registered member table; each Member id in a switch below must match an entry here.
    static inline CMwMemberInfo* const Table[] = {
        &Childs,         &Layer,    &FocusGroups, &CreateScript, &UseScript, &RemoveControl, &AddButtonScript,
        &AddButtonStack, &AddLabel, &AddCheck,    &AddEntry,     &AddEnum,   &AddSlider,     &AddOverlay};
};
MW_REGISTER_MEMBERS(CControlContainer, CControlContainer::SMwMembers::Table)

CControlContainer::CControlContainer()
{
    // Clears Flag_Stored and Flag_BoundByPath, and starts with a common layer, so AddChild places
    // children with a translation from the start.
    GetFocusCmd()->SetScheme(EMwScheme_Update);
    SetFlag(Flag_Stored | Flag_BoundByPath, false);
    // The temporary reference holds the new layer while SetLayer stores it; after the statement
    // m_Layer alone keeps it.
    SetLayer(CMwNodRef<CControlLayer>(new CControlLayerCommon).Get());
}

CControlContainer::~CControlContainer()
{
    // Focus groups go first. The layer is unlinked so it no longer points back at this container.
    // Children are then released, and a parent is cleared only where it still points here.
    ReleaseFocusGroups();
    if (m_Layer)
        m_Layer->SetContainer(nullptr);
    m_Layer = nullptr;
    SceneListReleaseAll(m_Childs,
                        [this](CControl* child)
                        {
                            if (child->GetParent() == this)
                                child->SetParent(nullptr);
                        });
}

// ---------------------------------------------------------------------------
// Children

bool CControlContainer::IsSelfOrAncestor(const CControl* control) const
{
    // Walks up the parent chain from this container; finding the control there means adding it
    // would close a loop.
    for (const CControlContainer* c = this; c; c = c->GetParent())
        if (c == control)
            return true;
    return false;
}

// Refuses a null control, one that already has a parent, and this container or any of its
// ancestors; returns true only when the child was appended and parented.
bool CControlContainer::AppendChild(CControl* child)
{
    if (!child || child->GetParent() || IsSelfOrAncestor(child))
        return false;
    SceneListAdd(m_Childs, child);
    child->SetParent(this);
    return true;
}

// Removes only the list entry and the parent link; the focus index is left alone, and RemoveChild
// corrects it. Returns the old index, or -1 when the control is not a child.
s32 CControlContainer::EraseChild(CControl* child)
{
    const s32 index = GetChildIndex(child);
    if (index < 0)
        return -1;
    // The taken reference keeps the child alive while SetParent runs, even if the list held its
    // last reference.
    CMwNodRef<CControl> held = SceneListTake(m_Childs, static_cast<u32>(index));
    child->SetParent(nullptr);
    return index;
}

// Success is judged by the child count growing, because the layer calls report nothing. For
// example, with 3 children before and a layer that refuses the child, the count stays 3 and the
// call returns false.
bool CControlContainer::AddChild(CControl* child, const GmVec3& position)
{
    const u32 before = GetChildCount();
    // Only a common layer takes a placement: an identity rotation with the given position as its
    // translation. Any other layer gets just the child.
    if (m_Layer && m_Layer->IsKindOf(CControlLayerCommon::ClassId))
    {
        GmIso4 placement;
        placement.SetIdentity();
        placement.SetTranslation(position);
        static_cast<CControlLayerCommon*>(m_Layer.Get())->AddChildWithFormat(child, placement);
    }
    else if (m_Layer)
        m_Layer->AddChild(child);
    else
        AppendChild(child);
    return GetChildCount() > before;
}

// Places the child at the origin.
bool CControlContainer::AddChild(CControl* child)
{
    return AddChild(child, GmVec3{0.f, 0.f, 0.f});
}

s32 CControlContainer::GetChildIndex(const CControl* child) const
{
    return SceneListIndexOf(m_Childs, child);
}

// Detaches a child that sits in a sector, then removes it through the layer or directly, then
// shifts the focus index. Returns the removed index, or -1 for null or a control that is not a
// child.
s32 CControlContainer::RemoveChild(CControl* child)
{
    if (!child)
        return -1;
    if (child->GetSector())
        child->Detach();
    const s32 index = m_Layer ? m_Layer->RemoveChild(child) : EraseChild(child);
    if (index < 0)
        return -1;
    // Focus 2 with child 1 removed gives 1, so it still names the same control. Focus 2 with child
    // 2 removed gives 1, and focus 0 with child 0 removed gives -1.
    if (m_FocusIndex >= index)
        --m_FocusIndex;
    return index;
}

void CControlContainer::RemoveAllChilds()
{
    // Works on a copy of references, because each RemoveChild shrinks m_Childs during the walk.
    std::vector<CMwNodRef<CControl>> copy(m_Childs.begin(), m_Childs.end());
    for (const CMwNodRef<CControl>& child : copy)
        RemoveChild(child.Get());
}

// Appends the list entry alone, with no parent or loop check and no SetParent; null is ignored.
void CControlContainer::AppendChildEntry(CControl* child)
{
    if (child)
        SceneListAdd(m_Childs, child);
}

// Searches from the end, so the last copy of a duplicated entry goes first. The focus index moves
// with the list: dropping the focused entry clears it, and for focus 3 with entry 1 dropped it
// becomes 2.
bool CControlContainer::DropChildEntry(CControl* child)
{
    for (u32 i = m_Childs.GetCount(); i-- > 0;)
    {
        if (m_Childs[i] != child)
            continue;
        const s32 index = static_cast<s32>(i);
        if (m_FocusIndex == index)
            m_FocusIndex = -1;
        else if (m_FocusIndex > index)
            --m_FocusIndex;
        CMwNodRef<CControl> dropped = SceneListTake(m_Childs, i);
        return true;
    }
    return false;
}

// Takes the entry out, appends it, then swaps it back down to the target. With 5 children, from 1
// to 3: after the take the count is 4 and the entry sits at 4, and one swap brings it to 3. A
// target of 4 or more leaves it last. The caller must ensure from is in range.
void CControlContainer::MoveChildEntry(u32 from, u32 to)
{
    CMwNodRef<CControl> child = SceneListTake(m_Childs, from);
    const u32 count = m_Childs.GetCount();
    // Detach hands the taken reference over to the list.
    m_Childs.Add(child.Detach());
    if (to >= count)
        return;
    for (u32 i = count; i > to; --i)
        std::swap(m_Childs[i], m_Childs[i - 1]);
}

// Ignores a move to the same place and a source past the end. The layer is told first, then the
// list is reordered; a target past the end puts the child last.
void CControlContainer::MoveChild(u32 from, u32 to)
{
    if (from == to || from >= GetChildCount())
        return;
    if (m_Layer)
        m_Layer->MoveChild(from, to);
    MoveChildEntry(from, to);
}

// The old layer is moved out first, so m_Layer already holds the new one when the old one is
// unlinked. Setting the same layer again does not unlink it but links it again. The old reference
// keeps the old layer alive until the function returns.
void CControlContainer::SetLayer(CControlLayer* layer)
{
    CMwNodRef<CControlLayer> old = std::move(m_Layer);
    m_Layer = layer;
    if (old && old.Get() != layer)
        old->SetContainer(nullptr);
    if (layer)
        layer->SetContainer(this);
}

// Removing the script also turns UseScript off, so a stored flag never asks for a missing script.
void CControlContainer::SetCreateScript(CMwCmdBlockMain* script)
{
    StoreScript(m_CreateScript, script);
    if (!script)
        m_UseScript = 0;
}

void CControlContainer::NewFocusGroup()
{
    // The temporary reference holds the new group until the list stores it.
    SceneListAdd(m_FocusGroups, CMwNodRef<CControlFocusGroup>(new CControlFocusGroup).Get());
}

void CControlContainer::ReleaseFocusGroups()
{
    // Releases every group with no work per item; groups keep no back link to undo.
    SceneListReleaseAll(m_FocusGroups, [](CControlFocusGroup*) {});
}

// ---------------------------------------------------------------------------
// Members

u32 CControlContainer::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    // Layer and CreateScript have no field, so they are answered from the held references; every
    // other member goes to the control.
    switch (MwCurrentMemberId(path))
    {
    case MemberLayer:
        return MwAnswerNod(path, out, m_Layer.Get());
    case MemberCreateScript:
        return MwAnswerNod(path, out, m_CreateScript.Get());
    default:
        return CControl::VirtualGet(path, out);
    }
}

namespace
{
// The node a node assignment carries (none for a null value).
CMwNod* AssignedNod(const void* value)
{
    // A node assignment carries the node pointer itself as its value.
    return static_cast<CMwNod*>(const_cast<void*>(value));
}
} // namespace

u32 CControlContainer::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    u32 result = MwParam_Ok;
    switch (id)
    {
    case MemberLayer:
    {
        // When the forward handles the call, the lambda passes the assignment to the current
        // layer's own ParamSet and its result is returned; otherwise the layer itself is replaced.
        if (MwForwardPastNod(path, m_Layer.Get(), result, [&](CMwNod& n) { return n.ParamSet(path, value); }))
            return result;
        CMwNod* nod = AssignedNod(value);
        // Null is accepted and removes the layer; a node of any other class is refused with
        // NullOrRange and leaves the layer as it was.
        if (nod && !nod->IsKindOf(CControlLayer::ClassId))
            return MwParam_NullOrRange;
        SetLayer(static_cast<CControlLayer*>(nod));
        return MwParam_Ok;
    }
    case MemberCreateScript:
    {
        if (MwForwardPastNod(path, m_CreateScript.Get(), result,
                             [&](CMwNod& n) { return n.ParamSet(path, value); }))
            return result;
        CMwNod* nod = AssignedNod(value);
        if (nod && !nod->IsKindOf(CMwCmdBlockMain::ClassId))
            return MwParam_NullOrRange;
        SetCreateScript(static_cast<CMwCmdBlockMain*>(nod));
        return MwParam_Ok;
    }
    case MemberChilds:
    {
        // Pops the member id, after which the path must name an element.
        path->Pop(nullptr);
        if (!path->HasCurrent())
            return MwParam_Ok; // the array itself is not assigned
        u32 index = 0;
        const u32 select = MwSelectContainerElement(
            path, reinterpret_cast<CMwNod* const*>(m_Childs.GetData()), m_Childs.GetCount(), &index);
        if (select != MwParam_Ok)
            return select;
        // A path that goes on past the element is set on that child.
        if (path->HasCurrent())
            return m_Childs[index]->ParamSet(path, value);
        // Only a control that is already a child can take an element: it
        // moves there. Any other control is refused.
        const s32 from = GetChildIndex(static_cast<const CControl*>(AssignedNod(value)));
        if (from < 0)
            return MwParam_NullOrRange;
        MoveChild(static_cast<u32>(from), index);
        return MwParam_Ok;
    }
    default:
        return CControl::VirtualSet(path, value);
    }
}

// Only forwards an add into a chosen child; an add aimed at the array itself returns Ok and does
// nothing.
u32 CControlContainer::VirtualAdd(CMwMemberPath* path, const void* value)
{
    if (MwCurrentMemberId(path) != MemberChilds)
        return CControl::VirtualAdd(path, value);
    path->Pop(nullptr);
    if (!path->HasCurrent())
        return MwParam_Ok; // adding to the array directly does nothing
    u32 index = 0;
    const u32 select = MwSelectContainerElement(path, reinterpret_cast<CMwNod* const*>(m_Childs.GetData()),
                                                m_Childs.GetCount(), &index);
    if (select != MwParam_Ok)
        return select;
    return m_Childs[index]->ParamAdd(path, value);
}

u32 CControlContainer::VirtualSub(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id != MemberChilds && id != MemberFocusGroups)
        return CControl::VirtualSub(path, value);
    path->Pop(nullptr);
    u32 index = 0;
    // The index comes from the path or the value. A bad or out-of-range index is refused, and
    // otherwise the taken reference is dropped at once, which releases the group from this list.
    if (id == MemberFocusGroups)
    {
        if (!MwPopElementIndex(path, value, index) || index >= m_FocusGroups.GetCount())
            return MwParam_NullOrRange;
        SceneListTake(m_FocusGroups, index);
        return MwParam_Ok;
    }
    // After Childs, only an index may follow; any other path kind is NotFound.
    if (path->HasCurrent() && path->GetCurrentKind() != MwPathKind_Index)
        return MwParam_NotFound;
    if (!MwPopElementIndex(path, value, index) || index >= m_Childs.GetCount())
        return MwParam_NullOrRange;
    // A deeper path removes inside that child. Otherwise the child itself goes through
    // RemoveChild, which detaches it and corrects the focus.
    if (path->HasCurrent())
        return m_Childs[index]->ParamSub(path, value);
    RemoveChild(m_Childs[index]);
    return MwParam_Ok;
}

// ---------------------------------------------------------------------------
// Archive

void CControlContainer::ArchiveLayer(CClassicArchive& ar)
{
    // On writing, the current layer is written and nothing changes. On reading, nod receives the
    // read layer and replaces the current one.
    CMwNod* nod = m_Layer.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CControlLayer::ClassId);
    if (ar.IsWriting())
        return;
    // A layer read earlier in the same file and replaced here goes with the load.
    CMwNod* replaced = m_Layer.Get();
    SetLayer(static_cast<CControlLayer*>(nod));
    if (replaced && replaced != nod)
        CSystemNodArchive::DropReadNod(ar, replaced);
}

// The children's references are written or read first, and the layer always follows in the same
// order both ways.
void CControlContainer::ArchiveChildrenAndLayer(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        u32 count = ControlArchiveCount(ar, GetChildCount(), ControlNodRefBytes, "children");
        for (u32 i = 0; i < count; ++i)
        {
            CMwNod* nod = m_Childs[i];
            CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CControl::ClassId);
        }
    }
    else
    {
        const u32 count = ControlArchiveCount(ar, 0, ControlNodRefBytes, "children");
        // All references are read before the current children are let go, so a read failure leaves
        // the old children in place.
        std::vector<CMwNodRef<CControl>> read = ControlReadNodRefs<CControl>(ar, count, CControl::ClassId);
        SceneListReleaseAll(m_Childs,
                            [this](CControl* child)
                            {
                                if (child->GetParent() == this)
                                    child->SetParent(nullptr);
                            });
        // The old focus index no longer names a read child, so focus starts empty.
        m_FocusIndex = -1;
        for (const CMwNodRef<CControl>& child : read)
            if (child && !AppendChild(child.Get()))
                throw CClassicBufferException(
                    0, CFastString("Control: a child that already has a parent, or is its own ancestor"));
    }
    ArchiveLayer(ar);
}

void CControlContainer::ArchiveSavedTexts(CClassicArchive& ar)
{
    // The local reference keeps the current store alive through SetSavedTexts, so it can still be
    // dropped when the read store replaces it.
    CMwNodRef<CPlugRessourceStrings> texts = m_SavedTexts;
    CMwNod* nod = texts.Get();
    CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CPlugRessourceStrings::ClassId);
    if (ar.IsWriting())
        return;
    SetSavedTexts(static_cast<CPlugRessourceStrings*>(nod));
    if (texts && texts.Get() != nod)
        CSystemNodArchive::DropReadNod(ar, texts.Get());
    // A read store is handed out again at once: RestoreTexts rewinds the root's cursor and walks
    // the children.
    if (m_SavedTexts)
        RestoreTexts();
}

void CControlContainer::ArchiveFocusGroups(CClassicArchive& ar)
{
    ControlArchiveNodList(ar, m_FocusGroups, CControlFocusGroup::ClassId, "focus groups");
}

u32 CControlContainer::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    // The chunks are: children and layer; saved texts; UseScript with the create script and then
    // the body; focus groups.
    case ClassId:
        ArchiveChildrenAndLayer(ar);
        return 0;
    case ClassId + 1:
        ArchiveSavedTexts(ar);
        return 0;
    case ClassId + 2:
    {
        ar.ArchiveBool(&m_UseScript);
        // The script is held locally for the same reason as the texts in ArchiveSavedTexts.
        CMwNodRef<CMwCmdBlockMain> script = m_CreateScript;
        CMwNod* nod = script.Get();
        CSystemNodArchive::ArchiveNodRefOfClass(ar, nod, CMwCmdBlockMain::ClassId);
        // StoreScript is used rather than SetCreateScript, so the UseScript just read is kept even
        // when no script was read.
        if (!ar.IsWriting())
            StoreScript(m_CreateScript, static_cast<CMwCmdBlockMain*>(nod));
        // With UseScript set, the children are not archived in this chunk; only the layer follows.
        if (m_UseScript)
        {
            ArchiveLayer(ar);
            return 0;
        }
        // The root writes the texts of the whole tree.
        if (ar.IsWriting() && !GetParent())
        {
            if (!m_SavedTexts)
                m_SavedTexts = new CPlugRessourceStrings;
            SaveTexts();
        }
        ArchiveChildrenAndLayer(ar);
        ArchiveSavedTexts(ar);
        return 0;
    }
    case ClassId + 3:
        ArchiveFocusGroups(ar);
        return 0;
    default:
        return CControl::ArchiveChunk(ar, chunkId);
    }
}

// ---------------------------------------------------------------------------
// Tree-wide operations

void CControlContainer::SetExpanded(bool expanded)
{
    // Passes the same state to every direct child; nested containers pass it further through their
    // own SetExpanded.
    for (u32 i = 0; i < GetChildCount(); ++i)
        m_Childs[i]->SetExpanded(expanded);
}

void CControlContainer::RefreshValue()
{
    for (u32 i = 0; i < GetChildCount(); ++i)
        m_Childs[i]->RefreshValue();
}

// Only the root clears the store; nested containers just recurse, so the whole tree appends into
// the root's one list in child order.
void CControlContainer::SaveTexts()
{
    if (!GetParent() && m_SavedTexts)
        m_SavedTexts->GetStrings().Clear();
    for (u32 i = 0; i < GetChildCount(); ++i)
        m_Childs[i]->SaveTexts();
}

// Only the root rewinds the cursor, then the children are walked in the same order as SaveTexts,
// so NextText hands each text back to the control that pushed it.
void CControlContainer::RestoreTexts()
{
    if (!GetParent())
        m_TextCursor = 0;
    for (u32 i = 0; i < GetChildCount(); ++i)
        m_Childs[i]->RestoreTexts();
}

void CControlContainer::CollapseAll()
{
    // Collapses the whole tree from its root, not only this container's subtree.
    GetRoot()->SetExpanded(false);
}

CControlContainer* CControlContainer::GetRoot()
{
    CControlContainer* root = this;
    while (root->GetParent())
        root = root->GetParent();
    return root;
}

void CControlContainer::SetSavedTexts(CPlugRessourceStrings* texts)
{
    m_SavedTexts = texts;
}

// Texts always go to the root's store, which is created on the first push; a null text is stored
// as an empty string.
void CControlContainer::PushText(const char* text)
{
    CControlContainer* root = GetRoot();
    if (!root->m_SavedTexts)
        root->m_SavedTexts = new CPlugRessourceStrings;
    root->m_SavedTexts->GetStrings().Add(CFastString(text ? text : ""));
}

// Reads the root's next text and advances the shared cursor. With 3 texts and the cursor at 3, it
// returns nullptr. A stored text with no buffer comes back as an empty string.
const char* CControlContainer::NextText()
{
    CControlContainer* root = GetRoot();
    if (!root->m_SavedTexts || root->m_TextCursor >= root->m_SavedTexts->GetStrings().GetCount())
        return nullptr;
    const CFastString& text = root->m_SavedTexts->GetStrings()[root->m_TextCursor++];
    return text.GetText() ? text.GetText() : "";
}

// ---------------------------------------------------------------------------
// Focus

void CControlContainer::DoAction()
{
    // Enter goes only to the focused child; with no focus it does nothing.
    if (m_FocusIndex >= 0)
        m_Childs[m_FocusIndex]->DoAction();
}

void CControlContainer::OnFocusLost()
{
    if (m_FocusIndex >= 0)
    {
        // The reference keeps the focused child alive, and the index is cleared before any
        // callback, so a re-entering call sees no focus.
        CMwNodRef<CControl> focused = m_Childs[m_FocusIndex];
        m_FocusIndex = -1;
        CControlFocusGroup* group = nullptr;
        // Groups are searched only for a child flagged as in a focus group, and the first group
        // that holds it is used.
        if (focused->HasFlag(Flag_InFocusGroup))
            for (u32 i = 0; i < m_FocusGroups.GetCount() && !group; ++i)
                if (m_FocusGroups[i]->IndexOf(focused.Get()) >= 0)
                    group = m_FocusGroups[i];
        if (group)
        {
            // The group's controls lose focus together.
            CMwNodRef<CControlFocusGroup> held = group;
            // The group and a copy of its members are held, because a member's OnFocusLost may
            // change the group during the walk.
            std::vector<CMwNodRef<CControl>> members;
            for (u32 i = 0; i < group->GetControlCount(); ++i)
                members.emplace_back(group->GetControl(i));
            for (const CMwNodRef<CControl>& member : members)
                member->OnFocusLost();
        }
        else
        {
            focused->OnFocusLost();
        }
    }
    CControl::OnFocusLost();
}

void CControlContainer::SetFocusChild(CControl* child)
{
    // Parents are told first, so every container up to the root names the next one down as its
    // focused child.
    if (GetParent())
        GetParent()->SetFocusChild(this);
    // The old child loses focus even when it is the same child, which then regains it. When the
    // control is not a child, it returns early and m_FocusIndex is not updated.
    if (m_FocusIndex >= 0)
        m_Childs[m_FocusIndex]->OnFocusLost();
    const s32 index = GetChildIndex(child);
    if (index < 0)
        return;
    child->OnFocusGained();
    m_FocusIndex = index;
}

void CControlContainer::ClearFocusChild(CControl* child)
{
    // Clears the chain upward first, then clears this container's own focus only if the control is
    // one of its children.
    if (GetParent())
        GetParent()->ClearFocusChild(this);
    if (GetChildIndex(child) < 0)
        return;
    child->OnFocusLost();
    m_FocusIndex = -1;
}

namespace
{
// A hidden control (its tree not visible: a row a widget keeps for later)
// takes no key focus, or the keys would walk through controls nobody sees.
bool IsKeyboardFocusable(const CControl& control)
{
    // Needs the focus flag, a writable control and a visible tree; all three must hold.
    return control.HasFlag(CControl::Flag_CanHaveFocus) && !control.IsReadOnly() && control.IsVisible();
}

CControlContainer* AsContainer(CControl* control)
{
    return control->IsKindOf(CControlContainer::ClassId) ? static_cast<CControlContainer*>(control) : nullptr;
}
} // namespace

// Finds the next leaf, but does not set focus. A focused container child is asked first; then the
// children after the focus index are scanned, hidden containers skipped, visible ones recursed
// into, and the first focusable leaf returned. Containers are never returned themselves, and
// nullptr means nothing follows in this subtree.
CControl* CControlContainer::FocusNext()
{
    const s32 count = static_cast<s32>(GetChildCount());
    if (m_FocusIndex >= 0)
        if (CControlContainer* focused = AsContainer(m_Childs[m_FocusIndex]))
            if (CControl* found = focused->FocusNext())
                return found;
    // With no focus the index is -1, so the scan starts at child 0. With focus 1, a hidden
    // container at 2 and a focusable button at 3, it returns the button.
    for (s32 i = m_FocusIndex + 1; i < count; ++i)
    {
        CControl* child = m_Childs[i];
        if (CControlContainer* container = AsContainer(child))
        {
            if (!container->IsVisible())
                continue;
            if (CControl* found = container->FocusNext())
                return found;
        }
        else if (IsKeyboardFocusable(*child))
            return child;
    }
    return nullptr;
}

// The mirror of FocusNext. The scan runs backward from just before the focus index, or from the
// last child when there is no focus: with 4 children and no focus it checks 3, 2, 1 and then 0.
CControl* CControlContainer::FocusPrevious()
{
    const s32 count = static_cast<s32>(GetChildCount());
    if (m_FocusIndex >= 0)
        if (CControlContainer* focused = AsContainer(m_Childs[m_FocusIndex]))
            if (CControl* found = focused->FocusPrevious())
                return found;
    for (s32 i = (m_FocusIndex >= 0 ? m_FocusIndex : count) - 1; i >= 0; --i)
    {
        CControl* child = m_Childs[i];
        if (CControlContainer* container = AsContainer(child))
        {
            if (!container->IsVisible())
                continue;
            if (CControl* found = container->FocusPrevious())
                return found;
        }
        else if (IsKeyboardFocusable(*child))
            return child;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Layout

void CControlContainer::LayoutChildren()
{
    if (m_Layer)
    {
        // The layer is held locally, so it stays alive even if the layout replaces m_Layer.
        CMwNodRef<CControlLayer> layer = m_Layer;
        layer->DoLayout(true);
    }
}

// Parents are laid out before this container, so the outer layouts run first.
void CControlContainer::RequestLayout()
{
    if (GetParent())
        GetParent()->RequestLayout();
    LayoutChildren();
}

void CControlContainer::OnLayoutDone() {}

// Does nothing outside a sector. Each child is put into this container's sector at the identity
// placement, then the layer lays them out.
void CControlContainer::UpdateLayout()
{
    CSceneSector* sector = GetSector();
    if (!sector)
        return;
    GmIso4 identity;
    identity.SetIdentity();
    // The walk uses a copy, so list changes during AddMobil cannot disturb it.
    std::vector<CMwNodRef<CControl>> children(m_Childs.begin(), m_Childs.end());
    for (const CMwNodRef<CControl>& child : children)
        sector->AddMobil(child.Get(), identity);
    LayoutChildren();
}

// Children are laid out again after the container itself has been placed.
void CControlContainer::SetLocation(const GmIso4& location, CSceneSector* sector)
{
    CControl::SetLocation(location, sector);
    LayoutChildren();
}

// Dragging lays the children out again each time.
void CControlContainer::OnDrag(CScenePickEvent*)
{
    LayoutChildren();
}

// Only places the child when this container sits in a sector.
void CControlContainer::InsertChildToy(CControl* child, const GmIso4& placement)
{
    if (CSceneSector* sector = GetSector())
        sector->AddMobil(child, placement);
}

// ---------------------------------------------------------------------------
// Scene life

void CControlContainer::OnAddedToScene()
{
    // With a create script, existing children are removed through the layer or directly, focus is
    // cleared, and the script runs on the emptied container. Layout and a value refresh of each
    // child follow in every case.
    CControl::OnAddedToScene();
    if (m_CreateScript)
    {
        std::vector<CMwNodRef<CControl>> children(m_Childs.begin(), m_Childs.end());
        for (const CMwNodRef<CControl>& child : children)
            if (m_Layer)
                m_Layer->RemoveChild(child.Get());
            else
                EraseChild(child.Get());
        m_FocusIndex = -1;
        RunScript(m_CreateScript.Get());
    }
    UpdateLayout();
    for (u32 i = 0; i < GetChildCount(); ++i)
        m_Childs[i]->RefreshValue();
}

void CControlContainer::OnRemovedFromScene()
{
    // Children still in a sector are detached, walking a copy of references because detaching can
    // change the list.
    CSceneToy::OnRemovedFromScene();
    std::vector<CMwNodRef<CControl>> children(m_Childs.begin(), m_Childs.end());
    for (const CMwNodRef<CControl>& child : children)
        if (child->GetSector())
            child->Detach();
}

// ---------------------------------------------------------------------------
// Visual and boxes

void CControlContainer::BuildVisual()
{
    // Each child takes this container's 2D flag before it builds its visual. A container with its
    // own solid adds nothing; otherwise one white quad, 2 by 2 and centred at the origin, becomes
    // its pickable tree.
    for (u32 i = 0; i < GetChildCount(); ++i)
    {
        m_Childs[i]->SetFlag(Flag_2D, HasFlag(Flag_2D));
        m_Childs[i]->BuildVisual();
    }
    if (HasFlag(Flag_HasSolid))
        return;
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, 2.f, 2.f, white, 0);
    if (CPlugTree* tree = AddVisualTree(quad.Get()))
        tree->SetFlag(CPlugTree::Flag_IsPickable, true);
}

// Outside a sector, out is left untouched. Each child's box starts from a copy of the running box
// and is then joined into it.
void CControlContainer::GetWorldBox(GmBox& out)
{
    if (!GetSector())
        return;
    CControl::GetWorldBox(out);
    for (u32 i = 0; i < GetChildCount(); ++i)
    {
        GmBox child = out;
        m_Childs[i]->GetWorldBox(child);
        out.Add(child);
    }
}

// The first child writes out directly, so the incoming value of out is not kept; nothing changes
// with no sector or no children.
void CControlContainer::GetChildrenWorldBox(GmBox& out)
{
    if (!GetSector() || GetChildCount() == 0)
        return;
    m_Childs[0]->GetWorldBox(out);
    for (u32 i = 1; i < GetChildCount(); ++i)
    {
        GmBox child = out;
        m_Childs[i]->GetWorldBox(child);
        out.Add(child);
    }
}

// ---------------------------------------------------------------------------
// New controls and the procedures

namespace
{
// The arguments of one procedure call, read in declared order; ok stays
// true only while every argument is present and of its kind.
class CProcArgs
{
public:
    // Take advances the argument index even when an argument is missing, so later arguments keep
    // their declared positions; m_Cache is handed to GetProcArg on each call.
    explicit CProcArgs(CMwMemberPath* path) : m_Path(path) {}

    // Returns the slot itself, so an Out argument can be written through it. A null node keeps Ok,
    // while a node of the wrong class clears Ok but is still returned.
    CMwNod** Nod(u32 classId)
    {
        auto* slot = static_cast<CMwNod**>(Take(MwPathKind_ArgNod));
        if (slot && *slot && classId != CMwNod::ClassId && !(*slot)->IsKindOf(classId))
            m_Ok = false;
        return slot;
    }
    CMwNod* NodValue(u32 classId)
    {
        CMwNod** slot = Nod(classId);
        return slot ? *slot : nullptr;
    }
    const CFastString* String() { return static_cast<const CFastString*>(Take(MwPathKind_ArgString)); }
    const GmVec3* Vec3() { return static_cast<const GmVec3*>(Take(MwPathKind_ArgVec3)); }
    // A missing Real reads as 0 and clears Ok.
    f32 Real()
    {
        const f32* value = static_cast<const f32*>(Take(MwPathKind_ArgReal));
        return value ? *value : 0.f;
    }
    bool Ok() const { return m_Ok; }

private:
    void* Take(u32 kind)
    {
        void* arg = m_Path ? m_Path->GetProcArg(m_Next++, kind, m_Cache) : nullptr;
        if (!arg)
            m_Ok = false;
        return arg;
    }

    CMwMemberPath* m_Path;
    s32 m_Cache = -1;
    u32 m_Next = 0;
    bool m_Ok = true;
};

// The label, id and position every Add procedure starts with (after the
// Control argument).
struct SPlaced
{
    CMwNod** m_Out = nullptr;
    const CFastString* m_Id = nullptr;
    const GmVec3* m_Position = nullptr;
};

// Reads Control, Id and Position in that order, the first three entries of every Add procedure's
// arrays.
SPlaced TakePlaced(CProcArgs& args)
{
    SPlaced placed;
    placed.m_Out = args.Nod(CMwNod::ClassId);
    placed.m_Id = args.String();
    placed.m_Position = args.Vec3();
    return placed;
}
} // namespace

// Each New function makes a control of one class by class id. RunAddProcedure takes them as member
// pointers, and a null result makes the procedure add nothing.
CControl* CControlContainer::NewLabel()
{
    return CControl::NewOfClass(CControlLabel::ClassId);
}
CControl* CControlContainer::NewGridLabel()
{
    return CControl::NewOfClass(CControlGridLabel::ClassId);
}
CControl* CControlContainer::NewButton()
{
    return CControl::NewOfClass(CControlButton::ClassId);
}
CControl* CControlContainer::NewCheck()
{
    return CControl::NewOfClass(CControlCheck::ClassId);
}
CControl* CControlContainer::NewEntry()
{
    return CControl::NewOfClass(CControlEntry::ClassId);
}
CControl* CControlContainer::NewEnum()
{
    return CControl::NewOfClass(ControlClassId::Enum);
}
CControl* CControlContainer::NewSlider()
{
    return CControl::NewOfClass(CControlSlider::ClassId);
}
CControl* CControlContainer::NewOverlay()
{
    return CControl::NewOfClass(CControlOverlay::ClassId);
}

// Removes only when the argument is present and of the control class; a null node does nothing.
void CControlContainer::ProcRemoveControl(CMwMemberPath* path)
{
    CProcArgs args(path);
    CMwNod* nod = args.NodValue(CControl::ClassId);
    if (args.Ok() && nod)
        RemoveChild(static_cast<CControl*>(nod));
}

namespace
{
// Makes, places and answers one control of a procedure: nothing unless every
// argument was there and the kind's class gave a control.
template <class SetUp>
void RunAddProcedure(CControlContainer& container, CProcArgs& args, const SPlaced& placed,
                     CControl* (CControlContainer::*make)(), SetUp setUp)
{
    // Ok also proves that m_Out, m_Id and m_Position are non-null, because a missing argument
    // clears it; the dereferences below depend on this.
    if (!args.Ok())
        return;
    // The reference keeps the control alive through setup and AddChild.
    CMwNodRef<CControl> control = (container.*make)();
    if (!control)
        return;
    // The Id becomes the control's id name; a string with no buffer gives an empty name.
    control->SetIdName(placed.m_Id->GetText() ? placed.m_Id->GetText() : "");
    setUp(*control);
    container.AddChild(control.Get(), *placed.m_Position);
    *placed.m_Out = control.Get();
}

const char* TextOf(const CFastString* text)
{
    return text && text->GetText() ? text->GetText() : "";
}
// The binding procedures end with Nod and Stack: nothing with no Nod;
// otherwise the control is bound to that member.
template <class SetUp>
void RunBoundProcedure(CControlContainer& container, CProcArgs& args, const SPlaced& placed,
                       CControl* (CControlContainer::*make)(), SetUp setUp)
{
    // Nod and Stack are read before the check, so the argument order stays right. With no Nod
    // nothing is made and Out is not written.
    CMwNod* nod = args.NodValue(CMwNod::ClassId);
    const CFastString* stack = args.String();
    if (!nod)
        return;
    RunAddProcedure(container, args, placed, make,
                    [&](CControl& control)
                    {
                        setUp(control);
                        // The binding is made inside the setup, after the kind's own setup and
                        // before the control is added; a missing Stack binds with an empty string.
                        control.BindMember(nod, TextOf(stack));
                    });
}

// The text, font and size of a label or button procedure (the size is the
// text height, the width ratio 1).
template <class T>
void SetTextOf(CControl& control, const CFastString* label, CMwNod* font, f32 size)
{
    // Does nothing for a control of another class. The size is the text height and the width ratio
    // is fixed at 1.
    if (control.IsKindOf(T::ClassId))
        static_cast<T&>(control).SetLabelAndFont(TextOf(label), static_cast<CPlugFont*>(font), size, 1.0f);
}
} // namespace

// Every argument is read before RunAddProcedure checks Ok, so a missing Script also stops the
// button from being made.
void CControlContainer::ProcAddButtonScript(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    const CFastString* label = args.String();
    CMwNod* font = args.NodValue(CPlugFont::ClassId);
    const f32 size = args.Real();
    CMwNod* script = args.NodValue(CMwCmdBlockMain::ClassId);
    RunAddProcedure(*this, args, placed, &CControlContainer::NewButton,
                    [&](CControl& control)
                    {
                        SetTextOf<CControlButton>(control, label, font, size);
                        control.SetScript(static_cast<CMwCmdBlockMain*>(script));
                    });
}

void CControlContainer::ProcAddButtonStack(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    const CFastString* label = args.String();
    CMwNod* font = args.NodValue(CPlugFont::ClassId);
    const f32 size = args.Real();
    RunBoundProcedure(*this, args, placed, &CControlContainer::NewButton,
                      [&](CControl& control) { SetTextOf<CControlButton>(control, label, font, size); });
}

void CControlContainer::ProcAddLabel(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    const CFastString* label = args.String();
    CMwNod* font = args.NodValue(CPlugFont::ClassId);
    const f32 size = args.Real();
    RunAddProcedure(*this, args, placed, &CControlContainer::NewLabel,
                    [&](CControl& control) { SetTextOf<CControlLabel>(control, label, font, size); });
}

// A check takes only its square size; the value comes from the bound member.
void CControlContainer::ProcAddCheck(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    const f32 size = args.Real();
    RunBoundProcedure(*this, args, placed, &CControlContainer::NewCheck,
                      [&](CControl& control)
                      {
                          if (control.IsKindOf(CControlCheck::ClassId))
                              static_cast<CControlCheck&>(control).SetSize(size);
                      });
}

void CControlContainer::ProcAddEntry(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    CMwNod* font = args.NodValue(CPlugFont::ClassId);
    const f32 size = args.Real();
    RunBoundProcedure(*this, args, placed, &CControlContainer::NewEntry,
                      [&](CControl& control)
                      {
                          if (control.IsKindOf(CControlEntry::ClassId))
                              static_cast<CControlEntry&>(control).SetFontAndSize(
                                  static_cast<CPlugFont*>(font), size, 1.0f);
                      });
}

// Only the font and size change; the enum's current mode and display are passed back unchanged.
void CControlContainer::ProcAddEnum(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    CMwNod* font = args.NodValue(CPlugFont::ClassId);
    const f32 size = args.Real();
    RunBoundProcedure(*this, args, placed, &CControlContainer::NewEnum,
                      [&](CControl& control)
                      {
                          if (!control.IsKindOf(CControlEnum::ClassId))
                              return;
                          auto& chooser = static_cast<CControlEnum&>(control);
                          chooser.SetFontAndLayout(static_cast<CPlugFont*>(font), GmVec2{size, 1.0f},
                                                   chooser.GetMode(), chooser.GetDisplay());
                      });
}

// Width and Height are read in that order and set together on a slider.
void CControlContainer::ProcAddSlider(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    const f32 width = args.Real();
    const f32 height = args.Real();
    RunBoundProcedure(*this, args, placed, &CControlContainer::NewSlider,
                      [&](CControl& control)
                      {
                          if (control.IsKindOf(CControlSlider::ClassId))
                              static_cast<CControlSlider&>(control).SetSize(width, height);
                      });
}

// Without a scene of the right class nothing is made and Out is not written; width and height go
// to the overlay with the scene.
void CControlContainer::ProcAddOverlay(CMwMemberPath* path)
{
    CProcArgs args(path);
    const SPlaced placed = TakePlaced(args);
    const f32 width = args.Real();
    const f32 height = args.Real();
    CMwNod* scene = args.NodValue(CScene3d::ClassId);
    if (!scene)
        return;
    RunAddProcedure(*this, args, placed, &CControlContainer::NewOverlay,
                    [&](CControl& control)
                    {
                        if (control.IsKindOf(CControlOverlay::ClassId))
                            static_cast<CControlOverlay&>(control).SetSceneAndSize(
                                static_cast<CScene3d*>(scene), width, height);
                    });
}
