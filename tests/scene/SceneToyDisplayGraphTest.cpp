// The strip chart and the gauge grid: set-up, values to pixels, the filled
// column byte for byte in both pixel forms, the scrolling quad, and the bars'
// shared edges.
#include "scene/toys/SceneToyDisplayGraph.h"
#include "plug/image/PlugBitmap.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/toys/SceneToyDisplayHistogram.h"

#include "SceneTestUtil.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using CGraph = CSceneToyDisplayGraph;
using CHistogram = CSceneToyDisplayHistogram;

// Each test starts from a new, empty graph toy held by reference; SetUpGraph and Column are the
// only helpers that configure it or read pixels back.
class SceneToyDisplayGraphTest : public CSceneFixture
{
protected:
    // Background 0x80102030 (A R G B), one curve of the mode coloured
    // 0xFFFF8000 (red 255, green 128, blue 0).
    void SetUpGraph(u32 mode, u32 height, u32 width = 4)
    {
        // The small margin above 128/255 lets green land on 128 whether the toy rounds or
        // truncates when it packs the colour, giving 0xFFFF8000.
        const CGraph::SGraphCurveSpec curve{mode, 1.f, 128.f / 255.f + 0.001f, 0.f};
        // The background is given as 0 to 255 per channel in R, G, B, A order: 16, 32, 48 and 128
        // pack to 0x80102030.
        ASSERT_TRUE(m_Graph->Setup({&curve, 1}, height, width, {16.f, 32.f, 48.f, 128.f}, false));
    }
    // Fills a column after the previous value prev and the value cur, in
    // the form asked; answers its bytes.
    std::vector<u8> Column(u32 prev, u32 cur, bool is32)
    {
        const u32 stride = is32 ? 4 : 3;
        // The 0xEE filler is neither the curve's nor the background's byte, so any byte the fill
        // skips fails the checks.
        std::vector<u8> bytes(m_Graph->GetHeight() * stride, 0xEE);
        // The previous value is that of the last filled column.
        const f32 h1 = static_cast<f32>(m_Graph->GetHeight() - 1);
        // Adding 0.5 puts the value in the middle of its pixel: height 8, prev 5 gives 5.5 / 7,
        // which maps back to 5.5 and truncates to pixel 5.
        m_Graph->AddValues(std::vector<f32>{(static_cast<f32>(prev) + 0.5f) / h1});
        std::vector<u8> scratch(bytes.size());
        // This first fill goes to scratch only to move the curve's current pixel into its previous
        // one, as the last check of EachModeFillsItsPixelsInBothForms shows.
        m_Graph->FillColumn(stride, is32, scratch.data());
        m_Graph->AddValues(std::vector<f32>{(static_cast<f32>(cur) + 0.5f) / h1});
        m_Graph->FillColumn(stride, is32, bytes.data());
        return bytes;
    }

    CMwNodRef<CGraph> m_Graph{new CGraph};
};

