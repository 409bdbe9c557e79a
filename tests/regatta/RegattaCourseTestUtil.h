// Helpers of the regatta tests: a regatta beside the scene fixture's scene,
// courses built from a short text ("SL SR I:R I:L EL ER": Start, In, End and
// the side Left or Right), course mobils placed in the sector at a saved
// location, a sea of known height, and regatta files saved and loaded in
// memory (saved also as seeds of the regatta_read fuzz target when
// SALVORIN_WRITE_FUZZ_SEEDS names a folder).
#pragma once

#include "foundation/base/ClassicBufferMemory.h"
#include "game/GameMobil.h"
#include "regatta/OrqCourseComponent.h"
#include "regatta/OrqRegatta.h"
#include "scene/SceneMobil.h"
#include "scene/boat/SceneToySea.h"
#include "scene/boat/SceneToySeaHoule.h"
#include "scene/boat/SceneToySeaHouleTable.h"
#include "system/SystemEngine.h"
#include "system/SystemNodArchive.h"

#include "../scene/SceneTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A swell whose height is a plane: height = m_Base + m_SlopeX * x.
class CPlaneHoule : public CSceneToySeaHoule
{
public:
    void GetHeight(f32 x, f32, f32& height, f32) const override { height = m_Base + m_SlopeX * x; }
    f32 m_Base = 0.f;
    f32 m_SlopeX = 0.f;
};

// A sea with one plane swell (its height known everywhere).
inline CMwNodRef<CSceneToySea> MakePlaneSea(f32 base, f32 slopeX, CPlaneHoule** houleOut = nullptr)
{
    CMwNodRef<CSceneToySea> sea(new CSceneToySea);
    CMwNodRef<CSceneToySeaHouleTable> table(new CSceneToySeaHouleTable);
    auto* houle = new CPlaneHoule;
    houle->m_Base = base;
    houle->m_SlopeX = slopeX;
    table->AppendHoule(houle);
    sea->InitHouleTable(table.Get());
    if (houleOut)
        *houleOut = houle;
    return sea;
}

inline void WriteRegattaSeed(const char* name, const std::vector<u8>& bytes)
{
    const char* folder = std::getenv("SALVORIN_WRITE_FUZZ_SEEDS");
    if (folder == nullptr || name == nullptr)
        return;
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file engine of the regatta files (kept for the program's life).
inline CSystemEngine* RegattaFileEngine()
{
    static CSystemEngine* s_Engine = new CSystemEngine;
    return s_Engine;
}

// The node saved as an engine file in memory.
inline std::vector<u8> SaveRegattaFile(CMwNod& nod, const char* seedName = nullptr, bool text = false)
{
    CClassicBufferMemory stream;
    const u32 options = CSystemNodArchive::Option_RFlag | (text ? CSystemNodArchive::Option_Text : 0u);
    EXPECT_TRUE(CSystemNodArchive(RegattaFileEngine()).SaveToMemoryKeepFid(&stream, &nod, options));
    std::vector<u8> bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    WriteRegattaSeed(seedName, bytes);
    return bytes;
}

// The main node of the file; null when the load failed.
inline CMwNodRef<CMwNod> LoadRegattaFile(const std::vector<u8>& bytes)
{
    CClassicBufferMemory stream;
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    CMwNod* out = nullptr;
    CSystemNodArchive loader(RegattaFileEngine());
    loader.SetLoadFlags(CSystemNodArchive::LoadFlags_Load);
    if (!loader.LoadFromMemoryKeepFid(&stream, out))
        return {};
    return CMwNodRef<CMwNod>(out);
}

// Where the little-endian word first lies in the bytes; npos when nowhere.
inline size_t FindWord(const std::vector<u8>& bytes, u32 word)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == (word & 0xFF) && bytes[i + 1] == ((word >> 8) & 0xFF) &&
            bytes[i + 2] == ((word >> 16) & 0xFF) && bytes[i + 3] == (word >> 24))
            return i;
    return std::string::npos;
}

class CRegattaFixture : public CSceneFixture
{
protected:
    CRegattaFixture() : m_Regatta(new COrqRegatta) {}

    // A course mobil wrapping a new scene mobil, saved at (x, 0, z).
    CGameMobil* AddCourseMobil(f32 x, f32 z)
    {
        CMwNodRef<CSceneMobil> mobil(new CSceneMobil);
        m_Regatta->FindOrAddCourseMobil(mobil.Get());
        CGameMobil* entry = m_Regatta->FindCourseMobil(mobil.Get());
        entry->m_SavedLocation = SceneAt(x, 0.f, z);
        return entry;
    }

    // Components from the text: S, I or E, then L or R for the side (":"
    // allowed between). With mobils, each gets a course mobil at the next
    // of the positions (x, z) given, or at (10 i, 0).
    std::vector<COrqCourseComponent*> BuildCourse(const char* text, bool mobils = false,
                                                  std::vector<std::pair<f32, f32>> positions = {})
    {
        std::vector<COrqCourseComponent*> course;
        std::istringstream words(text);
        std::string word;
        while (words >> word)
        {
            COrqCourseComponent* component = m_Regatta->AddCourseComponent();
            component->SetType(word[0] == 'S'   ? EOrqCourseComponentType_Start
                               : word[0] == 'E' ? EOrqCourseComponentType_End
                                                : EOrqCourseComponentType_In);
            component->SetSide(word.find('R') != std::string::npos ? EOrqCourseComponentSide_Right
                                                                   : EOrqCourseComponentSide_Left);
            if (mobils)
            {
                const size_t i = course.size();
                const auto at = i < positions.size() ? positions[i] : std::pair<f32, f32>{10.f * i, 0.f};
                m_Regatta->AttachCourseMobil(AddCourseMobil(at.first, at.second)->GetMobil(), component);
            }
            course.push_back(component);
        }
        return course;
    }

    CMwNodRef<COrqRegatta> m_Regatta;
};
