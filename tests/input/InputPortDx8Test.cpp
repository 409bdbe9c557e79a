// The device port over the scripted input source on a manual clock: devices
// and their inputs, stamps, values, averaging, dead zone, change threshold,
// POV, pause, capture, loss and re-acquire.
#include "InputEngine/Source/InputDeviceDx8Pad.h"
#include "InputEngine/Source/InputKeyTable.h"
#include "InputTestUtil.h"
#include "foundation/time/MwGameClock.h"
#include "input/InputPortNull.h"

#include <gtest/gtest.h>

namespace
{
// Scan codes sent through the scripted keyboard; the port maps them to keyboard input indices
// through the key table.
constexpr u32 KeyCodeA = 0x1E;
constexpr u32 KeyCodeEscape = 0x01;
constexpr u32 KeyCodeUp = 0xC8;
// The keyboard input index that the A scan code arrives as, bound to Jump in several tests.
constexpr u32 KeyIndexA = 10;
constexpr u32 AxisX = 0, AxisY = 1;
// Byte offsets of objects in device data: the pad's axes at 0 and 4 and its POV at 32, and offset
// 49, the pad's second button, which is input 3.
constexpr u32 OffsetX = 0, OffsetY = 4, OffsetPov = 32, OffsetButton1 = 49;

// Actions shared by the tests; maps bind them to device inputs, and each sample points back to its
// action.
CNamedEntry s_Jump(EInputKind_Button, "Jump", 0, 10);
CNamedEntry s_Helm(EInputKind_Axis, "Helm", 0, 11);
CNamedEntry s_Sheet(EInputKind_Axis, "Sheet", 0, 12);
CNamedEntry s_Look(EInputKind_Pov, "Look", 0, 13);
} // namespace

using InputPortDx8Test = CInputPortFixture;

