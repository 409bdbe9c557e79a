// The texture-coordinate animation of a shader map: the signal types and
// their settings, the member rules, the transforms, the atlas cells and the
// copies into the map's bitmap, the chunks old and new, and the guards on
// what files and clocks can put in the shared words.
#include "plug/func/FuncShaderLayerUV.h"
#include "FuncShaderTestUtil.h"
#include "geometry/GmIso3.h"
#include "plug/func/FuncShaderFxFactor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
using UV = CFuncShaderLayerUV;
// Tests CFuncShaderLayerUV, which turns a phase into a texture-coordinate transform on one map of
// a CPlugShaderMaterial or, for the copy signal type, into copy and blend requests on that map's
// bitmap. Choosing a signal type resets the settings that type uses, and some settings share
// storage, so tests check what each type keeps and what later writes do to it. Member paths, Apply
// and Unapply, cell sizes, the chunk list, binary and text round trips, older chunks, and reads of
// zero counts or wrong references are each checked. Diffuse names the map slot most tests animate.
constexpr u32 Diffuse = CPlugShaderMaterial::Map_Diffuse;

// A layer whose type goes through SetSignalType, so that type's defaults are applied.
CMwNodRef<UV> LayerUV(u32 type)
{
    CMwNodRef<UV> uv = new UV;
    uv->SetSignalType(type);
    return uv;
}

// A bitmap of one grey colour with four channels; its size sets the cell sizes in the copy tests.
CMwNodRef<CPlugBitmap> PlainBitmap(u32 width, u32 height)
{
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    bitmap->InitPlainImage(grey, width, height, 4, CPlugBitmap::Color);
    return bitmap;
}

// The map's 2D transform as (m00, m01, m10, m11, tx, ty); empty without one.
std::vector<f32> TransformOf(const CPlugShaderMaterial& material, u32 slot = Diffuse)
{
    // Dereferences the slot's map, so callers pass slots their material has.
    const GmIso3* t = material.GetMap(slot)->GetTexCoordTransfo();
    // No transform on the map gives an empty vector, which is how Reset and Unapply are checked.
    if (!t)
        return {};
    return {t->m_Rot.m[0], t->m_Rot.m[1], t->m_Rot.m[2], t->m_Rot.m[3], t->m_Trans.x, t->m_Trans.y};
}