TEST_F(SceneToyDisplayGraphTest, SetupPacksColoursAndMakesTheRingTexture)
{
    SetUpGraph(CGraph::Draw_Point, 8, 16);
    EXPECT_EQ(m_Graph->GetBackground(), 0x80102030u);
    ASSERT_EQ(m_Graph->GetCurveCount(), 1u);
    EXPECT_EQ(m_Graph->GetCurve(0).m_Colour, 0xFFFF8000u);
    // With height 8, both the previous and the current pixel start at 7, the top pixel.
    EXPECT_EQ(m_Graph->GetCurve(0).m_Previous, 7u);
    EXPECT_EQ(m_Graph->GetCurve(0).m_Current, 7u);
    EXPECT_FLOAT_EQ(m_Graph->GetColumnWidth(), 1.f / 16.f);

    const GmVec2* uv = m_Graph->GetTexCoords();
    ASSERT_NE(uv, nullptr);
    const GmVec2 expected[4] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 0.f}, {1.f, 1.f}};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(uv[i].x, expected[i].x) << i;
        EXPECT_EQ(uv[i].y, expected[i].y) << i;
    }
    // The texture coordinates are rewritten on every value, as the scrolling test shows, so the
    // geometry is not flagged static.
    EXPECT_FALSE(m_Graph->GetVisual()->HasFlag(CPlugVisual::Flag_IsGeometryStatic));

    CPlugBitmap* bitmap = m_Graph->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The bitmap is transposed: its width is the graph's height and its height is the graph's
    // width, so each graph column is one image row.
    EXPECT_EQ(bitmap->GetDynamicKind(), u32(CPlugBitmap::Kind_Video));
    EXPECT_EQ(bitmap->m_ImageWidth, 8u);
    EXPECT_EQ(bitmap->m_ImageHeight, 16u);
    const SPlugBitmapVideo* video = bitmap->GetVideoRecord();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->m_UserData, m_Graph.Get());
    // Before any value, m_Reserved0 is 0; after one it is 1 and the frame buffer holds a dirty
    // rect.
    EXPECT_EQ(video->m_Reserved1, 1u);
    EXPECT_EQ(video->m_Reserved0, 0u);
}

TEST_F(SceneToyDisplayGraphTest, ZeroSizesAreRefusedAndTheToyStaysEmpty)
{
    const CGraph::SGraphCurveSpec curve{};
    // A zero height or a zero width is refused, and no bitmap, tree or curve is left behind.
    EXPECT_FALSE(m_Graph->Setup({&curve, 1}, 0, 4, {}, false));
    EXPECT_FALSE(m_Graph->Setup({&curve, 1}, 4, 0, {}, false));
    EXPECT_EQ(m_Graph->GetBitmap(), nullptr);
    EXPECT_EQ(m_Graph->GetTree(), nullptr);
    m_Graph->AddValues(std::vector<f32>{0.5f}); // nothing to do
    EXPECT_EQ(m_Graph->GetCurveCount(), 0u);
}

TEST_F(SceneToyDisplayGraphTest, ValuesBecomePixels)
{
    // Height 11 maps a value v to pixel v * 10, truncated and clamped to 0..10: 0.55 gives 5.5 and
    // so pixel 5, 3.5 clamps to 10, and NaN goes to 0.
    SetUpGraph(CGraph::Draw_Point, 11);
    const struct
    {
        f32 m_Value;
        u32 m_Pixel;
    } cases[] = {{1.f, 10},
                 {3.5f, 10},
                 {-0.2f, 0},
                 {0.f, 0},
                 {0.55f, 5},
                 {std::numeric_limits<f32>::quiet_NaN(), 0},
                 {std::numeric_limits<f32>::infinity(), 10},
                 {-std::numeric_limits<f32>::infinity(), 0}};
    for (const auto& c : cases)
    {
        m_Graph->AddValues(std::vector<f32>{c.m_Value});
        EXPECT_EQ(m_Graph->GetCurve(0).m_Current, c.m_Pixel) << c.m_Value;
    }
}

