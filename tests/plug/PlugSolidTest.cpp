/*
 * Tests CPlugSolid: the names and numeric ids it gives tree nodes when a tree is attached, its
 * reflected members, model and instance links, tree ownership and reference counts, reading of
 * chunk bodies, and engine-file round trips. Helpers build named trees and read or write members
 * through member paths. RoundTrip saves a solid with CSystemNodArchive into a memory stream,
 * passes the bytes to WriteKnvReadSeed, and loads a second solid from them. Each test makes its
 * own solids and holds them in CMwNodRef, so they are released when the test ends.
 */
#include "plug/solid/PlugSolid.h"
#include "PlugFuzzSeed.h"
#include "foundation/LogCapture.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/base/PlugEngine.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSurface.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisual3D.h"
#include "plug/visual/PlugVisualIndexedTriangles.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Rooted defaults to set; tests pass false for nodes whose duplicate names the solid is expected
// to leave alone.
CPlugTree* Named(const char* name, bool rooted = true)
{
    CPlugTree* node = new CPlugTree;
    node->SetId(MwId::CreateFromName(name));
    node->SetFlag(CPlugTree::Flag_IsRooted, rooted);
    return node;
}

std::string NameOf(const CPlugTree* node)
{
    return node->GetId().GetName().GetText();
}

// Reads one member through a one-element path and reports the member id in hex on failure. If the
// holder gets no value pointer it returns a value-initialised T, so the test goes on without
// dereferencing null.
template <class T>
T GetSolid(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << memberId;
    return out.m_Value ? *static_cast<const T*>(out.m_Value) : T{};
}

// A path of several ids reaches through one member into the node it holds, as the Tree then
// IsVisible path below does. The ParamSet code is returned for the caller to check.
u32 SetSolidMember(CMwNod& nod, std::initializer_list<u32> ids, const void* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds(ids);
    return nod.ParamSet(&path, value);
}

// A solid whose tree is a root "Boat" with a "Hull" holding a "Mast".
CMwNodRef<CPlugSolid> NewBoatSolid()
{
    // The children are added before SetTree, so the whole subtree is present when the solid takes
    // it. The three mass values differ from the defaults, so a round trip can check each one.
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    CPlugTree* root = Named("Boat");
    CPlugTree* hull = Named("Hull");
    hull->AddChild(Named("Mast"));
    root->AddChild(hull);
    solid->SetTree(root);
    solid->GetMassProperties().m_Mass = 250.0f;
    solid->GetMassProperties().m_CentreOfMass.Set(0.0f, -0.5f, 0.25f);
    solid->GetMassProperties().m_MaxDistPerStep = 0.7f;
    return solid;
}

// Saves the solid as an engine file in memory and loads a new solid from it.
CMwNodRef<CPlugSolid> RoundTrip(CPlugSolid& solid, u32 options, const char* seedName)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, &solid, options));
    // The saved bytes go to WriteKnvReadSeed under seedName before the stream is loaded back.
    WriteKnvReadSeed(seedName, stream);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    EXPECT_TRUE(loader.LoadFromMemoryKeepFid(&stream, out));
    // The returned reference is built before held is destroyed, so the loaded nod is not left
    // unheld in between.
    CMwNodRef<CMwNod> held = out;
    // The load has to produce a new object, not hand back the solid that was saved.
    EXPECT_NE(out, &solid);
    EXPECT_TRUE(out && out->IsKindOf(CPlugSolid::ClassId));
    // An empty reference stands for a failed load or a nod of another class, so callers check it
    // with ASSERT_TRUE.
    return CMwNodRef<CPlugSolid>(out && out->IsKindOf(CPlugSolid::ClassId) ? static_cast<CPlugSolid*>(out)
                                                                           : nullptr);
}

