// The boat catalogue "OrqCommon\Media\Text\BoatList.cry", from data/BoatList.tsv.
#include "BoatCatalogue.h"
#include "DataProducts.h"

#include "plug/text/PlugFileText.h"

#include <cstdio>

namespace
{
// Reads the boat table, parses it into a catalogue and returns the formatted list as a text node.
// If the table cannot be read or parsed, it prints the error and returns null.
CMwNod* MakeBoatList(CDataBuildContext& context, const SDataProduct&)
{
    std::string table, error;
    SBoatCatalogue catalogue;
    if (!context.ReadTable("BoatList.tsv", table))
        error = "cannot read " + context.GetTableFolder() + "/BoatList.tsv";
    else
        ParseBoatCatalogue(table, catalogue, error);
    // Both steps report through error, so one check covers an unreadable file and a bad table
    // alike.
    if (!error.empty())
    {
        std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
        return nullptr;
    }
    CPlugFileText* text = new CPlugFileText;
    text->SetText(FormatBoatList(catalogue).c_str());
    return text;
}
} // namespace

void AddDataProductsCatalogue(CDataProductList& list)
{
    // Saved as text, with the class of the node the maker returns.
    AddGameDataProduct(list, EDataSave::Text, "OrqCommon\\Media\\Text\\BoatList.cry", CPlugFileText::ClassId,
                       &MakeBoatList);
}
