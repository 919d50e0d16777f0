// The "About" page: what the program is, what it is built on, and where its makers are.
#pragma once

#include <QWidget>

class QFileInfo;
class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace cartrex {

class TabAbout : public QWidget {
    Q_OBJECT

public:
    explicit TabAbout(const QFileInfo& fileInfo, QWidget* parent = nullptr);
    ~TabAbout() override;

    QVBoxLayout* mainLayout;
    QGroupBox* aboutGroup;
    QLabel* productLabel;
    QLabel* noticeLabel;
    QLabel* descriptionLabel;
    QLabel* webLabel;
    QVBoxLayout* groupLayout;
};

}  // namespace cartrex
