#pragma once
// Reading what a hub panel shows: the texts of its live labels in tree order, the rows of a
// ranking list, and a hub opened over the game's services with the online panels reachable.
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "profile/ranking_entry.h"
#include "text/tr.h"

namespace velk::test {

// Whether a node is shown: itself and every ancestor visible, none waiting to be freed.
inline bool live(const Node* n) {
    if (!n || n->has_queued_ancestor()) return false;
    for (const Node* p = n; p; p = p->parent())
        if (auto* c = dynamic_cast<const CanvasItem*>(p); c && !c->is_visible()) return false;
    return true;
}

// The texts of the live labels under `root`, in tree order.
inline void collect_texts(const Node* root, std::vector<std::string>& out) {
    if (!root || root->has_queued_ancestor()) return;
    if (auto* c = dynamic_cast<const CanvasItem*>(root); c && !c->is_visible()) return;
    if (auto* l = dynamic_cast<const Label*>(root)) out.push_back(l->text);
    for (auto& c : root->children()) collect_texts(c.get(), out);
}
inline std::vector<std::string> texts(const Node* root) {
    std::vector<std::string> out;
    collect_texts(root, out);
    return out;
}
inline bool shows(const Node* root, const std::string& text) {
    for (const std::string& s : texts(root))
        if (s == text) return true;
    return false;
}
inline bool shows_part(const Node* root, const std::string& part) {
    for (const std::string& s : texts(root))
        if (s.find(part) != std::string::npos) return true;
    return false;
}

// The list's children in order, as "row:#3", "row*:#3" (the player's own), "sep:TOP25", "more",
// or the label's text.
inline std::vector<std::string> list_items(const Node* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (auto& c : list->children()) {
        const Node* n = c.get();
        if (n->is_queued_for_deletion()) continue;
        if (n->has_meta("rank_text")) {
            out.push_back(std::string(n->get_meta("mine").get<bool>() ? "row*:" : "row:") +
                          n->get_meta("rank_text").get<std::string>());
        } else if (n->has_meta("section")) {
            out.push_back("sep:" + n->get_meta("section").get<std::string>());
        } else if (auto* l = dynamic_cast<const Label*>(n)) {
            out.push_back(l->text == "\u00b7\u00b7\u00b7" ? "more" : l->text);
        } else if (n->name().rfind("Gap", 0) != 0) {
            out.push_back("?" + n->name());
        }
    }
    return out;
}

inline std::vector<RankingEntry> entries(int n, const std::string& prefix = "u", double top = 500) {
    std::vector<RankingEntry> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({prefix + std::to_string(i), i, "P" + std::to_string(i), top - i, 60 - i});
    return rows;
}

}  // namespace velk::test
