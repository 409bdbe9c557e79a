/*
 * Reads a HUD layout table into items and builds a solid from them. ParseHudLayout checks each
 * line's kind, field count, unique name, numbers and colour, and that the item, shifted by the
 * optional root place, lies inside a fixed field; a text item gets its rectangle from its lines,
 * characters and height. NewHudSolid makes a pickable root tree at the root place with one child
 * tree per item: an emissive quad drawn from both sides, a second crossing quad for a handle,
 * texture coordinates for a flag and a local origin at the pivot for a pivot. A handle with a
 * caption gets two text children from the caption font.
 */
#include "HudLayout.h"

#include "DataTable.h"

#include "geometry/GmMat3.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>

namespace
{
// Half extents the item corners must stay within once the root's x and y are added.
constexpr f32 FieldHalfWidth = 5.5f;
constexpr f32 FieldHalfHeight = 4.125f;

bool ParseColour(const std::string& text, f32 (&rgb)[3])
{
    // Exactly six hex digits: "FF8000" gives red 1, green 128 / 255 (about 0.502) and blue 0.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    for (u32 c = 0; c < 3; ++c)
        rgb[c] = static_cast<f32>((value >> (16 - 8 * c)) & 0xFF) / 255.f;
    return true;
}

// Stops at the first field that is not a real, with the earlier values already written; the caller
// has checked the field count.
bool ParseReals(const SDataTableLine& line, size_t first, size_t count, f32* out)
{
    for (size_t i = 0; i < count; ++i)
        if (!ParseDataReal(line.m_Fields[first + i], out[i]))
            return false;
    return true;
}

struct SMesh
{
    std::vector<CPlugVertex> m_Vertices;
    std::vector<GmVec2> m_Uvs;
    std::vector<u16> m_Indices;

    // A rectangle given by its four corners, listed in both windings so
    // that no culling hides it; (u, v) runs from the first corner.
    void Quad(const GmVec3 (&corners)[4])
    {
        // Indices are u16, so one mesh addresses at most 65536 vertices.
        const u16 base = static_cast<u16>(m_Vertices.size());
        static const GmVec2 uvs[4] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
        for (u32 i = 0; i < 4; ++i)
        {
            m_Vertices.push_back(CPlugVertex{corners[i], {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}});
            m_Uvs.push_back(uvs[i]);
        }
        // The first two triangles wind 0-1-2 and 0-2-3; the last two are the same ones reversed.
        for (u16 i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
            m_Indices.push_back(static_cast<u16>(base + i));
    }
};

CPlugTree* NewItemTree(const SHudItem& item)
{
    // Corners from the screen's upper left: the larger x first.
    const f32 xl = std::max(item.m_X0, item.m_X1), xr = std::min(item.m_X0, item.m_X1);
    const f32 yt = std::max(item.m_Y0, item.m_Y1), yb = std::min(item.m_Y0, item.m_Y1);
    GmVec3 origin{0.f, 0.f, 0.f};
    // For a pivot the quad is shifted so that the pivot point is the tree's origin, with z moved
    // into the origin too; the location translation set below puts it back in place.
    if (item.m_Kind == EHudItem::Pivot)
        origin = GmVec3{item.m_PivotX, item.m_PivotY, item.m_Z};
    const f32 z = item.m_Kind == EHudItem::Pivot ? 0.f : item.m_Z;
    SMesh mesh;
    mesh.Quad({{xl - origin.x, yt - origin.y, z},
               {xr - origin.x, yt - origin.y, z},
               {xr - origin.x, yb - origin.y, z},
               {xl - origin.x, yb - origin.y, z}});
    if (item.m_Kind == EHudItem::Handle)
    {
        // The same tab in the plane a quarter turn about X brings to face
        // the viewer: folded either way, it shows at the fold line.
        const f32 ym = 0.5f * (yt + yb);
        // E.g. y from 1 to 1.2 at z 0: ym 1.1, d 0.1, and the second quad spans z -0.1 to 0.1
        // along the line y 1.1.
        const f32 d = 0.5f * (yt - yb);
        mesh.Quad({{xl, ym, z - d}, {xr, ym, z - d}, {xr, ym, z + d}, {xl, ym, z + d}});
    }

    const u32 count = static_cast<u32>(mesh.m_Vertices.size());
    // The arrays are handed to SetGeometry and AddTexCoordSet and not deleted here.
    CPlugVertex* vertices = new CPlugVertex[count];
    std::copy(mesh.m_Vertices.begin(), mesh.m_Vertices.end(), vertices);
    u16* indices = new u16[mesh.m_Indices.size()];
    std::copy(mesh.m_Indices.begin(), mesh.m_Indices.end(), indices);
    auto* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(count, vertices, static_cast<u32>(mesh.m_Indices.size()), indices);
    // Only flags get texture coordinates, one per vertex as Quad pushes them.
    if (item.m_Kind == EHudItem::Flag)
    {
        GmVec2* uvs = new GmVec2[count];
        std::copy(mesh.m_Uvs.begin(), mesh.m_Uvs.end(), uvs);
        visual->AddTexCoordSet(uvs);
    }
    // The box is updated after all geometry is set so that it covers the crossing quad too.
    visual->UpdateBBox();

    // The HUD's colours: emitted, without ambient or diffuse light.
    auto* shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, item.m_Rgb, false);