TEST_F(InputPortDx8Test, DevicesInTheirOrderWithIdsAndInputs)
{
    ASSERT_EQ(m_Port->GetDeviceCount(), 3u);
    EXPECT_TRUE(m_Port->HasDirectInput());
    // The port lists its devices as mouse, keyboard, pad, which the fixture's index constants
    // follow.
    const u32 kinds[] = {EInputDeviceKind_Mouse, EInputDeviceKind_Keyboard, EInputDeviceKind_Pad};
    const char* const ids[] = {PlatformInputMouseId, PlatformInputKeyboardId, PadId};
    for (u32 i = 0; i < 3; ++i)
    {
        CInputDevice* device = m_Port->GetDevice(i);
        EXPECT_EQ(device->GetKind(), kinds[i]);
        EXPECT_STREQ(device->GetId().GetName().GetText(), ids[i]);
        // Device ids are name ids, and FindDeviceById must give back the same index and device
        // pointer.
        EXPECT_EQ(device->GetId().GetKind(), MwId::KindName2);
        u32 index = 99;
        CInputDevice* found = nullptr;
        EXPECT_TRUE(m_Port->FindDeviceById(device->GetId(), index, found));
        EXPECT_EQ(index, i);
        EXPECT_EQ(found, device);
    }
    EXPECT_EQ(m_Port->GetDevice(KeyboardIndex)->GetName(), MwId::CreateFromName("Keyboard"));
    EXPECT_EQ(m_Port->GetDevice(MouseIndex)->GetName(), MwId::CreateFromName("Mouse"));
    EXPECT_STREQ(m_Port->GetDevice(PadIndex)->GetName().GetName().GetText(), PadProduct);

    // Pad inputs: axes, buttons, POVs with their types, instances and offsets.
    CInputDevice* pad = m_Port->GetDevice(PadIndex);
    // Inputs are ordered axes, then buttons, then the POV, so the hat at offset 32 is input 4,
    // after the buttons at 48 and 49.
    ASSERT_EQ(pad->GetInputCount(), 5u);
    struct
    {
        u32 m_Offset;
        u32 m_Input;
        u32 m_Type;
        u32 m_Instance;
        u32 m_Kind;
        const char* m_Name;
    } const inputs[] = {
        {0, 0, EInputType_XAxis, 0, EInputKind_Axis, "X Axis"},
        {4, 1, EInputType_YAxis, 0, EInputKind_Axis, "Y Axis"},
        {48, 2, EInputType_Button, 0, EInputKind_Button, "Button 1"},
        {49, 3, EInputType_Button, 1, EInputKind_Button, "Button 2"},
        {32, 4, EInputType_Pov, 0, EInputKind_Pov, "Hat 1"},
    };
    for (const auto& in : inputs)
    {
        EXPECT_EQ(pad->FindInputById(in.m_Offset), in.m_Input) << in.m_Name;
        // FindInput counts instances within a type, so the second button is instance 1 of the
        // button type.
        EXPECT_EQ(pad->FindInput(in.m_Type, in.m_Instance), static_cast<s32>(in.m_Input)) << in.m_Name;
        u32 type = 99, instance = 99, kind = 99;
        CFastString name;
        pad->GetInputInfo(in.m_Input, type, instance, kind, name);
        EXPECT_EQ(type, in.m_Type);
        EXPECT_EQ(instance, in.m_Instance);
        EXPECT_EQ(kind, in.m_Kind);
        EXPECT_STREQ(name.GetText(), in.m_Name);
    }
    // A type the pad lacks gives -1, while an unknown offset gives input 0.
    EXPECT_EQ(pad->FindInput(EInputType_Key, 0), -1);
    EXPECT_EQ(pad->FindInputById(99), 0u);

    // Mouse and keyboard tables.
    CInputDevice* mouse = m_Port->GetDevice(MouseIndex);
    EXPECT_EQ(mouse->GetInputCount(), 11u);
    // Pairs of offset and input: the axes at 0, 4 and 8 are inputs 0 to 2, and the buttons start
    // at offset 12 as input 3, so offset 19 is the eighth button, input 10; offsets 20 and 2 match
    // no object and give 0.
    const u32 mouseOffsets[][2] = {{0, 0}, {4, 1}, {8, 2}, {12, 3}, {19, 10}, {20, 0}, {2, 0}};
    for (const auto& o : mouseOffsets)
        EXPECT_EQ(mouse->FindInputById(o[0]), o[1]) << o[0];
    // Button instance 7 is input 10, the last of eleven; instance 8 does not exist.
    EXPECT_EQ(mouse->FindInput(EInputType_Button, 7), 10);
    EXPECT_EQ(mouse->FindInput(EInputType_Button, 8), -1);
    CInputDevice* keyboard = m_Port->GetDevice(KeyboardIndex);
    // Of 144 keys, the Up code is found by FindInputById, an unknown code gives 0, and FindInput
    // of key type takes instances 0 to 143 only.
    EXPECT_EQ(keyboard->GetInputCount(), 144u);
    EXPECT_EQ(keyboard->FindInputById(KeyCodeUp), InputKeyIndex_Up);
    EXPECT_EQ(keyboard->FindInputById(0xFF), 0u);
    EXPECT_EQ(keyboard->FindInput(EInputType_Key, 143), 143);
    EXPECT_EQ(keyboard->FindInput(EInputType_Key, 144), -1);
}

TEST_F(InputPortDx8Test, KeyTableHasDistinctCodes)
{
    const SInputKey* keys = GetInputKeyTable();
    // Compares each pair once, so any duplicated scan code fails with both key names.
    for (u32 i = 1; i < InputKeyCount; ++i)
    {
        for (u32 j = 0; j < i; ++j)
            EXPECT_NE(keys[i].m_Code, keys[j].m_Code) << keys[i].m_Name << " " << keys[j].m_Name;
    }
    // Table indices of the keys that the default map binds, checked here by name and used as
    // keyboard inputs in DefaultMapBindsTheKeyboard.
    const std::pair<u32, const char*> named[] = {{31, "DOWN"},        {35, "ESCAPE"},  {65, "LEFT"},
                                                 {93, "NUMPADENTER"}, {108, "RETURN"}, {109, "RIGHT"},
                                                 {118, "SPACE"},      {127, "UP"},     {71, "MEDIASELEC"}};
    for (const auto& [index, name] : named)
        EXPECT_STREQ(keys[index].m_Name, name);
}

