// CMwCmdExpNumFunction: the built-in functions, the script-function call,
// binding and the archive form.
#include "script/MwCmdExpNumFunction.h"

#include "foundation/base/ClassicArchive.h"
#include "script/MwScriptArchive.h"
#include "script/MwScriptNumbers.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CMwCmdExpNumFunction, CMwCmdExpNum)

f64 CMwCmdExpNumFunction::ComputeBuiltin(u32 index, f64 x)
{
    // Any index other than 0 to 9, including round and the user index, returns x unchanged.
    switch (index)
    {
    case Function_Abs:
        return std::fabs(x);
    case Function_Sqrt:
        // Domain errors follow <cmath>: sqrt of a negative gives NaN, acos or asin outside [-1, 1]
        // give NaN, ln of a negative gives NaN and ln(0) gives -infinity.
        return std::sqrt(x);
    case Function_Cos:
        return std::cos(x);
    case Function_Sin:
        return std::sin(x);
    case Function_Tan:
        return std::tan(x);
    case Function_Acos:
        return std::acos(x);
    case Function_Asin:
        return std::asin(x);
    case Function_Atan:
        return std::atan(x);
    case Function_Exp:
        return std::exp(x);
    case Function_Ln:
        return std::log(x);
    default:
        return x;
    }
}

s32 CMwCmdExpNumFunction::RoundHalfAway(f64 x)
{
    // The sign is removed and 0.5 added before conversion, then the sign is restored. For -2.5
    // that gives fabs 2.5 + 0.5 = 3.0, so the result is -3, matching the halves-away rule.
    const s32 n = ScriptRealToInteger(std::fabs(x) + 0.5);
    return x < 0.0 ? ScriptWrapNeg(n) : n;
}

void CMwCmdExpNumFunction::SetFunctionName(const char* name)
{
    // The type becomes Real even for a null name or an unknown name.
    m_Type = Type_Real;
    if (!name)
        return;
    for (u32 i = 0; i < BuiltinCount; ++i)
    {
        // Only an exact match selects an index. Only round switches the type to Integer.
        if (std::strcmp(name, BuiltinNames[i]) != 0)
            continue;
        m_FunctionIndex = i;
        if (i == Function_Round)
            m_Type = Type_Integer;
        return;
    }
}

void CMwCmdExpNumFunction::Run()
{
    // With an argument, the built-in path runs and the call record is ignored.
    if (m_Argument)
    {
        m_Argument->Run();
        // An Integer argument becomes a float first, so integers above 2^24 can lose precision
        // before the function runs.
        const f64 x = static_cast<f64>(m_Argument->GetRealValue());
        // Real is set before the index is checked. An index of 11 or more with an argument
        // therefore leaves a Real that holds the old value bytes.
        m_Type = Type_Real;
        if (m_FunctionIndex < Function_Round)
            SetReal(static_cast<f32>(ComputeBuiltin(m_FunctionIndex, x)));
        else if (m_FunctionIndex == Function_Round)
            SetInteger(RoundHalfAway(x));
        return;
    }
    // The call is evaluated even when the result copy is later skipped because the type is neither
    // 0 nor 1.
    const void* result = m_Call.Evaluate(GetKind());
    if (result && (m_Type == Type_Integer || m_Type == Type_Real))
        std::memcpy(&m_Value, result, sizeof(m_Value));
}

void CMwCmdExpNumFunction::SetParentBlock(CMwCmdBlock* block)
{
    // The base always gets the block. Then only the argument gets it, or only the call record when
    // there is no argument.
    CMwCmdExpNum::SetParentBlock(block);
    if (m_Argument)
        m_Argument->SetParentBlock(block);
    else
        m_Call.SetParentBlock(block);
}

void CMwCmdExpNumFunction::SetThisNod(CMwNod* nod)
{
    // Only the argument or the call record receives the node. The base's SetThisNod is not called.
    if (m_Argument)
        m_Argument->SetThisNod(nod);
    else
        m_Call.SetThisNod(nod);
}

void CMwCmdExpNumFunction::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    // The argument is listed before the call record's children.
    if (m_Argument)
        children.Add(m_Argument.Get());
    m_Call.GetScriptChildren(children);
}

void CMwCmdExpNumFunction::DropScriptChildren()
{
    // Both the argument and the call record's children are dropped, whichever one is in use.
    m_Argument.Reset();
    m_Call.DropScriptChildren();
}

u32 CMwCmdExpNumFunction::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    // The Num chunk stores the type alone.
    if (chunkId == CMwCmdExpNum::ClassId)
    {
        ar.ArchiveNat32(&m_Type);
        return 0;
    }
    if (chunkId != ClassId)
        return CMwCmdExpNum::ArchiveChunk(ar, chunkId);
    // Order matters: the index must be archived before it is tested, because the call record is
    // present only for Function_User.
    ScriptArchiveChild(ar, m_Argument, CMwCmdExpNum::ClassId, false, this, chunkId);
    ar.ArchiveNat32(&m_FunctionIndex);
    if (m_FunctionIndex == Function_User)
        m_Call.Archive(ar, this, chunkId);
    return 0;
}

void CMwCmdExpNumFunction::OnDependencyDestroyed(CMwNod* nod)
{
    // The base handles the dependency only when the call record did not claim it.
    if (!m_Call.OnDependencyGone(nod))
        CMwCmdExpNum::OnDependencyDestroyed(nod);
}

void CMwCmdExpNumFunction::OnDependencyReleased(CMwNod* nod)
{
    // When the call record used the released node, this node is also removed from that node's
    // dependants.
    if (m_Call.OnDependencyGone(nod))
        nod->DependantRemoveAndCollect(this);
    else
        CMwCmdExpNum::OnDependencyReleased(nod);
}
