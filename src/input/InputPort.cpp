/*
 * Holds the devices, maps and sample history that every port kind shares, and leaves Update to
 * derived classes. The port owns its maps and devices and deletes them with itself. The six
 * default actions live in one process-wide table: each new port empties it into a retired list,
 * and AddDefaultActions refills it. ClearHistory and both history queries call Update first, and
 * GetNextSampleRange advances the frame count once per call.
 */
#include "input/InputPort.h"

#include "InputEngine/Source/InputDevice.h"
#include "InputEngine/Source/InputKeyTable.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwParam.h"
#include "foundation/time/MwGameClock.h"
#include "input/InputMap.h"
#include "input/NamedEntry.h"

#include <algorithm>
#include <memory>
#include <vector>

MW_REGISTER_ABSTRACT(CInputPort, CMwNod)

struct CInputPort::SMwMembers
{
    static constexpr u32 Computed =
        MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet;
    static inline CMwMemberInfo MaxSampleRate =
        MwMemberValue(EMwType_Real, CInputPort::MemberMaxSampleRate, "MaxSampleRate", MW_NO_FIELD,
                      "max sample rate", Computed);
    static inline CMwMemberInfo MinHistoryLength =
        MwMemberValue(EMwType_Real, CInputPort::MemberMinHistoryLength, "MinHistoryLength", MW_NO_FIELD,
                      "min history length", Computed);
    static inline CMwMemberInfo* const Table[] = {&MaxSampleRate, &MinHistoryLength};
};
MW_REGISTER_MEMBERS(CInputPort, CInputPort::SMwMembers::Table)

namespace
{
struct SDefaultActions
{
    std::unique_ptr<CNamedEntry> m_Actions[EInputDefaultAction_Count];
    // Actions made absent by a new port while another port's maps may still
    // point to them; kept until the program ends.
    std::vector<std::unique_ptr<CNamedEntry>> m_Retired;
};

SDefaultActions& DefaultActions()
{
    static SDefaultActions s_Actions;
    return s_Actions;
}
} // namespace

CNamedEntry& GetInputInternalAction()
{
    static CNamedEntry s_Internal(EInputKind_Internal, "Internal", 0, 0);
    return s_Internal;
}

CInputPort::CInputPort()
    : m_ActiveMap(nullptr), m_Mode(EInputHistoryMode_GameTime), m_FrameCount(1), m_SamplePeriod(4),
      m_LastUpdateTime(0)
{
    // Leaves every slot empty, so the next default map creates a fresh set while the old objects
    // stay alive in the retired list.
    for (auto& action : DefaultActions().m_Actions)
        if (action)
            DefaultActions().m_Retired.push_back(std::move(action));
}

CInputPort::~CInputPort()
{
    m_ActiveMap = nullptr;
    for (CInputMap* map : m_Maps)
        delete map;
    m_Maps.Clear();
    DeleteDevices();
    // The table is process-wide, so deleting any port empties it, and GetDefaultAction then
    // answers null until a default map is built again.
    for (auto& action : DefaultActions().m_Actions)
        action.reset();
}

void CInputPort::DeleteDevices()
{
    for (CInputDevice* device : m_Devices)
        delete device;
    m_Devices.Clear();
}

void CInputPort::AddDevice(CInputDevice* device)
{
    m_Devices.Add(device);
}

CMwGameClock* CInputPort::GetGameClock()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    return core ? &core->GetClock() : nullptr;
}

CNamedEntry* CInputPort::GetDefaultAction(u32 id)
{
    return id < EInputDefaultAction_Count ? DefaultActions().m_Actions[id].get() : nullptr;
}

CInputMap* CInputPort::AddInputMap(u32 kind, const char* name)
{
    if (kind == MapKindDefault)
        AddDefaultActions();
    else
        m_Maps.Add(new CInputMap(m_Devices.GetCount()));
    CInputMap* map = m_Maps[m_Maps.GetCount() - 1];
    map->m_Name = name;
    return map;
}

void CInputPort::AddDefaultActions()
{
    static constexpr const char* s_Names[EInputDefaultAction_Count] = {"Up",    "Down",   "Left",
                                                                       "Right", "Select", "Cancel"};
    auto& actions = DefaultActions().m_Actions;
    // The set is built only when slot 0 is empty; every path here fills or empties all six slots
    // together.
    if (!actions[0])
        for (u32 id = 0; id < EInputDefaultAction_Count; ++id)
            actions[id] = std::make_unique<CNamedEntry>(EInputKind_Button, s_Names[id], 0, id);
    m_Maps.Add(new CInputMap(m_Devices.GetCount()));

    u32 keyboard = 0;
    CInputDevice* device = nullptr;
    // Without a keyboard, the default map is still added and named but stays empty.
    if (!FindDeviceByKind(EInputDeviceKind_Keyboard, 0, keyboard, device))
        return;
    // Select has three keys, so the map gets eight bindings for six actions, all on the first
    // keyboard.
    static constexpr struct
    {
        u32 m_Action;
        u32 m_Key;
    } s_Keys[] = {
        {EInputDefaultAction_Up, InputKeyIndex_Up},
        {EInputDefaultAction_Down, InputKeyIndex_Down},
        {EInputDefaultAction_Left, InputKeyIndex_Left},
        {EInputDefaultAction_Right, InputKeyIndex_Right},
        {EInputDefaultAction_Select, InputKeyIndex_Return},
        {EInputDefaultAction_Select, InputKeyIndex_Space},
        {EInputDefaultAction_Select, InputKeyIndex_NumpadEnter},
        {EInputDefaultAction_Cancel, InputKeyIndex_Escape},
    };
    for (const auto& key : s_Keys)
        BindInput(actions[key.m_Action].get(), keyboard, key.m_Key);
}

