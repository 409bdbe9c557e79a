// Test helper: a binary ".Knv" file made by hand around one main node's
// chunks, with a node that counts its destructions for the references a
// reader drops. Include from one test file of a test program (it registers
// the class).
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <string>

// Made inline where a file names a node that its reader only reads past.
class CTestDroppedNod : public CMwNod
{
    MW_DECLARE_CLASS(CTestDroppedNod, 0x0B0F9000)
public:
    ~CTestDroppedNod() override { ++s_Destroyed; }
    static inline u32 s_Destroyed = 0;
};
MW_REGISTER_CLASS(CTestDroppedNod, CMwNod)

inline std::string DroppedU32(u32 v)
{
    std::string s;
    for (u32 i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A reference to table entry `index` that makes a CTestDroppedNod there.
inline std::string DroppedNodInline(u32 index)
{
    return DroppedU32(index) + DroppedU32(CTestDroppedNod::ClassId) + DroppedU32(MwChunk_End);
}

// The main node of class `classId` with the given chunks (each an id followed
// by its values), `nodeCount` table entries, no file references; loaded from
// memory, null when the load fails.
inline CMwNodRef<CMwNod> LoadHandMadeKnv(u32 classId, u32 nodeCount, const std::string& chunks)
{
    CMwClassInfo::InitAll();
    const std::string bytes = std::string("KNV\x05\x00"
                                          "BUUR",
                                          9) +
                              DroppedU32(classId) + DroppedU32(nodeCount) + DroppedU32(0) + chunks +
                              DroppedU32(MwChunk_End);
    CSystemEngine engine;
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CMwNod* out = nullptr;
    {
        CSystemNodArchive archive(&engine);
        archive.LoadFromMemory(&stream, out);
    }
    engine.RemoveMemoryFid(&stream);
    return CMwNodRef<CMwNod>(out);
}
