// Helpers of the traffic tests: engine files in memory, a straight scene path
// of a given span, and the index of a class in the scene-toy fuzz target's
// list (the first byte of its seeds).
#pragma once

#include "SalvorinPaths.h"
#include "SceneTestUtil.h"

#include "anim/FuncKeysPath.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberInfo.h"
#include "foundation/param/MwMemberPath.h"
#include "geometry/GmQuat.h"
#include "scene/ScenePath.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using TrafficBytes = std::vector<u8>;

// The node saved as an engine file in memory.
inline TrafficBytes TrafficSave(CSystemEngine& files, CMwNod* nod)
{
    CClassicBufferMemory stream;
    EXPECT_TRUE(CSystemNodArchive(&files).SaveToMemoryKeepFid(&stream, nod, CSystemNodArchive::Option_RFlag));
    return TrafficBytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The node of the bytes, of the class; none when the load failed.
template <class T>
CMwNodRef<T> TrafficLoad(CSystemEngine& files, const TrafficBytes& bytes)
{
    CClassicBufferMemory stream;
    stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CMwNod* out = nullptr;
    bool loaded = false;
    {
        CSystemNodArchive loader(&files);
        loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
        loader.SetExpectedClassId(T::ClassId);
        loaded = loader.LoadFromMemory(&stream, out);
    }
    files.RemoveMemoryFid(&stream);
    EXPECT_EQ(loaded, out != nullptr);
    if (!out || !out->IsKindOf(T::ClassId))
        return {};
    return CMwNodRef<T>(static_cast<T*>(out));
}

inline size_t TrafficFindWord(const TrafficBytes& bytes, u32 word)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &word, 4) == 0)
            return i;
    return std::string::npos;
}

template <class T>
T TrafficAt(const TrafficBytes& bytes, size_t at)
{
    T value{};
    std::memcpy(&value, &bytes[at], sizeof(T));
    return value;
}

template <class T>
void TrafficPut(TrafficBytes& bytes, size_t at, T value)
{
    std::memcpy(&bytes[at], &value, sizeof(T));
}

// The node a class member answers (reads give the node itself).
inline CMwNod* TrafficMemberNod(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path(1);
    path.SetFromMemberIds({memberId});
    path.ResetCursor();
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << memberId;
    return static_cast<CMwNod*>(const_cast<void*>(out.m_Value));
}

// A scene path of one straight segment along +x whose keys run from 0 to
// span (span 0: one key), its segment using its tangents.
inline CMwNodRef<CScenePath> TrafficStraightPath(f32 span, CSceneSector* sector = nullptr)
{
    CMwNodRef<CFuncKeysPath> segment(new CFuncKeysPath);
    const GmQuat identity = {1.f, 0.f, 0.f, 0.f};
    segment->InsertKey(0.f, {0.f, 0.f, 0.f}, identity, {0.f, 0.f, 0.f});
    if (span > 0.f)
        segment->InsertKey(span, {span, 0.f, 0.f}, identity, {0.f, 0.f, 0.f});
    segment->SetUseTangentOrientation(true);
    CMwNodRef<CScenePath> path(new CScenePath);
    path->AddSegment(segment.Get(), sector);
    return path;
}

// The index of the class in the scene-toy fuzz target's list, found in the
// target's source; -1 when it is not listed. count gets the list's length.
inline s32 TrafficFuzzClassIndex(const char* className, u32& count)
{
    const std::filesystem::path fuzz = std::filesystem::path(g_SalvorinTestData) / ".." / ".." / "fuzz";
    std::ifstream source(fuzz / "scene_toy_chunks.cpp");
    std::stringstream text;
    text << source.rdbuf();
    const std::string all = text.str();
    const size_t from = all.find("s_ToyClasses[] = {");
    count = 0;
    if (from == std::string::npos)
        return -1;
    const size_t to = all.find("};", from);
    s32 index = -1;
    for (size_t at = all.find("::ClassId", from); at < to; at = all.find("::ClassId", at + 1))
    {
        const size_t name = all.find_last_of(" ,{\n", at) + 1;
        if (all.compare(name, at - name, className) == 0)
            index = static_cast<s32>(count);
        ++count;
    }
    return index;
}

// Writes the seed (first byte the class's index) into the folder named by
// SALVORIN_WRITE_FUZZ_SEEDS, when set.
inline void TrafficWriteSeed(const std::string& name, u8 index, TrafficBytes data)
{
    data.insert(data.begin(), index);
    if (const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS"))
    {
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
}
