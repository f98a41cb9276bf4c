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

// The refusal of a league document that `uid` creates at `path` on the UTC day `today`
// ("YYYY-MM-DD"), or nullopt when it may be created.
std::optional<Reply> refuse_league_create(const BackendStore& store, const std::string& uid,
                                          const std::vector<std::string>& path, const Json& fields,
                                          const std::string& today);

// A results document is never changed; of a pool, clients change only "count" and "resolved",
// and "resolved" turns true only once the pool's results exist: a pool dated back or marked
// resolved early would freeze or empty the rankings of every member.
std::optional<Reply> refuse_league_update(const BackendStore& store,
                                          const std::vector<std::string>& path,
                                          const std::vector<std::string>& mask, const Json& fields);
// The same for a commit's field transforms (`transforms`: its "fieldTransforms").
std::optional<Reply> refuse_league_transform(const std::vector<std::string>& path,
                                             const Json& transforms);

// pools/<pool>/scores/<id> of an account (or its "_asc" twin) merged into `uid`.
bool is_merged_account_score(const BackendStore& store, const std::string& uid,
                             const std::vector<std::string>& segments);

}  // namespace velk::backend
