// CMwRefBuffer: list operations and the reference rule, the member Nods
// through paths, and the buffer's chunk.
#include "foundation/nod/MwRefBuffer.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBuffer.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/engine/MwFoundationEngine.h"
#include "foundation/nod/MwClassInfo.h"
#include "foundation/nod/MwId.h"
#include "foundation/nod/MwNod.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An entry node with a Natural member and an identifier; a second class
// derived from it, and an unrelated one, for the class restriction.
class CEntryNod : public CMwNod
{
    // Declares the class under its own class id; the registration below gives it CMwNod as parent,
    // so NewNodFromClassId and IsKindOf can reach it.
    MW_DECLARE_CLASS(CEntryNod, 0x6A002000)
    MW_DECLARE_MEMBERS();

public:
    // Hands out the node's identifier, so a path element of kind MwPathKind_Id can select this
    // entry by m_Id (the byId path below).
    MwId* GetMwIdPtr() override { return &m_Id; }

    MwId m_Id;
    // The field behind the Natural member; the path tests set, add to and subtract from it through
    // the buffer.
    u32 m_Natural = 0;
};

// Registered with CEntryNod as parent, so a buffer restricted to CEntryNod still accepts it.
class CEntryChildNod : public CEntryNod
{
    MW_DECLARE_CLASS(CEntryChildNod, 0x6A003000)
public:
};

// Registered directly under CMwNod, outside CEntryNod's line, so a restricted buffer refuses it.
class CStrangerNod : public CMwNod
{
    MW_DECLARE_CLASS(CStrangerNod, 0x6A004000)
public:
};

} // namespace

// Each class is registered with its parent; the parent link is what the class restriction and
// IsKindOf follow.
MW_REGISTER_CLASS(CEntryNod, CMwNod)
MW_REGISTER_CLASS(CEntryChildNod, CEntryNod)
MW_REGISTER_CLASS(CStrangerNod, CMwNod)

struct CEntryNod::SMwMembers
{
    // Describes m_Natural as a Natural value member; paths reach the field through this
    // descriptor's address.
    static inline CMwMemberInfo Natural =
        MwMemberValue(EMwType_Natural, ClassId, "Natural", MW_FIELD(CEntryNod, m_Natural), "Natural", 0x03);
    // The member table registered for CEntryNod; it holds only Natural.
    static inline CMwMemberInfo* Table[] = {&Natural};
};
// Without this registration a path could not find Natural on an entry node.
MW_REGISTER_MEMBERS(CEntryNod, CEntryNod::SMwMembers::Table)

namespace
{

// One path element in reading order: m_Value is a member descriptor's address, an index or an id
// value, and m_Kind says which of these it is.
struct SRefElem
{
    uptr m_Value;
    u32 m_Kind;
};
SRefElem RefMem(const CMwMemberInfo* member)
{
    // The descriptor's address goes in as the element's value, which is what a member element
    // carries.
    return {reinterpret_cast<uptr>(member), MwPathKind_Member};
}
SRefElem RefIdx(u32 index)
{
    return {index, MwPathKind_Index};
}

// A path given in reading order, cursor on its first element.
class CRefPath : public CMwMemberPath
{
public:
    // The capacity is reserved for exactly the listed elements. Each call through the path moves
    // its cursor, so tests put it back with ResetCursor before they reuse a path.
    CRefPath(std::initializer_list<SRefElem> elements) : CMwMemberPath(static_cast<u32>(elements.size()))
    {
        for (const SRefElem& e : elements)
            Append(e.m_Value, e.m_Kind);
        ResetCursor();
    }
};

const CMwMemberInfo* NodsMember()
{
    // Looks the descriptor up from the buffer's published member id rather than naming a static,
    // so the test checks what the registry serves.
    return CMwMemberInfo::FromMemberId(CMwRefBuffer::NodsMemberId);
}
const CMwMemberInfo* NaturalMember()
{
    return &CEntryNod::SMwMembers::Natural;
}

// Copies the entries in index order through GetAt, null entries included, so whole lists can be
// compared in one expectation.
std::vector<CMwNod*> Entries(const CMwRefBuffer& buffer)
{
    std::vector<CMwNod*> entries;
    for (u32 i = 0; i < buffer.GetCount(); ++i)
        entries.push_back(buffer.GetAt(i));
    return entries;
}

// A test archive whose node references are indices into a table of nodes:
// writing enters a node not yet in the table, reading looks the index up
// (0xFFFFFFFF is no node).
class CNodTableArchive : public CClassicArchive
{
public:
    // Text mode writes each value as a line ending in CRLF; binary mode writes little-endian
    // words, as the expected outputs below show.
    explicit CNodTableArchive(bool text = false) { SetText(text); }

