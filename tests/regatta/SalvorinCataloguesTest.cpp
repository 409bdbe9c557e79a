// The game object's catalogues (boat lists, add-ons, flags, sites) and their
// queries, images and race boats; the "not available" notice, the selection
// frames, race messages, the sound switch and level, the deferred start.
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "game/GamePlayer.h"
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugBitmapAddress.h"
#include "plug/image/PlugFileImg.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualTriangles.h"
#include "regatta/OrqConfig.h"
#include "regatta/OrqPlayerInfo.h"
#include "regatta/OrqUIPlayer.h"
#include "regatta/SalvorinTestPort.h"
#include "scene/Scene2d.h"
#include "scene/SceneToy.h"
#include "scene/boat/SceneToyBoat.h"
#include "system/SystemNodArchive.h"

#include "SalvorinGameFixture.h"
#include "foundation/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Class 0: three list boats; class 1: none; class 2: two; class 3: one.
const char* const s_CatalogueBoatList = "2.000000\r\n"
                                        "3\r\nAlinghi\r\n1\r\nBMW_Oracle\r\n1\r\nLuna\r\n0\r\n"
                                        "0\r\n"
                                        "2\r\nMel_One\r\n1\r\n\r\n\r\nMelTwo\r\n1\r\n"
                                        "1\r\nBlack_Cat\r\n1\r\n";

// Renders each entry as its name, a colon, then the listed and custom flags as two digits, and a
// space. For example, a listed entry from the list file becomes "Alinghi:10 ". An empty list gives
// "", so tests can compare whole classes as one string.
std::string Names(const CSalvorin::BoatList& list)
{
    std::string all;
    for (const CSalvorin::SBoatEntry& e : list)
        all += std::string(e.m_Name.GetText()) + ":" + std::to_string(e.m_Listed) +
               std::to_string(e.m_Custom) + " ";
    return all;
}

// A list boat text of the given counts, names "B<class>_<i>", all listed.
std::string ListOf(std::initializer_list<u32> counts)
{
    // For example, ListOf({1, 0, 0, 0}) gives the version line, then "1", "B0_0", "1", then "0"
    // three times, each ending in CRLF: four class counts, as the reader requires.
    std::string text = "2.000000\r\n";
    u32 c = 0;
    for (u32 n : counts)
    {
        text += std::to_string(n) + "\r\n";
        for (u32 i = 0; i < n; ++i)
            text += "B" + std::to_string(c) + "_" + std::to_string(i) + "\r\n1\r\n";
        // The counter advances for empty classes too, so a name's first number is always its class
        // position.
        ++c;
    }
    return text;
}

// A 1 x 1 uncompressed 24-bit TGA file.
std::string TinyTga()
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 24;
    // The three bytes after the 18-byte header are the single 24-bit pixel, so the loaded image is
    // 1 wide; the saved bitmaps are 2 x 2, which lets tests tell the two apart by width.
    return tga + std::string("\x10\x20\x30", 3);
}
} // namespace

// Adds helpers that save nods into the engine's folder and then restart the engine, so the game's
// loaders find those files.
class SalvorinCatalogues : public SalvorinGameFixture
{
protected:
    // The engine restarted over the files written so far, with the game's
    // search folders for boats, bitmaps and solids.
    void RestartEngine()
    {
        // Called after the Save helpers and before Game(). The boat and texture folders are added
        // on the restarted engine each time.
        m_Engine.Restart();
        m_Engine->AddSearchFolder(CSceneToyBoat::ClassId, "Boats\\");
        m_Engine->AddSearchFolder(CPlugBitmap::ClassId, "Textures\\");
    }
    void SaveData(const std::string& name, CMwNod* nod)
    {
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
        // after a failed save; the message names the file.
        ASSERT_TRUE(SaveNodToFile(m_Engine.Path(name).c_str(), nod, nullptr, 0, 0, false)) << name;
    }
    void SaveBoat(const std::string& name)
    {
        // A default, empty boat: only the file name "Boats\<name>.Boat.Knv" matters to the list
        // lookups.
        CMwNodRef<CSceneToyBoat> boat = new CSceneToyBoat;
        SaveData("Boats\\" + name + ".Boat.Knv", boat.Get());
    }
    void SaveBitmap(const std::string& name)
    {
        CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
        const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.f};
        // A 2 x 2 grey image, which differs from the 1 x 1 TGA add-on images in width.
        bitmap->InitPlainImage(grey, 2, 2, 4, CPlugBitmap::Color);
        SaveData("Textures\\" + name + ".Texture.Knv", bitmap.Get());
    }
    void UseConfig(std::initializer_list<u32> locked)
    {
        // A fresh config on each call, so counts from an earlier call do not carry over. The
        // counts fill the classes in order from class 0.
        m_Config = new COrqConfig;
        u32 c = 0;
        for (u32 n : locked)
            m_Config->m_NbBoatsLocked[c++] = n;
        Game().SetConfig(m_Config.Get());
    }

    // Keeps a reference to the last config that UseConfig made.
    CMwNodRef<COrqConfig> m_Config;
};

