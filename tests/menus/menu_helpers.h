#pragma once
// Finding the controls of a built menu: by gamepad key, by name, by text, skipping what a
// rebuild has queued for freeing.
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "ui/overlay_menu.h"

namespace velk::test {

// A menu that stands in for one not built here; it counts its rebuilds.
class StandInMenu : public OverlayMenu {
public:
    StandInMenu() : OverlayMenu("StandIn") { mouse_filter = MouseFilter::Ignore; }
    void rebuild() override { ++rebuilt; }
    int rebuilt = 0;
};

template <class T = Control>
inline void collect(Node* n, std::vector<T*>& out) {
    for (auto& ch : n->children()) {
        if (ch->is_queued_for_deletion()) continue;
        if (auto* t = dynamic_cast<T*>(ch.get())) out.push_back(t);
        collect(ch.get(), out);
    }
}

template <class T = Control>
inline std::vector<T*> all_of(Node* root) {
    std::vector<T*> out;
    collect(root, out);
    return out;
}

// Siblings of one name are told apart by a number after it ("Entry", "Entry2", ...).
template <class T = Control>
inline std::vector<T*> named(Node* root, const std::string& name) {
    std::vector<T*> out;
    for (T* c : all_of<T>(root)) {
        const std::string& n = c->name();
        if (n.rfind(name, 0) != 0) continue;
        const std::string rest = n.substr(name.size());
        if (rest.find_first_not_of("0123456789") == std::string::npos) out.push_back(c);
    }
    return out;
}

inline Button* by_key(Node* root, const std::string& key) {
    for (Button* b : all_of<Button>(root)) {
        const Json k = b->get_meta("pad_key");
        if (k.is_string() && k.get<std::string>() == key) return b;
    }
    return nullptr;
}

inline Label* label_with(Node* root, const std::string& text) {
    for (Label* l : all_of<Label>(root))
        if (l->text == text) return l;
    return nullptr;
}

inline bool has_text(Node* root, const std::string& text) {
    if (label_with(root, text)) return true;
    for (Button* b : all_of<Button>(root))
        if (b->text == text) return true;
    return false;
}

}  // namespace velk::test
