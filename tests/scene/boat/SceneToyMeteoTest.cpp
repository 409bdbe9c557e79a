// The wind and current field: its members, the flow query over zones, gusts
// and boats, the oscillation, "METEO_HEADER" texts (good and refused), the
// boat list, the random hook and its chunks.
#include "scene/boat/SceneToyMeteo.h"

#include "foundation/LogCapture.h"
#include "foundation/base/MwRandom.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyMeteoElements.h"

#include "../SceneTestUtil.h"
#include "BoatArchiveTestUtil.h"
#include "geometry/GmTestAngles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace
{
// Wraps a text in a counted text-file node that ReadMeteoFile can read.
CMwNodRef<CPlugFileText> Text(const char* text)
{
    CMwNodRef<CPlugFileText> file(new CPlugFileText);
    file->SetText(text);
    return file;
}

// One 2 x 2 zone from (0, 0) to (100, 100), force factors 1, 2, 3, 4 and
// angle 0.5 everywhere, on a map of extent 0 (not moved).
const char* const OneZone = "METEO_HEADER\r\n7 0.25 0.5 0 0 1\r\n"
                            "0 1 100  0 0 100 100  2 2\r\n"
                            "0 0 0.5 1\r\n100 0 0.5 2\r\n0 100 0.5 3\r\n100 100 0.5 4\r\n";

struct SFlow
{
    // The outputs start at −9 so that an output GetFlowAt leaves unwritten shows up.
    f32 m_Direction = -9.0f;
    f32 m_Speed = -9.0f;
    f32 m_Before = -9.0f;
};

SFlow FlowAt(const CSceneToyMeteo& field, f32 x, f32 z, const CSceneToyBoat* asking = nullptr)
{
    SFlow flow;
    field.GetFlowAt(GmVec3{x, 0.0f, z}, flow.m_Direction, flow.m_Speed, flow.m_Before, asking);
    return flow;
}

class SceneToyMeteoTest : public CSceneFixture
{
protected:
    // Oscillation is switched off, so flow answers carry no time-dependent offsets and can be
    // compared exactly.
    SceneToyMeteoTest() { m_Field->m_bUseOscillation = 0; }

    // A zone from (x0, z0) of size (sx, sz) with cell size cell, every
    // point's force set to force.
    CMeteoZone* Zone(f32 x0, f32 z0, f32 sx, f32 sz, f32 cell, f32 force)
    {
        // Adds a zone and gives every grid point the same force factor.
        CMeteoZone* zone = m_Field->AddZone(GmVec3{x0, 0.0f, z0}, GmVec3{sx, 0.0f, sz}, cell);
        for (u32 i = 0; i < zone->GetPointCount(); ++i)
            zone->GetPoint(i).m_Force = force;
        return zone;
    }

    CMwNodRef<CSceneToyMeteo> m_Field{new CSceneToyMeteo};
};
} // namespace

