/*
 * Tests the viewport's member interface: default values, how member writes are clamped and what
 * they trigger, the display mode and rate tables, the camera and overlay lists reached through
 * member paths, resource registration and the render command's life. The fixture puts one zone
 * into the viewport's zone visits and gives it one counted cache object, so a test can tell
 * whether a member write freed the zone caches. Members are written and read by id through
 * MemberSet and MemberGet. Calls that reach the renderer are read back from the recording
 * viewport's log with ClearLog, Count and ValuesOf. The cases of one loop share one viewport, so
 * each case starts from the state the case before it left.
 */
#include "foundation/MwMemberTestUtil.h"
#include "foundation/MwSchedulerTestUtil.h"
#include "hms/HmsTestViewport.h"
#include "hms/HmsZone.h"
#include "hms/HmsZoneOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using V = CHmsViewport;

// A cache object of a zone that counts its deletion.
class CCountedCache : public CHmsZoneCacheObject
{
public:
    // Stores a pointer to the fixture's counter, so the counter must outlive every cache object
    // made with it.
    explicit CCountedCache(u32* deleted) : m_Deleted(deleted) {}
    // Counts the deletion whoever performs it, the viewport or the fixture's DropCache.
    ~CCountedCache() override { ++*m_Deleted; }

private:
    u32* m_Deleted;
};

// A viewport whose frame holds one zone with one cached renderer object:
// CacheFreed() tells whether the zone caches were freed since the last Fill.
class ViewportMembers : public testing::Test
{
protected:
    // Registers the zone as visited, which is how a member write can reach this zone's renderer
    // objects.
    ViewportMembers() { m_View->m_ZoneVisits.AddZone(&m_Zone); }
    // Deletes any cache object the viewport left in place, so a case that expects no freeing does
    // not leak; a freed list is empty and deletes nothing.
    ~ViewportMembers() override { DropCache(); }

    void FillCache()
    {
        // Dropping a leftover object bumps m_Deleted, which is why the counter is reset only after
        // the new object is pushed.
        DropCache();
        m_Zone.m_RendererObjects[0].push_back(new CCountedCache(&m_Deleted));
        m_Deleted = 0;
    }
    void DropCache()
    {
        // Deletes the objects before clearing the list, because the list holds raw pointers.
        for (CHmsZoneCacheObject* object : m_Zone.m_RendererObjects[0])
            delete object;
        m_Zone.m_RendererObjects[0].clear();
    }
    // True only when exactly one object was deleted and the slot was also emptied; a deletion that
    // left the pointer listed, or a second deletion, reads as not freed.
    bool CacheFreed() const { return m_Deleted == 1 && m_Zone.m_RendererObjects[0].empty(); }

    // MemberSet is given the address of the local copy and its status code is passed back, so
    // callers can compare it with MwParam_Ok.
    u32 SetU32(u32 id, u32 v) { return MemberSet(*m_View, id, &v); }
    u32 SetF32(u32 id, f32 v) { return MemberSet(*m_View, id, &v); }
    u32 GetU32(u32 id) { return MemberGet<u32>(*m_View, id); }
    f32 GetF32(u32 id) { return MemberGet<f32>(*m_View, id); }
    // Copies the names out as std::string so that gtest can compare whole lists and print them on
    // failure.
    std::vector<std::string> Names(const CExactArray<CFastString>& names)
    {
        std::vector<std::string> out;
        for (const CFastString& name : names)
            out.emplace_back(name.GetText());
        return out;
    }

    // Declared before m_View, so the viewport is destroyed first and never outlives the zone it
    // visits or the counter.
    CHmsZone m_Zone;
    u32 m_Deleted = 0;
    CMwNodRef<CHmsTestViewport> m_View{new CHmsTestViewport};
};

