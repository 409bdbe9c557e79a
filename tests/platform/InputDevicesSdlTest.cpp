// The SDL2 backend of the input device layer, headless: events pushed into
// SDL's queue reach the keyboard and mouse devices, and a virtual game
// controller gives its axis, button and POV events and stable ids.
#include "TestPrecondition.h"
#include "platform/Clock.h"
#include "platform/InputDevices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Fixture that opens the SDL input layer on SDL's dummy video driver and records the virtual
// joysticks each test attaches, so each recorded one is detached again in TearDown.
class InputDevicesSdlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The dummy driver lets the video subsystem start where there is no display, as under a
        // headless test run.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SKIP_UNLESS_PRECONDITION(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0, "SDL's dummy video driver");
        // Set only after the init succeeded, so TearDown quits the video subsystem only when this
        // fixture started it.
        m_Video = true;
        ASSERT_EQ(PlatformInputOpenSdl(nullptr, m_Input), PlatformInput_Ok);
    }
    void TearDown() override
    {
        // Virtual joysticks are detached before the input layer is released, and the queue is
        // flushed afterwards so events pushed but never read do not reach the next test.
        for (int index : m_Virtual)
            SDL_JoystickDetachVirtual(index);
        m_Input.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (m_Video)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A system device or controller, configured and acquired.
    std::unique_ptr<IPlatformInputDevice> Acquired(std::unique_ptr<IPlatformInputDevice> device)
    {
        // Poll before Acquire must answer NotAcquired: a configured device gives no data until it
        // is acquired.
        EXPECT_EQ(device->SetCooperativeLevel(true, false), PlatformInput_Ok);
        EXPECT_EQ(device->SetBufferSize(32), PlatformInput_Ok);
        EXPECT_EQ(device->Poll(), PlatformInput_NotAcquired);
        EXPECT_EQ(device->Acquire(), PlatformInput_Ok);
        return device;
    }
    std::unique_ptr<IPlatformInputDevice> System(EPlatformInputDeviceKind kind)
    {
        std::unique_ptr<IPlatformInputDevice> device;
        EXPECT_EQ(m_Input->CreateSystemDevice(kind, device), PlatformInput_Ok);
        return Acquired(std::move(device));
    }
    std::vector<SPlatformInputEvent> Read(IPlatformInputDevice& device)
    {
        // count goes in as the capacity of the 20-slot array and comes back as the number of
        // events written, which bounds the returned vector.
        EXPECT_EQ(device.Poll(), PlatformInput_Ok);
        SPlatformInputEvent events[20];
        u32 count = 20;
        EXPECT_EQ(device.GetBufferedData(events, count), PlatformInput_Ok);
        return {events, events + count};
    }
    int AttachPad()
    {
        // A game-controller-type virtual joystick with 3 axes, 4 buttons and 1 hat; a negative
        // index means SDL could not attach one, and it is not recorded.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 4, 1);
        if (index >= 0)
            m_Virtual.push_back(index);
        return index;
    }

    using u32 = std::uint32_t;
    bool m_Video = false;
    std::unique_ptr<IPlatformInput> m_Input;
    std::vector<int> m_Virtual;
};

// Builds a bare SDL key event: KEYDOWN is marked pressed and any other type released; a nonzero
// repeat marks an auto-repeat.
void PushKey(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
}
} // namespace

TEST_F(InputDevicesSdlTest, KeysReachTheKeyboardWithTheirScanCodes)
{
    // The scope makes this manual clock the platform clock, fixed at 5000 ms, so event stamps can
    // be checked against it.
    CPlatformClockManual clock;
    CPlatformClockScope scope(clock);
    clock.SetMilliseconds(5000);
    auto keyboard = System(EPlatformInputDeviceKind::Keyboard);
    std::string id, product, name, productName;
    keyboard->GetInfo(id, product, name, productName);
    EXPECT_EQ(id, PlatformInputKeyboardId);

    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP, 1); // repeats are not delivered
    PushKey(SDL_KEYUP, SDL_SCANCODE_UP);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F24); // no code: not delivered
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER);
    const auto events = Read(*keyboard);
    // Six keys pushed, four delivered, since the repeat and F24 are dropped; down gives data 0x80
    // and up 0x00 at the same offset for the same key.
    ASSERT_EQ(events.size(), 4u);
    const u32 expected[][2] = {{0xC8, 0x80}, {0xC8, 0x00}, {0x1E, 0x80}, {0x9C, 0x80}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(events[i].m_Offset, expected[i][0]) << i;
        EXPECT_EQ(events[i].m_Data, expected[i][1]) << i;
        // Unsigned arithmetic: a stamp above 5000 would wrap to a huge difference, so this holds
        // only for stamps from 4900 to 5000 ms.
        EXPECT_LE(5000u - events[i].m_TimeMs, 100u) << "stamped on the platform clock";
    }
}

