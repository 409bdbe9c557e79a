// The SDL2 backend of the input device layer.
//
// The first open initialises SDL's event, joystick and game-controller
// subsystems (counted by SDL, so the window layer may initialise video beside
// them) and adds one event watch; the last close undoes both. The watch sees
// every event as it enters SDL's queue, whoever pumps or drains that queue, and
// hands it to the devices open at the time. Polling a device pumps SDL's queue
// first, so the events that came since the last message turn are read.
#include "platform/Clock.h"
#include "platform/InputDeviceBuffered.h"
#include "platform/SdlInit.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace
{
// The same mask goes to the init on open and to SDL_QuitSubSystem on close, so each open layer is
// matched by exactly one quit.
constexpr Uint32 SdlInputSubsystems = SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// SDL's scan codes and the PC set-1 codes (extended keys + 0x80) of the same keys.
struct SKeyCode
{
    // The key in SDL's numbering, matched by KeyCodeOf.
    SDL_Scancode m_Sdl;
    // Delivered as the event offset of the keyboard device.
    std::uint8_t m_Code;
};
// Searched linearly by KeyCodeOf. An SDL key that is not listed yields no event, and two SDL keys
// may share one code (the two mute entries), so both then deliver the same offset.
constexpr SKeyCode s_KeyCodes[] = {
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_STOP, 0x95},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_LANG2, 0x94},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_SLEEP, 0xDF},
};

// The key's set-1 code; 0 for a key without one.
std::uint32_t KeyCodeOf(SDL_Scancode scancode)
{
    // The first match wins; the table has no ordering requirement.
    for (const SKeyCode& key : s_KeyCodes)
        if (key.m_Sdl == scancode)
            return key.m_Code;
    // OnEvent treats 0 as false and delivers nothing for such a key.
    return 0;
}

// An SDL stamp (ms of SDL_GetTicks) on the platform's millisecond clock.
std::uint32_t StampOf(Uint32 sdlTicks)
{
    // Moves the event by its age: SDL_GetTicks() - sdlTicks is how long ago it happened on SDL's
    // clock, taken off the platform's now. Unsigned arithmetic wraps consistently, e.g. platform
    // now 5000, SDL now 1200, event stamped 1150 gives 5000 - 50 = 4950.
    return PlatformClock().GetMilliseconds() - (SDL_GetTicks() - sdlTicks);
}

// Hundredths of a degree of an SDL hat position; centred 0xFFFFFFFF.
std::uint32_t PovOf(Uint8 hat)
{
    // The eight compass positions run clockwise from up in steps of 4500. Centred, and any value
    // not listed, give 0xFFFFFFFF.
    switch (hat)
    {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return 0xFFFFFFFFu;
    }
}

// Mouse button offsets in the order left, right, middle, then the extra buttons.
std::uint32_t MouseButtonOffset(Uint8 button)
{
    // A button above 8 gives 0, which OnMouseEvent treats as no offset and drops.
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return 12;
    case SDL_BUTTON_RIGHT:
        return 13;
    case SDL_BUTTON_MIDDLE:
        return 14;
    default:
        return button <= 8 ? 11u + button : 0u; // X1 (4) at 15 .. button 8 at 19
    }
}

// Declared early so SSdlHub can hold pointers to it.
class CSdlInputDevice;

// The devices open over SDL, shared by every open input layer.
struct SSdlHub
{
    // The count of open CSdlInput layers. The event watch is added when it goes from 0 to 1 and
    // removed when it drops back to 0.
    std::uint32_t m_OpenCount = 0;
    // Not owned. Each device adds itself in its constructor and removes itself in its destructor,
    // so WatchEvents only reaches live devices.
    std::vector<CSdlInputDevice*> m_Devices;
};

// A function-local static, built on first use and shared by every layer.
SSdlHub& Hub()
{
    static SSdlHub s_Hub;
    return s_Hub;
}

