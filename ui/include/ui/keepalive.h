// Worker threads outlive the tabs that start them: a run may still be going when the
// window closes, and destroying a running QThread aborts the process. They are kept here,
// reachable, until the process ends.
#pragma once

class QThread;

namespace cartrex {

void keepThreadUntilExit(QThread* worker);

// Takes a worker created without a parent; it is never destroyed.
template <typename Worker>
Worker* keepUntilExit(Worker* worker) {
    keepThreadUntilExit(worker);
    return worker;
}

}  // namespace cartrex