TEST_F(InputDevicesSdlTest, MouseMotionWheelAndButtons)
{
    auto mouse = System(EPlatformInputDeviceKind::Mouse);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5;
    e.motion.yrel = -3;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    SDL_PushEvent(&e);
    for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1})
    {
        e = SDL_Event{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = button;
        e.button.state = SDL_PRESSED;
        SDL_PushEvent(&e);
    }
    const auto events = Read(*mouse);
    // The one motion event gives two, x at offset 0 and y at 4; the wheel lands at 8 and the four
    // buttons at 12 to 15 in the order pushed.
    ASSERT_EQ(events.size(), 7u);
    // The wheel's -2 arrives as -240, 120 per step; negative values are compared as their unsigned
    // bit patterns.
    const u32 expected[][2] = {
        {0, 5},    {4, static_cast<u32>(-3)}, {8, static_cast<u32>(-240)}, {12, 0x80}, {13, 0x80}, {14, 0x80},
        {15, 0x80}};
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(events[i].m_Offset, expected[i][0]) << i;
        EXPECT_EQ(events[i].m_Data, expected[i][1]) << i;
    }
}

TEST_F(InputDevicesSdlTest, VirtualControllerAxesButtonsHatsAndIds)
{
    const int first = AttachPad();
    const int second = AttachPad();
    // Both pads are attached before the check, so each successful one is already recorded for
    // TearDown even when the other failed.
    SKIP_UNLESS_PRECONDITION(first >= 0 && second >= 0, "SDL virtual joysticks");
    ASSERT_EQ(m_Input->GetControllerCount(), 2u);

    std::unique_ptr<IPlatformInputDevice> pad, twin;
    ASSERT_EQ(m_Input->CreateController(static_cast<u32>(first), pad), PlatformInput_Ok);
    ASSERT_EQ(m_Input->CreateController(static_cast<u32>(second), twin), PlatformInput_Ok);
    std::vector<SPlatformInputObject> objects;
    ASSERT_EQ(pad->EnumObjects(objects), PlatformInput_Ok);
    // 3 axes, 4 buttons and 1 hat make 8 objects: the axes first, then buttons from index 3, the
    // hat last at 7.
    ASSERT_EQ(objects.size(), 8u);
    EXPECT_EQ(objects[0].m_Type, EPlatformInputObjectType::XAxis);
    EXPECT_EQ(objects[2].m_Type, EPlatformInputObjectType::ZAxis);
    EXPECT_EQ(objects[3].m_Type, EPlatformInputObjectType::Button);
    EXPECT_EQ(objects[7].m_Type, EPlatformInputObjectType::Pov);
    for (u32 axis = 0; axis < 3; ++axis)
        EXPECT_EQ(pad->SetAxisRange(axis, 0, 65535), PlatformInput_Ok);
    // Axis index 3 is past the pad's three axes and is refused.
    EXPECT_EQ(pad->SetAxisRange(3, 0, 65535), PlatformInput_InvalidParam);
    pad = Acquired(std::move(pad));

    // Ids: the product id is the GUID's text, the instance id differs by rank
    // and is the same when the controller is opened again.
    std::string id, product, twinId, twinProduct, name, productName;
    pad->GetInfo(id, product, name, productName);
    twin->GetInfo(twinId, twinProduct, name, productName);
    EXPECT_EQ(product, PlatformInputIdText(SDL_JoystickGetDeviceGUID(first).data));
    // The two pads are alike, so they share the product id, while their instance ids differ.
    EXPECT_EQ(product, twinProduct);
    EXPECT_NE(id, twinId);
    // 36 characters: 32 hex digits and four hyphens.
    EXPECT_EQ(id.size(), 36u);
    {
        std::unique_ptr<IPlatformInputDevice> again;
        // Opening the same index again must give back the same instance id.
        ASSERT_EQ(m_Input->CreateController(static_cast<u32>(first), again), PlatformInput_Ok);
        std::string againId;
        again->GetInfo(againId, product, name, productName);
        EXPECT_EQ(againId, id);
    }

    SDL_Joystick* joystick = SDL_JoystickOpen(first);
    ASSERT_NE(joystick, nullptr);
    // Full-scale axis values map to the ends of the 0..65535 range set above, 32767 to 65535 at
    // offset 0 and -32768 to 0 at offset 4; button 2 arrives at offset 50 and the hat at 32, right
    // as 9000.
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_RIGHT);
    auto events = Read(*pad);
    // Captures events by reference, so after the second Read it searches the new batch.
    auto find = [&events](u32 offset) -> const SPlatformInputEvent*
    {
        for (const SPlatformInputEvent& event : events)
            if (event.m_Offset == offset)
                return &event;
        return nullptr;
    };
    ASSERT_NE(find(0), nullptr);
    EXPECT_EQ(find(0)->m_Data, 65535u);
    ASSERT_NE(find(4), nullptr);
    EXPECT_EQ(find(4)->m_Data, 0u);
    ASSERT_NE(find(50), nullptr);
    EXPECT_EQ(find(50)->m_Data, 0x80u);
    ASSERT_NE(find(32), nullptr);
    EXPECT_EQ(find(32)->m_Data, 9000u);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_CENTERED);
    events = Read(*pad);
    ASSERT_NE(find(32), nullptr);
    // A centred hat is reported as 0xFFFFFFFF, not 0.
    EXPECT_EQ(find(32)->m_Data, 0xFFFFFFFFu);
    SDL_JoystickClose(joystick);

    // Unplugged: lost once, then not acquired, and cannot be acquired.
    SDL_JoystickDetachVirtual(first);
    // The first pad was recorded first; dropping it keeps TearDown from detaching it twice.
    m_Virtual.erase(m_Virtual.begin());
    EXPECT_EQ(pad->Poll(), PlatformInput_InputLost);
    EXPECT_EQ(pad->Poll(), PlatformInput_NotAcquired);
    EXPECT_LT(pad->Acquire(), 0);
}