// Every node of the subtree has the solid as its owner.
bool AllOwnedBy(const CPlugTree* node, const CPlugSolid* solid)
{
    // Walks depth first and stops at the first node with another owner.
    if (node->GetSolid() != solid)
        return false;
    for (u32 i = 0; i < node->GetChildCount(); ++i)
        if (!AllOwnedBy(node->GetChild(i), solid))
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------- ids

TEST(PlugSolidIds, RepeatedNamesGetNumberedSuffixes)
{
    struct SCase
    {
        std::vector<const char*> m_Names;
        std::vector<const char*> m_Expected;
    };
    // Names are siblings under the root. A suffix is an underscore then the number padded to two
    // characters, so 1 becomes "_ 1" and 39 becomes "_39". Each name keeps its own counter, as
    // Sail and Jib show.
    const SCase cases[] = {
        {{"Wheel", "Wheel", "Wheel"}, {"Wheel", "Wheel_ 1", "Wheel_ 2"}},
        // A suffix already taken earlier in the walk is skipped.
        {{"Wheel", "Wheel_ 1", "Wheel"}, {"Wheel", "Wheel_ 1", "Wheel_ 2"}},
        {{"Sail", "Jib", "Sail", "Jib"}, {"Sail", "Jib", "Sail_ 1", "Jib_ 1"}},
    };
    // Each case uses a fresh solid and a root "Car", and only the children are compared.
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        CPlugTree* root = Named("Car");
        for (const char* name : c.m_Names)
            root->AddChild(Named(name));
        solid->SetTree(root);
        for (u32 i = 0; i < c.m_Expected.size(); ++i)
            EXPECT_EQ(NameOf(root->GetChild(i)), c.m_Expected[i]) << i;
    }
}

TEST(PlugSolidIds, NumbersBelowNextIdAndUnassignedIds)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    solid->SetNextId(5);
    CPlugTree* root = Named("Root");
    CPlugTree* seven = new CPlugTree;
    seven->SetId(MwId(7));
    CPlugTree* three = new CPlugTree;
    three->SetId(MwId(3));
    CPlugTree* threeAgain = new CPlugTree;
    threeAgain->SetId(MwId(3));
    CPlugTree* none = new CPlugTree;
    root->AddChild(seven);
    root->AddChild(three);
    root->AddChild(threeAgain);
    root->AddChild(none);
    // With NextId 5: id 7 is not below 5 and becomes 5 (NextId 6). The first 3 is below 5 and
    // kept. The second 3 repeats it and becomes 6 (NextId 7). The node without an id gets 7, which
    // leaves NextId at 8.
    solid->SetTree(root);
    EXPECT_EQ(seven->GetId(), MwId(5));
    EXPECT_EQ(three->GetId(), MwId(3));
    EXPECT_EQ(threeAgain->GetId(), MwId(6));
    EXPECT_EQ(none->GetId(), MwId(7));
    EXPECT_EQ(solid->GetNextId(), 8u);
}

TEST(PlugSolidIds, NonRootedNodesKeepDuplicatesAndRootedOnesBelowThemAreUnique)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    CPlugTree* root = Named("Root");
    CPlugTree* generatedA = Named("Gen", false);
    CPlugTree* generatedB = Named("Gen", false);
    root->AddChild(generatedA);
    root->AddChild(generatedB);
    // Many rooted nodes below a non-rooted one: more than the tables are
    // first sized for.
    for (u32 i = 0; i < 40; ++i)
        generatedA->AddChild(Named("Bolt"));
    // The two non-rooted "Gen" nodes keep the same name, but the 40 rooted "Bolt" nodes below one
    // of them still get suffixes 1 to 39.
    solid->SetTree(root);
    EXPECT_EQ(NameOf(generatedA), "Gen");
    EXPECT_EQ(NameOf(generatedB), "Gen");
    EXPECT_EQ(NameOf(generatedA->GetChild(0)), "Bolt");
    EXPECT_EQ(NameOf(generatedA->GetChild(1)), "Bolt_ 1");
    EXPECT_EQ(NameOf(generatedA->GetChild(39)), "Bolt_39");
}

// ---------------------------------------------------------------- members

