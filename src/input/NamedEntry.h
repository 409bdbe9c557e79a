// CNamedEntry: an input action, to which input samples point. A plain record
// owned by whoever creates it; ports and bindings never delete the game's
// actions.
#pragma once

#include "InputEngine/Source/InputDevice.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

struct CNamedEntry
{
    u32 m_Kind = EInputKind_Button; // EInputKind
    CFastString m_Name;
    u32 m_Key2 = 0; // with the kind and the name, identifies the action in a bindings set
    u32 m_Id = 0;   // the number by which the owner recognises the action

    CNamedEntry() = default;
    CNamedEntry(u32 kind, const char* name, u32 key2, u32 id)
        : m_Kind(kind), m_Name(name), m_Key2(key2), m_Id(id)
    {
    }
};

// The process-wide internal action (kind 3, "Internal") that captured samples
// point to; a capture writes the event's device index into Key2 and its input
// index into Id.
CNamedEntry& GetInputInternalAction();
