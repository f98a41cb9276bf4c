#pragma once
// Typed field values as the real document store takes them: each value holds exactly one known
// kind, with a payload of that kind's form. A value written in another form than the store
// answers with is put in its answer's form, so that a read gives what the real store gives.
#include <optional>
#include <string>

#include "engine/json.h"

namespace velk::backend {

// The largest text or bytes value the real store keeps in one field, in bytes.
inline constexpr size_t MAX_FIELD_VALUE_BYTES = 1048487;

// Checks `value` (nested maps and lists too) and puts it in its answer's form: a whole number as
// its decimal text, a real as a JSON number, an empty list or map without its members. The
// refusal's message names `where`; nullopt when the value is one the store takes.
std::optional<std::string> normalize_value(Json& value, const std::string& where);
// The same for every field of a document's "fields" (an object of names to values).
std::optional<std::string> normalize_fields(Json& fields, const std::string& where = {});

}  // namespace velk::backend
