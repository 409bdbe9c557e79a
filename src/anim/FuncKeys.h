// CFuncKeys: the base of the keyed functions: ascending key times to which
// each subclass attaches one value per key, and the search of the keys around
// a time.
//
// The search starts at the index where the caller's previous search ended
// and scans cyclically forward, so that evaluations at increasing times cost
// one or two comparisons; all comparisons allow KeyEps. Before the first key
// the pair is (0, 0), after the last (n-1, n-1), both with factor 0, so
// values hold the end keys' values. The factor is not clamped.
//
// Key times and values live in separate chunks with their own counts, and
// Reset / RemoveKey of a class that does not extend them leave the value
// arrays as they were: every lookup checks the indices it uses against its
// value array and answers the class's empty value when the value is missing.
#pragma once

#include "anim/Func.h"
#include "foundation/base/ExactArray.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"

class CFuncKeys : public CFunc
{
    MW_DECLARE_CLASS(CFuncKeys, 0x05002000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFunc, {ClassId, MwChunk_Read}, {ClassId + 1, MwChunk_ReadWrite},
                  {ClassId + 2, MwChunk_Read}, {ClassId + 3, MwChunk_ReadWrite})

public:
    static constexpr f32 KeyEps = 0.00001f;
    static constexpr u32 NoKey = 0xFFFFFFFFu;
    static constexpr u32 MemberXs = ClassId;
    static constexpr u32 MemberReset = ClassId + 1;
    static constexpr u32 ChunkOldName = ClassId;
    static constexpr u32 ChunkTimes = ClassId + 1;
    static constexpr u32 ChunkOldRange = ClassId + 2;
    static constexpr u32 ChunkId = ClassId + 3;

    CFuncKeys() = default;
    ~CFuncKeys() override = default;

    MwId* GetMwIdPtr() override { return &m_Id; }
    // An element of Xs takes the value; the whole array and elements at or
    // beyond the count are not set.
    u32 VirtualSet(CMwMemberPath* path, const void* value) override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;

    // ---- Operations added to CMwNod's, in table order ----
    virtual bool HasKeyDurations() const;
    virtual f32 GetKeyDuration(u32 key) const;
    virtual void SetKeyDuration(u32 key, f32 seconds);
    // False, out untouched, unless the class names its keys.
    virtual bool GetKeyName(u32 key, CFastString& out) const;
    // Frees the key times (and, in the classes that extend it, the values).
    virtual void RemoveAllKeys();
    // Removes key time i (and the values of the classes that extend it);
    // nothing for an index at or beyond the count.
    virtual void RemoveKey(u32 key);
    // The node that key i holds (a sound, ...); null by default, past the
    // values and for a key without one.
    virtual CMwNod* GetKeyNod(u32 key) const;

    // ---- Search ----
    // The lower index of the keys around t, searched from index (in/out);
    // NoKey without keys.
    void FindKey(f32 t, u32& index) const;
    // Both indices around t, searched from lower (in/out).
    void FindKeyPair(f32 t, u32& lower, u32& upper) const;
    // FindKeyPair, then the factor between the two keys; false (factor not
    // written) without keys.
    bool GetFactor(f32 t, u32& lower, u32& upper, f32& factor) const;
    // Inserts t at its place and returns its index; a key within KeyEps of t
    // inside the range is removed first through RemoveKey. The subclass
    // inserts its value at the index returned.
    u32 InsertKeyTime(f32 t);

    u32 GetKeyCount() const { return m_Xs.GetCount(); }
    const CExactArray<f32>& GetXs() const { return m_Xs; }
    CExactArray<f32>& GetXs() { return m_Xs; }

protected:
    CExactArray<f32> m_Xs;
    MwId m_Id;
};
