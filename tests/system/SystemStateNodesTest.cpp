// The window, keyboard and mouse state nodes, driven through the window
// procedure's entry points and their once-a-frame updates.
#include "foundation/MwSchedulerTestUtil.h"
#include "platform/SystemInfo.h"
#include "system/SystemEngine.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr u32 VkA = 0x41;
constexpr u32 VkF1 = 0x70;
constexpr u32 VkOemMinus = 0xBD;
constexpr u32 VkShift = 0x10;

u32 SizeParam(u32 low, u32 high)
{
    return low | (high << 16);
}

u32 ScanParam(u32 scanCode)
{
    return scanCode << 16 | 1;
}

// The shell's wiring: the main window node reads the window keyboard and
// mouse and takes the settings window's values; the game keyboard and mouse
// read through the main window node.
struct SStateNodes
{
    SStateNodes()
    {
        m_Main.SetSettingsWindow(&m_Settings);
        m_Main.SetSourceKeyboard(&m_WindowKeyboard);
        m_Main.SetSourceMouse(&m_WindowMouse);
        m_GameKeyboard.SetSourceWindow(&m_Main);
        m_GameMouse.SetSourceWindow(&m_Main);
    }
    void Frame()
    {
        m_Main.Update();
        m_GameKeyboard.Update();
        m_GameMouse.Update();
    }

    CSystemWindow m_Settings, m_Main;
    CSystemKeyboard m_WindowKeyboard, m_GameKeyboard;
    CSystemMouse m_WindowMouse, m_GameMouse;
};

void ExpectEvent(const SSystemKeyEvent& e, s32 code, u8 character, u8 scanCode)
{
    EXPECT_EQ(e.m_Code, code);
    EXPECT_EQ(e.m_Char, character);
    EXPECT_EQ(e.m_ScanCode, scanCode);
}
} // namespace

TEST(SystemWindow, SizeChangeGivesTheRatioForOneFrame)
{
    SStateNodes n;
    struct Case
    {
        u32 m_X, m_Y;
        f32 m_Ratio;
    } cases[] = {{800, 0, 0.12345679f}, {1024, 768, 1.3333334f}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(SystemWindowOnSize(&n.m_Settings, 0, SizeParam(c.m_X, c.m_Y)));
        n.Frame();
        EXPECT_EQ(n.m_Main.m_SizeX, c.m_X);
        EXPECT_EQ(n.m_Main.m_SizeY, c.m_Y);
        EXPECT_EQ(n.m_Main.m_Ratio, c.m_Ratio);
        EXPECT_EQ(n.m_Main.m_HasSizeChanged, 1u);
        EXPECT_EQ(n.m_Settings.m_HasSizeChanged, 0u);
        n.Frame();
        EXPECT_EQ(n.m_Main.m_HasSizeChanged, 0u);
        EXPECT_EQ(n.m_Main.m_Ratio, c.m_Ratio);
    }

    // Minimised or hidden by another window's maximisation: inactive, nothing written.
    for (u32 kind : {SystemSizeMinimized, SystemSizeMaxHide})
        EXPECT_FALSE(SystemWindowOnSize(&n.m_Settings, kind, SizeParam(0, 0)));
    SystemWindowOnMove(&n.m_Settings, SizeParam(12, 34));
    n.m_Settings.m_IsFullScreen = 1;
    n.Frame();
    EXPECT_EQ(n.m_Main.m_SizeX, 1024u);
    EXPECT_EQ(n.m_Main.m_PosX, 12u);
    EXPECT_EQ(n.m_Main.m_PosY, 34u);
    EXPECT_EQ(n.m_Main.m_HasPosChanged, 1u);
    EXPECT_EQ(n.m_Main.m_IsFullScreen, 1u);
}

