// The game mobil: its location without and with a mobil, its chunk (the 12
// reals bit for bit, the live location saved first), and its Mobil member.
#include "game/GameMobil.h"
#include "GameTestUtil.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberPath.h"
#include "game/GamePlayer.h"
#include "plug/PlugFuzzSeed.h"
#include "scene/Scene3d.h"
#include "scene/SceneMobil.h"
#include "scene/SceneSector.h"
#include "system/SystemNodArchive.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
GmIso4 Placed(f32 angle, f32 x, f32 y, f32 z)
{
    GmIso4 location;
    location.SetIdentity();
    location.m_Rot.m[0] = std::cos(angle);
    location.m_Rot.m[2] = std::sin(angle);
    location.m_Rot.m[6] = -std::sin(angle);
    location.m_Rot.m[8] = std::cos(angle);
    location.SetTranslation(x, y, z);
    return location;
}

bool SameBits(const GmIso4& a, const GmIso4& b)
{
    return std::memcmp(&a, &b, sizeof(GmIso4)) == 0;
}

// The 12 reals as the chunk stores them.
std::string RealBytes(const GmIso4& location)
{
    std::string bytes;
    auto put = [&](f32 value)
    {
        u32 word;
        std::memcpy(&word, &value, 4);
        for (u32 i = 0; i < 4; ++i)
            bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
    };
    for (f32 value : location.m_Rot.m)
        put(value);
    put(location.m_Trans.x);
    put(location.m_Trans.y);
    put(location.m_Trans.z);
    return bytes;
}

// A mobil with one member of its own, to be set through a handle's path.
class CMarkMobil : public CSceneMobil
{
    MW_DECLARE_CLASS(CMarkMobil, 0x0AFFF000)
    MW_DECLARE_MEMBERS();

public:
    u32 m_Colour = 0;
};
MW_REGISTER_CLASS(CMarkMobil, CSceneMobil)
struct CMarkMobil::SMwMembers
{
    static inline CMwMemberInfo Colour =
        MwMemberValue(EMwType_Natural, ClassId, "Colour", MW_FIELD(CMarkMobil, m_Colour), "Colour",
                      MwAccess_Read | MwAccess_Write);
    static inline CMwMemberInfo* const Table[] = {&Colour};
};
MW_REGISTER_MEMBERS(CMarkMobil, CMarkMobil::SMwMembers::Table)

std::string MobilBytes(CClassicBufferMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}
} // namespace

class GameMobil : public CGameTest
{
protected:
    // Saves the node as a binary engine file in memory (and as a fuzz seed),
    // then loads it back as a new node.
    CMwNodRef<CMwNod> RoundTrip(CMwNod* nod, const char* seedName, std::string* bytes = nullptr)
    {
        CClassicBufferMemory stream;
        EXPECT_TRUE(
            CSystemNodArchive(&m_System).SaveToMemoryKeepFid(&stream, nod, CSystemNodArchive::Option_RFlag));
        WriteKnvReadSeed(seedName, stream);
        if (bytes)
            *bytes = MobilBytes(stream);
        stream.Rewind();
        CMwNod* out = nullptr;
        EXPECT_TRUE(CSystemNodArchive(&m_System).LoadFromMemoryKeepFid(&stream, out));
        return CMwNodRef<CMwNod>(out);
    }
};

TEST_F(GameMobil, LocationWithoutAndWithMobil)
{
    CMwNodRef<CGameMobil> handle = new CGameMobil;
    GmIso4 identity;
    identity.SetIdentity();
    EXPECT_TRUE(SameBits(handle->GetSavedLocation(), identity));

    // No mobil: the saved location, and saving or restoring does nothing.
    handle->m_SavedLocation = Placed(0.5f, 1, 2, 3);
    handle->SaveLocation();
    handle->RestoreLocation();
    EXPECT_TRUE(SameBits(handle->GetLocation(), Placed(0.5f, 1, 2, 3)));

    // A mobil without corpus: still the saved location.
    handle->m_SavedLocation = identity;
    CMwNodRef<CSceneMobil> mobil = new CSceneMobil;
    handle->SetMobil(mobil.Get());
    EXPECT_EQ(mobil->GetRefCount(), 2u);
    EXPECT_TRUE(SameBits(handle->GetLocation(), identity));

    // Placed in a scene: the live location; save and restore through it.
    CMwNodRef<CScene3d> scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector();
    sector->AddMobil(mobil.Get(), Placed(1.0f, 4, 5, 6));
    EXPECT_TRUE(SameBits(handle->GetLocation(), Placed(1.0f, 4, 5, 6)));
    handle->SaveLocation();
    EXPECT_TRUE(SameBits(handle->GetSavedLocation(), Placed(1.0f, 4, 5, 6)));
    mobil->SetLocation(Placed(0.f, 7, 8, 9));
    handle->RestoreLocation();
    EXPECT_TRUE(SameBits(*mobil->GetLocation(), Placed(1.0f, 4, 5, 6)));

    // None releases the mobil and leaves none.
    handle->SetMobil(nullptr);
    EXPECT_EQ(handle->GetMobil(), nullptr);
    EXPECT_EQ(mobil->GetRefCount(), 2u); // the test and the scene
}