TEST_F(ViewportMembers, RecordAndDefaults)
{
    // The first member's id equals the class id, and member 63 is 0x0601003E, so member i has the
    // id ClassId + i - 1.
    EXPECT_EQ(V::ClassId, 0x06010000u);
    EXPECT_EQ(m_View->GetMemberCount(), 64u);
    EXPECT_EQ(m_View->GetMemberId(1), 0x06010000u);
    EXPECT_EQ(m_View->GetMemberId(63), 0x0601003Eu);
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(V::Member_ShadowGrpLOD2Rotate)->m_Name, "ShadowGrpLOD2Rotate");
    // The label can differ from the name; here it is a shortened form.
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(V::Member_FullScreenRefreshRate)->m_Label,
                 "Fullscr. RefreshRate");

    // Pairs a member id with its default word; on failure the id is printed in hex.
    struct SDefault
    {
        u32 m_Id;
        u32 m_Word;
    };
    const SDefault words[] = {
        {V::Member_Lighting, 0},
        {V::Member_ArePortalsActive, 1},
        {V::Member_WantExtraClipping, 1},
        {V::Member_PortalMaxRecur, 1},
        {V::Member_EnableShadows, 1},
        {V::Member_EnableShadowDepths, 1},
        {V::Member_ShadowGrpIndex, 0},
        {V::Member_ShadowGrpWidth, 128},
        {V::Member_ShadowGrpHeight, 128},
        {V::Member_ShadowGrpEnable, 1},
        {V::Member_ShadowGrpSelf, 1},
        {V::Member_ShadowIsStatic, 0},
        {V::Member_ShadowIsStaticDirty, 1},
        {V::Member_ShadowGrpViewDependant, 0},
        {V::Member_ShadowGrpUseLOD, 0},
        {V::Member_ShadowGrpLOD1MipSkip, 1},
        {V::Member_ShadowGrpLOD2MipSkip, 1},
        {V::Member_IsVshEmulEnable, 1},
        {V::Member_IsBlendingSoft, 1},
        {V::Member_FullScreenModeIndex, 0},
        {V::Member_FullScreenBitDepth, 0},
        {V::Member_FullScreenRefreshRate, 0},
        {V::Member_IsPickingPossible, 1},
        {V::Member_UsedTextureCount, 0},
        {V::Member_EnableTextureRender, 1},
        {V::Member_UseWBuffer, 0},
        {V::Member_IsPureDevice, 0},
    };
    for (const SDefault& d : words)
        EXPECT_EQ(GetU32(d.m_Id), d.m_Word) << std::hex << d.m_Id;
    EXPECT_EQ(GetF32(V::Member_ShadowGrpIFactor), 1.f);
    EXPECT_EQ(GetF32(V::Member_ShadowGrpLOD0Factor), 1.f);
    EXPECT_EQ(GetF32(V::Member_ShadowGrpLOD1Factor), 0.f);
    EXPECT_EQ(GetF32(V::Member_FullScreenBrightness), 0.f);
    EXPECT_STREQ(MemberGet<CFastString>(*m_View, V::Member_ScreenShotFileName).GetText(), "ScreenShot");

    // The default shadow table: one 128 x 128 group with the default flags.
    ASSERT_EQ(m_View->GetShadowGroups().GetCount(), 1u);
    // The flag word is compared whole with the same constant that SetDefault writes into the low
    // bits.
    EXPECT_EQ(m_View->GetShadowGroups()[0].m_Flags, 0x25007u);
    // The frame clear record, the device-lost flag, the antialias names.
    const SHmsClearRecord& clear = m_View->m_Clear;
    // All three clear switches are set by default when each is 0 or 1.
    EXPECT_EQ(clear.m_ClearColor + clear.m_ClearDepth + clear.m_ClearStencil, 3u);
    EXPECT_EQ(clear.m_Red, 0.4f);
    EXPECT_EQ(clear.m_Alpha, 1.f);
    // The viewport starts with its device marked lost.
    EXPECT_TRUE(m_View->m_DeviceInfo.m_IsDeviceLost);
    EXPECT_EQ(Names(m_View->GetAntialiasNames()), std::vector<std::string>{"None"});
}