    CPlugTree* tree = new CPlugTree;
    if (!item.m_Name.empty())
        tree->SetIdName(item.m_Name.c_str());
    tree->SetVisual(visual, shader, false);
    // The cursor picks the item itself: a panel maps the picked tree to its
    // element (a dock's handle, a button), so a click reaches it.
    tree->SetFlag(CPlugTree::Flag_IsPickable, true);
    if (item.m_Kind == EHudItem::Pivot)
    {
        tree->SetUseLocation(true);
        tree->SetLocationTranslation(origin);
    }
    return tree;
}
// A text tree of the caption, its middle at the point, turned by the
// rotation (its reading plane that of the rotation's X and Y).
CPlugTree* NewCaptionTree(CPlugFont& font, const std::string& caption, const GmVec3& middle,
                          const GmMat3& rotation)
{
    auto* text = new CPlugTree;
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    // The text is laid out at its own origin; its box centre is then taken so the caption can be
    // centred on the point.
    font.FillTextVisual(text, static_cast<u32>(caption.size()), caption.c_str(),
                        GmVec2{HudCaptionHeight, 1.f}, white, false);
    text->UpdateBBox(true);
    const GmVec3 c = text->GetBBox().m_Center;
    // The centre turned by the rotation; a translation of middle minus that puts the turned centre
    // exactly at middle.
    const GmVec3 turned{rotation.GetRow(0).Dot(c), rotation.GetRow(1).Dot(c), rotation.GetRow(2).Dot(c)};
    GmIso4 place;
    place.m_Rot = rotation;
    place.m_Trans = middle - turned;
    text->SetUseLocation(true);
    text->SetLocation(place);
    // Captions are not pickable, so picking keeps hitting the handle's own quads.
    text->SetFlag(CPlugTree::Flag_IsPickable, false);
    text->UpdateBBox(true);
    return text;
}

// A handle's caption on its flat tab and on the tab a quarter turn away, each
// a little in front of its tab as the viewer sees it in the pose that shows
// it.
void AddHandleCaptions(CPlugTree& handle, const SHudItem& item, CPlugFont& font)
{
    std::string caption = item.m_Caption;
    // '_' in the table becomes a space on screen.
    std::replace(caption.begin(), caption.end(), '_', ' ');
    constexpr f32 Lift = 0.005f;
    const GmVec3 middle{0.5f * (item.m_X0 + item.m_X1), 0.5f * (item.m_Y0 + item.m_Y1), item.m_Z};
    // The flat caption is moved Lift towards -z, the side the quad's normal (0, 0, -1) faces.
    handle.AddChild(NewCaptionTree(font, caption, middle - GmVec3{0.f, 0.f, Lift}, GmMat3Identity));
    // Folded, the dock turns by Rx(-90) (fold 1) or Rx(+90): the caption is
    // turned back the other way so that it faces the viewer then.
    GmMat3 back = GmMat3Identity;
    back.RotateX(item.m_Fold ? 0.5f * std::numbers::pi_v<f32> : -0.5f * std::numbers::pi_v<f32>);
    // The rotation applied to (0, 0, -Lift), so the turned caption sits Lift in front of the
    // folded tab.
    const GmVec3 towards{back.GetRow(0).z * -Lift, back.GetRow(1).z * -Lift, back.GetRow(2).z * -Lift};
    handle.AddChild(NewCaptionTree(font, caption, middle + towards, back));
}
} // namespace

