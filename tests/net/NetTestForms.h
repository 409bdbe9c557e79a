// Forms of the tests: a blob of bytes (plain or compressed) and an empty one.
#pragma once

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "net/NetNod.h"

#include <vector>

// Body: a byte block.
class CNetTestBlobForm : public CNetNod
{
    MW_DECLARE_CLASS(CNetTestBlobForm, 0x12FF1000)
public:
    u32 Archive(CClassicArchive& ar) override;
    bool IsReliable() const override { return true; }

    std::vector<u8> m_Bytes;
};

class CNetTestPackedForm : public CNetTestBlobForm
{
    MW_DECLARE_CLASS(CNetTestPackedForm, 0x12FF2000)
public:
    bool IsCompressed() const override { return true; }
};

class CNetTestEmptyForm : public CNetNod
{
    MW_DECLARE_CLASS(CNetTestEmptyForm, 0x12FF3000)
public:
    u32 Archive(CClassicArchive&) override { return 0; }
    bool IsReliable() const override { return false; }
};

// Bytes of a stream.
inline std::vector<u8> StreamBytes(const CClassicBufferMemory& stream)
{
    return std::vector<u8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// A stream holding bytes, at position 0.
inline void FillStream(CClassicBufferMemory& stream, const std::vector<u8>& bytes)
{
    stream.Clear();
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.Rewind();
}

// The packet of a form.
inline std::vector<u8> PacketOf(CNetNod& form)
{
    CClassicBufferMemory stream;
    form.WritePacket(stream);
    return StreamBytes(stream);
}

// A blob form whose packet is size bytes (at least 12).
inline CNetTestBlobForm* NewBlobWithPacketSize(u32 size)
{
    auto* form = new CNetTestBlobForm;
    form->m_Bytes.resize(size - 12);
    for (u32 i = 0; i < form->m_Bytes.size(); ++i)
        form->m_Bytes[i] = static_cast<u8>(i * 7 + 1);
    return form;
}

inline void PutU32(std::vector<u8>& bytes, u32 value)
{
    for (u32 i = 0; i < 4; ++i)
        bytes.push_back(static_cast<u8>(value >> (8 * i)));
}
