// Registration of the built-in table, with the entries that follow a rule.
#include "text/text_table.h"

#include <string>

#include "text/text_fill.h"
#include "text/tr.h"

namespace velk {

namespace {

// Each word serves twice: as a piece of the key and as the shown text. "ATK" gives the key END_ATK
// and the text "+10 ATK".
constexpr std::string_view STAT_WORDS[] = {"ATK", "HP", "DEF", "LCK"};

// Flat endergy labels: "+<amount> <stat>".
constexpr std::string_view FLAT_AMOUNTS[] = {
    "25",    "50",    "100",   "200",   "350",   "500",   "750",   "1K",   "1500", "2K",   "3K",
    "4K",    "5K",    "7K",    "10K",   "12K",   "16K",   "22K",   "28K",  "36K",  "48K",  "62K",
    "80K",   "100K",  "130K",  "160K",  "200K",  "260K",  "340K",  "440K", "580K", "760K", "1000K",
    "1300K", "1700K", "2200K", "2900K", "3800K", "5000K", "6500K", "8500K"};

// Each number here becomes one key and one text: 28 gives END_PCT_ATK_28, "+28% ATK". A step
// registered nowhere has no label, and a lookup of it then returns the key itself.
constexpr int PCT_ATK[] = {2,  4,  6,  8,  10, 12, 14, 16,  18,  20,  22,  24, 28,
                           30, 32, 34, 36, 38, 40, 42, 44,  46,  50,  54,  58, 62,
                           66, 70, 74, 78, 82, 88, 94, 100, 106, 114, 122, 130};
// HP and DEF share one ladder apart from their first steps.
constexpr int PCT_HP_HEAD[] = {2, 3, 5, 6, 7, 8, 10, 12};
// Differs from the HP head only in its second step, 4 instead of 3.
constexpr int PCT_DEF_HEAD[] = {2, 4, 5, 6, 7, 8, 10, 12};
// Picks up after the even steps 14 to 78, which register_endergy_labels produces with a loop.
constexpr int PCT_HP_DEF_TAIL[] = {82, 86, 90, 94, 98, 102, 106, 110, 116, 122, 128, 136, 142, 150};
constexpr int PCT_LCK[] = {2,  4,  6,  8,  10, 12, 14, 16,  20,  22,  24, 26,
                           28, 30, 32, 34, 36, 38, 40, 44,  48,  52,  56, 60,
                           64, 68, 72, 76, 82, 88, 94, 100, 108, 116, 124};

// "1K" reads "1000": a trailing K stands for three zeros.
std::string amount_digits(std::string_view amount) {
    // Only a final K is replaced: "16K" gives "16000" and "1000K" gives "1000000", while "1500"
    // passes through unchanged.
    if (amount.ends_with('K')) return concat({amount.substr(0, amount.size() - 1), "000"});
    return std::string(amount);
}

// Passes one text for both languages, since these labels hold only signs, digits and stat words.
void label(Tr& tr, std::string_view key_tail, std::string_view text) {
    tr._s(concat({"END_", key_tail}), text, text);
}

void register_endergy_labels(Tr& tr) {
    for (std::string_view stat : STAT_WORDS) {
        label(tr, stat, concat({"+10 ", stat}));
        // The key keeps the amount as the table spells it and only the text is expanded: END_HP_1K
        // reads "+1000 HP". Respelling an amount in the table therefore changes its key.
        for (std::string_view amount : FLAT_AMOUNTS)
            label(tr, concat({stat, "_", amount}),
                  concat({"+", amount_digits(amount), " ", stat}));
        label(tr, concat({"PCT_", stat}), concat({"+1% ", stat}));
    }
    auto pct = [&tr](std::string_view stat, int n) {
        const std::string number = std::to_string(n);
        label(tr, concat({"PCT_", stat, "_", number}), concat({"+", number, "% ", stat}));
    };
    for (int n : PCT_ATK) pct("ATK", n);
    for (int n : PCT_HP_HEAD) pct("HP", n);
    for (int n : PCT_DEF_HEAD) pct("DEF", n);
    // Fills the gap between the heads, which end at 12, and the shared tail, which starts at 82;
    // both ends of the loop are included.
    for (int n = 14; n <= 78; n += 2) {
        pct("HP", n);
        pct("DEF", n);
    }
    for (int n : PCT_HP_DEF_TAIL) {
        pct("HP", n);
        pct("DEF", n);
    }
    for (int n : PCT_LCK) pct("LCK", n);
}

// Shop equipment: seven grades of each line, named grade first ("Glint of Power").
struct Word {
    // The id goes into the key only; fr and en go into the shown name.
    std::string_view id, fr, en;
};
constexpr Word SHOP_GRADES[] = {{"glint", "Lueur", "Glint"},
                                {"sparkle", "Étincelle", "Sparkle"},
                                {"gleam", "Reflet", "Gleam"},
                                {"shimmer", "Miroitement", "Shimmer"},
                                {"radiance", "Rayonnement", "Radiance"},
                                {"brilliance", "Éclat", "Brilliance"},
                                {"blaze", "Embrasement", "Blaze"}};
// Each line carries its own preposition, so a grade and a line join with a single space, even for
// a form such as "d'Égide".
constexpr Word SHOP_STAT_LINES[] = {{"power", "de Puissance", "of Power"},
                                    {"vitality", "de Vitalité", "of Vitality"},
                                    {"protection", "de Protection", "of Protection"},
                                    {"fortune", "de Fortune", "of Fortune"}};
constexpr Word SHOP_EDGES[] = {
    {"shard", "Fragment", "Shard"},   {"edge", "Tranchant", "Edge"},
    {"fang", "Croc", "Fang"},         {"blade", "Lame", "Blade"},
    {"storm", "Tempête", "Storm"},    {"cataclysm", "Cataclysme", "Cataclysm"},
    {"oblivion", "Néant", "Oblivion"}};
constexpr Word SHOP_EDGE_LINES[] = {{"fury", "de Furie", "of Fury"},
                                    {"aegis", "d'Égide", "of Aegis"}};

// Taking the arrays by reference lets the compiler deduce their lengths, so an added grade or line
// is picked up without a count to update. Seven grades with four lines make 28 names.
template <size_t G, size_t L>
void register_shop_names(Tr& tr, const Word (&grades)[G], const Word (&lines)[L]) {
    for (const Word& line : lines)
        for (const Word& grade : grades) {
            // "glint" with "power" gives ITEM_shop_glint_power, "Lueur de Puissance" and "Glint of
            // Power".
            tr._s(concat({"ITEM_shop_", grade.id, "_", line.id}),
                  concat({grade.fr, " ", line.fr}), concat({grade.en, " ", line.en}));
        }
}

}  // namespace

// Runs inside the Tr constructor before the language file is loaded, because that load compares
// each file text with the English registered here.
void Tr::_register_all() {
    register_endergy_labels(*this);
    register_shop_names(*this, SHOP_GRADES, SHOP_STAT_LINES);
    register_shop_names(*this, SHOP_EDGES, SHOP_EDGE_LINES);
    // These come after the generated entries, and _s replaces an earlier entry, so a data entry
    // with the same key as a generated one wins. Among the five groups the later one wins.
    for (auto texts :
         {story_texts(), online_texts(), progress_texts(), name_texts(), screen_texts()})
        for (const TextEntry& e : texts) _s(e.key, e.fr, e.en);
}

}  // namespace velk