TEST(PlugSolid, MembersAndTheirDefaults)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    // The solid exposes eight reflected members. The defaults below are read back through the
    // reflection, not through the accessors.
    EXPECT_EQ(solid->GetMemberCount(), 8u);
    EXPECT_EQ(GetSolid<f32>(*solid, CPlugSolid::Member_Mass), 1.0f);
    EXPECT_EQ(GetSolid<f32>(*solid, CPlugSolid::Member_LinearFluidFriction), 0.1f);
    EXPECT_EQ(GetSolid<f32>(*solid, CPlugSolid::Member_AngularFluidFriction), 0.3f);
    EXPECT_EQ(GetSolid<f32>(*solid, CPlugSolid::Member_MaxDistPerStep), 0.3f);
    EXPECT_EQ(GetSolid<u32>(*solid, CPlugSolid::Member_UseModel), 1u);
    EXPECT_EQ(solid->GetNextId(), 1u);
    EXPECT_TRUE(solid->IsKindOf(0x0902B000));

    const f32 mass = 40.0f;
    // A reflected set of Mass or MaxDistPerStep writes straight into the mass properties.
    EXPECT_EQ(SetSolidMember(*solid, {CPlugSolid::Member_Mass}, &mass), MwParam_Ok);
    EXPECT_EQ(solid->GetMassProperties().m_Mass, 40.0f);
    const f32 step = 2.0f;
    EXPECT_EQ(SetSolidMember(*solid, {CPlugSolid::Member_MaxDistPerStep}, &step), MwParam_Ok);
    EXPECT_EQ(solid->GetMassProperties().m_MaxDistPerStep, 2.0f);
}

TEST(PlugSolid, SettingTheTreeMemberIsRefusedButPathsGoOnIntoTheTree)
{
    CMwNodRef<CPlugSolid> solid = NewBoatSolid();
    CPlugTree* tree = solid->GetTree();
    CPlugTree* other = new CPlugTree;
    GetLog().GetCollector().Reset();
    // The set reports Ok, yet the tree stays and only the log message appears; other is never
    // taken, so the test deletes it itself.
    EXPECT_EQ(SetSolidMember(*solid, {CPlugSolid::Member_Tree}, other), MwParam_Ok);
    EXPECT_EQ(solid->GetTree(), tree);
    EXPECT_NE(LogText().find("Please use EditSolid to edit the solid!\r\n"), std::string::npos);
    delete other;

    // A path that goes on past Tree is applied to the current tree, so IsVisible can be cleared
    // through the solid.
    const u32 off = 0;
    EXPECT_EQ(SetSolidMember(*solid, {CPlugSolid::Member_Tree, CPlugTree::Member_IsVisible}, &off),
              MwParam_Ok);
    EXPECT_FALSE(tree->IsVisible());
}

TEST(PlugSolid, SettingTheModelMemberToNullDetaches)
{
    CMwNodRef<CPlugSolid> model = NewBoatSolid();
    CMwNodRef<CPlugSolid> other = NewBoatSolid();
    CMwNodRef<CPlugSolid> solid = model->Instantiate();
    // On an instance a non-null model set is ignored. A null set detaches the model but keeps the
    // copied tree, so Mast is still found.
    EXPECT_EQ(SetSolidMember(*solid, {CPlugSolid::Member_Model}, other.Get()), MwParam_Ok);
    EXPECT_EQ(solid->GetModel(), model.Get());
    EXPECT_EQ(SetSolidMember(*solid, {CPlugSolid::Member_Model}, nullptr), MwParam_Ok);
    EXPECT_EQ(solid->GetModel(), nullptr);
    ASSERT_NE(solid->GetTree(), nullptr);
    EXPECT_NE(solid->FindTreeById(MwId::CreateFromName("Mast")), nullptr);
}

// ---------------------------------------------------------------- trees and models

TEST(PlugSolid, InstanceCopiesTheModelTreeAndMass)
{
    CMwNodRef<CPlugSolid> model = NewBoatSolid();
    CMwNodRef<CPlugSolid> instance = model->Instantiate();
    ASSERT_NE(instance->GetTree(), nullptr);
    // The instance gets its own copy of the tree, and every node of that copy is owned by the
    // instance while the model's nodes stay with the model.
    EXPECT_NE(instance->GetTree(), model->GetTree());
    EXPECT_TRUE(AllOwnedBy(instance->GetTree(), instance.Get()));
    EXPECT_TRUE(AllOwnedBy(model->GetTree(), model.Get()));
    const MwId mast = MwId::CreateFromName("Mast");
    // A copied node keeps the model's name id and points at the model solid, so FindTreeByModelId
    // and FindTreeById return the same node.
    CPlugTree* copy = instance->FindTreeByModelId(mast);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetModel(), model.Get());
    EXPECT_EQ(instance->FindTreeById(mast), copy);
    EXPECT_EQ(instance->GetMassProperties().m_Mass, 250.0f);
    EXPECT_EQ(instance->GetMassProperties().m_Tree, instance->GetTree());
    // An empty id matches no node.
    EXPECT_EQ(instance->FindTreeById(MwId()), nullptr);

    // Switching UseModel off keeps the tree.
    CPlugTree* tree = instance->GetTree();
    instance->SetUseModel(false);
    EXPECT_EQ(instance->GetTree(), tree);
}

