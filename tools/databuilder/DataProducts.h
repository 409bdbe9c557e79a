// The data builder's product list: one entry per file the builder writes,
// with the folder it goes to (GameData or Resource), its path there, the
// class of its main node and the function that makes the node. The program
// walks the list in order and saves each node; the tests walk the same list
// to load every file back.
//
// Products come in groups, one source file each (ProductsResource.cpp,
// ProductsFonts.cpp, ProductsCatalogue.cpp ...); DataGroups.inc lists the
// groups in the order they are built. A file is saved after every file it
// refers to, so a group that refers to another group's files comes after it.
#pragma once

#include "foundation/base/MwTypes.h"
#include "foundation/nod/MwNod.h"

#include <map>
#include <string>
#include <vector>

class CDataBuildContext;

enum class EDataRoot : u32
{
    GameData,
    Resource,
};

// How a product reaches the disk.
enum class EDataSave : u32
{
    // An engine archive in GameData through SaveToFile (binary, compressed
    // body, R flag) with the no-change check.
    Knv,
    // A built-in file of Resource through its built-in file id.
    BuiltIn,
    // A text through CPlugFileText::Save (scrambled ".cry").
    Text,
    // A sample file (".wav"): the bytes of the product's m_MakeBytes, written
    // only when they differ from the file there; the maker's file node is
    // bound to it, so that later files refer to it.
    Sample,
    // A resource its file node saved (CPlugFile::CreateResource) while the
    // maker ran; the maker answers the resource loaded back from its file.
    Resource,
    // A built-in file of Resource copied byte for byte from the product's
    // source file of data/ (a renderer program that must stay plain under
    // its built-in name), written only when the bytes differ; the maker's
    // node (read from the same file) is bound to the built-in file id.
    Copy,
    // As Knv without the R flag: the trees keep their generators (a crystal
    // road whose links are joined when it is placed).
    KnvWithGenerators,
};

struct SDataProduct
{
    EDataRoot m_Root = EDataRoot::GameData;
    EDataSave m_Save = EDataSave::Knv;
    // Below the root folder, with backslashes as the engine writes them.
    std::string m_Path;
    u32 m_ClassId = 0;
    // The built-in file index (EDataSave::BuiltIn), else 0.
    u32 m_BuiltInIndex = 0;
    // A new node (no reference held) or null on failure.
    CMwNod* (*m_Make)(CDataBuildContext& context, const SDataProduct& product) = nullptr;
    // Free data of the group for its maker (an index in a group table).
    u32 m_Arg = 0;
    // EDataSave::Sample: the file's bytes (empty on failure).
    std::vector<u8> (*m_MakeBytes)(const SDataProduct& product) = nullptr;
    // EDataSave::Copy: the file of data/ copied (a path below the tables).
    std::string m_Source;
};

using CDataProductList = std::vector<SDataProduct>;

// Where the builder reads its hand-written tables and fonts, and what it has
// saved so far (later products refer to earlier ones by path).
class CDataBuildContext
{
public:
    CDataBuildContext(std::string tableFolder, std::string fontFolder)
        : m_TableFolder(std::move(tableFolder)), m_FontFolder(std::move(fontFolder))
    {
    }

    const std::string& GetTableFolder() const { return m_TableFolder; }
    const std::string& GetFontFolder() const { return m_FontFolder; }
    // The whole content of a hand-written table of data/; false when it
    // cannot be read.
    bool ReadTable(const char* name, std::string& out) const;

    void Keep(EDataRoot root, const std::string& path, CMwNod* nod);
    // A node saved earlier by the builder, or null.
    CMwNod* Find(EDataRoot root, const std::string& path) const;
    template <class T>
    T* FindAs(EDataRoot root, const std::string& path) const
    {
        CMwNod* nod = Find(root, path);
        return nod && nod->IsKindOf(T::ClassId) ? static_cast<T*>(nod) : nullptr;
    }
    // Releases every node kept.
    void Clear() { m_Saved.clear(); }

private:
    std::string m_TableFolder;
    std::string m_FontFolder;
    std::map<std::string, CMwNodRef<CMwNod>> m_Saved;
};

using DataProductMaker = CMwNod* (*)(CDataBuildContext& context, const SDataProduct& product);

// Appends a GameData product.
void AddGameDataProduct(CDataProductList& list, EDataSave save, std::string path, u32 classId,
                        DataProductMaker make, u32 arg = 0);

// The whole list, in build order (made once).
const CDataProductList& GetDataProducts();

// Names of the root folders.
const char* GetDataRootName(EDataRoot root);
// The file's path below the output root, with forward slashes
// ("GameData/OrqCommon/Media/Text/BoatList.cry").
std::string GetDataProductFile(const SDataProduct& product);

// Group makers (one per group source file).
#define SALVORIN_DATA_GROUP(name) void AddDataProducts##name(CDataProductList& list);
#include "DataGroups.inc"
#undef SALVORIN_DATA_GROUP
