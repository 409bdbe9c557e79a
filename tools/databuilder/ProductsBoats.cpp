// The boats: per class its textures (named after the add-on skin slots of
// the class's base boat, so that add-on boats can dress them), its polar
// and heel texts and its solid; the wind indicator; and one boat file per
// catalogue boat, referring to its class's files and carrying its own
// colours, its class's tuning and the race's boat sounds, with the menus' preview solid and the
// pickers' icon of each. Made from data/BoatList.tsv,
// data/BoatClasses.tsv and data/BoatColours.tsv.
//
// The file list follows the tables this builder was built with
// (SALVORIN_BOAT_TABLES); a run on other tables whose boat names or class
// words differ stops with a message rather than writing other names.
#include "BoatCrew.h"
#include "BoatMeshes.h"
#include "BoatTables.h"
#include "DataBitmaps.h"
#include "DataProducts.h"
#include "RaceSounds.h"

#include "SalvorinPaths.h"
#include "audio/PlugSound.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapApply.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFileText.h"
#include "plug/tree/PlugTree.h"
#include "regatta/Salvorin.h"
#include "scene/boat/BoatSounds.h"
#include "scene/boat/SceneToyBoat.h"
#include "scene/boat/SceneToyStem.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
constexpr const char* TextureFolder = "OrqCommon\\Media\\Texture\\";
constexpr const char* TextFolder = "OrqCommon\\Media\\Text\\";
constexpr const char* SolidFolder = "OrqCommon\\Media\\Solid\\";
constexpr const char* BoatFolder = "OrqCommon\\Mobil\\Toy\\Boat\\";
constexpr u32 TextureKinds = 4;

// Per class, the file names of its hull, sail, spinnaker and helm textures:
// the textures the add-on skin slots of the class replace. Open 60 has no
// spinnaker slot: its spinnaker wears the sail texture.
const char* const s_TextureNames[SBoatCatalogue::ClassCount][TextureKinds] = {
    {"pont-blue.texture.knv", "gdvoile_blue.texture.knv", "spi_blue.texture.knv", "helmbluewave.texture.knv"},
    {"coque_terranueva.Texture.Knv", "voiles_terranueva.Texture.knv", nullptr, "HelmTerraNueva.Texture.Knv"},
    {"coque_mandrag.texture.knv", "voiles_mandrag.texture.knv", "spi_mandrag.texture.knv",
     "helmmandragore.texture.knv"},
    {"coque_blackcat.texture.knv", "voiles_blackcat.texture.knv", "spi_blackcat.texture.knv",
     "helmblackcat.texture.knv"},
};

std::string TexturePath(u32 boatClass, u32 kind)
{
    const char* name = s_TextureNames[boatClass][kind];
    return name ? std::string(TextureFolder) + name : std::string();
}
std::string PolarPath(const std::string& word)
{
    return TextFolder + word + ".vpp.cry";
}
std::string HeelPath(const std::string& word)
{
    return TextFolder + word + ".gite.cry";
}
std::string SolidPath(const std::string& word)
{
    return SolidFolder + word + ".Solid.Knv";
}
// The menus' preview of a boat, found by the boat's name.
std::string PreviewPath(const std::string& name)
{
    return "Menus\\Media\\Solid\\" + name + ".Solid.Knv";
}
// The pickers' icon of a boat, found by the boat's name.
std::string IconPath(const std::string& name)
{
    return TextureFolder + ("Icon" + name) + ".Texture.Knv";
}
std::string BoatPath(const std::string& name)
{
    return BoatFolder + name + ".Boat.Knv";
}

void Report(const std::string& error)
{
    std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
}

// The tables of the run's folder, read once; null (reported once) when
// they do not read.
const SBoatTables* TablesOf(CDataBuildContext& context)
{
    static std::map<std::string, std::pair<bool, SBoatTables>> s_Tables;
    auto it = s_Tables.find(context.GetTableFolder());
    if (it == s_Tables.end())
    {
        SBoatTables tables;
        std::string error;
        const bool ok = ReadBoatTables(context.GetTableFolder(), tables, error);
        if (!ok)
            Report(error);
        it = s_Tables.emplace(context.GetTableFolder(), std::make_pair(ok, std::move(tables))).first;
    }
    return it->second.first ? &it->second.second : nullptr;
}