void ExpectTransform(const std::vector<f32>& got, const std::vector<f32>& expected, const char* what)
{
    ASSERT_EQ(got.size(), 6u) << what;
    for (u32 i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

bool SameRect(const SPlugBitmapRect& r, u32 x0, u32 y0, u32 x1, u32 y1)
{
    return r.m_X0 == x0 && r.m_Y0 == y0 && r.m_X1 == x1 && r.m_Y1 == y1;
}

// Each float is stored as its 4-byte pattern through PutU32, building chunk bodies of reals.
std::vector<u8> RealBytes(std::initializer_list<f32> values)
{
    std::vector<u8> bytes;
    for (f32 v : values)
    {
        u32 word = 0;
        std::memcpy(&word, &v, 4);
        PutU32(bytes, word);
    }
    return bytes;
}
} // namespace

TEST(FuncShaderLayerUV, SignalTypeSettings)
{
    CMwNodRef<UV> uv = new UV;
    // A new layer is type 0 with Base (0, 0) and Amplitude (1, 1).
    EXPECT_EQ(uv->GetSignalType(), 0u);
    EXPECT_EQ(uv->GetBase(), (GmVec2{0.0f, 0.0f}));
    EXPECT_EQ(uv->GetAmplitude(), (GmVec2{1.0f, 1.0f}));
    uv->SetSignalType(UV::Type_Rotate);
    EXPECT_EQ(uv->GetBase(), (GmVec2{0.5f, 0.5f}));
    EXPECT_EQ(uv->GetAngleStart(), 0.0f);
    EXPECT_EQ(uv->GetAngleEnd(), 360.0f);
    uv->SetSignalType(UV::Type_Scale);
    EXPECT_EQ(uv->GetBase(), (GmVec2{1.0f, 1.0f}));
    EXPECT_EQ(uv->GetAmplitude(), (GmVec2{0.5f, 0.5f}));
    EXPECT_EQ(uv->GetOffset(), (GmVec2{0.0f, 0.0f}));
    uv->SetSignalType(UV::Type_TransLinearScale);
    // The default scale (1, 1) of TransLinearScale is what GetOffset returns here.
    EXPECT_EQ(uv->GetOffset(), (GmVec2{1.0f, 1.0f})) << "Scale (1, 1)";
    uv->SetSignalType(UV::Type_TransSubTexture);
    EXPECT_EQ(uv->GetNbSubTexture(), 1u);
    EXPECT_EQ(uv->GetNbSubTexturePerLine(), 1u);
    uv->SetBase(3.0f, 4.0f);
    // Setting the current type again resets nothing, so Base keeps (3, 4).
    uv->SetSignalType(UV::Type_TransSubTexture); // unchanged type: nothing
    EXPECT_EQ(uv->GetBase(), (GmVec2{3.0f, 4.0f}));

    // Leaving CopySubTexture releases the copy bitmap; TransLinear resets Base and Amplitude.
    uv->SetSignalType(UV::Type_CopySubTexture);
    EXPECT_EQ(uv->GetNbSubTexture(), 1u);
    EXPECT_FALSE(uv->HasCopyFlag(UV::Copy_MipMapping | UV::Copy_Blending | UV::Copy_SmoothBlend));
    CMwNodRef<CPlugBitmap> source = PlainBitmap(32, 32);
    uv->SetBitmapCopy(source.Get());
    // The layer holds its own reference while the type is 5: the count goes from 1 to 2, and back
    // to 1 on leaving the type.
    EXPECT_EQ(source->GetRefCount(), 2u);
    uv->SetSignalType(UV::Type_TransLinear);
    EXPECT_EQ(uv->GetBitmapCopy(), nullptr);
    EXPECT_EQ(source->GetRefCount(), 1u);
    EXPECT_EQ(uv->GetBase(), (GmVec2{0.0f, 0.0f}));
    EXPECT_EQ(uv->GetAmplitude(), (GmVec2{1.0f, 1.0f}));
    uv->SetBitmapCopy(source.Get());
    // Outside type 5 SetBitmapCopy keeps nothing.
    EXPECT_EQ(uv->GetBitmapCopy(), nullptr) << "only under type 5";
    uv->SetSignalType(UV::Type_Reset);
    EXPECT_EQ(uv->GetBase(), (GmVec2{0.0f, 0.0f}));
}

TEST(FuncShaderLayerUV, MemberRules)
{
    CMwNodRef<UV> uv = LayerUV(UV::Type_Rotate);
    CMwMemberPath path;
    auto setReal = [&](u32 member, f32 v, s64 index = -1)
    {
        PathTo(path, member, index);
        return uv->ParamSet(&path, &v);
    };
    auto setNat = [&](u32 member, u32 v)
    {
        PathTo(path, member);
        return uv->ParamSet(&path, &v);
    };
    auto getReal = [&](u32 member, s64 index = -1)
    {
        CMwValueHolder out;
        PathTo(path, member, index);
        EXPECT_EQ(uv->ParamGet(&path, &out), MwParam_Ok);
        return *static_cast<const f32*>(out.m_Value);
    };
    // Angles: raising the start raises the end, lowering the end lowers the start.
    ASSERT_EQ(setReal(UV::MemberAngleEnd, 200.0f), MwParam_Ok);
    ASSERT_EQ(setReal(UV::MemberAngleStart, 300.0f), MwParam_Ok);
    EXPECT_EQ(uv->GetAngleStart(), 300.0f);
    EXPECT_EQ(uv->GetAngleEnd(), 300.0f);
    setReal(UV::MemberAngleEnd, 100.0f);
    EXPECT_EQ(uv->GetAngleStart(), 100.0f);
    EXPECT_EQ(uv->GetAngleEnd(), 100.0f);

    // A Vec2 set whole or by component; its length read.
    const GmVec2 base{3.0f, 4.0f};
    PathTo(path, UV::MemberBase);
    ASSERT_EQ(uv->ParamSet(&path, &base), MwParam_Ok);
    setReal(UV::MemberBase, 0.25f, 0);
    EXPECT_EQ(uv->GetBase(), (GmVec2{0.25f, 4.0f}));
    setReal(UV::MemberBase, 3.0f, 0);
    // With Base (3, 4) again, the length index reads 5, the norm of the vector.
    EXPECT_EQ(getReal(UV::MemberBase, MwPathIndex_Length), 5.0f);
    EXPECT_EQ(getReal(UV::MemberBase, 1), 4.0f);

    // Counts stored as at least 1, cells computed after each set.
    uv->SetSignalType(UV::Type_TransSubTexture);
    // A count of 0 is stored as 1.
    ASSERT_EQ(setNat(UV::MemberNbSubTexturePerLine, 0), MwParam_Ok);
    EXPECT_EQ(uv->GetNbSubTexturePerLine(), 1u);
    setNat(UV::MemberNbSubTexture, 6);
    setNat(UV::MemberNbSubTexturePerLine, 4);
    // 6 cells at 4 per line take 2 rows, so each cell is 1/4 wide and 1/2 high.
    EXPECT_EQ(uv->GetCellScaleU(), 0.25f);
    EXPECT_EQ(uv->GetCellScaleV(), 0.5f);
    setNat(UV::MemberNbSubTexture, 0);
    EXPECT_EQ(uv->GetNbSubTexture(), 1u);

    // Options, flags and the type through their members.
    setNat(UV::MemberEnablePingPong, 1);
    setNat(UV::MemberEnableSmooth, 1);
    // Both options on read back as 3.
    EXPECT_EQ(uv->GetOptions(), 3u);
    setNat(UV::MemberLayer, 3);
    EXPECT_EQ(uv->GetLayer(), 3u);
    setNat(UV::MemberSignalType, UV::Type_CopySubTexture);
    EXPECT_EQ(uv->GetSignalType(), 5u);
    setNat(UV::MemberEnableBlending, 1);
    EXPECT_TRUE(uv->HasCopyFlag(UV::Copy_Blending));

    // Under type 5 Offset and Scale change nothing; BitmapCopy takes bitmaps only.
    const u32 flags = uv->HasCopyFlag(0xF) ? 1 : 0;
    const GmVec2 offset{7.0f, 8.0f};
    PathTo(path, UV::MemberOffset);
    uv->ParamSet(&path, &offset);
    PathTo(path, UV::MemberScale);
    uv->ParamSet(&path, &offset);
    EXPECT_TRUE(uv->HasCopyFlag(UV::Copy_Blending));
    EXPECT_EQ(uv->HasCopyFlag(0xF) ? 1u : 0u, flags);
    CMwNodRef<CPlugBitmap> source = PlainBitmap(64, 32);
    CMwNodRef<UV> other = new UV;
    PathTo(path, UV::MemberBitmapCopy);
    // A node that is not a bitmap is refused.
    EXPECT_NE(uv->ParamSet(&path, other.Get()), MwParam_Ok);
    PathTo(path, UV::MemberBitmapCopy);
    ASSERT_EQ(uv->ParamSet(&path, source.Get()), MwParam_Ok);
    EXPECT_EQ(uv->GetBitmapCopy(), source.Get());
    CMwValueHolder out;
    PathTo(path, UV::MemberBitmapCopy);
    ASSERT_EQ(uv->ParamGet(&path, &out), MwParam_Ok);
    EXPECT_EQ(out.m_Value, source.Get());
}

TEST(FuncShaderLayerUV, TransformsOfEachType)
{
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({Diffuse});
    CMwNodRef<UV> uv = LayerUV(UV::Type_TransLinear);
    uv->SetBase(0.5f, 0.0f);
    uv->SetAmplitude(1.0f, 2.0f);
    // Phase 0.25 gives Base + 0.25 × Amplitude: (0.5 + 0.25, 0 + 0.5) = (0.75, 0.5), with an
    // identity matrix.
    uv->Apply(0.25f, material.Get());
    ExpectTransform(TransformOf(*material), {1, 0, 0, 1, 0.75f, 0.5f}, "TransLinear");

    // PingPong: phases 0 and 1 give 1, phase 0.5 gives 0.
    uv->SetOption(UV::Option_PingPong, true);
    // With PingPong the factor is 1 at phase 0, so the translation is Base + Amplitude = (1.5, 2);
    // at 0.5 the factor is 0, leaving Base alone.
    uv->Apply(0.0f, material.Get());
    ExpectTransform(TransformOf(*material), {1, 0, 0, 1, 1.5f, 2.0f}, "PingPong at 0");
    uv->Apply(0.5f, material.Get());
    ExpectTransform(TransformOf(*material), {1, 0, 0, 1, 0.5f, 0.0f}, "PingPong at 0.5");
    uv->SetOption(UV::Option_PingPong, false);
    uv->SetOption(UV::Option_Smooth, true);
    // Smooth at phase 0.5 gives a factor of 0.5: (0.5 + 0.5, 0 + 1) = (1, 1).
    uv->Apply(0.5f, material.Get());
    ExpectTransform(TransformOf(*material), {1, 0, 0, 1, 1.0f, 1.0f}, "Smooth at 0.5");

    CMwNodRef<UV> circular = LayerUV(UV::Type_TransCircular);
    circular->Apply(0.25f, material.Get());
    ExpectTransform(TransformOf(*material), {1, 0, 0, 1, 0.0f, 1.0f}, "TransCircular");

    CMwNodRef<UV> rotate = LayerUV(UV::Type_Rotate);
    // A quarter of the default 0 to 360 range is 90 degrees; rotating about the default centre
    // (0.5, 0.5) leaves translation (1, 0).
    rotate->Apply(0.25f, material.Get());
    ExpectTransform(TransformOf(*material), {0, -1, 1, 0, 1.0f, 0.0f}, "Rotate 90 about (0.5, 0.5)");

    CMwNodRef<UV> cells = LayerUV(UV::Type_TransSubTexture);
    cells->SetNbSubTexture(6);
    cells->SetNbSubTexturePerLine(4);
    // Phase 1 lands on the last of 6 cells, cell 5: column 5 mod 4 = 1, row 1, so translation
    // (0.25, 0.5).
    cells->Apply(1.0f, material.Get());
    ExpectTransform(TransformOf(*material), {0.25f, 0, 0, 0.5f, 0.25f, 0.5f}, "cell 5 of 6, 4 per line");
    // 6 × 0.4 = 2.4 gives cell 2: column 2, row 0, translation (0.5, 0).
    cells->Apply(0.4f, material.Get());
    ExpectTransform(TransformOf(*material), {0.25f, 0, 0, 0.5f, 0.5f, 0.0f}, "cell 2");

    CMwNodRef<UV> linearScale = LayerUV(UV::Type_TransLinearScale);
    linearScale->SetScale(2.0f, 3.0f);
    linearScale->Apply(0.5f, material.Get());
    ExpectTransform(TransformOf(*material), {2, 0, 0, 3, 0.5f, 0.5f}, "TransLinearScale");

    CMwNodRef<UV> scale = LayerUV(UV::Type_Scale);
    scale->SetOffset(0.5f, 0.5f);
    // At phase 1 the scale is Base 1 + Amplitude 0.5 = 1.5 on both axes, with the offset (0.5,
    // 0.5) moving the translation.
    scale->Apply(1.0f, material.Get());
    ExpectTransform(TransformOf(*material), {1.5f, 0, 0, 1.5f, -0.75f, -0.75f}, "Scale");

    // Reset removes the transform an earlier type made; so does Unapply.
    LayerUV(UV::Type_Reset)->Apply(0.5f, material.Get());
    EXPECT_TRUE(TransformOf(*material).empty());
    scale->Apply(1.0f, material.Get());
    scale->Unapply(material.Get());
    EXPECT_TRUE(TransformOf(*material).empty());

    // A shader without the map at Layer, or not a shader: nothing.
    CMwNodRef<UV> otherLayer = LayerUV(UV::Type_TransLinear);
    // The material has only a Diffuse map, so EnvMap is missing, 200 names no slot, and the layer
    // itself is no material; after all three Apply calls Diffuse still has no transform.
    otherLayer->SetLayer(CPlugShaderMaterial::Map_EnvMap);
    otherLayer->Apply(0.5f, material.Get());
    otherLayer->SetLayer(200);
    otherLayer->Apply(0.5f, material.Get());
    otherLayer->Apply(0.5f, otherLayer.Get());
    EXPECT_TRUE(TransformOf(*material).empty());
}

TEST(FuncShaderLayerUV, CountsOfZeroFromFilesOrBaseNeverDivide)
{
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({Diffuse});
    for (u32 type : {u32{UV::Type_TransSubTexture}, u32{UV::Type_CopySubTexture}})
    {
        CMwNodRef<UV> uv = LayerUV(type);
        // Eight zero bytes read as chunk 0x05015012 leave the count at 0 instead of the 1 a setter
        // would store.
        CMemoryArchive zeros(std::vector<u8>(8, 0));
        ASSERT_EQ(uv->ArchiveChunk(zeros.Get(), 0x05015012), 0u);
        EXPECT_EQ(uv->GetNbSubTexture(), 0u) << "kept as read";
        CMwNodRef<CPlugBitmap> source = PlainBitmap(16, 16);
        uv->SetBitmapCopy(source.Get());
        // Apply with a zero count must not divide by it; the test passes if nothing traps.
        uv->Apply(0.7f, material.Get());
        // Writing Base (0, 0) zeroes the shared words again before UpdateCells.
        uv->SetBase(0.0f, 0.0f); // words A and B shared with Base
        uv->UpdateCells();
        uv->Apply(1.0f, material.Get());
    }
    CMwNodRef<UV> cells = LayerUV(UV::Type_TransSubTexture);
    cells->SetBase(0.0f, 0.0f);
    cells->UpdateCells();
    // With zero counts, UpdateCells gives cells of scale 1.
    EXPECT_EQ(cells->GetCellScaleU(), 1.0f);
    EXPECT_EQ(cells->GetCellScaleV(), 1.0f);
}

TEST(FuncShaderLayerUV, CellSizesAndDirectCopy)
{
    // The next power of two at or above n, with 0 mapped to 2: 3 gives 4, 17 gives 32.
    EXPECT_EQ(UV::RoundCellSize(0), 2u);
    EXPECT_EQ(UV::RoundCellSize(1), 1u);
    EXPECT_EQ(UV::RoundCellSize(3), 4u);
    EXPECT_EQ(UV::RoundCellSize(16), 16u);
    EXPECT_EQ(UV::RoundCellSize(17), 32u);

    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({Diffuse});
    CPlugBitmap* target = material->GetMap(Diffuse)->GetBitmap();
    CMwNodRef<CPlugBitmap> source = PlainBitmap(64, 32);
    CMwNodRef<UV> uv = LayerUV(UV::Type_CopySubTexture);
    uv->SetNbSubTexture(8);
    uv->SetNbSubTexturePerLine(4);
    uv->SetBitmapCopy(source.Get());
    // 64 × 32 split into 4 columns and 8 / 4 = 2 rows gives 16 × 16 cells, both powers of two,
    // hence Copy_Direct.
    EXPECT_EQ(uv->GetCellWidth(), 16u);
    EXPECT_EQ(uv->GetCellHeight(), 16u);
    EXPECT_TRUE(uv->HasCopyFlag(UV::Copy_Direct));

    // Cell 5 (J = 5.6): column 1, row 1.
    uv->Apply(0.7f, material.Get());
    EXPECT_EQ(target->GetDynamicKind(), u32{CPlugBitmap::Kind_Copy});
    ASSERT_TRUE(target->GetImage());
    EXPECT_EQ(target->GetImage()->GetWidth(), 16u);
    EXPECT_EQ(target->GetImage()->GetHeight(), 16u);
    SPlugBitmapCopy* copy = target->GetCopyRecord();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->m_Sources.GetCount(), 1u);
    EXPECT_EQ(copy->m_Sources[0].m_Source, source.Get());
    EXPECT_EQ(copy->m_Sources[0].m_RectCount, 1u);
    ASSERT_EQ(copy->m_Rects.GetCount(), 1u);
    EXPECT_TRUE(SameRect(copy->m_Rects[0], 16, 16, 32, 32));

    // A pending copy stays; once done, the same cell is not copied again.
    uv->Apply(0.1f, material.Get());
    EXPECT_TRUE(SameRect(copy->m_Rects[0], 16, 16, 32, 32));
    // Emptying the sources marks the request done; asking for cell 5 again adds nothing, while
    // phase 0.1 gives cell 0 and a new request.
    copy->m_Sources.SetCount(0);
    uv->Apply(0.7f, material.Get());
    EXPECT_EQ(copy->m_Sources.GetCount(), 0u);
    uv->Apply(0.1f, material.Get());
    EXPECT_EQ(copy->m_Sources.GetCount(), 1u);
    EXPECT_TRUE(SameRect(copy->m_Rects[0], 0, 0, 16, 16));

    // A phase past 1 (a stopped clock's) stays on the last cell, inside the source.
    copy->m_Sources.SetCount(0);
    // Phase 1.5 stays on the last cell, 7: column 3, row 1, rect (48, 16) to (64, 32); a negative
    // phase stays on cell 0.
    uv->Apply(1.5f, material.Get());
    EXPECT_TRUE(SameRect(copy->m_Rects[0], 48, 16, 64, 32));
    copy->m_Sources.SetCount(0);
    uv->Apply(-3.0f, material.Get());
    EXPECT_TRUE(SameRect(copy->m_Rects[0], 0, 0, 16, 16));

    // Cells that are not powers of two, or blending, clear the direct bit.
    CMwNodRef<CPlugBitmap> odd = PlainBitmap(48, 20);
    // 48 × 20 gives 12 × 10 cells, rounded to 16 × 16, so the direct bit is cleared.
    uv->SetBitmapCopy(odd.Get());
    EXPECT_EQ(uv->GetCellWidth(), 12u);
    EXPECT_EQ(uv->GetCellHeight(), 10u);
    EXPECT_EQ(uv->GetCellWidthPow2(), 16u);
    EXPECT_EQ(uv->GetCellHeightPow2(), 16u);
    EXPECT_FALSE(uv->HasCopyFlag(UV::Copy_Direct));
    uv->SetBitmapCopy(source.Get());
    uv->SetCopyFlag(UV::Copy_Blending, true);
    EXPECT_FALSE(uv->HasCopyFlag(UV::Copy_Direct));

    // A source without an image counts as 0 x 0.
    CMwNodRef<CPlugBitmap> empty = new CPlugBitmap;
    // An imageless source gives cells 0 wide, rounded to 2, and Apply must still run.
    uv->SetBitmapCopy(empty.Get());
    EXPECT_EQ(uv->GetCellWidth(), 0u);
    EXPECT_EQ(uv->GetCellWidthPow2(), 2u);
    uv->Apply(0.5f, material.Get());
}