// A key held over three frames strikes once although auto-repeat keeps
// sending key-down messages; every message still queues its record, and the
// game keyboard sees each frame's records once.
TEST(SystemKeyboard, HeldKeyStrikesOnceAndEveryRepeatIsQueued)
{
    SStateNodes n;
    const u32 aCode = static_cast<u32>(GetSystemKeyCodeOfVk(VkA));
    ASSERT_EQ(aCode, 28u);
    for (u32 frame = 0; frame < 3; ++frame)
    {
        SystemKeyboardOnKeyDown(&n.m_WindowKeyboard, VkA, ScanParam(0x1E));
        SystemKeyboardOnChar(&n.m_WindowKeyboard, 'a', ScanParam(0x1E));
        SystemKeyboardOnKeyDown(&n.m_WindowKeyboard, VkA, ScanParam(0x1E)); // auto-repeat
        SystemKeyboardOnChar(&n.m_WindowKeyboard, 'a', ScanParam(0x1E));
        n.Frame();
        EXPECT_EQ(n.m_GameKeyboard.IsDown(aCode), 1u);
        EXPECT_EQ(n.m_GameKeyboard.IsStroke(aCode), frame == 0 ? 1u : 0u) << frame;
        const CFastBuffer<SSystemKeyEvent>& events = n.m_GameKeyboard.GetEvents();
        ASSERT_EQ(events.GetCount(), 2u);
        ExpectEvent(events[0], 28, 0x61, 0x1E);
        ExpectEvent(events[1], 28, 0x61, 0x1E);
        EXPECT_EQ(n.m_WindowKeyboard.GetEvents().GetCount(), 0u);
    }
    SystemKeyboardOnKeyUp(&n.m_WindowKeyboard, VkA, ScanParam(0x1E));
    n.Frame();
    EXPECT_EQ(n.m_GameKeyboard.IsDown(aCode), 0u);
    EXPECT_EQ(n.m_GameKeyboard.IsStroke(aCode), 0u);
    EXPECT_EQ(n.m_GameKeyboard.GetEvents().GetCount(), 0u);
}

// A key pressed and released between two frames strikes on the next frame
// (the player's tap is not lost), once: the frame after, it does not strike
// again. A key still held strikes once however often it is tapped again
// while held (auto-repeat).
TEST(SystemKeyboard, ATapWithinOneFrameStrikesOnce)
{
    SStateNodes n;
    constexpr u32 VkReturn = 0x0D;
    const u32 enter = static_cast<u32>(GetSystemKeyCodeOfVk(VkReturn));
    ASSERT_EQ(enter, 0u);
    for (u32 tap = 0; tap < 2; ++tap)
    {
        SystemKeyboardOnKeyDown(&n.m_WindowKeyboard, VkReturn, ScanParam(0x1C));
        SystemKeyboardOnKeyUp(&n.m_WindowKeyboard, VkReturn, ScanParam(0x1C));
        n.Frame();
        EXPECT_EQ(n.m_GameKeyboard.IsDown(enter), 0u) << tap;
        EXPECT_EQ(n.m_GameKeyboard.IsStroke(enter), 1u) << tap << ": the tap is taken";
        n.Frame();
        EXPECT_EQ(n.m_GameKeyboard.IsStroke(enter), 0u) << tap << ": once";
    }
    SystemKeyboardOnKeyDown(&n.m_WindowKeyboard, VkReturn, ScanParam(0x1C));
    n.Frame();
    EXPECT_EQ(n.m_GameKeyboard.IsStroke(enter), 1u);
    SystemKeyboardOnKeyDown(&n.m_WindowKeyboard, VkReturn, ScanParam(0x1C)); // auto-repeat
    SystemKeyboardOnKeyUp(&n.m_WindowKeyboard, VkReturn, ScanParam(0x1C));
    n.Frame();
    EXPECT_EQ(n.m_GameKeyboard.IsStroke(enter), 0u) << "a held key's repeat does not strike";
}

TEST(SystemKeyboard, QueueRecordsJoinAKeyAndItsCharacter)
{
    CSystemKeyboard k;
    SystemKeyboardOnKeyDown(&k, VkF1, ScanParam(0x3B));       // no character follows
    SystemKeyboardOnKeyDown(&k, VkOemMinus, ScanParam(0x0C)); // a key outside the table
    SystemKeyboardOnChar(&k, ')', ScanParam(0x0C));           // its character
    SystemKeyboardOnChar(&k, 0xE9, ScanParam(0x03));          // a character whose key-down was not seen
    SystemKeyboardOnKeyDown(&k, VkShift, ScanParam(0x03));    // takes the code of that record
    const CFastBuffer<SSystemKeyEvent>& events = k.GetEvents();
    ASSERT_EQ(events.GetCount(), 3u);
    ExpectEvent(events[0], 54, 0, 0x3B);
    ExpectEvent(events[1], 0xBD, ')', 0x0C);
    ExpectEvent(events[2], 2, 0xE9, 0x03);
    EXPECT_EQ(k.IsDown(54), 1u);
    EXPECT_EQ(k.IsStroke(54), 1u);

    // A key-up without its key-down only clears IsDown.
    k.GetEvents().SetCount(0);
    SystemKeyboardOnKeyUp(&k, VkF1, ScanParam(0x3B));
    SystemKeyboardOnKeyUp(&k, VkA, ScanParam(0x1E));
    EXPECT_EQ(k.IsDown(54), 0u);
    EXPECT_EQ(k.IsStroke(54), 1u);
    EXPECT_EQ(k.GetEvents().GetCount(), 0u);

    // Reset: every key word 0, the lock keys from the platform.
    PlatformLockKeyQuery previous =
        SetPlatformLockKeyQuery([](EPlatformLockKey key) { return key == EPlatformLockKey::CapsLock; });
    k.Reset();
    SetPlatformLockKeyQuery(previous);
    EXPECT_EQ(k.IsStroke(54), 0u);
    EXPECT_EQ(k.m_IsOnVkNumlock, 0u);
    EXPECT_EQ(k.m_IsOnVkCapslock, 1u);
}

