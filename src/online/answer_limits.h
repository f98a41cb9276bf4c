#pragma once
// How long an answer of the backend may be: what its request can honestly return, with room
// for the store's pretty printing. A longer body is refused by the HTTP client before any of
// it is parsed and reaches its reader as a failed answer, so a hostile or broken backend costs
// no frame more than a few milliseconds.
#include <cstddef>
#include <string_view>

namespace velk::answer_limits {

// The list's own frame around its rows: read times, skipped counts, white space.
inline constexpr size_t SLACK = 16 * 1024;
// One document or a short answer: the profile, a sign-in, a count, the pool search, a write's
// echo, a cloud function's result.
inline constexpr size_t DOCUMENT = 64 * 1024;

// One pool score document as a query or a listing returns it: its resource name, a name of at
// most 18 characters, the score id, and the run's build (three item ids, the elements, at most
// every attack of the game, twelve stats), nested five levels deep.
inline constexpr size_t SCORE_ROW = 12 * 1024;
// One global or last-stand document: four short fields.
inline constexpr size_t RANKING_ROW = 2 * 1024;
// One row of a pool's results document: six short fields in a map.
inline constexpr size_t RESULT_ROW = 1536;
// One top row of the speedrun board: rank, account id, name, level and time.
inline constexpr size_t BOARD_ROW = 1024;

// A pool takes members while its count is below 100; joins that race the count can push it
// past that, never to ten times as many.
inline constexpr size_t MAX_POOL_SCORES = 1000;
// The most top rows of the speedrun board that the client keeps of an answer.
inline constexpr size_t BOARD_TOP_KEPT = 100;

constexpr size_t rows(size_t n, size_t row_bytes) {
    return n * row_bytes + SLACK;
}

// The bound of a cloud function's answer: the board lists rows, the others are short.
constexpr size_t function_answer(std::string_view fn_name) {
    return fn_name == "speedrunBoard" ? rows(BOARD_TOP_KEPT, BOARD_ROW) : DOCUMENT;
}

}  // namespace velk::answer_limits
