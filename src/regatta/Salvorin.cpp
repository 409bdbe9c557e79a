// The game object's construction and destruction, its registry settings, its
// default settings, and the routes to operations whose files land later.
#include "regatta/Salvorin.h"

#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "hms/HmsViewport.h"
#include "platform/Registry.h"
#include "regatta/OrqChallengeRoom.h"
#include "regatta/OrqChatDock.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqRegatta.h"
#include "regatta/OrqUITextDisplay.h"
#include "regatta/net/OrqNetClient.h"
#include "regatta/net/OrqNetGameRoom.h"
#include "regatta/net/OrqNetMasterHost.h"
#include "regatta/net/OrqNetMasterServer.h"
#include "regatta/net/OrqNetServer.h"
#include "regatta/net/OrqNetServerDesc.h"
#include "regatta/net/OrqNetServerListRoom.h"

#include <cstring>
#include <string>

namespace
{
// Set by the constructor and cleared by the destructor only while it still points at the object
// being destroyed.
CSalvorin* g_Salvorin = nullptr;

// The default colours of the class participants, by position.
constexpr GmColorRgba s_DefaultColors[CSalvorin::SetSize] = {
    {1, 1, 1, 1}, {1, 1, 0, 1}, {1, 0, 0, 1},          {0, 0, 1, 1},
    {0, 1, 0, 1}, {1, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 1, 1, 1}};

// The race participants' buckets: human, computer, network, spectator.
constexpr u32 PlayerInfoBuckets = 4;

// The championship flag of entrant i of boat class c.
constexpr u32 EntrantFlag(u32 i, u32 c)
{
    // For entrant 2 of class 1 this gives 20 + 8 + 1 = 29; flags stay distinct as long as c is
    // below 4.
    return 20 + 4 * i + c;
}

// The catalogue name without everything up to and including its first "_".
CFastString EntrantName(const CFastString& boatName)
{
    const char* text = boatName.GetText();
    const char* underscore = std::strchr(text, '_');
    // "A_Name" gives "Name", and a name without "_" is kept whole.
    return CFastString(underscore != nullptr ? underscore + 1 : text);
}

// A text setting of the game's registry key; the default when it is
// missing, empty or too long.
std::string ReadSetting(const char* name, const char* fallback)
{
    std::string text;
    if (!PlatformRegQueryText(OrqRegistryKey, name, text))
        return fallback;
    return text;
}

CMwNodRef<CMwCmdFastCall> MakeFrameCommand(CSalvorin* game, void (CSalvorin::*body)())
{
    // The command is only created here with the update scheme; it runs once something installs it.
    CMwNodRef<CMwCmdFastCall> command = new CMwCmdFastCall(game, body);
    command->SetScheme(EMwScheme_Update);
    return command;
}

// The seven connection values, into the session or back into the
// configuration.
void CopyConnection(COrqNetMasterServer& session, COrqConfig& config, bool toSession)
{
    // One generic lambda serves every field pair, so both directions copy the same seven values;
    // the group name and pass map to the session's private group fields.
    auto copy = [toSession](auto& sessionField, auto& configField)
    {
        if (toSession)
            sessionField = configField;
        else
            configField = sessionField;
    };
    copy(session.m_Login, config.m_Login);
    copy(session.m_Pass, config.m_Pass);
    copy(session.m_UseProxy, config.m_UseProxy);
    copy(session.m_ProxyLogin, config.m_ProxyLogin);
    copy(session.m_ProxyPass, config.m_ProxyPass);
    copy(session.m_PrivateGroupName, config.m_GroupName);
    copy(session.m_PrivateGroupPass, config.m_GroupPass);
}

void UninstallCommand(CMwNodRef<CMwCmdFastCall>& command)
{
    // Uninstalls only an installed command, then drops the reference; a null command is only
    // reset.
    if (command && command->IsInstalled())
        command->Uninstall();
    command = nullptr;
}
} // namespace

MW_REGISTER_CLASS(CSalvorin, CGameApp)

