// CMwCmdAffectIdentNum: registration, its chunk and Assign.
#include "script/MwCmdAffectIdentNum.h"

#include "foundation/base/ClassicArchive.h"
#include "script/BlockVariable.h"
#include "script/MwScriptNumbers.h"

#include <bit>

MW_REGISTER_CLASS(CMwCmdAffectIdentNum, CMwCmdAffectIdent)

u32 CMwCmdAffectIdentNum::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdAffectIdent::ArchiveChunk(ar, chunkId);
    // The component passes through an unsigned word because the archive stores a Nat32; -1 is
    // written as 0xFFFFFFFF and reads back as -1.
    u32 component = static_cast<u32>(m_Component);
    ar.ArchiveNat32(&component);
    m_Component = static_cast<s32>(component);
    return 0;
}

void CMwCmdAffectIdentNum::Assign()
{
    const auto* source = static_cast<const CMwCmdExpNum*>(GetSource());
    // Any other number type returns before GetTarget, so it assigns nothing and logs nothing.
    if (!source ||
        (source->m_Type != CMwCmdExpNum::Type_Integer && source->m_Type != CMwCmdExpNum::Type_Real))
        return;
    const bool integer = source->m_Type == CMwCmdExpNum::Type_Integer;
    if (m_Component == -1)
    {
        CBlockVariable* variable = GetTarget((1u << BlockVariable_Integer) | (1u << BlockVariable_Real));
        if (!variable)
            return;
        // An Integer source keeps its raw word, while a Real source is truncated from its bits
        // (-2.7 gives -2). A Real variable stores the float bits of the source, converting an
        // Integer source to float.
        if (variable->GetType() == BlockVariable_Integer)
            variable->SetWord(integer ? source->m_Value
                                      : static_cast<u32>(ScriptRealToInteger(source->GetRealBits())));
        else
            variable->SetWord(std::bit_cast<u32>(source->GetRealValue()));
        return;
    }
    CBlockVariable* variable =
        GetTarget((1u << BlockVariable_Vec2) | (1u << BlockVariable_Vec3) | (1u << BlockVariable_Iso4));
    if (!variable)
        return;
    // The component is checked against the float count: component 2 on a Vec2 (count 2) fails and
    // logs, and so does any negative value other than -1.
    if (m_Component < 0 ||
        static_cast<u32>(m_Component) >= CBlockVariable::GetFloatCount(variable->GetType()))
    {
        LogTypeMismatch();
        return;
    }
    // A variable read from a file has no storage until it is made, and GetFloats would return null
    // without it.
    variable->MakeStorage();
    variable->GetFloats()[m_Component] = source->GetRealValue();
}
