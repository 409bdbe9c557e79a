/*
 * Builds and feeds a scrolling strip chart. Setup packs the curve specs and the background, makes
 * the display quad and a dynamic texture whose video record points back at the toy, and binds that
 * texture as the tree's diffuse map. AddValues turns the values into pixel heights, slides the
 * quad's v coordinates on by one column and lists the current column's row as dirty. The
 * renderer's FillColumnCallback then hands that locked row to FillColumn, which paints it and
 * makes each curve's current height its previous one.
 */
#include "scene/toys/SceneToyDisplayGraph.h"

#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"

#include <cmath>
#include <cstring>

MW_REGISTER_CLASS(CSceneToyDisplayGraph, CSceneToy)

namespace
{
// Writes the colour's blue, green and red bytes at the pixel.
void PutPixel(u8* pixel, u32 colour)
{
    // Only the three low bytes are written, so in 32-bit mode the fourth byte of the pixel keeps
    // the background's alpha.
    pixel[0] = static_cast<u8>(colour);
    pixel[1] = static_cast<u8>(colour >> 8);
    pixel[2] = static_cast<u8>(colour >> 16);
}
} // namespace

CSceneToyDisplayGraph::CSceneToyDisplayGraph() = default;

CSceneToyDisplayGraph::~CSceneToyDisplayGraph()
{
    // The bitmap may outlive the toy: it must not call back into it.
    if (SPlugBitmapVideo* video = m_Bitmap ? m_Bitmap->GetVideoRecord() : nullptr)
        if (video->m_UserData == this)
        {
            // With the user data cleared, FillColumnCallback returns at once if the bitmap still
            // asks for a frame.
            video->m_UserData = nullptr;
            video->m_FrameFunc = nullptr;
            video->m_Reserved0 = 0;
        }
}

u32 CSceneToyDisplayGraph::ToByte(f32 value)
{
    // Truncated; what lies outside 0 .. 255 (or is no number) is clamped
    // first, so the conversion always has a result.
    if (!(value > 0.f))
        return 0;
    if (value >= 255.f)
        return 255;
    return static_cast<u32>(value);
}

u32 CSceneToyDisplayGraph::PackBackground(const SGraphBackground& background)
{
    return (ToByte(background.m_A) << 24) | (ToByte(background.m_R) << 16) | (ToByte(background.m_G) << 8) |
           ToByte(background.m_B);
}

u32 CSceneToyDisplayGraph::PackCurveColour(const SGraphCurveSpec& spec)
{
    // Example: a red of 0.5 gives 127.5, truncated to 127 (0x7F), so the colour 0.5, 0, 1 packs as
    // 0xFF7F00FF.
    return 0xFF000000u | (ToByte(spec.m_R * 255.f) << 16) | (ToByte(spec.m_G * 255.f) << 8) |
           ToByte(spec.m_B * 255.f);
}

