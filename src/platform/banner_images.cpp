// Banner images: the address rule, the format read from the first bytes, decoding with its
// bounds, and the `banners/` cache folder with its index.
#include <algorithm>

#include "engine/data_dir.h"
#include "engine/services.h"
#include "platform/promo_banner.h"

namespace velk {

namespace banner_rules {

// Recognises downloaded banner pictures by their first bytes, checks their size, decodes them with
// their mipmaps and keeps them on disk. The extension found here selects the header parser in
// `declared_image_size`, which `texture_from_bytes` consults before it decodes anything. The same
// extension names the cached file, so unrecognised bytes are neither shown nor stored. In the
// cache, files are named by the cleaned banner id, while the JSON index is keyed by the raw id and
// remembers the address each picture came from. Reading requires that address to match, and
// storing writes the picture before its index record.
std::string sniff_image_ext(std::string_view b) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 8 && at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E && at(3) == 0x47)
        return "png";
    if (b.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return "jpg";
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "webp";
    return "";
}

std::optional<std::pair<int, int>> declared_image_size(std::string_view b) {
    // None of these readers checks bounds, so a size test must come before each use. Bytes go
    // through `unsigned char` so that values from 0x80 up are not sign-extended.
    auto at = [&](size_t i) -> uint32_t { return static_cast<unsigned char>(b[i]); };
    auto be16 = [&](size_t i) { return at(i) << 8 | at(i + 1); };
    auto le16 = [&](size_t i) { return at(i) | at(i + 1) << 8; };
    auto le24 = [&](size_t i) { return at(i) | at(i + 1) << 8 | at(i + 2) << 16; };
    const std::string ext = sniff_image_ext(b);
    if (ext == "png") {
        // The first chunk is the header: width and height, 4 bytes each, most significant first.
        if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
        // Two 16-bit halves make each side: the bytes 00 00 04 38 give 0x0438, which is 1080.
        const uint32_t w = be16(16) << 16 | be16(18), h = be16(20) << 16 | be16(22);
        // A larger value would not fit the `int` results and could come out negative.
        if (w > INT32_MAX || h > INT32_MAX) return std::nullopt;
        return std::pair{static_cast<int>(w), static_cast<int>(h)};
    }
    if (ext == "jpg") {
        // Segments up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC).
        size_t i = 2;
        // Four bytes are the marker and its length field, the least needed to go on. Running out
        // of data ends in nullopt.
        while (i + 4 <= b.size()) {
            if (at(i) != 0xFF) return std::nullopt;
            const uint32_t marker = at(i + 1);
            if (marker == 0xFF) {
                ++i;  // fill byte
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
                i += 2;  // no length follows these
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header
            const size_t length = be16(i + 2);
            // The length counts its own two bytes, so a smaller value is malformed.
            if (length < 2) return std::nullopt;
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC) {
                // The height is at `i + 5` and the width at `i + 7`, each two bytes long, so the
                // last byte read is `i + 8`. Height comes first, hence the swapped order in the
                // returned pair.
                if (i + 9 > b.size()) return std::nullopt;
                return std::pair{static_cast<int>(be16(i + 7)), static_cast<int>(be16(i + 5))};
            }
            // The 2 is for the marker, which the length leaves out: a segment at 2 with length 16
            // puts the next marker at 20.
            i += 2 + length;
        }
        return std::nullopt;
    }
    // 30 bytes cover the furthest read of the three layouts, which ends at byte 29.
    if (ext == "webp" && b.size() >= 30) {
        const std::string_view chunk = b.substr(12, 4);
        if (chunk == "VP8 " && at(23) == 0x9D && at(24) == 0x01 && at(25) == 0x2A)
            return std::pair{static_cast<int>(le16(26) & 0x3FFF),
                             static_cast<int>(le16(28) & 0x3FFF)};
        if (chunk == "VP8L" && at(20) == 0x2F) {
            // Width and height are packed in 14 bits each and stored less one, so 1079 in the low
            // bits means a width of 1080.
            const uint32_t bits = at(21) | at(22) << 8 | at(23) << 16 | at(24) << 24;
            return std::pair{static_cast<int>((bits & 0x3FFF) + 1),
                             static_cast<int>((bits >> 14 & 0x3FFF) + 1)};
        }
        if (chunk == "VP8X")
            return std::pair{static_cast<int>(le24(24) + 1), static_cast<int>(le24(27) + 1)};
    }
    return std::nullopt;
}

namespace {
// Half the size, each pixel the mean of the 2 × 2 block it covers (clamped at odd edges).
PixelImage halved(const PixelImage& src) {
    PixelImage out;
    // The floor of 1 lets a long, thin picture keep shrinking on its other side: 8 × 1 becomes 4 ×
    // 1.
    out.width = std::max(1, src.width / 2);
    out.height = std::max(1, src.height / 2);
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // The clamp matters when a side is already 1: the second sample would be
                        // at index 1, and it reads index 0 again instead.
                        const int sx = std::min(src.width - 1, x * 2 + dx);
                        const int sy = std::min(src.height - 1, y * 2 + dy);
                        sum += src.rgba[(size_t(sy) * src.width + sx) * 4 + c];
                    }
                out.rgba[(size_t(y) * out.width + x) * 4 + c] = static_cast<uint8_t>(sum / 4);
            }
    return out;
}
}  // namespace

