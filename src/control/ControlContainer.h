// CControlContainer: the control that holds other controls. It owns its
// children (Childs, in order, each with this container as Parent), places
// them through its layer, passes focus among them by mouse and keys, forwards
// the control operations down the tree, keeps the texts of the whole tree
// when it is the root, and offers script procedures that build children.
//
// Focus: the focus index names the focused child (-1: none); the container's
// own focus command runs in scheme 22, after the leaves' scheme 21.
//
// Parent links are set only by the container that holds a control (never
// taken from a file), and a control that would get a second parent or become
// its own ancestor is refused, so the tree stays a tree.
#pragma once

#include "control/Control.h"
#include "control/ControlLayer.h"
#include "foundation/base/FastBuffer.h"

class CControlFocusGroup;
class CPlugRessourceStrings;
struct GmIso4;
struct GmVec3;

class CControlContainer : public CControl
{
    MW_DECLARE_CLASS(CControlContainer, 0x07002000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CControl, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_ReadWrite}, {ClassId + 3, MwChunk_ReadWrite})
public:
    enum : u32
    {
        MemberChilds = ClassId,
        MemberLayer,
        MemberFocusGroups,
        MemberCreateScript,
        MemberUseScript,
        MemberRemoveControl,
        MemberAddButtonScript,
        MemberAddButtonStack,
        MemberAddLabel,
        MemberAddCheck,
        MemberAddEntry,
        MemberAddEnum,
        MemberAddSlider,
        MemberAddOverlay,
    };

    CControlContainer();
    // Destroys the focus groups, releases the layer (given no container),
    // every child (their Parent cleared), the create script and the texts.
    ~CControlContainer() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override;
    u32 VirtualSub(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // Moves the container, then lays the children out again (nested).
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;

    // ---- Control operations ----
    // Every child's own operation, in order.
    void SetExpanded(bool expanded) override;
    void RefreshValue() override;
    void SaveTexts() override;
    void RestoreTexts() override;
    // Every child takes the 2D bit and builds its visual; then, without a
    // solid of its own, a pickable 2 x 2 white quad centred on the origin.
    void BuildVisual() override;
    // The own box placed by the location grown by every child's; untouched
    // while the container is in no scene.
    void GetWorldBox(GmBox& out) override;
    // The focused child's action; nothing when none is focused.
    void DoAction() override;
    // The focused child loses focus (with its focus group when it is in
    // one), the index becomes -1, then the control's own loss.
    void OnFocusLost() override;

    // The control's entry; with a create script every child removed through
    // the layer and the script run to build them anew; then the children put
    // into the sector, laid out and refreshed.
    void OnAddedToScene() override;
    // The toy's leaving, then every child detached from the scene.
    void OnRemovedFromScene() override;
    // Pointer events: entering and selecting as a control does; pressing and
    // releasing do nothing; dragging lays the children out again.
    void OnDrag(CScenePickEvent* event) override;

    // ---- Container operations (slot order) ----
    // Puts every child into the container's sector, then lays them out (only
    // while it has a sector).
    virtual void UpdateLayout();
    // Puts one child into the container's sector at a placement.
    virtual void InsertChildToy(CControl* child, const GmIso4& placement);
    // Lays out every ancestor, the outermost first, then this container.
    virtual void RequestLayout();
    // Hook after a top-level layout; nothing here.
    virtual void OnLayoutDone();
    // The next focusable control after the focused child, or none.
    virtual CControl* FocusNext();
    // The previous focusable control, or none.
    virtual CControl* FocusPrevious();
    // Ancestors first focus this branch; the focused child loses focus; a
    // child of this container gains it.
    virtual void SetFocusChild(CControl* child);
    // Ancestors first; a child of this container loses focus (index -1).
    virtual void ClearFocusChild(CControl* child);
    // SetExpanded(false) from the root of the tree.
    virtual void CollapseAll();
    // Detaches the child from its scene and removes it through the layer (no
    // OnFocusLost), answering its former index or -1.
    virtual s32 RemoveChild(CControl* child);
    // Moves the child at from to index to (at the end when past it); the
    // layer moves its record first.
    virtual void MoveChild(u32 from, u32 to);
    // New, unattached controls of each kind for the procedures; none while
    // the kind's class is not linked in. Subclasses substitute their own.
    virtual CControl* NewLabel();
    virtual CControl* NewGridLabel();
    virtual CControl* NewButton();
    virtual CControl* NewCheck();
    virtual CControl* NewEntry();
    virtual CControl* NewEnum();
    virtual CControl* NewSlider();
    virtual CControl* NewOverlay();

    // ---- Children ----
    // Adds a child through the layer: a CControlLayerCommon (or derived)
    // takes it with a placement of the identity rotation at the position;
    // another layer appends it as it is. Answers whether it was added.
    bool AddChild(CControl* child, const GmVec3& position);
    // AddChild at the origin.
    bool AddChild(CControl* child);
    // The layers' own steps on Childs. AppendChild: a child counted, with
    // this container as its Parent; a control that already has a parent, or
    // is this container or one of its ancestors, is refused (false).
    // EraseChild: the child taken out of Childs, its Parent cleared and its
    // reference dropped; answers its former index or -1.
    bool AppendChild(CControl* child);
    s32 EraseChild(CControl* child);
    // Moves the entry at from to index to in Childs alone (at the end when
    // to is not below the new count).
    void MoveChildEntry(u32 from, u32 to);
    // RemoveChild for each child of a copy of Childs.
    virtual void RemoveAllChilds();
    u32 GetChildCount() const { return m_Childs.GetCount(); }
    CControl* GetChild(u32 index) const { return m_Childs[index]; }
    s32 GetChildIndex(const CControl* child) const;
    s32 GetFocusIndex() const { return m_FocusIndex; }
    // Whether the control is this container or one of its ancestors.
    bool IsSelfOrAncestor(const CControl* control) const;
    // The union of the children's world boxes; untouched in no scene or
    // without a child.
    void GetChildrenWorldBox(GmBox& out);

    // ---- Layer ----
    // Counted; the old layer is given no container and released; the new
    // one is given this container.
    void SetLayer(CControlLayer* layer);
    CControlLayer* GetLayer() const { return m_Layer.Get(); }

    // ---- Focus groups (owned) ----
    void NewFocusGroup();
    u32 GetFocusGroupCount() const { return m_FocusGroups.GetCount(); }
    CControlFocusGroup* GetFocusGroup(u32 index) const { return m_FocusGroups[index]; }

    // ---- Create script ----
    // Counted, with this container as its this node; none also clears
    // UseScript.
    void SetCreateScript(CMwCmdBlockMain* script);
    CMwCmdBlockMain* GetCreateScript() const { return m_CreateScript.Get(); }
    bool GetUseScript() const { return m_UseScript != 0; }
    void SetUseScript(bool use) { m_UseScript = use ? 1u : 0u; }

    // ---- Saved texts (kept by the root of the tree) ----
    CControlContainer* GetRoot();
    // Appends the text to the root's table (made when it has none).
    void PushText(const char* text);
    // The root's next text, or null past the end of the table (the caller
    // then keeps its text).
    const char* NextText();
    CPlugRessourceStrings* GetSavedTexts() const { return m_SavedTexts.Get(); }
    void SetSavedTexts(CPlugRessourceStrings* texts);

    // ---- Procedures (arguments in the member path) ----
    void ProcRemoveControl(CMwMemberPath* path);
    void ProcAddButtonScript(CMwMemberPath* path);
    void ProcAddButtonStack(CMwMemberPath* path);
    void ProcAddLabel(CMwMemberPath* path);
    void ProcAddCheck(CMwMemberPath* path);
    void ProcAddEntry(CMwMemberPath* path);
    void ProcAddEnum(CMwMemberPath* path);
    void ProcAddSlider(CMwMemberPath* path);
    void ProcAddOverlay(CMwMemberPath* path);

protected:
    // The focused index alone, with no focus event.
    void SetFocusIndex(s32 index) { m_FocusIndex = index; }
    // The children list itself, for the subclasses that set it aside while
    // their chunks run (their generated children are never stored).
    CFastBuffer<CControl*>& GetChildList() { return m_Childs; }
    // An entry counted into Childs without a parent change (a tab's open
    // page, whose parent is the tab already).
    void AppendChildEntry(CControl* child);
    // The last entry of that control taken out of Childs and released,
    // without a parent change; false when it is not there. The focused
    // index follows the entries.
    bool DropChildEntry(CControl* child);

private:
    // Runs the layer's DoLayout with the nested flag (when there is a layer).
    void LayoutChildren();
    // The children of a chunk: read ones replace the list (each refused one
    // fails the read); the layer read after them replaces the default.
    void ArchiveChildrenAndLayer(CClassicArchive& ar);
    void ArchiveLayer(CClassicArchive& ar);
    // The saved-text table; one read is taken and the texts restored.
    void ArchiveSavedTexts(CClassicArchive& ar);
    void ArchiveFocusGroups(CClassicArchive& ar);
    void ReleaseFocusGroups();

    s32 m_FocusIndex = -1;
    CFastBuffer<CControlFocusGroup*> m_FocusGroups; // counted
    CMwNodRef<CControlLayer> m_Layer;
    CFastBuffer<CControl*> m_Childs; // counted
    u32 m_UseScript = 0;
    CMwNodRef<CMwCmdBlockMain> m_CreateScript;
    CMwNodRef<CPlugRessourceStrings> m_SavedTexts;
    u32 m_TextCursor = 0;
};