// ---- Reading the lists ----

TEST_F(SalvorinCatalogues, BoatListFileFillsTheClassesInOrder)
{
    // The list is written before Game(), which reads the catalogues when it makes the object.
    WriteBoatList(s_CatalogueBoatList);
    CSalvorin& game = Game();
    // Luna's flag is 0, so it is kept but shows as unlisted. List entries always have custom 0.
    EXPECT_EQ(Names(game.GetBoatList(0)), "Alinghi:10 BMW_Oracle:10 Luna:00 ");
    EXPECT_EQ(Names(game.GetBoatList(1)), "");
    // Class 2's tokens are "2", "Mel_One", "1", then two empty lines, then "MelTwo", "1". Because
    // empty lines are skipped, "MelTwo" is read as a name and not as Mel_One's flag.
    EXPECT_EQ(Names(game.GetBoatList(2)), "Mel_One:10 MelTwo:10 ") << "empty lines are skipped";
    EXPECT_EQ(Names(game.GetBoatList(3)), "Black_Cat:10 ");
}

TEST_F(SalvorinCatalogues, AddOnsJoinTheirClassByPrefixAndOthersAreLogged)
{
    WriteBoatList(s_CatalogueBoatList);
    // Add-ons are entries below GameData/Custom, folders or plain files (ACC_Red is a file here).
    // Each is appended after its class's list boats with custom 1: ACC_ to class 0, OPEN60_ to
    // class 1, melge_ to class 2.
    std::filesystem::create_directories(m_Root.Native() + "/GameData/Custom/melge_Blue");
    std::filesystem::create_directories(m_Root.Native() + "/GameData/Custom/OPEN60_Wave");
    WriteData("Custom/ACC_Red", "");
    std::filesystem::create_directories(m_Root.Native() + "/GameData/Custom/Schooner");
    // The capture starts before Game(), because the folder scan runs when the object is made.
    CLogCapture log;
    CSalvorin& game = Game();
    EXPECT_EQ(Names(game.GetBoatList(0)), "Alinghi:10 BMW_Oracle:10 Luna:00 ACC_Red:11 ");
    EXPECT_EQ(Names(game.GetBoatList(1)), "OPEN60_Wave:11 ");
    EXPECT_EQ(Names(game.GetBoatList(2)), "Mel_One:10 MelTwo:10 melge_Blue:11 ");
    EXPECT_EQ(Names(game.GetBoatList(3)), "Black_Cat:10 ");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Unknown Add-on: Schooner\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Unknown Add-on: .\r\n"), std::string::npos) << "the listing's own entries too";
    EXPECT_NE(text.find("Unknown Add-on: ..\r\n"), std::string::npos);
}

TEST_F(SalvorinCatalogues, MalformedBoatListsAreRefusedWholeWithOneLogLine)
{
    WriteBoatList(s_CatalogueBoatList);
    CSalvorin& game = Game();
    // A snapshot of two classes, to show that a refused text leaves every list as it was, and not
    // half read.
    const std::string before = Names(game.GetBoatList(0)) + "|" + Names(game.GetBoatList(2));
    const char* const cases[] = {
        "2.0\r\n3\r\nA\r\n1\r\nB\r\n1\r\n",       // a count beyond the tokens
        "2.0\r\n1\r\nA\r\n1\r\n-1\r\n0\r\n0\r\n", // a negative count
        "2.0\r\n1\r\nA\r\n1\r\n2\r\nB\r\n",       // a name without its flag
        "2.0\r\n0\r\n0\r\n0\r\n",                 // a class count missing
        "2.0\r\n4294967297\r\n0\r\n0\r\n0\r\n",   // a count past 32 bits
        "",                                       // nothing at all
    };
    // For each bad text, three checks: a false result, a "BoatList refused" line in the log, and
    // unchanged lists.
    for (const char* text : cases)
    {
        CLogCapture log;
        EXPECT_FALSE(game.ReadBoatListText(CFastString(text))) << text;
        EXPECT_NE(log.Text().find("BoatList refused"), std::string::npos) << text;
        EXPECT_EQ(Names(game.GetBoatList(0)) + "|" + Names(game.GetBoatList(2)), before) << text;
    }
    // A list that shrinks a class drops its surplus entries.
    EXPECT_TRUE(game.ReadBoatListText(CFastString(ListOf({1, 0, 0, 0}).c_str())));
    // The accepted text replaces class 0's three entries with one and empties class 2, which had
    // two.
    EXPECT_EQ(Names(game.GetBoatList(0)), "B0_0:10 ");
    EXPECT_EQ(Names(game.GetBoatList(2)), "");
}

