// Entry point of the quillex executable.
#include "app/Quillex.h"
#include "platform/CommandLine.h"
#include "platform/Console.h"
#include "platform/StandardIo.h"

int main(int argc, char** argv) {
    qz::PrepareStandardStreams();
    qz::InitCommandLine(argc, argv);
    return qz::RunGuarded([] { return qz::QuillexMain(); });
}
