// CInputDeviceDx8Mouse: the system mouse; inputs X axis, Y axis, wheel, then
// buttons 1 to 8 (data offsets 0, 4, 8, 12..19).
#pragma once

#include "InputEngine/Source/InputDeviceDx8.h"

class CInputDeviceDx8Mouse : public CInputDeviceDx8
{
public:
    static constexpr const char* SourcePath = "InputEngine\\Source\\InputDeviceDx8Mouse";

    // Enumerates the axes to check the device (a failure is logged).
    explicit CInputDeviceDx8Mouse(std::unique_ptr<IPlatformInputDevice> device);

    u32 GetKind() const override { return EInputDeviceKind_Mouse; }
    u32 GetInputCount() const override;
    void GetInputInfo(u32 input, u32& type, u32& instance, u32& kind, CFastString& name) const override;
    s32 FindInput(u32 type, u32 instance) const override;
    MwId GetName() const override;
    u32 FindInputById(u32 offset) const override;
};
