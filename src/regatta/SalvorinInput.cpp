// The game object's input: the menu and race actions, the "Menu" and "Game"
// maps of the input port, the default bindings of the in-game bindings
// configuration, the capture of a new binding, the binding texts of the
// menus, and the per-frame commands that read the port's samples while the
// menus or a race have the input.
#include "regatta/Salvorin.h"

#include "InputEngine/Source/InputDevice.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/engine/MwEngineTable.h"
#include "game/GameMenu.h"
#include "game/GamePlayer.h"
#include "input/InputBindingsConfig.h"
#include "input/InputEngine.h"
#include "input/InputHistory.h"
#include "input/InputMap.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqInputActions.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace
{
// Capture: inputs of its first 100 ms are ignored, and it gives up after 6 s.
constexpr u32 CaptureSettleMs = 100;
// Both capture limits are measured from m_CaptureStartTime. With a start at 1000 ms, samples
// before 1100 are cleared, and after 7000 the capture ends without a binding.
constexpr u32 CaptureTimeoutMs = 6000;
// An axis is taken from this deflection on.
constexpr f32 CaptureAxisThreshold = 0.75f;
// Mouse motion scale before the sensitivity.
constexpr f32 MouseMotionScale = 0.125f;
// Win32 key code of the shift keys.
constexpr u32 VkShift = 0x10;

// These values index m_MouseFilters, and FilterMouseMotion rejects any value of MouseFilterCount
// or above.
enum : u32
{
    Filter_Horizontal = 0,
    Filter_Vertical = 1,
    Filter_Wheel = 2,
};

// Default keys of the race actions, player 1 and player 2 (null: no key).
struct SDefaultKey
{
    u32 m_Action;
    // The array is indexed by local player. A null name leaves that player without a default key
    // for the action.
    const char* m_Keys[OrqLocalPlayerCount];
};
// BindDefaultInputs walks the rows in this order for each player. Each name goes through
// FindInputByName, so a name the keyboard does not report yields NoIndex and binds nothing.
constexpr SDefaultKey s_DefaultKeys[] = {
    {OrqRaceAction_TrillerLeft, {"LEFT", "S"}},
    {OrqRaceAction_TrillerRight, {"RIGHT", "F"}},
    {OrqRaceAction_TrillerReset, {"DOWN", "D"}},
    {OrqRaceAction_Chat, {"RETURN", "SPACE"}},
    {OrqRaceAction_SailChange1, {"ADD", "A"}},
    {OrqRaceAction_SailChange2, {"NUMPADENTER", "Z"}},
    {OrqRaceAction_SailChange3, {"NUMPAD3", "X"}},
    {OrqRaceAction_SailChange4, {"DECIMAL", "C"}},
    {OrqRaceAction_SailAction1, {"SUBTRACT", "Q"}},
    {OrqRaceAction_CamChange, {"NUMPAD0", "Y"}},
    {OrqRaceAction_CamOrbitRight, {"NUMPAD6", "J"}},
    {OrqRaceAction_CamOrbitLeft, {"NUMPAD4", "G"}},
    {OrqRaceAction_CamUp, {"NUMPAD8", "T"}},
    {OrqRaceAction_CamDown, {"NUMPAD2", "B"}},
    {OrqRaceAction_CamCenter, {"NUMPAD5", "H"}},
    {OrqRaceAction_AutoSail, {"NUMLOCK", "W"}},
    {OrqRaceAction_SailBorder, {"DIVIDE", "E"}},
    {OrqRaceAction_SailChoquer, {"MULTIPLY", "R"}},
    {OrqRaceAction_UnWreckShip, {"RCONTROL", nullptr}},
    // T a second time: player 2's CamIn takes it over, and player 2's CamUp keeps no key.
    {OrqRaceAction_CamIn, {"NUMPAD7", "T"}},
    {OrqRaceAction_CamOut, {"NUMPAD9", "U"}},
    {OrqRaceAction_ChatPanel, {"1", "7"}},
    {OrqRaceAction_IsafPanel, {"2", "8"}},
    {OrqRaceAction_RadarPanel, {"3", "9"}},
    {OrqRaceAction_GitePanel, {"4", "0"}},
    {OrqRaceAction_EfficacitePanel, {"5", "O"}},
    {OrqRaceAction_BoussolePanel, {"6", "L"}},
};

// Pad inputs of one player's actions: {input type, instance, action}.
struct SPadInput
{
    u32 m_Type;
    // m_Type and m_Instance are passed to the device's FindInput. A pad lacking that input gets no
    // binding.
    u32 m_Instance;
    u32 m_Action;
};
// These rows are bound only for the player passed to BindDefaultInputs, on the pad being set up.
constexpr SPadInput s_PadInputs[] = {
    {EInputType_XAxis, 0, OrqRaceAction_Triller},      {EInputType_Button, 6, OrqRaceAction_SailChange1},
    {EInputType_Button, 5, OrqRaceAction_SailChange2}, {EInputType_Button, 4, OrqRaceAction_SailChange3},
    {EInputType_Button, 7, OrqRaceAction_SailChange4}, {EInputType_Button, 0, OrqRaceAction_CamIn},
    {EInputType_Button, 1, OrqRaceAction_CamOut},      {EInputType_Button, 2, OrqRaceAction_CamChange},
    {EInputType_Button, 3, OrqRaceAction_CamCenter},   {EInputType_Pov, 0, OrqRaceAction_Camera},
};

// Keyboard inputs of the menu actions in the "Menu" map.
struct SMenuKey
{
    u32 m_Action;
    const char* m_Key;
};
// Bound only on keyboard instance 0 when the "Menu" map is built.
constexpr SMenuKey s_MenuKeys[] = {
    {OrqMenuAction_Exit, "ESCAPE"}, {OrqMenuAction_Left, "LEFT"},        {OrqMenuAction_Right, "RIGHT"},
    {OrqMenuAction_Up, "UP"},       {OrqMenuAction_Down, "DOWN"},        {OrqMenuAction_Enter, "RETURN"},
    {OrqMenuAction_Tab, "TAB"},     {OrqMenuAction_ScreenShot, "GRAVE"},
};

// The input of a device whose reported name is `name`; NoIndex when none is.
u32 FindInputByName(const CInputDevice& device, const char* name)
{
    // A linear scan with an exact, case-sensitive comparison; the first input with the name wins.
    const u32 count = device.GetInputCount();
    for (u32 i = 0; i < count; ++i)
    {
        // Only the name is used; type, instance and kind are discarded.
        u32 type = 0, instance = 0, kind = 0;
        CFastString inputName;
        device.GetInputInfo(i, type, instance, kind, inputName);
        if (std::strcmp(inputName.GetText(), name) == 0)
            return i;
    }
    return CInputPort::NoIndex;
}

u32 FindInputIndex(const CInputDevice& device, u32 type, u32 instance)
{
    // A negative or out-of-range result becomes NoIndex, so callers only have to test that one
    // value.
    const s32 input = device.FindInput(type, instance);
    return input >= 0 && static_cast<u32>(input) < device.GetInputCount() ? static_cast<u32>(input)
                                                                          : CInputPort::NoIndex;
}

// The frame timer's elapsed ms; 0 without a scheduler.
u32 FrameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The timer exposes its time through a pointer, which is dereferenced here.
    return core != nullptr ? *core->GetTimer().GetTime() : 0;
}

