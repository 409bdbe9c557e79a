// Member descriptors, the 54 parameter-type singletons, their classes and
// their binding by the registry's start-up pass.
#include "foundation/param/MwParam.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/FastString.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

class MwParamTest : public ::testing::Test
{
protected:
    // Binds every descriptor to its type's singleton, which the descriptor and procedure tests
    // rely on.
    void SetUp() override { CMwClassInfo::InitAll(); }
};

// The registered parameter classes: name, class id, parent's class id.
struct SParamClass
{
    const char* m_Name;
    u32 m_ClassId;
    u32 m_ParentId;
};
// Twenty classes: CMwParam under the node class, range types under their base type, the five
// struct types under CMwParamStruct, the rest directly under CMwParam.
const SParamClass g_ParamClasses[] = {
    {"CMwParam", 0x01006000, 0x01001000},          {"CMwParamClass", 0x01007000, 0x01006000},
    {"CMwParamStruct", 0x01008000, 0x01006000},    {"CMwParamAction", 0x01009000, 0x01006000},
    {"CMwParamBool", 0x0100C000, 0x01006000},      {"CMwParamEnum", 0x0100D000, 0x01006000},
    {"CMwParamInteger", 0x0100E000, 0x01006000},   {"CMwParamIntegerRange", 0x0100F000, 0x0100E000},
    {"CMwParamNatural", 0x01010000, 0x01006000},   {"CMwParamNaturalRange", 0x01011000, 0x01010000},
    {"CMwParamPointer", 0x01012000, 0x01006000},   {"CMwParamReal", 0x01013000, 0x01006000},
    {"CMwParamRealRange", 0x01014000, 0x01013000}, {"CMwParamString", 0x01015000, 0x01006000},
    {"CMwParamVec3", 0x01016000, 0x01008000},      {"CMwParamIso3", 0x01017000, 0x01008000},
    {"CMwParamColor", 0x01018000, 0x01008000},     {"CMwParamVec2", 0x01019000, 0x01008000},
    {"CMwParamIso4", 0x0101A000, 0x01008000},      {"CMwParamProc", 0x01024000, 0x01006000},
};

// Class id of the singleton of each value-type code; container codes answer CMwParam's.
const std::map<u32, u32> g_ValueTypeClassIds = {
    {0, 0x01009000},  {1, 0x0100C000},  {5, 0x01007000},  {9, 0x01018000},  {13, 0x0100D000},
    {14, 0x0100E000}, {18, 0x0100F000}, {19, 0x0101A000}, {23, 0x01017000}, {27, 0x01010000},
    {31, 0x01011000}, {32, 0x01012000}, {36, 0x01013000}, {40, 0x01014000}, {41, 0x01015000},
    {45, 0x01019000}, {49, 0x01016000}, {53, 0x01024000},
};
// Each base code b is followed by its three container codes b + 1 to b + 3, in the forms exact
// array, fast buffer and bucket buffer: 12 bases give 36 container codes, and with the 18 value
// codes, all 54.
const u32 g_ContainerBases[] = {1, 5, 9, 14, 19, 23, 27, 32, 36, 41, 45, 49};

// The ids a parameter class must accept in IsKindOf: its own and its ancestors'.
std::set<u32> ExpectedKinds(u32 classId)
{
    std::set<u32> kinds;
    while (classId != CMwNod::ClassId)
    {
        kinds.insert(classId);
        u32 parent = 0;
        for (const SParamClass& c : g_ParamClasses)
            if (c.m_ClassId == classId)
                parent = c.m_ParentId;
        if (parent == 0)
            return {};
        classId = parent;
    }
    kinds.insert(CMwNod::ClassId);
    return kinds;
}

TEST_F(MwParamTest, ParameterClassesAreRegisteredUnderTheirIdsAndParents)
{
    for (const SParamClass& c : g_ParamClasses)
    {
        SCOPED_TRACE(c.m_Name);
        const CMwClassInfo* info = CMwClassInfo::FromClassId(c.m_ClassId);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->GetName(), c.m_Name);
        ASSERT_NE(info->GetParent(), nullptr);
        EXPECT_EQ(info->GetParent()->GetClassId(), c.m_ParentId);
        // Each has a factory making a fresh instance of its own class.
        CMwNod* fresh = NewNodFromClassId(c.m_ClassId);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->GetClassId(), c.m_ClassId);
        // Takes one reference and drops it, so the fresh instance is not left held.
        fresh->AddRef();
        fresh->Release();
    }
}

