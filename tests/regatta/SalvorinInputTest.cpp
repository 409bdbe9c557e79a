// The game object's input: its action records and bindings configuration,
// the default bindings of keyboards and pads, the binding texts, the binding
// capture, and the per-frame menu input, all through the scripted input
// source on the manual clock.
#include "regatta/SalvorinInputTestUtil.h"

#include "foundation/LogCapture.h"
#include "foundation/MwMemberTestUtil.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "input/InputMap.h"
#include "scene/Scene2d.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// What the horizontal filter answers for one sample v on an empty history of
// length 4 with the game's default settings: sign(v) (|v| / 10)^1.2 / 8,
// divided by the weights 1 + 0.5 + 0.25 + 0.125.
f32 FirstFiltered(f32 v)
{
    const f32 m = (v > 0 ? 1.0f : -1.0f) * std::pow(std::fabs(v) / 10.0f, 1.2f);
    return m * 0.125f / 1.875f;
}

u32 MenuBits(CSalvorin& game)
{
    return *game.GetMouseState() & CGameApp::Nav_All;
}
} // namespace

class SalvorinInputTest : public SalvorinInputFixture
{
protected:
    // Starts the capture of race action k of player p from the menus, after
    // the keyboard's default bindings.
    void StartCapture(u32 player, u32 action)
    {
        CSalvorin& game = InputGame();
        game.BindDefaultInputs(Device(KeyboardIndex), 0);
        game.ActivateMenuInput();
        game.ConfigurePlayerAction(player, action);
        ASSERT_TRUE(game.GetBindingCaptureCommand()->IsInstalled());
        Frame(150); // past the first 100 ms
    }
    bool Capturing() { return InputGame().GetBindingCaptureCommand()->IsInstalled(); }
};

// The 14 menu actions in order, both race tables, and the configuration's 68
// actions; setting it up again keeps its bindings.
TEST_F(SalvorinInputTest, ActionRecordsAndTheBindingsConfiguration)
{
    CSalvorin& game = InputGame();
    const char* const names[] = {"Exit",   "MouseLeft",  "MouseRight", "MouseMiddle", "MouseX",
                                 "MouseY", "MouseWheel", "Left",       "Right",       "Up",
                                 "Down",   "Enter",      "Tab",        "ScreenShot"};
    for (u32 i = 0; i < OrqMenuAction_Count; ++i)
    {
        const CNamedEntry* action = game.GetMenuAction(i);
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->m_Name.GetText(), names[i]);
        EXPECT_EQ(action->m_Kind, i >= 4 && i <= 6 ? EInputKind_Axis : EInputKind_Button) << names[i];
        EXPECT_EQ(action->m_Key2, 0xFFFFFFFFu);
        EXPECT_EQ(action->m_Id, i);
    }
    EXPECT_EQ(game.GetMenuAction(OrqMenuAction_Count), nullptr);
    for (u32 p = 0; p < 2; ++p)
    {
        for (u32 k = 0; k < OrqRaceAction_Count; ++k)
        {
            const CNamedEntry* action = game.GetRaceAction(p, k);
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->m_Key2, p);
            EXPECT_EQ(action->m_Id, k);
        }
    }
    EXPECT_STREQ(game.GetRaceAction(0, 1)->m_Name.GetText(), "1P-TrillerRight");
    EXPECT_EQ(game.GetRaceAction(1, OrqRaceAction_Triller)->m_Kind, EInputKind_Axis);
    EXPECT_EQ(game.GetRaceAction(1, OrqRaceAction_CamOut)->m_Kind, EInputKind_Button);
    EXPECT_EQ(game.GetRaceAction(2, 0), nullptr);
    EXPECT_EQ(OrqMakeRaceActions(2), nullptr);

    CInputBindingsConfig* bindings = Bindings();
    EXPECT_STREQ(bindings->GetName().GetText(), "OrqIngame");
    ASSERT_EQ(bindings->GetActionCount(), 68u);
    EXPECT_EQ(bindings->GetAction(0), game.GetMenuAction(OrqMenuAction_Tab));
    EXPECT_EQ(bindings->GetAction(1), game.GetMenuAction(OrqMenuAction_ScreenShot));
    EXPECT_EQ(bindings->GetAction(2), game.GetRaceAction(0, 0));
    EXPECT_EQ(bindings->GetAction(34), game.GetRaceAction(0, 32));
    EXPECT_EQ(bindings->GetAction(35), game.GetRaceAction(1, 0));
    EXPECT_EQ(bindings->GetAction(67), game.GetRaceAction(1, 32));

    bindings->Bind(5, Device(KeyboardIndex)->GetId(), KeyIndex("A"));
    game.SetupBindingsConfig(bindings);
    EXPECT_EQ(bindings->GetActionCount(), 68u);
    ASSERT_EQ(bindings->GetBindingCount(), 1u);
    EXPECT_EQ(bindings->GetBinding(0).m_Action, 5);
}