// The class of a product, when the run's table names it as the list does.
const SBoatClassSpec* ClassOf(CDataBuildContext& context, u32 boatClass, const std::string& expectedPath,
                              std::string (*pathOf)(const std::string&))
{
    const SBoatTables* tables = TablesOf(context);
    if (!tables)
        return nullptr;
    const SBoatClassSpec& spec = tables->m_Classes[boatClass];
    if (pathOf(spec.m_Word) != expectedPath)
    {
        Report("BoatClasses.tsv: class " + std::to_string(boatClass) + " is \"" + spec.m_Word +
               "\", not the word this builder was built with");
        return nullptr;
    }
    return &spec;
}

CMwNod* MakeTexture(CDataBuildContext&, const SDataProduct& product)
{
    const EBoatTexture kind = static_cast<EBoatTexture>(product.m_Arg % TextureKinds);
    return NewPixelsBitmap(BoatTextureSide, BoatTextureSide, MakeBoatTexels(kind, 100 + product.m_Arg), true);
}

CMwNod* MakeText(const std::string& text)
{
    CPlugFileText* file = new CPlugFileText;
    file->SetText(text.c_str());
    return file;
}

CMwNod* MakePolar(CDataBuildContext& context, const SDataProduct& product)
{
    const SBoatClassSpec* spec = ClassOf(context, product.m_Arg, product.m_Path, &PolarPath);
    return spec ? MakeText(FormatBoatPolar(*spec)) : nullptr;
}

CMwNod* MakeHeel(CDataBuildContext& context, const SDataProduct& product)
{
    const SBoatClassSpec* spec = ClassOf(context, product.m_Arg, product.m_Path, &HeelPath);
    return spec ? MakeText(FormatHeelCurve(*spec)) : nullptr;
}

CMwNod* MakeClassSolid(CDataBuildContext& context, const SDataProduct& product)
{
    const u32 boatClass = product.m_Arg;
    const SBoatClassSpec* spec = ClassOf(context, boatClass, product.m_Path, &SolidPath);
    if (!spec)
        return nullptr;
    CPlugBitmap* bitmaps[TextureKinds] = {};
    for (u32 kind = 0; kind < TextureKinds; ++kind)
    {
        const std::string path =
            TexturePath(boatClass, kind == 2 && !s_TextureNames[boatClass][2] ? 1 : kind);
        bitmaps[kind] = context.FindAs<CPlugBitmap>(EDataRoot::GameData, path);
        if (!bitmaps[kind])
            return nullptr;
    }
    SBoatTextures textures;
    textures.m_Hull = bitmaps[0];
    textures.m_Sails = bitmaps[1];
    textures.m_Spi = bitmaps[2];
    textures.m_Helm = bitmaps[3];
    return NewClassSolid(*spec, textures);
}

CMwNod* MakeWindIndicator(CDataBuildContext&, const SDataProduct&)
{
    return NewWindIndicatorSolid();
}

void SetClassTuning(CBoatParam& param, const SBoatClassSpec& spec)
{
    param.m_fBoatWidth = spec.m_Beam;
    param.m_fCoefInertieBateau = spec.m_InertieBateau;
    param.m_fCoefInertieDecelerationBateau = spec.m_InertieBateauDeceleration;
    param.m_fRayonGirationMin = spec.m_RayonGirationMin;
    param.m_CameraFollow = GmVec3{0.f, spec.m_CameraFollowHigh, -spec.m_CameraFollowBack};
    param.m_CameraFollowMinZoom = spec.m_CameraFollowMinZoom;
    param.m_WindIndicatorDistance = GmVec3{0.f, spec.m_IndicatorHeight, 0.f};
}