TEST_F(SalvorinCatalogues, FlagListFromTheFileOrTheBuiltInCodes)
{
    {
        CSalvorin& game = Game();
        const CFastBuffer<CFastString>& flags = game.GetFlagCodes();
        // With no flag file there are 164 built-in codes. DefaultFlag indexes "POL".
        ASSERT_EQ(flags.GetCount(), 164u) << "no file: the built-in codes";
        EXPECT_STREQ(flags[0].GetText(), "AFG");
        EXPECT_STREQ(flags[CSalvorin::DefaultFlag].GetText(), "POL");
        EXPECT_STREQ(flags[163].GetText(), "ZIM");

        // A version below 1 is accepted (true) but not applied.
        EXPECT_TRUE(game.ReadFlagListText(CFastString("0.900000\r\n1\r\nXXX\r\n")));
        EXPECT_EQ(flags.GetCount(), 164u) << "an older version changes nothing";
        CLogCapture log;
        // A count of 3 with only two codes is refused. The reference taken above still sees the
        // same buffer, still 164 long.
        EXPECT_FALSE(game.ReadFlagListText(CFastString("1.000000\r\n3\r\nAAA\r\nBBB\r\n")));
        EXPECT_NE(log.Text().find("FlagList refused"), std::string::npos);
        EXPECT_EQ(flags.GetCount(), 164u);
    }
    // This file declares 9 codes and gives one, so loading refuses it and keeps the built-in
    // codes.
    WriteFlagList("1.000000\r\n9\r\nFRA\r\n");
    // ReloadCatalogues clears the lists and reads the files again, so a newly written file takes
    // effect on the same game object.
    ReloadCatalogues();
    EXPECT_EQ(Game().GetFlagCodes().GetCount(), 164u) << "a refused file counts as missing";
    WriteFlagList("1.000000\r\n2\r\nFRA\r\nNZL\r\n");
    ReloadCatalogues();
    const CFastBuffer<CFastString>& flags = Game().GetFlagCodes();
    // A valid file replaces the built-in codes wholly: here two entries.
    ASSERT_EQ(flags.GetCount(), 2u);
    EXPECT_STREQ(flags[1].GetText(), "NZL");
}

// ---- Queries ----

TEST_F(SalvorinCatalogues, QueriesFollowTheCurrentClass)
{
    WriteBoatList(s_CatalogueBoatList);
    // As a folder, ACC_Red becomes class 0's index 3, after the three list boats. Calls without a
    // class use the description's class, 0 here.
    std::filesystem::create_directories(m_Root.Native() + "/GameData/Custom/ACC_Red");
    CSalvorin& game = Game();
    // Starts at 7 so that the out parameter is seen to be written.
    u32 custom = 7;
    EXPECT_STREQ(game.GetBoatName(3, &custom).GetText(), "ACC_Red");
    EXPECT_EQ(custom, 1u);
    // Index 4 is past the four entries, so the call answers with entry 0 and its custom flag 0.
    EXPECT_STREQ(game.GetBoatName(4, &custom).GetText(), "Alinghi") << "out of range: the first entry";
    EXPECT_EQ(custom, 0u);
    EXPECT_TRUE(game.IsBoatIndexValid(3));
    EXPECT_FALSE(game.IsBoatIndexValid(4));
    EXPECT_TRUE(game.IsBoatListed(0));
    // IsBoatListed reads the listed flag and is false past the end.
    EXPECT_FALSE(game.IsBoatListed(2)) << "Luna is hidden";
    EXPECT_FALSE(game.IsBoatListed(9));
    // Matching ignores case. An unknown name also gives 0, the same as the first entry. Class -1
    // means the current class; with class 2, "meltwo" is index 1.
    EXPECT_EQ(game.FindBoatByName("bmw_ORACLE", -1), 1u);
    EXPECT_EQ(game.FindBoatByName("Nobody", -1), 0u);
    EXPECT_EQ(game.FindBoatByName("meltwo", 2), 1u);
    EXPECT_EQ(game.GetBoatCount(2), 2u);
    // A class above 3 counts 0 here, while GetBoatList(9) falls back to class 0's list.
    EXPECT_EQ(game.GetBoatCount(4), 0u);
    EXPECT_EQ(&game.GetBoatList(9), &game.GetBoatList(0)) << "above 3: class 0";

    // The fixture gave this description to the game, so changing its boat type moves every
    // "current class" query.
    SetBoatClass(2);
    EXPECT_EQ(&game.GetBoatList(-1), &game.GetBoatList(2));
    EXPECT_STREQ(game.GetBoatName(1).GetText(), "MelTwo");
    SetBoatClass(1);
    // An empty class answers "" with custom 0, unlike an out-of-range index in a filled class.
    EXPECT_STREQ(game.GetBoatName(0, &custom).GetText(), "") << "an empty class has no name";
    EXPECT_EQ(custom, 0u);
    EXPECT_FALSE(game.IsBoatIndexValid(0));
}