void LogText(const CFastString& text)
{
    // LogLine is a shared buffer. It is cleared first so the flush writes only this text followed
    // by CRLF.
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}

bool IsShiftDown(const CSystemKeyboard* keyboard)
{
    if (keyboard == nullptr)
        return false;
    // Translates the Win32 shift code into the system's key code. A negative code means the
    // keyboard has no such key, which counts as not pressed.
    const s32 code = GetSystemKeyCodeOfVk(VkShift);
    return code >= 0 && keyboard->IsDown(static_cast<u32>(code)) != 0;
}

void InstallCommand(CMwCmdFastCall* command)
{
    // Checking the installed state makes repeated installs and uninstalls do nothing after the
    // first.
    if (command != nullptr && !command->IsInstalled())
        command->Install();
}

void UninstallInputCommand(CMwCmdFastCall* command)
{
    if (command != nullptr && command->IsInstalled())
        command->Uninstall();
}

bool IsInstalled(const CMwCmdFastCall* command)
{
    return command != nullptr && command->IsInstalled();
}

// The samples of the frame, newest first.
struct SFrameSamples
{
    // Filled in the range's order. Once Capacity samples are stored, any later samples of the
    // range are dropped.
    const CInputSample* m_Samples[CInputHistory::Capacity];
    u32 m_Count = 0;

    // operator[] reverses the stored order. After A, B and C are read in that order, [0] is C and
    // [2] is A.
    explicit SFrameSamples(CInputSampleRange range)
    {
        while (const CInputSample* sample = range.Next())
            if (m_Count < CInputHistory::Capacity)
                m_Samples[m_Count++] = sample;
    }
    // Index 0 is the newest.
    const CInputSample* operator[](u32 i) const { return m_Samples[m_Count - 1 - i]; }
};
} // namespace

// ---------------------------------------------------------------------------
// Actions and the bindings configuration.

void CSalvorin::CreateMenuActions()
{
    // A second call keeps the existing arrays, so entries already registered in the bindings stay
    // valid.
    if (m_MenuActions != nullptr)
        return;
    m_MenuActions = new CNamedEntry[OrqMenuAction_Count];
    for (u32 i = 0; i < OrqMenuAction_Count; ++i)
        m_MenuActions[i] = CNamedEntry(OrqMenuActionKind(i), OrqMenuActionNames[i], OrqMenuActionPlayer, i);
    for (u32 p = 0; p < OrqLocalPlayerCount; ++p)
        m_RaceActions[p] = COrqControlPlayer::GetRaceActions(p);
}

CNamedEntry* CSalvorin::GetMenuAction(u32 action) const
{
    // Returns null before CreateMenuActions has run or for an out-of-range action.
    return m_MenuActions != nullptr && action < OrqMenuAction_Count ? &m_MenuActions[action] : nullptr;
}

CNamedEntry* CSalvorin::GetRaceAction(u32 player, u32 action) const
{
    // Returns a pointer into the player's own array, or null when the player, the array or the
    // action index is out of range.
    return player < OrqLocalPlayerCount && m_RaceActions[player] != nullptr && action < OrqRaceAction_Count
               ? &m_RaceActions[player][action]
               : nullptr;
}

