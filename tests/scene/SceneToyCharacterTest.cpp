// The character toy: its own clock, its managers (named, installed one at a
// time, removed), its chunk, the after-load steps and the contact hand-over;
// and the flock attractor's parameters.
#include "scene/toys/SceneToyCharacter.h"
#include "anim/FuncManagerCharacter.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/base/FastString.h"
#include "hms/HmsContact.h"
#include "plug/PlugFuzzSeed.h"
#include "plug/func/MotionManagerCharacter.h"
#include "scene/toys/SceneMobilFlockAttractor.h"

#include "../hms/HmsCollisionWorld.h"
#include "SceneTestUtil.h"

#include <string>

namespace
{
// Each test gets a fresh character with no managers and one character function manager; every
// manager the character makes below is built from that same function manager.
class SceneToyCharacterTest : public CSceneFixture
{
protected:
    // The character starts with no active manager (index -1) and a time base speed of 1.
    SceneToyCharacterTest() : m_Character(new CSceneToyCharacter), m_Func(new CFuncManagerCharacter) {}

    // AddManager wraps the function manager in a new character motion manager owned by the
    // character, and returns null for any other class.
    CMotionManagerCharacter* Add() { return m_Character->AddManager(m_Func.Get()); }
    // Reads the text of the node's identifier through its slot, so it is only called on nodes that
    // have one.
    static std::string Name(CMwNod* nod) { return nod->GetMwIdPtr()->GetName().GetText(); }

    CMwNodRef<CSceneToyCharacter> m_Character;
    CMwNodRef<CFuncManagerCharacter> m_Func;
};

// A manager with an identifier slot of its own (the plain one has none, and
// is appended unnamed).
class CNamedManager : public CMotionManagerCharacter
{
public:
    // Returning a slot lets AppendManager write the name it picks into the manager; the plain
    // manager returns null here and keeps no name.
    MwId* GetMwIdPtr() override { return &m_Id; }
    MwId m_Id;
};

struct SContactLog
{
    // Has the listener-and-contact shape the character calls through m_ContactMethod; it keeps the
    // last contact seen and counts the calls, so a call that never happens shows as a count of 0.
    static void Record(void* listener, CHmsContact* contact)
    {
        auto* log = static_cast<SContactLog*>(listener);
        log->m_Last = contact;
        ++log->m_Count;
    }
    CHmsContact* m_Last = nullptr;
    u32 m_Count = 0;
};
} // namespace

TEST_F(SceneToyCharacterTest, ReflectionAndChunkCounts)
{
    EXPECT_EQ(m_Character->GetMemberCount(), 20u);
    EXPECT_EQ(m_Character->GetMemberId(18), CSceneToyCharacter::ClassId);
    EXPECT_EQ(m_Character->GetMemberId(19), CSceneToyCharacter::ClassId + 1);
    EXPECT_EQ(m_Character->GetChunkCount(), 14u);
    EXPECT_EQ(m_Character->GetChunkFlags(CSceneToyCharacter::ClassId), 3u);
    // Each listed class id must be reported by IsKindOf as a class the character derives from.
    for (u32 id : {0x0A401000u, 0x0A012000u, 0x0A011000u, 0x0A005000u, 0x01001000u})
        EXPECT_TRUE(m_Character->IsKindOf(id)) << std::hex << id;
    EXPECT_EQ(m_Character->GetActiveManagerIndex(), -1);
    EXPECT_FLOAT_EQ(m_Character->m_TimeBaseSpeed, 1.f);
}

