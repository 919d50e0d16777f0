// Asks the user for a file name. Replaceable process-wide so tests can answer the
// dialogs; by default the standard save/open file dialogs.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace cartrex {

enum class FileDialogKind { Save, Open };

using FileNamePrompt = std::function<QString(FileDialogKind kind, QWidget* parent,
                                             const QString& caption, const QString& dir,
                                             const QString& filter)>;

// An empty result means the dialog was cancelled.
QString askFileName(FileDialogKind kind, QWidget* parent, const QString& caption,
                    const QString& dir, const QString& filter);

// Installs another prompt; an empty one restores the file dialogs.
void setFileNamePrompt(FileNamePrompt prompt);

}  // namespace cartrex
