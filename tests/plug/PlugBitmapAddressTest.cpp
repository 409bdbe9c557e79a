/*
 * Tests the texture address settings of a shader material map through member paths, setters and
 * the archive: defaults, which changes notify the owning material, the keyed effect values, the UV
 * transforms and the bitmap member, how chunk tails are read, and what survives a save and load.
 * The helpers reach members by id with ParamGet and ParamSet, and ReadChunk feeds one chunk from
 * words written byte by byte. Addresses made through CPlugShaderMaterial::SetMapBitmap know their
 * owner, and TellsShader reports whether a step told it. The last test checks each listed class of
 * these folders in the registry and the resource engine.
 */
#include "plug/image/PlugBitmapAddress.h"
#include "PlugShaderTestUtil.h"
#include "foundation/base/ClassicArchive.h"
#include "foundation/base/ClassicBufferMemory.h"
#include "foundation/param/MwMemberPath.h"
#include "plug/base/PlugEngine.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderMaterial.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
u32 GetNatural(CMwNod& nod, u32 memberId)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    CMwValueHolder out;
    EXPECT_EQ(nod.ParamGet(&path, &out), MwParam_Ok) << std::hex << memberId;
    // A holder with no value gives a sentinel, so a failed read cannot pass as a default of 0.
    return out.m_Value ? *static_cast<const u32*>(out.m_Value) : 0xDEADu;
}

u32 SetMember(CMwNod& nod, u32 memberId, const void* value)
{
    CMwMemberPath path;
    path.SetFromMemberIds({memberId});
    return nod.ParamSet(&path, value);
}

// Reads one chunk of an address from hand-made binary bytes.
void ReadChunk(CMwNod& nod, u32 chunkId, const std::vector<u32>& words)
{
    CClassicBufferMemory stream;
    for (u32 w : words)
    {
        // Each word is split low byte first, so the stream holds the same bytes on any host.
        const u8 b[4] = {static_cast<u8>(w), static_cast<u8>(w >> 8), static_cast<u8>(w >> 16),
                         static_cast<u8>(w >> 24)};
        stream.Write(b, 4);
    }
    CClassicArchive ar;
    ar.OpenRead(&stream);
    try
    {
        // ArchiveChunk may throw on short input; the archive is closed on both paths before the
        // local stream goes out of scope.
        nod.ArchiveChunk(ar, chunkId);
    }
    catch (...)
    {
        ar.CloseRead(); // the stream is the caller's
        throw;
    }
    ar.CloseRead();
}
} // namespace

TEST(PlugBitmapAddress, DefaultsReadThroughMembers)
{
    CMwNodRef<CPlugBitmapAddress> a = new CPlugBitmapAddress;
    using A = CPlugBitmapAddress;
    EXPECT_EQ(GetNatural(*a, A::Member_WantedFiltering), CPlugBitmap::Filtering_Trilinear);
    EXPECT_EQ(GetNatural(*a, A::Member_GenerateUV), 0u);
    EXPECT_EQ(GetNatural(*a, A::Member_TexAddressU), 0u);
    EXPECT_EQ(GetNatural(*a, A::Member_TexAddressV), 0u);
    // All bits set, the unsigned form of -1.
    EXPECT_EQ(GetNatural(*a, A::Member_TexCoordIndex), 4294967295u);
    EXPECT_EQ(GetNatural(*a, A::Member_UVTransfoIso3), 0u);
    EXPECT_EQ(GetNatural(*a, A::Member_UVTransfoMat4), 0u);
    CMwNodRef<CPlugBitmapApply> apply = new CPlugBitmapApply;
    EXPECT_EQ(GetNatural(*apply, CPlugBitmapApply::Member_TextureOp), 1u); // "Modulate"
}

