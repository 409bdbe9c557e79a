// CControl: the base of the user-interface controls, a scene toy. Adds what
// every control shares: keyboard and mouse focus, a pressed request that the
// focused control turns into its action, binding to one reflected member of a
// node through a dotted member path (the stack text), guarded reads and writes
// of that member, a focus sound, focus effects and script hooks.
//
// Commands: the focus command (UpdateFocused, scheme 21; containers move it
// to 22) is installed while the control is focused; the refresh command
// (RefreshValue, scheme 22) lives in the toy's m_Mechs, so it runs while the
// toy is in a scene, and is uninstalled while the control is focused.
#pragma once

#include "foundation/base/FastString.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/param/MwMemberPath.h"
#include "scene/SceneToy.h"

class CControlContainer;
class CControlEffect;
class CMwCmdBlockMain;
struct CMwValueHolder;
class CPlugSound;
struct CMwMemberInfo;
struct GmBox;

// The member at the end of a path (for a path that ends on an element of an
// array member, the array member, with isElement set); null when the path
// holds no member.
const CMwMemberInfo* ControlPathEndMember(const CMwMemberPath& path, bool& isElement);
// The parameter type code of the value at the end of a path: the member's,
// or the array's element type for an element; 0xFFFFFFFF without a member.
u32 ControlPathEndTypeCode(const CMwMemberPath& path);

class CControl : public CSceneToy
{
    MW_DECLARE_CLASS(CControl, 0x07001000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CSceneToy, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_Read}, {ClassId + 4, MwChunk_Read},
                  {ClassId + 5, MwChunk_Read}, {ClassId + 6, MwChunk_Read}, {ClassId + 7, MwChunk_Read},
                  {ClassId + 8, MwChunk_ReadWrite})