// Resets the configuration under OrqBindingsName, then registers the Tab and ScreenShot menu
// actions, then every race action of player 0 followed by every race action of player 1. If the
// actions have not been created yet, the configuration is left reset and empty.
void CSalvorin::SetupBindingsConfig(CInputBindingsConfig* bindings)
{
    if (bindings == nullptr)
        return;
    bindings->Reset(OrqBindingsName);
    if (m_MenuActions == nullptr)
        return;
    bindings->AddAction(GetMenuAction(OrqMenuAction_Tab));
    bindings->AddAction(GetMenuAction(OrqMenuAction_ScreenShot));
    for (u32 p = 0; p < OrqLocalPlayerCount; ++p)
        for (u32 k = 0; k < OrqRaceAction_Count; ++k)
            if (CNamedEntry* action = GetRaceAction(p, k))
                bindings->AddAction(action);
}

// A keyboard receives the default keys of every local player at once, so `player` is ignored for
// it. A pad receives s_PadInputs only for `player`. Other device kinds get nothing.
void CSalvorin::BindDefaultInputs(CInputDevice* device, u32 player)
{
    COrqConfig* config = GetConfig();
    CInputBindingsConfig* bindings = config != nullptr ? config->GetBindings() : nullptr;
    if (device == nullptr || bindings == nullptr)
        return;
    const MwId id = device->GetId();
    auto bind = [&](CNamedEntry* action, u32 input)
    {
        // A missing action or an input the device lacks is skipped rather than bound.
        if (action != nullptr && input != CInputPort::NoIndex)
            bindings->Bind(bindings->FindActionIndex(action), id, input);
    };
    switch (device->GetKind())
    {
    case EInputDeviceKind_Keyboard:
        bind(GetMenuAction(OrqMenuAction_Tab), FindInputByName(*device, "TAB"));
        bind(GetMenuAction(OrqMenuAction_ScreenShot), FindInputByName(*device, "GRAVE"));
        for (u32 p = 0; p < OrqLocalPlayerCount; ++p)
            for (const SDefaultKey& key : s_DefaultKeys)
                if (key.m_Keys[p] != nullptr)
                    bind(GetRaceAction(p, key.m_Action), FindInputByName(*device, key.m_Keys[p]));
        break;
    case EInputDeviceKind_Pad:
        for (const SPadInput& input : s_PadInputs)
            bind(GetRaceAction(player, input.m_Action),
                 FindInputIndex(*device, input.m_Type, input.m_Instance));
        break;
    default:
        break;
    }
}

void CSalvorin::FormatBindingText(CFastString& text, u32 player, u32 action) const
{
    text = CFastString();
    CNamedEntry* entry = GetRaceAction(player, action);
    COrqConfig* config = GetConfig();
    CInputBindingsConfig* bindings = config != nullptr ? config->GetBindings() : nullptr;
    if (entry == nullptr || bindings == nullptr)
        return;
    const s32 index = bindings->FindActionIndex(entry);
    if (index < 0)
        return;
    // The text is compared with m_ConfiguringActionIndex, which CaptureBinding sets back to -1
    // when a capture ends.
    if (index == m_ConfiguringActionIndex)
    {
        text = "???";
        return;
    }
    CInputPort* port = GetInputPort();
    if (port == nullptr)
        return;
    CFastBuffer<SInputBinding*> list;
    bindings->GetBindings(index, list);
    std::string joined;
    for (const SInputBinding* binding : list)
    {
        u32 deviceIndex = 0;
        CInputDevice* device = nullptr;
        // Bindings whose device is not connected, or whose input index exceeds the device's input
        // count, contribute nothing.
        if (!port->FindDeviceById(binding->m_DeviceId, deviceIndex, device) ||
            binding->m_Input >= device->GetInputCount())
            continue;
        u32 type = 0, instance = 0, kind = 0;
        CFastString name;
        device->GetInputInfo(binding->m_Input, type, instance, kind, name);
        std::string part = name.GetText();
        for (std::size_t i = 1; i < part.size(); ++i)
            part[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(part[i])));
        if (!joined.empty())
            joined += '|';
        joined += part;
    }
    text = joined.c_str();
}

// ---------------------------------------------------------------------------
// Input maps and commands.

void CSalvorin::BuildMenuInputMap()
{
    // Builds the "Menu" map from fixed bindings rather than from the bindings configuration. It
    // needs the menu actions, so CreateMenuActions has to run first.
    CInputPort* port = GetInputPort();
    if (port == nullptr || m_MenuActions == nullptr)
        return;
    // AddInputMap opens the map, and every BindInput until EndInputMap goes into it.
    m_MenuInputMap = port->AddInputMap(0, "Menu");
    u32 index = 0;
    CInputDevice* device = nullptr;
    // Only the first keyboard and the first mouse, both instance 0, are bound.
    if (port->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, index, device))
        for (const SMenuKey& key : s_MenuKeys)
            port->BindInput(GetMenuAction(key.m_Action), index, FindInputByName(*device, key.m_Key));
    if (port->FindDeviceByKind(EInputDeviceKind_Mouse, 0, index, device))
        BindMouseMenuActions(index, *device);
    port->EndInputMap();
}

