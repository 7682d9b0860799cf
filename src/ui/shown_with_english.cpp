/*
 * Gives the window's Chinese texts their English for users who do not read Chinese: the English
 * follows after " — " when the catalogue has any, otherwise the text stands alone.
 */
#include "ui/shown_with_english.h"

#include "platform/english_text.h"

QString EnglishFor(std::u16string_view chinese) {
    if (UserReadsChinese()) return {};
    return QString::fromStdU16String(EnglishBeside(chinese, EnglishText(chinese)));
}

QString ShownWithEnglish(std::u16string_view chinese) {
    const QString shown = QString::fromUtf16(chinese.data(), static_cast<qsizetype>(chinese.size()));
    const QString english = EnglishFor(chinese);
    return english.isEmpty() ? shown : shown + QStringLiteral(" \u2014 ") + english;
}
