// The game's menus as the hand-written tables of data/ describe them:
// MenuPages.tsv places the controls of every page, MenuLabels.tsv gives each
// control its text in every language. The builder writes one menu file per
// menu and language from them.
#pragma once

#include "foundation/base/MwTypes.h"

#include <string>
#include <vector>

// The languages the menus are written in, by the game's language codes (the
// text 117 of each language table): "MainMenu_en.Menu.Knv" and so on.
constexpr u32 MenuLanguageCount = 2;
const char* GetMenuLanguageCode(u32 language);

// The menus, by the file name prefix the game loads them by.
constexpr u32 MenuCount = 2;
const char* GetMenuName(u32 menu); // "MainMenu", "InGame"

// The fonts of the data the controls write with: "Arial", "Dredwerkz",
// "Vevudod", at their GameData paths.
constexpr u32 MenuFontCount = 3;
const char* GetMenuFontName(u32 font);
const char* GetMenuFontPath(u32 font);

// The menus' sounds (made by the Sounds group, ProductsSounds.cpp): every
// page plays the show chime when it appears and the up/down tick when the
// selection moves; every button plays the click when pressed.
enum class EMenuSound : u32
{
    Show,
    UpDown,
    Click,
};
constexpr u32 MenuSoundCount = 3;
// "MenuShow", "MenuUpDown", "MenuClick".
const char* GetMenuSoundName(EMenuSound sound);
// The sample, "OrqCommon\Media\Sound\<name>.wav", and the sound resource
// the menus refer to, "OrqCommon\Media\Sound\<name>.Sound.Knv".
std::string GetMenuSampleFile(EMenuSound sound);
std::string GetMenuSoundFile(EMenuSound sound);

// The menu music (made by the Sounds group, ProductsSounds.cpp): a short
// standard MIDI file, "OrqCommon\Media\Music\Menu.mid", and the music
// resource playing it, "OrqCommon\Media\Music\Menu.Music.Knv". The menus
// that play it while they show (their Music): the main menu only; "" for
// the others.
const char* GetMenuMusicMidiFile();
const char* GetMenuMusicFile();
const char* GetMenuMusic(u32 menu);

// The menus' 3D background (made by the MenuScene group,
// ProductsMenuScene.cpp): the Cowes sea under its sunny sky with a boat of
// the catalogue at anchor, "OrqCommon\Scene3d\MenuBackground.Scene3d.Knv".
// The menus whose pages show it (each page's FrameScene): the main menu
// only; "" for the others. A menu with a background is saved after it.
const char* GetMenuBackgroundFile();
const char* GetMenuBackground(u32 menu);

enum class EMenuControl : u32
{
    // A line of text (CControlLabel).
    Label,
    // A button bound to an action member (CControlButton).
    Button,
    // A labelled enumeration line (CGameMenuLabelized holding a menu label
    // and an enumeration chooser, the game's enum wheel, bound to an enum
    // member).
    Choice,
    // A labelled check box line (CGameMenuLabelized holding a menu label and
    // a CControlCheck bound to a boolean member).
    Check,
    // A labelled slider line (CGameMenuLabelized holding a menu label and a
    // CControlSlider bound to a range member).
    Slider,
    // The racing sites on a 3D carousel (COrqMenuList3d), the text naming
    // its items in the race's site order, "|" between them; bound to the
    // game's site member (MenuPlanDeau), which a choice line chooses too.
    Carousel,
    // The preview of player 0's boat (COrqMenuShow), the text its caption;
    // it opens the boat page itself.
    Preview,
    // The miniature of the race's site (COrqMenuShow in site mode), the text
    // its caption until the site's name replaces it.
    SitePreview,
    // Player 0's entry line (COrqMenuSinglePlayerInfos holding "Info1"):
    // name, flag and boat; it opens the flag and boat pages itself.
    Entry,
    // A picker grid (COrqMenuFlagList) of the game's flags or of the boats
    // of the race's class, for player 0, with the chosen item's large view
    // ("IconView") and name ("IconText") beside it and its scroll buttons;
    // the text is the name's, the height the names' under the cells.
    FlagPicker,
    BoatPicker,
    // A labelled edit line (CGameMenuLabelized holding a menu label and a
    // CControlEntry, whose edit record is a CControlEditString, bound to a
    // string member); the text is written back when the line is validated
    // or left.
    Edit,
    // The lobby's chat box (COrqMenuChat, named "Chat"): the text is its
    // caption, over the label "History" showing the last lines and the edit
    // line "Text" bound to the box's Text; bound to nothing.
    Chat,
    // The network browser (COrqMenuServerList): eight server rows, 25
    // people, the selected server's eight players, the status line and its
    // buttons; the text is "caption|refresh|connect" (each button's text).
    ServerList,
    // The lobby's player list (COrqMenuPlayerList): eight rows of a player
    // entry and a ready box; the text is its caption.
    PlayerList,
    // The championship page's widget (COrqMenuChampionship): the choice of
    // the championship, its progress, its standings and the "next race" and
    // "start over" buttons; the text is the widget's texts, "|" between
    // them (COrqMenuChampionship::ETextSlot order).
    Championship,
    // The challenge room's widget (COrqMenuChallengeRoom): the competition,
    // its mode and totals, eight player rows, the status line, the
    // standings and the room's buttons; the text is the widget's texts
    // (COrqMenuChallengeRoom::ETextSlot order).
    ChallengeRoom,
    // A race action's key line (CGameMenuLabelized holding a menu label and
    // a COrqMenuKeyBinding showing the action's keys, which captures a new
    // key when pressed); the stack names the action's binding text member,
    // "Menu.Game.P1_" or "Menu.Game.P2_" + the action's name.
    Key,
    // A row of tab headers with one page per header (CControlTab): the
    // text is the headers' captions, "|" between them; the value column
    // names the tab's pages, pages of the table, "|" between them, as many
    // as captions. Each header is a button opening its page. Bound to
    // nothing.
    Tab,
};

