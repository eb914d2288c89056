/*
 * Keeps a run's target from being its source table or memo file, and opens that target.
 * ChooseMemoFile settles the memo file first. CreateCheckedTarget then runs
 * CheckStandardOutputTarget for "-" or CheckTargetIsNotSource for a path, and only after that
 * check creates the stream. KeepMessagesOffTheSource sends messages to standard error when
 * standard output is the source or its memo file.
 */
#include "app/TargetCheck.h"

#include "adt/AdtMemo.h"
#include "app/StandardTarget.h"
#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/StandardIo.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace qz {

namespace {

// The folder part of a path as a path that can be examined ("." for none).
std::string FolderOf(const std::string& path) {
    const std::string folder = ExtractFilePath(path);
    // For example, the folder of "t.adm" is empty, so "." stands for the current folder when the
    // folders are compared.
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

std::string ChooseMemoFile(const std::string& source) {
    std::string memo = FindMemoFile(source);
    // A memo name found as something other than a regular file is refused rather than returned.
    if (!memo.empty() && KindOfPath(memo) != PathKind::RegularFile) throw Exception(msg::kMemoNotRegular);
    return memo;
}

void CheckMemoFileReadable(const std::string& memo) {
    if (!memo.empty()) TFileStream::OpenRead(memo);  // opened and closed again
}

bool WouldBeFoundAsMemoFile(const std::string& source, const std::string& target) {
    const std::string memo = MemoFileNameFor(source);
    // The target is followed through links, then compared with the memo name ignoring ASCII case
    // and with the memo's folder by identity. This also refuses a target that does not exist yet
    // but would later be found as the memo file.
    const std::string end = FollowLinks(target);
    return AsciiSameText(ExtractFileName(end), ExtractFileName(memo)) && SameFile(FolderOf(end), FolderOf(memo));
}

void CheckTargetIsNotSource(const std::string& source, const std::string& memo, const std::string& target) {
    // The memo comparison is skipped when the source has no memo file.
    if (SameFile(source, target) || (!memo.empty() && SameFile(memo, target)) ||
        WouldBeFoundAsMemoFile(source, target)) {
        throw Exception(msg::kTargetIsSource);
    }
}

void CheckStandardOutputTarget(const std::string& source, const std::string& memo) {
    // A closed standard output is refused before the source comparison.
    if (StandardOutputWasClosed()) throw Exception(msg::kStandardOutputClosed);
    if (StandardOutputIsFile(source) || (!memo.empty() && StandardOutputIsFile(memo))) {
        throw Exception(msg::kTargetIsSource);
    }
}

std::unique_ptr<TFileStream> CreateCheckedTarget(const std::string& source, const std::string& memo,
                                                 const std::string& target) {
    const bool toStandardOutput = target == kStandardOutputTarget;
    if (toStandardOutput) {
        // The check always runs before the stream exists, so a refused target is never created or
        // truncated.
        CheckStandardOutputTarget(source, memo);
    } else {
        CheckTargetIsNotSource(source, memo, target);
    }
    std::unique_ptr<TFileStream> stream = toStandardOutput ? OpenStandardOutput() : TFileStream::Create(target);
    // A pipe or FIFO whose reader goes away ends the run as it does for standard output.
    if (!toStandardOutput && KindOfPath(target) == PathKind::Other) EndOnBrokenPipe();
    return stream;
}

void KeepMessagesOffTheSource(const std::string& source) {
    if (StandardOutputWasClosed()) return;
    const std::string memo = FindMemoFile(source);
    if (StandardOutputIsFile(source) || (!memo.empty() && StandardOutputIsFile(memo))) {
        UseStandardErrorForMessages(true);
    }
}

}  // namespace qz
