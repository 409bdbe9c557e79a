// Test helper: the game of the built data on a window of its own (so that
// it has an input port), its viewport drawing on the recording backend (the
// cursor's picking runs as on screen), a scripted input device and the mouse
// node that places the cursor; the game let go so that a test can start it
// again; the network engine kept on the loopback interface.
#pragma once

#include "../net/NetLoopbackPin.h"
#include "BuiltRace.h"
#include "regatta/SalvorinTestPort.h"

#include "input/InputEngine.h"
#include "input/InputKeyNames.h"
#include "net/NetSystem.h"
#include "platform/InputDevicesScripted.h"
#include "platform/Sockets.h"
#include "platform/render/RecordingDevice.h"
#include "platform/render/RenderProfile.h"
#include "platform/render/RenderStartup.h"
#include "system/SystemMouse.h"
#include "vision/Dx8StateCache.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

class CBuiltWindowGameFixture : public CBuiltRaceFixture
{
protected:
    CBuiltWindowGameFixture() : m_InputScope(m_Script)
    {
        m_Engines->AddEngine(CInputEngine::EngineId, new CInputEngine);
    }
    // The game, its input port and the viewport's device go before the
    // script the port reads and the recording backend.
    ~CBuiltWindowGameFixture() override
    {
        m_Game = nullptr;
        if (m_Viewport)
            m_Viewport->ReleaseDevice();
        m_Viewport = nullptr;
        Dx8StateCache::SetDevice(nullptr);
        Dx8StateCache::Reset(false, 1.f, Dx8StateCache::StageCount);
        CVisionViewportDx8::s_AnisotropicLevel = 0;
    }

    // The game and its viewport on a 640 x 480 recording device (the window
    // of a game let go is taken again: the vision engine keeps a window's
    // viewport).
    void MakeWindowGame()
    {
        if (!m_Window)
            m_Window = new CSystemWindow;
        m_Game = WithTestServerPort(new CSalvorin);
        m_Game->Init(m_Window.Get(), nullptr);
        m_Game->SetRaceDesc(m_Desc.Get());
        ReloadCatalogues();
        m_Viewport = static_cast<CVisionViewportDx8*>(m_Game->GetViewport());
        ASSERT_NE(m_Viewport.Get(), nullptr);
        m_Render = RenderCreateRecordingSystem(RenderProfilePc2());
        SRenderPresentParameters params{};
        params.m_BackBufferFormat = RenderFormat_X8R8G8B8;
        params.m_Windowed = 1;
        m_Render->CreateDevice(0, RenderDevice_Hal, nullptr, RenderCreate_HardwareVertexProcessing, params,
                               m_Device);
        ASSERT_TRUE(m_Device);
        m_Viewport->m_DeviceInfo.m_Width = 640;
        m_Viewport->m_DeviceInfo.m_Height = 480;
        m_Viewport->SetDeviceForTests(m_Render.Get(), m_Device.Get());
    }

    // The game let go with its viewport's device (after its "Quit", say), so
    // that the test can make it again on the same data folder and window.
    void DropWindowGame()
    {
        m_Game = nullptr;
        if (m_Viewport)
            m_Viewport->ReleaseDevice();
        m_Viewport = nullptr;
        Dx8StateCache::SetDevice(nullptr);
    }

    // The mouse node that places the cursor, the game's input device.
    void AttachMouse()
    {
        m_Mouse = new CSystemMouse;
        m_Game->SetInputDevice(m_Mouse.Get());
    }

    // A key of the scripted keyboard, by its name, down for a frame, then up
    // for a frame.
    void Key(const char* name)
    {
        if (const SInputKey* key = FindInputKey(name))
        {
            m_Script.Key(key->m_Code, true);
            Frame(RaceFrameMs);
            m_Script.Key(key->m_Code, false);
            Frame(RaceFrameMs);
        }
    }

    CPlatformInputScript m_Script;
    CPlatformInputScript::CInstallScope m_InputScope;
    CRenderRef<CRecordingSystem> m_Render;
    CRenderRef<CRenderDevice> m_Device;
    CMwNodRef<CVisionViewportDx8> m_Viewport;
    CMwNodRef<CSystemMouse> m_Mouse;
};

// The network engine's queries on the loopback interface only, for the time
// of a test: its broadcasts go to 127.0.0.1 and it takes no other address as
// its own.
class CNetPagesLoopback
{
public:
    CNetPagesLoopback() { NetTestPinLoopback(); }
    ~CNetPagesLoopback() { NetTestUnpinLoopback(); }
};
