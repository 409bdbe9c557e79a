// CInputEngine: the engine of engine byte 0x13 and owner of the program's
// input port. Not a registered class: the application adds it to the engine
// table under 0x13000000 (after the game engine, before the controls).
//
// Use:
//
//     CInputEngine* engine = new CInputEngine;      // nothing else to set up
//     engineTable.Add(engine);                      // Init does nothing more
//     CInputPort* port = engine->CreatePort(mainWindow);  // one reference for the caller
//     ...
//     engine->ReleasePort();                        // drops the caller's reference
//
// CreatePort makes the device port (CInputPortDx8, over the platform's input
// layer: SDL2, or the scripted source a test installs) the first time and runs
// its Init with the window node; the port stays even when Init fails (it then
// has no devices). The engine holds no reference of its own: the port lives
// while its callers' references do. Destroying the engine releases one
// reference of the current port (the caller's that was never given back).
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

class CInputPort;
class CSystemWindow;

class CInputEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x13000000;

    // Makes the device port and runs its Init(window); set by the device port's
    // module, which stands above this one.
    using PortMaker = CInputPort* (*)(CSystemWindow* window);
    static void SetPortMaker(PortMaker maker);

    CInputEngine();
    ~CInputEngine() override;

    // The current port with one more reference for the caller; the device port
    // is made on the first call. Null only when no device port is linked in.
    CInputPort* CreatePort(CSystemWindow* window);
    // Releases one reference of the current port; at 0 the engine forgets it.
    void ReleasePort();
    // The current port, without a reference.
    CInputPort* GetPort() const { return m_Port; }

    // 0x13003000: a new CInputPortNull; 0x13006000: a new CInputBindingsConfig.
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // The engine most recently made (the application's), or null.
    static CInputEngine* GetInstance();

private:
    CInputPort* m_Port;
};