    void ArchiveNodRef(CMwNod*& nod) override
    {
        // Stays 0xFFFFFFFF when writing a null node, and is the value read back for no node.
        u32 index = 0xFFFFFFFF;
        if (IsWriting())
        {
            if (nod)
            {
                auto it = std::find(m_Nods.begin(), m_Nods.end(), nod);
                // The index is taken before push_back, so a node seen for the first time gets the
                // position it is about to occupy. With a table of [A], writing B gives index 1 and
                // the table becomes [A, B].
                index = static_cast<u32>(it - m_Nods.begin());
                if (it == m_Nods.end())
                    m_Nods.push_back(nod);
            }
            ArchiveNat32(&index);
            return;
        }
        ArchiveNat32(&index);
        // Any index outside the table, 0xFFFFFFFF included, reads back as a null node; the table
        // must be filled before reading.
        nod = index < m_Nods.size() ? m_Nods[index] : nullptr;
    }

    void StartWrite()
    {
        // Each Start makes a fresh memory stream, so an archive object serves a single write or a
        // single read.
        m_Stream = std::make_unique<CClassicBufferMemory>();
        OpenWrite(m_Stream.get(), true);
    }
    void StartRead(const std::vector<u8>& bytes)
    {
        m_Stream = std::make_unique<CClassicBufferMemory>();
        // An empty input writes nothing and leaves the stream empty for the read.
        if (!bytes.empty())
            m_Stream->Write(bytes.data(), static_cast<u32>(bytes.size()));
        OpenRead(m_Stream.get(), true);
    }
    void StartRead(const std::string& text) { StartRead(std::vector<u8>(text.begin(), text.end())); }
    std::vector<u8> Bytes() const
    {
        // Copies exactly GetSize bytes from the stream's data: everything written so far.
        return std::vector<u8>(m_Stream->GetData(), m_Stream->GetData() + m_Stream->GetSize());
    }
    std::string Text() const
    {
        const std::vector<u8> bytes = Bytes();
        return std::string(bytes.begin(), bytes.end());
    }

    // Public so that tests can inspect it after a write and pre-fill it before a read.
    std::vector<CMwNod*> m_Nods;

private:
    std::unique_ptr<CClassicBufferMemory> m_Stream;
};

std::vector<u8> Le32(std::initializer_list<u32> words)
{
    std::vector<u8> bytes;
    for (u32 w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<u8>(w >> (8 * i)));
    return bytes;
}

class MwRefBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Class and member registries are set up before any test builds a node or looks up a
        // descriptor.
        CMwClassInfo::InitAll();
        // Entries held by the test, so that the counts the buffer adds show.
        for (CEntryNod* n : {&m_A, &m_B, &m_C})
            n->AddRef();
        // Only m_A and m_B get identifiers; m_C keeps a default MwId.
        m_A.m_Id = MwId::CreateFromName("EntryA");
        m_B.m_Id = MwId::CreateFromName("EntryB");
    }

    // Makes a buffer held by the test (reference count 1).
    CMwRefBuffer* NewBuffer()
    {
        auto* buffer = new CMwRefBuffer;
        // Tests end such a buffer with Release, which destroys it once the count falls to 0.
        buffer->AddRef();
        return buffer;
    }

    CEntryNod m_A;
    CEntryNod m_B;
    CEntryNod m_C;
};

// ---------------------------------------------------------------------------

