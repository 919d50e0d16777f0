// The firmware-update page and the hand-over of each update to its one worker thread.
#include "ui/firmwareupdatetab.h"

#include "common/translation.h"
#include "ui/console.h"
#include "ui/keepalive.h"
#include "update/updatethread.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace cartrex {

namespace {

constexpr TextContext text("FirmwareUpdateTab");

}  // namespace

FirmwareUpdateTab::FirmwareUpdateTab(QWidget* parent) : QWidget(parent) {
    console = new Console(this);
    progressBar = new QProgressBar(this);
    updateButton = new QPushButton(text("Update Firmware"), this);

    buttonLayout = new QVBoxLayout;
    consoleLayout = new QVBoxLayout;
    progressLayout = new QHBoxLayout;
    mainLayout = new QVBoxLayout;
    buttonLayout->addWidget(updateButton);
    consoleLayout->addWidget(console);
    progressLayout->addWidget(progressBar);
    mainLayout->addLayout(buttonLayout);
    mainLayout->addLayout(consoleLayout);
    mainLayout->addLayout(progressLayout);
    setLayout(mainLayout);

    connect(updateButton, &QPushButton::clicked, this, &FirmwareUpdateTab::push_update);

    // One worker for the program's life, started again for every update.
    workerThread = keepUntilExit(new UpdateThread);
    connect(workerThread, &UpdateThread::set_progress, this, &FirmwareUpdateTab::setProgress);
    connect(workerThread, &UpdateThread::error, this, &FirmwareUpdateTab::print_error);
    connect(workerThread, &UpdateThread::log, this, &FirmwareUpdateTab::info);

    tabSlots.console = console;
    tabSlots.progressBar = progressBar;
    tabSlots.actionButtons = {updateButton};
    tabSlots.resetProgress();

    console->printLine(text("First turn off anti-virus software."));
    console->printLine(text("Next press \"Update Firmware\" to update firmware."));
    console->printLine(text("\r\n"));
}

FirmwareUpdateTab::~FirmwareUpdateTab() = default;

void FirmwareUpdateTab::push_update() {
    updateButton->setEnabled(false);
    // The previous run has delivered its result but may not have returned yet; start()
    // would then do nothing and the press would be lost with the button disabled.
    if (workerThread->isRunning()) workerThread->wait();
    workerThread->start(QThread::NormalPriority);
    console->printLine(text("Starting update firmware , pelase wait..."));
}

void FirmwareUpdateTab::info(QString text) {
    tabSlots.info(text);
}

void FirmwareUpdateTab::setEnabledButtons(bool stan) {
    tabSlots.setEnabledButtons(stan);
}

void FirmwareUpdateTab::setProgress(int ile, int max) {
    tabSlots.setProgress(ile, max);
}

void FirmwareUpdateTab::print_error(int err) {
    tabSlots.printError(err, text(">Operation failure."), text(">Success!"));
}

}  // namespace cartrex
