// Struct parameter types (colour, 2- and 3-vectors, iso4, iso3) through member
// paths: whole values, components, vector lengths, the component enumeration
// and tables, and the refusal of bad component elements.
#include "foundation/MwTestPaths.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"
#include "foundation/param/MwParamValueOps.h"
#include "geometry/GmIso3.h"
#include "geometry/GmIso4.h"
#include "geometry/GmVec2.h"
#include "geometry/GmVec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

using namespace MwTestPaths;

class CTestStructNod : public CMwNod
{
    MW_DECLARE_CLASS(CTestStructNod, 0x6200A000)
public:
    // Member ids are the class id plus 0 to 5, in the same order as the descriptor Table below, so
    // Table entry i carries id ClassId + i; reordering one without the other breaks that pairing.
    enum : u32
    {
        Color = ClassId,
        Vec2,
        Vec3,
        Iso4,
        Iso3,
        Ref,
    };

    // The two isometries start as the identity, so every test and every Snapshot begins from a
    // known transform rather than from whatever the geometry types leave behind.
    CTestStructNod()
    {
        m_Iso4.SetIdentity();
        m_Iso3.SetIdentity();
    }

    // Starts as (0, 0, 1); Vec2AndColour adds grey to this and expects (0.5, 0.5, 1.5) before its
    // component edits.
    SMwColor m_Color = {0.0f, 0.0f, 1.0f};
    GmVec2 m_Vec2 = {0.0f, 0.0f};
    GmVec3 m_Vec3 = {0.0f, 0.0f, 0.0f};
    GmIso4 m_Iso4;
    GmIso3 m_Iso3;
    // Null by default; only ComponentThroughAReference points it at another node.
    CMwNod* m_Ref = nullptr;

    MW_DECLARE_MEMBERS();
};

MW_REGISTER_CLASS(CTestStructNod, CMwNod)

struct CTestStructNod::SMwMembers
{
    using N = CTestStructNod;
    // Colour, Iso4 and Iso3 use the generic value descriptor with their type code, while Vec2,
    // Vec3 and Ref have descriptor kinds of their own.
    static inline CMwMemberInfo Color =
        MwMemberValue(EMwType_Color, N::Color, "Color", MW_FIELD(N, m_Color), "Color", 3);
    static inline CMwMemberInfoVec2 Vec2 = MwMemberVec2(N::Vec2, "Vec2", MW_FIELD(N, m_Vec2), "Vec2", 3);
    static inline CMwMemberInfoVec3 Vec3 = MwMemberVec3(N::Vec3, "Vec3", MW_FIELD(N, m_Vec3), "Vec3", 3);
    static inline CMwMemberInfo Iso4 =
        MwMemberValue(EMwType_Iso4, N::Iso4, "Iso4", MW_FIELD(N, m_Iso4), "Iso4", 3);
    static inline CMwMemberInfo Iso3 =
        MwMemberValue(EMwType_Iso3, N::Iso3, "Iso3", MW_FIELD(N, m_Iso3), "Iso3", 3);
    // The class info given here is this class's own, so a path can continue past Ref with this
    // class's member ids, as ComponentThroughAReference does with Ref then Vec3.
    static inline CMwMemberInfoClass Ref =
        MwMemberClass(N::Ref, "Ref", MW_FIELD(N, m_Ref), "Ref", 3, MwToolFlags_Default, &N::s_MwClassInfo);
    static inline CMwMemberInfo* const Table[] = {&Color, &Vec2, &Vec3, &Iso4, &Iso3, &Ref};
};
MW_REGISTER_MEMBERS(CTestStructNod, CTestStructNod::SMwMembers::Table)

std::vector<f32> Floats(const void* value, u32 count)
{
    const f32* f = static_cast<const f32*>(value);
    return std::vector<f32>(f, f + count);
}

class MwParamStruct : public ::testing::Test
{
protected:
    // Binds every registered descriptor to its parameter singleton before any path is resolved.
    void SetUp() override { CMwClassInfo::InitAll(); }

