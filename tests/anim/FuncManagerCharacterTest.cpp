// The function side of the character managers: the engine's rows, the
// unique names of groups and elements, removal, the member paths into the
// lists and the chunks (round trip, the version word, refusals).
#include "anim/FuncManagerCharacter.h"
#include "anim/FuncEngine.h"
#include "anim/FuncGroup.h"
#include "anim/FuncGroupElem.h"
#include "anim/FuncKeysRoundTrip.h"
#include "anim/FuncManagerCharacterAdv.h"
#include "anim/FuncNodList.h"
#include "foundation/FuzzSeed.h"
#include "foundation/MwTestPaths.h"
#include "foundation/base/FastString.h"
#include "foundation/param/MwMemberInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace MwTestPaths;

// Gives an empty string for a null node or one without an id pointer, so an unnamed or missing
// entry compares as "" instead of crashing the test.
std::string NameOf(CMwNod* nod)
{
    return nod && nod->GetMwIdPtr() ? nod->GetMwIdPtr()->GetName().GetText() : "";
}

// Builds a group with the given id and one element per name, in order, each added through
// AddFuncGroupElem; once the loop's local references go, the group's list keeps the elements
// alive.
CMwNodRef<CFuncGroup> NewGroup(const char* name, std::initializer_list<const char*> elems)
{
    CMwNodRef<CFuncGroup> group = new CFuncGroup;
    group->SetId(MwId::CreateFromName(name));
    for (const char* elemName : elems)
    {
        CMwNodRef<CFuncGroupElem> elem = new CFuncGroupElem;
        elem->SetId(MwId::CreateFromName(elemName));
        group->AddFuncGroupElem(elem.Get());
    }
    return group;
}

// Whether the bytes hold the word followed by the value.
bool HasPair(const std::vector<u8>& bytes, u32 word, u32 value)
{
    // Compares four bytes at i with w, low byte first; for example w = 10 matches 0A 00 00 00.
    auto at = [&](size_t i, u32 w)
    {
        return bytes[i] == u8(w) && bytes[i + 1] == u8(w >> 8) && bytes[i + 2] == u8(w >> 16) &&
               bytes[i + 3] == u8(w >> 24);
    };
    // The bound i + 8 <= size keeps both words inside the buffer; fewer than 8 bytes gives false
    // without any read.
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (at(i, word) && at(i + 4, value))
            return true;
    return false;
}

// For each of the four class ids, the engine must make a node that reports that id, and the
// factory's name must equal the class info's name; CFuncManagerCharacterAdv must also have the
// manager's class info as its parent.
TEST(FuncManagerCharacter, TheEngineMakesTheFourClasses)
{
    CFuncEngine engine;
    for (u32 id : {CFuncManagerCharacter::ClassId, CFuncManagerCharacterAdv::ClassId, CFuncGroup::ClassId,
                   CFuncGroupElem::ClassId})
    {
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(id, nullptr, nullptr);
        // std::hex prints a failing class id in hex.
        ASSERT_TRUE(nod) << std::hex << id;
        EXPECT_EQ(nod->GetClassId(), id);
        ASSERT_NE(CFuncEngine::FindFactory(id), nullptr);
        EXPECT_STREQ(CFuncEngine::FindFactory(id)->m_Name, nod->GetClassInfo()->GetName());
    }
    EXPECT_TRUE(CFuncManagerCharacterAdv::s_MwClassInfo.GetParent() == &CFuncManagerCharacter::s_MwClassInfo);
}

