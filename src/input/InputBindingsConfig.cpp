/*
 * Keeps the registered actions and a list of bindings, each tying a device id and an input number
 * to an action index, and turns them into input map entries on the port. Actions are matched by
 * name, kind and Key2 when reading, and by pointer when callers pass an entry. Bindings refer to
 * actions only by index, so HasValidAction guards each use. Bindings and device ids are archived
 * as two chunks; on reading, bindings to unknown actions are logged and dropped. Removal swaps in
 * the last binding, so binding order is not kept.
 */
#include "input/InputBindingsConfig.h"

#include "InputEngine/Source/InputDevice.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "input/InputEngine.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"

#include <cstring>

MW_REGISTER_CLASS(CInputBindingsConfig, CMwNod)

namespace
{
// The fewest bytes one value takes in either archive form.
constexpr u32 MinValueBytes = 1;
// Values per binding: input, the id's version and value, kind, Key2, name.
constexpr u32 BindingValues = 6;
// Values per device id: version and value.
constexpr u32 DeviceIdValues = 2;

// Refuses a count that the remaining bytes cannot hold.
void CheckCount(CClassicArchive& ar, u32 count, u32 valuesPerItem, const char* what)
{
    const CClassicBuffer* stream = ar.GetBuffer();
    // The least the rest of the stream must hold is count x values x one byte. u64 keeps the
    // product from wrapping; for example, 1000 bindings need at least 6000 remaining bytes.
    const u64 least = static_cast<u64>(count) * valuesPerItem * MinValueBytes;
    // Without a buffer to measure, the count is refused as well.
    if (stream && least <= stream->GetRemaining())
        return;
    LogLine.Clear();
    LogLine << "CInputBindingsConfig: " << what << " count " << count << " exceeds the data.\r\n";
    LogFlush();
    throw CClassicBufferException(0, CFastString("input bindings count beyond the data"));
}
} // namespace

CInputBindingsConfig::CInputBindingsConfig() : m_Port(nullptr) {}

CInputBindingsConfig::~CInputBindingsConfig() = default;

void CInputBindingsConfig::Reset(const char* name)
{
    m_Actions.Clear();
    m_Name = name;
    const CInputEngine* engine = CInputEngine::GetInstance();
    m_Port = engine ? engine->GetPort() : nullptr;
}

void CInputBindingsConfig::AddAction(CNamedEntry* action)
{
    // Duplicates are found by name, kind and Key2, not by pointer. The log line then tells the
    // same entry apart from a second entry that has the same identity.
    const s32 found = FindAction(action->m_Name.GetText(), action->m_Kind, action->m_Key2);
    if (found < 0)
    {
        m_Actions.Add(action);
        return;
    }
    LogLine.Clear();
    if (m_Actions[static_cast<u32>(found)] == action)
        LogLine << "Action '" << action->m_Name << "' already in bindingconfig!\r\n";
    else
        LogLine << "There are two actions with the same name: '" << action->m_Name << "'\r\n";
    LogFlush();
}

s32 CInputBindingsConfig::FindAction(const char* name, u32 kind, u32 key2) const
{
    for (u32 i = 0; i < m_Actions.GetCount(); ++i)
    {
        const CNamedEntry* action = m_Actions[i];
        if (action->m_Kind == kind && action->m_Key2 == key2 &&
            std::strcmp(action->m_Name.GetText(), name) == 0)
            return static_cast<s32>(i);
    }
    return -1;
}

s32 CInputBindingsConfig::FindActionIndex(const CNamedEntry* action) const
{
    for (u32 i = 0; i < m_Actions.GetCount(); ++i)
        if (m_Actions[i] == action)
            return static_cast<s32>(i);
    return -1;
}

CNamedEntry* CInputBindingsConfig::GetAction(u32 index) const
{
    // An index out of range gives null rather than failing.
    return index < m_Actions.GetCount() ? m_Actions[index] : nullptr;
}

bool CInputBindingsConfig::HasValidAction(const SInputBinding& binding) const
{
    return binding.m_Action >= 0 && static_cast<u32>(binding.m_Action) < m_Actions.GetCount();
}

void CInputBindingsConfig::Bind(s32 action, MwId deviceId, u32 input)
{
    if (deviceId.GetValue() == MwId::Unassigned || input == 0xFFFFFFFFu || action < 0 ||
        static_cast<u32>(action) >= m_Actions.GetCount())
        return;
    for (SInputBinding& binding : m_Bindings)
    {
        // A binding of the same device input is retargeted, so one input never carries two
        // actions.
        if (binding.m_DeviceId == deviceId && binding.m_Input == input)
        {
            binding.m_Action = action;
            return;
        }
    }
    m_Bindings.Add(SInputBinding{action, deviceId, input});
    // Device ids are added only here and when reading; Unbind and Reset never remove them.
    if (!HasDevice(deviceId))
        m_DeviceIds.Add(deviceId);
}