// The bow spray: the stem of the boat's scene data (carried by an object
// link), its emitter at the stem head on the waterline, its ribbon white
// foam blended over the water.
void AddBowSpray(CDataBuildContext& context, const std::string& path, CSceneToyBoat& boat,
                 const SBoatClassSpec& spec, CPlugBitmap* foam)
{
    const CMwNodRef<CSceneToyStem> stem(new CSceneToyStem);
    stem->SetIdName("BowSpray");
    stem->SetRelativePos(0.f, 0.f, 0.47f * spec.m_Length);
    stem->SetStemColor(0.92f, 0.96f, 1.f, 0.85f);
    // The ribbon's width and its side sheets follow the hull's size.
    stem->m_fEndWidth = 1.5f * spec.m_Beam;
    stem->m_SplashCoef = 4.f * spec.m_Beam;
    stem->BuildGeometry(stem->m_NbPointZ, stem->m_Gravity, stem->m_StemDuration);
    if (CPlugTree* tree = stem->GetStemTree())
    {
        const CMwNodRef<CPlugShaderApply> shader(new CPlugShaderApply);
        shader->SetIsDoubleSided(true);
        shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
        shader->SetReceivers(false, false);
        CPlugBitmapApply* apply = shader->AddBitmapApply(foam, GxTexOp_Modulate, 0);
        apply->SetTexAddress(GxTexAddress_Wrap, GxTexAddress_Wrap);
        tree->SetShader(shader.Get());
    }
    boat.AttachObject(stem.Get());
    // A link does not hold its object (in a scene the sector does): the
    // run keeps the stem until the boat's file is written.
    context.Keep(EDataRoot::GameData, path + "#BowSpray", stem.Get());
}

CMwNod* MakeBoat(CDataBuildContext& context, const SDataProduct& product)
{
    const SBoatTables* tables = TablesOf(context);
    if (!tables)
        return nullptr;
    const u32 boatClass = product.m_Arg / SBoatCatalogue::BoatsPerClass;
    const u32 index = product.m_Arg % SBoatCatalogue::BoatsPerClass;
    const std::string& name = tables->m_Catalogue.m_Classes[boatClass][index].m_Name;
    if (BoatPath(name) != product.m_Path)
    {
        Report("BoatList.tsv: boat " + std::to_string(index) + " of class " + std::to_string(boatClass) +
               " is \"" + name + "\", not the boat this builder was built with");
        return nullptr;
    }
    const SBoatClassSpec& spec = tables->m_Classes[boatClass];
    CPlugSolid* classSolid = context.FindAs<CPlugSolid>(EDataRoot::GameData, SolidPath(spec.m_Word));
    CPlugFileText* polar = context.FindAs<CPlugFileText>(EDataRoot::GameData, PolarPath(spec.m_Word));
    CPlugFileText* heel = context.FindAs<CPlugFileText>(EDataRoot::GameData, HeelPath(spec.m_Word));
    if (!classSolid || !polar || !heel)
        return nullptr;
    CMwNodRef<CPlugSolid> solid = NewBoatSolid(classSolid, tables->m_Colours.at(name));
    if (!solid)
        return nullptr;
    // The sound set: the race's sounds by reference, in the slots the boat
    // plays.
    CMwNodRef<CBoatSounds> sounds(new CBoatSounds);
    for (const SBoatSoundSlot& slot : GetBoatSoundSlots())
    {
        CPlugSound* sound = context.FindAs<CPlugSound>(EDataRoot::GameData, GetRaceSoundFile(slot.m_Sound));
        if (!sound)
        {
            Report(product.m_Path + " needs the sound " + GetRaceSoundFile(slot.m_Sound));
            return nullptr;
        }
        sounds->SetSound(slot.m_Slot, sound);
    }
    CSceneToyBoat* boat = new CSceneToyBoat;
    boat->SetBoatSounds(sounds.Get());
    SetClassTuning(*boat->GetBoatParam(), spec);
    boat->SetVppFile(polar);
    boat->SetGiteFile(heel);
    // The indicator is made when the boat enters a scene; the file never
    // holds it.
    boat->m_ShowWindIndicator = 0;
    boat->SetSolid(solid.Get());
    boat->m_ShowWindIndicator = 1;
    // The boat casts its shadow on the sea; its bow throws spray; its crew
    // walks its deck.
    boat->GetItem()->SetCountShadowTexCasted(1, false);
    CPlugBitmap* foam = context.FindAs<CPlugBitmap>(EDataRoot::GameData,
                                                    std::string(TextureFolder) + CSalvorin::WakeTextureName);
    if (!foam)
    {
        const CMwNodRef<CSceneToyBoat> dropped(boat);
        return nullptr;
    }
    AddBowSpray(context, product.m_Path, *boat, spec, foam);
    if (!SetBoatCrew(*boat, spec))
    {
        Report(product.m_Path + ": the class solid has no crew");
        const CMwNodRef<CSceneToyBoat> dropped(boat);
        return nullptr;
    }
    return boat;
}