// The mouse's three buttons and two axes onto the menu's mouse actions, in
// the map being built.
void CSalvorin::BindMouseMenuActions(u32 index, const CInputDevice& device)
{
    // Used by both map builders, so it must run between AddInputMap and EndInputMap. It
    // dereferences the port without a check, leaving that check to its callers.
    CInputPort* port = GetInputPort();
    port->BindInput(GetMenuAction(OrqMenuAction_MouseLeft), index,
                    FindInputIndex(device, EInputType_Button, 0));
    port->BindInput(GetMenuAction(OrqMenuAction_MouseRight), index,
                    FindInputIndex(device, EInputType_Button, 1));
    port->BindInput(GetMenuAction(OrqMenuAction_MouseMiddle), index,
                    FindInputIndex(device, EInputType_Button, 2));
    port->BindInput(GetMenuAction(OrqMenuAction_MouseX), index, FindInputIndex(device, EInputType_XAxis, 0));
    port->BindInput(GetMenuAction(OrqMenuAction_MouseY), index, FindInputIndex(device, EInputType_YAxis, 0));
}

void CSalvorin::BuildRaceInputMap()
{
    // Builds the "Game" map. The configured bindings come first, then Escape, the mouse buttons
    // and axes, and the wheel, all as menu actions that UpdateRaceInput handles itself.
    CInputPort* port = GetInputPort();
    if (port == nullptr || m_MenuActions == nullptr)
        return;
    m_RaceInputMap = port->AddInputMap(0, "Game");
    COrqConfig* config = GetConfig();
    if (CInputBindingsConfig* bindings = config != nullptr ? config->GetBindings() : nullptr)
    {
        // The configured bindings of the devices present; a binding read from
        // a file may name an input its device does not have.
        for (u32 i = 0; i < bindings->GetBindingCount(); ++i)
        {
            const SInputBinding& binding = bindings->GetBinding(i);
            CNamedEntry* action =
                binding.m_Action >= 0 ? bindings->GetAction(static_cast<u32>(binding.m_Action)) : nullptr;
            u32 deviceIndex = 0;
            CInputDevice* device = nullptr;
            if (action != nullptr && port->FindDeviceById(binding.m_DeviceId, deviceIndex, device) &&
                binding.m_Input < device->GetInputCount())
                port->BindInput(action, deviceIndex, binding.m_Input);
        }
    }
    u32 index = 0;
    CInputDevice* device = nullptr;
    if (port->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, index, device))
        port->BindInput(GetMenuAction(OrqMenuAction_Exit), index, FindInputByName(*device, "ESCAPE"));
    if (port->FindDeviceByKind(EInputDeviceKind_Mouse, 0, index, device))
    {
        BindMouseMenuActions(index, *device);
        port->BindInput(GetMenuAction(OrqMenuAction_MouseWheel), index,
                        FindInputIndex(*device, EInputType_ZAxis, 0));
    }
    port->EndInputMap();
}

// Makes `map` current (built on first use) and installs its per-frame command,
// unless it is already running.
void CSalvorin::ActivateInputMap(CInputMap*& map, void (CSalvorin::*build)(), CMwCmdFastCall* command)
{
    CInputPort* port = GetInputPort();
    if (port == nullptr)
        return;
    if (map == nullptr)
        (this->*build)();
    // If the command is already running, the map is not set again and the history is not
    // restarted, so samples already collected are kept.
    if (IsInstalled(command))
        return;
    // The history is restarted in frame-count mode before the map is switched and the command
    // installed. CaptureBinding leaves it in capture mode until it finishes.
    port->RestartHistory(EInputHistoryMode_FrameCount);
    port->SetInputMap(map);
    InstallCommand(command);
}

void CSalvorin::ActivateMenuInput()
{
    ActivateInputMap(m_MenuInputMap, &CSalvorin::BuildMenuInputMap, m_MenuInputCommand.Get());
}

void CSalvorin::ActivateRaceInput()
{
    ActivateInputMap(m_RaceInputMap, &CSalvorin::BuildRaceInputMap, m_RaceInputCommand.Get());
}

void CSalvorin::StopMenuInput()
{
    // Only the command stops. The map stays built and is reused by the next ActivateMenuInput.
    UninstallInputCommand(m_MenuInputCommand.Get());
}

void CSalvorin::StopRaceInput()
{
    UninstallInputCommand(m_RaceInputCommand.Get());
}

void CSalvorin::RemoveMenuInputMap()
{
    if (CInputPort* port = GetInputPort(); port != nullptr && m_MenuInputMap != nullptr)
        port->RemoveInputMap(m_MenuInputMap);
    // Cleared even without a port, so the next activation rebuilds the map.
    m_MenuInputMap = nullptr;
}

void CSalvorin::RemoveRaceInputMap()
{
    if (CInputPort* port = GetInputPort(); port != nullptr && m_RaceInputMap != nullptr)
        port->RemoveInputMap(m_RaceInputMap);
    m_RaceInputMap = nullptr;
}

void CSalvorin::ReleaseInputs()
{
    // The port goes with the input engine: once the engines are shut down
    // (a game object may outlive them) it has deleted its maps itself.
    const CInputEngine* engine = MwGetGlobalEngine<CInputEngine>();
    // The port is used only while the global input engine still exists and still owns this
    // object's port.
    CInputPort* port = engine != nullptr && engine->GetPort() == GetInputPort() ? GetInputPort() : nullptr;
    if (port == nullptr)
    {
        // Dropping the pointers makes the two removals below skip RemoveInputMap on maps the port
        // has already deleted.
        m_MenuInputMap = nullptr;
        m_RaceInputMap = nullptr;
    }
    RemoveMenuInputMap();
    RemoveRaceInputMap();
    // The bindings must not keep pointing to the records freed here.
    if (COrqConfig* config = GetConfig(); config != nullptr && config->GetBindings() != nullptr)
        config->GetBindings()->Reset(OrqBindingsName);
    delete[] m_MenuActions;
    m_MenuActions = nullptr;
    for (CNamedEntry*& actions : m_RaceActions)
    {
        delete[] actions;
        actions = nullptr;
    }
    // After this object's maps are removed, any other maps left on the port are cleared too.
    if (port != nullptr)
        port->RemoveAllInputMaps();
}

