// Controls: flags and members, binding and the guarded member access with
// their log lines, the navigation word, focus by mouse and keys, the pointer
// events, and the container's focus walk, removal and saved texts.
#include "control/Control.h"
#include "control/ControlArrayTarget.h"
#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlContainer.h"
#include "control/ControlEngine.h"
#include "control/ControlLayerList.h"
#include "control/ControlList.h"
#include "control/ControlTestUtil.h"
#include "control/ControlTree.h"
#include "control/GameMenuLabelized.h"
#include "foundation/LogCapture.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/Log.h"
#include "foundation/param/MwMemberInfo.h"
#include "plug/text/PlugRessourceStrings.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "scene/ScenePickEvent.h"
#include "scene/SceneTestUtil.h"
#include "system/SystemNodArchive.h"

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Fixture that keeps every control and container it makes alive through reference holders, so the
// raw pointers handed to the tests stay valid for the whole test, even after a container drops a
// child.
class ControlTest : public CSceneFixture
{
protected:
    // Clears the published key word, because the Enter test points the engine at a local variable;
    // without this a later test would see a pointer to a dead stack slot.
    ~ControlTest() override { CControlEngine::SetControlKeys(nullptr); }

    // Returns a plain pointer while m_Owned keeps the reference, so RemoveChild or a failed
    // AddChild never frees a control the test still reads.
    CTestControl* NewControl()
    {
        m_Owned.emplace_back(new CTestControl);
        return m_Owned.back().Get();
    }
    // Same as NewControl, for containers: m_Containers keeps each one alive until the fixture
    // ends.
    CControlContainer* NewContainer()
    {
        m_Containers.emplace_back(new CControlContainer);
        return m_Containers.back().Get();
    }

    std::vector<CMwNodRef<CTestControl>> m_Owned;
    std::vector<CMwNodRef<CControlContainer>> m_Containers;
};

// Reads a member through a one-step path and ParamGet, treating the value as a u32. It answers all
// ones when the read fails or yields no value, so a failure can never pass for the 0 or 1 the
// tests expect.
u32 ReadFlagMember(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    CMwValueHolder out;
    if (nod.ParamGet(&path, &out) != MwParam_Ok || out.m_Value == nullptr)
        return 0xFFFFFFFFu;
    return *static_cast<const u32*>(out.m_Value);
}

// Writes a member through a one-step path and returns ParamSet's raw answer, so callers compare it
// with MwParam_Ok; value must point at data of the member's type.
u32 WriteMember(CMwNod& nod, u32 memberId, const void* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    return nod.ParamSet(&path, value);
}
} // namespace

TEST_F(ControlTest, ConstructedFlagsMembersAndChunks)
{
    CTestControl* control = NewControl();
    // The whole default flag word is compared at once, so any change to a default bit fails here.
    EXPECT_EQ(control->GetFlags(), 0x0A92u);
    EXPECT_EQ(control->GetMemberCount(), 31u);
    EXPECT_EQ(control->GetChunkCount(), 22u);
    // A fresh control has no focus command; the hover case below shows that taking the focus
    // installs it.
    EXPECT_FALSE(control->GetFocusCmd()->IsInstalled());

    struct SCase
    {
        const char* m_Label;
        u32 m_ToolFlags;
    };
    // One row per member of CControl's own table, in table order. Adding a member to the class
    // without adding a row here breaks the count check that follows.
    const SCase cases[] = {{"Parent", 0x3F80},
                           {"Nod", 0x3F80},
                           {"Is Read Only", 0x3F80},
                           {"Create 2D", 0x3F80},
                           {"Create 3D", 0x3F80},
                           {"Has Solid", 0x3F80},
                           {"Focus Gained Script", 0x3F80},
                           {"Focus Lost Script", 0x3F80},
                           {"Before Set Script", 0x3F80},
                           {"After Set Script", 0x3F80},
                           {"can have focus (keyboard/pad)", 0x380},
                           {"Is mouse focus", 0x380},
                           {"Is select focusable", 0x380}};
    const CMwClassInfo& info = CControl::s_MwClassInfo;
    ASSERT_EQ(info.GetMemberCount(), std::size(cases));
    for (u32 i = 0; i < info.GetMemberCount(); ++i)
    {
        const CMwMemberInfo* member = info.GetMemberTable()[i];
        // Member ids run on from the class id: the member at index i has ClassId + i, so "Nod" at
        // index 1 is ClassId + 1.
        EXPECT_EQ(member->m_MemberId, CControl::ClassId + i);
        EXPECT_STREQ(member->m_Label, cases[i].m_Label);
        EXPECT_EQ(member->m_ToolFlags, cases[i].m_ToolFlags) << cases[i].m_Label;
    }

    // Writes of Nod and the scripts answer done and change nothing; the
    // flag members are the flag bits.
    CMwNod* other = NewControl();
    // The write reports Ok, yet GetNod stays null: writing Nod does not rebind the control.
    EXPECT_EQ(WriteMember(*control, CControl::MemberNod, other), MwParam_Ok);
    EXPECT_EQ(control->GetNod(), nullptr);
    const u32 on = 1;
    // The flag members map onto flag bits. Writing 1 sets Flag_IsSelectFocusable and reading it
    // back gives 1, while IsReadOnly still reads 0 on a fresh control.
    EXPECT_EQ(WriteMember(*control, CControl::MemberIsSelectFocusable, &on), MwParam_Ok);
    EXPECT_TRUE(control->HasFlag(CControl::Flag_IsSelectFocusable));
    EXPECT_EQ(ReadFlagMember(*control, CControl::MemberIsSelectFocusable), 1u);
    EXPECT_EQ(ReadFlagMember(*control, CControl::MemberIsReadOnly), 0u);
}

