// Images and race boats of the catalogues, the "not available" notice and
// the selection frames of the menus.
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "hms/HmsItem.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugFileDds.h"
#include "plug/image/PlugFileTga.h"
#include "plug/shader/PlugShader.h"
#include "plug/solid/PlugSolid.h"
#include "plug/tree/PlugTree.h"
#include "regatta/Salvorin.h"
#include "scene/Scene2d.h"
#include "scene/SceneToy.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/SystemEngine.h"
#include "system/SystemFid.h"
#include "system/SystemFids.h"
#include "system/SystemFileStream.h"
#include "system/SystemNodArchive.h"

#include <vector>

namespace
{
// The node of that name and class through the loader's search folders, or
// none.
template <class T>
CMwNodRef<T> LoadNamed(const CFastString& name)
{
    // Asks the loader for a node of class T by name; a failed load or a null result both give
    // none.
    CMwNod* nod = nullptr;
    if (!LoadNodByName(name.GetText(), nod, T::ClassId) || !nod)
        return nullptr;
    // Keeps a counted reference from here until return, so the node is covered both on the early
    // return below and while the typed reference on the last line is built.
    CMwNodRef<CMwNod> held = nod;
    if (!nod->IsKindOf(T::ClassId))
        return nullptr;
    return static_cast<T*>(nod);
}

// The game-data folder's full path, or empty.
CFastString GameDataPath()
{
    CSystemEngine* engine = GetSystemEngine();
    CSystemFids* data = engine ? engine->GetGameDataFolder() : nullptr;
    CFastString path;
    if (data)
        data->GetFullPath(path);
    return path;
}

// The image file base + ".dds", else base + ".tga", in a new bitmap; none
// when neither exists or loads.
CMwNodRef<CPlugBitmap> LoadImageBitmap(const CFastString& base)
{
    // Stays empty unless one of the two files both imports and has data.
    CMwNodRef<CPlugFileImg> image;
    const CFastString dds(base.GetText(), ".dds", "");
    const CFastString tga(base.GetText(), ".tga", "");
    // The .dds file wins whenever it exists. If it exists but fails to import, the .tga file is
    // not tried and the result is none.
    if (FileExists(dds.GetText()))
    {
        CMwNodRef<CPlugFileDds> file = new CPlugFileDds;
        if (file->ImportFromFile(dds) && file->HasData())
            image = file.Get();
    }
    else if (FileExists(tga.GetText()))
    {
        CMwNodRef<CPlugFileTga> file = new CPlugFileTga;
        if (file->ImportFromFile(tga) && file->HasData())
            image = file.Get();
    }
    if (!image)
        return nullptr;
    // Wraps the loaded image in a fresh bitmap; nothing is looked up by name here.
    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    bitmap->SetImage(image.Get());
    return bitmap;
}

// Catalogue boats are stored as name + ".Boat.Knv"; for example, a name "X" loads "X.Boat.Knv".
CMwNodRef<CSceneToyBoat> LoadBoatNode(const CFastString& name)
{
    return LoadNamed<CSceneToyBoat>(CFastString(name.GetText(), ".Boat.Knv", ""));
}
} // namespace

CMwNodRef<CPlugBitmap> CSalvorin::GetFlagTexture(u32 index) const
{
    // For an index past the flag codes, or a texture node that does not load, the result falls
    // through to the checker image below, so callers never get none.
    if (index < m_FlagCodes.GetCount())
    {
        CMwNodRef<CPlugBitmap> bitmap =
            LoadNamed<CPlugBitmap>(CFastString(m_FlagCodes[index].GetText(), ".Texture.Knv", ""));
        if (bitmap)
            return bitmap;
    }
    CMwNodRef<CPlugBitmap> checker = new CPlugBitmap;
    checker->InitCheckerImage(0);
    return checker;
}

