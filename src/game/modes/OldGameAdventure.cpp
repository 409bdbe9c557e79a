/*
 * Runs the adventure mode: it loads a font and a story, a game story or a bare 3D scene wrapped in
 * one, and gives it two players, a keyboard player and a bot whose leader is the first, each with
 * a loaded character. Restart places the characters at the scene's locations, runs the story's
 * scripts and installs LogicStep as a command that routes each step's input samples to the
 * application's actions and to player 1's control. Cut scenes narrow and widen the camera's drawn
 * rectangle over LetterboxTime through a second installed command, with input off until the
 * widening ends. Teardown runs in order: commands are uninstalled, characters detached and players
 * removed before the story is released.
 */
#include "game/modes/OldGameAdventure.h"

#include "audio/AudioPort.h"
#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "foundation/nod/MwId.h"
#include "foundation/param/MwMemberPath.h"
#include "foundation/param/MwMemberSteps.h"
#include "game/GameControlPlayerIA.h"
#include "game/GameControlPlayerInput.h"
#include "game/GameStageAudio.h"
#include "game/GameStageTriggers.h"
#include "game/modes/GameAdventureControlPlayer.h"
#include "game/modes/GameAdventureControlPlayerVorkadel.h"
#include "game/modes/GameModeInput.h"
#include "game/modes/GameStory.h"
#include "game/modes/OldGamePlayerAdventure.h"
#include "hms/HmsCamera.h"
#include "hms/HmsCollisionManager.h"
#include "hms/HmsForceFieldUniform.h"
#include "input/InputHistory.h"
#include "input/InputPort.h"
#include "input/NamedEntry.h"
#include "plug/text/PlugFont.h"
#include "scene/Scene2d.h"
#include "scene/Scene3d.h"
#include "scene/SceneCamera.h"
#include "scene/SceneField.h"
#include "scene/SceneObjectLink.h"
#include "scene/ScenePath.h"
#include "scene/ScenePocLinkPath.h"
#include "scene/SceneSector.h"
#include "scene/SceneToyTimed.h"
#include "scene/toys/SceneToyBird.h"
#include "scene/toys/SceneToyCharacter.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <cstring>

MW_REGISTER_CLASS(COldGameAdventure, CGameApp)

namespace
{
// Members with VirtualSet access have their writes go through VirtualSet, here CurrentStory and
// ShowText; the others are written straight into their fields.
constexpr u32 AdventurePlain = MwAccess_Read | MwAccess_Write;
constexpr u32 AdventureBySet = MwAccess_Read | MwAccess_Write | MwAccess_VirtualSet;

u32 AdventureFrameTime()
{
    CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance();
    // The core clock's value, which the letterbox code scales by 0.001 as milliseconds.
    return core ? *core->GetClock().GetTime() : 0;
}

void AdventureLog(const char* text)
{
    LogLine.Clear();
    LogLine.Append(text);
    LogLine.Append("\r\n");
    LogFlush();
}

// Adds the folder for the class unless the engine lists it already.
void AdventureEnsureFolder(CSystemEngine* engine, u32 classId, const char* wanted)
{
    CFastString folder;
    // Walks the folders the engine lists for the class and returns on an exact, case-sensitive
    // match, so each construction can call this without adding the same folder twice.
    for (s32 it = engine->GetFirstSearchFolder(classId); it >= 0;)
    {
        engine->GetNextSearchFolder(it, folder);
        if (it >= 0 && folder.GetText() != nullptr && std::strcmp(folder.GetText(), wanted) == 0)
            return;
    }
    engine->AddSearchFolder(classId, wanted);
}
} // namespace