std::optional<BannerImage> texture_from_bytes(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > MAX_IMAGE_BYTES) return std::nullopt;
    // The header's sides are checked before decoding: a few downloaded kilobytes can declare
    // a picture whose pixels would not fit in memory.
    const auto declared = declared_image_size(bytes);
    auto in_bounds = [](int w, int h) {
        return w >= MIN_IMAGE_SIDE && h >= MIN_IMAGE_SIDE && w <= MAX_IMAGE_SIDE &&
               h <= MAX_IMAGE_SIDE;
    };
    if (!declared || !in_bounds(declared->first, declared->second)) return std::nullopt;
    BannerImage out;
    out.image = decode_image(bytes);
    if (out.image.empty()) return std::nullopt;
    // The decoded sides are checked too, since the earlier test relied only on what the header
    // declared.
    if (!in_bounds(out.image.width, out.image.height)) return std::nullopt;
    const PixelImage* last = &out.image;
    // Builds the chain down to 1 × 1. A 1080 × 135 picture gives 540 × 67, 270 × 33 and so on, 10
    // levels in all.
    while (last->width > 1 || last->height > 1) {
        out.mipmaps.push_back(halved(*last));
        // `push_back` may move the stored images, so the pointer is taken again after each one.
        // The previous level is read completely before the vector grows.
        last = &out.mipmaps.back();
    }
    return out;
}

// Makes a file name from a free-form id. "Été 1" becomes "_t__1": one mark for each accented
// letter and one for the space.
std::string sanitize_id(const std::string& id) {
    std::string_view s = id;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    std::string out;
    for (char c : s) {
        // One "_" per character: the continuation bytes of a UTF-8 character add nothing.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        out += plain ? c : '_';
    }
    if (out.empty()) out = "banner";
    // Only ASCII is left by now, so the cut cannot split a character.
    if (out.size() > 64) out.resize(64);
    return out;
}

std::string image_cache_path(const std::string& id, const std::string& ext) {
    return std::string(IMAGE_DIR) + "/" + sanitize_id(id) + "." + ext;
}

PixelImage make_test_image(Color fill) {
    PixelImage img;
    img.width = 1080;
    img.height = 135;
    img.rgba.resize(size_t(img.width) * img.height * 4);
    auto put = [&](int x, int y, Color c) {
        uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        // Adding 0.5 before the cast rounds to the nearest value: 0.5 × 255 + 0.5 gives 128.
        p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
        p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
        p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
        p[3] = 255;
    };
    const Color band = Color::from_rgba8(0xfe, 0xd1, 0x32);
    const Color guide(std::min(1.0, fill.r * 1.12), std::min(1.0, fill.g * 1.12),
                      std::min(1.0, fill.b * 1.12));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool edge = y < 4 || y >= img.height - 4;
            // Draws lines two pixels wide at the multiples of 108 from 108 to 972, nine in all,
            // between rows 20 and 114.
            const bool line = y >= 20 && y < 115 && x >= 108 && x < 980 && x % 108 < 2;
            put(x, y, edge ? band : line ? guide : fill);
        }
    return img;
}

}  // namespace banner_rules

using namespace banner_rules;