// Gives the icon of an entry in the given class. A missing icon falls back to entry 0's icon; that
// call never recurses again, because both fallbacks test index != 0.
CMwNodRef<CPlugBitmap> CSalvorin::GetBoatIcon(u32 boatClass, u32 index) const
{
    if (boatClass >= BoatClassCount)
        return nullptr;
    const BoatList& list = m_BoatLists[boatClass];
    // Example: index 5 in a list of 3 gives the icon of entry 0; any index in an empty list gives
    // none.
    if (index >= list.GetCount())
        return index != 0 && list.GetCount() > 0 ? GetBoatIcon(boatClass, 0) : nullptr;
    const SBoatEntry& entry = list[index];
    CMwNodRef<CPlugBitmap> icon;
    // An add-on icon is read from disk as <game data>Custom\<name>\Icon, trying .dds then .tga.
    // With no game-data folder there is no icon, and the index-0 fallback below applies.
    if (entry.m_Custom)
    {
        const CFastString folder = GameDataPath();
        if (folder.GetLength() > 0)
            icon =
                LoadImageBitmap(CFastString(folder.GetText(), s_AddOnFolder, "") << entry.m_Name << "\\Icon");
    }
    else
    {
        // A catalogue icon is the node "Icon" + name + ".Texture.Knv".
        icon = LoadNamed<CPlugBitmap>(CFastString("Icon", entry.m_Name.GetText(), ".Texture.Knv"));
    }
    if (!icon && index != 0)
        return GetBoatIcon(boatClass, 0);
    return icon;
}

// Gives the boat at this index of the current class's list. Each distinct boat node is recorded
// once in m_LoadedBoats, and the returned pointer is also held there until ReleaseBoats.
CSceneToyBoat* CSalvorin::LoadBoats(u32 index)
{
    u32 custom = 0;
    const CFastString name = GetBoatName(index, &custom);
    CMwNodRef<CSceneToyBoat> boat;
    // A catalogue boat loads directly by name. An add-on has no boat node of its own and is built
    // from an instance of a catalogue boat of the same class.
    if (!custom)
    {
        boat = LoadBoatNode(name);
    }
    else
    {
        const BoatList& list = GetBoatList(-1);
        // The boat used as the base is entry 2 when the boat type is 1 and entry 2 exists and is a
        // catalogue boat; otherwise it is entry 0.
        const u32 base = GetBoatType() == 1 && list.GetCount() > 2 && list[2].m_Custom == 0 ? 2 : 0;
        CMwNodRef<CSceneToyBoat> model = LoadBoatNode(GetBoatName(base));
        // Works on a new instance, so dressing the add-on does not change the loaded catalogue
        // model.
        CSceneMobil* instance = model ? model->Instantiate() : nullptr;
        CMwNodRef<CSceneMobil> held = instance;
        if (instance && instance->IsKindOf(CSceneToyBoat::ClassId))
        {
            boat = static_cast<CSceneToyBoat*>(instance);
            // Detaches the solid's model before the tree is dressed with the add-on's textures.
            if (CPlugSolid* solid = boat->GetItem() ? boat->GetItem()->GetSolid() : nullptr)
                solid->DetachModel();
            DressAddOnBoat(boat.Get(), name);
        }
    }
    if (!boat)
        return nullptr;
    // Compares by node pointer, so loading the same boat twice leaves a single entry.
    for (const CMwNodRef<CMwNod>& loaded : m_LoadedBoats)
    {
        if (loaded.Get() == boat.Get())
            return boat.Get();
    }
    m_LoadedBoats.Add(CMwNodRef<CMwNod>(boat.Get()));
    return boat.Get();
}

void CSalvorin::ReleaseBoats()
{
    m_LoadedBoats.Clear();
}

// The index counts boats in the order LoadBoats first recorded them, not catalogue indices.
CSceneToyBoat* CSalvorin::GetLoadedBoat(u32 index) const
{
    return static_cast<CSceneToyBoat*>(m_LoadedBoats[index].Get());
}

