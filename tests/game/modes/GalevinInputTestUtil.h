// The second racing mode's application with its input port over the
// scripted input source: the keyboard (device 1), a pad of another make (2)
// and the known pad (3), both with X and Y axes and buttons 0 to 9.
#pragma once

#include "GalevinAppTestUtil.h"
#include "InputEngine/Source/InputKeyTable.h"
#include "game/modes/GalevinControlPlayer.h"
#include "game/modes/GalevinTestPort.h"
#include "input/InputEngine.h"
#include "input/InputKeyNames.h"
#include "input/InputMap.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "platform/InputDevicesScripted.h"
#include "system/SystemWindow.h"

#include <string>
#include <vector>

// The application with its input port over the scripted source: keyboard
// (device 1), a pad of another make (2: X and Y axes, buttons 0 to 9) and
// the known pad (3: the same objects), and a race with one start place per
// player.
class CGalevinInputFixture : public CGalevinAppFixture
{
protected:
    static constexpr u32 KeyboardDevice = 1;
    static constexpr u32 OtherPadDevice = 2;
    static constexpr u32 KnownPadDevice = 3;
    static constexpr u32 PadOffsetX = 0;
    static constexpr u32 PadOffsetY = 4;
    static constexpr u32 PadOffsetButton0 = 48;

    CGalevinInputFixture() : m_InstallScope(m_Script)
    {
        using T = EPlatformInputObjectType;
        std::vector<SPlatformInputObject> objects = {{T::XAxis, 0, "X Axis"}, {T::YAxis, 0, "Y Axis"}};
        for (u32 b = 0; b < 10; ++b)
            objects.push_back({T::Button, b, "Button " + std::to_string(b + 1)});
        m_OtherPad = m_Script.AddController("0a0b0c0d-0001-0002-0304-050607080910",
                                            "11223344-5566-7788-99aa-bbccddeeff00", "Other Pad", objects);
        m_KnownPad = m_Script.AddController("0a0b0c0d-0001-0002-0304-050607080911", CGalevin::KnownPadId,
                                            "Known Pad", objects);
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
        m_Window = new CSystemWindow;
        m_Game = WithTestGalevinPort(new CGalevin);
        m_Game->Init(m_Window.Get(), nullptr);
    }
    ~CGalevinInputFixture() override
    {
        // The game goes before the window and the script its port reads; the
        // base fixture's own ending gets a bare one.
        m_Game->SetRace(nullptr);
        m_Game->RemoveAllPlayers();
        m_Race = nullptr;
        m_Game = WithTestGalevinPort(new CGalevin);
        m_Game->Init(nullptr, nullptr);
    }

    // A race of the kind started, each player with a bare yacht; the logic
    // step runs from the next frame.
    void Start(u32 kind)
    {
        m_Game->m_GameKind = kind;
        m_Race = NewRace({GalevinAt(0, 0, 0), GalevinAt(10, 0, 0)});
        m_Game->SetRace(m_Race.Get());
        m_Game->StartRace();
        for (u32 i = 0; i < m_Game->GetPlayerCount(); ++i)
            GiveYacht(i);
        Frame(10);
    }
    // The frame timer's time (ms), which the menus count in.
    u32 FrameTimerNow() { return *m_Core->GetTimer().GetTime(); }
    CInputPort* Port() const { return m_Game->GetInputPort(); }
    CGalevinControlPlayer* Control(u32 i) const { return m_Game->GetControl(i); }
    CSceneToySandYacht* Yacht(u32 i) const { return m_Game->GetYacht(i); }

    static u32 KeyCode(const char* name) { return InputKeyCodeOf(name); }
    static u32 KeyIndex(const char* name)
    {
        const SInputKey* key = FindInputKey(name);
        return key != nullptr ? static_cast<u32>(key - GetInputKeyTable()) : CInputPort::NoIndex;
    }
    void Key(const char* name, bool down) { m_Script.Key(KeyCode(name), down); }
    // Both events with one stamp, so that one logic step reads both.
    void KeyAt(const char* name, bool down, u32 timeMs)
    {
        m_Script.Send(CPlatformInputScript::KeyboardSlot, KeyCode(name), down ? 0x80 : 0, timeMs);
    }
    // Frames of 10 ms until the samples sent so far have been stepped.
    void Steps(u32 count = 2)
    {
        for (u32 i = 0; i < count; ++i)
            Frame(10);
    }
    // The action bound to an input of a device in the current map; null for none.
    CNamedEntry* BoundTo(u32 device, u32 input) const
    {
        CInputMap* map = Port()->GetActiveMap();
        return map ? map->Lookup(device, input) : nullptr;
    }
    u32 PadButtonInput(u32 device, u32 button) const
    {
        return static_cast<u32>(Port()->GetDevice(device)->FindInput(EInputType_Button, button));
    }
    u32 PadAxisInput(u32 device, u32 type) const
    {
        return static_cast<u32>(Port()->GetDevice(device)->FindInput(type, 0));
    }

    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InstallScope;
    u32 m_OtherPad = 0;
    u32 m_KnownPad = 0;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CGalevinRace> m_Race;
};
