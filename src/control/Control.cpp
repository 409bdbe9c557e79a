/*
 * Implements the scene toy that all UI controls build on: a member table that exposes its flags
 * and scripts, the archive chunks it reads and writes, focus driven by pointer events, and binding
 * to a member of another node through a member path. Pointer events decide whether to take or drop
 * focus, going through the parent container when there is one. Gaining focus installs the focus
 * command and uninstalls the refresh command, and losing focus reverses this. BindMember parses
 * dotted stack text into m_MemberPath on m_Nod. SetValue and GetValue check the node, the path and
 * the end member's access before ParamSet or ParamGet, and a set runs the before and after scripts
 * around the write. CreateControl picks a control class from the bound member's type, and several
 * operations have empty bodies here.
 */
#include "control/Control.h"

#include "audio/PlugSound.h"
#include "control/ControlArchive.h"
#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlContainer.h"
#include "control/ControlEffect.h"
#include "control/ControlEntry.h"
#include "control/ControlEnum.h"
#include "control/ControlKeys.h"
#include "control/ControlList.h"
#include "control/ControlSlider.h"
#include "control/ControlTree.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "geometry/GmBox.h"
#include "hms/HmsItem.h"
#include "light/GxLightAccess.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "scene/ScenePickEvent.h"
#include "script/MwCmdBlockMain.h"
#include "system/SystemNodArchive.h"

#include <string>
#include <vector>

MW_REGISTER_ABSTRACT(CControl, CSceneToy)