    // Each helper refills the one shared m_Path, so after a call the test can still inspect the
    // cursor the operation left behind. A result of 0 means the operation went through.
    u32 Get(std::initializer_list<SElem> elems, CMwValueHolder& out)
    {
        Fill(m_Path, elems);
        return m_Nod.ParamGet(&m_Path, &out);
    }
    u32 Set(std::initializer_list<SElem> elems, const void* value)
    {
        Fill(m_Path, elems);
        return m_Nod.ParamSet(&m_Path, value);
    }
    u32 Add(std::initializer_list<SElem> elems, const void* value)
    {
        Fill(m_Path, elems);
        return m_Nod.ParamAdd(&m_Path, value);
    }
    u32 Sub(std::initializer_list<SElem> elems, const void* value)
    {
        Fill(m_Path, elems);
        return m_Nod.ParamSub(&m_Path, value);
    }

    // Every float of the node's struct members.
    std::vector<f32> Snapshot() const
    {
        // 3 + 2 + 3 + 12 + 6 = 26 floats, in member order colour, Vec2, Vec3, Iso4, Iso3; the Ref
        // pointer is left out.
        std::vector<f32> all = Floats(&m_Nod.m_Color, 3);
        for (const std::vector<f32>& part : {Floats(&m_Nod.m_Vec2, 2), Floats(&m_Nod.m_Vec3, 3),
                                             Floats(&m_Nod.m_Iso4, 12), Floats(&m_Nod.m_Iso3, 6)})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    CMwMemberPath m_Path;
    CTestStructNod m_Nod;
};

// ---------------------------------------------------------------------------
TEST_F(MwParamStruct, Vec3WholeComponentsAndLength)
{
    // Length is sqrt(9 + 16 + 144) = 13, a whole number so it can be compared exactly.
    m_Nod.m_Vec3 = {3.0f, 4.0f, 12.0f};
    CMwValueHolder out;
    // Index 0xFFFFFFFF selects the length; it is computed, not stored, so the holder points at its
    // own scratch rather than into the node.
    ASSERT_EQ(Get({M(CTestStructNod::Vec3), I(0xFFFFFFFFu)}, out), 0u);
    EXPECT_EQ(out.m_Value, out.m_Scratch);
    EXPECT_EQ(*static_cast<const f32*>(out.m_Value), 13.0f);
    // A component is not copied: the holder points straight at the node's y.
    ASSERT_EQ(Get({M(CTestStructNod::Vec3), I(1)}, out), 0u);
    EXPECT_EQ(out.m_Value, &m_Nod.m_Vec3.y);
    ASSERT_EQ(Get({M(CTestStructNod::Vec3)}, out), 0u);
    EXPECT_EQ(out.m_Value, &m_Nod.m_Vec3);

    const GmVec3 ones = {1.0f, 1.0f, 1.0f};
    const f32 two = 2.0f;
    // A whole-value Add is componentwise: (3, 4, 12) + (1, 1, 1) = (4, 5, 13).
    EXPECT_EQ(Add({M(CTestStructNod::Vec3)}, &ones), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Vec3, 3), (std::vector<f32>{4, 5, 13}));
    m_Nod.m_Vec3 = {3.0f, 4.0f, 12.0f};
    // A component Add touches only that component: z goes from 12 to 14.
    EXPECT_EQ(Add({M(CTestStructNod::Vec3), I(2)}, &two), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Vec3, 3), (std::vector<f32>{3, 4, 14}));
    m_Nod.m_Vec3 = {3.0f, 4.0f, 12.0f};
    EXPECT_EQ(Sub({M(CTestStructNod::Vec3), I(0)}, &two), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Vec3, 3), (std::vector<f32>{1, 4, 12}));
    // Continues from (1, 4, 12) without a reset: minus ones gives (0, 3, 11).
    EXPECT_EQ(Sub({M(CTestStructNod::Vec3)}, &ones), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Vec3, 3), (std::vector<f32>{0, 3, 11}));
    // The component Set is overwritten at once by the whole Set, so only (1, 1, 1) is checked.
    EXPECT_EQ(Set({M(CTestStructNod::Vec3), I(1)}, &two), 0u);
    EXPECT_EQ(Set({M(CTestStructNod::Vec3)}, &ones), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Vec3, 3), (std::vector<f32>{1, 1, 1}));
}

