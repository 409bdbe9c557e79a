/*
 * Turns the platform's buffered input events into samples in the port's history. Init opens the
 * input layer for a window and adds the mouse, the keyboard, then one pad per controller, so a
 * device's index in m_Devices is the device key the input map looks up. Each Update polls every
 * device and drains its events in batches. In capture mode an event becomes a sample of the shared
 * internal action. Otherwise the active map turns it into a sample of the bound action, and
 * absolute axes go through a dead zone, averaging and, for pads, a change threshold.
 */
#include "InputEngine/Source/InputPortDx8.h"

#include "InputEngine/Source/InputDeviceDx8Keyboard.h"
#include "InputEngine/Source/InputDeviceDx8Mouse.h"
#include "InputEngine/Source/InputDeviceDx8Pad.h"
#include "foundation/base/Log.h"
#include "foundation/time/MwGameClock.h"
#include "input/InputEngine.h"
#include "input/InputMap.h"
#include "input/NamedEntry.h"
#include "platform/SystemInfo.h"
#include "system/SystemWindow.h"

#include <cmath>

MW_REGISTER_CLASS(CInputPortDx8, CInputPort)

namespace
{
CInputPort* MakeDx8Port(CSystemWindow* window)
{
    CInputPortDx8* port = new CInputPortDx8;
    port->Init(window);
    return port;
}

// Runs during static initialisation and hands MakeDx8Port to the input engine; the comma
// expression only gives the call a bool to initialise.
[[maybe_unused]] const bool s_PortMakerSet = (CInputEngine::SetPortMaker(&MakeDx8Port), true);

void LogText(const char* text)
{
    LogLine.Clear();
    LogLine << text;
    LogFlush();
}

// A POV's data word in degrees; -1.0 when centred.
f32 PovValue(u32 data)
{
    // The low 16 bits all set mean centred; any other word is hundredths of a degree, so 9000
    // gives 90.0.
    return (data & 0xFFFFu) == 0xFFFFu ? -1.0f : static_cast<f32>(data) * 0.01f;
}

// An absolute axis's data word as -1..1 (0 gives 1.0).
f32 AxisValue(u32 data)
{
    // The scale is inverted: 0 gives 1.0, 32767 gives 0.0 and 65534 gives -1.0.
    return (32767.0f - static_cast<f32>(data)) / 32767.0f;
}

// The value of an event for an input of a kind, without dead zone or
// averaging: a button's pressed bit, a mouse axis's relative count, another
// axis's -1..1, a POV's degrees. False for other kinds (no sample).
bool SetEventValue(u32 kind, u32 deviceKind, u32 data, CInputSample& sample)
{
    switch (kind)
    {
    case EInputKind_Button:
        // Only bit 0x80 is kept, so a button reads 0x80 when pressed and 0 when released.
        sample.m_Value = data & 0x80u;
        return true;
    case EInputKind_Axis:
        // A mouse word is a signed relative count, so the cast makes 0xFFFFFFFB read -5 rather
        // than a huge positive value.
        if (deviceKind == EInputDeviceKind_Mouse)
            sample.SetReal(static_cast<f32>(static_cast<s32>(data)));
        else
            sample.SetReal(AxisValue(data));
        return true;
    case EInputKind_Pov:
        sample.SetReal(PovValue(data));
        return true;
    default:
        return false;
    }
}
} // namespace

CInputPortDx8::CInputPortDx8() : m_Window(nullptr), m_WindowHandle(nullptr), m_IsNtFamily(true) {}

CInputPortDx8::~CInputPortDx8()
{
    RemoveAllInputMaps();
    DeleteDevices();
    m_DirectInput.reset();
}

bool CInputPortDx8::Init(CSystemWindow* window)
{
    if (!window)
    {
        LogText("CInputPortDx8::Init(CSystemWindow * _Window) called with _Window == Null\r\n");
        return false;
    }
    // The OS family decides cooperation below: foreground on the NT family, and exclusive only
    // there and only when the window is full screen.
    m_IsNtFamily = PlatformGetOsPlatformId() == PlatformOsPlatformId;
    m_Window = window;
    m_WindowHandle = window->GetHwnd();

    const s32 opened = PlatformInputOpen(m_WindowHandle, m_DirectInput);
    // Failure is either a negative code or no interface; the reset leaves HasDirectInput false.
    if (opened < 0 || !m_DirectInput)
    {
        InputLogDxError(opened, SourcePath, __LINE__);
        LogText("DirectInput init failed.\r\n");
        m_DirectInput.reset();
        return false;
    }

    const bool fullScreen = window->m_IsFullScreen != 0;
    const bool foreground = m_IsNtFamily;
    const bool exclusive = m_IsNtFamily && fullScreen;
    if (!AddSystemDevice(EPlatformInputDeviceKind::Mouse, foreground, exclusive))
        return false;
    if (!AddSystemDevice(EPlatformInputDeviceKind::Keyboard, foreground, exclusive))
        return false;
    // A controller that fails to open is logged and skipped, and Init still returns true.
    const u32 controllers = m_DirectInput->GetControllerCount();
    for (u32 i = 0; i < controllers; ++i)
        AddController(i, m_IsNtFamily, fullScreen);
    return true;
}

