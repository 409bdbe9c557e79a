/*
 * Checks the plug tree node on its own: defaults and reflected members, child ownership and
 * removal, pairing of visual and shader, bounding boxes, visibility, and reading and writing
 * through archives. CRArchive and ReadWords feed raw chunk words to CPlugTree::Archive, with
 * scripted node references, so that single chunks can be tested. Save, Load and RoundTrip come
 * from the shader archive fixture. The later tests cover generators, shader override stacks and
 * member paths from a root down to a node.
 */
#include "PlugFuzzSeed.h"
#include "PlugShaderTestUtil.h"
#include "PlugTreeTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmMat3.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/shader/PlugShaderSprite.h"
#include "plug/solid/PlugSolid.h"
#include "plug/visual/PlugVisualSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
// An archive over a memory stream that answers the file's "R" letter and
// hands out the given nodes for the node references it reads.
class CRArchive : public CClassicArchive
{
public:
    // `refs` are handed out in order, one per node reference read.
    CRArchive(bool r, std::vector<CMwNod*> refs) : m_R(r), m_Refs(std::move(refs)) {}
    bool IsRFlagSet() const override { return m_R; }
    // Once the list runs out, every further reference reads as null.
    void ArchiveNodRef(CMwNod*& nod) override { nod = m_Next < m_Refs.size() ? m_Refs[m_Next++] : nullptr; }

private:
    bool m_R;
    std::vector<CMwNod*> m_Refs;
    size_t m_Next = 0;
};

// Reads the chunk words into a new tree: the words are written as they are.
CMwNodRef<CPlugTree> ReadWords(const std::vector<u32>& words, bool rFlag, std::vector<CMwNod*> refs = {})
{
    CClassicBufferMemory stream;
    for (u32 w : words)
    {
        // Each word is written low byte first.
        u8 b[4] = {u8(w), u8(w >> 8), u8(w >> 16), u8(w >> 24)};
        stream.Write(b, 4);
    }
    CRArchive ar(rFlag, std::move(refs));
    ar.OpenRead(&stream);
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    try
    {
        // If reading throws, the stream is closed before the exception is passed on, so
        // EXPECT_THROW still sees it.
        tree->Archive(ar);
    }
    catch (const CClassicBufferException&)
    {
        ar.CloseRead();
        throw;
    }
    ar.CloseRead();
    return tree;
}

// Counts every place the word's four bytes appear in `bytes`, low byte first. The search restarts
// one byte past each match, so overlapping matches are counted too.
u32 CountWord(const std::string& bytes, u32 w)
{
    const char b[4] = {char(w), char(w >> 8), char(w >> 16), char(w >> 24)};
    u32 n = 0;
    for (size_t at = bytes.find(std::string(b, 4)); at != std::string::npos;
         at = bytes.find(std::string(b, 4), at + 1))
        ++n;
    return n;
}

// Builds a member path from the ids, resets its cursor to the start, and sets the value through
// the node's reflection, returning its result code.
u32 SetTreeMember(CMwNod& nod, std::initializer_list<u32> ids, const void* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds(ids);
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}

class PlugTreeTest : public CShaderArchiveTest
{
protected:
    // Writes the built-in sprite shader where the system looks for it.
    void InstallSpriteShader()
    {
        CMwNodRef<CPlugShaderSprite> sprite = new CPlugShaderSprite;
        const std::string bytes = Save(sprite.Get());
        const std::filesystem::path file =
            m_Root.Native() + "/Resource/Media/Shader/Default.ShaderSprite.knv";
        std::filesystem::create_directories(file.parent_path());
        // The shader is saved as bytes under the test root. The engine is restarted after writing,
        // so the file is in place for any later lookup.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        m_Engine.Restart();
    }
};
} // namespace

