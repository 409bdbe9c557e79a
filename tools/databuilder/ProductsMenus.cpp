// The game's menus, "Menus\Menu\MainMenu_<code>.Menu.Knv" and
// "InGame_<code>.Menu.Knv" in every language of data/MenuLabels.tsv, laid out
// by data/MenuPages.tsv, and the loading gauge
// "Menus\Mobil\Toy\DisplayProgress\ProgressBar.Toy.Knv". The main menu,
// whose pages show the 3D background, is listed by the MenuScene group after
// that scene (AddMenuFileProducts).
//
// A menu's pages are stored inline in its file, their controls inline in the
// pages; the fonts are references to the font files of the data. Every bound
// control starts its binding from a page: its own ("Menu.Game.<member>",
// "Menu.Back") or the page a button opens ("Show"). A page learns its menu
// when the menu is made and its game when the game takes the menu, and the
// controls bind again when their page enters the scene, so paths through
// "Game" resolve once the game shows the menu.
#include "DataProducts.h"
#include "MenuFiles.h"
#include "MenuTables.h"

#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlEntry.h"
#include "control/ControlLabel.h"
#include "control/ControlSlider.h"
#include "control/GameMenuLabel.h"
#include "control/GameMenuLabelized.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "regatta/OrqMenuChat.h"
#include "regatta/OrqMenuEnum.h"
#include "regatta/OrqMenuFlagList.h"
#include "regatta/OrqMenuKeyBinding.h"
#include "regatta/OrqMenuList3d.h"
#include "regatta/OrqMenuPlayerInfos.h"
#include "regatta/OrqMenuPlayerList.h"
#include "regatta/OrqMenuServerList.h"
#include "regatta/OrqMenuShow.h"
#include "regatta/OrqMenuSinglePlayerInfos.h"
#include "regatta/Salvorin.h"
#include "scene/Scene3d.h"
#include "scene/toys/SceneToyDisplayProgress.h"
#include "system/SystemNodArchive.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Menus lie in the screen's -1 to 1 square with x = 1 at the left edge; the
// tables and offsets here count x to the right, as a reader of the screen
// does, and are turned over when a control is placed.
f32 ToMenuX(f32 rightward)
{
    return -rightward;
}

// In a choice line, where the value starts from the caption's start (to the
// right of it).
constexpr f32 ChoiceValueOffset = 0.95f;

// The loading gauge: a frame around a bar, in the screen's -1 to 1 square.
constexpr f32 GaugeHalfWidth = 0.6f;
constexpr f32 GaugeHalfHeight = 0.04f;
constexpr f32 GaugeBorder = 0.015f;
constexpr f32 GaugeY = -0.7f;

bool ReadMenuTables(CDataBuildContext& context, SMenuTables& tables)
{
    std::string pages, labels, error;
    if (!context.ReadTable("MenuPages.tsv", pages))
        error = "cannot read " + context.GetTableFolder() + "/MenuPages.tsv";
    else if (!context.ReadTable("MenuLabels.tsv", labels))
        error = "cannot read " + context.GetTableFolder() + "/MenuLabels.tsv";
    else
        ParseMenuTables(pages, labels, tables, error);
    if (error.empty())
        return true;
    std::fprintf(stderr, "salvorin2-data: %s\n", error.c_str());
    return false;
}

CPlugFont* FindFont(CDataBuildContext& context, u32 font)
{
    CPlugFont* found = context.FindAs<CPlugFont>(EDataRoot::GameData, GetMenuFontPath(font));
    if (found == nullptr)
        std::fprintf(stderr, "salvorin2-data: the menus need the font %s\n", GetMenuFontPath(font));
    return found;
}

// Pages and lines are containers: without a solid of their own they would
// build a white quad over the whole screen (the container's pick area) and
// the page's backdrop; an empty solid keeps the menu to its texts.
template <class TControl>
TControl* WithEmptySolid(TControl* control)
{
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    solid->SetTree(new CPlugTree);
    control->SetSolid(solid.Get());
    return control;
}

CPlugSound* FindSound(CDataBuildContext& context, EMenuSound sound)
{
    CPlugSound* found = context.FindAs<CPlugSound>(EDataRoot::GameData, GetMenuSoundFile(sound));
    if (found == nullptr)
        std::fprintf(stderr, "salvorin2-data: the menus need the sound %s\n",
                     GetMenuSoundFile(sound).c_str());
    return found;
}

// A solid of one quad of that size centred on the origin, drawn with a plain
// shader of its own (an icon takes its first map), or not drawn (a frame
// whose box only counts). A drawn quad holds its texture coordinates: the
// picture's top row (v 0) along its upper edge (the coordinates a shader
// would add run v upwards, which shows a picture upside down).
CPlugSolid* NewQuadSolid(f32 width, f32 height, bool drawn)
{
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, width, height, white, 0);
    if (drawn)
    {
        // The upper left corner (x grows to the left) takes (0, 0).
        quad->AddTexCoords(1.f, 1.f, 0.f, 0.f);
        quad->SetQuadTexCoords(0, GmVec2{0.f, 0.f}, GmVec2{1.f, 1.f});
    }
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    auto* tree = new CPlugTree;
    tree->SetVisual(quad.Get(), drawn ? shader.Get() : nullptr, false);
    tree->SetFlag(CPlugTree::Flag_IsPickable, drawn);
    tree->SetFlag(CPlugTree::Flag_IsVisible, drawn);
    tree->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(tree);
    return solid;
}

