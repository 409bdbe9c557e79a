/*
 * Turns the two menu tables, the pages and the labels, into SMenuTables, and maps menu, language,
 * font and sound numbers to their names and data file paths. ParseMenuTables first reads every
 * label into a map keyed by name. It then turns each page line into a control appended to its
 * menu's page; pages are created in the order they are first met. Tab page lists and binding start
 * pages may name pages that come later, so they are kept as pending records. ResolveTabs runs next
 * and marks each tab's pages with their holder, and only then are the bindings resolved, because
 * they read those marks.
 */
#include "MenuTables.h"

#include "DataTable.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace
{
// Indexed by language number; the labels table's text columns come in this same order, one per
// language after the name.
const char* const s_LanguageCodes[MenuLanguageCount] = {"en", "pl"};
// Menu 0 is the one that GetMenuMusic and GetMenuBackground give files for.
const char* const s_MenuNames[MenuCount] = {"MainMenu", "InGame"};
const char* const s_FontNames[MenuFontCount] = {"Arial", "Dredwerkz", "Vevudod"};
const char* const s_FontPaths[MenuFontCount] = {
    "Ui\\Media\\Font\\Arial.Font.knv",
    "Ui\\Media\\Font\\Dredwerkz.Font.Knv",
    "Ui\\Media\\Font\\Vevudod.Font.knv",
};

// Exact, case-sensitive match against each entry in turn; out is left untouched when nothing
// matches.
template <size_t N>
bool FindName(const char* const (&names)[N], const std::string& name, u32& out)
{
    for (u32 i = 0; i < N; ++i)
        if (name == names[i])
        {
            out = i;
            return true;
        }
    return false;
}

// Why a menu text cannot be shown by the fonts, or empty: the fonts draw the
// bytes 0x20 to 0xFF as Windows-1252, which leaves five codes undefined; a
// lead byte followed by a continuation byte is a text saved as UTF-8.
std::string TextFault(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Each byte is checked alone, plus a look at the one after it for the UTF-8 test.
        const u8 c = static_cast<u8>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return "control byte " + std::to_string(c) + " in \"" + text + "\"";
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            return "byte " + std::to_string(c) + " has no Windows-1252 character in \"" + text + "\"";
        // At the end of the text next is 0, which is outside 0x80..0xBF, so a final lone byte such
        // as 0xC3 passes.
        const u8 next = i + 1 < text.size() ? static_cast<u8>(text[i + 1]) : 0;
        // Example: "Caf" followed by 0xC3 0xA9 is refused here, since 0xC3 is in 0xC2..0xF4 and
        // 0xA9 in 0x80..0xBF. Any Windows-1252 text holding such a pair is refused the same way.
        if (c >= 0xC2 && c <= 0xF4 && next >= 0x80 && next <= 0xBF)
            return "\"" + text + "\" looks like UTF-8, not Windows-1252";
    }
    return {};
}

// "a " or "an " before a kind's name.
std::string Article(const std::string& kind)
{
    // Only the first letter is tested, against lowercase vowels: "edit" gives "an ", "check" gives
    // "a ", and an empty kind gives "a ".
    return !kind.empty() && std::string("aeiou").find(kind[0]) != std::string::npos ? "an " : "a ";
}

// Where a binding starts: "." the control's own page, else a page's name.
struct SPendingNod
{
    u32 m_Menu;
    u32 m_Page;
    u32 m_Control;
    // Already resolved: a nod of "." is stored as the control's own page name.
    std::string m_PageName;
    // Kept so that errors found after the whole table is read can still name the line.
    u32 m_Line;
};
// A tab line and the names of its pages.
struct SPendingTab
{
    // m_Page and m_Control are pushed as 0 and set once the tab's page index is known.
    u32 m_Menu;
    u32 m_Page;
    u32 m_Control;
    std::string m_PageName;
    u32 m_Line;
    // The tab's 11th field split at "|".
    std::vector<std::string> m_Pages;
};