TEST(FuncShaderLayerUV, BlendedCopy)
{
    CMwNodRef<CPlugShaderMaterial> material = MaterialWithMaps({Diffuse});
    CPlugBitmap* target = material->GetMap(Diffuse)->GetBitmap();
    CMwNodRef<CPlugBitmap> source = PlainBitmap(64, 32);
    CMwNodRef<UV> uv = LayerUV(UV::Type_CopySubTexture);
    uv->SetNbSubTexture(8);
    uv->SetNbSubTexturePerLine(4);
    uv->SetCopyFlag(UV::Copy_Blending, true);
    uv->SetBitmapCopy(source.Get());

    // Cell 3 is column 3, row 0, rect (48, 0) to (64, 16); cell 4 is column 0, row 1, rect (0, 16)
    // to (16, 32); the weight is 1 minus the fraction 0.99996.
    uv->Apply(0.5f, material.Get()); // J = 3.99996: cell 3, then cell 4
    EXPECT_EQ(target->GetDynamicKind(), u32{CPlugBitmap::Kind_Blend});
    ASSERT_TRUE(target->GetImage());
    EXPECT_EQ(target->GetImage()->GetWidth(), 16u);
    // The blend target is a 16-wide image stored as Render with wanted colour depth 2.
    EXPECT_EQ(target->GetMapStore(), u32{CPlugBitmap::Render});
    EXPECT_EQ(target->GetWantedColorDepth(), 2u);
    SPlugBitmapBlend* blend = target->GetBlendRecord();
    ASSERT_TRUE(blend);
    EXPECT_EQ(blend->m_Source, source.Get());
    EXPECT_TRUE(SameRect(blend->m_RectA, 48, 0, 64, 16));
    EXPECT_TRUE(SameRect(blend->m_RectB, 0, 16, 16, 32));
    EXPECT_NEAR(blend->m_Weight, 1.0f - 0.99996f, 1e-4f);

    // Not consumed yet: nothing changes; consumed: the next request, the last cell wrapping to 0.
    uv->Apply(0.1f, material.Get());
    EXPECT_TRUE(SameRect(blend->m_RectA, 48, 0, 64, 16));
    // The test marks the request consumed by writing -1 to its weight, which lets the next Apply
    // write a new one.
    blend->m_Weight = -1.0f;
    uv->SetCopyFlag(UV::Copy_SmoothBlend, true);
    // Phase 1 gives cells 7 and 0, the last wrapping to the first; SmoothBlend maps the fraction
    // 0.99992 through (cos(f π) + 1) / 2 to a weight near 0.
    uv->Apply(1.0f, material.Get());
    EXPECT_TRUE(SameRect(blend->m_RectA, 48, 16, 64, 32));
    EXPECT_TRUE(SameRect(blend->m_RectB, 0, 0, 16, 16));
    EXPECT_NEAR(blend->m_Weight, (std::cos(0.99992f * 3.1415927f) + 1.0f) * 0.5f, 1e-4f);
    EXPECT_GE(blend->m_Weight, 0.0f);
    // A phase far outside [0, 1] still gives a weight in [0, 1].
    blend->m_Weight = -1.0f;
    uv->SetCopyFlag(UV::Copy_SmoothBlend, false);
    // Phase 40, far past 1, still gives a weight within [0, 1].
    uv->Apply(40.0f, material.Get());
    EXPECT_GE(blend->m_Weight, 0.0f);
    EXPECT_LE(blend->m_Weight, 1.0f);
}

