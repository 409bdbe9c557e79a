// Engines, the engine table and the foundation engine's create-by-class-id.
#include "foundation/engine/MwEngine.h"
#include "foundation/engine/MwEngineTable.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An engine that records its init, shutdown and deletion, and what it saw in
// the table when it was initialised.
class CTestEngine : public CMwEngine
{
public:
    CTestEngine(std::vector<std::string>& log, const char* name, u32 lists = 0)
        : m_Log(log), m_Name(name), m_Lists(lists)
    {
    }
    ~CTestEngine() override { m_Log.push_back("delete " + m_Name); }
    u32 GetInstanceListCount() const override { return m_Lists; }
    u32 Init() override
    {
        std::string seen;
        for (u32 byte = 0; byte < CMwEngineTable::SlotCount; ++byte)
            if (CMwEngineTable::GetGlobal()->GetEngine(byte))
                seen += " " + std::to_string(byte);
        m_Log.push_back("init " + m_Name + " sees" + seen);
        return 0;
    }
    void Shutdown() override
    {
        m_Log.push_back("shutdown " + m_Name);
        CMwEngine::Shutdown();
    }

    std::vector<std::string>& m_Log;
    std::string m_Name;
    u32 m_Lists;
};

CTestEngine* AddTestEngine(CMwEngineTable& table, std::vector<std::string>& log, const char* name,
                           u32 engineId)
{
    CTestEngine* engine = new CTestEngine(log, name);
    engine->SetEngineId(engineId);
    engine->AllocInstanceLists();
    table.AddEngine(engineId, engine);
    return engine;
}

// A node that counts down a shared counter when it is destroyed.
class CCountedNod : public CMwNod
{
public:
    explicit CCountedNod(int& alive) : m_Alive(alive) { ++m_Alive; }
    ~CCountedNod() override { --m_Alive; }
    int& m_Alive;
};
} // namespace

TEST(EngineTable, InitInOrderShutdownInReverse)
{
    std::vector<std::string> log;
    CMwEngineTable* table = new CMwEngineTable;
    table->AddRef();
    EXPECT_EQ(CMwEngineTable::GetGlobal(), table);

    CTestEngine* foundation = AddTestEngine(*table, log, "01", 0x01000000);
    AddTestEngine(*table, log, "09", 0x09000000);
    CTestEngine* system = AddTestEngine(*table, log, "0B", 0x0B000000);
    EXPECT_EQ(table->GetEngine(0x01), foundation);
    EXPECT_EQ(table->GetEngine(0x0B), system);
    EXPECT_EQ(system->GetEngineId(), 0x0B000000u);
    EXPECT_EQ(table->GetEngine(0x0A), nullptr);
    EXPECT_EQ(table->GetEngine(99), nullptr);
    EXPECT_EQ(table->GetRegisteredCount(), 3u);

    table->ShutdownAll();
    const std::vector<std::string> expected = {
        "init 01 sees 1", "init 09 sees 1 9", "init 0B sees 1 9 11", "shutdown 0B", "delete 0B",
        "shutdown 09",    "delete 09",        "shutdown 01",         "delete 01",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(CMwEngineTable::GetGlobal(), nullptr);
    table->Release();
}

TEST(EngineTable, SameByteTwiceAndOutOfRange)
{
    std::vector<std::string> log;
    CMwEngineTable table;
    CTestEngine* first = AddTestEngine(table, log, "a", 0x05000000);
    CTestEngine* second = AddTestEngine(table, log, "b", 0x05000000);
    (void)first;
    EXPECT_EQ(table.GetEngine(5), second);
    EXPECT_EQ(table.GetRegisteredCount(), 2u);

    CTestEngine* beyond = new CTestEngine(log, "c");
    EXPECT_NE(table.AddEngine(100u << 24, beyond), 0u); // only 100 slots
    EXPECT_EQ(table.GetRegisteredCount(), 2u);
    delete beyond;

    table.ShutdownAll();
    EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()),
              (std::vector<std::string>{"delete c", "shutdown b", "delete b", "shutdown a", "delete a"}));
    EXPECT_EQ(table.GetEngine(5), nullptr);
}

TEST(EngineTable, InstanceListsHoldReferences)
{
    std::vector<std::string> log;
    int alive = 0;
    CTestEngine engine(log, "e", 2);
    engine.AllocInstanceLists();
    EXPECT_EQ(engine.GetInstanceListsAllocated(), 2u);

    CCountedNod* a = new CCountedNod(alive);
    CCountedNod* b = new CCountedNod(alive);
    CCountedNod* c = new CCountedNod(alive);
    engine.AddInstance(0, a);
    engine.AddInstance(0, b);
    engine.AddInstance(1, c);
    EXPECT_EQ(a->GetRefCount(), 1u);

    engine.RemoveInstance(1, a); // not in that list: nothing
    EXPECT_EQ(a->GetRefCount(), 1u);
    engine.RemoveInstance(0, a); // released to 0: deleted; b moves into its place
    EXPECT_EQ(alive, 2);
    ASSERT_EQ(engine.GetInstanceList(0)->GetCount(), 1u);
    EXPECT_EQ((*engine.GetInstanceList(0))[0].Get(), b);

    engine.Shutdown();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(engine.GetInstanceListsAllocated(), 0u);
    EXPECT_EQ(engine.GetInstanceList(0), nullptr);
}

