#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "params/third_channel.h"
#include "platform/english_text.h"
#include "platform/tool_version.h"
#include "ui/app_icon.h"
#include "ui/dialog_units.h"

const char16_t IDS_ABOUTBOX_TEXT[] = u"关于 FW(&A)...";

namespace {

constexpr int ABOUT_WIDTH = 130;
constexpr int ABOUT_HEIGHT = 50;

struct FirmwareLine {
    uint8_t ch3Type;
    char letter;  // the firmware's own
    DialogRect rect;
};

// Every logger measures temperature and humidity; a line names the firmware
// by the third channel alone, so that it fits its place in the small box.
const FirmwareLine FIRMWARE_LINES[] = {
    {CH3_ILLUMINANCE, 'L', {34, 5, 92, 8}},
    {CH3_NOISE, 'N', {34, 13, 92, 8}},
    {CH3_WIND_SPEED, 'W', {34, 21, 92, 8}},
};

constexpr DialogRect VERSION_RECT{7, 35, 78, 8};

constexpr DialogRect ICON_RECT{7, 6, 20, 20};
constexpr DialogRect OK_RECT{88, 31, 37, 14};

}  // namespace

namespace {

// The English of one of the box's Chinese texts, for a user who does not
// read Chinese; empty otherwise.
QString EnglishFor(std::u16string_view chinese) {
    if (UserReadsChinese()) return {};
    return QString::fromStdU16String(EnglishBeside(chinese, EnglishText(chinese)));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    // The title stays whole and first; its English follows it.
    const QString title = QString::fromUtf16(u"关于FW");
    const QString englishTitle = EnglishFor(u"关于FW");
    setWindowTitle(englishTitle.isEmpty() ? title : title + QStringLiteral(" \u2014 ") + englishTitle);
    setAccessibleDescription(englishTitle);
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
    auto* version = new QLabel(QString::fromUtf16(u"Configuration Tool " TOOL_VERSION_TEXT), this);
    version->setGeometry(DialogToPixels(VERSION_RECT, units));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setToolTip(EnglishFor(u"确定"));
    ok->setAccessibleDescription(EnglishFor(u"确定"));
    ok->setDefault(true);
    ok->setGeometry(DialogToPixels(OK_RECT, units));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
