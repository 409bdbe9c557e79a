// The data builder's WAV writer: 16-bit PCM samples as the bytes of a WAV
// file ("RIFF", a "fmt " chunk of format tag 1, a "data" chunk). The engine
// writes no samples of its own (CPlugFileWav::ExportToFile answers false).
#pragma once

#include "foundation/base/MwTypes.h"

#include <vector>

// Interleaved samples of channels channels (1 or 2) at rate frames a second.
std::vector<u8> WriteWave16(const std::vector<s16>& samples, u32 channels, u32 rate);
