/*
 * Stores one translation per key for CFuncKeysTrans, archives them as raw floats, removes them
 * together with their key times, and maps them through an isometry.
 */
#include "anim/FuncKeysTrans.h"

#include "anim/FuncKeysArchive.h"

static_assert(sizeof(GmVec3) == 12, "a translation key is three raw floats");

MW_REGISTER_CLASS(CFuncKeysTrans, CFuncKeys)

u32 CFuncKeysTrans::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CFuncKeys::ArchiveChunk(ar, chunkId);
    FuncArchiveRawArray(ar, m_Trans, "Translation keys");
    return 0;
}

void CFuncKeysTrans::RemoveAllKeys()
{
    CFuncKeys::RemoveAllKeys();
    m_Trans.Clear();
}

void CFuncKeysTrans::RemoveKey(u32 key)
{
    // An out-of-range key is ignored, so no time is removed without its translation.
    if (key >= GetKeyCount())
        return;
    CFuncKeys::RemoveKey(key);
    FuncArrayRemove(m_Trans, key);
}

void CFuncKeysTrans::Transform(const GmIso4& m)
{
    for (GmVec3& p : m_Trans)
    {
        // Copied first, since SetTransformed writes p while it reads its source.
        const GmVec3 old = p;
        p.SetTransformed(old, m);
    }
}

GmVec3 CFuncKeysTrans::GetTrans(u32 key) const
{
    const GmVec3* p = FuncArrayAt(m_Trans, key);
    return p ? *p : GmVec3{0.0f, 0.0f, 0.0f};
}