TEST_F(ControlTest, SetValueGuardsTheBoundMemberInOrder)
{
    CTestControl* target = NewControl();
    const u32 on = 1;
    struct SCase
    {
        const char* m_Name;
        bool m_WithNod;
        const char* m_Stack;
        bool m_ReadOnly;
        bool m_Answer;
        const char* m_Log;
    };
    // The cases follow the order of the checks. A missing node is reported first, then a name that
    // resolves to nothing, then a read-only member. The control's own read-only flag refuses
    // without logging, and only a writable member on a writable control succeeds.
    const SCase cases[] = {
        {"no nod", false, "IsReadOnly", false, false, "Warning : Control tried to set value without nod\r\n"},
        {"unknown name", true, "NoSuchMember", false, false, "Warning : Control's stack is empty\r\n"},
        {"read-only member", true, "Parent", false, false,
         "Warning : Control tried to set read only value\r\n"},
        {"read-only control", true, "IsSelectFocusable", true, false, ""},
        {"writable member", true, "IsSelectFocusable", false, true, ""},
    };
    for (const SCase& c : cases)
    {
        CTestControl* control = NewControl();
        // Even with a null node, binding keeps the stack text and sets Flag_BoundByPath, as the
        // two checks at the end of the loop show.
        control->BindMember(c.m_WithNod ? target : nullptr, c.m_Stack);
        control->SetIsReadOnly(c.m_ReadOnly);
        // A fresh capture for each case, so each log is compared on its own.
        CLogCapture log;
        EXPECT_EQ(control->SetValue(&on), c.m_Answer) << c.m_Name;
        EXPECT_EQ(log.Text(), c.m_Log) << c.m_Name;
        EXPECT_STREQ(control->GetStackText().GetText(), c.m_Stack);
        EXPECT_TRUE(control->HasFlag(CControl::Flag_BoundByPath));
    }
    // Only the last case reaches the target; the read-only control is refused before any write.
    EXPECT_TRUE(target->HasFlag(CControl::Flag_IsSelectFocusable)) << "only the last case writes";
}

TEST_F(ControlTest, GetValueGuardsTheBoundMember)
{
    CTestControl* target = NewControl();
    // Because the target is read-only, the readable case below reads IsReadOnly as 1.
    target->SetIsReadOnly(true);
    struct SCase
    {
        const char* m_Name;
        bool m_WithNod;
        const char* m_Stack;
        bool m_Answer;
        const char* m_Log;
    };
    // Create2D is a member that can be written but not read, so reading it logs the write-only
    // warning.
    const SCase cases[] = {
        {"no nod", false, "IsReadOnly", false, "Warning : Control tried to get value without nod\r\n"},
        {"unknown name", true, "Nothing", false, "Warning : Control's stack is empty\r\n"},
        {"write-only member", true, "Create2D", false,
         "Warning : Control tried to read write only value\r\n"},
        {"readable member", true, "IsReadOnly", true, ""},
    };
    for (const SCase& c : cases)
    {
        CTestControl* control = NewControl();
        control->BindMember(c.m_WithNod ? target : nullptr, c.m_Stack);
        CLogCapture log;
        CMwValueHolder out;
        EXPECT_EQ(control->GetValue(&out), c.m_Answer) << c.m_Name;
        EXPECT_EQ(log.Text(), c.m_Log) << c.m_Name;
        if (c.m_Answer)
        {
            EXPECT_EQ(*static_cast<const u32*>(out.m_Value), 1u);
        }
    }
}