TEST_F(SceneToyDisplayGraphTest, EachValueScrollsOneColumnAndListsItDirty)
{
    SetUpGraph(CGraph::Draw_Point, 8, 4);
    const SPlugBitmapVideo* video = m_Graph->GetBitmap()->GetVideoRecord();
    // Five steps over four columns make the write column wrap from 3 back to 0.
    for (u32 step = 0; step < 5; ++step)
    {
        const u32 column = m_Graph->GetCurrentColumn();
        EXPECT_EQ(column, step % 4);
        m_Graph->AddValues(std::vector<f32>{0.5f});
        const u32 next = (step + 1) % 4;
        EXPECT_EQ(m_Graph->GetCurrentColumn(), next);
        const GmVec2* uv = m_Graph->GetTexCoords();
        EXPECT_FLOAT_EQ(uv[0].y, next / 4.f);
        EXPECT_FLOAT_EQ(uv[2].y, next / 4.f);
        // The quad's bottom v is next / 4 + 1 - 2 / 4: with next 1 the quad spans v 0.25 to 0.75.
        EXPECT_FLOAT_EQ(uv[1].y, next / 4.f + 1.f - 2.f / 4.f);
        EXPECT_FLOAT_EQ(uv[3].y, next / 4.f + 1.f - 2.f / 4.f);
        ASSERT_EQ(video->m_Reserved0, 1u);
        SPlugBitmapRect rect;
        // The dirty rect is read from the first bytes of the frame buffer.
        std::memcpy(&rect, video->m_FrameBuffer.get(), sizeof(rect));
        EXPECT_EQ(rect.m_X0, 0u);
        EXPECT_EQ(rect.m_Y0, column);
        // The rect covers the whole image row just written: x 0 to 8, the graph's height, and y
        // column to column + 1.
        EXPECT_EQ(rect.m_X1, 8u);
        EXPECT_EQ(rect.m_Y1, column + 1);
    }
}

TEST_F(SceneToyDisplayGraphTest, AGraphOneColumnWideKeepsWritingColumnZero)
{
    // With width 1, every value rewrites column 0, and the bottom v is 0 + 1 - 2 / 1 = -1.
    SetUpGraph(CGraph::Draw_Point, 4, 1);
    const SPlugBitmapVideo* video = m_Graph->GetBitmap()->GetVideoRecord();
    for (u32 step = 0; step < 3; ++step)
    {
        m_Graph->AddValues(std::vector<f32>{0.5f});
        EXPECT_EQ(m_Graph->GetCurrentColumn(), 0u);
        SPlugBitmapRect rect;
        std::memcpy(&rect, video->m_FrameBuffer.get(), sizeof(rect));
        EXPECT_EQ(rect.m_Y0, 0u);
        EXPECT_EQ(rect.m_Y1, 1u);
        EXPECT_FLOAT_EQ(m_Graph->GetTexCoords()[0].y, 0.f);
        EXPECT_FLOAT_EQ(m_Graph->GetTexCoords()[1].y, -1.f);
    }
}

// Which pixels of a column of 8 carry the curve ('C') or the background ('.').
struct SModeCase
{
    u32 m_Mode;
    u32 m_Previous;
    u32 m_Current;
    const char* m_Pixels; // pixel 0 first
};
// Point marks only the current pixel. Segment runs from current toward previous, stopping one
// short of it: 1 to 5 fills 2..5, 6 to 2 fills 2..5, and 3 to 3 fills only 3. BarUp fills from
// current to the top (5 gives 5..7), BarDown from 0 to current.
constexpr SModeCase s_ModeCases[] = {
    {CGraph::Draw_Point, 1, 5, ".....C.."},   {CGraph::Draw_Segment, 1, 5, "..CCCC.."},
    {CGraph::Draw_Segment, 6, 2, "..CCCC.."}, {CGraph::Draw_Segment, 3, 3, "...C...."},
    {CGraph::Draw_Segment, 4, 5, ".....C.."}, {CGraph::Draw_BarUp, 0, 5, ".....CCC"},
    {CGraph::Draw_BarUp, 0, 7, ".......C"},   {CGraph::Draw_BarDown, 7, 2, "CCC....."},
    {CGraph::Draw_BarDown, 7, 0, "C......."},
};