// The name the chat box goes by (the game finds it by that name).
constexpr const char* MenuChatName = "Chat";
// The site choice page, which the race page's miniature opens
// (CSalvorin::OpenSiteSelect finds it by that name).
constexpr const char* MenuSitePageName = "Sites";
// The lobby's start button: the player list shows it to the host once the
// host's first player is ready.
constexpr const char* MenuGoName = "Go";

struct SMenuControl
{
    EMenuControl m_Kind = EMenuControl::Label;
    // The control's name (its id) and the key of its text in MenuLabels.tsv.
    std::string m_Name;
    // Left end of the text's base line on the page, -1 to 1 each way.
    f32 m_X = 0.f;
    f32 m_Y = 0.f;
    f32 m_Height = 0.05f;
    u32 m_Font = 0;
    // The page the binding starts from (index in the menu's pages): the
    // control's own page, or the page a button opens. Unused by labels.
    u32 m_NodPage = 0;
    // The member path from that page, as dotted names ("Menu.Back",
    // "Menu.Game.MenuWeather", "Show"). Empty for labels.
    std::string m_Stack;
    // The text in each language.
    std::string m_Texts[MenuLanguageCount];
    // The name of a line's value control (its chooser, box, bar or edit
    // line), for code that finds it by name; empty: none.
    std::string m_ValueName;
    // A choice line whose chooser is drawn as the menus' 3D wheel (the kind
    // "wheel" of the table).
    bool m_Wheel = false;
    // A tab's pages (indexes in the menu's pages), in header order.
    std::vector<u32> m_TabPages;
};

struct SMenuPage
{
    std::string m_Name;
    std::vector<SMenuControl> m_Controls;
    // A page that a tab shows, not a page of its own: the index of the page
    // that holds the tab (its bindings "." start there), or -1.
    s32 m_TabHolder = -1;
};

struct SMenuTables
{
    // Per menu, its pages in the order they first appear; page 0 is the main
    // frame, the page the menu shows first.
    std::vector<SMenuPage> m_Menus[MenuCount];
};

// Reads MenuPages.tsv and MenuLabels.tsv ('#' comment lines and empty lines
// skipped, TAB-separated fields, "C" locale numbers). False with the table,
// the line and the reason for a malformed line, an unknown menu, kind or
// font, a name used twice in a menu, a binding that is missing, given to a
// label or naming a page the menu lacks, a control without a text in every
// language, a text with a control byte, a value name on a control that is
// not a line or used twice in a menu, a chat box not named "Chat" or a
// second one in a menu, or a menu without a page; a tab whose captions and
// pages differ in number, naming a page the menu lacks, its own page, the
// menu's first page or a page another tab shows; a tab's page holding a
// tab or a control other than a label, button or choice, wheel, check,
// slider, edit or key line; a binding that starts from a tab's page.
bool ParseMenuTables(const std::string& pages, const std::string& labels, SMenuTables& out,
                     std::string& error);