TEST_F(ControlTest, CreateControlRefusesMissingInputAndUnsupportedTypes)
{
    CTestControl* target = NewControl();
    CMwMemberPath empty;
    // The path step stores this info's address, so the info must outlive the path. It describes a
    // read-only Vec3 member, a type CreateControl does not support.
    static CMwMemberInfo s_Vec3 =
        MwMemberValue(EMwType_Vec3, 0x07001FFF, "Where", MW_NO_FIELD, "Where", MwAccess_Read);
    CMwMemberPath vec3(1);
    vec3.Append(reinterpret_cast<uptr>(&s_Vec3), MwPathKind_Member);
    struct SCase
    {
        CMwNod* m_Nod;
        CMwMemberPath* m_Path;
        const char* m_Log;
    };
    // The missing node is checked before the path: a null node with a valid path logs "no nod
    // specified", not the type error.
    const SCase cases[] = {{nullptr, &vec3, "Cannot create control (no nod specified)\r\n"},
                           {target, &empty, "Cannot create control (empty stack)\r\n"},
                           {target, &vec3, "Param type not supported\r\n"}};
    for (const SCase& c : cases)
    {
        CLogCapture log;
        EXPECT_EQ(CControl::CreateControl(c.m_Nod, c.m_Path), nullptr);
        EXPECT_EQ(log.Text(), c.m_Log);
    }
}

// CreateControl makes a list for an array member and a tree (with the list
// layer and the text size 0.04, 1) for a node reference.
TEST_F(ControlTest, CreateControlMakesListsForArraysAndTreesForNodeReferences)
{
    CMwNodRef<CArrayTarget> target = new CArrayTarget;
    struct SCase
    {
        u32 m_Member;
        u32 m_ClassId;
    };
    const SCase cases[] = {{CArrayTarget::MemberReals, CControlList::ClassId},
                           {CArrayTarget::MemberNames, CControlList::ClassId},
                           {CArrayTarget::MemberLeaf, CControlTree::ClassId}};
    for (const SCase& c : cases)
    {
        CMwMemberPath path;
        path.SetFromMemberIds({c.m_Member});
        CMwNodRef<CControl> made = CControl::CreateControl(target.Get(), &path);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetClassId(), c.m_ClassId);
        EXPECT_EQ(made->GetNod(), target.Get());
        // Each made control is bound by a path of exactly one step, the member asked for.
        EXPECT_EQ(made->GetMemberPath().GetCount(), 1u);
    }
    CMwMemberPath leaf;
    leaf.SetFromMemberIds({CArrayTarget::MemberLeaf});
    CMwNodRef<CControl> tree = CControl::CreateControl(target.Get(), &leaf);
    ASSERT_TRUE(tree);
    // A tree made by CreateControl gets the list layer and text height 0.04, unlike a tree made
    // with new (see the tree test in the list file).
    EXPECT_TRUE(static_cast<CControlTree*>(tree.Get())->GetLayer()->IsKindOf(CControlLayerList::ClassId));
    EXPECT_FLOAT_EQ(static_cast<CControlTree*>(tree.Get())->GetHeight(), 0.04f);
}

// Enter acts once a frame: the first focused control takes it, the
// container above (scheme 22) sees none; without a word nothing is taken.
TEST_F(ControlTest, EnterIsTakenOnceAFrameByTheFirstFocusedControl)
{
    CControlContainer* root = NewContainer();
    CTestControl* leaf = NewControl();
    ASSERT_TRUE(root->AddChild(leaf));
    // The root takes the focus first, so that SetFocusChild leaves the leaf focused.
    root->OnFocusGained();
    root->SetFocusChild(leaf);
    ASSERT_TRUE(leaf->IsFocused());

    // With no key word published, a frame takes nothing.
    Frame(10);
    EXPECT_EQ(leaf->m_Actions, 0u) << "no word published: nothing taken";

    // Only the Enter bit is consumed. Enter|Up becomes Up after one frame, and the following frame
    // with Up alone acts no more.
    u32 word = CControlKeys::Enter | CControlKeys::Up;
    CControlEngine::SetControlKeys(&word);
    Frame(10);
    EXPECT_EQ(leaf->m_Actions, 1u) << "the container's DoAction would have run the leaf a second time";
    EXPECT_EQ(word, u32{CControlKeys::Up});
    Frame(10);
    EXPECT_EQ(leaf->m_Actions, 1u);

    // A pressed request is taken before (and instead of) Enter, which is
    // left to the container's step.
    word = CControlKeys::Enter;
    // A pressed request is served in the same frame as Enter. The count goes from 1 to 3: one
    // action from the press, one from the container acting through the leaf on the Enter it left.
    // The word ends at 0.
    leaf->SetFlag(CControl::Flag_Pressed, true);
    Frame(10);
    EXPECT_FALSE(leaf->HasFlag(CControl::Flag_Pressed));
    EXPECT_EQ(leaf->m_Actions, 3u) << "the container took the Enter the leaf left and acted through it";
    EXPECT_EQ(word, 0u);
}

