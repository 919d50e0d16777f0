// What the working tabs' info/setProgress/print_error/setEnabledButtons slots do, kept in
// one place; each tab hands in its own widgets and its own translated result lines.
#pragma once

#include <QString>

#include <vector>

class QProgressBar;
class QPushButton;

namespace cartrex {

class Console;

struct TabSlots {
    Console* console = nullptr;
    QProgressBar* progressBar = nullptr;
    std::vector<QPushButton*> actionButtons;  // enabled while the tab is idle
    QPushButton* cancelButton = nullptr;      // enabled while busy; may be absent

    void info(const QString& text) const;
    void setProgress(int ile, int max) const;
    // Result line for ResultFailure/ResultSuccess (none for other values), the rule, the
    // progress bar back at rest and the buttons back to idle.
    void printError(int err, const QString& failureLine, const QString& successLine) const;
    void setEnabledButtons(bool stan) const;
    void resetProgress() const;
};

}  // namespace cartrex