TEST_F(MwRefBufferTest, IsARegisteredClassWithItsMemberAndChunk)
{
    // 0x01026000 is the buffer's class id, confirmed by the GetClassId check that follows.
    CMwNod* made = NewNodFromClassId(0x01026000);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassId(), 0x01026000u);
    EXPECT_TRUE(made->IsKindOf(0x01026000));
    EXPECT_TRUE(made->IsKindOf(0x01001000));
    EXPECT_FALSE(made->IsKindOf(0x01006000));
    // A node fresh from the registry has no holder yet, so it is deleted directly below instead of
    // released.
    EXPECT_EQ(made->GetRefCount(), 0u);
    EXPECT_EQ(made->GetMemberCount(), 2u);
    // The inherited member list comes first, then the buffer's own. Chunks follow the same order.
    EXPECT_EQ(made->GetMemberId(0), 0x01001000u);
    EXPECT_EQ(made->GetMemberId(1), 0x01026000u);
    EXPECT_EQ(made->GetChunkCount(), 2u);
    EXPECT_EQ(made->GetChunkId(0), 0x01001000u);
    EXPECT_EQ(made->GetChunkId(1), 0x01026000u);
    EXPECT_EQ(made->GetChunkFlags(0x01026000), 3u);
    EXPECT_EQ(made->GetChunkFlags(0x01001000), 1u);
    delete made;

    CMwNod* served = nullptr;
    CMwFoundationEngine engine;
    // The engine both returns the new node and stores it through the out pointer.
    EXPECT_NE(engine.CreateNodByClassId(0x01026000, &served), nullptr);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(served->GetClassId(), 0x01026000u);
    delete served;

    const CMwMemberInfo* nods = NodsMember();
    ASSERT_NE(nods, nullptr);
    EXPECT_STREQ(nods->m_Name, "Nods");
    EXPECT_STREQ(nods->m_FieldName, "m_FastBuffer");
    EXPECT_STREQ(nods->m_Label, "Nods");
    EXPECT_EQ(nods->m_TypeCode, 7u);
    EXPECT_EQ(nods->m_Param, MwParamFromTypeCode(7));
    ASSERT_NE(nods->AsContainer(), nullptr);
    EXPECT_EQ(nods->AsContainer()->m_ElemClassInfo, &CMwNod::s_MwClassInfo);
    // Readable, elements added and removed, never assigned whole; adding and
    // removing (and assigning an entry) routed to the buffer.
    EXPECT_EQ(nods->m_Flags & MwAccess_Rights, 0x0Du);
    // All three virtual bits are set, so add, remove and entry assignment go through the buffer's
    // own code and never write the field directly.
    EXPECT_EQ(nods->m_Flags & (MwAccess_VirtualAdd | MwAccess_VirtualSub | MwAccess_VirtualSet), 0xE0u);
    EXPECT_EQ(nods->m_Flags & MwAccess_VirtualGet, 0u);
}

TEST_F(MwRefBufferTest, NewBufferIsEmptyHoldsAndAcceptsAll)
{
    // A buffer on the stack with no holder; only its defaults are read.
    CMwRefBuffer buffer;
    EXPECT_EQ(buffer.GetCount(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetFirst(), nullptr);
    EXPECT_EQ(buffer.GetLast(), nullptr);
    // An index at or past the count gives null rather than failing; IndexOf of an absent node
    // gives -1.
    EXPECT_EQ(buffer.GetAt(0), nullptr);
    EXPECT_EQ(buffer.IndexOf(&m_A), -1);
    EXPECT_TRUE(buffer.HoldsRefs());
    // The default class restriction, which every node passes.
    EXPECT_EQ(buffer.GetNodClassId(), 0x01001000u);
}

TEST_F(MwRefBufferTest, HoldingCountsEveryEntry)
{
    CMwRefBuffer* buffer = NewBuffer();
    buffer->Add(&m_A);
    // 1 from the fixture plus 1 for the entry.
    EXPECT_EQ(m_A.GetRefCount(), 2u);
    buffer->RemoveAt(0);
    EXPECT_EQ(m_A.GetRefCount(), 1u);

    buffer->Add(&m_A);
    buffer->Add(&m_A);
    buffer->Add(&m_B);
    // m_A is held twice, and the buffer counts each entry, so the count is 1 + 2.
    EXPECT_EQ(m_A.GetRefCount(), 3u);
    // IndexOf reports the first of the duplicates.
    EXPECT_EQ(buffer->IndexOf(&m_A), 0);
    const u32 capacity = buffer->GetCapacity();
    buffer->RemoveAll();
    EXPECT_EQ(buffer->GetCount(), 0u);
    // RemoveAll releases the entries but keeps the allocated storage.
    EXPECT_EQ(buffer->GetCapacity(), capacity);
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_B.GetRefCount(), 1u);

    // Destroying the buffer releases each entry once.
    buffer->Add(&m_A);
    buffer->Add(&m_B);
    buffer->Add(&m_B);
    // Release returning 0 destroys the buffer. m_B, held by two entries, drops from 3 to 1, so
    // each entry is released exactly once.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_B.GetRefCount(), 1u);
}

