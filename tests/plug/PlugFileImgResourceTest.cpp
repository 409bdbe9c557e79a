// An image makes its bitmap resource: a bitmap of the image saved as an
// engine file at the target path, and released.
#include "plug/image/PlugBitmap.h"
#include "plug/image/PlugFileGen.h"
#include "system/KnvTestUtil.h"
#include "system/SystemNodArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PlugFileImg, CreateResourceSavesABitmapOfTheImage)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    CMwNodRef<CPlugFileGen> image = new CPlugFileGen;
    image->GenPlain({1.f, 0.f, 0.f, 1.f}, 4, 4, 4);
    const u32 references = image->GetRefCount();

    const std::string path = engine.Path("Images\\Red.Bitmap.Knv");
    image->CreateResource(CFastString(path.c_str()));
    EXPECT_EQ(image->GetRefCount(), references); // the bitmap is gone again
    EXPECT_TRUE(std::filesystem::exists(root.Native() + "/GameData/Images/Red.Bitmap.Knv"));

    engine.Restart();
    CMwNod* out = nullptr;
    ASSERT_TRUE(LoadNodFromFile(path.c_str(), out, nullptr, 7, 1));
    CMwNodRef<CMwNod> loaded = out;
    EXPECT_EQ(loaded->GetClassId(), CPlugBitmap::ClassId);
}

TEST(PlugBitmap, LoadImageByNameHoldsItWithoutUpdating)
{
    CSystemTempFolder root;
    CKnvTestEngine engine(root);
    {
        CMwNodRef<CPlugFileGen> image = new CPlugFileGen;
        image->GenPlain({0.f, 1.f, 0.f, 1.f}, 8, 8, 4);
        ASSERT_TRUE(
            SaveNodToFile(engine.Path("Images\\Green.Knv").c_str(), image.Get(), nullptr, 8, 0, false));
    }
    engine.Restart();
    engine->AddSearchFolder(CPlugFileImg::ClassId, "Images\\");

    CMwNodRef<CPlugBitmap> bitmap = new CPlugBitmap;
    EXPECT_EQ(bitmap->CreateBicubicGrid(0, 0), nullptr);
    const u32 flags = bitmap->GetFlags();
    ASSERT_TRUE(bitmap->LoadImage("Green.Knv"));
    CPlugFileImg* image = bitmap->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetClassId(), CPlugFileGen::ClassId);
    EXPECT_EQ(bitmap->GetFlags(), flags); // not updated from the image

    // A name that loads nothing keeps the image held.
    EXPECT_FALSE(bitmap->LoadImage("Missing.Knv"));
    EXPECT_EQ(bitmap->GetImage(), image);
}
