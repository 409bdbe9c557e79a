// Shared set-up of the fuzz targets that read one engine file (.Knv) of a
// family of classes from outside bytes: the first byte of the input chooses
// the expected class from the target's list (modulo its length), the rest is
// the file in memory. A load must succeed with a node of that class or fail
// with none, and leave no memory file id behind once the stream's is
// removed.
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "plug/base/PlugFile.h"
#include "system/SystemEngine.h"
#include "system/SystemFids.h"
#include "system/SystemNodArchive.h"

#include <cstddef>
#include <cstdint>

// The class registry and a system engine, made once per process; file
// names read in the files choose their classes by extension, as the game's
// start-up sets up.
inline CSystemEngine* NodFileFuzzEngine()
{
    static CSystemEngine* s_Engine = []
    {
        CMwClassInfo::InitAll();
        CPlugFile::InstallFileClassHook();
        return new CSystemEngine;
    }();
    return s_Engine;
}

// The node the bytes hold, of the class (null when the load fails). Traps
// when the load's answer and its node disagree, when the node is of another
// class, or when a memory file id outlives the load.
inline CMwNodRef<CMwNod> NodFileFuzzLoad(const uint8_t* data, size_t size, u32 classId)
{
    CSystemEngine* engine = NodFileFuzzEngine();
    CClassicBufferMemory stream;
    if (size != 0)
        stream.Write(data, static_cast<u32>(size));
    stream.Rewind();
    CMwNod* out = nullptr;
    bool loaded = false;
    {
        CSystemNodArchive loader(engine);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        loader.SetExpectedClassId(classId);
        loaded = loader.LoadFromMemory(&stream, out);
    }
    if (loaded != (out != nullptr) || (out && !out->IsKindOf(classId)))
        __builtin_trap();
    engine->RemoveMemoryFid(&stream);
    if (engine->GetMemoryFids()->GetLeafCount() != 0)
        __builtin_trap();
    return CMwNodRef<CMwNod>(out);
}
