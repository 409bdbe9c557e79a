// The motorbike's sounds: the engine (pitch and loudness from the engine
// speed), the rolling, skidding and chafing sounds of its ground materials
// (started and stopped by comparing two successive states), and the one-shot
// impact. Every change goes through the game's audio port; without one
// nothing is started, stopped or steered. Attenuations are integers, 0 for
// full volume, truncated toward zero.
#include "scene/toys/SceneToyMotorbike.h"

#include "audio/AudioEngine.h"
#include "audio/AudioPort.h"
#include "audio/PlugSound.h"
#include "hms/HmsZone.h"
#include "scene/SceneSector.h"
#include "scene/toys/SceneMotorbikeEnvMaterial.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr f32 SoundPi = 3.14159265f;

// Truncated toward zero, held within the range of s32 (a state read from a
// stream may hold any value).
s32 TruncS32(f32 value)
{
    // A NaN compares unequal to itself, so NaN becomes 0, which is full volume when used as an
    // attenuation.
    if (!(value == value))
        return 0;
    // Values at or above this bound return it, so the cast below only ever sees floats that fit in
    // s32.
    if (value >= 2147483520.f)
        return 2147483520;
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int.
    if (value <= -2147483648.f)
        return -2147483647 - 1;
    return static_cast<s32>(value);
}

// min + trunc((max - min) x r), held within u32.
u32 EngineFrequency(u32 minFreq, u32 maxFreq, f32 r)
{
    // The span is taken in f64, so a maximum below the minimum gives a negative span rather than
    // an unsigned wrap: min 20000, max 10000, r 0.5 gives step -5000 and a frequency of 15000.
    const f64 span = static_cast<f64>(maxFreq) - static_cast<f64>(minFreq);
    f64 step = span * static_cast<f64>(r);
    // A NaN or infinite fraction gives no step, so the frequency falls back to the minimum.
    step = std::isfinite(step) ? std::trunc(step) : 0.0;
    // r is not limited to [0, 1], so the sum can leave the min..max span; the clamp only keeps it
    // inside u32 before the cast.
    const f64 frequency = std::clamp(static_cast<f64>(minFreq) + step, 0.0, 4294967295.0);
    return static_cast<u32>(frequency);
}

// Each of these three helpers turns a missing material into a null instance, which StartLooping,
// Stop and the callers all skip.
CPlugSound* GroundInstance(const CSceneMotorbikeEnvMaterial* material)
{
    return material ? material->GetGroundInstance() : nullptr;
}
CPlugSound* SkiddingInstance(const CSceneMotorbikeEnvMaterial* material)
{
    return material ? material->GetSkiddingInstance() : nullptr;
}
CPlugSound* ChafingInstance(const CSceneMotorbikeEnvMaterial* material)
{
    return material ? material->GetChafingInstance() : nullptr;
}

// Looping is switched on before the sound is handed to the port.
void StartLooping(CAudioPort& port, CPlugSound* instance, CMwNod* zone)
{
    if (!instance)
        return;
    instance->SetIsLooping(true);
    port.PlaySound(instance, zone);
}

void Stop(CAudioPort& port, CPlugSound* instance)
{
    if (instance)
        port.StopSound(instance);
}
} // namespace

// With no maximum RPM the fraction is 0: minimum pitch and an attenuation of minus the loudness.
// Speeds above the maximum give fractions above 1.
f32 CSceneToyMotorbike::GetEngineFraction(f32 engineSpeed) const
{
    return m_Engine.m_RPMMax != 0.f ? engineSpeed / m_Engine.m_RPMMax : 0.f;
}