TEST_F(MwParamTest, FiftyFourDistinctSingletonsAnswerTheirClassAndAncestors)
{
    std::set<const CMwParam*> seen;
    for (u32 code = 0; code < 54; ++code)
    {
        SCOPED_TRACE("type code " + std::to_string(code));
        CMwParam* type = MwParamFromTypeCode(code);
        ASSERT_NE(type, nullptr);
        // A pointer already seen for another code means two codes share one singleton.
        EXPECT_TRUE(seen.insert(type).second) << "shared singleton";
        EXPECT_EQ(MwParamFromTypeCode(code), type) << "not a singleton";

        const auto valueType = g_ValueTypeClassIds.find(code);
        // Codes missing from the map are containers, whose singletons are plain CMwParam
        // instances.
        const u32 classId = valueType != g_ValueTypeClassIds.end() ? valueType->second : CMwParam::ClassId;
        EXPECT_EQ(type->GetClassId(), classId);
        EXPECT_EQ(type->GetClassInfo(), CMwClassInfo::FromClassId(classId));
        EXPECT_TRUE(type->IsKindOf(CMwParam::ClassId));
        EXPECT_TRUE(type->IsKindOf(CMwNod::ClassId));

        const std::set<u32> kinds = ExpectedKinds(classId);
        ASSERT_FALSE(kinds.empty());
        // IsKindOf must be true for exactly the ancestors and false for every other listed class;
        // the Vec3 singleton (code 49) is kind of Vec3, Struct and Param but not Colour or Real.
        for (const SParamClass& c : g_ParamClasses)
            EXPECT_EQ(type->IsKindOf(c.m_ClassId), kinds.count(c.m_ClassId) == 1) << c.m_Name;
    }
    // Only codes 0 to 53 have a singleton; anything above answers null.
    EXPECT_EQ(MwParamFromTypeCode(54), nullptr);
    EXPECT_EQ(MwParamFromTypeCode(0xFFFFFFFF), nullptr);
}

TEST_F(MwParamTest, ContainerSingletonsAnswerExactlyTheirForm)
{
    std::set<u32> containerCodes;
    for (u32 base : g_ContainerBases)
    {
        for (u32 form = 1; form <= 3; ++form)
        {
            const u32 code = base + form;
            containerCodes.insert(code);
            SCOPED_TRACE("type code " + std::to_string(code));
            const CMwParam* type = MwParamFromTypeCode(code);
            ASSERT_NE(type, nullptr);
            // Exactly one of the three form queries is true, the one matching the code's offset
            // from its base.
            EXPECT_EQ(type->IsExactArray(), form == 1);
            EXPECT_EQ(type->IsFastBuffer(), form == 2);
            EXPECT_EQ(type->IsBucketBuffer(), form == 3);
        }
    }
    EXPECT_EQ(containerCodes.size(), 36u);
    // The 18 codes outside the containers answer false to all three.
    for (u32 code = 0; code < 54; ++code)
    {
        if (containerCodes.count(code))
            continue;
        const CMwParam* type = MwParamFromTypeCode(code);
        EXPECT_FALSE(type->IsExactArray() || type->IsFastBuffer() || type->IsBucketBuffer()) << code;
    }
}

TEST_F(MwParamTest, ReservedPairStoresItsTypesConstants)
{
    for (u32 code = 0; code < 54; ++code)
    {
        u32 a = 0;
        u32 b = 0;
        // ReservedPair returns its first pointer and stores two constants that depend only on
        // which group the code falls in: the class type (code 5), containers, or the remaining
        // value types.
        EXPECT_EQ(MwParamFromTypeCode(code)->ReservedPair(&a, &b), &a);
        if (code == 5)
        {
            EXPECT_EQ(a, 2u);
            EXPECT_EQ(b, 2u);
        }
        else if (MwParamFromTypeCode(code)->IsExactArray() || MwParamFromTypeCode(code)->IsFastBuffer() ||
                 MwParamFromTypeCode(code)->IsBucketBuffer())
        {
            EXPECT_EQ(a, 1u) << code;
            EXPECT_EQ(b, 2u) << code;
        }
        else
        {
            EXPECT_EQ(a, 3u) << code;
            EXPECT_EQ(b, 4u) << code;
        }
    }
}

