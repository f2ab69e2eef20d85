// The Pro editor's working copy in the settings: three text keys, always written and removed together.
#pragma once

namespace profi_entwurf {

inline constexpr const char* kText = "profiEntwurfText";
inline constexpr const char* kFormat = "profiEntwurfFormat";  // "qasm" or "eigen"
inline constexpr const char* kTitel = "profiEntwurfTitel";

// The pause after the last change of text, format or title before the working copy is written.
inline constexpr unsigned kPauseMs = 2000;

}  // namespace profi_entwurf