TEST_F(InputPortDx8Test, DefaultMapBindsTheKeyboard)
{
    CInputMap* map = m_Port->AddInputMap(CInputPort::MapKindDefault, "Menu");
    // Six actions but eight bindings, because Select is bound to RETURN, SPACE and NUMPADENTER.
    EXPECT_EQ(map->GetBindingCount(), 8u);
    EXPECT_EQ(map->GetRange(KeyboardIndex).m_Count, 8u);
    const std::pair<u32, u32> keys[] = {{127, EInputDefaultAction_Up},     {31, EInputDefaultAction_Down},
                                        {65, EInputDefaultAction_Left},    {109, EInputDefaultAction_Right},
                                        {108, EInputDefaultAction_Select}, {118, EInputDefaultAction_Select},
                                        {93, EInputDefaultAction_Select},  {35, EInputDefaultAction_Cancel}};
    for (const auto& [key, action] : keys)
        EXPECT_EQ(map->Lookup(KeyboardIndex, key), CInputPort::GetDefaultAction(action)) << key;

    // Pressing Escape through the map gives Cancel.
    m_Port->SetInputMap(map);
    // The window (0, 0] reads nothing; the call only runs an update so the devices are acquired
    // before the key is sent.
    m_Port->GetSampleRange(0, 0); // acquires
    m_Script.Key(KeyCodeEscape, true);
    const auto samples = ReadAll();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].m_Action, CInputPort::GetDefaultAction(EInputDefaultAction_Cancel));
}

TEST_F(InputPortDx8Test, KeyPressAndReleaseAreStampedInGameTime)
{
    // Keyboard input 0 is bound as well, so the event with scan code 0 below gives a Sheet sample.
    UseMap({{&s_Jump, KeyboardIndex, KeyIndexA}, {&s_Sheet, KeyboardIndex, 0}});
    CLogMark log;
    m_Clock.SetMilliseconds(100);
    // The first update finds the devices unacquired and acquires all three, logging a line for
    // each; nothing was sent, so the range is empty.
    EXPECT_TRUE(m_Port->GetSampleRange(0, 0xFFFFFFFFu).IsDone()); // first update acquires
    EXPECT_EQ(log.NewText(),
              "Dinput device acquired\r\nDinput device acquired\r\nDinput device acquired\r\n");

    // The script gives these events times 150 and 170; the expected stamps below are 153 and 173.
    m_Script.Send(CPlatformInputScript::KeyboardSlot, KeyCodeA, 0x80, 150);
    m_Script.Send(CPlatformInputScript::KeyboardSlot, KeyCodeA, 0x00, 170);
    m_Script.Send(CPlatformInputScript::KeyboardSlot, 0x00, 0x80, 171); // no key: input 0, the key "0"
    m_Clock.SetMilliseconds(200);
    auto samples = ReadAll();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].m_Action, &s_Jump);
    EXPECT_EQ(samples[0].m_Stamp, 153u);
    // A pressed key reads 128, the 0x80 byte sent, and a released one reads 0.
    EXPECT_EQ(samples[0].m_Value, 128u);
    EXPECT_EQ(samples[1].m_Stamp, 173u);
    EXPECT_EQ(samples[1].m_Value, 0u);
    EXPECT_EQ(samples[2].m_Action, &s_Sheet);
    // The last update time follows the clock, which was set to 200 before the read.
    EXPECT_EQ(m_Port->GetLastUpdateTime(), 200u);

    // An event older than the last update is stamped just after it.
    m_Script.Send(CPlatformInputScript::KeyboardSlot, KeyCodeA, 0x80, 120);
    // Only (200, 300] is read, and it holds the late event stamped 201.
    samples = ReadRange(m_Port->GetSampleRange(200, 300));
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].m_Stamp, 201u);
}