TEST(PlugSolid, ModelLoopsAreRefused)
{
    CMwNodRef<CPlugSolid> a = NewBoatSolid();
    // b is an instance of a and c an instance of b. Making a its own model, or making c its model,
    // would lead back to a, so both are refused and a keeps its tree.
    CMwNodRef<CPlugSolid> b = a->Instantiate();
    CMwNodRef<CPlugSolid> c = b->Instantiate();
    CPlugTree* tree = a->GetTree();
    GetLog().GetCollector().Reset();
    a->SetModel(a.Get());
    a->SetModel(c.Get());
    EXPECT_EQ(a->GetModel(), nullptr);
    EXPECT_EQ(a->GetTree(), tree);
    EXPECT_NE(LogText().find("Solid: a model that leads back to the solid is refused"), std::string::npos);
}

TEST(PlugSolid, AddTreeKeepsAForeignRootAsFirstChild)
{
    // A root of another tree class (as a level-of-detail tree would be).
    class CForeignTree : public CPlugTree
    {
    public:
        // Only the class id differs from CPlugTree, which is enough for AddTree to treat this root
        // as foreign.
        u32 GetClassId() const override { return CPlugTree::ClassId + 0x1000; }
    };
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    CForeignTree* foreign = new CForeignTree;
    foreign->AddChild(Named("Lod0"));
    solid->SetTree(foreign);
    CPlugTree* added = Named("Flag");
    // AddTree wraps the foreign root: a new plain CPlugTree root takes the foreign tree as child 0
    // and the added tree as child 1. The foreign tree's own children are left as they were.
    solid->AddTree(added);
    CPlugTree* root = solid->GetTree();
    ASSERT_NE(root, foreign);
    EXPECT_EQ(root->GetClassId(), CPlugTree::ClassId);
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(root->GetChild(0), foreign);
    EXPECT_EQ(root->GetChild(1), added);
    EXPECT_EQ(foreign->GetChildCount(), 1u);
    EXPECT_TRUE(AllOwnedBy(root, solid.Get()));

    CMwNodRef<CPlugSolid> empty = new CPlugSolid;
    // On a solid without a tree, AddTree makes a root that has the added tree as its only child.
    empty->AddTree(Named("Only"));
    ASSERT_NE(empty->GetTree(), nullptr);
    EXPECT_EQ(empty->GetTree()->GetChildCount(), 1u);
}