TEST_F(SceneToyMeteoTest, DefaultsIdsAndDegreeMembers)
{
    CSceneToyMeteo& f = *m_Field;
    EXPECT_EQ(f.GetClassId(), 0x0A105000u);
    for (u32 id : {0x0A105000u, 0x0A012000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(f.IsKindOf(id)) << std::hex << id;
    EXPECT_EQ(f.GetMemberCount(), 30u);
    EXPECT_EQ(f.GetMemberId(29), 0x0A10500Bu);
    EXPECT_EQ(f.GetChunkCount(), 18u);
    EXPECT_EQ(f.GetChunkId(17), 0x0A105004u);
    EXPECT_EQ(f.GetChunkFlags(0x0A011005), 1u);
    EXPECT_EQ(f.GetChunkFlags(0x0A105000), 3u);

    EXPECT_EQ(f.GetMeteoType(), 0u);
    // The default force 15 times the site intensity 0.5 gives the global speed of 7.5 that the
    // flow cases below expect.
    EXPECT_EQ(f.GetForceGlobale(), 15.0f);
    EXPECT_EQ(f.GetSiteIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(f.m_OscillationSpeed, 0.1f);
    EXPECT_FLOAT_EQ(f.m_ForceOscillationSpeed, 0.1f);
    EXPECT_FLOAT_EQ(f.GetForceOscillationAmplitude(), Pi / 36);
    // The amplitude is stored in radians and read back in degrees: pi/36 reads as 5. Writing 10
    // stores pi/18.
    EXPECT_FLOAT_EQ(BoatGet<f32>(f, CSceneToyMeteo::Member_OscillationAmplitude), 5.0f);
    EXPECT_EQ(f.GetMeteoElements(), nullptr);

    const f32 ninety = 90.0f;
    // The member interface takes the direction in degrees and stores radians: 90 becomes pi/2.
    EXPECT_EQ(BoatSet(f, CSceneToyMeteo::Member_DirectionGlobale, &ninety), 0u);
    EXPECT_FLOAT_EQ(f.GetDirectionGlobale(), Pi / 2);
    EXPECT_FLOAT_EQ(BoatGet<f32>(f, CSceneToyMeteo::Member_DirectionGlobale), 90.0f);
    const f32 ten = 10.0f;
    EXPECT_EQ(BoatSet(f, CSceneToyMeteo::Member_OscillationAmplitude, &ten), 0u);
    EXPECT_FLOAT_EQ(f.m_OscillationAmplitude, Pi / 18);

    // Either factor set: the force oscillation follows their product.
    const f32 force = 20.0f;
    EXPECT_EQ(BoatSet(f, CSceneToyMeteo::Member_ForceGlobale, &force), 0u);
    // 20 × 0.5 × 0.1 = 1. The amplitude is computed again whenever the force or the site intensity
    // changes.
    EXPECT_FLOAT_EQ(f.GetForceOscillationAmplitude(), 20.0f * 0.5f * 0.1f);
    f.SetSiteIntensity(0.8f);
    EXPECT_FLOAT_EQ(f.GetForceOscillationAmplitude(), 20.0f * 0.8f * 0.1f);
}

TEST_F(SceneToyMeteoTest, FlowOverZones)
{
    m_Field->SetDirectionGlobale(0.3f);
    // Zone 0: (0, 0)-(100, 100), points 0..10 along each axis, force = i.
    CMeteoZone* ramp = m_Field->AddZone(GmVec3{0, 0, 0}, GmVec3{100, 0, 100}, 10.0f);
    ASSERT_NE(ramp, nullptr);
    ASSERT_EQ(ramp->m_Nx, 11u);
    for (u32 j = 0; j < 11; ++j)
        for (u32 i = 0; i < 11; ++i)
            ramp->GetPoint(i + 11 * j).m_Force = static_cast<f32>(i);
    // Zone 1 overlaps zone 0 and reaches further.
    Zone(50, 50, 100, 100, 50, 4.0f);
    // Zone 2: a single column across pi, angles 3.1 then -3.1 along z.
    CMeteoZone* arc = Zone(1000, 0, 0.5f, 100, 100, 1.0f);
    ASSERT_EQ(arc->m_Nx, 1u);
    ASSERT_EQ(arc->m_Nz, 2u);
    arc->GetPoint(0).m_Angle = 3.1f;
    arc->GetPoint(1).m_Angle = -3.1f;

    struct SCase
    {
        const char* m_What;
        f32 m_X, m_Z;
        f32 m_Direction, m_Speed;
    };
    // A speed is 7.5 times the interpolated factor. At x = 25 the factor lies a quarter of the way
    // past 2 on the way to 3, giving 2.5. The max corner is sampled at 0.99999 of the last cell,
    // giving 9.9999. Across pi, the angles 3.1 and −3.1 meet along the short way of 2π − 6.2, so z
    // = 50 gives 3.1 plus half of that.
    const SCase cases[] = {
        {"outside every zone: the global values", -500, -500, 0.3f, 7.5f},
        {"inside zone 0", 25, 10, 0.3f, 7.5f * 2.5f},
        {"max corner samples at 0.99999", 100, 100, 0.3f, 7.5f * 9.9999f},
        {"the earlier of two zones wins", 75, 75, 0.3f, 7.5f * 7.5f},
        {"only zone 1 there", 140, 140, 0.3f, 7.5f * 4.0f},
        {"single column, across pi", 1000.25f, 50, 3.1f + (2 * Pi - 6.2f) / 2, 7.5f},
    };
    for (const SCase& c : cases)
    {
        const SFlow flow = FlowAt(*m_Field, c.m_X, c.m_Z);
        EXPECT_NEAR(flow.m_Direction, c.m_Direction, 1e-4f) << c.m_What;
        EXPECT_NEAR(flow.m_Speed, c.m_Speed, 1e-3f) << c.m_What;
        // Without oscillation or boats, the speed before shadows equals the final speed.
        EXPECT_EQ(flow.m_Before, flow.m_Speed) << c.m_What;
    }
    // FindZone returns the first zone that contains the point and writes its index. On a miss it
    // returns null and writes 0xFFFFFFFF.
    u32 index = 7;
    EXPECT_EQ(m_Field->FindZone(75, 75, index), ramp);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(m_Field->FindZone(-1, 0, index), nullptr);
    EXPECT_EQ(index, 0xFFFFFFFFu);

    // A negative factor gives no negative speed.
    Zone(-100, -100, 10, 10, 10, -2.0f);
    // A factor of −2 is held at a speed of 0.
    EXPECT_EQ(FlowAt(*m_Field, -95, -95).m_Speed, 0.0f);

    // Removing zone 0 leaves zone 1 to answer.
    m_Field->RemoveZone(ramp);
    // Once zone 0 is removed, zone 1 answers 7.5 × 4 = 30.
    EXPECT_NEAR(FlowAt(*m_Field, 75, 75).m_Speed, 30.0f, 1e-4f);
}

TEST_F(SceneToyMeteoTest, EditingRefusesACellSizeThatIsNotPositive)
{
    EXPECT_EQ(m_Field->AddZone(GmVec3{0, 0, 0}, GmVec3{10, 0, 10}, 0.0f), nullptr);
    EXPECT_EQ(m_Field->AddZone(GmVec3{0, 0, 0}, GmVec3{10, 0, 10}, -1.0f), nullptr);
    CMeteoZone* zone = Zone(0, 0, 10, 10, 5, 2.0f);
    // A cell size of 0 given to SetGrid, then −3 given to SetCellSize, are both refused. The grid
    // keeps 10/5 + 1 = 3 points and X1 stays at 10.
    zone->SetGrid(GmVec3{0, 0, 0}, GmVec3{100, 0, 100}, 0.0f, 1.0f, 0.0f);
    zone->SetCellSize(-3.0f);
    EXPECT_EQ(zone->m_Nx, 3u);
    EXPECT_EQ(zone->m_X1, 10.0f);
    // A finer cell resamples the old grid.
    zone->SetCellSize(2.5f);
    EXPECT_EQ(zone->m_Nx, 5u);
    EXPECT_FLOAT_EQ(zone->GetPoint(3).m_Force, 2.0f);
    EXPECT_EQ(m_Field->GetZoneCount(), 1u);
}

TEST_F(SceneToyMeteoTest, ZoneDisplayAndPainting)
{
    m_Field->SetVisualHeight(2.0f);
    // 3 x 2 points, cell 10, force 1, angle 0: arrows point along -z.
    CMeteoZone* zone = Zone(100, 200, 20, 10, 10, 1.0f);
    for (u32 i = 0; i < zone->GetPointCount(); ++i)
        zone->GetPoint(i).m_bDirty = 1;
    zone->BuildVisual();
    CPlugTree* tree = zone->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->IsVisible());
    auto* visual = static_cast<CPlugVisualTriangles*>(tree->GetVisual());
    ASSERT_EQ(visual->GetVertexCount(), 18u);
    // The first point's arrow is drawn at the full cell, the others at half.
    const CPlugVertex* v = visual->GetVertices();
    // Point 0 at (100, 200) with angle 0 points along −z by the full cell of 10, which gives z =
    // 190.
    EXPECT_FLOAT_EQ(v[0].m_Position.z, 200.0f - 10.0f);
    EXPECT_FLOAT_EQ(v[0].m_Position.y, 2.0f);
    EXPECT_FLOAT_EQ(v[1].m_Position.x, 100.0f + 2.0f);
    EXPECT_FLOAT_EQ(v[3].m_Position.x, 110.0f);
    // Point 1 at x = 110 is drawn at half the cell times its force of 1, which gives z = 195.
    EXPECT_FLOAT_EQ(v[3].m_Position.z, 200.0f - 5.0f);
    EXPECT_FLOAT_EQ(v[5].m_Position.x, 110.0f - 1.0f);
    EXPECT_EQ(v[17].m_Color[2], 1.0f);
    auto* shader = static_cast<CPlugShaderApply*>(tree->GetShader());
    ASSERT_TRUE(shader && shader->IsKindOf(CPlugShaderApply::ClassId));
    EXPECT_EQ(shader->GetBlendSrc(), 1u);
    EXPECT_EQ(shader->GetBlendDst(), 1u);
    EXPECT_EQ(shader->GetBiasZ(), 15u);
    EXPECT_TRUE(shader->GetShaderFlags() & CPlugShader::Flag_IsDoubleSided);
    EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseAmbient));
    EXPECT_FALSE(shader->HasGenericFlag(CPlugShaderGeneric::Flag_UseDiffuse));
    const f32 green[4] = {0, 1, 0, 1};
    // SetZoneColor rewrites the colours of vertices that already exist.
    m_Field->SetZoneColor(green);
    EXPECT_EQ(v[17].m_Color[1], 1.0f);

    // A stroke along the first row: full strength within the inner part,
    // nothing beyond the radius; -1 leaves the angle.
    zone->Paint(GmVec3{100, 0, 200}, GmVec3{120, 0, 200}, 4.0f, -1.0f, 3.0f, 1.0f, 0.5f);
    // The first row at z = 200 lies on the stroke and takes force 3. The second row is 10 away,
    // beyond the radius of 4, so it keeps force 1.
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(zone->GetPoint(i).m_Force, 3.0f) << i;
        EXPECT_EQ(zone->GetPoint(i).m_Angle, 0.0f) << i;
        EXPECT_FLOAT_EQ(zone->GetPoint(i + 3).m_Force, 1.0f) << i;
    }
    // The repainted point's arrow follows (half cell, force 3).
    EXPECT_FLOAT_EQ(v[3].m_Position.z, 200.0f - 15.0f);
    // Towards an angle at half strength: a point stroke reaches the point
    // (0, 1), drawn at (x0, z0 + size z / nz), and no other.
    zone->Paint(GmVec3{100, 0, 215}, GmVec3{100, 0, 215}, 11.0f, 3.0f, -1.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(zone->GetPoint(3).m_Angle, 1.5f);
    EXPECT_FLOAT_EQ(zone->GetPoint(3).m_Force, 1.0f);
    EXPECT_EQ(zone->GetPoint(4).m_Angle, 0.0f);
    EXPECT_EQ(zone->GetPoint(0).m_Angle, 0.0f);
}

