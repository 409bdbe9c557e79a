// The chunk list of the weather toys (the wind field and its gusts): the
// toy's chunks, then the class's own; the mobil's chunk 0x0A011005 is only
// read (the toys build their trees in code and do not store them).
#pragma once

#include "scene/SceneToy.h"

#include <cstddef>

namespace MeteoToyChunks
{
inline constexpr u32 ReadOnlyMobilChunk = 0x0A011005;

template <std::size_t N>
u32 Count(const CSceneToy& toy, const SMwChunk (&)[N])
{
    return toy.CSceneToy::GetChunkCount() + static_cast<u32>(N);
}

template <std::size_t N>
u32 Id(const CSceneToy& toy, u32 index, const SMwChunk (&own)[N])
{
    const u32 inherited = toy.CSceneToy::GetChunkCount();
    if (index < inherited)
        return toy.CSceneToy::GetChunkId(index);
    index -= inherited;
    return index < N ? own[index].m_ChunkId : MwChunk_End;
}

template <std::size_t N>
u32 Flags(const CSceneToy& toy, u32 chunkId, const SMwChunk (&own)[N])
{
    if (chunkId == ReadOnlyMobilChunk)
        return MwChunk_Read;
    for (const SMwChunk& chunk : own)
        if (chunk.m_ChunkId == chunkId)
            return chunk.m_Flags;
    return toy.CSceneToy::GetChunkFlags(chunkId);
}
} // namespace MeteoToyChunks