TEST(PlugSolid, DefaultBoxTreeAndDetach)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    solid->CreateDefaultBoxTree();
    CPlugTree* root = solid->GetTree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetSolid(), solid.Get());
    EXPECT_EQ(solid->GetMassProperties().m_Tree, root);
    // A red box of half extents 1, reporting as a triangle visual.
    const CPlugVisual3D* box = static_cast<const CPlugVisual3D*>(root->GetVisual());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClassId(), 0x09028000u);
    // 36 vertices matches six faces of two triangles with three corners each, for a box spanning
    // -1 to 1 on each axis.
    EXPECT_EQ(box->GetVertexCount(), 36u);
    EXPECT_EQ(box->GetBBox().m_HalfSize, (GmVec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(box->GetVertices()[0].m_Position, (GmVec3{-1.0f, -1.0f, -1.0f}));
    for (u32 c = 0; c < 4; ++c)
        EXPECT_EQ(box->GetVertices()[35].m_Color[c], c == 0 || c == 3 ? 1.0f : 0.0f);
    // DetachTree hands back the root, clears its owner and clears both the solid's tree and the
    // mass tree. The caller then deletes it.
    CPlugTree* detached = solid->DetachTree();
    EXPECT_EQ(detached, root);
    EXPECT_EQ(detached->GetSolid(), nullptr);
    EXPECT_EQ(solid->GetTree(), nullptr);
    EXPECT_EQ(solid->GetMassProperties().m_Tree, nullptr);
    delete detached;
}

namespace
{
// A tree that counts its destructions.
class CCountedTree : public CPlugTree
{
public:
    // The counter is held by reference, so it has to outlive every counted tree.
    explicit CCountedTree(int& destroyed) : m_Destroyed(destroyed) {}
    ~CCountedTree() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};
} // namespace

// A tree the solid shares with another counted holder outlives the solid
// (and a replacement by SetTree, and DetachTree), leaves the solid, and is
// freed once, by its last holder.
TEST(PlugSolid, TreeSharedWithAnotherHolderIsFreedOnce)
{
    int destroyed = 0;
    CMwNodRef<CPlugTree> held;
    {
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        held = new CCountedTree(destroyed);
        solid->SetTree(held.Get());
        // SetTree takes a reference of its own, making two with held.
        EXPECT_EQ(held->GetRefCount(), 2u);
        EXPECT_EQ(held->GetSolid(), solid.Get());
    }
    EXPECT_EQ(destroyed, 0);
    // When the solid goes away, the tree keeps only held's reference and no longer names an owner.
    EXPECT_EQ(held->GetRefCount(), 1u);
    EXPECT_EQ(held->GetSolid(), nullptr);
    held.Reset();
    EXPECT_EQ(destroyed, 1);

    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    held = new CCountedTree(destroyed);
    solid->SetTree(held.Get());
    // The replaced tree stays alive through held, and its owner is cleared.
    solid->SetTree(new CCountedTree(destroyed));
    EXPECT_EQ(destroyed, 1) << "the replaced tree is still held";
    EXPECT_EQ(held->GetSolid(), nullptr);
    // Putting held back replaces the unheld second tree, which is destroyed at this point. Once
    // detached, held's count is back to 1.
    solid->SetTree(held.Get());
    CPlugTree* detached = solid->DetachTree();
    EXPECT_EQ(destroyed, 2) << "the tree only the solid held goes when replaced";
    EXPECT_EQ(detached, held.Get());
    EXPECT_EQ(held->GetRefCount(), 1u);
    // Nothing else holds the last tree, so releasing held makes three destructions.
    solid.Reset();
    held.Reset();
    EXPECT_EQ(destroyed, 3);
}

// ---------------------------------------------------------------- chunks

TEST(PlugSolidChunks, ListAndWrittenChunks)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    // Sixteen chunk ids are listed. Entries 1 to 15 are the class id plus 0 to 14, and all of them
    // can be read.
    ASSERT_EQ(solid->GetChunkCount(), 16u);
    EXPECT_EQ(solid->GetChunkId(0), 0x01001000u);
    std::vector<u32> written;
    for (u32 i = 1; i < 16; ++i)
    {
        const u32 id = solid->GetChunkId(i);
        EXPECT_EQ(id, CPlugSolid::ClassId + i - 1);
        EXPECT_TRUE(solid->GetChunkFlags(id) & MwChunk_Read);
        if (solid->GetChunkFlags(id) & MwChunk_Write)
            written.push_back(id);
    }
    // Only these four ids are also written.
    EXPECT_EQ(written, (std::vector<u32>{0x09005000, 0x09005007, 0x0900500D, 0x0900500E}));
}

