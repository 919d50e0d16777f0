// Quitting the window by Esc, the close button or the quit shortcut: at once when idle; with
// a question first while a cartridge write or a firmware update runs, and then only after
// the work has stopped.
#include "engine/famicomthread.h"
#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "sim/fixture.h"
#include "ui/firmwareupdatetab.h"
#include "ui/maintab.h"
#include "ui/tabdialog.h"
#include "uitesting.h"
#include "update/updatethread.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>

namespace cartrex {
namespace {

using testing::QuestionAnswerer;
using testing::waitUntil;

const QString kCartridgeQuestion =
    "A cartridge operation is running. Quitting cancels it, and a cartridge that is being "
    "written may be left half-written.\n\nQuit anyway?";
const QString kUpdateQuestion =
    "A firmware update is running. It cannot be stopped part-way, and the reader may be left "
    "half-written if the program ends before the update does.\n\nQuit when the update has ended?";

struct Way {
    const char* name;
    std::function<void(TabDialog&)> quit;
};

const Way kWays[] = {
    {"Esc",
     [](TabDialog& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&d, &esc);
     }},
    {"close button", [](TabDialog& d) { d.close(); }},
    {"quit shortcut",
     [](TabDialog& d) {
         auto* shortcut = d.findChild<QShortcut*>();
         ASSERT_NE(shortcut, nullptr);
         ASSERT_EQ(shortcut->key(), QKeySequence(QKeySequence::Quit));
         emit shortcut->activated();
     }},
};

class Quitting : public ::testing::Test {
protected:
    void SetUp() override {
        resetHidChannel();
        resetCartTransport();
        resetDeviceLinkState();
    }
    void TearDown() override {
        cartridgeTab()->workerThread->canceled();
        cartridgeTab()->workerThread->wait();
        updateTab()->workerThread->wait();
    }

    MainTab* cartridgeTab() { return static_cast<MainTab*>(dialog.tabWidget->widget(0)); }
    FirmwareUpdateTab* updateTab() {
        return static_cast<FirmwareUpdateTab*>(dialog.tabWidget->widget(1));
    }

    sim::SimFixture fixture;
    TabDialog dialog{"."};
    QTemporaryDir dir;
};

TEST_F(Quitting, IdleWindowQuitsAtOnce) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        dialog.show();
        QuestionAnswerer answerer(QMessageBox::RejectRole);
        way.quit(dialog);
        EXPECT_EQ(answerer.asked, QStringList());
        EXPECT_FALSE(dialog.isVisible());
    }
}

// A flash write whose erase never ends keeps the worker busy for as long as it takes.
TEST_F(Quitting, DuringAFlashWriteTheQuestionComesFirstAndQuitCancelsIt) {
    fixture.insertGbFlash(sim::GbFlashChip::Flash8bit2M).chip().setEraseStatusReads(-1);
    const QString file = dir.filePath("in.gb");
    {
        QFile image(file);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(0x8000, '\x3C'));
    }
    testing::ScriptedPrompt prompt(file);
    MainTab* tab = cartridgeTab();
    dialog.show();
    tab->flashButton->click();
    ASSERT_TRUE(waitUntil([&] {
        return testing::consoleLines(tab->console).contains("Start erase flash chip...");
    }));

    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        QuestionAnswerer keepRunning(QMessageBox::RejectRole);
        way.quit(dialog);
        EXPECT_EQ(keepRunning.asked, QStringList{kCartridgeQuestion});
        EXPECT_EQ(keepRunning.defaults, QStringList{"Keep running"});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(tab->workerThread->isRunning());
    }

    const int before = testing::consoleLines(tab->console).size();
    QuestionAnswerer quit(QMessageBox::DestructiveRole);
    dialog.close();
    EXPECT_EQ(quit.asked, QStringList{kCartridgeQuestion});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(tab->workerThread->isRunning());
    EXPECT_EQ(testing::linesAfter(tab->console, before),
              QStringList({"Cancelling the operation before quitting...",
                           "script_dump_execute error.",
                           "The operation was cancelled; the cartridge now holds a partial write.",
                           ">Operation failure.", "<hr>"}));
}

// An update has no point to stop at: quitting waits for its end. It is held here, in the
// middle of its run, until the test lets it go on.
TEST_F(Quitting, DuringAFirmwareUpdateQuitWaitsForItsEnd) {
    UpdateThread* worker = updateTab()->workerThread;
    std::atomic<bool> held{false}, released{false};
    QObject::connect(
        worker, &UpdateThread::log, worker,
        [&](const QString&) {
            if (held.exchange(true)) return;
            for (int i = 0; i < 1000 && !released; ++i) QThread::msleep(10);
        },
        Qt::DirectConnection);
    dialog.show();
    updateTab()->updateButton->click();
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));

    dialog.tabWidget->setCurrentIndex(0);
    {
        QuestionAnswerer keepRunning(QMessageBox::RejectRole);
        dialog.close();
        EXPECT_EQ(keepRunning.asked, QStringList{kUpdateQuestion});
        EXPECT_TRUE(dialog.isVisible());
        // The question is asked over the page whose work it is about.
        EXPECT_EQ(dialog.tabWidget->currentWidget(), updateTab());
    }

    QuestionAnswerer quit(QMessageBox::DestructiveRole);
    QTimer::singleShot(300, [&] { released = true; });
    dialog.close();
    EXPECT_EQ(quit.asked, QStringList{kUpdateQuestion});
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(worker->isRunning());
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace cartrex