TEST_F(SceneToyMeteoTest, ResizeResamplesAndOverlaps)
{
    CMeteoZone* zone = Zone(0, 0, 20, 20, 10, 2.0f);
    // The second argument is the max corner: (40 − 10)/10 + 1 = 4 and (30 − 10)/10 + 1 = 3.
    zone->Resize(GmVec3{10, 0, 10}, GmVec3{40, 0, 30});
    EXPECT_EQ(zone->m_Nx, 4u);
    EXPECT_EQ(zone->m_Nz, 3u);
    EXPECT_FLOAT_EQ(zone->GetPoint(0).m_Force, 2.0f);                 // inside the old grid
    // Point 3 at (40, 10) lies beyond the old grid's edge at 20, so it takes the zone's default
    // force.
    EXPECT_FLOAT_EQ(zone->GetPoint(3).m_Force, zone->m_DefaultForce); // beyond it
    // A box that only touches the zone's corner at (10, 10) still counts as overlapping.
    EXPECT_TRUE(zone->OverlapsBox(GmVec3{0, 0, 0}, GmVec3{10, 0, 10}));
    EXPECT_TRUE(zone->OverlapsBox(GmVec3{0, 0, 15}, GmVec3{50, 0, 16}));
    EXPECT_FALSE(zone->OverlapsBox(GmVec3{41, 0, 0}, GmVec3{50, 0, 50}));
    // Translate moves both corners: X0 goes from 10 to 0 and Z1 from 30 to 35.
    zone->Translate(-10, 5);
    EXPECT_EQ(zone->m_X0, 0.0f);
    EXPECT_EQ(zone->m_Z1, 35.0f);
    CMeteoZone copy;
    copy.CopyFrom(*zone);
    EXPECT_EQ(copy.m_Nx, 4u);
    EXPECT_EQ(copy.GetPoint(0).m_Force, 2.0f);
}