TEST(PlugBitmapAddress, OwnerIsToldAsTheSettersSay)
{
    CMwNodRef<CPlugShaderMaterial> owner = new CPlugShaderMaterial;
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    // The address comes back from the material, which makes the material the owner TellsShader
    // watches.
    CPlugBitmapAddress* a = owner->SetMapBitmap(CPlugShaderMaterial::Map_Diffuse, bitmap.Get(), 0, false);
    ASSERT_EQ(a->GetOwnerShader(), owner.Get());
    const u32 wrap = 0;
    const u32 trilinear = CPlugBitmap::Filtering_Trilinear;
    const u32 point = CPlugBitmap::Filtering_Point;
    const struct
    {
        const char* m_Name;
        std::function<void()> m_Step;
        bool m_Told;
    } cases[] = {
        {"address to its value", [&] { SetMember(*a, CPlugBitmapAddress::Member_TexAddressU, &wrap); }, true},
        {"filtering to its value",
         [&] { SetMember(*a, CPlugBitmapAddress::Member_WantedFiltering, &trilinear); }, false},
        {"filtering changed", [&] { SetMember(*a, CPlugBitmapAddress::Member_WantedFiltering, &point); },
         true},
        {"same bitmap", [&] { a->SetBitmap(bitmap.Get()); }, false},
        {"same bias", [&] { a->SetMipMapLodBias(0.0f); }, false},
        {"same generation", [&] { a->SetGenerateUV(0, false); }, false},
        {"projection changed", [&] { a->SetGenerateUV(0, true); }, true},
        {"reserved flags", [&] { a->SetReservedFlags(false, false); }, true},
    };
    // The cases run in order on one address, so each sees the state the previous ones left:
    // filtering starts at trilinear, so setting it again is silent, while point is a change.
    // Setting the U address or the reserved flags tells the owner even when nothing changes; the
    // bitmap, bias and UV generation tell it only when they change.
    for (const auto& c : cases)
        EXPECT_EQ(TellsShader(*owner, c.m_Step), c.m_Told) << c.m_Name;
}

TEST(PlugBitmapAddress, EffectValuesKeyedAddedOnceRemovedInOrder)
{
    CMwNodRef<CPlugShaderMaterial> owner = new CPlugShaderMaterial;
    CPlugBitmapAddress* a = owner->SetMapBitmap(CPlugShaderMaterial::Map_SelfIllum, nullptr, 0, false);
    // The first insertion of a key tells the owner.
    EXPECT_TRUE(TellsShader(*owner, [&] { a->AddOrRemoveFxValue(3, true); }));
    a->AddOrRemoveFxValue(1, true);
    a->AddOrRemoveFxValue(7, true);
    // Adding a key that is already present returns 0 and tells nothing.
    EXPECT_FALSE(TellsShader(*owner, [&] { EXPECT_EQ(a->AddOrRemoveFxValue(3, true), 0u); }));
    ASSERT_NE(a->FindFxValue(1), nullptr);
    // Index 3 of a newly added value reads 0.
    EXPECT_EQ(a->FindFxValue(1)[3], 0.0f);
    EXPECT_EQ(a->FindFxValue(9), nullptr);
    // Removing key 3 leaves keys 1 and 7 in their order.
    a->AddOrRemoveFxValue(3, false);
    ASSERT_EQ(a->GetFxValues().GetCount(), 2u);
    EXPECT_EQ(a->GetFxValues()[0].m_Key, 1u);
    EXPECT_EQ(a->GetFxValues()[1].m_Key, 7u);
    a->AddOrRemoveFxValue(1, false);
    a->AddOrRemoveFxValue(7, false);
    EXPECT_EQ(a->GetFxValues().GetCount(), 0u);
}

