// CInputDeviceDx8: the base of the devices read through the platform's input
// layer (platform/InputDevices.h): acquisition, polling, the buffered reads
// and the device's names and id. Also the error line every failure of that
// layer writes.
#pragma once

#include "InputEngine/Source/InputDevice.h"
#include "platform/InputDevices.h"

#include <memory>

// "DIrectInput error: " + the code (signed) + " '" + its name + "', " + file
// + ":" + line, as one log line. file is the source's engine path
// ("InputEngine\Source\InputPortDx8", ...).
void InputLogDxError(s32 code, const char* file, u32 line);

// The id of a device: the name of its id text, of the second name kind.
MwId InputDeviceIdFromText(const std::string& text);

class CInputDeviceDx8 : public CInputDevice
{
public:
    static constexpr const char* SourcePath = "InputEngine\\Source\\InputDeviceDx8";
    // Events a device keeps; events read at a time.
    static constexpr u32 BufferSize = 32;
    static constexpr u32 ReadBatch = 20;

    // Starts lost and needing polling; reads the capabilities and the names.
    explicit CInputDeviceDx8(std::unique_ptr<IPlatformInputDevice> device);
    ~CInputDeviceDx8() override;

    const CFastString& GetProductName() const override { return m_ProductName; }
    const CFastString& GetInstanceName() const override { return m_InstanceName; }
    MwId GetId() const override { return m_Id; }
    // On success "Dinput device acquired" and no longer lost.
    bool Acquire() override;
    // Polls a device that needs it and is not lost; a failure makes it lost.
    void Poll() override;
    bool NeedsPolling() const override { return m_NeedsPolling != 0; }

    // Polls whatever the flag says; the layer's result.
    s32 PollDirect() { return m_Device->Poll(); }
    // Up to count buffered events; count becomes the number read.
    s32 ReadEvents(SPlatformInputEvent* events, u32& count)
    {
        return m_Device->GetBufferedData(events, count);
    }
    bool IsLost() const { return m_Lost != 0; }
    void SetLost() { m_Lost = 1; }
    IPlatformInputDevice* GetPlatformDevice() const { return m_Device.get(); }

protected:
    u32 m_Lost;
    u32 m_NeedsPolling;
    std::unique_ptr<IPlatformInputDevice> m_Device;
    CFastString m_ProductName;
    CFastString m_InstanceName;
    MwId m_Id;
};