// The value control of a line takes the name the table gives it.
void NameValue(CControl& value, const SMenuControl& spec)
{
    if (!spec.m_ValueName.empty())
        value.SetIdName(spec.m_ValueName.c_str());
}

// The chat box: its caption, then the history under it (a written line
// advances 1.1 heights) and the edit line after a prompt at the bottom. The edit line
// sends only when the player validates it, never when the focus leaves it.
constexpr f32 ChatLinePitch = 1.1f;
constexpr u32 ChatMaxChars = 200;
constexpr f32 ChatPromptWidth = 1.2f;
CControl* MakeChat(const char* text, CPlugFont* font, f32 height)
{
    auto* chat = WithEmptySolid(new COrqMenuChat);
    auto* caption = new CControlLabel;
    caption->SetLabelAndFont(text, font, height, 1.f);
    chat->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
    auto* history = new CControlLabel;
    history->SetIdName(COrqMenuChat::HistoryChildName);
    history->SetLabelAndFont("", font, height, 1.f);
    const f32 historyY = -1.5f * height;
    chat->AddChild(history, GmVec3{0.f, historyY, 0.f});
    auto* entry = new CControlEntry;
    entry->SetIdName(COrqMenuChat::TextChildName);
    entry->SetFontAndSize(font, height, 1.f);
    entry->SetValidateOnLostFocus(false);
    entry->GetEdit().SetMaxLength(static_cast<s32>(ChatMaxChars));
    entry->BindMember(chat, "Text");
    const f32 entryY =
        historyY - (static_cast<f32>(COrqMenuChat::ShownLineCount) * ChatLinePitch + 0.5f) * height;
    // A prompt shows where the line is typed.
    auto* prompt = new CControlLabel;
    prompt->SetLabelAndFont(">", font, height, 1.f);
    chat->AddChild(prompt, GmVec3{0.f, entryY, 0.f});
    chat->AddChild(entry, GmVec3{ToMenuX(ChatPromptWidth * height), entryY, 0.f});
    return chat;
}

// The site carousel: one item per racing site, the text naming them in the
// race's site order, "|" between them (the game brings its site to the front
// when the page shows). The menus draw the carousel in perspective from the
// depth 0, so the front item stands at the depth of the circle's radius (one
// at depth 0 would not be drawn), at the table's place seen from there.
CControl* MakeCarousel(const SMenuControl& spec, const char* text, CPlugFont* font)
{
    auto* list = WithEmptySolid(new COrqMenuList3d);
    list->SetFlag(CControl::Flag_BoundByPath, false);
    list->m_RelativePos =
        GmVec3{ToMenuX(spec.m_X) * list->m_Radius, (spec.m_Y + list->m_Inclination) * list->m_Radius, 0.f};
    for (std::string rest = text;;)
    {
        const size_t bar = rest.find('|');
        auto* item = new CControlLabel;
        item->SetLabelAndFont(rest.substr(0, bar).c_str(), font, spec.m_Height, 1.f);
        list->AddChild(item);
        if (bar == std::string::npos)
            break;
        rest = rest.substr(bar + 1);
    }
    return list;
}

// Player 0's boat or the race's site: the button the preview takes over, its
// caption under it and the frame the preview fits in.
constexpr f32 PreviewWidth = 0.5f;
constexpr f32 PreviewHeight = 0.3f;
CControl* MakePreview(const char* text, CPlugFont* font, f32 height, CPlugSound* click, u32 showType)
{
    auto* show = new COrqMenuShow;
    show->m_ShowType = showType;
    auto* button = new CControlButton;
    button->SetIdName("ButtonShow");
    button->SetLabelAndFont(text, font, height, 1.f);
    button->SetActionSound(click);
    show->AddChild(button, GmVec3{0.f, 0.f, 0.f});
    auto* caption = new CControlLabel;
    caption->SetIdName("LabelShow");
    caption->SetLabelAndFont(text, font, height, 1.f);
    show->AddChild(caption, GmVec3{0.f, -PreviewHeight / 2 - height, 0.f});
    auto* fond = new CControlLabel;
    fond->SetIdName("LabelFond");
    fond->SetLabelAndFont("", font, height, 1.f);
    fond->SetSolid(CMwNodRef<CPlugSolid>(NewQuadSolid(PreviewWidth, PreviewHeight, false)).Get());
    show->AddChild(fond, GmVec3{0.f, 0.f, 0.f});
    return show;
}