TEST_F(SceneToyDisplayGraphTest, EachModeFillsItsPixelsInBothForms)
{
    for (const SModeCase& c : s_ModeCases)
        for (const bool is32 : {true, false})
        {
            // A new graph for each case and form, so no previous pixel carries over from the case
            // before.
            m_Graph = new CGraph;
            SetUpGraph(c.m_Mode, 8);
            const std::vector<u8> bytes = Column(c.m_Previous, c.m_Current, is32);
            const u32 stride = is32 ? 4 : 3;
            for (u32 y = 0; y < 8; ++y)
            {
                const u8* px = &bytes[y * stride];
                SCOPED_TRACE(testing::Message() << "mode " << c.m_Mode << " " << c.m_Previous << "->"
                                                << c.m_Current << " pixel " << y << (is32 ? " 32" : " 24"));
                if (c.m_Pixels[y] == 'C')
                {
                    // Pixels are stored blue, green, red.
                    EXPECT_EQ(px[0], 0x00); // blue
                    EXPECT_EQ(px[1], 0x80); // green
                    EXPECT_EQ(px[2], 0xFF); // red
                }
                else
                {
                    EXPECT_EQ(px[0], 0x30);
                    EXPECT_EQ(px[1], 0x20);
                    EXPECT_EQ(px[2], 0x10);
                }
                // The background's alpha byte in the 32-bit form, kept under a curve.
                if (is32)
                {
                    // The fourth byte stays the background's 0x80 even where the curve, whose
                    // alpha is 0xFF, is drawn.
                    EXPECT_EQ(px[3], 0x80);
                }
            }
            EXPECT_EQ(m_Graph->GetCurve(0).m_Previous, c.m_Current);
        }
}

TEST_F(SceneToyDisplayGraphTest, TheBitmapCallsBackIntoItsToyUntilTheToyGoes)
{
    SetUpGraph(CGraph::Draw_Point, 4);
    // Holding its own reference keeps the bitmap alive after the toy is dropped below.
    const CMwNodRef<CPlugBitmap> bitmap(m_Graph->GetBitmap());
    const SPlugBitmapVideo* video = bitmap->GetVideoRecord();
    ASSERT_NE(video->m_FrameFunc, nullptr);
    m_Graph->AddValues(std::vector<f32>{1.f});
    u8 column[16] = {};
    // Stride 4 in the 32-bit form over 16 bytes is four pixels; value 1 at height 4 puts the curve
    // on pixel 3, at bytes 12 to 14.
    video->m_FrameFunc(nullptr, bitmap.Get(), 4, true, column, 16);
    EXPECT_EQ(column[0], 0x30);
    EXPECT_EQ(column[12], 0x00);
    EXPECT_EQ(column[13], 0x80);
    EXPECT_EQ(column[14], 0xFF);
    // A stride too small for the form writes nothing.
    u8 untouched[16] = {};
    video->m_FrameFunc(nullptr, bitmap.Get(), 3, true, untouched, 16);
    EXPECT_EQ(untouched[0], 0);

    // Dropping the toy clears the bitmap's user data and frame function, so the bitmap no longer
    // calls into a freed toy.
    m_Graph = nullptr;
    EXPECT_EQ(video->m_UserData, nullptr);
    EXPECT_EQ(video->m_FrameFunc, nullptr);
}

class SceneToyDisplayHistogramTest : public CSceneFixture
{
protected:
    CMwNodRef<CHistogram> m_Histogram{new CHistogram};
    // Opaque grey for the common-colour quads, shared by every bar.
    static constexpr f32 Common[4] = {0.2f, 0.2f, 0.2f, 1.f};
};

