// Fuzz target: an identifier and a small node read through the chunk loop
// from outside bytes. The first byte chooses the form (bit 0: text); the rest
// is the stream. Every failure must be a CClassicBufferException.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace
{
// A node with a current chunk (read and written) and an older one (read only).
class CFuzzNod : public CMwNod
{
public:
    static constexpr u32 ChunkCurrent = 0x01FFE000;
    static constexpr u32 ChunkOlder = ChunkCurrent + 1;
    MW_CHUNK_LIST(CMwNod, {ChunkCurrent, MwChunk_ReadWrite}, {ChunkOlder, MwChunk_Read})

    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        switch (chunkId)
        {
        case ChunkCurrent:
            ar.ArchiveNat32(&m_Count);
            ar.ArchiveString(&m_Label);
            m_Id.Archive(ar);
            ar.ArchiveReal(&m_Real);
            return 0;
        case ChunkOlder:
            ar.ArchiveBool(m_Flags, 2);
            ar.ArchiveNat16(&m_Short);
            return 0;
        default:
            return CMwNod::ArchiveChunk(ar, chunkId);
        }
    }
    void OnLoaded() override { ++m_Loaded; }

    MwId m_Id;
    u32 m_Count = 0;
    CFastString m_Label;
    f32 m_Real = 0.0f;
    u32 m_Flags[2] = {};
    u16 m_Short = 0;
    u32 m_Loaded = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    auto stream = std::make_unique<CClassicBufferMemory>();
    stream->Write(data + 1, static_cast<u32>(size - 1));
    CClassicArchive archive;
    archive.OpenRead(std::move(stream), true);
    archive.SetText((data[0] & 1) != 0);
    try
    {
        MwId id;
        id.Archive(archive);
        CFastString text = id.GetName();
        (void)id.GetNameEntry();

        CFuzzNod nod;
        nod.Archive(archive);
        if (nod.m_Loaded != 1)
            __builtin_trap();
        text = nod.m_Id.GetName();
    }
    catch (const CClassicBufferException&)
    {
    }
    return 0;
}