// Before its first frame the clock holds the unscaled game time; then the
// frame time scaled and truncated.
TEST_F(SceneToyCharacterTest, LocalTimeFollowsTheScaledGameClock)
{
    // Advances the game clock first, so a freshly made character has a nonzero time to copy.
    Frame(37);
    struct SCase
    {
        f32 m_Speed;
        // For example, if next is 47: speed 0 gives 0, speed 2 gives 94, and speed 0.5 gives 23,
        // since integer division truncates.
        u32 m_Expected; // factor of the next frame's time (0.5: halved)
    };
    for (const SCase& c : {SCase{0.f, 0}, SCase{2.f, 2}, SCase{0.5f, 1}})
    {
        // The game time after the 10 ms frame run below, which the character's clock then scales.
        const u32 next = GameTime() + 10;
        const u32 expected = c.m_Speed == 0.5f ? next / 2 : next * c.m_Expected * (c.m_Speed == 0.f ? 0 : 1);
        CMwNodRef<CSceneToyCharacter> character(new CSceneToyCharacter);
        EXPECT_EQ(character->GetLocalTime(), GameTime());
        // GetTime returns the same stored value each call, not a fresh copy.
        EXPECT_EQ(&character->GetTime(), &character->GetTime());
        character->m_TimeBaseSpeed = c.m_Speed;
        // Only a character in the sector gets the per-frame clock update; before that its time is
        // the unscaled game time.
        m_Sector->AddMobil(character.Get(), SceneAt(0, 0, 0));
        Frame(10);
        EXPECT_EQ(character->GetTime(), expected) << c.m_Speed;
        m_Sector->RemoveMobil(character.Get());
    }
}

TEST_F(SceneToyCharacterTest, AddedManagersAreNamedApartAndOwned)
{
    CMotionManagerCharacter* first = Add();
    ASSERT_NE(first, nullptr);
    CNamedManager* named[3] = {new CNamedManager, new CNamedManager, new CNamedManager};
    for (CNamedManager* manager : named)
        m_Character->AppendManager(manager, "NewManager");
    EXPECT_EQ(Name(named[0]), "NewManager");
    // A repeated base name gets an underscore, a space and a running number; the first use keeps
    // the bare name.
    EXPECT_EQ(Name(named[1]), "NewManager_ 1");
    EXPECT_EQ(Name(named[2]), "NewManager_ 2");
    // The character holds the only reference once the local pointers are dropped, so it owns what
    // it appends.
    EXPECT_EQ(named[2]->GetRefCount(), 1u);
    EXPECT_EQ(first->GetMwIdPtr(), nullptr) << "a plain manager is appended without a name";
    EXPECT_EQ(first->GetOwner(), m_Character.Get());
    EXPECT_EQ(first->GetFuncManager(), m_Func.Get());
    EXPECT_EQ(first->GetRefCount(), 1u);
    CMwNodRef<CSceneMobil> other(new CSceneMobil);
    // The four managers are the plain one from Add and the three named ones; the refused node is
    // not counted.
    EXPECT_EQ(m_Character->AddManager(other.Get()), nullptr) << "another class is ignored";
    EXPECT_EQ(m_Character->GetManagerCount(), 4u);
}

TEST_F(SceneToyCharacterTest, OneManagerInstalledAtATime)
{
    CMotionManagerCharacter* first = Add();
    CMotionManagerCharacter* second = Add();
    EXPECT_TRUE(m_Character->SetActiveManager(0));
    EXPECT_TRUE(first->IsInstalled());
    // Activating another index uninstalls the previous manager before installing the new one, so
    // at most one is installed.
    EXPECT_TRUE(m_Character->SetActiveManager(1));
    EXPECT_FALSE(first->IsInstalled());
    EXPECT_TRUE(second->IsInstalled());
    EXPECT_TRUE(m_Character->SetActiveManager(1)) << "the same index reinstalls";
    EXPECT_TRUE(second->IsInstalled());

    // Outside the list: refused, nothing changes.
    for (s32 bad : {-1, 2, 100})
    {
        EXPECT_FALSE(m_Character->SetActiveManager(bad)) << bad;
        EXPECT_EQ(m_Character->GetActiveManagerIndex(), 1);
        EXPECT_TRUE(second->IsInstalled());
    }
    // With an empty list, even index 0 lies outside it.
    CMwNodRef<CSceneToyCharacter> empty(new CSceneToyCharacter);
    EXPECT_FALSE(empty->SetActiveManager(0));
    EXPECT_EQ(empty->GetActiveManagerIndex(), -1);
}

