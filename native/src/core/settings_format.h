#pragma once
// settings.json: the strict reader and the byte-exact writers of SavedData.
#include <optional>
#include <string>
#include <string_view>

#include "core/json_form.h"
#include "core/records.h"

namespace wempo {

// The whole record or none; `error` (when given) receives the reason.
std::optional<SavedData> read_saved_data(std::string_view text, std::string* error = nullptr);
std::string write_saved_data(const SavedData& data, JsonForm form);

}  // namespace wempo