TEST_F(ControlTest, PointerEventsFollowTheFocusTable)
{
    CScenePickEvent event;
    {
        SCOPED_TRACE("hover focus");
        CTestControl* control = NewControl();
        // Hover alone gives focus and installs the focus command; leaving drops the focus and
        // counts one loss.
        control->OnMouseEnter(&event);
        EXPECT_TRUE(control->IsFocused());
        EXPECT_TRUE(control->GetFocusCmd()->IsInstalled());
        control->OnMouseLeave(&event);
        EXPECT_FALSE(control->IsFocused());
        EXPECT_EQ(control->m_Lost, 1u);
    }
    {
        SCOPED_TRACE("select focusable");
        CTestControl* control = NewControl();
        // A select-focusable control ignores hover and takes the focus only on select. Select also
        // presses it, and the next frame runs the action once.
        control->SetFlag(CControl::Flag_IsSelectFocusable, true);
        control->OnMouseEnter(&event);
        EXPECT_FALSE(control->IsFocused());
        control->OnSelect(&event);
        EXPECT_TRUE(control->IsFocused());
        EXPECT_TRUE(control->HasFlag(CControl::Flag_Pressed));
        Frame(10);
        EXPECT_EQ(control->m_Actions, 1u);
        control->OnUnselect(&event);
        EXPECT_FALSE(control->IsFocused());
        // A right press gives the focus back after unselect.
        control->OnRightDown();
        EXPECT_TRUE(control->IsFocused());
    }
    {
        SCOPED_TRACE("read only");
        CTestControl* control = NewControl();
        // A read-only control ignores both hover and activate: no focus and no gain callback.
        control->SetIsReadOnly(true);
        control->OnMouseEnter(&event);
        control->OnActivate(&event);
        EXPECT_FALSE(control->IsFocused());
        EXPECT_EQ(control->m_Gained, 0u);
    }
}

namespace
{
// A control of a clickable class that counts its actions instead of acting.
template <class TBase>
class CCountingClick : public TBase
{
public:
    // Counts actions instead of running the base class's own, so the click path can be observed on
    // button and check classes.
    void DoAction() override { ++m_Actions; }
    u32 m_Actions = 0;
};
} // namespace

// The cursor rests on a control (hover gave it the focus), the keys move the
// focus to another line, and the player clicks without moving: the click
// acts at once on the control under the cursor, which takes the focus back,
// and leaving it and coming back acts no more. A click whose control loses
// the focus before its step is dropped: no later focus carries it out. The
// same for each kind that a click presses: a plain control, a button, a
// check box and a menu line (which presses its second child).
TEST_F(ControlTest, AClickActsAtOnceOnTheControlUnderTheCursorOrNever)
{
    enum class EKind
    {
        Plain,
        Button,
        Check,
        Line,
    };
    for (const EKind kind : {EKind::Plain, EKind::Button, EKind::Check, EKind::Line})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        CControlContainer* page = NewContainer();
        // Holds the clicked control for the whole case; actions points at the counter the click
        // should reach, which for a menu line is its second child.
        CMwNodRef<CControl> clicked;
        u32* actions = nullptr;
        switch (kind)
        {
        case EKind::Plain:
        {
            CTestControl* plain = NewControl();
            clicked = plain;
            actions = &plain->m_Actions;
            break;
        }
        case EKind::Button:
        {
            auto* button = new CCountingClick<CControlButton>;
            clicked = button;
            actions = &button->m_Actions;
            break;
        }
        case EKind::Check:
        {
            auto* check = new CCountingClick<CControlCheck>;
            clicked = check;
            actions = &check->m_Actions;
            break;
        }
        case EKind::Line:
        {
            // The line's first child is a plain filler; the second is the one the line presses, so
            // its counter is watched.
            CMwNodRef<CGameMenuLabelized> line = new CGameMenuLabelized;
            CTestControl* described = NewControl();
            ASSERT_TRUE(line->AddChild(NewControl()));
            ASSERT_TRUE(line->AddChild(described));
            clicked = line.Get();
            actions = &described->m_Actions;
            break;
        }
        }
        CTestControl* other = NewControl();
        // The clicked control comes first on the page and other second; the keys move the focus to
        // other below.
        ASSERT_TRUE(page->AddChild(clicked.Get()));
        ASSERT_TRUE(page->AddChild(other));
        CScenePickEvent event;

        // Hover focuses the clicked control, then the keys move the focus to other before the
        // click.
        clicked->OnMouseEnter(&event);
        ASSERT_TRUE(clicked->IsFocused()) << "the cursor rests on it";
        page->SetFocusChild(other);
        ASSERT_FALSE(clicked->IsFocused()) << "the keys moved the focus away";
        clicked->OnSelect(&event);
        Frame(10);
        // Kept so the later steps can show that no further action is added.
        const u32 atOnce = *actions;
        EXPECT_EQ(atOnce, 1u) << "the click acts at once";
        EXPECT_EQ(other->m_Actions, 0u) << "not on the line the keys reached";
        EXPECT_TRUE(clicked->IsFocused()) << "the clicked control has the focus back";

        // Leaving and coming back by hover runs nothing more: the click was already taken.
        clicked->OnMouseLeave(&event);
        Frame(10);
        clicked->OnMouseEnter(&event);
        Frame(10);
        EXPECT_EQ(*actions, atOnce) << "coming back acts no more";

        // The keys take the focus away between the click and its step.
        clicked->OnSelect(&event);
        // The keys take the focus away between the click and its frame. The click is dropped, and
        // regaining focus by hover does not replay it.
        page->SetFocusChild(other);
        Frame(10);
        clicked->OnMouseLeave(&event);
        clicked->OnMouseEnter(&event);
        ASSERT_TRUE(clicked->IsFocused());
        Frame(10);
        EXPECT_EQ(*actions, atOnce) << "a click not taken goes with the focus";
        EXPECT_EQ(other->m_Actions, 0u);
    }
}