// The keyboard's defaults: both players' keys, T taken over by player 2's
// zoom, the right control key for player 1 only, no key for 21 to 24, 31, 32.
TEST_F(SalvorinInputTest, DefaultKeyboardBindings)
{
    CSalvorin& game = InputGame();
    game.BindDefaultInputs(Device(KeyboardIndex), 0);
    const struct
    {
        u32 m_Player;
        u32 m_Action;
        const char* m_Text;
    } cases[] = {
        {0, OrqRaceAction_TrillerLeft, "Left"},
        {1, OrqRaceAction_TrillerLeft, "S"},
        {0, OrqRaceAction_SailChange2, "Numpadenter"},
        {0, OrqRaceAction_CamUp, "Numpad8"},
        {1, OrqRaceAction_CamUp, ""},
        {1, OrqRaceAction_CamIn, "T"},
        {0, OrqRaceAction_UnWreckShip, "Rcontrol"},
        {1, OrqRaceAction_UnWreckShip, ""},
        {0, OrqRaceAction_IsafVisible, ""},
        {0, OrqRaceAction_CameraUpDown, ""},
        {0, OrqRaceAction_CameraZoomInOut, ""},
        {1, OrqRaceAction_Triller, ""},
        {1, OrqRaceAction_Camera, ""},
        {0, OrqRaceAction_BoussolePanel, "6"},
        {1, OrqRaceAction_BoussolePanel, "L"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.m_Player, c.m_Action), c.m_Text) << c.m_Player << "/" << c.m_Action;

    CFastBuffer<SInputBinding*> list;
    Bindings()->GetBindings(OrqBinding_Tab, list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0]->m_Input, KeyIndex("TAB"));
    Bindings()->GetBindings(OrqBinding_ScreenShot, list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0]->m_Input, KeyIndex("GRAVE"));
    // 2 menu keys, 27 keys of player 1, 26 of player 2 (T bound once).
    EXPECT_EQ(Bindings()->GetBindingCount(), 2u + 27u + 25u);
}

// A pad binds its player's actions, skipping the inputs it lacks; a mouse
// binds nothing.
TEST_F(SalvorinInputTest, DefaultPadBindingsSkipMissingInputs)
{
    CSalvorin& game = InputGame();
    game.BindDefaultInputs(Device(PadIndex), 0);
    game.BindDefaultInputs(Device(SmallPadIndex), 1);
    game.BindDefaultInputs(Device(MouseIndex), 0);
    const struct
    {
        u32 m_Player;
        u32 m_Action;
        const char* m_Text;
    } cases[] = {
        {0, OrqRaceAction_Triller, "X axis"},       {0, OrqRaceAction_SailChange1, "Button 7"},
        {0, OrqRaceAction_SailChange2, "Button 6"}, {0, OrqRaceAction_SailChange3, "Button 5"},
        {0, OrqRaceAction_SailChange4, "Button 8"}, {0, OrqRaceAction_CamIn, "Button 1"},
        {0, OrqRaceAction_CamOut, "Button 2"},      {0, OrqRaceAction_CamChange, "Button 3"},
        {0, OrqRaceAction_CamCenter, "Button 4"},   {0, OrqRaceAction_Camera, "Hat 1"},
        {1, OrqRaceAction_Triller, "X axis"},       {1, OrqRaceAction_CamIn, "Button 1"},
        {1, OrqRaceAction_CamOut, "Button 2"},      {1, OrqRaceAction_CamChange, ""},
        {1, OrqRaceAction_SailChange1, ""},         {1, OrqRaceAction_Camera, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.m_Player, c.m_Action), c.m_Text) << c.m_Player << "/" << c.m_Action;
    EXPECT_EQ(Bindings()->GetBindingCount(), 10u + 3u);
}

