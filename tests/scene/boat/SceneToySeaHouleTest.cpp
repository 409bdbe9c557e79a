/*
 * Tests the swell sampling built from a texture: the moving swell wraps its height and foam table
 * in both directions and blends neighbouring texels, and the fixed swell clamps to a rectangle. A
 * table sums its swells and multiplies their foam. Each fixture builds on the one before:
 * SeaHouleTest makes a 2 x 2 bitmap and a moving swell with amplitude 255, SeaHouleFixeTest adds a
 * fixed swell over 0..10, and SeaHouleTableTest adds an empty table. The tests also cover
 * reflected member sets, reference counts, chunk reads and archive round trips.
 */
#include "BoatArchiveTestUtil.h"

#include "foundation/LogCapture.h"
#include "foundation/base/ClassicBuffer.h"
#include "geometry/GmTestAngles.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileImg.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleFixe.h"
#include "scene/boat/SceneToySeaHouleTable.h"

#include <limits>
#include <numbers>
#include <vector>

namespace
{
// One texel: the signed height (byte - 128) and the foam byte.
struct STexel
{
    s32 m_Height;
    u8 m_Foam;
};

// A 32-bit blue-green-red-alpha bitmap of w x h texels given row by row:
// alpha carries height + 128, red the foam byte.
CMwNodRef<CPlugBitmap> MakeSwellBitmap(u32 w, u32 h, const std::vector<STexel>& texels)
{
    CMwNodRef<CPlugBitmap> bitmap = CMwNodRef<CPlugBitmap>(new CPlugBitmap);
    // Four bytes per texel is the only layout the swell turns into a height table;
    // HeightTableOnlyFromFullBgraImages shows a three-byte image is refused.
    bitmap->InitEmptyTgaImage(w, h, 4, 0);
    CPlugFileImg* image = bitmap->GetImage();
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            u8* texel = image->GetPixelAddress(x, y);
            texel[0] = 11; // blue and green are not read
            texel[1] = 22;
            texel[2] = texels[x + y * w].m_Foam;
            // Heights must lie in -128..127 for the byte to hold them, so height 10 is stored as
            // 138.
            texel[3] = static_cast<u8>(texels[x + y * w].m_Height + 128);
        }
    return bitmap;
}

// Heights 10 20 / 30 40 (column 1 of row 0 is 20); foam 255 and 0 in row 0.
CMwNodRef<CPlugBitmap> TwoByTwo()
{
    // Texels are row-major, index x + y * w, so the second entry {20, 0} is x = 1, y = 0.
    return MakeSwellBitmap(2, 2, {{10, 255}, {20, 0}, {30, 0}, {40, 0}});
}

class SeaHouleTest : public CBoatArchiveTest
{
protected:
    SeaHouleTest()
    {
        // The sampled height scales with amplitude / 255, so 255 maps a byte step to one unit;
        // ReflectedSetsRecomputeAndRebuild sets 510 and reads 20 instead of 10 at the origin.
        m_Houle->SetAmplitude(255.0f); // one height unit a byte step
        m_Houle->SetTexture(m_Bitmap.Get());
    }

    f32 Height(const CSceneToySeaHoule& houle, f32 x, f32 z, f32 t = 0.0f)
    {
        // The -999 start makes a call that never writes h visible as a failure.
        f32 h = -999.0f;
        houle.GetHeight(x, z, h, t);
        return h;
    }

    // Declared before m_Houle so the bitmap exists when the constructor body hands it to the
    // swell.
    CMwNodRef<CPlugBitmap> m_Bitmap = TwoByTwo();
    CMwNodRef<CSceneToySeaHoule> m_Houle = CMwNodRef<CSceneToySeaHoule>(new CSceneToySeaHoule);
};

