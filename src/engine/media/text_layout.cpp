#include "engine/media/text_layout.h"

#include <algorithm>

namespace velk {

char32_t utf8_next(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return U'\uFFFD';
    }
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    bool ok = true;
    for (int k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp > 0x10FFFF) {
        ++i;
        return U'\uFFFD';
    }
    i += len;
    return cp;
}

std::u32string utf8_decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(utf8_next(s, i));
    return out;
}

void utf8_append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

char32_t upper_of(char32_t cp) {
    if (cp >= U'a' && cp <= U'z') return cp - 0x20;
    if (cp < 0xE0) return cp;
    if (cp <= 0xFE) return cp == 0xF7 ? cp : cp - 0x20;  // à…þ, not the division sign
    if (cp == 0xFF) return 0x178;
    if (cp == 0x131) return U'I';
    if (cp == 0x17F) return U'S';
    // Latin Extended-A pairs its letters capital then small, odd small in these two runs...
    if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177)) return cp % 2 ? cp - 1 : cp;
    // ...and even small in these.
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return cp % 2 ? cp : cp - 1;
    if (cp == 0x3C2) return 0x3A3;  // final sigma
    if (cp >= 0x3B1 && cp <= 0x3C9) return cp - 0x20;
    if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
    if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
    return cp;
}

}  // namespace

std::string upper_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : utf8_decode(text)) utf8_append(out, upper_of(cp));
    return out;
}

std::string utf8_encode(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) utf8_append(out, cp);
    return out;
}

namespace {

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Breaks one paragraph (no line breaks inside) into lines.
void wrap_paragraph(const std::u32string& para, double max_width, const MeasureFn& measure,
                    std::vector<std::string>& out) {
    auto width = [&](const std::u32string& s) { return measure(utf8_encode(s)); };
    std::u32string line;
    size_t i = 0;
    bool any = false;
    while (i < para.size()) {
        size_t ws = i;
        while (ws < para.size() && is_space(para[ws])) ++ws;
        size_t we = ws;
        while (we < para.size() && !is_space(para[we])) ++we;
        std::u32string gap = para.substr(i, ws - i);
        std::u32string word = para.substr(ws, we - ws);
        i = we;
        if (word.empty()) break;  // trailing spaces
        std::u32string candidate = line.empty() ? word : line + gap + word;
        if (width(candidate) <= max_width) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) {
            out.push_back(utf8_encode(line));
            any = true;
            line.clear();
        }
        // A word too long for a line of its own is broken inside itself.
        while (width(word) > max_width && word.size() > 1) {
            size_t n = 1;
            while (n + 1 < word.size() && width(word.substr(0, n + 1)) <= max_width) ++n;
            out.push_back(utf8_encode(word.substr(0, n)));
            any = true;
            word.erase(0, n);
        }
        line = word;
    }
    if (!line.empty() || !any) out.push_back(utf8_encode(line));
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, double max_width,
                                   const MeasureFn& measure) {
    std::vector<std::string> out;
    std::u32string all = utf8_decode(text);
    size_t start = 0;
    while (true) {
        size_t nl = all.find(U'\n', start);
        std::u32string para =
            all.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
        if (max_width <= 0.0)
            out.push_back(utf8_encode(para));
        else
            wrap_paragraph(para, max_width, measure, out);
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string ellipsize(std::string_view text, double max_width, const MeasureFn& measure,
                      std::string_view ellipsis) {
    // A prefix is never narrower than a shorter one, so the cut is found by doubling and then
    // halving, measuring only about as much text as fits: a huge text costs what a short one does.
    std::u32string cps;  // the first code points of `text`, decoded as far as needed
    bool whole = false;  // `cps` holds all of `text`
    auto load = [&](size_t n) {
        if (whole || cps.size() >= n) return;
        // A code point is at most 4 bytes, so 4n bytes hold the first n whole ones.
        size_t bytes = n > text.size() / 4 ? text.size() : 4 * n;
        whole = bytes == text.size();
        cps = utf8_decode(text.substr(0, bytes));
        if (!whole && cps.size() > n) cps.resize(n);
    };
    size_t too_long = 0;  // a count of code points known not to fit
    for (size_t n = 16;; n *= 2) {
        load(n);
        if (whole && cps.size() <= n) {
            if (measure(text) <= max_width) return std::string(text);
            too_long = cps.size();
            break;
        }
        if (measure(utf8_encode(std::u32string_view(cps).substr(0, n))) > max_width) {
            too_long = n;
            break;
        }
    }
    // The longest cut below `too_long` that fits with the ellipsis; no space before the ellipsis.
    auto cut = [&](size_t k) {
        std::u32string_view head = std::u32string_view(cps).substr(0, k);
        while (!head.empty() && is_space(head.back())) head.remove_suffix(1);
        return utf8_encode(head) + std::string(ellipsis);
    };
    if (measure(cut(0)) > max_width) return std::string();
    size_t lo = 0, hi = too_long;  // cut(lo) fits, cut(hi) does not (or is the whole text)
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        if (measure(cut(mid)) <= max_width)
            lo = mid;
        else
            hi = mid;
    }
    return cut(lo);
}

// ---- The same in kept storage: a label whose text changes lays it out without allocating.

namespace {

bool space_byte(char c) {
    return c == ' ' || c == '\t';
}

// Whether `s` reads as UTF-8 without a replacement: then its code points are its own bytes,
// and the views below give what decoding and encoding again would.
bool clean_utf8(std::string_view s) {
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        if (utf8_next(s, i) == U'\uFFFD' && s.substr(at, i - at) != REPLACEMENT) return false;
    }
    return true;
}

// The byte length of the code point at byte `i`.
size_t cp_length(std::string_view s, size_t i) {
    const size_t at = i;
    utf8_next(s, i);
    return i - at;
}

// The byte offset of code point `k` (or the end).
size_t cp_offset(std::string_view s, size_t k) {
    size_t i = 0;
    for (; k > 0 && i < s.size(); --k) utf8_next(s, i);
    return i;
}

size_t cp_count(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) utf8_next(s, i);
    return n;
}

