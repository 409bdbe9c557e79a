// Chunk bytes for the audio resource tests, through the script tests'
// archive: words, then node references with their bodies, then more words;
// and a chunk of a node read back from such bytes.
#pragma once

#include "foundation/base/ClassicBuffer.h"
#include "foundation/nod/MwNod.h"
#include "script/ScriptTestUtil.h"

#include <initializer_list>
#include <vector>

inline std::vector<u8> AudioWordsAndNods(std::initializer_list<u32> words,
                                         std::initializer_list<CMwNod*> nods = {},
                                         std::initializer_list<u32> tail = {})
{
    CScriptTestArchive ar;
    for (u32 word : words)
        ar.ArchiveNat32(&word);
    for (CMwNod* nod : nods)
        ar.ArchiveNodRef(nod);
    for (u32 word : tail)
        ar.ArchiveNat32(&word);
    return ar.Bytes();
}

// Whether the chunk went through without a refused read.
inline bool AudioReadWith(CMwNod& nod, u32 chunkId, const std::vector<u8>& bytes)
{
    CScriptTestArchive ar(bytes, true, false);
    try
    {
        nod.ArchiveChunk(ar, chunkId);
    }
    catch (const CClassicBufferException&)
    {
        return false;
    }
    return true;
}
