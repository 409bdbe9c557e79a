// The game's input actions: the 14 menu actions of the game object and the 33
// race actions of each local player, with their numbers (the CNamedEntry Id
// the dispatch switches on), names and kinds, and where each sits in the
// in-game bindings configuration "OrqIngame".
//
// A race action record is {kind, name, Key2 = the player (0 or 1), Id = its
// number}; a menu action's Key2 is OrqMenuActionPlayer.
#pragma once

#include "foundation/base/MwTypes.h"
#include "input/NamedEntry.h"

// ---- Menu actions (CSalvorin::CreateMenuActions, in this order) ----
enum EOrqMenuAction : u32
{
    OrqMenuAction_Exit = 0,
    OrqMenuAction_MouseLeft,
    OrqMenuAction_MouseRight,
    OrqMenuAction_MouseMiddle,
    OrqMenuAction_MouseX,
    OrqMenuAction_MouseY,
    OrqMenuAction_MouseWheel,
    OrqMenuAction_Left,
    OrqMenuAction_Right,
    OrqMenuAction_Up,
    OrqMenuAction_Down,
    OrqMenuAction_Enter,
    OrqMenuAction_Tab,
    OrqMenuAction_ScreenShot,
    OrqMenuAction_Count,
};

// Key2 of a menu action (player number -1).
inline constexpr u32 OrqMenuActionPlayer = 0xFFFFFFFFu;

inline constexpr const char* OrqMenuActionNames[OrqMenuAction_Count] = {
    "Exit", "MouseLeft", "MouseRight", "MouseMiddle", "MouseX", "MouseY", "MouseWheel",
    "Left", "Right",     "Up",         "Down",        "Enter",  "Tab",    "ScreenShot",
};

inline constexpr u32 OrqMenuActionKind(u32 action)
{
    return action >= OrqMenuAction_MouseX && action <= OrqMenuAction_MouseWheel ? EInputKind_Axis
                                                                                : EInputKind_Button;
}

// ---- Race actions of one local player (COrqControlPlayer::OnInputAction) ----
enum EOrqRaceAction : u32
{
    OrqRaceAction_TrillerLeft = 0,
    OrqRaceAction_TrillerRight,
    OrqRaceAction_TrillerReset,
    OrqRaceAction_Chat,
    OrqRaceAction_SailChange1,
    OrqRaceAction_SailChange2,
    OrqRaceAction_SailChange3,
    OrqRaceAction_SailChange4,
    OrqRaceAction_SailAction1,
    OrqRaceAction_CamChange,
    OrqRaceAction_CamOrbitRight,
    OrqRaceAction_CamOrbitLeft,
    OrqRaceAction_CamUp,
    OrqRaceAction_CamDown,
    OrqRaceAction_CamCenter,
    OrqRaceAction_AutoSail,
    OrqRaceAction_SailBorder,
    OrqRaceAction_SailChoquer,
    OrqRaceAction_UnWreckShip,
    OrqRaceAction_CamIn,
    OrqRaceAction_CamOut,
    OrqRaceAction_IsafVisible,
    OrqRaceAction_CameraUpDown,    // axis
    OrqRaceAction_CameraLeftRight, // axis
    OrqRaceAction_CameraZoomInOut, // axis
    OrqRaceAction_ChatPanel,
    OrqRaceAction_IsafPanel,
    OrqRaceAction_RadarPanel,
    OrqRaceAction_GitePanel,
    OrqRaceAction_EfficacitePanel,
    OrqRaceAction_BoussolePanel,
    OrqRaceAction_Triller, // axis: the helm
    OrqRaceAction_Camera,  // axis: the direction pad
    OrqRaceAction_Count,
};

// Local players whose race actions are bound (the first and the split-screen one).
inline constexpr u32 OrqLocalPlayerCount = 2;

inline constexpr const char* OrqRaceActionNames[OrqRaceAction_Count] = {
    "TrillerLeft",     "1P-TrillerRight", "Triller Reset", "Chat",         "SailChange1",   "SailChange2",
    "SailChange3",     "SailChange4",     "SailAction1",   "CamChange",    "CamOrbitRight", "CamOrbitLeft",
    "CamUp",           "CamDown",         "CamCenter",     "AutoSail",     "SailBorder",    "SailChoquer",
    "UnWreckShip",     "CamIn",           "CamOut",        "ISAF-Visible", "CameraUpDown",  "CameraLeftRight",
    "CameraZoomInOut", "ChatPanel",       "IsafPanel",     "RadarPanel",   "GitePanel",     "EfficacitePanel",
    "BoussolePanel",   "Triller",         "Camera",
};

inline constexpr u32 OrqRaceActionKind(u32 action)
{
    return (action >= OrqRaceAction_CameraUpDown && action <= OrqRaceAction_CameraZoomInOut) ||
                   action == OrqRaceAction_Triller || action == OrqRaceAction_Camera
               ? EInputKind_Axis
               : EInputKind_Button;
}

// A new table of the 33 race action records of player 0 or 1 (delete[] by the
// caller); null for any other player.
inline CNamedEntry* OrqMakeRaceActions(u32 player)
{
    if (player >= OrqLocalPlayerCount)
        return nullptr;
    CNamedEntry* actions = new CNamedEntry[OrqRaceAction_Count];
    for (u32 k = 0; k < OrqRaceAction_Count; ++k)
        actions[k] = CNamedEntry(OrqRaceActionKind(k), OrqRaceActionNames[k], player, k);
    return actions;
}

// ---- The in-game bindings configuration "OrqIngame" ----
inline constexpr const char* OrqBindingsName = "OrqIngame";
enum : u32
{
    OrqBinding_Tab = 0,
    OrqBinding_ScreenShot = 1,
    OrqBinding_FirstRace = 2, // player 1's action 0; player 2's follow its 33
    OrqBinding_Count = OrqBinding_FirstRace + OrqLocalPlayerCount * OrqRaceAction_Count, // 68
};

// The index of race action k of player p in the configuration.
inline constexpr u32 OrqBindingIndex(u32 player, u32 action)
{
    return OrqBinding_FirstRace + player * OrqRaceAction_Count + action;
}
