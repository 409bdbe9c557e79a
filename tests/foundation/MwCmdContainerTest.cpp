// Command containers: an object's set of commands switched on and off together.
#include "MwSchedulerTestUtil.h"

#include "foundation/cmd/MwCmdContainer.h"
#include "foundation/cmd/MwCmdParamCopy.h"
#include "foundation/param/MwMemberPath.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// An object that keeps its work in a container, as a scene toy does.
class CToy : public CMwNod
{
public:
    CToy()
    {
        m_Mechs->AddFastCall(this, &CToy::Behave, EMwScheme_Update);
        m_Mechs->AddFastCall(this, &CToy::Steer, EMwScheme_SimulationStep);
    }
    void Behave() { ++m_Behaves; }
    void Steer() { ++m_Steers; }

    CMwNodRef<CMwCmdContainer> m_Mechs{new CMwCmdContainer};
    u32 m_Behaves = 0;
    u32 m_Steers = 0;
};

using CMwCmdContainerTest = CSchedulerFixture;
} // namespace

// Added to an inactive container, a command does not run until InstallAll;
// added to an active one, it runs from the next pass of its buffer. The
// container does not reference the node of its fast calls.
TEST_F(CMwCmdContainerTest, CommandsRunWhileTheContainerIsActive)
{
    CToy toy;
    EXPECT_EQ(toy.GetRefCount(), 0u);
    ASSERT_EQ(toy.m_Mechs->GetCmdCount(), 2u);
    EXPECT_EQ(toy.m_Mechs->GetCmd(0)->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_Update));
    Frame(10);
    EXPECT_EQ(toy.m_Behaves, 0u);

    toy.m_Mechs->InstallAll();
    EXPECT_TRUE(toy.m_Mechs->IsActive());
    Frame(10);
    EXPECT_EQ(toy.m_Behaves, 1u);
    EXPECT_EQ(toy.m_Steers, 1u);

    CMwCmdFastCall* late = toy.m_Mechs->AddFastCall(&toy, &CToy::Behave, 21);
    EXPECT_TRUE(late->IsInstalled());
    EXPECT_EQ(late->GetRefCount(), 2u); // container and buffer
    Frame(10);
    EXPECT_EQ(toy.m_Behaves, 3u);
}

// UninstallAll followed by InstallAll before the buffers run keeps every
// command installed exactly once; installing an active container again adds
// nothing.
TEST_F(CMwCmdContainerTest, UninstallThenInstallKeepsEachCommandOnce)
{
    CToy toy;
    toy.m_Mechs->InstallAll();
    toy.m_Mechs->UninstallAll();
    EXPECT_FALSE(toy.m_Mechs->IsActive());
    toy.m_Mechs->InstallAll();
    toy.m_Mechs->InstallAll();
    CMwCmdBuffer* update = m_Core->GetSchemeBuffer(EMwScheme_Update);
    EXPECT_EQ(update->GetCmdCount(), 1u);
    EXPECT_EQ(toy.m_Mechs->GetCmd(0)->GetRefCount(), 2u);
    Frame(10);
    Frame(10);
    EXPECT_EQ(toy.m_Behaves, 2u);

    // Uninstalled, the commands leave their buffers at their next run.
    toy.m_Mechs->UninstallAll();
    toy.m_Mechs->UninstallAll();
    Frame(10);
    EXPECT_EQ(toy.m_Behaves, 2u);
    EXPECT_EQ(update->GetCmdCount(), 0u);
    EXPECT_EQ(toy.m_Mechs->GetCmd(0)->GetRefCount(), 1u);
}