// Counts each call in the u32 behind object; returning 1 lets enumeration go on.
u32 CountCalls(void* object, CMwMemberPath*, u32)
{
    ++*static_cast<u32*>(object);
    return 1;
}

TEST_F(MwParamTest, BaseOperationsDoNothingAndAnswerZero)
{
    // A bare CMwParam, not a singleton: every operation must answer 0 and leave the field, holder,
    // sub-node pointer and text exactly as given.
    CMwParam base;
    u32 field = 7;
    const u32 value = 9;
    const u32 sentinel = 0;
    CMwValueHolder out;
    out.m_Value = &sentinel;
    CMwNod marker;
    CMwNod* sub = &marker;

    EXPECT_FALSE(base.IsExactArray() || base.IsFastBuffer() || base.IsBucketBuffer());
    EXPECT_EQ(base.Get(&field, nullptr, &out), 0u);
    EXPECT_EQ(base.Set(&field, nullptr, &value), 0u);
    EXPECT_EQ(base.Add(&field, nullptr, &value), 0u);
    EXPECT_EQ(base.Sub(&field, nullptr, &value), 0u);
    // The base GetSubNod leaves sub alone, unlike the value types below, which clear it.
    EXPECT_EQ(base.GetSubNod(&marker, nullptr, &sub), 0u);
    EXPECT_EQ(field, 7u);
    EXPECT_EQ(out.m_Value, &sentinel);
    EXPECT_EQ(sub, &marker);

    EXPECT_FALSE(base.HasToText());
    EXPECT_FALSE(base.HasFromText());
    CFastString text("abc");
    u32 format = 0;
    EXPECT_EQ(base.FromText(&out, text, nullptr, &format), 0u);
    EXPECT_EQ(out.m_Value, &sentinel);
    base.ToText(text, &field, nullptr, &format);
    EXPECT_STREQ(text.GetText(), "abc");

    u32 calls = 0;
    // The base type has no components, so the callback is never called.
    base.ForEachSubMember(&marker, nullptr, nullptr, &calls, &CountCalls, 0, 0);
    EXPECT_EQ(calls, 0u);
}

TEST_F(MwParamTest, ValueTypesHaveNoSubNode)
{
    // The value codes other than the class type, code 5: each answers 0 and writes null into sub.
    const u32 valueCodes[] = {0, 1, 9, 13, 14, 18, 19, 23, 27, 31, 32, 36, 40, 41, 45, 49, 53};
    for (u32 code : valueCodes)
    {
        CMwNod marker;
        CMwNod* sub = &marker;
        EXPECT_EQ(MwParamFromTypeCode(code)->GetSubNod(&marker, nullptr, &sub), 0u) << code;
        EXPECT_EQ(sub, nullptr) << code;
    }
}

TEST_F(MwParamTest, EveryDescriptorIsBoundToTheSingletonOfItsCode)
{
    u32 descriptors = 0;
    // Walks every registered class through the linked registry, starting from its head.
    for (const CMwClassInfo* info = CMwClassRegistry::s_ListHead; info; info = info->GetNext())
    {
        for (u32 i = 0; i < info->GetMemberCount(); ++i)
        {
            const CMwMemberInfo* member = info->GetMemberTable()[i];
            ASSERT_NE(member, nullptr) << info->GetName() << " member " << i;
            SCOPED_TRACE(std::string(info->GetName()) + "::" + member->m_Name);
            // A member's id is its class's id plus its index in the member table, and after
            // InitAll its m_Param is the singleton of its type code.
            EXPECT_EQ(member->m_MemberId, info->GetClassId() + i);
            ASSERT_LT(member->m_TypeCode, 54u);
            EXPECT_NE(member->m_Param, nullptr);
            EXPECT_EQ(member->m_Param, MwParamFromTypeCode(member->m_TypeCode));
            ++descriptors;
        }
    }
    // At least CMwNod's IdName and the 3 + 2 + 3 + 12 + 6 struct components.
    EXPECT_GE(descriptors, 27u);
}

