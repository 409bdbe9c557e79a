// CInputDeviceDx8Keyboard: the system keyboard; its inputs are the 144 keys of
// the key table (InputKeyTable.h), in the table's order.
#pragma once

#include "InputEngine/Source/InputDeviceDx8.h"

class CInputDeviceDx8Keyboard : public CInputDeviceDx8
{
public:
    explicit CInputDeviceDx8Keyboard(std::unique_ptr<IPlatformInputDevice> device);

    u32 GetKind() const override { return EInputDeviceKind_Keyboard; }
    u32 GetInputCount() const override;
    void GetInputInfo(u32 input, u32& type, u32& instance, u32& kind, CFastString& name) const override;
    s32 FindInput(u32 type, u32 instance) const override;
    MwId GetName() const override;
    // The first key whose code is the offset; 0 when none is.
    u32 FindInputById(u32 offset) const override;
};
