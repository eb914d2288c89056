// The memory of an expression tree, held by its root (used by the tree's own sources only).
// Nodes are handed out in runs from chunks, so the children of a node are one run, adjacent
// in memory, and a tree costs a few allocations whatever its size. Freeing the store frees
// every node without recursion.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "expr/QziTree.h"

namespace qz {

struct TExpNode::TStore {
    static constexpr size_t kChunkNodes = 4096;

    std::vector<std::unique_ptr<TExpNode[]>> chunks;
    size_t chunkSize = 0;
    size_t chunkUsed = 0;
    // The first chunk holds this many nodes (a bound for the tree, up to kChunkNodes), so a
    // small tree takes one allocation.
    size_t firstChunkNodes = kChunkNodes;

    std::deque<TArgumentSlots> slots;  // of the calls that go to the owner

    // The tokens before Build: those of a lexer, or a list of them.
    const std::deque<TExpToken>* lexerTokens = nullptr;
    std::vector<const TExpToken*> tokenList;
    bool built = false;
    int height = 1;

    size_t TokenCount() const { return lexerTokens != nullptr ? lexerTokens->size() : tokenList.size(); }
    const TExpToken& TokenAt(size_t i) const { return lexerTokens != nullptr ? (*lexerTokens)[i] : *tokenList[i]; }

    // count adjacent empty nodes.
    TExpNode* Allocate(size_t count) {
        if (chunkSize - chunkUsed < count) {
            const size_t size = std::max(count, chunks.empty() ? firstChunkNodes : kChunkNodes);
            chunks.push_back(std::make_unique<TExpNode[]>(size));
            chunkSize = size;
            chunkUsed = 0;
        }
        TExpNode* run = &chunks.back()[chunkUsed];
        chunkUsed += count;
        return run;
    }
};

}  // namespace qz
