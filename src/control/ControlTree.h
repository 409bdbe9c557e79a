// CControlTree: shows a node-reference member as a label ("Null") that
// expands into one control per member of the referenced node's own class
// (not its ancestors'), each made by CControl::CreateControl and stood in a
// column by a CControlLayerList. A tree inside a tree expands in turn.
//
// The tree is made only through its class record (CreateControl makes one
// for each node-reference member); the control engine's table has no row for
// it.
#pragma once

#include "control/ControlContainer.h"

class CPlugFont;
class CPlugVisualTextQuaded;

class CControlTree : public CControlContainer
{
    MW_DECLARE_CLASS(CControlTree, 0x0700E000)
    MW_DECLARE_MEMBERS();

public:
    enum : u32
    {
        MemberFont = ClassId,
        MemberHeight,
        MemberRatioXY,
        MemberColor,
        MemberExpand,
        MemberCollapse,
    };

    // "Null", no font, size (0.04, 1), blue; focusable and bound by path.
    CControlTree();
    ~CControlTree() override;

    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override;
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;

    // The container's build; then, once, the label as one text visual that
    // becomes the control's pickable tree (a log line without a font).
    void BuildVisual() override;
    // Collapse when expanded, else Expand.
    void DoAction() override;
    // The children refresh while expanded on a node that reads as not null.
    void RefreshValue() override;
    // A node-reference member.
    bool CanBindMember() override;
    // The label written again with the size pair and the colour.
    virtual void RebuildText();

    // One control per member of the referenced node's own class, once; a
    // null node collapses at once.
    void Expand();
    // The children removed.
    void Collapse();
    // The font (the system font when none), the size pair and a new list
    // layer; CreateControl calls it for every tree it makes.
    void SetFontAndSize(CPlugFont* font, f32 height, f32 ratioXY);

    bool IsExpanded() const { return m_Expanded; }
    const CFastString& GetLabel() const { return m_Label; }
    CPlugFont* GetFont() const { return m_Font.Get(); }
    f32 GetHeight() const { return m_Height; }
    f32 GetRatioXY() const { return m_RatioXY; }
    const f32 (&GetColor() const)[3] { return m_Color; }
    f32 GetAlpha() const { return m_Alpha; }
    CPlugVisualTextQuaded* GetTextVisual() const { return m_TextVisual; }

private:
    // The node the bound member reads; false when the read fails.
    bool ReadReferenced(CMwNod*& out);

    CFastString m_Label;
    CMwNodRef<CPlugFont> m_Font;
    f32 m_Height = 0.04f;
    f32 m_RatioXY = 1.0f;
    f32 m_Color[3] = {0.f, 0.f, 1.f};
    f32 m_Alpha = 1.f;
    CPlugVisualTextQuaded* m_TextVisual = nullptr; // held by the label's tree
    bool m_Expanded = false;
};
