// The game object's race flow: the race participants, the three ways a race
// starts (single player, split screen, challenge match), the players with
// their boats and controls, the referee, the start countdown, the per-frame
// race step, and the way back to the menus.
#include "regatta/Salvorin.h"

#include "game/GameReplay.h"
#include "regatta/net/OrqNetGameRoom.h"

#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwClassInfo.h"
#include "game/GameControlPlayerIA.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "game/GameMobil.h"
#include "geometry/GmRect.h"
#include "hms/HmsCamera.h"
#include "hms/HmsItem.h"
#include "hms/HmsViewport.h"
#include "plug/image/PlugBitmap.h"
#include "plug/tree/PlugTree.h"
#include "regatta/OrqChallengeChampionship.h"
#include "regatta/OrqChallengeRoom.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqControlPlayer.h"
#include "regatta/OrqControlPlayerNet.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqIAFR.h"
#include "regatta/OrqIAMR.h"
#include "regatta/OrqPlayer.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqReferee.h"
#include "regatta/OrqRegatta.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneObjectLink.h"
#include "scene/SceneSector.h"
#include "scene/boat/BoatParam.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyBoatInfo.h"
#include "scene/boat/SceneToyStem.h"
#include "scene/toys/SceneMobilSnow.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemFid.h"
#include "system/SystemNodArchive.h"
#include "vision/VisionViewportDx8.h"

#include <algorithm>
#include <cstring>

