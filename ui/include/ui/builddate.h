// The date the program was built, as "May 26 2021": shown in the window title.
#pragma once

#include <QString>

namespace cartrex {

QString buildDate();

// The compiler's date text ("May  6 2021", day padded with a blank) in the shown form.
QString normaliseCompilerDate(const char* compilerDate);

}  // namespace cartrex
