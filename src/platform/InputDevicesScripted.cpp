/*
 * Provides a scripted input backend. The script owns a list of slots, the system mouse and
 * keyboard first and then any controllers added, each with its description and plug state, plus
 * one focus flag. This state sits behind a shared_ptr held by the script, by every opened input
 * and by every device, so it outlives whichever of them goes first. Devices register in their slot
 * while alive, and Send pushes an event to each of them through Deliver. Devices read focus and
 * plug changes at their next loss check, which lets a caller drive loss.
 */
#include "platform/InputDevicesScripted.h"

#include "platform/Clock.h"

#include <algorithm>

// Declared ahead because SSlot stores pointers to it.
class CScriptedInputDevice;

struct CPlatformInputScript::SState
{
    struct SSlot
    {
        SPlatformInputDeviceInfo m_Info;
        bool m_Plugged = true;
        // A slot may have several devices open at once, and each gets every event sent to that
        // slot.
        std::vector<CScriptedInputDevice*> m_Devices; // opened, not owned
    };
    std::vector<SSlot> m_Slots;
    bool m_Focused = true;
};

class CScriptedInputDevice : public CPlatformInputDeviceBuffered
{
public:
    CScriptedInputDevice(std::shared_ptr<CPlatformInputScript::SState> state, std::uint32_t slot)
        : CPlatformInputDeviceBuffered(state->m_Slots[slot].m_Info), m_State(std::move(state)), m_Slot(slot)
    {
        // Registering lets Send reach this device. The destructor removes it, so the slot holds no
        // pointer past the device's life.
        m_State->m_Slots[m_Slot].m_Devices.push_back(this);
    }
    ~CScriptedInputDevice() override
    {
        auto& devices = m_State->m_Slots[m_Slot].m_Devices;
        devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
    }

protected:
    bool HasFocus() const override { return m_State->m_Focused; }
    bool IsPlugged() const override { return m_State->m_Slots[m_Slot].m_Plugged; }

private:
    std::shared_ptr<CPlatformInputScript::SState> m_State;
    std::uint32_t m_Slot;
};

namespace
{
class CScriptedInput : public IPlatformInput
{
public:
    explicit CScriptedInput(std::shared_ptr<CPlatformInputScript::SState> state) : m_State(std::move(state))
    {
    }

    std::int32_t CreateSystemDevice(EPlatformInputDeviceKind kind,
                                    std::unique_ptr<IPlatformInputDevice>& device) override
    {
        switch (kind)
        {
        case EPlatformInputDeviceKind::Mouse:
            device = std::make_unique<CScriptedInputDevice>(m_State, CPlatformInputScript::MouseSlot);
            return PlatformInput_Ok;
        case EPlatformInputDeviceKind::Keyboard:
            device = std::make_unique<CScriptedInputDevice>(m_State, CPlatformInputScript::KeyboardSlot);
            return PlatformInput_Ok;
        default:
            return PlatformInput_InvalidParam;
        }
    }
    std::uint32_t GetControllerCount() override
    {
        std::uint32_t count = 0;
        // Controllers start at slot 2, after the mouse and keyboard, and unplugged ones are not
        // counted.
        for (std::uint32_t slot = 2; slot < m_State->m_Slots.size(); ++slot)
            count += m_State->m_Slots[slot].m_Plugged ? 1 : 0;
        return count;
    }
    std::int32_t CreateController(std::uint32_t index, std::unique_ptr<IPlatformInputDevice>& device) override
    {
        for (std::uint32_t slot = 2; slot < m_State->m_Slots.size(); ++slot)
        {
            if (!m_State->m_Slots[slot].m_Plugged)
                continue;
            // The index counts plugged controllers only. With slot 2 unplugged and slots 3 and 4
            // plugged, index 0 opens slot 3, and an index past the plugged ones gives
            // DeviceNotReg.
            if (index-- == 0)
            {
                device = std::make_unique<CScriptedInputDevice>(m_State, slot);
                return PlatformInput_Ok;
            }
        }
        return PlatformInput_DeviceNotReg;
    }

private:
    std::shared_ptr<CPlatformInputScript::SState> m_State;
};
} // namespace

CPlatformInputScript::CPlatformInputScript() : m_State(std::make_shared<SState>())
{
    m_State->m_Slots.resize(2);
    m_State->m_Slots[MouseSlot].m_Info = {EPlatformInputDeviceKind::Mouse,
                                          PlatformInputMouseId,
                                          PlatformInputMouseId,
                                          "Mouse",
                                          "System Mouse",
                                          {}};
    m_State->m_Slots[KeyboardSlot].m_Info = {EPlatformInputDeviceKind::Keyboard,
                                             PlatformInputKeyboardId,
                                             PlatformInputKeyboardId,
                                             "Keyboard",
                                             "System Keyboard",
                                             {}};
}

CPlatformInputScript::~CPlatformInputScript() = default;

std::uint32_t CPlatformInputScript::AddController(const std::string& instanceId, const std::string& productId,
                                                  const std::string& name,
                                                  std::vector<SPlatformInputObject> objects)
{
    // A new controller starts plugged, and its name serves as both instance and product name. The
    // returned slot number is what Send and SetPlugged take.
    SState::SSlot slot;
    slot.m_Info = {
        EPlatformInputDeviceKind::GameController, instanceId, productId, name, name, std::move(objects)};
    m_State->m_Slots.push_back(std::move(slot));
    return static_cast<std::uint32_t>(m_State->m_Slots.size() - 1);
}

void CPlatformInputScript::SetFocus(bool focused)
{
    m_State->m_Focused = focused;
}

void CPlatformInputScript::SetPlugged(std::uint32_t slot, bool plugged)
{
    // Out-of-range slots are ignored, as in Send.
    if (slot < m_State->m_Slots.size())
        m_State->m_Slots[slot].m_Plugged = plugged;
}

void CPlatformInputScript::Send(std::uint32_t slot, std::uint32_t offset, std::uint32_t data)
{
    // Stamps the event with the platform clock's current milliseconds.
    Send(slot, offset, data, PlatformClock().GetMilliseconds());
}

void CPlatformInputScript::Send(std::uint32_t slot, std::uint32_t offset, std::uint32_t data,
                                std::uint32_t timeMs)
{
    if (slot >= m_State->m_Slots.size())
        return;
    // A slot with no open device drops the event.
    for (CScriptedInputDevice* device : m_State->m_Slots[slot].m_Devices)
        device->Deliver({offset, data, timeMs});
}

std::int32_t CPlatformInputScript::Open(std::unique_ptr<IPlatformInput>& input)
{
    // Each opened input shares the same state, so it sees every controller and plug change made on
    // the script.
    input = std::make_unique<CScriptedInput>(m_State);
    return PlatformInput_Ok;
}

// Installs a factory that ignores the window and opens this script. The lambda holds the script by
// reference, so the script must outlive the scope; the destructor restores the previous factory.
CPlatformInputScript::CInstallScope::CInstallScope(CPlatformInputScript& script)
    : m_Previous(SetPlatformInputFactory([&script](void*, std::unique_ptr<IPlatformInput>& input)
                                         { return script.Open(input); }))
{
}

CPlatformInputScript::CInstallScope::~CInstallScope()
{
    SetPlatformInputFactory(std::move(m_Previous));
}
