/*
 * Fills a grid's vertex heights between m_MinHeight and m_MaxHeight, either from a height function
 * sampled at normalised (u, v) or from one byte per texel of a bitmap's image. Generate lays out
 * the grid with Build, stores the height range and box, then calls FillHeights. Both fill methods
 * mark the geometry changed first and then stop when the counts do not fit the vertices.
 * FillHeights derives normals from finite differences of the function, while the image path leaves
 * normals to ComputeNormals once every height is set. The class chunk carries only the two
 * heights.
 */
#include "plug/visual/PlugVisualHeightField.h"

#include "foundation/base/ClassicArchive.h"
#include "foundation/base/Log.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileImg.h"

#include <algorithm>
#include <bit>
#include <cmath>

MW_REGISTER_CLASS(CPlugVisualHeightField, CPlugVisualGrid)

namespace
{
constexpr f32 HeightFieldPi = 3.1415927f;
constexpr f32 HeightFieldTwoPi = 6.2831855f;
// Step for the central differences: a difference over 2 * Delta = 0.0002, times 10000, is twice
// the function's slope.
constexpr f32 Delta = 0.0001f;
constexpr f32 SampleScale = 0.99999f;

void LogRefusal(const char* why)
{
    LogLine.Clear();
    LogLine << "Warning : height field not filled from image: " << why << "\r\n";
    LogFlush();
}
} // namespace

CPlugVisualHeightField::CPlugVisualHeightField() : m_MinHeight(-1.0f), m_MaxHeight(1.0f)
{
    SetConstructionFlags();
}

CPlugVisualHeightField::CPlugVisualHeightField(const CPlugVisualHeightField& src)
    : CPlugVisualGrid(src), m_MinHeight(-1.0f), m_MaxHeight(1.0f)
{
    SetConstructionFlags();
}

CPlugVisualHeightField::~CPlugVisualHeightField() = default;

// Each static flag that is not yet set is raised together with its changed flag; a static flag
// already set leaves its changed flag alone.
void CPlugVisualHeightField::SetConstructionFlags()
{
    if (!HasFlag(Flag_IsGeometryStatic))
        m_Flags |= Flag_IsGeometryStatic | Flag_GeometryChanged;
    if (!HasFlag(Flag_IsIndexationStatic))
        m_Flags |= Flag_IsIndexationStatic | Flag_IndexationChanged;
}

u32 CPlugVisualHeightField::ArchiveChunk(CClassicArchive& ar, u32 chunkId)
{
    if (chunkId != ClassId)
        return CPlugVisualGrid::ArchiveChunk(ar, chunkId);
    ar.ArchiveReal(&m_MinHeight);
    ar.ArchiveReal(&m_MaxHeight);
    return 0;
}

CPlugVisual* CPlugVisualHeightField::CreateCopy() const
{
    return new CPlugVisualHeightField(*this);
}

// ---------------------------------------------------------------- heights

void CPlugVisualHeightField::Generate(u32 nx, u32 nz, f32 rx, f32 rz, f32 minHeight, f32 maxHeight,
                                      HeightFunction f, u32 parameter)
{
    // Build comes first because it lays out the vertices the fill then writes.
    Build(nx, nz, rx, rz);
    m_MinHeight = minHeight;
    m_MaxHeight = maxHeight;
    // Box centred on the origin in x and z: rx 10, heights -1 to 3 give centre y 1 and half size
    // (5, 2, rz / 2).
    m_BBox.m_Center.Set(0, (minHeight + maxHeight) / 2, 0);
    m_BBox.m_HalfSize.Set(rx / 2, (maxHeight - minHeight) / 2, rz / 2);
    FillHeights(f, parameter);
}