TEST_F(InputPortDx8Test, PadAxisDeadZoneAveragingAndChangeThreshold)
{
    UseMap({{&s_Helm, PadIndex, AxisX}, {&s_Sheet, PadIndex, AxisY}});
    // Runs the first update so that the pad is acquired before any axis event.
    m_Port->GetSampleRange(0, 0);
    // Sends one pad event at the given script time.
    auto sendAxis = [this](u32 offset, u32 data, u32 ms) { m_Script.Send(m_PadSlot, offset, data, ms); };
    // The value of the newest sample, after reading every sample.
    auto lastValue = [this]() { return ReadAll().back().Real(); };

    // Values and the dead zone, events far apart.
    struct
    {
        u32 m_Data;
        f32 m_Value;
    } const values[] = {{0, 1.0f}, {32767, 0.0f}, {65534, -1.0f}, {32440, 0.0f}, {16383, 0.50001526f}};
    u32 ms = 1000;
    for (const auto& v : values)
    {
        // ms is raised before each send, so the events fall at 1100, 1200 and on, 100 ms apart,
        // too far apart to be averaged.
        sendAxis(OffsetX, v.m_Data, ms += 100);
        if (v.m_Data == 32440)
        {
            // 0 again after 0: below the change threshold, no sample.
            sendAxis(OffsetY, 16383, ms); // keeps the newest sample of another action
            continue;
        }
        EXPECT_FLOAT_EQ(lastValue(), v.m_Value) << v.m_Data;
    }

    // Two events of one action 2 ms apart make one sample of their mean; 10 ms apart two.
    const std::size_t before = ReadAll().size();
    // Y stood at 0.50001526 from the send in the 32440 case, so 1.0 is a change and starts a new
    // sample.
    sendAxis(OffsetY, 0, 5000);     // 1.0
    sendAxis(OffsetY, 32767, 5002); // 0.0, averaged
    auto samples = ReadAll();
    ASSERT_EQ(samples.size(), before + 1);
    EXPECT_FLOAT_EQ(samples.back().Real(), 0.5f);
    // 10 ms after the previous event: a separate sample of -1, not merged.
    sendAxis(OffsetY, 65534, 5012);
    EXPECT_EQ(ReadAll().size(), before + 2);

    // Change threshold: from 0.500, 0.503 adds nothing, 0.506 adds a sample.
    sendAxis(OffsetX, 16384, 6000); // 0.49998
    const std::size_t at = ReadAll().size();
    sendAxis(OffsetY, 0, 6100); // another action is newest, so nothing is averaged
    // 32767 - 16481.8 truncates to 16285, which gives 16482 / 32767 = 0.50301, about 0.003 above
    // X's last value: too small a change, so the one sample added is Y's from 6100.
    sendAxis(OffsetX, static_cast<u32>(32767 - 0.503 * 32767), 6200);
    EXPECT_EQ(ReadAll().size(), at + 1);
    // Data 16186 gives 16581 / 32767 = 0.50603, about 0.006 above, which is enough for a sample.
    sendAxis(OffsetX, static_cast<u32>(32767 - 0.506 * 32767), 6300);
    EXPECT_EQ(ReadAll().size(), at + 2);
    EXPECT_NEAR(ReadAll().back().Real(), 0.506f, 0.0001f);
}

TEST_F(InputPortDx8Test, PovButtonsAndMouseValues)
{
    CNamedEntry wheel(EInputKind_Axis, "Wheel", 0, 20);
    CNamedEntry fire(EInputKind_Button, "Fire", 0, 21);
    // Pad input 4 is the POV and input 3 the second button; mouse input 0 is the X axis, input 2
    // the axis at offset 8, and input 3 the first button at offset 12.
    UseMap({{&s_Look, PadIndex, 4},
            {&s_Jump, PadIndex, 3},
            {&s_Helm, MouseIndex, 0},
            {&wheel, MouseIndex, 2},
            {&fire, MouseIndex, 3}});
    // The clock stands at 10 when the devices are acquired, and the later window (10, 200] holds
    // every event sent after.
    m_Clock.SetMilliseconds(10);
    m_Port->GetSampleRange(0, 0);
    // A POV value with all bits set reads -1; 9000 reads 90.
    m_Script.Send(m_PadSlot, OffsetPov, 0xFFFFFFFFu, 20);
    m_Script.Send(m_PadSlot, OffsetPov, 9000, 30);
    m_Script.Send(m_PadSlot, OffsetButton1, 0x80, 40);
    // Offset 8 is mouse input 2, bound to wheel; the signed -240 travels in the u32 and reads back
    // as -240.
    m_Script.Send(CPlatformInputScript::MouseSlot, 8, static_cast<u32>(-240), 50);
    // Offset 12 is mouse input 3, the first mouse button, bound to fire.
    m_Script.Send(CPlatformInputScript::MouseSlot, 12, 0x80, 60);
    m_Clock.SetMilliseconds(100);
    const auto samples = ReadRange(m_Port->GetSampleRange(10, 200));
    // The mouse's X axis action gets a zero sample at each update.
    ASSERT_EQ(samples.size(), 6u);
    EXPECT_EQ(samples[0].m_Action, &s_Look);
    EXPECT_FLOAT_EQ(samples[0].Real(), -1.0f);
    EXPECT_FLOAT_EQ(samples[1].Real(), 90.0f);
    EXPECT_EQ(samples[2].m_Action, &s_Jump);
    EXPECT_EQ(samples[2].m_Value, 128u);
    EXPECT_EQ(samples[3].m_Action, &wheel);
    EXPECT_FLOAT_EQ(samples[3].Real(), -240.0f);
    EXPECT_EQ(samples[4].m_Action, &fire);
    EXPECT_EQ(samples[5].m_Action, &s_Helm);
    // That zero sample carries the update time of 100 as its stamp.
    EXPECT_EQ(samples[5].m_Stamp, 100u);
    EXPECT_EQ(samples[5].m_Value, 0u);
}