TEST_F(MwRefBufferTest, ListOperationsKeepOrder)
{
    CMwRefBuffer* buffer = NewBuffer();
    // Every case below starts again from [A, B].
    auto reset = [&]
    {
        buffer->RemoveAll();
        buffer->Add(&m_A);
        buffer->Add(&m_B);
    };
    using V = std::vector<CMwNod*>;

    reset();
    // The index names the entry to insert after: after index 0 gives [A, C, B].
    buffer->InsertAfter(&m_C, 0);
    EXPECT_EQ(Entries(*buffer), (V{&m_A, &m_C, &m_B}));
    reset();
    // An index equal to the count is accepted and appends.
    buffer->InsertAfter(&m_C, 2);
    EXPECT_EQ(Entries(*buffer), (V{&m_A, &m_B, &m_C}));
    reset();
    buffer->AddFirst(&m_C);
    EXPECT_EQ(Entries(*buffer), (V{&m_C, &m_A, &m_B}));
    EXPECT_EQ(buffer->GetFirst(), &m_C);
    EXPECT_EQ(buffer->GetLast(), &m_B);
    reset();
    buffer->InsertAt(&m_C, 1);
    EXPECT_EQ(Entries(*buffer), (V{&m_A, &m_C, &m_B}));
    // InsertAt also accepts the count as index and appends; m_C now sits in two entries.
    buffer->InsertAt(&m_C, 3);
    EXPECT_EQ(Entries(*buffer), (V{&m_A, &m_C, &m_B, &m_C}));
    EXPECT_EQ(m_C.GetRefCount(), 3u);

    buffer->RemoveFirst();
    EXPECT_EQ(Entries(*buffer), (V{&m_C, &m_B, &m_C}));
    buffer->Remove(&m_C); // only the first entry of a node held twice
    EXPECT_EQ(Entries(*buffer), (V{&m_B, &m_C}));
    buffer->Remove(&m_A); // absent: nothing
    // Index 2 equals the count of [B, C], so nothing is removed and no count changes.
    buffer->RemoveAt(2);  // the count: nothing
    EXPECT_EQ(Entries(*buffer), (V{&m_B, &m_C}));
    buffer->RemoveLast();
    EXPECT_EQ(Entries(*buffer), (V{&m_B}));
    EXPECT_EQ(m_C.GetRefCount(), 1u);

    buffer->RemoveAll();
    // Removing from an empty buffer is a no-op.
    buffer->RemoveFirst();
    buffer->RemoveLast();
    EXPECT_EQ(buffer->GetCount(), 0u);
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_B.GetRefCount(), 1u);
    buffer->Release();
}

TEST_F(MwRefBufferTest, GrowsByHalfItsCapacity)
{
    CMwRefBuffer buffer;
    std::vector<u32> capacities;
    for (int i = 0; i < 7; ++i)
    {
        // Adding the same node seven times; only the capacity after each Add is recorded.
        buffer.Add(&m_C);
        capacities.push_back(buffer.GetCapacity());
    }
    // The values fit growth by half the capacity, at least 1: 0→1, 1→2, 2→3, 3→4 (3/2 = 1), 4→6,
    // then 6 holds the sixth entry, and 6→9.
    EXPECT_EQ(capacities, (std::vector<u32>{1, 2, 3, 4, 6, 6, 9}));
    // Gives back the seven counts taken on m_C before the stack buffer goes away.
    buffer.RemoveAll();
}

