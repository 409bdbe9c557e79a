#include "shell/IntroVideo.h"

u32 PlayIntroVideo(void* /*instance*/, const char* /*path*/)
{
    return 0;
}
