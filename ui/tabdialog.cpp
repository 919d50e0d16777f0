// The main window and its three pages, and the question before quitting while the reader
// is being worked on.
#include "ui/tabdialog.h"

#include "common/translation.h"
#include "engine/famicomthread.h"
#include "ui/builddate.h"
#include "ui/console.h"
#include "ui/firmwareupdatetab.h"
#include "ui/maintab.h"
#include "ui/tababout.h"
#include "update/updatethread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace cartrex {

// One kind of work that quitting must not cut short unasked, on its page.
struct RunningWork {
    QWidget* page;
    Console* console;
    QThread* worker;
    const char* question;
    const char* waitingLine;
    std::function<void()> cancel;  // empty: the work cannot be stopped part-way
    int waitMs;                    // how long quitting waits for the worker to end
};

namespace {

constexpr TextContext text("TabDialog");

// A cancelled run ends at its next transfer or erase probe, a second apart at most.
constexpr int kCancelWaitMs = 10000;
// A firmware update has no safe point to stop at; a whole one takes well under this.
constexpr int kUpdateWaitMs = 120000;
constexpr int kWaitStepMs = 50;

}  // namespace

TabDialog::TabDialog(const QString& fileName, QWidget* parent) : QDialog(parent) {
    setWindowTitle(text("Cartrex 3.0 build - ") + buildDate());

    mainTab = new MainTab;
    updateTab = new FirmwareUpdateTab;
    tabWidget = new QTabWidget;
    tabWidget->addTab(mainTab, text("GB"));
    tabWidget->addTab(updateTab, text("Update"));
    tabWidget->addTab(new TabAbout(QFileInfo(fileName)), text("About"));

    auto* mainLayout = new QVBoxLayout;
    mainLayout->addWidget(tabWidget);
    setLayout(mainLayout);

    // Closing reaches reject() through QDialog's close handling.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

TabDialog::~TabDialog() = default;

void TabDialog::reject() {
    if (quitting) return;
    FamicomThread* cartridgeWorker = mainTab->workerThread;
    const RunningWork works[] = {
        {mainTab, mainTab->console, cartridgeWorker,
         QT_TRANSLATE_NOOP("TabDialog",
                           "A cartridge operation is running. Quitting cancels it, and a "
                           "cartridge that is being written may be left half-written.\n\n"
                           "Quit anyway?"),
         QT_TRANSLATE_NOOP("TabDialog", "Cancelling the operation before quitting..."),
         [cartridgeWorker] { cartridgeWorker->canceled(); }, kCancelWaitMs},
        {updateTab, updateTab->console, updateTab->workerThread,
         QT_TRANSLATE_NOOP("TabDialog",
                           "A firmware update is running. It cannot be stopped part-way, and "
                           "the reader may be left half-written if the program ends before "
                           "the update does.\n\nQuit when the update has ended?"),
         QT_TRANSLATE_NOOP("TabDialog", "Quitting when the firmware update has ended..."),
         {}, kUpdateWaitMs},
    };
    for (const RunningWork& work : works) {
        if (!work.worker->isRunning()) continue;
        tabWidget->setCurrentWidget(work.page);
        if (!askToQuit(work)) return;
        stopBeforeQuitting(work);
    }
    QDialog::reject();
}

bool TabDialog::askToQuit(const RunningWork& work) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), text(work.question), QMessageBox::NoButton,
                    this);
    QPushButton* quit = box.addButton(text("Quit"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(text("Keep running"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == quit;
}

// Lets the worker's last lines reach its console while it stops; the window takes no
// input meanwhile, and after the bound the program quits whatever the worker does.
void TabDialog::stopBeforeQuitting(const RunningWork& work) {
    quitting = true;
    setEnabled(false);
    work.console->printLine(text(work.waitingLine));
    if (work.cancel) work.cancel();
    QElapsedTimer timer;
    timer.start();
    while (!work.worker->wait(kWaitStepMs) && timer.elapsed() < work.waitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    setEnabled(true);
    quitting = false;
}

}  // namespace cartrex