// Leaving a hover-focused control in a nested container: its container's
// loss of focus and the control's own both reach it.
TEST_F(ControlTest, HoverFocusInANestedContainerIsLostTwice)
{
    CControlContainer* root = NewContainer();
    CControlContainer* inner = NewContainer();
    CTestControl* control = NewControl();
    ASSERT_TRUE(root->AddChild(inner));
    ASSERT_TRUE(inner->AddChild(control));
    CScenePickEvent event;
    control->OnMouseEnter(&event);
    EXPECT_TRUE(control->IsFocused());
    EXPECT_TRUE(inner->IsFocused());
    EXPECT_EQ(root->GetFocusIndex(), 0);
    control->OnMouseLeave(&event);
    EXPECT_FALSE(control->IsFocused());
    // Two losses: the inner container losing the focus passes it to the control, and the control's
    // own leave counts again.
    EXPECT_EQ(control->m_Lost, 2u);
    // The inner container no longer points at any child.
    EXPECT_EQ(inner->GetFocusIndex(), -1);
}

TEST_F(ControlTest, FocusWalkSkipsUnfocusableAndEntersSubContainers)
{
    CControlContainer* root = NewContainer();
    CTestControl* readOnly = NewControl();
    readOnly->SetIsReadOnly(true);
    CTestControl* first = NewControl();
    CControlContainer* inner = NewContainer();
    CTestControl* innerA = NewControl();
    CTestControl* innerB = NewControl();
    CTestControl* noFocus = NewControl();
    noFocus->SetFlag(CControl::Flag_CanHaveFocus, false);
    for (CControl* child : {static_cast<CControl*>(readOnly), static_cast<CControl*>(first),
                            static_cast<CControl*>(inner), static_cast<CControl*>(noFocus)})
        ASSERT_TRUE(root->AddChild(child));
    ASSERT_TRUE(inner->AddChild(innerA));
    ASSERT_TRUE(inner->AddChild(innerB));

    // With nothing focused, next skips the read-only child and lands on first. Previous starts
    // from the end, skips noFocus, and enters inner from its last child, innerB.
    EXPECT_EQ(root->FocusNext(), first);
    EXPECT_EQ(root->FocusPrevious(), innerB);
    root->SetFocusChild(first);
    EXPECT_EQ(root->FocusNext(), innerA);
    // Before first stands only the read-only child, so the walk answers null instead of wrapping
    // around.
    EXPECT_EQ(root->FocusPrevious(), nullptr);
    // Focusing inside inner makes root focus index 2 (inner's slot) and takes the focus from
    // first.
    inner->SetFocusChild(innerA);
    EXPECT_EQ(root->GetFocusIndex(), 2) << "the ancestors focus the branch first";
    EXPECT_FALSE(first->IsFocused());
    // Root asks inner, whose focus index is on innerA, so next is innerB; leaving inner backwards
    // gives first.
    EXPECT_EQ(root->FocusNext(), innerB) << "the sub-container answers from its own focus index";
    EXPECT_EQ(root->FocusPrevious(), first);
}