TEST_F(PlugTreeTest, NewNodeDefaultsAndReflection)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    // The whole default flag word is pinned, so any change to a default bit fails here.
    EXPECT_EQ(tree->GetFlags(), 0x1A00Au);
    EXPECT_TRUE(tree->IsVisible());
    EXPECT_TRUE(tree->HasFlag(CPlugTree::Flag_IsRooted));
    EXPECT_FALSE(tree->UsesLocation());
    EXPECT_TRUE(tree->GetLocation().IsNear(GmIso4Identity));
    // A half size of -1 is the box a new node starts with. An empty node keeps it after
    // UpdateBBox.
    EXPECT_EQ(tree->GetBBox().m_HalfSize.x, -1.f);
    EXPECT_EQ(tree->GetUserTag(), 0xFFFFFFFFu);
    EXPECT_EQ(tree->GetRenderIndex(), -1);
    EXPECT_EQ(tree->GetNearLight(0), 0xFFFF);
    EXPECT_TRUE(tree->GetId().IsUnassigned());
    // The member and chunk counts and the last ids are pinned, so adding or reordering either
    // table shows up here.
    EXPECT_EQ(tree->GetMemberCount(), 26u);
    EXPECT_EQ(tree->GetMemberId(25), 0x0904F018u);
    EXPECT_EQ(tree->GetChunkCount(), 21u);
    EXPECT_EQ(tree->GetChunkId(20), 0x0904F013u);
    EXPECT_TRUE(tree->IsKindOf(0x0902B000));

    // Flags members store their bit; the sub-visual index is clamped.
    u32 on = 1;
    EXPECT_EQ(SetTreeMember(*tree, {CPlugTree::Member_IsPickable}, &on), MwParam_Ok);
    EXPECT_TRUE(tree->HasFlag(CPlugTree::Flag_IsPickable));
    u32 seven = 7;
    EXPECT_EQ(SetTreeMember(*tree, {CPlugTree::Member_SubVisualIndex}, &seven), MwParam_Ok);
    // With no visual there is no sub-visual to point at, so 7 is stored as 0.
    EXPECT_EQ(tree->GetSubVisualIndex(), 0u);
}

TEST_F(PlugTreeTest, SubVisualIndexIsClampedToTheVisual)
{
    struct
    {
        u32 subVisuals;
        u32 wanted;
        u32 stored;
    } const cases[] = {{3, 7, 2}, {3, 1, 1}, {0, 7, 0}};
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTree> tree = new CPlugTree;
        tree->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}, c.subVisuals), nullptr, true);
        tree->SetSubVisualIndex(c.wanted);
        EXPECT_EQ(tree->GetSubVisualIndex(), c.stored) << c.subVisuals << " " << c.wanted;
    }
}