// The 93-key table: names, Win32 codes and the reflected members built from them.
TEST(SystemKeyboard, KeyTableAndMembers)
{
    struct Case
    {
        u32 m_Code;
        const char* m_Name;
        u32 m_Vk;
    } cases[] = {{0, "Enter", 0x0D},    {9, "Alt", 0xA4},        {13, "Numpad0", 0x60},
                 {53, "Z", 0x5A},       {65, "F12", 0x7B},       {66, "0", 0x30},
                 {81, "Compare", 0xE2}, {89, "Semicolon", 0xBE}, {92, "Square", 0xDE}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetSystemKeyName(c.m_Code), c.m_Name);
        EXPECT_EQ(GetSystemKeyVk(c.m_Code), c.m_Vk);
        EXPECT_EQ(GetSystemKeyCodeOfVk(c.m_Vk), static_cast<s32>(c.m_Code));
    }
    for (u32 vk : {0x12u, 0xBDu, 0x90u, 0x14u})
        EXPECT_EQ(GetSystemKeyCodeOfVk(vk), -1) << vk;

    CSystemKeyboard k;
    EXPECT_EQ(k.GetMemberCount(), 189u); // IdName, then 188 own
    EXPECT_EQ(k.GetMemberId(1), 0x0B002000u);
    EXPECT_EQ(k.GetMemberId(188), 0x0B0020BBu);
    SystemKeyboardOnKeyDown(&k, 0x5A, 0);
    const CMwMemberInfo* down = CMwMemberInfo::FromMemberId(0x0B002000 + 2 * 53);
    const CMwMemberInfo* stroke = CMwMemberInfo::FromMemberId(0x0B002000 + 2 * 53 + 1);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(stroke, nullptr);
    EXPECT_STREQ(down->m_Name, "IsDownZ");
    EXPECT_STREQ(down->m_FieldName, "m_IsDownVkZ");
    EXPECT_STREQ(stroke->m_Label, "IsStrokeZ");
    EXPECT_EQ(*static_cast<u32*>(down->GetField(&k)), 1u);
    EXPECT_EQ(*static_cast<u32*>(stroke->GetField(&k)), 1u);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(0x0B0020BA)->m_Name, "IsOnNumlock");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(0x0B0020BB)->m_Label, "Stroke Capslock");
}