// Traced from the cases: class 0 with 4 locked makes boats 4 to 7 unavailable (the last four of
// eight), while class 2 with 4 makes boats 5 to 8 unavailable (the last four of nine). Boats past
// the eighth or ninth are always available, and no boat list is needed.
TEST_F(SalvorinCatalogues, LockedBoatsAreTheLastOfTheFirstEightOrNine)
{
    CSalvorin& game = Game();
    struct SCase
    {
        u32 m_Class;
        u32 m_Locked;
        const char* m_Available; // boats 0 to 10
    };
    const SCase cases[] = {
        {0, 4, "11110000111"}, {0, 0, "11111111111"},  {1, 8, "00000000111"},
        {2, 4, "11111000011"}, {3, 12, "00000000011"}, // more locked than n: the first n
    };
    for (const SCase& c : cases)
    {
        // Only the tested class gets a locked count; the others stay 0.
        u32 locked[4] = {};
        locked[c.m_Class] = c.m_Locked;
        UseConfig({locked[0], locked[1], locked[2], locked[3]});
        SetBoatClass(c.m_Class);
        std::string seen;
        for (u32 i = 0; i < 11; ++i)
            seen += game.IsBoatAvailable(i) ? '1' : '0';
        EXPECT_EQ(seen, c.m_Available) << "class " << c.m_Class << " locked " << c.m_Locked;
    }
}

TEST_F(SalvorinCatalogues, SiteIndexStaysInsideTheSiteList)
{
    CSalvorin& game = Game();
    // The five site names come from BuildSiteNames, which the fixture calls.
    ASSERT_EQ(game.GetSiteCount(), 5u);
    EXPECT_STREQ(game.GetSiteNames()[2].GetText(), "LaTrinite");
    // Reading an out-of-range site gives 0 and also writes 0 back into the description.
    m_Desc->m_Site = 7;
    EXPECT_EQ(game.GetSiteIndex(), 0u);
    EXPECT_EQ(m_Desc->m_Site, 0u) << "reset and stored";
    game.SetSiteIndex(4);
    EXPECT_EQ(game.GetSiteIndex(), 4u);
    // 5 is one past the last site, so 0 is stored.
    game.SetSiteIndex(5);
    EXPECT_EQ(m_Desc->m_Site, 0u);
}

// ---- Images ----

TEST_F(SalvorinCatalogues, FlagTextureOrAFreshChecker)
{
    // The flag texture is looked up by its code, "POL" for DefaultFlag, in the Textures folder.
    // The restart makes the file visible.
    SaveBitmap("POL");
    RestartEngine();
    CSalvorin& game = Game();
    CMwNodRef<CPlugBitmap> pol = game.GetFlagTexture(CSalvorin::DefaultFlag);
    ASSERT_NE(pol.Get(), nullptr);
    // The second call returns the same bitmap because the loader shares one loaded file.
    EXPECT_EQ(game.GetFlagTexture(CSalvorin::DefaultFlag).Get(), pol.Get()) << "the loader shares the file";

    // A code with no file, and index 164 (one past the codes), both give a checker bitmap made
    // anew on each call, so no two of them are equal.
    CMwNodRef<CPlugBitmap> missing = game.GetFlagTexture(0); // no AFG file
    CMwNodRef<CPlugBitmap> outside = game.GetFlagTexture(164);
    ASSERT_NE(missing.Get(), nullptr);
    ASSERT_NE(outside.Get(), nullptr);
    EXPECT_NE(outside.Get(), game.GetFlagTexture(164).Get()) << "a new checker each time";
    EXPECT_NE(outside.Get(), pol.Get());
    ASSERT_NE(outside->GetImage(), nullptr) << "the checker image";
}

