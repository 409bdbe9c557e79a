// The menu files of the data (ProductsMenus.cpp): the groups that list
// them. Most menus come with the Menus group; a menu whose pages show a 3D
// background (GetMenuBackground) is listed after that scene, by the
// MenuScene group.
#pragma once

#include "DataProducts.h"

// One product per language: "Menus\Menu\" + the menu's name + "_" + the
// language code + ".Menu.Knv".
void AddMenuFileProducts(CDataProductList& list, u32 menu);