// A hidden control, or any control of a hidden sub-container, takes no key
// focus: the walk goes past them both ways.
TEST_F(ControlTest, FocusWalkSkipsHiddenControlsAndHiddenSubContainers)
{
    CControlContainer* root = NewContainer();
    CTestControl* hidden = NewControl();
    CControlContainer* hiddenInner = NewContainer();
    CTestControl* insideHidden = NewControl();
    CTestControl* shown = NewControl();
    CTestControl* hiddenLast = NewControl();
    for (CControl* child : {static_cast<CControl*>(hidden), static_cast<CControl*>(hiddenInner),
                            static_cast<CControl*>(shown), static_cast<CControl*>(hiddenLast)})
        ASSERT_TRUE(root->AddChild(child));
    ASSERT_TRUE(hiddenInner->AddChild(insideHidden));
    // Before any hiding, the first child is the first stop.
    EXPECT_EQ(root->FocusNext(), hidden) << "shown at first";
    hidden->Hide();
    hiddenInner->Hide();
    hiddenLast->Hide();

    // With three of four hidden, shown is the only stop both ways.
    EXPECT_EQ(root->FocusNext(), shown);
    EXPECT_EQ(root->FocusPrevious(), shown);
    root->SetFocusChild(shown);
    // Nothing focusable lies on either side of shown, and the walk does not wrap.
    EXPECT_EQ(root->FocusNext(), nullptr);
    EXPECT_EQ(root->FocusPrevious(), nullptr);
    hiddenInner->Show();
    // Walking backwards from shown enters the shown-again container at its last child.
    EXPECT_EQ(root->FocusPrevious(), insideHidden) << "shown again, it is walked again";
}

TEST_F(ControlTest, RemovingAndMovingChildren)
{
    CControlContainer* root = NewContainer();
    CTestControl* a = NewControl();
    CTestControl* b = NewControl();
    CTestControl* c = NewControl();
    for (CControl* child : {a, b, c})
        ASSERT_TRUE(root->AddChild(child));
    root->SetFocusChild(a);
    // RemoveChild answers the removed index and resets the focus index to -1 when the focused
    // child leaves.
    EXPECT_EQ(root->RemoveChild(a), 0);
    EXPECT_EQ(root->GetFocusIndex(), -1);
    EXPECT_TRUE(a->IsFocused()) << "the removed child gets no OnFocusLost";
    EXPECT_EQ(a->GetParent(), nullptr);
    // A control that is no longer a child answers -1.
    EXPECT_EQ(root->RemoveChild(a), -1);

    root->SetFocusChild(c);
    // With c focused at index 2, removing b at index 1 moves c to index 0, and the focus index
    // follows to 0.
    EXPECT_EQ(root->RemoveChild(b), 0);
    EXPECT_EQ(root->GetFocusIndex(), 0);
    EXPECT_EQ(root->GetChild(0), c);

    ASSERT_TRUE(root->AddChild(b));
    // The children are [c, b]. A target past the end moves c to the last place, giving [b, c].
    root->MoveChild(0, 5);
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(root->GetChild(1), c);
    // Source index 2 is out of range for two children, so nothing moves.
    root->MoveChild(2, 0);
    EXPECT_EQ(root->GetChild(0), b);
}

// A child list may not make a control its own ancestor nor give it a
// second parent: layout, texts and focus would never end.
TEST_F(ControlTest, CyclesAndSecondParentsAreRefused)
{
    CControlContainer* root = NewContainer();
    CControlContainer* inner = NewContainer();
    CControlContainer* other = NewContainer();
    ASSERT_TRUE(root->AddChild(inner));
    // root is inner's ancestor, so adding it would close a loop.
    EXPECT_FALSE(inner->AddChild(root));
    EXPECT_FALSE(inner->AddChild(inner));
    // inner already has root as its parent.
    EXPECT_FALSE(other->AddChild(inner));
    EXPECT_EQ(inner->GetParent(), root);
    EXPECT_EQ(other->GetChildCount(), 0u);
}

// Texts come back depth-first in child order; past the end of a short table
// a control keeps its text.
TEST_F(ControlTest, SavedTextsComeBackInOrder)
{
    CControlContainer* root = NewContainer();
    CControlContainer* inner = NewContainer();
    CTestControl* a = NewControl();
    CTestControl* b = NewControl();
    CTestControl* c = NewControl();
    a->m_Text = "a";
    b->m_Text = "b";
    c->m_Text = "c";
    ASSERT_TRUE(root->AddChild(a));
    ASSERT_TRUE(root->AddChild(inner));
    ASSERT_TRUE(inner->AddChild(b));
    ASSERT_TRUE(root->AddChild(c));
    // Saving walks depth-first in child order (a, then b inside inner, then c), so entry 1 is "b".
    root->SaveTexts();
    ASSERT_NE(root->GetSavedTexts(), nullptr);
    ASSERT_EQ(root->GetSavedTexts()->GetStrings().GetCount(), 3u);
    EXPECT_STREQ(root->GetSavedTexts()->GetStrings()[1].GetText(), "b");
    EXPECT_EQ(inner->GetSavedTexts(), nullptr) << "only the root keeps texts";

    a->m_Text = b->m_Text = c->m_Text = "changed";
    // Restore writes the table back in the same order, undoing the changes.
    root->RestoreTexts();
    EXPECT_EQ(a->m_Text + b->m_Text + c->m_Text, "abc");

    CTestControl* d = NewControl();
    d->m_Text = "d";
    ASSERT_TRUE(root->AddChild(d));
    // d is fourth, but the table saved earlier holds only three entries.
    root->RestoreTexts();
    EXPECT_EQ(d->m_Text, "d") << "past the end of the table a control keeps its text";
}