class CSdlInputDevice : public CPlatformInputDeviceBuffered
{
public:
    // The device registers with the hub at construction, so the watch feeds it from then on.
    // joystick is owned by the device and is null for the system mouse and keyboard.
    CSdlInputDevice(SPlatformInputDeviceInfo info, bool hasWindow, SDL_Joystick* joystick)
        : CPlatformInputDeviceBuffered(std::move(info)), m_HasWindow(hasWindow), m_Joystick(joystick)
    {
        Hub().m_Devices.push_back(this);
    }
    ~CSdlInputDevice() override
    {
        // Unacquired first so that an exclusive mouse leaves relative mode before the device goes
        // away.
        if (IsAcquired())
            Unacquire();
        // Removed from the hub before the joystick is closed, so the watch never passes an event
        // to a device whose handle is closed.
        auto& devices = Hub().m_Devices;
        devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
        if (m_Joystick)
            SDL_JoystickClose(m_Joystick);
    }

    std::int32_t Acquire() override
    {
        // The base acquires first. Relative mouse mode is set only when that succeeded, the device
        // is an exclusive mouse, and SDL video is initialised (a window layer exists).
        const std::int32_t result = CPlatformInputDeviceBuffered::Acquire();
        if (result == PlatformInput_Ok && GetKind() == EPlatformInputDeviceKind::Mouse && IsExclusive() &&
            SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetRelativeMouseMode(SDL_TRUE);
        return result;
    }
    std::int32_t Unacquire() override
    {
        // Tested before the base Unacquire runs and mirrors the condition in Acquire, so relative
        // mode is turned off only where Acquire could have turned it on.
        if (IsAcquired() && GetKind() == EPlatformInputDeviceKind::Mouse && IsExclusive() &&
            SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetRelativeMouseMode(SDL_FALSE);
        return CPlatformInputDeviceBuffered::Unacquire();
    }
    std::int32_t Poll() override
    {
        // Pumping moves pending system events into SDL's queue. That runs the event watch, which
        // fills this device's buffer before the base Poll reads it.
        SDL_PumpEvents();
        return CPlatformInputDeviceBuffered::Poll();
    }

    // Turns one SDL event into this device's events.
    void OnEvent(const SDL_Event& e)
    {
        // Every device sees every SDL event; its kind decides which event types it takes.
        switch (GetKind())
        {
        case EPlatformInputDeviceKind::Keyboard:
            // Auto-repeats are skipped, so holding a key gives one down event and one up event.
            if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !e.key.repeat)
                if (const std::uint32_t code = KeyCodeOf(e.key.keysym.scancode))
                    Deliver({code, e.type == SDL_KEYDOWN ? 0x80u : 0u, StampOf(e.key.timestamp)});
            break;
        case EPlatformInputDeviceKind::Mouse:
            OnMouseEvent(e);
            break;
        case EPlatformInputDeviceKind::GameController:
            OnJoystickEvent(e);
            break;
        }
    }

protected:
    // Without a window there is no keyboard focus to ask about, so the device counts as focused.
    bool HasFocus() const override { return !m_HasWindow || SDL_GetKeyboardFocus() != nullptr; }
    // The system devices have no joystick, so they always count as plugged.
    bool IsPlugged() const override { return !m_Joystick || SDL_JoystickGetAttached(m_Joystick); }

private:
    // Motion is split into offset 0 for x and offset 4 for y, each sent only when nonzero and both
    // with one stamp. Negative moves are stored as their two's-complement uint32.
    void OnMouseEvent(const SDL_Event& e)
    {
        if (e.type == SDL_MOUSEMOTION)
        {
            const std::uint32_t stamp = StampOf(e.motion.timestamp);
            if (e.motion.xrel)
                Deliver({0, static_cast<std::uint32_t>(e.motion.xrel), stamp});
            if (e.motion.yrel)
                Deliver({4, static_cast<std::uint32_t>(e.motion.yrel), stamp});
        }
        else if (e.type == SDL_MOUSEWHEEL && e.wheel.y)
        {
            // A flipped wheel is reversed so that away from the user stays positive. Each notch is
            // 120: y = -2 on a normal wheel delivers -240 as an unsigned value.
            const Sint32 notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            Deliver({8, static_cast<std::uint32_t>(notches * 120), StampOf(e.wheel.timestamp)});
        }
        else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
        {
            if (const std::uint32_t offset = MouseButtonOffset(e.button.button))
                Deliver({offset, e.type == SDL_MOUSEBUTTONDOWN ? 0x80u : 0u, StampOf(e.button.timestamp)});
        }
    }

    void OnJoystickEvent(const SDL_Event& e)
    {
        // Every controller device receives every joystick event. Comparing the instance id keeps
        // the events of other pads out.
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_Joystick);
        // Axis n goes to offset 4 * n, so axis 3 goes to 12 and axis 6 to 24.
        if (e.type == SDL_JOYAXISMOTION && e.jaxis.which == id)
        {
            // Axis n is object n; the first seven have offsets, the others none.
            if (e.jaxis.axis < 7)
                Deliver(
                    {e.jaxis.axis * 4u, ScaleAxis(e.jaxis.axis, e.jaxis.value), StampOf(e.jaxis.timestamp)});
        }
        else if ((e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) && e.jbutton.which == id)
        {
            // Button n goes to offset 48 + n. The bound 128 matches the number of button objects
            // CreateController lists, and any nonzero state is a press (0x80).
            if (e.jbutton.button < 128)
                Deliver({48u + e.jbutton.button, e.jbutton.state ? 0x80u : 0u, StampOf(e.jbutton.timestamp)});
        }
        else if (e.type == SDL_JOYHATMOTION && e.jhat.which == id)
        {
            // Hats 0 to 3 go to offsets 32, 36, 40 and 44.
            if (e.jhat.hat < 4)
                Deliver({32u + 4u * e.jhat.hat, PovOf(e.jhat.value), StampOf(e.jhat.timestamp)});
        }
    }