void CInputBindingsConfig::RemoveBindingAt(u32 index)
{
    // Overwrites the slot with the last binding and then drops the last one; with a single binding
    // it copies onto itself first.
    m_Bindings[index] = m_Bindings[m_Bindings.GetCount() - 1];
    m_Bindings.RemoveLast();
}

u32 CInputBindingsConfig::Unbind(s32 action, MwId deviceId)
{
    const bool anyDevice = deviceId.GetValue() == MwId::Unassigned;
    u32 i = 0;
    while (i < m_Bindings.GetCount())
    {
        const SInputBinding& binding = m_Bindings[i];
        // An unassigned id passes the device test for every binding.
        if (binding.m_Action == action && (anyDevice || binding.m_DeviceId == deviceId))
            RemoveBindingAt(i); // the last binding moved here: look again
        else
            ++i;
    }
    return m_Bindings.GetCount();
}

void CInputBindingsConfig::GetBindings(s32 action, CFastBuffer<SInputBinding*>& bindings)
{
    // Cleared first, so an invalid action gives an empty list. The pointers address m_Bindings
    // itself, so a later Bind or Unbind can change what they see.
    bindings.Clear();
    if (action < 0 || static_cast<u32>(action) >= m_Actions.GetCount())
        return;
    for (SInputBinding& binding : m_Bindings)
        if (binding.m_Action == action)
            bindings.Add(&binding);
}

void CInputBindingsConfig::BindAction(CNamedEntry* action, MwId deviceId, u32 input)
{
    // An unregistered entry gives -1, which Bind ignores.
    Bind(FindActionIndex(action), deviceId, input);
}

u32 CInputBindingsConfig::UnbindAction(CNamedEntry* action, MwId deviceId)
{
    const s32 index = FindActionIndex(action);
    // An unregistered entry removes nothing and returns the current binding count.
    return index < 0 ? m_Bindings.GetCount() : Unbind(index, deviceId);
}

void CInputBindingsConfig::GetActionBindings(CNamedEntry* action, CFastBuffer<SInputBinding*>& bindings)
{
    GetBindings(FindActionIndex(action), bindings);
}

bool CInputBindingsConfig::HasDevice(MwId deviceId) const
{
    for (const MwId& id : m_DeviceIds)
        if (id == deviceId)
            return true;
    return false;
}

void CInputBindingsConfig::ApplyBindings()
{
    if (!m_Port)
        return;
    for (const SInputBinding& binding : m_Bindings)
    {
        u32 deviceIndex = 0;
        CInputDevice* device = nullptr;
        // Bindings with an out-of-range action, or whose device the port does not find, are
        // skipped.
        if (HasValidAction(binding) && m_Port->FindDeviceById(binding.m_DeviceId, deviceIndex, device))
            m_Port->BindInput(m_Actions[static_cast<u32>(binding.m_Action)], deviceIndex, binding.m_Input);
    }
}

CInputMap* CInputBindingsConfig::BuildInputMap()
{
    if (!m_Port)
        return nullptr;
    // ApplyBindings must run between AddInputMap and EndInputMap so that its bindings go into this
    // map.
    CInputMap* map = m_Port->AddInputMap(0, m_Name.GetText());
    ApplyBindings();
    m_Port->EndInputMap();
    return map;
}