TEST_F(SceneToyMeteoTest, OscillationOffsetsAreBoundedAndFollowTheFlag)
{
    CSceneToyMeteo& f = *m_Field;
    f.m_bUseOscillation = 1;
    f32 largest = 0.0f;
    for (u32 i = 0; i < 300; ++i)
    {
        Frame(1000);
        f.UpdateOscillation();
        largest = std::max(largest, std::fabs(f.GetDirectionOffset()));
        // Over 300 one-second frames the offsets stay within 1.1 times their amplitudes, and the
        // direction offset reaches past half its amplitude at least once.
        ASSERT_LE(std::fabs(f.GetDirectionOffset()), 1.1f * f.m_OscillationAmplitude);
        ASSERT_LE(std::fabs(f.GetForceOffset()), 1.1f * f.GetForceOscillationAmplitude());
    }
    EXPECT_GT(largest, 0.5f * f.m_OscillationAmplitude);

    // The offsets are added to the answer, not to the speed before shadows.
    const SFlow flow = FlowAt(f, 0, 0);
    EXPECT_FLOAT_EQ(flow.m_Direction, f.GetDirectionOffset());
    EXPECT_FLOAT_EQ(flow.m_Speed, 7.5f + f.GetForceOffset());
    EXPECT_FLOAT_EQ(flow.m_Before, 7.5f);

    // At speed 0 the phase stays 0: only the sin(1) term remains.
    f.m_OscillationSpeed = 0.0f;
    f.m_ForceOscillationSpeed = 0.0f;
    Frame(10);
    f.UpdateOscillation();
    EXPECT_FLOAT_EQ(f.GetDirectionOffset(), 0.3f * std::sin(1.0f) * f.m_OscillationAmplitude);
    EXPECT_FLOAT_EQ(f.GetForceOffset(), 0.3f * std::sin(1.0f) * f.GetForceOscillationAmplitude());

    // Switched off, the offsets stay and are not added.
    f.m_bUseOscillation = 0;
    f.m_OscillationSpeed = 0.1f;
    const f32 kept = f.GetDirectionOffset();
    Frame(5000);
    f.UpdateOscillation();
    EXPECT_EQ(f.GetDirectionOffset(), kept);
    bool added = true;
    f32 d = 0, s = 0, b = 0;
    added = f.GetFlowAt(GmVec3{0, 0, 0}, d, s, b, nullptr);
    EXPECT_FALSE(added);
    EXPECT_EQ(d, 0.0f);
}