// `wrap_paragraph` on the paragraph's bytes: every line is a run of the paragraph.
template <class Emit>
void wrap_paragraph_bytes(std::string_view para, double max_width, const MeasureFn& measure,
                          Emit&& emit) {
    size_t ls = 0, le = 0;  // the line being made, [ls, le); empty when equal
    size_t i = 0;
    bool any = false;
    while (i < para.size()) {
        size_t ws = i;
        while (ws < para.size() && space_byte(para[ws])) ++ws;
        size_t we = ws;
        while (we < para.size() && !space_byte(para[we])) ++we;
        i = we;
        if (we == ws) break;  // trailing spaces
        const size_t cs = le > ls ? ls : ws;  // the line, its gap and the word run on
        if (measure(para.substr(cs, we - cs)) <= max_width) {
            ls = cs;
            le = we;
            continue;
        }
        if (le > ls) {
            emit(para.substr(ls, le - ls));
            any = true;
            ls = le = 0;
        }
        // A word too long for a line of its own is broken inside itself.
        std::string_view word = para.substr(ws, we - ws);
        size_t word_at = ws;
        while (measure(word) > max_width && cp_length(word, 0) < word.size()) {
            size_t cut = cp_length(word, 0);
            for (size_t next = cut + cp_length(word, cut);
                 next < word.size() && measure(word.substr(0, next)) <= max_width;
                 next = cut + cp_length(word, cut))
                cut = next;
            emit(word.substr(0, cut));
            any = true;
            word.remove_prefix(cut);
            word_at += cut;
        }
        ls = word_at;
        le = we;
    }
    if (le > ls || !any) emit(para.substr(ls, le - ls));
}

}  // namespace

void wrap_text_into(std::vector<std::string>& out, std::string_view text, double max_width,
                    const MeasureFn& measure) {
    if (!clean_utf8(text)) {
        out = wrap_text(text, max_width, measure);
        return;
    }
    size_t made = 0;
    // A line that outgrows its string's own room gets room to grow by half again, so a kept
    // line allocates once for a longer text, not at every one.
    auto emit = [&](std::string_view line) {
        if (made == out.size()) out.emplace_back();
        std::string& kept = out[made++];
        if (kept.capacity() < line.size())
            kept.reserve(std::max<size_t>(line.size() + line.size() / 2, 47));
        kept.assign(line);
    };
    for (size_t start = 0;;) {
        const size_t nl = text.find('\n', start);
        const std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (max_width <= 0.0)
            emit(para);
        else
            wrap_paragraph_bytes(para, max_width, measure, emit);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    out.resize(made);
}

void ellipsize_into(std::string& line, double max_width, const MeasureFn& measure,
                    std::string_view ellipsis) {
    const std::string_view text = line;
    if (!clean_utf8(text)) {
        line = ellipsize(text, max_width, measure, ellipsis);
        return;
    }
    // As `ellipsize`: doubling, then halving, on views of the line's own code points.
    const size_t total = cp_count(text);
    size_t too_long = 0;
    for (size_t n = 16;; n *= 2) {
        if (total <= n) {
            if (measure(text) <= max_width) return;
            too_long = total;
            break;
        }
        if (measure(text.substr(0, cp_offset(text, n))) > max_width) {
            too_long = n;
            break;
        }
    }
    static thread_local std::string cut_text;  // keeps its room from one cut to the next
    auto cut = [&](size_t k) -> const std::string& {
        size_t end = cp_offset(text, k);
        while (end > 0 && space_byte(text[end - 1])) --end;
        cut_text.assign(text.substr(0, end));
        cut_text += ellipsis;
        return cut_text;
    };
    if (measure(cut(0)) > max_width) {
        line.clear();
        return;
    }
    size_t lo = 0, hi = too_long;  // cut(lo) fits, cut(hi) does not (or is the whole text)
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (measure(cut(mid)) <= max_width)
            lo = mid;
        else
            hi = mid;
    }
    cut(lo);
    line.assign(cut_text);
}

}  // namespace velk