TEST_F(InputDevicesSdlTest, PadWithUsbIdsIsNamedByItsProductGuid)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.vendor_id = 0x044f;
    desc.product_id = 0xb300;
    // Unlike AttachPad, this pad carries USB vendor and product ids, which change the product id
    // text.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0)
        m_Virtual.push_back(index);
    SKIP_UNLESS_PRECONDITION(index >= 0, "SDL virtual joysticks");

    std::unique_ptr<IPlatformInputDevice> pad;
    ASSERT_EQ(m_Input->CreateController(static_cast<u32>(index), pad), PlatformInput_Ok);
    std::string id, product, name, productName;
    pad->GetInfo(id, product, name, productName);
    // The first group holds the product id then the vendor id, b300 and 044f; the rest of the text
    // matches the PlatformInputProductGuidText cases below.
    EXPECT_EQ(product, "b300044f-0000-0000-0000-504944564944");
    // The instance id still comes from SDL's GUID, as saved bindings name it.
    EXPECT_NE(id, product);
    EXPECT_EQ(id.size(), 36u);
}

TEST(InputDevicesTest, IdTextAndResultNames)
{
    // Product comes before vendor in the first group, in lower case: vendor 0xABCD with product
    // 0x0012 gives 0012abcd.
    EXPECT_EQ(PlatformInputProductGuidText(0x044f, 0xb300), "b300044f-0000-0000-0000-504944564944");
    EXPECT_EQ(PlatformInputProductGuidText(0xABCD, 0x0012), "0012abcd-0000-0000-0000-504944564944");
    const std::uint8_t bytes[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // The first four bytes print reversed, 78 56 34 12 as 12345678, then each of the next two
    // pairs reversed, BC 9A as 9abc, and the last eight bytes in order.
    EXPECT_EQ(PlatformInputIdText(bytes), "12345678-9abc-def0-0123-456789abcdef");
    std::uint8_t a[16], b[16], a2[16];
    // The same base bytes and rank 0 give equal instance bytes twice, while rank 1 gives different
    // ones.
    PlatformInputInstanceBytes(bytes, 0, a);
    PlatformInputInstanceBytes(bytes, 1, b);
    PlatformInputInstanceBytes(bytes, 0, a2);
    EXPECT_EQ(PlatformInputIdText(a), PlatformInputIdText(a2));
    EXPECT_NE(PlatformInputIdText(a), PlatformInputIdText(b));
    EXPECT_STREQ(PlatformInputResultName(PlatformInput_NotAcquired), "DIERR_NOTACQUIRED");
    EXPECT_STREQ(PlatformInputResultName(PlatformInput_InputLost), "DIERR_INPUTLOST");
    // A code with no name gives the text Unknown.
    EXPECT_STREQ(PlatformInputResultName(12345), "Unknown");
}