// ---------------------------------------------------------------------------
// Binding capture.

void CSalvorin::ConfigurePlayerAction(u32 player, u32 index)
{
    // Only accepted while the menu input command is running, which is never the case during a
    // capture. It translates a (player, race action) pair into its index in the bindings
    // configuration.
    COrqConfig* config = GetConfig();
    if (!IsInstalled(m_MenuInputCommand.Get()) || config == nullptr || config->GetBindings() == nullptr)
        return;
    CNamedEntry* action = GetRaceAction(player, index);
    if (action == nullptr)
        return;
    const s32 found = config->GetBindings()->FindActionIndex(action);
    if (found >= 0)
        StartConfigureAction(static_cast<u32>(found));
}

// Switches from menu input to capture. The history is restarted in capture mode, the action index
// and the start time are recorded, the capture command is installed, and the menu command is
// removed. CaptureBinding reverses each of these steps when it finishes.
void CSalvorin::StartConfigureAction(u32 index)
{
    COrqConfig* config = GetConfig();
    CInputBindingsConfig* bindings = config != nullptr ? config->GetBindings() : nullptr;
    CInputPort* port = GetInputPort();
    if (!IsInstalled(m_MenuInputCommand.Get()) || bindings == nullptr || port == nullptr)
        return;
    const CNamedEntry* action = bindings->GetAction(index);
    if (action == nullptr)
        return;
    CFastString text;
    text.Format("Configuring %s/%d...", action->m_Name.GetText(), static_cast<s32>(action->m_Key2));
    LogText(text);
    port->RestartHistory(EInputHistoryMode_Capture);
    m_ConfiguringActionIndex = static_cast<s32>(index);
    // With no scheduler the start time is 0, and the settle and timeout limits count from 0.
    m_CaptureStartTime = FrameTime();
    InstallCommand(m_BindingCaptureCommand.Get());
    UninstallInputCommand(m_MenuInputCommand.Get());
}

// Removes every binding, then rebinds the defaults through BindMissingDefaults and saves the
// configuration.
void CSalvorin::ResetKeyBindings()
{
    COrqConfig* config = GetConfig();
    CInputBindingsConfig* bindings = config != nullptr ? config->GetBindings() : nullptr;
    if (bindings == nullptr)
        return;
    // Each pass removes at least the first binding (it matches itself).
    while (bindings->GetBindingCount() != 0)
    {
        // Copied by value before Unbind changes the binding list.
        const SInputBinding first = bindings->GetBinding(0);
        bindings->Unbind(first.m_Action, first.m_DeviceId);
    }
    BindMissingDefaults();
    SaveConfig();
}

// The per-frame command of a capture. It waits out the settle time, gives up after the timeout,
// and binds the first button press or strong axis deflection from a non-mouse device whose kind
// matches the action's. Escape cancels without binding.
void CSalvorin::CaptureBinding()
{
    CInputPort* port = GetInputPort();
    COrqConfig* config = GetConfig();
    CInputBindingsConfig* bindings = config != nullptr ? config->GetBindings() : nullptr;
    const CNamedEntry* action = bindings != nullptr && m_ConfiguringActionIndex >= 0
                                    ? bindings->GetAction(static_cast<u32>(m_ConfiguringActionIndex))
                                    : nullptr;
    auto finish = [this, port]()
    {
        m_ConfiguringActionIndex = -1;
        UninstallInputCommand(m_BindingCaptureCommand.Get());
        InstallCommand(m_MenuInputCommand.Get());
        if (port != nullptr)
            port->RestartHistory(EInputHistoryMode_FrameCount);
    };
    if (port == nullptr || action == nullptr)
    {
        finish();
        return;
    }
    const u32 t = FrameTime();
    // With a start at 5000, a frame at 5050 clears the history and waits, while a frame at 5100
    // goes on. 11000 is still read and 11001 times out.
    if (t < m_CaptureStartTime + CaptureSettleMs)
    {
        port->ClearHistory();
        return;
    }
    if (t > m_CaptureStartTime + CaptureTimeoutMs)
    {
        LogText(CFastString("Input not assigned. Timeout."));
        finish();
        return;
    }
    const SFrameSamples samples(port->GetNextSampleRange());
    for (u32 i = 0; i < samples.m_Count; ++i)
    {
        const CInputSample* sample = samples[i];
        if (sample->m_Action == nullptr || sample->m_Action->m_Kind != EInputKind_Internal)
            continue;
        // A capture sample's entry is read as follows: m_Key2 holds the device index and m_Id the
        // input index.
        const u32 deviceIndex = sample->m_Action->m_Key2;
        const u32 input = sample->m_Action->m_Id;
        if (deviceIndex >= port->GetDeviceCount())
            continue;
        CInputDevice* device = port->GetDevice(deviceIndex);
        if (input >= device->GetInputCount())
            continue;
        u32 type = 0, instance = 0, kind = EInputKind_Internal;
        CFastString name;
        device->GetInputInfo(input, type, instance, kind, name);
        // An input of the wrong kind, or any mouse input, clears the history and ends this frame's
        // reading while the capture continues.
        if (kind != action->m_Kind || device->GetKind() == EInputDeviceKind_Mouse)
        {
            port->ClearHistory();
            return;
        }
        // Button inputs count on any nonzero value. Axis inputs count only from a deflection of
        // 0.75 either way, so -0.8 is taken and 0.6 is ignored.
        const bool taken = kind == EInputKind_Button ? sample->m_Value != 0
                                                     : std::fabs(sample->GetReal()) >= CaptureAxisThreshold;
        if (!taken)
            continue;
        // Escape on the keyboard cancels the capture without touching the bindings, but the
        // capture still ends through finish.
        if (device->GetKind() == EInputDeviceKind_Keyboard && std::strcmp(name.GetText(), "ESCAPE") == 0)
        {
            LogText(CFastString("Cancelled..."));
        }
        else
        {
            // The action's earlier binding on this device is removed before the new input is
            // added.
            bindings->Unbind(m_ConfiguringActionIndex, device->GetId());
            bindings->Bind(m_ConfiguringActionIndex, device->GetId(), input);
            CFastString text;
            text.Format("Binding %s to %s", name.GetText(), action->m_Name.GetText());
            LogText(text);
            // Kept at once: the key stays even when the game does not end
            // normally.
            SaveConfig();
        }
        finish();
        return;
    }
    // The port keeps one captured input after a clear: samples not taken
    // would otherwise hold the place of the next input until the timeout.
    if (samples.m_Count != 0)
        port->ClearHistory();
}

