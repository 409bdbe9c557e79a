/*
 * Tests for the park environment, building and park self-illumination shaders, from construction
 * through map operations, archive loading, chunk reading and destruction. The fixture writes small
 * grey bitmaps into the Resource folder under the engine root as built-in files 3, 23 and 28, then
 * restarts the engine. Constructors, ClearMaps and SetMap fetch those built-ins, so a test that
 * needs them calls InstallBuiltIns before it makes any shader. BuiltIn loads the same files again,
 * and the tests compare pointers, so they rely on a load returning the node a shader already
 * holds. Chunk tests feed raw chunk ids with nodes and check who owns each bitmap address
 * afterwards.
 */
#include "PlugShaderTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShaderBuild.h"
#include "plug/shader/PlugShaderParkEnv.h"
#include "plug/shader/PlugShaderParkSI.h"
#include "system/SystemEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Sets the base bits of the system archive over the index, so built-in 3 becomes SystemFidBase |
// 3; the index must stay below those base bits or it would change them.
constexpr u32 SystemFid(u32 index)
{
    return CSystemNodArchive::SystemFidBase | index;
}

// Adds the built-in file helpers to the archive fixture; the shader tests use the fixture's
// RoundTrip, ReadChunkWords, SaveSeed and log helpers.
class PlugShaderPresetTest : public CShaderArchiveTest
{
protected:
    // Writes a small bitmap as the built-in file of that index.
    void InstallBitmap(u32 index)
    {
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        // A plain 2 by 2 mid-grey, opaque image; its content does not matter, only that a loadable
        // bitmap exists under the built-in name.
        bitmap->InitPlainImage(grey, 2, 2, 4, CPlugBitmap::Color);
        const std::string bytes = Save(bitmap.Get());
        // The engine's name table uses backslashes; turning them into forward slashes makes
        // std::filesystem treat them as folders on POSIX instead of as part of one file name.
        std::string name = CSystemEngine::s_SystemFidNames[index];
        for (char& c : name)
            c = c == '\\' ? '/' : c;
        const std::filesystem::path file = m_Root.Native() + "/Resource/" + name;
        // Without the parent folders the ofstream below would fail to open and silently write
        // nothing.
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps the archive bytes exactly as saved, with no newline translation.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void InstallBuiltIns()
    {
        // These three are the only built-ins the preset shaders ask for in these tests: 3 for
        // cleared or bare layers, 23 and 28 for the addresses made by the constructors.
        for (u32 index : {3u, 23u, 28u})
            InstallBitmap(index);
        // The restart comes after every file is written, so the loads that follow can find all
        // three.
        m_Engine.Restart();
    }
    CPlugBitmap* BuiltIn(u32 index)
    {
        CMwNod* nod = nullptr;
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // value; on failure this returns null and the pointer comparisons in the caller fail too.
        EXPECT_TRUE(LoadSystemNod(SystemFid(index), nod));
        return static_cast<CPlugBitmap*>(nod);
    }
};

// What a new preset shader holds: the address count, which addresses the
// constructor made (and from which built-in), which one repeats another, the
// map names and the texture-coordinate count.
struct SNewPreset
{
    const char* m_Name;
    std::function<CPlugShader*()> m_New;
    u32 m_AddressCount;
    // Each pair names an address slot and the built-in file whose bitmap that slot must hold right
    // after construction.
    std::vector<std::pair<u32, u32>> m_BuiltIns; // address, system file index
    // Equal values mean no slot repeats another, as for the building shader's {0, 0}; otherwise
    // the first slot must hold the very pointer of the second.
    std::pair<u32, u32> m_Same;                  // address, the address it is
    const char* m_MapNames[2];
    u32 m_TexCoordCount;
    u32 m_UsedMaps;
};

TEST_F(PlugShaderPresetTest, NewShadersHoldTheirAddresses)
{
    InstallBuiltIns();
    // Worked counts: the park environment shader makes slots 1 and 2 from built-ins and slot 3
    // repeats slot 2, so 3 of its 5 slots are non-null; the building shader makes none of its 2;
    // the self-illumination shader makes slot 0 and repeats it in slot 1, so 2 of its 4.
    const SNewPreset cases[] = {
        {"ParkEnv",
         [] { return new CPlugShaderParkEnv; },
         5,
         {{1, 28}, {2, 23}},
         {3, 2},
         {"Diffuse", "Bump"},
         2,
         2},
        {"Build", [] { return new CPlugShaderBuild; }, 2, {}, {0, 0}, {"Diffuse", "SelfIllum"}, 0, 0},
        {"ParkSI",
         [] { return new CPlugShaderParkSI; },
         4,
         {{0, 23}},
         {1, 0},
         {"Diffuse", "SelfIllum"},
         0,
         0},
    };
    for (const SNewPreset& c : cases)
    {
        // Names the case in any failure message, since all three shaders run through the same
        // loop.
        SCOPED_TRACE(c.m_Name);
        CMwNodRef<CPlugShader> shader = c.m_New();
        // ASSERT stops the case here because the loop below indexes slots up to this count.
        ASSERT_EQ(shader->GetBitmapAddressCount(), c.m_AddressCount);
        u32 made = 0;
        for (u32 i = 0; i < c.m_AddressCount; ++i)
            made += shader->GetBitmapAddress(i) ? 1u : 0u;
        // A repeated slot holds the same non-null pointer, so it counts as a made slot of its own:
        // built-ins plus one when a repeat exists.
        EXPECT_EQ(made, c.m_BuiltIns.size() + (c.m_Same.first != c.m_Same.second ? 1u : 0u));
        for (const auto& [address, index] : c.m_BuiltIns)
        {
            const CPlugBitmapAddress* a = shader->GetBitmapAddress(address);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetBitmap(), BuiltIn(index));
            // Addresses made from built-ins have a texture-coordinate index of -1.
            EXPECT_EQ(a->GetTexCoordIndex(), -1);
            EXPECT_EQ(a->GetOwnerShader(), shader.Get());
        }
        // For a case without a repeat this compares a slot with itself and always passes.
        EXPECT_EQ(shader->GetBitmapAddress(c.m_Same.first), shader->GetBitmapAddress(c.m_Same.second));
        for (u32 map = 0; map < 2; ++map)
        {
            CFastString name;
            shader->GetMapName(map, name);
            EXPECT_STREQ(name.GetText(), c.m_MapNames[map]);
        }
        EXPECT_EQ(shader->GetMapCount(), 2u);
        EXPECT_EQ(shader->GetUsedMapCount(), c.m_UsedMaps);
        EXPECT_EQ(shader->GetTexCoordCount(), c.m_TexCoordCount);
        // Null pass shaders give 1 from both checks for every preset.
        EXPECT_EQ(shader->CanSetPassVertexShader(0, nullptr), 1u);
        EXPECT_EQ(shader->CanSetPassPixelShader(0, nullptr), 1u);
    }
}

