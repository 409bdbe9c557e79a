/*
 * Checks CPlugEngine in two roles: as a class factory, where each row of its static table either
 * creates a node of the row's class or yields null, and as the owner of per-frame callbacks. A
 * callback is registered with an object and a member function and gets an ascending key. The first
 * callback installs a fast-call command in a scheduler buffer, and removing the last one drops it
 * again. The callback fixture keeps every callee alive in a vector declared before the engine, so
 * the engine is destroyed first.
 */
#include "plug/base/PlugEngine.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "foundation/nod/MwClassInfo.h"
#include "plug/base/Plug.h"
#include "plug/text/PlugFileText.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlugEngine, TableServesItsRowsAndNothingElse)
{
    CPlugEngine engine;
    ASSERT_EQ(CPlugEngine::GetFactoryCount(), 86u);
    // Every row whose class is linked in creates it, with the id it reports.
    u32 created = 0;
    for (u32 i = 0; i < CPlugEngine::GetFactoryCount(); ++i)
    {
        const SMwFactoryEntry& row = CPlugEngine::GetFactoryTable()[i];
        // The non-null sentinel shows that CreateNodByClassId writes the out pointer on success
        // and on failure alike.
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(row.m_ClassId, &out);
        EXPECT_EQ(out, nod.Get()) << row.m_Name;
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(row.m_ClassId);
        // Only a row whose id is registered under that same id must create a node; other rows may
        // give null, which the check above already allows.
        if (info && info->m_ClassId == row.m_ClassId)
        {
            ASSERT_NE(nod.Get(), nullptr) << row.m_Name;
            EXPECT_EQ(nod->GetClassId(), row.m_ClassId) << row.m_Name;
            EXPECT_EQ(nod->GetRefCount(), 1u);
            ++created;
        }
    }
    // At least two rows must create a node, so the loop cannot pass with every row yielding null.
    EXPECT_GE(created, 2u);

    CMwNodRef<CMwNod> plug = engine.CreateNodByClassId(0x0902B000, nullptr);
    ASSERT_NE(plug.Get(), nullptr);
    EXPECT_TRUE(plug->IsKindOf(0x0902B000));
    EXPECT_TRUE(plug->IsKindOf(0x01001000));
    EXPECT_FALSE(plug->IsKindOf(0x09020000));

    // The older tree id makes an ordinary tree.
    CMwNodRef<CMwNod> tree = engine.CreateNodByClassId(0x09050000, nullptr);
    ASSERT_NE(tree.Get(), nullptr);
    // The old id is mapped rather than kept: the node reports 0x0904F000, not the id it was asked
    // for.
    EXPECT_EQ(tree->GetClassId(), 0x0904F000u);

    // Abstract, engine and unlisted ids (CPlugFile is registered but abstract;
    // a member index is not a class id).
    for (u32 id : {0x09000000u, 0x09006000u, 0x09020000u, 0x09001000u, 0x0906A000u, 0x09041001u, 0x01001000u})
    {
        CMwNod* out = reinterpret_cast<CMwNod*>(1);
        EXPECT_EQ(engine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(engine.GetInstanceListCount(), 1u);
    EXPECT_EQ(engine.Init(), 0u);
    EXPECT_EQ(engine.GetClassId(), CMwEngine::ClassId);
}

namespace
{
class CCallee : public CPlug
{
public:
    explicit CCallee(std::string* log, const char* name) : m_Log(log), m_Name(name) {}
    void OnFrame(u32 time)
    {
        *m_Log += m_Name + std::to_string(time) + " ";
        if (m_Action)
            m_Action();
    }
    std::string* m_Log;
    std::string m_Name;
    std::function<void()> m_Action;
};

class CPlugEngineCallbacks : public CSchedulerFixture
{
protected:
    CCallee* Make(const char* name)
    {
        m_Callees.emplace_back(new CCallee(&m_Log, name));
        return m_Callees.back().Get();
    }
    u32 Add(CCallee* c) { return m_Engine.AddFrameCallback(c, &CCallee::OnFrame); }
    std::string RunFrame(u32 ms)
    {
        m_Log.clear();
        Frame(ms);
        return m_Log;
    }

    std::string m_Log;
    std::vector<CMwNodRef<CCallee>> m_Callees;
    // Declared after m_Callees, the engine is destroyed first, before the callees its entries
    // point to.
    CPlugEngine m_Engine;
};
} // namespace

TEST_F(CPlugEngineCallbacks, KeysOrderAndCommandLifetime)
{
    CCallee* a = Make("A");
    CCallee* b = Make("B");
    CCallee* c = Make("C");
    EXPECT_EQ(m_Engine.GetFrameCommand(), nullptr);
    const u32 ka = Add(a);
    CMwCmdFastCall* command = m_Engine.GetFrameCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->IsInstalled());
    EXPECT_EQ(command->GetBuffer(), m_Core->GetSchemeBuffer(16));
    const u32 kb = Add(b);
    const u32 kc = Add(c);
    EXPECT_EQ(ka, 0u);
    EXPECT_EQ(kb, 1u);
    EXPECT_EQ(kc, 2u);
    EXPECT_EQ(m_Engine.GetFrameCommand(), command);

    const std::string first = RunFrame(10);
    const u32 t = GameTime();
    EXPECT_EQ(first, "A" + std::to_string(t) + " B" + std::to_string(t) + " C" + std::to_string(t) + " ");

    // Removal needs both the key and the object registered with it, and key 99 matches nothing, so
    // both calls remove nothing.
    EXPECT_EQ(m_Engine.RemoveFrameCallback(b, ka), 0u); // key and object must both match
    EXPECT_EQ(m_Engine.RemoveFrameCallback(a, 99), 0u);
    EXPECT_EQ(m_Engine.RemoveFrameCallback(a, ka), 1u); // C takes A's slot
    // RunFrameCallbacks does not clear m_Log, hence the comparison of only the text past the first
    // frame's output.
    m_Engine.RunFrameCallbacks();
    EXPECT_EQ(m_Log.substr(first.size()), "C" + std::to_string(t) + " B" + std::to_string(t) + " ");

    EXPECT_EQ(m_Engine.RemoveFrameCallback(b, kb), 1u);
    EXPECT_EQ(m_Engine.RemoveFrameCallback(c, kc), 1u);
    // Removing the last entry drops the command, so the next frame logs nothing.
    EXPECT_EQ(m_Engine.GetFrameCommand(), nullptr);
    EXPECT_EQ(RunFrame(10), "");
    // A new command; keys go on.
    EXPECT_EQ(Add(a), 3u);
    EXPECT_NE(m_Engine.GetFrameCommand(), nullptr);
    EXPECT_EQ(m_Engine.GetFrameCommand()->GetRefCount(), 2u); // the engine's and the buffer's
}

TEST_F(CPlugEngineCallbacks, ChangesDuringARunNeverCallRemovedEntries)
{
    CCallee* a = Make("A");
    CCallee* b = Make("B");
    CCallee* c = Make("C");
    CCallee* d = Make("D");
    // The order is B (key 0), A (key 1), C (key 2), so when A runs, B has already run and C has
    // not.
    const u32 kb = Add(b);
    Add(a);
    Add(c);
    // A removes B (already run) and C (not run yet, moved slots), and adds D.
    a->m_Action = [&]
    {
        m_Engine.RemoveFrameCallback(b, kb);
        m_Engine.RemoveFrameCallback(c, 2);
        // D gets key 3; after the run only A and D remain.
        Add(d);
        a->m_Action = nullptr;
    };
    const std::string log = RunFrame(5);
    EXPECT_EQ(log.find('C'), std::string::npos) << log;
    EXPECT_NE(log.find('A'), std::string::npos);
    EXPECT_EQ(m_Engine.GetFrameCallbacks().GetCount(), 2u);

    // The last entry removing itself from inside the run.
    m_Engine.RemoveFrameCallback(d, 3);
    // A was added second, so its key is 1.
    const u32 ka = 1;
    a->m_Action = [&] { EXPECT_EQ(m_Engine.RemoveFrameCallback(a, ka), 1u); };
    EXPECT_NE(RunFrame(5).find('A'), std::string::npos);
    EXPECT_EQ(m_Engine.GetFrameCommand(), nullptr);
    EXPECT_EQ(RunFrame(5), "");
    EXPECT_EQ(RunFrame(5), "");
}
