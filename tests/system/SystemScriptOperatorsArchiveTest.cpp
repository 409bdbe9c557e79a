// Scripts using the operator, cast and string expressions through the
// engine's archive: saved in release format (binary, text, compressed) they
// load back with every expression in place and run. With
// SALVORIN_SCRIPT_SEEDS set to a folder, the bytes are written there as
// "operators_<form>" (seeds of the script_read fuzz target).
#include "KnvTestUtil.h"
#include "SystemTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"
#include "foundation/param/MwMemberInfo.h"
#include "script/MwCmdScriptClasses.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

// Integer and real literals both use CMwCmdExpNum. The setter used fixes the literal's type, which
// decides how mixed operators like 7 + 2.5 evaluate.
CMwCmdExpNum* OperatorsInt(s32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetInteger(value);
    return num;
}

CMwCmdExpNum* Real(f32 value)
{
    CMwCmdExpNum* num = new CMwCmdExpNum;
    num->SetReal(value);
    return num;
}

CMwCmdExpBool* Bool(u32 value)
{
    CMwCmdExpBool* b = new CMwCmdExpBool;
    b->m_Bool = value;
    return b;
}

CMwCmdExpString* String(const char* text)
{
    CMwCmdExpString* s = new CMwCmdExpString;
    s->m_String.Set(text);
    return s;
}

// Bin builds a two-operand expression of class T from m_Value1 and m_Value2, and Un below builds a
// one-operand one from m_Operand. Their other fields keep their defaults, so callers set m_Type,
// m_Enum or flags afterwards where needed.
template <class T, class A, class B>
T* Bin(A* a, B* b)
{
    T* nod = new T;
    nod->m_Value1 = a;
    nod->m_Value2 = b;
    return nod;
}

template <class T, class A>
T* Un(A* a)
{
    T* nod = new T;
    nod->m_Operand = a;
    return nod;
}

CMwCmdExpVec2* Vec2(f32 x, f32 y)
{
    CMwCmdExpVec2* v = new CMwCmdExpVec2;
    v->m_Exp1 = Real(x);
    v->m_Exp2 = Real(y);
    return v;
}

CMwCmdExpVec3* Vec3(f32 x, f32 y, f32 z)
{
    CMwCmdExpVec3* v = new CMwCmdExpVec3;
    v->m_Exp1 = Real(x);
    v->m_Exp2 = Real(y);
    v->m_Exp3 = Real(z);
    return v;
}

// Identity axes with a translation of tx along x. In exact arithmetic, Iso4(5) times its inverse
// is the identity, so moved equals crossed.
CMwCmdExpIso4* Iso4(f32 tx)
{
    CMwCmdExpIso4* iso = new CMwCmdExpIso4;
    iso->m_AxisX = Vec3(1, 0, 0);
    iso->m_AxisY = Vec3(0, 1, 0);
    iso->m_AxisZ = Vec3(0, 0, 1);
    iso->m_Position = Vec3(tx, 0, 0);
    return iso;
}

