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
#include "MenuWheel.h"

#include "audio/PlugMusic.h"
#include "audio/PlugSound.h"
#include "control/ControlButton.h"
#include "control/ControlCheck.h"
#include "control/ControlEntry.h"
#include "control/ControlLabel.h"
#include "control/ControlLayerTab.h"
#include "control/ControlSlider.h"
#include "control/ControlTab.h"
#include "control/GameButtonEffect.h"
#include "control/GameMenuLabel.h"
#include "control/GameMenuLabelized.h"
#include "game/GameMenu.h"
#include "game/GameMenuFrame.h"
#include "geometry/GmBox.h"
#include "geometry/GmIso4.h"
#include "plug/shader/PlugShaderApply.h"
#include "plug/shader/PlugShaderEnums.h"
#include "plug/shader/PlugShaderMaterial.h"
#include "plug/solid/PlugSolid.h"
#include "plug/text/PlugFont.h"
#include "plug/tree/PlugTree.h"
#include "plug/visual/PlugVisualQuads2D.h"
#include "regatta/OrqMenuChallengeRoom.h"
#include "regatta/OrqMenuChampionship.h"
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
#include <initializer_list>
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

// The font of the pages' buttons: Vevudod.
constexpr u32 MenuButtonFont = 2;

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
// The colour of the focused control: a chooser's wheel, a button's text.
constexpr f32 MenuFocusRgb[3] = {1.f, 0.85f, 0.3f};
// The colour of a list's column headings.
constexpr f32 MenuHeadingRgb[3] = {1.f, 0.9f, 0.55f};
// The colour of a locked chooser's arrows, the grey of its values.
constexpr f32 MenuReadOnlyRgb[3] = {0.5f, 0.5f, 0.5f};

// The focus of a button or a chooser seen: while it has the focus (the keys
// walk to it or the mouse is over it) its text (a chooser's values, on its
// wheel too) pulses in the focus colour, and turns white again when the
// focus goes.
void AddFocusPulse(CControl& control)
{
    CMwNodRef<CGameButtonEffect> pulse = new CGameButtonEffect;
    for (u32 i = 0; i < 3; ++i)
        pulse->m_HighlightColor[i] = MenuFocusRgb[i];
    control.SetFocusEffect(pulse.Get());
}

// The network pages' panels: translucent quads under their texts, drawn with
// their vertex colours and blended over the menus' scene behind (the sky,
// the sea and a sail, where grey or small text alone cannot be read).
constexpr CPlugVisualQuads2D::Color PanelBandRgba = {0.02f, 0.05f, 0.12f, 0.55f};
constexpr CPlugVisualQuads2D::Color PanelSelectedRgba = {0.25f, 0.45f, 0.85f, 0.7f};

// A tree of one translucent quad of that size whose centre is at (x, y).
CPlugTree* NewPanelTree(const char* name, f32 x, f32 y, f32 width, f32 height,
                        const CPlugVisualQuads2D::Color& rgba, bool pickable)
{
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    quad->SetQuadCentered(x, y, width, height, rgba, 0);
    quad->SetUseColorVertex(true);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetBlend(GxBlend_SrcAlpha, GxBlend_InvSrcAlpha);
    auto* tree = new CPlugTree;
    tree->SetIdName(name);
    tree->SetVisual(quad.Get(), shader.Get(), false);
    tree->SetFlag(CPlugTree::Flag_IsPickable, pickable);
    return tree;
}

// The node in the form it loads back in (loading settles a shader's
// flags), so that the menu file saves back byte for byte once loaded; the
// node itself when it cannot be copied.
template <class T>
CMwNodRef<T> AsLoaded(T* built)
{
    CMwNodRef<T> held = built;
    CMwNod* loaded = built;
    if (DuplicateNod(loaded, false) && loaded != nullptr && loaded->IsKindOf(T::ClassId))
        held = static_cast<T*>(loaded);
    return held;
}

// A solid of the panel quads given, under an empty root, as it loads back.
CMwNodRef<CPlugSolid> NewPanelSolid(std::initializer_list<CPlugTree*> trees)
{
    auto* root = new CPlugTree;
    for (CPlugTree* tree : trees)
        root->AddChild(tree);
    root->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(root);
    return AsLoaded(solid);
}

// The chat box over a panel reaching the screen's right edge from its
// place: a click anywhere on it puts the cursor in its line (the widget's
// action), whose own text is only as wide as what was typed.
constexpr f32 MenuRightEdge = 0.98f;
CControl* MakeChat(const SMenuControl& spec, const char* text, CPlugFont* font)
{
    const f32 height = spec.m_Height;
    auto* chat = new COrqMenuChat;
    // Focused by a click, not by the cursor passing over it: the cursor
    // leaving the panel for the line would take the line's focus away.
    chat->SetFlag(CControl::Flag_IsSelectFocusable, true);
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
    const f32 margin = 0.4f * height;
    const f32 width = MenuRightEdge - spec.m_X + margin;
    const f32 top = 1.2f * height;
    const f32 bottom = entryY - margin;
    chat->SetSolid(NewPanelSolid({NewPanelTree("Panel", ToMenuX(width / 2 - margin), (top + bottom) / 2,
                                               width, top - bottom, PanelBandRgba, true)})
                       .Get());
    return chat;
}

