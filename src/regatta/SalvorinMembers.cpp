// The game object's reflected members: the member table, the enumerated
// members' texts and the computed members.
#include "audio/AudioPort.h"
#include "game/GameReplay.h"
#include "hms/HmsViewport.h"
#include "light/GxLightAccess.h"
#include "regatta/OrqChallengeRoom.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguage.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqUITextDisplay.h"
#include "regatta/Salvorin.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <iterator>

namespace
{
// Access sets for the member table: R is read-only, Rw reads and writes the field in place, and
// Call is write-only, used for actions.
constexpr u32 R = MwAccess_Read;
constexpr u32 Rw = MwAccess_Read | MwAccess_Write;
constexpr u32 Call = MwAccess_Write;
// The VirtualSet bit sends a member's writes to CSalvorin::VirtualSet below instead of its field.
// Here that is a write-only member with no field, such as StartNetGame.
constexpr u32 CallByNod = MwAccess_Write | MwAccess_VirtualSet;
// Same bits as CallByNod, used by the write-only word members ConfigurePlayer1ActionIndex and
// ConfigurePlayer2ActionIndex. Their word reaches SetWordMember through VirtualSet.
constexpr u32 CallSet = CallByNod;
// Reads come straight from the field; writes go through VirtualSet so that the setter can react,
// for example refreshing the test indicators or rebuilding the participants.
constexpr u32 RwSet = Rw | MwAccess_VirtualSet;
// Read-only and computed by VirtualGet, with no field behind it: the binding texts, MenuLanguage,
// Viewport and ChampNextRace.
constexpr u32 ReadByNod = MwAccess_Read | MwAccess_VirtualGet;
// Both directions are computed: VirtualGet answers reads and VirtualSet handles writes, so these
// members declare MW_NO_FIELD.
constexpr u32 GetSet = Rw | MwAccess_VirtualGet | MwAccess_VirtualSet;

// Node members are declared with MW_FIELD over CMwNodRef fields, so the wrapper must have exactly
// the size of the pointer that the reflection reads or writes at that offset.
static_assert(sizeof(CMwNodRef<CMwNod>) == sizeof(CMwNod*), "node members are reflected as node pointers");

// Texts of the current language, set by SetEnumTexts.
const char* s_BoatTypeTexts[4] = {"", "", "", ""};
// The enum members keep a pointer to each array rather than a copy, so the entries that
// SetEnumTexts rewrites show up without rebuilding the table. Until it runs, every entry is empty.
const char* s_CourseTexts[2] = {"", ""};
const char* s_LengthTexts[4] = {"", "", "", ""};
const char* s_StartTexts[3] = {"", "", ""};
const char* s_LevelTexts[4] = {"", "", "", ""};
const char* s_WeatherTexts[5] = {"", "", "", "", ""};
// Six wind entries are filled by the separate loop in SetEnumTexts, not through s_LanguageTexts:
// index 0 and then indices 1 to 5.
const char* s_WindTexts[6] = {"", "", "", "", "", ""};
const char* s_QualityTexts[3] = {"", "", ""};
const char* s_SeaQualityTexts[5] = {"", "", "", "", ""};
const char* s_CharacterTexts[3] = {"", "", ""};
const char* s_NoYesTexts[2] = {"", ""};

// Fixed texts ("La Trinit\xE9" in Windows-1252).
const char* s_SiteTexts[] = {"Cowes", "Auckland", "La Trinit\xE9", "S.Francisco", "Porto Cervo"};
// Value v shows v + 2 boats: MenuConcurrents 0 reads "2", and 6 reads "8".
const char* s_ConcurrentTexts[] = {"2", "3", "4", "5", "6", "7", "8"};
// Values 0 to MaxConcurrents each need a text, so seven texts means MaxConcurrents is 6.
static_assert(std::size(s_ConcurrentTexts) == CSalvorin::MaxConcurrents + 1, "one text per opponent count");
const char* s_LapTexts[] = {"1", "2", "3", "4"};
const char* s_IsafTexts[] = {"User", "Auto Show/Hide"};
const char* s_ChatTexts[] = {"User", "Auto Hide 10s", "Auto Hide 20s", "Auto Hide 30s", "Auto Hide 40s"};
// The resolution and colour-depth members store an index into these arrays, not the numbers
// themselves: resolution 2 is "1024x768".
const char* s_ResolutionTexts[] = {"640x480", "800x600", "1024x768", "1280x960", "1600x1200"};
const char* s_ColorDepthTexts[] = {"16", "32"};

// Language slots of the texts above, in order.
struct SLanguageTexts
{
    // Array whose entries SetEnumTexts replaces.
    const char** m_Texts;
    // Number of entries written. It is set by hand and must not exceed the array's length, since
    // SetEnumTexts writes exactly this many.
    u32 m_Count;
    // Language slot of entry 0; entry i gets slot m_FirstSlot + i.
    u32 m_FirstSlot;
};
// Worked example: {s_StartTexts, 3, 90} fills s_StartTexts[0..2] from slots 90, 91 and 92. The
// order of the rows does not matter, because each one writes only its own array.
const SLanguageTexts s_LanguageTexts[] = {{s_BoatTypeTexts, 4, 80},   {s_CourseTexts, 2, 84},
                                          {s_LengthTexts, 4, 86},     {s_StartTexts, 3, 90},
                                          {s_LevelTexts, 4, 93},      {s_WeatherTexts, 5, 97},
                                          {s_QualityTexts, 3, 107},   {s_SeaQualityTexts, 5, 107},
                                          {s_CharacterTexts, 3, 112}, {s_NoYesTexts, 2, 115}};

// N is deduced from the array reference, so a member's value count always equals the length of the
// text array it is given.
template <u32 N, class FieldRef>
constexpr CMwMemberInfoEnum EnumMember(u32 memberId, const char* name, const FieldRef& field,
                                       const char* label, u32 flags, const char* (&texts)[N])
{
    // It starts from an empty enum member and fills in only the value count and names, so every
    // other setting comes from MwMemberEnumEmpty.
    CMwMemberInfoEnum info = MwMemberEnumEmpty(memberId, name, field, label, flags, MwToolFlags_Default);
    info.m_ValueCount = N;
    // The array decays to a pointer here, which is why later writes into the text arrays are seen
    // by the member.
    info.m_ValueNames = texts;
    return info;
}

// The race actions, in member order (race actions 0 to 30). Each one makes the
// binding-text members P1_<action> and P2_<action> (read-only strings that
// VirtualGet computes), with the ids Member_P1Bindings and Member_P2Bindings
// + its place here, in both places of the member table: a new race action is
// one line here.
#define SALVORIN_RACE_ACTIONS(X) \
    X(BoolTrillerLeft)           \
    X(BoolTrillerRight)          \
    X(BoolTrillerCenter)         \
    X(BoolChat)                  \
    X(BoolSailChange1)           \
    X(BoolSailChange2)           \
    X(BoolSailChange3)           \
    X(BoolSailChange4)           \
    X(BoolSailAction1)           \
    X(BoolCameraChange)          \
    X(BoolCameraOrbitRight)      \
    X(BoolCameraOrbitLeft)       \
    X(BoolCameraUp)              \
    X(BoolCameraDown)            \
    X(BoolCameraCenter)          \
    X(BoolAutomatikSail)         \
    X(BoolSailBorder)            \
    X(BoolSailChoquer)           \
    X(BoolUnWreckShip)           \
    X(BoolCameraZoomIn)          \
    X(BoolCameraZoomOut)         \
    X(BoolISAFUIVisible)         \
    X(RealCameraUpDown)          \
    X(RealCameraLeftRight)       \
    X(RealCameraZoomInOut)       \
    X(BoolChatPanel)             \
    X(BoolISAFPanel)             \
    X(BoolRadarPanel)            \
    X(BoolGitePanel)             \
    X(BoolEfficacitePanel)       \
    X(BoolBoussolePanel)

// Each race action's place in the table.
enum ERaceActionMember : u32
{
// Expands to one enumerator per race action in list order, so BoolTrillerLeft is 0 and
// BoolBoussolePanel is 30.
#define SALVORIN_ACTION_PLACE(action) RaceActionMember_##action,
    SALVORIN_RACE_ACTIONS(SALVORIN_ACTION_PLACE)
#undef SALVORIN_ACTION_PLACE
    RaceActionMemberCount
};
// Adding a race action to the list without changing CSalvorin::RaceActionCount, or the reverse,
// stops the build here.
static_assert(RaceActionMemberCount == CSalvorin::RaceActionCount);
// P1 bindings take ids 0x049 to 0x067, right after ConfigurePlayer2ActionIndex (0x048). P2 follows
// at 0x068 to 0x086, which leaves MenuSelectedBoatType at 0x087. VirtualGet relies on the P2 block
// starting right after the P1 block.
static_assert(CSalvorin::Member_P1Bindings == CSalvorin::ClassId + 0x049);
} // namespace