bool CInputPortDx8::AddSystemDevice(EPlatformInputDeviceKind kind, bool foreground, bool exclusive)
{
    std::unique_ptr<IPlatformInputDevice> device;
    s32 result = m_DirectInput->CreateSystemDevice(kind, device);
    // A device that cannot be created or given its cooperative level is logged and left out, but
    // Init goes on; only a failed buffer size stops Init.
    if (result < 0 || !device)
    {
        InputLogDxError(result, SourcePath, __LINE__);
        return true;
    }
    result = device->SetCooperativeLevel(foreground, exclusive);
    if (result != 0)
    {
        InputLogDxError(result, SourcePath, __LINE__);
        LogText("IDirectInputDevice7::SetCooperativeLevel FAILED\n\r\n");
        return true;
    }
    result = device->SetBufferSize(CInputDeviceDx8::BufferSize);
    if (result < 0)
    {
        InputLogDxError(result, SourcePath, __LINE__);
        return false;
    }
    if (kind == EPlatformInputDeviceKind::Mouse)
        AddDevice(new CInputDeviceDx8Mouse(std::move(device)));
    else
        AddDevice(new CInputDeviceDx8Keyboard(std::move(device)));
    return true;
}

void CInputPortDx8::AddController(u32 index, bool foreground, bool exclusive)
{
    std::unique_ptr<IPlatformInputDevice> device;
    s32 result = m_DirectInput->CreateController(index, device);
    // Each step runs only if the previous one succeeded; any failure logs the last code and adds
    // no pad.
    if (result >= 0 && device)
        result = device->SetCooperativeLevel(foreground, exclusive);
    if (result >= 0 && device)
        result = device->SetBufferSize(CInputDeviceDx8::BufferSize);
    if (result < 0 || !device)
    {
        InputLogDxError(result, SourcePath, __LINE__);
        return;
    }
    AddDevice(new CInputDeviceDx8Pad(std::move(device)));
}

void CInputPortDx8::OnReadFailure(CInputDeviceDx8* device, s32 code, u32 line)
{
    // The device is marked lost first; for the lost and not-acquired codes it is re-acquired so a
    // later Update can read it, and other codes are only logged with the caller's line.
    device->SetLost();
    if (code == PlatformInput_InputLost || code == PlatformInput_NotAcquired)
        device->Acquire();
    else
        InputLogDxError(code, SourcePath, line);
}

void CInputPortDx8::Update()
{
    // Without an active map there is nothing to bind events to, so only capture mode reads devices
    // then.
    if (!m_ActiveMap && m_Mode != EInputHistoryMode_Capture)
        return;
    const CMwGameClock* clock = GetGameClock();
    // Without a game clock, stamps use time 0 and the port is never treated as paused.
    const u32 now = clock ? clock->GetLiveTime() : 0;
    const bool paused = clock && clock->GetSpeed() <= PausedSpeed;

    for (u32 i = 0; i < m_Devices.GetCount(); ++i)
    {
        CInputDeviceDx8* device = static_cast<CInputDeviceDx8*>(m_Devices[i]);
        const s32 polled = device->PollDirect();
        if (polled < 0)
        {
            OnReadFailure(device, polled, __LINE__);
            continue;
        }
        // The zero sample is inserted before this update's mouse events, with the same stamp rule
        // as the mode: game time or frame count.
        if (device->GetKind() == EInputDeviceKind_Mouse && m_Mode != EInputHistoryMode_Capture)
        {
            // A zero sample of the X axis's action each update.
            if (CNamedEntry* action = m_ActiveMap ? m_ActiveMap->Lookup(i, 0) : nullptr)
                m_History.Insert({m_Mode == EInputHistoryMode_GameTime ? now : m_FrameCount, action, 0});
        }
        // Batches are read until one comes back empty or the read fails.
        for (;;)
        {
            SPlatformInputEvent events[CInputDeviceDx8::ReadBatch];
            u32 count = CInputDeviceDx8::ReadBatch;
            const s32 read = device->ReadEvents(events, count);
            if (read < 0)
            {
                OnReadFailure(device, read, __LINE__);
                break;
            }
            if (count == 0)
                break;
            // When paused in game-time mode, the batch is read and thrown away, and the loop reads
            // on until the buffer is empty.
            if (m_Mode == EInputHistoryMode_GameTime && paused)
                continue;
            for (u32 e = 0; e < count; ++e)
            {
                if (m_Mode == EInputHistoryMode_Capture)
                    CaptureEvent(i, device, events[e]);
                else
                    StoreEvent(i, device, events[e]);
            }
        }
    }
    // StoreEvent keeps game-time stamps after this value on the next update.
    m_LastUpdateTime = now;
}

