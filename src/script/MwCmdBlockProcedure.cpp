// CMwCmdBlockProcedure: the call, its parameters, the nesting limits and the
// archive form.
#include "script/MwCmdBlockProcedure.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "script/MwCmdBlockFunction.h"
#include "script/MwCmdExpNum.h"
#include "script/MwCmdScriptClasses.h"
#include "script/MwScriptArchive.h"
#include "script/MwScriptNumbers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

MW_REGISTER_CLASS(CMwCmdBlockProcedure, CMwCmdBlock)

// The nested-call limit. A script call nests on the native stack: the call,
// the procedure block's Run, the statement or expression that called (and
// the blocks and expressions between the body and that statement). Measured
// in the sanitizer build (ci preset: g++ 12, -O1, AddressSanitizer and
// UndefinedBehaviorSanitizer), two functions calling each other from an
// assignment inside an If of their bodies take 1760 bytes of stack per
// nesting level: 3,518,240 bytes (3.4 MiB) for the 2000 nested calls allowed
// (ScriptProcedureTest's NestedCallStackFitsTheMainThread prints the
// figure), inside the 4 MiB stack budget and the main thread's 8 MiB, with
// room for the host below. Bodies that nest their call much deeper in
// statements are stopped by ScriptMaxCallStackBytes first.

namespace
{
u32 s_NestedCalls = 0;
uptr s_OutermostFrame = 0;

// Counts one nested call for its scope.
class CNestedCall
{
public:
    CNestedCall()
    {
        if (s_NestedCalls++ == 0)
            s_OutermostFrame = reinterpret_cast<uptr>(__builtin_frame_address(0));
    }
    ~CNestedCall() { --s_NestedCalls; }
    CNestedCall(const CNestedCall&) = delete;
    CNestedCall& operator=(const CNestedCall&) = delete;
};

// The native stack taken since the outermost call (the stack grows down).
uptr StackUsedByCalls()
{
    if (s_NestedCalls == 0)
        return 0;
    const uptr here = reinterpret_cast<uptr>(__builtin_frame_address(0));
    return s_OutermostFrame > here ? s_OutermostFrame - here : 0;
}

void LogFlushed(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}

// The expression kind whose values a variable of that type holds.
s32 KindOfVariableType(u32 type)
{
    switch (type)
    {
    case BlockVariable_Bool:
        return MwExpKind_Bool;
    case BlockVariable_Integer:
    case BlockVariable_Real:
        return MwExpKind_Num;
    case BlockVariable_String:
        return MwExpKind_String;
    case BlockVariable_Class:
        return MwExpKind_Class;
    case BlockVariable_Enum:
        return MwExpKind_Enum;
    case BlockVariable_Vec2:
        return MwExpKind_Vec2;
    case BlockVariable_Vec3:
        return MwExpKind_Vec3;
    case BlockVariable_Iso4:
        return MwExpKind_Iso4;
    default:
        return MwExpKind_None;
    }
}

// The final value of one parameter, held until it is written back.
struct SParameterValue
{
    bool m_Valid = false;
    u32 m_Type = BlockVariable_Untyped;
    CFastString m_String;
    alignas(8) f32 m_Floats[12] = {}; // the value word, node pointer or vector
};
} // namespace

CMwCmdBlockProcedure::CMwCmdBlockProcedure()
{
    // The call pushes and pops the frames.
    m_Flags &= ~Flag_FramePerRun;
}

CMwCmdBlockProcedure::~CMwCmdBlockProcedure() = default;

u32 CMwCmdBlockProcedure::GetNestedCallCount()
{
    return s_NestedCalls;
}

void CMwCmdBlockProcedure::LogOnce(bool& logged, const char* text)
{
    if (logged)
        return;
    logged = true;
    LogFlushed(text);
}