// SetDefault rewrites only the low 18 flag bits (the mask 0xFFFC0000 keeps the rest), leaves the
// size alone and resets the LOD factors, here factor 1 from 0.5 back to 0.
TEST(ShadowGroup, SetDefaultKeepsHighBitsAndSize)
{
    CHmsShadowGroup group;
    group.m_Width = 64;
    group.m_Flags = 0xFFFFFFFFu;
    group.m_LodFactors[1] = 0.5f;
    group.SetDefault();
    EXPECT_EQ(group.m_Flags, 0xFFFC0000u | 0x25007u);
    EXPECT_EQ(group.m_Width, 64u);
    EXPECT_EQ(group.m_LodFactors[1], 0.f);
}

// A size is stored as the largest power of two not above it, and 0 becomes 1: 300 gives 256 and
// 1023 gives 512. The caches are freed only when the stored value changes, so the second case,
// writing 256 over the 256 the first case stored, frees nothing, and 0 freeing relies on 256 still
// being stored.
TEST_F(ViewportMembers, ShadowSizeIsAPowerOfTwoAndFreesCachesOnlyWhenChanged)
{
    struct SCase
    {
        u32 m_Id;
        u32 m_Written;
        u32 m_Stored;
        bool m_Freed;
    };
    const SCase cases[] = {
        {V::Member_ShadowGrpWidth, 300, 256, true},   {V::Member_ShadowGrpWidth, 256, 256, false},
        {V::Member_ShadowGrpWidth, 0, 1, true},       {V::Member_ShadowGrpHeight, 128, 128, false},
        {V::Member_ShadowGrpHeight, 1023, 512, true},
    };
    for (const SCase& c : cases)
    {
        FillCache();
        EXPECT_EQ(SetU32(c.m_Id, c.m_Written), MwParam_Ok);
        EXPECT_EQ(GetU32(c.m_Id), c.m_Stored) << c.m_Written;
        EXPECT_EQ(CacheFreed(), c.m_Freed) << c.m_Written;
    }
}

TEST_F(ViewportMembers, SwitchesThatFreeTheZoneCaches)
{
    // Switching any of these three off frees the zone caches.
    for (u32 id : {V::Member_EnableShadows, V::Member_EnableShadowDepths, V::Member_EnableTextureRender})
    {
        FillCache();
        EXPECT_EQ(SetU32(id, 0), MwParam_Ok);
        EXPECT_EQ(GetU32(id), 0u);
        EXPECT_TRUE(CacheFreed()) << std::hex << id;
    }
}

// A selected index past the end is clamped to the last group: with two groups, 7 becomes 1.
TEST_F(ViewportMembers, ShadowIndexClampedToTheTable)
{
    CExactArray<CHmsShadowGroup>& groups = m_View->GetShadowGroups();
    groups.SetCount(2);
    groups[1] = groups[0];
    // Group 1 is given a size that differs from group 0's 128 x 128 so that reads show which group
    // is addressed.
    groups[1].SetSize(32, 16);
    SetU32(V::Member_ShadowGrpIndex, 7);
    EXPECT_EQ(GetU32(V::Member_ShadowGrpIndex), 1u);
    EXPECT_EQ(GetU32(V::Member_ShadowGrpWidth), 32u);
    // The members address the selected group only.
    SetU32(V::Member_ShadowGrpHeight, 8);
    EXPECT_EQ(groups[1].m_Height, 8u);
    EXPECT_EQ(groups[0].m_Height, 128u);
}