TEST(FuncManagerCharacter, MemberAndChunkLists)
{
    struct SCase
    {
        CMwNodRef<CMwNod> m_Nod;
        std::vector<u32> m_Members;
        std::vector<u32> m_Chunks;
    };
    // Expected member ids and chunk ids, in order, per class; CFuncGroup has one member
    // (0x0502E001) with no chunk of its own, so its two lists differ.
    const SCase cases[] = {
        {new CFuncManagerCharacter, {0x01001000, 0x0502C000}, {0x01001000, 0x0502C000}},
        {new CFuncManagerCharacterAdv, {0x01001000, 0x0502C000}, {0x01001000, 0x0502C000}},
        {new CFuncGroup, {0x01001000, 0x0502E000, 0x0502E001}, {0x01001000, 0x0502E000}},
        {new CFuncGroupElem, {0x01001000, 0x0502F000}, {0x01001000, 0x0502F000}},
    };
    for (const SCase& c : cases)
    {
        std::vector<u32> members;
        for (u32 i = 0; i < c.m_Nod->GetMemberCount(); ++i)
            members.push_back(c.m_Nod->GetMemberId(i));
        std::vector<u32> chunks;
        for (u32 i = 0; i < c.m_Nod->GetChunkCount(); ++i)
            chunks.push_back(c.m_Nod->GetChunkId(i));
        EXPECT_EQ(members, c.m_Members) << c.m_Nod->GetClassInfo()->GetName();
        EXPECT_EQ(chunks, c.m_Chunks) << c.m_Nod->GetClassInfo()->GetName();
    }
    // The member info found by id gives the label "Id" for the group's name member and the name
    // "Groups" for the manager's list.
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CFuncGroup::MemberIdName)->m_Label, "Id");
    EXPECT_STREQ(CMwMemberInfo::FromMemberId(CFuncManagerCharacter::MemberGroups)->m_Name, "Groups");
}

