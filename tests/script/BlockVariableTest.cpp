// Block variables: deep copies, moves through array growth, the dependency
// link of a Class variable, type names and the embedded archive form.
#include "script/BlockVariable.h"
#include "ScriptTestUtil.h"
#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwNodReals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// For each type with separate storage, Assign gives the copy its own buffer, so changes made to
// the source afterwards never reach the copy.
TEST(BlockVariable, CopiesOwnTheirStorageAlone)
{
    const u32 types[] = {BlockVariable_String, BlockVariable_Vec2, BlockVariable_Vec3, BlockVariable_Iso4};
    for (u32 type : types)
    {
        SCOPED_TRACE(type);
        // Strings are written through GetString; the vector and Iso4 types share a float array,
        // whose second element is set here.
        CBlockVariable source(CFastString("v"), type);
        if (type == BlockVariable_String)
            source.GetString()->Set("abc");
        else
            source.GetFloats()[1] = 2.5f;
        CBlockVariable copy;
        copy.Assign(source);
        if (type == BlockVariable_String)
        {
            ASSERT_NE(copy.GetString(), source.GetString());
            source.GetString()->Set("changed");
            EXPECT_STREQ(copy.GetString()->GetText(), "abc");
        }
        else
        {
            ASSERT_NE(copy.GetFloats(), source.GetFloats());
            source.GetFloats()[1] = 7.0f;
            EXPECT_EQ(copy.GetFloats()[1], 2.5f);
        }
        // A source without storage (read from a file) empties the target.
        CBlockVariable empty;
        CScriptTestArchive ar;
        // The embedded form carries no value, so the variable read back has the type but no
        // storage. Assigning from it then clears the copy's storage rather than keeping the old
        // buffer.
        source.ArchiveEmbedded(ar);
        CScriptTestArchive in(ar.Bytes(), true, false);
        empty.ArchiveEmbedded(in);
        EXPECT_EQ(empty.GetType(), type);
        EXPECT_EQ(type == BlockVariable_String ? static_cast<void*>(empty.GetString())
                                               : static_cast<void*>(empty.GetFloats()),
                  nullptr);
        copy.Assign(empty);
        EXPECT_EQ(type == BlockVariable_String ? static_cast<void*>(copy.GetString())
                                               : static_cast<void*>(copy.GetFloats()),
                  nullptr);
    }
}

// Copies and moves of Class variables keep one link per variable, at the
// variable's current address, through the growth of their array.
TEST(BlockVariable, ClassLinksFollowCopiesAndMoves)
{
    CMwNodRef<CMwNodReals> nod(new CMwNodReals);
    // Each SetCount that grows the array moves every record, and each moved variable must carry
    // its link to its new address. Six variables give six dependants, and removing two drops the
    // count to four.
    CExactArray<CBlockVariable> array;
    array.SetCount(1);
    array[0].SetType(BlockVariable_Class);
    array[0].SetNod(nod.Get());
    for (u32 i = 1; i < 6; ++i)
    {
        array.SetCount(i + 1); // reallocates: every record moves
        array[i].Assign(array[i - 1]);
    }
    EXPECT_EQ(nod->GetDependantCount(), 6u);
    array.RemoveRange(0, 2);
    EXPECT_EQ(nod->GetDependantCount(), 4u);
    nod.Reset(); // the last counted reference goes: every variable reads null
    for (const CBlockVariable& variable : array)
        EXPECT_EQ(variable.GetNod(), nullptr);
}

