// CInputBindingsConfig: the player's input assignments. Its owner registers
// the actions that may be bound (CNamedEntry records that outlive the set);
// each binding ties one input of one device (named by its stable id) to one
// action, so the assignments survive a change of the connected devices.
//
// Use: Reset(name), AddAction for each action, then read the chunks (the
// actions must be registered first: bindings name actions by kind, Key2 and
// name), edit with Bind and Unbind, and BuildInputMap (or AddInputMap on the
// port plus ApplyBindings) whenever a context needs its map.
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/FastString.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"

class CInputMap;
class CInputPort;
struct CNamedEntry;

struct SInputBinding
{
    s32 m_Action = -1; // index into the registered actions; -1: none matched on reading
    MwId m_DeviceId;
    u32 m_Input = 0xFFFFFFFFu; // 0xFFFFFFFF: none
};

class CInputBindingsConfig : public CMwNod
{
    MW_DECLARE_CLASS(CInputBindingsConfig, 0x13006000)
    MW_CHUNK_LIST(CMwNod, {0x13006000, MwChunk_ReadWrite}, {0x13006001, MwChunk_ReadWrite})

public:
    static constexpr u32 ChunkBindings = 0x13006000;
    static constexpr u32 ChunkDeviceIds = 0x13006001;

    CInputBindingsConfig();
    ~CInputBindingsConfig() override;

    // Forgets the registered actions (bindings and device ids stay), sets the
    // name and takes the input engine's current port.
    void Reset(const char* name);
    // Registers an action; one with the same name, kind and Key2 is refused
    // with a log line.
    void AddAction(CNamedEntry* action);
    s32 FindAction(const char* name, u32 kind, u32 key2) const;
    s32 FindActionIndex(const CNamedEntry* action) const;
    CNamedEntry* GetAction(u32 index) const;
    u32 GetActionCount() const { return m_Actions.GetCount(); }

    // One device input triggers at most one action: an existing binding of the
    // input takes the new action. Nothing for an unassigned device, no input
    // or an action index not below the action count.
    void Bind(s32 action, MwId deviceId, u32 input);
    // Removes the action's bindings on the device (on every device when the id
    // is unassigned); returns the remaining binding count.
    u32 Unbind(s32 action, MwId deviceId);
    void GetBindings(s32 action, CFastBuffer<SInputBinding*>& bindings);
    void BindAction(CNamedEntry* action, MwId deviceId, u32 input);
    u32 UnbindAction(CNamedEntry* action, MwId deviceId);
    void GetActionBindings(CNamedEntry* action, CFastBuffer<SInputBinding*>& bindings);
    bool HasDevice(MwId deviceId) const;

    // Binds each binding of a connected device in the port's last added map.
    void ApplyBindings();
    // AddInputMap(0, name), ApplyBindings, EndInputMap; null without a port.
    CInputMap* BuildInputMap();
    // The whole set to the log, one line each.
    void LogBindings() const;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    u32 GetBindingCount() const { return m_Bindings.GetCount(); }
    const SInputBinding& GetBinding(u32 index) const { return m_Bindings[index]; }
    u32 GetDeviceIdCount() const { return m_DeviceIds.GetCount(); }
    MwId GetDeviceId(u32 index) const { return m_DeviceIds[index]; }
    const CFastString& GetName() const { return m_Name; }
    CInputPort* GetPort() const { return m_Port; }
    void SetPort(CInputPort* port) { m_Port = port; }

private:
    // The binding's action index refers to a registered action (after a Reset
    // it may not).
    bool HasValidAction(const SInputBinding& binding) const;
    void RemoveBindingAt(u32 index);
    void ArchiveBindings(CClassicArchive& ar);
    void ArchiveDeviceIds(CClassicArchive& ar);

    CFastBuffer<SInputBinding> m_Bindings;
    CFastBuffer<CNamedEntry*> m_Actions; // not owned
    CFastBuffer<MwId> m_DeviceIds;
    CFastString m_Name;
    CInputPort* m_Port; // not a reference
};
