#pragma once
// Storyteller encounters of the hell levels: the dialogues as data, which encounter comes next,
// what completing one grants, the gift item, the completion certificate, and the payout of
// rewards that waited for their currency to unlock.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/meta_hooks.h"

namespace velk {

class SaveManager;
class MetacoinShop;
class MetacoinDrops;

inline constexpr std::array<int64_t, 10> STORYTELLER_HELLS = {6,  12, 13, 14, 15,
                                                              16, 17, 18, 19, 20};
// Dialogue lines per hell; 0 for a hell without an encounter.
int64_t storyteller_line_count(int64_t hell);
inline constexpr std::string_view STORYTELLER_GIFT_ITEM = "elem_storyteller";

// One step of a dialogue: a line of text, or one of the special steps.
struct StorytellerEntry {
    enum class Kind { Line, Gift, Wish, Key, Cert };
    Kind kind = Kind::Line;
    std::string line;  // the translated text of a Line step

    bool operator==(const StorytellerEntry&) const = default;
};

struct CertificateSection {
    std::string title;
    std::string text;

    bool operator==(const CertificateSection&) const = default;
};

class Storyteller {
public:
    Storyteller(SaveManager& save, MetacoinShop& shop, MetacoinDrops& drops, MetaRunHooks& run,
                const MetaSignals& signals);

    std::vector<std::string> get_storyteller_lines(int64_t hell) const;
    std::vector<StorytellerEntry> get_storyteller_entries(int64_t hell) const;
    std::vector<StorytellerEntry> get_storyteller_final_entries() const;
    std::vector<int64_t> get_storyteller_hells_met() const;
    int64_t get_next_storyteller_hell() const;
    void complete_storyteller_encounter(int64_t hell);
    void grant_storyteller_item();
    std::vector<CertificateSection> get_finish_snapshot_sections() const;
    bool absolute_unlocked() const;
    void flush_pending_rewards();

private:
    SaveManager& save_;
    MetacoinShop& shop_;
    MetacoinDrops& drops_;
    MetaRunHooks& run_;
    MetaSignals signals_;
};

}  // namespace velk
