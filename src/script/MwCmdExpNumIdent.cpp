// CMwCmdExpNumIdent: binding, reading and writing back numbers, components
// and lengths.
#include "script/MwCmdExpNumIdent.h"

#include "foundation/base/ClassicArchive.h"

#include <cmath>

MW_REGISTER_CLASS(CMwCmdExpNumIdent, CMwCmdExpNum)

namespace
{
// The float a component reads or writes: null for a component the type lacks.
f32* Component(const CBlockVariable& variable, s32 component, f32* zeros)
{
    // A negative component, or one at or beyond the type's float count, yields null. For example,
    // component 2 of a Vec2 yields null.
    const u32 count = CBlockVariable::GetFloatCount(variable.GetType());
    if (component < 0 || static_cast<u32>(component) >= count)
        return nullptr;
    f32* floats = variable.GetFloats();
    // A variable with no float storage reads as the caller's zeros.
    return floats ? floats + component : zeros;
}
} // namespace

u32 CMwCmdExpNumIdent::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId == CMwCmdExpNum::ClassId)
    {
        ar.ArchiveNat32(&m_Type);
        return 0;
    }
    if (chunkId == ClassId)
    {
        // This chunk has no component, so -1 marks the whole variable.
        m_Access.Archive(ar);
        m_Component = -1;
        return 0;
    }
    if (chunkId == ClassId + 1)
    {
        m_Access.Archive(ar);
        // The component is archived as a Nat32, so -1 is written as 0xFFFFFFFF and read back as
        // -1.
        u32 component = static_cast<u32>(m_Component);
        ar.ArchiveNat32(&component);
        m_Component = static_cast<s32>(component);
        return 0;
    }
    return CMwCmdExpNum::ArchiveChunk(ar, chunkId);
}

void CMwCmdExpNumIdent::Run()
{
    // Real is set first, so a missing variable leaves a Real with the old value bytes.
    m_Type = Type_Real;
    const CBlockVariable* variable = m_Access.Get(TypeMask);
    if (!variable)
        return;
    const u32 type = variable->GetType();
    // Integer and Real variables supply their raw 4 bytes along with the matching type.
    if (type == BlockVariable_Integer || type == BlockVariable_Real)
    {
        m_Type = type == BlockVariable_Integer ? Type_Integer : Type_Real;
        m_Value = variable->GetWord();
        return;
    }
    // Twelve zeros stand in for a variable with no float storage.
    f32 zeros[12] = {};
    // A valid component copies that float's bits. The type stays Real.
    if (const f32* component = Component(*variable, m_Component, zeros))
    {
        m_Value = std::bit_cast<u32>(*component);
        return;
    }
    // Component -1 of a Vec2 or Vec3 gives its length, computed in float. For (3, 4) the length is
    // 5. An Iso4, or any other invalid component, keeps the old value.
    if (m_Component == -1 && type != BlockVariable_Iso4)
    {
        const f32* v = variable->GetFloats() ? variable->GetFloats() : zeros;
        f32 sum = v[0] * v[0] + v[1] * v[1];
        if (type == BlockVariable_Vec3)
            sum += v[2] * v[2];
        m_Value = std::bit_cast<u32>(std::sqrt(sum));
    }
}

void CMwCmdExpNumIdent::WriteBack()
{
    CBlockVariable* variable = m_Access.Get(TypeMask);
    if (!variable)
        return;
    const u32 type = variable->GetType();
    // Integer and Real variables take the raw 4 bytes whatever m_Type holds, so a Real node can
    // write float bits into an Integer variable.
    if (type == BlockVariable_Integer || type == BlockVariable_Real)
    {
        variable->SetWord(m_Value);
        return;
    }
    if (m_Component < 0 || static_cast<u32>(m_Component) >= CBlockVariable::GetFloatCount(type))
        return; // the length: nothing to store
    // The float is written through the storage MakeStorage provides. An Integer node value is
    // converted first, so 3 is stored as 3.0f.
    variable->MakeStorage();
    variable->GetFloats()[m_Component] = GetRealValue();
}