TEST_F(SceneToyDisplayHistogramTest, BarsFillRowsFromTheTopRightToLeft)
{
    const f32 values[5] = {0.f, 0.f, 0.f, 0.f, 0.f};
    const CHistogram::Colour colours[5] = {};
    // Two bars per row make 3 rows for 5 bars over the span -1..1, with each quad half its cell.
    ASSERT_TRUE(m_Histogram->Setup(values, colours, Common, 2, 0.5f));
    ASSERT_EQ(m_Histogram->GetBarCount(), 5u);
    EXPECT_TRUE(m_Histogram->GetBarsVisual()->HasFlag(CPlugVisual::Flag_UseColorVertex));
    // 3 rows of height 2/3, cells 1 wide, quads half their cell.
    const f32 rowHeight = 2.f / 3.f;
    for (u32 i = 0; i < 5; ++i)
    {
        GmVec2 lb, rt;
        ASSERT_TRUE(m_Histogram->GetBarRect(i, lb, rt));
        // Bar 0 sits right at x 0.5 and bar 1 left at -0.5. Bar 4 is in row 2 with cy = 1 - 1/3 -
        // 4/3 = -2/3.
        const f32 cx = 0.5f - static_cast<f32>(i % 2);
        const f32 cy = 1.f - rowHeight / 2.f - static_cast<f32>(i / 2) * rowHeight;
        EXPECT_NEAR(lb.x, cx - 0.25f, 1e-6f) << i;
        EXPECT_NEAR(rt.x, cx + 0.25f, 1e-6f) << i;
        EXPECT_NEAR(lb.y, cy - rowHeight / 4.f, 1e-6f) << i;
        EXPECT_NEAR(rt.y, cy + rowHeight / 4.f, 1e-6f) << i;
    }
    GmVec2 lb, rt;
    // An index past the last bar is refused.
    EXPECT_FALSE(m_Histogram->GetBarRect(5, lb, rt));
}

TEST_F(SceneToyDisplayHistogramTest, TheValueMovesTheSharedEdgeUnclamped)
{
    const f32 values[1] = {0.f};
    const CHistogram::Colour colours[1] = {{1.f, 0.f, 0.f, 1.f}};
    // One bar a row with a quad that fills its cell spans x -1..1. Vertices 0..3 are the common
    // quad, and vertices 4..7 the bar's own colour, ending at the right edge.
    ASSERT_TRUE(m_Histogram->Setup(values, colours, Common, 1, 1.f));
    const CPlugVisualQuads2D* bars = m_Histogram->GetBarsVisual();
    const auto x = [&](u32 v) { return bars->GetVertex2D(v).m_Position.x; };
    // 0: the own-colour quad has no width, the common quad the whole cell.
    EXPECT_FLOAT_EQ(x(0), 1.f);
    EXPECT_FLOAT_EQ(x(2), 1.f);
    EXPECT_FLOAT_EQ(x(5), 1.f);
    EXPECT_FLOAT_EQ(x(7), 1.f);
    EXPECT_FLOAT_EQ(x(1), -1.f);
    for (const f32 v : {1.f, 0.25f, 1.5f})
    {
        m_Histogram->SetValues(std::vector<f32>{v});
        // The shared edge moves left by twice the value: 0.25 gives 0.5, 1 gives -1, and 1.5 gives
        // -2, past the cell's left edge, with no clamp.
        const f32 edge = 1.f - 2.f * v;
        for (const u32 vertex : {0u, 2u, 5u, 7u})
            EXPECT_FLOAT_EQ(x(vertex), edge) << v << " vertex " << vertex;
        // The outer edges stay.
        EXPECT_FLOAT_EQ(x(1), -1.f);
        EXPECT_FLOAT_EQ(x(6), 1.f);
    }
    EXPECT_EQ(bars->GetVertex2D(4).m_Color[0], 1.f);
    EXPECT_FLOAT_EQ(bars->GetVertex2D(0).m_Color[0], 0.2f);
}

TEST_F(SceneToyDisplayHistogramTest, NoBarARowIsRefused)
{
    const f32 values[2] = {0.5f, 0.5f};
    const CHistogram::Colour colours[2] = {};
    // Zero bars per row is refused, and nothing is built.
    EXPECT_FALSE(m_Histogram->Setup(values, colours, Common, 0, 1.f));
    EXPECT_EQ(m_Histogram->GetBarsVisual(), nullptr);
    EXPECT_EQ(m_Histogram->GetTree(), nullptr);
    EXPECT_EQ(m_Histogram->GetBarCount(), 0u);
}
} // namespace
