/*
 * Stands in for a real profile in item tests: a test fills the public members, and the overrides
 * read them at each call with no cache in between.
 */
#pragma once
// An item context whose profile values and translations a test sets by hand.
#include <map>
#include <set>
#include <string>

#include "profile/item_context.h"

namespace velk::test {

class TestItemContext : public ItemContext {
public:
    std::map<std::string, std::string> texts;
    std::map<std::string, int64_t> reality_levels;
    std::map<std::string, int64_t> hell_levels;
    // Item and matrix queries share this set, and likewise the owned one, so an id inserted for
    // one kind answers for the other too.
    std::set<std::string> hell_scaled;
    std::set<std::string> owned;
    bool last_stand = false;

    std::string t(const std::string& key) const override {
        auto it = texts.find(key);
        // A missing translation comes back as its key, so a test sees which key was asked for.
        return it == texts.end() ? key : it->second;
    }
    int64_t reality_level(const std::string& id) const override {
        auto it = reality_levels.find(id);
        return it == reality_levels.end() ? 0 : it->second;
    }
    int64_t sin_hell_level(const std::string& id) const override {
        auto it = hell_levels.find(id);
        // An unset hell level is 1 while an unset reality level is 0; both leave stats unscaled.
        return it == hell_levels.end() ? 1 : it->second;
    }
    bool is_hell_scaled_item(const std::string& id) const override { return hell_scaled.count(id); }
    bool is_hell_scaled_matrix(const std::string& id) const override {
        return hell_scaled.count(id);
    }
    bool has_equipment(const std::string& id) const override { return owned.count(id); }
    bool has_matrix(const std::string& id) const override { return owned.count(id); }
    bool last_stand_active() const override { return last_stand; }
};

}  // namespace velk::test
