// CSceneListener: a scene object owning one managed-scene audio listener. Once
// given the audio port of a window, it is the port's listener while switched
// on and sends the port its place and axes every frame.
#pragma once

#include "audio/AudioPort.h"
#include "scene/ScenePoc.h"

class CHmsListener;
class CSystemWindow;

class CSceneListener : public CScenePoc
{
    MW_DECLARE_CLASS(CSceneListener, 0x0A00D000)
public:
    CSceneListener();
    ~CSceneListener() override;

    void SwitchOn() override;
    void SwitchOff() override;
    // While on and the port active: the position and the front (Z) and top
    // (Y) axes of its location.
    void Update() override;

    // Asks the audio engine for its port (made for the window on the first
    // request) and switches it on. The engine keeps the port's one
    // reference: the listener takes none and reaches the port through the
    // engine afterwards (none once the engine has let it go).
    void SetAudioPort(CSystemWindow* window);
    CAudioPort* GetAudioPort() const;
    CHmsListener* GetListener() const;

private:
    bool m_HasPort = false;
};
