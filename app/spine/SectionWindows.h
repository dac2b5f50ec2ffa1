#pragma once
// How many sections the editor shows windows for and the preview plays at
// once: one number, so that the editor's notice names what the preview does.
namespace spine {

inline constexpr int kSectionWindows = 8;

} // namespace spine