// Represented lengths 100 and speed 10; with wind angle 0, p = x / 100 and
// q = (-z - 10 t) / 100.
TEST_F(SeaHouleTest, MovingSampleWrapsAndBlends)
{
    struct SCase
    {
        f32 m_X, m_Z, m_T, m_Height;
        const char* m_What;
    };
    // With two texels per unit of p, x = 75 gives column coordinate 1.5, blending column 1 (20)
    // with wrapped column 0 (10) to 15. At t = 5, q = -50 / 100 = -0.5 wraps to 0.5, which is row
    // 1 (30). The 1e-6 cases make p or q round to exactly 1 after wrapping, and that must still
    // read texel 0.
    const SCase cases[] = {
        {0, 0, 0, 10, "origin"},
        {100, 0, 0, 10, "p exactly 1 is column 0"},
        {-200, 0, 0, 10, "p exactly -2 is column 0"},
        {0, -100, 0, 10, "q exactly 1 is row 0"},
        {50, 0, 0, 20, "column 1"},
        {75, 0, 0, 15, "last column blends with column 0"},
        {-25, 0, 0, 15, "negative x wraps like 75"},
        {0, -50, 0, 30, "row 1"},
        {0, 25, 0, 20, "negative q wraps; last row blends with row 0"},
        {0, 0, 5, 30, "travels 50 along -z in 5 s"},
        {-1e-6f, 0, 0, 10, "p rounding up to 1 stays in the table"},
        {0, 1e-6f, 0, 10, "q rounding up to 1 stays in the table"},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(Height(*m_Houle, c.m_X, c.m_Z, c.m_T), c.m_Height, 1e-4f) << c.m_What;

    f32 h = 0.0f, foam = 0.0f;
    m_Houle->GetHeightAndFoam(25, 0, h, foam, 0);
    EXPECT_NEAR(h, 15.0f, 1e-4f);
    // At x = 25 the column coordinate is 0.5, halfway between foam 255 and 0.
    EXPECT_NEAR(foam, 1.0f, 1e-6f); // (255 + 0) / 2 x 2/255
    m_Houle->GetHeightAndFoam(0, 0, h, foam, 0);
    EXPECT_NEAR(foam, 2.0f, 1e-6f);
}

TEST_F(SeaHouleTest, WindAndDeltaAngleTurnTheSwell)
{
    // Turned by pi/2: p = z / 100, q = x / 100.
    m_Houle->SetWind(HalfPi, 7.0f);
    // Turned by pi/2, z = 50 gives p = 0.5 (column 1, 20) and x = 50 gives q = 0.5 (row 1, 30).
    EXPECT_NEAR(Height(*m_Houle, 0, 50), 20.0f, 1e-3f);
    EXPECT_NEAR(Height(*m_Houle, 50, 0), 30.0f, 1e-3f);
    // Loading puts the wind angle back to 0 and rebuilds the table.
    m_Houle->OnLoaded();
    // With the angle back to 0, z = 50 gives q = -0.5, which wraps to row 1, so the same point now
    // reads 30 instead of 20.
    EXPECT_NEAR(Height(*m_Houle, 0, 50), 30.0f, 1e-3f);
    EXPECT_TRUE(m_Houle->HasHeightTable());

    // DeltaWindAngle is shown in degrees and held in radians.
    CMwNodRef<CSceneToySeaHoule> plain = CMwNodRef<CSceneToySeaHoule>(new CSceneToySeaHoule);
    plain->SetAmplitude(255.0f);
    plain->SetTexture(m_Bitmap.Get());
    const f32 ninety = 90.0f;
    // BoatSet returns 0 on success; the delta angle alone turns the swell as the wind did above,
    // so z = 50 reads column 1.
    ASSERT_EQ(BoatSet(*plain, CSceneToySeaHoule::Member_DeltaWindAngle, &ninety), 0u);
    EXPECT_FLOAT_EQ(plain->GetDeltaWindAngle(), HalfPi);
    EXPECT_NEAR(BoatGet<f32>(*plain, CSceneToySeaHoule::Member_DeltaWindAngle), 90.0f, 1e-4f);
    EXPECT_NEAR(Height(*plain, 0, 50), 20.0f, 1e-3f);
}

TEST_F(SeaHouleTest, ReflectedSetsRecomputeAndRebuild)
{
    const f32 amplitude = 510.0f;
    ASSERT_EQ(BoatSet(*m_Houle, CSceneToySeaHoule::Member_Amplitude, &amplitude), 0u);
    EXPECT_NEAR(Height(*m_Houle, 0, 0), 20.0f, 1e-4f);
    const f32 fifty = 50.0f;
    // Represented X 50 makes p = 25 / 50 = 0.5, column 1 (20), doubled by amplitude 510 to 40.
    ASSERT_EQ(BoatSet(*m_Houle, CSceneToySeaHoule::Member_RepresentedX, &fifty), 0u);
    EXPECT_NEAR(Height(*m_Houle, 25, 0), 40.0f, 1e-4f); // now column 1
    EXPECT_EQ(BoatGetNod(*m_Houle, CSceneToySeaHoule::Member_Texture), m_Bitmap.Get());
    // Two references: the fixture and the swell's texture member; clearing the member releases one
    // and drops the table.
    EXPECT_EQ(m_Bitmap->GetRefCount(), 2u);
    ASSERT_EQ(BoatSet(*m_Houle, CSceneToySeaHoule::Member_Texture, nullptr), 0u);
    EXPECT_EQ(m_Bitmap->GetRefCount(), 1u);
    EXPECT_FALSE(m_Houle->HasHeightTable());
}

// Without a usable table or scale a moving swell is flat without foam.
TEST_F(SeaHouleTest, UnusableMovingSwellIsFlatWithoutFoam)
{
    // The three swells are unusable for different reasons: none has no texture, zero has a
    // represented length of 0 and wide has an infinite one.
    CMwNodRef<CSceneToySeaHoule> none = CMwNodRef<CSceneToySeaHoule>(new CSceneToySeaHoule);
    CMwNodRef<CSceneToySeaHoule> zero = CMwNodRef<CSceneToySeaHoule>(new CSceneToySeaHoule);
    zero->SetTexture(m_Bitmap.Get());
    zero->SetRepresented(0.0f, 100.0f);
    CMwNodRef<CSceneToySeaHoule> wide = CMwNodRef<CSceneToySeaHoule>(new CSceneToySeaHoule);
    wide->SetTexture(m_Bitmap.Get());
    wide->SetRepresented(100.0f, std::numeric_limits<f32>::infinity());
    for (CSceneToySeaHoule* houle : {none.Get(), zero.Get(), wide.Get()})
    {
        // Both outputs start at 1 so the zero results prove the call wrote them.
        f32 h = 1.0f, foam = 1.0f;
        houle->GetHeightAndFoam(30, 40, h, foam, 2);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(foam, 0.0f);
    }
}

TEST_F(SeaHouleTest, HeightTableOnlyFromFullBgraImages)
{
    EXPECT_EQ(m_Houle->GetTableWidth(), 2u);
    EXPECT_EQ(m_Houle->GetTableHeight(), 2u);

    CMwNodRef<CPlugBitmap> threeBytes = CMwNodRef<CPlugBitmap>(new CPlugBitmap);
    threeBytes->InitEmptyTgaImage(2, 2, 3, 0);
    // The capture must exist before SetTexture to record the warning about the three-byte image.
    CLogCapture log;
    m_Houle->SetTexture(threeBytes.Get());
    EXPECT_FALSE(m_Houle->HasHeightTable());
    EXPECT_NE(log.Text().find("not a 32-bit BGRA image"), std::string::npos);
    // Once the table is dropped, even a point that had a texel reads flat 0.
    EXPECT_EQ(Height(*m_Houle, 10, 10), 0.0f);
}

class SeaHouleFixeTest : public SeaHouleTest
{
protected:
    SeaHouleFixeTest()
    {
        m_Fixe->SetAmplitude(255.0f);
        m_Fixe->SetTexture(m_Bitmap.Get());
        // A 10-unit rectangle over two texels gives 5 units a texel, so x = 2.5 is halfway between
        // columns 0 and 1.
        m_Fixe->SetRect(0.0f, 0.0f, 10.0f, 10.0f); // 5 units a texel
    }

    CMwNodRef<CSceneToySeaHouleFixe> m_Fixe = CMwNodRef<CSceneToySeaHouleFixe>(new CSceneToySeaHouleFixe);
};

TEST_F(SeaHouleFixeTest, FixedSampleClampsAtItsEdges)
{
    struct SCase
    {
        f32 m_X, m_Z, m_Height, m_Foam;
        const char* m_What;
    };
    // The raw foam here is the moving swell's value (2 at the corner). Past the maximum edge the
    // sample stays on the last column instead of wrapping. Outside the rectangle the height is 0
    // and the foam is a neutral 1.
    const SCase cases[] = {
        {0, 0, 10, 6.0f, "corner: foam 2 becomes 1^2 x 5 + 1"},
        {2.5f, 0, 15, 1.0f, "half way: foam 1 stays"},
        {1.25f, 0, 12.5f, 2.25f, "foam 1.5 becomes 0.5^2 x 5 + 1"},
        {10, 0, 20, 0.0f, "maximum edge: the last column, no blend past it"},
        {10, 10, 40, 0.0f, "maximum corner"},
        {10.01f, 0, 0, 1.0f, "outside: flat, neutral foam"},
        {-0.01f, 5, 0, 1.0f, "outside below the minimum"},
    };
    for (const SCase& c : cases)
    {
        f32 h = -999.0f, foam = -999.0f;
        m_Fixe->GetHeightAndFoam(c.m_X, c.m_Z, h, foam, 123.0f);
        EXPECT_NEAR(h, c.m_Height, 1e-4f) << c.m_What;
        EXPECT_NEAR(foam, c.m_Foam, 1e-4f) << c.m_What;
        // Sampling at t = 7 and at t = 123 must agree, because the fixed swell ignores time.
        EXPECT_NEAR(Height(*m_Fixe, c.m_X, c.m_Z, 7.0f), c.m_Height, 1e-4f) << c.m_What;
    }
}

// A new fixed swell has a size of 0: it answers as one without texture.
TEST_F(SeaHouleFixeTest, EmptyRectangleOrNoTextureIsNeutral)
{
    CMwNodRef<CSceneToySeaHouleFixe> fresh = CMwNodRef<CSceneToySeaHouleFixe>(new CSceneToySeaHouleFixe);
    fresh->SetTexture(m_Bitmap.Get());
    CMwNodRef<CSceneToySeaHouleFixe> bare = CMwNodRef<CSceneToySeaHouleFixe>(new CSceneToySeaHouleFixe);
    bare->SetRect(-5, -5, 10, 10);
    for (CSceneToySeaHouleFixe* fixe : {fresh.Get(), bare.Get()})
    {
        // Foam starts at 0 so reading 1 proves the neutral value was written.
        f32 h = 1.0f, foam = 0.0f;
        fixe->GetHeightAndFoam(0, 0, h, foam, 0);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(foam, 1.0f);
    }
}

class SeaHouleTableTest : public SeaHouleFixeTest
{
protected:
    CMwNodRef<CSceneToySeaHouleTable> m_Table = CMwNodRef<CSceneToySeaHouleTable>(new CSceneToySeaHouleTable);
};

TEST_F(SeaHouleTableTest, MembersAndChunksCount)
{
    EXPECT_EQ(m_Table->GetMemberCount(), 3u);
    // The fixed swell adds two members and one chunk to the moving swell's nine and three.
    EXPECT_EQ(m_Houle->GetMemberCount(), 9u);
    EXPECT_EQ(m_Fixe->GetMemberCount(), 11u);
    EXPECT_EQ(m_Table->GetChunkCount(), 4u);
    EXPECT_EQ(m_Houle->GetChunkCount(), 3u);
    EXPECT_EQ(m_Fixe->GetChunkCount(), 4u);
    EXPECT_TRUE(m_Fixe->IsKindOf(CSceneToySeaHoule::ClassId));
    EXPECT_EQ(m_Table->m_ClampMaxAmplitude, 0.8f);
    EXPECT_EQ(m_Table->m_MinTextureView, 1500.0f);
    EXPECT_EQ(m_Table->m_MaxTextureView, 3000.0f);
}

TEST_F(SeaHouleTableTest, SumsAndFoamProduct)
{
    f32 h = 1.0f;
    // GetHeight returns how many swells contributed: 0 here and 2 once both are appended.
    EXPECT_EQ(m_Table->GetHeight(3, 4, h, 0), 0u);
    EXPECT_EQ(h, 0.0f);
    // An empty table answers 0.8 for foam, and two swells give 1.9 x 0.8, so the foam product is
    // scaled by this factor.
    EXPECT_NEAR(m_Table->GetHeightAndFoam(3, 4, h, 0), 0.8f, 1e-7f);
    EXPECT_EQ(h, 0.0f);

    m_Table->AppendHoule(m_Houle.Get());
    m_Table->AppendHoule(m_Fixe.Get());
    EXPECT_EQ(m_Houle->GetRefCount(), 2u);
    // 510 is the two fixture amplitudes of 255.
    EXPECT_EQ(m_Table->GetTotalAmplitude(), 510.0f);
    // At (2.5, 0): the moving swell at column 0, fp 0.05: height 10.5, foam
    // 255 x 0.95 x 2/255 = 1.9; the fixed one half way: 15, foam 1.
    EXPECT_EQ(m_Table->GetHeight(2.5f, 0, h, 0), 2u);
    EXPECT_NEAR(h, 25.5f, 1e-4f);
    EXPECT_NEAR(m_Table->GetHeightAndFoam(2.5f, 0, h, 0), 1.9f * 0.8f, 1e-5f);
    EXPECT_NEAR(h, 25.5f, 1e-4f);

    // Not used for floating objects: only the drawn surface keeps it.
    m_Fixe->m_UsedForAssiette = 0;
    m_Table->GetHeight(2.5f, 0, h, 0);
    EXPECT_NEAR(h, 10.5f, 1e-4f);
    m_Table->GetHeightAndFoam(2.5f, 0, h, 0);
    EXPECT_NEAR(h, 25.5f, 1e-4f);

    // A moving swell without texture removes the foam everywhere.
    m_Table->AddHoule();
    EXPECT_EQ(m_Table->GetHeightAndFoam(2.5f, 0, h, 0), 0.0f);
    // The added default swell raises the total by 5, to 515, and its zero foam zeroes the product.
    EXPECT_EQ(m_Table->GetTotalAmplitude(), 515.0f);

    m_Table->SetWind(HalfPi, 3.0f);
    m_Table->GetHeight(0, 50, h, 0);
    // At (0, 50) the turned moving swell reads p = 0.5 (20), and the untextured swell adds 0.
    EXPECT_NEAR(h, 20.0f, 1e-3f); // the moving swell turned; the fixed one is not used
}

TEST_F(SeaHouleTableTest, RemovalAndChunkReadReleaseSwells)
{
    m_Table->AppendHoule(m_Houle.Get());
    m_Table->AppendHoule(m_Fixe.Get());
    const u32 first = 0;
    CMwMemberPath path;
    path.SetFromMemberIds({CSceneToySeaHouleTable::Member_Houles});
    // ParamSub on the Houles path with index 0 removes the first swell and releases the table's
    // reference to it.
    ASSERT_EQ(m_Table->ParamSub(&path, &first), 0u);
    EXPECT_EQ(m_Houle->GetRefCount(), 1u);
    ASSERT_EQ(m_Table->GetHouleCount(), 1u);
    EXPECT_EQ(m_Table->GetHoule(0), m_Fixe.Get());

    // Reading the swell list drops the swells held before.
    m_Table->AppendHoule(m_Houle.Get());
    const u32 none = 0;
    CClassicArchive ar;
    ReadChunk(ar, *m_Table, CSceneToySeaHouleTable::ClassId,
              std::string(reinterpret_cast<const char*>(&none), 4));
    EXPECT_EQ(m_Table->GetHouleCount(), 0u);
    EXPECT_EQ(m_Houle->GetRefCount(), 1u);
    EXPECT_EQ(m_Fixe->GetRefCount(), 1u);

    // A count beyond the bytes that remain fails the read before sizing the list.
    const u32 huge[2] = {0x40000000u, 0};
    EXPECT_THROW(ReadChunk(ar, *m_Table, CSceneToySeaHouleTable::ClassId,
                           std::string(reinterpret_cast<const char*>(huge), 8)),
                 CClassicBufferException);
    EXPECT_EQ(m_Table->GetHouleCount(), 0u);
}

TEST_F(SeaHouleTableTest, RoundTripKeepsSwellsAndRebuildsThem)
{
    // The values are set away from their defaults so the read-back proves each one was archived.
    m_Houle->SetTexture(nullptr);
    m_Houle->SetDeltaWindAngle(0.25f);
    m_Houle->SetWind(1.0f, 2.0f);
    m_Houle->m_Speed = 3.0f;
    m_Fixe->SetTexture(nullptr);
    m_Fixe->m_CoefEcume = 4.0f;
    m_Fixe->m_UsedForAssiette = 0;
    m_Table->AppendHoule(m_Houle.Get());
    m_Table->AppendHoule(m_Fixe.Get());
    m_Table->m_ClampMaxAmplitude = 0.5f;
    m_Table->m_CoefMinView = 0.125f;

    CMwNodRef<CSceneToySeaHouleTable> back = RoundTrip(m_Table.Get(), "sea_houle_table");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetHouleCount(), 2u);
    EXPECT_EQ(back->m_ClampMaxAmplitude, 0.5f);
    EXPECT_EQ(back->m_CoefMinView, 0.125f);
    CSceneToySeaHoule* houle = back->GetHoule(0);
    EXPECT_EQ(houle->GetClassId(), CSceneToySeaHoule::ClassId);
    EXPECT_EQ(houle->m_Speed, 3.0f);
    // The amplitude of 255 comes from the fixture.
    EXPECT_EQ(houle->m_Amplitude, 255.0f);
    EXPECT_EQ(houle->GetDeltaWindAngle(), 0.25f);
    ASSERT_EQ(back->GetHoule(1)->GetClassId(), CSceneToySeaHouleFixe::ClassId);
    auto* fixe = static_cast<CSceneToySeaHouleFixe*>(back->GetHoule(1));
    EXPECT_EQ(fixe->m_CoefEcume, 4.0f);
    EXPECT_EQ(fixe->m_MaxX, 10.0f);
    EXPECT_EQ(fixe->m_UsedForAssiette, 0u);

    // A swell alone is a file of its own too.
    const CMwNodRef<CSceneToySeaHoule> swell = RoundTrip(m_Houle.Get(), "sea_houle");
    ASSERT_TRUE(swell);
    EXPECT_EQ(swell->GetClassId(), CSceneToySeaHoule::ClassId);
    EXPECT_EQ(swell->m_Speed, 3.0f);
    const CMwNodRef<CSceneToySeaHouleFixe> alone = RoundTrip(m_Fixe.Get(), "sea_houle_fixe");
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->m_CoefEcume, 4.0f);
}
} // namespace
