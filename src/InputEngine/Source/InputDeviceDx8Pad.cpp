/*
 * Builds the pad's input tables from the enumerated device objects, keeping axes, buttons and POVs
 * in separate buffers. An input index counts the axes first, then the buttons, then the POVs.
 * GetInputInfo, FindInput and FindInputById all follow that order, so the three buffer counts
 * decide every index. The product id is read once here and returned by GetName.
 */
#include "InputEngine/Source/InputDeviceDx8Pad.h"

#include <vector>

namespace
{
constexpr u32 ButtonOffset = 48;
constexpr u32 PovOffset = 32;
} // namespace

CInputDeviceDx8Pad::CInputDeviceDx8Pad(std::unique_ptr<IPlatformInputDevice> device)
    : CInputDeviceDx8(std::move(device))
{
    std::string instanceId, productId, instanceName, productName;
    // On failure m_ProductId keeps its default.
    if (m_Device->GetInfo(instanceId, productId, instanceName, productName) >= 0)
        m_ProductId = InputDeviceIdFromText(productId);

    std::vector<SPlatformInputObject> objects;
    const s32 result = m_Device->EnumObjects(objects);
    if (result < 0)
    {
        InputLogDxError(result, SourcePath, __LINE__);
        // All three tables stay empty, so GetInputCount is 0.
        return;
    }
    // i is the object's enumeration position, which SetAxisRange takes as the object index.
    for (u32 i = 0; i < objects.size(); ++i)
    {
        const SPlatformInputObject& object = objects[i];
        SInput input;
        input.m_Name = object.m_Name.c_str();
        if (object.m_Type == EPlatformInputObjectType::Button)
        {
            input.m_Type = EInputType_Button;
            input.m_Instance = object.m_Instance;
            // For example, button instance 3 gets offset 51.
            input.m_Offset = ButtonOffset + object.m_Instance;
            m_Buttons.Add(input);
        }
        else if (object.m_Type == EPlatformInputObjectType::Pov)
        {
            input.m_Type = EInputType_Pov;
            // A POV's instance is its order among the POVs, not the object's own instance: the
            // second POV gets instance 1 and offset 36.
            input.m_Instance = m_Povs.GetCount();
            input.m_Offset = PovOffset + 4 * input.m_Instance;
            m_Povs.Add(input);
        }
        else
        {
            if (object.m_Type < EPlatformInputObjectType::OtherAxis)
            {
                // The cast takes the platform kind's value as the input type, so the two
                // numberings must match below OtherAxis.
                input.m_Type = static_cast<u32>(object.m_Type);
                input.m_Offset = 4 * input.m_Type;
            }
            const s32 range = m_Device->SetAxisRange(i, 0, 65535);
            if (range < 0)
            {
                InputLogDxError(range, SourcePath, __LINE__);
                // An axis whose range can't be set gets no index, so every later axis, button and
                // POV index is one lower.
                continue;
            }
            m_Axes.Add(input);
        }
    }
}

u32 CInputDeviceDx8Pad::GetInputCount() const
{
    return m_Axes.GetCount() + m_Buttons.GetCount() + m_Povs.GetCount();
}

void CInputDeviceDx8Pad::GetInputInfo(u32 input, u32& type, u32& instance, u32& kind, CFastString& name) const
{
    const SInput* record = nullptr;
    if (input < m_Axes.GetCount())
    {
        record = &m_Axes[input];
        kind = EInputKind_Axis;
    }
    else if ((input -= m_Axes.GetCount()) < m_Buttons.GetCount())
    {
        record = &m_Buttons[input];
        kind = EInputKind_Button;
    }
    else if ((input -= m_Buttons.GetCount()) < m_Povs.GetCount())
    {
        record = &m_Povs[input];
        kind = EInputKind_Pov;
    }
    // Out of range: none of the outputs is written.
    if (!record)
        return;
    type = record->m_Type;
    instance = record->m_Instance;
    name = record->m_Name;
}

s32 CInputDeviceDx8Pad::FindInput(u32 type, u32 instance) const
{
    const u32 buttonsStart = m_Axes.GetCount();
    const u32 povsStart = buttonsStart + m_Buttons.GetCount();
    // Key and higher types have no pad input.
    if (type > EInputType_Button)
        return -1;
    if (type == EInputType_Pov)
    {
        for (u32 i = 0; i < m_Povs.GetCount(); ++i)
            if (m_Povs[i].m_Instance == instance)
                return static_cast<s32>(povsStart + i);
        return -1;
    }
    if (type == EInputType_Button)
    {
        for (u32 i = 0; i < m_Buttons.GetCount(); ++i)
            if (m_Buttons[i].m_Instance == instance)
                return static_cast<s32>(buttonsStart + i);
        return -1;
    }
    // The remaining types are axes, matched by type and instance. Axes of other kinds also have
    // type 0, so the first matching axis in table order wins.
    for (u32 i = 0; i < m_Axes.GetCount(); ++i)
        if (m_Axes[i].m_Type == type && m_Axes[i].m_Instance == instance)
            return static_cast<s32>(i);
    return -1;
}

u32 CInputDeviceDx8Pad::FindInputById(u32 offset) const
{
    u32 index = 0;
    // index counts across the buffers in input-index order, so it equals the input index of the
    // match.
    for (const CFastBuffer<SInput>* inputs : {&m_Axes, &m_Buttons, &m_Povs})
        for (const SInput& input : *inputs)
        {
            if (input.m_Offset == offset)
                return index;
            ++index;
        }
    // A miss returns 0, the same value as a match on the first input.
    return 0;
}