TEST(FoundationEngine, AnswersAsCMwEngine)
{
    CMwClassInfo::InitAll();
    CMwFoundationEngine engine;
    EXPECT_EQ(engine.GetClassId(), 0x01003000u);
    EXPECT_TRUE(engine.IsKindOf(0x01003000));
    EXPECT_TRUE(engine.IsKindOf(0x01001000));
    EXPECT_EQ(engine.GetInstanceListCount(), 1u);

    // CMwEngine itself is registered with a factory of bare engines.
    CMwNod* bare = NewNodFromClassId(0x01003000);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetClassId(), 0x01003000u);
    delete bare;
}

TEST(FoundationEngine, CreatesServedClassesOnly)
{
    CMwClassInfo::InitAll();
    CMwFoundationEngine engine;
    struct SCase
    {
        u32 m_ClassId;
        bool m_Made;
        u32 m_AnsweredId; // the class id the new node answers
    };
    const SCase cases[] = {
        {0x01001000, true, 0x01001000},
        {0x01002000, true, 0x01001000}, // the member path answers CMwNod
        {0x01003000, true, 0x01003000},
        {0x01022000, true, 0x01022000},
        {0x0101C000, true, 0x0101C000}, // CMwCmdBuffer
        // Served, but the script classes live in the layer above, not linked here.
        {0x00105100, false, 0}, // CMwCmdExpStringConcat
        {0x01067000, false, 0}, // CMwCmdBlockMain
        {0x01020000, false, 0}, // CMwCmdBufferCore is not served
        {0x01093000, false, 0}, // nor CMwCmdContainer
        {0x01052000, false, 0}, // CMwCmdScript: abstract, not in the table
        {0x01031000, false, 0}, // CMwCmdInst: not in the table
        {0x09001000, false, 0},
    };
    for (const SCase& c : cases)
    {
        CMwNod* out = reinterpret_cast<CMwNod*>(uptr{1});
        CMwNod* made = engine.CreateNodByClassId(c.m_ClassId, &out, nullptr);
        EXPECT_EQ(made, out);
        EXPECT_EQ(made != nullptr, c.m_Made) << std::hex << c.m_ClassId;
        if (made)
        {
            EXPECT_EQ(made->GetClassId(), c.m_AnsweredId);
            EXPECT_EQ(made->GetRefCount(), 0u);
            made->AddRef();
            made->Release();
        }
    }

    // The engine table it makes publishes itself as the global table.
    CMwNod* table = engine.CreateNodByClassId(0x01004000, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CMwEngineTable::GetGlobal(), table);
    delete table;
    EXPECT_EQ(CMwEngineTable::GetGlobal(), nullptr);
}

// Every served class that is registered is made under its own id; the table
// holds 150 ids, each named as its class record.
TEST(FoundationEngine, TableMatchesTheRegistry)
{
    CMwClassInfo::InitAll();
    CMwFoundationEngine engine;
    ASSERT_EQ(CMwFoundationEngine::GetFactoryCount(), 150u);
    u32 made = 0;
    for (u32 i = 0; i < CMwFoundationEngine::GetFactoryCount(); ++i)
    {
        const CMwFoundationEngine::SFactoryEntry& entry = CMwFoundationEngine::GetFactoryTable()[i];
        EXPECT_EQ(CMwFoundationEngine::FindFactory(entry.m_ClassId), &entry);
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(entry.m_ClassId);
        if (!info)
            continue;
        EXPECT_STREQ(info->GetName(), entry.m_Name);
        CMwNod* nod = engine.CreateNodByClassId(entry.m_ClassId, nullptr);
        ASSERT_NE(nod, nullptr) << entry.m_Name;
        EXPECT_EQ(nod->GetClassId(), entry.m_ClassId) << entry.m_Name;
        delete nod;
        ++made;
    }
    // The 118 script classes of the table live in the layer above, not linked
    // here (tests/script checks them).
    EXPECT_GE(made, 30u);

    // Every registered foundation class with a factory is served, but for the
    // two scheduler classes.
    for (const CMwClassInfo* info = CMwClassRegistry::s_ListHead; info; info = info->GetNext())
    {
        if (MwEngineByteOf(info->GetClassId()) != 0x01 || !info->GetFactory())
            continue;
        const u32 id = info->GetClassId();
        if (id == 0x01020000 || id == 0x01093000)
            continue;
        EXPECT_NE(CMwFoundationEngine::FindFactory(id), nullptr) << info->GetName();
    }
}