// Call (arguments, n of them):
// 1. Refused, with ScriptRecursionWarning and nothing evaluated, run or
//    written back, when the block holds more than ScriptMaxProcedureFrames
//    frames, when ScriptMaxNestedCalls calls are already in progress, or when
//    the calls in progress took ScriptMaxCallStackBytes of stack.
// 2. Each argument runs, in order (all of them; only as many as there are
//    parameters are passed, the excess logged once).
// 3. A fresh frame unless the block is being resumed.
// 4. Parameter i takes argument i as its source for one Run (its
//    evaluate-source flag is clear: the value is assigned, the argument not
//    run again), then its own source again.
// 5. The body runs.
// 6. Each parameter variable's value is copied out into a holder of its own.
// 7. The frame is saved when the body suspended, else popped.
// 8. Each argument takes its holder's value (SetValue) and stores it back
//    where it read it (WriteBack): variables and members change, literals
//    and computed values only take it.
// An argument whose expression kind does not fit its parameter (the class
// the parameter's assignment takes, the type of its variable) is neither
// passed nor written back (logged once).
void CMwCmdBlockProcedure::Call(const CFastBuffer<CMwNodRef<CMwCmdExp>>& args)
{
    if (GetFrameCount() > ScriptMaxProcedureFrames || s_NestedCalls >= ScriptMaxNestedCalls ||
        StackUsedByCalls() > ScriptMaxCallStackBytes)
    {
        LogFlushed(ScriptRecursionWarning);
        return;
    }
    CNestedCall nested;

    const u32 argCount = args.GetCount();
    if (argCount > m_Parameters.GetCount())
        LogOnce(m_TooManyArgumentsLogged, ScriptTooManyArgumentsWarning);
    const u32 n = std::min(argCount, m_Parameters.GetCount());
    // The arguments are copied: a host changing the caller's list meanwhile
    // changes nothing here.
    std::vector<CMwNodRef<CMwCmdExp>> arguments(args.GetData(), args.GetData() + argCount);

    for (CMwNodRef<CMwCmdExp>& arg : arguments)
        if (arg)
            arg->Run();

    if (!(m_Flags & Flag_Sleeping))
        PushFrame();

    for (u32 i = 0; i < n; ++i)
    {
        CMwCmdAffectIdent* parameter = m_Parameters[i].Get();
        CMwCmdExp* arg = arguments[i].Get();
        if (!parameter || !arg)
            continue;
        if (!arg->IsKindOf(parameter->GetSourceClassId()))
        {
            LogOnce(m_ArgumentTypeLogged, ScriptArgumentTypeWarning);
            continue;
        }
        CMwNodRef<CMwCmdExp> own = std::exchange(parameter->m_Source, CMwNodRef<CMwCmdExp>(arg));
        parameter->Run();
        parameter->m_Source = std::move(own);
    }

    CMwCmdExp* result = nullptr;
    CMwCmdExp** const outerSlot = std::exchange(m_ReturnSlot, &result);
    Run();
    m_ReturnSlot = outerSlot;

    std::unique_ptr<SParameterValue[]> values(new SParameterValue[n]);
    for (u32 i = 0; i < n; ++i)
    {
        CMwCmdAffectIdent* parameter = m_Parameters[i].Get();
        const CBlockVariable* variable = parameter ? parameter->m_Target.m_Variable : nullptr;
        if (!variable || KindOfVariableType(variable->GetType()) == MwExpKind_None)
            continue;
        SParameterValue& value = values[i];
        value.m_Valid = true;
        value.m_Type = variable->GetType();
        variable->GetValue(value.m_Type == BlockVariable_String ? static_cast<void*>(&value.m_String)
                                                                : static_cast<void*>(value.m_Floats));
    }

    if (m_Flags & Flag_Sleeping)
        SaveTopFrame();
    else
        PopTopFrame();

    for (u32 i = 0; i < n; ++i)
    {
        CMwCmdExp* arg = arguments[i].Get();
        SParameterValue& value = values[i];
        if (!arg || !value.m_Valid)
            continue;
        if (arg->GetKind() != KindOfVariableType(value.m_Type))
        {
            LogOnce(m_ArgumentTypeLogged, ScriptArgumentTypeWarning);
            continue;
        }
        if (arg->GetKind() == MwExpKind_Num)
        {
            // The number in the argument's own form (an Integer parameter
            // handed back to a Real argument, or the other way round).
            const bool argIsReal = static_cast<CMwCmdExpNum*>(arg)->m_Type == CMwCmdExpNum::Type_Real;
            const bool valueIsReal = value.m_Type == BlockVariable_Real;
            u32 word = 0;
            std::memcpy(&word, value.m_Floats, sizeof(word));
            if (argIsReal && !valueIsReal)
                word = std::bit_cast<u32>(static_cast<f32>(static_cast<s32>(word)));
            else if (!argIsReal && valueIsReal)
                word = static_cast<u32>(ScriptRealToInteger(std::bit_cast<f32>(word)));
            std::memcpy(value.m_Floats, &word, sizeof(word));
        }
        arg->SetValue(value.m_Type == BlockVariable_String ? static_cast<const void*>(&value.m_String)
                                                           : static_cast<const void*>(value.m_Floats));
        arg->WriteBack();
    }
    OnCallEnded(result);
}