// Components of the struct types: name, label, access flags.
struct SComponent
{
    const char* m_Name;
    const char* m_Label;
    u32 m_Flags;
};
struct SStructTable
{
    u32 m_TypeCode;
    u32 m_ClassId;
    std::vector<SComponent> m_Components;
};

// The type codes 9, 45, 49, 19 and 23 are those mapped to the colour, Vec2, Vec3, Iso4 and Iso3
// classes in g_ValueTypeClassIds.
const SStructTable g_StructTables[] = {
    {9, 0x01018000, {{"r", "red", 0xFF}, {"g", "green", 0xFF}, {"b", "blue", 0xFF}}},
    {45, 0x01019000, {{"x", "x", 0xFF}, {"y", "y", 0xFF}}},
    {49, 0x01016000, {{"x", "x", 0xFF}, {"y", "y", 0xFF}, {"z", "z", 0xFF}}},
    {19,
     0x0101A000,
     {{"AxeXx", "Axe X/x", 0x11},
      {"AxeXy", "Axe X/y", 0x11},
      {"AxeXz", "Axe X/z", 0x11},
      {"AxeYx", "Axe Y/x", 0x11},
      {"AxeYy", "Axe Y/y", 0x11},
      {"AxeYz", "Axe Y/z", 0x11},
      {"AxeZx", "Axe Z/x", 0x11},
      {"AxeZy", "Axe Z/y", 0x11},
      {"AxeZz", "Axe Z/z", 0x11},
      {"tx", "tx", 0xFF},
      {"ty", "ty", 0xFF},
      {"tz", "tz", 0xFF}}},
    {23,
     0x01017000,
     {{"AxeXx", "Axe X/x", 0x11},
      {"AxeXy", "Axe X/y", 0x11},
      {"AxeYx", "Axe Y/x", 0x11},
      {"AxeYy", "Axe Y/y", 0x11},
      {"tx", "tx", 0xFF},
      {"ty", "ty", 0xFF}}},
};

TEST_F(MwParamTest, StructComponentsAreFoundByMemberId)
{
    for (const SStructTable& table : g_StructTables)
    {
        const u32 n = static_cast<u32>(table.m_Components.size());
        for (u32 i = 0; i < n; ++i)
        {
            const SComponent& expected = table.m_Components[i];
            SCOPED_TRACE(expected.m_Label);
            const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(table.m_ClassId + i);
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(member->m_MemberId, table.m_ClassId + i);
            // Every component is a Real (code 36) with no storage, hence offset -1 and an empty
            // field name.
            EXPECT_EQ(member->m_TypeCode, 36u);
            EXPECT_EQ(member->m_Param, MwParamFromTypeCode(36));
            EXPECT_EQ(member->m_Offset, -1);
            EXPECT_FALSE(member->HasField());
            EXPECT_STREQ(member->m_Name, expected.m_Name);
            EXPECT_STREQ(member->m_FieldName, "");
            EXPECT_STREQ(member->m_Label, expected.m_Label);
            EXPECT_EQ(member->m_Flags, expected.m_Flags);
            EXPECT_EQ(member->m_ToolFlags, 0x380u);
        }
        // One past the last component: no descriptor.
        EXPECT_EQ(CMwMemberInfo::FromMemberId(table.m_ClassId + n), nullptr);
        EXPECT_EQ(CMwMemberInfo::FromMemberId(table.m_ClassId + 0xFFF), nullptr);

        // Seen from reflection the singleton lists IdName, then its components.
        const CMwParam* type = MwParamFromTypeCode(table.m_TypeCode);
        // Reflection counts IdName first, then n components whose ids run from the class id to
        // class id + n - 1.
        EXPECT_EQ(type->GetMemberCount(), n + 1);
        EXPECT_EQ(type->GetMemberId(0), CMwNod::ClassId);
        EXPECT_EQ(type->GetMemberId(1), table.m_ClassId);
        EXPECT_EQ(type->GetMemberId(n), table.m_ClassId + n - 1);
    }
}