// Player 0's line: the name to edit, then the flag and the boat icons.
constexpr f32 IconWidth = 0.12f;
constexpr f32 IconHeight = 0.08f;
constexpr f32 EntryNameWidth = 0.5f;
CControl* MakeEntry(const char* text, CPlugFont* font, f32 height, CPlugSound* click)
{
    auto* line = WithEmptySolid(new COrqMenuSinglePlayerInfos);
    auto* entry = WithEmptySolid(new COrqMenuPlayerInfos);
    entry->SetIdName("Info1");
    entry->m_PlayerIndex = 0;
    entry->m_Name = text;
    auto* name = new CControlEntry;
    name->SetIdName("EntryName1");
    name->SetFontAndSize(font, height, 1.f);
    name->SetText(text);
    name->BindMember(entry, "Name");
    entry->AddChild(name, GmVec3{0.f, 0.f, 0.f});
    const char* names[2] = {"ButtonFlag1", "ButtonBoat1"};
    const char* actions[2] = {"SelectFlag", "SelectBoat"};
    for (u32 i = 0; i < 2; ++i)
    {
        auto* button = new CControlButton;
        button->SetIdName(names[i]);
        button->SetLabelAndFont(names[i], font, height, 1.f);
        button->SetSolid(CMwNodRef<CPlugSolid>(NewQuadSolid(IconWidth, IconHeight, true)).Get());
        button->BindMember(entry, actions[i]);
        button->SetActionSound(click);
        entry->AddChild(button, GmVec3{ToMenuX(EntryNameWidth + (IconWidth + 0.04f) * static_cast<f32>(i)),
                                       height / 2, 0.f});
    }
    line->AddChild(entry, GmVec3{0.f, 0.f, 0.f});
    return line;
}

// A player entry of a network page, player `index`: its name line and the
// flag and boat buttons, named after index + 1.
COrqMenuPlayerInfos* MakePlayerInfos(const char* entryName, u32 index, CPlugFont* font, f32 height,
                                     CPlugSound* click)
{
    auto* entry = WithEmptySolid(new COrqMenuPlayerInfos);
    entry->SetIdName(entryName);
    entry->m_PlayerIndex = index;
    char name[32];
    std::snprintf(name, sizeof(name), "EntryName%u", index + 1);
    auto* line = new CControlEntry;
    line->SetIdName(name);
    line->SetFontAndSize(font, height, 1.f);
    line->BindMember(entry, "Name");
    entry->AddChild(line, GmVec3{0.f, 0.f, 0.f});
    const char* prefixes[2] = {"ButtonFlag", "ButtonBoat"};
    const char* actions[2] = {"SelectFlag", "SelectBoat"};
    for (u32 i = 0; i < 2; ++i)
    {
        std::snprintf(name, sizeof(name), "%s%u", prefixes[i], index + 1);
        auto* button = new CControlButton;
        button->SetIdName(name);
        button->SetLabelAndFont("", font, height, 1.f);
        button->SetSolid(CMwNodRef<CPlugSolid>(NewQuadSolid(height * 2.f, height, true)).Get());
        button->BindMember(entry, actions[i]);
        button->SetActionSound(click);
        entry->AddChild(button, GmVec3{ToMenuX(EntryNameWidth * 0.6f + (height * 2.f + 0.02f) * f32(i)),
                                       height / 2, 0.f});
    }
    return entry;
}

// A solid with an empty root over a drawn quad named "selected" (hidden
// until its row is the selected one).
CPlugSolid* NewSelectedSolid(f32 width, f32 height)
{
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, width, height, white, 0);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    auto* selected = new CPlugTree;
    selected->SetIdName("selected");
    selected->SetVisual(quad.Get(), shader.Get(), false);
    selected->SetFlag(CPlugTree::Flag_IsPickable, false);
    auto* root = new CPlugTree;
    root->AddChild(selected);
    root->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(root);
    return solid;
}