TEST_F(SceneToyMeteoTest, HandWrittenFileInterpolatesItsZone)
{
    CMwNodRef<CPlugFileText> file = Text(OneZone);
    // Setting the file member reads the file. Its count of 2 is the local reference plus the
    // field's.
    EXPECT_EQ(BoatSet(*m_Field, CSceneToyMeteo::Member_MeteoFile, file.Get()), 0u); // reads it
    EXPECT_EQ(m_Field->GetMeteoFile(), file.Get());
    EXPECT_EQ(file->GetRefCount(), 2u);
    EXPECT_FLOAT_EQ(m_Field->GetDirectionGlobale(), 0.25f); // radians as written
    EXPECT_FLOAT_EQ(m_Field->GetSiteIntensity(), 0.5f);
    ASSERT_EQ(m_Field->GetZoneCount(), 1u);
    const CMeteoZone& zone = *m_Field->GetZone(0);
    EXPECT_EQ(zone.m_Nx, 2u);
    EXPECT_EQ(zone.m_SizeZ, 100.0f);
    ASSERT_NE(zone.GetTree(), nullptr);
    EXPECT_FALSE(zone.GetTree()->IsVisible());
    EXPECT_EQ(zone.GetTree()->GetParent(), m_Field->GetTree());

    f32 angle = 0.0f, factor = 0.0f;
    // At the centre, the factor is the average of the corner factors 1, 2, 3 and 4, which is 2.5.
    // A point outside the rectangle gives −1 for both outputs.
    zone.GetFlow(50, 50, angle, factor);
    EXPECT_FLOAT_EQ(factor, 2.5f);
    EXPECT_FLOAT_EQ(angle, 0.5f);
    zone.GetFlow(100.5f, 50, angle, factor);
    EXPECT_EQ(factor, -1.0f);
    EXPECT_EQ(angle, -1.0f);
    // 15 × 0.5 × 2.5 = 18.75.
    EXPECT_FLOAT_EQ(FlowAt(*m_Field, 50, 50).m_Speed, 15.0f * 0.5f * 2.5f);

    // The same file again does nothing; a null file is held, the zones stay.
    m_Field->GetZone(0)->GetPoint(0).m_Force = 9.0f;
    // Reading the node already held again skips the parse, so the edited force of 9 survives.
    m_Field->ReadMeteoFile(file.Get());
    EXPECT_EQ(m_Field->GetZone(0)->GetPoint(0).m_Force, 9.0f);
    m_Field->ReadMeteoFile(nullptr);
    EXPECT_EQ(m_Field->GetMeteoFile(), nullptr);
    EXPECT_EQ(m_Field->GetZoneCount(), 1u);
}

TEST_F(SceneToyMeteoTest, HeaderExtentsCentreTheMap)
{
    // Extent 1000 along z, 2000 along x: zones move by (-1000, -500).
    CMwNodRef<CPlugFileText> file = Text("METEO_HEADER 0 0 0.5 1000 2000 1  0 1 10  0 0 10 10  1 1  0 0 0 3");
    m_Field->ReadMeteoFile(file.Get());
    ASSERT_EQ(m_Field->GetZoneCount(), 1u);
    const CMeteoZone& zone = *m_Field->GetZone(0);
    EXPECT_EQ(zone.m_X0, -1000.0f);
    EXPECT_EQ(zone.m_Z0, -500.0f);
    EXPECT_EQ(zone.m_X1, -990.0f);
    EXPECT_EQ(zone.m_Z1, -490.0f);
    // A one-point grid answers its point everywhere in the rectangle.
    EXPECT_FLOAT_EQ(FlowAt(*m_Field, -995, -495).m_Speed, 7.5f * 3.0f);
}

