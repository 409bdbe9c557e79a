// The part every backend's device shares: the description given at creation,
// the cooperative level, acquisition and loss, and the event buffer.
//
// A device buffers events only while it is acquired. It is lost (its events
// dropped, the next Poll or read answering PlatformInput_InputLost, later ones
// PlatformInput_NotAcquired) when it is unplugged, or when it runs at the
// foreground level and the window loses the focus.
#pragma once

#include "platform/InputDevices.h"

#include <deque>

struct SPlatformInputDeviceInfo
{
    EPlatformInputDeviceKind m_Kind = EPlatformInputDeviceKind::Mouse;
    std::string m_InstanceId;
    std::string m_ProductId;
    std::string m_InstanceName;
    std::string m_ProductName;
    std::vector<SPlatformInputObject> m_Objects; // controllers only
};

class CPlatformInputDeviceBuffered : public IPlatformInputDevice
{
public:
    explicit CPlatformInputDeviceBuffered(SPlatformInputDeviceInfo info) : m_Info(std::move(info)) {}

    EPlatformInputDeviceKind GetKind() const override { return m_Info.m_Kind; }
    std::int32_t GetCapabilities(std::uint32_t& flags) override;
    std::int32_t GetInfo(std::string& instanceId, std::string& productId, std::string& instanceName,
                         std::string& productName) override;
    std::int32_t EnumObjects(std::vector<SPlatformInputObject>& objects) override;
    std::int32_t SetAxisRange(std::uint32_t objectIndex, std::int32_t min, std::int32_t max) override;
    bool GetObjectName(std::uint32_t offset, std::string& name) override;
    std::int32_t SetCooperativeLevel(bool foreground, bool exclusive) override;
    std::int32_t SetBufferSize(std::uint32_t events) override;
    std::int32_t Acquire() override;
    std::int32_t Unacquire() override;
    std::int32_t Poll() override;
    std::int32_t GetBufferedData(SPlatformInputEvent* events, std::uint32_t& count) override;

    // Buffers one event while the device is acquired and has room.
    void Deliver(const SPlatformInputEvent& event);
    bool IsAcquired() const { return m_Acquired; }
    bool IsExclusive() const { return m_Exclusive; }

protected:
    virtual bool HasFocus() const = 0;
    virtual bool IsPlugged() const { return true; }
    // Raw controller axis values in -32768..32767 moved into the axis's range.
    std::uint32_t ScaleAxis(std::uint32_t objectIndex, std::int32_t raw) const;

    SPlatformInputDeviceInfo m_Info;

private:
    // Turns an acquired device that may no longer run into a lost one.
    void CheckLoss();
    struct SRange
    {
        std::int32_t m_Min = 0;
        std::int32_t m_Max = 65535;
    };

    std::vector<SRange> m_Ranges;
    std::deque<SPlatformInputEvent> m_Buffer;
    std::uint32_t m_BufferSize = 0;
    bool m_Foreground = false;
    bool m_Exclusive = false;
    bool m_Acquired = false;
    bool m_LostPending = false;
};
