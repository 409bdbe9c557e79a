/*
 * Converts the adapter identifier and the capability record to their little-endian archive bytes
 * and back. A writer or reader keeps a running position over the caller's fixed-size block. The
 * identifier functions walk its fields by hand. The caps functions pass the writer or reader to
 * SRenderCaps::ForEachField, so the byte layout follows that template's field order. A write and
 * its matching read must visit the same fields in the same order for a round trip to give back the
 * record.
 */
#include "platform/render/RenderRecords.h"

#include <cstring>

namespace
{
// Little-endian field writer and reader over a fixed byte block.
struct SByteWriter
{
    // Not owned: the caller's block must be large enough for every byte the walk writes, since Put
    // and Bytes do no bounds checks.
    uint8_t* m_Bytes;
    uint32_t m_Position = 0;

    void Put(uint64_t value, uint32_t size)
    {
        // Lowest byte first: for value 0x0801 and size 4 the bytes are 01 08 00 00.
        for (uint32_t i = 0; i < size; ++i)
            m_Bytes[m_Position++] = static_cast<uint8_t>(value >> (8 * i));
    }
    void operator()(uint32_t value) { Put(value, 4); }
    // The float's bit pattern is stored unchanged, not converted to an integer, so the reader's
    // memcpy restores the exact value.
    void operator()(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Put(bits, 4);
    }
    void Bytes(const void* data, uint32_t size)
    {
        std::memcpy(m_Bytes + m_Position, data, size);
        m_Position += size;
    }
};

struct SByteReader
{
    const uint8_t* m_Bytes;
    uint32_t m_Position = 0;

    uint64_t Get(uint32_t size)
    {
        uint64_t value = 0;
        // The inverse of Put: bytes 01 08 00 00 give back 0x0801.
        for (uint32_t i = 0; i < size; ++i)
            value |= static_cast<uint64_t>(m_Bytes[m_Position++]) << (8 * i);
        return value;
    }
    void operator()(uint32_t& value) { value = static_cast<uint32_t>(Get(4)); }
    void operator()(float& value)
    {
        const uint32_t bits = static_cast<uint32_t>(Get(4));
        std::memcpy(&value, &bits, 4);
    }
    void Bytes(void* data, uint32_t size)
    {
        std::memcpy(data, m_Bytes + m_Position, size);
        m_Position += size;
    }
};

} // namespace

void RenderWriteAdapterIdentifier(const SRenderAdapterIdentifier& record,
                                  uint8_t (&bytes)[SRenderAdapterIdentifier::ByteSize])
{
    SByteWriter out{bytes};
    out.Bytes(record.m_Driver, SRenderAdapterIdentifier::TextSize);
    out.Bytes(record.m_Description, SRenderAdapterIdentifier::TextSize);
    // The version takes 8 bytes; 512 + 512 + 8 + 4 * 4 + 16 + 4 = 1068, the whole ByteSize.
    out.Put(record.m_DriverVersion, 8);
    out(record.m_VendorId);
    out(record.m_DeviceId);
    out(record.m_SubSysId);
    out(record.m_Revision);
    out.Bytes(record.m_DeviceIdentifier, 16);
    out(record.m_WhqlLevel);
}

void RenderReadAdapterIdentifier(const uint8_t (&bytes)[SRenderAdapterIdentifier::ByteSize],
                                 SRenderAdapterIdentifier& record)
{
    SByteReader in{bytes};
    in.Bytes(record.m_Driver, SRenderAdapterIdentifier::TextSize);
    in.Bytes(record.m_Description, SRenderAdapterIdentifier::TextSize);
    record.m_DriverVersion = in.Get(8);
    in(record.m_VendorId);
    in(record.m_DeviceId);
    in(record.m_SubSysId);
    in(record.m_Revision);
    in.Bytes(record.m_DeviceIdentifier, 16);
    in(record.m_WhqlLevel);
}

void RenderWriteCaps(const SRenderCaps& record, uint8_t (&bytes)[SRenderCaps::ByteSize])
{
    SByteWriter out{bytes};
    // Each of the 53 fields picks the uint32_t or float overload, which fills 212 bytes.
    SRenderCaps::ForEachField(record, out);
}

void RenderReadCaps(const uint8_t (&bytes)[SRenderCaps::ByteSize], SRenderCaps& record)
{
    SByteReader in{bytes};
    // The reader's overloads take references, so here ForEachField runs over the mutable record
    // and fills it.
    SRenderCaps::ForEachField(record, in);
}
