// The input device layer: the system mouse, the system keyboard and the game
// controllers, each a device with a small event buffer that is filled while the
// device is acquired and read in batches.
//
// Events carry the data offset of the input that changed, a data word and a
// millisecond stamp on the clock of PlatformClock().GetMilliseconds():
// - keyboard: offset = the key's scan code (PC set 1, extended keys + 0x80),
//   data 0x80 while down, 0 when released;
// - mouse: relative X and Y counts at offsets 0 and 4, the wheel at 8 (120 a
//   notch), buttons at 12..19 (left, right, middle, then the extra buttons),
//   data 0x80 while down;
// - game controller: axes at 0..24 by their type (X, Y, Z, X rotation, Y
//   rotation, Z rotation, slider; raw 0..65535), POVs at 32 + 4n (hundredths
//   of a degree, centred 0xFFFFFFFF), buttons at 48 + n.
//
// Results are 32-bit codes: 0 success, negative failure (the small table
// below). A device starts unacquired; at the foreground level it is lost and
// cannot be acquired while the window lacks the focus, and a controller while
// it is unplugged.
//
// Backends: SDL2 (InputDevicesSdl.cpp) and the scripted source of
// InputDevicesScripted.h. PlatformInputOpen uses the backend factory installed
// with SetPlatformInputFactory, SDL2 when none is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum : std::int32_t
{
    PlatformInput_Ok = 0,
    PlatformInput_NotAcquired = static_cast<std::int32_t>(0x8007000C),
    PlatformInput_InputLost = static_cast<std::int32_t>(0x8007001E),
    PlatformInput_OtherAppHasPriority = static_cast<std::int32_t>(0x80070005),
    PlatformInput_InvalidParam = static_cast<std::int32_t>(0x80070057),
    PlatformInput_Fail = static_cast<std::int32_t>(0x80004005),
    PlatformInput_DeviceNotReg = static_cast<std::int32_t>(0x80040154),
};

// The text name of a result code of this layer ("DIERR_INPUTLOST", ...);
// "Unknown" for any other code.
const char* PlatformInputResultName(std::int32_t code);

enum class EPlatformInputDeviceKind
{
    Mouse,
    Keyboard,
    GameController,
};

// The kinds of object a controller reports.
enum class EPlatformInputObjectType
{
    XAxis,
    YAxis,
    ZAxis,
    RxAxis,
    RyAxis,
    RzAxis,
    Slider,
    OtherAxis,
    Button,
    Pov,
};

struct SPlatformInputObject
{
    EPlatformInputObjectType m_Type = EPlatformInputObjectType::Button;
    std::uint32_t m_Instance = 0; // the object's number among objects of its kind
    std::string m_Name;
};

struct SPlatformInputEvent
{
    std::uint32_t m_Offset = 0;
    std::uint32_t m_Data = 0;
    std::uint32_t m_TimeMs = 0;
};

// Capability flags: the device must be polled / has a polled data format.
inline constexpr std::uint32_t PlatformInputCaps_Polled = 0x02;
inline constexpr std::uint32_t PlatformInputCaps_PolledDataFormat = 0x08;

class IPlatformInputDevice
{
public:
    virtual ~IPlatformInputDevice() = default;

    virtual EPlatformInputDeviceKind GetKind() const = 0;
    // Capability flags; a failure code when they cannot be read.
    virtual std::int32_t GetCapabilities(std::uint32_t& flags) = 0;
    // The ids as lower-case hexadecimal groups 8-4-4-4-12 without braces: the
    // instance (stable across runs) and the product (the model).
    virtual std::int32_t GetInfo(std::string& instanceId, std::string& productId, std::string& instanceName,
                                 std::string& productName) = 0;
    // The controller's objects: axes, buttons and POVs in the order given.
    virtual std::int32_t EnumObjects(std::vector<SPlatformInputObject>& objects) = 0;
    // Sets an axis's range (axes only, by the index EnumObjects gave).
    virtual std::int32_t SetAxisRange(std::uint32_t objectIndex, std::int32_t min, std::int32_t max) = 0;
    // The system's name of the object at a data offset; false when it has none.
    virtual bool GetObjectName(std::uint32_t offset, std::string& name) = 0;
    virtual std::int32_t SetCooperativeLevel(bool foreground, bool exclusive) = 0;
    // The number of events buffered (at most that many are kept; newer ones are lost).
    virtual std::int32_t SetBufferSize(std::uint32_t events) = 0;
    virtual std::int32_t Acquire() = 0;
    virtual std::int32_t Unacquire() = 0;
    // Brings the device up to date; fails when it is not acquired or lost.
    virtual std::int32_t Poll() = 0;
    // Moves up to count buffered events into events (oldest first) and sets
    // count to the number moved.
    virtual std::int32_t GetBufferedData(SPlatformInputEvent* events, std::uint32_t& count) = 0;
};

class IPlatformInput
{
public:
    virtual ~IPlatformInput() = default;

    virtual std::int32_t CreateSystemDevice(EPlatformInputDeviceKind kind,
                                            std::unique_ptr<IPlatformInputDevice>& device) = 0;
    // The game controllers attached now, in order.
    virtual std::uint32_t GetControllerCount() = 0;
    virtual std::int32_t CreateController(std::uint32_t index,
                                          std::unique_ptr<IPlatformInputDevice>& device) = 0;
};

// Opens the input layer for a window (opaque handle; null: no window, which
// counts as focused).
using PlatformInputFactory =
    std::function<std::int32_t(void* window, std::unique_ptr<IPlatformInput>& input)>;
std::int32_t PlatformInputOpen(void* window, std::unique_ptr<IPlatformInput>& input);
// Installs a factory (an empty one: SDL2) and returns the previous one.
PlatformInputFactory SetPlatformInputFactory(PlatformInputFactory factory);

// The SDL2 backend's own opening.
std::int32_t PlatformInputOpenSdl(void* window, std::unique_ptr<IPlatformInput>& input);

// The ids of the system mouse and keyboard, fixed for this engine.
inline constexpr const char* PlatformInputMouseId = "53616c76-0001-4d6f-8000-00000000d001";
inline constexpr const char* PlatformInputKeyboardId = "53616c76-0002-4b65-8000-00000000d002";

// The text form of 16 id bytes: the first three groups read as little-endian
// 32- and 16-bit numbers, the last eight bytes in order.
std::string PlatformInputIdText(const std::uint8_t bytes[16]);
// A controller's instance id: the 16 bytes of its model's id mixed with its
// rank among identical controllers.
void PlatformInputInstanceBytes(const std::uint8_t product[16], std::uint32_t rank, std::uint8_t out[16]);
// The product-GUID text of a USB controller: its product id in the first four
// hex digits, its vendor id in the next four, then
// "-0000-0000-0000-504944564944" (lower case).
std::string PlatformInputProductGuidText(std::uint16_t vendorId, std::uint16_t productId);