void CSceneToyMotorbike::StepSounds(const MotorbikeState& previous, const MotorbikeState& shown,
                                    bool transitions)
{
    // Both the start/stop changes and the per-frame steering below stop here when there is no
    // port.
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    if (!port)
        return;
    CSceneSector* sector = GetSector();
    CMwNod* zone = sector ? static_cast<CMwNod*>(sector->GetZone()) : nullptr;
    const GmVec3 position = GetPosition();
    // Materials are looked up for both states, so a sound is always stopped through the instance
    // of the material it was started on, even when the material has changed since.
    const CSceneMotorbikeEnvMaterial* groundBefore = MaterialAt(previous.m_GroundMaterial);
    const CSceneMotorbikeEnvMaterial* ground = MaterialAt(shown.m_GroundMaterial);
    const CSceneMotorbikeEnvMaterial* wallBefore = MaterialAt(previous.m_WallMaterial);
    const CSceneMotorbikeEnvMaterial* wall = MaterialAt(shown.m_WallMaterial);
    const auto changed = [&](u32 flag) { return previous.Has(flag) != shown.Has(flag); };

    // 1. Taking off stops the rolling sound, landing starts it.
    if (transitions && changed(MotorbikeState::Flag_OnGround))
    {
        if (previous.Has(MotorbikeState::Flag_OnGround))
            Stop(*port, GroundInstance(groundBefore));
        if (shown.Has(MotorbikeState::Flag_OnGround))
            StartLooping(*port, GroundInstance(ground), zone);
    }

    // 2, 3. Rolling: quieter the slower.
    const f32 s = GetSpeedFraction(shown);
    // Steered on every call while on the ground, whether or not transitions are on.
    if (CPlugSound* rolling = GroundInstance(ground); rolling && shown.Has(MotorbikeState::Flag_OnGround))
    {
        // Example with loudness 1000: s 0.25 gives x 0.5, sin(pi/4) is 0.7071, and -2000 x 0.2929
        // truncates to -585. Any s of 0.5 or more gives 0 (full volume); s 0 gives -2000.
        const f32 x = std::min(2.f * s, 1.f);
        const f32 loudness = static_cast<f32>(m_SoundEngineLoudness);
        rolling->SetVolumeAttenuation(TruncS32(-2.f * loudness * (1.f - std::sin(x * SoundPi / 2.f))), true);
        rolling->SetPosition(position, true);
    }

    // 4, 5. Skidding.
    if (transitions && changed(MotorbikeState::Flag_Skidding))
    {
        if (shown.Has(MotorbikeState::Flag_Skidding))
        {
            if (CPlugSound* skid = SkiddingInstance(ground))
            {
                port->PlaySound(skid, zone);
                skid->SetIsLooping(true);
            }
        }
        else
            Stop(*port, SkiddingInstance(groundBefore));
    }
    // The skid's position follows the bike on every call, even when transitions are off.
    if (shown.Has(MotorbikeState::Flag_Skidding))
        if (CPlugSound* skid = SkiddingInstance(ground))
            skid->SetPosition(position, true);

    // 6, 7. Chafing along a wall.
    if (transitions)
    {
        if (changed(MotorbikeState::Flag_BumpDrag))
        {
            if (previous.Has(MotorbikeState::Flag_BumpDrag))
                Stop(*port, ChafingInstance(wallBefore));
            if (shown.Has(MotorbikeState::Flag_BumpDrag))
                StartLooping(*port, ChafingInstance(wall), zone);
        }
        else if (shown.Has(MotorbikeState::Flag_BumpDrag) && previous.m_WallMaterial != shown.m_WallMaterial)
        {
            Stop(*port, ChafingInstance(wallBefore));
            StartLooping(*port, ChafingInstance(wall), zone);
        }
    }
    if (shown.Has(MotorbikeState::Flag_BumpDrag))
        if (CPlugSound* chafing = ChafingInstance(wall))
        {
            // Chafing uses a fixed attenuation of -1, not the engine loudness.
            chafing->SetVolumeAttenuation(-1, true);
            chafing->SetPosition(position, true);
        }

    // 8. Engine.
    if (CPlugSound* engine = m_SoundInstances[Sound_Engine].Get())
    {
        const f32 r = GetEngineFraction(shown.m_EngineSpeed);
        engine->SetFrequency(EngineFrequency(m_SoundEngineMinFreq, m_SoundEngineMaxFreq, r), true);
        // Example: loudness 1000 and r 0.25 give -750. When r is above 1 the value turns positive,
        // and the min below caps it at 0.
        const s32 attenuation = TruncS32(-static_cast<f32>(m_SoundEngineLoudness) * (1.f - r));
        engine->SetVolumeAttenuation(std::min(attenuation, 0), true);
        engine->SetPosition(position, true);
    }
}