// The written level is clamped to [0, 1] and the other two share the rest in their old ratio, or
// equally when both were 0. In the second case 0.5 is left and it is split 3:1 into 0.375 and
// 0.125.
TEST_F(ViewportMembers, LodFactorsAlwaysSumToOne)
{
    struct SCase
    {
        u32 m_Level;
        f32 m_Others[2]; // the other two before, in level order
        f32 m_Written;
        f32 m_Expected[3];
    };
    const SCase cases[] = {
        {0, {0.f, 0.f}, 0.5f, {0.5f, 0.25f, 0.25f}},
        {0, {0.3f, 0.1f}, 0.5f, {0.5f, 0.375f, 0.125f}},
        {1, {0.f, 0.f}, 2.f, {0.f, 1.f, 0.f}},      // clamped to 1
        {2, {0.6f, 0.4f}, -1.f, {0.6f, 0.4f, 0.f}}, // clamped to 0
    };
    for (const SCase& c : cases)
    {
        CHmsShadowGroup& group = m_View->GetSelectedShadowGroup();
        u32 other = 0;
        for (u32 level = 0; level < 3; ++level)
            if (level != c.m_Level)
                group.m_LodFactors[level] = c.m_Others[other++];
        // The three factor members have consecutive ids, so the level is added to the LOD0 id.
        SetF32(V::Member_ShadowGrpLOD0Factor + c.m_Level, c.m_Written);
        for (u32 level = 0; level < 3; ++level)
            EXPECT_FLOAT_EQ(GetF32(V::Member_ShadowGrpLOD0Factor + level), c.m_Expected[level])
                << c.m_Level << " " << c.m_Written << " level " << level;
    }
}

TEST_F(ViewportMembers, ShadowFlagsAndMipSkips)
{
    // View dependence and static shadows exclude each other: setting one clears the other, and
    // turning static on sets the dirty flag again even after it was cleared.
    SetU32(V::Member_ShadowGrpViewDependant, 1);
    SetU32(V::Member_ShadowIsStaticDirty, 0);
    SetU32(V::Member_ShadowIsStatic, 1);
    EXPECT_EQ(GetU32(V::Member_ShadowGrpViewDependant), 0u);
    EXPECT_EQ(GetU32(V::Member_ShadowIsStaticDirty), 1u);
    SetU32(V::Member_ShadowGrpViewDependant, 1);
    EXPECT_EQ(GetU32(V::Member_ShadowIsStatic), 0u);
    EXPECT_EQ(GetU32(V::Member_ShadowIsStaticDirty), 1u);

    // A mip skip is kept in two bits, so 7 is stored as 3; with LOD1 at 3 and LOD2 at 2 the four
    // bits read 0xB.
    SetU32(V::Member_ShadowGrpLOD1MipSkip, 7);
    SetU32(V::Member_ShadowGrpLOD2MipSkip, 2);
    EXPECT_EQ(GetU32(V::Member_ShadowGrpLOD1MipSkip), 3u);
    EXPECT_EQ(GetU32(V::Member_ShadowGrpLOD2MipSkip), 2u);
    // Bits 12-13 and 14-15 of the flag word.
    EXPECT_EQ(m_View->GetSelectedShadowGroup().m_Flags & 0xF000u, 0xB000u);
}

// Values are clamped to [-1, 1]: 2.5 gives 1 and -3 gives -1. Each write sends all three current
// values in a single SetGamma call, so contrast and gamma appear from the start at 0.
TEST_F(ViewportMembers, GammaMembersClampedThenApplied)
{
    struct SCase
    {
        u32 m_Id;
        f32 m_Written;
        std::vector<f32> m_Applied; // brightness, contrast, gamma
    };
    const SCase cases[] = {
        {V::Member_FullScreenBrightness, 2.5f, {1.f, 0.f, 0.f}},
        {V::Member_FullScreenContrast, 0.25f, {1.f, 0.25f, 0.f}},
        {V::Member_FullScreenGamma, -0.5f, {1.f, 0.25f, -0.5f}},
        {V::Member_FullScreenBrightness, -3.f, {-1.f, 0.25f, -0.5f}},
    };
    for (const SCase& c : cases)
    {
        // Clearing the log makes the count and the values refer to this write alone.
        m_View->ClearLog();
        SetF32(c.m_Id, c.m_Written);
        EXPECT_EQ(m_View->Count("SetGamma"), 1u);
        EXPECT_EQ(m_View->ValuesOf("SetGamma"), c.m_Applied) << c.m_Written;
    }
    EXPECT_EQ(GetF32(V::Member_FullScreenBrightness), -1.f);
}