// Writing stores where the mobil is now, not the older saved location;
// reading restores the 12 reals bit for bit, with and without a mobil.
TEST_F(GameMobil, ChunkRoundTrip)
{
    CMwNodRef<CScene3d> scene = new CScene3d;
    CSceneSector* sector = scene->AddNewSector();
    CMwNodRef<CSceneMobil> mobil = new CSceneMobil;
    mobil->SetIdName("Buoy");
    const GmIso4 live = Placed(0.3f, 10.25f, -2.5f, 1e-7f);
    sector->AddMobil(mobil.Get(), live);

    CMwNodRef<CGameMobil> handle = new CGameMobil;
    handle->m_SavedLocation = Placed(2.0f, 1, 1, 1);
    handle->SetMobil(mobil.Get());
    std::string bytes;
    CMwNodRef<CMwNod> loaded = RoundTrip(handle.Get(), "game_mobil", &bytes);
    EXPECT_TRUE(SameBits(handle->GetSavedLocation(), live));
    const std::string chunk = std::string("\x00\x70\x00\x03", 4) + RealBytes(live);
    EXPECT_NE(bytes.find(chunk), std::string::npos);

    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetClassId(), CGameMobil::ClassId);
    CGameMobil* copy = static_cast<CGameMobil*>(loaded.Get());
    EXPECT_TRUE(SameBits(copy->GetSavedLocation(), live));
    ASSERT_NE(copy->GetMobil(), nullptr);
    EXPECT_NE(copy->GetMobil(), mobil.Get());
    EXPECT_EQ(copy->GetMobil()->GetMwIdPtr()->GetValue(), mobil->GetMwIdPtr()->GetValue());
    EXPECT_EQ(copy->GetMobil()->GetRefCount(), 1u);

    CMwNodRef<CGameMobil> bare = new CGameMobil;
    bare->m_SavedLocation = Placed(-1.5f, 3, 2, 1);
    CMwNodRef<CMwNod> bareLoaded = RoundTrip(bare.Get(), "game_mobil_without_mobil");
    ASSERT_NE(bareLoaded.Get(), nullptr);
    CGameMobil* bareCopy = static_cast<CGameMobil*>(bareLoaded.Get());
    EXPECT_TRUE(SameBits(bareCopy->GetSavedLocation(), Placed(-1.5f, 3, 2, 1)));
    EXPECT_EQ(bareCopy->GetMobil(), nullptr);
}

TEST_F(GameMobil, PlayerRoundTrip)
{
    CMwNodRef<CGamePlayer> player = new CGamePlayer;
    player->SetIdName("Helmsman");
    player->SetName("Not stored");
    CMwNodRef<CMwNod> loaded = RoundTrip(player.Get(), "game_player");
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetClassId(), CGamePlayer::ClassId);
    EXPECT_EQ(loaded->GetMwIdPtr()->GetValue(), player->GetMwIdPtr()->GetValue());
    EXPECT_EQ(static_cast<CGamePlayer*>(loaded.Get())->m_PlayerId, -1);
}

// The Mobil member: at the end of the path SetMobil (counted), further on a
// member of the current mobil, an error without one.
TEST_F(GameMobil, MobilMemberPath)
{
    CMwNodRef<CGameMobil> handle = new CGameMobil;
    CMwNodRef<CMarkMobil> mobil = new CMarkMobil;
    CMwMemberPath path;
    const char* member[] = {"Mobil"};
    ASSERT_EQ(path.ParseNamesOnNod(handle.Get(), 1, member), 0u);
    path.ResetCursor();
    EXPECT_EQ(handle->ParamSet(&path, mobil.Get()), 0u);
    EXPECT_EQ(handle->GetMobil(), mobil.Get());
    EXPECT_EQ(mobil->GetRefCount(), 2u);

    const char* further[] = {"Mobil", "Colour"};
    ASSERT_EQ(path.ParseNamesOnNod(handle.Get(), 2, further), 0u);
    path.ResetCursor();
    const u32 colour = 5;
    EXPECT_EQ(handle->ParamSet(&path, &colour), 0u);
    EXPECT_EQ(handle->GetMobil(), mobil.Get());
    EXPECT_EQ(mobil->m_Colour, 5u);

    // Without a mobil the longer path has nowhere to go.
    CMwNodRef<CGameMobil> empty = new CGameMobil;
    path.ResetCursor();
    EXPECT_EQ(empty->ParamSet(&path, &colour), static_cast<u32>(MwParam_NullOrRange));
    EXPECT_EQ(empty->GetMobil(), nullptr);
}
