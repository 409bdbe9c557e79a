// CInputMap: the bindings of one input context, owned by the port that made
// it. Bindings are grouped by device in the port's device order: range d
// covers bindings first(d) .. first(d) + count(d) - 1, and the ranges follow
// one another without gaps.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"

struct CNamedEntry;

class CInputMap
{
public:
    struct SRange
    {
        u32 m_First = 0;
        u32 m_Count = 0;
    };
    struct SBinding
    {
        CNamedEntry* m_Action = nullptr; // not owned
        u32 m_Input = 0;
    };

    // One empty range per device.
    explicit CInputMap(u32 deviceCount);
    virtual ~CInputMap();

    // The action of the first binding in the device's range whose input
    // matches; null when none does.
    virtual CNamedEntry* Lookup(u32 device, u32 input) const;

    // Appends the binding to the device's range, keeping the ranges contiguous
    // (the moving binding is swapped down range by range). Nothing for a
    // device not below the range count.
    void Bind(CNamedEntry* action, u32 device, u32 input);

    u32 GetRangeCount() const { return m_Ranges.GetCount(); }
    const SRange& GetRange(u32 device) const { return m_Ranges[device]; }
    u32 GetBindingCount() const { return m_Bindings.GetCount(); }
    const SBinding& GetBinding(u32 index) const { return m_Bindings[index]; }

    CFastString m_Name;

private:
    CFastBuffer<SRange> m_Ranges;
    CFastBuffer<SBinding> m_Bindings;
};
