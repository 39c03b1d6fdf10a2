/*
 * Keeps the (message, pointer) pairs that workers posted, under one mutex shared by worker and
 * window threads; claim erases a pair, so each post is taken at most once.
 */
#include "support/worker_results.h"

#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex resultsLock;
std::set<std::pair<UINT, const void*>> postedResults;

}  // namespace

namespace worker_results_detail {

void remember(UINT message, const void* object) {
    std::lock_guard lock(resultsLock);
    postedResults.insert({message, object});
}

bool claim(UINT message, const void* object) {
    std::lock_guard lock(resultsLock);
    return postedResults.erase({message, object}) == 1;
}

}  // namespace worker_results_detail
