#pragma once

#include <QString>

#include <string_view>

// The English of one of the window's Chinese texts (from the catalogue), for
// a user who does not read Chinese; empty otherwise.
QString EnglishFor(std::u16string_view chinese);

// A Chinese text of the window's as it is shown: whole and first, its English
// after a dash, "关于FW — About FW", for a user who does not read Chinese
// (seen, not only heard or hovered over); the text alone otherwise.
QString ShownWithEnglish(std::u16string_view chinese);