TEST_F(InputPortDx8Test, PausedGameConsumesEventsWithoutSamples)
{
    UseMap({{&s_Jump, KeyboardIndex, KeyIndexA}});
    m_Port->GetSampleRange(0, 0);
    // With the game clock stopped, the update still takes the press from the device.
    m_Core->GetClock().SetSpeed(0.0f);
    m_Script.Key(KeyCodeA, true);
    EXPECT_TRUE(ReadAll().empty());
    m_Core->GetClock().SetSpeed(1.0f);
    // Restoring the speed does not bring the press back.
    EXPECT_TRUE(ReadAll().empty()); // the event was read and dropped
    m_Script.Key(KeyCodeA, false);
    // The release, sent while the clock runs, gives a sample.
    EXPECT_EQ(ReadAll().size(), 1u);
}

TEST_F(InputPortDx8Test, FrameModeStampsTheFrameCount)
{
    UseMap({{&s_Jump, KeyboardIndex, KeyIndexA}});
    m_Port->RestartHistory(EInputHistoryMode_FrameCount);
    m_Script.Key(KeyCodeA, true);
    auto samples = ReadRange(m_Port->GetNextSampleRange());
    ASSERT_EQ(samples.size(), 1u);
    // Samples read during a call carry the frame count before it advances: 1 on the first call, 2
    // on the second.
    EXPECT_EQ(samples[0].m_Stamp, 1u);
    EXPECT_EQ(m_Port->GetFrameCount(), 2u);
    m_Script.Key(KeyCodeA, false);
    samples = ReadRange(m_Port->GetNextSampleRange());
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].m_Stamp, 2u);
}

TEST_F(InputPortDx8Test, CaptureKeepsTwoEventsAfterAClear)
{
    m_Port->RestartHistory(EInputHistoryMode_Capture);  // no map needed
    EXPECT_TRUE(m_Port->GetNextSampleRange().IsDone()); // acquires
    // Four events: presses of A, Up and Escape, then a pad axis move.
    m_Script.Key(KeyCodeA, true);
    m_Script.Key(KeyCodeUp, true);
    m_Script.Key(KeyCodeEscape, true);
    m_Script.Send(m_PadSlot, OffsetX, 0, 0);
    const auto samples = ReadRange(m_Port->GetNextSampleRange());
    // The count includes the sentinel, so two captured samples are held and the other two events
    // are not.
    EXPECT_EQ(m_Port->GetHistory().GetCount(), 3u);
    ASSERT_EQ(samples.size(), 2u);
    // Captured samples point at the one internal action, whose device and input fields describe
    // the latest captured event: here the Up key on the keyboard.
    const CNamedEntry& internal = GetInputInternalAction();
    EXPECT_EQ(samples[0].m_Action, &internal);
    EXPECT_EQ(samples[0].m_Value, 128u);
    EXPECT_EQ(internal.m_Key2, KeyboardIndex);
    EXPECT_EQ(internal.m_Id, InputKeyIndex_Up);
    EXPECT_EQ(internal.m_Kind, EInputKind_Internal);
    EXPECT_STREQ(internal.m_Name.GetText(), "Internal");

    // After a clear, a pad axis is captured without dead zone.
    m_Port->RestartHistory(EInputHistoryMode_Capture);
    m_Script.Send(m_PadSlot, OffsetX, 32760, 0);
    const auto axis = ReadRange(m_Port->GetNextSampleRange());
    ASSERT_EQ(axis.size(), 1u);
    // 32760 is 7 from the centre, well inside the dead zone that turned 32440 into 0 in the axis
    // test, yet it reads 7 / 32767.
    EXPECT_NEAR(axis[0].Real(), 7.0f / 32767.0f, 1e-7f);
    EXPECT_EQ(internal.m_Key2, PadIndex);
    EXPECT_EQ(internal.m_Id, AxisX);
}

