// Fuzz target: a reference buffer read through the chunk loop from outside
// bytes. The first byte chooses the form (bit 0: text); the rest is the
// stream. Node references are indices into a table of three nodes (any other
// index is no node). Every failure must be a CClassicBufferException, and the
// buffer must count exactly the entries it holds.
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNod.h"
#include "foundation/nod/MwRefBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace
{
class CTableArchive : public CClassicArchive
{
public:
    void ArchiveNodRef(CMwNod*& nod) override
    {
        u32 index = 0xFFFFFFFF;
        ArchiveNat32(&index);
        nod = index < 3 ? m_Nods[index] : nullptr;
    }
    CMwNod* m_Nods[3] = {};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    CMwNod nods[3];
    for (CMwNod& n : nods)
        n.AddRef();
    auto stream = std::make_unique<CClassicBufferMemory>();
    stream->Write(data + 1, static_cast<u32>(size - 1));
    CTableArchive archive;
    for (u32 i = 0; i < 3; ++i)
        archive.m_Nods[i] = &nods[i];
    archive.OpenRead(std::move(stream), true);
    archive.SetText((data[0] & 1) != 0);

    CMwRefBuffer* buffer = new CMwRefBuffer;
    buffer->AddRef();
    try
    {
        buffer->Archive(archive);
    }
    catch (const CClassicBufferException&)
    {
    }
    // Every reference the buffer holds is one of its entries.
    u32 held[3] = {};
    for (u32 i = 0; i < buffer->GetCount() && buffer->HoldsRefs(); ++i)
        for (u32 k = 0; k < 3; ++k)
            held[k] += buffer->GetAt(i) == &nods[k] ? 1 : 0;
    for (u32 k = 0; k < 3; ++k)
        if (nods[k].GetRefCount() != 1 + held[k])
            __builtin_trap();
    buffer->Release();
    for (CMwNod& n : nods)
        if (n.GetRefCount() != 1)
            __builtin_trap();
    return 0;
}