TEST_F(SalvorinCatalogues, BoatIconsFallBackToBoatZero)
{
    WriteBoatList(s_CatalogueBoatList);
    // A list boat's icon is the bitmap "Icon" plus its name. An add-on's icon is Icon.tga in its
    // own folder.
    SaveBitmap("IconAlinghi");
    WriteData("Custom/ACC_Red/Icon.tga", TinyTga());
    std::filesystem::create_directories(m_Root.Native() + "/GameData/Custom/ACC_Plain");
    RestartEngine();
    CSalvorin& game = Game();
    // Class 0, boat 0 is Alinghi. Other boats without an icon fall back to this bitmap.
    CMwNodRef<CPlugBitmap> first = game.GetBoatIcon(0, 0);
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(game.GetBoatIcon(0, 1).Get(), first.Get()) << "no icon file";
    EXPECT_EQ(game.GetBoatIcon(0, 40).Get(), first.Get()) << "out of range";
    // The add-ons come after the three list boats, ACC_Plain at 3 and ACC_Red at 4.
    CMwNodRef<CPlugBitmap> addOn = game.GetBoatIcon(0, 4); // ACC_Red
    ASSERT_NE(addOn.Get(), nullptr);
    ASSERT_NE(addOn->GetImage(), nullptr);
    // Width 1 shows that the add-on's own TGA was used, not the 2 x 2 fallback.
    EXPECT_EQ(addOn->GetImage()->GetWidth(), 1u);
    EXPECT_EQ(game.GetBoatIcon(0, 3).Get(), first.Get()) << "an add-on without icon"; // ACC_Plain
    // Class 2's boat 0 has no icon, so there is nothing to fall back to.
    EXPECT_EQ(game.GetBoatIcon(2, 0).Get(), nullptr) << "no icon for boat 0 itself";
    EXPECT_EQ(game.GetBoatIcon(4, 0).Get(), nullptr);
}

// ---- Race boats ----

TEST_F(SalvorinCatalogues, ListBoatsLoadOnceAndAddOnsAreInstancesOfTheirBase)
{
    // Class 0 holds Alinghi, class 1 holds V0 to V2, and classes 2 and 3 are empty. OPEN60_Wave
    // becomes class 1's index 3.
    WriteBoatList("2.0\r\n1\r\nAlinghi\r\n1\r\n"
                  "3\r\nV0\r\n1\r\nV1\r\n1\r\nV2\r\n1\r\n"
                  "0\r\n0\r\n");
    std::filesystem::create_directories(m_Root.Native() + "/GameData/Custom/OPEN60_Wave");
    for (const char* name : {"Alinghi", "V0", "V2"})
        SaveBoat(name);
    RestartEngine();
    CSalvorin& game = Game();

    // Loads use the current class, 0 here.
    CSceneToyBoat* alinghi = game.LoadBoats(0);
    ASSERT_NE(alinghi, nullptr);
    EXPECT_EQ(game.LoadBoats(0), alinghi);
    // A repeated load returns the cached boat and adds no second reference.
    EXPECT_EQ(game.GetLoadedBoatCount(), 1u) << "one reference per boat";

    SetBoatClass(1);
    // A failed load returns null and leaves the count unchanged.
    EXPECT_EQ(game.LoadBoats(1), nullptr) << "V1 has no file";
    EXPECT_EQ(game.GetLoadedBoatCount(), 1u);
    CSceneToyBoat* v2 = game.LoadBoats(2);
    CSceneToyBoat* wave = game.LoadBoats(3);
    ASSERT_NE(v2, nullptr);
    ASSERT_NE(wave, nullptr);
    // The add-on boat is an instance whose model is the loaded list boat V2.
    EXPECT_EQ(wave->GetModel(), v2) << "an Open 60 add-on stands on entry 2";
    EXPECT_NE(game.LoadBoats(3), wave) << "each add-on load is an instance of its own";
    // The four references are Alinghi, V2 and the two add-on instances.
    EXPECT_EQ(game.GetLoadedBoatCount(), 4u);

    // Entry 2 an add-on itself: the base is entry 0.
    game.GetBoatList(1)[2].m_Custom = 1;
    // With entry 2 marked custom, the add-on's base falls back to entry 0, V0.
    CSceneToyBoat* onZero = game.LoadBoats(3);
    ASSERT_NE(onZero, nullptr);
    EXPECT_EQ(onZero->GetModel(), game.LoadBoats(0));

    // Releasing drops every loaded reference, list boats and add-on instances alike.
    game.ReleaseBoats();
    EXPECT_EQ(game.GetLoadedBoatCount(), 0u);
}