TEST(FuncManagerCharacter, NewcomersGetUniqueNamesAndRemovalReleases)
{
    CMwNodRef<CFuncManagerCharacter> manager = new CFuncManagerCharacter;
    std::vector<CMwNodRef<CFuncGroup>> groups;
    // Groups added without an id get a default name, numbered as more arrive.
    for (int i = 0; i < 3; ++i)
    {
        groups.push_back(new CFuncGroup);
        manager->AddFuncGroup(groups.back().Get());
    }
    CMwNodRef<CFuncGroup> move = NewGroup("Move", {});
    CMwNodRef<CFuncGroup> moveAgain = NewGroup("Move", {});
    manager->AddFuncGroup(move.Get());
    manager->AddFuncGroup(moveAgain.Get());
    // Adding null adds nothing: the count is 5, the three unnamed groups plus the two "Move"
    // groups.
    manager->AddFuncGroup(nullptr);
    ASSERT_EQ(manager->GetGroupCount(), 5u);
    // The first of a name keeps it; each later duplicate gets "_ N" with a space before N, so the
    // second "Move" becomes "Move_ 1".
    EXPECT_EQ(NameOf(manager->GetGroup(0)), "NewFuncGroup");
    EXPECT_EQ(NameOf(manager->GetGroup(1)), "NewFuncGroup_ 1");
    EXPECT_EQ(NameOf(manager->GetGroup(2)), "NewFuncGroup_ 2");
    EXPECT_EQ(NameOf(manager->GetGroup(3)), "Move");
    EXPECT_EQ(NameOf(manager->GetGroup(4)), "Move_ 1");
    // Two references: the local vector and the manager's list.
    EXPECT_EQ(groups[0]->GetRefCount(), 2u) << "the list holds one reference";

    CMwNodRef<CFuncGroupElem> a = new CFuncGroupElem;
    CMwNodRef<CFuncGroupElem> b = new CFuncGroupElem;
    move->AddFuncGroupElem(a.Get());
    move->AddFuncGroupElem(b.Get());
    EXPECT_EQ(NameOf(a.Get()), "NewFuncGroupElem");
    EXPECT_EQ(NameOf(b.Get()), "NewFuncGroupElem_ 1");

    // RemoveFuncGroup returns the count after removal, 5 → 4, and the list's reference is released
    // (refcount back to 1).
    EXPECT_EQ(manager->RemoveFuncGroup(0), 4u);
    EXPECT_EQ(groups[0]->GetRefCount(), 1u);
    EXPECT_EQ(manager->GetGroup(0), groups[1].Get()) << "the gap is closed";
    // An index past the count leaves the list as it is and still returns the count, 4.
    EXPECT_EQ(manager->RemoveFuncGroup(9), 4u) << "past the count: nothing";
    // "Move" held two elements; removing index 0 returns 1 and releases the element.
    EXPECT_EQ(move->RemoveFuncGroupElem(0), 1u);
    EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST(FuncManagerCharacter, MemberPathsGoIntoTheListsWithoutReplacingEntries)
{
    CMwNodRef<CFuncManagerCharacter> manager = new CFuncManagerCharacter;
    CMwNodRef<CFuncGroup> move = NewGroup("Move", {"Idle"});
    manager->AddFuncGroup(move.Get());

    // Groups[0]/Elems[0]/IdName set renames the element; IdName reads it.
    CMwMemberPath path;
    CFastString name("Run");
    // The path steps into the groups list at index 0, its elements list at index 0, then the
    // element's id name.
    Fill(path, {M(CFuncManagerCharacter::MemberGroups), I(0), M(CFuncGroup::MemberElems), I(0),
                M(CFuncGroupElem::MemberIdName)});
    ASSERT_EQ(manager->ParamSet(&path, &name), u32(MwParam_Ok));
    EXPECT_EQ(NameOf(move->GetElem(0)), "Run");
    CMwValueHolder out;
    Fill(path, {M(CFuncGroup::MemberIdName)});
    ASSERT_EQ(move->ParamGet(&path, &out), u32(MwParam_Ok));
    EXPECT_STREQ(static_cast<const CFastString*>(out.m_Value)->GetText(), "Move");
    // The name "Unassigned" leaves the id reporting IsUnassigned instead of holding that text.
    CFastString none("Unassigned");
    Fill(path, {M(CFuncGroup::MemberIdName)});
    ASSERT_EQ(move->ParamSet(&path, &none), u32(MwParam_Ok));
    EXPECT_TRUE(move->GetId().IsUnassigned());

    // An entry itself is neither replaced nor added nor removed through the
    // members (the lists count their nodes).
    CMwNodRef<CFuncGroup> other = NewGroup("Other", {});
    Fill(path, {M(CFuncManagerCharacter::MemberGroups), I(0)});
    // Each of these three calls tries to replace, add or remove a list entry, and each returns
    // NotFound.
    EXPECT_EQ(manager->ParamSet(&path, other.Get()), u32(MwParam_NotFound));
    Fill(path, {M(CFuncManagerCharacter::MemberGroups)});
    EXPECT_EQ(manager->ParamAdd(&path, other.Get()), u32(MwParam_NotFound));
    const u32 first = 0;
    Fill(path, {M(CFuncManagerCharacter::MemberGroups)});
    EXPECT_EQ(manager->ParamSub(&path, &first), u32(MwParam_NotFound));
    // Index 3 with one group returns NullOrRange, not NotFound: an index out of range is reported
    // apart from a refused operation.
    Fill(path, {M(CFuncManagerCharacter::MemberGroups), I(3), M(CFuncGroup::MemberIdName)});
    EXPECT_EQ(manager->ParamSet(&path, &name), u32(MwParam_NullOrRange));
    EXPECT_EQ(manager->GetGroupCount(), 1u);
    EXPECT_EQ(manager->GetGroup(0), move.Get());
    // Refcount 1: none of the refused calls kept a reference to `other`.
    EXPECT_EQ(other->GetRefCount(), 1u);
}

// ForwardParamSet: a path that goes on is set in the slot's node; at its
// end the node is stored as it is, uncounted.
TEST(FuncManagerCharacter, ForwardParamSetGoesOnOrStoresUncounted)
{
    CMwNodRef<CFuncGroupElem> elem = new CFuncGroupElem;
    CMwNod* slot = nullptr;
    CMwMemberPath path;
    CFastString name("Idle");
    Fill(path, {M(CFuncGroupElem::MemberIdName)});
    // The slot is null and the path still has a step, so there is no node to go into: NullOrRange.
    EXPECT_EQ(ForwardParamSet(&slot, &path, &name), u32(MwParam_NullOrRange)) << "no node to go on in";
    Fill(path, {M(CFuncGroupElem::MemberIdName)});
    // Popping the only step leaves the path at its end, so the value passed is the node to store.
    path.Pop(nullptr);
    ASSERT_EQ(ForwardParamSet(&slot, &path, elem.Get()), u32(MwParam_Ok));
    EXPECT_EQ(slot, elem.Get());
    // Only `elem` counts the node; the slot holds a raw pointer.
    EXPECT_EQ(elem->GetRefCount(), 1u) << "not counted";
    Fill(path, {M(CFuncGroupElem::MemberIdName)});
    // Now the slot holds a node, so a path with a step goes into it and renames it.
    ASSERT_EQ(ForwardParamSet(&slot, &path, &name), u32(MwParam_Ok));
    EXPECT_EQ(NameOf(elem.Get()), "Idle");
}

TEST(FuncManagerCharacter, ChunksRoundTripAndRefusals)
{
    CFuncRoundTrip files;
    // Four runs: base or Adv class, each saved in binary and in text form.
    for (bool advanced : {false, true})
        for (bool text : {false, true})
        {
            CMwNodRef<CFuncManagerCharacter> manager =
                advanced ? new CFuncManagerCharacterAdv : new CFuncManagerCharacter;
            CMwNodRef<CFuncGroup> move = NewGroup("Move", {"Idle", "Run"});
            CMwNodRef<CFuncGroup> face = NewGroup("Face", {"Smile"});
            manager->AddFuncGroup(move.Get());
            manager->AddFuncGroup(face.Get());
            const std::vector<u8> bytes = files.Save(manager.Get(), text);
            const std::string seed =
                std::string(advanced ? "func_manager_character_adv" : "func_manager_character") +
                (text ? "_text" : "_binary");
            // Saves the bytes as a fuzz seed under a name such as
            // "func_manager_character_adv_binary".
            WriteFuzzSeed(seed.c_str(), bytes);
            // HasPair reads raw little-endian words, so the pair is looked for in the binary form
            // only.
            if (!text)
            {
                // The groups chunk id followed by the version word 10.
                EXPECT_TRUE(HasPair(bytes, CFuncManagerCharacter::ChunkGroups, 10)) << "the version word";
            }
            CMwNodRef<CMwNod> loaded = files.Load(bytes);
            ASSERT_TRUE(loaded && loaded->GetClassId() == manager->GetClassId()) << seed;
            auto* copy = static_cast<CFuncManagerCharacter*>(loaded.Get());
            ASSERT_EQ(copy->GetGroupCount(), 2u);
            CFuncGroup* group = copy->GetGroup(0);
            // Refcount 1: `copy` and `group` are raw pointers, so only the loaded manager's list
            // holds the group.
            EXPECT_EQ(group->GetRefCount(), 1u);
            EXPECT_EQ(NameOf(group), "Move");
            EXPECT_EQ(group->GetWord(), 0u);
            ASSERT_EQ(group->GetElemCount(), 2u);
            EXPECT_EQ(NameOf(group->GetElem(1)), "Run");
            EXPECT_EQ(group->GetElem(1)->GetRefCount(), 1u);
            EXPECT_EQ(NameOf(copy->GetGroup(1)->GetElem(0)), "Smile");
        }

    // One group with one element, saved in binary; the unedited bytes must load, so each later
    // failure comes from its own edit.
    CMwNodRef<CFuncManagerCharacter> manager = new CFuncManagerCharacter;
    CMwNodRef<CFuncGroup> move = NewGroup("Move", {"Idle"});
    manager->AddFuncGroup(move.Get());
    const std::vector<u8> bytes = files.Save(manager.Get(), false);
    ASSERT_TRUE(files.Load(bytes));

    // A group reference of another class fails the read; so does an element
    // reference of another class.
    std::vector<u8> foreign = bytes;
    // ReplaceClassId returns how many ids it replaced; more than 0 proves the edit happened before
    // the load is expected to fail.
    ASSERT_GT(ReplaceClassId(foreign, CFuncGroup::ClassId, CFuncGroupElem::ClassId), 0u);
    EXPECT_FALSE(files.Load(foreign));
    foreign = bytes;
    ASSERT_GT(ReplaceClassId(foreign, CFuncGroupElem::ClassId, CFuncGroup::ClassId), 0u);
    EXPECT_FALSE(files.Load(foreign));

    // A null entry in a list is dropped: the elements of "Face" listed as
    // two, the second a null reference.
    {
        CMwNodRef<CFuncManagerCharacter> faces = new CFuncManagerCharacter;
        CMwNodRef<CFuncGroup> face = NewGroup("Face", {"Smile"});
        faces->AddFuncGroup(face.Get());
        std::vector<u8> withNull = files.Save(faces.Get(), false);
        const u8 faceName[] = {'F', 'a', 'c', 'e'};
        auto group = std::search(withNull.begin(), withNull.end(), std::begin(faceName), std::end(faceName));
        // Version 10 then count 1; the search starts at "Face" because the manager's own version
        // and group count (also 10, 1) appear earlier in the bytes.
        const u8 oneElem[] = {10, 0, 0, 0, 1, 0, 0, 0};
        auto count = std::search(group, withNull.end(), std::begin(oneElem), std::end(oneElem));
        ASSERT_NE(count, withNull.end());
        // count[4] is the low byte of the element count, so the list now claims 2.
        count[4] = 2;
        const u8 end[] = {0x01, 0xDE, 0xCA, 0xFA};
        const u8 smile[] = {'S', 'm', 'i', 'l', 'e'};
        auto name = std::search(withNull.begin(), withNull.end(), std::begin(smile), std::end(smile));
        // The `end` bytes are searched after "Smile" so the insertion lands after the first
        // element's body.
        auto elemEnd = std::search(name, withNull.end(), std::begin(end), std::end(end));
        ASSERT_NE(elemEnd, withNull.end());
        // Four bytes are inserted right after those bytes as the second entry; the loaded group
        // keeps only "Smile".
        withNull.insert(elemEnd + 4, {0xFF, 0xFF, 0xFF, 0xFF});
        CMwNodRef<CMwNod> loaded = files.Load(withNull);
        ASSERT_TRUE(loaded && loaded->IsKindOf(CFuncManagerCharacter::ClassId));
        CFuncGroup* copy = static_cast<CFuncManagerCharacter*>(loaded.Get())->GetGroup(0);
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->GetElemCount(), 1u);
        EXPECT_EQ(NameOf(copy->GetElem(0)), "Smile");
    }

    // A count beyond the bytes fails before anything is allocated.
    std::vector<u8> huge = bytes;
    // Finds the groups chunk id (00 C0 02 05 little-endian) followed by version 10 and a count
    // whose low byte is 1; i + 12 keeps byte i + 11 in range.
    for (size_t i = 0; i + 12 <= huge.size(); ++i)
        if (huge[i] == 0x00 && huge[i + 1] == 0xC0 && huge[i + 2] == 0x02 && huge[i + 3] == 0x05 &&
            huge[i + 4] == 10 && huge[i + 8] == 1)
        {
            // Setting the count's top byte gives 0x7F000001 groups, far more than the bytes can
            // hold.
            huge[i + 11] = 0x7F;
            break;
        }
    // Proves the pattern was found and the count changed.
    ASSERT_NE(huge, bytes);
    EXPECT_FALSE(files.Load(huge));
}
} // namespace