public:
    // Flag word bits.
    enum : u32
    {
        Flag_Focused = 0x1,
        Flag_CanHaveFocus = 0x2,
        Flag_IsSelectFocusable = 0x4,
        Flag_Pressed = 0x8,
        Flag_Stored = 0x10, // kept in files, no behaviour
        Flag_2D = 0x20,
        Flag_HasSolid = 0x40,
        Flag_BoundByPath = 0x80,
        Flag_IsReadOnly = 0x100,
        Flag_MenuPlane = 0x200,
        Flag_InFocusGroup = 0x400,
        Flag_IsMouseFocus = 0x800,
        DefaultFlags =
            Flag_CanHaveFocus | Flag_Stored | Flag_BoundByPath | Flag_MenuPlane | Flag_IsMouseFocus,
    };
    static_assert(DefaultFlags == 0x0A92);

    enum : u32
    {
        MemberParent = ClassId,
        MemberNod,
        MemberIsReadOnly,
        MemberCreate2D,
        MemberCreate3D,
        MemberHasSolid,
        MemberFocusGainedScript,
        MemberFocusLostScript,
        MemberBeforeSetScript,
        MemberAfterSetScript,
        MemberCanHaveFocus,
        MemberIsMouseFocus,
        MemberIsSelectFocusable,
    };
    // The tool flags of the three focus members (the others: the default).
    static constexpr u32 FocusToolFlags = 0x380;

    CControl();
    // Uninstalls the focus command; the references go with their handles.
    ~CControl() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // A child takes its container's 2D bit; BuildVisual, then the toy's
    // after-load work.
    void OnLoaded() override;
    // The toy's entry; bound by path: binds again; read-only with a solid:
    // every tree of the solid made not pickable.
    void OnAddedToScene() override;
    // The frame timer's time, not the scene's.
    const u32& GetTime() override;
    // The mobil's SetSolid, then HasSolid on.
    void SetSolid(CPlugSolid* solid) override;

    // ---- Pointer events (sent by the application's picking) ----
    void OnMouseEnter(CScenePickEvent* event) override;
    void OnMouseOver(CScenePickEvent* current, CScenePickEvent* previous) override;
    void OnMouseLeave(CScenePickEvent* event) override;
    void OnSelect(CScenePickEvent* event) override;
    void OnUnselect(CScenePickEvent* event) override;
    void OnPress(CScenePickEvent* event) override;
    void OnDrag(CScenePickEvent* event) override;
    void OnRelease(CScenePickEvent* event) override;
    void OnRightDown() override;
    virtual void OnActivate(CScenePickEvent* event);

    // ---- Control operations (slot order) ----
    virtual void BuildVisual();
    // The scene object's box placed by the control's location.
    virtual void GetWorldBox(GmBox& out);
    virtual void OnFocusGained();
    // The per-frame step of the focus command.
    virtual void UpdateFocused();
    virtual void OnFocusLost();
    virtual void SetPickedItem(CPlugTree* tree);
    virtual void DoAction();
    virtual void SetExpanded(bool expanded);
    virtual void RefreshValue();
    virtual void UpdateVisual();
    // Whether the member at the end of the path suits the control.
    virtual bool CanBindMember();
    virtual void SaveTexts();
    virtual void RestoreTexts();

    // ---- Binding and the bound member ----
    bool BindMember(CMwNod* nod, const char* stackText);
    // Nod and a copy of the path, as CreateControl binds the controls it
    // makes; the stack text and the flags stay as they are.
    void SetBinding(CMwNod* nod, const CMwMemberPath& path);
    bool SetValue(const void* value);
    bool GetValue(CMwValueHolder* out);
    // A control suited to the member at the end of the path, bound to the
    // node through a copy of the path; none (with a log line) otherwise.
    static CControl* CreateControl(CMwNod* nod, CMwMemberPath* path);
    // A new control of a class id when that class is linked in and is a
    // control (reference count 0); none otherwise.
    static CControl* NewOfClass(u32 classId);

    void Create2D();
    void Create3D();

    // ---- Flags and fields ----
    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 flags) { m_Flags = flags; }
    bool HasFlag(u32 flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(u32 flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    bool IsFocused() const { return HasFlag(Flag_Focused); }
    bool IsReadOnly() const { return HasFlag(Flag_IsReadOnly); }
    void SetIsReadOnly(bool on) { SetFlag(Flag_IsReadOnly, on); }
    // Sets the flag and the tree's pickable flag (when there is a tree).
    void SetIsMouseFocus(bool on);

    CControlContainer* GetParent() const { return m_Parent; }
    void SetParent(CControlContainer* parent) { m_Parent = parent; }
    CMwNod* GetNod() const { return m_Nod; }
    CMwMemberPath& GetMemberPath() { return m_MemberPath; }
    const CFastString& GetStackText() const { return m_StackText; }
    CPlugTree* GetPickedItem() const { return m_PickedItem; }
    CMwCmdFastCall* GetFocusCmd() const { return m_FocusCmd.Get(); }
    CMwCmdFastCall* GetRefreshCmd() const { return m_RefreshCmd; }

    void SetFocusSound(CPlugSound* sound);
    CPlugSound* GetFocusSound() const { return m_FocusSound.Get(); }
    // Counted and attached to this control.
    void SetFocusEffect(CControlEffect* effect);
    CControlEffect* GetFocusEffect() const { return m_FocusEffect.Get(); }
    CControlEffect* GetSecondEffect() const { return m_SecondEffect.Get(); }
    void SetFocusGainedScript(CMwCmdBlockMain* script);
    void SetFocusLostScript(CMwCmdBlockMain* script);
    void SetBeforeSetScript(CMwCmdBlockMain* script);
    void SetAfterSetScript(CMwCmdBlockMain* script);
    CMwCmdBlockMain* GetFocusGainedScript() const { return m_FocusGainedScript.Get(); }
    CMwCmdBlockMain* GetFocusLostScript() const { return m_FocusLostScript.Get(); }

protected:
    // Takes focus: through the parent's SetFocusChild, else OnFocusGained.
    void TakeFocus();
    // Drops focus: through the parent's ClearFocusChild, else OnFocusLost.
    void DropFocus();
    // IsMouseFocus set and IsReadOnly clear.
    bool IsMouseFocusable() const;
    // A left click over this control presses the target (the control itself,
    // or the part a line presses): a mouse-focusable control that lost the
    // focus to the keys while the cursor stayed on it takes it back first,
    // and the pressed bit is set only on a focused target, so the click acts
    // at its next focus step or not at all (never at a later focus).
    void PressOnClick(CControl& target);
    // Runs a script with this control as its this node.
    void RunScript(CMwCmdBlockMain* script);
    // A script slot takes the script and gives it this control.
    void StoreScript(CMwNodRef<CMwCmdBlockMain>& slot, CMwCmdBlockMain* script);
    // The member at the end of the bound path when it is not an array
    // element; null otherwise (the common test of CanBindMember).
    const CMwMemberInfo* GetBindableMember() const;

private:
    void ArchiveControl(CClassicArchive& ar, u32 chunkId);
    void ArchiveItem(CClassicArchive& ar);
    // A script reference; one read is taken and given this control.
    void ArchiveScript(CClassicArchive& ar, CMwNodRef<CMwCmdBlockMain>& slot);
    // An effect reference; one read is taken and attached to this control.
    void ArchiveEffect(CClassicArchive& ar, CMwNodRef<CControlEffect>& slot);

    CMwNodRef<CMwCmdFastCall> m_FocusCmd;
    CMwNodRef<CPlugSound> m_FocusSound;
    CPlugTree* m_PickedItem = nullptr; // weak
    CMwNodRef<CMwCmdBlockMain> m_FocusGainedScript;
    CMwNodRef<CMwCmdBlockMain> m_FocusLostScript;
    CMwNodRef<CControlEffect> m_FocusEffect;
    CMwNodRef<CControlEffect> m_SecondEffect;
    CControlContainer* m_Parent = nullptr; // weak
    CMwNod* m_Nod = nullptr;               // weak
    CMwMemberPath m_MemberPath;
    CMwCmdFastCall* m_RefreshCmd = nullptr; // held by m_Mechs
    CFastString m_StackText;
    CMwNodRef<CMwCmdBlockMain> m_BeforeSetScript;
    CMwNodRef<CMwCmdBlockMain> m_AfterSetScript;
    u32 m_Flags = DefaultFlags;
};
