// CPlugEngine: the engine object of engine byte 0x09, the resources.
//
// Its create-by-class-id serves 86 class ids from one table in
// PlugEngine.cpp, sorted by id: {class id, name, constructor}. A null
// constructor means the class record's factory, so a row answers as soon as
// its class is linked in, and an id outside the table answers null even when
// the class is registered. The abstract resource classes are not in it.
//
// It also keeps the resources' per-frame callbacks: a method of a node,
// called with the game time (ms) once per frame from a fast call installed in
// the per-frame buffer 16, which exists exactly while the list is not empty.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/engine/MwEngine.h"

#include "foundation/cmd/MwCmdFastCall.h"

// A method of some node class taking the game time in milliseconds.
using PlugFrameMethod = void (CMwNod::*)(u32);

struct CPlugFrameCallback
{
    CMwNod* m_Nod; // not counted
    PlugFrameMethod m_Method;
    u32 m_Key;
};

class CPlugEngine : public CMwEngine
{
public:
    static constexpr u32 EngineId = 0x09000000;
    // Buffer of the frame callbacks' command (before the update buffer 22).
    static constexpr u32 FrameScheme = 16;

    using SFactoryEntry = SMwFactoryEntry;

    CPlugEngine();
    // Releases a remaining frame command.
    ~CPlugEngine() override;

    void Shutdown() override;
    u32 GetInstanceListCount() const override;
    u32 Init() override;
    CMwNod* CreateNodByClassId(u32 classId, CMwNod** out, void* unused = nullptr) override;

    // Appends a callback; returns its key (never reused).
    u32 AddFrameCallback(CMwNod* nod, PlugFrameMethod method);
    template <class C>
    u32 AddFrameCallback(C* nod, void (C::*method)(u32))
    {
        return AddFrameCallback(static_cast<CMwNod*>(nod), static_cast<PlugFrameMethod>(method));
    }
    // Removes the first entry of that node and key (the last entry takes its
    // place); 1 when one was removed, 0 otherwise.
    u32 RemoveFrameCallback(CMwNod* nod, u32 key);
    // The frame command's method: every callback with the game clock's time.
    void RunFrameCallbacks();

    const CFastBuffer<CPlugFrameCallback>& GetFrameCallbacks() const { return m_FrameCallbacks; }
    CMwCmdFastCall* GetFrameCommand() const { return m_FrameCommand.Get(); }
    u32 GetNextCallbackKey() const { return m_NextCallbackKey; }

    // The table, sorted by class id.
    static const SFactoryEntry* GetFactoryTable();
    static u32 GetFactoryCount();
    static const SFactoryEntry* FindFactory(u32 classId);

private:
    void ReleaseFrameCommand();

    CMwNodRef<CMwCmdFastCall> m_FrameCommand;
    CFastBuffer<CPlugFrameCallback> m_FrameCallbacks;
    u32 m_NextCallbackKey;
};