namespace
{
// The race participants' buckets: human, computer, network, spectator.
constexpr u32 BucketCount = 4;
// The bucket index is the participant's player type: the add lambda in BuildRaceParticipants and
// SetRaceParticipants both file a record under its m_PlayerType, so network records go under the
// network type's value.
constexpr u32 NetBucket = EOrqPlayerType_Net;

// Start delays 0, 1 and 2: 1, 3 and 5 minutes, in ms.
constexpr u32 StartDelays[] = {60000, 180000, 300000};

// Computer boats' speed factor by level (0 to 3).
constexpr f32 ComputerSpeedFactors[] = {0.9f, 1.0f, 1.025f, 1.04f};

// The three races of a challenge: site index and label.
struct SChallengeRace
{
    // The site index that the challenge's race is sailed at, handed to AddRace as it stands.
    u32 m_Site;
    // The race's label, wrapped in a CFastString when it is added to the challenge.
    const char* m_Name;
};
// Its length also gives StartChallenge the number of races for Configure.
constexpr SChallengeRace ChallengeRaces[] = {{0, "Cowes"}, {1, "PortoCervo"}, {2, "LaTrinite"}};

// Boats of a race for the opponents setting: 2 to 8 (a value read from a
// file beyond 6 counts as 6, as the participant sets hold eight records).
u32 RaceBoatCount(u32 concurrents)
{
    // The setting is clamped to SetSize - 2 and then two boats are added. With sets of eight
    // records, 0 gives 2 boats, 4 gives 6, and 9 is held at 6, giving 8.
    return (concurrents < CSalvorin::SetSize - 2 ? concurrents : CSalvorin::SetSize - 2) + 2;
}

// Draw rectangles run from -1 to 1 on each axis. FullRect covers the whole window.
const GmRect FullRect{-1.f, -1.f, 1.f, 1.f};
// Half of the window from y -1 to 0. Split screen gives it to the first local player.
const GmRect LowerRect{-1.f, -1.f, 1.f, 0.f};
// Half of the window from y 0 to 1, for the second local player.
const GmRect UpperRect{-1.f, 0.f, 1.f, 1.f};

// LogLine is cleared first, so text an earlier caller left in it does not come before this line.
// It is flushed at once.
void Log(const char* text)
{
    LogLine.Clear();
    LogLine << text << "\r\n";
    LogFlush();
}

// Null for a null player, a player with no mobil, or a mobil that is not a toy boat. Callers skip
// their boat steps on null.
CSceneToyBoat* PlayerBoat(const CGamePlayer* player)
{
    CSceneMobil* mobil = player != nullptr ? player->GetMobil() : nullptr;
    return mobil != nullptr && mobil->IsKindOf(CSceneToyBoat::ClassId) ? static_cast<CSceneToyBoat*>(mobil)
                                                                       : nullptr;
}

// Checked downcast. Null when the player is not a COrqPlayer.
COrqPlayer* AsOrqPlayer(CGamePlayer* player)
{
    return player != nullptr && player->IsKindOf(COrqPlayer::ClassId) ? static_cast<COrqPlayer*>(player)
                                                                      : nullptr;
}

// A player counts as a local human here only when its control is a COrqControlPlayer. The
// referee's flag, the camera rectangle and the input slot all rest on this test.
COrqControlPlayer* HumanControl(const CGamePlayer* player)
{
    CGameControlPlayer* control = player != nullptr ? player->GetControl() : nullptr;
    return control != nullptr && control->IsKindOf(COrqControlPlayer::ClassId)
               ? static_cast<COrqControlPlayer*>(control)
               : nullptr;
}

// A texture through the search folders; none when it does not load.
CMwNodRef<CPlugBitmap> LoadRaceBitmap(const char* name)
{
    // A failed load and a load that yields no nod both end with no texture.
    CMwNod* nod = nullptr;
    if (!LoadNodByName(name, nod, CPlugBitmap::ClassId) || nod == nullptr)
        return nullptr;
    // Keeps a reference on the loaded nod while its class is checked. A nod of another class is
    // not returned.
    const CMwNodRef<CMwNod> held(nod);
    return nod->IsKindOf(CPlugBitmap::ClassId) ? CMwNodRef<CPlugBitmap>(static_cast<CPlugBitmap*>(nod))
                                               : nullptr;
}

// The bow sprays of a boat (the stems its links carry).
template <typename F>
void ForEachStem(CSceneMobil* boat, F&& f)
{
    if (boat == nullptr)
        return;
    // Every object link is visited. Null links and linked objects that are not stems are passed
    // over.
    for (u32 i = 0; i < boat->GetObjectLinkCount(); ++i)
    {
        CSceneObjectLink* link = boat->GetObjectLink(i);
        CSceneObject* object = link != nullptr ? link->GetObject() : nullptr;
        if (object != nullptr && object->IsKindOf(CSceneToyStem::ClassId))
            f(static_cast<CSceneToyStem*>(object));
    }
}

// Recursive: the flag is cleared on this node and then on every child, down the whole tree.
void ClearPickable(CPlugTree* tree)
{
    if (tree == nullptr)
        return;
    tree->SetFlag(CPlugTree::Flag_IsPickable, false);
    for (u32 i = 0; i < tree->GetChildCount(); ++i)
        ClearPickable(tree->GetChild(i));
}

// Only a human-controlled player with a camera and an Hms camera is changed. Computer and network
// players are left as they are.
void SetCameraRect(CGamePlayer* player, const GmRect& rect)
{
    const COrqControlPlayer* control = HumanControl(player);
    CSceneCamera* camera = control != nullptr ? control->GetCamera() : nullptr;
    if (CHmsCamera* hms = camera != nullptr ? camera->GetHmsCamera() : nullptr)
        hms->SetDrawRect(rect.m_X0, rect.m_Y0, rect.m_X1, rect.m_Y1);
}

// Does nothing for a player without a COrqControlPlayer.
void SetInputSlot(CGamePlayer* player, s32 slot)
{
    if (COrqControlPlayer* control = HumanControl(player))
        control->SetInputSlot(slot);
}

// The computer helmsman's boat, and its referee and regatta.
COrqControlPlayerIA* ComputerControl(CGameControlPlayer* control)
{
    // Checked downcast to the computer helmsman's control. Null for human, network or missing
    // controls.
    return control != nullptr && control->IsKindOf(COrqControlPlayerIA::ClassId)
               ? static_cast<COrqControlPlayerIA*>(control)
               : nullptr;
}

// A human player's boat goes before its control: the boat leaves the
// camera's dependants and takes the camera links it carries with it, so
// that the control then drops a camera that only its own reference holds.
void ReleaseHumanBoat(CGamePlayer* player)
{
    // Only human players are handled; computer and network boats stay with their players until
    // RemoveAllPlayers.
    if (HumanControl(player) == nullptr)
        return;
    // The boat info display goes first, as it is tied to the boat's camera.
    if (COrqPlayer* orq = AsOrqPlayer(player))
        orq->HideBoatInfo();
    if (CSceneToyBoat* boat = PlayerBoat(player))
    {
        // A boat that was never added to a sector is not detached.
        if (boat->GetSector() != nullptr)
            boat->Detach();
        // The player keeps no pointer to the boat it has let go.
        player->SetMobil(nullptr);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Participants.

void CSalvorin::BuildRaceParticipants()
{
    // Each rebuild starts from an empty set with four buckets, so an earlier race's participants
    // never carry over.
    m_CurrentPlayerInfos.RemoveAll();
    m_CurrentPlayerInfos.SetBucketCount(BucketCount);

    // Gathered per bucket, then laid down bucket by bucket, so that each
    // bucket keeps its records in order of arrival.
    CFastBuffer<COrqPlayerInfo*> buckets[BucketCount];
    // Null records are dropped. A bucket beyond the last counts as the last one (spectator).
    auto add = [&buckets](COrqPlayerInfo* info, u32 bucket)
    {
        if (info != nullptr)
            buckets[bucket < BucketCount ? bucket : BucketCount - 1].Add(info);
    };

    // A network race: the local menu records come first, then the room's other participants.
    if (IsNetworkGame())
    {
        const u32 locals = GetLocalPlayerCount();
        for (u32 i = 0; i < locals; ++i)
            if (COrqPlayerInfo* info = GetMenuParticipant(i))
                add(info, info->m_PlayerType);
        // The lobby's other participants (menu records taken by the room:
        // eight records bound a network race to eight participants).
        if (const COrqNetGameRoom* room = GetNetRoom())
        {
            // A room client whose record is one of the local menu records is skipped, so a local
            // player is never listed twice.
            for (u32 i = 0; i < room->GetClientCount(); ++i)
            {
                COrqPlayerInfo* info = room->GetClient(i)->GetInfo();
                bool local = false;
                for (u32 k = 0; k < locals; ++k)
                    local = local || GetMenuParticipant(k) == info;
                if (info != nullptr && !local)
                    add(info, NetBucket);
            }
        }
        else
        {
            // Without a room object, the room's count names the menu records
            // that follow the local ones.
            const u32 roomPlayers = GetNetRoomPlayerCount();
            // Bounded by the room's count and by SetSize. With a room count no greater than the
            // locals, no records are added.
            for (u32 i = locals; i < roomPlayers && i < SetSize; ++i)
                add(GetMenuParticipant(i), NetBucket);
        }
    }
    else
    {
        // A single race: the class's (or the championship's) first count records, with count from
        // RaceBoatCount.
        const u32 count = RaceBoatCount(m_MenuConcurrents);
        // m_CurrentChampionship is 1-based; 0, or any value above BoatClassCount, means no
        // championship.
        const bool championship = m_CurrentChampionship >= 1 && m_CurrentChampionship <= BoatClassCount;
        for (u32 j = 0; j < count; ++j)
        {
            COrqPlayerInfo* info = championship ? GetChampionshipEntrant(m_CurrentChampionship - 1, j)
                                                : GetClassParticipant(GetBoatType(), j);
            if (info == nullptr)
                continue;
            // The first record is always the human helmsman and the others are computers, whatever
            // types they held before.
            info->m_PlayerType = j == 0 ? EOrqPlayerType_Human : EOrqPlayerType_Computer;
            // Ids are given when the race starts: StartSinglePlayer sets the first to 0 and
            // CreateOtherPlayers gives each other record its index.
            info->m_Id = 0xFFFFFFFFu;
            info->CheckBoat();
            add(info, info->m_PlayerType);
        }
    }
    // Buckets are laid down in ascending order (human, computer, network, spectator). Only because
    // they are gathered first does each bucket keep its records in order of arrival.
    for (u32 b = 0; b < BucketCount; ++b)
        for (COrqPlayerInfo* info : buckets[b])
            m_CurrentPlayerInfos.AddToBucket(info, b);
}

COrqPlayerInfo* CSalvorin::GetRaceParticipant(u32 k) const
{
    // An index past the end gives null. Callers such as BuildNetRace and CreateOtherPlayers stop
    // at the first null.
    return k < m_CurrentPlayerInfos.m_Elements.GetCount() ? m_CurrentPlayerInfos.m_Elements[k] : nullptr;
}

// Replaces the whole set. Null entries are skipped. Each record goes to the bucket of its player
// type, with no clamping as in BuildRaceParticipants.
void CSalvorin::SetRaceParticipants(COrqPlayerInfo* const* infos, u32 count)
{
    m_CurrentPlayerInfos.RemoveAll();
    m_CurrentPlayerInfos.SetBucketCount(BucketCount);
    for (u32 i = 0; i < count; ++i)
        if (infos[i] != nullptr)
            m_CurrentPlayerInfos.AddToBucket(infos[i], infos[i]->m_PlayerType);
}

// A null record, or one not in the set, leaves the set unchanged.
void CSalvorin::RemoveRaceParticipant(const COrqPlayerInfo* info)
{
    u32 bucket = 0;
    u32 index = 0;
    if (info != nullptr && m_CurrentPlayerInfos.Find(const_cast<COrqPlayerInfo*>(info), bucket, index))
        m_CurrentPlayerInfos.RemoveFromBucket(bucket, index);
}

bool CSalvorin::IsNetworkGame() const
{
    // A race counts as a network race only while a network session exists.
    return HasNetworkSession();
}

u32 CSalvorin::GetNetRoomPlayerCount() const
{
    const COrqNetGameRoom* room = GetNetRoom();
    // Zero when there is no room object.
    return room != nullptr ? room->GetClientCount() : 0;
}

u32 CSalvorin::GetRaceLevel() const
{
    // Level 0 when there is no race description. The level chooses computer speed, the wind
    // indicator and auto trim.
    return m_RaceDesc != nullptr ? m_RaceDesc->GetLevel() : 0;
}

// ---------------------------------------------------------------------------
// Course, players and controls.

COrqRegatta* CSalvorin::GetRaceRegatta() const
{
    // The stored nod may be of another class (SetCurrentRegatta keeps any nod), and then there is
    // no race regatta.
    CMwNod* regatta = m_CurrentRegatta.Get();
    return regatta != nullptr && regatta->IsKindOf(COrqRegatta::ClassId) ? static_cast<COrqRegatta*>(regatta)
                                                                         : nullptr;
}

// No regatta means no course: nothing is placed and m_StartBoatCount keeps its value.
void CSalvorin::SetupCourse(f32 boatSize, u32 boatCount)
{
    COrqRegatta* regatta = GetRaceRegatta();
    if (regatta == nullptr)
        return;
    // The line length is (boats + 6) times boatSize. Eight boats of size 13 (length 10 plus width
    // 3) give (8 + 6) × 13 = 182.
    regatta->PlaceLines(static_cast<f32>(boatCount + 6) * boatSize);
    // Once the lines are placed, the line mobil is built in the regatta's scene and start slots
    // are laid out for boatCount.
    regatta->BuildLineMobil(regatta->GetScene());
    regatta->InitStartSlots(boatCount);
    // AddPlayer spreads the fleet start slots over this count, not over the single race's opponent
    // setting.
    m_StartBoatCount = boatCount;
}

CSceneToyBoat* CSalvorin::LoadRaceBoat(u32 index)
{
    return LoadBoats(index);
}

CSceneToyBoat* CSalvorin::LoadParticipantBoat(COrqPlayerInfo* info)
{
    // With no record there is no boat. A boat that fails to load is replaced by boat 0, unless
    // boat 0 was the one that failed.
    CSceneToyBoat* boat = info != nullptr ? LoadRaceBoat(info->m_Boat) : nullptr;
    if (boat == nullptr && info != nullptr && info->m_Boat != 0)
        boat = LoadRaceBoat(0);
    // The caller aborts the start on null, so the log says the race does not start.
    if (boat == nullptr)
    {
        LogLine.Clear();
        LogLine << "No boat for participant \"" << (info != nullptr ? info->m_Name.GetText() : "")
                << "\": the race is not started.\r\n";
        LogFlush();
    }
    return boat;
}

void CSalvorin::SetupPlayerMobil(CGamePlayer* player, CSceneToyBoat* boat, bool zombie, bool firstHuman)
{
    if (player == nullptr || boat == nullptr)
        return;
    // The boat is read back through PlayerBoat, so the steps below run only when the player's
    // mobil is a toy boat.
    player->SetMobil(boat);
    CSceneToyBoat* own = PlayerBoat(player);
    if (own == nullptr)
        return;
    // Only the first human's boat plays sounds, so in split screen the second player's boat is
    // silent.
    own->SetSoundsEnabled(firstHuman);
    own->SetWindSoundEnabled(firstHuman);
    // CreatePlayerControls asks for a zombie only for network boats.
    own->SetZombie(zombie);
    own->SetWakeBitmaps(LoadRaceBitmap(WakeTextureName).Get(), LoadRaceBitmap(SplashTextureName).Get());
    COrqRegatta* regatta = GetRaceRegatta();
    CScene3d* scene = regatta != nullptr ? regatta->GetScene() : nullptr;
    // The boat goes into the scene's first sector at the identity location. AddPlayer moves it to
    // its start slot later.
    if (CSceneSector* sector =
            scene != nullptr && scene->GetSectorCount() > 0 ? scene->GetSector(0) : nullptr)
        sector->AddMobil(own, GmIso4Identity);
    // Starting wind values on the boat, set before the boat is bound to the regatta's sea, wind
    // and current.
    own->m_fVentIntense = 15.0f;
    own->m_fVentDir = 0.0f;
    if (regatta != nullptr)
        COrqRegatta::BindMobil(own, regatta->GetSea(), regatta->GetWind(), regatta->GetCurrentField());
}

namespace
{
// The boats' shadows in a race: a shadow that no camera can see is left out
// (a viewport the race has not set up keeps them all), they fade out from
// RaceShadowFadeStart metres of the camera and are gone from
// RaceShadowFadeEnd on, and a boat's shadow texture is drawn again every
// RaceShadowRedrawFrames frames, or sooner when the boat turns, heels or
// trims its sails.
constexpr f32 RaceShadowFadeStart = 150.f;
constexpr f32 RaceShadowFadeEnd = 250.f;
// Given to the viewport's m_ShadowRedrawPasses.
constexpr u32 RaceShadowRedrawFrames = 3;
// Given to m_ShadowRedrawTurn as it stands, as the turn that brings a redraw forward.
constexpr f32 RaceShadowRedrawTurn = 0.02f;
// A boat's crew and fittings are left out of its shadow texture: parts
// smaller than this share of the boat's box.
constexpr f32 RaceShadowCasterMinPart = 0.1f;
// Nor do they take the other boats' shadows: each of their parts would be
// drawn once more for every boat whose shadow reaches it.
constexpr f32 RaceShadowReceiverMinPart = 0.1f;

void ApplyRaceShadowSettings(CHmsViewport* viewport)
{
    // Only a DX8 viewport takes these settings; any other viewport is left untouched. The call
    // repeats for every player created and writes the same values each time.
    if (viewport == nullptr || !viewport->IsKindOf(CVisionViewportDx8::ClassId))
        return;
    auto* dx8 = static_cast<CVisionViewportDx8*>(viewport);
    dx8->m_ShadowSightRule = true;
    dx8->m_ShadowFadeStart = RaceShadowFadeStart;
    dx8->m_ShadowFadeEnd = RaceShadowFadeEnd;
    dx8->m_ShadowRedrawPasses = RaceShadowRedrawFrames;
    dx8->m_ShadowRedrawTurn = RaceShadowRedrawTurn;
    dx8->m_ShadowCasterMinPart = RaceShadowCasterMinPart;
    dx8->m_ShadowReceiverMinPart = RaceShadowReceiverMinPart;
}
} // namespace

CGamePlayer* CSalvorin::CreatePlayerControls(CSceneToyBoat* boat, COrqPlayerInfo* info)
{
    if (boat == nullptr || info == nullptr)
        return nullptr;
    // A reference holds the new player until AddPlayer has registered it.
    CMwNodRef<COrqPlayer> player = new COrqPlayer;
    player->SetPlayerInfo(info);
    const u32 level = GetRaceLevel();
    COrqRegatta* regatta = GetRaceRegatta();
    // Computer and network boats show their crew only when the option is 2. A human boat shows its
    // crew for any nonzero value, as set below.
    bool crewShown = m_MenuOptionsShowCharacters == 2;

    if (info->m_PlayerType == EOrqPlayerType_Human)
    {
        CMwNodRef<COrqControlPlayer> control = new COrqControlPlayer;
        player->SetControl(control.Get());
        // The first human is the first record of bucket 0. Its boat alone gets sounds.
        const bool firstHuman =
            m_CurrentPlayerInfos.GetBucketSize(0) > 0 && m_CurrentPlayerInfos.GetElement(0, 0) == info;
        SetupPlayerMobil(player.Get(), boat, false, firstHuman);
        CSceneToyBoat* own = PlayerBoat(player.Get());
        control->SetBoat(own);
        // From level 2 on, a human sails with no wind indicator.
        if (own != nullptr && level >= 2)
            own->SetShowWindIndicator(false);
        // At NoAutoTrimLevel and above a human trims by hand. RaceStep keeps auto trim off every
        // frame.
        if (own != nullptr && level >= COrqControlPlayer::NoAutoTrimLevel)
            own->m_bAutoTrim = 0;
        // The camera is set up in the regatta's scene and window. The boat carries it (AddCamera),
        // which is why ReleaseHumanBoat must let the boat go first.
        if (regatta != nullptr)
            control->SetupCamera(regatta->GetScene(), GetWindow());
        if (CSceneCamera* camera = control->GetCamera())
        {
            if (own != nullptr)
                own->AddCamera(camera);
            if (CScene2d* overlay = GetOverlayScene())
                camera->AddOverlay(overlay);
        }
        crewShown = m_MenuOptionsShowCharacters != 0;
    }
    else if (info->m_PlayerType == EOrqPlayerType_Net)
    {
        CMwNodRef<COrqControlPlayerNet> control = new COrqControlPlayerNet;
        player->SetControl(control.Get());
        SetupPlayerMobil(player.Get(), boat, true, false);
        // A remote boat does not broach here: its heel comes from its machine.
        if (CSceneToyBoat* own = PlayerBoat(player.Get()))
            if (CBoatParam* param = own->GetBoatParam())
                param->m_fGiteLofCoef = 0.0f;
    }
    else
    {
        const bool match = regatta != nullptr && regatta->IsMatchRace();
        // A match race course gets the COrqIAMR helmsman and any other course gets COrqIAFR. Each
        // is made through its class record's factory.
        CMwClassInfo* record = CMwClassInfo::FromClassId(match ? COrqIAMR::ClassId : COrqIAFR::ClassId);
        CMwNod* made =
            record != nullptr && record->GetFactory() != nullptr ? record->GetFactory()() : nullptr;
        // Keeps a reference on the made nod to the end of the function, including when it is not a
        // control and is not used.
        CMwNodRef<CMwNod> held = made;
        if (made != nullptr && made->IsKindOf(CGameControlPlayer::ClassId))
            player->SetControl(static_cast<CGameControlPlayer*>(made));
        else
            Log("No computer helmsman: the boat sails without one.");
        SetupPlayerMobil(player.Get(), boat, false, false);
        if (CSceneToyBoat* own = PlayerBoat(player.Get()))
        {
            // Levels 0 to 3 index the table. Level 2 gives 1.025, and any level above 3 falls back
            // to entry 1 (1.0).
            own->m_fSpeedFactor = ComputerSpeedFactors[level < 4 ? level : 1];
            if (COrqControlPlayerIA* control = ComputerControl(player->GetControl()))
                control->SetBoat(own);
            // Computer boats always trim automatically.
            own->m_bAutoTrim = 1;
        }
    }

    CSceneToyBoat* own = PlayerBoat(player.Get());
    if (own != nullptr)
        own->SetViewEquipier(crewShown);
    // "Boat Quality" chooses the shadows on the sea: none (0), the local
    // players' boats' (1), every boat's (2).
    if (own != nullptr && own->GetItem() != nullptr)
    {
        const bool local = info->m_PlayerType == EOrqPlayerType_Human;
        // With quality 1, a human's boat casts a shadow texture and a computer or network boat
        // does not. With quality 2 every boat does, and with 0 none does.
        const bool casts = m_MenuOptionsBoatQuality >= 2 || (m_MenuOptionsBoatQuality == 1 && local);
        own->GetItem()->SetCountShadowTexCasted(casts ? 1 : 0, false);
    }
    ApplyRaceShadowSettings(GetViewport());
    // The id must be set on the record before this call; the race starts do so.
    player->m_PlayerId = static_cast<s32>(info->m_Id);
    player->SetName(info->m_Name.GetText());
    if (own != nullptr)
        own->EnableCameraCallback();
    // AddPlayer places the boat on its start.
    AddPlayer(player.Get());
    return player.Get();
}

u32 CSalvorin::AddPlayer(CGamePlayer* player)
{
    // The base class gives the player's index in the game's list, and the start slot is chosen
    // from it.
    const u32 index = CGameApp::AddPlayer(player);
    CSceneToyBoat* boat = PlayerBoat(player);
    COrqRegatta* regatta = GetRaceRegatta();
    if (boat != nullptr && regatta != nullptr)
    {
        // The bow sprays are stopped while the boat is moved to its start, and started again once
        // it is there.
        ForEachStem(boat, [](CSceneToyStem* stem) { stem->Stop(); });
        GmIso4 location = GmIso4Identity;
        const f32 length = boat->m_RealBoatLength;
        if (regatta->IsMatchRace())
        {
            // The first boat's end is drawn with even odds. The later boats follow from it.
            if (index == 0)
                m_MatchRaceSide = NextRandomReal(0.f, 1.f) < 0.5f ? 1 : 0;
            // The second boat takes the other end. A third or later boat (a
            // match course sailed by more boats) would sit on one of the
            // first two: the ends take turns and each further pair stands
            // two lengths further back.
            const u32 side = index % 2 == 0 ? m_MatchRaceSide : 1 - m_MatchRaceSide;
            regatta->PlaceMatchStart(location, side, length, index / 2);
        }
        else
        {
            // The line is shared among the boats it was laid out for (a
            // challenge match or a network race has its own count, not the
            // single race's opponents), so the slots span the whole line.
            const u32 boats = m_StartBoatCount != 0 ? m_StartBoatCount : RaceBoatCount(m_MenuConcurrents);
            regatta->PlaceFleetStart(location, index, boats, length);
        }
        boat->SetLocation(location);
        ForEachStem(boat, [](CSceneToyStem* stem) { stem->Start(); });
    }
    // The name comes from the player's record, in place of anything set on the player before.
    if (COrqPlayer* orq = AsOrqPlayer(player))
        if (const COrqPlayerInfo* info = orq->GetPlayerInfo())
            orq->SetName(info->m_Name.GetText());
    return index;
}

// ---------------------------------------------------------------------------
// Referee, HUD, start.

COrqReferee* CSalvorin::GetReferee() const
{
    // Unchecked cast; CreateReferee only ever stores a COrqReferee here.
    return static_cast<COrqReferee*>(m_Referee.Get());
}

bool CSalvorin::IsCourseRefereeable(const COrqRegatta* regatta, bool logMissing)
{
    // A course with no components is never refereed, and nothing is logged for it.
    if (regatta == nullptr || regatta->GetCourseComponentCount() == 0)
        return false;
    COrqCourseComponent* startLeft = nullptr;
    COrqCourseComponent* startRight = nullptr;
    COrqCourseComponent* endLeft = nullptr;
    COrqCourseComponent* endRight = nullptr;
    regatta->GetStartLineEnds(startLeft, startRight);
    regatta->GetFinishLineEnds(endLeft, endRight);
    const char* missing = nullptr;
    // The checks run in order and the first missing part is the one reported. A course with no
    // start line end is reported for that, whatever else it lacks.
    if (startLeft == nullptr || startRight == nullptr)
        missing = "a start line end";
    else if (endLeft == nullptr || endRight == nullptr)
        missing = "a finish line end";
    else if (regatta->GetFirstMark() == nullptr)
        missing = "a mark";
    // Runs only while nothing is missing. It needs every course component to have a game mobil
    // with a scene mobil.
    for (u32 i = 0; missing == nullptr && i < regatta->GetCourseComponentCount(); ++i)
    {
        const COrqCourseComponent* component = regatta->GetCourseComponent(i);
        const CGameMobil* mobil = component != nullptr ? component->GetGameMobil() : nullptr;
        if (mobil == nullptr || mobil->GetMobil() == nullptr)
            missing = "a course point's mobil";
    }
    if (missing != nullptr && logMissing)
    {
        LogLine.Clear();
        LogLine << "The course lacks " << missing << ": the race runs without a referee.\r\n";
        LogFlush();
    }
    return missing == nullptr;
}

void CSalvorin::CreateReferee()
{
    COrqRegatta* regatta = GetRaceRegatta();
    // Without a regatta or a course there is no referee, and no log line either.
    if (regatta == nullptr || regatta->GetCourseComponentCount() == 0)
        return;
    if (!IsCourseRefereeable(regatta, true))
        return;
    // The referee is kept in m_Referee and its rules engine in m_RuleEngine. Both are dropped
    // together in ReleaseReferee.
    CMwNodRef<COrqReferee> referee = new COrqReferee;
    referee->SetRace(regatta, this);
    m_Referee = referee.Get();
    m_RuleEngine = referee->GetRulesEngine();
    // Only players that exist when this runs become competitors, so all the race's players must be
    // created first.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        COrqPlayer* player = AsOrqPlayer(GetPlayer(i));
        if (player == nullptr)
            continue;
        // The second value is 1 for a local human competitor and 0 for computer and network boats.
        referee->AddCompetitor(player, HumanControl(player) != nullptr ? 1 : 0);
        if (COrqControlPlayerIA* control = ComputerControl(player->GetControl()))
        {
            // Only computer helmsmen are given the referee and the regatta.
            control->SetReferee(referee.Get());
            control->SetRegatta(regatta);
        }
    }
}

void CSalvorin::ReleaseReferee()
{
    // The computer helmsmen hold the referee: its competitors (and the boats
    // they read) go now.
    if (COrqReferee* referee = GetReferee())
        referee->RemoveAllCompetitors();
    // The rules engine reference goes together with the referee.
    m_RuleEngine = nullptr;
    m_Referee = nullptr;
}

void CSalvorin::ReleaseRegatta()
{
    // The regatta is unbound from this game before the reference is dropped.
    if (COrqRegatta* regatta = GetRaceRegatta())
        regatta->SetRaceGame(nullptr);
    m_CurrentRegatta = nullptr;
}

void CSalvorin::SetCurrentRegatta(CMwNod* regatta)
{
    // Holds the given regatta, or the one made here, until it is stored.
    CMwNodRef<CMwNod> held = regatta;
    if (regatta == nullptr)
    {
        // With no regatta given, an empty regatta named "Default" is made.
        CMwNodRef<COrqRegatta> made = new COrqRegatta;
        *made->GetMwIdPtr() = MwId::CreateFromName("Default");
        held = made.Get();
    }
    else if (regatta->IsKindOf(COrqRegatta::ClassId))
    {
        // A regatta from a file is known by the file's name.
        CSystemFid* fid = regatta->GetFid();
        const CFastString* name = fid != nullptr ? fid->GetFileNamePtr() : nullptr;
        // A regatta whose file has no name, or that has no file, keeps the id it has.
        if (name != nullptr && name->GetLength() > 0)
            *static_cast<COrqRegatta*>(regatta)->GetMwIdPtr() = MwId::CreateFromName(name->GetText());
    }
    // The old regatta is unbound before the new one is stored and bound. Passing the current
    // regatta again leaves it bound.
    if (COrqRegatta* old = GetRaceRegatta())
        old->SetRaceGame(nullptr);
    m_CurrentRegatta = held.Get();
    if (COrqRegatta* current = GetRaceRegatta())
        current->SetRaceGame(this);
}

void CSalvorin::ScheduleStart()
{
    COrqRegatta* regatta = GetRaceRegatta();
    CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance();
    // Without a regatta, a race description or the command buffer core, no start time is set.
    if (regatta == nullptr || m_RaceDesc == nullptr || scheduler == nullptr)
        return;
    const u32 delay = m_RaceDesc->m_StartDelay;
    // An unknown delay index sets no start time.
    if (delay >= std::size(StartDelays))
        return;
    // Delay 1 puts the start 180000 ms after the clock's current time.
    regatta->SetStartTime(*scheduler->GetClock().GetTime() + StartDelays[delay]);
}

void CSalvorin::BeginRace()
{
    // Setting 1 makes SwapBoatInfo show the boat infos now, after which the flag is 0, so the next
    // swap hides them.
    m_ShowBoatInfoNext = 1;
    SwapBoatInfo();
    if (COrqRegatta* regatta = GetRaceRegatta())
    {
        CScene3d* scene = regatta->GetScene();
        // Every mobil of the race scene is made unpickable, through its whole tree.
        for (u32 i = 0; scene != nullptr && i < scene->GetMobilCount(); ++i)
            if (CSceneMobil* mobil = scene->GetMobil(i))
                ClearPickable(mobil->GetTree());
    }
    HookWeatherEffect();
    // The clock restarts once the race scene is ready.
    RestartClock(false);
}

void CSalvorin::SwapBoatInfo()
{
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        COrqPlayer* player = AsOrqPlayer(GetPlayer(i));
        if (player == nullptr)
            continue;
        // Each call toggles the displays of all players, according to the flag the previous call
        // left.
        if (m_ShowBoatInfoNext != 0)
        {
            player->ShowBoatInfo();
            CSceneToyBoatInfo* display = player->GetBoatInfo();
            if (display == nullptr)
                continue;
            // The display follows the camera, and for a human player it is added to that player's
            // own camera.
            display->EnableCameraCallback();
            if (const COrqControlPlayer* control = HumanControl(player))
                if (CSceneCamera* camera = control->GetCamera())
                    display->AddCamera(camera);
        }
        else
        {
            player->HideBoatInfo();
        }
    }
    // The flag flips after every call, so calls alternate between showing and hiding.
    m_ShowBoatInfoNext = m_ShowBoatInfoNext != 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Race starts.

namespace
{
// The loading display ("ProgressBar.Toy.Knv") over the whole window when
// none is set, and the race's loading started.
void BeginRaceLoading(CSalvorin& game)
{
    // A display set earlier stays. The file's display is loaded only when none is set.
    if (game.GetLoadingDisplay() == nullptr)
    {
        CMwNod* nod = nullptr;
        CMwNodRef<CMwNod> held;
        if (LoadNodByName("ProgressBar.Toy.Knv", nod, CSceneToyDisplayProgress::ClassId) && nod != nullptr)
        {
            // Holds the loaded nod while its class is checked. A nod of another class is not used.
            held = nod;
            if (nod->IsKindOf(CSceneToyDisplayProgress::ClassId))
                game.SetLoadingDisplay(static_cast<CSceneToyDisplayProgress*>(nod), FullRect);
        }
    }
    // Loading starts with the race's byte count, whether or not a display was found.
    game.StartLoading(CGameApp::LoadingRaceBytes);
}

void EndRaceLoading(CSalvorin& game)
{
    // The bar reaches full before loading stops and the display is cleared.
    if (CSceneToyDisplayProgress* display = game.GetLoadingDisplay())
        display->SetProgress(1.0f);
    game.StopLoading();
    game.SetLoadingDisplay(nullptr, FullRect);
}
} // namespace

bool CSalvorin::BuildRaceScene()
{
    // Builds the race scene and passes on its result.
    return SetupRaceScene();
}

bool CSalvorin::StartRaceScene()
{
    // A scene that was built but left no race regatta also counts as failure. The start is aborted
    // here, so callers only return.
    if (BuildRaceScene() && GetRaceRegatta() != nullptr)
        return true;
    AbortRaceStart("The race scene could not be set up: back to the menus.");
    return false;
}

void CSalvorin::AbortRaceStart(const char* why)
{
    // The steps run in order: log the reason, release loaded boats, stop loading, drop the
    // display, tear down whatever was built, then go back to the menus in mode 0.
    Log(why);
    ReleaseBoats();
    StopLoading();
    SetLoadingDisplay(nullptr, FullRect);
    TeardownRace();
    m_GameMode = 0;
    ShowMenus();
}

void CSalvorin::FinishRaceStart()
{
    // Mode 1 is the race. Menu input stops, race input starts, the boat infos show and the clock
    // restarts. Loading ends, and then the start time is scheduled.
    m_GameMode = 1;
    StopMenuInput();
    ActivateRaceInput();
    BeginRace();
    EndRaceLoading(*this);
    ScheduleStart();
}

void CSalvorin::StartSinglePlayer()
{
    BeginRaceLoading(*this);
    if (!StartRaceScene())
        return;

    // The first race participant is the first human (bucket 0), and that record sails.
    COrqPlayerInfo* first = GetRaceParticipant(0);
    if (first == nullptr)
    {
        AbortRaceStart("No participant to sail the race: back to the menus.");
        return;
    }
    // The human's id is 0, so the player id CreatePlayerControls copies is 0.
    first->m_Id = 0;
    CSceneToyBoat* boat = LoadParticipantBoat(first);
    if (boat == nullptr)
    {
        AbortRaceStart("A boat could not be loaded: back to the menus.");
        return;
    }

    // A first participant whose name equals GetUnlockName opens every site, every championship and
    // force 7, and clears every locked boat count in the config.
    if (std::strcmp(first->m_Name.GetText(), GetUnlockName()) == 0)
    {
        if (COrqConfig* config = GetConfig())
        {
            for (u32& site : config->m_SiteUnlocked)
                site = 1;
            config->m_Force7Unlocked = 1;
            for (u32& locked : config->m_NbBoatsLocked)
                locked = 0;
            for (u32& championship : config->m_ChampionshipUnlocked)
                championship = 1;
        }
    }

    const u32 boats = RaceBoatCount(m_MenuConcurrents);
    // The line is sized from the human's boat: a boat 10 long and 3 wide gives 13 per boat.
    SetupCourse(boat->m_RealBoatLength + boat->m_RealBoatWidth, boats);
    CGamePlayer* player0 = CreatePlayerControls(boat, first);
    SetInputSlot(player0, 0);

    // The other records take indexes 1 to boats - 1. On failure the start has already been
    // aborted.
    if (!CreateOtherPlayers(1, boats))
        return;
    // Boats are released only after every participant's boat has been loaded.
    ReleaseBoats();

    SetCameraRect(player0, FullRect);
    // The referee is made after all players exist, so that each becomes a competitor.
    CreateReferee();
    CreateUIPlayers(player0, FullRect);
    FinishRaceStart();
}

bool CSalvorin::CreateOtherPlayers(u32 first, u32 count)
{
    // Stops quietly at the first missing record, so a race may have fewer boats than count.
    for (u32 k = first; k < count; ++k)
    {
        COrqPlayerInfo* info = GetRaceParticipant(k);
        if (info == nullptr)
            break;
        // The id is the record's index, so ids match the race participant order.
        info->m_Id = k;
        CSceneToyBoat* other = LoadParticipantBoat(info);
        if (other == nullptr)
        {
            // One failed boat aborts the whole start, including the players already created.
            AbortRaceStart("A boat could not be loaded: back to the menus.");
            return false;
        }
        CreatePlayerControls(other, info);
    }
    return true;
}

void CSalvorin::StartSplitScreen()
{
    // Split screen turns off the viewport's texture render and frees its zone caches. LeaveRace
    // turns the render back on.
    m_IsSplitScreen = true;
    if (CHmsViewport* viewport = GetViewport())
    {
        viewport->m_EnableTextureRender = 0;
        viewport->FreeZoneRenderCaches();
    }
    BeginRaceLoading(*this);
    if (!StartRaceScene())
        return;

    // Both records are checked before any boat is loaded, so a missing second record aborts before
    // any loading.
    COrqPlayerInfo* locals[2] = {GetRaceParticipant(0), GetRaceParticipant(1)};
    CGamePlayer* players[2] = {};
    CSceneToyBoat* firstBoat = nullptr;
    for (u32 i = 0; i < 2; ++i)
    {
        if (locals[i] == nullptr)
        {
            AbortRaceStart("No participant to sail the race: back to the menus.");
            return;
        }
        // The second record becomes human for this race. LeaveRace makes it a computer again.
        locals[i]->m_PlayerType = EOrqPlayerType_Human;
        locals[i]->m_Id = i;
    }
    CSceneToyBoat* boats[2] = {};
    for (u32 i = 0; i < 2; ++i)
    {
        boats[i] = LoadParticipantBoat(locals[i]);
        if (boats[i] == nullptr)
        {
            AbortRaceStart("A boat could not be loaded: back to the menus.");
            return;
        }
    }
    firstBoat = boats[0];
    const u32 count = RaceBoatCount(m_MenuConcurrents);
    // The course is sized from the first player's boat and the opponents count.
    SetupCourse(firstBoat->m_RealBoatLength + firstBoat->m_RealBoatWidth, count);
    for (u32 i = 0; i < 2; ++i)
    {
        // Input slots 0 and 1 go to the two local players, in that order.
        players[i] = CreatePlayerControls(boats[i], locals[i]);
        SetInputSlot(players[i], static_cast<s32>(i));
    }
    if (!CreateOtherPlayers(2, count))
        return;
    ReleaseBoats();

    // The first player draws in the lower half and the second in the upper half. Their HUDs use
    // the same halves.
    SetCameraRect(players[0], LowerRect);
    SetCameraRect(players[1], UpperRect);
    CreateReferee();
    CreateUIPlayers(players[0], LowerRect);
    CreateUIPlayers(players[1], UpperRect);
    FinishRaceStart();
}

bool CSalvorin::BuildNetRace()
{
    BeginRaceLoading(*this);
    if (!StartRaceScene())
        return false;

    // Every participant of the network race, by ascending participant id.
    CFastBuffer<COrqPlayerInfo*> participants;
    // Every record up to the first missing index is collected.
    for (u32 k = 0; GetRaceParticipant(k) != nullptr; ++k)
        participants.Add(GetRaceParticipant(k));
    // A stable sort, so records with equal ids keep their bucket order.
    std::stable_sort(participants.GetData(), participants.GetData() + participants.GetCount(),
                     [](const COrqPlayerInfo* a, const COrqPlayerInfo* b) { return a->m_Id < b->m_Id; });
    if (participants.GetCount() == 0)
    {
        AbortRaceStart("No participant to sail the network race: back to the menus.");
        return false;
    }

    CGamePlayer* locals[2] = {};
    u32 localCount = 0;
    for (u32 i = 0; i < participants.GetCount(); ++i)
    {
        COrqPlayerInfo* info = participants[i];
        CSceneToyBoat* boat = LoadParticipantBoat(info);
        if (boat == nullptr)
        {
            AbortRaceStart("A boat could not be loaded: back to the menus.");
            return false;
        }
        // The course is sized from the first boat in id order, with one slot per participant.
        if (i == 0)
            SetupCourse(boat->m_RealBoatLength + boat->m_RealBoatWidth, participants.GetCount());
        CGamePlayer* player = CreatePlayerControls(boat, info);
        if (player != nullptr && info->m_PlayerType == EOrqPlayerType_Human)
        {
            // Each local human gets the next input slot. Only the first two get a camera rectangle
            // and a HUD.
            SetInputSlot(player, static_cast<s32>(localCount));
            if (localCount < 2)
                locals[localCount] = player;
            ++localCount;
        }
    }
    ReleaseBoats();

    // One local human has the whole window; two share it, the first lower and the second upper.
    if (localCount >= 2)
    {
        SetCameraRect(locals[0], LowerRect);
        SetCameraRect(locals[1], UpperRect);
    }
    else if (localCount == 1)
        SetCameraRect(locals[0], FullRect);
    CreateReferee();
    for (u32 i = 0; i < localCount && i < 2; ++i)
        CreateUIPlayers(locals[i], localCount >= 2 ? (i == 0 ? LowerRect : UpperRect) : FullRect);
    // The steps of FinishRaceStart except the scheduled start: a network race sets no start time
    // here.
    m_GameMode = 1;
    StopMenuInput();
    ActivateRaceInput();
    BeginRace();
    EndRaceLoading(*this);
    return true;
}

// ---------------------------------------------------------------------------
// Challenges.

COrqChallenge* CSalvorin::GetCurrentChallenge() const
{
    // Unchecked cast of the stored challenge.
    return static_cast<COrqChallenge*>(m_CurrentChallenge.Get());
}

void CSalvorin::SetChallenge(COrqChallenge* challenge)
{
    m_CurrentChallenge = challenge;
}

COrqChallengeRoom* CSalvorin::GetChallengeRoom() const
{
    return m_ChallengeRoom.Get();
}

COrqChallengeRoom* CSalvorin::MakeChallengeRoom()
{
    // The room is made on first use and kept after that.
    if (!m_ChallengeRoom)
        m_ChallengeRoom = new COrqChallengeRoom(this);
    return m_ChallengeRoom.Get();
}

void CSalvorin::UseChallengeRaceDesc()
{
    // The challenge room's entrants are the race's participants again (the
    // menus, between two matches, gave the race page its own).
    const COrqChallengeRoom* room = m_ChallengeRoom.Get();
    // Only when the room runs the current challenge do its entrants become the race's
    // participants, up to the room's player total and without null references.
    if (room != nullptr && room->GetChallenge() != nullptr && room->GetChallenge() == GetCurrentChallenge())
    {
        CFastBuffer<COrqPlayerInfo*> entrants;
        for (const CMwNodRef<COrqPlayerInfo>& player : room->GetPlayers())
            if (player && entrants.GetCount() < room->GetTotalPlayer())
                entrants.Add(player.Get());
        SetRaceParticipants(entrants.GetData(), entrants.GetCount());
    }
    // Already racing with the challenge's description: the copy and the swap are skipped, but
    // participants were still reset above.
    if (m_ChallengeRaceDesc && m_RaceDesc == m_ChallengeRaceDesc.Get())
        return;
    if (!m_ChallengeRaceDesc)
        m_ChallengeRaceDesc = new COrqNetServerDesc;
    // The challenge's description starts as a copy of the player's current one.
    if (m_RaceDesc != nullptr)
        m_ChallengeRaceDesc->CopyFrom(m_RaceDesc);
    // The player's description is remembered so LeaveChallengeRaceDesc can put it back.
    m_DescBeforeChallenge = m_RaceDesc;
    m_RaceDesc = m_ChallengeRaceDesc.Get();
}

void CSalvorin::LeaveChallengeRaceDesc()
{
    // Does nothing unless the challenge's description is the one in use.
    if (!m_ChallengeRaceDesc || m_RaceDesc != m_ChallengeRaceDesc.Get())
        return;
    COrqNetServerDesc* before = m_DescBeforeChallenge;
    // With no description remembered, the config's solo race description is used.
    if (before == nullptr)
        if (COrqConfig* config = GetConfig())
            before = config->GetSoloRaceDesc();
    m_RaceDesc = before;
    m_DescBeforeChallenge = nullptr;
    // The race page's participants again (a challenge's start made its
    // players the race's).
    BuildRaceParticipants();
}

void CSalvorin::ShowCompetitionPage()
{
    // The menus race with the player's own settings again.
    LeaveChallengeRaceDesc();
    CGameMenu* menu = GetShownMenu();
    // The page is only changed when the main menu is the one shown.
    if (menu == nullptr || menu != GetMainMenu())
        return;
    const char* page = nullptr;
    if (m_CurrentChampionship >= 1 && m_CurrentChampionship <= BoatClassCount)
    {
        // The menu keeps the championship and the current one is cleared, so the next race is not
        // a championship race.
        m_MenuChampionship = m_CurrentChampionship;
        SetCurrentChampionship(0);
        page = ChampionshipPageName;
    }
    else if (m_ChallengeMatchLoaded && GetCurrentChallenge() != nullptr && m_ChallengeRoom &&
             m_ChallengeRoom->GetChallenge() == GetCurrentChallenge())
        page = ChallengePageName;
    // Cleared in every case, so the challenge page is offered only once after a match.
    m_ChallengeMatchLoaded = false;
    if (page == nullptr)
        return;
    // A page already on top is not shown again.
    if (CGameMenuFrame* frame = menu->FindFrame(page); frame != nullptr && frame != menu->GetTopFrame())
        frame->Show();
}

bool CSalvorin::HasChallengeMatchesLeft() const
{
    const COrqChallenge* challenge = GetCurrentChallenge();
    // No challenge counts as nothing left.
    return challenge != nullptr && !challenge->IsFinished();
}

void CSalvorin::StartChallenge()
{
    CMwNodRef<COrqChallengeChampionship> challenge = new COrqChallengeChampionship;
    SetChallenge(challenge.Get());
    // Every race participant becomes an entrant under its index and name.
    const u32 count = m_CurrentPlayerInfos.GetCount();
    for (u32 i = 0; i < count; ++i)
        if (const COrqPlayerInfo* info = GetRaceParticipant(i))
            challenge->AddEntrant(i, info->m_Name);
    for (const SChallengeRace& race : ChallengeRaces)
        challenge->AddRace(race.m_Site, CFastString(race.m_Name));
    // As many entrants as participants, one race per table entry, and count as the third value as
    // it stands.
    challenge->Configure(count, static_cast<u32>(std::size(ChallengeRaces)), count);
    challenge->BuildSteps();
    LoadChallengeRace();
}

void CSalvorin::LoadChallengeRace()
{
    // A reference holds the challenge for the whole load.
    CMwNodRef<COrqChallenge> challenge = GetCurrentChallenge();
    if (!challenge)
        return;
    // The matches no local player sails are settled by the competition; the
    // menus stay when none is left to sail.
    SettleComputerMatches(*challenge);
    // When no match is left for a local player, the menus stay and no race is built.
    if (challenge->IsFinished() || challenge->GetCurrentMatch() == nullptr)
    {
        Log("The challenge has no match left for a local player: its standings are final.");
        return;
    }
    // Set before loading so that ShowCompetitionPage can bring back the challenge page when the
    // race is left.
    m_ChallengeMatchLoaded = true;
    BeginRaceLoading(*this);
    // Any previous race goes before this match's race is built.
    TeardownRace();

    SOrqChallengeMatchInfo match;
    if (!challenge->GetCurrentMatchInfo(match))
    {
        AbortRaceStart("The challenge has no match to sail: back to the menus.");
        return;
    }
    UseChallengeRaceDesc();
    // The player's fleet or match setting is saved here and restored after the scene is built.
    const u32 course = m_RaceDesc != nullptr ? m_RaceDesc->m_FleetRace : 1;
    if (m_RaceDesc != nullptr)
    {
        m_RaceDesc->m_Weather = 0;
        m_RaceDesc->m_WindForce = 0;
        m_RaceDesc->m_Laps = 2;
        // One boat against another (a tournament's or a cup's match) is a
        // match race; a fleet championship's race stays a fleet race.
        const bool oneOnOne =
            match.m_Entrants.GetCount() == 2 && !challenge->IsKindOf(COrqChallengeChampionship::ClassId);
        m_RaceDesc->m_FleetRace = oneOnOne ? 0 : 1;
        m_RaceDesc->m_Length = 1;
        // A tournament's or a cup's matches name no race: they are sailed
        // at the site the race description holds.
        if (match.m_Race != nullptr)
            m_RaceDesc->m_Site = match.m_Race->m_Site;
    }
    // The course kind for the scene comes from the values set just above.
    const bool built = StartRaceScene();
    // The course chose the regatta loaded; the race description keeps the
    // player's own (its opponents count goes with it).
    if (m_RaceDesc != nullptr)
        m_RaceDesc->m_FleetRace = course;
    if (!built)
        return;

    // The line is sized from the first record of class 0, not from the match's own boats.
    CSceneToyBoat* sizing = LoadParticipantBoat(GetClassParticipant(0, 0));
    if (sizing == nullptr)
    {
        AbortRaceStart("A boat could not be loaded: back to the menus.");
        return;
    }
    SetupCourse(sizing->m_RealBoatLength + sizing->m_RealBoatWidth, match.m_Entrants.GetCount());

    CGamePlayer* locals[2] = {};
    u32 localCount = 0;
    // Null entrants are skipped.
    for (const SOrqChallengeEntrant* entrant : match.m_Entrants)
    {
        if (entrant == nullptr)
            continue;
        // The challenge room's competition is sailed by the room's own
        // records (their names and types), found by Id.
        COrqPlayerInfo* info = FindChallengeParticipant(entrant->m_Id);
        if (info == nullptr)
        {
            // Beyond the class set: a computer record for this race only.
            CMwNodRef<COrqPlayerInfo> made = new COrqPlayerInfo;
            made->m_PlayerType = EOrqPlayerType_Computer;
            made->m_Name = entrant->m_Name;
            made->m_Id = entrant->m_Id;
            m_RaceOnlyParticipants.Add(made);
            info = made.Get();
        }
        CSceneToyBoat* boat = LoadParticipantBoat(info);
        if (boat == nullptr)
        {
            AbortRaceStart("A boat could not be loaded: back to the menus.");
            return;
        }
        CGamePlayer* player = CreatePlayerControls(boat, info);
        const bool human = info->m_PlayerType == EOrqPlayerType_Human;
        // Each sailor is recorded with its entrant id and whether it is local, for use when the
        // match's result is taken.
        m_ChallengeSailors.Add(SChallengeSailor{info, entrant->m_Id, human});
        if (human)
        {
            SetInputSlot(player, static_cast<s32>(localCount));
            if (localCount < 2)
                locals[localCount] = player;
            ++localCount;
        }
    }
    ReleaseBoats();

    // With no local player, no camera rectangle, referee or HUD is made, and the race still
    // starts.
    if (localCount == 1)
    {
        SetCameraRect(locals[0], FullRect);
        CreateReferee();
        CreateUIPlayers(locals[0], FullRect);
    }
    else if (localCount >= 2)
    {
        SetCameraRect(locals[0], LowerRect);
        SetCameraRect(locals[1], UpperRect);
        CreateReferee();
        CreateUIPlayers(locals[0], LowerRect);
        CreateUIPlayers(locals[1], UpperRect);
    }
    FinishRaceStart();
    // The match counts the race: its result is taken when the race is left.
    m_SailedChallenge = challenge.Get();
    m_SailedMatch = challenge->GetCurrentMatch();
}

// ---------------------------------------------------------------------------
// The race step.

void CSalvorin::RaceStep()
{
    // A recording being watched: the boats take its next samples; the
    // computer helmsmen wait, the race standing still.
    StepReplayPlayback();
    // Read after the replay step, so a recording that ends in this step counts as not watched.
    const bool watching = m_ReplayPlaying;
    const u32 level = GetRaceLevel();
    for (u32 i = 0; i < GetPlayerCount(); ++i)
    {
        CGamePlayer* player = GetPlayer(i);
        if (player == nullptr)
            continue;
        // While a recording plays, computer helmsmen are not updated.
        if (watching && player->GetControl() != nullptr &&
            player->GetControl()->IsKindOf(COrqControlPlayerIA::ClassId))
            continue;
        // At this level auto trim is forced off every frame for every boat that is not a
        // computer's, including players without a record.
        if (level >= COrqControlPlayer::NoAutoTrimLevel)
        {
            const COrqPlayer* orq = AsOrqPlayer(player);
            const COrqPlayerInfo* info = orq != nullptr ? orq->GetPlayerInfo() : nullptr;
            CSceneToyBoat* boat = PlayerBoat(player);
            if (boat != nullptr && (info == nullptr || info->m_PlayerType != EOrqPlayerType_Computer))
                boat->m_bAutoTrim = 0;
        }
        // Players are updated before the regatta clock and the referee.
        player->Update();
    }
    if (COrqRegatta* regatta = GetRaceRegatta())
        regatta->UpdateClock();
    if (COrqReferee* referee = GetReferee())
    {
        // When watching, the referee follows the recording's clock instead of its own update.
        if (watching)
            referee->UpdateRecorded(m_ReplayRaceClock);
        else
            referee->Update();
    }
    // The rain follows the first player that has a camera, and only that one.
    if (CMwNod* rain = m_Rain.Get(); rain != nullptr && rain->IsKindOf(CSceneMobilSnow::ClassId))
    {
        for (u32 i = 0; i < GetPlayerCount(); ++i)
        {
            const CGameControlPlayer* control =
                GetPlayer(i) != nullptr ? GetPlayer(i)->GetControl() : nullptr;
            CSceneCamera* camera = control != nullptr ? control->GetCamera() : nullptr;
            if (camera == nullptr)
                continue;
            static_cast<CSceneMobilSnow*>(rain)->UpdateAroundCamera(camera->GetHmsCamera());
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Leaving.

void CSalvorin::OnEndRace()
{
    ResetPicking(true);
    // With the in-game menu shown, it is hidden, the cursor returns and the time speed goes back
    // to 1.0 before the race is left.
    if (IsInGameMenuShown())
    {
        HideMenu();
        ShowCursor();
        if (CMwCmdBufferCore* scheduler = CMwCmdBufferCore::GetInstance())
            scheduler->SetTimeSpeed(1.0f);
    }
    LeaveRace();
}

void CSalvorin::LeaveRace()
{
    ResetPicking(true);
    // Split screen is undone: the second record becomes a computer again and texture rendering is
    // turned back on.
    if (m_IsSplitScreen)
    {
        if (COrqPlayerInfo* second = GetRaceParticipant(1))
            second->m_PlayerType = EOrqPlayerType_Computer;
        if (CHmsViewport* viewport = GetViewport())
        {
            viewport->m_EnableTextureRender = 1;
            viewport->FreeZoneRenderCaches();
        }
        m_IsSplitScreen = false;
    }

    // A challenge's match counts the race left (a local player who leaves
    // before finishing loses it).
    RecordChallengeRace();
    // A championship race goes to the championship. Other races are scored only with a master
    // server or score logging.
    if (m_CurrentChampionship >= 1 && m_CurrentChampionship <= BoatClassCount)
        FinishChampionshipRace();
    else if (GetMasterServer() != nullptr || m_ConfigLogScoresToFile != 0)
        ComputeRaceScores();
    // Scored or not, no later race may list this race's leavers.
    ClearNetParticipantMarks();

    // Networking, the race input map and the race itself go, and then the menus come back in mode
    // 0.
    SetNetworkEnabled(false);
    RemoveRaceInputMap();
    TeardownRace();
    m_GameMode = 0;
    ShowMenus();
}

void CSalvorin::TeardownRace()
{
    // Held until the menus are hidden: a race left with its in-game menu
    // shown hides it before it goes.
    CMwNodRef<CMwNod> inGameMenu = std::move(m_InGameMenu);
    // Whatever ends the race (leaving it, the next challenge match, a new
    // race), its docks stay as the player left them.
    KeepHudPanelStates();
    // The per-frame race step stops first, so no step runs on a race that is half torn down.
    if (m_RaceStepCommand && m_RaceStepCommand->IsInstalled())
        m_RaceStepCommand->Uninstall();
    // A recording being watched ends with the race; its boats go too.
    EndReplayPlayback(false);
    m_ReplayPlayed = false;
    HideCursor();
    ReleaseMenus();
    inGameMenu = nullptr;
    // The referee goes before the players, as computer helmsmen hold it.
    ReleaseReferee();
    // Human boats are let go before their players are removed, as ReleaseHumanBoat needs.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        ReleaseHumanBoat(GetPlayer(i));
    RemoveAllPlayers();
    // All per-race state is reset, so the next start begins with none of it.
    m_StartBoatCount = 0;
    m_RaceOnlyParticipants.Clear();
    m_SailedChallenge = nullptr;
    m_SailedMatch = nullptr;
    m_ChallengeSailors.Clear();
    StopReplayRecord();
    // The recording's boats go with the race: it can no longer be played.
    if (CGameReplay* replay = GetReplay())
        replay->ClearRecordedNods();
    CScene2d* overlay = GetOverlayScene();
    CHmsViewport* viewport = GetViewport();
    // The overlay zone is removed only when the overlay, its zone and the viewport all exist.
    if (overlay != nullptr && viewport != nullptr && overlay->GetOverlayZone() != nullptr)
        viewport->OverlayRemove(overlay->GetOverlayZone());
    if (CMwNod* rain = m_Rain.Get())
    {
        // The rain leaves the scene when it is a mobil, and its reference is dropped in any case.
        if (rain->IsKindOf(CSceneMobil::ClassId))
            static_cast<CSceneMobil*>(rain)->Detach();
        m_Rain = nullptr;
    }
    // The regatta goes last, after everything that uses it.
    ReleaseRegatta();
}

void CSalvorin::DropPlayer(s32 id)
{
    // An unknown id, or a player that is not a COrqPlayer, is ignored.
    COrqPlayer* player = AsOrqPlayer(FindPlayer(id));
    if (player == nullptr)
        return;
    // The referee stops ruling on the player before its boat goes.
    if (COrqReferee* referee = GetReferee())
        referee->RemoveCompetitor(player);
    // The boat and its label stop following cameras before the boat is let go.
    if (CSceneToyBoat* boat = PlayerBoat(player))
        boat->DisableCameraCallback();
    if (CSceneToyBoatInfo* label = player->GetBoatInfo())
        label->DisableCameraCallback();
    ReleaseHumanBoat(player);
    RemovePlayer(player);
}