void CInputPort::BindInput(CNamedEntry* action, u32 device, u32 input)
{
    // Device indexes follow the port's device order, which matches the one range per device made
    // when the map was created. A device added after that map has no range in it, so Bind drops
    // its binds.
    if (device == NoIndex || input == NoIndex || m_Maps.GetCount() == 0)
        return;
    m_Maps[m_Maps.GetCount() - 1]->Bind(action, device, input);
}

void CInputPort::EndInputMap() {}

void CInputPort::SetInputMap(CInputMap* map)
{
    // Whatever Update reads while the old map is still active is wiped before the switch.
    ClearHistory();
    m_ActiveMap = map;
}

void CInputPort::RemoveInputMap(CInputMap* map)
{
    for (u32 i = 0; i < m_Maps.GetCount(); ++i)
    {
        if (m_Maps[i] != map)
            continue;
        if (m_ActiveMap == map)
            m_ActiveMap = nullptr;
        // The last map fills the gap, so map order changes; a map not in the list is neither
        // touched nor deleted.
        m_Maps[i] = m_Maps[m_Maps.GetCount() - 1];
        m_Maps.RemoveLast();
        delete map;
        return;
    }
}

void CInputPort::RemoveAllInputMaps()
{
    m_ActiveMap = nullptr;
    for (CInputMap* map : m_Maps)
        delete map;
    m_Maps.Clear();
}

void CInputPort::ClearHistory()
{
    // Whatever Update inserts here is wiped by the clear, so the fresh history starts from this
    // moment.
    Update();
    m_History.Clear();
    const CMwGameClock* clock = GetGameClock();
    m_LastUpdateTime = clock ? clock->GetLiveTime() : 0;
}

void CInputPort::RestartHistory(u32 mode)
{
    ClearHistory();
    m_Mode = mode;
    // With frame count 1, the first GetNextSampleRange selects stamp 1.
    m_FrameCount = 1;
}

CInputSampleRange CInputPort::GetSampleRange(u32 from, u32 to)
{
    Update();
    return m_History.Select(from, to);
}

CInputSampleRange CInputPort::GetNextSampleRange()
{
    Update();
    // The window (n-2, n-1] holds only stamp n-1: from a count of 1, this call makes it 2 and
    // selects stamp 1.
    const u32 n = ++m_FrameCount;
    return m_History.Select(n - 2, n - 1);
}

bool CInputPort::FindDeviceByKind(u32 kind, u32 n, u32& index, CInputDevice*& device) const
{
    for (u32 i = 0; i < m_Devices.GetCount(); ++i)
    {
        if (m_Devices[i]->GetKind() != kind)
            continue;
        // n counts down per match, so n = 1 skips the first device of the kind and returns the
        // second.
        if (n-- == 0)
        {
            index = i;
            device = m_Devices[i];
            return true;
        }
    }
    return false;
}

bool CInputPort::FindDeviceById(MwId id, u32& index, CInputDevice*& device) const
{
    for (u32 i = 0; i < m_Devices.GetCount(); ++i)
    {
        if (m_Devices[i]->GetId() == id)
        {
            index = i;
            device = m_Devices[i];
            return true;
        }
    }
    return false;
}

void CInputPort::PollDevices()
{
    for (CInputDevice* device : m_Devices)
        device->Poll();
}

bool CInputPort::HasActiveDevice() const
{
    for (const CInputDevice* device : m_Devices)
        if (device->NeedsPolling())
            return true;
    return false;
}

void CInputPort::SetMaxSampleRate(f32 rate)
{
    if (!(rate > 0.0f))
        return;
    // 1000 / rate in whole numbers, kept at 1 ms at least.
    const u32 perSecond = rate >= 1.0f ? static_cast<u32>(std::min(rate, 4.0e9f)) : 1u;
    m_SamplePeriod = std::max(1000u / perSecond, 1u);
}

f32 CInputPort::GetMaxSampleRate() const
{
    return 1000.0f / static_cast<f32>(m_SamplePeriod);
}

void CInputPort::SetMinHistoryLength(f32) {}

f32 CInputPort::GetMinHistoryLength() const
{
    // The default period of 4 gives 128 x 4 = 512.
    return static_cast<f32>(CInputHistory::Capacity * m_SamplePeriod);
}