TEST_F(MwRefBufferTest, ClassRestrictionAndNullAreRefused)
{
    CMwRefBuffer* buffer = NewBuffer();
    // From here only CEntryNod and classes registered below it are stored.
    buffer->SetNodClassId(CEntryNod::ClassId);
    CStrangerNod stranger;
    stranger.AddRef();
    CEntryChildNod child;
    child.AddRef();

    buffer->Add(&stranger);
    buffer->AddFirst(&stranger);
    buffer->InsertAt(&stranger, 0);
    buffer->InsertAfter(&stranger, 0);
    // Adding null is refused, unlike SetAt with null further down.
    buffer->Add(nullptr);
    EXPECT_EQ(buffer->GetCount(), 0u);
    EXPECT_EQ(stranger.GetRefCount(), 1u);

    buffer->Add(&child); // a descendant is accepted
    buffer->Add(&m_A);
    EXPECT_EQ(buffer->GetCount(), 2u);
    EXPECT_EQ(child.GetRefCount(), 2u);

    // The class test also applies when an existing entry is replaced.
    buffer->SetAt(&stranger, 0); // refused: entry and counts unchanged
    EXPECT_EQ(buffer->GetAt(0), &child);
    EXPECT_EQ(stranger.GetRefCount(), 1u);
    EXPECT_EQ(child.GetRefCount(), 2u);

    // 0 lifts the restriction; the entries already present are not tested again.
    buffer->SetNodClassId(0); // entries present are not tested again
    buffer->Add(&stranger);
    EXPECT_EQ(buffer->GetCount(), 3u);
    EXPECT_EQ(stranger.GetRefCount(), 2u);
    // Releases child, m_A and stranger once each, bringing them back to the fixture's single
    // count.
    buffer->Release();
    EXPECT_EQ(stranger.GetRefCount(), 1u);
    EXPECT_EQ(child.GetRefCount(), 1u);
}

// SetAt releases the old entry and counts the new one; out-of-range indices
// (SetAt not below the count, InsertAt above it) are refused.
TEST_F(MwRefBufferTest, SetAtAndInsertAtCheckTheirIndex)
{
    CMwRefBuffer* buffer = NewBuffer();
    buffer->Add(&m_A);
    // The old entry m_A is released and m_B counted: 1 and 2.
    buffer->SetAt(&m_B, 0);
    EXPECT_EQ(buffer->GetAt(0), &m_B);
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_B.GetRefCount(), 2u);

    // SetAt accepts null, releasing the old entry and leaving a null slot; Add refuses null.
    buffer->SetAt(nullptr, 0);
    EXPECT_EQ(buffer->GetAt(0), nullptr);
    EXPECT_EQ(m_B.GetRefCount(), 1u);

    // SetAt needs an index below the count, which is 1 here; InsertAt takes up to the count, so 2
    // and 0xFFFFFFFF are both refused.
    buffer->SetAt(&m_C, 1);
    buffer->SetAt(&m_C, 0xFFFFFFFF);
    buffer->InsertAt(&m_C, 2);
    buffer->InsertAt(&m_C, 0xFFFFFFFF);
    EXPECT_EQ(buffer->GetCount(), 1u);
    EXPECT_EQ(buffer->GetAt(0), nullptr);
    EXPECT_EQ(m_C.GetRefCount(), 1u);

    // Storing an entry's own node again, when the buffer holds its only
    // reference, keeps the node alive.
    CEntryNod* lone = new CEntryNod;
    // The buffer's count is lone's only one.
    buffer->SetAt(lone, 0);
    ASSERT_EQ(lone->GetRefCount(), 1u);
    buffer->SetAt(lone, 0);
    EXPECT_EQ(lone->GetRefCount(), 1u);
    EXPECT_EQ(buffer->GetAt(0), lone);
    // The count on lone falls to zero with the buffer's release.
    buffer->Release(); // deletes lone with it
}

// ---------------------------------------------------------------------------
// Through paths.

