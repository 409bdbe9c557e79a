// CSceneToyDisplayGraph: a scrolling strip chart of a few live numbers. Each
// AddValues call writes one column of the ring texture (one pixel, segment or
// bar per curve) and shifts the texture coordinates of the display quad, a
// 2 x 2 quad covering the 2D view, so that the newest column comes last.
//
// The texture is a plain image of `height` texels a row and `width` rows:
// chart column c is texture row c. It is a dynamic bitmap of kind 3 whose
// frame function is FillColumn, its video record's user data the toy; each
// AddValues lists the one row to fill as the record's dirty rectangle, and
// the renderer calls FillColumn with that row locked.
//
// The toy is made by class id and set up in code; it has no member and no
// chunk of its own.
#pragma once

#include "foundation/base/ExactArray.h"
#include "foundation/nod/MwNod.h"
#include "geometry/GmVec2.h"
#include "scene/SceneToy.h"

#include <span>

class CPlugBitmap;
class CPlugFileAvi;
class CPlugVisualQuads2D;

class CSceneToyDisplayGraph : public CSceneToy
{
    MW_DECLARE_CLASS(CSceneToyDisplayGraph, 0x0A051000)

public:
    // How a curve draws its value in a column.
    enum EDrawMode : u32
    {
        Draw_Point = 0,   // the value's pixel
        Draw_Segment = 1, // from the value to the previous value, the latter excluded
        Draw_BarUp = 2,   // from the value to the top
        Draw_BarDown = 3, // from the value down to 0
    };

    // One curve as Setup takes it: the mode and a colour of three floats
    // from 0 to 1.
    struct SGraphCurveSpec
    {
        u32 m_Mode = Draw_Point;
        f32 m_R = 1.f, m_G = 1.f, m_B = 1.f;
    };
    // The background as Setup takes it: four floats from 0 to 255.
    struct SGraphBackground
    {
        f32 m_R = 0.f, m_G = 0.f, m_B = 0.f, m_A = 255.f;
    };
    struct SCurve
    {
        u32 m_Mode = Draw_Point;
        u32 m_Colour = 0;   // 0xFFRRGGBB
        u32 m_Previous = 0; // pixel of the previous column
        u32 m_Current = 0;  // pixel of the column to fill
    };

    CSceneToyDisplayGraph();
    // Takes the toy out of the bitmap's frame function, then frees the curves.
    ~CSceneToyDisplayGraph() override;

    // The curves from their records (mode and colour), then the quad, the texture and the
    // material. False, setting nothing up, for a width or height of 0 (the
    // toy stays empty). Meant to run once.
    bool Setup(std::span<const SGraphCurveSpec> curves, u32 height, u32 width,
               const SGraphBackground& background, bool noFiltering);
    // One value a curve (0 to 1; below 0 draws at 0, above 1 and at 1 at
    // height - 1, a value that is not a number at 0): the next column is
    // scrolled in and listed dirty. Values past the curves are ignored,
    // curves without a value keep theirs. Nothing before a set-up.
    void AddValues(std::span<const f32> values);
    // Fills one column of `height` pixels at destination, `pixelStride` bytes
    // apart: the background, then each curve by its mode (blue, green, red
    // bytes; in 32-bit mode the background as a whole word). Each curve's
    // previous value becomes its current one. Nothing for a stride too small
    // for the pixel form or a null destination.
    void FillColumn(u32 pixelStride, bool is32Bit, u8* destination);

    // The bitmap's frame function: FillColumn of the toy of its video record.
    static void FillColumnCallback(CPlugFileAvi* video, CPlugBitmap* bitmap, u32 texelStride, bool hasAlpha,
                                   u8* destination, u32 pitch);

    // A background from four floats: alpha in bits 24-31, red 16-23, green
    // 8-15, blue 0-7, each truncated.
    static u32 PackBackground(const SGraphBackground& background);
    // 0xFF, then the three floats times 255, truncated.
    static u32 PackCurveColour(const SGraphCurveSpec& spec);

    u32 GetHeight() const { return m_Height; }
    u32 GetWidth() const { return m_Width; }
    u32 GetCurrentColumn() const { return m_CurrentColumn; }
    f32 GetColumnWidth() const { return m_ColumnWidth; }
    u32 GetBackground() const { return m_Background; }
    u32 GetCurveCount() const { return m_Curves.GetCount(); }
    const SCurve& GetCurve(u32 index) const { return m_Curves[index]; }
    CPlugBitmap* GetBitmap() const { return m_Bitmap.Get(); }
    // The display quad's texture coordinates (vertices 0 to 3), or null.
    GmVec2* GetTexCoords() const;
    CPlugVisualQuads2D* GetVisual() const { return m_Visual.Get(); }

private:
    static u32 ToByte(f32 value);

    f32 m_ColumnWidth = 0.f;
    u32 m_CurrentColumn = 0;
    u32 m_Height = 0;
    u32 m_Width = 0;
    CMwNodRef<CPlugVisualQuads2D> m_Visual; // the display quad
    CMwNodRef<CPlugBitmap> m_Bitmap;
    u32 m_Background = 0;
    CExactArray<SCurve> m_Curves;
};