// Texts join the present devices' inputs in binding order; an absent device
// and an input its device lacks are left out, also from the race map; the
// action being configured reads "???".
TEST_F(SalvorinInputTest, BindingTextsAndTheRaceMapSkipWhatIsNotThere)
{
    CSalvorin& game = InputGame();
    const s32 action = static_cast<s32>(OrqBindingIndex(0, OrqRaceAction_TrillerLeft));
    Bindings()->Bind(action, Device(KeyboardIndex)->GetId(), KeyIndex("NUMPAD8"));
    Bindings()->Bind(action, MwId::CreateFromName("Unplugged"), 3);
    Bindings()->Bind(action, Device(KeyboardIndex)->GetId(), 500);
    Bindings()->Bind(action, Device(PadIndex)->GetId(), 2);
    EXPECT_EQ(Text(0, OrqRaceAction_TrillerLeft), "Numpad8|Button 1");

    game.m_ConfiguringActionIndex = action;
    EXPECT_EQ(Text(0, OrqRaceAction_TrillerLeft), "???");
    EXPECT_EQ(Text(1, OrqRaceAction_TrillerLeft), "");
    game.m_ConfiguringActionIndex = -1;

    game.BuildRaceInputMap();
    const CInputMap* map = game.GetRaceInputMap();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->m_Name.GetText(), "Game");
    EXPECT_EQ(map->GetRange(KeyboardIndex).m_Count, 2u) << "NUMPAD8 and ESCAPE";
    EXPECT_EQ(map->Lookup(KeyboardIndex, KeyIndex("NUMPAD8")), game.GetRaceAction(0, 0));
    EXPECT_EQ(map->Lookup(KeyboardIndex, KeyIndex("ESCAPE")), game.GetMenuAction(OrqMenuAction_Exit));
    EXPECT_EQ(map->Lookup(KeyboardIndex, 500), nullptr);
    EXPECT_EQ(map->GetRange(PadIndex).m_Count, 1u);
    EXPECT_EQ(map->GetRange(MouseIndex).m_Count, 6u) << "three buttons, X, Y and the wheel";
}

// A key held as the capture starts is ignored; the next key is bound, taken
// from the action that had it, and the menus get the input back.
TEST_F(SalvorinInputTest, CaptureIgnoresTheFirst100MsAndMovesAKey)
{
    CSalvorin& game = InputGame();
    game.BindDefaultInputs(Device(KeyboardIndex), 0);
    game.ActivateMenuInput();
    ASSERT_TRUE(game.GetMenuInputCommand()->IsInstalled());
    EXPECT_EQ(Text(1, OrqRaceAction_SailChange1), "A");
    CLogCapture log;
    game.ConfigurePlayerAction(0, OrqRaceAction_TrillerLeft);
    EXPECT_NE(log.Text().find("Configuring TrillerLeft/0...\r\n"), std::string::npos) << log.Text();
    EXPECT_TRUE(Capturing());
    EXPECT_FALSE(game.GetMenuInputCommand()->IsInstalled());
    EXPECT_EQ(Port()->GetMode(), EInputHistoryMode_Capture);
    EXPECT_EQ(Text(0, OrqRaceAction_TrillerLeft), "???");

    Key("B", true);
    Frame(10);
    Key("B", false);
    Frame(100);
    EXPECT_TRUE(Capturing()) << "the held key and its release are not taken";
    Key("A", true);
    Frame(10);
    EXPECT_FALSE(Capturing());
    EXPECT_NE(log.Text().find("Binding A to TrillerLeft\r\n"), std::string::npos) << log.Text();
    EXPECT_EQ(Text(0, OrqRaceAction_TrillerLeft), "A") << "LEFT, on the same device, is gone";
    EXPECT_EQ(Text(1, OrqRaceAction_SailChange1), "") << "the key moved";
    EXPECT_EQ(game.m_ConfiguringActionIndex, -1);
    EXPECT_TRUE(game.GetMenuInputCommand()->IsInstalled());
    EXPECT_EQ(Port()->GetMode(), EInputHistoryMode_FrameCount);
}

