// Race messages, the sound switch and level (and the level kept for the next
// game), and the deferred first showing of the menus.
#include "audio/AudioPort.h"
#include "foundation/base/Log.h"
#include "foundation/cmd/MwCmdBufferCore.h"
#include "foundation/cmd/MwCmdFastCall.h"
#include "game/GamePlayer.h"
#include "game/GameUIPlayer.h"
#include "platform/Registry.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqLanguages.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/Salvorin.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace
{
// Runs of the deferred start of every game object of the process.
u32 s_DeferredStartRuns = 0;

constexpr u32 HumanBucket = 0;
constexpr u32 ComputerBucket = 1;
} // namespace

void CSalvorin::ShowMessage(const char* text, u32 colorKind, u32 historyFlag, u32 hold)
{
    auto showTo = [&](u32 bucket)
    {
        if (bucket >= m_CurrentPlayerInfos.GetBucketCount() ||
            m_CurrentPlayerInfos.GetBucketSize(bucket) == 0)
            return;
        const COrqPlayerInfo* info = m_CurrentPlayerInfos.GetElement(bucket, 0);
        CGamePlayer* player = info ? FindPlayer(static_cast<s32>(info->m_Id)) : nullptr;
        CGameUIPlayer* ui = player ? player->GetUI() : nullptr;
        if (ui && ui->IsKindOf(COrqUIPlayer::ClassId))
            static_cast<COrqUIPlayer*>(ui)->GetMessage().Show(text, colorKind, historyFlag, hold);
    };
    showTo(HumanBucket);
    if (m_IsSplitScreen)
        showTo(ComputerBucket);
}

// ---- Sound ----

void CSalvorin::SetSoundOn(bool on)
{
    CAudioPort* port = GetAudioPort();
    if (!port)
        return;
    if (on)
        port->SwitchOn();
    else
        port->SwitchOff();
}

bool CSalvorin::IsSoundOn() const
{
    const CAudioPort* port = GetAudioPort();
    return port && port->IsActive();
}

void CSalvorin::SetSoundVolume(f32 level)
{
    if (CAudioPort* port = GetAudioPort())
        port->SetSoundVolume(LevelToMillibels(level));
}

f32 CSalvorin::GetSoundVolume() const
{
    CAudioPort* port = GetAudioPort();
    return port ? MillibelsToLevel(port->GetSoundVolume()) : 0.f;
}

// The boat's VolumeToDecibels (SceneToyBoatContact.cpp) maps the same way in
// single precision; this one works in double, so the two differ by one at
// levels such as 0.1 and at an infinite level. The port holds both to range.
s32 CSalvorin::LevelToMillibels(f32 level)
{
    // Silence for 0, and for what has no logarithm.
    if (!(level > 0.f))
        return CAudioPort::MinVolume;
    const f64 value = std::trunc(2000.0 * std::log10(static_cast<f64>(level)));
    if (value < CAudioPort::MinVolume)
        return CAudioPort::MinVolume;
    if (value > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    return static_cast<s32>(value);
}

f32 CSalvorin::MillibelsToLevel(s32 millibels)
{
    if (millibels == CAudioPort::MinVolume)
        return 0.f;
    return static_cast<f32>(std::pow(10.0, millibels / 2000.0));
}

// ---- The volume kept for the next game ----

s32 CSalvorin::KeptVolumeOrFull(s32 millibels)
{
    return millibels >= CAudioPort::MinVolume && millibels <= CAudioPort::MaxVolume ? millibels
                                                                                    : CAudioPort::MaxVolume;
}

s32 CSalvorin::ReadKeptSoundVolume()
{
    std::uint32_t kept = 0;
    if (!PlatformRegQueryDword(OrqRegistryKey, SoundVolumeSetting, kept))
        return CAudioPort::MaxVolume;
    return KeptVolumeOrFull(static_cast<s32>(kept));
}

void CSalvorin::KeepSoundVolume(s32 millibels)
{
    if (ReadKeptSoundVolume() == millibels)
        return;
    if (PlatformRegSetDword(OrqRegistryKey, SoundVolumeSetting, static_cast<std::uint32_t>(millibels)))
        return;
    LogLine.Clear();
    LogLine << "Cannot keep the sound volume in the registry.\r\n";
    LogFlush();
}

void CSalvorin::RestoreSoundVolume(const COrqConfig& config)
{
    const std::optional<s32>& fromFile = config.GetLegacySoundVolume();
    const s32 volume = fromFile ? *fromFile : ReadKeptSoundVolume();
    if (CAudioPort* port = GetAudioPort())
        port->SetSoundVolume(volume);
    if (fromFile)
        KeepSoundVolume(volume);
}

// ---- Deferred start ----

void CSalvorin::RunDeferredStart()
{
    if (++s_DeferredStartRuns < 2)
        return;
    ShowMenus();
    // Its buffer keeps the command until the buffer's next run.
    if (CMwCmdFastCall* fastCall = GetDeferredStartCommand())
        fastCall->Uninstall();
    m_DeferredStartCommand.m_Command = nullptr;
}

void CSalvorin::CreateDeferredStartCommand()
{
    CMwCmdFastCall* command = new CMwCmdFastCall(this, &CSalvorin::RunDeferredStart);
    m_DeferredStartCommand.m_Command = command;
    command->SetScheme(EMwScheme_Update);
}

CMwCmdFastCall* CSalvorin::GetDeferredStartCommand() const
{
    return static_cast<CMwCmdFastCall*>(m_DeferredStartCommand.m_Command.Get());
}

CSalvorin::SDeferredStartHolder::~SDeferredStartHolder()
{
    if (CMwCmd* command = static_cast<CMwCmd*>(m_Command.Get()); command && command->IsInstalled())
        command->Uninstall();
}