TEST_F(ControlTest, EngineMakesOnlyItsConcreteClasses)
{
    CControlEngine engine;
    // Set to the made node on success and to null on refusal, as each check in the loop shows.
    CMwNod* out = nullptr;
    CMwNodRef<CMwNod> container = engine.CreateNodByClassId(CControlContainer::ClassId, &out);
    ASSERT_NE(container.Get(), nullptr);
    EXPECT_EQ(out, container.Get());
    EXPECT_TRUE(container->IsKindOf(CControlContainer::ClassId));
    // Each of these ids is refused, and out is reset to null every time.
    for (u32 id : {CControl::ClassId, 0x07003000u, 0x07005000u, 0x0700E000u, 0x07017000u})
    {
        EXPECT_EQ(engine.CreateNodByClassId(id, &out), nullptr) << std::hex << id;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ControlTest, ContainerVisualIsAPickableWhiteQuad)
{
    CControlContainer* root = NewContainer();
    CTestControl* child = NewControl();
    ASSERT_TRUE(root->AddChild(child));
    // Building the 2D visual passes Flag_2D down to the children.
    root->Create2D();
    EXPECT_TRUE(child->HasFlag(CControl::Flag_2D)) << "the children take the 2D bit";

    // Depth-first search with an explicit stack through the container's plug trees. It skips null
    // entries and stops at the first tree whose visual is a 2D quad list.
    std::vector<CPlugTree*> pending = {root->GetTree()};
    CPlugTree* quadTree = nullptr;
    while (!pending.empty() && !quadTree)
    {
        CPlugTree* tree = pending.back();
        pending.pop_back();
        if (!tree)
            continue;
        if (tree->GetVisual() && tree->GetVisual()->IsKindOf(CPlugVisualQuads2D::ClassId))
            quadTree = tree;
        for (u32 i = 0; i < tree->GetChildCount(); ++i)
            pending.push_back(tree->GetChild(i));
    }
    ASSERT_NE(quadTree, nullptr);
    EXPECT_TRUE(quadTree->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_EQ(static_cast<CPlugVisualQuads2D*>(quadTree->GetVisual())->GetQuadCount(), 1u);
}

// Entering a scene puts the children into the container's sector; leaving
// detaches them; a removed child leaves the scene too.
TEST_F(ControlTest, ChildrenFollowTheContainerInAndOutOfTheScene)
{
    CControlContainer* root = NewContainer();
    CTestControl* a = NewControl();
    CTestControl* b = NewControl();
    ASSERT_TRUE(root->AddChild(a));
    ASSERT_TRUE(root->AddChild(b));
    m_Sector->AddMobil(root, SceneAt(0, 0, 0));
    EXPECT_EQ(a->GetSector(), m_Sector);
    EXPECT_EQ(b->GetSector(), m_Sector);
    // Entering the scene installs each child's refresh command.
    EXPECT_TRUE(a->GetRefreshCmd()->IsInstalled());

    // A child removed from the container leaves the sector at once.
    EXPECT_EQ(root->RemoveChild(a), 0);
    EXPECT_EQ(a->GetSector(), nullptr);
    m_Sector->RemoveMobil(root);
    EXPECT_EQ(b->GetSector(), nullptr);
    // Taking the root out of the scene detaches its children but keeps the parent links.
    EXPECT_EQ(b->GetParent(), root) << "leaving the scene keeps the tree";
}

namespace
{
// The bytes of one chunk of the control written through a plain archive.
void WriteChunk(CControl& control, u32 chunkId, CClassicBufferMemory& stream)
{
    // Writes only the given chunk into the memory stream and closes the archive so the bytes are
    // complete.
    CClassicArchive writer;
    writer.OpenWrite(&stream);
    control.ArchiveChunk(writer, chunkId);
    writer.CloseWrite();
}

// Reads one chunk into the control; true when every byte was read.
bool ReadChunk(CControl& control, u32 chunkId, CClassicBufferMemory& stream)
{
    CClassicArchive reader;
    reader.OpenRead(&stream);
    control.ArchiveChunk(reader, chunkId);
    // Checked before closing: a read that stops short of the written size leaves bytes behind and
    // answers false.
    const bool all = stream.GetPosition() == stream.GetSize();
    reader.CloseRead();
    return all;
}
} // namespace

// The newest chunk replaces the whole flag word, focused and pressed bits
// included, and binds again from the stack text.
TEST_F(ControlTest, ChunkRoundTripReplacesTheFlagWord)
{
    CTestControl* target = NewControl();
    CTestControl* written = NewControl();
    written->BindMember(target, "IsReadOnly");
    // Focused and pressed bits are set by hand so the round trip shows the chunk keeps them.
    written->SetFlags(written->GetFlags() | CControl::Flag_Focused | CControl::Flag_Pressed |
                      CControl::Flag_IsReadOnly);
    CClassicBufferMemory stream;
    // The newest chunk, which carries the whole flag word and the stack text.
    WriteChunk(*written, CControl::ClassId + 8, stream);

    CTestControl* read = NewControl();
    ASSERT_TRUE(ReadChunk(*read, CControl::ClassId + 8, stream));
    EXPECT_EQ(read->GetFlags(), written->GetFlags());
    EXPECT_STREQ(read->GetStackText().GetText(), "IsReadOnly");
    // The stack text comes back, but with no node in a plain archive the path stays empty.
    EXPECT_EQ(read->GetMemberPath().GetCount(), 0u) << "a plain archive carries no node to bind to";
}

// In archives without the R letter the older chunk carries one more string
// after the path, read and dropped; with the R letter it does not.
TEST_F(ControlTest, OlderChunkCarriesADroppedStringInEArchivesOnly)
{
    CTestControl* control = NewControl();
    // Writes one chunk through a node archive with the given options and returns the byte count.
    const auto sizeOf = [&](u32 chunkId, u32 options)
    {
        CClassicBufferMemory stream;
        CSystemNodArchive writer;
        writer.SetOptions(options);
        writer.OpenWrite(&stream);
        control->ArchiveChunk(writer, chunkId);
        writer.CloseWrite();
        return stream.GetSize();
    };
    // Without the R option, chunk +4 is 4 bytes longer than +3: the length word of an empty
    // string.
    EXPECT_EQ(sizeOf(CControl::ClassId + 4, 0), sizeOf(CControl::ClassId + 3, 0) + 4)
        << "an empty string: its length word";
    EXPECT_EQ(sizeOf(CControl::ClassId + 4, CSystemNodArchive::Option_RFlag),
              sizeOf(CControl::ClassId + 3, CSystemNodArchive::Option_RFlag));

    CClassicBufferMemory withString;
    // Through a plain archive, every byte written for chunk +4 is read back.
    WriteChunk(*control, CControl::ClassId + 4, withString);
    CTestControl* read = NewControl();
    EXPECT_TRUE(ReadChunk(*read, CControl::ClassId + 4, withString));
}

// IsMouseFocus drives the tree's pickable flag; a read-only control entering
// a scene makes every tree of its solid unpickable.
TEST_F(ControlTest, PickabilityFollowsMouseFocusAndReadOnly)
{
    CTestControl* control = NewControl();
    // The solid keeps the root and the root its child.
    CPlugTree* root = new CPlugTree;
    CPlugTree* child = new CPlugTree;
    root->AddChild(child);
    control->SetTree(root);
    // Both trees start pickable, so any change below comes from the control.
    root->SetFlag(CPlugTree::Flag_IsPickable, true);
    child->SetFlag(CPlugTree::Flag_IsPickable, true);

    const u32 off = 0;
    // Writing 0 to IsMouseFocus clears the root's pickable flag; writing 1 sets it again.
    EXPECT_EQ(WriteMember(*control, CControl::MemberIsMouseFocus, &off), MwParam_Ok);
    EXPECT_FALSE(root->HasFlag(CPlugTree::Flag_IsPickable));
    const u32 on = 1;
    EXPECT_EQ(WriteMember(*control, CControl::MemberIsMouseFocus, &on), MwParam_Ok);
    EXPECT_TRUE(root->HasFlag(CPlugTree::Flag_IsPickable));

    control->SetIsReadOnly(true);
    // Entering a scene while read-only clears the flag on the root and on its child alike.
    m_Sector->AddMobil(control, SceneAt(0, 0, 0));
    EXPECT_FALSE(root->HasFlag(CPlugTree::Flag_IsPickable));
    EXPECT_FALSE(child->HasFlag(CPlugTree::Flag_IsPickable));
}
