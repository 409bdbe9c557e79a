/*
 * Implements the backend-neutral parts of the input layer: result names, the replaceable backend
 * factory, id text and instance-byte helpers, and the device base class that backends build on.
 * The base keeps acquisition as a small state machine. Acquire sets it. CheckLoss, run by Poll,
 * GetBufferedData and Deliver, clears it and marks a pending loss when the device is unplugged or
 * a foreground device lacks focus. Poll reports that loss once. Deliver fills the buffer that
 * GetBufferedData drains.
 */
#include "platform/InputDevices.h"

#include "platform/InputDeviceBuffered.h"

#include <cstdio>

namespace
{
// A function-local static, so the factory is built on first use whatever the order of static
// initialisation.
PlatformInputFactory& CurrentFactory()
{
    static PlatformInputFactory s_Factory;
    return s_Factory;
}

bool IsAxis(EPlatformInputObjectType type)
{
    // Relies on the enum listing every axis type before Button and Pov.
    return type <= EPlatformInputObjectType::OtherAxis;
}
} // namespace

const char* PlatformInputResultName(std::int32_t code)
{
    struct SName
    {
        std::int32_t m_Code;
        const char* m_Name;
    };
    static constexpr SName s_Names[] = {
        {PlatformInput_Ok, "S_OK"},
        {PlatformInput_NotAcquired, "DIERR_NOTACQUIRED"},
        {PlatformInput_InputLost, "DIERR_INPUTLOST"},
        {PlatformInput_OtherAppHasPriority, "DIERR_OTHERAPPHASPRIO"},
        {PlatformInput_InvalidParam, "DIERR_INVALIDPARAM"},
        {PlatformInput_Fail, "E_FAIL"},
        {PlatformInput_DeviceNotReg, "DIERR_DEVICENOTREG"},
    };
    for (const SName& name : s_Names)
        if (name.m_Code == code)
            return name.m_Name;
    return "Unknown";
}

std::int32_t PlatformInputOpen(void* window, std::unique_ptr<IPlatformInput>& input)
{
    // An empty std::function tests false, so the SDL2 backend runs when no factory is installed.
    if (CurrentFactory())
        return CurrentFactory()(window, input);
    return PlatformInputOpenSdl(window, input);
}

PlatformInputFactory SetPlatformInputFactory(PlatformInputFactory factory)
{
    PlatformInputFactory previous = std::move(CurrentFactory());
    CurrentFactory() = std::move(factory);
    return previous;
}

std::string PlatformInputIdText(const std::uint8_t b[16])
{
    char text[40];
    // b[3] is widened to unsigned before the shift, so a byte of 0x80 or more does not overflow a
    // signed int. Bytes 01 02 03 04 give data1 0x04030201, printed as 04030201.
    const unsigned data1 = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned>(b[3]) << 24);
    const unsigned data2 = b[4] | (b[5] << 8);
    const unsigned data3 = b[6] | (b[7] << 8);
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", data1, data2, data3,
                  b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string PlatformInputProductGuidText(std::uint16_t vendorId, std::uint16_t productId)
{
    char text[40];
    // Vendor 0x1234 with product 0xabcd gives abcd1234-0000-0000-0000-504944564944.
    std::snprintf(text, sizeof(text), "%04x%04x-0000-0000-0000-504944564944",
                  static_cast<unsigned>(productId), static_cast<unsigned>(vendorId));
    return text;
}

void PlatformInputInstanceBytes(const std::uint8_t product[16], std::uint32_t rank, std::uint8_t out[16])
{
    // Two FNV-1a hashes of the product bytes and the rank, with different seeds.
    for (int half = 0; half < 2; ++half)
    {
        std::uint64_t hash = half ? 0x84222325cbf29ce4ull : 0xcbf29ce484222325ull;
        auto mix = [&hash](std::uint8_t byte)
        {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        };
        for (int i = 0; i < 16; ++i)
            mix(product[i]);
        // The rank is mixed in low byte first after the product bytes. Ranks 0 and 1 of one
        // product give different ids, while each product and rank pair gives the same bytes on
        // every run.
        for (int i = 0; i < 4; ++i)
            mix(static_cast<std::uint8_t>(rank >> (8 * i)));
        for (int i = 0; i < 8; ++i)
            out[half * 8 + i] = static_cast<std::uint8_t>(hash >> (8 * i));
    }
}

std::int32_t CPlatformInputDeviceBuffered::GetCapabilities(std::uint32_t& flags)
{
    flags = 0;
    return PlatformInput_Ok;
}

std::int32_t CPlatformInputDeviceBuffered::GetInfo(std::string& instanceId, std::string& productId,
                                                   std::string& instanceName, std::string& productName)
{
    instanceId = m_Info.m_InstanceId;
    productId = m_Info.m_ProductId;
    instanceName = m_Info.m_InstanceName;
    productName = m_Info.m_ProductName;
    return PlatformInput_Ok;
}