// Each class computes its count at its first construction only, whatever
// the order the classes are first made in.
TEST_F(PlugShaderPresetTest, RegisterCountsAreComputedOncePerClass)
{
    // The counts are static and shared by all instances, so earlier tests may already have
    // computed them; resetting all three makes the first construction in this test the one that
    // computes.
    CPlugShaderParkEnv::s_ParkEnvConstantRegisterCount = CPlugShaderParkEnv::NotComputed;
    CPlugShaderBuild::s_BuildConstantRegisterCount = CPlugShaderBuild::NotComputed;
    CPlugShaderParkSI::s_ParkSIConstantRegisterCount = CPlugShaderParkSI::NotComputed;
    CMwNodRef<CPlugShader> si = new CPlugShaderParkSI;
    EXPECT_EQ(CPlugShaderParkSI::s_ParkSIConstantRegisterCount, 11u);
    // Making the self-illumination shader leaves the other classes' counts untouched: each class
    // fills only its own static.
    EXPECT_EQ(CPlugShaderParkEnv::s_ParkEnvConstantRegisterCount, CPlugShaderParkEnv::NotComputed);
    CMwNodRef<CPlugShader> env = new CPlugShaderParkEnv;
    CMwNodRef<CPlugShader> build = new CPlugShaderBuild;
    EXPECT_EQ(CPlugShaderParkEnv::s_ParkEnvConstantRegisterCount, 16u);
    EXPECT_EQ(CPlugShaderBuild::s_BuildConstantRegisterCount, 14u);

    // A sentinel value: if a later construction recomputed the count, 99 would be overwritten with
    // 14.
    CPlugShaderBuild::s_BuildConstantRegisterCount = 99;
    CMwNodRef<CPlugShader> again = new CPlugShaderBuild;
    EXPECT_EQ(CPlugShaderBuild::s_BuildConstantRegisterCount, 99u);
    // Puts the computed value back so tests run after this one do not see the sentinel.
    CPlugShaderBuild::s_BuildConstantRegisterCount = 14;
}