// Removing the active manager uninstalls it before it goes; removing an
// earlier one keeps the index on the same manager.
TEST_F(SceneToyCharacterTest, RemovingManagersKeepsTheActiveIndexRight)
{
    Add();
    Add();
    CMotionManagerCharacter* third = Add();
    ASSERT_TRUE(m_Character->SetActiveManager(2));
    // Removing an entry below the active one shifts the active index down with the list, here from
    // 2 to 1, so it still names the same manager.
    m_Character->RemoveManager(0);
    EXPECT_EQ(m_Character->GetActiveManagerIndex(), 1);
    EXPECT_EQ(m_Character->GetActiveManager(), third);

    // The extra reference keeps the third manager alive after the character lets it go, so its
    // state can still be read; afterwards only this reference is left.
    CMwNodRef<CMotionManagerCharacter> kept(third);
    m_Character->RemoveManager(1);
    EXPECT_EQ(m_Character->GetActiveManagerIndex(), -1);
    EXPECT_FALSE(third->IsInstalled());
    EXPECT_EQ(third->GetRefCount(), 1u);
    EXPECT_EQ(m_Character->GetManagerCount(), 1u);
    // An index past the end is ignored, and the count is unchanged.
    m_Character->RemoveManager(5);
    EXPECT_EQ(m_Character->GetManagerCount(), 1u);
}

TEST_F(SceneToyCharacterTest, ContactsGoToTheListenerOrAreDropped)
{
    CHmsContact contact;
    contact.m_Normal = {0.f, 1.f, 0.f};
    contact.m_Accepted = 1;
    ASSERT_NE(m_Character->GetItem()->m_ContactCallback, nullptr);
    // The item's contact callback receives the character as its user pointer; with no listener
    // set, the contact is neither forwarded nor altered.
    m_Character->GetItem()->m_ContactCallback(m_Character.Get(), &contact);
    EXPECT_EQ(contact.m_Accepted, 1u) << "dropped unchanged";

    SContactLog log;
    m_Character->m_ContactListener = &log;
    m_Character->GetItem()->m_ContactCallback(m_Character.Get(), &contact);
    EXPECT_EQ(log.m_Count, 0u) << "a listener without a method hears nothing";
    m_Character->m_ContactMethod = &SContactLog::Record;
    m_Character->GetItem()->m_ContactCallback(m_Character.Get(), &contact);
    EXPECT_EQ(log.m_Count, 1u);
    EXPECT_EQ(log.m_Last, &contact);
    EXPECT_EQ(contact.m_Normal.y, 1.f);
}

// Saved and loaded: the managers (a null entry kept) own by the character,
// contact interest Standard, every surface of the tree given 9 with flags 2.
TEST_F(SceneToyCharacterTest, LoadedCharacterOwnsItsManagersAndMarksItsSurfaces)
{
    Add();
    Add();
    // The root carries material word 0x0105 and the child carries 0; after loading, both must read
    // 0x0209 in their low 16 bits, so the load rewrites every node of the tree, not only the root.
    CPlugTree* root = NewShapeTree(GmSurfType_Sphere, {1.f, 1.f, 1.f}, 0x0105);
    CPlugTree* child = NewShapeTree(GmSurfType_Box, {1.f, 1.f, 1.f}, 0);
    root->AddChild(child);
    m_Character->SetSolid(NewSolid(root));

    // Saving and loading runs the character's after-load steps on the copy: the managers are
    // re-owned, the contact interest is set and the surfaces are marked.
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*m_Character, "scene_toy_character.knv");
    ASSERT_TRUE(back && back->IsKindOf(CSceneToyCharacter::ClassId));
    auto* loaded = static_cast<CSceneToyCharacter*>(back.Get());
    ASSERT_EQ(loaded->GetManagerCount(), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        ASSERT_NE(loaded->GetManager(i), nullptr);
        EXPECT_EQ(loaded->GetManager(i)->GetOwner(), loaded);
        EXPECT_EQ(loaded->GetManager(i)->GetRefCount(), 1u);
    }
    EXPECT_EQ(loaded->GetItem()->GetContactInterest(), 2u);
    CPlugTree* tree = loaded->GetTree();
    ASSERT_TRUE(tree && tree->GetChildCount() == 1);
    for (CPlugTree* node : {tree, tree->GetChild(0)})
        EXPECT_EQ(static_cast<CPlugSurfaceGeom*>(node->GetSurface())->GetMaterialWord() & 0xFFFF, 0x0209u);

    // Without a solid the material step is skipped.
    CMwNodRef<CSceneToyCharacter> bare(new CSceneToyCharacter);
    // OnLoaded is called by hand on a character with no solid; the contact interest is still set.
    bare->OnLoaded();
    EXPECT_EQ(bare->GetItem()->GetContactInterest(), 2u);
}

