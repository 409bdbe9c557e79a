// Fuzz target: a packet read from outside bytes with every registered form
// linked in. A form that reads must write a packet that reads back to the
// same bytes. One change of a first read is allowed, and only that one: a
// menu show that carried no usable children makes its three at its build,
// 2D whatever its own bit, and the next read gives them their container's
// bit. The first form is given that bit before it is written, so any other
// difference between the first write and the second is a fault. No failure
// may escape the reader.
#include "NetFuzzCommon.h"

#include "control/ControlContainer.h"
#include "control/ControlFocusGroup.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetNod.h"
#include "regatta/OrqMenuShow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_set>

namespace
{
void GiveMadeChildrenTheShowsBit(CMwNod* nod, std::unordered_set<CMwNod*>& seen)
{
    if (nod == nullptr || !seen.insert(nod).second)
        return;
    if (nod->IsKindOf(COrqMenuShow::ClassId))
    {
        auto* show = static_cast<COrqMenuShow*>(nod);
        if (show->HasMadeItsChildren())
            for (u32 i = 0; i < show->GetChildCount(); ++i)
                show->GetChild(i)->SetFlag(CControl::Flag_2D, show->HasFlag(CControl::Flag_2D));
    }
    if (nod->IsKindOf(CControlContainer::ClassId))
    {
        auto* container = static_cast<CControlContainer*>(nod);
        for (u32 i = 0; i < container->GetChildCount(); ++i)
            GiveMadeChildrenTheShowsBit(container->GetChild(i), seen);
    }
    if (nod->IsKindOf(CControlFocusGroup::ClassId))
    {
        auto* group = static_cast<CControlFocusGroup*>(nod);
        for (u32 i = 0; i < group->GetControlCount(); ++i)
            GiveMadeChildrenTheShowsBit(group->GetControl(i), seen);
    }
}

void GiveMadeChildrenTheShowsBit(CNetNod& form)
{
    if (!form.IsKindOf(CNetFormNodsContainer::ClassId))
        return;
    std::unordered_set<CMwNod*> seen;
    auto& container = static_cast<CNetFormNodsContainer&>(form);
    for (u32 i = 0; i < container.GetNodCount(); ++i)
        GiveMadeChildrenTheShowsBit(container.GetNod(i), seen);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetFuzzInitOnce();
    if (size > NetDefaultPacketLimit * 2)
        return 0;
    CClassicBufferMemory input;
    if (size != 0)
        input.Write(data, static_cast<u32>(size));
    input.SetPosition(static_cast<u32>(size / 2)); // the reader starts at byte 0 anyway
    std::unique_ptr<CNetNod> form(CNetNod::ReadPacket(input));
    if (!form)
        return 0;
    if (form->GetRefCount() != 0 || !CNetNod::IsFormClass(form->GetClassId()))
        std::abort();

    GiveMadeChildrenTheShowsBit(*form);
    CClassicBufferMemory once;
    form->WritePacket(once);
    std::unique_ptr<CNetNod> again(CNetNod::ReadPacket(once));
    if (!again)
        std::abort();
    CClassicBufferMemory twice;
    again->WritePacket(twice);
    if (!once.IsEqual(twice))
        std::abort();
    return 0;
}
