// The main window: the tabs "GB" (cartridge work), "Update" (reader firmware) and "About".
#pragma once

#include <QDialog>
#include <QString>

class QTabWidget;

namespace cartrex {

class FirmwareUpdateTab;
class MainTab;
struct RunningWork;

class TabDialog : public QDialog {
    Q_OBJECT

public:
    explicit TabDialog(const QString& fileName, QWidget* parent = nullptr);
    ~TabDialog() override;

    QTabWidget* tabWidget;

public slots:
    // Esc, the close button and the quit shortcut all end here. While a cartridge
    // operation or a firmware update runs, the user is asked first.
    void reject() override;

private:
    bool askToQuit(const RunningWork& work);
    void stopBeforeQuitting(const RunningWork& work);

    MainTab* mainTab;
    FirmwareUpdateTab* updateTab;
    bool quitting = false;  // waiting for work to stop; further requests change nothing
};

}  // namespace cartrex
