// The About page's fixed texts; the credits name our own script engine and the Qt release
// the program was compiled against.
#include "ui/tababout.h"

#include "common/translation.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace cartrex {

namespace {

constexpr TextContext text("TabAbout");

}  // namespace

TabAbout::TabAbout(const QFileInfo& /*fileInfo*/, QWidget* parent) : QWidget(parent) {
    mainLayout = new QVBoxLayout(this);
    setWindowTitle(text("About"));

    aboutGroup = new QGroupBox(text("Kelvo Cartridge Driver/Dumper"), this);
    groupLayout = new QVBoxLayout(aboutGroup);

    auto addLabel = [this](const QString& text) {
        auto* label = new QLabel(text, aboutGroup);
        groupLayout->addWidget(label);
        return label;
    };

    addLabel(text("* Cartrex script engine, Squirrel 3.1 compatible, \u00a9 2026\n"
                "  the Cartrex developers\n"
                "\n"
                "* Qt %1 \u00a9 2016-2020\n"
                "  The Qt Company Ltd. and other contributors")
                 .arg(QStringLiteral(QT_VERSION_STR)));
    productLabel = addLabel(text("GB/GBC/GBA Cartridge Dumper"));
    noticeLabel = addLabel(QStringLiteral("2026\nCartrex"));
    webLabel = addLabel(text("Web site: <a href=\"https://cartrex.invalid/\">"
                           "https://cartrex.invalid/</a>"));
    webLabel->setOpenExternalLinks(true);
    QLabel* emailLabel = addLabel(text("Email: <a href=\"mailto:support@cartrex.invalid\">"
                                     "support@cartrex.invalid</a>"));
    emailLabel->setOpenExternalLinks(true);
    descriptionLabel = addLabel(text(
        "This program and device, called set, enables to:\n"
        "- make game backups from owned cartridges and play them on PC,\n"
        "- transfer game saves between cartridge and PC,\n"
        "- test written by yourself games directly on console \n"
        "  (rewritable cartridge required).\n"));

    mainLayout->addWidget(aboutGroup);
}

TabAbout::~TabAbout() = default;

}  // namespace cartrex
