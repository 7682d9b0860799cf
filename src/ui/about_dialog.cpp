#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "params/third_channel.h"
#include "platform/tool_version.h"
#include "ui/app_icon.h"
#include "ui/dialog_units.h"
#include "ui/shown_with_english.h"

const char16_t IDS_ABOUTBOX_TEXT[] = u"关于 FW(&A)...";

namespace {

constexpr int ABOUT_WIDTH = 160;
constexpr int ABOUT_HEIGHT = 60;

struct FirmwareLine {
    uint8_t ch3Type;
    char letter;  // the firmware's own
    DialogRect rect;
};

// Every logger measures temperature and humidity; a line names the firmware
// by the third channel alone, so that it fits its place in the small box.
const FirmwareLine FIRMWARE_LINES[] = {
    {CH3_ILLUMINANCE, 'L', {34, 5, 120, 8}},
    {CH3_NOISE, 'N', {34, 21, 120, 8}},
    {CH3_WIND_SPEED, 'W', {34, 29, 120, 8}},
};

// "Illuminance" is a physicist's word: the line below it says what a
// technician knows that logger by.
constexpr char16_t ILLUMINANCE_GLOSS[] = u"(light level, in lux or foot-candles)";
constexpr DialogRect GLOSS_RECT{42, 13, 112, 8};

constexpr DialogRect VERSION_RECT{7, 45, 80, 8};

constexpr DialogRect ICON_RECT{7, 6, 20, 20};
constexpr DialogRect OK_RECT{102, 41, 52, 14};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(ShownWithEnglish(u"关于FW"));
    setAccessibleDescription(EnglishFor(u"关于FW"));
    setFont(AboutBoxFont());
    const DialogBaseUnits units = BaseUnitsOf(font());
    const QRect size = DialogToPixels({0, 0, ABOUT_WIDTH, ABOUT_HEIGHT}, units);
    setFixedSize(size.size());

    auto* icon = new QLabel(this);
    const QRect iconRect = DialogToPixels(ICON_RECT, units);
    icon->setPixmap(AppIcon().pixmap(std::min(iconRect.width(), iconRect.height())));
    icon->setGeometry(iconRect);

    for (const FirmwareLine& line : FIRMWARE_LINES) {
        const std::string_view channel = FindCh3Type(line.ch3Type)->name;
        const QString text = QStringLiteral("FW %1: %2 logger")
                                 .arg(QChar::fromLatin1(line.letter),
                                      QString::fromUtf8(channel.data(), static_cast<qsizetype>(channel.size())));
        auto* label = new QLabel(text, this);
        label->setGeometry(DialogToPixels(line.rect, units));
    }
    auto* gloss = new QLabel(QString::fromUtf16(ILLUMINANCE_GLOSS), this);
    gloss->setGeometry(DialogToPixels(GLOSS_RECT, units));
    auto* version = new QLabel(QString::fromUtf16(u"Configuration Tool " TOOL_VERSION_TEXT), this);
    version->setGeometry(DialogToPixels(VERSION_RECT, units));

    // The English on the button itself: a keyboard user sees no tooltip.
    auto* ok = new QPushButton(ShownWithEnglish(u"确定"), this);
    ok->setToolTip(EnglishFor(u"确定"));
    ok->setAccessibleDescription(EnglishFor(u"确定"));
    ok->setDefault(true);
    ok->setGeometry(DialogToPixels(OK_RECT, units));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
