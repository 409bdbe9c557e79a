// The container's members, procedures, focus groups and chunks: reflection on
// Childs and FocusGroups, the procedures that build children, focus lost by a
// whole group, and menu archives written and read back (texts, script-built
// children, and the files that must fail: cycles, second parents, counts past
// the end, nodes of the wrong class).
#include "control/ControlContainer.h"
#include "control/Control.h"
#include "control/ControlEffect.h"
#include "control/ControlFocusGroup.h"
#include "control/ControlLabel.h"
#include "control/ControlLayer.h"
#include "control/ControlLayerCommon.h"
#include "control/ControlLayoutFormat.h"
#include "control/ControlTestUtil.h"
#include "foundation/LogCapture.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/text/PlugRessourceStrings.h"
#include "scene/SceneTestUtil.h"
#include "script/MwCmdBlockMain.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A registered text control, so that menu archives can hold it.
class CTextControl : public CTestControl
{
    MW_DECLARE_CLASS(CTextControl, 0x07FFF000)
};
MW_REGISTER_CLASS(CTextControl, CControl)

namespace
{
using namespace MwTestPaths;

// A container whose New operations make test controls, so that the
// procedures have classes to build.
class CTestContainer : public CControlContainer
{
public:
    CControl* NewLabel() override { return new CTestControl; }
    CControl* NewCheck() override { return new CTestControl; }
};

// An effect that counts its calls.
class CCountingEffect : public CControlEffect
{
public:
    void Start() override
    {
        ++m_Starts;
        CControlEffect::Start();
    }
    void Update() override { ++m_Updates; }
    void Stop() override
    {
        ++m_Stops;
        CControlEffect::Stop();
    }
    u32 m_Starts = 0;
    u32 m_Updates = 0;
    u32 m_Stops = 0;
};

// A layer that records which container it lays out and how.
class CRecordingLayer : public CControlLayer
{
public:
    explicit CRecordingLayer(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void DoLayout(bool nested) override { m_Log.push_back(m_Name + (nested ? " nested" : " top")); }

    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class ControlContainerTest : public CSceneFixture
{
protected:
    template <class T = CTestControl, class... Args>
    T* Make(Args&&... args)
    {
        T* nod = new T(std::forward<Args>(args)...);
        m_Held.emplace_back(nod);
        return nod;
    }

    std::vector<CMwNodRef<CMwNod>> m_Held;
};

u32 Set(CMwNod& nod, std::vector<SElem> elements, const void* value)
{
    CMwMemberPath path;
    Fill(path, elements);
    return nod.ParamSet(&path, value);
}

u32 Sub(CMwNod& nod, std::vector<SElem> elements, const void* value)
{
    CMwMemberPath path;
    Fill(path, elements);
    return nod.ParamSub(&path, value);
}

u32 Add(CMwNod& nod, std::vector<SElem> elements, const void* value)
{
    CMwMemberPath path;
    Fill(path, elements);
    return nod.ParamAdd(&path, value);
}

// The bytes of a memory stream as a string.
std::string Bytes(CClassicBufferMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Saves the node as an engine file in memory.
std::string Save(CMwNod& nod)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&engine).SaveToMemoryKeepFid(&stream, &nod, 0));
    return Bytes(stream);
}

// Loads an engine file from bytes; none when the load fails.
CMwNodRef<CMwNod> Load(const std::string& bytes)
{
    CSystemEngine engine;
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.SetPosition(0);
    CMwNod* out = nullptr;
    CSystemNodArchive loader(&engine);
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    if (!loader.LoadFromMemoryKeepFid(&stream, out))
        return nullptr;
    return CMwNodRef<CMwNod>(out);
}

// The name of a node's identifier ("" without one).
std::string IdName(CMwNod& nod)
{
    const MwId* id = nod.GetMwIdPtr();
    const CFastString name = id ? id->GetName() : CFastString();
    return name.GetText() ? name.GetText() : "";
}

// A saved root container (text archive) rewritten in the older chunk forms:
// its children chunk as the first form (count, children, layer) and its text
// table in a chunk of its own. Empty when the file is not as expected.
std::string ToOlderChunks(const std::string& file)
{
    const std::string head = "7002002\r\nFalse\r\n4294967295\r\n";
    const size_t chunk = file.find(head);
    const size_t table = file.rfind("\r\n9052000\r\n");
    if (chunk == std::string::npos || table == std::string::npos || table < chunk)
        return "";
    const size_t tableRef = file.rfind("\r\n", table - 1) + 2;
    std::string older = file;
    older.insert(tableRef, "7002001\r\n");
    older.replace(chunk, head.size(), "7002000\r\n");
    return older;
}
} // namespace