TEST(PlugBitmapAddress, TransformsAndBitmapMember)
{
    CMwNodRef<CPlugBitmapAddress> a = new CPlugBitmapAddress;
    const u32 on = 1;
    const u32 off = 0;
    SetMember(*a, CPlugBitmapAddress::Member_UVTransfoIso3, &on);
    SetMember(*a, CPlugBitmapAddress::Member_UVTransfoMat4, &on);
    EXPECT_NE(a->GetTexCoordTransfo(), nullptr);
    EXPECT_NE(a->GetTexCoordTransfoMat4(), nullptr);
    // Turning UVTransfoIso3 off also drops the Mat4 transform set just before.
    SetMember(*a, CPlugBitmapAddress::Member_UVTransfoIso3, &off);
    EXPECT_EQ(a->GetTexCoordTransfo(), nullptr);
    EXPECT_EQ(a->GetTexCoordTransfoMat4(), nullptr);

    // Setting a map texel switches GenerateUV to 13 and creates the Iso3 transform with the offset
    // as its translation.
    a->SetMapTexel(0.25f, 0.5f);
    EXPECT_EQ(a->GetGenerateUV(), 13u);
    ASSERT_NE(a->GetTexCoordTransfo(), nullptr);
    EXPECT_EQ(a->GetTexCoordTransfo()->m_Trans.x, 0.25f);

    CMwNodRef<CPlugBitmapAddress> other = new CPlugBitmapAddress;
    // A node that is not a bitmap is refused and the bitmap stays null.
    SetMember(*a, CPlugBitmapAddress::Member_Bitmap, other.Get());
    EXPECT_EQ(a->GetBitmap(), nullptr);
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    SetMember(*a, CPlugBitmapAddress::Member_Bitmap, bitmap.Get());
    EXPECT_EQ(a->GetBitmap(), bitmap.Get());
    // References from the test and from the address.
    EXPECT_EQ(bitmap->GetRefCount(), 2u);
}

TEST(PlugBitmapAddress, ChunkTailRules)
{
    // 0x09047003: index 0, both transforms, then the tail with GenerateUV 6
    // and enumerated values out of range.
    CMwNodRef<CPlugBitmapAddress> a = new CPlugBitmapAddress;
    CClassicBufferMemory stream;
    CClassicArchive ar;
    ar.OpenWrite(&stream);
    // Values are written in the chunk's order: index, transforms byte, filtering, generation,
    // projection, U, V, two reserved flags, bias.
    u32 index = 0, filtering = 9, generate = 6, projected = 0, u = 7, v = 2, r0 = 1, r1 = 0;
    u8 transforms = 3;
    f32 bias = -0.5f;
    ar.WriteNat32(&index);
    ar.WriteNat8(&transforms);
    ar.WriteNat32(&filtering);
    ar.WriteNat32(&generate);
    ar.WriteBool(&projected);
    ar.WriteNat32(&u);
    ar.WriteNat32(&v);
    ar.WriteBool(&r0);
    ar.WriteBool(&r1);
    ar.WriteReal(&bias);
    ar.CloseWrite();
    ar.OpenRead(&stream);
    a->ArchiveChunk(ar, CPlugBitmapAddress::ClassId + 3);
    ar.CloseRead();
    // A stored index of 0 is read back as -1.
    EXPECT_EQ(a->GetTexCoordIndex(), -1);
    // A transforms byte of 3 creates both transforms.
    EXPECT_NE(a->GetTexCoordTransfo(), nullptr);
    EXPECT_NE(a->GetTexCoordTransfoMat4(), nullptr);
    EXPECT_EQ(a->GetWantedFiltering(), CPlugBitmap::Filtering_Trilinear); // 9 is no filtering
    EXPECT_EQ(a->GetTexAddressU(), 0u);                                   // 7 is no address mode
    EXPECT_EQ(a->GetTexAddressV(), 2u);
    EXPECT_TRUE(a->GetReservedFlag(0));
    EXPECT_EQ(a->GetMipMapLodBias(), -0.5f);

    // Effect values: a count beyond the bytes left fails the read.
    EXPECT_THROW(ReadChunk(*a, CPlugBitmapAddress::ClassId + 2, {0x10000000, 1, 2}), CClassicBufferException);
    // The count of 0x10000000 above needs far more bytes than the two words after it, so that read
    // throws; here one value is read: key 3 then four floats, the first being the bit pattern of
    // 1.0f, six words in all.
    ReadChunk(*a, CPlugBitmapAddress::ClassId + 2, {1, 3, 0x3F800000, 0, 0, 0});
    ASSERT_NE(a->FindFxValue(3), nullptr);
    EXPECT_EQ(a->FindFxValue(3)[0], 1.0f);
}

