/*
 * Maps the keyboard's inputs one to one onto the key table. Input index, instance and table
 * position are the same number, so FindInput and GetInputInfo only check the bound, while
 * FindInputById searches the table by data code.
 */
#include "InputEngine/Source/InputDeviceDx8Keyboard.h"

#include "InputEngine/Source/InputKeyTable.h"

CInputDeviceDx8Keyboard::CInputDeviceDx8Keyboard(std::unique_ptr<IPlatformInputDevice> device)
    : CInputDeviceDx8(std::move(device))
{
}

u32 CInputDeviceDx8Keyboard::GetInputCount() const
{
    return InputKeyCount;
}

void CInputDeviceDx8Keyboard::GetInputInfo(u32 input, u32& type, u32& instance, u32& kind,
                                           CFastString& name) const
{
    if (input >= InputKeyCount)
        return;
    type = EInputType_Key;
    instance = input;
    kind = EInputKind_Button;
    name = GetInputKeyTable()[input].m_Name;
}

s32 CInputDeviceDx8Keyboard::FindInput(u32 type, u32 instance) const
{
    return type == EInputType_Key && instance < InputKeyCount ? static_cast<s32>(instance) : -1;
}

MwId CInputDeviceDx8Keyboard::GetName() const
{
    return MwId::CreateFromName("Keyboard");
}

u32 CInputDeviceDx8Keyboard::FindInputById(u32 offset) const
{
    const SInputKey* keys = GetInputKeyTable();
    // Linear search; if two keys share a code, the earlier one wins.
    for (u32 i = 0; i < InputKeyCount; ++i)
        if (keys[i].m_Code == offset)
            return i;
    // A miss returns 0, the same value as a match on the first key.
    return 0;
}
