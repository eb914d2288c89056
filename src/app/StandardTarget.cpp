/*
 * Checks that a source table can be read by position, opens descriptor 1 as the target stream
 * named "-", and routes messages to standard error and ends the run on a broken pipe before
 * anything is written there.
 */
#include "app/StandardTarget.h"

#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/StandardIo.h"
#include "platform/Streams.h"

namespace qz {

void CheckSourceIsReadableByPosition(const std::string& source) {
    if (source == kStandardOutputTarget) throw Exception(msg::kSourceNotRegular);
    std::string reason;
    if (KindOfPath(source, reason) != PathKind::Other) return;
    if (!reason.empty()) throw EFOpenError(msg::CannotOpenFile(source, reason));
    throw Exception(msg::kSourceNotRegular);
}

std::unique_ptr<TFileStream> OpenStandardOutput() {
    return TFileStream::FromDescriptor(1, std::string(kStandardOutputTarget));
}

void PrepareStandardOutputTarget() {
    UseStandardErrorForMessages(true);
    EndOnBrokenPipe();
}

}  // namespace qz
