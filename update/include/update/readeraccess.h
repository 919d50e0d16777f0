// The console line for a search that failed although the reader's HID interface was there:
// the usual cause is a user without the access the udev rule grants.
#pragma once

#include <QString>

namespace cartrex {

class TextContext;

// Empty unless the last search saw an interface with the reader's ids that would not open.
// The text is translated in the caller's context (the class whose run logs it).
QString readerAccessLine(const TextContext& text);

}  // namespace cartrex
