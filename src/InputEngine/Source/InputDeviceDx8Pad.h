// CInputDeviceDx8Pad: a game controller; inputs its axes, then its buttons,
// then its POVs. Axes take their type and data offset from their kind (X 0/0,
// Y 1/4, Z 2/8, X rotation 3/12, Y rotation 4/16, Z rotation 5/20, slider
// 6/24; any other kind type 0 and no offset), all with instance 0 and the
// range 0..65535; buttons type 8 at 48 + instance; POVs type 7, numbered in
// order, at 32 + 4 x instance.
#pragma once

#include "InputEngine/Source/InputDeviceDx8.h"
#include "foundation/base/FastBuffer.h"

class CInputDeviceDx8Pad : public CInputDeviceDx8
{
public:
    static constexpr const char* SourcePath = "InputEngine\\Source\\InputDeviceDx8Pad";
    static constexpr u32 NoOffset = 0xFFFFFFFFu;
    static constexpr f32 NoLastValue = -10.0f;

    struct SInput
    {
        u32 m_Type = 0;
        u32 m_Instance = 0;
        CFastString m_Name;
        u32 m_Offset = NoOffset;
        f32 m_LastValue = NoLastValue; // the last axis value stored as a sample
    };

    explicit CInputDeviceDx8Pad(std::unique_ptr<IPlatformInputDevice> device);

    u32 GetKind() const override { return EInputDeviceKind_Pad; }
    u32 GetInputCount() const override;
    void GetInputInfo(u32 input, u32& type, u32& instance, u32& kind, CFastString& name) const override;
    s32 FindInput(u32 type, u32 instance) const override;
    // The product id.
    MwId GetName() const override { return m_ProductId; }
    u32 FindInputById(u32 offset) const override;

    // The axis record of an input index; null for buttons and POVs.
    SInput* GetAxis(u32 input) { return input < m_Axes.GetCount() ? &m_Axes[input] : nullptr; }

private:
    CFastBuffer<SInput> m_Axes;
    CFastBuffer<SInput> m_Buttons;
    CFastBuffer<SInput> m_Povs;
    MwId m_ProductId;
};
