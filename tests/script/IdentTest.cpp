// Variable reads: binding by name from the inner block outward, reads and
// write-backs by type, and the identifiers' archive form.
#include "ScriptTestUtil.h"
#include "foundation/nod/MwExample.h"
#include "foundation/nod/MwNodReals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace
{

// A main block and a nested block with variables, and identifiers bound in
// the nested block.
class IdentTest : public testing::Test
{
protected:
    // The outer Integer "a" is hidden inside the inner block by a Real "a", while "v" exists only
    // outside. Calling SetParentBlock(nullptr) on the main block binds the tree. Each test that
    // declares more variables calls it again before looking them up.
    IdentTest()
    {
        m_Main->DeclareVariable(CFastString("a"), BlockVariable_Integer, 0);
        m_Main->DeclareVariable(CFastString("v"), BlockVariable_Vec2, 1);
        m_Inner->DeclareVariable(CFastString("a"), BlockVariable_Real, 0);
        m_Main->AddCmd(m_Inner);
        m_Main->SetParentBlock(nullptr);
    }
    // The identifier is kept alive in m_Idents and named before SetParentBlock. Binding right
    // after that parent call resolves the name from m_Inner outward, so the name must already be
    // set.
    template <class T>
    T* Bind(T* ident, const char* name)
    {
        m_Idents.emplace_back(ident);
        ident->m_Access.m_Name.Set(name);
        ident->SetParentBlock(m_Inner);
        return ident;
    }
    // Looks a live variable up by its exact name in that block only, as the cases compare against
    // a specific block's variable.
    CBlockVariable* Live(CMwCmdBlock* block, const char* name)
    {
        return block->FindLiveVariable(CFastString(name));
    }

    CMwNodRef<CMwCmdBlockMain> m_Main{new CMwCmdBlockMain};
    // Held only as a raw pointer; it is added to m_Main in the constructor.
    CMwCmdBlock* m_Inner = new CMwCmdBlock;
    std::vector<CMwNodRef<CMwCmdExp>> m_Idents;
};

TEST_F(IdentTest, InnerNamesHideOuterOnesAndCaseMatters)
{
    // "a" binds to the inner Real, not the outer Integer, because the search starts at the
    // identifier's block.
    CMwCmdExpNumIdent* a = Bind(new CMwCmdExpNumIdent, "a");
    EXPECT_EQ(a->m_Access.m_Variable, Live(m_Inner, "a"));
    // "A" binds to nothing, so names are case sensitive.
    CMwCmdExpNumIdent* upper = Bind(new CMwCmdExpNumIdent, "A");
    EXPECT_EQ(upper->m_Access.m_Variable, nullptr);
    // No variable: nothing read, the name logged once.
    upper->SetInteger(5);
    TakeLog();
    upper->Run();
    upper->Run();
    EXPECT_EQ(TakeLog(), "Script variable A: not found\r\n");
    EXPECT_EQ(upper->GetRealBits(), std::bit_cast<f32>(5u)); // the value bytes stay; reads are Reals
}

// Type 0 is an Integer read and type 1 a Real read. Component -1 of a vector is its length: v3
// (1,2,2) gives 3 and v (4,9) gives sqrt(97). Component 11 of the Iso4 is its last float.
TEST_F(IdentTest, NumReadsNumbersComponentsAndLengths)
{
    m_Main->DeclareVariable(CFastString("i"), BlockVariable_Integer, 1);
    m_Main->DeclareVariable(CFastString("r"), BlockVariable_Real, 1);
    m_Main->DeclareVariable(CFastString("v3"), BlockVariable_Vec3, 1);
    m_Main->DeclareVariable(CFastString("m"), BlockVariable_Iso4, 1);
    m_Main->SetParentBlock(nullptr);
    Live(m_Main.Get(), "i")->SetWord(7);
    Live(m_Main.Get(), "r")->SetWord(std::bit_cast<u32>(7.5f));
    const f32 v3[3] = {1, 2, 2}, v2[2] = {4, 9};
    Live(m_Main.Get(), "v3")->SetValueFrom(v3);
    Live(m_Main.Get(), "v")->SetValueFrom(v2);
    f32 m[12] = {};
    m[11] = 6.5f;
    Live(m_Main.Get(), "m")->SetValueFrom(m);
    struct SCase
    {
        const char* m_Name;
        s32 m_Component;
        u32 m_Type;
        u32 m_Bits;
    };
    const SCase cases[] = {
        {"i", -1, 0, 7u},
        {"r", -1, 1, std::bit_cast<u32>(7.5f)},
        {"v3", -1, 1, std::bit_cast<u32>(3.0f)},
        {"v", 1, 1, std::bit_cast<u32>(9.0f)},
        {"v", -1, 1, std::bit_cast<u32>(std::sqrt(97.0f))},
        {"m", 11, 1, std::bit_cast<u32>(6.5f)},
        {"v", 2, 1, 12345u}, // a component the type lacks: unchanged
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CMwCmdExpNumIdent* ident = Bind(new CMwCmdExpNumIdent, c.m_Name);
        ident->m_Component = c.m_Component;
        // 12345 is preset so a read that stores nothing shows up as an unchanged value.
        ident->m_Value = 12345;
        ident->Run();
        EXPECT_EQ(ident->m_Type, c.m_Type);
        EXPECT_EQ(ident->m_Value, c.m_Bits);
    }
}

TEST_F(IdentTest, WriteBacksStoreIntoTheVariableAndNeverAssign)
{
    m_Main->DeclareVariable(CFastString("s"), BlockVariable_String, 1);
    m_Main->SetParentBlock(nullptr);
    // A variable read from a file has no storage: it reads as empty and the
    // write-back makes it.
    CBlockVariable* s = Live(m_Main.Get(), "s");
    // A variable with only a name and a type is archived and read into s. This leaves s with no
    // string storage.
    CBlockVariable bare;
    bare.m_Name.Set("s");
    bare.SetType(BlockVariable_String);
    CScriptTestArchive out;
    bare.ArchiveEmbedded(out);
    CScriptTestArchive in(out.Bytes(), true, false);
    s->ArchiveEmbedded(in);
    // Cleared so the last check shows that WriteBack never sets the assigned flag.
    s->m_Assigned = 0;
    ASSERT_EQ(s->GetString(), nullptr);
    CMwCmdExpStringIdent* text = Bind(new CMwCmdExpStringIdent, "s");
    text->m_String.Set("old");
    // With no storage the read gives an empty string, replacing "old".
    text->Run();
    EXPECT_STREQ(text->m_String.GetText(), "");
    text->m_String.Set("new");
    // The write-back creates the variable's string storage and copies "new" into it.
    text->WriteBack();
    ASSERT_NE(s->GetString(), nullptr);
    EXPECT_STREQ(s->GetString()->GetText(), "new");
    EXPECT_EQ(s->m_Assigned, 0u);

    // A component write-back stores into the component; the length stores nothing.
    CBlockVariable* v = Live(m_Main.Get(), "v");
    f32* storage = v->GetFloats();
    CMwCmdExpNumIdent* y = Bind(new CMwCmdExpNumIdent, "v");
    y->m_Component = 1;
    y->SetReal(3.5f);
    // The component write-back stores into the existing float storage, and the checks confirm the
    // pointer is unchanged.
    y->WriteBack();
    EXPECT_EQ(v->GetFloats(), storage);
    EXPECT_EQ(storage[1], 3.5f);
    // Component -1 is the length. Writing it back leaves both components as they were, and x is
    // still the zero it started with.
    y->m_Component = -1;
    y->SetReal(100.0f);
    y->WriteBack();
    EXPECT_EQ(storage[0], 0.0f);
    EXPECT_EQ(storage[1], 3.5f);
}

// A Vec3 identifier on a Vec2 variable, run and then written back, changes nothing and logs the
// name once for both calls. A String identifier on an Integer variable keeps its text both ways
// and leaves the word 0x1234 alone.
TEST_F(IdentTest, ReadsOfAnotherTypeReadNothing)
{
    // A Vec3 read of a Vec2 variable, a String read of an Integer.
    CMwCmdExpVec3Ident* wide = Bind(new CMwCmdExpVec3Ident, "v");
    wide->m_Value = {1, 2, 3};
    TakeLog();
    wide->Run();
    wide->WriteBack();
    EXPECT_EQ(wide->m_Value.z, 3.0f);
    EXPECT_EQ(TakeLog(), "Script variable v: not of the identifier's type\r\n");
    m_Main->DeclareVariable(CFastString("n"), BlockVariable_Integer, 1);
    m_Main->SetParentBlock(nullptr);
    CMwCmdExpStringIdent* text = Bind(new CMwCmdExpStringIdent, "n");
    Live(m_Main.Get(), "n")->SetWord(0x1234);
    text->m_String.Set("same");
    text->Run();
    text->WriteBack();
    EXPECT_STREQ(text->m_String.GetText(), "same");
    EXPECT_EQ(Live(m_Main.Get(), "n")->GetWord(), 0x1234u);
}

// The node is kept when the expected class is CMwNod or CMwNodReals, but the CMwExample case reads
// null.
TEST_F(IdentTest, ClassReadsKeepNodesOfTheExpectedClass)
{
    m_Main->DeclareVariable(CFastString("c"), BlockVariable_Class, 1);
    m_Main->SetParentBlock(nullptr);
    CMwCmdExpClassIdent* c = Bind(new CMwCmdExpClassIdent, "c");
    CMwNodReals nod;
    Live(m_Main.Get(), "c")->SetNod(&nod);
    const u32 expected[] = {CMwNod::ClassId, CMwNodReals::ClassId, CMwExample::ClassId};
    const bool kept[] = {true, true, false};
    for (u32 i = 0; i < 3; ++i)
    {
        c->SetExpectedClassId(expected[i]);
        c->Run();
        EXPECT_EQ(c->GetValue() != nullptr, kept[i]) << i;
    }
    // The write-back replaces the node through its link.
    CMwNodReals other;
    CMwNod* value = &other;
    // WriteBack relinks the variable: the old node loses its dependant and the new one gains one.
    c->SetValue(&value);
    c->WriteBack();
    EXPECT_EQ(Live(m_Main.Get(), "c")->GetNod(), &other);
    EXPECT_EQ(nod.GetDependantCount(), 0u);
    EXPECT_EQ(other.GetDependantCount(), 1u);
    // Clears the link before the local nodes nod and other are destroyed at the end of the test.
    Live(m_Main.Get(), "c")->SetNod(nullptr);
    // The this expression reads null before any this node was given.
    CMwNodRef<CMwCmdExpClassThis> self(new CMwCmdExpClassThis);
    self->Run();
    EXPECT_EQ(self->GetValue(), nullptr);
}

// The archive carries the name only: the Bool value 1 is not written. Chunk 0x0103B000 is empty,
// and 0x0103C000 holds a length-prefixed name (2, 'o', 'k'). An identifier read back stays unbound
// until it is given a parent block.
TEST_F(IdentTest, ArchiveForm)
{
    CMwNodRef<CMwCmdExpBoolIdent> ident(new CMwCmdExpBoolIdent);
    ident->m_Access.m_Name.Set("ok");
    ident->m_Bool = 1;
    const std::vector<u8> bytes = SaveScriptNod(ident.Get());
    // tag, class id, 0x0103B000 with no body, 0x0103C000 with the name, end.
    const std::vector<u8> expected = {0,    0,    0,    0,    0x00, 0xC0, 0x03, 0x01, 0x00,
                                      0xB0, 0x03, 0x01, 0x00, 0xC0, 0x03, 0x01, 2,    0,
                                      0,    0,    'o',  'k',  0x01, 0xDE, 0xCA, 0xFA};
    EXPECT_EQ(bytes, expected);
    CMwNodRef<CMwNod> read = LoadScriptNod(bytes);
    ASSERT_TRUE(read);
    EXPECT_STREQ(static_cast<CMwCmdExpBoolIdent*>(read.Get())->m_Access.m_Name.GetText(), "ok");
    EXPECT_EQ(static_cast<CMwCmdExpBoolIdent*>(read.Get())->m_Access.m_Variable, nullptr);

    // The older Num chunk holds the name alone: component -1.
    CScriptTestArchive ar;
    // The older form is the Num identifier's own chunk holding only the name. Reading it must give
    // component -1, the whole value.
    u32 words[] = {0, CMwCmdExpNumIdent::ClassId, CMwCmdExpNumIdent::ClassId};
    ar.ArchiveNat32(words, 3, true);
    CFastString name("n");
    ar.ArchiveString(&name);
    u32 end = 0xFACADE01;
    ar.ArchiveNat32(&end, 1, true);
    read = LoadScriptNod(ar.Bytes());
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<CMwCmdExpNumIdent*>(read.Get())->m_Component, -1);
    EXPECT_STREQ(static_cast<CMwCmdExpNumIdent*>(read.Get())->m_Access.m_Name.GetText(), "n");
}
} // namespace
