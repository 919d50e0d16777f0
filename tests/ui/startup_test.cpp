// Start-up: which translation is installed from which files, and that the window's
// texts then come out translated in their own contexts (the build date never).
#include "app/startup.h"
#include "ui/maintab.h"
#include "ui/settings.h"
#include "ui/tababout.h"
#include "ui/tabdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <clocale>
#include <cstdlib>

namespace cartrex {
namespace {

const QString qmDir = QStringLiteral(CARTREX_TEST_QM_DIR);

// Puts the named files into dir: a real compiled translation, or a broken one.
void place(const QTemporaryDir& dir, const char* name, const char* source) {
    const QString target = dir.filePath(name);
    if (source) {
        ASSERT_TRUE(QFile::copy(qmDir + "/" + source, target));
    } else {
        QFile broken(target);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a translation");
    }
}

TEST(Startup, TranslationChoiceDependsOnlyOnWhichFilesExist) {
    struct Case {
        const char* what;
        const char* chs;   // source .qm for kv3_chs.qm, "" = absent, nullptr = broken file
        const char* jpn;
        QString chosen;    // file name chosen, empty for none
        QString titlePrefix;
    };
    const Case cases[] = {
        {"both", "kv3_chs.qm", "kv3_jpn.qm", "kv3_chs.qm", "CHS build - "},
        {"only jpn", "", "kv3_jpn.qm", "kv3_jpn.qm", "JPN build - "},
        {"none", "", "", "", "Cartrex 3.0 build - "},
        // The first file counts by existing: it is installed, translates nothing, and the
        // second is not tried.
        {"broken chs", nullptr, "kv3_jpn.qm", "kv3_chs.qm", "Cartrex 3.0 build - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (!c.chs || *c.chs) place(dir, "kv3_chs.qm", c.chs);
        if (*c.jpn) place(dir, "kv3_jpn.qm", c.jpn);

        EXPECT_EQ(QFileInfo(chooseTranslationFile(dir.path())).fileName(), c.chosen);
        QTranslator translator;
        EXPECT_EQ(QFileInfo(installTranslation(translator, dir.path())).fileName(), c.chosen);
        TabDialog dialog(".");
        QCoreApplication::removeTranslator(&translator);
        EXPECT_TRUE(dialog.windowTitle().startsWith(c.titlePrefix))
            << dialog.windowTitle().toStdString();
        EXPECT_FALSE(dialog.windowTitle().mid(c.titlePrefix.size()).contains("chs"));
    }
}

TEST(Startup, EveryPageTranslatesInItsOwnContext) {
    QTemporaryDir dir;
    place(dir, "kv3_chs.qm", "kv3_chs.qm");
    QTranslator translator;
    installTranslation(translator, dir.path());
    TabDialog dialog(".");
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(dialog.tabWidget->tabText(0), "GB-chs");
    auto* tab = qobject_cast<MainTab*>(dialog.tabWidget->widget(0));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->infoButton->text(), "Info-chs");
    EXPECT_EQ(tab->settings->sysTypeLabel->text(), "SYS-chs");
    auto* about = qobject_cast<TabAbout*>(dialog.tabWidget->widget(2));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->productLabel->text(), "Dumper-chs");
}

// A desktop whose locale writes 1,5 must not change how scripts read and print numbers.
TEST(Startup, NumbersStayInTheCLocaleWhateverTheDesktopUses) {
    QTemporaryDir locales;
    const QString commaLocale = locales.filePath("de_DE.UTF-8");
    ASSERT_EQ(QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", commaLocale}), 0)
        << "localedef could not build a comma-decimal locale";
    qputenv("LOCPATH", locales.path().toLocal8Bit());
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    char program[] = "cartrex";
    char* argv[] = {program, nullptr};
    QTranslator translator;
    prepareApplication(1, argv, translator);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
    qunsetenv("LOCPATH");
}

TEST(Startup, FusionStyleAndTheStartArgument) {
    char program[] = "cartrex";
    char extra[] = "anything";
    char* withArgument[] = {program, extra, nullptr};
    char* withoutArgument[] = {program, nullptr};
    QTranslator translator;
    EXPECT_EQ(prepareApplication(2, withArgument, translator), "anything");
    EXPECT_EQ(prepareApplication(1, withoutArgument, translator), ".");
    EXPECT_EQ(QApplication::style()->objectName(), "fusion");
}

}  // namespace
}  // namespace cartrex