TEST_F(SceneToyMeteoTest, RefusedFilesKeepTheZones)
{
    CMwNodRef<CPlugFileText> good = Text(OneZone);
    m_Field->ReadMeteoFile(good.Get());
    // The intensity is changed after the good read, so a refused file that overwrote the header
    // values would show up.
    m_Field->SetSiteIntensity(0.75f);

    struct SCase
    {
        const char* m_What;
        const char* m_Text;
        bool m_Logged;
    };
    // Each refused text is still held as the field's file, while the zones and header values stay
    // as they were. All but the wrong first token log exactly one line ending in "\r\n". 65536 ×
    // 65536 = 2^32, which wraps to 0 in 32 bits.
    const SCase cases[] = {
        {"wrong first token", "METEO_HEAD 7 1 2 0 0 1  0 1 100 0 0 100 100 1 1 0 0 0 1", false},
        {"zone count beyond the tokens", "METEO_HEADER 7 1 2 0 0 50  0 1 100 0 0 100 100 1 1 0 0 0 1", true},
        {"negative zone count", "METEO_HEADER 7 1 2 0 0 -1", true},
        {"no point along x", "METEO_HEADER 7 1 2 0 0 1  0 1 100 0 0 100 100 0 1", true},
        {"empty rectangle", "METEO_HEADER 7 1 2 0 0 1  0 1 100 0 0 0 100 1 1 0 0 0 1", true},
        {"grid beyond the tokens", "METEO_HEADER 7 1 2 0 0 1  0 1 100 0 0 100 100 3 3 0 0 0 1", true},
        {"grid count overflowing 32 bits", "METEO_HEADER 7 1 2 0 0 1  0 1 100 0 0 100 100 65536 65536 0",
         true},
        {"negative grid count", "METEO_HEADER 7 1 2 0 0 1  0 1 100 0 0 100 100 -2 -2 0", true},
    };
    for (const SCase& c : cases)
    {
        CLogCapture log;
        CMwNodRef<CPlugFileText> bad = Text(c.m_Text);
        m_Field->ReadMeteoFile(bad.Get());
        EXPECT_EQ(m_Field->GetMeteoFile(), bad.Get()) << c.m_What;
        ASSERT_EQ(m_Field->GetZoneCount(), 1u) << c.m_What;
        EXPECT_EQ(m_Field->GetZone(0)->GetPoint(3).m_Force, 4.0f) << c.m_What;
        EXPECT_FLOAT_EQ(m_Field->GetDirectionGlobale(), 0.25f) << c.m_What;
        EXPECT_FLOAT_EQ(m_Field->GetSiteIntensity(), 0.75f) << c.m_What;
        const std::string text = log.Text();
        if (c.m_Logged)
        {
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.m_What << ": " << text;
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.m_What;
        }
        else
            EXPECT_EQ(text, "") << c.m_What;
    }
    // A file ending early reads its missing tokens as empty.
    CMwNodRef<CPlugFileText> shortFile = Text("METEO_HEADER 7 1 2 0 0 1  0 1 100 0 0 100 100 1 1 0 0");
    // A shortened file is still accepted. It replaces the zone, and the missing force reads as 0.
    m_Field->ReadMeteoFile(shortFile.Get());
    ASSERT_EQ(m_Field->GetZoneCount(), 1u);
    EXPECT_EQ(m_Field->GetZone(0)->GetPoint(0).m_Force, 0.0f);
}

TEST_F(SceneToyMeteoTest, TypeSwitchesGustsOscillationAndShadows)
{
    CSceneToyMeteo& f = *m_Field;
    // Switching to a current drops the gust elements and turns off both oscillation and elements.
    f.SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    EXPECT_EQ(f.GetMeteoElements(), nullptr);
    EXPECT_EQ(f.m_bUseOscillation, 0u);
    EXPECT_EQ(f.m_bUseMeteoElements, 0u);

    // Back to a wind: elements made with the field's force and direction.
    f.SetDirectionGlobale(0.7f);
    const u32 vent = 0;
    // Switching back to a wind through the member interface creates elements that carry the
    // field's force and direction at that moment.
    EXPECT_EQ(BoatSet(f, CSceneToyMeteo::Member_MeteoType, &vent), 0u);
    CSceneToyMeteoElements* elements = f.GetMeteoElements();
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->m_Force, 15.0f);
    EXPECT_EQ(elements->m_Direction, 0.7f);
    EXPECT_EQ(f.m_bUseOscillation, 1u);
    EXPECT_EQ(f.m_bUseMeteoElements, 1u);
    f.SetForceGlobale(10.0f);
    // After SetForceGlobale(10), the elements' force becomes 5, half of the new force.
    EXPECT_EQ(elements->m_Force, 5.0f);
    EXPECT_EQ(BoatGetNod(f, CSceneToyMeteo::Member_MeteoElements), elements);
    // Setting the elements member to null is refused with a nonzero answer, and the elements stay.
    EXPECT_NE(BoatSet(f, CSceneToyMeteo::Member_MeteoElements, nullptr), 0u);
    EXPECT_EQ(f.GetMeteoElements(), elements);
}

TEST_F(SceneToyMeteoTest, EnteringASceneCentresTheFieldAndAttachesGusts)
{
    // The field is added at (40, 0, 30), but its location is moved back to 0 on x and z.
    m_Sector->AddMobil(m_Field.Get(), SceneAt(40, 0, 30));
    const GmIso4* location = m_Field->GetLocation(nullptr);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->m_Trans.x, 0.0f);
    EXPECT_EQ(location->m_Trans.z, 0.0f);
    CSceneToyMeteoElements* elements = m_Field->GetMeteoElements();
    ASSERT_NE(elements, nullptr);
    // The gust elements join the field's sector with their default count of 50.
    EXPECT_EQ(elements->GetSector(), m_Sector);
    EXPECT_EQ(elements->GetGustCount() + elements->GetLullCount(), 50u);
    EXPECT_TRUE(m_Field->m_Mechs.IsActive());

    // A current detaches them again.
    m_Field->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    EXPECT_EQ(m_Field->GetMeteoElements(), nullptr);
    m_Sector->RemoveMobil(m_Field.Get());
}

