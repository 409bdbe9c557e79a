// The built-in math functions of the Num function expression: the values,
// the result types, the names and the archive form.
#include "ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using F = CMwCmdExpNumFunction;

// Puts the argument and the built-in index on a new function node. Each test then holds the node
// through the returned reference.
CMwNodRef<F> NewBuiltin(u32 index, CMwCmdExpNum* argument)
{
    CMwNodRef<F> call(new F);
    call->m_Argument = argument;
    call->m_FunctionIndex = index;
    return call;
}

// Describes one argument literal. Integer cases keep their value in the f32 field as well, so one
// table can list both kinds.
struct SArgument
{
    bool m_Integer;
    f32 m_Value;
};

CMwCmdExpNum* NewArgument(const SArgument& a)
{
    // static_cast truncates toward zero, so {true, -3} becomes the Int literal -3. Every integer
    // case in the tables is a whole number, so none of them lose anything.
    return a.m_Integer ? NewInt(static_cast<s32>(a.m_Value)) : NewReal(a.m_Value);
}

// Every case expects Type_Real, even when the argument is an Int literal: Abs of Int -3 gives Real
// 3.0.
TEST(ScriptBuiltin, RealResults)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct SCase
    {
        u32 m_Index;
        SArgument m_Argument;
        f32 m_Expected;
    };
    // Each expected value is the float nearest the exact result, for example sqrt 2 as
    // 1.41421354f. Inputs outside the domain (sqrt -1, acos 1.5, asin -2, ln -1) expect NaN, and
    // ln 0 expects -inf.
    const SCase cases[] = {
        {F::Function_Abs, {true, -3}, 3.0f},
        {F::Function_Abs, {false, -2.5f}, 2.5f},
        {F::Function_Sqrt, {true, 2}, 1.41421354f},
        {F::Function_Sqrt, {false, -1.0f}, nan},
        {F::Function_Cos, {true, 0}, 1.0f},
        {F::Function_Sin, {false, 1.57079637f}, 1.0f},
        {F::Function_Tan, {false, 0.5f}, 0.546302497f},
        {F::Function_Acos, {true, -1}, 3.14159274f},
        {F::Function_Acos, {false, 1.5f}, nan},
        {F::Function_Asin, {true, 1}, 1.57079637f},
        {F::Function_Asin, {false, -2.0f}, nan},
        {F::Function_Atan, {true, 1}, 0.785398185f},
        {F::Function_Exp, {true, 0}, 1.0f},
        {F::Function_Exp, {false, 1.0f}, 2.71828175f},
        {F::Function_Ln, {true, 1}, 0.0f},
        {F::Function_Ln, {true, -1}, nan},
        {F::Function_Ln, {false, 0.0f}, -inf},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<F> call = NewBuiltin(c.m_Index, NewArgument(c.m_Argument));
        // Making the node Integer before the run shows that Run sets the type to Real and does not
        // keep the earlier one.
        call->SetInteger(77);
        call->Run();
        // BuiltinNames is indexed by the function index, so a failure names the function and its
        // argument.
        SCOPED_TRACE(testing::Message() << F::BuiltinNames[c.m_Index] << " " << c.m_Argument.m_Value);
        EXPECT_EQ(call->m_Type, F::Type_Real);
        // NaN never compares equal to anything, so NaN cases are checked with isnan. The other
        // cases use EXPECT_FLOAT_EQ, which allows a few units in the last place.
        if (std::isnan(c.m_Expected))
            EXPECT_TRUE(std::isnan(call->GetRealBits()));
        else
            EXPECT_FLOAT_EQ(call->GetRealBits(), c.m_Expected);
    }
}

