// COrqUIButton: one element of a panel, either a named sub-tree of its parent
// element's tree (SetupByName) or a solid of its own placed under the parent
// (Setup). Its action goes to the parent element. It has no class record of
// its own and answers the class id of COrqUIBase; the game engine makes one
// for the id 0x2101C100.
#pragma once

#include "regatta/OrqUIBase.h"

class COrqUIButton : public COrqUIBase
{
public:
    // The id the game engine makes a button for.
    static constexpr u32 EngineClassId = 0x2101C100;

    COrqUIButton();
    ~COrqUIButton() override;

    // Stores the element name, the parent and the flags; builds by name.
    void SetupByName(const char* name, COrqUIBase* parent, u32 styleFlags);
    // Stores the position, the parent, the flags and the solid name.
    void Setup(const GmVec3& position, const char* solidName, COrqUIBase* parent, u32 styleFlags);

    // By name: the parent's sub-tree of that name ("Cannot find UI Tree "
    // logged when it lacks one); otherwise the base build at the position.
    void BuildVisual() override;
    // The parent element's OnElementAction with this element.
    void DoAction() override;

    const CFastString& GetElementName() const { return m_ElementName; }
    bool IsByName() const { return m_ByName; }

private:
    CFastString m_ElementName;
    bool m_ByName = false;
    GmVec3 m_SetupPosition{0.0f, 0.0f, 0.0f};
    u32 m_SetupFlags = 0;
};