TEST_F(MwRefBufferTest, AddingAndRemovingAtNodsKeepTheReferenceRule)
{
    CMwRefBuffer* buffer = NewBuffer();
    // A path ending at the Nods member itself: ParamAdd appends the node given as argument.
    CRefPath at{RefMem(NodsMember())};
    EXPECT_EQ(buffer->ParamAdd(&at, &m_A), 0u);
    at.ResetCursor();
    EXPECT_EQ(buffer->ParamAdd(&at, &m_B), 0u);
    EXPECT_EQ(Entries(*buffer), (std::vector<CMwNod*>{&m_A, &m_B}));
    EXPECT_EQ(m_A.GetRefCount(), 2u);

    const u32 past = 2;
    at.ResetCursor();
    // For ParamSub the argument is an index; 2 equals the count, so the call returns 2 and removes
    // nothing.
    EXPECT_EQ(buffer->ParamSub(&at, &past), 2u);
    EXPECT_EQ(buffer->GetCount(), 2u);
    const u32 zero = 0;
    at.ResetCursor();
    // Removes index 0 (m_A) and releases it.
    EXPECT_EQ(buffer->ParamSub(&at, &zero), 0u);
    EXPECT_EQ(Entries(*buffer), (std::vector<CMwNod*>{&m_B}));
    EXPECT_EQ(m_A.GetRefCount(), 1u);

    // Reading an entry gives the node.
    CMwValueHolder out;
    CRefPath entry{RefMem(NodsMember()), RefIdx(0)};
    // Reading an entry through an index path yields the node pointer itself.
    EXPECT_EQ(buffer->ParamGet(&entry, &out), 0u);
    EXPECT_EQ(out.m_Value, &m_B);
    buffer->Release();
    EXPECT_EQ(m_B.GetRefCount(), 1u);
}

// Assigning an entry through a path stores it as SetAt does: the old entry is
// released and the new one counted, so the buffer never releases a node it
// did not count.
TEST_F(MwRefBufferTest, AssigningAnEntryThroughAPathCountsIt)
{
    CMwRefBuffer* buffer = NewBuffer();
    buffer->Add(&m_A);
    CRefPath entry{RefMem(NodsMember()), RefIdx(0)};
    // Goes through the same path as SetAt: m_A released, m_B counted.
    EXPECT_EQ(buffer->ParamSet(&entry, &m_B), 0u);
    EXPECT_EQ(buffer->GetAt(0), &m_B);
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_B.GetRefCount(), 2u);

    CRefPath past{RefMem(NodsMember()), RefIdx(1)};
    // Index 1 is past the single entry, so the call fails with 2 and m_C is never counted.
    EXPECT_EQ(buffer->ParamSet(&past, &m_C), 2u);
    EXPECT_EQ(m_C.GetRefCount(), 1u);

    // The list is never assigned whole.
    CRefPath whole{RefMem(NodsMember())};
    // Returns 0 although nothing is assigned: the list stays [B].
    EXPECT_EQ(buffer->ParamSet(&whole, &m_C), 0u);
    EXPECT_EQ(Entries(*buffer), (std::vector<CMwNod*>{&m_B}));

    buffer->Release();
    EXPECT_EQ(m_B.GetRefCount(), 1u);
}

