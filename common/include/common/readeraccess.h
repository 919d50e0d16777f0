// The console line for a search that failed although the reader's HID interface was there:
// the usual cause is a user without the access the udev rule grants. Header-only, for the Qt
// layers; the path comes from the HID channel's record of the interface that would not open.
#pragma once

#include <QString>

#include <string>

#include "common/translation.h"

namespace cartrex {

// Empty when no interface was left unopened. Translated in the caller's context (the class
// whose run logs it).
inline QString readerAccessLine(const TextContext& text, const std::string& unopenedPath) {
    if (unopenedPath.empty()) return QString();
    return text("The reader was seen at %1 but could not be opened, usually because this user "
                "may not use it: install the udev rule as the README's section \"The reader\" "
                "says, then plug the reader in again.")
        .arg(QString::fromStdString(unopenedPath));
}

}  // namespace cartrex
