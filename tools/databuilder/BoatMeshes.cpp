#include "BoatMeshes.h"

#include "BoatCrew.h"

#include "foundation/base/MwRandom.h"
#include "plug/image/PlugBitmap.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/shader/PlugShaderGeneric.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr f32 BoatMeshPi = 3.14159265f;

// A mesh being made: positions, texture coordinates and triangles.
struct SMesh
{
    std::vector<GmVec3> m_Positions;
    std::vector<GmVec2> m_Uvs;
    std::vector<u16> m_Indices;

    u16 Add(f32 x, f32 y, f32 z, f32 u, f32 v)
    {
        m_Positions.push_back(GmVec3{x, y, z});
        m_Uvs.push_back(GmVec2{u, v});
        return static_cast<u16>(m_Positions.size() - 1);
    }
    void Triangle(u16 a, u16 b, u16 c)
    {
        m_Indices.push_back(a);
        m_Indices.push_back(b);
        m_Indices.push_back(c);
    }
    // Both faces, for sails and thin parts seen from either side.
    void TwoSided(u16 a, u16 b, u16 c)
    {
        Triangle(a, b, c);
        Triangle(a, c, b);
    }
    // A box of half sizes h centred on c, one quad per face.
    void Box(const GmVec3& c, const GmVec3& h)
    {
        static const s32 faces[6][4][3] = {
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
            {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
            {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        };
        static const f32 uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (const auto& face : faces)
        {
            u16 v[4];
            for (u32 i = 0; i < 4; ++i)
                v[i] = Add(c.x + h.x * static_cast<f32>(face[i][0]), c.y + h.y * static_cast<f32>(face[i][1]),
                           c.z + h.z * static_cast<f32>(face[i][2]), uv[i][0], uv[i][1]);
            Triangle(v[0], v[1], v[2]);
            Triangle(v[0], v[2], v[3]);
        }
    }
};

CPlugVisualIndexedTriangles* NewVisual(const SMesh& mesh)
{
    const u32 count = static_cast<u32>(mesh.m_Positions.size());
    CPlugVertex* vertices = new CPlugVertex[count];
    GmVec2* uvs = new GmVec2[count];
    for (u32 i = 0; i < count; ++i)
    {
        vertices[i] = CPlugVertex{mesh.m_Positions[i], {0.f, 1.f, 0.f}, {1.f, 1.f, 1.f, 1.f}};
        uvs[i] = mesh.m_Uvs[i];
    }
    u16* indices = new u16[mesh.m_Indices.size()];
    std::memcpy(indices, mesh.m_Indices.data(), mesh.m_Indices.size() * sizeof(u16));
    CPlugVisualIndexedTriangles* visual = new CPlugVisualIndexedTriangles;
    visual->SetGeometry(count, vertices, static_cast<u32>(mesh.m_Indices.size()), indices);
    visual->AddTexCoordSet(uvs);
    visual->ComputeNormals();
    visual->UpdateBBox();
    return visual;
}

// A textured material of one colour (white when none is given).
CPlugShaderApply* NewMaterial(CPlugBitmap* texture, const f32 (&rgb)[3])
{
    CPlugShaderApply* shader = new CPlugShaderApply;
    shader->SetAmbient(false, rgb);
    const f32 rgba[4] = {rgb[0], rgb[1], rgb[2], 1.f};
    shader->SetDiffuse(false, rgba);
    if (texture)
        shader->AddBitmapApply(texture, GxTexOp_Modulate, 0);
    return shader;
}

constexpr f32 BoatPartWhite[3] = {1.f, 1.f, 1.f};

CPlugTree* NewPart(const char* name, const SMesh& mesh, CPlugBitmap* texture, const GmVec3& at)
{
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewVisual(mesh);
    CMwNodRef<CPlugShaderApply> shader = NewMaterial(texture, BoatPartWhite);
    CPlugTree* tree = new CPlugTree;
    tree->SetIdName(name);
    tree->SetVisual(visual.Get(), shader.Get(), false);
    GmIso4 location;
    location.SetIdentity();
    location.SetTranslation(at);
    tree->SetLocation(location);
    tree->SetUseLocation(true);
    return tree;
}

// The hull: elliptic sections from the transom (z = -L/2) to the bow
// (z = +L/2), widest (exactly the beam) a little aft of the middle, closed
// by a deck at the freeboard height and a transom.
SMesh HullMesh(const SBoatClassSpec& s)
{
    constexpr u32 Sections = 16;
    constexpr u32 Ring = 8;
    SMesh mesh;
    auto halfBeam = [&](f32 t) { return BoatHalfBeam(s, t); };
    // The widest section at t = 0.35 / 0.85, put on a section of its own.
    std::vector<f32> ts;
    for (u32 j = 0; j <= Sections; ++j)
        ts.push_back(static_cast<f32>(j) / Sections);
    ts.push_back(0.35f / 0.85f);
    std::sort(ts.begin(), ts.end());
    const u32 sections = static_cast<u32>(ts.size());
    for (f32 t : ts)
    {
        const f32 z = (t - 0.5f) * s.m_Length;
        const f32 hb = halfBeam(t);
        const f32 below = 0.1f * s.m_Beam * (hb / (0.5f * s.m_Beam));
        for (u32 i = 0; i <= Ring; ++i)
        {
            const f32 theta = BoatMeshPi * static_cast<f32>(i) / Ring;
            mesh.Add(-hb * std::cos(theta), s.m_Freeboard - (s.m_Freeboard + below) * std::sin(theta), z, t,
                     static_cast<f32>(i) / Ring);
        }
    }
    for (u32 j = 0; j + 1 < sections; ++j)
        for (u32 i = 0; i < Ring; ++i)
        {
            const u16 a = static_cast<u16>(j * (Ring + 1) + i), b = static_cast<u16>(a + 1);
            const u16 c = static_cast<u16>(a + Ring + 1), d = static_cast<u16>(c + 1);
            mesh.Triangle(a, c, b);
            mesh.Triangle(b, c, d);
        }
    // Deck: its own vertices, so that it keeps an upward normal.
    const u16 deck = static_cast<u16>(mesh.m_Positions.size());
    for (f32 t : ts)
    {
        const f32 z = (t - 0.5f) * s.m_Length;
        const f32 hb = halfBeam(t);
        mesh.Add(-hb, s.m_Freeboard, z, t, 0.5f);
        mesh.Add(hb, s.m_Freeboard, z, t, 0.5f);
    }
    for (u32 j = 0; j + 1 < sections; ++j)
    {
        const u16 p0 = static_cast<u16>(deck + 2 * j), s0 = static_cast<u16>(p0 + 1);
        const u16 p1 = static_cast<u16>(p0 + 2), s1 = static_cast<u16>(p0 + 3);
        mesh.Triangle(p0, p1, s0);
        mesh.Triangle(s0, p1, s1);
    }
    // Transom: a fan from the middle of the stern section.
    const u16 centre = mesh.Add(0.f, 0.5f * s.m_Freeboard, -0.5f * s.m_Length, 0.f, 0.5f);
    for (u32 i = 0; i < Ring; ++i)
        mesh.Triangle(centre, static_cast<u16>(i + 1), static_cast<u16>(i));
    return mesh;
}

// Points on the waterline where the boat samples the sea: along both sides,
// at the bow and at the stern.
SMesh TrimMesh(const SBoatClassSpec& s)
{
    SMesh mesh;
    const f32 l = s.m_Length, b = s.m_Beam;
    const u16 bow = mesh.Add(0.f, 0.f, 0.45f * l, 0.5f, 0.f);
    const u16 stern = mesh.Add(0.f, 0.f, -0.45f * l, 0.5f, 1.f);
    const f32 zs[3] = {0.25f * l, 0.f, -0.25f * l};
    u16 port[3], starboard[3];
    for (u32 i = 0; i < 3; ++i)
    {
        port[i] = mesh.Add(-0.35f * b, 0.f, zs[i], 0.f, 0.25f * static_cast<f32>(i + 1));
        starboard[i] = mesh.Add(0.35f * b, 0.f, zs[i], 1.f, 0.25f * static_cast<f32>(i + 1));
    }
    mesh.Triangle(bow, port[0], starboard[0]);
    for (u32 i = 0; i + 1 < 3; ++i)
    {
        mesh.Triangle(port[i], port[i + 1], starboard[i]);
        mesh.Triangle(starboard[i], port[i + 1], starboard[i + 1]);
    }
    mesh.Triangle(port[2], stern, starboard[2]);
    return mesh;
}

constexpr u32 SailRows = 8;
constexpr u32 SailColumns = 5;

// The cloth of a sail grid of (SailRows + 1) x (SailColumns + 1) vertices,
// row by row: two triangles per cell, both faces drawn.
void AddSailCloth(SMesh& mesh)
{
    for (u32 r = 0; r < SailRows; ++r)
        for (u32 c = 0; c < SailColumns; ++c)
        {
            const u16 a = static_cast<u16>(r * (SailColumns + 1) + c), b = static_cast<u16>(a + 1);
            const u16 d = static_cast<u16>(a + SailColumns + 1), e = static_cast<u16>(d + 1);
            mesh.TwoSided(a, d, b);
            mesh.TwoSided(b, d, e);
        }
}

// A sail as a grid of rows up the luff and columns aft along the chord,
// in the plane x = 0: row r, column c at position(r / rows, c / columns).
template <class Position>
SMesh SailGrid(Position position)
{
    SMesh mesh;
    for (u32 r = 0; r <= SailRows; ++r)
        for (u32 c = 0; c <= SailColumns; ++c)
        {
            const f32 h = static_cast<f32>(r) / SailRows, w = static_cast<f32>(c) / SailColumns;
            const GmVec3 p = position(h, w);
            mesh.Add(p.x, p.y, p.z, w, 1.f - h);
        }
    AddSailCloth(mesh);
    return mesh;
}

// Mainsail: from the mast (the tree's origin, its pivot) aft along the boom,
// narrowing to the head, with some roach.
SMesh MainSailMesh(const SBoatClassSpec& s, f32 boomHeight)
{
    const f32 height = s.m_MastHeight - boomHeight;
    return SailGrid(
        [&](f32 h, f32 w)
        {
            const f32 chord = s.m_BoomLength * (1.f - h) * (1.f + 0.15f * std::sin(BoatMeshPi * h));
            return GmVec3{0.f, h * height, -w * chord};
        });
}

// Headsail: from the tack at the bow (the pivot) up the forestay towards
// the mast head, the foot running aft.
SMesh HeadSailMesh(const SBoatClassSpec& s, f32 stay)
{
    return SailGrid(
        [&](f32 h, f32 w)
        {
            const f32 luff = -h * stay;
            return GmVec3{0.f, h * s.m_JibHeight, luff - w * s.m_JibFoot * (1.f - h)};
        });
}

// Spinnaker, flat: across the boat (x) and up, widest at two fifths of its
// height; inflated: narrower and bellied forward.
SMesh SpinnakerMesh(const SBoatClassSpec& s, bool inflated)
{
    SMesh mesh;
    for (u32 r = 0; r <= SailRows; ++r)
        for (u32 c = 0; c <= SailColumns; ++c)
        {
            const f32 h = static_cast<f32>(r) / SailRows, w = static_cast<f32>(c) / SailColumns;
            const f32 width =
                s.m_SpiWidth * (0.35f + 0.65f * std::sin(BoatMeshPi * (0.1f + 0.9f * (1.f - h)) * 0.9f));
            f32 x = (w - 0.5f) * width * (1.f - 0.85f * h * h);
            f32 z = 0.f;
            if (inflated)
            {
                const f32 across = 2.f * w - 1.f;
                z = 0.18f * s.m_SpiWidth * (1.f - across * across) *
                    std::sin(BoatMeshPi * (0.15f + 0.85f * h));
                x *= 0.85f;
            }
            mesh.Add(x, h * s.m_SpiHeight, z, w, 1.f - h);
        }
    AddSailCloth(mesh);
    return mesh;
}

// Where the class's parts stand (boat frame: x to starboard... as the
// boat's axes, y up, z forward).
struct SRig
{
    f32 m_MastZ, m_BowZ, m_BoomHeight, m_Stay;
};

SRig RigOf(const SBoatClassSpec& s)
{
    SRig rig;
    rig.m_MastZ = 0.1f * s.m_Length;
    rig.m_BowZ = 0.45f * s.m_Length;
    rig.m_BoomHeight = 0.08f * s.m_MastHeight;
    rig.m_Stay = 0.9f * (rig.m_BowZ - rig.m_MastZ);
    return rig;
}

// The parts each boat has in its own colours; the others it shares.
bool IsColouredPart(const MwId& id)
{
    for (const char* name : {"coque", "GrandVoile", "VoileAvant", "VoileSpi"})
        if (id == MwId::CreateFromName(name))
            return true;
    return false;
}

void Put(std::vector<u8>& texels, u32 x, u32 y, u32 grey)
{
    u8* t = &texels[(static_cast<size_t>(y) * BoatTextureSide + x) * 4];
    t[0] = t[1] = t[2] = static_cast<u8>(grey > 255 ? 255 : grey);
    t[3] = 255;
}
} // namespace

f32 BoatHalfBeam(const SBoatClassSpec& s, f32 t)
{
    const f32 shape = std::sin(BoatMeshPi * (0.15f + 0.85f * t));
    return 0.5f * s.m_Beam * (shape > 0.f ? std::pow(shape, 0.6f) : 0.f);
}

std::vector<u8> MakeBoatTexels(EBoatTexture texture, u32 seed)
{
    std::vector<u8> texels(static_cast<size_t>(BoatTextureSide) * BoatTextureSide * 4);
    CMwRandom random(seed);
    for (u32 y = 0; y < BoatTextureSide; ++y)
        for (u32 x = 0; x < BoatTextureSide; ++x)
        {
            const u32 grain = random.Next() % 12;
            u32 grey = 238 + grain;
            switch (texture)
            {
            case EBoatTexture::Hull:
                // A dark stripe along the sheer line (the top of each side).
                if (y < 5 || y >= BoatTextureSide - 5)
                    grey = 60 + grain;
                break;
            case EBoatTexture::Sails:
                // Horizontal panel seams.
                if (y % 8 == 0)
                    grey = 200 + grain;
                break;
            case EBoatTexture::Spi:
                // Broad horizontal bands.
                if ((y / 16) % 2 == 1)
                    grey = 205 + grain;
                break;
            case EBoatTexture::Helm:
                grey = ((x / 8 + y / 8) % 2 ? 150 : 110) + grain;
                break;
            }
            Put(texels, x, y, grey);
        }
    return texels;
}

CPlugSolid* NewClassSolid(const SBoatClassSpec& s, const SBoatTextures& textures)
{
    const SRig rig = RigOf(s);
    CPlugTree* root = new CPlugTree;
    root->SetIdName(s.m_Word.c_str());

    root->AddChild(NewPart("coque", HullMesh(s), textures.m_Hull, GmVec3{0.f, 0.f, 0.f}));
    CPlugTree* trim = NewPart("Assiette", TrimMesh(s), nullptr, GmVec3{0.f, 0.f, 0.f});
    trim->SetFlag(CPlugTree::Flag_IsVisible, false);
    root->AddChild(trim);

    const GmVec3 mastFoot{0.f, s.m_Freeboard, rig.m_MastZ};
    SMesh mast;
    mast.Box(GmVec3{0.f, 0.5f * s.m_MastHeight, 0.f},
             GmVec3{0.006f * s.m_MastHeight, 0.5f * s.m_MastHeight, 0.01f * s.m_MastHeight});
    root->AddChild(NewPart("Mat", mast, nullptr, mastFoot));
    SMesh keel;
    keel.Box(GmVec3{0.f, -0.5f * s.m_Draft, 0.f},
             GmVec3{0.02f * s.m_Beam, 0.5f * s.m_Draft, 0.04f * s.m_Length});
    keel.Box(GmVec3{0.f, -s.m_Draft, -0.02f * s.m_Length},
             GmVec3{0.05f * s.m_Beam, 0.04f * s.m_Draft, 0.09f * s.m_Length});
    root->AddChild(NewPart("Quille", keel, nullptr, GmVec3{0.f, 0.f, 0.f}));
    SMesh helm;
    helm.Box(GmVec3{0.f, 0.04f * s.m_Beam, 0.f},
             GmVec3{0.08f * s.m_Beam, 0.04f * s.m_Beam, 0.03f * s.m_Length});
    root->AddChild(NewPart("Barre", helm, textures.m_Helm, GmVec3{0.f, s.m_Freeboard, -0.38f * s.m_Length}));

    const GmVec3 boom{0.f, s.m_Freeboard + rig.m_BoomHeight, rig.m_MastZ};
    root->AddChild(NewPart("GrandVoile", MainSailMesh(s, rig.m_BoomHeight), textures.m_Sails, boom));
    const GmVec3 tack{0.f, s.m_Freeboard, rig.m_BowZ};
    root->AddChild(NewPart("VoileAvant", HeadSailMesh(s, rig.m_Stay), textures.m_Sails, tack));
    root->AddChild(NewPart("GenoisPlat", HeadSailMesh(s, rig.m_Stay), textures.m_Sails, tack));
    const GmVec3 spi{0.f, s.m_Freeboard + 0.05f * s.m_MastHeight, rig.m_BowZ + 0.08f * s.m_Length};
    root->AddChild(NewPart("VoileSpi", SpinnakerMesh(s, false), textures.m_Spi, spi));
    root->AddChild(NewPart("SpiPlat", SpinnakerMesh(s, false), textures.m_Spi, spi));
    root->AddChild(NewPart("SpiGonfle", SpinnakerMesh(s, true), textures.m_Spi, spi));
    AddCrewTrees(root, s);

    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

CPlugSolid* NewBoatSolid(CPlugSolid* classSolid, const SBoatColours& colours)
{
    CPlugTree* model = classSolid ? classSolid->GetTree() : nullptr;
    if (!model)
        return nullptr;
    CPlugTree* root = new CPlugTree;
    root->SetIdName("Bateau");
    for (u32 i = 0; i < model->GetChildCount(); ++i)
    {
        const CPlugTree* part = model->GetChild(i);
        if (!part)
            continue;
        CPlugTree* node = nullptr;
        if (IsColouredPart(part->GetId()))
        {
            node = part->CopyNode();
            node->MakeResourcesUnique(true);
            const bool hull = part->GetId() == MwId::CreateFromName("coque");
            const bool spinnaker = part->GetId() == MwId::CreateFromName("VoileSpi");
            const f32(&rgb)[3] = hull || spinnaker ? colours.m_Hull : colours.m_Sails;
            CPlugShader* shader = node->GetShader();
            if (shader && shader->IsKindOf(CPlugShaderGeneric::ClassId))
            {
                CPlugShaderGeneric* generic = static_cast<CPlugShaderGeneric*>(shader);
                generic->SetAmbient(false, rgb);
                const f32 rgba[4] = {rgb[0], rgb[1], rgb[2], 1.f};
                generic->SetDiffuse(false, rgba);
            }
        }
        else if (part->GetChildCount() > 0)
        {
            // A crew member: its own bones, which its animations move.
            node = const_cast<CPlugTree*>(part)->CopyTree();
        }
        else
        {
            node = part->Instantiate();
            node->SetId(part->GetId());
        }
        root->AddChild(node);
    }
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

CPlugSolid* NewWindIndicatorSolid()
{
    // A shaft along +z with a head at its far end, a little above the boat.
    SMesh mesh;
    mesh.Box(GmVec3{0.f, 0.f, -0.5f}, GmVec3{0.06f, 0.06f, 1.0f});
    const u16 tip = mesh.Add(0.f, 0.f, 1.3f, 0.5f, 0.f);
    const u16 left = mesh.Add(-0.4f, 0.f, 0.5f, 0.f, 1.f);
    const u16 right = mesh.Add(0.4f, 0.f, 0.5f, 1.f, 1.f);
    const u16 up = mesh.Add(0.f, 0.4f, 0.5f, 0.5f, 1.f);
    const u16 down = mesh.Add(0.f, -0.4f, 0.5f, 0.5f, 1.f);
    mesh.TwoSided(tip, left, right);
    mesh.TwoSided(tip, up, down);
    CMwNodRef<CPlugVisualIndexedTriangles> visual = NewVisual(mesh);
    const f32 green[3] = {0.f, 1.f, 0.f};
    CMwNodRef<CPlugShaderApply> shader = NewMaterial(nullptr, green);
    CPlugTree* root = new CPlugTree;
    root->SetIdName("WindIndicator");
    root->SetVisual(visual.Get(), shader.Get(), false);
    CPlugSolid* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}