// Coordinates are 0 at the left and bottom; the game mouse's delta is the
// change between frames, whatever the messages in between.
TEST(SystemMouse, CoordinatesAndDeltasBetweenFrames)
{
    SStateNodes n;
    SystemMouseOnMove(&n.m_WindowMouse, 0, 479, 640, 480); // bottom-left corner
    EXPECT_EQ(n.m_WindowMouse.m_CoordX, 0.0f);
    EXPECT_EQ(n.m_WindowMouse.m_CoordY, 1.0f - 479.0f / 480.0f);
    n.Frame();
    SystemMouseOnMove(&n.m_WindowMouse, 320, 240, 640, 480);
    SystemMouseOnMove(&n.m_WindowMouse, 160, 120, 640, 480);
    n.Frame();
    EXPECT_EQ(n.m_GameMouse.m_CoordX, 0.25f);
    EXPECT_EQ(n.m_GameMouse.m_CoordY, 0.75f);
    EXPECT_EQ(n.m_GameMouse.m_DeltaX, 0.25f);
    EXPECT_EQ(n.m_GameMouse.m_DeltaY, 0.75f - (1.0f - 479.0f / 480.0f));
    n.Frame();
    EXPECT_EQ(n.m_GameMouse.m_DeltaX, 0.0f);

    SystemMouseOnMove(&n.m_WindowMouse, 10, 10, 0, 480); // no width: nothing changes
    EXPECT_EQ(n.m_WindowMouse.m_CoordX, 0.25f);
    EXPECT_TRUE(std::isfinite(n.m_WindowMouse.m_CoordY));

    // Buttons and wheel as another source would fill them.
    n.m_WindowMouse.m_Buttons = CSystemMouse::Button_Left | CSystemMouse::Button_Right;
    n.m_WindowMouse.m_Pressed = CSystemMouse::Button_Left;
    n.m_WindowMouse.m_DeltaWheel = 2.0f;
    n.Frame();
    EXPECT_EQ(n.m_GameMouse.m_IsDownLeft, 1u);
    EXPECT_EQ(n.m_GameMouse.m_IsDownMiddle, 0u);
    EXPECT_EQ(n.m_GameMouse.m_IsDownRight, 1u);
    EXPECT_EQ(n.m_GameMouse.m_PressedLeft, 1u);
    EXPECT_EQ(n.m_GameMouse.m_DeltaWheel, 2.0f);
    EXPECT_EQ(n.m_WindowMouse.m_Pressed, 0u);
    EXPECT_EQ(n.m_WindowMouse.m_DeltaWheel, 0.0f);
    n.m_WindowMouse.m_Buttons = CSystemMouse::Button_Left;
    n.m_WindowMouse.m_DeltaWheel = -0.5f;
    n.Frame();
    EXPECT_EQ(n.m_GameMouse.m_PressedLeft, 0u);
    EXPECT_EQ(n.m_GameMouse.m_ReleasedRight, u32{CSystemMouse::Button_Right});
    EXPECT_EQ(n.m_GameMouse.m_ReleasedLeft, 0u);
    EXPECT_EQ(n.m_GameMouse.m_TotalWheel, 1.5f);
    n.m_GameMouse.Reset();
    EXPECT_EQ(n.m_GameMouse.m_IsDownLeft, 0u);
    EXPECT_EQ(n.m_GameMouse.m_TotalWheel, 0.0f);
    EXPECT_EQ(n.m_GameMouse.m_CoordX, 0.25f);
}

// The engine's per-frame command (scheme 1) updates the keyboards, then the
// mice, then the windows of its instance lists; it makes the three by id.
namespace
{
std::string s_UpdateOrder;
template <class Base>
class CUpdateProbe : public Base
{
public:
    explicit CUpdateProbe(char tag) : m_Tag(tag) {}
    void Update() override
    {
        s_UpdateOrder += m_Tag;
        Base::Update();
    }

private:
    char m_Tag;
};
} // namespace

class SystemEngineSynch : public CSchedulerFixture
{
};

TEST_F(SystemEngineSynch, UpdatesKeyboardsMiceThenWindowsInSchemeOne)
{
    CSystemEngine engine;
    engine.AllocInstanceLists();
    ASSERT_EQ(engine.Init(), 0u);
    EXPECT_EQ(m_Core->GetSchemeBuffer(EMwScheme_SystemSynch)->GetCmdCount(), 1u);
    for (u32 i = 0; i < 3; ++i)
    {
        CMwNod* made = nullptr;
        engine.CreateNodByClassId(0x0B001000 + (i << 12), &made);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassId(), 0x0B001000 + (i << 12));
        delete made;
    }

    SStateNodes n;
    auto* window = new CUpdateProbe<CSystemWindow>('w');
    auto* keyboard = new CUpdateProbe<CSystemKeyboard>('k');
    auto* mouse = new CUpdateProbe<CSystemMouse>('m');
    window->SetSettingsWindow(&n.m_Settings);
    keyboard->SetSourceWindow(&n.m_Main);
    mouse->SetSourceWindow(&n.m_Main);
    engine.AddInstance(2, window);
    engine.AddInstance(0, mouse);
    engine.AddInstance(1, keyboard);
    SystemKeyboardOnKeyDown(&n.m_WindowKeyboard, VkA, 0);
    SystemMouseOnMove(&n.m_WindowMouse, 64, 0, 128, 128);
    SystemWindowOnSize(&n.m_Settings, 0, SizeParam(300, 100));
    s_UpdateOrder.clear();
    Frame(10);
    EXPECT_EQ(s_UpdateOrder, "kmw");
    EXPECT_EQ(keyboard->IsStroke(28), 1u);
    EXPECT_EQ(mouse->m_CoordX, 0.5f);
    EXPECT_EQ(window->m_Ratio, 3.0f);

    engine.Shutdown(); // releases the instance lists and their nodes
    EXPECT_EQ(engine.GetInstanceListsAllocated(), 0u);
    Frame(10);
    EXPECT_EQ(m_Core->GetSchemeBuffer(EMwScheme_SystemSynch)->GetCmdCount(), 0u);
}
