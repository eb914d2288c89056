// Entry point of the quillex executable.
#include "app/Quillex.h"
#include "platform/CommandLine.h"
#include "platform/Console.h"

int main(int argc, char** argv) {
    qz::InitCommandLine(argc, argv);
    return qz::RunGuarded([] { return qz::QuillexMain(); });
}