// The boat's solid alone (its class solid in the boat's colours), for the
// menus' preview.
CMwNod* MakeBoatPreview(CDataBuildContext& context, const SDataProduct& product)
{
    const SBoatTables* tables = TablesOf(context);
    if (!tables)
        return nullptr;
    const u32 boatClass = product.m_Arg / SBoatCatalogue::BoatsPerClass;
    const u32 index = product.m_Arg % SBoatCatalogue::BoatsPerClass;
    const std::string& name = tables->m_Catalogue.m_Classes[boatClass][index].m_Name;
    CPlugSolid* classSolid =
        context.FindAs<CPlugSolid>(EDataRoot::GameData, SolidPath(tables->m_Classes[boatClass].m_Word));
    if (!classSolid || PreviewPath(name) != product.m_Path)
        return nullptr;
    return NewBoatSolid(classSolid, tables->m_Colours.at(name));
}

// The icon: the boat seen from the side, its hull, mainsail and headsail in
// its colours and a dark mast, over a pale sea and sky. The rig's height to
// the hull's length follows the class.
constexpr u32 IconWidth = 64;
constexpr u32 IconHeight = 32;

std::vector<u8> DrawBoatIcon(const SBoatClassSpec& spec, const SBoatColours& colours)
{
    std::vector<u8> texels(size_t(IconWidth) * IconHeight * 4);
    auto put = [&](u32 x, u32 y, const f32(&rgb)[3])
    {
        u8* p = texels.data() + (size_t(y) * IconWidth + x) * 4;
        p[0] = u8(rgb[2] * 255.f + 0.5f);
        p[1] = u8(rgb[1] * 255.f + 0.5f);
        p[2] = u8(rgb[0] * 255.f + 0.5f);
        p[3] = 255;
    };
    const f32 sky[3] = {0.78f, 0.87f, 0.95f};
    const f32 sea[3] = {0.2f, 0.4f, 0.6f};
    const f32 mast[3] = {0.15f, 0.15f, 0.18f};
    const u32 waterline = 25;
    for (u32 y = 0; y < IconHeight; ++y)
        for (u32 x = 0; x < IconWidth; ++x)
            put(x, y, y < waterline ? sky : sea);
    // The hull: 48 texels long at the deck, 40 at the waterline, 4 high,
    // the bow to the left.
    const u32 deck = waterline - 4;
    for (u32 y = deck; y <= waterline; ++y)
    {
        const u32 inset = (y - deck) * 2;
        for (u32 x = 8 + inset / 2; x < 56 - inset; ++x)
            put(x, y, colours.m_Hull);
    }
    // The rig: the mast at 55 % of the hull from the bow, as high as the
    // class's mast is to its length (at most the icon).
    const f32 ratio = spec.m_Length > 0.f ? spec.m_MastHeight / spec.m_Length : 1.f;
    const u32 height = std::min<u32>(deck - 1, u32(std::max(8.f, ratio * 18.f)));
    const u32 top = deck - height;
    const u32 mastX = 34;
    for (u32 y = top; y < deck; ++y)
    {
        const f32 t = f32(y - top) / f32(height); // 0 at the head, 1 at the foot
        // The mainsail aft of the mast (to the right), the headsail forward.
        const u32 main = u32(t * 16.f);
        for (u32 x = mastX + 1; x <= mastX + main && x < IconWidth; ++x)
            put(x, y, colours.m_Sails);
        const u32 jib = u32(t * 12.f);
        for (u32 x = mastX - 2 - jib; x < mastX - 1; ++x)
            put(x, y, colours.m_Sails);
        put(mastX, y, mast);
    }
    return texels;
}