TEST_F(SalvorinInputTest, CaptureCancelledByEscape)
{
    StartCapture(0, OrqRaceAction_TrillerLeft);
    CLogCapture log;
    Key("ESCAPE", true);
    Frame(10);
    EXPECT_FALSE(Capturing());
    EXPECT_NE(log.Text().find("Cancelled...\r\n"), std::string::npos);
    EXPECT_EQ(Text(0, OrqRaceAction_TrillerLeft), "Left");
    EXPECT_TRUE(InputGame().GetMenuInputCommand()->IsInstalled());
}

TEST_F(SalvorinInputTest, CaptureTimesOutAfterSixSeconds)
{
    StartCapture(0, OrqRaceAction_TrillerLeft);
    CLogCapture log;
    Frame(5800);
    EXPECT_TRUE(Capturing());
    Frame(100);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(log.Text(), "Input not assigned. Timeout.\r\n");
    EXPECT_EQ(Text(0, OrqRaceAction_TrillerLeft), "Left");
}

// A button action refuses an axis and the mouse, then takes a pad button
// (the keyboard's binding of the action stays).
TEST_F(SalvorinInputTest, CaptureOfAButtonRefusesAxesAndTheMouse)
{
    StartCapture(0, OrqRaceAction_TrillerLeft);
    PadAxis(m_PadSlot, 0); // full deflection
    Frame(10);
    EXPECT_TRUE(Capturing());
    MouseButton(0, true);
    Frame(10);
    EXPECT_TRUE(Capturing());
    PadButton(m_PadSlot, 2, true);
    Frame(10);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(Text(0, OrqRaceAction_TrillerLeft), "Left|Button 3");
}

// An axis action takes an axis from 0.75 on: 0.74999 is not enough; a
// button offered first is refused.
TEST_F(SalvorinInputTest, CaptureOfAnAxisTakesThreeQuartersDeflection)
{
    StartCapture(1, OrqRaceAction_Triller);
    PadButton(m_PadSlot, 0, true);
    Frame(10);
    EXPECT_TRUE(Capturing());
    PadAxis(m_PadSlot, 8192); // 24575 / 32767
    Frame(10);
    EXPECT_TRUE(Capturing());
    PadAxis(m_PadSlot, 8191); // 24576 / 32767
    Frame(10);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(Text(1, OrqRaceAction_Triller), "X axis");
}

// Outside the menus, or for an action that does not exist, nothing starts.
TEST_F(SalvorinInputTest, CaptureStartsOnlyFromTheMenusForAnExistingAction)
{
    CSalvorin& game = InputGame();
    CLogCapture log;
    game.ConfigurePlayerAction(0, 0);
    game.StartConfigureAction(2);
    EXPECT_FALSE(Capturing());
    game.ActivateMenuInput();
    game.StartConfigureAction(68);
    game.ConfigurePlayerAction(0, 33);
    game.ConfigurePlayerAction(2, 0);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(game.m_ConfiguringActionIndex, -1);
    // Through the members, as the menus start it.
    const u32 index = OrqRaceAction_CamIn;
    MemberSet(game, CSalvorin::Member_ConfigurePlayer2ActionIndex, &index);
    EXPECT_TRUE(Capturing());
    EXPECT_EQ(game.m_ConfiguringActionIndex, static_cast<s32>(OrqBindingIndex(1, OrqRaceAction_CamIn)));
    EXPECT_EQ(log.Text().rfind("Configuring CamIn/1...\r\n", 0), 0u) << log.Text();
}