TEST_F(SceneToyMeteoTest, LoadingGivesAHiddenTree)
{
    m_Field->SetForceGlobale(12.0f);
    ASSERT_EQ(m_Field->GetItem()->GetSolid(), nullptr);
    // OnLoaded builds a hidden tree and computes the force amplitude again: 12 × 0.5 × 0.1 = 0.6.
    m_Field->OnLoaded();
    ASSERT_NE(m_Field->GetTree(), nullptr);
    EXPECT_FALSE(m_Field->GetTree()->IsVisible());
    EXPECT_FLOAT_EQ(m_Field->GetForceOscillationAmplitude(), 12.0f * 0.5f * 0.1f);
}

TEST_F(SceneToyMeteoTest, BoatListGrowsBySwapsAndForgetsDeadBoats)
{
    std::vector<CMwNodRef<CSceneToyBoat>> boats;
    // The capacities agree with growing by half when the list is full, with at least one slot
    // added each time: 1, 2, 3, 4, 6, 6, 9.
    const u32 capacities[] = {1, 2, 3, 4, 6, 6, 9};
    for (u32 expected : capacities)
    {
        boats.emplace_back(new CSceneToyBoat);
        m_Field->AddBoat(boats.back().Get());
        EXPECT_EQ(m_Field->GetBoatCapacity(), expected);
    }
    // AddBoat registers the field as a dependant of the boat, so the boat can tell the field when
    // it goes away.
    EXPECT_EQ(boats[0]->GetDependantCount(), 1u);
    // Removal moves the last boat into the place.
    m_Field->RemoveBoat(boats[1].Get());
    EXPECT_EQ(m_Field->GetBoat(1), boats[6].Get());
    EXPECT_EQ(boats[1]->GetDependantCount(), 0u);
    EXPECT_EQ(m_Field->GetBoatCount(), 6u);
    // A boat released for good leaves the list (and is deleted).
    boats[0].Reset();
    EXPECT_EQ(m_Field->GetBoatCount(), 5u);
    EXPECT_EQ(m_Field->GetBoat(0), boats[5].Get());
    // A boat deleted outright tells the field too.
    CSceneToyBoat* doomed = boats[2].Get();
    // Taking an extra reference before Reset keeps the boat alive, so the explicit delete is the
    // step that removes it.
    doomed->AddRef();
    boats[2].Reset();
    delete doomed;
    EXPECT_EQ(m_Field->GetBoatCount(), 4u);
    for (u32 i = 0; i < m_Field->GetBoatCount(); ++i)
        EXPECT_NE(m_Field->GetBoat(i), doomed);
}

TEST(MeteoRandomTest, ProcessGeneratorAndHook)
{
    // Without a hook: the process generator, r = 32767 reaching the top.
    SetMeteoRandomHook(nullptr, nullptr, nullptr);
    u32 seed = 0;
    // Looks for a seed whose first draw is 32767, the top value.
    for (CMwRandom probe(seed); probe.Next() != 32767; probe.Seed(++seed))
    {
    }
    GetMwRandom().Seed(seed);
    // At the top draw the result is 2 + 2 × 32767/32767, which gives 4.
    EXPECT_EQ(MeteoRandomReal(2.0f, 4.0f), 4.0f);
    GetMwRandom().Seed(seed);
    EXPECT_EQ(MeteoRandomInt(0, 9), 9); // 32767 / 32768 x 10 truncated
    GetMwRandom().Seed(seed);
    // INT32_MIN + 2^32 × 32767/32768 = 2147352576, computed without overflowing 32 bits.
    EXPECT_EQ(MeteoRandomInt(INT32_MIN, INT32_MAX), 2147352576); // the whole range, no overflow
    // The bounds are inclusive at both ends for real and integer draws.
    for (u32 i = 0; i < 1000; ++i)
    {
        const f32 r = MeteoRandomReal(2.0f, 4.0f);
        ASSERT_GE(r, 2.0f);
        ASSERT_LE(r, 4.0f);
        const s32 n = MeteoRandomInt(-3, 3);
        ASSERT_GE(n, -3);
        ASSERT_LE(n, 3);
    }

    // With a hook, both draws go to it with their bounds.
    struct SContext
    {
        f32 m_A = 0, m_B = 0;
        s32 m_IntA = 0, m_IntB = 0;
    } context;
    // With a hook installed, every draw goes to it with the same bounds, and its answer is
    // returned unchanged.
    SetMeteoRandomHook(
        &context,
        [](void* c, s32 a, s32 b)
        {
            static_cast<SContext*>(c)->m_IntA = a;
            static_cast<SContext*>(c)->m_IntB = b;
            return 42;
        },
        [](void* c, f32 a, f32 b)
        {
            static_cast<SContext*>(c)->m_A = a;
            static_cast<SContext*>(c)->m_B = b;
            return 1.5f;
        });
    EXPECT_EQ(MeteoRandomReal(-1.0f, 2.0f), 1.5f);
    EXPECT_EQ(context.m_A, -1.0f);
    EXPECT_EQ(context.m_B, 2.0f);
    EXPECT_EQ(MeteoRandomInt(5, 6), 42);
    EXPECT_EQ(context.m_IntB, 6);
    SetMeteoRandomHook(nullptr, nullptr, nullptr);
}

