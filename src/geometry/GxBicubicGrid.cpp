/*
 * Holds up to MaxGrids height grids, each a heap array sized by SetGridSize. ComputeTangents
 * derives each sample's two slopes from neighbouring heights, and GenerateVertices lifts one grid
 * along the normal over the two halves of the patch. The slopes are stored rather than computed on
 * demand. ComputeTangents must therefore run after heights change and before GenerateVertices,
 * which builds each normal from those slopes. SetDefault, and Archive when reading, both rebuild a
 * single 3 × 3 grid.
 */
#include "geometry/GxBicubicGrid.h"

#include "foundation/base/ClassicArchive.h"
#include "geometry/GmMath.h"

CGxBicubicGrid::CGxBicubicGrid()
    : m_Corners{}, m_Normal{0.0f, 0.0f, 1.0f}, m_Edges{}, m_SelectedGrid(0), m_HeightScale(1.0f),
      m_GridCount(0), m_Widths{}, m_Heights{}, m_Samples{}
{
}

CGxBicubicGrid::~CGxBicubicGrid()
{
    for (u32 g = 0; g < MaxGrids; ++g)
        FreeGrid(g);
}

void CGxBicubicGrid::FreeGrid(u32 index)
{
    delete[] m_Samples[index];
    m_Samples[index] = nullptr;
    m_Widths[index] = 0;
    m_Heights[index] = 0;
}

bool CGxBicubicGrid::SetGridSize(u32 index, u32 width, u32 height)
{
    if (index >= MaxGrids)
        return false;
    FreeGrid(index);
    // The trailing () zero-fills every sample. The product is taken in 64 bits so width × height
    // cannot wrap before allocation. A zero side still gives a non-null empty array.
    m_Samples[index] = new SGxBicubicSample[static_cast<u64>(width) * height]();
    m_Widths[index] = width;
    m_Heights[index] = height;
    // The count only grows. Sizing a lower index later leaves it unchanged, so grids below the
    // count may still be null, and ComputeTangents skips those.
    if (m_GridCount <= index)
        m_GridCount = index + 1;
    return true;
}

void CGxBicubicGrid::ComputeTangents()
{
    // The MaxGrids bound also guards a count raised directly through the public field.
    for (u32 g = 0; g < m_GridCount && g < MaxGrids; ++g)
    {
        SGxBicubicSample* s = m_Samples[g];
        const u32 w = m_Widths[g];
        const u32 h = m_Heights[g];
        if (!s)
            continue;
        // H reads heights by (column, row) in the same j × w + i order as GetSample.
        auto H = [&](u32 i, u32 j) { return s[j * w + i].m_Height; };
        for (u32 j = 0; j < h; ++j)
        {
            for (u32 i = 0; i < w; ++i)
            {
                SGxBicubicSample& sample = s[j * w + i];
                const bool borderRow = j == 0 || j == h - 1;
                const bool borderColumn = i == 0 || i == w - 1;
                // Along u: one-sided at the first and last columns, half
                // central on the first and last rows, full central inside.
                if (w < 2)
                    sample.m_SlopeU = 0.0f;
                else if (i == 0)
                    sample.m_SlopeU = H(1, j) - H(0, j);
                else if (i == w - 1)
                    sample.m_SlopeU = H(w - 1, j) - H(w - 2, j);
                else if (borderRow)
                    sample.m_SlopeU = (H(i + 1, j) - H(i - 1, j)) * 0.5f;
                else
                {
                    // Inside the grid the difference spans two samples but is not halved, unlike
                    // on the border rows. In a valley, heights 0.5, 0.1, 0.3 would give 0.3 - 0.5
                    // = -0.2, which the rule below replaces with 0.5 - 0.1 = 0.4. Only u has this
                    // valley rule.
                    sample.m_SlopeU = H(i + 1, j) - H(i - 1, j);
                    // A sample in a valley along u takes its left rise.
                    if (H(i, j) < H(i - 1, j) && H(i, j) < H(i + 1, j))
                        sample.m_SlopeU = H(i - 1, j) - H(i, j);
                }
                // Along v, likewise with rows and columns exchanged.
                if (h < 2)
                    sample.m_SlopeV = 0.0f;
                else if (j == 0)
                    sample.m_SlopeV = H(i, 1) - H(i, 0);
                else if (j == h - 1)
                    sample.m_SlopeV = H(i, h - 1) - H(i, h - 2);
                else if (borderColumn)
                    sample.m_SlopeV = (H(i, j + 1) - H(i, j - 1)) * 0.5f;
                else
                    sample.m_SlopeV = H(i, j + 1) - H(i, j - 1);
            }
        }
    }
}