// Always returns at least one part: "" gives {""}, "a||b" gives {"a", "", "b"}. An empty part then
// fails the page lookup in ResolveTabs, because every page has a non-empty name.
std::vector<std::string> SplitBars(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

// What a tab's page may hold: texts, buttons and the labelled lines.
bool FitsATabPage(EMenuControl kind)
{
    // The line kinds (choice, which includes wheel, check, slider and edit) plus label, button and
    // key.
    switch (kind)
    {
    case EMenuControl::Label:
    case EMenuControl::Button:
    case EMenuControl::Choice:
    case EMenuControl::Check:
    case EMenuControl::Slider:
    case EMenuControl::Edit:
    case EMenuControl::Key:
        return true;
    default:
        return false;
    }
}

// Each tab's pages found in its menu and marked as shown by that tab.
bool ResolveTabs(SMenuTables& out, const std::vector<SPendingTab>& tabs, std::string& error)
{
    static const char* const Pages = "MenuPages.tsv";
    for (const SPendingTab& tab : tabs)
    {
        // No page is added to menuPages in this loop, so the reference into the control's
        // m_TabPages stays valid while found is filled.
        std::vector<SMenuPage>& menuPages = out.m_Menus[tab.m_Menu];
        std::vector<u32>& found = menuPages[tab.m_Page].m_Controls[tab.m_Control].m_TabPages;
        for (const std::string& name : tab.m_Pages)
        {
            u32 page = 0;
            while (page < menuPages.size() && menuPages[page].m_Name != name)
                ++page;
            // A page exists only if some control line named it, so a tab cannot refer to an empty
            // page.
            if (page == menuPages.size())
                return DataTableFail(error, Pages, tab.m_Line,
                                     "a tab's page \"" + name + "\" has no control");
            // Page 0 is the first page met for this menu in the pages table.
            if (page == 0 || page == tab.m_Page)
                return DataTableFail(error, Pages, tab.m_Line,
                                     "a tab cannot show \"" + name + "\", the menu's first page or its own");
            // This also catches one tab naming the same page twice, since the first pass already
            // marked it.
            if (menuPages[page].m_TabHolder >= 0)
                return DataTableFail(error, Pages, tab.m_Line, "\"" + name + "\" is shown by another tab");
            // The holder is the page index of the page that holds the tab.
            menuPages[page].m_TabHolder = static_cast<s32>(tab.m_Page);
            found.push_back(page);
        }
    }
    // A second pass, run after every holder is set, so a tab standing on a page held by a tab
    // listed later is still refused.
    for (const SPendingTab& tab : tabs)
    {
        const std::vector<SMenuPage>& menuPages = out.m_Menus[tab.m_Menu];
        if (menuPages[tab.m_Page].m_TabHolder >= 0)
            return DataTableFail(error, Pages, tab.m_Line, "a tab's page cannot hold a tab");
        // Every control on every page this tab shows must be of a kind FitsATabPage accepts.
        for (u32 page : menuPages[tab.m_Page].m_Controls[tab.m_Control].m_TabPages)
            for (const SMenuControl& control : menuPages[page].m_Controls)
                if (!FitsATabPage(control.m_Kind))
                {
                    // Written without DataTableFail because the offending control's line number is
                    // not kept.
                    error = std::string(Pages) + ": \"" + control.m_Name + "\" cannot stand on \"" +
                            menuPages[page].m_Name + "\", a tab's page";
                    return false;
                }
    }
    return true;
}
} // namespace

// Out-of-range numbers give "" rather than indexing past the table; the three lookups below do the
// same.
const char* GetMenuLanguageCode(u32 language)
{
    return language < MenuLanguageCount ? s_LanguageCodes[language] : "";
}

const char* GetMenuName(u32 menu)
{
    return menu < MenuCount ? s_MenuNames[menu] : "";
}

const char* GetMenuFontName(u32 font)
{
    return font < MenuFontCount ? s_FontNames[font] : "";
}

const char* GetMenuFontPath(u32 font)
{
    return font < MenuFontCount ? s_FontPaths[font] : "";
}

const char* GetMenuSoundName(EMenuSound sound)
{
    static const char* const s_SoundNames[MenuSoundCount] = {"MenuShow", "MenuUpDown", "MenuClick"};
    return u32(sound) < MenuSoundCount ? s_SoundNames[u32(sound)] : "";
}

// The source .wav path; GetMenuSoundFile gives the built .Sound.Knv path with the same base name.
std::string GetMenuSampleFile(EMenuSound sound)
{
    return std::string("OrqCommon\\Media\\Sound\\") + GetMenuSoundName(sound) + ".wav";
}

