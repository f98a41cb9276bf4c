#pragma once
// The league's rules in the local backend, beyond account ownership: a pool's results document
// is created once, by a resolver, after the pool's day, and only as the honest ranking of the
// pool's scores; it is never changed or removed by a client. A score of an account that was
// merged into the caller's (its profile names the caller in "merged_into") may be removed by
// the caller: that is how a device cleans the ghost of an account it left.
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"
#include "velk-backend/server/backend_store.h"

namespace velk::backend {

// pools/<pool>/results/<id>
bool is_results_path(const std::vector<std::string>& segments);

// The refusal of a results document that `uid` creates at `path` on the UTC day `today`
// ("YYYY-MM-DD"), or nullopt when it may be created.
std::optional<Reply> refuse_results(const BackendStore& store, const std::string& uid,
                                    const std::vector<std::string>& path, const Json& fields,
                                    const std::string& today);

// pools/<pool>/scores/<id> of an account (or its "_asc" twin) merged into `uid`.
bool is_merged_account_score(const BackendStore& store, const std::string& uid,
                             const std::vector<std::string>& segments);

}  // namespace velk::backend