// The network browser: the caption, then the eight server rows (a select
// button with the race's name, the ping, the players and the site) on the
// left, the 25 people on the right, the selected server's players and the
// status line under the rows, and the commands at the bottom. The text is
// "caption|refresh|connect".
constexpr f32 BrowserRowPitch = 1.6f;
constexpr f32 BrowserPeopleX = 1.35f;
CControl* MakeServerList(const char* text, CPlugFont* font, f32 height, CPlugSound* click)
{
    std::vector<std::string> texts;
    for (std::string rest = text;;)
    {
        const size_t bar = rest.find('|');
        texts.push_back(rest.substr(0, bar));
        if (bar == std::string::npos)
            break;
        rest = rest.substr(bar + 1);
    }
    texts.resize(3);
    auto* list = WithEmptySolid(new COrqMenuServerList);
    auto* caption = new CControlLabel;
    caption->SetLabelAndFont(texts[0].c_str(), font, height, 1.f);
    list->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
    char name[32];
    auto addLabel = [&](const char* childName, f32 x, f32 y, f32 size)
    {
        auto* label = new CControlLabel;
        label->SetIdName(childName);
        label->SetLabelAndFont("", font, size, 1.f);
        list->AddChild(label, GmVec3{ToMenuX(x), y, 0.f});
    };
    auto addButton = [&](const char* childName, const char* label, const char* action, f32 x, f32 y)
    {
        auto* button = new CControlButton;
        button->SetIdName(childName);
        button->SetLabelAndFont(label, font, height, 1.f);
        button->BindMember(list, action);
        button->SetActionSound(click);
        list->AddChild(button, GmVec3{ToMenuX(x), y, 0.f});
        return button;
    };
    for (u32 row = 1; row <= COrqMenuServerList::ServerRows; ++row)
    {
        const f32 y = -BrowserRowPitch * height * f32(row);
        std::snprintf(name, sizeof(name), "ButtonServer%u", row);
        auto* background = new CControlLabel;
        background->SetIdName(name);
        background->SetLabelAndFont("", font, height, 1.f);
        background->SetSolid(CMwNodRef<CPlugSolid>(NewSelectedSolid(1.2f, height * 1.2f)).Get());
        list->AddChild(background, GmVec3{ToMenuX(0.6f), y + height / 2, 0.f});
        std::snprintf(name, sizeof(name), "SelectServer%u", row);
        addButton(name, "", "SelectServer", 0.f, y);
        std::snprintf(name, sizeof(name), "ServerPing%u", row);
        addLabel(name, 0.55f, y, height);
        std::snprintf(name, sizeof(name), "ServerPlayers%u", row);
        addLabel(name, 0.75f, y, height);
        std::snprintf(name, sizeof(name), "ServerRegatta%u", row);
        addLabel(name, 0.95f, y, height);
    }
    const f32 personHeight = height * 0.6f;
    for (u32 row = 0; row < COrqMenuServerList::PersonRows; ++row)
    {
        const f32 y = -personHeight * 1.2f * f32(row + 1);
        std::snprintf(name, sizeof(name), "ButtonClient%02u", row);
        auto* background = new CControlButton;
        background->SetIdName(name);
        background->SetLabelAndFont("", font, personHeight, 1.f);
        background->BindMember(list, "SelectPlayer");
        background->SetActionSound(click);
        list->AddChild(background, GmVec3{ToMenuX(BrowserPeopleX), y, 0.f});
        std::snprintf(name, sizeof(name), "Player%u", row + 1);
        addLabel(name, BrowserPeopleX, y, personHeight);
    }
    const f32 infoTop = -BrowserRowPitch * height * f32(COrqMenuServerList::ServerRows + 1);
    for (u32 row = 0; row < COrqMenuServerList::InfoRows; ++row)
    {
        std::snprintf(name, sizeof(name), "InfoPlayer%u", row + 1);
        const f32 x = row < 4 ? 0.f : 0.65f;
        const f32 y = infoTop - BrowserRowPitch * height * f32(row % 4);
        list->AddChild(MakePlayerInfos(name, row, font, height * 0.8f, click), GmVec3{ToMenuX(x), y, 0.f});
    }
    const f32 statusY = infoTop - BrowserRowPitch * height * 4.f;
    addLabel("StatusLine", 0.f, statusY, height);
    addLabel("NbConnectedPlayers", BrowserPeopleX, 0.f, height);
    const f32 commandsY = statusY - BrowserRowPitch * height;
    addButton("Refresh", texts[1].c_str(), "RefreshServers", 0.f, commandsY);
    addButton("Connect", texts[2].c_str(), "ConnectServer", 0.4f, commandsY);
    addButton("ScrollServersUp", "<<", "ScrollServersUp", 1.1f, -BrowserRowPitch * height);
    addButton("ScrollServersDown", ">>", "ScrollServersDown", 1.1f,
              -BrowserRowPitch * height * f32(COrqMenuServerList::ServerRows));
    addButton("ScrollPlayersUp", "<<", "ScrollPlayersUp", BrowserPeopleX + 0.35f, -personHeight * 1.2f);
    addButton("ScrollPlayersDown", ">>", "ScrollPlayersDown", BrowserPeopleX + 0.35f,
              -personHeight * 1.2f * f32(COrqMenuServerList::PersonRows));
    return list;
}

