#pragma once

#include "platform/GlTestHarness.h"
#include "vision/VisionViewportDx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Draws one frame of the viewport with the screenshot request and reads the
// picture back from "Shots\<name>.tga" below the data root (the file's rows
// run from the bottom, B, G, R). With SALVORIN_KEEP_PICTURES=1 the picture is
// also copied to the working folder.
inline SGlPicture ShootViewport(CVisionViewportDx8& viewport, const std::string& root, const char* name,
                                u32 width, u32 height)
{
    viewport.m_ScreenShotFileName = (std::string("Shots\\") + name).c_str();
    viewport.ScreenShotDoCapture();
    viewport.RenderFrame();
    const std::string path = root + "/Shots/" + name + ".tga";
    std::ifstream in(path, std::ios::binary);
    const std::vector<u8> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SGlPicture picture(width, height);
    const size_t size = 18u + size_t(width) * height * 3;
    EXPECT_EQ(file.size(), size) << name;
    if (file.size() != size)
        return picture;
    for (u32 row = 0; row < height; ++row)
        for (u32 x = 0; x < width; ++x)
        {
            const u8* p = file.data() + 18 + (size_t(row) * width + x) * 3;
            picture.Set(x, height - 1 - row, 0xFF000000u | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0]);
        }
    if (const char* keep = std::getenv("SALVORIN_KEEP_PICTURES"); keep && std::string(keep) == "1")
        std::filesystem::copy_file(path, std::string(name) + ".tga",
                                   std::filesystem::copy_options::overwrite_existing);
    return picture;
}
