/*
 * Shared base of the platform-layer input devices. The constructor reads whether polling is
 * needed, the names and the id. Acquire clears the lost flag, and Poll sets it again when a poll
 * fails. InputLogDxError writes the one-line report used for layer failures here and in the
 * derived devices.
 */
#include "InputEngine/Source/InputDeviceDx8.h"

#include "foundation/base/Log.h"

void InputLogDxError(s32 code, const char* file, u32 line)
{
    LogLine.Clear();
    LogLine << "DIrectInput error: " << code << " '" << PlatformInputResultName(code) << "', " << file << ":"
            << line << "\r\n";
    LogFlush();
}

MwId InputDeviceIdFromText(const std::string& text)
{
    // ORs the KindName2 tag into the id derived from the text, so device ids carry the second name
    // kind.
    return MwId(MwId::FromName(text.c_str()) | MwId::KindName2);
}

CInputDeviceDx8::CInputDeviceDx8(std::unique_ptr<IPlatformInputDevice> device)
    : m_Lost(1), m_NeedsPolling(1), m_Device(std::move(device))
{
    u32 flags = 0;
    const s32 caps = m_Device->GetCapabilities(flags);
    // A negative result is a failure; m_NeedsPolling then keeps its initial 1, so a device whose
    // capabilities can't be read is still polled.
    if (caps >= 0)
        m_NeedsPolling = flags & (PlatformInputCaps_Polled | PlatformInputCaps_PolledDataFormat);
    else
        InputLogDxError(caps, SourcePath, __LINE__);

    std::string instanceId, productId, instanceName, productName;
    // On failure the names stay empty and m_Id keeps its default.
    if (m_Device->GetInfo(instanceId, productId, instanceName, productName) >= 0)
    {
        m_InstanceName = instanceName.c_str();
        m_ProductName = productName.c_str();
        m_Id = InputDeviceIdFromText(instanceId);
    }
}

CInputDeviceDx8::~CInputDeviceDx8()
{
    m_Device->Unacquire();
}

bool CInputDeviceDx8::Acquire()
{
    if (m_Device->Acquire() < 0)
        return false;
    LogLine.Clear();
    LogLine << "Dinput device acquired\r\n";
    LogFlush();
    m_Lost = 0;
    return true;
}

void CInputDeviceDx8::Poll()
{
    // A lost device is skipped until Acquire succeeds again.
    if (m_NeedsPolling && !m_Lost && m_Device->Poll() < 0)
        m_Lost = 1;
}
