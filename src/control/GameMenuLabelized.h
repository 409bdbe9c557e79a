// CGameMenuLabelized: one focusable line of a menu page, grouping a label
// (first child) and the control it describes (second child). The line takes
// the focus as one control and passes the focus events on to each child; a
// click over the line presses the second child; removing any child removes
// the whole line from its page; a grey quad is drawn behind the children.
//
// Removals: the line's parent releases the line when it removes it, so the
// line holds itself for the length of any removal it runs, and a line that
// is in no container ignores RemoveChild.
#pragma once

#include "control/ControlContainer.h"
#include "plug/visual/PlugVisualQuads2D.h"

class CGameMenuLabelized : public CControlContainer
{
    MW_DECLARE_CLASS(CGameMenuLabelized, 0x0300E000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberSwitchVisible = ClassId,
    };

    // Keyboard focus on, bit 4 on, focus not by selection.
    CGameMenuLabelized();
    ~CGameMenuLabelized() override;

    // The container's entry (create script, layout, refresh), then the
    // background is updated.
    void OnAddedToScene() override;
    // A left click over the line presses its second child (PressOnClick:
    // the line takes the focus back first; nothing with fewer than two
    // children).
    void OnSelect(CScenePickEvent* event) override;
    // The container's visual; then, without a solid of its own, the
    // background quad (made once) as a visual of the solid, and every tree
    // of the item pickable. Without a solid of its own the trees of an
    // earlier build are dropped first: a rebuild replaces them.
    void BuildVisual() override;
    // The control's gain, then every child's, in order.
    void OnFocusGained() override;
    // Nothing: the children take their own events.
    void UpdateFocused() override;
    // Every child's loss, in order, then the control's.
    void OnFocusLost() override;
    // The background follows the laid-out children.
    void OnLayoutDone() override;
    // The parent focuses the line (or, with no parent, the line's own gain);
    // the child's index becomes the focused index with no event of its own.
    void SetFocusChild(CControl* child) override;
    // The parent takes the focus from the line (or the line's own loss); the
    // focused index becomes -1.
    void ClearFocusChild(CControl* child) override;
    // For a child of the line: the parent removes the whole line; answers the
    // child's index in the line. -1 and nothing done for a control that is
    // not a child, or while the line is in no container.
    s32 RemoveChild(CControl* child) override;
    // The container's walk, with the line held for its length.
    void RemoveAllChilds() override;

    // While the line is in a scene: one quad over the children's merged
    // world box, in the line's own frame, colour (0.25, 0.25, 0.25, 1); no
    // quad without children.
    void UpdateBackground();
    // The visibility of the line's root tree flips.
    void SwitchVisible();

    // The background visual (null until built).
    CPlugVisualQuads2D* GetBackground() const { return m_Background.Get(); }

private:
    CMwNodRef<CPlugVisualQuads2D> m_Background;
};