TEST_F(MwParamStruct, Vec2AndColour)
{
    // The length is summed in double: the squares of these overflow a float.
    m_Nod.m_Vec2 = {3e20f, 4e20f};
    CMwValueHolder out;
    // EXPECT_FLOAT_EQ rather than exact equality, since the result is rounded back to a float.
    ASSERT_EQ(Get({M(CTestStructNod::Vec2), I(0xFFFFFFFFu)}, out), 0u);
    EXPECT_FLOAT_EQ(*static_cast<const f32*>(out.m_Value), 5e20f);

    const GmVec2 step = {1.0f, -2.0f};
    m_Nod.m_Vec2 = {0.5f, 0.5f};
    // (0.5, 0.5) + (1, -2) = (1.5, -1.5); subtracting the same step gives back exactly (0.5, 0.5)
    // because every value is exact in binary.
    EXPECT_EQ(Add({M(CTestStructNod::Vec2)}, &step), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Vec2, 2), (std::vector<f32>{1.5f, -1.5f}));
    EXPECT_EQ(Sub({M(CTestStructNod::Vec2)}, &step), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Vec2, 2), (std::vector<f32>{0.5f, 0.5f}));

    const SMwColor grey = {0.5f, 0.5f, 0.5f};
    const f32 quarter = 0.25f;
    EXPECT_EQ(Add({M(CTestStructNod::Color)}, &grey), 0u); // (0, 0, 1) + grey
    // After the Add the colour is (0.5, 0.5, 1.5); taking 0.25 from b gives 1.25, then setting r
    // to 0.25 gives (0.25, 0.5, 1.25).
    EXPECT_EQ(Sub({M(CTestStructNod::Color), I(2)}, &quarter), 0u);
    EXPECT_EQ(Set({M(CTestStructNod::Color), I(0)}, &quarter), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Color, 3), (std::vector<f32>{0.25f, 0.5f, 1.25f}));
    // Component 1 of a colour is g.
    ASSERT_EQ(Get({M(CTestStructNod::Color), I(1)}, out), 0u);
    EXPECT_EQ(out.m_Value, &m_Nod.m_Color.g);
    EXPECT_EQ(Set({M(CTestStructNod::Color)}, &grey), 0u);
    EXPECT_EQ(Floats(&m_Nod.m_Color, 3), (std::vector<f32>{0.5f, 0.5f, 0.5f}));
}

// A quarter turn about Z placed at (1, 2, 3), and a quarter turn about X
// placed at (10, 0, 0): the rotations are exact in floats.
GmIso4 MakeT()
{
    // Nine rotation floats, then the translation; read as 12 floats, indices 9 to 11 are tx, ty
    // and tz.
    return GmIso4{{{0, -1, 0, 1, 0, 0, 0, 0, 1}}, {1, 2, 3}};
}
GmIso4 MakeM()
{
    return GmIso4{{{1, 0, 0, 0, 0, -1, 0, 1, 0}}, {10, 0, 0}};
}

TEST_F(MwParamStruct, Iso4ComponentsAndComposition)
{
    const GmIso4 t = MakeT();
    const GmIso4 m = MakeM();
    // The whole Set is checked byte for byte, so all 12 floats must be copied.
    ASSERT_EQ(Set({M(CTestStructNod::Iso4)}, &t), 0u);
    EXPECT_EQ(std::memcmp(&m_Nod.m_Iso4, &t, sizeof(GmIso4)), 0);

    // Component 11 (tz) changes only the translation's z.
    const f32 z = -7.0f;
    EXPECT_EQ(Set({M(CTestStructNod::Iso4), I(11)}, &z), 0u);
    std::vector<f32> expected = Floats(&t, 12);
    expected[11] = -7.0f;
    EXPECT_EQ(Floats(&m_Nod.m_Iso4, 12), expected);
    // Puts tz back to T's value so that the composition below starts from T itself.
    EXPECT_EQ(Set({M(CTestStructNod::Iso4), I(11)}, &t.m_Trans.z), 0u);

    // Add M: M applied after T, for every point p the result gives M(T(p)).
    EXPECT_EQ(Add({M(CTestStructNod::Iso4)}, &m), 0u);
    // The origin and the three unit axes pin down the translation and each rotation column; the
    // extra point mixes them. Exact comparison holds because every entry is 0, 1 or -1 and every
    // coordinate is an integer.
    for (const GmVec3& p :
         {GmVec3{0, 0, 0}, GmVec3{1, 0, 0}, GmVec3{0, 1, 0}, GmVec3{0, 0, 1}, GmVec3{2, -3, 5}})
    {
        GmVec3 viaT, expectedPoint, got;
        viaT.SetTransformed(p, t);
        expectedPoint.SetTransformed(viaT, m);
        got.SetTransformed(p, m_Nod.m_Iso4);
        EXPECT_EQ(Floats(&got, 3), Floats(&expectedPoint, 3));
    }
    // Sub M restores T.
    EXPECT_EQ(Sub({M(CTestStructNod::Iso4)}, &m), 0u);
    // The round trip back to T is checked to within 1e-6 per float rather than exactly.
    for (u32 i = 0; i < 12; ++i)
        EXPECT_NEAR(Floats(&m_Nod.m_Iso4, 12)[i], Floats(&t, 12)[i], 1e-6f) << i;

    const f32 one = 1.0f;
    // Component 9 is tx, so adding 1 moves the translation's x alone.
    EXPECT_EQ(Add({M(CTestStructNod::Iso4), I(9)}, &one), 0u);
    EXPECT_EQ(m_Nod.m_Iso4.m_Trans.x, t.m_Trans.x + 1.0f);
}

