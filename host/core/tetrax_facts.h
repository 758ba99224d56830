// What the host knows of the Tetrax plug-in, in one place: the names and numbers by which the
// calibration sets the panel's scale and « Mesures » finds the figures. Everything else of the host
// stays generic; a test reads each of these back from the running plug-in.
#pragma once

#include <cstdint>
#include <string_view>

namespace host::tetrax {

// The panel (its dialog name) and, in it, the scale popup with its list's positions: « Éch. Perso… »
// opens the custom scale dialog, and the entry after it holds the custom scale once defined.
inline constexpr const char* kPanel = "Tetrax";
inline constexpr int32_t kScalePopup = 21;
inline constexpr int32_t kCustomScaleDialogEntry = 20, kCustomScaleEntry = 21;
// The custom scale dialog's two terms and its OK button.
inline constexpr int32_t kCustomDrawingTerm = 10, kCustomRealTerm = 12, kCustomOk = 1;

// Its settings' prefix in the preferences.
inline constexpr const char* kPreferencePrefix = "MRVTetrax";

// Its menu commands that show and hide the panel (UTF-8), and its tool's title.
inline constexpr std::string_view kShowPanel = "Afficher MRV•Tetrax";
inline constexpr std::string_view kHidePanel = "Masquer MRV•Tetrax";
inline constexpr std::string_view kToolTitle = "Outil Tetrax";

// The names it gives its figures' groups, after their shape.
inline constexpr std::string_view kFigureNames[] = {"Carré", "Rectangle", "Losange", "Parallélogramme", "Quadrilatère"};

} // namespace host::tetrax