TEST(ScriptBuiltin, RoundHalvesAwayFromZeroIntoAnInteger)
{
    struct SCase
    {
        SArgument m_Argument;
        s32 m_Expected;
    };
    // The result is always an Integer, and halves go away from zero: 2.5 gives 3 and -7.5 gives
    // -8. The 3.0e9 case expects 3000000000 - 4294967296 = -1294967296.
    const SCase cases[] = {
        {{false, 2.5f}, 3},
        {{false, -2.5f}, -3},
        {{false, 2.4999f}, 2},
        {{false, -0.4f}, 0},
        {{false, -0.0f}, 0},
        {{false, 0.49999997f}, 0}, // a float sum would round up to 1
        {{false, -7.5f}, -8},
        {{true, -12}, -12},
        // Beyond 32 bits the low bits are kept; beyond 64 bits, and NaN, give 0.
        {{false, 3.0e9f}, static_cast<s32>(3000000000u)},
        {{false, 1.0e20f}, 0},
        {{false, std::numeric_limits<f32>::quiet_NaN()}, 0},
        {{false, -std::numeric_limits<f32>::infinity()}, 0},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<F> call = NewBuiltin(F::Function_Round, NewArgument(c.m_Argument));
        // Making the node Real before the run shows that Round sets the type to Integer.
        call->SetReal(1.5f);
        call->Run();
        SCOPED_TRACE(testing::Message() << c.m_Argument.m_Value);
        EXPECT_EQ(call->m_Type, F::Type_Integer);
        EXPECT_EQ(call->GetInteger(), c.m_Expected);
    }
}

// These indexes are all above Function_Round. With an argument present, Run changes only the type.
TEST(ScriptBuiltin, AnIndexAboveTenWithAnArgumentOnlyMakesTheNodeReal)
{
    for (u32 index : {11u, 12u, 0xFFFFFFFFu})
    {
        CMwCmdExpNum* argument = NewInt(5);
        CMwNodRef<F> call = NewBuiltin(index, argument);
        call->SetInteger(42);
        argument->m_Type = CMwCmdExpNum::Type_Real; // ran anyway
        call->Run();
        EXPECT_EQ(call->m_Type, F::Type_Real);
        // The 42 stored by SetInteger is still there, so nothing wrote a result.
        EXPECT_EQ(call->m_Value, 42u);
    }
}

TEST(ScriptBuiltin, SetFunctionNameIsExactAndCaseSensitive)
{
    struct SCase
    {
        const char* m_Name;
        u32 m_Index;
        u32 m_Type;
    };
    // The type column uses raw numbers. Round is the only name expected to give 0; the other names
    // give 1.
    const SCase cases[] = {
        {"abs", 0, 1},
        {"sqrt", 1, 1},
        {"cos", 2, 1},
        {"sin", 3, 1},
        {"tan", 4, 1},
        {"acos", 5, 1},
        {"asin", 6, 1},
        {"atan", 7, 1},
        {"exp", 8, 1},
        {"ln", 9, 1},
        {"round", 10, 0},
        // Not names: the index stays (9, set first), the type becomes Real.
        {"Sqrt", 9, 1},
        {"sqrt ", 9, 1},
        {"ROUND", 9, 1},
        {"", 9, 1},
        {"roun", 9, 1},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<F> call(new F);
        // Index 9 and the Integer type are set first, so each case shows which fields
        // SetFunctionName writes.
        call->m_FunctionIndex = 9;
        call->m_Type = F::Type_Integer;
        call->SetFunctionName(c.m_Name);
        EXPECT_EQ(call->m_FunctionIndex, c.m_Index) << '"' << c.m_Name << '"';
        EXPECT_EQ(call->m_Type, c.m_Type) << '"' << c.m_Name << '"';
    }
    CMwNodRef<F> fresh(new F);
    // A new node starts at the script-function index, not at a built-in.
    EXPECT_EQ(fresh->m_FunctionIndex, u32(F::Function_User));
}

// Attaching the call to a block must also bind its argument: identifier x resolves to main's Real
// variable.
TEST(ScriptBuiltin, BindingReachesTheArgument)
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->DeclareVariable(CFastString("x"), BlockVariable_Real, 0);
    CMwCmdExpNumIdent* x = new CMwCmdExpNumIdent;
    x->m_Access.m_Name = "x";
    CMwNodRef<F> call = NewBuiltin(F::Function_Sqrt, x);
    main->SetParentBlock(nullptr);
    call->SetParentBlock(main.Get());
    ASSERT_NE(x->m_Access.m_Variable, nullptr);
    // The variable holds a raw word, so the bits of 16.0f are stored, and sqrt then gives 4.
    x->m_Access.m_Variable->SetWord(std::bit_cast<u32>(16.0f));
    call->Run();
    EXPECT_FLOAT_EQ(call->GetRealBits(), 4.0f);
}