TEST(FuncShaderLayerUV, ChunkListAndWrittenChunks)
{
    CMwNodRef<UV> uv = LayerUV(UV::Type_Rotate);
    // 25 chunks: index 3 is 0x0500B002, and indexes 4 to 24 run from 0x05015000 to 0x05015014.
    ASSERT_EQ(uv->GetChunkCount(), 25u);
    EXPECT_EQ(uv->GetChunkId(3), 0x0500B002u);
    for (u32 i = 0; i < 21; ++i)
        EXPECT_EQ(uv->GetChunkId(4 + i), 0x05015000u + i);
    // 19 members, the last with id 0x0501500F.
    EXPECT_EQ(uv->GetMemberCount(), 19u);
    EXPECT_EQ(uv->GetMemberId(18), 0x0501500Fu);
    // Only these three chunks carry MwChunk_Write; every other listed chunk is read only.
    const u32 written[] = {0x0500B002, 0x05015004, 0x05015014};
    for (u32 i = 0; i < uv->GetChunkCount(); ++i)
    {
        const u32 id = uv->GetChunkId(i);
        const bool isWritten = std::find(std::begin(written), std::end(written), id) != std::end(written);
        EXPECT_EQ((uv->GetChunkFlags(id) & MwChunk_Write) != 0, isWritten) << std::hex << id;
    }
    // Under Reset the last chunk drops its write flag.
    uv->SetSignalType(UV::Type_Reset);
    EXPECT_EQ(uv->GetChunkFlags(0x05015014), MwChunk_Read);
}

