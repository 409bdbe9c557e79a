// CControlList: shows an array member (an exact array or a fast buffer of
// bools, integers, naturals, reals or strings) as one element control per
// entry, stood in a column by its CControlLayerList over a grey background.
// Check boxes show bools, labels the other kinds; each is bound to its entry.
//
// The element controls are made again only when the entry count or the
// element type changes. They are generated: the list never stores them, and
// a file cannot give it children (they are set aside while its chunks run).
#pragma once

#include "control/ControlContainer.h"

class CPlugVisualQuads2D;

class CControlList : public CControlContainer
{
    MW_DECLARE_CLASS(CControlList, 0x0700F000)
public:
    // Bound by member path (the container clears it), with a new list layer.
    CControlList();
    ~CControlList() override;

    // The chunk loop with the children set aside, reading and writing.
    u32 Archive(CClassicArchive& ar) override;
    // The container's build, then (without a solid of its own) the grey
    // background as a pickable tree.
    void BuildVisual() override;
    // The list itself reacts to no key and no press.
    void UpdateFocused() override;
    // Reads the array; on a new count or element type every element control
    // is made again and laid out. The background then fits the children.
    void RefreshValue() override;
    // An exact array or fast buffer of bool, integer, natural, real or string.
    bool CanBindMember() override;

    u32 GetShownCount() const { return m_ShownCount; }
    s32 GetShownType() const { return m_ShownType; }
    CPlugVisualQuads2D* GetBackground() const { return m_Background.Get(); }

private:
    // The background quad over the layer's box (with children only).
    void FitBackground();

    CMwNodRef<CPlugVisualQuads2D> m_Background;
    u32 m_ShownCount = 0;
    s32 m_ShownType = -1;
};