CSalvorin::CSalvorin()
{
    // 1. The mouse filters (length 4, decay 0.5), lists and strings are
    // made with their fields.
    // 2.
    g_Salvorin = this;

    // 3.
    m_NetDesc = new COrqNetMasterHost;
    InitScreenshotCounter();

    // 4.
    LoadBoatList();
    LoadFlagList();

    // 5. Participant sets, then the race participants.
    for (u32 c = 0; c < BoatClassCount; ++c)
    {
        for (u32 i = 0; i < SetSize; ++i)
        {
            // Every class participant starts with the default flag; names and colours come later
            // from ResetDefaultSettings.
            m_ClassParticipants[c][i] = new COrqPlayerInfo;
            m_ClassParticipants[c][i]->m_Flag = COrqPlayerInfo::DefaultFlag;
            m_ClassParticipants[c][i]->NotifyChanged();
        }
    }
    for (u32 i = 0; i < SetSize; ++i)
        m_MenuParticipants[i] = new COrqPlayerInfo;
    for (u32 c = 0; c < BoatClassCount; ++c)
    {
        const BoatList& list = GetBoatList(static_cast<s32>(c));
        for (u32 i = 0; i < SetSize; ++i)
        {
            COrqPlayerInfo* entrant = new COrqPlayerInfo;
            m_ChampionshipEntrants[c][i] = entrant;
            // Entrant i takes boat i of its class.
            entrant->SetBoat(i);
            // A class with fewer boats leaves the entrant's name empty.
            if (i < list.GetCount())
                entrant->m_Name = EntrantName(list[i].m_Name);
            // Each field change is notified on its own: once after the name, once after the flag.
            entrant->NotifyChanged();
            entrant->m_Flag = EntrantFlag(i, c);
            entrant->NotifyChanged();
        }
    }
    m_CurrentPlayerInfos.SetBucketCount(PlayerInfoBuckets);
    // Four buckets, with the lead participant of the current boat class in bucket 0; the modulo
    // keeps the index in range for any boat type.
    m_CurrentPlayerInfos.AddToBucket(m_ClassParticipants[GetBoatType() % BoatClassCount][0].Get(), 0);

    // 6.
    ReadRegistrySettings();

    // 7.
    SeedRandomFromClock();
    InstallRandomSource();

    // 8.
    m_ShowBoatInfoNext = 1;
    CreateDeferredStartCommand();
    m_RaceStepCommand = MakeFrameCommand(this, &CSalvorin::RaceStep);
    m_RaceInputCommand = MakeFrameCommand(this, &CSalvorin::UpdateRaceInput);
    m_MenuInputCommand = MakeFrameCommand(this, &CSalvorin::UpdateMenuInput);
    m_BindingCaptureCommand = MakeFrameCommand(this, &CSalvorin::CaptureBinding);

    // 9.
    BuildSiteNames();
    // These mouse values precede ResetDefaultSettings, which sets the sensitivity to 1.0 again.
    m_MouseSensitivity = 1.0f;
    m_MouseLookAtSensitivity = 4.0f;
    m_MouseFilterPow = 1.2f;
    m_MouseFilterDiv = 10.0f;
    for (u32& progress : m_ChampionshipProgress)
        progress = 0;
    m_CurrentChampionship = 0;
    m_ChampRaceCount = 0;
    m_ConfiguringActionIndex = -1;
    m_CurrentMenuPlayerIndex = 0;
    m_IsLastServerAvailable = 0;

    // 10.
    CreateMenuActions();

    // 11.
    ResetDefaultSettings();

    // 12.
    SetEnumTexts();
}

CSalvorin::~CSalvorin()
{
    // The chat sender is cleared only when it is this game's own function.
    if (COrqChatDock::GetChatSender() == &CSalvorin::SendChatFromControls)
        COrqChatDock::SetChatSender(nullptr);
    m_CurrentChallenge = nullptr;
    // A regatta held elsewhere no longer reaches this game.
    if (COrqRegatta* regatta = GetRaceRegatta())
        regatta->SetRaceGame(nullptr);
    RemoveRandomSource();
    // The list received a raw pointer from m_ClassParticipants, so it is emptied before those
    // records are released.
    m_CurrentPlayerInfos.SetBucketCount(1);
    m_CurrentPlayerInfos.m_Elements.SetCount(0);
    m_CurrentPlayerInfos.m_Buckets[0] = {0, 0};
    for (auto& set : m_ClassParticipants)
        for (CMwNodRef<COrqPlayerInfo>& record : set)
            record = nullptr;
    for (auto& set : m_ChampionshipEntrants)
        for (CMwNodRef<COrqPlayerInfo>& record : set)
            record = nullptr;
    for (CMwNodRef<COrqPlayerInfo>& record : m_MenuParticipants)
        record = nullptr;
    m_NotAvailableToy = nullptr;
    m_ChallengeRoom = nullptr;
    m_DefaultTextDisplay = nullptr;
    m_Replay = nullptr;
    // Each frame command calls back into this object, so all are uninstalled before it is gone.
    UninstallCommand(m_RaceStepCommand);
    UninstallCommand(m_MenuInputCommand);
    UninstallCommand(m_RaceInputCommand);
    // This one calls this object too: it may not run once it is gone (the
    // deferred start's holder does the same for that command).
    UninstallCommand(m_BindingCaptureCommand);
    ReleaseInputs();
    m_CurrentRegatta = nullptr;
    m_MasterServer = nullptr;
    m_NetDesc = nullptr;
    m_Rain = nullptr;
    m_Config = nullptr;
    // A newer instance keeps the global pointer.
    if (g_Salvorin == this)
        g_Salvorin = nullptr;
}