// The site carousel: one item per racing site, the text naming them in the
// race's site order, "|" between them (the game brings its site to the front
// when the page shows). It is bound to the game's site member: a step writes
// the front site, and the circle follows the site the page's site line
// chooses. The menus draw the carousel in perspective from the depth 0, so
// the front item stands at the depth of the circle's radius (one at depth 0
// would not be drawn), at the table's place seen from there.
CControl* MakeCarousel(const SMenuControl& spec, const char* text, CPlugFont* font, CGameMenuFrame* nodPage)
{
    auto* list = WithEmptySolid(new COrqMenuList3d);
    list->BindMember(nodPage, spec.m_Stack.c_str());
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

// The carousel's step buttons: "<<" turns it back, ">>" on (the mouse's
// way to turn it; Left and Right turn it too), named after the carousel: its
// name + "Previous" and + "Next". They stand under the front item, below
// its name's start and end, where no item of the circle passes: the items
// beside and behind the front one stand higher on the screen.
constexpr f32 CarouselStepX[2] = {-0.13f, 0.39f}; // from the carousel's place
constexpr f32 CarouselStepDrop = 0.2f;
void AddCarouselSteps(CGameMenuFrame& page, const SMenuControl& spec, COrqMenuList3d& list, CPlugFont* font,
                      CPlugSound* click)
{
    const char* labels[2] = {"<<", ">>"};
    const char* actions[2] = {"Previous", "Next"};
    const f32 height = spec.m_Height * 0.7f;
    for (u32 i = 0; i < 2; ++i)
    {
        auto* button = new CControlButton;
        button->SetIdName((spec.m_Name + actions[i]).c_str());
        button->SetLabelAndFont(labels[i], font, height, 1.f);
        button->BindMember(&list, actions[i]);
        button->SetActionSound(click);
        AddFocusPulse(*button);
        page.AddChild(button, GmVec3{ToMenuX(spec.m_X + CarouselStepX[i]), spec.m_Y - CarouselStepDrop, 0.f});
    }
}

// Player 0's boat or the race's site: the button the preview takes over, its
// caption under it from the frame's left edge and the frame the preview fits
// in. The boat's frame is narrower: it stands right of the race page's wheels
// without reaching their arrows, and within the window.
constexpr f32 PreviewWidth = 0.5f;
constexpr f32 BoatPreviewWidth = 0.32f;
constexpr f32 PreviewHeight = 0.3f;
CControl* MakePreview(const char* text, CPlugFont* font, f32 height, CPlugSound* click, u32 showType)
{
    const f32 width = showType == COrqMenuShow::BoatShow ? BoatPreviewWidth : PreviewWidth;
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
    show->AddChild(caption, GmVec3{ToMenuX(-width / 2), -PreviewHeight / 2 - height, 0.f});
    auto* fond = new CControlLabel;
    fond->SetIdName("LabelFond");
    fond->SetLabelAndFont("", font, height, 1.f);
    fond->SetSolid(CMwNodRef<CPlugSolid>(NewQuadSolid(width, PreviewHeight, false)).Get());
    show->AddChild(fond, GmVec3{0.f, 0.f, 0.f});
    return show;
}

// The site page's own miniature only shows the chosen site: its button
// would open the page it stands on, so it takes neither the focus nor a
// click.
void MakeShowOnly(CControl& preview)
{
    auto* show = static_cast<COrqMenuShow*>(&preview);
    for (u32 i = 0; i < show->GetChildCount(); ++i)
    {
        CControl* child = show->GetChild(i);
        if (child == nullptr || !child->IsKindOf(CControlButton::ClassId))
            continue;
        child->SetFlag(CControl::Flag_IsReadOnly, true);
        child->SetFlag(CControl::Flag_CanHaveFocus, false);
        child->SetFlag(CControl::Flag_IsMouseFocus, false);
    }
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

// Field `index` of a "|"-separated text ("" past its end).
std::string MenuTextField(const char* text, u32 index)
{
    std::string rest = text;
    for (u32 i = 0; i < index; ++i)
    {
        const size_t bar = rest.find('|');
        if (bar == std::string::npos)
            return {};
        rest = rest.substr(bar + 1);
    }
    return rest.substr(0, rest.find('|'));
}

// A row of a list: a button whose solid is a band the width of the row (it
// takes the row's clicks and the cursor's hover; the keys too when asked,
// else they walk the row's texts) and, over it, the quad "selected", hidden
// until the widget shows its row selected. Its left end at the origin.
CControlButton* NewRowButton(const char* name, f32 width, f32 height, bool selectable, bool keys,
                             CPlugFont* font, CControlContainer& list, const char* action, CPlugSound* click)
{
    auto* button = new CControlButton;
    button->SetIdName(name);
    button->SetLabelAndFont("", font, height, 1.f);
    const f32 centreX = ToMenuX(width / 2);
    CPlugTree* band = NewPanelTree("band", centreX, 0.f, width, height, PanelBandRgba, true);
    CPlugTree* selected =
        selectable ? NewPanelTree("selected", centreX, 0.f, width, height, PanelSelectedRgba, true) : nullptr;
    if (selected)
        selected->SetFlag(CPlugTree::Flag_IsVisible, false);
    button->SetSolid(
        CMwNodRef<CPlugSolid>(selectable ? NewPanelSolid({band, selected}) : NewPanelSolid({band})).Get());
    button->SetFlag(CControl::Flag_CanHaveFocus, keys);
    button->BindMember(&list, action);
    button->SetActionSound(click);
    return button;
}

// The network browser: eight server rows (the race's name, the ping, the
// players and the site, over a band that selects the row) on the left, the
// 25 people on the right, the selected server's players and the status line
// under the rows, and the commands at the bottom. Its column headings stand
// on the page (the widget hides its own children when it shows): see
// AddServerListHeadings. The text is "game|refresh|connect|ping|players|site|
// people", the first and the last four the headings.
constexpr f32 BrowserRowPitch = 1.6f;
constexpr f32 BrowserPingX = 0.6f;
constexpr f32 BrowserPlayersX = 0.78f;
constexpr f32 BrowserSiteX = 0.98f;
constexpr f32 BrowserRowWidth = 1.24f;
constexpr f32 BrowserScrollX = 1.27f;
constexpr f32 BrowserPeopleX = 1.45f;
constexpr f32 BrowserPeopleWidth = 0.52f;
enum EBrowserText : u32
{
    BrowserText_Game,
    BrowserText_Refresh,
    BrowserText_Connect,
    BrowserText_Ping,
    BrowserText_Players,
    BrowserText_Site,
    BrowserText_People,
};

CControl* MakeServerList(const char* text, CPlugFont* font, f32 height, CPlugSound* click)
{
    auto* list = WithEmptySolid(new COrqMenuServerList);
    char name[32];
    auto addLabel = [&](const char* childName, f32 x, f32 y, f32 size)
    {
        auto* label = new CControlLabel;
        label->SetIdName(childName);
        label->SetLabelAndFont("", font, size, 1.f);
        list->AddChild(label, GmVec3{ToMenuX(x), y, 0.f});
    };
    auto addButton = [&](const char* childName, const std::string& label, const char* action, f32 x, f32 y)
    {
        auto* button = new CControlButton;
        button->SetIdName(childName);
        button->SetLabelAndFont(label.c_str(), font, height, 1.f);
        button->BindMember(list, action);
        button->SetActionSound(click);
        list->AddChild(button, GmVec3{ToMenuX(x), y, 0.f});
        return button;
    };
    // Each band comes before its row's texts, so that it is drawn under
    // them; the server rows' texts before the people (the keys walk the
    // children in their order).
    const f32 bandHeight = height * (BrowserRowPitch - 0.2f);
    for (u32 row = 1; row <= COrqMenuServerList::ServerRows; ++row)
    {
        std::snprintf(name, sizeof(name), "ButtonServer%u", row);
        const f32 y = -BrowserRowPitch * height * f32(row);
        list->AddChild(
            NewRowButton(name, BrowserRowWidth, bandHeight, true, false, font, *list, "SelectServer", click),
            GmVec3{ToMenuX(-0.02f), y + height * 0.35f, 0.f});
    }
    for (u32 row = 1; row <= COrqMenuServerList::ServerRows; ++row)
    {
        const f32 y = -BrowserRowPitch * height * f32(row);
        std::snprintf(name, sizeof(name), "SelectServer%u", row);
        addButton(name, "", "SelectServer", 0.f, y);
        std::snprintf(name, sizeof(name), "ServerPing%u", row);
        addLabel(name, BrowserPingX, y, height);
        std::snprintf(name, sizeof(name), "ServerPlayers%u", row);
        addLabel(name, BrowserPlayersX, y, height);
        std::snprintf(name, sizeof(name), "ServerRegatta%u", row);
        addLabel(name, BrowserSiteX, y, height);
    }
    // The 25 people rows, each a band a little taller than its name (which
    // it holds whole, written as large as the games' rows), with the scroll
    // button under them.
    const f32 personHeight = height;
    const f32 personPitch = personHeight * 1.1f;
    for (u32 row = 0; row < COrqMenuServerList::PersonRows; ++row)
    {
        std::snprintf(name, sizeof(name), "ButtonClient%02u", row);
        const f32 y = -personPitch * f32(row + 1);
        list->AddChild(NewRowButton(name, BrowserPeopleWidth, personHeight * 1.05f, false, true, font, *list,
                                    "SelectPlayer", click),
                       GmVec3{ToMenuX(BrowserPeopleX - 0.02f), y + personHeight * 0.3f, 0.f});
    }
    for (u32 row = 0; row < COrqMenuServerList::PersonRows; ++row)
    {
        std::snprintf(name, sizeof(name), "Player%u", row + 1);
        addLabel(name, BrowserPeopleX, -personPitch * f32(row + 1), personHeight);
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
    // The number of people, after their heading.
    addLabel("NbConnectedPlayers", BrowserPeopleX + BrowserPeopleWidth * 0.6f, 0.f, height);
    const f32 commandsY = statusY - BrowserRowPitch * height;
    addButton("Refresh", MenuTextField(text, BrowserText_Refresh), "RefreshServers", 0.f, commandsY);
    addButton("Connect", MenuTextField(text, BrowserText_Connect), "ConnectServer", 0.5f, commandsY);
    addButton("ScrollServersUp", "<<", "ScrollServersUp", BrowserScrollX, -BrowserRowPitch * height);
    addButton("ScrollServersDown", ">>", "ScrollServersDown", BrowserScrollX,
              -BrowserRowPitch * height * f32(COrqMenuServerList::ServerRows));
    addButton("ScrollPlayersUp", "<<", "ScrollPlayersUp", BrowserPeopleX + BrowserPeopleWidth * 0.8f, 0.f);
    addButton("ScrollPlayersDown", ">>", "ScrollPlayersDown", BrowserPeopleX + BrowserPeopleWidth * 0.8f,
              -personPitch * f32(COrqMenuServerList::PersonRows + 1));
    return list;
}

// The browser's column headings over its rows (the game, the ping, the
// players, the site) and over its people, on the page at the widget's place
// (x to the right from the widget's left).
void AddServerListHeadings(CGameMenuFrame& page, const SMenuControl& spec, const char* text, CPlugFont* font)
{
    const struct
    {
        EBrowserText m_Text;
        f32 m_X;
    } headings[] = {{BrowserText_Game, 0.f},
                    {BrowserText_Ping, BrowserPingX},
                    {BrowserText_Players, BrowserPlayersX},
                    {BrowserText_Site, BrowserSiteX},
                    {BrowserText_People, BrowserPeopleX}};
    for (const auto& heading : headings)
    {
        auto* label = new CControlLabel;
        label->SetIdName((spec.m_Name + "Heading" + std::to_string(u32(heading.m_Text))).c_str());
        label->SetLabelAndFont(MenuTextField(text, heading.m_Text).c_str(), font, spec.m_Height, 1.f);
        label->SetColor(MenuHeadingRgb[0], MenuHeadingRgb[1], MenuHeadingRgb[2], 1.f);
        page.AddChild(label, GmVec3{ToMenuX(spec.m_X + heading.m_X), spec.m_Y, 0.f});
    }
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

// The lobby's ready boxes: light while empty, green once ticked, brighter
// under the cursor or the keys (the menus' own boxes are a dark grey that a
// sail behind the list swallows).
constexpr f32 ReadyBoxRgb[4][3] = {
    {0.85f, 0.87f, 0.9f}, {1.f, 0.85f, 0.3f}, {0.15f, 0.8f, 0.25f}, {0.45f, 0.95f, 0.5f}};

// The lobby's player list over a panel reaching the screen's right edge: the
// caption, then eight rows of a player entry and a ready box bound to the
// row's ready member.
CControl* MakePlayerList(const SMenuControl& spec, const char* text, CPlugFont* font, CPlugSound* click)
{
    const f32 height = spec.m_Height;
    auto* list = new COrqMenuPlayerList;
    auto* caption = new CControlLabel;
    caption->SetLabelAndFont(text, font, height, 1.f);
    list->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
    char name[32];
    CMwNodRef<CPlugShader> boxShaders[4];
    for (u32 i = 0; i < 4; ++i)
    {
        auto* shader = new CPlugShaderMaterial;
        shader->SetUseAmbientDiffuse(false, false);
        shader->SetEmissive(true, ReadyBoxRgb[i], false);
        boxShaders[i] = AsLoaded(shader).Get();
    }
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
        for (u32 i = 0; i < 4; ++i)
            box->SetShader(i, boxShaders[i].Get());
        std::snprintf(name, sizeof(name), "Player%uReady", row + 1);
        box->BindMember(list, name);
        list->AddChild(box, GmVec3{ToMenuX(EntryNameWidth * 0.6f + height * 4.f), y + height / 3, 0.f});
    }
    // Only drawn: the rows' own controls take the mouse.
    const f32 margin = 0.4f * height;
    const f32 width = MenuRightEdge - spec.m_X + margin;
    const f32 top = 1.2f * height;
    const f32 bottom = -BrowserRowPitch * height * f32(COrqMenuPlayerList::RowCount) - margin;
    list->SetSolid(NewPanelSolid({NewPanelTree("Panel", ToMenuX(width / 2 - margin), (top + bottom) / 2,
                                               width, top - bottom, PanelBandRgba, false)})
                       .Get());
    return list;
}

// The competition widgets' parts, placed from the widget's origin (x to the
// right): a choice line (its caption, its chooser at valueX bound to the
// widget's member), a label, an edit line and a button bound to a widget's
// action.
void AddWidgetChoice(CControlContainer& widget, const char* name, const std::string& caption, CPlugFont* font,
                     f32 height, const char* member, f32 x, f32 y, f32 valueX)
{
    auto* line = WithEmptySolid(new CGameMenuLabelized);
    line->SetIdName(name);
    if (!caption.empty())
    {
        auto* label = new CGameMenuLabel;
        label->SetLabelAndFont(caption.c_str(), font, height, 1.f);
        line->AddChild(label, GmVec3{0.f, 0.f, 0.f});
    }
    auto* chooser = new COrqMenuEnum;
    chooser->SetFontAndLayout(font, GmVec2{height, 1.f}, 0, 0);
    chooser->SetWrap(true);
    chooser->BindMember(&widget, member);
    AddFocusPulse(*chooser);
    line->AddChild(chooser, GmVec3{ToMenuX(valueX), 0.f, 0.f});
    widget.AddChild(line, GmVec3{ToMenuX(x), y, 0.f});
}

void AddWidgetLabel(CControlContainer& widget, const char* name, const std::string& text, CPlugFont* font,
                    f32 height, f32 x, f32 y)
{
    auto* label = new CControlLabel;
    label->SetIdName(name);
    label->SetLabelAndFont(text.c_str(), font, height, 1.f);
    widget.AddChild(label, GmVec3{ToMenuX(x), y, 0.f});
}

void AddWidgetButton(CControlContainer& widget, const char* name, const std::string& text, CPlugFont* font,
                     f32 height, const char* action, CPlugSound* click, f32 x, f32 y)
{
    auto* button = new CControlButton;
    button->SetIdName(name);
    button->SetLabelAndFont(text.c_str(), font, height, 1.f);
    button->BindMember(&widget, action);
    button->SetActionSound(click);
    AddFocusPulse(*button);
    widget.AddChild(button, GmVec3{ToMenuX(x), y, 0.f});
}

// The championship page's widget: the choice line, the progress, the
// standings' caption and eight lines, and the two buttons low on the page
// (in the pages' button font).
constexpr f32 ChampionshipButtonY = -1.15f;
constexpr f32 ChampionshipStartOverX = 0.6f;
CControl* MakeChampionship(const char* text, CPlugFont* font, CPlugFont* buttonFont, f32 height,
                           CPlugSound* click)
{
    using W = COrqMenuChampionship;
    auto* widget = WithEmptySolid(new COrqMenuChampionship);
    widget->SetTexts(text);
    AddWidgetChoice(*widget, W::ChoiceName, MenuTextField(text, W::Text_Choice), font, height, "Championship",
                    0.f, 0.f, ChoiceValueOffset);
    AddWidgetLabel(*widget, W::ProgressName, "", font, height, 0.f, -1.6f * height);
    AddWidgetLabel(*widget, W::StandingsName, MenuTextField(text, W::Text_Standings), font, height, 0.f,
                   -3.4f * height);
    char name[24];
    for (u32 row = 0; row < W::StandingRows; ++row)
    {
        std::snprintf(name, sizeof(name), "%s%u", W::StandingPrefix, row + 1);
        AddWidgetLabel(*widget, name, "", font, height, 0.05f, -(4.6f + 1.2f * f32(row)) * height);
    }
    const f32 buttonHeight = 0.08f;
    AddWidgetButton(*widget, W::NextRaceName, MenuTextField(text, W::Text_NextRace), buttonFont, buttonHeight,
                    "NextRace", click, 0.f, ChampionshipButtonY);
    AddWidgetButton(*widget, W::StartOverName, MenuTextField(text, W::Text_StartOver), buttonFont,
                    buttonHeight, "StartOver", click, ChampionshipStartOverX, ChampionshipButtonY);
    return widget;
}

// The challenge room's widget: on the left the competition, the mode and
// the totals (choice lines), the players' caption and eight rows (name and
// kind); on the right the standings' caption, the status line and ten
// standing lines; the buttons along the bottom.
constexpr f32 RoomLinePitch = 1.9f;
constexpr f32 RoomValueX = 0.5f;
constexpr f32 RoomRightX = 1.05f;
constexpr f32 RoomButtonLine = 14.6f;
CControl* MakeChallengeRoom(const char* text, CPlugFont* font, CPlugFont* buttonFont, f32 height,
                            CPlugSound* click)
{
    using W = COrqMenuChallengeRoom;
    auto* widget = WithEmptySolid(new COrqMenuChallengeRoom);
    widget->SetTexts(text);
    const f32 pitch = RoomLinePitch * height;
    const struct
    {
        const char* m_Name;
        W::ETextSlot m_Slot;
        const char* m_Member;
    } choices[] = {{"Kind", W::Text_Kind, "Kind"},
                   {"Mode", W::Text_Mode, "Mode"},
                   {"Entrants", W::Text_Entrants, "Entrants"},
                   {"PerMatch", W::Text_PerMatch, "PerMatch"},
                   {"Levels", W::Text_Levels, "Levels"}};
    f32 line = 0.f;
    for (const auto& choice : choices)
    {
        AddWidgetChoice(*widget, choice.m_Name, MenuTextField(text, choice.m_Slot), font, height,
                        choice.m_Member, 0.f, -line * pitch, RoomValueX);
        line += 1.f;
    }
    AddWidgetLabel(*widget, "Players", MenuTextField(text, W::Text_Players), font, height, 0.f,
                   -(line + 0.3f) * pitch);
    line += 1.3f;
    char name[24];
    char member[24];
    for (u32 row = 0; row < W::PlayerRows; ++row, line += 1.f)
    {
        std::snprintf(name, sizeof(name), "PlayerName%u", row + 1);
        auto* entry = new CControlEntry;
        entry->SetIdName(name);
        entry->SetFontAndSize(font, height, 1.f);
        entry->BindMember(widget, name);
        widget->AddChild(entry, GmVec3{0.f, -line * pitch, 0.f});
        std::snprintf(name, sizeof(name), "PlayerType%u", row + 1);
        std::snprintf(member, sizeof(member), "PlayerType%u", row + 1);
        auto* chooser = new COrqMenuEnum;
        chooser->SetIdName(name);
        chooser->SetFontAndLayout(font, GmVec2{height, 1.f}, 0, 0);
        chooser->SetWrap(true);
        chooser->BindMember(widget, member);
        AddFocusPulse(*chooser);
        widget->AddChild(chooser, GmVec3{ToMenuX(RoomValueX), -line * pitch, 0.f});
    }

    AddWidgetLabel(*widget, "Standings", MenuTextField(text, W::Text_Standings), font, height, RoomRightX,
                   0.f);
    AddWidgetLabel(*widget, "Status", "", font, height, RoomRightX, -pitch);
    for (u32 row = 0; row < W::StandingRows; ++row)
    {
        std::snprintf(name, sizeof(name), "Standing%u", row + 1);
        AddWidgetLabel(*widget, name, "", font, height, RoomRightX + 0.05f, -(2.f + f32(row)) * pitch);
    }

    const f32 buttonHeight = 1.4f * height;
    const f32 buttonY = -RoomButtonLine * pitch;
    const struct
    {
        const char* m_Name;
        W::ETextSlot m_Slot;
        f32 m_X;
    } buttons[] = {{"Add", W::Text_Add, 0.f},
                   {"Remove", W::Text_Remove, 0.3f},
                   {"Validate", W::Text_Validate, 0.65f},
                   {"Start", W::Text_Start, RoomRightX},
                   {"NextMatch", W::Text_NextMatch, RoomRightX + 0.3f}};
    for (const auto& button : buttons)
        AddWidgetButton(*widget, button.m_Name, MenuTextField(text, button.m_Slot), buttonFont, buttonHeight,
                        button.m_Name, click, button.m_X, buttonY);
    return widget;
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

// The choosers' wheel: its solid, the shader its arrow under the cursor
// wears and the one its arrows wear while it is locked.
struct SMenuWheelLook
{
    CPlugSolid* m_Solid = nullptr;
    CPlugShader* m_Focus = nullptr;
    CPlugShader* m_ReadOnly = nullptr;
};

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

// The room a key line's keys take right of their column's start.
constexpr f32 KeyColumnWidth = 0.4f;

// A solid of one dark quad (width by height, centred at x, y), the colour
// of a menu line's background, which takes the mouse where it lies.
CPlugSolid* NewLineBackdropSolid(f32 x, f32 y, f32 width, f32 height)
{
    constexpr f32 BackdropRgb[3] = {0.25f, 0.25f, 0.25f};
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(x, y, width, height, white, 0);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, BackdropRgb, false);
    auto* tree = new CPlugTree;
    tree->SetVisual(quad.Get(), shader.Get(), false);
    tree->SetFlag(CPlugTree::Flag_IsPickable, true);
    tree->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(tree);
    return solid;
}

// A key line: the caption, then the button showing the action's keys. The
// line's solid is a dark backdrop behind the caption and the keys' room,
// which takes the mouse: the cursor anywhere on the line focuses it, and a
// click there presses the key button, as a click on the keys does.
CControl* MakeKeyLine(const SMenuControl& spec, const char* text, CPlugFont* font, CPlugSound* click)
{
    u32 player = 0, action = 0;
    if (!FindKeyAction(spec.m_Stack, player, action))
    {
        std::fprintf(stderr, "salvorin2-data: the key line %s names no race action: %s\n",
                     spec.m_Name.c_str(), spec.m_Stack.c_str());
        return nullptr;
    }
    auto* line = new CGameMenuLabelized;
    // The texts stand on the base line, most of their height above it.
    const f32 width = KeyValueOffset + KeyColumnWidth;
    line->SetSolid(CMwNodRef<CPlugSolid>(NewLineBackdropSolid(ToMenuX(width / 2), 0.3f * spec.m_Height, width,
                                                              1.55f * spec.m_Height))
                       .Get());
    auto* caption = new CGameMenuLabel;
    caption->SetLabelAndFont(text, font, spec.m_Height, 1.f);
    line->AddChild(caption, GmVec3{0.f, 0.f, 0.f});
    auto* key = new COrqMenuKeyBinding;
    key->m_Player = player;
    key->m_Action = action;
    key->SetLabelAndFont(COrqMenuKeyBinding::NoKeyText, font, spec.m_Height, 1.f);
    key->SetActionSound(click);
    AddFocusPulse(*key);
    line->AddChild(key, GmVec3{ToMenuX(KeyValueOffset), 0.f, 0.f});
    return line;
}

CControl* MakeControl(const SMenuControl& spec, u32 language, CPlugFont* font, CGameMenuFrame* nodPage,
                      CPlugSound* click, const SMenuWheelLook& wheel)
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
        AddFocusPulse(*button);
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
        if (spec.m_Wheel)
        {
            chooser->m_NbEnumObjects = MenuWheelFaces;
            chooser->SetMainSolid(wheel.m_Solid);
            chooser->SetWheelFocusShader(wheel.m_Focus);
            chooser->SetReadOnlyShader(wheel.m_ReadOnly);
        }
        chooser->BindMember(nodPage, spec.m_Stack.c_str());
        NameValue(*chooser, spec);
        AddFocusPulse(*chooser);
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
        return MakeCarousel(spec, text, font, nodPage);
    case EMenuControl::Preview:
        return MakePreview(text, font, spec.m_Height, click, COrqMenuShow::BoatShow);
    case EMenuControl::SitePreview:
        return MakePreview(text, font, spec.m_Height, click, COrqMenuShow::SiteShow);
    case EMenuControl::Entry:
        return MakeEntry(text, font, spec.m_Height, click);
    case EMenuControl::Chat:
        return MakeChat(spec, text, font);
    case EMenuControl::ServerList:
        return MakeServerList(text, font, spec.m_Height, click);
    case EMenuControl::PlayerList:
        return MakePlayerList(spec, text, font, click);
    case EMenuControl::Key:
        return MakeKeyLine(spec, text, font, click);
    case EMenuControl::FlagPicker:
    case EMenuControl::BoatPicker:
    case EMenuControl::Championship:
    case EMenuControl::ChallengeRoom:
    case EMenuControl::Tab:
        break; // made by MakeMenu, with the pages' button font or their pages
    }
    return nullptr;
}

// The captions of a tab, "|" between them.
std::vector<std::string> TabCaptions(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (char c : text)
    {
        if (c == '|')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A tab's header shows its caption between two blanks each side, so that
// the row reads as separate words; the header of the open page is
// underlined (each page holds the bar under its own header).
constexpr const char* TabHeaderBlanks = "  ";
constexpr f32 TabMarkHeight = 0.012f;
constexpr f32 TabMarkGap = 0.006f;

// A solid of one white quad of that size centred on the origin, drawn with
// its vertex colours; it takes no click.
CPlugSolid* NewBarSolid(f32 width, f32 height)
{
    CMwNodRef<CPlugVisualQuads2D> quad = new CPlugVisualQuads2D;
    quad->SetQuadCount(1);
    const CPlugVisualQuads2D::Color white = {1.f, 1.f, 1.f, 1.f};
    quad->SetQuadCentered(0.f, 0.f, width, height, white, 0);
    quad->SetUseColorVertex(true);
    CMwNodRef<CPlugShaderApply> shader = new CPlugShaderApply;
    const f32 whiteRgb[3] = {1.f, 1.f, 1.f};
    shader->SetUseAmbientDiffuse(false, false);
    shader->SetEmissive(true, whiteRgb, false);
    auto* tree = new CPlugTree;
    tree->SetVisual(quad.Get(), shader.Get(), false);
    tree->SetFlag(CPlugTree::Flag_IsPickable, false);
    tree->UpdateBBox(true);
    auto* solid = new CPlugSolid;
    solid->SetTree(tree);
    return solid;
}

// A tab of the table: its headers, buttons opening their pages, in a row
// from the line's place; below them its pages, each a container of its
// table page's controls. The table places those controls on the screen: on
// their page they stand where that puts them, the page itself standing
// under the headers (where the tab's layer puts it). Bindings "." of the
// pages start from the page holding the tab.
CMwNodRef<CControlTab> MakeTab(const SMenuControl& spec, const std::vector<SMenuPage>& pages, u32 language,
                               CPlugFont* const* fonts, const std::vector<CMwNodRef<CGameMenuFrame>>& frames,
                               CPlugSound* click, const SMenuWheelLook& wheel)
{
    CMwNodRef<CControlTab> tab = WithEmptySolid(new CControlTab);
    const auto* layer = static_cast<const CControlLayerTab*>(tab->GetLayer());
    // Where the page puts the tab: its layer starts the row there when shown.
    GmIso4 base = GmIso4Identity;
    base.SetTranslation(ToMenuX(spec.m_X), spec.m_Y, 0.f);
    const std::vector<std::string> captions = TabCaptions(spec.m_Texts[language]);
    f32 bottom = spec.m_Y;
    // Each header's box where the tab's layer stands it (the row goes
    // towards -x from the base).
    std::vector<GmBox> headerBoxes;
    GmIso4 at = base;
    for (size_t i = 0; i < spec.m_TabPages.size() && i < captions.size(); ++i)
    {
        CMwNodRef<CControlButton> header = new CControlButton;
        header->SetIdName((pages[spec.m_TabPages[i]].m_Name + "Header").c_str());
        const std::string caption = TabHeaderBlanks + captions[i] + TabHeaderBlanks;
        header->SetLabelAndFont(caption.c_str(), fonts[spec.m_Font], spec.m_Height, 1.f);
        header->SetActionSound(click);
        header->BindMember(tab.Get(), "OpenTab");
        AddFocusPulse(*header);
        header->SetFlag(CControl::Flag_2D, true);
        header->BuildVisual();
        GmBox box;
        box.m_Center = at.m_Trans;
        box.m_HalfSize = GmVec3{0.f, 0.f, 0.f};
        if (CPlugTree* tree = header->GetTree())
        {
            box.SetTransformed(tree->GetBBox(), at);
            bottom = box.m_Center.y - box.m_HalfSize.y;
        }
        headerBoxes.push_back(box);
        at.m_Trans.x -= 2.f * layer->GetSpacing() * box.m_HalfSize.x;
        if (!tab->AddHeader(header.Get()))
            return nullptr;
    }
    for (size_t p = 0; p < spec.m_TabPages.size(); ++p)
    {
        const SMenuPage& table = pages[spec.m_TabPages[p]];
        CMwNodRef<CControlContainer> page = WithEmptySolid(new CControlContainer);
        page->SetIdName(table.m_Name.c_str());
        if (p < headerBoxes.size())
        {
            // The page's mark under its header, on the page (which stands
            // at the base's x and the headers' bottom).
            const GmBox& box = headerBoxes[p];
            auto* mark = new CControlLabel;
            mark->SetIdName((table.m_Name + "Mark").c_str());
            mark->SetLabelAndFont("", fonts[spec.m_Font], spec.m_Height, 1.f);
            mark->SetSolid(CMwNodRef<CPlugSolid>(NewBarSolid(2.f * box.m_HalfSize.x, TabMarkHeight)).Get());
            const f32 markY = box.m_Center.y - box.m_HalfSize.y - TabMarkGap - TabMarkHeight / 2;
            page->AddChild(mark, GmVec3{box.m_Center.x - base.m_Trans.x, markY - bottom, 0.f});
        }
        for (const SMenuControl& line : table.m_Controls)
        {
            CControl* control =
                MakeControl(line, language, fonts[line.m_Font], frames[line.m_NodPage].Get(), click, wheel);
            if (control == nullptr)
                return nullptr;
            control->SetIdName(line.m_Name.c_str());
            page->AddChild(control, GmVec3{ToMenuX(line.m_X) - base.m_Trans.x, line.m_Y - bottom, 0.f});
        }
        if (!tab->AddPage(page.Get()))
            return nullptr;
    }
    return tab;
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

    SMenuWheelLook wheel;
    wheel.m_Solid = context.FindAs<CPlugSolid>(EDataRoot::GameData, MenuWheelFile);
    if (wheel.m_Solid == nullptr)
    {
        std::fprintf(stderr, "salvorin2-data: the menus need the wheel %s\n", MenuWheelFile);
        return nullptr;
    }
    CMwNodRef<CPlugShaderApply> wheelFocus = new CPlugShaderApply;
    wheelFocus->SetUseAmbientDiffuse(false, false);
    wheelFocus->SetEmissive(true, MenuFocusRgb, false);
    wheel.m_Focus = wheelFocus.Get();
    CMwNodRef<CPlugShaderApply> wheelReadOnly = new CPlugShaderApply;
    wheelReadOnly->SetUseAmbientDiffuse(false, false);
    wheelReadOnly->SetEmissive(true, MenuReadOnlyRgb, false);
    wheel.m_ReadOnly = wheelReadOnly.Get();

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
        // A tab's page is made with its tab.
        if (pages[p].m_TabHolder >= 0)
            continue;
        for (const SMenuControl& spec : pages[p].m_Controls)
        {
            if (spec.m_Kind == EMenuControl::Tab)
            {
                CMwNodRef<CControlTab> tab =
                    MakeTab(spec, pages, language, fonts, frames, sounds[u32(EMenuSound::Click)], wheel);
                if (!tab)
                    return nullptr;
                tab->SetIdName(spec.m_Name.c_str());
                frames[p]->AddChild(tab.Get(), GmVec3{ToMenuX(spec.m_X), spec.m_Y, 0.f});
                continue;
            }
            if (spec.m_Kind == EMenuControl::FlagPicker || spec.m_Kind == EMenuControl::BoatPicker)
            {
                AddPicker(*frames[p], spec, spec.m_Texts[language].c_str(), fonts[spec.m_Font],
                          sounds[u32(EMenuSound::Click)]);
                continue;
            }
            // The competition widgets' buttons take the pages' button font.
            CPlugFont* buttonFont = fonts[MenuButtonFont];
            CControl* control =
                spec.m_Kind == EMenuControl::Championship
                    ? MakeChampionship(spec.m_Texts[language].c_str(), fonts[spec.m_Font], buttonFont,
                                       spec.m_Height, sounds[u32(EMenuSound::Click)])
                : spec.m_Kind == EMenuControl::ChallengeRoom
                    ? MakeChallengeRoom(spec.m_Texts[language].c_str(), fonts[spec.m_Font], buttonFont,
                                        spec.m_Height, sounds[u32(EMenuSound::Click)])
                    : MakeControl(spec, language, fonts[spec.m_Font], frames[spec.m_NodPage].Get(),
                                  sounds[u32(EMenuSound::Click)], wheel);
            if (control == nullptr)
                return nullptr;
            control->SetIdName(spec.m_Name.c_str());
            frames[p]->AddChild(control, GmVec3{ToMenuX(spec.m_X), spec.m_Y, 0.f});
            if (spec.m_Kind == EMenuControl::SitePreview && pages[p].m_Name == MenuSitePageName)
                MakeShowOnly(*control);
            if (spec.m_Kind == EMenuControl::ServerList)
                AddServerListHeadings(*frames[p], spec, spec.m_Texts[language].c_str(), fonts[spec.m_Font]);
            if (spec.m_Kind == EMenuControl::Carousel)
                AddCarouselSteps(*frames[p], spec, *static_cast<COrqMenuList3d*>(control), fonts[spec.m_Font],
                                 sounds[u32(EMenuSound::Click)]);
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
    for (size_t p = 0; p < frames.size(); ++p)
    {
        if (pages[p].m_TabHolder >= 0)
            continue; // shown by its tab, not a page of the menu
        frames[p]->SetFrameScene(background);
        menu->AddFrame(frames[p].Get());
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