std::int32_t CPlatformInputDeviceBuffered::EnumObjects(std::vector<SPlatformInputObject>& objects)
{
    objects = m_Info.m_Objects;
    return PlatformInput_Ok;
}

std::int32_t CPlatformInputDeviceBuffered::SetAxisRange(std::uint32_t objectIndex, std::int32_t min,
                                                        std::int32_t max)
{
    // min must be below max so that the span ScaleAxis multiplies by is positive. The index is the
    // object's position in the full object list.
    if (objectIndex >= m_Info.m_Objects.size() || !IsAxis(m_Info.m_Objects[objectIndex].m_Type) || min >= max)
        return PlatformInput_InvalidParam;
    // Ranges grow on first use, and axes never set keep the default 0..65535.
    if (m_Ranges.size() < m_Info.m_Objects.size())
        m_Ranges.resize(m_Info.m_Objects.size());
    m_Ranges[objectIndex] = {min, max};
    return PlatformInput_Ok;
}

bool CPlatformInputDeviceBuffered::GetObjectName(std::uint32_t, std::string&)
{
    // Keys and mouse inputs keep the engine's own names.
    return false;
}

std::int32_t CPlatformInputDeviceBuffered::SetCooperativeLevel(bool foreground, bool exclusive)
{
    // The level and the buffer size cannot change while acquired; Unacquire first to change them.
    if (m_Acquired)
        return PlatformInput_Fail;
    m_Foreground = foreground;
    m_Exclusive = exclusive;
    return PlatformInput_Ok;
}

std::int32_t CPlatformInputDeviceBuffered::SetBufferSize(std::uint32_t events)
{
    if (m_Acquired)
        return PlatformInput_Fail;
    m_BufferSize = events;
    return PlatformInput_Ok;
}

std::int32_t CPlatformInputDeviceBuffered::Acquire()
{
    // An unplugged device reports DeviceNotReg even without focus, because the plug test comes
    // first.
    if (!IsPlugged())
        return PlatformInput_DeviceNotReg;
    if (m_Foreground && !HasFocus())
        return PlatformInput_OtherAppHasPriority;
    m_Acquired = true;
    // Clears any unread loss, so it is not reported after reacquiring.
    m_LostPending = false;
    return PlatformInput_Ok;
}

std::int32_t CPlatformInputDeviceBuffered::Unacquire()
{
    m_Acquired = false;
    m_Buffer.clear();
    return PlatformInput_Ok;
}

void CPlatformInputDeviceBuffered::CheckLoss()
{
    if (m_Acquired && (!IsPlugged() || (m_Foreground && !HasFocus())))
    {
        m_Acquired = false;
        m_LostPending = true;
        m_Buffer.clear();
    }
}

std::int32_t CPlatformInputDeviceBuffered::Poll()
{
    CheckLoss();
    // After a loss the first Poll returns InputLost, and later ones return NotAcquired until
    // Acquire succeeds.
    if (m_LostPending)
    {
        m_LostPending = false;
        return PlatformInput_InputLost;
    }
    return m_Acquired ? PlatformInput_Ok : PlatformInput_NotAcquired;
}

std::int32_t CPlatformInputDeviceBuffered::GetBufferedData(SPlatformInputEvent* events, std::uint32_t& count)
{
    const std::int32_t result = Poll();
    if (result != PlatformInput_Ok)
    {
        // On failure nothing is moved. events must hold at least count entries.
        count = 0;
        return result;
    }
    std::uint32_t moved = 0;
    while (moved < count && !m_Buffer.empty())
    {
        events[moved++] = m_Buffer.front();
        m_Buffer.pop_front();
    }
    count = moved;
    return PlatformInput_Ok;
}

void CPlatformInputDeviceBuffered::Deliver(const SPlatformInputEvent& event)
{
    // The loss check runs first, so an event that arrives after the focus went is dropped. With
    // the default buffer size of 0 nothing is kept, and a full buffer drops the newest event.
    CheckLoss();
    if (m_Acquired && m_Buffer.size() < m_BufferSize)
        m_Buffer.push_back(event);
}

std::uint32_t CPlatformInputDeviceBuffered::ScaleAxis(std::uint32_t objectIndex, std::int32_t raw) const
{
    const SRange range = objectIndex < m_Ranges.size() ? m_Ranges[objectIndex] : SRange{};
    const std::int64_t span = static_cast<std::int64_t>(range.m_Max) - range.m_Min;
    // 64-bit math keeps the raw offset times span from overflowing. With range -100..100, raw 0
    // gives -100 + 32768*200/65535 = -100 + 100 = 0. The default range maps -32768 to 0 and 32767
    // to 65535.
    const std::int64_t value = range.m_Min + (static_cast<std::int64_t>(raw) + 32768) * span / 65535;
    return static_cast<std::uint32_t>(value);
}
