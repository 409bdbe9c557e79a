// Helpers of the input tests: the name table and registry set up once, the
// log's new lines, and a port over the scripted input source on a manual clock.
#pragma once

#include "InputEngine/Source/InputPortDx8.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/nod/MwNod.h"
#include "input/InputEngine.h"
#include "input/InputMap.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "platform/Clock.h"
#include "platform/InputDevicesScripted.h"
#include "system/SystemWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The log lines written since the mark was made.
class CLogMark
{
public:
    CLogMark() : m_Start(Text().size()) {}
    std::string NewText() const { return Text().substr(m_Start); }

private:
    static std::string Text() { return GetLog().GetCollector().GetText().GetText(); }
    std::size_t m_Start;
};

struct SReadSample
{
    u32 m_Stamp;
    const CNamedEntry* m_Action;
    u32 m_Value;
    f32 Real() const { return CInputSample{m_Stamp, nullptr, m_Value}.GetReal(); }
};

// Reads a range from its oldest sample to its newest.
inline std::vector<SReadSample> ReadRange(CInputSampleRange range)
{
    std::vector<SReadSample> samples;
    while (const CInputSample* sample = range.Next())
        samples.push_back({sample->m_Stamp, sample->m_Action, sample->m_Value});
    return samples;
}

// A scheduler on a manual clock (game time = platform ms), the scripted source
// with one controller (two axes, two buttons, one POV), and the engine's port
// over it for a window node.
class CInputPortFixture : public testing::Test
{
protected:
    static constexpr u32 MouseIndex = 0;
    static constexpr u32 KeyboardIndex = 1;
    static constexpr u32 PadIndex = 2;
    static constexpr const char* PadId = "0a0b0c0d-0001-0002-0304-050607080910";
    static constexpr const char* PadProduct = "11223344-5566-7788-99aa-bbccddeeff00";

    CInputPortFixture() : m_ClockScope(m_Clock), m_InstallScope(m_Script)
    {
        m_PadSlot = m_Script.AddController(PadId, PadProduct, "Test Pad",
                                           {{EPlatformInputObjectType::XAxis, 0, "X Axis"},
                                            {EPlatformInputObjectType::YAxis, 0, "Y Axis"},
                                            {EPlatformInputObjectType::Button, 0, "Button 1"},
                                            {EPlatformInputObjectType::Button, 1, "Button 2"},
                                            {EPlatformInputObjectType::Pov, 0, "Hat 1"}});
        m_Core = CMwCmdBufferCore::CreateInstance();
        m_Window = new CSystemWindow;
        m_Engine = new CInputEngine;
        m_Port = static_cast<CInputPortDx8*>(m_Engine->CreatePort(m_Window.Get()));
    }
    ~CInputPortFixture() override
    {
        m_Engine->ReleasePort();
        delete m_Engine;
        CMwCmdBufferCore::DeleteInstance();
    }

    // A map binding each action to one input, made active; the first update
    // acquires the devices.
    CInputMap* UseMap(std::initializer_list<std::tuple<CNamedEntry*, u32, u32>> bindings)
    {
        CInputMap* map = m_Port->AddInputMap(0, "Test");
        for (const auto& [action, device, input] : bindings)
            m_Port->BindInput(action, device, input);
        m_Port->EndInputMap();
        m_Port->SetInputMap(map);
        return map;
    }
    std::vector<SReadSample> ReadAll() { return ReadRange(m_Port->GetSampleRange(0, 0xFFFFFFFFu)); }

    CPlatformClockManual m_Clock;
    CPlatformClockScope m_ClockScope;
    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InstallScope;
    u32 m_PadSlot = 0;
    CMwCmdBufferCore* m_Core = nullptr;
    CMwNodRef<CSystemWindow> m_Window;
    CInputEngine* m_Engine = nullptr;
    CInputPortDx8* m_Port = nullptr;
};
