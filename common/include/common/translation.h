// The translated texts of one class, looked up in its plain class name ("MainTab") as the
// translation files name the context: Q_OBJECT's tr() would look in the namespace-qualified
// "cartrex::MainTab". Header-only, for the Qt layers (engine, update, ui).
#pragma once

#include <QCoreApplication>
#include <QString>

namespace cartrex {

class TextContext {
public:
    explicit constexpr TextContext(const char* context) : context_(context) {}

    QString operator()(const char* source) const {
        return QCoreApplication::translate(context_, source);
    }

private:
    const char* context_;
};

}  // namespace cartrex
