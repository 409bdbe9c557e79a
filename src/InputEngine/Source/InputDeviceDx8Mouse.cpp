/*
 * Gives the mouse a fixed input layout. Indices 0 to 2 are the axes, whose type equals their
 * index; the indices after them are buttons, with instances counted from 0. FindInput maps type
 * and instance pairs onto that layout, and FindInputById maps data offsets onto it. The
 * constructor only enumerates the device objects so that a failure is logged.
 */
#include "InputEngine/Source/InputDeviceDx8Mouse.h"

#include "InputEngine/Source/InputKeyTable.h"

#include <vector>

namespace
{
constexpr u32 MouseAxisCount = 3;
constexpr u32 MouseButtonCount = 8;
// Button data starts after the three 4-byte axis values and takes one byte per button.
constexpr u32 MouseButtonOffset = 12;
} // namespace

CInputDeviceDx8Mouse::CInputDeviceDx8Mouse(std::unique_ptr<IPlatformInputDevice> device)
    : CInputDeviceDx8(std::move(device))
{
    std::vector<SPlatformInputObject> objects;
    const s32 result = m_Device->EnumObjects(objects);
    if (result < 0)
        InputLogDxError(result, SourcePath, __LINE__);
}

u32 CInputDeviceDx8Mouse::GetInputCount() const
{
    return InputMouseInputCount;
}

void CInputDeviceDx8Mouse::GetInputInfo(u32 input, u32& type, u32& instance, u32& kind,
                                        CFastString& name) const
{
    if (input >= InputMouseInputCount)
        return;
    if (input < MouseAxisCount)
    {
        // The axis index doubles as its type, since EInputType_XAxis to ZAxis are 0 to 2.
        type = input;
        instance = 0;
        kind = EInputKind_Axis;
    }
    else
    {
        type = EInputType_Button;
        instance = input - MouseAxisCount;
        kind = EInputKind_Button;
    }
    name = GetInputMouseNames()[input];
}

s32 CInputDeviceDx8Mouse::FindInput(u32 type, u32 instance) const
{
    if (type <= EInputType_ZAxis && instance == 0)
        return static_cast<s32>(type);
    if (type == EInputType_Button && instance < MouseButtonCount)
        return static_cast<s32>(instance + MouseAxisCount);
    return -1;
}

MwId CInputDeviceDx8Mouse::GetName() const
{
    return MwId::CreateFromName("Mouse");
}

u32 CInputDeviceDx8Mouse::FindInputById(u32 offset) const
{
    if (offset < MouseButtonOffset)
        return offset % 4 == 0 ? offset / 4 : 0;
    if (offset < MouseButtonOffset + MouseButtonCount)
        return offset - MouseButtonOffset + MouseAxisCount;
    return 0;
}
