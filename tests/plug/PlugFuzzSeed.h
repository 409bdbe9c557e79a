// Saves and loads nodes through engine files in memory, each file kept as a
// seed of the knv_read fuzz target (foundation/FuzzSeed.h writes the seeds).
#pragma once

#include "foundation/FuzzSeed.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwNod.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

// Saves the node as an engine file in memory (also as the seed of that name)
// and loads it back.
inline CMwNodRef<CMwNod> SaveAndLoadWithSeed(CMwNod& nod, const char* seedName)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, &nod, 0));
    WriteKnvReadSeed(seedName, stream);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    EXPECT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out));
    return CMwNodRef<CMwNod>(out);
}