TEST_F(SalvorinCatalogues, AnAddOnWearsTheImagesOfItsFolderInPlaceOfTheSlotTextures)
{
    // Only class 1 has boats. Writing coque.tga creates the OPEN60_Wave add-on folder.
    WriteBoatList("2.0\r\n0\r\n3\r\nV0\r\n1\r\nV1\r\n1\r\nV2\r\n1\r\n0\r\n0\r\n");
    WriteData("Custom/OPEN60_Wave/coque.tga", TinyTga());
    {
        // V2's hull texture is a file that the Open 60 "coque" slot names;
        // its sail texture is one no slot names.
        const f32 grey[4] = {0.5f, 0.5f, 0.5f, 1.f};
        CMwNodRef<CPlugBitmap> hull = new CPlugBitmap;
        hull->InitPlainImage(grey, 2, 2, 4, CPlugBitmap::Color);
        SaveData("Textures\\coque_terranueva.Texture.Knv", hull.Get());
        CMwNodRef<CPlugBitmap> sail = new CPlugBitmap;
        sail->InitPlainImage(grey, 2, 2, 4, CPlugBitmap::Color);
        SaveData("Textures\\other_sail.Texture.Knv", sail.Get());
        CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
        shader->AddBitmapApply(hull.Get(), 0, 0);
        shader->AddBitmapApply(sail.Get(), 0, 0);
        CPlugTree* hullNode = new CPlugTree;
        CMwNodRef<CPlugVisualTriangles> visual = new CPlugVisualTriangles;
        // This shader holds the two bitmap applies that the add-on load examines: the hull first,
        // then the sail.
        hullNode->SetVisual(visual.Get(), shader.Get(), false);
        CMwNodRef<CSceneToyBoat> boat = new CSceneToyBoat;
        boat->SetTree(new CPlugTree);
        boat->GetTree()->AddChild(hullNode);
        SaveData("Boats\\V2.Boat.Knv", boat.Get());
    }
    RestartEngine();
    // In class 1, index 2 is V2 and index 3 is the add-on.
    SetBoatClass(1);
    CSalvorin& game = Game();
    CSceneToyBoat* base = game.LoadBoats(2);
    CSceneToyBoat* wave = game.LoadBoats(3);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(base->GetTree(), nullptr);
    ASSERT_NE(wave->GetTree(), nullptr);
    ASSERT_EQ(base->GetTree()->GetChildCount(), 1u);
    ASSERT_EQ(wave->GetTree()->GetChildCount(), 1u);
    // The shader sits on the root's only child, the hull node saved above.
    CPlugShader* baseShader = base->GetTree()->GetChild(0)->GetShader();
    CPlugShader* waveShader = wave->GetTree()->GetChild(0)->GetShader();
    ASSERT_NE(baseShader, nullptr);
    ASSERT_NE(waveShader, nullptr);
    ASSERT_EQ(waveShader->GetBitmapAddressCount(), 2u);
    CPlugBitmap* hull = waveShader->GetBitmapAddress(0)->GetBitmap();
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(hull->GetImage(), nullptr);
    // Width 1 comes from the 1 x 1 coque.tga; the saved hull texture is 2 x 2.
    EXPECT_EQ(hull->GetImage()->GetWidth(), 1u) << "the add-on's coque image";
    EXPECT_EQ(waveShader->GetBitmapAddress(1)->GetBitmap(), baseShader->GetBitmapAddress(1)->GetBitmap())
        << "a texture no slot names stays shared";
    // The swap is made in the add-on's own shader, so the base boat's hull bitmap is not the
    // replaced one.
    EXPECT_NE(baseShader->GetBitmapAddress(0)->GetBitmap(), hull) << "the base boat keeps its own";
}

// ---- Menus ----

namespace
{
// Counts Show calls. The id name is what the game uses to find a frame in the menu.
class CShownFrame : public CGameMenuFrame
{
public:
    explicit CShownFrame(const char* name) { SetIdName(name); }
    void Show() override { ++m_Shown; }
    u32 m_Shown = 0;
};
} // namespace

TEST_F(SalvorinCatalogues, NotAvailableNoticeLivesInTheMenuSceneFor750ms)
{
    CSalvorin& game = Game();
    game.ShowNotAvailable();
    // Without a menu scene, no notice toy is made.
    EXPECT_EQ(game.GetNotAvailableToy(), nullptr) << "no menu scene";

    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1, -1, 1, 1);
    game.SetMenuScene2d(scene.Get());
    game.ShowNotAvailable();
    CSceneToy* toy = game.GetNotAvailableToy();
    ASSERT_NE(toy, nullptr);
    EXPECT_EQ(toy->GetLifeTime(), CSalvorin::NotAvailableLifeTime);
    EXPECT_EQ(toy->GetSector(), scene->GetSector());
    game.ShowNotAvailable();
    // Later calls reuse the one toy.
    EXPECT_EQ(game.GetNotAvailableToy(), toy) << "made once";

    const u32 start = toy->GetStartTime();
    // The loop steps the manual clock 10 ms at a time until the life time has passed. The cap of
    // 200 frames (2 s) keeps a clock that does not advance from looping forever.
    for (u32 i = 0; i < 200 && GameTime() - start < CSalvorin::NotAvailableLifeTime; ++i)
    {
        EXPECT_NE(toy->GetSector(), nullptr) << "still shown at " << GameTime() - start << " ms";
        Frame(10);
    }
    // One more frame after the life time takes the toy out of its sector. The object itself stays,
    // as the last check shows.
    Frame(10);
    EXPECT_EQ(toy->GetSector(), nullptr) << "gone after its life time";
    // A call after expiry puts the same toy back into the scene's sector.
    game.ShowNotAvailable();
    EXPECT_EQ(toy->GetSector(), scene->GetSector()) << "shown again";
}