void CMwCmdBlockProcedure::OnCallEnded(CMwCmdExp*) {}

void CMwCmdBlockProcedure::SetParentBlock(CMwCmdBlock* block)
{
    CMwCmdBlock::SetParentBlock(block);
    for (CMwNodRef<CMwCmdAffectIdent>& parameter : m_Parameters)
        if (parameter)
            parameter->SetParentBlock(this);
}

void CMwCmdBlockProcedure::SetThisNod(CMwNod* nod)
{
    CMwCmdBlock::SetThisNod(nod);
    for (CMwNodRef<CMwCmdAffectIdent>& parameter : m_Parameters)
        if (parameter)
            parameter->SetThisNod(nod);
}

void CMwCmdBlockProcedure::Return(CMwCmdExp* value)
{
    m_Flags |= Flag_Stopped;
    if (m_ReturnSlot)
        *m_ReturnSlot = value;
}

bool CMwCmdBlockProcedure::StopSuspensionInProcedure(CMwCmdBlock* block)
{
    CMwCmdBlock* procedure = block;
    while (procedure && !procedure->IsKindOf(ClassId))
        procedure = procedure->GetParentBlock();
    if (!procedure)
        return false;
    LogOnce(static_cast<CMwCmdBlockProcedure*>(procedure)->m_SleepLogged, ScriptSleepInProcedureWarning);
    block->Return(nullptr);
    return true;
}

void CMwCmdBlockProcedure::GetScriptChildren(CFastBuffer<CMwCmdScript*>& children) const
{
    CMwCmdBlock::GetScriptChildren(children);
    for (const CMwNodRef<CMwCmdAffectIdent>& parameter : m_Parameters)
        if (parameter)
            children.Add(parameter.Get());
}

void CMwCmdBlockProcedure::DropScriptChildren()
{
    CMwCmdBlock::DropScriptChildren();
    m_Parameters.Clear();
}

void CMwCmdBlockProcedure::AddParameter(CMwCmdAffectIdent* parameter)
{
    m_Parameters.Add(CMwNodRef<CMwCmdAffectIdent>(parameter));
    if (!parameter)
        return;
    parameter->m_EvaluateSource = 0;
    parameter->SetParentBlock(this);
}

u32 CMwCmdBlockProcedure::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CMwCmdBlock::ArchiveChunk(ar, chunkId);
    ScriptArchiveChildren(ar, m_Parameters, CMwCmdAffectIdent::ClassId, true, this, chunkId);
    if (!ar.IsWriting())
    {
        for (CMwNodRef<CMwCmdAffectIdent>& parameter : m_Parameters)
            parameter->m_EvaluateSource = 0;
    }
    return 0;
}
