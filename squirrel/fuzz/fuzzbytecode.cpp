// libFuzzer entry point for the bytecode loader, its verifier and the VM running what it takes.
#include "fuzzharness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cartrex::sqfuzz::runInput(data, size, cartrex::sqfuzz::Input::Bytecode);
    return 0;
}