// The lobby's start button, shown to the host: its solid holds a backdrop
// "Texte_Fond" drawn with a shader of its own (the player list makes its
// emissive colour green when every player is ready, red before) and, over
// it, the label written by the font (a button with a solid writes no text of
// its own).
constexpr f32 GoMargin = 0.25f;
CControl* MakeGoButton(const char* text, CPlugFont* font, f32 height, CGameMenuFrame* nodPage,
                       const char* stack, CPlugSound* click)
{
    auto* button = new CControlButton;
    button->SetLabelAndFont(text, font, height, 1.f);
    auto* root = new CPlugTree;
    auto* label = new CPlugTree;
    const f32 white[4] = {1.f, 1.f, 1.f, 1.f};
    if (font != nullptr)
        font->FillTextVisual(label, static_cast<u32>(std::strlen(text)), text, GmVec2{height, 1.f}, white,
                             false);
    label->UpdateBBox(true);
    GmBox box = label->GetBBox();
    const f32 margin = GoMargin * height;
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color backColor = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(box.m_Center.x, box.m_Center.y, 2.f * box.m_HalfSize.x + 2.f * margin,
                          2.f * box.m_HalfSize.y + 2.f * margin, backColor, 0);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    const f32 waiting[3] = {1.0f, 0.1f, 0.1f};
    shader->SetEmissive(true, waiting, false);
    auto* back = new CPlugTree;
    back->SetIdName("Texte_Fond");
    back->SetVisual(quad.Get(), shader.Get(), false);
    // The backdrop takes the clicks.
    back->SetFlag(CPlugTree::Flag_IsPickable, true);
    label->SetFlag(CPlugTree::Flag_IsPickable, false);
    root->AddChild(back);
    root->AddChild(label);
    root->UpdateBBox(true);
    CMwNodRef<CPlugSolid> solid = new CPlugSolid;
    solid->SetTree(root);
    // Kept in the form it loads back in: loading settles the text shader's
    // flags (a blended shader receives no shadows), so the solid as built
    // would not save back byte for byte once loaded.
    CMwNod* loaded = solid.Get();
    if (DuplicateNod(loaded, false) && loaded != nullptr && loaded->IsKindOf(CPlugSolid::ClassId))
        solid = static_cast<CPlugSolid*>(loaded);
    button->SetSolid(solid.Get());
    button->BindMember(nodPage, stack);
    button->SetActionSound(click);
    return button;
}

// The lobby's player list: the caption, then eight rows of a player entry
// and a ready box bound to the row's ready member.
CControl* MakePlayerList(const char* text, CPlugFont* font, f32 height, CPlugSound* click)
{
    auto* list = WithEmptySolid(new COrqMenuPlayerList);
    auto* caption = new CControlLabel;
    caption->SetLabelAndFont(text, font, height, 1.f);
    list->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
    char name[32];
    for (u32 row = 0; row < COrqMenuPlayerList::RowCount; ++row)
    {
        const f32 y = -BrowserRowPitch * height * f32(row + 1);
        std::snprintf(name, sizeof(name), "Info%u", row + 1);
        list->AddChild(MakePlayerInfos(name, row, font, height, click), GmVec3{0.f, y, 0.f});
        std::snprintf(name, sizeof(name), "Ready%u", row + 1);
        auto* box = new CControlCheck;
        box->SetIdName(name);
        box->SetSize(height);
        box->SetCheckSound(click);
        std::snprintf(name, sizeof(name), "Player%uReady", row + 1);
        box->BindMember(list, name);
        list->AddChild(box, GmVec3{ToMenuX(EntryNameWidth * 0.6f + height * 5.f), y + height / 3, 0.f});
    }
    return list;
}

// A picker page's grid: 4 x 4 cells in a box of 1.1 x 0.9 whose upper left
// corner is where the table puts the control; the chosen item's large view
// and its name to the right of the grid; the scroll buttons under it.
constexpr f32 PickerWidth = 1.1f;
constexpr f32 PickerHeight = 0.9f;
constexpr f32 PickerCellWidth = 0.2f;
constexpr f32 PickerCellHeight = 0.1f;
constexpr f32 PickerViewWidth = 0.4f;
constexpr f32 PickerViewHeight = 0.2f;
constexpr f32 PickerViewGap = 0.15f;