u32 CGxBicubicGrid::GenerateVertices(SGxBicubicVertex* out, u32 grid) const
{
    // A grid of width 0 passes this test but writes nothing, since w × h is then 0. out must have
    // room for w × h vertices.
    if (grid >= MaxGrids || !m_Samples[grid] || m_Heights[grid] == 0)
        return 0;
    const u32 w = m_Widths[grid];
    const u32 h = m_Heights[grid];
    const SGxBicubicSample* samples = m_Samples[grid];
    const f32 s = m_HeightScale;
    const GmVec3& n = m_Normal;
    // A grid one sample wide or high has no step along that side.
    const f32 du = w > 1 ? 1.0f / static_cast<f32>(w - 1) : 0.0f;
    const f32 dv = h > 1 ? 1.0f / static_cast<f32>(h - 1) : 0.0f;
    // u and v are accumulated by du and dv rather than computed from the index, so the last column
    // and row reach 1 only up to float rounding.
    f32 v = 0.0f;
    for (u32 j = 0; j < h; ++j, v += dv)
    {
        f32 u = 0.0f;
        for (u32 i = 0; i < w; ++i, u += du)
        {
            const SGxBicubicSample& sample = samples[j * w + i];
            const GmVec3 lift = n * (s * sample.m_Height);
            GmVec3 position, tu, tv;
            // The diagonal u + v = 1 goes to the V3 half. In a 3 × 3 grid the centre (0.5, 0.5)
            // sums to 1, so it is placed from V3 with 1 - u = 1 - v = 0.5.
            if (u + v < 1.0f)
            {
                position = m_Corners[0] + m_Edges[0] * u + m_Edges[1] * v + lift;
                tu = m_Edges[0] * du + n * (s * sample.m_SlopeU);
                tv = m_Edges[1] * dv + n * (s * sample.m_SlopeV);
            }
            else
            {
                position = m_Corners[3] + m_Edges[2] * (1.0f - u) + m_Edges[3] * (1.0f - v) + lift;
                // On the V3 half the edges run backwards as u and v grow. E2 and E3 are negated so
                // the tangents still point toward increasing u and v, keeping the cross product's
                // orientation the same as on the V0 half.
                tu = -m_Edges[2] * du + n * (s * sample.m_SlopeU);
                tv = -m_Edges[3] * dv + n * (s * sample.m_SlopeV);
            }
            SGxBicubicVertex& vertex = *out++;
            vertex.m_Position = position;
            // The slope terms carry the same height scale as the lift, so the normals follow the
            // relief as displayed.
            vertex.m_Normal = tu.Cross(tv);
            vertex.m_Normal.Normalize();
            for (u32 k = 0; k < 4; ++k)
                vertex.m_Extra[k] = sample.m_Extra[k];
        }
    }
    return w * h;
}

void CGxBicubicGrid::SetDefault()
{
    for (u32 g = 0; g < MaxGrids; ++g)
        FreeGrid(g);
    m_GridCount = 0;
    // The count was reset just above so that it ends at exactly 1.
    SetGridSize(0, 3, 3);
    m_HeightScale = 1.0f;
    m_SelectedGrid = 0;
    for (u32 j = 0; j < 3; ++j)
        for (u32 i = 0; i < 3; ++i)
        {
            SGxBicubicSample& sample = GetSample(0, i, j);
            sample.m_Height = i == 1 && j == 1 ? 0.2f : 0.0f;
            for (f32& e : sample.m_Extra)
                e = 1.0f;
        }
    // Slopes are filled last because they read the heights just set.
    ComputeTangents();
}

void CGxBicubicGrid::Archive(CClassicArchive& archive)
{
    // Writing stores nothing. Reading replaces whatever grids are held with the default one.
    if (!archive.IsWriting())
        SetDefault();
}