    // Whether the layer was opened with a window; read only by HasFocus.
    bool m_HasWindow;
    // Closed in the destructor.
    SDL_Joystick* m_Joystick;
};

// Hands each event, as SDL queues it, to the open devices in the order they registered.
int SDLCALL WatchEvents(void*, SDL_Event* e)
{
    for (CSdlInputDevice* device : Hub().m_Devices)
        device->OnEvent(*e);
    return 0;
}

// The text form of the raw SDL GUID bytes, through the same formatter as the instance id.
std::string JoystickGuidText(const SDL_JoystickGUID& guid)
{
    return PlatformInputIdText(guid.data);
}

class CSdlInput : public IPlatformInput
{
public:
    // The flag is passed on to every device this layer creates.
    explicit CSdlInput(bool hasWindow) : m_HasWindow(hasWindow) {}
    ~CSdlInput() override
    {
        // The last layer removes the watch. Each layer quits the subsystems that its own open
        // initialised.
        if (--Hub().m_OpenCount == 0)
            SDL_DelEventWatch(WatchEvents, nullptr);
        SDL_QuitSubSystem(SdlInputSubsystems);
    }

    // Only Mouse and Keyboard are accepted. Any other kind returns InvalidParam and leaves device
    // untouched. Both system devices use one fixed id as their instance and product id.
    std::int32_t CreateSystemDevice(EPlatformInputDeviceKind kind,
                                    std::unique_ptr<IPlatformInputDevice>& device) override
    {
        if (kind == EPlatformInputDeviceKind::Mouse)
            device = std::make_unique<CSdlInputDevice>(
                SPlatformInputDeviceInfo{
                    kind, PlatformInputMouseId, PlatformInputMouseId, "Mouse", "System Mouse", {}},
                m_HasWindow, nullptr);
        else if (kind == EPlatformInputDeviceKind::Keyboard)
            device = std::make_unique<CSdlInputDevice>(SPlatformInputDeviceInfo{kind,
                                                                                PlatformInputKeyboardId,
                                                                                PlatformInputKeyboardId,
                                                                                "Keyboard",
                                                                                "System Keyboard",
                                                                                {}},
                                                       m_HasWindow, nullptr);
        else
            return PlatformInput_InvalidParam;
        return PlatformInput_Ok;
    }

    std::uint32_t GetControllerCount() override
    {
        // A negative count from SDL is reported as no controllers.
        const int count = SDL_NumJoysticks();
        return count > 0 ? static_cast<std::uint32_t>(count) : 0;
    }