TEST_F(ViewportMembers, LightingAndStaticItemsGoThroughTheRenderer)
{
    // Both writes are forwarded to the renderer as one float each; the dynamic-only lighting value
    // is recorded and read back as 1.
    SetU32(V::Member_Lighting, V::ELighting_DynamicOnly);
    SetU32(V::Member_AreStaticItemOptimized, 1);
    EXPECT_EQ(m_View->ValuesOf("SetLighting"), std::vector<f32>{1.f});
    EXPECT_EQ(m_View->ValuesOf("SetStaticItemOptimized"), std::vector<f32>{1.f});
    EXPECT_EQ(GetU32(V::Member_Lighting), 1u);
}

// Modes of the same size are merged into one entry with separate 16-bit and 32-bit rate lists. A
// zero rate and a repeated 85 are still added, so 640 x 480 ends with one 16-bit and three 32-bit
// rates.
TEST_F(ViewportMembers, DisplayModeTableAndNames)
{
    m_View->AddDisplayMode(640, 480, false, 60);
    m_View->AddDisplayMode(800, 600, true, 75);
    m_View->AddDisplayMode(640, 480, true, 85);
    m_View->AddDisplayMode(640, 480, true, 0);
    m_View->AddDisplayMode(640, 480, true, 85); // a repeated rate is added again
    const CExactArray<CHmsDisplayMode>& modes = m_View->GetDisplayModes();
    ASSERT_EQ(modes.GetCount(), 2u);
    EXPECT_EQ(modes[0].m_Rates16.GetCount(), 1u);
    EXPECT_EQ(modes[0].m_Rates32.GetCount(), 3u);
    EXPECT_EQ(modes[1].m_Rates32[0], 75u);

    m_View->m_PreferredModeIndex = 0;
    m_View->m_PreferredIs32Bit = true;
    SetU32(V::Member_FullScreenRefreshRate, 2);
    // Enumerating takes the preferred mode and depth, depth 1 for 32-bit, and resets the chosen
    // rate to Default even though 2 was written before.
    m_View->EnumDisplayModes();
    EXPECT_EQ(Names(m_View->GetModeNames()), (std::vector<std::string>{"640x480", "800x600"}));
    EXPECT_EQ(GetU32(V::Member_FullScreenBitDepth), 1u);
    EXPECT_EQ(GetU32(V::Member_FullScreenRefreshRate), 0u);
    // Zero rates are not named; a repeated one is named again.
    EXPECT_EQ(Names(m_View->GetRefreshRateNames()), (std::vector<std::string>{"Default", "85", "85"}));

    // Switching depth rebuilds the rate names from the other list of the same mode.
    SetU32(V::Member_FullScreenBitDepth, 0);
    EXPECT_EQ(Names(m_View->GetRefreshRateNames()), (std::vector<std::string>{"Default", "60"}));
}