struct COldGameAdventure::SMwMembers
{
    using C = COldGameAdventure;
    // Setting CurrentStory goes through VirtualSet, which starts the given story or a new story
    // wrapped around a given scene.
    static inline CMwMemberInfoClass CurrentStory =
        MwMemberClass(Member_CurrentStory, "CurrentStory", MW_FIELD(C, m_CurrentStory), "Current Story",
                      AdventureBySet, MwToolFlags_Default, &CGameStory::s_MwClassInfo);
    static inline CMwMemberInfoAction BeginCutScene =
        MwMemberAction(Member_BeginCutScene, "BeginCutScene", MW_ACTION(C, BeginCutScene), "Begin Cut Scene",
                       MwAccess_Write);
    static inline CMwMemberInfoAction EndCutScene = MwMemberAction(
        Member_EndCutScene, "EndCutScene", MW_ACTION(C, EndCutScene), "End Cut Scene", MwAccess_Write);
    static inline CMwMemberInfo ShowText = MwMemberValue(
        EMwType_String, Member_ShowText, "ShowText", MW_FIELD(C, m_ShowText), "Show Text", AdventureBySet);
    static inline CMwMemberInfoVec2 TextPosition = MwMemberVec2(
        Member_TextPosition, "TextPosition", MW_FIELD(C, m_TextPosition), "Text Position", AdventurePlain);
    static inline CMwMemberInfo TextSize = MwMemberValue(
        EMwType_Real, Member_TextSize, "TextSize", MW_FIELD(C, m_TextSize), "Text Size", AdventurePlain);
    static inline CMwMemberInfo TextLifeTime =
        MwMemberValue(EMwType_Real, Member_TextLifeTime, "TextLifeTime", MW_FIELD(C, m_TextLifeTime),
                      "Text Lifetime", AdventurePlain);
    static inline CMwMemberInfo FadeInLength =
        MwMemberValue(EMwType_Natural, Member_FadeInLength, "FadeInLength", MW_FIELD(C, m_FadeInLength),
                      "FadeIn Length", AdventurePlain);
    static inline CMwMemberInfo FadeOutBegin =
        MwMemberValue(EMwType_Natural, Member_FadeOutBegin, "FadeOutBegin", MW_FIELD(C, m_FadeOutBegin),
                      "FadeOut Begin", AdventurePlain);
    static inline CMwMemberInfo FadeOutLength =
        MwMemberValue(EMwType_Natural, Member_FadeOutLength, "FadeOutLength", MW_FIELD(C, m_FadeOutLength),
                      "FadeOut Length", AdventurePlain);
    static inline CMwMemberInfo PathRestartTime =
        MwMemberValue(EMwType_Natural, Member_PathRestartTime, "PathRestartTime",
                      MW_FIELD(C, m_PathRestartTime), "Path Restart Time", AdventurePlain);

    static inline CMwMemberInfo* Table[] = {&CurrentStory, &BeginCutScene, &EndCutScene,    &ShowText,
                                            &TextPosition, &TextSize,      &TextLifeTime,   &FadeInLength,
                                            &FadeOutBegin, &FadeOutLength, &PathRestartTime};
};
MW_REGISTER_MEMBERS(COldGameAdventure, COldGameAdventure::SMwMembers::Table)

COldGameAdventure::COldGameAdventure()
{
    // The folders go in before anything is loaded by name.
    AddAdventureFolders();
    CMwNod* nod = nullptr;
    if (LoadNodByName(FontName, nod, CPlugFont::ClassId) && nod && nod->IsKindOf(CPlugFont::ClassId))
        m_Font = static_cast<CPlugFont*>(nod);
    else
    {
        // A node of another class is wrapped so its reference is dropped at the end of the block;
        // m_Font stays empty and DisplayText then shows nothing.
        CMwNodRef<CMwNod> dropped(nod);
        AdventureLog("Adventure: the font Vevudod.Font.knv could not be loaded: no text will be shown");
    }
}

COldGameAdventure::~COldGameAdventure()
{
    // Commands go first so neither installed fast call runs on this object during teardown;
    // players are dropped before the story is released.
    ForgetCommands();
    DropPlayers();
    ReleaseStory();
    if (CInputPort* port = GetInputPort())
        port->RemoveAllInputMaps(); // they name the entries
    m_TextScene.Reset();
    // The entries are deleted only after the input maps that name them are gone.
    delete m_ExitAction;
    delete m_ResetAction;
    delete m_StopPathAction;
    m_Font.Reset();
}

void COldGameAdventure::AddAdventureFolders(CSystemEngine* engine)
{
    // Without an engine given, the system engine is used; with none at all no folder is added.
    if (engine == nullptr)
        engine = GetSystemEngine();
    if (engine == nullptr)
        return;
    AdventureEnsureFolder(engine, CGameStory::ClassId, StoryFolder);
    AdventureEnsureFolder(engine, CSceneToyCharacter::ClassId, StoryFolder);
    AdventureEnsureFolder(engine, CPlugFont::ClassId, FontFolder);
}

CGamePlayer* COldGameAdventure::GetPlayerOrNull(u32 index) const
{
    return index < GetPlayerCount() ? GetPlayer(index) : nullptr;
}