// Member infos are static inline so that each has a single definition. Ids run without a gap from
// ClassId + 0x000 to 0x0A1 in table order: 73 fixed members, 62 binding members and 27 more, 162
// in all.
struct CSalvorin::SMwMembers
{
    using C = CSalvorin;
    // Reads return the held display directly. Writes go through VirtualSet, which accepts only a
    // text display or null.
    static inline CMwMemberInfoClass TextDisplay =
        MwMemberClass(ClassId + 0x000, "TextDisplay", MW_FIELD(C, m_DefaultTextDisplay), "TextDisplay", RwSet,
                      MwToolFlags_Default, &COrqUITextDisplay::s_MwClassInfo);
    static inline CMwMemberInfoAction StartReplayRecord = MwMemberAction(
        ClassId + 0x001, "StartReplayRecord", MW_ACTION(C, StartReplayRecord), "StartReplayRecord", Call);
    static inline CMwMemberInfoAction StopReplayRecord = MwMemberAction(
        ClassId + 0x002, "StopReplayRecord", MW_ACTION(C, StopReplayRecord), "StopReplayRecord", Call);
    // The replay node is read-only; StartReplayRecord and StopReplayRecord are the actions that
    // act on recording.
    static inline CMwMemberInfoClass Replay =
        MwMemberClass(ClassId + 0x003, "Replay", MW_FIELD(C, m_Replay), "Replay", R, MwToolFlags_Default,
                      &CGameReplay::s_MwClassInfo);
    static inline CMwMemberInfoAction StartChallenge = MwMemberAction(
        ClassId + 0x004, "StartChallenge", MW_ACTION(C, StartChallenge), "StartChallenge", Call);
    static inline CMwMemberInfoClass ChallengeRoom =
        MwMemberClass(ClassId + 0x005, "ChallengeRoom", MW_FIELD(C, m_ChallengeRoom), "ChallengeRoom", R,
                      MwToolFlags_Default, &COrqChallengeRoom::s_MwClassInfo);
    static inline CMwMemberInfoAction StartSinglePlayer = MwMemberAction(
        ClassId + 0x006, "StartSinglePlayer", MW_ACTION(C, StartSinglePlayer), "StartSinglePlayer", Call);
    static inline CMwMemberInfoAction StartSplitScreen = MwMemberAction(
        ClassId + 0x007, "StartSplitScreen", MW_ACTION(C, StartSplitScreen), "StartSplitScreen", Call);
    static inline CMwMemberInfoAction OnEndRace =
        MwMemberAction(ClassId + 0x008, "OnEndRace", MW_ACTION(C, OnEndRace), "OnEndRace", Call);
    static inline CMwMemberInfoAction HideInGameMenu = MwMemberAction(
        ClassId + 0x009, "HideInGameMenu", MW_ACTION(C, HideInGameMenu), "HideInGameMenu", Call);
    // Read as 1 or 0 from IsInternet(); a write passes word != 0 to SetInternet.
    static inline CMwMemberInfo IsInternet =
        MwMemberValue(EMwType_Bool, ClassId + 0x00A, "IsInternet", MW_NO_FIELD, "IsInternet", GetSet);
    // Reads 1 whenever a client node is held. A write calls SetNetworkEnabled, so the read
    // reflects whatever that does to m_Client.
    static inline CMwMemberInfo IsNetworkEnabled = MwMemberValue(
        EMwType_Bool, ClassId + 0x00B, "IsNetworkEnabled", MW_NO_FIELD, "Network enabled", GetSet);
    // Reads 1 only when a net description exists and its m_IsGuest is 0; a write calls SetServer.
    static inline CMwMemberInfo IsServer =
        MwMemberValue(EMwType_Bool, ClassId + 0x00C, "IsServer", MW_NO_FIELD, "Menu Is Server", GetSet);
    // No field is declared, but VirtualGet and SetWordMember both use m_IsSplitScreen, so this
    // behaves as a plain flag.
    static inline CMwMemberInfo IsSplitScreen =
        MwMemberValue(EMwType_Bool, ClassId + 0x00D, "IsSplitScreen", MW_NO_FIELD, "SplitScreen", GetSet);
    static inline CMwMemberInfo IsLastServerAvailable =
        MwMemberValue(EMwType_Bool, ClassId + 0x00E, "IsLastServerAvailable",
                      MW_FIELD(C, m_IsLastServerAvailable), "IsLastServerAvailable", Rw);
    static inline CMwMemberInfoAction Disconnect =
        MwMemberAction(ClassId + 0x00F, "Disconnect", MW_ACTION(C, Disconnect), "Disconnect", Call);
    static inline CMwMemberInfoClass NetServerListRoom =
        MwMemberClass(ClassId + 0x010, "NetServerListRoom", MW_FIELD(C, m_NetServerListRoom),
                      "ServerListRoom", R, MwToolFlags_Default, &COrqNetServerListRoom::s_MwClassInfo);
    static inline CMwMemberInfoClass NetRoom =
        MwMemberClass(ClassId + 0x011, "NetRoom", MW_FIELD(C, m_NetRoom), "NetRoom", R, MwToolFlags_Default,
                      &COrqNetGameRoom::s_MwClassInfo);
    static inline CMwMemberInfoClass NetDesc =
        MwMemberClass(ClassId + 0x012, "NetDesc", MW_FIELD(C, m_NetDesc), "NetDesc", R, MwToolFlags_Default,
                      &COrqNetMasterHost::s_MwClassInfo);
    // Reads the race description's name, or an empty text when there is none. A write without a
    // description is dropped but still reports success.
    static inline CMwMemberInfo RegattaName =
        MwMemberValue(EMwType_String, ClassId + 0x013, "RegattaName", MW_NO_FIELD, "RegattaName", GetSet);
    static inline CMwMemberInfoClass MasterServer =
        MwMemberClass(ClassId + 0x014, "MasterServer", MW_FIELD(C, m_MasterServer), "MasterServer", R,
                      MwToolFlags_Default, &COrqNetMasterServer::s_MwClassInfo);
    // Server and Client are exposed only as generic nodes, so tools see none of their own members
    // through this table.
    static inline CMwMemberInfoClass Server =
        MwMemberClass(ClassId + 0x015, "Server", MW_FIELD(C, m_Server), "Server", R, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    static inline CMwMemberInfoClass Client =
        MwMemberClass(ClassId + 0x016, "Client", MW_FIELD(C, m_Client), "Client", R, MwToolFlags_Default,
                      &CMwNod::s_MwClassInfo);
    // No method pointer is given; VirtualSet recognises this id, consumes it from the path and
    // calls StartNetGame, ignoring the value.
    static inline CMwMemberInfoAction StartNetGame =
        MwMemberAction(ClassId + 0x017, "StartNetGame", MW_VIRTUAL_HANDLER_ACTION, "StartNetGame", CallByNod);
    // Names nothing: no field, no access.
    static inline CMwMemberInfoEnum Unused =
        MwMemberEnumEmpty(ClassId + 0x018, "", MW_NO_FIELD, "", 0, MwToolFlags_Default);
    // The Config members from here on are plain fields, read and written in place with no side
    // effects.
    static inline CMwMemberInfo ConfigDefaultClientPort =
        MwMemberValue(EMwType_Natural, ClassId + 0x019, "ConfigDefaultClientPort",
                      MW_FIELD(C, m_ConfigDefaultClientPort), "ConfigDefaultClientPort", Rw);
    static inline CMwMemberInfo ConfigDefaultServerPort =
        MwMemberValue(EMwType_Natural, ClassId + 0x01A, "ConfigDefaultServerPort",
                      MW_FIELD(C, m_ConfigDefaultServerPort), "ConfigDefaultServerPort", Rw);
    static inline CMwMemberInfo ConfigForceUseLocalAddress =
        MwMemberValue(EMwType_Bool, ClassId + 0x01B, "ConfigForceUseLocalAddress",
                      MW_FIELD(C, m_ConfigForceUseLocalAddress), "ConfigForceUseLocalAddress", Rw);
    static inline CMwMemberInfo ConfigForceServerAddress =
        MwMemberValue(EMwType_String, ClassId + 0x01C, "ConfigForceServerAddress",
                      MW_FIELD(C, m_ConfigForceServerAddress), "ConfigForceServerAddress", Rw);
    // Read-only bucket buffer of class elements, each exposed as a COrqPlayerInfo node, over
    // m_CurrentPlayerInfos.
    static inline CMwMemberInfoContainer PlayerInfos =
        MwMemberContainer(MwContainerCode(EMwType_Class, EMwForm_BucketBuffer), ClassId + 0x01D,
                          "PlayerInfos", MW_FIELD(C, m_CurrentPlayerInfos), "PlayerInfos", R,
                          MwToolFlags_Default, R, "PlayerInfo", &COrqPlayerInfo::s_MwClassInfo);
    static inline CMwMemberInfo CurrentMenuPlayerIndex =
        MwMemberValue(EMwType_Natural, ClassId + 0x01E, "CurrentMenuPlayerIndex",
                      MW_FIELD(C, m_CurrentMenuPlayerIndex), "CurrentMenuPlayerIndex", Rw);
    static inline CMwMemberInfoClass CurrentISAFRuleEngine =
        MwMemberClass(ClassId + 0x01F, "CurrentISAFRuleEngine", MW_FIELD(C, m_RuleEngine), "RuleEngine", R,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    // Reads return the held node. A write either continues into that node, when the path goes
    // further, or replaces it through SetCurrentRegatta.
    static inline CMwMemberInfoClass CurrentRegatta =
        MwMemberClass(ClassId + 0x020, "CurrentRegatta", MW_FIELD(C, m_CurrentRegatta), "Regatta", RwSet,
                      MwToolFlags_Default, &CMwNod::s_MwClassInfo);
    // Read from the race description's m_Site. A write goes through ChooseMenuSite and then
    // SetSiteIndex rather than into the field directly, and the value indexes s_SiteTexts.
    static inline CMwMemberInfoEnum MenuPlanDeau =
        EnumMember(ClassId + 0x021, "MenuPlanDeau", MW_NO_FIELD, "Menu Plan d'eau", GetSet, s_SiteTexts);
    // Reads the field directly. SetWordMember stores 0 unless a race description with m_FleetRace
    // 1 exists, then rebuilds the participants.
    static inline CMwMemberInfoEnum MenuConcurrents =
        EnumMember(ClassId + 0x022, "MenuConcurrents", MW_FIELD(C, m_MenuConcurrents), "Menu Concurrents",
                   RwSet, s_ConcurrentTexts);
    // Backed by the race description's m_FleetRace. Switching it saves or restores the concurrent
    // count in SetWordMember.
    static inline CMwMemberInfoEnum MenuParcours =
        EnumMember(ClassId + 0x023, "MenuParcours", MW_NO_FIELD, "Menu Parcours", GetSet, s_CourseTexts);
    static inline CMwMemberInfoEnum MenuLongueur =
        EnumMember(ClassId + 0x024, "MenuLongueur", MW_NO_FIELD, "Menu Longueur", GetSet, s_LengthTexts);
    // Value 0 shows "1": the stored value is the lap count minus one.
    static inline CMwMemberInfoEnum MenuTours =
        EnumMember(ClassId + 0x025, "MenuTours", MW_NO_FIELD, "Menu Tours", GetSet, s_LapTexts);
    static inline CMwMemberInfoEnum MenuDepart =
        EnumMember(ClassId + 0x026, "MenuDepart", MW_NO_FIELD, "Menu Depart", GetSet, s_StartTexts);
    static inline CMwMemberInfoEnum MenuLevel =
        EnumMember(ClassId + 0x027, "MenuLevel", MW_NO_FIELD, "Menu Level", GetSet, s_LevelTexts);
    static inline CMwMemberInfoEnum MenuWeather =
        EnumMember(ClassId + 0x028, "MenuWeather", MW_NO_FIELD, "Menu Weather", GetSet, s_WeatherTexts);
    // Values index s_WindTexts; 5 is WindForceSeven, which SetWordMember steps past while it is
    // locked.
    static inline CMwMemberInfoEnum MenuWindForce =
        EnumMember(ClassId + 0x029, "MenuWindForce", MW_NO_FIELD, "Menu Wind Force", GetSet, s_WindTexts);
    // Range -1 to 1, written through VirtualSet, which stores the value and redraws the test
    // indicators when there are players.
    static inline CMwMemberInfoRealRange TestGite =
        MwMemberRealRange(ClassId + 0x02A, "TestGite", MW_FIELD(C, m_TestGite), "Test Gite", RwSet,
                          MwToolFlags_Default, -1.0f, 1.0f);
    // This range and the two Voile ranges are 0 to 1, while the Barre pair is -1 to 1 like
    // TestGite.
    static inline CMwMemberInfoRealRange TestEfficacite =
        MwMemberRealRange(ClassId + 0x02B, "TestEfficacite", MW_FIELD(C, m_TestEfficacite), "Test Efficacite",
                          RwSet, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange TestBarreIndicatorCurrent = MwMemberRealRange(
        ClassId + 0x02C, "TestBarreIndicatorCurrent", MW_FIELD(C, m_TestBarreIndicatorCurrent),
        "TestBarreIndicatorCurrent", RwSet, MwToolFlags_Default, -1.0f, 1.0f);
    static inline CMwMemberInfoRealRange TestBarreIndicatorGoal =
        MwMemberRealRange(ClassId + 0x02D, "TestBarreIndicatorGoal", MW_FIELD(C, m_TestBarreIndicatorGoal),
                          "TestBarreIndicatorGoal", RwSet, MwToolFlags_Default, -1.0f, 1.0f);
    static inline CMwMemberInfoRealRange TestVoileIndicatorCurrent = MwMemberRealRange(
        ClassId + 0x02E, "TestVoileIndicatorCurrent", MW_FIELD(C, m_TestVoileIndicatorCurrent),
        "TestVoileIndicatorCurrent", RwSet, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange TestVoileIndicatorGoal =
        MwMemberRealRange(ClassId + 0x02F, "TestVoileIndicatorGoal", MW_FIELD(C, m_TestVoileIndicatorGoal),
                          "TestVoileIndicatorGoal", RwSet, MwToolFlags_Default, 0.0f, 1.0f);
    // Two choices, so only values 0 and 1 have a text.
    static inline CMwMemberInfoEnum UIIsafBehavior =
        EnumMember(ClassId + 0x030, "UIIsafBehavior", MW_FIELD(C, m_UIIsafBehavior), "UI Isaf Behavior", Rw,
                   s_IsafTexts);
    static inline CMwMemberInfoEnum UIChatAutoHide =
        EnumMember(ClassId + 0x031, "UIChatAutoHide", MW_FIELD(C, m_UIChatAutoHide), "UI Chat Auto Hide", Rw,
                   s_ChatTexts);
    static inline CMwMemberInfoEnum MenuOptionsResolution =
        EnumMember(ClassId + 0x032, "MenuOptionsResolution", MW_FIELD(C, m_MenuOptionsResolution),
                   "Resolution", Rw, s_ResolutionTexts);
    static inline CMwMemberInfoEnum MenuOptionsColorDepth =
        EnumMember(ClassId + 0x033, "MenuOptionsColorDepth", MW_FIELD(C, m_MenuOptionsColorDepth),
                   "Color Depth", Rw, s_ColorDepthTexts);
    // Textures, shaders and boat quality all share s_QualityTexts, so a language change updates
    // all three.
    static inline CMwMemberInfoEnum MenuOptionsTexturesQuality =
        EnumMember(ClassId + 0x034, "MenuOptionsTexturesQuality", MW_FIELD(C, m_MenuOptionsTexturesQuality),
                   "Textures Quality", Rw, s_QualityTexts);
    static inline CMwMemberInfoEnum MenuOptionsShaderQuality =
        EnumMember(ClassId + 0x035, "MenuOptionsShaderQuality", MW_FIELD(C, m_MenuOptionsShaderQuality),
                   "Shaders Quality", Rw, s_QualityTexts);
    static inline CMwMemberInfoEnum MenuOptionsAntialiasing =
        EnumMember(ClassId + 0x036, "MenuOptionsAntialiasing", MW_FIELD(C, m_MenuOptionsAntialiasing),
                   "Antialiasing", Rw, s_NoYesTexts);
    static inline CMwMemberInfoEnum MenuOptionsSeaQuality =
        EnumMember(ClassId + 0x037, "MenuOptionsSeaQuality", MW_FIELD(C, m_MenuOptionsSeaQuality),
                   "Sea Quality", Rw, s_SeaQualityTexts);
    static inline CMwMemberInfoEnum MenuOptionsShowCharacters =
        EnumMember(ClassId + 0x038, "MenuOptionsShowCharacters", MW_FIELD(C, m_MenuOptionsShowCharacters),
                   "Show Characters", Rw, s_CharacterTexts);
    static inline CMwMemberInfoEnum MenuOptionsBoatQuality =
        EnumMember(ClassId + 0x039, "MenuOptionsBoatQuality", MW_FIELD(C, m_MenuOptionsBoatQuality),
                   "Boat Quality", Rw, s_QualityTexts);
    static inline CMwMemberInfoAction ApplyDisplaySettings =
        MwMemberAction(ClassId + 0x03A, "ApplyDisplaySettings", MW_ACTION(C, ApplyDisplaySettings),
                       "ApplyDisplaySettings", Call);
    static inline CMwMemberInfoAction SaveConfig =
        MwMemberAction(ClassId + 0x03B, "SaveConfig", MW_ACTION(C, SaveConfig), "Save Config", Call);
    static inline CMwMemberInfo MenuVariant = MwMemberValue(EMwType_Natural, ClassId + 0x03C, "MenuVariant",
                                                            MW_FIELD(C, m_MenuVariant), "MenuVariant", Rw);
    static inline CMwMemberInfo MenuDisplayIntro =
        MwMemberValue(EMwType_Bool, ClassId + 0x03D, "MenuDisplayIntro", MW_FIELD(C, m_MenuDisplayIntro),
                      "MenuDisplayIntro", Rw);
    // Read-only; VirtualGet answers with the current language's name.
    static inline CMwMemberInfo MenuLanguage = MwMemberValue(EMwType_String, ClassId + 0x03E, "MenuLanguage",
                                                             MW_NO_FIELD, "MenuLanguage", ReadByNod);
    // The member is named NotAvailable but calls ShowNotAvailable, the same notice that the
    // wind-force step shows.
    static inline CMwMemberInfoAction NotAvailable = MwMemberAction(
        ClassId + 0x03F, "NotAvailable", MW_ACTION(C, ShowNotAvailable), "Not Available", Call);
    static inline CMwMemberInfoAction SwapBoatInfo =
        MwMemberAction(ClassId + 0x040, "SwapBoatInfo", MW_ACTION(C, SwapBoatInfo), "SwapBoatInfo", Call);
    static inline CMwMemberInfoRealRange MouseSensitivity =
        MwMemberRealRange(ClassId + 0x041, "MouseSensitivity", MW_FIELD(C, m_MouseSensitivity),
                          "Mouse Sensitivity", Rw, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfoRealRange MouseLookAtSensitivity =
        MwMemberRealRange(ClassId + 0x042, "MouseLookAtSensitivity", MW_FIELD(C, m_MouseLookAtSensitivity),
                          "Mouse LookAtSensitivity", Rw, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo MouseFilterPow = MwMemberValue(
        EMwType_Real, ClassId + 0x043, "MouseFilterPow", MW_FIELD(C, m_MouseFilterPow), "MouseFilterPow", Rw);
    static inline CMwMemberInfo MouseFilterDiv = MwMemberValue(
        EMwType_Real, ClassId + 0x044, "MouseFilterDiv", MW_FIELD(C, m_MouseFilterDiv), "MouseFilterDiv", Rw);
    // A read reports the first mouse filter's length; a write sets the same length on every
    // filter.
    static inline CMwMemberInfo MouseMoveHistory = MwMemberValue(
        EMwType_Natural, ClassId + 0x045, "MouseMoveHistory", MW_NO_FIELD, "Mouse Move History", GetSet);
    // Reads the field directly; a write calls StartConfigureAction with the index.
    static inline CMwMemberInfo ConfigureActionIndex =
        MwMemberValue(EMwType_Natural, ClassId + 0x046, "ConfigureActionIndex",
                      MW_FIELD(C, m_ConfiguringActionIndex), "Configure Action", RwSet);
    // Write-only: SetWordMember passes the word to ConfigurePlayerAction for player 0. The Player2
    // member below passes player 1.
    static inline CMwMemberInfo ConfigurePlayer1ActionIndex =
        MwMemberValue(EMwType_Natural, ClassId + 0x047, "ConfigurePlayer1ActionIndex", MW_NO_FIELD,
                      "ConfigurePlayer1Action", CallSet);
    static inline CMwMemberInfo ConfigurePlayer2ActionIndex =
        MwMemberValue(EMwType_Natural, ClassId + 0x048, "ConfigurePlayer2ActionIndex", MW_NO_FIELD,
                      "ConfigurePlayer2Action", CallSet);
    // The binding-text members, from the race action table.
#define SALVORIN_BINDING_MEMBER(player, action)                                                  \
    static inline CMwMemberInfo player##_##action = MwMemberValue(                               \
        EMwType_String, Member_##player##Bindings + static_cast<u32>(RaceActionMember_##action), \
        #player "_" #action, MW_NO_FIELD, #player "_" #action, ReadByNod);
// Fixes the player argument so that each list expansion below yields one player's block.
#define SALVORIN_P1_MEMBER(action) SALVORIN_BINDING_MEMBER(P1, action)
#define SALVORIN_P2_MEMBER(action) SALVORIN_BINDING_MEMBER(P2, action)
    // Each expansion declares 31 members: P1_BoolTrillerLeft at Member_P1Bindings + 0 up to
    // P1_BoolBoussolePanel at + 30, then the same for P2.
    SALVORIN_RACE_ACTIONS(SALVORIN_P1_MEMBER)
    SALVORIN_RACE_ACTIONS(SALVORIN_P2_MEMBER)
#undef SALVORIN_P2_MEMBER
#undef SALVORIN_P1_MEMBER
#undef SALVORIN_BINDING_MEMBER
    static inline CMwMemberInfoEnum MenuSelectedBoatType =
        EnumMember(ClassId + 0x087, "MenuSelectedBoatType", MW_NO_FIELD, "Menu Selected Boat Type", GetSet,
                   s_BoatTypeTexts);
    // Read-only node that VirtualGet answers from GetViewport().
    static inline CMwMemberInfoClass Viewport =
        MwMemberClass(ClassId + 0x088, "Viewport", MW_NO_FIELD, "Viewport", ReadByNod, MwToolFlags_Default,
                      &CHmsViewport::s_MwClassInfo);
    // Volume from 0 to 1, read with GetSoundVolume and written with SetSoundVolume as an f32
    // rather than a word.
    static inline CMwMemberInfoRealRange SoundVolume = MwMemberRealRange(
        ClassId + 0x089, "SoundVolume", MW_NO_FIELD, "SoundVolume", GetSet, MwToolFlags_Default, 0.0f, 1.0f);
    static inline CMwMemberInfo SoundToggle =
        MwMemberValue(EMwType_Bool, ClassId + 0x08A, "SoundToggle", MW_NO_FIELD, "Toggle Sound", GetSet);
    // The five site flags map to the configuration's m_SiteUnlocked[0..4] through UnlockField;
    // with no configuration, reads give 0 and writes are dropped.
    static inline CMwMemberInfo SiteUnlocked0 =
        MwMemberValue(EMwType_Bool, ClassId + 0x08B, "SiteUnlocked0", MW_NO_FIELD, "SiteUnlocked0", GetSet);
    static inline CMwMemberInfo SiteUnlocked1 =
        MwMemberValue(EMwType_Bool, ClassId + 0x08C, "SiteUnlocked1", MW_NO_FIELD, "SiteUnlocked1", GetSet);
    static inline CMwMemberInfo SiteUnlocked2 =
        MwMemberValue(EMwType_Bool, ClassId + 0x08D, "SiteUnlocked2", MW_NO_FIELD, "SiteUnlocked2", GetSet);
    static inline CMwMemberInfo SiteUnlocked3 =
        MwMemberValue(EMwType_Bool, ClassId + 0x08E, "SiteUnlocked3", MW_NO_FIELD, "SiteUnlocked3", GetSet);
    static inline CMwMemberInfo SiteUnlocked4 =
        MwMemberValue(EMwType_Bool, ClassId + 0x08F, "SiteUnlocked4", MW_NO_FIELD, "SiteUnlocked4", GetSet);
    // While this reads 0, SetWordMember refuses wind force seven.
    static inline CMwMemberInfo Force7Unlocked =
        MwMemberValue(EMwType_Bool, ClassId + 0x090, "Force7Unlocked", MW_NO_FIELD, "Force7Unlocked", GetSet);
    // The four counts map to m_NbBoatsLocked[0..3]. They are read and written as words, like the
    // flags around them.
    static inline CMwMemberInfo NbBoatsLocked0 = MwMemberValue(
        EMwType_Natural, ClassId + 0x091, "NbBoatsLocked0", MW_NO_FIELD, "NbBoatsLocked0", GetSet);
    static inline CMwMemberInfo NbBoatsLocked1 = MwMemberValue(
        EMwType_Natural, ClassId + 0x092, "NbBoatsLocked1", MW_NO_FIELD, "NbBoatsLocked1", GetSet);
    static inline CMwMemberInfo NbBoatsLocked2 = MwMemberValue(
        EMwType_Natural, ClassId + 0x093, "NbBoatsLocked2", MW_NO_FIELD, "NbBoatsLocked2", GetSet);
    static inline CMwMemberInfo NbBoatsLocked3 = MwMemberValue(
        EMwType_Natural, ClassId + 0x094, "NbBoatsLocked3", MW_NO_FIELD, "NbBoatsLocked3", GetSet);
    // The four championship flags map to m_ChampionshipUnlocked[0..3], from Iacc to Corel in id
    // order.
    static inline CMwMemberInfo ChampionshipUnlockedIacc =
        MwMemberValue(EMwType_Bool, ClassId + 0x095, "ChampionshipUnlockedIacc", MW_NO_FIELD,
                      "ChampionshipUnlockedIacc", GetSet);
    static inline CMwMemberInfo ChampionshipUnlockedMulti =
        MwMemberValue(EMwType_Bool, ClassId + 0x096, "ChampionshipUnlockedMulti", MW_NO_FIELD,
                      "ChampionshipUnlockedMulti", GetSet);
    static inline CMwMemberInfo ChampionshipUnlockedMelge =
        MwMemberValue(EMwType_Bool, ClassId + 0x097, "ChampionshipUnlockedMelge", MW_NO_FIELD,
                      "ChampionshipUnlockedMelge", GetSet);
    static inline CMwMemberInfo ChampionshipUnlockedCorel =
        MwMemberValue(EMwType_Bool, ClassId + 0x098, "ChampionshipUnlockedCorel", MW_NO_FIELD,
                      "ChampionshipUnlockedCorel", GetSet);
    // Reads the field directly; a write goes through SetCurrentChampionship.
    static inline CMwMemberInfo CurrentChampionship =
        MwMemberValue(EMwType_Natural, ClassId + 0x099, "CurrentChampionship",
                      MW_FIELD(C, m_CurrentChampionship), "CurrentChampionship", RwSet);
    // Read-only: the progress of the current championship, counted from 1, or 0 when none is
    // selected.
    static inline CMwMemberInfo ChampNextRace = MwMemberValue(
        EMwType_Natural, ClassId + 0x09A, "ChampNextRace", MW_NO_FIELD, "ChampNextRace", ReadByNod);
    static inline CMwMemberInfo ChampRaceCount =
        MwMemberValue(EMwType_Natural, ClassId + 0x09B, "ChampRaceCount", MW_FIELD(C, m_ChampRaceCount),
                      "ChampRaceCount", Rw);
    static inline CMwMemberInfoAction PrepareChampionshipRace =
        MwMemberAction(ClassId + 0x09C, "PrepareChampionshipRace", MW_ACTION(C, PrepareChampionshipRace),
                       "PrepareChampionshipRace", Call);
    static inline CMwMemberInfoAction ResetCurrentChampionship =
        MwMemberAction(ClassId + 0x09D, "ResetCurrentChampionship", MW_ACTION(C, ResetCurrentChampionship),
                       "ResetCurrentChampionship", Call);
    static inline CMwMemberInfo ConfigNoBackgroundMenuScene =
        MwMemberValue(EMwType_Bool, ClassId + 0x09E, "ConfigNoBackgroundMenuScene",
                      MW_FIELD(C, m_ConfigNoBackgroundMenuScene), "ConfigNoBackgroundMenuScene", Rw);
    // The two Config flags here are plain fields with no setter logic.
    static inline CMwMemberInfo ConfigLogScoresToFile =
        MwMemberValue(EMwType_Bool, ClassId + 0x09F, "ConfigLogScoresToFile",
                      MW_FIELD(C, m_ConfigLogScoresToFile), "ConfigLogScoresToFile", Rw);
    // The menus' own actions beyond the table above: watching the race's
    // recording again, and the default keys back.
    static inline CMwMemberInfoAction PlayReplay =
        MwMemberAction(ClassId + 0x0A0, "PlayReplay", MW_ACTION(C, PlayReplay), "PlayReplay", Call);
    // Last id, 0x0A1; a member added after it must also be counted in OwnMemberCount.
    static inline CMwMemberInfoAction ResetKeyBindings = MwMemberAction(
        ClassId + 0x0A1, "ResetKeyBindings", MW_ACTION(C, ResetKeyBindings), "ResetKeyBindings", Call);
    // clang-format off
    static inline CMwMemberInfo* Table[] = {
        &TextDisplay,
        &StartReplayRecord,
        &StopReplayRecord,
        &Replay,
        &StartChallenge,
        &ChallengeRoom,
        &StartSinglePlayer,
        &StartSplitScreen,
        &OnEndRace,
        &HideInGameMenu,
        &IsInternet,
        &IsNetworkEnabled,
        &IsServer,
        &IsSplitScreen,
        &IsLastServerAvailable,
        &Disconnect,
        &NetServerListRoom,
        &NetRoom,
        &NetDesc,
        &RegattaName,
        &MasterServer,
        &Server,
        &Client,
        &StartNetGame,
        &Unused,
        &ConfigDefaultClientPort,
        &ConfigDefaultServerPort,
        &ConfigForceUseLocalAddress,
        &ConfigForceServerAddress,
        &PlayerInfos,
        &CurrentMenuPlayerIndex,
        &CurrentISAFRuleEngine,
        &CurrentRegatta,
        &MenuPlanDeau,
        &MenuConcurrents,
        &MenuParcours,
        &MenuLongueur,
        &MenuTours,
        &MenuDepart,
        &MenuLevel,
        &MenuWeather,
        &MenuWindForce,
        &TestGite,
        &TestEfficacite,
        &TestBarreIndicatorCurrent,
        &TestBarreIndicatorGoal,
        &TestVoileIndicatorCurrent,
        &TestVoileIndicatorGoal,
        &UIIsafBehavior,
        &UIChatAutoHide,
        &MenuOptionsResolution,
        &MenuOptionsColorDepth,
        &MenuOptionsTexturesQuality,
        &MenuOptionsShaderQuality,
        &MenuOptionsAntialiasing,
        &MenuOptionsSeaQuality,
        &MenuOptionsShowCharacters,
        &MenuOptionsBoatQuality,
        &ApplyDisplaySettings,
        &SaveConfig,
        &MenuVariant,
        &MenuDisplayIntro,
        &MenuLanguage,
        &NotAvailable,
        &SwapBoatInfo,
        &MouseSensitivity,
        &MouseLookAtSensitivity,
        &MouseFilterPow,
        &MouseFilterDiv,
        &MouseMoveHistory,
        &ConfigureActionIndex,
        &ConfigurePlayer1ActionIndex,
        &ConfigurePlayer2ActionIndex,
#define SALVORIN_P1_ENTRY(action) &P1_##action,
#define SALVORIN_P2_ENTRY(action) &P2_##action,
        SALVORIN_RACE_ACTIONS(SALVORIN_P1_ENTRY)
        SALVORIN_RACE_ACTIONS(SALVORIN_P2_ENTRY)
#undef SALVORIN_P2_ENTRY
#undef SALVORIN_P1_ENTRY
        &MenuSelectedBoatType,
        &Viewport,
        &SoundVolume,
        &SoundToggle,
        &SiteUnlocked0,
        &SiteUnlocked1,
        &SiteUnlocked2,
        &SiteUnlocked3,
        &SiteUnlocked4,
        &Force7Unlocked,
        &NbBoatsLocked0,
        &NbBoatsLocked1,
        &NbBoatsLocked2,
        &NbBoatsLocked3,
        &ChampionshipUnlockedIacc,
        &ChampionshipUnlockedMulti,
        &ChampionshipUnlockedMelge,
        &ChampionshipUnlockedCorel,
        &CurrentChampionship,
        &ChampNextRace,
        &ChampRaceCount,
        &PrepareChampionshipRace,
        &ResetCurrentChampionship,
        &ConfigNoBackgroundMenuScene,
        &ConfigLogScoresToFile,
        &PlayReplay,
        &ResetKeyBindings
    };
    // clang-format on
};
// Registers the table under CSalvorin. The race action list is no longer needed after the table,
// so it is undefined right after.
MW_REGISTER_MEMBERS(CSalvorin, CSalvorin::SMwMembers::Table)
#undef SALVORIN_RACE_ACTIONS
static_assert(std::size(CSalvorin::SMwMembers::Table) == CSalvorin::OwnMemberCount);

// Maps a site index to its fixed name: 2 gives the third text, and 5 or more gives an empty text.
const char* CSalvorin::GetSiteTitle(u32 site)
{
    return site < std::size(s_SiteTexts) ? s_SiteTexts[site] : "";
}

// Must run again after each language change, since the enum members point into arrays that only
// this method fills.
void CSalvorin::SetEnumTexts()
{
    // Example: the s_LevelTexts row writes slots 93 to 96 into entries 0 to 3.
    for (const SLanguageTexts& entry : s_LanguageTexts)
        for (u32 i = 0; i < entry.m_Count; ++i)
            entry.m_Texts[i] = COrqLanguage::GetString(entry.m_FirstSlot + i);
    // The wind forces: "Random" first, then forces 3 to 7.
    s_WindTexts[0] = COrqLanguage::GetString(97);
    // For i = 1 to 5 this reads slots 102 to 106.
    for (u32 i = 1; i < 6; ++i)
        s_WindTexts[i] = COrqLanguage::GetString(101 + i);
}

// ---------------------------------------------------------------------------
namespace
{
// The configuration's field behind an unlock member; null for other members.
u32* UnlockField(COrqConfig& config, u32 memberId)
{
    // Site ids run up to, but not including, Force7Unlocked, so SiteUnlocked2 maps to
    // m_SiteUnlocked[2]. This relies on the ids being consecutive in table order.
    if (memberId >= CSalvorin::Member_SiteUnlocked0 && memberId < CSalvorin::Member_Force7Unlocked)
        return &config.m_SiteUnlocked[memberId - CSalvorin::Member_SiteUnlocked0];
    if (memberId == CSalvorin::Member_Force7Unlocked)
        return &config.m_Force7Unlocked;
    // Boat ids run from 0x091 to 0x094 and stop before the first championship id, giving indices 0
    // to 3.
    if (memberId >= CSalvorin::Member_NbBoatsLocked0 && memberId < CSalvorin::Member_ChampionshipUnlockedIacc)
        return &config.m_NbBoatsLocked[memberId - CSalvorin::Member_NbBoatsLocked0];
    // The upper bound is inclusive, because Corel is the last unlock id.
    if (memberId >= CSalvorin::Member_ChampionshipUnlockedIacc &&
        memberId <= CSalvorin::Member_ChampionshipUnlockedCorel)
        return &config.m_ChampionshipUnlocked[memberId - CSalvorin::Member_ChampionshipUnlockedIacc];
    // Reached only for ids outside 0x08B to 0x098, because the ranges above cover that span
    // without a gap.
    return nullptr;
}

bool IsUnlockMember(u32 memberId)
{
    // Covers the fourteen ids from SiteUnlocked0 (0x08B) to ChampionshipUnlockedCorel (0x098).
    // Each of them has a field in UnlockField.
    return memberId >= CSalvorin::Member_SiteUnlocked0 &&
           memberId <= CSalvorin::Member_ChampionshipUnlockedCorel;
}

// The race description's field behind a race setting member; null for others.
u32* RaceSettingField(COrqNetServerDesc& desc, u32 memberId)
{
    // Nine menu members map to description fields. MenuConcurrents and RegattaName are handled
    // elsewhere and give null here.
    switch (memberId)
    {
    case CSalvorin::Member_MenuPlanDeau:
        return &desc.m_Site;
    case CSalvorin::Member_MenuParcours:
        return &desc.m_FleetRace;
    case CSalvorin::Member_MenuLongueur:
        return &desc.m_Length;
    case CSalvorin::Member_MenuTours:
        return &desc.m_Laps;
    case CSalvorin::Member_MenuDepart:
        return &desc.m_StartDelay;
    case CSalvorin::Member_MenuLevel:
        return &desc.m_Level;
    case CSalvorin::Member_MenuWeather:
        return &desc.m_Weather;
    case CSalvorin::Member_MenuWindForce:
        return &desc.m_WindForce;
    case CSalvorin::Member_MenuSelectedBoatType:
        return &desc.m_BoatType;
    default:
        return nullptr;
    }
}

// Indices into s_WindTexts: 0 is random and 1 to 5 are forces 3 to 7, so force seven is 5 and
// force six is 4.
constexpr u32 WindForceSeven = 5;
constexpr u32 WindForceSix = 4;

// Every text member shares this one buffer, so a caller must use or copy a text before the next
// text read replaces it.
u32 AnswerText(CMwMemberPath* path, CMwValueHolder* out, const CFastString& text)
{
    // The text stays valid until the next such read.
    static CFastString s_Text;
    s_Text = text;
    // The member is consumed from the path before the answer is set, even when the caller passes
    // no holder.
    path->Pop(nullptr);
    if (out != nullptr)
        out->m_Value = &s_Text;
    return MwParam_Ok;
}
} // namespace

// Checks run in a fixed order: unlock members, binding texts, race fields when a description
// exists, the switch, and finally the base class.
u32 CSalvorin::VirtualGet(CMwMemberPath* path, CMwValueHolder* out)
{
    const u32 id = MwCurrentMemberId(path);
    // With no configuration, every unlock member reads 0.
    if (IsUnlockMember(id))
    {
        const u32* field = GetConfig() != nullptr ? UnlockField(*GetConfig(), id) : nullptr;
        return MwAnswerValue<u32>(path, out, field != nullptr ? *field : 0);
    }
    // Covers ids 0x049 to 0x086. Example: Member_P1Bindings + 33 gives player 1 (33 / 31) and
    // action 2 (33 % 31), which is P2_BoolTrillerCenter.
    if (id >= Member_P1Bindings && id < Member_MenuSelectedBoatType)
    {
        const u32 action = id - Member_P1Bindings;
        CFastString text;
        FormatBindingText(text, action / RaceActionCount, action % RaceActionCount);
        return AnswerText(path, out, text);
    }
    // With a description, the nine race settings read their field here, so the switch cases below
    // for those ids run only when there is no description.
    if (COrqNetServerDesc* desc = m_RaceDesc; desc != nullptr && RaceSettingField(*desc, id) != nullptr)
        return MwAnswerValue<u32>(path, out, *RaceSettingField(*desc, id));
    switch (id)
    {
    case Member_IsInternet:
        return MwAnswerValue<u32>(path, out, IsInternet() ? 1 : 0);
    case Member_IsNetworkEnabled:
        return MwAnswerValue<u32>(path, out, m_Client ? 1 : 0);
    case Member_IsServer:
        // Being a host means holding a net description that is not a guest one; with no
        // description, this reads 0.
        return MwAnswerValue<u32>(path, out, GetNetDesc() != nullptr && GetNetDesc()->m_IsGuest == 0 ? 1 : 0);
    case Member_IsSplitScreen:
        return MwAnswerValue<u32>(path, out, m_IsSplitScreen ? 1 : 0);
    case Member_RegattaName:
        return AnswerText(path, out, m_RaceDesc != nullptr ? m_RaceDesc->m_RegattaName : CFastString());
    // Reached only when m_RaceDesc is null, because the check above returns first when a
    // description exists.
    case Member_MenuPlanDeau:
    case Member_MenuParcours:
    case Member_MenuLongueur:
    case Member_MenuTours:
    case Member_MenuDepart:
    case Member_MenuLevel:
    case Member_MenuWeather:
    case Member_MenuWindForce:
    case Member_MenuSelectedBoatType:
        // No race description yet.
        return MwAnswerValue<u32>(path, out, 0);
    case Member_MenuLanguage:
    {
        const COrqLanguage* language = COrqLanguages::Get().GetCurrent();
        // When no current language exists, a fixed name is returned rather than an empty text.
        return AnswerText(path, out, CFastString(language != nullptr ? language->GetName() : "Polski"));
    }
    case Member_MouseMoveHistory:
        // Only the first filter is read; SetWordMember sets every filter to the same length, so
        // they agree.
        return MwAnswerValue<u32>(path, out, m_MouseFilters[0].GetLength());
    case Member_Viewport:
        return MwAnswerNod(path, out, GetViewport());
    case Member_SoundVolume:
        return MwAnswerValue<f32>(path, out, GetSoundVolume());
    case Member_SoundToggle:
        return MwAnswerValue<u32>(path, out, IsSoundOn() ? 1 : 0);
    // Championships are numbered from 1: a current championship of 2 reads
    // m_ChampionshipProgress[1], while 0 or anything above BoatClassCount reads 0.
    case Member_ChampNextRace:
    {
        const u32 championship = m_CurrentChampionship;
        return MwAnswerValue<u32>(path, out,
                                  championship >= 1 && championship <= BoatClassCount
                                      ? m_ChampionshipProgress[championship - 1]
                                      : 0);
    }
    default:
        // Any other id, including the plain field members, goes to the base class.
        return CGameApp::VirtualGet(path, out);
    }
}

// Ids outside this class's range go to the base class. Node members are handled first, then the
// real and string members, and last the word members.
u32 CSalvorin::VirtualSet(CMwMemberPath* path, const void* value)
{
    const u32 id = MwCurrentMemberId(path);
    if (id < ClassId || id >= Member_End)
        return CGameApp::VirtualSet(path, value);
    u32 result = MwParam_Ok;
    switch (id)
    {
    case Member_TextDisplay:
        // When MwForwardPastNod takes the call, passing the set on to the held node's ParamSet,
        // its result is returned; otherwise the value itself becomes the new display.
        if (MwForwardPastNod(path, m_DefaultTextDisplay.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        {
            // Only a text display is held there.
            auto* display = static_cast<CMwNod*>(const_cast<void*>(value));
            // Null is accepted and clears the member; a node of any other class is refused and the
            // field is left unchanged.
            if (display && !display->IsKindOf(COrqUITextDisplay::ClassId))
                return MwParam_NullOrRange;
            m_DefaultTextDisplay = static_cast<COrqUITextDisplay*>(display);
            return MwParam_Ok;
        }
    case Member_CurrentRegatta:
        if (MwForwardPastNod(path, m_CurrentRegatta.Get(), result,
                             [&](CMwNod& nod) { return nod.ParamSet(path, value); }))
            return result;
        // Unlike TextDisplay, no class check is made here, and null is passed through to
        // SetCurrentRegatta.
        SetCurrentRegatta(static_cast<CMwNod*>(const_cast<void*>(value)));
        return MwParam_Ok;
    case Member_StartNetGame:
        // The value is ignored; the write only triggers the action.
        path->Pop(nullptr);
        StartNetGame();
        return MwParam_Ok;
    default:
        break;
    }

    // Sound volume takes an f32, so it must be handled before the word path below would read it as
    // a u32.
    if (id == Member_SoundVolume)
    {
        f32 level = 0.0f;
        if (!MwTakeValue(path, value, level))
            return MwParam_NullOrRange;
        SetSoundVolume(level);
        return MwParam_Ok;
    }
    // Without a description the name is taken from the path and dropped, yet success is reported.
    if (id == Member_RegattaName)
    {
        CFastString name;
        if (!MwTakeValue(path, value, name))
            return MwParam_NullOrRange;
        if (m_RaceDesc != nullptr)
        {
            m_RaceDesc->m_RegattaName = name;
            // Hosts republish their description after each name change.
            UpdateHostDesc();
        }
        return MwParam_Ok;
    }
    // The fields array follows the id order from 0x02A to 0x02F: TestBarreIndicatorGoal (0x02D)
    // writes fields[3].
    if (id >= Member_TestGite && id <= Member_TestVoileIndicatorGoal)
    {
        f32* const fields[] = {&m_TestGite,
                               &m_TestEfficacite,
                               &m_TestBarreIndicatorCurrent,
                               &m_TestBarreIndicatorGoal,
                               &m_TestVoileIndicatorCurrent,
                               &m_TestVoileIndicatorGoal};
        if (!MwTakeValue(path, value, *fields[id - Member_TestGite]))
            return MwParam_NullOrRange;
        // The indicators are shown only when at least one player exists; the value is stored
        // either way.
        if (GetPlayerCount() > 0)
            ShowTestIndicators();
        return MwParam_Ok;
    }

    // The others take a word.
    u32 word = 0;
    // A value that cannot be read as a word fails here before any state changes.
    if (!MwTakeValue(path, value, word))
        return MwParam_NullOrRange;
    // Without a configuration the word is dropped, but the write still reports success.
    if (IsUnlockMember(id))
    {
        if (u32* field = GetConfig() != nullptr ? UnlockField(*GetConfig(), id) : nullptr)
            *field = word;
        return MwParam_Ok;
    }
    // Ids that reach this point and match no case in SetWordMember answer NotFound.
    return SetWordMember(id, word);
}

// Only the addresses of the probe's fields are compared with null, so its contents never matter.
// RegattaName counts as a race setting even though RaceSettingField has no entry for it.
bool CSalvorin::IsRaceSettingMember(u32 memberId)
{
    // The race description's fields, and its name: only the addresses of
    // the probe are taken.
    static COrqNetServerDesc s_Probe;
    return memberId == Member_RegattaName || RaceSettingField(s_Probe, memberId) != nullptr;
}

// A guest is a networked game, meaning a client exists, that is not the server. With no client
// this is false.
bool CSalvorin::IsNetworkGuest() const
{
    return GetClient() != nullptr && !IsServer();
}

// The description may be null. Each case then skips its description write but still runs its
// rebuild or republish steps.
u32 CSalvorin::SetWordMember(u32 id, u32 word)
{
    COrqNetServerDesc* desc = m_RaceDesc;
    switch (id)
    {
    case Member_IsInternet:
        // Any nonzero word counts as true for the flag members here.
        SetInternet(word != 0);
        return MwParam_Ok;
    case Member_IsNetworkEnabled:
        SetNetworkEnabled(word != 0);
        return MwParam_Ok;
    case Member_IsServer:
        SetServer(word != 0);
        return MwParam_Ok;
    case Member_IsSplitScreen:
        m_IsSplitScreen = word != 0;
        return MwParam_Ok;
    case Member_MenuPlanDeau:
        // The requested index goes through ChooseMenuSite before it is stored, so the site that is
        // kept may differ from the word.
        SetSiteIndex(ChooseMenuSite(word));
        return MwParam_Ok;
    // Example: with no description, or with m_FleetRace 0, a word of 4 is stored as 0, which shows
    // "2".
    case Member_MenuConcurrents:
        // Only a fleet race has more than two boats.
        m_MenuConcurrents = desc != nullptr && desc->m_FleetRace == 1 ? word : 0;
        // The participant list depends on the concurrent count, so it is rebuilt after each
        // change.
        BuildRaceParticipants();
        return MwParam_Ok;
    case Member_MenuParcours:
    {
        // A missing description counts as a fleet race. Switching from 1 to 0 saves the count in
        // m_FleetConcurrents and zeroes it; switching back from 0 restores the saved count.
        const bool wasFleet = desc == nullptr || desc->m_FleetRace != 0;
        if (desc != nullptr)
            desc->m_FleetRace = word;
        // Any nonzero word counts as a fleet race for the restore, but the word itself is stored
        // unchanged in m_FleetRace.
        if (word == 0)
        {
            if (wasFleet)
                m_FleetConcurrents = m_MenuConcurrents;
            m_MenuConcurrents = 0;
        }
        else if (!wasFleet)
            m_MenuConcurrents = m_FleetConcurrents;
        // Both rebuilds are needed, because the course changes the concurrent count and also what
        // hosts publish.
        BuildRaceParticipants();
        UpdateHostDesc();
        return MwParam_Ok;
    }
    // These five map directly to a description field through RaceSettingField; without a
    // description, only UpdateHostDesc runs.
    case Member_MenuLongueur:
    case Member_MenuTours:
    case Member_MenuDepart:
    case Member_MenuLevel:
    case Member_MenuWeather:
        if (desc != nullptr)
            *RaceSettingField(*desc, id) = word;
        UpdateHostDesc();
        return MwParam_Ok;
    // Without a description the word is dropped, and only UpdateHostDesc runs.
    case Member_MenuWindForce:
        if (desc != nullptr)
        {
            const COrqConfig* config = GetConfig();
            // Force 7 is locked until unlocked: the step goes on past it,
            // with the notice that says so.
            if (word == WindForceSeven && (config == nullptr || config->m_Force7Unlocked == 0))
            {
                // Example: stepping up from force six (4) to 5 lands on 0, random; stepping back
                // from random (0) to 5 lands on 4. The step skips force seven in either direction.
                word = desc->m_WindForce == 0 ? WindForceSix : 0;
                // The notice is shown only when the request was turned away.
                ShowNotAvailable();
            }
            // All other words, and force seven once it is unlocked, are stored as given.
            desc->m_WindForce = word;
        }
        UpdateHostDesc();
        return MwParam_Ok;
    case Member_MenuSelectedBoatType:
        // SetBoatType is used rather than a plain field write, and both the participants and the
        // host description depend on the boat type.
        if (desc != nullptr)
            desc->SetBoatType(word);
        BuildRaceParticipants();
        UpdateHostDesc();
        return MwParam_Ok;
    case Member_MouseMoveHistory:
        // Every filter gets the same length, which keeps the single-filter read in VirtualGet
        // accurate.
        for (CMouseMoveFilter& filter : m_MouseFilters)
            filter.SetLength(word);
        return MwParam_Ok;
    case Member_ConfigureActionIndex:
        // Starts configuring the given action; the P1 and P2 members below choose the player
        // directly, as 0 or 1.
        StartConfigureAction(word);
        return MwParam_Ok;
    case Member_ConfigurePlayer1ActionIndex:
        ConfigurePlayerAction(0, word);
        return MwParam_Ok;
    case Member_ConfigurePlayer2ActionIndex:
        ConfigurePlayerAction(1, word);
        return MwParam_Ok;
    case Member_SoundToggle:
        SetSoundOn(word != 0);
        return MwParam_Ok;
    case Member_CurrentChampionship:
        // A write goes through SetCurrentChampionship, while a read comes straight from
        // m_CurrentChampionship.
        SetCurrentChampionship(word);
        return MwParam_Ok;
    default:
        // Ids in this class's range that no case handles, such as read-only members, answer
        // NotFound.
        return MwParam_NotFound;
    }
}