bool CSceneToyDisplayGraph::Setup(std::span<const SGraphCurveSpec> curves, u32 height, u32 width,
                                  const SGraphBackground& background, bool noFiltering)
{
    // Both sizes divide the layout: a graph without one stays empty.
    if (height == 0 || width == 0)
        return false;

    m_Curves.SetCount(static_cast<u32>(curves.size()));
    for (u32 i = 0; i < m_Curves.GetCount(); ++i)
    {
        SCurve& curve = m_Curves[i];
        curve.m_Mode = curves[i].m_Mode;
        curve.m_Colour = PackCurveColour(curves[i]);
        // Both heights start at the top pixel, so the first Segment fill runs from the first value
        // towards height - 1, leaving that pixel out.
        curve.m_Previous = curve.m_Current = height - 1;
    }
    m_CurrentColumn = 0;
    m_Height = height;
    m_Width = width;
    m_ColumnWidth = 1.f / static_cast<f32>(width);
    m_Background = PackBackground(background);

    // The display quad over the whole 2D view.
    const CMwNodRef<CPlugVisualQuads2D> visual(new CPlugVisualQuads2D);
    visual->SetQuadCount(1);
    constexpr f32 White[4] = {1.f, 1.f, 1.f, 1.f};
    visual->SetQuadCentered(0.f, 0.f, 2.f, 2.f, White, 0);
    visual->AddTexCoords(1.f, 1.f, 0.f, 0.f);
    GmVec2* uv = visual->GetTexCoordSet(0);
    // The u axis runs across the `height` texels of a row and v across the rows; AddValues only
    // ever rewrites the v components.
    uv[0] = {0.f, 0.f};
    uv[1] = {0.f, 1.f};
    uv[2] = {1.f, 0.f};
    uv[3] = {1.f, 1.f};
    // AddValues rewrites the texture coordinates on every call, so the geometry cannot stay
    // flagged as static.
    if (visual->HasFlag(CPlugVisual::Flag_IsGeometryStatic))
        visual->SetIsGeometryStatic(false);
    visual->UpdateBBox();
    AddVisual(visual.Get());
    m_Visual = visual.Get();

    // The ring texture: a row of `height` texels per chart column.
    const bool opaque = std::fabs(background.m_A - 1.f) < 0.00001f;
    const CMwNodRef<CPlugBitmap> bitmap(new CPlugBitmap);
    constexpr f32 Black[4] = {0.f, 0.f, 0.f, 1.f};
    // An alpha within 0.00001 of 1 picks three bytes a texel; any other alpha picks four.
    bitmap->InitPlainImage(Black, height, width, opaque ? 3 : 4, CPlugBitmap::Color);
    bitmap->SetDynamicKind(CPlugBitmap::Kind_Video);
    if (SPlugBitmapVideo* video = bitmap->GetVideoRecord())
    {
        video->m_UserData = this;
        video->m_FrameFunc = &CSceneToyDisplayGraph::FillColumnCallback;
        video->m_FrameBuffer = std::make_unique<u8[]>(sizeof(SPlugBitmapRect));
        video->m_Reserved0 = 0;
        video->m_Reserved1 = 1;
    }
    // On a second Setup, the previous bitmap's record is detached before the new bitmap replaces
    // it, so the old texture no longer fills through this toy.
    if (SPlugBitmapVideo* old = m_Bitmap ? m_Bitmap->GetVideoRecord() : nullptr)
        if (old->m_UserData == this)
        {
            old->m_UserData = nullptr;
            old->m_FrameFunc = nullptr;
        }
    m_Bitmap = bitmap.Get();

    if (CPlugTree* root = GetTree())
    {
        const CMwNodRef<CPlugShaderMaterial> material(new CPlugShaderMaterial);
        CPlugBitmapAddress* map =
            material->SetMapBitmap(CPlugShaderMaterial::Map_Diffuse, bitmap.Get(), 0, true);
        if (map && noFiltering)
            map->SetWantedFiltering(CPlugBitmap::Filtering_Point);
        root->SetShader(material.Get());
        root->UpdateBBox(true);
    }
    return true;
}