// The grid with its siblings, added to the page at the table's place.
void AddPicker(CGameMenuFrame& page, const SMenuControl& spec, const char* text, CPlugFont* font,
               CPlugSound* click)
{
    const f32 x = ToMenuX(spec.m_X + PickerWidth / 2);
    const f32 y = spec.m_Y - PickerHeight / 2;
    auto* grid = new COrqMenuFlagList;
    grid->SetIdName(spec.m_Name.c_str());
    grid->m_ListType =
        spec.m_Kind == EMenuControl::BoatPicker ? COrqMenuFlagList::BoatList : COrqMenuFlagList::FlagList;
    grid->SetFont(font);
    grid->m_FontHeight = spec.m_Height;
    grid->m_FlagWidth = PickerCellWidth;
    grid->m_FlagHeight = PickerCellHeight;
    grid->m_NbFlagX = 4;
    grid->m_NbFlagY = 4;
    grid->m_ScrollAmount = 4;
    grid->SetSolid(CMwNodRef<CPlugSolid>(NewQuadSolid(PickerWidth, PickerHeight, false)).Get());
    page.AddChild(grid, GmVec3{x, y, 0.f});

    const f32 viewX = ToMenuX(spec.m_X + PickerWidth + PickerViewGap + PickerViewWidth / 2);
    auto* view = new CControlLabel;
    view->SetIdName("IconView");
    view->SetLabelAndFont("", font, spec.m_Height, 1.f);
    view->SetSolid(CMwNodRef<CPlugSolid>(NewQuadSolid(PickerViewWidth, PickerViewHeight, true)).Get());
    page.AddChild(view, GmVec3{viewX, spec.m_Y - PickerViewHeight / 2, 0.f});
    auto* name = new CControlLabel;
    name->SetIdName("IconText");
    name->SetLabelAndFont(text, font, spec.m_Height * 1.5f, 1.f);
    page.AddChild(name, GmVec3{ToMenuX(spec.m_X + PickerWidth + PickerViewGap),
                               spec.m_Y - PickerViewHeight - 2.f * spec.m_Height, 0.f});

    // The scroll buttons: the previous and the next page of the grid.
    const char* labels[2] = {"<<", ">>"};
    const char* actions[2] = {"ScrollFlagsUp", "ScrollFlagsDown"};
    for (u32 i = 0; i < 2; ++i)
    {
        auto* button = new CControlButton;
        button->SetIdName(actions[i]);
        button->SetLabelAndFont(labels[i], font, spec.m_Height * 1.5f, 1.f);
        button->BindMember(grid, actions[i]);
        button->SetActionSound(click);
        page.AddChild(button,
                      GmVec3{ToMenuX(spec.m_X + 0.2f * f32(i)), spec.m_Y - PickerHeight - 0.08f, 0.f});
    }
}

// In a key line, where the keys start from the caption's start (to the
// right of it): the key pages hold two columns of lines.
constexpr f32 KeyValueOffset = 0.52f;