CSceneCamera* COldGameAdventure::GetPlayerCamera() const
{
    CGamePlayer* player = GetPlayerOrNull(0);
    CGameControlPlayer* control = player ? player->GetControl() : nullptr;
    return control ? control->GetCamera() : nullptr;
}

CGameStage* COldGameAdventure::GetCurrentStage()
{
    // The current story serves as the stage; null when none is running.
    return m_CurrentStory.Get();
}

// ---------------------------------------------------------------- members

u32 COldGameAdventure::VirtualSet(CMwMemberPath* path, const void* value)
{
    switch (MwCurrentMemberId(path))
    {
    case Member_CurrentStory:
    {
        u32 result = MwParam_Ok;
        // When the path reaches past this member into the current story, the set goes to that
        // story's ParamSet and its result is returned; otherwise the value names a new story.
        if (MwForwardPastNod(path, m_CurrentStory.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // The value is the node itself, as node fields give it.
        CMwNod* nod = static_cast<CMwNod*>(const_cast<void*>(value));
        // A null node keeps the current story running.
        if (nod == nullptr)
            return MwParam_Ok; // nothing to start
        if (nod->IsKindOf(CGameStory::ClassId))
            StartStory(static_cast<CGameStory*>(nod));
        else if (nod->IsKindOf(CScene3d::ClassId))
        {
            // A bare 3D scene gets a fresh story around it; the local reference keeps it alive
            // until SetStory has stored it.
            const CMwNodRef<CGameStory> story(new CGameStory);
            story->SetScene(static_cast<CScene3d*>(nod));
            StartStory(story.Get());
        }
        return MwParam_Ok;
    }
    case Member_ShowText:
    {
        CFastString text;
        // A value that cannot be taken as a string is refused with MwParam_NullOrRange and the
        // text left as it was.
        if (!MwTakeValue(path, value, text))
            return MwParam_NullOrRange;
        m_ShowText = text;
        // Every successful set shows a new timed text, so the same string set twice appears twice.
        DisplayText();
        return MwParam_Ok;
    }
    default:
        return CGameApp::VirtualSet(path, value);
    }
}

// ---------------------------------------------------------------- story

void COldGameAdventure::Start()
{
    CGameApp::Start();
    // Used only in the failure message.
    const CFastString name(StoryFolder, StoryName, "");
    CMwNod* nod = nullptr;
    if (!LoadNodByName(StoryName, nod, CGameStory::ClassId) || nod == nullptr)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Could not load Story '%s' !\r\n", name.GetText());
        LogFlush();
        return;
    }
    // The reference takes over the loaded node and releases it after StartStory has taken its own;
    // a node of another class is just released.
    const CMwNodRef<CMwNod> held(nod);
    if (nod->IsKindOf(CGameStory::ClassId))
        StartStory(static_cast<CGameStory*>(nod));
}

void COldGameAdventure::StartStory(CGameStory* story)
{
    // Held across SetStory, which releases the previous story before storing this one.
    const CMwNodRef<CGameStory> held(story);
    // A story without a scene is refused before any player is dropped, so the running story and
    // its players stay as they were.
    if (!SetStory(story))
        return;

    // Player 0 must be the keyboard player and player 1 the bot: PlaceActors, BindGameActions, the
    // camera helpers and the input routing all find them by these indices. Each AddPlayer also
    // loads a character for its player.
    const CMwNodRef<COldGamePlayerAdventure> first(new COldGamePlayerAdventure);
    first->SetControl(CMwNodRef<CGameAdventureControlPlayer>(new CGameAdventureControlPlayer).Get());
    AddPlayer(first.Get());

    const CMwNodRef<COldGamePlayerAdventure> second(new COldGamePlayerAdventure);
    const CMwNodRef<CGameAdventureControlPlayerVorkadel> bot(new CGameAdventureControlPlayerVorkadel);
    bot->SetIdName("Bot1");
    bot->m_Leader = first.Get();
    second->SetControl(bot.Get());
    AddPlayer(second.Get());

    // Inputs are bound only once player 0 exists, since its control binds its own inputs; Restart
    // then places both characters.
    BindGameActions();
    Restart();
}

void COldGameAdventure::ReleaseStory()
{
    if (!m_CurrentStory)
        return;
    // The story holds its game: let it go of this application first.
    const CMwNodRef<CGameStory> old(m_CurrentStory.Get());
    // The local reference keeps the story alive for SetGame after the member lets go; the game
    // link is cleared only if it still points at this application.
    m_CurrentStory.Reset();
    if (old->GetGame() == this)
        old->SetGame(nullptr);
}

bool COldGameAdventure::SetStory(CGameStory* story)
{
    CScene3d* scene = story ? story->GetScene() : nullptr;
    if (scene == nullptr)
    {
        AdventureLog("Adventure: a story without a scene is not started");
        return false;
    }
    // Old players and their characters go before the switch; StartStory adds new ones, LoadStory
    // adds none.
    DropPlayers();

    const CMwNodRef<CGameStory> held(story);
    // Setting the running story again skips the release, so it is never unlinked from this
    // application.
    if (m_CurrentStory.Get() != story)
    {
        ReleaseStory();
        m_CurrentStory = story;
    }

    // Only a scene with no fields at all gets gravity: one uniform field of -9.81 along y in each
    // non-null sector, placed at the identity. A scene with three sectors gets three fields;
    // setting the same story again finds them and adds none.
    if (scene->GetFields().GetCount() == 0)
        for (u32 i = 0; i < scene->GetSectorCount(); ++i)
        {
            CSceneSector* sector = scene->GetSector(i);
            if (sector == nullptr)
                continue;
            const CMwNodRef<CSceneField> field(new CSceneField);
            auto* uniform = new CHmsForceFieldUniform; // owned by the field
            uniform->m_FieldValue = GmVec3{0.f, -9.81f, 0.f};
            field->SetForceField(uniform);
            sector->AddObject(field.Get(), GmIso4Identity);
            field->SwitchOn();
        }

    // The story is linked to this application and the static collision rebuilt for the new scene.
    story->SetGame(this);
    if (CHmsCollisionManager* collision = CHmsCollisionManager::GetShared())
        collision->BuildStaticCollision();
    return true;
}

bool COldGameAdventure::LoadStory(const char* fileName, bool inGameData)
{
    CSystemEngine* engine = GetSystemEngine();
    CMwNod* nod = nullptr;
    bool loaded = false;
    if (engine != nullptr && fileName != nullptr)
    {
        CSystemNodArchive archive(engine);
        // With inGameData the file is looked up in the game data folder; otherwise no folder is
        // passed with the name.
        loaded = archive.LoadFromFile(fileName, nod, inGameData ? engine->GetGameDataFolder() : nullptr,
                                      CSystemNodArchive::LoadFlags_Load, 1);
    }
    if (!loaded || nod == nullptr)
    {
        LogLine.Clear();
        LogLine.AppendFormat("Could not load Story '%s' !\r\n", fileName ? fileName : "");
        LogFlush();
        return false;
    }
    // Takes over the loaded reference, released on every return below.
    const CMwNodRef<CMwNod> held(nod);
    CMwNodRef<CGameStory> story;
    if (nod->IsKindOf(CGameStory::ClassId))
        story = static_cast<CGameStory*>(nod);
    else if (nod->IsKindOf(CScene3d::ClassId))
    {
        // A bare 3D scene is wrapped in a new story, as VirtualSet does.
        story = new CGameStory;
        story->SetScene(static_cast<CScene3d*>(nod));
    }
    else
    {
        LogLine.Clear();
        LogLine.AppendFormat("Could not load Story '%s' !\r\n", fileName);
        LogFlush();
        return false;
    }
    // Unlike StartStory, this adds no players and does not restart; SetStory drops the current
    // ones, so the new story starts with none.
    return SetStory(story.Get());
}

u32 COldGameAdventure::AddPlayer(CGamePlayer* player)
{
    // Only a player arriving without a mobil gets the loaded character; if the load fails the
    // player is still added, with no character, and PlaceActors then skips it.
    if (player != nullptr && player->GetMobil() == nullptr)
    {
        CMwNod* nod = nullptr;
        const bool ok = LoadNodByName(CharacterName, nod, CSceneToyCharacter::ClassId);
        const CMwNodRef<CMwNod> held(nod);
        if (ok && nod != nullptr && nod->IsKindOf(CSceneToyCharacter::ClassId))
            player->SetMobil(static_cast<CSceneMobil*>(nod));
        else
            AdventureLog("Adventure: Diza.Character.Knv could not be loaded: the player has no character");
    }
    return CGameApp::AddPlayer(player);
}

// ---------------------------------------------------------------- input

void COldGameAdventure::BindGameActions()
{
    CInputPort* port = GetInputPort();
    if (port == nullptr)
        return;
    // Earlier maps are removed first, so rebinding for a new story leaves a single map.
    port->RemoveAllInputMaps();
    // The three entries are made once and reused by every later binding; the destructor deletes
    // them.
    if (m_ExitAction == nullptr)
    {
        m_ExitAction = new CNamedEntry(EInputKind_Button, "Exit", 0, Action_Exit);
        m_ResetAction = new CNamedEntry(EInputKind_Button, "Reset", 0, Action_Reset);
        m_StopPathAction = new CNamedEntry(EInputKind_Button, "StopPath", 0, Action_StopPath);
    }
    CInputMap* map = port->AddInputMap(EInputKind_Button, "InGame");
    u32 keyboard = 0;
    CInputDevice* device = nullptr;
    // Without a keyboard the application actions stay unbound, but player 0's control still binds
    // its own inputs.
    if (port->FindDeviceByKind(EInputDeviceKind_Keyboard, 0, keyboard, device))
    {
        port->BindInput(m_ExitAction, keyboard, KeyEscape);
        port->BindInput(m_ResetAction, keyboard, KeyGrave);
        port->BindInput(m_StopPathAction, keyboard, KeyReturn);
    }
    CGamePlayer* first = GetPlayerOrNull(0);
    if (CGameControlPlayer* control = first ? first->GetControl() : nullptr)
        if (control->IsKindOf(CGameControlPlayerInput::ClassId))
            static_cast<CGameControlPlayerInput*>(control)->BindInputs(port, 0);
    // The map is closed before it becomes the current one.
    port->EndInputMap();
    port->SetInputMap(map);
}

void COldGameAdventure::LogicStep()
{
    CInputPort* port = GetInputPort();
    u32 t = 0;
    u32 p = 0;
    // Samples are taken from t - p onward with no upper limit; with t = 1000 and p = 10 the range
    // starts at 990.
    if (!port || !GetLastModeStep(t, p))
        return;
    // The step's samples, and those the port already holds for later steps:
    // a restart clears the port's history, and what was read before it (a
    // quick tap's release) must still reach the walker. Without a restart the
    // later ones wait in the port for their own step.
    CInputSample samples[CInputHistory::Capacity];
    u32 count = 0;
    CInputSampleRange range = port->GetSampleRange(t - p, ~0u);
    while (const CInputSample* sample = range.Next())
        if (count < CInputHistory::Capacity)
            samples[count++] = *sample;
    bool restarted = false;
    for (u32 i = 0; i < count; ++i)
    {
        // The first sample stamped after t ends the step while nothing has restarted; once a
        // restart has cleared the port, every copied sample is routed now, since none would come
        // back later.
        if (samples[i].m_Stamp > t && !restarted)
            return;
        // RouteSample returns false on Exit or while input is disabled, ending the step there.
        if (!RouteSample(samples[i], restarted))
            return;
    }
}

bool COldGameAdventure::RouteSample(const CInputSample& sample, bool& restarted)
{
    const CNamedEntry* action = sample.m_Action;
    // Samples without an action are passed over.
    if (action == nullptr)
        return true;
    if (action == m_ExitAction && sample.m_Value != 0)
    {
        // Exit tears down players and story, so routing stops at once.
        Exit();
        return false;
    }
    // While input is disabled, as during a cut scene, every sample but an Exit press ends the
    // step, releases included.
    if (m_InputEnabled == 0)
        return false;
    if (action == m_ResetAction && sample.m_Value != 0)
    {
        AdventureLog("Reseting story.");
        Restart();
        // Tells LogicStep to route the rest of this step's samples at once.
        restarted = true;
    }
    // Every sample goes on to player 1's control, the application's own
    // included (by their codes: "Reset" as walk back, "StopPath" as turn
    // left). The samples after a restart still come: a quick tap's release
    // lets go of what its press set.
    if (CGamePlayer* player = GetPlayerOrNull(action->m_Key2))
        if (CGameControlPlayer* control = player->GetControl())
            if (control->IsKindOf(CGameAdventureControlPlayer::ClassId))
                static_cast<CGameAdventureControlPlayer*>(control)->OnInputAction(
                    action, sample.m_Value != 0 ? 1 : 0, sample.m_Value != 0 ? 1.f : 0.f);
    return true;
}

// ---------------------------------------------------------------- placing

void COldGameAdventure::Restart()
{
    // Characters are placed and the story's scripts run before the clock restarts and the input
    // history is cleared.
    PlaceActors();
    if (CMwCmdBufferCore* core = CMwCmdBufferCore::GetInstance())
        core->StartTime(true);
    CScene3d* scene = m_CurrentStory ? m_CurrentStory->GetScene() : nullptr;
    if (scene != nullptr)
        for (u32 i = 0; i < scene->GetMobilCount(); ++i)
            if (CSceneMobil* mobil = scene->GetMobil(i); mobil && mobil->IsKindOf(CSceneToyBird::ClassId))
                static_cast<CSceneToyBird*>(mobil)->m_NextUpdateTime = 0;
    if (CScene2d* overlay = GetOverlayScene())
    {
        // Only the first overlay mobil named Logo is hidden; others with that name stay visible.
        const MwId logo = MwId::CreateFromName("Logo");
        for (u32 i = 0; i < overlay->GetMobilCount(); ++i)
        {
            CSceneMobil* mobil = overlay->GetMobil(i);
            const MwId* id = mobil ? mobil->GetMwIdPtr() : nullptr;
            if (id && *id == logo)
            {
                mobil->Hide();
                break;
            }
        }
    }
    if (CInputPort* port = GetInputPort())
        port->ClearHistory();
}

bool COldGameAdventure::PlaceCharacter(CSceneMobil* character, u32 index)
{
    CScene3d* scene = m_CurrentStory ? m_CurrentStory->GetScene() : nullptr;
    if (character == nullptr || scene == nullptr)
        return false;
    // Held because Detach may drop the reference the old sector kept.
    const CMwNodRef<CSceneMobil> held(character);
    character->Detach();
    const CFastBuffer<CSceneObject*>& locations = scene->GetLocations();
    if (index < locations.GetCount() && locations[index] != nullptr)
    {
        CSceneObject* place = locations[index];
        CSceneSector* sector = place->GetSector();
        const GmIso4* at = place->GetLocation(sector);
        if (sector != nullptr && at != nullptr)
        {
            const GmIso4 location = *at; // the location may move with its sector
            sector->AddMobil(character, location);
            return true;
        }
    }
    // Not enough locations: the sector of the same rank, or the last one.
    const u32 count = scene->GetSectorCount();
    if (count == 0)
        return false;
    // With index 1 and one location, the fallback uses sector 1 if there are two sectors, or
    // sector 0 if there is only one, at the identity.
    CSceneSector* sector = scene->GetSector(index < count ? index : count - 1);
    if (sector == nullptr)
        return false;
    sector->AddMobil(character, GmIso4Identity);
    return true;
}

void COldGameAdventure::PlaceActors()
{
    CGameStory* story = m_CurrentStory.Get();
    CScene3d* scene = story ? story->GetScene() : nullptr;
    if (scene == nullptr)
        return;
    // Musics of the story's audio prop are stopped so a restart begins without them playing.
    if (CAudioPort* audio = GetAudioPort())
        if (auto* prop = static_cast<CGameStageAudio*>(story->FindProp(CGameStageAudio::ClassId)))
            for (u32 i = 0; i < prop->GetMusics().GetCount(); ++i)
                if (prop->GetMusics()[i] != nullptr)
                    audio->StopMusic(prop->GetMusics()[i]);
    if (auto* triggers = static_cast<CGameStageTriggers*>(story->FindProp(CGameStageTriggers::ClassId)))
        triggers->SwitchOffAll();

    CGamePlayer* first = GetPlayerOrNull(0);
    CGameControlPlayer* firstControl = first ? first->GetControl() : nullptr;
    CSceneMobil* c1 = first ? first->GetMobil() : nullptr;
    // Camera, setup and path are handled only once the first character is placed; without a
    // character the player is left as it is.
    if (PlaceCharacter(c1, 0))
    {
        if (CSceneCamera* camera = firstControl ? firstControl->GetCamera() : nullptr)
            camera->MoveToLinkedMobil(c1->GetSector());
        if (first->IsKindOf(COldGamePlayerAdventure::ClassId))
            static_cast<COldGamePlayerAdventure*>(first)->Setup();
        if (firstControl && firstControl->IsKindOf(CGameAdventureControlPlayer::ClassId))
            static_cast<CGameAdventureControlPlayer*>(firstControl)->SetupCameraForGame(this);
        if (CSceneCamera* camera = firstControl ? firstControl->GetCamera() : nullptr)
            camera->SwitchOn();
        // Camera link 1, when it is a path link, is given the scene's first path; a scene without
        // paths or a control with fewer links leaves it as it was.
        if (scene->GetPathCount() > 0 && firstControl && firstControl->m_CameraLinks.GetCount() > 1)
        {
            CMwNod* path = scene->GetPath(0);
            CSceneObjectLink* link = firstControl->m_CameraLinks[1];
            if (path && path->IsKindOf(CScenePath::ClassId) && link &&
                link->IsKindOf(CScenePocLinkPath::ClassId))
                static_cast<CScenePocLinkPath*>(link)->SetPath(static_cast<CScenePath*>(path));
        }
    }

    CGamePlayer* second = GetPlayerOrNull(1);
    // The bot is set up and its control started only once its character is placed.
    if (PlaceCharacter(second ? second->GetMobil() : nullptr, 1))
    {
        if (second->IsKindOf(COldGamePlayerAdventure::ClassId))
            static_cast<COldGamePlayerAdventure*>(second)->Setup();
        if (CGameControlPlayer* control = second->GetControl();
            control && control->IsKindOf(CGameControlPlayerIA::ClassId))
            static_cast<CGameControlPlayerIA*>(control)->Start();
    }

    // Scripts run after both characters stand in the scene.
    story->RunScripts();
    // The logic command is installed once; later restarts keep the same one until ForgetCommands.
    if (!m_LogicCommand)
    {
        m_LogicCommand = new CMwCmdFastCall(this, &COldGameAdventure::LogicStep);
        m_LogicCommand->SetScheme(LogicScheme);
        m_LogicCommand->Install();
    }
}

// ---------------------------------------------------------------- cut scenes

void COldGameAdventure::ClearPlayerIntentions()
{
    CGamePlayer* first = GetPlayerOrNull(0);
    if (first == nullptr)
        return;
    // Clears what the keyboard control and the player held when the cut scene began, so nothing
    // pressed then keeps acting while input is disabled.
    if (CGameControlPlayer* control = first->GetControl();
        control && control->IsKindOf(CGameAdventureControlPlayer::ClassId))
    {
        auto* keyboard = static_cast<CGameAdventureControlPlayer*>(control);
        keyboard->m_Action1 = 0;
        keyboard->m_Action2 = 0;
    }
    if (first->IsKindOf(COldGamePlayerAdventure::ClassId))
        static_cast<COldGamePlayerAdventure*>(first)->ResetInput();
}

void COldGameAdventure::SetLetterboxMethod(void (COldGameAdventure::*method)())
{
    // Only one letterbox command runs at a time: the old one is uninstalled before the member
    // takes the new one.
    if (m_LetterboxCommand)
        m_LetterboxCommand->Uninstall();
    m_LetterboxCommand = new CMwCmdFastCall(this, method);
    m_LetterboxCommand->SetScheme(LogicScheme);
    m_LetterboxCommand->Install();
}

void COldGameAdventure::BeginCutScene()
{
    CGameApp::BeginCutScene();
    if (GetPlayerCount() == 0)
        return;
    // The letterbox still starts without a camera; SetPictureHalfHeight then changes nothing.
    if (GetPlayerCamera() == nullptr)
        AdventureLog("Adventure: player 1 has no camera yet: no letterbox");
    SetLetterboxMethod(&COldGameAdventure::LetterboxIn);
    m_LetterboxStart = AdventureFrameTime();
    ClearPlayerIntentions();
    // Input stays off until LetterboxOut has finished.
    m_InputEnabled = 0;
}

void COldGameAdventure::EndCutScene()
{
    if (GetPlayerCount() == 0)
        return;
    // The out command replaces the in one whether or not it has finished; the base cut-scene end
    // and the input wait for it.
    if (m_LetterboxCommand)
        SetLetterboxMethod(&COldGameAdventure::LetterboxOut);
    m_LetterboxStart = AdventureFrameTime();
}

void COldGameAdventure::SetPictureHalfHeight(f32 h)
{
    CSceneCamera* camera = GetPlayerCamera();
    // The drawn rectangle keeps the full width and spans -h to h vertically; h = 1 is the whole
    // picture.
    if (CHmsCamera* hms = camera ? camera->GetHmsCamera() : nullptr)
        hms->SetDrawRect(-1.f, -h, 1.f, h);
}

void COldGameAdventure::LetterboxIn()
{
    // Seconds since the letterbox began: 500 on the clock gives t = 0.5.
    const f32 t = static_cast<f32>(AdventureFrameTime() - m_LetterboxStart) * 0.001f;
    // At LetterboxTime the half height is set exactly and the command uninstalls itself.
    if (t >= LetterboxTime)
    {
        SetPictureHalfHeight(LetterboxHalfHeight);
        if (m_LetterboxCommand)
            m_LetterboxCommand->Uninstall();
        return;
    }
    // Narrows by half a unit a second: t = 0.5 gives 0.75.
    SetPictureHalfHeight(1.f - 0.5f * t);
}

void COldGameAdventure::LetterboxOut()
{
    const f32 t = static_cast<f32>(AdventureFrameTime() - m_LetterboxStart) * 0.001f;
    if (t >= LetterboxTime)
    {
        SetPictureHalfHeight(1.f);
        if (m_LetterboxCommand)
            m_LetterboxCommand->Uninstall();
        // Only here do the base cut-scene end and the input come back.
        CGameApp::EndCutScene();
        m_InputEnabled = 1;
        return;
    }
    // Widens from LetterboxHalfHeight by half a unit a second.
    SetPictureHalfHeight(LetterboxHalfHeight + 0.5f * t);
}

// ---------------------------------------------------------------- texts

void COldGameAdventure::DisplayText()
{
    if (!m_Font)
    {
        AdventureLog("Adventure: no font: the text is not shown");
        return;
    }
    CSceneCamera* camera = GetPlayerCamera();
    // A camera is needed only to create the text scene; once it exists, later texts go into it
    // even without a camera.
    if (!m_TextScene && camera == nullptr)
    {
        AdventureLog("Adventure: player 1 has no camera yet: the text is not shown");
        return;
    }
    auto* toy = new CSceneToyTimed; // held by the text scene once added
    const CMwNodRef<CSceneToyTimed> held(toy);
    // Width scaled by m_TextSize, height 1; a null string is shown as empty text.
    toy->SetText(m_Font.Get(), GmVec2{m_TextSize, 1.f}, m_ShowText.GetText() ? m_ShowText.GetText() : "");
    toy->m_TimedLifeTime = m_TextLifeTime;
    if (!m_TextScene)
    {
        // The text scene is created once, spanning -1 to 1, and laid over player 1's camera.
        m_TextScene = new CScene2d;
        m_TextScene->CreateSector(-1.f, -1.f, 1.f, 1.f);
        camera->AddOverlay(m_TextScene.Get());
    }
    GmIso4 location = GmIso4Identity;
    // The position is in the text scene's -1 to 1 space.
    location.SetTranslation(m_TextPosition.x, m_TextPosition.y, 0.f);
    m_TextScene->AddMobil(toy, location);
}

// ---------------------------------------------------------------- end

void COldGameAdventure::StopStoryAudio()
{
    CAudioPort* audio = GetAudioPort();
    auto* prop = m_CurrentStory
                     ? static_cast<CGameStageAudio*>(m_CurrentStory->FindProp(CGameStageAudio::ClassId))
                     : nullptr;
    if (audio == nullptr || prop == nullptr)
        return;
    // Every sound and music of the story's audio prop is stopped; nothing happens without an audio
    // port or that prop.
    for (u32 i = 0; i < prop->GetSounds().GetCount(); ++i)
        if (prop->GetSounds()[i] != nullptr)
            audio->StopSound(prop->GetSounds()[i]);
    for (u32 i = 0; i < prop->GetMusics().GetCount(); ++i)
        if (prop->GetMusics()[i] != nullptr)
            audio->StopMusic(prop->GetMusics()[i]);
}

void COldGameAdventure::ForgetCommands()
{
    // Each command is uninstalled before its reference goes, so neither can be called afterwards.
    if (m_LetterboxCommand)
        m_LetterboxCommand->Uninstall();
    if (m_LogicCommand)
        m_LogicCommand->Uninstall();
    m_LetterboxCommand.Reset();
    m_LogicCommand.Reset();
}

void COldGameAdventure::DropPlayers()
{
    // The characters leave with their players: the next players bring their
    // own. The players' cameras stand in the story's scene: they go before
    // the story can.
    for (u32 i = 0; i < GetPlayerCount(); ++i)
        if (CSceneMobil* mobil = GetPlayer(i) ? GetPlayer(i)->GetMobil() : nullptr)
            mobil->Detach();
    RemoveAllPlayers();
}

void COldGameAdventure::Exit()
{
    // Audio stops while the story and its prop still exist; commands go before players and story,
    // and the base exit runs last.
    StopStoryAudio();
    ForgetCommands();
    DropPlayers();
    ReleaseStory();
    CGameApp::Exit();
}
