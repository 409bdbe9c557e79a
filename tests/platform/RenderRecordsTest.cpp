// The render layer's stored records (adapter identifier, capability record),
// the result names and the default state tables.
#include "platform/render/RenderRecords.h"
#include "platform/render/RenderDefaults.h"
#include "platform/render/RenderResult.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Builds a little-endian 32-bit value byte by byte, so the checks hold on any host byte order. The
// top byte is widened to uint32_t before the shift because a promoted int byte of 0x80 or more,
// shifted left by 24, would reach the sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Returns a float's bit pattern through memcpy, the form in which the records and state tables
// store floats. Comparing bits instead of float values makes the checks exact.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
} // namespace

TEST(RenderRecords, AdapterIdentifierFieldsSitAtTheirOffsetsLittleEndian)
{
    // Zero-initialised so every byte after each copied string stays zero; the whole-struct memcmp
    // at the end depends on that.
    SRenderAdapterIdentifier id{};
    std::strcpy(id.m_Driver, "drv.dll");
    std::strcpy(id.m_Description, "An adapter");
    // In the written bytes this 64-bit version is split into two little-endian words: 0x000A1133
    // at offset 1024 and 0x0006000E at 1028.
    id.m_DriverVersion = 0x0006000E000A1133ull;
    id.m_VendorId = 0x10DE;
    id.m_DeviceId = 0x0201;
    id.m_SubSysId = 0x11223344;
    id.m_Revision = 0xA1;
    // Fills the 16-byte identifier with 0xF0 to 0xFF, so its first byte at offset 1048 and its
    // last at 1063 each show where that end landed.
    for (uint8_t i = 0; i < 16; ++i)
        id.m_DeviceIdentifier[i] = static_cast<uint8_t>(0xF0 + i);
    id.m_WhqlLevel = 7;

    uint8_t bytes[SRenderAdapterIdentifier::ByteSize];
    // Expected layout: the driver string at 0, the description at 512, then 32-bit little-endian
    // fields from 1024, the identifier bytes copied raw at 1048, and the last field at 1064.
    RenderWriteAdapterIdentifier(id, bytes);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "drv.dll");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 512), "An adapter");
    EXPECT_EQ(ReadU32(bytes + 1024), 0x000A1133u); // low half of the version first
    EXPECT_EQ(ReadU32(bytes + 1028), 0x0006000Eu);
    EXPECT_EQ(ReadU32(bytes + 1032), 0x10DEu);
    EXPECT_EQ(ReadU32(bytes + 1036), 0x0201u);
    EXPECT_EQ(ReadU32(bytes + 1040), 0x11223344u);
    EXPECT_EQ(ReadU32(bytes + 1044), 0xA1u);
    EXPECT_EQ(bytes[1048], 0xF0);
    EXPECT_EQ(bytes[1063], 0xFF);
    EXPECT_EQ(ReadU32(bytes + 1064), 7u);

    SRenderAdapterIdentifier back{};
    RenderReadAdapterIdentifier(bytes, back);
    // Compares the whole struct byte for byte, so reading back must restore every field and leave
    // the unused string bytes zero, as in the source record.
    EXPECT_EQ(std::memcmp(&back, &id, sizeof(id)), 0);
}

TEST(RenderRecords, CapsRecordIs53FieldsInOrder)
{
    SRenderCaps caps{};
    uint32_t n = 0;
    // Number every field by its position, floats as their bits.
    SRenderCaps::ForEachField(
        caps,
        [&n](auto& field)
        {
            // if constexpr chooses by field type at compile time. Float fields get n + 0.5 and the
            // rest 1000 + n, so each stored word tells the field's position: field 44 holds 44.5
            // and field 7 holds 1007.
            if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, float>)
                field = static_cast<float>(n) + 0.5f;
            else
                field = 1000 + n;
            ++n;
        });
    // ForEachField must visit exactly 53 fields. Adding or removing one changes this count and
    // every offset after it.
    EXPECT_EQ(n, 53u);

    uint8_t bytes[SRenderCaps::ByteSize];
    // Each field takes four bytes at index × 4 with no gaps, which the spot checks below rely on;
    // floats are checked as their bits.
    RenderWriteCaps(caps, bytes);
    EXPECT_EQ(ReadU32(bytes + 7 * 4), 1007u);             // DevCaps
    EXPECT_EQ(ReadU32(bytes + 9 * 4), 1009u);             // RasterCaps
    EXPECT_EQ(ReadU32(bytes + 15 * 4), 1015u);            // TextureCaps
    EXPECT_EQ(ReadU32(bytes + 36 * 4), 1036u);            // TextureOpCaps
    EXPECT_EQ(ReadU32(bytes + 38 * 4), 1038u);            // MaxSimultaneousTextures
    EXPECT_EQ(ReadU32(bytes + 44 * 4), FloatBits(44.5f)); // MaxPointSize
    EXPECT_EQ(ReadU32(bytes + 49 * 4), 1049u);            // VertexShaderVersion
    EXPECT_EQ(ReadU32(bytes + 51 * 4), 1051u);            // PixelShaderVersion
    // Ties the named members to positions 36 and 44. A reordered struct fails here even when
    // writing and reading stay symmetric.
    EXPECT_EQ(caps.m_TextureOpCaps, 1036u);
    EXPECT_EQ(caps.m_MaxPointSize, 44.5f);

    SRenderCaps back{};
    RenderReadCaps(bytes, back);
    EXPECT_EQ(std::memcmp(&back, &caps, sizeof(caps)), 0);
}

