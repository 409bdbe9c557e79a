// CAudioEngine: the engine object of engine byte 0x10. It makes the audio
// classes it serves by class id and owns the one audio port, made and
// initialised for the window of the first request. The engine keeps the one
// reference to the port; callers take none and release none.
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
    // Drops the port.
    ~CAudioEngine() override;

    // Shuts the port down and drops it, then the default shutdown.
    void Shutdown() override;

    // The port, the audio sound mood and the music players by class id;
    // none for another id or a class not linked in.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;
    static const SMwFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();

    // The engine's one port: the first call makes a CAudioPortDx8 and
    // initialises it with the window; every call answers that port. No
    // reference is added for the caller.
    CAudioPort* GetAudioPort(CSystemWindow* window);
    // The port of the global audio engine when it has made one, else none.
    static CAudioPort* GetGlobalPort();
    CAudioPort* GetPort() const { return m_Port.Get(); }

private:
    CMwNodRef<CAudioPort> m_Port;
};
