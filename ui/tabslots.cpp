// The shared behaviour of the working tabs' four slots.
#include "ui/tabslots.h"

#include "common/result.h"
#include "ui/console.h"

#include <QProgressBar>
#include <QPushButton>

namespace cartrex {

void TabSlots::info(const QString& text) const {
    console->printLine(text);
}

void TabSlots::setProgress(int ile, int max) const {
    progressBar->setMinimum(0);
    progressBar->setMaximum(max);
    progressBar->setValue(ile);
}

void TabSlots::resetProgress() const {
    setProgress(0, 1);
}

void TabSlots::printError(int err, const QString& failureLine, const QString& successLine) const {
    if (err == ResultFailure) console->printLine(failureLine);
    else if (err == ResultSuccess) console->printLine(successLine);
    console->printSeparator();
    resetProgress();
    setEnabledButtons(true);
}

void TabSlots::setEnabledButtons(bool stan) const {
    for (QPushButton* button : actionButtons) button->setEnabled(stan);
    if (cancelButton) cancelButton->setEnabled(!stan);
}

}  // namespace cartrex