TEST_F(MwRefBufferTest, PathsGoOnIntoEntryNodes)
{
    CMwRefBuffer* buffer = NewBuffer();
    buffer->Add(&m_A);
    buffer->Add(&m_B);
    buffer->Add(&m_C);
    // Leaves a null third entry, to check paths that pass through it.
    buffer->SetAt(nullptr, 2);
    const u32 five = 5;

    // Nods, then entry 1, then that node's Natural: the path continues into m_B.
    CRefPath second{RefMem(NodsMember()), RefIdx(1), RefMem(NaturalMember())};
    EXPECT_EQ(buffer->ParamSet(&second, &five), 0u);
    EXPECT_EQ(m_B.m_Natural, 5u);
    second.ResetCursor();
    // Add through the path adds to the field: 5 + 5 = 10.
    EXPECT_EQ(buffer->ParamAdd(&second, &five), 0u);
    EXPECT_EQ(m_B.m_Natural, 10u);
    // Selects the entry whose identifier equals m_A's, instead of naming an index.
    CRefPath byId{RefMem(NodsMember()), {m_A.m_Id.GetValue(), MwPathKind_Id}, RefMem(NaturalMember())};
    EXPECT_EQ(buffer->ParamAdd(&byId, &five), 0u);
    EXPECT_EQ(m_A.m_Natural, 5u);
    byId.ResetCursor();
    EXPECT_EQ(buffer->ParamSub(&byId, &five), 0u);
    EXPECT_EQ(m_A.m_Natural, 0u);
    CMwValueHolder out;
    second.ResetCursor();
    EXPECT_EQ(buffer->ParamGet(&second, &out), 0u);
    // For a value member the result is the field's address, not its value.
    EXPECT_EQ(out.m_Value, &m_B.m_Natural);
    second.ResetCursor();
    EXPECT_EQ(buffer->ParamCheckPath(&second), 0u);

    // Through the null entry, a missing index or an unknown id: 2, nothing changed.
    const std::vector<SRefElem> badSelections = {
        RefIdx(2), RefIdx(3), RefIdx(0xFFFFFFFF), {MwId::CreateFromName("Nobody").GetValue(), MwPathKind_Id}};
    for (const SRefElem& select : badSelections)
    {
        // Puts the failing selection's value into any failure message.
        SCOPED_TRACE(select.m_Value);
        CRefPath bad{RefMem(NodsMember()), select, RefMem(NaturalMember())};
        // Every operation on a bad selection fails the same way with 2.
        EXPECT_EQ(buffer->ParamGet(&bad, &out), 2u);
        bad.ResetCursor();
        EXPECT_EQ(buffer->ParamSet(&bad, &five), 2u);
        bad.ResetCursor();
        EXPECT_EQ(buffer->ParamAdd(&bad, &five), 2u);
        bad.ResetCursor();
        EXPECT_EQ(buffer->ParamSub(&bad, &five), 2u);
        bad.ResetCursor();
        EXPECT_EQ(buffer->ParamCheckPath(&bad), 2u);
    }
    // No field was touched and no entry was added or lost by the failed calls.
    EXPECT_EQ(m_A.m_Natural, 0u);
    EXPECT_EQ(m_B.m_Natural, 10u);
    EXPECT_EQ(m_C.m_Natural, 0u);
    EXPECT_EQ(buffer->GetCount(), 3u);
    buffer->Release();
}

// ---------------------------------------------------------------------------
// The chunk.

TEST_F(MwRefBufferTest, ChunkWritesTheFieldsAndOneReferencePerEntry)
{
    CMwRefBuffer* buffer = NewBuffer();
    buffer->Add(&m_A);
    buffer->Add(&m_B);

    CNodTableArchive binary;
    binary.StartWrite();
    buffer->Archive(binary);
    // Buffer class id, restriction id, holds flag 1, 10, count 2, table indices 0 and 1, then a
    // closing word.
    EXPECT_EQ(binary.Bytes(), Le32({0x01026000, 0x01001000, 1, 10, 2, 0, 1, 0xFACADE01}));
    // The archive's table filled in write order.
    EXPECT_EQ(binary.m_Nods, (std::vector<CMwNod*>{&m_A, &m_B}));

    CNodTableArchive text(true);
    text.StartWrite();
    buffer->SetAt(nullptr, 1);
    buffer->Archive(text);
    // The class id is written as hex without a prefix, while 16781312 is 0x01001000 in decimal.
    // The null entry is written as 4294967295, and the closing word as lowercase hex.
    EXPECT_EQ(text.Text(), "1026000\r\n16781312\r\nTrue\r\n10\r\n2\r\n0\r\n4294967295\r\nfacade01\r\n");
    buffer->Release();
}

