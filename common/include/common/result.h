// The result a worker run hands its tab through error(int): the cartridge worker and the
// firmware update report the same two values, and both tabs print them the same way.
#pragma once

namespace cartrex {

enum ResultCode : int {
    ResultFailure = 0,
    ResultSuccess = 1,
};

}  // namespace cartrex