// The local player (0, 1) and the race action of a key line's stack,
// "Menu.Game." + a binding text member of the game; false for any other.
bool FindKeyAction(const std::string& stack, u32& player, u32& action)
{
    const std::string prefix = "Menu.Game.";
    if (stack.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string name = stack.substr(prefix.size());
    const CMwClassInfo& info = CSalvorin::s_MwClassInfo;
    for (u32 i = 0; i < info.GetMemberCount(); ++i)
    {
        const CMwMemberInfo* member = info.GetMemberTable()[i];
        const u32 first = CSalvorin::Member_P1Bindings;
        if (member == nullptr || member->m_MemberId < first ||
            member->m_MemberId >= first + 2 * CSalvorin::RaceActionCount || name != member->m_Name)
            continue;
        player = (member->m_MemberId - first) / CSalvorin::RaceActionCount;
        action = (member->m_MemberId - first) % CSalvorin::RaceActionCount;
        return true;
    }
    return false;
}

// A key line: the caption, then the button showing the action's keys.
CControl* MakeKeyLine(const SMenuControl& spec, const char* text, CPlugFont* font, CPlugSound* click)
{
    u32 player = 0, action = 0;
    if (!FindKeyAction(spec.m_Stack, player, action))
    {
        std::fprintf(stderr, "salvorin2-data: the key line %s names no race action: %s\n",
                     spec.m_Name.c_str(), spec.m_Stack.c_str());
        return nullptr;
    }
    auto* line = WithEmptySolid(new CGameMenuLabelized);
    auto* caption = new CGameMenuLabel;
    caption->SetLabelAndFont(text, font, spec.m_Height, 1.f);
    line->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
    auto* key = new COrqMenuKeyBinding;
    key->m_Player = player;
    key->m_Action = action;
    key->SetLabelAndFont(COrqMenuKeyBinding::NoKeyText, font, spec.m_Height, 1.f);
    key->SetActionSound(click);
    line->AddChild(key, GmVec3{ToMenuX(KeyValueOffset), 0.f, 0.f});
    return line;
}

CControl* MakeControl(const SMenuControl& spec, u32 language, CPlugFont* font, CGameMenuFrame* nodPage,
                      CPlugSound* click)
{
    const char* text = spec.m_Texts[language].c_str();
    switch (spec.m_Kind)
    {
    case EMenuControl::Label:
    {
        auto* label = new CControlLabel;
        label->SetLabelAndFont(text, font, spec.m_Height, 1.f);
        return label;
    }
    case EMenuControl::Button:
    {
        if (spec.m_Name == MenuGoName)
            return MakeGoButton(text, font, spec.m_Height, nodPage, spec.m_Stack.c_str(), click);
        auto* button = new CControlButton;
        button->SetLabelAndFont(text, font, spec.m_Height, 1.f);
        // Paths through the game resolve only once a game shows the menu:
        // the stack text is kept and bound again then.
        button->BindMember(nodPage, spec.m_Stack.c_str());
        button->SetActionSound(click);
        return button;
    }
    case EMenuControl::Choice:
    {
        auto* line = WithEmptySolid(new CGameMenuLabelized);
        auto* caption = new CGameMenuLabel;
        caption->SetLabelAndFont(text, font, spec.m_Height, 1.f);
        line->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
        auto* chooser = new COrqMenuEnum;
        chooser->SetFontAndLayout(font, GmVec2{spec.m_Height, 1.f}, 0, 0);
        chooser->SetWrap(true);
        chooser->BindMember(nodPage, spec.m_Stack.c_str());
        NameValue(*chooser, spec);
        line->AddChild(chooser, GmVec3{ToMenuX(ChoiceValueOffset), 0.f, 0.f});
        return line;
    }
    case EMenuControl::Edit:
    {
        // The caption, then the edit line where a choice shows its value.
        auto* line = WithEmptySolid(new CGameMenuLabelized);
        auto* caption = new CGameMenuLabel;
        caption->SetLabelAndFont(text, font, spec.m_Height, 1.f);
        line->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
        auto* entry = new CControlEntry;
        entry->SetFontAndSize(font, spec.m_Height, 1.f);
        entry->BindMember(nodPage, spec.m_Stack.c_str());
        NameValue(*entry, spec);
        line->AddChild(entry, GmVec3{ToMenuX(ChoiceValueOffset), 0.f, 0.f});
        return line;
    }
    case EMenuControl::Check:
    case EMenuControl::Slider:
    {
        // The caption, then the box or the bar where a choice shows its
        // value; their looks load by name when they are built.
        auto* line = WithEmptySolid(new CGameMenuLabelized);
        auto* caption = new CGameMenuLabel;
        caption->SetLabelAndFont(text, font, spec.m_Height, 1.f);
        line->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
        CControl* value = nullptr;
        f32 halfWidth = 0.f;
        if (spec.m_Kind == EMenuControl::Check)
        {
            auto* check = new CControlCheck;
            check->SetSize(spec.m_Height);
            check->SetCheckSound(click);
            halfWidth = spec.m_Height / 2;
            value = check;
        }
        else
        {
            auto* slider = new CControlSlider;
            halfWidth = slider->GetWidth() / 2;
            value = slider;
        }
        value->BindMember(nodPage, spec.m_Stack.c_str());
        NameValue(*value, spec);
        line->AddChild(value, GmVec3{ToMenuX(ChoiceValueOffset + halfWidth), spec.m_Height / 3, 0.f});
        return line;
    }
    case EMenuControl::Carousel:
        return MakeCarousel(spec, text, font);
    case EMenuControl::Preview:
        return MakePreview(text, font, spec.m_Height, click, COrqMenuShow::BoatShow);
    case EMenuControl::SitePreview:
        return MakePreview(text, font, spec.m_Height, click, COrqMenuShow::SiteShow);
    case EMenuControl::Entry:
        return MakeEntry(text, font, spec.m_Height, click);
    case EMenuControl::Chat:
        return MakeChat(text, font, spec.m_Height);
    case EMenuControl::ServerList:
        return MakeServerList(text, font, spec.m_Height, click);
    case EMenuControl::PlayerList:
        return MakePlayerList(text, font, spec.m_Height, click);
    case EMenuControl::Key:
        return MakeKeyLine(spec, text, font, click);
    case EMenuControl::FlagPicker:
    case EMenuControl::BoatPicker:
        break; // added with its siblings by AddPicker
    }
    return nullptr;
}

// Product arg: menu * MenuLanguageCount + language.
CMwNod* MakeMenu(CDataBuildContext& context, const SDataProduct& product)
{
    const u32 menuIndex = product.m_Arg / MenuLanguageCount;
    const u32 language = product.m_Arg % MenuLanguageCount;
    SMenuTables tables;
    if (!ReadMenuTables(context, tables))
        return nullptr;
    CPlugFont* fonts[MenuFontCount] = {};
    for (u32 f = 0; f < MenuFontCount; ++f)
        if ((fonts[f] = FindFont(context, f)) == nullptr)
            return nullptr;
    CPlugSound* sounds[MenuSoundCount] = {};
    for (u32 s = 0; s < MenuSoundCount; ++s)
        if ((sounds[s] = FindSound(context, EMenuSound(s))) == nullptr)
            return nullptr;

    // The pages are filled before the menu takes them, as a page read from
    // the file is: a path through "Menu" binds only once a game shows the
    // menu, so it is stored empty, the way loading leaves it.
    const std::vector<SMenuPage>& pages = tables.m_Menus[menuIndex];
    std::vector<CMwNodRef<CGameMenuFrame>> frames;
    for (const SMenuPage& page : pages)
    {
        CMwNodRef<CGameMenuFrame> frame = WithEmptySolid(new CGameMenuFrame);
        frame->SetIdName(page.m_Name.c_str());
        frame->UseMenuLayer2D();
        frame->SetShowSound(sounds[u32(EMenuSound::Show)]);
        frame->SetUpDownSound(sounds[u32(EMenuSound::UpDown)]);
        frames.push_back(frame);
    }
    for (size_t p = 0; p < pages.size(); ++p)
    {
        for (const SMenuControl& spec : pages[p].m_Controls)
        {
            if (spec.m_Kind == EMenuControl::FlagPicker || spec.m_Kind == EMenuControl::BoatPicker)
            {
                AddPicker(*frames[p], spec, spec.m_Texts[language].c_str(), fonts[spec.m_Font],
                          sounds[u32(EMenuSound::Click)]);
                continue;
            }
            CControl* control = MakeControl(spec, language, fonts[spec.m_Font], frames[spec.m_NodPage].Get(),
                                            sounds[u32(EMenuSound::Click)]);
            if (control == nullptr)
                return nullptr;
            control->SetIdName(spec.m_Name.c_str());
            frames[p]->AddChild(control, GmVec3{ToMenuX(spec.m_X), spec.m_Y, 0.f});
        }
        // The texts are stored by the controls whose text is built.
        frames[p]->BuildVisual();
    }
    CPlugMusic* music = nullptr;
    if (*GetMenuMusic(menuIndex) != '\0')
    {
        music = context.FindAs<CPlugMusic>(EDataRoot::GameData, GetMenuMusic(menuIndex));
        if (music == nullptr)
        {
            std::fprintf(stderr, "salvorin2-data: the menu %s needs its music %s\n", GetMenuName(menuIndex),
                         GetMenuMusic(menuIndex));
            return nullptr;
        }
    }
    // Every page of a menu with a background shows the one scene, so that
    // the menu camera stays on it from page to page.
    CScene3d* background = nullptr;
    if (*GetMenuBackground(menuIndex) != '\0')
    {
        background = context.FindAs<CScene3d>(EDataRoot::GameData, GetMenuBackground(menuIndex));
        if (background == nullptr)
        {
            std::fprintf(stderr, "salvorin2-data: the menu %s needs its background %s\n",
                         GetMenuName(menuIndex), GetMenuBackground(menuIndex));
            return nullptr;
        }
    }
    auto* menu = new CGameMenu;
    for (const CMwNodRef<CGameMenuFrame>& frame : frames)
    {
        frame->SetFrameScene(background);
        menu->AddFrame(frame.Get());
    }
    menu->SetMusic(music);
    return menu;
}

CPlugTree* NewQuadTree(f32 halfWidth, f32 halfHeight, const CPlugVisualQuads2D::Color& color,
                       CPlugShader* shader)
{
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    quad->SetQuadCentered(0.f, GaugeY, 2.f * halfWidth, 2.f * halfHeight, color, 0);
    quad->SetUseColorVertex(true);
    auto* tree = new CPlugTree;
    tree->SetVisual(quad.Get(), shader, false);
    return tree;
}

// A dark frame with the bar over it. A tree is drawn only with a shader:
// each has a plain one of its own, the bar's being the one a shader function
// of the toy drives at the progress (the bar's tree is named by the toy's
// ProgressTreeId).
CMwNod* MakeProgressBar(CDataBuildContext&, const SDataProduct&)
{
    auto* toy = new CSceneToyDisplayProgress;
    auto* root = new CPlugTree;
    const CPlugVisualQuads2D::Color frameColor = {0.1f, 0.12f, 0.18f, 1.f};
    const CPlugVisualQuads2D::Color barColor = {0.25f, 0.55f, 0.9f, 1.f};
    CMwNodRef<CPlugShaderApply> frameShader = new CPlugShaderApply;
    CPlugTree* frame = NewQuadTree(GaugeHalfWidth + GaugeBorder, GaugeHalfHeight + GaugeBorder, frameColor,
                                   frameShader.Get());
    frame->SetIdName("Frame");
    root->AddChild(frame);
    CMwNodRef<CPlugShaderApply> barShader = new CPlugShaderApply;
    CPlugTree* bar = NewQuadTree(GaugeHalfWidth, GaugeHalfHeight, barColor, barShader.Get());
    bar->SetIdName("Bar");
    root->AddChild(bar);
    root->UpdateBBox(true);
    toy->SetTree(root);
    toy->SetProgressTreeId(MwId::CreateFromName("Bar"));
    return toy;
}
} // namespace

void AddMenuFileProducts(CDataProductList& list, u32 menu)
{
    for (u32 language = 0; language < MenuLanguageCount; ++language)
    {
        AddGameDataProduct(list, EDataSave::Knv,
                           std::string("Menus\\Menu\\") + GetMenuName(menu) + "_" +
                               GetMenuLanguageCode(language) + ".Menu.Knv",
                           CGameMenu::ClassId, &MakeMenu, menu * MenuLanguageCount + language);
    }
}

void AddDataProductsMenus(CDataProductList& list)
{
    // A menu with a 3D background comes after its scene (MenuScene group).
    for (u32 menu = 0; menu < MenuCount; ++menu)
        if (*GetMenuBackground(menu) == '\0')
            AddMenuFileProducts(list, menu);
    AddGameDataProduct(list, EDataSave::Knv, "Menus\\Mobil\\Toy\\DisplayProgress\\ProgressBar.Toy.Knv",
                       CSceneToyDisplayProgress::ClassId, &MakeProgressBar);
}