// The navigation bits of each menu key for one frame, with and without the
// in-game menu shown; cleared on the next frame.
TEST_F(SalvorinInputTest, MenuNavigationBitsPerAction)
{
    CSalvorin& game = InputGame();
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    game.SetMenuScene2d(scene.Get());
    CMwNodRef<CGameMenu> inGame = new CGameMenu;
    game.SetInGameMenu(inGame.Get());
    game.ActivateMenuInput();
    Frame(10); // the devices are acquired on the first read with a map
    const struct
    {
        const char* m_Key;
        bool m_InGame;
        bool m_Shift;
        u32 m_Bits;
    } cases[] = {
        {"LEFT", false, false, 4},     {"LEFT", true, false, 4 | 1}, {"RIGHT", false, false, 8},
        {"RIGHT", true, false, 8 | 2}, {"UP", false, false, 1},      {"DOWN", true, false, 2},
        {"RETURN", false, false, 16},  {"TAB", false, false, 2},     {"TAB", false, true, 1},
        {"A", false, false, 0},
    };
    CMwNodRef<CSystemKeyboard> keyboard = new CSystemKeyboard;
    game.SetInputDevice(keyboard.Get());
    for (const auto& c : cases)
    {
        if (c.m_InGame)
            game.ShowMenu(inGame.Get(), false);
        if (c.m_Shift)
            SystemKeyboardOnKeyDown(keyboard.Get(), 0x10, 0);
        Key(c.m_Key, true);
        Key(c.m_Key, false);
        Frame(10);
        EXPECT_EQ(MenuBits(game), c.m_Bits) << c.m_Key << (c.m_InGame ? " in game" : "");
        if (c.m_Shift)
            SystemKeyboardOnKeyUp(keyboard.Get(), 0x10, 0);
        if (c.m_InGame)
            game.HideMenu();
        Frame(10);
        EXPECT_EQ(MenuBits(game), 0u) << c.m_Key;
    }
    *game.GetMouseState() |= 0x40;
    Frame(10);
    EXPECT_EQ(*game.GetMouseState(), 0x40u) << "only the six navigation bits are the input's";
}

// Escape: nothing without a shown menu, back a page, then the game ends on
// the first page; never from the in-game menu.
TEST_F(SalvorinInputTest, ExitGoesBackOrEndsTheGame)
{
    CSalvorin& game = InputGame();
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1.f, -1.f, 1.f, 1.f);
    game.SetMenuScene2d(scene.Get());
    game.ActivateMenuInput();
    Frame(10);
    auto escape = [this]()
    {
        Key("ESCAPE", true);
        Key("ESCAPE", false);
        Frame(10);
    };
    escape();
    EXPECT_EQ(m_Exit->m_RunCount, 0u) << "no shown menu";

    CMwNodRef<CGameMenu> inGame = new CGameMenu;
    game.SetInGameMenu(inGame.Get());
    game.ShowMenu(inGame.Get(), false);
    escape();
    EXPECT_EQ(m_Exit->m_RunCount, 0u) << "the in-game menu on its first page";
    game.HideMenu();

    CMwNodRef<CGameMenu> menu = new CGameMenu;
    CMwNodRef<CGameMenuFrame> main = new CGameMenuFrame;
    CMwNodRef<CGameMenuFrame> second = new CGameMenuFrame;
    main->SetMenuLayer();
    second->SetMenuLayer();
    menu->AddFrame(main.Get());
    menu->AddFrame(second.Get());
    game.ShowMenu(menu.Get(), false);
    second->Show();
    ASSERT_EQ(menu->GetStack().size(), 2u);
    escape();
    EXPECT_EQ(menu->GetStack().size(), 1u);
    EXPECT_EQ(m_Exit->m_RunCount, 0u);
    escape();
    EXPECT_EQ(m_Exit->m_RunCount, 1u) << "the first page of the main menu";
}