TEST_F(InputPortDx8Test, LostFocusAndUnpluggingAreReacquired)
{
    UseMap({{&s_Jump, KeyboardIndex, KeyIndexA}, {&s_Helm, PadIndex, AxisX}});
    m_Port->GetSampleRange(0, 0);
    // Focus is lost and the pad unplugged before the events are sent.
    m_Script.SetFocus(false);
    m_Script.SetPlugged(m_PadSlot, false);
    CLogMark log;
    m_Script.Key(KeyCodeA, true);            // lost with the focus
    m_Script.Send(m_PadSlot, OffsetX, 0, 0); // unplugged
    EXPECT_TRUE(ReadAll().empty());
    // A second read still cannot acquire the devices, and no line is logged for the failures.
    EXPECT_TRUE(ReadAll().empty()); // not acquired, cannot be acquired yet
    EXPECT_EQ(log.NewText(), "");

    m_Script.SetFocus(true);
    m_Script.SetPlugged(m_PadSlot, true);
    // Once focus and the plug are back, the next read acquires all three devices again; nothing
    // sent while they were lost is read.
    EXPECT_TRUE(ReadAll().empty());
    EXPECT_EQ(log.NewText(),
              "Dinput device acquired\r\nDinput device acquired\r\nDinput device acquired\r\n");
    m_Script.Key(KeyCodeA, true);
    m_Script.Send(m_PadSlot, OffsetX, 0, 0);
    // Events sent after the re-acquire read as usual: one key, one axis.
    EXPECT_EQ(ReadAll().size(), 2u);
}

TEST_F(InputPortDx8Test, UpdateWithoutMapReadsNothing)
{
    // Without a map the update does not run: the last update time stays 0 even after the clock
    // moves to 50.
    m_Port->GetSampleRange(0, 0);
    EXPECT_EQ(m_Port->GetLastUpdateTime(), 0u);
    m_Clock.SetMilliseconds(50);
    m_Port->GetSampleRange(0, 0);
    EXPECT_EQ(m_Port->GetLastUpdateTime(), 0u);
}

TEST_F(InputPortDx8Test, EngineHandsOutOnePortAndMakesNodesById)
{
    // The engine keeps one port: a second CreatePort returns it and adds a reference.
    CInputPort* again = m_Engine->CreatePort(nullptr);
    EXPECT_EQ(again, m_Port);
    EXPECT_EQ(m_Port->GetRefCount(), 2u);
    // Releasing drops that reference again, and the port stays with the engine.
    m_Engine->ReleasePort();
    EXPECT_EQ(m_Engine->GetPort(), m_Port);

    CMwNod* out = nullptr;
    // The null port can be made by class id, and the new node is also written to out.
    CMwNodRef<CMwNod> nullPort = m_Engine->CreateNodByClassId(CInputPortNull::ClassId, &out);
    ASSERT_NE(nullPort.Get(), nullptr);
    EXPECT_EQ(out, nullPort.Get());
    EXPECT_EQ(nullPort->GetClassId(), CInputPortNull::ClassId);
    CMwNodRef<CMwNod> bindings = m_Engine->CreateNodByClassId(0x13006000, nullptr);
    ASSERT_NE(bindings.Get(), nullptr);
    EXPECT_EQ(bindings->GetClassId(), 0x13006000u);
    // The device port cannot be made by class id: null is returned and out is set to null.
    EXPECT_EQ(m_Engine->CreateNodByClassId(CInputPortDx8::ClassId, &out), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(InputPortDx8InitTest, NullWindowFailsWithItsLine)
{
    CMwNodRef<CInputPortDx8> port = new CInputPortDx8;
    CLogMark log;
    // Init with no window fails, logs a line naming the call, and leaves the port without devices.
    EXPECT_FALSE(port->Init(nullptr));
    EXPECT_EQ(log.NewText(), "CInputPortDx8::Init(CSystemWindow * _Window) called with _Window == Null\r\n");
    EXPECT_EQ(port->GetDeviceCount(), 0u);
}

TEST(InputPortDx8InitTest, ErrorLineNamesTheCode)
{
    CLogMark log;
    // The logged line holds the code in groups of three digits, its name in quotes, then the
    // source path and the given line, 42.
    InputLogDxError(PlatformInput_InputLost, CInputPortDx8::SourcePath, 42);
    EXPECT_EQ(
        log.NewText(),
        "DIrectInput error: -2 147 024 866 'DIERR_INPUTLOST', InputEngine\\Source\\InputPortDx8:42\r\n");
}