void CSceneToyMotorbike::PlaySoundEvent(u32 event)
{
    CAudioPort* port = CAudioEngine::GetGlobalPort();
    if (!port)
        return;
    CSceneSector* sector = GetSector();
    CMwNod* zone = sector ? static_cast<CMwNod*>(sector->GetZone()) : nullptr;
    switch (event)
    {
    case SoundEvent_EngineStart:
        if (CPlugSound* engine = m_SoundInstances[Sound_Engine].Get())
        {
            // On start, the engine's current value, not a state's engine speed, sets the first
            // pitch and volume.
            const f32 r = GetEngineFraction(m_Engine.GetValue());
            engine->SetIsLooping(true);
            engine->SetFrequency(EngineFrequency(m_SoundEngineMinFreq, m_SoundEngineMaxFreq, r), true);
            engine->SetVolumeAttenuation(TruncS32(-static_cast<f32>(m_SoundEngineLoudness) * (1.f - r)),
                                         true);
            engine->SetPosition(GetPosition(), true);
            port->PlaySound(engine, zone);
        }
        break;
    case SoundEvent_EngineStop:
        Stop(*port, m_SoundInstances[Sound_Engine].Get());
        break;
    case SoundEvent_Impact:
    {
        CMwNodRef<CPlugSound>& impact = m_SoundInstances[Sound_Impact];
        // A fresh instance is acquired for each impact when the data sound and the port allow it.
        // Otherwise the instance already in the slot is replayed, and with neither, nothing plays.
        if (CPlugSound* sound = m_DataSoundImpact.Get())
        {
            CPlugSound* instance = nullptr;
            if (port->AcquireSoundInstance(sound, instance) && instance)
                impact = instance;
        }
        if (!impact)
            break;
        impact->SetPosition(GetPosition(), true);
        impact->SetZone(zone);
        // An empty strength range plays at full volume.
        s32 attenuation = 0;
        if (m_ImpactMax > m_ImpactMin)
        {
            const f32 lo = static_cast<f32>(m_ImpactMin);
            const f32 hi = static_cast<f32>(m_ImpactMax);
            const f32 v = std::clamp(m_LastImpactStrength, lo, hi);
            // Example: min 10, max 50, loudness 800, strength 20 give (50 - 20) x 800 / 40 = 600,
            // so -600. A strength at or above the maximum gives 0; at or below the minimum it
            // gives -800.
            attenuation = -TruncS32((hi - v) * static_cast<f32>(m_ImpactLoudness) / (hi - lo));
        }
        // Capping at 0 keeps a negative impact loudness from producing a positive attenuation.
        impact->SetVolumeAttenuation(std::min(attenuation, 0), true);
        port->PlaySound(impact.Get(), zone);
        break;
    }
    default:
        break;
    }
}

void CSceneToyMotorbike::ApplyDefaultSounds()
{
    // Only empty sound slots are filled, so sounds already set on a material stay. Null materials
    // are skipped, and a default that is itself null leaves its slot empty.
    for (auto& material : m_EnvMaterials)
    {
        if (!material)
            continue;
        if (!material->GetSoundGround())
            material->SetSoundGround(m_DataSoundDefaultGround.Get());
        if (!material->GetSoundSkidding())
            material->SetSoundSkidding(m_DataSoundDefaultSkidding.Get());
        if (!material->GetSoundChafing())
            material->SetSoundChafing(m_DataSoundDefaultChafing.Get());
    }
}