// main { int n; bool b; string s; vec3 v; n = ...; b = ...; s = ...; v = ... }
// with one statement per group of expressions, every class among them.
CMwNodRef<CMwCmdBlockMain> BuildOperatorsScript()
{
    CMwNodRef<CMwCmdBlockMain> main(new CMwCmdBlockMain);
    main->m_Id = MwId::CreateFromName("Operators");
    // Each of the four variables is written only by the assignments below. There are two
    // assignments to n, then one each to b, s and v.
    main->DeclareVariable(CFastString("n"), BlockVariable_Integer, 0);
    main->DeclareVariable(CFastString("b"), BlockVariable_Bool, 0);
    main->DeclareVariable(CFastString("s"), BlockVariable_String, 0);
    main->DeclareVariable(CFastString("v"), BlockVariable_Vec3, 0);
    // Each call appends one CMwCmdAffectIdent, so the statement order n, n, b, s, v is the index
    // order the test compares read against built by.
    const auto assign = [&](const char* name, CMwCmdExp* source)
    {
        CMwCmdAffectIdent* affect = new CMwCmdAffectIdent;
        affect->m_Target.m_Name.Set(name);
        affect->m_Source = source;
        main->AddCmd(affect);
    };
    // ((7 + 2.5) - 3 * 4) / 2 ^ -1, negated; an integer division by zero
    assign("n", Un<CMwCmdExpNeg>(
                    Bin<CMwCmdExpDiv>(Bin<CMwCmdExpSub>(Bin<CMwCmdExpAdd>(OperatorsInt(7), Real(2.5f)),
                                                        Bin<CMwCmdExpMult>(OperatorsInt(3), OperatorsInt(4))),
                                      Bin<CMwCmdExpPower>(OperatorsInt(2), OperatorsInt(-1)))));
    // The dividend is the smallest s32 and the divisor is zero. The test asks only that the read
    // and built copies print the same text after running, and that the whole script returns 1.
    assign("n", Bin<CMwCmdExpDiv>(OperatorsInt(-2147483647 - 1), OperatorsInt(0)));
    // !(1 < 2 && 2 <= 2.0) || (3 > 1 && 3 >= 4) || 1 == 1.0 || "a" != 1
    assign("b",
           Bin<CMwCmdExpOr>(
               Bin<CMwCmdExpOr>(
                   Un<CMwCmdExpNot>(Bin<CMwCmdExpAnd>(Bin<CMwCmdExpInf>(OperatorsInt(1), OperatorsInt(2)),
                                                      Bin<CMwCmdExpInfEgal>(OperatorsInt(2), Real(2)))),
                   Bin<CMwCmdExpAnd>(Bin<CMwCmdExpSup>(OperatorsInt(3), OperatorsInt(1)),
                                     Bin<CMwCmdExpSupEgal>(OperatorsInt(3), OperatorsInt(4)))),
               Bin<CMwCmdExpOr>(Bin<CMwCmdExpEgal>(OperatorsInt(1), Real(1)),
                                Bin<CMwCmdExpDiff>(String("a"), OperatorsInt(1)))));
    // Trunc(Upper("a.b") ~ OperatorsInt(Enum(1)), ".", true, left)
    CMwCmdExpEnum* e = new CMwCmdExpEnum;
    // The enum comes from the CMwExample Enum2 member, and the cast back to an enum reuses it so
    // both conversions work on one enum.
    e->m_Enum = CMwMemberInfo::FromMemberId(CMwExample::Member_Enum2)->AsEnum();
    CMwCmdExpEnumCastedNum* cast = Un<CMwCmdExpEnumCastedNum>(Un<CMwCmdExpNumCastedEnum>(e));
    cast->m_Enum = e->m_Enum;
    CMwCmdExpStringUpDownCase* upper = Un<CMwCmdExpStringUpDownCase>(String("a.b"));
    // Set to 1 for upper case, as the comment above the group names it; the flag is a plain field,
    // not an expression.
    upper->m_UpperCase = 1;
    CMwCmdExpStringTrunc* trunc = new CMwCmdExpStringTrunc;
    trunc->m_Source = Bin<CMwCmdExpStringConcat>(upper, cast);
    trunc->m_Separator = String(".");
    // Whether the separator is kept is an expression, while the side to keep is a plain field set
    // to 1 for left.
    trunc->m_IncludeSeparator = Bool(1);
    trunc->m_KeepLeft = 1;
    assign("s", trunc);
    // ((a + b - (-a)) * 2 x c) at (T * T^-1) + -(2 (u + u - u)) . u
    CMwCmdExpVec3* sum = Bin<CMwCmdExpVec3Sub>(Bin<CMwCmdExpVec3Add>(Vec3(1, 2, 3), Vec3(0, 1, 0)),
                                               Un<CMwCmdExpVec3Neg>(Vec3(1, 0, 0)));
    CMwCmdExpVec3* crossed =
        Bin<CMwCmdExpVec3Product>(Bin<CMwCmdExpVec3Mult>(OperatorsInt(2), sum), Vec3(0, 0, 1));
    CMwCmdExpIso4* identity = Bin<CMwCmdExpIso4Mult>(Iso4(5), Un<CMwCmdExpIso4Inverse>(Iso4(5)));
    CMwCmdExpVec3* moved = Bin<CMwCmdExpVec3MultIso>(crossed, identity);
    CMwCmdExpVec2* flat = Un<CMwCmdExpVec2Neg>(Bin<CMwCmdExpVec2Mult>(
        Real(2), Bin<CMwCmdExpVec2Sub>(Bin<CMwCmdExpVec2Add>(Vec2(1, 1), Vec2(0, 1)), Vec2(1, 0))));
    CMwCmdExpNumDotProduct2* dot2 = Bin<CMwCmdExpNumDotProduct2>(flat, Vec2(1, 1));
    // Both dot products are marked real, since their operands are built from real literals and
    // they feed the real sum below.
    dot2->m_Type = CMwCmdExpNum::Type_Real;
    CMwCmdExpNumDotProduct3* dot3 = Bin<CMwCmdExpNumDotProduct3>(moved, Vec3(1, 1, 1));
    dot3->m_Type = CMwCmdExpNum::Type_Real;
    // moved is referenced twice, by dot3 and by this product, so the saved script holds one nod
    // reached from two places in the tree.
    assign("v", Bin<CMwCmdExpVec3Mult>(Bin<CMwCmdExpAdd>(dot2, dot3), moved));
    // As in the seed test, the main is saved as a root with no parent block.
    main->SetParentBlock(nullptr);
    return main;
}

