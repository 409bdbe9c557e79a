/*
 * Base layer bound to one container. Adding and removing children are forwarded to that container,
 * while layout, moves and the box do nothing here.
 */
#include "control/ControlLayer.h"

#include "control/Control.h"
#include "control/ControlContainer.h"

MW_REGISTER_ABSTRACT(CControlLayer, CMwNod)

CControlLayer::CControlLayer() = default;

CControlLayer::~CControlLayer() = default;

void CControlLayer::DoLayout(bool) {}

void CControlLayer::AddChild(CControl* control)
{
    if (m_Container)
        m_Container->AppendChild(control);
}

s32 CControlLayer::RemoveChild(CControl* control)
{
    // Returns −1 with no container or when the control isn't its child, so nothing is erased.
    if (!m_Container || m_Container->GetChildIndex(control) < 0)
        return -1;
    CMwNodRef<CControl> keep = control; // until it has left its scene
    const s32 index = m_Container->EraseChild(control);
    if (control->GetSector())
        control->Detach();
    return index;
}

void CControlLayer::MoveChild(u32, u32) {}

void CControlLayer::GetBox(GmBox&) {}

void CControlLayer::SetContainer(CControlContainer* container)
{
    m_Container = container;
}
