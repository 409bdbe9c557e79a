// CInputPortDx8: the input port over the platform's input devices
// (platform/InputDevices.h: SDL2, or the scripted source a test installs).
// Init opens the layer for the window and creates the system mouse, the
// system keyboard and one device per game controller attached at that
// moment, in that order; Update reads their buffered events into the history
// as samples of the actions the active map binds them to.
#pragma once

#include "input/InputPort.h"
#include "platform/InputDevices.h"

#include <memory>

class CInputDeviceDx8;
class CSystemWindow;
struct SPlatformInputEvent;

class CInputPortDx8 : public CInputPort
{
    MW_DECLARE_CLASS(CInputPortDx8, 0x13002000)
public:
    static constexpr const char* SourcePath = "InputEngine\\Source\\InputPortDx8";
    // Axis events of one action closer than this to the newest sample are averaged into it.
    static constexpr f32 DeadZone = 0.01f;
    static constexpr f32 ChangeThreshold = 0.005f;
    // Below this game-clock speed a batch read in mode 0 is dropped.
    static constexpr f32 PausedSpeed = 0.0001f;
    // Added to an event's game time to make its stamp.
    static constexpr u32 StampDelay = 3;

    CInputPortDx8();
    // Deletes the maps and the devices, then closes the input layer.
    ~CInputPortDx8() override;

    // Opens the input layer and creates the devices; false without a window,
    // when the layer cannot be opened, or when a mouse or keyboard buffer cannot
    // be set (the devices made so far stay).
    bool Init(CSystemWindow* window);
    void Update() override;

    CSystemWindow* GetWindow() const { return m_Window; }
    bool HasDirectInput() const { return m_DirectInput != nullptr; }

private:
    // Creates and configures the mouse or the keyboard; false when its buffer
    // size cannot be set.
    bool AddSystemDevice(EPlatformInputDeviceKind kind, bool foreground, bool exclusive);
    void AddController(u32 index, bool foreground, bool exclusive);
    // A failed poll or read: lost, re-acquired for the lost and not-acquired
    // codes, the error line for the others.
    void OnReadFailure(CInputDeviceDx8* device, s32 code, u32 line);
    void StoreEvent(u32 deviceIndex, CInputDeviceDx8* device, const SPlatformInputEvent& event);
    void CaptureEvent(u32 deviceIndex, CInputDeviceDx8* device, const SPlatformInputEvent& event);

    std::unique_ptr<IPlatformInput> m_DirectInput;
    CSystemWindow* m_Window; // not a reference
    void* m_WindowHandle;
    bool m_IsNtFamily;
};
