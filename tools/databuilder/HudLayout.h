// The in-race display's layout tables (data/ui/<solid>.tsv): one table per
// panel solid, one item a line, in the HUD field of 11 x 8.25 units (x from
// -5.5 at the right of the screen to 5.5 at its left, y from -4.125 at the
// bottom to 4.125 at the top; a smaller z is nearer the viewer).
//
// Lines (TAB-separated; a name "-" leaves the item unnamed):
//   root   x y z                               the panel tree's place (a dock
//                                              folds about the X axis there)
//   quad   name x0 y0 x1 y1 z RRGGBB           a rectangle of one colour
//   flag   name x0 y0 x1 y1 z                  a white textured rectangle
//                                              (a flag texture goes on it)
//   pivot  name x0 y0 x1 y1 z RRGGBB px py     a rectangle placed at (px, py,
//                                              z) that turns or moves about
//                                              that point (needles, markers)
//   handle name x0 y0 x1 y1 z RRGGBB [caption fold]
//                                              a dock handle: the rectangle
//                                              and the same tab a quarter
//                                              turn away, seen folded or not;
//                                              the caption (one word, "_"
//                                              for a space) is written on
//                                              both, readable in either pose
//                                              of a dock that folds by -90
//                                              degrees about X (fold 1) or
//                                              by +90 (fold 0)
//   text   name x y lines chars height z RRGGBB  a text placeholder whose
//                                              upper left corner on screen
//                                              is (x, y), sized for its lines
//                                              of characters of that height
// Coordinates are those of the panel tree (after its root place).
#pragma once

#include "foundation/base/MwTypes.h"

#include <string>
#include <vector>

class CPlugFont;
class CPlugSolid;

enum class EHudItem : u32
{
    Quad,
    Flag,
    Pivot,
    Handle,
};

struct SHudItem
{
    EHudItem m_Kind = EHudItem::Quad;
    std::string m_Name; // empty: unnamed
    f32 m_X0 = 0.f, m_Y0 = 0.f, m_X1 = 0.f, m_Y1 = 0.f, m_Z = 0.f;
    f32 m_Rgb[3] = {1.f, 1.f, 1.f};
    f32 m_PivotX = 0.f, m_PivotY = 0.f;
    std::string m_Caption; // a handle's; empty: none
    u32 m_Fold = 0;        // a captioned handle's fold side
};

struct SHudLayout
{
    f32 m_Root[3] = {0.f, 0.f, 0.f};
    bool m_HasRoot = false;
    std::vector<SHudItem> m_Items;
};

// The width of a text placeholder's character as a share of its height.
constexpr f32 HudCharWidth = 0.55f;

// Reads a layout table; false with error set ("<table> line <n>: ...") on a
// bad line, a repeated name or an item outside the HUD field.
bool ParseHudLayout(const std::string& text, const char* table, SHudLayout& out, std::string& error);

// A new solid (no reference held) whose root tree holds one sub-tree per
// item, each with its own emissive shader (ambient and diffuse off). Every
// item's tree is pickable: the panel's elements catch the mouse. A handle's
// caption is written with the font (none: no caption) under the handle's
// tree, not pickable.
CPlugSolid* NewHudSolid(const SHudLayout& layout, CPlugFont* captionFont = nullptr);

// The height of a handle's caption.
constexpr f32 HudCaptionHeight = 0.11f;
