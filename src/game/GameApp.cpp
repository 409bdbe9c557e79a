#include "game/GameApp.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmd.h"
#include "foundation/engine/MwEngineTable.h"
#include "input/InputEngine.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"
#include "vision/VisionEngine.h"
#include "vision/VisionViewportDx8.h"

#include <utility>

MW_REGISTER_CLASS(CGameApp, CGameProcess)

CGameApp::CGameApp() = default;

CGameApp::~CGameApp()
{
    // The engine forgets its port when the last reference goes, so ours is
    // given back through it while it is still in the table.
    if (m_InputPort == nullptr)
        return;
    CInputEngine* input = MwGetGlobalEngine<CInputEngine>();
    if (input != nullptr && input->GetPort() == m_InputPort)
        input->ReleasePort();
}

void CGameApp::Init(CSystemWindow* window, CMwCmd* exitCommand)
{
    m_Window = window;
    m_ExitCommand = exitCommand;
    if (CVisionEngine* vision = MwGetGlobalEngine<CVisionEngine>())
        m_Viewport =
            CMwNodRef<CVisionViewportDx8>::Adopt(vision->GetViewport(window)); // its reference is ours
    if (CAudioEngine* audio = MwGetGlobalEngine<CAudioEngine>())
        m_AudioPort = CMwNodRef<CAudioPort>::Adopt(audio->GetAudioPort(window)); // its reference is ours
    // The input port of the window: CreatePort adds the reference we keep.
    if (CInputEngine* input = MwGetGlobalEngine<CInputEngine>())
        m_InputPort = input->CreatePort(window);
}

void CGameApp::SetInputDevice(CMwNod* device)
{
    if (device == nullptr)
        return;
    if (device->IsKindOf(CSystemKeyboard::ClassId))
        m_Keyboard = static_cast<CSystemKeyboard*>(device);
    else if (device->IsKindOf(CSystemMouse::ClassId))
        m_Mouse = static_cast<CSystemMouse*>(device);
}

void CGameApp::Start() {}

void CGameApp::Exit()
{
    if (!m_ExitCommand)
        return;
    CMwNodRef<CMwCmd> command = std::move(m_ExitCommand);
    command->Run();
    command = nullptr;
    LogLine.Clear();
    LogLine << "Exiting Game.\r\n";
    LogFlush();
}
