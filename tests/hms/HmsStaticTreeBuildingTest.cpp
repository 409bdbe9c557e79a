// A building placed as a static item: the zone's static tree marks its node
// as a building, and the walk that draws the zone runs the building's
// per-view update, which sets the visibility of its group children.
#include "hms/HmsDrawWorld.h"
#include "hms/HmsStaticTree.h"
#include "modeling/CrystalBuilding.h"
#include "modeling/CrystalGridCell.h"
#include "plug/tree/PlugTreeBuilding.h"

#include <gtest/gtest.h>

namespace
{
class HmsStaticTreeBuilding : public testing::Test, public SDrawWorld
{
protected:
    HmsStaticTreeBuilding()
    {
        PushCameraRecords();
        m_View->m_CurrentZone = m_Zone.Get();
    }
};

TEST_F(HmsStaticTreeBuilding, TheWalkUpdatesTheBuildingForTheView)
{
    // One cell, so that generating (when the solid takes the tree) shows it.
    CPlugTreeBuilding* building = new CPlugTreeBuilding;
    building->GetBuilding().CreateCell(0, 0, 0)->SetState(1);
    CPlugTree* various = building->GetChild(CPlugTreeBuilding::Child_Various);
    NewTree(various);
    Place(building, DrawAt(0.f, 0.f, 10.f), nullptr, true);
    m_Zone->BuildStaticTree();
    ASSERT_TRUE(building->IsVisible());
    various->SetFlag(CPlugTree::Flag_IsVisible, false);
    building->GetChild(CPlugTreeBuilding::Child_Hidden)->SetFlag(CPlugTree::Flag_IsVisible, true);
    building->GetChild(CPlugTreeBuilding::Child_Group0)->SetFlag(CPlugTree::Flag_IsVisible, true);

    const CHmsStaticTree& tree = m_Zone->GetStaticTree();
    u32 marked = 0;
    for (const CHmsStaticTreeNode& node : tree.m_Nodes)
        if (node.m_Tree == building)
            marked += node.m_IsBuilding;
    EXPECT_EQ(marked, 1u);

    m_View->ClearLog();
    m_View->RenderZoneStaticTree();
    EXPECT_TRUE(various->IsVisible()) << "a child with content and no test is shown";
    EXPECT_FALSE(building->GetChild(CPlugTreeBuilding::Child_Hidden)->IsVisible());
    EXPECT_FALSE(building->GetChild(CPlugTreeBuilding::Child_Group0)->IsVisible()) << "no content";
}
} // namespace
