// The scripted input source: devices whose events a test sends by hand.
//
// The script holds a system mouse (slot 0), a system keyboard (slot 1) and the
// controllers added to it (slots 2 and up). Install() makes PlatformInputOpen
// open this script instead of SDL2 for the life of the returned scope; every
// device opened from the script receives the events sent to its slot (while
// it is acquired) with the data as given (controller axes already in their
// range). The window counts as focused until SetFocus(false).
#pragma once

#include "platform/InputDeviceBuffered.h"

#include <cstdint>
#include <memory>

class CPlatformInputScript
{
public:
    static constexpr std::uint32_t MouseSlot = 0;
    static constexpr std::uint32_t KeyboardSlot = 1;

    CPlatformInputScript();
    ~CPlatformInputScript();
    CPlatformInputScript(const CPlatformInputScript&) = delete;
    CPlatformInputScript& operator=(const CPlatformInputScript&) = delete;

    // Adds a controller (productId in the 8-4-4-4-12 text form) and returns its slot.
    std::uint32_t AddController(const std::string& instanceId, const std::string& productId,
                                const std::string& name, std::vector<SPlatformInputObject> objects);
    void SetFocus(bool focused);
    void SetPlugged(std::uint32_t slot, bool plugged);

    // Sends an event to the devices of a slot, stamped now on the platform clock
    // unless a stamp is given.
    void Send(std::uint32_t slot, std::uint32_t offset, std::uint32_t data);
    void Send(std::uint32_t slot, std::uint32_t offset, std::uint32_t data, std::uint32_t timeMs);
    void Key(std::uint32_t scanCode, bool down) { Send(KeyboardSlot, scanCode, down ? 0x80 : 0); }

    // Opens an input layer over this script.
    std::int32_t Open(std::unique_ptr<IPlatformInput>& input);

    // Makes PlatformInputOpen open this script while the scope lives.
    class CInstallScope
    {
    public:
        explicit CInstallScope(CPlatformInputScript& script);
        ~CInstallScope();
        CInstallScope(const CInstallScope&) = delete;
        CInstallScope& operator=(const CInstallScope&) = delete;

    private:
        PlatformInputFactory m_Previous;
    };

    struct SState;

private:
    std::shared_ptr<SState> m_State;
};
