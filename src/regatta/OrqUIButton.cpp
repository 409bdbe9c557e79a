/*
 * A button either borrows a named sub-tree of its parent element's tree or builds its own solid
 * through the base build. SetupByName or Setup must come before BuildVisual, since the build reads
 * what they store. The button's action is always handed to the parent element.
 */
#include "regatta/OrqUIButton.h"

#include "foundation/base/Log.h"

COrqUIButton::COrqUIButton() = default;

COrqUIButton::~COrqUIButton() = default;

void COrqUIButton::SetupByName(const char* name, COrqUIBase* parent, u32 styleFlags)
{
    m_ElementName = name ? name : "";
    SetParentElement(parent);
    SetStyleFlags(styleFlags);
    m_SetupFlags = styleFlags;
    m_ByName = true;
}

void COrqUIButton::Setup(const GmVec3& position, const char* solidName, COrqUIBase* parent, u32 styleFlags)
{
    m_SetupPosition = position;
    SetParentElement(parent);
    SetStyleFlags(styleFlags);
    m_SetupFlags = styleFlags;
    SetSolidName(solidName ? solidName : "");
}

void COrqUIButton::BuildVisual()
{
    if (m_ByName)
    {
        // By name, the element tree is the parent's sub-tree. It is null without a parent or when
        // the name is not found, and then the button has no tree to show or move.
        COrqUIBase* parent = GetParentElement();
        CPlugTree* tree = parent ? parent->FindElementTree(m_ElementName.GetText()) : nullptr;
        SetElementTree(tree);
        if (!tree)
        {
            LogLine.Clear();
            LogLine << "Cannot find UI Tree " << m_ElementName << "\r\n";
            LogFlush();
        }
        return;
    }
    // The name is copied first because Init assigns it back to the same field.
    const CFastString solidName = GetSolidName();
    Init(solidName.GetText(), GetParentElement(), m_SetupFlags);
    COrqUIBase::BuildVisual();
    // Moves the new root tree, or the element tree without one, to the position stored by Setup.
    SetPosition(m_SetupPosition);
}

void COrqUIButton::DoAction()
{
    if (COrqUIBase* parent = GetParentElement())
        parent->OnElementAction(this);
}