CSalvorin* CSalvorin::Get()
{
    return g_Salvorin;
}

CSalvorin* CSalvorin::FromGame(CGameApp* game)
{
    // Null, or any object that is not of this class, gives null.
    return game != nullptr && game->IsKindOf(ClassId) ? static_cast<CSalvorin*>(game) : nullptr;
}

// ---------------------------------------------------------------------------
u32 CSalvorin::ParseSettingNumber(const char* text)
{
    u32 value = 0;
    // Only leading digits count: "2350x" gives 2350, and null or a non-digit start gives 0.
    for (; text != nullptr && *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + static_cast<u32>(*text - '0');
    return value;
}

bool CSalvorin::ParseSettingYes(const char* text)
{
    // Only the first character decides: "yes", "Y", "1" and "On" are yes, while "n" and an empty
    // text are no.
    return text != nullptr && text[0] != '\0' && std::strchr("1OYoy", text[0]) != nullptr;
}

void CSalvorin::ReadRegistrySettings()
{
    // Without a registry value the server port is 2350 and the client port 0.
    m_ConfigDefaultServerPort = ParseSettingNumber(ReadSetting("ServerPort", "2350").c_str());
    m_ConfigDefaultClientPort = ParseSettingNumber(ReadSetting("ClientPort", "0").c_str());
    m_ConfigForceUseLocalAddress = ParseSettingYes(ReadSetting("ForceUseLocalAddress", "n").c_str()) ? 1 : 0;
    m_ConfigForceServerAddress = ReadSetting("ForceServerAddress", "").c_str();
    m_MasterServerAddress = ReadSetting("MasterServerAddress", "").c_str();
}

u32 CSalvorin::GetDefaultQualityLevel() const
{
    const CHmsViewport* viewport = GetViewport();
    // The device kind serves as the quality level, with PC1 when there is no viewport.
    return viewport != nullptr ? viewport->m_DeviceInfo.m_DeviceKind : CHmsViewport::EDeviceKind_PC1;
}

void CSalvorin::ResetDefaultSettings()
{
    m_MenuConcurrents = 2;
    m_MouseSensitivity = 1.0f;
    m_UIIsafBehavior = 0;
    m_UIChatAutoHide = 0;
    for (auto& set : m_ClassParticipants)
    {
        for (u32 j = 0; j < SetSize; ++j)
        {
            // Relies on the constructor having created every class participant first, since the
            // record is used without a check.
            COrqPlayerInfo* record = set[j].Get();
            // Names and colours follow the position, so every class gets "Player 1", "Player 2"
            // and so on, with the same colours.
            record->m_Name.Format("Player %u", j + 1);
            record->NotifyChanged();
            record->m_Color = s_DefaultColors[j];
            record->NotifyChanged();
        }
    }
    // Texture and sea quality follow the device; the other options take fixed defaults.
    const u32 deviceKind = GetDefaultQualityLevel();
    m_MenuOptionsResolution = DefaultResolution;
    m_MenuOptionsColorDepth = DefaultColorDepth;
    m_MenuOptionsTexturesQuality = deviceKind;
    m_MenuOptionsSeaQuality = deviceKind;
    m_MenuOptionsShowCharacters = DefaultShowCharacters;
    m_MenuOptionsBoatQuality = DefaultBoatQuality;
    m_MenuOptionsAntialiasing = DefaultAntialiasing;
    m_MenuOptionsShaderQuality = DefaultShaderQuality;
    BuildRaceParticipants();
    if (COrqConfig* config = GetConfig())
        SetupBindingsConfig(config->GetBindings());
}

// ---------------------------------------------------------------------------
void CSalvorin::SplitMasterServerAddress(const CFastString& address, CFastString& host, u32& port)
{
    const std::string text = address.GetText() != nullptr ? address.GetText() : "";
    // The last colon splits the text. "master:2351" gives host "master" and port 2351, while
    // "master:abc" or "master:0" keeps the whole text as the host with the default port.
    const size_t colon = text.rfind(':');
    port = 0xFFFFFFFFu; // the HTTP client's 80
    if (colon == std::string::npos)
    {
        host = text.c_str();
        return;
    }
    const std::string digits = text.substr(colon + 1);
    const u32 number = ParseSettingNumber(digits.c_str());
    // Digits are checked as text before the number is trusted, so more than five digits are
    // rejected however they parse.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        number == 0 || number > 65535)
    {
        host = text.c_str(); // not a port: the whole text names the host
        return;
    }
    host = text.substr(0, colon).c_str();
    port = number;
}

bool CSalvorin::IsInternet() const
{
    // Networking counts as on exactly while a master server session exists.
    return static_cast<bool>(m_MasterServer);
}

void CSalvorin::SetInternet(bool on)
{
    COrqConfig* config = GetConfig();
    COrqNetMasterServer* session = GetMasterServer();
    if (on && session == nullptr)
    {
        // A new session takes its address from the registry setting and its login values from the
        // configuration.
        session = new COrqNetMasterServer(GetNetDesc());
        m_MasterServer = session;
        SplitMasterServerAddress(m_MasterServerAddress, session->m_ServerAddr, session->m_ServerPort);
        if (config != nullptr)
            CopyConnection(*session, *config, true);
        // Identified at once: a host is registered by its keep-alives and a
        // guest's browser lists the hosts only once identified.
        if (session->m_ServerAddr.GetLength() != 0)
            session->Connect();
    }
    else if (!on && session != nullptr)
    {
        // The login values go back to the configuration before the session is dropped.
        if (config != nullptr)
            CopyConnection(*session, *config, false);
        // The browser's room asks the local network again; it would
        // otherwise keep the session that goes.
        if (COrqNetServerListRoom* room = GetNetServerListRoom())
            room->SetMasterServer(nullptr);
        m_MasterServer = nullptr;
        return;
    }
    // The box ticked while networking is on: the browser asks the master
    // server from now on.
    if (COrqNetServerListRoom* room = GetNetServerListRoom())
        room->SetMasterServer(GetMasterServer());
}

COrqNetMasterHost* CSalvorin::GetNetDesc() const
{
    // The constructor fills m_NetDesc with a COrqNetMasterHost, which the cast relies on.
    return static_cast<COrqNetMasterHost*>(m_NetDesc.Get());
}

COrqNetMasterServer* CSalvorin::GetMasterServer() const
{
    return static_cast<COrqNetMasterServer*>(m_MasterServer.Get());
}

u32 CSalvorin::GetBoatType() const
{
    // Without a race description the boat type is 0.
    return m_RaceDesc != nullptr ? m_RaceDesc->GetBoatType() : 0;
}

COrqPlayerInfo* CSalvorin::GetClassParticipant(u32 boatClass, u32 index) const
{
    // Out-of-range indices give null rather than a record.
    return boatClass < BoatClassCount && index < SetSize ? m_ClassParticipants[boatClass][index].Get()
                                                         : nullptr;
}

COrqPlayerInfo* CSalvorin::GetMenuParticipant(u32 index) const
{
    return index < SetSize ? m_MenuParticipants[index].Get() : nullptr;
}

COrqPlayerInfo* CSalvorin::GetSavedListLead(u32 list) const
{
    // Lists below BoatClassCount are the class participant sets, and the next BoatClassCount lists
    // are the championship entrants of each class; anything beyond gives null.
    return list < BoatClassCount ? GetClassParticipant(list, 0)
                                 : GetChampionshipEntrant(list - BoatClassCount, 0);
}

COrqPlayerInfo* CSalvorin::GetChampionshipEntrant(u32 boatClass, u32 index) const
{
    return boatClass < BoatClassCount && index < SetSize ? m_ChampionshipEntrants[boatClass][index].Get()
                                                         : nullptr;
}