class PlugBitmapAddressArchive : public CShaderArchiveTest
{
};

TEST_F(PlugBitmapAddressArchive, RoundTripKeepsSettingsAndLoadsIdentityTransforms)
{
    CMwNodRef<CPlugBitmapApply> a = new CPlugBitmapApply;
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    // Texture coordinate index 1 and texture op 12, both checked after loading.
    a->AttachWithOp(nullptr, bitmap.Get(), 1, 12);
    a->SetTexAddress(1, 3);
    a->SetWantedFiltering(CPlugBitmap::Filtering_Anisotropic);
    a->EnableUVTransfo(true, false);
    a->GetTexCoordTransfoMat4()->m[3] = 5.0f;
    a->AddOrRemoveFxValue(3, true);
    a->FindFxValue(3)[2] = 0.5f;
    CMwNodRef<CPlugBitmapApply> back = RoundTrip(a.Get());
    ASSERT_TRUE(back);
    EXPECT_NE(back->GetBitmap(), nullptr);
    EXPECT_EQ(back->GetTexCoordIndex(), 1);
    EXPECT_EQ(back->GetTextureOp(), 12u);
    EXPECT_EQ(back->GetTexAddressU(), 1u);
    EXPECT_EQ(back->GetTexAddressV(), 3u);
    EXPECT_EQ(back->GetWantedFiltering(), CPlugBitmap::Filtering_Anisotropic);
    EXPECT_EQ(back->GetTexCoordTransfo(), nullptr);
    ASSERT_NE(back->GetTexCoordTransfoMat4(), nullptr);
    // The loaded 4x4 transform exists but is identity, so the 5 written at m[3] is not kept, while
    // the effect value below is.
    EXPECT_EQ(back->GetTexCoordTransfoMat4()->m[3], 0.0f);
    ASSERT_NE(back->FindFxValue(3), nullptr);
    EXPECT_EQ(back->FindFxValue(3)[2], 0.5f);
}

// Every class of these folders answers the registry and, where it is served,
// the resource engine.
TEST(PlugShaderClasses, RegisteredAndServed)
{
    const struct
    {
        u32 m_Id;
        const char* m_Name;
        bool m_Served;
    } cases[] = {
        {0x09011000, "CPlugBitmap", true},         {0x09012000, "CPlugBitmapApply", true},
        {0x09047000, "CPlugBitmapAddress", true},  {0x09026000, "CPlugShaderApply", true},
        {0x09063000, "CPlugShaderMaterial", true}, {0x09067000, "CPlugShaderPass", true},
        {0x09068000, "CPlugShaderSprite", true},   {0x09069000, "CPlugShaderSpritePath", true},
        {0x09002000, "CPlugShader", false},        {0x09004000, "CPlugShaderGeneric", false},
    };
    CPlugEngine engine;
    for (const auto& c : cases)
    {
        // The registry lookup must give the expected name for each id.
        const CMwClassInfo* info = CMwClassRegistry::Global().Find(c.m_Id);
        ASSERT_NE(info, nullptr) << c.m_Name;
        EXPECT_STREQ(info->GetName(), c.m_Name);
        CMwNodRef<CMwNod> nod = engine.CreateNodByClassId(c.m_Id, nullptr);
        // CPlugShader and CPlugShaderGeneric are registered but the engine makes neither.
        EXPECT_EQ(nod.Get() != nullptr, c.m_Served) << c.m_Name;
        if (nod)
        {
            // A served node must be of the class asked for.
            EXPECT_EQ(nod->GetClassId(), c.m_Id);
        }
    }
}