// A count beyond the bytes left fails before anything is allocated, and the
// managers already held stay.
TEST_F(SceneToyCharacterTest, ChunkCountBeyondTheBytesFails)
{
    Add();
    CClassicBufferMemory stream;
    // The stream holds only this 4-byte count, so there are no bytes left for even one manager.
    const u32 huge = 0x40000000;
    stream.Write(&huge, sizeof(huge));
    CClassicArchive ar;
    ar.OpenRead(&stream, true);
    EXPECT_ANY_THROW(m_Character->ArchiveChunk(ar, CSceneToyCharacter::ClassId));
    EXPECT_EQ(m_Character->GetManagerCount(), 1u);
    EXPECT_NE(m_Character->GetManager(0), nullptr);
}

// ---------------------------------------------------------------------------
// Flock attractor

TEST_F(SceneToyCharacterTest, AttractorDefaultsChunkAndWeight)
{
    CMwNodRef<CSceneMobilFlockAttractor> attractor(new CSceneMobilFlockAttractor);
    EXPECT_EQ(attractor->GetMemberCount(), 22u);
    EXPECT_EQ(attractor->GetChunkCount(), 14u);
    EXPECT_EQ(attractor->GetChunkFlags(CSceneMobilFlockAttractor::ClassId), 3u);
    EXPECT_FLOAT_EQ(attractor->m_Radius, 10.f);
    EXPECT_FLOAT_EQ(attractor->m_Power, 2.f);
    EXPECT_EQ(attractor->m_SpawnCount, 5u);
    EXPECT_EQ(attractor->m_IsRepulsor, 0u);
    // Radius 10, power 2 and a pull of 10 at distance 5 give a weight of 2.5.
    EXPECT_FLOAT_EQ(attractor->GetWeight(5.f, 10.f), 2.5f);

    attractor->m_Radius = 4.f;
    attractor->m_Power = 0.f;
    attractor->m_SpawnCount = 0;
    attractor->m_IsRepulsor = 1;
    // With power 0 the weight stays at the full pull at every distance, even at 400, far outside
    // the radius of 4.
    for (f32 distance : {0.5f, 3.f, 400.f})
        EXPECT_FLOAT_EQ(attractor->GetWeight(distance, 10.f), 10.f) << "power 0: a constant pull";

    // All four changed values must survive saving and loading, including the zeros and the
    // repulsor flag.
    CMwNodRef<CMwNod> back = SaveAndLoadWithSeed(*attractor, "scene_mobil_flock_attractor.knv");
    ASSERT_TRUE(back && back->IsKindOf(CSceneMobilFlockAttractor::ClassId));
    auto* loaded = static_cast<CSceneMobilFlockAttractor*>(back.Get());
    EXPECT_FLOAT_EQ(loaded->m_Radius, 4.f);
    EXPECT_FLOAT_EQ(loaded->m_Power, 0.f);
    EXPECT_EQ(loaded->m_SpawnCount, 0u);
    EXPECT_EQ(loaded->m_IsRepulsor, 1u);

    loaded->m_Radius = 0.f;
    EXPECT_EQ(loaded->GetWeight(3.f, 10.f), 0.f) << "a radius of 0 adds no term";
}