TEST_F(MwParamStruct, Iso3ComponentsAndComposition)
{
    // All four rotation entries and both translation values are set, so nothing of the default
    // state remains: a quarter turn placed at (1, 2).
    GmIso3 t;
    t.m_Rot.m[0] = 0;
    t.m_Rot.m[1] = -1;
    t.m_Rot.m[2] = 1;
    t.m_Rot.m[3] = 0;
    t.m_Trans = {1, 2};
    GmIso3 m;
    // From the identity, negating both diagonal entries gives a half turn, placed at (5, 0).
    m.SetIdentity();
    m.m_Rot.m[0] = -1;
    m.m_Rot.m[3] = -1;
    m.m_Trans = {5, 0};

    ASSERT_EQ(Set({M(CTestStructNod::Iso3)}, &t), 0u);
    EXPECT_EQ(Add({M(CTestStructNod::Iso3)}, &m), 0u);
    for (const GmVec2& p : {GmVec2{0, 0}, GmVec2{1, 0}, GmVec2{0, 1}, GmVec2{-2, 3}})
    {
        // Add composes M after T, so each point must land where T then M would take it.
        const GmVec2 expectedPoint = m.Apply(t.Apply(p));
        const GmVec2 got = m_Nod.m_Iso3.Apply(p);
        EXPECT_EQ(Floats(&got, 2), Floats(&expectedPoint, 2));
    }
    EXPECT_EQ(Sub({M(CTestStructNod::Iso3)}, &m), 0u);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_NEAR(Floats(&m_Nod.m_Iso3, 6)[i], Floats(&t, 6)[i], 1e-6f) << i;

    const f32 y = 9.0f;
    // Component 5 of an Iso3 is ty, after the four rotation entries and tx.
    EXPECT_EQ(Set({M(CTestStructNod::Iso3), I(5)}, &y), 0u);
    EXPECT_EQ(m_Nod.m_Iso3.m_Trans.y, 9.0f);
    CMwValueHolder out;
    // Component 2 resolves to the address of the rotation's third entry, not to a copy.
    ASSERT_EQ(Get({M(CTestStructNod::Iso3), I(2)}, out), 0u);
    EXPECT_EQ(out.m_Value, &m_Nod.m_Iso3.m_Rot.m[2]);
}

// A component reached through a node reference.
TEST_F(MwParamStruct, ComponentThroughAReference)
{
    CTestStructNod target;
    target.m_Vec3 = {3.0f, 4.0f, 0.0f};
    m_Nod.m_Ref = &target;
    const f32 two = 2.0f;
    // The path crosses Ref into the target node, then picks x: 3 + 2 = 5.
    EXPECT_EQ(Add({M(CTestStructNod::Ref), M(CTestStructNod::Vec3), I(0)}, &two), 0u);
    EXPECT_EQ(target.m_Vec3.x, 5.0f);
    CMwValueHolder out;
    // With x now 5 the target's length is sqrt(25 + 16) = sqrt(41).
    ASSERT_EQ(Get({M(CTestStructNod::Ref), M(CTestStructNod::Vec3), I(0xFFFFFFFFu)}, out), 0u);
    EXPECT_FLOAT_EQ(*static_cast<const f32*>(out.m_Value), std::sqrt(41.0f));
    // The operation changed the referenced node only, not the node holding the reference.
    EXPECT_EQ(m_Nod.m_Vec3.x, 0.0f);
}

