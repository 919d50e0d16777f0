// Style, translation and start argument, in the order the window needs them.
#include "app/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <clocale>

namespace cartrex {

QString chooseTranslationFile(const QString& dir) {
    for (const char* name : {"/kv3_chs.qm", "/kv3_jpn.qm"}) {
        const QString path = dir + QLatin1String(name);
        if (QFile::exists(path)) return path;
    }
    return QString();
}

QString installTranslation(QTranslator& translator, const QString& dir) {
    // A file that exists but does not load is still installed: it then translates nothing.
    const QString file = chooseTranslationFile(dir);
    if (!file.isEmpty()) {
        (void)translator.load(file);
        QCoreApplication::installTranslator(&translator);
    }
    return file;
}

QString prepareApplication(int argc, char* argv[], QTranslator& translator) {
    // QApplication took the user's locale for the C library too; the script engine reads and
    // prints numbers through it, so "1.5" in a mapper script must not depend on the desktop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStringLiteral("fusion"));
    const QString startArgument =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    installTranslation(translator, QCoreApplication::applicationDirPath());
    return startArgument;
}

}  // namespace cartrex