TEST(PlugSolidChunks, OldFormsAreReadExactly)
{
    struct SCase
    {
        u32 m_Chunk;
        u32 m_Bytes;
    };
    // Empty bodies, the older mass, and the two skipped forms.
    const SCase cases[] = {{0x09005001, 0},  {0x09005005, 0},  {0x09005008, 0}, {0x09005009, 0},
                           {0x09005006, 60}, {0x0900500B, 32}, {0x0900500C, 72}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_Chunk);
        // One float more than the body, holding 0, 1, 2 and so on. For 60 bytes that is 16 floats,
        // and a read that takes exactly 60 bytes leaves 4.
        std::vector<f32> floats(c.m_Bytes / 4 + 1, 0.0f);
        for (u32 i = 0; i < floats.size(); ++i)
            floats[i] = static_cast<f32>(i);
        CClassicBufferMemory stream;
        stream.Write(floats.data(), static_cast<u32>(floats.size() * 4));
        stream.Rewind();
        CClassicArchive in;
        in.OpenRead(&stream);
        CMwNodRef<CPlugSolid> solid = new CPlugSolid;
        EXPECT_EQ(solid->ArchiveChunk(in, c.m_Chunk), 0u);
        in.CloseRead();
        // One float is left over after the body.
        EXPECT_EQ(stream.GetRemaining(), 4u);
        // The floats equal their indices, so the values show the layout: mass from word 2, centre
        // z from word 5, and inverse inertia from words 6 to 14 (m[8] is 14). That makes 15 words,
        // which is 60 bytes.
        if (c.m_Chunk == 0x09005006)
        {
            const GmMassProperties& mass = solid->GetMassProperties();
            EXPECT_EQ(mass.m_Mass, 2.0f);
            EXPECT_EQ(mass.m_CentreOfMass.z, 5.0f);
            EXPECT_EQ(mass.m_InverseInertia.m[0], 6.0f);
            EXPECT_EQ(mass.m_InverseInertia.m[8], 14.0f);
        }
    }
}

TEST(PlugSolidChunks, OldTreeFormWithoutTreeReadsItsFlags)
{
    // UseModel off, no model, kind 5 (no tree), two flags.
    const u32 words[] = {0, 0, 5, 1, 1, 0xABCD};
    CClassicBufferMemory stream;
    stream.Write(words, sizeof(words));
    stream.Rewind();
    CClassicArchive in;
    in.OpenRead(&stream);
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    solid->ArchiveChunk(in, 0x0900500A);
    in.CloseRead();
    // Five words are read and the sixth, 0xABCD, is left over.
    EXPECT_EQ(stream.GetRemaining(), 4u);
    EXPECT_FALSE(solid->GetUseModel());
    EXPECT_EQ(solid->GetTree(), nullptr);
}

TEST(PlugSolidFiles, PlainSolidRoundTrip)
{
    CMwNodRef<CPlugSolid> solid = NewBoatSolid();
    // NextId 9 is expected to survive the file unchanged.
    solid->SetNextId(9);
    CMwNodRef<CPlugSolid> back = RoundTrip(*solid, 0, "solid_plain");
    ASSERT_TRUE(back);
    ASSERT_NE(back->GetTree(), nullptr);
    EXPECT_TRUE(AllOwnedBy(back->GetTree(), back.Get()));
    EXPECT_EQ(back->GetMassProperties().m_Tree, back->GetTree());
    EXPECT_NE(back->FindTreeById(MwId::CreateFromName("Mast")), nullptr);
    EXPECT_EQ(back->GetNextId(), 9u);
    EXPECT_EQ(back->GetMassProperties().m_Mass, 250.0f);
    EXPECT_EQ(back->GetMassProperties().m_CentreOfMass.y, -0.5f);
    EXPECT_EQ(back->GetMassProperties().m_MaxDistPerStep, 0.7f);
    EXPECT_EQ(back->GetModel(), nullptr);
}

TEST(PlugSolidFiles, InstanceWithAndWithoutTheRLetter)
{
    CMwNodRef<CPlugSolid> model = NewBoatSolid();
    CMwNodRef<CPlugSolid> instance = model->Instantiate();

    // With no options, the loaded copy keeps a model and UseModel, and its tree nodes can still be
    // found by model id.
    CMwNodRef<CPlugSolid> withModel = RoundTrip(*instance, 0, "solid_instance");
    ASSERT_TRUE(withModel);
    ASSERT_NE(withModel->GetModel(), nullptr);
    EXPECT_TRUE(withModel->GetUseModel());
    ASSERT_NE(withModel->GetTree(), nullptr);
    EXPECT_NE(withModel->FindTreeByModelId(MwId::CreateFromName("Mast")), nullptr);

    // The "R" letter sets the model aside: the full tree, no model.
    CMwNodRef<CPlugSolid> flat = RoundTrip(*instance, CSystemNodArchive::Option_RFlag, "solid_instance_r");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetModel(), nullptr);
    ASSERT_NE(flat->GetTree(), nullptr);
    EXPECT_NE(flat->FindTreeById(MwId::CreateFromName("Mast")), nullptr);
    // Saving with the R option leaves the instance's own model link as it was.
    EXPECT_EQ(instance->GetModel(), model.Get());
}