TEST_F(PlugTreeTest, ChildrenAreOwnedAndRemovalMovesTheLastChild)
{
    CCountedTree::s_Deleted = 0;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* a = new CCountedTree;
    CPlugTree* b = new CCountedTree;
    CPlugTree* c = new CCountedTree;
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    EXPECT_EQ(b->GetParent(), root.Get());
    EXPECT_EQ(root->GetLastChild(), c);
    EXPECT_EQ(root->GetChildIndex(c), 2);

    // Removing index 0 of {a, b, c} moves the last child c into the gap, giving {c, b}, and clears
    // a's parent.
    CPlugTree* removed = root->RemoveChild(0u);
    EXPECT_EQ(removed, a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(ChildsOf(*root), (std::vector<CPlugTree*>{c, b}));
    // A node that is not a child is not found, so removing it returns null.
    EXPECT_EQ(root->RemoveChild(a), nullptr);
    EXPECT_EQ(root->GetChildIndex(a), -1);
    delete removed;
    EXPECT_EQ(CCountedTree::s_Deleted, 1u);

    root->AddChild(new CCountedTree);
    // DeleteAllChilds deletes c, b and the new child, bringing the count from 1 to 4.
    root->DeleteAllChilds();
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(root->GetLastChild(), nullptr);
    EXPECT_EQ(CCountedTree::s_Deleted, 4u);

    // The reflected remove deletes the child at the index.
    root->AddChild(new CCountedTree);
    CMwMemberPath path;
    path.SetFromMemberIds({CPlugTree::Member_Childs});
    path.ResetCursor();
    u32 index = 0;
    EXPECT_EQ(root->ParamSub(&path, &index), MwParam_Ok);
    EXPECT_EQ(CCountedTree::s_Deleted, 5u);
}

// A failed load lets go of what it made in the order it made it: a child
// made before its parent dies first and must leave the parent's list.
TEST_F(PlugTreeTest, ChildLetGoBeforeItsParentLeavesTheParentsList)
{
    CCountedTree::s_Deleted = 0;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* kept = new CCountedTree;
    CPlugTree* gone = new CCountedTree;
    // The test holds the only reference to `gone`. Its Release deletes the child while it is still
    // in root's list, and the list must then drop it.
    gone->AddRef();
    root->AddChild(kept);
    root->AddChild(gone);
    gone->Release();
    EXPECT_EQ(CCountedTree::s_Deleted, 1u);
    EXPECT_EQ(ChildsOf(*root), (std::vector<CPlugTree*>{kept}));
    // Releasing root deletes `kept`, the child still listed under it.
    root = nullptr;
    EXPECT_EQ(CCountedTree::s_Deleted, 2u);
}

TEST_F(PlugTreeTest, VisualIsPairedWithAShader)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    CMwNodRef<CPlugVisual> visual = NewBoxVisual({0, 0, 0}, {1, 1, 1});
    tree->SetVisual(visual.Get(), nullptr, true);
    // With a null shader, SetVisual gives the node a default material.
    ASSERT_NE(tree->GetShader(), nullptr);
    EXPECT_EQ(tree->GetShader()->GetClassId(), CPlugShaderMaterial::ClassId);

    // A node with a shader keeps it and empties its maps.
    CPlugShader* shader = tree->GetShader();
    CMwNodRef<CPlugBitmapAddress> map = new CPlugBitmapAddress;
    shader->SetMap(0, map.Get());
    ASSERT_EQ(shader->GetUsedMapCount(), 1u);
    tree->SetVisual(NewBoxVisual({0, 0, 0}, {2, 2, 2}), nullptr, true);
    EXPECT_EQ(tree->GetShader(), shader);
    // A new visual keeps the existing shader but clears its maps: one used map becomes none.
    EXPECT_EQ(shader->GetUsedMapCount(), 0u);

    // Dropping the visual drops the shader.
    tree->SetVisual(nullptr, nullptr, true);
    EXPECT_EQ(tree->GetShader(), nullptr);

    // The Shader member takes a shader only when the node has one.
    CMwNodRef<CPlugShader> other = new CPlugShaderMaterial;
    EXPECT_EQ(SetTreeMember(*tree, {CPlugTree::Member_Shader}, other.Get()), MwParam_Ok);
    // After the shader was dropped, setting the Shader member still returns Ok but leaves the node
    // without a shader.
    EXPECT_EQ(tree->GetShader(), nullptr);
}

TEST_F(PlugTreeTest, ChangeShaderClassKeepsTheColourBlock)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    tree->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    auto* material = static_cast<CPlugShaderGeneric*>(tree->GetShader());
    SPlugColorBlock colors = material->GetColorBlock();
    colors.m_Values[SPlugColorBlock::DiffuseRGB] = 0.25f;
    // A diffuse value of 0.25 is set so that the copy into the new shader class can be seen.
    material->SetColorBlock(colors);
    CPlugShader* apply = tree->ChangeShaderClass(CPlugShaderApply::ClassId);
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->GetClassId(), CPlugShaderApply::ClassId);
    EXPECT_EQ(static_cast<CPlugShaderGeneric*>(apply)->GetColorBlock().m_Values[SPlugColorBlock::DiffuseRGB],
              0.25f);

    CMwNodRef<CPlugTree> bare = new CPlugTree;
    // A node with no shader has nothing to change and returns null.
    EXPECT_EQ(bare->ChangeShaderClass(CPlugShaderApply::ClassId), nullptr);
}

