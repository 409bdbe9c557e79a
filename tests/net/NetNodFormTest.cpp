// The nod-carrying forms: their bodies, round trips of whole nodes through
// the system layer's memory archives, a block that does not load, the locale
// left as it was, and the setting that lets peers send them at all.
#include "NetSessionTestUtil.h"
#include "NetTestForms.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/nod/MwRefBuffer.h"
#include "net/NetFormModelerPlugin.h"
#include "net/NetFormNodsContainer.h"
#include "system/SystemEngine.h"
#include "system/SystemFids.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
using Bytes = std::vector<u8>;

// A system engine for the memory archives; its temporary memory files are
// counted to see that none stays.
class NetNodFormTest : public testing::Test
{
protected:
    u32 MemoryFiles() const { return m_Engine.GetMemoryFids()->GetLeafCount(); }

    // A reference buffer holding count fresh buffers.
    static CMwRefBuffer* NewTree(u32 count)
    {
        auto* root = new CMwRefBuffer;
        for (u32 i = 0; i < count; ++i)
            root->Add(new CMwRefBuffer);
        return root;
    }

    template <class T>
    static CMwNodRef<T> RoundTrip(CNetNod& form)
    {
        CClassicBufferMemory stream;
        form.WritePacket(stream);
        CMwNodRef<CNetNod> back = CNetNod::ReadPacket(stream);
        EXPECT_TRUE(back);
        EXPECT_TRUE(!back || back->GetClassId() == T::ClassId);
        return CMwNodRef<T>(static_cast<T*>(back.Get()));
    }

    CSystemEngine m_Engine;
};

u32 ChildCount(CMwNod* nod)
{
    return nod && nod->IsKindOf(CMwRefBuffer::ClassId) ? static_cast<CMwRefBuffer*>(nod)->GetCount()
                                                       : 0xFFFFFFFFu;
}
} // namespace

