// CGameApp: the base of the game object. Least form: what the application
// uses at start and exit (Init, the input devices, Exit); the game
// framework completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "game/GameProcess.h"

class CAudioPort;
class CInputPort;
class CMwCmd;
class CSystemKeyboard;
class CSystemMouse;
class CSystemWindow;
class CVisionViewportDx8;

class CGameApp : public CGameProcess
{
    MW_DECLARE_CLASS(CGameApp, 0x03005000)
public:
    CGameApp();
    ~CGameApp() override;

    // Keeps the main window node and the exit command (counted), then the
    // viewport of that window from the renderer, the audio port from the
    // audio engine and an input port for the window from the input engine.
    virtual void Init(CSystemWindow* window, CMwCmd* exitCommand);
    // Remembers a keyboard or a mouse as the game's; other nodes are ignored.
    void SetInputDevice(CMwNod* device);
    // The framework's start (nothing yet in the least form).
    virtual void Start();
    // When there is an exit command: runs it, releases it and logs "Exiting
    // Game.".
    virtual void Exit();

    CSystemWindow* GetWindow() const { return m_Window; }
    CMwCmd* GetExitCommand() const { return m_ExitCommand.Get(); }
    CVisionViewportDx8* GetViewport() const { return m_Viewport.Get(); }
    CAudioPort* GetAudioPort() const { return m_AudioPort.Get(); }
    CInputPort* GetInputPort() const { return m_InputPort; }
    CSystemKeyboard* GetKeyboard() const { return m_Keyboard; }
    CSystemMouse* GetMouse() const { return m_Mouse; }

private:
    CSystemWindow* m_Window = nullptr; // not counted
    CMwNodRef<CMwCmd> m_ExitCommand;
    CMwNodRef<CVisionViewportDx8> m_Viewport; // the renderer's, one reference ours
    CMwNodRef<CAudioPort> m_AudioPort;
    CInputPort* m_InputPort = nullptr;     // one reference, given back through the input engine
    CSystemKeyboard* m_Keyboard = nullptr; // owned by the application
    CSystemMouse* m_Mouse = nullptr;       // owned by the application
};