TEST_F(PlugTreeTest, SpriteVisualsTakeTheSpriteShaders)
{
    // The sprite shader file must be in place before SetVisual, so the sprite visual can get its
    // shader.
    InstallSpriteShader();
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    CMwNodRef<CPlugVisualSprite> sprite = new CPlugVisualSprite;
    tree->SetVisual(sprite.Get(), nullptr, true);
    ASSERT_NE(tree->GetShader(), nullptr);
    EXPECT_TRUE(tree->GetShader()->IsKindOf(CPlugShaderSprite::ClassId));
    EXPECT_EQ(tree->GetShader()->GetFid(), nullptr);
    // A quad sprite refuses shader classes that are not sprite shaders.
    CPlugShader* spriteShader = tree->GetShader();
    // Asking for a material class gives back the current sprite shader unchanged.
    EXPECT_EQ(tree->ChangeShaderClass(CPlugShaderMaterial::ClassId), spriteShader);

    // Switching the sprite to rotated quads through the Visual path.
    u32 rotated = CPlugVisualSprite::ERenderMode_RotatedQuad;
    EXPECT_EQ(
        SetTreeMember(*tree, {CPlugTree::Member_Visual, CPlugVisualSprite::Member_RenderMode}, &rotated),
        MwParam_Ok);
    EXPECT_EQ(sprite->GetRenderMode(), rotated);
    // Setting the render mode through the tree's Visual member also swaps the node's shader to an
    // apply shader.
    EXPECT_EQ(tree->GetShader()->GetClassId(), CPlugShaderApply::ClassId);
}

TEST_F(PlugTreeTest, MissingSpriteShaderKeepsTheCurrentShader)
{
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    tree->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    CPlugShader* shader = tree->GetShader();
    // No sprite shader file is installed here, so the box's material stays and the failure is
    // logged.
    tree->SetVisual(new CPlugVisualSprite, nullptr, true);
    EXPECT_EQ(tree->GetShader(), shader);
    EXPECT_TRUE(CKnvTestEngine::Logged("built-in sprite shader could not be loaded"));
}

TEST_F(PlugTreeTest, BoundingBoxes)
{
    // Empty and childless: visible answers false, invisible true; box kept.
    CMwNodRef<CPlugTree> empty = new CPlugTree;
    EXPECT_FALSE(empty->UpdateBBox(true));
    empty->SetFlag(CPlugTree::Flag_IsVisible, false);
    EXPECT_TRUE(empty->UpdateBBox(true));
    EXPECT_EQ(empty->GetBBox().m_HalfSize.x, -1.f);

    // A unit box at (1, 0, 0) turned a quarter about y.
    CMwNodRef<CPlugTree> root = new CPlugTree;
    // The box spans x 0.5 to 1.5 and y, z -0.5 to 0.5: centre (1, 0, 0), half size 0.5.
    CPlugTree* child = root->AddVisualChild(NewBoxVisual({0.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f}));
    GmIso4 location = GmIso4Identity;
    // acos(0) is a quarter turn, which carries the centre from x = 1 to z = ±1. The z check uses
    // fabs to accept either sign.
    location.RotateY(std::acos(0.f));
    child->SetLocation(location);
    child->SetUseLocation(true);
    AddNamedChild(*root, 5); // an empty child adds nothing
    ASSERT_TRUE(root->UpdateBBox(true));
    const GmBox& box = root->GetBBox();
    EXPECT_NEAR(box.m_Center.x, 0.f, 1e-5f);
    EXPECT_NEAR(std::fabs(box.m_Center.z), 1.f, 1e-5f);
    EXPECT_NEAR(box.m_HalfSize.x, 0.5f, 1e-5f);
    EXPECT_NEAR(box.m_HalfSize.z, 0.5f, 1e-5f);
}

