// Resource ids of the Events History page.
#pragma once

namespace history_page {

inline constexpr int kDialog = 183;
inline constexpr int kText = 1215;
inline constexpr int kSave = 1214;
inline constexpr int kClear = 1216;

}  // namespace history_page