// A park environment shader that was not loaded has no map addresses: the
// map operations make them instead of reaching through null.
TEST_F(PlugShaderPresetTest, ParkEnvMapOperationsOnAShaderNotLoaded)
{
    InstallBuiltIns();
    CMwNodRef<CPlugShaderParkEnv> cleared = new CPlugShaderParkEnv;
    // ClearMaps on a fresh shader builds both map addresses from built-in 3 and gives them this
    // shader as owner.
    cleared->ClearMaps();
    for (u32 map = 0; map < 2; ++map)
    {
        ASSERT_NE(cleared->GetMap(map), nullptr);
        EXPECT_EQ(cleared->GetMap(map)->GetBitmap(), BuiltIn(3));
        EXPECT_EQ(cleared->GetMap(map)->GetOwnerShader(), cleared.Get());
    }
    // Map 0 lives in address slot 4 and map 1 in slot 0; the later tests read the maps through
    // these slots.
    EXPECT_EQ(cleared->GetMap(0), cleared->GetBitmapAddress(4));
    EXPECT_EQ(cleared->GetMap(1), cleared->GetBitmapAddress(0));

    CMwNodRef<CPlugShaderParkEnv> env = new CPlugShaderParkEnv;
    // Setting map 1 to null on a fresh shader still makes a bump address, from built-in 3, with
    // texture-coordinate index 1.
    env->SetMap(1, nullptr);
    CPlugBitmapAddress* bump = env->GetBitmapAddress(0);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(bump->GetBitmap(), BuiltIn(3));
    EXPECT_EQ(bump->GetTexCoordIndex(), 1);
    // A second null leaves the existing bump address in place rather than making another.
    env->SetMap(1, nullptr);
    EXPECT_EQ(env->GetBitmapAddress(0), bump); // left in place

    CMwNodRef<CPlugBitmap> picture = new CPlugBitmap;
    CMwNodRef<CPlugBitmapAddress> given = new CPlugBitmapAddress;
    // The given address asks for texture coordinate 5 and carries its own wrap modes, to show what
    // SetMap takes over and what it replaces.
    given->Attach(nullptr, picture.Get(), 5);
    given->SetTexAddress(GxTexAddress_Clamp, GxTexAddress_Mirror);
    // SetMap copies the given address into a new one held in slot 4: bitmap and wrap modes are
    // taken, the texture-coordinate index becomes the map's own 0.
    env->SetMap(0, given.Get());
    CPlugBitmapAddress* diffuse = env->GetBitmapAddress(4);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_NE(diffuse, given.Get());
    EXPECT_EQ(diffuse->GetBitmap(), picture.Get());
    EXPECT_EQ(diffuse->GetTexAddressV(), GxTexAddress_Mirror);
    EXPECT_EQ(diffuse->GetTexCoordIndex(), 0);
    EXPECT_EQ(env->FindMap(diffuse), 4);
    // FindMap compares held pointers, so the caller's original address is not found and gives -1.
    EXPECT_EQ(env->FindMap(given.Get()), -1);
}