CMwNod* MakeBoatIcon(CDataBuildContext& context, const SDataProduct& product)
{
    const SBoatTables* tables = TablesOf(context);
    if (!tables)
        return nullptr;
    const u32 boatClass = product.m_Arg / SBoatCatalogue::BoatsPerClass;
    const u32 index = product.m_Arg % SBoatCatalogue::BoatsPerClass;
    const std::string& name = tables->m_Catalogue.m_Classes[boatClass][index].m_Name;
    if (IconPath(name) != product.m_Path)
        return nullptr;
    return NewPixelsBitmap(IconWidth, IconHeight,
                           DrawBoatIcon(tables->m_Classes[boatClass], tables->m_Colours.at(name)), false);
}

CMwNod* MakeNothing(CDataBuildContext&, const SDataProduct&)
{
    return nullptr;
}
} // namespace

void AddDataProductsBoats(CDataProductList& list)
{
    SBoatTables tables;
    std::string error;
    if (!ReadBoatTables(SALVORIN_BOAT_TABLES, tables, error))
    {
        // The run fails on this entry and names the reason.
        Report(error);
        AddGameDataProduct(list, EDataSave::Knv, std::string(BoatFolder) + "BoatTables.Boat.Knv",
                           CSceneToyBoat::ClassId, &MakeNothing, 0);
        return;
    }
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
    {
        for (u32 kind = 0; kind < TextureKinds; ++kind)
            if (s_TextureNames[c][kind])
                AddGameDataProduct(list, EDataSave::Knv, TexturePath(c, kind), CPlugBitmap::ClassId,
                                   &MakeTexture, c * TextureKinds + kind);
        const std::string& word = tables.m_Classes[c].m_Word;
        AddGameDataProduct(list, EDataSave::Text, PolarPath(word), CPlugFileText::ClassId, &MakePolar, c);
        AddGameDataProduct(list, EDataSave::Text, HeelPath(word), CPlugFileText::ClassId, &MakeHeel, c);
        AddGameDataProduct(list, EDataSave::Knv, SolidPath(word), CPlugSolid::ClassId, &MakeClassSolid, c);
    }
    AddGameDataProduct(list, EDataSave::Knv, std::string(SolidFolder) + "WindIndicator.Solid.Knv",
                       CPlugSolid::ClassId, &MakeWindIndicator, 0);
    for (u32 c = 0; c < SBoatCatalogue::ClassCount; ++c)
        for (u32 i = 0; i < SBoatCatalogue::BoatsPerClass; ++i)
        {
            const std::string& name = tables.m_Catalogue.m_Classes[c][i].m_Name;
            AddGameDataProduct(list, EDataSave::Knv, BoatPath(name), CSceneToyBoat::ClassId, &MakeBoat,
                               c * SBoatCatalogue::BoatsPerClass + i);
            AddGameDataProduct(list, EDataSave::Knv, PreviewPath(name), CPlugSolid::ClassId, &MakeBoatPreview,
                               c * SBoatCatalogue::BoatsPerClass + i);
            AddGameDataProduct(list, EDataSave::Knv, IconPath(name), CPlugBitmap::ClassId, &MakeBoatIcon,
                               c * SBoatCatalogue::BoatsPerClass + i);
        }
}