// ---- Chunks ----

class SceneToyMeteoArchiveTest : public CBoatArchiveTest
{
};

TEST_F(SceneToyMeteoArchiveTest, FieldRoundTrip)
{
    CMwNodRef<CSceneToyMeteo> field(new CSceneToyMeteo);
    CMwNodRef<CPlugFileText> file = Text(OneZone);
    field->ReadMeteoFile(file.Get());
    // A size of 20 with a cell of 10 gives 3 points along x. Point 4 then carries an angle that
    // must survive the archive.
    field->AddZone(GmVec3{500, 0, 500}, GmVec3{20, 0, 10}, 10.0f)->GetPoint(4).m_Angle = -1.25f;
    field->SetForceGlobale(18.0f);
    field->m_ForceOscillationSpeed = 0.3f;
    field->m_OscillationSpeed = 0.2f;
    // Switching to a current and back to a wind creates the gust elements, whose count of 4 is
    // then archived.
    field->SetMeteoType(CSceneToyMeteo::MeteoType_Courant);
    field->SetMeteoType(CSceneToyMeteo::MeteoType_Vent); // makes its gusts
    field->GetMeteoElements()->m_iNbMeteoElement = 4;
    field->m_bUseOscillation = 0;

    CMwNodRef<CSceneToyMeteo> back = RoundTrip(field.Get(), "meteo_field_zones");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetForceGlobale(), 18.0f);
    EXPECT_FLOAT_EQ(back->GetDirectionGlobale(), 0.25f);
    EXPECT_EQ(back->m_ForceOscillationSpeed, 0.3f);
    EXPECT_EQ(back->m_OscillationSpeed, 0.2f);
    EXPECT_EQ(back->m_bUseOscillation, 0u);
    EXPECT_EQ(back->m_bUseMeteoElements, 1u);
    ASSERT_NE(back->GetMeteoElements(), nullptr);
    EXPECT_EQ(back->GetMeteoElements()->GetGustCount() + back->GetMeteoElements()->GetLullCount(), 4u);
    EXPECT_FLOAT_EQ(back->GetForceOscillationAmplitude(), 18.0f * 0.5f * 0.1f);
    ASSERT_EQ(back->GetZoneCount(), 2u);
    EXPECT_EQ(back->GetZone(1)->m_Nx, 3u);
    EXPECT_EQ(back->GetZone(1)->GetPoint(4).m_Angle, -1.25f);
    EXPECT_EQ(back->GetZone(1)->GetTree()->GetParent(), back->GetTree());
    // The zones and factors read back must give the same speeds as the original at several points,
    // including the second zone.
    for (f32 x : {10.0f, 50.0f, 77.0f, 505.0f})
        EXPECT_EQ(FlowAt(*back, x, 5).m_Speed, FlowAt(*field, x, 5).m_Speed) << x;
}

TEST_F(SceneToyMeteoArchiveTest, RefusedZoneChunksFailTheRead)
{
    CMwNodRef<CSceneToyMeteo> field(new CSceneToyMeteo);
    field->AddZone(GmVec3{0, 0, 0}, GmVec3{10, 0, 10}, 10.0f);
    const std::string bytes = ChunkBytes(*field, CSceneToyMeteo::ChunkZones);
    // Offsets: 3 reals, 4 colour reals, the zone count, then the zone's nine
    // reals (x0, z0, x1, z1 first) and nx, nz.
    constexpr u32 CountAt = 28, X1At = 40, NxAt = 68, NzAt = 72;
    const auto patched = [&bytes](u32 at, u32 word)
    {
        std::string b = bytes;
        // Each word is written with its low byte first.
        for (u32 i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(word >> (8 * i));
        return b;
    };
    struct SCase
    {
        const char* m_What;
        std::string m_Bytes;
    };
    const SCase cases[] = {
        {"zone count beyond the bytes", patched(CountAt, 0x10000000u)},
        {"grid beyond the bytes", patched(NxAt, 1000u)},
        {"grid count overflowing", patched(NzAt, 0x80000000u)},
        {"no point along z", patched(NzAt, 0u)},
        {"x1 on x0", patched(X1At, 0u)},
    };
    for (const SCase& c : cases)
    {
        CMwNodRef<CSceneToyMeteo> target(new CSceneToyMeteo);
        CClassicArchive ar;
        EXPECT_THROW(ReadChunk(ar, *target, CSceneToyMeteo::ChunkZones, c.m_Bytes), CClassicBufferException)
            << c.m_What;
        // Each bad chunk throws and leaves the target with no zone.
        EXPECT_EQ(target->GetZoneCount(), 0u) << c.m_What;
    }
    CMwNodRef<CSceneToyMeteo> target(new CSceneToyMeteo);
    CClassicArchive ar;
    // The unpatched bytes read back one zone without throwing.
    ReadChunk(ar, *target, CSceneToyMeteo::ChunkZones, bytes);
    EXPECT_EQ(target->GetZoneCount(), 1u);
}
