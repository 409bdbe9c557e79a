// CFuncKeysTransQuat: a translation and a rotation per key; the translation
// is interpolated linearly, the rotation spherically (the keyed motion of a
// mobile object). Removing keys removes both values.
#pragma once

#include "anim/FuncKeysTrans.h"
#include "foundation/param/MwMemberInfo.h"
#include "geometry/GmQuat.h"

class CMwMemberPath;

class CFuncKeysTransQuat : public CFuncKeysTrans
{
    MW_DECLARE_CLASS(CFuncKeysTransQuat, 0x05004000)
    MW_DECLARE_MEMBERS();
    MW_CHUNK_LIST(CFuncKeysTrans, {ClassId, MwChunk_ReadWrite})

public:
    static constexpr u32 MemberAddTransQuatKey = ClassId;
    static constexpr u32 ChunkValues = ClassId;

    CFuncKeysTransQuat() = default;

    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    void RemoveAllKeys() override;
    void RemoveKey(u32 key) override;

    // The value at t; false, out unchanged, without keys or values.
    bool GetValue(f32 t, TransQuat& out, u32& lower) const;
    // The rotation at t; false, out unchanged, without keys or values.
    bool GetRotation(f32 t, GmQuat& out, u32& lower) const;
    // Rotation and translation of key i; false, out unchanged, past the values.
    bool GetKey(u32 key, TransQuat& out) const;
    // Inserts a key (replacing one within KeyEps inside the range); its index.
    u32 AddKey(f32 t, const GmVec3& trans, const GmQuat& rot);
    // A key at the last key time plus 1 (0 without keys): translation 0,
    // rotation stored as the four floats (0, 0, 1, 0).
    void AppendDefaultKey();
    // Procedure AddTransQuatKey (X, Pos, Dir, Up): a key at X at Pos, turned
    // so that Z runs along Dir with Up above; nothing when an argument is missing.
    void AddTransQuatKey(CMwMemberPath* path);

    // Rotation i; the identity past the values.
    GmQuat GetQuat(u32 key) const;

    const CExactArray<GmQuat>& GetQuats() const { return m_Quats; }
    CExactArray<GmQuat>& GetQuats() { return m_Quats; }

protected:
    // The rotation between the keys around t, with the pair and the factor;
    // false without keys or rotations (out unchanged).
    bool BlendRotation(f32 t, GmQuat& out, u32& lower, u32& upper, f32& factor) const;

    CExactArray<GmQuat> m_Quats;
};