// Member 0x01B of the sample class is its procedure: nine in-out arguments,
// of which number 8 is a transform whose default is the identity.
TEST_F(MwParamTest, SampleProcedureDescriptorAndItsTransformArgument)
{
    const CMwMemberInfo* member = CMwMemberInfo::FromMemberId(0x0101B01B);
    ASSERT_NE(member, nullptr);
    const CMwMemberInfoProc* proc = member->AsProc();
    ASSERT_NE(proc, nullptr);
    // Code 53 is the procedure type; the procedure has no field but does have a handler.
    EXPECT_EQ(proc->m_TypeCode, 53u);
    EXPECT_EQ(proc->m_Offset, -1);
    EXPECT_NE(proc->m_Handler, nullptr);
    ASSERT_EQ(proc->m_ArgCount, 9u);
    // Direction 3 is the value MwArg_InOut takes, as CReflectedTestNod's own procedure shows.
    for (u32 i = 0; i < 9; ++i)
        EXPECT_EQ(proc->m_ArgDirections[i], 3u) << i;
    // Argument 8 has the Iso4 type code and argument 4 the string type code.
    EXPECT_EQ(proc->m_ArgTypes[8], 19u);
    EXPECT_EQ(proc->m_ArgTypes[4], 41u);

    // [procedure, 8] with the procedure's element taken: the identity transform
    // (unit rotation, zero translation), in the holder's scratch.
    CMwMemberPath path;
    MwTestPaths::Fill(path, {MwTestPaths::M(0x0101B01B), MwTestPaths::I(8)});
    path.SetCursor(0);
    CMwValueHolder out;
    // Every scratch word is filled with set bits, so a default that left any word unwritten would
    // fail the identity comparison.
    for (uptr& word : out.m_Scratch)
        word = ~uptr{0};
    // Read with no node: the default comes from the descriptor, not from an object.
    ASSERT_EQ(proc->m_Param->Get(nullptr, &path, &out), 0u);
    ASSERT_NE(out.m_Value, nullptr);
    const f32* iso = static_cast<const f32*>(out.m_Value);
    const f32 identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(iso[i], identity[i]) << i;

    // Argument 4 is a string: an empty one.
    MwTestPaths::Fill(path, {MwTestPaths::M(0x0101B01B), MwTestPaths::I(4)});
    path.SetCursor(0);
    ASSERT_EQ(proc->m_Param->Get(nullptr, &path, &out), 0u);
    ASSERT_NE(out.m_Value, nullptr);
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "");
}

TEST_F(MwParamTest, FromMemberIdOfAnUnregisteredClassIsNull)
{
    // No class with this id is registered, so no member id in its range resolves.
    EXPECT_EQ(CMwMemberInfo::FromMemberId(0x7E123001), nullptr);
    // The other parameter classes declare no members.
    EXPECT_EQ(CMwMemberInfo::FromMemberId(0x0100C000), nullptr);
}

// A node declaring one descriptor of each kind of type data.
class CReflectedTestNod : public CMwNod
{
    // Declares descriptors but no class of its own; the descriptors are exercised directly.
    MW_DECLARE_MEMBERS();

public:
    // Accessors expose the private fields and counters so tests can compare addresses and check
    // handler effects.
    const f32* RealField() const { return &m_Real; }
    CMwNod* const* OwnerField() const { return &m_Owner; }
    u32 ActionCalls() const { return m_ActionCalls; }
    CMwMemberPath* ProcPath() const { return m_ProcPath; }

private:
    void CalledAction() { ++m_ActionCalls; }
    // Records the path it is handed, so a test can see that the handler received the caller's
    // path.
    u32 CalledProc(CMwMemberPath* path)
    {
        m_ProcPath = path;
        return 5;
    }

    u32 m_ActionCalls = 0;
    f32 m_Real = 1.5f;
    CMwNod* m_Owner = nullptr;
    CMwMemberPath* m_ProcPath = nullptr;
};

struct CReflectedTestNod::SMwMembers
{
    static constexpr const char* EnumNames[] = {"Left", "Right", "Up"};
    // The second argument's type is a class id, not a type code.
    static constexpr u32 ArgTypes[] = {EMwType_Real, 0x01001000};
    static constexpr const char* ArgNames[] = {"Amount", "Target"};
    static constexpr u8 ArgDirections[] = {MwArg_In, MwArg_InOut};

    // Ids 0x017F0000 to 0x017F0006 run consecutively, one per descriptor kind.
    static inline CMwMemberInfoAction Action =
        MwMemberAction(0x017F0000, "CalledAction", MW_ACTION(CReflectedTestNod, CalledAction),
                       "Called Action", MwAccess_Write);
    static inline CMwMemberInfo Real =
        MwMemberValue(EMwType_Real, 0x017F0001, "Real", MW_FIELD(CReflectedTestNod, m_Real), "Real", 0x03);
    // A class member with explicit tool flags 0x380 and no class info.
    static inline CMwMemberInfoClass Owner = MwMemberClass(
        0x017F0002, "Owner", MW_FIELD(CReflectedTestNod, m_Owner), "Owner", 0x23, 0x380, nullptr);
    static inline CMwMemberInfoEnum Side =
        MwMemberEnum(0x017F0003, "Side", MW_NO_FIELD, "Side", 0x33, MwToolFlags_Default, "", EnumNames);
    static inline CMwMemberInfoNaturalRange Range = MwMemberNaturalRange(
        0x017F0004, "Range", MW_NO_FIELD, "Natural Range", 0x33, MwToolFlags_Default, 0, 10);
    // The class code combined with the fast-buffer form gives container code 7, with element type
    // 5.
    static inline CMwMemberInfoContainer Nods =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_FastBuffer), 0x017F0005, "Nods", MW_NO_FIELD,
                          "Nods", 0xCD, MwToolFlags_Default, 0x03, "Nod", nullptr);
    static inline CMwMemberInfoProc Proc =
        MwMemberProc(0x017F0006, "CalledProc", MW_PROC(CReflectedTestNod, CalledProc), "Called Proc",
                     MwAccess_Write, MwToolFlags_Default, ArgTypes, ArgNames, ArgDirections);
};

TEST(MwMemberInfoTest, FieldsAreReachedThroughTheirAccessor)
{
    using M = CReflectedTestNod::SMwMembers;
    CReflectedTestNod nod;

    // GetField answers the address of the real field inside this node.
    EXPECT_EQ(M::Real.GetField(&nod), nod.RealField());
    EXPECT_EQ(M::Owner.GetField(&nod), nod.OwnerField());
    EXPECT_STREQ(M::Real.m_FieldName, "m_Real");
    // The kept offset is the field's distance from the start of the node.
    const char* base = reinterpret_cast<const char*>(&nod);
    // Both offsets are byte distances from the node's start, and a field of the derived class lies
    // past the CMwNod base.
    EXPECT_EQ(M::Real.m_Offset, reinterpret_cast<const char*>(nod.RealField()) - base);
    EXPECT_EQ(M::Owner.m_Offset, reinterpret_cast<const char*>(nod.OwnerField()) - base);
    EXPECT_GE(M::Real.m_Offset, static_cast<s32>(sizeof(CMwNod)));

    // No field: offset -1, no accessor, null address.
    EXPECT_EQ(M::Side.m_Offset, -1);
    EXPECT_EQ(M::Side.GetField(&nod), nullptr);
    EXPECT_STREQ(M::Side.m_FieldName, "");
}

TEST(MwMemberInfoTest, HandlersRunOnTheNode)
{
    using M = CReflectedTestNod::SMwMembers;
    CReflectedTestNod nod;

    ASSERT_NE(M::Action.AsAction(), nullptr);
    // An action has type code 0 and no field, yet its field name keeps the handler's method name.
    EXPECT_EQ(M::Action.m_TypeCode, 0u);
    EXPECT_EQ(M::Action.m_Offset, -1);
    EXPECT_EQ(M::Action.GetField(&nod), nullptr);
    EXPECT_STREQ(M::Action.m_FieldName, "CalledAction");
    // Each handler call runs the method on the given node, so two calls count 2.
    M::Action.AsAction()->m_Handler(&nod);
    M::Action.AsAction()->m_Handler(&nod);
    EXPECT_EQ(nod.ActionCalls(), 2u);

    const CMwMemberInfoProc* proc = M::Proc.AsProc();
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->m_TypeCode, 53u);
    EXPECT_STREQ(proc->m_FieldName, "CalledProc");
    EXPECT_EQ(proc->m_ArgCount, 2u);
    EXPECT_EQ(proc->m_ArgTypes[1], 0x01001000u);
    EXPECT_STREQ(proc->m_ArgNames[0], "Amount");
    EXPECT_EQ(proc->m_ArgDirections[1], 3u);
    CMwMemberPath path;
    // The proc handler passes the given path straight to the method.
    proc->m_Handler(&nod, &path);
    EXPECT_EQ(nod.ProcPath(), &path);
}

