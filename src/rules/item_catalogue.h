#pragma once
// The registry of every equipment item and power matrix the game knows, keyed by id and kept
// in the fixed registration order, loaded from the definition files under resources/.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/resources.h"
#include "profile/equipment_item.h"
#include "profile/mob_data.h"
#include "profile/power_matrix.h"

namespace velk {

// Definition files are JSON; the lists below name them without the extension.
inline constexpr const char* DEFINITION_EXTENSION = ".json";

struct MatrixResource {
    const char* matrix_id;
    const char* path;
};
extern const std::array<MatrixResource, 29> MATRIX_RESOURCES;
extern const std::array<std::string_view, 158> EQUIPMENT_RESOURCES;

// A map by id that iterates in the order ids were first registered; registering an id again
// replaces the definition in its first place.
template <class T>
class Registry {
public:
    using Ref = std::shared_ptr<const T>;

    void put(const std::string& id, Ref item) {
        auto it = index_.find(id);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(item);
            return;
        }
        index_.emplace(id, entries_.size());
        entries_.emplace_back(id, std::move(item));
    }
    // None for an unknown id.
    Ref get(const std::string& id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : entries_[it->second].second;
    }
    bool has(const std::string& id) const { return index_.count(id) != 0; }
    size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }

private:
    std::vector<std::pair<std::string, Ref>> entries_;
    std::unordered_map<std::string, size_t> index_;
};

class ItemCatalogue {
public:
    // Loads the 29 matrices and the 158 items. A file that is missing or unreadable is left out
    // with a "[Items]" line; the base matrix is always present (an empty one when its file is
    // missing), since every profile owns and falls back to it.
    void load(Resources& resources, Logger& log);

    Registry<PowerMatrix> matrices;
    Registry<EquipmentItem> equipment;
    MatrixRef base_matrix;
};

// One creature definition, named like the lists above without the extension
// ("resources/mobs/t1_quark"), its loot ids resolved against the registries; none (with an
// "[Items]" line) when the file is missing or invalid.
std::optional<MobData> load_mob_definition(Resources& resources, Logger& log, std::string_view path,
                                           const Registry<PowerMatrix>& matrices,
                                           const Registry<EquipmentItem>& equipment);

}  // namespace velk
