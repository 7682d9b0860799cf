#pragma once

// The main button's text while an image is sent, with the share of it sent
// so far; the window's status line reads the share back from it.
inline constexpr char16_t UPGRADE_PROGRESS_TEXT[] = u"升级中(%02d%%)";