// Lists the actions in index order, each followed by its bindings in m_Bindings order; an action
// with none gets its own line saying so.
void CInputBindingsConfig::LogBindings() const
{
    LogLine.Clear();
    LogLine << "InputBindings '" << m_Name << "':\r\n";
    LogFlush();
    for (u32 a = 0; a < m_Actions.GetCount(); ++a)
    {
        const CNamedEntry* action = m_Actions[a];
        LogLine.Clear();
        LogLine << action->m_Name << "/" << action->m_Key2 << " (" << action->m_Kind << ")  ->\r\n";
        LogFlush();
        bool any = false;
        for (const SInputBinding& binding : m_Bindings)
        {
            if (binding.m_Action != static_cast<s32>(a))
                continue;
            any = true;
            u32 deviceIndex = 0;
            CInputDevice* device = nullptr;
            LogLine.Clear();
            if (m_Port && m_Port->FindDeviceById(binding.m_DeviceId, deviceIndex, device))
            {
                LogLine << "  " << device->GetInstanceName() << " (" << device->GetProductName() << ") / ";
                // Inputs at or beyond the device's input count have no info to look up and are
                // logged by number.
                if (binding.m_Input < device->GetInputCount())
                {
                    u32 type = 0, instance = 0, kind = 0;
                    CFastString inputName;
                    device->GetInputInfo(binding.m_Input, type, instance, kind, inputName);
                    LogLine << inputName;
                }
                else
                {
                    LogLine << binding.m_Input; // outside the device's table
                }
            }
            else
            {
                // A device that is not found is logged by its id's name.
                LogLine << "  " << binding.m_DeviceId.GetName() << "/" << binding.m_Input
                        << " (not currently connected)";
            }
            LogLine << "\r\n";
            LogFlush();
        }
        if (!any)
        {
            LogLine.Clear();
            LogLine << "\tNot binded!\r\n";
            LogFlush();
        }
    }
}

u32 CInputBindingsConfig::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    switch (chunkId)
    {
    case ChunkBindings:
        ArchiveBindings(ar);
        return 0;
    case ChunkDeviceIds:
        ArchiveDeviceIds(ar);
        return 0;
    default:
        // Every other chunk id goes to the base class.
        return CMwNod::ArchiveChunk(ar, chunkId);
    }
}

void CInputBindingsConfig::ArchiveBindings(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        ar.WriteString(&m_Name);
        u32 count = 0;
        // Only bindings with a valid action are written, so they are counted first; both loops use
        // the same test, so the count matches the records.
        for (const SInputBinding& binding : m_Bindings)
            count += HasValidAction(binding) ? 1 : 0;
        ar.WriteNat32(&count);
        for (SInputBinding& binding : m_Bindings)
        {
            if (!HasValidAction(binding))
                continue;
            const CNamedEntry* action = m_Actions[static_cast<u32>(binding.m_Action)];
            // Record order is input, device id, kind, Key2, then name, the same order the reading
            // branch uses.
            ar.WriteNat32(&binding.m_Input);
            binding.m_DeviceId.Archive(ar);
            ar.WriteNat32(&action->m_Kind);
            ar.WriteNat32(&action->m_Key2);
            ar.WriteString(&action->m_Name);
        }
        return;
    }

    ar.ReadString(&m_Name);
    u32 count = 0;
    ar.ReadNat32(&count);
    // The count is checked before the old bindings are cleared, so a refused count throws with
    // them still held.
    CheckCount(ar, count, BindingValues, "binding");
    m_Bindings.Clear();
    for (u32 i = 0; i < count; ++i)
    {
        SInputBinding binding;
        ar.ReadNat32(&binding.m_Input);
        binding.m_DeviceId.Archive(ar);
        u32 kind = 0;
        u32 key2 = 0;
        CFastString name;
        ar.ReadNat32(&kind);
        ar.ReadNat32(&key2);
        ar.ReadString(&name);
        // The action is looked up among those registered now. An unmatched one gets -1 and is
        // still added, then removed below.
        binding.m_Action = FindAction(name.GetText(), kind, key2);
        if (binding.m_Action < 0)
        {
            LogLine.Clear();
            LogLine << "CInputBindingsConfig: Mapping to unknown action '" << name << "' (type=" << kind
                    << ") dropped.\r\n";
            LogFlush();
        }
        m_Bindings.Add(binding);
    }
    // Drops bindings with no matched action or no input; the swap-with-last removal reorders the
    // rest.
    u32 i = 0;
    while (i < m_Bindings.GetCount())
    {
        if (m_Bindings[i].m_Action == -1 || m_Bindings[i].m_Input == 0xFFFFFFFFu)
            RemoveBindingAt(i);
        else
            ++i;
    }
}

void CInputBindingsConfig::ArchiveDeviceIds(CClassicArchive& ar)
{
    if (ar.IsWriting())
    {
        u32 count = m_DeviceIds.GetCount();
        ar.WriteNat32(&count);
        for (MwId& id : m_DeviceIds)
            id.Archive(ar);
        return;
    }
    u32 count = 0;
    ar.ReadNat32(&count);
    // As with bindings, a count the remaining bytes cannot hold throws before the current ids are
    // cleared.
    CheckCount(ar, count, DeviceIdValues, "device id");
    m_DeviceIds.Clear();
    for (u32 i = 0; i < count; ++i)
    {
        MwId id;
        id.Archive(ar);
        m_DeviceIds.Add(id);
    }
}