namespace
{
// Per boat class, a texture of its catalogue boats and the add-on image
// that replaces it.
struct SSkinSlot
{
    // The value of GetBoatType that this slot applies to.
    u32 m_Class;
    // The file name of the catalogue texture, compared without regard to letter case against each
    // shader stage's bitmap file.
    const char* m_Texture;
    // The base name of the add-on image inside the add-on's folder; .dds or .tga is added when it
    // is loaded.
    const char* m_Image;
};
// Classes 0, 2 and 3 each have four slots; class 1 has three, with no "spi" slot.
constexpr SSkinSlot s_SkinSlots[] = {
    {0, "pont-blue.texture.knv", "coque"},        {0, "gdvoile_blue.texture.knv", "voiles"},
    {0, "spi_blue.texture.knv", "spi"},           {0, "helmbluewave.texture.knv", "helm"},
    {1, "coque_terranueva.Texture.Knv", "coque"}, {1, "voiles_terranueva.Texture.knv", "voiles"},
    {1, "HelmTerraNueva.Texture.Knv", "helm"},    {2, "coque_mandrag.texture.knv", "coque"},
    {2, "voiles_mandrag.texture.knv", "voiles"},  {2, "spi_mandrag.texture.knv", "spi"},
    {2, "helmmandragore.texture.knv", "helm"},    {3, "coque_blackcat.texture.knv", "coque"},
    {3, "voiles_blackcat.texture.knv", "voiles"}, {3, "spi_blackcat.texture.knv", "spi"},
    {3, "helmblackcat.texture.knv", "helm"}};

struct SLoadedSlot
{
    const char* m_Texture;
    // Null when the add-on has no loadable image for this slot. A stage whose file matches this
    // slot then keeps its catalogue texture.
    CMwNodRef<CPlugBitmap> m_Bitmap;
};

// The file name of the bitmap's file, or null for a bitmap made in memory.
const CFastString* BitmapFileName(CPlugBitmap* bitmap)
{
    // A bitmap made in memory, or no bitmap at all, gives no file name, so that stage is never
    // matched.
    CSystemFid* fid = bitmap ? bitmap->GetFid() : nullptr;
    return fid ? fid->GetFileNamePtr() : nullptr;
}

// Children first: model solids replaced by one private copy, then the
// shader's file textures named by a slot replaced by the slot's image.
void DressTree(CPlugTree* node, const std::vector<SLoadedSlot>& slots, CMwNodRef<CPlugSolid>& privateSolid)
{
    // Recurses first, so every descendant is dressed before this node's own model and shader are
    // handled.
    for (u32 i = 0; i < node->GetChildCount(); ++i)
        if (CPlugTree* child = node->GetChild(i))
            DressTree(child, slots, privateSolid);
    if (CPlugSolid* model = node->GetModel())
    {
        // The copy is made once per dressing, from the first model met. That same copy is then set
        // on every later node that has a model. A failed duplicate leaves privateSolid empty, so
        // the next node with a model tries again.
        if (!privateSolid)
        {
            CMwNod* copy = model;
            if (DuplicateNod(copy, false) && copy && copy != model && copy->IsKindOf(CPlugSolid::ClassId))
                privateSolid = static_cast<CPlugSolid*>(copy);
        }
        if (privateSolid)
        {
            node->SetModel(privateSolid.Get());
            node->Generate(true);
        }
    }
    CPlugShader* shader = node->GetShader();
    if (!shader)
        return;
    // A match makes a copy of the current shader and points the node at it. Later stages are then
    // matched and replaced on that copy, so several replaced stages end up in the node's last
    // copy.
    for (u32 stage = 0; stage < shader->GetBitmapAddressCount(); ++stage)
    {
        CPlugBitmapAddress* address = shader->GetBitmapAddress(stage);
        const CFastString* file = BitmapFileName(address ? address->GetBitmap() : nullptr);
        if (!file)
            continue;
        for (const SLoadedSlot& slot : slots)
        {
            // Only the first slot whose texture name matches counts for a stage, because of the
            // break below.
            if (file->CompareNoCase(CFastString(slot.m_Texture)) != 0)
                continue;
            if (slot.m_Bitmap)
            {
                CMwNodRef<CPlugShader> copy = shader->DuplicateSharingBitmaps();
                if (copy && copy->GetBitmapAddress(stage))
                {
                    copy->GetBitmapAddress(stage)->SetBitmap(slot.m_Bitmap.Get());
                    node->SetShader(copy.Get());
                    shader = copy.Get();
                }
            }
            break;
        }
    }
}
} // namespace

