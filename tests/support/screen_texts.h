#pragma once
// The texts a screen shows, read from its controls as the player sees them: where each stands,
// whether it is cut or runs out of its box or off the screen, and whether it is English left
// where a language has its own text or a placeholder left unfilled. The language tests of every
// screen read them.
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "text/text_fill.h"
#include "text/tr.h"

namespace velk::test::screen_texts {

// The languages whose file covers the whole table, as the translation check lists them.
inline std::vector<std::string> complete_languages() {
    std::ifstream in(std::string(VELK_SOURCE_DIR) + "/tools/check_translations/complete_languages.txt");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

// A text as shown on screen, with where it stands.
struct Shown {
    std::string path;
    std::string text;
    bool cut = false;       // a clipped line ends in an ellipsis the text does not hold
    bool overflow = false;  // the text needs more room than its label has, or leaves the screen
    Rect rect;
    bool button = false;
};

// Whether a control runs past the left or right edge of the screen `width` wide.
inline bool off_screen(const Control* c, double width) {
    const Rect r = c->global_rect();
    return r.size.x > 0 && (r.position.x < -1.0 || r.end().x > width + 1.0);
}

inline void collect(Node* n, double width, std::vector<Shown>& out) {
    auto* c = dynamic_cast<Control*>(n);
    if (c && !c->is_visible_in_tree()) return;
    if (auto* l = dynamic_cast<Label*>(n); l && !l->text.empty()) {
        Shown s;
        s.path = l->path();
        s.text = l->text;
        s.rect = l->global_rect();
        const Vec2 size = l->global_rect().size;
        const Vec2 need = l->get_combined_minimum_size();
        if (l->clip_text) {
            for (const std::string& line : l->lines())
                if (line.size() >= 3 && line.compare(line.size() - 3, 3, "…") == 0 &&
                    l->text.find("…") == std::string::npos)
                    s.cut = true;
        } else if (l->autowrap == Autowrap::Off) {
            s.overflow = need.x > size.x + 1.0;
        } else {
            s.overflow = double(l->lines().size()) * l->line_height() > size.y + 2.0 && size.y > 0;
        }
        s.overflow = s.overflow || off_screen(l, width);
        out.push_back(s);
    } else if (auto* b = dynamic_cast<Button*>(n); b && !b->text.empty()) {
        Shown sh;
        sh.path = b->path();
        sh.text = b->text;
        sh.rect = b->global_rect();
        sh.button = true;
        sh.overflow = b->_get_minimum_size().x > b->global_rect().size.x + 1.0 || off_screen(b, width);
        out.push_back(sh);
    }
    for (size_t i = 0; i < n->child_count(); ++i) collect(n->child(i), width, out);
}

// A format's literal pieces, between its placeholders ("%%" is a literal percent sign).
inline std::vector<std::string> pieces_of(const std::string& format) {
    std::vector<std::string> out{""};
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out.back() += format[i];
        } else if (format[i + 1] == '%') {
            out.back() += '%';
            ++i;
        } else {
            size_t j = i + 1;
            while (j < format.size() && (std::isdigit((unsigned char)format[j]) || format[j] == '.')) ++j;
            if (j < format.size() && (format[j] == 's' || format[j] == 'd' || format[j] == 'f')) {
                out.emplace_back();
                i = j;
            } else {
                out.back() += format[i];
            }
        }
    }
    return out;
}

// Whether `text` reads as `format` filled with some values (each one at least a character).
inline bool filled_from(const std::vector<std::string>& pieces, const std::string& text) {
    if (pieces.size() < 2) return text == pieces.front();
    const std::string& head = pieces.front();
    const std::string& tail = pieces.back();
    if (text.size() < head.size() + tail.size() + pieces.size() - 1) return false;
    if (text.compare(0, head.size(), head) != 0) return false;
    if (text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return false;
    size_t at = head.size() + 1;
    const size_t stop = text.size() - tail.size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        const size_t found = text.find(pieces[i], at);
        if (found == std::string::npos || found + pieces[i].size() + 1 > stop) return false;
        at = found + pieces[i].size() + 1;
    }
    return at <= stop;
}

inline int letters(const std::string& s) {
    int n = 0;
    for (unsigned char ch : s) n += std::isalpha(ch) ? 1 : 0;
    return n;
}

// What English would show where the language has a text of its own: the plain texts as they
// are, the formats as patterns (with the language's own pattern, which a shown text may match).
struct EnglishLeft {
    std::set<std::string> plain;
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> formats;
    std::vector<std::string> format_keys;

    explicit EnglishLeft(const Tr& tr) {
        std::set<std::string> own;
        for (const auto& [key, e] : tr.entries()) own.insert(tr.t(key));
        for (const auto& [key, e] : tr.entries()) {
            const std::string mine = tr.t(key);
            if (mine == e.en || e.fr == e.en) continue;
            if (placeholder_signature(e.en).empty()) {
                if (letters(e.en) >= 2 && own.count(e.en) == 0) plain.insert(e.en);
            } else if (letters(e.en) >= 4) {
                formats.emplace_back(pieces_of(e.en), pieces_of(mine));
                format_keys.push_back(key);
            }
        }
    }
    // The key whose English this text is, or "".
    std::string which(const std::string& text) const {
        if (plain.count(text)) return "(plain)";
        for (size_t i = 0; i < formats.size(); ++i)
            if (filled_from(formats[i].first, text) && !filled_from(formats[i].second, text))
                return format_keys[i];
        return "";
    }
};

// A placeholder left as it is written: %s, %d, %02d or %.1f.
inline bool unfilled(const std::string& text) {
    for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
        const std::string rest = text.substr(i + 1, 3);
        if (rest.rfind("s", 0) == 0 || rest.rfind("d", 0) == 0 || rest.rfind("02d", 0) == 0 ||
            (rest.size() == 3 && rest[0] == '.' && std::isdigit((unsigned char)rest[1]) && rest[2] == 'f'))
            return true;
    }
    return false;
}

inline std::set<std::string> misfits(const std::vector<Shown>& texts) {
    std::set<std::string> out;
    for (const Shown& s : texts)
        if (s.cut || s.overflow) out.insert(s.path);
    return out;
}


}  // namespace velk::test::screen_texts
