// Test helper: the controls of the built menus found by name, as a test
// reaches a line of a page.
#pragma once

#include "control/ControlContainer.h"
#include "regatta/OrqMenuUtil.h"

#include <string>

// The node's name; "" without one.
inline std::string MenuNameOf(CMwNod& nod)
{
    const MwId* id = nod.GetMwIdPtr();
    const CFastString name = id != nullptr ? id->GetName() : CFastString();
    return name.GetText() != nullptr ? name.GetText() : "";
}

// The first control of that name below the container (null: none), depth
// first.
inline CControl* MenuFind(const CControlContainer* container, const char* name)
{
    return container != nullptr ? OrqMenuFindControl(*container, name) : nullptr;
}

// The same, when it is of class T.
template <class T>
T* MenuFindOf(const CControlContainer* container, const char* name)
{
    CControl* control = MenuFind(container, name);
    return control != nullptr && control->IsKindOf(T::ClassId) ? static_cast<T*>(control) : nullptr;
}