// After loading: the vertex diffuse bit; a diffuse layer without bitmap
// shows built-in 3, a bump layer without bitmap a flat 16 x 16 white height
// map stored as "Height2NxNyNz".
TEST_F(PlugShaderPresetTest, ParkEnvLoadingFillsBareLayers)
{
    InstallBuiltIns();
    CMwNodRef<CPlugShaderParkEnv> env = new CPlugShaderParkEnv;
    CMwNodRef<CPlugBitmapAddress> bare = new CPlugBitmapAddress;
    // SetMap copies the address at each call, so changing the filtering between the two calls
    // leaves point filtering on the diffuse copy and anisotropic on the bump copy.
    bare->SetWantedFiltering(CPlugBitmap::Filtering_Point);
    env->SetMap(0, bare.Get());
    bare->SetWantedFiltering(CPlugBitmap::Filtering_Anisotropic);
    env->SetMap(1, bare.Get());
    // Removing the bitmaps makes both layers bare, which is the case loading must fill.
    env->GetBitmapAddress(0)->SetBitmap(nullptr);
    env->GetBitmapAddress(4)->SetBitmap(nullptr);
    SaveSeed("shader_park_env", env.Get());

    // After save and load, the diffuse layer gets built-in 3 and the bump layer a generated 16 by
    // 16 height map; the filtering set before saving must survive.
    CMwNodRef<CPlugShaderParkEnv> back = RoundTrip(env.Get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->HasFlag(CPlugShader::Flag_UsesVertexDiffuse));
    const CPlugBitmapAddress* diffuse = back->GetBitmapAddress(4);
    const CPlugBitmapAddress* bump = back->GetBitmapAddress(0);
    ASSERT_TRUE(diffuse && bump);
    EXPECT_EQ(diffuse->GetWantedFiltering(), u32(CPlugBitmap::Filtering_Point));
    EXPECT_EQ(bump->GetWantedFiltering(), u32(CPlugBitmap::Filtering_Anisotropic));
    EXPECT_EQ(diffuse->GetBitmap(), BuiltIn(3));
    EXPECT_EQ(diffuse->GetTexCoordIndex(), 0);
    ASSERT_NE(bump->GetBitmap(), nullptr);
    EXPECT_EQ(bump->GetBitmap()->GetMapStore(), u32(CPlugBitmap::Height2NxNyNz));
    const CPlugFileImg* image = bump->GetBitmap()->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 16u);
    EXPECT_EQ(image->GetHeight(), 16u);
    ASSERT_TRUE(image->GetData());
    // The first byte of the generated height map is 255, the white the test comment describes.
    EXPECT_EQ(image->GetData()[0], 255);
    for (u32 i : {0u, 4u})
        EXPECT_EQ(back->GetBitmapAddress(i)->GetOwnerShader(), back.Get());
    // The addresses made by the constructor stay.
    EXPECT_EQ(back->GetBitmapAddress(1)->GetBitmap(), BuiltIn(28));
    // Slot 3 still repeats slot 2 after loading.
    EXPECT_EQ(back->GetBitmapAddress(3), back->GetBitmapAddress(2));
}

// The older chunks: 0x09066000 names a further node kept as it is,
// 0x09066001 only the diffuse layer.
TEST_F(PlugShaderPresetTest, ParkEnvOlderChunks)
{
    CMwNodRef<CPlugBitmapAddress> diffuse = new CPlugBitmapAddress;
    CMwNodRef<CPlugBitmap> further = new CPlugBitmap;
    CMwNodRef<CPlugShaderParkEnv> env = new CPlugShaderParkEnv;
    // The starting count shows below that the chunk adds exactly one reference to the further node
    // and destruction takes it away again.
    const u32 count = further->GetRefCount();
    // Chunk 0x09066000 reads two nodes: the first becomes the diffuse address in slot 4, the
    // second is kept as the old chunk node.
    ReadChunkWords(*env, {0x09066000, MwChunk_End}, {diffuse.Get(), further.Get()});
    EXPECT_EQ(env->GetBitmapAddress(4), diffuse.Get());
    EXPECT_EQ(env->GetOldChunkNod(), further.Get());
    EXPECT_EQ(further->GetRefCount(), count + 1);
    // The chunk reads no bump address, so slot 0 stays empty.
    EXPECT_EQ(env->GetBitmapAddress(0), nullptr);

    CMwNodRef<CPlugBitmapAddress> other = new CPlugBitmapAddress;
    // Chunk 0x09066001 reads only the diffuse address and replaces the one held in slot 4.
    ReadChunkWords(*env, {0x09066001, MwChunk_End}, {other.Get()});
    EXPECT_EQ(env->GetBitmapAddress(4), other.Get());
    EXPECT_EQ(diffuse->GetOwnerShader(), nullptr); // the replaced one was let go
    env.Reset();
    // Resetting the shader releases its reference to the further node, bringing the count back to
    // the start.
    EXPECT_EQ(further->GetRefCount(), count);
}