TEST_F(PlugTreeTest, VisibilityFromGeometry)
{
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* group = AddNamedChild(*root, 1);
    CPlugTree* full = group->AddVisualChild(NewBoxVisual({0, 0, 0}, {1, 1, 1}));
    CPlugTree* hollow = group->AddVisualChild(new CPlugVisualIndexedTriangles);
    // An indexed triangle list with no geometry is hidden, while the box stays visible.
    EXPECT_TRUE(root->UpdateVisibility());
    EXPECT_TRUE(full->IsVisible());
    EXPECT_FALSE(hollow->IsVisible());

    full->SetFlag(CPlugTree::Flag_IsVisible, false);
    hollow->SetFlag(CPlugTree::Flag_IsVisible, true);
    // The hollow node is hidden again even though it was forced visible. With both leaves hidden,
    // the group is hidden too and the call returns false.
    EXPECT_FALSE(root->HideEmpty());
    EXPECT_FALSE(group->IsVisible());
    EXPECT_FALSE(hollow->IsVisible());
}

TEST_F(PlugTreeTest, FlagChunksSetTheirBits)
{
    struct
    {
        u32 chunk;
        bool rFlag;
        u32 flags;
    } const cases[] = {
        {0x0904F010, false, 0x00000008 | 0xA002},
        {0x0904F010, true, 0x00000008 | 0xA002},
        {0x0904F013, false, 0x00000008 | 0x2002},
        {0x0904F013, true, 0x00000008 | 0xA002},
    };
    for (const auto& c : cases)
    {
        CMwNodRef<CPlugTree> tree = ReadWords({c.chunk, 0x00000008, MwChunk_End}, c.rFlag);
        EXPECT_EQ(tree->GetFlags(), c.flags | CPlugTree::Flag_LocationChanged)
            << std::hex << c.chunk << c.rFlag;
    }

    // With UseLocation the twelve floats follow; a stored sub-visual index is
    // clamped once loaded.
    const f32 t = 3.f;
    u32 tw;
    std::memcpy(&tw, &t, 4);
    const u32 one = 0x3F800000;
    // The flags word sets UseLocation and stores sub-visual index 5 from bit 17. Twelve floats
    // follow: an identity rotation, then the translation (3, 0, 0).
    CMwNodRef<CPlugTree> placed = ReadWords({0x0904F013, CPlugTree::Flag_UseLocation | (5u << 17), one, 0, 0,
                                             0, one, 0, 0, 0, one, tw, 0, 0, MwChunk_End},
                                            false);
    EXPECT_TRUE(placed->UsesLocation());
    EXPECT_EQ(placed->GetLocation().m_Trans.x, 3.f);
    // No visual was read, so the stored index 5 clamps to 0.
    EXPECT_EQ(placed->GetSubVisualIndex(), 0u);
}

TEST_F(PlugTreeTest, ChunksFromFilesAreChecked)
{
    // Counts beyond the bytes left fail the read before anything is sized.
    EXPECT_THROW(ReadWords({0x0904F006, 10, 0x7FFFFFFF, MwChunk_End}, false), CClassicBufferException);
    EXPECT_THROW(ReadWords({0x0904F00C, 0x40000000, MwChunk_End}, false), CClassicBufferException);
    // A chunk no class of the node knows cannot be passed.
    EXPECT_THROW(ReadWords({0x0904F014, MwChunk_End}, false), CClassicBufferException);
    // Tree references read as unresolved ids, even when there are none.
    CMwNodRef<CPlugTree> refs = ReadWords({0x0904F00C, 0, MwChunk_End}, false);
    EXPECT_TRUE(refs->HasFlag(CPlugTree::Flag_RefsUnresolved));
}