// The refresh member counts Default as 0, so member value 2 is the second 32-bit rate, 75 Hz,
// which is rate index 1.
TEST_F(ViewportMembers, ModeWithoutTheSelectedDepthSwitchesIt)
{
    m_View->AddDisplayMode(1024, 768, true, 60);
    m_View->AddDisplayMode(1024, 768, true, 75);
    m_View->AddDisplayMode(640, 480, false, 60);
    m_View->m_PreferredIs32Bit = true;
    m_View->EnumDisplayModes();
    SetU32(V::Member_FullScreenRefreshRate, 2); // 75 Hz
    EXPECT_EQ(m_View->GetFullScreenRefreshIndex(), 1);

    // The second mode has no 32-bit rates: 16-bit is selected, and the
    // chosen rate no longer exists.
    SetU32(V::Member_FullScreenModeIndex, 1);
    EXPECT_EQ(GetU32(V::Member_FullScreenModeIndex), 1u);
    EXPECT_EQ(GetU32(V::Member_FullScreenBitDepth), 0u);
    EXPECT_EQ(GetU32(V::Member_FullScreenRefreshRate), 0u);
    EXPECT_EQ(Names(m_View->GetRefreshRateNames()), (std::vector<std::string>{"Default", "60"}));

    // And back: the first has no 16-bit rates; a rate that still exists stays.
    SetU32(V::Member_FullScreenRefreshRate, 1);
    // Mode 0 has only 32-bit rates, so the depth returns to 1; index 1 exists there (60 Hz) and is
    // kept.
    SetU32(V::Member_FullScreenModeIndex, 0);
    EXPECT_EQ(GetU32(V::Member_FullScreenBitDepth), 1u);
    EXPECT_EQ(GetU32(V::Member_FullScreenRefreshRate), 1u);
}

// Out-of-range writes still answer MwParam_Ok but change nothing, whether the table is empty or
// holds two modes, and the rate chosen for the kept mode survives.
TEST_F(ViewportMembers, ModeIndexOutsideTheTableIsIgnored)
{
    // An empty table, then one of two modes.
    EXPECT_EQ(SetU32(V::Member_FullScreenModeIndex, 0), MwParam_Ok);
    EXPECT_EQ(SetU32(V::Member_FullScreenModeIndex, 5), MwParam_Ok);
    EXPECT_EQ(GetU32(V::Member_FullScreenModeIndex), 0u);

    m_View->AddDisplayMode(640, 480, false, 60);
    m_View->AddDisplayMode(800, 600, false, 70);
    m_View->EnumDisplayModes();
    SetU32(V::Member_FullScreenModeIndex, 1);
    SetU32(V::Member_FullScreenRefreshRate, 1);
    SetU32(V::Member_FullScreenModeIndex, 2);
    EXPECT_EQ(GetU32(V::Member_FullScreenModeIndex), 1u);
    EXPECT_EQ(GetU32(V::Member_FullScreenRefreshRate), 1u);
    EXPECT_EQ(Names(m_View->GetRefreshRateNames()), (std::vector<std::string>{"Default", "70"}));
}

// MoveFrom takes the size and both rate lists and leaves the source's lists empty.
TEST(DisplayMode, MovingAModeTakesItsRates)
{
    CHmsDisplayMode from;
    from.m_Width = 320;
    from.m_Rates16.SetCount(2);
    from.m_Rates16[1] = 72;
    from.m_Rates32.SetCount(1);
    CHmsDisplayMode to;
    to.MoveFrom(from);
    EXPECT_EQ(to.m_Width, 320u);
    EXPECT_EQ(to.m_Rates16.GetCount(), 2u);
    EXPECT_EQ(to.m_Rates16[1], 72u);
    EXPECT_EQ(to.m_Rates32.GetCount(), 1u);
    EXPECT_EQ(from.m_Rates16.GetCount() + from.m_Rates32.GetCount(), 0u);
}

