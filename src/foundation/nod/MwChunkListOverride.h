// MW_CHUNK_LIST_OVERRIDING: MW_CHUNK_LIST (foundation/nod/MwNod.h) for a class
// that gives some of its parent's chunks other flags, for instance a class
// that neither reads nor writes one of them. The inherited ids stay in the
// enumeration at their place; only their flags change:
//
//     MW_CHUNK_LIST_OVERRIDING(CParent, ({CParent::ClassId + 2, 0}),
//                              {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_Read})
//
// An override may also name an id that no class of the chain lists, with the
// read flag: a chunk that older files hold and the class still reads when it
// meets one, without enumerating or writing it.
//
// The flags of an id are looked up in the class's own list first, then in the
// overrides, then in the parent's.
#pragma once

#include "foundation/nod/MwNod.h"

#define MW_CHUNK_UNPAREN(...) __VA_ARGS__

#define MW_CHUNK_LIST_OVERRIDING(Parent, Overrides, ...)                                  \
public:                                                                                   \
    static constexpr SMwChunk s_MwChunks[] = {__VA_ARGS__};                               \
    static constexpr SMwChunk s_MwChunkFlagOverrides[] = {MW_CHUNK_UNPAREN Overrides};    \
    u32 GetChunkCount() const override                                                    \
    {                                                                                     \
        return Parent::GetChunkCount() + static_cast<u32>(std::size(s_MwChunks));         \
    }                                                                                     \
    u32 GetChunkId(u32 index) const override                                              \
    {                                                                                     \
        const u32 inherited = Parent::GetChunkCount();                                    \
        if (index < inherited)                                                            \
            return Parent::GetChunkId(index);                                             \
        index -= inherited;                                                               \
        return index < std::size(s_MwChunks) ? s_MwChunks[index].m_ChunkId : MwChunk_End; \
    }                                                                                     \
    u32 GetChunkFlags(u32 chunkId) const override                                         \
    {                                                                                     \
        for (const SMwChunk& chunk : s_MwChunks)                                          \
            if (chunk.m_ChunkId == chunkId)                                               \
                return chunk.m_Flags;                                                     \
        for (const SMwChunk& chunk : s_MwChunkFlagOverrides)                              \
            if (chunk.m_ChunkId == chunkId)                                               \
                return chunk.m_Flags;                                                     \
        return Parent::GetChunkFlags(chunkId);                                            \
    }                                                                                     \
                                                                                          \
public:
