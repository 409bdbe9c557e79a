// The node: reference count, dependants, listeners, identifier, member
// dispatch, path check and the chunk loop.
#include "MwArchiveTestUtil.h"

#include "foundation/base/ClassicBuffer.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// ---------------------------------------------------------------------------
// A node that records what it is told.
struct SEvents
{
    std::vector<std::string> m_Log;
    const CMwNod* m_Dying = nullptr;
};

class CTestTrackedNod : public CMwNod
{
public:
    CTestTrackedNod(SEvents& events, const char* name, bool removeOnRelease = true)
        : m_Events(events), m_Name(name), m_RemoveOnRelease(removeOnRelease)
    {
    }
    ~CTestTrackedNod() override { m_Events.m_Log.push_back(m_Name + " deleted"); }

    void OnDependencyReleased(CMwNod* nod) override
    {
        m_Events.m_Log.push_back(m_Name + " released-by " + NameOf(nod));
        if (m_RemoveOnRelease)
            CMwNod::OnDependencyReleased(nod);
    }
    // The dying node is only compared, never read: its derived part is gone.
    void OnDependencyDestroyed(CMwNod* nod) override
    {
        m_Events.m_Log.push_back(m_Name +
                                 (nod == m_Events.m_Dying ? " destroyed-by dying" : " destroyed-by other"));
    }
    void OnNodChanged(const u32* memberId, CMwNod* sender, const void* value) override
    {
        m_Events.m_Log.push_back(m_Name + " changed " + std::to_string(*memberId) + " by " + NameOf(sender) +
                                 " value " + std::to_string(*static_cast<const int*>(value)));
    }

    static std::string NameOf(CMwNod* nod) { return static_cast<CTestTrackedNod*>(nod)->m_Name; }

    SEvents& m_Events;
    std::string m_Name;
    bool m_RemoveOnRelease;
};

// ---------------------------------------------------------------------------
// A node class with one member of each dispatch route:
//   0 Natural  plain field (0x03)
//   1 Computed read and written by the node (0x33)
//   2 Ref      node reference field (0x03), walked by ParamCheckPath
//   3 Touch    action with a handler (0x02)
//   4 Proc     procedure with a handler (0x02)
//   5 Lost     no field and no routing bit (0x03)
//   6 Pushed   field read directly, added to through the node (0x43)
class CTestDispatchNod : public CMwNod
{
    MW_DECLARE_CLASS(CTestDispatchNod, 0x60001000)
public:
    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        const CMwMemberInfo* member = path->GetCurrentMember();
        m_VirtualCursor = path->GetCursor();
        if (member && member->m_MemberId == ClassId + 1)
        {
            path->Pop(nullptr);
            out->m_Value = &m_Computed;
            return 0;
        }
        return CMwNod::VirtualGet(path, out);
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        const CMwMemberInfo* member = path->GetCurrentMember();
        m_VirtualCursor = path->GetCursor();
        if (member && member->m_MemberId == ClassId + 1)
        {
            path->Pop(nullptr);
            m_Computed = *static_cast<const u32*>(value) * 10;
            return 0;
        }
        return CMwNod::VirtualSet(path, value);
    }
    u32 VirtualAdd(CMwMemberPath* path, const void* value) override
    {
        m_VirtualCursor = path->GetCursor();
        path->Pop(nullptr);
        m_Pushed += *static_cast<const u32*>(value);
        return 0;
    }
    void Touch() { ++m_Touched; }
    void Proc(CMwMemberPath* path) { m_ProcPath = path; }

    MwId m_Id;
    u32 m_Natural = 0;
    u32 m_Computed = 0;
    CMwNod* m_Ref = nullptr;
    u32 m_Pushed = 0;
    u32 m_Touched = 0;
    CMwMemberPath* m_ProcPath = nullptr;
    s32 m_VirtualCursor = -100;

    MW_DECLARE_MEMBERS();
};

MW_REGISTER_CLASS(CTestDispatchNod, CMwNod)

const u32 s_NoArgTypes[1] = {EMwType_Bool};
const char* const s_NoArgNames[1] = {"Flag"};
const u8 s_NoArgDirections[1] = {MwArg_In};

struct CTestDispatchNod::SMwMembers
{
    static inline CMwMemberInfo Natural = MwMemberValue(
        EMwType_Natural, ClassId, "Natural", MW_FIELD(CTestDispatchNod, m_Natural), "Natural", 0x03);
    static inline CMwMemberInfo Computed =
        MwMemberValue(EMwType_Natural, ClassId + 1, "Computed", MW_NO_FIELD, "Computed", 0x33);
    static inline CMwMemberInfoClass Ref =
        MwMemberClass(ClassId + 2, "Ref", MW_FIELD(CTestDispatchNod, m_Ref), "Ref", 0x03, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoAction Touch =
        MwMemberAction(ClassId + 3, "Touch", MW_ACTION(CTestDispatchNod, Touch), "Touch", 0x02);
    static inline CMwMemberInfoProc Proc =
        MwMemberProc(ClassId + 4, "Proc", MW_PROC(CTestDispatchNod, Proc), "Proc", 0x02, MwToolFlags_Default,
                     s_NoArgTypes, s_NoArgNames, s_NoArgDirections);
    static inline CMwMemberInfo Lost =
        MwMemberValue(EMwType_Natural, ClassId + 5, "Lost", MW_NO_FIELD, "Lost", 0x03);
    static inline CMwMemberInfo Pushed = MwMemberValue(EMwType_Natural, ClassId + 6, "Pushed",
                                                       MW_FIELD(CTestDispatchNod, m_Pushed), "Pushed", 0x43);
    static inline CMwMemberInfo* const Table[] = {&Natural, &Computed, &Ref, &Touch, &Proc, &Lost, &Pushed};
};

MW_REGISTER_MEMBERS(CTestDispatchNod, CTestDispatchNod::SMwMembers::Table)

// A second class, to hold a member of another class.
class CTestOtherNod : public CMwNod
{
    MW_DECLARE_CLASS(CTestOtherNod, 0x60003000)
public:
};
MW_REGISTER_CLASS(CTestOtherNod, CMwNod)

// A parameter type that records the calls the dispatch makes to it. As a node
// reference it walks into the node its field points at (one step taken).
class CTestRecordingParam : public CMwParam
{
public:
    u32 Get(void* field, CMwMemberPath* path, CMwValueHolder* out) override
    {
        Record("Get", field, path, nullptr);
        out->m_Value = field;
        return m_Result;
    }
    u32 Set(void* field, CMwMemberPath* path, const void* value) override
    {
        Record("Set", field, path, value);
        *static_cast<u32*>(field) = *static_cast<const u32*>(value);
        return m_Result;
    }
    u32 Add(void* field, CMwMemberPath* path, const void* value) override
    {
        Record("Add", field, path, value);
        return m_Result;
    }
    u32 Sub(void* field, CMwMemberPath* path, const void* value) override
    {
        Record("Sub", field, path, value);
        return m_Result;
    }
    u32 GetSubNod(CMwNod* nod, CMwMemberPath* path, CMwNod** out) override
    {
        uptr element = 0;
        path->Pop(&element);
        const CMwMemberInfo* member = reinterpret_cast<const CMwMemberInfo*>(element);
        if (member->m_TypeCode != EMwType_Class)
        {
            *out = nullptr;
            return 0;
        }
        CMwNod* sub = *static_cast<CMwNod**>(member->GetField(nod));
        *out = sub;
        return !sub && path->GetCursor() >= 0 ? 2 : 0;
    }

    void Record(const char* op, void* field, CMwMemberPath* path, const void* value)
    {
        m_Calls.push_back(op);
        m_Field = field;
        m_CursorSeen = path->GetCursor();
        m_ValueSeen = value;
    }

    std::vector<std::string> m_Calls;
    void* m_Field = nullptr;
    s32 m_CursorSeen = -100;
    const void* m_ValueSeen = nullptr;
    u32 m_Result = 0;
};

class MwNodDispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        CMwClassInfo::InitAll();
        for (CMwMemberInfo* member : CTestDispatchNod::SMwMembers::Table)
        {
            m_Saved.push_back(member->m_Param);
            member->m_Param = &m_Param;
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < m_Saved.size(); ++i)
            CTestDispatchNod::SMwMembers::Table[i]->m_Param = m_Saved[i];
    }

    CTestRecordingParam m_Param;
    std::vector<CMwParam*> m_Saved;
};
} // namespace

// ---------------------------------------------------------------------------
TEST(MwNodLifetime, ReleaseToZeroWithoutDependantsDeletes)
{
    SEvents events;
    CMwNod* nod = new CTestTrackedNod(events, "a");
    EXPECT_EQ(nod->GetRefCount(), 0u);
    EXPECT_EQ(nod->AddRef(), 1u);
    EXPECT_EQ(nod->AddRef(), 2u);
    EXPECT_EQ(nod->Release(), 1u);
    EXPECT_TRUE(events.m_Log.empty());
    EXPECT_EQ(nod->Release(), 0u);
    EXPECT_EQ(events.m_Log, std::vector<std::string>{"a deleted"});
}

TEST(MwNodLifetime, TwoDependantsReleaseThenTheLastDeletes)
{
    SEvents events;
    CMwNod* nod = new CTestTrackedNod(events, "n");
    CTestTrackedNod d1(events, "d1"), d2(events, "d2");
    nod->DependantAdd(&d1);
    nod->DependantAdd(&d2);
    nod->AddRef();
    EXPECT_EQ(nod->Release(), 0u);
    // d1 removes itself (d2 moves into its place and is told next); d2's
    // removal empties the list and deletes the node, which tells no one.
    const std::vector<std::string> expected = {"d1 released-by n", "d2 released-by n", "n deleted"};
    EXPECT_EQ(events.m_Log, expected);
}

TEST(MwNodLifetime, KeepingDependantHoldsTheNodeAtZero)
{
    SEvents events;
    CMwNod* nod = new CTestTrackedNod(events, "n");
    CTestTrackedNod keeper(events, "k", false);
    nod->DependantAdd(&keeper);
    nod->AddRef();
    nod->Release();
    EXPECT_EQ(events.m_Log, std::vector<std::string>{"k released-by n"});
    EXPECT_EQ(nod->GetRefCount(), 0u);
    EXPECT_EQ(nod->GetDependantCount(), 1u);

    nod->DependantRemoveAndCollect(&keeper);
    EXPECT_EQ(events.m_Log.back(), "n deleted");
}

TEST(MwNodLifetime, DestructionTellsDependantsNotListeners)
{
    SEvents events;
    CMwNod* nod = new CTestTrackedNod(events, "n");
    CTestTrackedNod d1(events, "d1"), d2(events, "d2"), listener(events, "l");
    nod->DependantAdd(&d1);
    nod->DependantAdd(&d2);
    nod->ListenerAdd(&listener);
    events.m_Dying = nod;
    delete nod;
    const std::vector<std::string> expected = {"n deleted", "d1 destroyed-by dying", "d2 destroyed-by dying"};
    EXPECT_EQ(events.m_Log, expected);
}

TEST(MwNodLifetime, DependantListRemoval)
{
    SEvents events;
    CTestTrackedNod nod(events, "n"), a(events, "a"), b(events, "b"), c(events, "c"), absent(events, "x");
    nod.DependantRemoveIfPresent(&a); // no list yet
    nod.DependantAdd(&a);
    nod.DependantAdd(&b);
    nod.DependantAdd(&c);
    nod.DependantRemove(&absent);
    EXPECT_EQ(nod.GetDependantCount(), 3u);
    nod.DependantRemove(&a); // c moves into a's place
    EXPECT_EQ(nod.GetDependantCount(), 2u);
    nod.DependantRemoveIfPresent(&b);
    nod.DependantRemoveIfPresent(&b);
    EXPECT_EQ(nod.GetDependantCount(), 1u);
    // Removal and collection at a count above 0 keeps the node.
    nod.AddRef();
    nod.DependantRemoveAndCollect(&c);
    EXPECT_EQ(nod.GetDependantCount(), 0u);
    EXPECT_TRUE(events.m_Log.empty());
    nod.SetRefCount(0);
}

TEST(MwNodLifetime, ListenersAreToldInOrderAndTheListGoesWhenEmpty)
{
    SEvents events;
    CTestTrackedNod sender(events, "s"), l1(events, "l1"), l2(events, "l2");
    EXPECT_FALSE(sender.HasListenerList());
    sender.ListenerAdd(&l1);
    sender.ListenerAdd(&l2);
    int value = 7;
    sender.NotifyListeners(CTestDispatchNod::ClassId, &value);
    const std::vector<std::string> expected = {"l1 changed 1610616832 by s value 7",
                                               "l2 changed 1610616832 by s value 7"};
    EXPECT_EQ(events.m_Log, expected);
    sender.ListenerRemove(&l1);
    EXPECT_TRUE(sender.HasListenerList());
    sender.ListenerRemove(&l2);
    EXPECT_FALSE(sender.HasListenerList());
    sender.NotifyListeners(1, &value);
    EXPECT_EQ(events.m_Log.size(), 2u);
}

TEST(MwNodLifetime, CopyStartsFreshAndRefHandleCounts)
{
    SEvents events;
    CTestTrackedNod source(events, "s"), dep(events, "d");
    source.AddRef();
    source.DependantAdd(&dep);
    CMwNod copy(source);
    EXPECT_EQ(copy.GetRefCount(), 0u);
    EXPECT_EQ(copy.GetDependantCount(), 0u);
    EXPECT_EQ(copy.GetFid(), nullptr);
    source.DependantRemove(&dep);
    source.SetRefCount(0);

    CMwNod* a = new CTestTrackedNod(events, "a");
    CMwNod* b = new CTestTrackedNod(events, "b");
    {
        CMwNodRef<CMwNod> ref(a);
        EXPECT_EQ(a->GetRefCount(), 1u);
        CMwNodRef<CMwNod> second = ref;
        EXPECT_EQ(a->GetRefCount(), 2u);
        second = b; // drops a, takes b
        EXPECT_EQ(a->GetRefCount(), 1u);
        EXPECT_EQ(b->GetRefCount(), 1u);
        CMwNodRef<CMwNod> moved = std::move(second);
        EXPECT_EQ(b->GetRefCount(), 1u);
        EXPECT_FALSE(second);
        ref.Reset();
        EXPECT_EQ(events.m_Log, std::vector<std::string>{"a deleted"});
    }
    EXPECT_EQ(events.m_Log.back(), "b deleted");
}

// The release walk over the dependants: a dependant that removes itself lets
// the last entry move into its place, which is looked at next; one that keeps
// its entry is passed over. Every dependant is told exactly once; the node
// goes when the last entry leaves, and a keeper holds it at count 0 until it
// leaves through DependantRemoveAndCollect.
TEST(MwNodLifetime, ReleaseWalkOverMixedDependants)
{
    struct SCase
    {
        std::vector<bool> m_Removes; // per dependant d0, d1, ... in order of addition
        std::vector<std::string> m_Told;
        u32 m_Kept; // dependants left when the walk is over
    };
    const SCase cases[] = {
        {{true, true}, {"d0", "d1"}, 0},
        {{false, true}, {"d0", "d1"}, 1},
        {{true, false}, {"d0", "d1"}, 1},
        {{true, false, true}, {"d0", "d2", "d1"}, 1},
        {{true, true, true}, {"d0", "d2", "d1"}, 0},
        {{false, false}, {"d0", "d1"}, 2},
        {{false, true, false}, {"d0", "d1", "d2"}, 2},
    };
    for (const SCase& c : cases)
    {
        SEvents events;
        std::vector<std::unique_ptr<CTestTrackedNod>> deps;
        CMwNod* nod = new CTestTrackedNod(events, "n");
        for (size_t i = 0; i < c.m_Removes.size(); ++i)
        {
            const std::string name = "d" + std::to_string(i);
            deps.push_back(std::make_unique<CTestTrackedNod>(events, name.c_str(), c.m_Removes[i]));
            nod->DependantAdd(deps.back().get());
        }
        nod->AddRef();
        EXPECT_EQ(nod->Release(), 0u);

        std::vector<std::string> told;
        for (const std::string& line : events.m_Log)
            if (line.find(" released-by n") != std::string::npos)
                told.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(told, c.m_Told) << c.m_Told.size() << " dependants";
        const bool deleted = !events.m_Log.empty() && events.m_Log.back() == "n deleted";
        EXPECT_EQ(deleted, c.m_Kept == 0);
        if (deleted)
            continue;
        EXPECT_EQ(nod->GetDependantCount(), c.m_Kept);
        EXPECT_EQ(nod->GetRefCount(), 0u);

        // The keepers let go one by one; the last one's removal deletes the node.
        std::vector<CMwNod*> keepers;
        for (size_t i = 0; i < c.m_Removes.size(); ++i)
            if (!c.m_Removes[i])
                keepers.push_back(deps[i].get());
        for (size_t i = 0; i < keepers.size(); ++i)
        {
            nod->DependantRemoveAndCollect(keepers[i]);
            const bool last = i + 1 == keepers.size();
            EXPECT_EQ(events.m_Log.back() == "n deleted", last);
            if (!last)
            {
                EXPECT_EQ(nod->GetDependantCount(), keepers.size() - i - 1);
            }
        }
    }
}

TEST(MwNodIdentity, ClassIdName)
{
    CMwClassInfo::InitAll();
    CTestDispatchNod nod;
    CMwNod plain;
    EXPECT_EQ(nod.GetClassId(), CTestDispatchNod::ClassId);
    EXPECT_TRUE(nod.IsKindOf(0x01001000));
    EXPECT_FALSE(plain.IsKindOf(CTestDispatchNod::ClassId));
    EXPECT_EQ(plain.GetClassId(), 0x01001000u);
    EXPECT_EQ(plain.GetClassInfo(), &CMwNod::s_MwClassInfo);
    EXPECT_EQ(plain.GetSecondaryMemberCount(), 0u);
    EXPECT_EQ(nod.GetSecondaryMemberId(3), CTestDispatchNod::ClassId | 3);

    // Members over the chain: IdName first, then the class's own.
    EXPECT_EQ(plain.GetMemberCount(), 1u);
    EXPECT_EQ(plain.GetMemberId(0), 0x01001000u);
    EXPECT_EQ(nod.GetMemberCount(), 8u);
    EXPECT_EQ(nod.GetMemberId(0), 0x01001000u);
    EXPECT_EQ(nod.GetMemberId(1), CTestDispatchNod::ClassId);
    EXPECT_EQ(nod.GetMemberId(7), CTestDispatchNod::ClassId + 6);

    nod.SetIdName("Genoa");
    EXPECT_EQ(nod.m_Id, MwId::CreateFromName("Genoa"));
    nod.SetIdName("Unassigned");
    EXPECT_EQ(nod.m_Id.GetValue(), 0xFFFFFFFFu);
    nod.SetIdName("Genoa");
    nod.SetIdName("");
    EXPECT_TRUE(nod.m_Id.IsUnassigned());
    nod.SetIdName("Genoa");
    nod.SetIdName(nullptr);
    EXPECT_TRUE(nod.m_Id.IsUnassigned());
    nod.SetIdName("unassigned"); // compared exactly: a name
    EXPECT_EQ(nod.m_Id.GetKind(), MwId::KindName);
    plain.SetIdName("Genoa"); // no identifier: nothing
    EXPECT_EQ(plain.GetMwIdPtr(), nullptr);
}

// IdName is read through CMwNod::VirtualGet.
TEST(MwNodIdentity, IdNameReadsTheIdentifierText)
{
    CMwClassInfo::InitAll();
    CTestDispatchNod nod;
    CMwNod plain;
    CMwMemberPath path;
    CMwValueHolder out;

    nod.SetIdName("Genoa");
    path.SetFromMemberIds({0x01001000});
    ASSERT_EQ(nod.ParamGet(&path, &out), 0u);
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "Genoa");
    EXPECT_EQ(path.GetCursor(), -1);

    nod.m_Id = MwId(9);
    path.ResetCursor();
    ASSERT_EQ(nod.ParamGet(&path, &out), 0u);
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "Id9");

    path.ResetCursor();
    ASSERT_EQ(plain.ParamGet(&path, &out), 0u);
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "");
}

// IdName is read only: it has no field and only its read is routed to the
// node, so assigning, adding or removing it is refused and changes nothing.
TEST(MwNodIdentity, IdNameCannotBeWrittenThroughAPath)
{
    CMwClassInfo::InitAll();
    CTestDispatchNod nod;
    nod.SetIdName("Genoa");
    const MwId before = nod.m_Id;
    CFastString text("Jib");
    CMwMemberPath path;
    path.SetFromMemberIds({0x01001000});
    EXPECT_EQ(nod.ParamSet(&path, &text), 1u);
    path.ResetCursor();
    EXPECT_EQ(nod.ParamAdd(&path, &text), 1u);
    path.ResetCursor();
    EXPECT_EQ(nod.ParamSub(&path, &text), 1u);
    EXPECT_EQ(nod.m_Id, before);
}

// ---------------------------------------------------------------------------
TEST_F(MwNodDispatch, FieldMembersGoToTheParameterType)
{
    CTestDispatchNod nod;
    CMwMemberPath path;
    CMwValueHolder out;
    path.SetFromMemberIds({CTestDispatchNod::ClassId});

    ASSERT_EQ(nod.ParamGet(&path, &out), 0u);
    EXPECT_EQ(m_Param.m_Field, &nod.m_Natural);
    EXPECT_EQ(m_Param.m_CursorSeen, -1); // the member's element was taken
    EXPECT_EQ(out.m_Value, &nod.m_Natural);

    const u32 value = 31;
    path.ResetCursor();
    ASSERT_EQ(nod.ParamSet(&path, &value), 0u);
    EXPECT_EQ(nod.m_Natural, 31u);
    EXPECT_EQ(m_Param.m_ValueSeen, &value);
    path.ResetCursor();
    nod.ParamSub(&path, &value);
    EXPECT_EQ((std::vector<std::string>{"Get", "Set", "Sub"}), m_Param.m_Calls);

    // The parameter type's result comes back unchanged.
    m_Param.m_Result = 2;
    path.ResetCursor();
    EXPECT_EQ(nod.ParamGet(&path, &out), 2u);
}

TEST_F(MwNodDispatch, RoutedMembersGoToTheNode)
{
    CTestDispatchNod nod;
    CMwMemberPath path;
    CMwValueHolder out;
    path.SetFromMemberIds({CTestDispatchNod::ClassId + 1});

    const u32 value = 4;
    ASSERT_EQ(nod.ParamSet(&path, &value), 0u);
    EXPECT_EQ(nod.m_VirtualCursor, 0); // handed over with the cursor on the member
    EXPECT_EQ(nod.m_Computed, 40u);
    path.ResetCursor();
    ASSERT_EQ(nod.ParamGet(&path, &out), 0u);
    EXPECT_EQ(out.m_Value, &nod.m_Computed);

    // Pushed: read through its field, added to through the node.
    path.SetFromMemberIds({CTestDispatchNod::ClassId + 6});
    ASSERT_EQ(nod.ParamAdd(&path, &value), 0u);
    EXPECT_EQ(nod.m_Pushed, 4u);
    path.ResetCursor();
    ASSERT_EQ(nod.ParamGet(&path, &out), 0u);
    EXPECT_EQ(out.m_Value, &nod.m_Pushed);
    EXPECT_EQ(m_Param.m_Calls, std::vector<std::string>{"Get"});
}

TEST_F(MwNodDispatch, ActionsAndProceduresRunTheirHandlers)
{
    CTestDispatchNod nod;
    CMwMemberPath path;
    path.SetFromMemberIds({CTestDispatchNod::ClassId + 3});
    EXPECT_EQ(nod.ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(nod.m_Touched, 1u);

    path.SetFromMemberIds({CTestDispatchNod::ClassId + 4});
    EXPECT_EQ(nod.ParamSet(&path, nullptr), 0u);
    EXPECT_EQ(nod.m_ProcPath, &path);
    EXPECT_TRUE(m_Param.m_Calls.empty());
}

// Paths come from files and peers: a member of another class is refused by
// every operation and nothing of this node is touched; a member without a
// field and without the routing bit is refused too.
TEST_F(MwNodDispatch, RefusesMembersItCannotReach)
{
    CTestDispatchNod nod;
    nod.m_Natural = 5;
    CTestOtherNod other;
    CMwMemberPath path;
    CMwValueHolder out;
    const void* const untouched = &out;
    const u32 value = 99;

    for (u32 member = CTestDispatchNod::ClassId; member <= CTestDispatchNod::ClassId + 6; ++member)
    {
        path.SetFromMemberIds({member});
        out.m_Value = untouched;
        EXPECT_EQ(other.ParamGet(&path, &out), 1u) << member;
        EXPECT_EQ(out.m_Value, untouched);
        EXPECT_EQ(other.ParamSet(&path, &value), 1u) << member;
        EXPECT_EQ(other.ParamAdd(&path, &value), 1u) << member;
        EXPECT_EQ(other.ParamSub(&path, &value), 1u) << member;
        EXPECT_EQ(path.GetCursor(), 0);
    }
    EXPECT_TRUE(m_Param.m_Calls.empty());

    path.SetFromMemberIds({CTestDispatchNod::ClassId + 5}); // Lost: no field, no routing
    EXPECT_EQ(nod.ParamGet(&path, &out), 1u);
    EXPECT_EQ(nod.ParamSet(&path, &value), 1u);
    EXPECT_EQ(nod.ParamAdd(&path, &value), 1u);
    EXPECT_EQ(nod.ParamSub(&path, &value), 1u);
    path.SetFromMemberIds({CTestDispatchNod::ClassId + 3}); // an action has no field to read
    EXPECT_EQ(nod.ParamGet(&path, &out), 1u);
    EXPECT_TRUE(m_Param.m_Calls.empty());
    EXPECT_EQ(nod.m_Natural, 5u);
    EXPECT_EQ(nod.m_Touched, 0u);

    // A path with nothing at its cursor, or an id without a descriptor.
    CMwMemberPath empty;
    EXPECT_EQ(nod.ParamGet(&empty, &out), 5u);
    path.SetFromMemberIds({CTestDispatchNod::ClassId + 0xF00});
    EXPECT_EQ(nod.ParamSet(&path, &value), 1u);
    path.Reserve(2);
    path.SetFromMemberIds({CTestDispatchNod::ClassId});
    path.Append(3, MwPathKind_Index);
    path.SetCursor(0); // the index (the last element) where a member is expected
    EXPECT_EQ(nod.ParamGet(&path, &out), 1u);
}

TEST_F(MwNodDispatch, CheckPathWalksReferences)
{
    CTestDispatchNod a, b, c;
    CTestOtherNod other;
    a.m_Ref = &b;
    b.m_Ref = &c;
    const u32 ref = CTestDispatchNod::ClassId + 2;
    const u32 natural = CTestDispatchNod::ClassId;
    struct SCase
    {
        std::vector<u32> m_Ids;
        u32 m_Expected;
    };
    const SCase cases[] = {
        {{ref, ref, natural}, 0},      // a.Ref.Ref.Natural
        {{ref, ref, ref}, 0},          // ends on c's null reference
        {{ref, ref, ref, natural}, 2}, // goes on through c's null reference
        {{ref, 0x01022000}, 2},        // b is not of the member's class
        {{natural}, 0},
        {{0x01022000}, 2}, // first member not of a's class
    };
    for (const SCase& c2 : cases)
    {
        CMwMemberPath path;
        path.SetFromMemberIds(static_cast<u32>(c2.m_Ids.size()), c2.m_Ids.data());
        EXPECT_EQ(a.ParamCheckPath(&path), c2.m_Expected) << c2.m_Ids.size();
    }
    CMwMemberPath done;
    done.SetFromMemberIds({ref});
    done.SetCursor(-1);
    EXPECT_EQ(other.ParamCheckPath(&done), 0u);
}

// ---------------------------------------------------------------------------
// Chunk loop. A small class with a current chunk (read and write), an older
// one (read only) and one that is written but not read.
namespace
{
class CTestChunkNod : public CMwNod
{
    MW_DECLARE_CLASS(CTestChunkNod, 0x60002000)
    MW_CHUNK_LIST(CMwNod, {ClassId, MwChunk_ReadWrite}, {ClassId + 1, MwChunk_Read},
                  {ClassId + 2, MwChunk_Write})
public:
    MwId* GetMwIdPtr() override { return &m_Id; }
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        switch (chunkId)
        {
        case ClassId:
            ar.ArchiveNat32(&m_Count);
            ar.ArchiveString(&m_Label);
            m_Id.Archive(ar);
            return 0;
        case ClassId + 1:
            ar.ArchiveNat32(&m_Old);
            return 0;
        case ClassId + 2:
            ar.ArchiveNat32(&m_Extra);
            return 0;
        default:
            return CMwNod::ArchiveChunk(ar, chunkId);
        }
    }
    void OnLoaded() override { ++m_Loaded; }

    MwId m_Id;
    u32 m_Count = 0;
    CFastString m_Label;
    u32 m_Old = 0;
    u32 m_Extra = 0;
    u32 m_Loaded = 0;
};
MW_REGISTER_CLASS(CTestChunkNod, CMwNod)
} // namespace

TEST(MwNodChunks, ChunkListFollowsTheChain)
{
    CTestChunkNod nod;
    EXPECT_EQ(nod.GetChunkCount(), 4u);
    EXPECT_EQ(nod.GetChunkId(0), 0x01001000u);
    EXPECT_EQ(nod.GetChunkId(3), 0x60002002u);
    EXPECT_EQ(nod.GetChunkFlags(0x01001000), 1u);
    EXPECT_EQ(nod.GetChunkFlags(0x60002001), 1u);
    EXPECT_EQ(nod.GetChunkFlags(0x60009999), 0xFACADE01u);
}

TEST(MwNodChunks, PlainNodeWritesOnlyTheEndMark)
{
    CMwNod nod;
    CMemoryArchive archive;
    EXPECT_EQ(nod.Archive(archive.Get()), 0u);
    EXPECT_EQ(archive.Bytes(), (std::vector<u8>{0x01, 0xDE, 0xCA, 0xFA}));

    CMemoryArchive text(true);
    nod.Archive(text.Get());
    EXPECT_EQ(text.Text(), "facade01\r\n");
}

TEST(MwNodChunks, WritesMarkedChunksAndReadsThemBack)
{
    CTestChunkNod nod;
    nod.m_Count = 0x0A0B0C0D;
    nod.m_Label.Set("jib");
    nod.m_Id = MwId(7);
    nod.m_Old = 55; // read-only chunk: not written
    nod.m_Extra = 3;
    CMemoryArchive archive;
    nod.Archive(archive.Get());

    std::vector<u8> expected;
    PutU32(expected, 0x60002000);
    PutU32(expected, 0x0A0B0C0D);
    PutU32(expected, 3);
    expected.insert(expected.end(), {'j', 'i', 'b'});
    PutU32(expected, 2);
    PutU32(expected, 7);
    PutU32(expected, 0x60002002);
    PutU32(expected, 3);
    PutU32(expected, 0xFACADE01);
    EXPECT_EQ(archive.Bytes(), expected);

    // Reading back: the write-only chunk cannot be read (see the refusal
    // test); a stream with the readable chunks, the dev-name chunk and the
    // older chunk reads whole and calls OnLoaded once.
    std::vector<u8> bytes;
    PutU32(bytes, 0x01001000);
    PutU32(bytes, 4);
    bytes.insert(bytes.end(), {'E', 'r', 'i', 'c'});
    PutU32(bytes, 0x60002001);
    PutU32(bytes, 55);
    bytes.insert(bytes.end(), expected.begin(), expected.begin() + 23); // the current chunk
    PutU32(bytes, 0xFACADE01);
    PutU32(bytes, 0x12345678); // after the end mark: not read

    CMemoryArchive in(bytes);
    CTestChunkNod back;
    EXPECT_EQ(back.Archive(in.Get()), 0u);
    EXPECT_EQ(back.m_Count, 0x0A0B0C0Du);
    EXPECT_STREQ(back.m_Label.GetText(), "jib");
    EXPECT_EQ(back.m_Id, MwId(7));
    EXPECT_EQ(back.m_Old, 55u);
    EXPECT_EQ(back.m_Loaded, 1u);
    EXPECT_EQ(in.Stream().GetPosition(), bytes.size() - 4);
}

TEST(MwNodChunks, TextRoundTrip)
{
    CTestChunkNod nod;
    nod.m_Count = 12;
    nod.m_Label.Set("two\r\nlines|");
    nod.m_Id = MwId::CreateFromName("Main sail");
    CMemoryArchive archive(true);
    nod.Archive(archive.Get());
    EXPECT_EQ(
        archive.Text(),
        "60002000\r\n12\r\ntwo|\r\nlines||\r\n2\r\n1073741824\r\nMain sail\r\n60002002\r\n0\r\nfacade01\r\n");

    // Read back without the write-only chunk.
    CMemoryArchive in(
        std::string("60002000\r\n12\r\ntwo|\r\nlines||\r\n2\r\n1073741824\r\nMain sail\r\nfacade01\r\n"),
        true);
    CTestChunkNod back;
    back.Archive(in.Get());
    EXPECT_EQ(back.m_Count, 12u);
    EXPECT_STREQ(back.m_Label.GetText(), "two\r\nlines|");
    EXPECT_EQ(back.m_Id, nod.m_Id);
    EXPECT_EQ(back.m_Loaded, 1u);
}

// Chunks carry no length: a chunk the class chain cannot read fails the whole
// read like a short read, and the node is not reported as loaded.
TEST(MwNodChunks, UnreadableChunksFailTheRead)
{
    struct SCase
    {
        const char* m_What;
        u32 m_ChunkId;
    };
    const SCase cases[] = {
        {"unknown id", 0x60002005},
        {"id of another class", 0x01022000},
        {"written but not read", 0x60002002},
    };
    for (const SCase& c : cases)
    {
        std::vector<u8> bytes;
        PutU32(bytes, 0x60002001);
        PutU32(bytes, 1);
        PutU32(bytes, c.m_ChunkId);
        PutU32(bytes, 0xFACADE01); // would be taken for an id
        PutU32(bytes, 0xFACADE01);
        CMemoryArchive in(bytes);
        CTestChunkNod nod;
        EXPECT_THROW(nod.Archive(in.Get()), CClassicBufferException) << c.m_What;
        EXPECT_EQ(nod.m_Loaded, 0u) << c.m_What;
    }

    // A plain node knows only its dev-name chunk.
    std::vector<u8> bytes;
    PutU32(bytes, 0x60002000);
    PutU32(bytes, 0xFACADE01);
    CMemoryArchive in(bytes);
    CMwNod plain;
    EXPECT_THROW(plain.Archive(in.Get()), CClassicBufferException);

    // A short read throws as well.
    CMemoryArchive shortIn(std::vector<u8>{0x00, 0x20, 0x00, 0x60, 0x01});
    CTestChunkNod nod;
    EXPECT_THROW(nod.Archive(shortIn.Get()), CClassicBufferException);
    EXPECT_EQ(nod.m_Loaded, 0u);
}

TEST(MwNodChunks, DevNameChunkWrittenDirectly)
{
    CMwNod nod;
    CMemoryArchive archive;
    EXPECT_EQ(nod.ArchiveChunk(archive.Get(), 0x01001000), 0u);
    EXPECT_EQ(archive.Bytes(),
              (std::vector<u8>{10, 0, 0, 0, 'N', 'o', ' ', 'D', 'e', 'v', 'N', 'a', 'm', 'e'}));
    // Writing an id the chain does not know writes nothing and gives the id back.
    EXPECT_EQ(nod.ArchiveChunk(archive.Get(), 0x60002005), 0x60002005u);
    EXPECT_EQ(archive.Bytes().size(), 14u);
}

// ---------------------------------------------------------------------------
// Three levels: members and chunks of every class follow those of its
// ancestors, the root's first.
namespace
{
class CTestDispatchChildNod : public CTestDispatchNod
{
    MW_DECLARE_CLASS(CTestDispatchChildNod, 0x60005000)
public:
    u32 m_Own = 0;
    MW_DECLARE_MEMBERS();
};
MW_REGISTER_CLASS(CTestDispatchChildNod, CTestDispatchNod)

struct CTestDispatchChildNod::SMwMembers
{
    static inline CMwMemberInfo Own =
        MwMemberValue(EMwType_Natural, ClassId, "Own", MW_FIELD(CTestDispatchChildNod, m_Own), "Own", 0x03);
    static inline CMwMemberInfo Other =
        MwMemberValue(EMwType_Natural, ClassId + 1, "Other", MW_NO_FIELD, "Other", 0x01);
    static inline CMwMemberInfo* const Table[] = {&Own, &Other};
};
MW_REGISTER_MEMBERS(CTestDispatchChildNod, CTestDispatchChildNod::SMwMembers::Table)

class CTestChunkChildNod : public CTestChunkNod
{
    MW_DECLARE_CLASS(CTestChunkChildNod, 0x60006000)
    MW_CHUNK_LIST(CTestChunkNod, {ClassId, MwChunk_ReadWrite})
public:
    u32 ArchiveChunk(CClassicArchive& ar, u32 chunkId) override
    {
        if (chunkId == ClassId)
        {
            ar.ArchiveNat32(&m_Own);
            return 0;
        }
        return CTestChunkNod::ArchiveChunk(ar, chunkId);
    }
    u32 m_Own = 0;
};
MW_REGISTER_CLASS(CTestChunkChildNod, CTestChunkNod)
} // namespace

TEST(MwNodChunks, ThreeLevelChainListsAncestorsFirst)
{
    CMwClassInfo::InitAll();
    CTestDispatchChildNod member;
    ASSERT_EQ(member.GetMemberCount(), 10u);
    const u32 expectedMembers[] = {0x01001000, 0x60001000, 0x60001001, 0x60001002, 0x60001003,
                                   0x60001004, 0x60001005, 0x60001006, 0x60005000, 0x60005001};
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(member.GetMemberId(i), expectedMembers[i]) << i;
    EXPECT_TRUE(member.IsKindOf(CTestDispatchNod::ClassId));
    EXPECT_FALSE(member.IsKindOf(CTestOtherNod::ClassId));

    CTestChunkChildNod nod;
    ASSERT_EQ(nod.GetChunkCount(), 5u);
    const u32 expectedChunks[] = {0x01001000, 0x60002000, 0x60002001, 0x60002002, 0x60006000};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(nod.GetChunkId(i), expectedChunks[i]) << i;
    EXPECT_EQ(nod.GetChunkFlags(0x60006000), 3u);
    EXPECT_EQ(nod.GetChunkFlags(0x60002001), 1u); // answered by the parent class
    EXPECT_EQ(nod.GetChunkFlags(0x01001000), 1u); // and by CMwNod
    EXPECT_EQ(nod.GetChunkFlags(0x60006001), 0xFACADE01u);

    nod.m_Count = 1;
    nod.m_Extra = 2;
    nod.m_Own = 3;
    CMemoryArchive archive;
    nod.Archive(archive.Get());
    std::vector<u8> expected;
    PutU32(expected, 0x60002000);
    PutU32(expected, 1);
    PutU32(expected, 0);          // empty label
    PutU32(expected, 2);          // identifier, version 2
    PutU32(expected, 0xFFFFFFFF); // unassigned
    PutU32(expected, 0x60002002);
    PutU32(expected, 2);
    PutU32(expected, 0x60006000);
    PutU32(expected, 3);
    PutU32(expected, 0xFACADE01);
    EXPECT_EQ(archive.Bytes(), expected);

    // The derived chunk read back, in any position among the parent's.
    std::vector<u8> bytes;
    PutU32(bytes, 0x60006000);
    PutU32(bytes, 9);
    PutU32(bytes, 0x60002001);
    PutU32(bytes, 8);
    PutU32(bytes, 0xFACADE01);
    CMemoryArchive in(bytes);
    CTestChunkChildNod back;
    back.Archive(in.Get());
    EXPECT_EQ(back.m_Own, 9u);
    EXPECT_EQ(back.m_Old, 8u);
    EXPECT_EQ(back.m_Loaded, 1u);
}
