#include "app/StandardTarget.h"

#include "adt/AdtMemo.h"
#include "app/Converter.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/StandardIo.h"
#include "platform/Streams.h"

namespace qz {

void CheckSourceIsReadableByPosition(const std::string& source) {
    if (source == kStandardOutputTarget || KindOfPath(source) == PathKind::Other) {
        throw Exception(msg::kSourceNotRegular);
    }
}

void CheckStandardOutputIsNotSource(const std::string& source) {
    const std::string memo = FindMemoFile(source);
    if (StandardOutputIsFile(source) || (!memo.empty() && StandardOutputIsFile(memo))) {
        throw Exception(msg::kTargetIsSource);
    }
}

std::unique_ptr<TFileStream> OpenStandardOutput() {
    return TFileStream::FromDescriptor(1, std::string(kStandardOutputTarget));
}

void PrepareStandardOutputTarget() {
    UseStandardErrorForMessages(true);
    EndOnBrokenPipe();
}

}  // namespace qz
