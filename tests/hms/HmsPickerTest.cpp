/*
 * Checks the picker's reflected members and its two per-frame operations. ResetAnswer clears the
 * answer fields (camera, overlay, picked corpus and tree, pick depth and distance) but keeps the
 * question, meaning the enable flag and the input position. CopyFrom copies every field except the
 * ray position in rectangle, and does nothing when given a node of another class.
 */
#include "hms/HmsPicker.h"
#include "foundation/MwMemberTestUtil.h"
#include "hms/HmsCamera.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using P = CHmsPicker;

// A node member reads as the node itself.
const void* NodMember(CMwNod& nod, u32 id)
{
    // Reads one member through a single-step member path, expects MwParam_Ok, and returns the
    // stored value pointer, so node members can be compared as addresses.
    CMwMemberPath path(1);
    path.SetFromMemberIds({id});
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok);
    return out.m_Value;
}

TEST(Picker, RecordAndDefaults)
{
    CMwNodRef<CHmsPicker> picker(new CHmsPicker);
    EXPECT_EQ(P::ClassId, 0x06018000u);
    // The picker has 16 members and Depth is the last one, at index 15.
    EXPECT_EQ(picker->GetMemberCount(), 16u);
    EXPECT_EQ(picker->GetMemberId(15), P::Member_Depth);
    // The member's label differs from the name of its id, so lookups must go by id.
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(P::Member_PickPosZ)->m_Label, "PosInZone");
    // Defaults: picking disabled, input position (-1, -1), depth -1, and all four node members
    // null.
    EXPECT_EQ(MemberGet<u32>(*picker, P::Member_IsEnable), 0u);
    EXPECT_EQ(MemberGet<GmVec2>(*picker, P::Member_InputPos).x, -1.f);
    EXPECT_EQ(MemberGet<GmVec2>(*picker, P::Member_InputPos).y, -1.f);
    EXPECT_EQ(MemberGet<f32>(*picker, P::Member_Depth), -1.f);
    for (u32 id : {P::Member_Camera, P::Member_Overlay, P::Member_Corpus, P::Member_Tree})
        EXPECT_EQ(NodMember(*picker, id), nullptr) << std::hex << id;
}

TEST(Picker, ResetAnswerAtTheStartOfAFrame)
{
    CMwNodRef<CHmsPicker> picker(new CHmsPicker);
    CMwNodRef<CHmsCamera> camera(new CHmsCamera);
    picker->m_IsEnabled = 1;
    picker->m_InputPosInViewport = {0.5f, 0.25f};
    picker->m_Camera = camera.Get();
    // Any non-null address is enough here, since the test only checks that ResetAnswer sets these
    // fields to null.
    picker->m_Overlay = reinterpret_cast<CHmsZoneOverlay*>(camera.Get());
    picker->m_CorpusPicked = reinterpret_cast<CHmsCorpus*>(camera.Get());
    picker->m_TreePicked = reinterpret_cast<CPlugTree*>(camera.Get());
    picker->m_PickZInCamera = 3.f;
    picker->m_Depth = 0.5f;
    picker->ResetAnswer();
    EXPECT_EQ(picker->m_Camera, nullptr);
    EXPECT_EQ(picker->m_Overlay, nullptr);
    EXPECT_EQ(picker->m_CorpusPicked, nullptr);
    EXPECT_EQ(picker->m_TreePicked, nullptr);
    // The pick distance resets to the largest finite float and the depth to 1.
    EXPECT_EQ(picker->m_PickZInCamera, 3.4028235e38f);
    EXPECT_EQ(picker->m_Depth, 1.f);
    // The question stays.
    EXPECT_EQ(picker->m_IsEnabled, 1u);
    EXPECT_EQ(picker->m_InputPosInViewport.x, 0.5f);
}

TEST(Picker, CopyFromTakesEverythingButPosRect)
{
    CMwNodRef<CHmsPicker> from(new CHmsPicker);
    CMwNodRef<CHmsPicker> to(new CHmsPicker);
    CMwNodRef<CHmsCamera> camera(new CHmsCamera);
    from->m_IsEnabled = 1;
    from->m_InputPosInViewport = {0.1f, 0.2f};
    from->m_Camera = camera.Get();
    from->m_RayPosInRect = {0.3f, 0.4f};
    from->m_RayDirInCamera = {0.f, 0.f, 1.f};
    from->m_RayPosInCamera = {1.f, 2.f, 3.f};
    from->m_PickPosInVisual = {4.f, 5.f, 6.f};
    from->m_PickPosInCameraZone = {7.f, 8.f, 9.f};
    from->m_PickNormalInVisual = {0.f, 1.f, 0.f};
    from->m_PickNormalInZone = {1.f, 0.f, 0.f};
    from->m_PickedLocation.SetTranslation(1.f, 1.f, 1.f);
    from->m_PickZInCamera = 12.f;
    from->m_Depth = 0.75f;
    from->m_TreePicked = reinterpret_cast<CPlugTree*>(camera.Get());

    to->CopyFrom(from.Get());
    EXPECT_EQ(to->m_IsEnabled, 1u);
    EXPECT_EQ(to->m_InputPosInViewport.y, 0.2f);
    EXPECT_EQ(NodMember(*to, P::Member_Camera), camera.Get());
    EXPECT_EQ(to->m_RayDirInCamera.z, 1.f);
    EXPECT_EQ(to->m_RayPosInCamera.z, 3.f);
    EXPECT_EQ(to->m_PickPosInVisual.y, 5.f);
    EXPECT_EQ(to->m_PickPosInCameraZone.z, 9.f);
    EXPECT_EQ(to->m_PickNormalInVisual.y, 1.f);
    EXPECT_EQ(to->m_PickNormalInZone.x, 1.f);
    EXPECT_EQ(to->m_PickedLocation.m_Trans.y, 1.f);
    EXPECT_EQ(to->m_PickZInCamera, 12.f);
    EXPECT_EQ(to->m_Depth, 0.75f);
    EXPECT_EQ(to->m_TreePicked, from->m_TreePicked);
    // The destination's rectangle position stays at its default of 0 instead of taking 0.3, which
    // shows CopyFrom skips it.
    EXPECT_EQ(to->m_RayPosInRect.x, 0.f);

    // Another class of node copies nothing.
    to->CopyFrom(camera.Get());
    EXPECT_EQ(to->m_Depth, 0.75f);
}
} // namespace
