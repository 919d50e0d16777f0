// Helpers shared by the window tests: reading a console's lines and waiting for a
// worker's queued signals to arrive.
#pragma once

#include "ui/console.h"
#include "ui/filenameprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& lines, std::ostream* os) {
    *os << "{";
    for (const QString& line : lines) *os << "\n  \"" << line.toStdString() << '"';
    *os << "}";
}

namespace cartrex::testing {

// The log as the user reads it: one entry per non-empty paragraph, "<hr>" for a rule.
// Line breaks inside a text make paragraphs of their own, so a file name shown below
// its text is the next entry.
inline QStringList consoleLines(const Console* console) {
    QStringList lines;
    for (QTextBlock b = console->document()->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            lines << QStringLiteral("<hr>");
            continue;
        }
        const QString text = b.text().trimmed();
        if (!text.isEmpty()) lines << text;
    }
    return lines;
}

// The entries printed after the first `skip` ones.
inline QStringList linesAfter(const Console* console, int skip) {
    return consoleLines(console).mid(skip);
}

// Processes events until done() holds or the time runs out; returns done().
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

struct Asked {
    FileDialogKind kind;
    QString caption, dir, filter;
};

// Answers every file prompt with a fixed name and remembers what was asked.
class ScriptedPrompt {
public:
    explicit ScriptedPrompt(QString answer) : answer_(std::move(answer)) {
        setFileNamePrompt([this](FileDialogKind kind, QWidget*, const QString& caption,
                                 const QString& dir, const QString& filter) {
            asked.push_back({kind, caption, dir, filter});
            return answer_;
        });
    }
    ~ScriptedPrompt() { setFileNamePrompt({}); }
    void setAnswer(QString answer) { answer_ = std::move(answer); }
    std::vector<Asked> asked;

private:
    QString answer_;
};

// While it lives, answers every question box that comes up with its button of the given
// role, and remembers what each asked and which answer it offered first.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(QMessageBox::ButtonRole answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            asked << box->text();
            defaults << (box->defaultButton() ? box->defaultButton()->text() : QString());
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == answer) {
                    button->click();
                    return;
                }
            }
            box->done(0);  // no such answer: the box must not stay open
        });
        timer_.start(10);
    }
    QStringList asked;
    QStringList defaults;

private:
    QTimer timer_;
};

}  // namespace cartrex::testing
