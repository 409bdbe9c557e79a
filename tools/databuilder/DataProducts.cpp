/*
 * Builds the product list once from the group makers, in the order DataGroups.inc gives, and
 * implements the build context's table reads and its map of saved nodes keyed by root name and
 * backslash path. GetDataProductFile turns a product into its file below the output root, reusing
 * the folder spelling of the first product of the same root whose folder matches ignoring case.
 */
#include "DataProducts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

bool CDataBuildContext::ReadTable(const char* name, std::string& out) const
{
    // The name is joined with '/', so it may name a file in a subfolder of the table folder.
    std::ifstream file(m_TableFolder + "/" + name, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

namespace
{
// Root name and path joined by a backslash: (GameData, "A\b.txt") gives "GameData\A\b.txt".
std::string Key(EDataRoot root, const std::string& path)
{
    return std::string(GetDataRootName(root)) + "\\" + path;
}
} // namespace

void CDataBuildContext::Keep(EDataRoot root, const std::string& path, CMwNod* nod)
{
    // Keeping the same root and path again replaces the earlier node and releases its reference.
    m_Saved[Key(root, path)] = nod;
}

CMwNod* CDataBuildContext::Find(EDataRoot root, const std::string& path) const
{
    const auto it = m_Saved.find(Key(root, path));
    return it != m_Saved.end() ? it->second.Get() : nullptr;
}

const CDataProductList& GetDataProducts()
{
    // A function-local static: the lambda runs on the first call only and the same list is
    // answered afterwards.
    static const CDataProductList s_List = []
    {
        CDataProductList list;
#define SALVORIN_DATA_GROUP(name) AddDataProducts##name(list);
#include "DataGroups.inc"
#undef SALVORIN_DATA_GROUP
        return list;
    }();
    return s_List;
}

const char* GetDataRootName(EDataRoot root)
{
    return root == EDataRoot::Resource ? "Resource" : "GameData";
}

namespace
{
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

std::string FolderOf(const std::string& path)
{
    // The folder keeps its trailing backslash: "A\B\c" gives "A\B\", and a path without a
    // backslash gives the empty folder, the root itself.
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

std::string GetDataProductFile(const SDataProduct& product)
{
    // The engine matches folder names ignoring case: a folder two products
    // spell differently ("Vsh", "vsh") is one folder, spelt as the first
    // product of the list spells it.
    std::string path = product.m_Path;
    const std::string folder = FolderOf(path);
    // The scan can stop at the product itself when no earlier product shares the folder; the path
    // then stays as it is. E.g. "vsh\x" listed after "Vsh\y" becomes "Vsh\x".
    for (const SDataProduct& other : GetDataProducts())
    {
        if (other.m_Root != product.m_Root)
            continue;
        const std::string otherFolder = FolderOf(other.m_Path);
        if (SameIgnoringCase(otherFolder, folder))
        {
            // The file part after the old folder is kept and put after the first spelling of the
            // folder.
            path = otherFolder + path.substr(folder.size());
            break;
        }
    }
    std::string file = GetDataRootName(product.m_Root);
    file += '/';
    // Backslashes become '/', the separator of the returned file path.
    for (char c : path)
        file += c == '\\' ? '/' : c;
    return file;
}

void AddGameDataProduct(CDataProductList& list, EDataSave save, std::string path, u32 classId,
                        DataProductMaker make, u32 arg)
{
    SDataProduct product;
    product.m_Root = EDataRoot::GameData;
    product.m_Save = save;
    product.m_Path = std::move(path);
    product.m_ClassId = classId;
    product.m_Make = make;
    product.m_Arg = arg;
    list.push_back(std::move(product));
}
