// CMwCmdExpNumFunction: a Num expression that either applies a built-in
// function to its Num argument (abs, sqrt, cos, sin, tan, acos, asin, atan,
// exp, ln, round: indexes 0 to 10, computed in double and stored as a float;
// round gives an Integer, the others a Real) or, with no argument, calls a
// script function through its call record (index 11) and copies the 4 result
// bytes, read by the type the file stored.
//
// Chunks: 0x01046000 with the type alone (no value), then 0x01055000: the
// argument (null allowed), the index and, only for index 11, the call record.
#pragma once

#include "script/MwCmdExpNum.h"
#include "script/MwCmdUserCall.h"

class CMwCmdExpNumFunction : public CMwCmdExpNum
{
    MW_DECLARE_CLASS(CMwCmdExpNumFunction, MwScriptClassId::CMwCmdExpNumFunction)
    MW_CHUNK_LIST(CMwCmdExpNum, {MwScriptClassId::CMwCmdExpNumFunction, MwChunk_ReadWrite})
public:
    enum : u32
    {
        Function_Abs = 0,
        Function_Sqrt,
        Function_Cos,
        Function_Sin,
        Function_Tan,
        Function_Acos,
        Function_Asin,
        Function_Atan,
        Function_Exp,
        Function_Ln,
        Function_Round,
        Function_User, // no built-in: the call record's function
        BuiltinCount = Function_User,
    };

    // The built-in names in index order (exact, case-sensitive).
    static constexpr const char* BuiltinNames[BuiltinCount] = {
        "abs", "sqrt", "cos", "sin", "tan", "acos", "asin", "atan", "exp", "ln", "round",
    };

    CMwCmdExpNumFunction() = default;
    ~CMwCmdExpNumFunction() override { m_Call.Unlink(this); }

    void Run() override;
    void SetParentBlock(CMwCmdBlock* block) override;
    void SetThisNod(CMwNod* nod) override;
    void GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const override;
    void DropScriptChildren() override;
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override;
    // The called function going away leaves the call without a function.
    void OnDependencyDestroyed(CMwNod* nod) override;
    void OnDependencyReleased(CMwNod* nod) override;

    // Selects the built-in of that name: the type becomes Real, and on a match
    // the index becomes the name's (round: Integer); an unknown name keeps the
    // index.
    void SetFunctionName(const char* name);

    // The value of a built-in (index 0 to 9) for x, computed in double.
    static f64 ComputeBuiltin(u32 index, f64 x);
    // x rounded to the nearest integer, halves away from zero (a negative zero
    // counts as zero), made an Integer by ScriptRealToInteger: beyond 32 bits
    // the low 32 bits are kept; NaN, infinities and 2^63 or more give 0.
    static s32 RoundHalfAway(f64 x);

    // The script-function call, used when there is no argument: its result
    // is copied only when it is a Num and this node's type is 0 or 1 (a call
    // without a function or result, or refused, keeps the value).
    CMwCmdUserCall m_Call;
    CMwNodRef<CMwCmdExpNum> m_Argument;
    u32 m_FunctionIndex = Function_User;
};
