// Words the link's record of an unopened reader interface for the user.
#include "update/readeraccess.h"

#include "common/translation.h"
#include "link/hidchannel.h"

namespace cartrex {

QString readerAccessLine(const TextContext& text) {
    const std::string& path = hidUnopenedPath();
    if (path.empty()) return QString();
    return text("The reader was seen at %1 but could not be opened, usually because this user "
                "may not use it: install the udev rule as the README's section \"The reader\" "
                "says, then plug the reader in again.")
        .arg(QString::fromStdString(path));
}

}  // namespace cartrex
