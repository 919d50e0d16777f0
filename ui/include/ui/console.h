// The log pane of the working tabs: one paragraph per line, the view on the newest one.
#pragma once

#include <QTextEdit>

namespace cartrex {

class Console : public QTextEdit {
public:
    explicit Console(QWidget* parent);
    ~Console() override;

    void printLine(const QString& text);
    void printSeparator();
};

}  // namespace cartrex