// Addresses read are owned: one that another shader (or slot) owns already
// is refused with a log line, so that nothing is dropped twice.
TEST_F(PlugShaderPresetTest, RepeatedAddressesAreRefused)
{
    CMwNodRef<CPlugBitmapAddress> shared = new CPlugBitmapAddress;
    CMwNodRef<CPlugShaderParkEnv> env = new CPlugShaderParkEnv;
    ClearLog();
    // The same address offered for both slots: slot 4 takes it, slot 0 refuses it with one log
    // line.
    ReadChunkWords(*env, {0x09066002, MwChunk_End}, {shared.Get(), shared.Get()});
    EXPECT_EQ(env->GetBitmapAddress(4), shared.Get());
    EXPECT_EQ(env->GetBitmapAddress(0), nullptr);
    EXPECT_EQ(CountInLog("Bitmap address already owned by a shader: ignored"), 1u);

    CMwNodRef<CPlugShaderBuild> build = new CPlugShaderBuild;
    CMwNodRef<CPlugShaderParkSI> si = new CPlugShaderParkSI;
    // The shared address is still owned by the park environment shader, so the building shader
    // refuses it (one more line); the null second node is not logged. The self-illumination shader
    // refuses it twice, giving 1 + 1 + 2 = 4 lines in all.
    ReadChunkWords(*build, {0x09065000, MwChunk_End}, {shared.Get(), nullptr});
    ReadChunkWords(*si, {0x09064000, MwChunk_End}, {shared.Get(), shared.Get()});
    EXPECT_EQ(build->GetMap(0), nullptr);
    EXPECT_EQ(si->GetMap(0), nullptr);
    EXPECT_EQ(si->GetMap(1), nullptr);
    EXPECT_EQ(CountInLog("Bitmap address already owned by a shader: ignored"), 4u);

    // The chunks take only bitmap addresses.
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    // A bitmap in place of an address makes the chunk read throw instead of storing the wrong node
    // type.
    EXPECT_THROW(ReadChunkWords(*build, {0x09065000, MwChunk_End}, {bitmap.Get()}), CClassicBufferException);

    // Only the park environment shader took ownership, so releasing it clears the owner and leaves
    // the test's own reference as the only one.
    env.Reset();
    EXPECT_EQ(shared->GetOwnerShader(), nullptr);
    EXPECT_EQ(shared->GetRefCount(), 1u);
}

// Destruction lets each address go once (the repeated ones are not owned
// twice); the sanitizers catch a second drop.
TEST_F(PlugShaderPresetTest, DestructionLetsEachAddressGoOnce)
{
    InstallBuiltIns();
    struct SCase
    {
        std::function<CPlugShader*()> m_New;
        u32 m_Count;
    };
    // The counts are each shader's number of address slots, as checked in the first test.
    const SCase cases[] = {{[] { return new CPlugShaderParkEnv; }, 5},
                           {[] { return new CPlugShaderBuild; }, 2},
                           {[] { return new CPlugShaderParkSI; }, 4}};
    CMwNodRef<CPlugBitmapAddress> given = new CPlugBitmapAddress;
    for (const SCase& c : cases)
    {
        CMwNodRef<CPlugShader> shader = c.m_New();
        // Giving the same address for both maps checks that the shader does not end up owning one
        // node in two slots.
        shader->SetMap(0, given.Get());
        shader->SetMap(1, given.Get());
        // These references keep every held address alive after the shader is released, so its
        // owner and count can still be read.
        std::vector<CMwNodRef<CPlugBitmapAddress>> held;
        for (u32 i = 0; i < c.m_Count; ++i)
            if (shader->GetBitmapAddress(i))
                held.emplace_back(shader->GetBitmapAddress(i));
        shader.Reset();
        for (const CMwNodRef<CPlugBitmapAddress>& address : held)
        {
            EXPECT_EQ(address->GetOwnerShader(), nullptr);
            // Each address is still alive through the test's reference; a second release by the
            // shader would make this count wrong or trip the sanitizers.
            EXPECT_GE(address->GetRefCount(), 1u);
        }
        // Releases this shader's addresses before the next case makes a new shader.
        held.clear();
    }
}

