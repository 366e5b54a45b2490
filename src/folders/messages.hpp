#pragma once
// Texts of the folder commands' failures, shown to the operator word for word.

namespace quorix::folders::messages {

inline constexpr const char* cannot_remove = "Impossible de supprimer ";  // + path + " : " + system text

}  // namespace quorix::folders::messages