// Mouse motion: the filter step of each axis, the cursor moved against the
// horizontal motion without a mouse node, and placed from the node with one.
TEST_F(SalvorinInputTest, MouseMotionAndTheCursor)
{
    CSalvorin& game = InputGame();
    EXPECT_NEAR(game.FilterMouseMotion(0, 20.0f), FirstFiltered(20.0f), 1e-6f);
    EXPECT_NEAR(game.FilterMouseMotion(1, 20.0f), -FirstFiltered(20.0f), 1e-6f);
    EXPECT_NEAR(game.FilterMouseMotion(2, -5.0f), -FirstFiltered(-5.0f), 1e-6f);
    game.m_MouseSensitivity = 2.0f;
    game.m_MouseFilters[0] = CMouseMoveFilter();
    EXPECT_NEAR(game.FilterMouseMotion(0, 20.0f), 2.0f * FirstFiltered(20.0f), 1e-6f);
    EXPECT_EQ(game.FilterMouseMotion(3, 20.0f), 0.0f);
    game.m_MouseSensitivity = 1.0f;

    game.ActivateMenuInput();
    Frame(10);
    game.SetCursorPosition(GmVec2{0.f, 0.f});
    MouseMove(MouseOffsetX, 20);
    Frame(10);
    EXPECT_LT(game.GetCursorPosition().x, -0.1f) << "the cursor moves against the horizontal motion";
    EXPECT_EQ(game.GetCursorPosition().y, 0.f);

    CMwNodRef<CSystemMouse> mouse = new CSystemMouse;
    mouse->m_CoordX = 0.25f;
    mouse->m_CoordY = 0.75f;
    game.SetInputDevice(mouse.Get());
    MouseMove(MouseOffsetX, 20);
    Frame(10);
    EXPECT_NEAR(game.GetCursorPosition().x, 0.5f, 1e-6f);
    EXPECT_NEAR(game.GetCursorPosition().y, 0.5f, 1e-6f);
}

// The maps are built once, switched with their commands and removed.
TEST_F(SalvorinInputTest, InputMapsAndCommandsFollowTheContext)
{
    CSalvorin& game = InputGame();
    game.ActivateMenuInput();
    CInputMap* menu = game.GetMenuInputMap();
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->m_Name.GetText(), "Menu");
    EXPECT_EQ(Port()->GetActiveMap(), menu);
    EXPECT_EQ(menu->GetRange(KeyboardIndex).m_Count, 8u);
    EXPECT_EQ(menu->GetRange(MouseIndex).m_Count, 5u);
    EXPECT_EQ(menu->Lookup(KeyboardIndex, KeyIndex("GRAVE")), game.GetMenuAction(OrqMenuAction_ScreenShot));

    game.StopMenuInput();
    game.m_GameMode = 1;
    game.ActivateRaceInput();
    EXPECT_FALSE(game.GetMenuInputCommand()->IsInstalled());
    EXPECT_TRUE(game.GetRaceInputCommand()->IsInstalled());
    EXPECT_EQ(Port()->GetActiveMap(), game.GetRaceInputMap());
    game.StopRaceInput();
    game.RemoveRaceInputMap();
    EXPECT_EQ(game.GetRaceInputMap(), nullptr);
    EXPECT_EQ(Port()->GetMapCount(), 1u);
    game.ReleaseInputs();
    EXPECT_EQ(Port()->GetMapCount(), 0u);
    EXPECT_EQ(game.GetMenuAction(0), nullptr);
    EXPECT_EQ(game.GetRaceAction(0, 0), nullptr);
    EXPECT_EQ(Bindings()->GetActionCount(), 0u) << "no action left pointing to freed records";
}
