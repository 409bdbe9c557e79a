// Fuzz target: outside bytes loaded as a standard MIDI file through the MIDI
// player's load from memory, then played and rendered for a few blocks
// (with the General MIDI sound font when one is installed; the load alone
// otherwise). Every failure must be a refusal with a reason; a file that
// loads plays and renders to the end of its blocks.
#include "platform/sound/MidiSynthFluid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One synthesizer for the run: loading the font is the slow part.
    static const std::string font = MidiFindSoundFont();
    static CSoundRef<IMidiSynth> synth = font.empty() ? nullptr : MidiCreateSynthFluid(font.c_str());
    std::string error;
    if (!synth)
    {
        if (!MidiIsStandardFile(data, size, &error) && error.empty())
            __builtin_trap();
        return 0;
    }
    if (!synth->LoadMemory(data, size, &error))
    {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    synth->SetRepeats(size % 2 ? IMidiSynth::RepeatForever : 0);
    synth->SetStartPoint(size % 3 == 0 ? static_cast<uint32_t>(size) : 0);
    if (!synth->Play())
        return 0;
    std::vector<int16_t> out(2048 * IMidiSynth::Channels);
    for (int block = 0; block < 4; ++block)
        synth->Render(out.data(), 2048);
    synth->GetTick();
    synth->Stop();
    return 0;
}