std::string OperatorsArchiveBytes(const CClassicBufferMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

TEST(SystemScriptArchive, ScriptsWithOperatorsLoadAndRun)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    const struct
    {
        u32 m_Options;
        const char* m_Seed;
    } forms[] = {{8, "operators_binary"}, {8 | 1, "operators_text"}, {8 | 2, "operators_compressed"}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.m_Seed);
        // The script is rebuilt for each form because the comparison loop runs the built copy's
        // expressions, so each save starts from one that has not been run.
        CMwNodRef<CMwCmdBlockMain> source = BuildOperatorsScript();
        CClassicBufferMemory stream;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).SaveToMemory(&stream, source.Get(), form.m_Options));
        const std::string bytes = OperatorsArchiveBytes(stream);
        engine->RemoveMemoryFid(&stream);
        if (const char* folder = std::getenv("SALVORIN_SCRIPT_SEEDS"))
            std::ofstream(std::string(folder) + "/" + form.m_Seed, std::ios::binary) << bytes;

        CClassicBufferMemory in;
        in.Write(bytes.data(), static_cast<u32>(bytes.size()));
        CMwNod* out = nullptr;
        ASSERT_TRUE(CSystemNodArchive(engine.Get()).LoadFromMemory(&in, out));
        CMwNodRef<CMwNod> held = out;
        engine->RemoveMemoryFid(&in);
        ASSERT_TRUE(out && out->IsKindOf(CMwCmdBlockMain::ClassId));
        CMwCmdBlockMain* main = static_cast<CMwCmdBlockMain*>(out);
        ASSERT_EQ(main->GetCmdCount(), source->GetCmdCount());
        // For each statement, the loaded and built source expressions must share a class. Both are
        // then run and their ToString texts compared, with the statement index in the failure
        // message.
        for (u32 i = 0; i < main->GetCmdCount(); ++i)
        {
            // Every statement can be cast to an assignment because BuildOperatorsScript adds
            // nothing else.
            CMwCmdExp* read = static_cast<CMwCmdAffectIdent*>(main->GetCmd(i))->m_Source.Get();
            CMwCmdExp* built = static_cast<CMwCmdAffectIdent*>(source->GetCmd(i))->m_Source.Get();
            ASSERT_EQ(read->GetClassId(), built->GetClassId());
            read->Run();
            built->Run();
            CFastString readText, builtText;
            read->ToString(readText);
            built->ToString(builtText);
            EXPECT_STREQ(readText.GetText(), builtText.GetText()) << i;
        }
        CMwNodReals host;
        // After the expressions are checked one by one, the whole loaded script runs on a
        // CMwNodReals host and must return 1.
        EXPECT_EQ(main->RunOnNod(&host), 1u);
    }
}
} // namespace