// ---------------------------------------------------------------------------
// Per-frame input.

f32 CSalvorin::FilterMouseMotion(u32 filter, f32 value)
{
    // An out-of-range filter index gives 0.
    if (filter >= MouseFilterCount)
        return 0.0f;
    const f32 sign = value > 0.0f ? 1.0f : -1.0f;
    // The magnitude is divided and raised to a power, and the sign is restored. With value -4, a
    // divisor of 2 and a power of 1.5, m is about -2.83. With a sensitivity of 1, the horizontal
    // scale gives -0.354 before filtering, while the vertical scale flips the sign.
    const f32 m = sign * std::pow(std::fabs(value) / m_MouseFilterDiv, m_MouseFilterPow);
    const f32 scale = filter == Filter_Horizontal ? MouseMotionScale : -MouseMotionScale;
    return m_MouseFilters[filter].Push(m * m_MouseSensitivity * scale);
}

bool CSalvorin::IsInGameMenuShown() const
{
    // True only while the in-game menu flag is set and that menu is the one shown.
    return m_InGameMenu && GetShownMenu() == GetInGameMenu();
}

namespace
{
bool IsOwnMenuAction(const CNamedEntry* action, const CNamedEntry* menuActions)
{
    // An address test: true only for entries inside the m_MenuActions array, so race actions,
    // which live in other arrays, always fail.
    return menuActions != nullptr && action >= menuActions && action < menuActions + OrqMenuAction_Count;
}

GmVec2 MouseCursorPlace(const CSystemMouse& mouse)
{
    // Maps mouse coordinates from 0..1 to -1..1 and flips x. The pair (0.25, 0.75) becomes (0.5,
    // 0.5), and (0, 0) becomes (1, -1).
    return GmVec2{1.0f - 2.0f * mouse.m_CoordX, 2.0f * mouse.m_CoordY - 1.0f};
}

void PlaceCursorAtMouse(CSalvorin& game)
{
    // Without a mouse node the cursor stays where MoveCursor left it.
    if (const CSystemMouse* mouse = game.GetMouse())
        game.SetCursorPosition(MouseCursorPlace(*mouse));
}

// A sample of the pointer's motion (the axes also give still values).
bool IsPointerMotion(const CInputSample& sample, const CNamedEntry* menuActions)
{
    const CNamedEntry* action = sample.m_Action;
    // Zero values are excluded because the axes also report still values.
    return IsOwnMenuAction(action, menuActions) &&
           (action->m_Id == OrqMenuAction_MouseX || action->m_Id == OrqMenuAction_MouseY) &&
           sample.GetReal() != 0.0f;
}

// The left button's changes of the frame, in the order they were made
// (oldest first, so that a click made within one frame ends released), each
// over what lay under the pointer where it was made: where the last frame
// was drawn, or where the pointer stands now when it moved before the
// change (a motion sample came earlier in the frame, or, without motion
// samples, the mouse node's place is not the cursor's).
void GiveFrameLeftButtonChanges(CSalvorin& game, const SFrameSamples& samples, const CNamedEntry* menuActions)
{
    bool motion = false;
    for (u32 i = 0; i < samples.m_Count && !motion; ++i)
        motion = IsPointerMotion(*samples[i], menuActions);
    bool movedBefore = false;
    // The node comparison is made only when the frame has no motion sample. With motion,
    // movedBefore starts false and the walk below sets it.
    if (!motion)
        if (const CSystemMouse* mouse = game.GetMouse())
        {
            const GmVec2 place = MouseCursorPlace(*mouse);
            const GmVec2& cursor = game.GetCursorPosition();
            movedBefore = place.x != cursor.x || place.y != cursor.y;
        }
    // Walks from the oldest sample to the newest. With motion, press, release, both changes see
    // movement. With press, motion, release, only the release does.
    for (u32 i = samples.m_Count; i-- != 0;)
    {
        const CInputSample* sample = samples[i];
        if (IsPointerMotion(*sample, menuActions))
            movedBefore = true;
        else if (IsOwnMenuAction(sample->m_Action, menuActions) &&
                 sample->m_Action->m_Id == OrqMenuAction_MouseLeft)
            game.OnMouseLeftChange(sample->m_Value != 0, movedBefore);
    }
}

// The race actions that sail the boat (helm, sails, sheets, righting), as
// opposed to those of the camera, the panels and the chat.
bool RaceActionSailsTheBoat(u32 action)
{
    // UpdateRaceInput drops these actions while a replay plays.
    switch (action)
    {
    case OrqRaceAction_TrillerLeft:
    case OrqRaceAction_TrillerRight:
    case OrqRaceAction_TrillerReset:
    case OrqRaceAction_SailChange1:
    case OrqRaceAction_SailChange2:
    case OrqRaceAction_SailChange3:
    case OrqRaceAction_SailChange4:
    case OrqRaceAction_SailAction1:
    case OrqRaceAction_AutoSail:
    case OrqRaceAction_SailBorder:
    case OrqRaceAction_SailChoquer:
    case OrqRaceAction_UnWreckShip:
    case OrqRaceAction_Triller:
        return true;
    default:
        return false;
    }
}

// The human controls of the game's players, in player order.
template <typename F>
void ForEachHumanControl(CSalvorin& game, F&& f)
{
    // The callback returns false to stop the walk and true to move on to the next control.
    for (u32 i = 0; i < game.GetPlayerCount(); ++i)
    {
        CGamePlayer* player = game.GetPlayer(i);
        CGameControlPlayer* control = player != nullptr ? player->GetControl() : nullptr;
        if (control != nullptr && control->IsKindOf(COrqControlPlayer::ClassId))
            if (!f(static_cast<COrqControlPlayer*>(control)))
                return;
    }
}
} // namespace