TEST_F(PlugTreeTest, OlderChunksAndOddChildren)
{
    const u32 one = 0x3F800000, two = 0x40000000;
    const std::vector<u32> location = {one, 0, 0, 0, one, 0, 0, 0, one, two, 0, 0};
    // The older placement chunk: its parent and solid references are dropped.
    CMwNodRef<CPlugTree> other = new CPlugTree;
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    // The flag word 1 makes the location follow. The parent and solid references handed out are
    // read and then left unused by the node.
    std::vector<u32> words = {0x09050001, 1};
    words.insert(words.end(), location.begin(), location.end());
    words.push_back(MwChunk_End);
    CMwNodRef<CPlugTree> placed = ReadWords(words, false, {other.Get(), solid.Get()});
    EXPECT_TRUE(placed->UsesLocation());
    EXPECT_EQ(placed->GetLocation().m_Trans.x, 2.f);
    EXPECT_EQ(placed->GetParent(), nullptr);
    EXPECT_EQ(placed->GetSolid(), nullptr);
    EXPECT_FALSE(ReadWords({0x09050002, 0, MwChunk_End}, false)->UsesLocation());

    // The older visual chunk: with a shader, a legacy shader body follows
    // (here one with no chunks) and replaces it by its conversion.
    CMwNodRef<CPlugVisual> visual = NewBoxVisual({0, 0, 0}, {1, 1, 1});
    // The first MwChunk_End ends the legacy shader body, which has no chunks, and the second ends
    // the tree.
    CMwNodRef<CPlugTree> legacy = ReadWords({0x09050000, MwChunk_End, MwChunk_End}, false, {visual.Get()});
    EXPECT_EQ(legacy->GetVisual(), visual.Get());
    ASSERT_NE(legacy->GetShader(), nullptr);
    EXPECT_TRUE(legacy->GetShader()->IsKindOf(CPlugShaderMaterial::ClassId));
    // With a visual but no second end word, reading the shader body runs out of data and throws.
    EXPECT_THROW(ReadWords({0x09050000, MwChunk_End}, false, {visual.Get()}), CClassicBufferException);
    // A null visual reference means no shader body follows, so one end word is enough.
    EXPECT_EQ(ReadWords({0x09050000, MwChunk_End}, false, {nullptr})->GetVisual(), nullptr);

    // A child that is not a tree, and a null child, are dropped.
    ClearLog();
    // Chunk 0x0904F006 with a count of one child. The single reference is a visual or null, and
    // either way the child list stays empty.
    EXPECT_EQ(ReadWords({0x0904F006, 10, 1, MwChunk_End}, false, {visual.Get()})->GetChildCount(), 0u);
    EXPECT_EQ(ReadWords({0x0904F006, 10, 1, MwChunk_End}, false, {nullptr})->GetChildCount(), 0u);
    EXPECT_EQ(CountInLog("Tree: a child that is not a tree is dropped"), 1u);
    EXPECT_EQ(CountInLog("Tree: a null child is dropped"), 1u);
}

