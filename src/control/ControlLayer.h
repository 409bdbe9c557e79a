// CControlLayer: the node that keeps a container's record of its children
// and places them relative to the container each time it is laid out. The
// container owns its layer; the layer only knows the container it serves
// (weak, given by SetContainer).
//
// This base appends and removes children in the container's Childs and places
// nothing; CControlLayerCommon keeps a placement per child and applies
// layout formats.
#pragma once

#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"

class CControl;
class CControlContainer;
struct GmBox;

class CControlLayer : public CMwNod
{
    MW_DECLARE_CLASS(CControlLayer, 0x07003000)
public:
    CControlLayer();
    ~CControlLayer() override;

    // ---- Layer operations (slot order) ----
    // Places the children; nested is set for a layout that an outer one (or
    // the container itself) runs, and keeps OnLayoutDone from running.
    virtual void DoLayout(bool nested);
    // Appends the control to the container's Childs (counted, Parent set).
    virtual void AddChild(CControl* control);
    // Removes the control from Childs (its Parent cleared, detached from its
    // scene, released); answers its former index, or -1 when it is not a
    // child.
    virtual s32 RemoveChild(CControl* control);
    // Moves a child's record from one index to another; nothing here.
    virtual void MoveChild(u32 from, u32 to);
    // The box of the laid-out children; nothing here.
    virtual void GetBox(GmBox& out);
    virtual void SetContainer(CControlContainer* container);

    CControlContainer* GetContainer() const { return m_Container; }

protected:
    CControlContainer* m_Container = nullptr; // weak: the container owns the layer
};