TEST(FuncShaderLayerUV, RoundTripsOfEachType)
{
    CFuncRoundTrip roundTrip;
    // Seed names indexed first by binary or text, then by type 0 to 7.
    const char* names[2][8] = {
        {"layer_uv_linear_binary", "layer_uv_circular_binary", "layer_uv_rotate_binary",
         "layer_uv_cells_binary", "layer_uv_linear_scale_binary", "layer_uv_copy_binary",
         "layer_uv_scale_binary", "layer_uv_reset_binary"},
        {"layer_uv_linear_text", "layer_uv_circular_text", "layer_uv_rotate_text", "layer_uv_cells_text",
         "layer_uv_linear_scale_text", "layer_uv_copy_text", "layer_uv_scale_text", "layer_uv_reset_text"}};
    for (bool text : {false, true})
        for (u32 type = 0; type < 8; ++type)
        {
            CMwNodRef<UV> uv = LayerUV(type);
            uv->SetLayer(3);
            uv->SetOption(UV::Option_Smooth, true);
            uv->SetPeriod(2.5f);
            CMwNodRef<CPlugBitmap> source = PlainBitmap(32, 32);
            // The cell types take counts, SmoothBlend and, for type 5, a 32 × 32 source; the
            // others take Base, Amplitude and Offset.
            if (type == UV::Type_TransSubTexture || type == UV::Type_CopySubTexture)
            {
                uv->SetNbSubTexture(4);
                uv->SetNbSubTexturePerLine(2);
                uv->SetCopyFlag(UV::Copy_SmoothBlend, true);
                uv->SetBitmapCopy(source.Get());
            }
            else
            {
                uv->SetBase(0.25f, 0.5f);
                uv->SetAmplitude(2.0f, 4.0f);
                uv->SetOffset(0.125f, 8.0f);
            }
            CMwNodRef<UV> copy = CopyWithFuncSeed(roundTrip, uv.Get(), text, names[text][type]);
            ASSERT_TRUE(copy) << type;
            EXPECT_EQ(copy->GetSignalType(), type);
            EXPECT_EQ(copy->GetLayer(), 3u);
            EXPECT_EQ(copy->GetOptions(), u32{UV::Option_Smooth});
            EXPECT_EQ(copy->GetPeriod(), 2.5f);
            if (type == UV::Type_TransSubTexture || type == UV::Type_CopySubTexture)
            {
                EXPECT_EQ(copy->GetNbSubTexture(), 4u);
                EXPECT_EQ(copy->GetNbSubTexturePerLine(), 2u);
            }
            if (type == UV::Type_CopySubTexture)
            {
                ASSERT_TRUE(copy->GetBitmapCopy());
                // The copy's bitmap has a single reference, held by the copy, and 32 / 2 = 16
                // gives its cell width.
                EXPECT_EQ(copy->GetBitmapCopy()->GetRefCount(), 1u);
                EXPECT_TRUE(copy->HasCopyFlag(UV::Copy_SmoothBlend));
                EXPECT_EQ(copy->GetCellWidth(), 16u);
            }
            else if (type == UV::Type_TransSubTexture)
                EXPECT_EQ(copy->GetCellScaleV(), 0.5f);
            else if (type != UV::Type_Reset)
            {
                EXPECT_EQ(copy->GetBase(), (GmVec2{0.25f, 0.5f}));
                // Offset is compared only for these three types.
                const bool hasOffset = type == UV::Type_TransCircular || type == UV::Type_TransLinearScale ||
                                       type == UV::Type_Scale;
                if (hasOffset)
                {
                    EXPECT_EQ(copy->GetOffset(), (GmVec2{0.125f, 8.0f}));
                }
            }
        }
}