bool ParseHudLayout(const std::string& text, const char* table, SHudLayout& out, std::string& error)
{
    // out is reset first; names must be unique across the table, while "-" means no name and may
    // repeat.
    out = SHudLayout{};
    std::set<std::string> names;
    for (const SDataTableLine& line : SplitDataTable(text))
    {
        const std::vector<std::string>& f = line.m_Fields;
        // Every line from SplitDataTable has at least one field, so f[0] exists.
        const std::string& kind = f[0];
        if (kind == "root")
        {
            if (out.m_HasRoot)
                return DataTableFail(error, table, line.m_Number, "a second root line");
            // Items above a root line were checked against the field with a zero root.
            if (f.size() != 4 || !ParseReals(line, 1, 3, out.m_Root))
                return DataTableFail(error, table, line.m_Number, "root needs x, y and z");
            out.m_HasRoot = true;
            continue;
        }
        SHudItem item;
        size_t fields = 0;
        // Field counts: quad kind, name, x0, y0, x1, y1, z, colour (8); flag drops the colour (7);
        // pivot adds pivot x and y (10); text is kind, name, x, y, lines, characters, height, z,
        // colour (9); a handle has 8, or 10 with caption and fold.
        if (kind == "quad")
            fields = 8;
        else if (kind == "handle")
            fields = f.size() == 10 ? 10 : 8;
        else if (kind == "flag")
            fields = 7;
        else if (kind == "pivot")
            fields = 10;
        else if (kind == "text")
            fields = 9;
        else
            return DataTableFail(error, table, line.m_Number, "unknown item kind \"" + kind + "\"");
        if (f.size() != fields)
            return DataTableFail(error, table, line.m_Number,
                                 kind + " needs " + std::to_string(fields) + " fields");
        if (f[1].empty())
            return DataTableFail(error, table, line.m_Number, "an item without a name (\"-\" for none)");
        if (f[1] != "-")
        {
            item.m_Name = f[1];
            if (!names.insert(item.m_Name).second)
                return DataTableFail(error, table, line.m_Number, "the name " + item.m_Name + " again");
        }
        if (kind == "text")
        {
            f32 v[5];
            if (!ParseReals(line, 2, 5, v) || !ParseReals(line, 7, 1, &item.m_Z))
                return DataTableFail(error, table, line.m_Number, "a bad number");
            const f32 lines = v[2], chars = v[3], height = v[4];
            if (lines < 1.f || chars < 1.f || height <= 0.f)
                return DataTableFail(error, table, line.m_Number,
                                     "a text needs lines, characters and a height");
            // x 2, y 1, 2 lines, 10 characters, height 0.1: x1 = 2 - 10 * 0.1 * HudCharWidth and
            // y1 = 1 - 0.2, so the block runs to smaller x and y from its start point.
            item.m_X0 = v[0];
            item.m_Y0 = v[1];
            item.m_X1 = v[0] - chars * height * HudCharWidth;
            item.m_Y1 = v[1] - lines * height;
            if (!ParseColour(f[8], item.m_Rgb))
                return DataTableFail(error, table, line.m_Number, "a colour is RRGGBB");
        }
        else
        {
            f32 v[5];
            if (!ParseReals(line, 2, 5, v))
                return DataTableFail(error, table, line.m_Number, "a bad number");
            item.m_X0 = v[0];
            item.m_Y0 = v[1];
            item.m_X1 = v[2];
            item.m_Y1 = v[3];
            item.m_Z = v[4];
            // Equal coordinates would make a quad with no area; text items are kept from this by
            // their size checks instead.
            if (item.m_X0 == item.m_X1 || item.m_Y0 == item.m_Y1)
                return DataTableFail(error, table, line.m_Number, "an empty rectangle");
            // A flag has no colour field, so its colour stays as SHudItem leaves it.
            if (kind == "flag")
                item.m_Kind = EHudItem::Flag;
            else if (!ParseColour(f[7], item.m_Rgb))
                return DataTableFail(error, table, line.m_Number, "a colour is RRGGBB");
            if (kind == "handle")
            {
                item.m_Kind = EHudItem::Handle;
                if (f.size() == 10)
                {
                    // The caption must be a real word, not empty or "-", and the fold exactly "0"
                    // or "1".
                    if (f[8].empty() || f[8] == "-" || (f[9] != "0" && f[9] != "1"))
                        return DataTableFail(error, table, line.m_Number,
                                             "a handle's caption is a word and its fold 0 or 1");
                    item.m_Caption = f[8];
                    item.m_Fold = f[9] == "1" ? 1u : 0u;
                }
            }
            if (kind == "pivot")
            {
                item.m_Kind = EHudItem::Pivot;
                if (!ParseDataReal(f[8], item.m_PivotX) || !ParseDataReal(f[9], item.m_PivotY))
                    return DataTableFail(error, table, line.m_Number, "a bad pivot");
            }
        }
        // Inside the field once the root place is added.
        for (f32 x : {item.m_X0, item.m_X1})
            if (std::abs(x + out.m_Root[0]) > FieldHalfWidth)
                return DataTableFail(error, table, line.m_Number, "outside the HUD field");
        for (f32 y : {item.m_Y0, item.m_Y1})
            if (std::abs(y + out.m_Root[1]) > FieldHalfHeight)
                return DataTableFail(error, table, line.m_Number, "outside the HUD field");
        out.m_Items.push_back(item);
    }
    if (out.m_Items.empty())
        return DataTableFail(error, table, 0, "no item");
    return true;
}

CPlugSolid* NewHudSolid(const SHudLayout& layout, CPlugFont* captionFont)
{
    CPlugTree* root = new CPlugTree;
    root->SetFlag(CPlugTree::Flag_IsPickable, true);
    if (layout.m_HasRoot)
    {
        root->SetUseLocation(true);
        root->SetLocationTranslation(GmVec3{layout.m_Root[0], layout.m_Root[1], layout.m_Root[2]});
    }
    for (const SHudItem& item : layout.m_Items)
    {
        CPlugTree* tree = NewItemTree(item);
        // Only items with a caption, which only handles get, and only when a font is given.
        if (captionFont != nullptr && !item.m_Caption.empty())
            AddHandleCaptions(*tree, item, *captionFont);
        root->AddChild(tree);
    }
    // Boxes are updated once every child is added, so the root's covers all items.
    root->UpdateBBox(true);
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}