// A function whose body counts its calls and returns the expression given.
struct SFunction
{
    // The counting lambda captures this. An SFunction must therefore stay where it was built,
    // because a copy would still count on the original.
    SFunction(CMwCmdExp* result)
    {
        m_Function->AddCmd(new CTestStatement([this](CTestStatement&) { ++m_Calls; }));
        if (result)
        {
            CMwCmdReturn* ret = new CMwCmdReturn;
            ret->m_Value = result;
            m_Function->AddCmd(ret);
        }
        m_Function->SetParentBlock(m_Main.Get());
    }
    // The 0xABCD value is a marker, so a test can see whether Run wrote a result. SetFunction gets
    // both the call node and the function.
    CMwNodRef<F> NewCall(u32 type)
    {
        CMwNodRef<F> call(new F);
        call->m_Type = type;
        call->m_Value = 0xABCD;
        call->m_Call.SetFunction(call.Get(), m_Function.Get());
        return call;
    }

    // The members are built in this order before the constructor body runs, so m_Main exists when
    // m_Function is attached to it.
    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    CMwNodRef<CMwCmdBlockFunction> m_Function{new CMwCmdBlockFunction};
    u32 m_Calls = 0;
};

TEST(ScriptBuiltin, WithoutArgumentTheScriptFunctionIsCalledAndItsBytesCopied)
{
    SFunction integer(NewInt(-7));
    CMwNodRef<F> call = integer.NewCall(F::Type_Integer);
    call->Run();
    // With no argument the node runs the script function once and takes its result.
    EXPECT_EQ(integer.m_Calls, 1u);
    EXPECT_EQ(call->m_Type, F::Type_Integer);
    EXPECT_EQ(call->GetInteger(), -7);

    // The stored type tells how the 4 bytes are read: they are not converted.
    SFunction real(NewReal(2.5f));
    CMwNodRef<F> asReal = real.NewCall(F::Type_Real);
    asReal->Run();
    EXPECT_EQ(asReal->GetRealBits(), 2.5f);
    CMwNodRef<F> asInteger = real.NewCall(F::Type_Integer);
    asInteger->Run();
    EXPECT_EQ(asInteger->m_Type, F::Type_Integer);
    // A Real 2.5 read through an Integer node stays as its IEEE bits, 0x40200000.
    EXPECT_EQ(asInteger->m_Value, std::bit_cast<u32>(2.5f));

    // Another stored type: the function runs, the value stays.
    CMwNodRef<F> other = real.NewCall(7);
    other->Run();
    // asReal, asInteger and other each ran the body once, which makes three.
    EXPECT_EQ(real.m_Calls, 3u);
    EXPECT_EQ(other->m_Value, 0xABCDu);
}

TEST(ScriptBuiltin, ACallWithoutFunctionOrNumResultKeepsTheValue)
{
    // No Return, a String result, no function at all (also a built-in index
    // with no argument, which a valid script never stores).
    SFunction none(nullptr);
    SFunction text(new CMwCmdExpString);
    CMwNodRef<F> calls[] = {none.NewCall(F::Type_Integer), text.NewCall(F::Type_Integer), CMwNodRef<F>(new F),
                            CMwNodRef<F>(new F)};
    // calls[2] and calls[3] are bare nodes with no function. They get the marker by hand.
    calls[2]->m_Value = calls[3]->m_Value = 0xABCD;
    calls[3]->m_FunctionIndex = F::Function_Sqrt;
    for (CMwNodRef<F>& call : calls)
    {
        call->Run();
        EXPECT_EQ(call->m_Value, 0xABCDu);
    }
    // The two functions that exist still run once, even though no value comes back.
    EXPECT_EQ(none.m_Calls, 1u);
    EXPECT_EQ(text.m_Calls, 1u);
}