TEST(BlockVariable, DestroyedNodReadsNullAndDropsSpareThisAndKept)
{
    CMwNodReals host;
    // DropNodUnlessKept clears the nod only when the variable is not kept and is not named "this".
    // A dropped link also leaves the host's dependant count, taking it from 1 to 0.
    struct SCase
    {
        const char* m_Name;
        u32 m_Kept;
        bool m_Dropped;
    };
    const SCase cases[] = {{"x", 0, true}, {"x", 1, false}, {"this", 0, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CBlockVariable variable(CFastString(c.m_Name), BlockVariable_Class);
        variable.m_Kept = c.m_Kept;
        variable.SetNod(&host);
        variable.DropNodUnlessKept();
        EXPECT_EQ(variable.GetNod() == nullptr, c.m_Dropped);
        EXPECT_EQ(host.GetDependantCount(), c.m_Dropped ? 0u : 1u);
    }
    // A nod destroyed while a variable links it clears that variable, which then reads null.
    CBlockVariable variable(CFastString("x"), BlockVariable_Class);
    {
        CMwNodReals dying;
        variable.SetNod(&dying);
    }
    EXPECT_EQ(variable.GetNod(), nullptr);
}

// Plain types name their C++ type, and Class names its class from the qualifier with a trailing
// star. Enum, Untyped and an unknown class id all give an empty name.
TEST(BlockVariable, TypeNames)
{
    struct SCase
    {
        u32 m_Type;
        u32 m_Qualifier;
        const char* m_Name;
    };
    const SCase cases[] = {
        {BlockVariable_Bool, 0, "Bool"},       {BlockVariable_Integer, 0, "Integer"},
        {BlockVariable_Real, 0, "Real"},       {BlockVariable_String, 0, "CFastString"},
        {BlockVariable_Vec2, 0, "GmVec2"},     {BlockVariable_Vec3, 0, "GmVec3"},
        {BlockVariable_Iso4, 0, "GmIso4"},     {BlockVariable_Enum, 0, ""},
        {BlockVariable_Untyped, 0, ""},        {BlockVariable_Class, CMwNodReals::ClassId, "CMwNodReals*"},
        {BlockVariable_Class, 0x7F123000, ""}, // no such class: empty, not a crash
    };
    for (const SCase& c : cases)
    {
        CBlockVariable variable(CFastString("v"), c.m_Type);
        variable.m_Qualifier = c.m_Qualifier;
        // Prefilled so the test shows the name being replaced, including being emptied where no
        // name applies.
        CFastString name("old");
        variable.GetTypeName(name);
        EXPECT_STREQ(name.GetText(), c.m_Name) << c.m_Type;
    }
}

// Name, kept, type, and the qualifier (hexadecimal in text) only for Class
// and Enum; no value.
TEST(BlockVariable, EmbeddedFormInText)
{
    // An Integer with value 42 and qualifier 5: neither the value nor a non-Class, non-Enum
    // qualifier is written, so both read back as 0.
    CBlockVariable number(CFastString("n"), BlockVariable_Integer);
    number.SetWord(42);
    number.m_Qualifier = 5;
    CBlockVariable nod(CFastString("c"), BlockVariable_Class);
    nod.m_Kept = 1;
    nod.m_Qualifier = 0x0101B000;
    CScriptTestArchive ar(true, true);
    number.ArchiveEmbedded(ar);
    nod.ArchiveEmbedded(ar);
    const std::vector<u8> bytes = ar.Bytes();
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("42"), std::string::npos);
    EXPECT_NE(text.find("\n101b000"), std::string::npos) << text; // the qualifier in hexadecimal
    // find and rfind agree, so "True" appears at most once; the integer's kept of 0 adds no second
    // one.
    EXPECT_EQ(text.find("True"), text.rfind("True"));

    CScriptTestArchive in(bytes, true, true);
    CBlockVariable a, b;
    a.ArchiveEmbedded(in);
    b.ArchiveEmbedded(in);
    EXPECT_STREQ(a.m_Name.GetText(), "n");
    EXPECT_EQ(a.GetType(), BlockVariable_Integer);
    EXPECT_EQ(a.GetWord(), 0u);
    EXPECT_EQ(a.m_Qualifier, 0u);
    EXPECT_EQ(b.GetType(), BlockVariable_Class);
    EXPECT_EQ(b.m_Kept, 1u);
    EXPECT_EQ(b.m_Qualifier, 0x0101B000u);
}
} // namespace