std::string GetMenuSoundFile(EMenuSound sound)
{
    return std::string("OrqCommon\\Media\\Sound\\") + GetMenuSoundName(sound) + ".Sound.Knv";
}

const char* GetMenuMusicMidiFile()
{
    return "OrqCommon\\Media\\Music\\Menu.mid";
}

const char* GetMenuMusicFile()
{
    return "OrqCommon\\Media\\Music\\Menu.Music.Knv";
}

const char* GetMenuMusic(u32 menu)
{
    // Only menu 0 has music; every other menu gives "".
    return menu == 0 ? GetMenuMusicFile() : "";
}

const char* GetMenuBackgroundFile()
{
    return "OrqCommon\\Scene3d\\MenuBackground.Scene3d.Knv";
}

const char* GetMenuBackground(u32 menu)
{
    // Only menu 0 has a 3D background; every other menu gives "".
    return menu == 0 ? GetMenuBackgroundFile() : "";
}

bool ParseMenuTables(const std::string& pages, const std::string& labels, SMenuTables& out,
                     std::string& error)
{
    static const char* const Pages = "MenuPages.tsv";
    static const char* const Labels = "MenuLabels.tsv";
    // Cleared first, so a failed parse leaves out holding only what was read before the bad line.
    out = SMenuTables();

    // The texts, by key.
    std::map<std::string, std::vector<std::string>> texts;
    std::map<std::string, u32> textLines;
    for (const SDataTableLine& line : SplitDataTable(labels))
    {
        // Exactly a name plus one text per language; texts may be empty, and TextFault accepts an
        // empty text.
        if (line.m_Fields.size() != 1 + MenuLanguageCount || line.m_Fields[0].empty())
            return DataTableFail(error, Labels, line.m_Number,
                                 "expected a name and the en and pl texts separated by TABs");
        for (u32 l = 0; l < MenuLanguageCount; ++l)
            if (const std::string fault = TextFault(line.m_Fields[1 + l]); !fault.empty())
                return DataTableFail(error, Labels, line.m_Number, fault);
        // emplace keeps the first entry and reports false on a repeated name, which makes that
        // name an error.
        if (!texts
                 .emplace(line.m_Fields[0],
                          std::vector<std::string>(line.m_Fields.begin() + 1, line.m_Fields.end()))
                 .second)
            return DataTableFail(error, Labels, line.m_Number,
                                 "\"" + line.m_Fields[0] + "\" is listed twice");
        // Kept so that an unused label can be reported with its own line at the end.
        textLines[line.m_Fields[0]] = line.m_Number;
    }

    std::set<std::string> used;
    std::vector<SPendingNod> nods;
    std::vector<SPendingTab> tabs;
    // Control names and value names share one set per menu, so a value name may not equal any
    // control name of the same menu.
    std::set<std::string> names[MenuCount];
    for (const SDataTableLine& line : SplitDataTable(pages))
    {
        const std::vector<std::string>& f = line.m_Fields;
        // Ten fields, or eleven when a tab lists its pages or a line kind names its value.
        if (f.size() != 10 && f.size() != 11)
            return DataTableFail(error, Pages, line.m_Number,
                                 "expected menu, page, kind, name, x, y, height, font, nod and stack (and "
                                 "the value's name of a line) separated by TABs");
        u32 menu = 0;
        if (!FindName(s_MenuNames, f[0], menu))
            return DataTableFail(error, Pages, line.m_Number, "unknown menu \"" + f[0] + "\"");
        if (f[1].empty() || f[3].empty())
            return DataTableFail(error, Pages, line.m_Number, "a control needs a page and a name");
        SMenuControl control;
        if (f[2] == "label")
            control.m_Kind = EMenuControl::Label;
        else if (f[2] == "button")
            control.m_Kind = EMenuControl::Button;
        else if (f[2] == "choice")
            control.m_Kind = EMenuControl::Choice;
        else if (f[2] == "wheel")
        {
            // A wheel is a choice flagged m_Wheel; every later check treats it as a choice.
            control.m_Kind = EMenuControl::Choice;
            control.m_Wheel = true;
        }
        else if (f[2] == "carousel")
            control.m_Kind = EMenuControl::Carousel;
        else if (f[2] == "preview")
            control.m_Kind = EMenuControl::Preview;
        else if (f[2] == "sitepreview")
            control.m_Kind = EMenuControl::SitePreview;
        else if (f[2] == "entry")
            control.m_Kind = EMenuControl::Entry;
        else if (f[2] == "check")
            control.m_Kind = EMenuControl::Check;
        else if (f[2] == "slider")
            control.m_Kind = EMenuControl::Slider;
        else if (f[2] == "flags")
            control.m_Kind = EMenuControl::FlagPicker;
        else if (f[2] == "boats")
            control.m_Kind = EMenuControl::BoatPicker;
        else if (f[2] == "edit")
            control.m_Kind = EMenuControl::Edit;
        else if (f[2] == "chat")
            control.m_Kind = EMenuControl::Chat;
        else if (f[2] == "servers")
            control.m_Kind = EMenuControl::ServerList;
        else if (f[2] == "players")
            control.m_Kind = EMenuControl::PlayerList;
        else if (f[2] == "championship")
            control.m_Kind = EMenuControl::Championship;
        else if (f[2] == "challenge")
            control.m_Kind = EMenuControl::ChallengeRoom;
        else if (f[2] == "key")
            control.m_Kind = EMenuControl::Key;
        else if (f[2] == "tab")
            control.m_Kind = EMenuControl::Tab;
        else
            return DataTableFail(
                error, Pages, line.m_Number,
                "unknown kind \"" + f[2] +
                    "\" (label, button, choice, wheel, check, slider, edit, carousel, preview, "
                    "sitepreview, entry, flags, boats, chat, servers, players, championship, "
                    "challenge, key or tab)");
        control.m_Name = f[3];
        // x and y may be any number; the height must be above 0.
        if (!ParseDataReal(f[4], control.m_X) || !ParseDataReal(f[5], control.m_Y) ||
            !ParseDataReal(f[6], control.m_Height) || control.m_Height <= 0.f)
            return DataTableFail(error, Pages, line.m_Number, "x, y and a height above 0 must be numbers");
        if (!FindName(s_FontNames, f[7], control.m_Font))
            return DataTableFail(error, Pages, line.m_Number, "unknown font \"" + f[7] + "\"");
        // isLine kinds carry a value; bound kinds, the line kinds plus button, carousel and key,
        // must have both a nod and a stack. Every other kind must have "-" in both fields.
        const bool isLine = control.m_Kind == EMenuControl::Choice || control.m_Kind == EMenuControl::Check ||
                            control.m_Kind == EMenuControl::Slider || control.m_Kind == EMenuControl::Edit;
        const bool bound = isLine || control.m_Kind == EMenuControl::Button ||
                           control.m_Kind == EMenuControl::Carousel || control.m_Kind == EMenuControl::Key;
        if (bound && (f[8] == "-" || f[9] == "-" || f[8].empty() || f[9].empty()))
            return DataTableFail(error, Pages, line.m_Number,
                                 Article(f[2]) + f[2] + " needs a nod and a stack");
        if (!bound && (f[8] != "-" || f[9] != "-"))
            return DataTableFail(error, Pages, line.m_Number,
                                 Article(f[2]) + f[2] + " is bound to nothing: nod and stack are \"-\"");
        // Checked before the label lookup, so a duplicate is reported even when its label exists.
        if (!names[menu].insert(control.m_Name).second)
            return DataTableFail(error, Pages, line.m_Number,
                                 "\"" + control.m_Name + "\" is used twice in " + f[0]);
        if (control.m_Kind == EMenuControl::Tab)
        {
            if (f.size() != 11 || f[10].empty())
                return DataTableFail(error, Pages, line.m_Number,
                                     "a tab names its pages, \"|\" between them");
            std::vector<std::string> tabPages = SplitBars(f[10]);
            // Page and control are given as 0 here and filled in at the tab block below.
            tabs.push_back({menu, 0, 0, f[1], line.m_Number, tabPages});
        }
        else if (f.size() == 11)
        {
            // An 11th field on a kind that is not a line, or an empty one, is an error; for a tab
            // it holds the page list instead.
            if (!isLine || f[10].empty())
                return DataTableFail(error, Pages, line.m_Number,
                                     "only a choice, wheel, check, slider or edit line names its value");
            control.m_ValueName = f[10];
            if (!names[menu].insert(control.m_ValueName).second)
                return DataTableFail(error, Pages, line.m_Number,
                                     "\"" + control.m_ValueName + "\" is used twice in " + f[0]);
        }
        if (control.m_Kind == EMenuControl::Chat && control.m_Name != MenuChatName)
            return DataTableFail(error, Pages, line.m_Number,
                                 std::string("a chat box is named \"") + MenuChatName + "\"");
        // Labels are keyed by control name only; a value name needs no label.
        const auto text = texts.find(control.m_Name);
        if (text == texts.end())
            return DataTableFail(error, Pages, line.m_Number,
                                 "\"" + control.m_Name + "\" has no line in " + Labels);
        for (u32 l = 0; l < MenuLanguageCount; ++l)
            control.m_Texts[l] = text->second[l];
        used.insert(control.m_Name);
        if (bound)
            control.m_Stack = f[9];

        std::vector<SMenuPage>& menuPages = out.m_Menus[menu];
        u32 page = 0;
        // Linear search by name; a new page is appended, so page indices follow first appearance.
        while (page < menuPages.size() && menuPages[page].m_Name != f[1])
            ++page;
        if (page == menuPages.size())
            menuPages.push_back({f[1], {}});
        if (bound)
            nods.push_back({menu, page, static_cast<u32>(menuPages[page].m_Controls.size()),
                            f[8] == "." ? f[1] : f[8], line.m_Number});
        if (control.m_Kind == EMenuControl::Tab)
        {
            tabs.back().m_Page = page;
            tabs.back().m_Control = static_cast<u32>(menuPages[page].m_Controls.size());
            // Both languages' captions are split at "|", and each must give exactly one caption
            // per listed page.
            if (SplitBars(control.m_Texts[0]).size() != tabs.back().m_Pages.size() ||
                SplitBars(control.m_Texts[1]).size() != tabs.back().m_Pages.size())
                return DataTableFail(error, Pages, line.m_Number,
                                     "a tab has as many captions (\"|\" between them) as pages");
        }
        menuPages[page].m_Controls.push_back(std::move(control));
    }

    // Must run before the bindings, since those read m_TabHolder, which ResolveTabs sets.
    if (!ResolveTabs(out, tabs, error))
        return false;
    // Bindings start from a page of the same menu.
    for (const SPendingNod& nod : nods)
    {
        std::vector<SMenuPage>& menuPages = out.m_Menus[nod.m_Menu];
        u32 page = 0;
        while (page < menuPages.size() && menuPages[page].m_Name != nod.m_PageName)
            ++page;
        if (page == menuPages.size())
            return DataTableFail(error, Pages, nod.m_Line,
                                 "page \"" + nod.m_PageName + "\" is not a page of " +
                                     s_MenuNames[nod.m_Menu]);
        // A tab's page may be a start only for its own controls (nod "." or the page's own name);
        // such a start is moved to the holding page.
        if (menuPages[page].m_TabHolder >= 0)
        {
            if (nod.m_PageName != menuPages[nod.m_Page].m_Name)
                return DataTableFail(error, Pages, nod.m_Line,
                                     "a binding cannot start from \"" + nod.m_PageName + "\", a tab's page");
            // A tab's page binds from the page that holds the tab.
            page = static_cast<u32>(menuPages[page].m_TabHolder);
        }
        // Stored as a page index within the same menu.
        menuPages[nod.m_Page].m_Controls[nod.m_Control].m_NodPage = page;
    }
    // Every menu in s_MenuNames needs at least one control line.
    for (u32 menu = 0; menu < MenuCount; ++menu)
        if (out.m_Menus[menu].empty())
        {
            error = std::string(Pages) + ": menu " + s_MenuNames[menu] + " has no page";
            return false;
        }
    // The map is in name order, so the alphabetically first unused label is the one reported.
    for (const auto& [name, line] : textLines)
        if (!used.count(name))
            return DataTableFail(error, Labels, line, "\"" + name + "\" is the text of no control");
    return true;
}