TEST_F(MwRefBufferTest, ChunkReadBackCountsTheEntriesWhenHolding)
{
    CMwRefBuffer* written = NewBuffer();
    written->Add(&m_A);
    written->Add(&m_B);
    written->Add(&m_B);
    // The written entries are [A, B]; the second B is dropped before the write.
    written->RemoveLast();
    CNodTableArchive out;
    out.StartWrite();
    written->Archive(out);
    written->Release();
    ASSERT_EQ(m_A.GetRefCount(), 1u);

    CNodTableArchive in;
    // The table must match the writer's so that indices 0 and 1 become m_A and m_B again.
    in.m_Nods = {&m_A, &m_B};
    in.StartRead(out.Bytes());
    CMwRefBuffer* read = NewBuffer();
    read->Add(&m_C);
    read->Add(&m_A);
    read->Add(&m_C);
    read->Archive(in);
    EXPECT_EQ(Entries(*read), (std::vector<CMwNod*>{&m_A, &m_B}));
    // Storage is sized to the two read entries, not kept from the three added before.
    EXPECT_EQ(read->GetCapacity(), 2u);
    EXPECT_EQ(m_C.GetRefCount(), 1u); // the entries held before were released
    EXPECT_TRUE(read->HoldsRefs());
    EXPECT_EQ(read->GetNodClassId(), 0x01001000u);
    // m_A went 2 → 1 when the old entries were released, then back to 2 when the read entry was
    // counted.
    EXPECT_EQ(m_A.GetRefCount(), 2u);
    EXPECT_EQ(m_B.GetRefCount(), 2u);
    read->Release();
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_B.GetRefCount(), 1u);
}

TEST_F(MwRefBufferTest, ChunkReadWithoutHoldingCountsNothing)
{
    // Class id of CEntryNod, False, version, one entry, then a null entry.
    CNodTableArchive in(true);
    in.m_Nods = {&m_A};
    // 1778393088 is 0x6A002000 in decimal, CEntryNod's class id; False clears the holds flag, and
    // 4294967295 reads back as null.
    in.StartRead(std::string("1026000\r\n1778393088\r\nFalse\r\n10\r\n2\r\n0\r\n4294967295\r\nfacade01\r\n"));
    CMwRefBuffer* read = NewBuffer();
    read->Archive(in);
    EXPECT_FALSE(read->HoldsRefs());
    EXPECT_EQ(read->GetNodClassId(), CEntryNod::ClassId);
    EXPECT_EQ(Entries(*read), (std::vector<CMwNod*>{&m_A, nullptr}));
    EXPECT_EQ(m_A.GetRefCount(), 1u);

    read->Add(&m_B);
    // A buffer that holds no references counts m_B on neither Add nor removal, and leaves m_A's
    // count alone.
    read->RemoveAt(0);
    EXPECT_EQ(m_A.GetRefCount(), 1u);
    EXPECT_EQ(m_B.GetRefCount(), 1u);
    read->Release(); // releases nothing
    EXPECT_EQ(m_B.GetRefCount(), 1u);
}

// A count that the rest of the stream cannot hold fails the read before
// anything is allocated; a stream that ends inside the entries fails the read
// too. Either way the buffer keeps what it had and counts nothing.
TEST_F(MwRefBufferTest, ChunkReadRefusesCountsBeyondTheStream)
{
    CMwRefBuffer* buffer = NewBuffer();
    buffer->Add(&m_C);

    struct SCase
    {
        std::vector<u8> m_Bytes;
        bool m_Text;
    };
    const std::string shortText = "1026000\r\n0\r\nTrue\r\n10\r\n3\r\n0\r\n0\r\n";
    // The first case claims 0xFFFFFFFF entries; the binary and text cases after it claim 3 entries
    // but end after two words. All of them carry a restriction id that must not be applied when
    // the read fails.
    const SCase cases[] = {
        {Le32({0x01026000, 0, 1, 10, 0xFFFFFFFF, 0, 0}), false},
        {Le32({0x01026000, 0, 1, 10, 3, 0, 0}), false},
        {std::vector<u8>(shortText.begin(), shortText.end()), true},
    };
    for (const SCase& c : cases)
    {
        CNodTableArchive in(c.m_Text);
        in.m_Nods = {&m_A};
        in.StartRead(c.m_Bytes);
        // The failure surfaces as the stream's exception thrown out of Archive.
        EXPECT_THROW(buffer->Archive(in), CClassicBufferException);
        EXPECT_EQ(Entries(*buffer), (std::vector<CMwNod*>{&m_C}));
        EXPECT_TRUE(buffer->HoldsRefs());
        // The default restriction survives, so none of the read fields were applied.
        EXPECT_EQ(buffer->GetNodClassId(), 0x01001000u);
        EXPECT_EQ(m_A.GetRefCount(), 1u);
        EXPECT_EQ(m_C.GetRefCount(), 2u);
    }
    buffer->Release();
    EXPECT_EQ(m_C.GetRefCount(), 1u);
}

} // namespace