struct CControl::SMwMembers
{
    using C = CControl;
    // Members with these access flags and no field, such as the flag and script members, are
    // answered by VirtualGet and VirtualSet below.
    static constexpr u32 Get = MwAccess_Read | MwAccess_VirtualGet;
    static constexpr u32 Set = MwAccess_Write | MwAccess_VirtualSet;
    static inline CMwMemberInfoClass Parent =
        MwMemberClass(MemberParent, "Parent", MW_FIELD(C, m_Parent), "Parent", MwAccess_Read,
                      MwToolFlags_Default, &CControlContainer::s_MwClassInfo);
    // Nod is read from its field, but writes go to VirtualSet, which answers Ok without changing
    // m_Nod.
    static inline CMwMemberInfoClass Nod =
        MwMemberClass(MemberNod, "Nod", MW_FIELD(C, m_Nod), "Nod", MwAccess_Read | Set, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfo IsReadOnly =
        MwMemberValue(EMwType_Bool, MemberIsReadOnly, "IsReadOnly", MW_NO_FIELD, "Is Read Only", Get | Set);
    static inline CMwMemberInfoAction Create2D =
        MwMemberAction(MemberCreate2D, "Create2D", MW_ACTION(C, Create2D), "Create 2D", MwAccess_Write);
    static inline CMwMemberInfoAction Create3D =
        MwMemberAction(MemberCreate3D, "Create3D", MW_ACTION(C, Create3D), "Create 3D", MwAccess_Write);
    static inline CMwMemberInfo HasSolid =
        MwMemberValue(EMwType_Bool, MemberHasSolid, "HasSolid", MW_NO_FIELD, "Has Solid", Get | Set);
    static inline CMwMemberInfoClass FocusGainedScript =
        MwMemberClass(MemberFocusGainedScript, "FocusGainedScript", MW_NO_FIELD, "Focus Gained Script",
                      Get | Set, MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass FocusLostScript =
        MwMemberClass(MemberFocusLostScript, "FocusLostScript", MW_NO_FIELD, "Focus Lost Script", Get | Set,
                      MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass BeforeSetScript =
        MwMemberClass(MemberBeforeSetScript, "BeforeSetScript", MW_NO_FIELD, "Before Set Script", Get | Set,
                      MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfoClass AfterSetScript =
        MwMemberClass(MemberAfterSetScript, "AfterSetScript", MW_NO_FIELD, "After Set Script", Get | Set,
                      MwToolFlags_Default, &CMwCmdBlockMain::s_MwClassInfo);
    static inline CMwMemberInfo CanHaveFocus =
        MwMemberValue(EMwType_Bool, MemberCanHaveFocus, "CanHaveFocus", MW_NO_FIELD,
                      "can have focus (keyboard/pad)", Get | Set, FocusToolFlags);
    static inline CMwMemberInfo IsMouseFocus =
        MwMemberValue(EMwType_Bool, MemberIsMouseFocus, "IsMouseFocus", MW_NO_FIELD, "Is mouse focus",
                      Get | Set, FocusToolFlags);
    static inline CMwMemberInfo IsSelectFocusable =
        MwMemberValue(EMwType_Bool, MemberIsSelectFocusable, "IsSelectFocusable", MW_NO_FIELD,
                      "Is select focusable", Get | Set, FocusToolFlags);
    static inline CMwMemberInfo* const Table[] = {&Parent,
                                                  &Nod,
                                                  &IsReadOnly,
                                                  &Create2D,
                                                  &Create3D,
                                                  &HasSolid,
                                                  &FocusGainedScript,
                                                  &FocusLostScript,
                                                  &BeforeSetScript,
                                                  &AfterSetScript,
                                                  &CanHaveFocus,
                                                  &IsMouseFocus,
                                                  &IsSelectFocusable};
};
MW_REGISTER_MEMBERS(CControl, CControl::SMwMembers::Table)

namespace
{
// Empties a member path.
void ClearPath(CMwMemberPath& path)
{
    // Copying from a default-made path empties the target.
    const CMwMemberPath empty;
    path.CopyFrom(empty);
}

// One warning line of the guarded member access, flushed at once.
void LogWarning(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

const char* StackTextOf(const CFastString& text)
{
    // A null text becomes "", so BindMember always gets a string to split.
    return text.GetText() ? text.GetText() : "";
}

// The flag bit a flag member stands for; 0 for any other member.
u32 FlagOfMember(u32 memberId)
{
    // Each flag member shares one read and write path in VirtualGet and VirtualSet through this
    // mapping.
    switch (memberId)
    {
    case CControl::MemberIsReadOnly:
        return CControl::Flag_IsReadOnly;
    case CControl::MemberHasSolid:
        return CControl::Flag_HasSolid;
    case CControl::MemberCanHaveFocus:
        return CControl::Flag_CanHaveFocus;
    case CControl::MemberIsMouseFocus:
        return CControl::Flag_IsMouseFocus;
    case CControl::MemberIsSelectFocusable:
        return CControl::Flag_IsSelectFocusable;
    default:
        return 0;
    }
}
} // namespace

CControl::CControl()
{
    // Made once here but installed only while the control has focus; each run calls UpdateFocused.
    m_FocusCmd = new CMwCmdFastCall(this, &CControl::UpdateFocused);
    m_FocusCmd->SetScheme(EMwScheme_Controls);
    // The refresh command lives in m_Mechs on the update scheme; focus gain uninstalls it and
    // focus loss installs it again.
    m_RefreshCmd = m_Mechs.AddFastCall(this, &CControl::RefreshValue, EMwScheme_Update);
}

CControl::~CControl()
{
    // The command holds this control and UpdateFocused, so it is uninstalled before the control
    // goes away.
    if (m_FocusCmd)
        m_FocusCmd->Uninstall();
}

// ---------------------------------------------------------------------------
// Members

u32 CControl::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // Flag members answer 1 or 0 as a u32.
    if (const u32 flag = FlagOfMember(id))
        return MwAnswerValue<u32>(path, out, HasFlag(flag) ? 1u : 0u);
    switch (id)
    {
    case MemberFocusGainedScript:
        return MwAnswerNod(path, out, m_FocusGainedScript.Get());
    case MemberFocusLostScript:
        return MwAnswerNod(path, out, m_FocusLostScript.Get());
    case MemberBeforeSetScript:
        return MwAnswerNod(path, out, m_BeforeSetScript.Get());
    case MemberAfterSetScript:
        return MwAnswerNod(path, out, m_AfterSetScript.Get());
    default:
        return CSceneToy::VirtualGet(path, out);
    }
}

u32 CControl::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (const u32 flag = FlagOfMember(id))
    {
        u32 v = 0;
        // A value that cannot be taken leaves the flags unchanged and answers NullOrRange.
        if (!MwTakeValue(path, value, v))
            return MwParam_NullOrRange;
        // Mouse focus goes through SetIsMouseFocus so that the tree's pickability follows the
        // flag.
        if (flag == Flag_IsMouseFocus)
            SetIsMouseFocus(v != 0);
        else
            SetFlag(flag, v != 0);
        return MwParam_Ok;
    }
    switch (id)
    {
    case MemberNod:
    case MemberFocusGainedScript:
    case MemberFocusLostScript:
    case MemberBeforeSetScript:
    case MemberAfterSetScript:
        // Answered as done; these are set through their own operations.
        path->Pop(nullptr);
        return MwParam_Ok;
    default:
        return CSceneToy::VirtualSet(path, value);
    }
}

void CControl::SetIsMouseFocus(bool on)
{
    SetFlag(Flag_IsMouseFocus, on);
    // Without a tree only the flag changes.
    if (CPlugTree* tree = GetTree())
        tree->SetFlag(CPlugTree::Flag_IsPickable, on);
}

// ---------------------------------------------------------------------------
// Archive

u32 CControl::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The CSceneMobil chunk holds the HasSolid bool and then the item. The flag is set before
    // ArchiveItem because ArchiveItem reads the item only when that flag is set.
    if (chunkId == CSceneMobil::ClassId + 5)
    {
        u32 hasSolid = HasFlag(Flag_HasSolid) ? 1u : 0u;
        ar.ArchiveBool(&hasSolid);
        SetFlag(Flag_HasSolid, hasSolid != 0);
        ArchiveItem(ar);
        return 0;
    }
    // This class's own chunks run from ClassId to ClassId + 8; the offset is the version
    // ArchiveControl reads.
    if (chunkId < ClassId || chunkId > ClassId + 8)
        return CSceneToy::ArchiveChunk(ar, chunkId);
    ArchiveControl(ar, chunkId);
    return 0;
}

void CControl::ArchiveItem(CClassicArchive& ar)
{
    if (!HasFlag(Flag_HasSolid))
        return;
    GetItem()->Archive(ar);
    // On reading, the item's solid becomes the control's solid, and SetSolid also sets HasSolid.
    if (!ar.IsWriting())
        SetSolid(GetItem()->GetSolid());
}

namespace
{
// Whether the archive's chunks carry the older forms' extra string: archives
// without the R letter, or of a version below 4.
bool HasDroppedString(CClassicArchive& ar)
{
    // Only node archives carry a version; any other archive is judged by its R flag alone.
    const CSystemNodArchive* nodArchive = dynamic_cast<const CSystemNodArchive*>(&ar);
    return !ar.IsRFlagSet() || (nodArchive && nodArchive->GetVersion() < 4);
}
} // namespace

void CControl::ArchiveScript(CClassicArchive& ar, CMwNodRef<CMwCmdBlockMain>& slot)
{
    // A copy is archived, so that on reading the slot is filled through StoreScript, which also
    // points the script at this control.
    CMwNodRef<CMwCmdBlockMain> script = slot;
    ControlArchiveRef(ar, script, CMwCmdBlockMain::ClassId);
    if (!ar.IsWriting())
        StoreScript(slot, script.Get());
}

void CControl::ArchiveEffect(CClassicArchive& ar, CMwNodRef<CControlEffect>& slot)
{
    ControlArchiveRef(ar, slot, CControlEffect::ClassId);
    // An effect read from the archive is attached to this control, as SetFocusEffect does.
    if (!ar.IsWriting() && slot)
        slot->Attach(this);
}

void CControl::ArchiveControl(CClassicArchive& ar, u32 chunkId)
{
    // Example: chunk ClassId + 6 gives version 6, where the flags are one raw word.
    const u32 version = chunkId - ClassId;
    // Versions 0 and 1 hold no data for this class.
    if (version <= 1)
        return;
    if (version <= 5)
    {
        // Separate bools: bits 4, 5, 1, 8 (and 6 from version 5 on).
        static constexpr u32 Bits[] = {Flag_Stored, Flag_2D, Flag_CanHaveFocus, Flag_IsReadOnly,
                                       Flag_HasSolid};
        // Versions 2 to 4 hold four bools; version 5 adds HasSolid and then the item.
        const u32 count = version == 5 ? 5 : 4;
        for (u32 i = 0; i < count; ++i)
        {
            // The same code writes and reads: on writing, SetFlag stores back the value it just
            // wrote.
            u32 b = HasFlag(Bits[i]) ? 1u : 0u;
            ar.ArchiveBool(&b);
            SetFlag(Bits[i], b != 0);
        }
        if (version == 5)
            ArchiveItem(ar);
    }
    else
    {
        // The whole flag word is archived, BoundByPath included, and that bit decides below
        // whether the path is archived.
        GxArchiveRawWord(ar, m_Flags);
        ArchiveItem(ar);
    }
    // The parent read is not kept: the container that holds this control
    // sets it when it reads its children, so a file cannot name a parent
    // that does not hold the control.
    CMwNod* parent = m_Parent;
    CSystemNodArchive::ArchiveUncountedNodRefOfClass(ar, parent, CControlContainer::ClassId);
    if (HasFlag(Flag_BoundByPath))
    {
        m_MemberPath.Archive(ar);
        // Versions 4 and 5 in archives without the R letter, or below version 4, hold an extra
        // string that is read and thrown away.
        if ((version == 4 || version == 5) && HasDroppedString(ar))
        {
            CFastString dropped;
            ar.ArchiveString(&dropped);
        }
        if (version >= 6)
            ar.ArchiveString(&m_StackText);
    }
    CMwNod* nod = m_Nod;
    ar.ArchiveUncountedNodRef(nod); // the bound node is not counted
    // On writing, m_Nod is left as it is; only a read stores the node.
    if (!ar.IsWriting())
        m_Nod = nod;
    ControlArchiveRef(ar, m_FocusSound, CPlugSound::ClassId);
    ArchiveEffect(ar, m_FocusEffect);
    if (version >= 7)
        ArchiveEffect(ar, m_SecondEffect);
    if (version >= 3)
    {
        ArchiveScript(ar, m_FocusGainedScript);
        ArchiveScript(ar, m_FocusLostScript);
    }
    if (version >= 8)
    {
        ArchiveScript(ar, m_BeforeSetScript);
        ArchiveScript(ar, m_AfterSetScript);
    }
    // From version 6 a read binds again from the stack text. BindMember empties and rebuilds the
    // path, so the archived path is replaced; older versions keep the archived path.
    if (!ar.IsWriting() && version >= 6 && HasFlag(Flag_BoundByPath))
        BindMember(m_Nod, StackTextOf(m_StackText));
}

// ---------------------------------------------------------------------------
// Scene life

void CControl::OnLoaded()
{
    // A container hands its 2D bit to its children when it builds. A child
    // whose read ends after its container's (the container read inline from
    // the child's own chunks) takes the bit here, so that a child keeps its
    // container's bit whatever the order of the chunks read.
    if (m_Parent)
        SetFlag(Flag_2D, m_Parent->HasFlag(Flag_2D));
    // The visual is built after the 2D bit is settled, so it follows the parent's bit.
    BuildVisual();
    CSceneToy::OnLoaded();
}

void CControl::OnAddedToScene()
{
    CSceneToy::OnAddedToScene();
    // A control bound through a path alone (CreateControl, a list's
    // elements) has no text to bind again from: it keeps its path.
    const bool boundByPathAlone = m_StackText.IsEmpty() && m_MemberPath.GetCount() != 0;
    // A control bound by path is bound again from its text each time it joins the scene.
    if (HasFlag(Flag_BoundByPath) && !boundByPathAlone)
        BindMember(m_Nod, StackTextOf(m_StackText));
    // Only read-only controls are made unpickable.
    if (!IsReadOnly())
        return;
    CPlugSolid* solid = GetItem()->GetSolid();
    CPlugTree* root = solid ? solid->GetTree() : nullptr;
    // The walk uses an explicit stack, so it clears Flag_IsPickable on the solid's root tree and
    // on every non-null descendant without recursion.
    std::vector<CPlugTree*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty())
    {
        CPlugTree* tree = pending.back();
        pending.pop_back();
        tree->SetFlag(CPlugTree::Flag_IsPickable, false);
        for (u32 i = 0; i < tree->GetChildCount(); ++i)
            if (CPlugTree* child = tree->GetChild(i))
                pending.push_back(child);
    }
}

const u32& CControl::GetTime()
{
    // When there is no command buffer core, a reference to a static zero is returned, so the
    // reference stays valid.
    static const u32 s_NoTime = 0;
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? *core->GetTimer().GetTime() : s_NoTime;
}

void CControl::SetSolid(CPlugSolid* solid)
{
    CSceneToy::SetSolid(solid);
    // Marking HasSolid makes the archive chunks store the item that holds this solid.
    SetFlag(Flag_HasSolid, true);
}

void CControl::Create2D()
{
    SetFlag(Flag_2D, true);
    // The 2D bit is set before BuildVisual, which has an empty body here.
    BuildVisual();
}

void CControl::Create3D()
{
    SetFlag(Flag_2D, false);
    BuildVisual();
}

// ---------------------------------------------------------------------------
// Focus

void CControl::OnFocusGained()
{
    SetFlag(Flag_Focused, true);
    // While focused, UpdateFocused runs through the focus command and the value refresh does not.
    m_FocusCmd->Install();
    m_RefreshCmd->Uninstall();
    if (m_FocusSound)
    {
        // The focus sound is set to non-looping before every play.
        m_FocusSound->SetIsLooping(false);
        PlaySound(m_FocusSound.Get());
    }
    if (m_FocusEffect)
        m_FocusEffect->Start();
    RunScript(m_FocusGainedScript.Get());
}

void CControl::OnFocusLost()
{
    // The picked item is cleared before the focus flags.
    SetPickedItem(nullptr);
    // A request not taken while focused goes with the focus.
    SetFlag(Flag_Focused | Flag_Pressed, false);
    m_FocusCmd->Uninstall();
    // Refresh comes back only for controls bound by path whose mechs are active.
    if (HasFlag(Flag_BoundByPath) && m_Mechs.IsActive())
        m_RefreshCmd->Install();
    // The effect is stopped only when it is running.
    if (m_FocusEffect && m_FocusEffect->IsActive())
        m_FocusEffect->Stop();
    RunScript(m_FocusLostScript.Get());
}

void CControl::UpdateFocused()
{
    if (m_FocusEffect)
        m_FocusEffect->Update();
    // A pointer press or a taken Enter key triggers the action; clearing Pressed first gives one
    // action per press.
    if (HasFlag(Flag_Pressed) || CControlKeys::TakeEnter())
    {
        SetFlag(Flag_Pressed, false);
        DoAction();
    }
}

void CControl::TakeFocus()
{
    // With a parent, the container decides through SetFocusChild; without one, the control gains
    // focus itself.
    if (m_Parent)
        m_Parent->SetFocusChild(this);
    else
        OnFocusGained();
}

void CControl::DropFocus()
{
    if (m_Parent)
        m_Parent->ClearFocusChild(this);
    else
        OnFocusLost();
}

bool CControl::IsMouseFocusable() const
{
    // A read-only control never takes focus from the mouse.
    return HasFlag(Flag_IsMouseFocus) && !IsReadOnly();
}

void CControl::PressOnClick(CControl& target)
{
    if (!IsFocused() && IsMouseFocusable())
        TakeFocus();
    // The target is pressed only if it holds focus at this point, after any TakeFocus above.
    target.SetFlag(Flag_Pressed, target.IsFocused());
}

// ---------------------------------------------------------------------------
// Pointer events

void CControl::OnMouseEnter(CScenePickEvent* event)
{
    // Controls that are not select-focusable take focus on hover; select-focusable ones take it on
    // select, activate or right click.
    if (IsMouseFocusable() && !IsFocused() && !HasFlag(Flag_IsSelectFocusable))
        TakeFocus();
    else
        CSceneToy::OnMouseEnter(event);
    // The picked item follows the event in both branches.
    SetPickedItem(event ? event->m_Tree : nullptr);
}

void CControl::OnMouseOver(CScenePickEvent* current, CScenePickEvent* previous)
{
    SetPickedItem(current ? current->m_Tree : nullptr);
    CSceneToy::OnMouseOver(current, previous);
}

void CControl::OnMouseLeave(CScenePickEvent* event)
{
    if (IsMouseFocusable() && IsFocused() && !HasFlag(Flag_IsSelectFocusable))
        DropFocus();
    else
        CSceneToy::OnMouseLeave(event);
    SetPickedItem(nullptr);
}

void CControl::OnSelect(CScenePickEvent* event)
{
    if (IsMouseFocusable() && !IsFocused() && HasFlag(Flag_IsSelectFocusable))
        TakeFocus();
    else
        CSceneToy::OnSelect(event);
    // A select always goes on to the press logic, whichever branch ran.
    PressOnClick(*this);
}

void CControl::OnUnselect(CScenePickEvent* event)
{
    if (IsMouseFocusable() && IsFocused() && HasFlag(Flag_IsSelectFocusable))
        DropFocus();
    else
        CSceneToy::OnUnselect(event);
    // Unselect always clears Pressed, so no action remains pending.
    SetFlag(Flag_Pressed, false);
}

void CControl::OnPress(CScenePickEvent*) {}
void CControl::OnDrag(CScenePickEvent*) {}
void CControl::OnRelease(CScenePickEvent*) {}

void CControl::OnActivate(CScenePickEvent*)
{
    // Activation acts only on a mouse-focusable, unfocused, select-focusable control; it then sets
    // Pressed for UpdateFocused to act on.
    if (!IsMouseFocusable() || IsFocused() || !HasFlag(Flag_IsSelectFocusable))
        return;
    TakeFocus();
    SetFlag(Flag_Pressed, true);
}

void CControl::OnRightDown()
{
    if (IsMouseFocusable() && !IsFocused() && HasFlag(Flag_IsSelectFocusable))
        TakeFocus();
}

// ---------------------------------------------------------------------------
// Control operations with no body here

void CControl::BuildVisual() {}

void CControl::GetWorldBox(GmBox& out)
{
    GetBBox(out);
    // The box starts in local space and is moved by the location only when the sector has one.
    if (const GmIso4* location = GetLocation(GetSector()))
        out.Transform(*location);
}

void CControl::SetPickedItem(CPlugTree* tree)
{
    m_PickedItem = tree;
}

void CControl::DoAction() {}
void CControl::SetExpanded(bool) {}
void CControl::RefreshValue() {}
void CControl::UpdateVisual() {}
// Answering false here makes BindMember clear the path it parsed and fail.
bool CControl::CanBindMember()
{
    return false;
}
void CControl::SaveTexts() {}
void CControl::RestoreTexts() {}

// ---------------------------------------------------------------------------
// Scripts and sound

void CControl::RunScript(CMwCmdBlockMain* script)
{
    if (script)
        script->RunOnNod(this);
}

void CControl::StoreScript(CMwNodRef<CMwCmdBlockMain>& slot, CMwCmdBlockMain* script)
{
    // The stored script is told this control is its node.
    slot = script;
    if (script)
        script->SetThisNod(this);
}

void CControl::SetFocusGainedScript(CMwCmdBlockMain* script)
{
    StoreScript(m_FocusGainedScript, script);
}

void CControl::SetFocusLostScript(CMwCmdBlockMain* script)
{
    StoreScript(m_FocusLostScript, script);
}

void CControl::SetBeforeSetScript(CMwCmdBlockMain* script)
{
    StoreScript(m_BeforeSetScript, script);
}

void CControl::SetAfterSetScript(CMwCmdBlockMain* script)
{
    StoreScript(m_AfterSetScript, script);
}

void CControl::SetFocusSound(CPlugSound* sound)
{
    m_FocusSound = sound;
}

void CControl::SetFocusEffect(CControlEffect* effect)
{
    m_FocusEffect = effect;
    if (effect)
        effect->Attach(this);
}

// ---------------------------------------------------------------------------
// Binding and the guarded member access

void CControl::SetBinding(CMwNod* nod, const CMwMemberPath& path)
{
    m_Nod = nod;
    // The path is copied with its cursor reset. Neither BoundByPath nor the stack text is set
    // here, so OnAddedToScene leaves such a control's path as it is.
    m_MemberPath.CopyFrom(path);
    m_MemberPath.ResetCursor();
}

bool CControl::BindMember(CMwNod* nod, const char* stackText)
{
    // The flag is set even when binding fails, so OnAddedToScene retries from the text.
    SetFlag(Flag_BoundByPath, true);
    // The text is copied first because callers pass m_StackText's own text, which the next line
    // overwrites.
    const std::string text = stackText ? stackText : "";
    m_StackText = text.c_str();
    m_Nod = nod;
    ClearPath(m_MemberPath);
    if (!nod)
        return false;
    std::vector<std::string> names;
    // Splits on dots: "A.B" gives "A" and "B", "" gives one empty name, and "A." gives "A" and "".
    for (size_t start = 0;;)
    {
        const size_t dot = text.find('.', start);
        names.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // The pointers point into names, which outlives the parse below.
    std::vector<const char*> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    // Any nonzero parse result counts as failure, and the partial path is cleared.
    if (m_MemberPath.ParseNamesOnNod(nod, static_cast<u32>(pointers.size()), pointers.data()) != 0)
    {
        ClearPath(m_MemberPath);
        return false;
    }
    if (CanBindMember())
        return true;
    ClearPath(m_MemberPath);
    return false;
}

namespace
{
// mask AND the access flags of the member at the end of the path (an
// array's element flags for an element).
u32 EndAccess(CMwMemberPath& path, u32 mask)
{
    // Cursor -1 points at the end member; the cursor is reset afterwards so later walks start from
    // the start.
    path.SetCursor(-1);
    const u32 flags = path.TestAccessFlags(mask);
    path.ResetCursor();
    return flags;
}

// The checks reads and writes share, in order: a node, a path, the end
// member's access (each failure logged), then the path followed from the node
// (its failure logged only when a text is given).
bool CheckBoundMember(CMwNod* nod, CMwMemberPath& path, const char* noNod, u32 access, const char* noAccess,
                      const char* badPath)
{
    // The first failing check picks the warning, in the order node, path, access.
    const char* failure = !nod                           ? noNod
                          : path.GetCount() == 0         ? "Warning : Control's stack is empty"
                          : EndAccess(path, access) == 0 ? noAccess
                                                         : nullptr;
    if (!failure)
    {
        path.ResetCursor();
        // The cursor is reset before and after the walk, so ParamGet and ParamSet start from the
        // path's start.
        const u32 check = nod->ParamCheckPath(&path);
        path.ResetCursor();
        if (check == MwParam_Ok)
            return true;
        failure = badPath;
    }
    // A read passes no badPath text, so a failed path check on a read is not logged.
    if (failure)
        LogWarning(failure);
    return false;
}
} // namespace

bool CControl::SetValue(const void* value)
{
    if (IsReadOnly())
        return false;
    // The before script runs even when the checks below fail; the after script runs only after a
    // write.
    RunScript(m_BeforeSetScript.Get());
    if (!CheckBoundMember(m_Nod, m_MemberPath, "Warning : Control tried to set value without nod",
                          MwAccess_Write, "Warning : Control tried to set read only value",
                          "Warning : Control tried to set invalid stack"))
        return false;
    // ParamSet's result is not checked: once the checks pass, the set answers true.
    m_Nod->ParamSet(&m_MemberPath, value);
    m_MemberPath.ResetCursor();
    RunScript(m_AfterSetScript.Get());
    return true;
}

bool CControl::GetValue(CMwValueHolder* out)
{
    if (!CheckBoundMember(m_Nod, m_MemberPath, "Warning : Control tried to get value without nod",
                          MwAccess_Read, "Warning : Control tried to read write only value", nullptr))
        return false;
    const u32 result = m_Nod->ParamGet(&m_MemberPath, out);
    m_MemberPath.ResetCursor();
    return result == MwParam_Ok;
}

namespace
{
// The control class that shows a member of a parameter type code.
u32 ControlClassOfType(u32 typeCode)
{
    // Any type code not listed gets a list control.
    switch (typeCode)
    {
    case EMwType_Action:
        return CControlButton::ClassId;
    case EMwType_Bool:
        return CControlCheck::ClassId;
    case EMwType_Class:
        return CControlTree::ClassId;
    case EMwType_Enum:
        return CControlEnum::ClassId;
    case EMwType_Integer:
    case EMwType_Natural:
    case EMwType_Real:
        return CControlEntry::ClassId;
    case EMwType_IntegerRange:
    case EMwType_NaturalRange:
    case EMwType_RealRange:
        return CControlSlider::ClassId;
    default:
        return CControlList::ClassId;
    }
}
} // namespace

CControl* CControl::CreateControl(CMwNod* nod, CMwMemberPath* path)
{
    if (!nod)
    {
        LogWarning("Cannot create control (no nod specified)");
        return nullptr;
    }
    if (!path || path->GetCount() == 0)
    {
        LogWarning("Cannot create control (empty stack)");
        return nullptr;
    }
    // A path without a member gives 0xFFFFFFFF, which is not among the refused codes and so leads
    // to a list control.
    const u32 typeCode = ControlPathEndTypeCode(*path);
    // The listed type codes are refused before any control is made.
    const bool unsupported = (typeCode >= 6 && typeCode <= 12) || typeCode == 19 || typeCode == 23 ||
                             (typeCode >= 32 && typeCode <= 35) || (typeCode >= 45 && typeCode <= 52);
    if (unsupported)
    {
        LogWarning("Param type not supported");
        return nullptr;
    }
    // NewOfClass gives null for a class that is not registered or is not a control.
    CControl* control = NewOfClass(ControlClassOfType(typeCode));
    if (!control)
        return nullptr;
    control->SetBinding(nod, *path);
    if (control->IsKindOf(CControlTree::ClassId))
        static_cast<CControlTree*>(control)->SetFontAndSize(nullptr, 0.04f, 1.0f);
    if (control->IsKindOf(CControlEnum::ClassId))
    {
        auto* chooser = static_cast<CControlEnum*>(control);
        chooser->SetFontAndLayout(nullptr, GmVec2{0.04f, 1.0f}, chooser->GetMode(), chooser->GetDisplay());
    }
    return control;
}

const CMwMemberInfo* ControlPathEndMember(const CMwMemberPath& path, bool& isElement)
{
    // Position 0 holds the path's last element.
    for (u32 i = 0; i < path.GetCount(); ++i)
    {
        // The search starts at position 0, the path's end, so the first member found is the end
        // member.
        if (path.GetKind(i) != MwPathKind_Member)
            continue;
        const auto* member = reinterpret_cast<const CMwMemberInfo*>(path.GetValue(i));
        // A container member found past position 0 has entries after it, so the path ends at one
        // of its elements. Example: an index at 0 and an array member at 1 gives isElement true.
        isElement = i > 0 && member && member->AsContainer();
        return member;
    }
    isElement = false;
    return nullptr;
}

u32 ControlPathEndTypeCode(const CMwMemberPath& path)
{
    bool isElement = false;
    const CMwMemberInfo* member = ControlPathEndMember(path, isElement);
    if (!member)
        return 0xFFFFFFFFu;
    return isElement ? member->AsContainer()->m_ElemTypeCode : member->m_TypeCode;
}

const CMwMemberInfo* CControl::GetBindableMember() const
{
    // Only a path whose end entry is a member answers; a path that ends at an element answers
    // null.
    if (m_MemberPath.GetCount() == 0 || m_MemberPath.GetKind(0) != MwPathKind_Member)
        return nullptr;
    return reinterpret_cast<const CMwMemberInfo*>(m_MemberPath.GetValue(0));
}

CControl* CControl::NewOfClass(u32 classId)
{
    const CMwClassInfo* info = CMwClassRegistry::Global().Find(classId);
    // The class must be found with the exact id, have a factory and be a kind of CControl, so the
    // cast below is sound.
    if (!info || info->m_ClassId != classId || !info->m_Factory || !info->IsKindOf(ClassId))
        return nullptr;
    return static_cast<CControl*>(info->m_Factory());
}