TEST(RenderResults, NamesAndDescriptions)
{
    struct SCase
    {
        RenderResult m_Result;
        const char* m_Name;
    };
    // A code built by RenderMakeError from a raw value gets the same name as a named constant. A
    // value outside the known set is named "Unknown".
    const SCase cases[] = {
        {RenderOk, "D3D_OK"},
        {RenderOkFalse, "S_FALSE"},
        {RenderMakeError(0x88760868), "D3DERR_DEVICELOST"},
        {RenderErr_DeviceNotReset, "D3DERR_DEVICENOTRESET"},
        {RenderErr_NotAvailable, "D3DERR_NOTAVAILABLE"},
        {RenderErr_NotFound, "D3DERR_NOTFOUND"},
        {RenderErr_OutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY"},
        {RenderErr_InvalidCall, "D3DERR_INVALIDCALL"},
        {RenderErr_OutOfMemory, "E_OUTOFMEMORY"},
        {RenderErr_Fail, "E_FAIL"},
        {RenderMakeError(0x80001234), "Unknown"},
    };
    for (const SCase& c : cases)
    {
        EXPECT_STREQ(RenderResultName(c.m_Result), c.m_Name);
        // Every case, the unknown code included, must have a non-empty description; the unknown
        // one's is checked as "n/a" below.
        EXPECT_STRNE(RenderResultDescription(c.m_Result), "") << c.m_Name;
    }
    EXPECT_STREQ(RenderResultDescription(RenderMakeError(0x80001234)), "n/a");
    // The successful-but-false result still counts as success.
    EXPECT_TRUE(RenderSucceeded(RenderOkFalse));
    EXPECT_TRUE(RenderFailed(RenderErr_NotAvailable));
}

TEST(RenderDefaults, TablesHoldTheDocumentedDefaults)
{
    const auto& rs = RenderDefaultRenderStates;
    // Most states compare as small integers. FogEnd, FogDensity, the point sizes and PatchSegments
    // are floats held as bit patterns, hence FloatBits.
    EXPECT_EQ(rs[RenderState_ZEnable], 1u);
    EXPECT_EQ(rs[RenderState_FillMode], 3u);
    EXPECT_EQ(rs[RenderState_ShadeMode], 2u);
    EXPECT_EQ(rs[RenderState_SrcBlend], 2u);
    EXPECT_EQ(rs[RenderState_DestBlend], 1u);
    EXPECT_EQ(rs[RenderState_CullMode], 3u);
    EXPECT_EQ(rs[RenderState_ZFunc], 4u);
    EXPECT_EQ(rs[RenderState_AlphaFunc], 8u);
    EXPECT_EQ(rs[RenderState_FogEnd], FloatBits(1.0f));
    EXPECT_EQ(rs[RenderState_FogDensity], FloatBits(1.0f));
    EXPECT_EQ(rs[RenderState_StencilFunc], 8u);
    EXPECT_EQ(rs[RenderState_StencilMask], 0xFFFFFFFFu);
    EXPECT_EQ(rs[RenderState_TextureFactor], 0xFFFFFFFFu);
    EXPECT_EQ(rs[RenderState_Lighting], 1u);
    EXPECT_EQ(rs[RenderState_ColorVertex], 1u);
    EXPECT_EQ(rs[RenderState_LocalViewer], 1u);
    EXPECT_EQ(rs[RenderState_DiffuseMaterialSource], 1u);
    EXPECT_EQ(rs[RenderState_SpecularMaterialSource], 2u);
    EXPECT_EQ(rs[RenderState_PointSize], FloatBits(1.0f));
    EXPECT_EQ(rs[RenderState_PointScaleA], FloatBits(1.0f));
    EXPECT_EQ(rs[RenderState_PointSizeMax], FloatBits(1.0f));
    EXPECT_EQ(rs[RenderState_MultisampleAntialias], 1u);
    EXPECT_EQ(rs[RenderState_PatchSegments], FloatBits(1.0f));
    EXPECT_EQ(rs[RenderState_ColorWriteEnable], 0xFu);
    EXPECT_EQ(rs[RenderState_BlendOp], 1u);
    EXPECT_EQ(rs[RenderState_SoftwareVertexProcessing], 0u);

    const auto& ts = RenderDefaultStageStates;
    EXPECT_EQ(ts[RenderStage_ColorOp], 1u);
    EXPECT_EQ(ts[RenderStage_AlphaOp], 1u);
    EXPECT_EQ(ts[RenderStage_ColorArg1], 2u);
    EXPECT_EQ(ts[RenderStage_ColorArg2], 1u);
    EXPECT_EQ(ts[RenderStage_AddressU], 1u);
    EXPECT_EQ(ts[RenderStage_MagFilter], 1u);
    EXPECT_EQ(ts[RenderStage_MipFilter], 0u);
    EXPECT_EQ(ts[RenderStage_MaxAnisotropy], 1u);
    EXPECT_EQ(ts[RenderStage_ResultArg], 1u);

    // RenderInitialStageState refines the shared table per stage. Stage 0 starts with ColorOp 4
    // and AlphaOp 2, while stage 1 keeps the table's 1, and the texture coordinate index equals
    // the stage number: stage 5 gives 5.
    EXPECT_EQ(RenderInitialStageState(0, RenderStage_ColorOp), 4u);
    EXPECT_EQ(RenderInitialStageState(0, RenderStage_AlphaOp), 2u);
    EXPECT_EQ(RenderInitialStageState(1, RenderStage_ColorOp), 1u);
    EXPECT_EQ(RenderInitialStageState(5, RenderStage_TexCoordIndex), 5u);
}