// Each list is reached by a member path and is given an add and a removal of index 0; afterwards
// element 0 still reads the node listed first and each list ends with one entry.
TEST_F(ViewportMembers, CameraAndOverlayListsThroughMembers)
{
    CHmsCamera camera;
    CHmsZoneOverlay overlay;
    m_View->CameraAdd(&camera);
    m_View->OverlayAdd(&overlay);
    for (u32 id : {V::Member_Cameras, V::Member_Overlays})
    {
        CMwMemberPath path(1);
        path.SetFromMemberIds({id});
        CMwNod* other = &camera;
        EXPECT_EQ(m_View->ParamAdd(&path, &other), MwParam_Ok);
        // The same path object is handed to ParamSub, so its cursor is set back to the start
        // first.
        path.ResetCursor();
        const u32 index = 0;
        EXPECT_EQ(m_View->ParamSub(&path, &index), MwParam_Ok);
        // Element 0 still reads the listed node.
        CMwMemberPath element(2);
        element.SetFromMemberIds({id});
        // A two-step path: the list member, then index 0 within it.
        element.Append(0, MwPathKind_Index);
        element.ResetCursor();
        CMwValueHolder out;
        EXPECT_EQ(m_View->ParamGet(&element, &out), MwParam_Ok);
        EXPECT_EQ(out.m_Value, id == V::Member_Cameras ? static_cast<const void*>(&camera) : &overlay);
    }
    EXPECT_EQ(m_View->GetCameras().GetCount(), 1u);
    EXPECT_EQ(m_View->GetOverlays().size(), 1u);

    // Removing an unlisted camera answers false and calls no hook.
    CHmsCamera unlisted;
    m_View->m_CameraHooks.clear();
    EXPECT_FALSE(m_View->CameraRemove(&unlisted));
    EXPECT_TRUE(m_View->m_CameraHooks.empty());
    EXPECT_TRUE(m_View->CameraRemove(&camera));
    ASSERT_EQ(m_View->m_CameraHooks.size(), 1u);
    EXPECT_FALSE(m_View->m_CameraHooks[0].m_Added);
}

// Registering a resource makes the viewport one of its dependants. A resource that dies, whether
// its last reference is released or it is deleted outright, leaves the viewport's list, and
// destroying the viewport removes it from the survivors' dependants.
TEST(ViewportResources, ForgottenWhenTheyDie)
{
    CMwNodRef<CHmsTestViewport> view(new CHmsTestViewport);
    CMwNodRef<CMwNod> released(new CMwNod);
    CMwNodRef<CMwNod> destroyed(new CMwNod);
    CMwNodRef<CMwNod> kept(new CMwNod);
    view->RegisterResource(0, released.Get());
    view->RegisterResource(1, destroyed.Get());
    view->RegisterResource(1, kept.Get());
    EXPECT_EQ(kept->GetDependantCount(), 1u);

    released.Reset(); // the viewport was the last to leave: deleted
    EXPECT_EQ(view->GetResources(0).GetCount(), 0u);
    delete destroyed.Detach();
    ASSERT_EQ(view->GetResources(1).GetCount(), 1u);
    EXPECT_EQ(view->GetResources(1)[0], kept.Get());

    view.Reset();
    EXPECT_EQ(kept->GetDependantCount(), 0u);
}

class ViewportCommand : public CSchedulerFixture
{
};

// The constructor makes the render command on the render scheme's buffer without installing it.
// Init installs it, and a second Init adds no second command. Destroying the viewport removes it
// once the scheduler runs.
TEST_F(ViewportCommand, MadeByTheConstructorInstalledByInitRemovedAtTheEnd)
{
    CMwNodRef<CHmsTestViewport> view(new CHmsTestViewport);
    CMwCmdFastCall* command = view->GetRenderCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetBuffer(), m_Core->GetSchemeBuffer(EMwScheme_Render));
    EXPECT_FALSE(command->IsInstalled());
    view->Init(nullptr);
    view->Init(nullptr);
    EXPECT_TRUE(command->IsInstalled());
    EXPECT_EQ(m_Core->GetSchemeBuffer(EMwScheme_Render)->GetCmdCount(), 1u);
    view.Reset();
    // Running frames lets the scheduler carry out the removal, leaving the render buffer empty.
    Frame(10); // the removal is carried out; nothing runs on the dead viewport
    EXPECT_EQ(m_Core->GetSchemeBuffer(EMwScheme_Render)->GetCmdCount(), 0u);
}
} // namespace