// ---------------------------------------------------------------------------
// Mends: a component element is checked before use. An index past the last
// component, or the length anywhere but a vector's Get, answers 2; an element
// that is not an index answers 1; nothing is changed and out is left alone.
TEST_F(MwParamStruct, BadComponentElementsAreRefused)
{
    struct SCase
    {
        u32 m_Member;
        SElem m_Last;
        u32 m_GetResult; // 0: Get may read it (the length)
        u32 m_ChangeResult;
    };
    // Vec3 has components 0 to 2 and Vec2 0 to 1; colour, Iso4 and Iso3 have no length, so
    // 0xFFFFFFFF is refused even for Get. The last two cases are a member element and an id
    // element where an index is expected.
    const SCase cases[] = {
        {CTestStructNod::Vec3, I(3), 2, 2},
        {CTestStructNod::Vec3, I(0xFFFFFFFFu), 0, 2},
        {CTestStructNod::Vec2, I(2), 2, 2},
        {CTestStructNod::Vec2, I(0xFFFFFFFFu), 0, 2},
        {CTestStructNod::Color, I(3), 2, 2},
        {CTestStructNod::Color, I(0xFFFFFFFFu), 2, 2},
        {CTestStructNod::Iso4, I(12), 2, 2},
        {CTestStructNod::Iso4, I(0xFFFFFFFFu), 2, 2},
        {CTestStructNod::Iso3, I(6), 2, 2},
        {CTestStructNod::Iso3, I(0xFFFFFFFFu), 2, 2},
        {CTestStructNod::Vec3, M(CTestStructNod::Color), 1, 1},
        {CTestStructNod::Iso4, SElem{0, MwPathKind_Id}, 1, 1},
    };
    // Every Set, Add and Sub gets this 12-float operand, as large as any of the five structs, so
    // no type reads past its source.
    const GmIso4 big = MakeT();
    for (const SCase& c : cases)
    {
        // Traces the member as its offset from the class id, plus the element's value.
        SCOPED_TRACE(testing::Message() << (c.m_Member - CTestStructNod::ClassId) << " " << c.m_Last.m_Value);
        const std::vector<f32> before = Snapshot();
        CMwValueHolder out;
        // A sentinel: a refused Get must leave it pointing at the holder itself.
        out.m_Value = &out;
        const u32 got = Get({M(c.m_Member), c.m_Last}, out);
        EXPECT_EQ(got, c.m_GetResult);
        // Only refused Gets are checked for an untouched holder; the length case legitimately
        // writes it.
        if (got != 0)
        {
            EXPECT_EQ(out.m_Value, &out);
            EXPECT_EQ(m_Path.GetCursor(), 0); // the element was not taken
        }
        EXPECT_EQ(Set({M(c.m_Member), c.m_Last}, &big), c.m_ChangeResult);
        EXPECT_EQ(Add({M(c.m_Member), c.m_Last}, &big), c.m_ChangeResult);
        EXPECT_EQ(Sub({M(c.m_Member), c.m_Last}, &big), c.m_ChangeResult);
        // All 26 floats are compared, so a refused operation must change neither its target nor
        // any other member.
        EXPECT_EQ(Snapshot(), before);
    }
}

// ---------------------------------------------------------------------------
struct SCollected
{
    // For each path it is handed, the callback records the value of element 0 and the element
    // count; element 0 must be an index and the cursor must sit on the last element.
    std::vector<uptr> m_Indices;
    std::vector<u32> m_Counts;
    // Returning 0 stops the enumeration once m_StopAfter entries are recorded; the default is
    // never reached, so the callback otherwise returns 1 and enumeration continues.
    u32 m_StopAfter = 0xFFFFFFFFu;

    static u32 Callback(void* object, CMwMemberPath* path, u32)
    {
        auto* self = static_cast<SCollected*>(object);
        EXPECT_EQ(path->GetKind(0), MwPathKind_Index);
        EXPECT_EQ(path->GetCursor(), static_cast<s32>(path->GetCount()) - 1);
        self->m_Indices.push_back(path->GetValue(0));
        self->m_Counts.push_back(path->GetCount());
        return self->m_Indices.size() >= self->m_StopAfter ? 0 : 1;
    }
};