TEST(ScriptBuiltin, ArchiveKeepsTheCallRecordOfIndexEleven)
{
    CMwNodRef<CMwCmdBlockFunction> function(new CMwCmdBlockFunction);
    CMwCmdReturn* ret = new CMwCmdReturn;
    ret->m_Value = NewInt(3);
    function->AddCmd(ret);
    CMwNodRef<F> call(new F);
    call->m_Call.SetFunction(call.Get(), function.Get());
    // One argument is added to the record, so the read can be shown to keep the call record.
    call->m_Call.m_Args.Add(CMwNodRef<CMwCmdExp>(NewInt(1)));
    // Saved alone: the function's body is written with the record.
    CMwNodRef<CMwNod> read = LoadScriptNod(SaveScriptNod(call.Get()));
    ASSERT_TRUE(read && read->GetClassId() == F::ClassId);
    F* back = static_cast<F*>(read.Get());
    EXPECT_EQ(back->m_FunctionIndex, u32(F::Function_User));
    EXPECT_FALSE(back->m_Argument);
    EXPECT_EQ(back->m_Call.m_Args.GetCount(), 1u);
    // Nothing held the function read with it (a main block's Methods would):
    // it went with the read, and the call forgot it.
    EXPECT_EQ(back->m_Call.GetFunction(), nullptr);
    back->Run();
    // m_Value is not archived. Run without a function then leaves it at 0.
    EXPECT_EQ(back->m_Value, 0u);

    // A built-in stores no record: the bytes after the index are the end.
    CMwNodRef<F> builtin = NewBuiltin(F::Function_Exp, NewInt(0));
    CMwNodRef<CMwNod> builtinBack = LoadScriptNod(SaveScriptNod(builtin.Get()));
    ASSERT_TRUE(builtinBack);
    EXPECT_EQ(static_cast<F*>(builtinBack.Get())->m_Call.GetFunction(), nullptr);
}

TEST(ScriptBuiltin, ArchiveKeepsTheTypeAndIndexButNoValue)
{
    for (bool text : {false, true})
    {
        CMwNodRef<F> call = NewBuiltin(F::Function_Round, NewReal(-2.5f));
        call->SetInteger(1234); // not stored: the value is computed
        // The third parameter selects the text form, so both archive forms are checked.
        const std::vector<u8> bytes = SaveScriptNod(call.Get(), true, text);
        CMwNodRef<CMwNod> read = LoadScriptNod(bytes, true, text);
        ASSERT_TRUE(read) << text;
        ASSERT_EQ(read->GetClassId(), F::ClassId);
        F* back = static_cast<F*>(read.Get());
        EXPECT_EQ(back->m_Type, F::Type_Integer);
        EXPECT_EQ(back->m_Value, 0u);
        EXPECT_EQ(back->m_FunctionIndex, u32(F::Function_Round));
        ASSERT_TRUE(back->m_Argument);
        back->Run();
        // The read node runs to -3 from -2.5, which shows that the argument and the index came
        // back.
        EXPECT_EQ(back->GetInteger(), -3);
    }
}

// This builds a file whose argument reference points to a String literal instead of a number node.
TEST(ScriptBuiltin, AnArgumentThatIsNotANumberFailsTheRead)
{
    CMwNodRef<F> call(new F);
    call->m_FunctionIndex = F::Function_Abs;
    std::vector<u8> bytes = SaveScriptNod(call.Get());
    // Replace the null argument reference by a String literal's.
    CMwNodRef<CMwCmdExpString> text(new CMwCmdExpString);
    const std::vector<u8> textBytes = SaveScriptNod(text.Get());
    const u32 null = 0xFFFFFFFF;
    const u32 chunk = F::ClassId;
    // The class id comes first (after the tag), then the chunk of that id.
    auto at = std::search(bytes.begin() + 8, bytes.end(), reinterpret_cast<const u8*>(&chunk),
                          reinterpret_cast<const u8*>(&chunk) + 4);
    ASSERT_NE(at, bytes.end());
    at += 4;
    ASSERT_EQ(std::memcmp(&*at, &null, 4), 0);
    // The string is the second node of the file: tag 1, then its class and chunks.
    std::vector<u8> nested = textBytes;
    // The first byte is rewritten to tag 1, so the String's bytes read as the file's second node.
    nested[0] = 1;
    at = bytes.erase(at, at + 4);
    bytes.insert(at, nested.begin(), nested.end());
    // Clearing the log first means only messages from this read are checked.
    TakeLog();
    EXPECT_FALSE(LoadScriptNod(bytes));
    EXPECT_NE(TakeLog().find("Script read error"), std::string::npos);
}

} // namespace