    std::int32_t CreateController(std::uint32_t index, std::unique_ptr<IPlatformInputDevice>& device) override
    {
        // Each successful call opens its own SDL joystick handle, even for an index opened before.
        if (index >= GetControllerCount())
            return PlatformInput_DeviceNotReg;
        SDL_Joystick* joystick = SDL_JoystickOpen(static_cast<int>(index));
        if (!joystick)
            return PlatformInput_Fail;
        const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
        // The rank counts earlier joysticks with the same GUID, so identical pads get distinct
        // instance ids. With three pads of one model at indexes 0 to 2, opening index 2 gives rank
        // 2.
        std::uint32_t rank = 0;
        for (std::uint32_t i = 0; i < index; ++i)
        {
            const SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(static_cast<int>(i));
            rank += std::memcmp(other.data, guid.data, sizeof(guid.data)) == 0 ? 1 : 0;
        }
        std::uint8_t instance[16];
        PlatformInputInstanceBytes(guid.data, rank, instance);

        SPlatformInputDeviceInfo info;
        info.m_Kind = EPlatformInputDeviceKind::GameController;
        info.m_InstanceId = PlatformInputIdText(instance);
        // A pad whose USB ids are known is named by its product GUID, as games
        // recognise particular pads by it; the instance id stays the SDL one.
        const Uint16 vendorId = SDL_JoystickGetVendor(joystick);
        const Uint16 productId = SDL_JoystickGetProduct(joystick);
        info.m_ProductId = vendorId != 0 && productId != 0 ? PlatformInputProductGuidText(vendorId, productId)
                                                           : JoystickGuidText(guid);
        const char* name = SDL_JoystickName(joystick);
        info.m_InstanceName = name ? name : "";
        info.m_ProductName = info.m_InstanceName;
        static constexpr const char* s_AxisNames[] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                                      "Y Rotation", "Z Rotation", "Slider"};
        // Objects are listed as axes, then buttons, then hats, and a negative count is taken as 0.
        // The first seven axes take the first seven object types by index; later ones are
        // OtherAxis, named "Axis 8" and so on.
        const int axes = std::max(SDL_JoystickNumAxes(joystick), 0);
        for (int a = 0; a < axes; ++a)
        {
            SPlatformInputObject object;
            object.m_Type =
                a < 7 ? static_cast<EPlatformInputObjectType>(a) : EPlatformInputObjectType::OtherAxis;
            object.m_Name = a < 7 ? s_AxisNames[a] : "Axis " + std::to_string(a + 1);
            info.m_Objects.push_back(object);
        }
        // Buttons are capped at 128 and hats at 4, the same bounds OnJoystickEvent applies, so
        // every listed object can receive events.
        const int buttons = std::min(std::max(SDL_JoystickNumButtons(joystick), 0), 128);
        for (int b = 0; b < buttons; ++b)
            info.m_Objects.push_back({EPlatformInputObjectType::Button, static_cast<std::uint32_t>(b),
                                      "Button " + std::to_string(b + 1)});
        const int hats = std::min(std::max(SDL_JoystickNumHats(joystick), 0), 4);
        for (int h = 0; h < hats; ++h)
            info.m_Objects.push_back({EPlatformInputObjectType::Pov, static_cast<std::uint32_t>(h),
                                      "Hat " + std::to_string(h + 1)});
        // The device takes over the joystick handle and closes it in its destructor.
        device = std::make_unique<CSdlInputDevice>(std::move(info), m_HasWindow, joystick);
        return PlatformInput_Ok;
    }

private:
    bool m_HasWindow;
};
} // namespace

std::int32_t PlatformInputOpenSdl(void* window, std::unique_ptr<IPlatformInput>& input)
{
    // On failure nothing is registered and the hub count stays as it was.
    if (!PlatformSdlInitSubSystem(SdlInputSubsystems))
        return PlatformInput_Fail;
    // Post-increment, so only the first open adds the watch.
    if (Hub().m_OpenCount++ == 0)
        SDL_AddEventWatch(WatchEvents, nullptr);
    // Only the presence of the window is kept; the pointer itself is never used.
    input = std::make_unique<CSdlInput>(window != nullptr);
    return PlatformInput_Ok;
}