TEST(FuncShaderLayerUV, OlderChunks)
{
    // 0x05015002: layer, period, type through SetSignalType.
    CMwNodRef<UV> uv = new UV;
    std::vector<u8> bytes;
    // Chunk 0x05015002 holds the layer word 2, the period 3.0, then the type word; the type goes
    // through SetSignalType, so Rotate's Base (0.5, 0.5) is set.
    PutU32(bytes, 2);
    const std::vector<u8> period = RealBytes({3.0f});
    bytes.insert(bytes.end(), period.begin(), period.end());
    PutU32(bytes, UV::Type_Rotate);
    CMemoryArchive typePeriod(bytes);
    uv->ArchiveChunk(typePeriod.Get(), 0x05015002);
    EXPECT_EQ(uv->GetLayer(), 2u);
    EXPECT_EQ(uv->GetPeriod(), 3.0f);
    EXPECT_EQ(uv->GetSignalType(), 2u);
    EXPECT_EQ(uv->GetBase(), (GmVec2{0.5f, 0.5f}));

    // 0x05015003: the type word then the period; 0x0501500C: counts and PingPong, then the cells.
    std::vector<u8> word = {UV::Type_TransSubTexture, 1, 1, 0};
    const std::vector<u8> negative = RealBytes({-1.0f});
    word.insert(word.end(), negative.begin(), negative.end());
    CMemoryArchive wordPeriod(word);
    uv->ArchiveChunk(wordPeriod.Get(), 0x05015003);
    EXPECT_EQ(uv->GetSignalType(), 3u);
    EXPECT_EQ(uv->GetLayer(), 1u);
    EXPECT_TRUE(uv->HasOption(UV::Option_PingPong));
    EXPECT_EQ(uv->GetPeriod(), -1.0f);
    // Counts 6 and 4, then a zero word that turns PingPong off; the cell scales follow, 1/4 and
    // 1/2.
    CMemoryArchive counts(std::vector<u8>{6, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
    uv->ArchiveChunk(counts.Get(), 0x0501500C);
    EXPECT_FALSE(uv->HasOption(UV::Option_PingPong));
    EXPECT_EQ(uv->GetCellScaleU(), 0.25f);
    EXPECT_EQ(uv->GetCellScaleV(), 0.5f);
    CMemoryArchive empty(std::vector<u8>{});
    // Each of these older ids reads nothing and returns 0 on an empty archive.
    for (u32 id : {0x05015000u, 0x05015001u, 0x05015005u, 0x05015006u, 0x05015007u, 0x05015008u})
        EXPECT_EQ(uv->ArchiveChunk(empty.Get(), id), 0u);
    // Two reals become Base.
    CMemoryArchive base(RealBytes({0.75f, 2.0f}));
    uv->ArchiveChunk(base.Get(), 0x0501500B);
    EXPECT_EQ(uv->GetBase(), (GmVec2{0.75f, 2.0f}));
}

TEST(FuncShaderLayerUV, CopyStateSurvivesFloatChunksAndReferencesAreChecked)
{
    CMwNodRef<CPlugBitmap> source = PlainBitmap(32, 32);
    CMwNodRef<UV> uv = LayerUV(UV::Type_CopySubTexture);
    uv->SetCopyFlag(UV::Copy_Blending, true);
    uv->SetBitmapCopy(source.Get());
    // The float chunks of types 1, 4 and 6 under type 5: read and dropped.
    for (u32 id : {0x0501500Au, 0x0501500Du, 0x05015013u})
    {
        // Each body of six reals is read to its end yet changes no copy setting under type 5.
        CMemoryArchive floats(RealBytes({1, 2, 3, 4, 5, 6}));
        ASSERT_EQ(uv->ArchiveChunk(floats.Get(), id), 0u);
        EXPECT_EQ(floats.Stream().GetRemaining(), 0u);
    }
    EXPECT_EQ(uv->GetBitmapCopy(), source.Get());
    EXPECT_TRUE(uv->HasCopyFlag(UV::Copy_Blending));
    EXPECT_EQ(uv->GetNbSubTexture(), 1u);

    // The copy chunk's reference: a bitmap, or the read fails.
    const std::vector<u8> body = {4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    CMwNodRef<CPlugBitmap> next = PlainBitmap(64, 64);
    CMwNodRef<UV> notABitmap = new UV;
    // A reference that is not a bitmap fails the read.
    EXPECT_TRUE(CListedRefsArchive(body, {notABitmap.Get()}).ReadFails(*uv, 0x05015011));
    // A bitmap reference replaces the source, so the old source is back to one reference, and the
    // count and flags come from the body.
    EXPECT_FALSE(CListedRefsArchive(body, {next.Get()}).ReadFails(*uv, 0x05015011));
    EXPECT_EQ(uv->GetBitmapCopy(), next.Get());
    EXPECT_EQ(source->GetRefCount(), 1u);
    EXPECT_EQ(uv->GetNbSubTexture(), 4u);
    EXPECT_TRUE(uv->HasCopyFlag(UV::Copy_MipMapping));
    EXPECT_FALSE(uv->HasCopyFlag(UV::Copy_Blending));
    EXPECT_EQ(uv->GetCellWidth(), 32u) << "cells computed after the read";

    // A bitmap read while the type is not 5 is not kept: the read fails.
    CMwNodRef<UV> linear = LayerUV(UV::Type_TransLinear);
    // Under type 1 a bitmap is not kept, so the read fails; a null reference reads fine.
    EXPECT_TRUE(CListedRefsArchive(body, {next.Get()}).ReadFails(*linear, 0x05015011));
    EXPECT_EQ(linear->GetBitmapCopy(), nullptr);
    EXPECT_FALSE(CListedRefsArchive(body, {nullptr}).ReadFails(*linear, 0x05015011));
    // next is held by the test and by uv only.
    EXPECT_EQ(next->GetRefCount(), 2u);
}