// Destroying an active container stops all its commands; they are deleted
// when their buffers let them go.
TEST_F(CMwCmdContainerTest, DestroyingAnActiveContainerStopsItsCommands)
{
    auto toy = std::make_unique<CToy>();
    toy->m_Mechs->InstallAll();
    Frame(10);
    const u32 steers = toy->m_Steers;
    EXPECT_GT(steers, 0u);
    CMwNodRef<CMwCmd> watched = toy->m_Mechs->GetCmd(0);
    toy->m_Mechs.Reset();
    EXPECT_FALSE(watched->IsInstalled());
    EXPECT_EQ(watched->GetRefCount(), 2u); // the buffer until its next run, and the test
    Frame(10);
    EXPECT_EQ(toy->m_Behaves, 1u);
    EXPECT_EQ(toy->m_Steers, steers);
    EXPECT_EQ(watched->GetRefCount(), 1u);
}

// RemoveCmd moves the last entry into the freed place, uninstalls and
// releases the command; a command not in the container is left alone.
TEST_F(CMwCmdContainerTest, RemoveCmd)
{
    CToy toy;
    CMwCmdFastCall* third = toy.m_Mechs->AddFastCall(&toy, &CToy::Behave, 21);
    toy.m_Mechs->InstallAll();
    CMwNodRef<CMwCmd> first = toy.m_Mechs->GetCmd(0);
    toy.m_Mechs->RemoveCmd(first.Get());
    EXPECT_EQ(toy.m_Mechs->GetCmdCount(), 2u);
    EXPECT_EQ(toy.m_Mechs->GetCmd(0), third);
    EXPECT_TRUE(first->IsRemovalPending());
    Frame(10);
    EXPECT_EQ(toy.m_Behaves, 1u); // only the third one
    EXPECT_EQ(first->GetRefCount(), 1u);

    toy.m_Mechs->RemoveCmd(first.Get());
    EXPECT_EQ(toy.m_Mechs->GetCmdCount(), 2u);
}

namespace
{
// A node whose member Value (of the made-up class 0x01FFE000, which the node
// claims to be) is read and written through the node.
class CGauge : public CMwNod
{
public:
    bool IsKindOf(u32 classId) const override { return classId == 0x01FFE000 || CMwNod::IsKindOf(classId); }
    u32 VirtualGet(CMwMemberPath* path, CMwValueHolder* out) override
    {
        path->Pop(nullptr);
        out->m_Value = &m_Value;
        return 0;
    }
    u32 VirtualSet(CMwMemberPath* path, const void* value) override
    {
        path->Pop(nullptr);
        m_Value = *static_cast<const u32*>(value);
        return 0;
    }
    u32 m_Value = 0;
};
CMwMemberInfo s_GaugeValue =
    MwMemberValue(EMwType_Natural, 0x01FFE000, "Value", MW_NO_FIELD, "Value",
                  MwAccess_Read | MwAccess_Write | MwAccess_VirtualGet | MwAccess_VirtualSet);
} // namespace

// AddParamCopy makes a member copy with its source and target, run in its
// scheme while the container is active.
TEST_F(CMwCmdContainerTest, AddParamCopy)
{
    CGauge source, target;
    source.m_Value = 9;
    CMwNodRef<CMwMemberPath> from(new CMwMemberPath), to(new CMwMemberPath);
    for (CMwMemberPath* path : {from.Get(), to.Get()})
    {
        path->Reserve(1);
        path->Append(reinterpret_cast<uptr>(&s_GaugeValue), MwPathKind_Member);
    }
    CMwNodRef<CMwCmdContainer> container(new CMwCmdContainer);
    CMwCmdParamCopy* copy = container->AddParamCopy(&source, from.Get(), &target, to.Get(), 128);
    EXPECT_EQ(copy->GetSourceNod(), &source);
    EXPECT_EQ(copy->GetTargetPath(), to.Get());
    EXPECT_EQ(copy->GetBuffer(), m_Core->GetSchemeBuffer(128));
    Frame(10);
    EXPECT_EQ(target.m_Value, 0u);
    container->InstallAll();
    Frame(10);
    EXPECT_EQ(target.m_Value, 9u);
    container->UninstallAll();
}