TEST(MwMemberInfoTest, TypeDataMatchesTheTypeCode)
{
    using M = CReflectedTestNod::SMwMembers;

    const CMwMemberInfoEnum* side = M::Side.AsEnum();
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->m_ValueCount, 3u);
    EXPECT_STREQ(side->m_ValueNames[2], "Up");

    const CMwMemberInfoNaturalRange* range = M::Range.AsNaturalRange();
    ASSERT_NE(range, nullptr);
    // The natural-range view reports type code 31 and keeps its bounds; 10 is the declared
    // maximum.
    EXPECT_EQ(range->m_TypeCode, 31u);
    EXPECT_EQ(range->m_Max, 10u);

    const CMwMemberInfoContainer* nods = M::Nods.AsContainer();
    ASSERT_NE(nods, nullptr);
    EXPECT_EQ(nods->m_TypeCode, 7u);
    EXPECT_EQ(nods->m_ElemTypeCode, 5u);
    EXPECT_STREQ(nods->m_ElemName, "Nod");

    ASSERT_NE(M::Owner.AsClass(), nullptr);
    EXPECT_EQ(M::Owner.m_TypeCode, 5u);

    // A view of another type is refused.
    EXPECT_EQ(M::Real.AsAction(), nullptr);
    EXPECT_EQ(M::Owner.AsContainer(), nullptr);
    EXPECT_EQ(M::Nods.AsClass(), nullptr);
    EXPECT_EQ(M::Proc.AsAction(), nullptr);
    EXPECT_EQ(M::Side.AsNaturalRange(), nullptr);
}

TEST(MwMemberInfoTest, ContainerCodesSplitIntoBaseAndForm)
{
    struct SCase
    {
        u32 m_Code;
        u32 m_Base;
        EMwContainerForm m_Form;
    };
    // Container codes split into base and form, for example 7 into 5 and fast buffer; value codes,
    // and 54 past the last code, are their own base with no form.
    const SCase cases[] = {
        {2, 1, EMwForm_ExactArray},   {7, 5, EMwForm_FastBuffer},     {8, 5, EMwForm_BucketBuffer},
        {33, 32, EMwForm_ExactArray}, {35, 32, EMwForm_BucketBuffer}, {52, 49, EMwForm_BucketBuffer},
        {5, 5, EMwForm_None},         {13, 13, EMwForm_None},         {18, 18, EMwForm_None},
        {40, 40, EMwForm_None},       {53, 53, EMwForm_None},         {54, 54, EMwForm_None},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(MwContainerForm(c.m_Code), c.m_Form) << c.m_Code;
        EXPECT_EQ(MwContainerBaseCode(c.m_Code), c.m_Base) << c.m_Code;
    }
}

// DestroyParamTypes answers how many singletons it deleted, 54 the first time and 0 after, and
// once destroyed MwParamFromTypeCode answers null rather than building them again.
TEST(MwParamExitTest, DestructionRunsOnce)
{
    // In a child process: destroy by hand twice, then exit, whose exit list
    // runs the destruction a third time. Any second delete would be caught by
    // the address sanitizer and change the exit code.
    EXPECT_EXIT(
        {
            MwParamFromTypeCode(0);
            if (DestroyParamTypes() != 54)
                std::_Exit(2);
            if (DestroyParamTypes() != 0)
                std::_Exit(3);
            if (MwParamFromTypeCode(1) != nullptr)
                std::_Exit(4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