// Does nothing for a null boat; otherwise dresses the whole tree of the boat.
void CSalvorin::DressAddOnBoat(CSceneToyBoat* boat, const CFastString& addOnName)
{
    if (boat)
        GetHullTexture(addOnName, boat->GetTree());
}

void CSalvorin::GetHullTexture(const CFastString& addOnName, CPlugTree* tree)
{
    // Slots are chosen by the current boat type, not by the add-on's name prefix.
    const u32 boatClass = GetBoatType();
    if (boatClass >= BoatClassCount || !tree)
        return;
    const CFastString data = GameDataPath();
    if (data.GetLength() == 0)
        return;
    // Example: data path D and add-on "ACC_X" give the folder D + "Custom\" + "ACC_X" + "\", and
    // the "coque" slot tries D + "Custom\ACC_X\coque.dds", then .tga.
    const CFastString folder = CFastString(data.GetText(), s_AddOnFolder, addOnName.GetText()) << "\\";
    std::vector<SLoadedSlot> slots;
    for (const SSkinSlot& slot : s_SkinSlots)
        if (slot.m_Class == boatClass)
            slots.push_back(
                {slot.m_Texture, LoadImageBitmap(CFastString(folder.GetText(), slot.m_Image, ""))});
    // Starts empty for each dressing, so each add-on boat gets its own solid copy.
    CMwNodRef<CPlugSolid> privateSolid;
    DressTree(tree, slots, privateSolid);
}

void CSalvorin::ShowNotAvailable()
{
    CScene2d* scene = GetMenuScene2d();
    if (!scene)
        return;
    // The toy is made once and kept. If the solid does not load, the toy has no solid.
    if (!m_NotAvailableToy)
    {
        CMwNodRef<CPlugSolid> solid = LoadNamed<CPlugSolid>(CFastString("NotAvailable.Solid.Knv"));
        CMwNodRef<CSceneToy> toy = new CSceneToy;
        if (solid)
            toy->SetSolid(solid.Get());
        m_NotAvailableToy = toy.Get();
    }
    CSceneToy* toy = GetNotAvailableToy();
    // A toy that is already in a sector is still on show; returning here avoids adding it to the
    // scene twice.
    if (toy->GetSector() != nullptr)
        return;
    // The lifetime is set again on every showing, before the toy is added.
    toy->SetLifeTime(NotAvailableLifeTime);
    scene->AddMobil(toy, GmIso4Identity);
}

CSceneToy* CSalvorin::GetNotAvailableToy() const
{
    return static_cast<CSceneToy*>(m_NotAvailableToy.Get());
}

namespace
{
// The frame of that name in the shown menu, or null.
CSceneMobil* ShownMenuFrame(const CGameApp& game, const char* name)
{
    CGameMenu* menu = game.GetShownMenu();
    return menu ? menu->FindFrame(name) : nullptr;
}
} // namespace

// Records the player only when the shown menu has a "BoatSelect" frame; otherwise
// m_CurrentMenuPlayerIndex keeps its previous value.
void CSalvorin::OpenBoatSelect(u32 playerIndex)
{
    if (CSceneMobil* frame = ShownMenuFrame(*this, "BoatSelect"))
    {
        m_CurrentMenuPlayerIndex = playerIndex;
        frame->Show();
    }
}

// Records the player only when the shown menu has a "FlagSelect" frame; otherwise
// m_CurrentMenuPlayerIndex keeps its previous value.
void CSalvorin::OpenFlagSelect(u32 playerIndex)
{
    if (CSceneMobil* frame = ShownMenuFrame(*this, "FlagSelect"))
    {
        m_CurrentMenuPlayerIndex = playerIndex;
        frame->Show();
    }
}

void CSalvorin::OpenSiteSelect()
{
    // Leaves all state unchanged when the shown menu has no "Sites" frame.
    if (CSceneMobil* frame = ShownMenuFrame(*this, "Sites"))
        frame->Show();
}
