// CInputPort: turns the events of its input devices into a history of
// samples, each {stamp, bound action, value}. The game builds input maps for
// its contexts, switches between them, and reads the history by a window of
// game time (GetSampleRange) or frame by frame (GetNextSampleRange). Every
// query first reads all devices (Update), so callers see the input of the
// moment they ask.
//
// Modes: 0 stamps are game ms; 1 stamps are the frame count; 2 capture (each
// event becomes a sample of the internal action, see NamedEntry.h).
#pragma once

#include "foundation/base/FastBuffer.h"
#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "input/InputHistory.h"

class CInputDevice;
class CInputMap;
class CMwGameClock;
class MwId;
struct CNamedEntry;

enum EInputHistoryMode : u32
{
    EInputHistoryMode_GameTime = 0,
    EInputHistoryMode_FrameCount = 1,
    EInputHistoryMode_Capture = 2,
};

// The ids of the six default actions ("Up", "Down", "Left", "Right", "Select",
// "Cancel"), all buttons with Key2 0.
enum EInputDefaultAction : u32
{
    EInputDefaultAction_Up = 0,
    EInputDefaultAction_Down,
    EInputDefaultAction_Left,
    EInputDefaultAction_Right,
    EInputDefaultAction_Select,
    EInputDefaultAction_Cancel,
    EInputDefaultAction_Count,
};

class CInputPort : public CMwNod
{
    MW_DECLARE_CLASS(CInputPort, 0x13001000)
    MW_DECLARE_MEMBERS();

public:
    static constexpr u32 MemberMaxSampleRate = 0x13001000;
    static constexpr u32 MemberMinHistoryLength = 0x13001001;
    // AddInputMap's kind that builds the default map.
    static constexpr u32 MapKindDefault = 1;
    static constexpr u32 NoIndex = 0xFFFFFFFFu;

    CInputPort();
    // Deletes the maps, the devices and the six default actions.
    ~CInputPort() override;

    // ---- Operations added to CMwNod's, in table order ----
    // Kind 1: the default map (AddDefaultActions); any other: an empty map
    // with one empty range per device. Either way the newest map gets the name
    // and is returned.
    virtual CInputMap* AddInputMap(u32 kind, const char* name);
    // Binds the device's input to the action in the last added map. Nothing
    // without a map, for an index 0xFFFFFFFF, or for a device not below the
    // map's range count.
    virtual void BindInput(CNamedEntry* action, u32 device, u32 input);
    virtual void EndInputMap();
    // ClearHistory, then the map (or null) becomes active.
    virtual void SetInputMap(CInputMap* map);
    // Deletes one of the port's maps (the last takes its place); others change nothing.
    virtual void RemoveInputMap(CInputMap* map);
    virtual void RemoveAllInputMaps();
    // Reads the devices and inserts their samples.
    virtual void Update() = 0;

    // Update, then the history holds only the sentinel {0, none, 0}; the last
    // update time becomes the game clock's live time.
    void ClearHistory();
    // ClearHistory, the mode, frame count 1.
    void RestartHistory(u32 mode);
    // Update, then the samples with from < stamp <= to.
    CInputSampleRange GetSampleRange(u32 from, u32 to);
    // Update, frame count + 1 (= n), then the samples with n - 2 < stamp <= n - 1.
    CInputSampleRange GetNextSampleRange();
    // The n-th device (from 0) of a kind; false and outputs untouched when none.
    bool FindDeviceByKind(u32 kind, u32 n, u32& index, CInputDevice*& device) const;
    bool FindDeviceById(MwId id, u32& index, CInputDevice*& device) const;
    void PollDevices();
    bool HasActiveDevice() const;

    // Samples per second = 1000 / sample period. Setting it sets the period to
    // 1000 / rate ms, at least 1; a rate not above 0 (or not a number) changes nothing.
    void SetMaxSampleRate(f32 rate);
    f32 GetMaxSampleRate() const;
    // Capacity x sample period in ms; setting it changes nothing.
    void SetMinHistoryLength(f32 length);
    f32 GetMinHistoryLength() const;

    // The six default actions, null while absent.
    static CNamedEntry* GetDefaultAction(u32 id);

    u32 GetMapCount() const { return m_Maps.GetCount(); }
    CInputMap* GetMap(u32 index) const { return m_Maps[index]; }
    CInputMap* GetActiveMap() const { return m_ActiveMap; }
    u32 GetDeviceCount() const { return m_Devices.GetCount(); }
    CInputDevice* GetDevice(u32 index) const { return m_Devices[index]; }
    u32 GetMode() const { return m_Mode; }
    u32 GetFrameCount() const { return m_FrameCount; }
    u32 GetSamplePeriod() const { return m_SamplePeriod; }
    u32 GetLastUpdateTime() const { return m_LastUpdateTime; }
    const CInputHistory& GetHistory() const { return m_History; }

    // Takes ownership of a device (the port's Init adds them before any map).
    void AddDevice(CInputDevice* device);

    // The scheduler's game clock; null without a scheduler.
    static CMwGameClock* GetGameClock();

protected:
    void AddDefaultActions();
    void DeleteDevices();

    CFastBuffer<CInputMap*> m_Maps; // owned
    CInputMap* m_ActiveMap;         // one of the maps or null
    CFastBuffer<CInputDevice*> m_Devices;
    u32 m_Mode;
    u32 m_FrameCount;
    u32 m_SamplePeriod;
    CInputHistory m_History;
    u32 m_LastUpdateTime;
};
