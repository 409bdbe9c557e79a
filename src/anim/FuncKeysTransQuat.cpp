/*
 * Adds a rotation array beside the inherited translations, so that each key holds a TransQuat. The
 * translation is blended linearly and the rotation by slerp, both with the factor from the same
 * key search. Adding and removing keys keeps times, translations and rotations at the same
 * indices. The AddTransQuatKey procedure, exposed through the member table, builds a key's
 * rotation from a direction and an up vector.
 */
#include "anim/FuncKeysTransQuat.h"

#include "anim/FuncKeysArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMat3.h"

static_assert(sizeof(GmQuat) == 16, "a rotation key is four raw floats w, x, y, z");

MW_REGISTER_CLASS(CFuncKeysTransQuat, CFuncKeysTrans)

namespace
{
// The procedure's four arguments in order, all inputs: a real and three vectors. The three tables
// must stay the same length and in the same order.
const u32 s_AddKeyArgTypes[] = {EMwType_Real, EMwType_Vec3, EMwType_Vec3, EMwType_Vec3};
const char* const s_AddKeyArgNames[] = {"X", "Pos", "Dir", "Up"};
const u8 s_AddKeyArgDirections[] = {MwArg_In, MwArg_In, MwArg_In, MwArg_In};
} // namespace

struct CFuncKeysTransQuat::SMwMembers
{
    using C = CFuncKeysTransQuat;
    static inline CMwMemberInfoProc AddTransQuatKey = MwMemberProc(
        MemberAddTransQuatKey, "AddTransQuatKey", MW_PROC(C, AddTransQuatKey), "AddTransQuatKey",
        MwAccess_Write, MwToolFlags_Default, s_AddKeyArgTypes, s_AddKeyArgNames, s_AddKeyArgDirections);
    static inline CMwMemberInfo* const Table[] = {&AddTransQuatKey};
};
MW_REGISTER_MEMBERS(CFuncKeysTransQuat, CFuncKeysTransQuat::SMwMembers::Table)

u32 CFuncKeysTransQuat::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ChunkValues)
        return CFuncKeysTrans::ArchiveChunk(ar, chunkId);
    FuncArchiveRawArray(ar, m_Quats, "Rotation keys");
    return 0;
}

void CFuncKeysTransQuat::RemoveAllKeys()
{
    CFuncKeysTrans::RemoveAllKeys();
    m_Quats.Clear();
}

void CFuncKeysTransQuat::RemoveKey(u32 key)
{
    // Checked here as well as in the base, so that a rotation is removed only with its key.
    if (key >= GetKeyCount())
        return;
    CFuncKeysTrans::RemoveKey(key);
    // Removed after the base has removed the time and the translation, at the same index.
    FuncArrayRemove(m_Quats, key);
}

bool CFuncKeysTransQuat::BlendRotation(f32 t, GmQuat& out, u32& lower, u32& upper, f32& factor) const
{
    if (!GetFactor(t, lower, upper, factor))
        return false;
    const GmQuat* q0 = FuncArrayAt(m_Quats, lower);
    const GmQuat* q1 = FuncArrayAt(m_Quats, upper);
    // There can be fewer rotations than keys, so each index is checked.
    if (!q0 || !q1)
        return false;
    out.Slerp(*q0, *q1, factor);
    return true;
}

bool CFuncKeysTransQuat::GetValue(f32 t, TransQuat& out, u32& lower) const
{
    u32 upper = 0;
    f32 f = 0.0f;
    GmQuat rot;
    if (!BlendRotation(t, rot, lower, upper, f))
        return false;
    // The same pair indexes the translations, so both parts of the value come from the same two
    // keys.
    const GmVec3* t0 = FuncArrayAt(m_Trans, lower);
    const GmVec3* t1 = FuncArrayAt(m_Trans, upper);
    if (!t0 || !t1)
        return false;
    // With a factor of 0.25, the translation is three quarters of the first plus a quarter of the
    // second.
    out.m_Trans = *t0 * (1.0f - f) + *t1 * f;
    out.m_Quat = rot;
    return true;
}

bool CFuncKeysTransQuat::GetRotation(f32 t, GmQuat& out, u32& lower) const
{
    u32 upper = 0;
    f32 f = 0.0f;
    // Blended into a local, so out is left unchanged on failure.
    GmQuat rot;
    if (!BlendRotation(t, rot, lower, upper, f))
        return false;
    out = rot;
    return true;
}

bool CFuncKeysTransQuat::GetKey(u32 key, TransQuat& out) const
{
    const GmVec3* t = FuncArrayAt(m_Trans, key);
    const GmQuat* q = FuncArrayAt(m_Quats, key);
    if (!t || !q)
        return false;
    out.m_Quat = *q;
    out.m_Trans = *t;
    return true;
}

u32 CFuncKeysTransQuat::AddKey(f32 t, const GmVec3& trans, const GmQuat& rot)
{
    const u32 index = InsertKeyTime(t);
    // Both values go at the index the time received, which keeps the three arrays aligned.
    FuncArrayInsert(m_Trans, index, trans);
    FuncArrayInsert(m_Quats, index, rot);
    return index;
}

void CFuncKeysTransQuat::AppendDefaultKey()
{
    const u32 n = GetKeyCount();
    // One past the last key time, so the new key lands at the end; a last time of 4.5 gives 5.5.
    const f32 t = n != 0 ? m_Xs[n - 1] + 1.0f : 0.0f;
    GmQuat rot;
    rot.Set(0.0f, 0.0f, 1.0f, 0.0f);
    AddKey(t, GmVec3{0.0f, 0.0f, 0.0f}, rot);
}

void CFuncKeysTransQuat::AddTransQuatKey(CMwMemberPath* path)
{
    if (!path)
        return;
    s32 cache = -1;
    const f32* x = static_cast<const f32*>(path->GetProcArg(0, MwPathKind_ArgReal, cache));
    const GmVec3* pos = static_cast<const GmVec3*>(path->GetProcArg(1, MwPathKind_ArgVec3, cache));
    const GmVec3* dir = static_cast<const GmVec3*>(path->GetProcArg(2, MwPathKind_ArgVec3, cache));
    const GmVec3* up = static_cast<const GmVec3*>(path->GetProcArg(3, MwPathKind_ArgVec3, cache));
    // If any argument is missing, no key is added.
    if (!x || !pos || !dir || !up)
        return;
    GmMat3 m;
    // The frame built from the direction and up vectors becomes the key's rotation.
    m.SetFromDirUp(*dir, *up);
    GmQuat rot;
    rot.SetFromMat3(m);
    AddKey(*x, *pos, rot);
}

GmQuat CFuncKeysTransQuat::GetQuat(u32 key) const
{
    const GmQuat* q = FuncArrayAt(m_Quats, key);
    GmQuat identity;
    identity.SetIdentity();
    return q ? *q : identity;
}