void CPlugVisualHeightField::FillHeights(HeightFunction f, u32 parameter)
{
    m_Flags |= Flag_GeometryChanged;
    if (!HasValidCounts())
        return;
    const f32 range = m_MaxHeight - m_MinHeight;
    for (u32 i = 0; i < m_NbPointZ; ++i)
        for (u32 j = 0; j < m_NbPointX; ++j)
        {
            // Counts of at least 2 keep the divisor non-zero; with 5 columns, j = 2 gives u = 0.5.
            const f32 u = static_cast<f32>(j) / static_cast<f32>(m_NbPointX - 1);
            const f32 v = static_cast<f32>(i) / static_cast<f32>(m_NbPointZ - 1);
            const f32 h = f(u, v, parameter);
            const f32 gu = (f(u + Delta, v, parameter) - f(u - Delta, v, parameter)) * 10000;
            const f32 gv = (f(u, v + Delta, parameter) - f(u, v - Delta, parameter)) * 10000;
            // With gu and gv twice the slopes, n is 4 / range times (-f_u * range / rx, 1, -f_v *
            // range / rz), the normal of y = f * range over a grid rx by rz.
            GmVec3 n{-2 * gu / m_RangeX, 4 / range, -2 * gv / m_RangeZ};
            if (n.GetSquaredLength() > 1e-10f)
                n.Normalize();
            CPlugVertex& vertex = m_Vertices[j + i * m_NbPointX];
            // A sample of 0 lands on the minimum height and 1 on the maximum.
            vertex.m_Position.y = h * range + m_MinHeight;
            vertex.m_Normal = n;
            std::fill_n(vertex.m_Color, 4, 1.0f);
        }
}

void CPlugVisualHeightField::FillHeightsFromImage(const CPlugBitmap& bitmap)
{
    const CPlugFileImg* image = bitmap.GetImage();
    if (!image)
        return LogRefusal("no image");
    const u32 w = image->GetWidth(), hh = image->GetHeight(), comp = image->GetNbComp();
    if (!image->GetData() || image->GetStoreMode() != CPlugFileImg::BGRA || comp == 0 || w == 0 || hh == 0)
        return LogRefusal("no BGRA texels");
    m_Flags |= Flag_GeometryChanged;
    if (!HasValidCounts())
        return;
    const f32 range = m_MaxHeight - m_MinHeight;
    const u32 sampleByte = comp == 4 ? 3 : 0;
    const u8* data = image->GetData();
    for (u32 i = 0; i < m_NbPointZ; ++i)
        for (u32 j = 0; j < m_NbPointX; ++j)
        {
            const f32 u = static_cast<f32>(j) / static_cast<f32>(m_NbPointX - 1);
            const f32 v = static_cast<f32>(i) / static_cast<f32>(m_NbPointZ - 1);
            // The image is read transposed and flipped: v picks the column from the right (v 0
            // gives w - 1) and u picks the row.
            const u32 x =
                std::min(static_cast<u32>(std::fabs(static_cast<f32>(w) * SampleScale * (1 - v))), w - 1);
            const u32 y =
                std::min(static_cast<u32>(std::fabs(static_cast<f32>(hh) * SampleScale * u)), hh - 1);
            // The offset is computed in 64 bits, so a large image does not overflow y * w.
            const f32 s = static_cast<f32>(data[(static_cast<u64>(y) * w + x) * comp + sampleByte]) / 255.0f;
            CPlugVertex& vertex = m_Vertices[j + i * m_NbPointX];
            vertex.m_Position.y = s * range + m_MinHeight;
            std::fill_n(vertex.m_Color, 4, 1.0f);
        }
    ComputeNormals();
}

// ---------------------------------------------------------------- height functions

f32 CPlugVisualHeightField::HeightRipple(f32 u, f32 v, u32)
{
    // Rings whose frequency grows away from u = 0.5 and towards v = 0; the result stays in [0, 1],
    // e.g. 1 along u = 0.5.
    return (std::cos(std::fabs(1 - v) * std::fabs(u - 0.5f) * HeightFieldTwoPi * 4) + 1) / 2;
}

f32 CPlugVisualHeightField::HeightWave(f32 u, f32 v, u32)
{
    // A cosine bump along v in [0, 1] times a ramp in u from -1 to 1, so results reach -1: v 0.5
    // gives 1 at u 1 and -1 at u 0.
    return (std::cos((v - 0.5f) * HeightFieldPi * 2) + 1) / 2 * (u - 0.5f) * 2;
}

f32 CPlugVisualHeightField::HeightSpiral(f32 u, f32 v, u32 parameter)
{
    const f32 c = std::bit_cast<f32>(parameter);
    const f32 b = (u - 0.5f) * 30;
    const f32 a = (v - 0.5f) * 30;
    // k falls from 5 at atan2 angle 0 to 0.2 at ±pi, stretching the rings along b differently on
    // each side.
    const f32 k = 0.2f + 4.8f * (HeightFieldPi - std::fabs(std::atan2(b, a))) / HeightFieldPi;
    // The phase c shifts the rings and the amplitude drops as 1 / (distance + 1), so results stay
    // in [-1, 1].
    return std::cos(std::sqrt(k * b * b + a * a) - c) / (std::sqrt(a * a + b * b) + 1);
}