// The building and self-illumination shaders make and drop their map
// addresses; loading switches the building's receivers off and marks the
// self-illumination shader's vertex diffuse input.
TEST_F(PlugShaderPresetTest, BuildAndParkSIMapsAndLoading)
{
    InstallBuiltIns();
    CMwNodRef<CPlugBitmap> picture = new CPlugBitmap;
    CMwNodRef<CPlugBitmapAddress> given = new CPlugBitmapAddress;
    // The given address asks for texture coordinate 1, which the building shader's map 1 keeps.
    given->Attach(nullptr, picture.Get(), 1);

    CMwNodRef<CPlugShaderBuild> build = new CPlugShaderBuild;
    build->SetMap(1, given.Get());
    ASSERT_NE(build->GetMap(1), nullptr);
    EXPECT_EQ(build->GetMap(1)->GetBitmap(), picture.Get());
    EXPECT_EQ(build->GetMap(1)->GetTexCoordIndex(), 1);
    // Only map 1 is set, so one map is in use.
    EXPECT_EQ(build->GetUsedMapCount(), 1u);
    // Both checks give 1 for these arguments.
    EXPECT_EQ(build->CanLightWith(1, 2, 3), 1u);
    EXPECT_EQ(build->CanFogWith(0, 1, 1), 1u);
    SaveSeed("shader_build", build.Get());
    CMwNodRef<CPlugShaderBuild> builtBack = RoundTrip(build.Get());
    ASSERT_TRUE(builtBack);
    // Loading switches both receiver flags off whatever they were before saving.
    EXPECT_FALSE(builtBack->HasFlag(CPlugShader::Flag_ShadowReceiver));
    EXPECT_FALSE(builtBack->HasFlag(CPlugShader::Flag_ProjectorReceiver));
    // Unlike the park environment shader, loading the building shader leaves the unset map 0
    // empty.
    EXPECT_EQ(builtBack->GetMap(0), nullptr);
    ASSERT_NE(builtBack->GetMap(1), nullptr);
    EXPECT_EQ(builtBack->GetMap(1)->GetTexCoordIndex(), 1);
    build->SetMap(1, nullptr);
    EXPECT_EQ(build->GetMap(1), nullptr);
    build->SetMap(0, given.Get());
    // ClearMaps drops both map addresses but keeps the two slots.
    build->ClearMaps();
    EXPECT_EQ(build->GetUsedMapCount(), 0u);
    EXPECT_EQ(build->GetBitmapAddressCount(), 2u);

    CMwNodRef<CPlugShaderParkSI> si = new CPlugShaderParkSI;
    si->SetMap(0, given.Get());
    // The self-illumination shader keeps map 0 in address slot 2, and setting it brings its
    // texture-coordinate count to 2.
    ASSERT_NE(si->GetBitmapAddress(2), nullptr);
    EXPECT_EQ(si->GetTexCoordCount(), 2u);
    EXPECT_EQ(si->FindMap(si->GetBitmapAddress(2)), 2);
    SaveSeed("shader_park_si", si.Get());
    CMwNodRef<CPlugShaderParkSI> siBack = RoundTrip(si.Get());
    ASSERT_TRUE(siBack);
    EXPECT_TRUE(siBack->HasFlag(CPlugShader::Flag_UsesVertexDiffuse));
    ASSERT_NE(siBack->GetMap(0), nullptr);
    EXPECT_EQ(siBack->GetMap(0)->GetOwnerShader(), siBack.Get());
    // The constructor's built-in address in slot 0 survives the round trip.
    EXPECT_EQ(siBack->GetBitmapAddress(0)->GetBitmap(), BuiltIn(23));
    si->ClearMaps();
    EXPECT_EQ(si->GetUsedMapCount(), 0u);
    EXPECT_EQ(si->GetTexCoordCount(), 0u);
    // ClearMaps removes only the map addresses; the constructor's slot 0 stays.
    EXPECT_NE(si->GetBitmapAddress(0), nullptr);
}

// Without the built-in files the addresses stay without bitmap, with a log
// line; nothing breaks.
TEST_F(PlugShaderPresetTest, MissingBuiltInBitmapsLeaveAddressesEmpty)
{
    ClearLog();
    // Built-ins 28 and 23 fail to load here, yet the constructor still makes its addresses, just
    // without bitmaps, and logs each failure once.
    CMwNodRef<CPlugShaderParkEnv> env = new CPlugShaderParkEnv;
    ASSERT_NE(env->GetBitmapAddress(1), nullptr);
    EXPECT_EQ(env->GetBitmapAddress(1)->GetBitmap(), nullptr);
    EXPECT_EQ(env->GetBitmapAddress(2)->GetBitmap(), nullptr);
    EXPECT_EQ(CountInLog("Shader: built-in bitmap 28 could not be loaded"), 1u);
    EXPECT_EQ(CountInLog("Shader: built-in bitmap 23 could not be loaded"), 1u);
    // ClearMaps then asks for built-in 3, which also fails: the map address exists with a null
    // bitmap and one more line is logged.
    env->ClearMaps();
    EXPECT_EQ(env->GetMap(0)->GetBitmap(), nullptr);
    EXPECT_EQ(CountInLog("Shader: built-in bitmap 3 could not be loaded"), 1u);
    CMwNodRef<CPlugShaderParkSI> si = new CPlugShaderParkSI;
    // The self-illumination shader copes the same way with built-in 23 missing.
    EXPECT_EQ(si->GetBitmapAddress(0)->GetBitmap(), nullptr);
}
} // namespace
