#include "game/GameApp.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmd.h"
#include "foundation/engine/MwEngineTable.h"
#include "system/SystemKeyboard.h"
#include "system/SystemMouse.h"
#include "system/SystemWindow.h"
#include "vision/VisionEngine.h"

#include <utility>

namespace
{
template <class T>
T* EngineOf(u32 engineId)
{
    CMwEngineTable* table = CMwEngineTable::GetGlobal();
    return table != nullptr ? static_cast<T*>(table->GetEngine(engineId >> 24)) : nullptr;
}
} // namespace

CGameApp::CGameApp() = default;

CGameApp::~CGameApp() = default;

void CGameApp::Init(CSystemWindow* window, CMwCmd* exitCommand)
{
    m_Window = window;
    m_ExitCommand = exitCommand;
    if (CVisionEngine* vision = EngineOf<CVisionEngine>(CVisionEngine::EngineId))
        m_Viewport = vision->GetViewport(window);
    if (CAudioEngine* audio = EngineOf<CAudioEngine>(CAudioEngine::EngineId))
    {
        CAudioPort* port = audio->GetAudioPort(window);
        m_AudioPort = port;
        port->Release(); // the reference GetAudioPort took for us is now m_AudioPort's
    }
    // The input port of the window (CInputEngine::CreatePort) joins here with
    // the input engine.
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