void CSalvorin::UpdateMenuInput()
{
    // Menu input is read in every game mode except 1. Mode 1 belongs to UpdateRaceInput.
    CInputPort* port = GetInputPort();
    if (m_GameMode == 1 || port == nullptr)
        return;
    u32& state = *GetMouseState();
    // Navigation bits last one frame. They are cleared here before this frame's samples set them,
    // and other bits of the state are kept.
    state &= ~static_cast<u32>(Nav_All);
    const bool inGameMenu = IsInGameMenuShown();
    const SFrameSamples samples(port->GetNextSampleRange());
    GiveFrameLeftButtonChanges(*this, samples, m_MenuActions);
    for (u32 i = 0; i < samples.m_Count; ++i)
    {
        const CInputSample* sample = samples[i];
        if (!IsOwnMenuAction(sample->m_Action, m_MenuActions))
            continue;
        const bool pressed = sample->m_Value != 0;
        switch (sample->m_Action->m_Id)
        {
        case OrqMenuAction_Exit:
            // Escape while a line is typed in the lobby's chat leaves the
            // line, not the lobby.
            if (pressed && LeaveMenuChatLine())
                break;
            // Between the menus' release and the race input no menu is shown:
            // there is nothing to go back from.
            if (pressed && GetShownMenu() != nullptr && !GetShownMenu()->Back() && !inGameMenu)
            {
                // Exit is reached only when the shown menu has nothing to go back to and it is not
                // the in-game menu. The return skips the rest of the frame's samples.
                Exit();
                return;
            }
            break;
        case OrqMenuAction_MouseRight:
            // The handler runs when the sample's value is 0, which is on release. The middle
            // button below works the same way.
            if (!pressed)
                OnMouseRightDown();
            break;
        case OrqMenuAction_MouseMiddle:
            if (!pressed)
                OnMouseMiddleDown();
            break;
        case OrqMenuAction_MouseX:
            // Relative motion moves the cursor only when there is no mouse node. Otherwise
            // PlaceCursorAtMouse sets the cursor from the node at the end of the frame. The
            // horizontal value is negated here.
            if (GetMouse() == nullptr)
                MoveCursor(GmVec2{-FilterMouseMotion(Filter_Horizontal, sample->GetReal()), 0.0f});
            break;
        case OrqMenuAction_MouseY:
            if (GetMouse() == nullptr)
                MoveCursor(GmVec2{0.0f, FilterMouseMotion(Filter_Vertical, sample->GetReal())});
            break;
        case OrqMenuAction_Left:
            if (pressed)
                state |= Nav_Left | (inGameMenu ? Nav_Up : 0u);
            break;
        case OrqMenuAction_Right:
            if (pressed)
                state |= Nav_Right | (inGameMenu ? Nav_Down : 0u);
            break;
        case OrqMenuAction_Up:
            if (pressed)
                state |= Nav_Up;
            break;
        case OrqMenuAction_Down:
            if (pressed)
                state |= Nav_Down;
            break;
        case OrqMenuAction_Enter:
            // Enter, like Tab and ScreenShot below, acts on release.
            if (!pressed)
                state |= Nav_Enter;
            break;
        case OrqMenuAction_Tab:
            if (!pressed)
                state |= IsShiftDown(GetKeyboard()) ? Nav_Up : Nav_Down;
            break;
        case OrqMenuAction_ScreenShot:
            if (!pressed)
                TakeScreenshot();
            break;
        default:
            break;
        }
    }
    // Runs last, so an absolute mouse position overrides any relative moves made in this frame.
    PlaceCursorAtMouse(*this);
}