TEST(PlugSolidFiles, ModelWithoutUseModelGetsItsOwnCopyOfTheModelTree)
{
    CMwNodRef<CPlugSolid> model = NewBoatSolid();
    CMwNodRef<CPlugSolid> instance = model->Instantiate();
    instance->SetUseModel(false);
    // With UseModel off the loaded solid still has a model, but it holds a tree separate from the
    // model's tree.
    CMwNodRef<CPlugSolid> back = RoundTrip(*instance, 0, "solid_instance_private");
    ASSERT_TRUE(back);
    ASSERT_NE(back->GetModel(), nullptr);
    EXPECT_FALSE(back->GetUseModel());
    ASSERT_NE(back->GetTree(), nullptr);
    EXPECT_NE(back->GetTree(), back->GetModel()->GetTree());
    EXPECT_NE(back->FindTreeByModelId(MwId::CreateFromName("Hull")), nullptr);
}

TEST(PlugSolidFiles, OwnResourceCopiesLetTheReadResourcesGo)
{
    // No model and UseModel off: the loaded tree takes copies of the visual
    // and shader it was read with; the read ones must go with the load (a
    // leak fails this test under the leak checker).
    CMwNodRef<CPlugSolid> solid = NewBoatSolid();
    CMwNodRef<CPlugVisualIndexedTriangles> visual = new CPlugVisualIndexedTriangles;
    visual->SetVertexCount(3);
    const GmVec3 corners[3] = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    for (u32 i = 0; i < 3; ++i)
        visual->GetVertices()[i] = CPlugVertex{corners[i], {0.f, 0.f, -1.f}, {1.f, 1.f, 1.f, 1.f}};
    CPlugTree* mast = solid->FindTreeById(MwId::CreateFromName("Mast"));
    ASSERT_NE(mast, nullptr);
    // No shader is passed, yet the next line requires the mast to have one after this call.
    mast->SetVisual(visual.Get(), nullptr, true);
    ASSERT_NE(mast->GetShader(), nullptr);
    solid->SetUseModel(false);

    // The round trip must log nothing.
    CLogCapture log;
    CMwNodRef<CPlugSolid> back = RoundTrip(*solid, 0, "solid_own_resources");
    EXPECT_EQ(log.Text(), "");
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->GetUseModel());
    const CPlugTree* backMast = back->FindTreeById(MwId::CreateFromName("Mast"));
    ASSERT_NE(backMast, nullptr);
    ASSERT_NE(backMast->GetVisual(), nullptr);
    EXPECT_EQ(backMast->GetVisual()->GetClassId(), CPlugVisualIndexedTriangles::ClassId);
    EXPECT_EQ(backMast->GetVisual()->GetVertexCount(), 3u);
    EXPECT_NE(backMast->GetShader(), nullptr);
    // The copies are held by the tree alone.
    EXPECT_EQ(backMast->GetVisual()->GetRefCount(), 1u);
    EXPECT_EQ(backMast->GetShader()->GetRefCount(), 1u);
}

// ---------------------------------------------------------------- reachability

TEST(PlugSolid, ServedByTheResourceEngineAndSearchedInItsFolder)
{
    CPlugEngine plug;
    // The resource engine can create a solid from its class id alone. held keeps it alive to the
    // end of the test.
    CMwNod* made = plug.CreateNodByClassId(CPlugSolid::ClassId, nullptr);
    CMwNodRef<CMwNod> held = made;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassId(), CPlugSolid::ClassId);

    CSystemEngine engine;
    CPlugSolid::AddSearchFolder(engine);
    // After AddSearchFolder, the first search folder for the class has a non-negative index and
    // reads as the media solid path.
    s32 it = engine.GetFirstSearchFolder(CPlugSolid::ClassId);
    ASSERT_GE(it, 0);
    CFastString folder;
    engine.GetNextSearchFolder(it, folder);
    EXPECT_STREQ(folder.GetText(), "Media\\Solid\\");
}