TEST_F(NetNodFormTest, EmptyContainerPacket)
{
    CMwNodRef<CNetFormNodsContainer> empty = new CNetFormNodsContainer;
    EXPECT_EQ(PacketOf(*empty),
              (Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0xA0, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(empty->IsReliable());
    EXPECT_FALSE(empty->IsCompressed());
}

// Whole nodes go and come back with their contents; the reader holds them;
// no temporary memory file stays after writing or reading.
TEST_F(NetNodFormTest, ContainerRoundTrip)
{
    CMwNodRef<CNetFormNodsContainer> form = new CNetFormNodsContainer;
    form->AddNod(NewTree(2));
    form->AddNod(NewTree(0));
    CMwNodRef<CNetFormNodsContainer> back = RoundTrip<CNetFormNodsContainer>(*form);
    ASSERT_TRUE(back);
    EXPECT_EQ(MemoryFiles(), 0u);
    ASSERT_EQ(back->GetNodCount(), 2u);
    EXPECT_EQ(back->m_OwnsNods, 1u);
    EXPECT_EQ(ChildCount(back->GetNod(0)), 2u);
    EXPECT_EQ(ChildCount(back->GetNod(1)), 0u);
    EXPECT_NE(back->GetNod(0), form->GetNod(0));
    EXPECT_EQ(back->GetNod(0)->GetFid(), nullptr);
}

// A block that does not load drops the whole form and what it had loaded; so
// do a block whose size runs past the packet and a file that references
// other files or is not in the binary form.
TEST_F(NetNodFormTest, BadBlockDropsTheForm)
{
    CMwNodRef<CNetFormNodsContainer> one = new CNetFormNodsContainer;
    one->AddNod(NewTree(1));
    const Bytes good = PacketOf(*one);
    const Bytes goodBlock(good.begin() + 12, good.end());
    // The good block as a file that references another file, and as a text file.
    Bytes withReference = goodBlock;
    withReference[4 + 17] = 1;
    Bytes textForm = goodBlock;
    textForm[4 + 5] = 'T';
    for (const Bytes& badBlock :
         {Bytes{5, 0, 0, 0, 'K', 'N', 'V', 0, 0}, Bytes{0, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
          Bytes{100, 0, 0, 0, 1}, withReference, textForm})
    {
        Bytes packet = {0x00, 0x00, 0x01, 0x00, 0x00, 0xA0, 0x00, 0x12};
        PutU32(packet, 2);
        packet.insert(packet.end(), goodBlock.begin(), goodBlock.end());
        packet.insert(packet.end(), badBlock.begin(), badBlock.end());
        CClassicBufferMemory stream;
        FillStream(stream, packet);
        EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr);
        EXPECT_EQ(CNetNod::GetLastRefusal(), ENetPacketRefusal::ShortBody);
        EXPECT_EQ(MemoryFiles(), 0u);
    }
    // A count of blocks beyond the bytes is refused before anything is made.
    Bytes packet = {0x00, 0x00, 0x01, 0x00, 0x00, 0xA0, 0x00, 0x12};
    PutU32(packet, 0xFFFFFFFF);
    CClassicBufferMemory stream;
    FillStream(stream, packet);
    EXPECT_EQ(CNetNod::ReadPacket(stream), nullptr);
}

// Every command of the modeller form through a compressed packet; command 4
// carries its word alone; the process locale is the one before ("C").
TEST_F(NetNodFormTest, ModelerPluginCommands)
{
    const f32 values[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5.5f, -2, 3};
    std::vector<SNetModelerPlacement> placements(2);
    placements[1].m_Values[9] = 7.0f;
    placements[1].m_Id = MwId::CreateFromName("Buoy");
    std::vector<CMwNodRef<CNetFormModelerPlugin>> forms;
    forms.emplace_back(new CNetFormModelerPlugin(NewTree(3)));
    forms.emplace_back(new CNetFormModelerPlugin(NewTree(1), NewTree(2)));
    forms.emplace_back(new CNetFormModelerPlugin(NewTree(0), "Mark"));
    forms.emplace_back(new CNetFormModelerPlugin(NewTree(0), values));
    forms.emplace_back(new CNetFormModelerPlugin(std::vector<CMwNod*>{NewTree(1), NewTree(4)}, placements));
    forms.emplace_back(new CNetFormModelerPlugin("a text"));
    forms.emplace_back(new CNetFormModelerPlugin(u32(3)));
    forms.emplace_back(new CNetFormModelerPlugin(u32(4)));
    forms[1]->m_Pairs.push_back({"from", "to"});
    forms[4]->m_Pairs.push_back({"a", "b"});
    forms[4]->m_Pairs.push_back({"", "c"});
    forms[6]->m_Texts[0] = "x";
    forms[6]->m_Texts[1] = "y";
    forms[6]->m_Texts[2] = "z";
    const std::string localeBefore = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(localeBefore, "C");
    for (auto& form : forms)
    {
        SCOPED_TRACE(form->m_Command);
        EXPECT_TRUE(form->IsCompressed());
        const Bytes packet = PacketOf(*form);
        EXPECT_EQ(packet[0], 1u);
        CMwNodRef<CNetFormModelerPlugin> back = RoundTrip<CNetFormModelerPlugin>(*form);
        EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), localeBefore);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->m_Command, form->m_Command);
        EXPECT_EQ(MemoryFiles(), 0u);
        switch (form->m_Command)
        {
        case 0:
            EXPECT_EQ(ChildCount(back->m_Nod.Get()), 3u);
            break;
        case 1:
        case 5:
            ASSERT_EQ(back->m_Nods.size(), form->m_Nods.size());
            for (size_t i = 0; i < form->m_Nods.size(); ++i)
                EXPECT_EQ(ChildCount(back->m_Nods[i].Get()), ChildCount(form->m_Nods[i].Get()));
            ASSERT_EQ(back->m_Placements.size(), form->m_Placements.size());
            for (size_t i = 0; i < form->m_Placements.size(); ++i)
            {
                EXPECT_EQ(back->m_Placements[i].m_Kind, 0u);
                EXPECT_EQ(back->m_Placements[i].m_Id, form->m_Placements[i].m_Id);
                for (u32 k = 0; k < 12; ++k)
                    EXPECT_EQ(back->m_Placements[i].m_Values[k], form->m_Placements[i].m_Values[k]);
            }
            ASSERT_EQ(back->m_Pairs.size(), form->m_Pairs.size());
            for (size_t i = 0; i < form->m_Pairs.size(); ++i)
            {
                EXPECT_STREQ(back->m_Pairs[i].first.GetText(), form->m_Pairs[i].first.GetText());
                EXPECT_STREQ(back->m_Pairs[i].second.GetText(), form->m_Pairs[i].second.GetText());
            }
            break;
        default:
            for (u32 k = 0; k < 3; ++k)
                EXPECT_STREQ(back->m_Texts[k].GetText(),
                             k == 0 || form->m_Command == 3 ? form->m_Texts[k].GetText() : "");
            break;
        }
    }
    EXPECT_EQ(forms[2]->m_Placements[0].m_Id, MwId::CreateFromName("Mark"));

    CClassicBufferMemory body;
    CClassicArchive ar;
    ar.OpenWrite(&body);
    forms[7]->Archive(ar);
    ar.CloseWrite();
    EXPECT_EQ(StreamBytes(body), (Bytes{4, 0, 0, 0}));

    forms[0]->DeleteNods();
    EXPECT_FALSE(forms[0]->m_Nod);
    forms[4]->DeleteNods();
    EXPECT_TRUE(forms[4]->m_Nods.empty());
}

