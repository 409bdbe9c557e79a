// CControlContainer: the control that holds other controls. It owns its
// children (Childs, in order, each with this container as Parent), passes
// focus among them by mouse and keys, forwards the control operations down
// the tree and keeps the texts of the whole tree when it is the root.
//
// Focus: the focus index names the focused child (-1: none); the container's
// own focus command runs in scheme 22, after the leaves' scheme 21.
#pragma once

#include "control/Control.h"
#include "control/ControlLayer.h"
#include "foundation/base/FastString.h"

#include <vector>

struct GmVec3;

class CControlContainer : public CControl
{
    MW_DECLARE_CLASS(CControlContainer, 0x07002000)
public:
    CControlContainer();
    // Releases every child (their Parent cleared).
    ~CControlContainer() override;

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
    // The focused child loses focus (index -1), then the control's own loss.
    void OnFocusLost() override;

    // The control's entry; with a create script every child removed and
    // the script run to build them anew; then the children put into the
    // sector and refreshed.
    void OnAddedToScene() override;
    // The toy's leaving, then every child detached from the scene.
    void OnRemovedFromScene() override;
    // Moves the container, then lays the children out again (nested).
    void SetLocation(const GmIso4& location, CSceneSector* sector = nullptr) override;
    // The cursor drags the container: the children are laid out (nested).
    void OnDrag(CScenePickEvent* event) override;

    // ---- Container operations (slot order) ----
    // Puts every child into the container's sector (only while it has one).
    virtual void UpdateLayout();
    // Puts one child into the container's sector at a placement.
    virtual void InsertChildToy(CControl* child, const GmIso4& placement);
    // Lays out this container and every ancestor, the outermost first.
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
    // Removes a child (no OnFocusLost), answering its former index or -1.
    virtual s32 RemoveChild(CControl* child);
    // Moves the child at from to index to (at the end when past it).
    virtual void MoveChild(u32 from, u32 to);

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
    void RemoveAllChilds();
    u32 GetChildCount() const { return static_cast<u32>(m_Childs.size()); }
    CControl* GetChild(u32 index) const { return m_Childs[index].Get(); }
    s32 GetChildIndex(const CControl* child) const;
    s32 GetFocusIndex() const { return m_FocusIndex; }
    // Whether the control is this container or one of its ancestors.
    bool IsSelfOrAncestor(const CControl* control) const;

    // ---- Layer ----
    // Takes the layer (counted) and gives it this container; the old one is
    // given no container and released.
    void SetLayer(CControlLayer* layer);
    CControlLayer* GetLayer() const { return m_Layer.Get(); }

    // ---- Create script ----
    // Counted, with this container as its this node; none also clears
    // UseScript.
    void SetCreateScript(CMwCmdBlockMain* script);
    CMwCmdBlockMain* GetCreateScript() const { return m_CreateScript.Get(); }
    bool GetUseScript() const { return m_UseScript; }
    void SetUseScript(bool use) { m_UseScript = use; }

    // ---- Saved texts (kept by the root of the tree) ----
    CControlContainer* GetRoot();
    // Appends the text to the root's table.
    void PushText(const char* text);
    // The root's next text, or null past the end of the table (the caller
    // then keeps its text).
    const char* NextText();
    u32 GetSavedTextCount() const { return static_cast<u32>(m_SavedTexts.size()); }
    const CFastString& GetSavedText(u32 index) const { return m_SavedTexts[index]; }

private:
    s32 m_FocusIndex = -1;
    CMwNodRef<CControlLayer> m_Layer;
    std::vector<CMwNodRef<CControl>> m_Childs;
    bool m_UseScript = false;
    CMwNodRef<CMwCmdBlockMain> m_CreateScript;
    std::vector<CFastString> m_SavedTexts;
    u32 m_TextCursor = 0;
};