void CSalvorin::UpdateRaceInput()
{
    CInputPort* port = GetInputPort();
    // Race input is read only in game mode 1, the complement of UpdateMenuInput.
    if (port == nullptr || m_GameMode != 1)
        return;
    // A camera action of the first human control, from the mouse.
    auto toFirstControl = [this](u32 action, f32 value)
    {
        // The callback returns false, so only the first human control gets the action. It uses
        // that control's input slot, or player 0's entry when the slot is negative, and scales the
        // value by m_MouseLookAtSensitivity.
        ForEachHumanControl(*this,
                            [&](COrqControlPlayer* control)
                            {
                                const s32 slot = control->GetInputSlot();
                                const CNamedEntry* entry =
                                    GetRaceAction(slot >= 0 ? static_cast<u32>(slot) : 0, action);
                                if (entry != nullptr)
                                    control->OnInputAction(entry, 0, value * m_MouseLookAtSensitivity);
                                return false;
                            });
    };
    const SFrameSamples samples(port->GetNextSampleRange());
    GiveFrameLeftButtonChanges(*this, samples, m_MenuActions);
    for (u32 i = 0; i < samples.m_Count; ++i)
    {
        const CInputSample* sample = samples[i];
        const CNamedEntry* action = sample->m_Action;
        if (action == nullptr)
            continue;
        const bool pressed = sample->m_Value != 0;
        if (IsOwnMenuAction(action, m_MenuActions))
        {
            switch (action->m_Id)
            {
            // A press returns at once, so the frame's remaining samples are not read. A release is
            // ignored.
            case OrqMenuAction_Exit:
                if (!pressed)
                    break;
                // A challenge's match too: leaving it goes back to the
                // challenge room's standings, whose "Next match" sails on.
                if (GetInGameMenu() != nullptr)
                    ShowInGameMenu();
                else
                    LeaveRace();
                return;
            case OrqMenuAction_Tab:
                if (!pressed)
                    break;
                SwapBoatInfo();
                return;
            case OrqMenuAction_ScreenShot:
                if (!pressed)
                    break;
                TakeScreenshot();
                return;
            case OrqMenuAction_MouseRight:
                // Tracks the press and release. While the button is held, mouse motion turns the
                // camera instead of moving the cursor.
                m_RightButtonHeld = pressed ? 1 : 0;
                if (pressed)
                    OnMouseRightDown();
                break;
            case OrqMenuAction_MouseMiddle:
                if (pressed)
                    OnMouseMiddleDown();
                break;
            case OrqMenuAction_MouseX:
            {
                const f32 f = FilterMouseMotion(Filter_Horizontal, sample->GetReal());
                if (m_RightButtonHeld == 0 && GetMouse() == nullptr)
                    MoveCursor(GmVec2{-f, 0.0f});
                if (m_RightButtonHeld != 0)
                    toFirstControl(OrqRaceAction_CameraLeftRight, f);
                break;
            }
            case OrqMenuAction_MouseY:
            {
                const f32 f = FilterMouseMotion(Filter_Vertical, sample->GetReal());
                if (m_RightButtonHeld == 0 && GetMouse() == nullptr)
                    MoveCursor(GmVec2{0.0f, f});
                if (m_RightButtonHeld != 0)
                    toFirstControl(OrqRaceAction_CameraUpDown, f);
                break;
            }
            // The wheel always drives the zoom, whatever the buttons are doing.
            case OrqMenuAction_MouseWheel:
                toFirstControl(OrqRaceAction_CameraZoomInOut,
                               FilterMouseMotion(Filter_Wheel, sample->GetReal()));
                break;
            default:
                break;
            }
            // Menu actions are never passed to the controls.
            continue;
        }
        // A race entry's m_Key2 is compared with a control's input slot below. Entries carrying
        // the menu player marker are not race input.
        if (action->m_Key2 == OrqMenuActionPlayer)
            continue;
        // While a recording is watched the boats are the recording's: the
        // keys that sail them wait (the camera and the panels still answer).
        if (m_ReplayPlaying && RaceActionSailsTheBoat(action->m_Id))
            continue;
        // Axes pass 0 and their real value. Buttons pass their raw value together with 1 or 0 for
        // pressed.
        const bool isAxis = action->m_Kind == EInputKind_Axis;
        ForEachHumanControl(*this,
                            [&](COrqControlPlayer* control)
                            {
                                // Only the control whose input slot equals the action's m_Key2
                                // gets it, and the first match ends the walk.
                                if (control->GetInputSlot() != static_cast<s32>(action->m_Key2))
                                    return true;
                                control->OnInputAction(action, isAxis ? 0 : sample->m_Value,
                                                       isAxis ? sample->GetReal() : (pressed ? 1.0f : 0.0f));
                                return false;
                            });
    }
    // As in the menu loop, the absolute mouse position is applied after all relative moves of the
    // frame.
    PlaceCursorAtMouse(*this);
}