void CInputPortDx8::StoreEvent(u32 deviceIndex, CInputDeviceDx8* device, const SPlatformInputEvent& event)
{
    const u32 input = device->FindInputById(event.m_Offset);
    CNamedEntry* action = m_ActiveMap ? m_ActiveMap->Lookup(deviceIndex, input) : nullptr;
    if (!action)
        return;
    const CMwGameClock* clock = GetGameClock();
    CInputSample sample;
    sample.m_Action = action;
    if (m_Mode == EInputHistoryMode_GameTime)
    {
        // Example: with a last update at 1000 and an event that converts to 995, the stamp is 998,
        // which is raised to 1001 so no sample lands at or before the previous update.
        sample.m_Stamp = (clock ? clock->MultimediaToGameTime(event.m_TimeMs) : event.m_TimeMs) + StampDelay;
        if (sample.m_Stamp <= m_LastUpdateTime)
            sample.m_Stamp = m_LastUpdateTime + 1;
    }
    else
    {
        sample.m_Stamp = m_FrameCount;
    }

    // Buttons, POVs and mouse axes are stored as they come; only absolute axes of other devices
    // take the path below.
    if (action->m_Kind != EInputKind_Axis || device->GetKind() == EInputDeviceKind_Mouse)
    {
        if (!SetEventValue(action->m_Kind, device->GetKind(), event.m_Data, sample))
            return;
        m_History.Insert(sample);
        return;
    }

    f32 v = AxisValue(event.m_Data);
    // Values within 0.01 of centre read as exactly 0.
    if (std::fabs(v) < DeadZone)
        v = 0.0f;
    CInputSample* newest = m_History.GetNewest();
    // If the newest sample is of the same action and its stamp, taken back to multimedia time,
    // lies within m_SamplePeriod of this event, the two are averaged in place (0.4 and 0.6 give
    // 0.5) and no sample is added.
    if (newest && newest->m_Action == action)
    {
        const u32 newestTick = clock ? clock->GameToMultimediaTime(newest->m_Stamp) : newest->m_Stamp;
        if (newestTick + m_SamplePeriod > event.m_TimeMs)
        {
            newest->SetReal((v + newest->GetReal()) / 2.0f);
            return;
        }
    }
    // A pad axis that moved less than 0.005 since its last stored value is dropped; m_LastValue
    // changes only when a sample is stored here, not when one is averaged.
    if (device->GetKind() == EInputDeviceKind_Pad)
    {
        if (CInputDeviceDx8Pad::SInput* axis = static_cast<CInputDeviceDx8Pad*>(device)->GetAxis(input))
        {
            if (std::fabs(v - axis->m_LastValue) < ChangeThreshold)
                return;
            axis->m_LastValue = v;
        }
    }
    sample.SetReal(v);
    m_History.Insert(sample);
}

void CInputPortDx8::CaptureEvent(u32 deviceIndex, CInputDeviceDx8* device, const SPlatformInputEvent& event)
{
    // The sentinel and at most one capture: two captured events follow a clear.
    if (m_History.GetCount() > 2)
        return;
    const u32 input = device->FindInputById(event.m_Offset);
    // The one internal action is rewritten for each capture, so its device key and input id always
    // describe the latest captured event.
    CNamedEntry& internal = GetInputInternalAction();
    internal.m_Key2 = deviceIndex;
    internal.m_Id = input;
    u32 type = 0, instance = 0, kind = EInputKind_Internal;
    CFastString name;
    // If GetInputInfo leaves kind as EInputKind_Internal, SetEventValue refuses it and the event
    // is dropped.
    device->GetInputInfo(input, type, instance, kind, name);

    CInputSample sample;
    sample.m_Stamp = m_FrameCount;
    sample.m_Action = &internal;
    // A mouse axis in capture reads as an absolute axis (nearly 1.0).
    if (!SetEventValue(kind, EInputDeviceKind_Pad, event.m_Data, sample))
        return;
    m_History.Insert(sample);
}