TEST_F(PlugTreeTest, RoundTripKeepsChildrenRefsAndResources)
{
    CMwNodRef<CPlugTree> root = new CPlugTree;
    root->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    CPlugTree* a = AddNamedChild(*root, 1);
    AddNamedChild(*a, 2);
    CPlugTree* b = AddNamedChild(*root, 3);
    b->SetFlag(CPlugTree::Flag_IsPickable, true);
    GmIso4 location = GmIso4Identity;
    location.m_Trans.Set(1.f, 2.f, 3.f);
    b->SetLocation(location);
    b->SetUseLocation(true);

    // The saved bytes are also written out through WriteKnvReadSeedBytes, once in the binary form
    // and once as text with the R flag.
    WriteKnvReadSeedBytes("tree_round_trip", Save(root.Get()));
    WriteKnvReadSeedBytes("tree_text",
                          Save(root.Get(), CSystemNodArchive::Option_Text | CSystemNodArchive::Option_RFlag));
    CMwNodRef<CPlugTree> back = RoundTrip(root.Get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetChildCount(), 2u);
    EXPECT_EQ(back->GetChild(0)->GetParent(), back.Get());
    EXPECT_EQ(back->GetChild(0)->GetChild(0)->GetId(), MwId(2));
    EXPECT_TRUE(back->GetChild(1)->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_EQ(back->GetChild(1)->GetLocation().m_Trans.z, 3.f);
    ASSERT_NE(back->GetVisual(), nullptr);
    // The box visual holds 2 vertices, and the count is expected to survive the round trip.
    EXPECT_EQ(back->GetVisual()->GetVertexCount(), 2u);
    EXPECT_EQ(back->GetShader()->GetClassId(), CPlugShaderMaterial::ClassId);
}

TEST_F(PlugTreeTest, ANodeWithAModelWritesOnlyItsRootedChildren)
{
    CMwNodRef<CPlugSolid> model = new CPlugSolid;
    CMwNodRef<CPlugTree> root = new CPlugTree;
    root->SetVisual(NewBoxVisual({0, 0, 0}, {1, 1, 1}), nullptr, true);
    root->SetModel(model.Get());
    AddNamedChild(*root, 1);
    // The second child is not rooted, so it is expected to be left out of the save.
    AddNamedChild(*root, 2)->SetIsRooted(false);

    const std::string bytes = Save(root.Get());
    WriteKnvReadSeedBytes("tree_with_model", bytes);
    // Only the rooted child, which has no model, writes its resources.
    EXPECT_EQ(CountWord(bytes, 0x0904F012), 1u);
    CMwNodRef<CPlugTree> back = RoundTrip(root.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetChildCount(), 1u);
    EXPECT_NE(back->GetModel(), nullptr);

    root->SetModel(nullptr);
    // Without a model, the root and both children each write the chunk, giving 3.
    EXPECT_EQ(CountWord(Save(root.Get()), 0x0904F012), 3u);
}

TEST_F(PlugTreeTest, ChildrenThatWouldBreakTheTreeAreDropped)
{
    // A child repeated, and a child that holds its own parent.
    CMwNodRef<CCountedTree> root = new CCountedTree;
    auto* a = new CCountedTree;
    auto* c = new CCountedTree;
    root->AddChild(a);
    root->AddChild(c);
    // Pushing straight onto Childs goes around AddChild, so a can appear twice and c can list root
    // as its child.
    root->Childs().Add(a);
    c->Childs().Add(root.Get());
    const std::string bytes = Save(root.Get());
    WriteKnvReadSeedBytes("tree_cycle_and_repeated_child", bytes);
    // The extra entries are taken out again after saving, so the live tree can be released
    // normally.
    root->Childs().RemoveLast();
    c->Childs().RemoveLast();

    ClearLog();
    CMwNodRef<CMwNod> back = Load(bytes);
    ASSERT_TRUE(back && back->IsKindOf(CPlugTree::ClassId));
    auto* tree = static_cast<CPlugTree*>(back.Get());
    ASSERT_EQ(tree->GetChildCount(), 2u);
    EXPECT_EQ(tree->GetParent(), nullptr);
    // On load the repeated a and c's child pointing back at root are dropped, each logged once.
    EXPECT_EQ(tree->GetChild(1)->GetChildCount(), 0u);
    EXPECT_EQ(CountInLog("Tree: a child that already has a place is dropped"), 1u);
    EXPECT_EQ(CountInLog("Tree: a child that holds its parent is dropped"), 1u);
}

TEST_F(PlugTreeTest, RemovingTheGeneratorKeepsItsOutputAsAuthoredContent)
{
    CMwNodRef<CTestGenerator> generator = new CTestGenerator;
    CMwNodRef<CPlugTree> tree = new CPlugTree;
    tree->SetGenerator(generator.Get(), true);
    ASSERT_EQ(tree->GetChildCount(), 2u);
    // Generated children are not rooted.
    EXPECT_FALSE(tree->GetChild(0)->IsRootedNode());

    tree->SetGenerator(nullptr, false);
    EXPECT_EQ(tree->GetGenerator(), nullptr);
    // Letting go of the generator this way does not call its ungenerate step. The children stay,
    // become rooted and lose their ids.
    EXPECT_EQ(generator->m_Ungenerated, 0u);
    ASSERT_EQ(tree->GetChildCount(), 2u);
    for (CPlugTree* child : ChildsOf(*tree))
    {
        EXPECT_TRUE(child->HasFlag(CPlugTree::Flag_IsRooted));
        EXPECT_TRUE(child->GetId().IsUnassigned());
    }

    // Generate runs the generator only when forced or when nothing is made.
    CMwNodRef<CPlugTree> other = new CPlugTree;
    other->SetGenerator(generator.Get(), false);
    // The first Generate runs because nothing has been made yet. The second does nothing, and only
    // the forced call runs again.
    other->Generate(false);
    EXPECT_EQ(generator->m_Generated, 2u);
    other->Generate(false);
    EXPECT_EQ(generator->m_Generated, 2u);
    other->Generate(true);
    EXPECT_EQ(generator->m_Generated, 3u);
    // Passing true when removing the generator also removes what it made.
    other->SetGenerator(nullptr, true);
    EXPECT_EQ(other->GetChildCount(), 0u);
}

TEST_F(PlugTreeTest, ShaderOverridesFormAStack)
{
    CMwNodRef<CPlugTree> root = new CPlugTree;
    CPlugTree* child = AddNamedChild(*root, 1);
    CMwNodRef<CPlugShader> first = new CPlugShaderMaterial;
    CMwNodRef<CPlugShader> second = new CPlugShaderMaterial;
    // The recursive add reaches the child as well. The plain add of `second` stacks only on root
    // and refuses a second push of the same shader.
    root->AddShaderOverrideRecursive(first.Get());
    EXPECT_TRUE(root->AddShaderOverride(second.Get()));
    EXPECT_FALSE(root->AddShaderOverride(second.Get()));
    EXPECT_EQ(root->GetShaderOverride(), second.Get());
    EXPECT_EQ(child->GetShaderOverride(), first.Get());
    EXPECT_TRUE(root->RemoveShaderOverride(second.Get()));
    EXPECT_EQ(root->GetShaderOverride(), first.Get());
    root->RemoveShaderOverrideRecursive(first.Get());
    EXPECT_EQ(child->GetShaderOverride(), nullptr);
    // After both removals, `first` is no longer on root's stack, so removing it again fails.
    EXPECT_FALSE(root->RemoveShaderOverride(first.Get()));
}

TEST_F(PlugTreeTest, MemberPathLeadsDownToANode)
{
    CMwNodRef<CPlugTree> root = new CPlugTree;
    AddNamedChild(*root, 1);
    CPlugTree* b = AddNamedChild(*root, 2);
    CPlugTree* b0 = AddNamedChild(*b, 3);
    CMwMemberPath path;
    bool found = false;
    root->GetMemberPathTo(path, b0, found);
    ASSERT_TRUE(found);
    // [Childs, 1, Childs, 0], stored last first.
    ASSERT_EQ(path.GetCount(), 4u);
    // Entry 0 of the tree's member table is the Childs member the path starts with.
    const CMwMemberInfo* childs = CMwClassInfo::FromClassId(CPlugTree::ClassId)->GetMemberTable()[0];
    EXPECT_EQ(path.GetKind(3), u32(MwPathKind_Member));
    EXPECT_EQ(path.GetValue(3), reinterpret_cast<uptr>(childs));
    EXPECT_EQ(path.GetValue(2), 1u);
    EXPECT_EQ(path.GetKind(1), u32(MwPathKind_Member));
    EXPECT_EQ(path.GetKind(0), u32(MwPathKind_Index));
    EXPECT_EQ(path.GetValue(0), 0u);
    CMwNodRef<CPlugTree> stranger = new CPlugTree;
    root->GetMemberPathTo(path, stranger.Get(), found);
    EXPECT_FALSE(found);
    // Contains looks downward only: root holds b0, but b does not hold its parent.
    EXPECT_TRUE(root->Contains(b0));
    EXPECT_FALSE(b->Contains(root.Get()));
}