TEST_F(SalvorinCatalogues, SelectionFramesOfTheShownMenu)
{
    CSalvorin& game = Game();
    CMwNodRef<CScene2d> scene = new CScene2d;
    scene->CreateSector(-1, -1, 1, 1);
    game.SetMenuScene2d(scene.Get());
    CMwNodRef<CGameMenu> menu = new CGameMenu;
    // The first frame is the main one, shown with the menu.
    CMwNodRef<CShownFrame> main = new CShownFrame("Main");
    menu->AddFrame(main.Get());
    CMwNodRef<CShownFrame> boats = new CShownFrame("BoatSelect");
    CMwNodRef<CShownFrame> sites = new CShownFrame("Sites");
    menu->AddFrame(boats.Get());
    menu->AddFrame(sites.Get());

    // With no menu shown, opening a selection does nothing.
    game.OpenBoatSelect(1);
    EXPECT_EQ(boats->m_Shown, 0u) << "no menu shown";
    game.ShowMenu(menu.Get(), false);
    // The frame is found by its id "BoatSelect", and the player index 1 is recorded.
    game.OpenBoatSelect(1);
    EXPECT_EQ(boats->m_Shown, 1u);
    EXPECT_EQ(game.m_CurrentMenuPlayerIndex, 1u);
    // The menu has no "FlagSelect" frame, so nothing is shown and the index stays 1.
    game.OpenFlagSelect(0);
    EXPECT_EQ(game.m_CurrentMenuPlayerIndex, 1u) << "no FlagSelect frame: nothing";
    game.OpenSiteSelect();
    EXPECT_EQ(sites->m_Shown, 1u);
    EXPECT_EQ(game.m_CurrentMenuPlayerIndex, 1u);
}

// ---- Messages ----

TEST_F(SalvorinCatalogues, MessagesReachTheHumanAndInSplitScreenTheSecondPlayer)
{
    CSalvorin& game = Game();
    CMwNodRef<COrqPlayerInfo> human = new COrqPlayerInfo;
    CMwNodRef<COrqPlayerInfo> second = new COrqPlayerInfo;
    CMwNodRef<COrqPlayerInfo> ghost = new COrqPlayerInfo; // no player
    human->m_Id = 5;
    second->m_Id = 6;
    ghost->m_Id = 9;
    // The buffer is emptied and set to four buckets. The human goes in bucket 0; the second player
    // and the ghost, whose id 9 has no player, go in bucket 1.
    CFastBucketBuffer<COrqPlayerInfo*>& infos = game.m_CurrentPlayerInfos;
    for (u32 b = 0; b < infos.GetBucketCount(); ++b)
        while (infos.GetBucketSize(b) > 0)
            infos.RemoveFromBucket(b, 0);
    infos.SetBucketCount(4);
    infos.AddToBucket(human.Get(), 0);
    infos.AddToBucket(second.Get(), 1);
    infos.AddToBucket(ghost.Get(), 1);

    COrqUIPlayer* uis[2] = {};
    for (u32 i = 0; i < 2; ++i)
    {
        CMwNodRef<CGamePlayer> player = new CGamePlayer;
        // Ids 5 and 6 match the infos' m_Id, linking each info to a player with a UI.
        player->m_PlayerId = static_cast<s32>(5 + i);
        CMwNodRef<COrqUIPlayer> ui = new COrqUIPlayer;
        player->SetUI(ui.Get());
        uis[i] = ui.Get();
        game.AddPlayer(player.Get());
    }
    COrqHudMessage& first = uis[0]->GetMessage();
    COrqHudMessage& other = uis[1]->GetMessage();

    // With one player only the first UI gets the text; a second argument of 1 gives a red
    // component of 1.
    game.ShowMessage("Penalty", 1, 0, 0);
    EXPECT_STREQ(first.GetText().GetText(), "Penalty");
    EXPECT_FLOAT_EQ(first.GetColour().r, 1.0f);
    EXPECT_FALSE(other.IsShown()) << "one player";

    game.m_IsSplitScreen = true;
    // In split screen the second player gets the message too. A third argument of 1 holds the line
    // on the first UI.
    game.ShowMessage("Start", 0, 1, 1);
    EXPECT_STREQ(other.GetText().GetText(), "Start");
    EXPECT_EQ(first.GetHeld(), 1u);
    // The held "Start" is not replaced by "Later". The history holds only "Penalty" and "Later",
    // the calls whose last argument was 0.
    game.ShowMessage("Later", 0, 0, 0);
    EXPECT_STREQ(first.GetText().GetText(), "Start") << "the held line stays";
    ASSERT_EQ(first.GetHistory().size(), 2u) << "only history flag 0 writes the history";
    EXPECT_STREQ(first.GetHistory()[1].GetText(), "Later");
    first.Clear();
    // After Clear, a new message shows again.
    game.ShowMessage("Free", 0, 1, 0);
    EXPECT_STREQ(first.GetText().GetText(), "Free");
    game.RemoveAllPlayers();
}

