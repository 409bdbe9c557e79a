// CAudioEngine: the engine object of engine byte 0x10. Least form:
// constructed without arguments, no instance lists, the default Init and
// Shutdown, and its one audio port made on first request; the audio module
// completes it in place.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"
#include "foundation/nod/MwNod.h"

class CAudioPort;
class CSystemWindow;

class CAudioEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x10000000;

    CAudioEngine();
    ~CAudioEngine() override;

    // Releases the port, then the default shutdown.
    void Shutdown() override;

    // The engine's one port, made for the window on the first request (the
    // engine keeps a reference); a reference is added for the caller.
    CAudioPort* GetAudioPort(CSystemWindow* window);
    // The port of the global audio engine when it has made one (no reference
    // added), else none: callers that play nothing without a port.
    static CAudioPort* GetGlobalPort();
    CAudioPort* GetPort() const { return m_Port.Get(); }

private:
    CMwNodRef<CAudioPort> m_Port;
};
