/*
 * Checks polar tables read from VPP text, both through CBoatPerformance and by calling CBoatPolar
 * directly. It covers speeds interpolated between keyed angles and between wind-speed curves, then
 * scaled by 0.6, along with best upwind and downwind angles and VMG. It also checks the token
 * index Parse leaves for the next table, the header checks, the single log line for a refused
 * table, and the heel curve read from GITE_CURVE text. SetUp resets the log so Logged holds only
 * the current test's output.
 */
#include "scene/boat/BoatPolar.h"
#include "scene/boat/BoatPerformance.h"

#include "foundation/base/Log.h"
#include "foundation/nod/MwClassInfo.h"
#include "geometry/GmTestAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// After the header comes the table count 2, then each curve as a wind speed, a key count, that
// many angle/speed pairs and two trailing tokens. The second table is one wind-10 curve whose two
// keys both give 5.
const char* const FixturePolar = "VPP_FILE  2  10 5 0 0 0.698132 8 0.785398 10 2.617994 12 3.141593 6 0 0  "
                                 "20 5 0 0 0.698132 16 0.785398 20 2.617994 24 3.141593 12 0 0  "
                                 "1  10 2 0 5 3.141593 5 0 0";

class BoatPolarTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CMwClassInfo::InitAll(); }
    void SetUp() override { GetLog().GetCollector().Reset(); }

    static std::string Logged() { return GetLog().GetCollector().GetText().GetText(); }

    CMwNodRef<CPlugFileText> Text(const char* text)
    {
        CMwNodRef<CPlugFileText> file(new CPlugFileText);
        file->SetText(text);
        return file;
    }

    CBoatPerformance m_Boat;
};

TEST_F(BoatPolarTest, FixtureTablesAnswerTheirSpeedsAndBestAngles)
{
    CMwNodRef<CPlugFileText> file = Text(FixturePolar);
    m_Boat.SetVppFile(file.Get());
    CBoatPolar& t1 = m_Boat.GetPolar(0);
    ASSERT_EQ(t1.GetCurveCount(), 2u);
    // HalfPi lies 0.42857 of the way from 0.785398 (10) to 2.617994 (12), giving 10.857 x 0.6 =
    // 6.5143. At wind 15 the wind-20 curve's 21.714 is averaged in: 16.286 x 0.6 = 9.7714.
    EXPECT_NEAR(t1.GetBoatSpeed(HalfPi, 10.0f), 6.5143f, 1e-3f);
    EXPECT_NEAR(t1.GetBoatSpeed(HalfPi, 15.0f), 9.7714f, 1e-3f);
    // Outside the tabulated wind speeds the nearest curve serves alone.
    EXPECT_FLOAT_EQ(t1.GetBoatSpeed(HalfPi, 5.0f), t1.GetBoatSpeed(HalfPi, 10.0f));
    // Above wind 20 only that curve counts: 21.714 x 0.6 = 13.029.
    EXPECT_NEAR(t1.GetBoatSpeed(HalfPi, 30.0f), 13.029f, 1e-3f);
    // Scaled: a tabulated 10.0 reads 6.0.
    EXPECT_NEAR(t1.GetBoatSpeed(0.785398f, 10.0f), 6.0f, 1e-4f);

    EXPECT_NEAR(t1.GetBestUpwindAngle(10.0f, true), 0.785398f, 1e-4f);
    EXPECT_NEAR(t1.GetBestUpwindAngle(10.0f, false), -0.785398f, 1e-4f);
    // 6 x cos 45 degrees = 4.2426. Downwind gives 7.2 x |cos 150 degrees| = 6.2354. Passing false
    // gives the same angles negated.
    EXPECT_NEAR(t1.GetBestUpwindVMG(10.0f), 4.2426f, 1e-3f);
    EXPECT_NEAR(t1.GetBestDownwindAngle(10.0f, true), 2.61799f, 1e-4f);
    EXPECT_NEAR(t1.GetBestDownwindAngle(10.0f, false), -2.61799f, 1e-4f);
    EXPECT_NEAR(t1.GetBestDownwindVMG(10.0f), 6.2354f, 1e-3f);
    // GetSecondCurveSpeed reads the wind-20 curve: 20 x 0.6 = 12.
    EXPECT_NEAR(t1.GetSecondCurveSpeed(0.785398f), 12.0f, 1e-4f);

    CBoatPolar& t2 = m_Boat.GetPolar(1);
    // Both keys read 5, so every angle reads 3. With one curve there is no second curve speed.
    for (f32 angle : {0.0f, 1.0f, 2.5f, 3.1f})
        EXPECT_NEAR(t2.GetBoatSpeed(angle, 17.0f), 3.0f, 1e-5f);
    EXPECT_EQ(t2.GetSecondCurveSpeed(1.0f), 0.0f);
    // Tables beyond the two in the file stay empty and answer 0.
    for (u32 table : {2u, 3u})
    {
        EXPECT_EQ(m_Boat.GetPolar(table).GetBoatSpeed(1.0f, 10.0f), 0.0f);
        EXPECT_EQ(m_Boat.GetPolar(table).GetBestUpwindAngle(10.0f, true), 0.0f);
    }
    EXPECT_EQ(Logged(), "");
}

