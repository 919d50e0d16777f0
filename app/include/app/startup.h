// Start-up of the window program: widget style, the start argument and the translation
// found beside the executable. Shared by the shipped program and the simulated variant.
#pragma once

#include <QString>

class QTranslator;

namespace cartrex {

// The translation file to install from dir: "kv3_chs.qm" if it exists, else "kv3_jpn.qm"
// if that exists, else an empty string. Only existence counts, never the system language.
QString chooseTranslationFile(const QString& dir);

// Loads the chosen file of dir into translator and installs it; returns the file, or an
// empty string when none was installed.
QString installTranslation(QTranslator& translator, const QString& dir);

// Puts C-library number formatting back to "C" (Qt set it from the desktop), sets the
// "fusion" style, installs the translator from the executable's folder and
// returns the start argument: the first argument left after Qt's options, or ".".
// Call right after the QApplication is built (it has taken its options out of argv),
// before any window exists.
QString prepareApplication(int argc, char* argv[], QTranslator& translator);

}  // namespace cartrex
