// The intro video, played in a window of its own before the main window
// exists. Least form: returns at once; the video player completes it in
// place.
#pragma once

#include "foundation/base/MwTypes.h"

// Plays the video at path and returns the exit code of the last message read
// (0 after a normal end).
u32 PlayIntroVideo(void* instance, const char* path);