TEST_F(BoatPolarTest, UnscaledParseContinuesItsTokenIndex)
{
    CFastString text(FixturePolar);
    u32 index = 1;
    CBoatPolar first;
    CBoatPolar second;
    ASSERT_TRUE(first.Parse(text, index, false));
    // Index 1 skips the header. The count token plus two curves of 14 tokens each (wind, key
    // count, five pairs, two trailing) leave it at 30, where the second table starts.
    EXPECT_EQ(index, 1u + 1u + 2u * (2u + 10u + 2u));
    ASSERT_TRUE(second.Parse(text, index, false));
    // Passing false skips the 0.6 scaling, so the raw 10 and 5 come back.
    EXPECT_NEAR(first.GetBoatSpeed(0.785398f, 10.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(second.GetBoatSpeed(1.0f, 10.0f), 5.0f, 1e-5f);
    // A second Clear (the destructor's) stays harmless.
    first.Clear();
    EXPECT_EQ(first.GetCurveCount(), 0u);
    EXPECT_EQ(first.GetBoatSpeed(1.0f, 10.0f), 0.0f);
}

TEST_F(BoatPolarTest, AllZeroCurveKeepsBestAnglesZero)
{
    CFastString text("1 10 3 0 0 1.5 0 3 0 0 0");
    u32 index = 0;
    CBoatPolar polar;
    ASSERT_TRUE(polar.Parse(text, index, true));
    // No speed is above 0, so no best angle is picked and every answer stays 0.
    EXPECT_EQ(polar.GetBestUpwindAngle(10.0f, true), 0.0f);
    EXPECT_EQ(polar.GetBestDownwindAngle(10.0f, true), 0.0f);
    EXPECT_EQ(polar.GetBestUpwindVMG(10.0f), 0.0f);
}

TEST_F(BoatPolarTest, WrongFirstTokenLeavesTablesEmptyAndHoldsTheFile)
{
    CMwNodRef<CPlugFileText> good = Text(FixturePolar);
    m_Boat.SetVppFile(good.Get());
    ASSERT_EQ(m_Boat.GetPolar(0).GetCurveCount(), 2u);
    // Lowercase, a suffix other than 2, and empty text each clear the tables without a log line,
    // yet the node still takes the file.
    for (const char* text : {"vpp_file 1 10 1 0 1 0 0", "VPP_FILE3 1 10 1 0 1 0 0", ""})
    {
        CMwNodRef<CPlugFileText> bad = Text(text);
        m_Boat.SetVppFile(bad.Get());
        EXPECT_EQ(m_Boat.GetVppFile(), bad.Get()) << text;
        EXPECT_EQ(m_Boat.GetPolar(0).GetCurveCount(), 0u) << text;
    }
    EXPECT_EQ(Logged(), "");
}

TEST_F(BoatPolarTest, Vpp2FillsFourTables)
{
    // VPP_FILE2 reads four tables, and the CRLF also separates tokens. Table t's single key gives
    // t + 1, read as 0.6 (t + 1).
    CMwNodRef<CPlugFileText> file =
        Text("VPP_FILE2\r\n1 10 1 0 1 0 0\n1 10 1 0 2 0 0\n1 10 1 0 3 0 0\n1 10 1 0 4 0 0\n");
    m_Boat.SetVppFile(file.Get());
    for (u32 t = 0; t < 4; ++t)
        EXPECT_NEAR(m_Boat.GetPolar(t).GetBoatSpeed(1.0f, 10.0f), 0.6f * static_cast<f32>(t + 1), 1e-5f);
}

TEST_F(BoatPolarTest, RefusedTablesStayEmptyWithOneLogLine)
{
    struct Case
    {
        const char* text;
        u32 goodTables; // tables read before the refused one
    };
    // Negative or huge counts, too many keys, falling wind speeds or angles, and nan or inf are
    // each refused. Only the last case reads a table before refusing the second.
    const Case cases[] = {
        {"VPP_FILE -1", 0},
        {"VPP_FILE 1000000000 10 1 0 1 0 0", 0},
        {"VPP_FILE 1 10 -3 0 1 0 0 1 10 1 0 1 0 0", 0},
        {"VPP_FILE 1 10 99 0 1 0 0", 0},
        {"VPP_FILE 2 20 1 0 1 0 0 10 1 0 1 0 0 1 10 1 0 1 0 0", 0},
        {"VPP_FILE 1 10 2 1 1 0.5 1 0 0 1 10 1 0 1 0 0", 0},
        {"VPP_FILE 1 nan 1 0 1 0 0 1 10 1 0 1 0 0", 0},
        {"VPP_FILE 1 10 1 inf 1 0 0 1 10 1 0 1 0 0", 0},
        {"VPP_FILE 1 10 1 0 nan 0 0 1 10 1 0 1 0 0", 0},
        {"VPP_FILE 1 10 1 0 1 0 0 1 10 2 1 1 -1 1 0 0", 1},
    };
    for (const Case& c : cases)
    {
        GetLog().GetCollector().Reset();
        CMwNodRef<CPlugFileText> file = Text(c.text);
        m_Boat.SetVppFile(file.Get());
        for (u32 t = 0; t < 2; ++t)
            EXPECT_EQ(m_Boat.GetPolar(t).GetCurveCount() != 0, t < c.goodTables) << c.text << " table " << t;
        const std::string log = Logged();
        EXPECT_NE(log.find("Bad polar table"), std::string::npos) << c.text;
        // The first CRLF is the last two characters, so exactly one line was logged.
        EXPECT_EQ(log.size() - 2, log.find("\r\n")) << c.text;
    }
    // Equal keys stay allowed, a non-numeric count reads 0.
    CMwNodRef<CPlugFileText> equal = Text("VPP_FILE 2 10 2 1 1 1 2 0 0 10 1 1 3 0 0 abc");
    GetLog().GetCollector().Reset();
    m_Boat.SetVppFile(equal.Get());
    // The repeated angle 1 and the second curve at the same wind 10 both pass.
    EXPECT_EQ(m_Boat.GetPolar(0).GetCurveCount(), 2u);
    EXPECT_EQ(m_Boat.GetPolar(1).GetCurveCount(), 0u);
    EXPECT_EQ(Logged(), "");
}

TEST_F(BoatPolarTest, GiteCurveReadsOrRefusesWithItsLine)
{
    CMwNodRef<CPlugFileText> good = Text("GITE_CURVE 2 0 0 3.1415927 0.5");
    m_Boat.SetGiteFile(good.Get());
    CFuncKeysReal& curve = m_Boat.GetGiteCurve();
    ASSERT_EQ(curve.GetKeyCount(), 2u);
    EXPECT_FLOAT_EQ(curve.GetXs()[1], 3.1415927f);
    EXPECT_FLOAT_EQ(curve.GetYs()[1], 0.5f);
    EXPECT_EQ(m_Boat.GetGiteFile(), good.Get());
    EXPECT_EQ(Logged(), "");

    // Wrong or lowercase header, bad key count, falling angles, nan or inf: each logs and keeps
    // the previous file and curve.
    for (const char* text : {"GITE_CURVES 1 0 0", "gite_curve 1 0 0", "GITE_CURVE -1", "GITE_CURVE 9 0 0",
                             "GITE_CURVE 2 1 0 0 0", "GITE_CURVE 1 nan 0", "GITE_CURVE 1 0 inf"})
    {
        GetLog().GetCollector().Reset();
        CMwNodRef<CPlugFileText> bad = Text(text);
        m_Boat.SetGiteFile(bad.Get());
        EXPECT_EQ(Logged(), "Bad Gite file format !\r\n") << text;
        EXPECT_EQ(m_Boat.GetGiteFile(), good.Get()) << text;
        EXPECT_EQ(curve.GetKeyCount(), 2u) << text;
    }
    // Clearing the file keeps the last curve read.
    m_Boat.SetGiteFile(nullptr);
    EXPECT_EQ(m_Boat.GetGiteFile(), nullptr);
    EXPECT_EQ(curve.GetKeyCount(), 2u);
}
} // namespace