TEST_F(ControlContainerTest, ConstructionMembersAndChunks)
{
    CControlContainer* container = Make<CControlContainer>();
    EXPECT_EQ(container->GetFlags(), 0x0A92u & ~0x90u) << "bits 4 and 7 cleared";
    EXPECT_EQ(container->GetFocusIndex(), -1);
    ASSERT_NE(container->GetLayer(), nullptr);
    EXPECT_TRUE(container->GetLayer()->IsKindOf(CControlLayerCommon::ClassId));
    EXPECT_EQ(container->GetLayer()->GetContainer(), container);
    EXPECT_EQ(container->GetMemberCount(), 45u);
    EXPECT_EQ(container->GetChunkCount(), 26u);

    const char* const labels[] = {"Childs",     "Layer",          "Focus Groups",      "Create Script",
                                  "Use Script", "Remove Control", "Add Button Script", "Add Button Stack",
                                  "Add Label",  "Add Check",      "Add Entry",         "Add Enum",
                                  "Add Slider", "Add Overlay"};
    const CMwClassInfo& info = CControlContainer::s_MwClassInfo;
    ASSERT_EQ(info.GetMemberCount(), std::size(labels));
    for (u32 i = 0; i < info.GetMemberCount(); ++i)
    {
        EXPECT_EQ(info.GetMemberTable()[i]->m_MemberId, 0x07002000u + i);
        EXPECT_STREQ(info.GetMemberTable()[i]->m_Label, labels[i]);
    }
    // Position is declared with the string code; the button is 0x07007000.
    const CMwMemberInfoProc* proc = info.GetMemberTable()[6]->AsProc();
    ASSERT_NE(proc, nullptr);
    ASSERT_EQ(proc->m_ArgCount, 7u);
    const u32 types[] = {0x07007000, 41, 41, 41, 0x0904D000, 36, 0x01067000};
    for (u32 k = 0; k < 7; ++k)
        EXPECT_EQ(proc->m_ArgTypes[k], types[k]) << k;
}

// Writing an element moves a child there; a control that is not a child is
// refused; removing an element removes the child; adding directly does
// nothing; removing a focus group drops it.
TEST_F(ControlContainerTest, ChildsAndFocusGroupsThroughReflection)
{
    CControlContainer* container = Make<CControlContainer>();
    CTestControl* a = Make();
    CTestControl* b = Make();
    CTestControl* c = Make();
    for (CControl* child : {a, b, c})
        ASSERT_TRUE(container->AddChild(child));
    CMwNod* stranger = Make();
    EXPECT_NE(Set(*container, {M(CControlContainer::MemberChilds), I(0)}, stranger), MwParam_Ok);
    EXPECT_EQ(container->GetChildCount(), 3u);
    EXPECT_EQ(container->GetChild(0), a);

    CMwNod* last = c;
    EXPECT_EQ(Set(*container, {M(CControlContainer::MemberChilds), I(0)}, last), MwParam_Ok);
    EXPECT_EQ(container->GetChild(0), c);
    EXPECT_EQ(container->GetChild(1), a);

    // A path that goes on into an element reaches that child.
    const u32 on = 1;
    EXPECT_EQ(Set(*container, {M(CControlContainer::MemberChilds), I(2), M(CControl::MemberIsReadOnly)}, &on),
              MwParam_Ok);
    EXPECT_TRUE(b->IsReadOnly());

    EXPECT_EQ(Add(*container, {M(CControlContainer::MemberChilds)}, stranger), MwParam_Ok);
    EXPECT_EQ(container->GetChildCount(), 3u);
    EXPECT_EQ(Sub(*container, {M(CControlContainer::MemberChilds), I(1)}, nullptr), MwParam_Ok);
    EXPECT_EQ(container->GetChildCount(), 2u);
    EXPECT_EQ(a->GetParent(), nullptr);

    container->NewFocusGroup();
    container->NewFocusGroup();
    CMwNodRef<CControlFocusGroup> first = container->GetFocusGroup(0);
    EXPECT_EQ(Sub(*container, {M(CControlContainer::MemberFocusGroups), I(0)}, nullptr), MwParam_Ok);
    ASSERT_EQ(container->GetFocusGroupCount(), 1u);
    EXPECT_NE(container->GetFocusGroup(0), first.Get());
    EXPECT_EQ(first->GetRefCount(), 1u) << "only this test still holds the removed group";
}

