// The game object with its input port over the scripted input source: the
// system mouse (device 0), the keyboard (1), a full pad (2: X and Y axes,
// buttons 0 to 7, one hat) and a small pad (3: X axis, buttons 0 and 1), a
// configuration with its in-game bindings, and an exit command that counts
// its runs.
#pragma once

#include "InputEngine/Source/InputDevice.h"
#include "InputEngine/Source/InputKeyTable.h"
#include "InputEngine/Source/InputPortDx8.h"
#include "input/InputBindingsConfig.h"
#include "input/InputEngine.h"
#include "input/InputPort.h"
#include "platform/InputDevicesScripted.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqInputActions.h"
#include "regatta/SalvorinTestPort.h"
#include "system/SystemWindow.h"

#include "input/InputKeyNames.h"
#include "regatta/SalvorinGameFixture.h"

#include <string>
#include <vector>

class SalvorinInputFixture : public SalvorinGameFixture
{
protected:
    static constexpr u32 MouseIndex = 0;
    static constexpr u32 KeyboardIndex = 1;
    static constexpr u32 PadIndex = 2;
    static constexpr u32 SmallPadIndex = 3;
    // Pad data offsets: axes 4 apart from 0, hats from 32, buttons from 48.
    static constexpr u32 PadOffsetX = 0;
    static constexpr u32 PadOffsetButton0 = 48;
    static constexpr u32 PadOffsetHat = 32;
    // Mouse data offsets: X, Y, wheel, then the buttons from 12.
    static constexpr u32 MouseOffsetX = 0;
    static constexpr u32 MouseOffsetY = 4;
    static constexpr u32 MouseOffsetWheel = 8;
    static constexpr u32 MouseOffsetButton0 = 12;

    SalvorinInputFixture() : m_InstallScope(m_Script)
    {
        using T = EPlatformInputObjectType;
        std::vector<SPlatformInputObject> full = {{T::XAxis, 0, "X Axis"}, {T::YAxis, 0, "Y Axis"}};
        for (u32 b = 0; b < 8; ++b)
            full.push_back({T::Button, b, "Button " + std::to_string(b + 1)});
        full.push_back({T::Pov, 0, "Hat 1"});
        m_PadSlot = m_Script.AddController("0a0b0c0d-0001-0002-0304-050607080910",
                                           "11223344-5566-7788-99aa-bbccddeeff00", "Full Pad", full);
        m_SmallPadSlot = m_Script.AddController(
            "0a0b0c0d-0001-0002-0304-050607080911", "11223344-5566-7788-99aa-bbccddeeff01", "Small Pad",
            {{T::XAxis, 0, "X Axis"}, {T::Button, 0, "Button 1"}, {T::Button, 1, "Button 2"}});
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
        m_Window = new CSystemWindow;
        m_Exit = new CTestCmd("exit");
    }
    // The game goes before the window and the script its port reads.
    ~SalvorinInputFixture() override { m_Game = nullptr; }

    // The game object with its input port, a configuration and the bindings
    // set up (no binding yet).
    CSalvorin& InputGame()
    {
        if (!m_Game)
        {
            m_Game = WithTestServerPort(new CSalvorin);
            m_Game->Init(m_Window.Get(), m_Exit.Get());
            m_Game->SetRaceDesc(m_Desc.Get());
            m_Config = new COrqConfig;
            m_Game->SetConfig(m_Config.Get());
            m_Game->SetupBindingsConfig(Bindings());
        }
        return *m_Game;
    }
    CInputBindingsConfig* Bindings() const { return m_Config->GetBindings(); }
    CInputPort* Port() { return InputGame().GetInputPort(); }
    CInputDevice* Device(u32 index) { return Port()->GetDevice(index); }

    std::string Text(u32 player, u32 action)
    {
        CFastString text;
        InputGame().FormatBindingText(text, player, action);
        return text.GetText();
    }

    // The keyboard's scan code of a key name; 0 when there is none.
    static u32 KeyCode(const char* name) { return InputKeyCodeOf(name); }
    static u32 KeyIndex(const char* name)
    {
        const SInputKey* key = FindInputKey(name);
        return key != nullptr ? static_cast<u32>(key - GetInputKeyTable()) : CInputPort::NoIndex;
    }
    void Key(const char* name, bool down) { m_Script.Key(KeyCode(name), down); }
    // A pad axis data word for a deflection: (32767 - data) / 32767.
    void PadAxis(u32 slot, u32 data) { m_Script.Send(slot, PadOffsetX, data); }
    void PadButton(u32 slot, u32 button, bool down)
    {
        m_Script.Send(slot, PadOffsetButton0 + button, down ? 0x80 : 0);
    }
    void MouseButton(u32 button, bool down)
    {
        m_Script.Send(CPlatformInputScript::MouseSlot, MouseOffsetButton0 + button, down ? 0x80 : 0);
    }
    void MouseMove(u32 offset, s32 counts)
    {
        m_Script.Send(CPlatformInputScript::MouseSlot, offset, static_cast<u32>(counts));
    }

    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InstallScope;
    u32 m_PadSlot = 0;
    u32 m_SmallPadSlot = 0;
    CMwNodRef<CSystemWindow> m_Window;
    CMwNodRef<CTestCmd> m_Exit;
    CMwNodRef<COrqConfig> m_Config;
};