namespace
{
class NetNodFormSessionTest : public CNetSessionFixture
{
protected:
    NetNodFormSessionTest() { UseMemorySockets(); }
    CSystemEngine m_Engine;
};
} // namespace

// Peers may send them only when the settings accept them: refused otherwise,
// delivered with their nodes when accepted.
TEST_F(NetNodFormSessionTest, RefusedUnlessAccepted)
{
    for (const bool accept : {false, true})
    {
        SCOPED_TRACE(accept);
        StopAll();
        CNetConfig config = NetSessionConfig(true, false, false);
        config.m_AcceptNodForms = accept ? 1 : 0;
        StartBoth(config);
        ASSERT_TRUE(Join(Client()));
        CMwNodRef<CNetFormNodsContainer> form = new CNetFormNodsContainer;
        auto* tree = new CMwRefBuffer;
        tree->Add(new CMwRefBuffer);
        form->AddNod(tree);
        CMwNodRef<CNetFormModelerPlugin> plugin = new CNetFormModelerPlugin("hello");
        Client().SendForm(*form);
        Client().SendForm(*plugin);
        Server().SendFormToAll(*form);
        for (int i = 0; i < 5; ++i)
            Step();
        const u32 delivered =
            static_cast<u32>(std::count_if(Server().m_Forms.begin(), Server().m_Forms.end(),
                                           [](const CTestNetServer::SForm& f) {
                                               return f.m_ClassId == CNetFormNodsContainer::ClassId ||
                                                      f.m_ClassId == CNetFormModelerPlugin::ClassId;
                                           }));
        EXPECT_EQ(delivered, accept ? 2u : 0u);
        EXPECT_EQ(
            std::count(Client().m_Forms.begin(), Client().m_Forms.end(), CNetFormNodsContainer::ClassId),
            accept ? 1 : 0);
        CNetConnection& slot = *Server().GetClient(0)->GetConnection();
        EXPECT_EQ(slot.GetRefusalCount(), accept ? 0u : 2u);
        if (!accept)
        {
            EXPECT_EQ(slot.GetLastRefusal(), ENetPacketRefusal::RefusedClass);
        }
        // The connection goes on either way.
        EXPECT_TRUE(Client().IsSynchronized());
        EXPECT_EQ(Server().GetClientCount(), 1u);
    }
}