// The procedures make their controls through the New operations, name them,
// bind them and add them at the position, answering them in Control; with
// an argument missing, of another kind, or a none Nod they do nothing.
TEST_F(ControlContainerTest, ProceduresBuildChildren)
{
    CTestContainer* container = Make<CTestContainer>();
    CTestControl* target = Make();
    CMwNod* out = nullptr;
    CFastString id("Title");
    GmVec3 position{1.f, 2.f, 0.f};
    CFastString label("Hello");
    CMwNod* font = nullptr;
    f32 size = 0.05f;
    CMwMemberPath path;
    Fill(path,
         {M(CControlContainer::MemberAddLabel), Arg(&size, MwPathKind_ArgReal), Arg(&font, MwPathKind_ArgNod),
          Arg(&label, MwPathKind_ArgString), Arg(&position, MwPathKind_ArgVec3),
          Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), MwParam_Ok);
    ASSERT_EQ(container->GetChildCount(), 1u);
    CControl* made = container->GetChild(0);
    EXPECT_EQ(out, made);
    EXPECT_EQ(IdName(*made), "Title");
    const auto* layer = static_cast<CControlLayerCommon*>(container->GetLayer());
    ASSERT_EQ(layer->GetPlacements().size(), 1u);
    EXPECT_EQ(layer->GetPlacements()[0].m_Trans.x, 1.f);
    EXPECT_EQ(layer->GetPlacements()[0].m_Trans.y, 2.f);

    // Position given as a string: of another kind, nothing is made.
    out = nullptr;
    CFastString textPosition("1 2 0");
    Fill(path,
         {M(CControlContainer::MemberAddLabel), Arg(&size, MwPathKind_ArgReal), Arg(&font, MwPathKind_ArgNod),
          Arg(&label, MwPathKind_ArgString), Arg(&textPosition, MwPathKind_ArgString),
          Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(container->GetChildCount(), 1u);
    EXPECT_EQ(out, nullptr);

    // A check bound to a member of the target; with no Nod nothing is made.
    CFastString stack("IsReadOnly");
    for (CMwNod* nod : {static_cast<CMwNod*>(nullptr), static_cast<CMwNod*>(target)})
    {
        Fill(path, {M(CControlContainer::MemberAddCheck), Arg(&stack, MwPathKind_ArgString),
                    Arg(&nod, MwPathKind_ArgNod), Arg(&size, MwPathKind_ArgReal),
                    Arg(&position, MwPathKind_ArgVec3), Arg(&id, MwPathKind_ArgString),
                    Arg(&out, MwPathKind_ArgNod)});
        EXPECT_EQ(container->ParamSet(&path, nullptr), MwParam_Ok);
    }
    ASSERT_EQ(container->GetChildCount(), 2u);
    CControl* check = container->GetChild(1);
    EXPECT_EQ(check->GetNod(), target);
    EXPECT_EQ(check->GetMemberPath().GetCount(), 1u);

    // RemoveControl takes it out again.
    CMwNod* toRemove = check;
    Fill(path, {M(CControlContainer::MemberRemoveControl), Arg(&toRemove, MwPathKind_ArgNod)});
    EXPECT_EQ(container->ParamSet(&path, nullptr), MwParam_Ok);
    EXPECT_EQ(container->GetChildCount(), 1u);

    // The plain container makes a label with the given text and height.
    CControlContainer* plain = Make<CControlContainer>();
    Fill(path,
         {M(CControlContainer::MemberAddLabel), Arg(&size, MwPathKind_ArgReal), Arg(&font, MwPathKind_ArgNod),
          Arg(&label, MwPathKind_ArgString), Arg(&position, MwPathKind_ArgVec3),
          Arg(&id, MwPathKind_ArgString), Arg(&out, MwPathKind_ArgNod)});
    EXPECT_EQ(plain->ParamSet(&path, nullptr), MwParam_Ok);
    ASSERT_EQ(plain->GetChildCount(), 1u);
    ASSERT_TRUE(plain->GetChild(0)->IsKindOf(CControlLabel::ClassId));
    const auto* madeLabel = static_cast<CControlLabel*>(plain->GetChild(0));
    EXPECT_STREQ(madeLabel->GetLabel().GetText(), "Hello");
    EXPECT_EQ(madeLabel->GetHeight(), 0.05f);
}

// A focused child in a focus group takes the whole group with it when the
// container loses focus; the group's own operations move the flag bits.
TEST_F(ControlContainerTest, FocusGroupLosesFocusTogether)
{
    CControlContainer* container = Make<CControlContainer>();
    CTestControl* a = Make();
    CTestControl* b = Make();
    CTestControl* outside = Make();
    for (CControl* child : {a, b, outside})
        ASSERT_TRUE(container->AddChild(child));
    container->NewFocusGroup();
    CControlFocusGroup* group = container->GetFocusGroup(0);
    group->AddControl(a);
    group->AddControl(b);
    group->AddControl(a);
    EXPECT_EQ(group->GetControlCount(), 2u);
    EXPECT_TRUE(a->HasFlag(CControl::Flag_InFocusGroup));
    EXPECT_FALSE(a->HasFlag(CControl::Flag_CanHaveFocus));

    container->SetFocusChild(a);
    b->OnFocusGained(); // shown focused with a
    container->OnFocusLost();
    EXPECT_EQ(container->GetFocusIndex(), -1);
    EXPECT_FALSE(a->IsFocused());
    EXPECT_FALSE(b->IsFocused());
    EXPECT_EQ(outside->m_Lost, 0u);

    EXPECT_EQ(group->RemoveControl(b), 1);
    EXPECT_FALSE(b->HasFlag(CControl::Flag_InFocusGroup));
    EXPECT_TRUE(b->HasFlag(CControl::Flag_CanHaveFocus));
    EXPECT_EQ(group->RemoveControl(b), -1);
}

// The focus effect starts with the focus, is stepped every focused frame and
// stops when the focus goes.
TEST_F(ControlContainerTest, FocusEffectFollowsTheFocus)
{
    CTestControl* control = Make();
    CCountingEffect* effect = Make<CCountingEffect>();
    control->SetFocusEffect(effect);
    EXPECT_EQ(effect->GetControl(), control);
    control->OnFocusGained();
    Frame(10);
    Frame(10);
    control->OnFocusLost();
    control->OnFocusLost();
    EXPECT_EQ(effect->m_Starts, 1u);
    EXPECT_EQ(effect->m_Updates, 2u);
    EXPECT_EQ(effect->m_Stops, 1u) << "stopped only while active";
}

// The texts of a nested tree are saved by the root and come back in order;
// a short table leaves the later controls their texts.
TEST_F(ControlContainerTest, TextsOfANestedTreeSurviveAFile)
{
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CControlContainer* inner = new CControlContainer;
    CTextControl* texts[3] = {new CTextControl, new CTextControl, new CTextControl};
    texts[0]->m_Text = "first";
    texts[1]->m_Text = "second";
    texts[2]->m_Text = "third";
    ASSERT_TRUE(root->AddChild(texts[0]));
    ASSERT_TRUE(root->AddChild(inner));
    ASSERT_TRUE(inner->AddChild(texts[1]));
    ASSERT_TRUE(root->AddChild(texts[2]));

    const std::string bytes = Save(*root);
    ASSERT_NE(root->GetSavedTexts(), nullptr);
    EXPECT_EQ(root->GetSavedTexts()->GetStrings().GetCount(), 3u);
    EXPECT_EQ(inner->GetSavedTexts(), nullptr) << "only the root keeps a table";

    CMwNodRef<CMwNod> loaded = Load(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_TRUE(loaded->IsKindOf(CControlContainer::ClassId));
    auto* readRoot = static_cast<CControlContainer*>(loaded.Get());
    ASSERT_EQ(readRoot->GetChildCount(), 3u);
    auto* readInner = static_cast<CControlContainer*>(readRoot->GetChild(1));
    EXPECT_EQ(readInner->GetParent(), readRoot);
    const std::string order = static_cast<CTextControl*>(readRoot->GetChild(0))->m_Text + "," +
                              static_cast<CTextControl*>(readInner->GetChild(0))->m_Text + "," +
                              static_cast<CTextControl*>(readRoot->GetChild(2))->m_Text;
    EXPECT_EQ(order, "first,second,third");

    // A table with fewer texts than the tree: the last control keeps its own.
    readRoot->GetSavedTexts()->GetStrings().SetCount(1);
    static_cast<CTextControl*>(readRoot->GetChild(2))->m_Text = "kept";
    readRoot->RestoreTexts();
    EXPECT_EQ(static_cast<CTextControl*>(readRoot->GetChild(2))->m_Text, "kept");
}

// With UseScript only the layer is stored; the children come from the create
// script each time the container enters a scene.
TEST_F(ControlContainerTest, ScriptBuiltContainerStoresNoChildren)
{
    CMwNodRef<CControlContainer> container = new CControlContainer;
    ASSERT_TRUE(container->AddChild(new CControlContainer));
    container->SetCreateScript(CMwNodRef<CMwCmdBlockMain>(new CMwCmdBlockMain).Get());
    container->SetUseScript(true);

    CMwNodRef<CMwNod> loaded = Load(Save(*container));
    ASSERT_NE(loaded.Get(), nullptr);
    auto* read = static_cast<CControlContainer*>(loaded.Get());
    EXPECT_EQ(read->GetChildCount(), 0u);
    EXPECT_TRUE(read->GetUseScript());
    ASSERT_NE(read->GetCreateScript(), nullptr);
    ASSERT_NE(read->GetLayer(), nullptr);
    EXPECT_EQ(read->GetLayer()->GetContainer(), read);

    // Entering a scene clears the children and runs the script on the
    // container.
    ASSERT_TRUE(read->AddChild(new CControlContainer));
    m_Sector->AddMobil(read, SceneAt(0, 0, 0));
    EXPECT_EQ(read->GetChildCount(), 0u);
}

// Menu archives of containers, layers, formats and focus groups read back
// whole; they are also the seeds of the archive fuzz target.
TEST_F(ControlContainerTest, MenuArchiveRoundTrip)
{
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CControlContainer* a = new CControlContainer;
    CControlContainer* b = new CControlContainer;
    ASSERT_TRUE(root->AddChild(a, GmVec3{0.5f, 0.f, 0.f}));
    ASSERT_TRUE(root->AddChild(b, GmVec3{0.f, -0.5f, 0.f}));
    a->SetIdName("A");
    b->SetIdName("B");
    auto* layer = static_cast<CControlLayerCommon*>(root->GetLayer());
    CControl* both[] = {a, b};
    ASSERT_NE(layer->AddFormat(both, 0x4 | 0x20, false), nullptr);
    root->NewFocusGroup();
    root->GetFocusGroup(0)->AddControl(a);

    const std::string bytes = Save(*root);
    WriteKnvReadSeedBytes("control_container_tree", bytes);
    CMwNodRef<CMwNod> loaded = Load(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    auto* read = static_cast<CControlContainer*>(loaded.Get());
    ASSERT_EQ(read->GetChildCount(), 2u);
    EXPECT_EQ(IdName(*read->GetChild(1)), "B");
    auto* readLayer = static_cast<CControlLayerCommon*>(read->GetLayer());
    ASSERT_EQ(readLayer->GetPlacements().size(), 2u);
    EXPECT_EQ(readLayer->GetPlacements()[1].m_Trans.y, -0.5f);
    EXPECT_EQ(readLayer->GetFormatCount(), 1u);
    ASSERT_EQ(read->GetFocusGroupCount(), 1u);
    EXPECT_EQ(read->GetFocusGroup(0)->GetControl(0), read->GetChild(0));
    EXPECT_TRUE(read->GetChild(0)->HasFlag(CControl::Flag_InFocusGroup)) << "the flag word travels";

    // A script-built container and a lone focus group as seeds of their own.
    CMwNodRef<CControlContainer> scripted = new CControlContainer;
    scripted->SetCreateScript(CMwNodRef<CMwCmdBlockMain>(new CMwCmdBlockMain).Get());
    scripted->SetUseScript(true);
    WriteKnvReadSeedBytes("control_container_script", Save(*scripted));
    CMwNodRef<CControlFocusGroup> group = new CControlFocusGroup;
    group->AddControl(CMwNodRef<CControl>(new CControlContainer).Get());
    WriteKnvReadSeedBytes("control_focus_group", Save(*group));
}

// Files that would break the tree fail to load: a child list naming an
// ancestor, a control given a second parent, a count past the end, a node of
// the wrong class where a control is expected.
TEST_F(ControlContainerTest, BrokenMenuFilesFailTheRead)
{
    // root -> [inner -> [leaf], other -> [spare]]. Bound nodes make leaf (1)
    // and spare appear in the file before the child lists, so that the lists
    // hold back references that can be redirected; the root is node 0, and
    // inner's layer is written before other's list.
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CControlContainer* inner = new CControlContainer;
    CControlContainer* other = new CControlContainer;
    CTextControl* leaf = new CTextControl;
    CTextControl* spare = new CTextControl;
    ASSERT_TRUE(root->AddChild(inner));
    ASSERT_TRUE(root->AddChild(other));
    ASSERT_TRUE(inner->AddChild(leaf));
    ASSERT_TRUE(other->AddChild(spare));
    root->BindMember(leaf, "IsReadOnly");
    leaf->BindMember(spare, "IsReadOnly");
    const std::string good = Save(*root);
    CMwNodRef<CMwNod> loaded = Load(good);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(static_cast<CControlContainer*>(loaded.Get())->GetChildCount(), 2u);

    // The files are text archives. Each container's children chunk: its id,
    // UseScript false, no script, then the count and the references, one a
    // line. Written parents come inline, so the chunks are told apart by what
    // they hold: the root's two children, inner's leaf (node 1), other's
    // spare.
    const std::string chunk = "7002002\r\nFalse\r\n4294967295\r\n";
    const auto lineAt = [&](size_t at) { return good.substr(at, good.find("\r\n", at) - at); };
    const auto nextLine = [&](size_t at) { return good.find("\r\n", at) + 2; };
    size_t rootCount = 0, innerFirst = 0, otherFirst = 0;
    for (size_t at = good.find(chunk); at != std::string::npos; at = good.find(chunk, at + 1))
    {
        const size_t count = at + chunk.size();
        if (lineAt(count) == "2")
            rootCount = count;
        else if (lineAt(nextLine(count)) == "1")
            innerFirst = nextLine(count);
        else
            otherFirst = nextLine(count);
    }
    ASSERT_TRUE(rootCount && innerFirst && otherFirst);
    const std::string innerLayer = lineAt(nextLine(innerFirst));

    struct SCase
    {
        const char* m_Name;
        size_t m_At;
        std::string m_Line;
    };
    const SCase cases[] = {
        {"count past the end", rootCount, "2147483647"},
        {"a list naming its own ancestor", innerFirst, "0"},
        {"a second parent", otherFirst, "1"},
        {"a layer where a control is expected", otherFirst, innerLayer},
    };
    for (const SCase& c : cases)
    {
        std::string bytes = good;
        bytes.replace(c.m_At, lineAt(c.m_At).size(), c.m_Line);
        EXPECT_EQ(Load(bytes).Get(), nullptr) << c.m_Name;
    }
}

// The older forms: children and layer in one chunk, the text table in
// another, read and followed at once by the texts' restoration.
TEST_F(ControlContainerTest, OlderChunkFormsRead)
{
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CTextControl* text = new CTextControl;
    text->m_Text = "kept in the table";
    ASSERT_TRUE(root->AddChild(text, GmVec3{0.f, 1.f, 0.f}));
    const std::string older = ToOlderChunks(Save(*root));
    ASSERT_FALSE(older.empty());
    CMwNodRef<CMwNod> loaded = Load(older);
    ASSERT_NE(loaded.Get(), nullptr);
    auto* read = static_cast<CControlContainer*>(loaded.Get());
    ASSERT_EQ(read->GetChildCount(), 1u);
    EXPECT_EQ(read->GetChild(0)->GetParent(), read);
    EXPECT_EQ(static_cast<CTextControl*>(read->GetChild(0))->m_Text, "kept in the table");
    const auto* layer = static_cast<CControlLayerCommon*>(read->GetLayer());
    ASSERT_EQ(layer->GetPlacements().size(), 1u);
    EXPECT_EQ(layer->GetPlacements()[0].m_Trans.y, 1.f);

    // The same form with a container child is a seed of the fuzz target.
    CMwNodRef<CControlContainer> seed = new CControlContainer;
    ASSERT_TRUE(seed->AddChild(new CControlContainer));
    const std::string seedBytes = ToOlderChunks(Save(*seed));
    ASSERT_FALSE(seedBytes.empty());
    ASSERT_NE(Load(seedBytes).Get(), nullptr);
    WriteKnvReadSeedBytes("control_container_older_chunks", seedBytes);
}

// A layout request on a deep container lays out the outermost first; moving
// or dragging a container lays out its own children (nested).
TEST_F(ControlContainerTest, LayoutRequestsRunOutermostFirst)
{
    std::vector<std::string> log;
    CControlContainer* root = Make<CControlContainer>();
    CControlContainer* middle = Make<CControlContainer>();
    CControlContainer* inner = Make<CControlContainer>();
    ASSERT_TRUE(root->AddChild(middle));
    ASSERT_TRUE(middle->AddChild(inner));
    CMwNod* layers[3] = {};
    const char* names[] = {"root", "middle", "inner"};
    CControlContainer* containers[] = {root, middle, inner};
    for (u32 i = 0; i < 3; ++i)
    {
        layers[i] = Make<CRecordingLayer>(log, names[i]);
        // Through the Layer member, as a file or a script would.
        ASSERT_EQ(Set(*containers[i], {M(CControlContainer::MemberLayer)}, layers[i]), MwParam_Ok);
        EXPECT_EQ(containers[i]->GetLayer()->GetContainer(), containers[i]);
    }
    inner->RequestLayout();
    EXPECT_EQ(log, (std::vector<std::string>{"root nested", "middle nested", "inner nested"}));

    log.clear();
    middle->SetLocation(SceneAt(1, 0, 0));
    middle->OnDrag(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"middle nested", "middle nested"}));
}

// A container hands its 2D bit to its children when it builds. A focus
// group saved alone holds a child and then its container: the child comes
// first, and its flag chunk brings the container inline (its parent link)
// whose child list names the child back, so the container is built while
// the child is still being read. Whether the child reads its flag word only
// before that (as saved) or once more after it (a chunk order a file or a
// peer may give), the child ends with its container's bit, and what is read
// writes back to bytes that read back to themselves.
TEST_F(ControlContainerTest, AChildTakesItsContainers2DBitWhateverTheChunkOrder)
{
    CMwNodRef<CControlContainer> root = new CControlContainer;
    CTextControl* child = new CTextControl;
    ASSERT_TRUE(root->AddChild(child));
    child->SetFlag(CControl::Flag_2D, true);
    CMwNodRef<CControlFocusGroup> group = new CControlFocusGroup;
    group->AddControl(child);
    group->AddControl(root.Get());
    const std::string saved = Save(*group);

    // The text archive: the group is node 0, the child node 1 inline, its
    // flag chunk (id, raw word) then the container inline as node 2 up to
    // its end mark; the child's last fields, its end mark, then the group's
    // back reference to the container. The later file reads the child's
    // flag chunk a second time, the container as a back reference.
    const std::string chunk = "7001008\r\n";
    const std::string endMark = "facade01\r\n";
    const size_t flags = saved.find(chunk);
    ASSERT_NE(flags, std::string::npos);
    ASSERT_EQ(saved.substr(flags + chunk.size() + 4, 12), "2\r\n7002000\r\n") << "the container inline";
    const size_t childEnd = saved.find(endMark + "2\r\n", flags);
    ASSERT_NE(childEnd, std::string::npos);
    const size_t containerEnd = saved.rfind(endMark, childEnd - 1) + endMark.size();
    ASSERT_GT(containerEnd, flags);
    std::string late = saved;
    late.insert(childEnd, saved.substr(flags, chunk.size() + 4) + "2\r\n" +
                              saved.substr(containerEnd, childEnd - containerEnd));

    const std::pair<const char*, std::string> files[] = {{"the flag word read before the container", saved},
                                                         {"the flag word read again after it", late}};
    for (const auto& [name, file] : files)
    {
        SCOPED_TRACE(name);
        CLogCapture log;
        CMwNodRef<CMwNod> loaded = Load(file);
        ASSERT_TRUE(loaded) << log.Text();
        auto* read = static_cast<CControlFocusGroup*>(loaded.Get());
        ASSERT_EQ(read->GetControlCount(), 2u);
        CControl* readChild = read->GetControl(0);
        ASSERT_EQ(readChild->GetParent(), read->GetControl(1));
        EXPECT_FALSE(read->GetControl(1)->HasFlag(CControl::Flag_2D));
        EXPECT_FALSE(readChild->HasFlag(CControl::Flag_2D)) << "the container's bit";
        const std::string once = Save(*read);
        CMwNodRef<CMwNod> again = Load(once);
        ASSERT_TRUE(again);
        EXPECT_EQ(Save(*again), once) << "what is read writes back to bytes that read back to themselves";
    }
}