// ---- Sound ----

TEST_F(SalvorinCatalogues, SoundLevelsMapToHundredthsOfADecibel)
{
    struct SCase
    {
        f32 m_Level;
        s32 m_Millibels;
    };
    // Each level maps to 2000·log10(level), floored at -10000. Traced: 0.5 gives -6.02 dB, so
    // -602; 0.01 gives -40 dB, so -4000. 1e-6 would be -12000 and is clamped, while zero and
    // negative levels go straight to -10000.
    const SCase cases[] = {{0.f, -10000},   {1.f, 0},        {0.5f, -602},   {0.01f, -4000},
                           {1e-5f, -10000}, {1e-6f, -10000}, {-0.5f, -10000}};
    for (const SCase& c : cases)
        EXPECT_EQ(CSalvorin::LevelToMillibels(c.m_Level), c.m_Millibels) << c.m_Level;
    EXPECT_EQ(CSalvorin::MillibelsToLevel(-10000), 0.f);
    EXPECT_FLOAT_EQ(CSalvorin::MillibelsToLevel(0), 1.f);
    // -2000 millibels is -20 dB, which is 10^-1, or 0.1.
    EXPECT_FLOAT_EQ(CSalvorin::MillibelsToLevel(-2000), 0.1f);

    CSalvorin& game = Game();
    CAudioPort* port = game.GetAudioPort();
    ASSERT_NE(port, nullptr);
    game.SetSoundVolume(0.5f);
    // The game stores the level on the port in millibels. Reading it back converts -602 to about
    // 0.4999, hence the tolerance.
    EXPECT_EQ(port->GetSoundVolume(), -602);
    EXPECT_NEAR(game.GetSoundVolume(), 0.5f, 0.001f);
    game.SetSoundVolume(0.f);
    // -10000 converts back to exactly 0.
    EXPECT_EQ(game.GetSoundVolume(), 0.f);

    game.SetSoundOn(true);
    EXPECT_TRUE(port->IsActive());
    EXPECT_TRUE(game.IsSoundOn());
    game.SetSoundOn(false);
    EXPECT_FALSE(port->IsActive());
    EXPECT_FALSE(game.IsSoundOn());
}

// ---- Deferred start ----

namespace
{
// Counts ShowMenus calls, so the deferred start can be observed without real menus.
class CMenuCountingGame : public CSalvorin
{
public:
    void ShowMenus() override { ++m_MenusShown; }
    u32 m_MenusShown = 0;
};
} // namespace

TEST_F(SalvorinCatalogues, DeferredStartShowsTheMenusOnItsSecondRunOnly)
{
    CMwNodRef<CMenuCountingGame> game = WithTestServerPort(new CMenuCountingGame);
    game->CreateDeferredStartCommand();
    CMwCmdFastCall* command = game->GetDeferredStartCommand();
    ASSERT_NE(command, nullptr);
    // Once installed, the command runs once per frame.
    command->Install();
    Frame(10);
    EXPECT_EQ(game->m_MenusShown, 0u) << "the first run only counts";
    Frame(10);
    EXPECT_EQ(game->m_MenusShown, 1u);
    // After the second run the game forgets the command, and it stops running on later frames.
    EXPECT_EQ(game->GetDeferredStartCommand(), nullptr) << "forgotten";
    Frame(10);
    Frame(10);
    EXPECT_EQ(game->m_MenusShown, 1u) << "uninstalled";

    // A game object that dies before its command runs takes the command out.
    CMwNodRef<CMenuCountingGame> early = WithTestServerPort(new CMenuCountingGame);
    early->CreateDeferredStartCommand();
    early->GetDeferredStartCommand()->Install();
    // Dropping the last reference destroys the game before its command has run twice. The two
    // frames after it run with that game gone.
    early = nullptr;
    Frame(10);
    Frame(10);
}