TEST_F(MwParamStruct, ForEachSubMemberEnumeratesComponents)
{
    CMwMemberPath in, out;
    Fill(in, {M(CTestStructNod::Ref), M(CTestStructNod::Color)});

    SCollected fromOne;
    // The last argument is the first component index: starting a colour at 1 yields components 1
    // and 2, each in a path of in's two elements plus the index.
    MwParamFromTypeCode(EMwType_Color)
        ->ForEachSubMember(nullptr, &in, &out, &fromOne, &SCollected::Callback, 0, 1);
    EXPECT_EQ(fromOne.m_Indices, (std::vector<uptr>{1, 2}));
    EXPECT_EQ(fromOne.m_Counts, (std::vector<u32>{3, 3}));
    EXPECT_EQ(out.GetValue(2), in.GetValue(1)); // in's elements, then the index
    EXPECT_EQ(out.GetValue(1), in.GetValue(0));

    SCollected stopped;
    // The callback answers 0 after its first entry, so only component 0 is seen.
    stopped.m_StopAfter = 1;
    MwParamFromTypeCode(EMwType_Color)
        ->ForEachSubMember(nullptr, &in, &out, &stopped, &SCollected::Callback, 0, 0);
    EXPECT_EQ(stopped.m_Indices, (std::vector<uptr>{0}));

    // The number of components; the length is not enumerated.
    const std::pair<u32, u32> counts[] = {
        {EMwType_Color, 3}, {EMwType_Vec2, 2}, {EMwType_Vec3, 3}, {EMwType_Iso4, 12}, {EMwType_Iso3, 6}};
    for (auto [code, count] : counts)
    {
        SCollected all;
        // Starting at 0 yields every component, the last being count - 1; starting at count yields
        // none.
        MwParamFromTypeCode(code)->ForEachSubMember(nullptr, &in, &out, &all, &SCollected::Callback, 0, 0);
        ASSERT_EQ(all.m_Indices.size(), count) << code;
        EXPECT_EQ(all.m_Indices.back(), count - 1);
        SCollected none;
        MwParamFromTypeCode(code)->ForEachSubMember(nullptr, &in, &out, &none, &SCollected::Callback, 0,
                                                    count);
        EXPECT_TRUE(none.m_Indices.empty());
    }
}

// Each struct type lists its components as members of its own class, after
// IdName; their names are the component names of paths.
TEST_F(MwParamStruct, ComponentTables)
{
    struct SCase
    {
        u32 m_Code;
        u32 m_ClassId;
        std::vector<std::string> m_Names;
        u32 m_ReadOnly; // the first m_ReadOnly components carry flags 0x11
    };
    // The class ids are those of the struct parameter classes, whose component member ids follow
    // the class id.
    const SCase cases[] = {
        {EMwType_Color, 0x01018000, {"r", "g", "b"}, 0},
        {EMwType_Vec2, 0x01019000, {"x", "y"}, 0},
        {EMwType_Vec3, 0x01016000, {"x", "y", "z"}, 0},
        {EMwType_Iso4,
         0x0101A000,
         {"AxeXx", "AxeXy", "AxeXz", "AxeYx", "AxeYy", "AxeYz", "AxeZx", "AxeZy", "AxeZz", "tx", "ty", "tz"},
         9},
        {EMwType_Iso3, 0x01017000, {"AxeXx", "AxeXy", "AxeYx", "AxeYy", "tx", "ty"}, 4},
    };
    for (const SCase& c : cases)
    {
        const CMwParam* param = MwParamFromTypeCode(c.m_Code);
        const u32 n = static_cast<u32>(c.m_Names.size());
        // 0x01008000 is the struct parameter class that all five derive from.
        EXPECT_TRUE(param->IsKindOf(0x01008000));
        // One extra member: IdName, inherited and listed first under the node class's id.
        ASSERT_EQ(param->GetMemberCount(), n + 1) << c.m_Code;
        EXPECT_EQ(param->GetMemberId(0), 0x01001000u);
        for (u32 i = 0; i < n; ++i)
        {
            EXPECT_EQ(param->GetMemberId(i + 1), c.m_ClassId + i);
            const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(c.m_ClassId + i);
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(member->m_Name, c.m_Names[i]);
            EXPECT_EQ(member->m_TypeCode, EMwType_Real);
            // Components have no field of their own; they are reached only through the struct
            // value.
            EXPECT_FALSE(member->HasField());
            EXPECT_EQ(member->m_Flags, i < c.m_ReadOnly ? 0x11u : 0xFFu) << member->m_Name;
        }
    }
}

} // namespace