namespace {
// Must hold each extension `sniff_image_ext` can return, or `_store_image` and
// `_forget_cached_image` would leave files behind.
const char* const IMAGE_EXTS[] = {"png", "jpg", "webp"};
std::string in_dir(const std::string& name) {
    return std::string(IMAGE_DIR) + "/" + name;
}
}  // namespace

// A file that is absent, unparsable or not an object gives an empty index, so callers just see a
// cache without records.
Json PromoBanner::_load_image_index() {
    auto text = services_.data().read(in_dir(IMAGE_INDEX_FILE), ReadLimit::SETTINGS);
    if (!text) return Json::object();
    auto parsed = parse_json(*text);
    return parsed && parsed.value->is_object() ? *parsed.value : Json::object();
}

void PromoBanner::_save_image_index(const Json& index) {
    DataDir& data = services_.data();
    data.make_dir(IMAGE_DIR);
    data.write(in_dir(IMAGE_INDEX_FILE), to_json_text(index));
}

std::optional<std::string> PromoBanner::_read_cached_image(const Banner& b) {
    const Json index = _load_image_index();
    const Json* rec = json_find(index, b.id);
    // The address is compared as well as the id, so a banner that keeps its id but changes its
    // picture misses the cache.
    if (!rec || !rec->is_object() || json_str(*rec, "url") != b.image_url || b.image_url.empty())
        return std::nullopt;
    std::string file = json_str(*rec, "file");
    // Only the last component: the index never points outside the folder.
    if (size_t slash = file.find_last_of("/\\"); slash != std::string::npos)
        file = file.substr(slash + 1);
    if (file.empty() || file == "." || file == "..") return std::nullopt;
    return services_.data().read(in_dir(file), ReadLimit::IMAGE);
}

void PromoBanner::_store_image(const Banner& b, const std::string& bytes) {
    const std::string ext = sniff_image_ext(bytes);
    if (ext.empty()) return;
    DataDir& data = services_.data();
    data.make_dir(IMAGE_DIR);
    // Removes copies of this id in the other formats, so that a picture changing from png to webp
    // does not leave two files.
    for (const char* other : IMAGE_EXTS)
        if (ext != other && data.exists(image_cache_path(b.id, other)))
            data.remove(image_cache_path(b.id, other));
    // When the write fails, the index is left alone and no record is made for the new picture.
    if (!data.write(image_cache_path(b.id, ext), bytes)) return;
    Json index = _load_image_index();
    index[b.id] = {{"url", b.image_url}, {"file", sanitize_id(b.id) + "." + ext}};
    _save_image_index(index);
}

void PromoBanner::_forget_cached_image(const std::string& id) {
    DataDir& data = services_.data();
    for (const char* ext : IMAGE_EXTS)
        if (data.exists(image_cache_path(id, ext))) data.remove(image_cache_path(id, ext));
    Json index = _load_image_index();
    if (index.contains(id)) {
        index.erase(id);
        _save_image_index(index);
    }
}

void PromoBanner::_prune_image_cache(const BannerConfig& cfg) {
    std::set<std::string> keep;
    // Both index keys and file names are compared in cleaned form, because file names carry only
    // that form.
    for (const Banner& b : cfg.banners) keep.insert(sanitize_id(b.id));
    Json index = _load_image_index();
    bool changed = false;
    for (auto it = index.begin(); it != index.end();) {
        if (!keep.count(sanitize_id(it.key()))) {
            // `erase` returns the next element, so the iterator moves on by itself here and is
            // advanced by hand only when the record is kept.
            it = index.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    DataDir& data = services_.data();
    // The index is saved before the files go. If the work stops in between, the leftover files
    // still match no kept id and the next prune removes them.
    if (changed) _save_image_index(index);
    for (const std::string& name : data.list(IMAGE_DIR)) {
        if (name == IMAGE_INDEX_FILE) continue;
        const size_t dot = name.rfind('.');
        // A cleaned id contains no dot, so cutting at the last one gives back exactly the id:
        // "promo_1.png" gives "promo_1".
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        if (!keep.count(stem)) data.remove(in_dir(name));
    }
}

void PromoBanner::_clear_image_cache() {
    DataDir& data = services_.data();
    // Unlike the prune, this does not spare the index file, so records and pictures go together.
    for (const std::string& name : data.list(IMAGE_DIR)) data.remove(in_dir(name));
}

}  // namespace velk