void CSceneToyDisplayGraph::AddValues(std::span<const f32> values)
{
    GmVec2* uv = GetTexCoords();
    // Before Setup, m_Width is 0 and the quad has no texture coordinates, so nothing happens.
    if (m_Width == 0 || !uv)
        return;
    const u32 count = std::min(m_Curves.GetCount(), static_cast<u32>(values.size()));
    for (u32 i = 0; i < count; ++i)
    {
        const f32 value = values[i];
        u32 pixel = 0;
        // Example: with height 100, a value of 0.5 gives 0.5 x 99 = 49.5, truncated to pixel 49; a
        // value of 1 gives 99, and so does anything above 1.
        if (value > 1.f)
            pixel = m_Height - 1;
        else if (value > 0.f) // below 0 and no number: 0
            pixel = static_cast<u32>(value * static_cast<f32>(m_Height - 1));
        m_Curves[i].m_Current = std::min(pixel, m_Height - 1);
    }

    // Example: with width 4, current column 3 wraps to next 0; from column 1, next is 2, v is 0.5
    // and the far edge's v is 0.5 + 1 - 0.5 = 1.
    const u32 next = (m_CurrentColumn + 1) % m_Width;
    const f32 w = static_cast<f32>(m_Width);
    const f32 v = static_cast<f32>(next) / w;
    uv[0].y = v;
    uv[2].y = v;
    uv[1].y = v + 1.f - 2.f / w;
    uv[3].y = v + 1.f - 2.f / w;
    m_Visual->AddFlags(CPlugVisual::Flag_GeometryChanged);

    if (SPlugBitmapVideo* video = m_Bitmap ? m_Bitmap->GetVideoRecord() : nullptr)
        if (video->m_FrameBuffer && video->m_Reserved1 >= 1)
        {
            // The rectangle names the row of the column being filled now, not `next`;
            // m_CurrentColumn only moves on below, after the record is written.
            const SPlugBitmapRect rect{0, m_CurrentColumn, m_Height, m_CurrentColumn + 1};
            std::memcpy(video->m_FrameBuffer.get(), &rect, sizeof(rect));
            video->m_Reserved0 = 1;
        }
    m_CurrentColumn = next;
}

GmVec2* CSceneToyDisplayGraph::GetTexCoords() const
{
    return m_Visual && m_Visual->GetTexCoordSetCount() != 0 && m_Visual->GetVertexCount() >= 4
               ? m_Visual->GetTexCoordSet(0)
               : nullptr;
}

void CSceneToyDisplayGraph::FillColumn(u32 pixelStride, bool is32Bit, u8* destination)
{
    // A stride below the pixel size would make pixels overlap, so the column is left untouched.
    if (!destination || pixelStride < (is32Bit ? 4u : 3u))
        return;
    for (u32 y = 0; y < m_Height; ++y)
    {
        u8* pixel = destination + static_cast<size_t>(y) * pixelStride;
        if (is32Bit)
            std::memcpy(pixel, &m_Background, sizeof(u32));
        else
            PutPixel(pixel, m_Background);
    }
    // The clamps below subtract 1 from m_Height, so an empty column stops here.
    if (m_Height == 0)
        return;
    const auto put = [&](u32 y, u32 colour)
    { PutPixel(destination + static_cast<size_t>(y) * pixelStride, colour); };
    for (SCurve& curve : m_Curves)
    {
        const u32 c = std::min(curve.m_Current, m_Height - 1);
        const u32 p = std::min(curve.m_Previous, m_Height - 1);
        put(c, curve.m_Colour);
        switch (curve.m_Mode)
        {
        case Draw_Segment:
            // Example: previous 2 and current 5 draws 4 and 3 besides 5; previous 5 and current 2
            // draws 3 and 4; pixel p itself is left as the last column drew it.
            if (p < c)
                for (u32 y = c; y > p + 1; --y)
                    put(y - 1, curve.m_Colour);
            else
                for (u32 y = c + 1; y < p; ++y)
                    put(y, curve.m_Colour);
            break;
        case Draw_BarUp:
            for (u32 y = c + 1; y < m_Height; ++y)
                put(y, curve.m_Colour);
            break;
        case Draw_BarDown:
            for (u32 y = 0; y < c; ++y)
                put(y, curve.m_Colour);
            break;
        default:
            break;
        }
        curve.m_Previous = curve.m_Current;
    }
}

void CSceneToyDisplayGraph::FillColumnCallback(CPlugFileAvi* /*video*/, CPlugBitmap* bitmap, u32 texelStride,
                                               bool hasAlpha, u8* destination, u32 /*pitch*/)
{
    // texelStride and hasAlpha become FillColumn's stride and 32-bit flag; the pitch and the video
    // file are not used.
    const SPlugBitmapVideo* record = bitmap ? bitmap->GetVideoRecord() : nullptr;
    if (!record || !record->m_UserData)
        return;
    static_cast<CSceneToyDisplayGraph*>(record->m_UserData)->FillColumn(texelStride, hasAlpha, destination);
}
